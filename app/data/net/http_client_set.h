#pragma once

#include <QSet>

class HttpExchange;

// The HTTP clients of one connection that are open now; closing them all is how a cancel stops
// every request of that connection at once.
class HttpClientSet {
public:
    HttpClientSet() = default;
    HttpClientSet(const HttpClientSet&) = delete;
    HttpClientSet& operator=(const HttpClientSet&) = delete;
    ~HttpClientSet();

    void add(HttpExchange* exchange) { open_.insert(exchange); }
    void remove(HttpExchange* exchange) { open_.remove(exchange); }
    qsizetype size() const { return open_.size(); }
    bool contains(HttpExchange* exchange) const { return open_.contains(exchange); }

    // Closes every open client forcibly and empties the set.
    void closeAll();

private:
    QSet<HttpExchange*> open_;
};

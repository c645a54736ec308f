#include "data/net/http_client_set.h"

#include "data/net/http_exchange.h"

HttpClientSet::~HttpClientSet() { closeAll(); }

void HttpClientSet::closeAll() {
    // Closing one ends it at once and it leaves the set: work on a copy.
    const QSet<HttpExchange*> open = std::exchange(open_, {});
    for (HttpExchange* exchange : open) exchange->close();
}

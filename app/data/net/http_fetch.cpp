/*
 * Runs one HttpExchange as a coroutine: it awaits the status, then gathers the body pieces into
 * the response until the body ends.
 */
#include "data/net/http_fetch.h"

AsyncTask<HttpResponse> fetchHttp(HttpClientSet& clients, HttpRequest request, HttpLimits limits) {
    ScopedHttpExchange exchange(new HttpExchange(clients, request, limits));
    HttpResponse response;
    response.status = co_await exchange->status();
    // The handler writes into the coroutine's own response, so that must stay alive until
    // finished() completes; pieces that came earlier were held.
    exchange->setChunkHandler([&body = response.body](const QByteArray& chunk) { body += chunk; });
    co_await exchange->finished();
    co_return response;
}

#pragma once

#include "data/async/async_task.h"
#include "data/net/http_exchange.h"

#include <QByteArray>

class HttpClientSet;

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// One request read to its end on a client of its own (registered in `clients` while it runs and
// closed on every way out), within `limits`.
AsyncTask<HttpResponse> fetchHttp(HttpClientSet& clients, HttpRequest request, HttpLimits limits);

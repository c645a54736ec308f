#pragma once

#include <QString>

#include <chrono>

// How long each step of one HTTP exchange may take, and how much body it may bring. Every
// request states its own; tests make them short.
struct HttpLimits {
    std::chrono::milliseconds connect{20'000};  // from the socket starting to connect until the request is out
    std::chrono::milliseconds open{20'000};     // from the start until the request is out
    std::chrono::milliseconds head{45'000};     // from the request until the response head
    std::chrono::milliseconds bodyGap{30'000};  // between two pieces of the body
    qint64 maxBodyBytes = 2'097'152;
    QString tooLargeSentence;  // the FormatError once more than maxBodyBytes have arrived
};

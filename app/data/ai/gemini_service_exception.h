#pragma once

#include "domain/format_error.h"

// A Google request that was refused with an HTTP status; the message is chosen by the status.
class GeminiServiceException : public FormatError {
public:
    explicit GeminiServiceException(int statusCode);

    int statusCode() const noexcept { return statusCode_; }
    static QString messageFor(int statusCode);

private:
    int statusCode_;
};

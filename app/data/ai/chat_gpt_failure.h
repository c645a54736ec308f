#pragma once

#include "domain/format_error.h"
#include "domain/skrib_document.h"

// The sentence for a ChatGPT request that the service turned down, by its HTTP status and the
// error value of its answer (an object with "code" or "type", or an OAuth error code as a string).
FormatError chatGptFailure(int status, const Json& error);

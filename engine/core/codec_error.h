#pragma once

#include <stdexcept>
#include <string>

// A message that the codec cannot decode: truncated, unknown type, bad length, trailing bytes,
// nested too deeply, invalid UTF-8. Never meant for the user.
class CodecError : public std::runtime_error {
public:
    explicit CodecError(const std::string& what) : std::runtime_error(what) {}
};

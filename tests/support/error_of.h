#pragma once

#include <QString>

#include <functional>

// What `run` throws, for comparing in tests: a FormatError as its sentence, any other exception as
// "(other) <what>", and "(no error)" when it throws nothing.
QString errorOf(const std::function<void()>& run);

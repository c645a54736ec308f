#pragma once

// libapp.so hides its symbols by default; the screen pieces are also used by the tests, so they are
// exported explicitly.
#define SKRIB_UI_EXPORT __attribute__((visibility("default")))

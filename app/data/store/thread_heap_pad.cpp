/*
 * Sets glibc's process-wide top pad on construction and the default on destruction, whatever was
 * set before; elsewhere it does nothing.
 */
#include "data/store/thread_heap_pad.h"

#include <malloc.h>

namespace {

// glibc's default top pad (mallopt(3)).
constexpr int kDefaultTopPad = 128 * 1024;

}  // namespace

ThreadHeapPad::ThreadHeapPad(std::size_t bytes) {
#ifdef __GLIBC__
    ::mallopt(M_TOP_PAD, static_cast<int>(bytes));
#else
    static_cast<void>(bytes);
#endif
}

ThreadHeapPad::~ThreadHeapPad() {
#ifdef __GLIBC__
    ::mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}

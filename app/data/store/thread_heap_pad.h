#pragma once

#include <cstddef>

// While it lives, a heap that the C library makes for a thread is writable from the start over
// `bytes`, not grown a page at a time.
//
// glibc gives each thread that allocates a heap of its own and makes it writable as it grows, one
// mprotect() per page, each taking the process's mapping lock for writing. Threads that fill their
// heaps at once, as the pool does when it decodes a whole library, then queue on that lock: at
// start-up it was a third of the time spent decoding 1000 decks on 16 threads. The pad costs no
// memory until pages are touched. It is set back afterwards because a heap keeps its pad's worth of
// freed pages when it shrinks. Setting it also fixes glibc's mmap threshold at its default for the
// rest of the process: larger buffers are always mapped, and given back as soon as they are freed.
class ThreadHeapPad {
public:
    explicit ThreadHeapPad(std::size_t bytes);
    ~ThreadHeapPad();
    ThreadHeapPad(const ThreadHeapPad&) = delete;
    ThreadHeapPad& operator=(const ThreadHeapPad&) = delete;
};

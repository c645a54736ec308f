/*
 * Runs the AVX clearing instruction only where the processor supports it, asking once.
 */
#include "domain/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

bool vectorStateHasAvx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

// The attribute enables AVX for this function alone.
__attribute__((target("avx"))) void zeroUpper() { _mm256_zeroupper(); }

}  // namespace

void clearUpperVectorState() {
    if (vectorStateHasAvx()) zeroUpper();
}
#else
void clearUpperVectorState() {}
#endif

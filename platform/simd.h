#pragma once
// Whether the SSE2 paths are built: wherever the compiler has SSE2, unless
// the build turns them off (-DANSIVIEW_SIMD=OFF) so that the scalar ones,
// which other processors run, are built and tested here too.
#if defined(__SSE2__) && !defined(ANSIVIEW_NO_SIMD)
#define ANSIVIEW_SSE2 1
#include <emmintrin.h>
#endif

#pragma once

// Step functions of the RIPEMD family, shared by its four members.
#include <bit>

#define RMD_F1(x, y, z) ((x) ^ (y) ^ (z))
#define RMD_F2(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define RMD_F3(x, y, z) (((x) | ~(y)) ^ (z))
#define RMD_F4(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define RMD_F5(x, y, z) ((x) ^ ((y) | ~(z)))

// Four-word step (RIPEMD-128 and -256).
#define RMD_STEP4(a, b, c, d, f, x, k, s) a = std::rotl(a + f(b, c, d) + (x) + (k), s)

// Five-word step (RIPEMD-160 and -320).
#define RMD_STEP5(a, b, c, d, e, f, x, k, s)                                                                 \
    a = std::rotl(a + f(b, c, d) + (x) + (k), s) + e;                                                        \
    c = std::rotl(c, 10)

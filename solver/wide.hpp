// Exact 128-bit products of 64-bit integers for the exact bounds of 'bounds.cpp', on every
// platform of 32 bits or more. The portable form keeps a value in two's complement in two
// 64-bit halves and builds a product from four 32 x 32 -> 64 products; where the compiler has
// a 128-bit integer the same three operations use it, since the bounds sort and compare such
// products at every surrogate row (the portable form costs the search about a third more
// instructions there). The tests check the portable form against the compiler's type.
#pragma once

#include <cstdint>

namespace zoip {

namespace portable {

// A signed 128-bit integer: high * 2^64 + low in two's complement.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const Wide&) const = default;
};

// a * b exactly, for any two 64-bit integers.
inline Wide wide_product(std::int64_t a, std::int64_t b) {
    const std::uint64_t mask = 0xffffffffU;
    const std::uint64_t ua =
        a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const std::uint64_t ub =
        b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    const std::uint64_t a0 = ua & mask;
    const std::uint64_t a1 = ua >> 32;
    const std::uint64_t b0 = ub & mask;
    const std::uint64_t b1 = ub >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    // The middle column: three numbers below 2^32 each, so no carry is lost.
    const std::uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    Wide product;
    product.low = (middle << 32) | (p00 & mask);
    product.high = a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    if ((a < 0) != (b < 0)) {
        // -v = ~v + 1, the carry of the low half going into the high one.
        product.low = ~product.low + 1;
        product.high = ~product.high + (product.low == 0 ? 1 : 0);
    }
    return product;
}

// a + b, modulo 2^128 like any fixed-width sum; exact whenever the true sum fits.
inline Wide wide_sum(Wide a, Wide b) {
    Wide sum;
    sum.low = a.low + b.low;
    sum.high = a.high + b.high + (sum.low < a.low ? 1 : 0);
    return sum;
}

// a - b, modulo 2^128: a plus the two's complement of b.
inline Wide wide_difference(Wide a, Wide b) {
    Wide negated;
    negated.low = ~b.low + 1;
    negated.high = ~b.high + (negated.low == 0 ? 1 : 0);
    return wide_sum(a, negated);
}

// a < b as signed values.
inline bool wide_less(Wide a, Wide b) {
    const auto a_high = static_cast<std::int64_t>(a.high);
    const auto b_high = static_cast<std::int64_t>(b.high);
    return a_high != b_high ? a_high < b_high : a.low < b.low;
}

} // namespace portable

#ifdef __SIZEOF_INT128__
__extension__ typedef __int128 Wide;

inline Wide wide_product(std::int64_t a, std::int64_t b) {
    return static_cast<Wide>(a) * b;
}

// Exact for the bounds' sums, which stay far below 2^127.
inline Wide wide_sum(Wide a, Wide b) {
    return a + b;
}

// Exact for the walk's sums (walk_bound.cpp), which stay as far below 2^127.
inline Wide wide_difference(Wide a, Wide b) {
    return a - b;
}

inline bool wide_less(Wide a, Wide b) {
    return a < b;
}
#else
using portable::Wide;
using portable::wide_difference;
using portable::wide_less;
using portable::wide_product;
using portable::wide_sum;
#endif

} // namespace zoip

// The portable 128-bit helpers of the bounds: products, sums and comparisons at the signs, the
// extremes of 64 bits and the values where a half carries into the other, checked against
// values worked out by hand and against the compiler's own 128-bit type where it has one.
#include "solver/wide.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace zoip::portable {
namespace {

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t two32 = std::int64_t{1} << 32;

// Values at every edge of the two 32-bit halves and of the sign.
[[maybe_unused]] std::vector<std::int64_t> edge_values() {
    std::vector<std::int64_t> values{
        0,     1,         -1,        2,          -2,         two32 - 1,
        two32, two32 + 1, -two32,    -two32 + 1, max64,      max64 - 1,
        min64, min64 + 1, max64 / 2, min64 / 2,  0x7fffffff, -0x7fffffff - 1};
    // Random values of every width, with the same seed everywhere.
    std::mt19937_64 random(20261222);
    for (int bits = 1; bits <= 63; bits += 3) {
        const auto v = static_cast<std::int64_t>(random() >> (64 - bits));
        values.push_back(v);
        values.push_back(-v);
    }
    return values;
}

struct Known {
    std::int64_t a;
    std::int64_t b;
    std::uint64_t high;
    std::uint64_t low;
};

// Products whose halves were worked out by hand (modulo 2^128, two's complement).
const Known known_products[] = {
    {0, min64, 0, 0},
    {-1, 1, 0xffffffffffffffffULL, 0xffffffffffffffffULL},
    {max64, max64, 0x3fffffffffffffffULL, 1},
    {min64, min64, 0x4000000000000000ULL, 0},
    {min64, max64, 0xc000000000000000ULL, 0x8000000000000000ULL},
    // Every partial product carries into the middle column.
    {two32 - 1, two32 - 1, 0, 0xfffffffe00000001ULL},
    {two32, two32, 1, 0},
    {-two32, two32, 0xffffffffffffffffULL, 0},
};

TEST(Wide, ProductsWorkedOutByHand) {
    for (const Known& k : known_products) {
        SCOPED_TRACE(std::to_string(k.a) + " * " + std::to_string(k.b));
        const Wide p = wide_product(k.a, k.b);
        EXPECT_EQ(p.high, k.high);
        EXPECT_EQ(p.low, k.low);
        EXPECT_EQ(wide_product(k.b, k.a), p);
    }
}

TEST(Wide, SumCarriesFromTheLowHalf) {
    const Wide all_low{0, 0xffffffffffffffffULL};
    EXPECT_EQ(wide_sum(all_low, Wide{0, 1}), (Wide{1, 0}));
    // -1 + 1 = 0: both halves wrap.
    EXPECT_EQ(wide_sum(wide_product(-1, 1), wide_product(1, 1)), (Wide{0, 0}));
    EXPECT_EQ(wide_sum(wide_product(min64, 1), wide_product(min64, 1)),
              (Wide{0xffffffffffffffffULL, 0}));
}

TEST(Wide, DifferenceBorrowsFromTheHighHalf) {
    EXPECT_EQ(wide_difference(Wide{1, 0}, Wide{0, 1}), (Wide{0, 0xffffffffffffffffULL}));
    // 0 - 1 = -1: both halves wrap; 0 - 0 keeps both at 0.
    EXPECT_EQ(wide_difference(Wide{}, wide_product(1, 1)), wide_product(-1, 1));
    EXPECT_EQ(wide_difference(Wide{}, Wide{}), (Wide{}));
    EXPECT_EQ(wide_difference(wide_product(max64, max64), wide_product(max64, max64)), (Wide{}));
}

TEST(Wide, ComparesBySignThenMagnitude) {
    EXPECT_TRUE(wide_less(wide_product(-1, 1), Wide{}));
    EXPECT_FALSE(wide_less(Wide{}, wide_product(-1, 1)));
    EXPECT_TRUE(wide_less(wide_product(min64, max64), wide_product(min64, min64)));
    // Same high half, the low half decides as an unsigned number.
    EXPECT_TRUE(wide_less(Wide{0, 1}, Wide{0, 0x8000000000000000ULL}));
    EXPECT_TRUE(wide_less(Wide{0xffffffffffffffffULL, 1}, Wide{0xffffffffffffffffULL, 2}));
    EXPECT_FALSE(wide_less(Wide{5, 7}, Wide{5, 7}));
}

#ifdef __SIZEOF_INT128__
__extension__ typedef __int128 int128;

__extension__ typedef unsigned __int128 uint128;

uint128 as_uint128(Wide v) {
    return (static_cast<uint128>(v.high) << 64) | v.low;
}

int128 as_int128(Wide v) {
    return static_cast<int128>(as_uint128(v));
}

TEST(Wide, AgreesWithTheCompilersType) {
    const std::vector<std::int64_t> values = edge_values();
    for (std::int64_t a : values) {
        for (std::int64_t b : values) {
            const Wide p = wide_product(a, b);
            const int128 expected = static_cast<int128>(a) * b;
            ASSERT_EQ(as_int128(p), expected) << a << " * " << b;
            for (std::int64_t c : {std::int64_t{0}, std::int64_t{1}, a, b, max64, min64}) {
                const Wide q = wide_product(c, b);
                // Sums of two products as the bounds form them, modulo 2^128.
                const uint128 sum = static_cast<uint128>(expected) +
                                    static_cast<uint128>(static_cast<int128>(c) * b);
                ASSERT_EQ(as_uint128(wide_sum(p, q)), sum)
                    << a << " * " << b << " + " << c << " * " << b;
                const uint128 difference = static_cast<uint128>(expected) -
                                           static_cast<uint128>(static_cast<int128>(c) * b);
                ASSERT_EQ(as_uint128(wide_difference(p, q)), difference)
                    << a << " * " << b << " - " << c << " * " << b;
                ASSERT_EQ(wide_less(p, q), expected < static_cast<int128>(c) * b)
                    << a << " * " << b << " < " << c << " * " << b;
            }
        }
    }
}
#endif

} // namespace
} // namespace zoip::portable

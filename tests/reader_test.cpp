// The reader in process: the record it stores (">=" rows negated, the other relations kept as
// read, position 0 of every array), the sizes it refuses before allocating anything, and the
// sizes whose entry counts do not fit, which allocate_problem refuses.
#include "problem/problem.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace zoip {
namespace {

struct StoredCase {
    std::string name;
    std::string text;
    int n;
    int m;
    std::vector<int> c;              // all n + 2 entries
    std::vector<std::vector<int>> a; // rows 1..m, each with its position 0
    std::vector<int> b;              // all m + 1 entries
    std::vector<int> rel;            // rows 1..m
};

void PrintTo(const StoredCase& stored, std::ostream* out) {
    *out << stored.name;
}

std::vector<StoredCase> stored_cases() {
    return {
        {"GreaterEqualExample",
         "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n",
         3,
         1,
         {-1, 3, 2, 4, 0},
         {{0, -1, -1, -1}},
         {0, -2},
         {rel_less_equal}},
        {"GreaterEqualRowWithZero",
         "n = 5;\nm = 1;\nmax z = 1 2 3 4 5\n11 -6 0 3 -3 >= 3\n",
         5,
         1,
         {1, 1, 2, 3, 4, 5, 0},
         {{0, -11, 6, 0, -3, 3}},
         {0, -3},
         {rel_less_equal}},
        {"OtherRelationsKeptAsRead",
         "n = 2;\nm = 4;\nMAX z = -1 0\n1 -2 <= 3\n-4 5 < -6\n7 8 = 9\n-1 -1 > -2\n",
         2,
         4,
         {1, -1, 0, 0},
         {{0, 1, -2}, {0, -4, 5}, {0, 7, 8}, {0, -1, -1}},
         {0, 3, -6, 9, -2},
         {rel_less_equal, rel_less, rel_equal, rel_greater}},
        {"LargestMagnitudes",
         "n = 1;\nm = 1;\nMIN z = -2147483646\n-715827882 >= 0\n",
         1,
         1,
         {-1, -2147483646, 0},
         {{0, 715827882}},
         {0, 0},
         {rel_less_equal}},
        {"NoRows", "n = 2;\nm = 0;\nmin z = 5 -7\n", 2, 0, {-1, 5, -7, 0}, {}, {0}, {}},
    };
}

class StoredRecord : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredRecord, HoldsTheModelWithGreaterEqualRowsNegated) {
    const StoredCase& expected = GetParam();
    Problem problem;
    const ReadResult read = parse_problem(expected.text, problem);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(read.message, "");
    EXPECT_EQ(problem.n, expected.n);
    EXPECT_EQ(problem.m, expected.m);
    EXPECT_EQ(problem.c, expected.c);
    EXPECT_EQ(problem.b, expected.b);
    ASSERT_EQ(problem.a.size(), static_cast<std::size_t>(expected.m) + 1);
    ASSERT_EQ(problem.a[0].size(), static_cast<std::size_t>(expected.n) + 1);
    EXPECT_EQ(problem.a[0][0], 0);
    for (int i = 1; i <= expected.m; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(problem.a[i], expected.a[i - 1]);
        EXPECT_EQ(problem.rel[i], expected.rel[i - 1]);
    }
    EXPECT_EQ(problem.rel.size(), static_cast<std::size_t>(expected.m) + 1);
    EXPECT_EQ(problem.slack.size(), static_cast<std::size_t>(expected.m) + 1);
}

INSTANTIATE_TEST_SUITE_P(Files, StoredRecord, ::testing::ValuesIn(stored_cases()),
                         [](const auto& info) { return info.param.name; });

// A header that the rest of the file cannot honour is refused before any array exists, so a
// few bytes cannot make the program claim gigabytes.
struct RefusedHeader {
    std::string name;
    std::string text;
};

void PrintTo(const RefusedHeader& refused, std::ostream* out) {
    *out << refused.name;
}

class HeaderRefused : public ::testing::TestWithParam<RefusedHeader> {};

TEST_P(HeaderRefused, BeforeAnythingIsAllocated) {
    Problem problem;
    const ReadResult read = parse_problem(GetParam().text, problem);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.message, "");
    EXPECT_TRUE(problem.c.empty());
    EXPECT_TRUE(problem.a.empty());
    EXPECT_TRUE(problem.b.empty());
    EXPECT_TRUE(problem.rel.empty());
    EXPECT_TRUE(problem.slack.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HeaderRefused,
    ::testing::Values(
        RefusedHeader{"HugeN", "n = 2000000000;\nm = 1;\nmin z = 1 2 3\n1 1 1 >= 2\n"},
        RefusedHeader{"HugeM", "n = 3;\nm = 2000000000;\nmin z = 1 2 3\n1 1 1 >= 2\n"},
        RefusedHeader{"LargestSizes", "n = 2147483647;\nm = 2147483647;\nmin z = 1\n"},
        RefusedHeader{"TwoCostsInTwoBytes", "n = 2;\nm = 0;\n1"},
        RefusedHeader{"NZero", "n = 0;\nm = 0;\nmin z = 1\n"},
        RefusedHeader{"MNegative", "n = 1;\nm = -1;\nmin z = 1\n"}),
    [](const auto& info) { return info.param.name; });

// Sizes whose entry counts do not fit in an int (n + 2 costs, m + 1 rows) or that are negative
// cannot be allocated: a refusal, never an exception or a wrapped size.
struct Sizes {
    std::string name;
    int n;
    int m;
};

void PrintTo(const Sizes& sizes, std::ostream* out) {
    *out << sizes.name;
}

class AllocationRefused : public ::testing::TestWithParam<Sizes> {};

TEST_P(AllocationRefused, ReturnsFalse) {
    Problem problem;
    problem.n = GetParam().n;
    problem.m = GetParam().m;
    EXPECT_FALSE(allocate_problem(problem));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AllocationRefused,
                         ::testing::Values(Sizes{"CostCountBeyondInt", INT_MAX, 0},
                                           Sizes{"CostCountAtIntPlusOne", INT_MAX - 1, 1},
                                           Sizes{"RowCountBeyondInt", 1, INT_MAX},
                                           Sizes{"NegativeN", -1, 0}, Sizes{"NegativeM", 1, -1},
                                           Sizes{"SmallestSizes", INT_MIN, INT_MIN}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zoip

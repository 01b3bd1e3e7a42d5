// The zeroed arrays of set-up (solver/zeroed.hpp) and the dense tableau's storage built on them
// (solver/lp/lp.hpp): zero when made, copies that keep what they must, and a tableau's copy
// that carries the rows in use to a copy that then solves as the original does.
#include "problem/problem.hpp"
#include "solver/lp/lp.hpp"
#include "solver/zeroed.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zoip {
namespace {

std::vector<int> values_of(const ZeroedArray<int>& array) {
    return {array.begin(), array.end()};
}

ZeroedArray<int> counting(std::size_t count) {
    ZeroedArray<int> array(count);
    for (std::size_t k = 0; k < count; ++k)
        array[k] = static_cast<int>(k) + 1;
    return array;
}

TEST(ZeroedArray, IsZeroWhenMadeAndItsCopiesHoldEveryEntry) {
    const ZeroedArray<long long> made(100000);
    EXPECT_EQ(made.size(), 100000U);
    EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](long long v) { return v == 0; }));
    EXPECT_TRUE(ZeroedArray<double>().empty());

    const ZeroedArray<int> source = counting(5);
    const ZeroedArray<int> copied(source);
    EXPECT_EQ(values_of(copied), (std::vector<int>{1, 2, 3, 4, 5}));
    ZeroedArray<int> assigned = counting(2);
    assigned = source;
    EXPECT_EQ(values_of(assigned), values_of(source));
    ZeroedArray<int> moved = std::move(assigned);
    EXPECT_EQ(values_of(moved), values_of(source));
}

// copy_first: the first entries copied, the rest as the target held them when its size was
// the source's, zero when it was not (a fresh array).
TEST(ZeroedArray, CopyFirstKeepsTheRestOrStartsAfresh) {
    struct Case {
        const char* name;
        std::size_t target_size;
        std::size_t first;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"same size: the rest kept", 5, 2, {1, 2, 9, 9, 9}},
        {"other size: the rest zero", 3, 2, {1, 2, 0, 0, 0}},
        {"all of them", 5, 5, {1, 2, 3, 4, 5}},
        {"more than there are", 2, 7, {1, 2, 3, 4, 5}},
        {"none", 5, 0, {9, 9, 9, 9, 9}},
    };
    const ZeroedArray<int> source = counting(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZeroedArray<int> target(c.target_size);
        std::fill(target.begin(), target.end(), 9);
        target.copy_first(source, c.first);
        EXPECT_EQ(values_of(target), c.expected);
    }
}

// A copy of a solved LP carries its rows in use: solving the copy at another node gives what
// the original gives there, whatever the copy's room held before.
TEST(TableauRows, CopyOfASolvedLpSolvesAsTheOriginal) {
    Problem problem;
    problem.n = 4;
    problem.m = 2;
    problem.c = {0, 3, 2, 4, 1, 0};
    problem.a = {{0, 0, 0, 0, 0}, {0, -1, -1, -1, 0}, {0, -2, 0, -1, -3}};
    problem.b = {0, -2, -3};
    problem.rel = {0, rel_less_equal, rel_less_equal};
    problem.slack = {0, -2, -3};
    ProverLp lp;
    ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp, 3));
    ASSERT_FALSE(lp.is_sparse);
    ASSERT_EQ(lp.tableau.used, 2U * 5);
    ASSERT_EQ(lp.tableau.size(), 5U * 5);
    Solution node;
    ASSERT_TRUE(allocate_solution(problem, node));
    reset_solution(problem, node);
    ASSERT_EQ(solve_prover_lp(view_of(problem), lp, node, 100), LpResult::optimal);

    ProverLp copy;
    ASSERT_TRUE(allocate_prover_lp(view_of(problem), copy, 3));
    std::fill(copy.tableau.data(), copy.tableau.data() + copy.tableau.size(), 7.5);
    copy = lp;
    ASSERT_EQ(copy.tableau.used, lp.tableau.used);
    EXPECT_TRUE(
        std::equal(lp.tableau.data(), lp.tableau.data() + lp.tableau.used, copy.tableau.data()));
    node.x[1] = 0;
    node.is_free[1] = 0;
    const LpResult original = solve_prover_lp(view_of(problem), lp, node, 100);
    const LpResult copied = solve_prover_lp(view_of(problem), copy, node, 100);
    ASSERT_EQ(copied, original);
    for (int j = 1; j <= problem.n; ++j)
        EXPECT_DOUBLE_EQ(copy.solution[j], lp.solution[j]) << j;
    for (int i = 1; i <= problem.m; ++i)
        EXPECT_DOUBLE_EQ(copy.multiplier[i], lp.multiplier[i]) << i;
}

} // namespace
} // namespace zoip

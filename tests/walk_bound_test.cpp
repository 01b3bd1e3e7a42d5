// The walk's own bound (solver/pipeline/walk_bound.cpp) against the call's first test it
// stands in for: at every node N + j of walk-like sequences of steps on seeded problems, its
// answer, value and limit equal exact_bound's at the multipliers of the last call's LP (N + j
// set on the prover's rows, without the presolve), in the call's order (feasible node, gap,
// bound); and where it cuts, the call itself answers none before a node of its tree. The
// multipliers change as the walk's calls change them, and the bound is built again then.
#include "harness.hpp"
#include "prover_cases.hpp"
#include "solver/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zoip {
namespace {

using testing::CutCase;
using testing::Prepared;

struct WalkBoundCase {
    CutCase shape;
    int problems;
    LpCode code;
};

std::ostream& operator<<(std::ostream& out, const WalkBoundCase& c) {
    return out << c.shape.name;
}

// The cut tests' shapes, and wider ones where many costs lie above the gap and the columns'
// ranking by cost has ties and many places.
const WalkBoundCase walk_bound_cases[] = {
    {testing::cut_cases[0], 150, LpCode::by_size},
    {testing::cut_cases[1], 150, LpCode::by_size},
    {testing::cut_cases[2], 150, LpCode::by_size},
    {testing::cut_cases[3], 150, LpCode::by_size},
    {testing::cut_cases[4], 150, LpCode::by_size},
    {testing::cut_cases[5], 150, LpCode::by_size},
    {{"wide_coverings", 31, 20, 40, 5, 15, 1, 9, 70, "G", 50, false, false, false, 0},
     40,
     LpCode::sparse},
    {{"wide_mixed", 32, 20, 40, 3, 10, -9, 9, 40, "LG=", 40, false, false, false, 0},
     40,
     LpCode::sparse},
    {{"wide_knapsacks_tableau", 33, 15, 30, 2, 6, 1, 40, 20, "L", 50, false, false, false, 0},
     40,
     LpCode::tableau},
};

// What the tallies saw, so that no path goes untested.
struct Seen {
    int compared = 0;  // nodes N + j whose sums were compared
    int cut = 0;       // of which cut by the bound
    int feasible = 0;  // N + j feasible on the prover's rows
    int no_gap = 0;    // gap <= 0
    int above_gap = 0; // comparisons with unfixed columns of cost >= gap left out
    int with_ones = 0; // comparisons at nodes with ones and fixed zeros
    int rebuilt = 0;   // builds for multipliers a call changed
};

// The call's first test on N + j, set up on the prover as find_completion_below sets it, less
// the presolve: the expected answer.
void expect_call_test(Prover& prover, const Problem& problem, const ProverLp& root_lp,
                      const Solution& node, int j, int bound, const WalkBoundAnswer& answer,
                      Seen& seen) {
    RowStore& rows = prover.pool.rows;
    start_at_root(problem, prover);
    for (int k = 1; k <= problem.n; ++k)
        if (node.x[k] == 1 || node.is_free[k] == 0)
            push_decision(rows, prover.pool.columns, prover, k, node.x[k], true);
    push_decision(rows, prover.pool.columns, prover, j, 1, true);
    if (is_feasible_node(rows.m, prover.node_slack)) {
        ++seen.feasible;
        EXPECT_FALSE(answer.is_cut);
        EXPECT_FALSE(answer.has_sums);
        return;
    }
    const long long gap = static_cast<long long>(bound) - prover.z;
    if (gap <= 0) {
        ++seen.no_gap;
        EXPECT_TRUE(answer.is_cut);
        EXPECT_FALSE(answer.has_sums);
        return;
    }
    std::copy(root_lp.multiplier.begin(), root_lp.multiplier.begin() + rows.m + 1,
              prover.lp.multiplier.begin());
    const Bound expected = exact_bound(rows, prover.pool.columns, prover, gap);
    ASSERT_TRUE(answer.has_sums);
    EXPECT_TRUE(answer.value == expected.value);
    EXPECT_TRUE(answer.limit == expected.limit);
    EXPECT_EQ(answer.is_cut, expected.is_cut);
    ++seen.compared;
    seen.cut += expected.is_cut ? 1 : 0;
    bool has_ones = false;
    bool has_zeros = false;
    for (int k = 1; k <= problem.n; ++k) {
        has_ones = has_ones || node.x[k] == 1;
        has_zeros = has_zeros || node.is_free[k] == 0;
        if (k != j && is_unfixed(node, k) && rows.c[k] >= gap)
            ++seen.above_gap;
    }
    seen.with_ones += has_ones && has_zeros ? 1 : 0;
}

class WalkBoundTest : public ::testing::TestWithParam<WalkBoundCase> {};

TEST_P(WalkBoundTest, EqualsTheCallsFirstTestAlongWalks) {
    const WalkBoundCase& c = GetParam();
    std::mt19937 random(c.shape.seed);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution(low, high)(random);
    };
    Seen seen;
    for (int k = 0; k < c.problems; ++k) {
        const std::string text = testing::random_problem(c.shape, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        testing::prepare(text, p, c.code);
        Prover& prover = p.prover;
        const int n = p.problem.n;
        if (prove_optimum(p.problem, p.columns, p.heuristic, prover) != ProofStatus::optimal)
            continue;
        const int optimum = prover.best.z;
        ProverLp root_lp = prover.lp;
        if (!walk_bound_applies(prover, root_lp))
            continue;
        WalkBound walk_bound;
        ASSERT_TRUE(allocate_walk_bound(n, prover.node_slack.size(), walk_bound));
        Solution node;
        ASSERT_TRUE(allocate_solution(p.problem, node));
        reset_solution(p.problem, node);
        build_walk_bound(prover, root_lp, node, walk_bound);
        for (int step = 0; step < n; ++step) {
            // The walk's bound, others where more costs lie below the gap, and one at the
            // node's own value.
            const int bounds[] = {optimum + 1, optimum + 1 + pick(1, 40),
                                  static_cast<int>(walk_bound.z)};
            for (int j = 1; j <= n; ++j) {
                if (!is_unfixed(node, j))
                    continue;
                for (const int b : bounds) {
                    const WalkBoundAnswer answer = walk_bound_at(prover, walk_bound, j, b);
                    expect_call_test(prover, p.problem, root_lp, node, j, b, answer, seen);
                    EXPECT_TRUE(answer.is_cut || !answer.is_settled);
                    if (!answer.is_cut)
                        continue;
                    // The call itself, presolve and all, answers none: at once where the walk
                    // settles it, else at its tree's feasible root.
                    node.x[j] = 1;
                    ProverLp copy = root_lp;
                    EXPECT_EQ(
                        find_completion_below(p.problem, p.columns, prover, copy, node, b, 1000000),
                        Completion::none)
                        << "x" << j << " bound " << b;
                    EXPECT_EQ(prover.nodes, answer.is_settled ? 0 : 1)
                        << "x" << j << " bound " << b;
                    node.x[j] = 0;
                }
            }
            // A step as the walk takes it, to 1 or to 0.
            int j = pick(1, n);
            while (!is_unfixed(node, j))
                j = j % n + 1;
            const int value = pick(0, 2) == 0 ? 1 : 0;
            fix_in_walk_bound(prover, j, value, walk_bound);
            if (value == 1)
                node.x[j] = 1;
            else
                node.is_free[j] = 0;
            // Now and then a call that explores, as the walk's do: other multipliers.
            if (pick(0, 3) == 0 && step + 1 < n) {
                find_completion_below(p.problem, p.columns, prover, root_lp, node, optimum + 1,
                                      1000000);
                if (prover.nodes > 0 && walk_bound_applies(prover, root_lp)) {
                    build_walk_bound(prover, root_lp, node, walk_bound);
                    ++seen.rebuilt;
                } else if (prover.nodes > 0) {
                    break;
                }
            }
        }
    }
    EXPECT_GT(seen.compared, 500);
    EXPECT_GT(seen.cut, 100);
    EXPECT_GT(seen.compared - seen.cut, 100);
    EXPECT_GT(seen.feasible, 100);
    EXPECT_GT(seen.no_gap, 100);
    EXPECT_GT(seen.above_gap, 200);
    EXPECT_GT(seen.with_ones, 20);
    EXPECT_GT(seen.rebuilt, 20);
}

INSTANTIATE_TEST_SUITE_P(WalkBound, WalkBoundTest, ::testing::ValuesIn(walk_bound_cases),
                         [](const auto& info) { return std::string(info.param.shape.name); });

} // namespace
} // namespace zoip

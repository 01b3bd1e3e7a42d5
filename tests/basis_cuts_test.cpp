// The rounding cuts of the LP's basis (solver/prover/basis_cuts.cpp) against an enumeration of
// the feasible points.
#include "brute_force.hpp"
#include "harness.hpp"
#include "problem/problem.hpp"
#include "prover_cases.hpp"
#include "solver/prover/prover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zoip {
namespace {

using testing::cut_cases;
using testing::CutCase;
using testing::enumerate_normal_form;
using testing::failing_point;
using testing::feasible_points;
using testing::holds_at;
using testing::prepare;
using testing::Prepared;
using testing::random_problem;

class RoundingCuts : public ::testing::TestWithParam<std::tuple<CutCase, LpCode>> {};

// Rounds of rounding cuts from the LP's basis at the root, each round's LP solved with the cuts
// of the rounds before: every cut holds at every feasible point and is violated by the vertex
// it was made from; on either code of the LP, whose basis the cuts read.
TEST_P(RoundingCuts, HoldAtEveryFeasiblePointAndCutOffTheVertex) {
    const auto& [c, code] = GetParam();
    std::mt19937 random(c.seed + 300);
    int made = 0;
    for (int k = 0; k < 150; ++k) {
        const std::string text = random_problem(c, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p, code);
        const std::vector<std::uint32_t> points = feasible_points(p.problem);
        CutPool& pool = p.prover.pool;
        ProverLp& lp = p.prover.lp;
        if (pool.rounding.factor.empty() || lp.most_rows == 0)
            continue;
        for (int round = 0; round < 4; ++round) {
            reshape_prover_lp(view_of(pool.rows), lp);
            if (solve_prover_lp(view_of(pool.rows), lp, p.prover.node, no_value) !=
                LpResult::optimal)
                break;
            const std::vector<double> y = lp.solution;
            const int first = pool.rows.m + 1;
            const int kept = make_basis_cuts(pool, lp, y);
            const int added = add_basis_cuts(pool);
            ASSERT_LE(added, kept);
            ASSERT_EQ(pool.rows.m, first - 1 + added);
            for (int i = first; i <= pool.rows.m; ++i) {
                double lhs = 0;
                for (int j = 1; j <= p.problem.n; ++j)
                    lhs += pool.rows.a[i][j] * y[j];
                EXPECT_GT(lhs, pool.rows.b[i]) << "cut " << i << " is not violated at its vertex";
                ASSERT_EQ(failing_point(pool, i, points), "");
            }
            made += added;
            if (added == 0)
                break;
        }
    }
    EXPECT_GE(made, c.least_rounding);
    RecordProperty("made", made);
}

INSTANTIATE_TEST_SUITE_P(Prover, RoundingCuts,
                         ::testing::Combine(::testing::ValuesIn(cut_cases),
                                            ::testing::Values(LpCode::tableau, LpCode::sparse)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == LpCode::sparse ? "_sparse"
                                                                               : "_tableau");
                         });

} // namespace
} // namespace zoip

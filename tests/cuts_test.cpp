// The prover's cuts (solver/prover/pool.cpp, covers.cpp, cliques.cpp) against an enumeration
// of the feasible points: covers, cliques and tightened rows hold at every one of them.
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

class Cuts : public ::testing::TestWithParam<CutCase> {};

// Cuts separated at random points (fractional, some coordinates at 0 or 1) and at the root's
// LP, and the rows whose coefficients were tightened: each holds at every feasible 0-1 point,
// and each cut is violated where it was made.
TEST_P(Cuts, HoldAtEveryFeasiblePointAndCutOffThePointSeparated) {
    const CutCase& c = GetParam();
    std::mt19937 random(c.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int tightened = 0;
    int covers = 0;
    int cliques = 0;
    for (int k = 0; k < 150; ++k) {
        const std::string text = random_problem(c, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p);
        const std::vector<std::uint32_t> points = feasible_points(p.problem);
        CutPool pool;
        ASSERT_TRUE(allocate_cut_pool(p.problem, p.matrix, 40, pool));
        // The normal form's rows, their coefficients tightened.
        for (int i = 1; i <= pool.problem_rows; ++i)
            ASSERT_EQ(failing_point(pool, i, points), "");
        std::vector<double> y(p.problem.n + 1, 0.0);
        for (int round = 0; round < 6; ++round) {
            for (int j = 1; j <= p.problem.n; ++j) {
                const double u = unit(random);
                y[j] = u < 0.2 ? 0.0 : u > 0.8 ? 1.0 : unit(random);
            }
            const int first = pool.rows.m + 1;
            const int added = separate_cuts(pool, y);
            ASSERT_EQ(pool.rows.m, first - 1 + added);
            for (int i = first; i <= pool.rows.m; ++i) {
                double lhs = 0;
                for (int j = 1; j <= p.problem.n; ++j)
                    lhs += pool.rows.a[i][j] * y[j];
                EXPECT_GT(lhs, pool.rows.b[i]) << "cut " << i << " is not violated at its point";
                ASSERT_EQ(failing_point(pool, i, points), "");
            }
        }
        covers += pool.covers;
        cliques += pool.cliques;
        // The cuts the prover makes at its root, from its own LP.
        ASSERT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover),
                  points.empty() ? ProofStatus::infeasible : ProofStatus::optimal);
        const CutPool& made = p.prover.pool;
        for (int i = 1; i <= made.rows.m; ++i)
            ASSERT_EQ(failing_point(made, i, points), "");
        tightened += made.tightened;
        covers += made.covers;
        cliques += made.cliques;
    }
    EXPECT_GT(covers, 50);
    if (c.expects_tightened) {
        EXPECT_GT(tightened, 5);
    }
    if (c.expects_cliques) {
        EXPECT_GT(cliques, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Prover, Cuts, ::testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip

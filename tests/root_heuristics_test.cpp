// The root's heuristics (solver/heuristics/): dives on the LP and local search, against an
// enumeration of the feasible points. Every point they return must be feasible and of the
// value they say, must beat the incumbent, and nothing may beat the optimum.
#include "brute_force.hpp"
#include "harness.hpp"
#include "problem/problem.hpp"
#include "prover_cases.hpp"
#include "solver/heuristics/heuristics.hpp"
#include "solver/prover/prover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace zoip {
namespace {

using testing::cut_cases;
using testing::CutCase;
using testing::enumerate_normal_form;
using testing::feasible_points;
using testing::prepare;
using testing::Prepared;
using testing::random_problem;

constexpr DiveRule every_rule[] = {DiveRule::up, DiveRule::locks, DiveRule::fractional,
                                   DiveRule::guided};

// A point of the mask, x[1..n].
std::vector<int> point_of(int n, std::uint32_t mask) {
    std::vector<int> x(n + 1, 0);
    for (int j = 1; j <= n; ++j)
        x[j] = static_cast<int>((mask >> (j - 1)) & 1U);
    return x;
}

// A point of the optimum's value among the feasible ones.
Feasible optimum_point(const Problem& problem, int optimum) {
    Feasible at;
    for (const std::uint32_t mask : feasible_points(problem)) {
        std::vector<int> x = point_of(problem.n, mask);
        if (assignment_value(problem, x) == optimum) {
            at.z = optimum;
            at.x = x;
            break;
        }
    }
    return at;
}

// What a heuristic's call left in best, against what it said and what was there before:
// empty when sound.
std::string unsound(const Problem& problem, bool said_better, int before, const Feasible& best,
                    int optimum) {
    if (!said_better)
        return best.z == before ? "" : "best changed, though the call said it did not";
    if (best.z >= before)
        return "said better, but the value did not fall";
    if (!is_feasible_assignment(problem, best.x))
        return "the point is not feasible";
    if (assignment_value(problem, best.x) != best.z)
        return "the point's value is not the value stored";
    if (best.z < optimum)
        return "a value below the optimum";
    return "";
}

// Enough for every dive on the problems of the tests.
constexpr long long root_work = 1000000000;

// The first `count` seeded problems of shape c drawn from c.seed + offset, each prepared, its
// LP sized, named in a trace: body(p, lp, the optimum of its enumeration).
template <typename Body>
void for_each_problem(const CutCase& c, unsigned offset, int count, Body body) {
    std::mt19937 random(c.seed + offset);
    for (int k = 0; k < count; ++k) {
        const std::string text = random_problem(c, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p);
        ProverLp lp;
        ASSERT_TRUE(allocate_prover_lp(view_of(p.problem), lp));
        body(p, lp, enumerate_normal_form(p.problem));
    }
}

class RootHeuristics : public ::testing::TestWithParam<CutCase> {};

// Each dive and the whole root search, on the problem's own rows, from no incumbent and from
// the one the earlier calls left: every point returned is feasible, of its value, better than
// the incumbent; most feasible problems get one; at the optimum nothing is returned.
TEST_P(RootHeuristics, PointsAreFeasibleExactAndBetterThanTheIncumbent) {
    int feasible = 0;
    int found = 0;
    int optimal = 0;
    for_each_problem(GetParam(), 300, 150, [&](Prepared& p, const ProverLp& lp, int optimum) {
        const Problem& problem = p.problem;
        RootSearch& search = p.heuristic.root;
        Feasible best;
        for (const DiveRule rule : every_rule) {
            search.lp = lp;
            search.work = 0;
            search.budget = 1000000000;
            const int before = best.z;
            const bool said = dive(problem, p.matrix, view_of(problem), rule, search, best);
            ASSERT_EQ(unsound(problem, said, before, best, optimum), "")
                << "rule " << static_cast<int>(rule);
        }
        const int before = best.z;
        const bool said =
            search_at_root(problem, p.matrix, view_of(problem), lp, root_work, false, search, best);
        ASSERT_EQ(unsound(problem, said, before, best, optimum), "") << "root search";
        if (optimum == no_value) {
            EXPECT_EQ(best.z, no_value);
            return;
        }
        ++feasible;
        found += best.z != no_value ? 1 : 0;
        optimal += best.z == optimum ? 1 : 0;
        Feasible at = optimum_point(problem, optimum);
        ASSERT_EQ(at.z, optimum);
        EXPECT_FALSE(
            search_at_root(problem, p.matrix, view_of(problem), lp, root_work, false, search, at));
        EXPECT_EQ(at.z, optimum);
    });
    if (feasible > 20) {
        EXPECT_GT(found * 10, feasible * 9);
        EXPECT_GT(optimal * 4, feasible * 3);
    }
    RecordProperty("feasible", feasible);
    RecordProperty("found", found);
    RecordProperty("optimal", optimal);
}

// A budget of no work: the dives do not start, only the moves from the incumbent may run.
TEST_P(RootHeuristics, StopAtTheirBudget) {
    for_each_problem(GetParam(), 400, 30, [&](Prepared& p, const ProverLp& lp, int) {
        RootSearch& search = p.heuristic.root;
        search.lp = lp;
        search.work = 0;
        search.budget = 0;
        Feasible best;
        EXPECT_FALSE(dive(p.problem, p.matrix, view_of(p.problem), DiveRule::up, search, best));
        EXPECT_EQ(best.z, no_value);
        EXPECT_EQ(search.found, 0);
    });
}

// The dive to a first point from no incumbent, against the enumeration: it searches depth first
// to the end of its budget, so every feasible problem gets a point, feasible and of the value
// stored; an infeasible one gets none; from a point of the optimum's value nothing is returned.
TEST_P(RootHeuristics, DiveToFirstPointFindsOneOnEveryFeasibleProblem) {
    int feasible = 0;
    for_each_problem(GetParam(), 500, 150, [&](Prepared& p, const ProverLp& lp, int optimum) {
        const Problem& problem = p.problem;
        RootSearch& search = p.heuristic.root;
        search.lp = lp;
        search.work = 0;
        search.budget = 1000000000;
        Feasible best;
        const bool said = dive_to_first_point(problem, p.matrix, view_of(problem), search, best);
        ASSERT_EQ(unsound(problem, said, no_value, best, optimum), "");
        if (optimum == no_value) {
            EXPECT_FALSE(said);
            return;
        }
        ++feasible;
        EXPECT_TRUE(said);
        Feasible at = optimum_point(problem, optimum);
        search.lp = lp;
        EXPECT_FALSE(dive_to_first_point(problem, p.matrix, view_of(problem), search, at));
        EXPECT_EQ(at.z, optimum);
    });
    RecordProperty("feasible", feasible);
}

INSTANTIATE_TEST_SUITE_P(Heuristics, RootHeuristics, ::testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A problem of 30 variables and 6 equations of general coefficients (the benchmark's mixed_30),
// on which the dives with their few take-backs find no point, nor the search in its first
// 66,000 nodes: the prover's root, its cuts made, goes on with the dive to a first point, whose
// point is feasible, of the value stored, and no better than the optimum the benchmark's index
// gives (-49, a minimum).
TEST(RootHeuristicsWithoutAPoint, FindAFirstPointOnEquationsOfGeneralCoefficients) {
    Prepared p;
    prepare(testing::read_file(ZOIP_SOURCE "/bench/instances/random/mixed/mixed_30.txt"), p);
    const Problem& problem = p.problem;
    ProverLp lp;
    ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp));
    Solution root;
    ASSERT_TRUE(allocate_solution(problem, root));
    reset_solution(problem, root);
    ASSERT_EQ(solve_prover_lp(view_of(problem), lp, root, static_cast<long long>(no_value) * 4),
              LpResult::optimal);
    RootSearch& search = p.heuristic.root;
    for (const DiveRule rule : every_rule) {
        search.lp = lp;
        search.work = 0;
        search.budget = 1000000000;
        Feasible none;
        EXPECT_FALSE(dive(problem, p.matrix, view_of(problem), rule, search, none))
            << "rule " << static_cast<int>(rule);
    }
    p.prover.budget = 2;
    prove_optimum(problem, p.columns, p.heuristic, p.prover);
    ASSERT_NE(p.prover.root_best, no_value);
    const Feasible& best = p.prover.best;
    ASSERT_LE(best.z, p.prover.root_best);
    ASSERT_TRUE(is_feasible_assignment(problem, best.x));
    ASSERT_EQ(assignment_value(problem, best.x), best.z);
    p.incumbent.z = best.z;
    std::copy(best.x.begin(), best.x.end(), p.incumbent.x.begin());
    to_given_variables(problem, p.incumbent);
    EXPECT_GE(reported_value(problem, p.incumbent), -49);
}

// Small problems whose LP leads a dive straight to the optimum: an assignment (its LP is
// whole), the triangle of "at most one" pairs (LP 1/2 everywhere; one variable fixed and the
// rest follows) and a covering whose LP has a half.
struct DiveFixture {
    const char* name;
    const char* text;
    int optimum; // as the file states it
};

const DiveFixture dive_fixtures[] = {
    {"assignment", R"(n = 9;
m = 6;
min z = 4 2 8 4 3 7 3 1 6
1 1 1 0 0 0 0 0 0 = 1
0 0 0 1 1 1 0 0 0 = 1
0 0 0 0 0 0 1 1 1 = 1
1 0 0 1 0 0 1 0 0 = 1
0 1 0 0 1 0 0 1 0 = 1
0 0 1 0 0 1 0 0 1 = 1
)",
     12},
    {"triangle", R"(n = 3;
m = 3;
max z = 1 1 1
1 1 0 <= 1
0 1 1 <= 1
1 0 1 <= 1
)",
     1},
    {"covering", R"(n = 4;
m = 4;
min z = 3 2 2 4
1 1 0 0 >= 1
0 1 1 0 >= 1
1 0 1 1 >= 1
0 0 0 1 >= 0
)",
     4},
};

std::ostream& operator<<(std::ostream& out, const DiveFixture& f) {
    return out << f.name;
}

class DiveFixtures : public ::testing::TestWithParam<DiveFixture> {};

TEST_P(DiveFixtures, EveryRuleReachesTheOptimum) {
    const DiveFixture& f = GetParam();
    Prepared p;
    prepare(f.text, p);
    const Problem& problem = p.problem;
    const int optimum = enumerate_normal_form(problem);
    ProverLp lp;
    ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp));
    for (const DiveRule rule : every_rule) {
        SCOPED_TRACE("rule " + std::to_string(static_cast<int>(rule)));
        RootSearch& search = p.heuristic.root;
        search.lp = lp;
        search.work = 0;
        search.budget = 1000000;
        Feasible best;
        ASSERT_TRUE(dive(problem, p.matrix, view_of(problem), rule, search, best));
        EXPECT_EQ(best.z, optimum);
        ASSERT_TRUE(is_feasible_assignment(problem, best.x));
        p.incumbent.z = best.z;
        std::copy(best.x.begin(), best.x.end(), p.incumbent.x.begin());
        to_given_variables(problem, p.incumbent);
        EXPECT_EQ(reported_value(problem, p.incumbent), f.optimum);
    }
}

INSTANTIATE_TEST_SUITE_P(Heuristics, DiveFixtures, ::testing::ValuesIn(dive_fixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// The moves from a feasible point, each case one move or a chain of them from the optimum,
// written as the file states it: a drop (x[j] no row needs), a swap (a cheaper variable takes
// over a row's need), and a point no move improves.
struct MoveCase {
    const char* name;
    const char* text;
    std::vector<int> start; // x[1..n] as the file states it
    int after;              // the value the moves end at, as the file states it
    bool is_better;
};

const MoveCase move_cases[] = {
    {"drop", "n = 2;\nm = 1;\nmin z = 5 3\n1 1 >= 1\n", {0, 1, 1}, 3, true},
    {"swap", "n = 2;\nm = 1;\nmin z = 5 3\n1 1 >= 1\n", {0, 1, 0}, 3, true},
    {"swap_within_a_capacity",
     "n = 3;\nm = 2;\nmin z = 9 4 6\n1 1 1 = 1\n3 5 2 <= 4\n",
     {0, 1, 0, 0},
     6,
     true},
    {"knapsack_at_its_optimum",
     "n = 3;\nm = 1;\nmax z = 5 4 3\n4 3 2 <= 5\n",
     {0, 0, 1, 1},
     7,
     false},
    {"chain_of_two_drops", "n = 3;\nm = 1;\nmin z = 4 3 1\n1 1 1 >= 1\n", {0, 1, 1, 1}, 1, true},
};

std::ostream& operator<<(std::ostream& out, const MoveCase& m) {
    return out << m.name;
}

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, EndAtTheValueOfTheirCase) {
    const MoveCase& m = GetParam();
    Prepared p;
    prepare(m.text, p);
    const Problem& problem = p.problem;
    RootSearch& search = p.heuristic.root;
    // The start as the normal form states it: complemented variables flip.
    for (int j = 1; j <= problem.n; ++j)
        search.point[j] = p.incumbent.complemented[j] == 1 ? 1 - m.start[j] : m.start[j];
    ASSERT_TRUE(is_feasible_assignment(problem, search.point));
    Feasible best;
    best.z = static_cast<int>(assignment_value(problem, search.point));
    best.x = search.point;
    search.work = 0;
    search.budget = 1000000;
    const int before = best.z;
    EXPECT_EQ(improve_by_moves(problem, p.matrix, search, best), m.is_better);
    ASSERT_TRUE(is_feasible_assignment(problem, best.x));
    ASSERT_EQ(assignment_value(problem, best.x), best.z);
    EXPECT_EQ(best.z < before, m.is_better);
    p.incumbent.z = best.z;
    std::copy(best.x.begin(), best.x.end(), p.incumbent.x.begin());
    to_given_variables(problem, p.incumbent);
    EXPECT_EQ(reported_value(problem, p.incumbent), m.after);
}

INSTANTIATE_TEST_SUITE_P(Heuristics, Moves, ::testing::ValuesIn(move_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip

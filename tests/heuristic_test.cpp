// The heuristic (solver/prover/heuristic.cpp): the exact feasibility check that every answer
// passes, and the heuristic itself.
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

// --- the exact check

struct CheckCase {
    const char* name;
    std::vector<std::vector<int>> a; // rows of n coefficients
    std::vector<int> b;
    std::vector<int> x; // x1..xn
    bool feasible;
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
    return out << c.name;
}

class ExactCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ExactCheck, AcceptsExactlyTheAssignmentsThatSatisfyEveryRow) {
    const CheckCase& c = GetParam();
    Problem problem;
    problem.n = static_cast<int>(c.x.size());
    problem.m = static_cast<int>(c.b.size());
    ASSERT_TRUE(allocate_problem(problem));
    for (int i = 1; i <= problem.m; ++i) {
        problem.b[i] = c.b[i - 1];
        for (int j = 1; j <= problem.n; ++j)
            problem.a[i][j] = c.a[i - 1][j - 1];
    }
    std::vector<int> x{0};
    x.insert(x.end(), c.x.begin(), c.x.end());
    EXPECT_EQ(is_feasible_assignment(problem, x), c.feasible);
}

const CheckCase check_cases[] = {
    {"row_met_with_equality", {{3, 4, 5}}, {7}, {1, 1, 0}, true},
    {"row_one_over", {{3, 4, 5}}, {6}, {1, 1, 0}, false},
    {"negative_coefficients_repair", {{-3, 4}, {2, -5}}, {1, -3}, {1, 1}, true},
    {"second_row_fails", {{1, 1}, {-1, -1}}, {2, -3}, {1, 1}, false},
    {"no_rows", {}, {}, {1, 0, 1}, true},
    // A 32-bit sum would wrap to a negative left-hand side here and accept it.
    {"sum_past_32_bits", {{2000000000, 2000000000}}, {2147483647}, {1, 1}, false},
};

INSTANTIATE_TEST_SUITE_P(Heuristic, ExactCheck, ::testing::ValuesIn(check_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the heuristic

TEST(Heuristic, FindsAFeasibleAssignmentAndNeverReplacesABetterOne) {
    Prepared p;
    // Minimise 5x1 + 4x2 + 3x3 + 6x4 with 2x1 + 3x2 + x3 + 4x4 >= 5 and x2 + x4 <= 1.
    prepare("n = 4;\nm = 2;\nmin z = 5 4 3 6\n2 3 1 4 >= 5\n0 1 0 1 <= 1\n", p);
    Feasible best;
    ASSERT_TRUE(improve_from(p.problem, p.columns, p.heuristic, nullptr, best));
    EXPECT_TRUE(is_feasible_assignment(p.problem, best.x));
    EXPECT_EQ(assignment_value(p.problem, best.x), best.z);
    EXPECT_GE(best.z, enumerate_normal_form(p.problem));
    const Feasible before = best;
    // The guide sets every variable to 1: repaired down, but not below the best already known.
    const std::vector<double> guide(p.problem.n + 1, 1.0);
    best.z = enumerate_normal_form(p.problem);
    EXPECT_FALSE(improve_from(p.problem, p.columns, p.heuristic, guide.data(), best));
    EXPECT_EQ(best.x, before.x);
}

// The trades that would leave a violated row that no variable in reach can lower (x1 is the
// only one of row 1; x2, the other of row 2, costs more than the room a trade of x3 leaves)
// must fail, and the assignment found before them stay: x1 = x3 = 1, the optimum 2.
TEST(Heuristic, KeepsItsAssignmentWhenATradeLeavesARowNothingCanRepair) {
    Prepared p;
    prepare("n = 3;\nm = 2;\nmin z = 1 5 1\n1 0 0 >= 1\n0 1 1 >= 1\n", p);
    Feasible best;
    ASSERT_TRUE(improve_from(p.problem, p.columns, p.heuristic, nullptr, best));
    EXPECT_EQ(best.z, 2);
    EXPECT_EQ(best.x, (std::vector<int>{0, 1, 0, 1}));
}

TEST(Heuristic, ReportsNothingWhenNoAssignmentIsFeasible) {
    Prepared p;
    prepare("n = 2;\nm = 1;\nmin z = 1 1\n1 1 >= 3\n", p);
    Feasible best;
    EXPECT_FALSE(improve_from(p.problem, p.columns, p.heuristic, nullptr, best));
    EXPECT_EQ(best.z, no_value);
}

} // namespace
} // namespace zoip

// Probing (solver/prover/probing.cpp) against an enumeration of the feasible points.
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

class Probing : public ::testing::TestWithParam<CutCase> {};

// The rows that probing tightened hold at every feasible point, and each implies the row it
// came from at every 0-1 point, feasible or not: what the prover's tree takes as feasible
// under them is feasible. The variables it fixes take that value at every feasible point, and
// it says "no feasible point" only when there is none.
TEST_P(Probing, RowsHoldAtEveryFeasiblePointAndImplyTheRowsTheyCameFrom) {
    const CutCase& c = GetParam();
    std::mt19937 random(c.seed + 100);
    int fixed = 0;
    int changed = 0;
    int found_infeasible = 0;
    for (int k = 0; k < 150; ++k) {
        const std::string text = random_problem(c, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p);
        const Problem& problem = p.problem;
        CutPool pool;
        ASSERT_TRUE(allocate_cut_pool(problem, p.matrix, 40, pool));
        probe_pool(pool);
        ASSERT_EQ(pool.rows.m, problem.m);
        const std::vector<std::uint32_t> points = feasible_points(problem);
        if (pool.is_probed_infeasible) {
            EXPECT_TRUE(points.empty());
            ++found_infeasible;
            continue;
        }
        for (std::uint32_t mask = 0; mask < (1U << problem.n); ++mask) {
            for (int i = 1; i <= problem.m; ++i) {
                if (holds_at(view_of(pool.rows), i, mask)) {
                    ASSERT_TRUE(holds_at(view_of(problem), i, mask))
                        << "row " << i << ", mask " << mask;
                }
            }
        }
        for (int i = 1; i <= problem.m; ++i)
            ASSERT_EQ(failing_point(pool, i, points), "");
        for (int j = 1; j <= problem.n; ++j) {
            if (pool.probing.fixed_value[j] == unfixed)
                continue;
            for (const std::uint32_t mask : points)
                ASSERT_EQ(static_cast<int>((mask >> (j - 1)) & 1U), pool.probing.fixed_value[j])
                    << "x" << j << " at mask " << mask;
        }
        fixed += pool.probed_fixed;
        changed += pool.probe_tightened;
    }
    if (c.expects_probing) {
        EXPECT_GT(fixed, 10);
        EXPECT_GT(changed, 40);
    }
    RecordProperty("fixed", fixed);
    RecordProperty("changed", changed);
    RecordProperty("infeasible", found_infeasible);
}

// Dives at random points: every assignment a dive offers is feasible, of the value it says,
// and it never replaces a better one; on most feasible problems some dive finds one.
TEST_P(Probing, DivesOfferOnlyFeasibleAssignmentsBetterThanTheBest) {
    const CutCase& c = GetParam();
    std::mt19937 random(c.seed + 200);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int feasible = 0;
    int found = 0;
    for (int k = 0; k < 150; ++k) {
        const std::string text = random_problem(c, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p);
        const Problem& problem = p.problem;
        const int optimum = enumerate_normal_form(problem);
        CutPool pool;
        ASSERT_TRUE(allocate_cut_pool(problem, p.matrix, 40, pool));
        probe_pool(pool);
        std::vector<double> y(problem.n + 1, 0.0);
        Feasible best;
        for (int dive = 0; dive < 6; ++dive) {
            for (int j = 1; j <= problem.n; ++j)
                y[j] = unit(random);
            const int before = best.z;
            if (!dive_on_rows(problem, pool, y, best)) {
                ASSERT_EQ(best.z, before);
                continue;
            }
            ASSERT_LT(best.z, before);
            ASSERT_TRUE(is_feasible_assignment(problem, best.x));
            ASSERT_EQ(assignment_value(problem, best.x), best.z);
        }
        ASSERT_GE(best.z, optimum);
        if (optimum != no_value) {
            ++feasible;
            found += best.z != no_value ? 1 : 0;
            // At the optimum nothing is better.
            Feasible at_optimum;
            at_optimum.z = optimum;
            EXPECT_FALSE(dive_on_rows(problem, pool, y, at_optimum));
            EXPECT_EQ(at_optimum.z, optimum);
        }
    }
    if (feasible > 20) {
        EXPECT_GT(found * 2, feasible);
    }
}

// Rows of 0-1 coefficients and right-hand sides 1 or 2 (set partitioning, packing and
// covering), at least four non-zeros each, so that no coefficient is tightened before probing.
std::string unit_rows_problem(std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(8, 12);
    const int m = pick(4, 7);
    std::ostringstream out;
    out << "n = " << n << ";\nm = " << m << ";\nmin z =";
    for (int j = 1; j <= n; ++j)
        out << ' ' << pick(1, 30);
    out << '\n';
    static const char* const relations[] = {"= 1", "= 1", "<= 1", "<= 2", ">= 1", ">= 2"};
    for (int i = 1; i <= m; ++i) {
        std::vector<int> row(n, 0);
        for (int ones = 0; ones < 4;) {
            const int j = pick(0, n - 1);
            ones += row[j] == 0 ? 1 : 0;
            row[j] = 1;
        }
        if (pick(0, 1) == 0)
            row[pick(0, n - 1)] = 1;
        for (int j = 0; j < n; ++j)
            out << row[j] << ' ';
        out << relations[pick(0, 5)] << '\n';
    }
    return out.str();
}

// Unit propagation over the rows "sum a x <= b" to its fixpoint, each row read whole at every
// round: false when a row cannot hold.
bool propagate_to_fixpoint(const Problem& problem, std::vector<int>& value) {
    for (bool is_changed = true; is_changed;) {
        is_changed = false;
        for (int i = 1; i <= problem.m; ++i) {
            long long least = 0;
            for (int j = 1; j <= problem.n; ++j) {
                const int a = problem.a[i][j];
                least += value[j] == unfixed ? std::min(a, 0) : a * value[j];
            }
            if (least > problem.b[i])
                return false;
            for (int j = 1; j <= problem.n; ++j) {
                const int a = problem.a[i][j];
                if (value[j] != unfixed || a == 0)
                    continue;
                const long long others = least - std::min(a, 0);
                if (others + std::max(a, 0) > problem.b[i]) {
                    value[j] = a > 0 ? 0 : 1;
                    is_changed = true;
                    least = others + (a > 0 ? 0 : a);
                }
            }
        }
    }
    return true;
}

// Probing's propagation reads a row again only when its least activity moved since its last
// scan: with unit rows, where each literal at 0 of a tight row reaches it again, a scan left
// out there loses a fixing. Probing, when it rewrote no row, fixes at least what probes in its
// order (each variable at 1, then at 0, a failed one fixing the other value) fix when each
// probe propagates the rows to their fixpoint.
TEST(Probing, FixesWhatProbesPropagatedToTheirFixpointFixOnUnitRows) {
    std::mt19937 random(2612);
    int compared = 0;
    int fixed = 0;
    for (int k = 0; k < 600; ++k) {
        const std::string text = unit_rows_problem(random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p);
        const Problem& problem = p.problem;
        CutPool pool;
        ASSERT_TRUE(allocate_cut_pool(problem, p.matrix, 40, pool));
        probe_pool(pool);
        std::vector<int> value(problem.n + 1, unfixed);
        if (pool.is_probed_infeasible || pool.tightened > 0 ||
            !propagate_to_fixpoint(problem, value))
            continue;
        bool is_infeasible = false;
        for (int j = 1; j <= problem.n && !is_infeasible; ++j) {
            for (int v = 1; v >= 0 && value[j] == unfixed; --v) {
                std::vector<int> probe = value;
                probe[j] = v;
                if (propagate_to_fixpoint(problem, probe))
                    continue;
                value[j] = 1 - v;
                is_infeasible = !propagate_to_fixpoint(problem, value);
            }
        }
        if (is_infeasible)
            continue;
        ++compared;
        for (int j = 1; j <= problem.n; ++j) {
            if (value[j] == unfixed)
                continue;
            ++fixed;
            ASSERT_EQ(static_cast<int>(pool.probing.fixed_value[j]), value[j]) << "x" << j;
        }
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(fixed, 300);
}

INSTANTIATE_TEST_SUITE_P(Prover, Probing, ::testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip

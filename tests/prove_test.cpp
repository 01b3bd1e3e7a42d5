// The pipeline's parts on their own: the exact feasibility check that every heuristic answer
// passes, the heuristic itself, the prover's cuts against an enumeration of the feasible
// points, and the prover on small problems of known outcome and on seeded random ones against
// an enumeration of the normal form and the brute force of the file's model.
#include "brute_force.hpp"
#include "problem/problem.hpp"
#include "solver/prove.hpp"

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

// A problem in normal form, ready for the heuristic and the prover.
struct Prepared {
    Problem problem;
    Solution node;
    Solution incumbent;
    SparseColumns columns;
    Heuristic heuristic;
    Prover prover;
};

void prepare(const std::string& text, Prepared& p) {
    const ReadResult read = parse_problem(text, p.problem);
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_TRUE(allocate_solution(p.problem, p.node) && allocate_solution(p.problem, p.incumbent));
    ASSERT_TRUE(bring_to_normal_form(p.problem, p.node, p.incumbent));
    ASSERT_TRUE(build_sparse_columns(p.problem, p.columns));
    ASSERT_TRUE(allocate_heuristic(p.problem, p.heuristic));
    ASSERT_TRUE(allocate_prover(p.problem, p.prover));
    p.prover.budget = 1000000;
}

// The optimum of the normal form by enumeration, with the rows summed independently.
int enumerate_normal_form(const Problem& problem) {
    long long best = no_value;
    std::vector<int> x(problem.n + 1, 0);
    for (std::uint32_t mask = 0; mask < (1U << problem.n); ++mask) {
        long long z = problem.c[problem.n + 1];
        for (int j = 1; j <= problem.n; ++j) {
            x[j] = static_cast<int>((mask >> (j - 1)) & 1U);
            z += static_cast<long long>(problem.c[j]) * x[j];
        }
        bool holds = true;
        for (int i = 1; i <= problem.m && holds; ++i) {
            long long lhs = 0;
            for (int j = 1; j <= problem.n; ++j)
                lhs += static_cast<long long>(problem.a[i][j]) * x[j];
            holds = lhs <= problem.b[i];
        }
        if (holds && z < best)
            best = z;
    }
    return static_cast<int>(best);
}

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

TEST(Heuristic, ReportsNothingWhenNoAssignmentIsFeasible) {
    Prepared p;
    prepare("n = 2;\nm = 1;\nmin z = 1 1\n1 1 >= 3\n", p);
    Feasible best;
    EXPECT_FALSE(improve_from(p.problem, p.columns, p.heuristic, nullptr, best));
    EXPECT_EQ(best.z, no_value);
}

// --- the prover

struct ProofCase {
    const char* name;
    const char* dados;
    ProofStatus status;
    int z; // the optimum in the normal form (minimisation, constant term included)
};

std::ostream& operator<<(std::ostream& out, const ProofCase& c) {
    return out << c.name;
}

class Prove : public ::testing::TestWithParam<ProofCase> {};

TEST_P(Prove, ComputesTheOptimumOrProvesThatThereIsNone) {
    const ProofCase& c = GetParam();
    Prepared p;
    prepare(c.dados, p);
    EXPECT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover), c.status);
    EXPECT_EQ(p.prover.best.z, c.z);
    if (c.status == ProofStatus::optimal) {
        EXPECT_TRUE(is_feasible_assignment(p.problem, p.prover.best.x));
        EXPECT_EQ(assignment_value(p.problem, p.prover.best.x), c.z);
    }
}

const ProofCase proof_cases[] = {
    {"cover", "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n", ProofStatus::optimal, 5},
    // max 3 2 4 becomes min -3 -2 -4, complemented: -9 + 3y1 + 2y2 + 4y3.
    {"knapsack_maximised", "n = 3;\nm = 1;\nmax z = 3 2 4\n1 1 1 <= 2\n", ProofStatus::optimal, -7},
    {"equality_row", "n = 4;\nm = 1;\nmin z = 5 3 4 1\n3 2 2 1 = 4\n", ProofStatus::optimal, 6},
    {"no_assignment_fits", "n = 2;\nm = 1;\nmin z = 1 1\n1 1 >= 3\n", ProofStatus::infeasible,
     no_value},
    {"rows_contradict", "n = 3;\nm = 2;\nmin z = 1 2 3\n1 1 1 >= 2\n1 1 1 < 2\n",
     ProofStatus::infeasible, no_value},
    {"feasible_root", "n = 2;\nm = 1;\nmin z = 4 5\n1 1 <= 1\n", ProofStatus::optimal, 0},
};

INSTANTIATE_TEST_SUITE_P(Prover, Prove, ::testing::ValuesIn(proof_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Paused after one node, then resumed node by node: the same optimum as in one go, with the
// slacks of the paused node put back in between as the pipeline does.
TEST(Prover, PausesWhenItsBudgetRunsOutAndResumesToTheSameOptimum) {
    const char* const dados =
        "n = 8;\nm = 2;\nmin z = 7 5 6 8 4 9 3 6\n3 2 4 5 1 6 2 3 >= 11\n2 3 1 4 5 1 3 2 >= 10\n";
    Prepared whole;
    prepare(dados, whole);
    ASSERT_EQ(prove_optimum(whole.problem, whole.columns, whole.heuristic, whole.prover),
              ProofStatus::optimal);
    Prepared p;
    prepare(dados, p);
    p.prover.budget = 1;
    ProofStatus status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
    EXPECT_EQ(status, ProofStatus::unknown);
    EXPECT_EQ(p.prover.nodes, 1);
    int turns = 1;
    while (status == ProofStatus::unknown && turns < 1000) {
        const std::vector<int> prover_slack = p.problem.slack;
        std::fill(p.problem.slack.begin(), p.problem.slack.end(), 12345); // the search's turn
        p.problem.slack = prover_slack;
        ++p.prover.budget;
        ++turns;
        status = continue_proof(p.problem, p.columns, p.heuristic, p.prover);
    }
    EXPECT_GT(turns, 2);
    EXPECT_EQ(status, ProofStatus::optimal);
    EXPECT_EQ(p.prover.best.z, whole.prover.best.z);
    EXPECT_EQ(p.prover.node.depth, 0);
}

// Random problems with every relation and mixed signs: the prover's outcome and value must be
// those of the enumeration, and its stack must be empty at the end.
TEST(Prover, AgreesWithEnumerationOnRandomProblems) {
    std::mt19937 random(9);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int proven = 0;
    int infeasible = 0;
    for (int k = 0; k < 3000; ++k) {
        const int n = pick(1, 12);
        const int m = pick(0, 5);
        std::ostringstream text;
        text << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
        for (int j = 0; j < n; ++j)
            text << ' ' << pick(-20, 20);
        text << '\n';
        static const char* const relations[] = {"<=", "<", "=", ">", ">="};
        for (int i = 0; i < m; ++i) {
            int sum = 0;
            for (int j = 0; j < n; ++j) {
                const int a = pick(-9, 9);
                sum += a;
                text << a << ' ';
            }
            text << relations[pick(0, 4)] << ' ' << sum / 2 + pick(-4, 4) << '\n';
        }
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text.str());
        Prepared p;
        prepare(text.str(), p);
        const int z = enumerate_normal_form(p.problem);
        const ProofStatus status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
        ASSERT_EQ(status, z == no_value ? ProofStatus::infeasible : ProofStatus::optimal);
        ASSERT_EQ(p.prover.best.z, z);
        ASSERT_EQ(p.prover.node.depth, 0);
        proven += status == ProofStatus::optimal;
        infeasible += status == ProofStatus::infeasible;
    }
    EXPECT_GT(proven, 300);
    EXPECT_GT(infeasible, 300);
}

// With a point store, the prover keeps the points of the best value it meets, the walk's
// witnesses: on problems of few cost values (many optimal points), every point kept is
// feasible, of the optimum value, and kept once; its best is among them.
TEST(Prover, KeepsOnlyDistinctFeasiblePointsOfTheOptimumAsWitnesses) {
    std::mt19937 random(23);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    constexpr int slots = 4;
    for (int k = 0; k < 1000; ++k) {
        const int n = pick(2, 12);
        const int m = pick(1, 4);
        std::ostringstream text;
        text << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
        for (int j = 0; j < n; ++j)
            text << ' ' << pick(-2, 2);
        text << '\n';
        for (int i = 0; i < m; ++i) {
            int sum = 0;
            for (int j = 0; j < n; ++j) {
                const int a = pick(-3, 5);
                sum += a;
                text << a << ' ';
            }
            text << (pick(0, 1) ? ">=" : "<=") << ' ' << sum / 2 + pick(-2, 2) << '\n';
        }
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text.str());
        Prepared p;
        prepare(text.str(), p);
        PointStore store;
        store.slots = slots;
        store.x.assign(static_cast<std::size_t>(slots) * (n + 1), 0);
        p.prover.points = &store;
        const int z = enumerate_normal_form(p.problem);
        prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
        ASSERT_EQ(p.prover.best.z, z);
        if (z == no_value) {
            ASSERT_EQ(store.count, 0);
            continue;
        }
        ASSERT_EQ(store.z, z);
        std::vector<std::vector<int>> kept;
        for (int s = 0; s < store.count; ++s) {
            std::vector<int> x(store.x.begin() + s * (n + 1), store.x.begin() + (s + 1) * (n + 1));
            ASSERT_TRUE(is_feasible_assignment(p.problem, x)) << "slot " << s;
            ASSERT_EQ(assignment_value(p.problem, x), z) << "slot " << s;
            ASSERT_EQ(std::count(kept.begin(), kept.end(), x), 0) << "slot " << s;
            kept.push_back(x);
        }
        const auto is_best = [&](const std::vector<int>& x) {
            return std::equal(x.begin() + 1, x.end(), p.prover.best.x.begin() + 1);
        };
        ASSERT_EQ(std::count_if(kept.begin(), kept.end(), is_best), 1);
    }
}

// The store itself: a point of a worse value or already kept is not kept, a better one empties
// the store, and once full the oldest point goes.
TEST(PointStore, KeepsDistinctPointsOfTheLeastValueOfferedTheOldestGoingFirst) {
    PointStore store;
    store.slots = 2;
    store.x.assign(2 * 4, 0);
    const std::vector<int> a{0, 1, 0, 0};
    const std::vector<int> b{0, 0, 1, 0};
    const std::vector<int> c{0, 0, 0, 1};
    const struct {
        const std::vector<int>* x;
        int z;
        int slot;  // what keep_point returns
        int count; // then
    } steps[] = {
        {&a, 7, 0, 1},  // the first point
        {&a, 7, -1, 1}, // the same again
        {&b, 8, -1, 1}, // worse
        {&b, 7, 1, 2},  // another of the same value
        {&c, 7, 0, 2},  // the store is full: a goes
        {&a, 5, 0, 1},  // better: the store starts again
    };
    for (const auto& step : steps) {
        EXPECT_EQ(keep_point(store, 3, *step.x, step.z), step.slot) << "z " << step.z;
        EXPECT_EQ(store.count, step.count);
    }
    EXPECT_EQ(store.z, 5);
    EXPECT_TRUE(std::equal(a.begin() + 1, a.end(), store.x.begin() + 1));
    // c of value 7 stayed in slot 0 until the better a replaced it; b is in slot 1, stale.
    EXPECT_TRUE(std::equal(b.begin() + 1, b.end(), store.x.begin() + 5));
}

// --- the cuts

// Seeded random problems of one shape: n variables, m rows of coefficients in
// [low, high] (0 with probability `sparsity` percent), the relations drawn from `relations`,
// the right-hand side at `fill` percent of the row's positive sum plus a little noise.
struct CutCase {
    const char* name;
    unsigned seed;
    int n_low, n_high;
    int m_low, m_high;
    int low, high;
    int sparsity;
    const char* relations; // any of "<", "L" (<=), "=", "G" (>=), ">"
    int fill;
    bool expects_cliques;   // the shape gives pairs of literals that exclude each other
    bool expects_tightened; // and rows whose coefficients can be tightened
    bool expects_probing;   // and variables that probing fixes, and coefficients it changes
    int least_rounding;     // rounding cuts its LPs give, over the problems of a test, at least
                            // (none where the vertices are integral or, with coefficients
                            // near 2^27, the cuts scaled to small integers are too weak)
};

std::ostream& operator<<(std::ostream& out, const CutCase& c) {
    return out << c.name;
}

std::string random_problem(const CutCase& c, std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(c.n_low, c.n_high);
    const int m = pick(c.m_low, c.m_high);
    std::ostringstream text;
    text << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
    for (int j = 0; j < n; ++j)
        text << ' ' << pick(-20, 20);
    text << '\n';
    const std::string relations = c.relations;
    for (int i = 0; i < m; ++i) {
        long long positive = 0;
        for (int j = 0; j < n; ++j) {
            const int a = pick(0, 99) < c.sparsity ? 0 : pick(c.low, c.high);
            positive += a > 0 ? a : 0;
            text << a << ' ';
        }
        static const char* const shown[] = {"<", "<=", "=", ">=", ">"};
        const char r = relations[pick(0, static_cast<int>(relations.size()) - 1)];
        const int code = r == '<' ? 0 : r == 'L' ? 1 : r == '=' ? 2 : r == 'G' ? 3 : 4;
        const long long noise = std::max(1LL, positive / 10);
        text << shown[code] << ' '
             << positive * c.fill / 100 + pick(static_cast<int>(-noise), static_cast<int>(noise))
             << '\n';
    }
    return text.str();
}

// Every feasible point of the normal form, as masks.
std::vector<std::uint32_t> feasible_points(const Problem& problem) {
    std::vector<std::uint32_t> points;
    std::vector<int> x(problem.n + 1, 0);
    for (std::uint32_t mask = 0; mask < (1U << problem.n); ++mask) {
        for (int j = 1; j <= problem.n; ++j)
            x[j] = static_cast<int>((mask >> (j - 1)) & 1U);
        if (is_feasible_assignment(problem, x))
            points.push_back(mask);
    }
    return points;
}

// Row i of the pool, with the feasible point at which it fails; empty when it holds at all.
std::string failing_point(const CutPool& pool, int i, const std::vector<std::uint32_t>& points) {
    for (const std::uint32_t mask : points) {
        long long lhs = 0;
        for (int j = 1; j <= pool.rows.n; ++j)
            lhs += static_cast<long long>(pool.rows.a[i][j]) * ((mask >> (j - 1)) & 1U);
        if (lhs > pool.rows.b[i])
            return "cut " + std::to_string(i) + " fails at mask " + std::to_string(mask);
    }
    return "";
}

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
        ASSERT_TRUE(allocate_cut_pool(p.problem, 40, pool));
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

const CutCase cut_cases[] = {
    {"knapsacks", 11, 4, 12, 1, 3, 1, 30, 10, "L", 50, true, true, true, 50},
    {"coverings", 12, 4, 12, 1, 4, 1, 30, 20, "G", 50, true, true, true, 50},
    {"mixed_signs_every_relation", 13, 4, 12, 1, 5, -20, 20, 20, "<L=G>", 40, true, true, true, 50},
    {"equalities", 14, 4, 12, 1, 3, -9, 9, 30, "=", 30, false, true, true, 50},
    {"pairs_that_exclude", 15, 6, 12, 3, 6, 0, 1, 60, "L", 0, true, false, false, 0},
    // Coefficients near 2^27: the rows near the reader's limit on their sums.
    {"large_coefficients", 16, 3, 3, 1, 1, 100000000, 190000000, 0, "L", 40, true, false, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Prover, Cuts, ::testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether row i of `rows` holds at the point of the mask.
bool holds_at(const Problem& rows, int i, std::uint32_t mask) {
    long long lhs = 0;
    for (int j = 1; j <= rows.n; ++j)
        lhs += static_cast<long long>(rows.a[i][j]) * ((mask >> (j - 1)) & 1U);
    return lhs <= rows.b[i];
}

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
        ASSERT_TRUE(allocate_cut_pool(problem, 40, pool));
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
                if (holds_at(pool.rows, i, mask)) {
                    ASSERT_TRUE(holds_at(problem, i, mask)) << "row " << i << ", mask " << mask;
                }
            }
        }
        for (int i = 1; i <= problem.m; ++i)
            ASSERT_EQ(failing_point(pool, i, points), "");
        for (int j = 1; j <= problem.n; ++j) {
            if (pool.fixed_value[j] < 0)
                continue;
            for (const std::uint32_t mask : points)
                ASSERT_EQ(static_cast<int>((mask >> (j - 1)) & 1U), pool.fixed_value[j])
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
        ASSERT_TRUE(allocate_cut_pool(problem, 40, pool));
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

INSTANTIATE_TEST_SUITE_P(Prover, Probing, ::testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class RoundingCuts : public ::testing::TestWithParam<CutCase> {};

// Rounds of rounding cuts from the LP's basis at the root, each round's LP solved with the cuts
// of the rounds before: every cut holds at every feasible point and is violated by the vertex
// it was made from.
TEST_P(RoundingCuts, HoldAtEveryFeasiblePointAndCutOffTheVertex) {
    const CutCase& c = GetParam();
    std::mt19937 random(c.seed + 300);
    int made = 0;
    for (int k = 0; k < 150; ++k) {
        const std::string text = random_problem(c, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p);
        const std::vector<std::uint32_t> points = feasible_points(p.problem);
        CutPool& pool = p.prover.pool;
        ProverLp& lp = p.prover.lp;
        if (pool.factor.empty() || lp.most_rows == 0)
            continue;
        for (int round = 0; round < 4; ++round) {
            reshape_prover_lp(pool.rows, lp);
            if (solve_prover_lp(pool.rows, lp, p.prover.node, no_value) != LpResult::optimal)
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

INSTANTIATE_TEST_SUITE_P(Prover, RoundingCuts, ::testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The prover's value, cuts on, against the brute force of the problem as its file states it;
// a second run of the same prover keeps its cuts and proves the same value.
TEST(Prover, WithItsCutsAgreesWithTheBruteForceAndKeepsThemForALaterRun) {
    std::mt19937 random(21);
    int with_cuts = 0;
    for (int k = 0; k < 600; ++k) {
        const CutCase& shape = cut_cases[k % std::size(cut_cases)];
        const std::string text = random_problem(shape, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Problem original;
        ASSERT_TRUE(parse_problem(text, original).ok);
        const testing::Model model = testing::model_of(original);
        const std::optional<long long> best = testing::enumerate_optimum(model);
        Prepared p;
        prepare(text, p);
        const ProofStatus status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
        ASSERT_EQ(status, best ? ProofStatus::optimal : ProofStatus::infeasible);
        if (best) {
            p.incumbent.z = p.prover.best.z;
            EXPECT_EQ(reported_value(p.problem, p.incumbent), *best);
        }
        const int cuts = p.prover.pool.rows.m;
        with_cuts += cuts > p.prover.pool.problem_rows ? 1 : 0;
        p.prover.best = Feasible{};
        p.prover.budget = 1000000;
        ASSERT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover), status);
        EXPECT_EQ(p.prover.pool.rows.m, cuts);
        if (best) {
            p.incumbent.z = p.prover.best.z;
            EXPECT_EQ(reported_value(p.problem, p.incumbent), *best);
        }
    }
    EXPECT_GT(with_cuts, 100);
}

} // namespace
} // namespace zoip

// The prover's LP on its own, by both of its codes (the dense tableau and the sparse factorised
// one): seeded small LPs against an enumeration of their vertices (the optimum, the solution and
// the dual bound of the multipliers), solved cold, warm along a sequence of bound changes, and
// along a depth-first tree with the dense tableau checked against the rows (and its kept row
// norms against norms computed afresh), every infeasibility it claims proven in exact integers
// by its multipliers, rounded as the prover rounds them; larger seeded LPs along a tree, both
// codes side by side; dives into enigma, whose rows of large coefficients once made the LP claim
// infeasibilities it could not prove; and the LP's size.
#include "problem/problem.hpp"
#include "solver/prover/prover.hpp"
#include "solver/wide.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zoip {
namespace {

// The gap that asks for no cut-off.
constexpr long long no_gap = 1LL << 40;

// The node's box of y[j]: fixed at 1, fixed at 0 (set to 0 by the node, or not cheaper than
// the gap), or free in [0, 1]; the LP's own reading of a node.
struct Box {
    std::vector<int> low;  // [1..n]
    std::vector<int> high; // [1..n]
};

Box box_of(const Problem& problem, const Solution& node, long long gap) {
    Box box{std::vector<int>(problem.n + 1, 0), std::vector<int>(problem.n + 1, 0)};
    for (int j = 1; j <= problem.n; ++j) {
        const bool is_one = node.x[j] == 1;
        box.low[j] = is_one ? 1 : 0;
        box.high[j] = is_one || (node.is_free[j] == 1 && problem.c[j] < gap) ? 1 : 0;
    }
    return box;
}

// min c y over A y <= b and the box, by enumeration of the vertices: every choice of as many
// tight constraints (rows or bounds) as there are free variables, solved by Gaussian
// elimination in long double. False when no vertex is feasible.
bool enumerate_vertices(const Problem& problem, const Box& box, long double& best) {
    std::vector<int> free_columns;
    for (int j = 1; j <= problem.n; ++j)
        if (box.low[j] < box.high[j])
            free_columns.push_back(j);
    const int d = static_cast<int>(free_columns.size());
    const int m = problem.m;
    // The rows with the fixed variables moved to the right-hand side.
    std::vector<long double> rest(m + 1, 0);
    long double fixed_cost = 0;
    for (int j = 1; j <= problem.n; ++j)
        fixed_cost += static_cast<long double>(problem.c[j]) * box.low[j];
    for (int i = 1; i <= m; ++i) {
        rest[i] = problem.b[i];
        for (int j = 1; j <= problem.n; ++j)
            if (box.low[j] == box.high[j])
                rest[i] -= static_cast<long double>(problem.a[i][j]) * box.low[j];
    }
    // Constraint t < m: row t + 1 as an equation; t >= m: y at 0 or 1 (t - m = 2 s + bound).
    const int constraints = m + 2 * d;
    const auto holds = [&](const std::vector<long double>& y) {
        for (int s = 0; s < d; ++s)
            if (y[s] < -1e-9L || y[s] > 1 + 1e-9L)
                return false;
        for (int i = 1; i <= m; ++i) {
            long double lhs = 0;
            long double size = std::fabs(rest[i]) + 1;
            for (int s = 0; s < d; ++s) {
                lhs += problem.a[i][free_columns[s]] * y[s];
                size += std::fabs(static_cast<long double>(problem.a[i][free_columns[s]]));
            }
            if (lhs > rest[i] + 1e-9L * size)
                return false;
        }
        return true;
    };
    bool found = false;
    std::vector<long double> y(d, 0);
    if (d == 0) {
        if (!holds(y))
            return false;
        best = fixed_cost;
        return true;
    }
    std::vector<int> chosen(d);
    for (int s = 0; s < d; ++s)
        chosen[s] = s;
    std::vector<long double> system(static_cast<std::size_t>(d) * (d + 1));
    for (;;) {
        // The system of the chosen constraints, then elimination with partial pivoting.
        for (int e = 0; e < d; ++e) {
            long double* row = &system[static_cast<std::size_t>(e) * (d + 1)];
            const int t = chosen[e];
            if (t < m) {
                for (int s = 0; s < d; ++s)
                    row[s] = problem.a[t + 1][free_columns[s]];
                row[d] = rest[t + 1];
            } else {
                std::fill(row, row + d, 0.0L);
                row[(t - m) / 2] = 1;
                row[d] = (t - m) % 2;
            }
        }
        bool is_regular = true;
        for (int col = 0; col < d && is_regular; ++col) {
            int pivot = col;
            for (int e = col + 1; e < d; ++e)
                if (std::fabs(system[e * (d + 1) + col]) > std::fabs(system[pivot * (d + 1) + col]))
                    pivot = e;
            if (std::fabs(system[pivot * (d + 1) + col]) < 1e-12L) {
                is_regular = false;
                break;
            }
            for (int s = 0; s <= d; ++s)
                std::swap(system[col * (d + 1) + s], system[pivot * (d + 1) + s]);
            for (int e = 0; e < d; ++e) {
                if (e == col)
                    continue;
                const long double f = system[e * (d + 1) + col] / system[col * (d + 1) + col];
                for (int s = col; s <= d; ++s)
                    system[e * (d + 1) + s] -= f * system[col * (d + 1) + s];
            }
        }
        if (is_regular) {
            for (int s = 0; s < d; ++s)
                y[s] = system[s * (d + 1) + d] / system[s * (d + 1) + s];
            if (holds(y)) {
                long double z = fixed_cost;
                for (int s = 0; s < d; ++s)
                    z += problem.c[free_columns[s]] * y[s];
                if (!found || z < best)
                    best = z;
                found = true;
            }
        }
        // The next choice of d constraints out of `constraints`, in lexicographic order.
        int e = d - 1;
        while (e >= 0 && chosen[e] == constraints - d + e)
            --e;
        if (e < 0)
            break;
        ++chosen[e];
        for (int s = e + 1; s < d; ++s)
            chosen[s] = chosen[s - 1] + 1;
    }
    return found;
}

// Whether the multipliers, rounded to integers as the prover's exact bound rounds them,
// prove in exact integers that no y of the box satisfies the rows.
bool proves_infeasibility(const Problem& problem, const Box& box, const ProverLp& lp) {
    double largest = 0;
    for (int i = 1; i <= problem.m; ++i)
        largest = std::max(largest, lp.multiplier[i]);
    if (largest <= 0)
        return false;
    const double factor = 4503599627370496.0 / largest;
    std::vector<long long> u(problem.m + 1, 0);
    for (int i = 1; i <= problem.m; ++i)
        u[i] = std::llround(std::max(0.0, lp.multiplier[i]) * factor);
    Wide least{};
    for (int i = 1; i <= problem.m; ++i)
        least = wide_sum(least, wide_product(-u[i], problem.b[i]));
    for (int j = 1; j <= problem.n; ++j) {
        Wide r{};
        for (int i = 1; i <= problem.m; ++i)
            r = wide_sum(r, wide_product(u[i], problem.a[i][j]));
        const bool takes_high = wide_less(r, Wide{});
        if ((takes_high ? box.high[j] : box.low[j]) == 1)
            least = wide_sum(least, r);
    }
    return wide_less(Wide{}, least);
}

// The Lagrangian bound of the multipliers over the box, the multipliers rounded to integers over
// a power of two as the prover rounds them and summed in exact integers.
long double rounded_bound(const Problem& problem, const Box& box, const ProverLp& lp) {
    constexpr double factor = 1073741824.0; // 2^30
    double largest = 1;
    for (int i = 1; i <= problem.m; ++i)
        largest = std::max(largest, lp.multiplier[i]);
    std::vector<long long> u(problem.m + 1, 0);
    for (int i = 1; i <= problem.m; ++i)
        u[i] = std::llround(std::max(0.0, lp.multiplier[i]) / largest * factor);
    const auto scale = static_cast<long long>(factor / largest);
    long double value = 0;
    for (int j = 1; j <= problem.n; ++j) {
        long long r = scale * problem.c[j];
        for (int i = 1; i <= problem.m; ++i)
            r += u[i] * problem.a[i][j];
        if ((r < 0 ? box.high[j] : box.low[j]) == 1)
            value += static_cast<long double>(r);
    }
    // Exact in 64 bits: the coefficients and right-hand sides here are small.
    long long rows_part = 0;
    for (int i = 1; i <= problem.m; ++i)
        rows_part -= u[i] * problem.b[i];
    return (value + static_cast<long double>(rows_part)) / static_cast<long double>(scale);
}

// The LP's answer against the enumeration: the same outcome; when optimal, its objective, a
// solution within the box and the rows, and multipliers whose Lagrangian bound is the optimum;
// when infeasible, multipliers that prove it exactly.
// How far the tableau is from B^-1 N and B^-1 b of the scaled rows: row r of B^-1 is read off
// its slack entries (1 at its own basic slack, 0 at the others), and each entry is compared
// with that combination of the rows.
double tableau_error(const Problem& problem, const ProverLp& lp) {
    const int n = lp.n;
    double worst = 0;
    std::vector<double> w(lp.rows, 0);
    for (int r = 0; r < lp.rows; ++r) {
        const double* row = &lp.tableau[static_cast<std::size_t>(r) * (n + 1)];
        // The entry of column q in row r of B^-1 [A I].
        const auto entry = [&](int q) {
            return lp.is_basic[q] == 1 ? (lp.place[q] == r ? 1.0 : 0.0) : row[lp.place[q]];
        };
        for (int i = 0; i < lp.rows; ++i)
            w[i] = entry(n + i) * lp.row_scale[i];
        for (int j = 0; j <= n; ++j) {
            double sum = 0;
            for (int i = 0; i < lp.rows; ++i)
                sum += w[i] * (j < n ? problem.a[i + 1][j + 1] : problem.b[i + 1]);
            worst = std::max(worst, std::fabs(sum - (j < n ? entry(j) : row[n])));
        }
    }
    return worst;
}

// The rows whose kept steepest-edge norm (has_norm) is not, bit for bit, the one computed
// afresh: the basic slack's 1, then the squares of the row's entries at the places of the
// nonbasic slacks, in the order of the places. A kept norm the exchanges failed to drop shows.
// Where doubles are evaluated in a wider format (the x87 unit of a 32-bit build), a sum's
// last bits depend on where the compiler stores its partial results, so the two sums are
// only alike to rounding there; a stale norm is off by far more.
int stale_norms(const ProverLp& lp) {
    int stale = 0;
    for (int r = 0; r < lp.rows; ++r) {
        if (lp.has_norm[r] == 0)
            continue;
        const double* row = &lp.tableau[static_cast<std::size_t>(r) * (lp.n + 1)];
        double norm = lp.basis[r] >= lp.n ? 1.0 : 0.0;
        for (int k = 0; k < lp.n; ++k)
            if (lp.nonbasic[k] >= lp.n)
                norm += row[k] * row[k];
#if FLT_EVAL_METHOD == 0
        const bool is_same =
            std::bit_cast<std::uint64_t>(norm) == std::bit_cast<std::uint64_t>(lp.norm[r]);
#else
        const bool is_same = std::fabs(norm - lp.norm[r]) <= 1e-12 * std::max(1.0, norm);
#endif
        stale += is_same ? 0 : 1;
    }
    return stale;
}

void check_solve(const Problem& problem, ProverLp& lp, const Solution& node, long long gap,
                 LpResult& result) {
    const Box box = box_of(problem, node, gap);
    long double optimum = 0;
    const bool is_feasible = enumerate_vertices(problem, box, optimum);
    result = solve_prover_lp(view_of(problem), lp, node, gap);
    if (result == LpResult::stopped && lp.is_sparse) {
        // Stopped at the cut-off: the node holds no y below the cost of its ones and the gap
        // less one, and its multipliers prove so.
        long double ones = 0;
        for (int j = 1; j <= problem.n; ++j)
            ones += static_cast<long double>(problem.c[j]) * box.low[j];
        ASSERT_LT(gap, no_gap);
        if (is_feasible) {
            EXPECT_GT(optimum, ones + gap - 1);
        }
        EXPECT_GT(rounded_bound(problem, box, lp), ones + gap - 1);
        return;
    }
    ASSERT_NE(result, LpResult::stopped);
    ASSERT_EQ(result == LpResult::optimal, is_feasible)
        << "optimum " << static_cast<double>(optimum);
    if (!is_feasible) {
        EXPECT_TRUE(proves_infeasibility(problem, box, lp));
        return;
    }
    double z = 0;
    for (int j = 1; j <= problem.n; ++j) {
        const double y = lp.solution[j];
        ASSERT_GE(y, box.low[j] - 1e-9) << "variable " << j;
        ASSERT_LE(y, box.high[j] + 1e-9) << "variable " << j;
        z += problem.c[j] * y;
    }
    const double scale = 1 + std::fabs(static_cast<double>(optimum));
    EXPECT_NEAR(z, static_cast<double>(optimum), 1e-6 * scale);
    double dual = 0;
    for (int i = 1; i <= problem.m; ++i) {
        double lhs = 0;
        double size = 1 + std::abs(problem.b[i]);
        for (int j = 1; j <= problem.n; ++j) {
            lhs += problem.a[i][j] * lp.solution[j];
            size += std::abs(problem.a[i][j]);
        }
        EXPECT_LE(lhs, problem.b[i] + 1e-6 * size) << "row " << i;
        ASSERT_GE(lp.multiplier[i], 0.0) << "row " << i;
        dual -= lp.multiplier[i] * problem.b[i];
    }
    for (int j = 1; j <= problem.n; ++j) {
        double reduced = problem.c[j];
        for (int i = 1; i <= problem.m; ++i)
            reduced += lp.multiplier[i] * problem.a[i][j];
        dual += reduced * (reduced < 0 ? box.high[j] : box.low[j]);
    }
    EXPECT_NEAR(dual, static_cast<double>(optimum), 1e-6 * scale);
}

// --- seeded small LPs

// A shape of random LPs in normal form: n variables, m rows of coefficients in [low, high]
// (0 with probability `sparsity` percent), right-hand sides at `fill` percent of the row's
// positive sum plus noise, costs in [0, most_cost]; `equations` adds each row negated too (an
// equation, as the normal form writes it); `large_row` puts coefficients up to 900000 into the
// first row; nodes fix each variable with probability `fixing` percent.
struct LpCase {
    const char* name;
    unsigned seed;
    int n_high;
    int m_high;
    int low, high;
    int sparsity;
    int fill;
    int most_cost;
    bool equations;
    bool large_row;
    int fixing;
};

std::ostream& operator<<(std::ostream& out, const LpCase& c) {
    return out << c.name;
}

void make_problem(const LpCase& c, std::mt19937& random, Problem& problem) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(1, c.n_high);
    const int rows = pick(1, c.m_high);
    problem.n = n;
    problem.m = c.equations ? 2 * rows : rows;
    ASSERT_TRUE(allocate_problem(problem));
    problem.c[0] = -1;
    for (int j = 1; j <= n; ++j)
        problem.c[j] = pick(0, c.most_cost);
    problem.c[n + 1] = 0;
    for (int i = 1; i <= rows; ++i) {
        long long positive = 0;
        problem.a[i][0] = 0;
        for (int j = 1; j <= n; ++j) {
            int a = pick(0, 99) < c.sparsity ? 0 : pick(c.low, c.high);
            if (c.large_row && i == 1)
                a = pick(-900000, 900000);
            problem.a[i][j] = a;
            positive += a > 0 ? a : 0;
        }
        const long long noise = std::max(1LL, positive / 10);
        problem.b[i] = static_cast<int>(positive * c.fill / 100 +
                                        pick(static_cast<int>(-noise), static_cast<int>(noise)));
        if (c.equations) {
            problem.a[rows + i][0] = 0;
            for (int j = 1; j <= n; ++j)
                problem.a[rows + i][j] = -problem.a[i][j];
            problem.b[rows + i] = -problem.b[i];
        }
    }
    for (int i = 1; i <= problem.m; ++i)
        problem.rel[i] = 0;
}

// A node of the problem: each variable fixed with probability `fixing` percent, at 1 or 0.
void make_node(const LpCase& c, std::mt19937& random, const Problem& problem, Solution& node) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    for (int j = 1; j <= problem.n; ++j) {
        node.x[j] = 0;
        node.is_free[j] = 1;
        if (pick(0, 99) < c.fixing) {
            if (pick(0, 1) == 1)
                node.x[j] = 1;
            else
                node.is_free[j] = 0;
        }
    }
}

const char* name_of(LpCode code) {
    return code == LpCode::sparse ? "sparse" : code == LpCode::tableau ? "tableau" : "by_size";
}

class SmallLps : public ::testing::TestWithParam<std::tuple<LpCase, LpCode>> {};

// Each LP solved cold, right after its tableau is built, at a node of random fixings.
TEST_P(SmallLps, ColdSolvesMatchTheVertexEnumeration) {
    const auto& [c, code] = GetParam();
    std::mt19937 random(c.seed);
    int optimal = 0;
    int infeasible = 0;
    for (int k = 0; k < 150; ++k) {
        Problem problem;
        make_problem(c, random, problem);
        Solution node;
        ASSERT_TRUE(allocate_solution(problem, node));
        make_node(c, random, problem, node);
        ProverLp lp;
        lp.code = code;
        ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp));
        ASSERT_EQ(lp.rows, problem.m);
        ASSERT_EQ(lp.is_sparse, code == LpCode::sparse);
        SCOPED_TRACE("problem " + std::to_string(k));
        LpResult result = LpResult::stopped;
        check_solve(problem, lp, node, no_gap, result);
        if (HasFatalFailure())
            return;
        ++(result == LpResult::optimal ? optimal : infeasible);
    }
    EXPECT_GT(optimal, 0);
    EXPECT_GT(infeasible, 0);
}

// One tableau kept along a walk of nodes: a variable fixed or freed at each step, the gap
// lowered now and then (fixing at 0 the variables not cheaper than it), so that every solve
// starts from the basis the last one left; now and then the tableau of that basis is
// recomputed from the rows first, which keeps the basis.
TEST_P(SmallLps, WarmSolvesAlongBoundChangesMatchTheVertexEnumeration) {
    const auto& [c, code] = GetParam();
    std::mt19937 random(c.seed + 1000);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int optimal = 0;
    int infeasible = 0;
    for (int k = 0; k < 6; ++k) {
        Problem problem;
        make_problem(c, random, problem);
        Solution node;
        ASSERT_TRUE(allocate_solution(problem, node));
        make_node(c, random, problem, node);
        ProverLp lp;
        lp.code = code;
        ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp));
        for (int step = 0; step < 400; ++step) {
            const int j = pick(1, problem.n);
            const int move = pick(0, 3);
            node.x[j] = move == 1 ? 1 : 0;
            node.is_free[j] = move == 0 ? 0 : 1;
            const long long gap = pick(0, 4) == 0 ? pick(1, c.most_cost + 1) : no_gap;
            SCOPED_TRACE("problem " + std::to_string(k) + " step " + std::to_string(step));
            if (pick(0, 9) == 0) {
                std::vector<int> before(lp.basis.begin(), lp.basis.begin() + lp.rows);
                refresh_prover_lp(view_of(problem), lp);
                std::vector<int> after(lp.basis.begin(), lp.basis.begin() + lp.rows);
                std::sort(before.begin(), before.end());
                std::sort(after.begin(), after.end());
                ASSERT_EQ(after, before);
            }
            LpResult result = LpResult::stopped;
            check_solve(problem, lp, node, gap, result);
            if (HasFatalFailure())
                return;
            ++(result == LpResult::optimal ? optimal : infeasible);
        }
    }
    EXPECT_GT(optimal, 0);
    EXPECT_GT(infeasible, 0);
}

// A depth-first tree over each LP, one tableau kept throughout: a random free variable fixed at
// each open node, and at an infeasible node, an integral one or now and then anywhere, back to
// the last decision with a branch left, which takes that branch. After every solve the tableau
// must still be B^-1 N and B^-1 b of the rows (a pivot on an entry of rounding noise, in a row
// whose other entries belonged to fixed variables, once broke it), and every row norm it keeps
// the one it would compute afresh.
TEST_P(SmallLps, SolvesAlongADepthFirstTreeMatchTheVertexEnumeration) {
    const auto& [c, code] = GetParam();
    std::mt19937 random(c.seed + 2000);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int backtracks = 0;
    long long kept_norms = 0; // the dense tableau's norms checked
    for (int k = 0; k < 6; ++k) {
        Problem problem;
        make_problem(c, random, problem);
        Solution node;
        ASSERT_TRUE(allocate_solution(problem, node));
        reset_solution(problem, node);
        ProverLp lp;
        lp.code = code;
        ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp));
        std::vector<int> decision;          // +j at 1, -j at 0
        std::vector<unsigned char> is_last; // its other branch taken
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("problem " + std::to_string(k) + " step " + std::to_string(step));
            node.depth = static_cast<int>(decision.size());
            LpResult result = LpResult::stopped;
            check_solve(problem, lp, node, no_gap, result);
            if (!lp.is_sparse) {
                ASSERT_LE(tableau_error(problem, lp), 1e-9);
                ASSERT_EQ(stale_norms(lp), 0);
                kept_norms += std::count(lp.has_norm.begin(), lp.has_norm.begin() + lp.rows, 1);
            }
            if (HasFatalFailure())
                return;
            int branch = 0;
            for (int j = 1; j <= problem.n && result == LpResult::optimal; ++j)
                if (is_unfixed(node, j) && (branch == 0 || pick(0, 1) == 0))
                    branch = j;
            if (branch != 0 && pick(0, 4) != 0) {
                const bool is_one = pick(0, 1) == 1;
                decision.push_back(is_one ? branch : -branch);
                is_last.push_back(0);
                node.x[branch] = is_one ? 1 : 0;
                node.is_free[branch] = is_one ? 1 : 0;
                continue;
            }
            ++backtracks;
            while (!decision.empty() && is_last.back() == 1) {
                const int j = std::abs(decision.back());
                node.x[j] = 0;
                node.is_free[j] = 1;
                decision.pop_back();
                is_last.pop_back();
            }
            if (decision.empty())
                continue;
            const int j = std::abs(decision.back());
            const bool is_one = decision.back() < 0;
            decision.back() = is_one ? j : -j;
            is_last.back() = 1;
            node.x[j] = is_one ? 1 : 0;
            node.is_free[j] = is_one ? 1 : 0;
        }
    }
    EXPECT_GT(backtracks, 100);
    if (code == LpCode::tableau) {
        EXPECT_GT(kept_norms, 0);
    }
}

const LpCase lp_cases[] = {
    {"dense_mixed_signs", 1, 4, 4, -9, 9, 0, 50, 20, false, false, 30},
    {"sparse_covers", 2, 4, 4, -9, 0, 40, 40, 20, false, false, 30},
    {"knapsacks", 3, 4, 3, 0, 9, 10, 50, 30, false, false, 20},
    {"equations", 4, 4, 2, -9, 9, 0, 50, 10, true, false, 20},
    {"large_coefficients", 5, 4, 3, -9, 9, 10, 50, 10, true, true, 20},
    {"zero_costs", 6, 4, 4, -9, 9, 0, 50, 0, false, false, 30},
    {"negative_right_hand_sides", 7, 4, 4, -9, 9, 0, -30, 20, false, false, 30},
};

INSTANTIATE_TEST_SUITE_P(ProverLp, SmallLps,
                         ::testing::Combine(::testing::ValuesIn(lp_cases),
                                            ::testing::Values(LpCode::tableau, LpCode::sparse)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    name_of(std::get<1>(info.param));
                         });

// --- the tableau's size

// The dense tableau holds rows x (n + 1) entries, 4 million at most, so the rows for cuts can
// pass the problem's own by many; a problem whose own rows do not fit gets no LP from it, and
// its solves stop with no multipliers. Left the choice, such a problem gets the sparse code,
// which takes every row and every cut asked for.
struct SizeCase {
    const char* name;
    int n;
    int m;
    int more_rows;
    LpCode code;
    int most_rows;
    bool is_sparse;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
    return out << c.name;
}

class LpSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LpSize, HoldsTheRowsThatFitItsEntries) {
    const SizeCase& c = GetParam();
    Problem problem;
    problem.n = c.n;
    problem.m = c.m;
    ASSERT_TRUE(allocate_problem(problem));
    for (int i = 1; i <= c.m; ++i) {
        std::fill(problem.a[i].begin(), problem.a[i].end(), 0);
        problem.a[i][1 + i % c.n] = 1;
        problem.b[i] = 1;
        problem.rel[i] = 0;
    }
    std::fill(problem.c.begin(), problem.c.end(), 1);
    ProverLp lp;
    lp.code = c.code;
    ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp, c.more_rows));
    EXPECT_EQ(lp.is_sparse, c.is_sparse);
    EXPECT_EQ(lp.most_rows, c.most_rows);
    EXPECT_EQ(lp.rows, c.most_rows == 0 ? 0 : c.m);
    Solution node;
    ASSERT_TRUE(allocate_solution(problem, node));
    reset_solution(problem, node);
    const LpResult result = solve_prover_lp(view_of(problem), lp, node, no_gap);
    EXPECT_EQ(result, c.most_rows == 0 ? LpResult::stopped : LpResult::optimal);
    for (int i = 1; i <= c.m; ++i)
        ASSERT_EQ(lp.multiplier[i], 0.0) << "row " << i;
}

const SizeCase size_cases[] = {
    {"room_for_cuts", 548, 176, 600, LpCode::by_size, 776, false},
    {"room_for_cuts_cut_to_the_entries", 7999, 400, 400, LpCode::tableau, 500, false},
    {"own_rows_too_many", 1999, 2001, 10, LpCode::tableau, 0, false},
    {"own_rows_too_many_for_the_tableau", 1999, 2001, 10, LpCode::by_size, 2011, true},
    {"sparse_takes_every_cut", 7999, 400, 400, LpCode::sparse, 800, true},
};

INSTANTIATE_TEST_SUITE_P(ProverLp, LpSize, ::testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- dives into enigma

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Random dives into enigma as a depth-first tree makes them: the most fractional variable of
// the LP's solution fixed (at its rounding, or now and then the other way), and after an
// infeasible node a few fixings undone. Its equation of coefficients up to 900207 made the
// LP claim infeasibilities whose multipliers proved nothing; every one must now be proven in
// exact integers, and every optimal solution must satisfy the rows.
class EnigmaDives : public ::testing::TestWithParam<LpCode> {};

TEST_P(EnigmaDives, InfeasibilitiesAreProvenExactly) {
    Problem problem;
    const ReadResult read =
        parse_problem(read_file(ZOIP_SOURCE "/bench/instances/miplib3/enigma.txt"), problem);
    ASSERT_TRUE(read.ok) << read.message;
    Solution node;
    Solution incumbent;
    ASSERT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
    ASSERT_TRUE(bring_to_normal_form(problem, node, incumbent));
    reset_solution(problem, node);
    ProverLp lp;
    lp.code = GetParam();
    ASSERT_TRUE(allocate_prover_lp(view_of(problem), lp));
    ASSERT_EQ(lp.rows, problem.m);
    std::mt19937 random(11);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    std::vector<int> fixed; // the variables fixed, in order
    int infeasible = 0;
    int stopped = 0;
    for (int step = 0; step < 2000; ++step) {
        const LpResult result = solve_prover_lp(view_of(problem), lp, node, no_gap);
        const Box box = box_of(problem, node, no_gap);
        int branch = 0;
        if (result == LpResult::infeasible) {
            ++infeasible;
            ASSERT_TRUE(proves_infeasibility(problem, box, lp)) << "step " << step;
        } else if (result == LpResult::stopped) {
            ++stopped;
        } else {
            for (int i = 1; i <= problem.m; ++i) {
                double lhs = 0;
                double size = 1 + std::abs(problem.b[i]);
                for (int j = 1; j <= problem.n; ++j) {
                    lhs += problem.a[i][j] * lp.solution[j];
                    size += std::abs(problem.a[i][j]);
                }
                ASSERT_LE(lhs, problem.b[i] + 1e-6 * size) << "step " << step << " row " << i;
            }
            double distance = 1e-6;
            for (int j = 1; j <= problem.n; ++j) {
                const double y = lp.solution[j];
                if (is_unfixed(node, j) && std::min(y, 1 - y) > distance) {
                    distance = std::min(y, 1 - y);
                    branch = j;
                }
            }
        }
        if (branch == 0) {
            // Infeasible, or integral: undo a few fixings.
            for (int undo = pick(1, 4); undo > 0 && !fixed.empty(); --undo) {
                const int j = fixed.back();
                fixed.pop_back();
                node.x[j] = 0;
                node.is_free[j] = 1;
            }
            continue;
        }
        const bool is_one = (lp.solution[branch] >= 0.5) != (pick(0, 3) == 0);
        node.x[branch] = is_one ? 1 : 0;
        node.is_free[branch] = is_one ? 1 : 0;
        fixed.push_back(branch);
    }
    EXPECT_EQ(stopped, 0);
    EXPECT_GT(infeasible, 200);
}

INSTANTIATE_TEST_SUITE_P(ProverLp, EnigmaDives, ::testing::Values(LpCode::tableau, LpCode::sparse),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// --- both codes side by side on larger LPs

double objective_of(const Problem& problem, const ProverLp& lp) {
    double z = 0;
    for (int j = 1; j <= problem.n; ++j)
        z += problem.c[j] * lp.solution[j];
    return z;
}

// A seeded LP of 20 to 60 variables and 5 to 30 rows, its node at the root, loaded on the dense
// tableau and on the sparse code.
struct LargerLp {
    Problem problem;
    Solution node;
    ProverLp dense;
    ProverLp sparse;
};

const LpCase larger_shape{"larger", 0, 60, 30, -9, 9, 60, 25, 40, false, false, 0};

void make_larger_lp(std::mt19937& random, LargerLp& lp) {
    do
        make_problem(larger_shape, random, lp.problem);
    while (lp.problem.n < 20 || lp.problem.m < 5);
    ASSERT_TRUE(allocate_solution(lp.problem, lp.node));
    reset_solution(lp.problem, lp.node);
    lp.dense.code = LpCode::tableau;
    lp.sparse.code = LpCode::sparse;
    ASSERT_TRUE(allocate_prover_lp(view_of(lp.problem), lp.dense));
    ASSERT_TRUE(allocate_prover_lp(view_of(lp.problem), lp.sparse));
}

// Seeded LPs of 20 to 60 variables and 5 to 30 rows along random dives from the root:
// the dense tableau, the sparse code, and a copy of the sparse one (which shares its model, so
// that each solve of one puts its own basis back) solve every node. They agree on feasibility
// and on the optimum, but where the sparse code stops at the cut-off of a gap; its multipliers,
// rounded, bound the node to within rounding of its optimum (past the cut-off where it stopped),
// and every infeasibility it claims is proven exactly.
TEST(ProverLp, SparseCodeAgreesWithTheTableauOnLargerLps) {
    const LpCase& shape = larger_shape;
    std::mt19937 random(77);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int optimal = 0;
    int infeasible = 0;
    int stopped = 0;
    for (int k = 0; k < 8; ++k) {
        LargerLp both;
        ASSERT_NO_FATAL_FAILURE(make_larger_lp(random, both));
        const Problem& problem = both.problem;
        Solution& node = both.node;
        ProverLp& dense = both.dense;
        ProverLp& sparse = both.sparse;
        ProverLp copy = sparse;
        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE("problem " + std::to_string(k) + " step " + std::to_string(step));
            const long long gap = pick(0, 3) == 0 ? pick(1, shape.most_cost + 1) : no_gap;
            ProverLp& other = step % 3 == 2 ? copy : sparse;
            const LpResult want = solve_prover_lp(view_of(problem), dense, node, gap);
            const LpResult got = solve_prover_lp(view_of(problem), other, node, gap);
            ASSERT_NE(want, LpResult::stopped);
            const Box box = box_of(problem, node, gap);
            int branch = 0;
            if (got == LpResult::stopped) {
                // At the cut-off: the tableau's optimum, if any, is past it, and the sparse
                // code's multipliers prove that.
                ++stopped;
                double ones = 0;
                for (int j = 1; j <= problem.n; ++j)
                    ones += problem.c[j] * box.low[j];
                ASSERT_LT(gap, no_gap);
                if (want == LpResult::optimal) {
                    ASSERT_GT(objective_of(problem, dense), ones + gap - 1);
                }
                ASSERT_GT(static_cast<double>(rounded_bound(problem, box, other)), ones + gap - 1);
            } else if (got != want) {
                FAIL() << "the codes disagree";
            } else if (got == LpResult::infeasible) {
                ++infeasible;
                ASSERT_TRUE(proves_infeasibility(problem, box, other));
            } else {
                ++optimal;
                const double z = objective_of(problem, dense);
                const double scale = 1 + std::fabs(z);
                ASSERT_NEAR(objective_of(problem, other), z, 1e-6 * scale);
                ASSERT_NEAR(static_cast<double>(rounded_bound(problem, box, other)), z,
                            1e-6 * scale);
                for (int j = 1; j <= problem.n; ++j)
                    if (is_unfixed(node, j) && (branch == 0 || pick(0, 2) == 0))
                        branch = j;
            }
            if (branch == 0 || pick(0, 29) == 0) {
                reset_solution(problem, node);
                continue;
            }
            // Mostly at 1, which fills the rows: the dives then end infeasible too.
            node.x[branch] = pick(0, 3) != 0 ? 1 : 0;
            node.is_free[branch] = node.x[branch];
        }
    }
    EXPECT_GT(optimal, 300);
    EXPECT_GT(infeasible, 20);
    EXPECT_GT(stopped, 20);
}

// The sparse code's cap on iterations and a basis put back, on seeded LPs of 20 to 60 variables
// along random nodes: a solve stopped at its cap reports a value and multipliers that do not pass
// the node's optimum (the tableau's), and the root's basis, put back after other solves, solves
// the root again with no iteration at its old optimum.
TEST(ProverLp, SparseCodeAtItsIterationCapAndWithABasisPutBack) {
    std::mt19937 random(91);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int capped = 0;
    int put_back = 0;
    for (int k = 0; k < 8; ++k) {
        LargerLp both;
        ASSERT_NO_FATAL_FAILURE(make_larger_lp(random, both));
        const Problem& problem = both.problem;
        Solution& node = both.node;
        ProverLp& dense = both.dense;
        ProverLp& sparse = both.sparse;
        if (solve_prover_lp(view_of(problem), sparse, node, no_gap) != LpResult::optimal)
            continue;
        const double root_value = objective_of(problem, sparse);
        const std::vector<unsigned char> root_basic = sparse.is_basic;
        const std::vector<unsigned char> root_at = sparse.at;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("problem " + std::to_string(k) + " step " + std::to_string(step));
            reset_solution(problem, node);
            for (int j = 1; j <= problem.n; ++j)
                if (pick(0, 5) == 0) {
                    // Fixed at 1 (x 1, is_free 1) or at 0 (x 0, is_free 0), as the dives fix.
                    node.x[j] = pick(0, 2) == 0 ? 1 : 0;
                    node.is_free[j] = node.x[j];
                }
            const LpResult want = solve_prover_lp(view_of(problem), dense, node, no_gap);
            put_back_sparse_basis(sparse, root_basic, root_at);
            sparse.iteration_cap = pick(1, 3);
            const LpResult got = solve_prover_lp(view_of(problem), sparse, node, no_gap);
            sparse.iteration_cap = 0;
            if (want == LpResult::optimal && got == LpResult::stopped) {
                ++capped;
                const double z = objective_of(problem, dense);
                const double slack = 1e-6 * (1 + std::fabs(z));
                const Box box = box_of(problem, node, no_gap);
                ASSERT_LE(sparse.dual_value, z + slack);
                ASSERT_LE(static_cast<double>(rounded_bound(problem, box, sparse)), z + slack);
            }
            reset_solution(problem, node);
            put_back_sparse_basis(sparse, root_basic, root_at);
            const long long before = sparse.iterations;
            ASSERT_EQ(solve_prover_lp(view_of(problem), sparse, node, no_gap), LpResult::optimal);
            ASSERT_EQ(sparse.iterations, before);
            ASSERT_NEAR(objective_of(problem, sparse), root_value,
                        1e-9 * (1 + std::fabs(root_value)));
            ++put_back;
        }
    }
    EXPECT_GT(capped, 100);
    EXPECT_GT(put_back, 300);
}

// --- equations on the sparse code: a row and its twin loaded as one row of two bounds

// A shape of seeded LPs in normal form of `n` variables around a point p of [0, 1]^n: `plain`
// rows a y <= a p + noise, `equations` a y = a p (a y <= b, then -a y <= -b appended at the
// end, as the normal form writes them), `ranges` b_low <= a y <= b_high (the twin's right-hand
// side not the row's negated: two rows the sparse code keeps apart), and `repeated` equations
// written twice (two rows and two twins of the same coefficients); coefficients in [-9, 9],
// `sparsity` percent of them 0.
struct TwinCase {
    const char* name;
    unsigned seed;
    int n;
    int plain;
    int equations;
    int ranges;
    int repeated;
    int sparsity;
};

std::ostream& operator<<(std::ostream& out, const TwinCase& c) {
    return out << c.name;
}

// The problem, and how many rows the sparse code must load (each equation's twin merged).
int make_twin_problem(const TwinCase& c, std::mt19937& random, Problem& problem) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int paired = c.equations + c.ranges + 2 * c.repeated;
    problem.n = c.n;
    problem.m = c.plain + 2 * paired;
    EXPECT_TRUE(allocate_problem(problem));
    problem.c[0] = -1;
    for (int j = 1; j <= c.n; ++j)
        problem.c[j] = pick(-10, 30);
    problem.c[c.n + 1] = 0;
    std::vector<int> point(c.n + 1, 0);
    for (int j = 1; j <= c.n; ++j)
        point[j] = pick(0, 1);
    const auto fill_row = [&](int i) {
        long long at_point = 0;
        problem.a[i][0] = 0;
        for (int j = 1; j <= c.n; ++j) {
            problem.a[i][j] = pick(0, 99) < c.sparsity ? 0 : pick(-9, 9);
            at_point += static_cast<long long>(problem.a[i][j]) * point[j];
        }
        return static_cast<int>(at_point);
    };
    const auto negate_row = [&](int from, int to) {
        for (int j = 0; j <= c.n; ++j)
            problem.a[to][j] = -problem.a[from][j];
    };
    int i = 0;
    for (int r = 0; r < c.plain; ++r) {
        ++i;
        problem.b[i] = fill_row(i) + pick(0, 6);
    }
    // The rows with twins, then their twins in the same order.
    const int first = i + 1;
    for (int r = 0; r < c.equations + c.ranges; ++r) {
        ++i;
        const int b = fill_row(i);
        const int width = r < c.equations ? 0 : pick(1, 5);
        problem.b[i] = b + pick(0, width);
        problem.b[i + paired] = -(problem.b[i] - width);
    }
    for (int r = 0; r < c.repeated; ++r) {
        ++i;
        problem.b[i] = fill_row(i);
        ++i;
        problem.a[i] = problem.a[i - 1];
        problem.b[i] = problem.b[i - 1];
        problem.b[i - 1 + paired] = -problem.b[i - 1];
        problem.b[i + paired] = -problem.b[i];
    }
    for (int r = first; r <= i; ++r)
        negate_row(r, r + paired);
    for (int r = 1; r <= problem.m; ++r)
        problem.rel[r] = 0;
    return c.plain + paired + c.ranges;
}

// Whether the basis read back is one: exactly `rows` basic columns, listed once each in basis,
// whose columns of [A I] factor (Gaussian elimination with partial pivoting in long double).
bool is_factoring_basis(const Problem& problem, const ProverLp& lp) {
    const int m = lp.rows;
    if (std::count(lp.is_basic.begin(), lp.is_basic.begin() + lp.width, 1) != m)
        return false;
    std::vector<long double> b(static_cast<std::size_t>(m) * m, 0);
    std::vector<unsigned char> seen(lp.width, 0);
    for (int k = 0; k < m; ++k) {
        const int q = lp.basis[k];
        if (q < 0 || q >= lp.width || lp.is_basic[q] == 0 || seen[q] == 1)
            return false;
        seen[q] = 1;
        for (int r = 0; r < m; ++r)
            b[static_cast<std::size_t>(r) * m + k] =
                q < lp.n ? problem.a[r + 1][q + 1] : (q - lp.n == r ? 1 : 0);
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(b[r * m + col]) > std::fabs(b[pivot * m + col]))
                pivot = r;
        if (std::fabs(b[pivot * m + col]) < 1e-9L)
            return false;
        for (int s = 0; s < m; ++s)
            std::swap(b[col * m + s], b[pivot * m + s]);
        for (int r = col + 1; r < m; ++r) {
            const long double f = b[r * m + col] / b[col * m + col];
            for (int s = col; s < m; ++s)
                b[r * m + s] -= f * b[col * m + s];
        }
    }
    return true;
}

class TwinRows : public ::testing::TestWithParam<TwinCase> {};

// Seeded LPs along random nodes, the dense tableau and the sparse code side by side: the sparse
// code loads each twin into its row, and agrees with the tableau on feasibility and the optimum;
// its multipliers, rounded, bound the node at its optimum and prove every infeasibility it
// claims; and the basis it reads back has one basic per row and factors. Now and then the basis
// put back has both slacks of a twin nonbasic (a basis of no solve, one basic short of the
// library's), which the next solve must survive.
TEST_P(TwinRows, MergedRowsSolveAsTheTableauDoes) {
    const TwinCase& c = GetParam();
    std::mt19937 random(c.seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int optimal = 0;
    int infeasible = 0;
    int short_bases = 0;
    for (int k = 0; k < 6; ++k) {
        Problem problem;
        const int merged_rows = make_twin_problem(c, random, problem);
        Solution node;
        ASSERT_TRUE(allocate_solution(problem, node));
        reset_solution(problem, node);
        ProverLp dense;
        ProverLp sparse;
        dense.code = LpCode::tableau;
        sparse.code = LpCode::sparse;
        ASSERT_TRUE(allocate_prover_lp(view_of(problem), dense));
        ASSERT_TRUE(allocate_prover_lp(view_of(problem), sparse));
        ASSERT_TRUE(sparse.is_sparse);
        ASSERT_EQ(static_cast<int>(sparse.sparse->row_of.size()), merged_rows);
        for (int step = 0; step < 120; ++step) {
            SCOPED_TRACE("problem " + std::to_string(k) + " step " + std::to_string(step));
            const LpResult want = solve_prover_lp(view_of(problem), dense, node, no_gap);
            const LpResult got = solve_prover_lp(view_of(problem), sparse, node, no_gap);
            ASSERT_EQ(got, want);
            ASSERT_TRUE(is_factoring_basis(problem, sparse));
            const Box box = box_of(problem, node, no_gap);
            int branch = 0;
            if (got == LpResult::infeasible) {
                ++infeasible;
                ASSERT_TRUE(proves_infeasibility(problem, box, sparse));
            } else {
                ++optimal;
                const double z = objective_of(problem, dense);
                const double scale = 1 + std::fabs(z);
                ASSERT_NEAR(objective_of(problem, sparse), z, 1e-6 * scale);
                ASSERT_NEAR(static_cast<double>(rounded_bound(problem, box, sparse)), z,
                            1e-6 * scale);
                for (int j = 1; j <= problem.n; ++j)
                    if (is_unfixed(node, j) && (branch == 0 || pick(0, 2) == 0))
                        branch = j;
            }
            if (pick(0, 4) == 0) {
                // A twin's other slack made nonbasic too, where one of the two is.
                std::vector<unsigned char> basic = sparse.is_basic;
                const SparseModel& model = *sparse.sparse;
                for (std::size_t r = 0; r < model.row_of.size(); ++r) {
                    const int i = sparse.n + model.row_of[r];
                    const int t = model.twin_of[r];
                    if (t >= 0 && basic[i] + basic[sparse.n + t] == 1) {
                        basic[i] = 0;
                        basic[sparse.n + t] = 0;
                        ++short_bases;
                        break;
                    }
                }
                put_back_sparse_basis(sparse, basic, sparse.at);
            }
            if (branch == 0 || pick(0, 19) == 0) {
                reset_solution(problem, node);
                continue;
            }
            node.x[branch] = pick(0, 1);
            node.is_free[branch] = node.x[branch];
        }
    }
    EXPECT_GT(optimal, 100);
    EXPECT_GT(infeasible, 10);
    if (c.equations + c.ranges + c.repeated > 0) {
        EXPECT_GT(short_bases, 10);
    }
}

const TwinCase twin_cases[] = {
    {"equations_only", 31, 30, 0, 12, 0, 0, 40},
    {"inequalities_only", 32, 30, 14, 0, 0, 0, 40},
    {"mixed", 33, 40, 8, 8, 0, 0, 50},
    {"ranges", 34, 30, 4, 3, 8, 0, 40},
    {"repeated_equations", 35, 30, 4, 4, 0, 3, 40},
    {"dense_equations", 36, 20, 2, 12, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(ProverLp, TwinRows, ::testing::ValuesIn(twin_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip

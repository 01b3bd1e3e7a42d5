#include "prover_cases.hpp"

#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace zoip::testing {

void prepare(const std::string& text, Prepared& p, LpCode code) {
    ASSERT_EQ(prepare_normal_form(text, p.problem, p.node, p.incumbent), "");
    ASSERT_TRUE(build_sparse_columns(view_of(p.problem), p.columns));
    ASSERT_TRUE(build_matrix(p.problem, p.matrix));
    ASSERT_TRUE(allocate_heuristic(p.problem, p.columns, p.heuristic));
    p.prover.lp.code = code;
    ASSERT_TRUE(allocate_prover(p.problem, p.matrix, p.prover));
    p.prover.budget = 1000000;
}

// The optimum of the normal form by the shared enumerator, with the rows summed independently.
int enumerate_normal_form(const Problem& problem) {
    Solution root;
    EXPECT_TRUE(allocate_solution(problem, root));
    reset_solution(problem, root);
    return least_completion_below(problem, root, no_value);
}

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

// Every feasible point of the normal form, as masks (x[j] in bit j - 1), by the shared
// enumerator.
std::vector<std::uint32_t> feasible_points(const Problem& problem) {
    Solution root;
    EXPECT_TRUE(allocate_solution(problem, root));
    reset_solution(problem, root);
    std::vector<std::uint32_t> points;
    for_each_feasible_completion(
        problem, root,
        [&](const std::vector<int>&, long long, unsigned mask) { points.push_back(mask); });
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

// Whether row i of `rows` holds at the point of the mask.
bool holds_at(const RowsView& rows, int i, std::uint32_t mask) {
    long long lhs = 0;
    for (int j = 1; j <= rows.n; ++j)
        lhs += static_cast<long long>((*rows.a)[i][j]) * ((mask >> (j - 1)) & 1U);
    return lhs <= (*rows.b)[i];
}

const CutCase cut_cases[6] = {
    {"knapsacks", 11, 4, 12, 1, 3, 1, 30, 10, "L", 50, true, true, true, 50},
    {"coverings", 12, 4, 12, 1, 4, 1, 30, 20, "G", 50, true, true, true, 50},
    {"mixed_signs_every_relation", 13, 4, 12, 1, 5, -20, 20, 20, "<L=G>", 40, true, true, true, 50},
    {"equalities", 14, 4, 12, 1, 3, -9, 9, 30, "=", 30, false, true, true, 50},
    {"pairs_that_exclude", 15, 6, 12, 3, 6, 0, 1, 60, "L", 0, true, false, false, 0},
    // Coefficients near 2^27: the rows near the reader's limit on their sums.
    {"large_coefficients", 16, 3, 3, 1, 1, 100000000, 190000000, 0, "L", 40, true, false, false, 0},
};

} // namespace zoip::testing

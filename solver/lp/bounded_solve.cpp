// The prover's LP as its clients see it: the code that solves it, sizing, the rows taken, and a
// solve from the basis the last one left, with (on the dense tableau) the fall-backs that keep
// it sound (the tableau of the same basis recomputed from the rows, then the slack basis), and
// what a solve leaves to read.
#include "solver/lp/lp.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// The tableau's entries, rows x (n + 1), at most (32 MB of doubles), whatever the rows.
constexpr long long entry_limit = 4'000'000;
// Pivots, per row and at least, after which the current basis is recomputed from the rows.
constexpr long long refresh_pivots_per_row = 8;
constexpr long long refresh_pivots_least = 50;

// The dense tableau's entries, rows x (n + 1), up to which it solves the LP when the caller
// leaves the choice. Measured with the prover alone on the benchmark (bench/prover_lp_check.py):
// on knapsacks of 5 and 10 rows the tableau takes a third to a sixth of the sparse code's time,
// at 10,000-100,000 entries (coverings, set partitioning, assignment, p0282, p0548) the two
// are within 0.6-1.5x of each other, and past 190,000 (l152lav, mod010, air03) the sparse
// code takes half of the tableau's time or less.
constexpr long long dense_entry_limit = 100'000;

// Sizes the arrays the sparse code reads and writes; the tableau stays empty.
bool allocate_sparse_arrays(const RowsView& problem, ProverLp& lp, int more_rows) {
    const int n = problem.n;
    const int m = problem.m;
    lp.most_rows = m >= 1 ? m + std::max(more_rows, 0) : 0;
    lp.n = lp.most_rows > 0 ? n : 0;
    const std::size_t width = lp.most_rows > 0 ? static_cast<std::size_t>(n) + lp.most_rows : 0;
    return try_allocate([&] {
               lp.tableau = TableauRows{};
               lp.basis.assign(lp.most_rows, 0);
               lp.is_basic.assign(width, 0);
               lp.at.assign(width, 0);
               lp.low.assign(width, 0);
               lp.high.assign(width, 0);
               lp.combined.assign(static_cast<std::size_t>(lp.n) + 1, 0.0);
               lp.multiplier.assign(static_cast<std::size_t>(std::max(m, lp.most_rows)) + 1, 0.0);
               lp.solution.assign(n + 1, 0.0);
           }) &&
           (lp.most_rows == 0 || allocate_sparse_lp(lp));
}

} // namespace

bool prefers_sparse(int rows, int n) {
    return static_cast<long long>(rows) * (n + 1LL) > dense_entry_limit;
}

long long lp_copy_work(const ProverLp& lp) {
    return lp.is_sparse ? lp.width : static_cast<long long>(lp.tableau.size());
}

long long lp_step_work(const ProverLp& lp) {
    if (lp.rows == 0)
        return 0;
    return lp.is_sparse ? sparse_pass_work(lp) : static_cast<long long>(lp.tableau.size());
}

bool is_sound(const ProverLp& lp) {
    for (int r = 0; r < lp.rows; ++r)
        if (!std::isfinite(lp.value[r]))
            return false;
    for (int k = 0; k < lp.n; ++k)
        if (!std::isfinite(lp.reduced[k]))
            return false;
    return true;
}

bool allocate_prover_lp(const RowsView& problem, ProverLp& lp, int more_rows) {
    const int n = problem.n;
    const int m = problem.m;
    lp.is_sparse =
        lp.code == LpCode::sparse || (lp.code == LpCode::by_size && prefers_sparse(m, n));
    if (lp.is_sparse) {
        if (!allocate_sparse_arrays(problem, lp, more_rows))
            return false;
        reshape_prover_lp(problem, lp);
        return true;
    }
    lp.sparse.reset();
    const auto fits = [&](long long rows) { return rows * (n + 1LL) <= entry_limit; };
    lp.most_rows = m >= 1 && fits(m) ? m : 0;
    int more = lp.most_rows > 0 ? std::max(more_rows, 0) : 0;
    if (more > 0 && !fits(static_cast<long long>(m) + more))
        more = static_cast<int>(entry_limit / (n + 1LL)) - m;
    lp.most_rows += more;
    lp.n = lp.most_rows > 0 ? n : 0;
    const std::size_t columns = static_cast<std::size_t>(lp.n);
    const std::size_t width = lp.most_rows > 0 ? columns + lp.most_rows : 0;
    if (!try_allocate([&] {
            lp.tableau.entries =
                ZeroedArray<double>(static_cast<std::size_t>(lp.most_rows) * (columns + 1));
            lp.tableau.used = 0;
            lp.reduced.assign(columns, 0.0);
            lp.nonbasic.assign(columns, 0);
            lp.is_slack_place.assign(columns, 0.0);
            lp.basis.assign(lp.most_rows, 0);
            lp.place.assign(width, 0);
            lp.value.assign(lp.most_rows, 0.0);
            lp.row_scale.assign(lp.most_rows, 1.0);
            lp.norm.assign(lp.most_rows, 0.0);
            lp.has_norm.assign(lp.most_rows, 0);
            lp.is_basic.assign(width, 0);
            lp.was_basic.assign(width, 0);
            lp.at.assign(width, 0);
            lp.low.assign(width, 0);
            lp.high.assign(width, 0);
            lp.ratio.assign(columns, 0.0);
            lp.candidate.assign(columns, 0);
            lp.nonzero.assign(columns + 1, 0);
            lp.column_rows.assign(lp.most_rows, 0);
            lp.violated.assign(lp.most_rows, 0);
            lp.combined.assign(columns + 1, 0.0);
            lp.multiplier.assign(static_cast<std::size_t>(std::max(m, lp.most_rows)) + 1, 0.0);
            lp.solution.assign(n + 1, 0.0);
        }))
        return false;
    reshape_prover_lp(problem, lp);
    return true;
}

void reshape_prover_lp(const RowsView& problem, ProverLp& lp) {
    lp.rows = lp.most_rows > 0 ? std::min(problem.m, lp.most_rows) : 0;
    lp.width = lp.rows > 0 ? lp.n + lp.rows : 0;
    lp.tableau.used = lp.is_sparse ? 0 : static_cast<std::size_t>(lp.rows) * (lp.n + 1);
    if (!lp.is_sparse)
        build_slack_basis(problem, lp);
    else if (lp.rows > 0)
        load_sparse_rows(problem, lp);
}

void refresh_prover_lp(const RowsView& problem, ProverLp& lp) {
    if (lp.rows > 0 && !lp.is_sparse)
        refresh_basis(problem, lp);
}

LpResult solve_prover_lp(const RowsView& problem, ProverLp& lp, const Solution& node,
                         long long gap) {
    std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
    if (lp.rows == 0)
        return LpResult::stopped;
    if (lp.is_sparse)
        return solve_sparse_lp(problem, lp, node, gap);
    if (!is_sound(lp))
        build_slack_basis(problem, lp);
    else if (lp.pivots > std::max(refresh_pivots_least, refresh_pivots_per_row * lp.rows))
        refresh_basis(problem, lp);
    set_bounds(problem, lp, node, gap);
    LpResult result = run_dual_simplex(problem, lp);
    // A solve that ends short, or whose infeasibility its row does not certify, runs again on
    // the tableau of its basis recomputed from the rows, then from the slack basis.
    for (int attempt = 0; attempt < 2 && (result == LpResult::stopped || !is_sound(lp));
         ++attempt) {
        if (attempt == 0 && is_sound(lp))
            refresh_basis(problem, lp);
        else
            build_slack_basis(problem, lp);
        std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
        result = run_dual_simplex(problem, lp);
    }
    if (!is_sound(lp)) {
        build_slack_basis(problem, lp);
        std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
        return LpResult::stopped;
    }
    if (result == LpResult::infeasible)
        return result;
    // The reduced costs of the slacks are the row multipliers of the current dual solution.
    for (int i = 1; i <= lp.rows; ++i) {
        const int q = lp.n + i - 1;
        lp.multiplier[i] = lp.is_basic[q] == 1
                               ? 0.0
                               : std::max(0.0, lp.reduced[lp.place[q]]) * lp.row_scale[i - 1];
    }
    if (result == LpResult::optimal) {
        for (int j = 1; j <= lp.n; ++j)
            lp.solution[j] = lp.is_basic[j - 1] == 1 ? 0.0 : lp.at[j - 1];
        for (int r = 0; r < lp.rows; ++r)
            if (lp.basis[r] < lp.n)
                lp.solution[lp.basis[r] + 1] = std::clamp(lp.value[r], 0.0, 1.0);
    }
    return result;
}

} // namespace zoip

// Multipliers for the surrogate test: the bounded dual simplex on the LP relaxation of a
// node's completions, min sum c[j] y[j] subject to sum a[i][j] y[j] <= slack[i] and
// 0 <= y[j] <= 1 over the variables that can still improve. Costs are non-negative, so the
// slack basis is dual feasible from the start and no first phase is needed. The arithmetic is
// floating point and the iterations are capped: the result only guides the exact test.
#include "solver/solver.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

constexpr double tolerance = 1e-9;

// The basic variable furthest outside its bounds, or -1 when the basis is primal feasible.
int leaving_row(const Workspace& work, int structural) {
    int leave = -1;
    double worst = tolerance;
    for (int r = 0; r < work.lp_rows; ++r) {
        const double v = work.value[r];
        const double outside = v < 0 ? -v : (work.basis[r] < structural ? v - 1 : 0);
        if (outside > worst) {
            worst = outside;
            leave = r;
        }
    }
    return leave;
}

// The dual ratio test: the nonbasic column that keeps every reduced cost on its bound's side.
int entering_column(const Workspace& work, int width, int r, bool to_zero) {
    const double* row = &work.tableau[static_cast<std::size_t>(r) * width];
    int enter = -1;
    double best = 0;
    for (int q = 0; q < width; ++q) {
        if (work.status[q] == lp_basic)
            continue;
        const double t = row[q];
        const bool moves =
            (work.status[q] == lp_at_zero) == to_zero ? t < -tolerance : t > tolerance;
        if (!moves)
            continue;
        const double ratio = std::fabs(work.reduced[q] / t);
        if (enter < 0 || ratio < best) {
            best = ratio;
            enter = q;
        }
    }
    return enter;
}

void pivot(Workspace& work, int width, int r, int q, double target) {
    double* pivot_row = &work.tableau[static_cast<std::size_t>(r) * width];
    const double t = pivot_row[q];
    const double step = (work.value[r] - target) / t;
    const double entering_value = (work.status[q] == lp_at_one ? 1.0 : 0.0) + step;
    for (int k = 0; k < work.lp_rows; ++k) {
        if (k == r)
            continue;
        double* row = &work.tableau[static_cast<std::size_t>(k) * width];
        const double factor = row[q];
        if (factor == 0)
            continue;
        work.value[k] -= factor * step;
        for (int p = 0; p < width; ++p)
            row[p] -= factor / t * pivot_row[p];
    }
    const double cost_factor = work.reduced[q] / t;
    for (int p = 0; p < width; ++p)
        work.reduced[p] -= cost_factor * pivot_row[p];
    for (int p = 0; p < width; ++p)
        pivot_row[p] /= t;
    const int leaving = work.basis[r];
    work.status[leaving] = target == 1.0 ? lp_at_one : lp_at_zero;
    work.status[q] = lp_basic;
    work.basis[r] = q;
    work.value[r] = entering_value;
}

} // namespace

bool estimate_multipliers(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap) {
    if (work.lp_rows == 0)
        return false;
    const int m = work.lp_rows;
    int structural = 0;
    for (int j = 1; j <= work.n; ++j)
        if (node.is_free[j] == 1 && node.x[j] == 0 && problem.c[j] < gap)
            work.lp_var[structural++] = j;
    const int width = structural + m;

    for (int r = 0; r < m; ++r) {
        double* row = &work.tableau[static_cast<std::size_t>(r) * width];
        const auto& a = problem.a[r + 1];
        for (int q = 0; q < structural; ++q)
            row[q] = a[work.lp_var[q]];
        std::fill(row + structural, row + width, 0.0);
        row[structural + r] = 1.0;
        work.value[r] = problem.slack[r + 1];
        work.basis[r] = structural + r;
    }
    for (int q = 0; q < width; ++q) {
        work.reduced[q] = q < structural ? problem.c[work.lp_var[q]] : 0.0;
        work.status[q] = q < structural ? lp_at_zero : lp_basic;
    }

    const int iteration_limit = 2 * width + 10;
    for (int iteration = 0; iteration < iteration_limit; ++iteration) {
        const int r = leaving_row(work, structural);
        if (r < 0)
            break;
        const bool to_zero = work.value[r] < 0;
        const int q = entering_column(work, width, r, to_zero);
        if (q < 0) {
            // No column can repair row r: the LP is infeasible, and row r of the basis inverse,
            // signed towards the violated bound, is a certificate for the exact test.
            const double* row = &work.tableau[static_cast<std::size_t>(r) * width];
            const double sign = to_zero ? 1.0 : -1.0;
            for (int i = 0; i < m; ++i)
                work.multiplier[i] = std::max(0.0, sign * row[structural + i]);
            return true;
        }
        pivot(work, width, r, q, to_zero ? 0.0 : 1.0);
    }
    // The reduced costs of the slacks are the row multipliers of the current dual solution.
    for (int i = 0; i < m; ++i)
        work.multiplier[i] = std::max(0.0, work.reduced[structural + i]);
    return true;
}

} // namespace zoip

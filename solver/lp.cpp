// Multipliers for the surrogate test: the bounded dual simplex on the LP relaxation of a
// node's completions, min sum c[j] y[j] subject to sum a[i][j] y[j] <= slack[i] and
// 0 <= y[j] <= 1 over the variables that can still improve. Costs are non-negative, so the
// slack basis is dual feasible from the start and no first phase is needed. The arithmetic is
// floating point and the iterations are capped: the result only guides the exact test.
#include "solver/fast.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

constexpr double tolerance = 1e-9;

// The basic variable furthest outside its bounds, or -1 when the basis is primal feasible.
int leaving_row(const Workspace& work, int structural) {
    int leave = -1;
    double worst = tolerance;
    for (int r = 0; r < work.lp_active; ++r) {
        const double v = work.value[r];
        const double outside = v < 0 ? -v : (work.basis[r] < structural ? v - 1 : 0);
        if (outside > worst) {
            worst = outside;
            leave = r;
        }
    }
    return leave;
}

// Moves nonbasic column q to its other bound; the basic values follow.
void flip_bound(Workspace& work, int width, int q) {
    const double delta = work.status[q] == lp_at_zero ? 1.0 : -1.0;
    for (int k = 0; k < work.lp_active; ++k)
        work.value[k] -= work.tableau[static_cast<std::size_t>(k) * width + q] * delta;
    work.status[q] = delta > 0 ? lp_at_one : lp_at_zero;
}

// The dual ratio test with bound flipping: the columns that move row r towards its bound are
// taken by ascending ratio; one whose flip to its other bound still leaves the row outside is
// flipped, and the first that would carry it past enters. Many variables reach 1 in one
// iteration instead of one pivot each.
int entering_column(Workspace& work, int structural, int width, int r, bool to_zero) {
    const double* row = &work.tableau[static_cast<std::size_t>(r) * width];
    int count = 0;
    for (int q = 0; q < width; ++q) {
        if (work.status[q] == lp_basic)
            continue;
        const double t = row[q];
        const bool moves =
            (work.status[q] == lp_at_zero) == to_zero ? t < -tolerance : t > tolerance;
        if (!moves)
            continue;
        work.ratio[q] = std::fabs(work.reduced[q] / t);
        work.lp_candidate[count++] = q;
    }
    // Smallest ratio first, lowest column on ties; a heap, since most iterations stop early.
    const auto later = [&](int p, int q) {
        return work.ratio[p] != work.ratio[q] ? work.ratio[p] > work.ratio[q] : p > q;
    };
    int* heap = work.lp_candidate.data();
    std::make_heap(heap, heap + count, later);
    double outside = to_zero ? -work.value[r] : work.value[r] - 1.0;
    for (int left = count; left > 0; --left) {
        std::pop_heap(heap, heap + left, later);
        const int q = heap[left - 1];
        const double t = std::fabs(row[q]);
        if (q < structural && outside - t > tolerance) {
            flip_bound(work, width, q);
            outside -= t;
            continue;
        }
        return q;
    }
    return -1;
}

void pivot(Workspace& work, int width, int r, int q, double target) {
    double* pivot_row = &work.tableau[static_cast<std::size_t>(r) * width];
    const double t = pivot_row[q];
    const double step = (work.value[r] - target) / t;
    const double entering_value = (work.status[q] == lp_at_one ? 1.0 : 0.0) + step;
    for (int k = 0; k < work.lp_active; ++k) {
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
    int structural = 0;
    for (int j = 1; j <= work.n; ++j)
        if (node.is_free[j] == 1 && node.x[j] == 0 && problem.c[j] < gap)
            work.lp_var[structural++] = j;

    // A row that holds even with every improving variable of positive coefficient at 1 cannot
    // bind: it stays out of the LP, with multiplier 0 (covering rows once covered, say).
    std::fill(work.row_growth.begin(), work.row_growth.end(), 0);
    for (int q = 0; q < structural; ++q) {
        const int* column = &work.column[static_cast<std::size_t>(work.lp_var[q]) * work.m];
        for (int i = 0; i < work.m; ++i)
            if (column[i] > 0)
                work.row_growth[i] += column[i];
    }
    int m = 0;
    for (int i = 1; i <= work.m; ++i)
        if (problem.slack[i] < work.row_growth[i - 1])
            work.lp_row[m++] = i;
    work.lp_active = m;
    const int width = structural + m;

    for (int r = 0; r < m; ++r) {
        double* row = &work.tableau[static_cast<std::size_t>(r) * width];
        const auto& a = problem.a[work.lp_row[r]];
        for (int q = 0; q < structural; ++q)
            row[q] = a[work.lp_var[q]];
        std::fill(row + structural, row + width, 0.0);
        row[structural + r] = 1.0;
        work.value[r] = problem.slack[work.lp_row[r]];
        work.basis[r] = structural + r;
    }
    for (int q = 0; q < width; ++q) {
        work.reduced[q] = q < structural ? problem.c[work.lp_var[q]] : 0.0;
        work.status[q] = q < structural ? lp_at_zero : lp_basic;
    }
    std::fill(work.multiplier.begin(), work.multiplier.end(), 0.0);

    const int iteration_limit = 2 * width + 10;
    bool optimal = false;
    for (int iteration = 0; iteration < iteration_limit; ++iteration) {
        const int r = leaving_row(work, structural);
        if (r < 0) {
            optimal = true;
            break;
        }
        const bool to_zero = work.value[r] < 0;
        const int q = entering_column(work, structural, width, r, to_zero);
        if (q < 0) {
            // No column can repair row r: the LP is infeasible, and row r of the basis inverse,
            // signed towards the violated bound, is a certificate for the exact test.
            const double* row = &work.tableau[static_cast<std::size_t>(r) * width];
            const double sign = to_zero ? 1.0 : -1.0;
            for (int k = 0; k < m; ++k)
                work.multiplier[work.lp_row[k] - 1] = std::max(0.0, sign * row[structural + k]);
            work.has_relaxed = false;
            return true;
        }
        pivot(work, width, r, q, to_zero ? 0.0 : 1.0);
    }
    // The reduced costs of the slacks are the row multipliers of the current dual solution.
    for (int k = 0; k < m; ++k)
        work.multiplier[work.lp_row[k] - 1] = std::max(0.0, work.reduced[structural + k]);
    work.has_relaxed = optimal;
    if (optimal) {
        std::fill(work.relaxed.begin(), work.relaxed.end(), 0.0);
        for (int q = 0; q < structural; ++q)
            if (work.status[q] == lp_at_one)
                work.relaxed[work.lp_var[q]] = 1.0;
        for (int r = 0; r < m; ++r)
            if (work.basis[r] < structural)
                work.relaxed[work.lp_var[work.basis[r]]] = work.value[r];
    }
    return true;
}

bool relaxed_solution_fits(const Problem& problem, const Solution& node, Workspace& work,
                           long long gap, const double* relaxed) {
    constexpr double fit_tolerance = 1e-7;
    double cost = 0;
    std::fill(work.row_use.begin(), work.row_use.end(), 0.0);
    for (int j = 1; j <= work.n; ++j) {
        const double y = relaxed[j];
        if (y <= tolerance || node.is_free[j] != 1 || node.x[j] != 0 || problem.c[j] >= gap)
            continue;
        cost += problem.c[j] * y;
        const int* column = &work.column[static_cast<std::size_t>(j) * work.m];
        for (int i = 0; i < work.m; ++i)
            work.row_use[i] += column[i] * y;
    }
    if (cost > static_cast<double>(gap - 1) - fit_tolerance)
        return false;
    for (int i = 0; i < work.m; ++i)
        if (work.row_use[i] > problem.slack[i + 1] + fit_tolerance)
            return false;
    return true;
}

} // namespace zoip

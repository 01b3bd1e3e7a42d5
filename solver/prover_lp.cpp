// The prover's LP, kept from node to node. A depth-first branch and bound changes one bound
// between a node and its child, so the last basis stays dual feasible once every nonbasic
// column sits at the bound its reduced cost asks for, and a few dual simplex pivots (with
// bound flipping) repair it. Costs are non-negative, so the slack basis is dual feasible too:
// when the tableau has seen many pivots, or a solve stops short, it is built afresh from it.
// Floating point throughout; the prover checks what it gets in exact integers.
#include "solver/prove.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace zoip {

namespace {

constexpr double tolerance = 1e-9;
constexpr int row_limit = 400;
constexpr long long entry_limit = 4'000'000;
// Pivots, per row, after which the tableau is built afresh against drift.
constexpr long long pivots_per_row = 40;
constexpr unsigned char no_upper = 2;

double* row_of(ProverLp& lp, int r) {
    return &lp.tableau[static_cast<std::size_t>(r) * (lp.width + 1)];
}

// The slack basis: B = I, the tableau [A I | b], reduced costs c.
void build_afresh(const Problem& problem, ProverLp& lp) {
    const int n = problem.n;
    for (int r = 0; r < lp.rows; ++r) {
        double* row = row_of(lp, r);
        const auto& a = problem.a[r + 1];
        for (int j = 1; j <= n; ++j)
            row[j - 1] = a[j];
        std::fill(row + n, row + lp.width, 0.0);
        row[n + r] = 1.0;
        row[lp.width] = problem.b[r + 1];
        lp.basis[r] = n + r;
    }
    for (int q = 0; q < lp.width; ++q) {
        lp.reduced[q] = q < n ? problem.c[q + 1] : 0.0;
        lp.is_basic[q] = q >= n ? 1 : 0;
        lp.at[q] = 0;
    }
    lp.pivots = 0;
}

void set_bounds(const Problem& problem, ProverLp& lp, const Solution& node, long long gap) {
    for (int j = 1; j <= problem.n; ++j) {
        const int q = j - 1;
        const bool is_one = node.x[j] == 1;
        const bool is_open = !is_one && node.is_free[j] == 1 && problem.c[j] < gap;
        lp.low[q] = is_one ? 1 : 0;
        lp.high[q] = is_one || is_open ? 1 : 0;
    }
    for (int q = problem.n; q < lp.width; ++q) {
        lp.low[q] = 0;
        lp.high[q] = no_upper;
    }
}

// Every nonbasic column at the bound its reduced cost asks for, and the basic values that
// follow: value = B^-1 b - sum over nonbasic columns at 1 of their tableau column.
void place_nonbasic(ProverLp& lp) {
    for (int q = 0; q < lp.width; ++q) {
        if (lp.is_basic[q] == 1)
            continue;
        if (lp.low[q] == lp.high[q])
            lp.at[q] = lp.low[q];
        else
            lp.at[q] = lp.reduced[q] < 0 && lp.high[q] == 1 ? 1 : 0;
    }
    int count = 0;
    for (int q = 0; q < lp.width; ++q)
        if (lp.is_basic[q] == 0 && lp.at[q] == 1)
            lp.nonzero[count++] = q;
    for (int r = 0; r < lp.rows; ++r) {
        const double* row = row_of(lp, r);
        double v = row[lp.width];
        for (int t = 0; t < count; ++t)
            v -= row[lp.nonzero[t]];
        lp.value[r] = v;
    }
}

// The basic variable furthest outside its bounds, or -1.
int leaving_row(const ProverLp& lp, bool& is_below) {
    int leave = -1;
    double worst = 1e-7;
    for (int r = 0; r < lp.rows; ++r) {
        const int q = lp.basis[r];
        const double v = lp.value[r];
        const double below = lp.low[q] - v;
        const double above = lp.high[q] == no_upper ? 0.0 : v - lp.high[q];
        if (below > worst) {
            worst = below;
            leave = r;
            is_below = true;
        } else if (above > worst) {
            worst = above;
            leave = r;
            is_below = false;
        }
    }
    return leave;
}

void flip(ProverLp& lp, int q) {
    const double delta = lp.at[q] == 0 ? 1.0 : -1.0;
    for (int r = 0; r < lp.rows; ++r)
        lp.value[r] -= row_of(lp, r)[q] * delta;
    lp.at[q] = lp.at[q] == 0 ? 1 : 0;
}

// The dual ratio test with bound flipping on row r; -1 when no column can move it.
int entering_column(ProverLp& lp, int r, bool is_below) {
    const double* row = row_of(lp, r);
    int count = 0;
    for (int q = 0; q < lp.width; ++q) {
        if (lp.is_basic[q] == 1 || lp.low[q] == lp.high[q])
            continue;
        const double t = row[q];
        // value[r] moves by -t per unit of q; q rises from 0 or falls from 1.
        const bool rises = lp.at[q] == 0;
        const bool helps = is_below ? (rises ? t < -tolerance : t > tolerance)
                                    : (rises ? t > tolerance : t < -tolerance);
        if (!helps)
            continue;
        lp.ratio[q] = std::fabs(lp.reduced[q] / t);
        lp.candidate[count++] = q;
    }
    const auto later = [&](int p, int q) {
        return lp.ratio[p] != lp.ratio[q] ? lp.ratio[p] > lp.ratio[q] : p > q;
    };
    int* heap = lp.candidate.data();
    std::make_heap(heap, heap + count, later);
    const int leaving = lp.basis[r];
    double outside = is_below ? lp.low[leaving] - lp.value[r] : lp.value[r] - lp.high[leaving];
    for (int left = count; left > 0; --left) {
        std::pop_heap(heap, heap + left, later);
        const int q = heap[left - 1];
        const double t = std::fabs(row[q]);
        if (lp.high[q] == 1 && outside - t > tolerance) {
            flip(lp, q);
            outside -= t;
            continue;
        }
        return q;
    }
    return -1;
}

void pivot(ProverLp& lp, int r, int q, double target) {
    double* pivot_row = row_of(lp, r);
    const double t = pivot_row[q];
    const double step = (lp.value[r] - target) / t;
    const double entering_value = lp.at[q] + step;
    const int columns = lp.width + 1;
    for (int p = 0; p < columns; ++p)
        pivot_row[p] /= t;
    for (int k = 0; k < lp.rows; ++k) {
        if (k == r)
            continue;
        double* row = row_of(lp, k);
        const double factor = row[q];
        if (factor == 0)
            continue;
        lp.value[k] -= factor * step;
        for (int p = 0; p < columns; ++p)
            row[p] -= factor * pivot_row[p];
    }
    const double cost_factor = lp.reduced[q];
    for (int p = 0; p < lp.width; ++p)
        lp.reduced[p] -= cost_factor * pivot_row[p];
    const int leaving = lp.basis[r];
    lp.is_basic[leaving] = 0;
    lp.at[leaving] = target > 0.5 ? 1 : 0;
    lp.is_basic[q] = 1;
    lp.basis[r] = q;
    lp.value[r] = entering_value;
    ++lp.pivots;
}

bool is_sound(const ProverLp& lp) {
    for (int r = 0; r < lp.rows; ++r)
        if (!std::isfinite(lp.value[r]))
            return false;
    for (int q = 0; q < lp.width; ++q)
        if (!std::isfinite(lp.reduced[q]))
            return false;
    return true;
}

LpResult run_dual_simplex(const Problem& problem, ProverLp& lp) {
    const int limit = 2 * lp.width + 10;
    for (int iteration = 0; iteration < limit; ++iteration) {
        bool is_below = false;
        const int r = leaving_row(lp, is_below);
        if (r < 0)
            return LpResult::optimal;
        const int q = entering_column(lp, r, is_below);
        if (q < 0) {
            // Row r of B^-1, signed towards the violated bound, certifies that no y fits.
            const double* row = row_of(lp, r);
            const double sign = is_below ? 1.0 : -1.0;
            for (int i = 1; i <= problem.m; ++i)
                lp.multiplier[i] = std::max(0.0, sign * row[problem.n + i - 1]);
            return LpResult::infeasible;
        }
        const int leaving = lp.basis[r];
        pivot(lp, r, q, is_below ? lp.low[leaving] : lp.high[leaving]);
    }
    return LpResult::stopped;
}

} // namespace

bool allocate_prover_lp(const Problem& problem, ProverLp& lp, int more_rows) {
    const int n = problem.n;
    const int m = problem.m;
    const auto fits = [&](long long rows) {
        return rows <= row_limit && rows * (n + rows + 1) <= entry_limit;
    };
    lp.most_rows = m >= 1 && fits(m) ? m : 0;
    int more = lp.most_rows > 0 ? std::min(more_rows, row_limit - m) : 0;
    while (more > 0 && !fits(static_cast<long long>(m) + more))
        --more;
    lp.most_rows += std::max(more, 0);
    const long long most_width = static_cast<long long>(n) + lp.most_rows;
    const std::size_t width = lp.most_rows > 0 ? static_cast<std::size_t>(most_width) : 0;
    try {
        lp.tableau.assign(static_cast<std::size_t>(lp.most_rows) * (width + 1), 0.0);
        lp.value.assign(lp.most_rows, 0.0);
        lp.basis.assign(lp.most_rows, 0);
        lp.reduced.assign(width, 0.0);
        lp.is_basic.assign(width, 0);
        lp.at.assign(width, 0);
        lp.low.assign(width, 0);
        lp.high.assign(width, 0);
        lp.ratio.assign(width, 0.0);
        lp.candidate.assign(width, 0);
        lp.nonzero.assign(width + 1, 0);
        lp.multiplier.assign(static_cast<std::size_t>(std::max(m, lp.most_rows)) + 1, 0.0);
        lp.solution.assign(n + 1, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    reshape_prover_lp(problem, lp);
    return true;
}

void reshape_prover_lp(const Problem& problem, ProverLp& lp) {
    lp.rows = lp.most_rows > 0 ? std::min(problem.m, lp.most_rows) : 0;
    lp.width = lp.rows > 0 ? problem.n + lp.rows : 0;
    build_afresh(problem, lp);
}

LpResult solve_prover_lp(const Problem& problem, ProverLp& lp, const Solution& node,
                         long long gap) {
    std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
    if (lp.rows == 0)
        return LpResult::stopped;
    if (lp.pivots > pivots_per_row * lp.rows || !is_sound(lp))
        build_afresh(problem, lp);
    set_bounds(problem, lp, node, gap);
    place_nonbasic(lp);
    LpResult result = run_dual_simplex(problem, lp);
    if (result == LpResult::stopped || !is_sound(lp)) {
        // Drift or cycling: once more from the slack basis.
        build_afresh(problem, lp);
        place_nonbasic(lp);
        result = run_dual_simplex(problem, lp);
        if (!is_sound(lp)) {
            build_afresh(problem, lp);
            std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
            return LpResult::stopped;
        }
    }
    if (result == LpResult::infeasible)
        return result;
    // The reduced costs of the slacks are the row multipliers of the current dual solution.
    for (int i = 1; i <= problem.m; ++i) {
        const int q = problem.n + i - 1;
        lp.multiplier[i] = lp.is_basic[q] == 1 ? 0.0 : std::max(0.0, lp.reduced[q]);
    }
    if (result == LpResult::optimal) {
        for (int j = 1; j <= problem.n; ++j)
            lp.solution[j] = lp.is_basic[j - 1] == 1 ? 0.0 : lp.at[j - 1];
        for (int r = 0; r < lp.rows; ++r)
            if (lp.basis[r] < problem.n)
                lp.solution[lp.basis[r] + 1] = std::clamp(lp.value[r], 0.0, 1.0);
    }
    return result;
}

} // namespace zoip

// The fast search's dual simplex: the bounded dual simplex on the relaxation of a node's
// completions, min c y subject to a y <= slack and 0 <= y <= 1 over the variables that can
// still improve, from the slack basis at every solve. Costs are >= 0, so the slack basis is
// dual feasible and no first phase is needed. Floating point, with capped iterations: the
// result only guides the exact bounds.
#include "solver/lp/lp.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

constexpr double tolerance = 1e-9;

// The tableau is dense: past this many rows or entries the LP is left out and the search
// relies on the cheaper bounds.
constexpr int lp_row_limit = 400;
constexpr long long lp_entry_limit = 4'000'000;

// How one LP ended: optimal, infeasible with row `row` as the proof, or at the iteration cap.
struct Outcome {
    bool optimal = false;
    int infeasible_row = -1;
    bool to_zero = false; // with infeasible_row: the row's basic variable stays below 0
};

// --- the tableau, written out row by row

// The context of one LP: the matrix its unwritten rows are read from, and its sizes. The LP's
// columns are its structural ones (0 .. structural - 1, the variables) and its slacks
// (structural + r for LP row r): `width` of them. The tableau keeps only the nonbasic ones,
// `structural` positions a row, since a basic column is a unit column: a pivot puts the
// leaving column where the entering one stood.
struct Tableau {
    const Problem& problem;
    const Matrix& a;
    DualSimplex& lp;
    const LpAnswer& answer;
    int structural;
    int width;

    double* row(int r) const { return &lp.tableau[static_cast<std::size_t>(r) * structural]; }
};

// Writes out tableau row r, untouched since the slack basis: its row of the matrix at the
// positions that hold a structural column (by its non-zeros when the matrix is sparse), 0 at
// those that hold a slack (its own slack is still basic).
void write_row(const Tableau& t, int r) {
    double* row = t.row(r);
    const int i = t.lp.row[r];
    const auto& position_of = t.lp.position_of;
    if (t.a.is_sparse) {
        std::fill(row, row + t.structural, 0.0);
        const int* column = t.a.nonzero_column.data();
        for (int k = t.a.row_begin[i]; k < t.a.row_begin[i + 1]; ++k) {
            const int q = t.lp.column_position[column[k]];
            if (q >= 0 && position_of[q] >= 0)
                row[position_of[q]] = column_of(t.a, column[k])[i];
        }
    } else {
        const auto& a = t.problem.a[i];
        for (int p = 0; p < t.structural; ++p) {
            const int q = t.lp.column_at[p];
            row[p] = q < t.structural ? a[t.lp.var[q]] : 0.0;
        }
    }
    t.lp.is_written[r] = 1;
    t.lp.written[t.lp.written_count++] = r;
    t.lp.work += t.structural;
}

// Calls step(r, entry) for every unwritten tableau row r whose entry in column q is non-zero:
// the matrix's a[i][j], or the 1 of a slack.
template <typename Step> void for_each_unwritten_entry(const Tableau& t, int q, Step step) {
    const DualSimplex& lp = t.lp;
    if (lp.written_count == lp.active)
        return;
    if (q >= t.structural) {
        if (lp.is_written[q - t.structural] == 0)
            step(q - t.structural, 1.0);
        return;
    }
    if (t.a.is_sparse) {
        for_each_entry(t.a, lp.var[q], [&](int i, int a) {
            const int r = lp.position[i];
            if (r >= 0 && lp.is_written[r] == 0)
                step(r, static_cast<double>(a));
        });
        return;
    }
    const int* column = column_of(t.a, lp.var[q]);
    for (int r = 0; r < lp.active; ++r)
        if (lp.is_written[r] == 0 && column[lp.row[r]] != 0)
            step(r, static_cast<double>(column[lp.row[r]]));
}

// --- one iteration of the dual simplex

// The basic variable furthest outside its bounds, or -1 when the basis is primal feasible.
int leaving_row(const DualSimplex& lp, int structural) {
    int leave = -1;
    double worst = tolerance;
    const double* value = lp.value.data();
    const int* basis = lp.basis.data();
    for (int r = 0; r < lp.active; ++r) {
        // Below 0 by -v, or above 1 by v - 1 (a structural column); the larger of the two is
        // the one that can be positive.
        const double v = value[r];
        const double above = basis[r] < structural ? v - 1 : 0.0;
        const double outside = std::max(-v, above);
        const bool is_worse = outside > worst;
        worst = is_worse ? outside : worst;
        leave = is_worse ? r : leave;
    }
    return leave;
}

// Moves nonbasic column q to its other bound; the basic values follow.
void flip_bound(const Tableau& t, int q) {
    DualSimplex& lp = t.lp;
    const int p = lp.position_of[q];
    const double delta = lp.status[p] == lp_at_zero ? 1.0 : -1.0;
    const bool all_written = lp.written_count == lp.active;
    for (int w = 0; w < lp.written_count; ++w) {
        const int k = all_written ? w : lp.written[w];
        lp.value[k] -= t.row(k)[p] * delta;
    }
    for_each_unwritten_entry(t, q, [&](int k, double entry) { lp.value[k] -= entry * delta; });
    lp.status[p] = delta > 0 ? lp_at_one : lp_at_zero;
}

// The dual ratio test with bound flipping: the columns that move row r towards its bound are
// taken by ascending ratio; one whose flip to its other bound still leaves the row outside is
// flipped, and the first that would carry it past enters. Many variables reach 1 in one
// iteration instead of one pivot each.
int entering_column(const Tableau& tab, int r, bool to_zero) {
    DualSimplex& lp = tab.lp;
    const int structural = tab.structural;
    if (lp.is_written[r] == 0)
        write_row(tab, r);
    const double* row = tab.row(r);
    int count = 0;
    for (int p = 0; p < structural; ++p) {
        const double t = row[p];
        if (std::fabs(t) <= tolerance)
            continue;
        const int q = lp.column_at[p];
        const bool moves = (lp.status[p] == lp_at_zero) == to_zero ? t < -tolerance : t > tolerance;
        if (!moves)
            continue;
        lp.ratio[q] = std::fabs(lp.reduced[p] / t);
        lp.candidate[count++] = q;
    }
    // Smallest ratio first, lowest column on ties; a heap, since most iterations stop early.
    const auto later = [&](int p, int q) {
        return lp.ratio[p] != lp.ratio[q] ? lp.ratio[p] > lp.ratio[q] : p > q;
    };
    int* heap = lp.candidate.data();
    std::make_heap(heap, heap + count, later);
    double outside = to_zero ? -lp.value[r] : lp.value[r] - 1.0;
    for (int left = count; left > 0; --left) {
        std::pop_heap(heap, heap + left, later);
        const int q = heap[left - 1];
        const double t = std::fabs(row[lp.position_of[q]]);
        if (q < structural && outside - t > tolerance) {
            flip_bound(tab, q);
            outside -= t;
            continue;
        }
        return q;
    }
    return -1;
}

// Tableau row k less factor / t times the pivot row, factor being its entry at the entering
// column's position e; there the row then holds the leaving column's entry, which was 0 (the
// leaving column was the unit column of the pivot row). Its basic value follows. The pivot
// row's non-zeros are listed when they are few (count < structural): a zero of it changes no
// entry.
inline void eliminate(const Tableau& tab, int k, int e, const double* pivot_row, double t,
                      double step, int count) {
    double* row = tab.row(k);
    const double factor = row[e];
    if (factor == 0)
        return;
    tab.lp.value[k] -= factor * step;
    const double scale = factor / t;
    const int structural = tab.structural;
    if (count < structural) {
        const int* nonzero = tab.lp.pivot_nonzero.data();
        for (int s = 0; s < count; ++s)
            row[nonzero[s]] -= scale * pivot_row[nonzero[s]];
    } else {
        for (int p = 0; p < structural; ++p)
            row[p] -= scale * pivot_row[p];
    }
    row[e] = 0.0 - scale;
}

// Column q enters in row r, whose basic variable leaves at `target` and takes q's position.
// Only the written rows and the rows with a non-zero in column q change, and the latter are
// written out first.
void pivot(const Tableau& tab, int r, int q, double target) {
    DualSimplex& lp = tab.lp;
    const int structural = tab.structural;
    const int e = lp.position_of[q];
    double* pivot_row = tab.row(r);
    const double t = pivot_row[e];
    const double step = (lp.value[r] - target) / t;
    const double entering_value = (lp.status[e] == lp_at_one ? 1.0 : 0.0) + step;
    int count = structural;
    if (tab.a.is_sparse) {
        count = 0;
        for (int p = 0; p < structural; ++p)
            if (pivot_row[p] != 0 && p != e)
                lp.pivot_nonzero[count++] = p;
        if (count * 2 > structural)
            count = structural; // dense enough for the plain loop
    }
    const int written = lp.written_count;
    const bool all_written = written == lp.active;
    lp.work += lp.active + 3LL * structural + static_cast<long long>(written) * (count + 1);
    for (int w = 0; w < written; ++w) {
        const int k = all_written ? w : lp.written[w];
        if (k != r)
            eliminate(tab, k, e, pivot_row, t, step, count);
    }
    for_each_unwritten_entry(tab, q, [&](int k, double) {
        write_row(tab, k);
        eliminate(tab, k, e, pivot_row, t, step, count);
    });
    const int leaving = lp.basis[r];
    const double cost_factor = lp.reduced[e] / t;
    if (count < structural) {
        for (int s = 0; s < count; ++s) {
            const int p = lp.pivot_nonzero[s];
            lp.reduced[p] -= cost_factor * pivot_row[p];
            pivot_row[p] /= t;
        }
    } else {
        for (int p = 0; p < structural; ++p)
            if (p != e)
                lp.reduced[p] -= cost_factor * pivot_row[p];
        for (int p = 0; p < structural; ++p)
            if (p != e)
                pivot_row[p] /= t;
    }
    lp.reduced[e] = 0.0 - cost_factor;
    pivot_row[e] = 1.0 / t;
    lp.status[e] = target == 1.0 ? lp_at_one : lp_at_zero;
    lp.column_at[e] = leaving;
    lp.position_of[leaving] = e;
    lp.position_of[q] = -1;
    lp.basis[r] = q;
    lp.value[r] = entering_value;
}

// Dual simplex iterations from the loaded basis, at most 2 width + 10.
Outcome iterate(const Tableau& t) {
    DualSimplex& lp = t.lp;
    const int structural = t.structural;
    Outcome outcome;
    const int iteration_limit = 2 * t.width + 10;
    for (int iteration = 0; iteration < iteration_limit; ++iteration) {
        const int r = leaving_row(lp, structural);
        if (r < 0) {
            outcome.optimal = true;
            return outcome;
        }
        const bool to_zero = lp.value[r] < 0;
        const int q = entering_column(t, r, to_zero);
        if (q < 0) {
            outcome.infeasible_row = r;
            outcome.to_zero = to_zero;
            return outcome;
        }
        pivot(t, r, q, to_zero ? 0.0 : 1.0);
    }
    return outcome;
}

// --- what the LP leaves

// The multipliers of an LP that ended: with no column able to repair the infeasible row, that
// row of the basis inverse, signed towards the violated bound, is a certificate for the exact
// bound (the ratio test wrote that row out); otherwise the reduced costs of the slacks are the
// current dual solution.
void read_multipliers(const Tableau& t, const Outcome& outcome) {
    DualSimplex& lp = t.lp;
    const int structural = t.structural;
    std::vector<double>& multiplier = t.answer.multiplier;
    std::fill(multiplier.begin(), multiplier.end(), 0.0);
    if (outcome.infeasible_row >= 0) {
        // A basic slack's entry is 0, or 1 in its own row.
        const int r = outcome.infeasible_row;
        const double* row = t.row(r);
        const double sign = outcome.to_zero ? 1.0 : -1.0;
        for (int k = 0; k < lp.active; ++k) {
            const int p = lp.position_of[structural + k];
            const double entry = p >= 0 ? row[p] : (lp.basis[r] == structural + k ? 1.0 : 0.0);
            multiplier[lp.row[k]] = std::max(0.0, sign * entry);
        }
        return;
    }
    for (int k = 0; k < lp.active; ++k) {
        const int p = lp.position_of[structural + k];
        multiplier[lp.row[k]] = p >= 0 ? std::max(0.0, lp.reduced[p]) : 0.0;
    }
}

// y[1..n] of an optimal LP: its columns at 1 and its basic values, 0 elsewhere.
void read_solution(const DualSimplex& lp, int structural, const LpAnswer& answer) {
    std::vector<double>& relaxed = answer.relaxed;
    std::fill(relaxed.begin(), relaxed.end(), 0.0);
    for (int p = 0; p < structural; ++p)
        if (lp.status[p] == lp_at_one && lp.column_at[p] < structural)
            relaxed[lp.var[lp.column_at[p]]] = 1.0;
    for (int r = 0; r < lp.active; ++r)
        if (lp.basis[r] < structural)
            relaxed[lp.var[lp.basis[r]]] = lp.value[r];
    int count = 0;
    for (int q = 0; q < structural; ++q)
        if (relaxed[lp.var[q]] > tolerance)
            answer.support[++count] = lp.var[q];
    answer.support[0] = count;
}

} // namespace

bool allocate_dual_simplex(const Problem& problem, DualSimplex& lp) {
    const int n = problem.n;
    const int m = problem.m;
    const long long width = static_cast<long long>(n) + m;
    lp.rows = (m <= lp_row_limit && m * width <= lp_entry_limit) ? m : 0;
    if (lp.rows == 0)
        return true;
    const auto rows = static_cast<std::size_t>(m);
    return try_allocate([&] {
        lp.row.resize(rows);
        lp.position.resize(rows + 1);
        lp.column_position.resize(n + 1);
        lp.is_written.resize(rows);
        lp.written.resize(rows);
        lp.var.resize(n);
        lp.growth.resize(rows + 1);
        lp.tableau = ZeroedArray<double>(rows * static_cast<std::size_t>(n));
        lp.column_at.resize(n);
        lp.position_of.resize(width);
        lp.value.resize(rows);
        lp.reduced.resize(n);
        lp.basis.resize(rows);
        lp.status.resize(n);
        lp.ratio.resize(width);
        lp.candidate.resize(width);
        lp.pivot_nonzero.resize(width);
    });
}

bool solve_dual_simplex(const Problem& problem, const Matrix& a, const Solution& node,
                        long long gap, DualSimplex& lp, const LpAnswer& answer) {
    const int structural = choose_columns(problem, node, lp, a.n, gap);
    choose_rows(problem, a, lp, structural);
    const int width = structural + lp.active;
    load_slack_basis(problem, lp, structural, width);
    lp.work += a.n + a.m + width;
    const Tableau tableau{problem, a, lp, answer, structural, width};
    // A dense matrix would have most rows written out by the first pivots anyway.
    if (!a.is_sparse)
        for (int r = 0; r < lp.active; ++r)
            write_row(tableau, r);
    const Outcome outcome = iterate(tableau);
    read_multipliers(tableau, outcome);
    if (outcome.optimal)
        read_solution(lp, structural, answer);
    return outcome.optimal;
}

} // namespace zoip

// The LP that guides the surrogate bound, with its sizing and its cache of solutions: the
// bounded dual simplex on the relaxation of a node's completions, min c y subject to
// a y <= slack and 0 <= y <= 1 over the variables that can still improve. Costs are >= 0, so
// the slack basis is dual feasible and no first phase is needed. Floating point, with capped
// iterations: the result only guides the exact bounds.
//
// The same LP can also be solved by the prover's LP ('prover_lp.cpp'), which keeps its basis
// from one solve to the next: a node differs from the node solved before by a few bounds, so a
// few pivots repair it, where the LP here starts again from the slack basis, on the rows that
// can bind and the columns that can improve only. The pipeline takes the warm one where the
// rows are at least as many as the variables: there the restart costs the most (stein45, 331
// rows and 45 variables: the search alone took 7.5 s, and 4.5-5 s with the warm LP). With fewer
// rows the LP here is as fast or faster per solve, and its solutions, found from the slack
// basis, fit more of the nodes below (p0201: 15-20 thousand nodes with it, 22-27 thousand and
// up to twice the time with the warm one).
#include "solver/fast/fast.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

constexpr double tolerance = 1e-9;

// The tableau is dense: past this many rows or entries the LP is left out and the search
// relies on the cheaper bounds.
constexpr int lp_row_limit = 400;
constexpr long long lp_entry_limit = 4'000'000;
// One kept LP solution per depth costs (n + 1)^2 numbers; past this n only the last is kept.
constexpr int kept_limit = 1500;

// How one LP ended: optimal, infeasible with row `row` as the proof, or at the iteration cap.
struct Outcome {
    bool optimal = false;
    int infeasible_row = -1;
    bool to_zero = false; // with infeasible_row: the row's basic variable stays below 0
};

// --- the node's LP

// The LP's columns: the unfixed variables cheaper than the gap. Returns how many.
int choose_columns(const Problem& problem, const Solution& node, DualSimplex& lp, int n,
                   long long gap) {
    int structural = 0;
    for (int j = 1; j <= n; ++j) {
        const bool improves = is_unfixed(node, j) && problem.c[j] < gap;
        lp.column_position[j] = improves ? structural : -1;
        if (improves)
            lp.var[structural++] = j;
    }
    return structural;
}

// The LP's rows. A row that holds even with every column of positive coefficient at 1 cannot
// bind: it stays out of the LP, with multiplier 0 (covering rows once covered, say).
void choose_rows(const Problem& problem, const Workspace& work, DualSimplex& lp, int structural) {
    std::fill(lp.growth.begin(), lp.growth.end(), 0);
    for (int q = 0; q < structural; ++q) {
        for_each_entry(work, lp.var[q], [&](int i, int a) {
            if (a > 0)
                lp.growth[i] += a;
        });
    }
    lp.active = 0;
    for (int i = 1; i <= work.m; ++i) {
        const bool binds = problem.slack[i] < lp.growth[i];
        lp.position[i] = binds ? lp.active : -1;
        if (binds)
            lp.row[lp.active++] = i;
    }
}

// The slack basis: every column at 0 and in its own tableau position, every slack basic at its
// row's slack, and every tableau row still the matrix's.
void load_slack_basis(const Problem& problem, DualSimplex& lp, int structural, int width) {
    for (int r = 0; r < lp.active; ++r) {
        lp.value[r] = problem.slack[lp.row[r]];
        lp.basis[r] = structural + r;
        lp.is_written[r] = 0;
    }
    lp.written_count = 0;
    for (int q = 0; q < width; ++q) {
        lp.position_of[q] = q < structural ? q : -1;
    }
    for (int p = 0; p < structural; ++p) {
        lp.column_at[p] = p;
        lp.reduced[p] = problem.c[lp.var[p]];
        lp.status[p] = lp_at_zero;
    }
}

// --- the tableau, written out row by row

// The context of one LP: the matrix its unwritten rows are read from, and its sizes. The LP's
// columns are its structural ones (0 .. structural - 1, the variables) and its slacks
// (structural + r for LP row r): `width` of them. The tableau keeps only the nonbasic ones,
// `structural` positions a row, since a basic column is a unit column: a pivot puts the
// leaving column where the entering one stood.
struct Tableau {
    const Problem& problem;
    const Workspace& work;
    DualSimplex& lp;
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
    if (t.work.is_sparse) {
        std::fill(row, row + t.structural, 0.0);
        const int* column = t.work.nonzero_column.data();
        for (int k = t.work.row_begin[i]; k < t.work.row_begin[i + 1]; ++k) {
            const int q = t.lp.column_position[column[k]];
            if (q >= 0 && position_of[q] >= 0)
                row[position_of[q]] = column_of(t.work, column[k])[i];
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
    if (t.work.is_sparse) {
        for_each_entry(t.work, lp.var[q], [&](int i, int a) {
            const int r = lp.position[i];
            if (r >= 0 && lp.is_written[r] == 0)
                step(r, static_cast<double>(a));
        });
        return;
    }
    const int* column = column_of(t.work, lp.var[q]);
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
    if (tab.work.is_sparse) {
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
    std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
    if (outcome.infeasible_row >= 0) {
        // A basic slack's entry is 0, or 1 in its own row.
        const int r = outcome.infeasible_row;
        const double* row = t.row(r);
        const double sign = outcome.to_zero ? 1.0 : -1.0;
        for (int k = 0; k < lp.active; ++k) {
            const int p = lp.position_of[structural + k];
            const double entry = p >= 0 ? row[p] : (lp.basis[r] == structural + k ? 1.0 : 0.0);
            lp.multiplier[lp.row[k]] = std::max(0.0, sign * entry);
        }
        return;
    }
    for (int k = 0; k < lp.active; ++k) {
        const int p = lp.position_of[structural + k];
        lp.multiplier[lp.row[k]] = p >= 0 ? std::max(0.0, lp.reduced[p]) : 0.0;
    }
}

// y[1..n] of an optimal LP: its columns at 1 and its basic values, 0 elsewhere.
void read_solution(DualSimplex& lp, int structural) {
    std::fill(lp.relaxed.begin(), lp.relaxed.end(), 0.0);
    for (int p = 0; p < structural; ++p)
        if (lp.status[p] == lp_at_one && lp.column_at[p] < structural)
            lp.relaxed[lp.var[lp.column_at[p]]] = 1.0;
    for (int r = 0; r < lp.active; ++r)
        if (lp.basis[r] < structural)
            lp.relaxed[lp.var[lp.basis[r]]] = lp.value[r];
    int count = 0;
    for (int q = 0; q < structural; ++q)
        if (lp.relaxed[lp.var[q]] > tolerance)
            lp.support[++count] = lp.var[q];
    lp.support[0] = count;
}

// --- the cache of LP solutions

// Keeps an LP solution that fits a node at `depth`, for the nodes below it: the one reached
// by a backtrack often fits its parent's solution, not the last one solved deeper down.
void keep_solution(DualSimplex& lp, int n, int depth, const double* relaxed, const int* support) {
    if (lp.has_kept.empty())
        return;
    const auto slot = static_cast<std::size_t>(depth) * (n + 1);
    std::copy(relaxed, relaxed + n + 1, lp.kept.begin() + slot);
    std::copy(support, support + support[0] + 1, lp.kept_support.begin() + slot);
    lp.has_kept[depth] = 1;
}

// True when the LP solution y, restricted to this node's completions, still fits its rows at a
// cost below gap - 1.
bool solution_fits(const Problem& problem, const Solution& node, Workspace& work, long long gap,
                   const double* relaxed, const int* support) {
    constexpr double fit_tolerance = 1e-7;
    auto& row_use = work.lp.row_use;
    double cost = 0;
    std::fill(row_use.begin(), row_use.end(), 0.0);
    for (int k = 1; k <= support[0]; ++k) {
        const int j = support[k];
        const double y = relaxed[j];
        if (y <= tolerance || !is_unfixed(node, j) || problem.c[j] >= gap)
            continue;
        cost += problem.c[j] * y;
        for_each_entry(work, j, [&](int i, int a) { row_use[i] += a * y; });
    }
    if (cost > static_cast<double>(gap - 1) - fit_tolerance)
        return false;
    for (int i = 1; i <= work.m; ++i)
        if (row_use[i] > problem.slack[i] + fit_tolerance)
            return false;
    return true;
}

// --- the two LPs

// The node's LP by the dual simplex from the slack basis, on the rows that can bind and the
// columns that can improve. Returns whether it ended optimal.
bool solve_cold(const Problem& problem, const Solution& node, Workspace& work, long long gap) {
    DualSimplex& lp = work.lp;
    const int structural = choose_columns(problem, node, lp, work.n, gap);
    choose_rows(problem, work, lp, structural);
    const int width = structural + lp.active;
    load_slack_basis(problem, lp, structural, width);
    lp.work += work.n + work.m + width;
    const Tableau tableau{problem, work, lp, structural, width};
    // A dense matrix would have most rows written out by the first pivots anyway.
    if (!work.is_sparse)
        for (int r = 0; r < lp.active; ++r)
            write_row(tableau, r);
    const Outcome outcome = iterate(tableau);
    read_multipliers(tableau, outcome);
    if (outcome.optimal)
        read_solution(lp, structural);
    return outcome.optimal;
}

// The same LP by the prover's, from the basis it was left with: its multipliers, and its
// solution over the columns that can improve (the others lie at their fixed bounds).
bool solve_warm(const Problem& problem, const Solution& node, Workspace& work, long long gap) {
    DualSimplex& lp = work.lp;
    const bool is_optimal = solve_prover_lp(problem, lp.warm, node, gap) == LpResult::optimal;
    std::copy(lp.warm.multiplier.begin(), lp.warm.multiplier.begin() + work.m + 1,
              lp.multiplier.begin());
    ++lp.warm_solves;
    if (!is_optimal)
        return false;
    int count = 0;
    for (int j = 1; j <= work.n; ++j) {
        const bool improves = is_unfixed(node, j) && problem.c[j] < gap;
        lp.relaxed[j] = improves ? lp.warm.solution[j] : 0.0;
        if (lp.relaxed[j] > tolerance)
            lp.support[++count] = j;
    }
    lp.support[0] = count;
    return true;
}

} // namespace

bool allocate_lp(const Problem& problem, DualSimplex& lp) {
    const int n = problem.n;
    const int m = problem.m;
    const long long width = static_cast<long long>(n) + m;
    lp.rows = (m <= lp_row_limit && m * width <= lp_entry_limit) ? m : 0;
    if (lp.rows == 0)
        return true;
    const auto rows = static_cast<std::size_t>(m);
    const bool keeps = n <= kept_limit;
    return try_allocate([&] {
        lp.row.resize(rows);
        lp.position.resize(rows + 1);
        lp.column_position.resize(n + 1);
        lp.is_written.resize(rows);
        lp.written.resize(rows);
        lp.var.resize(n);
        lp.growth.resize(rows + 1);
        lp.tableau.resize(rows * static_cast<std::size_t>(n));
        lp.column_at.resize(n);
        lp.position_of.resize(width);
        lp.value.resize(rows);
        lp.reduced.resize(n);
        lp.basis.resize(rows);
        lp.status.resize(n);
        lp.ratio.resize(width);
        lp.candidate.resize(width);
        lp.pivot_nonzero.resize(width);
        lp.multiplier.resize(rows + 1);
        lp.relaxed.resize(n + 1);
        lp.kept.resize(keeps ? static_cast<std::size_t>(n + 1) * (n + 1) : 0);
        lp.kept_support.resize(keeps ? static_cast<std::size_t>(n + 1) * (n + 1) : 0);
        lp.support.resize(n + 1);
        lp.has_kept.assign(keeps ? n + 1 : 0, 0);
        lp.row_use.resize(rows + 1);
    });
}

bool known_solution_fits(const Problem& problem, const Solution& node, Workspace& work,
                         long long gap) {
    DualSimplex& lp = work.lp;
    const int depth = node.depth;
    if (lp.has_relaxed &&
        solution_fits(problem, node, work, gap, lp.relaxed.data(), lp.support.data())) {
        keep_solution(lp, work.n, depth, lp.relaxed.data(), lp.support.data());
        return true;
    }
    if (depth == 0 || lp.has_kept.empty() || lp.has_kept[depth - 1] == 0)
        return false;
    const auto slot = static_cast<std::size_t>(depth - 1) * (work.n + 1);
    const double* parent = &lp.kept[slot];
    const int* parent_support = &lp.kept_support[slot];
    if (!solution_fits(problem, node, work, gap, parent, parent_support))
        return false;
    std::copy(parent, parent + work.n + 1, lp.relaxed.begin());
    std::copy(parent_support, parent_support + parent_support[0] + 1, lp.support.begin());
    lp.has_relaxed = true;
    keep_solution(lp, work.n, depth, parent, parent_support);
    return true;
}

bool estimate_multipliers(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap) {
    DualSimplex& lp = work.lp;
    if (lp.rows == 0)
        return false;
    lp.has_relaxed = lp.use == SearchLp::warm ? solve_warm(problem, node, work, gap)
                                              : solve_cold(problem, node, work, gap);
    ++lp.solves;
    if (lp.has_relaxed)
        keep_solution(lp, work.n, node.depth, lp.relaxed.data(), lp.support.data());
    return true;
}

bool allocate_warm_lp(const Problem& problem, SearchLp use, DualSimplex& lp) {
    lp.use = SearchLp::cold;
    const bool wants_warm =
        use == SearchLp::warm || (use == SearchLp::by_shape && problem.m >= problem.n);
    if (lp.rows == 0 || !wants_warm)
        return true;
    if (!allocate_prover_lp(problem, lp.warm))
        return false;
    if (lp.warm.rows == lp.rows)
        lp.use = SearchLp::warm;
    return true;
}

} // namespace zoip

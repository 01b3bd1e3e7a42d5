// The prover's LP, kept from node to node. A depth-first branch and bound changes one bound
// between a node and its child, so the last basis stays dual feasible once every nonbasic
// column sits at the bound its reduced cost asks for, and a few dual simplex pivots (with
// bound flipping) repair it. The tableau keeps only the nonbasic columns: a pivot exchanges the
// entering column for the leaving one in place, so it costs rows x (n + 1) whatever the rows.
//
// Numerics: rows are scaled by powers of two (exact), the ratio test takes among the columns
// of nearly the least ratio the one of the largest pivot (Harris), the leaving row is priced by
// dual steepest edge, and the tableau of the current basis is computed afresh from the rows
// (partial pivoting) once pivots pile up, or when a solve ends short or claims an infeasibility
// that its own row does not certify. Costs are non-negative, so the slack basis, dual feasible, is
// the last resort. Floating point throughout; the prover checks what it gets in exact integers.
#include "solver/lp/lp.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zoip {

namespace {

// On rows scaled to a largest coefficient in [0.5, 1): a basic variable further than
// primal_tolerance outside its bounds leaves the basis; an entry of the pivot row below
// pivot_tolerance times the row's largest, or below least_pivot, never becomes the pivot; a column
// of the basis whose entries have all fallen below singular_tolerance is left out when the tableau
// is recomputed.
constexpr double primal_tolerance = 1e-7;
constexpr double pivot_tolerance = 1e-9;
constexpr double least_pivot = 1e-11;
constexpr double singular_tolerance = 1e-9;
// Reduced costs count as zero within this much of the largest cost (at least 1).
constexpr double dual_tolerance_per_cost = 1e-9;
// An infeasibility is believed when its row's combination misses by this much of its size.
constexpr double certificate_margin = 1e-9;
constexpr unsigned char no_upper = 2;

double* row_of(ProverLp& lp, int r) {
    return &lp.tableau[static_cast<std::size_t>(r) * (lp.n + 1)];
}

// The power of two that brings the largest |a[i][j]| into [0.5, 1); 1 for an empty row.
double scale_of_row(const std::vector<int>& a, int n) {
    int largest = 0;
    for (int j = 1; j <= n; ++j)
        largest = std::max(largest, a[j] < 0 ? -a[j] : a[j]);
    if (largest == 0)
        return 1.0;
    int exponent = 0;
    std::frexp(static_cast<double>(largest), &exponent);
    return std::ldexp(1.0, -exponent);
}

} // namespace

// The slack basis: B = I, the tableau [A | b] of the scaled rows, reduced costs c.
void build_slack_basis(const RowsView& problem, ProverLp& lp) {
    const int n = lp.n;
    double largest_cost = 1;
    for (int j = 1; j <= n; ++j)
        largest_cost = std::max(largest_cost, static_cast<double>((*problem.c)[j]));
    lp.dual_tolerance = dual_tolerance_per_cost * largest_cost;
    for (int r = 0; r < lp.rows; ++r) {
        const auto& a = (*problem.a)[r + 1];
        const double f = scale_of_row(a, n);
        lp.row_scale[r] = f;
        double* row = row_of(lp, r);
        for (int j = 1; j <= n; ++j)
            row[j - 1] = f * a[j];
        row[n] = f * (*problem.b)[r + 1];
        lp.basis[r] = n + r;
        lp.place[n + r] = r;
        lp.is_basic[n + r] = 1;
        lp.at[n + r] = 0;
        lp.has_norm[r] = 0;
    }
    for (int k = 0; k < n; ++k) {
        lp.nonbasic[k] = k;
        lp.is_slack_place[k] = 0;
        lp.place[k] = k;
        lp.is_basic[k] = 0;
        lp.reduced[k] = (*problem.c)[k + 1];
    }
    lp.pivots = 0;
    lp.work += (lp.rows + 1LL) * (n + 1);
}

namespace {

// The loops over whole tableau rows, the pivots' bulk, also built for AVX2 where the compiler
// can: the machine picks the clone when the program starts. Without FMA, every operation
// rounds as in the plain build, so both reach the same results.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZOIP_ROW_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define ZOIP_ROW_LOOPS
#endif

// The Tucker pivot on row r and place k: the column at k enters the basis in row r, the
// column basic in row r takes place k. B^-1 N, B^-1 b and the reduced costs follow. Only the
// rows lp.column_rows[0..changed), those other than r whose entry at k is non-zero, change;
// when the pivot row is mostly zeros, they change only at its non-zeros.
ZOIP_ROW_LOOPS void exchange_listed(ProverLp& lp, int r, int k, int changed) {
    const int columns = lp.n + 1;
    double* pivot_row = row_of(lp, r);
    const double t = pivot_row[k];
    int* nonzero = lp.nonzero.data();
    // The divisions first, in a loop of their own that runs on whole vectors, then the count of
    // the non-zeros other than at k (there t / t = 1), on whole vectors too, and the list only
    // where the row is sparse enough to be updated by it.
    for (int p = 0; p < columns; ++p)
        pivot_row[p] /= t;
    int count = -1;
    for (int p = 0; p < columns; ++p)
        count += pivot_row[p] != 0 ? 1 : 0;
    const bool is_sparse = 2 * count < columns;
    if (is_sparse) {
        count = 0;
        for (int p = 0; p < columns; ++p) {
            nonzero[count] = p;
            count += pivot_row[p] != 0 && p != k;
        }
    }
    pivot_row[k] = 1.0 / t;
    lp.has_norm[r] = 0;
    const int* changing = lp.column_rows.data();
    if (is_sparse) {
        for (int c = 0; c < changed; ++c) {
            double* row = row_of(lp, changing[c]);
            const double factor = row[k];
            row[k] = -factor * pivot_row[k];
            for (int s = 0; s < count; ++s)
                row[nonzero[s]] -= factor * pivot_row[nonzero[s]];
        }
    } else {
        for (int c = 0; c < changed; ++c) {
            double* row = row_of(lp, changing[c]);
            const double factor = row[k];
            row[k] = 0;
            for (int p = 0; p < columns; ++p)
                row[p] -= factor * pivot_row[p];
        }
    }
    for (int c = 0; c < changed; ++c)
        lp.has_norm[changing[c]] = 0;
    const double cost_factor = lp.reduced[k];
    if (cost_factor != 0) {
        lp.reduced[k] = 0;
        for (int p = 0; p < lp.n; ++p)
            lp.reduced[p] -= cost_factor * pivot_row[p];
    }
    const int entering = lp.nonbasic[k];
    const int leaving = lp.basis[r];
    lp.nonbasic[k] = leaving;
    lp.basis[r] = entering;
    lp.place[leaving] = k;
    lp.place[entering] = r;
    lp.is_basic[leaving] = 0;
    lp.is_basic[entering] = 1;
    lp.is_slack_place[k] = leaving >= lp.n ? 1.0 : 0.0;
    ++lp.pivots;
    lp.work += lp.rows + 2LL * columns +
               static_cast<long long>(changed) * (is_sparse ? count + 1 : columns);
}

// The pivot on row r and place k, the rows that change listed first.
void exchange(ProverLp& lp, int r, int k) {
    int changed = 0;
    for (int i = 0; i < lp.rows; ++i) {
        lp.column_rows[changed] = i;
        changed += i != r && row_of(lp, i)[k] != 0 ? 1 : 0;
    }
    exchange_listed(lp, r, k, changed);
}

} // namespace

// The tableau of the current basis computed afresh from the rows: from the slack basis, each
// basic y[j] enters in the row, among those of the slacks that are to leave, of its largest
// entry (partial pivoting). A y[j] with no usable entry stays out, a slack in its stead.
void refresh_basis(const RowsView& problem, ProverLp& lp) {
    int count = 0;
    for (int r = 0; r < lp.rows; ++r)
        if (lp.basis[r] < lp.n)
            lp.candidate[count++] = lp.basis[r];
    for (int q = 0; q < lp.width; ++q)
        lp.was_basic[q] = lp.is_basic[q];
    build_slack_basis(problem, lp);
    for (int t = 0; t < count; ++t) {
        const int k = lp.place[lp.candidate[t]];
        int best_row = -1;
        double best = singular_tolerance;
        for (int r = 0; r < lp.rows; ++r) {
            if (lp.basis[r] < lp.n || lp.was_basic[lp.basis[r]] == 1)
                continue;
            const double entry = std::fabs(row_of(lp, r)[k]);
            if (entry > best) {
                best = entry;
                best_row = r;
            }
        }
        if (best_row >= 0)
            exchange(lp, best_row, k);
    }
    lp.pivots = 0;
}

void set_bounds(const RowsView& problem, ProverLp& lp, const Solution& node, long long gap) {
    for (int j = 1; j <= lp.n; ++j) {
        const int q = j - 1;
        const bool is_one = node.x[j] == 1;
        const bool is_open = !is_one && node.is_free[j] == 1 && (*problem.c)[j] < gap;
        lp.low[q] = is_one ? 1 : 0;
        lp.high[q] = is_one || is_open ? 1 : 0;
    }
    for (int q = lp.n; q < lp.width; ++q) {
        lp.low[q] = 0;
        lp.high[q] = no_upper;
    }
}

namespace {

// Every nonbasic column at the bound its reduced cost asks for, and the basic values that
// follow: value = B^-1 b - the sum of the nonbasic columns at 1.
void place_nonbasic(ProverLp& lp) {
    int count = 0;
    for (int k = 0; k < lp.n; ++k) {
        const int q = lp.nonbasic[k];
        if (lp.low[q] == lp.high[q])
            lp.at[q] = lp.low[q];
        else
            lp.at[q] = lp.reduced[k] < 0 && lp.high[q] == 1 ? 1 : 0;
        if (lp.at[q] == 1)
            lp.candidate[count++] = k;
    }
    const int* at_one = lp.candidate.data();
    int r = 0;
    // Four rows at a time, each its own sum in the order of the places: the subtractions of
    // one row wait on each other, those of four rows overlap.
    for (; r + 4 <= lp.rows; r += 4) {
        const double* row0 = row_of(lp, r);
        const double* row1 = row_of(lp, r + 1);
        const double* row2 = row_of(lp, r + 2);
        const double* row3 = row_of(lp, r + 3);
        double v0 = row0[lp.n];
        double v1 = row1[lp.n];
        double v2 = row2[lp.n];
        double v3 = row3[lp.n];
        for (int t = 0; t < count; ++t) {
            const int k = at_one[t];
            v0 -= row0[k];
            v1 -= row1[k];
            v2 -= row2[k];
            v3 -= row3[k];
        }
        lp.value[r] = v0;
        lp.value[r + 1] = v1;
        lp.value[r + 2] = v2;
        lp.value[r + 3] = v3;
    }
    for (; r < lp.rows; ++r) {
        const double* row = row_of(lp, r);
        double v = row[lp.n];
        for (int t = 0; t < count; ++t)
            v -= row[at_one[t]];
        lp.value[r] = v;
    }
}

// The squared norm of row r of B^-1: the tableau's row r at the places of the nonbasic slacks
// (and 1 at the row's own slack when basic), added over those places only, in their order, so
// the sum is that over the whole row. The places are listed into slack_place on the first call
// of a pass (slacks < 0).
ZOIP_ROW_LOOPS double row_norm(ProverLp& lp, int r, int* slack_place, int& slacks) {
    if (slacks < 0) {
        const double* is_slack = lp.is_slack_place.data();
        slacks = 0;
        for (int k = 0; k < lp.n; ++k)
            if (is_slack[k] != 0)
                slack_place[slacks++] = k;
    }
    const double* row = row_of(lp, r);
    double norm = lp.basis[r] >= lp.n ? 1.0 : 0.0;
    for (int t = 0; t < slacks; ++t)
        norm += row[slack_place[t]] * row[slack_place[t]];
    return norm;
}

// The basic variable whose violation of its bounds, squared, is the largest against the
// squared norm of its row of B^-1 (dual steepest edge, the norms computed for the few violated
// rows), or -1 when none is violated. A row's norm is kept until an exchange changes the row
// (or its basic column): an exchange on place k leaves the rows whose entry at k is zero as
// they were, and its term in their sums, +0, adds nothing whether the place holds a slack or
// not, so a kept norm is the one computed afresh. The work counts the whole row per norm of a
// violated row, as the budgets were calibrated on it.
int leaving_row(ProverLp& lp, bool& is_below) {
    // How far row r's basic variable lies outside its bounds (positive: violated).
    const auto outside_of = [&](int r, double& below, double& above) {
        const int q = lp.basis[r];
        const double v = lp.value[r];
        below = lp.low[q] - v;
        above = lp.high[q] == no_upper ? 0.0 : v - lp.high[q];
        return std::max(below, above);
    };
    // The violated rows listed first, ascending, without a branch on each row.
    int* violated = lp.violated.data();
    int count = 0;
    for (int r = 0; r < lp.rows; ++r) {
        double below = 0;
        double above = 0;
        violated[count] = r;
        count += outside_of(r, below, above) <= primal_tolerance ? 0 : 1;
    }
    int* slack_place = lp.candidate.data();
    int slacks = -1;
    int leave = -1;
    double best = 0;
    for (int c = 0; c < count; ++c) {
        const int r = violated[c];
        double below = 0;
        double above = 0;
        const double outside = outside_of(r, below, above);
        if (lp.has_norm[r] == 0) {
            lp.norm[r] = row_norm(lp, r, slack_place, slacks);
            lp.has_norm[r] = 1;
        }
        lp.work += lp.n;
        const double score = outside * outside / lp.norm[r];
        if (score > best) {
            best = score;
            leave = r;
            is_below = below > above;
        }
    }
    lp.work += lp.rows;
    return leave;
}

// The nonbasic column at place k moves to its other bound.
void flip(ProverLp& lp, int k) {
    const int q = lp.nonbasic[k];
    const double delta = lp.at[q] == 0 ? 1.0 : -1.0;
    for (int r = 0; r < lp.rows; ++r)
        lp.value[r] -= row_of(lp, r)[k] * delta;
    lp.at[q] = lp.at[q] == 0 ? 1 : 0;
}

// The dual ratio test on row r with bound flipping, in groups: the candidates whose ratio lies
// within the least ratio allowed dual_tolerance of slack (Harris), of which the largest pivot
// enters, unless the whole group can be flipped to its other bounds and the row is still
// outside its bound. Returns the entering place, or -1 when no column can move the row.
int entering_place(ProverLp& lp, int r, bool is_below) {
    const double* row = row_of(lp, r);
    double largest = 0;
    lp.work += 2LL * lp.n;
    for (int k = 0; k < lp.n; ++k)
        largest = std::max(largest, std::fabs(row[k]));
    const double smallest_pivot = std::max(pivot_tolerance * largest, least_pivot);
    // The candidates listed without a branch on each place (the tests are hard to predict),
    // then their ratios.
    int count = 0;
    for (int k = 0; k < lp.n; ++k) {
        const int q = lp.nonbasic[k];
        const double t = row[k];
        // value[r] moves by -t per unit of the column; it rises from 0 or falls from 1.
        const bool rises = lp.at[q] == 0;
        const bool helps = is_below ? (rises ? t < 0 : t > 0) : (rises ? t > 0 : t < 0);
        const bool is_candidate =
            (lp.low[q] != lp.high[q]) & !(std::fabs(t) < smallest_pivot) & helps;
        lp.candidate[count] = k;
        count += is_candidate ? 1 : 0;
    }
    for (int c = 0; c < count; ++c) {
        const int k = lp.candidate[c];
        const double cost = lp.at[lp.nonbasic[k]] == 0 ? lp.reduced[k] : -lp.reduced[k];
        lp.ratio[k] = std::max(cost, 0.0) / std::fabs(row[k]);
    }
    const auto later = [&](int p, int k) {
        return lp.ratio[p] != lp.ratio[k] ? lp.ratio[p] > lp.ratio[k] : p > k;
    };
    int* heap = lp.candidate.data();
    std::make_heap(heap, heap + count, later);
    const int leaving = lp.basis[r];
    double outside = is_below ? lp.low[leaving] - lp.value[r] : lp.value[r] - lp.high[leaving];
    int left = count;
    while (left > 0) {
        const int group_end = left;
        double bound = std::numeric_limits<double>::infinity();
        double group_slope = 0;
        bool has_unbounded = false;
        int best = -1;
        double best_pivot = 0;
        while (left > 0 && lp.ratio[heap[0]] <= bound) {
            std::pop_heap(heap, heap + left, later);
            const int k = heap[--left];
            const double t = std::fabs(row[k]);
            bound = std::min(bound, lp.ratio[k] + lp.dual_tolerance / t);
            group_slope += t;
            has_unbounded = has_unbounded || lp.high[lp.nonbasic[k]] == no_upper;
            if (t > best_pivot) {
                best_pivot = t;
                best = k;
            }
        }
        if (has_unbounded || outside - group_slope <= primal_tolerance)
            return best;
        for (int g = left; g < group_end; ++g)
            flip(lp, heap[g]);
        outside -= group_slope;
    }
    return -1;
}

// The pivot of the dual simplex: the column at place k enters, and the basic variable of row
// r leaves at `target`, the bound it violated.
void pivot(ProverLp& lp, int r, int k, double target) {
    const double t = row_of(lp, r)[k];
    const double step = (lp.value[r] - target) / t;
    const int entering = lp.nonbasic[k];
    const int leaving = lp.basis[r];
    // One pass down column k: the basic values move, and the rows the exchange changes are
    // listed.
    int changed = 0;
    for (int i = 0; i < lp.rows; ++i) {
        const double entry = row_of(lp, i)[k];
        if (i == r)
            continue;
        lp.value[i] -= entry * step;
        lp.column_rows[changed] = i;
        changed += entry != 0 ? 1 : 0;
    }
    const double entering_value = lp.at[entering] + step;
    exchange_listed(lp, r, k, changed);
    lp.at[leaving] = target > 0.5 ? 1 : 0;
    lp.value[r] = entering_value;
}

// Row r of B^-1, signed towards the violated bound and taken back to the unscaled rows: the
// multipliers of the rows that certify that no y fits.
void write_certificate(ProverLp& lp, int r, bool is_below) {
    const double* row = row_of(lp, r);
    const double sign = is_below ? 1.0 : -1.0;
    for (int i = 1; i <= lp.rows; ++i) {
        const int q = lp.n + i - 1;
        const double entry =
            lp.is_basic[q] == 1 ? (lp.place[q] == r ? 1.0 : 0.0) : row[lp.place[q]];
        lp.multiplier[i] = std::max(0.0, sign * entry) * lp.row_scale[i - 1];
    }
}

} // namespace

// Whether the multipliers w certify the infeasibility on the unscaled rows, in floating point:
// the least of w A y over the node's bounds exceeds w b by a margin.
bool is_certificate(const RowsView& problem, ProverLp& lp) {
    const int n = lp.n;
    double* combined = lp.combined.data();
    std::fill(combined, combined + n + 1, 0.0);
    for (int i = 1; i <= lp.rows; ++i) {
        const double w = lp.multiplier[i];
        if (w == 0)
            continue;
        const auto& a = (*problem.a)[i];
        for (int j = 1; j <= n; ++j)
            combined[j - 1] += w * a[j];
        combined[n] += w * (*problem.b)[i];
    }
    double least = 0;
    double size = std::fabs(combined[n]);
    for (int j = 0; j < n; ++j) {
        least += combined[j] * (combined[j] < 0 ? lp.high[j] : lp.low[j]);
        size += std::fabs(combined[j]);
    }
    return least - combined[n] > certificate_margin * size;
}

// One run of the dual simplex from the basis as it stands, the nonbasic columns placed anew.
LpResult run_dual_simplex(const RowsView& problem, ProverLp& lp) {
    place_nonbasic(lp);
    const int limit = 2 * lp.width + 10;
    for (int iteration = 0; iteration < limit; ++iteration) {
        bool is_below = false;
        const int r = leaving_row(lp, is_below);
        if (r < 0)
            return LpResult::optimal;
        const int k = entering_place(lp, r, is_below);
        if (k < 0) {
            write_certificate(lp, r, is_below);
            return is_certificate(problem, lp) ? LpResult::infeasible : LpResult::stopped;
        }
        const int leaving = lp.basis[r];
        pivot(lp, r, k, is_below ? lp.low[leaving] : lp.high[leaving]);
    }
    return LpResult::stopped;
}

} // namespace zoip

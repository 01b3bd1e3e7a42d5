// The prover's cuts. A row a x <= b of 0-1 variables is a knapsack in literals: with
// x[j] = 1 - x'[j] where a[j] < 0, it reads sum |a[j]| l[j] <= b + sum over a[j] < 0 of |a[j]|,
// the row's capacity. A set C of the row's literals that weighs more than the capacity has at
// most k = |C| - 1 literals at 1 at every point of the row: a cover, here lifted, each other
// literal of the row taking the largest coefficient that keeps the cut valid. Two literals that
// weigh more than a row's capacity together conflict; literals in pairwise conflict form a clique,
// of which at most one is 1. The point y guides which cuts are made (only violated ones); every
// cut is proven on the rows in 64-bit integers before it is added, so floating point never
// decides what holds. This file keeps the pool and tightens the rows; covers.cpp makes the
// covers and cliques.cpp the cliques.
#include "solver/prover/prover.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// A cut must be violated by this much to be worth a row of the LP.
constexpr double least_violation = 0.02;

// A cut slack by more than this at the root's last LP solution is dropped.
constexpr double largest_kept_slack = 1e-6;

// The conflict graph takes (2n)^2 bits: past this n it is not built and no clique is made.
constexpr int conflict_graph_limit = 2000;

// Rounding cuts from the LP's basis take a dense factor of the rows squared: past this many
// rows, none; past the larger where the sparse code solves the LP (its room for cuts is
// larger, tree.cpp), at most 50 MB of factor.
constexpr int basis_cut_row_limit = 1200;
constexpr int sparse_basis_cut_row_limit = 2500;

} // namespace

// Writes "the coefficients of member[0..count) sum to at most k" as the row m + 1 of the pool, in
// the variables: a literal 1 - x[j] puts -1 at j and takes 1 from the right-hand side.
void add_cut(CutPool& pool, int count, int k) {
    RowStore& rows = pool.rows;
    const int i = ++rows.m;
    std::fill(rows.a[i].begin(), rows.a[i].end(), 0);
    int rhs = k;
    for (int t = 0; t < count; ++t) {
        const int l = pool.member[t];
        const int j = literal_variable(rows.n, l);
        const int alpha = pool.coefficient[t];
        if (is_negated_literal(rows.n, l)) {
            rows.a[i][j] = -alpha;
            rhs -= alpha;
        } else {
            rows.a[i][j] = alpha;
        }
    }
    rows.b[i] = rhs;
}

bool is_full(CutPool& pool) {
    RowStore& rows = pool.rows;
    if (rows.m >= pool.problem_rows + pool.most_cuts)
        return true;
    std::vector<int>& next = rows.a[static_cast<std::size_t>(rows.m) + 1];
    return next.empty() &&
           !try_allocate([&] { next.assign(static_cast<std::size_t>(rows.n) + 1, 0); });
}

// The members' value at the point, and whether it exceeds k by enough.
bool is_violated(const CutPool& pool, int count, int k) {
    double sum = 0;
    for (int t = 0; t < count; ++t)
        sum += pool.coefficient[t] * pool.value[pool.member[t]];
    return sum > k + least_violation;
}

namespace {

// Coefficient tightening of row i: a literal l whose row is slack by delta > 0 whenever l is 0
// (the other weights sum to capacity - delta) loses delta from its weight and from the
// capacity. With l at 1 the row says the same as before, with l at 0 nothing either row
// could violate; the LP's row gets tighter. Repeated until no literal qualifies. Returns
// whether the row changed.
bool tighten_row(RowStore& rows, int i) {
    long long capacity = row_capacity(view_of(rows), i);
    long long total = 0;
    for (int j = 1; j <= rows.n; ++j)
        total += rows.a[i][j] < 0 ? -static_cast<long long>(rows.a[i][j]) : rows.a[i][j];
    if (total <= capacity)
        return false;
    bool is_changed = false;
    for (bool again = true; again;) {
        again = false;
        for (int j = 1; j <= rows.n; ++j) {
            const int a = rows.a[i][j];
            const long long w = a < 0 ? -static_cast<long long>(a) : a;
            const long long delta = capacity - (total - w);
            if (w == 0 || delta <= 0)
                continue;
            // delta < w: the others weigh more than the capacity, so total > capacity.
            const long long reduced = w - delta;
            rows.a[i][j] = static_cast<int>(a < 0 ? -reduced : reduced);
            capacity -= delta;
            total -= delta;
            is_changed = true;
            again = true;
        }
    }
    long long b = capacity;
    for (int j = 1; j <= rows.n; ++j)
        if (rows.a[i][j] < 0)
            b += rows.a[i][j];
    rows.b[i] = static_cast<int>(b);
    return is_changed;
}

// From this many rows on, the rows are probed as the pool is made, else before the first cuts.
constexpr int early_probing_rows = 50;

} // namespace

bool allocate_cut_pool(const Problem& problem, const Matrix& matrix, int most_cuts, CutPool& pool) {
    const int n = problem.n;
    RowStore& rows = pool.rows;
    rows.n = n;
    rows.m = problem.m + std::max(most_cuts, 0);
    pool.problem_rows = problem.m;
    pool.most_cuts = std::max(most_cuts, 0);
    pool.words = most_cuts > 0 && n <= conflict_graph_limit ? (2 * n + 63) / 64 : 0;
    if (!try_allocate([&] {
            // The cuts' rows get their room as the cuts arrive (is_full).
            rows.a.assign(static_cast<std::size_t>(rows.m) + 1, std::vector<int>());
            for (int i = 0; i <= problem.m; ++i)
                rows.a[i].assign(static_cast<std::size_t>(n) + 1, 0);
            rows.b.assign(static_cast<std::size_t>(rows.m) + 1, 0);
            rows.c.assign(problem.c.begin(), problem.c.end());
        }))
        return false;
    std::size_t nonzeros = 0;
    for (int i = 1; i <= problem.m; ++i)
        for (int j = 1; j <= n; ++j)
            nonzeros += problem.a[i][j] != 0 ? 1 : 0;
    if (!try_allocate([&] {
            pool.columns.begin.assign(n + 2, 0);
            pool.columns.row.reserve(nonzeros);
            pool.columns.value.reserve(nonzeros);
            pool.conflict.assign(static_cast<std::size_t>(2 * n) * pool.words, 0);
            pool.value.assign(2 * static_cast<std::size_t>(n), 0.0);
            pool.weight.assign(2 * static_cast<std::size_t>(n), 0);
            pool.order.assign(2 * static_cast<std::size_t>(n), 0);
            pool.member.assign(2 * static_cast<std::size_t>(n), 0);
            pool.is_member.assign(2 * static_cast<std::size_t>(n), 0);
            pool.coefficient.assign(2 * static_cast<std::size_t>(n), 1);
            pool.least_weight.assign(2 * static_cast<std::size_t>(n) + 4, 0);
            pool.fixed.assign(static_cast<std::size_t>(n) + 1, 0);
        }))
        return false;
    rows.m = problem.m;
    for (int i = 0; i <= problem.m; ++i) {
        std::copy(problem.a[i].begin(), problem.a[i].end(), rows.a[i].begin());
        rows.b[i] = problem.b[i];
    }
    pool.tightened = 0;
    for (int i = 1; i <= problem.m && pool.most_cuts > 0; ++i)
        pool.tightened += tighten_row(rows, i) ? 1 : 0;
    pool.probed_fixed = 0;
    pool.probe_tightened = 0;
    pool.is_probed_infeasible = false;
    pool.basis_cuts = 0;
    const int row_limit =
        prefers_sparse(problem.m, n) ? sparse_basis_cut_row_limit : basis_cut_row_limit;
    if (pool.most_cuts > 0 && problem.m + pool.most_cuts <= row_limit) {
        if (!allocate_basis_cuts(pool) || !try_allocate([&] {
                pool.saved_begin.assign(static_cast<std::size_t>(pool.most_cuts) + 1, 0);
                pool.saved_rhs.assign(pool.most_cuts, 0);
            }))
            return false;
    }
    if (pool.most_cuts > 0 && problem.m > 0 && !allocate_probing(matrix, pool))
        return false;
    pool.is_probed = false;
    pool.covers = 0;
    pool.cliques = 0;
    pool.is_made = false;
    pool.has_conflicts = false;
    if (!build_sparse_columns(view_of(rows), pool.columns))
        return false;
    // Many rows interact, and the prover's first look and the search's first subtrees gain from
    // the probed rows at once; a problem of a few rows mostly ends in the short search.
    if (problem.m >= early_probing_rows)
        probe_pool(pool);
    return true;
}

void probe_pool(CutPool& pool) {
    if (pool.is_probed)
        return;
    pool.is_probed = true;
    if (pool.most_cuts == 0 || pool.rows.m == 0)
        return;
    const ProbeResult probed = probe_rows(pool);
    pool.probed_fixed = probed.fixed_total;
    pool.probe_tightened = probed.tightened;
    // With no feasible point the rows stay as probing left them (each still valid): the tree
    // proves it on its own.
    pool.is_probed_infeasible = probed.is_infeasible;
    // The columns were sized for every cut, and the rows keep their non-zeros or lose some.
    build_sparse_columns(view_of(pool.rows), pool.columns);
}

int separate_cuts(CutPool& pool, const std::vector<double>& y) {
    const int n = pool.rows.n;
    for (int j = 1; j <= n; ++j) {
        const double v = std::clamp(y[j], 0.0, 1.0);
        pool.value[j - 1] = v;
        pool.value[n + j - 1] = 1.0 - v;
    }
    int added = 0;
    for (int i = 1; i <= pool.problem_rows && !is_full(pool); ++i)
        added += separate_cover(pool, i, false) ? 1 : 0;
    for (int i = 1; i <= pool.problem_rows && !is_full(pool); ++i)
        added += separate_cover(pool, i, true) ? 1 : 0;
    if (pool.words > 0 && !is_full(pool)) {
        if (!pool.has_conflicts)
            build_conflict_graph(pool);
        added += separate_cliques(pool);
    }
    return added;
}

void drop_slack_cuts(CutPool& pool, const std::vector<double>& y) {
    RowStore& rows = pool.rows;
    int kept = pool.problem_rows;
    for (int i = pool.problem_rows + 1; i <= rows.m; ++i) {
        double lhs = 0;
        for (int j = 1; j <= rows.n; ++j)
            lhs += rows.a[i][j] * y[j];
        if (rows.b[i] - lhs > largest_kept_slack)
            continue;
        ++kept;
        if (kept != i) {
            std::swap(rows.a[kept], rows.a[i]);
            rows.b[kept] = rows.b[i];
        }
    }
    rows.m = kept;
}

// The cuts are kept by their non-zeros, in room grown to what they hold (at the root, never in
// the tree). Without the room, nothing is saved: restore_cuts then keeps the rows as they are,
// valid cuts too.
void save_cuts(CutPool& pool) {
    const RowStore& rows = pool.rows;
    const int n = rows.n;
    const int first = pool.problem_rows + 1;
    std::size_t nonzeros = 0;
    for (int i = first; i <= rows.m; ++i)
        for (int j = 1; j <= n; ++j)
            nonzeros += rows.a[i][j] != 0 ? 1 : 0;
    if (nonzeros > pool.saved_column.size() && !try_allocate([&] {
            pool.saved_column.resize(nonzeros);
            pool.saved_value.resize(nonzeros);
        })) {
        pool.saved_rows = -1;
        return;
    }
    pool.saved_rows = rows.m;
    int at = 0;
    for (int i = first; i <= rows.m; ++i) {
        const auto slot = static_cast<std::size_t>(i - first);
        pool.saved_begin[slot] = at;
        for (int j = 1; j <= n; ++j) {
            if (rows.a[i][j] != 0) {
                pool.saved_column[at] = j;
                pool.saved_value[at++] = rows.a[i][j];
            }
        }
        pool.saved_rhs[slot] = rows.b[i];
    }
    pool.saved_begin[static_cast<std::size_t>(rows.m - first + 1)] = at;
}

void restore_cuts(CutPool& pool) {
    if (pool.saved_rows < 0)
        return;
    RowStore& rows = pool.rows;
    const int first = pool.problem_rows + 1;
    rows.m = pool.saved_rows;
    for (int i = first; i <= rows.m; ++i) {
        const auto slot = static_cast<std::size_t>(i - first);
        std::fill(rows.a[i].begin(), rows.a[i].end(), 0);
        for (int k = pool.saved_begin[slot]; k < pool.saved_begin[slot + 1]; ++k)
            rows.a[i][pool.saved_column[k]] = pool.saved_value[k];
        rows.b[i] = pool.saved_rhs[slot];
    }
}

// The columns grow to the cuts' non-zeros (at the root). Without the room, the cuts go: the
// rows' own non-zeros fit in what allocate_cut_pool reserved.
void settle_cuts(CutPool& pool) {
    if (build_sparse_columns(view_of(pool.rows), pool.columns))
        return;
    pool.rows.m = pool.problem_rows;
    build_sparse_columns(view_of(pool.rows), pool.columns);
}

} // namespace zoip

// The prover's cuts. A row a x <= b of 0-1 variables is a knapsack in literals: with
// x[j] = 1 - x'[j] where a[j] < 0, it reads sum |a[j]| l[j] <= b + sum over a[j] < 0 of |a[j]|,
// the row's capacity. A set C of the row's literals that weighs more than the capacity has at
// most k = |C| - 1 literals at 1 at every point of the row: a cover, here lifted, each other
// literal of the row taking the largest coefficient that keeps the cut valid. Two literals that
// weigh more than a row's capacity together conflict; literals in pairwise conflict form a clique,
// of which at most one is 1. The point y guides which cuts are made (only violated ones); every
// cut is proven on the rows in 64-bit integers before it is added, so floating point never
// decides what holds.
#include "solver/prover/prover.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace zoip {

namespace {

// A weight no set of literals reaches: above the sum of n coefficients of 31 bits.
constexpr long long no_weight = 0x3fffffffffffffffLL;
// A cut must be violated by this much to be worth a row of the LP.
constexpr double least_violation = 0.02;
// A cut slack by more than this at the root's last LP solution is dropped.
constexpr double largest_kept_slack = 1e-6;
// The conflict graph takes (2n)^2 bits: past this n it is not built and no clique is made.
constexpr int conflict_graph_limit = 2000;
// Rounding cuts from the LP's basis take a dense factor of the rows squared: past this many
// rows, none.
constexpr int basis_cut_row_limit = 1200;
// Clique cuts made at one point at most.
constexpr int cliques_per_round = 64;

// The weight of literal l in row i: |a[i][j]| when l is the literal the row weighs (x[j] for a
// positive coefficient, 1 - x[j] for a negative one), else 0.
long long literal_weight(const Problem& rows, int i, int l) {
    const int j = literal_variable(rows.n, l);
    const int a = rows.a[i][j];
    if (a == 0 || (a < 0) != is_negated_literal(rows.n, l))
        return 0;
    return a < 0 ? -static_cast<long long>(a) : a;
}

// The capacity of row i as a knapsack of its literals.
long long row_capacity(const Problem& rows, int i) {
    long long capacity = rows.b[i];
    for (int j = 1; j <= rows.n; ++j)
        if (rows.a[i][j] < 0)
            capacity -= rows.a[i][j];
    return capacity;
}

// The exact proof of "the coefficients of the literals member[0..count) sum to at most k at
// every point of row i": the lightest set of them whose coefficients reach k + 1 weighs more
// than the row's capacity. A 0-1 knapsack by dynamic programming over the coefficients' sum
// (capped at k + 1), in 64-bit integers; uses pool.least_weight.
bool proves_at_most(CutPool& pool, int i, int count, int k) {
    if (k < 0 || k + 2 > static_cast<int>(pool.least_weight.size()))
        return false;
    const Problem& rows = pool.rows;
    auto& least = pool.least_weight;
    const long long capacity = row_capacity(rows, i);
    std::fill(least.begin(), least.begin() + k + 2, no_weight);
    least[0] = 0;
    for (int t = 0; t < count; ++t) {
        const long long w = literal_weight(rows, i, pool.member[t]);
        const int alpha = pool.coefficient[t];
        if (alpha <= 0)
            return false;
        for (int v = k; v >= 0; --v)
            if (least[v] != no_weight) {
                const int u = std::min(k + 1, v + alpha);
                least[u] = std::min(least[u], least[v] + w);
            }
    }
    return least[k + 1] > capacity;
}

bool conflicts(const CutPool& pool, int p, int q) {
    return ((pool.conflict[static_cast<std::size_t>(p) * pool.words + q / 64] >> (q % 64)) & 1U) !=
           0;
}

void set_conflict(CutPool& pool, int p, int q) {
    pool.conflict[static_cast<std::size_t>(p) * pool.words + q / 64] |= std::uint64_t{1}
                                                                        << (q % 64);
}

// The conflicts of every pair of literals of one row: sorted by weight, the partners of a
// literal that weigh too much together with it are a prefix of the heavier ones.
void add_row_conflicts(CutPool& pool, int i) {
    const Problem& rows = pool.rows;
    const long long capacity = row_capacity(rows, i);
    int count = 0;
    for (int j = 1; j <= rows.n; ++j) {
        const int a = rows.a[i][j];
        if (a != 0)
            pool.order[count++] = a > 0 ? j - 1 : rows.n + j - 1;
    }
    const auto heavier = [&](int p, int q) {
        return literal_weight(rows, i, p) > literal_weight(rows, i, q);
    };
    std::sort(pool.order.begin(), pool.order.begin() + count, heavier);
    for (int t = 0; t < count; ++t)
        pool.weight[t] = literal_weight(rows, i, pool.order[t]);
    for (int t = 1; t < count; ++t)
        for (int u = 0; u < t && pool.weight[u] + pool.weight[t] > capacity; ++u) {
            set_conflict(pool, pool.order[t], pool.order[u]);
            set_conflict(pool, pool.order[u], pool.order[t]);
        }
}

void build_conflict_graph(CutPool& pool) {
    std::fill(pool.conflict.begin(), pool.conflict.end(), 0);
    for (int i = 1; i <= pool.problem_rows; ++i)
        add_row_conflicts(pool, i);
    pool.has_conflicts = true;
}

// Writes "the coefficients of member[0..count) sum to at most k" as the row m + 1 of the pool, in
// the variables: a literal 1 - x[j] puts -1 at j and takes 1 from the right-hand side.
void add_cut(CutPool& pool, int count, int k) {
    Problem& rows = pool.rows;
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
    rows.rel[i] = 0;
}

bool is_full(const CutPool& pool) {
    return pool.rows.m >= pool.problem_rows + pool.most_cuts;
}

// The members' value at the point, and whether it exceeds k by enough.
bool is_violated(const CutPool& pool, int count, int k) {
    double sum = 0;
    for (int t = 0; t < count; ++t)
        sum += pool.coefficient[t] * pool.value[pool.member[t]];
    return sum > k + least_violation;
}

// A minimal cover of row i among its literals of positive value, the cheapest to be 1 at the
// point first, lifted sequentially over the row's other literals, and with `lifts_down` its
// members at 1 lifted down (none: no cut); added when violated and proven. Returns whether it
// added one.
bool separate_cover(CutPool& pool, int i, bool lifts_down) {
    const Problem& rows = pool.rows;
    const int n = rows.n;
    const long long capacity = row_capacity(rows, i);
    int count = 0;
    for (int j = 1; j <= n; ++j) {
        const int a = rows.a[i][j];
        const int l = a > 0 ? j - 1 : n + j - 1;
        if (a != 0 && pool.value[l] > 1e-9)
            pool.order[count++] = l;
    }
    // Literals by (1 - value) / weight: those the point already has at 1 cost nothing.
    const auto cheaper = [&](int p, int q) {
        const double wp = static_cast<double>(literal_weight(rows, i, p));
        const double wq = static_cast<double>(literal_weight(rows, i, q));
        const double cp = (1.0 - pool.value[p]) * wq;
        const double cq = (1.0 - pool.value[q]) * wp;
        return cp != cq ? cp < cq : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + count, cheaper);
    long long total = 0;
    int size = 0;
    while (size < count && total <= capacity)
        total += literal_weight(rows, i, pool.order[size++]);
    if (total <= capacity)
        return false;
    // Minimal: drop the members of least value while the rest still overflows.
    const auto smaller_value = [&](int p, int q) {
        return pool.value[p] != pool.value[q] ? pool.value[p] < pool.value[q] : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + size, smaller_value);
    int kept = 0;
    for (int t = 0; t < size; ++t) {
        const int l = pool.order[t];
        const long long w = literal_weight(rows, i, l);
        if (total - w > capacity) {
            total -= w;
            continue;
        }
        pool.member[kept] = l;
        pool.coefficient[kept++] = 1;
    }
    if (kept == 0 || !is_violated(pool, kept, kept - 1))
        return false;
    // Lifting down, the cover's members at 1 at the point (C2) stay fixed at 1 while the
    // others (C1) make the cut for the room they leave: the literals of positive value are
    // lifted up first, then C2 lifted down one by one, then the literals at 0 lifted up.
    // Otherwise every member is in C1.
    for (int t = 0; t < kept; ++t)
        pool.is_member[pool.member[t]] = 1;
    long long room = capacity;
    int members = 0;
    int fixed = 0;
    for (int t = 0; t < kept; ++t) {
        const int l = pool.member[t];
        if (lifts_down && pool.value[l] >= 1 - 1e-9) {
            pool.fixed[fixed++] = l;
            room -= literal_weight(rows, i, l);
        } else {
            pool.member[members] = l;
            pool.coefficient[members++] = 1;
        }
    }
    int k = members - 1;
    if (k < 0 || (lifts_down && fixed == 0)) {
        for (int t = 0; t < fixed; ++t)
            pool.is_member[pool.fixed[t]] = 0;
        return false;
    }
    // least[v]: the least weight of the members whose coefficients sum to v or more.
    auto& least = pool.least_weight;
    const int top = static_cast<int>(least.size()) - 1;
    std::fill(least.begin(), least.end(), no_weight);
    least[0] = 0;
    const auto add_to_knapsack = [&](long long w, int alpha) {
        for (int v = top; v >= 0; --v)
            if (least[v] != no_weight) {
                const int u = std::min(top, v + alpha);
                least[u] = std::min(least[u], least[v] + w);
            }
    };
    // The largest sum of coefficients that fits in `space`, -1 when none does; `top` when the
    // knapsack is too short to tell.
    const auto best_sum = [&](long long space) {
        int reached = -1;
        for (int v = 0; v <= top; ++v)
            if (least[v] <= space)
                reached = v;
        return reached;
    };
    for (int t = 0; t < members; ++t)
        add_to_knapsack(literal_weight(rows, i, pool.member[t]), 1);
    int others = 0;
    for (int j = 1; j <= n; ++j) {
        const int a = rows.a[i][j];
        const int l = a > 0 ? j - 1 : n + j - 1;
        if (a != 0 && pool.is_member[l] == 0)
            pool.order[others++] = l;
    }
    for (int t = 0; t < fixed; ++t)
        pool.is_member[pool.fixed[t]] = 0;
    for (int t = 0; t < members; ++t)
        pool.is_member[pool.member[t]] = 0;
    // The other literals of the row, by value, then weight, the largest first.
    const auto first_lifted = [&](int p, int q) {
        if (pool.value[p] != pool.value[q])
            return pool.value[p] > pool.value[q];
        const long long wp = literal_weight(rows, i, p);
        const long long wq = literal_weight(rows, i, q);
        return wp != wq ? wp > wq : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + others, first_lifted);
    bool is_short = false;
    const auto lift_up = [&](int l) {
        const long long w = literal_weight(rows, i, l);
        const int reached = best_sum(room - w);
        is_short = is_short || reached >= top;
        const int alpha = reached < 0 ? k : k - reached;
        if (alpha <= 0)
            return;
        pool.member[members] = l;
        pool.coefficient[members++] = alpha;
        add_to_knapsack(w, alpha);
    };
    int t = 0;
    for (; t < others && pool.value[pool.order[t]] > 1e-9; ++t)
        lift_up(pool.order[t]);
    for (int f = 0; f < fixed; ++f) {
        const int l = pool.fixed[f];
        const long long w = literal_weight(rows, i, l);
        room += w;
        const int reached = best_sum(room);
        is_short = is_short || reached >= top;
        const int alpha = reached - k;
        if (alpha <= 0)
            continue;
        k += alpha;
        pool.member[members] = l;
        pool.coefficient[members++] = alpha;
        add_to_knapsack(w, alpha);
    }
    for (; t < others; ++t)
        lift_up(pool.order[t]);
    if (is_short || k + 2 > top || !is_violated(pool, members, k) ||
        !proves_at_most(pool, i, members, k))
        return false;
    add_cut(pool, members, k);
    ++pool.covers;
    return true;
}

// Whether the clique member[0..count) is, pair by pair, in conflict: each pair proven by a
// row in exact integers when the graph was built.
bool is_clique(const CutPool& pool, int count) {
    for (int t = 0; t < count; ++t)
        for (int u = 0; u < t; ++u)
            if (!conflicts(pool, pool.member[t], pool.member[u]))
                return false;
    return true;
}

// The literal joins the clique when it conflicts with every member.
bool joins(const CutPool& pool, int count, int l) {
    for (int t = 0; t < count; ++t)
        if (pool.member[t] == l || !conflicts(pool, pool.member[t], l))
            return false;
    return true;
}

// Whether the cut just built equals one of the cuts made since row `first`.
bool is_repeated(const CutPool& pool, int first) {
    const Problem& rows = pool.rows;
    const std::vector<int>& last = rows.a[rows.m];
    for (int i = first; i < rows.m; ++i)
        if (rows.b[i] == rows.b[rows.m] && rows.a[i] == last)
            return true;
    return false;
}

// Greedy cliques: from each literal of fractional value, the literals of the highest values
// that conflict with all chosen so far, then any literal that still fits. Adds the violated.
int separate_cliques(CutPool& pool) {
    const int n = pool.rows.n;
    const int first = pool.rows.m + 1;
    int count = 0;
    for (int l = 0; l < 2 * n; ++l)
        if (pool.value[l] > 1e-9)
            pool.order[count++] = l;
    const auto larger_value = [&](int p, int q) {
        return pool.value[p] != pool.value[q] ? pool.value[p] > pool.value[q] : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + count, larger_value);
    int added = 0;
    for (int s = 0; s < count && added < cliques_per_round && !is_full(pool); ++s) {
        const int start = pool.order[s];
        if (pool.value[start] > 1 - 1e-9)
            continue;
        pool.member[0] = start;
        int size = 1;
        std::fill(pool.coefficient.begin(), pool.coefficient.end(), 1);
        for (int t = 0; t < count; ++t)
            if (joins(pool, size, pool.order[t]))
                pool.member[size++] = pool.order[t];
        if (size < 2 || !is_violated(pool, size, 1))
            continue;
        for (int l = 0; l < 2 * n; ++l)
            if (pool.value[l] <= 1e-9 && joins(pool, size, l))
                pool.member[size++] = l;
        if (!is_clique(pool, size))
            continue;
        add_cut(pool, size, 1);
        if (is_repeated(pool, first)) {
            --pool.rows.m;
            continue;
        }
        ++pool.cliques;
        ++added;
    }
    return added;
}

// Coefficient tightening of row i: a literal l whose row is slack by delta > 0 whenever l is 0
// (the other weights sum to capacity - delta) loses delta from its weight and from the
// capacity. With l at 1 the row says the same as before, with l at 0 nothing either row
// could violate; the LP's row gets tighter. Repeated until no literal qualifies. Returns
// whether the row changed.
bool tighten_row(Problem& rows, int i) {
    long long capacity = row_capacity(rows, i);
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

} // namespace

// From this many rows on, the rows are probed as the pool is made, else before the first cuts.
constexpr int early_probing_rows = 50;

bool allocate_cut_pool(const Problem& problem, int most_cuts, CutPool& pool) {
    const int n = problem.n;
    Problem& rows = pool.rows;
    rows.n = n;
    rows.m = problem.m + std::max(most_cuts, 0);
    pool.problem_rows = problem.m;
    pool.most_cuts = std::max(most_cuts, 0);
    pool.words = most_cuts > 0 && n <= conflict_graph_limit ? (2 * n + 63) / 64 : 0;
    if (!allocate_problem(rows))
        return false;
    std::size_t nonzeros = 0;
    for (int i = 1; i <= problem.m; ++i)
        for (int j = 1; j <= n; ++j)
            nonzeros += problem.a[i][j] != 0 ? 1 : 0;
    nonzeros += static_cast<std::size_t>(pool.most_cuts) * n;
    try {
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
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    rows.m = problem.m;
    std::copy(problem.c.begin(), problem.c.end(), rows.c.begin());
    for (int i = 0; i <= problem.m; ++i) {
        std::copy(problem.a[i].begin(), problem.a[i].end(), rows.a[i].begin());
        rows.b[i] = problem.b[i];
        rows.rel[i] = 0;
        rows.slack[i] = problem.b[i];
    }
    pool.tightened = 0;
    for (int i = 1; i <= problem.m && pool.most_cuts > 0; ++i)
        pool.tightened += tighten_row(rows, i) ? 1 : 0;
    pool.probed_fixed = 0;
    pool.probe_tightened = 0;
    pool.is_probed_infeasible = false;
    pool.basis_cuts = 0;
    if (pool.most_cuts > 0 && problem.m + pool.most_cuts <= basis_cut_row_limit) {
        if (!allocate_basis_cuts(pool) || !try_allocate([&] {
                pool.saved_cut.assign(static_cast<std::size_t>(pool.most_cuts) * (n + 1), 0);
                pool.saved_rhs.assign(pool.most_cuts, 0);
            }))
            return false;
    }
    if (pool.most_cuts > 0 && problem.m > 0 && !allocate_probing(problem, pool))
        return false;
    pool.is_probed = false;
    pool.covers = 0;
    pool.cliques = 0;
    pool.is_made = false;
    pool.has_conflicts = false;
    if (!build_sparse_columns(rows, pool.columns))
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
    build_sparse_columns(pool.rows, pool.columns);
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
    Problem& rows = pool.rows;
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

void save_cuts(CutPool& pool) {
    const Problem& rows = pool.rows;
    const int n = rows.n;
    pool.saved_rows = rows.m;
    for (int i = pool.problem_rows + 1; i <= rows.m; ++i) {
        const auto slot = static_cast<std::size_t>(i - pool.problem_rows - 1);
        std::copy(rows.a[i].begin(), rows.a[i].end(), pool.saved_cut.begin() + slot * (n + 1));
        pool.saved_rhs[slot] = rows.b[i];
    }
}

void restore_cuts(CutPool& pool) {
    Problem& rows = pool.rows;
    const int n = rows.n;
    rows.m = pool.saved_rows;
    for (int i = pool.problem_rows + 1; i <= rows.m; ++i) {
        const auto slot = static_cast<std::size_t>(i - pool.problem_rows - 1);
        const auto first = pool.saved_cut.begin() + static_cast<std::ptrdiff_t>(slot * (n + 1));
        std::copy(first, first + n + 1, rows.a[i].begin());
        rows.b[i] = pool.saved_rhs[slot];
        rows.rel[i] = 0;
    }
}

void settle_cuts(CutPool& pool) {
    Problem& rows = pool.rows;
    for (int i = 1; i <= rows.m; ++i)
        rows.slack[i] = rows.b[i];
    build_sparse_columns(rows, pool.columns);
}

} // namespace zoip

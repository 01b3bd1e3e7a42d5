// Probing of the pool's rows: each variable is set to 0, then to 1, and the consequences
// propagated through the rows, read as knapsacks of literals (pool.cpp): a row whose literals at
// 1 already weigh w forces to 0 every free literal heavier than its capacity minus w. Every step
// is an exact integer inference, so what a probe implies holds at every feasible point with that
// value. A value whose probe reaches a row that cannot hold is impossible: the variable takes
// the other value at every feasible point. A probe also tightens the rows of the variable it
// sets:
//   - down: when its literal l of row i is 0 and the other literals that can still be 1 weigh
//     W < capacity, l loses delta = capacity - W (at most its weight) from its weight and from
//     the capacity: with l at 0 the row says "the others weigh at most W", which holds; with l
//     at 1 it says what it said;
//   - up: when l is 1 and the others that can still be 1 weigh W < capacity - weight(l), l's
//     weight rises to capacity - W: with l at 1 the row says what the probe implied, with l at 0
//     what it said.
// The variables fixed are then folded into the rows (a term that helps a row only at the
// impossible value is dropped, one that weighs at the sure value moves to the right-hand side).
// Each row changed this way implies the row it came from at every 0-1 point, and holds at every
// feasible point: what the prover's tree takes as feasible under its rows is feasible.
#include "solver/prover/prover.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zoip {

namespace {

// Passes over every variable at most, while a pass changes something.
constexpr int probing_passes = 4;
// Probes that set this many variables or more in all (the work of a pass, roughly) end it.
constexpr long long probing_work_limit = 4'000'000;

long long weight_of(int a) {
    return a < 0 ? -static_cast<long long>(a) : a;
}

// Whether the literal of x[j] in a row of coefficient a is 1 at x[j] = v.
bool is_literal_one(int a, int v) {
    return (a > 0) == (v == 1);
}

// The rows' values as probing has made them so far (the matrix holds the normal form's).
struct PoolValue {
    const RowStore* rows;
    long long operator()(int i, int j, int) const { return rows->a[i][j]; }
};

PoolValue pool_value(const CutPool& pool) {
    return PoolValue{&pool.rows};
}

// Row i's capacity, and its heaviest literal's weight as the values stand now.
void compute_capacity(CutPool& pool, int i) {
    const RowStore& rows = pool.rows;
    const Matrix& matrix = *pool.probing.matrix;
    long long capacity = rows.b[i];
    long long heaviest = 0;
    for (int t = matrix.row_begin[i]; t < matrix.row_begin[i + 1]; ++t) {
        const int a = rows.a[i][matrix.nonzero_column[t]];
        if (a < 0)
            capacity -= a;
        heaviest = std::max(heaviest, weight_of(a));
    }
    pool.probing.capacity[i] = capacity;
    pool.probing.heaviest[i] = heaviest;
}

// Sets x[j] = v in the probe's state; false when it holds the other value.
bool assign(CutPool& pool, int j, int v) {
    RowTrail& on_rows = pool.probing.on_rows;
    if (on_rows.state[j] != unfixed)
        return on_rows.state[j] == v;
    fix_on_trail(*pool.probing.matrix, pool_value(pool), on_rows, j, static_cast<signed char>(v),
                 [](int, long long) {});
    return true;
}

// Undoes the assignments of the trail down to `size`: the rows' scans no longer hold.
void undo(CutPool& pool, int size) {
    ++pool.probing.epoch;
    undo_trail(*pool.probing.matrix, pool_value(pool), pool.probing.on_rows, size,
               [](int, signed char) {});
}

// Whether a scan of row i may fix something, and if so it is taken as done. A scan at a least
// activity fixes every free literal heavier than the slack; until something is undone or a
// row rewritten (the epoch), literals only get fixed, so a scan at the same least activity
// fixes nothing. A row's literals at 0 are trailed before the propagation reaches them, so
// without this a row left tight was scanned again for each of them: quadratic in its length.
bool needs_scan(CutPool& pool, int i) {
    ProbeScratch& probing = pool.probing;
    const long long least = probing.on_rows.least[i];
    if (probing.scanned_epoch[i] == probing.epoch && probing.scanned_least[i] == least)
        return false;
    probing.scanned_epoch[i] = probing.epoch;
    probing.scanned_least[i] = least;
    return true;
}

// The consequences of the assignments on the trail from `head`: false when a row cannot hold.
bool propagate(CutPool& pool, int head) {
    const RowStore& rows = pool.rows;
    const Matrix& matrix = *pool.probing.matrix;
    const SparseColumns& by_column = matrix.by_column;
    RowTrail& on_rows = pool.probing.on_rows;
    for (; head < on_rows.trail_size; ++head) {
        const int j = on_rows.trail[head];
        for (int t = by_column.begin[j]; t < by_column.begin[j + 1]; ++t) {
            const int i = by_column.row[t];
            const int a = rows.a[i][j];
            if (a == 0 || !is_literal_one(a, on_rows.state[j]))
                continue;
            if (on_rows.least[i] > rows.b[i])
                return false;
            // The literals that cannot be 1: those heavier than the row's slack, so none when
            // its heaviest fits (the scan of the row would find nothing).
            if (pool.probing.heaviest[i] <= rows.b[i] - on_rows.least[i] || !needs_scan(pool, i))
                continue;
            fix_by_least(matrix, pool_value(pool), on_rows, i, rows.b[i],
                         [&](int k, signed char v) { assign(pool, k, v); });
        }
        pool.probing.work += by_column.begin[j + 1] - by_column.begin[j];
    }
    return true;
}

// The weight of every literal of row i.
long long row_weight(const CutPool& pool, int i) {
    long long total = 0;
    const Matrix& matrix = *pool.probing.matrix;
    for (int s = matrix.row_begin[i]; s < matrix.row_begin[i + 1]; ++s)
        total += weight_of(pool.rows.a[i][matrix.nonzero_column[s]]);
    return total;
}

// The weight of the literals of row i other than x[j]'s that can still be 1 in the state.
long long open_weight(const CutPool& pool, int i, int j) {
    const RowStore& rows = pool.rows;
    const Matrix& matrix = *pool.probing.matrix;
    const std::vector<signed char>& state = pool.probing.on_rows.state;
    long long total = 0;
    for (int s = matrix.row_begin[i]; s < matrix.row_begin[i + 1]; ++s) {
        const int k = matrix.nonzero_column[s];
        const int a = rows.a[i][k];
        if (k == j || a == 0)
            continue;
        if (state[k] == unfixed || is_literal_one(a, state[k]))
            total += weight_of(a);
    }
    return total;
}

// Row i's coefficient of x[j] and its right-hand side, for a literal of weight w, in the
// variables; false when they would not fit in an int.
bool write_literal(CutPool& pool, int i, int j, long long w, long long capacity) {
    RowStore& rows = pool.rows;
    const Matrix& matrix = *pool.probing.matrix;
    const int a = rows.a[i][j];
    long long negatives = 0;
    for (int s = matrix.row_begin[i]; s < matrix.row_begin[i + 1]; ++s) {
        const int k = matrix.nonzero_column[s];
        if (k != j && rows.a[i][k] < 0)
            negatives -= rows.a[i][k];
    }
    const long long b = capacity - negatives - (a < 0 ? w : 0);
    if (w > INT_MAX || b > INT_MAX || b < INT_MIN)
        return false;
    const int changed = static_cast<int>(a < 0 ? -w : w);
    ++pool.probing.epoch;
    change_fixed_value(pool.probing.on_rows, i, j, a, changed);
    rows.a[i][j] = changed;
    pool.probing.heaviest[i] = std::max(pool.probing.heaviest[i], w);
    rows.b[i] = static_cast<int>(b);
    pool.probing.capacity[i] = capacity;
    return true;
}

// The probe x[j] = v holds (its consequences in the state): tightens the rows of x[j].
// Returns how many coefficients changed.
int tighten_by_probe(CutPool& pool, int j, int v) {
    RowStore& rows = pool.rows;
    const SparseColumns& by_column = pool.probing.matrix->by_column;
    int changed = 0;
    for (int t = by_column.begin[j]; t < by_column.begin[j + 1]; ++t) {
        const int i = by_column.row[t];
        const int a = rows.a[i][j];
        if (a == 0)
            continue;
        const long long w = weight_of(a);
        const long long capacity = pool.probing.capacity[i];
        // A row that every point satisfies stays as it is.
        if (row_weight(pool, i) <= capacity)
            continue;
        const long long others = open_weight(pool, i, j);
        if (!is_literal_one(a, v)) {
            const long long delta = std::min(capacity - others, w);
            if (delta > 0 && write_literal(pool, i, j, w - delta, capacity - delta))
                ++changed;
        } else if (others + w < capacity) {
            const long long raised = capacity - others;
            if (write_literal(pool, i, j, raised, capacity))
                ++changed;
        }
    }
    return changed;
}

// Folds the variables fixed at every feasible point into the rows.
void fold_fixed(CutPool& pool) {
    RowStore& rows = pool.rows;
    const SparseColumns& by_column = pool.probing.matrix->by_column;
    for (int j = 1; j <= rows.n; ++j) {
        const int v = pool.probing.on_rows.state[j];
        if (v == unfixed)
            continue;
        for (int t = by_column.begin[j]; t < by_column.begin[j + 1]; ++t) {
            const int i = by_column.row[t];
            const int a = rows.a[i][j];
            // At 0, a negative term only helps at 1, which never happens. At 1, a positive
            // term weighs always: it moves to the right-hand side.
            if (v == 0 && a < 0) {
                rows.a[i][j] = 0;
            } else if (v == 1 && a > 0) {
                rows.a[i][j] = 0;
                rows.b[i] -= a;
            }
        }
    }
}

} // namespace

bool allocate_probing(const Matrix& matrix, CutPool& pool) {
    pool.probing.matrix = &matrix;
    return allocate_row_trail(matrix.n, matrix.m, pool.probing.on_rows) && try_allocate([&] {
               pool.probing.fixed_value.assign(static_cast<std::size_t>(matrix.n) + 1, unfixed);
               pool.probing.capacity.assign(static_cast<std::size_t>(matrix.m) + 1, 0);
               pool.probing.heaviest.assign(static_cast<std::size_t>(matrix.m) + 1, 0);
               pool.probing.scanned_least.assign(static_cast<std::size_t>(matrix.m) + 1, 0);
               pool.probing.scanned_epoch.assign(static_cast<std::size_t>(matrix.m) + 1, -1);
           });
}

ProbeResult probe_rows(CutPool& pool) {
    RowStore& rows = pool.rows;
    const int n = rows.n;
    const int m = pool.problem_rows;
    ProbeResult result;
    const Matrix& matrix = *pool.probing.matrix;
    RowTrail& on_rows = pool.probing.on_rows;
    start_row_trail(matrix, pool_value(pool), on_rows);
    ++pool.probing.epoch;
    pool.probing.work = 0;
    for (int i = 1; i <= m; ++i)
        compute_capacity(pool, i);
    for (int i = 1; i <= m; ++i)
        if (pool.probing.capacity[i] < 0) {
            result.is_infeasible = true;
            return result;
        }
    // Rows that force literals before any probe.
    for (int i = 1; i <= m; ++i)
        for (int s = matrix.row_begin[i]; s < matrix.row_begin[i + 1]; ++s) {
            const int k = matrix.nonzero_column[s];
            const int a = rows.a[i][k];
            if (a != 0 && on_rows.state[k] == unfixed && weight_of(a) > pool.probing.capacity[i])
                assign(pool, k, a > 0 ? 0 : 1);
        }
    if (!propagate(pool, 0)) {
        result.is_infeasible = true;
        return result;
    }
    for (int pass = 0; pass < probing_passes; ++pass) {
        int changed = 0;
        for (int j = 1; j <= n && pool.probing.work < probing_work_limit * (pass + 1); ++j) {
            for (int v = 1; v >= 0 && on_rows.state[j] == unfixed; --v) {
                const int base = on_rows.trail_size;
                const bool holds = assign(pool, j, v) && propagate(pool, base);
                if (holds)
                    changed += tighten_by_probe(pool, j, v);
                undo(pool, base);
                if (holds)
                    continue;
                // x[j] = v is impossible: x[j] = 1 - v at every feasible point.
                ++result.fixed;
                ++changed;
                if (!assign(pool, j, 1 - v) || !propagate(pool, base)) {
                    result.is_infeasible = true;
                    return result;
                }
            }
        }
        result.tightened += changed;
        if (changed == 0)
            break;
    }
    for (int j = 1; j <= n; ++j) {
        pool.probing.fixed_value[j] = on_rows.state[j];
        result.fixed_total += on_rows.state[j] != unfixed ? 1 : 0;
    }
    fold_fixed(pool);
    return result;
}

namespace {

// The probe's state from scratch: the rows' capacities as they are now, and only the variables
// fixed at every feasible point set. False when that fails (no feasible point).
bool start_from_fixed(CutPool& pool) {
    const int n = pool.rows.n;
    const int m = pool.problem_rows;
    start_row_trail(*pool.probing.matrix, pool_value(pool), pool.probing.on_rows);
    ++pool.probing.epoch;
    for (int i = 1; i <= m; ++i)
        compute_capacity(pool, i);
    for (int j = 1; j <= n; ++j)
        if (pool.probing.fixed_value[j] != unfixed && !assign(pool, j, pool.probing.fixed_value[j]))
            return false;
    return propagate(pool, 0);
}

} // namespace

bool dive_on_rows(const Problem& problem, CutPool& pool, const std::vector<double>& y,
                  Feasible& best) {
    const int n = pool.rows.n;
    if (pool.probing.matrix == nullptr || !start_from_fixed(pool))
        return false;
    RowTrail& on_rows = pool.probing.on_rows;
    int count = 0;
    for (int j = 1; j <= n; ++j)
        if (on_rows.state[j] == unfixed)
            pool.order[count++] = j;
    // The variables the point is surest of first; the cheaper of equals first.
    const auto surer = [&](int p, int q) {
        const double dp = std::fabs(y[p] - 0.5);
        const double dq = std::fabs(y[q] - 0.5);
        if (dp != dq)
            return dp > dq;
        return pool.rows.c[p] != pool.rows.c[q] ? pool.rows.c[p] < pool.rows.c[q] : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + count, surer);
    for (int t = 0; t < count; ++t) {
        const int j = pool.order[t];
        if (on_rows.state[j] != unfixed)
            continue;
        const int v = y[j] > 0.5 ? 1 : 0;
        const int base = on_rows.trail_size;
        if (assign(pool, j, v) && propagate(pool, base))
            continue;
        undo(pool, base);
        if (!assign(pool, j, 1 - v) || !propagate(pool, base))
            return false;
    }
    long long value = problem.c[n + 1];
    for (int j = 1; j <= n; ++j)
        value += on_rows.state[j] == at_one ? problem.c[j] : 0;
    if (value >= best.z)
        return false;
    for (int j = 1; j <= n; ++j)
        on_rows.trail[j] = on_rows.state[j];
    // trail[1..n] holds the assignment: checked on the normal form's own rows.
    const std::vector<int>& x = on_rows.trail;
    if (!is_feasible_assignment(problem, x) || assignment_value(problem, x) != value)
        return false;
    best.z = static_cast<int>(value);
    best.x.assign(x.begin(), x.begin() + n + 1);
    return true;
}

} // namespace zoip

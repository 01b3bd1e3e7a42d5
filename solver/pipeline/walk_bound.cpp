// The walk's own copy of the first test of its calls (find_completion_below's
// is_cut_by_last_multipliers, solver/prover/tree.cpp): the exact Lagrangian bound of N + j at
// the multipliers of the last call's LP, in the same integers as exact_bound
// (solver/prover/node_bound.cpp). Most of the walk's calls end in that test, and each paid the
// call's passes over the columns and the rows' non-zeros for it. Here the multipliers' exact
// r_j = sum_i u_i a_ij and d_j = K c_j + r_j are formed once per multiplier vector (they change
// only after a call that explored nodes), over the prover's rows (the normal form's, tightened,
// and its cuts), and the sums of exact_bound over the unfixed k with c_k below the gap come
// from two Fenwick trees over the columns ranked by cost.
//
// At N + j (the node's ones, j, and the unfixed less j), with the prover's slacks s:
//   base        = -sum_i u_i s_i = -u.b + sum over the ones of r_k (exact in 128 bits),
//   feasibility = base + sum over the unfixed k, c_k < gap, of min(0, r_k),
//   value       = base + sum over the same k of min(0, d_k),
// and the call's test cuts when feasibility > 0 or value > K (gap - 1), after leaving a node
// feasible on the prover's rows to its tree and cutting one whose gap is <= 0.
//
// The call also sets the presolve's fixings first (set_presolved), which this test leaves out.
// They only raise the bound against its limit: a fixed 0 drops a term min(0, d_k) <= 0 (and
// min(0, r_k)); a fixed 1 moves k from the sums to the base, r_k >= min(0, r_k), and takes c_k
// from the gap, so value - limit gains d_k >= min(0, d_k) (a k of c_k >= gap leaves no gap at
// all); a smaller gap drops more terms <= 0. So where this test cuts, the call's bound cuts too,
// or its gap is gone. The one case the call's order sends elsewhere is a presolved N + j that is
// feasible on the prover's rows (its value is then >= the bound, and the call's tree evaluates
// that one node and answers none as well): the walk keeps the slacks with the presolve's ones
// set too (its rules to 1 need only the column unfixed) and leaves that case to the call. So
// the walk settles a call only where the call's own test would cut, with no node: its
// decisions, calls and nodes stay those of the calls.
#include "solver/pipeline/pipeline.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace zoip {

namespace {

Wide negative_part(Wide v) {
    return wide_less(v, Wide{}) ? v : Wide{};
}

// The Fenwick tree's sum over places 1..place.
Wide prefix_sum(const std::vector<Wide>& tree, int place) {
    Wide sum{};
    for (int i = place; i > 0; i -= i & -i)
        sum = wide_sum(sum, tree[i]);
    return sum;
}

// Takes v from the Fenwick tree's entry at `place` (of n).
void take_from(std::vector<Wide>& tree, int n, int place, Wide v) {
    for (int i = place; i <= n; i += i & -i)
        tree[i] = wide_difference(tree[i], v);
}

// Builds the Fenwick tree of min(0, v_k) over the unfixed k by place, in O(n).
void build_tree(const std::vector<Wide>& v, const WalkBound& bound, const Solution& node, int n,
                std::vector<Wide>& tree) {
    for (int place = 1; place <= n; ++place) {
        const int k = bound.by_cost[place - 1];
        tree[place] = is_unfixed(node, k) ? negative_part(v[k]) : Wide{};
    }
    for (int place = 1; place <= n; ++place) {
        const int parent = place + (place & -place);
        if (parent <= n)
            tree[parent] = wide_sum(tree[parent], tree[place]);
    }
}

// The exact r_j and d_j of every column, from the integer multipliers.
void form_reduced_costs(const RowStore& rows, const SparseColumns& columns, WalkBound& bound) {
    for (int j = 1; j <= rows.n; ++j) {
        Wide r{};
        for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
            r = wide_sum(r, wide_product(bound.u[columns.row[k]], columns.value[k]));
        bound.r[j] = r;
        bound.d[j] = wide_sum(wide_product(bound.scale, rows.c[j]), r);
    }
}

// The columns by cost, then by index; the costs never change, so it is built once per walk.
void rank_by_cost(const RowStore& rows, WalkBound& bound) {
    if (bound.is_ranked)
        return;
    bound.is_ranked = true;
    const auto first = bound.by_cost.begin();
    std::iota(first, first + rows.n, 1);
    std::sort(first, first + rows.n,
              [&](int p, int q) { return rows.c[p] != rows.c[q] ? rows.c[p] < rows.c[q] : p < q; });
    for (int place = 1; place <= rows.n; ++place) {
        const int k = bound.by_cost[place - 1];
        bound.place[k] = place;
        bound.cost[place - 1] = rows.c[k];
    }
}

// Takes `sign` times column j from the slacks, counting their negative ones.
void take_column(const SparseColumns& columns, int j, int sign, std::vector<int>& slack,
                 int& negative) {
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k) {
        int& s = slack[columns.row[k]];
        const bool was_negative = s < 0;
        s -= sign * columns.value[k];
        negative += (s < 0 ? 1 : 0) - (was_negative ? 1 : 0);
    }
}

// The rows of negative slack once column j is taken from them (their count before given).
int negative_with(const SparseColumns& columns, int j, const std::vector<int>& slack,
                  int negative) {
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k) {
        const int s = slack[columns.row[k]];
        negative += (s - columns.value[k] < 0 ? 1 : 0) - (s < 0 ? 1 : 0);
    }
    return negative;
}

// x[j] = 1 on the node's base, value and slacks; the presolved slacks hold j already when the
// presolve would set it.
void add_one(const Prover& prover, int j, WalkBound& bound) {
    const SparseColumns& columns = prover.pool.columns;
    bound.base = wide_sum(bound.base, bound.r[j]);
    bound.z += prover.pool.rows.c[j];
    take_column(columns, j, 1, bound.slack, bound.negative_rows);
    if (bound.is_presolved_one[j] == 0)
        take_column(columns, j, 1, bound.presolved, bound.presolved_negative);
}

// The call's presolve (set_presolved) sets to 1 the unfixed columns of a rule to 1; its fixings
// to 0 leave the slacks as they are.
void mark_presolved_ones(const Prover& prover, const Solution& node, WalkBound& bound) {
    const SparseColumns& columns = prover.pool.columns;
    const RowStore& rows = prover.pool.rows;
    for (int i = 1; i <= rows.m; ++i)
        bound.presolved[i] = bound.slack[i];
    bound.presolved_negative = bound.negative_rows;
    for (int j = 1; j <= rows.n; ++j) {
        const bool is_one =
            prover.presolve.is_run && presolved_value(prover.presolve, node, j) == 1;
        bound.is_presolved_one[j] = is_one ? 1 : 0;
        if (is_one)
            take_column(columns, j, 1, bound.presolved, bound.presolved_negative);
    }
}

} // namespace

bool allocate_walk_bound(int n, std::size_t rows, WalkBound& bound) {
    return try_allocate([&] {
        const auto width = static_cast<std::size_t>(n) + 1;
        bound.u.assign(rows, 0);
        bound.slack.assign(rows, 0);
        bound.presolved.assign(rows, 0);
        bound.is_presolved_one.assign(width, 0);
        bound.r.assign(width, Wide{});
        bound.d.assign(width, Wide{});
        bound.by_cost.assign(width, 0);
        bound.place.assign(width, 0);
        bound.cost.assign(width, 0);
        bound.value.assign(width, Wide{});
        bound.feasible.assign(width, Wide{});
        bound.is_current = false;
        bound.is_ranked = false;
    });
}

bool walk_bound_applies(const Prover& prover, const ProverLp& root_lp) {
    const int m = prover.pool.rows.m;
    return root_lp.rows != 0 && root_lp.rows == m &&
           prover.lp.multiplier.size() > static_cast<std::size_t>(m) &&
           root_lp.multiplier.size() > static_cast<std::size_t>(m) &&
           prover.node_slack.size() > static_cast<std::size_t>(m);
}

void build_walk_bound(const Prover& prover, const ProverLp& root_lp, const Solution& node,
                      WalkBound& bound) {
    const RowStore& rows = prover.pool.rows;
    bound.scale = scale_multipliers(root_lp.multiplier, rows.m, bound.u);
    bound.base = Wide{};
    for (int i = 1; i <= rows.m; ++i) {
        bound.base = wide_sum(bound.base, wide_product(-bound.u[i], rows.b[i]));
        bound.slack[i] = rows.b[i];
    }
    bound.negative_rows = 0;
    for (int i = 1; i <= rows.m; ++i)
        bound.negative_rows += rows.b[i] < 0 ? 1 : 0;
    bound.z = rows.c[rows.n + 1];
    form_reduced_costs(rows, prover.pool.columns, bound);
    for (int j = 1; j <= rows.n; ++j) {
        if (node.x[j] == 0)
            continue;
        bound.base = wide_sum(bound.base, bound.r[j]);
        bound.z += rows.c[j];
        take_column(prover.pool.columns, j, 1, bound.slack, bound.negative_rows);
    }
    mark_presolved_ones(prover, node, bound);
    rank_by_cost(rows, bound);
    build_tree(bound.d, bound, node, rows.n, bound.value);
    build_tree(bound.r, bound, node, rows.n, bound.feasible);
    bound.is_current = true;
}

void fix_in_walk_bound(const Prover& prover, int j, int value, WalkBound& bound) {
    const int n = prover.pool.rows.n;
    take_from(bound.value, n, bound.place[j], negative_part(bound.d[j]));
    take_from(bound.feasible, n, bound.place[j], negative_part(bound.r[j]));
    if (value == 1)
        add_one(prover, j, bound);
    else if (bound.is_presolved_one[j] == 1)
        take_column(prover.pool.columns, j, -1, bound.presolved, bound.presolved_negative);
    bound.is_presolved_one[j] = 0;
}

WalkBoundAnswer walk_bound_at(const Prover& prover, const WalkBound& walk_bound, int j, int bound) {
    const RowStore& rows = prover.pool.rows;
    const SparseColumns& columns = prover.pool.columns;
    WalkBoundAnswer answer;
    // Feasible on the prover's rows: left to the call's tree.
    if (negative_with(columns, j, walk_bound.slack, walk_bound.negative_rows) == 0)
        return answer;
    // With the presolve's ones too, the call's test leaves it to its tree too.
    const bool is_presolved_feasible =
        walk_bound.is_presolved_one[j] == 1
            ? walk_bound.presolved_negative == 0
            : negative_with(columns, j, walk_bound.presolved, walk_bound.presolved_negative) == 0;
    const long long gap = static_cast<long long>(bound) - (walk_bound.z + rows.c[j]);
    answer.is_cut = gap <= 0;
    answer.is_settled = answer.is_cut && !is_presolved_feasible;
    if (answer.is_cut)
        return answer;
    // The places 1..below hold the columns of c_k < gap; j, which N + j sets, among them or not.
    const auto first = walk_bound.cost.begin();
    const int below =
        static_cast<int>(std::lower_bound(first, first + rows.n, gap,
                                          [](int cost, long long limit) { return cost < limit; }) -
                         first);
    const Wide base = wide_sum(walk_bound.base, walk_bound.r[j]);
    Wide value = wide_sum(base, prefix_sum(walk_bound.value, below));
    Wide feasibility = wide_sum(base, prefix_sum(walk_bound.feasible, below));
    if (walk_bound.place[j] <= below) {
        value = wide_difference(value, negative_part(walk_bound.d[j]));
        feasibility = wide_difference(feasibility, negative_part(walk_bound.r[j]));
    }
    answer.has_sums = true;
    answer.value = value;
    answer.limit = wide_product(walk_bound.scale, gap - 1);
    answer.is_cut = wide_less(Wide{}, feasibility) || wide_less(answer.limit, value);
    answer.is_settled = answer.is_cut && !is_presolved_feasible;
    return answer;
}

} // namespace zoip

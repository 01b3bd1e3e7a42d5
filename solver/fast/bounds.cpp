// The exact bounds of the fast search and the policy of which to try. A node may be fathomed
// when no completion of it is feasible with an added cost below gap = z* - z, since the
// incumbent changes only on a strictly better value. Each bound proves that from a relaxation;
// costs are integers, so a relaxed cost above gap - 1 is enough. Every comparison is exact
// integer arithmetic: a multiplier may be poor, never wrong.
#include "solver/fast/fast.hpp"
#include "solver/wide.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// Branches the 0/1 cover question may take on one row before it gives up.
constexpr int row_budget = 500;
constexpr int surrogate_budget = 500;
// One surrogate row per depth costs about 2n + m numbers; past this many in all, one is kept.
constexpr long long surrogate_entry_limit = 4'000'000;

// A demand that every better completion must meet: sum w[j] y[j] >= amount over the unfixed
// variables of `order`, with w[j] > 0 given by weight_of.
template <typename Weight> struct Demand {
    const int* order; // the variables that can take part, cheapest per unit of weight first
    int count;        // entries of order
    Weight weight_of; // w[j] of variable j
    long long amount; // what the completion must reach
    int budget;       // branches the 0/1 question may take; 0 asks only the fractional one
};

// The items of a demand that a better completion may use, ordered by cost per unit, with
// prefix sums of their weights and costs, so the fractional bound of any suffix is a binary
// search away. By the reader's magnitude bound the weights of a row add up to less than 2^55
// and the costs to less than 2^31: sums fit in 64 bits, and only products need the 128 bits
// of 'wide.hpp'.
struct Cover {
    const long long* weight;       // [k] weight of item k, > 0
    const long long* cost;         // [k] cost of item k
    const long long* total_weight; // [k] sum of the weights of items before k
    const long long* total_cost;   // [k] sum of the costs of items before k
    int count;
};

// The first item t from `first` on whose prefix, with it, meets the demand; cover.count when
// all of them together fall short.
int critical_item(const Cover& cover, int first, long long demand) {
    const long long base = cover.total_weight[first];
    if (cover.total_weight[cover.count] - base < demand)
        return cover.count;
    int low = first;
    int high = cover.count - 1;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (cover.total_weight[mid + 1] - base >= demand)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// The cheapest fractional way to meet `demand` with the items from `first` on: true when it
// costs more than gap - 1 or cannot be done.
bool fractional_too_costly(const Cover& cover, int first, long long demand, long long gap) {
    const int t = critical_item(cover, first, demand);
    if (t == cover.count)
        return true;
    const long long spent = cover.total_cost[t] - cover.total_cost[first];
    const long long rest = demand - (cover.total_weight[t] - cover.total_weight[first]);
    const long long w = cover.weight[t];
    return wide_less(wide_product(gap - 1, w),
                     wide_sum(wide_product(spent, w), wide_product(cover.cost[t], rest)));
}

// The same question for 0/1 choices: true when it is proven that no subset of the items from
// `first` on meets `demand` at a cost below gap. Branches on the items in order, bounded by
// the fractional cover; gives up (false) when the budget of branches runs out. Taking the
// first item is what the fractional cover does too, so that branch keeps its parent's bound.
bool integer_too_costly(const Cover& cover, int first, long long demand, long long gap, int& budget,
                        bool bound_checked) {
    if (demand <= 0)
        return gap <= 0;
    if (first == cover.count)
        return true;
    if (--budget < 0)
        return false;
    if (!bound_checked && fractional_too_costly(cover, first, demand, gap))
        return true;
    if (cover.cost[first] < gap &&
        !integer_too_costly(cover, first + 1, demand - cover.weight[first], gap - cover.cost[first],
                            budget, cover.weight[first] < demand))
        return false;
    return integer_too_costly(cover, first + 1, demand, gap, budget, false);
}

// The items of the demand: its unfixed variables cheaper than the gap (any other one alone
// would cost the gap), in the workspace's cover arrays.
template <typename Weight>
Cover collect_items(const Problem& problem, const Solution& node, Workspace& work,
                    const Demand<Weight>& demand, long long gap) {
    int count = 0;
    work.cover_total_weight[0] = 0;
    work.cover_total_cost[0] = 0;
    for (int k = 0; k < demand.count; ++k) {
        const int j = demand.order[k];
        if (!is_unfixed(node, j) || problem.c[j] >= gap)
            continue;
        work.cover_weight[count] = demand.weight_of(j);
        work.cover_cost[count] = problem.c[j];
        work.cover_total_weight[count + 1] =
            work.cover_total_weight[count] + work.cover_weight[count];
        work.cover_total_cost[count + 1] = work.cover_total_cost[count] + problem.c[j];
        ++count;
    }
    return {work.cover_weight.data(), work.cover_cost.data(), work.cover_total_weight.data(),
            work.cover_total_cost.data(), count};
}

// Whether the demand cannot be met below the gap: the cheap fractional question first, then
// the 0/1 one within the demand's budget.
template <typename Weight>
bool cover_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                      const Demand<Weight>& demand, long long gap) {
    const Cover cover = collect_items(problem, node, work, demand, gap);
    if (fractional_too_costly(cover, 0, demand.amount, gap))
        return true;
    int budget = demand.budget;
    return budget > 0 && integer_too_costly(cover, 0, demand.amount, gap, budget, true);
}

// The surrogate row of the current multipliers, scaled to integers with the largest 2^24:
// with the reader's magnitude bound every weight and right-hand side stays below 2^55.
void build_surrogate_row(const Problem& problem, const Workspace& work, SurrogateRow& row) {
    const auto& multiplier = work.lp.multiplier;
    double largest = 0;
    for (int i = 1; i <= work.m; ++i)
        largest = std::max(largest, multiplier[i]);
    row.count = 0;
    row.is_built = largest > 0;
    if (!row.is_built)
        return;
    for (int i = 1; i <= work.m; ++i)
        row.scaled[i] = multiplier[i] > 0 ? std::llround(multiplier[i] / largest * 16777216.0) : 0;
    row.used_count = 0;
    for (int i = 1; i <= work.m; ++i)
        if (row.scaled[i] != 0)
            row.used[row.used_count++] = i;
    if (work.matrix.is_sparse) {
        // Row by row, over the rows with a multiplier: the LP's duals are mostly zero.
        std::fill(row.weight, row.weight + work.n + 1, 0LL);
        for (int u = 0; u < row.used_count; ++u) {
            const int i = row.used[u];
            for (int k = work.matrix.row_begin[i]; k < work.matrix.row_begin[i + 1]; ++k) {
                const int j = work.matrix.nonzero_column[k];
                row.weight[j] += row.scaled[i] * column_of(work, j)[i];
            }
        }
    } else {
        const long long* scaled = row.scaled;
        for (int j = 1; j <= work.n; ++j) {
            const int* column = column_of(work, j);
            long long w = 0;
            for (int i = 1; i <= work.m; ++i)
                w += scaled[i] * column[i];
            row.weight[j] = w;
        }
    }
    for (int j = 1; j <= work.n; ++j)
        if (row.weight[j] < 0)
            row.order[row.count++] = j;
    const auto& c = problem.c;
    const auto& weight = row.weight;
    std::sort(row.order, row.order + row.count, [&](int p, int q) {
        const Wide lhs = wide_product(c[p], -weight[q]);
        const Wide rhs = wide_product(c[q], -weight[p]);
        return lhs != rhs ? wide_less(lhs, rhs) : p < q;
    });
}

// Any completion y of the node keeps every row: sum a[i][j] y[j] <= slack[i]. Adding the rows
// with multipliers u >= 0 gives sum w[j] y[j] <= sum u[i] slack[i], which y keeps whatever u
// is; with a negative right-hand side it is a demand on the variables of negative weight.
bool surrogate_row_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                              long long gap, const SurrogateRow& row) {
    if (!row.is_built)
        return false;
    long long rhs = 0;
    for (int u = 0; u < row.used_count; ++u)
        rhs += row.scaled[row.used[u]] * problem.slack[row.used[u]];
    if (rhs >= 0)
        return false;
    const auto& weight = row.weight;
    const auto weight_of = [&](int j) { return -weight[j]; };
    return cover_too_costly(
        problem, node, work,
        Demand<decltype(weight_of)>{row.order, row.count, weight_of, -rhs, surrogate_budget}, gap);
}

// A completion better than the incumbent uses only unfixed variables cheaper than the gap, so
// each violated row must be repaired by those alone: the textbook's third test over fewer
// variables. It holds for any multipliers, since it uses none.
bool improving_rows_unreachable(const Problem& problem, const Solution& node, Workspace& work,
                                long long gap) {
    // helping_sum without the unfixed variables too costly to use, found from the costly end.
    bool any_costly = false;
    for (int i = 1; i <= work.m; ++i)
        work.improving_sum[i] = work.helping_sum[i];
    for (int k = work.n - 1; k >= 0; --k) {
        const int j = work.by_cost[k];
        if (problem.c[j] < gap)
            break;
        if (!is_unfixed(node, j))
            continue;
        any_costly = true;
        for_each_entry(work, j, [&](int i, int a) {
            if (a < 0)
                work.improving_sum[i] -= a;
        });
    }
    if (!any_costly)
        return false;
    for (int i = 1; i <= work.m; ++i)
        if (problem.slack[i] - work.improving_sum[i] < 0)
            return true;
    return false;
}

// A violated row i alone: any completion y keeps sum a[i][j] y[j] <= slack[i] < 0, a demand of
// -slack[i] on the variables with a[i][j] < 0. The row is one surrogate with the multiplier 1
// on it and 0 elsewhere, so it is valid on its own; the cheapest way to meet it bounds the cost.
bool row_repair_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                           long long gap) {
    for (int i = 1; i <= work.m; ++i) {
        if (problem.slack[i] >= 0)
            continue;
        const auto& row = problem.a[i];
        const auto weight_of = [&](int j) { return -static_cast<long long>(row[j]); };
        const int begin = work.repair_begin[i];
        const Demand<decltype(weight_of)> demand{
            work.repair_order.data() + begin, work.repair_begin[i + 1] - begin, weight_of,
            -static_cast<long long>(problem.slack[i]), row_budget};
        if (cover_too_costly(problem, node, work, demand, gap))
            return true;
    }
    return false;
}

// The surrogate bound, with the multipliers of the LP of some node. The multipliers of other
// nodes are as valid here as any: try the last ones, then those of the parent's and the
// grandparent's depths; solve this node's LP only when no known LP solution fits it (one that
// fits shows that its LP cannot fathom it either).
bool surrogate_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap) {
    if (known_solution_fits(problem, node, work, gap))
        return false;
    const int slots = static_cast<int>(work.surrogate.size());
    const int here = slots > 1 ? node.depth : 0;
    if (work.last_surrogate >= 0 &&
        surrogate_row_too_costly(problem, node, work, gap, work.surrogate[work.last_surrogate]))
        return true;
    for (int up = here - 1; up >= 0 && up >= here - 2; --up)
        if (up != work.last_surrogate &&
            surrogate_row_too_costly(problem, node, work, gap, work.surrogate[up]))
            return true;
    if (!estimate_multipliers(problem, node, work, gap))
        return false;
    build_surrogate_row(problem, work, work.surrogate[here]);
    work.last_surrogate = here;
    return surrogate_row_too_costly(problem, node, work, gap, work.surrogate[here]);
}

} // namespace

bool allocate_bounds(const Problem& problem, Workspace& work) {
    const int n = problem.n;
    const int m = problem.m;
    const long long slot_size = 2LL * n + m + 3;
    const bool per_depth = work.lp.rows > 0 && (n + 1LL) * slot_size <= surrogate_entry_limit;
    return try_allocate([&] {
        const std::size_t slots = work.lp.rows == 0 ? 0 : per_depth ? n + 1 : 1;
        SurrogateSlots& store = work.surrogate_slots;
        store.scaled = ZeroedArray<long long>(slots * (m + 1));
        store.used = ZeroedArray<int>(slots * m);
        store.weight = ZeroedArray<long long>(slots * (n + 1));
        store.order = ZeroedArray<int>(slots * n);
        work.surrogate.assign(slots, SurrogateRow{});
        for (std::size_t k = 0; k < slots; ++k) {
            SurrogateRow& row = work.surrogate[k];
            row.scaled = store.scaled.data() + k * (m + 1);
            row.used = store.used.data() + k * m;
            row.weight = store.weight.data() + k * (n + 1);
            row.order = store.order.data() + k * n;
        }
        work.cover_weight.resize(n);
        work.cover_cost.resize(n);
        work.cover_total_weight.resize(n + 1);
        work.cover_total_cost.resize(n + 1);
    });
}

Fathom no_completion_improves(const Problem& problem, const Solution& node, Workspace& work,
                              long long gap) {
    if (improving_rows_unreachable(problem, node, work, gap))
        return Fathom::improving_rows;
    // With two rows or more and the LP at hand, the surrogate row subsumes the single rows.
    if (work.lp.rows >= 2)
        return surrogate_too_costly(problem, node, work, gap) ? Fathom::surrogate : Fathom::open;
    return row_repair_too_costly(problem, node, work, gap) ? Fathom::row_repair : Fathom::open;
}

} // namespace zoip

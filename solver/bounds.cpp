// Output-preserving fathoming. The incumbent changes only on a strictly better value, so a
// node may be fathomed whenever no completion of it can be feasible with an objective below
// z*, that is with added cost below gap = z* - z. Each test proves that from a relaxation;
// costs are integers, so a relaxed cost above gap - 1 is enough. Every comparison is done in
// exact integer arithmetic: a multiplier may be poor, never wrong.
#include "solver/fast.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

__extension__ typedef __int128 wide;

// Branches the 0/1 cover question may take on one row before it gives up.
constexpr int row_budget = 500;
constexpr int surrogate_budget = 500;

bool is_unfixed(const Solution& node, int j) {
    return node.is_free[j] == 1 && node.x[j] == 0;
}

// A row sum w[j] y[j] >= demand that every better completion must meet. The items are the
// variables that can take part, ordered by cost per unit, with prefix sums of their weights
// and costs, so the fractional bound of any suffix is a binary search away. By the reader's
// magnitude bound the weights of a row add up to less than 2^55 and the costs to less than
// 2^31: sums fit in 64 bits, and only products need 128.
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
    const wide spent = cover.total_cost[t] - cover.total_cost[first];
    const wide rest = demand - (cover.total_weight[t] - cover.total_weight[first]);
    const wide w = cover.weight[t];
    return spent * w + cover.cost[t] * rest > static_cast<wide>(gap - 1) * w;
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

// Keeps from `order` the unfixed variables cheaper than the gap (any other one alone would
// cost the gap), then asks both questions, the cheap one first.
template <typename Weight>
bool cover_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                      const int* order, int order_count, Weight weight_of, long long demand,
                      long long gap, int budget) {
    int count = 0;
    work.cover_total_weight[0] = 0;
    work.cover_total_cost[0] = 0;
    for (int k = 0; k < order_count; ++k) {
        const int j = order[k];
        if (!is_unfixed(node, j) || problem.c[j] >= gap)
            continue;
        work.cover_weight[count] = weight_of(j);
        work.cover_cost[count] = problem.c[j];
        work.cover_total_weight[count + 1] =
            work.cover_total_weight[count] + work.cover_weight[count];
        work.cover_total_cost[count + 1] = work.cover_total_cost[count] + problem.c[j];
        ++count;
    }
    const Cover cover{work.cover_weight.data(), work.cover_cost.data(),
                      work.cover_total_weight.data(), work.cover_total_cost.data(), count};
    if (fractional_too_costly(cover, 0, demand, gap))
        return true;
    return budget > 0 && integer_too_costly(cover, 0, demand, gap, budget, true);
}

// The surrogate row of the current multipliers, scaled to integers with the largest 2^24:
// with the reader's magnitude bound every weight and right-hand side stays below 2^55.
void build_surrogate_row(const Problem& problem, const Workspace& work, SurrogateRow& row) {
    double largest = 0;
    for (int i = 0; i < work.lp_rows; ++i)
        largest = std::max(largest, work.multiplier[i]);
    row.count = 0;
    row.is_built = largest > 0;
    if (!row.is_built)
        return;
    for (int i = 1; i <= work.m; ++i)
        row.scaled[i] = std::llround(std::max(0.0, work.multiplier[i - 1]) / largest * 16777216.0);
    for (int j = 1; j <= work.n; ++j) {
        const int* column = &work.column[static_cast<std::size_t>(j) * work.m];
        long long w = 0;
        for (int i = 0; i < work.m; ++i)
            w += row.scaled[i + 1] * column[i];
        row.weight[j] = w;
        if (w < 0)
            row.order[row.count++] = j;
    }
    const auto& c = problem.c;
    const auto& weight = row.weight;
    std::sort(row.order.begin(), row.order.begin() + row.count, [&](int p, int q) {
        const wide lhs = static_cast<wide>(c[p]) * -weight[q];
        const wide rhs = static_cast<wide>(c[q]) * -weight[p];
        return lhs != rhs ? lhs < rhs : p < q;
    });
}

bool surrogate_row_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                              long long gap, const SurrogateRow& row) {
    if (!row.is_built)
        return false;
    long long rhs = 0;
    for (int i = 1; i <= work.m; ++i)
        rhs += row.scaled[i] * problem.slack[i];
    if (rhs >= 0)
        return false;
    const auto& weight = row.weight;
    return cover_too_costly(
        problem, node, work, row.order.data(), row.count, [&](int j) { return -weight[j]; }, -rhs,
        gap, surrogate_budget);
}

// Keeps an LP solution that fits a node at `depth`, for the nodes below it: the one reached
// by a backtrack often fits its parent's solution, not the last one solved deeper down.
void keep_relaxed(Workspace& work, int depth, const double* relaxed) {
    if (work.has_kept.empty())
        return;
    const auto slot = static_cast<std::size_t>(depth) * (work.n + 1);
    std::copy(relaxed, relaxed + work.n + 1, work.kept.begin() + slot);
    work.has_kept[depth] = 1;
}

// Whether the last LP solution, or the one kept for the parent's depth, fits this node.
bool fitting_solution_known(const Problem& problem, const Solution& node, Workspace& work,
                            long long gap) {
    const int depth = node.depth;
    if (work.has_relaxed && relaxed_solution_fits(problem, node, work, gap, work.relaxed.data())) {
        keep_relaxed(work, depth, work.relaxed.data());
        return true;
    }
    if (depth == 0 || work.has_kept.empty() || work.has_kept[depth - 1] == 0)
        return false;
    const double* parent = &work.kept[static_cast<std::size_t>(depth - 1) * (work.n + 1)];
    if (!relaxed_solution_fits(problem, node, work, gap, parent))
        return false;
    std::copy(parent, parent + work.n + 1, work.relaxed.begin());
    work.has_relaxed = true;
    keep_relaxed(work, depth, parent);
    return true;
}

} // namespace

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
        const int* column = &work.column[static_cast<std::size_t>(j) * work.m];
        for (int i = 0; i < work.m; ++i)
            if (column[i] < 0)
                work.improving_sum[i + 1] -= column[i];
    }
    if (!any_costly)
        return false;
    for (int i = 1; i <= work.m; ++i)
        if (problem.slack[i] - work.improving_sum[i] < 0)
            return true;
    return false;
}

bool row_repair_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                           long long gap) {
    for (int i = 1; i <= work.m; ++i) {
        if (problem.slack[i] >= 0)
            continue;
        const auto& row = problem.a[i];
        const int begin = work.repair_begin[i];
        if (cover_too_costly(
                problem, node, work, work.repair_order.data() + begin,
                work.repair_begin[i + 1] - begin,
                [&](int j) { return -static_cast<long long>(row[j]); },
                -static_cast<long long>(problem.slack[i]), gap, row_budget))
            return true;
    }
    return false;
}

bool surrogate_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap) {
    if (fitting_solution_known(problem, node, work, gap))
        return false;
    // The multipliers of other nodes are as valid here as any: try the last ones, then those
    // of the parent's and the grandparent's depths, before solving.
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
    if (work.has_relaxed)
        keep_relaxed(work, node.depth, work.relaxed.data());
    build_surrogate_row(problem, work, work.surrogate[here]);
    work.last_surrogate = here;
    return surrogate_row_too_costly(problem, node, work, gap, work.surrogate[here]);
}

} // namespace zoip

// Output-preserving fathoming. The incumbent changes only on a strictly better value, so a
// node may be fathomed whenever no completion of it can be feasible with an objective below
// z*, that is with added cost below gap = z* - z. Each test proves that from a relaxation;
// costs are integers, so a relaxed cost above gap - 1 is enough. Every comparison is done in
// exact integer arithmetic: a multiplier may be poor, never wrong.
#include "solver/solver.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

__extension__ typedef __int128 wide;

bool is_unfixed(const Solution& node, int j) {
    return node.is_free[j] == 1 && node.x[j] == 0;
}

// A variable whose cost alone reaches the gap cannot be part of a better completion.
bool can_improve(const Problem& problem, const Solution& node, int j, long long gap) {
    return is_unfixed(node, j) && problem.c[j] < gap;
}

// The cheapest fractional way to raise sum w[j] y[j] by `demand`, over `count` items already
// ordered by cost per unit; true when it costs more than gap - 1 or cannot be done.
template <typename Weight>
bool cover_too_costly(const Problem& problem, const int* item, int count, Weight weight_of,
                      wide demand, long long gap) {
    wide spent = 0;
    for (int k = 0; k < count; ++k) {
        const int j = item[k];
        const wide w = weight_of(j);
        const wide c = problem.c[j];
        if (w >= demand)
            return spent * w + c * demand > static_cast<wide>(gap - 1) * w;
        spent += c;
        demand -= w;
        if (spent > gap - 1)
            return true;
    }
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
        int count = 0;
        for (int k = work.repair_begin[i]; k < work.repair_begin[i + 1]; ++k)
            if (can_improve(problem, node, work.repair_order[k], gap))
                work.items[count++] = work.repair_order[k];
        const auto& row = problem.a[i];
        if (cover_too_costly(
                problem, work.items.data(), count,
                [&](int j) { return -static_cast<wide>(row[j]); },
                -static_cast<wide>(problem.slack[i]), gap))
            return true;
    }
    return false;
}

bool surrogate_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap) {
    if (work.m < 2 || !estimate_multipliers(problem, node, work, gap))
        return false;
    // Integer multipliers, the largest 2^24: with the reader's magnitude bound every weight and
    // the right-hand side stay below 2^55.
    double largest = 0;
    for (int i = 0; i < work.lp_rows; ++i)
        largest = std::max(largest, work.multiplier[i]);
    if (!(largest > 0))
        return false;
    for (int i = 1; i <= work.m; ++i)
        work.scaled[i] = std::llround(std::max(0.0, work.multiplier[i - 1]) / largest * 16777216.0);

    long long rhs = 0;
    for (int i = 1; i <= work.m; ++i)
        rhs += work.scaled[i] * problem.slack[i];
    if (rhs >= 0)
        return false;
    int count = 0;
    for (int j = 1; j <= work.n; ++j) {
        if (!can_improve(problem, node, j, gap))
            continue;
        const int* column = &work.column[static_cast<std::size_t>(j) * work.m];
        long long w = 0;
        for (int i = 0; i < work.m; ++i)
            w += work.scaled[i + 1] * column[i];
        work.weight[j] = w;
        if (w < 0)
            work.items[count++] = j;
    }
    const auto& c = problem.c;
    const auto& weight = work.weight;
    std::sort(work.items.begin(), work.items.begin() + count, [&](int p, int q) {
        const wide lhs = static_cast<wide>(c[p]) * -weight[q];
        const wide rhs_ = static_cast<wide>(c[q]) * -weight[p];
        return lhs != rhs_ ? lhs < rhs_ : p < q;
    });
    return cover_too_costly(
        problem, work.items.data(), count, [&](int j) { return -static_cast<wide>(weight[j]); },
        -static_cast<wide>(rhs), gap);
}

} // namespace zoip

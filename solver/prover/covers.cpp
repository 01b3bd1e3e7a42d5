// Lifted knapsack covers of the pool's rows: a row a x <= b of 0-1 variables is a knapsack in
// literals, and a set C of its literals that weighs more than its capacity has at most
// k = |C| - 1 of them at 1 at every point of the row; each other literal of the row takes the
// largest coefficient that keeps the cut valid, proven by a knapsack over the row.
#include "solver/prover/prover.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// A weight no set of literals reaches: above the sum of n coefficients of 31 bits.
constexpr long long no_weight = 0x3fffffffffffffffLL;

// The exact proof of "the coefficients of the literals member[0..count) sum to at most k at
// every point of row i": the lightest set of them whose coefficients reach k + 1 weighs more
// than the row's capacity. A 0-1 knapsack by dynamic programming over the coefficients' sum
// (capped at k + 1), in 64-bit integers; uses pool.least_weight.
bool proves_at_most(CutPool& pool, int i, int count, int k) {
    if (k < 0 || k + 2 > static_cast<int>(pool.least_weight.size()))
        return false;
    const RowStore& rows = pool.rows;
    const RowsView view = view_of(rows);
    auto& least = pool.least_weight;
    const long long capacity = row_capacity(view, i);
    std::fill(least.begin(), least.begin() + k + 2, no_weight);
    least[0] = 0;
    // No sum passes `reach` (the coefficients added, at most k + 1): every least[v] past it
    // is no_weight, so the loop starts there.
    int reach = 0;
    for (int t = 0; t < count; ++t) {
        const long long w = literal_weight(view, i, pool.member[t]);
        const int alpha = pool.coefficient[t];
        if (alpha <= 0)
            return false;
        for (int v = std::min(k, reach); v >= 0; --v)
            if (least[v] != no_weight) {
                const int u = std::min(k + 1, v + alpha);
                least[u] = std::min(least[u], least[v] + w);
            }
        reach = std::min(k + 1, reach + alpha);
    }
    return least[k + 1] > capacity;
}

} // namespace

// A minimal cover of row i among its literals of positive value, the cheapest to be 1 at the
// point first, lifted sequentially over the row's other literals, and with `lifts_down` its
// members at 1 lifted down (none: no cut); added when violated and proven. Returns whether it
// added one.
bool separate_cover(CutPool& pool, int i, bool lifts_down) {
    const RowStore& rows = pool.rows;
    const RowsView view = view_of(rows);
    const int n = rows.n;
    const long long capacity = row_capacity(view, i);
    int count = 0;
    for (int j = 1; j <= n; ++j) {
        const int a = rows.a[i][j];
        const int l = a > 0 ? j - 1 : n + j - 1;
        if (a != 0 && pool.value[l] > 1e-9)
            pool.order[count++] = l;
    }
    // Literals by (1 - value) / weight: those the point already has at 1 cost nothing.
    const auto cheaper = [&](int p, int q) {
        const double wp = static_cast<double>(literal_weight(view, i, p));
        const double wq = static_cast<double>(literal_weight(view, i, q));
        const double cp = (1.0 - pool.value[p]) * wq;
        const double cq = (1.0 - pool.value[q]) * wp;
        return cp != cq ? cp < cq : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + count, cheaper);
    long long total = 0;
    int size = 0;
    while (size < count && total <= capacity)
        total += literal_weight(view, i, pool.order[size++]);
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
        const long long w = literal_weight(view, i, l);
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
            room -= literal_weight(view, i, l);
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
    // least[v]: the least weight of the members whose coefficients sum to v or more; no sum
    // passes `reach` (the coefficients added, at most top), so every least[v] past it is
    // no_weight and the loops stop there.
    auto& least = pool.least_weight;
    const int top = static_cast<int>(least.size()) - 1;
    std::fill(least.begin(), least.end(), no_weight);
    least[0] = 0;
    int reach = 0;
    const auto add_to_knapsack = [&](long long w, int alpha) {
        for (int v = reach; v >= 0; --v)
            if (least[v] != no_weight) {
                const int u = std::min(top, v + alpha);
                least[u] = std::min(least[u], least[v] + w);
            }
        reach = std::min(top, reach + alpha);
    };
    // The largest sum of coefficients that fits in `space`, -1 when none does; `top` when the
    // knapsack is too short to tell.
    const auto best_sum = [&](long long space) {
        if (space >= no_weight)
            return top;
        int reached = -1;
        for (int v = 0; v <= reach; ++v)
            if (least[v] <= space)
                reached = v;
        return reached;
    };
    for (int t = 0; t < members; ++t)
        add_to_knapsack(literal_weight(view, i, pool.member[t]), 1);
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
        const long long wp = literal_weight(view, i, p);
        const long long wq = literal_weight(view, i, q);
        return wp != wq ? wp > wq : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + others, first_lifted);
    bool is_short = false;
    const auto lift_up = [&](int l) {
        const long long w = literal_weight(view, i, l);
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
        const long long w = literal_weight(view, i, l);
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

} // namespace zoip

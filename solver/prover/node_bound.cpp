// The prover's node tests in exact integers: feasibility, a violated row that the unfixed
// variables cannot repair, and the Lagrangian bound from the LP's rounded duals, computed in
// 128 bits, with the reduced-cost fixing its sums prove; and the rounding of a node's LP
// solution into an assignment for the heuristic.
#include "solver/prover/prover.hpp"
#include "solver/wide.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// The largest integer multiplier (2^52: the LP's multipliers keep all their bits, so that a
// small one on a row of large coefficients is not lost to rounding), and of the cost scale K
// (2^62): every product and sum fits in the 128 bits of wide.hpp.
constexpr double multiplier_scale = 4503599627370496.0;
constexpr double cost_scale_limit = 4611686018427387904.0;

} // namespace

bool is_feasible_node(int m, const std::vector<int>& slack) {
    for (int i = 1; i <= m; ++i)
        if (slack[i] < 0)
            return false;
    return true;
}

// A feasible node: nothing below it is cheaper. Offered to the best after the exact check on
// the normal form's own rows. With a point store, a node of the best value goes there too, as
// a witness.
void offer_node(const Problem& problem, Prover& p) {
    const bool is_kept = p.points != nullptr && p.z == p.best.z;
    if ((p.z >= p.best.z && !is_kept) || !is_feasible_assignment(problem, p.node.x))
        return;
    if (p.z < p.best.z) {
        p.best.z = static_cast<int>(p.z);
        p.best.x.assign(p.node.x.begin(), p.node.x.begin() + problem.n + 1);
    }
    if (p.points != nullptr)
        keep_point(*p.points, problem.n, p.node.x, p.best.z);
}

// A violated row that the unfixed variables cheaper than the gap cannot repair.
bool has_unreachable_row(const RowStore& problem, const SparseColumns& columns, Prover& p,
                         long long gap) {
    auto& reach = p.scaled;
    for (int i = 1; i <= problem.m; ++i)
        reach[i] = p.node_slack[i];
    for (int j = 1; j <= problem.n; ++j) {
        if (!is_unfixed(p.node, j) || problem.c[j] >= gap)
            continue;
        for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
            if (columns.value[k] < 0)
                reach[columns.row[k]] -= columns.value[k];
    }
    for (int i = 1; i <= problem.m; ++i)
        if (reach[i] < 0)
            return true;
    return false;
}

namespace {

Wide negative_part(Wide v) {
    return wide_less(v, Wide{}) ? v : Wide{};
}

} // namespace

// The integer multipliers u_i of the exact bound and the cost scale K: the LP's multipliers
// times one factor, rounded, so that K c + u A keeps their ratio.
long long scale_multipliers(const std::vector<double>& multiplier, int m,
                            std::vector<long long>& scaled) {
    double largest = 0;
    for (int i = 1; i <= m; ++i)
        largest = std::max(largest, multiplier[i]);
    long long scale = 1;
    for (int i = 1; i <= m; ++i)
        scaled[i] = 0;
    if (largest > 0) {
        // One factor for the multipliers and the costs, so that K c + u A keeps the LP's ratio.
        const double factor = std::min(multiplier_scale / largest, cost_scale_limit);
        for (int i = 1; i <= m; ++i)
            scaled[i] = std::llround(std::max(0.0, multiplier[i]) * factor);
        scale = std::llround(factor);
    }
    return scale;
}

// The exact Lagrangian bound from the LP's multipliers; fills p.reduced for the unfixed j
// cheaper than the gap. Products are exact in 128 bits (wide.hpp) on every platform.
Bound exact_bound(const RowStore& problem, const SparseColumns& columns, Prover& p, long long gap) {
    const long long scale = scale_multipliers(p.lp.multiplier, problem.m, p.scaled);
    Wide base{};
    for (int i = 1; i <= problem.m; ++i)
        base = wide_sum(base, wide_product(-p.scaled[i], p.node_slack[i]));
    Wide feasibility = base;
    Wide value = base;
    for (int j = 1; j <= problem.n; ++j) {
        p.reduced[j] = Wide{};
        if (!is_unfixed(p.node, j) || problem.c[j] >= gap)
            continue;
        Wide r{};
        for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
            r = wide_sum(r, wide_product(p.scaled[columns.row[k]], columns.value[k]));
        feasibility = wide_sum(feasibility, negative_part(r));
        const Wide d = wide_sum(wide_product(scale, problem.c[j]), r);
        p.reduced[j] = d;
        value = wide_sum(value, negative_part(d));
    }
    Bound bound;
    bound.value = value;
    bound.limit = wide_product(scale, gap - 1);
    bound.scale = scale;
    bound.is_cut = wide_less(Wide{}, feasibility) || wide_less(bound.limit, value);
    return bound;
}

// Reduced-cost fixing: a variable whose other value alone lifts the bound above the limit
// takes this value in every completion that beats the best. Returns how many were fixed.
int fix_by_reduced_costs(RowStore& problem, const SparseColumns& columns, Prover& p,
                         const Bound& bound, long long gap) {
    int count = 0;
    for (int j = 1; j <= problem.n; ++j) {
        if (!is_unfixed(p.node, j) || problem.c[j] >= gap)
            continue;
        const Wide d = p.reduced[j];
        const bool is_negative = wide_less(d, Wide{});
        // At 1 a variable of d >= 0 adds d to the bound; at 0 one of d < 0 adds -d.
        if (!is_negative && wide_less(bound.limit, wide_sum(bound.value, d)))
            p.implied[count++] = -j;
        else if (is_negative && wide_less(wide_sum(bound.limit, d), bound.value))
            p.implied[count++] = j;
    }
    for (int k = 0; k < count; ++k) {
        const int entry = p.implied[k];
        push_decision(problem, columns, p, entry < 0 ? -entry : entry, entry < 0 ? 0 : 1, true);
    }
    return count;
}

// The LP's solution with the node's ones added, as the heuristic's guide.
void round_node_solution(const Problem& problem, const SparseColumns& columns, Heuristic& h,
                         Prover& p) {
    auto& guide = p.lp.solution;
    for (int j = 1; j <= problem.n; ++j)
        if (p.node.x[j] == 1)
            guide[j] = 1.0;
    improve_from(problem, columns, h, guide.data(), p.best);
}

} // namespace zoip

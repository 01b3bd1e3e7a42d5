// The prover's branching choice: the most fractional variable of the node's LP, or pseudo-costs
// (the LP bound's rise per unit moved, summed per variable and side) with strong branching on
// the candidates whose pseudo-costs are not yet reliable: each child solved and bounded
// exactly, then undone, a child proven empty forcing the other side.
#include "solver/prover/prover.hpp"
#include "solver/wide.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// Strong branching: variables solved both ways at one node at most, and the solves of each
// side after which a variable's pseudo-cost is taken as reliable.
constexpr int strong_candidates = 8;
constexpr int reliability = 1;
// The sparse LP's iterations per strong branching child at most: a child's bound is an estimate
// that need not be reached, and a solve stopped short still bounds the child exactly.
constexpr int probe_iterations = 100;

} // namespace

// The variable to branch on: the most fractional in the LP's solution, else the first
// unfixed one cheaper than the gap with a negative coefficient in a violated row. 0 when no
// variable can help.
int branching_variable(const RowStore& problem, const SparseColumns& columns, const Prover& p,
                       long long gap, bool has_solution) {
    int best = 0;
    double best_distance = 1e-6;
    if (has_solution) {
        for (int j = 1; j <= problem.n; ++j) {
            if (!is_unfixed(p.node, j) || problem.c[j] >= gap)
                continue;
            const double y = p.lp.solution[j];
            const double distance = std::min(y, 1.0 - y);
            if (distance > best_distance) {
                best_distance = distance;
                best = j;
            }
        }
        if (best != 0)
            return best;
    }
    for (int j = 1; j <= problem.n; ++j) {
        if (!is_unfixed(p.node, j) || problem.c[j] >= gap)
            continue;
        for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
            if (columns.value[k] < 0 && p.node_slack[columns.row[k]] < 0)
                return j;
    }
    return 0;
}

namespace {

// The LP's objective at its last solution, fixed ones included (the constant term left out).
double lp_objective(const RowStore& problem, const Prover& p) {
    double value = 0;
    for (int j = 1; j <= problem.n; ++j)
        value += problem.c[j] * p.lp.solution[j];
    return value;
}

// How much a child's LP bound rises over its parent's; `infeasible_rise` when the child's LP
// has no solution, none (negative) when its solve stopped short.
constexpr double infeasible_rise = 1e12;

// What strong branching found out about one side of a variable.
struct Side {
    bool is_empty = false; // the exact bound proves that the child holds nothing better
    double rise = -1;      // its LP bound over the parent's; negative: unknown
};

// The child x[j] = value solved and bounded exactly, then undone.
Side probe_child(RowStore& problem, const SparseColumns& columns, Prover& p, int j, int value,
                 double parent_bound) {
    push_decision(problem, columns, p, j, value, true);
    Side side;
    const long long gap = static_cast<long long>(p.best.z) - p.z;
    if (gap <= 0 || has_unreachable_row(problem, columns, p, gap)) {
        side.is_empty = true;
    } else {
        const bool is_sparse = p.lp.is_sparse;
        if (is_sparse) {
            put_back_sparse_basis(p.lp, p.parent_basic, p.parent_at);
            p.lp.iteration_cap = probe_iterations;
        }
        const LpResult result = solve_prover_lp(view_of(problem), p.lp, p.node, gap);
        p.lp.iteration_cap = 0;
        side.is_empty = exact_bound(problem, columns, p, gap).is_cut;
        if (result == LpResult::optimal)
            side.rise = std::max(0.0, lp_objective(problem, p) - parent_bound);
        else if (result == LpResult::infeasible)
            side.rise = infeasible_rise;
        else if (is_sparse)
            // Stopped at the cap or the cut-off: the dual simplex's value, a bound it reached.
            side.rise = std::max(0.0, p.lp.dual_value - parent_bound);
    }
    pop_decision(problem, columns, p);
    return side;
}

// A side's rise per unit of the change of x[j] adds to the variable's pseudo-cost.
void record_rise(std::vector<double>& sum, std::vector<int>& count, int j, double rise,
                 double change) {
    if (rise < 0 || rise >= infeasible_rise || change < 1e-6)
        return;
    sum[j] += rise / change;
    ++count[j];
}

double product_score(double down, double up) {
    return std::max(down, 1e-6) * std::max(up, 1e-6);
}

// The pseudo-cost of a side: its average rise per unit, or the average over every variable
// that has one when this one has none yet.
double pseudo_rise(const std::vector<double>& sum, const std::vector<int>& count, int j,
                   double fallback) {
    return count[j] > 0 ? sum[j] / count[j] : fallback;
}

} // namespace

// Branching by pseudo-costs, the variables whose pseudo-costs are not yet reliable solved both
// ways first (strong branching, a few of the most fractional at a node). Returns the variable
// to branch on, 0 when none is fractional. When the exact bound proves one side of a variable
// empty, returns it at once with `forced` the value of the other side, its only branch.
namespace {

int choose_by_strong_branching(RowStore& problem, const SparseColumns& columns, Prover& p,
                               long long gap, int& forced, int candidates) {
    forced = -1;
    const int n = problem.n;
    std::copy(p.lp.solution.begin(), p.lp.solution.end(), p.parent_solution.begin());
    const double parent_bound = lp_objective(problem, p);
    if (p.lp.is_sparse) {
        std::copy(p.lp.is_basic.begin(), p.lp.is_basic.end(), p.parent_basic.begin());
        std::copy(p.lp.at.begin(), p.lp.at.end(), p.parent_at.begin());
    }
    int count = 0;
    double down_total = 0;
    double up_total = 0;
    int down_known = 0;
    int up_known = 0;
    for (int j = 1; j <= n; ++j) {
        if (p.down_count[j] > 0) {
            down_total += p.down_sum[j] / p.down_count[j];
            ++down_known;
        }
        if (p.up_count[j] > 0) {
            up_total += p.up_sum[j] / p.up_count[j];
            ++up_known;
        }
        if (!is_unfixed(p.node, j) || problem.c[j] >= gap)
            continue;
        const double y = p.parent_solution[j];
        if (std::min(y, 1.0 - y) > 1e-6)
            p.fractional[count++] = j;
    }
    if (count == 0)
        return 0;
    const double down_fallback = down_known > 0 ? down_total / down_known : 1.0;
    const double up_fallback = up_known > 0 ? up_total / up_known : 1.0;
    const auto more_fractional = [&](int a, int b) {
        const double fa = std::min(p.parent_solution[a], 1.0 - p.parent_solution[a]);
        const double fb = std::min(p.parent_solution[b], 1.0 - p.parent_solution[b]);
        return fa != fb ? fa > fb : a < b;
    };
    std::sort(p.fractional.begin(), p.fractional.begin() + count, more_fractional);
    int best = 0;
    double best_score = -1;
    int probed = 0;
    for (int t = 0; t < count; ++t) {
        const int j = p.fractional[t];
        const double y = p.parent_solution[j];
        double score = 0;
        const bool is_reliable = p.down_count[j] >= reliability && p.up_count[j] >= reliability;
        if (!is_reliable && probed < candidates) {
            ++probed;
            p.probe_nodes += 2;
            const Side down = probe_child(problem, columns, p, j, 0, parent_bound);
            if (down.is_empty) {
                forced = 1;
                return j;
            }
            const Side up = probe_child(problem, columns, p, j, 1, parent_bound);
            if (up.is_empty) {
                forced = 0;
                return j;
            }
            record_rise(p.down_sum, p.down_count, j, down.rise, y);
            record_rise(p.up_sum, p.up_count, j, up.rise, 1.0 - y);
            score = product_score(down.rise, up.rise);
        } else {
            score = product_score(pseudo_rise(p.down_sum, p.down_count, j, down_fallback) * y,
                                  pseudo_rise(p.up_sum, p.up_count, j, up_fallback) * (1.0 - y));
        }
        if (score > best_score) {
            best_score = score;
            best = j;
        }
    }
    return best;
}

} // namespace

int strong_branching_variable(RowStore& problem, const SparseColumns& columns, Prover& p,
                              long long gap, int& forced, bool probes) {
    const int j = choose_by_strong_branching(problem, columns, p, gap, forced,
                                             probes ? strong_candidates : 0);
    // The sparse LP's child starts from the node's basis, not from the last child solved.
    if (p.lp.is_sparse)
        put_back_sparse_basis(p.lp, p.parent_basic, p.parent_at);
    return j;
}

} // namespace zoip

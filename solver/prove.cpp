// The prover: a branch and bound of its own order that computes the optimum value, so that the
// search in the textbook order can stop at its first leaf of that value. Depth first, the
// LP's rounding deciding which branch goes first, with the LP of prover_lp.cpp at every node.
//
// The LP is floating point and only guides. What prunes is an exact Lagrangian bound: for
// integer multipliers u >= 0 and a scale K >= 0, every completion y with a y <= slack has
//     K c y >= sum_j min(0, K c[j] + u a_j) - u slack,
// computed in 128-bit integers from multipliers rounded from the LP's duals. A node is cut when
// that bound exceeds K (gap - 1), gap being the best value minus the node's: costs are integers,
// so no completion beats the best. With K = 0 a positive bound proves that no completion is
// feasible at all. The same sums prove variables fixed (reduced-cost fixing).
//
// The tree works on the pool's rows: the normal form's, then the cuts made at the first root
// (cuts.cpp), each valid at every feasible point, so a multiplier on a cut keeps the bound
// exact. Assignments are offered to the best only after the exact check on the normal form.
#include "solver/prove.hpp"
#include "solver/wide.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace zoip {

namespace {

// How often a node's LP solution is rounded and repaired into a feasible assignment.
constexpr long long rounding_period = 32;
// Rounds of reduced-cost fixing at one node before it branches anyway.
constexpr int fixing_rounds = 4;
// Strong branching: variables solved both ways at one node at most, and the solves of each
// side after which a variable's pseudo-cost is taken as reliable.
constexpr int strong_candidates = 8;
constexpr int reliability = 1;
// Rounds of cuts at the root: separate at the LP's solution, add, solve again.
constexpr int cut_rounds = 50;
// Rounds in a row that lift the root's LP bound by almost nothing before the rounds stop.
constexpr int stall_rounds = 3;
// The rise of the root's bound, as a share of the bound the covers and cliques reached, that
// the rounding cuts must bring to be kept.
constexpr double rounding_rise = 0.03;
// The rounds with rounding cuts must have passed the bound of the first rounds by this round.
constexpr int rounds_to_catch_up = 3;
// Cuts the LP is sized for, past the problem's rows, at most, and per row and per variable of
// the problem: a small problem keeps a small tableau, which it fills and clears at every call.
constexpr int most_cuts = 300;
constexpr int cuts_per_row = 2;
constexpr int cuts_per_variable = 1;

int cut_room(const Problem& problem) {
    return std::min(most_cuts, std::max(cuts_per_row * problem.m, cuts_per_variable * problem.n));
}
// The largest integer multiplier (2^52: the LP's multipliers keep all their bits, so that a
// small one on a row of large coefficients is not lost to rounding), and of the cost scale K
// (2^62): every product and sum fits in the 128 bits of wide.hpp.
constexpr double multiplier_scale = 4503599627370496.0;
constexpr double cost_scale_limit = 4611686018427387904.0;

void set_to_one(Problem& problem, const SparseColumns& columns, Prover& p, int j) {
    p.node.x[j] = 1;
    p.z += problem.c[j];
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
        problem.slack[columns.row[k]] -= columns.value[k];
}

void unset_one(Problem& problem, const SparseColumns& columns, Prover& p, int j) {
    p.node.x[j] = 0;
    p.z -= problem.c[j];
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
        problem.slack[columns.row[k]] += columns.value[k];
}

// Pushes the decision x[j] = value; `is_last` when its other branch is not to be explored.
void push_decision(Problem& problem, const SparseColumns& columns, Prover& p, int j, int value,
                   bool is_last) {
    Solution& node = p.node;
    node.path[node.depth] = value == 1 ? j : -j;
    p.is_last[node.depth] = is_last ? 1 : 0;
    ++node.depth;
    if (value == 1)
        set_to_one(problem, columns, p, j);
    else
        node.is_free[j] = 0;
}

// Undoes the decision on top of the stack.
void pop_decision(Problem& problem, const SparseColumns& columns, Prover& p) {
    Solution& node = p.node;
    const int top = node.depth - 1;
    const int entry = node.path[top];
    const int j = entry < 0 ? -entry : entry;
    if (entry > 0)
        unset_one(problem, columns, p, j);
    else
        node.is_free[j] = 1;
    node.path[top] = 0;
    --node.depth;
}

// Undoes decisions from the top until one has its other branch left, and takes that branch.
// False when the stack is empty: the whole tree is done.
bool next_branch(Problem& problem, const SparseColumns& columns, Prover& p) {
    Solution& node = p.node;
    while (node.depth > 0) {
        const int top = node.depth - 1;
        const int entry = node.path[top];
        const int j = entry < 0 ? -entry : entry;
        pop_decision(problem, columns, p);
        if (p.is_last[top] == 0) {
            push_decision(problem, columns, p, j, entry > 0 ? 0 : 1, true);
            return true;
        }
    }
    return false;
}

bool is_feasible_node(const Problem& problem) {
    for (int i = 1; i <= problem.m; ++i)
        if (problem.slack[i] < 0)
            return false;
    return true;
}

// A feasible node: nothing below it is cheaper. Offered to the best after the exact check on
// the normal form's own rows.
// With a point store, a node of the best value goes there too, as a witness.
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
bool has_unreachable_row(const Problem& problem, const SparseColumns& columns, Prover& p,
                         long long gap) {
    auto& reach = p.scaled;
    for (int i = 1; i <= problem.m; ++i)
        reach[i] = problem.slack[i];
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

// The outcome of the exact bound at a node.
struct Bound {
    bool is_cut = false;
    Wide value{}; // the bound, scaled by `scale`
    Wide limit{}; // K (gap - 1): a completion's bound above it cannot beat the best
};

Wide negative_part(Wide v) {
    return wide_less(v, Wide{}) ? v : Wide{};
}

// The exact Lagrangian bound from the LP's multipliers; fills p.reduced for the unfixed j
// cheaper than the gap. Products are exact in 128 bits (wide.hpp) on every platform.
Bound exact_bound(const Problem& problem, const SparseColumns& columns, Prover& p, long long gap) {
    const auto& multiplier = p.lp.multiplier;
    double largest = 0;
    for (int i = 1; i <= problem.m; ++i)
        largest = std::max(largest, multiplier[i]);
    long long scale = 1;
    for (int i = 1; i <= problem.m; ++i)
        p.scaled[i] = 0;
    if (largest > 0) {
        // One factor for the multipliers and the costs, so that K c + u A keeps the LP's ratio.
        const double factor = std::min(multiplier_scale / largest, cost_scale_limit);
        for (int i = 1; i <= problem.m; ++i)
            p.scaled[i] = std::llround(std::max(0.0, multiplier[i]) * factor);
        scale = std::llround(factor);
    }
    Wide base{};
    for (int i = 1; i <= problem.m; ++i)
        base = wide_sum(base, wide_product(-p.scaled[i], problem.slack[i]));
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
    bound.is_cut = wide_less(Wide{}, feasibility) || wide_less(bound.limit, value);
    return bound;
}

// Reduced-cost fixing: a variable whose other value alone lifts the bound above the limit
// takes this value in every completion that beats the best. Returns how many were fixed.
int fix_by_reduced_costs(Problem& problem, const SparseColumns& columns, Prover& p,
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

// The variable to branch on: the most fractional in the LP's solution, else the first
// unfixed one cheaper than the gap with a negative coefficient in a violated row. 0 when no
// variable can help.
int branching_variable(const Problem& problem, const SparseColumns& columns, const Prover& p,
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
            if (columns.value[k] < 0 && problem.slack[columns.row[k]] < 0)
                return j;
    }
    return 0;
}

// The normal form and the heuristic that the tree offers its assignments to.
struct Origin {
    const Problem& problem;
    const SparseColumns& columns;
    Heuristic* heuristic; // null: no rounding
};

// The LP's objective at its last solution, fixed ones included (the constant term left out).
double lp_objective(const Problem& problem, const Prover& p) {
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
Side probe_child(Problem& problem, const SparseColumns& columns, Prover& p, int j, int value,
                 double parent_bound) {
    push_decision(problem, columns, p, j, value, true);
    Side side;
    const long long gap = static_cast<long long>(p.best.z) - p.z;
    if (gap <= 0 || has_unreachable_row(problem, columns, p, gap)) {
        side.is_empty = true;
    } else {
        const LpResult result = solve_prover_lp(problem, p.lp, p.node, gap);
        side.is_empty = exact_bound(problem, columns, p, gap).is_cut;
        if (result == LpResult::optimal)
            side.rise = std::max(0.0, lp_objective(problem, p) - parent_bound);
        else if (result == LpResult::infeasible)
            side.rise = infeasible_rise;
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

// Branching by pseudo-costs, the variables whose pseudo-costs are not yet reliable solved both
// ways first (strong branching, a few of the most fractional at a node). Returns the variable
// to branch on, 0 when none is fractional. When the exact bound proves one side of a variable
// empty, returns it at once with `forced` the value of the other side, its only branch.
int strong_branching_variable(Problem& problem, const SparseColumns& columns, Prover& p,
                              long long gap, int& forced) {
    forced = -1;
    const int n = problem.n;
    std::copy(p.lp.solution.begin(), p.lp.solution.end(), p.parent_solution.begin());
    const double parent_bound = lp_objective(problem, p);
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
        if (!is_reliable && probed < strong_candidates) {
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

// Evaluates the current node: true when it is done (fathomed, or proven without better
// completions); otherwise sets `branch` and `first` (the value tried first), and `is_forced`
// when the other value is proven to hold nothing better. With a heuristic, some nodes' LP
// solutions are rounded into assignments.
bool evaluate(Problem& problem, const SparseColumns& columns, const Origin& origin, Prover& p,
              int& branch, int& first, bool& is_forced) {
    is_forced = false;
    for (int round = 0;; ++round) {
        if (is_feasible_node(problem)) {
            offer_node(origin.problem, p);
            return true;
        }
        const long long gap = static_cast<long long>(p.best.z) - p.z;
        if (gap <= 0 || has_unreachable_row(problem, columns, p, gap))
            return true;
        const bool has_lp = p.lp.rows > 0;
        const bool has_solution = solve_prover_lp(problem, p.lp, p.node, gap) == LpResult::optimal;
        if (has_lp) {
            const Bound bound = exact_bound(problem, columns, p, gap);
            if (bound.is_cut)
                return true;
            if (origin.heuristic != nullptr && has_solution &&
                (p.nodes == 1 || p.nodes % rounding_period == 0)) {
                const int before = p.best.z;
                round_node_solution(origin.problem, origin.columns, *origin.heuristic, p);
                if (p.best.z < before && round < fixing_rounds)
                    continue;
            }
            if (round < fixing_rounds && fix_by_reduced_costs(problem, columns, p, bound, gap) > 0)
                continue;
        }
        branch = 0;
        if (has_solution) {
            int forced = -1;
            branch = strong_branching_variable(problem, columns, p, gap, forced);
            if (forced >= 0) {
                first = forced;
                is_forced = true;
                return false;
            }
        }
        if (branch == 0)
            branch = branching_variable(problem, columns, p, gap, has_solution);
        if (branch == 0)
            return true;
        first = has_solution && p.parent_solution[branch] >= 0.5 ? 1 : 0;
        return false;
    }
}

// The branch and bound from the prover's current node until the tree is done (true, the
// stack empty) or prover.budget nodes in all have been evaluated (false: the stack, the node
// and the pool's slacks hold where it paused). The children that strong branching solves are
// counted apart, in probe_nodes.
bool explore_tree(const Origin& origin, Prover& p) {
    Problem& problem = p.pool.rows;
    const SparseColumns& columns = p.pool.columns;
    while (p.nodes < p.budget) {
        ++p.nodes;
        int branch = 0;
        int first = 0;
        bool is_forced = false;
        if (!evaluate(problem, columns, origin, p, branch, first, is_forced))
            push_decision(problem, columns, p, branch, first, is_forced);
        else if (!next_branch(problem, columns, p))
            return true;
    }
    return false;
}

// The tree's root: nothing fixed, the pool's slacks at its right-hand sides. A subtree is
// rooted by pushing its fixings from here (push_decision with is_last) before explore_tree.
void start_at_root(Prover& p) {
    Problem& rows = p.pool.rows;
    reset_solution(rows, p.node);
    for (int i = 1; i <= rows.m; ++i)
        rows.slack[i] = rows.b[i];
    p.z = rows.c[rows.n + 1];
}

// Rounds of cuts at the root: the LP's solution separated, the violated cuts added, the LP
// solved again with them, until none is found or the bound stalls; its solutions guide the
// heuristic and the dive on the way. The cuts slack at each solution are dropped. With
// `uses_rounding`, each round adds the rounding cuts of the LP's basis too. Returns the last
// LP bound, or nothing (-infinity) when an LP of the rounds did not solve or when, from its
// fourth round on, the bound is still below `floor`.
double run_cut_rounds(const Origin& origin, Prover& p, bool uses_rounding, double floor) {
    CutPool& pool = p.pool;
    Problem& rows = pool.rows;
    double last_bound = -1e300;
    int stalled = 0;
    for (int round = 0; round <= cut_rounds; ++round) {
        const long long gap = static_cast<long long>(p.best.z) - p.z;
        if (gap <= 0)
            break;
        reshape_prover_lp(rows, p.lp);
        if (solve_prover_lp(rows, p.lp, p.node, gap) != LpResult::optimal)
            return -1e300;
        double bound = 0;
        for (int j = 1; j <= rows.n; ++j)
            bound += rows.c[j] * p.lp.solution[j];
        if (round >= rounds_to_catch_up && bound < floor)
            return -1e300;
        if (origin.heuristic != nullptr) {
            improve_from(origin.problem, origin.columns, *origin.heuristic, p.lp.solution.data(),
                         p.best);
            dive_on_rows(origin.problem, pool, p.lp.solution, p.best);
        }
        // Rounds that lift the bound by almost nothing end the loop.
        const double gap_left = p.best.z == no_value ? std::fabs(bound) : p.best.z - p.z - bound;
        stalled = bound > last_bound + 1e-3 * (1.0 + std::fabs(gap_left)) ? 0 : stalled + 1;
        last_bound = bound;
        const bool is_last = round == cut_rounds || stalled >= stall_rounds;
        // The rounding cuts come from this LP's basis, so before its rows change.
        if (uses_rounding && !is_last)
            make_basis_cuts(pool, p.lp, p.lp.solution);
        drop_slack_cuts(pool, p.lp.solution);
        if (is_last)
            break;
        const int added =
            separate_cuts(pool, p.lp.solution) + (uses_rounding ? add_basis_cuts(pool) : 0);
        if (added == 0)
            break;
    }
    return last_bound;
}

// The root's cuts: the rows probed, then rounds of covers and cliques; then, while the root is
// not proven, rounds again from the normal form's rows with the rounding cuts of the LP's basis
// as well. Those rows are dense and their coefficients large, which the tree's warm-started LP
// pays for at every node (and on some problems cannot solve): they are kept only when their
// rounds lift the bound by rounding_rise of it over the first rounds', else the rows return to
// what the first rounds made. The tableau is then built for the rows kept.
void make_root_cuts(const Origin& origin, Prover& p) {
    CutPool& pool = p.pool;
    Problem& rows = pool.rows;
    pool.is_made = true;
    if (pool.most_cuts == 0 || p.lp.rows == 0)
        return;
    probe_pool(pool);
    start_at_root(p);
    const double first_bound = run_cut_rounds(origin, p, false, -1e300);
    if (!pool.factor.empty() && first_bound > -1e300 && p.best.z - p.z > first_bound + 1e-6) {
        save_cuts(pool);
        rows.m = pool.problem_rows;
        // Rounds that have not caught up with the first ones by their fourth are given up.
        const double bound = run_cut_rounds(origin, p, true, first_bound);
        if (bound < first_bound + rounding_rise * std::max(std::fabs(first_bound), 1.0))
            restore_cuts(pool);
    }
    settle_cuts(pool);
    reshape_prover_lp(rows, p.lp);
}

// Ends a run of the tree; the best, which the heuristic may have found, joins the point store.
ProofStatus status_of(Prover& prover, bool is_done) {
    if (prover.points != nullptr && prover.best.z != no_value)
        keep_point(*prover.points, prover.pool.rows.n, prover.best.x, prover.best.z);
    if (!is_done)
        return ProofStatus::unknown;
    return prover.best.z == no_value ? ProofStatus::infeasible : ProofStatus::optimal;
}

} // namespace

int keep_point(PointStore& store, int n, const std::vector<int>& x, int z) {
    if (store.slots == 0 || z > store.z)
        return -1;
    if (z < store.z) {
        store.z = z;
        store.count = 0;
        store.next = 0;
    }
    const auto width = static_cast<std::size_t>(n) + 1;
    for (int k = 0; k < store.count; ++k)
        if (std::equal(x.begin() + 1, x.begin() + n + 1, store.x.begin() + k * width + 1))
            return -1;
    const int slot = store.next;
    std::copy(x.begin() + 1, x.begin() + n + 1, store.x.begin() + slot * width + 1);
    store.next = (slot + 1) % store.slots;
    store.count = std::min(store.count + 1, store.slots);
    return slot;
}

bool allocate_prover(const Problem& problem, Prover& prover) {
    if (!allocate_prover_lp(problem, prover.lp, cut_room(problem)) ||
        !allocate_cut_pool(problem, prover.lp.most_rows > 0 ? prover.lp.most_rows - problem.m : 0,
                           prover.pool) ||
        !allocate_solution(problem, prover.node))
        return false;
    try {
        prover.is_last.assign(problem.n + 1, 0);
        prover.scaled.assign(static_cast<std::size_t>(std::max(problem.m, prover.lp.most_rows)) + 1,
                             0);
        prover.reduced.assign(problem.n + 1, Wide{});
        prover.implied.assign(problem.n + 1, 0);
        prover.parent_solution.assign(problem.n + 1, 0.0);
        prover.fractional.assign(problem.n + 1, 0);
        prover.down_sum.assign(problem.n + 1, 0.0);
        prover.up_sum.assign(problem.n + 1, 0.0);
        prover.down_count.assign(problem.n + 1, 0);
        prover.up_count.assign(problem.n + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    reset_solution(problem, prover.node);
    return true;
}

ProofStatus prove_optimum(Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                          Prover& prover) {
    const Origin origin{problem, columns, &heuristic};
    prover.nodes = 0;
    prover.probe_nodes = 0;
    // A budget of one node is the root's quick look; the cuts wait for a longer run.
    if (!prover.pool.is_made && prover.budget > 1)
        make_root_cuts(origin, prover);
    start_at_root(prover);
    return status_of(prover, explore_tree(origin, prover));
}

ProofStatus continue_proof(Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                           Prover& prover) {
    const Origin origin{problem, columns, &heuristic};
    if (!prover.pool.is_made && prover.budget > prover.nodes + 1) {
        // The cuts change the tree's rows: it starts again from its root, with them.
        make_root_cuts(origin, prover);
        start_at_root(prover);
    }
    return status_of(prover, explore_tree(origin, prover));
}

// The prover's tree rooted at a node of another search: its fixings are the root's, set on its
// own rows (the normal form's, tightened, with any cuts of its pool), not decisions on the
// stack, so the tree never undoes them; it runs one node at a time so that it stops at the
// first completion below the bound. Its LP starts from the basis of the last call's root, kept
// apart: the search calls at nodes close to each other, and the last node of a tree can lie far
// from them.
Completion find_completion_below(const Problem& problem, const SparseColumns& columns,
                                 Prover& prover, ProverLp& root_lp, const Solution& root, int bound,
                                 long long budget) {
    const Origin origin{problem, columns, nullptr};
    Problem& rows = prover.pool.rows;
    start_at_root(prover);
    for (int j = 1; j <= problem.n; ++j) {
        if (root.x[j] == 1)
            set_to_one(rows, prover.pool.columns, prover, j);
        prover.node.is_free[j] = root.is_free[j];
    }
    prover.best.z = bound;
    prover.nodes = 0;
    prover.probe_nodes = 0;
    prover.lp = root_lp;
    bool is_done = false;
    while (!is_done && prover.best.z == bound && prover.nodes < budget) {
        prover.budget = prover.nodes + 1;
        is_done = explore_tree(origin, prover);
        if (prover.nodes == 1)
            root_lp = prover.lp;
    }
    if (prover.best.z < bound)
        return Completion::found;
    return is_done ? Completion::none : Completion::unknown;
}

} // namespace zoip

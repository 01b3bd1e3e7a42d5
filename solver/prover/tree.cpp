// The prover: a branch and bound of its own order that computes the optimum value, so that the
// search in the textbook order can stop at its first leaf of that value. Depth first, the
// LP's rounding deciding which branch goes first, with the LP of lp/ at every node. On the
// sparse LP (the problems of thousands of variables) best first instead: it dives into the
// first child until the dive ends, the other child left open with its path, its parent's basis
// and its parent's exact bound; then it takes the open node of the least LP value that this
// bound does not prove worthless. When no room is left for open nodes, the stack keeps the
// other branches as depth first does.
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
// (pool.cpp, covers.cpp, cliques.cpp), each valid at every feasible point, so a multiplier on
// a cut keeps the bound exact. Assignments are offered to the best only after the exact check on
// the normal form.
//
// This file holds the stack and the tree's loop with its entry points; the node's exact bound
// is node_bound.cpp's, the branching choice branching.cpp's, the root's cuts root_cuts.cpp's,
// the open nodes and kept bases of the best-first order open_nodes.cpp's.
#include "solver/progress.hpp"
#include "solver/prover/prover.hpp"
#include "solver/wide.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zoip {

namespace {

// How often a node's LP solution is rounded and repaired into a feasible assignment.
constexpr long long rounding_period = 32;
// Rounds of reduced-cost fixing at one node before it branches anyway.
constexpr int fixing_rounds = 4;
// Cuts the LP is sized for, past the problem's rows, at most, and per row and per variable of
// the problem: a small problem keeps a small tableau, which it fills and clears at every call.
constexpr int most_cuts = 300;
constexpr int cuts_per_row = 2;
constexpr int cuts_per_variable = 1;
// Where the sparse code solves the LP (thousands of rows and variables), its work grows with
// the non-zeros, not with a tableau's size, and 300 cuts fill at the second round (p2756).
constexpr int most_sparse_cuts = 1500;
// The bytes the sparse LP's bases kept by depth may take at most.
constexpr long long level_bytes = 1LL << 25;
// The open nodes of the best-first tree at most, and the decisions their paths may hold (per
// variable and at most).
constexpr long long most_open = 1LL << 18;
constexpr long long open_entries_per_variable = 1000;
constexpr long long most_open_entries = 1LL << 23;

int cut_room(const Problem& problem) {
    const int most = prefers_sparse(problem.m, problem.n) ? most_sparse_cuts : most_cuts;
    return std::min(most, std::max(cuts_per_row * problem.m, cuts_per_variable * problem.n));
}

void set_to_one(RowStore& problem, const SparseColumns& columns, Prover& p, int j) {
    p.node.x[j] = 1;
    p.z += problem.c[j];
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
        p.node_slack[columns.row[k]] -= columns.value[k];
}

void unset_one(RowStore& problem, const SparseColumns& columns, Prover& p, int j) {
    p.node.x[j] = 0;
    p.z -= problem.c[j];
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
        p.node_slack[columns.row[k]] += columns.value[k];
}

// The presolve's values (presolve/presolve.hpp) on the variables a tree's root leaves free, set
// like the root's own fixings, off the stack: the tree never undoes them.
void set_presolved(Prover& p) {
    if (!p.presolve.is_run)
        return;
    for (int j = 1; j <= p.pool.rows.n; ++j) {
        const int v = presolved_value(p.presolve, p.node, j);
        if (v == 0)
            p.node.is_free[j] = 0;
        else if (v == 1)
            set_to_one(p.pool.rows, p.pool.columns, p, j);
    }
}

} // namespace

// Pushes the decision x[j] = value; `is_last` when its other branch is not to be explored.
void push_decision(RowStore& problem, const SparseColumns& columns, Prover& p, int j, int value,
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
void pop_decision(RowStore& problem, const SparseColumns& columns, Prover& p) {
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

namespace {

// Undoes decisions from the top until one has its other branch left, and takes that branch.
// False when the stack is empty: the whole tree is done.
bool next_branch(RowStore& problem, const SparseColumns& columns, Prover& p) {
    Solution& node = p.node;
    while (node.depth > 0) {
        const int top = node.depth - 1;
        const int entry = node.path[top];
        const int j = entry < 0 ? -entry : entry;
        pop_decision(problem, columns, p);
        if (p.is_last[top] == 0) {
            take_level_basis(p, top);
            push_decision(problem, columns, p, j, entry > 0 ? 0 : 1, true);
            return true;
        }
    }
    return false;
}

// Evaluates the current node: true when it is done (fathomed, or proven without better
// completions); otherwise sets `branch` and `first` (the value tried first), and `is_forced`
// when the other value is proven to hold nothing better. With a heuristic, some nodes' LP
// solutions are rounded into assignments.
bool evaluate(RowStore& problem, const SparseColumns& columns, const Origin& origin, Prover& p,
              int& branch, int& first, bool& is_forced, Bound& node_bound, double& key) {
    is_forced = false;
    node_bound = Bound{};
    key = static_cast<double>(p.z);
    for (int round = 0;; ++round) {
        if (is_feasible_node(problem.m, p.node_slack)) {
            offer_node(origin.problem, p);
            return true;
        }
        const long long gap = static_cast<long long>(p.best.z) - p.z;
        if (gap <= 0 || has_unreachable_row(problem, columns, p, gap))
            return true;
        const bool has_lp = p.lp.rows > 0;
        const bool has_solution =
            solve_prover_lp(view_of(problem), p.lp, p.node, gap) == LpResult::optimal;
        if (has_lp) {
            const Bound bound = exact_bound(problem, columns, p, gap);
            node_bound = bound;
            if (p.progress != nullptr && p.node.depth == 0)
                prove_bound(*p.progress, p.z, bound.value, bound.scale, gap, p.best.z);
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
            // The trees rooted at another search's node (no heuristic: the walk's and the
            // oracle's calls) branch on the sparse LP by the pseudo-costs the proof learnt.
            const bool probes = !p.lp.is_sparse || origin.heuristic != nullptr;
            branch = strong_branching_variable(problem, columns, p, gap, forced, probes);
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
        if (has_solution) {
            key = static_cast<double>(problem.c[problem.n + 1]);
            for (int j = 1; j <= problem.n; ++j)
                key += problem.c[j] * p.parent_solution[j];
        }
        return false;
    }
}

// The branch and bound from the prover's current node until the tree is done (true, the
// stack empty) or prover.budget nodes in all have been evaluated (false: the stack, the node
// and the node's slacks hold where it paused). The children that strong branching solves are
// counted apart, in probe_nodes.
bool explore_tree(const Origin& origin, Prover& p) {
    RowStore& problem = p.pool.rows;
    const SparseColumns& columns = p.pool.columns;
    while (p.nodes < p.budget) {
        ++p.nodes;
        count_prover_node(p.progress, p.nodes, p.best.z);
        int branch = 0;
        int first = 0;
        bool is_forced = false;
        Bound bound;
        double key = 0;
        const int before = p.best.z;
        const bool is_done =
            evaluate(problem, columns, origin, p, branch, first, is_forced, bound, key);
        if (p.best.z < before)
            p.found_at = p.nodes;
        if (!is_done) {
            // Best first on the sparse LP: the other child is left open, this one dived into.
            bool is_last = is_forced;
            if (!is_last && is_best_first(p))
                is_last = leave_open(p, branch, 1 - first, bound, key);
            if (!is_last)
                keep_level_basis(p);
            push_decision(problem, columns, p, branch, first, is_last);
        } else if (!next_branch(problem, columns, p) && !take_open_node(problem, columns, p)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The tree's root: nothing fixed, the node's slacks at the rows' right-hand sides. A subtree is
// rooted by pushing its fixings from here (push_decision with is_last) before explore_tree.
void start_at_root(const Problem& problem, Prover& p) {
    const RowStore& rows = p.pool.rows;
    p.open.clear();
    p.open_path.clear();
    p.open_basis.clear();
    p.taken_path = 0;
    p.taken_basis = 0;
    reset_solution(problem, p.node);
    for (int i = 1; i <= rows.m; ++i)
        p.node_slack[i] = rows.b[i];
    p.z = rows.c[rows.n + 1];
}

namespace {

// A node's work beside its LP's: a pass over the non-zeros of its rows and the variables.
long long node_work(const Prover& prover) {
    const CutPool& pool = prover.pool;
    return pool.columns.begin[pool.rows.n + 1] + pool.rows.n + pool.rows.m;
}

// Adds the work since lp_work and nodes were read (the nodes' strong branching included).
void count_work(Prover& prover, long long lp_work, long long nodes) {
    prover.work +=
        prover.lp.work - lp_work + (prover.nodes + prover.probe_nodes - nodes) * node_work(prover);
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

bool allocate_prover(const Problem& problem, const Matrix& matrix, Prover& prover) {
    if (!allocate_prover_lp(view_of(problem), prover.lp, cut_room(problem)) ||
        !allocate_cut_pool(problem, matrix,
                           prover.lp.most_rows > 0 ? prover.lp.most_rows - problem.m : 0,
                           prover.pool) ||
        !allocate_solution(problem, prover.node) || !allocate_presolve(problem, prover.presolve))
        return false;
    // The presolve visits each non-zero a bounded number of times (columns.cpp): next to the
    // pool's dense copy of the rows it costs little even where it finds nothing.
    presolve_problem(problem, matrix, prover.presolve);
    if (empty_duplicate_rows(prover.presolve, prover.pool.rows) > 0)
        settle_cuts(prover.pool);
    if (!try_allocate([&] {
            prover.is_last.assign(problem.n + 1, 0);
            prover.node_slack.assign(prover.pool.rows.a.size(), 0);
            prover.scaled.assign(
                static_cast<std::size_t>(std::max(problem.m, prover.lp.most_rows)) + 1, 0);
            prover.reduced.assign(problem.n + 1, Wide{});
            prover.implied.assign(problem.n + 1, 0);
            prover.parent_solution.assign(problem.n + 1, 0.0);
            prover.fractional.assign(problem.n + 1, 0);
            prover.down_sum.assign(problem.n + 1, 0.0);
            prover.up_sum.assign(problem.n + 1, 0.0);
            prover.down_count.assign(problem.n + 1, 0);
            prover.up_count.assign(problem.n + 1, 0);
            if (prover.lp.is_sparse) {
                prover.parent_basic.assign(prover.lp.is_basic.size(), 0);
                prover.parent_at.assign(prover.lp.at.size(), 0);
                // Each slot holds a basis of the most rows the LP takes.
                const auto width =
                    std::max<long long>(static_cast<long long>(prover.lp.is_basic.size()), 1);
                prover.level_slots =
                    static_cast<int>(std::min<long long>(problem.n + 1, level_bytes / (2 * width)));
                const auto size = static_cast<std::size_t>(prover.level_slots * width);
                prover.level_basic.assign(size, 0);
                prover.level_at.assign(size, 0);
                const long long entries =
                    std::min(most_open_entries, open_entries_per_variable * (problem.n + 1LL));
                prover.open.reserve(static_cast<std::size_t>(most_open));
                prover.open_path.reserve(static_cast<std::size_t>(entries));
                prover.spare_path.reserve(static_cast<std::size_t>(entries));
                prover.open_basis.reserve(static_cast<std::size_t>(entries));
                prover.spare_basis.reserve(static_cast<std::size_t>(entries));
            }
        }))
        return false;
    reset_solution(problem, prover.node);
    return true;
}

ProofStatus prove_optimum(const Problem& problem, const SparseColumns& columns,
                          Heuristic& heuristic, Prover& prover) {
    const Origin origin{problem, columns, &heuristic};
    prover.nodes = 0;
    prover.probe_nodes = 0;
    prover.work = 0;
    const long long lp_work = prover.lp.work;
    // A budget of one node is the root's quick look; the cuts wait for a longer run.
    if (!prover.pool.is_made && prover.budget > 1)
        make_root_cuts(origin, prover);
    start_at_root(problem, prover);
    set_presolved(prover);
    const bool is_done = explore_tree(origin, prover);
    // The quick look's root LP, without cuts, guides the root's heuristics (solver/heuristics/,
    // which decide where they pay there): their point is the short search's start.
    if (!is_done && prover.budget == 1 && prover.pool.probing.matrix != nullptr) {
        search_at_root(problem, *prover.pool.probing.matrix, view_of(prover.pool.rows), prover.lp,
                       prover.lp.work - lp_work, true, heuristic.root, prover.best);
        prover.work += heuristic.root.work;
    }
    count_work(prover, lp_work, 0);
    return status_of(prover, is_done);
}

ProofStatus continue_proof(const Problem& problem, const SparseColumns& columns,
                           Heuristic& heuristic, Prover& prover) {
    const Origin origin{problem, columns, &heuristic};
    const long long lp_work = prover.lp.work;
    const long long nodes = prover.nodes + prover.probe_nodes;
    if (!prover.pool.is_made && prover.budget > prover.nodes + 1) {
        // The cuts change the tree's rows: it starts again from its root, with them.
        make_root_cuts(origin, prover);
        start_at_root(problem, prover);
        set_presolved(prover);
    }
    const bool is_done = explore_tree(origin, prover);
    count_work(prover, lp_work, nodes);
    return status_of(prover, is_done);
}

// The prover's tree rooted at a node of another search: its fixings are the root's, set on its
// own rows (the normal form's, tightened, with any cuts of its pool), not decisions on the
// stack, so the tree never undoes them; it runs one node at a time so that it stops at the
// first completion below the bound. Its LP starts from the basis of the last call's root, kept
// apart: the search calls at nodes close to each other, and the last node of a tree can lie far
// from them.
namespace {

// Whether the subtree's exact Lagrangian bound at the multipliers of root_lp's last solve
// already passes the prover's best (its bound): then it holds no point below it, and neither
// the LP's copy nor a solve is needed. Any multipliers >= 0 bound every subtree, whichever node
// they were solved at; those of a walk's or an oracle's last call are mostly close to the next
// one's. The node as explore_tree's first evaluation sees it: a feasible node is left to the
// tree; one whose gap is gone holds no point below the bound (the normal form's costs are all
// >= 0). Counts a node's pass over the rows as work.
bool is_cut_by_last_multipliers(Prover& prover, const ProverLp& root_lp) {
    const RowStore& rows = prover.pool.rows;
    const long long gap = static_cast<long long>(prover.best.z) - prover.z;
    if (root_lp.rows == 0 || root_lp.rows != rows.m ||
        prover.lp.multiplier.size() <= static_cast<std::size_t>(rows.m) ||
        is_feasible_node(rows.m, prover.node_slack))
        return false;
    if (gap <= 0)
        return true;
    std::copy(root_lp.multiplier.begin(), root_lp.multiplier.begin() + rows.m + 1,
              prover.lp.multiplier.begin());
    prover.work += node_work(prover);
    return exact_bound(rows, prover.pool.columns, prover, gap).is_cut;
}

} // namespace

Completion find_completion_below(const Problem& problem, const SparseColumns& columns,
                                 Prover& prover, ProverLp& root_lp, const Solution& root, int bound,
                                 long long budget) {
    const Origin origin{problem, columns, nullptr};
    RowStore& rows = prover.pool.rows;
    const long long found_at = prover.found_at;
    start_at_root(problem, prover);
    for (int j = 1; j <= problem.n; ++j) {
        if (root.x[j] == 1)
            set_to_one(rows, prover.pool.columns, prover, j);
        prover.node.is_free[j] = root.is_free[j];
    }
    set_presolved(prover);
    prover.best.z = bound;
    prover.nodes = 0;
    prover.probe_nodes = 0;
    prover.work = 0;
    if (is_cut_by_last_multipliers(prover, root_lp)) {
        prover.found_at = found_at;
        return Completion::none;
    }
    prover.lp = root_lp;
    // Each copy of the LP costs its tableau's entries (the sparse code's: its basis).
    const long long copy_work = lp_copy_work(prover.lp);
    prover.work += copy_work;
    const long long lp_work = prover.lp.work;
    bool is_done = false;
    while (!is_done && prover.best.z == bound && prover.nodes < budget) {
        prover.budget = prover.nodes + 1;
        is_done = explore_tree(origin, prover);
        if (prover.nodes == 1) {
            root_lp = prover.lp;
            prover.work += copy_work;
        }
    }
    count_work(prover, lp_work, 0);
    prover.found_at = found_at;
    if (prover.best.z < bound)
        return Completion::found;
    return is_done ? Completion::none : Completion::unknown;
}

} // namespace zoip

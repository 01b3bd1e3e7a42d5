// The fast search's loop and its two per-node steps: the node test, which runs the three
// textbook tests on the kept state and leaves the rest to the propagation of 'propagate.cpp'
// and the exact bounds of 'bounds.cpp', and the branching choice, which makes the textbook choice
// in one pass over the columns. The loop is a template over what watches it, as the textbook's in
// 'search.cpp'.
#include "solver/fast/fast.hpp"
#include "solver/progress.hpp"

#include <algorithm>

namespace zoip {

namespace {

// Names the test that ended the branch (open when none did); true when one did.
bool fathom(Solution& node, Fathom test) {
    node.fathomed_by = test;
    return test != Fathom::open;
}

// The node's outcome: a leaf when a test fathoms it or it has no candidate; an open node with a
// candidate may still be fathomed by the prover's emptiness test, when the caller gave one.
bool is_leaf_node(Problem& problem, Solution& node, Solution& incumbent, Workspace& work) {
    if (fast_test_node(problem, node, incumbent, work) ||
        !fast_choose_variable(problem, node, incumbent, work))
        return true;
    return work.oracle != nullptr && oracle_proves_empty(problem, node, incumbent, *work.oracle) &&
           fathom(node, Fathom::oracle);
}

// The loop from a node already evaluated and open (node.chosen set, work.is_back false) or
// paused (work.is_back as it stood), until the stack is empty, the incumbent reaches stop_at
// or node.evaluated reaches node_limit (a pause: false, the state kept).
template <typename Observer>
bool fast_enumerate_on(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                       Observer& observer, int stop_at, long long node_limit) {
    bool back = work.is_back;
    do {
        if (!back) {
            fix_to_one(problem, node, work, node.chosen);
            observer.stepped_forward(node);
        }
        back = false;
        const bool is_leaf = is_leaf_node(problem, node, incumbent, work);
        observer.evaluated(problem, node, incumbent, is_leaf);
        count_search_node(work.progress, node, incumbent);
        if (is_leaf) {
            fast_backtrack(problem, node, work);
            observer.backtracked(node);
            back = true;
        }
    } while (node.path[0] != 0 && incumbent.z > stop_at && node.evaluated < node_limit);
    if (node.path[0] != 0 && incumbent.z > stop_at) {
        work.is_back = back;
        return false;
    }
    clear_stack(node);
    return true;
}

// Started at any incumbent value H above the optimum z*, with no assignment, the search ends
// with the textbook search's assignment: until the first leaf of value z* both runs hold
// incumbents above z*, and where they branch differently, one of them is inside a subtree whose
// completions all cost more than z*. So they meet the leaves of value z* in the same order
// (proof: solver/ORDER.md). With z* proven, nothing after that first leaf can replace it.
template <typename Observer>
bool fast_enumerate(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                    Observer& observer, int stop_at, long long node_limit) {
    start_workspace(problem, node, work);
    work.is_back = false;
    const bool is_root_leaf = is_leaf_node(problem, node, incumbent, work);
    observer.evaluated(problem, node, incumbent, is_root_leaf);
    if (is_root_leaf)
        return true;
    return fast_enumerate_on(problem, node, incumbent, work, observer, stop_at, node_limit);
}

// The branching choice on a sparse matrix. The candidates are the variables that help a
// violated row, so they are found from the violated rows' negative entries (the rows' repair
// lists) rather than by a scan of every column. A zero a[i][j] adds min(0, slack[i]) to the
// score, the same for every j: that part is summed once, and each candidate is scored by its
// non-zeros alone. Visited out of index order, candidates of equal score go to the lowest
// index, as in the scan by columns.
bool choose_sparse(const Problem& problem, Solution& node, const Solution& incumbent,
                   Workspace& work) {
    const int* slack = problem.slack.data();
    if (++work.scan == 0) {
        std::fill(work.scored.begin(), work.scored.end(), 0U);
        work.scan = 1;
    }
    int base = 0;
    for (int i = 1; i <= work.m; ++i)
        base += std::min(0, slack[i]);
    int best = -2147483647;
    int chosen = 0;
    for (int i = 1; i <= work.m; ++i) {
        if (slack[i] >= 0)
            continue;
        const int end = work.repair_begin[i + 1];
        for (int k = work.repair_begin[i]; k < end; ++k) {
            const int j = work.repair_order[k];
            if (work.scored[j] == work.scan || !is_unfixed(node, j) ||
                problem.c[j] + node.z >= incumbent.z)
                continue;
            work.scored[j] = work.scan;
            const int* column = column_of(work, j);
            int score = base;
            const SparseColumns& by_column = work.matrix.by_column;
            for (int e = by_column.begin[j]; e < by_column.begin[j + 1]; ++e) {
                const int row = by_column.row[e];
                score += std::min(0, slack[row] - column[row]) - std::min(0, slack[row]);
            }
            if (score > best || (score == best && chosen != 0 && j < chosen)) {
                best = score;
                chosen = j;
            }
        }
    }
    if (chosen == 0)
        return false;
    node.chosen = chosen;
    return true;
}

} // namespace

void clear_stack(Solution& node) {
    for (int top = 0; top < node.depth; ++top) {
        const int j = node.path[top] < 0 ? -node.path[top] : node.path[top];
        node.x[j] = 0;
        node.is_free[j] = 1;
        node.path[top] = 0;
    }
    node.depth = 0;
}

void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work) {
    NoObserver none;
    fast_enumerate(problem, node, incumbent, work, none, no_search_stop, no_node_limit);
}

void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                 SearchObserver& observer) {
    fast_enumerate(problem, node, incumbent, work, observer, no_search_stop, no_node_limit);
}

bool fast_search_until(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                       int stop_at, long long node_limit) {
    NoObserver none;
    return fast_enumerate(problem, node, incumbent, work, none, stop_at, node_limit);
}

bool resume_fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                        int stop_at, long long node_limit) {
    NoObserver none;
    return fast_enumerate_on(problem, node, incumbent, work, none, stop_at, node_limit);
}

bool fast_test_node(Problem& problem, Solution& node, Solution& incumbent, Workspace& work) {
    ++node.evaluated;
    node.z = work.z;
    if constexpr (check_state)
        check_workspace(problem, node, work);

    if (work.violated == 0) {
        if (node.z < incumbent.z)
            store_incumbent(problem, node, incumbent);
        return fathom(node, Fathom::feasible);
    }
    int cheapest = 0;
    for (int j : work.by_cost) {
        if (is_unfixed(node, j)) {
            cheapest = j;
            break;
        }
    }
    if (cheapest == 0 || problem.c[cheapest] + node.z >= incumbent.z)
        return fathom(node, Fathom::cost_bound);
    for (int i = 1; i <= work.m; ++i)
        if (problem.slack[i] - work.helping_sum[i] < 0)
            return fathom(node, Fathom::infeasible);

    const long long gap = static_cast<long long>(incumbent.z) - node.z;
    Propagation& propagation = work.propagation;
    if (propagation.is_on && propagation_proves_empty(problem, node, incumbent.z, propagation)) {
        // On trial, the bounds look at some of its fathoms too: it must fathom where they do
        // not, or it only adds its cost.
        if (is_sampled_fathom(propagation))
            propagation.also_bounded +=
                no_completion_improves(problem, node, work, gap) != Fathom::open;
        return fathom(node, Fathom::propagation);
    }
    if (incumbent.z != no_value)
        return fathom(node, no_completion_improves(problem, node, work, gap));
    BoundTrial& trial = work.without_value;
    if (!tests_without_value(trial))
        return fathom(node, Fathom::open);
    const Fathom test = no_completion_improves(problem, node, work, gap);
    trial.fathoms += test != Fathom::open;
    return fathom(node, test);
}

bool tests_without_value(BoundTrial& trial) {
    // Measured on the benchmark: enigma's bounds fathom 0.9% of these nodes, mixed_30's 49%;
    // no other file searches 2000 nodes with no incumbent value.
    constexpr long long trial_tests = 2000;
    constexpr long long least_share = 20; // at least one fathom in this many tests
    constexpr long long sample_every = 32;
    ++trial.nodes;
    const bool pays = trial.tests < trial_tests || trial.fathoms * least_share >= trial.tests;
    if (!pays && trial.nodes % sample_every != 0)
        return false;
    ++trial.tests;
    return true;
}

bool fast_choose_variable(const Problem& problem, Solution& node, const Solution& incumbent,
                          Workspace& work) {
    if (work.matrix.is_sparse)
        return choose_sparse(problem, node, incumbent, work);
    const int m = work.m;
    const int* slack = problem.slack.data();
    int best = -2147483647;
    bool found = false;
    for (int j = 1; j <= work.n; ++j) {
        if (!is_unfixed(node, j) || problem.c[j] + node.z >= incumbent.z)
            continue;
        const int* column = column_of(work, j);
        // Both negative exactly when their bitwise and is: j helps a violated row.
        int helps = 0;
        int score = 0;
        for (int i = 1; i <= m; ++i) {
            helps |= slack[i] & column[i];
            score += std::min(0, slack[i] - column[i]);
        }
        if (helps < 0 && score > best) {
            best = score;
            node.chosen = j;
            found = true;
        }
    }
    return found;
}

} // namespace zoip

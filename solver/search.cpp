// The implicit enumeration: evaluate the node, fathom it or branch on the chosen variable,
// and backtrack along the stack of signed decisions until it is empty. Every 0/1 assignment is
// covered, explicitly or by a test, so the incumbent left at the end is optimal. The fast
// search is the same ladder of steps on the incrementally kept state of 'workspace.cpp'.
#include "solver/solver.hpp"

namespace zoip {

void search(Problem& problem, Solution& node, Solution& incumbent) {
    compute_slacks(problem, node);
    if (test_node(problem, node, incumbent))
        return;
    build_candidates(problem, node, incumbent);
    choose_variable(problem, node);
    if (node.candidates[0] == 0)
        return;

    bool back = false;
    do {
        if (!back) {
            node.x[node.chosen] = 1;
            node.path[node.depth++] = node.chosen;
        }
        back = false;
        compute_slacks(problem, node);
        if (test_node(problem, node, incumbent)) {
            backtrack(problem, node);
            back = true;
            continue;
        }
        build_candidates(problem, node, incumbent);
        choose_variable(problem, node);
        if (node.candidates[0] == 0) {
            backtrack(problem, node);
            back = true;
        }
    } while (node.path[0] != 0);
}

namespace {

// Empties the stack of a search stopped early: every variable unfixed at 0 again.
void clear_stack(Solution& node) {
    for (int top = 0; top < node.depth; ++top) {
        const int j = node.path[top] < 0 ? -node.path[top] : node.path[top];
        node.x[j] = 0;
        node.is_free[j] = 1;
        node.path[top] = 0;
    }
    node.depth = 0;
}

} // namespace

// Started at any incumbent value H above the optimum z*, with no assignment, the search ends
// with the textbook search's assignment: until the first leaf of value z* both runs hold
// incumbents above z*, and where they branch differently, one of them is inside a subtree whose
// completions all cost more than z*. So they meet the leaves of value z* in the same order
// (proof: solver/ORDER.md). With z* proven, nothing after that first leaf can replace it.
bool fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                 int stop_at, long long node_limit) {
    start_workspace(problem, node, work);
    if (fast_test_node(problem, node, incumbent, work) ||
        !fast_choose_variable(problem, node, incumbent, work))
        return true;

    bool back = false;
    do {
        if (!back)
            fix_to_one(problem, node, work, node.chosen);
        back = false;
        if (fast_test_node(problem, node, incumbent, work) ||
            !fast_choose_variable(problem, node, incumbent, work)) {
            fast_backtrack(problem, node, work);
            back = true;
        }
    } while (node.path[0] != 0 && incumbent.z > stop_at && node.evaluated < node_limit);
    const bool is_cut_short = node.path[0] != 0 && incumbent.z > stop_at;
    clear_stack(node);
    return !is_cut_short;
}

void backtrack(const Problem& /*problem*/, Solution& node) {
    for (int top = node.depth - 1; top >= 0; --top) {
        const int entry = node.path[top];
        if (entry < 0) {
            node.is_free[-entry] = 1;
            node.path[top] = 0;
            --node.depth;
        } else {
            node.x[entry] = 0;
            node.is_free[entry] = 0;
            node.path[top] = -entry;
            return;
        }
    }
}

} // namespace zoip

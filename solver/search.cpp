// The implicit enumeration: evaluate the node, fathom it or branch on the chosen variable,
// and backtrack along the stack of signed decisions until it is empty. Every 0/1 assignment is
// covered, explicitly or by a test, so the incumbent left at the end is optimal. The fast
// search of 'fast/search.cpp' is the same ladder of steps on an incrementally kept state.
// The ladder is a template over what watches it: the program's watcher does nothing, so its
// calls compile away, and a recorder sees the very nodes the program evaluates.
#include "solver/solver.hpp"

namespace zoip {

namespace {

template <typename Observer>
void enumerate(Problem& problem, Solution& node, Solution& incumbent, Observer& observer) {
    compute_slacks(problem, node);
    if (test_node(problem, node, incumbent)) {
        observer.evaluated(problem, node, incumbent, true);
        return;
    }
    build_candidates(problem, node, incumbent);
    choose_variable(problem, node);
    observer.evaluated(problem, node, incumbent, node.candidates[0] == 0);
    if (node.candidates[0] == 0)
        return;

    bool back = false;
    do {
        if (!back) {
            node.x[node.chosen] = 1;
            node.path[node.depth++] = node.chosen;
            observer.stepped_forward(node);
        }
        back = false;
        compute_slacks(problem, node);
        if (test_node(problem, node, incumbent)) {
            observer.evaluated(problem, node, incumbent, true);
            backtrack(problem, node);
            observer.backtracked(node);
            back = true;
            continue;
        }
        build_candidates(problem, node, incumbent);
        choose_variable(problem, node);
        observer.evaluated(problem, node, incumbent, node.candidates[0] == 0);
        if (node.candidates[0] == 0) {
            backtrack(problem, node);
            observer.backtracked(node);
            back = true;
        }
    } while (node.path[0] != 0);
}

} // namespace

void search(Problem& problem, Solution& node, Solution& incumbent) {
    NoObserver none;
    enumerate(problem, node, incumbent, none);
}

void search(Problem& problem, Solution& node, Solution& incumbent, SearchObserver& observer) {
    enumerate(problem, node, incumbent, observer);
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

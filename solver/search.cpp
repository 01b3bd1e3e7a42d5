// The implicit enumeration: evaluate the node, fathom it or branch on the chosen variable,
// and backtrack along the stack of signed decisions until it is empty. Every 0/1 assignment is
// covered, explicitly or by a test, so the incumbent left at the end is optimal. The fast
// search of 'fast_search.cpp' is the same ladder of steps on an incrementally kept state.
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

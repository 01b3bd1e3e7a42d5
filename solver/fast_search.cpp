// The fast search's loop and its two per-node steps: the node test, which runs the three
// textbook tests on the kept state and leaves the rest to the exact bounds of 'bounds.cpp',
// and the branching choice, which makes the textbook choice in one pass over the columns.
#include "solver/fast.hpp"

#include <algorithm>

namespace zoip {

void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work) {
    start_workspace(problem, node, work);
    if (fast_test_node(problem, node, incumbent, work) ||
        !fast_choose_variable(problem, node, incumbent, work))
        return;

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
    } while (node.path[0] != 0);
}

bool fast_test_node(Problem& problem, Solution& node, Solution& incumbent, Workspace& work) {
    ++node.evaluated;
    node.z = work.z;
    if constexpr (check_state)
        check_workspace(problem, node, work);

    if (work.violated == 0) {
        if (node.z < incumbent.z)
            store_incumbent(problem, node, incumbent);
        return true;
    }
    int cheapest = 0;
    for (int j : work.by_cost) {
        if (is_unfixed(node, j)) {
            cheapest = j;
            break;
        }
    }
    if (cheapest == 0 || problem.c[cheapest] + node.z >= incumbent.z)
        return true;
    for (int i = 1; i <= work.m; ++i)
        if (problem.slack[i] - work.helping_sum[i] < 0)
            return true;

    return no_completion_improves(problem, node, work,
                                  static_cast<long long>(incumbent.z) - node.z);
}

bool fast_choose_variable(const Problem& problem, Solution& node, const Solution& incumbent,
                          Workspace& work) {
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

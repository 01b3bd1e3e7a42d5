// Evaluation of one node: its slacks, its objective value and the three fathoming tests that
// decide whether the search may go deeper from it. A feasible node is offered to the incumbent.
#include "solver/solver.hpp"

namespace zoip {

void compute_slacks(Problem& problem, const Solution& node) {
    const int n = problem.n;
    const auto& x = node.x;
    for (int i = 1; i <= problem.m; ++i) {
        const auto& row = problem.a[i];
        int lhs = 0;
        for (int j = 1; j <= n; ++j)
            lhs += row[j] * x[j];
        problem.slack[i] = problem.b[i] - lhs;
    }
}

int node_objective(const Problem& problem, const Solution& node) {
    const int n = problem.n;
    int z = problem.c[n + 1];
    for (int j = 1; j <= n; ++j)
        z += problem.c[j] * node.x[j];
    return z;
}

void store_incumbent(const Problem& problem, const Solution& node, Solution& incumbent) {
    for (int j = 1; j <= problem.n; ++j)
        incumbent.x[j] = node.x[j];
    incumbent.z = node.z;
    incumbent.stored_at = node.evaluated;
}

namespace {

// Test 1: every slack non-negative. Costs are non-negative, so setting more variables to 1
// cannot improve a feasible node: the branch ends whether or not the incumbent changed.
bool is_feasible(const Problem& problem) {
    for (int i = 1; i <= problem.m; ++i)
        if (problem.slack[i] < 0)
            return false;
    return true;
}

// Test 2: no unfixed variable can be added without reaching the incumbent's value.
bool can_improve(const Problem& problem, const Solution& node, int best_z) {
    for (int j = 1; j <= problem.n; ++j)
        if (is_unfixed(node, j) && problem.c[j] + node.z < best_z)
            return true;
    return false;
}

// Test 3: some row stays violated even with every helpful unfixed variable set to 1.
bool has_unreachable_row(const Problem& problem, const Solution& node) {
    for (int i = 1; i <= problem.m; ++i) {
        const auto& row = problem.a[i];
        int d = 0;
        for (int j = 1; j <= problem.n; ++j)
            if (is_unfixed(node, j) && row[j] < 0)
                d += row[j];
        if (problem.slack[i] - d < 0)
            return true;
    }
    return false;
}

void say(const char* message) {
    if constexpr (trace)
        print_to_console(message);
}

} // namespace

bool test_node(Problem& problem, Solution& node, Solution& incumbent) {
    ++node.evaluated;
    node.z = node_objective(problem, node);
    if (is_feasible(problem)) {
        say(" <Solucao viavel>\n");
        if (node.z < incumbent.z)
            store_incumbent(problem, node, incumbent);
        node.fathomed_by = Fathom::feasible;
        return true;
    }
    if (!can_improve(problem, node, incumbent.z)) {
        say(" <Todos os descendentes pioram a solucao>\n");
        node.fathomed_by = Fathom::cost_bound;
        return true;
    }
    if (has_unreachable_row(problem, node)) {
        say(" <existe i: b[i] - @sum( a[i][j]*x[j] ) - @sum( min( 0, a[i][j] ) ) < 0>\n");
        node.fathomed_by = Fathom::infeasible;
        return true;
    }
    node.fathomed_by = Fathom::open;
    return false;
}

} // namespace zoip

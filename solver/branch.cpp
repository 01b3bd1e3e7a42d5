// The branching rule of an open node: drop the unfixed variables that cannot beat the
// incumbent or cannot reduce any violated row, and set to 1 the remaining one that leaves the
// least total violation, the lowest index winning ties.
#include "solver/solver.hpp"

namespace zoip {

int neg_part(int v) {
    return v < 0 ? v : 0;
}

void build_candidates(const Problem& problem, Solution& node, const Solution& incumbent) {
    const int n = problem.n;
    const int m = problem.m;
    for (int k = 0; k < n; ++k) {
        node.candidates[k] = 0;
        node.worse_set[k] = 0;
        node.useless_set[k] = 0;
    }

    int worse_count = 0;
    for (int j = 1; j <= n; ++j)
        if (is_unfixed(node, j) && problem.c[j] + node.z >= incumbent.z)
            node.worse_set[worse_count++] = j;

    int useless_count = 0;
    for (int j = 1; j <= n; ++j) {
        if (!is_unfixed(node, j))
            continue;
        bool helps = false;
        for (int l = 1; l <= m && !helps; ++l)
            helps = problem.slack[l] < 0 && problem.a[l][j] < 0;
        if (!helps)
            node.useless_set[useless_count++] = j;
    }

    // Both sets are ascending and hold only unfixed variables, so one pass with a read
    // position in each leaves the ascending list of unfixed variables in neither.
    int w = 0;
    int u = 0;
    int count = 0;
    for (int j = 1; j <= n; ++j) {
        if (!is_unfixed(node, j))
            continue;
        const bool is_worse = w < n && node.worse_set[w] == j;
        const bool is_useless = u < n && node.useless_set[u] == j;
        if (!is_worse && !is_useless)
            node.candidates[count++] = j;
        w += is_worse;
        u += is_useless;
    }
}

void choose_variable(const Problem& problem, Solution& node) {
    const int n = problem.n;
    for (int k = 0; k < n; ++k)
        node.score[k] = 0;
    for (int k = 0; k < n && node.candidates[k] != 0; ++k) {
        const int j = node.candidates[k];
        int total = 0;
        for (int l = 1; l <= problem.m; ++l)
            total += neg_part(problem.slack[l] - problem.a[l][j]);
        node.score[j - 1] = total;
    }
    int best = -2147483647;
    for (int k = 0; k < n && node.candidates[k] != 0; ++k) {
        const int j = node.candidates[k];
        if (node.score[j - 1] > best) {
            best = node.score[j - 1];
            node.chosen = j;
        }
    }
}

} // namespace zoip

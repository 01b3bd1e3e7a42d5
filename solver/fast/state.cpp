// The fast search's state and its incremental steps. The textbook search recomputes every
// slack and every sum at each node; here a forward step or a backtrack changes them by one
// column, read contiguously, or by its non-zeros alone when the matrix is sparse. The workspace is
// sized once here, the bounds' and the LP's parts by their own files; in test builds every node
// checks the kept state against the one computed from scratch.
#include "solver/fast/fast.hpp"

#include <algorithm>
#include <cstdlib>

namespace zoip {

namespace {

bool allocate_state(const Problem& problem, Workspace& work) {
    const int n = work.n;
    const int m = work.m;
    if (!build_matrix(problem, work.matrix))
        return false;
    long long negatives = 0;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            negatives += problem.a[i][j] < 0;
    const bool is_sparse = work.matrix.is_sparse;
    work.node_work = (is_sparse ? work.matrix.nonzeros : static_cast<long long>(n) * m) + n + m;
    return try_allocate([&] {
        work.scored.assign(is_sparse ? n + 1 : 0, 0);
        work.helping_sum.resize(m + 1);
        work.by_cost.resize(n);
        work.repair_begin.resize(m + 2);
        work.repair_order.resize(negatives);
        work.improving_sum.resize(m + 1);
    });
}

void sort_orders(const Problem& problem, Workspace& work) {
    const auto& c = problem.c;
    for (int j = 1; j <= work.n; ++j)
        work.by_cost[j - 1] = j;
    std::sort(work.by_cost.begin(), work.by_cost.end(),
              [&](int p, int q) { return c[p] != c[q] ? c[p] < c[q] : p < q; });
    // Per row, the variables that repair it, cheapest per unit of repair first.
    int at = 0;
    for (int i = 1; i <= work.m; ++i) {
        work.repair_begin[i] = at;
        for (int j = 1; j <= work.n; ++j)
            if (problem.a[i][j] < 0)
                work.repair_order[at++] = j;
        const auto& row = problem.a[i];
        std::sort(work.repair_order.begin() + work.repair_begin[i], work.repair_order.begin() + at,
                  [&](int p, int q) {
                      const long long lhs = static_cast<long long>(c[p]) * -row[q];
                      const long long rhs = static_cast<long long>(c[q]) * -row[p];
                      return lhs != rhs ? lhs < rhs : p < q;
                  });
    }
    work.repair_begin[work.m + 1] = at;
}

} // namespace

bool allocate_workspace(const Problem& problem, Workspace& work) {
    work.n = problem.n;
    work.m = problem.m;
    if (!allocate_state(problem, work) || !allocate_lp(problem, work.lp) ||
        !allocate_bounds(problem, work) ||
        !allocate_propagation(problem, work.matrix, work.propagation))
        return false;
    sort_orders(problem, work);
    return true;
}

void free_workspace(Workspace& work) {

    work = Workspace{};
}

void start_workspace(Problem& problem, const Solution& node, Workspace& work) {
    compute_slacks(problem, node);
    work.violated = 0;
    for (int i = 1; i <= work.m; ++i) {
        int helping = 0;
        for (int j = 1; j <= work.n; ++j)
            if (is_unfixed(node, j) && problem.a[i][j] < 0)
                helping += problem.a[i][j];
        work.helping_sum[i] = helping;
        work.violated += problem.slack[i] < 0;
    }
    work.z = node_objective(problem, node);
    start_propagation(work.propagation);
    work.without_value = BoundTrial{};
}

void fix_to_one(Problem& problem, Solution& node, Workspace& work, int j) {
    node.x[j] = 1;
    node.path[node.depth++] = j;
    work.z += problem.c[j];
    int* slack = problem.slack.data();
    int* helping = work.helping_sum.data();
    int violated = work.violated;
    for_each_entry(work, j, [&](int i, int a) {
        const int before = slack[i];
        slack[i] = before - a;
        violated += (slack[i] < 0) - (before < 0);
        if (a < 0)
            helping[i] -= a;
    });
    work.violated = violated;
}

void fast_backtrack(Problem& problem, Solution& node, Workspace& work) {
    int* slack = problem.slack.data();
    int* helping = work.helping_sum.data();
    for (int top = node.depth - 1; top >= 0; --top) {
        const int entry = node.path[top];
        const int j = entry < 0 ? -entry : entry;
        if (entry < 0) {
            // j leaves the stack unfixed at 0: it can help its rows again.
            node.is_free[j] = 1;
            node.path[top] = 0;
            --node.depth;
            for_each_entry(work, j, [&](int i, int a) {
                if (a < 0)
                    helping[i] += a;
            });
        } else {
            // j goes from 1 to fixed at 0.
            node.x[j] = 0;
            node.is_free[j] = 0;
            node.path[top] = -j;
            work.z -= problem.c[j];
            int violated = work.violated;
            for_each_entry(work, j, [&](int i, int a) {
                const int before = slack[i];
                slack[i] = before + a;
                violated += (slack[i] < 0) - (before < 0);
            });
            work.violated = violated;
            return;
        }
    }
}

void check_workspace(const Problem& problem, const Solution& node, const Workspace& work) {
    int violated = 0;
    for (int i = 1; i <= work.m; ++i) {
        int lhs = 0;
        int helping = 0;
        for (int j = 1; j <= work.n; ++j) {
            lhs += problem.a[i][j] * node.x[j];
            if (is_unfixed(node, j) && problem.a[i][j] < 0)
                helping += problem.a[i][j];
        }
        if (problem.slack[i] != problem.b[i] - lhs || work.helping_sum[i] != helping)
            std::abort();
        violated += problem.slack[i] < 0;
    }
    if (violated != work.violated || work.z != node_objective(problem, node))
        std::abort();
}

long long search_work(const Solution& node, const Workspace& work) {
    return node.evaluated * work.node_work + work.lp.cold.work + work.lp.warm.work +
           work.propagation.work;
}

} // namespace zoip

// The fast search's state and its incremental steps. The textbook search recomputes every
// slack and every sum at each node; here a forward step or a backtrack changes them by one
// column, read contiguously. In test builds every node checks the kept state against the one
// computed from scratch.
#include "solver/solver.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace zoip {

namespace {

// The LP workspace is a dense tableau: past this many rows or entries the surrogate test is
// left out and the search relies on the cheaper ones.
constexpr int lp_row_limit = 400;
constexpr long long lp_entry_limit = 4'000'000;
// One kept LP solution per depth costs (n + 1)^2 numbers; past this n only the last is kept.
constexpr int kept_limit = 1500;

bool is_unfixed(const Solution& node, int j) {
    return node.is_free[j] == 1 && node.x[j] == 0;
}

// Names the test that ended the branch (open when none did); true when one did.
bool fathom(Solution& node, Fathom test) {
    node.fathomed_by = test;
    return test != Fathom::open;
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

// Test builds only: the kept state must be exactly what the textbook steps compute.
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

} // namespace

bool allocate_workspace(const Problem& problem, Workspace& work) {
    const int n = problem.n;
    const int m = problem.m;
    work.n = n;
    work.m = m;
    long long negatives = 0;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            negatives += problem.a[i][j] < 0;
    const long long lp_width = static_cast<long long>(n) + m;
    work.lp_rows = (m <= lp_row_limit && m * lp_width <= lp_entry_limit) ? m : 0;
    const auto lp_rows = static_cast<std::size_t>(work.lp_rows);
    try {
        work.column.resize(static_cast<std::size_t>(n + 1) * m);
        work.helping_sum.resize(m + 1);
        work.by_cost.resize(n);
        work.repair_begin.resize(m + 2);
        work.repair_order.resize(negatives);
        work.improving_sum.resize(m + 1);
        const long long slot_size = 2LL * n + m + 3;
        const bool per_depth = work.lp_rows > 0 && (n + 1LL) * slot_size <= lp_entry_limit;
        work.surrogate.resize(work.lp_rows == 0 ? 0 : per_depth ? n + 1 : 1);
        for (auto& row : work.surrogate) {
            row.scaled.resize(m + 1);
            row.weight.resize(n + 1);
            row.order.resize(n);
        }
        work.cover_weight.resize(n);
        work.cover_cost.resize(n);
        work.cover_total_weight.resize(n + 1);
        work.cover_total_cost.resize(n + 1);
        work.lp_var.resize(work.lp_rows > 0 ? n : 0);
        work.tableau.resize(lp_rows * (work.lp_rows > 0 ? lp_width : 0));
        work.value.resize(lp_rows);
        work.lp_row.resize(lp_rows);
        work.row_growth.resize(lp_rows);
        work.reduced.resize(work.lp_rows > 0 ? lp_width : 0);
        work.basis.resize(lp_rows);
        work.status.resize(work.lp_rows > 0 ? lp_width : 0);
        work.ratio.resize(work.lp_rows > 0 ? lp_width : 0);
        work.lp_candidate.resize(work.lp_rows > 0 ? lp_width : 0);
        work.multiplier.resize(lp_rows);
        work.relaxed.resize(work.lp_rows > 0 ? n + 1 : 0);
        const bool keeps = work.lp_rows > 0 && n <= kept_limit;
        work.kept.resize(keeps ? static_cast<std::size_t>(n + 1) * (n + 1) : 0);
        work.has_kept.assign(keeps ? n + 1 : 0, 0);
        work.row_use.resize(lp_rows);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i)
            work.column[static_cast<std::size_t>(j) * m + i - 1] = problem.a[i][j];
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
}

void fix_to_one(Problem& problem, Solution& node, Workspace& work, int j) {
    node.x[j] = 1;
    node.path[node.depth++] = j;
    work.z += problem.c[j];
    const int* column = &work.column[static_cast<std::size_t>(j) * work.m];
    int* slack = problem.slack.data() + 1;
    int* helping = work.helping_sum.data() + 1;
    for (int i = 0; i < work.m; ++i) {
        const int before = slack[i];
        slack[i] = before - column[i];
        work.violated += (slack[i] < 0) - (before < 0);
        if (column[i] < 0)
            helping[i] -= column[i];
    }
}

void fast_backtrack(Problem& problem, Solution& node, Workspace& work) {
    int* slack = problem.slack.data() + 1;
    int* helping = work.helping_sum.data() + 1;
    for (int top = node.depth - 1; top >= 0; --top) {
        const int entry = node.path[top];
        const int j = entry < 0 ? -entry : entry;
        const int* column = &work.column[static_cast<std::size_t>(j) * work.m];
        if (entry < 0) {
            // j leaves the stack unfixed at 0: it can help its rows again.
            node.is_free[j] = 1;
            node.path[top] = 0;
            --node.depth;
            for (int i = 0; i < work.m; ++i)
                if (column[i] < 0)
                    helping[i] += column[i];
        } else {
            // j goes from 1 to fixed at 0.
            node.x[j] = 0;
            node.is_free[j] = 0;
            node.path[top] = -j;
            work.z -= problem.c[j];
            for (int i = 0; i < work.m; ++i) {
                const int before = slack[i];
                slack[i] = before + column[i];
                work.violated += (slack[i] < 0) - (before < 0);
            }
            return;
        }
    }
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
    if (improving_rows_unreachable(problem, node, work, gap))
        return fathom(node, Fathom::improving_rows);
    // With two rows or more and the LP at hand, the surrogate row subsumes the single rows.
    if (work.lp_rows >= 2)
        return fathom(node, surrogate_too_costly(problem, node, work, gap) ? Fathom::surrogate
                                                                           : Fathom::open);
    return fathom(node, row_repair_too_costly(problem, node, work, gap) ? Fathom::row_repair
                                                                        : Fathom::open);
}

bool fast_choose_variable(const Problem& problem, Solution& node, const Solution& incumbent,
                          Workspace& work) {
    const int m = work.m;
    const int* slack = problem.slack.data() + 1;
    int best = -2147483647;
    bool found = false;
    for (int j = 1; j <= work.n; ++j) {
        if (!is_unfixed(node, j) || problem.c[j] + node.z >= incumbent.z)
            continue;
        const int* column = &work.column[static_cast<std::size_t>(j) * m];
        // Both negative exactly when their bitwise and is: j helps a violated row.
        int helps = 0;
        int score = 0;
        for (int i = 0; i < m; ++i) {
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

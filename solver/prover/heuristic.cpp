// The primal heuristic: a feasible assignment, fast, from a guide (the LP's solution) or from
// nothing. It only proposes: an assignment counts once the exact check of every row in 64-bit
// sums accepts it, so a poor guide costs time, never a wrong value. It reads the rows by
// sparse columns, so a pass costs what the non-zeros cost.
#include "solver/prover/prover.hpp"
#include "solver/wide.hpp"

#include <algorithm>

namespace zoip {

namespace {

long long violation(long long slack) {
    return slack < 0 ? -slack : 0;
}

void set_variable(const SparseColumns& columns, const Problem& problem, Heuristic& h, int j,
                  int value) {
    const int sign = value == 1 ? -1 : 1;
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
        h.slack[columns.row[k]] += sign * static_cast<long long>(columns.value[k]);
    h.x[j] = value;
    h.value += value == 1 ? problem.c[j] : -static_cast<long long>(problem.c[j]);
}

// The variables that may lower the violation and cost less than `room`, in h.candidate;
// returns how many, or -1 when no row is violated. They are those of a negative entry in a
// violated row: every other variable takes no violation away (its entries there are >= 0) and
// so has no gain. A row's list is by cost, so it is read only as far as the room. Where the
// violated rows list as many entries as there are variables (a knapsack's few dense rows),
// reading the lists costs more than the gains they spare: every variable in reach is taken.
int gather_candidates(const Problem& problem, Heuristic& h, long long room) {
    int violated = 0;
    long long listed = 0;
    for (int i = 1; i <= problem.m; ++i)
        if (h.slack[i] < 0) {
            h.violated[violated++] = i;
            listed += h.lowering_begin[i + 1] - h.lowering_begin[i];
        }
    if (violated == 0)
        return -1;
    int count = 0;
    if (listed >= problem.n) {
        for (int j = 1; j <= problem.n; ++j)
            if (problem.c[j] < room)
                h.candidate[count++] = j;
        return count;
    }
    for (int v = 0; v < violated; ++v) {
        const int i = h.violated[v];
        for (int k = h.lowering_begin[i]; k < h.lowering_begin[i + 1]; ++k) {
            const int j = h.lowering[k];
            if (problem.c[j] >= room)
                break;
            if (h.is_candidate[j] == 0) {
                h.is_candidate[j] = 1;
                h.candidate[count++] = j;
            }
        }
    }
    for (int k = 0; k < count; ++k)
        h.is_candidate[h.candidate[k]] = 0;
    return count;
}

// Greedy repair: while a row is violated, set to 1 the variable that removes the most
// violation per unit of cost (the smallest index of equals), among those that keep the value
// below `limit`. False when no variable reduces the violation.
bool repair(const Problem& problem, const SparseColumns& columns, Heuristic& h, long long limit) {
    for (;;) {
        const int count = gather_candidates(problem, h, limit - h.value);
        if (count < 0)
            return true;
        int best = 0;
        long long best_gain = 0;
        long long best_cost = 1;
        for (int e = 0; e < count; ++e) {
            const int j = h.candidate[e];
            if (h.x[j] == 1 || h.is_barred[j] == 1)
                continue;
            long long gain = 0;
            for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k) {
                const long long s = h.slack[columns.row[k]];
                gain += violation(s) - violation(s - columns.value[k]);
            }
            const long long cost = problem.c[j] + 1LL;
            if (gain <= 0)
                continue;
            // gain / cost against best_gain / best_cost, exactly.
            const Wide ours = wide_product(gain, best_cost);
            const Wide theirs = wide_product(best_gain, cost);
            if (wide_less(theirs, ours) || (best != 0 && !wide_less(ours, theirs) && j < best)) {
                best = j;
                best_gain = gain;
                best_cost = cost;
            }
        }
        if (best == 0)
            return false;
        set_variable(columns, problem, h, best, 1);
    }
}

// Sets to 0, costliest first, every variable at 1 that no row needs.
void drop_unneeded(const Problem& problem, const SparseColumns& columns, Heuristic& h) {
    int count = 0;
    for (int j = 1; j <= problem.n; ++j)
        if (h.x[j] == 1 && problem.c[j] > 0)
            h.order[count++] = j;
    const auto& c = problem.c;
    std::sort(h.order.begin(), h.order.begin() + count,
              [&](int p, int q) { return c[p] != c[q] ? c[p] > c[q] : p < q; });
    for (int k = 0; k < count; ++k) {
        const int j = h.order[k];
        bool is_needed = false;
        for (int e = columns.begin[j]; e < columns.begin[j + 1] && !is_needed; ++e)
            is_needed = h.slack[columns.row[e]] + columns.value[e] < 0;
        if (!is_needed)
            set_variable(columns, problem, h, j, 0);
    }
}

void save_state(const Problem& problem, Heuristic& h) {
    std::copy(h.slack.begin(), h.slack.begin() + problem.m + 1, h.saved_slack.begin());
    std::copy(h.x.begin(), h.x.begin() + problem.n + 1, h.saved_x.begin());
}

void restore_state(const Problem& problem, Heuristic& h, long long value) {
    std::copy(h.saved_slack.begin(), h.saved_slack.begin() + problem.m + 1, h.slack.begin());
    std::copy(h.saved_x.begin(), h.saved_x.begin() + problem.n + 1, h.x.begin());
    h.value = value;
}

// Local search on a feasible assignment: a variable at 1 leaves and may not come back, the
// repair fills in with variables costing less in total; kept when the value fell.
void trade_down(const Problem& problem, const SparseColumns& columns, Heuristic& h) {
    constexpr int passes = 2;
    for (int pass = 0; pass < passes; ++pass) {
        bool improved = false;
        for (int j = problem.n; j >= 1; --j) {
            if (h.x[j] != 1 || problem.c[j] == 0)
                continue;
            const long long before = h.value;
            save_state(problem, h);
            set_variable(columns, problem, h, j, 0);
            h.is_barred[j] = 1;
            const bool repaired = repair(problem, columns, h, before);
            h.is_barred[j] = 0;
            if (repaired)
                drop_unneeded(problem, columns, h);
            if (repaired && h.value < before)
                improved = true;
            else
                restore_state(problem, h, before);
        }
        if (!improved)
            return;
    }
}

} // namespace

bool is_feasible_assignment(const Problem& problem, const std::vector<int>& x) {
    for (int i = 1; i <= problem.m; ++i) {
        long long lhs = 0;
        for (int j = 1; j <= problem.n; ++j)
            lhs += static_cast<long long>(problem.a[i][j]) * x[j];
        if (lhs > problem.b[i])
            return false;
    }
    return true;
}

bool allocate_heuristic(const Problem& problem, const SparseColumns& columns,
                        Heuristic& heuristic) {
    const bool is_sized = try_allocate([&] {
        // The negative entries by rows, from the columns: counted, placed, then by cost.
        auto& begin = heuristic.lowering_begin;
        begin.assign(problem.m + 2, 0);
        for (int j = 1; j <= problem.n; ++j)
            for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
                begin[columns.row[k] + 1] += columns.value[k] < 0 ? 1 : 0;
        for (int i = 1; i <= problem.m; ++i)
            begin[i + 1] += begin[i];
        heuristic.lowering.assign(begin[problem.m + 1], 0);
        std::vector<int> at(begin.begin(), begin.end() - 1);
        for (int j = 1; j <= problem.n; ++j)
            for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
                if (columns.value[k] < 0)
                    heuristic.lowering[at[columns.row[k]]++] = j;
        const auto& c = problem.c;
        for (int i = 1; i <= problem.m; ++i)
            std::sort(heuristic.lowering.begin() + begin[i],
                      heuristic.lowering.begin() + begin[i + 1],
                      [&](int p, int q) { return c[p] != c[q] ? c[p] < c[q] : p < q; });
        heuristic.candidate.assign(problem.n, 0);
        heuristic.is_candidate.assign(problem.n + 1, 0);
        heuristic.violated.assign(problem.m, 0);
        heuristic.slack.assign(problem.m + 1, 0);
        heuristic.saved_slack.assign(problem.m + 1, 0);
        heuristic.x.assign(problem.n + 1, 0);
        heuristic.saved_x.assign(problem.n + 1, 0);
        heuristic.is_barred.assign(problem.n + 1, 0);
        heuristic.order.assign(problem.n, 0);
    });
    return is_sized && allocate_root_search(problem, heuristic.root);
}

bool improve_from(const Problem& problem, const SparseColumns& columns, Heuristic& h,
                  const double* guide, Feasible& best) {
    for (int i = 1; i <= problem.m; ++i)
        h.slack[i] = problem.b[i];
    h.value = problem.c[problem.n + 1];
    for (int j = 1; j <= problem.n; ++j) {
        h.x[j] = 0;
        if (guide != nullptr && guide[j] >= 0.5)
            set_variable(columns, problem, h, j, 1);
    }
    if (!repair(problem, columns, h, best.z))
        return false;
    drop_unneeded(problem, columns, h);
    trade_down(problem, columns, h);
    if (h.value >= best.z || !is_feasible_assignment(problem, h.x) ||
        assignment_value(problem, h.x) != h.value)
        return false;
    best.z = static_cast<int>(h.value);
    best.x.assign(h.x.begin(), h.x.begin() + problem.n + 1);
    return true;
}

} // namespace zoip

// The LP that guides the fast search's surrogate bound, and its cache of solutions: the dual
// simplex of lp/ on the relaxation of the node's completions, and the solutions kept per depth
// that often fit the nodes below, so that their own LP need not be solved.
//
// The same LP can also be solved by the prover's LP (ProverLp), which keeps its basis from one
// solve to the next: a node differs from the node solved before by a few bounds, so a few
// pivots repair it, where DualSimplex starts again from the slack basis, on the rows that can
// bind and the columns that can improve only. The pipeline takes the warm one wherever it fits:
// both give the same search (the same nodes on all 142 benchmark files but enigma, 89,837 and
// 89,841), and the restart's pivots, about one per row that binds, cost more than the warm
// repairs on every shape measured. Where the warm one was taken only from 100 rows on, or where
// the rows are at least as many as the variables, taking it on the rest too took 0.81-0.86 of the
// CPU time where the search does most of the work (SENTO1 0.82, PB6 0.83, mod008 0.81,
// gap_150_s1 0.85, knapsack_70 0.86, setpartition_200_s2 0.86; 9 alternated runs of the whole
// program), and 0.95-1.05 on the small ones and where the prover does. On the sparse code a
// restart from the slack basis would cost hundreds of pivots on a large dense tableau at every
// node (l152lav, 97 rows and 1989 variables: 600 search nodes took about 40 s), or the tableau
// would not fit at all.
#include "solver/fast/fast.hpp"

#include <algorithm>

namespace zoip {

namespace {

constexpr double tolerance = 1e-9;

// One kept LP solution per depth costs (n + 1)^2 numbers; past this n only the last is kept.
constexpr int kept_limit = 1500;

// --- the cache of LP solutions

// Keeps an LP solution that fits a node at `depth`, for the nodes below it: the one reached
// by a backtrack often fits its parent's solution, not the last one solved deeper down.
void keep_solution(NodeLp& lp, int n, int depth, const double* relaxed, const int* support) {
    if (lp.has_kept.empty())
        return;
    const auto slot = static_cast<std::size_t>(depth) * (n + 1);
    std::copy(relaxed, relaxed + n + 1, lp.kept.begin() + slot);
    std::copy(support, support + support[0] + 1, lp.kept_support.begin() + slot);
    lp.has_kept[depth] = 1;
}

// True when the LP solution y, restricted to this node's completions, still fits its rows at a
// cost below gap - 1.
bool solution_fits(const Problem& problem, const Solution& node, Workspace& work, long long gap,
                   const double* relaxed, const int* support) {
    constexpr double fit_tolerance = 1e-7;
    auto& row_use = work.lp.row_use;
    double cost = 0;
    std::fill(row_use.begin(), row_use.end(), 0.0);
    for (int k = 1; k <= support[0]; ++k) {
        const int j = support[k];
        const double y = relaxed[j];
        if (y <= tolerance || !is_unfixed(node, j) || problem.c[j] >= gap)
            continue;
        cost += problem.c[j] * y;
        for_each_entry(work.matrix, j, [&](int i, int a) { row_use[i] += a * y; });
    }
    if (cost > static_cast<double>(gap - 1) - fit_tolerance)
        return false;
    for (int i = 1; i <= work.m; ++i)
        if (row_use[i] > problem.slack[i] + fit_tolerance)
            return false;
    return true;
}

// --- the two LPs

// The same LP by the prover's, from the basis it was left with: its multipliers, and its
// solution over the columns that can improve (the others lie at their fixed bounds).
bool solve_warm(const Problem& problem, const Solution& node, Workspace& work, long long gap) {
    NodeLp& lp = work.lp;
    const bool is_optimal =
        solve_prover_lp(view_of(problem), lp.warm, node, gap) == LpResult::optimal;
    std::copy(lp.warm.multiplier.begin(), lp.warm.multiplier.begin() + work.m + 1,
              lp.multiplier.begin());
    ++lp.warm_solves;
    if (!is_optimal)
        return false;
    int count = 0;
    for (int j = 1; j <= work.n; ++j) {
        const bool improves = is_unfixed(node, j) && problem.c[j] < gap;
        lp.relaxed[j] = improves ? lp.warm.solution[j] : 0.0;
        if (lp.relaxed[j] > tolerance)
            lp.support[++count] = j;
    }
    lp.support[0] = count;
    return true;
}

} // namespace

namespace {

// The multipliers, the solution and the cache of solutions, for the problem's rows.
bool allocate_answers(const Problem& problem, NodeLp& lp) {
    const int n = problem.n;
    const auto rows = static_cast<std::size_t>(problem.m);
    const bool keeps = n <= kept_limit;
    return try_allocate([&] {
        lp.multiplier.resize(rows + 1);
        lp.relaxed.resize(n + 1);
        lp.kept = ZeroedArray<double>(keeps ? static_cast<std::size_t>(n + 1) * (n + 1) : 0);
        lp.kept_support = ZeroedArray<int>(keeps ? static_cast<std::size_t>(n + 1) * (n + 1) : 0);
        lp.support.resize(n + 1);
        lp.has_kept.assign(keeps ? n + 1 : 0, 0);
        lp.row_use.resize(rows + 1);
    });
}

} // namespace

bool allocate_lp(const Problem& problem, NodeLp& lp) {
    if (!allocate_dual_simplex(problem, lp.cold))
        return false;
    lp.rows = lp.cold.rows;
    return lp.rows == 0 || allocate_answers(problem, lp);
}

bool known_solution_fits(const Problem& problem, const Solution& node, Workspace& work,
                         long long gap) {
    NodeLp& lp = work.lp;
    const int depth = node.depth;
    if (lp.has_relaxed &&
        solution_fits(problem, node, work, gap, lp.relaxed.data(), lp.support.data())) {
        keep_solution(lp, work.n, depth, lp.relaxed.data(), lp.support.data());
        return true;
    }
    if (depth == 0 || lp.has_kept.empty() || lp.has_kept[depth - 1] == 0)
        return false;
    const auto slot = static_cast<std::size_t>(depth - 1) * (work.n + 1);
    const double* parent = &lp.kept[slot];
    const int* parent_support = &lp.kept_support[slot];
    if (!solution_fits(problem, node, work, gap, parent, parent_support))
        return false;
    std::copy(parent, parent + work.n + 1, lp.relaxed.begin());
    std::copy(parent_support, parent_support + parent_support[0] + 1, lp.support.begin());
    lp.has_relaxed = true;
    keep_solution(lp, work.n, depth, parent, parent_support);
    return true;
}

bool estimate_multipliers(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap) {
    NodeLp& lp = work.lp;
    if (lp.rows == 0)
        return false;
    lp.has_relaxed = lp.use == SearchLp::warm
                         ? solve_warm(problem, node, work, gap)
                         : solve_dual_simplex(problem, work.matrix, node, gap, lp.cold,
                                              LpAnswer{lp.multiplier, lp.relaxed, lp.support});
    ++lp.solves;
    if (lp.has_relaxed)
        keep_solution(lp, work.n, node.depth, lp.relaxed.data(), lp.support.data());
    return true;
}

bool allocate_warm_lp(const Problem& problem, SearchLp use, Workspace& work) {
    NodeLp& lp = work.lp;
    lp.use = SearchLp::cold;
    const bool is_sparse = prefers_sparse(problem.m, problem.n);
    if (problem.m == 0 || (lp.rows == 0 && !is_sparse) || use == SearchLp::cold)
        return true;
    if (!allocate_prover_lp(view_of(problem), lp.warm))
        return false;
    if (lp.warm.rows != problem.m)
        return true;
    // The cold LP may have been left out as too large: the answers and the surrogate rows, sized
    // for no LP, are then sized here.
    const bool had_rows = lp.rows > 0;
    if (!had_rows && !allocate_answers(problem, lp))
        return false;
    lp.rows = problem.m;
    lp.use = SearchLp::warm;
    return had_rows || allocate_bounds(problem, work);
}

} // namespace zoip

// The prover's root cut rounds: the LP's solution separated into covers, cliques and rounding
// cuts of its basis (covers.cpp, cliques.cpp, basis_cuts.cpp), the violated ones added and the
// LP solved again, until the bound stalls; the rounding cuts kept only where they lift the
// bound well.
#include "solver/progress.hpp"
#include "solver/prover/prover.hpp"
#include "solver/wide.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// Rounds of cuts at the root: separate at the LP's solution, add, solve again.
constexpr int cut_rounds = 50;
// Rounds in a row that lift the root's LP bound by almost nothing before the rounds stop:
// by less than this share of the gap left. The first rounds' rows are set aside when the
// rounding cuts' rounds follow, which start again from the normal form's rows, so there a
// round must close more of the gap to be worth its LP (p0548: 22 rounds of covers and cliques
// lifted the bound from 7949 to 8043 after their fifth, where the rounding cuts' rounds reached
// 8664; they took 43% of the prover's work). When the rounding cuts are not kept, the first
// rounds' rows return, their bound then a little below what more rounds would have reached.
constexpr int stall_rounds = 3;
constexpr double least_rise = 1e-3;
constexpr double least_first_rise = 1e-2;
// The rise of the root's bound, as a share of the bound the covers and cliques reached, that
// the rounding cuts must bring to be kept.
constexpr double rounding_rise = 0.03;
// Or the share of the gap between the first rounds' bound and the best value that they close.
constexpr double rounding_gap_share = 0.25;
// The rounds with rounding cuts must have passed the bound of the first rounds by this round,
// or by the round at which the first rounds ended, if later: they start again from the normal
// form's rows, and may take as many rounds to climb back (p0282: the first rounds took 10; the
// rounding cuts' rounds given up at their fourth had not yet given the root's heuristics the
// LP solutions that lead them to the optimum, found at their sixth).
constexpr int rounds_to_catch_up = 3;

// Whether the rounds with rounding cuts, from the first rounds' bound to `bound`, lifted it
// enough to keep their rows: by rounding_rise of the bound, or by rounding_gap_share of the
// gap to the best value (`gap`, both counted from the root's objective): a bound of large
// value with a small gap (p2756: 3053 -> 3116 against 3129) closes most of it by a rise of 2%.
bool is_worth_rounding(double first_bound, double bound, long long gap) {
    const double rise = bound - first_bound;
    return rise >= rounding_rise * std::max(std::fabs(first_bound), 1.0) ||
           rise >= rounding_gap_share * (static_cast<double>(gap) - first_bound);
}

// Rounds of cuts at the root: the LP's solution separated, the violated cuts added, the LP
// solved again with them, until none is found or the bound stalls; its solutions guide the
// heuristic and the dive on the way. The cuts slack at each solution are dropped. With
// `uses_rounding`, each round adds the rounding cuts of the LP's basis too. Returns the last
// LP bound, or nothing (-infinity) when an LP of the rounds did not solve or when, from round
// rounds_to_catch_up and `floor_round` on, the bound is still below `floor`; and the last
// round that solved its LP.
struct CutRounds {
    double bound = -1e300;
    int rounds = 0;
};

CutRounds run_cut_rounds(const Origin& origin, Prover& p, bool uses_rounding, double floor,
                         int floor_round) {
    CutPool& pool = p.pool;
    RowStore& rows = pool.rows;
    double last_bound = -1e300;
    int last_round = 0;
    int stalled = 0;
    for (int round = 0; round <= cut_rounds; ++round) {
        report_work(p.progress);
        const long long gap = static_cast<long long>(p.best.z) - p.z;
        if (gap <= 0)
            break;
        reshape_prover_lp(view_of(rows), p.lp);
        if (solve_prover_lp(view_of(rows), p.lp, p.node, gap) != LpResult::optimal)
            return {-1e300, round};
        double bound = 0;
        for (int j = 1; j <= rows.n; ++j)
            bound += rows.c[j] * p.lp.solution[j];
        if (round == 0 && !uses_rounding)
            pool.root_bound = bound + rows.c[rows.n + 1];
        last_round = round;
        if (round >= std::max(rounds_to_catch_up, floor_round) && bound < floor)
            return {-1e300, round};
        if (origin.heuristic != nullptr) {
            improve_from(origin.problem, origin.columns, *origin.heuristic, p.lp.solution.data(),
                         p.best);
            dive_on_rows(origin.problem, pool, p.lp.solution, p.best);
        }
        // Rounds that lift the bound by almost nothing end the loop.
        const double gap_left = p.best.z == no_value ? std::fabs(bound) : p.best.z - p.z - bound;
        const double rise =
            uses_rounding || pool.rounding.factor.empty() ? least_rise : least_first_rise;
        stalled = bound > last_bound + rise * (1.0 + std::fabs(gap_left)) ? 0 : stalled + 1;
        last_bound = bound;
        const bool is_last = round == cut_rounds || stalled >= stall_rounds;
        // The rounding cuts come from this LP's basis, so before its rows change.
        if (uses_rounding && !is_last)
            make_basis_cuts(pool, p.lp, p.lp.solution);
        drop_slack_cuts(pool, p.lp.solution);
        if (is_last)
            break;
        const int added =
            separate_cuts(pool, p.lp.solution) + (uses_rounding ? add_basis_cuts(pool) : 0);
        if (added == 0)
            break;
    }
    return {last_bound, last_round};
}

// The root's heuristics (solver/heuristics/) on the rows kept, their dives each from the root's
// LP solved on them, which the tree's root then starts from, with about the LP work the cut
// rounds took (root_work). Their work counts as the prover's.
void search_from_root_lp(const Origin& origin, Prover& p, long long root_work) {
    if (origin.heuristic == nullptr || p.pool.probing.matrix == nullptr)
        return;
    const RowsView rows = view_of(p.pool.rows);
    const long long gap = static_cast<long long>(p.best.z) - p.z;
    if (gap <= 0 || solve_prover_lp(rows, p.lp, p.node, gap) != LpResult::optimal)
        return;
    p.pool.cut_bound = (*rows.c)[rows.n + 1];
    for (int j = 1; j <= rows.n; ++j)
        p.pool.cut_bound += (*rows.c)[j] * p.lp.solution[j];
    RootSearch& search = origin.heuristic->root;
    search_at_root(origin.problem, *p.pool.probing.matrix, rows, p.lp, root_work, false, search,
                   p.best);
    p.work += search.work;
}

} // namespace

// The root's cuts: the rows probed, then rounds of covers and cliques; then, while the root is
// not proven, rounds again from the normal form's rows with the rounding cuts of the LP's basis
// as well. Those rows are dense and their coefficients large, which the tree's warm-started LP
// pays for at every node (and on some problems cannot solve): they are kept only when their
// rounds lift the bound by rounding_rise of it over the first rounds', else the rows return to
// what the first rounds made. The tableau is then built for the rows kept.
void make_root_cuts(const Origin& origin, Prover& p) {
    CutPool& pool = p.pool;
    RowStore& rows = pool.rows;
    pool.is_made = true;
    const int before = p.best.z;
    if (pool.most_cuts == 0 || p.lp.rows == 0) {
        p.root_best = p.best.z;
        return;
    }
    const long long root_work = p.lp.work;
    probe_pool(pool);
    start_at_root(origin.problem, p);
    const CutRounds first = run_cut_rounds(origin, p, false, -1e300, 0);
    const double first_bound = first.bound;
    if (!pool.rounding.factor.empty() && first_bound > -1e300 &&
        p.best.z - p.z > first_bound + 1e-6) {
        save_cuts(pool);
        rows.m = pool.problem_rows;
        // Rounds that have not caught up with the first ones by their last are given up.
        const double bound = run_cut_rounds(origin, p, true, first_bound, first.rounds).bound;
        if (!is_worth_rounding(first_bound, bound, p.best.z - p.z))
            restore_cuts(pool);
    }
    settle_cuts(pool);
    reshape_prover_lp(view_of(rows), p.lp);
    search_from_root_lp(origin, p, p.lp.work - root_work);
    if (p.best.z < before)
        p.found_at = p.nodes;
    p.root_best = p.best.z;
}

} // namespace zoip

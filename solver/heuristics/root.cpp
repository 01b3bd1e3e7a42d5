// The root's heuristics in order, within one budget of counted work: the incumbent improved
// by moves, then one dive by each rule on a copy of the prover's LP (so the prover's own LP and
// its tree stay as they were), each dive's point improved by moves.
#include "solver/heuristics/heuristics.hpp"

#include <algorithm>

namespace zoip {

namespace {

// The budget: this many times the LP's tableau (about as many pivots), and this many times
// the matrix's non-zeros for the propagation and the moves.
constexpr long long tableau_passes = 300;
constexpr long long matrix_passes = 200;

constexpr DiveRule rules[] = {DiveRule::up, DiveRule::locks, DiveRule::fractional,
                              DiveRule::guided};

} // namespace

bool allocate_root_search(const Problem& problem, RootSearch& search) {
    const auto n = static_cast<std::size_t>(problem.n);
    const auto m = static_cast<std::size_t>(problem.m);
    return allocate_solution(problem, search.node) &&
           allocate_row_trail(problem.n, problem.m, search.on_rows) && try_allocate([&] {
               search.queue.assign(std::max<std::size_t>(m, 1), 0);
               search.is_queued.assign(m + 1, 0);
               search.decision.assign(n + 1, 0);
               search.decision_trail.assign(n + 1, 0);
               search.is_flipped.assign(n + 1, 0);
               search.point.assign(n + 1, 0);
               search.slack.assign(m + 1, 0);
               search.activity.assign(m + 1, 0);
               search.delta.assign(m + 1, 0);
               search.is_broken.assign(m + 1, 0);
           });
}

bool search_at_root(const Problem& problem, const Matrix& matrix, const RowsView& rows,
                    const ProverLp& lp, RootSearch& search, Feasible& best) {
    search.work = 0;
    search.dives = 0;
    search.found = 0;
    search.moves = 0;
    search.better = 0;
    const auto tableau = lp.rows > 0 ? static_cast<long long>(lp.tableau.size()) : 0LL;
    search.budget =
        tableau_passes * tableau + matrix_passes * (matrix.nonzeros + problem.n + problem.m);
    bool is_better = false;
    if (best.z != no_value) {
        std::copy(best.x.begin() + 1, best.x.begin() + problem.n + 1, search.point.begin() + 1);
        is_better = improve_by_moves(problem, matrix, search, best);
    }
    if (lp.rows == 0)
        return is_better;
    search.lp = lp;
    search.work += tableau;
    for (const DiveRule rule : rules) {
        if (search.work >= search.budget)
            break;
        is_better = dive(problem, matrix, rows, rule, search, best) || is_better;
    }
    return is_better;
}

} // namespace zoip

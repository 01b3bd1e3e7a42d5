// The root's heuristics in order, within one budget of counted work: the incumbent improved
// by moves, then one dive by each rule, each on a copy of the prover's LP as the root left it
// (so the prover's own LP stays as it was), each dive's point improved by moves.
#include "solver/heuristics/heuristics.hpp"

#include <algorithm>

namespace zoip {

namespace {

// The budget: the root's work, within this many times the LP's tableau (about as many pivots)
// at least and at most, and this many times the matrix's non-zeros for the propagation and
// the moves.
constexpr long long least_tableau_passes = 10;
constexpr long long most_tableau_passes = 100;
constexpr long long matrix_passes = 200;
// The sparse code's iterations are each far cheaper than a pivot of a tableau of its size, and a
// dive on a problem of thousands of variables takes hundreds of them: its budget may reach this
// many iterations of the root's work.
constexpr long long most_sparse_passes = 1000;
// At the root's first look, before its cuts: the root's work, within one and this many times
// the tableau, and this many times the non-zeros.
constexpr long long first_look_tableau_passes = 30;
constexpr long long first_look_matrix_passes = 10;
// The first look runs them only past this many variables and where the rows are fewer than
// the variables: below, the short search that follows settles most problems in less than the
// dives cost (3-8% more instructions on knapsacks and coverings of 80-105 variables), and
// where the rows are many a better start can cost the turns more than it saves (stein45: 23%).
constexpr int first_look_least_n = 120;

// After the cuts, where the dives found no point, the dive to a first point may take this many
// times their budget, up to this many variables: mixed_30 (30 variables, 6 equations of general
// coefficients) found its first point at 261 times, where the search meets its first leaf at
// its node 66,310 and the prover's tree at its node 17,568. Past 70 variables the short search
// before the prover's lead is shorter, and a point alone need not shorten the run: on enigma
// (100 variables) the dive took some 1900 times, and a point of the optimum's value found at
// the root leaves the walk 73 calls of the prover (21,180 nodes), 2.5 times the search's time.
constexpr long long first_point_budgets = 400;
constexpr int first_point_most_n = 70;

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
                    const ProverLp& lp, long long root_work, bool is_first_look, RootSearch& search,
                    Feasible& best) {
    search.work = 0;
    if (is_first_look && (problem.n <= first_look_least_n || problem.m >= problem.n))
        return false;
    search.dives = 0;
    search.found = 0;
    search.moves = 0;
    search.better = 0;
    const long long tableau = lp_step_work(lp);
    const long long entries = matrix.nonzeros + problem.n + problem.m;
    search.budget =
        is_first_look
            ? std::clamp(root_work, tableau, first_look_tableau_passes * tableau) +
                  first_look_matrix_passes * entries
            : std::clamp(root_work, least_tableau_passes * tableau,
                         (lp.is_sparse ? most_sparse_passes : most_tableau_passes) * tableau) +
                  matrix_passes * entries;
    bool is_better = false;
    if (best.z != no_value) {
        std::copy(best.x.begin() + 1, best.x.begin() + problem.n + 1, search.point.begin() + 1);
        is_better = improve_by_moves(problem, matrix, search, best);
    }
    if (lp.rows == 0)
        return is_better;
    for (const DiveRule rule : rules) {
        if (search.work >= search.budget)
            break;
        search.lp = lp;
        search.work += lp_copy_work(lp);
        is_better = dive(problem, matrix, rows, rule, search, best) || is_better;
    }
    if (best.z != no_value || is_first_look || problem.n > first_point_most_n)
        return is_better;
    search.budget = search.work + first_point_budgets * search.budget;
    search.lp = lp;
    search.work += lp_copy_work(lp);
    return dive_to_first_point(problem, matrix, rows, search, best);
}

} // namespace zoip

// The root's heuristics: they look for the optimum before the prover's tree starts, so that it
// prunes from its first nodes. Dives on a copy of the prover's LP (dive.cpp): fix a variable
// the LP's solution points to, propagate the rows, solve again, until the solution is whole or
// the dive fails; then local search (moves.cpp) on every point found and on the incumbent: a
// variable at 1 dropped (1-flip), or traded for a cheaper one that keeps every row (swap).
// root.cpp runs them within a budget of counted work.
//
// They work on the problem in normal form (minimise, c[j] >= 0, every row "a x <= b"). The LP
// and the propagation only guide: a point counts once the exact check of every row of the
// normal form, in 64-bit sums over its sparse columns, accepts it, and only a point better
// than the incumbent replaces it. The work counted (entries of the LP's tableau, non-zeros
// visited by propagation and moves) decides every stop, never a clock: a run is the same on
// every machine.
#pragma once

#include "solver/lp/lp.hpp"
#include "solver/matrix.hpp"
#include "solver/propagation.hpp"
#include "solver/solver.hpp"

#include <vector>

namespace zoip {

// A feasible assignment of the normal form and its value, z = no_value when none is known.
struct Feasible {
    int z = no_value;
    std::vector<int> x; // [1..n] 0/1
};

// How a dive picks the variable it fixes at a fractional LP solution.
enum class DiveRule {
    up,         // the fractional one closest to 1, fixed at 1
    locks,      // the one with the fewest rows its rounding can break, rounded that way
    fractional, // the one closest to a whole value, fixed at it
    guided,     // the one farthest from the incumbent's value, fixed at the incumbent's value
};

// The heuristics' scratch, sized once by allocate_root_search (the LP's copy on its first use).
struct RootSearch {
    ProverLp lp;            // the dives' copy of the prover's LP
    Solution node;          // the dive's fixings as the LP reads them: x, is_free
    RowTrail on_rows;       // the dive's values, their trail, the rows' least activity
    std::vector<int> queue; // [m] rows whose least activity rose, to propagate
    std::vector<unsigned char> is_queued;  // [1..m]
    std::vector<int> decision;             // [n] the dive's decisions: +j at 1, -j at 0
    std::vector<int> decision_trail;       // [n] the trail's size before each decision
    std::vector<unsigned char> is_flipped; // [n] 1 when that decision is the other value already
    std::vector<int> point;                // [1..n] a point to check and improve
    std::vector<long long> slack;          // [1..m] b minus row i at point
    std::vector<long long> activity;       // [1..m] scratch of the exact check
    std::vector<long long> delta;          // [1..m] scratch, 0 between moves: a leaving column
    std::vector<unsigned char> is_broken;  // [1..m] scratch: rows a dropped variable breaks
    long long work = 0;                    // counted work since the run began
    long long budget = 0;                  // the work it may have
    // Statistics of the last run.
    int dives = 0;  // dives started
    int found = 0;  // points the dives reached, checked exactly
    int moves = 0;  // improving moves made
    int better = 0; // times the incumbent fell
};

// --- in 'moves.cpp'

// True when x[1..n] satisfies every row of the normal form, summed in 64 bits over the sparse
// columns of its matrix; `activity` is scratch of m + 1 entries. Adds the non-zeros read to work.
bool is_feasible_point(const Problem& problem, const Matrix& matrix, const std::vector<int>& x,
                       std::vector<long long>& activity, long long& work);

// c[n+1] + sum c[j] x[j], in 64 bits: the value of an assignment, the prover's too.
long long assignment_value(const Problem& problem, const std::vector<int>& x);

// Local search from search.point, which must be feasible: drops (a variable at 1 that no row
// needs goes to 0) and swaps (a variable at 1 leaves and a cheaper one comes in, every row
// kept), the best move of each variable at 1 taken, passes until none improves or the budget
// is spent. When the point ends better than best (checked exactly), it replaces best; returns
// whether it did.
bool improve_by_moves(const Problem& problem, const Matrix& matrix, RootSearch& search,
                      Feasible& best);

// --- in 'dive.cpp'

// One dive from the root on search.lp (the rows `rows`, the prover's, each valid at every
// feasible point of the normal form), by `rule`: each step fixes one variable, propagates the
// normal form's rows and solves the LP again; a conflict, an infeasible LP or an LP bound that
// cannot beat best takes back the last decision not yet taken back and tries its other value,
// a few times in all.
// A whole LP solution is checked exactly and improved by moves. Returns whether best fell.
bool dive(const Problem& problem, const Matrix& matrix, const RowsView& rows, DiveRule rule,
          RootSearch& search, Feasible& best);

// The dive to a first point, for a problem with no feasible point known: a dive by the
// fractional rule with no limit on its take-backs, so a depth-first search on search.lp that
// goes on past a candidate the exact check turns down, until a point beats best (checked
// exactly and improved by moves) or search.budget is spent. Returns whether best fell.
bool dive_to_first_point(const Problem& problem, const Matrix& matrix, const RowsView& rows,
                         RootSearch& search, Feasible& best);

// --- in 'root.cpp'

bool allocate_root_search(const Problem& problem, RootSearch& search);

// The root's heuristics: the incumbent (if any) improved by moves, then dives by each rule in
// turn while the budget lasts, each from a copy of `lp` (the prover's LP on `rows`, best solved
// at the root: the dives start from its basis), their points improved by moves. The budget is
// root_work (the LP work the root took so far), within a few and many times the LP's tableau,
// and a number of times the matrix's non-zeros; smaller at the root's first look, before its
// cuts (is_first_look). After the cuts, where no point is known once the dives are done and the
// variables are few (at most 70), the dive to a first point follows with a budget of its own,
// many times the dives'. Returns whether best fell.
bool search_at_root(const Problem& problem, const Matrix& matrix, const RowsView& rows,
                    const ProverLp& lp, long long root_work, bool is_first_look, RootSearch& search,
                    Feasible& best);

} // namespace zoip

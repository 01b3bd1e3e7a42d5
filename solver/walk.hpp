// The walk to the textbook's leaf: once the prover has proven the optimum value z*, the first
// leaf of value z* in the textbook order is found by walking down from the root, one fixed
// variable per step, instead of searching for it. At a node N whose completions hold a point of
// value z*: if its assignment is feasible, that is the leaf; otherwise j is the variable the
// textbook search would set to 1 there (its own candidate lists and choice, with the incumbent
// value z* + 1), and the walk goes to N + j (x[j] = 1) when that subproblem holds a point of
// value z*, else to N - j (x[j] fixed at 0). Whether N + j holds one is answered by a witness (a
// point of value z* that the prover met and that agrees with N + j) or by one exact call of the
// prover on N + j, which finds such a point (a new witness) or proves that there is none. Why
// this is the textbook's leaf: solver/ORDER.md.
#pragma once

#include "solver/prove.hpp"

#include <vector>

namespace zoip {

// The walk's state, sized once by allocate_walk; the walk itself allocates nothing.
struct Walk {
    PointStore points;                 // witnesses: the points of value z* met so far
    std::vector<unsigned char> agrees; // [slot] 1 while that witness is a completion of the node
    Solution node;                     // the node N: x, is_free (x_given, path unused)
    Solution above;                    // only z: the incumbent value z* + 1 of the choice
    ProverLp root_lp;                  // the prover's LP as the last call's root left it
    std::vector<int> saved_slack;      // [1..m] problem.slack of a paused search, put back after
    std::vector<int> saved_best;       // [1..n] the prover's best, which its calls overwrite
    bool is_allocated = false;
};

// Sizes the walk and its store of witnesses for the problem in normal form; does nothing when
// it is sized already. False when memory runs out.
bool allocate_walk(const Problem& problem, Walk& walk);

// With prover.best.z = optimum proven (every assignment of a smaller value infeasible), walks
// from the root to the first leaf of value `optimum` in the textbook order and stores it in
// incumbent (x and z). The prover's calls may take `budget` prover nodes in all. False when the
// budget runs out first, or when something contradicts the proof (a defect: the caller then
// searches as it would without the walk). problem.slack and prover.best are left as they were;
// the figures go to stats (walk_steps, walk_calls, walk_nodes).
bool walk_to_first_leaf(Problem& problem, const SparseColumns& columns, Prover& prover,
                        long long budget, Walk& walk, Solution& incumbent, PipelineStats& stats);

} // namespace zoip

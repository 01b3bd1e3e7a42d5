// The program's run once the problem is in normal form: the heuristic, the prover and the fast
// search as a ladder of named steps (run.cpp), with the work each may take decided in one place
// (policy.cpp), and the walk to the textbook's leaf once the optimum is proven (walk.cpp). Why
// the start value, the stop and the walk leave the answer the textbook's: solver/ORDER.md.
#pragma once

#include "solver/fast/fast.hpp"
#include "solver/prover/prover.hpp"

#include <cstddef>
#include <vector>

namespace zoip {

// Statistics of one run of the whole pipeline, for the benchmark's node counter.
struct PipelineStats {
    int start_value = no_value; // value found by the heuristic (normal form), no_value if none
    ProofStatus proof = ProofStatus::unknown;
    int proven_value = no_value; // the prover's best value (normal form)
    long long prover_nodes = 0;
    long long short_search_nodes = 0;  // the short search before the prover's full budget
    long long search_nodes = 0;        // every search node, the short search's included
    long long last_incumbent_node = 0; // the search node that stored the reported assignment
    bool stopped_early = false;        // the search ended at the proven optimum
    bool fell_back = false;            // the search was run again from 2147483647
    long long oracle_calls = 0;        // the search's emptiness tests by the prover
    long long oracle_fathoms = 0;      // of which proved the subtree empty
    long long oracle_witnesses = 0;    // of which found a completion below the incumbent
    long long oracle_nodes = 0;        // their prover nodes
    long long propagation_fathoms = 0; // the search's nodes fathomed by propagation
    long long lp_solves = 0;           // the search's LPs solved
    long long warm_lp_solves = 0;      // of which by the LP kept from node to node
    long long search_work = 0;         // counted work (see search_work) of the search that ended
    long long prover_work = 0;         // the prover's counted work, root and turns (Prover::work)
    long long oracle_work = 0;         // that of the search's emptiness tests by the prover
    bool walked = false;               // the walk found the reported leaf (walk.cpp)
    long long walk_steps = 0;          // its steps, each a variable fixed
    long long walk_calls = 0;          // the prover's calls on a step's subproblem
    long long walk_nodes = 0;          // their prover nodes
    long long walk_bound_cuts = 0;     // of the calls, those the walk's own bound settled
    int root_value = no_value;         // the prover's best once its root's cuts ran, if they did
    long long best_found_at = 0;       // the prover's node that found its best (0 or 1: its
                                       // root), -1 when the search's point was better
};

// How long the pipeline's short search may run before the prover gets its full budget.
struct PipelineLimits {
    long long short_search_nodes = 20000;    // at most; 0: no short search, the prover decides
                                             // (tests: a few, to pause and resume the search)
    int fast_search_only_n = 20;             // up to this n the fast search alone runs: it is done
                                             // before the heuristic and the prover would start
    long long oracle_budget = 20000;         // prover nodes per emptiness test of the search at
                                             // most (it decides itself where a test pays); 0: no
                                             // such test
    long long oracle_every = 0;              // tests: an emptiness test at every k-th search node,
                                             // whatever its share of the work (0: by its share)
    SearchLp search_lp = SearchLp::by_shape; // the LP of the search's surrogate rows
    bool walk = true; // past the short search the prover leads with its whole budget and the
                      // walk finds the leaf (walk.cpp), where the rows are fewer than the
                      // variables; false: turns of prover and search
    long long walk_budget = 0; // tests: the walk's prover nodes in all (0: by the LP's size)
};

// The exact Lagrangian bound of the walk's subproblems N + j at the multipliers of the last
// call's LP, as the call's first test computes it (walk_bound.cpp), kept with the walk's node:
// built in O(non-zeros) when the multipliers change, updated at each step in O(log n + the
// column's non-zeros), read for one N + j in the same. Sized once per walk, beside its copy of
// the prover's LP (walk_to_first_leaf): the prover's rows, cuts included, give its size.
struct WalkBound {
    bool is_current = false;    // built for root_lp's multipliers and the prover's rows
    bool is_ranked = false;     // by_cost, place and cost built (the costs never change)
    long long scale = 1;        // K, as exact_bound takes it
    Wide base{};                // -u.b + the r_k of the node's ones (exact_bound's base)
    long long z = 0;            // the node's value as the prover counts it
    int negative_rows = 0;      // the prover's rows of negative slack at the node
    int presolved_negative = 0; // and with the presolve's ones set too
    std::vector<long long> u;   // [1..rows] the integer multipliers
    std::vector<int> slack;     // [1..rows] the node's slacks on the prover's rows
    std::vector<int> presolved; // [1..rows] those less the columns of the presolve's ones
    std::vector<unsigned char> is_presolved_one; // [1..n] unfixed, the call's presolve sets 1
    std::vector<Wide> r;                         // [1..n] sum_i u_i a_ij over the prover's rows
    std::vector<Wide> d;                         // [1..n] K c_j + r_j
    std::vector<int> by_cost;                    // [n] the columns by cost, then by index
    std::vector<int> place;                      // [1..n] j's place in by_cost, counted from 1
    std::vector<int> cost;                       // [n] the costs in that order
    std::vector<Wide> value;    // [1..n] Fenwick sums, by place, of min(0, d_k) over the unfixed
    std::vector<Wide> feasible; // [1..n] and of min(0, r_k)
};

// What the walk's bound says of N + j, in the order of the call's first test.
struct WalkBoundAnswer {
    bool is_cut = false;     // N + j holds no point below the bound
    bool is_settled = false; // cut, and so is it by the call's test (walk_bound.cpp)
    bool has_sums = false;   // the sums were formed: the rows are the LP's, N + j is infeasible on
                             // them and its gap is > 0
    Wide value{};            // exact_bound's value at N + j, scaled by K
    Wide limit{};            // K (gap - 1)
};

// The walk's state, sized once by allocate_walk; the walk itself allocates nothing.
struct Walk {
    PointStore points;                 // witnesses: the points of value z* met so far
    std::vector<unsigned char> agrees; // [slot] 1 while that witness is a completion of the node
    Solution node;                     // the node N: x, is_free (x_given, path unused)
    Solution above;                    // only z: the incumbent value z* + 1 of the choice
    ProverLp root_lp;                  // the prover's LP as the last call's root left it
    std::vector<int> saved_slack;      // [1..m] problem.slack of a paused search, put back after
    std::vector<int> saved_best;       // [1..n] the prover's best, which its calls overwrite
    std::vector<long long> score;      // [1..n] the choice's scores at the last step to 1
    std::vector<int> ranked;           // [n] its candidates still held: a heap by score, then
    int ranked_count = 0;              // by index, of ranked_count entries
    bool is_allocated = false;
    bool is_leaf = false;     // it found the reported leaf
    long long steps = 0;      // its steps, each a variable fixed
    long long calls = 0;      // the prover's calls on a step's subproblem
    long long nodes = 0;      // their prover nodes
    long long bound_cuts = 0; // of the calls, those its own bound settled (walk_bound.cpp)
    WalkBound bound;
};

// The state of one run, for the steps of run.cpp: the engines, where the turns stand, and
// what the statistics are filled from at the end.
struct PipelineRun {
    const PipelineLimits* limits = nullptr; // the limits it was started with
    Heuristic heuristic;                    // its scratch
    Prover prover;                          // the pipeline's prover, freed once its turns are over
    Workspace work;                         // the fast search's
    Oracle oracle;                          // the search's emptiness test, once started
    ProofStatus proof = ProofStatus::unknown; // the prover's outcome so far
    int best = no_value;                      // the prover's best value once its turns are over
    long long turn_nodes = 0;                 // the search's next turn, in nodes
    bool is_started = false;                  // the search has had a turn
    bool is_complete = false;                 // it ended within a turn
    bool is_oracle_started = false;           // the oracle has been offered to the search
    bool is_missed = false;            // the search ended without a leaf up to the verified value
    bool stopped_early = false;        // the search ended at the proven optimum
    bool fell_back = false;            // the search was run again from 2147483647
    int start_value = no_value;        // the heuristic's value
    long long short_search_nodes = 0;  // the nodes of the search's first turn
    long long prover_nodes = 0;        // the prover's, over its turns
    long long prover_work = 0;         // its counted work, over its turns
    long long propagation_fathoms = 0; // of a search whose workspace was freed
    long long lp_solves = 0;           //   likewise
    long long warm_lp_solves = 0;      //   likewise
    Walk walk;                         // the walk to the leaf, and the prover's witnesses
    // The statistics of the same names.
    int root_value = no_value;
    long long best_found_at = 0;
    // The watcher of 'progress.hpp', told of each phase; none when null.
    Progress* progress = nullptr;
};

// --- in 'policy.cpp': how much work each phase may take

// The prover's budget in nodes at most when it decides alone (the tests' runs without the
// short search): about the same work on every problem.
long long prover_budget(const ProverLp& lp);

// The prover's budget in nodes when it leads: full strength, bounded only so that a proof out
// of reach falls back to the turns. About 1.3e11 of counted work: cap6000's proof takes
// about 1e11, and mitre's walk 13,202 nodes in 4,121 calls (at 4e9, 1,149 nodes, both gave up).
long long lead_budget(const ProverLp& lp);

// The walk's budget in prover nodes, for all its calls: the lead's.
long long walk_budget(const ProverLp& lp);

// Whether the prover leads past the short search and the walk finds the leaf.
bool walks(const Problem& problem, const PipelineLimits& limits);

// Whether a search node costs so much that the short search's least nodes pass its work: there
// the prover leads after it even without a verified value, which its own dives find sooner.
bool search_is_costly(const Problem& problem);

// The search's node LP's iterations at most per solve (0: the LP's own limit).
int search_lp_iterations(const Problem& problem, const PipelineLimits& limits);

// The short search's nodes: about the same work on every problem, fewer before the prover leads.
long long short_search_nodes(const Problem& problem, const PipelineLimits& limits);

// The nodes after which a short search that has stored no assignment yet ends, where the prover
// leads after it (0: it runs its nodes).
long long short_search_trial_nodes(const Problem& problem, const PipelineLimits& limits);

// The search's counted work, its oracle's calls included, in the search's units.
double search_side_work(const Solution& node, const Workspace& work, const Oracle& oracle);

// The prover's budget for its next turn: the nodes (its strong branching's children included)
// that, at its pace so far, bring its work up to its share of `search`; one more at least.
long long turn_budget(const Prover& prover, double search);

// Whether the search gets the oracle: a prover's LP to prove with, small enough to copy.
bool wants_oracle(const ProverLp& lp, const PipelineLimits& limits);

// The witnesses the oracle keeps.
int oracle_witness_slots();

// The oracle's budget per call, its share of the search's work and its first price of a
// prover node in search nodes.
void set_oracle_policy(const Problem& problem, const ProverLp& lp, const PipelineLimits& limits,
                       Oracle& oracle);

// --- in 'run.cpp'

// The program's run from the normal form on: the heuristic and the prover's root, a short
// search from the best verified value + 1, and when that runs out of nodes, turns of the prover
// and the search, each resumed where it paused, the search's incumbent value lowered to the
// prover's best + 1 and stopped at its first leaf of a proven optimum; the full search should
// it miss the verified value. Leaves incumbent as the textbook search would. False when memory
// runs out.
bool run_pipeline(Problem& problem, Solution& node, Solution& incumbent, PipelineStats& stats,
                  const PipelineLimits& limits = {}, Progress* progress = nullptr);

// --- in 'walk.cpp': the walk to the textbook's leaf
//
// Once the prover has proven the optimum value z*, the first leaf of value z* in the textbook
// order is found by walking down from the root, one fixed variable per step, instead of
// searching for it. At a node N whose completions hold a point of value z*: if its assignment
// is feasible, that is the leaf; otherwise j is the variable the textbook search would set to 1
// there (its own candidate lists and choice, with the incumbent value z* + 1), and the walk goes
// to N + j (x[j] = 1) when that subproblem holds a point of value z*, else to N - j (x[j] fixed
// at 0). Whether N + j holds one is answered by a witness (a point of value z* that the prover
// met and that agrees with N + j) or by one exact call of the prover on N + j, which finds such
// a point (a new witness) or proves that there is none. Why this is the textbook's leaf:
// solver/ORDER.md.

// The variable the textbook's build_candidates and choose_variable choose at `node` with the
// incumbent value `above`, on the slacks of problem.slack, or 0 when they leave no candidate;
// read from the normal form's sparse columns, so it costs O(n + m + non-zeros), not O(n m).
int chosen_on_columns(const Problem& problem, const SparseColumns& columns, const Solution& node,
                      int above);

// Sizes the walk and its store of witnesses for the problem in normal form; does nothing when
// it is sized already. False when memory runs out.
bool allocate_walk(const Problem& problem, Walk& walk);

// --- in 'walk_bound.cpp'

// Sizes the bound's arrays of the columns (n) and of the prover's rows (`rows`: its largest
// row index + 1). False when memory runs out.
bool allocate_walk_bound(int n, std::size_t rows, WalkBound& bound);

// Whether the multipliers of root_lp's last solve are those of the prover's rows: the call's
// first test applies.
bool walk_bound_applies(const Prover& prover, const ProverLp& root_lp);

// Builds the bound for root_lp's multipliers at `node` (x, is_free) of the walk, in
// O(non-zeros + n log n). Needs walk_bound_applies.
void build_walk_bound(const Prover& prover, const ProverLp& root_lp, const Solution& node,
                      WalkBound& bound);

// The walk fixes the unfixed x[j] to `value`: j leaves the sums, and a one joins the node.
void fix_in_walk_bound(const Prover& prover, int j, int value, WalkBound& bound);

// What the call on N + j with `bound` would find in its first test, for j unfixed at N, the
// presolve's fixings left out; settled where the call's test, with them, cuts too.
WalkBoundAnswer walk_bound_at(const Prover& prover, const WalkBound& walk_bound, int j, int bound);

// With prover.best.z = optimum proven (every assignment of a smaller value infeasible), walks
// from the root to the first leaf of value `optimum` in the textbook order and stores it in
// incumbent (x and z). The prover's calls may take `budget` prover nodes in all. False when the
// budget runs out first, or when something contradicts the proof (a defect: the caller then
// searches as it would without the walk). problem.slack and prover.best are left as they were;
// the figures go to the walk's record (is_leaf, steps, calls, nodes).
bool walk_to_first_leaf(Problem& problem, const SparseColumns& columns, Prover& prover,
                        long long budget, Walk& walk, Solution& incumbent);

} // namespace zoip

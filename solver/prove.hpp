// The strong start of the search: a primal heuristic that finds a feasible value, and a prover
// of its own order that computes the optimum value (or proves that there is none). Neither
// decides what the program reports: the search started at the proven value + 1 still finds and
// reports its own leaf, the one the textbook order reaches first (see solver/ORDER.md).
//
// Both work on the problem in normal form (minimise, c[j] >= 0, every row "a x <= b") and
// read its non-zeros by sparse columns. Floating point only guides them; every feasible
// assignment is checked, and every pruning decision of the prover proven, in exact integers.
#pragma once

#include "solver/solver.hpp"
#include "solver/wide.hpp"

#include <cstdint>
#include <vector>

namespace zoip {

// The rows' non-zeros by columns: the loops over a column cost what its non-zeros cost.
struct SparseColumns {
    std::vector<int> begin; // [1..n+1] where column j starts in row and value; begin[n+1] = end
    std::vector<int> row;   // row i of each non-zero, ascending within a column
    std::vector<int> value; // a[i][j] of each non-zero
};

// A feasible assignment of the normal form and its value, z = no_value when none is known.
struct Feasible {
    int z = no_value;
    std::vector<int> x; // [1..n] 0/1
};

// Verified assignments of one value, the least offered so far: the prover keeps in it every
// point of its best value that it meets, as witnesses for the walk (walk.cpp). Sized before the
// prover runs (slots x (n + 1)); a better point empties it, and once full the oldest goes.
struct PointStore {
    int slots = 0;
    int count = 0;      // slots filled
    int next = 0;       // the slot the next point fills
    int z = no_value;   // the value of every point kept
    std::vector<int> x; // slot k: x[0..n] at k (n + 1)
};

// The heuristic's scratch, sized once by allocate_heuristic.
struct Heuristic {
    std::vector<long long> slack;         // [1..m] b[i] minus row i at the assignment built
    std::vector<int> x;                   // [1..n] the assignment built
    std::vector<unsigned char> is_barred; // [1..n] 1 where the repair may not set x[j] to 1
    std::vector<long long> saved_slack;   // [1..m] the state a local move may have to undo
    std::vector<int> saved_x;             // [1..n]
    std::vector<int> order;               // [n] scratch: variables in the order a pass visits them
    long long value = 0;                  // objective of x, c[n+1] included
};

// The prover's LP at a node: min c y subject to A y + s = b, s >= 0, and y[j] within the node's
// bounds (fixed at 0 or 1, or free in [0, 1] when cheaper than the gap), by the bounded dual
// simplex on a dense tableau kept from node to node, so that a child starts from its parent's
// basis. The tableau holds only the nonbasic columns, B^-1 N (n of them whatever the rows), and
// B^-1 b; each row is scaled by a power of two so that its largest coefficient lies in
// [0.5, 1). Floating point: its multipliers only guide the exact bound.
struct ProverLp {
    int rows = 0;                        // m, or 0 when the tableau would be too large
    int n = 0;                           // the problem's n: the tableau's nonbasic columns
    int width = 0;                       // n + rows: y[j] is column j - 1, slack i column n + i - 1
    int most_rows = 0;                   // the rows it is sized for (the problem's and cuts)
    std::vector<double> tableau;         // rows x (n + 1), row-major: B^-1 N, then B^-1 b
    std::vector<double> reduced;         // [n] reduced costs of the nonbasic columns, by place
    std::vector<int> nonbasic;           // [n] the column at each place of the tableau
    std::vector<double> is_slack_place;  // [n] 1 where that column is a slack, else 0
    std::vector<int> basis;              // [rows] the column basic in each row
    std::vector<int> place;              // [width] a basic column's row, a nonbasic one's place
    std::vector<double> value;           // [rows] values of the basic variables
    std::vector<double> row_scale;       // [most_rows] the power of two row r is scaled by
    std::vector<unsigned char> is_basic; // [width]
    std::vector<unsigned char> was_basic; // [width] scratch: the basis a refresh recomputes
    std::vector<unsigned char> at;        // [width] value 0 or 1 of a nonbasic column
    std::vector<unsigned char> low;       // [width] its bounds at this node (a slack: 0, and
    std::vector<unsigned char> high;      //   no upper bound, kept as 2)
    std::vector<double> ratio;            // [n] scratch of the ratio test, by place
    std::vector<int> candidate;     // [n] scratch: the places (a refresh: columns) a step lists
    std::vector<int> nonzero;       // [n + 1] scratch: the places where a pivot row is non-zero
    std::vector<double> combined;   // [n + 1] scratch: a certificate's row w A, then w b
    std::vector<double> multiplier; // [1..most_rows] row multipliers of the last solve
    std::vector<double> solution;   // [1..n] its y, when optimal
    double dual_tolerance = 0;      // reduced costs this close to 0 count as 0
    long long pivots = 0;           // pivots since the tableau was last computed afresh
};

// Cuts: rows that hold at every feasible 0-1 point of the normal form, derived from its rows
// alone, so that they stay valid whatever bound or fixings a later run starts from. Each is
// proven in exact integers when it is made. In literals (x[j], or 1 - x[j] where a row's
// coefficient is negative), every cut reads "sum of alpha[l] l <= k" with integers
// alpha >= 1: a lifted cover of a row (proven by a knapsack over that row: no set of its
// literals that fits the row reaches k + 1) or a clique of literals that cannot be 1 two at a
// time (alpha = 1, k = 1). The prover's tree works on `rows`: the normal form's rows, then
// the cuts, so that its LP and its exact bound take them as they take any row.
struct CutPool {
    Problem rows;          // n and c of the normal form; its rows, then the cuts
    SparseColumns columns; // the columns of rows, sized for every cut
    int problem_rows = 0;  // the normal form's m
    int most_cuts = 0;     // rows sized for problem_rows + most_cuts
    int tightened = 0;     // the normal form's rows whose coefficients were tightened
    int covers = 0;        // cuts made, by kind
    int cliques = 0;
    bool is_made = false;                 // the root's rounds have run: a later run keeps the cuts
    bool has_conflicts = false;           // the conflict graph of the literals is built
    int words = 0;                        // 64-bit words of one literal's row of the conflict graph
    std::vector<std::uint64_t> conflict;  // [2n * words] bit b of literal a: a and b never both 1
    std::vector<double> value;            // [2n] literal values at the point separated
    std::vector<long long> weight;        // [2n] scratch: weights of a row's literals
    std::vector<int> order;               // [2n] scratch: literals in the order a pass takes them
    std::vector<int> member;              // [2n] scratch: literals of the cut being built
    std::vector<int> coefficient;         // [2n] scratch: their coefficients, each >= 1
    std::vector<long long> least_weight;  // [2n + 4] scratch: the cut's knapsack by its sum
    std::vector<int> fixed;               // [n + 1] scratch: cover members at 1, lifted down
    std::vector<unsigned char> is_member; // [2n]
    // Probing (probing.cpp), on the normal form's rows: their non-zeros by rows and by columns,
    // the probe's values, the weight of each row's literals at 1 and its capacity.
    std::vector<int> row_begin;           // [1..m+1] where row i starts in row_variable
    std::vector<int> row_variable;        // j of each non-zero of the normal form's rows
    std::vector<int> column_begin;        // [1..n+1] where column j starts in column_row
    std::vector<int> column_row;          // i of each non-zero, by columns
    std::vector<signed char> probe_value; // [1..n] -1 open, else the value set
    std::vector<signed char> fixed_value; // [1..n] -1 open, else fixed at every feasible point
    std::vector<int> trail;               // [n + 1] the variables set, in order
    int trail_size = 0;
    std::vector<long long> at_one;   // [1..m] weight of the row's literals at 1
    std::vector<long long> capacity; // [1..m]
    long long work = 0;              // non-zeros visited by the propagation
    // Rounding cuts from the LP's basis (basis_cuts.cpp): LU factors of B^T and their pivots,
    // a row of B^-1, its integer multipliers, the rows' sizes, the integer row made from them,
    // the variables complemented, and the cuts made at one point before they join the rows.
    std::vector<double> factor;                 // [most rows^2]
    std::vector<int> pivot;                     // [most rows]
    std::vector<double> inverse;                // [most rows]
    std::vector<long long> integer_multiplier;  // [most rows]
    std::vector<double> row_size;               // [most rows] sum of |a[i][j]| and |b[i]|
    std::vector<long long> aggregate;           // [n + 1]
    std::vector<unsigned char> is_complemented; // [n + 1]
    std::vector<int> basis_cut;                 // [cuts per round * (n + 1)] rows a[0..n]
    std::vector<int> basis_cut_rhs;             // [cuts per round]
    std::vector<int> basis_order;               // [most rows] the basic rows tried, in order
    int basis_cut_count = 0;                    // cuts waiting in basis_cut
    std::vector<int> saved_cut;                 // [most_cuts * (n + 1)] the cuts saved
    std::vector<int> saved_rhs;                 // [most_cuts]
    int saved_rows = 0;                         // rows.m when they were saved
    int basis_cuts = 0;                         // rounding cuts added to the rows
    int probed_fixed = 0;              // variables fixed at every feasible point by probing
    bool is_probed = false;            // probe_pool has run on the rows
    bool is_probed_infeasible = false; // probing proved that no feasible point exists
    int probe_tightened = 0;           // coefficients that probing changed
};

// What probing the rows found.
struct ProbeResult {
    bool is_infeasible = false; // no feasible point exists
    int fixed = 0;              // variables found fixed by a probe
    int fixed_total = 0;        // variables fixed at every feasible point, forced rows included
    int tightened = 0;          // coefficients changed
};

// Literal l of variable j: l = j - 1 for x[j], n + j - 1 for 1 - x[j].
inline int literal_variable(int n, int l) {
    return l < n ? l + 1 : l - n + 1;
}

inline bool is_negated_literal(int n, int l) {
    return l >= n;
}

// How a solve of the prover's LP ended.
enum class LpResult { optimal, infeasible, stopped };

// Which LP guides the fast search's surrogate rows: its own, solved afresh from the slack basis
// at every node (cold), or the prover's, kept from node to node (warm); by_shape picks the warm
// one where the rows are at least as many as the variables.
enum class SearchLp { by_shape, warm, cold };

// What the prover ends with.
enum class ProofStatus {
    optimal,    // best.z is the optimum: no feasible assignment has a smaller value
    infeasible, // no feasible assignment exists
    unknown,    // paused at its budget: best holds the best assignment found, if any
};

// The prover's record: its own search stack over fixings, its LP and the best assignment
// found. Sized once by allocate_prover.
struct Prover {
    CutPool pool;                        // the rows the tree works on, cuts included
    ProverLp lp;                         // the LP, warm-started from node to node
    Solution node;                       // x, is_free and path of the prover's current node
    std::vector<unsigned char> is_last;  // [depth] 1 when that entry has no other branch left
    std::vector<long long> scaled;       // [1..rows] integer multipliers of the exact bound
    std::vector<Wide> reduced;           // [1..n] their exact reduced costs, 0 for fixed j
    std::vector<int> implied;            // [n] scratch: variables fixed by reduced costs
    std::vector<double> parent_solution; // [1..n] scratch: the node's LP solution
    std::vector<int> fractional;         // [n] scratch: the branching candidates
    std::vector<double> down_sum;        // [1..n] pseudo-costs: LP bound rise per unit of
    std::vector<double> up_sum;          //   x[j] moved down (to 0) or up (to 1), summed,
    std::vector<int> down_count;         //   and how many rises were summed
    std::vector<int> up_count;
    long long probe_nodes = 0;    // children solved by strong branching since its root
    long long z = 0;              // objective of the current node
    long long nodes = 0;          // nodes evaluated since its root
    long long budget = 0;         // the nodes (probe_nodes included) it may have
                                  // evaluated before it pauses
    Feasible best;                // the best verified assignment
    PointStore* points = nullptr; // when set, every verified point of value best.z it meets
};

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
    bool walked = false;               // the walk found the reported leaf (walk.cpp)
    long long walk_steps = 0;          // its steps, each a variable fixed
    long long walk_calls = 0;          // the prover's calls on a step's subproblem
    long long walk_nodes = 0;          // their prover nodes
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
                      // walk finds the leaf (walk.hpp), where the rows are fewer than the
                      // variables; false: turns of prover and search
    long long walk_budget = 0; // tests: the walk's prover nodes in all (0: by the LP's size)
};

// --- in 'heuristic.cpp'

// Fills the sparse columns of the problem's rows 1..m. False when memory runs out.
bool build_sparse_columns(const Problem& problem, SparseColumns& columns);

// True when x[1..n] satisfies every row exactly, in 64-bit sums.
bool is_feasible_assignment(const Problem& problem, const std::vector<int>& x);

// c[n+1] + sum c[j] x[j], in 64 bits.
long long assignment_value(const Problem& problem, const std::vector<int>& x);

bool allocate_heuristic(const Problem& problem, Heuristic& heuristic);

// Builds a feasible assignment: x[j] = 1 where guide[j] >= 0.5 (guide null: all 0), then a
// greedy repair of the violated rows, the removal of variables no row needs and a short local
// search that trades a variable for cheaper ones. When the result is feasible (checked
// exactly) and better than best, it replaces best; returns whether it did.
bool improve_from(const Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                  const double* guide, Feasible& best);

// --- in 'prover_lp.cpp'

// Sizes the LP for the problem in normal form and up to `more_rows` rows more (rows = 0 when
// the problem's own are too many; fewer more rows when they do not fit) and builds its slack
// basis. False when memory runs out.
bool allocate_prover_lp(const Problem& problem, ProverLp& lp, int more_rows = 0);

// Takes the rows of `problem` (at most most_rows of them) and builds the slack basis afresh.
void reshape_prover_lp(const Problem& problem, ProverLp& lp);

// Recomputes the tableau of the current basis from the rows of `problem` (the rows it was
// built from): the basis stays, but for columns whose entries have vanished, which slacks
// replace. solve_prover_lp calls it once pivots pile up.
void refresh_prover_lp(const Problem& problem, ProverLp& lp);

// Solves the LP of the node (x, is_free, the gap) from the basis left by the last solve, its
// tableau recomputed from the rows when it has seen many pivots or the solve goes wrong, the
// slack basis as the last resort; fills multiplier (an optimal dual solution, or the rows that
// certify an infeasibility), and solution when optimal. With rows = 0 it solves nothing and
// returns stopped.
LpResult solve_prover_lp(const Problem& problem, ProverLp& lp, const Solution& node, long long gap);

// --- in 'cuts.cpp'

// Sizes the pool for the problem in normal form and up to most_cuts cuts, and copies its rows.
// False when memory runs out.
bool allocate_cut_pool(const Problem& problem, int most_cuts, CutPool& pool);

// Probes the pool's rows once (probe_rows): allocate_cut_pool does it for a problem of many rows,
// the root's first cuts for the others (most of those end in the short search, before them).
void probe_pool(CutPool& pool);

// Adds cuts violated at the point y[1..n] (0 <= y <= 1): a cover of each row, and cliques of
// the conflict graph. Returns how many it added (none once the pool is full).
int separate_cuts(CutPool& pool, const std::vector<double>& y);

// Removes the cuts that are slack at y by more than a little.
void drop_slack_cuts(CutPool& pool, const std::vector<double>& y);

// Keeps a copy of the cuts made so far, which restore_cuts puts back (the other cuts gone).
void save_cuts(CutPool& pool);
void restore_cuts(CutPool& pool);

// Fills pool.columns for the rows made and puts every slack at its right-hand side.
void settle_cuts(CutPool& pool);

// --- in 'probing.cpp'

// Sizes the probing scratch of the pool for the problem's rows. False when memory runs out.
bool allocate_probing(const Problem& problem, CutPool& pool);

// Probes every variable of the pool's first problem_rows rows at 0 and at 1, tightens their
// coefficients by what each probe implies and folds the variables found fixed into them; each
// row changed implies the row it was at every 0-1 point and holds at every feasible point.
ProbeResult probe_rows(CutPool& pool);

// A dive on the pool's rows guided by the point y[1..n]: the variables it is surest of first,
// each set to its rounded value, or to the other when the propagation of that fails; when every
// variable is set, the assignment checked exactly on the normal form `problem` replaces best if
// it is better. Returns whether it did.
bool dive_on_rows(const Problem& problem, CutPool& pool, const std::vector<double>& y,
                  Feasible& best);

// --- in 'basis_cuts.cpp'

// Sizes the rounding cuts' scratch for the pool's rows (its problem_rows and most_cuts set).
// False when memory runs out.
bool allocate_basis_cuts(CutPool& pool);

// Rounding cuts of the rows of B^-1 of the basic variables at fractional values in y, the LP's
// solution on the pool's rows, the most fractional first: kept, when violated at y, until
// add_basis_cuts adds them. Returns how many it keeps.
int make_basis_cuts(CutPool& pool, const ProverLp& lp, const std::vector<double>& y);

// Adds the cuts kept by make_basis_cuts while the pool has room; returns how many.
int add_basis_cuts(CutPool& pool);

// --- in 'basis_cuts.cpp'

// Sizes the rounding cuts' scratch for the pool's rows (its problem_rows and most_cuts set).
// False when memory runs out.
bool allocate_basis_cuts(CutPool& pool);

// Rounding cuts of the rows of B^-1 of the basic variables at fractional values in y, the LP's
// solution on the pool's rows, the most fractional first: kept, when violated at y, until
// add_basis_cuts adds them. Returns how many it keeps.
int make_basis_cuts(CutPool& pool, const ProverLp& lp, const std::vector<double>& y);

// Adds the cuts kept by make_basis_cuts while the pool has room; returns how many.
int add_basis_cuts(CutPool& pool);

// --- in 'prove.cpp'

// Sizes the prover for the problem in normal form. False when memory runs out.
bool allocate_prover(const Problem& problem, Prover& prover);

// The branch and bound from its root: starting from `prover.best` (a verified assignment or
// none), it proves the optimum value or that no assignment is feasible, or pauses (unknown)
// once prover.nodes reaches prover.budget. The first run with a budget above one node makes
// the cuts, in rounds of the root's LP (a budget of one is the root's quick look, without
// them); later runs of the same prover keep them. Its node lives in prover.pool.rows (slacks
// included): problem itself is only read.
ProofStatus prove_optimum(Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                          Prover& prover);

// Goes on with a paused prover, up to its budget raised meanwhile. When it has no cuts yet and
// the budget allows more than one node, it makes them and starts again from its root.
ProofStatus continue_proof(Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                           Prover& prover);

// Offers the verified assignment x[1..n] of value z to the store: kept when z is at most the
// store's value and the point is not there yet. Returns the slot it fills, or -1 when it is
// not kept. Allocates nothing.
int keep_point(PointStore& store, int n, const std::vector<int>& x, int z);

// --- in 'pipeline.cpp'

// The program's run from the normal form on: the heuristic and the prover's root, a short
// search from the best verified value + 1, and when that runs out of nodes, turns of the prover
// and the search, each resumed where it paused, the search's incumbent value lowered to the
// prover's best + 1 and stopped at its first leaf of a proven optimum; the full search should
// it miss the verified value. Leaves incumbent as the textbook search would. False when memory
// runs out.
bool run_pipeline(Problem& problem, Solution& node, Solution& incumbent, PipelineStats& stats,
                  const PipelineLimits& limits = {});

// --- at the end of 'prove.cpp': the emptiness test of another search's subtree

// What the prover's tree below a node holds.
enum class Completion {
    none,    // no feasible completion of a value below the bound: the subtree is empty
    found,   // one, verified: prover.best holds it and its value
    unknown, // the budget ran out first
};

// The prover's tree rooted at the node `root` of another search (its x and is_free fixed,
// root.z its objective), looking for a feasible completion of value below `bound` for at most
// `budget` nodes, with its own stack, rows and LP (a prover apart from the pipeline's, sized by
// allocate_prover, with best.x sized to n + 1). Its LP starts from root_lp, a copy of a
// prover's LP that then receives the LP as this root left it. Touches no slack of `problem`.
Completion find_completion_below(const Problem& problem, const SparseColumns& columns,
                                 Prover& prover, ProverLp& root_lp, const Solution& root, int bound,
                                 long long budget);

} // namespace zoip

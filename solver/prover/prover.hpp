// The strong start of the search: a primal heuristic that finds a feasible value, and a prover
// of its own order that computes the optimum value (or proves that there is none). Neither
// decides what the program reports: the search started at the proven value + 1 still finds and
// reports its own leaf, the one the textbook order reaches first (see solver/ORDER.md).
//
// Both work on the problem in normal form (minimise, c[j] >= 0, every row "a x <= b") and
// read its non-zeros by sparse columns. Floating point only guides them; every feasible
// assignment is checked, and every pruning decision of the prover proven, in exact integers.
#pragma once

#include "solver/heuristics/heuristics.hpp"
#include "solver/literals.hpp"
#include "solver/lp/lp.hpp"
#include "solver/matrix.hpp"
#include "solver/presolve/presolve.hpp"
#include "solver/propagation.hpp"
#include "solver/solver.hpp"
#include "solver/wide.hpp"
#include "solver/zeroed.hpp"

#include <cstdint>
#include <vector>

namespace zoip {

struct Progress;

// Verified points of one value, the least offered so far: the prover keeps there every point
// of its best value that it meets, the walk's witnesses (pipeline/walk.cpp). Sized before the
// prover runs; a better point empties it, and once full the oldest goes.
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
    std::vector<int> lowering_begin;      // [1..m+1] where row i's entries in lowering start
    std::vector<int> lowering;            // the columns of negative entries, row by row: those
                                          // that lower a violated row's violation
    std::vector<int> candidate;           // [n] scratch: the repair's candidates of one step
    std::vector<unsigned char> is_candidate; // [1..n] 1 while j is among them
    std::vector<int> violated;               // [m] scratch: the violated rows of one step
    long long value = 0;                     // objective of x, c[n+1] included
    RootSearch root;                         // the root's dives and moves (solver/heuristics/)
};

// Probing's scratch (probing.cpp), on the normal form's rows: their non-zeros by rows and by
// columns, the probe's values, the weight of each row's literals at 1 and its capacity.
struct ProbeScratch {
    const Matrix* matrix = nullptr;       // the normal form's non-zeros: where the rows' are
    RowTrail on_rows;                     // the probe's values, its trail, the rows' least activity
    std::vector<signed char> fixed_value; // [1..n] unfixed, else fixed at every feasible point
    std::vector<long long> capacity;      // [1..m] b plus the weights of the negative terms
    std::vector<long long> heaviest;      // [1..m] at least the weight of each literal of the row
    std::vector<long long> scanned_least; // [1..m] the least activity of the row's last scan
    std::vector<long long> scanned_epoch; // [1..m] the epoch of that scan
    long long epoch = 0;                  // advanced whenever a scan may no longer hold
    long long work = 0;                   // non-zeros visited by the propagation
};

// The rounding cuts' scratch (basis_cuts.cpp): LU factors of B^T and their pivots, a row of
// B^-1, its integer multipliers, the rows' sizes, the integer row made from them, the variables
// complemented, and the cuts made at one point before they join the rows.
struct BasisCutScratch {
    ZeroedArray<double> factor;                 // [most rows^2]
    std::vector<int> pivot;                     // [most rows]
    std::vector<double> inverse;                // [most rows]
    std::vector<int> inverse_support;           // [most rows] scratch: where it is non-zero
    bool is_factor_finite = false;              // every entry of the factors is finite
    std::vector<long long> integer_multiplier;  // [most rows]
    std::vector<double> row_size;               // [most rows] sum of |a[i][j]| and |b[i]|
    std::vector<int> basic_row;                 // [n + 1] the row variable j is basic in, or -1
    std::vector<std::size_t> row_begin;         // [most rows + 1] the rows' non-zeros, listed
    ZeroedArray<int> row_column;                //   in row_column and row_value once per call:
    ZeroedArray<int> row_value;                 //   [most rows * n] at most (pages mapped as used)
    std::vector<long long> aggregate;           // [n + 1]
    std::vector<unsigned char> is_complemented; // [n + 1]
    std::vector<int> basis_cut;                 // [cuts per round * (n + 1)] rows a[0..n]
    std::vector<int> basis_cut_rhs;             // [cuts per round]
    std::vector<int> basis_order;               // [most rows] the basic rows tried, in order
    int basis_cut_count = 0;                    // cuts waiting in basis_cut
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
    RowStore rows;         // n and c of the normal form; its rows, then the cuts
    SparseColumns columns; // the columns of rows, grown to the cuts' non-zeros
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
    ProbeScratch probing;                 // probing's scratch
    BasisCutScratch rounding;             // the rounding cuts' scratch
    std::vector<int> saved_begin;         // [most_cuts + 1] where saved cut k starts in the two:
    std::vector<int> saved_column;        //   the cuts saved by their non-zeros (as many as they
    std::vector<int> saved_value;         //   hold, grown by save_cuts)
    std::vector<int> saved_rhs;           // [most_cuts]
    int saved_rows = 0;                   // rows.m when they were saved; -1: no room to save
    int basis_cuts = 0;                   // rounding cuts added to the rows
    int probed_fixed = 0;                 // variables fixed at every feasible point by probing
    bool is_probed = false;               // probe_pool has run on the rows
    bool is_probed_infeasible = false;    // probing proved that no feasible point exists
    int probe_tightened = 0;              // coefficients that probing changed
    double root_bound = 0;                // statistics: the root's LP bound before any cut,
    double cut_bound = 0;                 //   and on the rows kept after the rounds (c[n+1] in)
};

// What probing the rows found.
struct ProbeResult {
    bool is_infeasible = false; // no feasible point exists
    int fixed = 0;              // variables found fixed by a probe
    int fixed_total = 0;        // variables fixed at every feasible point, forced rows included
    int tightened = 0;          // coefficients changed
};

// What the prover ends with.
enum class ProofStatus {
    optimal,    // best.z is the optimum: no feasible assignment has a smaller value
    infeasible, // no feasible assignment exists
    unknown,    // paused at its budget: best holds the best assignment found, if any
};

// A node the prover's tree leaves for later (tree.cpp, on the sparse LP): the decisions from
// its tree's root, kept at `offset` of the open paths, its parent's LP basis, which its LP
// starts from (O(rows + columns at 1), not O(n)), and its parent's exact bound, which
// holds for it too (its completions are its parent's): no completion of it beating the best
// is worth less than z + value / scale. `key`, the parent's LP value, orders them.
struct OpenNode {
    double key = 0;
    long long serial = 0; // the tree's nodes when it was left: ties of the key go by it
    long long offset = 0;
    int length = 0;
    long long basis_offset = 0; // its parent's basis in open_basis: the basic columns q, then
    int basis_length = 0;       //   -(q + 1) for each nonbasic one at 1
    long long z = 0;
    Wide value{};
    long long scale = 0;
};

// The prover's record: its own search stack over fixings, its LP and the best assignment
// found. Sized once by allocate_prover.
struct Prover {
    CutPool pool;                        // the rows the tree works on, cuts included
    ProverLp lp;                         // the LP, warm-started from node to node
    Solution node;                       // x, is_free and path of the prover's current node
    std::vector<int> node_slack;         // [1..rows] b[i] minus pool row i at the node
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
    std::vector<unsigned char> parent_basic; // [width] the sparse LP: the node's basis, which
    std::vector<unsigned char> parent_at;    //   each strong branching child starts from
    // The sparse LP: the basis of each node on the stack whose other branch is still to come,
    // by depth, up to level_slots depths (each lp.width entries), which that branch starts from.
    std::vector<unsigned char> level_basic;
    std::vector<unsigned char> level_at;
    int level_slots = 0;
    // The sparse LP: the tree goes best first, each node's other child left in `open` (a heap,
    // least key on top) while the first is dived into; the paths of the open nodes lie in
    // open_path (spare_path: where they are moved to when it fills). Their capacity, reserved
    // once, is the room; with none left a node keeps its other branch on the stack instead.
    std::vector<OpenNode> open;
    std::vector<int> open_path;
    std::vector<int> spare_path;
    std::vector<int> open_basis; // the open nodes' parents' bases (spare_basis: as spare_path)
    std::vector<int> spare_basis;
    std::size_t taken_path = 0;  // entries of open_path and open_basis whose nodes were taken
    std::size_t taken_basis = 0; //   since they were last moved: what moving them gives back
    long long probe_nodes = 0;   // children solved by strong branching since its root
    long long z = 0;             // objective of the current node
    long long nodes = 0;         // nodes evaluated since its root
    long long budget = 0;        // the nodes (probe_nodes included) it may have
                                 // evaluated before it pauses
    long long work = 0;          // its counted work since its root: its LP's (ProverLp::work)
                                 // and, per node and strong branching child, its rows' non-zeros
    Feasible best;               // the best verified assignment
    Presolve presolve;           // the values its trees' roots give their free variables
    long long found_at = 0;      // statistics: nodes when best.z last fell, -1 when another
                                 // search's point lowered it
    int root_best = no_value;    // statistics: best.z once the root's cuts and heuristics ran
    // When set, every verified point of value best.z it meets (tree.cpp, keep_point).
    PointStore* points = nullptr;
    // The watcher of 'progress.hpp', told every few nodes; none when null.
    Progress* progress = nullptr;
};

// --- in 'heuristic.cpp'

// True when x[1..n] satisfies every row exactly, in 64-bit sums.
bool is_feasible_assignment(const Problem& problem, const std::vector<int>& x);

// The value of an assignment: assignment_value, in 'heuristics.hpp'.

// Sizes the heuristic's scratch for the problem in normal form of sparse columns `columns`.
bool allocate_heuristic(const Problem& problem, const SparseColumns& columns, Heuristic& heuristic);

// Builds a feasible assignment: x[j] = 1 where guide[j] >= 0.5 (guide null: all 0), then a
// greedy repair of the violated rows, the removal of variables no row needs and a short local
// search that trades a variable for cheaper ones. When the result is feasible (checked
// exactly) and better than best, it replaces best; returns whether it did.
bool improve_from(const Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                  const double* guide, Feasible& best);

// --- in 'pool.cpp'

// Sizes the pool for the problem in normal form, of matrix `matrix` (which must outlive the
// pool), and up to most_cuts cuts, and copies its rows. False when memory runs out.
bool allocate_cut_pool(const Problem& problem, const Matrix& matrix, int most_cuts, CutPool& pool);

// Probes the pool's rows once (probe_rows): allocate_cut_pool does it for a problem of many rows,
// the root's first cuts for the others (most of those end in the short search, before them).
void probe_pool(CutPool& pool);

// Adds cuts violated at the point y[1..n] (0 <= y <= 1): a cover of each row, and cliques of
// the conflict graph. Returns how many it added (none once the pool is full).
int separate_cuts(CutPool& pool, const std::vector<double>& y);

// Removes the cuts that are slack at y by more than a little.
void drop_slack_cuts(CutPool& pool, const std::vector<double>& y);

// Keeps a copy of the cuts made so far, by their non-zeros, which restore_cuts puts back (the
// other cuts gone); when no memory can be had for the copy, restore_cuts leaves the rows as
// they are.
void save_cuts(CutPool& pool);
void restore_cuts(CutPool& pool);

// Fills pool.columns for the rows made, growing them to the cuts' non-zeros; when no memory can
// be had for that, the cuts are dropped and the columns hold the normal form's rows.
void settle_cuts(CutPool& pool);

// --- in 'probing.cpp'

// Sizes the probing scratch of the pool for the rows of `matrix`, the normal form's, whose
// positions it reads (the matrix must outlive the pool). False when memory runs out.
bool allocate_probing(const Matrix& matrix, CutPool& pool);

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

// --- in 'tree.cpp'

// Sizes the prover for the problem in normal form, of matrix `matrix` (which must outlive the
// prover). False when memory runs out.
bool allocate_prover(const Problem& problem, const Matrix& matrix, Prover& prover);

// The branch and bound from its root: starting from `prover.best` (a verified assignment or
// none), it proves the optimum value or that no assignment is feasible, or pauses (unknown)
// once prover.nodes reaches prover.budget. The first run with a budget above one node makes
// the cuts, in rounds of the root's LP (a budget of one is the root's quick look, without
// them); later runs of the same prover keep them. Its node lives in the prover (node and
// node_slack) on the rows of prover.pool.rows: problem itself is only read.
ProofStatus prove_optimum(const Problem& problem, const SparseColumns& columns,
                          Heuristic& heuristic, Prover& prover);

// Goes on with a paused prover, up to its budget raised meanwhile. When it has no cuts yet and
// the budget allows more than one node, it makes them and starts again from its root.
ProofStatus continue_proof(const Problem& problem, const SparseColumns& columns,
                           Heuristic& heuristic, Prover& prover);

// Offers the verified x[1..n] of value z to the store: kept when z is at most the store's value
// and x is not there yet. Returns the slot it fills, or -1. Allocates nothing.
int keep_point(PointStore& store, int n, const std::vector<int>& x, int z);

// --- in 'tree.cpp': the emptiness test of another search's subtree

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

// --- the pool's steps, shared by its files (pool.cpp, covers.cpp, cliques.cpp)

// in 'pool.cpp'

// Writes "the coefficients of member[0..count) sum to at most k" as the row m + 1 of the pool, in
// the variables: a literal 1 - x[j] puts -1 at j and takes 1 from the right-hand side.
void add_cut(CutPool& pool, int count, int k);

// Whether the pool takes no cut more: every row it was sized for is in use, or the next one's
// room (made here, as the cuts arrive at the root) cannot be had. Call before each add_cut.
bool is_full(CutPool& pool);

// The members' value at the point, and whether it exceeds k by enough.
bool is_violated(const CutPool& pool, int count, int k);

// in 'covers.cpp'

// A minimal cover of row i among its literals of positive value, the cheapest to be 1 at the
// point first, lifted sequentially over the row's other literals, and with `lifts_down` its
// members at 1 lifted down (none: no cut); added when violated and proven. Returns whether it
// added one.
bool separate_cover(CutPool& pool, int i, bool lifts_down);

// in 'cliques.cpp'

void build_conflict_graph(CutPool& pool);

// Greedy cliques: from each literal of fractional value, the literals of the highest values
// that conflict with all chosen so far, then any literal that still fits. Adds the violated.
int separate_cliques(CutPool& pool);

// --- the tree's steps, shared by tree.cpp, node_bound.cpp, branching.cpp and root_cuts.cpp

// The normal form and the heuristic that the tree offers its assignments to.
struct Origin {
    const Problem& problem;
    const SparseColumns& columns;
    Heuristic* heuristic; // null: no rounding
};

// The outcome of the exact bound at a node.
struct Bound {
    bool is_cut = false;
    Wide value{}; // the bound, scaled by `scale`
    Wide limit{}; // K (gap - 1): a completion's bound above it cannot beat the best
    // K itself.
    long long scale = 0;
};

// in 'tree.cpp'

// Pushes the decision x[j] = value; `is_last` when its other branch is not to be explored.
void push_decision(RowStore& problem, const SparseColumns& columns, Prover& p, int j, int value,
                   bool is_last);

// Undoes the decision on top of the stack.
void pop_decision(RowStore& problem, const SparseColumns& columns, Prover& p);

// The tree's root: nothing fixed, the node's slacks at the rows' right-hand sides. A subtree is
// rooted by pushing its fixings from here (push_decision with is_last) before explore_tree.
void start_at_root(const Problem& problem, Prover& p);

// in 'open_nodes.cpp' (the sparse LP's best-first order)

// The sparse LP's basis at the node of this depth, whose other branch comes later, kept for it
// (where a slot is left).
void keep_level_basis(Prover& p);

// The basis keep_level_basis kept at this depth becomes the LP's start.
void take_level_basis(Prover& p, int depth);

// The tree goes best first: the sparse LP, with room for open nodes.
bool is_best_first(const Prover& p);

// Leaves the node's child x[branch] = value open, with the node's exact bound and LP value
// (key); false when no room is left for it.
bool leave_open(Prover& p, int branch, int value, const Bound& bound, double key);

// From the tree's root (the stack empty), goes to the open node of the least key whose parent's
// bound does not prove it holds nothing better than the best; false when none is left.
bool take_open_node(RowStore& problem, const SparseColumns& columns, Prover& p);

// in 'node_bound.cpp'

// No row of the node (at its slacks, slack[1..m]) is violated.
bool is_feasible_node(int m, const std::vector<int>& slack);

// A feasible node: nothing below it is cheaper. Offered to the best after the exact check on
// the normal form's own rows.
void offer_node(const Problem& problem, Prover& p);

// A violated row that the unfixed variables cheaper than the gap cannot repair.
bool has_unreachable_row(const RowStore& problem, const SparseColumns& columns, Prover& p,
                         long long gap);

// The exact bound's integer multipliers, scaled[1..m] (each >= 0), from the LP's multipliers
// [1..m]; returns the cost scale K that goes with them.
long long scale_multipliers(const std::vector<double>& multiplier, int m,
                            std::vector<long long>& scaled);

// The exact Lagrangian bound from the LP's multipliers; fills p.reduced for the unfixed j
// cheaper than the gap. Products are exact in 128 bits (wide.hpp) on every platform.
Bound exact_bound(const RowStore& problem, const SparseColumns& columns, Prover& p, long long gap);

// The LP's solution with the node's ones added, as the heuristic's guide.
void round_node_solution(const Problem& problem, const SparseColumns& columns, Heuristic& h,
                         Prover& p);

// Reduced-cost fixing: a variable whose other value alone lifts the bound above the limit
// takes this value in every completion that beats the best. Returns how many were fixed.
int fix_by_reduced_costs(RowStore& problem, const SparseColumns& columns, Prover& p,
                         const Bound& bound, long long gap);

// in 'branching.cpp'

// The variable to branch on: the most fractional in the LP's solution, else the first
// unfixed one cheaper than the gap with a negative coefficient in a violated row. 0 when no
// variable can help.
int branching_variable(const RowStore& problem, const SparseColumns& columns, const Prover& p,
                       long long gap, bool has_solution);

// Branching by pseudo-costs, the variables whose pseudo-costs are not yet reliable solved both
// ways first (strong branching, a few of the most fractional at a node). Returns the variable
// to branch on, 0 when none is fractional. When the exact bound proves one side of a variable
// empty, returns it at once with `forced` the value of the other side, its only branch. Without
// `probes`, by the pseudo-costs alone.
int strong_branching_variable(RowStore& problem, const SparseColumns& columns, Prover& p,
                              long long gap, int& forced, bool probes = true);

// in 'root_cuts.cpp'

// The root's cuts: the rows probed, then rounds of covers and cliques; then, while the root is
// not proven, rounds again from the normal form's rows with the rounding cuts of the LP's basis
// as well. Those rows are dense and their coefficients large, which the tree's warm-started LP
// pays for at every node (and on some problems cannot solve): they are kept only when their
// rounds lift the bound by rounding_rise of it over the first rounds', else the rows return to
// what the first rounds made. The tableau is then built for the rows kept.
void make_root_cuts(const Origin& origin, Prover& p);

} // namespace zoip

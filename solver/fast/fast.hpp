// The fast search: the textbook enumeration of 'solver.hpp' with its per-node state kept
// incrementally in a workspace, and with exact bounds that fathom a node only when no
// completion of it can beat the incumbent; its LP's use of lp/, propagation through the rows,
// and the emptiness test by the prover (the oracle), its one way to the prover. Included by
// the textbook's 'solve.cpp', the pipeline, the fast search's own files, the tests and the
// benchmark's counter.
//
// Rows i are 1..m and variables j are 1..n, as in the problem record, with slot 0 unused; only
// the LP's own rows r and columns q count from 0.
#pragma once

#include "solver/lp/lp.hpp"
#include "solver/matrix.hpp"
#include "solver/propagation.hpp"
#include "solver/prover/prover.hpp"
#include "solver/solver.hpp"
#include "solver/zeroed.hpp"

#include <cstddef>
#include <vector>

#ifndef ZOIP_CHECK_STATE
#define ZOIP_CHECK_STATE 0
#endif

namespace zoip {

struct Oracle;

// Which LP guides the fast search's surrogate rows: its own, solved afresh from the slack basis
// at every node (cold), or the prover's, kept from node to node (warm); by_shape, the program's,
// picks the warm one wherever it fits.
enum class SearchLp { by_shape, warm, cold };

// Build-time switch of the test builds: the fast search checks at every node that its
// incrementally kept state equals the one computed from scratch, and aborts if not.
inline constexpr bool check_state = ZOIP_CHECK_STATE != 0;

// A surrogate row: the rows combined with non-negative integer multipliers into one. Its
// arrays lie in the workspace's SurrogateSlots, one stretch per slot.
struct SurrogateRow {
    long long* scaled = nullptr; // [1..m] the multipliers, the largest 2^24
    int* used = nullptr;         // [m] the rows i with scaled[i] > 0, ascending
    int used_count = 0;          // entries of used
    long long* weight = nullptr; // [1..n] the combined coefficients
    int* order = nullptr;        // [n] the j with weight[j] < 0, by c[j] / -weight[j]
    int count = 0;               // entries of order
    bool is_built = false;       // the fields hold a row
};

// The surrogate rows' arrays, slot after slot: a slot per depth, of which a search reaches few,
// so only the slots it builds rows in are ever touched (ZeroedArray). The rows point into them:
// a workspace is moved, never copied.
struct SurrogateSlots {
    ZeroedArray<long long> scaled; // slots x (m + 1)
    ZeroedArray<int> used;         // slots x m
    ZeroedArray<long long> weight; // slots x (n + 1)
    ZeroedArray<int> order;        // slots x n
};

// The LP that guides the surrogate rows ('node_lp.cpp'): the dual simplex of lp/ on the node's
// relaxation, or the prover's LP kept from node to node, and the cache of LP solutions.
struct NodeLp {
    int rows = 0;                        // m, or 0 when the LP is left out (m too large)
    DualSimplex cold;                    // solved afresh from the slack basis at each node
    std::vector<double> multiplier;      // [1..m] row multipliers of the last LP solved
    std::vector<double> relaxed;         // [1..n] the last LP's solution, 0 outside it
    std::vector<int> support;            // [0] count, then the j with relaxed[j] > 0, ascending
    bool has_relaxed = false;            // relaxed holds an optimal LP solution
    ZeroedArray<double> kept;            // per depth d, n + 1 values: a solution fitting depth d
    ZeroedArray<int> kept_support;       // per depth d, n + 1 entries: its support, as support
    std::vector<unsigned char> has_kept; // [0..n] the slot of depth d holds one
    std::vector<double> row_use;         // [1..m] scratch: the rows' use by a kept solution
    // The same LP as the prover solves it, with every variable a column within the node's
    // bounds, warm-started from the basis of the LP solved before.
    ProverLp warm;                 // sized only by allocate_warm_lp
    SearchLp use = SearchLp::cold; // which of the two solves: warm or cold
    long long solves = 0;          // LPs solved
    long long warm_solves = 0;     // of which by the warm LP
};

// The propagation test: the rows it reads, its cliques and its scratch.
struct Propagation {
    bool is_on = false;                    // the test runs: the problem has an exact clique,
                                           //   and the test has paid so far
    const Matrix* matrix = nullptr;        // the rows, by rows and by columns: the search's
    int layers = 0;                        // layers of cliques, 0 to 2
    std::vector<int> clique_of;            // per layer, [1..n]: j's clique, n + k for clique k,
                                           //   j when alone
    int cliques = 0;                       // cliques of two variables or more, in all layers
    std::vector<unsigned char> row_layers; // [1..m] bit l: row i is looked at through layer l
    std::vector<int> by_cost_down;         // variables 1..n by descending cost
    RowTrail rows;                         // the values fixed, their trail, the rows' least
                                           //   activity (propagation.hpp)
    std::vector<int> mark;                 // [d] trail size at the fixed point of the node of
                                           //   depth d on the current path
    int depth = -1;                        // the deepest node on the path with its mark set
    int lowest_mark = 0;                   // marks below this depth are not known
    long long one_cost = 0;                // costs of the variables fixed at 1
    long long cost_limit = 0;              // what the 1s must cost less than: the incumbent's
                                           //   value less the objective's constant
    std::vector<long long> low;            // [clique] lowest coefficient in the row looked at, <= 0
    std::vector<long long> second;         // [clique] the next lowest, <= 0
    std::vector<unsigned> stamp;           // [clique] the visit that set low and second
    std::vector<int> seen;                 // [clique] its unfixed members in the row looked at
    std::vector<int> free_count;           // [clique] its unfixed members
    std::vector<int> ones;                 // [clique] its members fixed at 1
    std::vector<unsigned char> is_exact;   // [clique] exactly one member is 1 (a row says so)
    std::vector<int> touched;              // the cliques met in the row looked at
    unsigned visit = 0;                    // the number of the current row visit
    std::vector<int> queue;                // rows waiting, a stack
    std::vector<unsigned char> is_queued;  // [1..m] row i is on it
    long long calls = 0;                   // nodes the test ran at
    long long fathoms = 0;                 // nodes it fathomed
    long long sampled = 0;                 // of which the bounds looked at too, on trial
    long long also_bounded = 0;            // of which the bounds fathomed too
    long long work = 0;                    // entries of the rows visited
};

// The fast search's state: what the textbook steps recompute at every node, kept up to date
// on each forward step and backtrack, and the scratch arrays of the exact bounds. Everything
// is sized once by allocate_workspace; the search allocates nothing.
// The bounds' record at the nodes searched while no incumbent value is known. There they can
// fathom a node only by proving that it has no feasible completion at all, which on some
// problems they seldom do (enigma: 1 node in 100, for a quarter of the search's time) and on
// others they do at every other node (the mixed family). Past a trial, where they fathom too
// few, they test one such node in sample_every only, and their record keeps counting there.
struct BoundTrial {
    long long nodes = 0;   // nodes that reached the bounds with no incumbent value
    long long tests = 0;   // of which the bounds tested
    long long fathoms = 0; // of which they fathomed
};

struct Workspace {
    int n = 0;                           // variables of the problem in normal form
    int m = 0;                           // its rows, all "<=" rows
    Matrix matrix;                       // a, by columns and (when sparse) by non-zeros
    std::vector<unsigned> scored;        // [1..n] the branching scan that scored j last
    unsigned scan = 0;                   // the number of the current branching scan
    std::vector<int> helping_sum;        // [1..m] sum of a[i][j] < 0 over the unfixed j
    int violated = 0;                    // rows with slack[i] < 0
    int z = 0;                           // objective of the current node
    std::vector<int> by_cost;            // variables 1..n by ascending cost, then index
    std::vector<int> repair_begin;       // [1..m+1] where row i's list starts in repair_order
    std::vector<int> repair_order;       // per row, the j with a[i][j] < 0 by c[j] / -a[i][j]
    std::vector<int> improving_sum;      // [1..m] helping_sum over the variables that can improve
    std::vector<SurrogateRow> surrogate; // per depth, the row built there from an LP (or one)
    SurrogateSlots surrogate_slots;      // their arrays
    int last_surrogate = -1;             // the slot built last
    std::vector<long long> cover_weight; // [k] scratch of a cover: item weights
    std::vector<long long> cover_cost;   // [k] item costs
    std::vector<long long> cover_total_weight; // [0..k] prefix sums of the weights
    std::vector<long long> cover_total_cost;   // [0..k] prefix sums of the costs
    NodeLp lp;                                 // the LP that guides the surrogate rows
    Propagation propagation;                   // the propagation test
    BoundTrial without_value;                  // the bounds at nodes searched with no incumbent
    bool is_back = false;    // a search cut short by its node limit resumes with a backtracked node
    long long node_work = 0; // a node's counted work beside its LP's and propagation's: a pass
                             // over the matrix (its non-zeros when sparse) and the variables
    Oracle* oracle = nullptr; // the prover's emptiness test (Oracle), when the caller
                              // gives one; without it the search runs its own tests alone
    // The watcher of 'progress.hpp', told every so many nodes; none when null.
    Progress* progress = nullptr;
};

// The workspace's matrix read as matrix.hpp reads it.
inline const int* column_of(const Workspace& work, int j) {
    return column_of(work.matrix, j);
}
inline int* column_of(Workspace& work, int j) {
    return column_of(work.matrix, j);
}
template <typename Step> void for_each_entry(const Workspace& work, int j, Step step) {
    for_each_entry(work.matrix, j, step);
}

// The oracle, the fast search's emptiness test by the prover: at some open nodes, the prover's tree
// rooted at the node's fixings looks, under a node budget, for a feasible completion of value below
// the search's incumbent value. When it proves that there is none, the node is fathomed, as by
// every other sound test (solver/ORDER.md): the search meets the same leaves in the same order.
// When it finds one, that completion is kept as a witness: a node whose fixings agree with a
// witness below the incumbent value holds it, so the search must enter that subtree anyway, and
// the test is skipped there.
// The oracle's state: its own prover, the witnesses, the share of the work it may take, and
// its statistics. Sized once by allocate_oracle; the search allocates nothing.
struct Oracle {
    Prover prover;                          // its own stack and LP, apart from the pipeline's
    ProverLp root_lp;                       // the LP as the last call's root left it
    const SparseColumns* columns = nullptr; // the problem's non-zeros by column
    int slots = 0;                          // witnesses kept at most
    std::vector<int> witness;               // slot k: x[0..n] at k (n + 1)
    std::vector<int> witness_z;             // [k] its value, no_value for an empty slot
    int next_slot = 0;                      // the slot the next witness replaces
    Feasible best;                          // the best witness found, for the pipeline
    long long budget = 0;                   // prover nodes per call at most
    double node_cost = 1;                   // a prover node's work, in search nodes: first
                                            //   from the matrix's size, then as counted
    const Workspace* search = nullptr;      // the search it serves, for its counted work
    double prover_unit = 1;                 // a unit of the prover's counted work in the
                                            //   search's units
    long long work = 0;                     // its calls' counted work (Prover::work)
    double share = 0;                       // its work at most share x the search's nodes,
    double allowance = 0;                   //   plus the nodes it saved, plus this
    double saved = 0;                       // search nodes its fathoms saved, as measured
    long long every = 0;                    // tests: a call at every k-th open node (0: off)
    long long start_after = 0;              // no call before the search has this many nodes
    // What the oracle measured per depth d of the search, as moving averages:
    std::vector<double> subtree_work;       // [d] the search's nodes in a subtree it entered
    std::vector<double> call_nodes;         // [d] the prover nodes of a call
    std::vector<double> empty_rate;         // [d] the share of calls that proved emptiness
    std::vector<unsigned char> is_measured; // [d] bit 1: subtree_work, bit 2: the calls
    std::vector<long long> visits;          // [d] open nodes the oracle saw there
    std::vector<long long> entered_at;      // [d] node.evaluated at the node being measured
    std::vector<unsigned char> is_tracked;  // [d] a node there is being measured
    int tracked_end = 0;                    // no depth from here on is tracked
    long long calls = 0;                    // statistics: provers run
    long long fathoms = 0;                  // of which proved the subtree empty
    long long found = 0;                    // of which found a witness
    long long nodes = 0;                    // their prover nodes in all
};

// --- in 'state.cpp'

// Sizes the workspace for the problem in normal form (with the bounds' and the LP's parts)
// and fills what depends only on the problem: the columns and the orders. False when memory
// runs out.
bool allocate_workspace(const Problem& problem, Workspace& work);

void free_workspace(Workspace& work);

// The slacks, sums and objective of the all-zero node the search starts from.
void start_workspace(Problem& problem, const Solution& node, Workspace& work);

// The forward step: x[j] = 1 on top of the stack, slacks and sums updated by column j.
void fix_to_one(Problem& problem, Solution& node, Workspace& work, int j);

// backtrack, with the workspace following every change of the node.
void fast_backtrack(Problem& problem, Solution& node, Workspace& work);

// The search's counted work so far: node_work per node, its LPs' and propagation's entries.
long long search_work(const Solution& node, const Workspace& work);

// Test builds only: aborts unless the kept state is exactly what the textbook steps compute
// for this node.
void check_workspace(const Problem& problem, const Solution& node, const Workspace& work);

// --- in 'search.cpp'

// The textbook enumeration with the exact bounds of 'bounds.cpp' after the three textbook
// tests, and with its state kept incrementally: it visits a subset of the textbook search's
// nodes, in the same order, with the same incumbents, so it ends with the same one. Needs a
// workspace allocated for this problem in normal form.
void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work);

// The same search, node for node, telling `observer` what it does.
void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                 SearchObserver& observer);

// The same search, which may start with an incumbent value and no assignment (any value above
// the optimum ends with the same assignment), and stops at its first incumbent of value stop_at
// or less: pass stop_at only when no assignment of a smaller value exists. False when it paused
// once node.evaluated reached node_limit: the node, the workspace and problem.slack then hold
// its state for resume_fast_search.
bool fast_search_until(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                       int stop_at, long long node_limit = no_node_limit);

// Goes on with a search that fast_search_until paused, as if it had never stopped. Meanwhile
// the incumbent value may have been lowered, with no assignment, to any value above the
// optimum.
bool resume_fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                        int stop_at, long long node_limit = no_node_limit);

// Empties the stack of a search paused or stopped early: every variable unfixed at 0 again.
void clear_stack(Solution& node);

// test_node on the kept state, then propagation where it runs, then the exact bounds. True when
// fathomed, and node.fathomed_by names the test or the bound.
bool fast_test_node(Problem& problem, Solution& node, Solution& incumbent, Workspace& work);

// build_candidates and choose_variable in one pass over the columns: sets node.chosen and
// returns true, or returns false when the node has no candidate. Same choice, same ties.
bool fast_choose_variable(const Problem& problem, Solution& node, const Solution& incumbent,
                          Workspace& work);

// --- in 'bounds.cpp'

// Sizes the bounds' scratch: the surrogate rows (once the LP is sized) and the cover arrays.
// False when memory runs out.
bool allocate_bounds(const Problem& problem, Workspace& work);

// The bound that proves no completion of this open node feasible with an objective below the
// incumbent's, that is with added cost below gap = z* - z; Fathom::open when none does.
// Decides which bounds to try, cheapest first; each is valid for any multipliers and checked
// in exact integer arithmetic, so it fathoms only nodes whose subtree the textbook search
// would leave without a new incumbent. Call after the textbook tests left the node open.
Fathom no_completion_improves(const Problem& problem, const Solution& node, Workspace& work,
                              long long gap);

// Variable j's clique in layer `layer`: n + k for clique k, j when alone.
inline int clique_of(const Propagation& prop, int layer, int n, int j) {
    return prop.clique_of[static_cast<std::size_t>(layer) * (n + 1) + j];
}

// --- in 'cliques.cpp'

// Sizes the propagation test, which reads the rows from `matrix` (the workspace's), and finds
// the problem's cliques. False when memory runs out.
bool allocate_propagation(const Problem& problem, const Matrix& matrix, Propagation& prop);

// --- in 'propagate.cpp'

// True for one in a few of the fathoms of the test's trial, counted as sampled: the caller then
// adds to also_bounded when the bounds fathom the node too.
bool is_sampled_fathom(Propagation& prop);

// Whether the bounds test a node reached with no incumbent value (BoundTrial); counts it.
bool tests_without_value(BoundTrial& trial);

// Forgets the fixed points of an earlier search: the next node starts from nothing fixed.
void start_propagation(Propagation& prop);

// True when propagating the node's decisions through the rows shows that no completion is
// feasible with a value below incumbent_z. Starts from the parent's fixed point when the
// parent was the node tested before at its depth, as the search's order guarantees.
bool propagation_proves_empty(const Problem& problem, const Solution& node, int incumbent_z,
                              Propagation& prop);

// --- in 'oracle.cpp'

// Sizes the oracle for the problem in normal form, with `slots` witnesses. False when memory
// runs out.
bool allocate_oracle(const Problem& problem, const Matrix& matrix, int slots, Oracle& oracle);

// Keeps the verified assignment x[1..n] of value z as a witness.
void add_witness(const Problem& problem, const std::vector<int>& x, int z, Oracle& oracle);

// The emptiness test by the prover, after every other test left the node open and the choice
// found a candidate: true when it proved that no feasible completion has a value below the
// incumbent's. It runs only at nodes
// where its share of the work allows and no known witness lies in the subtree.
bool oracle_proves_empty(Problem& problem, const Solution& node, const Solution& incumbent,
                         Oracle& oracle);

// --- in 'node_lp.cpp'

// Sizes the dual simplex and its cache for the problem in normal form, or leaves it out
// (rows = 0) when the tableau would be too large. False when memory runs out.
bool allocate_lp(const Problem& problem, NodeLp& lp);

// Lets the search's surrogate rows come from the prover's LP instead, unless `use` is cold,
// when it holds every row; also where the dense tableau of allocate_lp was too large. False
// when memory runs out.
bool allocate_warm_lp(const Problem& problem, SearchLp use, Workspace& work);

// True when an LP solution found earlier (the last one, or the one kept for the parent's
// depth) still fits this node's rows at a cost below gap - 1: the node's own LP could not
// fathom it, so solving it is pointless. A fitting solution is kept for this depth.
bool known_solution_fits(const Problem& problem, const Solution& node, Workspace& work,
                         long long gap);

// Row multipliers for a surrogate row, from the dual simplex on the LP relaxation of the
// node's completions (improving unfixed variables in [0, 1]), left in lp.multiplier; an
// optimal LP solution is left in lp.relaxed and kept for this depth. Floating point: the
// results only guide the exact tests. False when the LP is left out.
bool estimate_multipliers(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap);

} // namespace zoip

// The fast search: the same enumeration as the textbook search of 'solver.hpp', with its
// per-node state kept incrementally in a workspace and extra fathoming tests that only cut
// branches the textbook search would leave without a new incumbent. Only 'solve.cpp' and the
// fast search's own files include this header.
#pragma once

#include "solver/solver.hpp"

#include <vector>

#ifndef ZOIP_CHECK_STATE
#define ZOIP_CHECK_STATE 0
#endif

namespace zoip {

// Build-time switch of the test builds: the fast search checks at every node that its
// incrementally kept state equals the one computed from scratch, and aborts if not.
inline constexpr bool check_state = ZOIP_CHECK_STATE != 0;

// A surrogate row: the rows combined with non-negative integer multipliers into one.
struct SurrogateRow {
    std::vector<long long> scaled; // [1..m] the multipliers, the largest 2^24
    std::vector<long long> weight; // [1..n] the combined coefficients
    std::vector<int> order;        // the j with weight[j] < 0, by c[j] / -weight[j]
    int count = 0;                 // entries of order
    bool is_built = false;         // the fields hold a row
};

// The fast search's state: what the textbook steps recompute at every node, kept up to date
// on each forward step and backtrack, and the scratch arrays of the extra fathoming tests.
// Everything is sized once by allocate_workspace; the search allocates nothing.
struct Workspace {
    int n = 0;
    int m = 0;
    std::vector<int> column;             // a by columns: a[i][j] at column[j * m + i - 1], j = 1..n
    std::vector<int> helping_sum;        // [1..m] sum of a[i][j] < 0 over the unfixed j
    int violated = 0;                    // rows with slack[i] < 0
    int z = 0;                           // objective of the current node
    std::vector<int> by_cost;            // variables 1..n by ascending cost, then index
    std::vector<int> repair_begin;       // [1..m+1] where row i's list starts in repair_order
    std::vector<int> repair_order;       // per row, the j with a[i][j] < 0 by c[j] / -a[i][j]
    std::vector<int> improving_sum;      // [1..m] helping_sum over the variables that can improve
    std::vector<SurrogateRow> surrogate; // per depth, the row built there from an LP (or one)
    int last_surrogate = -1;             // the slot built last
    std::vector<long long> cover_weight; // [k] scratch of a cover: item weights
    std::vector<long long> cover_cost;   // [k] item costs
    std::vector<long long> cover_total_weight; // [0..k] prefix sums of the weights
    std::vector<long long> cover_total_cost;   // [0..k] prefix sums of the costs
    int lp_rows = 0;                     // rows of the LP workspace: m, or 0 when m is too large
    int lp_active = 0;                   // rows in the LP being solved, at most lp_rows
    std::vector<int> lp_row;             // [lp_active] LP row r -> row i of the problem
    std::vector<long long> row_growth;   // [lp_rows] scratch: sum of a row's positive coefficients
    std::vector<int> lp_var;             // LP column k -> variable j
    std::vector<double> tableau;         // lp_rows x (n + lp_rows), row-major
    std::vector<double> value;           // [lp_rows] values of the basic variables
    std::vector<double> reduced;         // [n + lp_rows] reduced costs
    std::vector<int> basis;              // [lp_rows] column basic in each row
    std::vector<unsigned char> status;   // [n + lp_rows] lp_at_zero, lp_at_one or lp_basic
    std::vector<double> ratio;           // [n + lp_rows] scratch of the ratio test
    std::vector<int> lp_candidate;       // [n + lp_rows] columns of the ratio test by ratio
    std::vector<double> multiplier;      // [lp_rows] row multipliers of the last LP solved
    std::vector<double> relaxed;         // [1..n] the last LP's solution, 0 outside it
    bool has_relaxed = false;            // relaxed holds an optimal LP solution
    std::vector<double> kept;            // per depth d, an LP solution that fitted a node at d
    std::vector<unsigned char> has_kept; // [0..n] the slot of depth d holds one
    std::vector<double> row_use;         // [lp_rows] scratch: the rows' use by that solution
};

// Where an LP column stands in the workspace's dual simplex.
inline constexpr unsigned char lp_at_zero = 0;
inline constexpr unsigned char lp_at_one = 1;
inline constexpr unsigned char lp_basic = 2;

// --- in 'fast_state.cpp'

// Sizes the workspace for the problem in normal form and fills what depends only on it (the
// columns and the orders). False when memory runs out.
bool allocate_workspace(const Problem& problem, Workspace& work);

void free_workspace(Workspace& work);

// The slacks, sums and objective of the all-zero node the search starts from.
void start_workspace(Problem& problem, const Solution& node, Workspace& work);

// The forward step: x[j] = 1 on top of the stack, slacks and sums updated by column j.
void fix_to_one(Problem& problem, Solution& node, Workspace& work, int j);

// backtrack, with the workspace following every change of the node.
void fast_backtrack(Problem& problem, Solution& node, Workspace& work);

// Test builds only: aborts unless the kept state is exactly what the textbook steps compute
// for this node.
void check_workspace(const Problem& problem, const Solution& node, const Workspace& work);

// --- in 'fast_search.cpp'

// The same enumeration with the output-preserving tests of 'bounds.cpp' after the three
// textbook ones, and with its state kept incrementally: it visits a subset of the textbook
// search's nodes, in the same order, with the same incumbents, so it ends with the same one.
// Needs a workspace allocated for this problem in normal form.
void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work);

// test_node on the kept state, then the extra tests of 'bounds.cpp'. True when fathomed.
bool fast_test_node(Problem& problem, Solution& node, Solution& incumbent, Workspace& work);

// build_candidates and choose_variable in one pass over the columns: sets node.chosen and
// returns true, or returns false when the node has no candidate. Same choice, same ties.
bool fast_choose_variable(const Problem& problem, Solution& node, const Solution& incumbent,
                          Workspace& work);

// --- in 'bounds.cpp'

// Proofs that no completion of an open node is feasible with an objective below the
// incumbent's: each is valid for every choice of multipliers and computed in exact integer
// arithmetic, so it can only fathom nodes whose subtree the textbook search would leave
// without a new incumbent. Need the node's state kept in the workspace.
bool improving_rows_unreachable(const Problem& problem, const Solution& node, Workspace& work,
                                long long gap);
bool row_repair_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                           long long gap);
bool surrogate_too_costly(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap);

// --- in 'lp.cpp'

// Row multipliers for a surrogate row, from the dual simplex on the LP relaxation of the
// node's completions (improving unfixed variables in [0, 1]), left in work.multiplier, and
// the LP's solution in work.relaxed when it found one. Floating point: the results only guide
// the exact tests. False when the LP workspace is not there.
bool estimate_multipliers(const Problem& problem, const Solution& node, Workspace& work,
                          long long gap);

// True when the LP solution y, restricted to this node's completions, still fits its rows at a
// cost below gap - 1: the node's own LP could not fathom it, so it need not be solved.
bool relaxed_solution_fits(const Problem& problem, const Solution& node, Workspace& work,
                           long long gap, const double* y);

} // namespace zoip

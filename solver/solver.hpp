// The solver: the search record, the normal form, the node tests, the branching choice and the
// implicit enumeration that strings them together.
//
// The search works on the normal form: minimise c[n+1] + sum c[j] x[j] with every c[j] >= 0
// and every row "a x <= b". Variables with a negative cost are complemented (x becomes 1 - x).
#pragma once

#include "problem/problem.hpp"

#include <vector>

#ifndef ZOIP_TRACE
#define ZOIP_TRACE 0
#endif

namespace zoip {

#ifndef ZOIP_CHECK_STATE
#define ZOIP_CHECK_STATE 0
#endif

// Build-time switch: when on, every fathoming test that ends a branch says so on stdout, and
// the program runs the textbook search, without the fast search's extra tests.
inline constexpr bool trace = ZOIP_TRACE != 0;

// Build-time switch of the test builds: the fast search checks at every node that its
// incrementally kept state equals the one computed from scratch, and aborts if not.
inline constexpr bool check_state = ZOIP_CHECK_STATE != 0;

// The objective value that does not exist: no incumbent yet.
inline constexpr int no_value = 2147483647;

// The test that ended the branch at a node: the three textbook tests, then the fast search's
// bounds; open when none did.
enum class Fathom : unsigned char {
    open,
    feasible,
    cost_bound,
    infeasible,
    improving_rows,
    row_repair,
    surrogate
};

// One record type for the search node and the incumbent; the incumbent uses z, x,
// complemented and x_given only. A variable j is unfixed when is_free[j] = 1 and x[j] = 0.
struct Solution {
    int z = no_value;              // objective in minimisation form; no_value when none
    std::vector<int> x_given;      // [1..n] the assignment as the file states it (for the report)
    std::vector<int> complemented; // [1..n] 1 where the normal form complemented variable j
    std::vector<int> x;            // [1..n] 0/1 assignment of the search's variables
    std::vector<int> path;         // [0..depth-1] decisions: +j set to 1, -j flipped to 0; 0 above
    std::vector<int> worse_set;    // ascending unfixed j with c[j] + z >= z*; 0-terminated
    std::vector<int> useless_set;  // ascending unfixed j helping no violated row; 0-terminated
    std::vector<int> candidates;   // ascending unfixed j in neither set; 0-terminated
    std::vector<int> score;        // [j-1] violation left if candidate j alone were set to 1
    int chosen = 0;                // the variable of the next forward step
    int depth = 0;                 // entries on path
    std::vector<unsigned char> is_free; // [1..n] 0 while j is fixed at 0 by a backtrack
    long long evaluated = 0;            // statistics: nodes evaluated by test_node
    Fathom fathomed_by = Fathom::open;  // the test that fathomed the node evaluated last
};

// What the search shows a watcher, such as a program that draws its tree: every node once its
// outcome is known (after the tests, and for an open node after the choice), every forward
// step and every backtrack. The program itself searches without one, at no cost.
class SearchObserver {
  public:
    // is_leaf: the branch ends here, fathomed (node.fathomed_by) or without a candidate.
    virtual void evaluated(const Problem& problem, const Solution& node, const Solution& incumbent,
                           bool is_leaf) = 0;
    virtual void stepped_forward(const Solution& node) = 0;
    virtual void backtracked(const Solution& node) = 0;

  protected:
    ~SearchObserver() = default;
};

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

// --- in 'solution.cpp'

// Sizes x_given, complemented, x (n+1), path and the lists (n), is_free (n+1). False when
// memory runs out. Contents are not initialised.
bool allocate_solution(const Problem& problem, Solution& solution);

// Every variable unfixed at 0, no flags, empty stack, z = no_value. `chosen` is untouched.
void reset_solution(const Problem& problem, Solution& solution);

void free_solution(Solution& solution);

// --- in 'normal_form.cpp'

// Rewrites "<", "=" and ">" rows as "<=" rows, which is all the search understands:
// a x < b becomes a x <= b - 1, a x > b becomes -a x <= -b - 1, and a x = b keeps a x <= b in
// place and gains -a x <= -b as a new row after the others. Call after the echo. False when
// memory runs out.
bool convert_to_less_equal(Problem& problem);

// A maximisation has its costs negated: from here on the search minimises.
void normalise_sense(Problem& problem);

// Complements every variable with a negative cost, in both records, moving the sum of the
// negative costs into c[n+1] and the complemented columns into b. Call once, after the resets.
void complement_negative_costs(Problem& problem, Solution& node, Solution& incumbent);

int abs_value(int v);

// x[j] in the variables as the file states them.
int given_value(const Solution& solution, int j);

// Fills incumbent.x_given[1..n].
void to_given_variables(const Problem& problem, Solution& incumbent);

// The objective as the file states it, at x_given: the maximum for a maximisation.
int reported_value(const Problem& problem, const Solution& incumbent);

// --- in 'node.cpp'

// slack[i] = b[i] - sum a[i][j] x[j] for every row.
void compute_slacks(Problem& problem, const Solution& node);

// c[n+1] + sum c[j] x[j].
int node_objective(const Problem& problem, const Solution& node);

// Copies x[1..n], then z, from node into incumbent.
void store_incumbent(const Problem& problem, const Solution& node, Solution& incumbent);

// Sets node.z and runs the three fathoming tests (feasible, cost bound, infeasible) in that
// order; a feasible node better than the incumbent replaces it. True when the node is
// fathomed, and node.fathomed_by names the test. Call after compute_slacks for the same
// assignment.
bool test_node(Problem& problem, Solution& node, Solution& incumbent);

// --- in 'branch.cpp'

// min(0, v).
int neg_part(int v);

// Fills worse_set, useless_set and candidates for an open node. Call after a test_node that
// returned false, so slack and node.z describe this node.
void build_candidates(const Problem& problem, Solution& node, const Solution& incumbent);

// Scores the candidates and sets `chosen` to the best one, lowest index on ties. Needs the
// lists of build_candidates; with no candidate, chosen keeps no meaningful value.
void choose_variable(const Problem& problem, Solution& node);

// --- in 'search.cpp'

// Runs the whole enumeration from the all-zero node. On return incumbent holds an optimum
// (z = no_value when none is feasible) and node an empty stack with every variable unfixed.
void search(Problem& problem, Solution& node, Solution& incumbent);

// The same search, node for node, telling `observer` what it does.
void search(Problem& problem, Solution& node, Solution& incumbent, SearchObserver& observer);

// One backtrack step: pops the -j entries on top, then flips the first +j to -j.
void backtrack(const Problem& problem, Solution& node);

// The same enumeration with the output-preserving tests of 'bounds.cpp' after the three
// textbook ones, and with its state kept incrementally: it visits a subset of the textbook
// search's nodes, in the same order, with the same incumbents, so it ends with the same one.
// Needs a workspace allocated for this problem in normal form.
void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work);
void fast_search(Problem& problem, Solution& node, Solution& incumbent, Workspace& work,
                 SearchObserver& observer);

// --- in 'workspace.cpp'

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

// test_node on the kept state, then the extra tests of 'bounds.cpp'. True when fathomed, and
// node.fathomed_by names the test.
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

// --- in 'solve.cpp'

// Which enumeration runs: the textbook search, or the fast one that ends with the same
// incumbent. The program runs the fast one, except in the trace build.
enum class Method { textbook, fast };
inline constexpr Method program_method = trace ? Method::textbook : Method::fast;

// Everything between the echo and the report: the "<=" conversion, the normal form, the
// resets, the search and the conversion of the incumbent back to the variables of the file.
// Needs both records allocated. False when memory runs out. With an observer, the search
// tells it every step.
bool solve_problem(Problem& problem, Solution& node, Solution& incumbent,
                   Method method = program_method, SearchObserver* observer = nullptr);

} // namespace zoip

// The solver: the search record, the normal form, the node tests, the branching choice and the
// implicit enumeration that strings them together.
//
// The search works on the normal form: minimise c[n+1] + sum c[j] x[j] with every c[j] >= 0
// and every row "a x <= b". Variables with a negative cost are complemented (x becomes 1 - x).
#pragma once

#include "problem/problem.hpp"

#include <new>
#include <stdexcept>
#include <vector>

#ifndef ZOIP_TRACE
#define ZOIP_TRACE 0
#endif

namespace zoip {

// Build-time switch: when on, every fathoming test that ends a branch says so on stdout, and
// the program runs the textbook search, without the fast search's extra tests.
inline constexpr bool trace = ZOIP_TRACE != 0;

// The objective value that does not exist: no incumbent yet.
inline constexpr int no_value = 2147483647;

// The stop value of a fast search that runs to its end: no objective value is that small.
inline constexpr int no_search_stop = -2147483647 - 1;

// The node limit of a fast search that may run as long as it takes.
inline constexpr long long no_node_limit = 9223372036854775807LL;

// The test that ended the branch at a node: the three textbook tests, then the fast search's
// bounds and the prover's proof that the subtree holds no better completion; open when none
// did.
enum class Fathom : unsigned char {
    open,
    feasible,
    cost_bound,
    infeasible,
    improving_rows,
    row_repair,
    surrogate,
    propagation,
    oracle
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
    long long stored_at = 0;            // statistics: the node's `evaluated` when stored here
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

// The watcher of the program's own searches: it does nothing, so its calls compile away.
struct NoObserver {
    void evaluated(const Problem&, const Solution&, const Solution&, bool) {}
    void stepped_forward(const Solution&) {}
    void backtracked(const Solution&) {}
};

// Variable j of the node is unfixed: at 0 and free to be set to 1 further down.
inline bool is_unfixed(const Solution& node, int j) {
    return node.is_free[j] == 1 && node.x[j] == 0;
}

// The one guard of every sizing: runs `size`, a few vector resizes, and says whether memory
// sufficed. A resize fails with std::bad_alloc, or std::length_error past the largest size.
template <typename Size> bool try_allocate(Size size) {
    try {
        size();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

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

// --- in 'solve.cpp'

// Which enumeration runs: the textbook search, the fast one that ends with the same incumbent,
// or the pipeline of 'pipeline/pipeline.hpp' (heuristic, prover, then the fast search started at
// the proven optimum + 1), which ends with it too. The program runs the pipeline, except in the
// trace build.
enum class Method { textbook, fast, pipeline };
inline constexpr Method program_method = trace ? Method::textbook : Method::pipeline;

struct PipelineStats;
struct Progress;

// The steps before any search: the "<=" conversion, the sense normalisation, the resets of both
// records and the complement of the negative costs. Needs both records allocated. False when
// memory runs out.
bool bring_to_normal_form(Problem& problem, Solution& node, Solution& incumbent);

// Everything between the echo and the report: the "<=" conversion, the normal form, the
// resets, the search and the conversion of the incumbent back to the variables of the file.
// Needs both records allocated. False when memory runs out. With an observer, the search
// tells it every step (the textbook or the fast search: the pipeline then runs the fast one);
// `stats`, when given, receives the pipeline's figures; `progress`, when given, is told how
// the pipeline advances ('progress.hpp').
bool solve_problem(Problem& problem, Solution& node, Solution& incumbent,
                   Method method = program_method, SearchObserver* observer = nullptr,
                   PipelineStats* stats = nullptr, Progress* progress = nullptr);

} // namespace zoip

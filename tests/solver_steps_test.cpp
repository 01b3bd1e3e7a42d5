// The solver's steps one at a time on small hand-worked problems: the arrays after each step of
// the normal form, the three fathoming tests, the lists and scores of an open node, and the
// search as a sequence of passes, watched through an observer of search() itself, with the
// stack, the assignment and the incumbent after each pass.
#include "brute_force.hpp"
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace zoip::testing {
namespace {

// What a fathoming test prints in this build.
std::string traced(const std::string& message) {
    return trace ? message : "";
}

// Holds what the code under test writes to std::cout while it lives.
class CoutCapture {
  public:
    CoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string text() const { return buffer_.str(); }

  private:
    std::ostringstream buffer_;
    std::streambuf* old_;
};

// The models are the checker's: rows as the reader stores them, ">=" rows already negated
// into "<=" rows.

Problem make_problem(const Model& model) {
    Problem problem;
    problem.n = static_cast<int>(model.c.size());
    problem.m = static_cast<int>(model.rows.size());
    EXPECT_TRUE(allocate_problem(problem));
    problem.c[0] = model.sense;
    for (int j = 1; j <= problem.n; ++j)
        problem.c[j] = static_cast<int>(model.c[j - 1]);
    problem.c[problem.n + 1] = 0;
    for (int i = 1; i <= problem.m; ++i) {
        const Row& row = model.rows[i - 1];
        EXPECT_EQ(static_cast<int>(row.a.size()), problem.n);
        problem.a[i][0] = 0;
        for (int j = 1; j <= problem.n; ++j)
            problem.a[i][j] = static_cast<int>(row.a[j - 1]);
        problem.rel[i] = row.rel;
        problem.b[i] = static_cast<int>(row.b);
    }
    return problem;
}

// The records of a run after the driver's steps that precede the search.
struct Records {
    Problem problem;
    Solution node;
    Solution incumbent;
};

Records prepare(const Model& model) {
    Records run{make_problem(model), {}, {}};
    EXPECT_TRUE(allocate_solution(run.problem, run.node));
    EXPECT_TRUE(allocate_solution(run.problem, run.incumbent));
    EXPECT_TRUE(bring_to_normal_form(run.problem, run.node, run.incumbent));
    return run;
}

// Entries 1..n of an array indexed by variable.
template <typename T> std::vector<int> variables(const std::vector<T>& array) {
    return std::vector<int>(array.begin() + 1, array.end());
}

// ---------------------------------------------------------------------------------------------
// The search record.

// A reset must clear every position, including position n of the n+1 arrays, whatever an
// earlier use left there, and must leave `chosen` alone.
TEST(SolutionRecord, ResetLeavesEveryVariableUnfixedAndNoValue) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        Problem problem = make_problem({-1, std::vector<long long>(n, 1), {}});
        Solution solution;
        ASSERT_TRUE(allocate_solution(problem, solution));
        ASSERT_EQ(solution.x.size(), static_cast<std::size_t>(n + 1));
        ASSERT_EQ(solution.path.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(solution.is_free.size(), static_cast<std::size_t>(n + 1));
        for (auto* array :
             {&solution.x_given, &solution.complemented, &solution.x, &solution.path,
              &solution.worse_set, &solution.useless_set, &solution.candidates, &solution.score})
            std::fill(array->begin(), array->end(), 7);
        std::fill(solution.is_free.begin(), solution.is_free.end(), 0);
        solution.z = 5;
        solution.depth = n;
        solution.chosen = n;
        reset_solution(problem, solution);
        const std::vector<int> zeros_n(n, 0);
        const std::vector<int> zeros_n1(n + 1, 0);
        EXPECT_EQ(solution.x_given, zeros_n1);
        EXPECT_EQ(solution.complemented, zeros_n1);
        EXPECT_EQ(solution.x, zeros_n1);
        EXPECT_EQ(solution.path, zeros_n);
        EXPECT_EQ(solution.worse_set, zeros_n);
        EXPECT_EQ(solution.useless_set, zeros_n);
        EXPECT_EQ(solution.candidates, zeros_n);
        EXPECT_EQ(solution.score, zeros_n);
        EXPECT_EQ(solution.is_free, std::vector<unsigned char>(n + 1, 1));
        EXPECT_EQ(solution.z, no_value);
        EXPECT_EQ(solution.depth, 0);
        EXPECT_EQ(solution.chosen, n);
    }
}

// ---------------------------------------------------------------------------------------------
// Conversion of "<", "=" and ">" rows.

struct ConvertCase {
    const char* name;
    Model model;
    std::vector<std::vector<int>> a; // rows 0..m after the conversion, as [0, a1..an]
    std::vector<int> b;              // b[0..m] after the conversion
};

std::ostream& operator<<(std::ostream& out, const ConvertCase& c) {
    return out << c.name;
}

class ConvertRows : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertRows, EveryRowBecomesLessEqualWithTheSameSolutions) {
    const ConvertCase& c = GetParam();
    Problem problem = make_problem(c.model);
    ASSERT_TRUE(convert_to_less_equal(problem));
    const int m = static_cast<int>(c.b.size()) - 1;
    ASSERT_EQ(problem.m, m);
    ASSERT_GE(static_cast<int>(problem.slack.size()), m + 1);
    for (int i = 1; i <= m; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(problem.a[i], c.a[i]);
        EXPECT_EQ(problem.b[i], c.b[i]);
        EXPECT_EQ(problem.rel[i], rel_less_equal);
    }
    // Whatever the layout, the "<=" rows must hold at exactly the assignments where the rows
    // as read hold.
    const int n = problem.n;
    std::vector<int> x(n + 1, 0);
    for (unsigned mask = 0; mask < (1U << n); ++mask) {
        set_assignment(x, n, mask);
        bool read_rows = true;
        for (const Row& row : c.model.rows)
            read_rows = read_rows && row_holds(row, x);
        bool stored_rows = true;
        for (int i = 1; i <= problem.m; ++i) {
            int lhs = 0;
            for (int j = 1; j <= n; ++j)
                lhs += problem.a[i][j] * x[j];
            stored_rows = stored_rows && lhs <= problem.b[i];
        }
        EXPECT_EQ(stored_rows, read_rows) << "assignment mask " << mask;
    }
}

const ConvertCase convert_cases[] = {
    {"less_moves_the_bound_one_down",
     {-1, {1, 1, 1}, {{{1, 2, -3}, rel_less, 4}}},
     {{0, 0, 0, 0}, {0, 1, 2, -3}},
     {0, 3}},
    {"greater_is_negated_one_further",
     {-1, {1, 1, 1}, {{{1, 2, -3}, rel_greater, 4}}},
     {{0, 0, 0, 0}, {0, -1, -2, 3}},
     {0, -5}},
    {"equal_keeps_its_row_and_gains_the_negated_one",
     {-1, {1, 1, 1}, {{{1, 2, -3}, rel_equal, 4}}},
     {{0, 0, 0, 0}, {0, 1, 2, -3}, {0, -1, -2, 3}},
     {0, 4, -4}},
    {"less_equal_rows_are_left_alone",
     {-1, {1, 1}, {{{-1, 2}, rel_less_equal, -1}}},
     {{0, 0, 0}, {0, -1, 2}},
     {0, -1}},
    {"mixed_rows_append_the_equal_rows_in_order",
     {-1,
      {1, 1, 1},
      {{{1, 1, 0}, rel_equal, 1},
       {{0, 1, 1}, rel_less_equal, 1},
       {{2, 0, -1}, rel_equal, 0},
       {{0, 0, 1}, rel_greater, -1}}},
     {{0, 0, 0, 0},
      {0, 1, 1, 0},
      {0, 0, 1, 1},
      {0, 2, 0, -1},
      {0, 0, 0, -1},
      {0, -1, -1, 0},
      {0, -2, 0, 1}},
     {0, 1, 1, 0, 0, -1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Solver, ConvertRows, ::testing::ValuesIn(convert_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The normal form: the sense, then the complemented variables.

struct NormalFormCase {
    const char* name;
    Model model;
    std::vector<int> c_after_sense;  // c[0..n+1] after the sense normalisation
    std::vector<int> c;              // c[0..n+1] after complement_negative_costs
    std::vector<int> complemented;   // flags of x1..xn
    std::vector<std::vector<int>> a; // rows 1..m after, as [0, a1..an]
    std::vector<int> b;              // b[0..m] after
};

std::ostream& operator<<(std::ostream& out, const NormalFormCase& c) {
    return out << c.name;
}

class NormalForm : public ::testing::TestWithParam<NormalFormCase> {};

TEST_P(NormalForm, ArraysAfterEachStep) {
    const NormalFormCase& c = GetParam();
    Problem problem = make_problem(c.model);
    const int n = problem.n;
    Solution node;
    Solution incumbent;
    ASSERT_TRUE(allocate_solution(problem, node));
    ASSERT_TRUE(allocate_solution(problem, incumbent));

    normalise_sense(problem);
    EXPECT_EQ(problem.c, c.c_after_sense);
    reset_solution(problem, node);
    reset_solution(problem, incumbent);
    complement_negative_costs(problem, node, incumbent);
    EXPECT_EQ(problem.c, c.c);
    EXPECT_EQ(variables(node.complemented), c.complemented);
    EXPECT_EQ(variables(incumbent.complemented), c.complemented);
    for (int i = 1; i <= problem.m; ++i)
        EXPECT_EQ(problem.a[i], c.a[i - 1]) << "row " << i;
    EXPECT_EQ(problem.b, c.b);
    for (int j = 1; j <= n; ++j)
        EXPECT_GE(problem.c[j], 0) << "c[" << j << "]";
}

// For every assignment of the search's variables, the normal form has the objective and the
// rows of the problem as read at the variables given back by given_value.
TEST_P(NormalForm, KeepsObjectiveAndRowsAtTheGivenVariables) {
    const NormalFormCase& c = GetParam();
    Records run = prepare(c.model);
    const Problem& problem = run.problem;
    const int n = problem.n;
    for (unsigned mask = 0; mask < (1U << n); ++mask) {
        SCOPED_TRACE("assignment mask " + std::to_string(mask));
        set_assignment(run.incumbent.x, n, mask);
        run.incumbent.z = node_objective(problem, run.incumbent);
        to_given_variables(problem, run.incumbent);
        const std::vector<int>& given = run.incumbent.x_given;
        for (int j = 1; j <= n; ++j)
            EXPECT_EQ(given[j], given_value(run.incumbent, j));
        EXPECT_EQ(reported_value(problem, run.incumbent), objective(c.model, given));
        for (int i = 1; i <= problem.m; ++i) {
            int lhs = 0;
            for (int j = 1; j <= n; ++j)
                lhs += problem.a[i][j] * run.incumbent.x[j];
            EXPECT_EQ(lhs <= problem.b[i], row_holds(c.model.rows[i - 1], given)) << "row " << i;
        }
    }
}

const NormalFormCase normal_form_cases[] = {
    {"worked_maximisation",
     {+1, {3, 2, 4}, {{{1, 1, 1}, rel_less_equal, 2}}},
     {1, -3, -2, -4, 0},
     {1, 3, 2, 4, -9},
     {1, 1, 1},
     {{0, -1, -1, -1}},
     {0, -1}},
    {"minimisation_with_nonnegative_costs_is_unchanged",
     {-1, {3, 2, 4}, {{{-1, -1, -1}, rel_less_equal, -2}}},
     {-1, 3, 2, 4, 0},
     {-1, 3, 2, 4, 0},
     {0, 0, 0},
     {{0, -1, -1, -1}},
     {0, -2}},
    {"minimisation_with_mixed_and_zero_costs",
     {-1,
      {-2, 0, 3, -1},
      {{{1, -2, 3, 4}, rel_less_equal, 5}, {{-3, 1, 0, 2}, rel_less_equal, -1}}},
     {-1, -2, 0, 3, -1, 0},
     {-1, 2, 0, 3, 1, -3},
     {1, 0, 0, 1},
     {{0, -1, -2, 3, -4}, {0, 3, 1, 0, -2}},
     {0, 0, 0}},
    {"maximisation_leaves_zero_and_negative_costs_alone",
     {+1, {0, -5, 2}, {{{2, 1, -1}, rel_less_equal, 1}}},
     {1, 0, 5, -2, 0},
     {1, 0, 5, 2, -2},
     {0, 0, 1},
     {{0, 2, 1, 1}},
     {0, 2}},
    {"no_rows", {-1, {-1, -1}, {}}, {-1, -1, -1, 0}, {-1, 1, 1, -2}, {1, 1}, {}, {0}},
};

INSTANTIATE_TEST_SUITE_P(Solver, NormalForm, ::testing::ValuesIn(normal_form_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The worked maximisation end to end through the library: only x2 of the complemented
// variables is set, which is 1 0 1 as stated, worth 7.
TEST(NormalFormExample, WorkedMaximisationGivesBackItsMaximum) {
    Records run = prepare(normal_form_cases[0].model);
    {
        CoutCapture capture;
        search(run.problem, run.node, run.incumbent);
        EXPECT_EQ(capture.text(), traced(feasible + feasible + all_worse));
    }
    EXPECT_EQ(run.incumbent.z, -7);
    EXPECT_EQ(variables(run.incumbent.x), (std::vector<int>{0, 1, 0}));
    to_given_variables(run.problem, run.incumbent);
    EXPECT_EQ(variables(run.incumbent.x_given), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(reported_value(run.problem, run.incumbent), 7);
}

// ---------------------------------------------------------------------------------------------
// The fathoming tests of one node.

struct NodeCase {
    const char* name;
    Model model; // already in normal form: a minimisation with costs >= 0
    std::vector<int> x;
    std::vector<int> is_free;
    int incumbent_z;
    std::vector<int> incumbent_x;
    bool fathomed;
    int node_z;
    std::string message; // the trace text of the test that fathoms, "" when open
    int incumbent_z_after;
    std::vector<int> incumbent_x_after;
};

std::ostream& operator<<(std::ostream& out, const NodeCase& c) {
    return out << c.name;
}

class NodeTests : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NodeTests, FathomsInOrderAndOffersOnlyStrictImprovements) {
    const NodeCase& c = GetParam();
    Records run = prepare(c.model);
    const int n = run.problem.n;
    for (int j = 1; j <= n; ++j) {
        run.node.x[j] = c.x[j - 1];
        run.node.is_free[j] = static_cast<unsigned char>(c.is_free[j - 1]);
        run.incumbent.x[j] = c.incumbent_x[j - 1];
    }
    run.incumbent.z = c.incumbent_z;
    compute_slacks(run.problem, run.node);
    bool fathomed = false;
    std::string printed;
    {
        CoutCapture capture;
        fathomed = test_node(run.problem, run.node, run.incumbent);
        printed = capture.text();
    }
    EXPECT_EQ(fathomed, c.fathomed);
    EXPECT_EQ(run.node.z, c.node_z);
    EXPECT_EQ(printed, traced(c.message));
    EXPECT_EQ(run.incumbent.z, c.incumbent_z_after);
    EXPECT_EQ(variables(run.incumbent.x), c.incumbent_x_after);
}

const NodeCase node_cases[] = {
    {"first_feasible_node_becomes_the_incumbent",
     {-1, {3, 2, 4}, {{{-1, -1, -1}, rel_less_equal, -2}}},
     {1, 1, 0},
     {1, 1, 1},
     no_value,
     {0, 0, 0},
     true,
     5,
     feasible,
     5,
     {1, 1, 0}},
    {"feasible_node_of_equal_value_does_not_replace",
     {-1, {3, 2, 4}, {{{-1, -1, -1}, rel_less_equal, -2}}},
     {1, 1, 0},
     {1, 1, 1},
     5,
     {0, 1, 1},
     true,
     5,
     feasible,
     5,
     {0, 1, 1}},
    {"feasible_node_of_higher_value_does_not_replace",
     {-1, {3, 2, 4}, {{{-1, -1, -1}, rel_less_equal, -2}}},
     {1, 1, 1},
     {1, 1, 1},
     6,
     {0, 1, 1},
     true,
     9,
     feasible,
     6,
     {0, 1, 1}},
    {"feasible_value_at_the_marker_is_never_stored",
     {-1, {2147483647, 1}, {}},
     {1, 0},
     {1, 1},
     no_value,
     {0, 0},
     true,
     2147483647,
     feasible,
     no_value,
     {0, 0}},
    {"feasible_test_comes_before_the_cost_bound",
     {-1, {1, 1}, {{{-1, -1}, rel_less_equal, -2}}},
     {1, 1},
     {1, 1},
     no_value,
     {0, 0},
     true,
     2,
     feasible,
     2,
     {1, 1}},
    {"zero_cost_unfixed_variable_keeps_the_node_open",
     {-1, {5, 0}, {{{0, -1}, rel_less_equal, -1}}},
     {1, 0},
     {1, 1},
     6,
     {1, 1},
     false,
     5,
     "",
     6,
     {1, 1}},
    {"cost_bound_fathoms_at_equality",
     {-1, {5, 1}, {{{0, -1}, rel_less_equal, -1}}},
     {1, 0},
     {1, 1},
     6,
     {1, 1},
     true,
     5,
     all_worse,
     6,
     {1, 1}},
    {"no_unfixed_variable_fathoms_without_an_incumbent",
     {-1, {1, 1}, {{{-1, -1}, rel_less_equal, -2}}},
     {1, 0},
     {1, 0},
     no_value,
     {0, 0},
     true,
     1,
     all_worse,
     no_value,
     {0, 0}},
    {"cost_bound_comes_before_infeasibility",
     {-1, {4, 4}, {{{-1, 0}, rel_less_equal, -2}}},
     {0, 0},
     {1, 1},
     3,
     {1, 1},
     true,
     0,
     all_worse,
     3,
     {1, 1}},
    {"infeasibility_ignores_variables_fixed_at_zero",
     {-1, {1, 1, 1}, {{{-1, -1, -1}, rel_less_equal, -2}}},
     {0, 0, 0},
     {0, 0, 1},
     no_value,
     {0, 0, 0},
     true,
     0,
     unreachable,
     no_value,
     {0, 0, 0}},
    {"infeasibility_ignores_variables_at_one",
     {-1, {1, 1}, {{{-2, -1}, rel_less_equal, -4}}},
     {1, 0},
     {1, 1},
     no_value,
     {0, 0},
     true,
     1,
     unreachable,
     no_value,
     {0, 0}},
    {"infeasibility_found_in_a_later_row",
     {-1, {1, 1}, {{{-1, 0}, rel_less_equal, -1}, {{0, -1}, rel_less_equal, -2}}},
     {0, 0},
     {1, 1},
     no_value,
     {0, 0},
     true,
     0,
     unreachable,
     no_value,
     {0, 0}},
    {"reachable_rows_leave_the_node_open",
     {-1, {1, 1, 1}, {{{-1, -1, -1}, rel_less_equal, -2}, {{1, 1, 0}, rel_less_equal, 1}}},
     {0, 0, 0},
     {0, 1, 1},
     no_value,
     {0, 0, 0},
     false,
     0,
     "",
     no_value,
     {0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Solver, NodeTests, ::testing::ValuesIn(node_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The lists, the scores and the choice at one node.

struct BranchCase {
    const char* name;
    Model model; // as read; the normal form is applied first
    std::vector<int> x;
    std::vector<int> is_free;
    int incumbent_z;
    bool fathomed; // what test_node says of the node (the lists are built either way)
    std::vector<int> worse_set;
    std::vector<int> useless_set;
    std::vector<int> candidates;
    std::vector<int> score;
    int chosen; // 0 when there is no candidate
};

std::ostream& operator<<(std::ostream& out, const BranchCase& c) {
    return out << c.name;
}

class Branching : public ::testing::TestWithParam<BranchCase> {};

TEST_P(Branching, ListsScoresAndChoice) {
    const BranchCase& c = GetParam();
    Records run = prepare(c.model);
    const int n = run.problem.n;
    for (int j = 1; j <= n; ++j) {
        run.node.x[j] = c.x[j - 1];
        run.node.is_free[j] = static_cast<unsigned char>(c.is_free[j - 1]);
    }
    run.incumbent.z = c.incumbent_z;
    // Leftovers of an earlier node must not survive into the lists.
    for (int k = 0; k < n; ++k) {
        run.node.worse_set[k] = run.node.useless_set[k] = run.node.candidates[k] = k + 1;
        run.node.score[k] = 99;
    }
    compute_slacks(run.problem, run.node);
    {
        CoutCapture quiet;
        EXPECT_EQ(test_node(run.problem, run.node, run.incumbent), c.fathomed);
    }
    run.node.chosen = -1;
    build_candidates(run.problem, run.node, run.incumbent);
    EXPECT_EQ(run.node.worse_set, c.worse_set);
    EXPECT_EQ(run.node.useless_set, c.useless_set);
    EXPECT_EQ(run.node.candidates, c.candidates);
    choose_variable(run.problem, run.node);
    EXPECT_EQ(run.node.score, c.score);
    if (c.chosen != 0) { // without a candidate `chosen` means nothing
        EXPECT_EQ(run.node.chosen, c.chosen);
    }
}

const BranchCase branch_cases[] = {
    // The worked maximisation after its normal form, at the root.
    {"worked_root",
     {+1, {3, 2, 4}, {{{1, 1, 1}, rel_less_equal, 2}}},
     {0, 0, 0},
     {1, 1, 1},
     no_value,
     false,
     {0, 0, 0},
     {0, 0, 0},
     {1, 2, 3},
     {0, 0, 0},
     1},
    // x1 and x2 each help one violated row and hurt the other: not useless. x3 helps only a
    // satisfied row and x4 no row: useless.
    {"useless_needs_nonnegative_coefficients_in_every_violated_row",
     {-1,
      {1, 1, 1, 1},
      {{{-1, 1, 2, 0}, rel_less_equal, -1},
       {{1, -1, 0, 0}, rel_less_equal, -1},
       {{0, 0, -1, 0}, rel_less_equal, 0}}},
     {0, 0, 0, 0},
     {1, 1, 1, 1},
     no_value,
     false,
     {0, 0, 0, 0},
     {3, 4, 0, 0},
     {1, 2, 0, 0},
     {-2, -2, 0, 0},
     1},
    // x1 is at 1 and x2 fixed at 0; both would otherwise be in the sets. x3 is in both sets.
    {"fixed_variables_enter_no_list",
     {-1, {1, 9, 9, 1}, {{{0, 0, 0, -1}, rel_less_equal, -1}}},
     {1, 0, 0, 0},
     {1, 0, 1, 1},
     8,
     false,
     {3, 0, 0, 0},
     {3, 0, 0, 0},
     {4, 0, 0, 0},
     {0, 0, 0, 0},
     4},
    {"worse_includes_reaching_the_incumbent_exactly",
     {-1, {3, 2}, {{{-1, -1}, rel_less_equal, -1}}},
     {0, 0},
     {1, 1},
     3,
     false,
     {1, 0},
     {0, 0},
     {2, 0},
     {0, 0},
     2},
    {"no_candidate_leaves_position_zero_empty",
     {-1, {5, 0}, {{{-1, 0}, rel_less_equal, -1}}},
     {0, 0},
     {1, 1},
     5,
     false,
     {1, 0},
     {2, 0},
     {0, 0},
     {0, 0},
     0},
    // x1 costs one unit of violation in the satisfied second row.
    {"scores_count_rows_that_have_slack",
     {-1, {1, 1, 1}, {{{-1, -1, -1}, rel_less_equal, -2}, {{1, 0, 0}, rel_less_equal, 0}}},
     {0, 0, 0},
     {1, 1, 1},
     no_value,
     false,
     {0, 0, 0},
     {0, 0, 0},
     {1, 2, 3},
     {-2, -1, -1},
     2},
    {"a_later_strictly_better_score_wins",
     {-1, {1, 1, 1}, {{{-1, -1, -2}, rel_less_equal, -2}, {{1, 0, 0}, rel_less_equal, 0}}},
     {0, 0, 0},
     {1, 1, 1},
     no_value,
     false,
     {0, 0, 0},
     {0, 0, 0},
     {1, 2, 3},
     {-2, -1, 0},
     3},
    // With one variable a full list has no terminating zero.
    {"single_variable_candidate",
     {-1, {1}, {{{-1}, rel_less_equal, -1}}},
     {0},
     {1},
     no_value,
     false,
     {0},
     {0},
     {1},
     {0},
     1},
    {"single_variable_worse",
     {-1, {5}, {{{-1}, rel_less_equal, -1}}},
     {0},
     {1},
     5,
     true,
     {1},
     {0},
     {0},
     {0},
     0},
    {"single_variable_useless",
     {-1, {1}, {{{1}, rel_less_equal, -1}}},
     {0},
     {1},
     no_value,
     true,
     {0},
     {1},
     {0},
     {0},
     0},
};

INSTANTIATE_TEST_SUITE_P(Solver, Branching, ::testing::ValuesIn(branch_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The search as a sequence of passes.

enum class Verdict { open, no_candidate, feasible, worse, infeasible };

// One pass of the search loop: an optional forward step, the evaluation of the node, then
// either the choice of the next variable or a backtrack.
struct Pass {
    bool forward;                 // the pass began with a forward step
    std::vector<int> x;           // the assignment evaluated, x1..xn
    Verdict verdict;              // what the node's tests and lists said
    std::vector<int> candidates;  // the list when not fathomed
    int chosen;                   // when open
    std::vector<int> path;        // the stack after the pass, all n entries
    int incumbent_z;              // after the pass
    std::vector<int> incumbent_x; // after the pass, x1..xn; empty while there is no incumbent
};

struct Observed {
    bool forward = false;
    std::vector<int> x;
    bool fathomed = false;
    bool feasible = false;
    std::string message;
    std::vector<int> candidates;
    int chosen = 0;
    std::vector<int> path;
    int depth = 0;
    std::vector<int> x_after;
    std::vector<int> is_free_after;
    int incumbent_z = no_value;
    std::vector<int> incumbent_x;
};

// Watches search() itself and records each pass: the state at the node's evaluation, then the
// state the pass leaves behind, after the backtrack when there is one. The trace build's
// messages are cut from the captured output at each evaluation.
class PassRecorder final : public SearchObserver {
  public:
    explicit PassRecorder(const CoutCapture& capture) : capture_(capture) {}

    void evaluated(const Problem& problem, const Solution& node, const Solution& incumbent,
                   bool is_leaf) override {
        Observed pass;
        pass.forward = forward_;
        forward_ = false;
        pass.x = variables(node.x);
        pass.feasible = true;
        for (int i = 1; i <= problem.m; ++i)
            pass.feasible = pass.feasible && problem.slack[i] >= 0;
        const std::string printed = capture_.text();
        pass.message = printed.substr(printed_);
        printed_ = printed.size();
        pass.fathomed = node.fathomed_by != Fathom::open;
        if (!pass.fathomed) {
            pass.candidates = node.candidates;
            pass.chosen = is_leaf ? 0 : node.chosen;
        }
        pass.incumbent_z = incumbent.z;
        if (incumbent.z != no_value)
            pass.incumbent_x = variables(incumbent.x);
        passes.push_back(pass);
        leave(node);
    }
    void stepped_forward(const Solution& /*node*/) override { forward_ = true; }
    // A backtrack changes the node only, never the incumbent.
    void backtracked(const Solution& node) override { leave(node); }

    std::vector<Observed> passes;

  private:
    void leave(const Solution& node) {
        Observed& pass = passes.back();
        pass.path = node.path;
        pass.depth = node.depth;
        pass.x_after = variables(node.x);
        pass.is_free_after = variables(node.is_free);
    }

    const CoutCapture& capture_;
    std::size_t printed_ = 0;
    bool forward_ = false;
};

// Runs search() on the prepared records, pass by pass.
std::vector<Observed> drive(Records& run) {
    CoutCapture capture;
    PassRecorder recorder(capture);
    search(run.problem, run.node, run.incumbent, recorder);
    return recorder.passes;
}

std::string verdict_text(Verdict verdict) {
    switch (verdict) {
    case Verdict::feasible:
        return feasible;
    case Verdict::worse:
        return all_worse;
    case Verdict::infeasible:
        return unreachable;
    default:
        return "";
    }
}

struct SequenceCase {
    const char* name;
    Model model; // as read
    std::vector<Pass> passes;
};

std::ostream& operator<<(std::ostream& out, const SequenceCase& c) {
    return out << c.name;
}

class SearchSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SearchSequence, PassByPass) {
    const SequenceCase& c = GetParam();
    Records run = prepare(c.model);
    const int n = run.problem.n;
    const std::vector<Observed> seen = drive(run);
    ASSERT_EQ(seen.size(), c.passes.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE("pass " + std::to_string(k + 1));
        const Pass& want = c.passes[k];
        const Observed& got = seen[k];
        EXPECT_EQ(got.forward, want.forward);
        EXPECT_EQ(got.x, want.x);
        const bool fathomed = want.verdict == Verdict::feasible || want.verdict == Verdict::worse ||
                              want.verdict == Verdict::infeasible;
        EXPECT_EQ(got.fathomed, fathomed);
        EXPECT_EQ(got.feasible, want.verdict == Verdict::feasible);
        EXPECT_EQ(got.message, traced(verdict_text(want.verdict)));
        if (!fathomed) {
            EXPECT_EQ(got.candidates, want.candidates);
            EXPECT_EQ(got.chosen, want.chosen);
        }
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.incumbent_z, want.incumbent_z);
        EXPECT_EQ(got.incumbent_x, want.incumbent_x);
        // The stack alone says where every variable stands: +j at 1, -j fixed at 0, the rest
        // unfixed at 0; entries above the top are 0.
        int depth = 0;
        while (depth < n && want.path[depth] != 0)
            ++depth;
        EXPECT_EQ(got.depth, depth);
        std::vector<int> x(n, 0);
        std::vector<int> is_free(n, 1);
        for (int k2 = 0; k2 < depth; ++k2) {
            const int entry = want.path[k2];
            if (entry > 0)
                x[entry - 1] = 1;
            else
                is_free[-entry - 1] = 0;
        }
        EXPECT_EQ(got.x_after, x);
        EXPECT_EQ(got.is_free_after, is_free);
    }
}

// search() itself goes through the same passes: the same number of evaluations, the same
// trace and the same incumbent, and it leaves the node as it found it.
TEST_P(SearchSequence, SearchTakesTheSamePasses) {
    const SequenceCase& c = GetParam();
    Records run = prepare(c.model);
    const int n = run.problem.n;
    std::string printed;
    {
        CoutCapture capture;
        search(run.problem, run.node, run.incumbent);
        printed = capture.text();
    }
    std::string messages;
    for (const Pass& pass : c.passes)
        messages += verdict_text(pass.verdict);
    EXPECT_EQ(printed, traced(messages));
    EXPECT_EQ(run.node.evaluated, static_cast<long long>(c.passes.size()));
    const Pass& last = c.passes.back();
    EXPECT_EQ(run.incumbent.z, last.incumbent_z);
    if (last.incumbent_z != no_value) {
        EXPECT_EQ(variables(run.incumbent.x), last.incumbent_x);
    }
    EXPECT_EQ(run.node.depth, 0);
    EXPECT_EQ(run.node.path, std::vector<int>(n, 0));
    EXPECT_EQ(variables(run.node.x), std::vector<int>(n, 0));
    EXPECT_EQ(variables(run.node.is_free), std::vector<int>(n, 1));
}

using V = Verdict;

const SequenceCase sequence_cases[] = {
    // Maximise 3x1 + 2x2 + 4x3 with x1 + x2 + x3 <= 2: in normal form minimise
    // -9 + 3x1 + 2x2 + 4x3 with -x1 - x2 - x3 <= -1.
    {"worked_maximisation",
     {+1, {3, 2, 4}, {{{1, 1, 1}, rel_less_equal, 2}}},
     {
         {false, {0, 0, 0}, V::open, {1, 2, 3}, 1, {0, 0, 0}, no_value, {}},
         {true, {1, 0, 0}, V::feasible, {}, 0, {-1, 0, 0}, -6, {1, 0, 0}},
         {false, {0, 0, 0}, V::open, {2, 0, 0}, 2, {-1, 0, 0}, -6, {1, 0, 0}},
         {true, {0, 1, 0}, V::feasible, {}, 0, {-1, -2, 0}, -7, {0, 1, 0}},
         {false, {0, 0, 0}, V::worse, {}, 0, {0, 0, 0}, -7, {0, 1, 0}},
     }},
    // Minimise 3x1 + 2x2 + 4x3 with x1 + x2 + x3 >= 2, stored as -x1 - x2 - x3 <= -2.
    {"minimisation_of_the_data_file_example",
     {-1, {3, 2, 4}, {{{-1, -1, -1}, rel_less_equal, -2}}},
     {
         {false, {0, 0, 0}, V::open, {1, 2, 3}, 1, {0, 0, 0}, no_value, {}},
         {true, {1, 0, 0}, V::open, {2, 3, 0}, 2, {1, 0, 0}, no_value, {}},
         {true, {1, 1, 0}, V::feasible, {}, 0, {1, -2, 0}, 5, {1, 1, 0}},
         {false, {1, 0, 0}, V::worse, {}, 0, {-1, 0, 0}, 5, {1, 1, 0}},
         {false, {0, 0, 0}, V::open, {2, 3, 0}, 2, {-1, 0, 0}, 5, {1, 1, 0}},
         {true, {0, 1, 0}, V::worse, {}, 0, {-1, -2, 0}, 5, {1, 1, 0}},
         {false, {0, 0, 0}, V::infeasible, {}, 0, {0, 0, 0}, 5, {1, 1, 0}},
     }},
    // Rows "x1 + x2 + x3 = 2", "x1 + x3 < 2" and "x2 + x3 > 0" become
    // x1 + x2 + x3 <= 2, x1 + x3 <= 1, -x2 - x3 <= -1 and -x1 - x2 - x3 <= -2. The root picks
    // x2, not x1: x1 leaves the third row violated.
    {"rows_of_every_relation",
     {-1,
      {1, 2, 3},
      {{{1, 1, 1}, rel_equal, 2}, {{1, 0, 1}, rel_less, 2}, {{0, 1, 1}, rel_greater, 0}}},
     {
         {false, {0, 0, 0}, V::open, {1, 2, 3}, 2, {0, 0, 0}, no_value, {}},
         {true, {0, 1, 0}, V::open, {1, 3, 0}, 1, {2, 0, 0}, no_value, {}},
         {true, {1, 1, 0}, V::feasible, {}, 0, {2, -1, 0}, 3, {1, 1, 0}},
         {false, {0, 1, 0}, V::worse, {}, 0, {-2, 0, 0}, 3, {1, 1, 0}},
         {false, {0, 0, 0}, V::open, {1, 0, 0}, 1, {-2, 0, 0}, 3, {1, 1, 0}},
         {true, {1, 0, 0}, V::worse, {}, 0, {-2, -1, 0}, 3, {1, 1, 0}},
         {false, {0, 0, 0}, V::worse, {}, 0, {0, 0, 0}, 3, {1, 1, 0}},
     }},
    // x1 + x2 >= 1 and x1 + x2 <= 0: open at the root, but no leaf is feasible.
    {"no_solution_after_a_search",
     {-1, {1, 1}, {{{-1, -1}, rel_less_equal, -1}, {{1, 1}, rel_less_equal, 0}}},
     {
         {false, {0, 0}, V::open, {1, 2}, 1, {0, 0}, no_value, {}},
         {true, {1, 0}, V::infeasible, {}, 0, {-1, 0}, no_value, {}},
         {false, {0, 0}, V::open, {2, 0}, 2, {-1, 0}, no_value, {}},
         {true, {0, 1}, V::worse, {}, 0, {-1, -2}, no_value, {}},
         {false, {0, 0}, V::worse, {}, 0, {0, 0}, no_value, {}},
     }},
    // The stack of a single variable holds one entry at most.
    {"single_variable",
     {-1, {1}, {{{-1}, rel_less_equal, -1}}},
     {
         {false, {0}, V::open, {1}, 1, {0}, no_value, {}},
         {true, {1}, V::feasible, {}, 0, {-1}, 1, {1}},
         {false, {0}, V::worse, {}, 0, {0}, 1, {1}},
     }},
    // Maximise -2x1 + 3x2 with x1 + x2 <= 1: x2 is complemented, and the all-zero root of the
    // normal form (x2 = 1 as stated) is feasible.
    {"feasible_root",
     {+1, {-2, 3}, {{{1, 1}, rel_less_equal, 1}}},
     {
         {false, {0, 0}, V::feasible, {}, 0, {0, 0}, -3, {0, 0}},
     }},
    {"infeasible_root",
     {-1, {1, 1}, {{{-1, -1}, rel_less_equal, -3}}},
     {
         {false, {0, 0}, V::infeasible, {}, 0, {0, 0}, no_value, {}},
     }},
    // x1 reaches the marker value and x2 helps no row: the root has no candidate.
    {"root_without_candidate",
     {-1, {2147483647, 1}, {{{-1, 0}, rel_less_equal, -1}}},
     {
         {false, {0, 0}, V::no_candidate, {0, 0}, 0, {0, 0}, no_value, {}},
     }},
};

INSTANTIATE_TEST_SUITE_P(Solver, SearchSequence, ::testing::ValuesIn(sequence_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip::testing

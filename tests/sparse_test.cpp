// On a matrix that is mostly zero the fast search reads its rows and columns by their non-zeros:
// the slacks and sums, the branching scan (its candidates found from the violated rows), the
// surrogate rows (summed row by row) and the LP's tableau (its rows written out as pivots need
// them). None of that may change a single step. Each seeded sparse problem runs twice, once by
// the non-zeros and once with the same workspace read densely, and both runs must visit the
// same nodes with the same tests, choices and incumbents; on the smaller ones both must print
// what the textbook search prints. The walk's reading of the textbook's choice from the columns
// is checked on them too. The families hold the shapes a sparse loop gets wrong: rows
// with a single non-zero, every row zero but one, columns with no non-zero at all.
#include "driver/report.hpp"
#include "problem/problem.hpp"
#include "solver/fast/fast.hpp"
#include "solver/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zoip {
namespace {

// The LP's arithmetic is reproducible to the bit only where every double operation rounds to a
// double (SSE2 and its like). With x87 extended precision (the -m32 build) the same sums round
// differently in the two loops, so there the LPs agree to a tolerance and only the printed
// results must match; the exact bounds keep those right on any platform.
constexpr bool rounds_to_double = FLT_EVAL_METHOD == 0;

void expect_close(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-7 * (1 + std::abs(want[k]))) << "entry " << k;
}

struct SparseFamily {
    const char* name;
    unsigned seed;
    int count;
    int max_n;
    int max_m;
    int max_row_nonzeros;   // non-zeros of an ordinary row, at least 1
    bool one_dense_row;     // row 1 is dense, every other row all zero
    int empty_column_share; // out of 4: how many columns get no non-zero at all
    bool compare_textbook;  // n small enough for the textbook search
};

std::ostream& operator<<(std::ostream& out, const SparseFamily& family) {
    return out << family.name;
}

std::string sparse_problem(const SparseFamily& family, std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(family.max_n / 2, family.max_n);
    const int m = pick(family.max_m / 2, family.max_m);
    std::vector<int> usable; // the columns that may hold non-zeros
    for (int j = 1; j <= n; ++j)
        if (pick(0, 3) >= family.empty_column_share)
            usable.push_back(j);
    if (usable.empty())
        usable.push_back(pick(1, n));
    std::ostringstream out;
    out << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
    for (int j = 1; j <= n; ++j)
        out << ' ' << pick(-9, 30);
    out << '\n';
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    for (int i = 1; i <= m; ++i) {
        std::vector<int> row(n + 1, 0);
        if (family.one_dense_row) {
            if (i == 1)
                for (int j : usable)
                    row[j] = pick(-20, 20);
        } else {
            const int count = pick(1, family.max_row_nonzeros);
            for (int k = 0; k < count; ++k)
                row[usable[pick(0, static_cast<int>(usable.size()) - 1)]] = pick(-20, 20);
        }
        long long row_sum = 0;
        for (int j = 1; j <= n; ++j) {
            row_sum += row[j];
            out << row[j] << ' ';
        }
        // Around half the row, so that many rows bind; an all-zero row gets a right-hand side
        // near 0, which some relations make impossible.
        const int rhs = static_cast<int>(row_sum / 2) + pick(-6, 6);
        out << relations[pick(0, 4)] << ' ' << rhs << '\n';
    }
    return out.str();
}

// Every evaluated node as one line: its path, its value, the test that ended it or the
// variable chosen, and the incumbent's value.
class Recorder final : public SearchObserver {
  public:
    std::string steps;
    void evaluated(const Problem&, const Solution& node, const Solution& incumbent,
                   bool is_leaf) override {
        std::ostringstream line;
        for (int top = 0; top < node.depth; ++top)
            line << node.path[top] << ' ';
        line << "z=" << node.z << " by=" << static_cast<int>(node.fathomed_by)
             << " chosen=" << (is_leaf ? 0 : node.chosen) << " best=" << incumbent.z << '\n';
        steps += line.str();
    }
    void stepped_forward(const Solution&) override {}
    void backtracked(const Solution&) override {}
};

struct FastRun {
    std::string printed;
    std::string steps;
    bool was_sparse = false;
    int lp_rows = 0;
};

// The fast search on the problem, reading the matrix by its non-zeros or, with dense set, the
// same workspace row by row.
FastRun fast_run(const std::string& text, bool dense) {
    Problem problem;
    Solution node;
    Solution incumbent;
    FastRun run;
    const ReadResult read = parse_problem(text, problem);
    EXPECT_TRUE(read.ok) << read.message;
    EXPECT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
    EXPECT_TRUE(bring_to_normal_form(problem, node, incumbent));
    Workspace work;
    EXPECT_TRUE(allocate_workspace(problem, work));
    run.was_sparse = work.matrix.is_sparse;
    run.lp_rows = work.lp.rows;
    if (dense)
        work.matrix.is_sparse = false;
    Recorder recorder;
    fast_search(problem, node, incumbent, work, recorder);
    EXPECT_EQ(node.depth, 0);
    to_given_variables(problem, incumbent);
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    print_result(problem, incumbent);
    std::cout.rdbuf(saved);
    run.printed = captured.str();
    run.steps = recorder.steps;
    return run;
}

std::string textbook_printed(const std::string& text) {
    Problem problem;
    Solution node;
    Solution incumbent;
    EXPECT_TRUE(parse_problem(text, problem).ok);
    EXPECT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
    std::ostringstream trace_text;
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(trace_text.rdbuf());
    EXPECT_TRUE(solve_problem(problem, node, incumbent, Method::textbook));
    std::cout.rdbuf(captured.rdbuf());
    print_result(problem, incumbent);
    std::cout.rdbuf(saved);
    return captured.str();
}

class SparseProblems : public ::testing::TestWithParam<SparseFamily> {};

TEST_P(SparseProblems, SparseReadingChangesNoStep) {
    const SparseFamily& family = GetParam();
    std::mt19937 random(family.seed);
    int sparse_runs = 0;
    int with_lp = 0;
    for (int k = 0; k < family.count; ++k) {
        const std::string text = sparse_problem(family, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        const FastRun by_nonzeros = fast_run(text, false);
        const FastRun by_rows = fast_run(text, true);
        if (rounds_to_double) {
            ASSERT_EQ(by_nonzeros.steps, by_rows.steps);
        }
        ASSERT_EQ(by_nonzeros.printed, by_rows.printed);
        if (family.compare_textbook) {
            ASSERT_EQ(by_nonzeros.printed, textbook_printed(text));
        }
        sparse_runs += by_nonzeros.was_sparse;
        with_lp += by_nonzeros.was_sparse && by_nonzeros.lp_rows >= 2;
    }
    // The comparison proves something only if the sparse loops ran, the LP's among them.
    EXPECT_GE(sparse_runs * 4, family.count * 3) << sparse_runs << " of " << family.count;
    EXPECT_GE(with_lp * 2, family.count) << with_lp << " of " << family.count;
}

// An LP solution y of the node's completions with multipliers u is optimal when y keeps every
// row and its cost equals the dual bound -u slack + sum over the columns of min(0, c + u a).
void expect_optimal(const Problem& problem, const Solution& node, const NodeLp& lp) {
    double primal = 0;
    double dual = 0;
    for (int i = 1; i <= problem.m; ++i) {
        double use = 0;
        for (int j = 1; j <= problem.n; ++j)
            use += problem.a[i][j] * lp.relaxed[j];
        EXPECT_LE(use, problem.slack[i] + 1e-7) << "row " << i;
        dual -= lp.multiplier[i] * problem.slack[i];
    }
    for (int j = 1; j <= problem.n; ++j) {
        if (!is_unfixed(node, j)) {
            EXPECT_EQ(lp.relaxed[j], 0.0) << "variable " << j;
            continue;
        }
        EXPECT_GE(lp.relaxed[j], -1e-9);
        EXPECT_LE(lp.relaxed[j], 1 + 1e-9);
        primal += problem.c[j] * lp.relaxed[j];
        double reduced = problem.c[j];
        for (int i = 1; i <= problem.m; ++i)
            reduced += lp.multiplier[i] * problem.a[i][j];
        dual += std::min(0.0, reduced);
    }
    EXPECT_NEAR(primal, dual, 1e-6 * (1 + std::abs(primal)));
}

// An LP that ended without a solution: its multipliers u >= 0 prove that no y in [0, 1] over
// the node's improving columns fits the rows, since u (a y) >= sum_j min(0, u a_j) already
// exceeds u slack. Returns false when they do not (the search's exact bound would then prune
// nothing there).
bool proves_infeasible(const Problem& problem, const Solution& node, const NodeLp& lp,
                       long long gap) {
    double margin = 0;
    double largest = 0;
    for (int i = 1; i <= problem.m; ++i) {
        margin -= lp.multiplier[i] * problem.slack[i];
        largest = std::max(largest, lp.multiplier[i]);
    }
    for (int j = 1; j <= problem.n; ++j) {
        if (!is_unfixed(node, j) || problem.c[j] >= gap)
            continue;
        double column = 0;
        for (int i = 1; i <= problem.m; ++i)
            column += lp.multiplier[i] * problem.a[i][j];
        margin += std::min(0.0, column);
    }
    return largest > 0 && margin > 1e-9 * largest;
}

// The LP of a node, solved on a workspace that reads the matrix by its non-zeros and on one that
// reads it densely: the same multipliers and the same solution, to the last bit, at the root
// and at nodes with random variables set to 1. An optimal one is checked by duality, an
// infeasible one by its proof.
TEST_P(SparseProblems, LpAnswersAsOnTheDenseTableau) {
    const SparseFamily& family = GetParam();
    std::mt19937 random(family.seed + 1000);
    int solved = 0;
    int infeasible = 0;
    for (int k = 0; k < family.count; ++k) {
        const std::string text = sparse_problem(family, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Problem problem;
        Solution node;
        Solution incumbent;
        ASSERT_TRUE(parse_problem(text, problem).ok);
        ASSERT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
        ASSERT_TRUE(bring_to_normal_form(problem, node, incumbent));
        Workspace sparse;
        Workspace dense;
        ASSERT_TRUE(allocate_workspace(problem, sparse) && allocate_workspace(problem, dense));
        if (!sparse.matrix.is_sparse || sparse.lp.rows < 2)
            continue;
        dense.matrix.is_sparse = false;
        start_workspace(problem, node, sparse);
        long long gap = 1;
        for (int j = 1; j <= problem.n; ++j)
            gap += problem.c[j];
        for (int step = 0; step < 4; ++step) {
            ASSERT_TRUE(estimate_multipliers(problem, node, sparse, gap));
            ASSERT_TRUE(estimate_multipliers(problem, node, dense, gap));
            ASSERT_EQ(sparse.lp.has_relaxed, dense.lp.has_relaxed);
            if (rounds_to_double) {
                ASSERT_EQ(sparse.lp.multiplier, dense.lp.multiplier);
                ASSERT_EQ(sparse.lp.relaxed, dense.lp.relaxed);
            } else {
                expect_close(sparse.lp.multiplier, dense.lp.multiplier);
                expect_close(sparse.lp.relaxed, dense.lp.relaxed);
            }
            if (sparse.lp.has_relaxed) {
                expect_optimal(problem, node, sparse.lp);
            } else {
                EXPECT_TRUE(proves_infeasible(problem, node, sparse.lp, gap));
                ++infeasible;
            }
            ++solved;
            const int j = std::uniform_int_distribution(1, problem.n)(random);
            if (is_unfixed(node, j))
                fix_to_one(problem, node, sparse, j);
        }
        clear_stack(node);
    }
    EXPECT_GE(solved, family.count) << solved << " LPs solved";
    EXPECT_GT(infeasible, 0) << "no LP ended infeasible: its proof went unchecked";
}

// The walk to the textbook's leaf reads the textbook's choice from the sparse columns: at every
// node (variables at 1, fixed at 0 or unfixed, incumbent values from none to below the node's)
// it must pick the variable build_candidates and choose_variable pick, and no variable where
// they leave no candidate.
TEST_P(SparseProblems, TheWalksChoiceOnColumnsIsTheTextbooks) {
    const SparseFamily& family = GetParam();
    std::mt19937 random(family.seed + 1000);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int chosen = 0;
    int none = 0;
    for (int k = 0; k < family.count; ++k) {
        Problem problem;
        Solution node;
        Solution incumbent;
        ASSERT_TRUE(parse_problem(sparse_problem(family, random), problem).ok);
        ASSERT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
        ASSERT_TRUE(bring_to_normal_form(problem, node, incumbent));
        Matrix matrix;
        ASSERT_TRUE(build_matrix(problem, matrix));
        for (int trial = 0; trial < 8; ++trial) {
            for (int j = 1; j <= problem.n; ++j) {
                const int state = pick(0, 5); // mostly unfixed, some at 1, some fixed at 0
                node.x[j] = state == 4 ? 1 : 0;
                node.is_free[j] = state == 5 ? 0 : 1;
            }
            compute_slacks(problem, node);
            node.z = node_objective(problem, node);
            incumbent.z = trial == 0 ? no_value : node.z + pick(-2, 40);
            build_candidates(problem, node, incumbent);
            int want = 0;
            if (node.candidates[0] != 0) {
                choose_variable(problem, node);
                want = node.chosen;
            }
            ASSERT_EQ(chosen_on_columns(problem, matrix.by_column, node, incumbent.z), want)
                << "problem " << k << ", node " << trial;
            (want == 0 ? none : chosen) += 1;
        }
    }
    EXPECT_GT(chosen, family.count) << "too few nodes with a choice";
    EXPECT_GT(none, family.count / 10) << "too few nodes without a candidate";
}

const SparseFamily sparse_families[] = {
    {"FewNonzerosPerRow", 91, 400, 16, 12, 3, false, 0, true},
    {"OneNonzeroPerRow", 92, 400, 16, 14, 1, false, 0, true},
    {"EveryRowZeroButOne", 93, 300, 16, 10, 1, true, 0, true},
    {"EmptyColumns", 94, 400, 16, 12, 3, false, 2, true},
    {"WiderProblems", 95, 150, 40, 24, 4, false, 1, false},
};

INSTANTIATE_TEST_SUITE_P(FastSearch, SparseProblems, ::testing::ValuesIn(sparse_families),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip

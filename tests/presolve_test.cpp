// The presolve (solver/presolve/): what each reduction finds on small fixtures, and that every
// subproblem the prover may be asked about (some variables fixed at 0 or 1) keeps a point of its
// least value once the presolve's values are set on its free variables, checked by enumeration
// over every such subproblem of the fixtures and over seeded random ones, tie-heavy included;
// then the prover with the presolve, from its root and rooted at subproblems, against the
// enumeration.
#include "harness.hpp"
#include "problem/problem.hpp"
#include "prover_cases.hpp"
#include "solver/pipeline/pipeline.hpp"
#include "solver/presolve/presolve.hpp"
#include "solver/prover/prover.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zoip {
namespace {

using testing::enumerate_normal_form;
using testing::least_completion_below;
using testing::prepare;
using testing::Prepared;

char rule_letter(ColumnRule rule) {
    switch (rule) {
    case ColumnRule::none:
        return '.';
    case ColumnRule::forced_zero:
        return '0';
    case ColumnRule::forced_one:
        return '1';
    case ColumnRule::zero_when_free:
        return 'z';
    case ColumnRule::one_when_free:
        return 'o';
    case ColumnRule::zero_beside_kept:
        return 'k';
    }
    return '?';
}

std::string rules_of(const Presolve& presolve) {
    std::string letters;
    for (int j = 1; j <= presolve.n; ++j)
        letters += rule_letter(presolve.rule[j]);
    return letters;
}

// The node with the presolve's values set on its free variables, as the prover's tree roots
// set them (in the order of the variables).
Solution presolved(const Problem& problem, const Presolve& presolve, const Solution& node) {
    Solution restricted = node;
    for (int j = 1; j <= problem.n; ++j) {
        const int v = presolved_value(presolve, restricted, j);
        if (v == 0)
            restricted.is_free[j] = 0;
        else if (v == 1)
            restricted.x[j] = 1;
    }
    return restricted;
}

// The node of the fixings `code` (digit j - 1 in base 3: 0 free, 1 fixed at 0, 2 fixed at 1).
void set_fixings(const Problem& problem, int code, Solution& node) {
    reset_solution(problem, node);
    for (int j = 1; j <= problem.n; ++j, code /= 3) {
        node.x[j] = code % 3 == 2 ? 1 : 0;
        node.is_free[j] = code % 3 == 1 ? 0 : 1;
    }
}

// The least value of the node's completions, and of the presolved node's, which must be equal;
// and no completion of the presolved node may lie outside the node (it only fixes free ones).
std::string compare_least(const Problem& problem, const Presolve& presolve, const Solution& node) {
    const Solution restricted = presolved(problem, presolve, node);
    for (int j = 1; j <= problem.n; ++j)
        if (!is_unfixed(node, j) &&
            (restricted.x[j] != node.x[j] || restricted.is_free[j] != node.is_free[j]))
            return std::string("x")
                .append(std::to_string(j))
                .append(" was fixed by the node and changed");
    const int least = least_completion_below(problem, node, no_value);
    const int kept = least_completion_below(problem, restricted, no_value);
    if (least == kept)
        return "";
    std::ostringstream out;
    out << "least value " << least << ", after the presolve " << kept << "; fixings";
    for (int j = 1; j <= problem.n; ++j)
        out << ' '
            << (is_unfixed(node, j) ? '-'
                : node.x[j] == 1    ? '1'
                                    : '0')
            << "->"
            << (is_unfixed(restricted, j) ? '-'
                : restricted.x[j] == 1    ? '1'
                                          : '0');
    return out.str();
}

// --- each reduction on a fixture (costs >= 0 and "min", so the normal form keeps the columns;
// an equation "a x = b" becomes a x <= b in place and -a x <= -b after the other rows)

struct ReductionCase {
    const char* name;
    const char* dados;
    const char* rules;             // per variable: . none, 0/1 forced, z/o when free, k kept
    std::vector<int> kept;         // per variable: the kept column of a 'k', else 0
    std::vector<int> duplicate_of; // per row of the normal form
    int duplicate_columns;
};

std::ostream& operator<<(std::ostream& out, const ReductionCase& c) {
    return out << c.name;
}

const ReductionCase reduction_cases[] = {
    // x1 alone passes row 1 (5 > 4); row 2 needs x2 (x3 alone gives 1 < 4).
    {"row_fixings",
     "n = 3;\nm = 2;\nmin z = 1 2 3\n5 1 1 <= 4\n0 4 1 >= 4\n",
     "01.",
     {0, 0, 0},
     {0, 0},
     0},
    // x1 costs 0 and only helps (column <= 0); x3 only weighs (column >= 0).
    {"free_columns",
     "n = 3;\nm = 2;\nmin z = 0 2 1\n1 1 0 >= 1\n0 1 1 <= 1\n",
     "o.z",
     {0, 0, 0},
     {0, 0},
     0},
    // x1 covers both rows for less: x2 and x3 go (x1 at 1 covers their rows alone).
    {"covering_dominated",
     "n = 3;\nm = 2;\nmin z = 2 3 4\n1 1 0 >= 1\n1 0 1 >= 1\n",
     ".kk",
     {0, 1, 1},
     {0, 0},
     0},
    // One of three identical columns is 1: x2 duplicates x1, x3 costs more (they conflict).
    {"partition_conflict",
     "n = 3;\nm = 1;\nmin z = 3 3 5\n1 1 1 = 1\n",
     ".kk",
     {0, 1, 1},
     {0, 0},
     1},
    // Identical columns that must be 1 two at a time: neither conflict nor "kept alone", so
    // nothing goes.
    {"identical_items_kept",
     "n = 3;\nm = 1;\nmin z = 1 1 1\n1 1 1 >= 2\n",
     "...",
     {0, 0, 0},
     {0},
     0},
    // A cheaper column that is not smaller in every row does not dominate.
    {"cheaper_not_smaller",
     "n = 3;\nm = 2;\nmin z = 1 2 1\n1 1 0 >= 1\n1 0 1 <= 1\n",
     "..z",
     {0, 0, 0},
     {0, 0},
     0},
    // Rows 2 and 3 divided by their gcd are row 1's with a bound no smaller; row 4 has the
    // other sign.
    {"duplicate_rows",
     "n = 3;\nm = 4;\nmin z = 1 1 1\n2 4 -2 <= 5\n1 2 -1 <= 2\n3 6 -3 <= 9\n-1 -2 1 <= 0\n",
     "...",
     {0, 0, 0},
     {0, 1, 1, 0},
     0},
};

class Reduction : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(Reduction, FindsWhatItRemovesAndEverySubproblemKeepsItsLeastValue) {
    const ReductionCase& c = GetParam();
    Prepared p;
    prepare(c.dados, p);
    const Presolve& presolve = p.prover.presolve;
    ASSERT_TRUE(presolve.is_run);
    EXPECT_EQ(rules_of(presolve), c.rules);
    for (int j = 1; j <= p.problem.n; ++j)
        EXPECT_EQ(presolve.kept[j], c.kept[j - 1]) << "x" << j;
    ASSERT_EQ(static_cast<int>(c.duplicate_of.size()), p.problem.m);
    int duplicates = 0;
    for (int i = 1; i <= p.problem.m; ++i) {
        EXPECT_EQ(presolve.duplicate_of[i], c.duplicate_of[i - 1]) << "row " << i;
        if (presolve.duplicate_of[i] != 0) {
            ++duplicates;
            // Emptied in the prover's rows.
            for (int j = 1; j <= p.problem.n; ++j)
                EXPECT_EQ(p.prover.pool.rows.a[i][j], 0) << "row " << i;
        }
    }
    EXPECT_EQ(presolve.duplicate_rows, duplicates);
    EXPECT_EQ(presolve.duplicate_columns, c.duplicate_columns);
    int subproblems = 1;
    for (int j = 1; j <= p.problem.n; ++j)
        subproblems *= 3;
    Solution node;
    ASSERT_TRUE(allocate_solution(p.problem, node));
    for (int code = 0; code < subproblems; ++code) {
        set_fixings(p.problem, code, node);
        EXPECT_EQ(compare_least(p.problem, presolve, node), "") << "subproblem " << code;
    }
    const int z = enumerate_normal_form(p.problem);
    EXPECT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover),
              z == no_value ? ProofStatus::infeasible : ProofStatus::optimal);
    EXPECT_EQ(p.prover.best.z, z);
}

INSTANTIATE_TEST_SUITE_P(Presolve, Reduction, ::testing::ValuesIn(reduction_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- seeded problems: shapes where the reductions find something, costs with many ties

struct Shape {
    const char* name;
    int cost_high;    // costs in [0, cost_high]: 1 gives many points of the least value
    int patterns;     // columns are drawn from this many columns (duplicates), 0: all random
    int low, high;    // coefficients
    const char* rels; // relations drawn from: L (<=), G (>=), = (=)
};

const Shape shapes[] = {
    {"covering_ties", 1, 0, 0, 1, "G"},
    {"partition_duplicates", 2, 3, 0, 1, "="},
    {"mixed_signs_duplicates", 2, 4, -2, 3, "LG="},
    {"mixed_signs", 3, 0, -3, 3, "LLG="},
};

std::string shaped_problem(const Shape& s, std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(2, 8);
    const int m = pick(1, 4);
    std::vector<std::vector<int>> column(n, std::vector<int>(m));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            column[j][i] = pick(s.low, s.high);
    if (s.patterns > 0)
        for (int j = 0; j < n; ++j)
            column[j] = column[pick(0, std::min(s.patterns, n) - 1)];
    std::ostringstream text;
    text << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 3) == 0 ? "max" : "min") << " z =";
    for (int j = 0; j < n; ++j)
        text << ' ' << pick(0, s.cost_high);
    text << '\n';
    const std::string rels = s.rels;
    for (int i = 0; i < m; ++i) {
        int positive = 0;
        for (int j = 0; j < n; ++j) {
            text << column[j][i] << ' ';
            positive += column[j][i] > 0 ? column[j][i] : 0;
        }
        const char r = rels[pick(0, static_cast<int>(rels.size()) - 1)];
        text << (r == 'L'   ? "<="
                 : r == 'G' ? ">="
                            : "=")
             << ' ' << (r == '=' ? pick(0, 2) : pick(0, positive / 2 + 1)) << '\n';
    }
    return text.str();
}

TEST(Presolve, EverySubproblemOfSeededProblemsKeepsItsLeastValue) {
    std::mt19937 random(25);
    int fired[6] = {};
    int duplicate_rows = 0;
    int proven = 0;
    int completions = 0;
    int screened = 0; // calls settled by the last LP's multipliers, before a node of the tree
    for (const Shape& shape : shapes) {
        for (int k = 0; k < 400; ++k) {
            const std::string text = shaped_problem(shape, random);
            SCOPED_TRACE(std::string(shape.name) + " problem " + std::to_string(k) + ":\n" + text);
            Prepared p;
            prepare(text, p);
            const Presolve& presolve = p.prover.presolve;
            if (!presolve.is_run)
                continue; // a row no point satisfies: nothing to reduce
            for (int j = 1; j <= p.problem.n; ++j)
                ++fired[static_cast<int>(presolve.rule[j])];
            duplicate_rows += presolve.duplicate_rows;
            Solution node;
            ASSERT_TRUE(allocate_solution(p.problem, node));
            int subproblems = 1;
            for (int j = 1; j <= p.problem.n; ++j)
                subproblems *= 3;
            for (int code = 0; code < subproblems; code += 1 + code % 7) {
                set_fixings(p.problem, code, node);
                ASSERT_EQ(compare_least(p.problem, presolve, node), "") << "subproblem " << code;
            }
            const int z = enumerate_normal_form(p.problem);
            ASSERT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover),
                      z == no_value ? ProofStatus::infeasible : ProofStatus::optimal);
            ASSERT_EQ(p.prover.best.z, z);
            ASSERT_TRUE(z == no_value || is_feasible_assignment(p.problem, p.prover.best.x));
            proven += z != no_value ? 1 : 0;
            // The tree rooted at a subproblem, as the walk and the search's oracle call it: a
            // completion of its least value below least + 1, none below least.
            ProverLp root_lp = p.prover.lp;
            for (int code = 0; code < subproblems; code += 1 + 3 * (code % 5)) {
                set_fixings(p.problem, code, node);
                node.z = node_objective(p.problem, node);
                const int least = least_completion_below(p.problem, node, no_value);
                const int bound = least == no_value ? no_value : least + 1;
                ASSERT_EQ(find_completion_below(p.problem, p.columns, p.prover, root_lp, node,
                                                bound, 1000000),
                          least == no_value ? Completion::none : Completion::found)
                    << "subproblem " << code;
                ASSERT_EQ(find_completion_below(p.problem, p.columns, p.prover, root_lp, node,
                                                least, 1000000),
                          Completion::none)
                    << "subproblem " << code;
                screened += p.prover.nodes == 0 ? 1 : 0;
                if (least == no_value)
                    continue;
                ++completions;
                // The point found below least + 1 is a point of the subproblem.
                ASSERT_EQ(find_completion_below(p.problem, p.columns, p.prover, root_lp, node,
                                                bound, 1000000),
                          Completion::found);
                const Feasible& found = p.prover.best;
                ASSERT_EQ(found.z, least);
                ASSERT_TRUE(is_feasible_assignment(p.problem, found.x));
                for (int j = 1; j <= p.problem.n; ++j)
                    ASSERT_TRUE(is_unfixed(node, j) || found.x[j] == node.x[j]) << "x" << j;
            }
        }
    }
    // Every reduction took part.
    for (int r = 1; r < 6; ++r)
        EXPECT_GT(fired[r], 20) << "rule " << rule_letter(static_cast<ColumnRule>(r));
    EXPECT_GT(duplicate_rows, 20);
    EXPECT_GT(proven, 600);
    EXPECT_GT(completions, 3000);
    EXPECT_GT(screened, 300);
}

// The program's answer comes from the textbook order, which never sees the presolve: with the
// prover deciding every problem (no short search), and the walk, or the search's emptiness test
// by the prover at every node, the assignment is the textbook search's.
TEST(Presolve, LeavesThePipelineWithTheTextbookAssignment) {
    std::mt19937 random(2025);
    int reduced = 0;
    int walked = 0;
    int oracle_calls = 0;
    for (const Shape& shape : shapes) {
        for (int k = 0; k < 300; ++k) {
            const std::string text = shaped_problem(shape, random);
            SCOPED_TRACE(std::string(shape.name) + " problem " + std::to_string(k) + ":\n" + text);
            Prepared p;
            prepare(text, p);
            const Presolve& presolve = p.prover.presolve;
            for (int j = 1; j <= p.problem.n; ++j)
                reduced += presolve.is_run && presolve.rule[j] != ColumnRule::none ? 1 : 0;
            Problem problem;
            Solution node;
            Solution textbook;
            ASSERT_EQ(testing::prepare_normal_form(text, problem, node, textbook), "");
            const Problem as_read = problem;
            search(problem, node, textbook);
            for (const bool is_oracle : {false, true}) {
                Problem again = as_read;
                Solution pipeline_node;
                Solution incumbent;
                ASSERT_TRUE(allocate_solution(again, pipeline_node) &&
                            allocate_solution(again, incumbent));
                reset_solution(again, pipeline_node);
                reset_solution(again, incumbent);
                PipelineStats stats;
                const PipelineLimits limits{.short_search_nodes = is_oracle ? 3 : 0,
                                            .fast_search_only_n = 0,
                                            .oracle_budget = is_oracle ? 1000000 : 0,
                                            .oracle_every = is_oracle ? 1 : 0,
                                            .walk = !is_oracle};
                ASSERT_TRUE(run_pipeline(again, pipeline_node, incumbent, stats, limits));
                ASSERT_EQ(incumbent.z, textbook.z) << (is_oracle ? "oracle" : "walk");
                ASSERT_FALSE(stats.fell_back);
                for (int j = 1; j <= problem.n && textbook.z != no_value; ++j) {
                    ASSERT_EQ(incumbent.x[j], textbook.x[j])
                        << "x" << j << (is_oracle ? " oracle" : " walk");
                }
                walked += stats.walked ? 1 : 0;
                oracle_calls += stats.oracle_calls > 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(reduced, 500);
    EXPECT_GT(walked, 300);
    EXPECT_GT(oracle_calls, 30);
}

} // namespace
} // namespace zoip

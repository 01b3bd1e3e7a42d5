// The search's emptiness test by the prover must never fathom a subtree that holds a feasible
// assignment below the incumbent value. Checked against the enumeration of the normal form:
// the prover's tree rooted at random fixings, and the fast search with the test at every node,
// each node it fathoms enumerated, on seeded random problems with every relation, both senses
// and mixed signs.
#include "harness.hpp"
#include "problem/problem.hpp"
#include "solver/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zoip {
namespace {

// Every draw comes from the caller's generator, so one seed fixes the whole sequence of problems;
// adding, dropping or moving a pick changes every problem after it.
std::string random_problem(std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(1, 12);
    const int m = pick(0, 5);
    // A third of the problems keep costs and coefficients within -3..3, where equal values are
    // common; the others use -40..40.
    const int spread = pick(0, 2) == 0 ? 3 : 40;
    std::ostringstream out;
    out << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
    for (int j = 1; j <= n; ++j)
        out << ' ' << pick(-spread, spread);
    out << '\n';
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    for (int i = 1; i <= m; ++i) {
        long long row_sum = 0;
        for (int j = 1; j <= n; ++j) {
            // A quarter of the coefficients are set to zero outright, so that rows often leave
            // some variables out.
            const int a = pick(0, 3) == 0 ? 0 : pick(-spread, spread);
            row_sum += a;
            out << a << ' ';
        }
        // The right-hand side lies near half the row's sum, about what the row gives with half its
        // variables at 1, so rows are seldom trivially met or hopeless. Coefficients 3 -1 4 with
        // spread 3 sum to 6, and the bound falls in 2..4.
        out << relations[pick(0, 4)] << ' ' << row_sum / 2 + pick(-spread / 2, spread / 2) << '\n';
    }
    return out.str();
}

// A problem in normal form with the oracle's parts.
struct Prepared {
    Problem problem;
    Solution node;
    Solution incumbent;
    SparseColumns columns;
    Matrix matrix;
    Oracle oracle;
};

// A failed ASSERT here returns from this helper only, so callers must test HasFatalFailure()
// before they use p. The columns and the matrix are built from the normal form, and the matrix
// must exist before the oracle is allocated from it.
void prepare(const std::string& text, Prepared& p) {
    ASSERT_EQ(testing::prepare_normal_form(text, p.problem, p.node, p.incumbent), "");
    ASSERT_TRUE(build_sparse_columns(view_of(p.problem), p.columns));
    ASSERT_TRUE(build_matrix(p.problem, p.matrix));
    ASSERT_TRUE(allocate_oracle(p.problem, p.matrix, 4, p.oracle));
}

using testing::least_completion_below;

// --- the prover's tree rooted at given fixings

TEST(FindCompletionBelow, ProvesEmptinessOnlyWithoutACompletionAndFindsOnlyTrueOnes) {
    std::mt19937 random(20261223);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    // Indexed by the numeric value of Completion, so its three outcomes must keep the values 0 to
    // 2.
    int outcomes[3] = {0, 0, 0};
    int by_last_multipliers = 0;
    for (int k = 0; k < 1500; ++k) {
        const std::string text = random_problem(random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared p;
        prepare(text, p);
        if (HasFatalFailure())
            return;
        Problem& problem = p.problem;
        // The trials share one prover and one root LP, so each call after the first starts with
        // what the calls for other fixings left there; stale state that led to a wrong proof would
        // show up here.
        for (int trial = 0; trial < 4; ++trial) {
            Solution& node = p.node;
            reset_solution(problem, node);
            for (int j = 1; j <= problem.n; ++j) {
                // On average one variable in six is fixed at 1, one in six at 0, and the rest stay
                // free. A 1 counts as fixed even with is_free set; a 0 is fixed only when is_free
                // is cleared.
                const int kind = pick(0, 5);
                node.x[j] = kind == 0 ? 1 : 0;
                node.is_free[j] = kind == 1 ? 0 : 1;
            }
            // The slacks and the objective follow from x, so they are recomputed once the fixings
            // are complete and before anything reads the node.
            compute_slacks(problem, node);
            node.z = node_objective(problem, node);
            const std::vector<int> slack_before = problem.slack;
            const int least = least_completion_below(problem, node, no_value);
            // Around the least completion, so that both outcomes occur; sometimes no bound.
            const int bound = pick(0, 4) == 0 ? no_value
                              : least == no_value
                                  ? node.z + pick(0, 60)
                                  : static_cast<int>(std::min<long long>(
                                        no_value, static_cast<long long>(least) + pick(-2, 2)));
            // A budget of 1 to 3 makes some calls give up, which is the only case where the
            // unknown outcome is accepted below.
            const long long budget = pick(0, 2) == 0 ? pick(1, 3) : 1000000;
            const Completion got = find_completion_below(problem, p.columns, p.oracle.prover,
                                                         p.oracle.root_lp, node, bound, budget);
            SCOPED_TRACE("trial " + std::to_string(trial) + ", bound " + std::to_string(bound));
            ASSERT_EQ(problem.slack, slack_before) << "the search's slacks changed";
            const int below = least_completion_below(problem, node, bound);
            ++outcomes[static_cast<int>(got)];
            if (got == Completion::none) {
                ASSERT_EQ(below, no_value) << "a completion below the bound exists";
                // Proven by the last call's multipliers, before any node.
                by_last_multipliers += p.oracle.prover.nodes == 0 ? 1 : 0;
            } else if (got == Completion::found) {
                const Feasible& found = p.oracle.prover.best;
                // The point must be strictly below the bound but need not be the least one, so its
                // value is not compared with `below`.
                ASSERT_LT(found.z, bound);
                ASSERT_NE(below, no_value);
                // With every variable fixed the witness has a single completion, itself. The
                // enumeration then returns its value if it is feasible and no_value if not, so one
                // comparison checks both.
                Solution witness = node;
                for (int j = 1; j <= problem.n; ++j) {
                    ASSERT_TRUE(is_unfixed(node, j) || found.x[j] == node.x[j]) << "x" << j;
                    witness.x[j] = found.x[j];
                    witness.is_free[j] = 0;
                }
                ASSERT_EQ(least_completion_below(problem, witness, no_value), found.z)
                    << "the witness is infeasible or has another value";
            } else {
                ASSERT_LT(budget, 1000000) << "the whole budget ran out on a tiny problem";
            }
        }
    }
    // These floors keep the test from passing emptily: if a change to the generator or the prover
    // made one outcome rare, the assertions in its branch would hardly run.
    EXPECT_GT(outcomes[static_cast<int>(Completion::none)], 500);
    EXPECT_GT(outcomes[static_cast<int>(Completion::found)], 500);
    EXPECT_GT(outcomes[static_cast<int>(Completion::unknown)], 100);
    EXPECT_GT(by_last_multipliers, 500);
    RecordProperty("by_last_multipliers", by_last_multipliers);
}

// --- the test inside the fast search

// Enumerates the completions of every node the oracle fathoms.
class FathomChecker final : public SearchObserver {
  public:
    // The counter belongs to the test and must outlive the checker, since a new checker is made
    // for each problem while the count runs over all of them.
    explicit FathomChecker(int& oracle_leaves) : oracle_leaves_(oracle_leaves) {}
    void evaluated(const Problem& problem, const Solution& node, const Solution& incumbent,
                   bool is_leaf) override {
        if (!is_leaf || node.fathomed_by != Fathom::oracle)
            return;
        ++oracle_leaves_;
        // The incumbent is the one at the moment of fathoming, and only strictly better
        // completions count: with an incumbent of 7, a subtree whose best value is 7 may be
        // dropped.
        const int below = least_completion_below(problem, node, incumbent.z);
        EXPECT_EQ(below, no_value)
            << "the oracle fathomed node " << node.evaluated << " with a completion of value "
            << below << " below " << incumbent.z;
    }
    void stepped_forward(const Solution&) override {}
    void backtracked(const Solution&) override {}

  private:
    int& oracle_leaves_;
};

TEST(OracleInTheSearch, FathomsOnlyEmptySubtreesAndEndsWithTheTextbookAssignment) {
    std::mt19937 random(424242);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int oracle_leaves = 0;
    long long witnesses = 0;
    for (int k = 0; k < 1500; ++k) {
        const std::string text = random_problem(random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared textbook;
        prepare(text, textbook);
        if (HasFatalFailure())
            return;
        // The plain search gives the reference answer on its own copy; the fast search gets a
        // fresh one prepared from the same text.
        search(textbook.problem, textbook.node, textbook.incumbent);
        const int optimum = textbook.incumbent.z;

        Prepared p;
        prepare(text, p);
        Workspace work;
        ASSERT_TRUE(allocate_workspace(p.problem, work));
        // Half the problems get a budget of 1 to 4, so the search must also end correctly when the
        // prover may give up on a node.
        p.oracle.budget = pick(0, 1) == 0 ? pick(1, 4) : 1000000;
        p.oracle.every = pick(1, 2);
        // The workspace only points to the oracle, so p has to outlive it.
        work.oracle = &p.oracle;
        // Started above the optimum: at z* + 1 the test looks for the optimum itself.
        p.incumbent.z = optimum == no_value || pick(0, 1) == 0 ? no_value : optimum + 1;
        FathomChecker checker(oracle_leaves);
        fast_search(p.problem, p.node, p.incumbent, work, checker);
        ASSERT_EQ(p.incumbent.z, optimum);
        if (optimum != no_value) {
            // Several assignments may share the optimum, and the fast search must end with the
            // same one as the plain search. Without a solution there is no assignment to compare.
            for (int j = 1; j <= p.problem.n; ++j)
                ASSERT_EQ(p.incumbent.x[j], textbook.incumbent.x[j]) << "x" << j;
        }
        witnesses += p.oracle.found;
    }
    // Both floors show that the oracle really took part, by fathoming nodes and by finding
    // completions; otherwise equal answers would say nothing about it.
    EXPECT_GT(oracle_leaves, 500);
    EXPECT_GT(witnesses, 200);
}

} // namespace
} // namespace zoip

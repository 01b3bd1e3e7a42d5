// Propagation through the rows may fathom a node only when no completion of it is feasible
// below the incumbent value, and the search that uses it must still end with the textbook
// search's assignment. Checked on seeded grid problems (groups of "exactly one" or "at most
// one", positions of "at most one", an equation or an inequality across them, as in a
// cryptarithm), every node it fathoms enumerated, from no incumbent and from z* + 1.
#include "harness.hpp"
#include "problem/problem.hpp"
#include "solver/fast/fast.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zoip {
namespace {

using testing::grid_problem;
using testing::least_completion_below;

struct Prepared {
    Problem problem;
    Solution node;
    Solution incumbent;
};

void prepare(const std::string& text, Prepared& p) {
    ASSERT_EQ(testing::prepare_normal_form(text, p.problem, p.node, p.incumbent), "");
}

// Enumerates the completions of every node that propagation fathoms.
class PropagationChecker final : public SearchObserver {
  public:
    void evaluated(const Problem& problem, const Solution& node, const Solution& incumbent,
                   bool is_leaf) override {
        ++nodes;
        if (!is_leaf || node.fathomed_by != Fathom::propagation)
            return;
        ++fathoms;
        const int below = least_completion_below(problem, node, incumbent.z);
        EXPECT_EQ(below, no_value)
            << "propagation fathomed node " << node.evaluated << " at depth " << node.depth
            << " with a completion of value " << below << " below " << incumbent.z;
    }
    void stepped_forward(const Solution&) override {}
    void backtracked(const Solution&) override {}

    long long nodes = 0;
    long long fathoms = 0;
};

TEST(Propagation, FathomsOnlyEmptySubtreesAndEndsWithTheTextbookAssignment) {
    std::mt19937 random(20261223);
    long long fathoms = 0;
    long long searched = 0;
    for (int k = 0; k < 3000; ++k) {
        const std::string text = grid_problem(random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Prepared textbook;
        prepare(text, textbook);
        if (HasFatalFailure())
            return;
        search(textbook.problem, textbook.node, textbook.incumbent);
        const int optimum = textbook.incumbent.z;

        Prepared p;
        prepare(text, p);
        Workspace work;
        ASSERT_TRUE(allocate_workspace(p.problem, work));
        // At z* + 1 the test meets the tightest cost limit; from no incumbent, the loosest.
        const bool from_above = optimum != no_value && std::uniform_int_distribution(0, 1)(random);
        p.incumbent.z = from_above ? optimum + 1 : no_value;
        PropagationChecker checker;
        fast_search(p.problem, p.node, p.incumbent, work, checker);
        ASSERT_EQ(p.incumbent.z, optimum);
        if (optimum != no_value) {
            for (int j = 1; j <= p.problem.n; ++j)
                ASSERT_EQ(p.incumbent.x[j], textbook.incumbent.x[j]) << "x" << j;
        }
        fathoms += checker.fathoms;
        searched += work.propagation.is_on;
    }
    // Most grid problems keep an exact clique in the normal form, and the test must fathom
    // often there, or the enumeration proves little.
    EXPECT_GT(searched, 1500);
    EXPECT_GT(fathoms, 3000);
}

// The test finds only rows that say "exactly one": "at most one" alone leaves it off, and so
// does a complemented variable, which turns its row into another shape. A row of any positive
// weights any two of which exceed its right-hand side says "at most one" too; with the same
// weights at least 1 it says "exactly one". Where the test runs it must fathom only empty
// subtrees and end with the textbook's assignment.
TEST(Propagation, RunsOnlyWhereARowSaysExactlyOne) {
    struct Case {
        const char* name;
        const char* text;
        bool is_on;
    };
    const Case cases[] = {
        {"exactly one", "n = 3;\nm = 1;\nmin z = 1 2 3\n1 1 1 = 1\n", true},
        {"at least one and at most one", "n = 3;\nm = 2;\nmin z = 1 2 3\n1 1 1 <= 1\n1 1 1 >= 1\n",
         true},
        {"at most one", "n = 3;\nm = 1;\nmin z = 1 2 3\n1 1 1 <= 1\n", false},
        {"a complemented variable", "n = 3;\nm = 1;\nmin z = 1 -2 3\n1 1 1 = 1\n", false},
        {"exactly two", "n = 3;\nm = 1;\nmin z = 1 2 3\n1 1 1 = 2\n", false},
        {"weighted exactly one",
         "n = 4;\nm = 3;\nmin z = 3 1 2 -1\n2 3 2 0 <= 3\n2 3 2 0 >= 1\n1 1 0 1 <= 1\n", true},
        {"weighted at most one, unit at least one",
         "n = 3;\nm = 2;\nmin z = 3 1 2\n2 3 2 <= 3\n1 1 1 >= 1\n", false},
        {"two weights that fit together", "n = 3;\nm = 2;\nmin z = 3 1 2\n2 3 1 <= 3\n2 3 1 >= 1\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepared p;
        prepare(c.text, p);
        if (HasFatalFailure())
            return;
        Workspace work;
        ASSERT_TRUE(allocate_workspace(p.problem, work));
        EXPECT_EQ(work.propagation.is_on, c.is_on);
        Prepared textbook;
        prepare(c.text, textbook);
        search(textbook.problem, textbook.node, textbook.incumbent);
        PropagationChecker checker;
        fast_search(p.problem, p.node, p.incumbent, work, checker);
        EXPECT_EQ(p.incumbent.z, textbook.incumbent.z);
    }
}

} // namespace
} // namespace zoip

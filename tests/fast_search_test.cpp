// The fast search must print exactly what the textbook search prints, on any problem, while
// evaluating no more nodes. Thousands of seeded random problems with every relation, both
// senses and mixed signs; some are tight knapsacks and covers, where the extra tests fathom.
#include "driver/report.hpp"
#include "harness.hpp"
#include "problem/problem.hpp"
#include "solver/fast/fast.hpp"
#include "solver/solver.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace zoip {
namespace {

std::string random_problem(std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(1, 14);
    const int m = pick(0, 6);
    const int spread = pick(0, 2) == 0 ? 3 : 60;
    const int negative_share = pick(0, 3); // out of 4: how many coefficients may be negative
    auto number = [&](int share) {
        const int v = pick(0, spread);
        return pick(0, 3) < share ? -v : v;
    };
    std::ostringstream out;
    out << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
    for (int j = 1; j <= n; ++j)
        out << ' ' << number(negative_share);
    out << '\n';
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    for (int i = 1; i <= m; ++i) {
        long long row_sum = 0;
        for (int j = 1; j <= n; ++j) {
            const int a = number(negative_share);
            row_sum += a;
            out << a << ' ';
        }
        // Right-hand sides around half the row, so that many rows bind.
        const int rhs = static_cast<int>(row_sum / 2) + pick(-spread / 3 - 1, spread / 3 + 1);
        const char* relation = relations[pick(0, 9) < 6 ? (pick(0, 1) ? 0 : 4) : pick(0, 4)];
        out << relation << ' ' << rhs << '\n';
    }
    return out.str();
}

struct Outcome {
    std::string printed;
    long long evaluated = 0;
};

Outcome solve_and_print(const std::string& text, Method method) {
    Problem problem;
    Solution node;
    Solution incumbent;
    const ReadResult read = parse_problem(text, problem);
    EXPECT_TRUE(read.ok) << read.message;
    EXPECT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
    // The trace build's textbook search writes its messages; only the result block compares.
    std::ostringstream trace_text;
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(trace_text.rdbuf());
    const bool solved = solve_problem(problem, node, incumbent, method);
    std::cout.rdbuf(captured.rdbuf());
    print_result(problem, incumbent);
    std::cout.rdbuf(saved);
    EXPECT_TRUE(solved);
    EXPECT_EQ(node.depth, 0);
    return {captured.str(), node.evaluated};
}

TEST(FastSearch, PrintsWhatTheTextbookSearchPrintsWithNoMoreNodes) {
    std::mt19937 random(20261222);
    long long plain_nodes = 0;
    long long fast_nodes = 0;
    for (int k = 0; k < 10000; ++k) {
        const std::string text = random_problem(random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        const Outcome plain = solve_and_print(text, Method::textbook);
        const Outcome fast = solve_and_print(text, Method::fast);
        ASSERT_EQ(fast.printed, plain.printed);
        ASSERT_LE(fast.evaluated, plain.evaluated);
        plain_nodes += plain.evaluated;
        fast_nodes += fast.evaluated;
    }
    // The extra tests must actually fathom on this mix, or the comparison proves little.
    EXPECT_LT(fast_nodes * 2, plain_nodes);
}

// Past 400 rows the fast search's own LP is left out, and past 100,000 entries the prover's LP
// runs on the sparse code, which then also guides the search's surrogate rows: the program's
// pipeline must still print what the textbook search prints. A small core of covering rows
// over 14 variables holds the search; the other 440 rows, conflicts between pairs of the other
// variables, never bind at the search's nodes but make the LP large.
TEST(FastSearch, WithTheSparseLpGuidingItThePipelinePrintsWhatTheTextbookSearchPrints) {
    std::mt19937 random(20261225);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    constexpr int n = 240;
    constexpr int core = 14;
    constexpr int core_rows = 6;
    constexpr int m = 446;
    for (int k = 0; k < 3; ++k) {
        std::ostringstream out;
        out << "n = " << n << ";\nm = " << m << ";\nmin z =";
        for (int j = 1; j <= n; ++j)
            out << ' ' << pick(1, 20);
        out << '\n';
        for (int i = 1; i <= core_rows; ++i) {
            int sum = 0;
            for (int j = 1; j <= n; ++j) {
                const int a = j <= core ? pick(0, 9) : 0;
                sum += a;
                out << a << ' ';
            }
            out << ">= " << sum / 2 << '\n';
        }
        for (int i = core_rows + 1; i <= m; ++i) {
            const int first = pick(core + 1, n - 1);
            const int second = pick(first + 1, n);
            for (int j = 1; j <= n; ++j)
                out << (j == first || j == second ? 1 : 0) << ' ';
            out << "<= 1\n";
        }
        SCOPED_TRACE("problem " + std::to_string(k));
        const Outcome plain = solve_and_print(out.str(), Method::textbook);
        const Outcome piped = solve_and_print(out.str(), Method::pipeline);
        ASSERT_EQ(piped.printed, plain.printed);
    }
}

// With no incumbent value the bounds can fathom only a node with no feasible completion; on
// subset sums with an equation they seldom can, so past their trial they test one node in a
// few. The search must still end with the textbook's assignment (or none, for the sums no
// subset makes), and the gate must have closed on these problems, or they check nothing.
TEST(FastSearch, WithFewFathomsAndNoIncumbentTheBoundsStepAsideAndTheAssignmentStays) {
    std::mt19937 random(20261226);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int gated = 0;
    for (int k = 0; k < 10; ++k) {
        const int n = pick(17, 18);
        std::ostringstream out;
        out << "n = " << n << ";\nm = 2;\n" << (pick(0, 1) ? "max" : "min") << " z =";
        for (int j = 1; j <= n; ++j)
            out << ' ' << pick(-9, 9);
        out << '\n';
        int sum = 0;
        for (int j = 1; j <= n; ++j) {
            const int a = 2 * pick(40, 90);
            sum += pick(0, 2) == 0 ? a : 0;
            out << a << ' ';
        }
        // An odd right-hand side leaves no point at all: the weights are even.
        out << "= " << sum + k % 2 << '\n';
        for (int j = 1; j <= n; ++j)
            out << 1 << ' ';
        out << "<= " << n - 2 << '\n';
        const std::string text = out.str();
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Problem textbook;
        Solution textbook_node;
        Solution textbook_incumbent;
        ASSERT_EQ(testing::prepare_normal_form(text, textbook, textbook_node, textbook_incumbent),
                  "");
        search(textbook, textbook_node, textbook_incumbent);

        Problem problem;
        Solution node;
        Solution incumbent;
        ASSERT_EQ(testing::prepare_normal_form(text, problem, node, incumbent), "");
        Workspace work;
        ASSERT_TRUE(allocate_workspace(problem, work));
        fast_search(problem, node, incumbent, work);
        ASSERT_EQ(incumbent.z, textbook_incumbent.z);
        for (int j = 1; j <= problem.n && incumbent.z != no_value; ++j)
            ASSERT_EQ(incumbent.x[j], textbook_incumbent.x[j]) << "x" << j;
        gated += work.without_value.tests < work.without_value.nodes;
    }
    EXPECT_GE(gated, 5);
}

} // namespace
} // namespace zoip

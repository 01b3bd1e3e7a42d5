// The fast search must print exactly what the textbook search prints, on any problem, while
// evaluating no more nodes. Thousands of seeded random problems with every relation, both
// senses and mixed signs; some are tight knapsacks and covers, where the extra tests fathom.
#include "driver/report.hpp"
#include "problem/problem.hpp"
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

} // namespace
} // namespace zoip

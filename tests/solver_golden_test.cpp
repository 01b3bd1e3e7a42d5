// Whole runs of the built program on small problems, compared byte for byte: the echo, the
// fathoming messages of the trace build (in search order) and the result block. Every output
// here was worked out by hand from the search order.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zoip::testing {
namespace {

struct GoldenCase {
    const char* name;
    const char* dados;
    std::string echo;
    std::string trace; // what the trace build adds between the echo and the result
    std::string result;
};

std::ostream& operator<<(std::ostream& out, const GoldenCase& c) {
    return out << c.name;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, WholeOutput) {
    const GoldenCase& c = GetParam();
    const ProgramRun run = run_program(c.dados);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.echo + (zoip::trace ? c.trace : "") + c.result);
}

const GoldenCase golden_cases[] = {
    {"minimisation_of_the_data_file_example", "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n",
     "\n\n MIN Z = +3x1 +2x2 +4x3 \n\n s.a.\n         -1x1 -1x2 -1x3 <= -2\n",
     feasible + all_worse + all_worse + unreachable, optimum("1 1 0 ", "5")},
    // Also the example of the normal form: three complemented variables, only x2 set.
    {"maximisation_reports_the_maximum", "n = 3;\nm = 1;\nmax z = 3 2 4\n1 1 1 <= 2\n",
     "\n\n MAX Z = +3x1 +2x2 +4x3 \n\n s.a.\n         +1x1 +1x2 +1x3 <= 2\n",
     feasible + feasible + all_worse, optimum("1 0 1 ", "7")},
    // x1 + x2 >= 1 and x1 + x2 <= 0: the root is open, every branch fails.
    {"no_solution", "n = 2;\nm = 2;\nmin z = 1 1\n1 1 >= 1\n1 1 <= 0\n",
     "\n\n MIN Z = +1x1 +1x2 \n\n s.a.\n         -1x1 -1x2 <= -1\n         +1x1 +1x2 <= 0\n",
     unreachable + all_worse + all_worse, no_solution},
    // x2 is complemented, so the all-zero root of the search is x2 = 1 as stated.
    {"feasible_root", "n = 2;\nm = 1;\nmax z = -2 3\n1 1 <= 1\n",
     "\n\n MAX Z = -2x1 +3x2 \n\n s.a.\n         +1x1 +1x2 <= 1\n", feasible, optimum("0 1 ", "3")},
    {"infeasible_root", "n = 3;\nm = 1;\nmin z = 1 1 1\n1 1 1 >= 4\n",
     "\n\n MIN Z = +1x1 +1x2 +1x3 \n\n s.a.\n         -1x1 -1x2 -1x3 <= -4\n", unreachable,
     no_solution},
    {"no_rows", "n = 2;\nm = 0;\nmin z = 3 -1\n", "\n\n MIN Z = +3x1 -1x2 \n\n s.a.\n", feasible,
     optimum("0 1 ", "-1")},
    // x1 <= x2: 0 0 is worth 0, the other feasible assignments less.
    {"maximisation_with_optimum_zero", "n = 2;\nm = 1;\nmax z = 2 -3\n1 -1 <= 0\n",
     "\n\n MAX Z = +2x1 -3x2 \n\n s.a.\n         +1x1 -1x2 <= 0\n", feasible + all_worse,
     optimum("0 0 ", "0")},
    {"maximisation_with_negative_optimum", "n = 2;\nm = 1;\nmax z = -1 -2\n1 1 >= 1\n",
     "\n\n MAX Z = -1x1 -2x2 \n\n s.a.\n         -1x1 -1x2 <= -1\n", feasible + all_worse,
     optimum("1 0 ", "-1")},
    // Read as "<=" rows these would allow 0 0 0 with Z = 0.
    {"rows_of_every_relation", "n = 3;\nm = 3;\nmin z = 1 2 3\n1 1 1 = 2\n1 0 1 < 2\n0 1 1 > 0\n",
     "\n\n MIN Z = +1x1 +2x2 +3x3 \n\n s.a.\n"
     "         +1x1 +1x2 +1x3 = 2\n"
     "         +1x1 +0x2 +1x3 < 2\n"
     "         +0x1 +1x2 +1x3 > 0\n",
     feasible + all_worse + all_worse + all_worse, optimum("1 1 0 ", "3")},
    // A maximisation over "<" and ">" rows with complemented variables: -x1 + x2 < 0,
    // x1 + x3 > 0 and x1 + x3 < 2 leave only 1 0 0, worth 1.
    {"maximisation_over_strict_rows",
     "n = 3;\nm = 3;\nmax z = 1 -2 4\n-1 1 0 < 0\n1 0 1 > 0\n1 0 1 < 2\n",
     "\n\n MAX Z = +1x1 -2x2 +4x3 \n\n s.a.\n"
     "         -1x1 +1x2 +0x3 < 0\n"
     "         +1x1 +0x2 +1x3 > 0\n"
     "         +1x1 +0x2 +1x3 < 2\n",
     feasible + unreachable + unreachable, optimum("1 0 0 ", "1")},
    // 1 0 0 is as good and has fewer ones, but the search reaches 0 1 1 first: in normal form
    // every variable is complemented and x1 scores best at the root.
    {"first_optimum_reached_is_reported", "n = 3;\nm = 1;\nmax z = 2 1 1\n2 1 1 <= 2\n",
     "\n\n MAX Z = +2x1 +1x2 +1x3 \n\n s.a.\n         +2x1 +1x2 +1x3 <= 2\n",
     feasible + all_worse + unreachable, optimum("0 1 1 ", "2")},
    {"single_variable", "n = 1;\nm = 1;\nmin z = 5\n1 >= 1\n",
     "\n\n MIN Z = +5x1 \n\n s.a.\n         -1x1 <= -1\n", feasible + all_worse,
     optimum("1 ", "5")},
};

INSTANTIATE_TEST_SUITE_P(Program, Golden, ::testing::ValuesIn(golden_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip::testing

// End-to-end cases of the built program at the level of its data file: the golden outputs
// (echo, the fathoming trace of the trace build, result block) of every accepted way of
// writing a file, the rejected files with their messages, and the final wait
// on standard input.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zoip::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k)
        out += text;
    return out;
}

// A file and what the program prints for it. The trace lines stand between the echo and the
// result block, and only the trace build writes them.
struct Golden {
    std::string name;
    std::string dados;
    std::string echo;
    std::string trace_lines;
    std::string result;
};

void PrintTo(const Golden& golden, std::ostream* out) {
    *out << golden.name;
}

std::string expected_output(const Golden& golden) {
    return golden.echo + (trace ? golden.trace_lines : "") + golden.result;
}

// The reader's example: root open, x1 then x2 forward to the feasible 1 1 0 (z = 5); back at
// x1 with x2 fixed at 0 only x3 is left, 4 + 3 >= 5; at the root with x1 fixed at 0, x2 is
// chosen and x2 + x3 reaches 6 >= 5; with x1 and x2 fixed at 0, x3 alone cannot reach -2.
const Golden min_greater_equal{
    "MinimiseGreaterEqual", "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n",
    "\n\n MIN Z = +3x1 +2x2 +4x3 \n\n s.a.\n         -1x1 -1x2 -1x3 <= -2\n",
    feasible + all_worse + all_worse + unreachable, optimum("1 1 0 ", "5")};

// Every variable complemented (min -9 + 3x1 + 2x2 + 4x3, -x1 - x2 - x3 <= -1): x1 feasible at
// -6, then x2 feasible at -7, and x3 alone (4 - 9 = -5) cannot beat -7.
const Golden max_less_equal{"MaximiseLessEqual", "n = 3;\nm = 1;\nmax z = 3 2 4\n1 1 1 <= 2\n",
                            "\n\n MAX Z = +3x1 +2x2 +4x3 \n\n s.a.\n         +1x1 +1x2 +1x3 <= 2\n",
                            feasible + feasible + all_worse, optimum("1 0 1 ", "7")};

const Golden no_rows{"NoRows", "n = 3;\nm = 0;\nmax z = 3 -2 4\n",
                     "\n\n MAX Z = +3x1 -2x2 +4x3 \n\n s.a.\n", feasible, optimum("1 0 1 ", "7")};

const Golden no_rows_lowest_cost{"NoRowsLowestCost", "n = 2;\nm = 0;\nmin z = -2147483646 0\n",
                                 "\n\n MIN Z = -2147483646x1 +0x2 \n\n s.a.\n", feasible,
                                 optimum("1 0 ", "-2147483646")};

// x1 + x2 > 0, x2 = x3, x1 + x2 + x3 < 3, echoed with their own words. The search sees
// -x1 - x2 <= -1, x2 - x3 <= 0, x1 + x2 + x3 <= 2 and -x2 + x3 <= 0: x1 alone is feasible
// (z = 2); with x1 fixed at 0, x2 costs too much and x3 cannot help the violated first row,
// so no candidate is left and the search ends without a message.
const Golden relations_as_read{"RelationsEchoedAsRead",
                               "n = 3;\nm = 3;\nmin z = 2 3 1\n1 1 0 > 0\n0 1 -1 = 0\n1 1 1 < 3\n",
                               "\n\n MIN Z = +2x1 +3x2 +1x3 \n\n s.a.\n"
                               "         +1x1 +1x2 +0x3 > 0\n"
                               "         +0x1 +1x2 -1x3 = 0\n"
                               "         +1x1 +1x2 +1x3 < 3\n",
                               feasible, optimum("1 0 0 ", "2")};

// A one-character relation glued to its coefficient takes one byte: this file is shorter than
// two bytes per item but holds them all.
const Golden glued_short_relations{
    "GluedOneCharacterRelations", "n=1;m=8;min z=1" + repeated(" 1< 2", 5) + repeated(" 0= 0", 3),
    "\n\n MIN Z = +1x1 \n\n s.a.\n" + repeated("         +1x1 < 2\n", 5) +
        repeated("         +0x1 = 0\n", 3),
    feasible, optimum("0 ", "0")};

// Files exactly at the magnitude bound (2147483646) are accepted and solved without wrapping;
// their twins one above it are in the table of rejected files.
const Golden cost_sum_at_limit{
    "CostSumAtLimit", "n = 2;\nm = 1;\nmin z = 2147483645 1\n1 0 >= 1\n",
    "\n\n MIN Z = +2147483645x1 +1x2 \n\n s.a.\n         -1x1 +0x2 <= -1\n", feasible + unreachable,
    optimum("1 0 ", "2147483645")};

const Golden row_sum_at_limit{"RowSumAtLimit", "n = 1;\nm = 1;\nmax z = 1\n-1 <= 2147483643\n",
                              "\n\n MAX Z = +1x1 \n\n s.a.\n         -1x1 <= 2147483643\n",
                              feasible, optimum("1 ", "1")};

const Golden equal_row_at_limit{
    "EqualRowCountedTwiceAtLimit", "n = 1;\nm = 1;\nmax z = 1\n1 = 1073741820\n",
    "\n\n MAX Z = +1x1 \n\n s.a.\n         +1x1 = 1073741820\n", unreachable, no_solution};

const Golden less_row_at_limit_below{
    "LessRowMovedOutwardBelow", "n = 1;\nm = 1;\nmin z = 1\n1 < -2147483642\n",
    "\n\n MIN Z = +1x1 \n\n s.a.\n         +1x1 < -2147483642\n", unreachable, no_solution};

const Golden less_row_at_limit_above{
    "LessRowMovedOutwardAbove", "n = 1;\nm = 1;\nmin z = 1\n1 < 2147483644\n",
    "\n\n MIN Z = +1x1 \n\n s.a.\n         +1x1 < 2147483644\n", feasible, optimum("0 ", "0")};

const Golden greater_row_at_limit_above{
    "GreaterRowMovedOutwardAbove", "n = 1;\nm = 1;\nmin z = 1\n1 > 2147483642\n",
    "\n\n MIN Z = +1x1 \n\n s.a.\n         +1x1 > 2147483642\n", unreachable, no_solution};

const Golden greater_row_at_limit_below{
    "GreaterRowMovedOutwardBelow", "n = 1;\nm = 1;\nmin z = 1\n1 > -2147483644\n",
    "\n\n MIN Z = +1x1 \n\n s.a.\n         +1x1 > -2147483644\n", feasible, optimum("0 ", "0")};

const Golden rows_summed_at_limit{
    "RowsSummedAtLimit", "n = 1;\nm = 2;\nmin z = 1\n1 <= 1073741820\n1 <= 1073741820\n",
    "\n\n MIN Z = +1x1 \n\n s.a.\n         +1x1 <= 1073741820\n         +1x1 <= 1073741820\n",
    feasible, optimum("0 ", "0")};

// Both variables complemented: -357913941x1 + 357913941x2 <= 0 holds at the root.
const Golden coefficients_at_limit{
    "CoefficientsCountedThriceAtLimit", "n = 2;\nm = 1;\nmax z = 1 1\n357913941 -357913941 <= 0\n",
    "\n\n MAX Z = +1x1 +1x2 \n\n s.a.\n         +357913941x1 -357913941x2 <= 0\n", feasible,
    optimum("1 1 ", "2")};

// x1 + x2 >= 1 and x1 + x2 <= 0: the root is open, every branch fails.
const Golden no_solution_after_search{
    "NoSolutionAfterASearch", "n = 2;\nm = 2;\nmin z = 1 1\n1 1 >= 1\n1 1 <= 0\n",
    "\n\n MIN Z = +1x1 +1x2 \n\n s.a.\n         -1x1 -1x2 <= -1\n         +1x1 +1x2 <= 0\n",
    unreachable + all_worse + all_worse, no_solution};

// x2 is complemented, so the all-zero root of the search is x2 = 1 as stated.
const Golden feasible_root{"FeasibleRoot", "n = 2;\nm = 1;\nmax z = -2 3\n1 1 <= 1\n",
                           "\n\n MAX Z = -2x1 +3x2 \n\n s.a.\n         +1x1 +1x2 <= 1\n", feasible,
                           optimum("0 1 ", "3")};

const Golden infeasible_root{
    "InfeasibleRoot", "n = 3;\nm = 1;\nmin z = 1 1 1\n1 1 1 >= 4\n",
    "\n\n MIN Z = +1x1 +1x2 +1x3 \n\n s.a.\n         -1x1 -1x2 -1x3 <= -4\n", unreachable,
    no_solution};

const Golden no_rows_minimise{"NoRowsMinimise", "n = 2;\nm = 0;\nmin z = 3 -1\n",
                              "\n\n MIN Z = +3x1 -1x2 \n\n s.a.\n", feasible,
                              optimum("0 1 ", "-1")};

// x1 <= x2: 0 0 is worth 0, the other feasible assignments less.
const Golden max_optimum_zero{"MaximiseWithOptimumZero",
                              "n = 2;\nm = 1;\nmax z = 2 -3\n1 -1 <= 0\n",
                              "\n\n MAX Z = +2x1 -3x2 \n\n s.a.\n         +1x1 -1x2 <= 0\n",
                              feasible + all_worse, optimum("0 0 ", "0")};

const Golden max_negative_optimum{"MaximiseWithNegativeOptimum",
                                  "n = 2;\nm = 1;\nmax z = -1 -2\n1 1 >= 1\n",
                                  "\n\n MAX Z = -1x1 -2x2 \n\n s.a.\n         -1x1 -1x2 <= -1\n",
                                  feasible + all_worse, optimum("1 0 ", "-1")};

// Read as "<=" rows these would allow 0 0 0 with Z = 0.
const Golden rows_of_every_relation{
    "RowsOfEveryRelation", "n = 3;\nm = 3;\nmin z = 1 2 3\n1 1 1 = 2\n1 0 1 < 2\n0 1 1 > 0\n",
    "\n\n MIN Z = +1x1 +2x2 +3x3 \n\n s.a.\n"
    "         +1x1 +1x2 +1x3 = 2\n"
    "         +1x1 +0x2 +1x3 < 2\n"
    "         +0x1 +1x2 +1x3 > 0\n",
    feasible + all_worse + all_worse + all_worse, optimum("1 1 0 ", "3")};

// A maximisation over "<" and ">" rows with complemented variables: -x1 + x2 < 0,
// x1 + x3 > 0 and x1 + x3 < 2 leave only 1 0 0, worth 1.
const Golden max_over_strict_rows{
    "MaximiseOverStrictRows", "n = 3;\nm = 3;\nmax z = 1 -2 4\n-1 1 0 < 0\n1 0 1 > 0\n1 0 1 < 2\n",
    "\n\n MAX Z = +1x1 -2x2 +4x3 \n\n s.a.\n"
    "         -1x1 +1x2 +0x3 < 0\n"
    "         +1x1 +0x2 +1x3 > 0\n"
    "         +1x1 +0x2 +1x3 < 2\n",
    feasible + unreachable + unreachable, optimum("1 0 0 ", "1")};

// 1 0 0 is as good and has fewer ones, but the search reaches 0 1 1 first: in normal form
// every variable is complemented and x1 scores best at the root.
const Golden first_optimum_reached{
    "FirstOptimumReachedIsReported", "n = 3;\nm = 1;\nmax z = 2 1 1\n2 1 1 <= 2\n",
    "\n\n MAX Z = +2x1 +1x2 +1x3 \n\n s.a.\n         +2x1 +1x2 +1x3 <= 2\n",
    feasible + all_worse + unreachable, optimum("0 1 1 ", "2")};

const Golden single_variable{"SingleVariable", "n = 1;\nm = 1;\nmin z = 5\n1 >= 1\n",
                             "\n\n MIN Z = +5x1 \n\n s.a.\n         -1x1 <= -1\n",
                             feasible + all_worse, optimum("1 ", "5")};

std::vector<Golden> golden_cases() {
    return {min_greater_equal,
            max_less_equal,
            no_rows,
            no_rows_lowest_cost,
            relations_as_read,
            glued_short_relations,
            cost_sum_at_limit,
            row_sum_at_limit,
            equal_row_at_limit,
            less_row_at_limit_below,
            less_row_at_limit_above,
            greater_row_at_limit_above,
            greater_row_at_limit_below,
            rows_summed_at_limit,
            coefficients_at_limit,
            no_solution_after_search,
            feasible_root,
            infeasible_root,
            no_rows_minimise,
            max_optimum_zero,
            max_negative_optimum,
            rows_of_every_relation,
            max_over_strict_rows,
            first_optimum_reached,
            single_variable};
}

class GoldenRun : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenRun, PrintsEchoTraceAndResult) {
    const Golden& golden = GetParam();
    ASSERT_FALSE(golden.dados.empty());
    const ProgramRun run = run_program(golden.dados);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected_output(golden));
}

INSTANTIATE_TEST_SUITE_P(Files, GoldenRun, ::testing::ValuesIn(golden_cases()),
                         [](const auto& info) { return info.param.name; });

// Other ways of writing one of the golden files: the program must print exactly what it
// prints for that file. Whole rows past the m rows read change nothing on standard output;
// standard error gets one warning naming the line of the first.
struct Variant {
    std::string name;
    std::string dados;
    const Golden* same_as;
    std::string err = "";
};

std::string rows_past_m(int line, int m) {
    return "Linha " + std::to_string(line) +
           ": aviso: o arquivo tem mais restricoes do que m = " + std::to_string(m) +
           "; as que vem a partir desta linha nao foram lidas (confira m)!\n";
}

const std::string header = "n = 3;\nm = 1;\n";

std::vector<Variant> variants() {
    const Golden* min = &min_greater_equal;
    return {
        {"WholeFileOnOneLine", "n = 3; m = 1; min z = 3 2 4 1 1 1 >= 2", min},
        {"HeaderOnOneLine", "n = 3;m = 1;min z = 3 2 4\n1 1 1 >= 2\n", min},
        {"EveryItemOnItsOwnLine", "n = 3;\nm = 1;\nmin\nz\n=\n3\n2\n4\n1\n1\n1\n>=\n2\n", min},
        {"CrLfLineEnds", "n = 3;\r\nm = 1;\r\nmin z = 3 2 4\r\n1 1 1 >= 2\r\n", min},
        {"TabsAndBlankLines",
         "n\t=\t3;\n\n\n  m  =  1;\n\n\tmin \t z  =  3\t2\t4\n\n1  1  1\t>=\t2\n\n", min},
        {"VerticalTabAndFormFeed", "n = 3;\vm = 1;\fmin z = 3 2 4\v1 1 1 >= 2\f", min},
        {"BlanksAroundEqualsOmitted", "n=3;\nm=1;\nmin z=3 2 4\n1 1 1 >= 2\n", min},
        {"BlankOnlyBeforeEquals", "n =3;\nm =1;\nmin z =3 2 4\n1 1 1 >= 2\n", min},
        {"BlankOnlyAfterEquals", "n= 3;\nm= 1;\nmin z= 3 2 4\n1 1 1 >= 2\n", min},
        {"PlusSigns", "n = +3;\nm = +1;\nmin z = +3 +2 +4\n+1 +1 +1 >= +2\n", min},
        {"StoredFormWritten", header + "min z = 3 2 4\n-1 -1 -1 <= -2\n", min},
        {"NumbersRunTogetherByMinus", header + "min z = 3 2 4\n-1-1-1 <= -2\n", min},
        {"NumbersRunTogetherByPlus", header + "min z = 3+2+4\n1+1+1 >= 2\n", min},
        {"RelationGluedToLastCoefficient", header + "min z = 3 2 4\n1 1 1>= 2\n", min},
        {"LeadingZeros", "n = 003;\nm = 01;\nmin z = 003 02 +04\n1 01 001 >= 0002\n", min},
        {"UpperCaseMin", header + "MIN z = 3 2 4\n1 1 1 >= 2\n", min},
        {"NoFinalLineBreak", header + "min z = 3 2 4\n1 1 1 >= 2", min},
        {"TextAfterLastRhs", header + "min z = 3 2 4\n1 1 1 >= 2 fim\nx 2.5 <=5 ;;\n", min},
        {"BlankLinesAfterLastRhs", header + "min z = 3 2 4\n1 1 1 >= 2\n\n  \n\t\n", min},
        {"UpperCaseMax", header + "MAX z = 3 2 4\n1 1 1 <= 2\n", &max_less_equal},
        {"TextAfterLastCostWithoutRows", "n = 3;\nm = 0;\nmax z = 3 -2 4 fim 7x\n", &no_rows},
        {"RhsRunTogetherWithNextRow", "n = 1;\nm = 2;\nmin z = 1\n1 <= 1073741820+1 <= 1073741820",
         &rows_summed_at_limit},
        // text past the last item that could be a row m leaves out, and text that cannot
        {"WholeRowPastM", header + "min z = 3 2 4\n1 1 1 >= 2\n1 0 1 <= 1\n", min,
         rows_past_m(5, 1)},
        {"TwoWholeRowsPastM", header + "min z = 3 2 4\n1 1 1 >= 2\n\n1 0 1 <= 1\n0 1 1 = 1\n", min,
         rows_past_m(6, 1)},
        {"WholeRowPastMOnTheLineOfTheLastRhs",
         header + "min z = 3 2 4\n1 1 1 >= 2 -1 0 -1>= -1 fim\n", min, rows_past_m(4, 1)},
        {"WholeRowPastMWithoutRows", "n = 3;\nm = 0;\nmax z = 3 -2 4\n1 1 1 <= 2\n", &no_rows,
         rows_past_m(4, 0)},
        {"PartialRowPastM", header + "min z = 3 2 4\n1 1 1 >= 2\n1 0 <= 1\n", min},
        {"RowPastMWithoutRhs", header + "min z = 3 2 4\n1 1 1 >= 2\n1 0 1 <=\n", min},
        {"RowPastMWithWordForRelation", header + "min z = 3 2 4\n1 1 1 >= 2\n1 0 1 fim 1\n", min},
        {"CommentPastM", header + "min z = 3 2 4\n1 1 1 >= 2\n# 3 linhas: 1 1 1 >= 2\n", min},
    };
}

void PrintTo(const Variant& variant, std::ostream* out) {
    *out << variant.name;
}

class VariantRun : public ::testing::TestWithParam<Variant> {};

TEST_P(VariantRun, PrintsWhatTheGoldenFilePrints) {
    const Variant& variant = GetParam();
    const ProgramRun run = run_program(variant.dados);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, variant.err);
    EXPECT_EQ(run.out, expected_output(*variant.same_as)) << "same as " << variant.same_as->name;
}

INSTANTIATE_TEST_SUITE_P(AcceptedSyntax, VariantRun, ::testing::ValuesIn(variants()),
                         [](const auto& info) { return info.param.name; });

// Rejected files. A fixture lives in tests/data/bad/<name>.txt; large or binary files are
// written here. Each run prints its one message and nothing else, and ends with status 1; the
// keyword message has its hint line on standard error.
struct BadFile {
    std::string name;
    std::string message;
    std::string generated = ""; // the file's text when it is not a fixture
    std::string note = "";      // standard error
};

const std::string hint_3 = keyword_hint_line_3;
const std::string objective_missing_3 =
    "Linha 3: falta a linha da funcao objetivo (min z = ... ou max z = ...) depois de m!\n";

std::string count_message(int line, const std::string& what, int n, const std::string& items) {
    const std::string n_is = "n = " + std::to_string(n);
    return "Linha " + std::to_string(line) + ": " +
           (what.find("%n") != std::string::npos
                ? what.substr(0, what.find("%n")) + n_is + what.substr(what.find("%n") + 2)
                : what) +
           " (confira " + n_is + " e os " + items + " da linha " + std::to_string(line) + ")!\n";
}

const std::string too_costly =
    "custos grandes demais: a soma dos seus valores absolutos passa de 2147483646!\n";
const std::string too_large_rows =
    "coeficientes grandes demais: as somas das restricoes passam de 2147483646!\n";
const std::string use_relations = " invalida na restricao 1 (use <=, <, =, > ou >=)!\n";
const std::string only_integers = " (so numeros inteiros sao aceitos)!\n";
const std::string utf16 =
    "O arquivo dados.txt esta em UTF-16: salve-o como texto simples (UTF-8 ou ASCII)!\n";
const std::string without_variables = " (escreva so os numeros, sem os nomes das variaveis)!\n";

std::vector<BadFile> bad_files() {
    const std::string long_word(10000, 'a');
    return {
        // header
        {"empty_file", "Linha 1: esperado 'n = ' no inicio do arquivo, mas o arquivo terminou!\n"},
        {"leading_blank_line",
         "Linha 1: esperado 'n = ' no inicio do arquivo, encontrado o fim da linha!\n"},
        {"leading_space",
         "Linha 1: esperado 'n = ' no inicio do arquivo, encontrado um espaco em branco!\n"},
        {"upper_case_n", "Linha 1: esperado 'n = ' no inicio do arquivo, encontrado [N]!\n"},
        {"missing_semicolon",
         "Linha 1: esperado ';' logo depois do valor de n, encontrado o fim da linha!\n"},
        {"blank_before_semicolon",
         "Linha 1: esperado ';' logo depois do valor de n, encontrado um espaco em branco!\n"},
        {"missing_semicolon_after_m",
         "Linha 2: esperado ';' logo depois do valor de m, encontrado o fim da linha!\n"},
        {"missing_m", "Linha 2: esperado '=' depois de m, encontrado [in]!\n"},
        {"upper_case_m", "Linha 2: esperado 'm = ', encontrado [M]!\n"},
        {"missing_equals_after_n", "Linha 1: esperado '=' depois de n, encontrado [3;]!\n"},
        {"word_for_n", "Linha 1: esperado o valor de n, encontrado [tres;]!\n"},
        {"decimal_m", "Linha 2: numero mal formado [1.5]" + only_integers},
        {"n_zero", "Numero de variaveis invalido: n = 0 (deve ser pelo menos 1)!\n"},
        {"n_negative", "Numero de variaveis invalido: n = -3 (deve ser pelo menos 1)!\n"},
        {"m_negative", "Numero de restricoes invalido: m = -1 (nao pode ser negativo)!\n"},
        {"n_wraps_to_3_in_32_bits", "Linha 1: numero fora do intervalo de 32 bits [4294967299]!\n"},
        {"m_below_32_bits", "Linha 2: numero fora do intervalo de 32 bits [-2147483649]!\n"},
        {"huge_n", "O arquivo dados.txt e curto demais para n = 2000000000 e m = 1!\n"},
        {"huge_m", "O arquivo dados.txt e curto demais para n = 3 e m = 2000000000!\n"},
        {"largest_sizes", "O arquivo dados.txt e curto demais para n = 2147483647 e m = "
                          "2147483647!\n"},
        {"entry_count_beyond_32_bits",
         "O arquivo dados.txt e curto demais para n = 46341 e m = 46341!\n",
         "n = 46341;\nm = 46341;\nmin z = 1\n1 >= 1\n"},
        {"fewer_rows_than_m", "Linha 4: esperado o coeficiente a[2][1], mas o arquivo terminou!\n"},
        // the keyword comes before the size check, as the order of reading has it
        {"short_file_with_bad_keyword", "Funcao [maxi] invalida!\n", "", hint_3},
        // a byte order mark is skipped; the line numbers count LF, CR LF and a lone CR
        {"byte_order_mark_then_upper_case_n",
         "Linha 1: esperado 'n = ' no inicio do arquivo, encontrado [N]!\n"},
        {"cr_line_ends_decimal_rhs", "Linha 4: numero mal formado [2.5]" + only_integers},
        {"crlf_line_ends_decimal_rhs", "Linha 4: numero mal formado [2.5]" + only_integers},
        {"cr_line_ends_fewer_rows_than_m",
         "Linha 4: esperado o coeficiente a[2][1], mas o arquivo terminou!\n"},
        {"mixed_line_ends_rhs_glued_to_letter", "Linha 6: numero mal formado [2x]!\n"},
        // objective keyword, judged before the "z =" that follows it
        {"keyword_capitalised", "Funcao [Min] invalida!\n", "", hint_3},
        {"keyword_maximise", "Funcao [maximise] invalida!\n", "", hint_3},
        {"keyword_glued_to_z", "Funcao [minz] invalida!\n", "", hint_3},
        {"keyword_missing", "Funcao [z] invalida!\n", "", hint_3},
        {"keyword_without_z", "Funcao [Maximo] invalida!\n", "", hint_3},
        // a quoted word shows printable ASCII as it is, any other byte as '?', and 40 bytes
        // at most
        {"keyword_of_10000_letters", "Funcao [" + long_word.substr(0, 40) + "...] invalida!\n",
         "n = 1;\nm = 0;\n" + long_word + " z = 1\n", hint_3},
        {"keyword_of_41_letters", "Funcao [" + long_word.substr(0, 40) + "...] invalida!\n",
         "n = 1;\nm = 0;\n" + long_word.substr(0, 41) + " z = 1\n", hint_3},
        {"keyword_of_40_letters", "Funcao [" + long_word.substr(0, 40) + "] invalida!\n",
         "n = 1;\nm = 0;\n" + long_word.substr(0, 40) + " z = 1\n", hint_3},
        {"keyword_with_nul_byte", "Funcao [m?n] invalida!\n", "n = 1;\nm = 0;\nm\0n z = 1\n"s,
         hint_3},
        {"keyword_with_escape_sequence", "Funcao [m?[2Jin] invalida!\n",
         "n = 1;\nm = 0;\nm\x1b[2Jin z = 1\n", hint_3},
        {"keyword_in_latin_1", "Funcao [m?x] invalida!\n", "n = 1;\nm = 0;\nm\xe1x z = 1\n",
         hint_3},
        {"keyword_on_line_5", "Funcao [Max] invalida!\n", "n = 1;\n\nm = 0;\n\nMax z = 1\n",
         "Linha 5: a funcao objetivo comeca com min, max, MIN ou MAX, um espaco e z =!\n"},
        // the objective line left out: the first row's first number stands for the keyword
        {"objective_line_missing", "Funcao [1] invalida!\n", "", objective_missing_3},
        {"objective_line_missing_negative_number", "Funcao [-1] invalida!\n",
         "n = 2;\nm = 1;\n-1 1 <= 0\n", objective_missing_3},
        // a file saved as UTF-16, with its byte order mark or without one
        {"utf16_with_byte_order_mark", utf16},
        {"utf16_little_endian_without_byte_order_mark", utf16},
        {"utf16_big_endian_without_byte_order_mark", utf16},
        {"keyword_at_end_of_file",
         "Linha 3: esperado a funcao objetivo (min ou max), mas o arquivo terminou!\n"},
        {"missing_z", "Linha 3: esperado 'z =' depois de min, encontrado [3]!\n"},
        {"missing_equals_after_z", "Linha 3: esperado '=' depois de z, encontrado [3]!\n"},
        {"upper_case_z", "Linha 3: esperado 'z =' depois de max, encontrado [Z]!\n"},
        // costs
        {"word_for_cost", "Linha 3: esperado o custo c[2], encontrado [dois]!\n"},
        {"commas_between_costs", "Linha 3: numero mal formado [3,2,4]!\n"},
        {"decimal_cost", "Linha 3: numero mal formado [2.5]" + only_integers},
        {"decimal_comma_cost", "Linha 3: numero mal formado [2,5]" + only_integers},
        {"sign_apart_from_cost", "Linha 3: esperado o custo c[2], encontrado [-]!\n"},
        {"nul_byte_after_cost", "Linha 3: numero mal formado [2?]!\n",
         header + "min z = 3 2\0 4\n1 1 1 >= 2\n"s},
        {"cost_beyond_32_bits", "Linha 3: numero fora do intervalo de 32 bits [2147483648]!\n"},
        {"last_cost_glued_to_letter", "Linha 3: numero mal formado [4x]!\n"},
        {"costs_written_with_their_variables",
         "Linha 3: numero mal formado [3x1]" + without_variables},
        {"coefficient_written_with_its_variable",
         "Linha 5: numero mal formado [-1X2]" + without_variables},
        // a count of numbers against n: the message names the line where it first goes wrong
        {"fewer_costs_than_n", count_message(3, "menos de %n custos nesta linha", 3, "custos")},
        {"number_too_many_in_costs",
         count_message(3, "mais de %n custos nesta linha", 3, "custos")},
        {"n_one_below_the_costs_and_rows",
         count_message(3, "mais de %n custos nesta linha", 4, "custos")},
        {"n_one_above_the_costs_and_rows",
         count_message(3, "menos de %n custos nesta linha", 6, "custos")},
        {"fewer_coefficients_than_n",
         count_message(4, "menos de %n coeficientes na restricao 1", 3, "coeficientes")},
        {"number_too_many_in_row",
         count_message(4, "mais de %n coeficientes na restricao 1", 3, "coeficientes")},
        {"two_numbers_too_many_in_second_row",
         count_message(5, "mais de %n coeficientes na restricao 2", 3, "coeficientes")},
        {"coefficient_left_out_in_second_row",
         count_message(5, "menos de %n coeficientes na restricao 2", 3, "coeficientes")},
        {"number_too_many_after_rhs",
         count_message(4, "numeros a mais depois do lado direito da restricao 1", 3,
                       "coeficientes")},
        // with the items in a free layout the lines tell nothing, and the message is the item's
        {"fewer_costs_than_n_on_one_line",
         "Linha 1: esperado o coeficiente a[1][2], encontrado [>=]!\n"},
        // rows
        {"word_for_coefficient", "Linha 4: esperado o coeficiente a[1][2], encontrado [um]!\n"},
        {"coefficient_glued_to_letter", "Linha 4: numero mal formado [1x]!\n"},
        {"coefficient_beyond_32_bits",
         "Linha 4: numero fora do intervalo de 32 bits [99999999999]!\n"},
        {"missing_relation", "Linha 4: relacao [2]" + use_relations},
        {"relation_glued_to_rhs",
         "Linha 4: relacao [<=5] invalida na restricao 1: falta um espaco em branco entre <= e "
         "5!\n"},
        {"relation_glued_to_rhs_greater_equal",
         "Linha 4: relacao [>=2] invalida na restricao 1: falta um espaco em branco entre >= e "
         "2!\n"},
        {"number_too_many_in_costs_with_header_on_one_line",
         "Linha 1: um numero a mais nos custos: a restricao 1 ja tem 3 coeficientes quando a "
         "linha 2 traz o numero [1] no lugar da relacao!\n"},
        {"number_too_many_on_one_line",
         "Linha 1: um numero a mais nos custos ou na restricao 1: a restricao 1 ja tem 3 "
         "coeficientes quando a linha 1 traz o numero [1] no lugar da relacao!\n"},
        {"relation_reversed", "Linha 4: relacao [=>]" + use_relations},
        {"relation_double_equals", "Linha 4: relacao [==]" + use_relations},
        {"relation_less_greater", "Linha 4: relacao [<>]" + use_relations},
        {"relation_as_unicode_sign", "Linha 4: relacao [???]" + use_relations},
        {"relation_of_10000_characters",
         "Linha 4: relacao [" + std::string(40, '<') + "...]" + use_relations,
         header + "min z = 3 2 4\n1 1 1 " + std::string(10000, '<') + " 2\n"},
        {"missing_rhs", "Linha 4: esperado o lado direito b[1], mas o arquivo terminou!\n"},
        {"word_for_rhs", "Linha 4: esperado o lado direito b[1], encontrado [dois]!\n"},
        {"decimal_rhs", "Linha 4: numero mal formado [2.5]" + only_integers},
        {"rhs_glued_to_letter", "Linha 4: numero mal formado [2x]!\n"},
        {"rhs_below_32_bits", "Linha 4: numero fora do intervalo de 32 bits [-2147483649]!\n"},
        {"binary_bytes",
         "Linha 1: esperado 'n = ' no inicio do arquivo, encontrado [" + std::string(40, '?') +
             "...]!\n",
         std::string(64, '\x80')},
        // magnitudes: one above the bound that the golden files meet exactly
        {"cost_sum_above_limit", "Linha 3: " + too_costly},
        {"largest_cost_with_second_variable", "Linha 3: " + too_costly},
        {"negative_costs_above_limit", "Linha 3: " + too_costly},
        {"row_sum_above_limit", "Linha 4: " + too_large_rows},
        {"equal_row_counted_twice", "Linha 4: " + too_large_rows},
        {"less_row_moved_outward", "Linha 4: " + too_large_rows},
        {"greater_row_moved_outward", "Linha 4: " + too_large_rows},
        {"rows_summed_above_limit", "Linha 5: " + too_large_rows},
        {"coefficients_counted_thrice", "Linha 4: " + too_large_rows},
        {"smallest_int_coefficient", "Linha 4: " + too_large_rows},
    };
}

void PrintTo(const BadFile& bad, std::ostream* out) {
    *out << bad.name;
}

class BadFileRun : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileRun, PrintsItsMessageOnlyAndEndsWithStatusOne) {
    const BadFile& bad = GetParam();
    std::string dados = bad.generated;
    if (dados.empty()) {
        const std::string path = ZOIP_TEST_DATA "/bad/" + bad.name + ".txt";
        ASSERT_TRUE(fs::exists(path)) << path;
        dados = read_file(path);
    }
    const ProgramRun run = run_program(dados);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, bad.note);
    EXPECT_EQ(run.out, bad.message);
}

INSTANTIATE_TEST_SUITE_P(Rejected, BadFileRun, ::testing::ValuesIn(bad_files()),
                         [](const auto& info) { return info.param.name; });

// Every fixture of tests/data/bad belongs to the table, so none is left untested.
TEST(BadFileFixtures, EachOneIsInTheTable) {
    std::vector<std::string> names;
    for (const BadFile& bad : bad_files())
        names.push_back(bad.name);
    int fixtures = 0;
    for (const auto& entry : fs::directory_iterator(ZOIP_TEST_DATA "/bad")) {
        ++fixtures;
        const std::string stem = entry.path().stem().string();
        EXPECT_NE(std::find(names.begin(), names.end(), stem), names.end()) << stem;
    }
    EXPECT_GT(fixtures, 0);
}

TEST(MissingFile, IsNamedInTheMessage) {
    const ProgramRun run = run_program(nullptr);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Nao foi possivel abrir o arquivo dados.txt na pasta atual!\n");
}

// --- runs that need more than a file: a folder named dados.txt, a memory limit, a standard
// input that stays open.

TEST(UnreadableFile, FolderNamedDadosIsNamedInTheMessage) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    fs::create_directory(fs::path(folder.path) / "dados.txt");
    const ProgramRun run = run_in(folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Nao foi possivel ler o arquivo dados.txt!\n");
}

// A failed allocation from a well-formed file: the record of 2000000 one-variable rows takes
// well over 100 MB (a row array and its bookkeeping each), the 12 MB file far less, so with
// 48 MB of address space the file is read and the record cannot be made. The sanitizers
// need far more address space than any limit here, so the case runs without them.
constexpr unsigned long small_address_space = 48ul << 20;

TEST(AllocationFailure, RecordTooLargeForMemoryGivesTheMessage) {
    if (under_asan)
        GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", "n = 1;\nm = 2000000;\nmin z = 1\n" + repeated("0<= 0\n", 2000000));
    const ProgramRun run = run_in(folder.path, {.address_limit = small_address_space});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Nao foi possivel criar o registro de dados!\n");
}

// What follows the last cost is never read, however large: the file is read as a stream, so
// 80 MB of it fit in 48 MB of address space.
TEST(StreamRead, FileLargerThanMemoryIsSolved) {
    if (under_asan)
        GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    // The bytes of this sparse file after the header read as NULs.
    folder.write("dados.txt", "n = 1;\nm = 0;\nmin z = 1\n");
    fs::resize_file(fs::path(folder.path) / "dados.txt", std::uintmax_t{80} << 20);
    const ProgramRun run = run_in(folder.path, {.address_limit = small_address_space});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "\n\n MIN Z = +1x1 \n\n s.a.\n" + (trace ? feasible : "") + optimum("0 ", "0"));
}

// The final wait. At the end of standard input the program ends by itself; with the input
// left open it has shown its whole output and waits, and one character (no line break)
// ends it with the run's status.
struct WaitCase {
    std::string name;
    std::string dados;
    std::string output;
    int status;
    std::string err = "";
};

std::vector<WaitCase> wait_cases() {
    return {{"AfterResult", min_greater_equal.dados, expected_output(min_greater_equal), 0},
            {"AfterInputError", header + "Min z = 3 2 4\n1 1 1 >= 2\n", "Funcao [Min] invalida!\n",
             1, keyword_hint_line_3}};
}

void PrintTo(const WaitCase& wait, std::ostream* out) {
    *out << wait.name;
}

class FinalWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(FinalWait, EndsAtOnceAtEndOfInput) {
    const WaitCase& wait = GetParam();
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", wait.dados);
    const ProgramRun run = run_in(folder.path);
    EXPECT_EQ(run.status, wait.status);
    EXPECT_EQ(run.err, wait.err);
    EXPECT_EQ(run.out, wait.output);
}

TEST_P(FinalWait, ShowsEverythingThenReadsOneCharacter) {
    const WaitCase& wait = GetParam();
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", wait.dados);
    const RunOptions options{.keep_input_open = true};
    Child child = start_program(folder.path, options);
    ASSERT_GT(child.pid, 0);
    const auto deadline = Clock::now() + hang_guard;

    std::string out;
    read_output(child, out, wait.output.size(), deadline);
    EXPECT_EQ(out, wait.output) << "the output must be flushed before the wait";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int raw = 0;
    const bool waiting = waitpid(child.pid, &raw, WNOHANG) == 0;
    EXPECT_TRUE(waiting) << "the program must wait for a key";

    if (waiting) {
        EXPECT_EQ(write(child.in, "x", 1), 1);
    }
    const ProgramRun rest = finish_program(child, options);
    EXPECT_EQ(rest.status, waiting ? wait.status : -3);
    EXPECT_EQ(rest.out, "");
    EXPECT_EQ(rest.err, wait.err) << "no prompt when standard input is not a terminal";
}

// Whether this machine makes pseudo-terminals (a chroot without /dev/pts does not).
bool makes_pseudo_terminals() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    const int slave = grantpt(master) == 0 && unlockpt(master) == 0
                          ? open(ptsname(master), O_RDWR | O_NOCTTY)
                          : -1;
    if (slave >= 0)
        close(slave);
    close(master);
    return slave >= 0;
}

// At a terminal a person waits: the prompt says which key ends the run, on standard error so
// that standard output stays as it is.
TEST_P(FinalWait, AtATerminalPromptsOnStandardError) {
    if (!makes_pseudo_terminals())
        GTEST_SKIP() << "no pseudo-terminal can be made here";
    const WaitCase& wait = GetParam();
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", wait.dados);
    const ProgramRun run = run_in(folder.path, {.input = "\n", .terminal_input = true});
    EXPECT_EQ(run.status, wait.status);
    EXPECT_EQ(run.out, wait.output);
    EXPECT_EQ(run.err, wait.err + "(tecle Enter para sair)\n");
}

INSTANTIATE_TEST_SUITE_P(Key, FinalWait, ::testing::ValuesIn(wait_cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zoip::testing

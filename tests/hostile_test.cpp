// Hostile data files run against the built program: empty, binary, huge tokens, huge sizes,
// numbers at and past the 32-bit edge, foreign line ends and a very long file. Each must end
// with status 1 and one line of message, or status 0 and the right result; nothing but the
// keyword message's hint line may reach standard error, and the peak memory must stay a small
// multiple of the file's size.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace zoip::testing {
namespace {

// What a case must end with.
struct Outcome {
    bool rejected = true;
    std::string text; // rejected: the message's start ("" for any); solved: the result block
    std::string err;  // standard error: the keyword message's hint, else nothing
};

Outcome rejected(std::string message_start = "", std::string err = "") {
    return {true, std::move(message_start), std::move(err)};
}

Outcome solved(std::string result_block) {
    return {false, "\n\n[Resultado]\n" + std::move(result_block), ""};
}

struct HostileCase {
    const char* name;
    std::string (*dados)();
    Outcome outcome;
};

constexpr std::size_t megabyte = 1 << 20;

const char* const example = "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n";

std::string junk(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

// One variable, 100000 rows of every relation that x1 = 1 meets and x1 = 0 does not, or
// (when `contradict`) the same rows with a last one that x1 = 1 breaks.
std::string many_rows(bool contradict) {
    constexpr int m = 100000;
    const char* const rows[] = {"1 >= 1\n", "1 > 0\n", "1 = 1\n", "-1 <= -1\n", "-1 < 0\n"};
    std::string text = "n = 1;\nm = " + std::to_string(m) + ";\nmin z = 1\n";
    for (int i = 0; i < m - 1; ++i)
        text += rows[i % 5];
    text += contradict ? "1 < 1\n" : "1 <= 1\n";
    return text;
}

// The densest rows one variable allows, each "=" row doubled by the search's "<=" form.
std::string many_packed_equal_rows() {
    constexpr int m = 100000;
    std::string text = "n = 1;\nm = " + std::to_string(m) + ";\nmin z = 1\n1= 1";
    for (int i = 1; i < m; ++i)
        text += "+1= 1";
    return text;
}

std::string with_crlf(std::string text) {
    std::string out;
    for (char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

const HostileCase hostile_cases[] = {
    {"EmptyFile", [] { return std::string(); }, rejected("Linha 1: esperado 'n = '")},
    {"LoneN", [] { return std::string("n"); }, rejected("Linha 1: esperado '=' depois de n")},
    {"BinaryJunk", [] { return junk(4096, 7); }, rejected()},
    {"BinaryJunkAfterHeader", [] { return "n = 3;\nm = 1;\n" + junk(4096, 11); },
     rejected("Funcao [", keyword_hint_line_3)},
    {"NulInsideCost",
     [] { return std::string("n = 3;\nm = 1;\nmin z = 3 2") + '\0' + "4\n1 1 1 >= 2\n"; },
     rejected("Linha 3: numero mal formado")},
    {"NulInsideN", [] { return std::string("n = 1") + '\0' + "0;\nm = 0;\nmin z = 1\n"; },
     rejected("Linha 1: esperado ';' logo depois do valor de n")},
    {"MegabyteKeyword", [] { return "n = 1;\nm = 0;\n" + std::string(megabyte, 'k') + " z = 1\n"; },
     rejected("Funcao [" + std::string(40, 'k') + "...] invalida!\n", keyword_hint_line_3)},
    {"MegabyteNumber",
     [] { return "n = 1;\nm = 0;\nmin z = " + std::string(megabyte, '7') + "\n"; },
     rejected("Linha 3: numero fora do intervalo de 32 bits")},
    {"MegabyteSize", [] { return "n = " + std::string(megabyte, '9') + ";\nm = 0;\n"; },
     rejected("Linha 1: numero fora do intervalo de 32 bits")},
    {"MegabyteRelationWord",
     [] { return "n = 1;\nm = 1;\nmin z = 1\n1 " + std::string(megabyte, '<') + " 1\n"; },
     rejected("Linha 4: relacao [")},
    {"TwoBillionVariables", [] { return std::string("n = 2000000000;\nm = 1;\nmin z = 1\n"); },
     rejected()},
    {"TwoBillionVariablesAndRows",
     [] { return std::string("n = 2000000000;\nm = 2000000000;\nmax z = 1 1 1\n"); }, rejected()},
    {"LargestSizes", [] { return std::string("n = 2147483647;\nm = 2147483647;\nmax z = 1\n"); },
     rejected()},
    {"NegativeN", [] { return std::string("n = -3;\nm = 1;\nmin z = 1\n1 <= 1\n"); },
     rejected("Numero de variaveis invalido")},
    {"NegativeM", [] { return std::string("n = 1;\nm = -1;\nmin z = 1\n"); },
     rejected("Numero de restricoes invalido")},
    {"MostNegativeN", [] { return std::string("n = -2147483648;\nm = -2147483648;\n"); },
     rejected("Numero de variaveis invalido")},
    // Negating this right-hand side or coefficient for the stored "<=" form would wrap.
    {"MostNegativeRightHandSideInGreaterEqualRow",
     [] { return std::string("n = 1;\nm = 1;\nmin z = 1\n1 >= -2147483648\n"); }, rejected()},
    {"MostNegativeCoefficientInGreaterEqualRow",
     [] { return std::string("n = 2;\nm = 1;\nmin z = 1 1\n-2147483648 1 >= 1\n"); }, rejected()},
    {"MostNegativeCost",
     [] { return std::string("n = 1;\nm = 1;\nmax z = -2147483648\n1 >= 0\n"); }, rejected()},
    {"TwelveDigitCost",
     [] { return std::string("n = 2;\nm = 1;\nmin z = 123456789012 1\n1 1 >= 1\n"); },
     rejected("Linha 3: numero fora do intervalo de 32 bits [123456789012]")},
    {"TwelveDigitRightHandSide",
     [] { return std::string("n = 2;\nm = 1;\nmin z = 1 1\n1 1 <= -100000000000\n"); },
     rejected("Linha 4: numero fora do intervalo de 32 bits")},
    {"NoFinalNewline", [] { return std::string(example, std::strlen(example) - 1); },
     solved(" A solucao otima e X = [ 1 1 0 ]   Z = 5\n")},
    {"CrLfLineEnds", [] { return with_crlf(example); },
     solved(" A solucao otima e X = [ 1 1 0 ]   Z = 5\n")},
    {"CrLfWithoutFinalLineEnd",
     [] {
         const std::string text = with_crlf(example);
         return text.substr(0, text.size() - 2);
     },
     solved(" A solucao otima e X = [ 1 1 0 ]   Z = 5\n")},
    {"HundredThousandRows", [] { return many_rows(false); },
     solved(" A solucao otima e X = [ 1 ]   Z = 1\n")},
    {"HundredThousandRowsLastContradicts", [] { return many_rows(true); },
     solved(" O problema nao tem solucao!\n")},
    {"HundredThousandPackedEqualRows", many_packed_equal_rows,
     solved(" A solucao otima e X = [ 1 ]   Z = 1\n")},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, EndsCleanly) {
    const HostileCase& hostile = GetParam();
    const std::string dados = hostile.dados();
    const ProgramRun run = run_program(dados, RunOptions{.measure_memory = true});

    ASSERT_NE(run.status, -1) << "killed, or still running after a minute";
    EXPECT_EQ(run.err, hostile.outcome.err);
    if (hostile.outcome.rejected) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out.substr(0, 300);
        EXPECT_TRUE(!run.out.empty() && run.out.back() == '\n') << run.out.substr(0, 300);
        EXPECT_EQ(run.out.substr(0, hostile.outcome.text.size()), hostile.outcome.text)
            << run.out.substr(0, 300);
    } else {
        EXPECT_EQ(run.status, 0);
        const std::string& block = hostile.outcome.text;
        ASSERT_GE(run.out.size(), block.size());
        EXPECT_EQ(run.out.substr(run.out.size() - block.size()), block);
    }
    // A bare program takes a few MiB; on top of that the record stays within a few dozen
    // bytes per byte of the file, which is read through a window of bounded size. The sanitizer
    // builds' shadow memory and quarantine make their figures meaningless here.
    if (!under_asan) {
        const long bound_kib = 16 * 1024 + static_cast<long>(dados.size() * 32 / 1024);
        EXPECT_LE(run.peak_kib, bound_kib) << "file of " << dados.size() << " bytes";
    }
    RecordProperty("max_rss_kib", static_cast<int>(run.peak_kib));
    RecordProperty("file_bytes", static_cast<int>(dados.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFile, ::testing::ValuesIn(hostile_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip::testing

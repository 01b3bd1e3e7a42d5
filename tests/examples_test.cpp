// The bundled examples: every folder of examples/ holds a dados.txt and saida.txt, the exact
// standard output of the program on it with an empty standard input. The folders are found at
// run time, so a new example is checked as soon as it is added. The answer each saida.txt
// states is checked on its own as well: by enumeration for small examples, and against the
// optimum its source states (origem.tsv) for the larger real instance.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zoip::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ZOIP_EXAMPLES))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// saida.txt holds what the normal build prints; the trace build prints the same with its
// fathoming messages between the echo and the result block, so those lines are taken out.
std::string without_trace_lines(const std::string& out) {
    std::istringstream lines(out);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        line += '\n';
        if (line != feasible && line != all_worse && line != unreachable)
            kept += line;
    }
    return kept;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, PrintsItsSaida) {
    const std::string folder = ZOIP_EXAMPLES "/" + GetParam();
    ASSERT_TRUE(fs::exists(folder + "/dados.txt")) << folder;
    ASSERT_TRUE(fs::exists(folder + "/saida.txt")) << folder;
    const std::string expected = read_file(folder + "/saida.txt");
    ASSERT_FALSE(expected.empty());
    const ProgramRun run = run_program(read_file(folder + "/dados.txt"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(trace ? without_trace_lines(run.out) : run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, Example, ::testing::ValuesIn(example_names()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// An example's problem as its dados.txt states it; the examples use the plain spelling, one
// blank between items, so reading them by words is enough here.
struct Model {
    int n = 0;
    int m = 0;
    bool maximise = false;
    std::vector<std::int64_t> c;
    std::vector<std::vector<std::int64_t>> a;
    std::vector<std::string> rel;
    std::vector<std::int64_t> b;
};

bool read_model(const std::string& text, Model& model) {
    std::istringstream in(text);
    std::string n_word, m_word, equals, n_value, m_value, sense, z;
    if (!(in >> n_word >> equals >> n_value >> m_word >> equals >> m_value >> sense >> z >> equals))
        return false;
    model.n = std::stoi(n_value);
    model.m = std::stoi(m_value);
    model.maximise = sense == "max" || sense == "MAX";
    model.c.resize(model.n);
    for (auto& cost : model.c)
        in >> cost;
    model.a.assign(model.m, std::vector<std::int64_t>(model.n));
    model.rel.resize(model.m);
    model.b.resize(model.m);
    for (int i = 0; i < model.m; ++i) {
        for (auto& coefficient : model.a[i])
            in >> coefficient;
        in >> model.rel[i] >> model.b[i];
    }
    return static_cast<bool>(in);
}

bool satisfies(const Model& model, const std::vector<int>& x) {
    for (int i = 0; i < model.m; ++i) {
        std::int64_t lhs = 0;
        for (int j = 0; j < model.n; ++j)
            lhs += model.a[i][j] * x[j];
        const std::string& rel = model.rel[i];
        const std::int64_t b = model.b[i];
        const bool holds = rel == "<="  ? lhs <= b
                           : rel == "<" ? lhs < b
                           : rel == "=" ? lhs == b
                           : rel == ">" ? lhs > b
                                        : lhs >= b;
        if (!holds)
            return false;
    }
    return true;
}

std::int64_t objective(const Model& model, const std::vector<int>& x) {
    std::int64_t z = 0;
    for (int j = 0; j < model.n; ++j)
        z += model.c[j] * x[j];
    return z;
}

// The answer a saida.txt states: the assignment and its value, or none.
struct Answer {
    bool has_solution = false;
    std::vector<int> x;
    std::int64_t z = 0;
};

bool read_answer(const std::string& saida, Answer& answer) {
    const std::size_t block = saida.find("[Resultado]\n");
    if (block == std::string::npos)
        return false;
    const std::string result = saida.substr(block);
    if (result.find(" O problema nao tem solucao!\n") != std::string::npos)
        return true;
    const std::size_t open = result.find("X = [ ");
    const std::size_t close = result.find(" ]   Z = ");
    if (open == std::string::npos || close == std::string::npos)
        return false;
    std::istringstream values(result.substr(open + 6, close - open - 6));
    for (int v; values >> v;)
        answer.x.push_back(v);
    answer.z = std::stoll(result.substr(close + 9));
    answer.has_solution = true;
    return true;
}

// The optimum stated in the sixth column of an origem.tsv (a header and one row).
bool read_stated_optimum(const std::string& path, std::int64_t& optimum) {
    std::istringstream lines(read_file(path));
    std::string header, row;
    if (!std::getline(lines, header) || !std::getline(lines, row))
        return false;
    std::istringstream fields(row);
    std::string field;
    for (int k = 1; k <= 6; ++k)
        if (!std::getline(fields, field, '\t'))
            return false;
    optimum = std::stoll(field);
    return true;
}

constexpr int largest_enumerated = 20;

TEST_P(Example, SaidaStatesAnOptimumOfDados) {
    const std::string folder = ZOIP_EXAMPLES "/" + GetParam();
    Model model;
    ASSERT_TRUE(read_model(read_file(folder + "/dados.txt"), model));
    Answer answer;
    ASSERT_TRUE(read_answer(read_file(folder + "/saida.txt"), answer));
    if (answer.has_solution) {
        ASSERT_EQ(static_cast<int>(answer.x.size()), model.n);
        EXPECT_TRUE(satisfies(model, answer.x));
        EXPECT_EQ(objective(model, answer.x), answer.z);
    }
    const bool has_origin = fs::exists(folder + "/origem.tsv");
    ASSERT_TRUE(model.n <= largest_enumerated || has_origin)
        << "an example this large needs an origem.tsv with the optimum its source states";
    if (has_origin) {
        std::int64_t stated = 0;
        ASSERT_TRUE(read_stated_optimum(folder + "/origem.tsv", stated));
        EXPECT_TRUE(answer.has_solution);
        EXPECT_EQ(answer.z, stated);
    }
    if (model.n > largest_enumerated)
        return;
    bool found = false;
    std::int64_t best = 0;
    std::vector<int> x(model.n);
    for (std::uint32_t bits = 0; bits < (std::uint32_t{1} << model.n); ++bits) {
        for (int j = 0; j < model.n; ++j)
            x[j] = static_cast<int>((bits >> j) & 1);
        if (!satisfies(model, x))
            continue;
        const std::int64_t z = objective(model, x);
        if (!found || (model.maximise ? z > best : z < best))
            best = z;
        found = true;
    }
    EXPECT_EQ(found, answer.has_solution);
    if (found) {
        EXPECT_EQ(answer.z, best);
    }
}

// The walk above finds nothing when the folder is moved; this fails then.
TEST(ExampleFolders, AreFound) {
    EXPECT_GE(example_names().size(), 5u);
}

} // namespace
} // namespace zoip::testing

// The bundled examples: every folder of examples/ holds a dados.txt and saida.txt, the exact
// standard output of the program on it with an empty standard input. The folders are found at
// run time, so a new example is checked as soon as it is added.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// The walk above finds nothing when the folder is moved; this fails then.
TEST(ExampleFolders, AreFound) {
    EXPECT_GE(example_names().size(), 5u);
}

} // namespace
} // namespace zoip::testing

// The published 0-1 programs of tests/data/instances, solved in process by the search the
// program runs: each answer must reach the optimum its source states, and the reported
// assignment must satisfy every row of the file as read, at that value. The table is the
// instance index itself (INDEX.tsv), cut to the instances of at most 30 variables, which all
// finish in well under a second even in the sanitizer build; no other solver is needed.
#include "brute_force.hpp"
#include "harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace zoip::testing {
namespace {

constexpr int max_variables = 30;

struct Published {
    std::string name;
    std::string file; // below tests/data/instances
    int n = 0;
    int m = 0;
    int sense = -1;
    long long optimum = 0;
};

void PrintTo(const Published& published, std::ostream* out) {
    *out << published.name;
}

// The rows of INDEX.tsv: name, file, n, m, sense, stated optimum, then the sources.
std::vector<Published> read_index() {
    std::ifstream index(ZOIP_TEST_DATA "/instances/INDEX.tsv");
    std::vector<Published> rows;
    std::string line;
    std::getline(index, line); // the header
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        Published row;
        std::string n;
        std::string m;
        std::string sense;
        std::string optimum;
        std::getline(fields, row.name, '\t');
        std::getline(fields, row.file, '\t');
        std::getline(fields, n, '\t');
        std::getline(fields, m, '\t');
        std::getline(fields, sense, '\t');
        std::getline(fields, optimum, '\t');
        row.n = std::stoi(n);
        row.m = std::stoi(m);
        row.sense = sense == "max" ? 1 : -1;
        row.optimum = std::stoll(optimum);
        rows.push_back(row);
    }
    return rows;
}

std::vector<Published> quick_instances() {
    std::vector<Published> quick;
    for (const Published& row : read_index())
        if (row.n <= max_variables)
            quick.push_back(row);
    return quick;
}

TEST(PublishedOptima, TheIndexNamesEveryInstanceFile) {
    const std::vector<Published> rows = read_index();
    EXPECT_GE(rows.size(), 31U);
    EXPECT_EQ(quick_instances().size(), rows.size()) << "instances left out of the table";
    for (const Published& row : rows)
        EXPECT_TRUE(std::filesystem::exists(ZOIP_TEST_DATA "/instances/" + row.file)) << row.file;
}

class PublishedOptimum : public ::testing::TestWithParam<Published> {};

TEST_P(PublishedOptimum, IsReachedByTheProgramsSearch) {
    const Published& published = GetParam();
    const std::string text = read_file(ZOIP_TEST_DATA "/instances/" + published.file);
    Problem problem;
    const ReadResult read = parse_problem(text, problem);
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_EQ(problem.n, published.n);
    ASSERT_EQ(problem.m, published.m);
    const Model model = model_of(problem);
    ASSERT_EQ(model.sense, published.sense);
    Solution node;
    Solution incumbent;
    ASSERT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
    // The fast search in every build: the trace build's default is the textbook search, which
    // takes up to a million nodes here.
    ASSERT_TRUE(solve_problem(problem, node, incumbent, Method::fast));
    const bool feasible = incumbent.z != no_value;
    EXPECT_EQ(check_answer(model, published.optimum, feasible, incumbent.x_given,
                           feasible ? reported_value(problem, incumbent) : 0),
              "");
}

INSTANTIATE_TEST_SUITE_P(Instances, PublishedOptimum, ::testing::ValuesIn(quick_instances()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zoip::testing

// Seeded random small problems solved in process and checked against an exhaustive
// enumeration of all 0/1 assignments: the reported assignment satisfies every row as written
// in the file, its value is the optimum, and "no solution" comes exactly when no assignment
// is feasible. Each problem has its own seed, printed with its data file on failure.
#include "brute_force.hpp"
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace zoip::testing {
namespace {

// splitmix64: the same sequence on every platform, so a printed seed reproduces its problem.
struct Random {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t v = (state += 0x9e3779b97f4a7c15ULL);
        v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
        v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
        return v ^ (v >> 31);
    }
    // Uniform in [low, high].
    int between(int low, int high) {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool percent(int share) { return between(1, 100) <= share; }
};

struct PropertyConfig {
    const char* name;
    std::uint64_t first_seed;
    int count;
    int max_n;
    int max_m;
    int coefficient_max; // coefficients in [-max, max]
    int cost_max;        // costs in [-max, max]
    int zero_share;      // percent of coefficients and costs forced to 0
};

std::ostream& operator<<(std::ostream& out, const PropertyConfig& c) {
    return out << c.name;
}

// The relation codes and their spellings in the file, in the same order.
const int relation_codes[] = {rel_less_equal, rel_less, rel_equal, rel_greater, rel_greater_equal};
const char* const relation_words[] = {"<=", "<", "=", ">", ">="};

Model generate(const PropertyConfig& config, std::uint64_t seed) {
    Random random{seed};
    Model problem;
    const int n = random.between(1, config.max_n);
    const int m = random.between(0, config.max_m);
    problem.sense = random.percent(50) ? 1 : -1;
    auto value = [&](int max) {
        return random.percent(config.zero_share) ? 0 : random.between(-max, max);
    };
    for (int j = 0; j < n; ++j)
        problem.c.push_back(value(config.cost_max));
    for (int i = 0; i < m; ++i) {
        Row row;
        long long low = 0;
        long long high = 0;
        for (int j = 0; j < n; ++j) {
            row.a.push_back(value(config.coefficient_max));
            (row.a.back() < 0 ? low : high) += row.a.back();
        }
        row.rel = relation_codes[random.between(0, 4)];
        // Just outside the row's range as well, so that some rows can never or always hold.
        row.b = random.between(static_cast<int>(low) - 1, static_cast<int>(high) + 1);
        problem.rows.push_back(row);
    }
    return problem;
}

std::string to_dados(const Model& problem, std::uint64_t seed) {
    std::ostringstream out;
    out << "n = " << problem.c.size() << ";\nm = " << problem.rows.size() << ";\n";
    const bool upper = seed % 3 == 0;
    const bool maximise = problem.sense == 1;
    out << (maximise ? (upper ? "MAX" : "max") : (upper ? "MIN" : "min")) << " z =";
    for (long long cost : problem.c)
        out << ' ' << cost;
    out << '\n';
    for (const Row& row : problem.rows) {
        for (long long a : row.a)
            out << a << ' ';
        const int k = static_cast<int>(
            std::find(std::begin(relation_codes), std::end(relation_codes), row.rel) -
            std::begin(relation_codes));
        out << relation_words[k] << ' ' << row.b << '\n';
    }
    return out.str();
}

// solve_text in the trace build prints the fathoming messages; they are not wanted here.
Solved solve_quietly(const std::string& text) {
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    Solved solved = solve_text(text);
    std::cout.rdbuf(old);
    return solved;
}

class RandomProblems : public ::testing::TestWithParam<PropertyConfig> {};

TEST_P(RandomProblems, OptimumMatchesExhaustiveEnumeration) {
    const PropertyConfig& config = GetParam();
    int failures = 0;
    int infeasible = 0;
    for (int k = 0; k < config.count && failures < 5; ++k) {
        const std::uint64_t seed = config.first_seed + static_cast<std::uint64_t>(k);
        const Model problem = generate(config, seed);
        const std::string dados = to_dados(problem, seed);
        const Solved solved = solve_quietly(dados);
        infeasible += solved.read_ok && !solved.feasible;
        const std::string fault = solved.read_ok
                                      ? check_answer(problem, enumerate_optimum(problem),
                                                     solved.feasible, solved.x, solved.z)
                                      : "the reader rejected the file: " + solved.message;
        if (!fault.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ": " << fault << "\n" << dados;
        }
    }
    // Both outcomes must occur often enough for the comparison to mean something.
    EXPECT_GT(infeasible, config.count / 20) << "too few problems without a solution";
    EXPECT_LT(infeasible, config.count - config.count / 20) << "too few problems with one";
}

const PropertyConfig property_configs[] = {
    {"tiny", 1000, 3000, 3, 3, 3, 5, 20},
    {"up_to_twelve_variables", 100000, 6000, 12, 6, 5, 9, 20},
    {"wide_values", 200000, 2000, 12, 6, 30, 100, 10},
    {"many_zeros_and_ties", 300000, 3000, 12, 6, 2, 2, 50},
};

INSTANTIATE_TEST_SUITE_P(Solver, RandomProblems, ::testing::ValuesIn(property_configs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoip::testing

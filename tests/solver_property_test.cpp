// Seeded random small problems solved in process and checked against an exhaustive
// enumeration of all 0/1 assignments: the reported assignment satisfies every row as written
// in the file, its value is the optimum, and "no solution" comes exactly when no assignment
// is feasible. Each problem has its own seed, printed with its data file on failure.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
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

struct GeneratedRow {
    std::vector<int> a;
    std::string rel;
    int b = 0;
};

// The problem exactly as the data file states it.
struct Generated {
    bool maximise = false;
    std::vector<int> c;
    std::vector<GeneratedRow> rows;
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

Generated generate(const PropertyConfig& config, std::uint64_t seed) {
    Random random{seed};
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    Generated problem;
    const int n = random.between(1, config.max_n);
    const int m = random.between(0, config.max_m);
    problem.maximise = random.percent(50);
    auto value = [&](int max) {
        return random.percent(config.zero_share) ? 0 : random.between(-max, max);
    };
    for (int j = 0; j < n; ++j)
        problem.c.push_back(value(config.cost_max));
    for (int i = 0; i < m; ++i) {
        GeneratedRow row;
        int low = 0;
        int high = 0;
        for (int j = 0; j < n; ++j) {
            row.a.push_back(value(config.coefficient_max));
            (row.a.back() < 0 ? low : high) += row.a.back();
        }
        row.rel = relations[random.between(0, 4)];
        // Just outside the row's range as well, so that some rows can never or always hold.
        row.b = random.between(low - 1, high + 1);
        problem.rows.push_back(row);
    }
    return problem;
}

std::string to_dados(const Generated& problem, std::uint64_t seed) {
    std::ostringstream out;
    out << "n = " << problem.c.size() << ";\nm = " << problem.rows.size() << ";\n";
    const bool upper = seed % 3 == 0;
    out << (problem.maximise ? (upper ? "MAX" : "max") : (upper ? "MIN" : "min")) << " z =";
    for (int cost : problem.c)
        out << ' ' << cost;
    out << '\n';
    for (const GeneratedRow& row : problem.rows) {
        for (int a : row.a)
            out << a << ' ';
        out << row.rel << ' ' << row.b << '\n';
    }
    return out.str();
}

// x holds x1..xn at positions 1..n.
bool satisfies(const Generated& problem, const std::vector<int>& x) {
    for (const GeneratedRow& row : problem.rows) {
        long long lhs = 0;
        for (std::size_t j = 0; j < row.a.size(); ++j)
            lhs += static_cast<long long>(row.a[j]) * x[j + 1];
        const bool holds = row.rel == "<="  ? lhs <= row.b
                           : row.rel == "<" ? lhs < row.b
                           : row.rel == "=" ? lhs == row.b
                           : row.rel == ">" ? lhs > row.b
                                            : lhs >= row.b;
        if (!holds)
            return false;
    }
    return true;
}

long long objective(const Generated& problem, const std::vector<int>& x) {
    long long z = 0;
    for (std::size_t j = 0; j < problem.c.size(); ++j)
        z += static_cast<long long>(problem.c[j]) * x[j + 1];
    return z;
}

// The best objective over all feasible assignments, in the file's sense; none when no
// assignment is feasible.
std::optional<long long> enumerate(const Generated& problem) {
    const int n = static_cast<int>(problem.c.size());
    std::vector<int> x(n + 1, 0);
    std::optional<long long> best;
    for (std::uint32_t mask = 0; mask < (1U << n); ++mask) {
        for (int j = 1; j <= n; ++j)
            x[j] = static_cast<int>((mask >> (j - 1)) & 1U);
        if (!satisfies(problem, x))
            continue;
        const long long z = objective(problem, x);
        if (!best || (problem.maximise ? z > *best : z < *best))
            best = z;
    }
    return best;
}

// What is wrong with the solver's answer for this problem; empty when it is right.
std::string check(const Generated& problem, const Solved& solved) {
    const int n = static_cast<int>(problem.c.size());
    if (!solved.read_ok)
        return "the reader rejected the file: " + solved.message;
    const std::optional<long long> best = enumerate(problem);
    if (!best)
        return solved.feasible ? "reported a solution, but no assignment is feasible" : "";
    if (!solved.feasible)
        return "reported no solution, but the optimum is " + std::to_string(*best);
    if (static_cast<int>(solved.x.size()) != n + 1)
        return "the assignment has " + std::to_string(solved.x.size()) + " entries";
    std::string shown;
    for (int j = 1; j <= n; ++j) {
        if (solved.x[j] != 0 && solved.x[j] != 1)
            return "x" + std::to_string(j) + " = " + std::to_string(solved.x[j]);
        shown += std::to_string(solved.x[j]) + ' ';
    }
    if (!satisfies(problem, solved.x))
        return "the assignment " + shown + "violates a row";
    if (objective(problem, solved.x) != solved.z)
        return "Z = " + std::to_string(solved.z) + " but the assignment " + shown + "is worth " +
               std::to_string(objective(problem, solved.x));
    if (solved.z != *best)
        return "Z = " + std::to_string(solved.z) + " but the optimum is " + std::to_string(*best);
    return "";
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
        const Generated problem = generate(config, seed);
        const std::string dados = to_dados(problem, seed);
        const Solved solved = solve_quietly(dados);
        infeasible += solved.read_ok && !solved.feasible;
        const std::string fault = check(problem, solved);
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

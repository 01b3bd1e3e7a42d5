// A search started with an incumbent value H above the optimum z* and no assignment ends with
// the textbook search's assignment, and so does the program's pipeline (heuristic, prover, the
// search from z* + 1 stopped at its first leaf of value z*): the same printed result block on
// every seeded random problem, for the textbook and the fast search alike, with H drawn from
// z* + 1 up to 2147483647. The pipeline runs with the prover deciding alone and the walk to the
// leaf, with the walk under budgets so small that it often gives up to the search, and in turns
// of prover and search without the walk: once paused and resumed with the search's surrogate
// rows from the warm LP alone, and once with the prover's emptiness test inside the search at
// every node, under budgets so small that it proves, finds a witness or gives up. Two published
// problems, one of each shape, show which LP the pipeline picks, and that either prints the same.
#include "driver/report.hpp"
#include "harness.hpp"
#include "problem/problem.hpp"
#include "solver/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

namespace zoip {
namespace {

struct Family {
    const char* name;
    unsigned seed;
    int count;
    int max_n;
    int max_m;
    int cost_low; // costs in [cost_low, cost_high]
    int cost_high;
    int coefficient_max; // coefficients in [-max, max], or [0, max] when !mixed_signs
    bool mixed_signs;
    bool is_grid = false; // the grid problems of the harness instead, where propagation fathoms
    bool is_partition = false; // rows of 0-1 coefficients "= 1" (some "<= 1", ">= 1") instead
};

std::ostream& operator<<(std::ostream& out, const Family& family) {
    return out << family.name;
}

// Many columns and a few rows of set partitioning: the walk's steps to 0 outnumber its steps
// to 1 there, and most of its calls are settled before an LP.
std::string partition_problem(const Family& family, std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(family.max_n / 2, family.max_n);
    const int m = pick(1, family.max_m);
    std::ostringstream out;
    out << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
    for (int j = 1; j <= n; ++j)
        out << ' ' << pick(family.cost_low, family.cost_high);
    out << '\n';
    static const char* const relations[] = {"=", "=", "=", "<=", ">="};
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= n; ++j)
            out << (pick(0, 2) == 0 ? 1 : 0) << ' ';
        out << relations[pick(0, 4)] << " 1\n";
    }
    return out.str();
}

std::string random_problem(const Family& family, std::mt19937& random) {
    if (family.is_grid)
        return testing::grid_problem(random);
    if (family.is_partition)
        return partition_problem(family, random);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int n = pick(1, family.max_n);
    const int m = pick(0, family.max_m);
    std::ostringstream out;
    out << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
    for (int j = 1; j <= n; ++j)
        out << ' ' << pick(family.cost_low, family.cost_high);
    out << '\n';
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    const int low = family.mixed_signs ? -family.coefficient_max : 0;
    for (int i = 1; i <= m; ++i) {
        long long row_sum = 0;
        for (int j = 1; j <= n; ++j) {
            const int a = pick(0, 3) == 0 ? 0 : pick(low, family.coefficient_max);
            row_sum += a;
            out << a << ' ';
        }
        // Around half the row, so that many rows bind; sometimes out of reach.
        const int spread = family.coefficient_max / 2 + 1;
        const int rhs = static_cast<int>(row_sum / 2) + pick(-spread, spread);
        out << relations[pick(0, 4)] << ' ' << rhs << '\n';
    }
    return out.str();
}

// Runs the solver's steps with the given search, as solve_problem does, and prints the block.
enum class Run {
    textbook_from,
    fast_from,
    pipeline,
    pipeline_without_short_search,
    pipeline_with_pause,
    pipeline_with_oracle,
    pipeline_with_walk_budget, // a short search of three nodes, then the walk on a small budget
    pipeline_with_lp           // the program's limits, with the search's LP as given
};

struct Printed {
    std::string block;
    int z = no_value; // in the normal form
    PipelineStats stats;
};

Printed solve_and_print(const std::string& text, Run run, int start, long long budget = 0,
                        SearchLp search_lp = SearchLp::by_shape) {
    Problem problem;
    Solution node;
    Solution incumbent;
    const ReadResult read = parse_problem(text, problem);
    EXPECT_TRUE(read.ok) << read.message;
    EXPECT_TRUE(allocate_solution(problem, node) && allocate_solution(problem, incumbent));
    Printed printed;
    std::ostringstream trace_text;
    std::streambuf* const saved = std::cout.rdbuf(trace_text.rdbuf());
    if (run == Run::pipeline) {
        EXPECT_TRUE(
            solve_problem(problem, node, incumbent, Method::pipeline, nullptr, &printed.stats));
    } else if (run == Run::pipeline_with_lp) {
        EXPECT_TRUE(bring_to_normal_form(problem, node, incumbent));
        EXPECT_TRUE(
            run_pipeline(problem, node, incumbent, printed.stats, {.search_lp = search_lp}));
        to_given_variables(problem, incumbent);
    } else if (run == Run::pipeline_without_short_search || run == Run::pipeline_with_pause ||
               run == Run::pipeline_with_oracle || run == Run::pipeline_with_walk_budget) {
        // The prover, the walk and the early stop decide every problem, not only the harder
        // ones; with a pause, the short search stops after three nodes and resumes after the
        // prover's turn, and its surrogate rows come from the cold LP, where the program's come
        // from the warm one; with the oracle,
        // every node of the search is tested; with a walk budget, the walk's prover calls may
        // take that many nodes in all.
        EXPECT_TRUE(bring_to_normal_form(problem, node, incumbent));
        const bool is_oracle = run == Run::pipeline_with_oracle;
        const bool has_turns = run == Run::pipeline_with_pause || is_oracle;
        const PipelineLimits limits{
            .short_search_nodes = run == Run::pipeline_without_short_search ? 0 : 3,
            .fast_search_only_n = 0,
            .oracle_budget = is_oracle ? budget : 0,
            .oracle_every = is_oracle ? 1 : 0,
            .search_lp = run == Run::pipeline_with_pause ? SearchLp::cold : SearchLp::by_shape,
            .walk = !has_turns,
            .walk_budget = run == Run::pipeline_with_walk_budget ? budget : 0};
        EXPECT_TRUE(run_pipeline(problem, node, incumbent, printed.stats, limits));
        to_given_variables(problem, incumbent);
    } else {
        EXPECT_TRUE(bring_to_normal_form(problem, node, incumbent));
        incumbent.z = start;
        if (run == Run::textbook_from) {
            search(problem, node, incumbent);
        } else {
            Workspace work;
            EXPECT_TRUE(allocate_workspace(problem, work));
            fast_search(problem, node, incumbent, work);
        }
        to_given_variables(problem, incumbent);
    }
    std::ostringstream captured;
    std::cout.rdbuf(captured.rdbuf());
    print_result(problem, incumbent);
    std::cout.rdbuf(saved);
    EXPECT_EQ(node.depth, 0);
    printed.block = captured.str();
    printed.z = incumbent.z;
    return printed;
}

class StartValue : public ::testing::TestWithParam<Family> {};

TEST_P(StartValue, AnyStartAboveTheOptimumAndThePipelinePrintTheTextbookResult) {
    const Family& family = GetParam();
    std::mt19937 random(family.seed);
    int infeasible = 0;
    int stopped = 0;
    int resumed = 0;
    int walked = 0;
    int walk_calls = 0;
    int walk_given_up = 0;
    long long warm_solves = 0;
    long long cold_solves = 0;
    long long oracle_outcomes[3] = {0, 0, 0}; // fathoms, witnesses, budgets run out
    for (int k = 0; k < family.count; ++k) {
        const std::string text = random_problem(family, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        const Printed textbook = solve_and_print(text, Run::textbook_from, no_value);
        // H = z* + 1 often, the case the pipeline runs; else anything up to no_value. Without
        // a solution z* is infinite, and only no_value is above it.
        const long long z = textbook.z;
        const int kind = std::uniform_int_distribution(0, 3)(random);
        const long long above = kind == 0   ? 1
                                : kind == 1 ? std::uniform_int_distribution(2, 1000)(random)
                                            : std::uniform_int_distribution(1, 2147483647)(random);
        const int start = static_cast<int>(std::min<long long>(z + above, no_value));
        ASSERT_EQ(solve_and_print(text, Run::textbook_from, start).block, textbook.block)
            << "textbook search from " << start;
        ASSERT_EQ(solve_and_print(text, Run::fast_from, start).block, textbook.block)
            << "fast search from " << start;
        ASSERT_EQ(solve_and_print(text, Run::pipeline, 0).block, textbook.block) << "pipeline";
        const Printed pipeline = solve_and_print(text, Run::pipeline_without_short_search, 0);
        ASSERT_EQ(pipeline.block, textbook.block) << "pipeline without the short search";
        ASSERT_FALSE(pipeline.stats.fell_back) << "the search missed the verified value";
        walked += pipeline.stats.walked;
        walk_calls += pipeline.stats.walk_calls > 0;
        const long long walk_budget = std::uniform_int_distribution(1, 3)(random);
        const Printed budgeted =
            solve_and_print(text, Run::pipeline_with_walk_budget, 0, walk_budget);
        ASSERT_EQ(budgeted.block, textbook.block) << "pipeline with a walk budget " << walk_budget;
        ASSERT_FALSE(budgeted.stats.fell_back) << "the search after the walk missed the value";
        walk_given_up += budgeted.stats.proof == ProofStatus::optimal && !budgeted.stats.walked;
        const Printed paused = solve_and_print(text, Run::pipeline_with_pause, 0);
        ASSERT_EQ(paused.block, textbook.block) << "pipeline with a paused search";
        ASSERT_FALSE(paused.stats.fell_back) << "the resumed search missed the verified value";
        resumed += paused.stats.short_search_nodes > 0 && paused.stats.prover_nodes > 1;
        cold_solves += paused.stats.lp_solves - paused.stats.warm_lp_solves;
        const long long oracle_budget = std::uniform_int_distribution(1, 4)(random);
        const Printed tested = solve_and_print(text, Run::pipeline_with_oracle, 0, oracle_budget);
        ASSERT_EQ(tested.block, textbook.block)
            << "pipeline with the oracle, budget " << oracle_budget;
        ASSERT_FALSE(tested.stats.fell_back)
            << "the search with the oracle missed the verified value";
        warm_solves += tested.stats.warm_lp_solves;
        oracle_outcomes[0] += tested.stats.oracle_fathoms;
        oracle_outcomes[1] += tested.stats.oracle_witnesses;
        oracle_outcomes[2] +=
            tested.stats.oracle_calls - tested.stats.oracle_fathoms - tested.stats.oracle_witnesses;
        if (textbook.z == no_value) {
            ++infeasible;
            ASSERT_NE(pipeline.stats.proof, ProofStatus::optimal);
        } else {
            // The prover's value is verified, so never below the optimum; proven, it is it.
            ASSERT_NE(pipeline.stats.proof, ProofStatus::infeasible);
            ASSERT_GE(pipeline.stats.proven_value, textbook.z);
            if (pipeline.stats.proof == ProofStatus::optimal) {
                ASSERT_EQ(pipeline.stats.proven_value, textbook.z);
            }
        }
        stopped += pipeline.stats.stopped_early;
    }
    // Both outcomes, and the early stop, must occur often, or the comparison proves little.
    EXPECT_GT(infeasible, family.count / 50);
    EXPECT_LT(infeasible, family.count - family.count / 50);
    EXPECT_GT(stopped, family.count / 4);
    EXPECT_GT(resumed, family.count / 20);
    EXPECT_GT(walked, family.count / 5);
    EXPECT_GT(walk_calls, family.count / 20);
    EXPECT_GT(walk_given_up, family.count / 100);
    EXPECT_GT(cold_solves, family.count / 10);
    EXPECT_GT(warm_solves, family.count / 10);
    for (const long long outcome : oracle_outcomes)
        EXPECT_GT(outcome, family.count / 50);
}

const Family families[] = {
    {"mixed_signs", 20261222, 4000, 14, 6, -60, 60, 60, true},
    {"tie_heavy_costs", 7, 3000, 14, 5, -1, 2, 3, true},
    {"zero_one_costs", 11, 1500, 14, 5, 0, 1, 2, true},
    {"knapsacks_and_covers", 13, 1500, 14, 4, 1, 40, 30, false},
    {"grids", 17, 1500, 14, 0, 0, 0, 0, false, true},
};

// The walk on set partitions of up to 30 columns and 4 rows, where most of its steps fix a
// variable at 0 and most of its calls end before an LP: the textbook's block.
TEST(StartValue, TheWalkOnWideSetPartitionsPrintsTheTextbookResult) {
    const Family family{"set_partitions", 19, 800, 36, 6, 0, 3, 1, false, false, true};
    std::mt19937 random(family.seed);
    int walked = 0;
    long long steps = 0;
    long long calls = 0;
    for (int k = 0; k < family.count; ++k) {
        const std::string text = random_problem(family, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        const Printed textbook = solve_and_print(text, Run::textbook_from, no_value);
        const Printed walk = solve_and_print(text, Run::pipeline_without_short_search, 0);
        ASSERT_EQ(walk.block, textbook.block);
        ASSERT_FALSE(walk.stats.fell_back);
        walked += walk.stats.walked ? 1 : 0;
        steps += walk.stats.walk_steps;
        calls += walk.stats.walk_calls;
    }
    EXPECT_GT(walked, family.count / 2);
    EXPECT_GT(steps, 2LL * family.count);
    EXPECT_GT(calls, family.count / 4);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, StartValue, ::testing::ValuesIn(families),
                         [](const auto& info) { return std::string(info.param.name); });

// The warm LP, which the pipeline picks whatever the shape (stein27: 118 rows and 27 variables;
// p0033: 33 variables and fewer rows), and the cold one alone print the same block.
TEST(SearchLps, ThePipelinePicksTheWarmLpAndEitherPrintsTheSameResult) {
    const char* cases[] = {
        ZOIP_TEST_DATA "/instances/miplib3/stein27.txt",
        ZOIP_EXAMPLES "/miplib_p0033/dados.txt",
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        const std::string text = testing::read_file(path);
        const Printed cold = solve_and_print(text, Run::pipeline_with_lp, 0, 0, SearchLp::cold);
        const Printed warm = solve_and_print(text, Run::pipeline_with_lp, 0, 0, SearchLp::warm);
        const Printed picked =
            solve_and_print(text, Run::pipeline_with_lp, 0, 0, SearchLp::by_shape);
        EXPECT_EQ(warm.block, cold.block);
        EXPECT_EQ(picked.block, cold.block);
        EXPECT_EQ(cold.stats.warm_lp_solves, 0);
        ASSERT_GT(warm.stats.lp_solves, 100);
        EXPECT_EQ(warm.stats.warm_lp_solves, warm.stats.lp_solves);
        EXPECT_EQ(picked.stats.warm_lp_solves, picked.stats.lp_solves);
    }
}

} // namespace
} // namespace zoip

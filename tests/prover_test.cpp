// The prover's tree (solver/prover/tree.cpp and the files of its steps) on small problems of
// known outcome and on seeded random ones, against an enumeration of the normal form and the
// brute force of the file's model, with and without its cuts.
#include "brute_force.hpp"
#include "harness.hpp"
#include "problem/problem.hpp"
#include "prover_cases.hpp"
#include "solver/prover/prover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zoip {
namespace {

using testing::cut_cases;
using testing::CutCase;
using testing::enumerate_normal_form;
using testing::failing_point;
using testing::feasible_points;
using testing::holds_at;
using testing::prepare;
using testing::Prepared;
using testing::random_problem;

// --- the prover

struct ProofCase {
    const char* name;
    const char* dados;
    ProofStatus status;
    int z; // the optimum in the normal form (minimisation, constant term included)
};

std::ostream& operator<<(std::ostream& out, const ProofCase& c) {
    return out << c.name;
}

class Prove : public ::testing::TestWithParam<ProofCase> {};

TEST_P(Prove, ComputesTheOptimumOrProvesThatThereIsNone) {
    const ProofCase& c = GetParam();
    Prepared p;
    prepare(c.dados, p);
    EXPECT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover), c.status);
    EXPECT_EQ(p.prover.best.z, c.z);
    if (c.status == ProofStatus::optimal) {
        EXPECT_TRUE(is_feasible_assignment(p.problem, p.prover.best.x));
        EXPECT_EQ(assignment_value(p.problem, p.prover.best.x), c.z);
    }
}

const ProofCase proof_cases[] = {
    {"cover", "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n", ProofStatus::optimal, 5},
    // max 3 2 4 becomes min -3 -2 -4, complemented: -9 + 3y1 + 2y2 + 4y3.
    {"knapsack_maximised", "n = 3;\nm = 1;\nmax z = 3 2 4\n1 1 1 <= 2\n", ProofStatus::optimal, -7},
    {"equality_row", "n = 4;\nm = 1;\nmin z = 5 3 4 1\n3 2 2 1 = 4\n", ProofStatus::optimal, 6},
    {"no_assignment_fits", "n = 2;\nm = 1;\nmin z = 1 1\n1 1 >= 3\n", ProofStatus::infeasible,
     no_value},
    {"rows_contradict", "n = 3;\nm = 2;\nmin z = 1 2 3\n1 1 1 >= 2\n1 1 1 < 2\n",
     ProofStatus::infeasible, no_value},
    {"feasible_root", "n = 2;\nm = 1;\nmin z = 4 5\n1 1 <= 1\n", ProofStatus::optimal, 0},
};

INSTANTIATE_TEST_SUITE_P(Prover, Prove, ::testing::ValuesIn(proof_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Paused after one node, then resumed node by node: the same optimum as in one go, with the
// slacks of the paused node put back in between as the pipeline does.
TEST(Prover, PausesWhenItsBudgetRunsOutAndResumesToTheSameOptimum) {
    const char* const dados =
        "n = 8;\nm = 2;\nmin z = 7 5 6 8 4 9 3 6\n3 2 4 5 1 6 2 3 >= 11\n2 3 1 4 5 1 3 2 >= 10\n";
    Prepared whole;
    prepare(dados, whole);
    ASSERT_EQ(prove_optimum(whole.problem, whole.columns, whole.heuristic, whole.prover),
              ProofStatus::optimal);
    Prepared p;
    prepare(dados, p);
    p.prover.budget = 1;
    ProofStatus status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
    EXPECT_EQ(status, ProofStatus::unknown);
    EXPECT_EQ(p.prover.nodes, 1);
    int turns = 1;
    while (status == ProofStatus::unknown && turns < 1000) {
        const std::vector<int> prover_slack = p.problem.slack;
        std::fill(p.problem.slack.begin(), p.problem.slack.end(), 12345); // the search's turn
        p.problem.slack = prover_slack;
        ++p.prover.budget;
        ++turns;
        status = continue_proof(p.problem, p.columns, p.heuristic, p.prover);
    }
    EXPECT_GT(turns, 2);
    EXPECT_EQ(status, ProofStatus::optimal);
    EXPECT_EQ(p.prover.best.z, whole.prover.best.z);
    EXPECT_EQ(p.prover.node.depth, 0);
}

// The prover on each code of its LP: the dense tableau, the sparse factorised one.
class OnEachLp : public ::testing::TestWithParam<LpCode> {};

// Random problems with every relation and mixed signs: the prover's outcome and value must be
// those of the enumeration, and its stack must be empty at the end.
TEST_P(OnEachLp, AgreesWithEnumerationOnRandomProblems) {
    std::mt19937 random(9);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    int proven = 0;
    int infeasible = 0;
    for (int k = 0; k < 3000; ++k) {
        const int n = pick(1, 12);
        const int m = pick(0, 5);
        std::ostringstream text;
        text << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
        for (int j = 0; j < n; ++j)
            text << ' ' << pick(-20, 20);
        text << '\n';
        static const char* const relations[] = {"<=", "<", "=", ">", ">="};
        for (int i = 0; i < m; ++i) {
            int sum = 0;
            for (int j = 0; j < n; ++j) {
                const int a = pick(-9, 9);
                sum += a;
                text << a << ' ';
            }
            text << relations[pick(0, 4)] << ' ' << sum / 2 + pick(-4, 4) << '\n';
        }
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text.str());
        Prepared p;
        prepare(text.str(), p, GetParam());
        const int z = enumerate_normal_form(p.problem);
        const ProofStatus status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
        ASSERT_EQ(status, z == no_value ? ProofStatus::infeasible : ProofStatus::optimal);
        ASSERT_EQ(p.prover.best.z, z);
        ASSERT_EQ(p.prover.node.depth, 0);
        proven += status == ProofStatus::optimal;
        infeasible += status == ProofStatus::infeasible;
    }
    EXPECT_GT(proven, 300);
    EXPECT_GT(infeasible, 300);
}

// With a point store, the prover keeps the points of the best value it meets, the walk's
// witnesses: on problems of few cost values (many optimal points), every point kept is
// feasible, of the optimum value, and kept once; its best is among them.
TEST_P(OnEachLp, KeepsOnlyDistinctFeasiblePointsOfTheOptimumAsWitnesses) {
    std::mt19937 random(23);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    constexpr int slots = 4;
    for (int k = 0; k < 1000; ++k) {
        const int n = pick(2, 12);
        const int m = pick(1, 4);
        std::ostringstream text;
        text << "n = " << n << ";\nm = " << m << ";\n" << (pick(0, 1) ? "max" : "min") << " z =";
        for (int j = 0; j < n; ++j)
            text << ' ' << pick(-2, 2);
        text << '\n';
        for (int i = 0; i < m; ++i) {
            int sum = 0;
            for (int j = 0; j < n; ++j) {
                const int a = pick(-3, 5);
                sum += a;
                text << a << ' ';
            }
            text << (pick(0, 1) ? ">=" : "<=") << ' ' << sum / 2 + pick(-2, 2) << '\n';
        }
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text.str());
        Prepared p;
        prepare(text.str(), p, GetParam());
        PointStore store;
        store.slots = slots;
        store.x.assign(static_cast<std::size_t>(slots) * (n + 1), 0);
        p.prover.points = &store;
        const int z = enumerate_normal_form(p.problem);
        prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
        ASSERT_EQ(p.prover.best.z, z);
        if (z == no_value) {
            ASSERT_EQ(store.count, 0);
            continue;
        }
        ASSERT_EQ(store.z, z);
        std::vector<std::vector<int>> kept;
        for (int s = 0; s < store.count; ++s) {
            std::vector<int> x(store.x.begin() + s * (n + 1), store.x.begin() + (s + 1) * (n + 1));
            ASSERT_TRUE(is_feasible_assignment(p.problem, x)) << "slot " << s;
            ASSERT_EQ(assignment_value(p.problem, x), z) << "slot " << s;
            ASSERT_EQ(std::count(kept.begin(), kept.end(), x), 0) << "slot " << s;
            kept.push_back(x);
        }
        const auto is_best = [&](const std::vector<int>& x) {
            return std::equal(x.begin() + 1, x.end(), p.prover.best.x.begin() + 1);
        };
        ASSERT_EQ(std::count_if(kept.begin(), kept.end(), is_best), 1);
    }
}

// The store itself: a point of a worse value or already kept is not kept, a better one empties
// the store, and once full the oldest point goes.
TEST(PointStore, KeepsDistinctPointsOfTheLeastValueOfferedTheOldestGoingFirst) {
    PointStore store;
    store.slots = 2;
    store.x.assign(2 * 4, 0);
    const std::vector<int> a{0, 1, 0, 0};
    const std::vector<int> b{0, 0, 1, 0};
    const std::vector<int> c{0, 0, 0, 1};
    const struct {
        const std::vector<int>* x;
        int z;
        int slot;  // what keep_point returns
        int count; // then
    } steps[] = {
        {&a, 7, 0, 1},  // the first point
        {&a, 7, -1, 1}, // the same again
        {&b, 8, -1, 1}, // worse
        {&b, 7, 1, 2},  // another of the same value
        {&c, 7, 0, 2},  // the store is full: a goes
        {&a, 5, 0, 1},  // better: the store starts again
    };
    for (const auto& step : steps) {
        EXPECT_EQ(keep_point(store, 3, *step.x, step.z), step.slot) << "z " << step.z;
        EXPECT_EQ(store.count, step.count);
    }
    EXPECT_EQ(store.z, 5);
    EXPECT_TRUE(std::equal(a.begin() + 1, a.end(), store.x.begin() + 1));
    // c of value 7 stayed in slot 0 until the better a replaced it; b is in slot 1, stale.
    EXPECT_TRUE(std::equal(b.begin() + 1, b.end(), store.x.begin() + 5));
}

// The prover's value, cuts on, against the brute force of the problem as its file states it;
// a second run of the same prover keeps its cuts and proves the same value.
TEST_P(OnEachLp, WithItsCutsAgreesWithTheBruteForceAndKeepsThemForALaterRun) {
    std::mt19937 random(21);
    int with_cuts = 0;
    for (int k = 0; k < 600; ++k) {
        const CutCase& shape = cut_cases[k % std::size(cut_cases)];
        const std::string text = random_problem(shape, random);
        SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + text);
        Problem original;
        ASSERT_TRUE(parse_problem(text, original).ok);
        const testing::Model model = testing::model_of(original);
        const std::optional<long long> best = testing::enumerate_optimum(model);
        Prepared p;
        prepare(text, p, GetParam());
        const ProofStatus status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
        ASSERT_EQ(status, best ? ProofStatus::optimal : ProofStatus::infeasible);
        if (best) {
            p.incumbent.z = p.prover.best.z;
            EXPECT_EQ(reported_value(p.problem, p.incumbent), *best);
        }
        const int cuts = p.prover.pool.rows.m;
        with_cuts += cuts > p.prover.pool.problem_rows ? 1 : 0;
        p.prover.best = Feasible{};
        p.prover.budget = 1000000;
        ASSERT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover), status);
        EXPECT_EQ(p.prover.pool.rows.m, cuts);
        if (best) {
            p.incumbent.z = p.prover.best.z;
            EXPECT_EQ(reported_value(p.problem, p.incumbent), *best);
        }
    }
    EXPECT_GT(with_cuts, 100);
}

// The sparse LP's tree goes best first: with the room its open nodes may take cut short (a few
// nodes; paths and bases that fill at once, compacted, after which the stack keeps the other
// branch; none, depth first), or paused every few nodes and continued, it proves the brute
// force's value.
TEST(Prover, BestFirstOnTheSparseCodeInLittleRoomOrPausedProvesTheBruteForcesValue) {
    // Wider than the cut cases, so that trees branch.
    const CutCase shapes[] = {
        {"wide_knapsacks", 0, 16, 20, 2, 4, 1, 40, 10, "L", 50, false, false, false, 0},
        {"wide_mixed", 0, 16, 20, 2, 5, -20, 30, 20, "<L=G>", 40, false, false, false, 0},
        {"wide_equalities", 0, 16, 20, 2, 4, -9, 9, 30, "=", 30, false, false, false, 0},
    };
    std::mt19937 random(33);
    std::vector<std::string> texts;
    std::vector<std::optional<long long>> optima;
    for (int k = 0; k < 90; ++k) {
        texts.push_back(random_problem(shapes[k % std::size(shapes)], random));
        Problem original;
        ASSERT_TRUE(parse_problem(texts.back(), original).ok);
        optima.push_back(testing::enumerate_optimum(testing::model_of(original)));
    }
    const struct {
        const char* name;
        bool is_resized;
        std::size_t open;    // open nodes at most
        std::size_t entries; // entries of their paths, and of their bases, at most
        long long step;      // nodes between pauses, 0: none
    } rooms[] = {
        {"as sized", false, 0, 0, 0},
        {"three open nodes", true, 3, 100000, 0},
        {"paths and bases fill at once", true, 1000, 200, 0},
        {"no room: depth first", true, 1000, 0, 0},
        {"paused every 3 nodes", false, 0, 0, 3},
    };
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.name);
        int deep = 0;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            SCOPED_TRACE("problem " + std::to_string(k) + ":\n" + texts[k]);
            Prepared p;
            prepare(texts[k], p, LpCode::sparse);
            ASSERT_TRUE(p.prover.lp.is_sparse);
            if (room.is_resized) {
                p.prover.open = std::vector<OpenNode>();
                p.prover.open.reserve(room.open);
                for (auto* room_of : {&p.prover.open_path, &p.prover.spare_path,
                                      &p.prover.open_basis, &p.prover.spare_basis}) {
                    *room_of = std::vector<int>();
                    room_of->reserve(room.entries);
                }
            }
            ProofStatus status = ProofStatus::unknown;
            if (room.step == 0) {
                status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
            } else {
                p.prover.budget = room.step;
                status = prove_optimum(p.problem, p.columns, p.heuristic, p.prover);
                while (status == ProofStatus::unknown) {
                    p.prover.budget += room.step;
                    status = continue_proof(p.problem, p.columns, p.heuristic, p.prover);
                }
            }
            ASSERT_EQ(status, optima[k] ? ProofStatus::optimal : ProofStatus::infeasible);
            if (optima[k]) {
                p.incumbent.z = p.prover.best.z;
                EXPECT_EQ(reported_value(p.problem, p.incumbent), *optima[k]);
            }
            deep += p.prover.nodes > 10 ? 1 : 0;
        }
        EXPECT_GT(deep, 10);
    }
}

// The sparse code's work is counted from its iterations, never a clock: the same file proven
// twice, each time from a new prover, takes the same nodes, iterations and work.
TEST(Prover, OnTheSparseCodeCountsTheSameWorkOnEveryRun) {
    std::ifstream file(ZOIP_SOURCE "/bench/instances/miplib3/p0033.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty());
    std::vector<long long> first;
    for (int run = 0; run < 2; ++run) {
        Prepared p;
        prepare(text, p, LpCode::sparse);
        ASSERT_TRUE(p.prover.lp.is_sparse);
        ASSERT_EQ(prove_optimum(p.problem, p.columns, p.heuristic, p.prover), ProofStatus::optimal);
        p.incumbent.z = p.prover.best.z;
        EXPECT_EQ(reported_value(p.problem, p.incumbent), 3089);
        const std::vector<long long> counts{p.prover.nodes, p.prover.probe_nodes, p.prover.work,
                                            p.prover.lp.iterations};
        EXPECT_GT(p.prover.lp.iterations, 0);
        if (run == 0)
            first = counts;
        else
            EXPECT_EQ(counts, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Prover, OnEachLp, ::testing::Values(LpCode::tableau, LpCode::sparse),
                         [](const auto& info) {
                             return std::string(info.param == LpCode::sparse ? "sparse"
                                                                             : "tableau");
                         });

} // namespace
} // namespace zoip

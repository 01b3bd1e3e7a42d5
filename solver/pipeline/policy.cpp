// The pipeline's work policy: how much each phase may do, in counted work (the entries of the
// matrix and of the LPs' tableaux touched, see search_work and Prover::work), never in
// seconds, so that a file gives the same run on every machine. The constants were calibrated
// on the benchmark so that the phases keep the shares of time they had when they were timed.
#include "solver/pipeline/pipeline.hpp"

#include <algorithm>

namespace zoip {

namespace {

// A search node passes over the rows and columns, a prover node costs a few pivots of its LP
// (rows x (n + 1) entries each): the sizes that the budgets below start from.
double search_node_work(const Problem& problem) {
    return problem.n * (problem.m + 1.0);
}

// The sparse code's node: a few iterations, each a pass over the rows' non-zeros, rows and
// columns (the work it counts, in the tableau's units).
double prover_node_work(const ProverLp& lp) {
    if (lp.is_sparse)
        return static_cast<double>(sparse_pass_work(lp)) * 8.0;
    return (lp.rows + 1.0) * (lp.n + 1.0) * 8.0;
}

// The prover's share of the work, against the search's so far: when the prover cannot help,
// the run takes about this much longer than the search alone. Both count their work (the
// entries their LPs touch, and per node a pass over the rows); prover_unit converts the
// prover's count to the search's, calibrated on the benchmark so that a unit costs both about
// the same time.
constexpr double prover_share = 0.2;
constexpr double prover_unit = 0.7;
// The oracle's calls, each a prover of its own whose LP is copied in and out, count their
// work in units of their own, calibrated likewise.
constexpr double oracle_unit = 0.85;

// The search's emptiness test: a prover node's work against a search node's before both are
// counted (measured: about half of what the sizes say), its share of the search's work and
// its first allowance, in search nodes, and the witnesses it keeps.
constexpr double oracle_cost_scale = 0.5;
constexpr double oracle_share = 0.3;
constexpr double oracle_allowance = 0;
constexpr int oracle_slots = 8;
// The oracle joins a search once it has run this long: a shorter one does not repay its calls.
constexpr long long oracle_start = 20000;
// Its two more copies of the prover's tableau stay small: past this many entries, no oracle.
constexpr double oracle_entry_limit = 500000;

} // namespace

long long prover_budget(const ProverLp& lp) {
    constexpr double work_limit = 6e8;
    return lp.rows == 0 ? 0 : static_cast<long long>(work_limit / prover_node_work(lp));
}

// The lead's whole budget: cap6000's proof takes about 1e11 of the prover's work, and
// large_knapsack10_300_s2's 9.7e9 (at 4e9 the lead gave up there and the search then took
// 29.7 s in place of the prover's 6.2 s). At least lead_floor nodes: past some 60,000 non-zeros
// the work limit leaves fewer, where the search that follows a lead that gave up costs far
// more than the prover's nodes (nw04: 171 nodes proved it, where 86 were allowed and the search
// then took 200 s).
long long lead_budget(const ProverLp& lp) {
    constexpr double work_limit = 1.28e11;
    constexpr long long lead_floor = 1000;
    return lp.rows == 0
               ? 1
               : std::max(lead_floor, static_cast<long long>(work_limit / prover_node_work(lp)));
}

long long walk_budget(const ProverLp& lp) {
    return lead_budget(lp);
}

// Where the rows (normal form) are fewer than the variables. Where they are at least as many
// (stein27, stein45) the prover's proof costs more than the search it saves: measured, stein27
// took 22% longer with the walk.
bool walks(const Problem& problem, const PipelineLimits& limits) {
    return limits.walk && problem.m < problem.n;
}

namespace {

// The short search's work at most, and its nodes at least.
constexpr double short_search_work = 5e7;
constexpr long long short_search_floor = 200;

} // namespace

// Where the short search's least nodes already pass its work: the benchmark's problems stay
// below (p0548, the largest, at 97,000 entries a node, two fifths of the bound); the larger
// MIPLIB 3 files are all above, from l152lav's 386,000 on, and none of their searches found a
// point: mitre's search took five turns, 6,200 nodes and a quarter of the run, while the
// prover's turns, a share of the search's work, reached its first value.
bool search_is_costly(const Problem& problem) {
    return search_node_work(problem) * static_cast<double>(short_search_floor) > short_search_work;
}

// There the search's node LP also stops after this many iterations of the dual simplex, its
// multipliers, dual feasible, bounding the node still: its short search is all it runs before the
// prover leads, and a solve to the end cost far more than the search could save (air04, 1,646
// rows and 8,904 variables: 127 solves took a quarter of the run, about 30 s).
constexpr int costly_search_lp_iterations = 200;

int search_lp_iterations(const Problem& problem, const PipelineLimits& limits) {
    return walks(problem, limits) && search_is_costly(problem) ? costly_search_lp_iterations : 0;
}

// Before the prover leads, 5000 nodes at most up to 70 variables: past that, the prover's proof
// and the walk cost less than the search on most problems measured (knapsacks of 70 variables,
// p0033), and up to it the search is cheaper (SENTO2, PB7: 3500-3900 nodes, 20-27% slower when
// they walked after 2000; knapsack_55 and PB6 slower after 1000). Past 70 variables, 2000: the
// searches that end within 5000 nodes there end within 2000 too (knapsack_80 at 1993, WEISH,
// WEING; knapsack_80 was 10% slower when it walked after 1000), and the others reach their
// lead sooner (knapsack10_100 and the knapsacks of 150 variables 20-50% faster, lseu 25%,
// generalized assignment up to 2.7x). Coverings of 400 variables, 350 nodes, were 65% slower
// after 200; the work limit below keeps them above that.
long long short_search_nodes(const Problem& problem, const PipelineLimits& limits) {
    constexpr int long_search_most_n = 70;
    const long long before_lead = problem.n <= long_search_most_n ? 5000 : 2000;
    const long long most = walks(problem, limits) ? std::min(before_lead, limits.short_search_nodes)
                                                  : limits.short_search_nodes;
    return std::min(std::max(static_cast<long long>(short_search_work / search_node_work(problem)),
                             short_search_floor),
                    most);
}

// A short search that stores nothing in its first nodes mostly stores nothing in the rest of
// them either: of the 26 benchmark files whose search had stored nothing after 500 nodes, 22 ran
// to the end of their nodes without storing and left the optimum to the prover's lead, which then
// took the same nodes (generalized assignment, knapsacks of 10 rows and of 100 variables or more,
// p0282, mod008, p0033, mixed_30). Ending them at 500 took 0.42-0.93 of their CPU time (p0033
// 0.42, gap_150_s1 0.47, knapsack10_70 0.52, p0282 0.90). Of the four whose search would have
// ended within its nodes after a later first point, PB7, SENTO2 and knapsack10_60 took 0.85, 0.90
// and 0.61 with the lead, and knapsack10_80 (its search ends at 977 nodes) 1.1-1.2.
constexpr long long short_search_trial = 500;

long long short_search_trial_nodes(const Problem& problem, const PipelineLimits& limits) {
    return walks(problem, limits) ? short_search_trial : 0;
}

double search_side_work(const Solution& node, const Workspace& work, const Oracle& oracle) {
    return static_cast<double>(search_work(node, work)) +
           oracle_unit * static_cast<double>(oracle.work);
}

long long turn_budget(const Prover& prover, double search) {
    const double done = static_cast<double>(prover.nodes + prover.probe_nodes);
    const double prover_work = prover_unit * static_cast<double>(prover.work);
    const double pace = prover_work / std::max(1.0, done);
    const double left = prover_share * search - prover_work;
    const double more = pace > 0 ? left / pace : left > 0 ? done : 0;
    return prover.nodes + std::max(1LL, static_cast<long long>(std::min(more, 1e15)));
}

bool wants_oracle(const ProverLp& lp, const PipelineLimits& limits) {
    return limits.oracle_budget > 0 && lp.rows > 0 &&
           (lp.rows + 1.0) * (lp.n + 1.0) <= oracle_entry_limit;
}

int oracle_witness_slots() {
    return oracle_slots;
}

void set_oracle_policy(const Problem& problem, const ProverLp& lp, const PipelineLimits& limits,
                       Oracle& oracle) {
    oracle.budget = limits.oracle_budget;
    oracle.every = limits.oracle_every;
    oracle.start_after = oracle_start;
    oracle.node_cost = oracle_cost_scale * prover_node_work(lp) / search_node_work(problem);
    oracle.share = oracle_share;
    oracle.allowance = oracle_allowance;
    oracle.prover_unit = oracle_unit;
}

} // namespace zoip

// The program's run once the problem is in normal form. The heuristic and the prover find the
// optimum value z* in an order of their own; the fast search, started with the incumbent value
// z* + 1 and no assignment, then reaches the same first leaf of value z* as the textbook search
// from 2147483647 and stops there, since nothing better exists. Why the start value changes
// nothing, and why the stop is sound: solver/ORDER.md. When the prover gives up, the search
// starts at the best verified value + 1 and runs to its end; should the search ever miss the
// value it was promised, it runs again from 2147483647, so a defect costs time, not the answer.
//
// Most problems need neither the prover's whole tree nor its LPs: a short search from the
// value of the heuristic and the prover's root settles them. When it does not, the search and
// the prover take turns, each paused and resumed where it stood, the prover getting a share of
// the work the search has had (up to its budget), so that it cannot cost much when it does
// not help; each turn lowers the search's incumbent value to the prover's best + 1, and a
// proven optimum gives the search its stop. Once the search has run a while with a verified
// value, the prover (with the cuts of its root) also proves some of the search's subtrees empty
// (solver/oracle.cpp), where its measurements say that this costs less than searching them.
#include "solver/fast.hpp"
#include "solver/oracle.hpp"
#include "solver/prove.hpp"
#include "solver/walk.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

namespace zoip {

namespace {

// Work is counted in entries of the matrix touched: a search node passes over the rows and
// columns, a prover node costs a few pivots of its LP (rows x (n + 1) entries each).
double search_node_work(const Problem& problem) {
    return problem.n * (problem.m + 1.0);
}

double prover_node_work(const ProverLp& lp) {
    return (lp.rows + 1.0) * (lp.n + 1.0) * 8.0;
}

// The prover's share of the time, against the search's so far. A prover node costs from 2 to
// over 50 search nodes depending on the problem and its LP, which no count of entries
// foresees, so the turns are timed: when the prover cannot help, the run takes this much
// longer than the search alone.
constexpr double prover_share = 0.2;

// The prover's budget in nodes at most when it decides alone (the tests' runs without the
// short search): about the same work on every problem.
long long prover_budget(const ProverLp& lp) {
    constexpr double work_limit = 6e8;
    return lp.rows == 0 ? 0 : static_cast<long long>(work_limit / prover_node_work(lp));
}

// The prover's budget when it leads, and the walk's in all: full strength, bounded only so that
// a proof out of reach falls back to the turns.
long long lead_budget(const ProverLp& lp) {
    constexpr double work_limit = 4e9;
    return lp.rows == 0 ? 1
                        : std::max(1LL, static_cast<long long>(work_limit / prover_node_work(lp)));
}

// Whether the prover leads and the walk finds the leaf: where the rows are fewer than the
// variables. Where they are at least as many (stein27, stein45) the prover's proof costs more
// than the search it saves: measured, stein27 took 22% longer with the walk.
bool walks(const Problem& problem, const PipelineLimits& limits) {
    return limits.walk && problem.m < problem.n;
}

// The short search's nodes: about the same work on every problem, and before the prover leads
// 5000 nodes at most: past that, the prover's proof and the walk cost less than the search on
// most problems measured (knapsacks of 70 to 100 variables, p0033, lseu, mod008), and up to it
// the search is cheaper (SENTO2, PB7: 3500-3900 nodes, 20-27% slower when they walked after
// 2000; coverings of 400 variables, 350 nodes, 65% slower after 200).
long long short_search_nodes(const Problem& problem, const PipelineLimits& limits) {
    constexpr double work_limit = 5e7;
    const long long most = walks(problem, limits) ? std::min(5000LL, limits.short_search_nodes)
                                                  : limits.short_search_nodes;
    return std::min(std::max(static_cast<long long>(work_limit / search_node_work(problem)), 200LL),
                    most);
}

// The search's emptiness test: a prover node's work against a search node's (measured: about
// half of what the counts of the turns say), its share of the search's work and its first
// allowance, in search nodes, and the witnesses it keeps.
constexpr double oracle_cost_scale = 0.5;
constexpr double oracle_share = 0.3;
constexpr double oracle_allowance = 0;
constexpr int oracle_slots = 8;
// The oracle joins a search once it has run this long: a shorter one does not repay its calls.
constexpr long long oracle_start = 20000;
// Its two more copies of the prover's tableau stay small: past this many entries, no oracle.
constexpr double oracle_entry_limit = 500000;

// The prover's cuts, once made, serve the oracle's prover too: the same rows and sizes (both
// were sized by allocate_prover for this problem), so the copies reuse their storage.
void share_cuts(const Prover& prover, Oracle& oracle, const Workspace& work) {
    if (work.oracle == nullptr || !prover.pool.is_made || oracle.prover.pool.is_made)
        return;
    oracle.prover.pool = prover.pool;
    oracle.prover.lp = prover.lp;
    oracle.root_lp = prover.lp;
}

// Sets up the oracle for the search when the prover has an LP to prove with; the search then
// holds a pointer to it. False when memory runs out.
bool start_oracle(const Problem& problem, const SparseColumns& columns, const Prover& prover,
                  const PipelineLimits& limits, Oracle& oracle, Workspace& work) {
    const ProverLp& lp = prover.lp;
    if (limits.oracle_budget <= 0 || lp.rows == 0 ||
        (lp.rows + 1.0) * (lp.n + 1.0) > oracle_entry_limit)
        return true;
    if (!allocate_oracle(problem, columns, oracle_slots, oracle))
        return false;
    oracle.budget = limits.oracle_budget;
    oracle.every = limits.oracle_every;
    oracle.start_after = oracle_start;
    oracle.node_cost = oracle_cost_scale * prover_node_work(lp) / search_node_work(problem);
    oracle.share = oracle_share;
    oracle.allowance = oracle_allowance;
    work.oracle = &oracle;
    add_witness(problem, prover.best.x, prover.best.z, oracle);
    share_cuts(prover, oracle, work);
    return true;
}

// A witness of the search's oracle better than the prover's best becomes its best: a verified
// assignment, so the prover prunes with it and the search's incumbent value may come down to it.
void adopt_witness(const Oracle& oracle, Prover& prover) {
    if (oracle.best.z >= prover.best.z)
        return;
    prover.best.z = oracle.best.z;
    std::copy(oracle.best.x.begin(), oracle.best.x.end(), prover.best.x.begin());
}

// So does an assignment the search stored that beats the prover's best, once checked exactly.
void adopt_search_incumbent(const Problem& problem, const Solution& incumbent, Prover& prover) {
    if (incumbent.stored_at == 0 || incumbent.z >= prover.best.z ||
        !is_feasible_assignment(problem, incumbent.x))
        return;
    prover.best.z = incumbent.z;
    std::copy(incumbent.x.begin(), incumbent.x.begin() + problem.n + 1, prover.best.x.begin());
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The prover's budget for its next turn: the nodes (its strong branching's children included)
// that, at its pace so far, bring its time up to its share of the search's; one more at least.
long long turn_budget(const Prover& prover, double prover_seconds, double search_seconds) {
    const double done = static_cast<double>(prover.nodes + prover.probe_nodes);
    const double pace = prover_seconds / std::max(1.0, done);
    const double left = prover_share * search_seconds - prover_seconds;
    const double more = pace > 0 ? left / pace : left > 0 ? done : 0;
    return prover.nodes + std::max(1LL, static_cast<long long>(std::min(more, 1e15)));
}

void add_oracle_stats(const Oracle& oracle, PipelineStats& stats) {
    stats.oracle_calls = oracle.calls;
    stats.oracle_fathoms = oracle.fathoms;
    stats.oracle_witnesses = oracle.found;
    stats.oracle_nodes = oracle.nodes;
}

// What the search's own tests did: propagation's fathoms and the LPs of its surrogate rows.
void add_search_stats(const Workspace& work, PipelineStats& stats) {
    stats.propagation_fathoms += work.propagation.fathoms;
    stats.lp_solves += work.lp.solves;
    stats.warm_lp_solves += work.lp.warm_solves;
}

// The prover's turn: problem.slack holds the search's slacks, which it keeps aside while the
// prover's own (kept aside between turns) are in place. Adds to the statistics.
ProofStatus prover_turn(Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                        Prover& prover, bool is_first, std::vector<int>& search_slack,
                        std::vector<int>& prover_slack, PipelineStats& stats) {
    const long long before = prover.nodes;
    std::copy(problem.slack.begin(), problem.slack.end(), search_slack.begin());
    if (!is_first)
        std::copy(prover_slack.begin(), prover_slack.end(), problem.slack.begin());
    const ProofStatus proof = is_first ? prove_optimum(problem, columns, heuristic, prover)
                                       : continue_proof(problem, columns, heuristic, prover);
    std::copy(problem.slack.begin(), problem.slack.end(), prover_slack.begin());
    std::copy(search_slack.begin(), search_slack.end(), problem.slack.begin());
    stats.prover_nodes += prover.nodes - before;
    return proof;
}

} // namespace

bool run_pipeline(Problem& problem, Solution& node, Solution& incumbent, PipelineStats& stats,
                  const PipelineLimits& limits) {
    SparseColumns columns;
    Heuristic heuristic;
    Prover prover;
    Workspace work;
    Oracle oracle;
    Walk walk;
    std::vector<int> search_slack;
    std::vector<int> prover_slack;
    if (problem.n <= limits.fast_search_only_n) {
        if (!allocate_workspace(problem, work))
            return false;
        fast_search(problem, node, incumbent, work);
        stats.search_nodes = node.evaluated;
        stats.last_incumbent_node = incumbent.stored_at;
        add_search_stats(work, stats);
        return true;
    }
    if (!build_sparse_columns(problem, columns) || !allocate_heuristic(problem, heuristic) ||
        !allocate_prover(problem, prover) || !allocate_workspace(problem, work) ||
        !allocate_warm_lp(problem, limits.search_lp, work.lp) || !try_allocate([&] {
            search_slack.resize(problem.slack.size());
            prover_slack.resize(problem.slack.size());
            prover.best.x.resize(problem.n + 1);
        }))
        return false;
    improve_from(problem, columns, heuristic, nullptr, prover.best);
    stats.start_value = prover.best.z;
    // The prover's root alone: its LP rounded into an assignment, and sometimes the proof.
    prover.budget = 1;
    const Clock::time_point root_start = Clock::now();
    ProofStatus proof =
        prover_turn(problem, columns, heuristic, prover, true, search_slack, prover_slack, stats);
    double prover_seconds = seconds_since(root_start);
    double search_seconds = 0;
    incumbent.z = prover.best.z == no_value ? no_value : prover.best.z + 1;

    // Turns: the search, then the prover up to its share of the time, until one of them is done.
    long long turn_nodes = short_search_nodes(problem, limits);
    bool is_started = false;
    bool is_complete = false;
    // The tests' calls at every k-th node start with the short search itself.
    bool is_oracle_started = limits.oracle_every > 0;
    if (is_oracle_started && !start_oracle(problem, columns, prover, limits, oracle, work))
        return false;
    while (proof == ProofStatus::unknown && limits.short_search_nodes > 0 && !is_complete) {
        // The oracle joins after the short search: most problems end within it, and need
        // neither its memory nor the time to set it up.
        if (is_started && !is_oracle_started) {
            is_oracle_started = true;
            if (!start_oracle(problem, columns, prover, limits, oracle, work))
                return false;
        }
        const long long limit = node.evaluated + turn_nodes;
        resume_oracle_clock(oracle);
        const Clock::time_point search_start = Clock::now();
        is_complete =
            is_started ? resume_fast_search(problem, node, incumbent, work, no_search_stop, limit)
                       : fast_search_until(problem, node, incumbent, work, no_search_stop, limit);
        if (!is_started)
            stats.short_search_nodes = node.evaluated;
        is_started = true;
        // The oracle's calls are the search's time: what they save in search nodes would
        // otherwise starve the prover of its share.
        search_seconds += seconds_since(search_start);
        adopt_witness(oracle, prover);
        adopt_search_incumbent(problem, incumbent, prover);
        if (is_complete)
            break;
        // The prover leads once the short search is done and a value is verified: its whole
        // budget, keeping witnesses. Without a value it has only feasibility to settle, which
        // the search's own tests settle far more cheaply: the turns go on until there is one.
        const bool leads =
            walks(problem, limits) && prover.points == nullptr && prover.best.z != no_value;
        if (leads && !allocate_walk(problem, walk))
            return false;
        prover.points = leads ? &walk.points : prover.points;
        prover.budget = leads ? prover.nodes + lead_budget(prover.lp)
                              : turn_budget(prover, prover_seconds, search_seconds);
        const Clock::time_point prover_start = Clock::now();
        proof = prover_turn(problem, columns, heuristic, prover, false, search_slack, prover_slack,
                            stats);
        prover_seconds += seconds_since(prover_start);
        share_cuts(prover, oracle, work);
        if (prover.best.z != no_value && prover.best.z + 1 < incumbent.z) {
            incumbent.z = prover.best.z + 1;
            add_witness(problem, prover.best.x, prover.best.z, oracle);
        }
        turn_nodes *= 2;
    }
    // Without the short search the prover decides alone, with its whole budget.
    if (proof == ProofStatus::unknown && limits.short_search_nodes == 0) {
        if (walks(problem, limits) && !allocate_walk(problem, walk))
            return false;
        prover.points = walks(problem, limits) ? &walk.points : nullptr;
        prover.budget = std::max(prover_budget(prover.lp), 1LL);
        proof = prover_turn(problem, columns, heuristic, prover, false, search_slack, prover_slack,
                            stats);
        share_cuts(prover, oracle, work);
    }
    stats.proof = proof;
    stats.proven_value = prover.best.z;
    const int best = prover.best.z;
    if (best != no_value && best + 1 < incumbent.z)
        add_witness(problem, prover.best.x, best, oracle);
    // With the optimum proven, the walk finds the leaf; when it gives up, the search does.
    if (walks(problem, limits) && proof == ProofStatus::optimal && allocate_walk(problem, walk) &&
        walk_to_first_leaf(problem, columns, prover,
                           limits.walk_budget > 0 ? limits.walk_budget : lead_budget(prover.lp),
                           walk, incumbent, stats)) {
        clear_stack(node);
        stats.search_nodes = node.evaluated;
        stats.stopped_early = true;
        add_oracle_stats(oracle, stats);
        add_search_stats(work, stats);
        return true;
    }
    prover = Prover{};
    if (proof == ProofStatus::infeasible) {
        clear_stack(node);
        incumbent.z = no_value;
        add_oracle_stats(oracle, stats);
        add_search_stats(work, stats);
        return true;
    }

    // A leaf up to a verified value exists: any start above it ends with the same assignment,
    // and with the optimum proven, the search may stop at its first leaf of that value.
    const int stop_at = proof == ProofStatus::optimal ? best : no_search_stop;
    if (best != no_value && best + 1 < incumbent.z)
        incumbent.z = best + 1;
    resume_oracle_clock(oracle);
    if (is_started && !is_complete && incumbent.z <= stop_at)
        clear_stack(node);
    else if (is_started && !is_complete)
        resume_fast_search(problem, node, incumbent, work, stop_at);
    else if (!is_started)
        fast_search_until(problem, node, incumbent, work, stop_at);
    stats.search_nodes = node.evaluated;
    // A leaf below a proven optimum would be a defect of the prover, and its stop unsound.
    const bool is_met = proof == ProofStatus::optimal ? incumbent.z == best : incumbent.z <= best;
    stats.stopped_early = proof == ProofStatus::optimal && is_met;
    add_oracle_stats(oracle, stats);
    add_search_stats(work, stats);
    if (is_met || best == no_value) {
        stats.last_incumbent_node = incumbent.stored_at;
        return true;
    }
    // The search found no leaf up to the verified value: a defect, but not a wrong answer. The
    // full search runs without the oracle.
    stats.fell_back = true;
    free_workspace(work);
    if (!allocate_workspace(problem, work))
        return false;
    incumbent.z = no_value;
    fast_search(problem, node, incumbent, work);
    stats.search_nodes = node.evaluated;
    stats.last_incumbent_node = incumbent.stored_at;
    add_search_stats(work, stats);
    return true;
}

} // namespace zoip

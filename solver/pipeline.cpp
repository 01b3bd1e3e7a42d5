// The program's run once the problem is in normal form. The heuristic and the prover find the
// optimum value z* in an order of their own; the fast search, started with the incumbent value
// z* + 1 and no assignment, then reaches the same first leaf of value z* as the textbook search
// from 2147483647 and stops there, since nothing better exists. Why the start value changes
// nothing, and why the stop is sound: solver/ORDER.md. When the prover gives up, the search
// starts at the best verified value + 1 and runs to its end; should the search ever miss the
// value it was promised, it runs again from 2147483647, so a defect costs time, not the answer.
//
// Most problems need neither the prover's whole tree nor its LPs: a short search from the
// value of the heuristic and the prover's root settles them, and only when it runs out of
// nodes does the prover get its full budget.
#include "solver/fast.hpp"
#include "solver/prove.hpp"

#include <algorithm>

namespace zoip {

namespace {

// The prover's budget in nodes: about the same work on every problem (a second or so), each
// node costing a few pivots of its LP.
long long prover_budget(const ProverLp& lp) {
    constexpr double work_limit = 6e8;
    const double per_node = (lp.rows + 1.0) * (lp.width + 1.0) * 4.0;
    return lp.rows == 0 ? 0 : static_cast<long long>(std::max(1000.0, work_limit / per_node));
}

// The short search's nodes: about the same work on every problem, each node costing a pass
// over the rows and columns.
long long short_search_nodes(const Problem& problem, const PipelineLimits& limits) {
    constexpr double work_limit = 5e7;
    const double per_node = problem.n * (problem.m + 1.0);
    return std::clamp(static_cast<long long>(work_limit / per_node), 200LL,
                      limits.short_search_nodes);
}

// The fast search from `start` (no assignment), stopped at the first leaf of value `stop_at`
// or after `nodes` more nodes; `is_complete` tells whether it ran to its end (or its stop).
bool search_from(Problem& problem, Solution& node, Solution& incumbent, int start, int stop_at,
                 long long nodes, bool& is_complete) {
    Workspace work;
    if (!allocate_workspace(problem, work))
        return false;
    incumbent.z = start;
    const long long limit = nodes == no_node_limit ? no_node_limit : node.evaluated + nodes;
    is_complete = fast_search(problem, node, incumbent, work, stop_at, limit);
    free_workspace(work);
    return true;
}

// Runs the prover from its root with `budget` nodes; adds to the statistics.
ProofStatus prove_with(Problem& problem, const SparseColumns& columns, Heuristic& heuristic,
                       Prover& prover, long long budget, PipelineStats& stats) {
    prover.budget = budget;
    const ProofStatus proof = prove_optimum(problem, columns, heuristic, prover);
    stats.prover_nodes += prover.nodes;
    return proof;
}

} // namespace

bool run_pipeline(Problem& problem, Solution& node, Solution& incumbent, PipelineStats& stats,
                  const PipelineLimits& limits) {
    SparseColumns columns;
    Heuristic heuristic;
    Prover prover;
    if (!build_sparse_columns(problem, columns) || !allocate_heuristic(problem, heuristic) ||
        !allocate_prover(problem, prover))
        return false;
    improve_from(problem, columns, heuristic, nullptr, prover.best);
    stats.start_value = prover.best.z;
    // The prover's root alone: its LP rounded into an assignment, and sometimes the proof.
    ProofStatus proof = prove_with(problem, columns, heuristic, prover, 1, stats);
    bool is_complete = false;
    if (proof == ProofStatus::unknown && limits.short_search_nodes > 0) {
        const int start = prover.best.z == no_value ? no_value : prover.best.z + 1;
        if (!search_from(problem, node, incumbent, start, no_search_stop,
                         short_search_nodes(problem, limits), is_complete))
            return false;
        stats.short_search_nodes = node.evaluated;
    }
    if (proof == ProofStatus::unknown && !is_complete)
        proof = prove_with(problem, columns, heuristic, prover, prover_budget(prover.lp), stats);
    stats.proof = proof;
    stats.proven_value = prover.best.z;
    const int best = prover.best.z;
    prover = Prover{};
    if (proof == ProofStatus::infeasible) {
        incumbent.z = no_value;
        return true;
    }

    const bool is_known = best != no_value;
    const int start = is_known ? best + 1 : no_value;
    if (!is_complete) {
        const int stop_at = proof == ProofStatus::optimal ? best : no_search_stop;
        if (!search_from(problem, node, incumbent, start, stop_at, no_node_limit, is_complete))
            return false;
    }
    stats.search_nodes = node.evaluated;
    // A leaf below a proven optimum would be a defect of the prover, and its stop unsound.
    const bool is_met =
        proof == ProofStatus::optimal ? incumbent.z == best : !is_known || incumbent.z < start;
    stats.stopped_early = proof == ProofStatus::optimal && is_met;
    if (is_met) {
        stats.last_incumbent_node = incumbent.stored_at;
        return true;
    }
    // The search found no leaf below the verified value: a defect, but not a wrong answer.
    stats.fell_back = true;
    if (!search_from(problem, node, incumbent, no_value, no_search_stop, no_node_limit,
                     is_complete))
        return false;
    stats.search_nodes = node.evaluated;
    stats.last_incumbent_node = incumbent.stored_at;
    return true;
}

} // namespace zoip

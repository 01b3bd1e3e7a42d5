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
// (solver/fast/oracle.cpp), where its measurements say that this costs less than searching them.
//
// Where the rows are fewer than the variables, the prover leads instead once the short search
// (at most 5000 nodes there) is done and a value is verified (or as soon as one of its turns
// verifies the first): one turn with its whole budget, keeping the points of its best value it
// meets as witnesses; with the optimum proven, the walk (walk.cpp) goes from the root to the
// textbook's first leaf of that value, and the run ends there. When the lead does not prove,
// the turns go on; when the walk gives up, the search from the proven value + 1 with its stop
// runs as above.
//
// run_pipeline reads as the ladder of these steps; how much work each phase may take is
// policy.cpp's, and the statistics are filled once, at the end (fill_stats).
#include "solver/pipeline/pipeline.hpp"
#include "solver/progress.hpp"

#include <algorithm>
#include <vector>

namespace zoip {

namespace {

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
bool start_oracle(const Problem& problem, const Matrix& matrix, const Prover& prover,
                  const PipelineLimits& limits, Oracle& oracle, Workspace& work) {
    if (!wants_oracle(prover.lp, limits))
        return true;
    if (!allocate_oracle(problem, matrix, oracle_witness_slots(), oracle))
        return false;
    set_oracle_policy(problem, prover.lp, limits, oracle);
    oracle.search = &work;
    work.oracle = &oracle;
    oracle.prover.progress = work.progress;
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
    prover.found_at = -1;
    std::copy(oracle.best.x.begin(), oracle.best.x.end(), prover.best.x.begin());
}

// So does an assignment the search stored that beats the prover's best, once checked exactly.
void adopt_search_incumbent(const Problem& problem, const Solution& incumbent, Prover& prover) {
    if (incumbent.stored_at == 0 || incumbent.z >= prover.best.z ||
        !is_feasible_assignment(problem, incumbent.x))
        return;
    prover.best.z = incumbent.z;
    prover.found_at = -1;
    std::copy(incumbent.x.begin(), incumbent.x.begin() + problem.n + 1, prover.best.x.begin());
}

// The prover's turn, from its root or from where it paused. It reads the problem only (its
// node's slacks are its own), so the search's state stays as it was. Counts its nodes and
// work.
ProofStatus prover_turn(const Problem& problem, PipelineRun& run, bool is_first) {
    Prover& prover = run.prover;
    const long long before = prover.nodes;
    const long long work_before = is_first ? 0 : prover.work;
    enter_phase(prover.progress, Phase::prover, prover.best.z);
    const ProofStatus proof =
        is_first ? prove_optimum(problem, run.work.matrix.by_column, run.heuristic, prover)
                 : continue_proof(problem, run.work.matrix.by_column, run.heuristic, prover);
    run.prover_nodes += prover.nodes - before;
    run.prover_work += prover.work - work_before;
    return proof;
}

// What the search's own tests did so far: propagation's fathoms and the LPs of its surrogate
// rows, kept before a workspace is freed.
void tally_search(const Workspace& work, PipelineRun& run) {
    run.propagation_fathoms += work.propagation.fathoms;
    run.lp_solves += work.lp.solves;
    run.warm_lp_solves += work.lp.warm_solves;
}

// Up to fast_search_only_n variables the fast search alone runs: it is done before the
// heuristic and the prover would start.
bool run_fast_search_alone(Problem& problem, Solution& node, Solution& incumbent,
                           PipelineRun& run) {
    if (!allocate_workspace(problem, run.work))
        return false;
    enter_phase(run.progress, Phase::search, no_value);
    fast_search(problem, node, incumbent, run.work);
    return true;
}

bool allocate_run(const Problem& problem, const PipelineLimits& limits, PipelineRun& run) {
    if (!allocate_workspace(problem, run.work) ||
        !allocate_heuristic(problem, run.work.matrix.by_column, run.heuristic) ||
        !allocate_prover(problem, run.work.matrix, run.prover) ||
        !allocate_warm_lp(problem, limits.search_lp, run.work) ||
        !try_allocate([&] { run.prover.best.x.resize(problem.n + 1); }))
        return false;
    run.work.lp.warm.iteration_cap = search_lp_iterations(problem, limits);
    return true;
}

// The heuristic, then the prover's root alone: its LP rounded into an assignment, and
// sometimes the proof. The search starts from the best verified value + 1.
void start_from_root(Problem& problem, Solution& incumbent, PipelineRun& run) {
    Prover& prover = run.prover;
    prover.progress = run.progress;
    enter_phase(run.progress, Phase::heuristic, no_value);
    improve_from(problem, run.work.matrix.by_column, run.heuristic, nullptr, prover.best);
    run.start_value = prover.best.z;
    prover.budget = 1;
    run.proof = prover_turn(problem, run, true);
    incumbent.z = prover.best.z == no_value ? no_value : prover.best.z + 1;
    run.turn_nodes = short_search_nodes(problem, *run.limits);
}

// The search's first turn, the short search: it ends after its trial nodes when it has stored
// no assignment by then, else at `limit`.
void short_search(Problem& problem, Solution& node, Solution& incumbent, PipelineRun& run,
                  long long limit) {
    const long long trial = short_search_trial_nodes(problem, *run.limits);
    const int start = incumbent.z;
    run.is_complete =
        fast_search_until(problem, node, incumbent, run.work, no_search_stop,
                          trial > 0 ? std::min(limit, node.evaluated + trial) : limit);
    if (!run.is_complete && node.evaluated < limit && incumbent.z != start)
        run.is_complete =
            resume_fast_search(problem, node, incumbent, run.work, no_search_stop, limit);
}

// One turn of the search, resumed where it paused, up to turn_nodes more nodes; then what it
// and its oracle found becomes the prover's. The oracle joins after the short search: most
// problems end within it, and need neither its memory nor the time to set it up. False when
// memory runs out.
bool search_turn(Problem& problem, Solution& node, Solution& incumbent, PipelineRun& run) {
    if (run.is_started && !run.is_oracle_started) {
        run.is_oracle_started = true;
        if (!start_oracle(problem, run.work.matrix, run.prover, *run.limits, run.oracle, run.work))
            return false;
    }
    const long long limit = node.evaluated + run.turn_nodes;
    enter_phase(run.progress, Phase::search, run.prover.best.z);
    if (run.is_started) {
        run.is_complete =
            resume_fast_search(problem, node, incumbent, run.work, no_search_stop, limit);
    } else {
        short_search(problem, node, incumbent, run, limit);
        run.short_search_nodes = node.evaluated;
    }
    run.is_started = true;
    adopt_witness(run.oracle, run.prover);
    adopt_search_incumbent(problem, incumbent, run.prover);
    return true;
}

// The prover leads once the short search is done and a value is verified, where the walk
// follows (walks): this once its whole budget, keeping every point of its best value as a
// witness. Without a value it has only feasibility to settle, which the search's own tests
// settle far more cheaply: the turns go on until there is one, except where a search node
// costs too much for that (search_is_costly). False when memory runs out.
bool take_lead(const Problem& problem, PipelineRun& run, bool& leads) {
    Prover& prover = run.prover;
    leads = walks(problem, *run.limits) && prover.points == nullptr &&
            (prover.best.z != no_value || search_is_costly(problem));
    if (!leads)
        return true;
    if (!allocate_walk(problem, run.walk))
        return false;
    prover.points = &run.walk.points;
    return true;
}

// One turn of the prover, up to its share of the search's work (or its whole budget when it
// takes the lead); its best lowers the search's incumbent value. False when memory runs out.
bool prover_turn_after_search(Problem& problem, const Solution& node, Solution& incumbent,
                              PipelineRun& run) {
    Prover& prover = run.prover;
    bool leads = false;
    if (!take_lead(problem, run, leads))
        return false;
    prover.budget = leads ? prover.nodes + lead_budget(prover.lp)
                          : turn_budget(prover, search_side_work(node, run.work, run.oracle));
    run.proof = prover_turn(problem, run, false);
    // A turn that verified the first value (its root's cuts and heuristics, mostly) leads at once,
    // where the next search turn would only delay the lead (mitre: 12,400 search nodes, 19 s).
    if (!leads && run.proof == ProofStatus::unknown && prover.best.z != no_value) {
        if (!take_lead(problem, run, leads))
            return false;
        if (leads) {
            prover.budget = prover.nodes + lead_budget(prover.lp);
            run.proof = prover_turn(problem, run, false);
        }
    }
    share_cuts(prover, run.oracle, run.work);
    if (prover.best.z != no_value && prover.best.z + 1 < incumbent.z) {
        incumbent.z = prover.best.z + 1;
        add_witness(problem, prover.best.x, prover.best.z, run.oracle);
    }
    run.turn_nodes *= 2;
    return true;
}

// Turns of the search and the prover until one of them is done. The tests' calls at every
// k-th node start with the short search itself. False when memory runs out.
bool take_turns(Problem& problem, Solution& node, Solution& incumbent, PipelineRun& run) {
    run.is_oracle_started = run.limits->oracle_every > 0;
    if (run.is_oracle_started &&
        !start_oracle(problem, run.work.matrix, run.prover, *run.limits, run.oracle, run.work))
        return false;
    while (run.proof == ProofStatus::unknown && run.limits->short_search_nodes > 0 &&
           !run.is_complete) {
        if (!search_turn(problem, node, incumbent, run))
            return false;
        if (run.is_complete)
            break;
        if (!prover_turn_after_search(problem, node, incumbent, run))
            return false;
    }
    return true;
}

// Without the short search the prover decides alone, with its whole budget, keeping its
// witnesses where the walk follows. False when memory runs out.
bool prove_alone(Problem& problem, PipelineRun& run) {
    if (run.proof != ProofStatus::unknown || run.limits->short_search_nodes != 0)
        return true;
    const bool keeps = walks(problem, *run.limits);
    if (keeps && !allocate_walk(problem, run.walk))
        return false;
    run.prover.points = keeps ? &run.walk.points : nullptr;
    run.prover.budget = std::max(prover_budget(run.prover.lp), 1LL);
    run.proof = prover_turn(problem, run, false);
    share_cuts(run.prover, run.oracle, run.work);
    return true;
}

// With the optimum proven, the walk finds the leaf (walk.cpp); when it gives up (its budget
// out, or no memory for it), the search from z* + 1 does, as without it. Needs the prover.
void walk_to_leaf(Problem& problem, Solution& node, Solution& incumbent, PipelineRun& run) {
    const Prover& prover = run.prover;
    if (!walks(problem, *run.limits) || run.proof != ProofStatus::optimal ||
        !allocate_walk(problem, run.walk))
        return;
    enter_phase(run.progress, Phase::walk, prover.best.z, prover.best.z);
    const long long budget =
        run.limits->walk_budget > 0 ? run.limits->walk_budget : walk_budget(prover.lp);
    if (!walk_to_first_leaf(problem, run.work.matrix.by_column, run.prover, budget, run.walk,
                            incumbent))
        return;
    clear_stack(node);
    run.stopped_early = true;
}

// The prover's last word: its best becomes the oracle's witness and the search's bound, and
// its memory goes.
void end_proof(const Problem& problem, const Solution& incumbent, PipelineRun& run) {
    run.best = run.prover.best.z;
    run.root_value = run.prover.root_best;
    run.best_found_at = run.prover.found_at;
    if (run.best != no_value && run.best + 1 < incumbent.z)
        add_witness(problem, run.prover.best.x, run.best, run.oracle);
    run.prover = Prover{};
}

// A leaf up to a verified value exists: any start above it ends with the same assignment,
// and with the optimum proven, the search may stop at its first leaf of that value.
void finish_search(Problem& problem, Solution& node, Solution& incumbent, PipelineRun& run) {
    const int best = run.best;
    const int stop_at = run.proof == ProofStatus::optimal ? best : no_search_stop;
    if (best != no_value && best + 1 < incumbent.z)
        incumbent.z = best + 1;
    enter_phase(run.progress, run.proof == ProofStatus::optimal ? Phase::walk : Phase::search, best,
                stop_at);
    if (run.is_started && !run.is_complete && incumbent.z <= stop_at)
        clear_stack(node);
    else if (run.is_started && !run.is_complete)
        resume_fast_search(problem, node, incumbent, run.work, stop_at);
    else if (!run.is_started)
        fast_search_until(problem, node, incumbent, run.work, stop_at);
    // A leaf below a proven optimum would be a defect of the prover, and its stop unsound.
    const bool is_met =
        run.proof == ProofStatus::optimal ? incumbent.z == best : incumbent.z <= best;
    run.stopped_early = run.proof == ProofStatus::optimal && is_met;
    run.is_missed = !is_met && best != no_value;
}

// The search found no leaf up to the verified value: a defect, but not a wrong answer. The
// full search runs again from 2147483647, without the oracle. False when memory runs out.
bool fall_back(Problem& problem, Solution& node, Solution& incumbent, PipelineRun& run) {
    run.fell_back = true;
    tally_search(run.work, run);
    free_workspace(run.work);
    if (!allocate_workspace(problem, run.work))
        return false;
    run.work.progress = run.progress;
    incumbent.z = no_value;
    fast_search(problem, node, incumbent, run.work);
    return true;
}

void fill_stats(const PipelineRun& run, const Solution& node, const Solution& incumbent,
                PipelineStats& stats) {
    stats.start_value = run.start_value;
    stats.proof = run.proof;
    stats.proven_value = run.best;
    stats.prover_nodes = run.prover_nodes;
    stats.prover_work = run.prover_work;
    stats.root_value = run.root_value;
    stats.best_found_at = run.best_found_at;
    stats.short_search_nodes = run.short_search_nodes;
    stats.search_nodes = node.evaluated;
    stats.last_incumbent_node = incumbent.stored_at;
    stats.stopped_early = run.stopped_early;
    stats.fell_back = run.fell_back;
    stats.oracle_calls = run.oracle.calls;
    stats.oracle_fathoms = run.oracle.fathoms;
    stats.oracle_witnesses = run.oracle.found;
    stats.oracle_nodes = run.oracle.nodes;
    stats.oracle_work = run.oracle.work;
    stats.propagation_fathoms = run.propagation_fathoms + run.work.propagation.fathoms;
    stats.lp_solves = run.lp_solves + run.work.lp.solves;
    stats.warm_lp_solves = run.warm_lp_solves + run.work.lp.warm_solves;
    stats.search_work = search_work(node, run.work);
    stats.walked = run.walk.is_leaf;
    stats.walk_steps = run.walk.steps;
    stats.walk_calls = run.walk.calls;
    stats.walk_nodes = run.walk.nodes;
    stats.walk_bound_cuts = run.walk.bound_cuts;
}

} // namespace

bool run_pipeline(Problem& problem, Solution& node, Solution& incumbent, PipelineStats& stats,
                  const PipelineLimits& limits, Progress* progress) {
    PipelineRun run;
    run.limits = &limits;
    run.progress = progress;
    run.work.progress = progress;
    if (problem.n <= limits.fast_search_only_n) {
        if (!run_fast_search_alone(problem, node, incumbent, run))
            return false;
        fill_stats(run, node, incumbent, stats);
        return true;
    }
    if (!allocate_run(problem, limits, run))
        return false;
    start_from_root(problem, incumbent, run);
    if (!take_turns(problem, node, incumbent, run))
        return false;
    if (!prove_alone(problem, run))
        return false;
    walk_to_leaf(problem, node, incumbent, run);
    end_proof(problem, incumbent, run);
    if (run.proof == ProofStatus::infeasible) {
        clear_stack(node);
        incumbent.z = no_value;
    } else if (!run.walk.is_leaf) {
        finish_search(problem, node, incumbent, run);
        if (run.is_missed && !fall_back(problem, node, incumbent, run))
            return false;
    }
    fill_stats(run, node, incumbent, stats);
    return true;
}

} // namespace zoip

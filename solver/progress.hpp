// What a run tells a watcher while it works: the phase, the nodes of its trees, the best
// verified value and the bound proven so far. The solver counts work and never reads a clock:
// its loops call the watcher every so many nodes, and the watcher decides whether to show
// anything (the program's driver draws a status line on a terminal). Without a watcher a loop
// pays one test of a null pointer per node.
#pragma once

#include "solver/solver.hpp"
#include "solver/wide.hpp"

namespace zoip {

// The steps of a run, in the order the pipeline takes them: the heuristic, the prover's tree,
// the search before the optimum is proven and the walk to the first leaf of the proven optimum.
enum class Phase : unsigned char { heuristic, prover, search, walk };

struct Progress;

// The watcher's function: reads the record (and its own context); changes nothing else.
using ProgressReport = void (*)(const Progress& progress);

// The record the solver keeps up to date and hands to the watcher. Values are those of the
// normal form (minimise): the watcher turns them into the file's sense.
struct Progress {
    ProgressReport report = nullptr; // called at each report; never null in a record given
    void* context = nullptr;         // the watcher's own; the solver leaves it alone
    Phase phase = Phase::heuristic;
    long long search_nodes = 0;  // nodes the search has evaluated so far
    long long prover_nodes = 0;  // nodes of the prover's tree so far
    int best = no_value;         // the best verified value; no_value while none is known
    int bound = no_search_stop;  // no feasible assignment has a smaller value
    long long search_mask = 255; // the search reports when its node count & this is 0
    long long prover_mask = 3;   // the prover likewise
};

// The reports' intervals for a problem of n variables and m rows, in counted work: about 2^20
// entries of the matrix between two reports, where a search node passes over n (m + 1) of them
// and a prover node solves an LP of (m + 1) (n + 1) a few times; powers of two.
inline void set_report_intervals(Progress& progress, int n, int m) {
    const auto mask = [](double node_work) {
        long long every = 1;
        while (every < (1LL << 20) && static_cast<double>(every) * 2 * node_work <= 1 << 20)
            every *= 2;
        return every - 1;
    };
    progress.search_mask = mask((n + 1.0) * (m + 1.0));
    progress.prover_mask = mask((n + 1.0) * (m + 1.0) * 8);
}

// Long work between the nodes (the prover's rounds of cuts): lets the watcher see the time.
inline void report_work(Progress* progress) {
    if (progress != nullptr)
        progress->report(*progress);
}

// A new phase, or figures that changed at a step of the pipeline: told at once.
inline void enter_phase(Progress* progress, Phase phase, int best, int bound = no_search_stop) {
    if (progress == nullptr)
        return;
    progress->phase = phase;
    progress->best = best < progress->best ? best : progress->best;
    progress->bound = bound > progress->bound ? bound : progress->bound;
    progress->report(*progress);
}

// At every node of the search: every search_mask + 1 nodes, the count and an incumbent
// it has stored (one it was only given as a value is not a verified assignment).
inline void count_search_node(Progress* progress, const Solution& node, const Solution& incumbent) {
    if (progress == nullptr || (node.evaluated & progress->search_mask) != 0) [[likely]]
        return;
    progress->search_nodes = node.evaluated;
    if (incumbent.stored_at != 0 && incumbent.z < progress->best)
        progress->best = incumbent.z;
    progress->report(*progress);
}

// At every node of a prover's tree: every prover_mask + 1 nodes, the count and its best.
// The search's emptiness tests run a prover of their own, on a subtree, with a value for its
// best that no assignment backs: its reports only say that the run goes on.
inline void count_prover_node(Progress* progress, long long nodes, int best) {
    if (progress == nullptr || (nodes & progress->prover_mask) != 0) [[likely]]
        return;
    if (progress->phase == Phase::prover) {
        progress->prover_nodes = nodes;
        progress->best = best < progress->best ? best : progress->best;
    }
    progress->report(*progress);
}

// A bound proven at the root of the pipeline's prover, of value z: every completion better than its
// best costs at least z + t, t the least in [0, gap] with scale t >= value (the exact bound,
// scaled). So the optimum is at least the smaller of that and the best.
inline void prove_bound(Progress& progress, long long z, Wide value, long long scale, long long gap,
                        int best) {
    if (progress.phase != Phase::prover)
        return;
    long long low = 0;
    long long high = scale > 0 ? gap : 0;
    while (low < high) {
        const long long mid = low + (high - low) / 2;
        if (wide_less(wide_product(scale, mid), value))
            low = mid + 1;
        else
            high = mid;
    }
    const long long proven = z + low < best ? z + low : best;
    if (proven > progress.bound && proven < no_value)
        progress.bound = static_cast<int>(proven);
}

} // namespace zoip

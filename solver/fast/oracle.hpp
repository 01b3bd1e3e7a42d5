// The fast search's emptiness test by the prover: at some open nodes, the prover's tree rooted
// at the node's fixings looks, under a node budget, for a feasible completion of value below
// the search's incumbent value. When it proves that there is none, the node is fathomed, as by
// every other sound test (solver/ORDER.md): the search meets the same leaves in the same order.
// When it finds one, that completion is kept as a witness: a node whose fixings agree with a
// witness below the incumbent value holds it, so the search must enter that subtree anyway, and
// the test is skipped there.
#pragma once

#include "solver/fast/fast.hpp"
#include "solver/prover/prover.hpp"

#include <vector>

namespace zoip {

// The oracle's state: its own prover, the witnesses, the share of the work it may take, and
// its statistics. Sized once by allocate_oracle; the search allocates nothing.
struct Oracle {
    Prover prover;                          // its own stack and LP, apart from the pipeline's
    ProverLp root_lp;                       // the LP as the last call's root left it
    const SparseColumns* columns = nullptr; // the problem's non-zeros by column
    int slots = 0;                          // witnesses kept at most
    std::vector<int> witness;               // slot k: x[0..n] at k (n + 1)
    std::vector<int> witness_z;             // [k] its value, no_value for an empty slot
    int next_slot = 0;                      // the slot the next witness replaces
    Feasible best;                          // the best witness found, for the pipeline
    long long budget = 0;                   // prover nodes per call at most
    double node_cost = 1;                   // a prover node's work, in search nodes: first
                                            //   from the matrix's size, then as counted
    const Workspace* search = nullptr;      // the search it serves, for its counted work
    double prover_unit = 1;                 // a unit of the prover's counted work in the
                                            //   search's units
    long long work = 0;                     // its calls' counted work (Prover::work)
    double share = 0;                       // its work at most share x the search's nodes,
    double allowance = 0;                   //   plus the nodes it saved, plus this
    double saved = 0;                       // search nodes its fathoms saved, as measured
    long long every = 0;                    // tests: a call at every k-th open node (0: off)
    long long start_after = 0;              // no call before the search has this many nodes
    // What the oracle measured per depth d of the search, as moving averages:
    std::vector<double> subtree_work;       // [d] the search's nodes in a subtree it entered
    std::vector<double> call_nodes;         // [d] the prover nodes of a call
    std::vector<double> empty_rate;         // [d] the share of calls that proved emptiness
    std::vector<unsigned char> is_measured; // [d] bit 1: subtree_work, bit 2: the calls
    std::vector<long long> visits;          // [d] open nodes the oracle saw there
    std::vector<long long> entered_at;      // [d] node.evaluated at the node being measured
    std::vector<unsigned char> is_tracked;  // [d] a node there is being measured
    int tracked_end = 0;                    // no depth from here on is tracked
    long long calls = 0;                    // statistics: provers run
    long long fathoms = 0;                  // of which proved the subtree empty
    long long found = 0;                    // of which found a witness
    long long nodes = 0;                    // their prover nodes in all
};

// Sizes the oracle for the problem in normal form, with `slots` witnesses. False when memory
// runs out.
bool allocate_oracle(const Problem& problem, const SparseColumns& columns, int slots,
                     Oracle& oracle);

// Keeps the verified assignment x[1..n] of value z as a witness.
void add_witness(const Problem& problem, const std::vector<int>& x, int z, Oracle& oracle);

} // namespace zoip

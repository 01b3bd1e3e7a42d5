// The oracle's node step: whether to test the node, the test by the prover, and what its
// outcome leaves behind. The test is exact, as every pruning decision of the prover is; a
// witness is checked exactly by the prover before it counts.
//
// The test pays where the prover proves a subtree empty in less work than the search spends
// there, which depends on the problem and on the depth. So the oracle measures, per depth, the
// search's nodes in the subtrees it enters untested, and the prover nodes and outcomes of its
// calls; it calls at a depth while a call's expected saving exceeds its expected cost by a
// margin. A depth it calls at still leaves one visit in every power of two to the search, and
// a depth it does not call at still gets a call at those visits (with half the budget: a call
// that pays costs less than the subtree), so that both measurements stay current. A prover
// node's cost in search nodes comes from the counted work of both once both have run a little
// (the matrix's size misses it by a factor that depends on the problem). Its whole work stays
// within a share of the search's nodes plus part of what its fathoms saved. The counts and the
// measurements only decide where to call, never what is fathomed.
#include "solver/fast/fast.hpp"

#include <algorithm>
#include <cstddef>

namespace zoip {

namespace {

// The budget of the first calls at a depth, in search nodes; the margin by which a call's
// expected saving must exceed its expected cost; how fast a measurement moves an average; the
// most a call may take, in subtrees' expected nodes.
constexpr double first_work = 200;
constexpr double pay_margin = 1.0;
constexpr double weight = 0.25;
constexpr double budget_in_subtrees = 2;
// A call at a depth where calls do not pay only has to show whether they would: one that
// pays costs less than the subtree, so the probe's budget is this share of the usual one.
constexpr double probe_share = 0.5;
// A fathom saves the search about the nodes measured at its depth; this share of them counts
// towards the oracle's allowance (the measurement favours large subtrees, the tests small).
constexpr double credit = 0.5;
// Calls with a budget below this are not worth their set-up.
constexpr long long least_budget = 4;
// The prover nodes and search nodes after which their counted work decides a prover node's cost.
constexpr long long measured_nodes = 50;
constexpr unsigned char has_work = 1;
constexpr unsigned char has_calls = 2;

int* witness_of(Oracle& oracle, int slot, int n) {
    return &oracle.witness[static_cast<std::size_t>(slot) * (n + 1)];
}

void average_in(double& average, double value, bool is_first) {
    average = is_first ? value : average + (value - average) * weight;
}

// A known witness below the incumbent value is a completion of the node: every decision on
// the node's path agrees with it.
bool holds_witness(const Problem& problem, const Solution& node, int incumbent_z, Oracle& oracle) {
    for (int slot = 0; slot < oracle.slots; ++slot) {
        if (oracle.witness_z[slot] >= incumbent_z)
            continue;
        const int* w = witness_of(oracle, slot, problem.n);
        bool agrees = true;
        for (int top = 0; top < node.depth && agrees; ++top) {
            const int entry = node.path[top];
            agrees = entry > 0 ? w[entry] == 1 : w[-entry] == 0;
        }
        if (agrees)
            return true;
    }
    return false;
}

// Every subtree whose root lies at this depth or deeper has ended: in the search's order the
// nodes below a node of depth d have depths above d, and the next node of depth d or less lies
// outside. Their work (the search's nodes and the oracle's inside) is averaged in.
void close_measurements(const Solution& node, Oracle& oracle) {
    for (int d = node.depth; d < oracle.tracked_end; ++d) {
        if (oracle.is_tracked[d] == 0)
            continue;
        oracle.is_tracked[d] = 0;
        const auto work = static_cast<double>(node.evaluated - oracle.entered_at[d]);
        average_in(oracle.subtree_work[d], work, (oracle.is_measured[d] & has_work) == 0);
        oracle.is_measured[d] |= has_work;
    }
    oracle.tracked_end = std::min(oracle.tracked_end, node.depth);
}

// The search enters the node's subtree: its work there is measured once it ends.
void measure(const Solution& node, Oracle& oracle) {
    const int d = node.depth;
    oracle.is_tracked[d] = 1;
    oracle.entered_at[d] = node.evaluated;
    oracle.tracked_end = std::max(oracle.tracked_end, d + 1);
}

// The prover nodes a call at this node may take: 0 when it is not to be called.
long long call_budget(const Solution& node, Oracle& oracle) {
    if (oracle.every > 0)
        return node.evaluated % oracle.every == 0 ? oracle.budget : 0;
    if (node.evaluated < oracle.start_after)
        return 0;
    const int d = node.depth;
    const long long visit = ++oracle.visits[d];
    // What is left of the share, in prover nodes.
    const double left =
        (oracle.share * static_cast<double>(node.evaluated) + oracle.saved + oracle.allowance) /
            oracle.node_cost -
        static_cast<double>(oracle.nodes);
    const bool is_probe = visit > 1 && (visit & (visit - 1)) == 0;
    const unsigned char known = oracle.is_measured[d];
    double budget = first_work / oracle.node_cost;
    if ((known & has_work) != 0) {
        budget = budget_in_subtrees * oracle.subtree_work[d] / oracle.node_cost;
        if ((known & has_calls) != 0) {
            const bool pays = oracle.empty_rate[d] * oracle.subtree_work[d] >
                              pay_margin * oracle.call_nodes[d] * oracle.node_cost;
            if (pays == is_probe)
                return 0;
            if (!pays)
                budget *= probe_share;
        }
    }
    budget = std::min(budget, left);
    if (budget < static_cast<double>(least_budget))
        return 0;
    return budget >= static_cast<double>(oracle.budget) ? oracle.budget
                                                        : static_cast<long long>(budget);
}

void count_call(const Solution& node, Completion completion, Oracle& oracle) {
    const int d = node.depth;
    const bool is_first = (oracle.is_measured[d] & has_calls) == 0;
    average_in(oracle.call_nodes[d], static_cast<double>(oracle.prover.nodes), is_first);
    average_in(oracle.empty_rate[d], completion == Completion::none ? 1.0 : 0.0, is_first);
    oracle.is_measured[d] |= has_calls;
    ++oracle.calls;
    oracle.nodes += oracle.prover.nodes;
    oracle.fathoms += completion == Completion::none;
    if (completion == Completion::none && (oracle.is_measured[d] & has_work) != 0)
        oracle.saved += credit * oracle.subtree_work[d];
    oracle.found += completion == Completion::found;
}

// Once both have run for a while, a prover node's cost in search nodes is what their counted
// work says: the matrix's size misses it by a factor that depends on the problem. The counts
// guide only where the oracle calls; what it fathoms is proven either way.
void update_node_cost(const Solution& node, Oracle& oracle) {
    if (oracle.nodes < measured_nodes || node.evaluated < measured_nodes ||
        oracle.search == nullptr)
        return;
    const double search = static_cast<double>(search_work(node, *oracle.search));
    if (search <= 0)
        return;
    oracle.node_cost = (oracle.prover_unit * static_cast<double>(oracle.work) /
                        static_cast<double>(oracle.nodes)) /
                       (search / static_cast<double>(node.evaluated));
}

} // namespace

bool allocate_oracle(const Problem& problem, const Matrix& matrix, int slots, Oracle& oracle) {
    if (!allocate_prover(problem, matrix, oracle.prover))
        return false;
    oracle.columns = &matrix.by_column;
    oracle.slots = slots;
    oracle.next_slot = 0;
    const auto depths = static_cast<std::size_t>(problem.n) + 1;
    return try_allocate([&] {
        oracle.prover.best.x.reserve(static_cast<std::size_t>(problem.n) + 1);
        oracle.root_lp = oracle.prover.lp;
        oracle.best.z = no_value;
        oracle.best.x.assign(static_cast<std::size_t>(problem.n) + 1, 0);
        oracle.witness.assign(static_cast<std::size_t>(slots) * (problem.n + 1), 0);
        oracle.witness_z.assign(static_cast<std::size_t>(slots), no_value);
        oracle.subtree_work.assign(depths, 0);
        oracle.call_nodes.assign(depths, 0);
        oracle.empty_rate.assign(depths, 0);
        oracle.is_measured.assign(depths, 0);
        oracle.visits.assign(depths, 0);
        oracle.entered_at.assign(depths, 0);
        oracle.is_tracked.assign(depths, 0);
    });
}

void add_witness(const Problem& problem, const std::vector<int>& x, int z, Oracle& oracle) {
    if (oracle.slots == 0 || z == no_value)
        return;
    int* w = witness_of(oracle, oracle.next_slot, problem.n);
    for (int j = 1; j <= problem.n; ++j)
        w[j] = x[j];
    oracle.witness_z[oracle.next_slot] = z;
    oracle.next_slot = (oracle.next_slot + 1) % oracle.slots;
}

bool oracle_proves_empty(Problem& problem, const Solution& node, const Solution& incumbent,
                         Oracle& oracle) {
    close_measurements(node, oracle);
    // Without a verified value the prover has no bound to prove with, only feasibility, which
    // the search's own tests settle about as well and far more cheaply (the tests' calls at
    // every k-th node leave no case out).
    const bool is_unbounded = incumbent.z == no_value && oracle.every == 0;
    if (is_unbounded || holds_witness(problem, node, incumbent.z, oracle))
        return false;
    const long long budget = call_budget(node, oracle);
    if (budget == 0) {
        measure(node, oracle);
        return false;
    }
    const Completion completion = find_completion_below(problem, *oracle.columns, oracle.prover,
                                                        oracle.root_lp, node, incumbent.z, budget);
    oracle.work += oracle.prover.work;
    count_call(node, completion, oracle);
    update_node_cost(node, oracle);
    if (completion == Completion::found) {
        const Feasible& found = oracle.prover.best;
        add_witness(problem, found.x, found.z, oracle);
        if (found.z < oracle.best.z) {
            oracle.best.z = found.z;
            std::copy(found.x.begin(), found.x.end(), oracle.best.x.begin());
        }
    }
    // The search enters the subtree all the same: its work there is measured too, or a depth
    // where every call fails would never learn that they do not pay.
    if (completion != Completion::none)
        measure(node, oracle);
    return completion == Completion::none;
}

} // namespace zoip

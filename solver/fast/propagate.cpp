// Propagation through the rows, as an emptiness test of the fast search. From the node's
// decisions, a variable that no completion beating the incumbent can set to 1 (or to 0) is
// fixed so, and the rows that read it are looked at again, until nothing moves or a row can no
// longer be met. Each row's least activity counts the variables of a clique (a row of the data
// that says at most one of them is 1, such as "sum x <= 1") as one choice: the most negative
// coefficient among them, or none; for an exact clique (a row "at least one" over the same
// variables too) the lowest coefficient, zero only for a member outside the row. Cliques come in
// up to two layers, so that an assignment's groups and positions both count. All of it is
// integer arithmetic: a fathom is a proof.
//
// A node starts from its parent's fixed point, kept on a trail: the search goes depth first,
// so the parent of a node of depth d is the last node of depth d - 1 that propagation left
// open, and only the last decision is new. Its rows and cliques are set up in cliques.cpp.
#include "solver/fast/fast.hpp"

#include <algorithm>

namespace zoip {

namespace {

// After this many nodes (its trial), the test goes on only if it fathomed one in least_rate of
// them, and if of its fathoms sampled meanwhile (one in sample_every) the bounds would have
// fathomed less than bounded_share.
constexpr long long trial_calls = 256;
constexpr long long least_rate = 64;
constexpr long long sample_every = 4;
constexpr struct {
    long long numerator;
    long long denominator;
} bounded_share = {3, 4};
// The lowest coefficient of an exact clique with no member seen yet: above any sum of a row.
constexpr long long no_choice = 1LL << 60;

// The matrix's own values: the search's rows do not change.
constexpr auto matrix_value = [](int, int, int a) { return static_cast<long long>(a); };

// Fixes unfixed j at value, on the trail, with its cliques' counts, and queues the rows that
// read it (a stack, each row at most once). False when the 1s now cost the incumbent's value or
// more.
bool fix(const Problem& problem, Propagation& prop, int j, signed char value, int& waiting) {
    const int n = problem.n;
    fix_on_trail(*prop.matrix, matrix_value, prop.rows, j, value, [&](int i, long long) {
        if (!prop.is_queued[i]) {
            prop.is_queued[i] = 1;
            prop.queue[waiting++] = i;
        }
    });
    for (int layer = 0; layer < prop.layers; ++layer) {
        const int g = clique_of(prop, layer, n, j);
        --prop.free_count[g];
        prop.ones[g] += value == at_one && g > n;
    }
    if (value == at_zero)
        return true;
    prop.one_cost += problem.c[j];
    return prop.one_cost < prop.cost_limit;
}

// Undoes the fixings after the first `size` of the trail.
void undo_to(const Problem& problem, Propagation& prop, int size) {
    const int n = problem.n;
    undo_trail(*prop.matrix, matrix_value, prop.rows, size, [&](int j, signed char value) {
        const bool was_one = value == at_one;
        for (int layer = 0; layer < prop.layers; ++layer) {
            const int g = clique_of(prop, layer, n, j);
            ++prop.free_count[g];
            prop.ones[g] -= was_one && g > n;
        }
        if (was_one)
            prop.one_cost -= problem.c[j];
    });
}

// Every unfixed variable whose 1 would cost the incumbent's value or more is fixed at 0.
void fix_costly(const Problem& problem, Propagation& prop, int& waiting) {
    for (int j : prop.by_cost_down) {
        if (prop.one_cost + problem.c[j] < prop.cost_limit)
            break;
        if (prop.rows.state[j] == unfixed)
            fix(problem, prop, j, at_zero, waiting);
    }
}

// Clique g's two lowest coefficients in the row looked at, with a among them.
void keep_lowest(Propagation& prop, int g, long long a) {
    if (a < prop.low[g]) {
        prop.second[g] = prop.low[g];
        prop.low[g] = a;
    } else if (a < prop.second[g]) {
        prop.second[g] = a;
    }
}

// Row i seen through one layer of cliques: its least activity, the fixed variables at their
// values and, per clique of unfixed ones, its lowest coefficient, or 0 when the clique may be
// left empty (a clique with a 1 already leaves the rest at 0). False when even that exceeds
// b[i]. Then each unfixed variable whose 1 (or whose 0) would exceed it is fixed the other way.
bool visit_row(const Problem& problem, Propagation& prop, int i, int layer, int& waiting) {
    const int n = problem.n;
    if (++prop.visit == 0) {
        std::fill(prop.stamp.begin(), prop.stamp.end(), 0U);
        prop.visit = 1;
    }
    const Matrix& rows = *prop.matrix;
    const int begin = rows.row_begin[i];
    const int end = rows.row_begin[i + 1];
    const std::vector<signed char>& state = prop.rows.state;
    prop.work += 2LL * (end - begin);
    int touched = 0;
    // The row's least activity read variable by variable, less its unfixed variables' share:
    // the fixed variables' activity.
    long long fixed = prop.rows.least[i];
    for (int k = begin; k < end; ++k) {
        const int j = rows.nonzero_column[k];
        if (state[j] != unfixed)
            continue;
        const long long a = rows.nonzero_value[k];
        fixed -= a < 0 ? a : 0;
        const int g = clique_of(prop, layer, n, j);
        if (prop.ones[g] > 0)
            continue;
        if (prop.stamp[g] != prop.visit) {
            prop.stamp[g] = prop.visit;
            prop.low[g] = prop.is_exact[g] ? no_choice : 0;
            prop.second[g] = prop.low[g];
            prop.seen[g] = 0;
            prop.touched[touched++] = g;
        }
        ++prop.seen[g];
        keep_lowest(prop, g, a);
    }
    long long least = fixed;
    for (int t = 0; t < touched; ++t) {
        const int g = prop.touched[t];
        // The members of an exact clique outside this row have coefficient 0 here.
        const int outside = prop.is_exact[g] ? prop.free_count[g] - prop.seen[g] : 0;
        for (int z = 0; z < outside && z < 2; ++z)
            keep_lowest(prop, g, 0);
        least += prop.low[g];
    }
    const long long b = problem.b[i];
    if (least > b)
        return false;
    for (int k = begin; k < end; ++k) {
        const int j = rows.nonzero_column[k];
        const int g = clique_of(prop, layer, n, j);
        if (state[j] != unfixed || prop.ones[g] > 0)
            continue;
        const long long a = rows.nonzero_value[k];
        const long long at_zero_adds = a == prop.low[g] ? prop.second[g] : prop.low[g];
        const signed char implied = implied_value(least - prop.low[g], a, at_zero_adds, b);
        if (implied == at_zero)
            fix(problem, prop, j, at_zero, waiting);
        else if (implied == at_one && !fix(problem, prop, j, at_one, waiting))
            return false;
    }
    return true;
}

} // namespace

bool is_sampled_fathom(Propagation& prop) {
    if (prop.calls > trial_calls || prop.fathoms % sample_every != 0)
        return false;
    ++prop.sampled;
    return true;
}

void start_propagation(Propagation& prop) {
    prop.depth = -1;
    prop.lowest_mark = 0;
}

bool propagation_proves_empty(const Problem& problem, const Solution& node, int incumbent_z,
                              Propagation& prop) {
    const int m = problem.m;
    const int d = node.depth;
    int waiting = 0;
    // The parent's fixed point holds for the node, with the last decision added; without it (at
    // the root, or when the parent's is not known) the node starts from nothing fixed.
    const bool has_parent = d > 0 && prop.depth >= d - 1 && d - 1 >= prop.lowest_mark;
    int first = d - 1;
    if (has_parent) {
        undo_to(problem, prop, prop.mark[d - 1]);
    } else {
        undo_to(problem, prop, 0);
        for (int i = m; i >= 1; --i) {
            prop.is_queued[i] = 1;
            prop.queue[waiting++] = i;
        }
        first = 0;
        prop.lowest_mark = d;
    }
    prop.depth = d - 1;
    // The objective of a completion is the constant plus the costs of its 1s.
    prop.cost_limit = static_cast<long long>(incumbent_z) - problem.c[problem.n + 1];
    bool is_empty = prop.one_cost >= prop.cost_limit;
    for (int top = first; top < d && !is_empty; ++top) {
        const int decision = node.path[top];
        const int j = decision < 0 ? -decision : decision;
        const signed char value = decision > 0 ? at_one : at_zero;
        if (prop.rows.state[j] == unfixed)
            is_empty = !fix(problem, prop, j, value, waiting);
        else
            is_empty = prop.rows.state[j] != value;
    }
    while (!is_empty) {
        fix_costly(problem, prop, waiting);
        if (waiting == 0)
            break;
        while (waiting > 0 && !is_empty) {
            const int i = prop.queue[--waiting];
            prop.is_queued[i] = 0;
            for (int layer = 0; layer < prop.layers && !is_empty; ++layer)
                if (prop.row_layers[i] & (1 << layer))
                    is_empty = !visit_row(problem, prop, i, layer, waiting);
        }
    }
    for (int w = 0; w < waiting; ++w)
        prop.is_queued[prop.queue[w]] = 0;
    if (!is_empty) {
        prop.mark[d] = prop.rows.trail_size;
        prop.depth = d;
    }
    ++prop.calls;
    prop.fathoms += is_empty;
    // A test that seldom fathoms, or that fathoms only where the bounds would have, costs more
    // than it saves: it stops for the rest of the run.
    if (prop.calls == trial_calls &&
        (prop.fathoms * least_rate < prop.calls ||
         prop.also_bounded * bounded_share.denominator >= prop.sampled * bounded_share.numerator))
        prop.is_on = false;
    return is_empty;
}

} // namespace zoip

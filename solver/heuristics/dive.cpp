// LP diving with propagation: from the root, fix the variable the LP's solution points to (by
// the dive's rule), propagate the normal form's rows, solve the LP again from the basis it
// left, until its solution is whole. A conflict of the propagation, an infeasible LP or an LP
// bound that cannot beat the incumbent takes back the latest decision not yet taken back and
// tries its other value, a few times in all; then the dive ends. The LP is floating point: a
// whole solution is only a candidate, which counts once the exact check accepts it.
//
// The dive to a first point is the same walk with no limit on its take-backs (a depth-first
// search on the LP, within the budget only), which goes on past a candidate the check turns
// down: it serves where nothing feasible is known yet.
#include "solver/heuristics/heuristics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zoip {

namespace {

// A solution value this close to 0 or 1 counts as whole.
constexpr double whole_tolerance = 1e-6;
// The decisions a dive may take back, each to try its other value.
constexpr int take_backs = 16;

// The normal form's coefficients, as the matrix stores them.
const auto stored = [](int, int, long long a) { return a; };

// Puts row i on the queue of rows to propagate (a ring of m places: a row is there once).
void enqueue(RootSearch& s, int m, int& tail, int& size, int i) {
    if (s.is_queued[i] == 1)
        return;
    s.is_queued[i] = 1;
    s.queue[tail] = i;
    tail = (tail + 1) % m;
    ++size;
}

// Fixes unfixed x[j] at v and propagates through the rows it meets; false on a conflict (a
// row that cannot hold), the trail keeping what was fixed, for the caller to undo.
bool fix_and_propagate(const Problem& problem, const Matrix& matrix, RootSearch& s, int j,
                       signed char v) {
    const int m = problem.m;
    int head = 0;
    int tail = 0;
    int size = 0;
    const auto rise = [&](int i, long long) {
        enqueue(s, m, tail, size, i);
        ++s.work;
    };
    fix_on_trail(matrix, stored, s.on_rows, j, v, rise);
    bool holds = true;
    while (size > 0) {
        const int i = s.queue[head];
        head = (head + 1) % m;
        --size;
        s.is_queued[i] = 0;
        if (!holds)
            continue;
        if (s.on_rows.least[i] > problem.b[i]) {
            holds = false;
            continue;
        }
        s.work += matrix.row_begin[i + 1] - matrix.row_begin[i];
        fix_by_least(matrix, stored, s.on_rows, i, problem.b[i], [&](int k, signed char w) {
            if (s.on_rows.state[k] == unfixed)
                fix_on_trail(matrix, stored, s.on_rows, k, w, rise);
        });
    }
    return holds;
}

// Every row propagated once, from the trail's start: false when one cannot hold.
bool propagate_all(const Problem& problem, const Matrix& matrix, RootSearch& s) {
    for (int i = 1; i <= problem.m; ++i) {
        if (s.on_rows.least[i] > problem.b[i])
            return false;
        s.work += matrix.row_begin[i + 1] - matrix.row_begin[i];
        bool holds = true;
        fix_by_least(matrix, stored, s.on_rows, i, problem.b[i], [&](int k, signed char w) {
            if (holds && s.on_rows.state[k] == unfixed)
                holds = fix_and_propagate(problem, matrix, s, k, w);
        });
        if (!holds)
            return false;
    }
    return true;
}

void undo_to(const Matrix& matrix, RootSearch& s, int size) {
    s.work += s.on_rows.trail_size - size;
    undo_trail(matrix, stored, s.on_rows, size, [](int, signed char) {});
}

// The LP's node from the trail's values; returns the value of the variables at 1.
long long load_node(const Problem& problem, RootSearch& s) {
    long long z = problem.c[problem.n + 1];
    for (int j = 1; j <= problem.n; ++j) {
        const signed char state = s.on_rows.state[j];
        s.node.x[j] = state == at_one ? 1 : 0;
        s.node.is_free[j] = state == at_zero ? 0 : 1;
        z += state == at_one ? problem.c[j] : 0;
    }
    s.work += problem.n;
    return z;
}

// Takes back decisions from the latest until one not yet taken back holds at its other value,
// while `left` such tries remain: a dive is a short search. False when none is left: the dive
// failed.
bool take_back(const Problem& problem, const Matrix& matrix, RootSearch& s, int& depth, int& left) {
    while (depth > 0) {
        const int top = depth - 1;
        undo_to(matrix, s, s.decision_trail[top]);
        if (s.is_flipped[top] == 1) {
            --depth;
            continue;
        }
        if (left == 0)
            return false;
        --left;
        s.is_flipped[top] = 1;
        s.decision[top] = -s.decision[top];
        const int j = s.decision[top] < 0 ? -s.decision[top] : s.decision[top];
        if (fix_and_propagate(problem, matrix, s, j, s.decision[top] > 0 ? at_one : at_zero))
            return true;
    }
    return false;
}

// The rows of column j that its move up (to 1) or down can break: its positive, or negative,
// coefficients.
int locks(const Matrix& matrix, int j, bool up) {
    const SparseColumns& columns = matrix.by_column;
    int count = 0;
    for (int e = columns.begin[j]; e < columns.begin[j + 1]; ++e)
        count += (columns.value[e] > 0) == up;
    return count;
}

bool is_fractional(double y) {
    return y > whole_tolerance && y < 1.0 - whole_tolerance;
}

// The variable the rule fixes next, with its value in `v`; 0 when the solution is whole on
// every unfixed variable.
int pick(const Problem& problem, const Matrix& matrix, const RootSearch& s, DiveRule rule,
         const Feasible& best, signed char& v) {
    const std::vector<double>& y = s.lp.solution;
    const bool is_guided = rule == DiveRule::guided && best.z != no_value;
    int chosen = 0;
    double chosen_score = -1e300;
    bool chosen_up = false;
    for (int j = 1; j <= problem.n; ++j) {
        if (s.on_rows.state[j] != unfixed || !is_fractional(y[j]))
            continue;
        double score = 0;
        bool is_up = false;
        if (rule == DiveRule::locks) {
            const int up = locks(matrix, j, true);
            const int down = locks(matrix, j, false);
            is_up = up < down || (up == down && y[j] >= 0.5);
            // Fewer locks first; of equals, the nearer whole value.
            score = -std::min(up, down) - 0.5 * std::fabs(y[j] - (is_up ? 1.0 : 0.0));
        } else if (is_guided)
            score = std::fabs(y[j] - best.x[j]);
        else if (rule == DiveRule::up)
            score = y[j];
        else
            score = 1.0 - std::fmin(y[j], 1.0 - y[j]);
        // The higher score first; of equals, the cheaper, then the first.
        if (score > chosen_score || (score == chosen_score && problem.c[j] < problem.c[chosen])) {
            chosen = j;
            chosen_score = score;
            chosen_up = is_up;
        }
    }
    if (chosen == 0)
        return 0;
    if (is_guided)
        v = best.x[chosen] == 1 ? at_one : at_zero;
    else if (rule == DiveRule::locks)
        v = chosen_up ? at_one : at_zero;
    else
        v = rule == DiveRule::up || y[chosen] >= 0.5 ? at_one : at_zero;
    return chosen;
}

// The LP's solution, whole, as a point: the fixed variables at their values, the others
// rounded.
void round_solution(const Problem& problem, RootSearch& s) {
    for (int j = 1; j <= problem.n; ++j) {
        const signed char state = s.on_rows.state[j];
        s.point[j] = state == unfixed ? (s.lp.solution[j] > 0.5 ? 1 : 0) : (state == at_one);
    }
}

// Whether the LP's optimum at the node can still beat best by a whole unit (floating point,
// with room for its error: only a guide).
bool can_beat(const RowsView& rows, const RootSearch& s, const Feasible& best) {
    if (best.z == no_value)
        return true;
    double bound = (*rows.c)[rows.n + 1];
    for (int j = 1; j <= rows.n; ++j)
        bound += (*rows.c)[j] * s.lp.solution[j];
    return bound <= best.z - 1 + 1e-6 * (1.0 + std::fabs(bound));
}

// A dive by `rule` that may take back `left` decisions; with `goes_on`, a candidate that the
// check turns down is taken back too, in place of ending the dive.
bool dive_with(const Problem& problem, const Matrix& matrix, const RowsView& rows, DiveRule rule,
               RootSearch& s, Feasible& best, int left, bool goes_on) {
    ++s.dives;
    start_row_trail(matrix, stored, s.on_rows);
    s.work += matrix.nonzeros + problem.n;
    if (!propagate_all(problem, matrix, s))
        return false;
    int depth = 0;
    while (s.work < s.budget) {
        const long long z = load_node(problem, s);
        const long long gap = best.z == no_value ? static_cast<long long>(no_value) * 4
                                                 : static_cast<long long>(best.z) - z;
        const long long lp_work = s.lp.work;
        const bool is_open = gap > 0 &&
                             solve_prover_lp(rows, s.lp, s.node, gap) == LpResult::optimal &&
                             can_beat(rows, s, best);
        s.work += s.lp.work - lp_work;
        signed char v = at_zero;
        const int j = is_open ? pick(problem, matrix, s, rule, best, v) : 0;
        if (is_open && j == 0) {
            ++s.found;
            round_solution(problem, s);
            const bool is_better = improve_by_moves(problem, matrix, s, best);
            if (is_better || !goes_on)
                return is_better;
        } else if (is_open) {
            s.decision[depth] = v == at_one ? j : -j;
            s.decision_trail[depth] = s.on_rows.trail_size;
            s.is_flipped[depth] = 0;
            ++depth;
            if (fix_and_propagate(problem, matrix, s, j, v))
                continue;
        }
        if (!take_back(problem, matrix, s, depth, left))
            return false;
    }
    return false;
}

} // namespace

bool dive(const Problem& problem, const Matrix& matrix, const RowsView& rows, DiveRule rule,
          RootSearch& s, Feasible& best) {
    return dive_with(problem, matrix, rows, rule, s, best, take_backs, false);
}

bool dive_to_first_point(const Problem& problem, const Matrix& matrix, const RowsView& rows,
                         RootSearch& s, Feasible& best) {
    return dive_with(problem, matrix, rows, DiveRule::fractional, s, best,
                     std::numeric_limits<int>::max(), true);
}

} // namespace zoip

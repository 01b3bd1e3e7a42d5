// Fixings. A row's least activity L (the sum of its negative coefficients, with the variables
// already decided at their values) is what the row weighs at its lightest. x[j] = 1 with
// a[i][j] > 0 weighs L + a[i][j]; when that passes b[i], no feasible point has x[j] = 1. With
// a[i][j] < 0, x[j] = 0 weighs L - a[i][j]; past b[i], every feasible point has x[j] = 1. Each
// such fixing holds at every feasible point of the problem, so at every point of every
// subproblem: no point is dropped. The rows are read again with the new values while a pass
// decides something.
//
// A column whose every coefficient is >= 0 (its cost is >= 0 in normal form): setting x[j] to 0
// in a point lowers no row's slack and does not raise the value. A column <= 0 of cost 0: setting
// x[j] to 1 does neither. Either keeps a point of the least value wherever x[j] is free.
#include "solver/presolve/presolve.hpp"

namespace zoip {

namespace {

// Passes over the rows at most.
constexpr int fixing_passes = 16;

// x[j] decided at v: the rows' activities of the variables left follow.
void decide(const Matrix& matrix, int j, int v, Presolve& presolve) {
    presolve.rule[j] = v == 1 ? ColumnRule::forced_one : ColumnRule::forced_zero;
    ++presolve.forced;
    const SparseColumns& columns = matrix.by_column;
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k) {
        const long long a = columns.value[k];
        const int i = columns.row[k];
        if (v == 1) {
            // The term weighs a at every point: its least a (was min(0, a)), its most a too.
            presolve.least_activity[i] += a > 0 ? a : 0;
            presolve.most_activity[i] += a < 0 ? a : 0;
        } else {
            presolve.least_activity[i] -= a < 0 ? a : 0;
            presolve.most_activity[i] -= a > 0 ? a : 0;
        }
    }
    presolve.work += columns.begin[j + 1] - columns.begin[j];
}

// One pass over the rows; true when it decided a variable.
bool fixing_pass(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    bool is_changed = false;
    for (int i = 1; i <= problem.m && !presolve.is_infeasible; ++i) {
        const long long b = problem.b[i];
        if (presolve.least_activity[i] > b) {
            presolve.is_infeasible = true;
            break;
        }
        for (int t = matrix.row_begin[i]; t < matrix.row_begin[i + 1]; ++t) {
            const int j = matrix.nonzero_column[t];
            const long long a = matrix.nonzero_value[t];
            if (presolve.rule[j] != ColumnRule::none)
                continue;
            // The least activity read now: decisions made in this row move it.
            const long long least = presolve.least_activity[i];
            if (a > 0 && least + a > b) {
                decide(matrix, j, 0, presolve);
                is_changed = true;
            } else if (a < 0 && least - a > b) {
                decide(matrix, j, 1, presolve);
                is_changed = true;
            }
        }
        presolve.work += matrix.row_begin[i + 1] - matrix.row_begin[i];
    }
    return is_changed;
}

} // namespace

void find_row_fixings(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    for (int pass = 0; pass < fixing_passes && !presolve.is_infeasible; ++pass)
        if (!fixing_pass(problem, matrix, presolve))
            break;
}

void find_free_columns(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    const SparseColumns& columns = matrix.by_column;
    for (int j = 1; j <= problem.n; ++j) {
        if (presolve.rule[j] != ColumnRule::none || problem.c[j] < 0)
            continue;
        bool has_positive = false;
        bool has_negative = false;
        for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k) {
            has_positive = has_positive || columns.value[k] > 0;
            has_negative = has_negative || columns.value[k] < 0;
        }
        presolve.work += columns.begin[j + 1] - columns.begin[j];
        if (!has_negative) {
            presolve.rule[j] = ColumnRule::zero_when_free;
            ++presolve.zero_free;
        } else if (!has_positive && problem.c[j] == 0) {
            presolve.rule[j] = ColumnRule::one_when_free;
            ++presolve.one_free;
        }
    }
}

int presolved_value(const Presolve& presolve, const Solution& node, int j) {
    if (!is_unfixed(node, j))
        return -1;
    switch (presolve.rule[j]) {
    case ColumnRule::forced_zero:
    case ColumnRule::zero_when_free:
        return 0;
    case ColumnRule::forced_one:
    case ColumnRule::one_when_free:
        return 1;
    case ColumnRule::zero_beside_kept: {
        const int k = presolve.kept[j];
        return node.is_free[k] == 0 && node.x[k] == 0 ? -1 : 0;
    }
    case ColumnRule::none:
        break;
    }
    return -1;
}

} // namespace zoip

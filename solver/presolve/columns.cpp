// Dominated and duplicate columns. Column k dominates column j when c[k] <= c[j] and
// a[i][k] <= a[i][j] in every row (all rows are "<="), and besides one of:
//   (conflict) some row cannot hold with x[j] = x[k] = 1: its least activity, with both at 1,
//              passes its right-hand side;
//   (k alone)  every row where a[i][j] < 0 holds at every point with x[k] = 1 and x[j] = 0:
//              its most activity over the other variables, plus a[i][k], is at most b[i].
// Take a point x of a subproblem N where j is free, k not fixed at 0, and x[j] = 1.
//   - x[k] = 0: x[j] = 0, x[k] = 1 moves every row's activity by a[i][k] - a[i][j] <= 0 and the
//     value by c[k] - c[j] <= 0; k is free in N, so the point stays in N.
//   - x[k] = 1: by (conflict) there is no such point; by (k alone) x[j] = 0 keeps every row where
//     a[i][j] < 0, the others lose weight, and the value falls by c[j] >= 0.
// Either way a point of N of no larger value has x[j] = 0. A duplicate (same cost, same column)
// is the case of equality; of two duplicates the one first in the order is kept. Only a column
// with no rule of its own is kept (presolve.cpp: the steps do not undo each other).
//
// The columns are taken by cost, then by the sum of their coefficients, then by number: any
// column that dominates j comes before it (its cost and sum are at most j's; with both equal it
// is j's duplicate, and the lower number first). Every dominating column has a[i][k] <= a[i][j]
// < 0 in each row where j is negative, so the candidates are read from the shortest such row.
#include "solver/presolve/presolve.hpp"

#include <algorithm>

namespace zoip {

namespace {

// The dominance search stops once it has visited this many non-zeros per non-zero of the
// matrix (and a floor for tiny problems): the columns it has not reached keep no rule.
constexpr long long work_per_nonzero = 64;
constexpr long long least_work_limit = 100000;

void order_columns(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    const SparseColumns& columns = matrix.by_column;
    for (int j = 1; j <= problem.n; ++j) {
        long long sum = 0;
        for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
            sum += columns.value[k];
        presolve.column_sum[j] = sum;
        presolve.order[j - 1] = j;
    }
    presolve.work += matrix.nonzeros;
    std::sort(presolve.order.begin(), presolve.order.begin() + problem.n, [&](int p, int q) {
        if (problem.c[p] != problem.c[q])
            return problem.c[p] < problem.c[q];
        if (presolve.column_sum[p] != presolve.column_sum[q])
            return presolve.column_sum[p] < presolve.column_sum[q];
        return p < q;
    });
    for (int t = 0; t < problem.n; ++t)
        presolve.rank[presolve.order[t]] = t;
}

// The shortest row where column j is negative, and how many rows that are; 0 when none.
int shortest_negative_row(const Matrix& matrix, int j, int& negatives) {
    const SparseColumns& columns = matrix.by_column;
    int best = 0;
    int best_length = 0;
    negatives = 0;
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k) {
        if (columns.value[k] >= 0)
            continue;
        ++negatives;
        const int i = columns.row[k];
        const int length = matrix.row_begin[i + 1] - matrix.row_begin[i];
        if (best == 0 || length < best_length) {
            best = i;
            best_length = length;
        }
    }
    return best;
}

// Whether column k dominates column j, whose coefficients are in presolve.scratch and which is
// negative in `negatives` rows (see the file's comment).
bool dominates(const Problem& problem, const Matrix& matrix, int k, int negatives,
               Presolve& presolve) {
    const SparseColumns& columns = matrix.by_column;
    int covered = 0; // rows where j is negative and k at most as much
    int alone = 0;   // of those, the rows that x[k] = 1 holds alone
    bool is_conflict = false;
    for (int t = columns.begin[k]; t < columns.begin[k + 1]; ++t) {
        const int i = columns.row[t];
        const long long a = columns.value[t];
        const long long aj = presolve.scratch[i];
        if (a > aj)
            return false;
        if (aj < 0) {
            ++covered;
            alone += presolve.most_activity[i] + a <= problem.b[i] ? 1 : 0;
        }
        // Both positive: both at 1 add a + aj to the least activity.
        if (a > 0 && presolve.least_activity[i] + a + aj > problem.b[i])
            is_conflict = true;
    }
    presolve.work += columns.begin[k + 1] - columns.begin[k];
    return covered == negatives && (is_conflict || alone == negatives);
}

// A kept column that dominates j, or 0.
int find_dominating(const Problem& problem, const Matrix& matrix, int j, Presolve& presolve) {
    int negatives = 0;
    const int i = shortest_negative_row(matrix, j, negatives);
    if (i == 0)
        return 0;
    const SparseColumns& columns = matrix.by_column;
    for (int t = columns.begin[j]; t < columns.begin[j + 1]; ++t)
        presolve.scratch[columns.row[t]] = columns.value[t];
    const long long aij = presolve.scratch[i];
    int found = 0;
    for (int t = matrix.row_begin[i]; t < matrix.row_begin[i + 1] && found == 0; ++t) {
        const int k = matrix.nonzero_column[t];
        if (k == j || presolve.rule[k] != ColumnRule::none || presolve.rank[k] > presolve.rank[j] ||
            matrix.nonzero_value[t] > aij || problem.c[k] > problem.c[j])
            continue;
        if (dominates(problem, matrix, k, negatives, presolve))
            found = k;
    }
    presolve.work += matrix.row_begin[i + 1] - matrix.row_begin[i];
    for (int t = columns.begin[j]; t < columns.begin[j + 1]; ++t)
        presolve.scratch[columns.row[t]] = 0;
    return found;
}

// Column k equals column j (the same cost and coefficients): k dominates j with equal sums.
bool is_duplicate(const Problem& problem, const Matrix& matrix, const Presolve& presolve, int j,
                  int k) {
    const SparseColumns& columns = matrix.by_column;
    return problem.c[j] == problem.c[k] && presolve.column_sum[j] == presolve.column_sum[k] &&
           columns.begin[j + 1] - columns.begin[j] == columns.begin[k + 1] - columns.begin[k];
}

} // namespace

void find_dominated_columns(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    order_columns(problem, matrix, presolve);
    presolve.work_limit =
        presolve.work + std::max(least_work_limit, work_per_nonzero * matrix.nonzeros);
    for (int t = 0; t < problem.n && presolve.work < presolve.work_limit; ++t) {
        const int j = presolve.order[t];
        if (presolve.rule[j] != ColumnRule::none)
            continue;
        const int k = find_dominating(problem, matrix, j, presolve);
        if (k == 0)
            continue;
        presolve.rule[j] = ColumnRule::zero_beside_kept;
        presolve.kept[j] = k;
        ++presolve.dominated;
        presolve.duplicate_columns += is_duplicate(problem, matrix, presolve, j, k) ? 1 : 0;
    }
}

} // namespace zoip

// The presolve's record and its run. Why the reductions together keep a point of the least value
// of every subproblem N the prover is asked about (N: some variables fixed at 0 or 1, the rest
// free; "least value" over the points of N, or no point at all):
//
// The fixings forced by rows hold at every feasible point, so they hold at every point of N. The
// other rules act only on variables that N leaves free. From any point x of N of the least value,
// in three steps, each giving a point of N of no larger value (so of the least value):
//   1. every free x[j] of rule one_when_free set to 1: its column is <= 0, so no row's activity
//      rises, and its cost is 0;
//   2. every free x[j] of rule zero_when_free set to 0: its column is >= 0 and its cost >= 0;
//   3. while a free x[j] of rule zero_beside_kept is 1 and its kept column k is not fixed at 0
//      in N: x[j] = 0, and x[k] = 1 when it was 0 (columns.cpp says why that stays feasible and
//      costs no more). k has no rule of its own, so neither step undoes the other, and each pass
//      lowers the number of such variables at 1.
// The point reached satisfies every rule where presolved_value applies it, so the tree that
// starts from N with those values set still holds a point of the least value of N, and none of
// its points is outside N. The duplicate rows change no point at all (rows.cpp).
#include "solver/presolve/presolve.hpp"

namespace zoip {

bool allocate_presolve(const Problem& problem, Presolve& presolve) {
    presolve.n = problem.n;
    presolve.m = problem.m;
    const auto columns = static_cast<std::size_t>(problem.n) + 1;
    const auto rows = static_cast<std::size_t>(problem.m) + 1;
    return try_allocate([&] {
        presolve.rule.assign(columns, ColumnRule::none);
        presolve.kept.assign(columns, 0);
        presolve.duplicate_of.assign(rows, 0);
        presolve.least_activity.assign(rows, 0);
        presolve.most_activity.assign(rows, 0);
        presolve.column_sum.assign(columns, 0);
        presolve.order.assign(columns, 0);
        presolve.rank.assign(columns, 0);
        presolve.scratch.assign(rows, 0);
        presolve.row_order.assign(rows, 0);
        presolve.row_divisor.assign(rows, 1);
    });
}

namespace {

// The rows' least and most activity over all 0-1 points.
void compute_activities(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    for (int i = 1; i <= problem.m; ++i) {
        long long least = 0;
        long long most = 0;
        for (int t = matrix.row_begin[i]; t < matrix.row_begin[i + 1]; ++t) {
            const long long a = matrix.nonzero_value[t];
            (a < 0 ? least : most) += a;
        }
        presolve.least_activity[i] = least;
        presolve.most_activity[i] = most;
    }
    presolve.work += matrix.nonzeros;
}

} // namespace

void presolve_problem(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    presolve.work = 0;
    presolve.is_run = false;
    presolve.is_infeasible = false;
    presolve.forced = presolve.zero_free = presolve.one_free = 0;
    presolve.dominated = presolve.duplicate_columns = presolve.duplicate_rows = 0;
    for (int j = 1; j <= problem.n; ++j) {
        presolve.rule[j] = ColumnRule::none;
        presolve.kept[j] = 0;
    }
    for (int i = 1; i <= problem.m; ++i)
        presolve.duplicate_of[i] = 0;
    compute_activities(problem, matrix, presolve);
    find_row_fixings(problem, matrix, presolve);
    if (presolve.is_infeasible) {
        // No point at all: the tree proves it on its own; nothing is reduced.
        for (int j = 1; j <= problem.n; ++j)
            presolve.rule[j] = ColumnRule::none;
        presolve.forced = 0;
        return;
    }
    find_free_columns(problem, matrix, presolve);
    find_dominated_columns(problem, matrix, presolve);
    find_duplicate_rows(problem, matrix, presolve);
    presolve.is_run = true;
}

} // namespace zoip

// Local search on a feasible point of the normal form, on exact 64-bit slacks: the moves that
// lower its value while every row holds. A variable at 1 that no row needs is dropped (the
// 1-flip); one that some row needs may leave when a cheaper variable of the first such row
// comes in and every row of both columns still holds (the swap). Each variable at 1 takes its
// best move, in order of index; passes go on while one improves and the budget lasts.
#include "solver/heuristics/heuristics.hpp"

#include <algorithm>

namespace zoip {

bool is_feasible_point(const Problem& problem, const Matrix& matrix, const std::vector<int>& x,
                       std::vector<long long>& activity, long long& work) {
    const SparseColumns& columns = matrix.by_column;
    std::fill(activity.begin(), activity.begin() + problem.m + 1, 0LL);
    for (int j = 1; j <= problem.n; ++j) {
        if (x[j] != 1)
            continue;
        for (int e = columns.begin[j]; e < columns.begin[j + 1]; ++e)
            activity[columns.row[e]] += columns.value[e];
        work += columns.begin[j + 1] - columns.begin[j];
    }
    work += problem.n + problem.m;
    for (int i = 1; i <= problem.m; ++i)
        if (activity[i] > problem.b[i])
            return false;
    return true;
}

long long assignment_value(const Problem& problem, const std::vector<int>& x) {
    long long z = problem.c[problem.n + 1];
    for (int j = 1; j <= problem.n; ++j)
        z += static_cast<long long>(problem.c[j]) * x[j];
    return z;
}

namespace {

// Sets x[j] = v at the point and moves the slacks of its rows.
void set_point(const Problem& problem, const Matrix& matrix, RootSearch& s, int j, int v,
               long long& value) {
    const SparseColumns& columns = matrix.by_column;
    const long long sign = v == 1 ? -1 : 1;
    for (int e = columns.begin[j]; e < columns.begin[j + 1]; ++e)
        s.slack[columns.row[e]] += sign * columns.value[e];
    s.work += columns.begin[j + 1] - columns.begin[j];
    s.point[j] = v;
    value += v == 1 ? problem.c[j] : -static_cast<long long>(problem.c[j]);
}

// b minus each row at the point; false when a row is violated.
bool load_slacks(const Problem& problem, const Matrix& matrix, RootSearch& s) {
    if (!is_feasible_point(problem, matrix, s.point, s.activity, s.work))
        return false;
    for (int i = 1; i <= problem.m; ++i)
        s.slack[i] = problem.b[i] - s.activity[i];
    return true;
}

// With x[j] leaving (s.delta holding its column, s.is_broken the `broken` rows it leaves
// violated): whether x[k] coming in keeps every row of column k and mends every broken row.
bool swap_fits(const Matrix& matrix, RootSearch& s, int k, int broken) {
    const SparseColumns& columns = matrix.by_column;
    int mended = 0;
    s.work += columns.begin[k + 1] - columns.begin[k];
    for (int e = columns.begin[k]; e < columns.begin[k + 1]; ++e) {
        const int i = columns.row[e];
        if (s.slack[i] + s.delta[i] - columns.value[e] < 0)
            return false;
        mended += s.is_broken[i];
    }
    return mended == broken;
}

// The best move of x[j] = 1: 0 for a drop, the entering k of the cheapest swap, or -1 for none.
int best_move(const Problem& problem, const Matrix& matrix, RootSearch& s, int j) {
    const SparseColumns& columns = matrix.by_column;
    int broken = 0;
    int first_broken = 0;
    for (int e = columns.begin[j]; e < columns.begin[j + 1]; ++e) {
        const int i = columns.row[e];
        s.delta[i] = columns.value[e];
        if (s.slack[i] + columns.value[e] < 0) {
            s.is_broken[i] = 1;
            ++broken;
            first_broken = first_broken == 0 ? i : first_broken;
        }
    }
    s.work += 2 * (columns.begin[j + 1] - columns.begin[j]);
    int move = broken == 0 ? 0 : -1;
    if (broken > 0) {
        // Only a variable with a negative coefficient in the first broken row can mend it.
        int cheapest = problem.c[j];
        s.work += matrix.row_begin[first_broken + 1] - matrix.row_begin[first_broken];
        for (int t = matrix.row_begin[first_broken]; t < matrix.row_begin[first_broken + 1]; ++t) {
            const int k = matrix.nonzero_column[t];
            if (matrix.nonzero_value[t] >= 0 || s.point[k] == 1 || problem.c[k] >= cheapest)
                continue;
            if (swap_fits(matrix, s, k, broken)) {
                move = k;
                cheapest = problem.c[k];
            }
        }
    }
    for (int e = columns.begin[j]; e < columns.begin[j + 1]; ++e) {
        s.delta[columns.row[e]] = 0;
        s.is_broken[columns.row[e]] = 0;
    }
    return move;
}

// One pass over the variables at 1 of positive cost, each making its best move; true when one
// did.
bool move_pass(const Problem& problem, const Matrix& matrix, RootSearch& s, long long& value) {
    bool moved = false;
    for (int j = 1; j <= problem.n && s.work < s.budget; ++j) {
        if (s.point[j] != 1 || problem.c[j] == 0)
            continue;
        const int move = best_move(problem, matrix, s, j);
        if (move < 0)
            continue;
        set_point(problem, matrix, s, j, 0, value);
        if (move > 0)
            set_point(problem, matrix, s, move, 1, value);
        ++s.moves;
        moved = true;
    }
    return moved;
}

} // namespace

bool improve_by_moves(const Problem& problem, const Matrix& matrix, RootSearch& search,
                      Feasible& best) {
    if (!load_slacks(problem, matrix, search))
        return false;
    long long value = assignment_value(problem, search.point);
    while (search.work < search.budget && move_pass(problem, matrix, search, value)) {
    }
    if (value >= best.z ||
        !is_feasible_point(problem, matrix, search.point, search.activity, search.work) ||
        assignment_value(problem, search.point) != value)
        return false;
    best.z = static_cast<int>(value);
    best.x.assign(search.point.begin(), search.point.begin() + problem.n + 1);
    ++search.better;
    return true;
}

} // namespace zoip

// Propagation through "<=" rows of 0-1 variables: the engine that the fast search's emptiness
// test (fast/propagate.cpp) and the prover's probing (prover/probing.cpp) share. It keeps the
// variables' values and the order they were fixed in (a trail, undone from its end), and each
// row's least activity read variable by variable: a fixed variable at its value, an unfixed
// one at min(a, 0). A row i whose least activity exceeds b[i] cannot hold; one whose slack
// b[i] - least is less than a variable's weight fixes it (implied_value). The positions of the
// non-zeros come from the normal form's Matrix; their values from the client (a `Value`,
// called as value(i, j, a) with a the matrix's stored a[i][j]): the fast search reads the
// matrix's, probing the rows it tightens as it goes. Each client keeps what is its own: the
// fast search reads a row through its cliques, probing derives fixings and tighter rows.
//
// Rows i are 1..m and variables j are 1..n, with slot 0 unused.
#pragma once

#include "solver/matrix.hpp"

#include <algorithm>
#include <vector>

namespace zoip {

// A variable's value in RowTrail::state.
inline constexpr signed char at_zero = 0;
inline constexpr signed char at_one = 1;
inline constexpr signed char unfixed = 2;

// The state of propagation through the rows.
struct RowTrail {
    std::vector<signed char> state; // [1..n] at_zero, at_one or unfixed
    std::vector<int> trail;         // [n + 1] the variables fixed, in the order they were
    int trail_size = 0;             // entries of trail
    std::vector<long long> least;   // [1..m] the row's least activity over single variables
};

// What x[j] of coefficient a adds to its row's least activity when fixed at v.
inline long long raise_of(long long a, signed char v) {
    if (a > 0)
        return v == at_one ? a : 0;
    return v == at_zero ? -a : 0;
}

// What a row implies for an unfixed variable: its activity without it is at least `others`,
// and it adds `at_one_adds` at 1, `at_zero_adds` at 0, against the row's right-hand side `b`.
// at_zero when its 1 cannot fit, at_one when its 0 cannot, else unfixed.
inline signed char implied_value(long long others, long long at_one_adds, long long at_zero_adds,
                                 long long b) {
    if (others + at_one_adds > b)
        return at_zero;
    if (others + at_zero_adds > b)
        return at_one;
    return unfixed;
}

// --- in 'propagation.cpp'

// Sizes the state for n variables and m rows. False when memory runs out.
bool allocate_row_trail(int n, int m, RowTrail& rows);

// --- templates, here since the clients' values differ

// Every variable unfixed, the trail empty, each row's least activity its negative values' sum.
template <typename Value> void start_row_trail(const Matrix& matrix, Value value, RowTrail& rows) {
    std::fill(rows.state.begin(), rows.state.end(), unfixed);
    rows.trail_size = 0;
    for (int i = 1; i <= matrix.m; ++i) {
        long long least = 0;
        for (int k = matrix.row_begin[i]; k < matrix.row_begin[i + 1]; ++k) {
            const long long a = value(i, matrix.nonzero_column[k], matrix.nonzero_value[k]);
            least += a < 0 ? a : 0;
        }
        rows.least[i] = least;
    }
}

// Fixes unfixed x[j] at v on the trail and raises the least activity of the rows of column j;
// step(i, a) is called for each of them, in the column's order.
template <typename Value, typename Step>
void fix_on_trail(const Matrix& matrix, Value value, RowTrail& rows, int j, signed char v,
                  Step step) {
    rows.state[j] = v;
    rows.trail[rows.trail_size++] = j;
    const SparseColumns& by_column = matrix.by_column;
    for (int e = by_column.begin[j]; e < by_column.begin[j + 1]; ++e) {
        const int i = by_column.row[e];
        const long long a = value(i, j, by_column.value[e]);
        rows.least[i] += raise_of(a, v);
        step(i, a);
    }
}

// Undoes the fixings after the first `size` of the trail, latest first; step(j, v) is called
// for each variable, with the value it had.
template <typename Value, typename Step>
void undo_trail(const Matrix& matrix, Value value, RowTrail& rows, int size, Step step) {
    const SparseColumns& by_column = matrix.by_column;
    while (rows.trail_size > size) {
        const int j = rows.trail[--rows.trail_size];
        const signed char v = rows.state[j];
        for (int e = by_column.begin[j]; e < by_column.begin[j + 1]; ++e) {
            const int i = by_column.row[e];
            rows.least[i] -= raise_of(value(i, j, by_column.value[e]), v);
        }
        rows.state[j] = unfixed;
        step(j, v);
    }
}

// Row i's value of fixed x[j] changes from a to `changed` (the client rewrote it): the row's
// least activity follows, and undoing x[j] later gives the row min(changed, 0) back.
inline void change_fixed_value(RowTrail& rows, int i, int j, long long a, long long changed) {
    rows.least[i] += rows.state[j] == at_one ? changed - a : 0;
}

// Each unfixed variable of row i that the row's least activity implies, read variable by
// variable, is fixed (fix(k, v)), in the row's order. Row i must hold: least <= b.
template <typename Value, typename Fix>
void fix_by_least(const Matrix& matrix, Value value, const RowTrail& rows, int i, long long b,
                  Fix fix) {
    for (int k = matrix.row_begin[i]; k < matrix.row_begin[i + 1]; ++k) {
        const int j = matrix.nonzero_column[k];
        if (rows.state[j] != unfixed)
            continue;
        const long long a = value(i, j, matrix.nonzero_value[k]);
        const long long alone = a < 0 ? a : 0;
        const signed char v = implied_value(rows.least[i] - alone, a, 0, b);
        if (v != unfixed)
            fix(j, v);
    }
}

} // namespace zoip

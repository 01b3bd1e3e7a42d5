// The rows' non-zeros of the problem in normal form, kept the ways its engines read them: the
// fast search's and its LP's by dense columns and, on a sparse matrix, by the non-zeros of each
// column and of each row; the heuristic's and the oracle's by sparse columns with their values.
// Each is built once for a problem and only read afterwards.
//
// Rows i are 1..m and variables j are 1..n, as in the problem record, with slot 0 unused.
#pragma once

#include "problem/problem.hpp"

#include <cstddef>
#include <vector>

namespace zoip {

// The matrix a of the normal form: its columns, contiguous, and where it is sparse the
// positions of its non-zeros by columns and by rows.
struct Matrix {
    int n = 0;                       // variables
    int m = 0;                       // rows, all "<=" rows
    std::vector<int> column;         // a by columns, m + 1 entries each: see column_of
    bool is_sparse = false;          // at most a quarter of a is non-zero: loops skip zeros
    long long nonzeros = 0;          // the non-zeros of a
    std::vector<int> nonzero_begin;  // [1..n+1] where column j starts in nonzero_row
    std::vector<int> nonzero_row;    // row i of each non-zero a[i][j], by column, ascending
    std::vector<int> row_begin;      // [1..m+1] where row i starts in nonzero_column
    std::vector<int> nonzero_column; // column j of each non-zero a[i][j], by row, ascending
};

// The rows' non-zeros by columns: the loops over a column cost what its non-zeros cost.
struct SparseColumns {
    std::vector<int> begin; // [1..n+1] where column j starts in row and value; begin[n+1] = end
    std::vector<int> row;   // row i of each non-zero, ascending within a column
    std::vector<int> value; // a[i][j] of each non-zero
};

// Column j of a, contiguous: entry i (1..m) is a[i][j]; entry 0 is unused.
inline const int* column_of(const Matrix& matrix, int j) {
    return &matrix.column[static_cast<std::size_t>(j) * (matrix.m + 1)];
}
inline int* column_of(Matrix& matrix, int j) {
    return &matrix.column[static_cast<std::size_t>(j) * (matrix.m + 1)];
}

// Calls step(i, a[i][j]) for every row i of column j that may hold a non-zero: every row of a
// dense matrix, only the non-zeros of a sparse one. A step must do nothing when a[i][j] = 0.
template <typename Step> void for_each_entry(const Matrix& matrix, int j, Step step) {
    const int* column = column_of(matrix, j);
    if (matrix.is_sparse) {
        const int end = matrix.nonzero_begin[j + 1];
        for (int k = matrix.nonzero_begin[j]; k < end; ++k)
            step(matrix.nonzero_row[k], column[matrix.nonzero_row[k]]);
    } else {
        for (int i = 1; i <= matrix.m; ++i)
            step(i, column[i]);
    }
}

// --- in 'matrix.cpp'

// Sizes and fills the matrix of the problem's rows 1..m. False when memory runs out.
bool build_matrix(const Problem& problem, Matrix& matrix);

// Fills the sparse columns of the problem's rows 1..m. False when memory runs out.
bool build_sparse_columns(const Problem& problem, SparseColumns& columns);

} // namespace zoip

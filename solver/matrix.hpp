// The rows' non-zeros of the problem in normal form, kept the ways its engines read them: by
// dense columns (the fast search and its LP), and by the non-zeros of each column and of each
// row with their values (the fast search and its LP on a sparse matrix, propagation, the
// heuristic and the oracle). Built once for a problem, in one pass, and only read afterwards:
// every engine of the normal form shares the one record. Beside it: the prover's row store and
// the read-only view of rows that the LP and the row readers take of a problem or of the store.
//
// Rows i are 1..m and variables j are 1..n, as in the problem record, with slot 0 unused.
#pragma once

#include "problem/problem.hpp"

#include <cstddef>
#include <vector>

namespace zoip {

// A read-only view of rows "a x <= b" over n 0-1 variables with costs c[1..n], as the LP and
// the row readers take them: a problem in normal form's or the prover's row store's. It points
// into its source, so it is made from it where it is read (view_of) and never kept.
struct RowsView {
    int n = 0;                                        // variables
    int m = 0;                                        // rows, all "<="
    const std::vector<std::vector<int>>* a = nullptr; // a[i][j], rows 1..m of n + 1 entries
    const std::vector<int>* b = nullptr;              // b[1..m]
    const std::vector<int>* c = nullptr;              // c[1..n] costs
};

// The rows of a problem in normal form, all "<=".
inline RowsView view_of(const Problem& problem) {
    return RowsView{problem.n, problem.m, &problem.a, &problem.b, &problem.c};
}

// The prover's row store (CutPool::rows): the normal form's rows, then the cuts, all "<=", over
// its n variables with its costs c[1..n] and constant term c[n + 1]. Sized for every cut: a and
// b have the pool's problem_rows + most_cuts rows, m are in use; a cut's row of a gets its n + 1
// entries when the first cut arrives there.
struct RowStore {
    int n = 0;                       // variables
    int m = 0;                       // rows in use
    std::vector<std::vector<int>> a; // a[i][j], rows 0..most (n + 1 entries once used), 0 unused
    std::vector<int> b;              // b[1..m] right-hand sides
    std::vector<int> c;              // c[1..n] costs, c[n + 1] the constant term
};

// The store's rows as the LP and the row readers take them.
inline RowsView view_of(const RowStore& rows) {
    return RowsView{rows.n, rows.m, &rows.a, &rows.b, &rows.c};
}

// The rows' non-zeros by columns: the loops over a column cost what its non-zeros cost.
struct SparseColumns {
    std::vector<int> begin; // [1..n+1] where column j starts in row and value; begin[n+1] = end
    std::vector<int> row;   // row i of each non-zero, ascending within a column
    std::vector<int> value; // a[i][j] of each non-zero
};

// The matrix a of the normal form: its columns, contiguous, and its non-zeros by columns and by
// rows. The fast search skips zeros only where the matrix is sparse.
struct Matrix {
    int n = 0;                       // variables
    int m = 0;                       // rows, all "<=" rows
    std::vector<int> column;         // a by columns, m + 1 entries each: see column_of
    bool is_sparse = false;          // at most a quarter of a is non-zero: loops skip zeros
    long long nonzeros = 0;          // the non-zeros of a
    SparseColumns by_column;         // the non-zeros by columns, rows ascending, with values
    std::vector<int> row_begin;      // [1..m+1] where row i starts in nonzero_column
    std::vector<int> nonzero_column; // column j of each non-zero a[i][j], by row, ascending
    std::vector<int> nonzero_value;  // a[i][j] of each, by row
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
        const int* row = matrix.by_column.row.data();
        const int end = matrix.by_column.begin[j + 1];
        for (int k = matrix.by_column.begin[j]; k < end; ++k)
            step(row[k], column[row[k]]);
    } else {
        for (int i = 1; i <= matrix.m; ++i)
            step(i, column[i]);
    }
}

// --- in 'matrix.cpp'

// Sizes and fills the matrix of the problem's rows 1..m. False when memory runs out.
bool build_matrix(const Problem& problem, Matrix& matrix);

// Fills the sparse columns of the problem's rows 1..m (the prover's rows with their cuts, which
// change; the normal form's are Matrix::by_column). False when memory runs out.
bool build_sparse_columns(const RowsView& rows, SparseColumns& columns);

} // namespace zoip

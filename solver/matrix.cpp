// The matrix's layouts, each built in one pass over the rows of the normal form. A matrix with
// at most a quarter of its entries non-zero also lists them, so that the loops over a column
// or a row cost what its non-zeros cost.
#include "solver/matrix.hpp"
#include "solver/solver.hpp"

namespace zoip {

namespace {

// Expects the vectors already sized by build_matrix: entries are written by index, so the non-zero
// count there must match what these loops find.
void fill_matrix(const Problem& problem, Matrix& matrix) {
    SparseColumns& by_column = matrix.by_column;
    int at = 0;
    for (int j = 1; j <= matrix.n; ++j) {
        int* column = column_of(matrix, j);
        // Recorded before the column's entries, so an empty column gets the same start as the next
        // one. With non-zeros in rows 2 and 5 of column 1 and none in column 2, begin[1..3] is 0,
        // 2, 2.
        by_column.begin[j] = at;
        for (int i = 1; i <= matrix.m; ++i) {
            column[i] = problem.a[i][j];
            if (column[i] != 0) {
                by_column.row[at] = i;
                by_column.value[at++] = column[i];
            }
        }
    }
    // Closes the last column, since for_each_entry reads begin[j + 1] as the end of column j.
    by_column.begin[matrix.n + 1] = at;
    at = 0;
    for (int i = 1; i <= matrix.m; ++i) {
        matrix.row_begin[i] = at;
        for (int j = 1; j <= matrix.n; ++j) {
            if (problem.a[i][j] != 0) {
                matrix.nonzero_column[at] = j;
                matrix.nonzero_value[at++] = problem.a[i][j];
            }
        }
    }
    matrix.row_begin[matrix.m + 1] = at;
}

} // namespace

bool build_matrix(const Problem& problem, Matrix& matrix) {
    const int n = problem.n;
    const int m = problem.m;
    matrix.n = n;
    matrix.m = m;
    long long nonzeros = 0;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            nonzeros += problem.a[i][j] != 0;
    matrix.nonzeros = nonzeros;
    // Multiplying avoids a rounded quotient, and the cast keeps the product in 64 bits. With n =
    // 10 and m = 6, 15 non-zeros count as sparse (60 <= 60), 16 do not (64 > 60).
    matrix.is_sparse = nonzeros * 4 <= static_cast<long long>(n) * m;
    if (!try_allocate([&] {
            // The stride of m + 1 must match column_of.
            matrix.column.assign(static_cast<std::size_t>(n + 1) * (m + 1), 0);
            matrix.by_column.begin.assign(n + 2, 0);
            matrix.by_column.row.resize(nonzeros);
            matrix.by_column.value.resize(nonzeros);
            matrix.row_begin.assign(m + 2, 0);
            matrix.nonzero_column.resize(nonzeros);
            matrix.nonzero_value.resize(nonzeros);
        }))
        return false;
    fill_matrix(problem, matrix);
    return true;
}

// Appends in one pass instead of counting first, so growth can fail midway: after false, the
// columns may be partly filled.
bool build_sparse_columns(const RowsView& rows, SparseColumns& columns) {
    const auto& a = *rows.a;
    return try_allocate([&] {
        columns.begin.assign(rows.n + 2, 0);
        // Clearing keeps the capacity, so a rebuild can reuse the storage.
        columns.row.clear();
        columns.value.clear();
        for (int j = 1; j <= rows.n; ++j) {
            columns.begin[j] = static_cast<int>(columns.row.size());
            for (int i = 1; i <= rows.m; ++i) {
                if (a[i][j] != 0) {
                    columns.row.push_back(i);
                    columns.value.push_back(a[i][j]);
                }
            }
        }
        columns.begin[rows.n + 1] = static_cast<int>(columns.row.size());
    });
}

} // namespace zoip

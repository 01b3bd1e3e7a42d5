// Duplicate rows. A row a x <= b over integers says the same as (a / g) x <= floor(b / g), g the
// gcd of its coefficients: a x is a multiple of g. Two rows whose coefficients so divided are
// equal bound the same integer, and the smaller bound implies the larger: the row of the larger
// (of two equal, the later) holds at every point where the other does, so it can go. No point
// changes: every subproblem keeps all of its points.
//
// In the prover's row store the rows are the normal form's, each tightened or probed into a row
// that implies it at every 0-1 point and holds at every feasible one (prover/pool.cpp); the row
// kept still implies the one emptied, so the store's feasible points stay those of the problem.
#include "solver/presolve/presolve.hpp"

#include <algorithm>
#include <numeric>

namespace zoip {

namespace {

long long floor_divide(long long v, long long g) {
    return v >= 0 ? v / g : -((-v + g - 1) / g);
}

long long row_gcd(const Matrix& matrix, int i) {
    long long g = 0;
    for (int t = matrix.row_begin[i]; t < matrix.row_begin[i + 1]; ++t)
        g = std::gcd(g, static_cast<long long>(matrix.nonzero_value[t]));
    return g < 0 ? -g : g;
}

// -1, 0 or 1 as row p's divided coefficients come before, equal or after row q's: by length,
// then column by column.
int compare_rows(const Matrix& matrix, const Presolve& presolve, int p, int q) {
    const int length_p = matrix.row_begin[p + 1] - matrix.row_begin[p];
    const int length_q = matrix.row_begin[q + 1] - matrix.row_begin[q];
    if (length_p != length_q)
        return length_p < length_q ? -1 : 1;
    for (int s = 0; s < length_p; ++s) {
        const int tp = matrix.row_begin[p] + s;
        const int tq = matrix.row_begin[q] + s;
        if (matrix.nonzero_column[tp] != matrix.nonzero_column[tq])
            return matrix.nonzero_column[tp] < matrix.nonzero_column[tq] ? -1 : 1;
        const long long vp = matrix.nonzero_value[tp] / presolve.row_divisor[p];
        const long long vq = matrix.nonzero_value[tq] / presolve.row_divisor[q];
        if (vp != vq)
            return vp < vq ? -1 : 1;
    }
    return 0;
}

} // namespace

void find_duplicate_rows(const Problem& problem, const Matrix& matrix, Presolve& presolve) {
    int count = 0;
    for (int i = 1; i <= problem.m; ++i) {
        if (matrix.row_begin[i + 1] == matrix.row_begin[i])
            continue; // an empty row has nothing to share
        presolve.row_divisor[i] = row_gcd(matrix, i);
        presolve.row_order[count++] = i;
    }
    presolve.work += matrix.nonzeros;
    const auto bound = [&](int i) { return floor_divide(problem.b[i], presolve.row_divisor[i]); };
    auto first = presolve.row_order.begin();
    std::sort(first, first + count, [&](int p, int q) {
        const int order = compare_rows(matrix, presolve, p, q);
        if (order != 0)
            return order < 0;
        return bound(p) != bound(q) ? bound(p) < bound(q) : p < q;
    });
    // Within a run of equal rows the first has the least bound: it is kept.
    for (int s = 1; s < count; ++s) {
        const int kept = presolve.duplicate_of[presolve.row_order[s - 1]] != 0
                             ? presolve.duplicate_of[presolve.row_order[s - 1]]
                             : presolve.row_order[s - 1];
        const int i = presolve.row_order[s];
        if (compare_rows(matrix, presolve, kept, i) != 0)
            continue;
        presolve.duplicate_of[i] = kept;
        ++presolve.duplicate_rows;
    }
}

int empty_duplicate_rows(const Presolve& presolve, RowStore& rows) {
    int emptied = 0;
    for (int i = 1; i <= presolve.m; ++i) {
        if (presolve.duplicate_of[i] == 0)
            continue;
        std::fill(rows.a[i].begin(), rows.a[i].end(), 0);
        rows.b[i] = 0;
        ++emptied;
    }
    return emptied;
}

} // namespace zoip

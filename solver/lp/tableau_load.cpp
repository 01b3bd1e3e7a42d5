// The loading of the fast search's dual simplex: the node's columns and rows, and the slack
// basis it starts from at every solve.
#include "solver/lp/lp.hpp"

#include <algorithm>

namespace zoip {

// The LP's columns: the unfixed variables cheaper than the gap. Returns how many.
int choose_columns(const Problem& problem, const Solution& node, DualSimplex& lp, int n,
                   long long gap) {
    int structural = 0;
    for (int j = 1; j <= n; ++j) {
        const bool improves = is_unfixed(node, j) && problem.c[j] < gap;
        lp.column_position[j] = improves ? structural : -1;
        if (improves)
            lp.var[structural++] = j;
    }
    return structural;
}

// The LP's rows. A row that holds even with every column of positive coefficient at 1 cannot
// bind: it stays out of the LP, with multiplier 0 (covering rows once covered, say).
void choose_rows(const Problem& problem, const Matrix& a, DualSimplex& lp, int structural) {
    std::fill(lp.growth.begin(), lp.growth.end(), 0);
    for (int q = 0; q < structural; ++q) {
        for_each_entry(a, lp.var[q], [&](int i, int entry) {
            if (entry > 0)
                lp.growth[i] += entry;
        });
    }
    lp.active = 0;
    for (int i = 1; i <= a.m; ++i) {
        const bool binds = problem.slack[i] < lp.growth[i];
        lp.position[i] = binds ? lp.active : -1;
        if (binds)
            lp.row[lp.active++] = i;
    }
}

// The slack basis: every column at 0 and in its own tableau position, every slack basic at its
// row's slack, and every tableau row still the matrix's.
void load_slack_basis(const Problem& problem, DualSimplex& lp, int structural, int width) {
    for (int r = 0; r < lp.active; ++r) {
        lp.value[r] = problem.slack[lp.row[r]];
        lp.basis[r] = structural + r;
        lp.is_written[r] = 0;
    }
    lp.written_count = 0;
    for (int q = 0; q < width; ++q) {
        lp.position_of[q] = q < structural ? q : -1;
    }
    for (int p = 0; p < structural; ++p) {
        lp.column_at[p] = p;
        lp.reduced[p] = problem.c[lp.var[p]];
        lp.status[p] = lp_at_zero;
    }
}

} // namespace zoip

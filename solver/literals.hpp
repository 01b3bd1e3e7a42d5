// A "<=" row of 0-1 variables read as a knapsack of literals, and the literals of a row of which
// at most one can be 1: the reading that the fast search's cliques (fast/cliques.cpp) and the
// prover's conflict graph and cuts (prover/) share. Literal l of variable j is x[j] (l = j - 1)
// or 1 - x[j] (l = n + j - 1); row i weighs x[j] by a[i][j] when it is positive and 1 - x[j] by
// -a[i][j] when it is negative, against its capacity b[i] plus the weights of the negative terms.
// Two literals that weigh more than the capacity together are never both 1.
//
// Rows i are 1..m and variables j are 1..n, as in the problem record.
#pragma once

#include "solver/matrix.hpp"

#include <vector>

namespace zoip {

// The variable of literal l.
inline int literal_variable(int n, int l) {
    return l < n ? l + 1 : l - n + 1;
}

inline bool is_negated_literal(int n, int l) {
    return l >= n;
}

// --- in 'literals.cpp'

// The weight of literal l in row i: |a[i][j]| when l is the literal the row weighs (x[j] for a
// positive coefficient, 1 - x[j] for a negative one), else 0.
long long literal_weight(const RowsView& rows, int i, int l);

// The capacity of row i as a knapsack of its literals.
long long row_capacity(const RowsView& rows, int i);

// Row i's literals, heaviest first (of equal weights the lower literal first), into
// literal[0..count) and their weights into weight[0..count), each sized 2n at least; returns
// count.
int sort_row_literals(const RowsView& rows, int i, std::vector<int>& literal,
                      std::vector<long long>& weight);

// Of literals sorted heaviest first, how many of those before t are never 1 together with
// literal t (they weigh more than `capacity` with it): a prefix, as the heavier come first.
int heavier_in_conflict(const std::vector<long long>& weight, int t, long long capacity);

// Whether, of the `count` literals sorted heaviest first, at most one can be 1: there are two at
// least and the two lightest already weigh more than the capacity.
bool is_at_most_one(const std::vector<long long>& weight, int count, long long capacity);

} // namespace zoip

// Rows read as knapsacks of literals, and the literals of which at most one is 1.
#include "solver/literals.hpp"

#include <algorithm>

namespace zoip {

// Turns a row's signed coefficients into positive literal weights and tests conflicts on them;
// heavier_in_conflict and is_at_most_one rely on the descending order sort_row_literals leaves,
// without checking it.
long long literal_weight(const RowsView& rows, int i, int l) {
    const int j = literal_variable(rows.n, l);
    const int a = (*rows.a)[i][j];
    if (a == 0 || (a < 0) != is_negated_literal(rows.n, l))
        return 0;
    // Widened before the negation, which would overflow int for its lowest value.
    return a < 0 ? -static_cast<long long>(a) : a;
}

long long row_capacity(const RowsView& rows, int i) {
    long long capacity = (*rows.b)[i];
    // Since -2 x[2] = 2 (1 - x[2]) - 2, the row 3 x[1] - 2 x[2] <= 1 gets capacity 3.
    for (int j = 1; j <= rows.n; ++j)
        if ((*rows.a)[i][j] < 0)
            capacity -= (*rows.a)[i][j];
    return capacity;
}

int sort_row_literals(const RowsView& rows, int i, std::vector<int>& literal,
                      std::vector<long long>& weight) {
    int count = 0;
    for (int j = 1; j <= rows.n; ++j) {
        const int a = (*rows.a)[i][j];
        if (a != 0)
            literal[count++] = a > 0 ? j - 1 : rows.n + j - 1;
    }
    const auto heavier = [&](int p, int q) {
        const long long wp = literal_weight(rows, i, p);
        const long long wq = literal_weight(rows, i, q);
        return wp != wq ? wp > wq : p < q;
    };
    std::sort(literal.begin(), literal.begin() + count, heavier);
    for (int t = 0; t < count; ++t)
        weight[t] = literal_weight(rows, i, literal[t]);
    return count;
}

int heavier_in_conflict(const std::vector<long long>& weight, int t, long long capacity) {
    int u = 0;
    // With weights 5, 4, 2, t = 2 and capacity 6, 5 + 2 conflicts but 4 + 2 fits, giving 1.
    while (u < t && weight[u] + weight[t] > capacity)
        ++u;
    return u;
}

bool is_at_most_one(const std::vector<long long>& weight, int count, long long capacity) {
    // No pair weighs less than the last two; testing count first keeps the indices from going
    // negative.
    return count >= 2 && weight[count - 2] + weight[count - 1] > capacity;
}

} // namespace zoip

// Propagation's set-up, once per problem: its scratch, and the cliques it reads the rows
// through (the rows themselves it reads from the search's matrix): rows of the data that say "at
// most one of these variables is 1" (literals.hpp), such as "sum x <= 1", exact when a row "at
// least one" over the same variables and weights comes with them, in up to two layers.
#include "solver/fast/fast.hpp"

#include <algorithm>

namespace zoip {

namespace {

// A row "-sum x[j] <= -1" over the same variables as row i: exactly one of them is 1.
bool has_cover_row(const Problem& problem, int i) {
    for (int k = 1; k <= problem.m; ++k) {
        if (problem.b[k] != -1)
            continue;
        bool is_cover = true;
        for (int j = 1; j <= problem.n && is_cover; ++j)
            is_cover = problem.a[k][j] == -problem.a[i][j];
        if (is_cover)
            return true;
    }
    return false;
}

// Whether row i says "at most one of its variables is 1" (literals.hpp), of variables only: a
// row over positive coefficients of which any two exceed b[i], such as "sum x[j] <= 1".
bool is_packing_row(const Problem& problem, int i, std::vector<int>& literal,
                    std::vector<long long>& weight) {
    const int count = sort_row_literals(view_of(problem), i, literal, weight);
    for (int t = 0; t < count; ++t)
        if (is_negated_literal(problem.n, literal[t]))
            return false;
    return is_at_most_one(weight, count, row_capacity(view_of(problem), i));
}

// Rows that say "at most one of these variables is 1", largest first, each claiming the variables
// no earlier one claimed in its layer; the rest stand alone. The second layer is made of the rows
// the first left out, so a variable may be in one clique of each.
void find_cliques(const Problem& problem, Propagation& prop) {
    const int n = problem.n;
    std::vector<int> rows;
    std::vector<int> size(problem.m + 1, 0);
    std::vector<int> literal(2 * static_cast<std::size_t>(n));
    std::vector<long long> weight(2 * static_cast<std::size_t>(n));
    for (int i = 1; i <= problem.m; ++i) {
        if (!is_packing_row(problem, i, literal, weight))
            continue;
        for (int j = 1; j <= n; ++j)
            size[i] += problem.a[i][j] > 0;
        rows.push_back(i);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int p, int q) { return size[p] > size[q]; });
    std::fill(prop.clique_of.begin(), prop.clique_of.end(), 0);
    std::fill(prop.is_exact.begin(), prop.is_exact.end(), 0);
    std::vector<unsigned char> is_used(problem.m + 1, 0);
    int cliques = 0;
    prop.layers = 0;
    for (int layer = 0; layer < 2; ++layer) {
        int* clique_of = &prop.clique_of[static_cast<std::size_t>(layer) * (n + 1)];
        const int before = cliques;
        for (int i : rows) {
            if (is_used[i])
                continue;
            int claimed = 0;
            for (int j = 1; j <= n; ++j)
                claimed += problem.a[i][j] > 0 && clique_of[j] == 0;
            if (claimed < 2)
                continue;
            is_used[i] = 1;
            ++cliques;
            for (int j = 1; j <= n; ++j)
                if (problem.a[i][j] > 0 && clique_of[j] == 0)
                    clique_of[j] = n + cliques;
            prop.is_exact[n + cliques] = claimed == size[i] && has_cover_row(problem, i);
        }
        // A variable alone is a clique of its own, numbered by itself.
        for (int j = 1; j <= n; ++j)
            if (clique_of[j] == 0)
                clique_of[j] = j;
        if (cliques > before)
            prop.layers = layer + 1;
    }
    prop.cliques = cliques;
    // A layer tells a row nothing when the row lies inside one of its cliques (the clique's own
    // rows), or when it meets no clique there and an earlier layer was looked at already.
    for (int i = 1; i <= problem.m; ++i) {
        prop.row_layers[i] = 0;
        for (int layer = 0; layer < prop.layers; ++layer) {
            const int* clique_of = &prop.clique_of[static_cast<std::size_t>(layer) * (n + 1)];
            int first = 0;
            bool is_inside = true;
            bool meets = false;
            for (int j = 1; j <= n; ++j) {
                if (problem.a[i][j] == 0)
                    continue;
                meets |= clique_of[j] > n;
                if (first == 0)
                    first = clique_of[j];
                is_inside &= clique_of[j] == first && first > n;
            }
            if (!is_inside && (meets || prop.row_layers[i] == 0))
                prop.row_layers[i] |= 1 << layer;
        }
        if (prop.row_layers[i] == 0)
            prop.row_layers[i] = static_cast<unsigned char>((1 << prop.layers) - 1);
    }
}

} // namespace

bool allocate_propagation(const Problem& problem, const Matrix& matrix, Propagation& prop) {
    const int n = problem.n;
    const int m = problem.m;
    prop.is_on = false;
    prop.matrix = &matrix;
    if (!try_allocate([&] {
            prop.clique_of.resize(2 * (n + 1));
            prop.is_exact.resize(2 * n + 2);
            prop.row_layers.resize(m + 1);
            find_cliques(problem, prop);
        }))
        return false;
    // Only rows that say "exactly one of these" are worth the test. With cliques of "at most
    // one" alone it sped up the search by itself on three instances, but on a fourth (548
    // variables) it changed where the prover's emptiness test was called, and the whole run
    // took three times as long.
    if (std::find(prop.is_exact.begin(), prop.is_exact.end(), 1) == prop.is_exact.end())
        return true;
    if (!try_allocate([&] {
            prop.low.resize(2 * n + 2);
            prop.second.resize(2 * n + 2);
            prop.stamp.assign(2 * n + 2, 0);
            prop.seen.resize(2 * n + 2);
            prop.free_count.assign(2 * n + 2, 0);
            prop.touched.resize(n);
            prop.queue.resize(m);
            prop.mark.resize(n + 1);
            prop.by_cost_down.resize(n);
            prop.ones.assign(2 * n + 2, 0);
            prop.is_queued.assign(m + 1, 0);
        }) ||
        !allocate_row_trail(n, m, prop.rows))
        return false;
    start_row_trail(
        matrix, [](int, int, int a) { return static_cast<long long>(a); }, prop.rows);
    for (int j = 1; j <= n; ++j)
        prop.by_cost_down[j - 1] = j;
    std::stable_sort(prop.by_cost_down.begin(), prop.by_cost_down.end(),
                     [&](int p, int q) { return problem.c[p] > problem.c[q]; });
    for (int layer = 0; layer < prop.layers; ++layer)
        for (int j = 1; j <= n; ++j)
            ++prop.free_count[static_cast<std::size_t>(clique_of(prop, layer, n, j))];
    prop.is_on = true;
    return true;
}

} // namespace zoip

// Cliques of literals: two literals that weigh more than a row's capacity together conflict,
// and literals in pairwise conflict form a clique, of which at most one is 1. The conflict
// graph is built once from the rows; the cliques violated at the point separated are grown
// greedily from it.
#include "solver/prover/prover.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// Clique cuts made at one point at most.
constexpr int cliques_per_round = 64;

bool conflicts(const CutPool& pool, int p, int q) {
    return ((pool.conflict[static_cast<std::size_t>(p) * pool.words + q / 64] >> (q % 64)) & 1U) !=
           0;
}

void set_conflict(CutPool& pool, int p, int q) {
    pool.conflict[static_cast<std::size_t>(p) * pool.words + q / 64] |= std::uint64_t{1}
                                                                        << (q % 64);
}

// The conflicts of every pair of literals of one row (literals.hpp): sorted by weight, the
// partners of a literal that weigh too much together with it are a prefix of the heavier ones.
void add_row_conflicts(CutPool& pool, int i) {
    const long long capacity = row_capacity(view_of(pool.rows), i);
    const int count = sort_row_literals(view_of(pool.rows), i, pool.order, pool.weight);
    for (int t = 1; t < count; ++t) {
        const int partners = heavier_in_conflict(pool.weight, t, capacity);
        for (int u = 0; u < partners; ++u) {
            set_conflict(pool, pool.order[t], pool.order[u]);
            set_conflict(pool, pool.order[u], pool.order[t]);
        }
    }
}

} // namespace

void build_conflict_graph(CutPool& pool) {
    std::fill(pool.conflict.begin(), pool.conflict.end(), 0);
    for (int i = 1; i <= pool.problem_rows; ++i)
        add_row_conflicts(pool, i);
    pool.has_conflicts = true;
}

namespace {

// Whether the clique member[0..count) is, pair by pair, in conflict: each pair proven by a
// row in exact integers when the graph was built.
bool is_clique(const CutPool& pool, int count) {
    for (int t = 0; t < count; ++t)
        for (int u = 0; u < t; ++u)
            if (!conflicts(pool, pool.member[t], pool.member[u]))
                return false;
    return true;
}

// The literal joins the clique when it conflicts with every member.
bool joins(const CutPool& pool, int count, int l) {
    for (int t = 0; t < count; ++t)
        if (pool.member[t] == l || !conflicts(pool, pool.member[t], l))
            return false;
    return true;
}

// Whether the cut just built equals one of the cuts made since row `first`.
bool is_repeated(const CutPool& pool, int first) {
    const RowStore& rows = pool.rows;
    const std::vector<int>& last = rows.a[rows.m];
    for (int i = first; i < rows.m; ++i)
        if (rows.b[i] == rows.b[rows.m] && rows.a[i] == last)
            return true;
    return false;
}

} // namespace

// Greedy cliques: from each literal of fractional value, the literals of the highest values
// that conflict with all chosen so far, then any literal that still fits. Adds the violated.
int separate_cliques(CutPool& pool) {
    const int n = pool.rows.n;
    const int first = pool.rows.m + 1;
    int count = 0;
    for (int l = 0; l < 2 * n; ++l)
        if (pool.value[l] > 1e-9)
            pool.order[count++] = l;
    const auto larger_value = [&](int p, int q) {
        return pool.value[p] != pool.value[q] ? pool.value[p] > pool.value[q] : p < q;
    };
    std::sort(pool.order.begin(), pool.order.begin() + count, larger_value);
    int added = 0;
    for (int s = 0; s < count && added < cliques_per_round && !is_full(pool); ++s) {
        const int start = pool.order[s];
        if (pool.value[start] > 1 - 1e-9)
            continue;
        pool.member[0] = start;
        int size = 1;
        std::fill(pool.coefficient.begin(), pool.coefficient.end(), 1);
        for (int t = 0; t < count; ++t)
            if (joins(pool, size, pool.order[t]))
                pool.member[size++] = pool.order[t];
        if (size < 2 || !is_violated(pool, size, 1))
            continue;
        for (int l = 0; l < 2 * n; ++l)
            if (pool.value[l] <= 1e-9 && joins(pool, size, l))
                pool.member[size++] = l;
        if (!is_clique(pool, size))
            continue;
        add_cut(pool, size, 1);
        if (is_repeated(pool, first)) {
            --pool.rows.m;
            continue;
        }
        ++pool.cliques;
        ++added;
    }
    return added;
}

} // namespace zoip

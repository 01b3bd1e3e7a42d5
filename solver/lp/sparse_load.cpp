// The sparse code's set-up (its solves are in sparse_lp.cpp): a new model of the COIN-OR CLP
// library, and the rows loaded into it by their non-zeros, an equation's two rows (a row and its
// twin, the same coefficients negated) found by a hash of each row and of its negation, in
// O(non-zeros), and loaded as one row of two bounds.
#include "solver/lp/lp.hpp"

#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>

#include <cstdint>
#include <unordered_map>

namespace zoip {

namespace {

// The rows' non-zeros, row by row: row i's (0-based) at [start[i], start[i + 1]).
struct RowNonzeros {
    std::vector<long long> start;
    std::vector<int> index; // the column, 0-based
    std::vector<int> value;
    std::vector<std::uint64_t> hash;         // [i] of its non-zeros
    std::vector<std::uint64_t> negated_hash; // [i] of its non-zeros negated
};

// A hash of a sequence of non-zeros, one at a time.
std::uint64_t hash_step(std::uint64_t hash, int column, long long value) {
    std::uint64_t x = hash ^ (static_cast<std::uint64_t>(column) * 0x9E3779B97F4A7C15ULL) ^
                      static_cast<std::uint64_t>(value);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    return x ^ (x >> 29);
}

// The non-zeros of the first `count` rows of `problem`, and each row's hash and its negation's.
void gather_rows(const RowsView& problem, int count, RowNonzeros& rows) {
    rows.start.assign(1, 0);
    for (int i = 1; i <= count; ++i) {
        const auto& a = (*problem.a)[i];
        std::uint64_t hash = 0;
        std::uint64_t negated = 0;
        for (int j = 1; j <= problem.n; ++j)
            if (a[j] != 0) {
                rows.index.push_back(j - 1);
                rows.value.push_back(a[j]);
                hash = hash_step(hash, j, a[j]);
                negated = hash_step(negated, j, -static_cast<long long>(a[j]));
            }
        rows.start.push_back(static_cast<long long>(rows.index.size()));
        rows.hash.push_back(hash);
        rows.negated_hash.push_back(negated);
    }
}

// Whether row k's non-zeros are row i's negated.
bool is_negation(const RowNonzeros& rows, int i, int k) {
    const auto ui = static_cast<std::size_t>(i);
    const auto uk = static_cast<std::size_t>(k);
    const long long size = rows.start[ui + 1] - rows.start[ui];
    if (rows.start[uk + 1] - rows.start[uk] != size)
        return false;
    for (long long e = 0; e < size; ++e) {
        const auto p = static_cast<std::size_t>(rows.start[ui] + e);
        const auto q = static_cast<std::size_t>(rows.start[uk] + e);
        if (rows.index[p] != rows.index[q] ||
            static_cast<long long>(rows.value[p]) != -static_cast<long long>(rows.value[q]))
            return false;
    }
    return true;
}

// The twins: pair[i] = k and pair[k] = i where row k > i is row i negated and b_k = -b_i (the
// two rows of an equation, which load as one row of equal bounds), each row in one pair at most;
// -1 elsewhere. A pair of -b_k < b_i would load as a range too, but p2756's ranges, merged, took
// 1280 prover nodes where it takes 544 (1.09-1.32 of the time): only equations are merged.
// A row looks for its first unpaired match among the earlier rows by its negation's hash.
std::vector<int> find_twins(const RowsView& problem, const RowNonzeros& rows) {
    const auto count = static_cast<int>(rows.hash.size());
    std::vector<int> pair(static_cast<std::size_t>(count), -1);
    std::unordered_multimap<std::uint64_t, int> by_hash;
    by_hash.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const auto range = by_hash.equal_range(rows.negated_hash[static_cast<std::size_t>(k)]);
        for (auto it = range.first; it != range.second; ++it) {
            const int i = it->second;
            if (pair[static_cast<std::size_t>(i)] < 0 && is_negation(rows, i, k) &&
                -static_cast<long long>((*problem.b)[k + 1]) == (*problem.b)[i + 1]) {
                pair[static_cast<std::size_t>(i)] = k;
                pair[static_cast<std::size_t>(k)] = i;
                break;
            }
        }
        if (pair[static_cast<std::size_t>(k)] < 0)
            by_hash.emplace(rows.hash[static_cast<std::size_t>(k)], k);
    }
    return pair;
}

// A new model, its messages silenced.
void new_simplex(SparseModel& model) {
    model.simplex = std::make_unique<ClpSimplex>();
    model.is_warm = false;
    model.is_optimal = false;
    ClpSimplex& simplex = *model.simplex;
    simplex.setLogLevel(0);
    simplex.messageHandler()->setLogLevel(0);
    simplex.setMaximumSeconds(-1);
}

} // namespace

bool allocate_sparse_lp(ProverLp& lp) {
    return try_allocate([&] {
        lp.sparse = std::make_shared<SparseModel>();
        new_simplex(*lp.sparse);
    });
}

void load_sparse_rows(const RowsView& problem, ProverLp& lp) {
    SparseModel& model = *lp.sparse;
    // Other rows: a new model, so that no work area of the old one outlives them.
    new_simplex(model);
    ClpSimplex& simplex = *model.simplex;
    const int n = lp.n;
    RowNonzeros rows;
    gather_rows(problem, lp.rows, rows);
    const std::vector<int> pair = find_twins(problem, rows);
    // The library's rows: each row but the twins, a twin's right-hand side its row's lower
    // bound; gathered first and handed over at once (appended one by one, the matrix grew its
    // storage at every row, a copy of all the rows before it).
    model.row_of.clear();
    model.twin_of.clear();
    std::vector<CoinBigIndex> start(1, 0);
    std::vector<int> length;
    std::vector<int> index;
    std::vector<double> element;
    std::vector<double> row_lower;
    std::vector<double> row_upper;
    for (int i = 0; i < lp.rows; ++i) {
        const int k = pair[static_cast<std::size_t>(i)];
        if (k >= 0 && k < i)
            continue;
        model.row_of.push_back(i);
        model.twin_of.push_back(k);
        const auto begin = static_cast<std::size_t>(rows.start[static_cast<std::size_t>(i)]);
        const auto end = static_cast<std::size_t>(rows.start[static_cast<std::size_t>(i) + 1]);
        for (std::size_t e = begin; e < end; ++e) {
            index.push_back(rows.index[e]);
            element.push_back(rows.value[e]);
        }
        start.push_back(static_cast<CoinBigIndex>(index.size()));
        length.push_back(static_cast<int>(end - begin));
        row_lower.push_back(k >= 0 ? -static_cast<double>((*problem.b)[k + 1]) : -COIN_DBL_MAX);
        row_upper.push_back((*problem.b)[i + 1]);
    }
    const auto library_rows = static_cast<int>(model.row_of.size());
    const auto nonzeros = static_cast<long long>(index.size());
    const CoinPackedMatrix matrix(false, n, library_rows, static_cast<CoinBigIndex>(nonzeros),
                                  element.data(), index.data(), start.data(), length.data());
    std::vector<double> lower(static_cast<std::size_t>(n), 0.0);
    std::vector<double> upper(static_cast<std::size_t>(n), 1.0);
    std::vector<double> cost(static_cast<std::size_t>(n), 0.0);
    for (int j = 1; j <= n; ++j)
        cost[j - 1] = (*problem.c)[j];
    simplex.loadProblem(matrix, lower.data(), upper.data(), cost.data(), row_lower.data(),
                        row_upper.data());
    simplex.allSlackBasis(true);
    lp.nonzeros = nonzeros;
    model.loaded = ++model.versions;
    lp.version = model.loaded;
    // The slack basis as this copy's own: every slack basic, every column at 0.
    for (int q = 0; q < lp.width; ++q) {
        lp.is_basic[q] = q >= n ? 1 : 0;
        lp.at[q] = 0;
    }
    for (int r = 0; r < lp.rows; ++r)
        lp.basis[r] = n + r;
    lp.last_solve = model.solves;
    lp.work += sparse_pass_work(lp);
}

} // namespace zoip

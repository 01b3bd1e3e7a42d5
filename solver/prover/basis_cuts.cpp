// Rounding cuts from rows of the LP's basis. For any multipliers u, the rows of the pool with
// their slacks, sum_i u_i (a_i x + s_i) = sum_i u_i b_i, hold at every feasible point, where
// every x[j] and every slack s_i (an integer row's) is a non-negative integer. With u the row of
// B^-1 of a basic variable at a fractional value, this row is the LP's own row of that
// variable, and the mixed-integer rounding of it (a Gomory cut) is violated by the LP's vertex.
// Floating point only picks u: the multipliers are rounded to integers U over a denominator D,
// and the cut is built from the integer row sum_i U_i (a_i x + s_i) = sum_i U_i b_i in exact
// integers:
//   - a variable at its upper bound in the LP is complemented (z = 1 - x), every other taken as
//     it is (z = x), each slack as s;
//   - with f_k the fractional part of a coefficient over D and f0 that of the right-hand side,
//     sum_k min(f_k / f0, (1 - f_k) / (1 - f0)) v_k >= 1 holds at every non-negative integer
//     point of the row, scaled to integers by f0 (1 - f0) D^2;
//   - a ">=" row of non-negative integer variables stays valid when it is divided by a positive
//     number and every coefficient and the right-hand side are rounded up, and a coefficient
//     of a 0-1 variable may be lowered to the right-hand side: so its numbers are kept small;
//   - the slacks s_i = b_i - a_i x are put back, the complemented variables too, and the row,
//     in literals, is scaled down in the same way to fit the pool's integers.
// Every step keeps the row valid at every feasible point, whatever u was.
#include "solver/prover/prover.hpp"

#include <algorithm>
#include <cmath>

namespace zoip {

namespace {

// Basic variables turned into cuts at one point at most, and the least distance of their
// value to an integer.
constexpr int basis_cuts_per_round = 40;
constexpr double least_fraction = 0.01;
// The multipliers' denominator at most: 2^31, so that f0 (1 - f0) D^2 fits in 64 bits.
constexpr double largest_denominator = 2147483648.0;
// The rounded row's right-hand side after its first scaling, and the cut's at most.
constexpr long long first_rhs = 1024;
constexpr long long last_rhs = 1024;
// Sums stay below this, so that 64-bit integers hold them exactly.
constexpr double sum_limit = 2.0e18;
// A cut in literals must be violated by this share of its right-hand side.
constexpr double least_share = 0.01;

// x mod d in [0, d).
long long modulo(long long x, long long d) {
    const long long r = x % d;
    return r < 0 ? r + d : r;
}

long long ceiling_division(long long x, long long d) {
    return x >= 0 ? (x + d - 1) / d : -((-x) / d);
}

// The non-zeros of the pool's rows 1..size, listed row by row, and each row's size.
void list_rows(CutPool& pool, int size) {
    const RowStore& rows = pool.rows;
    BasisCutScratch& scratch = pool.rounding;
    std::size_t count = 0;
    for (int i = 0; i < size; ++i) {
        scratch.row_begin[i] = count;
        const auto& a = rows.a[i + 1];
        double total = std::fabs(static_cast<double>(rows.b[i + 1]));
        for (int j = 1; j <= rows.n; ++j) {
            if (a[j] == 0)
                continue;
            total += std::fabs(static_cast<double>(a[j]));
            scratch.row_column[count] = j;
            scratch.row_value[count] = a[j];
            ++count;
        }
        scratch.row_size[i] = total;
    }
    scratch.row_begin[size] = count;
}

// coefficient[j] += u a[i][j] over the non-zeros of pool row i (0-based r = i - 1).
void add_row(const BasisCutScratch& scratch, int r, long long u,
             std::vector<long long>& coefficient) {
    for (std::size_t e = scratch.row_begin[r]; e < scratch.row_begin[r + 1]; ++e)
        coefficient[scratch.row_column[e]] += u * scratch.row_value[e];
}

// LU factors of B^T, with partial pivoting, in pool.rounding.factor; false when B is singular.
// Row k of B^T is the basic column of row k: a slack's unit vector, or a variable's column of
// the pool's rows, written from the rows' non-zeros.
bool factor_basis(CutPool& pool, const ProverLp& lp) {
    const int size = lp.rows;
    const int n = pool.rows.n;
    auto& f = pool.rounding.factor;
    std::fill(f.data(), f.data() + static_cast<std::size_t>(size) * size, 0.0);
    auto& basic_row = pool.rounding.basic_row;
    std::fill(basic_row.begin(), basic_row.end(), -1);
    for (int k = 0; k < size; ++k) {
        if (lp.basis[k] >= n)
            f[static_cast<std::size_t>(k) * size + (lp.basis[k] - n)] = 1.0;
        else
            basic_row[lp.basis[k] + 1] = k;
    }
    const BasisCutScratch& scratch = pool.rounding;
    for (int r = 0; r < size; ++r) {
        for (std::size_t e = scratch.row_begin[r]; e < scratch.row_begin[r + 1]; ++e) {
            const int k = basic_row[scratch.row_column[e]];
            if (k >= 0)
                f[static_cast<std::size_t>(k) * size + r] = scratch.row_value[e];
        }
    }
    for (int c = 0; c < size; ++c) {
        int best = c;
        double largest = std::fabs(f[static_cast<std::size_t>(c) * size + c]);
        for (int k = c + 1; k < size; ++k) {
            const double v = std::fabs(f[static_cast<std::size_t>(k) * size + c]);
            if (v > largest) {
                largest = v;
                best = k;
            }
        }
        if (largest < 1e-11)
            return false;
        pool.rounding.pivot[c] = best;
        if (best != c)
            std::swap_ranges(f.begin() + static_cast<std::ptrdiff_t>(c) * size,
                             f.begin() + static_cast<std::ptrdiff_t>(c + 1) * size,
                             f.begin() + static_cast<std::ptrdiff_t>(best) * size);
        const double* top = &f[static_cast<std::size_t>(c) * size];
        for (int k = c + 1; k < size; ++k) {
            double* row = &f[static_cast<std::size_t>(k) * size];
            const double factor = row[c] / top[c];
            row[c] = factor;
            if (factor == 0)
                continue;
            for (int t = c + 1; t < size; ++t)
                row[t] -= factor * top[t];
        }
    }
    pool.rounding.is_factor_finite =
        std::all_of(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(size) * size,
                    [](double v) { return std::isfinite(v); });
    return true;
}

// u = B^-T e_k: row k of B^-1, its entry i the multiplier of pool row i + 1.
void inverse_row(CutPool& pool, int size, int k) {
    auto& u = pool.rounding.inverse;
    std::fill(u.begin(), u.begin() + size, 0.0);
    u[k] = 1.0;
    const auto& f = pool.rounding.factor;
    // The rows were swapped whole, the multipliers of L with them: every swap first.
    for (int c = 0; c < size; ++c)
        if (pool.rounding.pivot[c] != c)
            std::swap(u[c], u[pool.rounding.pivot[c]]);
    for (int c = 0; c < size; ++c) {
        const double v = u[c];
        if (v == 0)
            continue;
        for (int t = c + 1; t < size; ++t)
            u[t] -= f[static_cast<std::size_t>(t) * size + c] * v;
    }
    // The back substitution subtracts row[t] u[t] over t > c in ascending order. A term of a
    // zero u[t] and a finite row[t] is a zero, which leaves v as it is unless v is -0 (-0 - -0
    // is +0), and v is never -0 when it did not start so (x - y is -0 only for x = -0): so the
    // sum runs over the non-zeros of u only, listed from the top down in support[from..size),
    // ascending, with the whole row where that does not hold.
    int* support = pool.rounding.inverse_support.data();
    int from = size;
    for (int c = size - 1; c >= 0; --c) {
        const double* row = &f[static_cast<std::size_t>(c) * size];
        double v = u[c];
        if (pool.rounding.is_factor_finite && !(v == 0 && std::signbit(v))) {
            for (int s = from; s < size; ++s)
                v -= row[support[s]] * u[support[s]];
        } else {
            for (int t = c + 1; t < size; ++t)
                v -= row[t] * u[t];
        }
        u[c] = v / row[c];
        if (u[c] != 0)
            support[--from] = c;
    }
}

// The rounding cut of the aggregated row of multipliers pool.rounding.inverse[0..size), written
// into buffer slot `slot` in the variables as "a x <= b"; false when it is trivial, too weak at y,
// or its numbers would not fit.
bool round_row(CutPool& pool, const ProverLp& lp, int size, const std::vector<double>& y,
               int slot) {
    const RowStore& rows = pool.rows;
    const int n = rows.n;
    double largest = 0;
    for (int i = 0; i < size; ++i)
        largest = std::max(largest, std::fabs(pool.rounding.inverse[i]));
    if (largest < 1e-12)
        return false;
    // The denominator as large as the sums allow: the integer row then stays close to the
    // LP's. A row whose slack is basic has multiplier 0 (its slack may be large at y).
    double weighted = 0;
    for (int i = 0; i < size; ++i)
        if (lp.is_basic[n + i] == 0)
            weighted += std::fabs(pool.rounding.inverse[i]) * pool.rounding.row_size[i];
    const double scale = std::min(largest_denominator, 0.5 * sum_limit / std::max(weighted, 1.0));
    if (scale < 1)
        return false;
    const long long d = std::llround(scale);
    double bound = 0;
    double used = 0;
    for (int i = 0; i < size; ++i) {
        pool.rounding.integer_multiplier[i] =
            lp.is_basic[n + i] == 0 ? std::llround(pool.rounding.inverse[i] * scale) : 0;
        bound += std::fabs(static_cast<double>(pool.rounding.integer_multiplier[i])) *
                 pool.rounding.row_size[i];
        used += pool.rounding.integer_multiplier[i] != 0 ? pool.rounding.row_size[i] : 0.0;
    }
    if (bound > sum_limit || used * static_cast<double>(first_rhs) > sum_limit)
        return false;
    // The integer row: coefficients of x (complemented where the LP has it at 1), of the
    // slacks (the multipliers), and its right-hand side.
    auto& coefficient = pool.rounding.aggregate;
    std::fill(coefficient.begin(), coefficient.begin() + n + 1, 0);
    long long rhs = 0;
    for (int i = 0; i < size; ++i) {
        const long long u = pool.rounding.integer_multiplier[i];
        if (u == 0)
            continue;
        add_row(pool.rounding, i, u, coefficient);
        rhs += u * rows.b[i + 1];
    }
    for (int j = 1; j <= n; ++j) {
        pool.rounding.is_complemented[j] = lp.is_basic[j - 1] == 0 && lp.at[j - 1] == 1 ? 1 : 0;
        if (pool.rounding.is_complemented[j] == 1) {
            rhs -= coefficient[j];
            coefficient[j] = -coefficient[j];
        }
    }
    const long long f0 = modulo(rhs, d);
    if (f0 < least_fraction * d || f0 > (1 - least_fraction) * d)
        return false;
    const long long g = f0 * (d - f0);
    const long long mu = std::max(1LL, ceiling_division(g, first_rhs));
    const long long top = ceiling_division(g, mu);
    const auto rounded = [&](long long value) {
        const long long f = modulo(value, d);
        const long long raw = f <= f0 ? f * (d - f0) : (d - f) * f0;
        return ceiling_division(raw, mu);
    };
    // The cut sum_j gz_j z_j + sum_i gs_i s_i >= top, s_i = b_i - a_i x put back.
    long long constant = 0;
    for (int j = 1; j <= n; ++j) {
        const long long gz = std::min(rounded(coefficient[j]), top);
        coefficient[j] = pool.rounding.is_complemented[j] == 1 ? -gz : gz;
        constant += pool.rounding.is_complemented[j] == 1 ? gz : 0;
    }
    for (int i = 0; i < size; ++i) {
        if (pool.rounding.integer_multiplier[i] == 0)
            continue;
        const long long gs = rounded(pool.rounding.integer_multiplier[i]);
        if (gs == 0)
            continue;
        add_row(pool.rounding, i, -gs, coefficient);
        constant += gs * rows.b[i + 1];
    }
    // sum_j coefficient[j] x[j] >= top - constant; in literals, every weight positive.
    long long need = top - constant;
    int count = 0;
    for (int j = 1; j <= n; ++j) {
        if (coefficient[j] < 0)
            need -= coefficient[j];
        count += coefficient[j] != 0 ? 1 : 0;
    }
    if (need <= 0 || count == 0)
        return false;
    const long long target = std::min(last_rhs, (1LL << 30) / (count + 2));
    const long long lambda = std::max(1LL, ceiling_division(need, target));
    const long long least = ceiling_division(need, lambda);
    int* cut = &pool.rounding.basis_cut[static_cast<std::size_t>(slot) * (n + 1)];
    long long b = -least;
    double lhs = 0;
    for (int j = 1; j <= n; ++j) {
        const long long h = coefficient[j];
        cut[j] = 0;
        if (h == 0)
            continue;
        const long long c = std::min(ceiling_division(h < 0 ? -h : h, lambda), least);
        // A literal x[j] weighs -c, a literal 1 - x[j] adds c x[j] and c to the right.
        cut[j] = static_cast<int>(h > 0 ? -c : c);
        if (h < 0)
            b += c;
        lhs += cut[j] * y[j];
    }
    cut[0] = 0;
    pool.rounding.basis_cut_rhs[slot] = static_cast<int>(b);
    return lhs - static_cast<double>(b) > least_share * static_cast<double>(least);
}

} // namespace

bool allocate_basis_cuts(CutPool& pool) {
    const int n = pool.rows.n;
    const int most = pool.problem_rows + pool.most_cuts;
    if (!try_allocate([&] {
            pool.rounding.factor = ZeroedArray<double>(static_cast<std::size_t>(most) * most);
            pool.rounding.pivot.assign(most, 0);
            pool.rounding.inverse.assign(most, 0.0);
            pool.rounding.inverse_support.assign(most, 0);
            pool.rounding.integer_multiplier.assign(most, 0);
            pool.rounding.row_size.assign(most, 0.0);
            pool.rounding.basic_row.assign(static_cast<std::size_t>(n) + 1, -1);
            pool.rounding.row_begin.assign(static_cast<std::size_t>(most) + 1, 0);
            pool.rounding.row_column = ZeroedArray<int>(static_cast<std::size_t>(most) * n);
            pool.rounding.row_value = ZeroedArray<int>(static_cast<std::size_t>(most) * n);
            pool.rounding.aggregate.assign(static_cast<std::size_t>(n) + 1, 0);
            pool.rounding.is_complemented.assign(static_cast<std::size_t>(n) + 1, 0);
            pool.rounding.basis_cut.assign(static_cast<std::size_t>(basis_cuts_per_round) * (n + 1),
                                           0);
            pool.rounding.basis_cut_rhs.assign(basis_cuts_per_round, 0);
            pool.rounding.basis_order.assign(most, 0);
        }))
        return false;
    pool.rounding.basis_cut_count = 0;
    return true;
}

int make_basis_cuts(CutPool& pool, const ProverLp& lp, const std::vector<double>& y) {
    pool.rounding.basis_cut_count = 0;
    const int size = lp.rows;
    const int n = pool.rows.n;
    if (pool.rounding.factor.empty() || size == 0 || size > pool.rows.m ||
        static_cast<std::size_t>(size) * size > pool.rounding.factor.size())
        return 0;
    int count = 0;
    for (int k = 0; k < size; ++k) {
        const int q = lp.basis[k];
        if (q >= n)
            continue;
        const double v = y[q + 1];
        if (std::min(v, 1.0 - v) >= least_fraction)
            pool.rounding.basis_order[count++] = k;
    }
    if (count == 0)
        return 0;
    const auto more_fractional = [&](int p, int q) {
        const double vp = y[lp.basis[p] + 1];
        const double vq = y[lp.basis[q] + 1];
        const double fp = std::min(vp, 1.0 - vp);
        const double fq = std::min(vq, 1.0 - vq);
        return fp != fq ? fp > fq : p < q;
    };
    std::sort(pool.rounding.basis_order.begin(), pool.rounding.basis_order.begin() + count,
              more_fractional);
    list_rows(pool, size);
    if (!factor_basis(pool, lp))
        return 0;
    for (int t = 0; t < count && pool.rounding.basis_cut_count < basis_cuts_per_round; ++t) {
        inverse_row(pool, size, pool.rounding.basis_order[t]);
        if (round_row(pool, lp, size, y, pool.rounding.basis_cut_count))
            ++pool.rounding.basis_cut_count;
    }
    return pool.rounding.basis_cut_count;
}

int add_basis_cuts(CutPool& pool) {
    RowStore& rows = pool.rows;
    const int n = rows.n;
    int added = 0;
    for (int s = 0; s < pool.rounding.basis_cut_count; ++s) {
        if (is_full(pool))
            break;
        const int i = ++rows.m;
        const int* cut = &pool.rounding.basis_cut[static_cast<std::size_t>(s) * (n + 1)];
        std::copy(cut, cut + n + 1, rows.a[i].begin());
        rows.b[i] = pool.rounding.basis_cut_rhs[s];
        ++added;
    }
    pool.basis_cuts += added;
    pool.rounding.basis_cut_count = 0;
    return added;
}

} // namespace zoip

// The prover's LP on the COIN-OR CLP library: a sparse matrix, an LU factorisation of the
// basis and the dual simplex, warm-started from the basis the last solve of this copy left.
// The rows are loaded by their non-zeros, an equation's two rows (a row and its twin, the same
// coefficients negated) as one row of two bounds (sparse_load.cpp); a node sets its columns'
// bounds and solves. What it returns only guides: the prover rounds the multipliers and checks
// every bound in exact integers, and an infeasibility is reported only with multipliers that
// certify it.
//
// Determinism: the library runs single-threaded with its clock limits off and its messages
// silenced; its iteration count, never a clock, is the work counted.
#include "solver/lp/lp.hpp"

#include <ClpSimplex.hpp>

#include <algorithm>
#include <cmath>

namespace zoip {

SparseModel::SparseModel() = default;
SparseModel::~SparseModel() = default;

namespace {

// Iterations of one solve at most, per row and column and at least: a warm solve takes a few,
// the root's from the slack basis about the rows' count.
constexpr int iterations_per_size = 20;
constexpr int least_iterations = 1000;
// The library's options of a solve: keep its work areas and factorisation at the end, start
// from the factorisation kept, and rebuild none of the matrix's copies (its row copy, its
// scaling) while the rows are the ones loaded.
constexpr int keep_work_areas = 1;
constexpr int reuse_factorisation = 2;
constexpr int skip_unchanged = 4;
// The gaps that ask for no cut-off (the callers' "no gap": 2^40 and more).
constexpr long long no_cutoff = 1LL << 40;

// Puts this copy's basis into the model: each column or slack basic, or at the bound `at`
// names (a slack nonbasic at 0 holds its row at the right-hand side). A library row that loads
// twins is basic when both slacks are, else at the side of the nonbasic one: its upper bound for
// row i's, its lower bound for the twin's. Both nonbasic (no basis that factors has it: the two
// rows are dependent) puts it at its upper bound, one basic short, which the library fills.
// Says whether the basics are the ones the model held, and whether every status is.
struct BasisPut {
    bool is_same_basics = true;   // only nonbasics moved between their bounds
    bool is_same_statuses = true; // nothing moved
};

BasisPut put_basis(ProverLp& lp, ClpSimplex& simplex) {
    const SparseModel& model = *lp.sparse;
    BasisPut same;
    const auto put = [&](ClpSimplex::Status old, ClpSimplex::Status status) {
        same.is_same_basics =
            same.is_same_basics && (old == ClpSimplex::basic) == (status == ClpSimplex::basic);
        same.is_same_statuses = same.is_same_statuses && old == status;
        return status;
    };
    for (int q = 0; q < lp.n; ++q)
        simplex.setColumnStatus(
            q, put(simplex.getColumnStatus(q), lp.is_basic[q] == 1 ? ClpSimplex::basic
                                               : lp.at[q] == 1     ? ClpSimplex::atUpperBound
                                                                   : ClpSimplex::atLowerBound));
    for (std::size_t r = 0; r < model.row_of.size(); ++r) {
        const bool is_upper_basic = lp.is_basic[lp.n + model.row_of[r]] == 1;
        const int k = model.twin_of[r];
        const bool is_lower_basic = k < 0 || lp.is_basic[lp.n + k] == 1;
        const auto row = static_cast<int>(r);
        simplex.setRowStatus(
            row, put(simplex.getRowStatus(row), !is_upper_basic  ? ClpSimplex::atUpperBound
                                                : is_lower_basic ? ClpSimplex::basic
                                                                 : ClpSimplex::atLowerBound));
    }
    return same;
}

// Reads the model's basis back into basis, is_basic and at: the basic columns first, then the
// basic slacks. A library row that loads twins: basic, both slacks basic; at its upper bound
// (a y = b_i), row i's slack nonbasic and the twin's basic; at its lower bound the other way.
// An equation's row fixed at its one value is at the side its dual names.
void read_basis(ProverLp& lp, const ClpSimplex& simplex) {
    const SparseModel& model = *lp.sparse;
    int count = 0;
    const double* y = simplex.getColSolution();
    for (int q = 0; q < lp.n; ++q) {
        const bool is_basic = simplex.getColumnStatus(q) == ClpSimplex::basic;
        lp.is_basic[q] = is_basic ? 1 : 0;
        lp.at[q] = !is_basic && y[q] > 0.5 ? 1 : 0;
        if (is_basic && count < lp.rows)
            lp.basis[count++] = q;
    }
    const double* dual = simplex.getRowPrice();
    for (std::size_t r = 0; r < model.row_of.size(); ++r) {
        const ClpSimplex::Status status = simplex.getRowStatus(static_cast<int>(r));
        const bool is_basic = status == ClpSimplex::basic;
        const int k = model.twin_of[r];
        const bool is_lower = k >= 0 && (status == ClpSimplex::atLowerBound ||
                                         (status == ClpSimplex::isFixed && dual[r] > 0));
        lp.is_basic[lp.n + model.row_of[r]] = is_basic || is_lower ? 1 : 0;
        if (k >= 0)
            lp.is_basic[lp.n + k] = is_lower ? 0 : 1;
    }
    for (int i = 0; i < lp.rows; ++i) {
        lp.at[lp.n + i] = 0;
        if (lp.is_basic[lp.n + i] == 1 && count < lp.rows)
            lp.basis[count++] = lp.n + i;
    }
    // The library keeps as many basics as rows; a shortfall is filled with nonbasic slacks,
    // which the rounding cuts then read as a basis that does not factor.
    for (int i = 0; count < lp.rows && i < lp.rows; ++i)
        if (lp.is_basic[lp.n + i] == 0)
            lp.basis[count++] = lp.n + i;
}

// Sets the multipliers of the rows from the library's value v of each of its rows' multiplier
// (of its "<=" side): row i takes max(0, v), its twin max(0, -v), the multiplier of "a y >= -b_k".
template <typename Value> void spread_multipliers(ProverLp& lp, Value value) {
    const SparseModel& model = *lp.sparse;
    for (std::size_t r = 0; r < model.row_of.size(); ++r) {
        const double v = value(r);
        lp.multiplier[model.row_of[r] + 1] = std::max(0.0, v);
        if (model.twin_of[r] >= 0)
            lp.multiplier[model.twin_of[r] + 1] = std::max(0.0, -v);
    }
}

// The multipliers of an infeasibility from the library's ray, of the sign that certifies it;
// false when neither does.
bool take_certificate(const RowsView& problem, ProverLp& lp, const double* ray) {
    for (const double sign : {1.0, -1.0}) {
        spread_multipliers(lp, [&](std::size_t r) { return sign * ray[r]; });
        if (is_certificate(problem, lp))
            return true;
    }
    std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
    return false;
}

// A row that no y within the bounds satisfies on its own, as the certificate: the library finds
// such rows before it starts (an empty row, or every column fixed) and gives no ray for them.
bool take_single_row(const RowsView& problem, ProverLp& lp) {
    std::fill(lp.multiplier.begin(), lp.multiplier.end(), 0.0);
    for (int i = 1; i <= lp.rows; ++i) {
        const auto& a = (*problem.a)[i];
        long long least = 0;
        for (int j = 1; j <= lp.n; ++j)
            least += static_cast<long long>(a[j]) * (a[j] < 0 ? lp.high[j - 1] : lp.low[j - 1]);
        if (least > (*problem.b)[i]) {
            lp.multiplier[i] = 1;
            return true;
        }
    }
    return false;
}

// The LP's value past which the node is fathomed: the cost of its ones and the gap, less a half
// (the prover cuts a node whose bound passes the gap less one), so that the dual simplex stops
// there with duals whose bound passes it too. None for a gap that asks for none.
double cutoff_of(const RowsView& problem, const ProverLp& lp, long long gap) {
    if (gap >= no_cutoff)
        return COIN_DBL_MAX;
    double ones = 0;
    for (int q = 0; q < lp.n; ++q)
        ones += lp.low[q] == 1 ? (*problem.c)[q + 1] : 0;
    return ones + static_cast<double>(gap) - 0.5;
}

// Its duals of "<=" rows in a minimisation are at most 0: the multipliers are their negation
// (a twin's, of a ">=" side, the dual itself).
void read_multipliers(ProverLp& lp, const ClpSimplex& simplex) {
    const double* dual = simplex.getRowPrice();
    spread_multipliers(lp, [&](std::size_t r) { return -dual[r]; });
}

} // namespace

void put_back_sparse_basis(ProverLp& lp, const std::vector<unsigned char>& is_basic,
                           const std::vector<unsigned char>& at, std::size_t from) {
    const auto begin = static_cast<std::ptrdiff_t>(from);
    std::copy(is_basic.begin() + begin, is_basic.begin() + begin + lp.width, lp.is_basic.begin());
    std::copy(at.begin() + begin, at.begin() + begin + lp.width, lp.at.begin());
    // Not the basis the model's last solve left: the next solve puts this one in.
    lp.last_solve = -1;
}

long long sparse_pass_work(const ProverLp& lp) {
    const auto library_rows = static_cast<long long>(lp.sparse->row_of.size());
    return sparse_work_unit * (lp.nonzeros + library_rows + lp.n + 1);
}

LpResult solve_sparse_lp(const RowsView& problem, ProverLp& lp, const Solution& node,
                         long long gap) {
    SparseModel& model = *lp.sparse;
    if (model.loaded != lp.version) {
        // Another copy loaded other rows: this copy's rows are those of `problem`.
        const std::vector<unsigned char> is_basic(lp.is_basic.begin(), lp.is_basic.end());
        const std::vector<unsigned char> at(lp.at.begin(), lp.at.end());
        load_sparse_rows(problem, lp);
        std::copy(is_basic.begin(), is_basic.end(), lp.is_basic.begin());
        std::copy(at.begin(), at.end(), lp.at.begin());
        put_basis(lp, *model.simplex);
    } else if (model.solves != lp.last_solve) {
        // The factorisation the last solve left factors this basis too when its basics are the
        // same: a node put back from the open list mostly holds the basis the model holds.
        const BasisPut same = put_basis(lp, *model.simplex);
        model.is_warm = same.is_same_basics && model.is_warm;
        model.is_optimal = same.is_same_statuses && model.is_optimal;
    }
    ClpSimplex& simplex = *model.simplex;
    set_bounds(problem, lp, node, gap);
    // The LP is the one the model last solved to its optimum when, besides, the only bounds
    // that move fix a nonbasic column at the value it has: then that optimum, still in the
    // model's arrays, is this one's, and the library is not called (on mitre, 10,269 of its
    // 15,078 solves, each of which paid the library's start and end passes for no iteration).
    bool is_solved = model.is_warm && model.is_optimal;
    const double* lower = simplex.getColLower();
    const double* upper = simplex.getColUpper();
    const double* value = simplex.getColSolution();
    for (int q = 0; q < lp.n; ++q) {
        if (lower[q] == lp.low[q] && upper[q] == lp.high[q])
            continue;
        is_solved = is_solved && simplex.getColumnStatus(q) != ClpSimplex::basic &&
                    lp.low[q] == lp.high[q] && value[q] == lp.low[q];
        simplex.setColumnBounds(q, lp.low[q], lp.high[q]);
    }
    simplex.setMaximumIterations(
        lp.iteration_cap > 0 ? lp.iteration_cap
                             : std::max(least_iterations, iterations_per_size * (lp.rows + lp.n)));
    simplex.setDualObjectiveLimit(cutoff_of(problem, lp, gap));
    // The work areas and the matrix's copies are kept from solve to solve (a node's solve
    // changes the columns' bounds only; other rows come in a new model), and the factorisation
    // too while the basis is the one the last solve left.
    if (!is_solved)
        simplex.dual(0, model.is_warm ? keep_work_areas | reuse_factorisation | skip_unchanged
                                      : keep_work_areas | skip_unchanged);
    lp.last_solve = ++model.solves;
    const int iterations = is_solved ? 0 : simplex.numberIterations();
    lp.iterations += iterations;
    lp.work += sparse_pass_work(lp) * (2LL + iterations);
    read_basis(lp, simplex);
    const int status = is_solved ? 0 : simplex.status();
    model.is_warm = status == 0 || status == 1;
    model.is_optimal = status == 0;
    lp.dual_value = simplex.objectiveValue();
    if (status == 3 && lp.iteration_cap > 0) {
        // At the cap: the dual simplex's multipliers, dual feasible, bound the node still.
        read_multipliers(lp, simplex);
        return LpResult::stopped;
    }
    if (status == 1 && simplex.secondaryStatus() == 1) {
        // Stopped at the cut-off: the duals, feasible, already bound the node past it.
        read_multipliers(lp, simplex);
        return LpResult::stopped;
    }
    if (status == 1) {
        const double* ray = simplex.ray();
        if (ray != nullptr ? take_certificate(problem, lp, ray) : take_single_row(problem, lp))
            return LpResult::infeasible;
        return LpResult::stopped;
    }
    if (status != 0)
        return LpResult::stopped;
    read_multipliers(lp, simplex);
    const double* y = simplex.getColSolution();
    for (int j = 1; j <= lp.n; ++j)
        lp.solution[j] = std::clamp(y[j - 1], 0.0, 1.0);
    return LpResult::optimal;
}

} // namespace zoip

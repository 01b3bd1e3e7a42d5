// Reductions of the problem in normal form for the prover's tree, in exact integers: variables
// fixed by a single row, columns that the empty column dominates (or that dominate it), columns
// dominated by another or duplicating it, and rows that duplicate another. The prover is
// order-free: it answers "the optimum" and "is there a point of value below a bound in the
// subproblem N" (a node of another search, some variables fixed), so a reduction may drop points
// as long as every such subproblem keeps a point of its least value. The search in the textbook
// order and the walk never see these reductions: they read the problem as read.
//
// Variables keep their numbers (nothing is renumbered): a reduction of a column is a value the
// variable takes at the root of a tree when the subproblem leaves it free, so every point the
// prover meets is a point of the problem as read, checked exactly there as before (the mapping
// back is the identity). Rows are reduced in the prover's own row store only.
//
// Why each reduction keeps a point of the least value of every subproblem is argued beside its
// function (fixings.cpp, columns.cpp, rows.cpp); the argument for all of them at once is
// presolve.cpp's.
#pragma once

#include "solver/matrix.hpp"
#include "solver/solver.hpp"

#include <vector>

namespace zoip {

// What the presolve says of a variable.
enum class ColumnRule : signed char {
    none,
    forced_zero,      // x[j] = 0 at every feasible point (a row allows nothing else)
    forced_one,       // x[j] = 1 at every feasible point
    zero_when_free,   // column >= 0: x[j] = 0 keeps a point of the least value
    one_when_free,    // column <= 0 and cost 0: x[j] = 1 does
    zero_beside_kept, // dominated by column `kept[j]`: x[j] = 0 while that one is not fixed at 0
};

// The reductions found, sized once by allocate_presolve.
struct Presolve {
    int n = 0;
    int m = 0;
    std::vector<ColumnRule> rule;          // [1..n]
    std::vector<int> kept;                 // [1..n] the dominating column of zero_beside_kept
    std::vector<int> duplicate_of;         // [1..m] the row that implies row i, else 0
    std::vector<long long> least_activity; // [1..m] sum of min(0, a[i][j])
    std::vector<long long> most_activity;  // [1..m] sum of max(0, a[i][j])
    std::vector<long long> column_sum;     // [1..n] sum of a[i][j]: the order of the columns
    std::vector<int> order;                // [n] columns by cost, then column_sum, then number
    std::vector<int> rank;                 // [1..n] position in order
    std::vector<long long> scratch;        // [1..m] scratch: one column dense, 0 elsewhere
    std::vector<int> row_order;            // [m] rows sorted by their normalised coefficients
    std::vector<long long> row_divisor;    // [1..m] the gcd of row i's coefficients
    bool is_run = false;                   // presolve_problem has filled it
    bool is_infeasible = false;            // a row holds at no point: nothing is reduced
    long long work = 0;                    // non-zeros visited
    long long work_limit = 0;              // the dominance search stops past it
    // What each reduction found.
    int forced = 0;
    int zero_free = 0;
    int one_free = 0;
    int dominated = 0;
    int duplicate_columns = 0; // of `dominated`, those equal to their kept column
    int duplicate_rows = 0;
};

// --- in 'presolve.cpp'

// Sizes the record for the problem. False when memory runs out.
bool allocate_presolve(const Problem& problem, Presolve& presolve);

// Runs every reduction on the normal form (problem, with its matrix), in order: the fixings by
// rows, the free columns, the dominated columns, the duplicate rows. Allocates nothing.
void presolve_problem(const Problem& problem, const Matrix& matrix, Presolve& presolve);

// --- in 'fixings.cpp'

// Variables whose value a single row decides, the rows read with the values already decided,
// in passes until one decides nothing.
void find_row_fixings(const Problem& problem, const Matrix& matrix, Presolve& presolve);

// Columns whose every non-zero is >= 0 (zero_when_free) or, at cost 0, <= 0 (one_when_free).
void find_free_columns(const Problem& problem, const Matrix& matrix, Presolve& presolve);

// The value the presolve gives x[j] at a tree's root `node` (its fixings set), or -1: j must be
// unfixed there, and for zero_beside_kept its kept column must not be fixed at 0.
int presolved_value(const Presolve& presolve, const Solution& node, int j);

// --- in 'columns.cpp'

// Columns dominated by a column that the presolve keeps (no rule of its own): cost and every
// coefficient at most the column's, and either the two cannot both be 1 or, with the kept one
// at 1, every row the column helps holds without it.
void find_dominated_columns(const Problem& problem, const Matrix& matrix, Presolve& presolve);

// --- in 'rows.cpp'

// Rows whose coefficients, divided by their gcd, equal an earlier row's, and whose right-hand
// side so divided and rounded down is at least that row's: duplicate_of names the row kept.
void find_duplicate_rows(const Problem& problem, const Matrix& matrix, Presolve& presolve);

// Empties the duplicate rows in the prover's row store (0 <= 0): its first m rows are the normal
// form's, each implied by the row it was at every 0-1 point. Returns how many it emptied.
int empty_duplicate_rows(const Presolve& presolve, RowStore& rows);

} // namespace zoip

// The LPs of the solver, behind one header: the relaxation of a node, min c y subject to the
// rows of the normal form (a y <= b) and 0 <= y <= 1 within the node's fixings.
// - ProverLp (bounded_solve.cpp): every variable a column within its bounds, warm-started from
//   the basis of the last solve; the prover's, and the fast search's where the rows are at
//   least as many as the variables. Two codes solve it: the sparse, factorised dual simplex of
//   the COIN-OR CLP library (sparse_load.cpp, sparse_lp.cpp), and on small LPs, where it costs
//   less, a bounded dual simplex on a dense tableau (bounded_simplex.cpp).
// - DualSimplex (tableau_load.cpp, tableau_simplex.cpp): started afresh from the slack basis at
//   each solve, on the rows that can bind and the columns that can improve only, the matrix
//   read by its non-zeros until a pivot needs a row written out; the fast search's.
// Load the rows (allocate_*, reshape_prover_lp), set the node's bounds and solve (solve_*),
// then read the row multipliers (the duals), the reduced costs and the solution. Floating
// point: every result only guides exact integer tests.
#pragma once

#include "solver/matrix.hpp"
#include "solver/solver.hpp"
#include "solver/zeroed.hpp"

#include <memory>
#include <vector>

class ClpSimplex;

namespace zoip {

// How a solve of the prover's LP ended.
enum class LpResult { optimal, infeasible, stopped };

// The sparse code's counted work per unit of its count (its rows' non-zeros, rows and columns,
// once per iteration): a unit costs about as much time as this many entries of the dense
// tableau read or written (measured with the prover alone: 5-15 on l152lav, mod010, p0282,
// p0548), so that the pipeline's budgets in work mean the same time on both codes.
inline constexpr long long sparse_work_unit = 8;

// Which code solves a ProverLp: the dense tableau where it is small (see choose_lp_code), or the
// sparse factorised one; a caller may ask for one of them.
enum class LpCode { by_size, tableau, sparse };

// The sparse code's model, shared by the copies of one ProverLp: each copy keeps its own basis
// (ProverLp::is_basic and at) and its rows' version, and a copy that solves after another puts
// its own basis back first (its rows too, when they were other rows).
struct SparseModel {
    std::unique_ptr<ClpSimplex> simplex;
    long long solves = 0;    // solves of this model, by any copy: the last one's number
    long long versions = 0;  // row sets loaded so far: the last one's version
    long long loaded = 0;    // the version of the rows it holds
    bool is_warm = false;    // its work areas and factorisation kept, of the basis it holds
    bool is_optimal = false; // its last solve ended at the optimum, which its arrays hold
    // The library's rows of the rows it holds: an equation's two rows, a y <= b_i (row i) and
    // its twin -a y <= b_k (row k > i, the same coefficients negated), load as one row
    // -b_k <= a y <= b_i, whose one slack stands for both of theirs.
    std::vector<int> row_of;  // [library row] the row i (0-based) it loads
    std::vector<int> twin_of; // [library row] the twin k (0-based) of its lower side, or -1
    SparseModel();
    SparseModel(const SparseModel&) = delete;
    SparseModel& operator=(const SparseModel&) = delete;
    ~SparseModel();
};

// The dense tableau's entries: room for most_rows x (n + 1) of them, zero until written, whose
// pages the system maps only when first touched (ZeroedArray), so that the room for cuts costs
// a run nothing until the cuts come. A copy copies the rows in use only, `used` entries, which
// reshape_prover_lp sets: the rows past them are written (build_slack_basis) before they are read.
struct TableauRows {
    ZeroedArray<double> entries;
    std::size_t used = 0;
    TableauRows() = default;
    TableauRows(const TableauRows& other) : used(other.used) {
        entries.copy_first(other.entries, other.used);
    }
    TableauRows(TableauRows&&) noexcept = default;
    TableauRows& operator=(const TableauRows& other) {
        entries.copy_first(other.entries, other.used);
        used = other.used;
        return *this;
    }
    TableauRows& operator=(TableauRows&&) noexcept = default;
    ~TableauRows() = default;
    std::size_t size() const { return entries.size(); }
    double* data() { return entries.data(); }
    const double* data() const { return entries.data(); }
    double& operator[](std::size_t k) { return entries[k]; }
    const double& operator[](std::size_t k) const { return entries[k]; }
};

// The prover's LP at a node: min c y subject to A y + s = b, s >= 0, and y[j] within the node's
// bounds (fixed at 0 or 1, or free in [0, 1] when cheaper than the gap), by the bounded dual
// simplex on a dense tableau kept from node to node, so that a child starts from its parent's
// basis. The tableau holds only the nonbasic columns, B^-1 N (n of them whatever the rows), and
// B^-1 b; each row is scaled by a power of two so that its largest coefficient lies in
// [0.5, 1). Floating point: its multipliers only guide the exact bound.
struct ProverLp {
    int rows = 0;                        // m, or 0 when the tableau would be too large
    int n = 0;                           // the problem's n: the tableau's nonbasic columns
    int width = 0;                       // n + rows: y[j] is column j - 1, slack i column n + i - 1
    int most_rows = 0;                   // the rows it is sized for (the problem's and cuts)
    TableauRows tableau;                 // rows x (n + 1), row-major: B^-1 N, then B^-1 b
    std::vector<double> reduced;         // [n] reduced costs of the nonbasic columns, by place
    std::vector<int> nonbasic;           // [n] the column at each place of the tableau
    std::vector<double> is_slack_place;  // [n] 1 where that column is a slack, else 0
    std::vector<int> basis;              // [rows] the column basic in each row
    std::vector<int> place;              // [width] a basic column's row, a nonbasic one's place
    std::vector<double> value;           // [rows] values of the basic variables
    std::vector<double> row_scale;       // [most_rows] the power of two row r is scaled by
    std::vector<double> norm;            // [most_rows] row r's squared norm of B^-1, where
    std::vector<unsigned char> has_norm; //   has_norm[r]: kept while the row does not change
    std::vector<unsigned char> is_basic; // [width]
    std::vector<unsigned char> was_basic; // [width] scratch: the basis a refresh recomputes
    std::vector<unsigned char> at;        // [width] value 0 or 1 of a nonbasic column
    std::vector<unsigned char> low;       // [width] its bounds at this node (a slack: 0, and
    std::vector<unsigned char> high;      //   no upper bound, kept as 2)
    std::vector<double> ratio;            // [n] scratch of the ratio test, by place
    std::vector<int> candidate;     // [n] scratch: the places (a refresh: columns) a step lists
    std::vector<int> nonzero;       // [n + 1] scratch: the places where a pivot row is non-zero
    std::vector<int> column_rows;   // [most_rows] scratch: the other rows where the entering
                                    //   column is non-zero, ascending
    std::vector<int> violated;      // [most_rows] scratch: the rows outside their bounds
    std::vector<double> combined;   // [n + 1] scratch: a certificate's row w A, then w b
    std::vector<double> multiplier; // [1..most_rows] row multipliers of the last solve
    std::vector<double> solution;   // [1..n] its y, when optimal
    double dual_tolerance = 0;      // reduced costs this close to 0 count as 0
    long long pivots = 0;           // pivots since the tableau was last computed afresh
    long long work = 0;             // entries of the tableau read or written, never reset
    // The sparse code (is_sparse): the model, this copy's rows version and last solve, and the
    // non-zeros of its rows. Its work counts, per solve, the rows' non-zeros, rows and columns
    // once for the start and once per iteration: a count, never a clock.
    LpCode code = LpCode::by_size;       // set before allocate_prover_lp
    bool is_sparse = false;              // the sparse code solves it
    std::shared_ptr<SparseModel> sparse; // when is_sparse
    long long version = 0;               // the rows it was last loaded with
    long long last_solve = 0;            // the model's solve number when this copy last solved
    long long nonzeros = 0;              // non-zeros of its rows
    long long iterations = 0;            // the sparse code's iterations, never reset
    // The sparse code's iterations of a solve at most when above 0 (else its own limit): a
    // solve stopped there returns stopped with the multipliers and value it reached, which its
    // dual simplex keeps dual feasible, so they still bound (and guide) the node.
    int iteration_cap = 0;
    double dual_value = 0; // the sparse code: the objective its last solve reached
};

// Where a column of DualSimplex stands.
inline constexpr unsigned char lp_at_zero = 0;
inline constexpr unsigned char lp_at_one = 1;

// The dual simplex of 'tableau_simplex.cpp' on a dense tableau of the nonbasic columns. The LP
// of a node has one column q per improving unfixed variable, then one slack column per LP row;
// the tableau holds one position per variable column, since as many columns are nonbasic at
// every basis. On a sparse matrix a tableau row is written out only when a pivot first needs
// it: until then it is still the problem's row, read from the matrix by its non-zeros. On a
// dense one every row is written at the start.
struct DualSimplex {
    int rows = 0;                          // m, or 0 when the LP is left out (m too large)
    int active = 0;                        // LP rows of the node being solved, at most rows
    std::vector<int> row;                  // [r] LP row r -> row i of the problem
    std::vector<int> position;             // [1..m] row i -> its LP row r, -1 when not in the LP
    std::vector<int> column_position;      // [1..n] variable j -> its LP column q, -1 when none
    std::vector<unsigned char> is_written; // [r] tableau row r holds the row, not the matrix
    std::vector<int> written;              // the rows written, in the order they were
    int written_count = 0;                 // entries of written
    std::vector<int> var;                  // [q] LP column q -> variable j
    std::vector<long long> growth;         // [1..m] scratch: row i's positive coefficients summed
    ZeroedArray<double> tableau;           // active x structural, row-major: B^-1 N, the
                                           //   nonbasic columns only, in `column_at` order
    std::vector<int> column_at;            // [p] tableau position p -> the LP column held there
    std::vector<int> position_of;          // [q] LP column q -> its tableau position, -1 when basic
    std::vector<double> value;             // [r] value of the variable basic in LP row r
    std::vector<double> reduced;           // [p] reduced cost of the column at position p
    std::vector<int> basis;                // [r] column basic in LP row r
    std::vector<unsigned char> status;     // [p] its bound, lp_at_zero or lp_at_one
    std::vector<double> ratio;             // [q] scratch of the ratio test
    std::vector<int> candidate;            // columns of the ratio test, a heap by ratio
    std::vector<int> pivot_nonzero;        // [width] scratch: the pivot row's non-zero columns
    long long work = 0;                    // entries of its tableau read or written
};

// What a solve of DualSimplex leaves: the row multipliers and, when optimal, the solution.
struct LpAnswer {
    std::vector<double>& multiplier; // [1..m] row multipliers (an infeasibility's certificate)
    std::vector<double>& relaxed;    // [1..n] y, 0 outside the LP's columns
    std::vector<int>& support;       // [0] count, then the j with relaxed[j] > 0, ascending
};

// --- in 'tableau_load.cpp'

// The LP's columns: the unfixed variables of the node cheaper than the gap. Returns how many.
int choose_columns(const Problem& problem, const Solution& node, DualSimplex& lp, int n,
                   long long gap);

// The LP's rows: those that can bind at problem.slack with the chosen columns at 1 (the others
// stay out, with multiplier 0).
void choose_rows(const Problem& problem, const Matrix& a, DualSimplex& lp, int structural);

// The slack basis: every column at 0 in its own tableau position, every slack basic at its
// row's slack, and every tableau row still the matrix's.
void load_slack_basis(const Problem& problem, DualSimplex& lp, int structural, int width);

// --- in 'tableau_simplex.cpp'

// Sizes the dual simplex for the problem in normal form, or leaves it out (rows = 0) when the
// tableau would be too large. False when memory runs out.
bool allocate_dual_simplex(const Problem& problem, DualSimplex& lp);

// The LP of the node (its unfixed variables cheaper than gap in [0, 1], the rows that can bind
// at problem.slack) from the slack basis, reading the matrix `a`: fills answer.multiplier, and
// answer.relaxed and answer.support when optimal. Returns whether it ended optimal.
bool solve_dual_simplex(const Problem& problem, const Matrix& a, const Solution& node,
                        long long gap, DualSimplex& lp, const LpAnswer& answer);

// --- in 'bounded_simplex.cpp': the steps of a solve of ProverLp

// The slack basis: B = I, the tableau of the scaled rows of `problem`, the reduced costs c.
void build_slack_basis(const RowsView& problem, ProverLp& lp);

// The tableau of the current basis computed afresh from the rows of `problem`.
void refresh_basis(const RowsView& problem, ProverLp& lp);

// The bounds of the node's columns: fixed at 0 or 1, or free in [0, 1] when cheaper than gap.
void set_bounds(const RowsView& problem, ProverLp& lp, const Solution& node, long long gap);

// The dual simplex from the basis as it stands, the nonbasic columns placed anew.
LpResult run_dual_simplex(const RowsView& problem, ProverLp& lp);

// Whether lp.multiplier[1..rows] certify, in floating point on the unscaled rows, that no y
// within the bounds lp.low and lp.high fits them: the least of w A y exceeds w b by a margin.
bool is_certificate(const RowsView& problem, ProverLp& lp);

// --- in 'sparse_load.cpp': the sparse code's set-up

// A new sparse model, its messages silenced; false when memory runs out.
bool allocate_sparse_lp(ProverLp& lp);

// Loads the rows of `problem` (lp.rows of them) into the model, from the slack basis: a row
// and its twin (row k > i, row i negated, b_k = -b_i) as one row -b_k <= a y <= b_i. The
// basis, the multipliers and the rays read back are of the rows as given.
void load_sparse_rows(const RowsView& problem, ProverLp& lp);

// --- in 'sparse_lp.cpp': the sparse code's steps

// Makes is_basic and at[0..width) this copy's basis, which its next solve starts from (the
// sparse code: a basis kept before other solves of the model, put back).
void put_back_sparse_basis(ProverLp& lp, const std::vector<unsigned char>& is_basic,
                           const std::vector<unsigned char>& at, std::size_t from = 0);

// The work of one pass over the model: its non-zeros, rows and columns, in the tableau's units
// (an iteration of the sparse code counts one).
long long sparse_pass_work(const ProverLp& lp);

// Solves the node's LP from this copy's basis; fills multiplier, solution, basis, is_basic and
// at (the basis read back). Infeasible only with multipliers that certify it in floating point;
// stopped, with the multipliers of a dual solution, when the LP's value passes the cost of the
// node's ones and the gap (less a half): the node holds nothing better.
LpResult solve_sparse_lp(const RowsView& problem, ProverLp& lp, const Solution& node,
                         long long gap);

// --- in 'bounded_solve.cpp'

// The code that solves a problem of these sizes when the caller leaves the choice: the dense
// tableau up to a size, measured, where it costs less than the sparse code.
bool prefers_sparse(int rows, int n);

// Work that a copy of the LP costs (its tableau, or its basis).
long long lp_copy_work(const ProverLp& lp);

// Work of one step of the LP: a pivot of the dense tableau touches its entries, an iteration of
// the sparse code passes over the model (0 without rows).
long long lp_step_work(const ProverLp& lp);

// False when a basic value or a reduced cost is not finite: the basis is to be rebuilt.
bool is_sound(const ProverLp& lp);

// Sizes the LP for the problem in normal form and up to `more_rows` rows more (rows = 0 when
// the problem's own are too many; fewer more rows when they do not fit) and builds its slack
// basis. False when memory runs out.
bool allocate_prover_lp(const RowsView& problem, ProverLp& lp, int more_rows = 0);

// Takes the rows of `problem` (at most most_rows of them) and builds the slack basis afresh.
void reshape_prover_lp(const RowsView& problem, ProverLp& lp);

// Recomputes the tableau of the current basis from the rows of `problem` (the rows it was
// built from): the basis stays, but for columns whose entries have vanished, which slacks
// replace. solve_prover_lp calls it once pivots pile up.
void refresh_prover_lp(const RowsView& problem, ProverLp& lp);

// Solves the LP of the node (x, is_free, the gap) from the basis left by the last solve, its
// tableau recomputed from the rows when it has seen many pivots or the solve goes wrong, the
// slack basis as the last resort; fills multiplier (an optimal dual solution, or the rows that
// certify an infeasibility), and solution when optimal. With rows = 0 it solves nothing and
// returns stopped. The sparse code also stops at the node's cut-off (see solve_sparse_lp), its
// multipliers then a bound that passes it.
LpResult solve_prover_lp(const RowsView& problem, ProverLp& lp, const Solution& node,
                         long long gap);

} // namespace zoip

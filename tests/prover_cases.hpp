// The prover's test fixtures, shared by the tests of its files: a problem in normal form
// ready for the heuristic and the prover, the enumerations its answers are checked against,
// and the seeded random shapes of the cut tests.
#pragma once

#include "problem/problem.hpp"
#include "solver/prover/prover.hpp"

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace zoip::testing {

// A problem in normal form, ready for the heuristic and the prover.
struct Prepared {
    Problem problem;
    Solution node;
    Solution incumbent;
    SparseColumns columns;
    Matrix matrix;
    Heuristic heuristic;
    Prover prover;
};

// Reads text into p and sizes every part (a failure fails the test).
void prepare(const std::string& text, Prepared& p, LpCode code = LpCode::by_size);

// The optimum of the normal form by the shared enumerator, with the rows summed independently.
int enumerate_normal_form(const Problem& problem);

// Seeded random problems of one shape: n variables, m rows of coefficients in
// [low, high] (0 with probability `sparsity` percent), the relations drawn from `relations`,
// the right-hand side at `fill` percent of the row's positive sum plus a little noise.
struct CutCase {
    const char* name;
    unsigned seed;
    int n_low, n_high;
    int m_low, m_high;
    int low, high;
    int sparsity;
    const char* relations; // any of "<", "L" (<=), "=", "G" (>=), ">"
    int fill;
    bool expects_cliques;   // the shape gives pairs of literals that exclude each other
    bool expects_tightened; // and rows whose coefficients can be tightened
    bool expects_probing;   // and variables that probing fixes, and coefficients it changes
    int least_rounding;     // rounding cuts its LPs give, over the problems of a test, at least
                            // (none where the vertices are integral or, with coefficients
                            // near 2^27, the cuts scaled to small integers are too weak)
};

std::ostream& operator<<(std::ostream& out, const CutCase& c);

// A problem of the shape, as the text of a data file.
std::string random_problem(const CutCase& c, std::mt19937& random);

// Every feasible point of the normal form, as masks (x[j] in bit j - 1).
std::vector<std::uint32_t> feasible_points(const Problem& problem);

// Row i of the pool, with the feasible point at which it fails; empty when it holds at all.
std::string failing_point(const CutPool& pool, int i, const std::vector<std::uint32_t>& points);

// Whether row i of `rows` holds at the point of the mask.
bool holds_at(const RowsView& rows, int i, std::uint32_t mask);

// The shapes every cut test runs on.
extern const CutCase cut_cases[6];

} // namespace zoip::testing

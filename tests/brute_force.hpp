// The independent checker of the solver's answers: a 0-1 program as its data file states it,
// kept apart from the solver's records, and the exhaustive enumeration of its 2^n assignments.
// The property test, the steps test and the fuzz target share it; it uses no test framework.
#pragma once

#include "problem/problem.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zoip::testing {

// One row: a1..an at positions 0..n-1, a relation code of problem.hpp (any of the five) and b.
struct Row {
    std::vector<long long> a;
    int rel = rel_less_equal;
    long long b = 0;
};

// The program as read: sense -1 (min) or +1 (max), c1..cn at positions 0..n-1, the rows.
struct Model {
    int sense = -1;
    std::vector<long long> c;
    std::vector<Row> rows;
};

// The record as the reader left it, before the solver rewrites it in place.
Model model_of(const Problem& problem);

// x[1..n] from the bits of `mask`, x1 in bit 0; x has n + 1 entries.
void set_assignment(std::vector<int>& x, int n, unsigned long long mask);

// Whether the row holds at x[1..n], in exact 64-bit arithmetic.
bool row_holds(const Row& row, const std::vector<int>& x);

bool is_feasible(const Model& model, const std::vector<int>& x);

// The objective as the file states it at x[1..n].
long long objective(const Model& model, const std::vector<int>& x);

// The best objective over all 2^n assignments in the file's sense; none when none is
// feasible. Meant for n up to about 20.
std::optional<long long> enumerate_optimum(const Model& model);

// What is wrong with an answer (feasible or not, x[1..n] as the file states it, its value z)
// to a problem whose optimum is `best` (none: no assignment is feasible), from
// enumerate_optimum or a published table; empty when the answer is right.
std::string check_answer(const Model& model, std::optional<long long> best, bool feasible,
                         const std::vector<int>& x, long long z);

} // namespace zoip::testing

// The exhaustive checker: each row is evaluated from the file's own numbers, in 64 bits, so
// that nothing the solver computes (normal form, slacks, sums) is trusted.
#include "brute_force.hpp"

#include <sstream>

namespace zoip::testing {

// Copies a problem into a model of its own, then judges answers against that model by enumeration.
// Coefficients move from the record's positions 1..n to 0..n-1, while assignments stay 1-based, so
// the loops below pair entry j - 1 with x[j]. Both the enumeration and the check of an answer go
// through the same row and objective evaluation.
Model model_of(const Problem& problem) {
    Model model;
    model.sense = problem.c[0];
    // Position 0 of c holds the sense, and the end iterator stops after position n, so later
    // entries are not copied.
    model.c.assign(problem.c.begin() + 1, problem.c.begin() + problem.n + 1);
    for (int i = 1; i <= problem.m; ++i) {
        Row row;
        row.a.assign(problem.a[i].begin() + 1, problem.a[i].begin() + problem.n + 1);
        row.rel = problem.rel[i];
        row.b = problem.b[i];
        model.rows.push_back(row);
    }
    return model;
}

void set_assignment(std::vector<int>& x, int n, unsigned long long mask) {
    // x[0] is left as it was. With n = 3, mask 5 (binary 101) gives x1 = 1, x2 = 0, x3 = 1.
    for (int j = 1; j <= n; ++j)
        x[j] = static_cast<int>((mask >> (j - 1)) & 1U);
}

bool row_holds(const Row& row, const std::vector<int>& x) {
    long long lhs = 0;
    for (std::size_t j = 1; j <= row.a.size(); ++j)
        lhs += row.a[j - 1] * x[j];
    switch (row.rel) {
    case rel_less_equal:
        return lhs <= row.b;
    case rel_less:
        return lhs < row.b;
    case rel_equal:
        return lhs == row.b;
    case rel_greater:
        return lhs > row.b;
    // Any code not listed above is also read as >=.
    default:
        return lhs >= row.b;
    }
}

bool is_feasible(const Model& model, const std::vector<int>& x) {
    for (const Row& row : model.rows)
        if (!row_holds(row, x))
            return false;
    return true;
}

long long objective(const Model& model, const std::vector<int>& x) {
    long long z = 0;
    for (std::size_t j = 1; j <= model.c.size(); ++j)
        z += model.c[j - 1] * x[j];
    return z;
}

std::optional<long long> enumerate_optimum(const Model& model) {
    const int n = static_cast<int>(model.c.size());
    std::vector<int> x(n + 1, 0);
    std::optional<long long> best;
    // The shift needs n below 64; n = 0 still tries one assignment, the empty one.
    for (unsigned long long mask = 0; mask < (1ULL << n); ++mask) {
        set_assignment(x, n, mask);
        if (!is_feasible(model, x))
            continue;
        const long long z = objective(model, x);
        if (!best || (model.sense == 1 ? z > *best : z < *best))
            best = z;
    }
    return best;
}

std::string check_answer(const Model& model, std::optional<long long> best, bool feasible,
                         const std::vector<int>& x, long long z) {
    const int n = static_cast<int>(model.c.size());
    std::ostringstream fault;
    // With no feasible assignment, x and z are not looked at.
    if (!best) {
        if (feasible)
            fault << "reported a solution, but no assignment is feasible";
        return fault.str();
    }
    if (!feasible) {
        fault << "reported no solution, but the optimum is " << *best;
        return fault.str();
    }
    // Must come before the loop, which reads up to x[n].
    if (static_cast<int>(x.size()) != n + 1) {
        fault << "the assignment has " << x.size() << " entries";
        return fault.str();
    }
    std::ostringstream shown;
    for (int j = 1; j <= n; ++j) {
        if (x[j] != 0 && x[j] != 1) {
            fault << "x" << j << " = " << x[j];
            return fault.str();
        }
        shown << x[j] << ' ';
    }
    // The first fault found is the one reported. For min 3x1 + 2x2 + 4x3 with x1 + x2 + x3 >= 2,
    // the answer 1 0 1 with z = 7 is feasible and consistent, and fails only against the optimum
    // 5.
    if (!is_feasible(model, x))
        fault << "the assignment " << shown.str() << "violates a row";
    else if (objective(model, x) != z)
        fault << "Z = " << z << " but the assignment " << shown.str() << "is worth "
              << objective(model, x);
    else if (z != *best)
        fault << "Z = " << z << " but the optimum is " << *best;
    return fault.str();
}

} // namespace zoip::testing

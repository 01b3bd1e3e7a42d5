// The normal form the search works on (minimise, every cost >= 0, every row "<=") and the way
// back to the variables and the objective as the file states them. The reader's magnitude
// bound guarantees that none of these rewrites can overflow.
#include "solver/solver.hpp"

namespace zoip {

bool convert_to_less_equal(Problem& problem) {
    int equal_rows = 0;
    for (int i = 1; i <= problem.m; ++i)
        equal_rows += problem.rel[i] == rel_equal;
    const int m_read = problem.m;
    const auto rows = static_cast<std::size_t>(m_read) + equal_rows + 1;
    if (!try_allocate([&] {
            problem.a.resize(rows);
            problem.b.resize(rows);
            problem.rel.resize(rows);
            problem.slack.resize(rows);
        }))
        return false;
    for (int i = 1; i <= m_read; ++i) {
        auto& row = problem.a[i];
        switch (problem.rel[i]) {
        case rel_less:
            problem.b[i] -= 1;
            break;
        case rel_greater:
            for (int j = 1; j <= problem.n; ++j)
                row[j] = -row[j];
            problem.b[i] = -problem.b[i] - 1;
            break;
        case rel_equal: {
            const int k = ++problem.m;
            if (!try_allocate([&] { problem.a[k].assign(row.size(), 0); }))
                return false;
            for (int j = 1; j <= problem.n; ++j)
                problem.a[k][j] = -row[j];
            problem.b[k] = -problem.b[i];
            problem.rel[k] = rel_less_equal;
            break;
        }
        default:
            break;
        }
        problem.rel[i] = rel_less_equal;
    }
    return true;
}

void normalise_sense(Problem& problem) {
    if (problem.c[0] == +1)
        for (int j = 1; j <= problem.n; ++j)
            problem.c[j] = -problem.c[j];
}

void complement_negative_costs(Problem& problem, Solution& node, Solution& incumbent) {
    const int n = problem.n;
    auto& c = problem.c;
    c[n + 1] = 0;
    for (int j = 1; j <= n; ++j) {
        if (c[j] < 0) {
            c[n + 1] += c[j];
            c[j] = abs_value(c[j]);
            node.complemented[j] = 1;
            incumbent.complemented[j] = 1;
        }
    }
    // Complementing x[j] turns a[i][j] x[j] into a[i][j] - a[i][j] x[j]: the column changes
    // sign and its old value leaves the right-hand side.
    for (int i = 1; i <= problem.m; ++i) {
        auto& row = problem.a[i];
        for (int j = 1; j <= n; ++j) {
            if (node.complemented[j] == 1) {
                row[j] = -row[j];
                problem.b[i] += row[j];
            }
        }
    }
}

int abs_value(int v) {
    return v < 0 ? -v : v;
}

int given_value(const Solution& solution, int j) {
    return solution.complemented[j] == 1 ? 1 - solution.x[j] : solution.x[j];
}

void to_given_variables(const Problem& problem, Solution& incumbent) {
    for (int j = 1; j <= problem.n; ++j)
        incumbent.x_given[j] = given_value(incumbent, j);
}

int reported_value(const Problem& problem, const Solution& incumbent) {
    return problem.c[0] == -1 ? incumbent.z : -incumbent.z;
}

} // namespace zoip

// Allocation and release of the problem record. The arrays are sized once per run, right
// after the header is read; nothing else in the program resizes them except the conversion
// of "<", "=" and ">" rows, which happens before the search starts.
#include "problem/problem.hpp"

#include <climits>
#include <new>
#include <stdexcept>

namespace zoip {

bool allocate_problem(Problem& problem) {
    const int n = problem.n;
    const int m = problem.m;
    if (n < 0 || m < 0 || n > INT_MAX - 2 || m > INT_MAX - 1)
        return false;
    try {
        problem.c.assign(static_cast<std::size_t>(n) + 2, 0);
        problem.a.assign(static_cast<std::size_t>(m) + 1, {});
        problem.b.assign(static_cast<std::size_t>(m) + 1, 0);
        problem.rel.assign(static_cast<std::size_t>(m) + 1, 0);
        problem.slack.assign(static_cast<std::size_t>(m) + 1, 0);
        for (auto& row : problem.a)
            row.assign(static_cast<std::size_t>(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void free_problem(Problem& problem) {
    while (!problem.a.empty())
        problem.a.pop_back();
    std::vector<std::vector<int>>().swap(problem.a);
    std::vector<int>().swap(problem.c);
    std::vector<int>().swap(problem.b);
    std::vector<int>().swap(problem.rel);
    std::vector<int>().swap(problem.slack);
}

} // namespace zoip

// The search record's lifecycle. Both records are sized once, right after reading; the
// search itself never allocates.
#include "solver/solver.hpp"

namespace zoip {

// When a resize fails, the vectors before it keep their new size, so false leaves a partly sized
// record.
bool allocate_solution(const Problem& problem, Solution& solution) {
    const auto n = static_cast<std::size_t>(problem.n);
    return try_allocate([&] {
        solution.x_given.resize(n + 1);
        solution.complemented.resize(n + 1);
        solution.x.resize(n + 1);
        // At most n entries: a variable on the path is at 1 or fixed at 0, so it isn't chosen
        // again.
        solution.path.resize(n);
        solution.worse_set.resize(n);
        solution.useless_set.resize(n);
        solution.candidates.resize(n);
        solution.score.resize(n);
        solution.is_free.resize(n + 1);
    });
}

// Must run before complement_negative_costs, whose flags it would otherwise wipe.
void reset_solution(const Problem& problem, Solution& solution) {
    const int n = problem.n;
    // Covers the indices that both vector sizes share; with n = 3 it writes 0..2, and index 3 of
    // the longer vectors follows below.
    for (int k = 0; k < n; ++k) {
        solution.x_given[k] = 0;
        solution.complemented[k] = 0;
        solution.x[k] = 0;
        solution.path[k] = 0;
        solution.worse_set[k] = 0;
        solution.useless_set[k] = 0;
        solution.candidates[k] = 0;
        solution.score[k] = 0;
        solution.is_free[k] = 1;
    }
    solution.x[n] = 0;
    solution.x_given[n] = 0;
    solution.complemented[n] = 0;
    solution.is_free[n] = 1;
    solution.depth = 0;
    // The largest int, so the first feasible node of smaller value passes the test against the
    // incumbent.
    solution.z = no_value;
    solution.evaluated = 0;
}

// Swapping with an empty temporary releases the storage, which clear() would keep; z and the other
// scalars stay as they were.
void free_solution(Solution& solution) {
    std::vector<int>().swap(solution.x_given);
    std::vector<int>().swap(solution.complemented);
    std::vector<int>().swap(solution.x);
    std::vector<int>().swap(solution.path);
    std::vector<int>().swap(solution.worse_set);
    std::vector<int>().swap(solution.useless_set);
    std::vector<int>().swap(solution.candidates);
    std::vector<int>().swap(solution.score);
    std::vector<unsigned char>().swap(solution.is_free);
}

} // namespace zoip

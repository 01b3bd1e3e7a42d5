// The run's result block.
#pragma once

namespace zoip {

struct Problem;
struct Solution;

// The result block: "[Resultado]" and the optimal assignment in the variables as the file
// states them, or the no-solution text. Needs to_given_variables on the incumbent first.
void print_result(const Problem& problem, const Solution& incumbent);

} // namespace zoip

// The run's result block.
#pragma once

#include "problem/text.hpp"

namespace zoip {

struct Problem;
struct Solution;

// The result block: "[Resultado]" and the optimal assignment in the variables as the file
// states them, or the no-solution text, flushed to `sink`. Needs to_given_variables on the
// incumbent first. The program passes standard_output().
void print_result(const Problem& problem, const Solution& incumbent,
                  TextSink sink = console_stream());

} // namespace zoip

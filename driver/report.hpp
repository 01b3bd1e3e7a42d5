// The run's way out and its result block: every exit passes through wait_for_key, and every
// error exit through stop_run.
#pragma once

#include <string>

namespace zoip {

struct Problem;
struct Solution;

// Flushes standard output, then reads one character from standard input and discards it;
// returns at once at end of input.
void wait_for_key();

// Writes `message` to standard output, waits for a key and ends the process with status 1.
[[noreturn]] void stop_run(const std::string& message);

// The result block: "[Resultado]" and the optimal assignment in the variables as the file
// states them, or the no-solution text. Needs to_given_variables on the incumbent first.
void print_result(const Problem& problem, const Solution& incumbent);

} // namespace zoip

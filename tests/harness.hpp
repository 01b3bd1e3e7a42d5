// Test helpers: run the built program in a temporary folder, and solve a data file in process.
#pragma once

#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <string>
#include <string_view>

namespace zoip::testing {

struct ProgramRun {
    int status = -1; // exit status; -1 when the program did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// Writes `dados` to dados.txt in a fresh temporary folder and runs the program there with
// `input` as standard input. `dados` = nullptr leaves the folder without a dados.txt.
ProgramRun run_program(const char* dados, std::string_view input = "");
// The same with every byte of `dados`, NUL bytes included.
ProgramRun run_program(const std::string& dados, std::string_view input = "");

// Reads a whole file (test fixtures).
std::string read_file(const std::string& path);

// The result of solving a data file in process, as the program would report it.
struct Solved {
    bool read_ok = false;
    std::string message; // the reader's message when !read_ok
    bool feasible = false;
    std::vector<int> x; // [1..n] assignment as the file states it, when feasible
    long long z = 0;    // objective as the file states it, when feasible
    long long evaluated = 0;
};

// parse_problem, then the solver's steps exactly as the program runs them.
Solved solve_text(std::string_view text);

} // namespace zoip::testing

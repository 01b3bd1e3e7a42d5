// Test helpers: run the built program in a temporary folder, and solve a data file in process.
#pragma once

#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <string>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define ZOIP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOIP_UNDER_ASAN 1
#endif
#endif
#ifndef ZOIP_UNDER_ASAN
#define ZOIP_UNDER_ASAN 0
#endif

namespace zoip::testing {

// Memory limits and peak sizes mean nothing under AddressSanitizer's shadow memory.
inline constexpr bool under_asan = ZOIP_UNDER_ASAN != 0;

// The three messages of the trace build, one per fathoming test, and the two result blocks.
inline const std::string feasible = " <Solucao viavel>\n";
inline const std::string all_worse = " <Todos os descendentes pioram a solucao>\n";
inline const std::string unreachable =
    " <existe i: b[i] - @sum( a[i][j]*x[j] ) - @sum( min( 0, a[i][j] ) ) < 0>\n";
inline const std::string no_solution = "\n\n[Resultado]\n O problema nao tem solucao!\n";
inline std::string optimum(const std::string& x, const std::string& z) {
    return "\n\n[Resultado]\n A solucao otima e X = [ " + x + "]   Z = " + z + "\n";
}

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

// A new empty folder under the system's temporary folder; the caller removes it.
std::string make_temp_folder();

// Runs a shell command line in `folder`, capturing both output streams (through two files
// it removes again) and the exit status.
ProgramRun run_shell(const std::string& folder, const std::string& command);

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

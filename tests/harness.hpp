// Test helpers: one launcher that runs the built program in a scratch folder with the options
// the tests need, and a solver of a data file in process.
#pragma once

#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// The hint on standard error beside "Funcao [...] invalida!" for a word on line 3 that is not
// a number.
inline const std::string keyword_hint_line_3 =
    "Linha 3: a funcao objetivo comeca com min, max, MIN ou MAX, um espaco e z =!\n";

struct ProgramRun {
    int status = -1;   // exit status; -1 after a signal, -2 when the hang guard killed it
    std::string out;   // standard output (empty when it went elsewhere)
    std::string err;   // standard error
    long peak_kib = 0; // peak resident memory, when measured
};

// The program the tests run: ZOIP_BINARY, or the one named by the environment variable
// ZOIP_PROGRAM (another build of it, say a 32-bit one); likewise its copy whose allocations
// fail on request, ZOIP_FAILING_NEW or ZOIP_FAILING_PROGRAM.
const char* program_under_test();
const char* failing_program_under_test();

// How one run of the program is set up; the defaults are a plain run at the console's place:
// the built program, standard input at its end, both output streams captured.
struct RunOptions {
    const char* program = program_under_test(); // the program or a test copy of it
    std::string_view input = "";                // standard input's bytes, after which it ends
    bool keep_input_open = false;               // start_program only: the caller writes to child.in
    bool terminal_input = false;  // standard input a terminal (a pseudo-terminal) instead of a pipe
    bool close_output = false;    // standard output closed instead of captured
    bool reader_gone = false;     // standard output a pipe nobody reads, with SIGPIPE ignored
    std::string output_path = ""; // standard output written to this file instead
    unsigned long address_limit = 0;           // bytes of address space; 0 for no limit
    unsigned long cpu_seconds = 0;             // processor time before SIGXCPU; 0 for no limit
    bool measure_memory = false;               // run through zoip_peak_rss, which fills peak_kib
    std::vector<std::string> environment = {}; // extra "NAME=value" entries, before the inherited
    std::vector<std::string> arguments = {};   // the program's command-line arguments
};

// A scratch folder of its own, removed with the object.
struct Folder {
    std::string path;
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    void write(const std::string& name, std::string_view text) const;
};

// A started program: its id and this process's ends of its pipes (-1 where there is none).
struct Child {
    int pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
    std::string report; // zoip_peak_rss's report file, when memory is measured
};

using Clock = std::chrono::steady_clock;
// Only a guard against a hung program: a correct run takes a small fraction of it.
inline constexpr auto hang_guard = std::chrono::seconds(60);

// Starts the program in `folder`. Writing to a program that has ended must fail the test, not
// kill it, so this process ignores SIGPIPE; the program gets the default back.
Child start_program(const std::string& folder, const RunOptions& options = {});

// Reads the child's standard output into `into` until it holds `want` bytes, the stream ends
// or the deadline passes.
void read_output(const Child& child, std::string& into, std::size_t want,
                 Clock::time_point deadline);

// The exit status, -1 after a signal, -2 when the deadline passed and the child was killed.
int wait_for_exit(int pid, Clock::time_point deadline);

// Writes the input (unless it was kept open), closes it, collects both output streams until
// they end, and waits for the exit.
ProgramRun finish_program(Child& child, const RunOptions& options = {});

// start_program and finish_program in one.
ProgramRun run_in(const std::string& folder, const RunOptions& options = {});

// Writes `dados` to dados.txt in a fresh scratch folder and runs the program there with
// `input` as standard input. `dados` = nullptr leaves the folder without a dados.txt.
ProgramRun run_program(const char* dados, std::string_view input = "");
// The same with every byte of `dados`, NUL bytes included.
ProgramRun run_program(const std::string& dados, std::string_view input = "");
ProgramRun run_program(const std::string& dados, const RunOptions& options);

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

// Reads `text` and brings the problem to normal form, its node and incumbent records sized:
// empty when every step succeeded, else what failed (the reader's message, or the step).
std::string prepare_normal_form(std::string_view text, Problem& problem, Solution& node,
                                Solution& incumbent);

// The enumerator of the normal form: calls visit(x, z) for every completion x[1..n] of the node
// (x, is_free) of a problem in normal form that satisfies every row, the rows summed afresh in
// 64 bits, z its objective; `mask` holds the unfixed variables' values, the first in bit 0.
// Meant for up to about 20 unfixed variables.
template <typename Visit>
void for_each_feasible_completion(const Problem& problem, const Solution& node, Visit visit) {
    std::vector<int> unfixed;
    for (int j = 1; j <= problem.n; ++j)
        if (is_unfixed(node, j))
            unfixed.push_back(j);
    std::vector<int> x(node.x.begin(), node.x.begin() + problem.n + 1);
    for (unsigned mask = 0; mask < (1U << unfixed.size()); ++mask) {
        for (std::size_t k = 0; k < unfixed.size(); ++k)
            x[unfixed[k]] = static_cast<int>((mask >> k) & 1U);
        long long z = problem.c[problem.n + 1];
        for (int j = 1; j <= problem.n; ++j)
            z += static_cast<long long>(problem.c[j]) * x[j];
        bool holds = true;
        for (int i = 1; i <= problem.m && holds; ++i) {
            long long lhs = 0;
            for (int j = 1; j <= problem.n; ++j)
                lhs += static_cast<long long>(problem.a[i][j]) * x[j];
            holds = lhs <= problem.b[i];
        }
        if (holds)
            visit(x, z, mask);
    }
}

// The least value of a feasible completion of the node below `bound`; no_value when none.
int least_completion_below(const Problem& problem, const Solution& node, long long bound);

// A data file whose variables lie on a grid of groups by positions, with a row "= 1" or
// "<= 1" per group and one "<= 1" per position (an assignment when they match), a few free
// variables beside the grid, and one or two rows over everything, often an equation with
// large coefficients; costs of either sign in either sense. At most 14 variables.
std::string grid_problem(std::mt19937& random);

} // namespace zoip::testing

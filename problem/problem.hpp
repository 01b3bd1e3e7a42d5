// The 0-1 program of one run: the record, its reader and its echo.
//
// Variables are numbered 1..n and rows 1..m; position 0 of every array exists and
// carries no variable or row. Rows read with ">=" are stored negated as "<=" rows.
#pragma once

#include "problem/text.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zoip {

// Relation codes of `Problem::rel`, as the reader stores them.
inline constexpr int rel_less_equal = -2;   // "<="
inline constexpr int rel_less = -1;         // "<"
inline constexpr int rel_equal = 0;         // "="
inline constexpr int rel_greater = 1;       // ">"
inline constexpr int rel_greater_equal = 2; // ">=", only while a row is being read

struct Problem {
    int n = 0;                       // number of variables (columns)
    int m = 0;                       // number of rows
    std::vector<std::vector<int>> a; // a[i][j], rows 0..m of n+1 entries; a[i][0] = 0, row 0 unused
    std::vector<int> c;     // c[0] sense (-1 min, +1 max), c[1..n] costs, c[n+1] constant term
    std::vector<int> b;     // b[1..m] right-hand sides; b[0] = 0
    std::vector<int> rel;   // relation code of each row (see above); never 2 once read
    std::vector<int> slack; // workspace of the search: b[i] minus row i at the node evaluated
};

// Outcome of reading a data file: `ok`, or the one-line message that tells the user why not.
// `note` is one line more for standard error, beside standard output's fixed texts: for an
// accepted file the warning that whole rows stand past the m rows read (they were not read),
// for a file refused with the keyword message the hint that names its line.
struct ReadResult {
    bool ok = true;
    bool out_of_memory = false; // the record could not be made: the message is allocation_message
    std::string message;        // ends with "\n"; empty when ok or out of memory
    std::string note;           // ends with "\n"; empty when there is none
    int rows_past_m_line = 0;   // accepted: the line of the first whole row past m, else 0
};

// --- in 'problem.cpp'

// With n and m set, sizes c (n+2), a (m+1 rows of n+1), b, rel and slack (m+1 each).
// Contents are not initialised. False when the sizes do not fit or memory runs out.
bool allocate_problem(Problem& problem);

// Releases the rows a[m] down to a[0], then a, c, b, rel and slack.
void free_problem(Problem& problem);

// --- in 'read.cpp'

// The text of "Nao foi possivel criar o registro de dados!\n", shared by every allocation.
extern const char* const allocation_message;

// Reads a data file from `file` as a stream, judging each item as it arrives, into `problem`
// (allocating it). `size` is the file's length in bytes when it is known (a regular file),
// else -1: then the arrays grow as the items arrive, and a file too short for its header is
// found at its end. Memory is the record plus a window of `window` bytes (64 or more).
// Never exits and never prints: a malformed, short or oversized file, a failed read or a
// failed allocation gives ok = false, with the record's arrays released.
ReadResult read_data(std::FILE* file, long long size, Problem& problem,
                     std::size_t window = 1 << 16);

// The same over the whole text of a data file in memory (tests and the fuzzer).
ReadResult parse_problem(std::string_view text, Problem& problem);

// Reads dados.txt from the current folder. On any input error it prints the message, waits
// for a key and ends the process with status 1; it returns only with the record filled. The
// note of the result goes to standard error.
void read_problem(Problem& problem);

// --- in 'print.cpp'

// Echoes the model as read (before the normal form) to `sink`, and flushes it, so that a run
// stopped during the search still leaves the whole echo. The program passes standard_output().
void print_problem(const Problem& problem, TextSink sink = console_stream());

// --- in 'exit.cpp'

// Flushes standard output, then reads one character from standard input and discards it;
// returns at once at end of input. When standard input is a terminal, a person is waiting at
// it: one line on standard error says which key ends the run (standard output stays as it is).
void wait_for_key();

// Right after the echo, which print_problem flushes: when standard output could not take it
// (a full disk, a reader gone), the run ends at once through finish_run, status 1 and its one
// line on standard error, instead of searching for an answer nobody can read.
void stop_if_output_lost();

// The end of every run: flushes standard output and checks that all of it was written; if
// not, says so in one line on standard error. Then waits for a key. Returns `status`, or 1
// when the output was lost.
int finish_run(int status);

// Writes `message` to standard output, then `note` (when given) to standard error, and ends
// the process through finish_run with status 1. Allocates nothing, so it also ends a run that
// ran out of memory.
[[noreturn]] void stop_run(const char* message, const char* note = nullptr);

} // namespace zoip

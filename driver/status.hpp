// The status line of a long run, on standard error: after about a second, the phase, the
// nodes, the best value and the bound in the file's sense, the gap and the time, redrawn in
// place a few times a second on a terminal and cleared before the result block. Standard
// output never sees it. ZOIP_PROGRESS=0 turns it off; ZOIP_PROGRESS=1 turns it on whatever
// standard error is, as one line per update (a log). The solver only counts work and calls
// back ('solver/progress.hpp'); the clock is read here.
#pragma once

#include "solver/progress.hpp"

#include <chrono>
#include <cstddef>

namespace zoip {

struct Problem;

enum class StatusMode {
    off,      // nothing is written
    terminal, // one line, redrawn in place and cleared at the end
    log,      // one line per update, each ending with a line break
};

struct StatusLine {
    StatusMode mode = StatusMode::off;
    bool is_max = false;  // the file maximises: values and the bound change sign
    double delay = 1.0;   // seconds before the first line (test knob ZOIP_PROGRESS_DELAY)
    double period = 0.25; // seconds between two lines at least (test knob ZOIP_PROGRESS_PERIOD)
    std::chrono::steady_clock::time_point start;
    double drawn_at = -1; // seconds from start at the last line; -1 before the first
    Phase drawn_phase = Phase::heuristic;
    bool is_shown = false; // terminal: a line stands on the screen
    Progress progress;     // what the solver reports into
};

// The mode, from ZOIP_PROGRESS and whether standard error is a terminal, the test knobs and
// the clock's start. Call after the problem is read, before the solver starts.
void start_status(const Problem& problem, StatusLine& status);

// The record to give the solver: null when the line is off, so the solver tells no one.
Progress* status_progress(StatusLine& status);

// Takes the line off the terminal, leaving the cursor where it was before the first one. Call
// before anything else is written (the result block, a message).
void end_status(StatusLine& status);

// The text of one line, at most `width` bytes (the rest cut off), without a line break;
// returns its length. `seconds` since the start; values of the normal form, shown in the
// file's sense.
std::size_t status_text(const Progress& progress, bool is_max, double seconds, char* text,
                        std::size_t width);

} // namespace zoip

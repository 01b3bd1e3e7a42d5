// The status line: when to draw it, its text and the writes to standard error. Writes go
// straight to the descriptor, unbuffered, so that nothing of it waits in a buffer when the
// result block follows; a failed write is ignored (the line only helps a person watching).
#include "driver/status.hpp"
#include "problem/problem.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace zoip {

namespace {

constexpr int error_fd = 2;
// The longest line ever built, whatever the terminal's width.
constexpr std::size_t longest_line = 200;

const char* phase_name(Phase phase) {
    switch (phase) {
    case Phase::heuristic:
        return "heuristica";
    case Phase::prover:
        return "prova";
    case Phase::search:
        return "busca";
    case Phase::walk:
        return "caminho";
    }
    return "";
}

void write_all(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t done = write(error_fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

// A non-negative number of seconds from the environment, or `otherwise`.
double seconds_from(const char* name, double otherwise) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return otherwise;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return *end == '\0' && value >= 0 ? value : otherwise;
}

// The terminal's width: COLUMNS when it holds a positive number, else the terminal's own.
std::size_t terminal_width() {
    if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
        char* end = nullptr;
        const long value = std::strtol(columns, &end, 10);
        if (*columns != '\0' && *end == '\0' && value > 0)
            return static_cast<std::size_t>(value);
    }
    winsize size{};
    if (ioctl(error_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// One decimal with a decimal comma.
int put_decimal(char* text, std::size_t room, double value) {
    const int length = std::snprintf(text, room, "%.1f", value);
    if (char* point = std::strchr(text, '.'); point != nullptr)
        *point = ',';
    return length;
}

void draw(StatusLine& status, const Progress& progress, double seconds) {
    char line[longest_line + 8];
    std::size_t size = 0;
    if (status.mode == StatusMode::terminal) {
        // The last column stays empty: a terminal may wrap once a line fills it.
        const std::size_t width = terminal_width();
        line[size++] = '\r';
        size += status_text(progress, status.is_max, seconds, line + size,
                            width > longest_line ? longest_line - 1 : width - 1);
        std::memcpy(line + size, "\033[K", 3);
        size += 3;
        status.is_shown = true;
    } else {
        size = status_text(progress, status.is_max, seconds, line, longest_line);
        line[size++] = '\n';
    }
    write_all(line, size);
    status.drawn_at = seconds;
    status.drawn_phase = progress.phase;
}

// The solver's report: a line when the run has lasted `delay`, then at most one per `period`,
// and one at once for a new phase.
void on_report(const Progress& progress) {
    StatusLine& status = *static_cast<StatusLine*>(progress.context);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - status.start).count();
    if (seconds < status.delay)
        return;
    if (status.drawn_at >= 0 && seconds - status.drawn_at < status.period &&
        progress.phase == status.drawn_phase)
        return;
    draw(status, progress, seconds);
}

} // namespace

std::size_t status_text(const Progress& progress, bool is_max, double seconds, char* text,
                        std::size_t width) {
    // The fields, and the order in which a narrow terminal loses them: the phase and the time
    // stay longest.
    enum { phase, nodes, best, bound, gap, time, fields };
    constexpr int dropped[] = {gap, bound, nodes, best};
    char field[fields][64];
    const auto sensed = [&](int z) { return is_max ? -static_cast<long long>(z) : z; };
    const bool has_best = progress.best != no_value;
    const bool has_bound = progress.bound != no_search_stop;
    std::snprintf(field[phase], sizeof field[phase], "%s", phase_name(progress.phase));
    std::snprintf(field[nodes], sizeof field[nodes], "nos %lld",
                  progress.search_nodes + progress.prover_nodes);
    std::snprintf(field[best], sizeof field[best], has_best ? "melhor %lld" : "melhor -",
                  sensed(progress.best));
    std::snprintf(field[bound], sizeof field[bound], has_bound ? "limite %lld" : "limite -",
                  sensed(progress.bound));
    std::snprintf(field[gap], sizeof field[gap], "diferenca -");
    if (has_best && has_bound) {
        const long long difference = static_cast<long long>(progress.best) - progress.bound;
        const long long base =
            progress.best < 0 ? -static_cast<long long>(progress.best) : progress.best;
        const int size =
            std::snprintf(field[gap], sizeof field[gap], "diferenca %lld (", difference);
        const int more = put_decimal(field[gap] + size, sizeof field[gap] - 2 - size,
                                     100.0 * static_cast<double>(difference) /
                                         static_cast<double>(base > 0 ? base : 1));
        std::memcpy(field[gap] + size + more, "%)", 3);
    }
    const int size = put_decimal(field[time], sizeof field[time] - 2, seconds);
    std::memcpy(field[time] + size, " s", 3);

    bool is_kept[fields] = {true, true, true, true, true, true};
    const auto length = [&] {
        std::size_t total = 0;
        for (int f = 0; f < fields; ++f)
            total += is_kept[f] ? std::strlen(field[f]) + (total > 0 ? 3 : 0) : 0;
        return total;
    };
    for (int f : dropped)
        if (length() > width)
            is_kept[f] = false;
    std::size_t at = 0;
    for (int f = 0; f < fields && at < width; ++f) {
        if (!is_kept[f])
            continue;
        for (const char* c = at > 0 ? " | " : ""; *c != '\0' && at < width; ++c)
            text[at++] = *c;
        for (const char* c = field[f]; *c != '\0' && at < width; ++c)
            text[at++] = *c;
    }
    return at;
}

void start_status(const Problem& problem, StatusLine& status) {
    const char* wanted = std::getenv("ZOIP_PROGRESS");
    if (wanted != nullptr && std::strcmp(wanted, "0") == 0)
        status.mode = StatusMode::off;
    else if (wanted != nullptr && std::strcmp(wanted, "1") == 0)
        status.mode = StatusMode::log;
    else
        status.mode = isatty(error_fd) == 1 ? StatusMode::terminal : StatusMode::off;
    status.is_max = problem.c[0] == +1;
    status.delay = seconds_from("ZOIP_PROGRESS_DELAY", 1.0);
    status.period = seconds_from("ZOIP_PROGRESS_PERIOD", 0.25);
    status.start = std::chrono::steady_clock::now();
    status.progress = Progress{};
    status.progress.report = on_report;
    status.progress.context = &status;
    set_report_intervals(status.progress, problem.n, problem.m);
}

Progress* status_progress(StatusLine& status) {
    return status.mode == StatusMode::off ? nullptr : &status.progress;
}

void end_status(StatusLine& status) {
    if (status.is_shown)
        write_all("\r\033[K", 4);
    status.is_shown = false;
}

} // namespace zoip

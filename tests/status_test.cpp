// The status line of a long run: its text for each kind of figure, and the program run with
// its streams on a pseudo-terminal, a pipe or a file. The test knob ZOIP_PROGRESS_DELAY=0
// lets a run of a tenth of a second count as a long one: it draws from its first report on.
#include "driver/status.hpp"
#include "harness.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zoip::testing {
namespace {

namespace fs = std::filesystem;

// --- the text of one line

struct TextCase {
    const char* name;
    Phase phase;
    long long search_nodes;
    long long prover_nodes;
    int best; // normal form
    int bound;
    bool is_max;
    double seconds;
    std::size_t width;
    const char* want;
};

TEST(StatusText, ShowsEachFigureInTheFilesSense) {
    const TextCase cases[] = {
        {"min", Phase::search, 1000, 234, 3089, 3050, false, 12.34, 200,
         "busca | nos 1234 | melhor 3089 | limite 3050 | diferenca 39 (1,3%) | 12,3 s"},
        // A maximisation is minimised as its negation: the bound is an upper one.
        {"max", Phase::prover, 0, 7, -95168, -99622, true, 1.0, 200,
         "prova | nos 7 | melhor 95168 | limite 99622 | diferenca 4454 (4,7%) | 1,0 s"},
        {"nothing known yet", Phase::heuristic, 0, 0, no_value, no_search_stop, false, 1.05, 200,
         "heuristica | nos 0 | melhor - | limite - | diferenca - | 1,1 s"},
        {"a best but no bound", Phase::search, 5, 0, -7, no_search_stop, false, 2.0, 200,
         "busca | nos 5 | melhor -7 | limite - | diferenca - | 2,0 s"},
        // The gap of a best value 0 is taken relative to 1.
        {"proven", Phase::walk, 40, 2, 0, 0, false, 3.0, 200,
         "caminho | nos 42 | melhor 0 | limite 0 | diferenca 0 (0,0%) | 3,0 s"},
        // A narrow terminal loses the gap, the bound, the nodes and the best, in that order;
        // the phase and the time stay, and the rest is cut.
        {"without the gap", Phase::search, 1000, 234, 3089, 3050, false, 12.34, 60,
         "busca | nos 1234 | melhor 3089 | limite 3050 | 12,3 s"},
        {"phase, best and time", Phase::search, 1000, 234, 3089, 3050, false, 12.34, 30,
         "busca | melhor 3089 | 12,3 s"},
        {"phase and time", Phase::search, 1000, 234, 3089, 3050, false, 12.34, 20,
         "busca | 12,3 s"},
        {"cut", Phase::search, 1000, 234, 3089, 3050, false, 12.34, 9, "busca | 1"},
    };
    for (const TextCase& c : cases) {
        Progress progress;
        progress.phase = c.phase;
        progress.search_nodes = c.search_nodes;
        progress.prover_nodes = c.prover_nodes;
        progress.best = c.best;
        progress.bound = c.bound;
        char text[256];
        const std::size_t size = status_text(progress, c.is_max, c.seconds, text, c.width);
        EXPECT_EQ(std::string(text, size), c.want) << c.name;
    }
}

// --- the program with its standard error (and output) on a terminal

enum class Stream { terminal, pipe, file };

struct TerminalRun {
    int status = -1;
    std::string terminal; // every byte written to the terminal
    std::string out;      // standard output, when on a pipe
    std::string err;      // standard error, when on a pipe or a file
};

// Runs the program in `folder` with standard input at its end, standard output and standard
// error where asked, on a pseudo-terminal `columns` wide, with the environment of this process
// less COLUMNS and the ZOIP_PROGRESS variables, plus `extra`.
TerminalRun run_with_terminal(const std::string& folder, Stream out, Stream err,
                              const std::vector<std::string>& extra, int columns = 80) {
    TerminalRun run;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    int slave = -1;
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0 || pipe(out_pipe) != 0 ||
        pipe(err_pipe) != 0)
        return run;
    const std::string err_path = (fs::path(folder) / "erro.txt").string();
    std::vector<std::string> entries = extra;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("COLUMNS=", 0) != 0 && text.rfind("ZOIP_PROGRESS", 0) != 0)
            entries.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = program_under_test();
    char* argv[] = {program.data(), nullptr};

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int input = open("/dev/null", O_RDONLY);
        const int err_file =
            err == Stream::file ? open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
        dup2(input, 0);
        dup2(out == Stream::terminal ? slave : out_pipe[1], 1);
        dup2(err == Stream::terminal ? slave : err == Stream::pipe ? err_pipe[1] : err_file, 2);
        for (int fd :
             {master, slave, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], input, err_file})
            if (fd > 2)
                close(fd);
        if (chdir(folder.c_str()) == 0)
            execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(slave);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // The terminal's end reads EIO once the program and its streams are gone.
    struct Source {
        int fd;
        std::string* into;
    };
    std::vector<Source> open_sources = {
        {master, &run.terminal}, {out_pipe[0], &run.out}, {err_pipe[0], &run.err}};
    const auto deadline = Clock::now() + hang_guard;
    while (!open_sources.empty() && Clock::now() < deadline) {
        std::vector<pollfd> ready;
        for (const Source& source : open_sources)
            ready.push_back({source.fd, POLLIN, 0});
        if (poll(ready.data(), ready.size(), 100) <= 0)
            continue;
        for (std::size_t k = ready.size(); k-- > 0;) {
            if (ready[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(ready[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                open_sources[k].into->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(ready[k].fd);
                open_sources.erase(open_sources.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    run.status = wait_for_exit(pid, deadline);
    if (err == Stream::file)
        run.err = read_file(err_path);
    return run;
}

// What a terminal shows at the end for these bytes: carriage returns, line feeds, text that
// overwrites, and ESC [ K, which erases from the cursor to the end of the line. Each line ends
// with a line feed; blanks at a line's end do not show.
std::string final_screen(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t row = 0;
    std::size_t column = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const char c = bytes[k];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == lines.size())
                lines.emplace_back();
        } else if (c == '\033' && bytes.compare(k, 3, "\033[K") == 0) {
            if (lines[row].size() > column)
                lines[row].resize(column);
            k += 2;
        } else {
            if (lines[row].size() <= column)
                lines[row].resize(column + 1, ' ');
            lines[row][column++] = c;
        }
    }
    std::string screen;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const std::size_t end = lines[r].find_last_not_of(' ');
        screen += end == std::string::npos ? "" : lines[r].substr(0, end + 1);
        if (r + 1 < lines.size())
            screen += '\n';
    }
    return screen;
}

// The lines drawn in place: each starts with a carriage return and ends with ESC [ K.
std::vector<std::string> drawn_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = bytes.find('\r'); at != std::string::npos;
         at = bytes.find('\r', at + 1)) {
        const std::size_t end = bytes.find("\033[K", at);
        if (end != std::string::npos && bytes.find_first_of("\r\n", at + 1) >= end)
            lines.push_back(bytes.substr(at + 1, end - at - 1));
    }
    return lines;
}

std::string with_carriage_returns(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A problem that goes through the heuristic, the prover and the search in about 0.1 s.
const std::string long_run = std::string(ZOIP_TEST_DATA) + "/instances/miplib3/stein27.txt";
const std::vector<std::string> at_once = {"ZOIP_PROGRESS_DELAY=0"};

class StatusRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (trace)
            GTEST_SKIP() << "the trace build runs the textbook search, which reports nothing";
        folder.write("dados.txt", read_file(long_run));
        plain = run_in(folder.path);
        ASSERT_EQ(plain.status, 0);
        ASSERT_EQ(plain.err, "");
    }
    Folder folder;
    ProgramRun plain;
};

TEST_F(StatusRun, OnATerminalTheLineIsDrawnAndClearedBeforeTheResult) {
    const TerminalRun run = run_with_terminal(folder.path, Stream::pipe, Stream::terminal, at_once);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, plain.out);
    const std::vector<std::string> lines = drawn_lines(run.terminal);
    ASSERT_FALSE(lines.empty()) << run.terminal;
    EXPECT_NE(lines.front().find("heuristica | nos 0 | melhor - | limite -"), std::string::npos)
        << lines.front();
    // The last bytes take the line off again, leaving the cursor at the start of its row.
    EXPECT_TRUE(run.terminal.ends_with("\r\033[K")) << run.terminal;
    EXPECT_EQ(final_screen(run.terminal), "");
}

TEST_F(StatusRun, OnASharedTerminalTheFinalScreenIsThePlainOutput) {
    const TerminalRun run =
        run_with_terminal(folder.path, Stream::terminal, Stream::terminal, at_once);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(drawn_lines(run.terminal).empty()) << run.terminal;
    EXPECT_EQ(final_screen(run.terminal), final_screen(with_carriage_returns(plain.out)));
    EXPECT_NE(plain.out.find("[Resultado]"), std::string::npos);
}

TEST_F(StatusRun, NoLineIsWiderThanTheTerminal) {
    struct WidthCase {
        std::vector<std::string> environment;
        int columns;
        std::size_t widest;
    };
    const WidthCase cases[] = {
        {{"ZOIP_PROGRESS_DELAY=0"}, 30, 29},
        {{"ZOIP_PROGRESS_DELAY=0", "COLUMNS=24"}, 80, 23},
    };
    for (const WidthCase& c : cases) {
        const TerminalRun run = run_with_terminal(folder.path, Stream::pipe, Stream::terminal,
                                                  c.environment, c.columns);
        const std::vector<std::string> lines = drawn_lines(run.terminal);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), c.widest) << line;
        // The first line, "heuristica | nos 0 | melhor - | ...", loses some of its fields.
        EXPECT_TRUE(lines.front().starts_with("heuristica | ")) << lines.front();
        EXPECT_TRUE(lines.front().ends_with(" s")) << lines.front();
    }
}

TEST_F(StatusRun, NothingIsWrittenWhenTheLineIsOffOrTheRunIsShort) {
    struct QuietCase {
        const char* name;
        Stream err;
        std::vector<std::string> environment;
    };
    const QuietCase cases[] = {
        {"standard error a pipe", Stream::pipe, at_once},
        {"standard error a file", Stream::file, at_once},
        {"turned off", Stream::terminal, {"ZOIP_PROGRESS=0", "ZOIP_PROGRESS_DELAY=0"}},
    };
    for (const QuietCase& c : cases) {
        const TerminalRun run = run_with_terminal(folder.path, Stream::pipe, c.err, c.environment);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.out, plain.out) << c.name;
        EXPECT_EQ(run.terminal, "") << c.name;
        EXPECT_EQ(run.err, "") << c.name;
    }
}

TEST(StatusShortRun, ShowsNothingWithinTheFirstSecond) {
    if (trace)
        GTEST_SKIP() << "the trace build runs the textbook search, which reports nothing";
    Folder folder;
    folder.write("dados.txt",
                 read_file(std::string(ZOIP_EXAMPLES) + "/orcamento_de_capital/dados.txt"));
    // The same run draws its line once the first second is waived.
    const TerminalRun drawn =
        run_with_terminal(folder.path, Stream::pipe, Stream::terminal, at_once);
    EXPECT_FALSE(drawn_lines(drawn.terminal).empty()) << drawn.terminal;
    const TerminalRun run = run_with_terminal(folder.path, Stream::pipe, Stream::terminal, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.terminal, "");
    EXPECT_EQ(run.out, drawn.out);
    EXPECT_NE(run.out.find("[Resultado]"), std::string::npos);
}

// ZOIP_PROGRESS=1: one line per update on any standard error. Each says which phase, how many
// nodes, and a best value and a bound between which the optimum lies.
struct LogCase {
    const char* file;
    bool is_max;
    long long optimum;
};

bool is_number(const std::string& text, bool is_signed) {
    const std::size_t first = is_signed && text.starts_with("-") ? 1 : 0;
    return text.size() > first && text.find_first_not_of("0123456789", first) == std::string::npos;
}

// Splits "FASE | nos N | melhor V | limite V | diferenca G (P,P%) | T,T s" into the phase, N
// and the two values (each "-" or an integer); false unless every field has its form.
bool parse_log_line(const std::string& text, std::vector<std::string>& match) {
    std::vector<std::string> field;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(" | ", at);
        field.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos)
            break;
        at = end + 3;
    }
    if (field.size() != 6)
        return false;
    const auto after = [&](int f, const char* key) {
        return field[f].starts_with(key) ? field[f].substr(std::strlen(key)) : "";
    };
    const std::string best = after(2, "melhor ");
    const std::string bound = after(3, "limite ");
    const std::string gap = after(4, "diferenca ");
    const std::size_t open = gap.find(" (");
    const std::string time =
        field[5].ends_with(" s") ? field[5].substr(0, field[5].size() - 2) : "";
    const auto is_decimal = [](const std::string& t, std::size_t end) {
        return end >= 3 && t[end - 2] == ',' && is_number(t.substr(0, end - 2), false) &&
               is_number(t.substr(end - 1, 1), false);
    };
    const bool is_gap = gap == "-" || (open != std::string::npos && gap.ends_with("%)") &&
                                       is_number(gap.substr(0, open), false) &&
                                       is_decimal(gap.substr(open + 2), gap.size() - open - 4));
    const bool is_phase = field[0] == "heuristica" || field[0] == "prova" || field[0] == "busca" ||
                          field[0] == "caminho";
    if (!is_phase || !is_number(after(1, "nos "), false) ||
        (best != "-" && !is_number(best, true)) || (bound != "-" && !is_number(bound, true)) ||
        !is_gap || !is_decimal(time, time.size()))
        return false;
    match = {text, field[0], after(1, "nos "), best, bound};
    return true;
}

TEST(StatusLog, LinesCanBeParsedAndHoldTheOptimumBetweenBestAndBound) {
    if (trace)
        GTEST_SKIP() << "the trace build runs the textbook search, which reports nothing";
    const LogCase cases[] = {
        {"miplib3/stein27.txt", false, 18},
        {"orlib_mknap2/WEISH05.txt", true, 4514},
    };
    for (const LogCase& c : cases) {
        Folder folder;
        folder.write("dados.txt", read_file(std::string(ZOIP_TEST_DATA) + "/instances/" + c.file));
        RunOptions options;
        options.environment = {"ZOIP_PROGRESS=1", "ZOIP_PROGRESS_DELAY=0",
                               "ZOIP_PROGRESS_PERIOD=0"};
        const ProgramRun run = run_in(folder.path, options);
        EXPECT_EQ(run.out, run_in(folder.path).out) << c.file;
        EXPECT_TRUE(run.err.ends_with("\n")) << c.file;
        std::vector<std::string> phases;
        long long nodes = 0;
        std::size_t count = 0;
        for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos;
             at = end + 1) {
            const std::string text = run.err.substr(at, end - at);
            std::vector<std::string> match;
            ASSERT_TRUE(parse_log_line(text, match)) << text;
            ++count;
            if (phases.empty() || phases.back() != match[1])
                phases.push_back(match[1]);
            EXPECT_GE(std::stoll(match[2]), nodes) << text;
            nodes = std::stoll(match[2]);
            if (match[3] != "-") {
                EXPECT_TRUE(c.is_max ? std::stoll(match[3]) <= c.optimum
                                     : std::stoll(match[3]) >= c.optimum)
                    << text;
            }
            if (match[4] != "-") {
                EXPECT_TRUE(c.is_max ? std::stoll(match[4]) >= c.optimum
                                     : std::stoll(match[4]) <= c.optimum)
                    << text;
            }
            // The walk starts once the optimum is proven.
            if (match[1] == "caminho") {
                EXPECT_EQ(match[3], std::to_string(c.optimum)) << text;
            }
        }
        EXPECT_GE(count, 3U) << c.file;
        ASSERT_FALSE(phases.empty());
        EXPECT_EQ(phases.front(), "heuristica") << c.file;
    }
}

} // namespace
} // namespace zoip::testing

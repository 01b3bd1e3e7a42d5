// The one launcher of the tests: fork and exec of the program in a scratch folder, with its
// standard streams on pipes (or a file, or closed), an optional address-space limit, extra
// environment entries and the peak-memory helper in between when memory is measured.
#include "harness.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program that uses it; start_program copies the
// child's environment from it.
extern char** environ;

namespace zoip::testing {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored; a file that cannot be opened gives an empty string, not
// an error.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const char* program_under_test() {
    const char* chosen = std::getenv("ZOIP_PROGRAM");
    return chosen != nullptr ? chosen : ZOIP_BINARY;
}

const char* failing_program_under_test() {
    const char* chosen = std::getenv("ZOIP_FAILING_PROGRAM");
    return chosen != nullptr ? chosen : ZOIP_FAILING_NEW;
}

Folder::Folder() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string. On
    // failure path stays empty, which the destructor checks for.
    std::string pattern = (fs::temp_directory_path() / "zoip-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path = pattern;
}

Folder::~Folder() {
    // The overload with an error code does not throw for a file system error, which would end the
    // process if it left a destructor.
    std::error_code ignored;
    if (!path.empty())
        fs::remove_all(path, ignored);
}

void Folder::write(const std::string& name, std::string_view text) const {
    std::ofstream file(fs::path(path) / name, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

Child start_program(const std::string& folder, const RunOptions& options) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec makes the child's spare copies of the pipe ends vanish at execve. Otherwise
    // the program would hold the write end of its own standard input and never see it end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return {};
    Child child;
    if (options.measure_memory)
        child.report = (fs::path(folder) / "peak_report.txt").string();

    // Everything the child needs is made before the fork: it only calls what is safe there.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    // The extra entries come first, so that one naming an inherited variable replaces it.
    entries.insert(entries.begin(), options.environment.begin(), options.environment.end());
    // Pointers are taken only once entries has its final size and order: growing or inserting
    // moves the strings, and with them the characters of short ones.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = options.program;
    std::string helper = ZOIP_PEAK_RSS;
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv;
    // The helper becomes argv[0], which is also the path execve runs; it gets the report file,
    // then the program and its arguments as its own arguments.
    if (options.measure_memory)
        argv = {helper.data(), child.report.data()};
    argv.push_back(program.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Opened before the fork and the chdir, so a relative output_path counts from this process's
    // working folder, not from the scratch folder. -1 selects the pipe below.
    const int output_file =
        options.output_path.empty()
            ? -1
            : open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    // A pseudo-terminal in place of the input pipe: the child reads its slave side, this
    // process writes to the master side.
    if (options.terminal_input) {
        // The slave side can be opened only after grantpt and unlockpt. O_NOCTTY keeps either side
        // from becoming this process's controlling terminal.
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        const int slave = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0
                              ? open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC)
                              : -1;
        if (slave < 0)
            return {};
        // The terminal's two sides take the places of the pipe's ends, so the code after this
        // treats both kinds of input alike.
        close(in[0]);
        close(in[1]);
        in[0] = slave;
        in[1] = master;
    }
    // Closing the read end before the fork means even the program's first write finds no reader.
    // The -1 goes on to child.out, which poll skips.
    if (options.reader_gone) {
        close(out[0]);
        out[0] = -1;
    }
    // A failed fork puts -1 into child.pid, and finish_program then returns at once with the
    // default result.
    const pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal stays ignored across execve, so the default has to be restored here
        // explicitly.
        if (!options.reader_gone)
            std::signal(SIGPIPE, SIG_DFL);
        // The copies dup2 makes do not inherit close-on-exec, so descriptors 0, 1 and 2 survive
        // execve while the originals close.
        dup2(in[0], 0);
        if (options.close_output)
            close(1);
        else
            dup2(output_file >= 0 ? output_file : out[1], 1);
        dup2(err[1], 2);
        // Set after the fork, the limits bind the child and not the tests; they last through
        // execve and pass on to processes it starts.
        if (options.address_limit != 0) {
            const rlimit limit{options.address_limit, options.address_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.cpu_seconds != 0) {
            const rlimit limit{options.cpu_seconds, options.cpu_seconds};
            setrlimit(RLIMIT_CPU, &limit);
        }
        if (chdir(folder.c_str()) == 0)
            execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // exit would run and flush a second time. Status 127 tells that the program never started.
        _exit(127);
    }
    if (output_file >= 0)
        close(output_file);
    // The child's ends must be closed here too: while this process held a write end of an output
    // pipe, reading that pipe would never reach its end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    child.pid = pid;
    child.in = in[1];
    child.out = out[0];
    child.err = err[0];
    return child;
}

void read_output(const Child& child, std::string& into, std::size_t want,
                 Clock::time_point deadline) {
    char buffer[4096];
    // `want` is a threshold, not a cap: a read takes up to 4096 bytes and all of them are kept, so
    // `into` may end up longer.
    while (into.size() < want && Clock::now() < deadline) {
        // Waiting in slices of 100 ms lets the loop look at the deadline again even when the
        // program prints nothing.
        pollfd ready{child.out, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t got = read(child.out, buffer, sizeof buffer);
        if (got <= 0)
            return;
        into.append(buffer, static_cast<std::size_t>(got));
    }
}

int wait_for_exit(int pid, Clock::time_point deadline) {
    int raw = 0;
    for (;;) {
        // Asking before looking at the clock means a child that has already ended reports its own
        // status even when the deadline has passed. WNOHANG gives 0 while it still runs.
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // waitpid itself failed, for example because this child was already waited for; -3 keeps
        // that apart from a signal or a timeout.
        if (done < 0)
            return -3;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait is there to collect the dead child
            // and leave no zombie.
            waitpid(pid, &raw, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// Both output streams at once, so that neither can fill its pipe while the other is read.
void collect(Child& child, ProgramRun& run, Clock::time_point deadline) {
    while (Clock::now() < deadline && (child.out >= 0 || child.err >= 0)) {
        // poll ignores a negative descriptor and reports no events for it, so a stream that has
        // ended can keep its slot.
        pollfd ready[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
        if (poll(ready, 2, 100) <= 0)
            continue;
        int* const fds[2] = {&child.out, &child.err};
        std::string* const into[2] = {&run.out, &run.err};
        for (int k = 0; k < 2; ++k) {
            // A closed pipe may report POLLHUP without POLLIN; it must still be read, since the
            // read of 0 bytes is what closes the descriptor and lets the loop end.
            if (*fds[k] < 0 || (ready[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[65536];
            const ssize_t got = read(*fds[k], buffer, sizeof buffer);
            if (got > 0) {
                into[k]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(*fds[k]);
                *fds[k] = -1;
            }
        }
    }
}

} // namespace

ProgramRun finish_program(Child& child, const RunOptions& options) {
    ProgramRun run;
    if (child.pid <= 0)
        return run;
    if (child.in >= 0) {
        // The result is not checked: a program may end without reading its input, and with SIGPIPE
        // ignored the write then just returns an error.
        if (!options.keep_input_open && !options.input.empty()) [[maybe_unused]]
            const ssize_t written = write(child.in, options.input.data(), options.input.size());
        // A terminal whose master side is closed hangs up: it stays open until the child ends.
        if (!options.terminal_input) {
            close(child.in);
            child.in = -1;
        }
    }
    // One deadline covers both collecting and waiting, so the two together share a single
    // hang_guard.
    const auto deadline = Clock::now() + hang_guard;
    collect(child, run, deadline);
    run.status = wait_for_exit(child.pid, deadline);
    if (child.in >= 0) {
        close(child.in);
        child.in = -1;
    }
    // Streams still open here are those collect left when the deadline passed.
    for (int* fd : {&child.out, &child.err})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    if (!child.report.empty()) {
        // The report holds the peak, then a status that replaces the one waited for, which was the
        // helper's. If the file cannot be opened, both fields keep their values.
        std::ifstream report(child.report);
        report >> run.peak_kib >> run.status;
    }
    return run;
}

ProgramRun run_in(const std::string& folder, const RunOptions& options) {
    Child child = start_program(folder, options);
    return finish_program(child, options);
}

ProgramRun run_program(const std::string& dados, const RunOptions& options) {
    // The folder is removed only after the result is built, when the program has ended.
    Folder folder;
    folder.write("dados.txt", dados);
    return run_in(folder.path, options);
}

ProgramRun run_program(const char* dados, std::string_view input) {
    RunOptions options;
    // input is a view of the caller's bytes, not a copy; that is enough because the run finishes
    // before this function returns.
    options.input = input;
    if (dados != nullptr)
        return run_program(std::string(dados), options);
    Folder folder;
    return run_in(folder.path, options);
}

ProgramRun run_program(const std::string& dados, std::string_view input) {
    RunOptions options;
    options.input = input;
    return run_program(dados, options);
}

Solved solve_text(std::string_view text) {
    Solved solved;
    Problem problem;
    const ReadResult read = parse_problem(text, problem);
    solved.read_ok = read.ok;
    solved.message = read.out_of_memory ? allocation_message : read.message;
    if (!read.ok)
        return solved;
    Solution node;
    Solution incumbent;
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent) ||
        !solve_problem(problem, node, incumbent))
        return solved;
    // An incumbent still at no_value means that no feasible assignment was found; x is copied
    // either way and has meaning only when feasible is set.
    solved.feasible = incumbent.z != no_value;
    solved.x = incumbent.x_given;
    solved.z = solved.feasible ? reported_value(problem, incumbent) : 0;
    solved.evaluated = node.evaluated;
    return solved;
}

// It stops short of the search, so that a test can call a search directly on the records it
// filled.
std::string prepare_normal_form(std::string_view text, Problem& problem, Solution& node,
                                Solution& incumbent) {
    const ReadResult read = parse_problem(text, problem);
    if (!read.ok)
        return read.out_of_memory ? "out of memory" : read.message;
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent))
        return "allocate_solution failed";
    if (!bring_to_normal_form(problem, node, incumbent))
        return "bring_to_normal_form failed";
    return "";
}

// Tries every completion, and the bound is strict: with feasible values 7 and 10, a bound of 10
// gives 7 and a bound of 7 gives no_value.
int least_completion_below(const Problem& problem, const Solution& node, long long bound) {
    long long best = no_value;
    for_each_feasible_completion(problem, node,
                                 [&](const std::vector<int>&, long long z, unsigned) {
                                     if (z < bound && z < best)
                                         best = z;
                                 });
    return static_cast<int>(best);
}

std::string grid_problem(std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const int groups = pick(2, 4);
    // 14 / groups keeps the grid within 14 variables: 2 groups allow 7 positions, 4 groups only 3.
    // The free variables fill at most what is left, so enumeration meets no more than 2^14
    // completions.
    const int positions = pick(2, 14 / groups);
    const int grid = groups * positions;
    const int n = grid + pick(0, std::min(2, 14 - grid));
    std::vector<std::string> rows;
    auto row_over = [&](auto coefficient, const std::string& tail) {
        std::string row;
        for (int j = 0; j < n; ++j)
            row += std::to_string(coefficient(j)) + ' ';
        rows.push_back(row + tail);
    };
    // Variable j, counted from 0, lies in group j / positions at position j % positions: with 3
    // positions, j = 7 is group 2, position 1.
    for (int g = 0; g < groups; ++g)
        row_over([&](int j) { return j < grid && j / positions == g ? 1 : 0; },
                 pick(0, 3) == 0 ? "<= 1" : "= 1");
    // The second draw happens only on a square grid. Adding, dropping or reordering draws changes
    // every later problem of the same seed.
    const bool is_assignment = groups == positions && pick(0, 1) == 0;
    for (int q = 0; q < positions; ++q)
        row_over([&](int j) { return j < grid && j % positions == q ? 1 : 0; },
                 is_assignment ? "= 1" : "<= 1");
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    const int extra = pick(1, 2);
    for (int e = 0; e < extra; ++e) {
        // Either a weight per group times the position, as in a sum of digits, or any numbers.
        std::vector<int> weight(groups);
        for (int& w : weight)
            w = pick(-30, 30);
        const bool is_weighted = pick(0, 1) == 0;
        std::vector<int> a(n);
        long long sum = 0;
        for (int j = 0; j < n; ++j) {
            // With weight 5 and 3 positions a group gets the coefficients 0, 5, 10, so its first
            // position adds nothing to the row.
            a[j] =
                is_weighted && j < grid ? weight[j / positions] * (j % positions) : pick(-20, 20);
            sum += a[j];
        }
        // With a coefficient sum of 45 and 3 groups, the right-hand side falls between 10 and 20.
        const int rhs = static_cast<int>(sum / groups) + pick(-5, 5);
        // A third of the rows are made equations outright and the rest draw from all five
        // relations, so 7 in 15 are equations on average.
        row_over([&](int j) { return a[j]; },
                 std::string(relations[pick(0, 2) == 0 ? 2 : pick(0, 4)]) + ' ' +
                     std::to_string(rhs));
    }
    // The header is written last because m is the number of rows actually collected.
    std::string text = "n = " + std::to_string(n) + ";\nm = " + std::to_string(rows.size()) +
                       ";\n" + (pick(0, 2) == 0 ? "max" : "min") + " z =";
    const int low = pick(0, 2) == 0 ? -5 : 0;
    for (int j = 0; j < n; ++j)
        text += ' ' + std::to_string(pick(low, 9));
    text += '\n';
    for (const std::string& row : rows)
        text += row + '\n';
    return text;
}

} // namespace zoip::testing

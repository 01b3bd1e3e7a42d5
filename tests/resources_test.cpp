// The program when its resources fail it: every allocation of a run failing in turn, standard
// output that cannot be written, a search stopped by a signal, and files that must be read in
// bounded memory (an endless device, a large file of blanks, a pipe).
#include "harness.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace zoip::testing {
namespace {

namespace fs = std::filesystem;

const std::string example = "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n";

// --- every allocation failing in turn

struct SweepCase {
    std::string name;
    std::string dados;
    std::string note = ""; // what the run writes to standard error
};

void PrintTo(const SweepCase& sweep, std::ostream* out) {
    *out << sweep.name;
}

std::vector<SweepCase> sweep_cases() {
    return {
        {"ReadmeExample", example},
        {"EveryRelation", "n = 3;\nm = 4;\nmax z = 2 -3 1\n1 1 0 > 0\n0 1 -1 = 0\n1 1 1 < 3\n"
                          "1 0 1 >= 1\n"},
        {"RejectedKeyword", "n = 3;\nm = 1;\nMin z = 3 2 4\n1 1 1 >= 2\n", keyword_hint_line_3},
        {"RejectedNumberTooMany", "n = 3;\nm = 1;\nmin z = 3 2 4 5\n1 1 1 >= 2\n"},
        {"FastSearchKnapsack", read_file(ZOIP_TEST_DATA "/instances/orlib_mknap2/WEING1.txt")},
        {"FastSearchSetPartition",
         read_file(ZOIP_TEST_DATA "/instances/textbook/lundgren_setpartition.txt")},
    };
}

class AllocationSweep : public ::testing::TestWithParam<SweepCase> {};

// Each run ends with its normal output, or with the allocation message after what the normal
// run prints before that point; standard error holds the normal run's note (the keyword's
// hint) or nothing, and nothing aborts.
TEST_P(AllocationSweep, EveryFailedAllocationEndsWithTheMessage) {
    const SweepCase& sweep = GetParam();
    ASSERT_FALSE(sweep.dados.empty());
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", sweep.dados);
    const std::string count_file = (fs::path(folder.path) / "count.txt").string();
    const ProgramRun normal =
        run_in(folder.path, {.program = failing_program_under_test(),
                             .environment = {"ZOIP_COUNT_ALLOCATIONS=" + count_file}});
    ASSERT_TRUE(normal.status == 0 || normal.status == 1) << normal.status;
    ASSERT_EQ(normal.err, sweep.note);
    long long count = 0;
    std::ifstream(count_file) >> count;
    ASSERT_GT(count, 0);

    const std::string message = allocation_message;
    int with_message = 0;
    for (long long k = 1; k <= count; ++k) {
        const ProgramRun run =
            run_in(folder.path, {.program = failing_program_under_test(),
                                 .environment = {"ZOIP_FAIL_ALLOCATION=" + std::to_string(k)}});
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(count));
        if (run.status == normal.status && run.out == normal.out) {
            EXPECT_EQ(run.err, normal.err);
            continue;
        }
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(run.status, 1);
        ASSERT_GE(run.out.size(), message.size()) << run.out;
        const std::string before = run.out.substr(0, run.out.size() - message.size());
        EXPECT_EQ(run.out.substr(before.size()), message);
        EXPECT_EQ(normal.out.substr(0, before.size()), before);
        ++with_message;
    }
    EXPECT_GT(with_message, 0);
    RecordProperty("allocations", static_cast<int>(count));
}

INSTANTIATE_TEST_SUITE_P(Files, AllocationSweep, ::testing::ValuesIn(sweep_cases()),
                         [](const auto& info) { return info.param.name; });

// The legal 7 MB file of a million one-variable rows under address-space limits around what
// its record needs: each run ends with its output, or with the message after part of it.
class AddressLimit : public ::testing::TestWithParam<int> {};

TEST_P(AddressLimit, MillionRowsEndWithOutputOrMessage) {
    if (under_asan)
        GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
    std::string dados = "n = 1;\nm = 1000000;\nmin z = 1\n";
    for (int i = 0; i < 1000000; ++i)
        dados += "0 <= 0\n";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", dados);
    static const ProgramRun normal = run_in(folder.path);
    ASSERT_EQ(normal.status, 0);
    const ProgramRun run =
        run_in(folder.path, {.address_limit = static_cast<unsigned long>(GetParam()) << 20});
    EXPECT_EQ(run.err, "");
    if (run.status == 0) {
        EXPECT_EQ(run.out, normal.out);
        return;
    }
    EXPECT_EQ(run.status, 1);
    const std::string message = allocation_message;
    ASSERT_GE(run.out.size(), message.size());
    const std::size_t before = run.out.size() - message.size();
    EXPECT_EQ(run.out.substr(before), message);
    EXPECT_EQ(run.out.substr(0, before), normal.out.substr(0, before));
}

INSTANTIATE_TEST_SUITE_P(Megabytes, AddressLimit, ::testing::Values(40, 46, 52, 58, 64, 70, 76),
                         [](const auto& info) { return std::to_string(info.param) + "MB"; });

// --- standard output that cannot be written

const std::string write_error = "Nao foi possivel escrever a saida do programa!\n";

struct WriteCase {
    std::string name;
    std::string dados;
    std::string note = ""; // the line on standard error before the write error's
};

void PrintTo(const WriteCase& write, std::ostream* out) {
    *out << write.name;
}

const WriteCase write_cases[] = {
    {"AfterResult", example},
    {"AfterInputError", "n = 3;\nm = 1;\nMin z = 3 2 4\n1 1 1 >= 2\n", keyword_hint_line_3},
};

class LostOutput : public ::testing::TestWithParam<WriteCase> {};

// A character device 1,7 (what /dev/full is) in the scratch folder: every write fails with
// "no space left".
TEST_P(LostOutput, FullDeviceEndsWithStatusOneAndSaysSo) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", GetParam().dados);
    const std::string device = (fs::path(folder.path) / "full").string();
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
    const ProgramRun run = run_in(folder.path, {.output_path = device});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().note + write_error);
}

TEST_P(LostOutput, ClosedOutputEndsWithStatusOneAndSaysSo) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", GetParam().dados);
    const ProgramRun run = run_in(folder.path, {.close_output = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().note + write_error);
}

TEST_P(LostOutput, ReaderGoneWithSigpipeIgnoredEndsWithStatusOneAndSaysSo) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", GetParam().dados);
    const ProgramRun run = run_in(folder.path, {.reader_gone = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().note + write_error);
}

INSTANTIATE_TEST_SUITE_P(Runs, LostOutput, ::testing::ValuesIn(write_cases),
                         [](const auto& info) { return info.param.name; });

// An echo that could not be written ends the run before the search: stein45's search takes
// the program seconds of processor time, reading and echoing it a few milliseconds, so a
// limit of one second of processor time stops a run that searches (SIGXCPU) and not one that
// ends at the echo.
struct LostEcho {
    std::string name;
    RunOptions options;
};

void PrintTo(const LostEcho& lost, std::ostream* out) {
    *out << lost.name;
}

class LostEchoRun : public ::testing::TestWithParam<LostEcho> {};

TEST_P(LostEchoRun, EndsBeforeTheSearch) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", read_file(ZOIP_SOURCE "/bench/instances/miplib3/stein45.txt"));
    RunOptions options = GetParam().options;
    if (options.output_path == "full") {
        options.output_path = (fs::path(folder.path) / "full").string();
        if (mknod(options.output_path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
    }
    options.cpu_seconds = 1;
    const ProgramRun run = run_in(folder.path, options);
    EXPECT_EQ(run.status, 1) << "-1: stopped by a signal, the search went on";
    EXPECT_EQ(run.err, write_error);
}

INSTANTIATE_TEST_SUITE_P(Runs, LostEchoRun,
                         ::testing::Values(LostEcho{"FullDevice", {.output_path = "full"}},
                                           LostEcho{"ReaderGone", {.reader_gone = true}},
                                           LostEcho{"ClosedOutput", {.close_output = true}}),
                         [](const auto& info) { return info.param.name; });

// --- a search stopped by a signal

// The echo as the program writes it, made in process.
std::string echo_of(const std::string& dados) {
    Problem problem;
    const ReadResult read = parse_problem(dados, problem);
    if (!read.ok)
        return {};
    std::ostringstream echo;
    std::streambuf* const console = std::cout.rdbuf(echo.rdbuf());
    print_problem(problem);
    std::cout.rdbuf(console);
    return echo.str();
}

// stein45 takes the search many seconds; the echo of its 331 rows is far longer than an
// output buffer, so unless it is flushed before the search a signal leaves it cut.
TEST(StoppedSearch, LeavesTheWholeEcho) {
    const std::string dados = read_file(ZOIP_SOURCE "/bench/instances/miplib3/stein45.txt");
    ASSERT_FALSE(dados.empty());
    const std::string echo = echo_of(dados);
    ASSERT_GT(echo.size(), 16384u);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("dados.txt", dados);
    const std::string output = (fs::path(folder.path) / "saida.txt").string();
    const RunOptions options{.output_path = output};
    Child child = start_program(folder.path, options);
    ASSERT_GT(child.pid, 0);
    // Waits for the echo (a guard, not a timing: it comes at once when flushed), then stops
    // the search.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (read_file(output).size() < echo.size() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child.pid, SIGTERM);
    const ProgramRun run = finish_program(child, options);
    EXPECT_EQ(run.status, -1) << "the search ended before the signal";
    const std::string written = read_file(output);
    // The trace build writes its messages after the echo as the search goes.
    if (trace) {
        EXPECT_EQ(written.substr(0, echo.size()), echo);
    } else {
        EXPECT_EQ(written, echo);
    }
}

// --- files read in bounded memory

// A bare program takes a few MiB; the files here need no record larger than a few entries.
constexpr long small_peak_kib = 16 * 1024;

TEST(StreamRead, EndlessDeviceIsRejectedAtItsFirstByte) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    fs::create_symlink("/dev/zero", fs::path(folder.path) / "dados.txt");
    const ProgramRun run = run_in(folder.path, {.measure_memory = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Linha 1: esperado 'n = ' no inicio do arquivo, encontrado [" +
                           std::string(40, '?') + "...]!\n");
    if (!under_asan) {
        EXPECT_LE(run.peak_kib, small_peak_kib);
    }
    RecordProperty("peak_kib", static_cast<int>(run.peak_kib));
}

// 100 MB of blanks where the costs belong: read to its end in the memory of a small file.
TEST(StreamRead, LargeFileOfBlanksIsRejectedInConstantMemory) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    {
        std::ofstream file(fs::path(folder.path) / "dados.txt", std::ios::binary);
        file << "n = 3;\nm = 1;\nmin z =";
        const std::string blanks(1 << 20, ' ');
        for (int k = 0; k < 100; ++k)
            file << blanks;
    }
    const ProgramRun run = run_in(folder.path, {.measure_memory = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Linha 3: esperado o custo c[1], mas o arquivo terminou!\n");
    if (!under_asan) {
        EXPECT_LE(run.peak_kib, small_peak_kib);
    }
    RecordProperty("peak_kib", static_cast<int>(run.peak_kib));
}

// dados.txt as a pipe: its length is unknown, so a header it cannot honour is found at its
// end, with the arrays grown only as far as the items that came. Each ends as the same bytes in
// a regular file do.
struct PipeCase {
    std::string name;
    std::string dados;
    int status;
};

void PrintTo(const PipeCase& pipe, std::ostream* out) {
    *out << pipe.name;
}

std::vector<PipeCase> pipe_cases() {
    return {
        {"Example", example, 0},
        {"HugeHeader", "n = 2000000000;\nm = 2000000000;\nmin z = 3 2 4\n", 1},
        {"ManyRowsOfOneVariable", "n = 1;\nm = 3;\nmax z = 1\n1 <= 1\n1 >= 1\n1 = 1\n", 0},
        {"NumberTooMany", "n = 3;\nm = 1;\nmin z = 3 2 4 5\n1 1 1 >= 2\n", 1},
    };
}

class PipeRead : public ::testing::TestWithParam<PipeCase> {};

TEST_P(PipeRead, IsJudgedAsItArrives) {
    const PipeCase& pipe = GetParam();
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string path = (fs::path(folder.path) / "dados.txt").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // The writer waits for the program to open its end, but not for ever: a program that
    // never does must fail the test, not hang it.
    std::thread writer([&] {
        const auto deadline = Clock::now() + hang_guard;
        int fd = -1;
        while (fd < 0 && Clock::now() < deadline) {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0)
            return;
        fcntl(fd, F_SETFL, 0);
        [[maybe_unused]] const ssize_t written = write(fd, pipe.dados.data(), pipe.dados.size());
        close(fd);
    });
    const ProgramRun run = run_in(folder.path, {.measure_memory = true});
    writer.join();
    const ProgramRun file = run_program(pipe.dados);
    EXPECT_EQ(run.status, pipe.status);
    EXPECT_EQ(file.status, pipe.status);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, file.out);
    if (!under_asan) {
        EXPECT_LE(run.peak_kib, small_peak_kib);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PipeRead, ::testing::ValuesIn(pipe_cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zoip::testing

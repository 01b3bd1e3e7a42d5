// Runs the built program through the shell in a temporary folder, capturing both output
// streams and the exit status.
#include "harness.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>

namespace zoip::testing {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string make_temp_folder() {
    static std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        fs::path folder = fs::temp_directory_path() / ("zoip-test-" + std::to_string(random()));
        if (fs::create_directory(folder))
            return folder.string();
    }
}

ProgramRun run_shell(const std::string& folder, const std::string& command) {
    const std::string line =
        "cd '" + folder + "' && " + command + " >zoip-stdout.txt 2>zoip-stderr.txt";
    const int raw = std::system(line.c_str());
    ProgramRun run;
    run.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    const fs::path out = fs::path(folder) / "zoip-stdout.txt";
    const fs::path err = fs::path(folder) / "zoip-stderr.txt";
    run.out = read_file(out.string());
    run.err = read_file(err.string());
    fs::remove(out);
    fs::remove(err);
    return run;
}

namespace {

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

ProgramRun run_in_folder(const std::string_view* dados, std::string_view input) {
    const fs::path folder = make_temp_folder();
    if (dados != nullptr)
        write_file(folder / "dados.txt", *dados);
    write_file(folder / "input.txt", input);
    ProgramRun run = run_shell(folder.string(), "'" ZOIP_BINARY "' <input.txt");
    fs::remove_all(folder);
    return run;
}

} // namespace

ProgramRun run_program(const char* dados, std::string_view input) {
    if (dados == nullptr)
        return run_in_folder(nullptr, input);
    const std::string_view text{dados};
    return run_in_folder(&text, input);
}

ProgramRun run_program(const std::string& dados, std::string_view input) {
    const std::string_view text{dados};
    return run_in_folder(&text, input);
}

Solved solve_text(std::string_view text) {
    Solved solved;
    Problem problem;
    const ReadResult read = parse_problem(text, problem);
    solved.read_ok = read.ok;
    solved.message = read.message;
    if (!read.ok)
        return solved;
    Solution node;
    Solution incumbent;
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent) ||
        !solve_problem(problem, node, incumbent))
        return solved;
    solved.feasible = incumbent.z != no_value;
    solved.x = incumbent.x_given;
    solved.z = solved.feasible ? reported_value(problem, incumbent) : 0;
    solved.evaluated = node.evaluated;
    return solved;
}

} // namespace zoip::testing

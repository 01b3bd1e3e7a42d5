// zoip_count: the benchmark's view of a run. Solves the data file named on the command line
// exactly as the program does, without the echo and the wait, and prints one line:
//   nodes=<nodes evaluated> value=<optimum as the file states it, or none> seconds=<search time>
// With --plain it runs the textbook search instead of the fast one.
#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    using namespace zoip;
    const bool plain = argc == 3 && std::string(argv[1]) == "--plain";
    if (argc != 2 && !plain) {
        std::fputs("usage: zoip_count [--plain] dados.txt\n", stderr);
        return 2;
    }
    std::ifstream file(argv[argc - 1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Problem problem;
    Solution node;
    Solution incumbent;
    const ReadResult read = parse_problem(text, problem);
    if (!read.ok) {
        std::fputs(read.out_of_memory ? allocation_message : read.message.c_str(), stdout);
        return 1;
    }
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent))
        return 1;
    const auto start = std::chrono::steady_clock::now();
    if (!solve_problem(problem, node, incumbent, plain ? Method::textbook : Method::fast))
        return 1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::string value =
        incumbent.z == no_value ? "none" : std::to_string(reported_value(problem, incumbent));
    std::printf("nodes=%lld value=%s seconds=%.6f\n", node.evaluated, value.c_str(), took.count());
    return 0;
}

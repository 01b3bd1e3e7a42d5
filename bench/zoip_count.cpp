// zoip_count: the benchmark's view of a run. Solves the data file named on the command line
// exactly as the program does, without the echo and the wait, and prints one line:
//   nodes=<search nodes> value=<optimum as the file states it, or none> seconds=<solve time>
// followed, for the program's pipeline, by the figures of each phase: the heuristic's start
// value, the prover's outcome, value and nodes (root and full budget together), the nodes of
// the short search (included in nodes=), the search node that stored the reported assignment,
// and whether the search stopped at the proven optimum or fell back to the full search.
// --textbook runs the textbook search instead, --fast the fast search from 2147483647 alone;
// --max-nodes N (with --fast) pauses the fast search once it has evaluated N nodes, so that a
// profile of a long search costs a fixed number of nodes.
#include "problem/problem.hpp"
#include "solver/fast.hpp"
#include "solver/prove.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    using namespace zoip;
    long long max_nodes = no_node_limit;
    if (argc == 5 && std::string(argv[1]) == "--fast" && std::string(argv[2]) == "--max-nodes") {
        max_nodes = std::atoll(argv[3]);
        argv[2] = argv[4];
        argc = 3;
    }
    const std::string option = argc == 3 ? argv[1] : "";
    const Method method = option == "--textbook" ? Method::textbook
                          : option == "--fast"   ? Method::fast
                                                 : Method::pipeline;
    if ((argc != 2 && !(argc == 3 && (option == "--textbook" || option == "--fast"))) ||
        max_nodes <= 0) {
        std::fputs("usage: zoip_count [--textbook | --fast [--max-nodes N]] dados.txt\n", stderr);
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
    PipelineStats stats;
    const auto start = std::chrono::steady_clock::now();
    if (max_nodes != no_node_limit) {
        // The fast search alone, paused at the node limit: the value is the best found so far.
        Workspace work;
        if (!bring_to_normal_form(problem, node, incumbent) || !allocate_workspace(problem, work))
            return 1;
        fast_search_until(problem, node, incumbent, work, no_search_stop, max_nodes);
        to_given_variables(problem, incumbent);
    } else if (!solve_problem(problem, node, incumbent, method, nullptr, &stats)) {
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::string value =
        incumbent.z == no_value ? "none" : std::to_string(reported_value(problem, incumbent));
    std::printf("nodes=%lld value=%s seconds=%.6f", node.evaluated, value.c_str(), took.count());
    if (method == Method::pipeline) {
        static const char* const proofs[] = {"optimal", "infeasible", "unknown"};
        const auto shown = [](int z) {
            return z == no_value ? std::string("none") : std::to_string(z);
        };
        std::printf(" start=%s proof=%s proven=%s prover_nodes=%lld short_search_nodes=%lld "
                    "last_incumbent=%lld stop=%d fallback=%d",
                    shown(stats.start_value).c_str(), proofs[static_cast<int>(stats.proof)],
                    shown(stats.proven_value).c_str(), stats.prover_nodes, stats.short_search_nodes,
                    stats.last_incumbent_node, stats.stopped_early ? 1 : 0,
                    stats.fell_back ? 1 : 0);
    } else {
        std::printf(" last_incumbent=%lld", incumbent.stored_at);
    }
    std::printf("\n");
    return 0;
}

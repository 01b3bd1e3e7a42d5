// zoip_count: the benchmark's view of a run. Solves the data file named on the command line
// exactly as the program does, without the echo and the wait, and prints one line:
//   nodes=<search nodes> value=<optimum as the file states it, or none> seconds=<solve time>
// followed, for the program's pipeline, by the figures of each phase: the heuristic's start
// value, the prover's outcome, value and nodes (root and full budget together), the nodes of
// the short search (included in nodes=), the search node that stored the reported assignment,
// whether the search stopped at the proven optimum or fell back to the full search, and the
// search's emptiness tests by the prover: calls, subtrees proved empty, witnesses found and
// the prover nodes they took.
// --textbook runs the textbook search instead, --fast the fast search from 2147483647 alone;
// --max-nodes N (with --fast) pauses the fast search once it has evaluated N nodes, so that a
// profile of a long search costs a fixed number of nodes; --no-oracle runs the pipeline
// without the search's emptiness test by the prover, which the program runs; --cold-lp and
// --warm-lp run it with the search's surrogate rows from that LP, where the program picks one
// by the problem's shape (then two figures: the search's LPs, and those by the warm one).
// Then come the counted work of the search, the prover and the emptiness tests (see
// solver/pipeline/policy.cpp), and the walk's figures: whether it found the reported leaf, its
// steps, the prover's calls on its steps' subproblems and their prover nodes. Every line ends with
// x=, the assignment reported as the file states it (x1 first), or none.
// --prove runs the heuristic and the prover alone, with no budget, and prints the proof, the
// value it proved (as the file states it), the prover's nodes and the children its strong
// branching solved, seconds, the rows it tightened, the cuts it made by kind and those it kept,
// the root's LP bound before any cut and on the rows kept after them (both in the normal form's
// minimisation), its best value once the root was done and the node that found its best,
// the prover's counted work and its LP's code (tableau or sparse) and iterations, then what each
// reduction of its presolve found (solver/presolve/presolve.hpp) and its work;
// --prove-tableau and --prove-sparse do the same with the prover's LP on that code, where
// --prove lets the size choose. With ZOIP_TRACE set in the environment, these three also print
// the prover's nodes, best value and root bound (the normal form's, minimised) and the seconds
// so far on standard error every 16 nodes.
// --stages reads the file as the program does (streamed) and builds the pipeline's records one
// after the other, printing for each stage its seconds and the process's resident memory and
// address space after it (kB): the reading, the normal form, the search's workspace (the matrix's
// layouts included), the heuristic's scratch, the prover (its probing included on a problem of many
// rows), the search's LP kept from node to node, the oracle's prover (where the pipeline would
// start one: its prover has an LP), and the walk's records.
#include "problem/problem.hpp"
#include "solver/pipeline/pipeline.hpp"
#include "solver/progress.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace {

// Reads the data file and sizes the node and incumbent records; false (with the reader's
// message on standard output) when that fails.
bool load_problem(const char* path, zoip::Problem& problem, zoip::Solution& node,
                  zoip::Solution& incumbent) {
    using namespace zoip;
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const ReadResult read = parse_problem(text, problem);
    if (!read.ok) {
        std::fputs(read.out_of_memory ? allocation_message : read.message.c_str(), stdout);
        return false;
    }
    return allocate_solution(problem, node) && allocate_solution(problem, incumbent);
}

// A figure of /proc/self/status in kB ("VmRSS: %ld kB", resident; "VmSize: %ld kB", reserved
// address space, room reserved but never written included), or -1.
long status_kb(const char* pattern) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, pattern, &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// Builds the pipeline's records stage by stage, timing each; see the opening comment.
int stages_only(const char* path) {
    using namespace zoip;
    using Clock = std::chrono::steady_clock;
    auto mark = Clock::now();
    const auto stage = [&](const char* name, bool ok) {
        const std::chrono::duration<double> took = Clock::now() - mark;
        std::printf("%s_seconds=%.6f %s_rss_kb=%ld %s_vm_kb=%ld ", name, took.count(), name,
                    status_kb("VmRSS: %ld kB"), name, status_kb("VmSize: %ld kB"));
        mark = Clock::now();
        return ok;
    };
    Problem problem;
    Solution node;
    Solution incumbent;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return 1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::rewind(file);
    const bool read = read_data(file, size, problem).ok;
    std::fclose(file);
    Workspace work;
    Heuristic heuristic;
    Prover prover;
    Oracle oracle;
    Walk walk;
    const bool ok =
        stage("read",
              read && allocate_solution(problem, node) && allocate_solution(problem, incumbent)) &&
        stage("normal_form", bring_to_normal_form(problem, node, incumbent)) &&
        stage("workspace", allocate_workspace(problem, work)) &&
        stage("heuristic", allocate_heuristic(problem, work.matrix.by_column, heuristic)) &&
        stage("prover", allocate_prover(problem, work.matrix, prover)) &&
        stage("warm_lp", allocate_warm_lp(problem, SearchLp::by_shape, work)) &&
        stage("oracle",
              !wants_oracle(prover.lp, PipelineLimits{}) ||
                  allocate_oracle(problem, work.matrix, oracle_witness_slots(), oracle)) &&
        stage("walk", allocate_walk(problem, walk));
    std::printf("n=%d m=%d nonzeros=%lld ok=%d\n", problem.n, problem.m, work.matrix.nonzeros,
                ok ? 1 : 0);
    return ok ? 0 : 1;
}

// The heuristic and the prover from its root to its end, as the pipeline would run them with
// an unlimited budget.
int prove_only(const char* path, zoip::LpCode code) {
    using namespace zoip;
    Problem problem;
    Solution node;
    Solution incumbent;
    if (!load_problem(path, problem, node, incumbent))
        return 1;
    const auto start = std::chrono::steady_clock::now();
    SparseColumns columns;
    Matrix matrix;
    Heuristic heuristic;
    Prover prover;
    prover.lp.code = code;
    if (!bring_to_normal_form(problem, node, incumbent) ||
        !build_sparse_columns(view_of(problem), columns) || !build_matrix(problem, matrix) ||
        !allocate_heuristic(problem, columns, heuristic) ||
        !allocate_prover(problem, matrix, prover))
        return 1;
    improve_from(problem, columns, heuristic, nullptr, prover.best);
    prover.budget = std::numeric_limits<long long>::max();
    Progress trace;
    trace.report = [](const Progress& p) {
        static const auto begin = std::chrono::steady_clock::now();
        const std::chrono::duration<double> at = std::chrono::steady_clock::now() - begin;
        std::fprintf(stderr, "trace %.2f s nodes=%lld best=%d bound=%d\n", at.count(),
                     p.prover_nodes, p.best, p.bound);
    };
    trace.phase = Phase::prover;
    trace.prover_mask = 15;
    if (std::getenv("ZOIP_TRACE") != nullptr)
        prover.progress = &trace;
    const ProofStatus proof = prove_optimum(problem, columns, heuristic, prover);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::string value = "none";
    if (prover.best.z != no_value) {
        incumbent.z = prover.best.z;
        std::copy(prover.best.x.begin(), prover.best.x.end(), incumbent.x.begin());
        to_given_variables(problem, incumbent);
        value = std::to_string(reported_value(problem, incumbent));
    }
    static const char* const proofs[] = {"optimal", "infeasible", "unknown"};
    const std::string root_best =
        prover.root_best == no_value ? "none" : std::to_string(prover.root_best);
    const CutPool& pool = prover.pool;
    std::printf("proof=%s value=%s prover_nodes=%lld probe_nodes=%lld seconds=%.6f "
                "tightened=%d probed_fixed=%d probe_tightened=%d covers=%d cliques=%d rounding=%d "
                "cuts_kept=%d root_bound=%.3f cut_bound=%.3f root_best=%s found_at=%lld "
                "work=%lld lp=%s lp_iterations=%lld",
                proofs[static_cast<int>(proof)], value.c_str(), prover.nodes, prover.probe_nodes,
                took.count(), pool.tightened, pool.probed_fixed, pool.probe_tightened, pool.covers,
                pool.cliques, pool.basis_cuts, pool.rows.m - pool.problem_rows, pool.root_bound,
                pool.cut_bound, root_best.c_str(), prover.found_at, prover.work,
                prover.lp.is_sparse ? "sparse" : "tableau", prover.lp.iterations);
    const Presolve& presolve = prover.presolve;
    std::printf(" presolve_forced=%d presolve_zero_free=%d presolve_one_free=%d "
                "presolve_dominated=%d presolve_duplicate_columns=%d presolve_duplicate_rows=%d "
                "presolve_work=%lld\n",
                presolve.forced, presolve.zero_free, presolve.one_free, presolve.dominated,
                presolve.duplicate_columns, presolve.duplicate_rows, presolve.work);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace zoip;
    long long max_nodes = no_node_limit;
    if (argc == 5 && std::string(argv[1]) == "--fast" && std::string(argv[2]) == "--max-nodes") {
        max_nodes = std::atoll(argv[3]);
        argv[2] = argv[4];
        argc = 3;
    }
    const std::string option = argc == 3 ? argv[1] : "";
    if (option == "--prove" || option == "--prove-tableau" || option == "--prove-sparse")
        return prove_only(argv[2], option == "--prove-tableau"  ? LpCode::tableau
                                   : option == "--prove-sparse" ? LpCode::sparse
                                                                : LpCode::by_size);
    if (option == "--stages")
        return stages_only(argv[2]);
    const Method method = option == "--textbook" ? Method::textbook
                          : option == "--fast"   ? Method::fast
                                                 : Method::pipeline;
    PipelineLimits limits;
    if (option == "--no-oracle")
        limits.oracle_budget = 0;
    if (option == "--cold-lp" || option == "--warm-lp")
        limits.search_lp = option == "--cold-lp" ? SearchLp::cold : SearchLp::warm;
    const bool is_limited =
        option == "--no-oracle" || option == "--cold-lp" || option == "--warm-lp";
    if ((argc != 2 &&
         !(argc == 3 && (option == "--textbook" || option == "--fast" || is_limited))) ||
        max_nodes <= 0) {
        std::fputs("usage: zoip_count [--textbook | --fast [--max-nodes N] | --prove | "
                   "--prove-tableau | --prove-sparse | --stages | --no-oracle "
                   "| --cold-lp | --warm-lp] dados.txt\n",
                   stderr);
        return 2;
    }
    Problem problem;
    Solution node;
    Solution incumbent;
    if (!load_problem(argv[argc - 1], problem, node, incumbent))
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
    } else if (is_limited) {
        // The pipeline without the search's emptiness test by the prover, or with one LP.
        if (!bring_to_normal_form(problem, node, incumbent) ||
            !run_pipeline(problem, node, incumbent, stats, limits))
            return 1;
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
        std::printf(" oracle_calls=%lld oracle_fathoms=%lld oracle_witnesses=%lld "
                    "oracle_nodes=%lld propagation_fathoms=%lld",
                    stats.oracle_calls, stats.oracle_fathoms, stats.oracle_witnesses,
                    stats.oracle_nodes, stats.propagation_fathoms);
        std::printf(" lp_solves=%lld warm_lp_solves=%lld", stats.lp_solves, stats.warm_lp_solves);
        std::printf(" search_work=%lld prover_work=%lld oracle_work=%lld", stats.search_work,
                    stats.prover_work, stats.oracle_work);
        std::printf(" walked=%d walk_steps=%lld walk_calls=%lld walk_nodes=%lld",
                    stats.walked ? 1 : 0, stats.walk_steps, stats.walk_calls, stats.walk_nodes);
        std::printf(" root_value=%s best_found_at=%lld", shown(stats.root_value).c_str(),
                    stats.best_found_at);
    } else {
        std::printf(" last_incumbent=%lld", incumbent.stored_at);
    }
    // The assignment reported, as the file states it: the walk's check compares it.
    std::string x = incumbent.z == no_value ? "none" : "";
    for (int j = 1; incumbent.z != no_value && j <= problem.n; ++j)
        x += static_cast<char>('0' + incumbent.x_given[j]);
    std::printf(" x=%s", x.c_str());
    // Added after the line's older figures, so that they compare as they were.
    if (method == Method::pipeline)
        std::printf(" walk_bound_cuts=%lld", stats.walk_bound_cuts);
    std::printf("\n");
    return 0;
}

// Differential fuzz target: arbitrary bytes go to the reader in process; a valid problem with
// at most 14 variables is solved and the answer checked against the exhaustive enumeration of
// the problem as read (tests/brute_force.hpp). A rejected file must come with exactly one line
// of message. Inputs that start with byte 0x01 instead drive a generator of valid files in
// every accepted spelling (blanks, line ends, signs, glued items), which the reader must accept
// and store exactly. Any disagreement aborts, so the fuzzer reports it with the input.
#include "problem/problem.hpp"
#include "solver/pipeline/pipeline.hpp"
#include "tests/brute_force.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int max_enumerated = 14;

[[noreturn]] void disagree(const char* what) {
    std::fprintf(stderr, "fuzz_solver: %s\n", what);
    std::abort();
}

void check_message(const std::string& message) {
    if (message.empty() || message.back() != '\n')
        disagree("a rejected file's message does not end its line");
    for (std::size_t k = 0; k + 1 < message.size(); ++k)
        if (message[k] == '\n')
            disagree("a rejected file's message has more than one line");
}

// The pipeline with the prover, the walk to the leaf and the early stop deciding at once,
// without the short search that settles small problems before them (or with a short search of
// a few nodes and the walk on a budget of a few prover nodes; or in turns: paused for the
// prover and resumed, and with the prover's emptiness test at every node of the search): the
// program's own steps otherwise.
bool solve_by_prover(zoip::Problem& problem, zoip::Solution& node, zoip::Solution& incumbent,
                     zoip::PipelineStats& stats, const zoip::PipelineLimits& limits) {
    using namespace zoip;
    if (!bring_to_normal_form(problem, node, incumbent))
        return false;
    if (!run_pipeline(problem, node, incumbent, stats, limits))
        return false;
    to_given_variables(problem, incumbent);
    return true;
}

// Solves a problem just read and checks the answer against the enumeration.
void check_solution(zoip::Problem& problem) {
    using namespace zoip;
    if (problem.c[0] != -1 && problem.c[0] != 1)
        disagree("the sense is neither -1 nor +1");
    for (int i = 1; i <= problem.m; ++i)
        if (problem.rel[i] != rel_less_equal && problem.rel[i] != rel_less &&
            problem.rel[i] != rel_equal && problem.rel[i] != rel_greater)
            disagree("a stored row has a relation code the reader never stores");
    const testing::Model model = testing::model_of(problem);

    // The textbook search and the fast search alone on copies: the program's pipeline must end
    // with the textbook search's very assignment, also when the prover and the early stop
    // decide, and the fast search too, in no more nodes.
    Problem textbook_problem = problem;
    Problem fast_problem = problem;
    Problem proved_problem = problem;
    Problem paused_problem = problem;
    Problem tested_problem = problem;
    Problem walked_problem = problem;
    Solution node;
    Solution incumbent;
    Solution textbook_node;
    Solution textbook_incumbent;
    Solution fast_node;
    Solution fast_incumbent;
    Solution proved_node;
    Solution proved_incumbent;
    Solution paused_node;
    Solution paused_incumbent;
    Solution tested_node;
    Solution tested_incumbent;
    Solution walked_node;
    Solution walked_incumbent;
    PipelineStats stats;
    PipelineStats proved_stats;
    PipelineStats paused_stats;
    PipelineStats tested_stats;
    PipelineStats walked_stats;
    // Budgets of a few prover nodes: the test proves, finds a witness or gives up.
    const PipelineLimits tested_limits{.short_search_nodes = 3,
                                       .fast_search_only_n = 0,
                                       .oracle_budget = 1 + problem.m % 4,
                                       .oracle_every = 1,
                                       .walk = false};
    const PipelineLimits walked_limits{
        .short_search_nodes = 3, .fast_search_only_n = 0, .walk_budget = 1 + problem.m % 3};
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent) ||
        !allocate_solution(problem, textbook_node) ||
        !allocate_solution(problem, textbook_incumbent) || !allocate_solution(problem, fast_node) ||
        !allocate_solution(problem, fast_incumbent) || !allocate_solution(problem, proved_node) ||
        !allocate_solution(problem, proved_incumbent) || !allocate_solution(problem, paused_node) ||
        !allocate_solution(problem, paused_incumbent) || !allocate_solution(problem, tested_node) ||
        !allocate_solution(problem, tested_incumbent) || !allocate_solution(problem, walked_node) ||
        !allocate_solution(problem, walked_incumbent) ||
        !solve_by_prover(proved_problem, proved_node, proved_incumbent, proved_stats,
                         {.short_search_nodes = 0, .fast_search_only_n = 0}) ||
        !solve_by_prover(paused_problem, paused_node, paused_incumbent, paused_stats,
                         {.short_search_nodes = 3,
                          .fast_search_only_n = 0,
                          .search_lp = SearchLp::warm,
                          .walk = false}) ||
        !solve_by_prover(tested_problem, tested_node, tested_incumbent, tested_stats,
                         tested_limits) ||
        !solve_by_prover(walked_problem, walked_node, walked_incumbent, walked_stats,
                         walked_limits) ||
        !solve_problem(problem, node, incumbent, Method::pipeline, nullptr, &stats) ||
        !solve_problem(textbook_problem, textbook_node, textbook_incumbent, Method::textbook) ||
        !solve_problem(fast_problem, fast_node, fast_incumbent, Method::fast))
        disagree("allocation failed for a small problem");
    if (incumbent.z != textbook_incumbent.z || incumbent.x_given != textbook_incumbent.x_given)
        disagree("the pipeline ends with another assignment than the textbook search");
    if (proved_incumbent.z != textbook_incumbent.z ||
        proved_incumbent.x_given != textbook_incumbent.x_given)
        disagree("the walk to the proven optimum's leaf ends with another assignment");
    if (walked_incumbent.z != textbook_incumbent.z ||
        walked_incumbent.x_given != textbook_incumbent.x_given)
        disagree(
            "the walk on a small budget, or the search after it, ends with another assignment");
    if (paused_incumbent.z != textbook_incumbent.z ||
        paused_incumbent.x_given != textbook_incumbent.x_given)
        disagree("the search paused for the prover ends with another assignment");
    if (tested_incumbent.z != textbook_incumbent.z ||
        tested_incumbent.x_given != textbook_incumbent.x_given)
        disagree("the search with the prover's emptiness test ends with another assignment");
    if (stats.fell_back || proved_stats.fell_back || paused_stats.fell_back ||
        tested_stats.fell_back || walked_stats.fell_back)
        disagree("the pipeline's search missed the value it started from");
    if (fast_incumbent.z != textbook_incumbent.z ||
        fast_incumbent.x_given != textbook_incumbent.x_given)
        disagree("the fast search ends with another assignment than the textbook search");
    if (fast_node.evaluated > textbook_node.evaluated)
        disagree("the fast search evaluated more nodes than the textbook search");

    const bool feasible = incumbent.z != no_value;
    const std::string fault =
        testing::check_answer(model, testing::enumerate_optimum(model), feasible, incumbent.x_given,
                              feasible ? reported_value(problem, incumbent) : 0);
    if (!fault.empty())
        disagree(fault.c_str());
}

// Writes a valid data file item by item, drawing the spelling of every gap from the input.
struct FileWriter {
    FuzzedDataProvider& draw;
    std::string text;

    // Whitespace between items: any mix of the blank characters, at least one when `required`.
    void blanks(bool required) {
        static const char* const pieces[] = {" ", "\n", "\t", "\r\n", "\v", "\f", "  \n", "\r"};
        const int count = draw.ConsumeIntegralInRange(required ? 1 : 0, 2);
        for (int k = 0; k < count; ++k)
            text += pieces[draw.ConsumeIntegralInRange(0, 7)];
    }

    // A number; `after_number` when the item before is a number too, so that a blank or the
    // sign of this one must part them.
    void number(int value, bool after_number) {
        const bool plus = value >= 0 && draw.ConsumeBool();
        blanks(after_number && !plus && value >= 0);
        if (plus)
            text += '+';
        text += std::to_string(value);
    }
};

// The model drawn and the record the reader must make of it.
void check_generated(const std::uint8_t* data, std::size_t size) {
    using namespace zoip;
    FuzzedDataProvider draw(data, size);
    FileWriter out{draw, {}};
    // Fewer variables than the enumeration allows keep this mode fast; its point is the reader.
    const int n = draw.ConsumeIntegralInRange(1, 10);
    const int m = draw.ConsumeIntegralInRange(0, 6);
    static const char* const keywords[] = {"min", "max", "MIN", "MAX"};
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    static const int codes[] = {rel_less_equal, rel_less, rel_equal, rel_greater, rel_less_equal};

    Problem expected;
    expected.n = n;
    expected.m = m;
    if (!allocate_problem(expected))
        disagree("allocation failed for a small problem");
    if (draw.ConsumeBool())
        out.text += "\xef\xbb\xbf"; // a byte order mark, which the reader skips
    out.text += 'n';
    out.blanks(false);
    out.text += '=';
    out.number(n, false);
    out.text += ';';
    out.blanks(false);
    out.text += 'm';
    out.blanks(false);
    out.text += '=';
    out.number(m, false);
    out.text += ';';
    out.blanks(false);
    const int keyword = draw.ConsumeIntegralInRange(0, 3);
    out.text += keywords[keyword];
    expected.c[0] = keyword % 2 == 0 ? -1 : 1;
    out.blanks(true);
    out.text += 'z';
    out.blanks(false);
    out.text += '=';
    for (int j = 1; j <= n; ++j) {
        expected.c[j] = draw.ConsumeIntegralInRange(-1000, 1000);
        out.number(expected.c[j], j > 1);
    }
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= n; ++j) {
            expected.a[i][j] = draw.ConsumeIntegralInRange(-1000, 1000);
            out.number(expected.a[i][j], true);
        }
        const int relation = draw.ConsumeIntegralInRange(0, 4);
        out.blanks(false);
        out.text += relations[relation];
        expected.rel[i] = codes[relation];
        expected.b[i] = draw.ConsumeIntegralInRange(-5000, 5000);
        out.blanks(true);
        out.number(expected.b[i], false);
        if (relation == 4) {
            for (int j = 1; j <= n; ++j)
                expected.a[i][j] = -expected.a[i][j];
            expected.b[i] = -expected.b[i];
        }
    }
    if (draw.ConsumeBool()) {
        // Whatever follows the last number after a blank is not read.
        out.blanks(true);
        out.text += draw.ConsumeRandomLengthString(16);
    }

    Problem problem;
    const ReadResult read = parse_problem(out.text, problem);
    if (!read.ok) {
        std::fprintf(stderr, "file:\n%s\nmessage: %s", out.text.c_str(), read.message.c_str());
        disagree("a valid file was rejected");
    }
    bool same = problem.n == n && problem.m == m;
    for (int j = 0; same && j <= n; ++j)
        same = problem.c[j] == expected.c[j];
    for (int i = 1; same && i <= m; ++i) {
        same = problem.b[i] == expected.b[i] && problem.rel[i] == expected.rel[i];
        for (int j = 1; same && j <= n; ++j)
            same = problem.a[i][j] == expected.a[i][j];
    }
    if (!same) {
        std::fprintf(stderr, "file:\n%s\n", out.text.c_str());
        disagree("a valid file was stored differently from what it states");
    }
    check_solution(problem);
}

// The same bytes read as a stream through the smallest window, of known or unknown length,
// must be judged as in memory; with the length unknown a file too short for its header is
// found at its end, so only that message may differ.
void check_stream(std::string_view text, const zoip::ReadResult& expected,
                  const zoip::Problem& in_memory) {
    using namespace zoip;
    if (text.empty())
        return; // an empty buffer cannot be opened as a stream
    for (const bool length_known : {true, false}) {
        std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
        if (file == nullptr)
            disagree("fmemopen failed");
        Problem problem;
        const ReadResult read =
            read_data(file, length_known ? static_cast<long long>(text.size()) : -1, problem, 64);
        std::fclose(file);
        if (!length_known && expected.message.rfind("O arquivo dados.txt e curto", 0) == 0) {
            if (read.ok)
                disagree("a stream too short for its header was accepted");
            continue;
        }
        if (read.ok != expected.ok || read.message != expected.message)
            disagree("a stream is judged differently from the same bytes in memory");
        if (read.ok && (problem.c != in_memory.c || problem.a != in_memory.a ||
                        problem.b != in_memory.b || problem.rel != in_memory.rel))
            disagree("a stream is stored differently from the same bytes in memory");
    }
}

constexpr std::uint8_t generated_marker = 0x01;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoip;
    if (size > 0 && data[0] == generated_marker) {
        check_generated(data + 1, size - 1);
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Problem problem;
    const ReadResult read = parse_problem(text, problem);
    check_stream(text, read, problem);
    if (!read.ok) {
        check_message(read.message);
        return 0;
    }
    if (!read.message.empty())
        disagree("an accepted file came with a message");
    if (problem.n <= max_enumerated)
        check_solution(problem);
    return 0;
}

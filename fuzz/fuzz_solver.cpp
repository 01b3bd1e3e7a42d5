// Differential fuzz target: arbitrary bytes go to the reader in process; a valid problem with
// at most 14 variables is solved and the answer checked against an exhaustive enumeration of
// the problem as read. A rejected file must come with exactly one line of message. Inputs that
// start with byte 0x01 instead drive a generator of valid files in every accepted spelling
// (blanks, line ends, signs, glued items), which the reader must accept and store exactly.
// Any disagreement aborts, so the fuzzer reports it with the input that caused it.
#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int max_enumerated = 14;

// One row as the file states it, with ">=" rows still in their stored negated "<=" form.
struct ReadRow {
    std::vector<std::int64_t> a; // [1..n]
    int rel = 0;
    std::int64_t b = 0;
};

// The problem as read, copied before the solver rewrites the record in place.
struct ReadModel {
    int n = 0;
    int sense = 0;               // -1 min, +1 max
    std::vector<std::int64_t> c; // [1..n]
    std::vector<ReadRow> rows;
};

[[noreturn]] void disagree(const char* what) {
    std::fprintf(stderr, "fuzz_solver: %s\n", what);
    std::abort();
}

ReadModel copy_model(const zoip::Problem& problem) {
    ReadModel model;
    model.n = problem.n;
    model.sense = problem.c[0];
    model.c.assign(problem.c.begin(), problem.c.begin() + problem.n + 1);
    for (int i = 1; i <= problem.m; ++i) {
        ReadRow row;
        row.a.assign(problem.a[i].begin(), problem.a[i].end());
        row.rel = problem.rel[i];
        row.b = problem.b[i];
        model.rows.push_back(row);
    }
    return model;
}

bool holds(const ReadRow& row, const std::vector<int>& x, int n) {
    std::int64_t lhs = 0;
    for (int j = 1; j <= n; ++j)
        lhs += row.a[j] * x[j];
    switch (row.rel) {
    case zoip::rel_less_equal:
        return lhs <= row.b;
    case zoip::rel_less:
        return lhs < row.b;
    case zoip::rel_equal:
        return lhs == row.b;
    case zoip::rel_greater:
        return lhs > row.b;
    default:
        disagree("a stored row has a relation code the reader never stores");
    }
}

bool is_feasible(const ReadModel& model, const std::vector<int>& x) {
    for (const ReadRow& row : model.rows)
        if (!holds(row, x, model.n))
            return false;
    return true;
}

std::int64_t value_of(const ReadModel& model, const std::vector<int>& x) {
    std::int64_t z = 0;
    for (int j = 1; j <= model.n; ++j)
        z += model.c[j] * x[j];
    return z;
}

// The optimum over all 2^n assignments; false when none is feasible.
bool enumerate(const ReadModel& model, std::int64_t& best) {
    std::vector<int> x(static_cast<std::size_t>(model.n) + 1, 0);
    bool found = false;
    for (std::uint32_t bits = 0; bits < (1u << model.n); ++bits) {
        for (int j = 1; j <= model.n; ++j)
            x[j] = static_cast<int>((bits >> (j - 1)) & 1u);
        if (!is_feasible(model, x))
            continue;
        const std::int64_t z = value_of(model, x);
        if (!found || (model.sense == -1 ? z < best : z > best))
            best = z;
        found = true;
    }
    return found;
}

void check_message(const std::string& message) {
    if (message.empty() || message.back() != '\n')
        disagree("a rejected file's message does not end its line");
    for (std::size_t k = 0; k + 1 < message.size(); ++k)
        if (message[k] == '\n')
            disagree("a rejected file's message has more than one line");
}

// Solves a problem just read and checks the answer against the enumeration.
void check_solution(zoip::Problem& problem) {
    using namespace zoip;
    if (problem.c[0] != -1 && problem.c[0] != 1)
        disagree("the sense is neither -1 nor +1");
    const ReadModel model = copy_model(problem);

    // The textbook search on a copy: the program's search must end with its very assignment.
    Problem textbook_problem = problem;
    Solution node;
    Solution incumbent;
    Solution textbook_node;
    Solution textbook_incumbent;
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent) ||
        !allocate_solution(problem, textbook_node) ||
        !allocate_solution(problem, textbook_incumbent) ||
        !solve_problem(problem, node, incumbent) ||
        !solve_problem(textbook_problem, textbook_node, textbook_incumbent, Method::textbook))
        disagree("allocation failed for a small problem");
    if (incumbent.z != textbook_incumbent.z || incumbent.x_given != textbook_incumbent.x_given)
        disagree("the search ends with another assignment than the textbook search");
    if (node.evaluated > textbook_node.evaluated)
        disagree("the search evaluated more nodes than the textbook search");

    std::int64_t best = 0;
    const bool feasible = enumerate(model, best);
    if (incumbent.z == no_value) {
        if (feasible)
            disagree("no solution reported, but a feasible assignment exists");
        return;
    }
    if (!feasible)
        disagree("a solution reported for an infeasible problem");
    std::vector<int> x(static_cast<std::size_t>(model.n) + 1, 0);
    for (int j = 1; j <= model.n; ++j) {
        if (incumbent.x_given[j] != 0 && incumbent.x_given[j] != 1)
            disagree("the reported assignment is not 0/1");
        x[j] = incumbent.x_given[j];
    }
    if (!is_feasible(model, x))
        disagree("the reported assignment violates a row as read");
    if (value_of(model, x) != best)
        disagree("the reported assignment is not optimal");
    if (reported_value(problem, incumbent) != best)
        disagree("the reported value differs from the optimum");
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

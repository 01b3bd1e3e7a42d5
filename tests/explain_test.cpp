// zoip-explain against the search it explains: its table names, node by node, the tests whose
// messages the trace build prints; its tree covers every assignment once and holds the
// optimum in the leaf it marks; the fast run records a subset of the textbook nodes in their
// order; and the program's errors and files.
#include "explain/explain.hpp"
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <vector>

namespace zoip::testing {
namespace {

namespace fs = std::filesystem;
using explain::NodeRecord;
using explain::Recording;

// A run of the library's steps with a recorder on the search, as zoip-explain runs them. The
// trace build's messages are dropped: the trace binary's output is what they are checked by.
struct Explained {
    Recording recording;
    Problem problem;
    Solution node;
    Solution incumbent;
};

void explain_text(const std::string& text, Method method, long long limit, Explained& run) {
    ASSERT_TRUE(parse_problem(text, run.problem).ok) << text;
    ASSERT_TRUE(allocate_solution(run.problem, run.node));
    ASSERT_TRUE(allocate_solution(run.problem, run.incumbent));
    explain::Recorder recorder(run.recording, limit, method == Method::fast);
    std::streambuf* const old = std::cout.rdbuf(nullptr);
    const bool solved = solve_problem(run.problem, run.node, run.incumbent, method, &recorder);
    std::cout.rdbuf(old);
    ASSERT_TRUE(solved);
}

// The trace build's message for a row of the table, read from the table's own text.
std::string message_of_outcome(const std::string& outcome) {
    const auto starts = [&](const char* word) { return outcome.rfind(word, 0) == 0; };
    if (starts("solucao viavel"))
        return feasible;
    if (starts("todos os descendentes pioram a solucao") || starts("nao ha descendentes"))
        return all_worse;
    if (starts("existe i"))
        return unreachable;
    if (starts("ramifica em ") || starts("sem candidato"))
        return "";
    ADD_FAILURE() << "outcome the trace build cannot have: " << outcome;
    return "?";
}

std::string table_messages(const Recording& recording) {
    std::string messages;
    for (int k = 0; k < static_cast<int>(recording.nodes.size()); ++k)
        messages += message_of_outcome(explain::row_cells(recording, k).back());
    return messages;
}

// The lines of the trace build's output that are fathoming messages.
std::string trace_messages(const std::string& out) {
    std::string messages;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(start, end - start);
        if (line.rfind(" <", 0) == 0)
            messages += line;
        start = end;
    }
    return messages;
}

// The words of a command line written with single blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        end = end == std::string::npos ? line.size() : end;
        if (end > start)
            out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Runs a program in a fresh folder holding dados.txt (none when `dados` is null); `inspect`
// sees the folder before it goes.
template <typename Inspect>
ProgramRun run_with(const std::string* dados, const char* program, const std::string& arguments,
                    Inspect inspect, std::vector<std::string> environment = {}) {
    Folder folder;
    if (dados != nullptr)
        folder.write("dados.txt", *dados);
    RunOptions options;
    options.program = program;
    options.arguments = words(arguments);
    options.environment = std::move(environment);
    ProgramRun run = run_in(folder.path, options);
    inspect(fs::path(folder.path));
    return run;
}

ProgramRun run_with(const std::string* dados, const char* program,
                    const std::string& arguments = "") {
    return run_with(dados, program, arguments, [](const fs::path&) {});
}

// ZOIP_EXPLAIN_PROGRAM names another build of zoip-explain to run the program-level tests on.
const char* const explain_binary = std::getenv("ZOIP_EXPLAIN_PROGRAM") != nullptr
                                       ? std::getenv("ZOIP_EXPLAIN_PROGRAM")
                                       : ZOIP_EXPLAIN_BINARY;
const char* const traced_binary = ZOIP_TRACED_BINARY;

// 2^(n - fixed) summed over the leaves and the left-out subtrees: 2^n exactly when the tree
// covers every assignment once.
unsigned long long covered(const Recording& recording) {
    unsigned long long total = 0;
    for (const NodeRecord& record : recording.nodes)
        if (record.is_leaf)
            total += 1ULL << (recording.n - static_cast<int>(record.path.size()));
    for (const explain::LeftOut& box : recording.left_out) {
        const int depth = static_cast<int>(recording.nodes[box.parent].path.size()) + 1;
        total += 1ULL << (recording.n - depth);
    }
    return total;
}

// The structure every recording must have, whatever the cap: the counts add up, each record
// hangs from its parent by the parent's choice, and the leaves partition {0,1}^n.
void check_tree(const Explained& run) {
    const Recording& recording = run.recording;
    ASSERT_LE(recording.n, 20);
    EXPECT_EQ(recording.evaluated, run.node.evaluated);
    long long left = 0;
    for (const explain::LeftOut& box : recording.left_out)
        left += box.count;
    EXPECT_EQ(static_cast<long long>(recording.nodes.size()) + left, recording.evaluated);
    EXPECT_LE(static_cast<long long>(recording.nodes.size()), recording.limit);
    for (std::size_t k = 0; k < recording.nodes.size(); ++k) {
        const NodeRecord& record = recording.nodes[k];
        EXPECT_EQ(record.number, static_cast<long long>(k) + 1);
        if (record.parent < 0) {
            EXPECT_EQ(k, 0U);
            continue;
        }
        const NodeRecord& parent = recording.nodes[record.parent];
        EXPECT_FALSE(parent.is_leaf);
        EXPECT_EQ(record.entry > 0 ? record.entry : -record.entry, parent.chosen);
        std::vector<int> path = parent.path;
        path.push_back(record.entry);
        EXPECT_EQ(record.path, path) << "node " << record.number;
    }
    EXPECT_EQ(covered(recording), 1ULL << recording.n);
}

// The optimum the search reports lies in the leaf marked as the last incumbent: the leaf's
// assignment is it, and agrees with every decision on the leaf's stack.
void check_optimum_leaf(const Explained& run) {
    const Recording& recording = run.recording;
    if (run.incumbent.z == no_value) {
        EXPECT_EQ(recording.last_incumbent, -1);
        EXPECT_EQ(recording.last_incumbent_box, -1);
        return;
    }
    ASSERT_TRUE((recording.last_incumbent >= 0) != (recording.last_incumbent_box >= 0));
    if (recording.last_incumbent_box >= 0)
        return;
    const NodeRecord& leaf = recording.nodes[recording.last_incumbent];
    EXPECT_TRUE(leaf.is_leaf);
    EXPECT_TRUE(leaf.is_new_incumbent);
    EXPECT_EQ(leaf.fathomed_by, Fathom::feasible);
    EXPECT_EQ(leaf.z, run.incumbent.z);
    EXPECT_EQ(leaf.x, run.incumbent.x);
    for (const int entry : leaf.path)
        EXPECT_EQ(run.incumbent.x[entry > 0 ? entry : -entry], entry > 0 ? 1 : 0);
    for (std::size_t k = recording.last_incumbent + 1; k < recording.nodes.size(); ++k)
        EXPECT_FALSE(recording.nodes[k].is_new_incumbent);
}

// What the table prints lets a student recompute every node: its z and slacks from the normal
// form at the head and the node's values, each candidate's s from the slacks and the rows, and
// the sum behind an infeasible row; and the incumbent in force is the one the tests compared.
void check_recomputable(const Recording& recording) {
    const int n = recording.n;
    int best = no_value;
    for (const NodeRecord& record : recording.nodes) {
        SCOPED_TRACE("node " + std::to_string(record.number));
        int z = recording.cost[n + 1];
        for (int j = 1; j <= n; ++j)
            z += recording.cost[j] * record.x[j];
        EXPECT_EQ(record.z, z);
        for (int i = 1; i <= recording.m; ++i) {
            int lhs = 0;
            for (int j = 1; j <= n; ++j)
                lhs += recording.rows[i][j] * record.x[j];
            EXPECT_EQ(record.slack[i], recording.rhs[i] - lhs) << "row " << i;
        }
        for (std::size_t k = 0; k < record.candidates.size(); ++k) {
            int s = 0;
            for (int i = 1; i <= recording.m; ++i)
                s += std::min(0, record.slack[i] - recording.rows[i][record.candidates[k]]);
            EXPECT_EQ(record.score[k], s);
        }
        EXPECT_EQ(record.incumbent_before, best);
        if (record.fathomed_by == Fathom::infeasible) {
            ASSERT_GT(record.violated_row, 0);
            EXPECT_LT(record.slack[record.violated_row] - record.row_help, 0);
        }
        if (record.fathomed_by == Fathom::cost_bound && record.has_unfixed) {
            EXPECT_NE(best, no_value) << "a cost bound without an incumbent";
        }
        if (record.fathomed_by == Fathom::cost_bound) {
            const int k = static_cast<int>(&record - &recording.nodes[0]);
            const std::string reason = explain::row_cells(recording, k).back();
            EXPECT_NE(reason.find(record.has_unfixed ? "z* = " : "nenhuma livre"),
                      std::string::npos)
                << reason;
        }
        best = record.incumbent_z;
    }
}

// The fast search evaluates a subset of the textbook nodes in the same order; where both
// evaluate a node they choose the same variable, and a textbook test that fathoms it there
// fathoms it in the textbook search too.
void check_fast_within_textbook(const Recording& fast, const Recording& textbook) {
    std::size_t t = 0;
    for (const NodeRecord& node : fast.nodes) {
        while (t < textbook.nodes.size() && textbook.nodes[t].path != node.path)
            ++t;
        ASSERT_LT(t, textbook.nodes.size()) << "fast node " << node.number << " is no textbook one";
        const NodeRecord& same = textbook.nodes[t];
        EXPECT_EQ(node.x, same.x);
        EXPECT_EQ(node.z, same.z);
        const bool is_extra_test = node.fathomed_by == Fathom::improving_rows ||
                                   node.fathomed_by == Fathom::row_repair ||
                                   node.fathomed_by == Fathom::surrogate;
        if (is_extra_test) {
            EXPECT_EQ(same.fathomed_by, Fathom::open) << "fast node " << node.number;
        } else {
            EXPECT_EQ(node.fathomed_by, same.fathomed_by) << "fast node " << node.number;
            EXPECT_EQ(node.is_leaf, same.is_leaf) << "fast node " << node.number;
            EXPECT_EQ(node.chosen, same.chosen) << "fast node " << node.number;
            EXPECT_EQ(node.candidates, same.candidates) << "fast node " << node.number;
            EXPECT_EQ(node.score, same.score) << "fast node " << node.number;
        }
        ++t;
    }
}

// ---------------------------------------------------------------------------------------------
// The bundled examples, through the program itself.

std::vector<fs::path> bundled_examples() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ZOIP_EXAMPLES))
        if (entry.path().filename() == "dados.txt")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The outcome column of the printed table, row by row.
std::vector<std::string> printed_outcomes(const std::string& out) {
    std::vector<std::string> outcomes;
    // The header is the first line after "[Iteracoes]" that names the columns.
    const std::size_t title = out.find(" resultado\n", out.find("[Iteracoes]"));
    if (title == std::string::npos)
        return outcomes;
    std::size_t start = out.rfind('\n', title) + 1;
    std::size_t end = out.find('\n', start);
    const std::size_t column = out.substr(start, end - start).find("resultado");
    for (start = end + 1; start < out.size(); start = end + 1) {
        end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (line.empty() || line.size() <= column || line.rfind(" ...", 0) == 0)
            break;
        outcomes.push_back(line.substr(column));
    }
    return outcomes;
}

TEST(ExplainExamples, TableNamesTheTraceBuildsMessagesNodeByNode) {
    const std::vector<fs::path> examples = bundled_examples();
    ASSERT_FALSE(examples.empty());
    for (const fs::path& example : examples) {
        SCOPED_TRACE(example.string());
        const std::string dados = read_file(example.string());
        const ProgramRun traced = run_with(&dados, traced_binary);
        const ProgramRun explained = run_with(&dados, explain_binary, "--max-nodes 100000");
        ASSERT_EQ(explained.status, 0) << explained.out << explained.err;
        const std::vector<std::string> outcomes = printed_outcomes(explained.out);
        Explained counted;
        explain_text(dados, Method::textbook, 1, counted);
        EXPECT_EQ(static_cast<long long>(outcomes.size()), counted.recording.evaluated);
        std::string messages;
        for (const std::string& outcome : outcomes)
            messages += message_of_outcome(outcome);
        EXPECT_FALSE(trace_messages(traced.out).empty());
        EXPECT_EQ(messages, trace_messages(traced.out));

        // The echo and the result block are zoip's own, the table between them.
        const ProgramRun plain = run_with(&dados, program_under_test());
        const std::size_t result = plain.out.rfind("\n\n[Resultado]");
        ASSERT_NE(result, std::string::npos);
        EXPECT_EQ(explained.out.substr(0, result), plain.out.substr(0, result));
        EXPECT_TRUE(explained.out.ends_with(plain.out.substr(result)));
        EXPECT_NE(explained.out.find("[Iteracoes]"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------------------------
// A property table of small generated problems: every relation, both senses.

struct GeneratedCase {
    const char* name;
    int sense;       // -1 min, +1 max
    const char* rel; // every row's relation; nullptr: each row draws one
    unsigned seed;
};

std::ostream& operator<<(std::ostream& out, const GeneratedCase& c) {
    return out << c.name;
}

std::string generated_text(const GeneratedCase& c, std::mt19937& random, int max_n) {
    const auto draw = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    static const char* const relations[] = {"<=", "<", "=", ">", ">="};
    const int n = draw(1, max_n);
    const int m = draw(1, 4);
    std::string text = "n = " + std::to_string(n) + ";\nm = " + std::to_string(m) + ";\n";
    text += c.sense < 0 ? "min z =" : "max z =";
    for (int j = 0; j < n; ++j)
        text += ' ' + std::to_string(draw(-6, 9));
    text += "\n";
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j)
            text += std::to_string(draw(-4, 5)) + " ";
        text += c.rel != nullptr ? c.rel : relations[draw(0, 4)];
        text += ' ' + std::to_string(draw(-3, 8)) + '\n';
    }
    return text;
}

class ExplainGenerated : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(ExplainGenerated, RecordsTheTraceBuildsNodesAsATreeOfAllAssignments) {
    const GeneratedCase& c = GetParam();
    std::mt19937 random(c.seed);
    for (int problem = 0; problem < 12; ++problem) {
        const std::string text = generated_text(c, random, 12);
        SCOPED_TRACE(text);
        Explained full;
        explain_text(text, Method::textbook, 1000000, full);
        ASSERT_EQ(full.recording.left_out.size(), 0U);
        const ProgramRun traced = run_with(&text, traced_binary);
        EXPECT_EQ(table_messages(full.recording), trace_messages(traced.out));
        check_recomputable(full.recording);
        check_tree(full);
        check_optimum_leaf(full);

        // Capped, the boxes take the place of the nodes left out.
        Explained capped;
        explain_text(text, Method::textbook, 5, capped);
        check_tree(capped);
        check_optimum_leaf(capped);
        EXPECT_EQ(capped.incumbent.z, full.incumbent.z);

        Explained fast;
        explain_text(text, Method::fast, 1000000, fast);
        EXPECT_TRUE(fast.recording.is_fast);
        check_tree(fast);
        check_optimum_leaf(fast);
        check_fast_within_textbook(fast.recording, full.recording);
        EXPECT_EQ(fast.incumbent.z, full.incumbent.z);
    }
}

const GeneratedCase generated_cases[] = {
    {"min_less_equal", -1, "<=", 11},    {"max_less_equal", +1, "<=", 12},
    {"min_less", -1, "<", 13},           {"max_less", +1, "<", 14},
    {"min_equal", -1, "=", 15},          {"max_equal", +1, "=", 16},
    {"min_greater", -1, ">", 17},        {"max_greater", +1, ">", 18},
    {"min_greater_equal", -1, ">=", 19}, {"max_greater_equal", +1, ">=", 20},
    {"min_mixed", -1, nullptr, 21},      {"max_mixed", +1, nullptr, 22},
};

INSTANTIATE_TEST_SUITE_P(Explain, ExplainGenerated, ::testing::ValuesIn(generated_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty variables: the partition is counted over a million assignments' worth of leaves.
TEST(ExplainTree, CoversAllAssignmentsOfTwentyVariables) {
    std::string text = "n = 20;\nm = 2;\nmax z =";
    for (int j = 1; j <= 20; ++j)
        text += ' ' + std::to_string(10 + (j * 7) % 13);
    text += "\n";
    for (int j = 1; j <= 20; ++j)
        text += std::to_string(3 + (j * 5) % 11) + " ";
    text += "<= 40\n";
    for (int j = 1; j <= 20; ++j)
        text += std::to_string(1 + (j * 3) % 7) + " ";
    text += ">= 12\n";
    for (const long long limit : {1000000LL, 500LL, 1LL}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Explained run;
        explain_text(text, Method::textbook, limit, run);
        EXPECT_GT(run.recording.evaluated, 500);
        check_tree(run);
        check_optimum_leaf(run);
    }
}

// ---------------------------------------------------------------------------------------------
// The program: its errors and its files.

const std::string example = "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n";

struct CommandCase {
    const char* name;
    const char* dados; // nullptr: no dados.txt
    const char* arguments;
    int status;
    const char* out_has; // "" when standard output must be empty
    const char* err_has; // "" when standard error must be empty
};

std::ostream& operator<<(std::ostream& out, const CommandCase& c) {
    return out << c.name;
}

class ExplainCommand : public ::testing::TestWithParam<CommandCase> {};

// Whatever the case, a failed run leaves the folder as it found it.
TEST_P(ExplainCommand, StatusMessageAndNoFileLeftBehind) {
    const CommandCase& c = GetParam();
    const std::string dados = c.dados != nullptr ? c.dados : "";
    std::vector<std::string> left;
    const ProgramRun run = run_with(c.dados != nullptr ? &dados : nullptr, explain_binary,
                                    c.arguments, [&](const fs::path& folder) {
                                        for (const auto& entry : fs::directory_iterator(folder))
                                            left.push_back(entry.path().filename().string());
                                    });
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (*c.out_has == '\0')
        EXPECT_EQ(run.out, "");
    else
        EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
    if (*c.err_has == '\0')
        EXPECT_EQ(run.err, "");
    else
        EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    if (c.status != 0) {
        std::sort(left.begin(), left.end());
        std::vector<std::string> before;
        if (c.dados != nullptr)
            before.push_back("dados.txt");
        EXPECT_EQ(left, before);
    }
}

const CommandCase command_cases[] = {
    {"help", nullptr, "--help", 0, "Uso: zoip-explain [opcoes] [arquivo]", ""},
    {"version", nullptr, "--version", 0, "zoip-explain ", ""},
    {"missing_data_file", nullptr, "", 1,
     "Nao foi possivel abrir o arquivo dados.txt na pasta atual!\n", ""},
    {"missing_named_file", nullptr, "outro.txt", 1, "Nao foi possivel abrir o arquivo outro.txt!\n",
     ""},
    {"capped_table", example.c_str(), "--max-nodes 3", 0,
     "\n ... 4 linhas deixadas de fora (nos 4 a 7); --max-nodes N mostra mais.\n", ""},
    {"fast_run", example.c_str(), "--fast", 0,
     "Busca rapida: 5 nos avaliados; a busca do livro avalia 7 nos (1,4 vezes mais).", ""},
    {"unknown_option", example.c_str(), "--bogus", 2, "", "Opcao desconhecida: --bogus"},
    {"option_without_value", example.c_str(), "--tree", 2, "", "A opcao --tree precisa"},
    {"zero_nodes", example.c_str(), "--max-nodes 0", 2, "", "Valor invalido para --max-nodes: 0"},
    {"word_for_nodes", example.c_str(), "--max-nodes dez", 2, "", "--max-nodes: dez"},
    {"two_data_files", example.c_str(), "a.txt b.txt", 2, "", "Mais de um arquivo de dados: b.txt"},
    {"html_in_missing_folder", example.c_str(), "--html nada/pagina.html", 1, "[Resultado]",
     "Nao foi possivel gravar o arquivo nada/pagina.html!"},
    {"tree_in_missing_folder", example.c_str(), "--tree nada/arvore.svg", 1, "[Resultado]",
     "Nao foi possivel gravar o arquivo nada/arvore"},
};

INSTANTIATE_TEST_SUITE_P(Explain, ExplainCommand, ::testing::ValuesIn(command_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page asked for over an existing folder: the rename fails after the whole page was
// written to the temporary file, which must go again.
TEST(ExplainCommandFiles, PageOverAFolderLeavesTheFolderAndNoTemporaryFile) {
    Folder folder;
    folder.write("dados.txt", example);
    const fs::path page = fs::path(folder.path) / "pasta.html";
    fs::create_directory(page);
    RunOptions options;
    options.program = explain_binary;
    options.arguments = {"--html", "pasta.html"};
    const ProgramRun run = run_in(folder.path, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Nao foi possivel gravar o arquivo pasta.html!"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dados.txt", "pasta.html"}));
    EXPECT_TRUE(fs::is_directory(page));
}

// A missing or bad file gets zoip's own message and status.
TEST(ExplainCommandFiles, MissingFileGetsZoipsMessage) {
    const ProgramRun zoip = run_with(nullptr, program_under_test());
    const ProgramRun explained = run_with(nullptr, explain_binary);
    ASSERT_EQ(zoip.status, 1);
    EXPECT_EQ(explained.status, 1);
    EXPECT_EQ(explained.out, zoip.out);
}

TEST(ExplainCommandFiles, BadFileGetsZoipsMessage) {
    for (const auto& entry : fs::directory_iterator(ZOIP_TEST_DATA "/bad")) {
        if (entry.path().extension() != ".txt")
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::string dados = read_file(entry.path().string());
        const ProgramRun zoip = run_with(&dados, program_under_test());
        const ProgramRun explained = run_with(&dados, explain_binary);
        ASSERT_EQ(zoip.status, 1);
        EXPECT_EQ(explained.status, 1);
        EXPECT_EQ(explained.out, zoip.out);
    }
}

// Rows past m: zoip-explain shows zoip's warning after the echo, on its output and its page.
TEST(ExplainCommandFiles, RowsPastMGetZoipsWarningInOutputAndPage) {
    const std::string dados = example + "1 0 1 <= 1\n";
    const ProgramRun zoip = run_with(&dados, program_under_test());
    ASSERT_EQ(zoip.status, 0);
    ASSERT_EQ(zoip.err.rfind("Linha 5: aviso: ", 0), 0u) << zoip.err;
    std::string html;
    const ProgramRun run =
        run_with(&dados, explain_binary, "--html p.html",
                 [&](const fs::path& f) { html = read_file((f / "p.html").string()); });
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string echo =
        "\n\n MIN Z = +3x1 +2x2 +4x3 \n\n s.a.\n         -1x1 -1x2 -1x3 <= -2\n";
    ASSERT_EQ(zoip.out.substr(0, echo.size()), echo);
    EXPECT_EQ(run.out.substr(0, echo.size() + zoip.err.size()), echo + zoip.err);
    EXPECT_NE(html.find(zoip.err), std::string::npos);
}

TEST(ExplainCommandFiles, TreeAndPageHoldEveryNodeOfTheExample) {
    if (!explain::has_dot())
        GTEST_SKIP() << "dot is not on PATH";
    std::string svg;
    std::string html;
    const ProgramRun run = run_with(&example, explain_binary, "--tree arvore.svg --html p.html",
                                    [&](const fs::path& folder) {
                                        svg = read_file((folder / "arvore.svg").string());
                                        html = read_file((folder / "p.html").string());
                                    });
    ASSERT_EQ(run.status, 0) << run.err;
    const auto count = [](const std::string& text, const std::string& what) {
        long long found = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count(svg, "class=\"node tree\""), 7);
    EXPECT_EQ(count(svg, "class=\"node legend\""), 1);
    EXPECT_EQ(count(html, "class=\"node tree\""), 7);
    EXPECT_EQ(count(html, "<tr"), 8);
    EXPECT_NE(html.find("MIN Z = +3x1 +2x2 +4x3"), std::string::npos);
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
}

TEST(ExplainCommandFiles, WithoutDotTheTreeStaysInTheDotFile) {
    std::string dot;
    bool has_svg = true;
    const ProgramRun run = run_with(&example, explain_binary, "--tree arvore.svg",
                                    [&](const fs::path& folder) {
                                        dot = read_file((folder / "arvore.dot").string());
                                        has_svg = fs::exists(folder / "arvore.svg");
                                    },
                                    {"PATH=/nonexistent"});
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(has_svg);
    EXPECT_TRUE(dot.starts_with("digraph busca {"));
    EXPECT_NE(run.err.find("dot -Tsvg arvore.dot -o arvore.svg"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------------------------------------
// The faults: whatever the surroundings (the temporary folder, the memory, standard output,
// what the output names already are), a run ends with a message and its status, never an
// abort, and never reports success on a failure.

struct FaultCase {
    const char* name;
    const char* dados;
    std::vector<std::string> arguments;
    // Prepares the folder and the run; false skips the case (with the reason in `why`).
    bool (*prepare)(const fs::path& folder, RunOptions& options, std::string& why);
    int status;
    const char* out_ends_with; // "" for any standard output
    const char* err;           // standard error exactly
    // What must hold of the folder afterwards; nullptr when nothing more.
    void (*check)(const fs::path& folder);
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.name;
}

bool nothing_to_prepare(const fs::path&, RunOptions&, std::string&) {
    return true;
}

bool needs_dot(std::string& why) {
    why = "dot is not on PATH";
    return explain::has_dot();
}

bool missing_temporary_folder(const fs::path& folder, RunOptions& options, std::string& why) {
    options.environment = {"TMPDIR=" + (folder / "nada" / "tmp").string()};
    return needs_dot(why);
}

bool temporary_folder_is_a_file(const fs::path& folder, RunOptions& options, std::string& why) {
    std::ofstream(folder / "arquivo") << "x";
    options.environment = {"TMPDIR=" + (folder / "arquivo").string()};
    return needs_dot(why);
}

// Far more nodes than 32 MiB of address space holds records of: the recorder's allocation
// fails part way through the search.
bool small_memory(const fs::path&, RunOptions& options, std::string& why) {
    why = "an address-space limit cannot be combined with AddressSanitizer";
    options.address_limit = 32ul << 20;
    return !under_asan;
}

bool device_node(const fs::path& folder, const char* name, unsigned minor, RunOptions& options,
                 std::string& why) {
    const std::string device = (folder / name).string();
    why = std::string("mknod is not permitted here: ") + std::strerror(errno);
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        return false;
    if (std::string(name) == "full")
        options.output_path = device;
    return true;
}

bool full_output(const fs::path& folder, RunOptions& options, std::string& why) {
    return device_node(folder, "full", 7, options, why);
}

bool closed_output(const fs::path&, RunOptions& options, std::string&) {
    options.close_output = true;
    return true;
}

// A null device (what /dev/null is) in the scratch folder, never the real one.
bool null_device(const fs::path& folder, RunOptions& options, std::string& why) {
    return device_node(folder, "nulo", 3, options, why);
}

bool fifo(const fs::path& folder, RunOptions&, std::string& why) {
    why = "mkfifo failed";
    return mkfifo((folder / "fila.html").c_str(), 0666) == 0;
}

bool symbolic_link(const fs::path& folder, RunOptions&, std::string&) {
    std::ofstream(folder / "alvo.html") << "antigo";
    fs::create_symlink("alvo.html", folder / "elo.html");
    return true;
}

void null_device_stays(const fs::path& folder) {
    struct stat status {};
    ASSERT_EQ(lstat((folder / "nulo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
}

void fifo_stays(const fs::path& folder) {
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "fila.html"))) << "the FIFO was replaced";
}

void link_stays_and_target_holds_the_page(const fs::path& folder) {
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "elo.html")));
    const std::string page = read_file((folder / "alvo.html").string());
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 40);
}

void both_files_written(const fs::path& folder) {
    EXPECT_TRUE(fs::exists(folder / "a.svg"));
    EXPECT_TRUE(fs::exists(folder / "p.html"));
}

// A problem with a long textbook search: a knapsack of 35 items (the fast search's bounds end it
// in a few hundred nodes) and an equation no 0-1 point meets (2 x1 + ... + 2 x300 = 301).
std::string knapsack_35() {
    std::mt19937 random(3);
    std::vector<int> w(35);
    std::string text = "n = 35;\nm = 1;\nmax z =";
    int total = 0;
    for (int& weight : w) {
        weight = std::uniform_int_distribution<int>(10, 60)(random);
        total += weight;
        text += ' ' + std::to_string(weight + 5);
    }
    text += "\n";
    for (const int weight : w)
        text += std::to_string(weight) + ' ';
    return text + "<= " + std::to_string(total / 2) + "\n";
}

std::string odd_equation_300() {
    std::string text = "n = 300;\nm = 1;\nmin z =";
    for (int j = 0; j < 300; ++j)
        text += " 1";
    text += "\n";
    for (int j = 0; j < 300; ++j)
        text += "2 ";
    return text + "= 301\n";
}

const std::string knapsack = knapsack_35();
const std::string odd_equation = odd_equation_300();
const std::string lost_output = "Nao foi possivel escrever a saida do programa!\n";

const FaultCase fault_cases[] = {
    {"temporary_folder_missing",
     example.c_str(),
     {"--tree", "a.svg", "--html", "p.html"},
     missing_temporary_folder,
     0,
     "",
     "",
     both_files_written},
    {"temporary_folder_is_a_file",
     example.c_str(),
     {"--tree", "a.svg", "--html", "p.html"},
     temporary_folder_is_a_file,
     0,
     "",
     "",
     both_files_written},
    {"max_nodes_past_the_maximum",
     example.c_str(),
     {"--max-nodes", "100001"},
     nothing_to_prepare,
     2,
     "",
     "Valor invalido para --max-nodes: 100001 (use um inteiro de 1 a 100000).\n",
     nullptr},
    {"max_nodes_of_18_digits",
     example.c_str(),
     {"--max-nodes=999999999999999999"},
     nothing_to_prepare,
     2,
     "",
     "Valor invalido para --max-nodes: 999999999999999999 (use um inteiro de 1 a 100000).\n",
     nullptr},
    {"out_of_memory",
     odd_equation.c_str(),
     {"--max-nodes", "100000"},
     small_memory,
     1,
     "\nNao foi possivel criar o registro de dados!\n",
     "",
     nullptr},
    {"full_output", example.c_str(), {}, full_output, 1, "", lost_output.c_str(), nullptr},
    {"closed_output", example.c_str(), {}, closed_output, 1, "", lost_output.c_str(), nullptr},
    {"page_on_a_device",
     example.c_str(),
     {"--html", "nulo"},
     null_device,
     0,
     "",
     "",
     null_device_stays},
    {"page_on_a_fifo_nobody_reads",
     example.c_str(),
     {"--html", "fila.html"},
     fifo,
     1,
     "",
     "Nao foi possivel gravar o arquivo fila.html!\n",
     fifo_stays},
    {"page_on_a_symbolic_link",
     example.c_str(),
     {"--html", "elo.html"},
     symbolic_link,
     0,
     "",
     "",
     link_stays_and_target_holds_the_page},
    {"one_name_for_both_outputs",
     example.c_str(),
     {"--tree", "a.dot", "--html", "./a.dot"},
     nothing_to_prepare,
     2,
     "",
     "A arvore e a pagina nao podem ir para o mesmo arquivo: ./a.dot (veja --help).\n",
     nullptr},
    // Without dot the tree's text goes to a.dot: the page cannot take that name either.
    {"page_named_as_the_tree_text",
     example.c_str(),
     {"--tree", "a.svg", "--html", "a.dot"},
     nothing_to_prepare,
     2,
     "",
     "A arvore e a pagina nao podem ir para o mesmo arquivo: a.dot (veja --help).\n",
     nullptr},
    {"empty_tree_name",
     example.c_str(),
     {"--tree", ""},
     nothing_to_prepare,
     2,
     "",
     "A opcao --tree precisa de um valor nao vazio (veja --help).\n",
     nullptr},
    {"empty_page_name",
     example.c_str(),
     {"--html="},
     nothing_to_prepare,
     2,
     "",
     "A opcao --html precisa de um valor nao vazio (veja --help).\n",
     nullptr},
    {"tree_format_not_drawn",
     example.c_str(),
     {"--tree", "a.jpg"},
     nothing_to_prepare,
     2,
     "",
     "Formato desconhecido para --tree: a.jpg (use um nome terminado em .svg, .png, .pdf ou "
     ".dot).\n",
     nullptr},
    {"two_failed_outputs_one_line",
     example.c_str(),
     {"--tree", "nada/a.svg", "--html", "nada/p.html"},
     nothing_to_prepare,
     1,
     "",
     "Nao foi possivel gravar os arquivos nada/a.svg e nada/p.html!\n",
     nullptr},
    // The textbook search of this knapsack runs for hours; counted up to its limit, the fast
    // run ends well within the hang guard.
    {"fast_run_counts_the_textbook_search_within_a_limit",
     knapsack.c_str(),
     {"--fast", "--max-nodes", "5"},
     nothing_to_prepare,
     0,
     "",
     "",
     nullptr},
};

class ExplainFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ExplainFault, EndsWithItsMessageAndStatus) {
    const FaultCase& c = GetParam();
    Folder folder;
    folder.write("dados.txt", c.dados);
    RunOptions options;
    options.program = explain_binary;
    options.arguments = c.arguments;
    std::string why;
    if (!c.prepare(fs::path(folder.path), options, why))
        GTEST_SKIP() << why;
    const ProgramRun run = run_in(folder.path, options);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.out.ends_with(c.out_ends_with))
        << run.out.substr(run.out.size() > 200 ? run.out.size() - 200 : 0);
    EXPECT_EQ(run.err, c.err);
    if (c.check != nullptr)
        c.check(fs::path(folder.path));
}

INSTANTIATE_TEST_SUITE_P(Explain, ExplainFault, ::testing::ValuesIn(fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExplainFault, FastRunSaysWhereTheTextbookCountStopped) {
    const ProgramRun run = run_with(&knapsack, explain_binary, "--fast --max-nodes 5");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("; a busca do livro avalia mais de 1000000 nos (contagem parada ai; "
                           "pelo menos "),
              std::string::npos)
        << run.out.substr(0, 2000);
}

// stein45's textbook search takes far longer than the test; its echo is longer than an output
// buffer, so unless it is flushed before the search a signal leaves it cut.
TEST(ExplainFault, EchoIsFlushedBeforeTheSearch) {
    const std::string dados = read_file(ZOIP_SOURCE "/bench/instances/miplib3/stein45.txt");
    ASSERT_FALSE(dados.empty());
    Folder folder;
    folder.write("dados.txt", dados);
    const std::string output = (fs::path(folder.path) / "saida.txt").string();
    RunOptions options;
    options.program = explain_binary;
    options.output_path = output;
    Child child = start_program(folder.path, options);
    ASSERT_GT(child.pid, 0);
    Problem problem;
    ASSERT_TRUE(parse_problem(dados, problem).ok);
    std::ostringstream echo;
    std::streambuf* const console = std::cout.rdbuf(echo.rdbuf());
    print_problem(problem);
    std::cout.rdbuf(console);
    ASSERT_GT(echo.str().size(), 16384u);
    // Waits for the echo (a guard, not a timing: it comes at once when flushed), then stops
    // the search.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (read_file(output).size() < echo.str().size() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child.pid, SIGTERM);
    const ProgramRun run = finish_program(child, options);
    EXPECT_EQ(run.status, -1) << "the search ended before the signal";
    const std::string written = read_file(output);
    // The trace build writes its messages after the echo as the search goes.
    if (trace) {
        EXPECT_EQ(written.substr(0, echo.str().size()), echo.str());
    } else {
        EXPECT_EQ(written, echo.str());
    }
}

// ---------------------------------------------------------------------------------------------
// One vocabulary: every word a leaf, the legend or the table uses has its line in the glossary,
// and the guide carries the glossary as the program prints it.

TEST(ExplainGlossary, EveryWordOfTheTreeAndTheTableIsDefined) {
    const std::vector<std::string>& glossary = explain::glossary_lines();
    const auto is_defined = [&](const std::string& word) {
        return std::any_of(glossary.begin(), glossary.end(), [&](const std::string& line) {
            return line.rfind(word + ": ", 0) == 0 || line.rfind(word + " (", 0) == 0;
        });
    };
    std::vector<std::string> words{"viavel",
                                   "todos pioram",
                                   "sem descendentes",
                                   "inviavel",
                                   "sem candidato",
                                   "aberto",
                                   "+N nos",
                                   "caminho ate o otimo",
                                   "pioram",
                                   "inuteis",
                                   "candidatos v:s",
                                   "ramifica em v",
                                   "z*",
                                   "folgas",
                                   "decisoes",
                                   "valores",
                                   "forma normal",
                                   "yj = 1 - xj"};
    for (const Fathom fathom : {Fathom::improving_rows, Fathom::row_repair, Fathom::surrogate,
                                Fathom::propagation, Fathom::oracle})
        words.push_back(explain::fathom_name(fathom));
    for (const std::string& title : explain::column_titles())
        if (title != "no" && title != "prof" && title != "z" && title != "resultado")
            words.push_back(title);
    for (const std::string& word : words)
        EXPECT_TRUE(is_defined(word)) << word;
}

TEST(ExplainGlossary, TheGuideHoldsTheGlossaryAsPrinted) {
    const std::string guide = read_file(ZOIP_SOURCE "/LEIAME.md");
    ASSERT_NE(guide.find("## O zoip-explain"), std::string::npos);
    for (const std::string& line : explain::glossary_lines())
        EXPECT_NE(guide.find("\n- " + line + "\n"), std::string::npos) << line;
    const std::string manual = read_file(ZOIP_SOURCE "/man/zoip-explain.1");
    EXPECT_NE(manual.find(".SH \"VEJA TAMBEM\""), std::string::npos);
    EXPECT_NE(read_file(ZOIP_SOURCE "/man/zoip.1").find("zoip\\-explain (1)"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The picture's format follows the name's extension, the options take both forms, the title
// is the one asked for, and the page loads nothing from outside.

struct FormatCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* file;
    const char* starts_with;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
    return out << c.name;
}

class ExplainFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExplainFormat, WritesTheFormatOfTheExtension) {
    if (!explain::has_dot())
        GTEST_SKIP() << "dot is not on PATH";
    const FormatCase& c = GetParam();
    Folder folder;
    folder.write("dados.txt", example);
    RunOptions options;
    options.program = explain_binary;
    options.arguments = c.arguments;
    const ProgramRun run = run_in(folder.path, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string written = read_file((fs::path(folder.path) / c.file).string());
    EXPECT_TRUE(written.starts_with(c.starts_with)) << written.substr(0, 20);
}

const FormatCase format_cases[] = {
    {"svg", {"--tree", "a.svg"}, "a.svg", "<?xml"},
    {"png", {"--tree=a.png"}, "a.png", "\x89PNG"},
    {"pdf", {"--tree", "a.pdf"}, "a.pdf", "%PDF"},
    {"dot", {"--tree", "a.dot"}, "a.dot", "digraph busca {"},
    {"page_with_the_option_joined",
     {"--html=p.html", "--max-nodes=3"},
     "p.html",
     "<!DOCTYPE html>"},
};

INSTANTIATE_TEST_SUITE_P(Explain, ExplainFormat, ::testing::ValuesIn(format_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExplainPage, HoldsTheTitleTheSteppingAndNothingFromOutside) {
    if (!explain::has_dot())
        GTEST_SKIP() << "dot is not on PATH";
    std::string html;
    const ProgramRun run =
        run_with(&example, explain_binary, "--html p.html --title Aula_3",
                 [&](const fs::path& folder) { html = read_file((folder / "p.html").string()); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(html.find("<title>Aula_3</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>Aula_3</h1>"), std::string::npos);
    // One row and one tree node per search node, with the ids the stepping finds them by.
    for (int k = 1; k <= 7; ++k) {
        EXPECT_NE(html.find("<tr id=\"linha-" + std::to_string(k) + "\""), std::string::npos);
        // dot writes the dash of the id as a character reference.
        EXPECT_NE(html.find("id=\"no&#45;" + std::to_string(k) + "\""), std::string::npos);
    }
    EXPECT_NE(html.find("<title>no 1</title>"), std::string::npos);
    for (const char* outside : {"src=", "<link", "url(", "href=\"http", "@import"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_NE(html.find("@media print"), std::string::npos);
}

TEST(ExplainPage, WithoutDotThePageSaysSoAndStillSteps) {
    std::string html;
    const ProgramRun run =
        run_with(&example, explain_binary, "--html p.html",
                 [&](const fs::path& folder) { html = read_file((folder / "p.html").string()); },
                 {"PATH=/nonexistent"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(
        html.find("Sem desenho: o Graphviz (dot) nao esta instalado (pacote graphviz do Debian)."),
        std::string::npos);
    EXPECT_NE(html.find("<tr id=\"linha-7\""), std::string::npos);
    EXPECT_NE(html.find("id=\"proximo\""), std::string::npos);
}

TEST(ExplainPage, WithoutDotTheTreeStaysInItsDotFileAndThePackageIsNamed) {
    std::string dot;
    const ProgramRun run =
        run_with(&example, explain_binary, "--tree a.svg",
                 [&](const fs::path& folder) { dot = read_file((folder / "a.dot").string()); },
                 {"PATH=/nonexistent"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "Sem o dot do Graphviz (pacote graphviz do Debian): a arvore ficou em a.dot; "
              "desenhe-a com: dot -Tsvg a.dot -o a.svg\n");
    EXPECT_EQ(dot.rfind("digraph", 0), 0u);
}

TEST(ExplainPage, ShortHelpIsTheHelp) {
    const ProgramRun help = run_with(nullptr, explain_binary, "-h");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, run_with(nullptr, explain_binary, "--help").out);
    EXPECT_NE(help.out.find("--opcao=VALOR"), std::string::npos);
}

} // namespace
} // namespace zoip::testing

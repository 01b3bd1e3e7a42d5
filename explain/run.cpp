// The run of zoip-explain, step by step: the data file as zoip reads it, the echo, the search
// under the recorder, the table and the result block on standard output, then the files. It
// never waits for a key: it is meant for a terminal or a script, not a console window.
#include "driver/report.hpp"
#include "explain/explain.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace zoip::explain {

namespace {

// What a step of the program writes to standard output, as text.
template <typename Step> std::string printed(Step step) {
    std::ostringstream text;
    std::streambuf* const old = std::cout.rdbuf(text.rdbuf());
    step();
    std::cout.rdbuf(old);
    return text.str();
}

// Reads the data file as zoip does, as a stream; false with zoip's message for it. zoip names
// dados.txt "in the current folder"; a file named on the command line is named as given.
bool read_file(const Options& options, Problem& problem, std::string& message) {
    const std::string& path = options.data_file;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        message = options.is_named_file
                      ? std::string("Nao foi possivel abrir o arquivo ") + path + "!\n"
                      : std::string("Nao foi possivel abrir o arquivo dados.txt na pasta atual!\n");
        return false;
    }
    long long size = -1;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        const std::uintmax_t length = std::filesystem::file_size(path, error);
        if (!error)
            size = static_cast<long long>(length);
    }
    const ReadResult result = read_data(file, size, problem);
    std::fclose(file);
    message = result.note; // on success, zoip's warning of rows past m, or nothing
    if (result.ok)
        return true;
    message = result.out_of_memory ? std::string(allocation_message) : result.message;
    return false;
}

// The nodes the textbook search evaluates on the problem as read, for the fast run's first
// line.
long long textbook_nodes(Problem problem) {
    Solution node;
    Solution incumbent;
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent) ||
        !solve_problem(problem, node, incumbent, Method::textbook))
        return -1;
    return node.evaluated;
}

std::string dot_name(const std::string& svg_name) {
    const std::string suffix = ".svg";
    const bool has_suffix =
        svg_name.size() > suffix.size() &&
        svg_name.compare(svg_name.size() - suffix.size(), suffix.size(), suffix) == 0;
    return (has_suffix ? svg_name.substr(0, svg_name.size() - suffix.size()) : svg_name) + ".dot";
}

bool write_or_say(const std::string& path, const std::string& text) {
    if (write_file_whole(path, text))
        return true;
    std::cerr << "Nao foi possivel gravar o arquivo " << path << "!\n";
    return false;
}

// The tree and the page, when asked for. False when a file could not be written.
bool write_outputs(const Options& options, const Recording& recording, const std::string& echo,
                   const std::string& result) {
    if (options.tree_file.empty() && options.html_file.empty())
        return true;
    const std::string title = std::string(recording.is_fast ? "Busca rapida" : "Busca do livro") +
                              std::string(": ") + options.data_file;
    const std::string dot = tree_dot(recording, title);
    std::string svg;
    const bool is_drawn = has_dot() && render_svg(dot, svg);
    bool is_ok = true;
    if (!options.tree_file.empty() && is_drawn) {
        is_ok = write_or_say(options.tree_file, svg);
    } else if (!options.tree_file.empty()) {
        const std::string name = dot_name(options.tree_file);
        is_ok = write_or_say(name, dot);
        if (is_ok)
            std::cerr << "Sem o dot do Graphviz: a arvore ficou em " << name
                      << "; desenhe-a com: dot -Tsvg " << name << " -o " << options.tree_file
                      << '\n';
    }
    if (!options.html_file.empty())
        is_ok = write_or_say(options.html_file, html_page(title, echo, svg, recording, result)) &&
                is_ok;
    return is_ok;
}

} // namespace

int explain_run(const Options& options) {
    std::string message;
    Problem problem;
    if (!read_file(options, problem, message)) {
        std::cout << message;
        return 1;
    }
    Solution node;
    Solution incumbent;
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent)) {
        std::cout << allocation_message;
        return 1;
    }
    const std::string echo = printed([&] { print_problem(problem); }) + message;
    std::cout << echo;

    Recording recording;
    const long long textbook = options.is_fast ? textbook_nodes(problem) : -1;
    Recorder recorder(recording, options.max_nodes, options.is_fast);
    if (!solve_problem(problem, node, incumbent, options.is_fast ? Method::fast : Method::textbook,
                       &recorder)) {
        std::cout << allocation_message;
        return 1;
    }
    recording.textbook_evaluated = textbook;
    print_table(std::cout, recording);
    const std::string result = printed([&] { print_result(problem, incumbent); });
    std::cout << result;
    std::cout.flush();
    return write_outputs(options, recording, echo, result) ? 0 : 1;
}

} // namespace zoip::explain

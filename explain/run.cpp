// The run of zoip-explain, step by step: the data file as zoip reads it, the echo, the search
// under the recorder, the table and the result block on standard output, then the files. It
// never waits for a key: it is meant for a terminal or a script, not a console window.
#include "driver/report.hpp"
#include "explain/explain.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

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

// Counts the textbook search's nodes and stops it, by an exception of its own, once the count
// passes the limit: the comparison never costs more than that many nodes.
class NodeCounter final : public SearchObserver {
  public:
    struct LimitReached {};
    explicit NodeCounter(long long limit) : limit_(limit) {}
    void evaluated(const Problem&, const Solution&, const Solution&, bool) override {
        if (++count_ > limit_)
            throw LimitReached{};
    }
    void stepped_forward(const Solution&) override {}
    void backtracked(const Solution&) override {}
    long long count() const { return count_; }

  private:
    long long limit_;
    long long count_ = 0;
};

// The nodes the textbook search evaluates on the problem as read, for the fast run's first
// line: -1 when memory ran out, textbook_count_limit + 1 when it evaluates more.
long long textbook_nodes(Problem problem) {
    Solution node;
    Solution incumbent;
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent))
        return -1;
    NodeCounter counter(textbook_count_limit);
    try {
        if (!solve_problem(problem, node, incumbent, Method::textbook, &counter))
            return -1;
    } catch (const NodeCounter::LimitReached&) {
    }
    return counter.count();
}

const char* dot_format(TreeFormat format) {
    switch (format) {
    case TreeFormat::png:
        return "png";
    case TreeFormat::pdf:
        return "pdf";
    case TreeFormat::svg:
    case TreeFormat::dot:
        break;
    }
    return "svg";
}

std::string default_title(const Options& options, const Recording& recording) {
    return std::string(recording.is_fast ? "Busca rapida" : "Busca do livro") + std::string(": ") +
           options.data_file;
}

// The tree and the page, when asked for. False when a file could not be written; every name
// that failed is said in one line.
bool write_outputs(const Options& options, const Recording& recording, const std::string& echo,
                   const std::string& result) {
    if (options.tree_file.empty() && options.html_file.empty())
        return true;
    const std::string title =
        options.title.empty() ? default_title(options, recording) : options.title;
    const std::string dot = tree_dot(recording, title);
    const bool has_drawer = has_dot();
    std::string svg;
    if (has_drawer && !options.html_file.empty())
        render(dot, "svg", svg);
    std::vector<std::string> failed;
    if (!options.tree_file.empty()) {
        std::string picture;
        if (options.tree_format == TreeFormat::dot) {
            if (!write_file_whole(options.tree_file, dot))
                failed.push_back(options.tree_file);
        } else if (options.tree_format == TreeFormat::svg && !svg.empty()) {
            if (!write_file_whole(options.tree_file, svg))
                failed.push_back(options.tree_file);
        } else if (has_drawer && render(dot, dot_format(options.tree_format), picture)) {
            if (!write_file_whole(options.tree_file, picture))
                failed.push_back(options.tree_file);
        } else {
            const std::string name = dot_name(options.tree_file);
            if (!write_file_whole(name, dot))
                failed.push_back(name);
            else
                std::cerr << (has_drawer ? "O dot do Graphviz falhou"
                                         : "Sem o dot do Graphviz (pacote graphviz do Debian)")
                          << ": a arvore ficou em " << name << "; desenhe-a com: dot -T"
                          << dot_format(options.tree_format) << ' ' << name << " -o "
                          << options.tree_file << '\n';
        }
    }
    if (!options.html_file.empty() &&
        !write_file_whole(options.html_file, html_page(title, echo, svg, recording, result)))
        failed.push_back(options.html_file);
    if (failed.size() == 1)
        std::cerr << "Nao foi possivel gravar o arquivo " << failed[0] << "!\n";
    else if (failed.size() == 2)
        std::cerr << "Nao foi possivel gravar os arquivos " << failed[0] << " e " << failed[1]
                  << "!\n";
    return failed.empty();
}

// Standard output was lost (a full device, a closed stream): said in one line on standard
// error, as zoip says it.
bool output_is_written() {
    std::cout.flush();
    const bool is_written = std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!is_written)
        std::cerr << "Nao foi possivel escrever a saida do programa!\n";
    return is_written;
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
    // Flushed before the search, so a run stopped during it still leaves the whole echo.
    std::cout << echo << std::flush;

    const bool is_max = problem.c[0] != -1;
    Recording recording;
    const long long textbook = options.is_fast ? textbook_nodes(problem) : -1;
    if (options.is_fast && textbook < 0) {
        std::cout << allocation_message;
        output_is_written();
        return 1;
    }
    Recorder recorder(recording, options.max_nodes, options.is_fast);
    if (!solve_problem(problem, node, incumbent, options.is_fast ? Method::fast : Method::textbook,
                       &recorder)) {
        std::cout << allocation_message;
        output_is_written();
        return 1;
    }
    recording.textbook_evaluated = textbook;
    recording.is_max = is_max;
    recording.has_optimum = incumbent.z != no_value;
    if (recording.has_optimum) {
        recording.given_x = incumbent.x_given;
        recording.given_z = reported_value(problem, incumbent);
    }
    print_table(std::cout, recording);
    const std::string result = printed([&] { print_result(problem, incumbent); });
    std::cout << result;
    const bool is_written = output_is_written();
    const bool has_files = write_outputs(options, recording, echo, result);
    return is_written && has_files ? 0 : 1;
}

} // namespace zoip::explain

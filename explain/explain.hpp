// zoip-explain: the search of one run told node by node, as a textbook shows a solved
// exercise: the table of iterations and the enumeration tree. It watches the solver's own
// search through a SearchObserver, so it shows exactly the nodes the search evaluates.
//
// Only the first `limit` nodes are kept; every subtree past them is counted, not stored, so a
// long search costs the search's own time and memory plus the capped record.
#pragma once

#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <iosfwd>
#include <string>
#include <vector>

namespace zoip::explain {

// One node as the search left it once its outcome was known.
struct NodeRecord {
    int parent = -1;        // index of the parent's record; -1 at the root
    int entry = 0;          // the decision that leads here: +j (x_j = 1) or -j (x_j = 0)
    long long number = 0;   // 1 for the first node evaluated
    std::vector<int> path;  // [0..depth-1] the stack of decisions
    std::vector<int> x;     // [1..n] the assignment of the search's variables
    int z = 0;              // objective in minimisation form
    std::vector<int> slack; // [1..m] of the "<=" rows
    Fathom fathomed_by = Fathom::open;
    bool is_leaf = false;        // fathomed, or open without a candidate
    int chosen = 0;              // the variable set to 1 next; 0 at a leaf
    std::vector<int> candidates; // ascending, with score[k] the violation left by candidates[k]
    std::vector<int> score;
    std::vector<int> worse_set;   // unfixed j with c[j] + z >= z*
    std::vector<int> useless_set; // unfixed j helping no violated row
    bool is_new_incumbent = false;
    int incumbent_z = no_value;      // z* once the node was evaluated
    int incumbent_before = no_value; // z* in force when the node was tested
    bool has_unfixed = false;        // some variable is still free to be set to 1
    int violated_row = 0;            // infeasible: the first row no completion can satisfy
    int row_help = 0;                // ... and the sum of its negative a[i][j] over the unfixed j
};

// A subtree past the cap, drawn as one box "+N nos".
struct LeftOut {
    int parent = 0;      // record of the node it hangs from
    int entry = 0;       // the decision that leads to its root
    long long count = 0; // nodes evaluated in it
    long long first = 0; // number of its first node
};

struct Recording {
    int n = 0;
    int m = 0;                     // rows of the "<=" form the search works on
    bool is_fast = false;          // the fast search's run
    long long limit = 0;           // nodes kept at most
    std::vector<int> complemented; // [1..n] 1 where the normal form complemented x_j
    std::vector<NodeRecord> nodes; // the first `limit` nodes, in the order evaluated
    std::vector<LeftOut> left_out; // in the order their first nodes were evaluated
    long long evaluated = 0;       // every node of the search
    long long forward_steps = 0;
    long long backtracks = 0;
    int last_incumbent = -1;             // record of the last new incumbent; -1 when none or cut
    int last_incumbent_box = -1;         // left_out entry holding it when cut; -1 otherwise
    long long textbook_evaluated = -1;   // nodes of the textbook search, for a fast run
    long long last_incumbent_number = 0; // number of the node of the last new incumbent; 0: none

    // The normal form the search works on: min cost[n+1] + sum cost[j] v[j], rows[i] v <= rhs[i]
    // (i = 1..m), with v[j] = 1 - x[j] where complemented[j] = 1.
    std::vector<int> cost;
    std::vector<std::vector<int>> rows;
    std::vector<int> rhs;

    // The result in the file's variables (filled by the run after the search).
    bool is_max = false;      // the file maximises
    bool has_optimum = false; // a feasible point exists
    std::vector<int> given_x; // [1..n] the optimum as the file states it
    long long given_z = 0;    // Z as the file states it
};

// "y3" for a complemented variable (y3 = 1 - x3), "x3" otherwise.
std::string variable_name(const Recording& recording, int j);

// The reason a node ended, in the words of the table, the tree, the page and the glossary.
std::string reason_text(const Recording& recording, const NodeRecord& record);

// The short word of the reason, for a leaf of the tree (the legend's words).
const char* reason_word(const NodeRecord& record);

// The glossary: every word the table, the tree and the page use, one line each ("word: meaning").
const std::vector<std::string>& glossary_lines();

// The lines after the table: the optimum in the normal form and back in the file's variables.
std::vector<std::string> result_lines(const Recording& recording);

// --- in 'record.cpp'

// Fills a Recording from the search it watches. Call the search once per Recorder.
class Recorder final : public SearchObserver {
  public:
    Recorder(Recording& recording, long long limit, bool is_fast);
    void evaluated(const Problem& problem, const Solution& node, const Solution& incumbent,
                   bool is_leaf) override;
    void stepped_forward(const Solution& node) override;
    void backtracked(const Solution& node) override;

  private:
    void start(const Problem& problem, const Solution& node);
    void keep(const Problem& problem, const Solution& node, const Solution& incumbent, bool is_leaf,
              bool is_new_incumbent);
    void count_left_out(int depth, int entry, bool is_new_incumbent);

    Recording& recording_;
    std::vector<int> on_path_; // [0..n] record of the current path's node at each depth, or -1
    int best_z_ = no_value;
    Solution lists_; // scratch: the branching lists of a fast search's open node
    bool is_started_ = false;
};

// The fathoming test's name in the table, the tree and the legend.
const char* fathom_name(Fathom fathom);
const char* no_candidate_name();
const char* no_descendant_name();

// --- in 'table.cpp'

// The stack of decisions with the variables' names, "+y3 -x1"; "raiz" when it is empty.
std::string named_decisions(const Recording& recording, const std::vector<int>& path);

// The cells of record k's row: number, depth, decisions, x, z, slacks, outcome.
std::vector<std::string> row_cells(const Recording& recording, int k);
const std::vector<std::string>& column_titles();

// The lines that open the table: which search, how many nodes, the normal form's variables.
std::vector<std::string> summary_lines(const Recording& recording);

// The table of iterations in plain text, one row per kept node, then how many were left out.
void print_table(std::ostream& out, const Recording& recording);

// --- in 'tree.cpp'

// The tree in Graphviz's language: decisions and z on the nodes, x_j = 1 / x_j = 0 on the
// edges, leaves coloured by their test, a legend, the incumbents and the path to the optimum
// drawn bold.
std::string tree_dot(const Recording& recording, const std::string& title);

// Whether `dot` is on PATH.
bool has_dot();

// Runs `dot -T<format>` on the text, fed through a pipe (no temporary file); false (picture
// untouched) when it cannot run or fails.
bool render(const std::string& dot, const char* format, std::string& picture);

// --- in 'page.cpp'

// One self-contained HTML page: the problem as echoed, the picture inline (or a note when
// there is none), the table and the result block.
std::string html_page(const std::string& title, const std::string& echo, const std::string& svg,
                      const Recording& recording, const std::string& result);

// --- in 'files.cpp'

// Writes `text` to a temporary file beside `path` and renames it over `path`, so a failed
// write leaves nothing behind. False on any failure.
// An existing name that is not a regular file (a device, a FIFO, a symbolic link) is written
// through, never replaced; a FIFO nobody reads is refused.
bool write_file_whole(const std::string& path, const std::string& text);

// The name of the Graphviz text that stands in for a picture `dot` cannot draw: a.svg -> a.dot.
std::string dot_name(const std::string& picture_name);

// Whether two output names name the same file.
bool same_file_name(const std::string& a, const std::string& b);

// --- in 'options.cpp'

// The most nodes --max-nodes may keep: the record's memory stays bounded whatever the
// search's length.
inline constexpr long long max_nodes_allowed = 100000;

// The textbook search a fast run is compared with is counted up to this many nodes, never
// run to its end past them.
inline constexpr long long textbook_count_limit = 1000000;

// The picture's format, from the extension of --tree's name.
enum class TreeFormat { svg, png, pdf, dot };

struct Options {
    std::string data_file = "dados.txt";
    bool is_named_file = false; // data_file was given on the command line
    std::string tree_file;      // --tree, "" when not asked
    TreeFormat tree_format = TreeFormat::svg;
    std::string html_file;     // --html
    std::string title;         // --title, "" for the default
    long long max_nodes = 500; // --max-nodes
    bool is_fast = false;      // --fast
    bool is_help = false;      // --help
    bool is_version = false;   // --version
};

// Reads the command line. False with the message to print (one line) when it is wrong.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& message);

const char* usage_text();

// --- in 'run.cpp'

// The whole run: read, echo, search under the recorder, table, result block, files. Returns
// the exit status: 0, or 1 when the file cannot be read or an output cannot be written.
int explain_run(const Options& options);

} // namespace zoip::explain

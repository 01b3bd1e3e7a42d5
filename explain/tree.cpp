// The enumeration tree in Graphviz's language, and its rendering by `dot`. Layout is left to
// Graphviz; this file only says what each node and edge means: the decisions, z, the test
// that fathomed a leaf (by colour, with a legend), the incumbents and the path to the optimum.
#include "explain/explain.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

// Turns a recorded search into DOT text and runs that text through a child `dot` process to get a
// picture. tree_dot walks the kept nodes and then the boxes that stand for left-out subtrees, and
// joins them by quoted names, so every edge must spell a name just as the node's own statement
// does. render knows nothing of the tree: it pipes any DOT text to the child and collects what
// comes back, while has_dot only looks for the program along PATH. The functions share no data of
// their own, but render changes the process-wide handling of SIGPIPE while it runs.
extern char** environ;

namespace zoip::explain {

namespace {

const char* const path_colour = "#b2182b";
const char* const open_colour = "#ffffff";
const char* const no_candidate_colour = "#d9d9d9";
const char* const left_out_colour = "#f2f2f2";
const char* const no_descendant_colour = "#fee8c8";

// The switch has no default, so a compiler can warn when a new Fathom value lacks a colour; until
// then such a value gets the open colour. tree_dot settles Fathom::open itself before it calls
// this, grey for a leaf and white for a branching node.
const char* fathom_colour(Fathom fathom) {
    switch (fathom) {
    case Fathom::feasible:
        return "#a6dba0";
    case Fathom::cost_bound:
        return "#fdd49e";
    case Fathom::infeasible:
        return "#f4a582";
    case Fathom::improving_rows:
        return "#c2a5cf";
    case Fathom::row_repair:
        return "#92c5de";
    case Fathom::surrogate:
        return "#80cdc1";
    case Fathom::propagation:
        return "#f1b6da";
    case Fathom::oracle:
        return "#dfc27d";
    case Fathom::open:
        break;
    }
    return open_colour;
}

// Quotes text as a DOT string. A line break becomes the two characters \n, which dot draws as a
// centred new line, and it skips the escaping below because a doubled backslash would print the
// escape literally. Quotes and backslashes of the text itself are escaped, so a"b becomes "a\"b".
std::string dot_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The sign of entry holds the value and its magnitude the variable: 3 means variable 3 fixed at 1,
// and -3 the same variable fixed at 0. Zero has no sign to carry a decision, so callers must not
// pass it.
std::string decision_text(const Recording& recording, int entry) {
    const int j = entry > 0 ? entry : -entry;
    return variable_name(recording, j) + (entry > 0 ? " = 1" : " = 0");
}

// Builds the label with real line breaks and no escaping; tree_dot passes the result through
// dot_string once. Escaping here as well would show backslashes in the picture.
std::string node_label(const Recording& recording, const NodeRecord& record) {
    std::string label = std::string("no ") + std::to_string(record.number);
    label += '\n';
    label += named_decisions(recording, record.path);
    label += "\nz = ";
    label += std::to_string(record.z);
    if (record.is_new_incumbent)
        label += std::string("\nz* = ") + std::to_string(record.incumbent_z);
    // The reason in words in every leaf, so that the tree reads without its colours.
    if (record.is_leaf) {
        label += std::string("\n") + reason_word(record);
        // The row is named only when its index is positive, so an infeasible leaf without a
        // recorded row shows the reason alone.
        if (record.fathomed_by == Fathom::infeasible && record.violated_row > 0)
            label += ": linha " + std::to_string(record.violated_row);
    }
    return label;
}

// The node's name in the picture, which its tooltip shows: "no 5" for the fifth node.
std::string node_id(const Recording& recording, int k) {
    // k is an index into recording.nodes, while the name uses the record's own number. The quotes
    // are part of the result, so it can be written straight into a node or edge statement.
    return "\"no " + std::to_string(recording.nodes[k].number) + "\"";
}

// The records on the path from the root to the last incumbent (or to its box).
std::vector<char> optimum_path(const Recording& recording) {
    // One flag per kept node, indexed like recording.nodes.
    std::vector<char> on_path(recording.nodes.size(), 0);
    int k = recording.last_incumbent;
    // An incumbent inside a left-out subtree has no record in nodes, so the walk starts at the
    // box's parent, and tree_dot marks the box itself.
    if (recording.last_incumbent_box >= 0)
        k = recording.left_out[recording.last_incumbent_box].parent;
    // Climbs by parent until a negative index, which is how the root ends the chain. A negative
    // starting index marks nothing, so a recording without an incumbent has no coloured path.
    for (; k >= 0; k = recording.nodes[k].parent)
        on_path[k] = 1;
    return on_path;
}

// The text enters an HTML-like label as it stands, without dot_string, so a literal <, > or & in
// it would have to be given as an entity.
std::string legend_row(const char* colour, const char* text, const char* style = "") {
    return std::string("<TR><TD BGCOLOR=\"") + colour + "\" WIDTH=\"24\"" + style +
           std::string("> </TD><TD ALIGN=\"LEFT\">") + text + "</TD></TR>";
}

std::string legend(const Recording& recording) {
    bool has_no_candidate = false;
    // Rows for special cases appear only if the recording has such a node, which is why the nodes
    // are scanned before the rows are put together.
    for (const NodeRecord& record : recording.nodes)
        has_no_candidate =
            has_no_candidate || (record.is_leaf && record.fathomed_by == Fathom::open);
    std::string rows = legend_row(open_colour, "aberto: ramifica");
    bool has_no_descendant = false;
    // This is the condition tree_dot uses for is_no_descendant; the two must change together, or
    // the picture could use a colour that the legend doesn't explain.
    for (const NodeRecord& record : recording.nodes)
        has_no_descendant =
            has_no_descendant || (record.fathomed_by == Fathom::cost_bound && !record.has_unfixed);
    rows += legend_row(fathom_colour(Fathom::feasible), "viavel");
    rows += legend_row(fathom_colour(Fathom::cost_bound), "todos pioram");
    if (has_no_descendant)
        rows += legend_row(no_descendant_colour, "sem descendentes");
    rows += legend_row(fathom_colour(Fathom::infeasible), "inviavel: linha i");
    const Fathom fast[] = {Fathom::improving_rows, Fathom::row_repair, Fathom::surrogate,
                           Fathom::propagation};
    if (recording.is_fast)
        for (const Fathom fathom : fast)
            rows += legend_row(fathom_colour(fathom), fathom_name(fathom));
    if (has_no_candidate)
        rows += legend_row(no_candidate_colour, no_candidate_name());
    if (!recording.left_out.empty())
        rows += legend_row(left_out_colour, "+N nos: subarvore deixada de fora");
    rows += std::string("<TR><TD BGCOLOR=\"") + open_colour +
            "\" WIDTH=\"24\"><B>z*</B></TD><TD ALIGN=\"LEFT\">nova incumbente (borda dupla)</TD>"
            "</TR>";
    rows += std::string("<TR><TD BGCOLOR=\"") + path_colour +
            "\" WIDTH=\"24\"> </TD><TD ALIGN=\"LEFT\">caminho ate o otimo</TD></TR>";
    // The doubled angle bracket is needed: the outer pair marks the label as HTML-like, and the
    // inner one opens the TABLE tag. The node's name, legenda, is used again by the rank line at
    // the end of tree_dot.
    return "  legenda [shape=plaintext, class=\"legend\", label=<<TABLE BORDER=\"0\" "
           "CELLBORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"4\"><TR><TD COLSPAN=\"2\">"
           "<B>legenda</B></TD></TR>" +
           rows + "</TABLE>>];\n";
}

} // namespace

std::string tree_dot(const Recording& recording, const std::string& title) {
    const std::vector<char> on_path = optimum_path(recording);
    std::string dot = "digraph busca {\n";
    dot += std::string("  graph [label=") + dot_string(title) +
           ", labelloc=t, fontname=\"Helvetica\", fontsize=16, nodesep=0.3, ranksep=0.5];\n";
    dot += "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#ffffff\", "
           "fontname=\"Helvetica\", fontsize=12, margin=\"0.12,0.06\"];\n";
    dot += "  edge [fontname=\"Helvetica\", fontsize=11, arrowsize=0.6];\n";
    dot += legend(recording);

    for (std::size_t k = 0; k < recording.nodes.size(); ++k) {
        const NodeRecord& record = recording.nodes[k];
        // A cost_bound node with no unfixed variable left gets its own fill, apart from other
        // cost_bound leaves.
        const bool is_no_descendant =
            record.fathomed_by == Fathom::cost_bound && !record.has_unfixed;
        // The order of the tests matters: a node that branched stays white whatever its other
        // fields say, and the two special leaf cases must come before the general colour of the
        // reason.
        const char* fill = !record.is_leaf                      ? open_colour
                           : record.fathomed_by == Fathom::open ? no_candidate_colour
                           : is_no_descendant                   ? no_descendant_colour
                                                                : fathom_colour(record.fathomed_by);
        const std::string number = std::to_string(record.number);
        std::string attributes =
            std::string("class=\"tree\", id=\"no-") + number + "\", tooltip=\"no " + number + ": " +
            reason_word(record) + "\", fillcolor=\"" + std::string(fill) +
            std::string("\", label=") + dot_string(node_label(recording, record));
        if (record.is_new_incumbent)
            attributes += ", peripheries=2";
        if (on_path[k])
            attributes += std::string(", color=\"") + std::string(path_colour) + "\", penwidth=2";
        // These styles replace the default "rounded,filled" set for all nodes. A branching node
        // loses the fill, dashed and bold borders tell infeasible from feasible without colour,
        // and other nodes keep the default.
        if (!record.is_leaf && record.fathomed_by == Fathom::open)
            attributes += ", style=\"rounded\"";
        else if (record.fathomed_by == Fathom::infeasible)
            attributes += ", style=\"rounded,filled,dashed\"";
        else if (record.fathomed_by == Fathom::feasible)
            attributes += ", style=\"rounded,filled,bold\"";
        dot += "  " + node_id(recording, static_cast<int>(k)) + " [" + attributes + "];\n";
        // The root has a negative parent and so gets no incoming edge; its entry is not read.
        if (record.parent >= 0) {
            std::string edge =
                std::string("label=") +
                dot_string(std::string(" ") + decision_text(recording, record.entry));
            if (on_path[k])
                edge += std::string(", color=\"") + std::string(path_colour) + "\", penwidth=2.5";
            dot += "  " + node_id(recording, record.parent) + " -> " +
                   node_id(recording, static_cast<int>(k)) + " [" + edge + "];\n";
        }
    }
    for (std::size_t k = 0; k < recording.left_out.size(); ++k) {
        const LeftOut& box = recording.left_out[k];
        // last_incumbent_box is an index into left_out, and a negative value matches no box.
        const bool is_on_path = static_cast<int>(k) == recording.last_incumbent_box;
        std::string attributes =
            "class=\"omitted\", style=\"filled,dashed\", fillcolor=\"" +
            std::string(left_out_colour) + "\", label=" +
            dot_string(
                std::string("+") + std::to_string(box.count) + (box.count == 1 ? " no" : " nos") +
                (is_on_path
                     ? "\ncontem o otimo: no " + std::to_string(recording.last_incumbent_number)
                     : std::string())) +
            ", id=\"caixa-" + std::to_string(k + 1) + "\", tooltip=\"+" +
            std::to_string(box.count) + " nos a partir do no " + std::to_string(box.first) + "\"";
        if (is_on_path)
            attributes += std::string(", color=\"") + std::string(path_colour) + "\", penwidth=2";
        // Boxes are named from 1 in left_out order, so the first is "caixa 1". The prefix keeps
        // them apart from nodes named "no 1".
        const std::string box_id = "\"caixa " + std::to_string(k + 1) + "\"";
        dot += "  " + box_id + " [" + attributes + "];\n";
        std::string edge = std::string("label=") +
                           dot_string(std::string(" ") + decision_text(recording, box.entry)) +
                           ", style=dashed";
        if (is_on_path)
            edge += std::string(", color=\"") + std::string(path_colour) + "\", penwidth=2.5";
        dot += "  " + node_id(recording, box.parent) + " -> " + box_id + " [" + edge + "];\n";
    }
    // Sets the legend level with the root. dot creates a node for any name it meets, so in an
    // empty recording this line would draw a stray "no 1".
    if (!recording.nodes.empty())
        dot += "  { rank=same; legenda; \"no 1\"; }\n";
    return dot + "}\n";
}

// An unset or empty PATH gives false without a look at the disk.
bool has_dot() {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string_view folders{path};
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // An empty entry between colons means the current folder: "/a::/b" tries /a/dot, ./dot and
        // /b/dot in turn.
        const std::string program = std::string(folder.empty() ? "." : folder) + "/dot";
        if (access(program.c_str(), X_OK) == 0)
            return true;
        folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
    }
    return false;
}

namespace {

// Feeds `input` to the child's standard input and reads its standard output into `out` at the
// same time, so that neither side waits on a full pipe.
void exchange(int to_child, int from_child, const std::string& input, std::string& out) {
    std::size_t sent = 0;
    // With nothing to send, the pipe is closed at once, so the child sees the end of its input
    // instead of waiting for it.
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    char buffer[65536];
    while (from_child >= 0) {
        pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
        // Once the input is closed only the first entry is polled. The timeout of -1 waits without
        // limit, and a signal that interrupts the wait just repeats it.
        if (poll(fds, to_child >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (to_child >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t wrote = write(to_child, input.data() + sent, input.size() - sent);
            sent += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
            // Closing after the last byte tells the child that its input is complete. A failed
            // write also ends the sending, but the loop goes on reading what the child still has
            // to say.
            if (wrote <= 0 || sent == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
        // A hang-up can arrive while bytes are still in the pipe, so it leads to a read too; only
        // a read that returns no bytes ends the loop.
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            const ssize_t got = read(from_child, buffer, sizeof buffer);
            if (got <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }
    if (to_child >= 0)
        close(to_child);
}

} // namespace

// picture is assigned only on success and keeps its old content on every failure.
bool render(const std::string& dot, const char* format, std::string& picture) {
    // Index 0 is the read end and 1 the write end. O_CLOEXEC keeps the child from inheriting these
    // four descriptors across exec; the copies made by dup2 below do stay open there.
    int in_pipe[2];
    int out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return false;
    }
    // A write to a dot that has ended must fail, not end this program.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "dot";
    std::string option = std::string("-T") + format;
    char* const arguments[] = {program.data(), option.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "dot", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copies of the child's ends. While it held out_pipe[1], exchange
    // would never see the end of the output.
    close(in_pipe[0]);
    close(out_pipe[1]);

    std::string out;
    if (spawned == 0)
        exchange(in_pipe[1], out_pipe[0], dot, out);
    else
        close(in_pipe[1]);
    // Closed before the wait, so if exchange stopped early, a child still writing gets an error
    // instead of blocking on a full pipe while waitpid waits for it.
    close(out_pipe[0]);
    int status = 0;
    // The order of the tests keeps waitpid from running when no child was started, and status from
    // being read unless the wait succeeded.
    const bool has_exited = spawned == 0 && waitpid(child, &status, 0) == child &&
                            WIFEXITED(status) && WEXITSTATUS(status) == 0;
    sigaction(SIGPIPE, &old, nullptr);
    if (!has_exited || out.empty())
        return false;
    picture = std::move(out);
    return true;
}

} // namespace zoip::explain

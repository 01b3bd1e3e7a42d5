// The HTML page: everything of one run on one self-contained page (no file or script it
// loads), so it can be mailed or opened from a folder as it is.
#include "explain/explain.hpp"

namespace zoip::explain {

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

const char* const style = R"(<style>
body { font-family: Helvetica, Arial, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
pre { background: #f6f6f6; padding: 0.6em 1em; display: inline-block; }
.tree { overflow: auto; border: 1px solid #ddd; padding: 0.5em; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
td.number { text-align: right; }
tr.incumbent td { font-weight: bold; background: #eef7ec; }
</style>
)";

std::string table_html(const Recording& recording) {
    std::string html = "<table id=\"iteracoes\">\n<tr>";
    for (const std::string& title : column_titles())
        html += std::string("<th>") + escaped(title) + "</th>";
    html += "</tr>\n";
    for (int k = 0; k < static_cast<int>(recording.nodes.size()); ++k) {
        const std::vector<std::string> cells = row_cells(recording, k);
        html += recording.nodes[k].is_new_incumbent ? "<tr class=\"incumbent\">" : "<tr>";
        for (std::size_t c = 0; c < cells.size(); ++c)
            html += (c == 0 || c == 1 || c == 4 ? "<td class=\"number\">" : "<td>") +
                    escaped(cells[c]) + "</td>";
        html += "</tr>\n";
    }
    html += "</table>\n";
    const long long left = recording.evaluated - static_cast<long long>(recording.nodes.size());
    if (left > 0)
        html += std::string("<p>") + std::to_string(left) + " linhas deixadas de fora (nos " +
                std::to_string(recording.nodes.size() + 1) + " a " +
                std::to_string(recording.evaluated) + "); --max-nodes N mostra mais.</p>\n";
    return html;
}

} // namespace

std::string html_page(const std::string& title, const std::string& echo, const std::string& svg,
                      const Recording& recording, const std::string& result) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"pt\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += std::string("<title>") + escaped(title) + "</title>\n" + style + "</head>\n<body>\n";
    html += std::string("<h1>") + escaped(title) + "</h1>\n<p>";
    for (const std::string& line : summary_lines(recording))
        html += escaped(line) + "<br>\n";
    html += std::string("</p>\n<h2>Problema</h2>\n<pre>") + escaped(echo) + "</pre>\n";
    html += "<h2>Arvore</h2>\n<div class=\"tree\">\n";
    const std::size_t start = svg.find("<svg");
    if (start == std::string::npos)
        html += "<p>Sem desenho: o Graphviz (dot) nao esta instalado.</p>\n";
    else
        html += svg.substr(start);
    html += std::string("</div>\n<h2>Iteracoes</h2>\n") + table_html(recording);
    html +=
        std::string("<h2>Resultado</h2>\n<pre id=\"resultado\">") + escaped(result) + "</pre>\n";
    return html + "</body>\n</html>\n";
}

} // namespace zoip::explain

// The table of iterations: one row per kept node, in the order evaluated, with the cells the
// page shares, so the text table and the HTML table can never disagree.
#include "explain/explain.hpp"

#include <algorithm>
#include <ostream>

namespace zoip::explain {

namespace {

std::string joined(const std::vector<int>& values, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(values[k]);
    }
    return out;
}

std::string variable_list(const std::vector<int>& list) {
    std::string out;
    for (const int j : list) {
        out += out.empty() ? "x" : " x";
        out += std::to_string(j);
    }
    return out;
}

std::string outcome(const NodeRecord& record) {
    if (record.fathomed_by != Fathom::open) {
        std::string text = fathom_name(record.fathomed_by);
        if (record.is_new_incumbent)
            text += std::string(", nova incumbente z* = ") + std::to_string(record.incumbent_z);
        return text;
    }
    std::string text = record.is_leaf
                           ? std::string(no_candidate_name())
                           : std::string("ramifica em x") + std::to_string(record.chosen);
    if (!record.candidates.empty()) {
        text += "; candidatos";
        for (std::size_t k = 0; k < record.candidates.size(); ++k)
            text += std::string(" x") + std::to_string(record.candidates[k]) + ":" +
                    std::to_string(record.score[k]);
    }
    if (!record.worse_set.empty())
        text += std::string("; pioram ") + variable_list(record.worse_set);
    if (!record.useless_set.empty())
        text += std::string("; inuteis ") + variable_list(record.useless_set);
    return text;
}

// "1 no", "2 nos".
std::string counted(long long count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// a / b rounded, with one decimal (a comma) below 10.
std::string times(long long a, long long b) {
    const long long tenths = (a * 10 + b / 2) / b;
    if (tenths >= 100)
        return std::to_string((a + b / 2) / b);
    return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10);
}

} // namespace

std::string signed_decisions(const std::vector<int>& path) {
    if (path.empty())
        return "raiz";
    std::string out;
    for (const int entry : path) {
        if (!out.empty())
            out += ' ';
        out += entry > 0 ? '+' : '-';
        out += std::to_string(entry > 0 ? entry : -entry);
    }
    return out;
}

const std::vector<std::string>& column_titles() {
    static const std::vector<std::string> titles{"no", "prof",   "decisoes", "x",
                                                 "z",  "folgas", "resultado"};
    return titles;
}

std::vector<std::string> row_cells(const Recording& recording, int k) {
    const NodeRecord& record = recording.nodes[k];
    return {std::to_string(record.number) + (record.is_new_incumbent ? '*' : ' '),
            std::to_string(record.path.size()),
            signed_decisions(record.path),
            joined(record.x, 1, record.x.size()),
            std::to_string(record.z),
            recording.m == 0 ? "-" : joined(record.slack, 1, record.slack.size()),
            outcome(record)};
}

std::vector<std::string> summary_lines(const Recording& recording) {
    std::vector<std::string> lines;
    const std::string nodes = counted(recording.evaluated, "no avaliado", "nos avaliados");
    if (recording.is_fast) {
        const long long textbook = recording.textbook_evaluated;
        std::string line = std::string("Busca rapida: ") + nodes + "; a busca do livro avalia ";
        if (textbook > textbook_count_limit) {
            line +=
                "mais de " + counted(textbook_count_limit, "no", "nos") + " (contagem parada ai";
            if (textbook > recording.evaluated)
                line += "; pelo menos " + times(textbook_count_limit, recording.evaluated) +
                        " vezes mais";
            line += ")";
        } else {
            line += counted(textbook, "no", "nos");
            if (textbook > recording.evaluated)
                line += " (" + times(textbook, recording.evaluated) + " vezes mais)";
        }
        lines.push_back(line + ".");
    } else {
        lines.push_back(std::string("Busca do livro: ") + nodes + ".");
    }
    lines.push_back(counted(recording.forward_steps, "passo", "passos") + " para frente, " +
                    counted(recording.backtracks, "retrocesso", "retrocessos") + ".");
    std::vector<int> flipped;
    for (int j = 1; j <= recording.n; ++j)
        if (recording.complemented[j] == 1)
            flipped.push_back(j);
    std::string normal = "Forma normal: minimizar z, com todo c[j] >= 0 e as linhas em \"<=\"";
    if (!flipped.empty())
        normal += std::string("; complementadas (x = 1 - x do arquivo): ") + variable_list(flipped);
    lines.push_back(normal + ".");
    lines.push_back("* marca cada nova incumbente; folgas: b[i] - a[i] x das linhas \"<=\".");
    lines.push_back("Candidato xj:s: s = soma de min(0, folga[i] - a[i][j]), a violacao que resta "
                    "com xj = 1; ramifica no maior s, o menor j no empate.");
    return lines;
}

void print_table(std::ostream& out, const Recording& recording) {
    const int rows = static_cast<int>(recording.nodes.size());
    std::vector<std::vector<std::string>> cells;
    cells.push_back(column_titles());
    for (int k = 0; k < rows; ++k)
        cells.push_back(row_cells(recording, k));
    const std::size_t columns = cells[0].size();
    std::vector<std::size_t> width(columns, 0);
    for (const auto& row : cells)
        for (std::size_t c = 0; c < columns; ++c)
            width[c] = std::max(width[c], row[c].size());

    out << "\n[Iteracoes]\n";
    for (const std::string& line : summary_lines(recording))
        out << ' ' << line << '\n';
    out << '\n';
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < columns; ++c) {
            // Numbers to the right, text to the left; the last column is not padded.
            const std::size_t pad = width[c] - row[c].size();
            const bool is_number = c == 0 || c == 1 || c == 4;
            line += ' ';
            if (is_number)
                line += std::string(pad, ' ') + row[c];
            else
                line += c + 1 == columns ? row[c] : row[c] + std::string(pad, ' ');
            line += c + 1 == columns ? "" : " ";
        }
        out << line << '\n';
    }
    const long long left = recording.evaluated - rows;
    if (left > 0)
        out << " ... " << left << " linhas deixadas de fora (nos " << rows + 1 << " a "
            << recording.evaluated << "); --max-nodes N mostra mais.\n";
}

} // namespace zoip::explain

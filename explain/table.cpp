// The table of iterations: one row per kept node, in the order evaluated, with the cells the
// page shares, so the text table and the HTML table can never disagree.
#include "explain/explain.hpp"

#include <algorithm>
#include <ostream>

namespace zoip::explain {

namespace {

// Takes the half-open range [from, to). The solution and slack vectors count from 1, so row_cells
// passes from = 1 to skip entry 0; a range that starts at or past its end gives an empty string.
std::string joined(const std::vector<int>& values, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(values[k]);
    }
    return out;
}

// Keeps the order of the list. Every entry must be a real variable index: the recorder's lists are
// cut at their 0 terminator, so no 0 gets here.
std::string variable_list(const Recording& recording, const std::vector<int>& list) {
    std::string out;
    for (const int j : list) {
        if (!out.empty())
            out += ' ';
        out += variable_name(recording, j);
    }
    return out;
}

// no_value marks that there is no incumbent yet; it must be caught here, or the marker would be
// printed as if it were a cost.
std::string value_text(int value) {
    return value == no_value ? std::string("-") : std::to_string(value);
}

// The useless list without the variables the worse list already excludes: each excluded
// variable is named once, under the first test that excludes it.
std::vector<int> useless_only(const NodeRecord& record) {
    std::vector<int> out;
    // Keeps the order of useless_set: with worse {2, 5} and useless {5, 7} only 7 is left. The
    // record itself is not changed, so both full lists stay available.
    for (const int j : record.useless_set)
        if (std::find(record.worse_set.begin(), record.worse_set.end(), j) ==
            record.worse_set.end())
            out.push_back(j);
    return out;
}

// Meant for open nodes only, since the recorder fills the candidate, worse and useless lists for
// no other kind. A typical result is "ramifica em x3; candidatos x1:-4 x3:-2; pioram y2".
std::string open_text(const Recording& recording, const NodeRecord& record) {
    // A leaf is recorded with chosen = 0, which is no variable, so the leaf test has to come
    // before the name is built.
    std::string text = record.is_leaf
                           ? std::string(no_candidate_name())
                           : std::string("ramifica em ") + variable_name(recording, record.chosen);
    // score runs parallel to candidates: the recorder pushed one score for each candidate, so it
    // is read by the position k and not by the variable's index.
    if (!record.candidates.empty()) {
        text += "; candidatos";
        for (std::size_t k = 0; k < record.candidates.size(); ++k)
            text += std::string(" ") + variable_name(recording, record.candidates[k]) + ":" +
                    std::to_string(record.score[k]);
    }
    if (!record.worse_set.empty())
        text += std::string("; pioram ") + variable_list(recording, record.worse_set);
    const std::vector<int> useless = useless_only(record);
    if (!useless.empty())
        text += std::string("; inuteis ") + variable_list(recording, useless);
    return text;
}

// "y2 + 3 x4 - x5", the nonzero terms only; "0" when none.
std::string linear_text(const Recording& recording, const std::vector<int>& coefficient) {
    // Reads entries 1 to n only. A cost vector also holds a constant at n + 1, which is left for
    // the caller to write.
    std::string out;
    for (int j = 1; j <= recording.n; ++j) {
        const int a = coefficient[j];
        if (a == 0)
            continue;
        const int size = a < 0 ? -a : a;
        // The sign is written apart from the size, so a first term has no spaces around it and a
        // positive one has no sign: coefficients -1, 3 give "-x1 + 3 x2".
        out += out.empty() ? (a < 0 ? "-" : "") : (a < 0 ? " - " : " + ");
        out +=
            (size == 1 ? std::string() : std::to_string(size) + ' ') + variable_name(recording, j);
    }
    return out.empty() ? "0" : out;
}

// "1 no", "2 nos".
std::string counted(long long count, const char* one, const char* many) {
    // Only 1 takes the singular; 0 takes the plural, as in "0 nos".
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// a / b rounded, with one decimal (a comma) below 10.
std::string times(long long a, long long b) {
    // Works in integer tenths, with half of b added to round: 45 / 20 gives (450 + 10) / 20 = 23,
    // written "2,3". b must be positive.
    const long long tenths = (a * 10 + b / 2) / b;
    // The rounded tenths decide the form, not a / b: 249 / 25 is 9.96, which rounds to 100 tenths
    // and is written "10", never "10,0".
    if (tenths >= 100)
        return std::to_string((a + b / 2) / b);
    return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10);
}

} // namespace

// An index past the end of complemented gives an x name, so the function also works on a recording
// whose search has not started, where that vector is still empty.
std::string variable_name(const Recording& recording, int j) {
    const bool is_flipped =
        j < static_cast<int>(recording.complemented.size()) && recording.complemented[j] == 1;
    std::string name(1, is_flipped ? 'y' : 'x');
    name += std::to_string(j);
    return name;
}

std::string named_decisions(const Recording& recording, const std::vector<int>& path) {
    if (path.empty())
        return "raiz";
    std::string out;
    // The sign of an entry is the value decided and its size is the variable, in order from the
    // root: {3, -1} gives "+x3 -x1" when neither is complemented.
    for (const int entry : path) {
        if (!out.empty())
            out += ' ';
        out += entry > 0 ? '+' : '-';
        out += variable_name(recording, entry > 0 ? entry : -entry);
    }
    return out;
}

// The short form of reason_text. Both split the cases the same way, so a new reason or a changed
// split has to be made in both.
const char* reason_word(const NodeRecord& record) {
    // Open is taken before the switch because fathom_name has one word for it, while an open leaf,
    // where the search found nothing to branch on, needs another.
    if (record.fathomed_by == Fathom::open)
        return record.is_leaf ? no_candidate_name() : "aberto";
    switch (record.fathomed_by) {
    case Fathom::feasible:
        return "viavel";
    case Fathom::cost_bound:
        // With no unfixed variable the cost test holds only because there is nothing to test, so
        // the node is described as having no descendants.
        return record.has_unfixed ? "todos pioram" : "sem descendentes";
    case Fathom::infeasible:
        return "inviavel";
    default:
        return fathom_name(record.fathomed_by);
    }
}

std::string reason_text(const Recording& recording, const NodeRecord& record) {
    // The incumbent passed to the recorder already includes this node's solution. The value from
    // before it is the one the node was tested against; only a new incumbent shows incumbent_z
    // instead.
    const std::string best = value_text(record.incumbent_before);
    switch (record.fathomed_by) {
    case Fathom::open:
        return open_text(recording, record);
    case Fathom::feasible:
        return std::string("solucao viavel") +
               (record.is_new_incumbent
                    ? ", nova incumbente z* = " + std::to_string(record.incumbent_z)
                    : ", nao melhora z* = " + best);
    case Fathom::cost_bound:
        if (!record.has_unfixed)
            return std::string(no_descendant_name()) + ": nenhuma livre e o no nao e viavel";
        return std::string(fathom_name(Fathom::cost_bound)) + ": c[j] + z >= z* = " + best +
               " para toda livre";
    case Fathom::infeasible:
        // Rows count from 1, so 0 means that no row was recorded, and slack[0] must not be shown
        // as if it were one.
        if (record.violated_row == 0)
            return "existe i: uma linha sem completacao viavel";
        // Repeats the subtraction of find_violated_row with its numbers: slack -3 and help -2 give
        // -3 - (-2) = -1. The row was picked because this result is negative, so the closing "< 0"
        // is true.
        return "existe i = " + std::to_string(record.violated_row) + ": folga " +
               std::to_string(record.slack[record.violated_row]) + " menos " +
               std::to_string(record.row_help) + " (os a[i][j] < 0 das livres) = " +
               std::to_string(record.slack[record.violated_row] - record.row_help) + " < 0";
    default:
        break;
    }
    return fathom_name(record.fathomed_by);
}

const std::vector<std::string>& glossary_lines() {
    // Built once, on the first call, and returned by reference. Adjacent literals join into one
    // entry and only a comma ends it, so a dropped comma merges two entries. The entries quote the
    // words of reason_word and reason_text and must change with them.
    static const std::vector<std::string> lines{
        "forma normal: o problema que a busca resolve: minimizar z com todo custo >= 0 e toda "
        "linha em \"<=\" (\">=\" e \">\" trocam de sinal, \"<\" vira \"<= b - 1\", \"=\" vira "
        "duas linhas); a variavel de custo negativo e complementada",
        "yj = 1 - xj: a variavel j complementada; yj = 1 quer dizer xj = 0 no arquivo; as "
        "demais ficam xj",
        "no: um ponto da busca, numerado na ordem em que e avaliado; * marca uma nova incumbente",
        "decisoes: a pilha do no: +v (v = 1, um passo para frente) ou -v (v = 0, depois de um "
        "retrocesso); raiz quando vazia",
        "valores: as variaveis da forma normal no no, na ordem de 1 a n",
        "z: o custo do no na forma normal: a constante mais os custos das variaveis em 1",
        "z*: a incumbente em vigor quando o no e testado (a melhor solucao viavel achada ate "
        "ali); - quando ainda nao ha",
        "folgas: folga[i] = b[i] - soma a[i][j] v[j] de cada linha; negativa quando a linha i "
        "esta violada",
        "livre: variavel em 0 que a busca ainda pode por em 1 abaixo do no (nem decidida, nem "
        "fixada em 0 por um retrocesso)",
        "viavel (solucao viavel): toda folga >= 0; com custos >= 0 nenhum descendente e melhor, "
        "o ramo acaba; nova incumbente quando z < z*",
        "todos pioram (todos os descendentes pioram a solucao): c[j] + z >= z* para toda livre j",
        "sem descendentes (nao ha descendentes): o no nao e viavel e nao tem livre; a versao de "
        "rastreio diz \"Todos os descendentes pioram a solucao\", verdade por nao haver nenhum",
        "inviavel (existe i: b[i] - soma a[i][j] x[j] - soma min(0, a[i][j]) < 0): a linha i "
        "fica violada mesmo com toda livre de a[i][j] < 0 em 1; a tabela da i e a conta folga - "
        "(soma dos a[i][j] < 0 das livres) < 0",
        "ramifica em v: o no fica aberto e v, o candidato de maior s (o menor indice no empate), "
        "vai a 1",
        "candidatos v:s: as livres fora de pioram e de inuteis; s = soma, sobre todas as linhas i, "
        "de min(0, folga[i] - a[i][j]): a violacao que resta com v = 1",
        "pioram: as livres com c[j] + z >= z*, excluidas da escolha",
        "inuteis: as livres fora de pioram que nao ajudam nenhuma linha violada (a[i][j] >= 0 em "
        "toda linha de folga < 0), excluidas da escolha",
        "sem candidato: no aberto em que toda livre esta em pioram ou em inuteis: nenhuma "
        "completacao serve, a busca retrocede (sem mensagem na versao de rastreio)",
        "aberto: no que nao acabou o ramo; ramifica",
        "+N nos: subarvore deixada de fora por --max-nodes: contada, nao guardada",
        "caminho ate o otimo: da raiz ao no da ultima nova incumbente (o otimo)",
        "linhas de melhora (--fast): nenhuma completacao melhor que z* satisfaz as linhas que a "
        "melhora exige",
        "reparo de linha (--fast): reparar uma linha violada custa mais que z* - z",
        "substituta (--fast): a soma ponderada das linhas (restricao substituta) so se satisfaz "
        "por um custo que nao melhora z*",
        "propagacao (--fast): as linhas fixam livres ate uma ficar sem saida",
        "provador (--fast): o provador mostrou que a subarvore nao tem melhora",
    };
    return lines;
}

// The order and number of titles must match row_cells: print_table takes the column count from
// here and reads that many cells of each row. It also picks the right-aligned columns by position.
const std::vector<std::string>& column_titles() {
    static const std::vector<std::string> titles{"no", "prof", "decisoes", "valores",
                                                 "z",  "z*",   "folgas",   "resultado"};
    return titles;
}

// k is the position in nodes, from 0, while the number shown is the node's place in the evaluation
// order, from 1.
std::vector<std::string> row_cells(const Recording& recording, int k) {
    const NodeRecord& record = recording.nodes[k];
    // The blank in place of the star keeps the digits in line, because this column is padded on
    // the left.
    return {std::to_string(record.number) + (record.is_new_incumbent ? '*' : ' '),
            std::to_string(record.path.size()),
            named_decisions(recording, record.path),
            joined(record.x, 1, record.x.size()),
            std::to_string(record.z),
            value_text(record.incumbent_before),
            recording.m == 0 ? "-" : joined(record.slack, 1, record.slack.size()),
            reason_text(recording, record)};
}

// Needs a finished run: the step counts are complete only after the search, and explain_run sets
// textbook_evaluated after it too.
std::vector<std::string> summary_lines(const Recording& recording) {
    std::vector<std::string> lines;
    const std::string nodes = counted(recording.evaluated, "no avaliado", "nos avaliados");
    if (recording.is_fast) {
        const long long textbook = recording.textbook_evaluated;
        std::string line = std::string("Busca rapida: ") + nodes + "; a busca do livro avalia ";
        // The counter stops at textbook_count_limit + 1, so a larger value than the limit means
        // "more than the limit" and is not a true total.
        if (textbook > textbook_count_limit) {
            line +=
                "mais de " + counted(textbook_count_limit, "no", "nos") + " (contagem parada ai";
            // The count was cut short, so the ratio uses the limit and is given as a lower bound.
            // It is left out when the fast search evaluated at least as many nodes as were
            // counted.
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
    lines.push_back("Forma normal (a busca minimiza z, todo custo >= 0, as linhas em \"<=\"):");
    std::string flipped;
    for (int j = 1; j <= recording.n; ++j)
        if (recording.complemented[j] == 1)
            flipped += (flipped.empty() ? "" : ", ") + variable_name(recording, j) + " = 1 - x" +
                       std::to_string(j);
    if (!flipped.empty())
        lines.push_back("  " + flipped + " (custo negativo: complementada)");
    // cost, rows and rhs are filled together when the first node is evaluated, so this one test
    // also guards the loop over the rows.
    if (!recording.cost.empty()) {
        // The constant of the objective sits right after the n costs. Its sign is written as an
        // operator: cost 2 for x1 and constant -5 give "min z = 2 x1 - 5".
        const int constant = recording.cost[recording.n + 1];
        std::string objective = "  min z = " + linear_text(recording, recording.cost);
        if (constant != 0)
            objective += (constant < 0 ? " - " : " + ") +
                         std::to_string(constant < 0 ? -constant : constant);
        lines.push_back(objective);
        for (int i = 1; i <= recording.m; ++i)
            lines.push_back("  linha " + std::to_string(i) + ": " +
                            linear_text(recording, recording.rows[i]) +
                            " <= " + std::to_string(recording.rhs[i]));
    }
    std::string names;
    // The table shows the values as bare numbers; this list, in the same order, tells which
    // variable each position belongs to.
    for (int j = 1; j <= recording.n; ++j)
        names += ' ' + variable_name(recording, j);
    lines.push_back("valores:" + names +
                    "; folgas: b[i] - a[i] v; z*: a incumbente em vigor no "
                    "teste do no; * nova incumbente.");
    lines.push_back("Candidato v:s: s = soma de min(0, folga[i] - a[i][j]) sobre as linhas; "
                    "ramifica no maior s, o menor j no empate. Glossario no fim.");
    return lines;
}

std::vector<std::string> result_lines(const Recording& recording) {
    std::vector<std::string> lines;
    // The first test reads what the recorder saw and the second what the search returned; both
    // must hold before given_x and given_z are used.
    if (recording.last_incumbent_number == 0 || !recording.has_optimum) {
        lines.push_back("Nenhum no viavel: o problema nao tem solucao.");
        return lines;
    }
    // The search minimizes, so a file that maximizes has the opposite sign: Z = 12 in the file is
    // z* = -12 in the normal form.
    const long long z = recording.is_max ? -recording.given_z : recording.given_z;
    std::string line = "Otimo no no " + std::to_string(recording.last_incumbent_number);
    // A negative index means that the last incumbent fell past the node limit. Its number is still
    // known, because left-out nodes are counted too.
    if (recording.last_incumbent < 0)
        line += " (numa subarvore deixada de fora)";
    line += ": z* = " + std::to_string(z) +
            " na forma normal; no arquivo Z = " + std::to_string(recording.given_z) +
            (recording.is_max ? " (o arquivo maximiza: Z = -z*)" : " (Z = z*)");
    lines.push_back(line + ".");
    std::string back = "De volta ao arquivo:";
    for (int j = 1; j <= recording.n; ++j) {
        // given_x is already in the file's terms. For a complemented variable "1 - y" only shows
        // where the value comes from; nothing is subtracted here.
        const std::string x = std::to_string(recording.given_x[j]);
        back += " x" + std::to_string(j) + " = ";
        if (recording.complemented[j] == 1)
            back += "1 - y" + std::to_string(j) + " = ";
        back += x + (j < recording.n ? "," : ".");
    }
    lines.push_back(back);
    return lines;
}

void print_table(std::ostream& out, const Recording& recording) {
    const int rows = static_cast<int>(recording.nodes.size());
    std::vector<std::vector<std::string>> cells;
    // The titles go in as the first row, so they count toward the widths and are padded like the
    // rest. All cells are built before printing because a width depends on every row.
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
            // These are the columns no, prof, z and z*. Moving a column in column_titles and
            // row_cells means changing these positions as well.
            const bool is_number = c == 0 || c == 1 || c == 4 || c == 5;
            line += ' ';
            if (is_number)
                line += std::string(pad, ' ') + row[c];
            else
                line += c + 1 == columns ? row[c] : row[c] + std::string(pad, ' ');
            line += c + 1 == columns ? "" : " ";
        }
        out << line << '\n';
    }
    // The kept nodes are the first ones evaluated, so the missing ones form a single range: 500
    // evaluated and 200 kept leave out 300, numbers 201 to 500.
    const long long left = recording.evaluated - rows;
    if (left > 0)
        out << " ... " << left << " linhas deixadas de fora (nos " << rows + 1 << " a "
            << recording.evaluated << "); --max-nodes N mostra mais.\n";
    out << '\n';
    for (const std::string& line : result_lines(recording))
        out << ' ' << line << '\n';
    out << "\n Glossario:\n";
    for (const std::string& line : glossary_lines())
        out << "  " << line << '\n';
}

} // namespace zoip::explain

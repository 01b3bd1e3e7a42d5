// The command line: at most one data file and a few options, English words as in the tools
// people already use; every message stays Portuguese.
#include "explain/explain.hpp"

#include <string_view>

namespace zoip::explain {

// Turns the command line into an Options record, or into a one-line message that says why it is
// wrong. parse_options walks the arguments once, splits "--name=value", and hands the options that
// take a value to take_value, which checks the value and stores it. Flags and the data file are
// stored by the loop itself. The test that compares two output names waits until the loop ends,
// since the options may come in either order. The first error stops the parsing and leaves options
// partly filled, so a caller may use them only after true.
const char* usage_text() {
    return "Uso: zoip-explain [opcoes] [arquivo]\n"
           "\n"
           "Resolve o problema 0-1 de arquivo (dados.txt da pasta atual quando omitido) como o\n"
           "zoip e explica a busca como um exercicio resolvido: o problema na forma normal, a\n"
           "tabela das iteracoes, um no por linha, e o bloco de resultado na saida padrao; a\n"
           "arvore da enumeracao num desenho ou numa pagina HTML que se percorre no a no.\n"
           "\n"
           "Opcoes (--opcao VALOR ou --opcao=VALOR):\n"
           "  --tree ARQ        grava a arvore, desenhada pelo dot do Graphviz, no formato\n"
           "                    da extensao: .svg, .png, .pdf, ou .dot (o texto para o dot);\n"
           "                    sem o dot, grava ARQ.dot e diz como desenha-lo\n"
           "  --html ARQ.html   grava uma pagina autocontida com o problema, a arvore e a\n"
           "                    tabela, para percorrer a busca no a no (teclas e botoes)\n"
           "  --title TEXTO     titulo da arvore e da pagina (padrao: a busca e o arquivo)\n"
           "  --max-nodes N     mostra no maximo N nos na tabela e na arvore (padrao 500,\n"
           "                    maximo 100000); a busca vai ate o fim e cada subarvore a mais\n"
           "                    vira uma caixa \"+N nos\"\n"
           "  --fast            explica a busca rapida do zoip, com os seus testes a mais, e\n"
           "                    compara o numero de nos com a busca do livro (contada ate\n"
           "                    1000000 nos)\n"
           "  -h, --help        mostra este texto\n"
           "  --version         mostra a versao\n"
           "\n"
           "Saida: 0 quando tudo correu bem, 1 quando o arquivo nao pode ser lido, a memoria\n"
           "acaba ou uma saida nao pode ser gravada, 2 quando a linha de comando esta errada.\n";
}

namespace {

// Takes plain digits only, so a sign, a space or a decimal point is refused. value is written
// before the range test and may be out of range when the result is false.
bool read_count(std::string_view text, long long& value) {
    // At most 18 digits keep v below 10^18, which a long long holds, so the loop below cannot
    // overflow.
    if (text.empty() || text.size() > 18)
        return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        // "120" goes 1, 12, 120.
        v = v * 10 + (c - '0');
    }
    value = v;
    return v >= 1 && v <= max_nodes_allowed;
}

// The strict comparison asks for at least one character before the suffix: "a.svg" passes, ".svg"
// alone does not. Case counts, so "a.SVG" fails too.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The picture's format from the name's extension; false for an extension not drawn.
bool tree_format_of(std::string_view name, TreeFormat& format) {
    if (ends_with(name, ".svg"))
        format = TreeFormat::svg;
    else if (ends_with(name, ".png"))
        format = TreeFormat::png;
    else if (ends_with(name, ".pdf"))
        format = TreeFormat::pdf;
    else if (ends_with(name, ".dot") || ends_with(name, ".gv"))
        format = TreeFormat::dot;
    else
        return false;
    return true;
}

// Checks the value of an option that takes one; false with the message when it is wrong.
bool take_value(std::string_view name, std::string_view value, Options& options,
                std::string& message) {
    // An empty string in Options means that the option was not asked for, so an empty value cannot
    // be let through as if it were one.
    if (value.empty()) {
        message = std::string("A opcao ") + std::string(name) +
                  " precisa de um valor nao vazio (veja --help).\n";
        return false;
    }
    // The last branch does not test the name: whatever is not --tree, --html or --title is read as
    // the count of --max-nodes. A name added to is_valued needs its own branch here.
    if (name == "--tree") {
        if (!tree_format_of(value, options.tree_format)) {
            message = std::string("Formato desconhecido para --tree: ") + std::string(value) +
                      " (use um nome terminado em .svg, .png, .pdf ou .dot).\n";
            return false;
        }
        options.tree_file = std::string(value);
    } else if (name == "--html") {
        options.html_file = std::string(value);
    } else if (name == "--title") {
        options.title = std::string(value);
    } else if (!read_count(value, options.max_nodes)) {
        message = std::string("Valor invalido para --max-nodes: ") + std::string(value) +
                  " (use um inteiro de 1 a " + std::to_string(max_nodes_allowed) + ").\n";
        return false;
    }
    return true;
}

// The names that parse_options sends to take_value; any other option written with "=" is refused.
bool is_valued(std::string_view name) {
    return name == "--tree" || name == "--html" || name == "--max-nodes" || name == "--title";
}

} // namespace

bool parse_options(int argc, const char* const* argv, Options& options, std::string& message) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg{argv[k]};
        // Only arguments that begin with "--" are split, so a data file called "a=b.txt" stays
        // whole. The first "=" is the one that counts: "--title=a=b" gives the title "a=b".
        const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string_view::npos;
        // Without "=", equals is npos and the name is the whole argument.
        const std::string_view name = arg.substr(0, equals);
        if (is_valued(name)) {
            if (equals == std::string_view::npos && k + 1 >= argc) {
                message = std::string("A opcao ") + std::string(name) +
                          " precisa de um valor (veja --help).\n";
                return false;
            }
            // The separate form takes the next argument whatever it looks like, and ++k keeps the
            // loop from reading it again: "--title --fast" sets the title to "--fast".
            const std::string_view value = equals == std::string_view::npos
                                               ? std::string_view{argv[++k]}
                                               : arg.substr(equals + 1);
            if (!take_value(name, value, options, message))
                return false;
        } else if (equals != std::string_view::npos) {
            // Reached by "--fast=1", and also by an unknown name with "=", before the test for
            // unknown options.
            message =
                std::string("A opcao ") + std::string(name) + " nao leva valor (veja --help).\n";
            return false;
        } else if (arg == "--help" || arg == "-h") {
            options.is_help = true;
        } else if (arg == "--version") {
            options.is_version = true;
        } else if (arg == "--fast") {
            options.is_fast = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and counts as a data file name.
            message = std::string("Opcao desconhecida: ") + std::string(arg) + " (veja --help).\n";
            return false;
        } else if (options.is_named_file) {
            // The flag is needed because data_file starts with a default name and cannot itself
            // tell whether one was given.
            message = std::string("Mais de um arquivo de dados: ") + std::string(arg) +
                      " (veja --help).\n";
            return false;
        } else {
            options.data_file = std::string(arg);
            options.is_named_file = true;
        }
    }
    // The second name is tested because the tree's text goes to it when dot is missing: "--tree
    // a.svg --html a.dot" is refused, since dot_name gives "a.dot".
    if (!options.tree_file.empty() && !options.html_file.empty() &&
        (same_file_name(options.tree_file, options.html_file) ||
         same_file_name(dot_name(options.tree_file), options.html_file))) {
        message = std::string("A arvore e a pagina nao podem ir para o mesmo arquivo: ") +
                  options.html_file + " (veja --help).\n";
        return false;
    }
    return true;
}

} // namespace zoip::explain

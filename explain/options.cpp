// The command line: at most one data file and a few options, English words as in the tools
// people already use; every message stays Portuguese.
#include "explain/explain.hpp"

#include <string_view>

namespace zoip::explain {

const char* usage_text() {
    return "Uso: zoip-explain [opcoes] [arquivo]\n"
           "\n"
           "Resolve o problema 0-1 de arquivo (dados.txt da pasta atual quando omitido) como o\n"
           "zoip e explica a busca: a tabela das iteracoes, um no por linha, e o bloco de\n"
           "resultado na saida padrao; a arvore da enumeracao em SVG ou numa pagina HTML.\n"
           "\n"
           "Opcoes:\n"
           "  --tree ARQ.svg    grava a arvore em SVG (desenhada pelo dot do Graphviz; sem o\n"
           "                    dot, grava ARQ.dot e diz como desenha-lo)\n"
           "  --html ARQ.html   grava uma pagina com o problema, a arvore e a tabela\n"
           "  --max-nodes N     mostra no maximo N nos na tabela e na arvore (padrao 500); a\n"
           "                    busca vai ate o fim e cada subarvore a mais vira uma caixa\n"
           "                    \"+N nos\"\n"
           "  --fast            explica a busca rapida do zoip, com os seus testes a mais, e\n"
           "                    compara o numero de nos com a busca do livro\n"
           "  --help            mostra este texto\n"
           "  --version         mostra a versao\n"
           "\n"
           "Saida: 0 quando tudo correu bem, 1 quando o arquivo nao pode ser lido ou uma saida\n"
           "nao pode ser gravada, 2 quando a linha de comando esta errada.\n";
}

namespace {

bool read_count(std::string_view text, long long& value) {
    if (text.empty() || text.size() > 18)
        return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return v >= 1;
}

} // namespace

bool parse_options(int argc, const char* const* argv, Options& options, std::string& message) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg{argv[k]};
        const bool takes_value = arg == "--tree" || arg == "--html" || arg == "--max-nodes";
        if (takes_value && k + 1 >= argc) {
            message = std::string("A opcao ") + std::string(arg) +
                      " precisa de um valor (veja --help).\n";
            return false;
        }
        if (arg == "--help") {
            options.is_help = true;
        } else if (arg == "--version") {
            options.is_version = true;
        } else if (arg == "--fast") {
            options.is_fast = true;
        } else if (arg == "--tree") {
            options.tree_file = argv[++k];
        } else if (arg == "--html") {
            options.html_file = argv[++k];
        } else if (arg == "--max-nodes") {
            if (!read_count(argv[++k], options.max_nodes)) {
                message = std::string("Valor invalido para --max-nodes: ") + std::string(argv[k]) +
                          " (use um inteiro de 1 em diante).\n";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            message = std::string("Opcao desconhecida: ") + std::string(arg) + " (veja --help).\n";
            return false;
        } else if (options.is_named_file) {
            message = std::string("Mais de um arquivo de dados: ") + std::string(arg) +
                      " (veja --help).\n";
            return false;
        } else {
            options.data_file = std::string(arg);
            options.is_named_file = true;
        }
    }
    return true;
}

} // namespace zoip::explain

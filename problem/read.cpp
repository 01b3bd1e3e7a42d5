// The reader of dados.txt. The format is that of a formatted read of
//   "n = %d;\nm = %d;"  "%s z = "  n times "%d "  and per row n times "%d ", "%s ", "%d "
// where blanks in a pattern skip any amount of whitespace (also none). Unlike a bare formatted
// read, every item is checked, so a malformed file is rejected with the line it fails on
// instead of leaving fields unset. The parser works on the text in memory and never exits,
// so tests and the fuzzer call it in process; read_problem turns its errors into an exit.
#include "driver/report.hpp"
#include "problem/problem.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zoip {

const char* const allocation_message = "Nao foi possivel criar o registro de dados!\n";

namespace {

// The search adds costs, coefficients and right-hand sides in 32 bits with no overflow check,
// and 2147483647 marks "no objective value". The normal form moves a complemented column into
// b[i], so |b'[i]| <= |b[i]| + sum |a[i][j]|; a slack is then within |b[i]| + 2 sum |a[i][j]|,
// the infeasibility test subtracts at most another sum |a[i][j]|, and a branching score adds
// such terms over every row. Costs: every node value and every c[j] + z lies within
// sum |c[j]|. Keeping both totals at or below 2147483646 therefore keeps every sum in range
// and below the marker.
constexpr std::int64_t sum_limit = 2147483646;

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool is_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

std::int64_t abs64(int v) {
    return v < 0 ? -static_cast<std::int64_t>(v) : v;
}

// What may stand directly after a number without a blank between them.
enum class Glue {
    sign,     // another number run together by its sign: "1-1"
    relation, // the last coefficient of a row glued to its relation word: "1>="
    nothing,  // the last number of the file
    any       // the caller matches what follows (the semicolons of the header)
};

struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    ReadResult result;

    bool at_end() const { return pos >= text.size(); }
    char peek() const { return text[pos]; }

    void skip_blanks() {
        while (!at_end() && is_blank(peek()))
            ++pos;
    }

    int line_at(std::size_t where) const {
        int line = 1;
        for (std::size_t k = 0; k < where && k < text.size(); ++k)
            line += text[k] == '\n';
        return line;
    }

    // The word starting at `where`, as a message shows it: short and printable.
    std::string shown_word(std::size_t where) const {
        constexpr std::size_t shown_max = 20;
        std::string word;
        std::size_t k = where;
        for (; k < text.size() && !is_blank(text[k]) && word.size() < shown_max; ++k) {
            const unsigned char ch = static_cast<unsigned char>(text[k]);
            word += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
        }
        if (k < text.size() && !is_blank(text[k]))
            word += "...";
        return word;
    }

    bool fail_at(std::size_t where, const std::string& what) {
        std::ostringstream out;
        out << "Linha " << line_at(where) << ": " << what << "!\n";
        result = {false, out.str()};
        return false;
    }

    bool fail_expected(const std::string& what) {
        if (at_end())
            return fail_at(pos, "esperado " + what + ", mas o arquivo terminou");
        return fail_at(pos, "esperado " + what + ", encontrado [" + shown_word(pos) + "]");
    }

    // A literal character of a pattern: no blank is skipped before it.
    bool match(char ch, const std::string& what) {
        if (at_end() || peek() != ch)
            return fail_expected(what);
        ++pos;
        return true;
    }

    // "%d": blanks, an optional sign, at least one digit; the value must fit in 32 bits.
    bool read_int(int& value, const std::string& what, Glue glue) {
        skip_blanks();
        const std::size_t start = pos;
        bool negative = false;
        if (!at_end() && (peek() == '+' || peek() == '-')) {
            negative = peek() == '-';
            ++pos;
        }
        if (at_end() || !is_digit(peek())) {
            pos = start;
            return fail_expected(what);
        }
        std::int64_t magnitude = 0;
        for (; !at_end() && is_digit(peek()); ++pos)
            if (magnitude <= sum_limit + 2)
                magnitude = magnitude * 10 + (peek() - '0');
        if (magnitude > 2147483647 + static_cast<std::int64_t>(negative))
            return fail_at(start,
                           "numero fora do intervalo de 32 bits [" + shown_word(start) + "]");
        if (!at_end() && !is_blank(peek())) {
            const char next = peek();
            const bool glued_ok =
                glue == Glue::any || (glue == Glue::sign && (next == '+' || next == '-')) ||
                (glue == Glue::relation && (next == '<' || next == '>' || next == '='));
            if (!glued_ok)
                return fail_at(start, "numero mal formado [" + shown_word(start) + "]");
        }
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return true;
    }

    // "%s": blanks, then the word up to the next blank or the end. Empty at the end.
    std::string_view read_word() {
        skip_blanks();
        const std::size_t start = pos;
        while (!at_end() && !is_blank(peek()))
            ++pos;
        return text.substr(start, pos - start);
    }
};

std::string indexed(const char* name, long long k) {
    return name + std::to_string(k) + "]";
}

std::string indexed(const char* name, long long i, long long j) {
    return name + std::to_string(i) + "][" + std::to_string(j) + "]";
}

bool read_header(Reader& in, Problem& problem) {
    if (!in.match('n', "'n = ' no inicio do arquivo"))
        return false;
    in.skip_blanks();
    if (!in.match('=', "'=' depois de n") || !in.read_int(problem.n, "o valor de n", Glue::any) ||
        !in.match(';', "';' logo depois do valor de n"))
        return false;
    in.skip_blanks();
    if (!in.match('m', "'m = '"))
        return false;
    in.skip_blanks();
    return in.match('=', "'=' depois de m") && in.read_int(problem.m, "o valor de m", Glue::any) &&
           in.match(';', "';' logo depois do valor de m");
}

ReadResult fail_whole(const std::string& message) {
    return {false, message};
}

// After the header each of the n + m(n + 2) items but the first takes at least two bytes: one
// of its own and the blank or sign before it; only a relation word may be glued to the
// coefficient before it ("1=") and so take one byte. A shorter file cannot hold them, so it is
// rejected before anything is allocated.
bool can_hold_items(const Reader& in, const Problem& problem) {
    const auto n = static_cast<std::uint64_t>(problem.n);
    const auto m = static_cast<std::uint64_t>(problem.m);
    const std::uint64_t items = n + m * (n + 2);
    const std::uint64_t rest = in.text.size() - in.pos;
    return rest + 1 + m >= 2 * items;
}

bool read_sense(Reader& in, Problem& problem) {
    const std::string_view word = in.read_word();
    if (word.empty())
        return in.fail_expected("a funcao objetivo (min ou max)");
    if (word == "min" || word == "MIN") {
        problem.c[0] = -1;
    } else if (word == "max" || word == "MAX") {
        problem.c[0] = +1;
    } else {
        in.result = {false, "Funcao [" + std::string(word) + "] invalida!\n"};
        return false;
    }
    in.skip_blanks();
    if (!in.match('z', "'z =' depois de " + std::string(word)))
        return false;
    in.skip_blanks();
    return in.match('=', "'=' depois de z");
}

bool read_costs(Reader& in, Problem& problem) {
    std::int64_t cost_sum = 0;
    for (int j = 1; j <= problem.n; ++j) {
        const Glue glue = (problem.m == 0 && j == problem.n) ? Glue::nothing : Glue::sign;
        if (!in.read_int(problem.c[j], indexed("o custo c[", j), glue))
            return false;
        cost_sum += abs64(problem.c[j]);
    }
    if (cost_sum > sum_limit)
        return in.fail_at(in.pos, "custos grandes demais: a soma dos seus valores absolutos passa "
                                  "de 2147483646");
    return true;
}

int relation_code(std::string_view word) {
    if (word == "<=")
        return rel_less_equal;
    if (word == "<")
        return rel_less;
    if (word == "=")
        return rel_equal;
    if (word == ">")
        return rel_greater;
    if (word == ">=")
        return rel_greater_equal;
    return 99;
}

// What row i adds to the magnitude the search can reach, counted as the search will see it:
// "<" and ">" rows get their right-hand side moved one step outward, and "=" rows count twice.
std::int64_t row_weight(const Problem& problem, int i) {
    std::int64_t coefficients = 0;
    for (int j = 1; j <= problem.n; ++j)
        coefficients += abs64(problem.a[i][j]);
    std::int64_t rhs = problem.b[i];
    if (problem.rel[i] == rel_less)
        rhs -= 1;
    if (problem.rel[i] == rel_greater)
        rhs += 1;
    const std::int64_t weight = (rhs < 0 ? -rhs : rhs) + 3 * coefficients;
    return problem.rel[i] == rel_equal ? 2 * weight : weight;
}

bool read_row(Reader& in, Problem& problem, int i, std::int64_t& row_sum) {
    const int n = problem.n;
    auto& row = problem.a[i];
    row[0] = 0;
    for (int j = 1; j <= n; ++j)
        if (!in.read_int(row[j], indexed("o coeficiente a[", i, j),
                         j == n ? Glue::relation : Glue::sign))
            return false;
    const std::size_t word_at = (in.skip_blanks(), in.pos);
    const std::string_view word = in.read_word();
    if (word.empty())
        return in.fail_expected("a relacao da restricao " + std::to_string(i));
    problem.rel[i] = relation_code(word);
    if (problem.rel[i] == 99)
        return in.fail_at(word_at, "relacao [" + std::string(word) + "] invalida na restricao " +
                                       std::to_string(i) + " (use <=, <, =, > ou >=)");
    if (!in.read_int(problem.b[i], indexed("o lado direito b[", i),
                     i == problem.m ? Glue::nothing : Glue::sign))
        return false;
    row_sum += row_weight(problem, i);
    if (row_sum > sum_limit)
        return in.fail_at(in.pos, "coeficientes grandes demais: as somas das restricoes passam de "
                                  "2147483646");
    if (problem.rel[i] == rel_greater_equal) {
        problem.rel[i] = rel_less_equal;
        for (int j = 1; j <= n; ++j)
            row[j] = -row[j];
        problem.b[i] = -problem.b[i];
    }
    return true;
}

} // namespace

ReadResult parse_problem(std::string_view text, Problem& problem) {
    Reader in{text, 0, {}};
    if (!read_header(in, problem))
        return in.result;
    if (problem.n < 1)
        return fail_whole("Numero de variaveis invalido: n = " + std::to_string(problem.n) +
                          " (deve ser pelo menos 1)!\n");
    if (problem.m < 0)
        return fail_whole("Numero de restricoes invalido: m = " + std::to_string(problem.m) +
                          " (nao pode ser negativo)!\n");
    if (!can_hold_items(in, problem))
        return fail_whole(
            "O arquivo dados.txt e curto demais para n = " + std::to_string(problem.n) +
            " e m = " + std::to_string(problem.m) + "!\n");
    if (!allocate_problem(problem))
        return fail_whole(allocation_message);
    if (!read_sense(in, problem))
        return in.result;
    problem.b[0] = 0;
    problem.a[0][0] = 0;
    if (!read_costs(in, problem))
        return in.result;
    std::int64_t row_sum = 0;
    for (int i = 1; i <= problem.m; ++i)
        if (!read_row(in, problem, i, row_sum))
            return in.result;
    problem.c[problem.n + 1] = 0;
    return {};
}

void read_problem(Problem& problem) {
    std::ifstream file("dados.txt", std::ios::binary);
    if (!file)
        stop_run("Nao foi possivel abrir o arquivo dados.txt!\n");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        stop_run("Nao foi possivel ler o arquivo dados.txt!\n");
    const ReadResult result = parse_problem(text, problem);
    if (!result.ok)
        stop_run(result.message);
}

} // namespace zoip

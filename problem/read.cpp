// The reader of dados.txt: the steps of the format over the scanner of scan.hpp. The format is
// that of a formatted read of
//   "n = %d;\nm = %d;"  "%s z = "  n times "%d "  and per row n times "%d ", "%s ", "%d "
// where blanks in a pattern skip any amount of whitespace (also none). Unlike a bare formatted
// read, every item is checked, so a malformed file is rejected with the line it fails on
// instead of leaving fields unset. The file is read as a stream through a window of bounded
// size and each item is judged as it arrives: memory is the record plus the window whatever
// the file holds, and a file that cannot be a data file (/dev/zero, say) is rejected at its
// first byte. The reader never exits, so tests and the fuzzer call it in process;
// read_problem turns its errors into an exit.
#include "problem/problem.hpp"
#include "problem/scan.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace zoip {

const char* const allocation_message = "Nao foi possivel criar o registro de dados!\n";

namespace {

const char* const open_message = "Nao foi possivel abrir o arquivo dados.txt na pasta atual!\n";
const char* const read_message = "Nao foi possivel ler o arquivo dados.txt!\n";
const char* const utf16_message = "O arquivo dados.txt esta em UTF-16: salve-o como texto simples "
                                  "(UTF-8 ou ASCII)!\n";

// The search adds costs, coefficients and right-hand sides in 32 bits with no overflow check,
// and 2147483647 marks "no objective value". The normal form moves a complemented column into
// b[i], so |b'[i]| <= |b[i]| + sum |a[i][j]|; a slack is then within |b[i]| + 2 sum |a[i][j]|,
// the infeasibility test subtracts at most another sum |a[i][j]|, and a branching score adds
// such terms over every row. Costs: every node value and every c[j] + z lies within
// sum |c[j]|. Keeping both totals at or below 2147483646 therefore keeps every sum in range
// and below the marker.
constexpr std::int64_t sum_limit = 2147483646;

std::int64_t abs64(int v) {
    return v < 0 ? -static_cast<std::int64_t>(v) : v;
}

// A file saved as UTF-16 (some editors of Windows offer it as "Unicode"): its byte order mark,
// or a zero byte beside each of the first characters.
bool is_utf16(Scanner& in) {
    const int b0 = in.byte_at(0);
    const int b1 = in.byte_at(1);
    const int b2 = in.byte_at(2);
    const int b3 = in.byte_at(3);
    if ((b0 == 0xff && b1 == 0xfe) || (b0 == 0xfe && b1 == 0xff))
        return true;
    const auto is_char = [](int b) { return b > 0; };
    return (is_char(b0) && b1 == 0 && is_char(b2) && b3 == 0) ||
           (b0 == 0 && is_char(b1) && b2 == 0 && is_char(b3));
}

// A UTF-8 byte order mark, which some editors write at the start of a text file.
void skip_byte_order_mark(Scanner& in) {
    if (in.byte_at(0) == 0xef && in.byte_at(1) == 0xbb && in.byte_at(2) == 0xbf)
        for (int k = 0; k < 3; ++k)
            in.take();
}

bool read_header(Scanner& in, Problem& problem) {
    if (!in.match('n', "'n = ' no inicio do arquivo"))
        return false;
    in.skip_blanks();
    if (!in.match('=', "'=' depois de n") || !in.read_int(problem.n, {"o valor de n"}, Glue::any) ||
        !in.match(';', "';' logo depois do valor de n"))
        return false;
    in.skip_blanks();
    if (!in.match('m', "'m = '"))
        return false;
    in.skip_blanks();
    return in.match('=', "'=' depois de m") &&
           in.read_int(problem.m, {"o valor de m"}, Glue::any) &&
           in.match(';', "';' logo depois do valor de m");
}

// An optional sign and at least one digit, nothing else.
bool is_number(std::string_view word) {
    if (!word.empty() && (word[0] == '+' || word[0] == '-'))
        word.remove_prefix(1);
    return !word.empty() && std::all_of(word.begin(), word.end(), is_digit);
}

// The objective keyword, judged before anything is allocated: -1 for min, +1 for max, 0 when
// the file is rejected.
int read_keyword(Scanner& in, Word& word) {
    in.skip_blanks();
    const int line = in.line;
    in.take_word(word);
    if (word.size == 0) {
        in.fail_expected("a funcao objetivo (min ou max)");
        return 0;
    }
    const std::string_view text = word.text();
    if (text == "min" || text == "MIN")
        return -1;
    if (text == "max" || text == "MAX")
        return +1;
    in.fail_whole("Funcao [" + word.shown() + "] invalida!\n");
    in.result.note =
        "Linha " + std::to_string(line) +
        (is_number(text) ? ": falta a linha da funcao objetivo (min z = ... ou max z = "
                           "...) depois de m!\n"
                         : ": a funcao objetivo comeca com min, max, MIN ou MAX, um "
                           "espaco e z =!\n");
    return 0;
}

// A file of unknown length gets its arrays as its items arrive, each at most doubling and
// never past its final size, so memory follows what the file really holds. With the length
// known the record was allocated whole and these find the room already there.
void room_for_cost(Problem& problem, int j) {
    const std::size_t size = problem.c.size();
    if (static_cast<std::size_t>(j) < size)
        return;
    const std::size_t grown =
        std::min(std::max<std::size_t>(2 * size, 64), static_cast<std::size_t>(problem.n) + 2);
    problem.c.reserve(grown);
    problem.c.resize(grown, 0);
}

// Called only once the n costs are read, so a row is never larger than what came before it.
void room_for_row(Problem& problem, int i) {
    const std::size_t size = problem.a.size();
    if (static_cast<std::size_t>(i) >= size) {
        const std::size_t grown =
            std::min(std::max<std::size_t>(2 * size, 64), static_cast<std::size_t>(problem.m) + 1);
        problem.a.reserve(grown);
        problem.b.reserve(grown);
        problem.rel.reserve(grown);
        problem.slack.reserve(grown);
        problem.a.resize(grown);
        problem.b.resize(grown, 0);
        problem.rel.resize(grown, 0);
        problem.slack.resize(grown, 0);
    }
    auto& row = problem.a[i];
    if (row.size() != static_cast<std::size_t>(problem.n) + 1) {
        row.reserve(static_cast<std::size_t>(problem.n) + 1);
        row.resize(static_cast<std::size_t>(problem.n) + 1, 0);
    }
}

// How the numbers lie on the lines, for the messages of a count that does not match n. A
// file written with the costs and each row on lines of their own has every group of numbers
// (the n costs; a row's n coefficients, relation and right-hand side) start on a new line.
// Where a group starts on the line where the group before it ended, that group's count ran
// late (its line held more numbers than n) or, when it began on an earlier line, early (its
// first line held fewer, and it took the rest from the next line). A group that does not
// start on a line of its own says nothing: its layout is free.
enum class Count { none, costs_over, costs_under, row_over, row_under, after_rhs };

struct Lines {
    int end = 0;      // line of the last item of the group before (the header's, for the costs)
    int first = 0;    // line of the first number of the group being read
    bool own = false; // that group started on a line after `end`
    int group = 0;    // the group being read: 0 the costs, i row i
    Count fault = Count::none; // the first count gone wrong, where the lines tell it
    int fault_line = 0;
    int fault_group = 0;
};

void set_fault(Lines& lines, Count fault, int line, int group) {
    if (lines.fault != Count::none)
        return;
    lines.fault = fault;
    lines.fault_line = line;
    lines.fault_group = group;
}

// The first number of `group` stands on `first_line`: judges the group before it.
void start_group(Lines& lines, int group, int first_line) {
    if (lines.own && first_line == lines.end) {
        const bool costs = lines.group == 0;
        if (lines.first == lines.end)
            set_fault(lines, costs ? Count::costs_over : Count::after_rhs, lines.end, lines.group);
        else
            set_fault(lines, costs ? Count::costs_under : Count::row_under, lines.first,
                      lines.group);
    }
    lines.own = first_line > lines.end;
    lines.first = first_line;
    lines.group = group;
}

bool fail_count(Scanner& in, const Problem& problem, const Lines& lines) {
    const std::string n = "n = " + std::to_string(problem.n);
    const std::string line = std::to_string(lines.fault_line);
    const std::string row = "na restricao " + std::to_string(lines.fault_group);
    const std::string check_costs = " (confira " + n + " e os custos da linha " + line + ")";
    const std::string check_row = " (confira " + n + " e os coeficientes da linha " + line + ")";
    switch (lines.fault) {
    case Count::costs_over:
        return in.fail_at(lines.fault_line, "mais de " + n + " custos nesta linha" + check_costs);
    case Count::costs_under:
        return in.fail_at(lines.fault_line, "menos de " + n + " custos nesta linha" + check_costs);
    case Count::row_over:
        return in.fail_at(lines.fault_line, "mais de " + n + " coeficientes " + row + check_row);
    case Count::row_under:
        return in.fail_at(lines.fault_line, "menos de " + n + " coeficientes " + row + check_row);
    case Count::after_rhs:
        return in.fail_at(lines.fault_line, "numeros a mais depois do lado direito da restricao " +
                                                std::to_string(lines.fault_group) + check_row);
    case Count::none:
        break;
    }
    return false;
}

bool starts_relation(int ch) {
    return ch == '<' || ch == '>' || ch == '=';
}

// Before the j-th number of the group being read: a relation standing there means the count
// ran out early, here or in a group before. True when the file was refused for it.
bool failed_early_end(Scanner& in, const Problem& problem, Lines& lines, int j) {
    in.skip_blanks();
    if (!starts_relation(in.byte_at(0)))
        return false;
    if (j > 1 && lines.own)
        set_fault(lines, lines.group == 0 ? Count::costs_under : Count::row_under, lines.first,
                  lines.group);
    if (lines.fault == Count::none)
        return false; // the number's own message names what stands there
    fail_count(in, problem, lines);
    return true;
}

bool read_costs(Scanner& in, Problem& problem, Lines& lines) {
    std::int64_t cost_sum = 0;
    for (int j = 1; j <= problem.n; ++j) {
        const Glue glue = (problem.m == 0 && j == problem.n) ? Glue::nothing : Glue::sign;
        if (failed_early_end(in, problem, lines, j))
            return false;
        int cost = 0;
        if (!in.read_int(cost, {"o custo c[", j}, glue))
            return false;
        if (j == 1)
            start_group(lines, 0, in.last_line);
        room_for_cost(problem, j);
        problem.c[j] = cost;
        cost_sum += abs64(cost);
    }
    lines.end = in.last_line;
    if (cost_sum > sum_limit)
        return in.fail_at(in.line, "custos grandes demais: a soma dos seus valores absolutos "
                                   "passa de 2147483646");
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

// Where the layout of the lines tells it, the message names the line of the number too many:
// a row that starts on the line of the item before it and goes on to the next line has that
// line's last number as its first; a row that starts a line of its own and holds the number
// on it has the number itself too many.
bool fail_number_for_relation(Scanner& in, const Problem& problem, int i, const Word& number,
                              int item_line, int first_line, int word_line) {
    const std::string row = std::to_string(i);
    const std::string seen = "a restricao " + row + " ja tem " + std::to_string(problem.n) +
                             " coeficientes quando a linha " + std::to_string(word_line) +
                             " traz o numero [" + number.shown() + "] no lugar da relacao";
    if (first_line == item_line && word_line > first_line) {
        const std::string where =
            i == 1 ? "nos custos" : "depois do lado direito da restricao " + std::to_string(i - 1);
        return in.fail_at(first_line, "um numero a mais " + where + ": " + seen);
    }
    if (first_line > item_line && word_line == first_line)
        return in.fail_at(word_line, "um numero a mais na restricao " + row + ": " + seen);
    return in.fail_at(word_line,
                      "um numero a mais nos custos ou na restricao " + row + ": " + seen);
}

// A relation word that is not one of the five. Two slips get a message of their own: a
// relation run together with its right-hand side ("<=5"), and a number where the relation
// belongs. Numbers there with a relation after them are numbers too many before it; without
// one, and with a count gone wrong on an earlier line, the message names that line instead.
bool fail_relation(Scanner& in, const Problem& problem, int i, const Word& word, Lines& lines,
                   int item_line, int word_line) {
    const std::string_view text = word.text();
    const std::string invalid =
        "relacao [" + word.shown() + "] invalida na restricao " + std::to_string(i);
    if (!word.full()) {
        const std::size_t prefix = text.size() >= 2 && relation_code(text.substr(0, 2)) != 99 ? 2
                                   : relation_code(text.substr(0, 1)) != 99                   ? 1
                                                                                              : 0;
        if (prefix > 0 && is_number(text.substr(prefix)))
            return in.fail_at(word_line, invalid + ": falta um espaco em branco entre " +
                                             std::string(text.substr(0, prefix)) + " e " +
                                             std::string(text.substr(prefix)));
        if (is_number(text)) {
            Word after;
            in.read_word(after);
            while (is_number(after.text()) && !after.full()) {
                after = Word{};
                in.read_word(after);
            }
            const bool relation_follows = relation_code(after.text()) != 99;
            if (relation_follows && lines.own && word_line == lines.first)
                set_fault(lines, Count::row_over, word_line, i);
            if (lines.fault != Count::none)
                return fail_count(in, problem, lines);
            if (relation_follows)
                return fail_number_for_relation(in, problem, i, word, item_line, lines.first,
                                                word_line);
        }
    }
    return in.fail_at(word_line, invalid + " (use <=, <, =, > ou >=)");
}

bool read_row(Scanner& in, Problem& problem, int i, std::int64_t& row_sum, Lines& lines) {
    const int n = problem.n;
    room_for_row(problem, i);
    auto& row = problem.a[i];
    row[0] = 0;
    const int item_line = lines.end;
    for (int j = 1; j <= n; ++j) {
        if (failed_early_end(in, problem, lines, j))
            return false;
        if (!in.read_int(row[j], {"o coeficiente a[", i, j}, j == n ? Glue::relation : Glue::sign))
            return false;
        if (j == 1)
            start_group(lines, i, in.last_line);
    }
    in.skip_blanks();
    const int word_line = in.line;
    Word word;
    in.read_word(word);
    if (word.size == 0)
        return in.fail_expected("a relacao da restricao " + std::to_string(i));
    problem.rel[i] = relation_code(word.text());
    if (problem.rel[i] == 99)
        return fail_relation(in, problem, i, word, lines, item_line, word_line);
    if (!in.read_int(problem.b[i], {"o lado direito b[", i},
                     i == problem.m ? Glue::nothing : Glue::sign))
        return false;
    lines.end = in.last_line;
    row_sum += row_weight(problem, i);
    if (row_sum > sum_limit)
        return in.fail_at(in.line, "coeficientes grandes demais: as somas das restricoes passam "
                                   "de 2147483646");
    if (problem.rel[i] == rel_greater_equal) {
        problem.rel[i] = rel_less_equal;
        for (int j = 1; j <= n; ++j)
            row[j] = -row[j];
        problem.b[i] = -problem.b[i];
    }
    return true;
}

// After the header each of the n + m(n + 2) items but the first takes at least two bytes: one
// of its own and the blank or sign before it. The one exception is a one-character relation
// word glued to the coefficient before it ("1<"), one byte per row. A shorter file cannot hold
// them.
bool can_hold_items(const Problem& problem, std::uint64_t rest) {
    const auto n = static_cast<std::uint64_t>(problem.n);
    const auto m = static_cast<std::uint64_t>(problem.m);
    const std::uint64_t items = n + m * (n + 2);
    return rest + 1 + m >= 2 * items;
}

bool fail_short(Scanner& in, const Problem& problem) {
    return in.fail_whole("O arquivo dados.txt e curto demais para n = " +
                         std::to_string(problem.n) + " e m = " + std::to_string(problem.m) + "!\n");
}

// What follows the keyword: "z =", the costs and the rows.
bool read_items(Scanner& in, Problem& problem, int sense, const Word& keyword, int header_line) {
    room_for_cost(problem, 0);
    problem.c[0] = sense;
    in.skip_blanks();
    if (!in.match('z', "'z =' depois de " + keyword.shown()))
        return false;
    in.skip_blanks();
    if (!in.match('=', "'=' depois de z"))
        return false;
    Lines lines;
    lines.end = header_line;
    if (!read_costs(in, problem, lines))
        return false;
    room_for_row(problem, 0);
    problem.b[0] = 0;
    problem.a[0][0] = 0;
    std::int64_t row_sum = 0;
    for (int i = 1; i <= problem.m; ++i)
        if (!read_row(in, problem, i, row_sum, lines))
            return false;
    room_for_cost(problem, problem.n + 1);
    problem.c[problem.n + 1] = 0;
    return true;
}

// The steps of reading, in the order of the file. The keyword is judged before the length of
// the file is, and both before anything is allocated. `size` is the file's length, or -1.
bool read_model(Scanner& in, Problem& problem, long long size) {
    if (is_utf16(in))
        return in.fail_whole(utf16_message);
    skip_byte_order_mark(in);
    if (!read_header(in, problem))
        return false;
    const int header_line = in.last_line;
    if (problem.n < 1)
        return in.fail_whole("Numero de variaveis invalido: n = " + std::to_string(problem.n) +
                             " (deve ser pelo menos 1)!\n");
    if (problem.m < 0)
        return in.fail_whole("Numero de restricoes invalido: m = " + std::to_string(problem.m) +
                             " (nao pode ser negativo)!\n");
    const std::uint64_t header_end = in.taken;
    Word keyword;
    const int sense = read_keyword(in, keyword);
    if (sense == 0)
        return false;
    if (size >= 0) {
        if (!can_hold_items(problem, static_cast<std::uint64_t>(size) - header_end))
            return fail_short(in, problem);
        if (!allocate_problem(problem)) {
            in.result = out_of_memory();
            return false;
        }
    }
    if (read_items(in, problem, sense, keyword, header_line))
        return true;
    // A file of unknown length that ended before its header's items is too short for them, as
    // one of known length is found to be at once.
    if (size < 0 && in.failed_at_end && !can_hold_items(problem, in.taken - header_end))
        return fail_short(in, problem);
    return false;
}

// Whether a whole row follows, as read_row would read it: n numbers, a relation word, a number.
bool reads_whole_row(Scanner& in, int n) {
    int value = 0;
    for (int j = 1; j <= n; ++j)
        if (!in.read_int(value, {"o coeficiente a["}, j == n ? Glue::relation : Glue::sign))
            return false;
    Word word;
    in.read_word(word);
    return relation_code(word.text()) != 99 &&
           in.read_int(value, {"o lado direito b["}, Glue::sign);
}

// What follows the last item is ignored, but a whole row there is a row the header's m left
// out: the file is accepted as the format reads it, with a warning that names the row's line.
void note_rows_past_m(Scanner& in, const Problem& problem) {
    in.skip_blanks();
    const int line = in.line;
    const bool whole_row = reads_whole_row(in, problem.n);
    in.result = {};
    if (!whole_row)
        return;
    in.result.rows_past_m_line = line;
    in.result.note =
        "Linha " + std::to_string(line) +
        ": aviso: o arquivo tem mais restricoes do que m = " + std::to_string(problem.m) +
        "; as que vem a partir desta linha nao foram "
        "lidas (confira m)!\n";
}

ReadResult read_with(Scanner& in, Problem& problem, long long size) {
    try {
        if (read_model(in, problem, size))
            note_rows_past_m(in, problem);
    } catch (const std::bad_alloc&) {
        in.result = out_of_memory();
    } catch (const std::length_error&) {
        in.result = out_of_memory();
    }
    if (in.read_failed) {
        in.result.ok = false;
        in.result.out_of_memory = false;
        try {
            in.result.message = read_message;
        } catch (const std::bad_alloc&) {
            in.result = out_of_memory();
        }
    }
    if (!in.result.ok)
        free_problem(problem);
    return std::move(in.result);
}

} // namespace

ReadResult read_data(std::FILE* file, long long size, Problem& problem, std::size_t window) {
    char buffer[largest_window];
    Scanner in;
    in.file = file;
    in.buffer = buffer;
    in.window = std::clamp(window, smallest_window, largest_window);
    in.next = buffer;
    in.end = buffer;
    in.file_ended = false;
    return read_with(in, problem, size);
}

ReadResult parse_problem(std::string_view text, Problem& problem) {
    Scanner in;
    in.next = text.data();
    in.end = text.data() + text.size();
    return read_with(in, problem, static_cast<long long>(text.size()));
}

void read_problem(Problem& problem) {
    std::FILE* file = std::fopen("dados.txt", "rb");
    if (file == nullptr)
        stop_run(open_message);
    // The length of a regular file is known before it is read, so a header it cannot hold is
    // refused before anything is allocated; a pipe or a device is judged as it arrives.
    long long size = -1;
    std::error_code error;
    const std::filesystem::path path("dados.txt");
    if (std::filesystem::is_regular_file(path, error)) {
        const std::uintmax_t length = std::filesystem::file_size(path, error);
        if (!error)
            size = static_cast<long long>(length);
    }
    const ReadResult result = read_data(file, size, problem);
    if (result.out_of_memory)
        stop_run(allocation_message);
    if (!result.ok)
        stop_run(result.message.c_str(), result.note.c_str());
    std::fputs(result.note.c_str(), stderr);
}

} // namespace zoip

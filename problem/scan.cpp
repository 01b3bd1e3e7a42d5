// The scanner's window, its messages and its numbers. The window holds at most a fixed number
// of bytes, so no file can make the reader hold more than that beyond the record; no step looks
// more than a few bytes ahead, and a word is kept only as far as a message shows it.
#include "problem/scan.hpp"

#include <cstring>

namespace zoip {

namespace {

// Whether `ch` may stand right after a number read with `glue`.
bool may_follow(int ch, Glue glue) {
    return ch == end_of_file || is_blank(ch) || glue == Glue::any ||
           (glue == Glue::sign && (ch == '+' || ch == '-')) ||
           (glue == Glue::relation && (ch == '<' || ch == '>' || ch == '='));
}

enum class Fraction { none, decimal, broken };

// Takes the digits of a decimal fraction after `number`: "2.5" or "2,5" that ends where a
// number may end is a number of another kind, not a slip of the keyboard.
Fraction take_fraction(Scanner& in, Word& number, Glue glue) {
    const int mark = in.byte_at(0);
    if ((mark != '.' && mark != ',') || !is_digit(in.byte_at(1)))
        return Fraction::none;
    number.add(in.take());
    while (is_digit(in.byte_at(0)) && !number.full())
        number.add(in.take());
    const int after = in.byte_at(0);
    const bool ends = glue == Glue::any ? (after == ';' || after == end_of_file || is_blank(after))
                                        : may_follow(after, glue);
    return ends && !number.full() ? Fraction::decimal : Fraction::broken;
}

// A term written with its variable, as in "3x1": digits, then x and the variable's number.
bool is_term_with_variable(std::string_view word) {
    if (!word.empty() && (word[0] == '+' || word[0] == '-'))
        word.remove_prefix(1);
    std::size_t k = 0;
    while (k < word.size() && is_digit(word[k]))
        ++k;
    if (k == 0 || k + 1 >= word.size() || (word[k] != 'x' && word[k] != 'X'))
        return false;
    for (++k; k < word.size(); ++k)
        if (!is_digit(word[k]))
            return false;
    return true;
}

} // namespace

std::string Word::shown() const {
    std::string word;
    for (std::size_t k = 0; k < size && k < shown_max; ++k) {
        const unsigned char ch = static_cast<unsigned char>(bytes[k]);
        word += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
    }
    if (size > shown_max)
        word += "...";
    return word;
}

std::string Item::text() const {
    std::string out = name;
    if (i >= 0) {
        out += std::to_string(i);
        out += ']';
    }
    if (j >= 0) {
        out += '[';
        out += std::to_string(j);
        out += ']';
    }
    return out;
}

void Scanner::refill() {
    const std::size_t kept = static_cast<std::size_t>(end - next);
    if (kept > 0 && next != buffer)
        std::memmove(buffer, next, kept);
    next = buffer;
    end = buffer + kept;
    while (!file_ended && static_cast<std::size_t>(end - buffer) <= lookahead) {
        const std::size_t filled = static_cast<std::size_t>(end - buffer);
        const std::size_t got = std::fread(buffer + filled, 1, window - filled, file);
        end += got;
        if (got == 0) {
            file_ended = true;
            read_failed = std::ferror(file) != 0;
        }
    }
}

void Scanner::take_word(Word& word) {
    for (int ch = byte_at(0); ch != end_of_file && !is_blank(ch) && !word.full(); ch = byte_at(0))
        word.add(take());
}

bool Scanner::fail_at(int at_line, const std::string& what) {
    result = refused("Linha " + std::to_string(at_line) + ": " + what + "!\n");
    return false;
}

bool Scanner::fail_whole(const std::string& message) {
    result = refused(message);
    return false;
}

// At the end the line named is the last one of the file, not the empty one after its final
// line break. Only a literal of a pattern can meet a blank here; a message naming it "[]"
// would say nothing, so the blank is named instead.
bool Scanner::fail_expected(const std::string& what) {
    const int ch = byte_at(0);
    if (ch == end_of_file) {
        failed_at_end = true;
        return fail_at(last_line, "esperado " + what + ", mas o arquivo terminou");
    }
    if (ch == '\n' || ch == '\r')
        return fail_at(line, "esperado " + what + ", encontrado o fim da linha");
    if (is_blank(ch))
        return fail_at(line, "esperado " + what + ", encontrado um espaco em branco");
    const int at_line = line;
    Word word;
    take_word(word);
    return fail_at(at_line, "esperado " + what + ", encontrado [" + word.shown() + "]");
}

bool Scanner::match(char ch, const std::string& what) {
    if (byte_at(0) != static_cast<unsigned char>(ch))
        return fail_expected(what);
    take();
    return true;
}

bool Scanner::read_int(int& value, const Item& what, Glue glue) {
    // Past this the value is out of range whatever digits follow.
    constexpr std::int64_t magnitude_cap = std::int64_t{1} << 32;
    skip_blanks();
    const int at_line = line;
    const int first = byte_at(0);
    const bool has_sign = first == '+' || first == '-';
    if (!is_digit(byte_at(has_sign ? 1 : 0)))
        return fail_expected(what.text());
    Word number;
    if (has_sign)
        number.add(take());
    std::int64_t magnitude = 0;
    while (is_digit(byte_at(0))) {
        if (magnitude > magnitude_cap && number.full())
            break; // out of range and longer than shown: the rest changes nothing
        const int digit = take();
        number.add(digit);
        if (magnitude <= magnitude_cap)
            magnitude = magnitude * 10 + (digit - '0');
    }
    const bool negative = first == '-';
    if (magnitude > 2147483647 + static_cast<std::int64_t>(negative))
        return fail_at(at_line, "numero fora do intervalo de 32 bits [" + number.shown() + "]");
    const Fraction fraction = take_fraction(*this, number, glue);
    if (fraction == Fraction::decimal)
        return fail_at(at_line, "numero mal formado [" + number.shown() +
                                    "] (so numeros inteiros sao aceitos)");
    if (fraction == Fraction::broken || !may_follow(byte_at(0), glue)) {
        take_word(number);
        const char* const advice = is_term_with_variable(number.text())
                                       ? " (escreva so os numeros, sem os nomes das variaveis)"
                                       : "";
        return fail_at(at_line, "numero mal formado [" + number.shown() + "]" + advice);
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

} // namespace zoip

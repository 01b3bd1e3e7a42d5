// The scanner under the reader of dados.txt: a window of bounded size over the file, the line
// count, and the pieces of the format (blanks, literal characters, words, 32-bit numbers) with
// the messages that name them. It knows nothing of what the pieces mean; read.cpp does.
#pragma once

#include "problem/problem.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace zoip {

// A word quoted in a message shows at most this many bytes, then "...".
inline constexpr std::size_t shown_max = 40;

// The most bytes past the next one that a step looks at before taking them, and the sizes a
// window may have.
inline constexpr std::size_t lookahead = 4;
inline constexpr std::size_t smallest_window = 64;
inline constexpr std::size_t largest_window = 1 << 16;

inline constexpr int end_of_file = -1;

// The results of a refused file and of a record that could not be made.
inline ReadResult refused(std::string message) {
    ReadResult result;
    result.ok = false;
    result.message = std::move(message);
    return result;
}

inline ReadResult out_of_memory() {
    ReadResult result;
    result.ok = false;
    result.out_of_memory = true;
    return result;
}

inline bool is_blank(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

inline bool is_digit(int ch) {
    return ch >= '0' && ch <= '9';
}

// The first bytes of a word: enough to compare it with the words of the format and to show
// it in a message, however long the word is in the file.
struct Word {
    char bytes[shown_max + 1];
    std::size_t size = 0; // bytes kept; shown_max + 1 means "longer than shown"

    void add(int ch) {
        if (size < sizeof bytes)
            bytes[size++] = static_cast<char>(ch);
    }
    bool full() const { return size == sizeof bytes; }
    std::string_view text() const { return {bytes, size}; }

    // Printable ASCII as it is, any other byte as '?', cut after shown_max bytes: a hostile
    // file must not write terminal control codes or an endless line.
    std::string shown() const;
};

// The number a read expects, as its message names it: "o custo c[2]". The text is made only
// when the number is missing, so reading a file builds no text per item.
struct Item {
    const char* name; // "o custo c[" or, without an index, "o valor de n"
    long long i = -1; // first index, when there is one
    long long j = -1; // second index, when there is one

    std::string text() const;
};

// What may stand directly after a number without a blank between them.
enum class Glue {
    sign,     // another number run together by its sign: "1-1"
    relation, // the last coefficient of a row glued to its relation word: "1>="
    nothing,  // the last number of the file
    any       // the caller matches what follows (the semicolons of the header)
};

struct Scanner {
    // The window: bytes [next, end) are read and not yet taken. With no file the whole text
    // is in the window from the start.
    std::FILE* file = nullptr;
    char* buffer = nullptr;
    std::size_t window = 0;
    const char* next = nullptr;
    const char* end = nullptr;
    bool file_ended = true;
    bool read_failed = false; // the file could not be read to its end

    std::uint64_t taken = 0;    // bytes taken so far
    int line = 1;               // line of the next byte
    int last_line = 1;          // line of the last byte taken
    bool failed_at_end = false; // the failure was a piece missing at the end of the file
    ReadResult result;

    // Moves what is left of the window to its start and reads after it.
    void refill();

    // The byte `k` places after the next one (k <= lookahead), or end_of_file.
    int byte_at(std::size_t k) {
        if (static_cast<std::size_t>(end - next) <= k && !file_ended)
            refill();
        return static_cast<std::size_t>(end - next) > k ? static_cast<unsigned char>(next[k])
                                                        : end_of_file;
    }

    // Takes the next byte. A line ends with LF, with CR LF (counted once) or with a lone CR.
    int take() {
        const int ch = static_cast<unsigned char>(*next++);
        ++taken;
        last_line = line;
        if (ch == '\n' || (ch == '\r' && byte_at(0) != '\n'))
            ++line;
        return ch;
    }

    void skip_blanks() {
        while (is_blank(byte_at(0)))
            take();
    }

    // Takes bytes up to the next blank into `word` (what is past its kept bytes stays).
    void take_word(Word& word);

    // "%s": blanks, then the word up to the next blank or the end. Empty at the end.
    void read_word(Word& word) {
        skip_blanks();
        take_word(word);
    }

    // The messages: "Linha L: <what>!" and a message of its own. Both return false.
    bool fail_at(int at_line, const std::string& what);
    bool fail_whole(const std::string& message);

    // "esperado <what>, ..." naming what stands at the next byte instead.
    bool fail_expected(const std::string& what);

    // A literal character of a pattern: no blank is skipped before it.
    bool match(char ch, const std::string& what);

    // "%d": blanks, an optional sign, at least one digit; the value must fit in 32 bits.
    bool read_int(int& value, const Item& what, Glue glue);
};

} // namespace zoip

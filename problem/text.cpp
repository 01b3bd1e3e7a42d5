// The buffer of a text and the sink of standard output. Numbers are written with to_chars, so
// no locale is ever set up: the digits are those of the "C" locale, which is the only one a
// C++ stream of this program ever had.
#include "problem/text.hpp"

#include <charconv>
#include <cstdio>

namespace zoip {

namespace {

void hand_over(Text& text) {
    if (text.size > 0)
        text.sink.write(text.sink.target, text.bytes, text.size);
    text.size = 0;
}

void write_file(void* target, const char* bytes, std::size_t size) {
    std::FILE* const file = static_cast<std::FILE*>(target);
    if (!std::ferror(file))
        std::fwrite(bytes, 1, size, file);
}

void flush_file(void* target) {
    std::fflush(static_cast<std::FILE*>(target));
}

} // namespace

void put(Text& text, std::string_view piece) {
    while (!piece.empty()) {
        if (text.size == sizeof text.bytes)
            hand_over(text);
        const std::size_t room = sizeof text.bytes - text.size;
        const std::size_t taken = piece.size() < room ? piece.size() : room;
        piece.copy(text.bytes + text.size, taken);
        text.size += taken;
        piece.remove_prefix(taken);
    }
}

void put(Text& text, char ch) {
    if (text.size == sizeof text.bytes)
        hand_over(text);
    text.bytes[text.size++] = ch;
}

void put_number(Text& text, long long value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    put(text, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

void flush_text(Text& text) {
    hand_over(text);
    text.sink.flush(text.sink.target);
}

TextSink file_output(std::FILE* file) {
    return {write_file, flush_file, file};
}

TextSink standard_output() {
    return file_output(stdout);
}

} // namespace zoip

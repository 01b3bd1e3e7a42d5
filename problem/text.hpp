// The texts of a run, put together in a small buffer of fixed size and handed to a sink piece
// by piece. The program's sink is standard output through C's stdio, which needs none of the
// start-up of the C++ streams (their objects and the locale are most of what a run on a small
// file costs); the library's callers hand a C++ stream (text_stream.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace zoip {

// Where the bytes go: `write` takes every piece in order, `flush` pushes them to the device.
struct TextSink {
    void (*write)(void* target, const char* bytes, std::size_t size) = nullptr;
    void (*flush)(void* target) = nullptr;
    void* target = nullptr;
};

// A text being written: the bytes not yet handed to the sink.
struct Text {
    TextSink sink;
    std::size_t size = 0; // bytes held in `bytes`
    char bytes[512];
};

// --- in 'text.cpp'

// Appends to the text; a full buffer goes to the sink first.
void put(Text& text, std::string_view piece);
void put(Text& text, char ch);

// Appends the decimal digits of `value`, with '-' when negative (as a C++ stream writes an int).
void put_number(Text& text, long long value);

// Hands the bytes held to the sink, then flushes the sink.
void flush_text(Text& text);

// A stdio stream. Once an operation on it has failed, nothing more is written, as a C++ stream
// stops writing once it has gone bad; for standard output finish_run then reports the loss.
TextSink file_output(std::FILE* file);

// file_output(stdout): what the program prints through.
TextSink standard_output();

// --- in 'text_stream.cpp'

// std::cout, where the tests and zoip-explain can catch what is printed.
TextSink console_stream();

// Writes `message` to std::cout: the trace build's messages, which its tests catch there.
void print_to_console(const char* message);

} // namespace zoip

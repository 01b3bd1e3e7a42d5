// The console as a C++ stream, in a file of its own: a program that never names it links none
// of the C++ streams and skips their start-up (the program itself writes through stdio).
#include "problem/text.hpp"

#include <iostream>

namespace zoip {

namespace {

void write_stream(void* target, const char* bytes, std::size_t size) {
    static_cast<std::ostream*>(target)->write(bytes, static_cast<std::streamsize>(size));
}

void flush_stream(void* target) {
    static_cast<std::ostream*>(target)->flush();
}

} // namespace

TextSink console_stream() {
    return {write_stream, flush_stream, &std::cout};
}

void print_to_console(const char* message) {
    std::cout << message;
}

} // namespace zoip

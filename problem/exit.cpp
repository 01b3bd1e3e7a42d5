// The ways out of a run. Every run ends through finish_run, which makes sure that what was
// written reached standard output before the final wait; every error exit goes through
// stop_run. Neither allocates, so they also serve a run that has run out of memory.
#include "problem/problem.hpp"
#include "problem/text.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace zoip {

namespace {

// Standard output is gone when this is needed, so it goes to standard error.
const char* const write_error_message = "Nao foi possivel escrever a saida do programa!\n";

// The wait's prompt. It goes to standard error, whose bytes nobody compares, and only when a
// person types at a terminal: a script's input (a file, a pipe, /dev/null) gets none.
const char* const key_prompt = "(tecle Enter para sair)\n";

} // namespace

void wait_for_key() {
    std::fflush(stdout);
    if (isatty(STDIN_FILENO) == 1)
        std::fputs(key_prompt, stderr);
    std::getchar();
}

void stop_if_output_lost() {
    if (std::ferror(stdout))
        std::exit(finish_run(1));
}

int finish_run(int status) {
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written) {
        std::fputs(write_error_message, stderr);
        status = 1;
    }
    wait_for_key();
    return status;
}

void stop_run(const char* message, const char* note) {
    Text out;
    out.sink = standard_output();
    put(out, message);
    flush_text(out);
    if (note != nullptr && *note != '\0')
        std::fputs(note, stderr);
    std::exit(finish_run(1));
}

} // namespace zoip

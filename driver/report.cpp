// The result block. It goes to the sink given (the program's standard output, or the console
// stream of the tests and zoip-explain) and is flushed there; the run's end (finish_run)
// checks that all of it was written before the wait.
#include "driver/report.hpp"
#include "problem/problem.hpp"
#include "problem/text.hpp"
#include "solver/solver.hpp"

namespace zoip {

void print_result(const Problem& problem, const Solution& incumbent, TextSink sink) {
    Text out;
    out.sink = sink;
    put(out, "\n\n[Resultado]\n");
    if (incumbent.z == no_value) {
        put(out, " O problema nao tem solucao!\n");
        flush_text(out);
        return;
    }
    put(out, " A solucao otima e X = [ ");
    for (int j = 1; j <= problem.n; ++j) {
        put_number(out, incumbent.x_given[j]);
        put(out, ' ');
    }
    put(out, "]   Z = ");
    put_number(out, reported_value(problem, incumbent));
    put(out, '\n');
    flush_text(out);
}

} // namespace zoip

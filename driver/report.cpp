// The result report. Output goes to standard output only; the run's end (finish_run) flushes
// it before the wait, so that a console shows all of it while it waits.
#include "driver/report.hpp"
#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <iostream>

namespace zoip {

void print_result(const Problem& problem, const Solution& incumbent) {
    std::ostream& out = std::cout;
    out << "\n\n[Resultado]\n";
    if (incumbent.z == no_value) {
        out << " O problema nao tem solucao!\n";
        return;
    }
    out << " A solucao otima e X = [ ";
    for (int j = 1; j <= problem.n; ++j)
        out << incumbent.x_given[j] << ' ';
    out << "]   Z = " << reported_value(problem, incumbent) << '\n';
}

} // namespace zoip

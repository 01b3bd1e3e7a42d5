// The result report and the exits of a run. Output goes to standard output only, flushed
// before the wait so that a console shows all of it while it waits.
#include "driver/report.hpp"
#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <cstdlib>
#include <iostream>

namespace zoip {

void wait_for_key() {
    std::cout.flush();
    std::cin.get();
}

void stop_run(const std::string& message) {
    std::cout << message;
    wait_for_key();
    std::exit(1);
}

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

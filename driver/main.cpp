// zoip: reads one 0-1 program from dados.txt, echoes it, finds its optimum by implicit
// enumeration and prints the optimal assignment. The run is one fixed sequence of steps.
#include "driver/report.hpp"
#include "driver/status.hpp"
#include "problem/problem.hpp"
#include "solver/solver.hpp"

#include <new>
#include <stdexcept>

namespace {

// Memory ran out: what was allocated is released first, so that the message and the wait
// find memory to work with.
[[noreturn]] void stop_out_of_memory(zoip::Problem& problem, zoip::Solution& node,
                                     zoip::Solution& incumbent) {
    zoip::free_problem(problem);
    zoip::free_solution(node);
    zoip::free_solution(incumbent);
    zoip::stop_run(zoip::allocation_message);
}

} // namespace

int main() {
    using namespace zoip;
    Problem problem;
    Solution node;
    Solution incumbent;
    StatusLine status;

    // Each step reports a failed allocation of its own; the handler is the net for any other
    // allocation a library call makes on the way.
    try {
        read_problem(problem);
        if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent))
            stop_out_of_memory(problem, node, incumbent);
        print_problem(problem, standard_output());
        stop_if_output_lost();
        start_status(problem, status);
        const bool is_solved = solve_problem(problem, node, incumbent, program_method, nullptr,
                                             nullptr, status_progress(status));
        end_status(status);
        if (!is_solved)
            stop_out_of_memory(problem, node, incumbent);
        print_result(problem, incumbent, standard_output());
    } catch (const std::bad_alloc&) {
        end_status(status);
        stop_out_of_memory(problem, node, incumbent);
    } catch (const std::length_error&) {
        end_status(status);
        stop_out_of_memory(problem, node, incumbent);
    }
    free_problem(problem);
    free_solution(node);
    free_solution(incumbent);
    return finish_run(0);
}

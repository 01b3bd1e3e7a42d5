// zoip: reads one 0-1 program from dados.txt, echoes it, finds its optimum by implicit
// enumeration and prints the optimal assignment. The run is one fixed sequence of steps.
#include "driver/report.hpp"
#include "problem/problem.hpp"
#include "solver/solver.hpp"

int main() {
    using namespace zoip;
    Problem problem;
    Solution node;
    Solution incumbent;

    read_problem(problem);
    if (!allocate_solution(problem, node) || !allocate_solution(problem, incumbent))
        stop_run(allocation_message);
    print_problem(problem);
    if (!solve_problem(problem, node, incumbent))
        stop_run(allocation_message);
    print_result(problem, incumbent);
    free_problem(problem);
    free_solution(node);
    free_solution(incumbent);
    wait_for_key();
    return 0;
}

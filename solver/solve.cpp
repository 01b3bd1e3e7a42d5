// The solver's steps in the order of a run, between the echo and the report. The echo shows
// every row as read, so the conversion of "<", "=" and ">" rows happens here, after it.
#include "solver/solver.hpp"

namespace zoip {

bool solve_problem(Problem& problem, Solution& node, Solution& incumbent) {
    if (!convert_to_less_equal(problem))
        return false;
    normalise_sense(problem);
    reset_solution(problem, node);
    reset_solution(problem, incumbent);
    complement_negative_costs(problem, node, incumbent);
    search(problem, node, incumbent);
    to_given_variables(problem, incumbent);
    return true;
}

} // namespace zoip

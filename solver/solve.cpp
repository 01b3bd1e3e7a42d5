// The solver's steps in the order of a run, between the echo and the report. The echo shows
// every row as read, so the conversion of "<", "=" and ">" rows happens here, after it. The
// trace build runs the textbook search, whose messages are those of its three tests.
#include "solver/pipeline/pipeline.hpp"

namespace zoip {

bool bring_to_normal_form(Problem& problem, Solution& node, Solution& incumbent) {
    if (!convert_to_less_equal(problem))
        return false;
    normalise_sense(problem);
    reset_solution(problem, node);
    reset_solution(problem, incumbent);
    complement_negative_costs(problem, node, incumbent);
    return true;
}

bool solve_problem(Problem& problem, Solution& node, Solution& incumbent, Method method,
                   SearchObserver* observer, PipelineStats* stats, Progress* progress) {
    if (!bring_to_normal_form(problem, node, incumbent))
        return false;
    if (method == Method::textbook && observer != nullptr) {
        search(problem, node, incumbent, *observer);
    } else if (method == Method::textbook) {
        search(problem, node, incumbent);
    } else if (method == Method::pipeline && observer == nullptr) {
        PipelineStats own;
        if (!run_pipeline(problem, node, incumbent, stats != nullptr ? *stats : own, {}, progress))
            return false;
    } else {
        Workspace work;
        if (!allocate_workspace(problem, work))
            return false;
        if (observer != nullptr)
            fast_search(problem, node, incumbent, work, *observer);
        else
            fast_search(problem, node, incumbent, work);
        free_workspace(work);
    }
    to_given_variables(problem, incumbent);
    return true;
}

} // namespace zoip

// The recorder: what the search tells its observer, kept as the tree of the first nodes and
// the counts of the subtrees past them. The search is depth first, so the first nodes in the
// order evaluated hold every ancestor of theirs, and each subtree past the cap is evaluated in
// one stretch: counting it needs the record of the current path only.
#include "explain/explain.hpp"

namespace zoip::explain {

namespace {

// 0-terminated list of at most n entries, as the branching step leaves it.
std::vector<int> listed(const std::vector<int>& list) {
    std::vector<int> out;
    for (const int j : list) {
        if (j == 0)
            break;
        out.push_back(j);
    }
    return out;
}

// The row the infeasibility test found: the first one whose slack, with every unfixed variable
// of negative coefficient set to 1, stays negative.
void find_violated_row(const Problem& problem, const Solution& node, NodeRecord& record) {
    for (int i = 1; i <= problem.m; ++i) {
        int d = 0;
        for (int j = 1; j <= problem.n; ++j)
            if (is_unfixed(node, j) && problem.a[i][j] < 0)
                d += problem.a[i][j];
        if (problem.slack[i] - d < 0) {
            record.violated_row = i;
            record.row_help = d;
            return;
        }
    }
}

} // namespace

const char* fathom_name(Fathom fathom) {
    switch (fathom) {
    case Fathom::feasible:
        return "solucao viavel";
    case Fathom::cost_bound:
        return "todos os descendentes pioram a solucao";
    case Fathom::infeasible:
        return "existe i";
    case Fathom::improving_rows:
        return "linhas de melhora";
    case Fathom::row_repair:
        return "reparo de linha";
    case Fathom::surrogate:
        return "substituta";
    case Fathom::propagation:
        return "propagacao";
    case Fathom::oracle:
        return "provador";
    case Fathom::open:
        break;
    }
    return "aberto";
}

const char* no_candidate_name() {
    return "sem candidato";
}

const char* no_descendant_name() {
    return "nao ha descendentes";
}

Recorder::Recorder(Recording& recording, long long limit, bool is_fast) : recording_(recording) {
    recording_ = Recording{};
    recording_.limit = limit < 1 ? 1 : limit;
    recording_.is_fast = is_fast;
}

void Recorder::start(const Problem& problem, const Solution& node) {
    recording_.n = problem.n;
    recording_.m = problem.m;
    recording_.complemented = node.complemented;
    recording_.cost.assign(problem.c.begin(), problem.c.begin() + problem.n + 2);
    recording_.rows.assign(problem.a.begin(), problem.a.begin() + problem.m + 1);
    recording_.rhs.assign(problem.b.begin(), problem.b.begin() + problem.m + 1);
    on_path_.assign(problem.n + 1, -1);
    if (recording_.is_fast)
        allocate_solution(problem, lists_);
    is_started_ = true;
}

void Recorder::evaluated(const Problem& problem, const Solution& node, const Solution& incumbent,
                         bool is_leaf) {
    if (!is_started_)
        start(problem, node);
    ++recording_.evaluated;
    const bool is_new_incumbent = incumbent.z < best_z_;
    const int before = best_z_;
    best_z_ = incumbent.z;
    if (is_new_incumbent)
        recording_.last_incumbent_number = recording_.evaluated;
    const int depth = node.depth;
    const int entry = depth > 0 ? node.path[depth - 1] : 0;
    if (static_cast<long long>(recording_.nodes.size()) < recording_.limit) {
        on_path_[depth] = static_cast<int>(recording_.nodes.size());
        keep(problem, node, incumbent, is_leaf, is_new_incumbent);
        recording_.nodes.back().incumbent_before = before;
    } else {
        on_path_[depth] = -1;
        count_left_out(depth, entry, is_new_incumbent);
    }
}

void Recorder::keep(const Problem& problem, const Solution& node, const Solution& incumbent,
                    bool is_leaf, bool is_new_incumbent) {
    const int depth = node.depth;
    NodeRecord record;
    record.parent = depth > 0 ? on_path_[depth - 1] : -1;
    record.entry = depth > 0 ? node.path[depth - 1] : 0;
    record.number = recording_.evaluated;
    record.path.assign(node.path.begin(), node.path.begin() + depth);
    record.x = node.x;
    record.z = node.z;
    record.slack.assign(problem.slack.begin(), problem.slack.begin() + problem.m + 1);
    record.fathomed_by = node.fathomed_by;
    record.is_leaf = is_leaf;
    record.is_new_incumbent = is_new_incumbent;
    record.incumbent_z = incumbent.z;
    for (int j = 1; j <= problem.n && !record.has_unfixed; ++j)
        record.has_unfixed = is_unfixed(node, j);
    if (node.fathomed_by == Fathom::infeasible)
        find_violated_row(problem, node, record);
    if (node.fathomed_by == Fathom::open) {
        // The fast search chooses without the lists; the textbook step gives them, and the
        // same choice.
        const Solution* lists = &node;
        if (recording_.is_fast) {
            lists_.x = node.x;
            lists_.is_free = node.is_free;
            lists_.z = node.z;
            build_candidates(problem, lists_, incumbent);
            choose_variable(problem, lists_);
            lists = &lists_;
        }
        record.candidates = listed(lists->candidates);
        for (const int j : record.candidates)
            record.score.push_back(lists->score[j - 1]);
        record.worse_set = listed(lists->worse_set);
        record.useless_set = listed(lists->useless_set);
        record.chosen = is_leaf ? 0 : node.chosen;
    }
    if (is_new_incumbent) {
        recording_.last_incumbent = static_cast<int>(recording_.nodes.size());
        recording_.last_incumbent_box = -1;
    }
    recording_.nodes.push_back(std::move(record));
}

void Recorder::count_left_out(int depth, int entry, bool is_new_incumbent) {
    auto& boxes = recording_.left_out;
    if (on_path_[depth - 1] >= 0)
        boxes.push_back({on_path_[depth - 1], entry, 0, recording_.evaluated});
    ++boxes.back().count;
    if (is_new_incumbent) {
        recording_.last_incumbent = -1;
        recording_.last_incumbent_box = static_cast<int>(boxes.size()) - 1;
    }
}

void Recorder::stepped_forward(const Solution& /*node*/) {
    ++recording_.forward_steps;
}

void Recorder::backtracked(const Solution& /*node*/) {
    ++recording_.backtracks;
}

} // namespace zoip::explain

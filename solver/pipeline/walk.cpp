// The walk from the root to the textbook's first leaf of the proven optimum value z*. Every
// node it stands on holds a point of value z* among its completions (the root does, z* being
// proven), so the textbook search entered there with any incumbent value above z* reaches its
// first leaf of value z* inside it (solver/ORDER.md, "The walk"). At such a node the walk takes
// the textbook's own choice j with the incumbent value z* + 1 (chosen_on_columns: the same
// choice, read from the sparse columns) and goes where that leaf lies: into
// N + j when N + j holds a point of value z* (the textbook explores it first), else into N - j.
// Each step fixes a variable, so it ends within n steps.
//
// "N + j holds a point of value z*" is settled by a witness when one agrees with N + j, else by
// one exact call of the prover (find_completion_below, solver/prover/tree.cpp) on N + j with
// the bound z* + 1: it finds a point, checked exactly, which becomes a witness, or proves that
// none exists. Most calls would end in their first test, the exact Lagrangian bound at the
// multipliers of the last call's LP: the walk keeps that bound itself, updated step by step
// (walk_bound.cpp), and makes the call only where it does not cut. The calls share one budget
// of prover nodes (policy.cpp); when it runs out the walk gives up and the pipeline searches as
// it would without it. The walk reads the problem as read in normal form. Its phase is shown
// to the watcher as the walk's (progress.hpp).
#include "solver/pipeline/pipeline.hpp"

#include <algorithm>
#include <cstddef>

namespace zoip {

namespace {

// Witnesses kept at most: the prover's points of value z*, then one per call that finds one.
constexpr int witness_slots = 32;

const int* witness_of(const PointStore& store, int slot, int n) {
    return &store.x[static_cast<std::size_t>(slot) * (static_cast<std::size_t>(n) + 1)];
}

// The witnesses that are completions of the node: at the root, every point kept.
void mark_agreeing(Walk& walk) {
    for (int k = 0; k < walk.points.slots; ++k)
        walk.agrees[k] = k < walk.points.count ? 1 : 0;
}

// The call's first test on N + j by the walk's own bound (walk_bound.cpp), where it applies:
// true only where the call's test, which also sets the presolve's fixings, cuts N + j too (they
// only raise the bound, and a node they make feasible is left to the call), so that the call
// would answer none before a node of its tree.
bool is_settled_by_walk_bound(const Prover& prover, int j, int bound, Walk& walk) {
    if (!walk_bound_applies(prover, walk.root_lp))
        return false;
    if (!walk.bound.is_current)
        build_walk_bound(prover, walk.root_lp, walk.node, walk.bound);
    return walk_bound_at(prover, walk.bound, j, bound).is_settled;
}

// What the prover's call on N + j says.
enum class Holds { yes, no, unknown };

// Whether N + j holds a point of value z*: a witness agreeing with N that sets x[j] = 1, else
// the prover's exact call on N + j, whose point joins the witnesses. `left` is the budget left.
Holds holds_point(const Problem& problem, const SparseColumns& columns, Prover& prover, int j,
                  long long& left, Walk& walk) {
    const int n = problem.n;
    const int optimum = walk.points.z;
    for (int k = 0; k < walk.points.count; ++k)
        if (walk.agrees[k] == 1 && witness_of(walk.points, k, n)[j] == 1)
            return Holds::yes;
    if (left <= 0)
        return Holds::unknown;
    ++walk.calls;
    if (is_settled_by_walk_bound(prover, j, optimum + 1, walk)) {
        ++walk.bound_cuts;
        return Holds::no;
    }
    walk.node.x[j] = 1;
    const Completion completion =
        find_completion_below(problem, columns, prover, walk.root_lp, walk.node, optimum + 1, left);
    walk.node.x[j] = 0;
    walk.nodes += prover.nodes;
    left -= prover.nodes;
    // A call that explored nodes may leave root_lp other multipliers, and the prover's rows
    // other cuts: the walk's bound is built again when next asked.
    if (prover.nodes + prover.probe_nodes > 0)
        walk.bound.is_current = false;
    if (completion == Completion::none)
        return Holds::no;
    // A point below the proven optimum would contradict the proof: the walk cannot go on.
    if (completion == Completion::unknown || prover.best.z != optimum)
        return Holds::unknown;
    const int slot = keep_point(walk.points, n, prover.best.x, optimum);
    if (slot >= 0)
        walk.agrees[slot] = 1;
    return Holds::yes;
}

// N + j: x[j] = 1, its column taken from the slacks; the witnesses with x[j] = 0 drop out.
void step_to_one(const Problem& problem, const SparseColumns& columns, const Prover& prover, int j,
                 Walk& walk, std::vector<int>& slack) {
    if (walk.bound.is_current)
        fix_in_walk_bound(prover, j, 1, walk.bound);
    walk.node.x[j] = 1;
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k)
        slack[columns.row[k]] -= columns.value[k];
    walk.node.z += problem.c[j];
    for (int k = 0; k < walk.points.count; ++k)
        walk.agrees[k] &= witness_of(walk.points, k, problem.n)[j] == 1 ? 1 : 0;
}

// N - j: x[j] fixed at 0; the witnesses with x[j] = 1 drop out.
void step_to_zero(const Problem& problem, const Prover& prover, int j, Walk& walk) {
    if (walk.bound.is_current)
        fix_in_walk_bound(prover, j, 0, walk.bound);
    walk.node.is_free[j] = 0;
    for (int k = 0; k < walk.points.count; ++k)
        walk.agrees[k] &= witness_of(walk.points, k, problem.n)[j] == 0 ? 1 : 0;
}

// Adds to `score` what x[j] = 1 changes on the rows of j's column (the sum of the negative
// parts of the slacks); true when it lowers the violation of a violated row, where j is a
// candidate.
bool column_score(const Problem& problem, const SparseColumns& columns, int j, long long& score) {
    bool helps = false;
    for (int k = columns.begin[j]; k < columns.begin[j + 1]; ++k) {
        const int slack = problem.slack[columns.row[k]];
        const int a = columns.value[k];
        helps = helps || (slack < 0 && a < 0);
        score += neg_part(slack - a) - neg_part(slack);
    }
    return helps;
}

} // namespace

int chosen_on_columns(const Problem& problem, const SparseColumns& columns, const Solution& node,
                      int above) {
    // A row where x[j] has no entry adds neg_part(slack[l]) to j's score: every score is the sum
    // of them all, corrected on the rows of j's column.
    long long base = 0;
    for (int l = 1; l <= problem.m; ++l)
        base += neg_part(problem.slack[l]);
    long long best = -2147483647;
    int chosen = 0;
    for (int j = 1; j <= problem.n; ++j) {
        if (!is_unfixed(node, j) || problem.c[j] + node.z >= above)
            continue;
        long long score = base;
        if (column_score(problem, columns, j, score) && score > best) {
            best = score;
            chosen = j;
        }
    }
    return chosen;
}

namespace {

// The walk's choices between two steps to 1 in one order. A step to 0 changes no slack and
// not the node's value: the candidates stay those of the last step to 1 less the ones fixed
// since, with the same scores, so chosen_on_columns would take the first unfixed one by score
// (the larger first, the smaller index of equals). Ranking them once per step to 1 spares the
// pass over every column's non-zeros at each of the many steps to 0. They are kept as a heap
// and taken from it one by one: a step to 1 mostly comes after a few of them, and a full sort
// of thousands of candidates at each one cost more than the walk's steps to 0 on the largest
// problems. The order is total, so they come out as a sort would put them.
bool is_ranked_before(const Walk& walk, int p, int q) {
    return walk.score[p] != walk.score[q] ? walk.score[p] > walk.score[q] : p < q;
}

void rank_candidates(const Problem& problem, const SparseColumns& columns, const Solution& node,
                     int above, Walk& walk) {
    int count = 0;
    for (int j = 1; j <= problem.n; ++j) {
        if (!is_unfixed(node, j) || problem.c[j] + node.z >= above)
            continue;
        long long score = 0;
        const bool helps = column_score(problem, columns, j, score);
        walk.score[j] = score;
        if (helps)
            walk.ranked[count++] = j;
    }
    // A max-heap of std::make_heap's comparison puts on top the one ranked first.
    const auto after = [&](int p, int q) { return is_ranked_before(walk, q, p); };
    std::make_heap(walk.ranked.begin(), walk.ranked.begin() + count, after);
    walk.ranked_count = count;
}

// chosen_on_columns at the node, from the ranking of the last step to 1: the first candidate
// still unfixed, taken from the heap (it stays on top until it is fixed).
int next_ranked(const Solution& node, Walk& walk) {
    const auto after = [&](int p, int q) { return is_ranked_before(walk, q, p); };
    while (walk.ranked_count > 0 && !is_unfixed(node, walk.ranked[0])) {
        std::pop_heap(walk.ranked.begin(), walk.ranked.begin() + walk.ranked_count, after);
        --walk.ranked_count;
    }
    return walk.ranked_count > 0 ? walk.ranked[0] : 0;
}

// The walk proper from the root, on problem.slack; true when it stands on a feasible node of
// value z*, the leaf.
bool walk_down(Problem& problem, const SparseColumns& columns, Prover& prover, long long budget,
               Walk& walk) {
    Solution& node = walk.node;
    reset_solution(problem, node);
    compute_slacks(problem, node);
    node.z = node_objective(problem, node);
    walk.above.z = walk.points.z + 1;
    mark_agreeing(walk);
    long long left = budget;
    bool is_ranked = false;
    for (int step = 0; step <= problem.n; ++step) {
        if (is_feasible_node(problem.m, problem.slack))
            return node.z == walk.points.z;
        if (!is_ranked)
            rank_candidates(problem, columns, node, walk.above.z, walk);
        is_ranked = true;
        const int j = next_ranked(node, walk);
        // No candidate: no completion of value z* here, against what the walk knows.
        if (j == 0)
            return false;
        const Holds holds = holds_point(problem, columns, prover, j, left, walk);
        if (holds == Holds::unknown)
            return false;
        is_ranked = holds != Holds::yes;
        if (holds == Holds::yes)
            step_to_one(problem, columns, prover, j, walk, problem.slack);
        else
            step_to_zero(problem, prover, j, walk);
        ++walk.steps;
    }
    return false;
}

} // namespace

bool allocate_walk(const Problem& problem, Walk& walk) {
    if (walk.is_allocated)
        return true;
    if (!allocate_solution(problem, walk.node))
        return false;
    walk.is_allocated = try_allocate([&] {
        const auto width = static_cast<std::size_t>(problem.n) + 1;
        walk.points.slots = witness_slots;
        walk.points.count = 0;
        walk.points.next = 0;
        walk.points.z = no_value;
        walk.points.x.assign(witness_slots * width, 0);
        walk.agrees.assign(witness_slots, 0);
        walk.saved_slack.assign(problem.slack.size(), 0);
        walk.saved_best.assign(width, 0);
        walk.score.assign(width, 0);
        walk.ranked.assign(width, 0);
    });
    return walk.is_allocated;
}

bool walk_to_first_leaf(Problem& problem, const SparseColumns& columns, Prover& prover,
                        long long budget, Walk& walk, Solution& incumbent) {
    const int optimum = prover.best.z;
    if (optimum == no_value)
        return false;
    keep_point(walk.points, problem.n, prover.best.x, optimum);
    // The LP's copy is sized as the prover's own: the assignments in the calls reuse it.
    // The bound's arrays of rows are sized as the prover's node slacks, which hold its cuts.
    if (walk.points.z != optimum || !try_allocate([&] { walk.root_lp = prover.lp; }) ||
        !allocate_walk_bound(problem.n, prover.node_slack.size(), walk.bound))
        return false;
    std::copy(problem.slack.begin(), problem.slack.end(), walk.saved_slack.begin());
    std::copy(prover.best.x.begin(), prover.best.x.end(), walk.saved_best.begin());
    PointStore* const points = prover.points;
    prover.points = nullptr;
    const bool is_leaf = walk_down(problem, columns, prover, budget, walk);
    if (is_leaf)
        store_incumbent(problem, walk.node, incumbent);
    prover.points = points;
    prover.best.z = optimum;
    std::copy(walk.saved_best.begin(), walk.saved_best.end(), prover.best.x.begin());
    std::copy(walk.saved_slack.begin(), walk.saved_slack.end(), problem.slack.begin());
    walk.is_leaf = is_leaf;
    return is_leaf;
}

} // namespace zoip

// The sparse LP's tree goes best first: it dives into the first child of each node while the
// other waits as an open node, with its path from the tree's root, its parent's exact bound and
// its parent's LP basis, in room reserved once (allocate_prover). Here: the open nodes' heap and
// room, and the bases the tree keeps (by depth, for the stack's other branches; with each open
// node, for the node it resumes). Depth first (the tableau's) uses none of it.
#include "solver/prover/prover.hpp"
#include "solver/wide.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zoip {

namespace {

// The heap's order: the least key on top, the earlier left first among equal keys.
bool is_later(const OpenNode& a, const OpenNode& b) {
    return a.key != b.key ? a.key > b.key : a.serial > b.serial;
}

// Moves the open nodes' paths to the front of the spare room, which becomes theirs: the room of
// the nodes taken since is free again.
void compact_open_paths(Prover& p) {
    p.spare_path.clear();
    p.spare_basis.clear();
    for (OpenNode& open : p.open) {
        const auto begin = p.open_path.begin() + open.offset;
        open.offset = static_cast<long long>(p.spare_path.size());
        p.spare_path.insert(p.spare_path.end(), begin, begin + open.length);
        const auto basis = p.open_basis.begin() + open.basis_offset;
        open.basis_offset = static_cast<long long>(p.spare_basis.size());
        p.spare_basis.insert(p.spare_basis.end(), basis, basis + open.basis_length);
    }
    std::swap(p.open_path, p.spare_path);
    std::swap(p.open_basis, p.spare_basis);
    p.taken_path = 0;
    p.taken_basis = 0;
}

// The LP's basis entries: its basic columns and its nonbasic ones at 1.
std::size_t basis_entries(const ProverLp& lp) {
    std::size_t count = 0;
    for (int q = 0; q < lp.width; ++q)
        count += lp.is_basic[q] == 1 || lp.at[q] == 1 ? 1 : 0;
    return count;
}

// Writes the LP's basis at the end of open_basis (room checked).
void keep_open_basis(Prover& p) {
    const ProverLp& lp = p.lp;
    for (int q = 0; q < lp.width; ++q)
        if (lp.is_basic[q] == 1)
            p.open_basis.push_back(q);
        else if (lp.at[q] == 1)
            p.open_basis.push_back(-(q + 1));
}

// The open node's parent's basis becomes the LP's start.
void take_open_basis(Prover& p, const OpenNode& open) {
    std::fill(p.parent_basic.begin(), p.parent_basic.end(), 0);
    std::fill(p.parent_at.begin(), p.parent_at.end(), 0);
    for (int k = 0; k < open.basis_length; ++k) {
        const int q = p.open_basis[static_cast<std::size_t>(open.basis_offset + k)];
        if (q >= 0)
            p.parent_basic[static_cast<std::size_t>(q)] = 1;
        else
            p.parent_at[static_cast<std::size_t>(-q - 1)] = 1;
    }
    put_back_sparse_basis(p.lp, p.parent_basic, p.parent_at);
}

} // namespace

// The sparse LP's basis at the node of this depth, whose other branch comes later, kept for it
// (where a slot is left). A slot holds the widest basis: lp.is_basic's size.
void keep_level_basis(Prover& p) {
    const int depth = p.node.depth;
    if (!p.lp.is_sparse || depth >= p.level_slots)
        return;
    const auto at = static_cast<std::ptrdiff_t>(depth * p.lp.is_basic.size());
    std::copy(p.lp.is_basic.begin(), p.lp.is_basic.begin() + p.lp.width,
              p.level_basic.begin() + at);
    std::copy(p.lp.at.begin(), p.lp.at.begin() + p.lp.width, p.level_at.begin() + at);
}

// The node at this depth's basis, kept by keep_level_basis, becomes the LP's start: its other
// branch then starts a bound away from its solution, not from the last node of the subtree.
void take_level_basis(Prover& p, int depth) {
    if (!p.lp.is_sparse || depth >= p.level_slots)
        return;
    const auto at = static_cast<std::size_t>(depth) * p.lp.is_basic.size();
    put_back_sparse_basis(p.lp, p.level_basic, p.level_at, at);
}

bool is_best_first(const Prover& p) {
    return p.lp.is_sparse && p.open_path.capacity() > 0;
}

// Leaves the node's child x[branch] = value for later, with the node's exact bound and LP value
// (key); false when no room is left for it.
bool leave_open(Prover& p, int branch, int value, const Bound& bound, double key) {
    const auto length = static_cast<std::size_t>(p.node.depth) + 1;
    if (p.open.size() == p.open.capacity())
        return false;
    const std::size_t entries = basis_entries(p.lp);
    const auto has_room = [&](std::size_t path_used, std::size_t basis_used) {
        return path_used + length <= p.open_path.capacity() &&
               basis_used + entries <= p.open_basis.capacity();
    };
    if (!has_room(p.open_path.size(), p.open_basis.size())) {
        // Moving the paths gives back only the room of the nodes taken since the last move; where
        // that is too little the room stays full, and moving them at every node would cost the
        // whole room each time (mitre's walk: most of its time).
        if (!has_room(p.open_path.size() - p.taken_path, p.open_basis.size() - p.taken_basis))
            return false;
        compact_open_paths(p);
    }
    OpenNode open;
    open.key = key;
    open.serial = p.nodes;
    open.offset = static_cast<long long>(p.open_path.size());
    open.length = static_cast<int>(length);
    open.z = p.z;
    open.value = bound.value;
    open.scale = bound.scale;
    open.basis_offset = static_cast<long long>(p.open_basis.size());
    open.basis_length = static_cast<int>(entries);
    keep_open_basis(p);
    p.open_path.insert(p.open_path.end(), p.node.path.begin(), p.node.path.begin() + p.node.depth);
    p.open_path.push_back(value == 1 ? branch : -branch);
    p.open.push_back(open);
    std::push_heap(p.open.begin(), p.open.end(), is_later);
    return true;
}

// From the tree's root (the stack empty), goes to the open node of the least key whose parent's
// bound does not prove it holds nothing better than the best; false when none is left.
bool take_open_node(RowStore& problem, const SparseColumns& columns, Prover& p) {
    while (!p.open.empty()) {
        std::pop_heap(p.open.begin(), p.open.end(), is_later);
        const OpenNode open = p.open.back();
        p.open.pop_back();
        p.taken_path += static_cast<std::size_t>(open.length);
        p.taken_basis += static_cast<std::size_t>(open.basis_length);
        const long long gap = static_cast<long long>(p.best.z) - open.z;
        if (gap <= 0 || wide_less(wide_product(open.scale, gap - 1), open.value))
            continue;
        take_open_basis(p, open);
        for (int k = 0; k < open.length; ++k) {
            const int entry = p.open_path[static_cast<std::size_t>(open.offset + k)];
            push_decision(problem, columns, p, entry < 0 ? -entry : entry, entry > 0 ? 1 : 0, true);
        }
        return true;
    }
    return false;
}

} // namespace zoip

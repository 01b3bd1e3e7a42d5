// The shared state of propagation through the rows, sized once.
#include "solver/propagation.hpp"
#include "solver/solver.hpp"

namespace zoip {

bool allocate_row_trail(int n, int m, RowTrail& rows) {
    return try_allocate([&] {
        rows.state.assign(static_cast<std::size_t>(n) + 1, unfixed);
        rows.trail.assign(static_cast<std::size_t>(n) + 1, 0);
        rows.trail_size = 0;
        rows.least.assign(static_cast<std::size_t>(m) + 1, 0);
    });
}

} // namespace zoip

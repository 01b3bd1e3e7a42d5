// The allocation of ZeroedArray, alone in this file: a test copy of the program links its own
// in its place (tests/tools/fail_new.cpp), and the library's copy is then left out.
#include "solver/zeroed.hpp"

#include <cstdlib>

namespace zoip {

void* allocate_zeroed(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}

} // namespace zoip

// Arrays that set-up sizes for the most a run may need, where a run often touches a small part
// of them: a slot per depth of the search, of which a short search reaches a few dozen, or the
// tableau's room for cuts that a short run never makes. Their memory comes zeroed from calloc,
// which takes fresh pages from the system without writing them: the system maps a page when it
// is first touched, so the pages a run never touches cost it nothing, where a vector's resize
// writes (and so maps) every one of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace zoip {

// calloc(count, size): the one allocation of every ZeroedArray, in a file of its own (zeroed.cpp)
// so that a test copy of the program can replace it, as it replaces operator new, and make it
// fail. Null when memory runs out.
void* allocate_zeroed(std::size_t count, std::size_t size);

// A fixed-size array of count values of T, all zero when made. Sized by construction (throws
// std::bad_alloc when memory runs out, as a vector's resize does, for try_allocate), emptied by
// assigning an empty one; a copy copies every entry.
template <typename T> class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                  "zero bytes must be a valid value of T");

  public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t count) : count_(count) {
        if (count == 0)
            return;
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        values_ = static_cast<T*>(allocate_zeroed(count, sizeof(T)));
        if (values_ == nullptr)
            throw std::bad_alloc();
    }
    ZeroedArray(const ZeroedArray& other) : ZeroedArray(other.count_) {
        std::copy(other.begin(), other.end(), begin());
    }
    ZeroedArray(ZeroedArray&& other) noexcept
        : values_(std::exchange(other.values_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    ZeroedArray& operator=(const ZeroedArray& other) {
        if (this != &other)
            copy_first(other, other.count_);
        return *this;
    }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        std::swap(values_, other.values_);
        std::swap(count_, other.count_);
        return *this;
    }
    ~ZeroedArray() { std::free(values_); }

    // Makes this array other's size (a fresh zeroed one when the sizes differ) and copies
    // other's first `first` entries; the others keep what they held.
    void copy_first(const ZeroedArray& other, std::size_t first) {
        if (count_ != other.count_)
            *this = ZeroedArray(other.count_);
        std::copy(other.begin(), other.begin() + std::min(first, count_), begin());
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T* data() { return values_; }
    const T* data() const { return values_; }
    T* begin() { return values_; }
    const T* begin() const { return values_; }
    T* end() { return values_ + count_; }
    const T* end() const { return values_ + count_; }
    T& operator[](std::size_t k) { return values_[k]; }
    const T& operator[](std::size_t k) const { return values_[k]; }

  private:
    T* values_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace zoip

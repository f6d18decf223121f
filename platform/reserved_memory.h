#pragma once
// Address space reserved at once for a buffer that grows in place up to a
// limit: only the pages written take memory, and nothing is ever copied to
// grow it. Where no such reservation can be had, it holds none (Data() is
// null) and its owner keeps a vector instead.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform {

class ReservedMemory {
public:
    explicit ReservedMemory(size_t limit);
    ~ReservedMemory();
    ReservedMemory(ReservedMemory&& other) noexcept
            : data_(std::exchange(other.data_, nullptr)), limit_(std::exchange(other.limit_, 0)) {}
    ReservedMemory& operator=(ReservedMemory&&) = delete;
    ReservedMemory(const ReservedMemory&) = delete;
    ReservedMemory& operator=(const ReservedMemory&) = delete;

    // The reserved bytes (zero until written), or null when none could be had.
    uint8_t* Data() const { return data_; }

private:
    uint8_t* data_ = nullptr;
    size_t limit_ = 0;
};

}  // namespace platform

// The picture's pixel block: a vector whose memory comes zeroed from the
// system and is not written again before a reader writes it. A 24-megapixel
// photo is 72 MB; filling it first would cost a pass over all of it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

template <typename T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}

    // Large blocks come straight from the system, already zero, untouched.
    T* allocate(size_t count)
    {
        void* memory = std::calloc(count, sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) { std::free(memory); }

    // An element added without a value keeps the allocation's zero, so a
    // block grown by resize is zero only where it was newly allocated: the
    // picture's block is only ever made anew (AllocateBits) or shrunk.
    template <typename U>
    void construct(U*) {}
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

using PixelBlock = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

// The same bytes as a plain byte vector.
inline bool operator==(const PixelBlock& block, const std::vector<uint8_t>& bytes)
{
    return block.size() == bytes.size() && std::equal(block.begin(), block.end(), bytes.begin());
}

#pragma once
// A growable array with room for N values inside the object: storage moves to the heap when it is
// sized beyond N and back inside when sized down, keeping the values that fit.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace qc::audio {

template <class T, std::size_t N> class TInlineArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TInlineArray() = default;
    TInlineArray(const TInlineArray&) = delete;
    TInlineArray& operator=(const TInlineArray&) = delete;

    T* Data() noexcept { return m_Heap ? m_Heap.get() : m_Inline; }
    const T* Data() const noexcept { return m_Heap ? m_Heap.get() : m_Inline; }
    std::size_t Size() const noexcept { return m_Size; }
    bool IsInline() const noexcept { return !m_Heap; }

    // Sizes the array to n values, keeping the first min(n, old size); false (array unchanged)
    // when the storage cannot be had.
    [[nodiscard]] bool Resize(std::size_t n) noexcept {
        const std::size_t keep = std::min(n, m_Size);
        if (n <= N) {
            if (m_Heap) {
                std::memcpy(m_Inline, m_Heap.get(), keep * sizeof(T));
                m_Heap.reset();
            }
        } else {
            std::unique_ptr<T[]> heap(new (std::nothrow) T[n]);
            if (!heap)
                return false;
            std::memcpy(heap.get(), Data(), keep * sizeof(T));
            m_Heap = std::move(heap);
        }
        m_Size = n;
        return true;
    }

private:
    alignas(16) T m_Inline[N] = {};
    std::unique_ptr<T[]> m_Heap;
    std::size_t m_Size = 0;
};

} // namespace qc::audio

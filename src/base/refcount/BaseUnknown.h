#pragma once
// The program's intrusive reference count: objects that several owners hold (canvas entities, undo
// records, clipboard copies, worker threads) derive from IBaseUnknown. The count is 1 when the
// object is made; AddRef and Release change it atomically, and the Release that takes it to 0
// deletes the object through its virtual destructor.

#include <atomic>
#include <cstdint>
#include <utility>

namespace MyMem {

class IBaseUnknown {
public:
    IBaseUnknown() noexcept = default;
    // A copy is a new object with a count of its own.
    IBaseUnknown(const IBaseUnknown&) noexcept {}
    IBaseUnknown& operator=(const IBaseUnknown&) noexcept { return *this; }
    virtual ~IBaseUnknown() = default;

    // Returns the new count.
    std::int32_t AddRef() noexcept {
        return m_RefCount.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // Returns the new count; at 0 the object has been deleted.
    std::int32_t Release() noexcept;
    std::int32_t GetRefCount() const noexcept { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_RefCount{1};
};

// Holds one reference. Attach takes over a reference the caller owns; Assign adds one of its own.
template <class T> class TRefPtr {
public:
    TRefPtr() noexcept = default;
    ~TRefPtr() { Reset(); }
    TRefPtr(const TRefPtr& other) noexcept : m_p(other.m_p) {
        if (m_p)
            m_p->AddRef();
    }
    TRefPtr(TRefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    TRefPtr& operator=(TRefPtr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }

    static TRefPtr Attach(T* p) noexcept {
        TRefPtr r;
        r.m_p = p;
        return r;
    }
    static TRefPtr Assign(T* p) noexcept {
        if (p)
            p->AddRef();
        return Attach(p);
    }
    // Gives the reference back to the caller.
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }
    void Reset() noexcept {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace MyMem

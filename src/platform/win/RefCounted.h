#pragma once
// The program's one intrusive reference count and its holder. An object starts with a count of 1,
// the reference its creator holds; AddRef and Release change the count atomically, and the Release
// that takes it to 0 deletes the object through its virtual destructor. Canvas entities
// (MyMem::IBaseUnknown), media-layer objects (media::Object) and opened media files (CFileDesc)
// derive from CRefCounted; MyMem::TRefPtr and media::Ref are TRef.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace qc {

class CRefCounted {
public:
    // Returns the new count.
    std::uint32_t AddRef() noexcept {
        return m_RefCount.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // Returns the new count; at 0 the object has been deleted.
    std::uint32_t Release() noexcept {
        // Release ordering publishes this owner's writes; the deleting thread acquires all of them.
        const std::uint32_t count = m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }
    std::uint32_t GetRefCount() const noexcept {
        return m_RefCount.load(std::memory_order_relaxed);
    }

protected:
    CRefCounted() noexcept = default;
    // A copy is a new object with a count of its own.
    CRefCounted(const CRefCounted&) noexcept {}
    CRefCounted& operator=(const CRefCounted&) noexcept { return *this; }
    virtual ~CRefCounted() = default;

private:
    std::atomic<std::uint32_t> m_RefCount{1};
};

// Holds one reference. TRef(p) adds a reference of its own; Adopt (also called Attach) takes over
// the reference a creator handed out; Detach gives it back to the caller.
template <class T> class TRef {
public:
    TRef() noexcept = default;
    TRef(std::nullptr_t) noexcept {}
    explicit TRef(T* p) noexcept : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    TRef(const TRef& other) noexcept : TRef(other.m_p) {}
    TRef(TRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U> TRef(const TRef<U>& other) noexcept : TRef(static_cast<T*>(other.Get())) {}
    ~TRef() { Reset(); }
    TRef& operator=(TRef other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }

    static TRef Adopt(T* p) noexcept {
        TRef r;
        r.m_p = p;
        return r;
    }
    static TRef Attach(T* p) noexcept { return Adopt(p); }
    static TRef Assign(T* p) noexcept { return TRef(p); }
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }
    void Reset() noexcept {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    friend bool operator==(const TRef& a, const TRef& b) noexcept { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};

} // namespace qc

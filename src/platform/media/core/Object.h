#pragma once
// Base of every media-layer object: an intrusive atomic reference count that starts at 1, and an
// interface query by id in place of COM's QueryInterface. Interfaces derive virtually from Object
// and carry their id as a static member `IID`, so `Query<I>(obj)` answers "does this object offer
// I".

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/win/WinTypes.h"

namespace media {

using Result = HRESULT;

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ULONG AddRef() { return ++m_refs; }
    ULONG Release() {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // The interface with the given id, or null when the object does not offer it. No reference is
    // added.
    virtual void* Query(const GUID& iid);

protected:
    virtual ~Object() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

// Intrusive handle. Ref(p) retains; Ref<T>::Adopt(p) takes over the reference a creator handed out.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    Ref(const Ref& o) : Ref(o.m_p) {}
    Ref(Ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}
    ~Ref() { Reset(); }
    Ref& operator=(Ref o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    static Ref Adopt(T* p) {
        Ref r;
        r.m_p = p;
        return r;
    }
    void Reset() {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }
    T* Detach() { return std::exchange(m_p, nullptr); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};

// Makes an object (count 1) and adopts it.
template <class T, class... A> Ref<T> MakeRef(A&&... args) {
    return Ref<T>::Adopt(new T(std::forward<A>(args)...));
}

// The object's interface I (a new reference), or null.
template <class I> Ref<I> Query(Object* obj) {
    if (!obj)
        return {};
    return Ref<I>(static_cast<I*>(obj->Query(I::IID)));
}
template <class I, class T> Ref<I> Query(const Ref<T>& obj) {
    return Query<I>(static_cast<Object*>(obj.Get()));
}

// Id of the base object interface (IUnknown's id).
inline constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

} // namespace media

// Inside a Query override: answers for interface I.
#define MEDIA_ANSWER(I)                                                                            \
    if (iid == I::IID)                                                                             \
    return static_cast<I*>(this)

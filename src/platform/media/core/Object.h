#pragma once
// Base of every media-layer object: the program's intrusive reference count (starting at 1), and an
// interface query by id in place of COM's QueryInterface. Interfaces derive virtually from Object
// and carry their id as a static member `IID`, so `Query<I>(obj)` answers "does this object offer
// I".

#include <cstdint>
#include <utility>

#include "platform/win/RefCounted.h"
#include "platform/win/WinTypes.h"

namespace media {

using Result = HRESULT;

class Object : public qc::CRefCounted {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The interface with the given id, or null when the object does not offer it. No reference is
    // added.
    virtual void* Query(const GUID& iid);

protected:
    ~Object() override = default;
};

// Intrusive handle. Ref(p) retains; Ref<T>::Adopt(p) takes over the reference a creator handed out.
template <class T> using Ref = qc::TRef<T>;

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

// Stores a value in an out-parameter; E_POINTER when the parameter is null.
template <class T, class V> Result SetOut(T* out, V value) {
    if (!out)
        return E_POINTER;
    *out = T(value);
    return S_OK;
}
// The same, answering `result` once the value is stored (a value given with a failure).
template <class T, class V> Result SetOut(T* out, V value, Result result) {
    const Result stored = SetOut(out, value);
    return FAILED(stored) ? stored : result;
}

// Id of the base object interface (IUnknown's id).
inline constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

} // namespace media

// Inside a Query override: answers for interface I.
#define MEDIA_ANSWER(I)                                                                            \
    if (iid == I::IID)                                                                             \
    return static_cast<I*>(this)

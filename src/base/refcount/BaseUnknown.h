#pragma once
// The canvas's names for the program's intrusive reference count (platform/win/RefCounted.h):
// objects that several owners hold (canvas entities, undo records, clipboard copies, worker
// threads) derive from IBaseUnknown and are held by TRefPtr. The count is 1 when the object is
// made; AddRef and Release change it atomically, and the Release that takes it to 0 deletes the
// object through its virtual destructor.

#include <cstdint>

#include "platform/win/RefCounted.h"

namespace MyMem {

class IBaseUnknown : public qc::CRefCounted {
public:
    IBaseUnknown() noexcept = default;
    // A copy is a new object with a count of its own.
    IBaseUnknown(const IBaseUnknown&) noexcept = default;
    IBaseUnknown& operator=(const IBaseUnknown&) noexcept = default;
    ~IBaseUnknown() override = default;

    // Returns the new count.
    std::int32_t AddRef() noexcept { return std::int32_t(CRefCounted::AddRef()); }
    // Returns the new count; at 0 the object has been deleted.
    std::int32_t Release() noexcept { return std::int32_t(CRefCounted::Release()); }
    std::int32_t GetRefCount() const noexcept { return std::int32_t(CRefCounted::GetRefCount()); }
};

// Holds one reference. Attach takes over a reference the caller owns; Assign adds one of its own.
template <class T> using TRefPtr = qc::TRef<T>;

} // namespace MyMem

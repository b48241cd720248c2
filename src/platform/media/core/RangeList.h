#pragma once
// The range / zone / marker list: timed entries (start and length in milliseconds) with an id, a
// kind, an enabled flag and an optional property document each. Ids are given in order of adding
// and never reused.

#include <cstdint>

#include "platform/media/core/PropertyBag.h"

namespace media {

class IRangeList : public virtual Object {
public:
    static constexpr GUID IID = IID_IRangeList;
    // Empties the list; the argument is the kind the entries get by default (-1 = none).
    virtual Result Initialize(std::int32_t defaultKind) = 0;
    // Adds an entry and gives its index (entries stay sorted by start, equal starts in order of
    // adding). A negative length or a non-finite time is E_INVALIDARG.
    virtual Result Add(double start, double length, IPropertyBag* properties, std::uint32_t flags,
                       std::int32_t* index) = 0;
    virtual Result Remove(std::int32_t index) = 0;
    virtual std::int32_t GetCount() const = 0;
    virtual Result SetKind(std::int32_t index, std::int32_t kind) = 0;
    virtual Result GetKind(std::int32_t index, std::int32_t* kind) const = 0;
    virtual Result GetId(std::int32_t index, std::int32_t* id) const = 0;
    virtual Result SetEnabled(std::int32_t index, bool enabled) = 0;
    virtual Result GetEnabled(std::int32_t index, bool* enabled) const = 0;
    virtual Result GetTime(std::int32_t index, double* start, double* length) const = 0;
    virtual Result GetProperties(std::int32_t index, Ref<IPropertyBag>& properties) const = 0;
};

Ref<IRangeList> CreateRangeList();

} // namespace media

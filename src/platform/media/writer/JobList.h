#pragma once
// The job list of a conversion run and the asynchronous-writer wrapper of a job item.
//
// Items are kept in the order they were added; an item's id is its index at adding (ids stay
// valid, the list only grows). The wrapper answers a count of 1, so callers add the item itself.

#include <cstdint>

#include "platform/media/core/Ids.h"
#include "platform/media/core/Object.h"

namespace media {

class IJobList : public virtual Object {
public:
    static constexpr GUID IID = IID_IJobList;
    // E_POINTER for a null item.
    virtual Result AddItem(Object* item, std::int32_t* index) = 0;
    virtual Result GetCount(std::int32_t* count) = 0;
    // E_INVALIDARG for an index or id outside the list.
    virtual Result GetItemId(std::int32_t index, std::int32_t* id) = 0;
    virtual Result GetItem(std::int32_t id, Ref<Object>& item) = 0;
};

class IAsyncWriter : public virtual Object {
public:
    static constexpr GUID IID = IID_IAsyncWriter;
    virtual Result SetItem(Object* item) = 0;
    // The wrapped item (null when none was set).
    virtual Result GetItem(Ref<Object>& item) = 0;
    virtual Result GetCount(std::int32_t* count) = 0;
};

Ref<Object> CreateJobList();
Ref<Object> CreateAsyncWriter();

} // namespace media

/*
 * Implements the list of job items and the wrapper for a single item, both reached through the
 * interfaces in the header. The list stores references in a vector, and ids are plain vector
 * positions, so nothing may ever be removed or reordered. The two factory functions hand out the
 * objects as Ref<Object>, and callers query for the interface they need.
 */
#include "platform/media/writer/JobList.h"

#include <vector>

namespace media {
namespace {

class CJobList final : public IJobList {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IJobList);
        return Object::Query(iid);
    }
    Result AddItem(Object* item, std::int32_t* index) override {
        if (!item)
            return E_POINTER;
        // The null check comes first, so a refused item takes up no index. The index output is
        // optional: the first item added reports 0.
        m_items.emplace_back(item);
        if (index)
            *index = std::int32_t(m_items.size() - 1);
        return S_OK;
    }
    Result GetCount(std::int32_t* count) override {
        return SetOut(count, std::int32_t(m_items.size()));
    }
    Result GetItemId(std::int32_t index, std::int32_t* id) override {
        if (!id)
            return E_POINTER;
        if (index < 0 || std::size_t(index) >= m_items.size())
            return E_INVALIDARG;
        *id = index;
        return S_OK;
    }
    Result GetItem(std::int32_t id, Ref<Object>& item) override {
        // The sign is tested before the cast, since a negative id would turn into a huge size_t.
        if (id < 0 || std::size_t(id) >= m_items.size())
            return E_INVALIDARG;
        item = m_items[std::size_t(id)];
        return S_OK;
    }

private:
    std::vector<Ref<Object>> m_items;
};

// Writing on another thread is not worth it yet: a count of 1 tells callers to use the item.
class CAsyncWriter final : public IAsyncWriter {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAsyncWriter);
        return Object::Query(iid);
    }
    // A null item is accepted and replaces the earlier one, after which GetItem hands back null.
    Result SetItem(Object* item) override {
        m_item = Ref<Object>(item);
        return S_OK;
    }
    Result GetItem(Ref<Object>& item) override {
        item = m_item;
        return S_OK;
    }
    Result GetCount(std::int32_t* count) override { return SetOut(count, 1); }

private:
    Ref<Object> m_item;
};

} // namespace

Ref<Object> CreateJobList() {
    return Ref<Object>::Adopt(static_cast<IJobList*>(new CJobList()));
}
Ref<Object> CreateAsyncWriter() {
    return Ref<Object>::Adopt(static_cast<IAsyncWriter*>(new CAsyncWriter()));
}

} // namespace media

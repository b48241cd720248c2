/*
 * Keeps timed entries sorted by start in a vector and addresses them by position. Adding finds the
 * place by a linear scan, and the other calls check the index and then read or change that one
 * entry. One mutex guards each public call on its own, so an index is good only until the next
 * add, remove or reset; the id is what stays with an entry.
 */
#include "platform/media/core/RangeList.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace media {

namespace {

class CRangeList final : public IRangeList {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IRangeList);
        return Object::Query(iid);
    }

    Result Initialize(std::int32_t defaultKind) override {
        // m_nextId is left alone, so ids go on counting after a reset and an old id never names a
        // new entry.
        std::lock_guard l(m_lock);
        m_items.clear();
        m_defaultKind = defaultKind;
        return S_OK;
    }

    Result Add(double start, double length, IPropertyBag* properties, std::uint32_t flags,
               std::int32_t* index) override {
        // NaN has to be kept out because it compares false with everything and would break the
        // sort order. A negative start and a zero length are accepted.
        if (!std::isfinite(start) || !std::isfinite(length) || length < 0)
            return E_INVALIDARG;
        std::lock_guard l(m_lock);
        Item item{
            start, length, m_nextId++, m_defaultKind, true, flags, Ref<IPropertyBag>(properties)};
        // Passing over equal starts puts a new entry behind them: with starts 0, 100 and 100,
        // adding 100 gives index 3 and adding 50 gives index 1.
        auto pos = m_items.begin();
        while (pos != m_items.end() && pos->start <= start)
            ++pos;
        pos = m_items.insert(pos, std::move(item));
        if (index)
            *index = std::int32_t(pos - m_items.begin());
        return S_OK;
    }

    Result Remove(std::int32_t index) override {
        std::lock_guard l(m_lock);
        if (!Valid(index))
            return E_INVALIDARG;
        m_items.erase(m_items.begin() + index);
        return S_OK;
    }

    std::int32_t GetCount() const override {
        std::lock_guard l(m_lock);
        return std::int32_t(m_items.size());
    }

    Result SetKind(std::int32_t index, std::int32_t kind) override {
        std::lock_guard l(m_lock);
        if (!Valid(index))
            return E_INVALIDARG;
        m_items[index].kind = kind;
        return S_OK;
    }
    Result GetKind(std::int32_t index, std::int32_t* kind) const override {
        std::lock_guard l(m_lock);
        if (!Valid(index) || !kind)
            return E_INVALIDARG;
        *kind = m_items[index].kind;
        return S_OK;
    }
    Result GetId(std::int32_t index, std::int32_t* id) const override {
        std::lock_guard l(m_lock);
        if (!Valid(index) || !id)
            return E_INVALIDARG;
        *id = m_items[index].id;
        return S_OK;
    }
    Result SetEnabled(std::int32_t index, bool enabled) override {
        std::lock_guard l(m_lock);
        if (!Valid(index))
            return E_INVALIDARG;
        m_items[index].enabled = enabled;
        return S_OK;
    }
    Result GetEnabled(std::int32_t index, bool* enabled) const override {
        std::lock_guard l(m_lock);
        if (!Valid(index) || !enabled)
            return E_INVALIDARG;
        *enabled = m_items[index].enabled;
        return S_OK;
    }
    Result GetTime(std::int32_t index, double* start, double* length) const override {
        std::lock_guard l(m_lock);
        if (!Valid(index))
            return E_INVALIDARG;
        // Either pointer may be null when the caller wants only the other value.
        if (start)
            *start = m_items[index].start;
        if (length)
            *length = m_items[index].length;
        return S_OK;
    }
    Result GetProperties(std::int32_t index, Ref<IPropertyBag>& properties) const override {
        std::lock_guard l(m_lock);
        // Cleared first, so the caller never keeps a document from an earlier call when this one
        // fails. An entry added without a document gives E_FAIL, a bad index E_INVALIDARG.
        properties.Reset();
        if (!Valid(index))
            return E_INVALIDARG;
        properties = m_items[index].properties;
        return properties ? S_OK : E_FAIL;
    }

private:
    struct Item {
        double start;
        double length;
        std::int32_t id;
        std::int32_t kind;
        bool enabled;
        std::uint32_t flags;
        Ref<IPropertyBag> properties;
    };
    // Call with m_lock held: it takes no lock itself, and the answer holds only while the list
    // cannot change.
    bool Valid(std::int32_t index) const {
        return index >= 0 && std::size_t(index) < m_items.size();
    }

    mutable std::mutex m_lock;
    std::vector<Item> m_items;
    std::int32_t m_nextId = 0;
    std::int32_t m_defaultKind = -1;
};

} // namespace

Ref<IRangeList> CreateRangeList() {
    return Ref<IRangeList>::Adopt(new CRangeList());
}

} // namespace media

#pragma once
// Small helpers that show one value for many selected objects: the common value of one member
// over a list (mixed when two objects differ), lists filtered by class id and their count, and the
// names of the files of a folder that match a pattern.
//
// The common-value helpers read the first object without checking: callers make sure the list
// (or the filtered view) holds at least one object.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/objectbase/BaseObject.h"

namespace qc::ui {

// (has value, value): the flag is false and the value 0 when the objects disagree.
template <class T> using CommonValue = std::pair<bool, T>;

namespace detail {
template <class T, class It, class Member> CommonValue<T> CommonOf(It begin, It end, Member m) {
    const T v = (*begin)->*m;
    for (It it = begin; it != end; ++it)
        if (!((*it)->*m == v))
            return {false, T{}};
    return {true, v};
}
} // namespace detail

// A member of an object class chosen by member pointer.
template <class Obj> using ByteMember = std::uint8_t Obj::*;
template <class Obj> using IntMember = std::int32_t Obj::*;
template <class Obj, class P> using PointerMember = P* Obj::*;

template <class Obj>
CommonValue<std::uint8_t> GetCommonByte(Obj* const* first, std::size_t count, ByteMember<Obj> m) {
    return detail::CommonOf<std::uint8_t>(first, first + count, m);
}
template <class It, class Obj>
CommonValue<std::uint8_t> GetCommonByteAt(It begin, It end, ByteMember<Obj> m) {
    return detail::CommonOf<std::uint8_t>(begin, end, m);
}
template <class Obj>
CommonValue<std::int32_t> GetCommonInt(Obj* const* first, std::size_t count, IntMember<Obj> m) {
    return detail::CommonOf<std::int32_t>(first, first + count, m);
}
template <class It, class Obj>
CommonValue<std::int32_t> GetCommonIntAt(It begin, It end, IntMember<Obj> m) {
    return detail::CommonOf<std::int32_t>(begin, end, m);
}
template <class Obj, class P>
CommonValue<P*> GetCommonPointer(Obj* const* first, std::size_t count, PointerMember<Obj, P> m) {
    return detail::CommonOf<P*>(first, first + count, m);
}

// A view over an object list that yields only the objects its predicate accepts. A default view
// holds no predicate and yields nothing.
template <class Obj> class FilteredList {
public:
    using Predicate = std::function<bool(const Obj*)>;
    using Base = typename std::vector<Obj*>::const_iterator;

    class iterator {
    public:
        iterator(Base it, Base end, const Predicate* p) : m_It(it), m_End(end), m_P(p) { Skip(); }
        Obj* operator*() const { return *m_It; }
        iterator& operator++() {
            ++m_It;
            Skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return m_It == o.m_It; }
        bool operator!=(const iterator& o) const { return m_It != o.m_It; }

    private:
        void Skip() {
            while (m_It != m_End && !(*m_P && (*m_P)(*m_It)))
                ++m_It;
        }
        Base m_It, m_End;
        const Predicate* m_P;
    };

    FilteredList() = default;
    FilteredList(const std::vector<Obj*>& list, Predicate p)
        : m_Begin(list.begin()), m_End(list.end()), m_Predicate(std::move(p)) {}
    iterator begin() const { return iterator(m_Begin, m_End, &m_Predicate); }
    iterator end() const { return iterator(m_End, m_End, &m_Predicate); }

private:
    Base m_Begin{}, m_End{};
    Predicate m_Predicate;
};

template <class Obj> FilteredList<Obj> FilterByClassId(const std::vector<Obj*>& list, int classId) {
    return FilteredList<Obj>(list, [classId](const Obj* o) { return o->IsClassId(classId); });
}
template <class Obj>
FilteredList<Obj> FilterByClassIds(const std::vector<Obj*>& list, std::vector<int> classIds) {
    return FilteredList<Obj>(list, [ids = std::move(classIds)](const Obj* o) {
        return o->IsClassIdInList(std::span<const int>(ids.data(), ids.size()));
    });
}
template <class Obj> std::size_t CountFiltered(const FilteredList<Obj>& view) {
    std::size_t n = 0;
    for (auto it = view.begin(); it != view.end(); ++it)
        ++n;
    return n;
}
template <class Obj>
CommonValue<std::int32_t> GetCommonIntOfClass(const FilteredList<Obj>& view, IntMember<Obj> m) {
    return detail::CommonOf<std::int32_t>(view.begin(), view.end(), m);
}
template <class Obj>
CommonValue<std::int32_t> GetCommonIntInClasses(const FilteredList<Obj>& view, IntMember<Obj> m) {
    return detail::CommonOf<std::int32_t>(view.begin(), view.end(), m);
}

// Appends the names (without the folder) of the folder's entries that match the pattern ('*' and
// '?' wildcards, "." and ".." included when they match). Nothing when the folder cannot be read.
void ListFileNames(const std::string& folder, const std::string& pattern,
                   std::vector<std::string>& names);

} // namespace qc::ui

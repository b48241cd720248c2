#pragma once
// The one walk that every record of the REST API runs: each record names its members once, in a
// field table of (JSON key, member) pairs in declaration order, and the four conversions visit
// that table. The member's C++ type is its kind: integer, boolean, text, date-time, a nested
// record (shared pointer), a list of records or a map from text to text.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "cloud/model/ModelBase.h"

namespace org::openapitools::client::model {

// A member's value and its set flag.
template <class T> struct Slot {
    T value{};
    bool set = false;
};

template <class R, class T> struct Field {
    const char* key;
    Slot<T> R::*slot;
};
template <class R, class T> constexpr Field<R, T> field(const char* key, Slot<T> R::*slot) {
    return {key, slot};
}

namespace detail {
template <class T> struct IsPtr : std::false_type {};
template <class T> struct IsPtr<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsContainer : std::false_type {};
template <class T> struct IsContainer<std::vector<T>> : std::true_type {};
template <class T> struct IsContainer<std::map<std::string, T>> : std::true_type {};
} // namespace detail

// Base of the object records; Derived has a static fields() returning its table.
template <class Derived> class Record : public ModelBase {
public:
    void validate() override {}

    web::json::value toJson() const override {
        // cpprestsdk's default object keeps its members sorted by key.
        web::json::value object = web::json::value::object();
        std::apply([&](const auto&... f) { (writeJson(object, f), ...); }, Derived::fields());
        return object;
    }

    bool fromJson(const web::json::value& json) override {
        bool ok = true;
        std::apply([&](const auto&... f) { (readJson(json, f, ok), ...); }, Derived::fields());
        return ok;
    }

    void toMultipart(std::shared_ptr<MultipartFormData> multipart,
                     const std::string& namePrefix) const override {
        const std::string prefix = normalisePrefix(namePrefix);
        std::apply([&](const auto&... f) { (writePart(*multipart, prefix, f), ...); },
                   Derived::fields());
    }

    bool fromMultipart(std::shared_ptr<MultipartFormData> multipart,
                       const std::string& namePrefix) override {
        const std::string prefix = normalisePrefix(namePrefix);
        bool ok = true;
        std::apply([&](const auto&... f) { (readPart(*multipart, prefix, f, ok), ...); },
                   Derived::fields());
        return ok;
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    Derived& self() { return static_cast<Derived&>(*this); }

    template <class T> void writeJson(web::json::value& object, const Field<Derived, T>& f) const {
        const Slot<T>& slot = self().*(f.slot);
        if (slot.set)
            object[f.key] = ModelBase::toJson(slot.value);
    }

    template <class T>
    void readJson(const web::json::value& json, const Field<Derived, T>& f, bool& ok) {
        if (!json.is_object() || !json.has_field(f.key))
            return;
        const web::json::value& value = json.at(f.key);
        if (value.is_null())
            return;
        T fresh{}; // a nested record is always made anew
        const bool read = ModelBase::fromJson(value, fresh);
        Slot<T>& slot = self().*(f.slot);
        slot.value = std::move(fresh);
        slot.set = true;
        ok = read && ok;
    }

    template <class T>
    void writePart(MultipartFormData& form, const std::string& prefix,
                   const Field<Derived, T>& f) const {
        const Slot<T>& slot = self().*(f.slot);
        if (!slot.set)
            return;
        const std::string name = prefix + f.key;
        if constexpr (detail::IsPtr<T>::value) {
            // A set member without a record adds no part.
            if (slot.value)
                form.add(ModelBase::toHttpContent(name, slot.value->toJson().serialize(),
                                                  "application/json"));
        } else {
            form.add(ModelBase::toHttpContent(name, slot.value));
        }
    }

    template <class T>
    void readPart(MultipartFormData& form, const std::string& prefix, const Field<Derived, T>& f,
                  bool& ok) {
        const std::string name = prefix + f.key;
        if (!form.hasContent(name))
            return;
        const auto part = form.getContent(name);
        T fresh{};
        bool read = true;
        // Lists and maps only note that their part is there.
        if constexpr (!detail::IsContainer<T>::value)
            read = ModelBase::fromHttpContent(part, fresh);
        Slot<T>& slot = self().*(f.slot);
        slot.value = std::move(fresh);
        slot.set = true;
        ok = read && ok;
    }
};

// A number-valued enumeration record holding 0 or one of 1..Max (any other number reads as 0).
// Its JSON form is a bare number; its multipart form one part named by the prefix alone.
template <int Max> class EnumRecord : public ModelBase {
public:
    void validate() override {}
    int getValue() const { return m_Value; }
    void setValue(int64_t value) { m_Value = Map(value); }

    web::json::value toJson() const override { return web::json::value::number(Map(m_Value)); }
    // A value that is not a number throws web::json::json_exception "not a number".
    bool fromJson(const web::json::value& json) override {
        (void)json.as_number();
        int64_t number = 0;
        (void)ModelBase::fromJson(json, number); // a fraction truncated toward zero
        m_Value = Map(number);
        return true;
    }
    void toMultipart(std::shared_ptr<MultipartFormData> multipart,
                     const std::string& namePrefix) const override {
        multipart->add(
            ModelBase::toHttpContent(normalisePrefix(namePrefix), int64_t(Map(m_Value))));
    }
    bool fromMultipart(std::shared_ptr<MultipartFormData> multipart,
                       const std::string& namePrefix) override {
        const std::string name = normalisePrefix(namePrefix);
        if (!multipart->hasContent(name))
            return false;
        int64_t number = 0;
        const bool ok = ModelBase::fromHttpContent(multipart->getContent(name), number);
        m_Value = Map(number);
        return ok;
    }

private:
    static int Map(int64_t value) { return value >= 1 && value <= Max ? int(value) : 0; }
    int m_Value = 0;
};

} // namespace org::openapitools::client::model

// One member of a record: its slot, getter, setter and set-flag test. The JSON key is named once,
// in the record's field table.
#define QC_MODEL_MEMBER(Type, name, Name)                                                          \
public:                                                                                            \
    const Type& get##Name() const {                                                                \
        return m_##name.value;                                                                     \
    }                                                                                              \
    void set##Name(const Type& value) {                                                            \
        m_##name.value = value;                                                                    \
        m_##name.set = true;                                                                       \
    }                                                                                              \
    bool name##IsSet() const {                                                                     \
        return m_##name.set;                                                                       \
    }                                                                                              \
    ::org::openapitools::client::model::Slot<Type> m_##name;

#pragma once
// The JSON of scene descriptions, read into a small tree in one pass: a description of 50,000
// layers is several megabytes of text, read at every run of the timeline tools.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qc::timeline {

class DescriptionJson {
public:
    enum class Kind : unsigned char { Null, Bool, Number, String, Array, Object };

    // The tree of text; nothing (with the line, the column and the reason in error) for text
    // that is not one JSON value, or that nests more than kMaxDepth arrays and objects.
    static std::optional<DescriptionJson> Parse(std::string_view text, std::string* error);
    static constexpr int kMaxDepth = 256;

    Kind kind() const { return m_Kind; }
    bool is_null() const { return m_Kind == Kind::Null; }
    bool is_bool() const { return m_Kind == Kind::Bool; }
    bool is_number() const { return m_Kind == Kind::Number; }
    bool is_string() const { return m_Kind == Kind::String; }
    bool is_array() const { return m_Kind == Kind::Array; }
    bool is_object() const { return m_Kind == Kind::Object; }

    bool as_bool() const { return m_bFlag; }
    double as_double() const { return m_Number; }
    const std::string& as_string() const { return m_Text; }

    // The items of an array, or the values of an object's fields in their order (empty for the
    // other kinds).
    const std::vector<DescriptionJson>& Items() const { return m_Items; }
    std::vector<DescriptionJson>& Items() { return m_Items; }
    std::size_t size() const { return m_Items.size(); }
    const DescriptionJson& at(std::size_t i) const { return m_Items.at(i); }
    // The name of an object's field, on its value (empty for the items of an array and the
    // whole text).
    const std::string& key() const { return m_Key; }
    // The value of an object's field (the last of a name given twice); null when this is no
    // object or has no such field.
    const DescriptionJson* Find(std::string_view key) const;
    DescriptionJson* Find(std::string_view key) {
        return const_cast<DescriptionJson*>(std::as_const(*this).Find(key));
    }

private:
    friend class DescriptionJsonReader;
    Kind m_Kind = Kind::Null;
    bool m_bFlag = false;
    double m_Number = 0;
    std::string m_Text;
    std::vector<DescriptionJson> m_Items;
    // Each field holds its own name: a vector of names beside the items cost an allocation for
    // each object of a description.
    std::string m_Key;
};

} // namespace qc::timeline

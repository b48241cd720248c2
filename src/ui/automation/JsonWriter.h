#pragma once
// The one writer of the automation channel's JSON replies. It writes straight into a string in the
// order it is called, so members keep the order they are written in; it places the commas itself.
// Numbers keep the forms the replies have always had: integers in decimal, Double() as printf's
// "%g" and Fixed() with a given count of decimals (a value that is not finite is written as null).
// Strings are written as UTF-8 with ", \, \n and \r escaped by their short forms and every other
// control character, the tab included, as \u00xx (the forms the replies have always had: tabs
// reach them in the timeline's block cards).
//
//   CJsonWriter w;
//   w.BeginObject().Bool("ok", true).Int("id", 7).Rect("rect", r).Array("items", [&] {
//       for (const auto& s : names)
//           w.String(s);
//   });
//   w.EndObject();
//   reply = w.Take();

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::ui {

template <class T>
concept JsonInteger = std::integral<T> && !std::same_as<T, bool>;

class CJsonWriter {
public:
    CJsonWriter& BeginObject();
    CJsonWriter& EndObject();
    CJsonWriter& BeginArray();
    CJsonWriter& EndArray();
    // The name of the member whose value comes next.
    CJsonWriter& Key(std::string_view key);

    // Values (an array's element, or the value after Key).
    CJsonWriter& String(std::string_view text);
    CJsonWriter& Bool(bool value);
    CJsonWriter& Bool(const char*) = delete;
    template <JsonInteger T> CJsonWriter& Int(T value) {
        Separate();
        m_Out += std::to_string(value);
        return *this;
    }
    CJsonWriter& Double(double value);
    CJsonWriter& Fixed(double value, int decimals);
    CJsonWriter& Null();
    // [left,top,right,bottom]
    CJsonWriter& Rect(const RECT& r);
    // A value written elsewhere, taken as it stands.
    CJsonWriter& Raw(std::string_view json);
    // An object or array whose contents `body` writes.
    template <class F> CJsonWriter& Object(F&& body) {
        BeginObject();
        body();
        return EndObject();
    }
    template <class F> CJsonWriter& Array(F&& body) {
        BeginArray();
        body();
        return EndArray();
    }

    // Members: the key and its value.
    CJsonWriter& String(std::string_view key, std::string_view text) {
        return Key(key).String(text);
    }
    CJsonWriter& Bool(std::string_view key, bool value) { return Key(key).Bool(value); }
    CJsonWriter& Bool(std::string_view key, const char*) = delete;
    template <JsonInteger T> CJsonWriter& Int(std::string_view key, T value) {
        return Key(key).Int(value);
    }
    CJsonWriter& Double(std::string_view key, double value) { return Key(key).Double(value); }
    CJsonWriter& Fixed(std::string_view key, double value, int decimals) {
        return Key(key).Fixed(value, decimals);
    }
    CJsonWriter& Null(std::string_view key) { return Key(key).Null(); }
    CJsonWriter& Rect(std::string_view key, const RECT& r) { return Key(key).Rect(r); }
    CJsonWriter& Raw(std::string_view key, std::string_view json) { return Key(key).Raw(json); }
    template <class F> CJsonWriter& Object(std::string_view key, F&& body) {
        return Key(key).Object(std::forward<F>(body));
    }
    template <class F> CJsonWriter& Array(std::string_view key, F&& body) {
        return Key(key).Array(std::forward<F>(body));
    }

    const std::string& Text() const { return m_Out; }
    std::string Take();

private:
    // Writes the comma before a value or key where one is due.
    void Separate();

    std::string m_Out;
    // Per open object or array: whether it holds an element yet.
    std::vector<bool> m_HasElement;
    bool m_AfterKey = false;
};

// A JSON string literal of UTF-8 text.
std::string JsonQuote(std::string_view text);

// Replies of the automation channel: {"ok":true}, {"ok":false,"error":"..."}, and {"ok":true,...}
// with the members `members` writes into the open object.
std::string AutomationOk();
std::string AutomationError(std::string_view message);
template <class F> std::string AutomationOk(F&& members) {
    CJsonWriter w;
    w.BeginObject().Bool("ok", true);
    members(w);
    w.EndObject();
    return w.Take();
}

} // namespace qc::ui

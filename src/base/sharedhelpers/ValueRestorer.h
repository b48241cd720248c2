#pragma once
// A scope guard that remembers a value and writes it back when the scope ends; the guarded code
// usually stores a temporary value in between. A null pointer guards nothing.

#include <string>
#include <string_view>

template <class T> class CValueRestorer {
public:
    explicit CValueRestorer(T* value) : m_pValue(value), m_Saved(value ? *value : T{}) {}
    // Remembers the current value, then stores a temporary one.
    CValueRestorer(T* value, const T& temporary) : CValueRestorer(value) {
        if (m_pValue)
            *m_pValue = temporary;
    }
    ~CValueRestorer() {
        if (m_pValue)
            *m_pValue = m_Saved;
    }
    CValueRestorer(const CValueRestorer&) = delete;
    CValueRestorer& operator=(const CValueRestorer&) = delete;

private:
    T* m_pValue;
    T m_Saved;
};

// One character followed by a text (a row's name cell puts one blank before an object's name).
inline std::string PrependChar(char c, std::string_view text) {
    std::string s;
    s.reserve(text.size() + 1);
    s += c;
    s += text;
    return s;
}

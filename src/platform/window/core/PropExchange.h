#pragma once
// wk: window-free
//
// The property exchange of list records and items: a tagged binary bag of named values and named
// sections, written by DoPropExchange when storing and read back by the same DoPropExchange when
// loading. Bytes that come from outside (a drop from any process, a saved layout) are parsed as a
// whole before anything reads them: every length is checked against the bytes present and against
// the named maxima below, so a truncated or garbled bag is refused before any value is used.
//
// Layout: "QCPX", one version byte, then the root section's entries. An entry is a kind byte, a
// name (one length byte, then the bytes) and the value: int32, uint32 and double little-endian,
// bool one byte, text and bytes a uint32 length and the bytes, a section a uint32 length and its
// entries.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

namespace wk {

class PropExchange {
public:
    static constexpr size_t kMaxBytes = 16u << 20;    // a whole bag
    static constexpr size_t kMaxEntries = 1u << 20;   // values and sections of a whole bag
    static constexpr size_t kMaxNameLength = 255;     // one byte of length
    static constexpr int kMaxDepth = 32;              // sections inside sections
    static constexpr size_t kMaxTextBytes = 1u << 20; // one text or byte value

    enum class Kind : std::uint8_t {
        Int = 1,
        Bool = 2,
        DWord = 3,
        Double = 4,
        Text = 5,
        Bytes = 6
    };

    // A storing exchange (empty).
    PropExchange();
    ~PropExchange();
    PropExchange(const PropExchange&) = delete;
    PropExchange& operator=(const PropExchange&) = delete;

    // A loading exchange over bytes; null, with the reason in error, when they are not a whole,
    // well-formed bag within the maxima.
    static std::unique_ptr<PropExchange> Parse(std::string_view bytes, std::string* error);
    // The bytes of a storing exchange (its sections included).
    std::string GetBytes() const;

    bool IsLoading() const { return m_bLoading; }
    // The named section: created when storing; when loading the stored one, or an empty one that
    // gives every value its default.
    PropExchange* GetSection(const std::string& name);
    bool HasSection(const std::string& name) const;
    bool HasValue(const std::string& name) const;

    // Storing writes the value; loading reads it, or gives the default when the name is missing.
    // A value stored under another kind gives the default and marks the exchange as failed.
    void ExchangeInt(const std::string& name, int& value, int def = 0);
    void ExchangeBool(const std::string& name, BOOL& value, BOOL def = FALSE);
    void ExchangeBool(const std::string& name, bool& value, bool def = false);
    void ExchangeDWord(const std::string& name, DWORD& value, DWORD def = 0);
    void ExchangeDouble(const std::string& name, double& value, double def = 0.0);
    void ExchangeText(const std::string& name, std::string& value, const std::string& def = {});
    void ExchangeBytes(const std::string& name, std::string& value);

    // A loading exchange whose values did not have the expected kinds, or whose reader refused a
    // value (SetError); sections report their own failure here too.
    bool HasError() const;
    void SetError(const std::string& reason);
    const std::string& GetError() const;

private:
    struct Value {
        Kind kind;
        std::string bytes; // encoded value (little-endian numbers, raw text)
    };
    bool Read(std::string_view& in, int depth, size_t& entries, std::string* error);
    void Write(std::string& out) const;
    const Value* Find(const std::string& name, Kind kind);
    void Put(const std::string& name, Kind kind, std::string bytes);

    bool m_bLoading = false;
    std::vector<std::string> m_Order; // names in the order stored
    std::map<std::string, Value> m_Values;
    std::map<std::string, std::unique_ptr<PropExchange>> m_Sections;
    PropExchange* m_pRoot = this;
    std::string m_Error;
};

// The exchange functions in the shape window code calls them.
inline void PX_Int(PropExchange* px, const std::string& name, int& value, int def = 0) {
    px->ExchangeInt(name, value, def);
}
inline void PX_Bool(PropExchange* px, const std::string& name, BOOL& value, BOOL def = FALSE) {
    px->ExchangeBool(name, value, def);
}
inline void PX_DWord(PropExchange* px, const std::string& name, DWORD& value, DWORD def = 0) {
    px->ExchangeDWord(name, value, def);
}
inline void PX_Double(PropExchange* px, const std::string& name, double& value, double def = 0) {
    px->ExchangeDouble(name, value, def);
}
inline void PX_String(PropExchange* px, const std::string& name, std::string& value,
                      const std::string& def = {}) {
    px->ExchangeText(name, value, def);
}

} // namespace wk

#pragma once
// Small sets of named values in an XML file, addressed like registry values: a path of element
// names separated by backslashes and a value name. For the path A\B and the name V the value is the
// text of the element V inside B inside A; the first path element is the document element. Numbers
// are stored as decimal text.
//
// A file opened for reading is loaded and never written back (setters change only the copy in
// memory); a file opened for writing starts as a new document and is saved over the file when the
// object is destroyed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/win/WinTypes.h"

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

struct CElementTexts;

class CXmlValueFile {
public:
    // path may be null (nothing is loaded or saved then).
    CXmlValueFile(const char* path, bool writeMode);
    ~CXmlValueFile();
    CXmlValueFile(const CXmlValueFile&) = delete;
    CXmlValueFile& operator=(const CXmlValueFile&) = delete;

    // True when the value's element exists. The out value takes the element's text when it parses
    // as a number (a text that does not is left out: the out value stays unchanged, the result is
    // still true).
    bool GetInt64(const char* path, const char* name, std::int64_t* out) const;
    bool GetLong(const char* path, const char* name, LONG* out) const;
    bool GetString(const char* path, const char* name, std::string* out) const;

    // Find or create the value's element and set its text; true when the element exists or was
    // created (false for names that are not XML element names, or a second document element).
    bool SetInt64(const char* path, const char* name, std::int64_t value);
    bool SetInt(const char* path, const char* name, int value);
    // An empty string creates the element but leaves its text unchanged.
    bool SetString(const char* path, const char* name, std::string_view value);

private:
    friend bool LoadElementTexts(CElementTexts& table, const char* path);
    pugi::xml_node Find(const char* path, const char* name) const;
    pugi::xml_node FindOrCreate(const char* path, const char* name);
    bool SetText(const char* path, const char* name, const std::string& text);

    std::string m_path;
    bool m_writeMode = false;
    std::unique_ptr<pugi::xml_document> m_document;
};

// The element-text table: texts and descriptions by id, loaded from a file of the layout
//   <Elements><CodePage>…</CodePage><Count>n</Count><Element-0><ID>…</ID><Text>…</Text>
//   <Description>…</Description></Element-0>…</Elements>
struct CElementTexts {
    int m_CodePage = 1252;
    std::unordered_map<unsigned, std::string> m_Texts;
    std::unordered_map<unsigned, std::string> m_Descriptions;
};

// Loads the table from an element-text file ("\r", "\n", "\t" and "\sp" in texts become a carriage
// return, a line feed, a tab and a blank; a later element with the same id replaces an earlier
// one). Always true.
bool LoadElementTexts(CElementTexts& table, const char* path);

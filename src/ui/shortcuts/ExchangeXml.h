#pragma once
// XML files of window settings (shortcut schemes, list layouts): a document with a UTF-8
// declaration and a root element carrying CompactMode="1", written with one element per line,
// tab indentation and CR LF line ends.

#include <string>

#include <pugixml.hpp>

namespace qc::ui {

// Largest exchange file read.
constexpr size_t kMaxExchangeFileBytes = 4u << 20;

// A new document with the declaration and the root element (CompactMode="1"); returns the root.
pugi::xml_node StartExchangeDocument(pugi::xml_document& doc, const char* rootName);
// Loads a regular file of at most kMaxExchangeFileBytes whose root element is rootName; false for
// anything else (missing, too large, malformed, another root).
bool LoadExchangeFile(const std::string& path, const char* rootName, pugi::xml_document& doc);
// Writes the document (a declaration is added when it has none) beside the path and renames it
// over the file.
bool SaveExchangeFile(pugi::xml_document& doc, const std::string& path);
// True when the root reads values as attributes.
bool IsCompactMode(const pugi::xml_node& root);
// A value of an entry: its attribute in compact mode, else the text of its child element.
std::string ExchangeValue(const pugi::xml_node& entry, const char* name, bool compact);

} // namespace qc::ui

/*
 * Keeps window layouts as opaque bytes, in the registry or, for lists, optionally as hexadecimal
 * text in an XML file. The public functions first refuse null objects and names that are not
 * plain, then move the bytes between the object and its store. Loading treats absent, oversized or
 * malformed data as no state and leaves the object alone; whether well-formed bytes fit is decided
 * by the object itself.
 */
#include "ui/commandbars/WindowState.h"

#include <cstdio>
#include <exception>

#include "platform/registry/Profile.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"
#include "ui/shortcuts/ExchangeXml.h"

namespace qc::ui {
namespace {

constexpr const char* kStateValue = "State";
// Largest list state kept.
constexpr size_t kMaxStateBytes = 1u << 20;

// The name becomes a registry section and part of a file path, so path separators must not get
// through. Dots are allowed characters, which is why "." and ".." need a check of their own. Null
// is tested first because a string_view cannot be built from it.
bool IsPlainName(const char* name) {
    if (!name || !*name || std::string_view(name) == "." || std::string_view(name) == "..")
        return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// An XML file's root element is named after the list.
bool IsXmlName(const char* name) {
    // An XML element name may contain digits, hyphens and dots but not start with one.
    return IsPlainName(name) && !(name[0] >= '0' && name[0] <= '9') && name[0] != '-' &&
           name[0] != '.';
}

std::string OptionsSection(const char* profileName) {
    return std::string(profileName) + "-Options";
}

std::string XmlPath(const char* name) {
    std::string folder = settings::GetAppParams().AppDataPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + name + ".xml";
}

std::string ToHex(const std::vector<BYTE>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (BYTE b : bytes) {
        // The high half of the byte comes first: 0xFE gives "FE", and 0x01 gives "01", so each
        // byte takes two digits.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

bool FromHex(std::string_view text, std::vector<BYTE>& bytes) {
    auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    // Two digits make a byte, so an odd length cannot be valid, and the size limit is checked
    // before anything is decoded. Empty text passes and gives no bytes.
    if (text.size() % 2 != 0 || text.size() / 2 > kMaxStateBytes)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        // Bytes decoded so far stay in the output on failure, so callers must go by the result.
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(BYTE(hi * 16 + lo));
    }
    return true;
}

bool LoadBinary(const std::string& section, std::vector<BYTE>& bytes) {
    // An oversized value has already been read into the vector when it is refused.
    return regstore::GetProfileBinary(section.c_str(), kStateValue, &bytes) &&
           bytes.size() <= kMaxStateBytes;
}

} // namespace

void LoadCommandBarsState(wk::CommandBars* bars, const char* profileName, BOOL silent) {
    if (!bars || !IsPlainName(profileName))
        return;
    std::vector<BYTE> bytes;
    // The chain stops quietly when no value is stored; the warning is for bytes the bars refuse.
    // Bad options do not prevent the layout below from being loaded.
    if (LoadBinary(OptionsSection(profileName), bytes) && !bars->LoadOptions(bytes) && !silent)
        QC_LOG_WARNING("Command bar options of %s cannot be read", profileName);
    if (LoadBinary(profileName, bytes) && !bars->LoadBarState(bytes) && !silent)
        QC_LOG_WARNING("Command bar layout of %s cannot be read", profileName);
}

void SaveCommandBarsState(wk::CommandBars* bars, const char* profileName) {
    if (!bars || !IsPlainName(profileName))
        return;
    const auto options = bars->SaveOptions();
    const auto layout = bars->SaveBarState();
    regstore::WriteProfileBinary(OptionsSection(profileName).c_str(), kStateValue, options.data(),
                                 UINT(options.size()));
    regstore::WriteProfileBinary(profileName, kStateValue, layout.data(), UINT(layout.size()));
}

void LoadReportControlState(IReportStateHolder* report, const char* name, BOOL asXml) {
    if (!report || !IsPlainName(name))
        return;
    std::vector<BYTE> bytes;
    if (asXml) {
        pugi::xml_document doc;
        // The name is also the expected root element, so it must qualify as one before the file is
        // opened.
        if (!IsXmlName(name))
            return;
        if (!LoadExchangeFile(XmlPath(name), name, doc))
            return;
        const pugi::xml_node root = doc.document_element();
        if (!FromHex(ExchangeValue(root, kStateValue, IsCompactMode(root)), bytes))
            return;
    } else if (!LoadBinary(name, bytes)) {
        return;
    }
    // The return value is not used: a refusal is as quiet as missing state, while an exception is
    // logged and goes no further than this function.
    try {
        // A state that stops part-way keeps what was read.
        report->LoadState(bytes);
    } catch (const std::exception& e) {
        QC_LOG_WARNING("List state of %s dropped: %s", name, e.what());
    }
}

void SaveReportControlState(IReportStateHolder* report, const char* name, BOOL asXml) {
    if (!report || !IsPlainName(name))
        return;
    const std::vector<BYTE> bytes = report->SaveState();
    if (asXml) {
        if (!IsXmlName(name))
            return;
        pugi::xml_document doc;
        pugi::xml_node root = StartExchangeDocument(doc, name);
        // Hexadecimal text contains no zero characters, so passing it as a C string loses nothing,
        // as raw bytes could.
        root.append_attribute(kStateValue) = ToHex(bytes).c_str();
        if (!SaveExchangeFile(doc, XmlPath(name)))
            QC_LOG_WARNING("List state of %s cannot be written", name);
        return;
    }
    regstore::WriteProfileBinary(name, kStateValue, bytes.data(), UINT(bytes.size()));
}

} // namespace qc::ui

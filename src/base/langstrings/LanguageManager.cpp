#include "base/langstrings/LanguageManager.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::base {
namespace {

// Language files are small; anything larger is not one.
constexpr std::uintmax_t kMaxLanguageFileBytes = 16u << 20;

std::int32_t* ParameterAddress(const char* name) {
    const AppParameterEntry* e = FindAppParameter(name);
    if (!e)
        return nullptr;
    switch (e->type) {
    case kAppParamInt:
    case kAppParamBool:
    case kAppParamUInt:
    case kAppParamColor:
        return static_cast<std::int32_t*>(e->variable);
    default:
        return nullptr;
    }
}

// Replaces every backslash-n pair by a line feed.
std::string UnescapeLineBreaks(const std::string& value) {
    if (value.size() < 2 || value.find("\\n") == std::string::npos)
        return value;
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// The entries of one language file; false when it is missing, unreadable, not UTF-8 or malformed.
bool ReadLanguageFile(const std::string& path,
                      std::vector<std::pair<std::string, std::string>>& entries) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxLanguageFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    if (!text::IsValidUtf8(bytes))
        return false;
    boost::property_tree::ptree tree;
    try {
        std::istringstream stream(bytes);
        boost::property_tree::ini_parser::read_ini(stream, tree);
    } catch (const std::exception&) {
        return false;
    }
    for (const auto& section : tree) {
        for (const auto& item : section.second) {
            entries.emplace_back(section.first + "." + item.first,
                                 UnescapeLineBreaks(item.second.data()));
        }
    }
    return true;
}

struct MessageRow {
    const char* key;
    const char* show;
    const char* yes;
    std::int32_t yesAnswer;
    const char* answer;
    std::vector<std::int32_t> buttons;
    bool popup;
    std::int32_t displayTime;
};

const std::vector<MessageRow>& MessageRows() {
    static const std::vector<MessageRow> rows = {
        {"Messages.MsgConfirmExit", "MsgConfirmExit", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.OpenSeveralObjects",
         "MsgForOpeningSeveralObjects",
         "UseWizardForSeveralObjects",
         20016,
         nullptr,
         {20015, 20016},
         false,
         3000},
        {"Messages.SaveOnExport",
         "MsgSaveOnExport",
         "UseSaveOnExport",
         6,
         nullptr,
         {},
         false,
         3000},
        {"Messages.ChangeProjectSettings",
         "MsgChangeProjectSettings",
         "UseChangeProjectSettings",
         6,
         nullptr,
         {},
         false,
         3000},
        {"Messages.CopyPresetResources",
         "MsgCopyPresetResources",
         "UseCopyPresetResources",
         6,
         nullptr,
         {},
         false,
         3000},
        {"Messages.SaveSnapshot",
         "MsgSaveSnapshot",
         "SaveSnapshotWithChilds",
         6,
         nullptr,
         {},
         false,
         3000},
        {"Messages.ImportInSubFolders",
         "MsgImportInSubFolders",
         nullptr,
         0,
         "ImportInSubFolders",
         {20017},
         false,
         3000},
        {"Messages.HighFrequencyWarning",
         "MsgForHighFrequencyWarning",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.PrjResolutionChanging",
         "MsgPrjResolutionChanging",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.PrjFramerateChanging",
         "MsgPrjFramerateChanging",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.EditQuickStyleProject",
         "MsgEditQuickStyleProject",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.StabilizeWarn", "MsgStabilizeWarn", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.ConvertSubtitle2Text",
         "MsgConvertSubtitle2Text",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.RemoveTemplates", "MsgRemoveTemplates", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveUnusedResources",
         "MsgRemoveUnusedResources",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.RemoveResources", "MsgRemoveResources", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveAllResources",
         "MsgRemoveAllResources",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.RemoveAllVideos", "MsgRemoveAllVideos", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveAllSounds", "MsgRemoveAllSounds", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveAllImages", "MsgRemoveAllImages", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveAllAnimations",
         "MsgRemoveAllAnimations",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.RemoveAllMoveMap", "MsgRemoveAllMoveMap", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveAllLuts", "MsgRemoveAllLuts", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveAllTelemetry",
         "MsgRemoveAllTelemetry",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.RemoveLUTStage", "MsgRemoveLUTStage", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.RemoveShortcutsScheme",
         "MsgRemoveShortcutsScheme",
         nullptr,
         0,
         nullptr,
         {},
         false,
         3000},
        {"Messages.LowAvailPageFile", "MsgLowAvailPageFile", nullptr, 0, nullptr, {}, false, 3000},
        {"Messages.TemplateKeepAspectKey",
         "MsgTemplateKeepAspectKey",
         nullptr,
         0,
         nullptr,
         {},
         true,
         5000},
        {"Messages.CtrlWithServicePoint",
         "MsgCtrlWithServicePoint",
         nullptr,
         0,
         nullptr,
         {},
         true,
         5000},
    };
    return rows;
}

} // namespace

const std::string& NoNameText() {
    static const std::string text = "No name";
    return text;
}

const std::string& EmptyText() {
    static const std::string text;
    return text;
}

CLanguageManager& CLanguageManager::Instance() {
    static CLanguageManager manager;
    return manager;
}

bool CLanguageManager::LoadLanguage(const std::string& folder, const std::string& code) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return false;
    const bool english = text::EqualsNoCase(code, "en");
    // Files of the language first (a key keeps its first text), then English for the gaps; the
    // English texts are kept apart too, as the reference of the translated ones.
    auto load = [&](const std::string& languageFolder, const char* mask, bool isEnglish) {
        std::vector<std::string> files;
        if (auto sub = fsutil::FindPathNoCase(folder, languageFolder))
            fsutil::FindFilesByMask(*sub, mask, files);
        for (const auto& f : files) {
            std::vector<std::pair<std::string, std::string>> entries;
            if (!ReadLanguageFile(f, entries))
                continue;
            for (auto& [key, value] : entries) {
                if (isEnglish)
                    m_englishKeys.emplace(key, value);
                if (m_keyCache.count(key))
                    continue;
                if (!isEnglish)
                    m_translatedKeys.insert(key);
                m_keyCache.emplace(key, std::move(value));
            }
        }
    };
    load(code, "*.ini", english);
    if (!english)
        load("en", "*ini", true);
    BuildMessageSettings();
    return true;
}

bool CLanguageManager::LoadLanguageFile(const std::string& path, bool overwrite) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!ReadLanguageFile(path, entries))
        return false;
    for (auto& [key, value] : entries) {
        if (!overwrite && m_keyCache.count(key))
            continue;
        m_translatedKeys.erase(key);
        m_keyCache[key] = std::move(value);
    }
    return true;
}

bool CLanguageManager::GetEnglishReference(const std::string& key,
                                           std::optional<std::string>& english) const {
    english.reset();
    if (!m_translatedKeys.count(key))
        return false;
    if (auto it = m_englishKeys.find(key); it != m_englishKeys.end())
        english = it->second;
    return true;
}

bool CLanguageManager::GetEnglishReferenceById(std::uint32_t id,
                                               std::optional<std::string>& english) const {
    english.reset();
    return m_pSource && m_pSource->GetEnglishReference(id, english);
}

void CLanguageManager::ReportMissing(const std::string& what) {
    // Without a string source (a test of some window alone) nothing can be found.
    if (m_pSource && m_reportedMissing.insert(what).second)
        QC_LOG_ERROR("%s has no text in the language files or the string table; it is shown empty",
                     what.c_str());
}

std::string CLanguageManager::GetStringByKey(const std::string& key, const char* defaultText) {
    std::string text;
    if (TryGetStringByKey(key, text))
        return text;
    if (defaultText)
        return std::string(defaultText);
    ReportMissing("The language key \"" + key + "\"");
    return m_empty;
}

const std::string& CLanguageManager::FindStringRef(const std::string& key) {
    auto it = m_keyCache.find(key);
    if (it != m_keyCache.end())
        return it->second;
    std::string text;
    if (m_pSource && m_pSource->GetKeyString(key, text))
        return m_keyCache.emplace(key, std::move(text)).first->second;
    return m_empty;
}

const std::string& CLanguageManager::GetStringRef(const std::string& key) {
    const std::string& text = FindStringRef(key);
    if (&text == &m_empty)
        ReportMissing("The language key \"" + key + "\"");
    return text;
}

bool CLanguageManager::TryGetStringByKey(const std::string& key, std::string& text) {
    auto it = m_keyCache.find(key);
    if (it != m_keyCache.end()) {
        text = it->second;
        return true;
    }
    std::string found;
    if (m_pSource && m_pSource->GetKeyString(key, found)) {
        text = m_keyCache.emplace(key, std::move(found)).first->second;
        return true;
    }
    return false;
}

void CLanguageManager::SetStringByKey(const std::string& key, const std::string& text) {
    m_keyCache[key] = text;
    m_translatedKeys.erase(key);
}

std::string CLanguageManager::GetStringById(std::uint32_t id, const char* defaultText) {
    std::string text;
    if (TryGetStringById(id, text))
        return text;
    if (defaultText)
        return std::string(defaultText);
    ReportMissing("The string id " + std::to_string(id));
    return m_empty;
}

const std::string& CLanguageManager::GetStringRefById(std::uint32_t id) {
    auto it = m_idCache.find(id);
    if (it != m_idCache.end())
        return it->second;
    std::string text;
    if (m_pSource && m_pSource->GetString(id, text) > 0)
        return m_idCache.emplace(id, std::move(text)).first->second;
    ReportMissing("The string id " + std::to_string(id));
    return m_empty;
}

bool CLanguageManager::TryGetStringById(std::uint32_t id, std::string& text) {
    auto it = m_idCache.find(id);
    if (it != m_idCache.end()) {
        text = it->second;
        return true;
    }
    std::string found;
    if (m_pSource && m_pSource->GetString(id, found) > 0) {
        text = m_idCache.emplace(id, std::move(found)).first->second;
        return true;
    }
    return false;
}

void CLanguageManager::SetStringById(std::uint32_t id, const std::string& text) {
    m_idCache[id] = text;
}

void CLanguageManager::BuildMessageSettings() {
    const auto& rows = MessageRows();
    for (const auto& r : rows) {
        MessageSettings row;
        const std::string name = std::string(r.key).substr(sizeof("Messages.") - 1);
        row.strLabel = GetStringRef("MsgSettings." + name);
        row.pShow = ParameterAddress(r.show);
        if (r.yes)
            row.pYes = ParameterAddress(r.yes);
        if (r.answer)
            row.pAnswer = ParameterAddress(r.answer);
        row.nYesAnswer = r.yesAnswer;
        row.bPopup = r.popup;
        row.nDisplayTime = r.displayTime;
        row.arrButtons = r.buttons;
        m_messageSettings.push_back(std::move(row));
        m_messageIndex[r.key] = static_cast<int>(m_messageSettings.size()) - 1;
    }
    m_strEffectDirectionMode0 = GetStringRef("Common.EffectDirectionMode0");
    m_strEffectDirectionMode1 = GetStringRef("Common.EffectDirectionMode1");
}

const MessageSettings& CLanguageManager::GetMessageSettings(const std::string& key) const {
    auto it = m_messageIndex.find(key);
    if (it == m_messageIndex.end())
        return m_defaultSettings;
    return m_messageSettings[it->second];
}

bool CLanguageManager::IsMessageEnabled(const std::string& key) const {
    const MessageSettings& row = GetMessageSettings(key);
    return !row.pShow || *row.pShow != 0;
}

const std::string& SelectLanguageText(int language, const std::vector<LanguageText>& list,
                                      bool requireText) {
    for (const auto& pair : list)
        if (pair.nLanguage == language)
            return pair.strText;
    for (const auto& pair : list) {
        if (pair.nLanguage != 0)
            continue;
        if (requireText && pair.strText.empty())
            return EmptyText();
        return pair.strText;
    }
    return requireText ? EmptyText() : NoNameText();
}

void SetLanguageText(int language, std::vector<LanguageText>& list, const std::string& text) {
    for (auto& pair : list) {
        if (pair.nLanguage == language) {
            pair.strText = text;
            return;
        }
    }
    list.push_back({language, text});
}

bool PrintfArgumentKinds(std::string_view format, std::vector<std::string>* kinds) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i >= format.size())
            return false;
        if (format[i] == '%')
            continue;
        // Flags, width, precision: a "*" reads an int; digits followed by "$" number an argument.
        auto number = [&] {
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                ++i;
        };
        while (i < format.size() && std::strchr("-+ #0'", format[i]))
            ++i;
        const std::size_t digits = i;
        number();
        if (i < format.size() && format[i] == '$')
            return false;
        if (i == digits && i < format.size() && format[i] == '*') {
            found.push_back("int");
            ++i;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                found.push_back("int");
                ++i;
            } else {
                number();
            }
        }
        std::string length;
        while (i < format.size() && std::strchr("hlLqjzt", format[i]))
            length += format[i++];
        if (i >= format.size())
            return false;
        const char c = format[i];
        std::string kind;
        if (std::strchr("diouxXc", c)) {
            static const std::pair<const char*, const char*> kIntegers[] = {
                {"", "int"},     {"hh", "int"},       {"h", "int"},
                {"l", "long"},   {"ll", "long long"}, {"q", "long long"},
                {"j", "intmax"}, {"z", "size"},       {"t", "ptrdiff"}};
            for (const auto& [modifier, name] : kIntegers)
                if (length == modifier)
                    kind = name;
            if (c == 'c' && length == "l")
                kind = "wint";
            else if (c == 'c' && !length.empty())
                kind.clear();
        } else if (std::strchr("eEfFgGaA", c)) {
            kind = length.empty() || length == "l" ? "double" : length == "L" ? "long double" : "";
        } else if (c == 's') {
            kind = length.empty() ? "char*" : length == "l" ? "wchar_t*" : "";
        } else if (c == 'p') {
            kind = length.empty() ? "void*" : "";
        }
        if (kind.empty())
            return false; // %n, an unknown conversion or a length it does not take
        found.push_back(std::move(kind));
    }
    if (kinds)
        *kinds = std::move(found);
    return true;
}

std::string CheckedTranslatedFormat(const std::string& translated,
                                    const std::optional<std::string>& english) {
    std::vector<std::string> translatedKinds, englishKinds;
    const bool englishUsable = english && PrintfArgumentKinds(*english, &englishKinds);
    if (englishUsable && PrintfArgumentKinds(translated, &translatedKinds) &&
        translatedKinds == englishKinds)
        return translated;
    if (englishUsable) {
        QC_LOG_WARNING("A translated text does not take the arguments of its English text; the "
                       "English text is shown: %s",
                       translated.c_str());
        return *english;
    }
    std::string literal;
    for (char c : translated) {
        literal += c;
        if (c == '%')
            literal += '%';
    }
    return literal;
}

} // namespace qc::base

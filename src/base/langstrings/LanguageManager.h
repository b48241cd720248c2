#pragma once
// The process-wide language manager: texts by dotted key ("Messages.MsgConfirmExit", read from the
// language files of the user-interface language with English filling the gaps) and by string id
// (asked of the string source), each kept in a cache that only grows, so references handed out
// stay valid until exit. It also builds the message-settings table: which confirmation messages the
// user has turned off and which application parameters keep their last answers.
//
// Language files: <folder>/<CODE>/*.ini, UTF-8 (a byte-order mark is skipped), INI syntax as
// Boost.PropertyTree reads it; a file that breaks a rule contributes nothing. "\n" in a value is a
// line break. The files of one folder are read in name order.
//
// User-interface thread only: the manager takes no lock.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qc::base {

// The string source behind the caches.
class IStringGetter {
public:
    virtual ~IStringGetter() = default;
    // True and the text of a dotted key, else false.
    virtual bool GetKeyString(const std::string& key, std::string& text) = 0;
    // Fills the text of a string id and returns its length; 0 means not found (an empty text
    // counts as missing).
    virtual int GetString(std::uint32_t id, std::string& text) = 0;
    // True when the text of the id is a translation, with the English text of the id in english
    // (nothing when English has none); false when it is English or the source cannot tell.
    virtual bool GetEnglishReference(std::uint32_t id, std::optional<std::string>& english) {
        (void)id;
        english.reset();
        return false;
    }
};

// The argument kinds a printf format reads, in order ("int", "long", "double", "char*", ...; a "*"
// width or precision reads an "int"). False for a format that writes through an argument (%n),
// numbers its arguments or holds a conversion that is not complete.
bool PrintfArgumentKinds(std::string_view format, std::vector<std::string>* kinds);
// The printf format to use for a translated text: the text itself when it reads the same argument
// kinds in the same order as the English text; otherwise the English text (logged); when there is
// no usable English text, the translated text with every "%" doubled, so that it reads no
// argument and shows as it stands.
std::string CheckedTranslatedFormat(const std::string& translated,
                                    const std::optional<std::string>& english);

// One row of the message-settings table.
struct MessageSettings {
    void* pPageItem = nullptr;       // the options page's grid item while the page is open
    std::int32_t* pShow = nullptr;   // non-zero while the message is shown; null: cannot be hidden
    std::int32_t* pYes = nullptr;    // whether the last answer was the row's yes-answer
    std::int32_t* pAnswer = nullptr; // the last answer (a button id)
    std::int32_t nYesAnswer = 0;
    bool bPopup = false;
    std::int32_t nDisplayTime = 3000;     // ms a popup stays
    std::string strLabel;                 // text of "MsgSettings.<name>"
    std::vector<std::int32_t> arrButtons; // extra buttons when the caller gives none
};

// A text in one language (0 to 15; 0 also marks the default entry).
struct LanguageText {
    int nLanguage = 0;
    std::string strText;
};

// The shared texts of per-language lists.
const std::string& NoNameText(); // "No name"
const std::string& EmptyText();  // ""

class CLanguageManager {
public:
    static CLanguageManager& Instance();

    CLanguageManager() = default;
    CLanguageManager(const CLanguageManager&) = delete;
    CLanguageManager& operator=(const CLanguageManager&) = delete;

    // Reads <folder>/<code>/*.ini, then (unless code is "en" in any case) <folder>/en/*ini, without
    // overwriting, and builds the message-settings table. False when the folder does not exist
    // (nothing read, no table). Sub-folders are found without regard to case.
    bool LoadLanguage(const std::string& folder, const std::string& code);
    // Reads one file into the key cache; with overwrite false a cached key keeps its text. False
    // when the file is missing, unreadable, not UTF-8 or malformed (then nothing of it is used).
    bool LoadLanguageFile(const std::string& path, bool overwrite);

    void SetStringSource(IStringGetter* source) { m_pSource = source; }
    IStringGetter* GetStringSource() const { return m_pSource; }

    // Key cache, then the source (cached), then the default (not cached), then "". A key that
    // has no text and no default is logged as an error, once per key.
    std::string GetStringByKey(const std::string& key, const char* defaultText = nullptr);
    const std::string& GetStringRef(const std::string& key);
    // As GetStringRef for a text that may be missing (a headline): "" without a log line.
    const std::string& FindStringRef(const std::string& key);
    bool TryGetStringByKey(const std::string& key, std::string& text);
    void SetStringByKey(const std::string& key, const std::string& text);
    bool HasKey(const std::string& key) const { return m_keyCache.count(key) != 0; }
    // True when the text of the key (string id) comes from the language files (table) of a
    // language other than English, with the English text in english (nothing when English has
    // none). Texts set by the program count as English.
    bool GetEnglishReference(const std::string& key, std::optional<std::string>& english) const;
    bool GetEnglishReferenceById(std::uint32_t id, std::optional<std::string>& english) const;

    // Id cache, then the source (cached), then the default (not cached), then "". An id without
    // text and default is logged as an error, once per id.
    std::string GetStringById(std::uint32_t id, const char* defaultText = nullptr);
    const std::string& GetStringRefById(std::uint32_t id);
    bool TryGetStringById(std::uint32_t id, std::string& text);
    void SetStringById(std::uint32_t id, const std::string& text);
    bool HasCachedId(std::uint32_t id) const { return m_idCache.count(id) != 0; }

    // Appends the rows of the message-settings table; the flags and answers point at the
    // application parameters of the registered parameter table (null where it has no such entry).
    void BuildMessageSettings();
    // The row of a message key, or the default record (no flags, 3000 ms, no buttons).
    const MessageSettings& GetMessageSettings(const std::string& key) const;
    int GetMessageSettingsCount() const { return static_cast<int>(m_messageSettings.size()); }
    MessageSettings& GetMessageSettingsAt(int index) { return m_messageSettings[index]; }
    // True when the key's row has no show flag or its show flag is non-zero.
    bool IsMessageEnabled(const std::string& key) const;
    const MessageSettings& GetDefaultMessageSettings() const { return m_defaultSettings; }

    std::string m_strEffectDirectionMode0;
    std::string m_strEffectDirectionMode1;

private:
    // The error line of a key or id that a caller shows and that has no text, once per run.
    void ReportMissing(const std::string& what);

    IStringGetter* m_pSource = nullptr;
    std::set<std::string> m_reportedMissing;
    std::map<std::uint32_t, std::string> m_idCache;
    std::map<std::string, std::string> m_keyCache;
    // Texts of the English language files, and the keys whose text came from another language.
    std::map<std::string, std::string> m_englishKeys;
    std::set<std::string> m_translatedKeys;
    const std::string m_empty;
    const MessageSettings m_defaultSettings;
    std::map<std::string, int> m_messageIndex;
    // A deque: rows never move, so references to them stay valid while rows are appended.
    std::deque<MessageSettings> m_messageSettings;
};

// The text of the pair for the language; else the default pair's (number 0) text, except that with
// requireText an empty default gives ""; else "" with requireText and "No name" without.
const std::string& SelectLanguageText(int language, const std::vector<LanguageText>& list,
                                      bool requireText);
// Sets the text of the pair of the language, appending a pair when the list has none.
void SetLanguageText(int language, std::vector<LanguageText>& list, const std::string& text);

} // namespace qc::base

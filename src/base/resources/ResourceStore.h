#pragma once
// Resources of the program by (type, name): the files of <install>/Resources/<TYPE>/<NAME> first,
// then the resources embedded at build time from resources/<TYPE>/<NAME>. Types and names compare
// without regard to case; names holding "/", "\\" or ".." are refused.
//
// Strings by id: the current language's table <install>/Localizations/<library>.strings first
// (UTF-8 "id=text" lines in a [Strings] section), then the English table embedded as ("STRINGS",
// "en.strings").

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace qc::resources {

class ResourceStore {
public:
    // The program's store, over the install folder of the running executable.
    static ResourceStore& Program();

    // The store windows load their resources from (menus, icons): the program's unless another
    // was set (null: back to the program's). UI thread.
    static const ResourceStore& Current();
    static void SetCurrent(const ResourceStore* store);

    // installFolder ends in "/"; empty means embedded resources only.
    explicit ResourceStore(std::string installFolder);

    const std::string& InstallFolder() const { return m_installFolder; }

    // The bytes of a resource; nullopt when it does not exist or its type or name is refused.
    std::optional<std::string> Load(std::string_view type, std::string_view name) const;
    bool Exists(std::string_view type, std::string_view name) const;
    static bool IsValidName(std::string_view name);

    // Selects the language's string table by its library name ("german.dll" reads
    // Localizations/german.strings); an empty name goes back to English. False when the file is
    // missing or cannot be read (English stays in use then).
    bool SetLanguageLibrary(std::string_view libraryName);
    // The text of a string id: the language's table, then English; empty when neither has it.
    std::string LoadString(std::uint32_t id) const;
    bool FindString(std::uint32_t id, std::string* text) const;
    // Whether the language's table gives the id's text (so it is a translation), and the English
    // table's text of the id.
    bool IsTranslatedString(std::uint32_t id) const;
    bool FindEnglishString(std::uint32_t id, std::string* text) const;

    // Parses a string table ("[Strings]" with "id=text" lines). nullopt when the text is not such a
    // table.
    using StringTable = std::map<std::uint32_t, std::string>;
    static std::optional<StringTable> ParseStringTable(const std::string& text,
                                                       std::string* error = nullptr);

private:
    std::shared_ptr<const StringTable> EnglishTable() const;

    std::string m_installFolder;
    mutable std::shared_mutex m_mutex;
    std::shared_ptr<const StringTable> m_language;
    mutable std::shared_ptr<const StringTable> m_english;
};

} // namespace qc::resources

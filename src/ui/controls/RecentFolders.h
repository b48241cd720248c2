#pragma once
// The folders the output-path bar went to last, newest first, at most 10, kept between runs in
// <data home>/Tolvane/Quillcut/BreadcrumbCtrl/recent_folders[_<key>].json: an object whose member
// "recent_folders" is an array of the folders' UTF-8 texts. The file is read only when it is a
// regular file of at most 10 MiB whose nesting stays within 64 levels, and replaced whole through a
// new file, so a failed write keeps the previous list. Without a data folder the list lives in
// memory only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qc::ui {

class CRecentFolders {
public:
    static constexpr std::size_t kMaxFolders = 10;
    static constexpr std::size_t kMaxFileBytes = 0xA00000;
    static constexpr int kMaxNesting = 64;

    // The folder the files live in (ending in "/"); empty: memory only. Unset, it is the user's
    // data folder's "Tolvane/Quillcut/BreadcrumbCtrl/".
    void SetFolder(std::string folder) {
        m_Folder = std::move(folder);
        m_bFolderSet = true;
    }
    void SetKey(std::string key) { m_Key = std::move(key); }
    const std::string& GetKey() const { return m_Key; }
    // The file's path (the folder is made when missing); empty when there is no data folder.
    std::string GetFilePath();

    // Puts a folder first (trailing "/" removed; an equal entry moves, letter case counts) and
    // writes the file unless it already was the newest. Nothing for an empty folder.
    void Add(const std::string& folder);
    // Reads the list from the file (an unreadable, oversized, malformed or too deeply nested file
    // gives an empty list).
    void Load();
    // Writes the list to the file; false when it could not be written.
    bool Save();

    const std::vector<std::string>& Get() const { return m_List; }
    // How many times the file was written (tests).
    int GetWriteCount() const { return m_nWrites; }

    // The strings of a recent-folders document, first 10 that are not empty; none when the text
    // is not such a document (nesting deeper than kMaxNesting included).
    static std::optional<std::vector<std::string>> Parse(const std::string& json);
    // The document of a list (pretty printed).
    static std::string Format(const std::vector<std::string>& folders);
    // Whether brackets and braces outside strings nest at most maxDepth deep (and close in order).
    static bool NestingWithin(const std::string& json, int maxDepth);

private:
    std::string m_Folder, m_Key;
    bool m_bFolderSet = false;
    std::vector<std::string> m_List;
    int m_nWrites = 0;
};

} // namespace qc::ui

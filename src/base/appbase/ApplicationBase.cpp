/*
 * Sets up what the program needs around its main window: folders, the single-instance lock,
 * logging, language strings and style files. The constructor finds the folders, takes the product
 * lock and makes the object reachable through GetInstance; logging starts later, so a lock failure
 * is kept as text until a log can take it. LoadLanguageResources fills m_strings, from which
 * LoadLocalizedString answers. The static path methods swap a folder for a placeholder and back,
 * comparing UTF-8 text without regard to case. The destructor releases the lock and the window
 * while the log is still open.
 */
#include "base/appbase/ApplicationBase.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <filesystem>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/log/Logging.h"
#include "base/log/ThreadName.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::base {
namespace fs = std::filesystem;

namespace {
// Does not own the object: the constructor stores it and the destructor takes it out again.
std::atomic<CApplicationBase*> g_application{nullptr};

// Decodes one UTF-8 character at i and advances i; a byte that starts no valid sequence counts as
// itself.
char32_t NextChar(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
    // Covers plain ASCII, bytes that cannot start a sequence, and a sequence cut off by the end of
    // the text; each advances by one byte.
    if (extra <= 0 || i + size_t(extra) >= s.size()) {
        ++i;
        return c;
    }
    // Keeps the payload bits of the lead byte. For C3 A9 the mask is 1F, which leaves 3, and the
    // loop makes (3 << 6) | 29 = E9, all in hexadecimal.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
        // Only the lead byte is passed over, so the byte that broke the sequence is decoded afresh
        // in the next call.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

// Length in bytes of the text at pos that matches part without regard to case, or npos.
size_t MatchNoCaseAt(std::string_view text, size_t pos, std::string_view part) {
    // The two positions advance separately because upper and lower case of a letter can differ in
    // UTF-8 length. The result is therefore measured in text, and may differ from part.size().
    size_t t = pos, p = 0;
    while (p < part.size()) {
        if (t >= text.size())
            return std::string_view::npos;
        char32_t a = NextChar(text, t), b = NextChar(part, p);
        if (a != b && text::ToUpper(a) != text::ToUpper(b))
            return std::string_view::npos;
    }
    return t - pos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix, size_t* matched) {
    // An empty prefix would match every path, and MakePortablePath would then put its placeholder
    // in front of all of them.
    if (prefix.empty())
        return false;
    size_t n = MatchNoCaseAt(text, 0, prefix);
    if (n == std::string_view::npos)
        return false;
    if (matched)
        *matched = n;
    return true;
}

std::string ReplaceExact(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text is found at every position without moving pos on, so the loop below
    // would never end.
    if (from.empty())
        return std::string(text);
    std::string out;
    size_t pos = 0;
    for (size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the hit in the original text, so inserted text is not searched
        // again, even when it contains the searched text.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string Unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Taking both characters of a pair at once keeps an escaped backslash apart from a
        // following n: two backslashes and an n become one backslash and the letter n. Any other
        // backslash stays as it is, also at the end.
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            out += value[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Reads the [Strings] section of a string-table file ("id=text" lines, "\n" escapes).
bool ReadStringTable(const std::string& path, std::map<UINT, std::string>& strings) {
    try {
        boost::property_tree::ptree tree;
        boost::property_tree::ini_parser::read_ini(path, tree);
        // Collected apart and moved over at the end, so a file that cannot be read leaves the
        // strings loaded before. A file without the section does replace them, with an empty
        // table.
        std::map<UINT, std::string> table;
        if (auto section = tree.get_child_optional("Strings")) {
            for (const auto& [key, node] : *section) {
                char* end = nullptr;
                unsigned long id = std::strtoul(key.c_str(), &end, 10);
                // The whole key must be a number that fits 32 bits: 24066 is taken, 12a is skipped
                // without failing the file.
                if (key.empty() || *end != '\0' || id > 0xFFFFFFFFul)
                    continue;
                table[UINT(id)] = Unescape(node.data());
            }
        }
        strings = std::move(table);
        return true;
    } catch (const std::exception& e) {
        QC_LOG_ERROR("Cannot read the string table %s: %s", path.c_str(), e.what());
        return false;
    }
}
} // namespace

CApplicationBase* CApplicationBase::GetInstance() {
    return g_application.load();
}

CApplicationBase::CApplicationBase(std::string mutexName, std::string applicationName)
    : m_strMutexName(std::move(mutexName)), m_strApplicationName(std::move(applicationName)) {
    m_osVersion = ReadOsVersionRecord();
    g_application = this;

    m_strExecutablePath = fsutil::GetExecutablePath();
    m_strInstallFolder = fsutil::GetInstallFolder();
    // The root runs up to and including the first slash: C:/Apps/x.exe gives C:/ and /opt/x gives
    // a single slash.
    size_t first = m_strExecutablePath.find('/');
    m_strDriveRoot =
        first == std::string::npos ? std::string() : m_strExecutablePath.substr(0, first + 1);
    m_strInstallFolderLower = text::ToLower(m_strInstallFolder);

    m_strCommonFilesFolder = fsutil::GetShellFolder(fsutil::CSIDL_PROGRAM_FILES_COMMON, true);
    // Without a shared folder one inside the install folder is used. Failure to create it is
    // ignored, and the path is kept all the same.
    if (m_strCommonFilesFolder.empty()) {
        m_strCommonFilesFolder = m_strInstallFolder + "Common/";
        std::error_code ec;
        fs::create_directories(m_strCommonFilesFolder, ec);
    }
    m_strAppDataFolder = fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, true);

    // Another instance holding the lock is the only reason to report one; any other failure is
    // logged and the program starts.
    switch (m_productLock.Acquire(m_strMutexName)) {
    case ipc::ProductLockState::Acquired:
        m_bInstanceExists = FALSE;
        break;
    case ipc::ProductLockState::HeldElsewhere:
        m_bInstanceExists = TRUE;
        break;
    case ipc::ProductLockState::Failed:
        m_bInstanceExists = FALSE;
        // Kept because no log may be open yet; both logging starters try to report it again.
        m_strProductLockError = m_productLock.GetError();
        LogProductLockProblem();
        break;
    }
}

CApplicationBase::~CApplicationBase() {
    WriteLogInto("destroy languages support: done");
    // The lock is released while the log is still open, so that the line after it can be written.
    m_productLock.Release();
    WriteLogInto("destroy product mutex: done");
    m_pMainWnd.reset();
    logging::CloseLogging();
    CApplicationBase* self = this;
    // Clears the pointer only while it still names this object, so an application constructed
    // later stays registered. The local copy is needed because the call takes the expected value
    // by reference and may overwrite it.
    g_application.compare_exchange_strong(self, nullptr);
}

// Called after the failure and again whenever a log has started; the first call that finds a sink
// writes the message, and the flag prevents a repeat.
void CApplicationBase::LogProductLockProblem() {
    if (m_strProductLockError.empty() || m_bProductLockProblemLogged || !log::HasSink())
        return;
    QC_LOG_ERROR("Product lock not taken, starting anyway: %s", m_strProductLockError.c_str());
    m_bProductLockProblemLogged = true;
}

BOOL CApplicationBase::InitCom(int, BOOL initCom, BOOL initOle) {
    m_bComInitialized = initCom;
    m_bOleInitialized = initOle;
    return TRUE;
}

BOOL CApplicationBase::InitP7Log(const std::string& configuration, BOOL) {
    std::lock_guard lock(logging::LoggingLock());
    std::string error;
    if (!logging::StartTrace(configuration, &error))
        return FALSE;
    logging::RegisterThreadName("Main");
    QC_LOG_INFO("Init P7 logging system: done");
    // Comes after StartTrace because the message needs an open log.
    LogProductLockProblem();
    return TRUE;
}

BOOL CApplicationBase::InitLogging(const char* folderName) {
    std::lock_guard lock(logging::LoggingLock());
    std::string path;
    if (folderName) {
        std::string folder = fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, true);
        if (!folder.empty()) {
            std::string name = folderName;
            // With the folder name Suite\Logs and the application name Editor, the log becomes
            // Suite/Logs/Editor.log below the application data folder. That folder must end in a
            // slash, as the name is appended directly.
            std::replace(name.begin(), name.end(), '\\', '/');
            folder += name;
            if (folder.back() != '/')
                folder += '/';
            std::error_code ec;
            fs::create_directories(folder, ec);
        } else {
            folder = m_strInstallFolder;
        }
        path = folder + m_strApplicationName + ".log";
    }
    if (!logging::StartPlainLog(path))
        return FALSE;
    logging::WriteLogLineA(logging::GetPlainLog().get(), logging::kLogLevelAll,
                           "Init logging system: done");
    LogProductLockProblem();
    return TRUE;
}

BOOL CApplicationBase::InitMfc(const char* registryRoot) {
    m_strRegistryRoot = registryRoot ? registryRoot : "Local AppWizard-Generated Applications";
    return TRUE;
}

// TRUE means that the system folder was found. With fallback set, path is filled with the install
// folder and subPath, but the result is still FALSE; without it path is left untouched.
BOOL CApplicationBase::GetSpecialFolderPath(int folderId, std::string& path, BOOL fallback,
                                            const char* subPath) {
    std::string folder = fsutil::GetShellFolder(folderId, true);
    if (!folder.empty()) {
        path = folder;
        return TRUE;
    }
    if (fallback) {
        path = m_strInstallFolder;
        if (subPath && *subPath)
            fsutil::AppendSubfolder(path, subPath, true);
    }
    return FALSE;
}

BOOL CApplicationBase::LoadLanguageResources(const char* subFolder, const char* fileName) {
    std::string relative = "Localizations";
    if (subFolder && *subFolder)
        relative += std::string("/") + subFolder;
    // Data folders are found without regard to case ("Localizations" may be "localizations").
    auto folder = fsutil::FindPathNoCase(m_strInstallFolder, relative);
    const std::string folderPath = (folder ? *folder : m_strInstallFolder + relative) + "/";
    // A named file is recorded and tried, and the call succeeds even if it cannot be read. The
    // language and the locale play no part in this case.
    if (fileName && *fileName) {
        m_strResourceFile = folderPath + fileName;
        ReadStringTable(m_strResourceFile, m_strings);
        return TRUE;
    }
    // Language numbers run from 1 to kLanguageCount - 1; any other keeps the present strings and
    // locale.
    if (m_nCurrentLanguage < 1 || m_nCurrentLanguage >= kLanguageCount)
        return TRUE;
    const LanguageInfo& info = GetLanguageInfo(m_nCurrentLanguage);
    std::string table = info.library;
    // A library named abc.dll leads to the table abc.strings. The length test leaves a name that
    // is nothing but the extension as it is.
    if (table.size() > 4 &&
        text::EqualsNoCase(std::string_view(table).substr(table.size() - 4), ".dll"))
        table.resize(table.size() - 4);
    table += ".strings";
    if (folder) {
        auto file = fsutil::FindPathNoCase(*folder, table);
        std::error_code ec;
        if (file && fs::is_regular_file(*file, ec) && ReadStringTable(*file, m_strings))
            m_strResourceFile = *file;
    }
    std::string localeName = GetSystemLocaleName(m_nCurrentLanguage);
    // LC_CTYPE alone is changed, for the whole process, so number and date formats stay as they
    // were. A locale that is not installed gives null, and the neutral UTF-8 one is tried next.
    const char* set = localeName.empty() ? nullptr : std::setlocale(LC_CTYPE, localeName.c_str());
    if (!set)
        set = std::setlocale(LC_CTYPE, "C.UTF-8");
    m_strLocale = set ? set : "";
    return TRUE;
}

std::string CApplicationBase::LoadLocalizedString(UINT id) const {
    auto it = m_strings.find(id);
    return it == m_strings.end() ? std::string() : it->second;
}

// Tries the current language, then English, and at last returns the text unchanged, so the result
// is empty only for an empty text.
std::string CApplicationBase::GetLocalizedText(std::string_view text) const {
    std::string result = PickLocalizedText(GetLanguageCode(), text);
    if (result.empty())
        result = PickLocalizedText("EN", text);
    if (result.empty())
        result = std::string(text);
    return result;
}

void CApplicationBase::EnumerateStyleFiles(const std::string& folder) {
    m_strStylesFolder = folder;
    // Style indexes are positions in this list, so those obtained before a new enumeration no
    // longer hold.
    m_arrStyleFiles.clear();
    for (const char* mask : {"*.cjstyles", "*.msstyles"})
        fsutil::FindFileNamesByMask(folder, mask, m_arrStyleFiles);
}

int CApplicationBase::FindStyleIndex(std::string_view fileName) const {
    for (size_t i = 0; i < m_arrStyleFiles.size(); ++i)
        if (text::EqualsNoCase(m_arrStyleFiles[i], fileName))
            return int(i);
    return -1;
}

std::string CApplicationBase::GetStyleFilePath(int index) const {
    // An index out of range, including the -1 of FindStyleIndex, selects the first style. With no
    // styles at all the result is the folder alone.
    if (index < 0 || size_t(index) >= m_arrStyleFiles.size())
        index = 0;
    std::string name = m_arrStyleFiles.empty() ? std::string() : m_arrStyleFiles[size_t(index)];
    return m_strStylesFolder + name;
}

int CApplicationBase::FindNoCase(std::string_view text, std::string_view part) {
    if (part.empty() || part.size() > text.size())
        return -1;
    for (size_t pos = 0; pos < text.size();) {
        if (MatchNoCaseAt(text, pos, part) != std::string_view::npos)
            return int(pos);
        // Moves on by whole characters, so a match cannot begin inside a UTF-8 sequence. The
        // position returned is still a byte offset.
        NextChar(text, pos);
    }
    return -1;
}

std::string CApplicationBase::MakePortablePath(std::string_view path, std::string_view folder,
                                               std::string_view placeholder) {
    size_t matched = 0;
    if (!StartsWithNoCase(path, folder, &matched))
        return std::string(path);
    // Cuts by the length matched in path, not by folder.size(). With the folder C:/Data/ and the
    // placeholder %D%, c:/data/a.wav becomes %D%a.wav.
    return std::string(placeholder) + std::string(path.substr(matched));
}

std::string CApplicationBase::ExpandPortablePath(std::string_view path, std::string_view folder,
                                                 std::string_view placeholder) {
    // The placeholder is looked for without regard to case, and replaced where it stands exactly.
    if (FindNoCase(path, placeholder) < 0)
        return std::string(path);
    // The usual case: %D%a.wav becomes C:/Data/a.wav. An empty folder is never found and also ends
    // here, which simply removes the placeholder.
    if (FindNoCase(path, folder) < 0)
        return ReplaceExact(path, placeholder, folder);
    // The folder is already written out behind a leading placeholder, as in %D%C:/Data/a.wav;
    // inserting it again would double it, so the placeholder is dropped.
    if (FindNoCase(path, placeholder) == 0)
        return ReplaceExact(path, placeholder, "");
    return ReplaceExact(path, placeholder, folder);
}

// FALSE means that there was no window or that it threw; result is then left as it was. No
// exception leaves this method.
BOOL CApplicationBase::RunMainWindow(INT_PTR* result) {
    if (!m_pMainWnd)
        return FALSE;
    try {
        INT_PTR r = m_pMainWnd->ShowModal();
        if (result)
            *result = r;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// The source position passed on is that of this wrapper, so it is the same for every caller.
void CApplicationBase::WriteLogInto(std::string_view text) {
    logging::WriteLogInto(text, __FILE__, __LINE__, "CApplicationBase::WriteLogInto");
}

void CloseLogging(CApplicationBase*) {
    logging::CloseLogging();
}

} // namespace qc::base

#pragma once
// The base of the application object: product lock (single instance), the program's folders, COM
// and class library start-up flags, the user-interface language with its string table and locale,
// texts in several languages, theme files, portable path placeholders, the modal run of the main
// window, and the logging operations (the logging system itself is base/log). One instance exists
// per process.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/appbase/Languages.h"
#include "base/appbase/OsVersionRecord.h"
#include "platform/ipc/ProductLock.h"
#include "platform/win/WinTypes.h"

namespace qc::base {

// The main window as the base runs it: modal, returning its dialog result.
class IModalWindow {
public:
    virtual ~IModalWindow() = default;
    virtual INT_PTR ShowModal() = 0;
};

class CApplicationBase {
public:
    // Takes the product lock of mutexName and fixes the folders (see the .cpp for the order).
    CApplicationBase(std::string mutexName, std::string applicationName);
    virtual ~CApplicationBase();
    CApplicationBase(const CApplicationBase&) = delete;
    CApplicationBase& operator=(const CApplicationBase&) = delete;

    // The one application base of the process, or null.
    static CApplicationBase* GetInstance();

    // ---- Overridable operations, in slot order
    // -----------------------------------------------------------
    virtual void Reserved() {}
    virtual void LoadRegistrySettings() {}
    virtual void SaveRegistrySettings() {}
    // COM and OLE have no Linux counterpart: the flags are kept and 1 is returned.
    virtual BOOL InitCom(int ignored, BOOL initCom, BOOL initOle);
    // Starts the trace from its configuration text; 1 when the trace exists afterwards.
    virtual BOOL InitP7Log(const std::string& configuration, BOOL crashHandler);
    // Creates the plain log "<application data>/<folderName>/<application name>.log" (the install
    // folder when there is no application-data folder; no file when folderName is null). 1 when the
    // plain log object exists afterwards.
    virtual BOOL InitLogging(const char* folderName);
    // Keeps the registry root ("Local AppWizard-Generated Applications" when null); returns 1.
    virtual BOOL InitMfc(const char* registryRoot);

    // ---- Folders
    // -------------------------------------------------------------------------------------------
    // The shell folder (created when missing) with a trailing "/", and 1. When it cannot be found:
    // 0, and with fallback the install folder, with subPath appended and created when given.
    BOOL GetSpecialFolderPath(int folderId, std::string& path, BOOL fallback,
                              const char* subPath = nullptr);
    const std::string& GetDriveRoot() const { return m_strDriveRoot; }
    const std::string& GetInstallFolder() const { return m_strInstallFolder; }
    const std::string& GetInstallFolderLower() const { return m_strInstallFolderLower; }
    const std::string& GetExecutablePath() const { return m_strExecutablePath; }
    const std::string& GetCommandLineText() const { return m_strCommandLine; }
    const std::string& GetCommonFilesFolder() const { return m_strCommonFilesFolder; }
    const std::string& GetAppDataFolder() const { return m_strAppDataFolder; }

    // ---- Languages
    // -----------------------------------------------------------------------------------------
    // Uses the current language's string table
    // "<install>/Localizations/[<subFolder>/]<library>.strings" when it exists (or fileName in that
    // folder when given) and sets the locale of character types.
    BOOL LoadLanguageResources(const char* subFolder = nullptr, const char* fileName = nullptr);
    // The text of a string id in the current language's string table, or empty.
    std::string LoadLocalizedString(UINT id) const;
    // The string table in use (empty: the program's own texts).
    const std::string& GetResourceModule() const { return m_strResourceFile; }
    // The character-type locale set by LoadLanguageResources (empty when it set none).
    const std::string& GetLocaleName() const { return m_strLocale; }
    static int GetLanguageCount() { return kLanguageCount; }
    std::string GetLanguageCode() const { return GetLanguageInfo(m_nCurrentLanguage).code; }
    std::string GetLanguageUpperCode() const {
        return GetLanguageInfo(m_nCurrentLanguage).upperCode;
    }
    static std::string GetLanguageCulture(int language) {
        return GetLanguageInfo(language).culture;
    }
    BOOL IsRightToLeftLanguage() const { return GetLanguageInfo(m_nCurrentLanguage).rightToLeft; }
    int GetCurrentLanguage() const { return m_nCurrentLanguage; }
    void SetCurrentLanguage(int language) { m_nCurrentLanguage = language; }
    int GetConfiguredLanguage() const { return m_nConfiguredLanguage; }
    void SetConfiguredLanguage(int language) { m_nConfiguredLanguage = language; }

    static std::string PickLocalizedText(std::string_view code, std::string_view text) {
        return base::PickLocalizedText(code, text);
    }
    // The entry for the current language, else the English one, else the whole text.
    std::string GetLocalizedText(std::string_view text) const;

    // ---- Theme files
    // ---------------------------------------------------------------------------------------
    void EnumerateStyleFiles(const std::string& folder);
    int FindStyleIndex(std::string_view fileName) const;
    std::string GetStyleFilePath(int index) const;
    const std::string& GetStylesFolder() const { return m_strStylesFolder; }
    const std::vector<std::string>& GetStyleFiles() const { return m_arrStyleFiles; }

    // ---- Portable paths
    // ------------------------------------------------------------------------------------
    static std::string MakePortablePath(std::string_view path, std::string_view folder,
                                        std::string_view placeholder);
    static std::string ExpandPortablePath(std::string_view path, std::string_view folder,
                                          std::string_view placeholder);
    // Byte index of the first occurrence of part in text without regard to case, or -1 (also for an
    // empty part or one longer than the text).
    static int FindNoCase(std::string_view text, std::string_view part);

    // ---- Main window
    // ---------------------------------------------------------------------------------------
    void SetMainWindow(std::unique_ptr<IModalWindow> window) { m_pMainWnd = std::move(window); }
    IModalWindow* GetMainWindow() const { return m_pMainWnd.get(); }
    std::unique_ptr<IModalWindow> ReleaseMainWindow() { return std::move(m_pMainWnd); }
    // Runs the main window modally; 1 when it ran to its end, 0 without a window or when its run
    // threw.
    BOOL RunMainWindow(INT_PTR* result);

    // ---- Logging
    // -------------------------------------------------------------------------------------------
    // Writes a text (not a format) into both sinks that exist.
    void WriteLogInto(std::string_view text);

    // ---- State
    // ---------------------------------------------------------------------------------------------
    // 1 when another instance holds the product lock.
    BOOL InstanceExists() const { return m_bInstanceExists; }
    // Why the product lock could not be taken when that was not another instance (empty otherwise).
    const std::string& GetProductLockError() const { return m_strProductLockError; }
    const OsVersionRecord& GetOsVersionRecord() const { return m_osVersion; }
    const std::string& GetMutexName() const { return m_strMutexName; }
    const std::string& GetApplicationName() const { return m_strApplicationName; }
    const std::string& GetRegistryRoot() const { return m_strRegistryRoot; }
    BOOL IsComInitialized() const { return m_bComInitialized; }
    BOOL IsOleInitialized() const { return m_bOleInitialized; }

private:
    void LogProductLockProblem();

    std::unique_ptr<IModalWindow> m_pMainWnd;
    ipc::CProductLock m_productLock;
    std::string m_strMutexName;
    std::string m_strApplicationName;
    BOOL m_bComInitialized = FALSE;
    BOOL m_bOleInitialized = FALSE;
    std::string m_strDriveRoot;
    std::string m_strInstallFolder;
    std::string m_strInstallFolderLower;
    std::string m_strExecutablePath;
    std::string m_strCommandLine;
    std::string m_strCommonFilesFolder;
    std::string m_strAppDataFolder;
    std::string m_strStylesFolder;
    std::vector<std::string> m_arrStyleFiles;
    int m_nCurrentLanguage = 0;
    int m_nConfiguredLanguage = 0;
    BOOL m_bInstanceExists = FALSE;
    OsVersionRecord m_osVersion;
    std::string m_strProductLockError;
    bool m_bProductLockProblemLogged = false;
    std::string m_strRegistryRoot;
    std::string m_strResourceFile;
    std::map<UINT, std::string> m_strings;
    std::string m_strLocale;
};

// Closes the plain log and the trace (at exit and from the crash callback).
void CloseLogging(CApplicationBase* application);

} // namespace qc::base

#pragma once
// The application object's registry settings beside the parameter table: the start counter and the
// installed version, the drawing tools' styles and colours, the recent fonts, the output formats
// and profiles last used, the folder defaults, "current.settings" (the whole parameter set,
// restored on the first start after an installation), the settings block published to the media
// layer, and the icon theme suffix.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace media {
class IPropertyBag;
}

namespace qc::settings {

constexpr int kToolCount = 10;
constexpr int kDeviceGroupCount = 17;
constexpr int kProfileSlotCount = 29;
constexpr int kPirrotSlotCount = 9;
constexpr int kMaxRecentFonts = 3;
// A stored font count above this is not believed: the list never holds more than three.
constexpr DWORD kMaxStoredFontCount = 64;

struct DeviceGroup {
    const char* name;
    std::vector<int> formats; // ids of the converter's format table
};
const std::vector<DeviceGroup>& DeviceGroups();
// True for the groups the user interface offers (0, 15, 3, 16, 1, 7, 10, 5).
bool IsOfferedDeviceGroup(int group);

// The build's version as one number: major, then minor and release as one digit each, then the
// build as four digits (1.2.3 build 45 is 1230045).
constexpr DWORD MakeVersionNumber(int major, int minor, int release, int build) {
    return DWORD(major) * 1000000u + DWORD(minor) * 100000u + DWORD(release) * 10000u +
           DWORD(build);
}
DWORD GetBuildVersionNumber();

// "_LIGHT", "_WHITE", "_BLACK" for the icon sets 35629, 35631, 35632; else "".
std::string GetThemeSuffix(int iconSet);

class CRegistrySettings {
public:
    // Per-tool values, in the order of the registry table.
    std::int32_t m_ToolsStyles[kToolCount] = {};
    std::int32_t m_AutomaticTextColor[kToolCount];
    std::int32_t m_AutomaticPenColor[kToolCount];
    std::int32_t m_AutomaticBrushColor[kToolCount];
    std::int32_t m_TextColor[kToolCount] = {};
    std::int32_t m_PenColor[kToolCount] = {};
    std::int32_t m_BrushColor[kToolCount];
    std::int32_t m_DefaultTextColorsTheme[kToolCount] = {};
    std::int32_t m_DefaultPenColorsTheme[kToolCount] = {};
    std::int32_t m_DefaultBrushColorsTheme[kToolCount] = {};

    std::vector<std::string> m_RecentFonts;
    std::int32_t m_UsedFormat[kDeviceGroupCount] = {};
    std::int32_t m_UsedProfile[kDeviceGroupCount][kProfileSlotCount] = {};
    std::int32_t m_UsedPirrotProfile[kPirrotSlotCount] = {};

    // RunningCounter before this start's increment (0 on a clean machine).
    std::int32_t m_nCounterAtStart = 0;
    // Set by LoadRegistrySettings from LangID.
    int m_nCurrentLanguage = 0;
    // Seconds since the epoch of the last template synchronisation.
    std::int64_t m_LastTemplateSyncTime = 0;
    // "TemplateServiceURL": the template service's base address (empty: no service; a publisher
    // configuration's addresses take precedence).
    std::string m_strTemplateServiceURL;
    std::string m_strProjectTemplatesFolder;
    std::string m_strAudioRecorderFolder; // a second holder of AudioRecorderFolder
    std::string m_strGradientsFolder, m_strModelsFolder, m_strSegmentationFolder,
        m_strPluginsFolder;
    // The build's version number written as "Version" (tests set their own).
    DWORD m_dwVersion = GetBuildVersionNumber();

    CRegistrySettings();

    void LoadRegistrySettings();
    void SaveRegistrySettings();
    // The same, false when the user's settings hive or colour file could not be written (the
    // hive's writer logs the path and the cause).
    bool TrySaveRegistrySettings();
    // Saves the settings with the font added; false as TrySaveRegistrySettings.
    bool AddRecentFont(const std::string& name);

    // The user's colour file, "colors.xml" beside "current.settings".
    static std::string GetUserColorsPath(bool create);
    // "current.settings" in <roaming application data>/Tolvane/Quillcut/.
    static std::string GetCurrentSettingsPath(bool create);
    bool RestoreParamsFromXML();
    bool SaveParamsToXML();

    void SetDefaultFolders(bool reset);
    // The start-up sweep of the folders the program writes (the folder of the user's settings
    // hive, and its folder of the roaming application data down to three levels): the temporary
    // files that writes killed before their end left (platform/win/SaveFile.h). Count removed.
    static int RemoveLeftTemporaries();
    // The system's temporary folder + "Tolvane/Quillcut/" (created when asked).
    static std::string GetTempFolder(bool create);
    void SetUserTemplateFolders(const std::string& userTemplateFolder);
    // flag: the first two starts. totalPhysicalBytes: the machine's memory (0: read it).
    void ApplyFirstRunDefaults(bool flag, std::uint64_t totalPhysicalBytes = 0);
    // Writes the settings block into the media layer's core document (nothing without one).
    static void PublishCoreSettings(media::IPropertyBag* document, const std::string& commandLine,
                                    const std::string& installFolder);
};

// The callback query published as "AppCallbacks": id 1 with a record of 16 bytes gets the stripe
// callback's address in the record's second 8-byte field and 0; anything else 0x80004005.
HRESULT QueryAppCallback(std::int32_t id, std::intptr_t unused, void* record);
// The stripe callback: runs fn(context, firstRow, rowCount) over the rows of an image of the given
// height on the stripe executor, in parallel when ThreadsForObjects is on; 0 on success.
using StripeFunction = std::int32_t (*)(void* context, std::int32_t firstRow,
                                        std::int32_t rowCount);
std::int32_t RunStripeCallback(std::int32_t height, StripeFunction fn, void* context);

} // namespace qc::settings

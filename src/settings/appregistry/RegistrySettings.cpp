/*
 * Loads the program's settings from the registry at start, saves them, and derives the default
 * folders and the values handed to the media core. Most scalar settings live in the shared
 * AppParams, while the tool arrays, fonts and converter choices are members of CRegistrySettings.
 * Loading reads the user's key first, falls back to the machine's key for some values, and ends by
 * counting the run. Folder defaults, first-run defaults and publishing are separate calls that
 * work on the same AppParams, so publishing passes on whatever they hold at that moment.
 */
#include "settings/appregistry/RegistrySettings.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/http/ProxySettings.h"
#include "base/objectkinds/ObjectKinds.h"
#include "base/sysinfo/MemoryStatus.h"
#include "pixel/core/StripeExecutor.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/win/Text.h"
#include "settings/params/AppParams.h"
#include "settings/params/AppParamsDocument.h"

#ifndef QC_VERSION_MAJOR
#define QC_VERSION_MAJOR 0
#define QC_VERSION_MINOR 1
#define QC_VERSION_PATCH 0
#define QC_VERSION_BUILD 0
#endif

namespace qc::settings {
namespace {

// Minor and release are one digit each in the version number, the build four: anything larger
// would make two versions share a number.
static_assert(QC_VERSION_MINOR < 10 && QC_VERSION_PATCH < 10 && QC_VERSION_BUILD < 10000,
              "the version number holds minor and release as one digit and the build as four");

constexpr const char* kKey = base::kAppRegistryKey;
constexpr std::uint64_t kTwoGiB = 2147483648ull;

// An open key closed at the end of the scope.
class Key {
public:
    // Opening for writing creates the key when it is missing; opening for reading does not. A
    // failure leaves the handle null, which the owner has to test through the bool operator or
    // Get.
    Key(HKEY root, bool write) {
        const LONG rc = write ? RegCreateKeyEx(root, kKey, 0, KEY_WRITE, &m_key, nullptr)
                              : RegOpenKeyEx(root, kKey, 0, KEY_READ, &m_key);
        if (rc != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~Key() {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    HKEY m_key = nullptr;
};

// Changes value only when a REG_DWORD of exactly four bytes was read. Callers rely on this: they
// put the default into value first and ignore the result. A null key counts as a missing value.
bool ReadDword(HKEY key, const std::string& name, std::int32_t& value) {
    if (!key)
        return false;
    DWORD type = 0, size = 4;
    std::int32_t v = 0;
    if (RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != 4)
        return false;
    value = v;
    return true;
}

std::int32_t ReadDwordDef(HKEY key, const std::string& name, std::int32_t def) {
    std::int32_t v = def;
    return ReadDword(key, name, v) ? v : def;
}

void WriteDword(HKEY key, const std::string& name, std::int32_t value) {
    RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

std::string Indexed(const char* format, int i) {
    return text::Format(format, i);
}

// The per-tool value arrays with their names and defaults, in the registry table's order.
template <class F> void ForEachToolArray(CRegistrySettings& s, F&& f) {
    // Loading and saving both go through this table, so a name changed here changes both sides and
    // values stored under the old name are no longer found.
    f("ToolsStyles%i", s.m_ToolsStyles, 0);
    f("AutomaticTextColor%i", s.m_AutomaticTextColor, 1);
    f("AutomaticPenColor%i", s.m_AutomaticPenColor, 1);
    f("AutomaticBrushColor%i", s.m_AutomaticBrushColor, 1);
    f("TextColor%i", s.m_TextColor, 0);
    f("PenColor%i", s.m_PenColor, 0);
    f("BrushColor%i", s.m_BrushColor, 0xFFFFFF);
    f("DefaultTextColorsTheme%i", s.m_DefaultTextColorsTheme, 0);
    f("DefaultPenColorsTheme%i", s.m_DefaultPenColorsTheme, 0);
    f("DefaultBrushColorsTheme%i", s.m_DefaultBrushColorsTheme, 0);
}

// A shell folder, or the install folder with the fall-back sub-path when it cannot be found.
std::string ShellFolder(int id, const char* fallbackSubPath) {
    // An empty result means the folder is unknown; the install folder then takes its place.
    std::string folder = fsutil::GetShellFolder(id, false);
    if (folder.empty()) {
        folder = fsutil::GetInstallFolder();
        fsutil::AppendSubfolder(folder, fallbackSubPath, false);
    }
    return folder;
}

// Appends the names one below the other, each with the create flag set, so asking for such a path
// also makes its folders.
std::string WithSubfolders(std::string folder, std::initializer_list<const char*> names) {
    for (const char* n : names)
        fsutil::AppendSubfolder(folder, n, true);
    return folder;
}

// Resets the key-point template groups (beat detection, fade curve, text conversion) to their
// built-in values before the table is read.
void ResetKeyPointTemplates() {
    const base::AppParameterEntry* t = GetAppParameterEntries();
    const int n = GetAppParameterEntryCount();
    for (int i = 0; i < n; ++i) {
        // rfind with position 0 can match only at the start, so this is a test for a prefix and
        // covers every parameter of the three groups.
        const std::string_view name = t[i].name;
        if (name.rfind("Beats", 0) == 0 || name.rfind("Fade", 0) == 0 ||
            name.rfind("TextConvert", 0) == 0)
            base::ResetAppParameter(i, -1);
    }
}

} // namespace

const std::vector<DeviceGroup>& DeviceGroups() {
    // Built once, on the first call. The row number is the group number used in the registry
    // names, and the place within a row is what UsedFormat stores, so reordering either changes
    // the meaning of saved choices. LoadRegistrySettings indexes the rows up to kDeviceGroupCount,
    // so there must be at least that many.
    static const std::vector<DeviceGroup> groups = {
        {"Devices_PC", {27, 0, 16, 26, 4, 5, 3, 6, 13, 7, 28}},
        {"Devices_DVD", {1, 2, 0, 3}},
        {"Devices_PSP", {9}},
        {"Devices_iPOD", {10}},
        {"Devices_PMP", {0, 3, 4, 5, 14, 15}},
        {"Devices_Mobile", {8, 11, 12, 6}},
        {"Devices_Zune", {8, 5}},
        {"Devices_PS", {9, 1}},
        {"Devices_BLB", {8, 0, 11}},
        {"Devices_Archos", {0, 5}},
        {"Devices_Xbox", {8, 5, 0, 1}},
        {"Devices_iRiver", {0, 5}},
        {"Devices_WMPPC", {5, 0, 3}},
        {"Devices_Creative", {0, 5}},
        {"Devices_MP34", {8, 15, 14}},
        {"Devices_Web", {20, 23, 21, 24, 25, 8, 19, 13, 7, 17, 18}},
        {"Devices_Andorid", {8}},
    };
    return groups;
}

bool IsOfferedDeviceGroup(int group) {
    // Row numbers of DeviceGroups: 0 is Devices_PC, 15 Devices_Web, 3 Devices_iPOD. Loading
    // replaces a stored group outside this set with 0.
    for (int g : {0, 15, 3, 16, 1, 7, 10, 5})
        if (g == group)
            return true;
    return false;
}

DWORD GetBuildVersionNumber() {
    return MakeVersionNumber(QC_VERSION_MAJOR, QC_VERSION_MINOR, QC_VERSION_PATCH,
                             QC_VERSION_BUILD);
}

std::string GetThemeSuffix(int iconSet) {
    switch (iconSet) {
    case 35629:
        return "_LIGHT";
    case 35631:
        return "_WHITE";
    case 35632:
        return "_BLACK";
    default:
        return "";
    }
}

CRegistrySettings::CRegistrySettings() {
    // The same values that ForEachToolArray gives for missing entries, so an object that was never
    // loaded agrees with one loaded from an empty registry.
    for (int i = 0; i < kToolCount; ++i) {
        m_AutomaticTextColor[i] = m_AutomaticPenColor[i] = m_AutomaticBrushColor[i] = 1;
        m_BrushColor[i] = 0xFFFFFF;
    }
}

// The order matters: the parameters are read from the user's key first, then gaps marked by -1 or
// an empty text are filled, and the run counter is raised last, because its old value decides
// whether the settings file is restored.
void CRegistrySettings::LoadRegistrySettings() {
    AppParams& p = GetAppParams();
    ResetKeyPointTemplates();
    // Either key may be missing. The handle is then null, and the reading helpers here fall back
    // to their defaults.
    Key machine(HKEY_LOCAL_MACHINE, false);
    Key user(HKEY_CURRENT_USER, false);
    // 86400 seconds are one day, so after each load the last synchronization counts as a day old.
    m_LastTemplateSyncTime = std::int64_t(std::time(nullptr)) - 86400;
    base::ReadAppParameters(user.Get());
    // -1 means that the user's key gave no counter. If the machine's key has none either, it stays
    // -1.
    if (p.RunningCounter == -1)
        ReadDword(machine.Get(), "RunningCounter", p.RunningCounter);
    // True for 0 and -1, when no earlier run has been counted. The restore's result is ignored:
    // without a settings file the parameters stay as they were read.
    if (p.RunningCounter < 1) {
        // A restored settings file never changes the interface language.
        const std::int32_t lang = p.LangID;
        RestoreParamsFromXML();
        p.LangID = lang;
    }
    // 0 is set first because ReadDword leaves it alone when the machine's key has no language.
    if (p.LangID == -1) {
        p.LangID = 0;
        ReadDword(machine.Get(), "LangID", p.LangID);
    }
    m_nCurrentLanguage = p.LangID;
    m_strTemplateServiceURL.clear();
    // Cleared again on failure, so that nothing a failed query may have left is used as an
    // address.
    if (user &&
        RegQueryString(user.Get(), "TemplateServiceURL", &m_strTemplateServiceURL) != ERROR_SUCCESS)
        m_strTemplateServiceURL.clear();
    // Drops all slashes at the end, so "a/b//" becomes "a/b" and a text of slashes alone becomes
    // empty.
    while (!m_strTemplateServiceURL.empty() && m_strTemplateServiceURL.back() == '/')
        m_strTemplateServiceURL.pop_back();
    // The program's downloads take the proxy from the parameters as they stand at each download.
    http::SetProxySettingsSource([] {
        const AppParams& params = GetAppParams();
        http::ProxySettings proxy;
        proxy.useProxy = params.UseProxy != 0;
        proxy.host = params.ProxyIP;
        proxy.port = params.ProxyPort;
        proxy.needAuth = params.NeedAuth != 0;
        proxy.login = params.ProxyLogin;
        proxy.password = params.ProxyPassword;
        return proxy;
    });
    // The built-in skin is set first and replaced only if the machine's key names another.
    if (p.UsedSkin.empty()) {
        p.UsedSkin = "vista.cjstyles";
        std::string skin;
        if (machine && RegQueryString(machine.Get(), "Skin", &skin) == ERROR_SUCCESS)
            p.UsedSkin = skin;
    }
    ForEachToolArray(*this, [&](const char* format, std::int32_t* values, std::int32_t def) {
        for (int i = 0; i < kToolCount; ++i)
            values[i] = ReadDwordDef(user.Get(), Indexed(format, i), def);
    });
    std::int32_t fontCount = 0;
    m_RecentFonts.clear();
    // A missing count gives the three standard names, while a stored count of 0 gives an empty
    // list.
    if (!ReadDword(user.Get(), "FontsCount", fontCount)) {
        m_RecentFonts = {"Times New Roman", "Tahoma", "Arial"};
    } else {
        // The count is outside input: the list never holds more than a few names.
        const DWORD count = std::min<DWORD>(DWORD(fontCount), kMaxStoredFontCount);
        // A negative count is covered by the limit too: -1 turns into 4294967295 as a DWORD and is
        // cut to kMaxStoredFontCount. Missing or empty names are passed over, so the list may end
        // up shorter than the count.
        for (DWORD i = 0; i < count; ++i) {
            std::string name;
            if (RegQueryString(user.Get(), Indexed("Font%i", int(i)).c_str(), &name) ==
                    ERROR_SUCCESS &&
                !name.empty())
                m_RecentFonts.push_back(name);
        }
    }
    if (!IsOfferedDeviceGroup(p.UsedDevice))
        p.UsedDevice = 0;
    const auto& groups = DeviceGroups();
    for (int g = 0; g < kDeviceGroupCount; ++g) {
        std::int32_t f = ReadDwordDef(user.Get(), Indexed("UsedFormat_%i", g), 0);
        // A position past the group's formats falls back to the first one. Group 2, for example,
        // has a single format, so a stored 3 becomes 0.
        if (f >= std::int32_t(groups[g].formats.size()))
            f = 0;
        m_UsedFormat[g] = f;
        for (int j = 0; j < kProfileSlotCount; ++j)
            m_UsedProfile[g][j] =
                ReadDwordDef(user.Get(), text::Format("UsedProfile_%i_%i", g, j), 0);
    }
    for (int i = 0; i < kPirrotSlotCount; ++i)
        m_UsedPirrotProfile[i] = ReadDwordDef(user.Get(), Indexed("UsedPirrotProfile_%i", i), 0);

    // The counter goes to the machine's key when that can be written, and otherwise to the user's.
    Key machineWrite(HKEY_LOCAL_MACHINE, true);
    // Opened only for the fall-back, but declared out here because counterKey merely borrows the
    // handle, which must stay open until the writes below are done.
    std::optional<Key> userWrite;
    HKEY counterKey = machineWrite.Get();
    if (!counterKey) {
        userWrite.emplace(HKEY_CURRENT_USER, true);
        counterKey = userWrite->Get();
    }
    if (counterKey) {
        // On a first run -1 becomes 0: the counter at start is then 0 and 1 is stored. A stored 7
        // gives 7 at start and 8 in the registry.
        if (p.RunningCounter == -1)
            p.RunningCounter = 0;
        m_nCounterAtStart = p.RunningCounter;
        WriteDword(counterKey, "Version", std::int32_t(m_dwVersion));
        ++p.RunningCounter;
        WriteDword(counterKey, "RunningCounter", p.RunningCounter);
    } else {
        // An unset counter of -1 is shown as 0.
        m_nCounterAtStart = std::max(p.RunningCounter, 0);
        ++p.RunningCounter; // grows in memory all the same
    }
}

void CRegistrySettings::SaveRegistrySettings() {
    (void)TrySaveRegistrySettings();
}

// True when the registry flush and the colours file both succeeded. The results of the single
// value writes are not looked at. The inner block closes the key before the colours file is
// written.
bool CRegistrySettings::TrySaveRegistrySettings() {
    bool saved = false;
    {
        Key user(HKEY_CURRENT_USER, true);
        if (user) {
            base::WriteAppParameters(user.Get());
            ForEachToolArray(*this, [&](const char* format, std::int32_t* values, std::int32_t) {
                for (int i = 0; i < kToolCount; ++i)
                    WriteDword(user.Get(), Indexed(format, i), values[i]);
            });
            // Names left from an earlier, longer list may remain under higher numbers; the count
            // keeps loading from reaching them.
            WriteDword(user.Get(), "FontsCount", std::int32_t(m_RecentFonts.size()));
            for (size_t i = 0; i < m_RecentFonts.size(); ++i)
                RegSetString(user.Get(), Indexed("Font%i", int(i)).c_str(), m_RecentFonts[i]);
            for (int g = 0; g < kDeviceGroupCount; ++g) {
                WriteDword(user.Get(), Indexed("UsedFormat_%i", g), m_UsedFormat[g]);
                for (int j = 0; j < kProfileSlotCount; ++j)
                    WriteDword(user.Get(), text::Format("UsedProfile_%i_%i", g, j),
                               m_UsedProfile[g][j]);
            }
            for (int i = 0; i < kPirrotSlotCount; ++i)
                WriteDword(user.Get(), Indexed("UsedPirrotProfile_%i", i), m_UsedPirrotProfile[i]);
            saved = RegFlushKey(user.Get()) == ERROR_SUCCESS;
        }
    }
    const std::string colors = GetUserColorsPath(true);
    // The registry result is tested last, so that a failure there does not keep the colours from
    // being saved.
    return !colors.empty() && base::SaveColorsToXML(colors) && saved;
}

// The newest font stands at the back, so the front one drops out when the list grows past
// kMaxRecentFonts. A name already listed moves to the back. Each call saves all settings, and the
// result is that of the save.
bool CRegistrySettings::AddRecentFont(const std::string& name) {
    std::erase(m_RecentFonts, name);
    m_RecentFonts.push_back(name);
    if (m_RecentFonts.size() > size_t(kMaxRecentFonts))
        m_RecentFonts.erase(m_RecentFonts.begin());
    return TrySaveRegistrySettings();
}

namespace {
// Empty when the application data folder is unknown, which callers must check. The name is joined
// on without a separator, so the folder has to end in one at that point.
std::string UserDataFile(const char* name, bool create) {
    std::string folder = fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, false);
    if (folder.empty())
        return {};
    fsutil::AppendSubfolder(folder, "Tolvane", create);
    fsutil::AppendSubfolder(folder, "Quillcut", create);
    return folder + name;
}
} // namespace

std::string CRegistrySettings::GetCurrentSettingsPath(bool create) {
    return UserDataFile("current.settings", create);
}

std::string CRegistrySettings::GetUserColorsPath(bool create) {
    return UserDataFile("colors.xml", create);
}

// The folders are created even though the file is only read. With the error code, a file that
// cannot be examined counts as missing and does not throw.
bool CRegistrySettings::RestoreParamsFromXML() {
    const std::string path = GetCurrentSettingsPath(true);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return false;
    return LoadParametersFromXML(path);
}

bool CRegistrySettings::SaveParamsToXML() {
    const std::string path = GetCurrentSettingsPath(true);
    if (path.empty())
        return false;
    return SaveParametersToXML(path);
}

std::string CRegistrySettings::GetTempFolder(bool create) {
    std::string folder = fsutil::GetShellFolder(fsutil::QC_FOLDER_TEMP, false);
    // Fewer than three characters cannot hold even a drive root such as "C:\", so the install
    // folder is used.
    if (folder.size() < 3)
        folder = fsutil::GetInstallFolder();
    fsutil::AppendSubfolder(folder, "Tolvane", create);
    fsutil::AppendSubfolder(folder, "Quillcut", create);
    return folder;
}

// Sweeps two places, the folder holding the user's registry file and the program's own data
// folder, and returns the sum of both.
int CRegistrySettings::RemoveLeftTemporaries() {
    int removed = 0;
    const std::string hive = regstore::HivePath(HKEY_CURRENT_USER);
    // The folder is the part before the last slash. A slash at position 0 would leave an empty
    // name, so a file directly below the root is passed over.
    if (const std::size_t slash = hive.rfind('/'); slash != std::string::npos && slash > 0)
        removed += fsutil::SweepLeftTemporaries(hive.substr(0, slash), 0);
    // An empty name gives the data folder itself, and false keeps the sweep from creating it.
    const std::string data = UserDataFile("", false);
    if (!data.empty())
        removed += fsutil::SweepLeftTemporaries(data, 3);
    QC_LOG_INFO("Left temporary files removed at start = %i", removed);
    return removed;
}

// With reset all folders get their defaults again; without it, those already chosen are kept.
void CRegistrySettings::SetDefaultFolders(bool reset) {
    AppParams& p = GetAppParams();
    // The default arrives as a function and runs only when needed, so folders are not created for
    // settings that already have a value.
    auto assign = [reset](std::string& target, auto make) {
        if (reset || target.empty())
            target = make();
    };
    const auto appData = [] {
        return WithSubfolders(ShellFolder(fsutil::CSIDL_APPDATA, "My Projects"),
                              {"Tolvane", "Quillcut"});
    };
    assign(p.AppDataPath, appData);
    assign(p.ProjectPath, [] {
        return WithSubfolders(ShellFolder(fsutil::CSIDL_PERSONAL, "My Projects"),
                              {"Tolvane", "Quillcut"});
    });
    assign(p.VideoFolder, [] { return ShellFolder(fsutil::CSIDL_MYVIDEO, "My Videos"); });
    assign(p.ScreenShotFolder, [] {
        return WithSubfolders(ShellFolder(fsutil::CSIDL_MYPICTURES, "My Picures"), {"Tolvane"});
    });
    assign(p.WebOutputFolder, [] {
        return WithSubfolders(ShellFolder(fsutil::CSIDL_MYVIDEO, "My Videos"),
                              {"Tolvane", "Pellisk"});
    });
    assign(p.WebThumbnailFolder, [] {
        return WithSubfolders(ShellFolder(fsutil::CSIDL_MYPICTURES, "My Picures"),
                              {"Tolvane", "Pellisk"});
    });
    assign(p.AudioRecorderFolder, [] {
        return WithSubfolders(ShellFolder(fsutil::CSIDL_MYMUSIC, "My Picures"),
                              {"Tolvane", "Pirrot"});
    });
    // Copied after the assignment, so the member follows the parameter whether it was chosen by
    // the user or just set.
    m_strAudioRecorderFolder = p.AudioRecorderFolder;
    // DetectTempPath makes the path be worked out again on each call, even when one is stored.
    if (reset || p.TempPath.empty() || p.DetectTempPath)
        p.TempPath = GetTempFolder(true);
    assign(p.LastFolder, [] { return ShellFolder(fsutil::CSIDL_MYVIDEO, "My Videos"); });
    // Built from the default data folder and not from p.AppDataPath, so a data path chosen by the
    // user does not move the templates.
    assign(m_strProjectTemplatesFolder, [&] {
        return WithSubfolders(appData(), {"Templates", "Projects"});
    });
}

// Unlike the default folders, these four are replaced at each call and follow the folder passed
// in.
void CRegistrySettings::SetUserTemplateFolders(const std::string& userTemplateFolder) {
    m_strGradientsFolder = WithSubfolders(userTemplateFolder, {"Gradients"});
    m_strModelsFolder = WithSubfolders(userTemplateFolder, {"Models"});
    m_strSegmentationFolder = WithSubfolders(userTemplateFolder, {"Segmentation"});
    m_strPluginsFolder = WithSubfolders(userTemplateFolder, {"Plugins"});
}

// Does nothing unless flag is set. A memory size of 0 means that the system is asked; if it gives
// no answer, the decoder type is already set but the memory settings stay as they are.
void CRegistrySettings::ApplyFirstRunDefaults(bool flag, std::uint64_t totalPhysicalBytes) {
    if (!flag)
        return;
    AppParams& p = GetAppParams();
    p.HWDecoderType = 4;
    if (totalPhysicalBytes == 0) {
        const auto status = sysinfo::ReadMemoryStatus();
        if (!status)
            return;
        totalPhysicalBytes = status->ullTotalPhys;
    }
    // Exactly 2147483648 bytes still counts as little memory. Such machines do without preparing
    // for preview and export, and decoders of inactive video are closed.
    if (totalPhysicalBytes <= kTwoGiB) {
        p.PrepareForPreview = 0;
        p.PrepareForExport = 0;
        p.CloseDecoderDueVideoInactive = 1;
        p.CloseHWDecoderDueVideoInactive = 1;
    }
}

void CRegistrySettings::PublishCoreSettings(media::IPropertyBag* doc,
                                            const std::string& commandLine,
                                            const std::string& installFolder) {
    if (!doc)
        return;
    const AppParams& p = GetAppParams();
    // Booleans travel as the 16-bit values 0xFFFF and 0.
    auto boolean = [](std::int32_t v) { return std::int16_t(v ? -1 : 0); };
    doc->PutString(media::keys::AppCommandLine, 0, commandLine);
    doc->PutString(media::keys::ExePath, 0, installFolder);
    doc->PutString(media::keys::TempPath, 0, p.TempPath);
    doc->PutInt(media::keys::DeinterlacingMode, 0, p.CoreDeinterlacingMode);
    // One parameter feeds three keys, so the general, decoder and encoder resize modes are the
    // same.
    doc->PutInt(media::keys::ResizeMode, 0, p.CoreResizeMode);
    doc->PutInt(media::keys::DecoderResizeMode, 0, p.CoreResizeMode);
    doc->PutInt(media::keys::EncoderResizeMode, 0, p.CoreResizeMode);
    doc->PutInt16(media::keys::UseThreadsForRead, 0, boolean(p.ThreadsForReadWrite));
    doc->PutInt16(media::keys::UseThreadsForWrite, 0, boolean(p.ThreadsForReadWrite));
    doc->PutInt16(media::keys::UseThreadsInDecoder, 0, boolean(p.ThreadsInDecoder));
    doc->PutInt16(media::keys::UseThreadsInEncoder, 0, boolean(p.ThreadsInEncoder));
    doc->PutInt16(media::keys::UseHWInDecoder, 0, boolean(p.UseHWInDecoder));
    doc->PutInt16(media::keys::UseHWInEncoder, 0, boolean(p.UseHWInEncoder));
    doc->PutString(media::keys::VideoCardName, 0, p.OpenGLDeviceName);
    doc->PutInt(media::keys::RibbonStyle, 0, p.RibbonStyle);
    // This flag travels as a full integer, -1 or 0, not in the 16-bit form used above.
    doc->PutInt(media::keys::ShowWindowsShadow, 0, p.ShowWindowsShadow ? -1 : 0);
    // The address is passed as a plain number, so it has a meaning only within this process.
    doc->PutUInt64(media::keys::AppCallbacks, 0,
                   reinterpret_cast<std::uint64_t>(&QueryAppCallback));
}

// Answers id 1 alone. The caller's record is 16 bytes: its size in the first four, which must be
// filled in beforehand, and room for a function address in the last eight. Bytes 4 to 7 are left
// untouched. A refused request gets E_FAIL and the record is not written.
HRESULT QueryAppCallback(std::int32_t id, std::intptr_t, void* record) {
    if (id != 1 || !record)
        return HRESULT(0x80004005u);
    std::uint32_t size = 0;
    std::memcpy(&size, record, 4);
    if (size != 16)
        return HRESULT(0x80004005u);
    const auto fn = reinterpret_cast<std::uint64_t>(&RunStripeCallback);
    // Copied bytewise, so the record needs no particular alignment.
    std::memcpy(static_cast<unsigned char*>(record) + 8, &fn, 8);
    return S_OK;
}

// Lets outside code share the stripe executor for work counted in rows. fn receives the first row
// and the number of rows, and may be called several times for different parts, so it must not
// expect the whole height in one call.
std::int32_t RunStripeCallback(std::int32_t height, StripeFunction fn, void* context) {
    if (!fn || height <= 0)
        return pixel::kStripeFail;
    // No picture is involved: the view is one pixel wide and has as many rows as there is work,
    // which gives the executor a height to divide. The kernel ignores both views.
    pixel::ImageView view;
    view.width = 1;
    view.height = height;
    pixel::StripeOptions options;
    if (!GetAppParams().ThreadsForObjects)
        options.threadCount = 0;
    const pixel::StripeKernel kernel =
        [fn, context](const pixel::ImageView&, const pixel::ImageView&, std::uint64_t,
                      std::int32_t first, std::int32_t rows) { return fn(context, first, rows); };
    pixel::CStripeExecutor* executor = pixel::CStripeExecutor::GetInstance();
    // Without an executor the caller's own thread does all rows in one call.
    if (!executor)
        return fn(context, 0, height);
    return executor->RunWithOptions(view, kernel, options);
}

} // namespace qc::settings

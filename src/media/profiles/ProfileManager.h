#pragma once
// CProfileManager: the output profile store through which the converter and the editor's export
// choose what they write. Profiles are kept per device group (DeviceGroupTable) and per output
// format type of that group (OutputFormatTable): every offered pair owns one profile-system
// object of the media layer, a list of profile documents loaded from and saved to its profile
// file. The manager also reads the Windows Media and Real Media codec lists, keeps the
// converter's source files with their output paths, and turns the value tables of ValueTables.h
// into stream formats and back.
//
// Files (prefix = the group's file prefix, name = the type's profile file):
//   user file      <data>/Tolvane/<product>/Profiles/<prefix><name>  ($XDG_DATA_HOME)
//   user fallback  <install>/Profiles/Changed/<prefix><name>         (no data folder)
//   factory file   <install>/<profilesFolder>/<prefix><name>
//   hardware file  <install>/<profilesFolder>/HW_<prefix><name>      (read after the factory's)
// A user file wins over both factory files. A user file that cannot be read is moved aside as
// "<name>.corrupt-<time>" before a default list takes its place, so a later save does not
// overwrite the user's only copy.
//
// Everything runs on the UI thread; the manager holds no lock.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/profiles/DeviceGroups.h"
#include "media/profiles/FormatLimitations.h"
#include "media/profiles/ProfileStore.h"
#include "model/filedesc/FileDesc.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/profiles/ProfileConfig.h"
#include "platform/media/profiles/ProfileSystem.h"

namespace qc::profiles {

struct OutputFormatRow {
    std::int32_t commandId;     // the converter's ribbon command for this target
    const char* commandText;    // its English string ("tip\ncaption")
    std::int32_t titleId;       // the editor title is the language string 20000 + titleId
    const char* title;          // the English default title
    const char* profileFile;    // the profile file name (after the group's prefix)
    std::int32_t containerType; // the media layer's output format number
    const char* filter;         // the save dialog's filter
    const char* extension;      // with its point; empty for DVD (a folder)
};
extern const std::array<OutputFormatRow, kOutputFormatTypeCount> OutputFormatTable;

// The groups the converter offers, in its order (the only ones with profile lists).
inline constexpr std::array<std::int32_t, 8> kOfferedDeviceGroups = {0, 15, 3, 16, 1, 7, 10, 5};

constexpr std::int32_t kOutputFormatDVD = 1;
constexpr std::int32_t kOutputFormatWMV = 5;

// MPEG-4 profile-and-level rows of the XviD settings (found by id).
struct XviDProfileRow {
    const char* name;
    std::int32_t id;
    std::int64_t maxBitrate; // bits per second; 0 = unrestricted
    std::uint32_t flags;     // 0x1 adaptive quantisation, 0x2 B-VOPs, 0x4 MPEG quantisation,
                             // 0x10 quarter pixel, 0x20 global motion compensation
};
extern const std::array<XviDProfileRow, 15> XviDProfileTable;

struct H264LevelRow {
    std::int32_t level;       // level_idc
    std::int32_t maxKilobits; // the ceiling the converter applies
};
extern const std::array<H264LevelRow, 15> H264LevelTable;

// The application's profile configuration (made at start-up; null until set or when its
// creation failed). The default stream formats come from it.
void SetProfileConfig(media::IProfileConfig* config);
media::IProfileConfig* GetProfileConfig();

// A new video format of the type and VideoCodecTable row with the type's defaults, or null (no
// profile configuration, no default, a type above 28; type 5 logs an error: Windows Media formats
// come from the manager's codec lists).
media::Ref<media::IVideoFormat> CreateVideoInterface(std::int32_t type, std::int32_t codecRow);

// 1 for a video format in target-size mode (*targetSize its size in KiB), 0 in average-bit-rate
// mode, 2 otherwise; *maxBitrate is the ceiling of its XviD profile or H.264 level (INT64_MAX
// when neither gives one).
std::int32_t GetVideoBitrateMode(media::Object* videoFormat, std::int64_t* maxBitrate,
                                 std::int64_t* targetSize);

// The Windows Media and Real Media codec lists read at start-up.
struct WMVideoCodec {
    std::string name;
    std::uint32_t fourCC = 0;
    media::Ref<media::IVideoFormat> format;
};
struct WMAudioFormat {
    std::string description;
    media::Ref<media::IAudioFormat> format;
};
struct WMAudioCodec {
    std::string name;
    std::int32_t codecId = 0;
    std::vector<WMAudioFormat> formats;
};

// The panel's two-level view of the current list.
struct ProfileItem {
    void* treeItem = nullptr;
    std::string name;
    std::string description;
    media::Ref<media::IPropertyBag> document;
};
struct ProfileGroupItem {
    std::string name;
    void* treeItem = nullptr;
    std::vector<std::unique_ptr<ProfileItem>> items;
};

// The Video for Windows compressor the DivX probe opens. This system has no Video for Windows:
// Open never obtains a handle.
class CVfwCompressor {
public:
    struct ICINFO {
        std::uint32_t dwSize = 568;
        std::string szDescription;
    };
    CVfwCompressor() = default;
    ~CVfwCompressor() { Close(); }
    CVfwCompressor(const CVfwCompressor&) = delete;
    CVfwCompressor& operator=(const CVfwCompressor&) = delete;
    bool Open(std::uint32_t type, std::uint32_t handler, std::uint32_t mode);
    std::int32_t Close();
    std::intptr_t Configure(void* window);
    std::int32_t GetInfo(ICINFO* info, std::uint32_t size);

private:
    void* m_hic = nullptr;
};

class CProfileManager final : public IProfileStore {
public:
    CProfileManager(const std::string& product, const std::string& profilesFolder,
                    std::uint64_t defaultColorSpace, ProfileManagerOptions options = {});
    ~CProfileManager() override;
    CProfileManager(const CProfileManager&) = delete;
    CProfileManager& operator=(const CProfileManager&) = delete;

    // ---- IProfileStore / IFileDescProfileManager
    std::int32_t IsReady() const override { return m_bReady; }
    const std::string& GetProductName() const override { return m_strProduct; }
    const std::string& GetFolderName() const override { return m_strProfilesFolder; }
    std::uint64_t GetDefaultColorSpace() const override { return m_nDefaultColorSpace; }
    media::Ref<media::IPropertyBag> GetSelectedProfile() const override { return GetProfile(-1); }
    std::int32_t GetOutputFormatType() const override;
    std::int32_t GetFormatContainer(std::int32_t formatType) const override;
    std::int32_t GetRateControl(media::Object* videoFormat, std::int64_t* maxBitrate,
                                std::int64_t* targetSizeKB) const override {
        return GetVideoBitrateMode(videoFormat, maxBitrate, targetSizeKB);
    }

    // ---- Codec lists
    void LoadWMV();
    void LoadRM();

    // ---- Selection (group -1: getters 0, setters do nothing)
    std::int32_t GetFormatPosition() const;
    void SetFormatPosition(std::int32_t position);
    void SelectFormat(std::int32_t type);
    std::int32_t GetProfileIndex() const;
    void SetProfileIndex(std::int32_t index);
    // Copies the remembered selection into the arrays, clamped to each group's lists.
    void RestoreSelection();

    // ---- Profiles of the current group and format
    std::int32_t GetProfileCount() const;
    // index -1: the current profile index.
    media::Ref<media::IPropertyBag> GetProfile(std::int32_t index) const;
    // Each profile stored, added, inserted or loaded is first fitted to what the writer of this
    // build can write (WriterChecks.h); what that changed is kept for TakeWriterChanges.
    void SetProfile(media::IPropertyBag* document, std::int32_t index);
    void AddProfile(media::IPropertyBag* document);
    void InsertProfile(const std::string* groupName, std::int32_t index);
    // The sentences of what fitting profiles changed since the last call, each once.
    std::vector<std::string> TakeWriterChanges();
    void ClearProfiles();
    // A copy of a profile of the current list (-1: the current one) for a run: it names its
    // format's container, and with leaveFrameOpen its video streams leave the frame size, aspect
    // and rate open so that the project's stand. Null without that profile.
    media::Ref<media::IPropertyBag> MakeRunProfile(std::int32_t index, bool leaveFrameOpen) const;
    void BuildProfileGroups();
    void ApplyProfileGroups();
    void ClearProfileGroups();
    // A new default profile of the current format type (null without a current group); a null
    // group name writes "Common".
    media::Ref<media::IPropertyBag> CreateProfile(const std::string* groupName);

    // ---- Profile files
    void RestoreProfiles();
    void SaveProfiles();
    void RestoreDefaultProfiles();
    // The paths of the current group and format (empty without one).
    std::string GetUserProfilePath(bool createFolders) const;
    std::string GetFactoryProfilePath(bool hardware) const;

    // ---- Source files and output paths
    bool IsSeparateOutputs() const { return m_bForceSeparate || m_bSeparateOutputs; }
    void SetSeparateOutputs(bool separate) { m_bSeparateOutputs = separate; }
    void AddFile(CFileDesc* source); // takes the caller's reference
    void RemoveFile(std::int32_t index);
    void CloseAllFiles(bool reapply);
    void SelectFile(std::int32_t index);
    void UpdateJoinedSources();
    void ApplyOutputSettings(bool all);
    std::string GetOutputPath(std::int32_t index) const;
    void SetOutputPath(std::int32_t index, const std::string& path);
    std::int32_t GetFileCount() const { return std::int32_t(m_Files.size()); }
    CFileDesc* GetFile(std::int32_t index) const;

    // ---- Stream formats and look-ups
    media::Ref<media::IAudioFormat> CreateAudioInterface(std::int32_t type,
                                                         std::int32_t codecRow) const;
    std::int32_t GetAspectIndex(media::IPropertyBag* document) const;
    void SetAspect(media::IPropertyBag* document, std::int32_t aspectIndex) const;
    std::int32_t GetVideoCodecIndex(std::int32_t codecId, std::uint32_t fourCC) const;
    std::int32_t GetFramerateIndex(double framesPerSecond) const;
    std::int32_t GetAudioCodecIndex(std::int32_t codecId) const;
    std::int32_t GetAudioBitrateIndex(std::int64_t bitsPerSecond) const;
    std::int32_t GetFrequencyIndex(std::int32_t hertz) const;
    std::int32_t GetChannelsIndex(std::int32_t channels) const;
    // Group -1 is the current group.
    const LimitationEntry* FindLimitationEntry(std::int32_t group,
                                               const LimitationEntry* table) const;
    // The option lists of the current group and format type.
    FormatLimitations GetFormatLimitations() const;

    // ---- Members other parts read directly
    std::int32_t m_bReady = 1;
    std::int32_t m_nGroup = -1;
    std::int32_t m_nFormatPos[kDeviceGroupCount] = {};
    std::int32_t m_nProfileIndex[kDeviceGroupCount][kOutputFormatTypeCount] = {};
    media::Ref<media::IProfileSystem> m_pProfileSystem[kDeviceGroupCount][kOutputFormatTypeCount];
    std::vector<WMVideoCodec> m_WMVideoCodecs;
    std::vector<WMAudioCodec> m_WMAudioCodecs;
    std::vector<WMAudioCodec> m_RMAudioCodecs;
    std::string m_strDivXName;
    std::int32_t m_nSelectedFile = -1;
    std::int32_t m_bForceSeparate = 0;
    std::uint64_t m_nDefaultColorSpace = 0;
    std::vector<CFileDesc*> m_Files;
    CFileDesc* m_pJoinedFile = nullptr;
    CFileDesc* m_pSelectedFile = nullptr;
    CFileDesc* m_pSelectedOutput = nullptr;
    std::string m_strProfilesFolder;
    std::string m_strProduct;
    ProfileGroupItem* m_pCurrentGroup = nullptr;
    ProfileItem* m_pCurrentProfile = nullptr;
    std::vector<std::unique_ptr<ProfileGroupItem>> m_ProfileGroups;
    std::int32_t m_bSeparateOutputs = 0;

private:
    // The profile system of the current group and format; null without one.
    media::IProfileSystem* CurrentSystem() const;
    // Fits the profile (of the current group and format) to the writer; keeps what changed.
    void FitToWriter(media::IPropertyBag* document);
    std::vector<std::string> m_WriterChanges;
    void Splash(const std::string& text) const;

    ProfileManagerOptions m_options;
};

} // namespace qc::profiles

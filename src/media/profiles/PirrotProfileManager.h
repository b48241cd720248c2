#pragma once
// CPirrotProfileManager: the voice recorder's audio profiles, one list per recorder format (MP3,
// WMA, AAC, M4A, WAV, AIFF, OGG, AMR, AU), each in a profile-system object of the media layer
// loaded from and saved to its profile file:
//   user file      <data>/Tolvane/<product>/<file>           ($XDG_DATA_HOME)
//   user fallback  <install>/<profilesFolder>/Changed/<file>  (no data folder)
//   factory file   <install>/<profilesFolder>/<file>
// A list that would be empty gets one default profile of its format. Operations on the current
// format do nothing (0 or null) while no format is selected (-1).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/profiles/ProfileManager.h"

namespace qc::profiles {

struct RecorderFormatRow {
    const char* profileFile;
    const char* filter;
    const char* extension;
    std::int32_t outputFormat; // the media layer's container code
};
constexpr std::int32_t kRecorderFormatCount = 9;
extern const std::array<RecorderFormatRow, kRecorderFormatCount> RecorderFormatTable;
// The order of creation and of the lists: WAV, MP3, M4A, AAC, WMA, AMR, OGG, AU, AIFF.
extern const std::array<std::int32_t, kRecorderFormatCount> RecorderFormatOrder;

class CPirrotProfileManager final : public IProfileStore {
public:
    CPirrotProfileManager(const std::string& product, const std::string& profilesFolder,
                          ProfileManagerOptions options = {});
    ~CPirrotProfileManager() override = default;
    CPirrotProfileManager(const CPirrotProfileManager&) = delete;
    CPirrotProfileManager& operator=(const CPirrotProfileManager&) = delete;

    std::int32_t IsReady() const override { return m_bReady; }
    const std::string& GetProductName() const override { return m_strProduct; }
    const std::string& GetFolderName() const override { return m_strProfilesFolder; }
    std::uint64_t GetDefaultColorSpace() const override { return 0; }
    media::Ref<media::IPropertyBag> GetSelectedProfile() const override { return GetProfile(-1); }

    void SetFormat(std::int32_t format) { m_nFormat = format; }
    std::int32_t GetFormat() const { return m_nFormat; }
    std::int32_t GetProfileIndex() const;
    void SetProfileIndex(std::int32_t index);
    std::int32_t GetProfileCount() const;
    media::Ref<media::IPropertyBag> GetProfile(std::int32_t index) const;
    void SetProfile(media::IPropertyBag* profile, std::int32_t index);
    void InsertProfile(bool copy, std::int32_t index);
    void MoveProfile(std::int32_t target, std::int32_t source);
    void DeleteProfile(std::int32_t index);
    void RestoreProfiles();
    void SaveProfiles();
    void LoadWMV();
    // The current format's user and factory file paths (empty without a format).
    std::string GetUserProfilePath(bool createFolders) const;
    std::string GetFactoryProfilePath() const;

    std::int32_t m_nFormat = -1;
    std::int32_t m_nProfileIndex[kRecorderFormatCount] = {};
    std::int32_t m_bReady = 1;
    std::string m_strProduct;
    std::string m_strProfilesFolder;
    media::Ref<media::IProfileSystem> m_pProfileSystem[kRecorderFormatCount];
    std::vector<WMAudioCodec> m_WMAudioCodecs;

private:
    media::IProfileSystem* CurrentSystem() const;
    media::Ref<media::IPropertyBag> CreateDefaultProfile() const;

    ProfileManagerOptions m_options;
};

} // namespace qc::profiles

// The factory profiles the build puts beside the program, read through the converter's manager:
// every value the format editor shows in a list is one of the list's items. A value outside the
// list shows as the list's first item, and the first edit of the profile writes that item.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/profiles/ProfileManager.h"
#include "media/profiles/ValueTables.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/MediaKeys.h"

namespace qc::profiles {
namespace {

// A null entry ends the loop before its first step and gives an empty set, so a codec looked up in
// a missing list fails its check. For the lists that may be absent, the test below checks the
// pointer before it calls this.
std::set<std::int32_t> Rows(const LimitationEntry* entry) {
    std::set<std::int32_t> rows;
    for (std::int32_t i = 0; entry && i < entry->count; ++i)
        rows.insert(entry->list[i]);
    return rows;
}

// Reads the first child of the named list and asks its stored format for the wanted interface. A
// missing list, a child without a format or a format of another kind gives a null reference, so a
// caller can use the result as a condition and skip a stream the profile does not have.
template <class Format>
media::Ref<Format> StreamFormat(media::IPropertyBag& profile, const char* list) {
    media::Ref<media::IPropertyBag> entry;
    media::Value value;
    if (FAILED(profile.GetChild(list, 0, media::kChildElement, entry)) || !entry ||
        FAILED(entry->Get(media::keys::AVFormat, 0, value)))
        return {};
    return media::Query<Format>(value.AsObject());
}

TEST(ShippedProfiles, EveryValueIsOneTheFormatsEditorOffers) {
    media::Ref<media::IProfileConfig> config;
    ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
    // Set before the manager is made and taken back in the last statement, while the local
    // reference still holds the object. The checks in between are EXPECTs, which do not leave the
    // test early, so a failed value cannot skip that last step.
    SetProfileConfig(config.Get());
    ::setenv("XDG_DATA_HOME", (test::TestRoot() / "data").c_str(), 1);
    ProfileManagerOptions options;
    options.installFolder = QC_FACTORY_PROGRAM_FOLDER;
    CProfileManager m("Tessalon", "TessalonProfiles", 0, options);
    int checked = 0;
    for (std::int32_t group : kOfferedDeviceGroups) {
        // The group comes before the position, because a position counts within the formats of one
        // group: position 0 is a different output type from one group to another.
        m.m_nGroup = group;
        const auto& formats = DeviceGroupTable[std::size_t(group)].formats;
        for (std::size_t position = 0; position < formats.size(); ++position) {
            m.SetFormatPosition(std::int32_t(position));
            const std::int32_t type = m.GetOutputFormatType();
            if (type == kOutputFormatWMV) // its codecs come from the Windows Media lists
                continue;
            // The lists depend on both the group and the type, so they are fetched again for each
            // position and then serve all its profiles.
            const FormatLimitations limits = m.GetFormatLimitations();
            for (std::int32_t i = 0; i < m.GetProfileCount(); ++i) {
                auto profile = m.GetProfile(i);
                SCOPED_TRACE("group " + std::to_string(group) + " type " + std::to_string(type) +
                             " " + profile->GetString("ProfileName", 0, ""));
                if (auto video = StreamFormat<media::IVideoFormat>(*profile, "VideoStreamInfo")) {
                    const media::VideoFormatInfo v = video->GetInfo();
                    // Compared by codec id and not by row, since an id can belong to several rows:
                    // 63 is in rows 6 and 16, and a profile holding it passes when either row is
                    // offered.
                    std::set<std::int32_t> ids;
                    for (std::int32_t row : Rows(limits.VideoCodecLimitations))
                        ids.insert(VideoCodecTable[std::size_t(row)].codecId);
                    EXPECT_TRUE(ids.count(v.codecId)) << "video codec " << v.codecId;
                    // Without a frame rate list there is nothing to compare with, so the rate goes
                    // unchecked. The codec check above has no such way out.
                    if (limits.FramerateLimitations) {
                        EXPECT_TRUE(Rows(limits.FramerateLimitations)
                                        .count(m.GetFramerateIndex(v.frameRate)))
                            << "frame rate " << v.frameRate;
                    }
                }
                if (auto audio = StreamFormat<media::IAudioFormat>(*profile, "AudioStreamInfo")) {
                    const media::AudioFormatInfo a = audio->GetInfo();
                    // The row serves twice: it is looked up in the codec list, and it picks which
                    // sample rate and bit rate lists apply below.
                    const std::int32_t row = m.GetAudioCodecIndex(a.codecId);
                    EXPECT_TRUE(Rows(limits.AudioCodecLimitations).count(row))
                        << "audio codec " << a.codecId;
                    // PCM (row 1) and Opus (row 20) have sample rate lists of their own, and the
                    // other codecs share the general one.
                    const LimitationEntry* rates = row == 1    ? limits.PCMFrequencyLimitations
                                                   : row == 20 ? limits.OpusFrequencyLimitations
                                                               : limits.FrequencyLimitations;
                    if (rates) {
                        EXPECT_TRUE(Rows(rates).count(m.GetFrequencyIndex(a.sampleRate)))
                            << "sample rate " << a.sampleRate;
                    }
                    // AC3 (row 15) and the two AMR codecs (rows 9 and 10) have their own bit rate
                    // lists. A row number that moves in AudioCodecTable has to move here too.
                    const LimitationEntry* bitrates = row == 15 ? limits.AC3BitrateLimitations
                                                      : row == 9 || row == 10
                                                          ? limits.AMRBitrateLimitations
                                                          : limits.AudioBitrateLimitations;
                    // A bit rate of 0 or below is no choice from the list and is passed over.
                    if (bitrates && a.bitrate > 0) {
                        EXPECT_TRUE(Rows(bitrates).count(m.GetAudioBitrateIndex(a.bitrate)))
                            << "audio bit rate " << a.bitrate;
                    }
                }
                ++checked;
            }
        }
    }
    m.m_nGroup = -1;
    // Without this the test would pass when no profile was found at all, since the loops would
    // have nothing to compare.
    EXPECT_GT(checked, 100);
    SetProfileConfig(nullptr);
}

} // namespace
} // namespace qc::profiles

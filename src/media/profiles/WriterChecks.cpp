/*
 * Matches what a format's lists offer with what this FFmpeg build can write. FormatHasWriter only
 * asks: it looks through the device groups for one codec that the format's container takes, and
 * words a reason if there is none. FitProfileToFormat changes a profile: it may swap the audio
 * codec for another from the format's list, then hands the profile to the media layer's own
 * fitting. Both get their candidate codecs from Offered and their container from ContainerOf.
 */
#include "media/profiles/WriterChecks.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "media/profiles/DeviceGroups.h"
#include "media/profiles/FormatLimitations.h"
#include "media/profiles/ProfileManager.h"
#include "media/profiles/ValueTables.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/profiles/ProfileConfig.h"

namespace qc::profiles {
namespace {

// The codec ids a list of the format offers in the group (rows of the table; none: no list).
template <class Table>
std::vector<std::int32_t> Offered(const LimitationEntry* table, std::int32_t group,
                                  const Table& rows) {
    std::vector<std::int32_t> ids;
    // A group without an entry gives an empty result, which FormatHasWriter takes as its cue to
    // try the audio list.
    const LimitationEntry* entry = FindLimitationEntry(group, table);
    if (!entry)
        return ids;
    for (std::int32_t i = 0; i < entry->count; ++i) {
        const std::int32_t row = entry->list[i];
        // Rows outside the table are dropped, so the index below stays in bounds. Ids of 0 are
        // kept, such as those of "No Video" (row 0) and DivX (row 17), and the callers have to
        // skip them.
        if (row >= 0 && std::size_t(row) < rows.size())
            ids.push_back(rows[std::size_t(row)].codecId);
    }
    return ids;
}

std::int32_t ContainerOf(std::int32_t type) {
    // The type is checked before it is used as an index, and one outside the table gives container
    // 0.
    return type >= 0 && type < kOutputFormatTypeCount
               ? OutputFormatTable[std::size_t(type)].containerType
               : 0;
}

std::string FormatName(std::int32_t type) {
    const std::string extension = type >= 0 && type < kOutputFormatTypeCount
                                      ? OutputFormatTable[std::size_t(type)].extension
                                      : "";
    // The first character is cut off, so ".mp4" becomes "MP4". An extension that is empty or a
    // single character gives "DVD".
    std::string name = extension.size() > 1 ? extension.substr(1) : std::string("DVD");
    // The cast is needed because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Finds the first stream entry under the key and returns its format object, or null when a step
// fails. The entry is handed out only on success, so a caller that gets a format can also put
// another one in the same place.
media::Ref<media::Object> Format(media::IPropertyBag& profile, std::string_view key,
                                 media::Ref<media::IPropertyBag>* entry = nullptr) {
    media::Ref<media::IPropertyBag> child;
    media::Value value;
    if (profile.GetCount(key) <= 0 ||
        FAILED(profile.GetChild(key, 0, media::kChildElement, child)) ||
        FAILED(child->Get(media::keys::AVFormat, 0, value)))
        return {};
    if (entry)
        *entry = child;
    return value.AsObject();
}

} // namespace

bool FormatHasWriter(std::int32_t type, std::string* reason) {
    const std::int32_t container = ContainerOf(type);
    const media::ContainerEntry* entry = media::FindContainerByCode(container);
    // An entry with an empty muxer name counts as not writable, just like a container that is not
    // found. No codec is looked at in that case.
    if (!entry || !*entry->muxer) {
        if (reason)
            *reason = "This build of FFmpeg cannot write " + FormatName(type) + " files.";
        return false;
    }
    bool listed = false;
    std::vector<std::int32_t> missing;
    for (std::int32_t group = 0; group < kDeviceGroupCount; ++group) {
        const FormatLimitations limits = BuildFormatLimitations(group, type);
        std::vector<std::int32_t> codecs =
            Offered(limits.VideoCodecLimitations, group, VideoCodecTable);
        media::MediaKind kind = media::MediaKind::Video;
        // The audio codecs decide only where the group has no video list for the type. The kind
        // changes with the list, because ContainerTakes needs to know which of the two an id
        // belongs to.
        if (codecs.empty()) {
            codecs = Offered(limits.AudioCodecLimitations, group, AudioCodecTable);
            kind = media::MediaKind::Audio;
        }
        for (std::int32_t id : codecs) {
            if (id == 0)
                continue; // "No video", "No audio", or a codec chosen by its tag alone
            listed = true;
            // One codec that fits in one group is enough, so the search stops here and the reason
            // is left untouched.
            if (media::ContainerTakes(container, id, kind))
                return true;
            missing.push_back(id);
        }
    }
    if (!listed)
        return true; // the format's codecs come from elsewhere (Windows Media)
    if (reason) {
        std::string names;
        std::vector<std::int32_t> seen;
        // The same codec can be offered in several groups. It is named once, in the order in which
        // it was first met.
        for (std::int32_t id : missing) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end())
                continue;
            seen.push_back(id);
            std::string name;
            // The first row with the id gives the name, so 63 reads "MPEG4 Video Codec" from row 6
            // and not the name in row 16. An id that no video row has is written as its number.
            for (const auto& row : VideoCodecTable)
                if (row.codecId == id) {
                    name = row.name;
                    break;
                }
            names += (names.empty() ? "" : ", ") + (name.empty() ? std::to_string(id) : name);
        }
        *reason = "This build of FFmpeg has no encoder for the codecs " + FormatName(type) +
                  " files hold (" + names + ").";
    }
    return false;
}

media::WriterFit FitProfileToFormat(media::IPropertyBag& profile, std::int32_t type,
                                    std::int32_t group) {
    // A container stored in the profile wins over that of the format type; 0 or less counts as not
    // set.
    std::int32_t container = profile.GetInt(media::keys::ContainerType, 0, 0);
    if (container <= 0)
        container = ContainerOf(type);
    std::vector<std::string> changes;
    // An audio codec the build cannot write: the first of the format's list it can.
    media::Ref<media::IPropertyBag> audioEntry;
    if (auto audio = media::Query<media::IAudioFormat>(
            Format(profile, media::keys::AudioStreamInfo, &audioEntry))) {
        const media::AudioFormatInfo asked = audio->GetInfo();
        media::IProfileConfig* config = GetProfileConfig();
        // A swap needs an audio codec that is set, a container that does not take it, and the
        // profile config, which supplies the new codec's default settings.
        if (asked.codecId != 0 &&
            !media::ContainerTakes(container, asked.codecId, media::MediaKind::Audio) && config)
            for (std::int32_t id :
                 Offered(BuildFormatLimitations(group, type).AudioCodecLimitations, group,
                         AudioCodecTable)) {
                if (id == 0 || !media::ContainerTakes(container, id, media::MediaKind::Audio))
                    continue;
                media::Ref<media::Object> made;
                // A codec without default settings, or whose settings are not an audio format, is
                // passed over and the next one in the list is tried.
                if (FAILED(config->GetDefaultStreamFormat(1, type, id, media::kDefaultAudioStream,
                                                          0, made)) ||
                    !media::Query<media::IAudioFormat>(made))
                    continue;
                changes.push_back("This build of FFmpeg has no " +
                                  media::CodecDisplayName(asked.codecId, media::MediaKind::Audio) +
                                  " encoder: the profile writes " +
                                  media::CodecDisplayName(id, media::MediaKind::Audio) +
                                  " instead.");
                // Format() filled audioEntry together with the format, so it is set here. Writing
                // to the same entry replaces the old format in the profile.
                audioEntry->Put(media::keys::AVFormat, 0, media::Value(made));
                break;
            }
    }
    // Runs after the swap, so that the remaining settings are fitted to the new codec and not to
    // the one that was replaced.
    media::WriterFit fit = media::FitProfileToWriter(profile, container);
    // The swap was made first and is therefore reported ahead of the changes made by the general
    // fitting.
    fit.changes.insert(fit.changes.begin(), changes.begin(), changes.end());
    return fit;
}

} // namespace qc::profiles

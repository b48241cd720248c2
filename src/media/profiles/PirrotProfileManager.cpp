/*
 * Keeps one profile list per recorder format and routes list operations to the list chosen by
 * m_nFormat. The constructor gathers the Windows Media audio codecs, creates the profile systems,
 * and fills their lists by way of RestoreProfiles: user file first, then factory file, then a
 * generated default. Later edits change the lists in memory, and SaveProfiles writes the current
 * one to the user path. Since m_nFormat is shared state, a caller selects a format before it
 * reads, edits, restores or saves.
 */
#include "media/profiles/PirrotProfileManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "media/profiles/ProfileLists.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"

namespace qc::profiles {

// clang-format off
const std::array<RecorderFormatRow, kRecorderFormatCount> RecorderFormatTable = {{
    {"MP3Profiles.prop", "MP3 Audio (*.mp3)|*.mp3||", ".mp3", 2},
    {"WMAProfiles.prop", "WMA Audio (*.wma)|*.wma||", ".wma", 130},
    {"AACProfiles.prop", "AAC Audio (*.aac)|*.aac||", ".aac", 8},
    {"MP4Profiles.prop", "M4A Audio (*.m4a)|*.m4a||", ".m4a", 125},
    {"WAVProfiles.prop", "WAV Audio (*.wav)|*.wav||", ".wav", 1},
    {"AIFFProfiles.prop", "AIF Audio (*.aif)|*.aif||", ".aif", 3},
    {"OGGProfiles.prop", "OGG Audio (*.ogg)|*.ogg||", ".ogg", 101},
    {"AMRProfiles.prop", "AMR Audio (*.amr)|*.amr||", ".amr", 7},
    {"AUProfiles.prop", "Sun AU Audio (*.au)|*.au||", ".au", 11},
}};
// clang-format on

const std::array<std::int32_t, kRecorderFormatCount> RecorderFormatOrder = {4, 0, 3, 2, 1,
                                                                            7, 6, 8, 5};

namespace {

// Guards the indexing of the per-format arrays: 0 to 8 pass, while 9 and the unselected value -1
// fail.
bool ValidFormat(std::int32_t format) {
    return format >= 0 && format < kRecorderFormatCount;
}

// A failure is only logged here; CreateDefaultProfile tests the returned reference and gives up
// when it is null.
media::Ref<media::IAudioFormat> CreateFormatOf(const CLSID& clsid) {
    media::Ref<media::IAudioFormat> format;
    const media::Result result = media::create(clsid, format);
    if (FAILED(result))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(result));
    return format;
}

} // namespace

CPirrotProfileManager::CPirrotProfileManager(const std::string& product,
                                             const std::string& profilesFolder,
                                             ProfileManagerOptions options)
    : m_strProduct(product), m_strProfilesFolder(profilesFolder), m_options(std::move(options)) {
    // Paths are built by plain concatenation, so "/opt/app" must become "/opt/app/". An empty
    // folder stays empty, because GetFactoryProfilePath reads that as having no factory file.
    if (!m_options.installFolder.empty() && m_options.installFolder.back() != '/')
        m_options.installFolder += '/';
    // Must run before the loop: restoring the WMA list may need a default profile, which is cloned
    // from m_WMAudioCodecs.
    LoadWMV();
    // i is the position in the creation order and f the format id; position 0 is format 4 and
    // position 8 is format 5. The log lines print the position.
    for (std::size_t i = 0; i < RecorderFormatOrder.size(); ++i) {
        const std::int32_t f = RecorderFormatOrder[i];
        // RestoreProfiles and the methods it calls find their list through m_nFormat, so the loop
        // has to select each format in turn.
        m_nFormat = f;
        const media::Result result = media::create(media::CLSID_ProfileSystem, m_pProfileSystem[f]);
        if (FAILED(result))
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(result));
        // One missing system clears m_bReady but does not stop the loop, so the other formats
        // still get their lists.
        if (m_pProfileSystem[f]) {
            QC_LOG_INFO("create profile system (%i): done", int(i));
            RestoreProfiles();
            QC_LOG_INFO("restore profile (%i): done", int(i));
        } else {
            QC_LOG_ERROR("create profile system (%i): fail", int(i));
            m_bReady = 0;
        }
    }
    // The loop leaves the last format, 5, selected; callers must start with none.
    m_nFormat = -1;
    // Needs the restored counts, so it comes after the loop. With three profiles a stored 7
    // becomes 2. An empty or missing list would give an upper bound of -1, which the inner max
    // lifts to 0, as std::clamp requires a bound not below the lower one.
    if (IProfileSelectionStore* store = m_options.selection)
        for (std::int32_t f = 0; f < kRecorderFormatCount; ++f)
            m_nProfileIndex[f] = std::clamp(
                store->GetUsedPirrotProfile(f), 0,
                std::max(m_pProfileSystem[f] ? m_pProfileSystem[f]->GetCount() - 1 : 0, 0));
}

// Without a lister the codec list is left as it is; if that is empty, no default WMA profile can
// be built.
void CPirrotProfileManager::LoadWMV() {
    QC_LOG_INFO("Init Pirrot WMV: start");
    if (media::Ref<media::IMediaProfile> lister = CreateCodecLister(130, "wm"))
        ReadAudioCodecs(lister.Get(), m_WMAudioCodecs, true, true);
    QC_LOG_INFO("Init Pirrot WMV: done");
}

// Returns a borrowed pointer; the reference in m_pProfileSystem keeps the object alive. Null
// covers both no selected format and a system that could not be created, so callers need one test.
media::IProfileSystem* CPirrotProfileManager::CurrentSystem() const {
    return ValidFormat(m_nFormat) ? m_pProfileSystem[m_nFormat].Get() : nullptr;
}

std::int32_t CPirrotProfileManager::GetProfileIndex() const {
    return ValidFormat(m_nFormat) ? m_nProfileIndex[m_nFormat] : 0;
}

// Stored without a check against the count. Inserting, moving and deleting leave this index alone,
// so a caller that wants to follow a particular profile has to set it again.
void CPirrotProfileManager::SetProfileIndex(std::int32_t index) {
    if (ValidFormat(m_nFormat))
        m_nProfileIndex[m_nFormat] = index;
}

std::int32_t CPirrotProfileManager::GetProfileCount() const {
    media::IProfileSystem* system = CurrentSystem();
    return system ? system->GetCount() : 0;
}

// Index -1 means the selected profile, which is why the stored index is passed along as well.
media::Ref<media::IPropertyBag> CPirrotProfileManager::GetProfile(std::int32_t index) const {
    return ProfileAt(CurrentSystem(), index, GetProfileIndex());
}

void CPirrotProfileManager::SetProfile(media::IPropertyBag* profile, std::int32_t index) {
    ReplaceProfileAt(CurrentSystem(), profile, index, GetProfileIndex());
}

// Builds a document with the profile's names and a child document that carries the audio format
// object. Returns null when the document, the format or the child cannot be created, and callers
// then insert nothing.
media::Ref<media::IPropertyBag> CPirrotProfileManager::CreateDefaultProfile() const {
    media::Ref<media::IPropertyBag> document;
    media::Result result = media::create(media::CLSID_PropertyDocument, document);
    if (FAILED(result)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(result));
        return {};
    }
    document->PutInt("ContainerType", 0, -1);
    document->PutString("ProfileComment", 0, "");

    media::Ref<media::IAudioFormat> format;
    std::string name;
    // Starts from the values the new format object already has and replaces just the codec id. The
    // info is a local copy, so it has to be written back with SetInfo.
    auto generic = [&](std::int32_t codecId) {
        format = CreateFormatOf(media::CLSID_AudioFormat);
        if (format) {
            media::AudioFormatInfo info = format->GetInfo();
            info.codecId = codecId;
            format->SetInfo(info);
        }
    };
    switch (m_nFormat) {
    case 0:
        format = CreateFormatOf(media::CLSID_Mp3EncoderFormat);
        name = "MP3 - 44100 Hz, Stereo";
        break;
    case 1:
        // With no codec or no format in the first entry, format stays null and the function
        // returns null below.
        if (!m_WMAudioCodecs.empty() && !m_WMAudioCodecs[0].formats.empty()) {
            // Cloned so that editing the profile does not alter the entry in m_WMAudioCodecs.
            format = media::Query<media::IAudioFormat>(
                media::CloneFormat(m_WMAudioCodecs[0].formats[0].format.Get()));
            const std::string codec = m_WMAudioCodecs[0].name;
            const std::string description = m_WMAudioCodecs[0].formats[0].description;
            name = description.empty() ? codec : codec + " - " + description;
        }
        break;
    // Formats 2 and 3 use the same encoder format; only the .aac file asks for a raw stream, while
    // .m4a keeps the stream format the object was created with.
    case 2:
        format = CreateFormatOf(media::CLSID_AacEncoderFormat);
        if (auto aac = media::Query<media::IAACSettings>(format))
            aac->SetStreamFormat(media::kAacStreamRaw);
        name = "AAC - 44100 Hz, Stereo";
        break;
    case 3:
        format = CreateFormatOf(media::CLSID_AacEncoderFormat);
        name = "AAC - 44100 Hz, Stereo";
        break;
    case 4:
        generic(0x10000);
        name = "PCM - 44100 Hz, Stereo";
        break;
    case 5:
    case 8:
        generic(0x10007);
        name = "a-Law - 44100 Hz, Stereo";
        break;
    case 6:
        generic(0x15006);
        if (format) {
            media::AudioFormatInfo info = format->GetInfo();
            info.bitrate = 128000;
            format->SetInfo(info);
        }
        name = "Vorbis - 44100 Hz, Stereo";
        break;
    case 7:
        generic(0x12000);
        // Rate, channel count, mask and bitrate are set together, so that the format agrees with
        // the 8000 Hz mono in the name and the mask fits the single channel.
        if (format) {
            media::AudioFormatInfo info = format->GetInfo();
            info.sampleRate = 8000;
            info.channels = 1;
            info.channelMask = media::DefaultChannelMask(1);
            info.bitrate = 7000;
            format->SetInfo(info);
        }
        name = "AMR-NB - 8000 Hz, Mono";
        break;
    default:
        break;
    }
    // Reached with null after a failed creation, for WMA without codecs, and for a format outside
    // 0 to 8.
    if (!format)
        return {};
    document->PutString("ProfileName", 0, name);
    document->PutString("ProfileDescription", 0, name);
    media::Ref<media::IPropertyBag> stream;
    result = media::create(media::CLSID_PropertyDocument, stream);
    if (FAILED(result)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(result));
        return {};
    }
    stream->Put(media::keys::AVFormat, 0, media::Value(media::Ref<media::Object>(format.Get())));
    document->SetChild("AudioStreamInfo", -1, stream.Get(), media::kChildElement);
    return document;
}

void CPirrotProfileManager::InsertProfile(bool copy, std::int32_t index) {
    media::IProfileSystem* system = CurrentSystem();
    if (!system)
        return;
    // Both -1 and an index past the end append: with two profiles, -1 and 5 both become 2. Other
    // negative values are rejected below.
    if (index == -1 || index > system->GetCount())
        index = system->GetCount();
    if (index < 0)
        return;
    // Copies the selected profile, not the one at the insert position. If there is no selected
    // profile, as in an empty list, control falls through to the default.
    if (copy)
        if (media::Ref<media::IPropertyBag> current = GetProfile(-1)) {
            media::Ref<media::IPropertyBag> duplicate;
            media::create(media::CLSID_PropertyDocument, duplicate);
            // The copy goes into a new document, so later edits of one profile do not show in the
            // other. If copying fails nothing is inserted, not even a default.
            if (duplicate && SUCCEEDED(duplicate->CopyFrom(*current)))
                system->InsertProfile(index, duplicate.Get());
            return;
        }
    if (media::Ref<media::IPropertyBag> profile = CreateDefaultProfile())
        system->InsertProfile(index, profile.Get());
}

void CPirrotProfileManager::MoveProfile(std::int32_t target, std::int32_t source) {
    media::IProfileSystem* system = CurrentSystem();
    if (!system)
        return;
    // Only the source accepts -1 for the selected profile; the target is passed on unchanged.
    if (source == -1)
        source = GetProfileIndex();
    system->MoveProfile(target, source);
}

void CPirrotProfileManager::DeleteProfile(std::int32_t index) {
    media::IProfileSystem* system = CurrentSystem();
    if (!system)
        return;
    system->DeleteProfile(index);
    // Refills an emptied list with a default. It stays empty if no default can be built, as for
    // WMA without codecs. The file is not touched until SaveProfiles runs.
    if (system->GetCount() == 0)
        InsertProfile(false, -1);
}

std::string CPirrotProfileManager::GetUserProfilePath(bool createFolders) const {
    if (!ValidFormat(m_nFormat))
        return {};
    const std::string file = RecorderFormatTable[std::size_t(m_nFormat)].profileFile;
    // Looking the path up creates nothing: a user folder that could not be made is passed over
    // as the saving would pass it over.
    std::string folder = fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, createFolders);
    // Each step extends folder in place and the first failure ends the chain. For product Pirrot
    // and format 0 the result ends in Tolvane/Pirrot/MP3Profiles.prop.
    if (!folder.empty() && fsutil::AppendSubfolder(folder, "Tolvane", createFolders) &&
        fsutil::AppendSubfolder(folder, m_strProduct, createFolders) &&
        (createFolders || FolderCouldHold(folder)))
        return folder + file;
    // Starts afresh, because the failed chain may have left a partial path in folder.
    folder = m_options.installFolder;
    fsutil::AppendSubfolder(folder, m_strProfilesFolder, createFolders);
    fsutil::AppendSubfolder(folder, "Changed", createFolders);
    return folder + file;
}

std::string CPirrotProfileManager::GetFactoryProfilePath() const {
    if (!ValidFormat(m_nFormat) || m_options.installFolder.empty())
        return {};
    return m_options.installFolder + m_strProfilesFolder + "/" +
           RecorderFormatTable[std::size_t(m_nFormat)].profileFile;
}

void CPirrotProfileManager::RestoreProfiles() {
    media::IProfileSystem* system = CurrentSystem();
    if (!system)
        return;
    // Passing false keeps a mere lookup from creating folders.
    std::string path = GetUserProfilePath(false);
    std::error_code error;
    // The error_code overload does not throw; a check that fails counts as a missing file and
    // leads to the factory path.
    if (!std::filesystem::exists(path, error))
        path = GetFactoryProfilePath();
    // The empty path is tested first, so Load is not called with it. Clearing after a failed load
    // keeps leftovers out and lets the default step run.
    if (path.empty() || FAILED(system->Load(path)))
        system->RemoveAll();
    // Also covers a file that loads but holds no profiles. A list filled from the factory file is
    // not saved here, so the user file appears only for generated defaults or on request.
    if (system->GetCount() == 0) {
        InsertProfile(false, -1);
        if (m_options.saveRestoredDefaults)
            SaveProfiles();
    }
}

void CPirrotProfileManager::SaveProfiles() {
    if (media::IProfileSystem* system = CurrentSystem())
        SaveProfileList(system, GetUserProfilePath(true));
}

} // namespace qc::profiles

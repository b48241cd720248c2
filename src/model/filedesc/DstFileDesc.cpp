/*
 * Drives a joiner that strings several source files into one output, with optional filler at both
 * ends and cut zones. ApplyOutputSettings runs the whole path: resolve a profile, configure the
 * joiner and add its inputs, pass on the deleted zones, start the sequence, then read the
 * resulting streams back into the profile descriptor. Later steps lean on earlier ones: the zones
 * need the stream counts and the lead-in that ApplyProfile sets up, and GetCurrentSourceIndex
 * needs the input numbers it stores in the sources' records. Most joiner failures are logged and
 * the work goes on. Two process-wide objects, the media configuration and the encoder settings,
 * sit behind one lock.
 */
#include "model/filedesc/DstFileDesc.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "model/filedesc/FileDesc.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/RangeList.h"
#include "platform/win/Log.h"

namespace {

// Guards both references below. The getters return a reference of their own, so a caller can go on
// using the object after another thread has set a new one; the lock does not cover what is done
// with the object itself.
std::mutex g_globalsLock;
media::Ref<media::Object> g_globalMediaConfig;
media::Ref<media::Object> g_encoderSettings;

// The colour space the joiner gets without a profile manager: bottom-up BGRA, sign-widened.
constexpr std::uint64_t kNoManagerColorSpace = 0xFFFFFFFF8000001Cull;

// A trim start at or below this adds no leading cut; a trim end at or above kTrimEndNone none.
constexpr double kTrimStartNone = 0.0001;
constexpr double kTrimEndNone = 4294967294.0;
// A zone must start this much before the trim point to shift it.
constexpr double kZoneBeforeTrim = 0.0000001;

// The joiner's configuration results are logged when they fail: a misconfigured joiner shows only
// as a wrong output file.
void LogFailure(media::Result r, const char* what) {
    if (FAILED(r))
        QC_LOG_ERROR("%s failed: 0x%.8X", what, unsigned(r));
}

// A zero length and a negative start both pass; NaN, infinities and negative lengths do not.
bool ValidZone(const TDeleteZone& z) {
    return std::isfinite(z.Start) && std::isfinite(z.Length) && z.Length >= 0;
}

// Returns an empty reference on failure, which callers must check before they add ranges.
media::Ref<media::IRangeList> CreateRanges() {
    media::Ref<media::IRangeList> ranges;
    media::Result hr = media::create(media::CLSID_RangeList, ranges);
    if (FAILED(hr) || !ranges) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return {};
    }
    ranges->Initialize(-1);
    return ranges;
}

// Gives 0 for a source without video, so such a source takes no time in the video part and, when
// the output has video, none in the audio part either.
double FirstVideoDuration(const CFileDesc& source) {
    return source.m_MediaInfo.VideoStreams.empty() ? 0
                                                   : source.m_MediaInfo.VideoStreams[0].Duration;
}

// The selected audio stream's record (the first when the selection is negative), or null.
TAudioStreamInfo* SelectedAudioStream(CFileDesc& source) {
    // An index past the end also falls back to the first stream, so null means that the source has
    // no audio at all.
    auto& streams = source.m_MediaInfo.AudioStreams;
    if (streams.empty())
        return nullptr;
    std::int32_t i = source.m_nCurrentAudioStream;
    if (i < 0 || std::size_t(i) >= streams.size())
        i = 0;
    return &streams[std::size_t(i)];
}

} // namespace

void SetGlobalMediaConfig(media::Ref<media::Object> config) {
    std::lock_guard lock(g_globalsLock);
    g_globalMediaConfig = std::move(config);
}
media::Ref<media::Object> GetGlobalMediaConfig() {
    std::lock_guard lock(g_globalsLock);
    return g_globalMediaConfig;
}
void SetEncoderSettingsDocument(media::Ref<media::Object> document) {
    std::lock_guard lock(g_globalsLock);
    g_encoderSettings = std::move(document);
}
media::Ref<media::Object> GetEncoderSettingsDocument() {
    std::lock_guard lock(g_globalsLock);
    return g_encoderSettings;
}

// A failed creation is logged and the object still exists, so users of m_pMediaFile have to cope
// with a missing file, as ReadBackOutputStreams does.
CProfileFileDesc::CProfileFileDesc() {
    media::Result hr = media::create(media::CLSID_MediaFile, m_pMediaFile);
    if (FAILED(hr))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
}

CDstFileDesc::CDstFileDesc(IFileDescProfileManager* profileManager, bool withProfile)
    : m_pProfileManager(profileManager) {
    if (withProfile)
        m_pProfileDesc = std::make_unique<CProfileFileDesc>();
    media::Result hr = media::create(media::CLSID_Sequence, m_pJoiner);
    if (FAILED(hr) || !m_pJoiner) {
        // The descriptor stays usable; every later step skips the missing joiner.
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        m_pJoiner = {};
        return;
    }
    // A second interface of the same joiner. The two members must change together, since the
    // methods here configure through one and select streams or read durations through the other.
    m_pJoinerSource = media::Query<media::IMediaSource>(m_pJoiner);
    if (!m_pJoinerSource)
        return;
    std::uint64_t colorSpace =
        m_pProfileManager ? m_pProfileManager->GetDefaultColorSpace() : kNoManagerColorSpace;
    LogFailure(m_pJoinerSource->PutProperty("DefaultColorSpace", media::Value(colorSpace)),
               "Setting DefaultColorSpace");
}

// Clearing m_Sources drops plain pointers and deletes no source. The fillers go before the joiner,
// and the joiner's source interface before the joiner itself.
CDstFileDesc::~CDstFileDesc() {
    m_AppliedZones.clear();
    m_CutAreas.clear();
    m_OutputMarkers.clear();
    m_SourceMarkers.clear();
    m_Sources.clear();
    m_pLeadInSource = {};
    m_pLeadOutSource = {};
    m_pJoinerSource = {};
    m_pJoiner = {};
    m_pObject = {};
}

// Maps the joiner's input number back to a position in m_Sources through the JoinerInput that
// ApplyProfile stored. If a lead-in got input 0 and two sources got 1 and 2, input 2 gives index
// 1, while input 0 matches no source and gives -1.
int CDstFileDesc::GetCurrentSourceIndex() const {
    std::int32_t input = -1;
    if (!m_pJoiner || FAILED(m_pJoiner->GetCurrentInput(&input)) || input < 0)
        return -1;
    for (std::size_t i = 0; i < m_Sources.size(); ++i) {
        const CFileDesc* s = m_Sources[i];
        if (s && !s->m_MediaInfo.VideoStreams.empty() &&
            s->m_MediaInfo.VideoStreams[0].JoinerInput == input)
            return int(i);
    }
    return -1;
}

// Both interfaces are queried before a member changes, so a false return leaves the old joiner in
// place. The new one gets just the default colour space here; its profile, inputs and zones come
// with the next ApplyOutputSettings that asks for them.
bool CDstFileDesc::ReplaceJoiner(media::Ref<media::Object> joiner) {
    auto sequence = media::Query<media::ISequence>(joiner);
    auto source = media::Query<media::IMediaSource>(joiner);
    if (!sequence || !source)
        return false;
    m_pJoinerSource = {};
    m_pJoiner = sequence;
    m_pJoinerSource = source;
    m_pObject = joiner;
    std::uint64_t colorSpace =
        m_pProfileManager ? m_pProfileManager->GetDefaultColorSpace() : kNoManagerColorSpace;
    LogFailure(m_pJoinerSource->PutProperty("DefaultColorSpace", media::Value(colorSpace)),
               "Setting DefaultColorSpace");
    return true;
}

// Copies the lists and leaves the joiner alone: new zones take effect when AddDelZones next runs.
// The trims are separate members and stay as they are.
void CDstFileDesc::SetEditLists(const TEditLists& lists) {
    m_AppliedZones = lists.appliedZones;
    m_CutAreas = lists.cutAreas;
    m_OutputMarkers = lists.outputMarkers;
    m_SourceMarkers = lists.sourceMarkers;
}

// The order of the calls is the order in the output. Null and repeated pointers are ignored;
// ApplyProfile relies on this, as it uses its sources without a null check. The pointer is stored
// as it is, so the source must outlive its use here.
void CDstFileDesc::AddSource(CFileDesc* source) {
    if (source && std::find(m_Sources.begin(), m_Sources.end(), source) == m_Sources.end())
        m_Sources.push_back(source);
}

HRESULT CDstFileDesc::ReleaseEncoderResources(std::int32_t stream, std::uint32_t mask) {
    if (!m_pJoinerSource)
        return E_FAIL;
    return m_pJoinerSource->ReleaseResources(stream, mask);
}

// Short form that keeps the sources on their main files rather than their proxies.
void CDstFileDesc::ApplyOutputSettings(std::int32_t mode, bool stereoOnly, bool applyProfile,
                                       bool applyZones, media::Object* document,
                                       std::int32_t container) {
    ApplyOutputSettings(mode, false, stereoOnly, applyProfile, applyZones, document, container);
}

// The order matters. ApplyProfile creates the outputs and the lead-in that AddDelZones reads, and
// the read-back comes last so that the duration it asks for is taken after the zones are set and
// the sequence is started.
void CDstFileDesc::ApplyOutputSettings(std::int32_t mode, bool useSecondary, bool stereoOnly,
                                       bool applyProfile, bool applyZones, media::Object* document,
                                       std::int32_t container) {
    if (applyProfile)
        ApplyProfile(useSecondary, stereoOnly, document, container);
    if (applyZones)
        AddDelZones();
    if (m_pJoiner) {
        // In mode 1 the start command goes out with null settings; other modes send the global
        // encoder settings document, which may itself be unset.
        media::Ref<media::Object> settings;
        if (mode != 1)
            settings = GetEncoderSettingsDocument();
        LogFailure(m_pJoiner->Command(media::kSequenceStart, settings.Get(), nullptr),
                   "Joiner command 200");
    }
    if (applyProfile)
        ReadBackOutputStreams();
}

// Runs the wanted profile through the profile file and returns what that makes of it. The
// container is both input and output: -1 asks for the profile's own, and the caller gets the
// resolved value back. Without a profile file to work with, the given document is returned
// unchanged, and so is the container.
media::Ref<media::Object> CDstFileDesc::ResolveProfile(bool stereoOnly, media::Object* document,
                                                       std::int32_t& container) {
    media::Ref<media::Object> given(document);
    auto profileFile =
        m_pProfileDesc ? m_pProfileDesc->m_pMediaFile : media::Ref<media::IMediaFile>();
    auto holder = media::Query<media::IMediaProfile>(profileFile);
    if (!holder)
        return given;
    std::int32_t current = 0;
    LogFailure(holder->GetContainerType(stereoOnly, document, &current),
               "Reading the profile's container");
    // With a document, the caller's container wins unless it is -1.
    if (document) {
        if (container != -1 && container != current)
            LogFailure(holder->SetContainerType(container), "Setting the profile's container");
        LogFailure(profileFile->SetProfile(document), "Setting the output profile");
    } else {
        // Without a document the passed container is overwritten, whatever it was: the manager's
        // output format decides, or the profile file's current container when there is no manager.
        container =
            m_pProfileManager
                ? m_pProfileManager->GetFormatContainer(m_pProfileManager->GetOutputFormatType())
                : current;
        if (container != current)
            LogFailure(holder->SetContainerType(container), "Setting the profile's container");
        // Comes back empty when no profile is selected, and SetProfile is then called with null.
        auto made = MakeOutputProfile(stereoOnly);
        LogFailure(profileFile->SetProfile(made.Get()), "Setting the output profile");
    }
    media::Ref<media::Object> result;
    LogFailure(holder->GetResultProfile(result), "Reading the resulting profile");
    // Still unresolved at this point, so the container is read from the finished profile.
    // ApplyProfile skips SetContainer if it stays -1.
    if (container == -1)
        holder->GetContainerType(stereoOnly, result.Get(), &container);
    // Falls back to the caller's document, so a failed read does not lose a profile that was
    // passed in.
    return result ? result : given;
}

// Rebuilds the joiner's set-up from the profile to the last input. The inputs are added in playing
// order for each output: lead-in, sources in list order, lead-out.
void CDstFileDesc::ApplyProfile(bool useSecondary, bool stereoOnly, media::Object* document,
                                std::int32_t container) {
    if (!m_pJoiner || !m_pJoinerSource)
        return;
    // An explicit document comes first, then the stored output profile; with neither,
    // ResolveProfile builds one from the manager's selection.
    if (!document && m_pOutputProfile)
        document = m_pOutputProfile.Get();
    media::Ref<media::Object> profile = ResolveProfile(stereoOnly, document, container);

    // Configure the joiner: container, profile (its stream entries make the outputs), tags.
    if (container != -1)
        LogFailure(m_pJoiner->SetContainer(container), "Setting the joiner container");
    LogFailure(m_pJoiner->SetProfile(profile.Get()), "Setting the joiner profile");
    if (profile)
        LogFailure(m_pJoiner->SetStreamInfo(profile.Get()), "Setting the joiner streams");
    if (m_pProfileDesc && m_pProfileDesc->m_pTagsDocument)
        LogFailure(m_pJoiner->SetTags(m_pProfileDesc->m_pTagsDocument.Get()),
                   "Setting the joiner tags");
    // A new application rebuilds the inputs.
    LogFailure(m_pJoiner->Command(media::kSequencePrepare, nullptr, nullptr),
               "Preparing the joiner");

    // Read after SetProfile and SetStreamInfo, because the profile's stream entries create these
    // outputs. Both counts start at 0, so a count that is not delivered adds no inputs.
    std::int32_t videoOutputs = 0, audioOutputs = 0;
    m_pJoinerSource->GetVideoStreamCount(&videoOutputs);
    m_pJoinerSource->GetAudioStreamCount(&audioOutputs);

    // Fillers depend on the profile, so those of an earlier run are dropped and made anew. An end
    // too short for a filler keeps its reference empty, and AddFillerSegment then does nothing.
    m_pLeadInSource = {};
    m_pLeadOutSource = {};
    m_SilentSources.clear();
    if (m_LeadInDuration > kMinFillerDuration)
        m_pLeadInSource = CreateFillerSource(profile.Get());
    if (m_LeadOutDuration > kMinFillerDuration)
        m_pLeadOutSource = CreateFillerSource(profile.Get());

    // Proxies are used for all sources or for none: a single source without an opened proxy puts
    // the whole output back on the main files. An empty source list also counts as no proxies.
    bool secondary = useSecondary && !m_Sources.empty() &&
                     std::all_of(m_Sources.begin(), m_Sources.end(), [](CFileDesc* s) {
                         return s->m_bProxyOpened && s->m_pProxyMediaFile;
                     });
    m_bUseSecondaryInputs = secondary;
    auto inputOf = [&](CFileDesc* s) {
        return secondary ? s->m_pProxyMediaFile.Get() : s->m_pMediaFile.Get();
    };

    for (std::int32_t v = 0; v < videoOutputs; ++v) {
        AddFillerSegment(m_pLeadInSource.Get(), true, v, m_LeadInDuration);
        for (CFileDesc* s : m_Sources) {
            std::int32_t index = -1;
            LogFailure(m_pJoiner->AddVideoInput(0, inputOf(s), FirstVideoDuration(*s), &index),
                       "Adding a video input");
            // The source has been added with duration 0, but there is no record to hold its input
            // number or to supply a converter option.
            if (s->m_MediaInfo.VideoStreams.empty())
                continue;
            auto& record = s->m_MediaInfo.VideoStreams[0];
            // GetCurrentSourceIndex looks this number up, so it has to be stored anew whenever the
            // inputs are rebuilt.
            record.JoinerInput = index;
            media::Ref<media::Object> option;
            if (index >= 0 && SUCCEEDED(m_pJoiner->GetInputVideoFormat(index, option)))
                if (auto converter = media::Query<media::IFrameConverter>(option))
                    converter->SetOption(0, record.Option);
        }
        AddFillerSegment(m_pLeadOutSource.Get(), true, v, m_LeadOutDuration);
    }
    for (std::int32_t a = 0; a < audioOutputs; ++a) {
        AddFillerSegment(m_pLeadInSource.Get(), false, a, m_LeadInDuration);
        for (CFileDesc* s : m_Sources) {
            TAudioStreamInfo* record = SelectedAudioStream(*s);
            // With a video output, sound is given the length of the source's picture, so that the
            // next source starts in step on both. A picture of 10000 with sound of 9800 adds
            // 10000; in an audio-only output the same source adds 9800.
            double ms = videoOutputs > 0 ? FirstVideoDuration(*s) : record ? record->Duration : 0;
            if (record) {
                std::int32_t index = -1;
                LogFailure(m_pJoiner->AddAudioInput(a, inputOf(s), ms, &index),
                           "Adding an audio input");
                record->JoinerInput = index;
            } else if (auto silence = CreateFillerSource(profile.Get())) {
                // A source without sound: silence as long as its part of the output.
                AddFillerSegment(silence.Get(), false, a, ms);
                // Keeps a reference to the silence until the next ApplyProfile clears the list.
                m_SilentSources.push_back(std::move(silence));
            } else {
                LogFailure(m_pJoiner->AddAudioInput(a, s->m_pMediaFile.Get(), ms, nullptr),
                           "Adding an audio input");
            }
        }
        AddFillerSegment(m_pLeadOutSource.Get(), false, a, m_LeadOutDuration);
    }
    // Leaves the first streams selected, a known state for calls that act on the current stream.
    m_pJoinerSource->SelectVideoStream(0);
    m_pJoinerSource->SelectAudioStream(0);
}

namespace {

// Masks that keep a size a multiple of 8 or of 4.
constexpr std::int32_t kMask8 = -8;
// The mask rounds down: 1366 becomes 1364 with this one and 1360 with kMask8.
constexpr std::int32_t kMask4 = -4;
constexpr double kMaxSourceFrameRate = 120;
constexpr double kMinMxfFrameRate = 23.976023976023978;
constexpr double kMaxMxfFrameRate = 60;
constexpr std::int32_t kFormatTypeMxf = 26;
constexpr std::int32_t kFormatTypeWmv = 5;
constexpr std::int32_t kCodecAc3 = 0x15004;
// Channel layouts of more than two channels an AC-3 output keeps from its source.
constexpr std::uint64_t kKeptLayouts[] = {0x4, 0x3, 0x103, 0x7, 0x603, 0x33, 0x107, 0x607, 0x37,
                                          0xC, 0xB, 0x10B, 0xF, 0x60B, 0x3B, 0x10F, 0x60F, 0x3F};
// Bytes of container overhead counted per frame and stream in the target-size bitrate.
constexpr double kOverheadPerFrame = 24;
// The limits are in bits per second, applied after the audio share is taken off.
constexpr std::int64_t kMinTargetBitrate = 64000;
constexpr std::int64_t kMaxTargetBitrate = 240000000;

// The pair must match exactly: 32:18 does not count as 16:9.
bool StandardAspect(std::int32_t x, std::int32_t y) {
    return (x == 16 && y == 9) || (x == 4 && y == 3) || (x == 221 && y == 100);
}

// Unlike the audio helper, this has no fallback to the first stream: a selection out of range
// gives null, and MakeOutputProfile then uses its fixed defaults.
const TVideoStreamInfo* SelectedVideoStream(const CFileDesc* source) {
    if (!source)
        return nullptr;
    const auto& streams = source->m_MediaInfo.VideoStreams;
    std::int32_t i = source->m_nCurrentVideoStream;
    if (i < 0 || std::size_t(i) >= streams.size())
        return nullptr;
    return &streams[std::size_t(i)];
}

// The cast just reuses the lookup above, which changes nothing; the result is const again.
const TAudioStreamInfo* SelectedAudioStreamOf(const CFileDesc* source) {
    return source ? SelectedAudioStream(*const_cast<CFileDesc*>(source)) : nullptr;
}

// The format object of a stream entry of a profile.
media::Ref<media::Object> EntryFormat(media::IPropertyBag& profile, const char* key, int index) {
    // An empty result means that the entry or its format could not be read. MakeOutputProfile then
    // leaves that entry as it was copied.
    media::Ref<media::IPropertyBag> entry;
    media::Value v;
    if (FAILED(profile.GetChild(key, index, media::kChildElement, entry)) ||
        FAILED(entry->Get(media::keys::AVFormat, 0, v)))
        return {};
    return v.AsObject();
}

void SetEntryFormat(media::IPropertyBag& profile, const char* key, int index,
                    media::Ref<media::Object> format) {
    media::Ref<media::IPropertyBag> entry;
    if (SUCCEEDED(profile.GetChild(key, index, media::kChildElement, entry)))
        entry->Put(media::keys::AVFormat, 0, media::Value(std::move(format)));
}

} // namespace

// Copies the selected profile and fills in what it leaves at zero, taking frame rate, size and
// sound from the first source. Values the profile sets mostly stand; the exceptions are an unusual
// aspect, the channel mask and, for kept surround sound, the sample rate. Returns empty without a
// manager or a selected profile.
media::Ref<media::IPropertyBag> CDstFileDesc::MakeOutputProfile(bool stereoOnly) {
    auto selected = m_pProfileManager ? m_pProfileManager->GetSelectedProfile()
                                      : media::Ref<media::IPropertyBag>();
    if (!selected) {
        QC_LOG_WARNING("No output profile selected");
        return {};
    }
    // A copy whose format objects are the copy's own.
    auto profile = media::CreatePropertyBag();
    if (FAILED(profile->CopyFrom(*selected)))
        return {};
    // The manager needs no check here, since the selected profile came from it.
    const std::int32_t formatType = m_pProfileManager->GetOutputFormatType();
    const CFileDesc* first = m_Sources.empty() ? nullptr : m_Sources[0];
    const TVideoStreamInfo* sv = SelectedVideoStream(first);

    for (int i = 0; i < profile->GetCount(media::keys::VideoStreamInfo); ++i) {
        auto object = EntryFormat(*profile, "VideoStreamInfo", i);
        auto format = media::Query<media::IVideoFormat>(object);
        if (!format)
            continue;
        media::VideoFormatInfo f = format->GetInfo();
        // Decides how far computed sizes are rounded down. Either the output format type or the
        // codec can call for multiples of 8.
        bool by8 = (formatType >= 1 && formatType <= 3) || (f.codecId >= 1 && f.codecId <= 3);
        std::int32_t mask = by8 ? kMask8 : kMask4;

        // The source's rate is taken when it is above 0 and at most 120, otherwise 30 stands. The
        // MXF limits apply to a rate filled in here and not to one the profile fixes: a source at
        // 15 gives 23.976, one at 240 gives 30.
        if (f.frameRate == 0) {
            f.frameRate = 30;
            if (sv && sv->FrameRate > 0 && sv->FrameRate <= kMaxSourceFrameRate)
                f.frameRate = sv->FrameRate;
            if (formatType == kFormatTypeMxf)
                f.frameRate = std::clamp(f.frameRate, kMinMxfFrameRate, kMaxMxfFrameRate);
        }
        // The source's display aspect, or its frame's.
        std::int32_t sax = 0, say = 0;
        if (sv) {
            sax = sv->AspectX > 0 && sv->AspectY > 0 ? sv->AspectX : sv->Width;
            say = sv->AspectX > 0 && sv->AspectY > 0 ? sv->AspectY : sv->Height;
        }
        bool sourceAspect = sax > 0 && say > 0;
        // A missing width follows from the height and the display aspect: height 480 at 16:9 gives
        // 853, masked to 852 or 848. With both missing, the source's width is kept and the height
        // derived, so 1920 at 16:9 gives 1080. The product is formed in 64 bits to keep it from
        // overflowing.
        if (f.width == 0) {
            if (sv && sourceAspect) {
                if (f.height != 0) {
                    f.width = std::int32_t(std::int64_t(f.height) * sax / say) & mask;
                } else {
                    f.width = sv->Width;
                    f.height = std::int32_t(std::int64_t(f.width) * say / sax) & mask;
                }
            } else if (!sv) {
                f.width = 320;
            } else {
                f.width = sv->Width & mask;
            }
        }
        // Width is known by now, so the height follows from it. Without a video source a profile
        // that sets neither ends up at 320 by 240.
        if (f.height == 0)
            f.height =
                sv && sourceAspect ? std::int32_t(std::int64_t(f.width) * say / sax) & mask : 240;
        // Must come after the size is final. A pair other than the standard ones is replaced by
        // the frame size, which means square pixels; a pair with a zero in it is left alone.
        if (f.aspectX != 0 && f.aspectY != 0 && !StandardAspect(f.aspectX, f.aspectY)) {
            f.aspectX = f.width;
            f.aspectY = f.height;
        }
        // The values go into a clone that then takes the entry's place, so the format object read
        // above is not written to.
        auto copy = media::CloneFormat(object.Get());
        media::Query<media::IVideoFormat>(copy)->SetInfo(f);
        SetEntryFormat(*profile, "VideoStreamInfo", i, copy);
    }

    // For this format type the audio entries stay as the profile has them, zeros included.
    if (formatType != kFormatTypeWmv) {
        const TAudioStreamInfo* sa = SelectedAudioStreamOf(first);
        for (int i = 0; i < profile->GetCount(media::keys::AudioStreamInfo); ++i) {
            auto format =
                media::Query<media::IAudioFormat>(EntryFormat(*profile, "AudioStreamInfo", i));
            if (!format)
                continue;
            media::AudioFormatInfo f = format->GetInfo();
            if (f.sampleRate == 0)
                f.sampleRate = sa && sa->SampleRate > 0 ? sa->SampleRate : 44100;
            // The mask is cleared even when the profile fixes the channel count; a source's mask
            // survives only where the count is taken from the source.
            f.channelMask = 0;
            if (f.channels == 0) {
                f.channels = sa && sa->Channels > 0 ? sa->Channels : 2;
                f.channelMask = sa ? sa->ChannelMask : 0;
                if (f.channels > 2) {
                    // More than two channels are kept for AC-3 with a listed layout, when stereo
                    // is not forced and all sources agree. Six channels with mask 0x3F at 48000
                    // stay if the second source has the same; if that one runs at 44100, the
                    // output becomes stereo with mask 0.
                    bool keep = !stereoOnly && f.codecId == kCodecAc3 &&
                                std::find(std::begin(kKeptLayouts), std::end(kKeptLayouts),
                                          f.channelMask) != std::end(kKeptLayouts);
                    // sa cannot be null here: without it the count would be 2 and this branch
                    // would not be entered. A later source without audio also ends the match.
                    for (std::size_t k = 1; keep && k < m_Sources.size(); ++k) {
                        const TAudioStreamInfo* other = SelectedAudioStreamOf(m_Sources[k]);
                        keep = other && other->Channels == sa->Channels &&
                               other->ChannelMask == sa->ChannelMask &&
                               other->SampleRate == sa->SampleRate;
                    }
                    if (keep) {
                        // The source's rate replaces even a rate set by the profile, as the kept
                        // layout goes with the source's own format.
                        f.sampleRate = sa->SampleRate;
                    } else {
                        f.channels = 2;
                        f.channelMask = 0;
                    }
                }
            }
            auto copy = media::CloneFormat(format.Get());
            media::Query<media::IAudioFormat>(copy)->SetInfo(f);
            SetEntryFormat(*profile, "AudioStreamInfo", i, copy);
        }
    }
    return profile;
}

// Answers from the records that ReadBackOutputStreams stores, so it has no value before a profile
// was applied. -1 means the descriptor's current stream; other values out of range give no value.
std::optional<double> CDstFileDesc::GetOutputFrameRate(std::int32_t videoStream) const {
    if (!m_pProfileDesc)
        return std::nullopt;
    const auto& streams = m_pProfileDesc->m_MediaInfo.VideoStreams;
    std::int32_t i = videoStream == -1 ? m_pProfileDesc->m_nCurrentVideoStream : videoStream;
    if (i < 0 || std::size_t(i) >= streams.size())
        return std::nullopt;
    return streams[std::size_t(i)].FrameRate;
}

// Fills the profile descriptor's stream records from the profile file and hands the same formats
// to the joiner. The old records are cleared first, so a missing profile file leaves empty lists
// rather than stale ones.
void CDstFileDesc::ReadBackOutputStreams() {
    if (!m_pProfileDesc || !m_pJoinerSource)
        return;
    auto& info = m_pProfileDesc->m_MediaInfo;
    info.VideoStreams.clear();
    info.AudioStreams.clear();
    media::IMediaFile* profileFile = m_pProfileDesc->m_pMediaFile.Get();
    if (!profileFile)
        return;
    double duration = 0;
    LogFailure(m_pJoinerSource->GetTotalDuration(-1, &duration), "Reading the output duration");

    std::int32_t audioCount = 0, videoCount = 0;
    profileFile->GetAudioStreamCount(&audioCount);
    profileFile->GetVideoStreamCount(&videoCount);
    // Audio has to be read first: the target-size calculation for video subtracts this sum.
    std::int64_t audioBitrates = 0;
    for (std::int32_t i = 0; i < audioCount; ++i) {
        // The format calls below take no output number, so the same stream must be selected on
        // both objects before they run.
        m_pJoinerSource->SelectAudioStream(i);
        profileFile->SelectAudioStream(i);
        media::Ref<media::Object> object;
        auto format = SUCCEEDED(profileFile->GetAudioFormat(-1, object))
                          ? media::Query<media::IAudioFormat>(object)
                          : media::Ref<media::IAudioFormat>();
        // A stream without a readable format gets no record, and the records after it move up, so
        // a record's index can differ from its stream number.
        if (!format)
            continue;
        media::AudioFormatInfo f = format->GetInfo();
        TAudioStreamInfo record;
        record.CodecName = f.codecName;
        record.CodecId = f.codecId;
        record.Bitrate = f.bitrate;
        record.SampleRate = f.sampleRate;
        record.Channels = f.channels;
        record.ChannelMask = f.channelMask;
        record.Duration = duration;
        info.AudioStreams.push_back(record);
        LogFailure(m_pJoinerSource->SetAudioOutputFormat(f), "Setting an audio output format");
        audioBitrates += f.bitrate;
    }
    for (std::int32_t i = 0; i < videoCount; ++i) {
        m_pJoinerSource->SelectVideoStream(i);
        profileFile->SelectVideoStream(i);
        media::Ref<media::Object> object;
        auto format = SUCCEEDED(profileFile->GetVideoFormat(-1, object))
                          ? media::Query<media::IVideoFormat>(object)
                          : media::Ref<media::IVideoFormat>();
        if (!format)
            continue;
        media::VideoFormatInfo f = format->GetInfo();
        TVideoStreamInfo record;
        record.Bitrate = f.bitrate;
        record.Width = f.width;
        record.Height = f.height;
        record.FrameRate = f.frameRate;
        record.AspectX = f.aspectX;
        record.AspectY = f.aspectY;
        record.CodecName = f.codecName;
        record.CodecId = f.codecId;
        record.Duration = duration;
        std::int64_t maxBitrate = 0, sizeKB = 0;
        // Without a manager the format's own bitrate is used as it stands.
        std::int32_t control =
            m_pProfileManager
                ? m_pProfileManager->GetRateControl(object.Get(), &maxBitrate, &sizeKB)
                : kRateControlBitrate;
        if (control == kRateControlTargetSize) {
            // The size left for video over the output's duration; an output without duration
            // keeps the format's bitrate.
            if (duration > 0) {
                // Example: 102400 KB, duration 60000, 30 frames per second, one audio stream at
                // 128000 and one video stream. That is 1800 frames and 86400 bytes of overhead,
                // leaving 104771200 bytes or 13969493 bits per second; less audio and 2 percent,
                // the video gets 13564663.
                double frames = std::floor(duration * f.frameRate / 1000);
                double bytes = double(sizeKB) * 1024 -
                               double(audioCount + videoCount) * frames * kOverheadPerFrame;
                double bitrate =
                    (std::trunc(bytes * 8000 / duration) - double(audioBitrates)) * 0.98;
                // A size too small even for the audio gives a negative rate, which the clamp lifts
                // to the minimum; the file then comes out larger than asked.
                f.bitrate = std::clamp<std::int64_t>(std::int64_t(std::trunc(bitrate)),
                                                     kMinTargetBitrate, kMaxTargetBitrate);
                record.Bitrate = f.bitrate;
                format->SetInfo(f);
            } else {
                QC_LOG_WARNING("Output without duration: target size not applied");
            }
        } else if (control > kRateControlTargetSize) {
            // For these modes the record shows no bitrate, while the format passed to the joiner
            // keeps its own.
            record.Bitrate = 0;
        }
        info.VideoStreams.push_back(record);
        LogFailure(m_pJoinerSource->SetVideoOutputFormat(f), "Setting a video output format");
    }
    m_pJoinerSource->SelectVideoStream(0);
    m_pJoinerSource->SelectAudioStream(0);
}

// Makes a source of filler in the output's format. The profile is set before the open command. An
// empty result is not fatal: AddFillerSegment ignores it, and ApplyProfile adds the source itself
// when it cannot get silence.
media::Ref<media::IMediaFile> CDstFileDesc::CreateFillerSource(media::Object* profile) {
    media::Ref<media::IMediaFile> filler;
    media::Result hr = media::create(media::CLSID_SilenceSource, filler);
    if (FAILED(hr) || !filler) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return {};
    }
    auto request = media::CreatePropertyBag();
    request->PutInt(media::keys::Operation, 0, 1);
    request->PutInt(media::keys::OperationMode, 0, 3);
    if (auto config = GetGlobalMediaConfig())
        request->Put(media::keys::GlobalConfig, 0, media::Value(config));
    LogFailure(filler->SetProfile(profile), "Setting the filler format");
    hr = filler->Command(media::kFileCommandOpen, request.Get(), nullptr);
    if (FAILED(hr)) {
        LogFailure(hr, "Opening the filler source");
        return {};
    }
    return filler;
}

// Adds one stretch of filler to one output. A null filler means no segment, which lets
// ApplyProfile call this for both ends without checking. The joiner itself is not checked, so the
// caller must have one.
void CDstFileDesc::AddFillerSegment(media::IMediaFile* filler, bool video, std::int32_t output,
                                    double duration) {
    if (!filler)
        return;
    auto control = media::Query<media::IDurationControl>(filler);
    if (!control)
        return;
    if (video) {
        // One filler object serves video and audio in turn, so the stream is selected and its
        // duration set before the input is added.
        filler->SelectVideoStream(0);
        LogFailure(control->SetVideoDuration(-1, duration), "Setting the filler duration");
        std::int32_t index = -1;
        LogFailure(m_pJoiner->AddVideoInput(0, filler, duration, &index), "Adding a filler");
        media::Ref<media::Object> option;
        if (index >= 0 && SUCCEEDED(m_pJoiner->GetInputVideoFormat(index, option)))
            if (auto converter = media::Query<media::IFrameConverter>(option))
                converter->SetOption(0, 0);
    } else {
        filler->SelectAudioStream(output);
        LogFailure(control->SetAudioDuration(-1, duration), "Setting the filler duration");
        LogFailure(m_pJoiner->AddAudioInput(output, filler, duration, nullptr), "Adding a filler");
    }
}

// Builds one list of deleted ranges from the zones and trims and gives it to the first video
// output and all audio outputs, so picture and sound are cut alike. It is handed over even when
// empty.
void CDstFileDesc::AddDelZones() {
    if (!m_pJoiner || !m_pJoinerSource)
        return;
    std::int32_t videoOutputs = 0, audioOutputs = 0;
    m_pJoinerSource->GetVideoStreamCount(&videoOutputs);
    m_pJoinerSource->GetAudioStreamCount(&audioOutputs);
    auto ranges = CreateRanges();
    if (!ranges)
        return;

    // Zones are in the sources' time: the lead-in the joiner's time line starts with shifts them,
    // so that a cut neither lands early nor eats into the lead-in. Trims count on the output's
    // time line (the lead-in, then the sources less their zones).
    const double shift = m_pLeadInSource ? m_LeadInDuration : 0.0;
    // Zones from project files may be broken: a NaN would break the sort below.
    std::vector<TDeleteZone> zones;
    zones.reserve(m_AppliedZones.size());
    for (const auto& z : m_AppliedZones) {
        if (!ValidZone(z)) {
            QC_LOG_WARNING("Dropped zone start=%f length=%f", z.Start, z.Length);
            continue;
        }
        // The shift goes into a copy. m_AppliedZones stays in source time, so calling this again
        // does not add the lead-in twice. With a lead-in of 2000, a zone at 5000 is cut at 7000.
        TDeleteZone joined = z;
        joined.Start += shift;
        zones.push_back(joined);
        LogFailure(ranges->Add(joined.Start, joined.Length, nullptr, 0, nullptr), "Adding a zone");
    }

    bool trimStart = m_TrimStart > kTrimStartNone;
    // An end trim of 0 or less means none, just as a huge one does.
    bool trimEnd = m_TrimEnd > 0 && m_TrimEnd < kTrimEndNone;
    if (trimStart || trimEnd) {
        std::stable_sort(
            zones.begin(), zones.end(),
            [](const TDeleteZone& a, const TDeleteZone& b) { return a.Start < b.Start; });
        // A trim counts on the time line that remains after the zones: walk it back to the
        // joined time line.
        auto toJoined = [&](double c) {
            // Needs ascending starts, because a passed zone moves the point on and may bring the
            // next one into reach. With zones at 1000 for 500 and at 2000 for 300, point 1600
            // becomes 2100, then 2400. A zone starting exactly at the point does not move it.
            for (const auto& z : zones)
                if (z.Start <= c - kZoneBeforeTrim)
                    c += z.Length;
            return c;
        };
        // The cut starts at 0 of the joined time line, so a start trim takes the lead-in away
        // first.
        if (trimStart)
            LogFailure(ranges->Add(0, toJoined(m_TrimStart), nullptr, 0, nullptr),
                       "Adding the start trim");
        if (trimEnd) {
            LogFailure(ranges->Add(toJoined(m_TrimEnd), kNoTrimEnd, nullptr, 0, nullptr),
                       "Adding the end trim");
        }
    }

    if (videoOutputs > 0)
        LogFailure(m_pJoiner->SetVideoDeletedZones(0, ranges.Get()), "Setting the video zones");
    for (std::int32_t a = 0; a < audioOutputs; ++a)
        LogFailure(m_pJoiner->SetAudioDeletedZones(a, ranges.Get()), "Setting the audio zones");
}

// Returns the output markers as ranges of zero length, at the times stored and without a lead-in
// shift. Without markers the caller gets an empty list; a null result means that the list could
// not be created.
media::Ref<media::Object> CDstFileDesc::GetMarkers(bool withMarkers) {
    auto ranges = CreateRanges();
    if (!ranges)
        return {};
    if (withMarkers)
        for (double m : m_OutputMarkers) {
            // Add reports where the entry went, and SetKind needs that position to mark it; a
            // marker that cannot be added is logged and the rest still go in.
            std::int32_t index = -1;
            if (SUCCEEDED(ranges->Add(m, 0, nullptr, 0, &index)))
                ranges->SetKind(index, -1);
            else
                QC_LOG_WARNING("Dropped marker %f", m);
        }
    return media::Ref<media::Object>(static_cast<media::Object*>(ranges.Get()));
}

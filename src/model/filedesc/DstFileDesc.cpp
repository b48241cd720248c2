#include "model/filedesc/DstFileDesc.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "model/filedesc/FileDesc.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/RangeList.h"
#include "platform/win/Log.h"

namespace {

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
constexpr double kMinFillerDuration = 0.01;

// The joiner's configuration results are logged when they fail: a misconfigured joiner shows only
// as a wrong output file.
void LogFailure(media::Result r, const char* what) {
    if (FAILED(r))
        QC_LOG_ERROR("%s failed: 0x%.8X", what, unsigned(r));
}

bool ValidZone(const TDeleteZone& z) {
    return std::isfinite(z.Start) && std::isfinite(z.Length) && z.Length >= 0;
}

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

double FirstVideoDuration(const CFileDesc& source) {
    return source.m_MediaInfo.VideoStreams.empty() ? 0
                                                   : source.m_MediaInfo.VideoStreams[0].Duration;
}

// The selected audio stream's record (the first when the selection is negative), or null.
TAudioStreamInfo* SelectedAudioStream(CFileDesc& source) {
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
    m_pJoinerSource = media::Query<media::IMediaSource>(m_pJoiner);
    if (!m_pJoinerSource)
        return;
    std::uint64_t colorSpace =
        m_pProfileManager ? m_pProfileManager->GetDefaultColorSpace() : kNoManagerColorSpace;
    LogFailure(m_pJoinerSource->PutProperty("DefaultColorSpace", media::Value(colorSpace)),
               "Setting DefaultColorSpace");
}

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

void CDstFileDesc::AddSource(CFileDesc* source) {
    if (source && std::find(m_Sources.begin(), m_Sources.end(), source) == m_Sources.end())
        m_Sources.push_back(source);
}

HRESULT CDstFileDesc::ReleaseEncoderResources(std::int32_t stream, std::uint32_t mask) {
    if (!m_pJoinerSource)
        return E_FAIL;
    return m_pJoinerSource->ReleaseResources(stream, mask);
}

void CDstFileDesc::ApplyOutputSettings(std::int32_t mode, bool stereoOnly, bool applyProfile,
                                       bool applyZones, media::Object* document,
                                       std::int32_t container) {
    ApplyOutputSettings(mode, false, stereoOnly, applyProfile, applyZones, document, container);
}

void CDstFileDesc::ApplyOutputSettings(std::int32_t mode, bool useSecondary, bool stereoOnly,
                                       bool applyProfile, bool applyZones, media::Object* document,
                                       std::int32_t container) {
    if (applyProfile)
        ApplyProfile(useSecondary, stereoOnly, document, container);
    if (applyZones)
        AddDelZones();
    if (m_pJoiner) {
        media::Ref<media::Object> settings;
        if (mode != 1)
            settings = GetEncoderSettingsDocument();
        LogFailure(m_pJoiner->Command(media::kSequenceStart, settings.Get(), nullptr),
                   "Joiner command 200");
    }
}

void CDstFileDesc::ApplyProfile(bool useSecondary, bool stereoOnly, media::Object* document,
                                std::int32_t container) {
    (void)stereoOnly;
    media::Ref<media::Object> profile(document);
    if (!m_pJoiner || !m_pJoinerSource)
        return;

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

    std::int32_t videoOutputs = 0, audioOutputs = 0;
    m_pJoinerSource->GetVideoStreamCount(&videoOutputs);
    m_pJoinerSource->GetAudioStreamCount(&audioOutputs);

    m_pLeadInSource = {};
    m_pLeadOutSource = {};
    if (m_LeadInDuration > kMinFillerDuration)
        m_pLeadInSource = CreateFillerSource(profile.Get());
    if (m_LeadOutDuration > kMinFillerDuration)
        m_pLeadOutSource = CreateFillerSource(profile.Get());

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
            if (s->m_MediaInfo.VideoStreams.empty())
                continue;
            auto& record = s->m_MediaInfo.VideoStreams[0];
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
            double ms = videoOutputs > 0 ? FirstVideoDuration(*s) : record ? record->Duration : 0;
            if (record) {
                std::int32_t index = -1;
                LogFailure(m_pJoiner->AddAudioInput(a, inputOf(s), ms, &index),
                           "Adding an audio input");
                record->JoinerInput = index;
            } else {
                LogFailure(m_pJoiner->AddAudioInput(a, s->m_pMediaFile.Get(), ms, nullptr),
                           "Adding an audio input");
            }
        }
        AddFillerSegment(m_pLeadOutSource.Get(), false, a, m_LeadOutDuration);
    }
    m_pJoinerSource->SelectVideoStream(0);
    m_pJoinerSource->SelectAudioStream(0);
}

media::Ref<media::IMediaFile> CDstFileDesc::CreateFillerSource(media::Object* profile) {
    media::Ref<media::IMediaFile> filler;
    media::Result hr = media::create(media::CLSID_SilenceSource, filler);
    if (FAILED(hr) || !filler) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return {};
    }
    auto request = media::CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 3);
    if (auto config = GetGlobalMediaConfig())
        request->Put("GlobalConfig", 0, media::Value(config));
    LogFailure(filler->SetProfile(profile), "Setting the filler format");
    hr = filler->Command(media::kFileCommandOpen, request.Get(), nullptr);
    if (FAILED(hr)) {
        LogFailure(hr, "Opening the filler source");
        return {};
    }
    return filler;
}

void CDstFileDesc::AddFillerSegment(media::IMediaFile* filler, bool video, std::int32_t output,
                                    double duration) {
    if (!filler)
        return;
    auto control = media::Query<media::IDurationControl>(filler);
    if (!control)
        return;
    if (video) {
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

void CDstFileDesc::AddDelZones() {
    if (!m_pJoiner || !m_pJoinerSource)
        return;
    std::int32_t videoOutputs = 0, audioOutputs = 0;
    m_pJoinerSource->GetVideoStreamCount(&videoOutputs);
    m_pJoinerSource->GetAudioStreamCount(&audioOutputs);
    auto ranges = CreateRanges();
    if (!ranges)
        return;

    // Zones from project files may be broken: a NaN would break the sort below.
    std::vector<TDeleteZone> zones;
    zones.reserve(m_AppliedZones.size());
    for (const auto& z : m_AppliedZones) {
        if (!ValidZone(z)) {
            QC_LOG_WARNING("Dropped zone start=%f length=%f", z.Start, z.Length);
            continue;
        }
        zones.push_back(z);
        LogFailure(ranges->Add(z.Start, z.Length, nullptr, 0, nullptr), "Adding a zone");
    }

    bool trimStart = m_TrimStart > kTrimStartNone;
    bool trimEnd = m_TrimEnd > 0 && m_TrimEnd < kTrimEndNone;
    if (trimStart || trimEnd) {
        std::stable_sort(
            zones.begin(), zones.end(),
            [](const TDeleteZone& a, const TDeleteZone& b) { return a.Start < b.Start; });
        // A trim counts on the time line that remains after the zones: walk it back to the
        // joined time line.
        auto toJoined = [&](double c) {
            for (const auto& z : zones)
                if (z.Start <= c - kZoneBeforeTrim)
                    c += z.Length;
            return c;
        };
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

media::Ref<media::Object> CDstFileDesc::GetMarkers(bool withMarkers) {
    auto ranges = CreateRanges();
    if (!ranges)
        return {};
    if (withMarkers)
        for (double m : m_OutputMarkers) {
            std::int32_t index = -1;
            if (SUCCEEDED(ranges->Add(m, 0, nullptr, 0, &index)))
                ranges->SetKind(index, -1);
            else
                QC_LOG_WARNING("Dropped marker %f", m);
        }
    return media::Ref<media::Object>(static_cast<media::Object*>(ranges.Get()));
}

#pragma once
// The destination descriptor of an opened source: it wraps the media layer's file joiner (the
// sequence), feeds it the source descriptors joined in this output, and applies the output
// profile, the deleted zones, the start and end trims, optional lead-in and lead-out fillers and
// the output markers. All times are milliseconds, the joiner's unit.
//
// The profile descriptor (present when asked for at construction) holds the output profile's own
// media-file object and the tags the output gets.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/filedesc/MediaInfo.h"

#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Sequence.h"

class CFileDesc;
class IFileDescProfileManager;

// A zone as the editor and the media objects keep it: start and length in ms of source time; the
// third value is copied along and never read here.
struct TDeleteZone {
    double Start = 0;
    double Length = 0;
    std::int64_t Reserved = 0;
};

// The four edit lists a project or a scene keeps for its exports while the program runs: they go
// into a destination's applied zones, cut areas, output markers and source markers.
struct TEditLists {
    std::vector<TDeleteZone> appliedZones;
    std::vector<TDeleteZone> cutAreas;
    std::vector<double> outputMarkers;
    std::vector<double> sourceMarkers;
};

// No trim end.
constexpr double kNoTrimEnd = 4294967296.0;
// The shortest lead-in or lead-out (ms) the output gets a filler for.
constexpr double kMinFillerDuration = 0.01;

// Zones moved along the time line by `by` ms. A media object keeps its zones on its own time line,
// which starts with its lead-in; the destination descriptor takes them in the sources' time.
inline std::vector<TDeleteZone> ShiftedZones(std::vector<TDeleteZone> zones, double by) {
    for (TDeleteZone& z : zones)
        z.Start += by;
    return zones;
}

// Application-wide objects the descriptors hand to the media layer; the application sets them at
// start-up. The global media configuration goes as "GlobalConfig" into the filler sources' open
// documents; the encoder settings document goes with joiner command 200 outside mode 1.
void SetGlobalMediaConfig(media::Ref<media::Object> config);
media::Ref<media::Object> GetGlobalMediaConfig();
void SetEncoderSettingsDocument(media::Ref<media::Object> document);
media::Ref<media::Object> GetEncoderSettingsDocument();

// The profile descriptor: its media-file object (in its profile role: it holds the output profile
// and reports the output's container and stream formats), the output's streams as the profile
// defines them (refilled by every profile application) and the tags the output gets.
class CProfileFileDesc {
public:
    CProfileFileDesc();
    std::int32_t m_nCurrentVideoStream = 0;
    TMediaInfo m_MediaInfo;
    media::Ref<media::IMediaFile> m_pMediaFile;
    media::Ref<media::IPropertyBag> m_pTagsDocument;
    media::Ref<media::Object> m_pObject2;
    // The output's spherical-video ("SM_*") and stereoscopic ("S3D_Type") values.
    media::Ref<media::IPropertyBag> m_pSphericalDocument;
    media::Ref<media::IPropertyBag> m_pStereoDocument;
};

class CDstFileDesc {
public:
    CDstFileDesc(IFileDescProfileManager* profileManager, bool withProfile);
    CDstFileDesc(const CDstFileDesc&) = delete;
    CDstFileDesc& operator=(const CDstFileDesc&) = delete;
    ~CDstFileDesc();

    // Mode 1 starts the joiner without a settings document, any other mode with the encoder
    // settings document. Container -1 keeps the joiner's.
    void ApplyOutputSettings(std::int32_t mode, bool stereoOnly, bool applyProfile, bool applyZones,
                             media::Object* document, std::int32_t container);
    void ApplyOutputSettings(std::int32_t mode, bool useSecondary, bool stereoOnly,
                             bool applyProfile, bool applyZones, media::Object* document,
                             std::int32_t container);
    // Pushes the applied zones and the trims into the joiner's outputs.
    void AddDelZones();
    // A new range list with the output markers (entries of length 0, kind -1) when withMarkers is
    // set, empty otherwise; null when the list cannot be created.
    media::Ref<media::Object> GetMarkers(bool withMarkers);

    // The frame rate of an output video stream (-1: the profile descriptor's current one); only
    // with a profile descriptor and a valid stream index.
    std::optional<double> GetOutputFrameRate(std::int32_t videoStream) const;
    // The selected output profile of the profile manager completed from the first source (frame
    // rate, frame size, aspect, audio rate and channels where the profile leaves them open), as a
    // new document whose formats are new objects: the manager's profile is left as it is. Null
    // without a manager or a selected profile.
    media::Ref<media::IPropertyBag> MakeOutputProfile(bool stereoOnly);

    void SetProfileManager(IFileDescProfileManager* profileManager) {
        m_pProfileManager = profileManager;
    }
    IFileDescProfileManager* GetProfileManager() const { return m_pProfileManager; }
    CProfileFileDesc* GetProfileDesc() { return m_pProfileDesc.get(); }

    void AddSource(CFileDesc* source);
    // Replaces the source list (the caller gives each source once).
    void SetSources(std::vector<CFileDesc*> sources) { m_Sources = std::move(sources); }
    const std::vector<CFileDesc*>& GetSources() const { return m_Sources; }

    // The joiner's release-resources operation (stream, mask); E_FAIL without a joiner.
    HRESULT ReleaseEncoderResources(std::int32_t stream, std::uint32_t mask);
    bool HasEncoder() const { return bool(m_pJoiner); }
    media::ISequence* GetJoiner() const { return m_pJoiner.Get(); }
    media::IMediaSource* GetJoinerSource() const { return m_pJoinerSource.Get(); }
    // The source (index into GetSources) whose video the joiner read last; -1 before the first
    // read, in a lead-in or lead-out, or without a joiner.
    int GetCurrentSourceIndex() const;

    // What the owners give before each application: the four edit lists (replaced by copies of
    // the given ones), the zones cut out of the source with the cut areas carried along, the start
    // and end trims, the lead-in and lead-out fillers (ms) and the output profile the owning
    // wrapper was given (none: the profile manager's).
    void SetEditLists(const TEditLists& lists);
    void SetZones(std::vector<TDeleteZone> applied, std::vector<TDeleteZone> cutAreas) {
        m_AppliedZones = std::move(applied);
        m_CutAreas = std::move(cutAreas);
    }
    void SetTrims(double start, double end) {
        m_TrimStart = start;
        m_TrimEnd = end;
    }
    void SetLeads(double leadIn, double leadOut) {
        m_LeadInDuration = leadIn;
        m_LeadOutDuration = leadOut;
    }
    double GetLeadIn() const { return m_LeadInDuration; }
    // The lead-in the output starts with, before the sources' time 0 (0 when too short for one).
    double GetOutputLeadIn() const {
        return m_LeadInDuration > kMinFillerDuration ? m_LeadInDuration : 0.0;
    }
    double GetLeadOut() const { return m_LeadOutDuration; }
    void SetOutputProfile(media::Ref<media::IPropertyBag> profile) {
        m_pOutputProfile = std::move(profile);
    }
    // What an editor leaves for the owners to take over: the zones, the cut areas and the markers
    // of the output and of the source; ClearMarkers forgets the markers once taken.
    const std::vector<TDeleteZone>& GetAppliedZones() const { return m_AppliedZones; }
    const std::vector<TDeleteZone>& GetCutAreas() const { return m_CutAreas; }
    const std::vector<double>& GetOutputMarkers() const { return m_OutputMarkers; }
    const std::vector<double>& GetSourceMarkers() const { return m_SourceMarkers; }
    // The split markers an editor leaves (output times, then source times).
    void SetMarkers(std::vector<double> output, std::vector<double> source) {
        m_OutputMarkers = std::move(output);
        m_SourceMarkers = std::move(source);
    }
    double GetTrimStart() const { return m_TrimStart; }
    double GetTrimEnd() const { return m_TrimEnd; }
    void ClearMarkers() {
        m_OutputMarkers.clear();
        m_SourceMarkers.clear();
    }
    // Whether the last application read the secondary (proxy) inputs.
    bool UsesSecondaryInputs() const { return m_bUseSecondaryInputs; }

    // Replaces the joiner by a joined stream made elsewhere (a media object's joiner document);
    // false when the object is not a sequence with a media source.
    bool ReplaceJoiner(media::Ref<media::Object> joiner);

private:
    void ApplyProfile(bool useSecondary, bool stereoOnly, media::Object* document,
                      std::int32_t container);
    // The profile the profile descriptor's media file makes of a document (or of the made output
    // profile without one), and the container for the joiner; the document itself without a
    // profile descriptor.
    media::Ref<media::Object> ResolveProfile(bool stereoOnly, media::Object* document,
                                             std::int32_t& container);
    void ReadBackOutputStreams();
    media::Ref<media::IMediaFile> CreateFillerSource(media::Object* profile);
    void AddFillerSegment(media::IMediaFile* filler, bool video, std::int32_t output,
                          double duration);

    std::vector<TDeleteZone> m_AppliedZones;
    std::vector<TDeleteZone> m_CutAreas;
    std::vector<double> m_OutputMarkers;
    std::vector<double> m_SourceMarkers;
    bool m_bUseSecondaryInputs = false;
    double m_LeadInDuration = 0;
    double m_LeadOutDuration = 0;
    double m_TrimStart = 0;
    double m_TrimEnd = kNoTrimEnd;
    media::Ref<media::IPropertyBag> m_pOutputProfile;

    media::Ref<media::Object> m_pObject;
    media::Ref<media::ISequence> m_pJoiner;
    media::Ref<media::IMediaSource> m_pJoinerSource;
    media::Ref<media::IMediaFile> m_pLeadInSource;
    // Silence standing for the sound of sources that have none (one per such source).
    std::vector<media::Ref<media::IMediaFile>> m_SilentSources;
    media::Ref<media::IMediaFile> m_pLeadOutSource;
    std::vector<CFileDesc*> m_Sources;
    IFileDescProfileManager* m_pProfileManager = nullptr;
    std::unique_ptr<CProfileFileDesc> m_pProfileDesc;
};

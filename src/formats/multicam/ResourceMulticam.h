#pragma once
// Multicam clips: several video resources of the library that recorded one event, placed on a
// common time line by a sync offset each (all at 0, ending together, by their time codes or by
// matching their sound), with the audio tracks each camera's video and audio objects use. A clip
// is a resource of kind 6 saved with the project in its own section; each camera reaches the
// timeline as a camera resource, a video resource padded to the clip's length.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/editorcontext/MulticamClip.h"
#include "model/library/ResourceVideo.h"

namespace qc::formats {

using VideoResourceRef = MyMem::TRefPtr<CResourceVideo>;

// The clip's properties section.
extern const FMTID kMulticamSectionFmtid;

// Progress of long clip operations: phase 0 reports current of total (the answer is ignored);
// phase 1 (0, 0) asks whether to run the thorough audio search (true: run it).
using MulticamProgress = std::function<bool(int phase, std::int64_t current, std::int64_t total)>;

enum MulticamSyncMode : std::int32_t {
    kSyncAtStart = 0,
    kSyncAtEnd = 1,
    kSyncByTimeCode = 2,
    kSyncByAudio = 3,
};

struct MulticamCamera {
    VideoResourceRef resource;
    double syncOffset = 0;             // the camera's start on the clip's time line
    std::int32_t videoAudioTrack = -1; // track of the camera's video object; -1: none chosen
    std::int32_t audioTrack = 0;       // track of its audio object and of audio sync; -1: no audio
};

// The audio of the cameras as the sync by sound searches it. The program's search decodes each
// camera's file at 8000 Hz mono; tests give their own.
class IMulticamAudioSearch {
public:
    virtual ~IMulticamAudioSearch() = default;
    // Opens camera index's audio (track -1 is taken as 0); false when it has none.
    virtual bool Open(std::size_t index, const CResourceVideo& video, std::int32_t track) = 0;
    // The length of the opened camera in milliseconds.
    virtual double Length(std::size_t index) = 0;
    // Where camera a's sound starts in camera b's, in milliseconds (a starts that much later).
    virtual std::optional<double> FindOffset(std::size_t a, std::size_t b, bool thorough) = 0;
};
std::unique_ptr<IMulticamAudioSearch> MakeFileAudioSearch();

// A time code "h:m:s:f" (or "h:m:s;f" and other separators for drop-frame counting) in
// milliseconds from midnight at the frame rate; none when it does not parse or the rate is not
// positive.
std::optional<double> TimeCodeToMs(const std::string& text, double frameRate);

class CResourceMulticam : public CResourceObject, public qc::editor::IMulticamClip {
public:
    explicit CResourceMulticam(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceMulticam() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    double GetDuration() const override { return m_dDuration; }
    std::string GetFileExtension(int format) const override;
    void AddUse() override;
    bool PrepareForLibrary() override { return Synchronize(false, {}); }

    // Appends the video as a camera at the offset; false for anything but a video resource, true
    // without a change when it already is a camera.
    bool AddCamera(const ResourceObjectRef& resource, double offset);
    // Rebuilds the MD5 text and, with recompute, every offset and the duration by the sync mode;
    // false without cameras or when the sync by sound fails.
    bool Synchronize(bool recompute, const MulticamProgress& progress);

    const std::vector<MulticamCamera>& GetCameras() const { return m_Cameras; }
    // Moves a camera entry whole (offset and tracks with it) to another place; false outside.
    bool MoveCamera(int from, int to);
    // The clip as the editor switches its cameras: the recordings by index and their tracks.
    int GetCameraCount() const override { return int(m_Cameras.size()); }
    ResourceRef GetCameraResource(int index) const override;
    int GetCameraAudioTrack(int index, bool forAudioObject) const override;
    std::int32_t GetSyncMode() const { return m_nSyncMode; }
    void SetSyncMode(std::int32_t mode) { m_nSyncMode = mode; }
    std::int32_t GetNamingMode() const { return m_nNamingMode; }
    void SetNamingMode(std::int32_t mode) { m_nNamingMode = mode; }
    void SetDuration(double duration) { m_dDuration = duration; }

    std::string GetCameraName(const CResourceObject* video) const;
    std::string GetCameraTitle(const CResourceObject* video) const;
    // The camera's audio track (audioSide) or its video object's track; -1 when not a camera.
    std::int32_t GetCameraAudioTrack(const CResourceObject* video, bool audioSide) const;
    // Sets the video audio track (which 0) or the audio track (which 1) of the camera whose video
    // has the resource's ObjectID.
    void SetCameraAudioTrack(const CResourceObject* resource, std::int32_t track, int which);

    // The audio search of the next syncs by sound (none: the program's).
    void SetAudioSearch(std::shared_ptr<IMulticamAudioSearch> search) {
        m_AudioSearch = std::move(search);
    }

    double m_dStartTimeCode = 3600000.0;
    std::int32_t m_nSplitAtGaps = 0;
    std::int32_t m_nDetectSameCameras = 0;
    std::int32_t m_nDetectionMode = 0;

private:
    struct WorkRecord;
    bool SyncByAudio(std::vector<WorkRecord>& records, const MulticamProgress& progress);
    void RebuildMD5();
    int IndexOf(const CResourceObject* video) const;

    std::vector<MulticamCamera> m_Cameras;
    double m_dDuration = 0;
    std::int32_t m_nSyncMode = 0;
    std::int32_t m_nNamingMode = 0;
    std::shared_ptr<IMulticamAudioSearch> m_AudioSearch;
};
using MulticamRef = MyMem::TRefPtr<CResourceMulticam>;

// One camera of a clip as a video resource: the source with the camera's offset in front and the
// rest of the clip behind. Never stored by itself.
class CResourceVideoCam : public CResourceVideo {
public:
    explicit CResourceVideoCam(const std::shared_ptr<CResourceLibrary>& library)
        : CResourceVideo(library) {}

    bool OpenObject(CStorageReader&, const qc::library::ResourceLoadOptions&) override {
        return false;
    }
    bool SaveObject(CStorageWriter&, const qc::library::ResourceSaveOptions&) override {
        return false;
    }
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    double GetDuration() const override { return m_dSrcDuration + m_dSyncOffset + m_dTailOffset; }
    bool IsCameraClip() const override { return true; }
    double GetSyncOffset() const override { return m_dSyncOffset; }
    double GetTailOffset() const override { return m_dTailOffset; }
    double GetEndOffset() const override { return m_dSrcDuration + m_dSyncOffset; }
    std::int64_t ReleaseCachedData() override { return 0; }

    double m_dSyncOffset = 0;
    double m_dTailOffset = 0;
};
using VideoCamRef = MyMem::TRefPtr<CResourceVideoCam>;

// The camera resource of one camera entry of the clip.
VideoCamRef CreateCameraResource(const CResourceMulticam& clip, const MulticamCamera& camera);
// The camera resource of the video inside the clip: none unless both are given, the video is a
// video resource that is not itself a camera resource, and it is one of the clip's cameras.
VideoCamRef GetCameraResource(const CResourceObject* clip, const CResourceObject* video);

// Registers kind 6 with the library.
void RegisterMulticamResourceKind();

} // namespace qc::formats

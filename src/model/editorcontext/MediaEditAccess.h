#pragma once
// What the editor's cutting, splitting and trimming operations read and change of a media object
// (video, animation and audio objects, audio visualisations). The media object classes implement
// it over their own fields; the editor context finds it with MediaEditOf and never names those
// classes.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "model/objectbase/BaseObject.h"

namespace qc::editor {

// An out-point (end trim) at or above this is "not set".
constexpr double kNoOutPoint = 4294967294.0;
// The value an unset out-point is stored with.
constexpr double kOutPointUnset = 4294967296.0;

class IMediaEditAccess {
public:
    virtual ~IMediaEditAccess() = default;

    // Playback speed (1 for normal speed).
    virtual double GetEditSpeed() const = 0;
    virtual bool IsReversed() const = 0;
    // In-point and out-point in source milliseconds (the out-point may be unset, see kNoOutPoint).
    virtual double GetInPoint() const = 0;
    virtual double GetOutPoint() const = 0;
    // Sets either or both trims (the class's own clamping applies).
    virtual void SetCutPoints(std::optional<double> in, std::optional<double> out) = 0;
    // The media source is present (a source resource is set and its file could be described).
    virtual bool HasMediaSource() const = 0;
    // The length of the media source in milliseconds: with lessZones the length played after the
    // delete zones are cut out.
    virtual double GetSourceLength(bool lessZones) const = 0;
    // The delete zones in effect and every zone as it was cut (source milliseconds).
    virtual std::vector<TDeleteZone>& DeleteZones() = 0;
    virtual std::vector<TDeleteZone>& AllDeleteZones() = 0;
    // The opened media file (null when none).
    virtual CFileDesc* GetEditFileDesc() const = 0;
    // The media file's proxy, over the opened file by default.
    virtual bool IsFileOpen() const {
        const CFileDesc* file = GetEditFileDesc();
        return file && file->m_bOpened;
    }
    virtual bool IsProxyOpened() const {
        const CFileDesc* file = GetEditFileDesc();
        return file && file->m_bProxyOpened;
    }
    virtual bool ProxyFileExists() const {
        const CFileDesc* file = GetEditFileDesc();
        return file && file->ProxyFileExists();
    }
    virtual void CloseProxy() {
        if (CFileDesc* file = GetEditFileDesc())
            file->CloseProxyFile();
    }
    virtual void FreeProxyResources() {
        if (CFileDesc* file = GetEditFileDesc())
            file->FreeResources(2);
    }
    // The file's destination descriptor exists; the joined stream reads the proxy.
    virtual bool HasDestination() const {
        const CFileDesc* file = GetEditFileDesc();
        return file && file->m_pDstFileDesc;
    }
    virtual bool IsProxyInJoiner() const { return false; }
    // Rebuilds the joined stream after the zones or trims changed.
    virtual void RebuildFileJoiner() = 0;
    // Re-opens the source (flags: bit 0 re-open, bit 1 keep the playback state).
    virtual void ReOpenSource(std::uint8_t flags) = 0;
    // Takes over an opened source of the object's file that another object is done with: the
    // object's own source is replaced, and its next re-open only rebuilds the joined stream.
    // False when the object takes none (then it opens its own).
    virtual bool TakeOverSource(CFileDesc* source) {
        (void)source;
        return false;
    }
    // Resets the playback chain.
    virtual void ResetPlayback() {}
    // Reduced-size preview decoding is active.
    virtual bool IsReducedPreview() const { return false; }
    // Invalidates the cached frame.
    virtual void InvalidateImage() {}
    // The audio track without a rebuild of the source.
    virtual void SetAudioTrackQuiet(int track) = 0;
    // Split markers (source milliseconds).
    virtual std::vector<double>& SplitMarkers() = 0;
};

// The audio settings that a video object shares with the audio object split from it.
struct SharedAudioSettings {
    int AudioTrack = 0;
    double AudioVolume = 0;
    int LoopMode = 0;
    int PlayingBackwards = 0;
    int Reframing = 0;
    int ReSynchAudio = 0;
    int UseAudioStretchMode = 0;
    int AudioStretchingMode = 0;
    int AudioStretchingAntialiasing = 0;
};

// What splitting a video's audio reads and writes of video and audio objects.
class IMediaAudioAccess {
public:
    virtual ~IMediaAudioAccess() = default;
    virtual SharedAudioSettings GetSharedAudio() const = 0;
    virtual void SetSharedAudio(const SharedAudioSettings& settings) = 0;
    // The video objects made from this one that share its media.
    virtual std::vector<CBaseObject*> GetCopies() const { return {}; }
};
inline IMediaAudioAccess* MediaAudioOf(CBaseObject* object) {
    return dynamic_cast<IMediaAudioAccess*>(object);
}

inline IMediaEditAccess* MediaEditOf(CBaseObject* object) {
    return dynamic_cast<IMediaEditAccess*>(object);
}

// A speed that can divide: non-positive or non-finite speeds count as 1.
inline double SaneSpeed(double speed) {
    return std::isfinite(speed) && speed > 0 ? speed : 1.0;
}

} // namespace qc::editor

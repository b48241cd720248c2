#pragma once
// What the file emulator needs of a project and its scenes, and nothing more: the frame size and
// rate, the sound format and the preview quality of the project, its scenes in order, and of each
// scene its "Enabled" flag, its duration, its time, its drawing, its sound, the reset of its
// objects' frame state and the release of their caches. The model's project and scene answer these
// through an adapter; the emulator never sees the model itself.
//
// Both are reference counted (a new object holds one reference); the emulator keeps a reference on
// every project and scene it plays.

#include <cstdint>
#include <mutex>

#include "platform/media/core/Object.h"
#include "platform/win/RefCounted.h"
#include "platform/win/WinTypes.h"

namespace qc::pixel {
class CBufferedImage;
}

namespace qc {

// Processing modes of a scene's container.
constexpr std::int32_t kPlaybackCpu = 1;
constexpr std::int32_t kPlaybackOpenGL = 2;

class IPlaybackScene;
class IPlaybackProject;
using PlaybackSceneRef = TRef<IPlaybackScene>;
using PlaybackProjectRef = TRef<IPlaybackProject>;

// The switches of a container render: draw the scene background first, draw the checkerboard under
// a translucent background, mark the target as not opaque, collect the objects again first, and
// build the preparation order.
struct SceneRenderSwitches {
    bool background = false;
    bool checkerboard = false;
    bool markNotOpaque = false;
    bool collect = false;
    bool buildOrder = false;
};

class IPlaybackScene : public CRefCounted {
public:
    // The scene takes part in playback and export.
    virtual bool IsEnabled() const = 0;
    // Duration in frames.
    virtual std::int32_t GetDuration() const = 0;

    // Whether the scene has an objects container; without one nothing is drawn.
    virtual bool HasContainer() const = 0;
    // The container's top level holds a visible object other than a layer (looking into groups).
    virtual bool HasDrawableObjects() const = 0;
    // 1 (CPU) or 2 (OpenGL): the container's processing mode.
    virtual std::int32_t GetProcessingMode() const = 0;
    // Moves the container to a frame of the scene.
    virtual void SetCurrentTime(std::int32_t frame, bool redraw) = 0;
    // Rebuilds the lists of objects to prepare and to draw for the current time at a scale.
    virtual void CollectObjects(double scale) = 0;
    // The list of objects to draw holds an object other than a layer.
    virtual bool HasObjectsToDraw() const = 0;
    // Fills the target (or a rectangle of it) with the scene background; a translucent background
    // over the checkerboard when asked. Sets the target's opaque flag for an opaque background.
    virtual void DrawBackground(pixel::CBufferedImage& target, const RECT* rect,
                                bool checkerboard) = 0;
    // Prepares the objects for the current time (on up to `threads` preparing threads: -1 all, 0
    // only the calling thread) and draws them into the target.
    virtual void Render(pixel::CBufferedImage& target, double scale, std::int32_t threads,
                        const SceneRenderSwitches& switches) = 0;
    // The mutex that guards the container's drawing against edits on other threads; the emulator
    // holds it around a frame's drawing. Null when there is none.
    virtual std::recursive_mutex* GetFrameMutex() { return nullptr; }
    // The group the readers of the scene's video objects belong to (their container's address;
    // platform/media/core/SeekAbandon.h), 0 for none.
    virtual std::uint64_t GetSeekGroup() { return 0; }

    // The scene's next sound (16-bit PCM in the project's format) of at most `ms` and never past
    // the scene's end, as a new audio sample (IAudioSample) with its duration in *actualMs; null
    // when nothing is left. Advances the scene's sound position.
    virtual HRESULT ReadAudio(double ms, media::Ref<media::Object>& sample, double* actualMs) = 0;
    // Positions the scene's sound, clamped to [0, duration].
    virtual void SeekAudio(double ms) = 0;

    // Every object resets the state it keeps between frames.
    virtual void ResetObjectsFrameState() = 0;
    // Top-level objects drop their cached images and the memory of their sources.
    virtual void ReleaseObjectCaches() = 0;
    // The objects close the media files they read (each reopens with its next read): the walks
    // over the project have left the scene.
    virtual void ReleaseObjectMedia() {}
};

class IPlaybackProject : public CRefCounted {
public:
    virtual std::int32_t GetFrameWidth() const = 0;
    virtual std::int32_t GetFrameHeight() const = 0;
    // Frames per second.
    virtual double GetFrameRate() const = 0;
    virtual std::int32_t GetAudioSampleRate() const = 0;
    virtual std::int32_t GetAudioChannels() const = 0;
    virtual std::int32_t GetSceneCount() const = 0;
    // The scene at an index with a new reference, or null.
    virtual PlaybackSceneRef GetScene(std::int32_t index) = 0;
};

} // namespace qc

#pragma once
// Interfaces of the player, its audio output control, the presenter it shows frames through, and
// the audio capture object.
//
// The player pulls any IMediaSource (a media file, the sequence as a range player, the program's
// file emulator) on its own threads and hands frames to the IVideoPresenter the window layer made
// for the window it is attached to; sound goes to the audio device. The audio clock is the master
// (the time of the samples the device has consumed); without sound a monotonic clock runs.
//
// Events (IID_IPlayerEvents) are raised on player threads, never on the caller's: dispatch id 1
// with the position in ms (about every 100 ms while playing), 2 with the new state, 3 at the end
// of the media (or when the source fails while playing). Handlers should only post messages.
//
// Rulings the callers rely on:
// - "BackgroundColor" is 0x00RRGGBB: the scene window passes its NonClientColor & 0xFFFFFF as it
//   stands (the canvas receives the same setting byte-swapped; the player does not swap).
// - Renderer kinds 11, 10, 1 and 0 are hints: every kind presents through the attached presenter.
// - The value 40 given to the output control (SetWindowOption) is accepted and has no effect.

#include <cstdint>
#include <string>

#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/win/WinTypes.h"

namespace media {

// States.
constexpr std::int32_t kPlayerStopped = 0;
constexpr std::int32_t kPlayerPlaying = 1;
constexpr std::int32_t kPlayerPaused = 2;
// Event dispatch ids.
constexpr std::int32_t kPlayerEventPosition = 1;
constexpr std::int32_t kPlayerEventState = 2;
constexpr std::int32_t kPlayerEventEnd = 3;
// Start arguments: 0 plays (or resumes); -1 makes the player ready and paused, so that a following
// seek shows its frame without playing.
constexpr std::int32_t kStartPlay = 0;
constexpr std::int32_t kStartCue = -1;
// ApplySettings commands: 0 takes the settings of the document; 202 takes them, seeks to
// "SetSeekPosition" and plays.
constexpr std::int32_t kPlayerApplySettings = 0;
constexpr std::int32_t kPlayerSeekAndRun = 202;
// Render-settings options (IFrameConverter::SetOption of the player's render settings).
constexpr std::int32_t kRenderBackgroundColor = 1; // 0x00RRGGBB
constexpr std::int32_t kRenderCropScale = 2;       // 0 fits the whole frame, 100 fills the target
// Frame queue bounds: "SetMaxVideoBufferSize" (1..64) caps the decoded frames waiting to be shown;
// while fewer than "SetCritVideoBufferSize" (0..64) wait, the decoder reads video before sound,
// unless the sound queued for the device runs short (under 200 ms): the device never waits for a
// frame, so its clock keeps to real time and frames read too slowly are shown late.
constexpr std::int32_t kMaxVideoBufferFrames = 64;
constexpr std::int32_t kDefaultVideoBufferFrames = 4;
constexpr std::int32_t kDefaultCritVideoBufferFrames = 2;
// The sound formats the player and the capture accept.
constexpr std::int32_t kMaxPlayerChannels = 8;
constexpr std::int32_t kMaxPlayerSampleRate = 384000;
// Volume in hundredths of a decibel: 0 unchanged, -10000 silent.
constexpr std::int32_t kVolumeSilent = -10000;

// Where the player shows its frames: the window layer makes one per window (the canvas's, a plain
// window's); the media layer has a null one and a recording one for tools and tests. Called on
// player threads.
class IVideoPresenter : public virtual Object {
public:
    static constexpr GUID IID = {
        0x2f6a1c3e, 0x7b4d, 0x4e09, {0x9a, 0x61, 0x3c, 0x58, 0xd2, 0x0e, 0x44, 0x17}};
    // The target's size in pixels; 0 x 0 when the target takes frames at their own size.
    virtual Result GetTargetSize(std::int32_t* width, std::int32_t* height) = 0;
    // Fills the whole target with a colour (0x00RRGGBB).
    virtual Result Clear(std::uint32_t rgb) = 0;
    // Shows a BGRA frame scaled into dest (target pixels) for the given media time (ms).
    virtual Result Present(IVideoFrame* frame, double mediaMs, const RECT& dest) = 0;
    // Window notices forwarded by the player (repaint, size changed, moved, display changed).
    virtual void OnWindowNotice(std::int32_t notice, std::int64_t wParam, std::int64_t lParam) {
        (void)notice;
        (void)wParam;
        (void)lParam;
    }
};
constexpr std::int32_t kNoticeRepaint = 0;
constexpr std::int32_t kNoticeSize = 1;
constexpr std::int32_t kNoticeMove = 2;
constexpr std::int32_t kNoticeDisplayChange = 3;

// The player's output control (the renderer sub-object), and the audio-device list object: window,
// volume, mute, balance, the audio interface choice and the output device.
class IPlayerAudioOutput : public virtual Object {
public:
    static constexpr GUID IID = IID_IPlayerAudioOutput;
    // The presenter of the window the video shows in (null: none).
    virtual Result SetWindow(IVideoPresenter* presenter) = 0;
    // Accepted for any value; no effect.
    virtual Result SetWindowOption(std::int32_t value) = 0;
    virtual Result SetVolume(std::int32_t centibels) = 0;
    virtual Result GetVolume(std::int32_t* centibels) = 0;
    virtual Result SetMute(bool mute) = 0;
    virtual Result GetMute(bool* mute) = 0;
    // Negative: the left channel is louder (the right one is lowered by |balance|).
    virtual Result SetBalance(std::int32_t centibels) = 0;
    virtual Result GetBalance(std::int32_t* centibels) = 0;
    // Named 32-bit integer values ("UseAudioAPI"); kept, read back by GetInt32Property.
    virtual Result SetInt32Property(std::string_view name, std::int32_t value) = 0;
    virtual Result GetInt32Property(std::string_view name, std::int32_t* value) = 0;
    // Output devices: index into the device names; -1 or an index past the list is the default.
    virtual Result SetAudioDevice(std::int32_t device) = 0;
    virtual Result GetAudioDevice(std::int32_t* device) = 0;
    virtual Result GetAudioDeviceCount(std::int32_t* count) = 0;
    virtual Result GetAudioDeviceName(std::int32_t index, std::string* name) = 0;
};

// How the frames of the last session were presented while it played (a paused start's frame and
// stepped frames are not counted); from the session's start (Start, a seek, ApplySettings 202)
// until the next one.
struct PresentationCounts {
    std::int64_t presented = 0;
    // Shown once the clock was already past the end of their own time (start + duration).
    std::int64_t late = 0;
    // Never shown: the frame times missing between two frames shown one after the other.
    std::int64_t dropped = 0;
};

class IPlayer : public virtual Object, public IEventSource {
public:
    static constexpr GUID IID = IID_IPlayer;
    // The renderer kind for the next AttachWindow (a hint; see above).
    virtual Result SetRendererKind(std::int32_t kind) = 0;
    // Shows the video through the presenter (null: no video shown); the presenter the window
    // layer made for the window. Every renderer kind presents through it.
    virtual Result AttachWindow(IVideoPresenter* presenter) = 0;
    // The media source (IMediaSource) to play, video and sound; null detaches the source (the
    // player stops and no thread reads the previous source any more).
    virtual Result SetSource(Object* source) = 0;
    // A separate source for the sound (null: the sound of SetSource's source).
    virtual Result SetAudioSource(Object* source) = 0;
    // Output formats (IVideoFormat / IAudioFormat) handed to the source; the sound is converted to
    // the device's format through the audio output format.
    virtual Result SetVideoOutputFormat(Object* format) = 0;
    virtual Result SetAudioOutputFormat(Object* format) = 0;
    virtual Result GetState(std::int32_t* state) = 0;
    virtual Result GetPosition(double* ms) = 0;
    virtual Result GetDuration(double* ms) = 0;
    virtual Result Start(std::int32_t mode) = 0;
    virtual Result Pause() = 0;
    virtual Result Stop() = 0;
    // Seek to a time (ms); beyond the end: the last frame and event 3. E_INVALIDARG for NaN.
    virtual Result Seek(double ms) = 0;
    // One frame back (-1) or forward (+1); the player pauses there.
    virtual Result StepFrame(std::int32_t direction) = 0;
    // A property document with command 0 or 202 (see above): "BackgroundColor",
    // "UseDblBuffering", "SetMaxVideoBufferSize", "SetCritVideoBufferSize", "SetSeekPosition".
    virtual Result ApplySettings(Object* document, std::int32_t command) = 0;
    // Window notices (kNotice*), forwarded to the presenter; a repaint shows the last frame again.
    virtual Result OnWindowNotice(std::int32_t notice, std::int64_t wParam,
                                  std::int64_t lParam) = 0;
    // The output control (IPlayerAudioOutput).
    virtual Result GetAudioOutput(Ref<Object>& output) = 0;
    // The render settings (IFrameConverter with the kRender* options).
    virtual Result GetRenderSettings(Ref<Object>& settings) = 0;
    // The last presented frame as a new IVideoFrame in BGRA (28) or YUV420P (0), with
    // kPixelFormatBottomUp for bottom-up rows; S_FALSE and none before the first frame.
    virtual Result GrabFrame(std::uint32_t pixelFormat, Ref<Object>& frame) = 0;
    virtual Result GetPresentationCounts(PresentationCounts* counts) = 0;
    // Stops, joins the threads, closes the device and drops the source and presenter; later calls
    // answer E_UNEXPECTED.
    virtual Result Close() = 0;
};

// Audio capture: devices and their input lines, volume and mute, opened as a media source
// ("Operation" 1, "OperationMode" 3 through IMediaFile's open command) that readers pull.
class ICapture : public virtual Object {
public:
    static constexpr GUID IID = IID_ICapture;
    virtual Result RefreshDevices() = 0;
    virtual Result GetDeviceCount(std::int32_t* count) = 0;
    virtual Result GetDeviceName(std::int32_t index, std::string* name) = 0;
    virtual Result SelectDevice(std::int32_t index) = 0;
    // Input lines of the selected device: one, "Default".
    virtual Result RefreshLines() = 0;
    virtual Result GetLineCount(std::int32_t* count) = 0;
    virtual Result GetLineName(std::int32_t index, std::string* name) = 0;
    virtual Result SelectLine(std::int32_t index) = 0;
    // 0..100, applied to the samples as a gain (100 unchanged, 0 silent).
    virtual Result SetVolume(std::int32_t percent) = 0;
    virtual Result SetMute(bool mute) = 0;
    // -1 opens the device ready and paused (state 2), 0 captures (state 1); after Pause, either
    // resumes. E_UNEXPECTED before the source was opened, E_FAIL without a device.
    virtual Result Start(std::int32_t mode) = 0;
    virtual Result Pause() = 0;
    virtual Result Stop() = 0;
    // 0 stopped, 1 capturing, 2 paused.
    virtual Result GetState(std::int32_t* state) = 0;
};

} // namespace media

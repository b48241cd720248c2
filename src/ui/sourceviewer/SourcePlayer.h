#pragma once
// The media player as the source page drives it: its named-value document (applied with command
// 0 or 202), its sources, state, position and transport, its audio output, and the object its
// events come from. The program's player is the media layer's; tests give a double.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/core/Object.h"
#include "platform/win/WinTypes.h"

namespace qc::ui {

class ISourcePlayer {
public:
    virtual ~ISourcePlayer() = default;
    // The property document: without one playback starts with a plain seek and play.
    virtual bool HasDocument() const = 0;
    virtual HRESULT PutBool(const std::string& name, bool value) = 0;
    virtual HRESULT PutInt(const std::string& name, std::int32_t value) = 0;
    virtual HRESULT PutDouble(const std::string& name, double value) = 0;
    virtual HRESULT ApplyDocument(std::int32_t command) = 0;
    // The source shown and the one heard; HasSource: a current source is set.
    virtual void SetVideoSource(media::Object* source) = 0;
    virtual void SetAudioSource(media::Object* source) = 0;
    virtual bool HasSource() const = 0;
    // The source is cleared (null) and the output reset.
    virtual void ClearSource() = 0;
    // 0 stopped, 1 playing, 2 paused.
    virtual int GetState() = 0;
    virtual double GetPosition() = 0;
    // 0 plays, -1 cues (ready and paused).
    virtual void Start(int mode) = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Seek(double ms) = 0;
    // The presenter of the window the video shows in, with the renderer kinds tried in order;
    // null detaches.
    virtual bool AttachWindow(void* presenter) = 0;
    virtual bool HasAudioOutput() const = 0;
    virtual void AttachAudioOutput(void* presenter) = 0;
    virtual void SetVolume(std::int32_t centibels) = 0;
    // The object the events come from (an IEventSource), or null.
    virtual media::Object* GetEventSource() = 0;
    // Stops and joins the player's threads; later calls do nothing.
    virtual void Close() = 0;
};

// The media layer's player (null when it cannot be made; the failure is logged under `where`).
std::unique_ptr<ISourcePlayer> CreateSourcePlayer(const char* where);

// The player factory of the source page (tests install a double; null restores the media
// layer's).
using SourcePlayerFactory = std::function<std::unique_ptr<ISourcePlayer>()>;
void SetSourcePlayerFactory(SourcePlayerFactory factory);

} // namespace qc::ui

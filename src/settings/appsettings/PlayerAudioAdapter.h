#pragma once
// The media layer's player (or its audio-output object alone) as the players' audio settings see
// it: the audio choices go to its output control, the renderer kind and the window to the player.

#include "platform/media/core/Player.h"
#include "settings/appsettings/PlayerAudio.h"

namespace qc::settings {

class CPlayerAudioAdapter final : public IPlayerAudioOutput {
public:
    // Either may be null; a player without an output object given uses its own.
    explicit CPlayerAudioAdapter(media::IPlayer* player,
                                 media::IPlayerAudioOutput* output = nullptr);

    void SetInt32Property(const std::string& name, std::int32_t value) override;
    void SetAudioDevice(std::int32_t device) override;
    void SetBalance(std::int32_t balance) override;
    void SetVolume(std::int32_t volume) override;
    void SetRendererKind(std::int32_t kind) override;
    // window: the presenter (media::IVideoPresenter) the window layer made for the window.
    std::int32_t AttachToWindow(void* window) override;

private:
    media::Ref<media::IPlayer> m_player;
    media::Ref<media::IPlayerAudioOutput> m_output;
};

} // namespace qc::settings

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

// The colour (0x00RRGGBB) the player's renderer draws around its frames; nothing when the player
// has no frame converter.
void SetPlayerBackground(media::IPlayer* player, std::uint32_t colour);

// A preview embedded in a window: the player's events go to the sink (the cookie kept for the
// unadvise), its video shows through the presenter with the first renderer kind of 11, 0 and 1
// that takes it, and its frames are drawn on the background colour. False when no renderer kind
// took the presenter.
bool SetUpEmbeddedPlayer(media::IPlayer* player, media::IPlayerAudioOutput* audio,
                         media::IVideoPresenter* presenter, media::IEventSink* events,
                         std::uint32_t* cookie, std::uint32_t background);

} // namespace qc::settings

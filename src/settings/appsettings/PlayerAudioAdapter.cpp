/*
 * Passes the calls of the players' audio settings on to the media layer's objects. The constructor
 * settles which output control is used; after that, a missing object turns the setters into
 * no-ops, while attaching reports an error. SetUpEmbeddedPlayer puts such an adapter to use for a
 * preview.
 */
#include "settings/appsettings/PlayerAudioAdapter.h"

#include "platform/media/core/Ids.h"
#include "platform/media/core/MediaFile.h"

namespace qc::settings {

CPlayerAudioAdapter::CPlayerAudioAdapter(media::IPlayer* player, media::IPlayerAudioOutput* output)
    : m_player(player), m_output(output) {
    // An output passed in wins; the player is asked only without one. If that fails too, m_output
    // stays null.
    if (!m_output && m_player) {
        media::Ref<media::Object> object;
        if (SUCCEEDED(m_player->GetAudioOutput(object)))
            m_output = media::Query<media::IPlayerAudioOutput>(object);
    }
}

void CPlayerAudioAdapter::SetInt32Property(const std::string& name, std::int32_t value) {
    if (m_output)
        (void)m_output->SetInt32Property(name, value);
}

void CPlayerAudioAdapter::SetAudioDevice(std::int32_t device) {
    if (m_output)
        (void)m_output->SetAudioDevice(device);
}

void CPlayerAudioAdapter::SetBalance(std::int32_t balance) {
    if (m_output)
        (void)m_output->SetBalance(balance);
}

void CPlayerAudioAdapter::SetVolume(std::int32_t volume) {
    if (m_output)
        (void)m_output->SetVolume(volume);
}

void CPlayerAudioAdapter::SetRendererKind(std::int32_t kind) {
    if (m_player)
        (void)m_player->SetRendererKind(kind);
}

std::int32_t CPlayerAudioAdapter::AttachToWindow(void* window) {
    // E_POINTER is negative, so AttachPlayerToWindow counts it as a refusal.
    if (!m_player)
        return E_POINTER;
    // The cast is unchecked: the pointer must have started out as a media::IVideoPresenter.
    return m_player->AttachWindow(static_cast<media::IVideoPresenter*>(window));
}

void SetPlayerBackground(media::IPlayer* player, std::uint32_t colour) {
    media::Ref<media::Object> render;
    if (player && SUCCEEDED(player->GetRenderSettings(render)))
        if (auto converter = media::Query<media::IFrameConverter>(render))
            converter->SetOption(media::kRenderBackgroundColor, colour);
}

bool SetUpEmbeddedPlayer(media::IPlayer* player, media::IPlayerAudioOutput* audio,
                         media::IVideoPresenter* presenter, media::IEventSink* events,
                         std::uint32_t* cookie, std::uint32_t background) {
    if (!player)
        return false;
    (void)player->Advise(media::IID_IPlayerEvents, events, cookie);
    CPlayerAudioAdapter adapter(player, audio);
    // Stops at the first success: if 11 is refused and 0 accepted, 1 is not tried.
    const bool attached = AttachPlayerToWindow(&adapter, presenter, {11, 0, 1});
    // Set even when no renderer kind took the presenter.
    SetPlayerBackground(player, background);
    return attached;
}

} // namespace qc::settings

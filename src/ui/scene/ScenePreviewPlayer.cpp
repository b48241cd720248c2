/*
 * Adapts a media layer player to the interface the scene window drives. Settings gather in a
 * property bag through PutInt and PutDouble and are handed to the player when ApplyDocument passes
 * it the bag. Events travel from the player through a reference-counted sink to the handler given
 * to Advise. Playback calls that return void drop the player's result, while the settings and
 * source calls pass it on. InstallScenePreviewPlayer registers a factory that wraps a newly
 * created player for each request.
 */
#include "ui/scene/ScenePreviewPlayer.h"

#include <cmath>
#include <limits>

#include "platform/media/core/Ids.h"

namespace qc::ui {

// Hands the player's events (raised on its threads) to the window's sink while one is set.
class CScenePreviewPlayer::Sink final : public media::IEventSink {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IEventSink);
        return Object::Query(iid);
    }
    media::Result Invoke(std::int32_t id, std::span<media::Value>, std::span<const bool>) override {
        // The lock is held while the handler runs, so Set returns only after a running handler has
        // ended. The handler must therefore not call Advise or Unadvise itself: the mutex is not
        // recursive.
        std::lock_guard l(m_Lock);
        if (m_Handler)
            m_Handler(id);
        return S_OK;
    }
    void Set(std::function<void(int)> handler) {
        std::lock_guard l(m_Lock);
        m_Handler = std::move(handler);
    }

private:
    std::mutex m_Lock;
    std::function<void(int)> m_Handler;
};

namespace {

// Gives an empty reference for a null player or one without an audio output; the output calls then
// do nothing.
media::Ref<media::IPlayerAudioOutput> OutputOf(media::IPlayer* player) {
    media::Ref<media::Object> object;
    if (player && SUCCEEDED(player->GetAudioOutput(object)))
        return media::Query<media::IPlayerAudioOutput>(object);
    return {};
}

} // namespace

// Members initialise in declaration order: m_Player takes over the argument before the later ones
// read it. m_Audio holds plain pointers and, being declared after both references, is destroyed
// before them.
CScenePreviewPlayer::CScenePreviewPlayer(media::Ref<media::IPlayer> player)
    : m_Player(std::move(player)), m_Output(OutputOf(m_Player.Get())),
      m_Document(media::CreatePropertyBag()), m_Audio(m_Player.Get(), m_Output.Get()),
      m_Sink(media::MakeRef<Sink>()) {}

CScenePreviewPlayer::~CScenePreviewPlayer() {
    // The handler goes first, so no event raised while closing reaches the window.
    Unadvise();
    if (m_Player)
        (void)m_Player->Close();
}

void CScenePreviewPlayer::Halt() {
    (void)m_Player->Stop();
}

void CScenePreviewPlayer::Reset(int) {
    DetachSource();
}

void CScenePreviewPlayer::SetOutput(int value) {
    if (m_Output)
        (void)m_Output->SetWindowOption(value);
}

void CScenePreviewPlayer::Seek(double milliseconds) {
    (void)m_Player->Seek(milliseconds);
}

void CScenePreviewPlayer::Advise(std::function<void(int)> sink) {
    Unadvise();
    // The handler is in place before the player knows the sink, so an event raised during
    // registration is not lost.
    m_Sink->Set(std::move(sink));
    (void)m_Player->Advise(media::IID_IPlayerEvents, m_Sink.Get(), &m_Cookie);
}

void CScenePreviewPlayer::Unadvise() {
    m_Sink->Set({});
    if (m_Cookie) {
        (void)m_Player->Unadvise(m_Cookie);
        m_Cookie = 0;
    }
}

HRESULT CScenePreviewPlayer::PutInt(const std::string& name, std::int64_t value) {
    // The bag stores 32 bits, so larger values lose their upper part: 4294967297 is stored as 1.
    return m_Document->Put(name, 0, media::Value(std::int32_t(value)));
}

HRESULT CScenePreviewPlayer::PutDouble(const std::string& name, double value) {
    return m_Document->Put(name, 0, media::Value(value));
}

HRESULT CScenePreviewPlayer::ApplyDocument(int code) {
    return m_Player->ApplySettings(m_Document.Get(), code);
}

HRESULT CScenePreviewPlayer::SetVideoSource(media::Object* source) {
    return m_Player->SetSource(source);
}

HRESULT CScenePreviewPlayer::SetAudioSource(media::Object* source) {
    return m_Player->SetAudioSource(source);
}

// The pointer must have been a media::IVideoPresenter* before it became void*, as the cast back
// adjusts no address.
void CScenePreviewPlayer::SetOutputWindow(void* presenter) {
    if (m_Output)
        (void)m_Output->SetWindow(static_cast<media::IVideoPresenter*>(presenter));
}

double CScenePreviewPlayer::GetPosition() {
    double ms = 0;
    // NaN marks an unknown position, which a caller can tell from a real 0.
    if (FAILED(m_Player->GetPosition(&ms)))
        return std::numeric_limits<double>::quiet_NaN();
    return ms;
}

int CScenePreviewPlayer::GetState() {
    std::int32_t state = 0;
    return SUCCEEDED(m_Player->GetState(&state)) ? state : 0;
}

void CScenePreviewPlayer::Start(int mode) {
    (void)m_Player->Start(mode);
}

void CScenePreviewPlayer::DetachSource() {
    (void)m_Player->SetAudioSource(nullptr);
    (void)m_Player->SetSource(nullptr);
}

void CScenePreviewPlayer::DisplayNotice(int value) {
    (void)m_Player->OnWindowNotice(media::kNoticeDisplayChange, value, 0);
}

bool CScenePreviewPlayer::GetFrameCounts(std::int64_t& presented, std::int64_t& late,
                                         std::int64_t& dropped) {
    media::PresentationCounts counts;
    // On failure the caller's three variables keep their old values.
    if (FAILED(m_Player->GetPresentationCounts(&counts)))
        return false;
    presented = counts.presented;
    late = counts.late;
    dropped = counts.dropped;
    return true;
}

void InstallScenePreviewPlayer(std::function<media::Ref<media::IPlayer>()> create) {
    if (!create) {
        SetScenePlayerFactory({});
        return;
    }
    SetScenePlayerFactory([create = std::move(create)](std::unique_ptr<IScenePlayer>& out) {
        media::Ref<media::IPlayer> player = create();
        // A failed creation leaves out untouched and returns a failure code.
        if (!player)
            return HRESULT(0x80040154);
        out = std::make_unique<CScenePreviewPlayer>(std::move(player));
        return HRESULT(S_OK);
    });
}

} // namespace qc::ui

/*
 * Wraps the media layer's player behind ISourcePlayer, unless an installed factory supplies
 * another implementation. CreateSourcePlayer asks that factory first; otherwise it creates the
 * property document and the player and hands both to the wrapper, which asks the player for its
 * audio output on construction. Property values collect in the document and reach the player when
 * ApplyDocument passes it on with a command. Close sets a flag that the source, transport and
 * window calls test before they touch the player, so afterwards they do nothing or return a fixed
 * value.
 */
#include "ui/sourceviewer/SourcePlayer.h"

#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/appsettings/PlayerAudioAdapter.h"

namespace qc::ui {
namespace {

// The function-local static is built on first use, so installing a factory does not depend on the
// initialization order of other source files.
SourcePlayerFactory& Factory() {
    static SourcePlayerFactory factory;
    return factory;
}

class CMediaSourcePlayer final : public ISourcePlayer {
public:
    CMediaSourcePlayer(media::Ref<media::IPlayer> player, media::Ref<media::IPropertyBag> document)
        : m_Player(std::move(player)), m_Document(std::move(document)) {
        // The audio output is optional. If the player gives none, m_Output stays null, the volume
        // and output window calls do nothing, and the adapter is still built with a null output.
        media::Ref<media::Object> output;
        if (SUCCEEDED(m_Player->GetAudioOutput(output)))
            m_Output = media::Query<media::IPlayerAudioOutput>(output);
        m_Audio = std::make_unique<settings::CPlayerAudioAdapter>(m_Player.Get(), m_Output.Get());
    }
    ~CMediaSourcePlayer() override { Close(); }

    bool HasDocument() const override { return m_Document != nullptr; }
    HRESULT PutBool(const std::string& name, bool value) override {
        // E_POINTER reports a missing document. Close does not block this write, because it fills
        // the document and leaves the player alone.
        return m_Document ? m_Document->Put(name, 0, media::Value(value)) : E_POINTER;
    }
    HRESULT PutInt(const std::string& name, std::int32_t value) override {
        return m_Document ? m_Document->Put(name, 0, media::Value(value)) : E_POINTER;
    }
    HRESULT PutDouble(const std::string& name, double value) override {
        return m_Document ? m_Document->Put(name, 0, media::Value(value)) : E_POINTER;
    }
    HRESULT ApplyDocument(std::int32_t command) override {
        if (m_Closed || !m_Document)
            return E_UNEXPECTED;
        return m_Player->ApplySettings(m_Document.Get(), command);
    }
    void SetVideoSource(media::Object* source) override {
        if (m_Closed)
            return;
        // The flag follows the request, as the result of SetSource is not consulted. A null source
        // turns it off.
        m_HasSource = source != nullptr;
        (void)m_Player->SetSource(source);
    }
    void SetAudioSource(media::Object* source) override {
        if (!m_Closed)
            (void)m_Player->SetAudioSource(source);
    }
    bool HasSource() const override { return m_HasSource; }
    void ClearSource() override {
        if (m_Closed)
            return;
        (void)m_Player->SetSource(nullptr);
        (void)m_Player->SetAudioSource(nullptr);
        (void)m_Player->AttachWindow(nullptr);
        m_HasSource = false;
    }
    int GetState() override {
        std::int32_t state = 0;
        if (!m_Closed)
            (void)m_Player->GetState(&state);
        return state;
    }
    double GetPosition() override {
        double ms = 0;
        if (!m_Closed)
            (void)m_Player->GetPosition(&ms);
        return ms;
    }
    void Start(int mode) override {
        if (!m_Closed)
            (void)m_Player->Start(mode);
    }
    void Pause() override {
        if (!m_Closed)
            (void)m_Player->Pause();
    }
    void Stop() override {
        if (!m_Closed)
            (void)m_Player->Stop();
    }
    void Seek(double ms) override {
        if (!m_Closed)
            (void)m_Player->Seek(ms);
    }
    bool AttachWindow(void* presenter) override {
        if (m_Closed)
            return false;
        // Detaching goes straight to the player. Attaching goes through the audio adapter, which
        // is given the renderer kinds 11, 10 and 0 in that order.
        if (!presenter)
            return SUCCEEDED(m_Player->AttachWindow(nullptr));
        return settings::AttachPlayerToWindow(m_Audio.get(), presenter, {11, 10, 0});
    }
    bool HasAudioOutput() const override { return m_Output != nullptr; }
    void AttachAudioOutput(void* presenter) override {
        // The cast from void* adjusts nothing, so the caller must pass a pointer that was an
        // IVideoPresenter* before it became void*.
        if (m_Output && !m_Closed)
            (void)m_Output->SetWindow(static_cast<media::IVideoPresenter*>(presenter));
    }
    void SetVolume(std::int32_t centibels) override {
        if (m_Output && !m_Closed)
            (void)m_Output->SetVolume(centibels);
    }
    // The pointer is borrowed: it lives as long as this wrapper, and Close does not reset it.
    media::Object* GetEventSource() override { return m_Player.Get(); }
    void Close() override {
        if (m_Closed)
            return;
        // Set before the player closes, so a second Close made during that call returns at once.
        m_Closed = true;
        (void)m_Player->Close();
    }

private:
    media::Ref<media::IPlayer> m_Player;
    media::Ref<media::IPropertyBag> m_Document;
    media::Ref<media::IPlayerAudioOutput> m_Output;
    // Holds raw pointers to the player and the output, so it is declared after them and destroyed
    // before them.
    std::unique_ptr<settings::CPlayerAudioAdapter> m_Audio;
    bool m_HasSource = false;
    bool m_Closed = false;
};

} // namespace

void SetSourcePlayerFactory(SourcePlayerFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<ISourcePlayer> CreateSourcePlayer(const char* where) {
    // The factory's answer is returned as it is, null included; the media layer is not tried
    // afterwards.
    if (Factory())
        return Factory()();
    // A missing document is logged but does not stop creation: HasDocument then answers false and
    // the Put calls fail.
    media::Ref<media::IPropertyBag> document = media::CreatePropertyBag();
    if (!document)
        QC_LOG_ERROR("%s: Create interface fail: 0x%.8X", where, unsigned(E_FAIL));
    media::Ref<media::IPlayer> player;
    const media::Result hr = media::create(media::CLSID_Player, player);
    if (FAILED(hr) || !player) {
        QC_LOG_ERROR("%s: Create interface fail: 0x%.8X", where, unsigned(hr));
        return nullptr;
    }
    return std::make_unique<CMediaSourcePlayer>(std::move(player), std::move(document));
}

} // namespace qc::ui

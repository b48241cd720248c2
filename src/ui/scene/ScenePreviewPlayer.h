#pragma once
// The media layer's player as the scene window's preview player: its settings document, sources,
// output control and events. A preview's stop leaves the player ready for the next one; the
// player is closed with this object.

#include <memory>
#include <mutex>

#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"
#include "settings/appsettings/PlayerAudioAdapter.h"
#include "ui/scene/SceneServices.h"

namespace qc::ui {

class CScenePreviewPlayer final : public IScenePlayer {
public:
    explicit CScenePreviewPlayer(media::Ref<media::IPlayer> player);
    ~CScenePreviewPlayer() override;

    void Halt() override;
    void Reset(int value) override;
    void SetOutput(int value) override;
    void Seek(double milliseconds) override;
    void Advise(std::function<void(int event)> sink) override;
    void Unadvise() override;

    bool HasDocument() const override { return m_Document != nullptr; }
    HRESULT PutInt(const std::string& name, std::int64_t value) override;
    HRESULT PutDouble(const std::string& name, double value) override;
    HRESULT ApplyDocument(int code) override;
    HRESULT SetVideoSource(media::Object* source) override;
    HRESULT SetAudioSource(media::Object* source) override;
    settings::IPlayerAudioOutput* GetAudioOutput() override { return &m_Audio; }
    bool HasOutputControl() const override { return m_Output != nullptr; }
    void SetOutputWindow(void* presenter) override;
    double GetPosition() override;
    int GetState() override;
    void Start(int mode) override;
    void DetachSource() override;
    void DisplayNotice(int value) override;
    bool GetFrameCounts(std::int64_t& presented, std::int64_t& late,
                        std::int64_t& dropped) override;

    media::IPlayer* GetMediaPlayer() const { return m_Player.Get(); }

private:
    class Sink;
    media::Ref<media::IPlayer> m_Player;
    media::Ref<media::IPlayerAudioOutput> m_Output;
    media::Ref<media::IPropertyBag> m_Document;
    settings::CPlayerAudioAdapter m_Audio;
    media::Ref<Sink> m_Sink;
    std::uint32_t m_Cookie = 0;
};

// The scene window's player factory over the media layer's player made by `create` (the program
// passes the class registry's creation).
void InstallScenePreviewPlayer(std::function<media::Ref<media::IPlayer>()> create);

} // namespace qc::ui

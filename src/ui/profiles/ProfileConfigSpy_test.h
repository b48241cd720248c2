#pragma once
// For the tests of the codec settings: the application's profile configuration whose settings
// dialog changes the format's bit rate and answers as told.

#include <string>

#include "platform/media/core/Formats.h"
#include "platform/media/profiles/ProfileConfig.h"

namespace qc::ui::testing_support {

// The application's profile configuration with a settings dialog that changes the format's bit
// rate and answers as told.
class SpyConfig final : public media::IProfileConfig {
public:
    explicit SpyConfig(media::IProfileConfig* real) : m_real(real) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IProfileConfig);
        return media::Object::Query(iid);
    }
    media::Result SetDocument(media::IPropertyBag* d) override { return m_real->SetDocument(d); }
    media::Result GetDefaultStreamFormat(std::int32_t what, std::int32_t type, std::int32_t codec,
                                         std::int32_t kind, std::int32_t flags,
                                         media::Ref<media::Object>& format) override {
        return m_real->GetDefaultStreamFormat(what, type, codec, kind, flags, format);
    }
    media::Result ShowSettingsDialog(media::Object* format, std::int32_t, void*,
                                     std::int32_t* accepted) override {
        ++shown;
        if (auto v = media::Query<media::IVideoFormat>(format)) {
            auto info = v->GetInfo();
            info.bitrate = 1234000;
            v->SetInfo(info);
        } else if (auto a = media::Query<media::IAudioFormat>(format)) {
            auto info = a->GetInfo();
            info.bitrate = 96000;
            a->SetInfo(info);
        }
        *accepted = answer;
        return S_OK;
    }
    media::Result GetPresetCount(media::Object* f, std::int32_t* c) override {
        return m_real->GetPresetCount(f, c);
    }
    media::Result GetPresetName(media::Object* f, std::int32_t i, std::string& n) override {
        return m_real->GetPresetName(f, i, n);
    }
    media::Result GetCurrentPreset(media::Object* f, std::int32_t* i) override {
        return m_real->GetCurrentPreset(f, i);
    }
    media::Result SetPreset(media::Object* f, std::int32_t i) override {
        return m_real->SetPreset(f, i);
    }
    int answer = 0;
    int shown = 0;

private:
    media::Ref<media::IProfileConfig> m_real;
};

} // namespace qc::ui::testing_support

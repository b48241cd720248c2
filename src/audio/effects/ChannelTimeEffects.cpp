#include "audio/effects/ChannelTimeEffects.h"

#include <algorithm>
#include <cmath>

#include "base/appparams/AppParameters.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"

namespace {

CBaseParameter* AddCategory(CBaseObject& o, const char* key, int textId, const char* langKey) {
    auto category = std::make_unique<CParameterCat>(nullptr, 1, key);
    if (textId)
        category->SetTextsById(textId);
    else
        category->SetTextsByKey(langKey);
    return o.InsertParameter(int(o.GetParameters().size()), std::move(category));
}

CParameterEnum* AddEnum(CBaseObject& o, CBaseParameter* parent, const char* key, int value,
                        int textId, const char* langKey = nullptr) {
    auto e = std::make_unique<CParameterEnum>(parent, value, key);
    if (textId)
        e->SetTextsById(textId);
    else if (langKey)
        e->SetTextsByKey(langKey);
    return static_cast<CParameterEnum*>(
        o.InsertParameter(int(o.GetParameters().size()), std::move(e)));
}

CParameterComplexLong* AddLong(CBaseObject& o, CBaseParameter* parent, const char* key, int value,
                               int textId, int minimum, int maximum, int divider,
                               const char* unit) {
    auto p = std::make_unique<CParameterComplexLong>(parent, value, key);
    p->SetTextsById(textId);
    p->SetRange(minimum, maximum);
    p->SetDivider(divider);
    if (unit)
        p->SetUnit(unit);
    p->SetEditFlags(5);
    p->SetFlags(4);
    return static_cast<CParameterComplexLong*>(
        o.InsertParameter(int(o.GetParameters().size()), std::move(p)));
}

// "Mode" and "Antialiasing" of the time/pitch effects.
void AddModeSettings(CBaseObject& o, CBaseParameter* category) {
    AddEnum(o, category, "Mode", 0, 27402)->AddItemById(27403, 0)->AddItemById(27404, 1);
    AddEnum(o, category, "Antialiasing", 1, 26089)->AddItemById(26283, 0)->AddItemById(26284, 1);
}

void AddSpeed(CBaseObject& o, const char* categoryKey, int categoryText) {
    CBaseParameter* category = AddCategory(o, categoryKey, categoryText, nullptr);
    AddLong(o, category, "Speed", 1000, 27401, 10, 100000, 10, "%");
    AddModeSettings(o, category);
}

// The speed at time 0, kept inside its range (a stored 0 would divide by zero).
double Speed(const CBaseAudioEffect& e) {
    const double speed = e.LongValueAt("Speed");
    return std::isfinite(speed) ? std::clamp(speed, 10.0, 100000.0) : 1000.0;
}

} // namespace

CRemapChannelsEffect::CRemapChannelsEffect() {
    SetClassId(2028);
    SetType(qc::base::GetClassDisplayName(2028, true));
    CBaseParameter* category = AddCategory(*this, "RemapChSettings", 0, "RemapChannels.Settings");
    AddPresetParameter(category, 0);
    AddEnum(*this, category, "Channel1", 0, 0, "RemapChannels.Channel1");
    AddEnum(*this, category, "Channel2", 1, 0, "RemapChannels.Channel2");
}

void CRemapChannelsEffect::UpdateChannelLists() {
    const int n = ProjectChannels();
    auto* first = dynamic_cast<CParameterEnum*>(FindParameter("Channel1"));
    auto* second = dynamic_cast<CParameterEnum*>(FindParameter("Channel2"));
    if (!first || !second || int(first->GetItems().size()) == n)
        return;
    first->ClearItems();
    second->ClearItems();
    for (int i = 0; i < n; ++i) {
        const std::string key = "RemapChannels.Channel" + std::to_string(i + 1);
        first->AddItemByKey(key, i);
        second->AddItemByKey(key, i);
    }
}

void CRemapChannelsEffect::FillPropertyGrid(const GridRefreshContext& context) {
    UpdateChannelLists();
    CAudioRefreshingMember<CRemapChannelsEffect>::FillPropertyGrid(context);
    const int n = ProjectChannels();
    SetParameterItemHidden(FindParameter("Channel1"), n < 1);
    SetParameterItemHidden(FindParameter("Channel2"), n < 2);
}

int CRemapChannelsEffect::ChannelChoice(const char* key) const {
    const int channels = ProjectChannels();
    return std::clamp(FirstKey(key), 0, std::max(channels - 1, 0));
}

media::Ref<media::Object> CRemapChannelsEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_RemapProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          const int channels = ProjectChannels();
                          bag.PutInt(media::keys::FilterType, 0, 3);
                          if (channels >= 1)
                              bag.PutInt(media::keys::MapArray, 0, ChannelChoice("Channel1"));
                          if (channels >= 2)
                              bag.PutInt(media::keys::MapArray, 1, ChannelChoice("Channel2"));
                      });
}

CReverseEffect::CReverseEffect() {
    SetClassId(2015);
    SetType(qc::base::GetClassDisplayName(2015, true));
}

media::Ref<media::Object> CReverseEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_ReverseProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          bag.PutString(media::keys::TempPath, 0,
                                        qc::base::GetAppParameterString(media::keys::TempPath, ""));
                          if (GetProject()) {
                              bag.PutInt(media::keys::nSamplesPerSec, 0, ProjectSampleRate());
                              bag.PutInt(media::keys::nChannels, 0, ProjectChannels());
                              bag.PutUInt(media::keys::ChannelsMask, 0, 0u);
                          }
                      });
}

CPitchShiftEffect::CPitchShiftEffect() {
    SetClassId(2025);
    SetType(qc::base::GetClassDisplayName(2025, true));
    CBaseParameter* category = AddCategory(*this, "PitchShiftSettings", 27420, nullptr);
    AddLong(*this, category, "Semitones", 0, 27421, -1200, 1200, 100, nullptr);
    AddModeSettings(*this, category);
}

media::Ref<media::Object> CPitchShiftEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(
        upstream, force, media::CLSID_TimePitchProcessor, true, [this](media::IPropertyBag& bag) {
            const double semitones = LongValueAt("Semitones");
            bag.PutDouble(media::keys::PitchShift, 0,
                          std::isfinite(semitones) ? std::clamp(semitones, -1200.0, 1200.0) / 100.0
                                                   : 0.0);
            bag.PutInt(media::keys::Mode, 0, FirstKey("Mode"));
            bag.PutInt(media::keys::Antialiasing, 0, FirstKey("Antialiasing"));
        });
}

CRateChangeEffect::CRateChangeEffect() {
    SetClassId(2024);
    SetType(qc::base::GetClassDisplayName(2024, true));
    AddSpeed(*this, "RateChangeSettings", 27410);
}

media::Ref<media::Object> CRateChangeEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_TimePitchProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          const double speed = Speed(*this);
                          bag.PutDouble(media::keys::Rate, 0, 1000.0 / speed);
                          bag.PutDouble(media::keys::RateRate, 0, speed / 1000.0);
                          bag.PutInt(media::keys::Mode, 0, FirstKey("Mode"));
                          bag.PutInt(media::keys::Antialiasing, 0, FirstKey("Antialiasing"));
                      });
}

CTempoChangeEffect::CTempoChangeEffect() {
    SetClassId(2023);
    SetType(qc::base::GetClassDisplayName(2023, true));
    AddSpeed(*this, "TempoChangeSettings", 27400);
}

media::Ref<media::Object> CTempoChangeEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_TimePitchProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          const double speed = Speed(*this);
                          bag.PutDouble(media::keys::Rate, 0, 1000.0 / speed);
                          bag.PutDouble(media::keys::TempoRate, 0, speed / 1000.0);
                          bag.PutInt(media::keys::Mode, 0, FirstKey("Mode"));
                          bag.PutInt(media::keys::Antialiasing, 0, FirstKey("Antialiasing"));
                      });
}

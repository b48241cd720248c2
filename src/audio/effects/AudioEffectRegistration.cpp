#include "audio/effects/AudioEffectRegistration.h"

#include "audio/effects/ChannelTimeEffects.h"
#include "audio/effects/EchoGateMedianEffects.h"
#include "audio/effects/EqualizerEffect.h"
#include "audio/effects/LevelEffects.h"
#include "audio/effects/PresetAudioEffect.h"
#include "audio/reader/AudioReader.h"
#include "model/objectbase/ObjectFactory.h"

namespace {
template <class E> void Add(CObjectFactory& factory, int id) {
    factory.Register(id, [] { return static_cast<CBaseObject*>(new E()); });
}
} // namespace

void RegisterAudioEffectClasses(CObjectFactory& factory) {
    qc::audio::SetAudioEffectApplier([](CBaseObject* effect, media::Object* stream, bool force) {
        auto* audio = dynamic_cast<CBaseAudioEffect*>(effect);
        return audio ? audio->ApplyToAudio(stream, force) : media::Ref<media::Object>();
    });
    Add<CAudioFadeInEffect>(factory, 2001);
    Add<CAudioFadeOutEffect>(factory, 2002);
    Add<CVolumeEffect>(factory, 2003);
    Add<CEchoEffect>(factory, 2004);
    Add<CInvertWaveEffect>(factory, 2005);
    Add<CEqualizeWaveEffect>(factory, 2006);
    Add<CNotchEffect>(factory, 2007);
    Add<CLowPassEffect>(factory, 2008);
    Add<CHighPassEffect>(factory, 2009);
    Add<CBandPassEffect>(factory, 2010);
    Add<CLowShelfEffect>(factory, 2011);
    Add<CHighShelfEffect>(factory, 2012);
    Add<CPeakingEffect>(factory, 2013);
    Add<CWahWahEffect>(factory, 2014);
    Add<CReverseEffect>(factory, 2015);
    Add<CFlangerEffect>(factory, 2016);
    Add<CChorusEffect>(factory, 2017);
    Add<CSilenceEffect>(factory, 2018);
    Add<CDelayEffect>(factory, 2019);
    Add<CPhaserEffect>(factory, 2020);
    Add<CVibratoEffect>(factory, 2021);
    Add<CReverbEffect>(factory, 2022);
    Add<CTempoChangeEffect>(factory, 2023);
    Add<CRateChangeEffect>(factory, 2024);
    Add<CPitchShiftEffect>(factory, 2025);
    Add<CAMedianEffect>(factory, 2026);
    Add<CAGateEffect>(factory, 2027);
    Add<CRemapChannelsEffect>(factory, 2028);
}

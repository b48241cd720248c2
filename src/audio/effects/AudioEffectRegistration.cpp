/*
 * Fills an object factory with the audio effect classes, so that they can be created by class id,
 * and gives the audio reader the function through which it runs an effect on a stream.
 */
#include "audio/effects/AudioEffectRegistration.h"

#include "audio/effects/ChannelTimeEffects.h"
#include "audio/effects/EchoGateMedianEffects.h"
#include "audio/effects/EqualizerEffect.h"
#include "audio/effects/LevelEffects.h"
#include "audio/effects/PresetAudioEffect.h"
#include "audio/reader/AudioReader.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterAudioEffectClasses(CObjectFactory& factory) {
    // This hook is not tied to the factory passed in, so registering into a local factory installs
    // it too. An object that is not an audio effect gives a null reference, not the stream it was
    // called with.
    qc::audio::SetAudioEffectApplier([](CBaseObject* effect, media::Object* stream, bool force) {
        auto* audio = dynamic_cast<CBaseAudioEffect*>(effect);
        return audio ? audio->ApplyToAudio(stream, force) : media::Ref<media::Object>();
    });
    // The base class is declared without being registered; the 28 classes below are the ones
    // registered for creation.
    factory.Declare<CBaseAudioEffect>();
    factory.Register<CAudioFadeInEffect>();
    factory.Register<CAudioFadeOutEffect>();
    factory.Register<CVolumeEffect>();
    factory.Register<CEchoEffect>();
    factory.Register<CInvertWaveEffect>();
    factory.Register<CEqualizeWaveEffect>();
    factory.Register<CNotchEffect>();
    factory.Register<CLowPassEffect>();
    factory.Register<CHighPassEffect>();
    factory.Register<CBandPassEffect>();
    factory.Register<CLowShelfEffect>();
    factory.Register<CHighShelfEffect>();
    factory.Register<CPeakingEffect>();
    factory.Register<CWahWahEffect>();
    factory.Register<CReverseEffect>();
    factory.Register<CFlangerEffect>();
    factory.Register<CChorusEffect>();
    factory.Register<CSilenceEffect>();
    factory.Register<CDelayEffect>();
    factory.Register<CPhaserEffect>();
    factory.Register<CVibratoEffect>();
    factory.Register<CReverbEffect>();
    factory.Register<CTempoChangeEffect>();
    factory.Register<CRateChangeEffect>();
    factory.Register<CPitchShiftEffect>();
    factory.Register<CAMedianEffect>();
    factory.Register<CAGateEffect>();
    factory.Register<CRemapChannelsEffect>();
}

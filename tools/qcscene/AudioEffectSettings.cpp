/*
 * Turns a KEY=VALUE text into a change on one audio effect. Keys with a meaning of their own are
 * tried first, those for the echo, median and equalizer only if the effect is of that class; any
 * other key is looked up as a parameter name. The result tells the caller whether the setting was
 * accepted. Numbers go through atof, atoi or strtod, so text without digits counts as 0.
 */
#include "AudioEffectSettings.h"

#include <cstdlib>
#include <sstream>

#include "audio/effects/EchoGateMedianEffects.h"
#include "audio/effects/EqualizerEffect.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace qcscene {

bool ApplyAudioEffectSetting(CBaseObject& effect, const std::string& assignment) {
    const auto eq = assignment.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string key = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    const double number = std::atof(value.c_str());
    auto* echo = dynamic_cast<CEchoEffect*>(&effect);
    auto* equalizer = dynamic_cast<CEqualizeWaveEffect*>(&effect);
    if (key == "preset") {
        CBaseParameter* preset = effect.FindParameter("Preset");
        if (!preset)
            return false;
        preset->SetKeyValue(0, std::int32_t(std::atoi(value.c_str())));
        // The mark must be set while OnPropertyChanged runs, since that is how the effect can tell
        // which parameter changed; it is cleared afterwards.
        preset->SetChangedFlag(true);
        PropertyChange change;
        change.parameterStep = 0; // the mark is set: no grid row to take it from
        effect.OnPropertyChanged(change);
        preset->SetChangedFlag(false);
        return true;
    }
    if (echo && key == "reflections") {
        echo->SetReflectionsNumber(std::atoi(value.c_str()));
        return true;
    }
    if (echo && (key.rfind("offset", 0) == 0 || key.rfind("volume", 0) == 0)) {
        // Both prefixes have six letters, so the index starts at position 6: "offset2" gives 2,
        // and a bare "offset" gives 0.
        const int i = std::atoi(key.c_str() + 6);
        if (i < 0 || i >= CEchoEffect::kMaxReflections)
            return false;
        key[0] == 'o' ? echo->SetOffset(i, number) : echo->SetVolume(i, number);
        return true;
    }
    if (auto* median = dynamic_cast<CAMedianEffect*>(&effect); median && key == "narrow") {
        median->NarrowFrequencyRange();
        return true;
    }
    if (equalizer && key == "gains") {
        std::stringstream in(value);
        int band = 0;
        for (std::string g; std::getline(in, g, ',') && band < CEqualizeWaveEffect::kBands;)
            equalizer->SetGain(band++, std::strtod(g.c_str(), nullptr));
        // Too few numbers are reported as a failure, though the bands already set keep their new
        // gain; numbers beyond kBands are ignored.
        return band == CEqualizeWaveEffect::kBands;
    }
    if (equalizer && key == "norm") {
        equalizer->SetNormalization(number);
        return true;
    }
    if (equalizer && key == "eqtype") {
        equalizer->SetEqualizerType(std::atoi(value.c_str()));
        return true;
    }
    CBaseParameter* p = effect.FindParameter(key);
    if (!p)
        return false;
    if (auto* d = dynamic_cast<CParameterComplexDouble*>(p)) {
        const auto comma = value.find(',');
        // "100,50" sets start 100 and end 50; a single number serves for both, giving a constant.
        const double b = comma == std::string::npos ? number : std::atof(value.c_str() + comma + 1);
        d->SetStartEndValues(number, b);
    } else if (auto* l = dynamic_cast<CParameterComplexLong*>(p)) {
        SetConstantValue(l, std::atoi(value.c_str()));
    } else if (auto* b = dynamic_cast<CParameterComplexBool*>(p)) {
        b->SetKeyValue(0, std::atoi(value.c_str()) != 0);
    } else {
        p->SetKeyValue(0, std::int32_t(std::atoi(value.c_str())));
    }
    return true;
}

} // namespace qcscene

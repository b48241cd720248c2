#pragma once
// Copies of the whole key-point list of one key-framed number into another, integer or double in
// all four combinations: the paste of copied key points (unscaled) and the transparency-curve
// presets (rescaled into the target's range).

#include <cstdint>
#include <memory>

class CBaseParameter;
class CParameterComplexDouble;
class CParameterComplexLong;

// The parameter list of an effect (the object base implements it).
class IEffectParameters {
public:
    virtual ~IEffectParameters() = default;
    virtual int GetParameterCount() const = 0;
    virtual CBaseParameter* GetParameterAt(int index) const = 0;
};

// One scene of the transparency-preset project, held while it is used.
class ITransparencyPresetScene {
public:
    virtual ~ITransparencyPresetScene() = default;
    // The first effect of the scene's first object; null when there is no object or it has no
    // effect.
    virtual IEffectParameters* GetFirstEffectOfFirstObject() = 0;
};

// The transparency-preset project that the application settings keep (one scene per preset). The
// settings layer installs it.
class ITransparencyPresetProject {
public:
    virtual ~ITransparencyPresetProject() = default;
    // Scene `index` (its reference is released with the last holder), or null.
    virtual std::shared_ptr<ITransparencyPresetScene> GetScene(int index) = 0;
};
void SetTransparencyPresetProject(ITransparencyPresetProject* project);

// The parameter of the effect's list whose key name equals the name (the first one), or null.
CBaseParameter* FindEffectParameter(const IEffectParameters* effect, const char* keyName);

// Copies the keys of source into target, both kind 6 or 7. A null source is the effect's
// "TransparencyLevels" parameter, rescaled into the target's range; a given source is copied
// unscaled. With Ctrl held down the curve is mirrored in time. Returns the source's changing mode,
// or -1 without change (null or wrong-kind target, no source, wrong-kind source). Curves are not
// recomputed. A source without keys gives the target its two end keys back at the values they had.
std::int32_t TransferKeyPoints(const IEffectParameters* effect, CBaseParameter* target,
                               CBaseParameter* source);
// Transfers the "TransparencyLevels" keys of the first effect of the first object of preset scene
// `index` into target; -1 when there is no such scene, object or effect.
std::int32_t ApplyTransparencyLevelsFromTemplate(int index, CBaseParameter* target);

// The copy routines: rescale asks for rescaling into the target's range, reverse mirrors in time.
void KeyPointTransfer(const CParameterComplexLong& source, CParameterComplexDouble& target,
                      bool rescale, bool reverse);
void KeyPointTransfer(const CParameterComplexDouble& source, CParameterComplexDouble& target,
                      bool rescale, bool reverse);
void KeyPointTransfer(const CParameterComplexLong& source, CParameterComplexLong& target,
                      bool rescale, bool reverse);
void KeyPointTransfer(const CParameterComplexDouble& source, CParameterComplexLong& target,
                      bool rescale, bool reverse);

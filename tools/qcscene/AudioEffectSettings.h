#pragma once
// Settings of an audio effect from the command line, shared by the audio commands:
//   KEY=VALUE      a parameter's constant value (a key-framed double: "A,B" first and last key)
//   preset=N       chooses preset N as the grid does (the effect's change handler runs)
//   reflections=N  the echo's reflection count as an edit sets it; offsetI=MS, volumeI=DB
//   gains=G0,...   the equalizer's band gains; norm=DB, eqtype=N
//   narrow=1       the median's frequency range narrowed to the project's rate, as its grid does
#include <string>

class CBaseObject;

namespace qcscene {

bool ApplyAudioEffectSetting(CBaseObject& effect, const std::string& assignment);

} // namespace qcscene

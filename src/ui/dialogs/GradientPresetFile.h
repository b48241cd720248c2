#pragma once
// Gradient preset files (".grd"): a compound file whose root holds the section
// {BA94902B-587D-4CE6-9134-1ABED7F8C5C6} with "signature" 0x82524C44 and "ProfilesCount", and one
// sub-storage "ProfileSettings<i>" per preset, in which a rectangle with a gradient fill saved
// itself. Files are written to a temporary name and renamed over the old one.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "pixel/agg_ext/GradientStops.h"

class CRectangleObject;

namespace qc::ui {

extern const FMTID kGradientPresetsSection;
constexpr std::int32_t kGradientPresetsSignature = std::int32_t(0x82524C44u);
// No file holds more presets than this (a larger count is refused).
constexpr std::int32_t kMaxGradientPresets = 1000;

enum class GradientFileError {
    None,
    NotCompound,  // missing, unreadable or not a compound file
    NoSection,    // the root section is missing
    BadSignature, // the signature is not the gradient files'
    BadCount,     // "ProfilesCount" missing, negative, above the cap or above the storages present
    BadPreset,    // a preset's storage is missing or does not load
    WriteFailed,
};
const char* GradientFileErrorText(GradientFileError error);

// The source values a preset's stops may refer to: colour 1, 2, 3 (middle) and their opacities.
struct GradientSources {
    std::uint32_t colour1 = 0, colour2 = 0, colour3 = 0;
    std::int32_t alpha1 = 255, alpha2 = 255, alpha3 = 255;
};

// A preset as the dialog makes it: a 32 x 32 rectangle with a gradient fill, relative coordinates
// and copies of the stops and sources.
ObjectRef MakeGradientPreset(const std::string& name,
                             const std::vector<qc::pixel::agg_ext::GradientStop>& colours,
                             const std::vector<qc::pixel::agg_ext::GradientStop>& alphas,
                             const GradientSources& sources);

// Appends the file's presets to out; on an error the presets read before it stay appended.
GradientFileError ReadGradientPresets(const std::string& path, std::vector<ObjectRef>& out);
// Saves the presets through the program's save (the earlier file whole on a failure, its owner
// and mode kept); *reason (when given) says why a save failed, with the path.
GradientFileError WriteGradientPresets(const std::string& path,
                                       const std::vector<ObjectRef>& presets,
                                       std::string* reason = nullptr);

} // namespace qc::ui

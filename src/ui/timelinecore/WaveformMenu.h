#pragma once
// The rules of a layer row's waveform menu: which objects and layers its commands act on, what
// each command changes, how tall a row must become to show the waveform, and what the menu's
// items show.

#include <vector>

class CBaseObject;
class IObjectsContainer;

namespace qc::timeline {

enum WaveformCommand : unsigned {
    kWaveShow = 35540,
    kWavePower = 35541,
    kWaveSource = 35542,
    kWaveResult = 35543,
    kWaveZoom1 = 35544,
    kWaveZoom4 = 35547,
    kWaveHide = 35548,
    kWaveHeightMode = 35549,
    kWaveFixedHeight = 35695,
};

// Objects that can carry a waveform: video and audio objects, audio effects and visualisations.
bool CarriesWaveform(const CBaseObject* object);

// The waveform objects among the selected ones, with the layers that hold them in front (each
// once, the one found last first).
std::vector<CBaseObject*> CollectWaveformTargets(const std::vector<CBaseObject*>& selected,
                                                 IObjectsContainer* container);

// The waveform height (per mille) of zoom 1..4.
int WaveformZoomHeight(int zoom);

// The row height (96 DPI) that shows the object's waveform: a fixed height adds the waveform's
// pixels to the base, otherwise the waveform takes its share of the row.
int WaveformRowHeight(const CBaseObject* object);

// Applies a command (35540..35549) to the targets. makePeaks, when given, makes an object's WAV
// and peak files now; a target it fails for shows no waveform. True when it was a menu command.
bool ApplyWaveformCommand(unsigned id, const std::vector<CBaseObject*>& targets,
                          bool (*makePeaks)(CBaseObject*, void*) = nullptr,
                          void* context = nullptr);

struct WaveformMenuState {
    bool enabled = false;
    bool checked = false;
    // The "Fixed height" slider: height / 10, -1 without targets.
    int sliderPos = -1;
};

// The state of one item for the targets (several combine: checked when all agree).
WaveformMenuState GetWaveformMenuState(unsigned id, const std::vector<CBaseObject*>& targets);

} // namespace qc::timeline

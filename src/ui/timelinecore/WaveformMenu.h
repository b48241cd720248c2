#pragma once
// The rules of a layer row's waveform menu: which objects and layers its commands act on, what
// each command changes, how tall a row must become to show the waveform, and what the menu's
// items show.

#include <vector>

#include "ui/commands/CommandIds.h"

class CBaseObject;
class IObjectsContainer;

namespace qc::timeline {

enum WaveformCommand : unsigned {
    kWaveShow = ui::ID_SHOW_WAVEFORM,
    kWavePower = ui::ID_SIGNAL_POWER,
    kWaveSource = ui::ID_SOURCE_SIGNAL,
    kWaveResult = ui::ID_RESULTING_SIGNAL,
    kWaveZoom1 = ui::ID_1X_ZOOM,
    kWaveZoom4 = ui::ID_4X_ZOOM,
    kWaveHide = ui::ID_HIDE_WAVEFORM,
    kWaveHeightMode = ui::ID_HEIGHT,
    kWaveFixedHeight = ui::ID_FIXED_HEIGHT,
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

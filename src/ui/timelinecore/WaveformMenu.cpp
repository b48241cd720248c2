/*
 * Gathers the objects a waveform command acts on, applies the command to their settings and
 * reports the matching menu state. The same target list serves ApplyWaveformCommand and
 * GetWaveformMenuState, and its order matters, since the first target decides which way a toggle
 * goes. Two helpers convert between zoom steps, stored heights and row heights.
 */
#include "ui/timelinecore/WaveformMenu.h"

#include <algorithm>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ModelInterfaces.h"

namespace qc::timeline {

bool CarriesWaveform(const CBaseObject* o) {
    return o && (o->IsClassId(kClassVideo) || o->IsClassId(kClassAudio) ||
                 o->HasKindFlag(kObjAudioEffect | kObjAudioVisualisation));
}

// Layers come before objects, each once and in reverse order of discovery: a on layer 1 and b on
// layer 2 give layer 2, layer 1, a, b. A toggle therefore follows a layer's value when there is
// one.
std::vector<CBaseObject*> CollectWaveformTargets(const std::vector<CBaseObject*>& selected,
                                                 IObjectsContainer* container) {
    std::vector<CBaseObject*> objects, layers;
    for (CBaseObject* o : selected) {
        if (!CarriesWaveform(o) || std::find(objects.begin(), objects.end(), o) != objects.end())
            continue;
        objects.push_back(o);
        CLayerObject* layer = container ? container->GetLayerOfObject(o) : nullptr;
        if (layer && std::find(layers.begin(), layers.end(), layer) == layers.end())
            layers.insert(layers.begin(), layer);
    }
    layers.insert(layers.end(), objects.begin(), objects.end());
    return layers;
}

// Inverse of the fixed branch in WaveformRowHeight: zoom 2 gives 250, which adds 32 to the base
// there.
int WaveformZoomHeight(int zoom) {
    return zoom * 16 * 1000 / 128;
}

int WaveformRowHeight(const CBaseObject* o) {
    const int base = o->IsClassId(kClassVideo) ? 30 : 20;
    const WaveformSettings& w = o->GetWaveform();
    if (w.Fixed)
        return w.Height * 128 / 1000 + base;
    // The clamp keeps the divisor at 200 or more, so a row grows to five times its base at most;
    // height 500 doubles it.
    return base * 1000 / (1000 - std::clamp(w.Height, 0, 800));
}

bool ApplyWaveformCommand(unsigned id, const std::vector<CBaseObject*>& targets,
                          bool (*makePeaks)(CBaseObject*, void*), void* context) {
    if (id < kWaveShow || id > kWaveHeightMode)
        return false;
    // An empty list still counts as handled; false is kept for ids outside the range.
    if (targets.empty())
        return true;
    switch (id) {
    case kWaveShow:
        for (CBaseObject* t : targets) {
            t->GetWaveform().Show = 1;
            // Show is already set when makePeaks runs and is taken back if that fails. Layers are
            // skipped and stay shown.
            if (makePeaks && !t->IsClassId(kClassLayer) && !makePeaks(t, context))
                t->GetWaveform().Show = 0;
        }
        break;
    case kWaveHide:
        for (CBaseObject* t : targets)
            t->GetWaveform().Show = 0;
        break;
    case kWavePower: {
        // Read once before the loop, so targets with mixed values all end up equal.
        const int power = targets.front()->GetWaveform().Power ? 0 : 1;
        for (CBaseObject* t : targets)
            t->GetWaveform().Power = power;
        break;
    }
    case kWaveSource:
    case kWaveResult: {
        const int source = id == kWaveSource ? 1 : 0;
        for (CBaseObject* t : targets)
            if (t->GetWaveform().Mode != source) {
                t->GetWaveform().Mode = source;
                t->ResetWaveformState();
                t->RefreshWaveform();
            }
        break;
    }
    case kWaveHeightMode: {
        const int fixed = targets.front()->GetWaveform().Fixed ? 0 : 1;
        for (CBaseObject* t : targets)
            t->GetWaveform().Fixed = fixed;
        break;
    }
    default:
        for (CBaseObject* t : targets)
            t->GetWaveform().Size = int(id - kWaveZoom1) + 1;
        break;
    }
    return true;
}

WaveformMenuState GetWaveformMenuState(unsigned id, const std::vector<CBaseObject*>& targets) {
    WaveformMenuState s;
    s.enabled = !targets.empty();
    const auto all = [&](auto pred) {
        // The empty test is needed because all_of is true for an empty range, which would check
        // items without targets.
        return !targets.empty() && std::all_of(targets.begin(), targets.end(), [&](CBaseObject* t) {
            return pred(t->GetWaveform());
        });
    };
    switch (id) {
    case kWaveShow:
        s.checked = all([](const WaveformSettings& w) { return w.Show != 0; });
        break;
    case kWaveHide:
        s.checked = all([](const WaveformSettings& w) { return w.Show == 0; });
        break;
    case kWavePower:
        s.checked = all([](const WaveformSettings& w) { return w.Power != 0; });
        break;
    case kWaveSource:
        s.checked = all([](const WaveformSettings& w) { return w.Mode == 1; });
        break;
    case kWaveResult:
        s.checked = all([](const WaveformSettings& w) { return w.Mode == 0; });
        break;
    case kWaveHeightMode:
        s.checked = all([](const WaveformSettings& w) { return w.Fixed != 0; });
        break;
    case kWaveFixedHeight: {
        if (targets.empty())
            break;
        int height = targets.front()->GetWaveform().Height;
        // Differing heights fall back to 250, slider position 25; once there, the value can't
        // change again.
        for (CBaseObject* t : targets)
            if (t->GetWaveform().Height != height)
                height = 250;
        s.sliderPos = height / 10;
        break;
    }
    default:
        break;
    }
    return s;
}

} // namespace qc::timeline

#pragma once
// CAudioAbstractionObject (class 40): the visualisation that draws abstract, music-driven
// animations from a library of presets. The object chooses the preset, feeds a visualisation
// renderer one block of stereo audio per frame and takes back the finished picture. The preset
// library ("presets.xml" in the presets folder) is loaded once by the application settings.

#include <string>
#include <vector>

#include "objects/visualization/AudioVisualizationBaseObject.h"
#include "platform/media/core/PropertyBag.h"

extern const FMTID FMTID_AudioAbstraction; // {5CC2CA22-4DEE-4747-B39C-B71CC22EC344}

namespace qc::visualization {

struct AbstractionPreset {
    std::string Title;
    std::string Path; // relative to the presets folder
    std::string Hash;
};
struct AbstractionPresetGroup {
    std::string Title;
    std::vector<AbstractionPreset> Presets;
};
struct AbstractionPresetLibrary {
    std::string Folder;
    std::vector<AbstractionPresetGroup> Groups;
    bool Available() const { return !Groups.empty(); }
};

// The program's preset library (empty until the settings load it).
const AbstractionPresetLibrary& GetAbstractionPresets();
void SetAbstractionPresets(AbstractionPresetLibrary library);
// The library a loaded "presets.xml" document describes ("PresetsGroup" lists with "Title" and
// "PresetProperties" of "Title", "Path", "Hash"); empty without a document.
AbstractionPresetLibrary PresetsFromDocument(media::IPropertyBag* document,
                                             const std::string& folder);

// A render side rounded down to a multiple of 32, at least 32 and at most 4096.
std::int32_t RoundRenderSide(double side);
constexpr std::int32_t PresetValue(int group, int index) {
    return std::int32_t(group) * 65536 + index;
}
// Bytes of stereo 16-bit audio handed to the renderer each frame (576 samples).
constexpr std::int32_t kAbstractionBlockFrames = 576;
constexpr std::int32_t kAbstractionBlockBytes = kAbstractionBlockFrames * 4;

// The visualisation renderer the media layer makes by this class id.
inline constexpr CLSID CLSID_AudioAbstractionRenderer{
    0x641312ED, 0x4F77, 0x4BD5, {0xB8, 0xEF, 0xD0, 0xBF, 0x28, 0x35, 0xE5, 0x11}};

} // namespace qc::visualization

class CAudioAbstractionObject : public CAudioVisualizationBaseObject {
public:
    static const ObjectClass kClass;
    CAudioAbstractionObject();
    ~CAudioAbstractionObject() override;

    const char* GetRuntimeClassName() const override { return "CAudioAbstractionObject"; }
    bool IsKindOf(std::string_view className) const override;
    CDrawableObject* Clone(int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    using CAudioVisualizationBaseObject::Load;
    using CAudioVisualizationBaseObject::Save;
    void CollectUsedFeatures(int type, std::uint64_t* features, int flags) override;
    void ResetWaveformState() override;
    int OnPropertyChanged(PropertyChange& change) override;

    void UpdateRenderSize(std::int32_t width, std::int32_t height) override;
    void ReleaseRenderer() override;
    void InitRender() override;
    bool Render(double t, CBufferedImage& frame, bool& hasAlpha) override;

    void FillPresetsList(int group);
    // "Set the same size as the object has".
    void SetSameSizeAsObject();
    std::int32_t GetPresetValue() const;
    void SetPresetValue(std::int32_t value);
    // The preset file the preset value names, or empty (none, or a path leaving the folder).
    std::string GetPresetFile() const;
    // Times InitRender could not get a renderer (tests see the retries).
    int GetRendererFailures() const { return m_RendererFailures; }

private:
    media::Ref<media::Object> m_Visualizer;
    media::Ref<media::Object> m_AudioFormat;
    int m_RendererFailures = 0;
};

#pragma once
// The background remover (1405): makes the background of its object's picture transparent, keyed
// by the main key colour and any number of extra key colours, by every pixel of a mask image from
// the resource library, or by an HSL range around the key colour with contrast reduction and up
// to six post-filter stages on the mask. This part holds the settings: the parameters, the extra
// colours ("Color<n>Settings", listed by "ColorsVar"), the mask image in resource slot 0 and the
// tables prepared from it, saving, loading and copying. The constant rows are declared once and
// read as one values struct at a frame.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"
#include "pixel/chroma/HslChromaKey.h"

class CObjectFactory;
class CParameterVar;

class CBackgroundRemoverEffect2
    : public CEffectMember<CBackgroundRemoverEffect2, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CBackgroundRemoverEffect2";
    static const ObjectClass kClass;
    enum KeyMode { kByColors = 0, kByMask = 1, kByHsl = 3 };
    static constexpr int kStages = 6;

    CBackgroundRemoverEffect2();
    ~CBackgroundRemoverEffect2() override;

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    // Reads the mask image's "ObjectID" after the base's sections; always true.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    // Writes "ObjectID" (-1 without a mask image) before the base's sections.
    bool Save(CStorageWriter& storage, CSaveContext* context) override;

    // Slot 0 is the mask image; the object base's slots follow.
    int GetResourceCount() const override { return CAdjustmentsEffect::GetResourceCount() + 1; }
    ResourceRef GetResource(int index) const override;
    // Slot 0: drops the output and both mask tables; an image resource (or none) becomes the mask
    // image, another kind clears it and answers false.
    bool SetResource(int index, const ResourceRef& resource) override;
    // Also drops the key cache of the kernel record.
    void InvalidateCache(bool withChildren = false) override;
    // "ColorsVar" entries "...Settings": an extra key colour under the named parent.
    std::unique_ptr<CBaseParameter> CreateDynamicParameter(const std::string& variableKey,
                                                           const std::string& categoryKey,
                                                           const std::string& name) override;

    // Keys the incoming picture into the own image, unless the effect is applied to the source.
    void DrawAdjustments(CBufferedImage& source) override;
    // Applied to the source: keys the source frame and hands the result to `destination`.
    void PrepareSourceImage(CBufferedImage* source, CBufferedImage* destination) override;
    // Keys `input` into the own image at the size (1/4096 pixel) by the key colours.
    void RemoveBackground(CBufferedImage& input, std::int32_t width, std::int32_t height);

    // The values of the declared rows at an effect-local frame, as stored.
    struct Values {
        std::int32_t mode = 0, output = 0, kernel = 1;
        bool adaptive = false;
        std::uint32_t key = 0x00FF00u;
        double hueDelta = 0, hueDeltaMax = 0, lightnessDelta = 0, lightnessDeltaMax = 0,
               saturationDelta = 0, saturationDeltaMax = 0, reduceContrast = 0;
        std::int32_t stageType[kStages] = {};
        double stageLevel[kStages][4] = {}; // maximize, minimize, median, blur
        double stageOrder[kStages] = {};
        double minY = 0, minU = 0, minV = 0, maxY = 0, maxU = 0, maxV = 0, similarity = 0,
               blend = 0;
    };
    Values ValuesAt(int frame) const;

    // The keying values at an effect-local frame.
    struct KeySettings {
        std::uint32_t key = 0x00FF00; // red in the low byte
        std::vector<std::uint32_t> extra;
        std::int32_t minY = 0, minU = 0, minV = 0, maxY = 255, maxU = 255, maxV = 255;
        float similarity = 10, blend = 0;
        bool adaptive = false;
        std::int32_t kernel = 1;
    };
    KeySettings SettingsAt(int frame) const;

    // Grid rows: whether the row of a parameter key is shown for the current "Mode" and stage
    // types, and whether it is read-only ("AddaptiveAlfa" off locks the soft-edge rows).
    bool IsRowShown(const std::string& key) const;
    bool IsRowReadOnly(const std::string& key) const;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    using CAdjustmentsEffect::OnPropertyChanged;
    // A changed "Mode", "MaskResizeFactor" or "ResizeMode" frees the mask tables; a changed key
    // colour or mode drops the key cache; "AddColor" adds an extra colour and "Reset to
    // defaults" resets the HSL settings and stages. True when the grid must be filled again.
    bool OnPropertyChanged(CBaseParameter* item) override;
    // Records the pressed in-place button for the parameter step.
    int OnPropertyChanged(PropertyChange& change) override;
    // The edit of an in-place button: "Browse" (1002) on "Image", the remove button of an extra
    // colour (1005 + 3 (n - 1) for colour n).
    bool OnInplaceButton(CBaseParameter* item, int buttonId);
    // "OutputMode", the HSL ranges, "ReduceContrast" and every stage back to their defaults.
    void ResetHslToDefaults();

    // The post-filter stages sorted by their order (equal orders keep the stage number order).
    struct Stage {
        int index = 0, order = 0, type = -1, level = 0;
    };
    std::vector<Stage> StagesAt(int frame) const;

    // Extra key colours.
    // Appends "Color<n+1>Settings" before "ColorsVar" and lists it; the new parameter.
    CBaseParameter* AddKeyColor(std::uint32_t colour = 0x00FF00);
    // Removes the extra colour at a list index (0-based); false past the end.
    bool RemoveKeyColor(std::size_t index);
    void RemoveAllKeyColors();
    // Renumbers the extra colours 1, 2, ... in list order and refills the list and "ColorsVar".
    void RebuildColorKeyList();
    const std::vector<CBaseParameter*>& KeyColors() const { return m_KeyColors; }
    CParameterVar* ColorsVar() const { return m_ColorsVar; }

    // The mask image (null when none) and the freeing of the tables prepared from it.
    const ResourceRef& MaskImage() const { return m_Mask; }
    void FreeMaskTables();

    // The parameter of a stage (0..5) by its name without the number ("MaximizeLevel").
    CBaseParameter* StageParameter(int stage, const char* name) const;

    // Builds the mask key tables from the mask picture shrunk by "MaskResizeFactor" (below 1
    // counts as 1) with "ResizeMode": one V, U, Y, A entry per pixel, and with floats the Y, U, V
    // triples. False (tables freed) without a picture or on allocation failure.
    bool PrepareMaskColors(bool wantFloats);
    // The size of the prepared table (0 × 0 when none).
    std::pair<std::int32_t, std::int32_t> MaskTableSize() const;

protected:
    // The mask image's picture in memory, or null (an image resource whose picture is present).
    virtual CBufferedImage* MaskPicture();

    // Tables prepared from the mask image; freed whenever the mask, its factor or mode change.
    struct MaskTables {
        std::vector<std::uint32_t> cpuEntries; // V, U, Y, A bytes
        std::vector<float> gpuEntries;         // Y, U, V triples
        std::int32_t width = 0, height = 0;
    };
    std::shared_ptr<const MaskTables> TakeMaskTables() const;
    void StoreMaskTables(std::shared_ptr<const MaskTables> tables);

    std::string m_RemoverShader, m_HslShader;

private:
    void ApplyGridRules();
    int m_PressedButton = 0;
    std::optional<std::int32_t> m_ImageBefore;
    // The HSL key with its post-filter stages on the CPU, w × h whole pixels.
    void RemoveBackgroundByHsl(CBufferedImage& input, std::int32_t w, std::int32_t h);
    // The key's bounds and the values of one frame the device pass needs.
    struct HslDeviceKey {
        qc::pixel::HslKeyBounds bounds;
        int reduce, out;
        double zoom;
    };
    // The HSL key and its stages as one GL job; false when the device did not draw (the caller
    // keys on the CPU).
    bool RemoveBackgroundByHslOnGpu(CBufferedImage& input, const HslDeviceKey& key,
                                    const std::vector<Stage>& stages);
    // The device pass; false when it did not draw (the caller keys on the CPU).
    bool RemoveBackgroundOnGpu(CBufferedImage& input, const KeySettings& s, bool minFlag);
    // A failed device pass keys by the key colours on the CPU for that frame.
    bool m_GpuFellBack = false;
    std::string m_MaskDataName;

private:
    std::vector<CBaseParameter*> m_KeyColors;
    CParameterVar* m_ColorsVar = nullptr;
    ResourceRef m_Mask;
    mutable std::mutex m_TablesLock;
    std::shared_ptr<const MaskTables> m_Tables;
};

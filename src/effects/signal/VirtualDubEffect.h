#pragma once
// The VirtualDub filter effect (1608): runs a VirtualDub video filter on the parent's picture
// frame by frame. The filter is chosen among the user's imported presets (the application's list,
// effects/vdub/VDFilterPresets.h) and found again after loading only by its key ("CurrentMD5"):
// a project never names a module file, so opening one never loads a module. The effect owns one
// filter instance (created lazily, re-initialised when the input size changes), keeps the filter's
// configuration script (at most 512 bytes) in the project, and offers the filter's own dialog, a
// reset and the import of modules as presets.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "effects/vdub/VDPlugin.h"
#include "model/objectbase/EffectMember.h"
#include "pixel/image/BufferedImage.h"

class CParameterEnum;

// What the effect asks of the windows: the file dialog of the import, the message boxes, the
// properties window and the main window. Installed by the user interface; the default chooses
// nothing and answers Cancel.
class IVirtualDubServices {
public:
    virtual ~IVirtualDubServices() = default;
    // The open-file dialog (several files, each must exist) with the filter text; none when
    // cancelled.
    virtual std::optional<std::vector<std::string>> ChooseModuleFiles(const std::string& filter);
    virtual int MessageBoxId(int id, unsigned flags);
    // Whether the properties window shows a VirtualDub effect, and its refresh ("-2": keep the
    // current mode).
    virtual bool PropertiesShowVirtualDubEffect() { return false; }
    virtual void UpdatePropertiesWindow(int /*mode*/) {}
    // The main window disabled while a filter's dialog is open.
    virtual void EnableMainWindow(bool /*enable*/) {}
};
IVirtualDubServices& GetVirtualDubServices();
void SetVirtualDubServices(IVirtualDubServices* services); // null: the default again

class CVirtualDubEffect : public CEffectMember<CVirtualDubEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CVirtualDubEffect";
    static const ObjectClass kClass;
    static constexpr std::size_t kConfigSize = 1024;
    CVirtualDubEffect();
    ~CVirtualDubEffect() override;

    using CBaseEffect::Load;
    // The adjustment base's load, then "CurrentMD5", "ConfigBufferExist" and "ConfigBuffer" of the
    // effect's section; the preset with that key becomes "Filter" (-1 when none has it).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    // The base's copy; from another VirtualDub effect (flags 0 or with bit 4) also its key and
    // configuration.
    void Copy(const CDiagramEntity* source, int flags) override;
    void InvalidateCache(bool withChildren = false) override;
    void ResetRuntimeState() override { ReloadFilter(); }
    void ScaleTimings(int, int) override { ReloadFilter(); }
    void CollectUsedFeatures(int type, std::uint64_t* features, int flags) override;
    void ReloadChangedResources(int flags) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // Creates or re-initialises the filter (useInput: the kernel's source size, else that size
    // when known or 1024 x 768; keep: reuse the existing instance).
    bool LoadFilter(bool useInput, bool keep);
    void ReloadFilter() { (void)LoadFilter(true, true); }
    void UnloadFilter();
    // The effect's configuration (or the preset's) handed to the instance: 1 when one was.
    int ApplyConfiguration(vdPluginsLib::CVDPlugin& host);

    // The preview callback of a filter's dialog: the effect being configured redraws from here.
    static void RedrawConfiguringEffect();
    // The effect whose filter dialog is open (null when none).
    static CVirtualDubEffect* ConfiguringEffect();

    // Imports modules chosen in the file dialog as presets (the modules are copied into the
    // "VirtualDub" folder). filter (when given) gets an item per new preset; outKey the first new
    // preset's key when one file was chosen. False when the dialog was cancelled.
    static bool ImportVirtualDubFilters(CParameterEnum* filter, bool refresh, std::string* outKey);

    const std::string& CurrentKey() const { return m_CurrentKey; }
    bool HasConfiguration() const { return m_ConfigFlag != 0; }
    // The configuration text (the first 512 bytes of the buffer).
    std::string ConfigurationText() const;
    void SetConfigurationText(const std::string& text);
    bool HasInstance() const { return m_Host != nullptr; }
    const vdPluginsLib::CVDPlugin* Instance() const { return m_Host.get(); }
    const vdPluginsLib::VDFrameFormat& FrameFormat() const { return m_Format; }
    // The index of the selected preset ("Filter"), -1 none.
    int FilterIndex() const;
    // The rows the grid hides (key: hidden): the filter's rows while the current key names no
    // preset, "Plugin use transparency" also while "Fill alfa channel" is on.
    std::map<std::string, bool> RowsHidden() const;

    // The effect's rows as they are read (the filter's index, the two switches).
    struct Values {
        std::int32_t filter = -1;
        bool fillAlpha = false, useTransparency = false;
    };

private:
    // The parameters of the effect's declared rows.
    CParameterEnum* FilterRow() const;
    CBaseParameter* Row(const qc::params::ParamDeclaration& row) const;
    void SelectPresetByKey();
    void ShowKeyedRows(bool shown);
    void ClearConfiguration();

    std::string m_CurrentKey;
    std::int32_t m_ConfigFlag = 0;
    std::array<char, kConfigSize> m_Config{};
    std::unique_ptr<vdPluginsLib::CVDPlugin> m_Host;
    bool m_Started = false;
    vdPluginsLib::VDFrameFormat m_Format;
    vdPluginsLib::VDParameterFlags m_Flags;
    CBufferedImage m_Previous;
};

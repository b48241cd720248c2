/*
 * Runs a VirtualDub filter on a picture and ties the chosen filter and its script to the project.
 * The stored key is turned into the "Filter" index by SelectPresetByKey, and FilterIndex leads
 * from there to the preset and its module. LoadFilter prepares and starts the instance in m_Host,
 * after which m_Format holds the sizes and frame buffers that DrawAdjustments fills and reads
 * around RunFrame. Choosing another filter or resetting drops both instance and script, and the
 * next draw loads afresh. While the filter's dialog is open, g_configuring lets its callback find
 * the effect to redraw.
 */
#include "effects/signal/VirtualDubEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/fsutil/Paths.h"
#include "base/objectkinds/ObjectKinds.h"
#include "effects/vdub/VDFilterPresets.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

using vdPluginsLib::CVDPlugin;
using vdPluginsLib::GetVDFilterPresets;
using vdPluginsLib::VDFilterPreset;

namespace {

const FMTID kSection = {
    0x3B399480, 0x77ED, 0x49C5, {0x91, 0xEA, 0x75, 0xE8, 0x42, 0x9F, 0x54, 0x3C}};

// The script uses just this first part of m_Config. Writers keep its last byte 0, so a stored text
// has at most kTextBytes - 1 characters.
constexpr std::size_t kTextBytes = vdPluginsLib::kConfigTextBytes;
constexpr unsigned kMessageFlags = 513;

// The fallback lets GetVirtualDubServices return a reference at any time. An installed object is
// not owned here and must stay alive until it is replaced.
IVirtualDubServices g_defaultServices;
IVirtualDubServices* g_services = nullptr;
// The effect whose filter dialog is open, held for the dialog's duration.
std::mutex g_configuringLock;
ObjectRef g_configuring;

// Without a project, or with a rate that is zero, negative or not finite, 25 is used.
// DrawAdjustments divides by this value, so it must stay above zero.
double ProjectRate(const CBaseObject& effect) {
    const IProject* project = effect.GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    return std::isfinite(fps) && fps > 0 ? fps : 25.0;
}

// The position counts from 1, while the item's value is the preset index from 0: index 0 with the
// name "Blur" reads "1. Blur".
std::string ItemCaption(int position, const std::string& name) {
    return qc::text::Format("%i. %s", position, name.c_str());
}

using namespace qc::params;

// clang-format off
constexpr ParamDeclaration kVirtualDub[] = {
    Category("VirtualDubSettings").Texts(28770, "VirtualDub filter settings"),
    Choice("Filter", -1).Texts(28771, "Filter").Into<&CVirtualDubEffect::Values::filter>(),
    Switch("FillAlfaChannel", true).Texts(28772, "Fill alfa channel")
        .Into<&CVirtualDubEffect::Values::fillAlpha>(),
    Switch("UseTransperency", false).Texts(28773, "Plugin use transparency")
        .Into<&CVirtualDubEffect::Values::useTransparency>(),
    Button("VDConfigure", 1).Texts(28774, "Configure plugin..."),
    Button("VDReset", 1).Texts(28775, "Reset plugin..."),
};
// clang-format on
constexpr const ParamDeclaration& kFilterRow = RowOf(kVirtualDub, "Filter");
constexpr const ParamDeclaration& kFillAlphaRow = RowOf(kVirtualDub, "FillAlfaChannel");
constexpr const ParamDeclaration& kTransparencyRow = RowOf(kVirtualDub, "UseTransperency");
constexpr const ParamDeclaration& kConfigureRow = RowOf(kVirtualDub, "VDConfigure");
constexpr const ParamDeclaration& kResetRow = RowOf(kVirtualDub, "VDReset");

} // namespace

std::optional<std::vector<std::string>> IVirtualDubServices::ChooseModuleFiles(const std::string&) {
    return std::nullopt;
}
int IVirtualDubServices::MessageBoxId(int id, unsigned flags) {
    return GetObjectGridServices().MessageBoxId(id, flags);
}
IVirtualDubServices& GetVirtualDubServices() {
    return g_services ? *g_services : g_defaultServices;
}
void SetVirtualDubServices(IVirtualDubServices* services) {
    g_services = services;
}

// ---- construction -------------------------------------------------------------------------------

const ObjectClass CVirtualDubEffect::kClass{.id = 1608,
                                            .name = "CVirtualDubEffect",
                                            .kind = {.flags = 0x100A,
                                                     .command = 35208,
                                                     .nameString = 28779,
                                                     .name = "VirtualDub",
                                                     .icon = 7,
                                                     .color1 = 0xFAE682,
                                                     .order = 105},
                                            .placement = EffectPlacement::Whole};

CVirtualDubEffect::CVirtualDubEffect() {
    InitClass(kClass);
    DeclareParameters(kVirtualDub);
}

// Callers use the result without a null check, so the "Filter" row must stay an enum parameter.
CParameterEnum* CVirtualDubEffect::FilterRow() const {
    return dynamic_cast<CParameterEnum*>(Declared(kFilterRow));
}

CBaseParameter* CVirtualDubEffect::Row(const qc::params::ParamDeclaration& row) const {
    return Declared(row);
}

CVirtualDubEffect::~CVirtualDubEffect() {
    UnloadFilter();
}

// The list of presets is shared and can change under a stored index. An index outside it counts as
// no selection: with 3 presets, 3 gives -1.
int CVirtualDubEffect::FilterIndex() const {
    const int i = EvaluateDeclared<Values>(kVirtualDub, 0).filter;
    return i >= 0 && i < GetVDFilterPresets().GetCount() ? i : -1;
}

std::string CVirtualDubEffect::ConfigurationText() const {
    return std::string(m_Config.data(), strnlen(m_Config.data(), kTextBytes));
}

// Longer text is cut to kTextBytes - 1 bytes, and the zero fill before the copy supplies the
// terminator. Even an empty text sets the flag and so counts as a configuration.
void CVirtualDubEffect::SetConfigurationText(const std::string& text) {
    std::fill(m_Config.begin(), m_Config.begin() + kTextBytes, 0);
    std::memcpy(m_Config.data(), text.data(), std::min(text.size(), kTextBytes - 1));
    m_ConfigFlag = 1;
}

// With the flag at 0, ApplyConfiguration turns to the preset's script at the next load.
void CVirtualDubEffect::ClearConfiguration() {
    std::fill(m_Config.begin(), m_Config.begin() + kTextBytes, 0);
    m_ConfigFlag = 0;
}

// ---- persistence --------------------------------------------------------------------------------

void CVirtualDubEffect::SelectPresetByKey() {
    const int index = GetVDFilterPresets().FindByKey(m_CurrentKey);
    // FilterIndex reads this value at time 0. The grid item is updated separately below, and a key
    // that is not found is written as the index FindByKey returned.
    FilterRow()->SetKeyValue(0, std::int32_t(index));
    SetParamItemEnumValue(FilterRow(), index);
}

bool CVirtualDubEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kSection);
    // The old state is cleared before reading, so a project without this section does not keep the
    // key or script of an earlier load.
    m_CurrentKey.clear();
    ClearConfiguration();
    if (!section.IsPropertiesFailed()) {
        (void)section.ReadStringDef("CurrentMD5", &m_CurrentKey);
        std::int32_t exists = 0;
        (void)section.ReadIntDef("ConfigBufferExist", &exists, 0);
        if (exists) {
            m_ConfigFlag = exists;
            // An unreadable blob leaves an empty text while the flag stays set.
            if (!section.ReadBlobFixed("ConfigBuffer", m_Config.data(), kTextBytes))
                std::fill(m_Config.begin(), m_Config.begin() + kTextBytes, 0);
            // The bytes come from storage and may lack a terminator, so one is forced here.
            m_Config[kTextBytes - 1] = 0;
        }
        section.CloseProperties();
    }
    // The base may have loaded a "Filter" index from a time when the list was different. The key
    // decides, so this must run after both reads.
    SelectPresetByKey();
    return true;
}

bool CVirtualDubEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kSection);
    if (!section.IsPropertiesFailed()) {
        section.UpdatePropertiesResult(section.WriteStringNonEmpty("CurrentMD5", m_CurrentKey));
        section.UpdatePropertiesResult(section.WriteIntDef("ConfigBufferExist", m_ConfigFlag, 0));
        // The blob is written under the same condition by which Load reads it, and at its full
        // fixed size whatever the length of the text.
        if (m_ConfigFlag)
            section.UpdatePropertiesResult(
                section.WriteBlob("ConfigBuffer", m_Config.data(), kTextBytes));
    }
    // The base is saved even when the section could not be created, and its result is passed
    // through the section before the section is closed.
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void CVirtualDubEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CVirtualDubEffect*>(source);
    // Flags 0, 4 or 6 copy the settings, while 2 alone does not. The instance, its format and the
    // previous frame stay with their own effect in either case.
    if (!other || other == this || !(flags == 0 || (flags & 4)))
        return;
    m_CurrentKey = other->m_CurrentKey;
    m_ConfigFlag = other->m_ConfigFlag;
    m_Config = other->m_Config;
}

// ---- lifecycle hooks ----------------------------------------------------------------------------

void CVirtualDubEffect::InvalidateCache(bool withChildren) {
    CAdjustmentsEffect::InvalidateCache(withChildren);
    // A kept frame from before the change would mislead a filter that compares neighbouring
    // frames. The next draw creates the image again if the filter needs it.
    m_Previous.Release();
}

void CVirtualDubEffect::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    // Reloading only prepares an existing instance again. Without one, LoadFilter returns at once,
    // so collecting features does not load a module.
    ReloadFilter();
    CAdjustmentsEffect::CollectUsedFeatures(type, features, flags);
}

void CVirtualDubEffect::ReloadChangedResources(int flags) {
    ReloadFilter();
    CAdjustmentsEffect::ReloadChangedResources(flags);
}

bool CVirtualDubEffect::IsAnimatedAt(int time) const {
    // The filter receives the frame number and time, so its output may change even over a still
    // picture. While visible, the effect therefore counts as animated at any time.
    return IsVisible() ? true : CAdjustmentsEffect::IsAnimatedAt(time);
}

// ---- the filter instance ------------------------------------------------------------------------

void CVirtualDubEffect::UnloadFilter() {
    if (!m_Host)
        return;
    // StartFilter(0) ends what StartFilter(1) began and must come before the host is destroyed.
    // m_Started keeps it from being sent to a filter that was not started.
    if (m_Started)
        (void)m_Host->StartFilter(0);
    m_Host.reset();
    m_Started = false;
}

// The effect's own script goes first. If there is none, or the filter rejects it, the preset's
// script is copied over m_Config and becomes the effect's own. The return value 1 tells LoadFilter
// that the output format may have changed; it does not prove that the preset's script was
// accepted.
int CVirtualDubEffect::ApplyConfiguration(CVDPlugin& host) {
    if (m_ConfigFlag && host.ApplyConfigScript(ConfigurationText().c_str()) == 0)
        return 1;
    const std::optional<VDFilterPreset> preset = GetVDFilterPresets().Get(FilterIndex());
    if (!preset || !preset->hasConfig)
        return 0;
    std::fill(m_Config.begin(), m_Config.begin() + kTextBytes, 0);
    // This copies a fixed number of bytes, so the preset's buffer must hold at least kTextBytes.
    std::memcpy(m_Config.data(), preset->config.data(), kTextBytes);
    m_Config[kTextBytes - 1] = 0;
    (void)host.ApplyConfigScript(ConfigurationText().c_str());
    m_ConfigFlag = 1;
    return 1;
}

bool CVirtualDubEffect::LoadFilter(bool useInput, bool keep) {
    if (!keep)
        UnloadFilter();
    if (keep && !m_Host)
        return false;
    const std::optional<VDFilterPreset> preset = GetVDFilterPresets().Get(FilterIndex());
    if (!preset)
        return false;
    std::unique_ptr<CVDPlugin> host;
    if (keep) {
        // From here the instance belongs to the local pointer. If a later step fails, it is
        // destroyed and m_Host stays empty, so the next draw starts with a full load instead of
        // using a half-prepared filter.
        host = std::move(m_Host);
        // A running filter is stopped before it is prepared for another frame size.
        if (m_Started)
            (void)host->StartFilter(0);
        m_Started = false;
    } else {
        // Only the user's imported modules are loaded, never a file named elsewhere.
        if (!vdPluginsLib::IsInVirtualDubFolder(preset->path))
            return false;
        host = std::make_unique<CVDPlugin>();
        int version = 0;
        if (host->LoadModule(preset->path, &version, false) != 0)
            return false;
    }
    vdPluginsLib::VDFrameFormat f;
    f.parentWindow = 0; // the desktop
    // The rate is passed multiplied by 1001: 25 becomes 25025, and 30000/1001 (about 29.97)
    // becomes exactly 30000.
    f.outputRate = f.sourceRate = std::int32_t(std::lround(ProjectRate(*this) * 1001));
    const auto& view = KernelContext().source;
    int w = view.width, h = view.height;
    // The substitute size serves loads made before a picture has been seen, as when the dialog is
    // opened first. With useInput the kernel's size is taken as it is.
    if (!useInput && (w <= 0 || h <= 0)) {
        w = 1024;
        h = 768;
    }
    f.inputWidth = f.outputWidth = w;
    f.inputHeight = f.outputHeight = h;
    // Pixels take 4 bytes and rows have no padding: a width of 640 gives a pitch of 2560.
    f.inputPitch = f.outputPitch = w * 4;
    m_Format = f;
    if (host->PrepareFilter(&m_Flags, &m_Format, preset->index) != 0)
        return false;
    // A script can change the size a filter puts out. The output is set back to the input's size
    // and the filter is asked again, and this must happen before the filter starts.
    if (ApplyConfiguration(*host) == 1) {
        m_Format.outputWidth = m_Format.inputWidth;
        m_Format.outputHeight = m_Format.inputHeight;
        m_Format.outputPitch = m_Format.inputPitch;
        int changed = 0;
        (void)host->UpdateOutputFormat(&m_Format, &changed);
    }
    if (host->StartFilter(1) != 0)
        return false;
    // This is the only place where m_Host receives an instance, after the preparation and the
    // start have succeeded. A non-null m_Host therefore stands for a started filter.
    m_Host = std::move(host);
    m_Started = true;
    return true;
}

// ---- rendering ----------------------------------------------------------------------------------

void CVirtualDubEffect::DrawAdjustments(CBufferedImage& source) {
    // Each early exit releases this image, so that the result of an earlier frame is not shown in
    // place of the current one.
    CBufferedImage& own = GetBufferedImage();
    if (FilterIndex() < 0) {
        own.Release();
        return;
    }
    std::uint8_t* in = source.GetBits();
    const int inW = source.Width(), inH = source.Height();
    if (!in || inW <= 0 || inH <= 0) {
        own.Release();
        return;
    }
    bool ready = m_Host != nullptr || LoadFilter(true, false);
    // m_Format keeps the size the filter was prepared for. A different input would not fit its
    // buffers, so the instance is prepared again before any row is copied.
    if (ready && (inW != m_Format.inputWidth || inH != m_Format.inputHeight))
        ready = LoadFilter(true, true);
    if (!ready || !m_Format.input || !m_Format.output) {
        own.Release();
        return;
    }
    const int pitch = m_Format.inputPitch;
    // Rows are copied one by one because the two sides may differ in stride, and an image's stride
    // may be negative. The 64-bit product keeps the offset from overflowing on large pictures.
    auto copyRows = [](std::uint8_t* to, int toPitch, const std::uint8_t* from, int fromStride,
                       int width, int height) {
        for (int y = 0; y < height; ++y)
            std::memcpy(to + std::int64_t(y) * toPitch, from + std::int64_t(y) * fromStride,
                        std::size_t(width) * 4);
    };
    if (m_Flags.needsLastFrame && m_Format.last) {
        if (m_Previous.Width() != inW || m_Previous.Height() != inH)
            (void)source.CreateSameSizeImage(m_Previous, true);
        if (std::uint8_t* last = m_Previous.GetBits())
            copyRows(m_Format.last, pitch, last, m_Previous.Stride(), inW, inH);
        // The kept frame goes to the filter first and is replaced by the current input afterwards.
        // In the opposite order the filter would get the current picture as its last frame.
        if (std::uint8_t* keep = m_Previous.GetBits())
            copyRows(keep, m_Previous.Stride(), in, source.Stride(), inW, inH);
    }
    copyRows(m_Format.input, pitch, in, source.Stride(), inW, inH);

    PreparedPicture& result = Result();
    // The placement is changed before the allocation and the filter run, and both can fail. Their
    // exits put this copy back so that the picture is not left with a wrong size or position.
    const PreparedPicture saved = result;
    const int outW = m_Format.outputWidth, outH = m_Format.outputHeight;
    // Sizes and positions are fixed-point numbers with 4096 units to a pixel, so a width of 640 is
    // stored as 2621440.
    result.Width = outW * 4096;
    result.Height = outH * 4096;
    if (outW != inW || outH != inH) {
        // A larger or smaller output stays centred on the input. If 100 pixels become 140, X moves
        // by -(40 / 2) * 4096 = -81920, which is 20 pixels to the left.
        result.X = saved.X + std::int32_t(std::lround(-(outW - inW) / 2.0 * 4096));
        result.Y = saved.Y + std::int32_t(std::lround(-(outH - inH) / 2.0 * 4096));
    }
    if (!own.CreateIfNeeded(outW, outH, 32, false) || !own.GetBits()) {
        QC_LOG_ERROR("CVirtualDubEffect Image allocation fail");
        own.Release();
        result = saved;
        return;
    }
    const int frame = CurrentFrame();
    // The time follows from the frame and the project's rate: frame 50 at 25 frames per second is
    // 2000 ms.
    const std::int32_t ms = std::int32_t(std::lround(frame * 1000.0 / ProjectRate(*this)));
    if (m_Host->RunFrame({frame, ms, frame, ms}) != 0) {
        own.Release();
        result = saved;
        return;
    }
    std::uint8_t* out = own.GetBits();
    const int outPitch = m_Format.outputPitch;
    copyRows(out, own.Stride(), m_Format.output, outPitch, outW, outH);
    const int level = KernelContext().opacity8;
    // Blending needs an input pixel for each output pixel, so the level is applied only when the
    // sizes match. At level 64 the filter's colours weigh 64 and the source's 191.
    if (outW == inW && outH == inH && level < 255) {
        // Colours mixed by the level, the filter's alpha kept.
        const std::uint8_t a = std::uint8_t(std::clamp(level, 0, 255));
        // Each call gets a single row, so the step passed along is just the row's length and
        // negative strides need no special handling.
        for (int y = 0; y < outH; ++y) {
            std::uint8_t* row = out + std::int64_t(y) * own.Stride();
            const std::uint8_t* src = in + std::int64_t(y) * source.Stride();
            (void)qc::ipp::AlphaCompPlusAC4(row, outW * 4, a, src, outW * 4, std::uint8_t(255 - a),
                                            row, outW * 4, {outW, 1});
        }
    }
    // The switches are read at the current frame, after the blend. Filling alpha takes precedence
    // over plugin transparency; with both off, the result takes over the source's opaque flag.
    const Values v = EvaluateDeclared<Values>(kVirtualDub, frame);
    if (v.fillAlpha)
        (void)own.MakeOpaque();
    else
        own.SetOpaque(v.useTransparency ? false : source.IsOpaque());
}

// ---- grid ---------------------------------------------------------------------------------------

std::map<std::string, bool> CVirtualDubEffect::RowsHidden() const {
    // These conditions match those in ShowKeyedRows, which applies them to the grid itself. A
    // change to one needs the same change in the other.
    const bool shown = GetVDFilterPresets().FindByKey(m_CurrentKey) >= 0;
    return {{"VDConfigure", !shown},
            {"VDReset", !shown},
            {"FillAlfaChannel", !shown},
            {"UseTransperency", !shown || EvaluateDeclared<Values>(kVirtualDub, 0).fillAlpha}};
}

void CVirtualDubEffect::ShowKeyedRows(bool shown) {
    SetParameterItemHidden(Row(kConfigureRow), !shown);
    SetParameterItemHidden(Row(kResetRow), !shown);
    SetParameterItemHidden(Row(kFillAlphaRow), !shown);
    SetParameterItemHidden(Row(kTransparencyRow),
                           !shown || EvaluateDeclared<Values>(kVirtualDub, 0).fillAlpha);
}

void CVirtualDubEffect::FillPropertyGrid(const GridRefreshContext& context) {
    vdPluginsLib::CVDFilterPresets& presets = GetVDFilterPresets();
    const int count = presets.GetCount();
    // The list is shared, so an import made elsewhere leaves this row out of date. It is rebuilt
    // when the counts differ, and before the base fills the grid from it.
    if (FilterRow()->GetItemCount() != count) {
        FilterRow()->ClearItems();
        for (int i = 0; i < count; ++i)
            if (const auto p = presets.Get(i))
                FilterRow()->AddItem(ItemCaption(i + 1, p->name), i);
        const int index = presets.FindByKey(m_CurrentKey);
        // With presets present, an unknown key sets the row to the index FindByKey returned. With
        // an empty list and an unknown key, the row keeps its value.
        if (index >= 0 || count > 0)
            FilterRow()->SetKeyValue(0, std::int32_t(index));
    }
    CAdjustmentsEffect::FillPropertyGrid(context);
    ShowKeyedRows(presets.FindByKey(m_CurrentKey) >= 0);
    // The button needs a grid item to sit on. Its id 1002 is the one OnInplaceButton tests for.
    if (FilterRow()->GetGridItem())
        AddParamInplaceButton(FilterRow(), 1002, 20110, 114);
}

bool CVirtualDubEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    if (item == FilterRow()) {
        const auto preset = GetVDFilterPresets().Get(FilterIndex());
        // The key follows the new index, since the key is what gets saved. The old script was
        // written for another filter and is cleared below, which leaves the new preset's script to
        // be used at the next load.
        m_CurrentKey = preset ? preset->key : std::string();
        ShowKeyedRows(true);
        UnloadFilter();
        ClearConfiguration();
        InvalidateCache();
    } else if (item == Row(kFillAlphaRow)) {
        SetParameterItemHidden(Row(kTransparencyRow),
                               EvaluateDeclared<Values>(kVirtualDub, 0).fillAlpha);
    } else if (item == Row(kConfigureRow)) {
        IVirtualDubServices& services = GetVirtualDubServices();
        // The dialog can be opened before a frame has been drawn, so an instance is made here if
        // needed, with a substitute size when none is known.
        if (!m_Host)
            (void)LoadFilter(false, false);
        if (!m_Host || !m_Host->HasConfigDialog()) {
            (void)services.MessageBoxId(24111, kMessageFlags);
            return result;
        }
        services.EnableMainWindow(false);
        // Frames drawn for the dialog's preview are prepared on the calling thread.
        auto* container = dynamic_cast<CObjectsContainer*>(GetContainer());
        // The container's setting is remembered and put back after the dialog, because it may
        // already have been off.
        const bool parallel = container && container->IsPreparationAllowed();
        if (container)
            container->SetPreparationAllowed(false);
        (void)m_Host->ConnectEvents();
        m_Host->SetInitButtonHandler([](std::int32_t) {});
        m_Host->SetRedoHandler([](std::int32_t) { RedrawConfiguringEffect(); });
        m_Host->SetToggleHandler([](std::int32_t) {});
        {
            std::lock_guard<std::mutex> lock(g_configuringLock);
            // The reference keeps the effect alive during the dialog and makes it reachable for
            // the redo handler, which captures nothing itself.
            g_configuring = ObjectRef::Assign(this);
        }
        const int answer = m_Host->ShowConfigDialog();
        ObjectRef released;
        {
            std::lock_guard<std::mutex> lock(g_configuringLock);
            // The reference is moved out under the lock but dropped at the end of this branch. The
            // effect thus outlives the member accesses below, and its release does not happen
            // inside the lock.
            released = std::move(g_configuring);
        }
        m_Host->SetRedoHandler(nullptr);
        (void)m_Host->DisconnectEvents();
        if (container)
            container->SetPreparationAllowed(parallel);
        services.EnableMainWindow(true);
        char text[kTextBytes] = {};
        // The script is taken over only when the dialog answers 0 and the filter supplies one. It
        // is stored in the effect and also in the shared preset, so effects that later load this
        // preset without a script of their own start from it.
        if (answer == 0 && m_Host->GetConfigScript(text, int(kTextBytes))) {
            SetConfigurationText(text);
            if (const int index = FilterIndex(); index >= 0) {
                GetVDFilterPresets().SetConfiguration(index, text);
                GetVDFilterPresets().SaveCustomVDs();
            }
        }
        // With a script stored, the instance can be dropped, as the next load applies the script
        // again; after a cancelled dialog this also discards what was changed in the instance.
        // Without a script the settings live in the instance alone, so it is kept and prepared
        // again only if the output format changed.
        if (m_ConfigFlag) {
            UnloadFilter();
        } else if (m_Host) {
            int changed = 0;
            (void)m_Host->UpdateOutputFormat(&m_Format, &changed);
            if (changed)
                (void)LoadFilter(false, true);
        }
        InvalidateFromHere();
    } else if (item == Row(kResetRow)) {
        // After a reset, the next load applies the preset's script if it has one, so the filter
        // does not necessarily return to the module's own defaults.
        UnloadFilter();
        ClearConfiguration();
        InvalidateFromHere();
    }
    return result;
}

bool CVirtualDubEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    if (item != FilterRow() || buttonId != 1002)
        return false;
    std::string key;
    // A cancelled dialog still returns true, since the button press was handled.
    if (!ImportVirtualDubFilters(FilterRow(), true, &key))
        return true;
    // The key is filled only when a single file was chosen and gave a filter. After a choice of
    // several files the current filter and its script stay.
    if (!key.empty()) {
        m_CurrentKey = key;
        UnloadFilter();
        ClearConfiguration();
    }
    SelectPresetByKey();
    ShowKeyedRows(true);
    InvalidateFromHere();
    return true;
}

CVirtualDubEffect* CVirtualDubEffect::ConfiguringEffect() {
    std::lock_guard<std::mutex> lock(g_configuringLock);
    return dynamic_cast<CVirtualDubEffect*>(g_configuring.Get());
}

void CVirtualDubEffect::RedrawConfiguringEffect() {
    ObjectRef effect;
    {
        std::lock_guard<std::mutex> lock(g_configuringLock);
        // The reference is copied under the lock and used after it is released. The mutex is not
        // recursive, so a redraw that called ConfiguringEffect while the lock was held would block
        // itself.
        effect = g_configuring;
    }
    if (effect)
        effect->InvalidateFromHere();
}

// ---- import -------------------------------------------------------------------------------------

bool CVirtualDubEffect::ImportVirtualDubFilters(CParameterEnum* filter, bool refresh,
                                                std::string* outKey) {
    IVirtualDubServices& services = GetVirtualDubServices();
    const std::optional<std::vector<std::string>> paths =
        services.ChooseModuleFiles("VirtualDub filters (*.vdf)|*.vdf|Any files (*.*)|*.*||");
    if (!paths)
        return false;
    // A chosen file fails when it gives no filter, or when its new filters' module cannot be
    // copied; a module whose filters are all presets already adds nothing and does not fail.
    bool failed = false;
    vdPluginsLib::CVDFilterPresets& presets = GetVDFilterPresets();
    const qc::VDPluginFactory factory = [] { return std::make_unique<CVDPlugin>(); };
    const std::string folder = vdPluginsLib::GetVirtualDubFolder(true);
    std::vector<VDFilterPreset> kept;
    // Numbering continues from the present list. With 3 presets, the first new item is captioned 4
    // and has the value 3, the index it gets when Append adds it to the end.
    int position = presets.GetCount();
    for (const std::string& path : *paths) {
        std::vector<VDFilterPreset> found;
        qc::AddVirtualDubFilters(path, found, factory);
        if (found.empty()) {
            failed = true;
            continue;
        }
        // The first filter found is reported even if it is already a preset, so choosing a known
        // module selects it.
        if (paths->size() == 1 && outKey)
            *outKey = found.front().key;
        std::vector<VDFilterPreset> fresh;
        for (const VDFilterPreset& p : found)
            if (presets.FindByKey(p.key) < 0)
                fresh.push_back(p);
        if (fresh.empty())
            continue;
        // The module goes into the "VirtualDub" folder under its own name, never over a file
        // already there.
        std::string name, ext;
        qc::fsutil::SplitPath(path, nullptr, nullptr, &name, &ext);
        const std::string copy =
            folder.empty() || name.empty() ? std::string() : folder + name + ext;
        std::error_code ec;
        // The error_code overload reports a failed copy without throwing. An existing target is
        // such a failure, and the loop goes on with the next file.
        if (copy.empty() ||
            !std::filesystem::copy_file(path, copy, std::filesystem::copy_options::none, ec)) {
            failed = true;
            continue;
        }
        for (VDFilterPreset& p : fresh) {
            // The preset must point to the copy, because LoadFilter refuses modules outside the
            // VirtualDub folder.
            p.path = copy;
            ++position;
            if (filter) {
                filter->AddItem(ItemCaption(position, p.name), position - 1);
                filter->AddParamItemConstraint(ItemCaption(position, p.name), position - 1);
            }
            kept.push_back(p);
        }
    }
    if (!kept.empty()) {
        // The list grows once, after the loop, so the known-key checks above compare with the
        // presets that existed before this import.
        presets.Append(kept);
        presets.SaveCustomVDs();
        if (refresh && services.PropertiesShowVirtualDubEffect())
            services.UpdatePropertiesWindow(-2);
    }
    // One message covers any number of failed files. The others remain imported, and the result is
    // still true because the dialog was not cancelled.
    if (failed)
        (void)services.MessageBoxId(24112, kMessageFlags);
    return true;
}

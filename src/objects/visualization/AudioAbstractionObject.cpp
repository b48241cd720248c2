// The abstraction object: preset choice, render size, the renderer's set-up and the preset hash
// that finds a preset again after the library was reordered.

#include "objects/visualization/AudioAbstractionObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/media/analysis/AudioAbstraction.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Draws audio with a preset-driven renderer and keeps the chosen preset as one packed number. The
// library is shared by the whole process and must be set before objects are constructed, since the
// constructor copies the group titles into the parameter list. InitRender creates or reuses
// m_Visualizer, loads the preset, starts the audio reader and sets m_Renderer last; Render needs
// both and otherwise falls back to the background. A new size leaves m_Visualizer for reuse, while
// a new preset drops it. Save stores the preset's hash, and Load turns it back into a packed
// number.
const FMTID FMTID_AudioAbstraction{
    0x5CC2CA22, 0x4DEE, 0x4747, {0xB3, 0x9C, 0xB7, 0x1C, 0xC2, 0x2E, 0xC3, 0x44}};

namespace qc::visualization {

namespace {
// A function-local static, so the library is built on first use and does not depend on the order
// in which globals are initialised.
AbstractionPresetLibrary& Library() {
    static AbstractionPresetLibrary library;
    return library;
}
} // namespace

const AbstractionPresetLibrary& GetAbstractionPresets() {
    return Library();
}

// Replaces the whole library, so pointers that FindPreset returned earlier must not be used
// afterwards. Objects constructed before this call keep the group list they were built with.
void SetAbstractionPresets(AbstractionPresetLibrary library) {
    Library() = std::move(library);
}

// Without a document the result has its folder but no groups. Groups or presets whose element
// can't be read are skipped.
AbstractionPresetLibrary PresetsFromDocument(media::IPropertyBag* document,
                                             const std::string& folder) {
    AbstractionPresetLibrary library;
    library.Folder = folder;
    if (!document)
        return library;
    for (int i = 0; i < document->GetCount(media::keys::PresetsGroup); ++i) {
        media::Ref<media::IPropertyBag> group;
        if (FAILED(document->GetChild(media::keys::PresetsGroup, i, media::kChildElement, group)) ||
            !group)
            continue;
        AbstractionPresetGroup g;
        g.Title = group->GetString(media::keys::Title, 0, "");
        for (int j = 0; j < group->GetCount(media::keys::PresetProperties); ++j) {
            media::Ref<media::IPropertyBag> preset;
            if (SUCCEEDED(group->GetChild(media::keys::PresetProperties, j, media::kChildElement,
                                          preset)) &&
                preset)
                g.Presets.push_back({preset->GetString(media::keys::Title, 0, ""),
                                     preset->GetString(media::keys::Path, 0, ""),
                                     preset->GetString(media::keys::Hash, 0, "")});
        }
        // Empty groups are dropped, so a group number counts the groups kept and not the positions
        // in the document: with groups of 2, 0 and 1 presets, the third one gets number 1.
        if (!g.Presets.empty())
            library.Groups.push_back(std::move(g));
    }
    return library;
}

std::int32_t RoundRenderSide(double side) {
    if (!std::isfinite(side))
        return 32;
    const auto whole = std::int64_t(std::clamp(std::floor(side + 0.5), 0.0, 4096.0));
    return std::int32_t(std::max<std::int64_t>(32, whole - whole % 32));
}

} // namespace qc::visualization

namespace {

using namespace qc::visualization;
constexpr int kClassAbstraction = 40;

using namespace qc::params;

// A side of the rendering resolution in pixels, set only as a constant.
constexpr ParamDeclaration Side(const char* key, std::int32_t value, const char* caption,
                                int textId) {
    // The range has the same ends as RoundRenderSide, but values in between need not be multiples
    // of 32: an entered 1000 is rendered as 992.
    return Keyed(key, value)
        .Range(32, 4096)
        .Flags(4)
        .Edit(1)
        .Texts(textId, caption)
        .Under("RenderingResolution");
}

// The default size 1280 x 704 is a multiple of 32 on both sides and equals the constructor's
// m_RenderWidth and m_RenderHeight, so an untouched object sees no size change in
// UpdateRenderSize.
constexpr ParamDeclaration kRows[] = {
    Category("AudioAbstractionSettings").Texts(28620, "Audio abstraction object settings"),
    Choice("PresetGroups", 0).Texts(28624, "Preset's groups"),
    Choice("Presets", 0).Texts(20311, "Presets"),
    Category("RenderingResolution")
        .Texts(28621, "Rendering resolution")
        .Under("AudioAbstractionSettings"),
    Side("RenderWidth", 1280, "Width", 20043),
    Side("RenderHeight", 704, "Height", 20044),
    Button("SetResolution", 1)
        .Texts(28622, "Set the same size as the object has")
        .Checked(-1)
        .Under("RenderingResolution"),
};

// References into kRows, resolved at compile time. They serve as the handles by which Declared
// finds the object's own parameter.
constexpr const ParamDeclaration& kGroups = RowOf(kRows, "PresetGroups");
constexpr const ParamDeclaration& kPresets = RowOf(kRows, "Presets");
constexpr const ParamDeclaration& kRenderWidth = RowOf(kRows, "RenderWidth");
constexpr const ParamDeclaration& kRenderHeight = RowOf(kRows, "RenderHeight");
constexpr const ParamDeclaration& kSetResolution = RowOf(kRows, "SetResolution");

// The preset the value names, or null.
const AbstractionPreset* FindPreset(std::int32_t value) {
    const auto& groups = GetAbstractionPresets().Groups;
    // The group is in the upper 16 bits and the preset's index in the lower 16: 0x00020003 is
    // preset 3 of group 2. A negative value gives a negative group and is refused; the mask keeps
    // the index from being negative.
    const int g = value >> 16, i = value & 0xFFFF;
    if (g < 0 || std::size_t(g) >= groups.size() || std::size_t(i) >= groups[g].Presets.size())
        return nullptr;
    return &groups[g].Presets[i];
}

} // namespace

const ObjectClass CAudioAbstractionObject::kClass{.id = kClassAbstraction,
                                                  .name = "CAudioAbstractionObject",
                                                  .kind = {.flags = 0x1,
                                                           .nameString = 28629,
                                                           .name = "AudioAbstraction",
                                                           .icon = 32,
                                                           .color1 = 0xE4A88A,
                                                           .order = 22}};

// The group items are numbered by their position in the library, which is what the upper half of a
// preset value refers to. The preset list starts with group 0, matching the default of both
// choices. Without a library both lists stay empty.
CAudioAbstractionObject::CAudioAbstractionObject() {
    InitClass(kClass);
    SetMinimumSize({32, 32});
    m_RenderWidth = 1280;
    m_RenderHeight = 704;
    DeclareParameters(kRows);
    auto* groups = dynamic_cast<CParameterEnum*>(Declared(kGroups));
    const auto& library = GetAbstractionPresets();
    if (library.Available() && groups) {
        for (std::size_t g = 0; g < library.Groups.size(); ++g)
            groups->AddItem(library.Groups[g].Title, std::int32_t(g));
        FillPresetsList(0);
    }
}

// In a destructor the call resolves to this class's version, so m_Visualizer is reset before the
// base part is destroyed.
CAudioAbstractionObject::~CAudioAbstractionObject() {
    ReleaseRenderer();
}

bool CAudioAbstractionObject::IsKindOf(std::string_view className) const {
    return className == "CAudioAbstractionObject" ||
           CAudioVisualizationBaseObject::IsKindOf(className);
}

CDrawableObject* CAudioAbstractionObject::Clone(int flags) {
    auto* clone = new CAudioAbstractionObject();
    clone->Copy(this, flags);
    return clone;
}

// Clears first, so a group outside the library leaves an empty list and not the previous group's
// presets. Each item carries the packed value, not the bare index, so the selected value alone is
// enough for FindPreset.
void CAudioAbstractionObject::FillPresetsList(int group) {
    auto* presets = dynamic_cast<CParameterEnum*>(Declared(kPresets));
    if (!presets)
        return;
    presets->ClearItems();
    const auto& groups = GetAbstractionPresets().Groups;
    if (group < 0 || std::size_t(group) >= groups.size())
        return;
    for (std::size_t i = 0; i < groups[group].Presets.size(); ++i)
        presets->AddItem(groups[group].Presets[i].Title, PresetValue(group, int(i)));
}

// Gives 0, the first preset of the first group, when the parameter is not there.
std::int32_t CAudioAbstractionObject::GetPresetValue() const {
    std::int32_t v = 0;
    if (const CBaseParameter* p = Declared(kPresets))
        p->GetKeyValue(0, &v);
    return v;
}

// Sets both parameters so that they agree. The list is refilled between the two, so that it
// already holds the value's group when the value is selected: 0x00010002 selects group 1, lists
// its presets and then picks preset 2.
void CAudioAbstractionObject::SetPresetValue(std::int32_t value) {
    if (CBaseParameter* p = Declared(kGroups))
        p->SetKeyValue(0, std::int32_t(value >> 16));
    FillPresetsList(value >> 16);
    if (CBaseParameter* p = Declared(kPresets))
        p->SetKeyValue(0, value);
}

// An empty result means there is nothing to load; InitRender then returns before it sets
// m_Renderer.
std::string CAudioAbstractionObject::GetPresetFile() const {
    const AbstractionPreset* preset = FindPreset(GetPresetValue());
    if (!preset)
        return {};
    namespace fs = std::filesystem;
    const fs::path relative(preset->Path);
    // A preset path may not leave the presets folder.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        return {};
    for (const auto& part : relative)
        if (part == "..")
            return {};
    return (fs::path(GetAbstractionPresets().Folder) / relative).string();
}

// Writes just the parameters, for example 1920 x 1056 for an object of 1920 x 1080. m_RenderWidth
// and m_RenderHeight keep their old values, so that UpdateRenderSize still notices the difference
// and drops what was made for the old size.
void CAudioAbstractionObject::SetSameSizeAsObject() {
    const CRectD r = GetRectF();
    SetConstantValue(Declared(kRenderWidth), RoundRenderSide(r.right - r.left));
    SetConstantValue(Declared(kRenderHeight), RoundRenderSide(r.bottom - r.top));
    InvalidateCache();
    CAudioVisualizationBaseObject::ReleaseRenderer();
}

void CAudioAbstractionObject::UpdateRenderSize(std::int32_t, std::int32_t) {
    int t = 0;
    GetLocalCursorTime(&t);
    // Rounded here too, because a value typed by the user or loaded from a project may not be a
    // multiple of 32.
    const std::int32_t w =
        RoundRenderSide(GetLongParamIntAt(Declared(kRenderWidth), t, GetDuration()));
    const std::int32_t h =
        RoundRenderSide(GetLongParamIntAt(Declared(kRenderHeight), t, GetDuration()));
    if (w == m_RenderWidth && h == m_RenderHeight)
        return;
    // The frame image and the buffered audio belong to the old size's run, so they go before the
    // new size is stored.
    m_FrameImage.Release();
    m_AudioReader.ClearBuffers();
    m_LastFrame = -1;
    // The base version is called by name to keep m_Visualizer; InitRender can then give the same
    // renderer a new frame format without creating and initialising another.
    CAudioVisualizationBaseObject::ReleaseRenderer();
    m_RenderWidth = w;
    m_RenderHeight = h;
}

// The full release, m_Visualizer included. Callers that want to keep the visualizer call the base
// version instead.
void CAudioAbstractionObject::ReleaseRenderer() {
    m_Visualizer.Reset();
    CAudioVisualizationBaseObject::ReleaseRenderer();
}

// Each early return leaves m_Renderer unset, so a later call tries again from the step that is
// still needed.
void CAudioAbstractionObject::InitRender() {
    if (!GetAbstractionPresets().Available() || m_Renderer)
        return;
    auto renderer = media::Query<media::IAudioAbstraction5>(m_Visualizer);
    if (!renderer) {
        media::Ref<media::Object> made;
        const media::Result hr = media::create(CLSID_AudioAbstractionRenderer, made);
        renderer = media::Query<media::IAudioAbstraction5>(made);
        if (FAILED(hr) || !renderer) {
            ++m_RendererFailures;
            QC_LOG_ERROR("Create interface fail: 0x%.8X",
                         unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
            return;
        }
        // Stored before the set-up steps so that ReleaseRenderer drops it if one of them fails.
        m_Visualizer = made;
        const std::string device = qc::base::GetAppParameterString("OpenGLDeviceName", "");
        // The frame format comes before Initialize, which runs just once for a new renderer. A
        // reused one gets the format alone, in the branch below.
        media::Result r = renderer->AttachFrameFormat(m_RenderWidth, m_RenderHeight);
        if (SUCCEEDED(r))
            r = renderer->Initialize(GetAbstractionPresets().Folder, device);
        if (FAILED(r)) {
            // No GL device or no context for the renderer: the background, and a retry.
            ++m_RendererFailures;
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(r));
            ReleaseRenderer();
            return;
        }
    } else if (FAILED(renderer->AttachFrameFormat(m_RenderWidth, m_RenderHeight))) {
        ReleaseRenderer();
        return;
    }
    // Done for new and reused renderers alike, so a changed colour takes effect on the next
    // set-up.
    renderer->SetBackgroundColor(m_BackgroundColor);
    const std::string file = GetPresetFile();
    std::error_code ec;
    // The error_code overload reports a missing or unreadable file as false instead of throwing.
    // The visualizer is kept, without m_Renderer, so Render shows the background.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        return;
    if (FAILED(renderer->LoadPreset(file)))
        return;
    // A bounded wait for the renderer (the frame is drawn without it and the next one retries).
    for (int i = 0; i < 1000 && !renderer->IsReady(); ++i)
        std::this_thread::yield();
    // A renderer that is still not ready is dropped completely, so the next attempt creates a new
    // one.
    if (!renderer->IsReady()) {
        ReleaseRenderer();
        return;
    }
    m_AudioReader.ClearBuffers();
    m_LastFrame = -1;
    if (!GetProject())
        return;
    // A first block size for InitReader; the channel count, and with it the final size, is known
    // only after the reader is set up.
    m_BlockBytes = kAbstractionBlockBytes;
    m_AudioReader.InitReader(0, -1, false, false, 0, false);
    // The reader gives the source's channels at its rate; the renderer takes the first two of
    // 576 of their samples (a mono source twice), so the reader buffers 576 of any width.
    const int channels = std::clamp(m_AudioReader.GetChannels(), 1, 64);
    // Frames times 2 bytes per 16-bit sample times channels: 576 * 2 * 6 = 6912 bytes for a
    // six-channel source.
    m_BlockBytes = kAbstractionBlockFrames * 2 * channels;
    // Set last, as the mark that the preset is loaded and the reader is running.
    m_Renderer = m_Visualizer.Get();
}

bool CAudioAbstractionObject::Render(double t, CBufferedImage& frame, bool& hasAlpha) {
    auto renderer = media::Query<media::IAudioAbstraction5>(m_Visualizer);
    if (m_Renderer && renderer && frame.Pixels()) {
        // 576 stereo samples from the reader's buffer (silence where it holds fewer).
        std::vector<std::int16_t> block(std::size_t(kAbstractionBlockFrames) * 2, 0);
        // The lower bound of 1 keeps the division below from dividing by zero when the reader
        // reports no channels.
        const int channels = std::clamp(m_AudioReader.GetChannels(), 1, 64);
        // Converts the bytes held to whole frames and caps them at the block: 1000 bytes of stereo
        // are 250 frames, and the other 326 stay zero.
        const std::size_t frames = std::min<std::size_t>(
            m_AudioReader.GetUsed() / (std::size_t(channels) * 2), kAbstractionBlockFrames);
        if (const auto* data = m_AudioReader.GetCurrentData())
            for (std::size_t i = 0; i < frames; ++i)
                for (int c = 0; c < 2; ++c) {
                    std::int16_t v = 0;
                    // Picks channel c of frame i, and channel 0 for both sides of a mono source.
                    // With six channels, frame 2 on the right is sample 13, at byte 26. The copy
                    // by memcpy needs no alignment of the byte buffer.
                    std::memcpy(&v, data + (i * channels + std::min(c, channels - 1)) * 2, 2);
                    block[i * 2 + c] = v;
                }
        if (SUCCEEDED(renderer->RenderFrame(block.data(), kAbstractionBlockFrames, t,
                                            frame.Pixels(), frame.Stride()))) {
            hasAlpha = false;
            return true;
        }
        // A renderer that stopped drawing (its GL device stopped or started anew) is dropped;
        // the next frame makes another.
        ReleaseRenderer();
    }
    // Without a renderer the object shows its background when it fills one, and nothing
    // otherwise.
    if (!m_FillBackground || !frame.Pixels())
        return false;
    // The colour has red in its low byte, while the frame wants it in bits 16 to 23, so red and
    // blue change places and alpha is made opaque: 0x112233 becomes 0xFF332211.
    const std::uint32_t c = m_BackgroundColor;
    frame.FillRectSimple(0, 0, frame.Width(), frame.Height(),
                         0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    hasAlpha = false;
    return true;
}

void CAudioAbstractionObject::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    ReleaseRenderer();
    InvalidateCache();
    CAudioVisualizationBaseObject::CollectUsedFeatures(type, features, flags);
}

void CAudioAbstractionObject::ResetWaveformState() {
    CAudioVisualizationBaseObject::ResetWaveformState();
    ReleaseRenderer();
}

// The base class handles the change first. Without a container, a resource or audio tracks its
// result is returned as it is.
int CAudioAbstractionObject::OnPropertyChanged(PropertyChange& change) {
    int result = CAudioVisualizationBaseObject::OnPropertyChanged(change);
    if (!GetContainer() || !GetResource(0) || !HasAudioTracks())
        return result;
    const auto changed = [this](const ParamDeclaration& row) {
        const CBaseParameter* p = Declared(row);
        return p && p->IsChanged();
    };
    if (changed(kGroups)) {
        // Another group: its first preset, shown in a list of that group's presets.
        std::int32_t g = 0;
        Declared(kGroups)->GetKeyValue(0, &g);
        // A preset value contains its group, so the old value would still point into the former
        // group. Preset 0 of the new one replaces it.
        SetPresetValue(PresetValue(g, 0));
        if (auto* presets = dynamic_cast<CParameterEnum*>(Declared(kPresets))) {
            if (IGridItem* row = GetParamGridItem(presets))
                row->ClearConstraints();
            presets->FillGridItem();
            presets->ShowKeyValue();
        }
        InvalidateCache();
        ReleaseRenderer();
        result = 1;
    }
    if (changed(kPresets)) {
        InvalidateCache();
        ReleaseRenderer();
    }
    // A new size needs just the base release, unlike a new preset, which also drops the
    // visualizer.
    if (changed(kRenderWidth) || changed(kRenderHeight)) {
        InvalidateCache();
        CAudioVisualizationBaseObject::ReleaseRenderer();
    }
    // The button changes the two size parameters from code, so their displayed values are
    // refreshed afterwards.
    if (changed(kSetResolution)) {
        SetSameSizeAsObject();
        for (const ParamDeclaration* row : {&kRenderWidth, &kRenderHeight})
            if (CBaseParameter* p = Declared(*row))
                p->ShowKeyValue();
    }
    // Reached for any property once the checks at the top have passed, not just for the rows
    // handled above.
    RefreshWaveform();
    CAudioVisualizationBaseObject::ReleaseRenderer();
    return result;
}

// Without a library no hash section is written, and the packed value is left to the base class's
// parameters. The base part is saved even if the section failed, and success needs both.
bool CAudioAbstractionObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = true;
    if (GetAbstractionPresets().Available()) {
        auto section = writer.CreateProperties(FMTID_AudioAbstraction);
        sectionOk = section.GetResult();
        if (sectionOk)
            if (const AbstractionPreset* preset = FindPreset(GetPresetValue()))
                sectionOk = section.WriteString("PresetHash", preset->Hash);
    }
    const bool baseOk = CAudioVisualizationBaseObject::Save(writer, context);
    return sectionOk && baseOk;
}

// The base class loads first, because the fallback below reads the group parameter it restored.
// With no section or no library, the loaded values stay as they are.
bool CAudioAbstractionObject::Load(CStorageReader& storage, CLoadContext* context) {
    CAudioVisualizationBaseObject::Load(storage, context);
    const auto& library = GetAbstractionPresets();
    auto section = storage.OpenProperties(FMTID_AudioAbstraction);
    if (section.IsPropertiesFailed() || !library.Available())
        return true;
    std::string hash;
    section.ReadStringDef("PresetHash", &hash);
    // The stored hash wins over the stored numbers, so a preset that moved from group 0 to group 2
    // is still found. If two presets share a hash, the first in library order is taken.
    if (!hash.empty())
        for (std::size_t g = 0; g < library.Groups.size(); ++g)
            for (std::size_t i = 0; i < library.Groups[g].Presets.size(); ++i)
                if (library.Groups[g].Presets[i].Hash == hash) {
                    SetPresetValue(PresetValue(int(g), int(i)));
                    return true;
                }
    // No hash matched: the first preset of the loaded group is chosen. If that group is not in the
    // library either, the list stays empty and FindPreset returns null.
    std::int32_t g = 0;
    if (const CBaseParameter* groups = Declared(kGroups))
        groups->GetKeyValue(0, &g);
    SetPresetValue(PresetValue(g, 0));
    return true;
}

/*
 * Holds the settings side of a particle effect: it declares the grid rows, keeps picture, seed and
 * particle storage in step with them, and takes settings from template projects. Param leads from
 * a Row value to its parameter. Grid edits and button presses both pass through OnPropertyChanged,
 * which resets what the changed rows affect and then calls ChoosePicture and
 * HandleTemplateButtons. Templates need two steps: LoadTemplateFile opens a project, then
 * ApplyTemplate reads one of its scenes. SetResource, SetRandValue and ForcePlacement take m_Lock
 * themselves and are called here without it held.
 */
#include "effects/nature/ParticlesEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <system_error>

#include "effects/base/EffectRows.h"
#include "effects/base/FirstKey.h"
#include "effects/nature/ParticleTemplates.h"
#include "model/library/ImageFileChoice.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/project/Scene.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::params;
using qc::effects::FirstKey;
namespace nature = qc::effects::nature;

namespace {

// Save and Load find the effect's own section by this id, so changing it would leave the seed and
// picture id of stored projects unread.
const FMTID kParticlesSection = {
    0x8844FF86, 0xCDFB, 0x43CC, {0x92, 0xDE, 0x40, 0x82, 0x64, 0x6E, 0xB7, 0x01}};

// Button ids as they arrive in m_PressedButton, where 0 stands for no button, so none of them may
// be 0.
constexpr int kImageBrowse = 1002;
constexpr int kTemplateBrowse = 1203;
constexpr int kTemplateDownload = 1222;
constexpr int kConstant = 4;

// A key-framed whole value offered as a constant with the spin buttons unless said otherwise.
constexpr ParamDeclaration Long(const char* key, int textId, const char* caption,
                                std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                                const char* unit = nullptr, int divider = 0,
                                const char* parent = nullptr, int editFlags = 5,
                                int flags = kConstant) {
    return qc::effects::KeyedInRange(key, value, minimum, maximum, textId, caption, unit, divider)
        .Under(parent)
        .Edit(editFlags)
        .Flags(flags);
}
// A child switch that starts on. The axis switches hang under their layer's switch, and the layer
// switches under EnableRotation or MaxLayers.
constexpr ParamDeclaration On(const char* key, const char* caption, const char* parent) {
    return KeyedSwitch(key, true).Caption(caption).Under(parent);
}

// The only item until FillPropertyGrid lists the library's images; -1 is the value for no image
// throughout this effect.
constexpr ParamChoice kNoImage[] = {ChoiceId(26696, -1)};
// clang-format off
constexpr ParamDeclaration kParticles[] = {
    Category("Particle_Settings").TextKey("Particles.Settings", "Particles effect settings")
        .Expanded(),
    ProcessingMode(kProcessingAuto),
    Choice("TemplateFile", -1).TextKey("FaceLMK.TemplateFile", "Template file"),
    Choice("Template", -1).TextKey("FaceLMK.Templates", "Template"),
    Choice("Image", -1).Texts(24522, "Image").Choices(kNoImage),
    Long("ImageAmount", 28203, "Images amount", 1, 1, CParticlesEffect::kMaxImages, nullptr, 0,
         "Image"),
    Long("WindAngle", 0, "Wind angle", 0, -360, 360).TextKey("Particles.WAngle"),
    Long("WindStrength", 0, "Wind strength", 10, 1, 1000).TextKey("Particles.WStrength"),
    KeyedSwitch("StartBlank", true).TextKey("Particles.StartBlank", "Start from blank screen"),
    KeyedSwitch("RandomMotion", true).Texts(27243, "Linear movement"),
    Long("FlakeSize", 0, "Size", 250, 1, 10000, "%", 100).TextKey("Particles.Size"),
    Long("MaxFlakes", 0, "Maximum number of particles", 128, 0, CParticlesEffect::kMaxParticles)
        .TextKey("Particles.MaxFl"),
    KeyedSwitch("MaxLayers", true).TextKey("Particles.UseLayers", "Use layers").Expanded(),
    On("UseBlur0", "Use blur for layer 1", "MaxLayers"),
    On("UseBlur1", "Use blur for layer 2", "MaxLayers"),
    On("UseBlur2", "Use blur for layer 3", "MaxLayers"),
    Long("BlurSize", 26481, "Blur kernel size", 15, 3, 49, nullptr, 1, nullptr, 1, 0),
    KeyedSwitch("EnableRotation", true).Texts(26922, "Rotation"),
    // The axis keys end in a space, as stored.
    On("EnableRotation1", "Layer 1", "EnableRotation"),
    On("EnableRotationAxis1X ", "X Axis", "EnableRotation1"),
    On("EnableRotationAxis1Y ", "Y Axis", "EnableRotation1"),
    On("EnableRotationAxis1Z ", "Z Axis", "EnableRotation1"),
    On("EnableRotation2", "Layer 2", "EnableRotation"),
    On("EnableRotationAxis2X ", "X Axis", "EnableRotation2"),
    On("EnableRotationAxis2Y ", "Y Axis", "EnableRotation2"),
    On("EnableRotationAxis2Z ", "Z Axis", "EnableRotation2"),
    On("EnableRotation3", "Layer 3", "EnableRotation"),
    On("EnableRotationAxis3X ", "X Axis", "EnableRotation3"),
    On("EnableRotationAxis3Y ", "Y Axis", "EnableRotation3"),
    On("EnableRotationAxis3Z ", "Z Axis", "EnableRotation3"),
};
// clang-format on
constexpr int RowIndex(CParticlesEffect::Row row) {
    return static_cast<int>(row);
}
// Each row by its key, in the order of CParticlesEffect::Row.
constexpr const ParamDeclaration* kRowsByName[] = {
    &RowOf(kParticles, "Particle_Settings"),
    &RowOf(kParticles, "EffectHWModes"),
    &RowOf(kParticles, "TemplateFile"),
    &RowOf(kParticles, "Template"),
    &RowOf(kParticles, "Image"),
    &RowOf(kParticles, "ImageAmount"),
    &RowOf(kParticles, "WindAngle"),
    &RowOf(kParticles, "WindStrength"),
    &RowOf(kParticles, "StartBlank"),
    &RowOf(kParticles, "RandomMotion"),
    &RowOf(kParticles, "FlakeSize"),
    &RowOf(kParticles, "MaxFlakes"),
    &RowOf(kParticles, "MaxLayers"),
    &RowOf(kParticles, "UseBlur0"),
    &RowOf(kParticles, "UseBlur1"),
    &RowOf(kParticles, "UseBlur2"),
    &RowOf(kParticles, "BlurSize"),
    &RowOf(kParticles, "EnableRotation"),
    &RowOf(kParticles, "EnableRotation1"),
    &RowOf(kParticles, "EnableRotationAxis1X "),
    &RowOf(kParticles, "EnableRotationAxis1Y "),
    &RowOf(kParticles, "EnableRotationAxis1Z "),
    &RowOf(kParticles, "EnableRotation2"),
    &RowOf(kParticles, "EnableRotationAxis2X "),
    &RowOf(kParticles, "EnableRotationAxis2Y "),
    &RowOf(kParticles, "EnableRotationAxis2Z "),
    &RowOf(kParticles, "EnableRotation3"),
    &RowOf(kParticles, "EnableRotationAxis3X "),
    &RowOf(kParticles, "EnableRotationAxis3Y "),
    &RowOf(kParticles, "EnableRotationAxis3Z "),
};
// Catches a row added to the table or to the enum alone. Layer1 is 18 and is followed by three
// groups of four rows, a layer switch and its three axes, which makes 30. It does not notice two
// rows that have changed places.
static_assert(std::size(kRowsByName) == RowIndex(CParticlesEffect::Row::Layer1) + 12);

// Null when the object has no library, so callers check the result before a lookup.
CResourceLibrary* LibraryStore(const CBaseObject& object) {
    const auto library = object.GetResourceLibrary();
    return library ? library->GetResourceStore() : nullptr;
}

} // namespace

// ApplyTemplate compares this id to recognise particles effects in a template scene.
const ObjectClass CParticlesEffect::kClass{.id = 1613,
                                           .setFlags = 0x800000,
                                           .name = "CParticlesEffect",
                                           .kind = {.flags = 0x400A,
                                                    .command = 35213,
                                                    .name = "Particles",
                                                    .icon = 2,
                                                    .color1 = 0x75DBFF,
                                                    .order = 119},
                                           .placement = EffectPlacement::Whole};

// The seed comes from the tick count and holds until Load, Copy or SetRandValue replaces it. The
// sizes 128 and 3 match the declared defaults of MaxFlakes and of MaxLayers, which starts on.
CParticlesEffect::CParticlesEffect() : CEffectMember(kClass, kParticles) {
    m_RandValue = qc::pixel::TickCountMs();
    // Relies on UseBlur0 to UseBlur2 being neighbours in Row; m_UseBlur[i] is then the switch of
    // layer i + 1.
    for (int i = 0; i < 3; ++i)
        m_UseBlur.push_back(Param(Row(RowIndex(Row::UseBlur0) + i)));
    ResizeParticles(128, 3);
}

// Goes through kRowsByName, so the order of rows in the grid declaration may change freely as long
// as that table follows the enum.
CBaseParameter* CParticlesEffect::Param(Row row) const {
    return Declared(*kRowsByName[RowIndex(row)]);
}

// Layers count from 1 and lie four rows apart: layer 3 is Layer1 + 2 * 4, the row EnableRotation3.
// Numbers outside 1 to 3 are clamped to the nearest layer, so the index stays in the table.
CBaseParameter* CParticlesEffect::LayerSwitch(int layer) const {
    return Param(Row(RowIndex(Row::Layer1) + (std::clamp(layer, 1, 3) - 1) * 4));
}

// Layers count from 1 but axes from 0, for X, Y and Z. Layer 2 with axis 2 gives Layer1 + 4 + 1 +
// 2, the row "EnableRotationAxis2Z ". Both numbers are clamped.
CBaseParameter* CParticlesEffect::AxisSwitch(int layer, int axis) const {
    return Param(Row(RowIndex(Row::Layer1) + (std::clamp(layer, 1, 3) - 1) * 4 + 1 +
                     std::clamp(axis, 0, 2)));
}

CParticlesEffect::~CParticlesEffect() {
    std::lock_guard lock(m_Lock);
    m_Sprites.reset();
    m_ImageResource = {};
    m_TemplateProject = nullptr;
}

// MaxLayers is a switch and not a count: on gives three layers, off gives one.
int CParticlesEffect::GetLayerCount() const {
    return SwitchAt(Param(Row::MaxLayers)) ? 3 : 1;
}

// Stores the seed, reseeds the particles from it and makes the same reset as ForcePlacement, all
// under one lock so that no other holder of the lock sees the new seed with old particles.
void CParticlesEffect::SetRandValue(std::uint32_t value) {
    std::lock_guard lock(m_Lock);
    m_RandValue = value;
    SeedParticles(value);
    m_LastDiagonal = 0;
}

void CParticlesEffect::ForcePlacement() {
    std::lock_guard lock(m_Lock);
    m_LastDiagonal = 0;
}

// ---- resources
// ------------------------------------------------------------------------------------

ResourceRef CParticlesEffect::GetResource(int index) const {
    // Index 0 is the effect's own picture; other indexes belong to the base class.
    if (index != 0)
        return CFilterEffect::GetResource(index);
    std::lock_guard lock(m_Lock);
    return m_ImageResource;
}

bool CParticlesEffect::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CFilterEffect::SetResource(index, resource);
    std::lock_guard lock(m_Lock);
    GetBufferedImage().Release();
    // A resource of another kind is refused, and the picture held before is dropped as well. Null
    // is accepted and means no picture.
    if (resource && resource->GetKind() != IResource::kImage) {
        m_ImageResource = {};
        return false;
    }
    m_ImageResource = resource;
    if (!resource)
        m_Sprites.reset();
    // Forgets which picture the sprites were made from, even when the same resource is set again.
    m_SpriteSourceId = -1;
    return true;
}

// ---- copy, load, save
// -----------------------------------------------------------------------------

void CParticlesEffect::Copy(const CDiagramEntity* source, int flags) {
    // The base copy comes first, because the resize below reads MaxFlakes and MaxLayers from this
    // effect's own rows.
    CFilterEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CParticlesEffect*>(source);
    if (!other || other == this || !other->IsKindOf(kClassName))
        return;
    {
        std::lock_guard lock(m_Lock);
        m_RandValue = other->GetRandValue();
        ResizeLocked(FirstKey(Param(Row::MaxFlakes), 128), GetLayerCount());
        m_LastDiagonal = 0;
    }
    // The picture is taken only for flags 0 or with bit 8 set: 8 and 12 take it, 4 does not. This
    // stands outside the block above because SetResource takes m_Lock itself.
    if (flags == 0 || (flags & 8))
        SetResource(0, other->GetResource(0));
}

// Writes the seed and picture id into the effect's own section, then lets the base save while that
// section is still open, and folds the base's result into the section's before closing it.
bool CParticlesEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kParticlesSection);
    if (!section.IsPropertiesFailed()) {
        const ResourceRef picture = GetResource(0);
        section.UpdatePropertiesResult(section.WriteUInt("RandValue", m_RandValue));
        // Without a picture the id is -1, which Load passes over because it looks up only ids
        // above 0.
        section.UpdatePropertiesResult(
            section.WriteInt("ObjectID", picture ? picture->GetObjectID() : -1));
    }
    const bool result = section.UpdatePropertiesResult(CFilterEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

// Restores in order: the base with the rows, the seed, the picture, the template project and last
// the particle storage, since the later steps read row values.
bool CParticlesEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kParticlesSection);
    if (!section.IsPropertiesFailed()) {
        // The seed is read as a signed number and cast back with the same 32 bits: 4000000000
        // passes through as -294967296 and comes out unchanged.
        std::int32_t seed = std::int32_t(m_RandValue);
        (void)section.ReadInt("RandValue", &seed);
        {
            std::lock_guard lock(m_Lock);
            m_RandValue = std::uint32_t(seed);
            SeedParticles(m_RandValue);
            m_LastDiagonal = 0;
        }
        if (GetContainer()) {
            std::int32_t id = 0;
            (void)section.ReadInt("ObjectID", &id);
            if (id > 0) {
                ResourceRef found;
                // The context's resources are used when there are any; the object's library is
                // asked only without them, not as a second try after a failed search.
                if (context && context->Resources) {
                    found = context->Resources->FindResourceByStoredID(IResource::kImage, id);
                } else if (CResourceLibrary* store = LibraryStore(*this)) {
                    found =
                        ResourceRef(store->FindResourceByStoredID(id, 0, IResource::kImage).Get());
                }
                // The row gets the id the found picture has now, since the search went by the
                // stored id and the two may differ.
                if (found && SetResource(0, found))
                    SetImageValue(found->GetObjectID());
            }
            // Taken only after SetResource has returned, because that locks m_Lock too.
            std::lock_guard lock(m_Lock);
            m_SpriteSourceId = -1;
        }
        section.CloseProperties();
        if (CBaseParameter* file = Param(Row::TemplateFile)) {
            m_TemplateProject = nullptr;
            // The row holds a position in the template list. The project is opened again so that
            // the Template row can list its scenes; if that fails, the choice goes back to -1.
            const std::int32_t index = FirstKey(file, -1);
            if (index >= 0) {
                if (LoadTemplateFile(index))
                    FillTemplateItems();
                else
                    file->SetKeyValue(0, std::int32_t(-1));
            }
        }
    }
    // Stands outside the section check, so the storage is sized to the loaded rows even when the
    // effect's own section could not be opened.
    if (CBaseParameter* flakes = Param(Row::MaxFlakes)) {
        std::lock_guard lock(m_Lock);
        ResizeLocked(FirstKey(flakes, 128), FirstKey(Param(Row::MaxLayers), 1) ? 3 : 1);
    }
    return true;
}

// ---- the grid
// -------------------------------------------------------------------------------------

int CParticlesEffect::ImageValue() const {
    return FirstKey(Param(Row::Image), -1);
}

// Sets both the key at time 0 and the choice shown in the grid. ChoosePicture compares the grid's
// choice with the current picture, so a value written to only one of them could look like a new
// choice.
void CParticlesEffect::SetImageValue(std::int32_t value) {
    if (CBaseParameter* p = Param(Row::Image)) {
        p->SetKeyValue(0, value);
        SetParamItemEnumValue(p, value);
    }
}

// Locks the rotation rows that have no effect at present. Layer 1 needs only EnableRotation, while
// layers 2 and 3 need MaxLayers too, and the axes also need their own layer's switch. With
// rotation on and layers off, layer 1 and its axes can be edited while all rows of layers 2 and 3
// are read-only.
void CParticlesEffect::UpdateRotationItems() {
    const bool r = SwitchAt(Param(Row::EnableRotation)) != 0;
    const bool l = SwitchAt(Param(Row::MaxLayers)) != 0;
    bool e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = SwitchAt(LayerSwitch(i + 1)) != 0;
    SetParameterItemReadOnly(LayerSwitch(1), !r);
    SetParameterItemReadOnly(LayerSwitch(2), !(r && l));
    SetParameterItemReadOnly(LayerSwitch(3), !(r && l));
    const bool axesOn[3] = {r && e[0], r && e[1] && l, r && e[2] && l};
    for (int layer = 0; layer < 3; ++layer)
        for (int axis = 0; axis < 3; ++axis)
            SetParameterItemReadOnly(AxisSwitch(layer + 1, axis), !axesOn[layer]);
}

void CParticlesEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    auto* picker = dynamic_cast<CParameterEnum*>(Param(Row::Image));
    if (CResourceLibrary* store = LibraryStore(*this); store && picker) {
        AddParamInplaceButton(picker, kImageBrowse, 20110, 114);
        // Rebuilt on each refresh, as the library's images may have changed; the item for no image
        // goes first.
        picker->ClearItems();
        picker->AddItemById(26696, -1);
        std::vector<CResourceLibrary::Constraint> entries;
        store->AddResourceConstraints(&entries, IResource::kImage);
        // The entry's data is the image's id and becomes the item's value, which ChoosePicture
        // later looks up.
        for (const auto& entry : entries)
            picker->AddItem(entry.text, std::int32_t(entry.data));
        picker->FillGridItem();
        const ResourceRef picture = GetResource(0);
        // Comes after the items are in place and follows the picture actually held, not the value
        // the row had before.
        SetImageValue(picture ? picture->GetObjectID() : -1);
    }
    // The template items. "Download Now" fetches the template set from the template service when
    // one is set.
    if (auto* file = dynamic_cast<CParameterEnum*>(Param(Row::TemplateFile))) {
        AddParamInplaceButton(file, kTemplateBrowse, 20110, 114);
        if (!nature::ParticleTemplateSetUrl().empty())
            AddParamInplaceButton(file, kTemplateDownload, 20111, 122);
        const auto& records = nature::GetParticleTemplateList().Records();
        // Compares only the counts: while they agree, the items and the open template project are
        // left as they are.
        if (int(records.size()) != file->GetItemCount()) {
            FillTemplateFileItems();
            const std::int32_t value = FirstKey(file, -1);
            if (!records.empty() && value >= 0 && LoadTemplateFile(value))
                FillTemplateItems();
        }
    }
    const bool oneLayer = GetLayerCount() == 1;
    // Starts at 1 because layer 1 exists in either mode; the blur switches of layers 2 and 3 are
    // hidden while there is one layer.
    for (std::size_t i = 1; i < m_UseBlur.size(); ++i)
        SetParameterItemHidden(m_UseBlur[i], oneLayer);
    UpdateRotationItems();
}

// Hands the press to OnPropertyChanged through m_PressedButton, so both kinds of change share one
// path. The member goes back to 0 afterwards; otherwise the next plain edit would be taken for
// another press.
bool CParticlesEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    m_PressedButton = buttonId;
    const bool result = OnPropertyChanged(item);
    m_PressedButton = 0;
    return result;
}

// Brings the picture in line with the Image row, or lets the user choose a file when Browse was
// pressed. It weighs three values: p is the row's key, c the id of the picture held and v the
// choice in the grid, with p standing in when the grid has none.
bool CParticlesEffect::ChoosePicture(int pressedButton) {
    CBaseParameter* picker = Param(Row::Image);
    if (!picker)
        return false;
    const std::int32_t p = FirstKey(picker, -1);
    const ResourceRef current = GetResource(0);
    const std::int32_t c = current ? current->GetObjectID() : -1;
    const std::int32_t v = GetParamItemEnumValue(picker).value_or(p);
    const bool browse = pressedButton == kImageBrowse;
    // Nothing to do when the choice is already the picture held, which covers -1 on both sides.
    // Browse goes on regardless, since its choice is still to come.
    if (v == c && !browse)
        return false;
    CResourceLibrary* store = LibraryStore(*this);
    if (browse) {
        const qc::library::ImageFileChoice choice = qc::library::ChooseImageFile(store);
        if (choice.image) {
            SetResource(0, ResourceRef(choice.image.Get()));
            SetImageValue(choice.image->GetObjectID());
            return true;
        }
        // Cancelled, or a file the library cannot read (its message was shown): the choice stays.
        SetImageValue(p);
        return false;
    }
    // Ids start at 1, so -1 and 0 both mean no picture.
    if (v < 1) {
        SetResource(0, {});
        SetImageValue(-1);
        return false;
    }
    ResourceObjectRef found = store ? store->FindResourceByID(v, IResource::kImage) : nullptr;
    // An id the library does not know gives a null resource here, which clears the picture, and
    // the row's key then becomes -1. With picture 7 held and 9 chosen, 9 is looked up and either
    // replaces 7 or leaves none.
    SetResource(0, ResourceRef(found.Get()));
    picker->SetKeyValue(0, found ? v : std::int32_t(-1));
    return true;
}

// Lets the base handle the change, then checks each group of rows in turn. One call may serve
// several rows, because rows flagged as changed count as well as the item passed in.
bool CParticlesEffect::OnPropertyChanged(CBaseParameter* item) {
    bool result = CFilterEffect::OnPropertyChanged(item);
    auto changedParam = [item](const CBaseParameter* p) {
        return p && (p == item || p->IsChanged());
    };
    auto changed = [&](Row row) { return changedParam(Param(row)); };
    if (changed(Row::FlakeSize) || changed(Row::WindStrength) || changed(Row::WindAngle))
        ForcePlacement();
    if (changed(Row::MaxLayers)) {
        ForcePlacement();
        result = true;
    }
    if (changed(Row::ImageAmount)) {
        std::lock_guard lock(m_Lock);
        // Dropped because the sprites depend on how many images are in use.
        m_Sprites.reset();
    }
    if (changed(Row::BlurSize)) {
        std::lock_guard lock(m_Lock);
        // BlurSize runs from 3 to 49, so -1 can never equal a wanted size.
        m_AppliedBlur = -1;
    }
    if (changed(Row::MaxFlakes) || changed(Row::MaxLayers)) {
        // Read before the lock is taken; only the resize and the reset need it.
        const int n = int(ValueAt(Param(Row::MaxFlakes)));
        std::lock_guard lock(m_Lock);
        ResizeLocked(n, GetLayerCount());
        m_LastDiagonal = 0;
    }
    if (changed(Row::EnableRotation))
        result = true;
    // These switches decide which rows UpdateRotationItems locks, so a change to one of them
    // counts as handled.
    for (int layer = 1; layer <= 3; ++layer)
        if (changedParam(LayerSwitch(layer)))
            result = true;
    // ChoosePicture stands before "|| result" on purpose: the other way round, a result that is
    // already true would skip the call.
    if (changed(Row::Image) || m_PressedButton == kImageBrowse)
        result = ChoosePicture(m_PressedButton) || result;
    if (HandleTemplateButtons(item))
        result = true;
    return result;
}

// Handles one case per call, in this order: a button on the file row, a new template file, a new
// scene. A change of file therefore comes before a change of scene, whose index would refer to the
// former project.
bool CParticlesEffect::HandleTemplateButtons(CBaseParameter* item) {
    CBaseParameter* file = Param(Row::TemplateFile);
    CBaseParameter* scene = Param(Row::Template);
    if (!file)
        return false;
    auto& records = nature::GetParticleTemplateList().Records();
    if (item == file &&
        (m_PressedButton == kTemplateBrowse || m_PressedButton == kTemplateDownload)) {
        const std::int32_t value = FirstKey(file, -1);
        // The digest selected so far is remembered now, since the import may update the record or
        // move it to another index.
        const std::string before =
            value >= 0 && value < int(records.size()) ? records[std::size_t(value)].md5 : "";
        std::string md5;
        const bool added =
            m_PressedButton == kTemplateBrowse
                ? nature::ImportTemplateFiles(&md5)
                : nature::DownloadParticleTemplateSet(nature::GetParticleTemplateList(), &md5);
        if (!added)
            return false;
        int e = FirstKey(file, -1);
        if (!md5.empty() && !records.empty()) {
            e = -1;
            for (std::size_t i = 0; i < records.size(); ++i)
                if (strcasecmp(records[i].md5.c_str(), md5.c_str()) == 0) {
                    e = int(i);
                    break;
                }
            file->SetKeyValue(0, std::int32_t(e));
            SetParamItemEnumValue(file, e);
        }
        FillTemplateFileItems();
        LoadTemplateFile(e);
        // The scenes are listed again only if nothing was selected before or the selected digest
        // is now another one.
        if (e >= 0 && (before.empty() || strcasecmp(before.c_str(), md5.c_str()) != 0))
            FillTemplateItems();
        return true;
    }
    if (file == item || file->IsChanged()) {
        // The choice in the grid is the newest; the key is used only when the grid has none, and
        // is then brought up to date.
        const std::int32_t value = GetParamItemEnumValue(file).value_or(FirstKey(file, -1));
        file->SetKeyValue(0, value);
        if (!records.empty() && value >= 0) {
            LoadTemplateFile(value);
            FillTemplateItems();
            return true;
        }
        return false;
    }
    if (scene && (scene == item || scene->IsChanged())) {
        const std::int32_t value = GetParamItemEnumValue(scene).value_or(FirstKey(scene, -1));
        scene->SetKeyValue(0, value);
        if (value >= 0) {
            ApplyTemplate(value);
            return true;
        }
    }
    return false;
}

// A visible effect counts as animated at any time, whatever its key frames hold, since its
// particles move without them. Only a hidden one asks the base.
bool CParticlesEffect::IsAnimatedAt(int time) const {
    if (IsVisible())
        return true;
    return CFilterEffect::IsAnimatedAt(time);
}

// ---- templates
// ------------------------------------------------------------------------------------

void CParticlesEffect::FillTemplateFileItems() {
    auto* file = dynamic_cast<CParameterEnum*>(Param(Row::TemplateFile));
    if (!file)
        return;
    qc::effects::FillTemplateFileItems(*file, nature::GetParticleTemplateList().Records());
}

// An index outside the list returns false and leaves the open project as it was. A file that
// cannot be opened leaves no project, because the result is stored before it is checked.
bool CParticlesEffect::LoadTemplateFile(int index) {
    const auto& records = nature::GetParticleTemplateList().Records();
    if (index < 0 || index >= int(records.size()))
        return false;
    m_TemplateProject = qc::effects::OpenTemplateProject(records, index);
    return m_TemplateProject != nullptr;
}

// Without an open project the row keeps the items it has.
void CParticlesEffect::FillTemplateItems() {
    auto* scene = dynamic_cast<CParameterEnum*>(Param(Row::Template));
    if (scene && m_TemplateProject)
        qc::effects::FillTemplateSceneItems(*scene, *m_TemplateProject);
}

// Looks only at the first object of the chosen scene and at the particles effects among its
// children. Returns false when no project is open, the index is out of range, the scene is empty
// or no such effect is found.
bool CParticlesEffect::ApplyTemplate(int sceneIndex) {
    if (!m_TemplateProject)
        return false;
    const auto& scenes = m_TemplateProject->GetScenes();
    if (sceneIndex < 0 || sceneIndex >= int(scenes.size()))
        return false;
    auto* scene = dynamic_cast<qc::project::CScene*>(scenes[std::size_t(sceneIndex)].Get());
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    CBaseObject* first = container ? container->GetObjectAt(0) : nullptr;
    if (!first)
        return false;
    bool found = false;
    for (const auto& child : first->GetChildren().GetObjects()) {
        auto* other = dynamic_cast<CParticlesEffect*>(child);
        // The cast alone would also let derived classes through; the id check admits this class
        // only.
        if (!other || other->GetClassId() != CParticlesEffect::kClass.id)
            continue;
        found = true;
        std::int32_t pictureId = -1;
        const ResourceRef picture = other->GetResource(0);
        auto templateLibrary = m_TemplateProject->GetResourceLibrary();
        CResourceLibrary* from = templateLibrary ? templateLibrary->GetResourceStore() : nullptr;
        CResourceLibrary* to = LibraryStore(*this);
        if (picture && picture->GetObjectID() > 0 && from && to) {
            ResourceObjectRef source =
                from->FindResourceByID(picture->GetObjectID(), IResource::kImage);
            if (source) {
                // The template project has its own library, so the picture is copied into this
                // effect's library. The copy's id there is what the Image row must hold, as ids of
                // one library mean nothing in another.
                ResourceObjectRef added = to->AddResource(source->CreateCopy(), true);
                if (added) {
                    SetResource(0, ResourceRef(added.Get()));
                    pictureId = added->GetObjectID();
                }
            }
        }
        SetImageValue(pictureId);
        auto copy = [](CBaseParameter* mine, CBaseParameter* theirs) {
            if (mine && theirs)
                theirs->CopyFrom(mine, 0);
        };
        auto copyKeys = [&](Row row) { copy(Param(row), other->Param(row)); };
        for (Row row : {Row::WindAngle, Row::WindStrength, Row::MaxLayers, Row::ImageAmount,
                        Row::RandomMotion})
            copyKeys(row);
        for (std::size_t i = 0; i < other->m_UseBlur.size() && i < m_UseBlur.size(); ++i)
            other->m_UseBlur[i]->CopyFrom(m_UseBlur[i], 0);
        for (Row row : {Row::MaxFlakes, Row::FlakeSize, Row::BlurSize, Row::RandomMotion,
                        Row::EnableRotation})
            copyKeys(row);
        for (int layer = 1; layer <= 3; ++layer) {
            copy(LayerSwitch(layer), other->LayerSwitch(layer));
            for (int axis = 0; axis < 3; ++axis)
                copy(AxisSwitch(layer, axis), other->AxisSwitch(layer, axis));
        }
        // Taken only at the end of the pass, after SetResource, which needs the lock itself.
        std::lock_guard lock(m_Lock);
        m_SpriteSourceId = -1;
    }
    // Done once, after the rows are settled. A template with 300 particles and MaxLayers off gives
    // one layer of 300.
    if (found) {
        std::lock_guard lock(m_Lock);
        ResizeLocked(FirstKey(Param(Row::MaxFlakes), 128),
                     FirstKey(Param(Row::MaxLayers), 1) ? 3 : 1);
        m_LastDiagonal = 0;
    }
    return found;
}

// Makes the class known to the factory, so that it can create the effect by its class.
void RegisterParticlesEffectClass(CObjectFactory& factory) {
    factory.Register<CParticlesEffect>();
}

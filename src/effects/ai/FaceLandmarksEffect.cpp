/*
 * Finds faces in a frame and draws up to eleven chosen pictures onto each of them. The tables at
 * the top describe the parameter rows; the constructor makes the rows, and SlotAt and ValuesAt
 * read them at a given frame. Loading, copying and the grid all put pictures into the slots
 * through SetResource. DrawAdjustments prepares the detector and the picture pixels, then
 * DrawFaces detects, copies the frame, and for each face updates the tracker before DrawSlot warps
 * and blends the pictures. The last landmarks, the skip count and the tracker's queues carry over
 * between frames, so the result depends on the order in which frames are drawn. m_Lock guards this
 * shared state.
 */
#include "effects/ai/FaceLandmarksEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_renderer_primitives.h>
#include <agg_rendering_buffer.h>

#include "effects/ai/StyleModels.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/FirstKey.h"
#include "effects/base/NumberedRows.h"
#include "model/library/ImageFileChoice.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppWarp.h"
#include "platform/media/classes/Create.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

extern const FMTID FMTID_AiEffectValues;

namespace {

using namespace qc::params;

constexpr int kConstant = 4;
// Longest side in pixels of the box around a turned picture; DrawSlot draws nothing above it. At
// four bytes a pixel this limits the temporary image to 1 GiB.
constexpr int kMaxSlotBox = 16384;
constexpr const char* kDegrees = "\xC2\xB0";

using Values = CFaceLandmarksEffect::Values;
using SlotValues = CFaceLandmarksEffect::SlotValues;

// A key-framed whole value in its range (evaluated inside it) under its language key, with the
// spin and key buttons.
constexpr ParamDeclaration Level(const char* key, const char* textKey, const char* caption,
                                 std::int32_t value, std::int32_t lo, std::int32_t hi, int divider,
                                 const char* unit) {
    // Stored values are whole numbers and the divider gives the shown ones: a face width scale of
    // 1000 with divider 10 stands for 100 %, and DrawFaces turns the same 1000 into the factor 1.
    return Keyed(key, value)
        .Range(lo, hi)
        .TextKey(textKey, caption)
        .Divider(divider)
        .Unit(unit)
        .Edit(7)
        .Clamped();
}
// The same, constant only.
constexpr ParamDeclaration Constant(const char* key, const char* textKey, const char* caption,
                                    std::int32_t value, std::int32_t lo, std::int32_t hi) {
    return Level(key, textKey, caption, value, lo, hi, 0, nullptr).Edit(5).Flags(kConstant);
}

// clang-format off
constexpr ParamDeclaration kFace[] = {
    Category("Face_Landmark").TextKey("FaceLMK.Settings", "Face landmark effect settings")
        .Expanded(),
    Button("Download", 1).TextKey("FaceLMK.Download", "Download data model"),
    Button("Import", 1).TextKey("FaceLMK.Import", "Import data model"),
    Choice("TemplateFile", -1).TextKey("FaceLMK.TemplateFile", "Template file"),
    Choice("Template", -1).TextKey("FaceLMK.Templates", "Template"),
    Level("WidthScale", "FaceLMK.WScale", "Face width scale", 1000, 1, 10000, 10, "%")
        .Into<&Values::widthScale>(),
    Level("HeightScale", "FaceLMK.HScale", "Face height scale", 1000, 1, 100000, 10, "%")
        .Into<&Values::heightScale>(),
    Button("ShowEllipse", 1).TextKey("FaceLMK.Ellipse", "Show bounding ellipse"),
};
// References into the table above, found by key; the constructor passes them to Declared to get
// the parameter made from each row.
constexpr const ParamDeclaration& kDownloadRow = RowOf(kFace, "Download");
constexpr const ParamDeclaration& kImportRow = RowOf(kFace, "Import");
constexpr const ParamDeclaration& kTemplateFileRow = RowOf(kFace, "TemplateFile");
constexpr const ParamDeclaration& kTemplateRow = RowOf(kFace, "Template");
constexpr const ParamDeclaration& kWidthScaleRow = RowOf(kFace, "WidthScale");
constexpr const ParamDeclaration& kHeightScaleRow = RowOf(kFace, "HeightScale");
constexpr const ParamDeclaration& kShowEllipseRow = RowOf(kFace, "ShowEllipse");
// The slots from the sixth on, under their own heading.
constexpr ParamDeclaration kMorePoints[] = {
    Category("MorePoints", false).TextKey("FaceLMK.MorePoints", "More points")
        .Under("Face_Landmark"),
};
// A table of its own because its row is declared after all the slots. ValuesAt therefore has to
// evaluate it separately from kFace.
constexpr ParamDeclaration kSkip[] = {
    Constant("SkipEvery", "FaceLMK.Skip", "Skip frames", 0, 0, 100).Into<&Values::skip>(),
};
// clang-format on

struct SlotDefaults {
    // Whole degrees and whole percent, which MakeSlot multiplies by 100 to get stored units.
    // Smoothing is 0 for off, 1 for averaging and 2 for threshold.
    int rotation, position, distance, smoothing;
};
// Slots 0 and 1 start as mirror images at -30 and 30 degrees. Slots 9 and 10 have 180 degrees and
// 20 %, which on an upright face puts them below their eye by a fifth of the tracker's vertical
// half axis.
constexpr SlotDefaults kSlotDefaults[CFaceLandmarksEffect::kSlots] = {
    {-30, -30, 100, 1}, {30, 30, 100, 1}, {0, 0, 0, 0},   {0, 0, 0, 1},
    {0, 0, 0, 1},       {0, 0, 0, 0},     {0, 0, 100, 1}, {0, 0, 0, 1},
    {0, 180, 0, 1},     {0, 180, 20, 1},  {0, 180, 20, 1}};

// Has to name the same slots for which SetAnchorSettings fixes the angle at 0 and the distance at
// 1; rows shown for them would have no effect.
constexpr bool HasPositionRows(int k) {
    return k != 2 && k != 3 && k != 4;
}

// A slot's rows; the slots 2 to 4 (nose, mouth, ...) have no position angle and distance.
enum SlotRow : std::size_t {
    kImage,
    kRotate,
    kPosition,
    kDistance,
    kWidth,
    kHeight,
    kTransparency,
    kFlip,
    kCompensate,
    kSmooth,
    kSmoothValue,
    kQueue,
    kSlotRows
};
// Same order as SlotRow, because MakeSlot looks keys up by row number. A new row needs its name at
// the matching place, with the language key kept last.
constexpr const char* kSlotNames[kSlotRows + 1] = {
    "Image",        "Rotate", "HPosAngle",  "DistanceScale", "Width",       "Height",
    "Transparency", "Flip",   "Compensate", "Smooth",        "SmoothValue", "QSize",
    "FaceLMK.Image" // the language key of the image row
};
using SlotTexts = qc::effects::NumberedTexts<kSlotRows + 1>;
// The declarations keep pointers to these texts, so the texts need static storage; each slot
// number gets its own instance.
template <int K> inline constexpr SlotTexts kSlotTexts = qc::effects::Numbered(kSlotNames, K);

constexpr ParamChoice kNoImage[] = {ChoiceId(26696, -1)};
constexpr ParamChoice kSmoothing[] = {ChoiceKey("FaceLMK.SmoothType0", 0),
                                      ChoiceKey("FaceLMK.SmoothType1", 1),
                                      ChoiceKey("FaceLMK.SmoothType2", 2)};

// One slot's table: its rows in the order they are made, and where each row is (-1: none).
struct SlotTable {
    std::array<ParamDeclaration, kSlotRows> rows{};
    std::size_t count = 0;
    std::array<int, kSlotRows> at{};
    std::span<const ParamDeclaration> Rows() const { return {rows.data(), count}; }
    // Null for a row the slot does not have, so the result has to be tested before use.
    const ParamDeclaration* Row(SlotRow r) const {
        return at[r] < 0 ? nullptr : &rows[std::size_t(at[r])];
    }
};

// Builds the table of slot k at compile time. Slots 2 to 4 end up with 10 rows and the others with
// 12, so a row's place in the table can differ from its SlotRow number; at translates between
// them.
constexpr SlotTable MakeSlot(int k, const SlotTexts& key) {
    SlotTable t;
    for (int& i : t.at)
        i = -1;
    // Notes the place before the count moves on. In slot 2, which has no position rows, kWidth
    // lands at place 2 although its enum value is 4.
    const auto put = [&](SlotRow r, const ParamDeclaration& d) {
        t.at[r] = int(t.count);
        t.rows[t.count++] = d;
    };
    const SlotDefaults& d = kSlotDefaults[k];
    // These two keys also serve as parents: most rows hang under the slot's image row, while the
    // threshold and the queue size hang under its smoothing row.
    const char* image = key[kImage];
    const char* smooth = key[kSmooth];
    // clang-format off
    put(kImage, Choice(image, -1).TextKey(key[kSlotRows], "Image").Choices(kNoImage)
        .Under(k < 5 ? "Face_Landmark" : "MorePoints"));
    put(kRotate, Level(key[kRotate], "FaceLMK.Rotate", "Rotation angle", d.rotation * 100,
                       -36000, 36000, 100, kDegrees).Under(image).Into<&SlotValues::rotate>());
    if (HasPositionRows(k)) {
        put(kPosition, Level(key[kPosition], "FaceLMK.HPosAngle", "Position angle",
                             d.position * 100, -36000, 36000, 100, kDegrees).Under(image)
                           .Into<&SlotValues::positionAngle>());
        put(kDistance, Level(key[kDistance], "FaceLMK.DScale", "Distance scale", d.distance * 100,
                             -100000, 100000, 100, "%").Under(image)
                           .Into<&SlotValues::distanceScale>());
    }
    put(kWidth, Level(key[kWidth], "FaceLMK.Width", "Width", 200, 10, 100000, 100, "%")
                    .Under(image).Into<&SlotValues::width>());
    put(kHeight, Level(key[kHeight], "FaceLMK.Height", "Scale height", 10000, 10, 100000, 100, "%")
                     .Under(image).Into<&SlotValues::height>());
    put(kTransparency, Level(key[kTransparency], nullptr, "Transparency", 100, 0, 100, 0, "%")
                           .Texts(26331, "Transparency").Under(image)
                           .Into<&SlotValues::transparency>());
    put(kFlip, KeyedSwitch(key[kFlip], false).TextKey("FaceLMK.Mirror", "Mirror image")
                   .Under(image).Into<&SlotValues::flip>());
    put(kCompensate, KeyedSwitch(key[kCompensate], true)
                         .TextKey("FaceLMK.Comp", "Compensate face motion").Under(image)
                         .Into<&SlotValues::compensate>());
    put(kSmooth, Choice(smooth, d.smoothing).TextKey("FaceLMK.Smooth", "Jitter compensation")
                     .Choices(kSmoothing).Under(image).Into<&SlotValues::smooth>());
    put(kSmoothValue, Level(key[kSmoothValue], "FaceLMK.Treshold", "Treshold size (% width)", 100,
                            1, 100000, 100, "%").Under(smooth).Into<&SlotValues::threshold>());
    put(kQueue, Constant(key[kQueue], "FaceLMK.QueueSize", "Interpolation points", 20, 1, 50)
                    .Under(smooth).Into<&SlotValues::queue>());
    // clang-format on
    return t;
}
// The constructor declares the rows of these tables and SlotAt evaluates the same ones, so both
// work from a single description of each slot.
template <int K> inline constexpr SlotTable kSlot = MakeSlot(K, kSlotTexts<K>);
constexpr const SlotTable* kSlotTables[CFaceLandmarksEffect::kSlots] = {
    &kSlot<0>, &kSlot<1>, &kSlot<2>, &kSlot<3>, &kSlot<4>, &kSlot<5>,
    &kSlot<6>, &kSlot<7>, &kSlot<8>, &kSlot<9>, &kSlot<10>};

using qc::effects::FirstKey;

CResourceLibrary* LibraryStore(const CBaseObject& object) {
    const auto library = object.GetResourceLibrary();
    return library ? library->GetResourceStore() : nullptr;
}

} // namespace

// ---- construction -------------------------------------------------------------------------------

const ObjectClass CFaceLandmarksEffect::kClass{.id = 1612,
                                               .name = "CFaceLandmarksEffect",
                                               .kind = {.flags = 0x100A,
                                                        .command = 35212,
                                                        .name = "FaceLandmarks",
                                                        .icon = 7,
                                                        .color1 = 0xFAE682,
                                                        .order = 109},
                                               .placement = EffectPlacement::Whole};

// The order of the declarations is the order of the rows: the face settings, slots 0 to 4, the
// second heading, slots 5 to 10, and the skip row at the end.
CFaceLandmarksEffect::CFaceLandmarksEffect() : CEffectMember(kClass, kFace) {
    m_Download = Declared(kDownloadRow);
    m_Import = Declared(kImportRow);
    m_TemplateFile = dynamic_cast<CParameterEnum*>(Declared(kTemplateFileRow));
    m_Template = dynamic_cast<CParameterEnum*>(Declared(kTemplateRow));
    m_WidthScale = Declared(kWidthScaleRow);
    m_HeightScale = Declared(kHeightScaleRow);
    m_ShowEllipse = Declared(kShowEllipseRow);
    for (int k = 0; k < kSlots; ++k) {
        // Slots from 5 on name this heading as their parent, so it is declared just before the
        // first of them.
        if (k == 5)
            m_MorePoints = DeclareParameters(kMorePoints);
        const SlotTable& table = *kSlotTables[k];
        DeclareParameters(table.Rows());
        const auto row = [&](SlotRow r) {
            const ParamDeclaration* d = table.Row(r);
            // Leaves hPosAngle and distanceScale null for slots 2 to 4; code using these two
            // pointers has to check them.
            return d ? Declared(*d) : nullptr;
        };
        TFaceImageSlot& slot = m_Slots[std::size_t(k)];
        slot.image = dynamic_cast<CParameterEnum*>(row(kImage));
        slot.rotate = row(kRotate);
        slot.hPosAngle = row(kPosition);
        slot.distanceScale = row(kDistance);
        slot.width = row(kWidth);
        slot.height = row(kHeight);
        slot.transparency = row(kTransparency);
        slot.flip = row(kFlip);
        slot.compensate = row(kCompensate);
        slot.smooth = row(kSmooth);
        slot.smoothValue = row(kSmoothValue);
        slot.qSize = row(kQueue);
    }
    m_SkipEvery = DeclareParameters(kSkip);
}

// For slots 2 to 4 no row supplies positionAngle and distanceScale. The tracker overrides both
// there, so what they hold does not matter.
CFaceLandmarksEffect::SlotValues CFaceLandmarksEffect::SlotAt(int k, int time) const {
    return EvaluateDeclared<SlotValues>(kSlotTables[k]->Rows(), time);
}

CFaceLandmarksEffect::Values CFaceLandmarksEffect::ValuesAt(int time) const {
    Values v = EvaluateDeclared<Values>(kFace, time);
    // Evaluating a table fills only the fields its own rows point into, so skip is taken from the
    // second result and the scales from the first.
    v.skip = EvaluateDeclared<Values>(kSkip, time).skip;
    return v;
}

CFaceLandmarksEffect::~CFaceLandmarksEffect() {
    std::lock_guard lock(m_Lock);
    m_pTemplateProject = nullptr;
    m_pDetector = {};
    for (TFaceImageSlot& slot : m_Slots)
        slot.picture = {};
    m_Tracker.ClearQueues();
}

// ---- resources ----------------------------------------------------------------------------------

ResourceRef CFaceLandmarksEffect::GetResource(int index) const {
    // Indices 0 to 10 are the slots. Higher ones are shifted down by 11 for the base class, so 11
    // reaches its resource 0 and 12 its resource 1; negative ones pass through unchanged.
    if (index > 10 || index < 0)
        return CFilterEffect::GetResource(index > 10 ? index - kSlots : index);
    std::lock_guard lock(m_Lock);
    return m_Slots[std::size_t(index)].picture;
}

// Takes m_Lock itself, and is also reached from OnPropertyChanged while that already holds it, so
// m_Lock has to be a recursive mutex.
bool CFaceLandmarksEffect::SetResource(int index, const ResourceRef& resource) {
    if (index > 10 || index < 0)
        return CFilterEffect::SetResource(index > 10 ? index - kSlots : index, resource);
    std::lock_guard lock(m_Lock);
    // The drawn image may still show the old picture, so it is dropped, and the count of skipped
    // frames starts again.
    GetBufferedImage().Release();
    m_nSkipCount = 0;
    TFaceImageSlot& slot = m_Slots[std::size_t(index)];
    // A resource of another kind empties the slot and reports failure. An empty reference is
    // accepted: it clears the slot and returns true.
    if (resource && resource->GetKind() != IResource::kImage) {
        slot.picture = {};
        return false;
    }
    slot.picture = resource;
    return true;
}

// ---- copy, load, save ---------------------------------------------------------------------------

void CFaceLandmarksEffect::Copy(const CDiagramEntity* source, int flags) {
    CFilterEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CFaceLandmarksEffect*>(source);
    // The base copy runs in any case; the template and the slot pictures follow only for flags 0
    // or with bit 8 set, and never when copying onto itself.
    if (!other || other == this || !other->IsKindOf(kClassName) || !(flags == 0 || (flags & 8)))
        return;
    // An undo snapshot does not reopen the template file.
    const IObjectsContainer* container = other->GetContainer();
    if (m_TemplateFile && !(container && container->IsCopyingForUndo())) {
        std::lock_guard lock(m_Lock);
        m_pTemplateProject = nullptr;
        (void)LoadTemplateProject(FirstKey(m_TemplateFile, -1));
    }
    // GetResource has released the other effect's lock by the time SetResource takes this one's.
    // The loop thus never holds both, and two effects copying from each other cannot block one
    // another here.
    for (int k = 0; k < kSlots; ++k)
        SetResource(k, other->GetResource(k));
}

bool CFaceLandmarksEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(FMTID_AiEffectValues);
    // A section that failed to open skips the picture ids, but the base class still saves below
    // and its result goes through the same status.
    if (!section.IsPropertiesFailed()) {
        for (int k = 0; k < kSlots; ++k) {
            const ResourceRef picture = GetResource(k);
            // The longest key, ObjectID10, needs 11 characters with its terminator. Load builds
            // the keys the same way, so the format must change in both places.
            char key[16];
            std::snprintf(key, sizeof key, "ObjectID%i", k);
            section.UpdatePropertiesResult(
                section.WriteInt(key, picture ? picture->GetObjectID() : -1));
        }
    }
    const bool result = section.UpdatePropertiesResult(CFilterEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

bool CFaceLandmarksEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_AiEffectValues);
    if (!section.IsPropertiesFailed()) {
        for (int k = 0; k < kSlots; ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "ObjectID%i", k);
            std::int32_t id = 0;
            (void)section.ReadIntDef(key, &id, 0);
            ResourceRef found;
            // Empty slots were saved as -1 and a missing key reads as 0, so only positive ids are
            // looked up. The load context's resources take precedence; the library store is asked
            // only without them. An id that is not found clears the slot.
            if (id > 0) {
                if (context && context->Resources)
                    found = context->Resources->FindResourceByStoredID(IResource::kImage, id);
                else if (CResourceLibrary* store = LibraryStore(*this))
                    found =
                        ResourceRef(store->FindResourceByStoredID(id, 0, IResource::kImage).Get());
            }
            SetResource(k, found);
        }
        section.CloseProperties();
        // Rebuilds the template project from the loaded index, where a negative index means none.
        if (m_TemplateFile) {
            m_pTemplateProject = nullptr;
            const std::int32_t index = FirstKey(m_TemplateFile, -1);
            if (index >= 0)
                (void)LoadTemplateProject(index);
            if (m_pTemplateProject) {
                FillTemplateSceneEnum();
            } else {
                // The project did not load, so the parameter goes back to -1 rather than pointing
                // at a template that cannot be used.
                m_TemplateFile->SetKeyValue(0, std::int32_t(-1));
                SetParamItemEnumValue(m_TemplateFile, -1);
            }
        }
    }
    return true;
}

// The faces move with the video, so a visible effect changes from frame to frame even when none of
// its parameters has keys.
bool CFaceLandmarksEffect::IsAnimatedAt(int time) const {
    return IsVisible() ? true : CFilterEffect::IsAnimatedAt(time);
}

// ---- the grid -----------------------------------------------------------------------------------

void CFaceLandmarksEffect::ApplyQueueLengths() {
    // With smoothing off the length is 1 and the mean is simply the newest point. Both other modes
    // get the chosen length, although threshold pushes put only one point into an emptied queue.
    // Setting the length a queue already has keeps its points, so DrawFaces can call this on each
    // frame.
    for (TFaceImageSlot& slot : m_Slots) {
        const int k = int(&slot - m_Slots.data());
        const SlotValues v = SlotAt(k, CurrentFrame());
        m_Tracker.Anchor(k).SetQueueLength(
            v.smooth >= 1 ? std::max<std::int64_t>(1, std::llround(v.queue)) : 1);
    }
}

void CFaceLandmarksEffect::UpdateSmoothingItems() {
    for (TFaceImageSlot& slot : m_Slots) {
        if (!slot.smooth)
            continue;
        const int smooth = SlotAt(int(&slot - m_Slots.data()), CurrentFrame()).smooth;
        // The queue size matters only for averaging. The threshold stays editable in both active
        // modes, since averaging uses it as the distance at which the mean restarts.
        SetParameterItemReadOnly(slot.qSize, smooth != 1);
        SetParameterItemReadOnly(slot.smoothValue, smooth == 0);
    }
}

// The single list of rows that depend on the model, paired with whether each is hidden; RowsHidden
// and UpdateSettingsVisibility both read it and so cannot disagree. Without a model the import
// button is the only one of these rows left visible.
std::vector<std::pair<CBaseParameter*, bool>>
CFaceLandmarksEffect::HiddenRows(bool modelPresent) const {
    std::vector<std::pair<CBaseParameter*, bool>> rows;
    for (const TFaceImageSlot& slot : m_Slots)
        rows.emplace_back(slot.image, !modelPresent);
    for (CBaseParameter* p :
         {m_ShowEllipse, m_WidthScale, m_HeightScale, static_cast<CBaseParameter*>(m_Template),
          static_cast<CBaseParameter*>(m_TemplateFile), m_MorePoints, m_SkipEvery})
        rows.emplace_back(p, !modelPresent);
    rows.emplace_back(m_Import, modelPresent);
    // "Download data model" stays hidden: there is no page of ours to open.
    rows.emplace_back(m_Download, true);
    return rows;
}

std::map<std::string, bool> CFaceLandmarksEffect::RowsHidden(bool modelPresent) const {
    std::map<std::string, bool> rows;
    for (const auto& [p, hidden] : HiddenRows(modelPresent))
        if (p)
            rows[p->GetKeyName()] = hidden;
    return rows;
}

void CFaceLandmarksEffect::UpdateSettingsVisibility(bool hide) {
    // The argument says whether to hide the settings, while HiddenRows asks whether the model is
    // present, hence the negation.
    for (const auto& [p, hidden] : HiddenRows(!hide))
        SetParameterItemHidden(p, hidden);
}

void CFaceLandmarksEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    if (!GetContainer())
        return;
    const bool present = FaceModelExists();
    SetParameterItemHidden(m_Import, present);
    SetParameterItemHidden(m_Download, true);
    if (CResourceLibrary* store = LibraryStore(*this)) {
        std::lock_guard lock(m_Lock);
        ApplyQueueLengths();
        std::vector<CResourceLibrary::Constraint> entries;
        store->AddResourceConstraints(&entries, IResource::kImage);
        for (int k = 0; k < kSlots; ++k) {
            TFaceImageSlot& slot = m_Slots[std::size_t(k)];
            // The button number carries the slot: kBrowseFirst + k comes back through
            // OnInplaceButton, and HandleSlotChange compares it with its own k.
            if (slot.image->GetGridItem())
                AddParamInplaceButton(slot.image, kBrowseFirst + k, 20110, 114);
            // The list is rebuilt at each fill, so it follows images added to or removed from the
            // library. The entry for no image comes first, with the value -1.
            slot.image->ClearItems();
            slot.image->AddItemById(26696, -1);
            for (const auto& entry : entries)
                slot.image->AddItem(entry.text, std::int32_t(entry.data));
            slot.image->FillGridItem();
            // The picture held by the slot decides. Its id is written into both the parameter and
            // the grid, replacing whatever value stood there.
            const std::int32_t id = slot.picture ? slot.picture->GetObjectID() : -1;
            slot.image->SetKeyValue(0, id);
            SetParamItemEnumValue(slot.image, id);
        }
    }
    UpdateSmoothingItems();
    UpdateTemplateItems();
    UpdateSettingsVisibility(!present);
}

// Sends a button press down the same path as a value change, with m_PressedButton as a hidden
// argument. It has to return to 0 afterwards, because OnPropertyChanged takes 0 to mean a plain
// edit.
bool CFaceLandmarksEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    m_PressedButton = buttonId;
    const bool result = OnPropertyChanged(item);
    m_PressedButton = 0;
    return result;
}

// Brings slot k in line with its image row, either from a browsed file or from the chosen list
// entry. The caller holds m_Lock. True means a picture was chosen; clearing a slot returns false
// although the slot did change.
bool CFaceLandmarksEffect::HandleSlotChange(int k, int pressed) {
    TFaceImageSlot& slot = m_Slots[std::size_t(k)];
    const bool browse = pressed == kBrowseFirst + k;
    const std::int32_t stored = FirstKey(slot.image, -1);
    const std::int32_t old = slot.picture ? slot.picture->GetObjectID() : -1;
    // The grid holds the newest choice; without a value there, the stored key is used.
    const std::optional<std::int32_t> grid = GetParamItemEnumValue(slot.image);
    const std::int32_t value = grid.value_or(stored);
    CResourceLibrary* store = LibraryStore(*this);
    if (browse) {
        const qc::library::ImageFileChoice choice = qc::library::ChooseImageFile(store);
        if (choice.image) {
            SetResource(k, ResourceRef(choice.image.Get()));
            slot.image->SetKeyValue(0, choice.image->GetObjectID());
            SetParamItemEnumValue(slot.image, choice.image->GetObjectID());
            return true;
        }
        // Cancelled, or a file the library cannot read (its message was shown).
        slot.image->SetKeyValue(0, stored);
        SetParamItemEnumValue(slot.image, stored);
        return false;
    }
    // An empty slot counts as -1, so choosing no image for an empty slot ends here as well and
    // leaves the drawn image alone.
    if (value == old)
        return false;
    if (value < 1) {
        SetResource(k, {});
        slot.image->SetKeyValue(0, std::int32_t(-1));
        SetParamItemEnumValue(slot.image, -1);
        return false;
    }
    // An id the library does not know, or a missing library, gives a null result: the slot is
    // emptied and the key becomes -1, yet the method still returns true.
    ResourceObjectRef found = store ? store->FindResourceByID(value, IResource::kImage) : nullptr;
    SetResource(k, ResourceRef(found.Get()));
    slot.image->SetKeyValue(0, found ? value : std::int32_t(-1));
    return true;
}

bool CFaceLandmarksEffect::OnPropertyChanged(CBaseParameter* item) {
    bool result = CFilterEffect::OnPropertyChanged(item);
    if (!GetContainer() || !item)
        return result;
    if (item == m_ShowEllipse) {
        // The row is a button, so each press flips the stored state between 0 and 1.
        m_ShowEllipse->SetChecked(m_ShowEllipse->GetChecked() ? 0 : 1);
        result = true;
    }
    if (item == m_Import && !FaceModelExists())
        result = ImportFaceModel();
    // This is a choice from the list. The same row also arrives when its browse button is pressed;
    // m_PressedButton is then nonzero and the block after the slots handles it.
    if (item == m_TemplateFile && m_PressedButton == 0) {
        const std::int32_t c =
            GetParamItemEnumValue(m_TemplateFile).value_or(FirstKey(m_TemplateFile, -1));
        m_TemplateFile->SetKeyValue(0, c);
        if (!qc::effects::ai::GetFaceTemplateList().Records().empty() && c >= 0) {
            LoadTemplateProject(c);
            FillTemplateSceneEnum();
        }
        result = true;
    } else if (item == m_Template) {
        const std::int32_t c = GetParamItemEnumValue(m_Template).value_or(FirstKey(m_Template, -1));
        m_Template->SetKeyValue(0, c);
        if (c >= 0)
            ApplyTemplateScene(c, 2);
        result = true;
    }
    bool smoothingChanged = false;
    {
        // The braces end this lock before the template import further down, so that import does
        // not run under it.
        std::lock_guard lock(m_Lock);
        // Points gathered under the old settings must not be averaged with new ones, so a change
        // to any row starts the smoothing afresh.
        m_Tracker.ClearQueues();
        for (int k = 0; k < kSlots; ++k) {
            TFaceImageSlot& slot = m_Slots[std::size_t(k)];
            if (item == slot.smooth || item == slot.qSize) {
                ApplyQueueLengths();
                smoothingChanged = true;
                break;
            }
            const int pressed = m_PressedButton;
            // While a browse button is pressed, the other slots are passed over: kBrowseFirst + 3
            // gets past this test only for k = 3.
            if (pressed >= kBrowseFirst && pressed <= kBrowseFirst + 11 &&
                pressed != kBrowseFirst + k)
                continue;
            if (item != slot.image)
                continue;
            // The call stands on the left of the operator so that it still runs when result is
            // already true.
            result = HandleSlotChange(k, pressed) || result;
            break;
        }
    }
    if (item == m_TemplateFile && m_PressedButton == kTemplateBrowse) {
        auto& records = qc::effects::ai::GetFaceTemplateList().Records();
        const std::int32_t value = FirstKey(m_TemplateFile, -1);
        // The digest is copied before the import, since the record list may be different
        // afterwards. It tells later whether another template is now selected.
        const std::string before =
            value >= 0 && value < int(records.size()) ? records[std::size_t(value)].md5 : "";
        std::string md5;
        if (ImportFaceTemplates(&md5)) {
            int e = -1;
            if (!md5.empty() && !records.empty()) {
                // Finds the imported file by its digest, ignoring case, because its place in the
                // list is not known beforehand. Without a match e stays -1 and the selection is
                // cleared.
                for (std::size_t i = 0; i < records.size(); ++i)
                    if (strcasecmp(records[i].md5.c_str(), md5.c_str()) == 0) {
                        e = int(i);
                        break;
                    }
                m_TemplateFile->SetKeyValue(0, std::int32_t(e));
                SetParamItemEnumValue(m_TemplateFile, e);
            } else {
                e = FirstKey(m_TemplateFile, -1);
            }
            FillTemplateFileEnum();
            LoadTemplateProject(e);
            // The scene list is filled again only if a template is selected and its digest differs
            // from the earlier one, so importing the same file again leaves the scenes alone.
            if (e >= 0 && (before.empty() || strcasecmp(before.c_str(), md5.c_str()) != 0))
                FillTemplateSceneEnum();
            result = true;
        }
    }
    if (smoothingChanged)
        UpdateSmoothingItems();
    InvalidateFromHere();
    return result;
}

// ---- rendering ----------------------------------------------------------------------------------

void CFaceLandmarksEffect::InvalidateCache(bool withChildren) {
    // Drawing holds the same lock, so the cached image cannot be dropped while DrawAdjustments is
    // still writing into it.
    std::lock_guard lock(m_Lock);
    CFilterEffect::InvalidateCache(withChildren);
}

// Lays the picture over the target with its top left corner at (x, y), using the picture's alpha
// multiplied by opacity. Both images need four bytes a pixel with alpha last, and opacity must not
// exceed 255.
void CFaceLandmarksEffect::BlendPicture(CBufferedImage& target, const CBufferedImage& picture,
                                        int x, int y, int opacity) {
    const int w = picture.Width(), h = picture.Height();
    std::uint8_t* to = target.Pixels();
    const std::uint8_t* from = picture.Pixels();
    if (!to || !from || opacity <= 0)
        return;
    // Clips the picture to the target, so parts outside are never touched. With x = -10 and a
    // picture 50 wide, the loop covers target columns 0 to 39 and reads picture columns 10 to 49.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.Width(), x + w), y1 = std::min(target.Height(), y + h);
    for (int ty = y0; ty < y1; ++ty) {
        std::uint8_t* d = to + std::int64_t(ty) * target.Stride();
        const std::uint8_t* s = from + std::int64_t(ty - y) * picture.Stride();
        for (int tx = x0; tx < x1; ++tx) {
            const std::uint8_t* p = s + (tx - x) * 4;
            std::uint8_t* q = d + tx * 4;
            // Adding 127 before the division rounds to the nearest value: alpha 128 at opacity 128
            // gives 16511 / 255, which is 64.
            const int a = opacity == 255 ? p[3] : (p[3] * opacity + 127) / 255;
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                q[c] = std::uint8_t((p[c] * a + q[c] * (255 - a) + 127) / 255);
            // An opaque target stays opaque: with q[3] = 255 the second term is 255 - a, and the
            // sum is 255 again.
            q[3] = std::uint8_t(a + (q[3] * (255 - a) + 127) / 255);
        }
    }
}

// Warps one picture into a temporary box around its turned rectangle and blends that box into the
// output. It reads the tracker's latest roll and queue, so Update must have run for this face.
// Failures return without drawing and leave the other slots unaffected.
void CFaceLandmarksEffect::DrawSlot(int k, const SlotValues& v, const std::uint8_t* pixels,
                                    int stride, CBufferedImage& output,
                                    const float thresholds[kSlots]) {
    TFaceImageSlot& slot = m_Slots[std::size_t(k)];
    const int w = slot.pictureWidth, h = slot.pictureHeight;
    int W = 0, H = 0;
    m_Tracker.GetTargetSize(k, w, h, &W, &H);
    if (W < 1 || H < 1)
        return;
    // The roll is positive when the eye line turns clockwise on the screen, whereas
    // ComputeSlotQuad counts counterclockwise; the minus makes the picture turn with the head.
    // Without compensation it keeps only its own rotation.
    const float a0 = v.compensate ? -m_Tracker.Roll() : 0.0f;
    qc::effects::ai::TPointF corners[4];
    const qc::effects::ai::TPointF centre =
        m_Tracker.ComputeSlotQuad(k, a0, W, H, thresholds[k], corners);
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const auto& c : corners) {
        minX = std::min(minX, double(c.x));
        maxX = std::max(maxX, double(c.x));
        minY = std::min(minY, double(c.y));
        maxY = std::max(maxY, double(c.y));
    }
    // Tested before the conversions to int below, which are undefined for infinite or NaN values.
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
        !std::isfinite(maxY))
        return;
    // Rounds outwards so the whole pixel box contains the rectangle: 10.3 to 52.6 becomes 10 to
    // 53, a width of 43.
    minX = std::floor(minX);
    minY = std::floor(minY);
    maxX = std::ceil(maxX);
    maxY = std::ceil(maxY);
    const double boxW = maxX - minX, boxH = maxY - minY;
    // Written as a negated condition so that a failed comparison of any kind ends the drawing. The
    // upper limit also keeps the int casts within range.
    if (!(boxW >= 1 && boxH >= 1 && boxW <= kMaxSlotBox && boxH <= kMaxSlotBox))
        return;
    const int bw = int(boxW), bh = int(boxH);
    CBufferedImage D;
    if (!D.Create(bw, bh, 32, true) || !D.Pixels())
        return;
    if (D.Stride() < 0)
        D.ReverseRowOrder();
    // The images here are stored top-down: the picture's first row is its top edge, mapped to
    // the upper-left, upper-right and lower-right corners in turn.
    const double quad[4][2] = {{corners[3].x - minX, corners[3].y - minY},
                               {corners[2].x - minX, corners[2].y - minY},
                               {corners[1].x - minX, corners[1].y - minY},
                               {corners[0].x - minX, corners[0].y - minY}};
    double coeffs[2][3];
    const qc::ipp::Size from{w, h}, box{bw, bh};
    int specBytes = 0, initBytes = 0, bufferBytes = 0;
    if (qc::ipp::GetAffineTransform({0, 0, w, h}, quad, coeffs) != 0 ||
        qc::ipp::WarpGetSize(from, box, &specBytes, &initBytes) != 0)
        return;
    // Rounds up to a multiple of 128 and adds 192 spare bytes: 1000 becomes 1024 + 192 = 1216. A
    // size of 0 still gives a real buffer of 320 bytes.
    auto rounded = [](int bytes) {
        return std::size_t((std::max(bytes, 1) + 127) / 128 * 128 + 192);
    };
    qc::ipp::AlignedBuffer spec(rounded(specBytes));
    auto* warp = reinterpret_cast<qc::ipp::WarpSpec*>(spec.get());
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    if (!warp ||
        qc::ipp::WarpAffineInit(from, box, coeffs, qc::ipp::WarpDirection::kForward,
                                qc::ipp::kInterLinear | qc::ipp::kSmoothEdge,
                                qc::ipp::WarpBorder::kTransparent, zero, warp) != 0 ||
        qc::ipp::WarpGetBufferSize(warp, box, &bufferBytes) != 0)
        return;
    qc::ipp::AlignedBuffer work(rounded(bufferBytes));
    // A top-down copy of the picture, mirrored left-right when asked: the stored picture stays
    // as it is.
    std::vector<std::uint8_t> copy(std::size_t(w) * h * 4);
    const bool flip = v.flip;
    // Copies row by row because the picture's stride may include padding or be negative, while the
    // copy is packed at w * 4 bytes a row, the stride handed to the warp.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = pixels + std::int64_t(y) * stride;
        std::uint8_t* to = copy.data() + std::size_t(y) * w * 4;
        if (!flip) {
            std::memcpy(to, row, std::size_t(w) * 4);
            continue;
        }
        // Mirrors whole pixels of four bytes, which keeps the channel order; column 0 receives
        // column w - 1.
        for (int x = 0; x < w; ++x)
            std::memcpy(to + std::size_t(x) * 4, row + std::size_t(w - 1 - x) * 4, 4);
    }
    const std::uint8_t* src = copy.data();
    const int srcStride = w * 4;
    if (!work.get() || qc::ipp::Warp_C4(src, srcStride, D.Pixels(), D.Stride(), {0, 0}, box, warp,
                                        work.get()) != 0)
        return;
    const int a = int(std::lround(v.transparency));
    // Combines the slot's value from 0 to 100 with the effect's own 8 bit opacity. The clamp in
    // the blend call keeps the result within the range BlendPicture works with.
    const int o = SlotOpacity(a, KernelContext().opacity8);
    D.SetOpaque(false);
    // The box is centred on the rectangle's centre: for a centre at x = 100 and a box 43 wide, 100
    // - 21.5 + 0.5 puts the left edge at 79.
    const int x = int(centre.x - bw / 2.0 + 0.5), y = int(centre.y - bh / 2.0 + 0.5);
    BlendPicture(output, D, x, y, std::clamp(o, 0, 255));
}

void CFaceLandmarksEffect::DrawOutline(CBufferedImage& output) {
    const double rx = std::fabs(m_Tracker.Rx()), ry = std::fabs(m_Tracker.Ry());
    const double r = (rx + ry) / 2;
    // Written so that NaN fails the test too, as does an ellipse with no size.
    if (!(r > 0) || !std::isfinite(r))
        return;
    // Chooses the number of segments so that the straight pieces stay about an eighth of a pixel
    // from a circle of the mean radius. For half axes 90 and 100, r is 95, the step is about
    // 0.1025 and n becomes 61.
    const double step = 2 * std::acos(r / (r + 0.125));
    const double n = step > 0 ? std::round(2 * M_PI / step) : 0;
    // Fewer than three corners make no closed shape, and the upper limit bounds the loop below. A
    // radius so large that the step rounds to 0 gives n = 0 and also ends here.
    if (!(n >= 3) || n > 1e5)
        return;
    const int N = int(n);
    // The rendering buffer starts at the lowest address; a negative stride makes its row 0 the
    // highest one, which is the image's row 0 too.
    std::uint8_t* lowest = output.Pixels();
    if (output.Stride() < 0)
        lowest += std::int64_t(output.Height() - 1) * output.Stride();
    agg::rendering_buffer buffer(lowest, unsigned(output.Width()), unsigned(output.Height()),
                                 output.Stride());
    agg::pixfmt_bgra32_plain pixels(buffer);
    agg::renderer_base<agg::pixfmt_bgra32_plain> base(pixels);
    agg::renderer_primitives<agg::renderer_base<agg::pixfmt_bgra32_plain>> lines(base);
    lines.line_color(agg::rgba8(255, 0, 0, 255));
    // Top-down coordinates: the face's roll turns the ellipse with the eye line.
    const double phi = m_Tracker.Roll(), c = std::cos(phi), s = std::sin(phi);
    const qc::effects::ai::TPointF p27 = m_Tracker.P27();
    // Corner j of the polygon, turned by the roll around P27. The line renderer takes coordinates
    // in 1/256 pixel, hence the factor and the rounding.
    auto vertex = [&](int j, int* x, int* y) {
        const double t = 2 * M_PI * j / N;
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        *x = int(std::lround((p27.x + ex * c - ey * s) * 256));
        *y = int(std::lround((p27.y + ex * s + ey * c) * 256));
    };
    int x = 0, y = 0;
    vertex(0, &x, &y);
    lines.move_to(x, y);
    for (int j = 1; j < N; ++j) {
        vertex(j, &x, &y);
        lines.line_to(x, y, false);
    }
    // Closes the outline by computing corner 0 once more, so the end meets the start exactly.
    vertex(0, &x, &y);
    lines.line_to(x, y, false);
}

// Holds m_Lock for the whole draw, and DrawFaces, DrawSlot and DrawOutline rely on that. On each
// early return the effect's own image is released first, so no earlier frame remains in it.
void CFaceLandmarksEffect::DrawAdjustments(CBufferedImage& source) {
    std::lock_guard lock(m_Lock);
    CBufferedImage& own = GetBufferedImage();
    // 1. The detector, once the model file is there.
    if (!m_pDetector) {
        // The detector is created at the first draw that finds a model file and then kept. While
        // this fails, m_pDetector stays empty and the next draw tries again, so a model imported
        // later is picked up.
        if (!FaceModelExists()) {
            own.Release();
            return;
        }
        media::Ref<media::Object> object;
        if (SUCCEEDED(media::create(media::CLSID_FaceLandmarker, object)))
            m_pDetector = media::Query<media::IFaceLandmarker>(object);
        if (!m_pDetector) {
            own.Release();
            return;
        }
        std::string folder, file;
        GetFaceModelPath(&folder, &file);
        if (m_pDetector->LoadModel(file) != 0) {
            QC_LOG_ERROR("CFaceLandmark effect CoCreateInstance for dlib fail");
            // A detector without a model must not stay in the member, or the next draw would take
            // it for ready and skip the loading.
            m_pDetector = {};
            own.Release();
            return;
        }
    }
    // 2. The slot pictures that decode.
    const std::uint8_t* slotPixels[kSlots] = {};
    int slotStrides[kSlots] = {};
    // A null pointer in slotPixels marks a slot that is not drawn. The pointers lead into the
    // slots' own pictures and are used under the same lock, so SetResource cannot replace a
    // picture meanwhile.
    for (int k = 0; k < kSlots; ++k) {
        TFaceImageSlot& slot = m_Slots[std::size_t(k)];
        auto* image = dynamic_cast<CResourceImage*>(slot.picture.Get());
        if (!image || !image->EnsureImage())
            continue;
        CBufferedImage& picture = image->GetImage();
        // DrawSlot copies four bytes for each pixel, so only 32 bit pictures are accepted.
        if (picture.BitsPerPixel() != 32 || !picture.GetBits())
            continue;
        slot.pictureWidth = std::max(1, picture.Width());
        slot.pictureHeight = std::max(1, picture.Height());
        slotPixels[k] = picture.GetBits();
        slotStrides[k] = picture.Stride();
    }
    // 3. The output image.
    const int width = source.Width(), height = source.Height();
    // An empty frame is treated like one without pixels: the own image is released and nothing is
    // drawn.
    const std::uint8_t* in = width > 0 && height > 0 ? source.GetBits() : nullptr;
    if (!in) {
        own.Release();
        return;
    }
    qc::effects::AdjustmentDraw draw;
    draw.className = "CFaceLandmarks";
    draw.opaque = qc::effects::kOpaqueKept;
    draw.cpuOrNothing = [&](const int*, qc::pixel::EffectKernelParams&) {
        own.SetOpaque(source.IsOpaque());
        DrawFaces(source, slotPixels, slotStrides);
        return true;
    };
    (void)qc::effects::DrawAdjustment(*this, source, draw);
}

// Fills the effect's own image with the frame and the pictures on its faces. It needs m_Lock held,
// a detector with its model loaded, and an own image with room for width x height pixels of four
// bytes.
void CFaceLandmarksEffect::DrawFaces(CBufferedImage& source,
                                     const std::uint8_t* const slotPixels[kSlots],
                                     const int slotStrides[kSlots]) {
    CBufferedImage& own = GetBufferedImage();
    const int width = source.Width(), height = source.Height();
    const std::uint8_t* in = source.GetBits();
    std::uint8_t* out = own.GetBits();
    // 4, 5. Runs of frames and skipping.
    const int t = CurrentFrame();
    // Only the direct successor of the last frame continues a run. A jump, a step back or a second
    // draw of the same frame resets the count, which forces a detection, and clears the queues so
    // that positions from elsewhere in the video are not averaged in.
    if (t == m_nLastFrame + 1) {
        ++m_nSkipCount;
    } else {
        m_nSkipCount = 0;
        m_Tracker.ClearQueues();
    }
    m_nLastFrame = t;
    const Values values = ValuesAt(t);
    const int s = int(std::lround(values.skip));
    bool detect = false;
    // With skip 2 the count runs 0, 1, 2, 3: the first frame detects, the next two reuse the
    // landmarks, and at 3 the count returns to 0 with a new detection, so each third frame is
    // examined. With skip 0 each frame is.
    if (s < m_nSkipCount) {
        m_nSkipCount = 0;
        detect = true;
    } else {
        detect = m_nSkipCount == 0;
    }
    auto copyFrame = [&] {
        for (int y = 0; y < height; ++y)
            std::memcpy(out + std::int64_t(y) * own.Stride(),
                        in + std::int64_t(y) * source.Stride(), std::size_t(width) * 4);
    };
    // 6. Detection on a grey picture written into the output's own buffer.
    if (detect) {
        const float weights[3] = {0.299f, 0.587f, 0.114f};
        std::vector<std::int32_t> found;
        // Row by row: either image may be stored bottom-up (a negative stride).
        bool grey = true;
        // One grey byte a pixel fits easily into a row meant for four, so no extra image is
        // needed. It also destroys the output's contents, which is why copyFrame has to run after
        // detection on both paths.
        for (int y = 0; y < height && grey; ++y)
            grey = qc::ipp::ColorToGray_AC4C1(in + std::int64_t(y) * source.Stride(), width * 4,
                                              out + std::int64_t(y) * own.Stride(), width,
                                              {width, 1}, weights) == 0;
        // When the grey conversion or the detection fails, the plain frame is shown and the
        // landmarks of the last successful detection stay stored.
        if (!grey || m_pDetector->Detect(out, width, height, own.Stride(), 68, &found) != 0) {
            copyFrame();
            return;
        }
        // Kept in the member so that the skipped frames which follow can place their pictures
        // without a detection.
        m_Landmarks = std::move(found);
        m_HasLandmarks = true;
    }
    // 7. The frame under the pictures.
    copyFrame();
    // 8. Faces; an array too short for one face, or -1 at element 68, is no face.
    if (!m_HasLandmarks)
        return;
    // A face is 68 points of two values. An array of 300 values holds 2 faces, and the remaining
    // 28 are ignored.
    const std::size_t faces = m_Landmarks.size() / 136;
    if (faces == 0 || m_Landmarks.size() <= 68 || m_Landmarks[68] == -1)
        return;
    // 9. Settings at t.
    m_Tracker.SetScales(float(values.widthScale / 1000.0), float(values.heightScale / 1000.0));
    const IProject* project = GetProject();
    // Picture widths and thresholds are shares of the project width; the frame's width takes its
    // place when there is no project or it has no width.
    const int projectWidth = project && project->GetWidth() > 0 ? project->GetWidth() : width;
    bool flags[kSlots] = {};
    float thresholds[kSlots] = {};
    std::array<SlotValues, kSlots> slots;
    for (int k = 0; k < kSlots; ++k) {
        const SlotValues& v = slots[std::size_t(k)] = SlotAt(k, t);
        // Slots without a picture keep their earlier tracker settings. Update still pushes points
        // for them, but they are not drawn.
        if (m_Slots[std::size_t(k)].picture) {
            qc::effects::ai::AnchorSettings a;
            a.width = v.width;
            a.height = v.height;
            a.rotate = v.rotate;
            a.positionAngle = v.positionAngle;
            a.distanceScale = v.distanceScale;
            a.zoom = GetZoom();
            a.projectWidth = projectWidth;
            m_Tracker.SetAnchorSettings(k, a);
        }
        flags[k] = v.smooth == 2;
        // Hundredths of a percent of the project width: the default 100 at a width of 1920 gives
        // 19.2 pixels.
        thresholds[k] = float(v.threshold * projectWidth / 100.0 / 100.0);
    }
    // Must come before the first Update, since a changed length discards all but the newest point
    // of a queue.
    ApplyQueueLengths();
    // 10.
    if (t == 0)
        m_Tracker.ClearQueues();
    // 11. Every slot on every face, then the outline.
    const IObjectsContainer* container = GetContainer();
    const bool outline =
        container && container->GetContainerMode() != 2 && m_ShowEllipse->GetChecked() != 0;
    for (std::size_t f = 0; f < faces; ++f) {
        // The order matters for each face: choose its landmarks, update the tracker, then draw,
        // because DrawSlot and DrawOutline use the measures of the latest update.
        m_Tracker.SetSource(&m_Landmarks, f * 136);
        if (!m_Tracker.Update(true, flags, thresholds))
            break;
        for (int k = 0; k < kSlots; ++k)
            if (slotPixels[k])
                DrawSlot(k, slots[std::size_t(k)], slotPixels[k], slotStrides[k], own, thresholds);
        if (outline)
            DrawOutline(own);
    }
}

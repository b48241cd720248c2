/*
 * Implements an adjustable segmentation effect: a fixed block of parameter rows plus a user-built
 * list of regions, each with its own points, that steer a segmentation model. A region or point is
 * a set of ordinary parameters whose keys end in a numeric id, and m_Regions holds pointers to
 * them, so AddRegion, AddPoint, RemoveParameter and the block exchange keep the parameter list and
 * m_Regions in step under the object lock. Ids are shared by regions and points, because grid
 * buttons and canvas handles pack id and action into one integer. Save writes just the id
 * structure and the model code itself; Load and Copy rebuild the rows from ids before the base
 * class deals with the values. The chosen model is remembered by its code, with the enum index
 * derived from the catalogue.
 */
#include "effects/ai/OnnxSegm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "effects/ai/SegmentationModels.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/FirstKey.h"
#include "effects/base/RegionBorders.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/media/analysis/SegmentationModel.h"
#include "platform/media/classes/Create.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::effects::ai::GetSegmentationCatalogue;

namespace {

// FillPropertyGrid, Save and Load do not use this section id; the effect's own properties go
// through kEffectSection below.
const FMTID kSegmSection = {
    0xA14E2763, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};

// {A14E2763-ECA4-4708-B74C-C5EB88090089}
const FMTID kEffectSection = {
    0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};

constexpr std::uint32_t kPalette[26] = {
    0xFFFFFF, 0xC00000, 0xFF0000, 0xFFC000, 0xFFFF00, 0x92D050, 0x00B050, 0x00B0F0, 0x0070C0,
    0x002060, 0x7030A0, 0xA00000, 0xFF000C, 0xE119BE, 0xA02DAF, 0x9664FA, 0x1941D7, 0x23ACFF,
    0x00FFFF, 0x14EBB9, 0x009100, 0x2CDE0A, 0xA5FF4B, 0xFFFF00, 0xFFC300, 0xFF8705};

// A palette entry as a colour value 0x00BBGGRR.
std::uint32_t PaletteColour() {
    // The product is 64-bit because of the LL suffix. A draw of 32767 gives 32767 * 26 / 32767 =
    // 26, one past the table, so the result is capped at 25; a draw of 16384 gives 13.
    const int i = std::min(25, int(std::rand() * 26LL / 32767));
    const std::uint32_t rgb = kPalette[i];
    // Red and blue change places while green stays: the entry 0xFFC000 becomes 0x00C0FF.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

using qc::effects::FirstKey;

// Writes key 0 through the setter of the parameter's real type: a switch gets a bool, a colour an
// unsigned value, anything else the plain integer. A null parameter is ignored, which matters
// because BindRegion and BindPoint can leave single fields null.
void SetFirst(CBaseParameter* p, std::int32_t value) {
    if (!p)
        return;
    if (auto* b = dynamic_cast<CParameterComplexBool*>(p))
        b->SetKeyValue(0, value != 0);
    else if (auto* c = dynamic_cast<CParameterComplexColor*>(p))
        c->SetKeyValue(0, std::uint32_t(value));
    else
        p->SetKeyValue(0, value);
}

// Builds the key of a per-entry parameter, so Key("SegmRgnL", 3) is "SegmRgnL3". AddRegion,
// AddPoint, BindRegion, BindPoint and the check in Load must agree on the prefixes, since the key
// is what ties a stored parameter to its region or point.
std::string Key(const char* name, int id) {
    return std::string(name) + std::to_string(id);
}

std::string Text(const char* key, const char* fallback) {
    return qc::base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

// Makes a whole-number parameter but does not add it to the list; the caller finishes the divider,
// unit and texts and then hands it over through its put helper. The range is in raw units, before
// any divider is applied for display.
std::unique_ptr<CParameterComplexLong> Long(CBaseParameter* parent, std::int32_t value,
                                            const std::string& key, const char* caption, int lo,
                                            int hi) {
    auto p = std::make_unique<CParameterComplexLong>(parent, value, key.c_str(), caption);
    p->SetRange(lo, hi);
    p->SetEditFlags(7);
    return p;
}

constexpr int kStringNone = 28611;

// The contour styles' texts (language keys "Segm.Contour1" to "Segm.Contour3").
std::string ContourName(int style) {
    static const char* const kNames[] = {"", "Contours only", "Cut out with contours",
                                         "Contours over the picture"};
    // The clamp protects the fallback table alone; the language key is built from the style as
    // given. Style 0 has an empty fallback, and UpdateItemStates uses kStringNone for it instead
    // of calling this.
    return Text(("Segm.Contour" + std::to_string(style)).c_str(), kNames[std::clamp(style, 0, 3)]);
}

using namespace qc::params;

// A key-framed whole value in its range with the spin and key buttons.
constexpr ParamDeclaration Level(const char* key, std::int32_t value, std::int32_t lo,
                                 std::int32_t hi, const char* caption) {
    return Keyed(key, value).Range(lo, hi).Caption(caption).Edit(7);
}

// The values are compared as plain numbers in UpdateItemStates: 0 offers the cut-out contour
// styles, 1 shows the mask and background colours, and 255 is handled as neither.
constexpr ParamChoice kOutputModes[] = {ChoiceOr("Cut out", 0, "ChromaKey.outputmode0"),
                                        ChoiceOr("Mask", 1, "ChromaKey.outputmode1"),
                                        ChoiceOr("None", 255, "ChromaKey.OutputModeN")};
// Just the two styles that suit the default output mode, 1. UpdateItemStates replaces this list
// with two, three or four styles as the output mode and the invert switch change.
constexpr ParamChoice kContourStyles[] = {ChoiceId(kStringNone, 0),
                                          ChoiceOr("Contours only", 1, "Segm.Contour1")};
// The blend modes by their string ids.
constexpr auto kComposites = [] {
    // Filled at compile time, with mode i named by string 26102 + i. The row's default, 3,
    // therefore shows string 26105, and the last mode, 32, shows 26134.
    std::array<ParamChoice, 33> modes{};
    for (int i = 0; i <= 32; ++i)
        modes[std::size_t(i)] = ChoiceId(26102 + i, i);
    return modes;
}();

// Declared apart from the other rows so that the constructor can put the preset row between this
// category and the rows of kSegm.
constexpr ParamDeclaration kSegmCategory[] = {
    Category("OnnxSegm").TextKey("Segm.Settings", "Segmentation parameters").Expanded(),
};
// clang-format off
// The rows after the preset row.
constexpr ParamDeclaration kSegm[] = {
    ProcessingMode(0),
    Choice("OnnxSegm_Type", 0).TextKey("Segm.Models", "Model"),
    KeyedSwitch("SegmAspect", false).TextKey("Shattered.CentrifugalAspect", "Aspect correction")
        .Under("OnnxSegm_Type"),
    Choice("SegmOutputMode", 1).TextKey("ChromaKey.OutputMode", "Output").Choices(kOutputModes),
    KeyedSwitch("SegmInvert", false).Texts(26157, "Invert mask").Under("SegmOutputMode"),
    KeyedColour("SegmMaskColor", 0xFFFFFFu).TextKey("Common.MaskColor", "Mask color")
        .Under("SegmOutputMode"),
    KeyedColour("SegmBackgroundColor", 0u).Texts(26081, "Background color")
        .Under("SegmOutputMode"),
    Choice("SegmShowCntrs", 0).Texts(28051, "Contours").Choices(kContourStyles),
    Choice("SegmCntrComposite", 3).Texts(26100, "Composition mode").Choices(kComposites)
        .Under("SegmShowCntrs"),
    KeyedColour("SegmContourColor", 0x0080FFu).Texts(26087, "Color").Under("SegmShowCntrs"),
    Level("SegmContourOpacity", 255, 0, 255, "Opacity").Texts(26084, "Opacity")
        .Under("SegmContourColor"),
    Level("SegmCntrWidth", 50, 1, 1000, "Thickness").Divider(100).Unit("%")
        .Texts(26088, "Thickness").Under("SegmShowCntrs"),
    KeyedSwitch("SegmFillCntrs", false).Texts(26082, "Fill background").Under("SegmShowCntrs"),
    KeyedSwitch("SegmCntrDrawRegion", false)
        .TextKey("Segm.ContoursRegion", "Contours for regions").Under("SegmShowCntrs"),
    KeyedSwitch("SegmAllCntrs", true).TextKey("Segm.ShowAllContours", "Show all contours")
        .Under("SegmShowCntrs"),
    KeyedSwitch("SegmPostProcess", false).TextKey("ChromaKey.PostFilter", "Post filtering"),
    Level("SegmMedianLevels", 1, 1, 254, "Median filter").TextKey("ChromaKey.filter3")
        .Under("SegmPostProcess"),
    Level("SegmMINMAXLevels", 0, -254, 254, "MinMax filter").TextKey("ChromaKey.filter21")
        .Under("SegmPostProcess"),
    Level("SegmBlurLevels", 1, 1, 254, "Blur filter").TextKey("ChromaKey.filter4")
        .Under("SegmPostProcess"),
    Level("SegmBlurCLevels", 1, 1, 254, "Contour blur levels").TextKey("Segm.BlurContour")
        .Under("SegmPostProcess"),
    Button("AddSegmPoint", 1).TextKey("Segm.AddRegion", "Add point/region"),
    Category("LastSegmObj").Caption("").Flags(8192).Under("OnnxSegm"),
};
// clang-format on

} // namespace

// ---- construction -----------------------------------------------------------------------------

const ObjectClass COnnxSegm::kClass{.id = 1615,
                                    .setFlags = 0x10000000,
                                    .name = "COnnxSegm",
                                    .kind = {.flags = 0x100A,
                                             .command = 35219,
                                             .name = "Segmentation",
                                             .icon = 7,
                                             .color1 = 0xFAE682,
                                             .order = 108},
                                    .placement = EffectPlacement::Whole};

// The order of calls sets the order of rows: category, preset row, then kSegm. The first catalogue
// model becomes the default code, if there is one; the model row itself gets its items and index
// later, in FillPropertyGrid.
COnnxSegm::COnnxSegm() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    CBaseParameter* cat = DeclareParameters(kSegmCategory);
    AddPresetParameter(cat, true);
    DeclareEffect(kSegm);
    // A button that starts unchecked and not pressed.
    Row(kAddPointRow)->SetChecked(-1);
    const auto& models = GetSegmentationCatalogue().Models();
    if (!models.empty())
        m_ModelCode = models.front().code;
}

// Maps a DeclaredRow value to the live parameter by way of its declaration. The table is
// constexpr, so a key misspelled here or dropped from kSegm is caught while compiling and not when
// the effect runs.
CBaseParameter* COnnxSegm::Row(DeclaredRow row) const {
    // Each declared row by its key, in the order of DeclaredRow.
    static constexpr const ParamDeclaration* kRows[] = {
        &RowOf(kSegmCategory, "OnnxSegm"),   &RowOf(kSegm, "EffectHWModes"),
        &RowOf(kSegm, "OnnxSegm_Type"),      &RowOf(kSegm, "SegmAspect"),
        &RowOf(kSegm, "SegmOutputMode"),     &RowOf(kSegm, "SegmInvert"),
        &RowOf(kSegm, "SegmMaskColor"),      &RowOf(kSegm, "SegmBackgroundColor"),
        &RowOf(kSegm, "SegmShowCntrs"),      &RowOf(kSegm, "SegmCntrComposite"),
        &RowOf(kSegm, "SegmContourColor"),   &RowOf(kSegm, "SegmContourOpacity"),
        &RowOf(kSegm, "SegmCntrWidth"),      &RowOf(kSegm, "SegmFillCntrs"),
        &RowOf(kSegm, "SegmCntrDrawRegion"), &RowOf(kSegm, "SegmAllCntrs"),
        &RowOf(kSegm, "SegmPostProcess"),    &RowOf(kSegm, "SegmMedianLevels"),
        &RowOf(kSegm, "SegmMINMAXLevels"),   &RowOf(kSegm, "SegmBlurLevels"),
        &RowOf(kSegm, "SegmBlurCLevels"),    &RowOf(kSegm, "AddSegmPoint"),
        &RowOf(kSegm, "LastSegmObj"),
    };
    // This checks the number of entries but not their order. A row added in the middle of
    // DeclaredRow must be added at the same place in the table, or the rows after it would resolve
    // to the wrong parameters.
    static_assert(std::size(kRows) == kDeclaredRows);
    return Declared(*kRows[row]);
}

COnnxSegm::~COnnxSegm() {
    ReleaseModel();
}

// Answers for its own class name and two further class names, then leaves the rest to the base
// class, so callers that ask for one of those kinds accept this effect too.
bool COnnxSegm::IsKindOf(std::string_view className) const {
    return className == kClassName || className == "CAdjustmentsEffect" ||
           className == "CBaseVisualEffect" || CEffectMember::IsKindOf(className);
}

void RegisterAiEffectClasses(CObjectFactory& factory) {
    factory.Register<COnnxSegm>();
}

// ---- model ------------------------------------------------------------------------------------

void COnnxSegm::ReleaseModel() {
    // Gives back the reference held in m_Model and clears the pointer, so a second call, as from
    // the destructor after a change of processing mode, does nothing harmful. Both state flags go
    // with it, since they describe the model just released.
    if (m_Model)
        m_Model->Release();
    m_Model = nullptr;
    m_ModelLoaded = 0;
    m_LoadedOnGpu = 0;
}

// Loads the catalogue entry at index into the m_Model that is already set, and returns false if
// there is none. On success m_ModelLoaded becomes 1, which the hit test and the canvas drawing
// wait for; on a failed load the buffered image is released and the cause is logged.
bool COnnxSegm::LoadModel(bool onGpu, int index) {
    m_LoadedOnGpu = 0;
    auto& catalogue = GetSegmentationCatalogue();
    const auto& models = catalogue.Models();
    if (index < 0 || index >= int(models.size())) {
        QC_LOG_ERROR("OnnxSegm selected index is bigger than model list size");
        GetBufferedImage().Release();
        return false;
    }
    if (!m_Model)
        return false;
    const std::string path =
        qc::effects::ai::SegmentationModelBase(catalogue.Folder(), models[std::size_t(index)]);
    // The sign of the variant carries the device: it is negated for the GPU, and the test variant
    // < 0 further down turns it back into m_LoadedOnGpu.
    std::int32_t variant = qc::effects::ai::SegmentationVariant(models[std::size_t(index)].code);
    // Both the caller's wish and m_GpuAllowed are needed. The latter is cleared when a load ends
    // with result 100 and set to 1 again when the processing mode row changes, so a refused GPU is
    // not tried on each load.
    if (m_GpuAllowed && onGpu) {
        // The adapters are not listed here: the default device.
        m_Model->SelectDevice(-1);
        variant = -variant;
    }
    const std::int32_t result = m_Model->LoadModel(path, variant);
    if (result == 0) {
        m_LoadedOnGpu = variant < 0 ? 1 : 0;
        m_ModelLoaded = 1;
        return true;
    }
    // Counts as loaded, like result 0, but m_LoadedOnGpu keeps the 0 it got at the start and
    // further loads stay off the GPU until m_GpuAllowed is set again.
    if (result == 100) {
        m_GpuAllowed = 0;
        m_ModelLoaded = 1;
        return true;
    }
    GetBufferedImage().Release();
    switch (result) {
    case 1:
        QC_LOG_ERROR("OnnxSegm model path is null when loading model: %s", path.c_str());
        break;
    case 2:
        QC_LOG_ERROR("OnnxSegm std::make_unique<Sam> return null");
        break;
    case 3:
        QC_LOG_ERROR("OnnxSegm m_pSamModel->m_model is null when loading "
                     "model: %s",
                     path.c_str());
        break;
    case 4:
        QC_LOG_ERROR("OnnxSegm model was not loaded when loading model: %s", path.c_str());
        break;
    case 5:
        QC_LOG_ERROR("OnnxSegm exception throw when "
                     "std::make_unique<Sam>(params), GPU error?: %s",
                     path.c_str());
        break;
    default:
        QC_LOG_ERROR("OnnxSegm general error when loading model: %s", path.c_str());
        break;
    }
    return false;
}

// Rebuilds the items with the catalogue position as the value. Callers follow it with
// SelectModelByCode, because a position kept from before may stand for a different model once the
// catalogue has changed.
void COnnxSegm::FillModelEnum() {
    auto* model = dynamic_cast<CParameterEnum*>(Row(kModelRow));
    if (!model)
        return;
    model->ClearItems();
    const auto& models = GetSegmentationCatalogue().Models();
    for (std::size_t i = 0; i < models.size(); ++i)
        model->AddItem(qc::effects::ai::SegmentationModelName(models[i].code), std::int32_t(i));
    model->FillGridItem();
}

void COnnxSegm::SelectModelByCode(const std::string& code) {
    const auto& models = GetSegmentationCatalogue().Models();
    std::int32_t index = -1;
    // Compares without regard to letter case and takes the first match. The sizes are compared
    // first because std::equal is given just the start of the second string and would otherwise
    // read past its end.
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i].code.size() == code.size() &&
            std::equal(code.begin(), code.end(), models[i].code.begin(), [](char a, char b) {
                // The cast to unsigned char is needed because std::tolower is undefined for
                // negative values, which a plain char can hold for bytes above 127.
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            })) {
            index = std::int32_t(i);
            break;
        }
    // With no match the index stays -1, which is written to the row as well; UpdateItemStates
    // reads a negative index as no model chosen. The key value and the grid item are set
    // separately so that both show the same choice.
    if (CBaseParameter* model = Row(kModelRow)) {
        model->SetKeyValue(0, index);
        SetParamItemEnumValue(model, index);
    }
}

// Applies the state to the grid item and also records it by pointer, so that IsRowHidden can
// answer from the map. The entry has to go when the parameter does, which RemoveParameter sees to.
void COnnxSegm::HideRow(CBaseParameter* p, bool hidden) {
    if (!p)
        return;
    m_HiddenRows[p] = hidden;
    SetParameterItemHidden(p, hidden);
}

// A row that HideRow has not handled counts as visible.
bool COnnxSegm::IsRowHidden(const CBaseParameter* p) const {
    const auto found = m_HiddenRows.find(p);
    return found != m_HiddenRows.end() && found->second;
}

// Works out the visibility of the fixed rows from the current values, and adapts the contour list
// to the output mode on the way. The visibility of the contour and filter rows is worked out after
// that, because adapting the list can change the selected style they depend on.
void COnnxSegm::UpdateItemStates() {
    const bool empty = GetSegmentationCatalogue().Models().empty();
    HideRow(Row(kModelRow), empty);
    // The main rows are hidden when no model can be picked, unless one is already loaded; a loaded
    // model keeps them in view even if the catalogue has become empty.
    const bool none = (FirstKey(Row(kModelRow), -1) < 0 || empty) && !m_ModelLoaded;
    for (const char* key :
         {"EffectHWModes", "SegmOutputMode", "SegmShowCntrs", "SegmPostProcess", "AddSegmPoint"})
        HideRow(Param(key), none);
    for (const RegionEntry& r : m_Regions)
        HideRow(r.region->colour, none);
    const int output = FirstKey(Row(kOutputRow), 1);
    HideRow(Row(kMaskColourRow), output != 1);
    HideRow(Row(kBackgroundColourRow), output != 1);
    const bool invert = FirstKey(Row(kInvertRow)) != 0;
    auto* contours = dynamic_cast<CParameterEnum*>(Row(kContoursRow));
    if (contours) {
        std::vector<std::pair<int, std::int32_t>> wanted;
        // Cut-out output offers all four styles, but style 1, contours only, drops out once the
        // mask is inverted. The other output modes offer just none and contours only.
        if (output == 0 && !invert)
            wanted = {{0, 0}, {2, 2}, {1, 1}, {3, 3}};
        else if (output == 0)
            wanted = {{0, 0}, {2, 2}, {3, 3}};
        else
            wanted = {{0, 0}, {1, 1}};
        // The items are compared by count and value in order, and the list is rebuilt only on a
        // difference, so an ordinary refresh leaves the selection and the grid item alone.
        bool same = contours->GetItemCount() == int(wanted.size());
        for (int i = 0; same && i < contours->GetItemCount(); ++i)
            same = contours->GetItemValue(i) == wanted[std::size_t(i)].second;
        if (!same) {
            contours->ClearItems();
            for (const auto& [kind, value] : wanted) {
                if (kind == 0)
                    contours->AddItemById(kStringNone, 0);
                else
                    contours->AddItem(ContourName(kind), value);
            }
            contours->FillGridItem();
            // A selected style that the new list lacks is moved to one it has. Going from cut-out
            // to mask turns style 3 into 1, which keeps contours on, and style 2 into 0; inverting
            // a cut-out turns style 1 into 0. A negative value is raised to 0 first.
            std::int32_t v = std::max<std::int32_t>(0, FirstKey(contours));
            if (output == 0 && invert) {
                if (v == 1)
                    v = 0;
            } else if (output != 0) {
                if (v == 2)
                    v = 0;
                else if (v == 3)
                    v = 1;
            }
            contours->SetKeyValue(0, v);
            SetParamItemEnumValue(contours, v);
        }
    }
    // Read again after the list was rebuilt, so the rows below follow the corrected style. Styles
    // 1 and 3 bring the fill row and hide the plain blur row, while the blend mode row needs style
    // 2 or 3 and an output other than the mask.
    const int s = FirstKey(contours);
    HideRow(Row(kFillContoursRow), !(s == 1 || s == 3));
    HideRow(Row(kAllContoursRow), s == 0);
    HideRow(Row(kContourWidthRow), s == 0);
    HideRow(Row(kRegionContoursRow), s == 0);
    HideRow(Row(kContourColourRow), s == 0 || output == 1);
    HideRow(Row(kContourOpacityRow), s == 0 || output == 1);
    HideRow(Row(kCompositeRow), s < 2 || output == 1);
    const bool p = FirstKey(Row(kPostProcessRow)) == 0;
    HideRow(Row(kBlurRow), p || s == 1 || s == 3);
    HideRow(Row(kMinMaxRow), p);
    HideRow(Row(kMedianRow), p);
    HideRow(Row(kBlurContourRow), p || s == 0);
}

// Adds what the base class does not know of: the import button for an empty catalogue, the browse
// button on the model row, and the buttons on each region and point. The states of the rows are
// refreshed afterwards, when the grid items they act on have been dealt with.
void COnnxSegm::FillPropertyGrid(const GridRefreshContext& context) {
    CEffectMember::FillPropertyGrid(context);
    const auto& models = GetSegmentationCatalogue().Models();
    CBaseParameter* category = Row(kCategoryRow);
    if (models.empty()) {
        // The download row stays out: there is no page of ours to open.
        m_ImportItem = std::make_unique<CParameterButton>(category, 1, "SegmImport",
                                                          Text("FaceLMK.Import", "Import").c_str());
        m_ImportItem->CreateGridItem(context);
        m_DownloadItem.reset();
    } else {
        m_ImportItem.reset();
        m_DownloadItem.reset();
        CBaseParameter* model = Row(kModelRow);
        AddParamInplaceButton(model, kBrowseButton, 20110, 114);
        auto* e = dynamic_cast<CParameterEnum*>(model);
        // A differing item count is taken as the sign that the catalogue has changed; the items
        // are then rebuilt and the selection restored from m_ModelCode. This is also how the items
        // first get in after construction.
        if (e && e->GetItemCount() != int(models.size())) {
            FillModelEnum();
            SelectModelByCode(m_ModelCode);
        }
    }
    for (const RegionEntry& r : m_Regions) {
        if (!r.region->colour)
            continue;
        // Each id owns 14 consecutive codes. For a region the offsets are 0 to switch include and
        // exclude, 1 to remove, 2 to move up and 3 to move down; RunEntryButton takes the same
        // codes apart, so the two must be changed together. Offsets 5 to 13 serve as canvas
        // handles.
        const int h = kHandleBase + 14 * r.id;
        const bool in = FirstKey(r.region->include) != 0;
        AddParamInplaceButton(r.region->colour, h + 2, 27603, 110);
        AddParamInplaceButton(r.region->colour, h + 3, 27604, 111);
        // The caption names the state that a click leads to, not the present one: an included
        // region offers the exclude text. The points below follow the same pattern.
        AddParamInplaceTextButton(r.region->colour, h,
                                  in ? "Segm.AddExcludeRegion" : "Segm.AddIncludeRegion",
                                  in ? 133 : 134);
        AddParamInplaceButton(r.region->colour, h + 1, 27605, 112);
        for (const PointEntry& pt : r.points) {
            const int ph = kHandleBase + 14 * pt.id;
            const bool pin = FirstKey(pt.point->include) != 0;
            AddParamInplaceTextButton(pt.point->colour, ph,
                                      pin ? "Segm.AddExcludePoint" : "Segm.AddIncludePoint",
                                      pin ? 133 : 134);
            AddParamInplaceButton(pt.point->colour, ph + 1, 27605, 112);
            // A point that follows a tracking point needs a current list of targets, so the list
            // is filled on each refresh of the grid.
            if (FirstKey(pt.point->coordType) == 10)
                if (auto* bind = dynamic_cast<CParameterEnum*>(pt.point->bind))
                    FillBindTargetEnum(GetContainer(), bind, false);
            UpdatePointItemStates(pt);
        }
        UpdateRegionItemStates(r);
    }
    UpdateItemStates();
}

// The numbers 1 and 2 are the commands that OnPropertyChanged acts on. Excluding needs something
// to exclude from, so the second item is enabled only when a region exists.
std::vector<MenuItem> COnnxSegm::RegionMenuItems() const {
    return {{1, Text("Segm.AddIncludeRegion", "Add include region"), true},
            {2, Text("Segm.AddExcludeRegion", "Add exclude region"), !m_Regions.empty()}};
}

bool COnnxSegm::OnInplaceButton(CBaseParameter* item, int buttonId) {
    // Codes from kHandleBase up belong to regions and points, and those below it to fixed buttons,
    // so kBrowseButton has to stay below kHandleBase to be reached.
    if (buttonId >= kHandleBase)
        return RunEntryButton(buttonId);
    if (buttonId == kBrowseButton) {
        std::string code;
        if (!qc::effects::ai::ImportSegmentationModels(false, &code))
            return false;
        // An import that names no code keeps the present choice. When it names one, m_ModelLoaded
        // is cleared so that the old model no longer counts as loaded for the new code. The list
        // is refilled in both cases, since the catalogue may have grown.
        if (!code.empty()) {
            m_ModelCode = code;
            m_ModelLoaded = 0;
        }
        FillModelEnum();
        SelectModelByCode(m_ModelCode);
        UpdateItemStates();
        return true;
    }
    (void)item;
    return false;
}

int COnnxSegm::OnPropertyChanged(PropertyChange& change) {
    // The import row lives outside the parameter list.
    if (m_ImportItem && m_ImportItem->OwnsGridItem(change.Item()))
        return OnInplaceButton(m_ImportItem.get(), kBrowseButton) ? 1 : 0;
    return CEffectMember::OnPropertyChanged(change);
}

// Runs after the base class and checks each row that has a side effect. A null item is allowed:
// the rows are then recognised by their own changed flag, so several can be handled in one call.
bool COnnxSegm::OnPropertyChanged(CBaseParameter* item) {
    bool result = CEffectMember::OnPropertyChanged(item);
    // A row counts as changed if it is the reported item or carries the changed flag; a row that
    // does not exist does not count.
    auto changed = [item](const CBaseParameter* p) { return p && (p == item || p->IsChanged()); };
    if (item && (item == m_ImportItem.get()))
        return OnInplaceButton(item, kBrowseButton);
    if (changed(Row(kModelRow))) {
        const auto& models = GetSegmentationCatalogue().Models();
        const std::int32_t v = FirstKey(Row(kModelRow), -1);
        // The code is kept in step with the index because the code is what gets saved and what
        // survives a reordered catalogue. An index outside the catalogue clears it.
        m_ModelCode =
            v >= 0 && v < std::int32_t(models.size()) ? models[std::size_t(v)].code : std::string();
        m_ModelLoaded = 0;
        UpdateItemStates();
    }
    if (changed(Row(kModeRow))) {
        // The processing mode decides how the model is loaded, so the present one is dropped, and
        // the GPU gets another chance even if an earlier load had ruled it out.
        ReleaseModel();
        m_GpuAllowed = 1;
    }
    if (changed(Row(kAddPointRow))) {
        int command = 0;
        if (auto* menus = GetMenuService())
            command = menus->ChooseAtMouse(RegionMenuItems());
        // Repeats the rule of the menu, so a first region cannot be an excluding one even if the
        // disabled command comes back. Without a menu service the command stays 0 and nothing is
        // added.
        if (command == 2 && m_Regions.empty())
            command = 0;
        if (command == 1 || command == 2) {
            AddRegion(0, command == 1);
            result = true;
        }
    }
    for (RegionEntry& r : m_Regions) {
        if (changed(r.region->addPoint)) {
            int command = 0;
            if (auto* menus = GetMenuService())
                command = menus->ChooseAtMouse(
                    {{1, Text("Segm.AddIncludePoint", "Add include point"), true},
                     {2, Text("Segm.AddExcludePoint", "Add exclude point"), true}});
            if (command == 1 || command == 2) {
                // Returns at once, because AddPoint has just changed the parameter list and the
                // points of this region; the remaining rows are not examined in this call.
                AddPoint(0, r, command == 1);
                return true;
            }
        }
        if (changed(r.region->coordType))
            UpdateRegionItemStates(r);
        // The region's filter rows depend on two effect-wide rows as well as on its own switch, so
        // a change of the contour style or of the region contours row refreshes each region in
        // turn.
        if (changed(r.region->postProcess) || changed(Row(kContoursRow)) ||
            changed(Row(kRegionContoursRow)))
            UpdateRegionFilterItemStates(r);
        if (changed(r.region->thresholdMode))
            UpdateThresholdItemStates(r, false);
        for (PointEntry& pt : r.points)
            if (changed(pt.point->coordType)) {
                UpdatePointItemStates(pt);
                if (FirstKey(pt.point->coordType) == 10)
                    if (auto* bind = dynamic_cast<CParameterEnum*>(pt.point->bind))
                        FillBindTargetEnum(GetContainer(), bind, false);
            }
    }
    for (const char* key :
         {"SegmShowCntrs", "SegmCntrDrawRegion", "SegmOutputMode", "SegmInvert", "SegmPostProcess"})
        if (changed(Param(key))) {
            UpdateItemStates();
            break;
        }
    return result;
}

// Two property names act as commands instead of values: they add a region, or a point to the last
// region. A number of 0 makes the new entry an excluding one, and a value of another type counts
// as include. A point asked for without a region is dropped, and the value is emptied in each of
// these cases.
void COnnxSegm::SetProperty(const std::string& name, PropertyValue& value) {
    if (name != "SegmAddRegion" && name != "SegmAddPoint") {
        CEffectMember::SetProperty(name, value);
        return;
    }
    bool include = true;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        include = *i != 0;
    else if (const auto* d = std::get_if<double>(&value))
        include = *d != 0;
    if (name == "SegmAddRegion")
        AddRegion(0, include);
    else if (!m_Regions.empty())
        AddPoint(0, m_Regions.back(), include);
    value = std::monostate{};
}

// ---- regions and points -----------------------------------------------------------------------

int COnnxSegm::GetNextFreeId() const {
    // Finds the smallest positive id that neither a region nor a point uses; with region 1 and
    // point 3 the answer is 2. Both kinds must be searched, since a handle code carries the id but
    // not the kind, and a shared id would send a click to the wrong entry.
    for (int id = 1;; ++id) {
        bool used = false;
        for (const RegionEntry& r : m_Regions) {
            used = used || r.id == id;
            for (const PointEntry& p : r.points)
                used = used || p.id == id;
        }
        if (!used)
            return id;
    }
}

COnnxSegm::RegionEntry* COnnxSegm::FindRegion(int id) {
    for (RegionEntry& r : m_Regions)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Creates the parameters of one region, places them as one unbroken block and records the
// pointers. An id of 0 or less asks for a free one, while Load and Copy pass the id they need so
// that the keys match the stored ones. The reference returned points into m_Regions and holds
// until that list is next changed.
COnnxSegm::RegionEntry& COnnxSegm::AddRegion(int id, bool include) {
    std::lock_guard lock(GetObjectLock()); // the structure against a render
    if (id <= 0)
        id = GetNextFreeId();
    CBaseParameter* anchor = Row(kLastRow);
    const auto& list = GetParameters();
    // New rows go in front of the closing row of the declared block, so regions follow one another
    // in the order they are added. If that row is not found they go to the end of the list.
    int at = int(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == anchor)
            at = int(i);
    // Hands the parameter over to the list and returns the raw pointer kept in the region. Moving
    // the position on by one each time makes the rows lie in the order of the calls; the region's
    // block has to begin with colour and end with last, since RunEntryButton moves everything
    // between them.
    auto put = [&](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(at++, std::move(p));
    };
    auto r = std::make_shared<TSegmRegion>();
    char caption[64];
    // A translated text without %s would lose the number, so the built-in text replaces it. The
    // temporary strings live until the end of the whole call, which is why c_str() can be used
    // here, and a long caption is cut to fit the 64 bytes.
    std::snprintf(caption, sizeof caption,
                  Text("Segm.RegionName", "Region #%s").find("%s") != std::string::npos
                      ? Text("Segm.RegionName", "Region #%s").c_str()
                      : "Region #%s",
                  std::to_string(id).c_str());
    auto colour = std::make_unique<CParameterComplexColor>(
        Row(kCategoryRow), PaletteColour(), Key("SegmRgnColor", id).c_str(), caption);
    colour->SetEditFlags(colour->GetEditFlags() & ~8);
    r->colour = put(std::move(colour));
    r->enabled = put(std::make_unique<CParameterComplexBool>(
        r->colour, true, Key("SegmRgnEnabled", id).c_str(), "Enabled"));
    r->enabled->SetTextsByKey("Segm.Enabled");
    auto cw = Long(r->colour, 0, Key("SegmRgnCntrW", id), "Contour width adjust", -1000, 1000);
    cw->SetDivider(100);
    cw->SetUnit("%");
    cw->SetTextsByKey("Segm.RegionContourWidth");
    r->contourWidth = put(std::move(cw));
    r->postProcess = put(std::make_unique<CParameterComplexBool>(
        r->colour, false, Key("SegmRgnPostP", id).c_str(), "Post filtering"));
    r->postProcess->SetTextsByKey("ChromaKey.PostFilter");
    r->median = put(Long(r->postProcess, 1, Key("SegmRgnMedian", id), "Median filter", 1, 254));
    r->median->SetTextsByKey("ChromaKey.filter3");
    r->minMax = put(Long(r->postProcess, 0, Key("SegmRgnMinMax", id), "MinMax filter", -254, 254));
    r->minMax->SetTextsByKey("ChromaKey.filter21");
    r->blur = put(Long(r->postProcess, 1, Key("SegmRgnBlur", id), "Blur filter", 1, 254));
    r->blur->SetTextsByKey("ChromaKey.filter4");
    r->blurContour =
        put(Long(r->postProcess, 1, Key("SegmRgnBlurC", id), "Contour blur levels", 1, 254));
    r->blurContour->SetTextsByKey("Segm.BlurContour");
    auto mode = std::make_unique<CParameterEnum>(r->postProcess, 0, Key("SegmIOUmode", id).c_str(),
                                                 "Threshold");
    mode->AddItemById(kStringNone, 0);
    mode->AddItemById(27768, 1);
    mode->AddItemById(27870, 2);
    mode->SetTextsById(20314);
    r->thresholdMode = put(std::move(mode));
    // Raw values run from 0 to 1000 with a divider of 100, so they read as 0 to 10; the default
    // delta of 100 reads as 1. The start and delta rows belong to mode 2 and the single threshold
    // to mode 1, as UpdateThresholdItemStates shows.
    auto thr = [&](const char* name, std::int32_t v, const char* cap, int textId) {
        auto p = Long(r->thresholdMode, v, Key(name, id), cap, 0, 1000);
        p->SetDivider(100);
        p->SetTextsById(textId);
        return put(std::move(p));
    };
    r->threshold = thr("SegmIOU", 0, "Threshold", 20314);
    r->thresholdStart = thr("SegmIOUmin", 0, "Starting value", 26333);
    r->thresholdDelta = thr("SegmIOUdelta", 100, "Delta value", 28811);
    r->include = put(std::make_unique<CParameterComplexBool>(
        r->colour, include, Key("SegmRgnExIn", id).c_str(), "Included region"));
    r->include->SetFlags(8192);
    auto ct = std::make_unique<CParameterEnum>(r->colour, 0, Key("SegmRgnCT", id).c_str(),
                                               "Coordinate type");
    ct->AddItem(Text("Common.CoordType1", "Relative"), 0);
    ct->AddItem(Text("Common.CoordTypeFull", "Whole picture"), 255);
    ct->SetTextsByKey("Common.CoordTypes");
    r->coordType = put(std::move(ct));
    const std::string valueType = Text("Common.CoordType1", "Relative") + std::to_string(id);
    // Edges are stored in thousandths of a percent of the object's size: 30000 is 30 %, and 100000
    // is the full width or height. The range reaches far past the picture on both sides, so an
    // edge may lie outside it. The divisor 100000 in the canvas methods rests on this unit.
    auto edge = [&](const char* name, std::int32_t v, const char* cap, int textId) {
        auto p = Long(r->coordType, v, Key(name, id), cap, -1000000, 1000000);
        p->SetDivider(1000);
        p->SetUnit("%");
        p->SetTextsById(textId);
        p->SetLevel(0);
        p->SetValueTypeName(valueType.c_str());
        return put(std::move(p));
    };
    // A new region covers the middle of the picture, from 30 % to 70 % both ways.
    r->left = edge("SegmRgnL", 30000, "Left", 26046);
    r->top = edge("SegmRgnT", 30000, "Top", 26047);
    r->right = edge("SegmRgnR", 70000, "Right", 26065);
    r->bottom = edge("SegmRgnB", 70000, "Bottom", 26066);
    auto addPt = std::make_unique<CParameterButton>(r->colour, 1, Key("SegmRgnAddPt", id).c_str(),
                                                    "Add segmentation point");
    addPt->SetChecked(-1);
    addPt->SetTextsByKey("Segm.AddPoint");
    r->addPoint = put(std::move(addPt));
    r->last =
        put(std::make_unique<CParameterCat>(r->colour, 1, Key("SegmRgnLast", id).c_str(), ""));
    r->last->SetFlags(8192);
    m_Regions.push_back(RegionEntry{id, r, {}});
    return m_Regions.back();
}

// Creates one point inside the given region's block, under the same id rules as AddRegion. The
// pointer returned leads into region.points and holds until those points are next changed.
COnnxSegm::PointEntry* COnnxSegm::AddPoint(int id, RegionEntry& region, bool include) {
    std::lock_guard lock(GetObjectLock()); // the structure against a render
    if (id <= 0)
        id = GetNextFreeId();
    const auto& list = GetParameters();
    // The point goes in front of the region's closing row, after any earlier points. This keeps it
    // inside the region's block, so it moves along when two regions change places.
    int at = int(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == region.region->last)
            at = int(i);
    auto put = [&](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(at++, std::move(p));
    };
    auto p = std::make_shared<TSegmPoint>();
    char caption[64];
    const std::string format = Text("Segm.PointName", "Point #%s");
    std::snprintf(caption, sizeof caption,
                  format.find("%s") != std::string::npos ? format.c_str() : "Point #%s",
                  std::to_string(id).c_str());
    auto colour = std::make_unique<CParameterComplexColor>(region.region->colour, PaletteColour(),
                                                           Key("SegmPtColor", id).c_str(), caption);
    colour->SetEditFlags(colour->GetEditFlags() & ~8);
    p->colour = put(std::move(colour));
    p->enabled = put(std::make_unique<CParameterComplexBool>(
        p->colour, true, Key("SegmPtEnabled", id).c_str(), "Enabled"));
    p->enabled->SetTextsByKey("Segm.Enabled");
    p->include = put(std::make_unique<CParameterComplexBool>(
        p->colour, include, Key("SegmPtExIn", id).c_str(), "Included point"));
    p->include->SetFlags(8192);
    auto ct = std::make_unique<CParameterEnum>(p->colour, 0, Key("SegmPtCT", id).c_str(),
                                               "Coordinate type");
    ct->AddItem(Text("Common.CoordType1", "Relative"), 0);
    ct->AddItem(Text("Common.CoordType3", "Tracking point"), 10);
    ct->SetTextsByKey("Common.CoordTypes");
    p->coordType = put(std::move(ct));
    auto bind = std::make_unique<CParameterEnum>(p->coordType, -1, Key("SegmPtBind", id).c_str(),
                                                 "Binding with point");
    bind->SetTextsByKey("Common.BindCoordTo");
    bind->SetFlags(256);
    p->bind = put(std::move(bind));
    const std::string valueType = Text("Common.CoordType1", "Relative") + std::to_string(id);
    for (const char* name : {"SegmPtX", "SegmPtY"}) {
        // The caption is the tail of the key: name + 6 skips "SegmPt" and leaves "X" or "Y".
        // Points use hundredths of a percent, unlike the edges of a region, so 5000 is 50 % and a
        // new point starts at the centre.
        auto v = Long(p->coordType, 5000, Key(name, id), name + 6, -100000, 100000);
        v->SetDivider(100);
        v->SetUnit("%");
        v->SetValueTypeName(valueType.c_str());
        (name[6] == 'X' ? p->x : p->y) = put(std::move(v));
    }
    region.points.push_back(PointEntry{id, p});
    return &region.points.back();
}

// Destroys the parameter, since the list owns it, so any pointer to it elsewhere must be dropped
// by the caller; RemoveRegionAt and RunEntryButton erase their records right after.
void COnnxSegm::RemoveParameter(CBaseParameter* parameter) {
    if (!parameter)
        return;
    // Erased first, because the map is keyed by address: a parameter created later at the same
    // address would otherwise inherit this one's hidden state.
    m_HiddenRows.erase(parameter);
    auto& list = GetParameters();
    const auto& animated = GetAnimatedParameters();
    // Has to be asked before the erase, while the pointer still stands for a living parameter.
    // Playback is prepared afresh only if the animated list held it.
    const bool listed = std::find(animated.begin(), animated.end(), parameter) != animated.end();
    std::erase_if(list,
                  [&](const std::unique_ptr<CBaseParameter>& p) { return p.get() == parameter; });
    if (listed)
        PrepareForPlayback(1, false);
}

// Removes the points' parameters, then the region's own, then the record. A field added to
// TSegmRegion or TSegmPoint has to be added to these lists too, or its row would stay behind
// without an owner. The index must be in range.
void COnnxSegm::RemoveRegionAt(std::size_t index) {
    std::lock_guard lock(GetObjectLock()); // the structure against a render
    RegionEntry& r = m_Regions[index];
    for (PointEntry& p : r.points)
        for (CBaseParameter* q : {p.point->colour, p.point->enabled, p.point->include,
                                  p.point->coordType, p.point->bind, p.point->x, p.point->y})
            RemoveParameter(q);
    const TSegmRegion& g = *r.region;
    for (CBaseParameter* q :
         {g.colour,      g.enabled,        g.include,        g.postProcess, g.blur,
          g.blurContour, g.contourWidth,   g.minMax,         g.median,      g.thresholdMode,
          g.threshold,   g.thresholdStart, g.thresholdDelta, g.coordType,   g.left,
          g.top,         g.right,          g.bottom,         g.addPoint,    g.last})
        RemoveParameter(q);
    m_Regions.erase(m_Regions.begin() + std::ptrdiff_t(index));
}

bool COnnxSegm::RunEntryButton(int button) {
    // RemoveRegionAt takes the same lock again further down, so it has to be a lock that one
    // thread can hold twice; the clearing loops in Load and Copy rely on this as well.
    std::lock_guard lock(GetObjectLock()); // the structure against a render
    if (button < kHandleBase)
        return false;
    // Undoes the packing: for id 3 and removal the code lies 14 * 3 + 1 = 43 above the base, and
    // 43 / 14 gives 3 while 43 % 14 gives 1.
    const int id = (button - kHandleBase) / 14, action = (button - kHandleBase) % 14;
    for (std::size_t i = 0; i < m_Regions.size(); ++i) {
        RegionEntry& r = m_Regions[i];
        if (r.id == id) {
            if (action == 0) {
                SetFirst(r.region->include, !FirstKey(r.region->include));
                return true;
            }
            if (action == 1) {
                RemoveRegionAt(i);
                return true;
            }
            if (action == 2 || action == 3) {
                // Going up from index 0 wraps j to a huge value, which the next test refuses along
                // with going down from the last region.
                const std::size_t j = action == 2 ? i - 1 : i + 1;
                if ((action == 2 && i == 0) || j >= m_Regions.size())
                    return false;
                // Exchange the two blocks of parameters (colour through "SegmRgnLast").
                auto& list = GetParameters();
                // Finds the positions of the region's first and last parameters by comparing
                // pointers. The region's points lie between them, so they belong to the block.
                auto block = [&](const RegionEntry& e) {
                    std::size_t a = 0, b = 0;
                    for (std::size_t k = 0; k < list.size(); ++k) {
                        if (list[k].get() == e.region->colour)
                            a = k;
                        if (list[k].get() == e.region->last)
                            b = k;
                    }
                    return std::pair{a, b};
                };
                const RegionEntry& first = m_Regions[std::min(i, j)];
                const RegionEntry& second = m_Regions[std::max(i, j)];
                const auto [a0, a1] = block(first);
                const auto [b0, b1] = block(second);
                // Gives up before anything is moved if a block is reversed or the two overlap,
                // which would break the exchange below.
                if (a1 < a0 || b1 < b0 || b0 <= a1)
                    return false;
                // The second block is collected first, then whatever lies between, then the first
                // block, and all of it goes back from a0 on. With blocks at 10 to 12 and 13 to 14
                // the new order is 13, 14, 10, 11, 12. The blocks may differ in length, because
                // the whole stretch is rewritten.
                std::vector<std::unique_ptr<CBaseParameter>> moved;
                for (std::size_t k = b0; k <= b1; ++k)
                    moved.push_back(std::move(list[k]));
                for (std::size_t k = a1 + 1; k < b0; ++k)
                    moved.push_back(std::move(list[k]));
                for (std::size_t k = a0; k <= a1; ++k)
                    moved.push_back(std::move(list[k]));
                for (std::size_t k = 0; k < moved.size(); ++k)
                    list[a0 + k] = std::move(moved[k]);
                // The records change places as well, so that m_Regions keeps the order of the
                // rows; Save writes the regions in this order.
                std::swap(m_Regions[i], m_Regions[j]);
                return true;
            }
            return false;
        }
        for (std::size_t k = 0; k < r.points.size(); ++k) {
            PointEntry& p = r.points[k];
            if (p.id != id)
                continue;
            if (action == 0) {
                SetFirst(p.point->include, !FirstKey(p.point->include));
                return true;
            }
            if (action == 1) {
                for (CBaseParameter* q :
                     {p.point->colour, p.point->enabled, p.point->include, p.point->coordType,
                      p.point->bind, p.point->x, p.point->y})
                    RemoveParameter(q);
                r.points.erase(r.points.begin() + std::ptrdiff_t(k));
                return true;
            }
            return false;
        }
    }
    return false;
}

// The position rows and the binding row exclude each other: type 0 uses x and y, while a tracked
// point shows the binding in their place.
void COnnxSegm::UpdatePointItemStates(const PointEntry& point) {
    const bool relative = FirstKey(point.point->coordType) == 0;
    HideRow(point.point->bind, relative);
    HideRow(point.point->x, !relative);
    HideRow(point.point->y, !relative);
}

void COnnxSegm::UpdateRegionItemStates(const RegionEntry& region) {
    const int type = FirstKey(region.region->coordType);
    for (CBaseParameter* e :
         {region.region->left, region.region->top, region.region->right, region.region->bottom})
        HideRow(e, type != 0);
    // The filter row is shown for a region with edges of its own or with at least one point. A
    // whole-picture region without points hides it. Adding the first point to such a region
    // therefore changes what this method decides.
    if (type == 0 || !region.points.empty()) {
        HideRow(region.region->postProcess, false);
        UpdateRegionFilterItemStates(region);
    } else {
        HideRow(region.region->postProcess, true);
    }
}

// Shows the region's filter and contour rows from its own switch together with the effect-wide
// contour style. The contour width and contour blur need both a style other than 0 and the region
// contours switch.
void COnnxSegm::UpdateRegionFilterItemStates(const RegionEntry& region) {
    const int s = FirstKey(Row(kContoursRow));
    const bool r = FirstKey(Row(kRegionContoursRow)) != 0;
    const bool p = FirstKey(region.region->postProcess) == 0;
    const TSegmRegion& g = *region.region;
    HideRow(g.contourWidth, !(s != 0 && r));
    HideRow(g.blur, p || s == 1 || s == 3);
    HideRow(g.minMax, p);
    HideRow(g.median, p);
    HideRow(g.blurContour, s == 0 || !r || p);
    HideRow(g.thresholdMode, p);
    // Passing the off state on hides all three threshold rows together with the mode row;
    // otherwise the mode decides among them.
    UpdateThresholdItemStates(region, p);
}

void COnnxSegm::UpdateThresholdItemStates(const RegionEntry& region, bool hideAll) {
    const int m = FirstKey(region.region->thresholdMode);
    HideRow(region.region->threshold, hideAll || m != 1);
    HideRow(region.region->thresholdStart, hideAll || m != 2);
    HideRow(region.region->thresholdDelta, hideAll || m != 2);
}

// ---- persistence and copies -------------------------------------------------------------------

bool COnnxSegm::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kEffectSection);
    if (!section.IsPropertiesFailed()) {
        if (!m_ModelCode.empty())
            section.UpdatePropertiesResult(section.WriteString("ModelExt", m_ModelCode));
        if (!m_Regions.empty()) {
            // The structure is flattened to one list: a region as its positive id, followed by its
            // points as negative ids. Region 1 with points 2 and 3, then region 4, becomes 1, -2,
            // -3, 4. Ids start at 1, so the sign is enough to tell the two apart.
            std::vector<std::int32_t> values;
            for (const RegionEntry& r : m_Regions) {
                values.push_back(r.id);
                for (const PointEntry& p : r.points)
                    values.push_back(-p.id);
            }
            section.UpdatePropertiesResult(
                section.WriteIntArray("PointsValues", values.data(), values.size()));
        }
    }
    // The base class saves the parameters themselves while this section is still open, and its
    // result is merged with those of the writes above, so one failure shows in the value returned.
    const bool result = section.UpdatePropertiesResult(CEffectMember::Save(storage, context));
    section.CloseProperties();
    return result;
}

// Rebuilds the region rows from the stored ids, then lets the base class load. The order matters:
// the rows must already be in the parameter list when the base reads the values. Without the
// effect's section the present regions are left alone and just the base part is loaded.
bool COnnxSegm::Load(CStorageReader& storage, CLoadContext* context) {
    CPropertiesReader section = storage.OpenProperties(kEffectSection);
    if (section.IsPropertiesFailed())
        return CEffectMember::Load(storage, context);
    std::vector<std::int32_t> values;
    (void)section.ReadIntArray("PointsValues", &values);
    std::lock_guard lock(GetObjectLock());
    // Removes from the back, so the indexes of the remaining regions do not shift.
    while (!m_Regions.empty())
        RemoveRegionAt(m_Regions.size() - 1);
    // A record is made only for an item whose colour parameter the file holds, so a damaged or
    // hostile list cannot grow the effect beyond what the file stores; ids repeat nowhere.
    CPropertiesReader base = storage.OpenProperties(FMTID_BaseObject);
    // An entry counts as present if the base section has a non-empty "PropName_" text for its
    // colour key, for example "PropName_SegmRgnColor1".
    auto stored = [&](const char* key, int id) {
        std::string name;
        return !base.IsPropertiesFailed() && base.ReadString("PropName_" + Key(key, id), &name) &&
               !name.empty();
    };
    std::set<std::int32_t> seen;
    for (const std::int32_t v : values) {
        const std::int32_t id = v < 0 ? -v : v;
        if (v == 0 || v == INT32_MIN || seen.count(id) ||
            !stored(v < 0 ? "SegmPtColor" : "SegmRgnColor", id))
            continue;
        // A negative value is a point of the region read most recently, so points that come before
        // the first region have nothing to join and are passed over. Include is given as true
        // because the list holds no such state.
        if (v < 0) {
            if (m_Regions.empty())
                continue;
            AddPoint(id, m_Regions.back(), true);
        } else {
            AddRegion(id, true);
        }
        seen.insert(id);
    }
    if (!base.IsPropertiesFailed())
        base.CloseProperties();
    std::string code;
    // A stored section without a model code clears the default that the constructor took from the
    // catalogue, so no model ends up selected by accident of catalogue order.
    if (!section.ReadString("ModelExt", &code))
        code.clear();
    m_ModelCode = code;
    section.CloseProperties();
    const bool result = CEffectMember::Load(storage, context);
    // Comes after the base load so that the index derived from the saved code has the last word
    // over whatever index the model row received.
    SelectModelByCode(m_ModelCode);
    return result;
}

// Fills a fresh record by looking up each parameter by key and returns false if none exists. A
// partial find counts as success, so single fields may be null afterwards. The keys must match
// those in AddRegion.
bool COnnxSegm::BindRegion(RegionEntry& entry, int id) {
    auto r = std::make_shared<TSegmRegion>();
    bool any = false;
    auto find = [&](CBaseParameter*& field, const char* name) {
        field = Param(Key(name, id).c_str());
        any = any || field;
    };
    find(r->colour, "SegmRgnColor");
    find(r->enabled, "SegmRgnEnabled");
    find(r->include, "SegmRgnExIn");
    find(r->postProcess, "SegmRgnPostP");
    find(r->blur, "SegmRgnBlur");
    find(r->blurContour, "SegmRgnBlurC");
    find(r->contourWidth, "SegmRgnCntrW");
    find(r->minMax, "SegmRgnMinMax");
    find(r->median, "SegmRgnMedian");
    find(r->thresholdMode, "SegmIOUmode");
    find(r->threshold, "SegmIOU");
    find(r->thresholdStart, "SegmIOUmin");
    find(r->thresholdDelta, "SegmIOUdelta");
    find(r->coordType, "SegmRgnCT");
    find(r->left, "SegmRgnL");
    find(r->top, "SegmRgnT");
    find(r->right, "SegmRgnR");
    find(r->bottom, "SegmRgnB");
    find(r->addPoint, "SegmRgnAddPt");
    find(r->last, "SegmRgnLast");
    entry.id = id;
    entry.region = r;
    return any;
}

// The counterpart for points, with the keys of AddPoint; it too accepts a partial find and leaves
// the missing fields null.
bool COnnxSegm::BindPoint(PointEntry& entry, int id) {
    auto p = std::make_shared<TSegmPoint>();
    bool any = false;
    auto find = [&](CBaseParameter*& field, const char* name) {
        field = Param(Key(name, id).c_str());
        any = any || field;
    };
    find(p->colour, "SegmPtColor");
    find(p->enabled, "SegmPtEnabled");
    find(p->include, "SegmPtExIn");
    find(p->coordType, "SegmPtCT");
    find(p->bind, "SegmPtBind");
    find(p->x, "SegmPtX");
    find(p->y, "SegmPtY");
    entry.id = id;
    entry.point = p;
    return any;
}

void COnnxSegm::Copy(const CDiagramEntity* source, int flags) {
    std::lock_guard lock(GetObjectLock()); // the structure against a render
    // The copy's regions are rebuilt from its own parameters: drop ours (and their parameters)
    // first so the base copy finds the source's.
    const auto* other = dynamic_cast<const COnnxSegm*>(source);
    // Copying from itself has to skip this part, since it would remove the very regions it is
    // about to read.
    if (other && other != this) {
        while (!m_Regions.empty())
            RemoveRegionAt(m_Regions.size() - 1);
        for (const RegionEntry& r : other->m_Regions) {
            // The source's ids are reused so that the keys of both parameter lists agree when the
            // base class copies. The include value given here is a starting value.
            RegionEntry& mine = AddRegion(r.id, true);
            for (const PointEntry& p : r.points)
                AddPoint(p.id, mine, true);
        }
    }
    CEffectMember::Copy(source, flags);
    if (!other || other == this)
        return;
    m_ModelCode = other->m_ModelCode;
    // The pointers from AddRegion are not trusted past the base copy: the records are built anew
    // by key from the parameters now in the list. An entry with no parameters left is dropped, and
    // the finished list replaces the old one in a single step.
    RegionList rebuilt;
    for (const RegionEntry& r : other->m_Regions) {
        RegionEntry entry;
        if (!BindRegion(entry, r.id))
            continue;
        for (const PointEntry& p : r.points) {
            PointEntry point;
            if (BindPoint(point, p.id))
                entry.points.push_back(point);
        }
        rebuilt.push_back(std::move(entry));
    }
    m_Regions = std::move(rebuilt);
}

// ---- canvas -----------------------------------------------------------------------------------

CRectD COnnxSegm::ObjectRect() const {
    const CRectD own = GetRectF();
    // The effect's own rectangle counts if it has a positive size; otherwise the parent's stands
    // in, so that relative coordinates have an area to refer to. With neither, the empty rectangle
    // comes back and MoveHandle refuses to work with it.
    if (own.right - own.left > 0 && own.bottom - own.top > 0)
        return own;
    if (const CBaseObject* parent = GetParentObject())
        return parent->GetRectF();
    return own;
}

namespace {
// Falls back to time 0 when the cursor has no local time in the object, so the canvas methods
// still have a moment at which to read animated values.
int CursorTime(const CBaseObject& o) {
    int t = 0;
    return o.GetLocalCursorTime(&t) ? t : 0;
}

struct Box {
    double l, t, r, b;
};
} // namespace

// Returns the packed code of the handle under the point, or -1. It stays inactive until a model is
// loaded, the same condition under which PostDrawServiceInRect draws the markers.
int COnnxSegm::GetHandleHitCode(CPointD point, const CRectD& R) {
    if (!m_Model || !m_ModelLoaded)
        return -1;
    const SIZE marker = GetSelectionMarkerSize();
    const int hw = marker.cx / 2, hh = marker.cy / 2;
    const int t = CursorTime(*this), d = GetDuration();
    auto in = [&](double cx, double cy) {
        return point.x >= cx - hw && point.x <= cx + hw && point.y >= cy - hh && point.y <= cy + hh;
    };
    // A hit on a region's inner area is just remembered while the search goes on, so a point or
    // edge handle lying on top of it wins. Where areas overlap, the region checked last keeps the
    // hit.
    int body = -1;
    for (const RegionEntry& r : m_Regions) {
        const int base = kHandleBase + 14 * r.id;
        if (FirstKey(r.region->coordType) == 0) {
            const double w = R.right - R.left, h = R.bottom - R.top;
            const double l =
                std::round(R.left + GetLongParamValueAt(r.region->left, t, d) * w / 100000);
            const double tp =
                std::round(R.top + GetLongParamValueAt(r.region->top, t, d) * h / 100000);
            const double rr =
                std::round(R.left + GetLongParamValueAt(r.region->right, t, d) * w / 100000);
            const double b =
                std::round(R.top + GetLongParamValueAt(r.region->bottom, t, d) * h / 100000);
            // The offsets match GetHandleFrame and MoveHandle: 6 to 8 run along the top from left
            // to right, 9 to 11 along the bottom, 12 and 13 are the middles of the left and right
            // sides, and 5 is the body.
            const double cx = std::round((l + rr) / 2), cy = std::round((tp + b) / 2);
            const struct {
                double x, y;
                int offset;
            } handles[] = {{l, tp, 6},  {cx, tp, 7}, {rr, tp, 8}, {rr, cy, 13},
                           {rr, b, 11}, {cx, b, 10}, {l, b, 9},   {l, cy, 12}};
            for (const auto& h2 : handles)
                if (in(h2.x, h2.y))
                    return base + h2.offset;
            // Left may lie right of right, and top below bottom, because the edges are independent
            // parameters; hence the minimum and maximum.
            if (point.x >= std::min(l, rr) && point.x <= std::max(l, rr) &&
                point.y >= std::min(tp, b) && point.y <= std::max(tp, b)) {
                body = base + 5;
                if (in(cx, cy))
                    return body;
            }
        }
        for (const PointEntry& p : r.points) {
            // A tracked point takes its place from its target, so it offers no handle to drag.
            if (FirstKey(p.point->coordType) == 10)
                continue;
            const double x = std::trunc(R.left + GetLongParamValueAt(p.point->x, t, d) / 100 *
                                                     (R.right - R.left) / 100);
            const double y = std::trunc(
                R.top + (R.bottom - R.top) * (GetLongParamValueAt(p.point->y, t, d) / 100) / 100);
            if (in(x, y))
                return kHandleBase + 14 * p.id;
        }
    }
    return body;
}

EntityCursor COnnxSegm::GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const {
    if (subIndex >= kHandleBase) {
        // Offset 0 is a point and 5 a region's body, and both move as a whole. The handles 6 to 13
        // become 2 to 9 by subtracting 4, the numbering handed to the base class for its resize
        // cursors.
        const int k = (subIndex - kHandleBase) % 14;
        if (k <= 5)
            return {CursorKind::SizeAll, 0};
        return CEffectMember::GetCursor(k - 4, 0, editor);
    }
    return CEffectMember::GetCursor(hitCode, subIndex, editor);
}

// Gives the handle's position as a rectangle of no size, with equal corners, worked out from the
// values at the cursor time. A code below the base, or one whose region or point is not found,
// yields the effect's own rectangle.
CRectD COnnxSegm::GetHandleFrame(int handle) const {
    const CRectD R = ObjectRect();
    if (handle < kHandleBase)
        return GetRectF();
    const int id = (handle - kHandleBase) / 14, k = (handle - kHandleBase) % 14;
    const int t = CursorTime(*this), d = GetDuration();
    const double w = R.right - R.left, h = R.bottom - R.top;
    for (const RegionEntry& r : m_Regions) {
        if (r.id == id && k >= 5) {
            const double l = R.left + GetLongParamValueAt(r.region->left, t, d) * w / 100000;
            const double tp = R.top + GetLongParamValueAt(r.region->top, t, d) * h / 100000;
            const double rr = R.left + GetLongParamValueAt(r.region->right, t, d) * w / 100000;
            const double b = R.top + GetLongParamValueAt(r.region->bottom, t, d) * h / 100000;
            // Offsets 5, 7 and 10 fall through to the horizontal centre, and 5, 12 and 13 to the
            // vertical centre, so the body handle ends up in the middle.
            const double x = (k == 6 || k == 9 || k == 12)    ? l
                             : (k == 8 || k == 11 || k == 13) ? rr
                                                              : (l + rr) / 2;
            const double y = (k == 6 || k == 7 || k == 8)     ? tp
                             : (k == 9 || k == 10 || k == 11) ? b
                                                              : (tp + b) / 2;
            return {x, y, x, y};
        }
        for (const PointEntry& p : r.points)
            if (p.id == id && k == 0) {
                const double x = R.left + GetLongParamValueAt(p.point->x, t, d) / 100 * w / 100;
                const double y = R.top + h * (GetLongParamValueAt(p.point->y, t, d) / 100) / 100;
                return {x, y, x, y};
            }
    }
    return GetRectF();
}

// Records the starting values that MoveHandle measures against: left, top, right and bottom for a
// region, or x and y in the first two slots for a point. They are kept in raw parameter units, not
// in pixels. It has to run before the first move of a drag, or the offsets would be taken from old
// values.
void COnnxSegm::BeginHandleDrag(int handle) {
    std::fill(std::begin(m_DragStart), std::end(m_DragStart), 0.0);
    m_Dragging = 0;
    if (handle < kHandleBase)
        return;
    const int id = (handle - kHandleBase) / 14, k = (handle - kHandleBase) % 14;
    const int t = CursorTime(*this), d = GetDuration();
    for (const RegionEntry& r : m_Regions) {
        if (r.id == id && k >= 5) {
            CBaseParameter* e[4] = {r.region->left, r.region->top, r.region->right,
                                    r.region->bottom};
            for (int i = 0; i < 4; ++i) {
                m_DragStart[i] = GetLongParamValueAt(e[i], t, d);
                if (auto* c = dynamic_cast<CParameterComplexLong*>(e[i]))
                    c->RememberKeyValues();
            }
        }
        for (const PointEntry& p : r.points)
            if (p.id == id) {
                m_DragStart[0] = GetLongParamValueAt(p.point->x, t, d);
                m_DragStart[1] = GetLongParamValueAt(p.point->y, t, d);
                for (CBaseParameter* q : {p.point->x, p.point->y})
                    if (auto* c = dynamic_cast<CParameterComplexLong*>(q))
                        c->RememberKeyValues();
            }
    }
    m_Dragging = 1;
}

void COnnxSegm::EndPointDrag(int point) {
    CEffectMember::EndPointDrag(point);
    m_Dragging = 0;
}

void COnnxSegm::DragHandleTo(int handle, double x, double y) {
    // Passing one position as both corners makes the left and right values equal in MoveHandle,
    // and the top and bottom ones too, so each edge can be read from the same pointer position.
    MoveHandle(handle, x, y, x, y);
}

// Turns a canvas position into parameter values at the cursor time for the point or region named
// by the handle. For a region the handle decides which edges are written; the container is told
// once at the end about all parameters that changed.
void COnnxSegm::MoveHandle(int handle, double left, double top, double right, double bottom) {
    if (handle < kHandleBase)
        return;
    const int id = (handle - kHandleBase) / 14, k = (handle - kHandleBase) % 14;
    const int t = CursorTime(*this), duration = GetDuration();
    // The time span handed to the key functions is the last position in the duration, and at least
    // 1 for very short objects.
    const int n = duration >= 2 ? duration - 1 : 1;
    const CRectD R = ObjectRect();
    const double w = R.right - R.left, h = R.bottom - R.top;
    // Guards the divisions below; written this way it also refuses a size that is not a number.
    if (!(w > 0) || !(h > 0))
        return;
    std::vector<CBaseParameter*> changed;
    auto set = [&](CBaseParameter* p, double value, double start) {
        if (!p || !std::isfinite(value))
            return;
        // The clamp keeps the value within the range of int before the cast, which would be
        // undefined beyond it. The setter receives the new value, its distance from the start of
        // the drag, and the start itself.
        const int v = int(std::clamp(value, -2e9, 2e9));
        SetKeyValueAtTimeInt(t, n, p, v, v - int(start), int(start));
        p->RecalcCurves();
        p->UpdateGridItem();
        changed.push_back(p);
    };
    // Asks about the coordinates as a group and then adds missing keys to all of its members with
    // their starting values, so that the coordinates of an entry get their keys at the same time.
    // It has to come before set, which writes the new values.
    auto keys = [&](std::initializer_list<std::pair<CBaseParameter*, double>> items) {
        IKeyPointOps* ops = GetKeyPointOps();
        if (!ops)
            return;
        bool needed = false;
        for (const auto& [p, s] : items)
            ops->NeedsKeyPointAtTime(t, n, p, &needed);
        if (needed)
            for (const auto& [p, s] : items)
                ops->AddKeyPointIfMissing(t, n, p, s);
    };
    for (RegionEntry& r : m_Regions) {
        for (PointEntry& p : r.points)
            if (p.id == id && k == 0) {
                // A point is scaled by 10000: with a width of 200, a position 50 from the left
                // gives 50 / 200 * 10000 = 2500, or 25 %. The same position on a region's edge
                // gives 25000, because edges use 100000 for the full size.
                keys({{p.point->x, m_DragStart[0]}, {p.point->y, m_DragStart[1]}});
                set(p.point->x, (left - R.left) / w * 10000, m_DragStart[0]);
                set(p.point->y, (top - R.top) / h * 10000, m_DragStart[1]);
            }
        if (r.id != id || k < 5)
            continue;
        const double E = std::round((left - R.left) * 100000 / w);
        const double F = std::round((top - R.top) * 100000 / h);
        const double G = std::round((right - R.left) * 100000 / w);
        const double H = std::round((bottom - R.top) * 100000 / h);
        const double* s = m_DragStart;
        TSegmRegion& g = *r.region;
        keys({{g.left, s[0]}, {g.top, s[1]}, {g.right, s[2]}, {g.bottom, s[3]}});
        if (k == 5) {
            // The body handle sits in the centre, so the shift is measured from the starting
            // centre. With edges starting at 30000 and 70000 and the pointer at 60000, dx is 10000
            // and the edges become 40000 and 80000; the size stays the same.
            const double dx = E - (s[0] + s[2]) / 2, dy = F - (s[1] + s[3]) / 2;
            set(g.left, s[0] + dx, s[0]);
            set(g.top, s[1] + dy, s[1]);
            set(g.right, s[2] + dx, s[2]);
            set(g.bottom, s[3] + dy, s[3]);
            break;
        }
        // From here on the handles are numbered 2 to 9: 2, 3, 4 along the top, 5, 6, 7 along the
        // bottom, 8 on the left and 9 on the right.
        int c = k - 4;
        // A handle dragged past the opposite edge continues as its mirror.
        auto swapPair = [&](int a, int b, bool toFirst, bool toSecond) {
            if (toFirst && c == b)
                c = a;
            else if (toSecond && c == a)
                c = b;
        };
        // Compared with the edges at the start of the drag, not the present ones. With a starting
        // left edge of 30000, pulling the right handle to 20000 sets pastLeft, so handle 9 becomes
        // 8 and the left edge is written.
        const bool pastLeft = G<s[0], pastRight = E> s[2];
        if (pastLeft || pastRight) {
            const int before = c;
            for (auto [a, b] : {std::pair{2, 4}, std::pair{8, 9}, std::pair{5, 7}}) {
                swapPair(a, b, pastLeft, pastRight);
                if (c != before)
                    break;
            }
        }
        // Runs after the horizontal check and uses its outcome, so a corner can turn over both
        // ways: the bottom right, 7, becomes 5 and then 2, the top left.
        const bool pastTop = H<s[1], pastBottom = F> s[3];
        if (pastTop || pastBottom) {
            const int before = c;
            for (auto [a, b] : {std::pair{2, 5}, std::pair{3, 6}, std::pair{4, 7}}) {
                swapPair(a, b, pastTop, pastBottom);
                if (c != before)
                    break;
            }
        }
        auto inSet = [c](std::initializer_list<int> l) {
            return std::find(l.begin(), l.end(), c) != l.end();
        };
        // Each edge is written if the final handle touches it, so a corner sets two edges and a
        // side handle sets one. The edges not named keep their values.
        if (inSet({1, 2, 5, 8}))
            set(g.left, E, s[0]);
        if (inSet({1, 2, 3, 4}))
            set(g.top, F, s[1]);
        if (inSet({1, 4, 7, 9}))
            set(g.right, G, s[2]);
        if (inSet({1, 5, 6, 7}))
            set(g.bottom, H, s[3]);
    }
    if (IObjectsContainer* container = GetContainer(); container && !changed.empty())
        container->OnParametersChanged(this, changed);
    InvalidateCache();
}

// Draws the frames and markers of the enabled regions and points over the picture, for a selected
// effect with a loaded model. A disabled region is passed over together with its points. The
// context is expected to be a CBufferedImage.
void COnnxSegm::PostDrawServiceInRect(void* context, const CRectD& R) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected() || !m_Model || !m_ModelLoaded)
        return;
    const int t = CursorTime(*this), d = GetDuration();
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    const double w = R.right - R.left, h = R.bottom - R.top;
    // Colour values 0x00BBGGRR to the markers' 0x00RRGGBB.
    auto rgb = [](std::int32_t c) {
        const std::uint32_t v = std::uint32_t(c);
        // The outer bytes change places, so 0x0080FF becomes 0xFF8000.
        return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    };
    for (const RegionEntry& r : m_Regions) {
        if (GetIntParamValueAt(r.region->enabled, t, d) == 0)
            continue;
        if (FirstKey(r.region->coordType) == 0) {
            const double l = R.left + GetLongParamValueAt(r.region->left, t, d) * w / 100000;
            const double tp = R.top + GetLongParamValueAt(r.region->top, t, d) * h / 100000;
            const double rr = R.left + GetLongParamValueAt(r.region->right, t, d) * w / 100000;
            const double b = R.top + GetLongParamValueAt(r.region->bottom, t, d) * h / 100000;
            // The corners are put in order first, because a region may be stored with its edges
            // reversed; the selection frame is given whole pixels.
            DrawSelectionFrame(*image, RECT{LONG(std::lround(std::min(l, rr))),
                                            LONG(std::lround(std::min(tp, b))),
                                            LONG(std::lround(std::max(l, rr))),
                                            LONG(std::lround(std::max(tp, b)))});
            const double cx = (l + rr) / 2, cy = (tp + b) / 2;
            DrawMarkerOutlines(*image, {}, {{cx - hx, cy - hy, cx + hx, cy + hy}},
                               rgb(FirstKey(r.region->colour)));
        }
        for (const PointEntry& p : r.points) {
            if (GetIntParamValueAt(p.point->enabled, t, d) == 0)
                continue;
            CPointD c;
            if (FirstKey(p.point->coordType) == 10) {
                // The position comes from the tracking point, and a point whose target cannot be
                // found is not drawn.
                auto bound = GetBoundTrackingPoint(this, FirstKey(p.point->bind, -1));
                if (!bound)
                    continue;
                c = *bound;
            } else {
                c = {R.left + GetLongParamValueAt(p.point->x, t, d) / 100 * w / 100,
                     R.top + h * (GetLongParamValueAt(p.point->y, t, d) / 100) / 100};
            }
            const std::uint32_t colour = rgb(FirstKey(p.point->colour));
            DrawMarkerOutlines(*image, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}}, {}, colour);
            // The horizontal stroke alone makes a minus for an excluding point; an including one
            // gets the vertical stroke too and becomes a plus.
            std::vector<std::vector<CPointD>> sign = {{{c.x - hx / 2, c.y}, {c.x + hx / 2, c.y}}};
            if (FirstKey(p.point->include))
                sign.push_back({{c.x, c.y - hy / 2}, {c.x, c.y + hy / 2}});
            DrawMarkerPolylines(*image, sign, 1.0, colour);
        }
    }
}

// Lists the binding of each tracked point, region by region. The list carries no ids, so position
// is the sole link to the points, and SetSubSelection has to walk them in the same order.
std::vector<std::int32_t> COnnxSegm::GetSubSelection(bool want) const {
    std::vector<std::int32_t> ids;
    if (!want)
        return ids;
    for (const RegionEntry& r : m_Regions)
        for (const PointEntry& p : r.points)
            if (FirstKey(p.point->coordType) == 10)
                ids.push_back(FirstKey(p.point->bind, -1));
    return ids;
}

void COnnxSegm::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (!apply)
        return;
    // The counter moves on just for tracked points, matching the order of GetSubSelection. If the
    // list is shorter than the number of tracked points, the remaining ones get -1; extra ids are
    // ignored.
    std::size_t i = 0;
    for (RegionEntry& r : m_Regions)
        for (PointEntry& p : r.points)
            if (FirstKey(p.point->coordType) == 10)
                SetFirst(p.point->bind, i < ids.size() ? ids[i++] : -1);
}

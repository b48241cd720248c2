/*
 * Takes a picture effect through one frame and supplies the settings, canvas handles and grid rows
 * that such effects share. ApplyFilter receives the incoming picture, has StartFrame decide on a
 * redraw, then either calls the member's DrawAdjustments or places the saved result again;
 * PrepareFilteredImage finally runs the child effects over the outcome. The placement travels
 * through m_Source, m_Result and m_Saved, and the picture flags stored in one call steer the next.
 * Settings are evaluated from the declaration tables for an effect-local frame, which StartFrame
 * has to store before the drawing asks for them.
 */
#include "effects/base/VisualEffect.h"

#include "model/objectbase/ObjectGrid.h"

#include "model/objectbase/EffectMember.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterLong.h"

const FMTID FMTID_AdjustmentsEffect = {
    0x30A5C415, 0x1225, 0x4B76, {0xAD, 0xF8, 0x28, 0x1C, 0xBC, 0x12, 0x0E, 0xE3}};

// ---- CBaseVisualEffect
// ----------------------------------------------------------------------------

CBaseVisualEffect::CBaseVisualEffect() {
    SetApplyEffectToSource(0);
    AddKindFlags(0x100E);
}

bool CBaseVisualEffect::IsKindOf(std::string_view className) const {
    return className == "CBaseVisualEffect" || CBaseEffect::IsKindOf(className);
}

CBaseVisualEffect* CBaseVisualEffect::Clone(int flags) {
    auto* clone = new CBaseVisualEffect();
    clone->Copy(this, flags);
    return clone;
}

void CBaseVisualEffect::AssignDefaultName() {
    AssignUniqueName("CBaseVisualEffect");
}

bool CBaseVisualEffect::BodyInRect(RECT) const {
    return false;
}

int CBaseVisualEffect::GetHitCode(POINT, const IDiagramEditor*) const {
    return 0;
}

// Tells only that some handle was hit: a handle code of 3 becomes HitControlPoint, and the 3
// itself has to be asked from GetPointHit. Its -1 becomes 0, no hit.
int CBaseVisualEffect::GetHitCodeInRect(POINT point, const RECT& rect,
                                        const IDiagramEditor* editor) const {
    return GetPointHit(point, rect, editor) >= 1 ? HitControlPoint : 0;
}

// Handles answer only while the switch is set and the effect is selected. Handle codes start at 1,
// so a 0 from an override also counts as a miss and becomes -1.
int CBaseVisualEffect::GetPointHit(POINT point, const RECT& rect, const IDiagramEditor*) const {
    if (!m_CanvasHandles || !IsSelected())
        return -1;
    const int code = const_cast<CBaseVisualEffect*>(this)->GetHandleHitCode(
        {double(point.x), double(point.y)},
        {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
    return code >= 1 ? code : -1;
}

// The point is stored even when it is below 1, because GetFrameRect reads it; the member hears of
// real handle codes only.
void CBaseVisualEffect::BeginPointDrag(int point) {
    m_ActiveHandle = point;
    if (point >= 1)
        BeginHandleDrag(point);
}

void CBaseVisualEffect::DragPoint(int point, const CRectD& rect) {
    if (point >= 1)
        DragHandleTo(point, rect.left, rect.top);
}

// With -1 stored, GetFrameRect asks GetHandleFrame for a code without a point, which by default
// gives the entity's own rectangle.
void CBaseVisualEffect::EndPointDrag(int) {
    m_ActiveHandle = -1;
}

EntityCursor CBaseVisualEffect::GetCursor(int hitCode, int subIndex,
                                          const IDiagramEditor* editor) const {
    return m_CanvasHandles ? CBaseEffect::GetCursor(hitCode, subIndex, editor) : EntityCursor{};
}

// Starts from this effect's prepared picture, so the caller must have set that first.
void CBaseVisualEffect::PrepareFilteredImage(CBufferedImage* source, POINT offset) {
    PreparedPicture picture = GetPreparedPicture();
    if (!picture.Image || !ImageHoldsPicture(*picture.Image)) {
        InvalidateEffectCaches();
        GetSubpixelFilter().Reset();
        return;
    }
    if (GetChildren().GetObjects().empty())
        return;
    for (CBaseObject* child : GetChildren().GetObjects()) {
        // A skipped child leaves the chain intact: the next one still receives the last picture
        // produced.
        if (!child->HasKindFlag(kObjFilterOnParent))
            continue;
        // A child leaves its output as its own prepared picture, so that is fetched after the call
        // and becomes the next child's input.
        child->ApplyFilter(source, offset, picture);
        picture = child->GetPreparedPicture();
    }
    SetPreparedPicture(picture);
}

// ---- CAdjustmentsEffect
// ---------------------------------------------------------------------------

namespace {

using namespace qc::params;

// The settings every adjustment effect shares: its category, then (with presets) the preset
// choice, then the strength and the extended boundaries. The strength's first and last key of
// older files are "TBegLevel"/"TEndLevel" of the strength's legacy section.
constexpr ParamDeclaration kSettingsCategory[] = {
    Category("AdjustmentsSettings").Texts(26330, "Adjustment settings")};
// clang-format off
constexpr ParamDeclaration kShared[] = {
    Keyed("TransparencyLevels", 100).Range(0, 100).Texts(26331, "Transparent levels").Unit("%")
        .Edit(7).Legacy("TBegLevel", "TEndLevel").Into<&CAdjustmentsEffect::Shared::strength>(),
    KeyedSwitch("ExpendBounderies", false).Texts(26336, "Extend the bounderies")
        .Into<&CAdjustmentsEffect::Shared::extend>(),
    Keyed("ExtendBounderiesCX", 0).Range(0, 8196).Caption("cx").Unit("px").Edit(5).Flags(4)
        .Under("ExpendBounderies").Into<&CAdjustmentsEffect::Shared::extendX>(),
    Keyed("ExtendBounderiesCY", 0).Range(0, 8196).Caption("cy").Unit("px").Edit(5).Flags(4)
        .Under("ExpendBounderies").Into<&CAdjustmentsEffect::Shared::extendY>(),
};
// clang-format on
constexpr const ParamDeclaration& kStrength = RowOf(kShared, "TransparencyLevels");
// Rows are looked up by their key, so the spelling here must match the key in kShared exactly.
constexpr const ParamDeclaration& kExtend = RowOf(kShared, "ExpendBounderies");
constexpr const ParamDeclaration& kExtendWidth = RowOf(kShared, "ExtendBounderiesCX");
constexpr const ParamDeclaration& kExtendHeight = RowOf(kShared, "ExtendBounderiesCY");

} // namespace

CAdjustmentsEffect::CAdjustmentsEffect(bool presets)
    : m_Kernel(std::make_unique<qc::pixel::EffectKernelParams>()) {
    SetMinimumSize({1, 1});
    CBaseParameter* category = DeclareParameters(kSettingsCategory);
    if (presets) {
        // The preset choice; its items come from the preset catalogue.
        AddPresetParameter(category, true);
    }
    DeclareParameters(kShared, &FMTID_AdjustmentsEffect);
}

// The table must be declared before Declared can find its rows. If several rows have the
// processing-mode role the last one wins, and a row that is not an enum leaves the mode null.
CBaseParameter* CAdjustmentsEffect::DeclareEffect(Declaration table, const FMTID* legacySection) {
    CBaseParameter* first = DeclareParameters(table, legacySection);
    for (const ParamDeclaration& row : table)
        if (row.role == ParamRole::ProcessingMode)
            m_ProcessingMode = dynamic_cast<CParameterEnum*>(Declared(row));
    return first;
}

// The private settings hang on the kernel record, so they are deleted while it still exists; the
// unique_ptr then frees the record.
CAdjustmentsEffect::~CAdjustmentsEffect() {
    if (m_Kernel)
        qc::pixel::DeletePrivateSettings(*m_Kernel);
}

bool CAdjustmentsEffect::IsKindOf(std::string_view className) const {
    return className == "CAdjustmentsEffect" || CBaseVisualEffect::IsKindOf(className);
}

bool CAdjustmentsEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseVisualEffect::Load(storage, context);
    return LoadDeclaredLegacy(storage);
}

// A double is cut towards zero, so 62.9 sets 62, and a value of another type counts as 0. Using
// one level for start and end makes the strength constant.
void CAdjustmentsEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "EffectTransparent") {
        std::int32_t level = 0;
        if (const auto* i = std::get_if<std::int32_t>(&value))
            level = *i;
        else if (const auto* d = std::get_if<double>(&value))
            level = static_cast<std::int32_t>(*d);
        qc::effects::SetStartEndValues(Declared(kStrength), level, level);
    }
    value = std::monostate{};
}

// The stored choice before ResolveProcessingMode, so it can differ from what GetProcessingMode
// answers.
int CAdjustmentsEffect::RequestedProcessingMode() const {
    return m_ProcessingMode ? m_ProcessingMode->GetValue() : 0;
}

int CAdjustmentsEffect::GetProcessingMode() const {
    if (m_ProcessingMode)
        return ResolveProcessingMode(m_ProcessingMode->GetValue());
    return CBaseVisualEffect::GetProcessingMode();
}

// The base call comes first because hiding works on existing grid items; a parameter without one
// is skipped. Nothing here shows a row again once it is hidden.
void CAdjustmentsEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseVisualEffect::FillPropertyGrid(context);
    const HiddenRows rows = GetHiddenRows();
    auto hide = [](CBaseParameter* p, bool hidden) {
        if (p && hidden && p->GetGridItem())
            p->GetGridItem()->SetHidden(true);
    };
    hide(Declared(kExtend), rows.extend);
    hide(Declared(kExtendWidth), rows.extendSizes);
    hide(Declared(kExtendHeight), rows.extendSizes);
    hide(Declared(RowOf(kSettingsCategory, "AdjustmentsSettings")), rows.category);
    hide(m_ApplyToSource, rows.applyToSource);
}

int CAdjustmentsEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseVisualEffect::OnPropertyChanged(change);
    CBaseParameter* owner = FindRowParameter(change.Item());
    // A click on an in-place button names no row of its own: the button's row owns it.
    CBaseParameter* buttonOwner =
        owner ? owner : (change.Button() ? FindRowParameter(change.Button()->GetItem()) : nullptr);
    if (buttonOwner && change.Button() && change.ButtonId() > 0 &&
        OnInplaceButton(buttonOwner, change.ButtonId()))
        return 1;
    // The overload is called even when no parameter owns the row, so overrides must accept null. A
    // false from it keeps the base class's result.
    return OnPropertyChanged(owner) ? 1 : result;
}

// The argument is ignored: the apply-to-source parameter is asked itself whether it changed,
// whichever row was edited.
bool CAdjustmentsEffect::OnPropertyChanged(CBaseParameter*) {
    if (m_ApplyToSource && m_ApplyToSource->IsChanged()) {
        std::int32_t on = 0;
        m_ApplyToSource->GetKeyValue(0, &on);
        SetApplyEffectToSource(on);
        InvalidateFromHere();
    }
    return false;
}

bool CAdjustmentsEffect::CheckParameterType(const CBaseParameter* parameter) const {
    if (parameter && (parameter == Declared(kExtendWidth) || parameter == Declared(kExtendHeight)))
        return false;
    return CBaseVisualEffect::CheckParameterType(parameter);
}

// Each Into in kShared names the member that receives the value, so a new shared setting needs
// both a row there and a member in Shared.
CAdjustmentsEffect::Shared CAdjustmentsEffect::SharedAt(int frame) const {
    return EvaluateDeclared<Shared>(kShared, frame);
}

bool CAdjustmentsEffect::ExtendBoundsOn() const {
    return SharedAt(GetLastPreparedFrame()).extend;
}

double CAdjustmentsEffect::ExtendSizeX() const {
    return SharedAt(GetLastPreparedFrame()).extendX;
}

double CAdjustmentsEffect::ExtendSizeY() const {
    return SharedAt(GetLastPreparedFrame()).extendY;
}

CBaseParameter* CAdjustmentsEffect::StrengthParameter() const {
    return Declared(kStrength);
}

CBaseParameter* CAdjustmentsEffect::ExtendBoundsParameter() const {
    return Declared(kExtend);
}

CBaseParameter* CAdjustmentsEffect::SettingsParameter() const {
    return Declared(RowOf(kSettingsCategory, "AdjustmentsSettings"));
}

CBaseParameter* CAdjustmentsEffect::SettingsCategory() const {
    return Declared(RowOf(kSettingsCategory, "AdjustmentsSettings"));
}

// Placements count 1/4096 pixel, so a left border of 10 moves X by -40960 and adds 40960 to Width.
// Unequal borders also move the centre, which ApplyFilter records as the shift.
void CAdjustmentsEffect::GrowResult(int left, int top, int right, int bottom) {
    m_Result.X -= left * 4096;
    m_Result.Y -= top * 4096;
    m_Result.Width += (left + right) * 4096;
    m_Result.Height += (top + bottom) * 4096;
}

// Restores the four placement values only; the image and flags of the result stay as they are.
void CAdjustmentsEffect::ResetResultPlacement() {
    m_Result.X = m_Source.X;
    m_Result.Y = m_Source.Y;
    m_Result.Width = m_Source.Width;
    m_Result.Height = m_Source.Height;
}

// Class 1510, for example, is in the first list, so its extend switch shows, but the second test
// hides its two sizes. Class 1200 shows all three, and an id outside the list shows none.
CAdjustmentsEffect::HiddenRows CAdjustmentsEffect::GetHiddenRows() const {
    HiddenRows rows;
    const int id = GetClassId();
    rows.extend =
        !(id == 1200 || id == 1201 || id == 1202 || id == 1212 || id == 1510 || id == 1703);
    rows.extendSizes = rows.extend || id == 1510 || id == 1703;
    rows.category = id == 1308 || id == 1309 || id == 1615;
    rows.applyToSource = !HasKindFlag(kObjSourceEffect);
    return rows;
}

void CAdjustmentsEffect::ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                                     const PreparedPicture& input) {
    // Must be read before StartFrame stores the new flags, since it tells whether the last frame
    // was drawn in place.
    const std::uint32_t previousFlags = GetPictureFlags();
    // Starting from the incoming flags lets a redraw upstream (flag 4) force one here, and the
    // result hands it on to the children.
    std::uint32_t flags = input.Flags;
    IObjectsContainer* container = GetContainer();
    if (!container || (GetVisibilityState() & 2) || !input.Image) {
        SetPictureFlags(flags);
        CBaseVisualEffect::ApplyFilter(clip, clipPosition, input);
        return;
    }
    CBufferedImage& source = *input.Image;
    CBufferedImage& own = GetBufferedImage();
    m_Source = input;
    const int offset = StartFrame(*container, previousFlags, &flags, HasKindFlag(kObjTracking));
    if (flags & 4) {
        m_Result = input;
        const int duration = GetDuration();
        const double level = SharedAt(offset).strength;
        auto& kernel = *m_Kernel;
        // Frame 30 of a duration of 120 gives 0.25; a duration of 0 or less gives 0 instead of a
        // division by zero.
        qc::pixel::SetKernelRelativeTime(kernel, duration > 0 ? double(offset) / duration : 0.0);
        qc::pixel::SetKernelOpacity(kernel, level / 100.0);
        if (!HasKindFlag(0x800000) || (flags & 8))
            qc::pixel::InitSourceImageView(kernel, source.GetBits(), source.Stride(),
                                           source.Width(), source.Height(), 1);
        DrawAdjustments(source);
        // Nothing was drawn, so a size the member may have grown has no pixels behind it and
        // returns to the incoming one, as do the flags.
        if (ImageIsEmpty(own) && m_PassThrough) {
            if (!m_PassThroughMoves) {
                m_Result.X = input.X;
                m_Result.Y = input.Y;
            }
            m_Result.Width = input.Width;
            m_Result.Height = input.Height;
            flags = input.Flags;
            SetPictureFlags(flags);
        }
        // The shift is the distance between the centres. For an input at X 0, 100 pixels wide,
        // grown by 10 on the left, it is 184320 - 204800 = -20480, or 5 pixels to the left.
        m_ShiftX = (m_Result.X + m_Result.Width / 2) - (input.X + input.Width / 2);
        m_ShiftY = (m_Result.Y + m_Result.Height / 2) - (input.Y + input.Height / 2);
        // Saved before the children run; the image and flags are set again below for both
        // branches.
        m_Saved = m_Result;
    } else {
        m_Result = m_Saved;
        // Follows an input that moved without a redraw. With the numbers above and the input now
        // at 20 pixels, X becomes 81920 + 204800 - 225280 - 20480 = 40960, 10 pixels, so the
        // border keeps its place.
        m_Result.X = input.X + input.Width / 2 - m_Saved.Width / 2 + m_ShiftX;
        m_Result.Y = input.Y + input.Height / 2 - m_Saved.Height / 2 + m_ShiftY;
    }
    m_Result.Flags = flags;
    const bool passThrough = ImageIsEmpty(own) && m_PassThrough;
    // With pass-through off and nothing drawn, the empty own image goes on, and
    // PrepareFilteredImage then drops the caches.
    m_Result.Image = passThrough ? &source : &own;
    SetPreparedPicture(m_Result);
    PrepareFilteredImage(&source, POINT{input.X - m_Result.X, input.Y - m_Result.Y});
    // Asked again after the children ran, so the scopes receive their output.
    if (IsScopeSource())
        SendToScopes(GetPreparedPicture().Image);
}

int CBaseVisualEffect::StartFrame(const IObjectsContainer& container, std::uint32_t previousFlags,
                                  std::uint32_t* flags, bool testEveryCall) {
    CBufferedImage& own = GetBufferedImage();
    // Comes before the emptiness test, so an in-place frame is followed by a redraw.
    if (previousFlags & 8)
        own.Release();
    // An effect that passes its input through leaves this image empty, so it is asked to draw
    // again at each call.
    if (!ImageHoldsPicture(own))
        *flags |= 4;
    const int frame = int(container.GetCurrentTime() - GetAbsoluteStartTime());
    // Without testEveryCall, a repeated call for the same frame skips the animation test and can
    // reuse the image.
    if (frame != GetLastPreparedFrame() || testEveryCall) {
        if (IsAnimatedAt(frame))
            *flags |= 4;
        SetLastPreparedFrame(frame);
    }
    for (CBaseObject* child : GetChildren().GetObjects())
        if ((child->GetVisibilityState() & 1) && child->GetBlendingSettings().Mode != 100) {
            *flags &= ~8u;
            break;
        }
    SetPictureFlags(*flags);
    return frame;
}

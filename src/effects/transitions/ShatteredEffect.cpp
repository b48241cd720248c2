// The shattered transition as an effect object: its parameters, property-grid rules, seed section
// and the centre handle on the canvas. The per-frame drawing is in ShatteredDraw.cpp.
#include "effects/transitions/ShatteredEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/CanvasMarkers.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParamDeclaration.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Declares the parameters of the shattered transition in one table and keeps the property grid,
// the stored seed and the draggable centre point in step with it. The constructor turns the table
// into parameter objects; later code finds them by passing a row to Declared, and ValuesAt
// evaluates the same table into a Values struct for one time. Edits that change the crack pattern
// set m_GenerationStamp to 0, as do Copy, Load and a centre drag. The seed lives outside the
// parameters, in its own property section under the id below. BeginHandleDrag has to run before
// DragHandleTo, which measures from the centre values taken there.
const FMTID FMTID_ShatteredEffect = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};

namespace {

using namespace qc::params;
using V = CShatteredEffect::Values;

constexpr const char* kPct = "%";
// The degree sign is spelled as its two UTF-8 bytes, so the text does not depend on the encoding
// of the source file.
constexpr const char* kDeg = "\xC2\xB0";

// Apart from the -1 entry, the stored value is the number in the caption. The -1 entry takes its
// caption from a text id and is the default of the SH_MSAAAmount row.
constexpr ParamChoice kMsaa[] = {ChoiceId(26283, -1),      ChoiceText("MSAA x2", 2),
                                 ChoiceText("MSAA x3", 3), ChoiceText("MSAA x4", 4),
                                 ChoiceText("MSAA x5", 5), ChoiceText("MSAA x6", 6),
                                 ChoiceText("MSAA x7", 7), ChoiceText("MSAA x8", 8)};
// 0 is the radial pattern and 1 the grid. The code below tests for non-zero, so a further type
// added here would be handled as a grid until those tests change.
constexpr ParamChoice kGenerationTypes[] = {ChoiceKey("Shattered.ShType0", 0),
                                            ChoiceKey("Shattered.ShType1", 1)};
// The stored numbers do not follow the list order: 0 to 3 alternate with 4 to 7, so the third
// entry stores 1 and the fourth 5. Entries can be moved freely, but giving one another number
// changes the meaning of values already saved. Both reduction rows share this list.
constexpr ParamChoice kCurves[] = {
    ChoiceKey("Shattered.Type0", 0), ChoiceKey("Shattered.Type1", 4),
    ChoiceKey("Shattered.Type2", 1), ChoiceKey("Shattered.Type3", 5),
    ChoiceKey("Shattered.Type4", 2), ChoiceKey("Shattered.Type5", 6),
    ChoiceKey("Shattered.Type6", 3), ChoiceKey("Shattered.Type7", 7)};
// The value 10 means the centre is bound to a point. It is tested as a plain number in
// UpdateCenterItems, GetHandleHitCode and PostDrawServiceInRect, so it has to change in all of
// them together.
constexpr ParamChoice kCoordTypes[] = {ChoiceKey("Common.CoordType1", 0),
                                       ChoiceKey("Common.CoordType3", 10)};
// The list starts with just the "no binding" entry; UpdateCenterItems has it filled from the
// container when the centre is bound. SetSubSelection writes the same -1 for an empty selection.
constexpr ParamChoice kBindNone[] = {ChoiceKey("Common.BindNone", -1)};

// The rows in stored order; a row without a parent goes under the settings category.
// clang-format off
constexpr ParamDeclaration kShattered[] = {
    Category("ShatteredSettings").TextKey("Shattered.Settings", "Shattered effect settings").Expanded(),
    Switch("Directly", false).Texts(26721, "Directly").Level(0).Into<&V::directly>(),
    Choice("SH_MSAAAmount", -1).Texts(26089, "MSAA").Expanded().Choices(kMsaa).Into<&V::msaaAmount>(),
    Keyed("Levels", 0).EndsAt(100).Range(0, 100).Texts(26724, "Transition levels").Unit(kPct).Edit(7).Into<&V::levels>(),
    Keyed("SH_TimeSpeed", 0).Range(-10000, 10000).TextKey("Shattered.TimeSpeed", "Time acceleration").Unit(kPct).Divider(10).Edit(7).Into<&V::timeSpeed>(),
    Keyed("SH_RndDelay", 0).Range(0, 100).TextKey("Shattered.RndDelay", "Random delay").Under("SH_TimeSpeed").Unit(kPct).Edit(1).Into<&V::rndDelay>(),
    Choice("SH_GenerationType", 0).TextKey("Shattered.Polygon", "Cracks generation").Expanded().Choices(kGenerationTypes).Into<&V::generationType>(),
    Keyed("SH_RadialFissuresMin", 11).Range(3, 1000).TextKey("Shattered.RadialFissuresMin", "Radial fissures number").Under("SH_GenerationType").Edit(1).Flags(4).Expanded().Into<&V::radialFissuresMin>(),
    Keyed("SH_RadialShiftAngleD", 0).Range(0, 100).Texts(28811, "Delta value").Under("SH_RadialFissuresMin").Unit(kPct).Edit(1).Flags(4).Into<&V::radialShiftAngleD>(),
    Keyed("SH_RadialShiftAngle", 0).Range(-180, 180).TextKey("Shattered.RadialFissureShift", "Start shift").Under("SH_RadialFissuresMin").Unit(kDeg).Edit(1).Flags(4).Into<&V::radialShiftAngle>(),
    Keyed("SH_CracksAmount", 7).Range(1, 10000).TextKey("Shattered.CracksNumber", "Inbetween cracks number").Under("SH_GenerationType").Edit(1).Flags(4).Expanded().Into<&V::cracksAmount>(),
    Keyed("SH_CrackOffsetDelta", 0).Range(0, 10000).Texts(28811, "Delta value").Under("SH_CracksAmount").Unit(kPct).Divider(10).Edit(1).Flags(4).Into<&V::crackOffsetDelta>(),
    Keyed("SH_CrackOffsetIncr", 0).Range(-1000, 3000).TextKey("Shattered.CrackOffsetIncr", "Multiplyer").Under("SH_CracksAmount").Unit(kPct).Divider(10).Edit(1).Flags(4).Into<&V::crackOffsetIncr>(),
    Switch("SH_SamePoint", true).TextKey("Shattered.RadialSame", "Random cracks").Under("SH_GenerationType").Into<&V::samePoint>(),
    Keyed("SH_XStep", 15).Range(0, 1000).TextKey("Shattered.XStep", "X number").Under("SH_GenerationType").Edit(1).Flags(4).Expanded().Into<&V::xStep>(),
    Keyed("SH_XDelta", 750).Range(0, 1000).Texts(28811, "Delta value").Under("SH_XStep").Unit(kPct).Divider(10).Edit(1).Flags(4).Into<&V::xDelta>(),
    Keyed("SH_YStep", 15).Range(0, 1000).TextKey("Shattered.YStep", "Y number").Under("SH_GenerationType").Edit(1).Flags(4).Expanded().Into<&V::yStep>(),
    Keyed("SH_YDelta", 750).Range(0, 1000).Texts(28811, "Delta value").Under("SH_YStep").Unit(kPct).Divider(10).Edit(1).Flags(4).Into<&V::yDelta>(),
    Keyed("SH_ZValue", 20).Range(0, 10000).TextKey("Shattered.ZValue", "Fragments height").Under("SH_GenerationType").Unit(kPct).Divider(10).Edit(1).Flags(4).Into<&V::zValue>(),
    Keyed("SH_SplitAgain", 0).Range(0, 100).TextKey("Shattered.SplitAgain", "Shard breaking chance").Under("SH_GenerationType").Unit(kPct).Edit(1).Flags(4).Into<&V::splitAgain>(),
    Keyed("SH_MinArea", 500).Range(1, 100000).TextKey("Shattered.MaxArea", "Max crack's area").Under("SH_SplitAgain").Unit(kPct).Divider(100).Edit(1).Flags(4).Into<&V::minArea>(),
    KeyedColour("SH_ColorB", 0x4D4D4D).TextKey("Shattered.ColorB", "Back color").Under("SH_GenerationType").Into<&V::colorB>(),
    Keyed("SH_BackAlpha", 100).Range(0, 100).Texts(26084, "Opacity").Under("SH_ColorB").Unit(kPct).Edit(7).Into<&V::backAlpha>(),
    KeyedColour("SH_Color", 0xAAAAAA).TextKey("Shattered.Color", "Border color").Under("SH_GenerationType").Into<&V::color>(),
    Keyed("SH_SideAlpha", 100).Range(0, 100).Texts(26084, "Opacity").Under("SH_Color").Unit(kPct).Edit(7).Into<&V::sideAlpha>(),
    Keyed("SH_SideBrightness", 150).Range(0, 1000).Texts(20354, "Brightness").Under("SH_Color").Unit(kPct).Edit(7).Into<&V::sideBrightness>(),
    Category("ShatteredPosSettings").TextKey("Shattered.Position", "Shard positions").Under("ShatteredSettings").Expanded(),
    Switch("SH_InitialZOffset", true).TextKey("Shattered.InitialZOffset", "Initial shift").Under("ShatteredPosSettings").Expanded().Into<&V::initialZOffset>(),
    Keyed("SH_InitialZOffsetMin", 50).Range(0, 500).TextKey("Shattered.InitialZOffsetMin", "Minimum shift").Under("SH_InitialZOffset").Unit(kPct).Divider(10).Edit(7).Into<&V::initialZOffsetMin>(),
    Keyed("SH_InitialZOffsetDelta", 150).Range(0, 500).TextKey("Shattered.InitialZOffsetDelta", "Shift delta").Under("SH_InitialZOffset").Unit(kPct).Divider(10).Edit(7).Into<&V::initialZOffsetDelta>(),
    Keyed("SH_ZForce", 100).Range(-1000, 1000).TextKey("Shattered.ZForce", "Z Force").Under("ShatteredPosSettings").Unit(kPct).Edit(7).Into<&V::zForce>(),
    Keyed("SH_ZForceDelta", 25).Range(0, 1000).Texts(28811, "Delta value").Under("SH_ZForce").Unit(kPct).Edit(7).Into<&V::zForceDelta>(),
    Keyed("SH_XForce", 0).Range(-1000, 1000).TextKey("Shattered.XForce", "X Force").Under("ShatteredPosSettings").Unit(kPct).Edit(7).Into<&V::xForce>(),
    Keyed("SH_XForceDelta", 0).Range(0, 1000).Texts(28811, "Delta value").Under("SH_XForce").Unit(kPct).Edit(7).Into<&V::xForceDelta>(),
    Keyed("SH_YForce", 0).Range(-1000, 1000).TextKey("Shattered.YForce", "Y Force").Under("ShatteredPosSettings").Unit(kPct).Edit(7).Into<&V::yForce>(),
    Keyed("SH_YForceDelta", 0).Range(0, 1000).Texts(28811, "Delta value").Under("SH_YForce").Unit(kPct).Edit(7).Into<&V::yForceDelta>(),
    Keyed("SH_CenterMul", 100).Range(0, 100000).TextKey("Shattered.CenterMul", "Distance from center mul").Under("ShatteredPosSettings").Unit(kPct).Edit(7).Into<&V::centerMul>(),
    Keyed("SH_DistributionT", 0).Range(-99, 99).TextKey("Shattered.Distrib", "Reduce force").Under("SH_CenterMul").Unit(kPct).Edit(7).Into<&V::distributionT>(),
    Choice("SH_DistributionFunc", 0).TextKey("Shattered.FuncTypes", "Reduction").Under("SH_CenterMul").Expanded().Choices(kCurves).Into<&V::distributionFunc>(),
    Keyed("SH_XCForce", 0).Range(-10000, 10000).TextKey("Shattered.XCForce", "From center X Force").Under("ShatteredPosSettings").Unit(kPct).Divider(10).Edit(7).Into<&V::xCForce>(),
    Keyed("SH_XCForceDelta", 0).Range(0, 10000).Texts(28811, "Delta value").Under("SH_XCForce").Unit(kPct).Divider(10).Edit(7).Into<&V::xCForceDelta>(),
    Keyed("SH_YCForce", 0).Range(-10000, 10000).TextKey("Shattered.YCForce", "From center Y Force").Under("ShatteredPosSettings").Unit(kPct).Divider(10).Edit(7).Into<&V::yCForce>(),
    Keyed("SH_YCForceDelta", 0).Range(0, 10000).Texts(28811, "Delta value").Under("SH_YCForce").Unit(kPct).Divider(10).Edit(7).Into<&V::yCForceDelta>(),
    Keyed("SH_CenterMulC", 100).Range(-100000, 100000).TextKey("Shattered.CenterMulCentrifugal", "Centrifugal force mul").Under("ShatteredPosSettings").Unit(kPct).Edit(7).Into<&V::centerMulC>(),
    Switch("SH_CentrifugalRnd", false).TextKey("Shattered.CentrifugalRnd", "Add random shift").Under("SH_CenterMulC").Into<&V::centrifugalRnd>(),
    Switch("SH_CentrifugalAspect", true).TextKey("Shattered.CentrifugalAspect", "Aspect correction").Under("SH_CenterMulC").Into<&V::centrifugalAspect>(),
    Keyed("SH_CenterMulCTreshold", 0).Range(-99, 99).TextKey("Shattered.DistribC", "Distance from center treshold").Under("SH_CenterMulC").Unit(kPct).Edit(7).Into<&V::centerMulCTreshold>(),
    Choice("SH_DistributionFuncC", 0).TextKey("Shattered.FuncTypes", "Reduction").Under("SH_CenterMulC").Expanded().Choices(kCurves).Into<&V::distributionFuncC>(),
    Keyed("SH_ZAngle", 0).Range(-1800, 1800).TextKey("Shattered.ZAngle", "Rotate around Z axis").Under("ShatteredPosSettings").Unit(kDeg).Edit(7).Into<&V::zAngle>(),
    Keyed("SH_ZAngleD", 360).Range(0, 1800).Texts(28811, "Delta value").Under("SH_ZAngle").Unit(kDeg).Edit(7).Into<&V::zAngleD>(),
    Keyed("SH_XAngle", 0).Range(-1800, 1800).TextKey("Shattered.XAngle", "Rotate around X axis").Under("ShatteredPosSettings").Unit(kDeg).Edit(7).Into<&V::xAngle>(),
    Keyed("SH_XAngleD", 60).Range(0, 1800).Texts(28811, "Delta value").Under("SH_XAngle").Unit(kDeg).Edit(7).Into<&V::xAngleD>(),
    Keyed("SH_YAngle", 0).Range(-1800, 1800).TextKey("Shattered.YAngle", "Rotate around Y axis").Under("ShatteredPosSettings").Unit(kDeg).Edit(7).Into<&V::yAngle>(),
    Keyed("SH_YAngleD", 60).Range(0, 1800).Texts(28811, "Delta value").Under("SH_YAngle").Unit(kDeg).Edit(7).Into<&V::yAngleD>(),
    Keyed("SH_Fade", 0).Range(0, 100).TextKey("Shattered.Fade", "Fade").Unit(kPct).Edit(1).Into<&V::fade>(),
    Choice("SH_CoordType", 0).TextKey("Common.CenterCoordTypes", "Center coordinate type").Expanded().Choices(kCoordTypes).Into<&V::coordType>(),
    Choice("SH_BindTo", -1).TextKey("Common.BindCoordTo", "Binding with point").Under("SH_CoordType").Flags(256).Choices(kBindNone).Into<&V::bindTo>(),
    KeyedReal("SH_CenterX", 50).Range(-10000, 10000).DividerRatio(1000, 0.1).ShownDivider(100).Texts(26517, "Center X").Under("SH_CoordType").Unit(kPct).Edit(1).Level(0).Into<&V::centerX>(),
    KeyedReal("SH_CenterY", 50).Range(-10000, 10000).DividerRatio(1000, 0.1).ShownDivider(100).Texts(26518, "Center Y").Under("SH_CoordType").Unit(kPct).Edit(1).Level(0).Into<&V::centerY>(),
    Button("SH_ShowCenter", 1).Checked(1).Texts(20304, "Show center").Into<&V::showCenter>(),
    Switch("SH_AlwaysC", false).TextKey("Shattered.AlwaysC", "Disable perspective").Into<&V::alwaysC>(),
    Button("SH_GenerateMap", 1).Texts(28815, "Generate another map"),
};
// clang-format on

// The row declared under a key (a key that is not declared does not compile).
constexpr const ParamDeclaration& Row(std::string_view key) {
    // A linear search by key that returns a reference into the table, not a copy, so the constants
    // below and the table entries are the same objects.
    for (const ParamDeclaration& row : kShattered)
        if (row.key == key)
            return row;
    // Constant evaluation may not reach a throw, so a misspelt key in one of the constexpr
    // initialisers below stops the build.
    throw "no such row";
}
// Names for the rows that the code below treats specially. Being looked up by key, they survive a
// reordering of the table, but renaming a key there means changing it here too.
constexpr const ParamDeclaration& kDirectly = Row("Directly");
constexpr const ParamDeclaration& kGenerationType = Row("SH_GenerationType");
constexpr const ParamDeclaration& kInitialShift = Row("SH_InitialZOffset");
constexpr const ParamDeclaration& kCoordType = Row("SH_CoordType");
constexpr const ParamDeclaration& kBindTo = Row("SH_BindTo");
constexpr const ParamDeclaration& kCenterX = Row("SH_CenterX");
constexpr const ParamDeclaration& kCenterY = Row("SH_CenterY");
constexpr const ParamDeclaration& kShowCenter = Row("SH_ShowCenter");
constexpr const ParamDeclaration& kGenerateMap = Row("SH_GenerateMap");

// The rows of the radial pattern and of the grid one.
constexpr const ParamDeclaration* kRadialRows[] = {
    &Row("SH_RadialFissuresMin"), &Row("SH_RadialShiftAngle"), &Row("SH_RadialShiftAngleD"),
    &Row("SH_SamePoint"),         &Row("SH_CrackOffsetDelta"), &Row("SH_CracksAmount"),
    &Row("SH_CrackOffsetIncr")};
// Shown exactly when the radial rows are hidden. A new grid parameter belongs here and, if it
// alters the cracks, in kShapeRows as well.
constexpr const ParamDeclaration* kGridRows[] = {&Row("SH_XStep"), &Row("SH_YStep"),
                                                 &Row("SH_XDelta"), &Row("SH_YDelta")};
// The rows whose change makes a new pattern (with the adjustments base's "ExpendBounderies").
constexpr const ParamDeclaration* kShapeRows[] = {&Row("SH_RadialFissuresMin"),
                                                  &Row("SH_RadialShiftAngle"),
                                                  &Row("SH_RadialShiftAngleD"),
                                                  &Row("SH_SamePoint"),
                                                  &Row("SH_CrackOffsetDelta"),
                                                  &Row("SH_CracksAmount"),
                                                  &Row("SH_CrackOffsetIncr"),
                                                  &Row("SH_ZValue"),
                                                  &Row("SH_SplitAgain"),
                                                  &Row("SH_MinArea"),
                                                  &kCenterX,
                                                  &kCenterY,
                                                  &Row("SH_CentrifugalRnd"),
                                                  &Row("SH_XStep"),
                                                  &Row("SH_YStep"),
                                                  &Row("SH_XDelta"),
                                                  &Row("SH_YDelta")};

// Reads the first key, index 0, whatever the cursor time is, which suits settings that are not
// animated.
std::int32_t FirstKey(const CBaseParameter* p) {
    // Starting from 0 gives a null parameter a defined reading: radial pattern, unbound centre,
    // initial shift off.
    std::int32_t v = 0;
    if (p)
        p->GetKeyValue(0, &v);
    return v;
}

// Shared by all effects of this class, so a drag that keeps failing on each mouse move writes one
// line to the log and not hundreds.
bool g_loggedNoKeyOps = false;

} // namespace

// The name is the same text that Copy passes to IsKindOf, so the two have to be changed together.
const ObjectClass CShatteredEffect::kClass{.id = 1510,
                                           .setFlags = 0x11808000,
                                           .name = "CShatteredEffect",
                                           .kind = {.flags = 0x800A,
                                                    .command = 35101,
                                                    .name = "ShatteredGlass",
                                                    .icon = 5,
                                                    .color1 = 0x9F9EF0,
                                                    .order = 123}};

CShatteredEffect::CShatteredEffect() {
    // The class record is set up before the parameters are declared and before anything looks them
    // up.
    InitClass(kClass);
    SetCanvasHandles(true);
    (void)DeclareEffect(kShattered);
    // Must follow DeclareEffect, because it works on the parameters which that call creates. With
    // the default generation type 0 the grid rows start hidden.
    ShowGenerationGroup();
}

CShatteredEffect::~CShatteredEffect() = default;

// Each value reaches its field through the member pointer in the row's Into, so a new parameter
// needs a row and a field in Values but no change here. A row without Into, such as the
// SH_GenerateMap button, has no field.
CShatteredEffect::Values CShatteredEffect::ValuesAt(int time) const {
    return EvaluateDeclared<Values>(kShattered, time);
}

// Adds the seed to what the base class copies, so that a copy does not keep a seed of its own
// beside the source's settings.
void CShatteredEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    // The cast yields null both for a null source and for an effect of another class; in either
    // case the present seed stays.
    if (const auto* other = dynamic_cast<const CShatteredEffect*>(source))
        if (other->IsKindOf("CShatteredEffect"))
            m_Seed.store(other->m_Seed.load());
    // Cleared even when no seed was taken, since the base copy may have changed parameters that
    // shape the pattern.
    m_GenerationStamp.store(0);
}

// The base loads first, then the seed is read from its own section. Data without that section, or
// without a Seed entry in it, still loads and leaves the present seed in place.
bool CShatteredEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_ShatteredEffect);
    if (!section.IsPropertiesFailed()) {
        // The number is read into a local and stored after a successful read, so a failed read
        // cannot overwrite m_Seed with 0.
        std::int32_t seed = 0;
        if (section.ReadInt("Seed", &seed))
            m_Seed.store(seed);
        section.CloseProperties();
    }
    // A pattern made before the load belongs to the old seed and parameters, so it has to be made
    // again.
    m_GenerationStamp.store(0);
    return true;
}

// Writes the seed section first and then the base data. The base is saved even if the section
// could not be created.
bool CShatteredEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(FMTID_ShatteredEffect);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteInt("Seed", m_Seed.load()));
    // The outcome of the base save is passed through the section's running result, so the value
    // returned takes in both. It is read before the section is closed.
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

// Handles the single name m_bDirectly and writes it to the first key of the Directly switch. An
// integer or a double counts as on when it is not zero, so 0.5 stores 1; a value of another type,
// such as a string, counts as off.
void CShatteredEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly") {
        bool on = false;
        if (const auto* i = std::get_if<std::int32_t>(&value))
            on = *i != 0;
        else if (const auto* d = std::get_if<double>(&value))
            on = *d != 0;
        if (CBaseParameter* p = Declared(kDirectly))
            p->SetKeyValue(0, std::int32_t(on ? 1 : 0));
    }
    // The value is emptied for unknown names too, so the caller must not expect to find its input
    // there afterwards.
    value = std::monostate{};
}

// A visible effect reports itself as animated at all times, even with no parameter changing; the
// base class is asked just for a hidden one.
bool CShatteredEffect::IsAnimatedAt(int time) const {
    return IsVisible() || CAdjustmentsEffect::IsAnimatedAt(time);
}

// The multisample framebuffer is not freed here but by a job put on the device's queue. If no
// device is running, no job is posted.
void CShatteredEffect::ResetWaveformState() {
    CAdjustmentsEffect::ResetWaveformState();
    if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice()) {
        qc::opengl::QueueItem job;
        job.operation = qc::opengl::kOpFreeMsaaFramebuffer;
        (void)device->PushJob(job);
    }
}

// The sub-selection of this effect is the id of its bind target, given as a list of one. With no
// target chosen that list holds -1; it is empty just when the caller does not want it.
std::vector<std::int32_t> CShatteredEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    return {FirstKey(Declared(kBindTo))};
}

// The counterpart of GetSubSelection: a list obtained there can be handed back here. The first id
// is used, further ones are ignored, and an empty list stores -1, which removes the binding.
void CShatteredEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (apply)
        if (CBaseParameter* p = Declared(kBindTo))
            p->SetKeyValue(0, ids.empty() ? std::int32_t(-1) : ids.front());
}

// ---- grid ---------------------------------------------------------------------------------------

void CShatteredEffect::ShowGenerationGroup() {
    // One flag drives both loops, so exactly one of the two groups is visible at a time. Hidden
    // rows keep their values, and switching back brings the earlier settings into view.
    const bool grid = FirstKey(Declared(kGenerationType)) != 0;
    for (const ParamDeclaration* row : kRadialRows)
        SetParameterItemHidden(Declared(*row), grid);
    for (const ParamDeclaration* row : kGridRows)
        SetParameterItemHidden(Declared(*row), !grid);
}

// The two shift amounts stay visible and are merely locked while the switch is off, unlike the
// pattern rows, which are hidden.
void CShatteredEffect::UpdateInitialShiftItems() {
    const bool off = FirstKey(Declared(kInitialShift)) == 0;
    SetParameterItemReadOnly(Declared(Row("SH_InitialZOffsetMin")), off);
    SetParameterItemReadOnly(Declared(Row("SH_InitialZOffsetDelta")), off);
}

// Three states result. A grid hides all the centre rows; a radial pattern with coordinate type 0
// shows the centre values and the show button; a radial pattern with type 10 shows the binding row
// in their place.
void CShatteredEffect::UpdateCenterItems() {
    const bool bound = FirstKey(Declared(kCoordType)) == 10;
    const bool grid = FirstKey(Declared(kGenerationType)) != 0;
    // The possible targets depend on the container, so the list is filled again on each call while
    // the centre is bound.
    if (bound)
        FillBindTargetEnum(GetContainer(), dynamic_cast<CParameterEnum*>(Declared(kBindTo)), false);
    // When bound, the position comes from the tracked point, so the centre's own values and its
    // handle button have nothing to control.
    for (const ParamDeclaration* row : {&kCenterX, &kCenterY, &kShowCenter})
        SetParameterItemHidden(Declared(*row), grid || bound);
    SetParameterItemHidden(Declared(Row("SH_AlwaysC")), grid);
    SetParameterItemHidden(Declared(kCoordType), grid);
    SetParameterItemHidden(Declared(kBindTo), grid || !bound);
}

// The base fills the grid first, because the three updates then hide or lock its items. They are
// repeated on each fill so that the items match the current switches.
void CShatteredEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    UpdateInitialShiftItems();
    ShowGenerationGroup();
    UpdateCenterItems();
}

// The millisecond clock, cut to 32 bits, becomes the new seed; a negative number is as good as a
// positive one. Two presses within the same tick would give the same seed. The stamp is left to
// the caller, OnPropertyChanged.
void CShatteredEffect::PressGenerateMap() {
    m_Seed.store(std::int32_t(qc::pixel::TickCountMs()));
}

// Finds out which parameter changed by comparing pointers, gathers the need for a new pattern in
// one flag and acts on it at the end. The base class sees the change first, and its answer is
// returned unless the generation type changed, which always returns true.
bool CShatteredEffect::OnPropertyChanged(CBaseParameter* item) {
    bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    bool regenerate = false;
    // The button works as a toggle: a press flips its checked state, which GetHandleHitCode and
    // PostDrawServiceInRect read to decide whether the handle exists.
    if (item == Declared(kShowCenter))
        item->SetChecked(item->GetChecked() ? 0 : 1);
    if (item == Declared(kInitialShift))
        UpdateInitialShiftItems();
    for (const ParamDeclaration* row : kShapeRows)
        if (item == Declared(*row))
            regenerate = true;
    // This parameter belongs to the base class and has no row in the table, so kShapeRows cannot
    // list it.
    if (item == ExtendBoundsParameter())
        regenerate = true;
    if (item == Declared(kGenerationType)) {
        ShowGenerationGroup();
        regenerate = true;
        result = true;
    }
    if (item == Declared(kGenerateMap)) {
        PressGenerateMap();
        regenerate = true;
    }
    // Changing the type swaps the centre's own values for the bound point or back, so the visible
    // rows change and the pattern is made again around the other centre.
    if (item == Declared(kCoordType)) {
        UpdateCenterItems();
        regenerate = true;
    }
    // Done last, when PressGenerateMap has already stored its seed, so the new pattern is not
    // started from the old one.
    if (regenerate)
        m_GenerationStamp.store(0);
    return result;
}

// ---- centre handle ------------------------------------------------------------------------------

bool CShatteredEffect::GetBoundCenter(double* x, double* y, bool mapped) const {
    *x = 0.5;
    *y = 0.5;
    // Both outputs already hold 0.5, so a caller has defined numbers even when no point is found
    // and the result is false. The const_cast is needed because the helper takes a non-const
    // object.
    auto point =
        GetBoundTrackingPoint(const_cast<CShatteredEffect*>(this), FirstKey(Declared(kBindTo)));
    if (!point)
        return false;
    // Without mapping the point is returned as the helper gave it. With mapping it goes through
    // the parent's tracked offset, which is the form PostDrawServiceInRect asks for.
    CPointD p = *point;
    if (mapped)
        p = ComputeTrackedOffsetByParent(this, p, {0, 0}, false);
    *x = p.x;
    *y = p.y;
    return true;
}

// Turns the centre, held in percent, into a point of the given rectangle at the cursor's time.
// With a left edge of 200, a right edge of 600 and a value of 25, x is 200 + 25 * 400 / 100 = 300.
// Values below 0 or above 100 give a point outside the rectangle.
CPointD CShatteredEffect::CenterOnCanvas(const CRectD& r) const {
    int t = 0;
    if (!GetLocalCursorTime(&t))
        t = 0;
    const int duration = GetDuration();
    // A cursor outside the effect shows the centre at its start. With a duration of 50, times 0 to
    // 49 are used as they are and 50 becomes 0. The lower limit of 1 covers a duration of zero.
    if (t < 0 || t >= std::max(duration, 1))
        t = 0;
    const double x = GetDoubleParamValueAt(Declared(kCenterX), t, duration);
    const double y = GetDoubleParamValueAt(Declared(kCenterY), t, duration);
    return {r.left + x * (r.right - r.left) / 100, r.top + y * (r.bottom - r.top) / 100};
}

// For the centre handle, hit code 1, the frame is a rectangle of zero size at the centre point;
// other codes, or a missing centre parameter, give the object's own rectangle.
CRectD CShatteredEffect::GetHandleFrame(int hitCode) const {
    if (hitCode != 1 || !Declared(kCenterX) || !Declared(kCenterY))
        return GetRectF();
    const CPointD c = CenterOnCanvas(GetRectF());
    return {c.x, c.y, c.x, c.y};
}

// Returns 1 over the centre marker and -1 elsewhere. A bound centre has no handle, since its
// position is not taken from the values a drag would write.
int CShatteredEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    const CBaseParameter* show = Declared(kShowCenter);
    if (FirstKey(Declared(kCoordType)) == 10 || !show || !show->GetChecked() ||
        !Declared(kCenterX) || !Declared(kCenterY))
        return -1;
    // Truncation drops the fraction towards zero, so 10.7 becomes 10 and -3.7 becomes -3, and the
    // marker is placed from whole coordinates.
    const CRectD r{std::trunc(objectRect.left), std::trunc(objectRect.top),
                   std::trunc(objectRect.right), std::trunc(objectRect.bottom)};
    const CPointD c = CenterOnCanvas(r);
    const SIZE marker = GetSelectionMarkerSize();
    // The edges are rounded and the right and bottom ones excluded, which keeps the hit area as
    // large as the marker. For a marker 7 wide centred at 100, the edges 96.5 and 103.5 round to
    // 97 and 104, so the seven positions 97 to 103 hit.
    const double left = std::round(c.x - marker.cx / 2.0), top = std::round(c.y - marker.cy / 2.0);
    const double right = std::round(c.x + marker.cx / 2.0);
    const double bottom = std::round(c.y + marker.cy / 2.0);
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom ? 1 : -1;
}

void CShatteredEffect::BeginHandleDrag(int hitCode) {
    // Cleared first, so a drag begun without a valid cursor time measures from 0 and not from the
    // origin of an earlier drag.
    m_DragOriginX = m_DragOriginY = 0;
    auto* cx = dynamic_cast<CParameterComplexDouble*>(Declared(kCenterX));
    auto* cy = dynamic_cast<CParameterComplexDouble*>(Declared(kCenterY));
    if (hitCode != 1 || !cx || !cy)
        return;
    int t = 0;
    if (GetLocalCursorTime(&t)) {
        m_DragOriginX = GetDoubleParamValueAt(cx, t, GetDuration());
        m_DragOriginY = GetDoubleParamValueAt(cy, t, GetDuration());
    }
    // The key values are remembered at the start, because each later step is given as the whole
    // shift since then and not as the shift since the last mouse move.
    cx->RememberKeyValues();
    cy->RememberKeyValues();
}

// One step of a drag: makes sure a key exists where one is needed, converts the canvas point to
// percent, writes both coordinates and tells the container. It relies on the origins and
// remembered keys from BeginHandleDrag.
void CShatteredEffect::DragHandleTo(int hitCode, double x, double y) {
    auto* cx = dynamic_cast<CParameterComplexDouble*>(Declared(kCenterX));
    auto* cy = dynamic_cast<CParameterComplexDouble*>(Declared(kCenterY));
    if (hitCode != 1 || !cx || !cy)
        return;
    int t = 0;
    if (!GetLocalCursorTime(&t))
        t = 0;
    const int duration = GetDuration();
    // The last frame of the effect, but at least 1: a duration of 100 gives 99, while durations of
    // 0 and 1 both give 1.
    const int last = duration >= 2 ? duration - 1 : 1;
    IKeyPointOps* ops = GetKeyPointOps();
    bool needed = false;
    if (ops) {
        ops->NeedsKeyPointAtTime(t, last, cx, &needed);
        ops->NeedsKeyPointAtTime(t, last, cy, &needed);
        // Both coordinates get their key together, holding the value from before the drag, so that
        // adding a key does not itself move the centre.
        if (needed) {
            ops->AddKeyPointIfMissing(t, last, cx, m_DragOriginX);
            ops->AddKeyPointIfMissing(t, last, cy, m_DragOriginY);
            // The new keys are not among the values remembered when the drag began, so these are
            // taken again before a shift is applied to them.
            cx->RememberKeyValues();
            cy->RememberKeyValues();
        }
    } else if (cx->GetChangingMode() != 0 || cy->GetChangingMode() != 0) {
        // Reached when there are no key operations and a coordinate has a changing mode other than
        // 0, so no key can be added for this time and the step is dropped. With both modes at 0
        // the drag goes on without them.
        if (!g_loggedNoKeyOps)
            QC_LOG_ERROR("CShatteredEffect: no key point operations for a drag at a frame");
        g_loggedNoKeyOps = true;
        return;
    }
    const CRectD r = GetRectF();
    const double w = r.right - r.left, h = r.bottom - r.top;
    // Guards the divisions below. Written as "not greater than zero", the test also catches a NaN
    // size, which a comparison with 0 would let through.
    if (!(std::fabs(w) > 0) || !(std::fabs(h) > 0))
        return;
    // The reverse of CenterOnCanvas: in a rectangle from 200 to 600, a point at 300 gives 100 *
    // 100 / 400 = 25 percent.
    const double nx = (x - r.left) * 100 / w, ny = (y - r.top) * 100 / h;
    // The call gets the new value, its shift from the start of the drag and the starting value.
    // From 20 to 25 these are 25, 5 and 20.
    SetKeyValueAtTimeDouble(t, last, cx, nx, nx - m_DragOriginX, m_DragOriginX);
    SetKeyValueAtTimeDouble(t, last, cy, ny, ny - m_DragOriginY, m_DragOriginY);
    // The curves are recalculated before the grid item is refreshed, so the grid does not show a
    // value from the old curve.
    for (CParameterComplexDouble* p : {cx, cy}) {
        p->RecalcCurves();
        p->UpdateGridItem();
    }
    // Both parameters go in one notification, sent after the two are written, so the container
    // does not see a half-moved centre.
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {cx, cy});
    // The centre rows shape the pattern, and this path writes them without going through
    // OnPropertyChanged, so it has to drop the cached result and clear the stamp itself.
    InvalidateCache();
    m_GenerationStamp.store(0);
}

// Draws the centre marker over a selected effect. The context must really point to a
// CBufferedImage, as the static_cast cannot check it; null is accepted and draws nothing.
void CShatteredEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    const CBaseParameter* show = Declared(kShowCenter);
    if (FirstKey(Declared(kCoordType)) == 10) {
        double bx = 0, by = 0;
        // The middle of the drawn rectangle is the fallback for a binding whose point cannot be
        // found.
        CPointD c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        if (GetBoundCenter(&bx, &by, true)) {
            // The bound point is on the scene (zoomed); the marker goes on the drawn rectangle.
            const CBaseObject* parent = GetParentObject();
            // The offset from the parent's corner, with that corner scaled by the zoom, is carried
            // over to the drawn rectangle. For bx 300, a parent left edge of 100 and a zoom of 2,
            // the marker centre lies 300 - 200 = 100 to the right of rect.left.
            const CRectD r = parent ? parent->GetRectF() : GetRectF();
            c = {rect.left + bx - r.left * GetZoom(), rect.top + by - r.top * GetZoom()};
        }
        const double left = c.x - marker.cx / 2, top = c.y - marker.cy / 2;
        DrawMarkerOutlines(*image, {{left, top, left + marker.cx, top + marker.cy}}, {});
    } else if (show && show->GetChecked()) {
        // Uses the same centre calculation, marker size and checked state as GetHandleHitCode, so
        // the marker appears where it can be grabbed. A change to one of the two has to be made in
        // the other.
        const CPointD c = CenterOnCanvas(rect);
        const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
        DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}}, 0xFFFFFF);
    }
}

// Has to run before the factory is asked for this effect, for instance when a stored project is
// opened.
void RegisterShatteredEffectClass(CObjectFactory& factory) {
    factory.Register<CShatteredEffect>();
}

#pragma once
// The colour web of the LUT editor: a polar mesh over the HSL colour wheel. The angle is the hue
// (in turns, hue 0 up, growing clockwise), the distance from the centre the saturation. Rays are
// fixed hues, circles fixed saturations; every crossing is a point and the centre is one more.
// Dragging points warps hue and saturation of the colours around them, and every point carries a
// lightness offset. Three range restrictions with soft fades and six coefficients (saturation
// factor, temperature, gamma, contrast, brightness, tint) stand around the mesh.
//
// CColorWebData is the saved form (stages, the stage being edited, the coefficients); CColorWeb is
// the live mesh of one stage: its geometry, ranges, coefficients, output curves and drag state.
// A point id names one point of a stage: the ray in the high 16 bits, the index along the ray in
// the low 16 bits (0 is the innermost circle); -1 names the centre. Ids read from a stage are
// bounded against the web before use, so a damaged stage touches nothing outside it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/container/small_vector.hpp>

namespace qc::colorweb {

// π and 2π as single-precision values, used for every angle of the web.
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;
// Most rays and circles a web is built with (extras come on top).
constexpr int kMaxWebCount = 36;
// The id of the centre point.
constexpr std::int32_t kCentreId = -1;

template <class T> using SmallVector = boost::container::small_vector<T, 16>;

// Coefficient order: saturation factor (neutral 1), temperature, gamma, contrast, brightness, tint.
enum Coefficient : int {
    kSaturationFactor = 0,
    kTemperature = 1,
    kGamma = 2,
    kContrast = 3,
    kBrightness = 4,
    kTint = 5,
};
constexpr std::array<double, 6> kNeutralCoefficients{1, 0, 0, 0, 0, 0};
constexpr std::array<double, 6> kDefaultRanges{0, 1, 0, 1, 0, 1};

constexpr std::int32_t MakePointId(int ray, int index) {
    return std::int32_t((std::uint32_t(ray) << 16) | (std::uint32_t(index) & 0xFFFFu));
}

struct CColorWebStage {
    std::int32_t m_Rays = 6;
    std::int32_t m_Circles = 6;
    std::vector<double> m_Ranges{kDefaultRanges.begin(), kDefaultRanges.end()};
    std::vector<double> m_Fades = std::vector<double>(6, 0.0);
    double m_HueFadeWidth = 0.0;
    double m_HueFadeBalance = 0.5;
    std::vector<double> m_ExtraRays;
    std::vector<double> m_ExtraCircles;
    std::vector<std::int32_t> m_PinnedPoints;
    std::vector<std::int32_t> m_ChangedPoints;
    std::vector<std::int32_t> m_SelectedPoints;
    std::vector<double> m_ChangedHue;
    std::vector<double> m_ChangedSaturation;
    std::vector<double> m_ChangedLightness;

    bool HasPoints() const { return !m_ChangedPoints.empty(); }
};

struct CColorWebData {
    std::int32_t m_CurrentStage = 0;
    std::vector<CColorWebStage> m_Stages = std::vector<CColorWebStage>(1);
    std::vector<double> m_Coefficients{kNeutralCoefficients.begin(), kNeutralCoefficients.end()};

    // Same stage count; with allStages every stage, else the same current index and the current
    // stages. Stages compare counts, pins, changed points and their values, ranges, fades and
    // extras exactly (selection and the hue fade pair take no part); coefficients byte for byte.
    bool IsEqual(const CColorWebData& other, bool allStages) const;
    // Back to the default data set.
    void Clear() { *this = CColorWebData(); }
};

struct CColorWebPoint {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
    bool pinned = false;
    bool selected = false;
    double restX = 0, restY = 0;
    double x = 0, y = 0;
    double restHue = 0, restSaturation = 0, restLightness = 0;
    bool hover = false;
    bool snapshot = false;

    // Position from hue and saturation (coordinates below 1e-7 stored as 0).
    void UpdatePosition();
    // Limits the position to the box, then hue and saturation from it.
    void UpdatePolarFromPosition(double halfWidth, double halfHeight);
    // Moves the point towards the centre along its own direction until it is inside the box.
    void ClampPolarToBox(double halfWidth, double halfHeight);
    // One turn at most into 0..1.
    void WrapHue();
    void SetSelected(bool selected_) { selected = selected_; }
    bool IsAtRestPosition() const { return x == restX && y == restY; }
};

// One free point that follows a drag, and its place between the moved point (0) and the anchor (1).
struct CColorWebFollower {
    std::uint64_t index = 0;
    double weight = 0;
};

struct CColorWebDragRecord {
    std::uint64_t ray = 0;
    std::uint64_t point = 0;
    double startX = 0, startY = 0;
    double startHue = 0, startSaturation = 0, startLightness = 0;
    CColorWebPoint* innerAnchor = nullptr;
    CColorWebPoint* outerAnchor = nullptr;
    SmallVector<CColorWebFollower> innerFollowers;
    SmallVector<CColorWebFollower> outerFollowers;
    bool movesItself = true;
};

// What the selected points have in common (the panes' value boxes and the pin button).
struct ColorWebSelectionSummary {
    int count = 0;
    bool pinned = false;
    std::optional<double> hue, saturation, lightness;
};

// The cell around a hue and saturation, as indices of existing points.
struct ColorWebCell {
    int lowerRay = 0, upperRay = 0, outerCircle = 0, innerCircle = 0;
};

// Which channels the ranges restrict.
struct ColorWebRangeFlags {
    bool hue = false, saturation = false, lightness = false;
    bool hueUpward = true; // hue high >= hue low
    bool Any() const { return hue || saturation || lightness; }
};
struct ColorWebFadeFlags {
    bool hue = false, saturation = false, lightness = false;
    bool Any() const { return hue || saturation || lightness; }
};
// The ranges widened by the fades (W[6], W[7] the ordered widened hue bounds) and the reciprocal
// fades (the largest double for a zero fade).
struct ColorWebWidened {
    std::array<double, 8> W{};
    std::array<double, 6> F{};
};
// The turn added to a hue before the soft test.
enum class HueShift { None, MinusOne, PlusOne };
double ApplyHueShift(HueShift shift, double hue);
HueShift ChooseHueShift(const ColorWebWidened& widened);

// HSL with every component 0..1 (hue in turns); achromatic colours have hue and saturation 0, a
// hue below 1e-7 counts as 0.
void RgbToHslDouble(double r, double g, double b, double& h, double& s, double& l);
// Grey when the saturation is below 1e-6.
void HslToRgbDouble(double h, double s, double l, double& r, double& g, double& b);

class CColorWeb {
public:
    using Ray = SmallVector<CColorWebPoint>;

    CColorWeb();
    CColorWeb(const CColorWebData& data, int stageIndex);

    // --- building and loading
    void Build(int circles, int rays);
    void Load(const CColorWebData& data, int stageIndex);
    void ExchangeRanges(CColorWebStage& stage, bool toStage);
    // Writes the counts, ranges, fades, extras and the point lists into the stage.
    void StoreToStage(CColorWebStage& stage) const;
    void ResetRanges();
    void ResetCoefficients();
    bool SetCoefficients(const std::array<double, 6>& values);
    bool HasCoefficientChanges(bool ignoreSaturation) const;
    bool HasSaturationFactor() const { return m_Coefficients[kSaturationFactor] != 1.0; }
    std::pair<double&, double&> GetHueFade() { return {m_HueFadeWidth, m_HueFadeBalance}; }
    void ClearRays();
    static bool NearlyEqual(double a, double b);
    static void InitPoint(CColorWebPoint& point, double hue, double saturation);
    // Merges ascending extras into a sorted list (values within 1e-5 of a list value dropped).
    template <class List> static void MergeExtras(List& list, const std::vector<double>& extras);

    // --- mapping
    ColorWebRangeFlags GetRangeFlags() const;
    ColorWebFadeFlags GetFadeFlags() const;
    ColorWebWidened GetWidenedRanges(bool useFades) const;
    bool InRanges(double h, double s, double l, const ColorWebRangeFlags& flags) const;
    bool RangeWeights(double h, double s, double l, const ColorWebRangeFlags& flags,
                      const ColorWebWidened& widened, std::array<double, 3>& w,
                      HueShift shift) const;
    // Adds the warp's changes to h', s', l' (which hold the colour's own values on entry).
    void MapColor(double h, double s, double& hOut, double& sOut, double& lOut, double factor,
                  const std::array<double, 3>& w) const;
    bool RemapPoint(double h, double s, double l, double& hOut, double& sOut, double& lOut) const;
    static bool BarycentricWeights(double px, double py, const CColorWebPoint& a,
                                   const CColorWebPoint& b, const CColorWebPoint& c, double& la,
                                   double& lb, double& lc);
    void BuildCurves();
    void ClearCurves();
    bool HasCurves() const { return m_Curves[0].size() == 256; }
    std::array<float, 3> FinishColor(const std::array<float, 3>& source,
                                     const std::array<double, 3>& mapped,
                                     const std::array<double, 3>& w, bool useCurves) const;
    std::array<float, 3> ApplyCurves(const std::array<double, 3>& rgb, bool useCurves) const;
    const std::vector<float>& GetCurve(int channel) const { return m_Curves[channel]; }

    // --- editing
    void ClearSelection();
    void SnapshotSelection();
    CColorWebPoint* FirstSelectedPoint();
    ColorWebSelectionSummary GetSelectionSummary() const;
    bool ToggleSelectCircles();
    bool ToggleSelectRays();
    void BeginDrag();
    void MoveSelectionBy(double dx, double dy, double scale);
    void ShiftSelection(double dh, double ds, double dl);
    void SetSelectedComponent(int component, double value, bool oneEdit);
    void EndDrag(bool unselect);
    bool ResetSelectedComponent(int component);
    void ResetAll(bool rangesAndCoefficients, bool selection);
    bool AreSelectedPinned() const;
    int TogglePinSelected();
    void UnpinSelected();
    void TogglePinNeighbours();
    void Rebuild(int circles, int rays);
    ColorWebCell FindCell(double hue, double saturation) const;

    // --- access
    std::size_t RayCount() const { return m_Rays.size(); }
    std::size_t PointsPerRay() const { return m_Rays.empty() ? 0 : m_Rays[0].size(); }
    CColorWebPoint& Point(std::size_t ray, std::size_t index) { return m_Rays[ray][index]; }
    const CColorWebPoint& Point(std::size_t ray, std::size_t index) const {
        return m_Rays[ray][index];
    }
    // The point an id names, or null when the id lies outside the web.
    CColorWebPoint* PointById(std::int32_t id);
    CColorWebPoint& Centre() { return m_Centre; }
    const CColorWebPoint& Centre() const { return m_Centre; }
    const SmallVector<double>& RayHues() const { return m_RayHues; }
    const SmallVector<double>& CircleRadii() const { return m_CircleRadii; }
    const std::vector<double>& Coefficients() const { return m_Coefficients; }
    const SmallVector<CColorWebDragRecord>& DragRecords() const { return m_DragRecords; }

    SmallVector<Ray> m_Rays;
    CColorWebPoint m_Centre;
    double m_BoxHalfWidth = 1.0;
    double m_BoxHalfHeight = 1.0;
    SmallVector<double> m_RayHues;
    SmallVector<double> m_CircleRadii;
    std::vector<double> m_Ranges;
    double m_HueFadeWidth = 0.0;
    double m_HueFadeBalance = 0.5;
    std::vector<double> m_ExtraRays;
    std::vector<double> m_ExtraCircles;
    std::array<std::vector<float>, 3> m_Curves;
    SmallVector<CColorWebDragRecord> m_DragRecords;
    CColorWebDragRecord m_CentreDrag;
    std::vector<double> m_Fades;
    std::vector<double> m_Coefficients;

private:
    struct Located;
    Located Locate(double h, double s, bool remap) const;
    void MakeGrid(int circles, int rays, SmallVector<double>& hues,
                  SmallVector<double>& radii) const;
    void UpdateFollowers(const CColorWebPoint& anchor,
                         const SmallVector<CColorWebFollower>& followers, Ray& ray,
                         const CColorWebPoint& moved);
    void UpdateRecordFollowers();
    void RespaceRay(Ray& ray);
    void RespaceInnerToFirstPin(Ray& ray);
};

// The prepared state for mapping many colours through one stage (ranges, fades, factor, curves).
struct ColorWebStageMapper {
    const CColorWeb* web = nullptr;
    ColorWebRangeFlags ranges;
    bool soft = false;
    ColorWebWidened widened;
    HueShift shift = HueShift::None;
    double factor = 1.0;
    bool useCurves = false;

    // Builds the web's curves when useCurves is set (the web must then be mutable once).
    static ColorWebStageMapper Prepare(CColorWeb& web, bool lastStage);
    // Whether (h, s, l) lies outside the ranges; fills the weights for the soft test.
    bool Outside(double h, double s, double l, std::array<double, 3>& w) const;
    // One colour in the caller's order: range test, warp, mix and curves.
    std::array<float, 3> MapRgb(const std::array<float, 3>& rgb) const;
    // The same with the range test and the warp's place taken from another colour (h, s, l) than
    // the one changed (current): a table entry mapped by the colour of its grid node. With
    // capSaturation a colour outside the ranges keeps its scaled saturation at most 1.
    std::array<float, 3> MapWithInput(double h, double s, double l,
                                      const std::array<float, 3>& current,
                                      bool capSaturation) const;
};

// Maps one colour through every stage of a data set in order (the saturation factor and the
// curves with the last stage only).
class ColorWebDataMapper {
public:
    explicit ColorWebDataMapper(const CColorWebData& data);
    std::array<float, 3> Map(std::array<float, 3> rgb) const;

private:
    std::vector<CColorWeb> m_Webs;
    std::vector<ColorWebStageMapper> m_Mappers;
};

} // namespace qc::colorweb

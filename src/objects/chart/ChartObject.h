#pragma once
// CChartObject (class 35): the canvas object that shows a chart. Its diagrams (class 3000) and
// their series (3001) are child objects; the chart itself holds the look of the whole chart as
// parameters: the colours of every chart element, the 3-D lighting, background and border, the
// legend, and the numbered title and palette-entry groups.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/objectbase/DrawableObject.h"
#include "objects/chart/ChartInterfaces.h"
#include "objects/chart/ChartParameterGroups.h"

class IProject;
namespace qc::params {
struct ParamDeclaration;
}
namespace chartkit {
class Content;
struct ChartLayout;
} // namespace chartkit

namespace qc::chart {

inline constexpr int kClassChart = 35;

// The members of a title group and of a palette-entry group, in list order.
inline constexpr std::array<std::string_view, 10> kTitleSuffixes = {
    "Settings", "Visible",  "Color",        "Opacity", "Default",
    "Font",     "Aligment", "Antialiasing", "Docking", "Indent"};
inline constexpr std::array<std::string_view, 5> kEntrySuffixes = {
    "Settings", "Color", "ColorOpacity", "Color2", "Color2Opacity"};
inline constexpr std::string_view kTitlePrefix = "Title";
inline constexpr std::string_view kEntryPrefix = "Entry";

// The rows of the fixed parameter tree in creation order (the opacity and "Use default"
// partners of the colours included).
std::span<const qc::params::ParamDeclaration> ChartFixedRows();
// A font height h scaled by s: the nearest integer (halves away from zero) when that is below
// -1, else -2.
int ScaleFontHeight(int height, double scale);
// Scales a font parameter's height (its one key and its current font).
void ScaleFontParameter(CBaseParameter* font, double scale, bool withKeys);
// Scales an integer parameter's first and last values (every key when withKeys) into its range.
void ScaleIntParameter(CBaseParameter* value, double scale, bool withKeys);

// A colour and its opacity from 32-bit ARGB: the colour's first key takes the red, green and
// blue bytes (as COLORREF), both end keys of the opacity take the alpha.
void SetColorFromArgb(CBaseParameter* colour, CBaseParameter* opacity, std::uint32_t argb);
// opacity << 24 | red << 16 | green << 8 | blue: the colour's first key, the opacity evaluated
// at the time (255 without an opacity).
std::uint32_t GetParamArgb(const CBaseParameter* colour, const CBaseParameter* opacity, int time,
                           int duration);

// The key of a colour's opacity partner ("Opacity" appended, or put before a final "2").
std::string ColourOpacityKey(std::string_view colour);
// The resource name of palette preset 1..31 (null for another index).
const char* PalettePresetName(int index);

// The largest working image a chart draws into (each side, and the pixel count).
inline constexpr int kMaxChartImageSide = 16384;
inline constexpr long long kMaxChartImagePixels = 64LL * 1024 * 1024;

class CChartObject : public CDrawableObject, public IChartPartSetUp, public IChartContentOwner {
public:
    static const ObjectClass kClass;
    CChartObject();
    ~CChartObject() override;

    const char* GetRuntimeClassName() const override { return "CChartObject"; }
    bool IsKindOf(std::string_view className) const override;
    CChartObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void AssignDefaultName() override;
    bool CheckParameterType(const CBaseParameter* parameter) const override;
    bool IsAnimatedAt(int time) const override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;
    // The base's change, then the rules of the chart's presets (FollowChangedMarks).
    int OnPropertyChanged(PropertyChange& change) override;
    // The base grid, the fill-style rows and the title and palette-entry buttons.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    std::unique_ptr<CBaseParameter> CreateDynamicParameter(const std::string& variableKey,
                                                           const std::string& categoryKey,
                                                           const std::string& name) override;

    // The project's frame height over the reference height (1 without a project).
    double GetProjectScale(const IProject* project, double referenceHeight) const {
        return GetHeightScale(project, referenceHeight);
    }
    // Scales the legend and title fonts and the seven sizes from the reference height to the
    // project's.
    void ScaleSizes(const IProject* project, double referenceHeight, bool withKeyPoints) override;
    void ScaleSizesBy(double scale, bool withKeyPoints);
    // True when any of the given parameters carries the changed mark (null counts as unchanged).
    static bool AnyParameterChanged(std::initializer_list<const CBaseParameter*> parameters);

    // Titles and palette entries: renumbered and listed again from their keys.
    void RebuildTitleLists();
    void RebuildPaletteLists();
    // Adds a title or a palette entry after the last (their members made as a load makes them);
    // an entry also sets "PalettePresets" to custom unless asked not to.
    void AddTitle();
    void AddPaletteEntry(bool keepPreset = false);
    // Replaces the palette entries with those of palette preset 1..31 (another index: none).
    void ApplyPalettePreset(int index);
    void ApplyStartingPalette() override;
    // After an edit marked its parameters: a changed chart colour outside the 3-D appearance
    // makes "ColorPresets" custom; a changed "ColorPresets" above 0 applies it; a changed
    // "PalettePresets" above 0 applies that palette; a changed entry colour or opacity makes
    // "PalettePresets" custom. True when the parameter list changed.
    bool FollowChangedMarks();
    // Copies appearance 1 "NATURE", 2 "GRAY" or 3 "BLACK" into the chart's colours and fill
    // styles (the 3-D appearance stays).
    void ApplyColorPreset(int preset);
    int GetTitleCount() const { return int(m_Titles[0].size()); }
    int GetPaletteCount() const { return int(m_Palette[0].size()); }
    // The list of one title member (index into kTitleSuffixes) by title number - 1.
    const std::vector<CBaseParameter*>& TitleList(std::size_t member) const {
        return m_Titles.at(member);
    }
    // The list of a palette member (index into kEntrySuffixes minus one).
    const std::vector<CBaseParameter*>& PaletteList(std::size_t member) const {
        return m_Palette.at(member);
    }

    // ---- drawing ----
    // Draws the chart into its canvas image when its time, settings or size changed.
    void PreparePreOwnBufferedImage() override;
    void InvalidateCache(bool withChildren = false) override;
    // True when a diagram child asks for its content to be built again.
    bool NeedsContentRebuild();
    // IChartContentOwner: the series in the content (built when there is none yet), and a new
    // content built now.
    int GetContentSeriesCount() override;
    void RebuildContent() override;
    const chartkit::Content* GetContent() const { return m_Content.get(); }
    // The renderer's layout of the content at the object's size (the content built when needed).
    chartkit::ChartLayout LayoutAtOwnSize();
    // How many times the chart has drawn into a working image.
    int GetDrawCount() const { return m_DrawCount; }

private:
    void RemoveVariableParameters(const char* variableKey);
    std::unique_ptr<chartkit::Content> BuildContent();

    std::array<std::vector<CBaseParameter*>, 10> m_Titles;
    std::array<std::vector<CBaseParameter*>, 4> m_Palette;
    std::unique_ptr<chartkit::Content> m_Content;
    int m_LastTime = -2147483647 - 1;
    int m_DrawCount = 0;
};

} // namespace qc::chart

// The chart's canvas image: when to draw, the kit content built from the chart's parameters and
// its diagram children, the draw into a working image at the object's own size, and the move or
// stretch of that image into the canvas image.
#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartObjectRows.h"
#include "objects/chart/ChartResources.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"
#include "objects/chart/SeriesRows.h"
#include "platform/chart/ChartKit.h"
#include "platform/chart/ChartRenderer.h"
#include "platform/win/Log.h"

namespace qc::chart {

namespace {

using chartkit::Element;
using chartkit::Value;

// One pixel in the fixed-point rectangles, 1 << 12. A side of 320 pixels is held as 1310720, and a
// right shift by 12 gives the whole pixels back.
constexpr std::int64_t kWholePixel = 4096;
// Marks a picture drawn anew in this call. PreparePreOwnBufferedImage clears the flags at its
// start and sets this one only on the redraw path.
constexpr std::uint32_t kRedrawnImage = 4;

// Time since the object's own start: container time 30 with a start of 20 gives 10. The result is
// negative before the start, and 0 without a container.
int LocalTimeOf(const CBaseObject& object) {
    const IObjectsContainer* container = object.GetContainer();
    return container ? int(container->GetCurrentTime() - object.GetAbsoluteStartTime()) : 0;
}

// A row of the fixed tree by its key, found at compile time.
consteval const qc::params::ParamDeclaration& Tree(std::string_view key) {
    return chartrows::RowOf(chartrows::kTree, key);
}

// The ARGB of a fixed-tree colour with its opacity partner.
chartkit::Argb Look(const SettingsAt& s, const qc::params::ParamDeclaration& colour) {
    // The opacity row's key is derived from the colour's key, so a colour passed here needs a
    // partner row named by that rule.
    return s.KitColor(colour, ColourOpacityKey(colour.key), {}).argb;
}

} // namespace

// Builds a new content from the settings at the current local time and returns it without touching
// m_Content; the callers decide when to replace the kept one. Diagrams come last and add their
// data to a content that already has its look, palette and titles.
std::unique_ptr<chartkit::Content> CChartObject::BuildContent() {
    auto content = std::make_unique<chartkit::Content>();
    // One reader bound to a single moment serves the whole build, so key-framed settings all come
    // from the same time.
    const SettingsAt s(*this, LocalTimeOf(*this), GetDuration());

    // The appearance, written directly.
    chartkit::ContentAppearance& a = content->Look();
    a.contentBackground = Look(s, Tree("CntntBackgroundColor"));
    a.contentBorder = Look(s, Tree("CntntBorderColor"));
    a.titleText = Look(s, Tree("CntntTtlTextColor"));
    a.legendText = Look(s, Tree("CntntLgndTextColor"));
    a.legendBackground = Look(s, Tree("CntntLgndBackgroundColor"));
    a.legendBorder = Look(s, Tree("CntntLgndBorderColor"));
    a.diagramBackground = Look(s, Tree("DgrmBackgroundColor"));
    a.diagramBackground2 = Look(s, Tree("DgrmBackgroundColor2"));
    a.diagramFill = {s.First(Tree("DgrmBackgroundFillStyle"), 2),
                     s.First(Tree("DgrmBckgrndFSGradientDirection"), 315),
                     s.First(Tree("DgrmBckgrndFSHatchStyle"), 52)};
    a.diagramBorder = Look(s, Tree("DgrmBorderColor"));
    a.axis = Look(s, Tree("DgrmAxsColor"));
    a.interlaced = Look(s, Tree("DgrmAxsInterlacedColor"));
    a.interlaced2 = Look(s, Tree("DgrmAxsInterlacedColor2"));
    a.interlacedFill = {s.First(Tree("DgrmAxsInterlacedFillStyle"), 2),
                        s.First(Tree("DgrmAxsIntrlcdFSGradientDirection"), 315),
                        s.First(Tree("DgrmAxsIntrlcdFSHatchStyle"), 52)};
    a.gridLines = Look(s, Tree("DgrmAxsGrdLnsColor"));
    a.gridLinesMinor = Look(s, Tree("DgrmAxsGrdLnsMinorColor"));
    a.axisLabelText = Look(s, Tree("DgrmAxsLblTextColor"));
    a.axisTitleText = Look(s, Tree("DgrmAxsTtlTextColor"));
    a.constantLine = Look(s, Tree("DgrmAxsCnstntLnColor"));
    a.constantLineText = Look(s, Tree("DgrmAxsCnstntLnTextColor"));
    a.strip = Look(s, Tree("DgrmAxsStrpColor"));
    a.strip2 = Look(s, Tree("DgrmAxsStrpColor2"));
    // Light positions and shininess are stored as integers in ten-thousandths: 5000 becomes 0.5.
    a.lightPosition[0] = float(s.Int(Tree("Dgrm3LightPositionX")) / 10000.0);
    a.lightPosition[1] = float(s.Int(Tree("Dgrm3LightPositionY")) / 10000.0);
    a.lightPosition[2] = float(s.Int(Tree("Dgrm3LightPositionZ")) / 10000.0);
    a.lightAmbient = Look(s, Tree("Dgrm3LightAmbientColor"));
    a.lightDiffuse = Look(s, Tree("Dgrm3LightDiffuseColor"));
    a.lightSpecular = Look(s, Tree("Dgrm3LightSpecularColor"));
    a.modelAmbient = Look(s, Tree("Dgrm3LightModelAmbientColor"));
    a.materialEmission = Look(s, Tree("Dgrm3MaterialEmissionColor"));
    a.materialDiffuse = Look(s, Tree("Dgrm3MaterialDiffuseColor"));
    a.materialSpecular = Look(s, Tree("Dgrm3MaterialSpecularColor"));
    a.shininess = float(s.Int(Tree("Dgrm3MaterialShininess")) / 10000.0);
    a.labelBackground = Look(s, Tree("SrsLblBackgroundColor"));
    a.labelText = Look(s, Tree("SrsLblTextColor"));
    a.labelBorder = Look(s, Tree("SrsLblBorderColor"));
    a.labelConnector = Look(s, Tree("SrsLblConnectorColor"));
    a.financeUp = Look(s, Tree("FnncUpColor"));
    a.financeDown = Look(s, Tree("FnncDownColor"));
    a.pieBorder = Look(s, Tree("PBorderColor"));

    // The palette: a preset's resource, or the entries.
    const int preset = s.First(Tree("PalettePresets"));
    // A nonzero preset wins over the chart's own entries. A preset without a name, or one whose
    // resource fails to load, leaves the palette empty.
    if (preset != 0) {
        if (const char* name = PalettePresetName(preset))
            content->Palette() = chartkit::LoadPaletteResource(name);
        else
            content->Palette().clear();
    } else {
        content->Palette().clear();
        // Entries are numbered from 1 and the first number without a "Settings" row ends the list,
        // so a gap in the numbering hides the entries after it. Titles below are walked the same
        // way.
        for (int n = 1; FindParameter(GroupKey(kEntryPrefix, n, "Settings")); ++n) {
            const auto key = [&](std::string_view suffix) {
                return GroupKey(kEntryPrefix, n, suffix);
            };
            content->Palette().push_back(
                {s.KitColor(key("Color"), key("ColorOpacity"), {}).argb,
                 s.KitColor(key("Color2"), key("Color2Opacity"), {}).argb});
        }
    }

    // Titles, in group order.
    for (int n = 1; FindParameter(GroupKey(kTitlePrefix, n, "Settings")); ++n) {
        // The kit may return no title; that group is then skipped and the walk goes on with the
        // next number.
        Element* title = content->AddTitle();
        if (!title)
            continue;
        SetKitTitle(*title, s, n);
    }

    // Colours set on kit elements name a "...Default" switch in place of an opacity row. With the
    // switch on, the stored colour is 0 whatever the colour row holds.
    content->Set("BackgroundColor",
                 s.KitColor(Tree("AppBackgroundColor"), {}, "AppBackgroundColorDefault"));
    if (Element* border = content->Border()) {
        border->Set("Visible", Value(s.Bool(Tree("AppBorderVisible"), true)));
        border->Set("Thickness", s.Int(Tree("AppBorderThickness"), 1));
        border->Set("Color", s.KitColor(Tree("AppBorderColor"), {}, "AppBorderColorDefault"));
    }
    content->Set("PanelDistance", s.Int(Tree("BhvrPanelDistance"), 10));
    content->Set("PanelDirection", s.First(Tree("BhvrPanelDirection"), 1));
    if (Element* legend = content->Legend()) {
        legend->Set("Visible", Value(s.Bool(Tree("LgndVisible"), true)));
        legend->Set("TextColor", s.KitColor(Tree("LgndTextColor"), {}, "LgndTextColorDefault"));
        legend->Set("Font", Value(s.Font(Tree("LgndTextFont"))));
        legend->Set("BackgroundColor",
                    s.KitColor(Tree("LgndBackgroundColor"), {}, "LgndBackgroundColorDefault"));
        legend->Set("MarkerVisible", Value(s.Bool(Tree("LgndMarkerVisible"), true)));
        legend->Set("MarkerWidth", s.Int(Tree("LgndMarkerWidth"), 20));
        legend->Set("MarkerHeight", s.Int(Tree("m_LgndMarkerHeight"), 16));
        legend->Set("Antialiasing", Value(s.First(Tree("LgndAntialiasing")) != 0));
        SetKitFill(legend->Part("FillStyle"), s, Tree("LgndFillStyle"),
                   Tree("LgndFSGradientDirection"), Tree("LgndFSHatchStyle"));
        if (Element* border = legend->Part("Border")) {
            border->Set("Visible", Value(s.Bool(Tree("LgndBorderVisible"), true)));
            border->Set("Thickness", s.Int(Tree("LgndBorderThickness"), 1));
            border->Set("Color",
                        s.KitColor(Tree("LgndBorderColor"), {}, "LgndBorderColorColorDefault"));
        }
        legend->Set("HorizontalAlignment", s.First(Tree("LgndHAligment"), 4));
        legend->Set("VerticalAlignment", s.First(Tree("LgndVAligment"), 1));
        legend->Set("Direction", s.First(Tree("LgndDirection")));
        legend->Set("ColumnCount", s.Int(Tree("LgndColumnCount")));
        legend->Set("OffsetX", s.Int(Tree("LgndOffsetX")));
        legend->Set("OffsetY", s.Int(Tree("LgndOffsetY")));
    }

    // The data: each diagram child adds its diagram, axes and series.
    for (CBaseObject* child : GetChildren().GetObjects())
        if (auto* diagram = dynamic_cast<CDiagramProperties*>(child))
            diagram->BuildChartDiagram(content.get());
    return content;
}

// Asks every diagram child, even after one has said yes: the call stands left of the ||, and
// swapping the operands would skip the later diagrams. Only diagrams are asked, so a change to the
// chart's own settings needs InvalidateCache to show.
bool CChartObject::NeedsContentRebuild() {
    bool any = false;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (auto* diagram = dynamic_cast<CDiagramProperties*>(child))
            any = diagram->NeedsRebuild() || any;
    return any;
}

// Builds the content on first use, then counts in the kept one without asking whether a diagram
// has changed since.
int CChartObject::GetContentSeriesCount() {
    if (!m_Content)
        m_Content = BuildContent();
    return m_Content->SeriesCount();
}

void CChartObject::RebuildContent() {
    m_Content = BuildContent();
}

// Dropping the content is what forces the next PreparePreOwnBufferedImage to rebuild and redraw,
// even at the same time and size.
void CChartObject::InvalidateCache(bool withChildren) {
    CDrawableObject::InvalidateCache(withChildren);
    m_Content.reset();
}

// Lays the chart out without drawing: the null target yields positions only, and the draw count
// stays as it is. The size comes from the unzoomed rectangle, so a 320 pixel wide chart is laid
// out at 320 under a zoom of 0.5 too.
chartkit::ChartLayout CChartObject::LayoutAtOwnSize() {
    if (!m_Content || NeedsContentRebuild())
        m_Content = BuildContent();
    const CRectD r = GetRectF();
    return chartkit::RenderChart(*m_Content, int(std::lround(r.right - r.left)),
                                 int(std::lround(r.bottom - r.top)), nullptr);
}

// Decides whether the kept image still serves, and if not draws the chart at its own size and
// brings it to the zoomed size. Each failing exit releases the image and clears the prepared
// picture together, so that no placement points at an image without pixels.
void CChartObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(GetObjectLock());
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    const FixedRect rect = GetScaledRectFixed(GetZoom());
    // Widened before the subtraction, so that two far apart 32-bit edges cannot overflow.
    const std::int64_t rw = std::int64_t(rect.right) - rect.left;
    const std::int64_t rh = std::int64_t(rect.bottom) - rect.top;
    // Without a container, or with a side under one whole pixel, there is nothing to show; this
    // also keeps the later shift by 12 from giving a zero-sized image.
    if (!GetContainer() || rw < kWholePixel || rh < kWholePixel) {
        image.Release();
        SetPreparedPicture({});
        return;
    }
    PreparedPicture placement{&image, rect.left, rect.top, std::int32_t(rw), std::int32_t(rh), 0};
    // This frame's rectangle is stored first: the kept image is compared with it (with the last
    // frame's, a view of another size went on showing the image at the old size).
    SetPreparedPicture(placement);

    // Redraw decision.
    const int t = LocalTimeOf(*this);
    bool redraw;
    // At an unchanged time only a changed diagram or a dropped content asks for a redraw. At a new
    // time the question is whether something is animated there, so a still chart keeps its image
    // while the time runs.
    if (t == m_LastTime) {
        redraw = NeedsContentRebuild() || !m_Content;
    } else {
        m_LastTime = t;
        redraw = IsAnimatedAt(t) || !m_Content;
    }
    // Taken before the image checks below: a redraw caused only by a lost picture or another size
    // reuses the kept content instead of building it again.
    const bool rebuild = redraw;
    if (!redraw) {
        if (!ImageHoldsPicture(image)) {
            redraw = true;
        } else {
            // Whole pixels are compared, since the image has no fractions: a width of 160.5 pixels
            // is 657408 in fixed point, shifts to 160 and still fits an image 160 wide.
            const ImageRect r = GetImageRect(true);
            if ((r.width >> 12) != image.Width() || (r.height >> 12) != image.Height())
                redraw = true;
            else {
                SetPreparedPicture({&image, r.x, r.y, r.width, r.height, GetPictureFlags()});
                return;
            }
        }
    }

    // Redraw at the object's own size in project pixels.
    SetPictureFlags(kRedrawnImage);
    placement.Flags = kRedrawnImage;
    // This size ignores the zoom and is rounded to the nearest pixel, while the target size
    // further down is zoomed and cut off.
    const CRectD own = GetRectF();
    const long long W = std::llround(own.right - own.left), H = std::llround(own.bottom - own.top);
    // Checked before anything is allocated. The sides are tested first, so the 64-bit product is
    // only formed from bounded numbers.
    if (W < 1 || H < 1 || W > kMaxChartImageSide || H > kMaxChartImageSide ||
        W * H > kMaxChartImagePixels) {
        QC_LOG_ERROR("Chart of %lld x %lld pixels refused: the working image would pass %d x %d "
                     "or %lld pixels (CChartObject::PreparePreOwnBufferedImage)",
                     W, H, kMaxChartImageSide, kMaxChartImageSide, kMaxChartImagePixels);
        image.Release();
        SetPreparedPicture({});
        return;
    }
    CBufferedImage working;
    // Allocated two pixels larger each way and then shrunk by its border, so 320 goes through 322
    // back to 320 and the drawing has spare pixels around it.
    if (!working.CreateDIB(int(W) + 2, int(H) + 2, 32) || !working.ShrinkByBorder()) {
        QC_LOG_ERROR("Image allocation fail (CChartObject::PreparePreOwnBufferedImage)");
        image.Release();
        SetPreparedPicture({});
        return;
    }
    const SettingsAt s(*this, t, GetDuration());
    // Only a full background opacity of 255 counts as opaque; 254 already does not. The 3-D rule
    // below can still turn the flag on.
    working.SetOpaque(s.Byte(ColourOpacityKey(Tree("CntntBackgroundColor").key)) == 255);
    if (rebuild || !m_Content)
        m_Content = BuildContent();
    // The device context is the working image itself (a 2-D one for the kinds drawn here).
    if (working.Pixels()) {
        const chartkit::DrawTarget target{working.Pixels(), working.Width(), working.Height(),
                                          working.Stride()};
        chartkit::RenderChart(*m_Content, int(W), int(H), &target);
        // Counts real draws only; returning the kept image or refusing a size leaves it alone.
        ++m_DrawCount;
    }
    // The opaque rule: a visible 3-D diagram or a visible 3-D series makes the image opaque.
    for (CBaseObject* child : GetChildren().GetObjects()) {
        auto* diagram = dynamic_cast<CDiagramProperties*>(child);
        if (!diagram || !diagram->IsVisible())
            continue;
        const int kind = diagram->GetDiagramKind();
        bool solid = kind == 5 || kind == 6 || kind == 8;
        for (CBaseObject* s3 : diagram->GetChildren().GetObjects()) {
            if (solid)
                break;
            // Hidden series do not count, just as hidden diagrams were passed over above.
            if (!s3->IsClassId(kClassSeries) || !s3->IsVisible())
                continue;
            // The style is read at time 0 and not at the chart's current time.
            const int style = SettingsAt(*s3, 0, 0).First(seriesrows::kStyleRow);
            solid = style == 16 || style == 17 || style == 25;
        }
        if (solid) {
            // One 3-D find settles it for the whole image, so the search ends here.
            working.MakeOpaque();
            break;
        }
    }
    const std::int64_t pw = rw >> 12, ph = rh >> 12;
    // At equal sizes the working image is handed over as it is. Otherwise, such as 320 pixels
    // shown at zoom 0.5, a new 160 pixel image is made and the drawing is stretched into it.
    if (W == pw && H == ph) {
        image.Release();
        image.MoveFrom(working);
    } else {
        image.Release();
        if (!image.Create(int(pw), int(ph), 32, false) ||
            !working.StretchToWithOptions(image, 4, qc::objectbase::ObjectStripeOptions())) {
            QC_LOG_ERROR("Image allocation fail (CChartObject::PreparePreOwnBufferedImage)");
            image.Release();
            SetPreparedPicture({});
            return;
        }
        // The stretch target is a new image, so the opaque flag found on the working image has to
        // be carried over.
        image.SetOpaque(working.IsOpaque());
    }
    // Effects work on the image at its final size and come before the GPU sync, so that the sync
    // sees the finished pixels.
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
    // Stored a second time because the placement stored at the start did not yet carry the redrawn
    // flag.
    SetPreparedPicture(placement);
}

} // namespace qc::chart

#pragma once
// The segmentation effect (1615): cuts things out of its parent's picture with a segment-anything
// model (the media layer's segmentation model object). The user places regions (a box or the whole
// picture) and include or exclude points inside them; each frame the model turns each enabled
// region into an 8-bit mask, the masks are filtered and combined (an excluded region cuts its mask
// out of what the regions before it included) and become the picture's transparency, a two-colour
// mask picture, or contour lines.
//
// Regions and points are ordinary key-framed parameters named with the item's id ("SegmRgnColor7"),
// so they animate, copy, undo and save like any other; the effect keeps typed records pointing at
// them. Ids are unique over the regions and points of one effect; a new one is the smallest free
// id from 1. "PointsValues" saves the structure: each region's id followed by its points' negated
// ids.
//
// The model object is made on the first frame drawn and kept; it is released when the processing
// mode changes, the model is deselected or the effect leaves the container. A render signature of
// every value a frame depends on lets IsAnimatedAt ask for a redraw only when something changed.
// Frames pass through while a handle is dragged. A render and the structural edits of the regions
// (made on the UI thread) hold the object's lock; value edits go through the parameters as in
// every effect.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CObjectFactory;
class CParameterEnum;

namespace media {
class ISegmentationModel;
}

class COnnxSegm : public CEffectMember<COnnxSegm, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "COnnxSegm";
    static const ObjectClass kClass;
    static constexpr int kBrowseButton = 1002;
    static constexpr int kDownloadButton = 1122;
    static constexpr int kHandleBase = 10000;

    struct TSegmRegion {
        CBaseParameter *colour = nullptr, *enabled = nullptr, *include = nullptr,
                       *postProcess = nullptr, *blur = nullptr, *blurContour = nullptr,
                       *contourWidth = nullptr, *minMax = nullptr, *median = nullptr,
                       *thresholdMode = nullptr, *threshold = nullptr, *thresholdStart = nullptr,
                       *thresholdDelta = nullptr, *coordType = nullptr, *left = nullptr,
                       *top = nullptr, *right = nullptr, *bottom = nullptr, *addPoint = nullptr,
                       *last = nullptr;
    };
    struct TSegmPoint {
        CBaseParameter *colour = nullptr, *enabled = nullptr, *include = nullptr,
                       *coordType = nullptr, *bind = nullptr, *x = nullptr, *y = nullptr;
    };
    struct PointEntry {
        int id = 0;
        std::shared_ptr<TSegmPoint> point;
    };
    struct RegionEntry {
        int id = 0;
        std::shared_ptr<TSegmRegion> region;
        boost::container::small_vector<PointEntry, 2> points;
    };
    using RegionList = std::vector<RegionEntry>;

    COnnxSegm();
    ~COnnxSegm() override;

    bool IsKindOf(std::string_view className) const override;
    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // Named values for tools that build projects: "SegmAddRegion" adds a region (the value: 1
    // included, 0 excluded), "SegmAddPoint" a point to the last region; others go to the base.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    bool IsAnimatedAt(int time) const override;

    // ---- model (loading, catalogue) ----
    bool LoadModel(bool onGpu, int index);
    void ReleaseModel();
    void FillModelEnum();
    void SelectModelByCode(const std::string& code);
    void UpdateItemStates();
    // Whether the visibility rules last hid the parameter's row (kept also without a grid).
    bool IsRowHidden(const CBaseParameter* parameter) const;
    bool IsRowHidden(const char* key) const { return IsRowHidden(FindParameter(key)); }
    const std::string& GetModelCode() const { return m_ModelCode; }
    bool IsModelLoaded() const { return m_ModelLoaded != 0; }
    bool IsGpuAllowed() const { return m_GpuAllowed != 0; }
    bool HasModelObject() const { return m_Model != nullptr; }
    // The import and download button rows (only while the catalogue is empty).
    CBaseParameter* ImportItem() const { return m_ImportItem.get(); }
    CBaseParameter* DownloadItem() const { return m_DownloadItem.get(); }

    // ---- regions and points ----
    RegionEntry& AddRegion(int id, bool include); // id 0: a new id
    PointEntry* AddPoint(int id, RegionEntry& region, bool include);
    int GetNextFreeId() const;
    const RegionList& Regions() const { return m_Regions; }
    RegionEntry* FindRegion(int id);
    // The menu of "Add point/region" (exclude disabled without a region) and of a region's
    // "Add segmentation point".
    std::vector<MenuItem> RegionMenuItems() const;
    // Grid button b >= 10000: 0 switch include, 1 remove, 2 up, 3 down for id (b - 10000) / 14.
    bool RunEntryButton(int button);
    void UpdateRegionItemStates(const RegionEntry& region);
    void UpdateRegionFilterItemStates(const RegionEntry& region);
    void UpdateThresholdItemStates(const RegionEntry& region, bool hideAll);
    void UpdatePointItemStates(const PointEntry& point);

    // ---- canvas ----
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    CRectD GetHandleFrame(int hitCode) const override;
    // A handle's cursor: the four-way move cursor for points, bodies and centres, the canvas's
    // resize cursors for a region's eight handles.
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    void EndPointDrag(int point) override;
    // The drag with the moved frame's edges (unscaled canvas units).
    void MoveHandle(int handle, double left, double top, double right, double bottom);
    bool IsDragging() const { return m_Dragging != 0; }
    // While selected and a model is loaded: each enabled box region's selection frame with a
    // circle at its centre in the region's colour, and each enabled point's square with a plus
    // (included) or a minus (excluded) in the point's colour.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    std::vector<std::int32_t> GetSubSelection(bool want) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) override;

    // ---- render ----
    const boost::container::small_vector<double, 16>& Signature() const { return m_Signature; }

private:
    struct Job;
    struct Jobs;
    void CollectPrompts(Jobs& jobs, int frame,
                        boost::container::small_vector<double, 16>& sig) const;
    void BuildSignature(int frame, Jobs& jobs,
                        boost::container::small_vector<double, 16>& sig) const;
    void PassThrough();
    CRectD ObjectRect() const;
    void RemoveParameter(CBaseParameter* parameter);
    void RemoveRegionAt(std::size_t index);
    bool BindRegion(RegionEntry& entry, int id);
    bool BindPoint(PointEntry& entry, int id);
    // The rows declared once (in their order), and the parameter each built.
    enum DeclaredRow : int {
        kCategoryRow,
        kModeRow,
        kModelRow,
        kAspectRow,
        kOutputRow,
        kInvertRow,
        kMaskColourRow,
        kBackgroundColourRow,
        kContoursRow,
        kCompositeRow,
        kContourColourRow,
        kContourOpacityRow,
        kContourWidthRow,
        kFillContoursRow,
        kRegionContoursRow,
        kAllContoursRow,
        kPostProcessRow,
        kMedianRow,
        kMinMaxRow,
        kBlurRow,
        kBlurContourRow,
        kAddPointRow,
        kLastRow,
        kDeclaredRows
    };
    CBaseParameter* Row(DeclaredRow row) const;
    // A row made at run time (a region's or a point's) by its key.
    CBaseParameter* Param(const char* key) const { return FindParameter(key); }
    void HideRow(CBaseParameter* parameter, bool hidden);
    int ResultWidthPx() { return Result().Width >> 12; }
    int ResultHeightPx() { return Result().Height >> 12; }

    std::string m_ModelCode;
    media::ISegmentationModel* m_Model = nullptr;
    std::uint8_t m_ModelLoaded = 0, m_GpuAllowed = 1, m_LoadedOnGpu = 0;
    std::unique_ptr<CBaseParameter> m_ImportItem, m_DownloadItem;
    RegionList m_Regions;
    boost::container::small_vector<double, 16> m_Signature;
    double m_DragStart[6] = {0, 0, 0, 0, 0, 0};
    std::uint8_t m_Dragging = 0;
    std::map<const CBaseParameter*, bool> m_HiddenRows;
};

// Registers the AI effects (1615).
void RegisterAiEffectClasses(CObjectFactory& factory);

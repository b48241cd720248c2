#pragma once
// The movement-map effect (1004): a child of a trajectory (1002) that makes the moved object follow
// a movement map of the resource library, one tracked position per frame of the tracked video.
// Within its span the effect gives the object's position: the offset of the current map point from
// the map's first point, scaled from map pixels to canvas units, added to the effect's anchor (the
// bottom-right corner of its rectangle). It also turns its map into a light trajectory: a polyline
// through a few map points or a chain of cubic Bezier segments (MoveMapConversion.cpp).

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "effects/movement/MoveMapConversion.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/MovementPath.h"

class CObjectFactory;
class CParameterEnum;
class CParameterDuration;
class CParameterLong;
class CParameterButton;

namespace qc::effects {

// In-place buttons of the time rows: the duration from the map, the start from the map.
constexpr int kMapDurationButton = 1007;
constexpr int kMapStartButton = 1008;

// The conversion dialog the effect opens ("Generate polyline or spline"), installed by the window
// side; without one the button does nothing.
class IMapConversionDialog {
public:
    virtual ~IMapConversionDialog() = default;
    virtual void Show(class CMoveMapEffect* effect) = 0;
};
void SetMapConversionDialog(IMapConversionDialog* dialog);

// Scale and rate of a map on the scene.
struct MapScale {
    double sx = 1, sy = 1, speed = 1;
};

class CMoveMapEffect : public CEffectMember<CMoveMapEffect, CBaseEffect>, public IMovementMap {
public:
    static constexpr const char* kClassName = "CMoveMapEffect";
    static const ObjectClass kClass;
    CMoveMapEffect();
    ~CMoveMapEffect() override;

    // With flags 0, or 8 with 1 or 4, the map too.
    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    // The map's "ResourceUID" in the effect's own section, then the effect base.
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // The effect base, then the map found by its UID in the library (always true).
    bool Load(CStorageReader& storage, CLoadContext* context) override;

    bool IsShownAtCursor() const override;
    bool UpdateShownAtCursor() override;
    void SetRect(double left, double top, double right, double bottom) override;
    void SetRectFromCRect(const RECT& rect) override;
    // The anchor's handle square (the bottom-right handle).
    bool BodyInRect(RECT rect) const override;
    // The frame of the selected map effect: the handle square of hit code 7 alone.
    SelectionFrameParts GetSelectionFrameParts() const override;
    void DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const override;
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;

    int GetResourceCount() const override;
    ResourceRef GetResource(int index) const override;
    // Index 0: the map (a resource that is not a map is refused; null clears it).
    bool SetResource(int index, const ResourceRef& resource) override;

    // A change of the mapped video (or of an object under it) moves the trajectory again.
    void OnReferencedObjectChanged(IScene* scene, CBaseObject* changed) override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // The effect's side of a grid edit of one parameter, and of a click on an in-place button
    // (1007, 1008): true when handled.
    bool OnParameterEdited(CBaseParameter* parameter);
    bool OnInplaceButton(int buttonId);

    // ---- what the object base reads ----
    const MovementMapData* GetMapData() const override;
    int GetTrackedObjectId() const override;
    bool GetInvert() const override;
    int GetSpeedParameter() const override;
    int GetScaleXParameter() const override;
    int GetScaleYParameter() const override;
    CPointD GetBasePoint() const override { return {GetRight(), GetBottom()}; }
    int GetLostMethod() const override;
    bool GetMapScale(double* sx, double* sy, double* speed) const override;

    // ---- the map ----
    CResourceMoveMap* GetMoveMap() const { return m_Map.Get(); }
    std::size_t GetPointCount() const { return m_Map ? m_Map->GetPointCount() : 0; }
    bool HasEnoughMapPoints() const { return GetPointCount() >= 2; }
    // The video object the map lies on ("MappedObject"), or null.
    CBaseObject* GetMappedVideo() const;
    // sx, sy (canvas units per map pixel) and the playback rate.
    MapScale ComputeScale() const;
    double SceneFrameRate() const;
    double MapFrameRate() const;
    // Map frames as scene frames: x · sceneFps / (mapFps · speed).
    double MapFramesToSceneFrames(double frames) const;
    // A scene-frame offset from the map's start moved onto the moved object's timeline.
    double AlignToMappedVideo(double s) const;
    int GetMapDurationFrames() const;
    double GetMapDurationMs() const;
    // The map's start on the scene (frames, not rounded).
    double GetMapStartFrames() const;
    void RefreshMapTimes();
    // The canvas point of map point p relative to map point p0 (Algorithms of the map effect).
    CPointD MapPointToCanvas(CPointD p0, CPointD p, double sx, double sy, bool invert, double zoom,
                             CPointD origin) const;
    // The map index at frame t of the trajectory's timeline (fractional).
    double MapIndexAt(double t) const;
    // Button 1008's test of a span [s, s + d) against another object's [a, a + D).
    static bool SpansIntersect(std::int64_t s, std::int64_t d, std::int64_t a, std::int64_t D);

    // Rows hidden by the grid rules: the scales and rate (no map, or a mapped video), the
    // conversion button (a map of fewer than 2 points).
    bool ScaleRowsHidden() const;
    bool ConversionButtonHidden() const;

    // ---- conversion (MoveMapConversion.cpp) ----
    // (n, m): n the map's points, m the simplified points (polyline) or the section entries
    // (Bezier). The Bezier refinement runs only with a progress sink (the dialog's bar).
    std::pair<int, int> ComputeConversion(const movemap::ConversionSettings& settings,
                                          movemap::IConversionProgress* progress);
    void ClearConversion(bool lock);
    // The canvas points, frame times and hidden intervals (start frame, length) of the result.
    void ExportConversion(std::vector<CPointD>* points, std::vector<std::int64_t>* times,
                          std::vector<std::pair<std::int64_t, std::int64_t>>* hidden, bool polyline,
                          bool hideLost);
    // Forgets the cached settings so the next computation runs in full.
    void ResetConversionCache();
    // Copies of the result lists (under the lock).
    std::vector<movemap::SimplePoint> GetSimplified() const;
    std::vector<CPointD> GetControlPoints() const;
    std::vector<std::int64_t> GetSections() const;
    // How many times a computation ran in full (the cache's test).
    int GetConversionRuns() const { return m_ConversionRuns; }
    void ShowConversionDialog();

    // Parameters.
    CParameterEnum* MapParameter() const { return m_TrackingMap; }
    CParameterEnum* MappedObjectParameter() const { return m_MappedObject; }

private:
    void CreateParameters();
    std::int32_t IntValue(const CBaseParameter* parameter) const;
    std::vector<movemap::MapSample> MapSamples() const;
    void DrawTrajectory(CBufferedImage& image, double zoom, POINT origin);
    CBaseObject* MovedObject() const;
    CBaseObject* TrajectoryEffect() const;

    MyMem::TRefPtr<CResourceMoveMap> m_Map;
    mutable MovementMapData m_MapData;
    mutable const CResourceMoveMap* m_MapDataOf = nullptr;
    mutable std::size_t m_MapDataCount = 0;

    CParameterEnum* m_TrackingMap = nullptr;
    CParameterDuration* m_MapStartMs = nullptr;
    CParameterLong* m_MapStartFr = nullptr;
    CParameterDuration* m_MapDuration = nullptr;
    CParameterEnum* m_MappedObject = nullptr;
    CBaseParameter* m_XScale = nullptr;
    CBaseParameter* m_YScale = nullptr;
    CBaseParameter* m_Reframing = nullptr;
    CParameterEnum* m_LostMethod = nullptr;
    CBaseParameter* m_InvertMap = nullptr;
    CParameterButton* m_PolySpline = nullptr;

    // Conversion state, guarded by the conversion lock.
    mutable std::mutex m_ConversionLock;
    movemap::ConversionSettings m_Cached{};
    bool m_HasCache = false;
    std::vector<movemap::SimplePoint> m_Simplified;
    std::vector<CPointD> m_ControlPoints;
    std::vector<std::int64_t> m_Sections;
    int m_ConversionRuns = 0;
};

// Registers the movement-map effect (1004).
void RegisterMoveMapEffectClass(CObjectFactory& factory);

} // namespace qc::effects

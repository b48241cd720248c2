#pragma once
// The two bases of picture effects.
//
// CBaseVisualEffect: an effect that changes its parent's picture (kind 0x1000 with 0x2, 0x4, 0x8).
// It is never hit on the canvas and runs its own child effects over its result
// (PrepareFilteredImage).
//
// CAdjustmentsEffect: the base of nearly every picture effect. It owns the settings all of them
// share ("AdjustmentsSettings": the strength "TransparencyLevels" and the extended boundaries),
// the kernel record handed to the CPU kernels, and the per-frame driver ApplyFilter: pass-through
// while hidden, reuse of the saved result while nothing changed, else DrawAdjustments of the
// member. A member that leaves its own image empty passes the incoming picture on unchanged.

#include <cstdint>
#include <memory>

#include "model/objectbase/BaseEffect.h"
#include "pixel/core/ImageView.h"

class CParameterEnum;

class CBaseVisualEffect : public CBaseEffect {
public:
    CBaseVisualEffect();

    const char* GetRuntimeClassName() const override { return "CBaseVisualEffect"; }
    bool IsKindOf(std::string_view className) const override;
    CBaseVisualEffect* Clone(int flags) override;
    void AssignDefaultName() override;

    bool HasCanvasHandles() const { return m_CanvasHandles != 0; }

    // An effect is never hit nor caught by a rubber band on the canvas.
    bool BodyInRect(RECT rect) const override;
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // The object base's cursor for the hit code while the effect is edited on the canvas (its
    // handle switch set), else none.
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;

    // Runs the effect's own child effects (kind 0x1000) over its result, each taking the one
    // before's picture; the source image and offset are handed to them unchanged. A result without
    // pixels or texture makes the children drop their caches instead.
    void PrepareFilteredImage(CBufferedImage* source, POINT offset);

    // Handles the effect draws on the canvas itself (a motion-blur centre, a de-logo region): the
    // hit code of the handle under the point (canvas coordinates) for the object's rectangle, or
    // -1; the start of a drag of that handle; each move of the drag. None by default.
    virtual int GetHandleHitCode(CPointD /*point*/, const CRectD& /*objectRect*/) { return -1; }
    virtual void BeginHandleDrag(int /*hitCode*/) {}
    virtual void DragHandleTo(int /*hitCode*/, double /*x*/, double /*y*/) {}
    // The point of a handle as a rectangle of no size, in scene coordinates (the entity's
    // rectangle for codes without a point).
    virtual CRectD GetHandleFrame(int /*hitCode*/) const { return GetRectF(); }

    // The canvas's point protocol over the handles: a handle hit is a control point (hit code
    // 10) whose marker is the handle's code; the canvas makes it the active point, moves the
    // active point's frame (GetFrameRect) and hands each moved frame to DragPoint, whose top left
    // is the handle's new place.
    int GetPointHit(POINT point, const RECT& rect, const IDiagramEditor* editor) const override;
    void SetActivePoint(int point) override { m_ActiveHandle = point; }
    int GetActivePoint() const override { return m_ActiveHandle; }
    CRectD GetFrameRect() const override { return GetHandleFrame(m_ActiveHandle); }
    void BeginPointDrag(int point) override;
    void DragPoint(int point, const CRectD& rect) override;
    void EndPointDrag(int point) override;

protected:
    void SetCanvasHandles(bool on) { m_CanvasHandles = on ? 1 : 0; }
    // The redraw test of a per-frame driver: drops the own image after an in-place frame, asks
    // for a redraw (flag 4) when it is empty or the effect is animated at a new effect-local frame
    // (or at every call), clears in place (flag 8) under a shown child that blends, and stores the
    // flags. Returns the effect-local frame.
    int StartFrame(const IObjectsContainer& container, std::uint32_t previousFlags,
                   std::uint32_t* flags, bool testEveryCall);

private:
    std::int32_t m_CanvasHandles = 0;
    int m_ActiveHandle = -1;
};

class CAdjustmentsEffect : public CBaseVisualEffect {
public:
    // With presets the "ObjectPreset" parameter follows the category, and the object takes the
    // preset kind flag (0x40000000).
    explicit CAdjustmentsEffect(bool presets = false);
    ~CAdjustmentsEffect() override;

    const char* GetRuntimeClassName() const override { return "CAdjustmentsEffect"; }
    bool IsKindOf(std::string_view className) const override;
    using CBaseEffect::Load;
    // The base effect's load, then the older flat values of the declared parameters: the
    // strength's pair "TBegLevel"/"TEndLevel" of the section {30A5C415-1225-4B76-ADF8-
    // 281CBC120EE3} (older flat parameters otherwise), then those of the member's tables
    // (CBaseEffect::LoadDeclaredLegacy). Always true.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                     const PreparedPicture& input) override;
    // "EffectTransparent": the strength at both ends. The value is cleared in every case.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    // 1 CPU or 2 OpenGL: the processing-mode parameter resolved, else the object base's answer.
    int GetProcessingMode() const override;
    bool CheckParameterType(const CBaseParameter* parameter) const override;
    // The object's common rows and the rows of the effect's parameters, each under its parent's
    // row, then hides the shared rows this class does not use (GetHiddenRows).
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // A parameter's grid item was edited: an apply-to-source parameter that reports a change
    // becomes the effect's switch and the objects from here on are redrawn. False: nothing more
    // to do for the caller.
    virtual bool OnPropertyChanged(CBaseParameter* item);
    // The object's handling of a grid edit, then the effect's own for the parameter that owns the
    // edited row (OnInplaceButton for a click on one of its in-place buttons).
    int OnPropertyChanged(PropertyChange& change) override;
    // An in-place button of a parameter's row was clicked; true when the effect handled it.
    virtual bool OnInplaceButton(CBaseParameter* /*item*/, int /*buttonId*/) { return false; }

    // The member's drawing for the current frame into the own image (or nothing: pass-through).
    virtual void DrawAdjustments(CBufferedImage& source) = 0;

    qc::pixel::EffectKernelParams& KernelContext() { return *m_Kernel; }
    // The result placement the member may change while drawing (it starts as the incoming one).
    PreparedPicture& Result() { return m_Result; }
    // The picture the last call of the driver was given (placement in 1/4096 pixel).
    const PreparedPicture& IncomingPicture() const { return m_Source; }
    int CurrentFrame() const { return GetLastPreparedFrame(); }
    // The processing-mode parameter's value (0 when the member has none).
    int RequestedProcessingMode() const;
    CBaseParameter* StrengthParameter() const;
    CBaseParameter* ExtendBoundsParameter() const;
    // The shared category ("AdjustmentsSettings") and the processing mode (null without one).
    CBaseParameter* SettingsParameter() const;
    CParameterEnum* ProcessingModeParameter() const { return m_ProcessingMode; }

    // The shared settings at an effect-local frame: the strength in percent and the extended
    // boundaries with their two border sizes (pixels, before the zoom).
    struct Shared {
        double strength = 100;
        bool extend = false;
        double extendX = 0, extendY = 0;
    };
    Shared SharedAt(int frame) const;

    // The extend-bounds switch and its two border sizes (pixels, before the zoom) at the current
    // frame.
    bool ExtendBoundsOn() const;
    double ExtendSizeX() const;
    double ExtendSizeY() const;
    // Moves the result placement left and up by (left, top) pixels and grows it by left + right
    // and top + bottom; ResetResultPlacement gives back the incoming placement.
    void GrowResult(int left, int top, int right, int bottom);
    void ResetResultPlacement();

    // Which grid rows of the shared settings stay hidden for this effect (by class id and kind).
    struct HiddenRows {
        bool extend = false, extendSizes = false, category = false, applyToSource = false;
    };
    HiddenRows GetHiddenRows() const;

protected:
    // Declares the member's parameters (CBaseObject::DeclareParameters); a processing-mode row
    // becomes the effect's processing mode.
    CBaseParameter* DeclareEffect(Declaration table, const FMTID* legacySection = nullptr);
    void SetPassThrough(bool on) { m_PassThrough = on; }
    // A pass-through frame keeps the position DrawAdjustments set (a picture moved, not drawn).
    void SetPassThroughMoves(bool on) { m_PassThroughMoves = on; }
    CBaseParameter* SettingsCategory() const;
    CParameterEnum* m_ProcessingMode = nullptr;
    CBaseParameter* m_ApplyToSource = nullptr;

private:
    bool m_PassThrough = true;
    bool m_PassThroughMoves = false;
    std::unique_ptr<qc::pixel::EffectKernelParams> m_Kernel;
    PreparedPicture m_Result;
    PreparedPicture m_Saved;
    PreparedPicture m_Source;
    std::int32_t m_ShiftX = 0, m_ShiftY = 0;
};

// The strength's legacy section.
extern const FMTID FMTID_AdjustmentsEffect; // {30A5C415-1225-4B76-ADF8-281CBC120EE3}

// True when the image holds no pixels and no texture.
inline bool ImageIsEmpty(const CBufferedImage& image) {
    return !ImageHoldsPicture(image);
}

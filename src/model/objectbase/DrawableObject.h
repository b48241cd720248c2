#pragma once
// CDrawableObject: the base of every object that draws a picture of its own (shapes, text, images,
// video, sprites, duplicates, charts, visualisations). It adds the mix block (a mix-in at the start
// and a mix-out at the end, each with an optional transition project and an audio fade), an own
// image for drawing over an incoming picture, and the base colour parameters.

#include "model/objectbase/BaseObject.h"

class CParameterEnum;
class CParameterText;

class CDrawableObject : public CBaseObject {
    enum class Side { In, Out };

public:
    CDrawableObject();
    ~CDrawableObject() override;

    const char* GetRuntimeClassName() const override { return "CDrawableObject"; }
    bool IsKindOf(std::string_view className) const override;
    CDrawableObject* Clone(int flags) override;
    // The object base's copy, then the mix block; a full copy outside undo steps owns deep copies
    // of the transitions.
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override;

    // Rebuilds the items of a telemetry object's "sync video" list: -1 first ("None" when
    // noneInsteadOfAuto, else "Auto"), then the video objects of the object's level (with
    // videosFrom 0 also of the parent's level, with 1 also among its children) that play a camera
    // video of the object's library, as "type: name" with their object id. A value no item has
    // falls back to -1; the duration text follows the chosen video (empty for -1).
    void FillSyncVideoList(CParameterEnum* syncVideo, CParameterEnum* videosFrom,
                           CParameterText* videoDuration, bool noneInsteadOfAuto);

    const MixSettings* GetMixSettings() const override { return &m_Mix; }
    MixSettings& GetMixBlock() { return m_Mix; }
    int GetLeftMix() const override { return m_Mix.LeftMix; }
    int GetRightMix() const override { return m_Mix.RightMix; }
    void SetMix(std::optional<int> left, std::optional<int> right) override;
    void SetMixTransitions(std::optional<TransitionRef> left, std::optional<TransitionRef> right,
                           const std::string& leftName, const std::string& rightName) override;
    void ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                     const PreparedPicture& input) override;
    void InvalidateOwnImage() override { m_OwnImage.Release(); }
    void PrepareForPlayback(int mode, bool recursive) override;
    void ReloadChangedResources(int flags) override;
    void ScaleTimings(int newValue, int oldValue) override;

    CBaseEffectsParams* GetColorGradingSettings() const { return GetBaseEffectsParams(); }
    CBufferedImage& GetOwnImage() { return m_OwnImage; }
    // The first child shown at the cursor, or null.
    CBaseObject* GetFirstShownEffect() const;
    // Applies the object's base colour parameters, at full strength and on the GPU when the object
    // is processed with OpenGL, from source to target (null: the object's own picture, in place).
    // False when the object has none or nothing was applied.
    bool ApplyBaseEffects(CBufferedImage* source = nullptr, CBufferedImage* target = nullptr);
    // In OpenGL processing, puts the own picture into video memory unless the given effect (else
    // the first shown child) works on the CPU.
    void SyncImageWithGpu(CBaseObject* effect);
    // Fits the side's transition to a mix of d frames.
    void FitMixTransition(bool mixIn, int d) { FitTransition(mixIn ? Side::In : Side::Out, d); }
    // Takes the temporary audio fades of playback off the child list.
    void RemoveTemporaryFades();

private:
    void FitTransition(Side side, int mixDuration);

    MixSettings m_Mix;
    CBufferedImage m_OwnImage;
};

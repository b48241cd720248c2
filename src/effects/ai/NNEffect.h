#pragma once
// CNNEffect (1611): repaints the parent's frame in the style of a trained network, the model
// chosen among the style model catalogue (effects/ai/StyleModels.h) and found again after loading
// only by the MD5 of its file ("ModelMD5"). The network runs in the media layer's style component
// (created on the first frame that has a model, kept with its loaded model between frames), at
// the frame's size or at a chosen rendering resolution whose result is scaled back.
//
// A render and the grid's edits are kept apart by the effect's lock; the catalogue is read under
// its own lock (taken after the effect's).
//
// A component that cannot be made, or a model that fails to load, lets the frame pass through;
// the next frame tries again.

#include <cstdint>
#include <mutex>
#include <string>

#include "effects/filters/FilterEffect.h"
#include "model/objectbase/EffectMember.h"
#include "platform/media/analysis/StyleTransfer.h"

class CObjectFactory;
class CParameterEnum;

class CNNEffect : public CEffectMember<CNNEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CNNEffect";
    static const ObjectClass kClass;
    static constexpr int kBrowse = 1002;
    static constexpr int kDownload = 1122;

    CNNEffect();
    ~CNNEffect() override;

    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    void DrawAdjustments(CBufferedImage& source) override;

    void FillModelEnum();
    void SelectModelByMD5(const std::string& md5);

    const std::string& ModelMD5() const { return m_strModelMD5; }
    // Chooses a model by MD5 (the next frame loads it into the same component).
    void SetModelMD5(const std::string& md5) {
        {
            std::lock_guard lock(m_Lock);
            m_strModelMD5 = md5;
            m_bModelLoaded = false;
        }
        InvalidateFromHere();
    }
    int LoadedModel() const { return m_nLoadedModel; }
    bool ModelLoaded() const { return m_bModelLoaded; }
    bool HasComponent() const { return bool(m_pStyler); }
    CParameterEnum* ModelParameter() const;

private:
    void Unload();
    // The model's pass into the own image (views bound): through a picture of the rendering
    // resolution r (height x 65536 + width; 0: the source's own size) resized by `mode`, then
    // mixed with the source by the adjustment strength.
    void Stylize(CBufferedImage& source, std::uint8_t keep, std::int32_t mode, std::int32_t r);

    media::Ref<media::IStyleTransfer> m_pStyler;
    std::int32_t m_nLoadedModel = -1;
    bool m_bModelLoaded = false;
    std::string m_strModelMD5;
    // Keeps a render (preparing thread) and the edits (UI thread) of the model state apart.
    mutable std::recursive_mutex m_Lock;
};

// The properties section of the effects' extra values.
extern const FMTID FMTID_AiEffectValues; // {A14E2763-ECA4-4708-B74C-C5EB88090089}

void RegisterStyleAndFaceEffectClasses(CObjectFactory& factory);

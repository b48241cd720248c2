#pragma once
// The first-generation background remover (1403), kept so that older projects load and render: a
// YUV chroma key by one key colour or by every colour of a shrunk mask picture, with an optional
// soft edge, on the CPU only.

#include <optional>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"
#include "pixel/image/BufferedImage.h"

class CBackgroundRemoverEffect
    : public CEffectMember<CBackgroundRemoverEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CBackgroundRemoverEffect";
    static const ObjectClass kClass;
    CBackgroundRemoverEffect();
    ~CBackgroundRemoverEffect() override;

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    // The base's load, then the section with "ObjectID" (and, in the oldest projects, the
    // settings themselves). Always true.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    int GetResourceCount() const override { return CAdjustmentsEffect::GetResourceCount() + 1; }
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // A changed mode or key colour drops the kernel's tables; a changed mode, factor or resize
    // mode drops the shrunk mask.
    // The "Image" list with "New..." (0) when the object has a resource library.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // An "Image" edit chooses the mask image (see ChooseMaskImage).
    bool OnPropertyChanged(CBaseParameter* item) override;
    // Keeps the "Image" value from before the edit for a cancelled "New...".
    int OnPropertyChanged(PropertyChange& change) override;
    using CAdjustmentsEffect::OnPropertyChanged;

    const CBufferedImage& MaskImage() const { return m_MaskImage; }

protected:
    // The mask resource's picture, or null.
    virtual CBufferedImage* MaskPicture();

private:
    ResourceRef m_Mask;
    std::optional<std::int32_t> m_ImageBefore;
    CBufferedImage m_MaskImage;
};

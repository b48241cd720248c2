/*
 * Gives effects their neutral behaviour as a drawing stage: the input picture is handed on, and
 * only a hidden effect lets go of the picture it holds. Copying, naming and class checks build on
 * CBaseObject, while draw area and cache invalidation go to the parent if there is one.
 */
#include "model/objectbase/BaseEffect.h"

bool ImageHoldsPicture(const CBufferedImage& image) {
    // A picture may live in a texture alone, so both places are checked; texture id 0 counts as
    // held.
    return image.MemoryKind() != qc::pixel::kMemoryNone || image.TextureId() >= 0;
}

const ObjectClass CBaseEffect::kClass{
    .id = kClassBaseEffect,
    .setFlags = kObjEffect,
    .clearFlags = 0x8000005,
    .name = "CBaseEffect",
    .kind = {.flags = 0x80000002, .nameString = 26339, .name = "Effect", .order = 29}};

CBaseEffect::CBaseEffect() {
    InitClass(kClass);
}

bool CBaseEffect::IsKindOf(std::string_view className) const {
    return className == "CBaseEffect" || CBaseObject::IsKindOf(className);
}

CBaseEffect* CBaseEffect::Clone(int flags) {
    auto* clone = new CBaseEffect();
    clone->Copy(this, flags);
    return clone;
}

void CBaseEffect::Copy(const CDiagramEntity* source, int flags) {
    CBaseObject::Copy(source, flags);
}

void CBaseEffect::AssignDefaultName() {
    AssignUniqueName("CBaseEffect");
}

void CBaseEffect::ApplyFilter(CBufferedImage*, POINT, const PreparedPicture& input) {
    PreparedPicture prepared = input;
    const std::uint8_t state = GetVisibilityState();
    // Bit 2 means hidden and bit 4 just changed. Input flags 1 leave as 5 when a picture was
    // dropped or the state changed; a hidden effect with neither passes on 1.
    if ((state & 2) && (ImageHoldsPicture(GetBufferedImage()) || (state & 4))) {
        GetBufferedImage().Release();
        prepared.Flags |= 4;
    }
    SetPreparedPicture(prepared);
}

void CBaseEffect::NotifyParentChanged() {
    if (HasKindFlag(kObjSourceEffect) && m_ApplyEffectToSource && GetParentObject())
        GetParentObject()->InvalidateCache();
}

CRectD CBaseEffect::GetDrawRect() const {
    if (const CBaseObject* parent = GetParentObject())
        return parent->GetDrawRect();
    return CBaseObject::GetDrawRect();
}

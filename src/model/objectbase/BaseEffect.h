#pragma once
// CBaseEffect: the base of every effect. An effect stands in the child list of the object it
// changes and runs as one stage of that object's drawing; effects with the source capability (kind
// 0x100000) and their switch on work on the parent's source picture instead.

#include "model/objectbase/BaseObject.h"

// The effect section of an effect's storage.
extern const FMTID FMTID_BaseEffect; // {7B437252-A4B7-4AB3-BAF9-7CAD8AE1EABA}

class CBaseEffect : public CBaseObject {
public:
    static const ObjectClass kClass;
    CBaseEffect();

    const char* GetRuntimeClassName() const override { return "CBaseEffect"; }
    bool IsKindOf(std::string_view className) const override;
    CBaseEffect* Clone(int flags) override;
    // The object base's copy; the apply-to-source switch keeps the target's own value.
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override;
    using CBaseObject::Load;
    using CBaseObject::Save;
    // The effect section ("ApplyEffectToSource") beside the object base's.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // Parameters of older files, kept as flat keys in a derived class's own section: read when
    // the section has no "ParametersCount" (newer files keep them in sub-storages).
    bool LoadLegacyParameters(CPropertiesReader& section);
    // The older flat values of the declared tables that name a legacy section: when the
    // section's first pair's start value ("<x>BegLevel") reads, each row takes its first and last
    // key from its pair (a missing value is 0, a single value sets both); otherwise, or for a
    // table without such rows, the section's flat older parameters. A missing section reads
    // nothing. Always true.
    bool LoadDeclaredLegacy(CStorageReader& storage);
    // Passes the input through (a hidden effect drops its picture and marks the change).
    void ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                     const PreparedPicture& input) override;
    void NotifyParentChanged() override;
    // The parent's draw rectangle; without a parent, the effect's own.
    CRectD GetDrawRect() const override;

    // Works on the parent's source picture (nothing in the base).
    virtual void PrepareSourceImage(CBufferedImage* /*source*/, CBufferedImage* /*destination*/) {}
    // May replace the size at which the parent prepares its source picture.
    virtual void GetSourceProjection(int* /*width*/, int* /*height*/) {}

    int GetApplyEffectToSource() const { return m_ApplyEffectToSource; }
    void SetApplyEffectToSource(int on) { m_ApplyEffectToSource = on; }
    // Capability, switch on.
    bool IsSourceEffect() const {
        return HasKindFlag(kObjEffect) && HasKindFlag(kObjSourceEffect) &&
               m_ApplyEffectToSource != 0;
    }

private:
    std::int32_t m_ApplyEffectToSource = 0;
};

// True when the picture holds pixels or a texture.
bool ImageHoldsPicture(const CBufferedImage& image);

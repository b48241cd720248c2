#pragma once
// CSpriteObject (class id 1): a group of objects shown as one unit. In image mode the children
// are composed into an image of the sprite's own, on which its background, colour adjustments,
// child effects, echo trail, blend mode and opacity act; as a plain container it keeps no image
// and its children draw straight into the sprite's target; the automatic mode picks the plain
// container whenever nothing needs the image.
//
// Owns: its children (the object base's list), the echo buffer and the cached echo shader text.
// Undo: none of its own; the container snapshots the scene.
// Results: Load is forgiving and always true; Save reports the section's and the base's result.

#include <cstdint>
#include <string>

#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/GridItem.h"

class CBaseParameter;

extern const FMTID FMTID_SpriteObject; // {65978F8B-69D4-48AC-AC38-F00590503BE6}

// Container modes ("UseAsContainer").
enum SpriteContainerMode : std::int32_t {
    kSpriteImageMode = 0,
    kSpritePlainContainer = 1,
    kSpriteAutomatic = 2,
};

class CSpriteObject : public CDrawableObject {
public:
    static const ObjectClass kClass;
    struct Settings {
        std::int32_t FillBackground = 0;
        std::uint32_t BackgroundColor = 0;
        std::int32_t BackgroundAlfa = 255;
        std::int32_t UseAsContainer = kSpriteAutomatic;
        std::int32_t ShowEffectsInEditMode = 1;
    };
    struct EditModeFlags {
        bool Direct = false;
        bool ShowEffects = false;
    };

    CSpriteObject();
    ~CSpriteObject() override;

    const char* GetRuntimeClassName() const override { return "CSpriteObject"; }
    bool IsKindOf(std::string_view className) const override;
    CSpriteObject* Clone(int flags) override;
    // The drawable copy; from another sprite the background and container mode, and "Show
    // effects" with flags 0 or bits 0 or 2.
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    using CDrawableObject::Load;
    using CDrawableObject::Save;
    void AssignDefaultName() override;
    bool CanRotate() const override;

    // ---- mode -----------------------------------------------------------------------------------
    bool DrawsChildrenDirectly() const;
    EditModeFlags GetEditModeFlags() const;
    // Open: the container's active object is the sprite or lies inside it.
    bool IsOpen() const;
    bool HasOwnOutline() const;
    std::pair<bool, bool> GetSpriteDrawSwitches() const override;

    // ---- frame preparation ----------------------------------------------------------------------
    void PreparePreOwnBufferedImage() override;
    void PreparePreOwnBufferedImage(const FixedRect& target);
    void PrepareBufferedImage() override;
    void DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect, CBufferedImage* clip,
                          POINT clipPosition) override;
    // Draws otherwise than the base's copy: the frame is always filled first.
    bool CopiesOpaquelyOver(const CBufferedImage&) override { return false; }
    void DrawContentInRect(CBufferedImage* frame, const FixedRect& rect, CBufferedImage* clip,
                           POINT clipPosition);
    void ReleaseEchoBuffer();

    // ---- property grid --------------------------------------------------------------------------
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // "UseAsContainer" (the container mode), else the base's properties.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void ReleaseGridItems() override;
    struct GridRows {
        GridItemRef containerMode, showEffects, brush, color, opacity;
    };
    const GridRows& GetGridRows() const { return m_Rows; }

    // ---- state the other parts read -------------------------------------------------------------
    Settings& GetSettings() { return m_Settings; }
    const Settings& GetSettings() const { return m_Settings; }
    CBaseParameter* GetEchoBufferParameter() const { return m_EchoBuffer; }
    CBaseParameter* GetEchoStrengthParameter() const { return m_EchoStrength; }
    CBaseParameter* GetEchoTypeParameter() const { return m_EchoType; }
    CBufferedImage& GetEchoBuffer() { return m_Echo; }
    std::int64_t GetEchoSize() const { return m_EchoSize; }
    std::int32_t GetLastEchoFrame() const { return m_LastEchoFrame; }
    // Own images made and echo folds run since the sprite was made.
    int GetImageAllocations() const { return m_ImageAllocations; }
    int GetEchoFolds() const { return m_EchoFolds; }

private:
    bool EchoOn() const;
    // The read-only rules of the sprite's rows and the echo rows for a container mode.
    void ApplyReadOnlyRules(int mode);

    Settings m_Settings;
    CBaseParameter* m_Category = nullptr;
    CBaseParameter* m_EchoBuffer = nullptr;
    CBaseParameter* m_EchoStrength = nullptr;
    CBaseParameter* m_EchoType = nullptr;
    CBufferedImage m_Echo;
    std::int64_t m_EchoSize = 0;
    std::int32_t m_LastEchoFrame = -1;
    std::string m_EchoShaderText;
    std::int32_t m_LocalFrame = -1;
    int m_ImageAllocations = 0;
    int m_EchoFolds = 0;
    GridRows m_Rows;
};

// Children active at the cursor: movement effects draw their paths onto the target; any other
// child is descended into.
void DrawActiveMotionPaths(CBaseObject* object, CBufferedImage* target);

// Registers the sprite and the duplicate with the factory.
void RegisterSpriteObjectClasses(CObjectFactory& factory);

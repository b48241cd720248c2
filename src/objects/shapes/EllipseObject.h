/*
 * Declares a shape that takes its settings from the base shape class and overrides cloning,
 * naming, storing and drawing.
 */
#pragma once
// CEllipseObject: an ellipse shape inscribed in the object's rectangle.

#include "objects/shapes/BaseShapeObject.h"

constexpr int kClassEllipse = 12;

// Load and Save both use this identifier; with another value, settings in files already stored
// would no longer be found.
inline const FMTID kEllipseSection{
    0x7A7D3A8D, 0xE5CE, 0x4203, {0x98, 0x5A, 0xB6, 0x49, 0x50, 0x0A, 0x0B, 0x3A}};

class CEllipseObject : public CBaseShapeObject {
public:
    static const ObjectClass kClass;
    CEllipseObject();

    const char* GetRuntimeClassName() const override { return "CEllipseObject"; }
    bool IsKindOf(std::string_view className) const override;
    CEllipseObject* Clone(int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void AssignDefaultName() override;
    void PreparePreOwnBufferedImage() override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    const GridItemRef& GetCategoryRow() const { return m_Category; }
    void PrepareImage(const FixedRect& target);

private:
    GridItemRef m_Category;
};

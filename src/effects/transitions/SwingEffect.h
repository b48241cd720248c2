#pragma once
// The swing transition (1504): every cell turns as a panel, folds over a corner or opens as two
// half-blinds as the effect's life runs. Its settings are plain fields saved in a section of its
// own (nothing key-framed), declared once and edited through grid rows it builds itself; it draws
// on the CPU only, through the transitions' draw path.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectDirection.h"
#include "model/objectbase/EffectMember.h"
#include "model/params/GridItem.h"
#include "model/params/ParamDeclaration.h"

class CSwingEffect : public CEffectMember<CSwingEffect, CAdjustmentsEffect>,
                     public IEffectDirection {
public:
    static constexpr const char* kClassName = "CSwingEffect";
    static const ObjectClass kClass;

    // The ten settings, each declared once (key, default, range, row texts) in stored order.
    struct Settings {
        std::int32_t kind = 0; // 0 door, 1 side, 2 center, 3 strips
        std::int32_t door = 0, side = 0, center = 0, strips = 0;
        std::int32_t directly = 0;
        std::int32_t widthDivider = 0, width = 0;
        std::int32_t heightDivider = 0, height = 0;
        bool operator==(const Settings&) const = default;
    };
    using Field = qc::params::DeclaredField<Settings>;
    static std::span<const Field> Declarations();

    // The kernel's shape for a kind and mode: its type and kind, and whether the mode runs the
    // shape backwards (the "out" mode of an in/out pair).
    struct Shape {
        std::int32_t type, kind;
        bool reversed;
    };
    static std::optional<Shape> ShapeOf(std::int32_t kind, std::int32_t mode);

    CSwingEffect();

    Settings& Fields() { return m_Settings; }
    const Settings& Fields() const { return m_Settings; }
    std::int32_t ModeOfKind() const;
    // The cell size for a frame: the zoomed cell size, or the frame divided (at least 8).
    std::pair<std::int32_t, std::int32_t> CellSizeFor(std::int32_t width,
                                                      std::int32_t height) const;

    void Copy(const CDiagramEntity* source, int flags) override;
    // The section with all ten values (written every time), then the base's save.
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    using CBaseEffect::Load;
    // The base's load, then each value present in the section.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void SetProperty(const std::string& name, PropertyValue& value) override;
    bool IsDirect() const override { return m_Settings.directly != 0; }
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    using CAdjustmentsEffect::OnPropertyChanged;
    // Reads the rows back; 1 when the kind changed (the grid is rebuilt with its modes).
    int OnPropertyChanged(PropertyChange& change) override;
    void DrawAdjustments(CBufferedImage& source) override;

private:
    void ReleaseRows();

    Settings m_Settings;
    TGridItemRef<IGridBoolItem> m_DirectlyRow;
    TGridItemRef<IGridNumberItem> m_WidthDividerRow, m_WidthRow, m_HeightDividerRow, m_HeightRow;
    TGridItemRef<IGridEnumItem> m_KindRow, m_ModeRow;
};

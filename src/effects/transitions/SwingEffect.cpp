#include "effects/transitions/SwingEffect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/ColorEffectHelpers.h"
#include "model/objectbase/ObjectGrid.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// {F7F6EF84-D768-493F-8202-A0185DF85B64}
const FMTID kSection = {
    0xF7F6EF84, 0xD768, 0x493F, {0x82, 0x02, 0xA0, 0x18, 0x5D, 0xF8, 0x5B, 0x64}};

// The grid offers door, side and centre modes the kernels do not take by these values: each is
// drawn by the panel, half-panel or corner fold that reads like it, an "out" mode sharing its
// "in" partner's fold with the progress reversed.
struct ShapeRow {
    std::int32_t mode, type, kind;
    bool reversed;
};
constexpr std::array kShapes{
    ShapeRow{1100, 0, 1, false}, ShapeRow{1101, 0, 2, false},    ShapeRow{1102, 0, 3, false},
    ShapeRow{1103, 0, 4, false}, ShapeRow{1104, 2, 5, false},    ShapeRow{1105, 2, 7, false},
    ShapeRow{1200, 1, 4, false}, ShapeRow{1201, 1, 4, true},     ShapeRow{1202, 1, 2, false},
    ShapeRow{1203, 1, 2, true},  ShapeRow{1204, 2, 5, false},    ShapeRow{1205, 2, 6, false},
    ShapeRow{1206, 2, 7, false}, ShapeRow{1207, 2, 8, false},    ShapeRow{1300, 2, 5, false},
    ShapeRow{1301, 2, 5, true},  ShapeRow{1302, 2, 6, false},    ShapeRow{1303, 2, 6, true},
    ShapeRow{1304, 2, 7, false}, ShapeRow{1305, 2, 7, true},     ShapeRow{1306, 2, 8, false},
    ShapeRow{1307, 2, 8, true},  ShapeRow{1400, 3, 1400, false}, ShapeRow{1401, 3, 1401, false},
};

struct ModeItems {
    int firstText;
    std::int32_t first, count;
};
// The mode rows' items by kind: texts 26827.. in value order.
constexpr std::array kModeItems{ModeItems{26827, 1100, 6}, ModeItems{26833, 1200, 8},
                                ModeItems{26841, 1300, 8}, ModeItems{26849, 1400, 2}};

std::string Text(int id, const char* fallback) {
    std::string text = qc::base::CLanguageManager::Instance().GetStringById(id, fallback);
    // Texts with a description keep the caption only.
    return text.substr(0, text.find('\n'));
}

} // namespace

std::optional<CSwingEffect::Shape> CSwingEffect::ShapeOf(std::int32_t kind, std::int32_t mode) {
    if (kind < 0 || kind > 3 || mode / 100 != 11 + kind)
        return std::nullopt;
    for (const ShapeRow& row : kShapes)
        if (row.mode == mode)
            return Shape{row.type, row.kind, row.reversed};
    return std::nullopt;
}

CSwingEffect::CSwingEffect() : CEffectMember(false) {
    SetClassId(1504);
    SetType(qc::base::GetClassDisplayName(1504, true));
    AddKindFlags(0x8000);
}

std::int32_t CSwingEffect::ModeOfKind() const {
    switch (m_Settings.kind) {
    case 0:
        return m_Settings.door;
    case 1:
        return m_Settings.side;
    case 2:
        return m_Settings.center;
    case 3:
        return m_Settings.strips;
    default:
        return 0;
    }
}

std::pair<std::int32_t, std::int32_t> CSwingEffect::CellSizeFor(std::int32_t width,
                                                                std::int32_t height) const {
    const Settings& s = m_Settings;
    const double zoom = GetZoom();
    auto zoomed = [&](std::int32_t v) {
        const double x = zoom * v;
        return std::isfinite(x) ? std::int32_t(std::lround(std::clamp(x, -1e9, 1e9))) : 0;
    };
    std::int32_t cw = zoomed(s.width), ch = zoomed(s.height);
    if (s.widthDivider > 0)
        cw = std::max(8, width / s.widthDivider);
    if (s.heightDivider > 0)
        ch = std::max(8, height / s.heightDivider);
    return {cw, ch};
}

void CSwingEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* swing = dynamic_cast<const CSwingEffect*>(source);
        swing && swing->IsKindOf(kClassName))
        m_Settings = swing->m_Settings;
}

bool CSwingEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        CPropertiesWriter section = writer.CreateProperties(kSection);
        if (!section.IsPropertiesFailed()) {
            const Settings& s = m_Settings;
            ok = section.WriteInt("Directly", s.directly);
            ok = section.WriteInt("SwingType", s.kind) && ok;
            ok = section.WriteInt("SwingTypeDoor", s.door) && ok;
            ok = section.WriteInt("SwingTypeSide", s.side) && ok;
            ok = section.WriteInt("SwingTypeCenter", s.center) && ok;
            ok = section.WriteInt("SwingTypeStrips", s.strips) && ok;
            ok = section.WriteInt("CellWidthDivider", s.widthDivider) && ok;
            ok = section.WriteInt("CellHeightDivider", s.heightDivider) && ok;
            ok = section.WriteInt("CellWidth", s.width) && ok;
            ok = section.WriteInt("CellHeight", s.height) && ok;
            section.CloseProperties();
        }
    }
    return CAdjustmentsEffect::Save(writer, context) && ok;
}

bool CSwingEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kSection);
    if (section.IsPropertiesFailed())
        return true;
    Settings& s = m_Settings;
    for (auto [name, field] :
         {std::pair{"Directly", &s.directly}, std::pair{"SwingType", &s.kind},
          std::pair{"SwingTypeDoor", &s.door}, std::pair{"SwingTypeSide", &s.side},
          std::pair{"SwingTypeCenter", &s.center}, std::pair{"SwingTypeStrips", &s.strips},
          std::pair{"CellWidthDivider", &s.widthDivider},
          std::pair{"CellHeightDivider", &s.heightDivider}, std::pair{"CellWidth", &s.width},
          std::pair{"CellHeight", &s.height}})
        (void)section.ReadInt(name, field);
    return true;
}

void CSwingEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly")
        m_Settings.directly = qc::effects::color::IntegerOf(value) != 0 ? 1 : 0;
    value = std::monostate{};
}

bool CSwingEffect::IsAnimatedAt(int time) const {
    return IsVisible() || CAdjustmentsEffect::IsAnimatedAt(time);
}

void CSwingEffect::ReleaseRows() {
    m_DirectlyRow.Reset();
    m_WidthDividerRow.Reset();
    m_WidthRow.Reset();
    m_HeightDividerRow.Reset();
    m_HeightRow.Reset();
    m_KindRow.Reset();
    m_ModeRow.Reset();
}

void CSwingEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    ReleaseRows();
    IGridItemFactory* factory = GetGridItemFactory();
    if (!GetContainer() || !context.grid || !factory)
        return;
    IGridItem* category = context.grid->AddGridCategory(Text(26820, "Swing effect settings"));
    if (!category)
        return;
    const Settings& s = m_Settings;
    auto add = [&](auto& ref, auto* item) {
        ref = std::remove_reference_t<decltype(ref)>::Adopt(item);
        if (item)
            category->AddChildItem(item);
    };
    add(m_DirectlyRow, factory->CreateBoolItem(Text(26721, "Directly"), s.directly != 0, nullptr));
    add(m_WidthDividerRow,
        factory->CreateNumberItem(Text(26731, "Cell width divider"), s.widthDivider));
    add(m_WidthRow, factory->CreateNumberItem(Text(26722, "Cell width"), s.width));
    add(m_HeightDividerRow,
        factory->CreateNumberItem(Text(26732, "Cell height divider"), s.heightDivider));
    add(m_HeightRow, factory->CreateNumberItem(Text(26723, "Cell height"), s.height));
    if (m_WidthRow)
        m_WidthRow->SetReadOnly(s.widthDivider > 0);
    if (m_HeightRow)
        m_HeightRow->SetReadOnly(s.heightDivider > 0);
    add(m_KindRow, factory->CreateEnumItem(Text(26821, "Type"), s.kind));
    if (m_KindRow)
        for (int k = 0; k < 4; ++k)
            m_KindRow->AddConstraint(Text(26822 + k, ""), k);
    if (s.kind >= 0 && s.kind < 4) {
        const ModeItems& items = kModeItems[std::size_t(s.kind)];
        add(m_ModeRow, factory->CreateEnumItem(Text(26826, "Mode"), ModeOfKind()));
        if (m_ModeRow)
            for (int i = 0; i < items.count; ++i)
                m_ModeRow->AddConstraint(Text(items.firstText + i, ""), items.first + i);
    }
    category->Expand();
}

int CSwingEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    Settings& s = m_Settings;
    if (m_DirectlyRow)
        s.directly = m_DirectlyRow->GetBool() ? 1 : 0;
    if (m_WidthDividerRow) {
        s.widthDivider = std::int32_t(std::clamp(m_WidthDividerRow->GetNumber(), 0L, 2048L));
        if (m_WidthRow)
            m_WidthRow->SetReadOnly(s.widthDivider > 0);
    }
    if (m_HeightDividerRow) {
        s.heightDivider = std::int32_t(std::clamp(m_HeightDividerRow->GetNumber(), 0L, 2048L));
        if (m_HeightRow)
            m_HeightRow->SetReadOnly(s.heightDivider > 0);
    }
    if (m_WidthRow)
        s.width = std::int32_t(std::clamp(m_WidthRow->GetNumber(), 8L, 32768L));
    if (m_HeightRow)
        s.height = std::int32_t(std::clamp(m_HeightRow->GetNumber(), 8L, 32768L));
    if (m_ModeRow) {
        const std::int32_t mode = m_ModeRow->GetEnum();
        std::int32_t* fields[] = {&s.door, &s.side, &s.center, &s.strips};
        if (s.kind >= 0 && s.kind < 4)
            *fields[s.kind] = mode;
    }
    if (m_KindRow) {
        const std::int32_t kind = m_KindRow->GetEnum();
        if (kind != s.kind) {
            s.kind = kind;
            return 1;
        }
    }
    return result;
}

void CSwingEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    CBufferedImage& own = GetBufferedImage();
    if (width <= 0 || height <= 0 || source.Width() != width || source.Height() != height) {
        own.Release();
        return;
    }
    if (!own.CreateIfNeeded(width, height, 32, false)) {
        QC_LOG_ERROR("CSwingEffect Image allocation fail");
        own.Release();
        return;
    }
    const Settings& s = m_Settings;
    const auto [cw, ch] = CellSizeFor(width, height);
    const auto shape = ShapeOf(s.kind, ModeOfKind());
    if (!shape) {
        // A kind or mode from a damaged file: nothing of the object this frame.
        for (int y = 0; y < height; ++y)
            std::fill_n(own.Pixels() + std::ptrdiff_t(y) * own.Stride(), std::size_t(width) * 4,
                        std::uint8_t(0));
        own.SetOpaque(false);
        return;
    }
    auto& kernel = KernelContext();
    const bool directly = (s.directly != 0) != shape->reversed;
    const std::int32_t drawn = source.SwingTo(own, directly ? 1 : 0, kernel.relativeTime, cw, ch,
                                              shape->type, shape->kind, kernel.opacity8);
    if (!drawn) {
        own.Release();
        return;
    }
    own.SetOpaque(false);
}

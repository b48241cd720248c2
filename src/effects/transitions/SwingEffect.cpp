/*
 * Draws a transition that folds the picture in cells, and keeps, edits and stores its settings.
 * One table of declared fields drives the writing and reading of the settings and supplies grid
 * captions and ranges. A kind selects which of four mode fields counts, and kind and mode together
 * are looked up as the type, kind and direction that the pixel kernel takes. Grid rows are created
 * from the settings and read back into them on a change. Drawing works out the cell size and shape
 * afresh each time, so a setting takes effect with the next frame.
 */
#include "effects/transitions/SwingEffect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/ColorEffectHelpers.h"
#include "effects/transitions/TransitionEffect.h"
#include "model/objectbase/ObjectGrid.h"
#include "pixel/image/BufferedImage.h"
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
    // The mode is the value stored in the settings; type and kind are what SwingTo receives.
    std::int32_t mode, type, kind;
    bool reversed;
};
// Every value offered through kModeItems needs a row here, since a mode without one draws an empty
// frame. Modes 1200 and 1201 both give type 1, kind 4 and differ only in direction.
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

using qc::params::Choice;
using qc::params::Switch;
using qc::params::Whole;
using S = CSwingEffect::Settings;
// clang-format off
constexpr CSwingEffect::Field kFields[] = {
    {Switch("Directly", true).Range(0, 1).Texts(26721, "Directly"), &S::directly},
    {Choice("SwingType", 0).Range(0, 3).Texts(26821, "Type"), &S::kind},
    {Choice("SwingTypeDoor", 1100).Texts(26826, "Mode"), &S::door},
    {Choice("SwingTypeSide", 1200).Texts(26826, "Mode"), &S::side},
    {Choice("SwingTypeCenter", 1300).Texts(26826, "Mode"), &S::center},
    {Choice("SwingTypeStrips", 1400).Texts(26826, "Mode"), &S::strips},
    {Whole("CellWidthDivider", 1).Range(0, 2048).Texts(26731, "Cell width divider"),
     &S::widthDivider},
    {Whole("CellHeightDivider", 1).Range(0, 2048).Texts(26732, "Cell height divider"),
     &S::heightDivider},
    {Whole("CellWidth", 8).Range(8, 32768).Texts(26722, "Cell width"), &S::width},
    {Whole("CellHeight", 8).Range(8, 32768).Texts(26723, "Cell height"), &S::height},
};
// clang-format on
// The field declared under a key, found at compile time.
consteval const CSwingEffect::Field& FieldOf(std::string_view key) {
    // The lookup yields a pointer, and dereferencing null is not allowed in constant evaluation,
    // so a mistyped key stops the build instead of failing at run time.
    return *qc::params::FindDeclared<S, std::int32_t>(kFields, key);
}
constexpr const CSwingEffect::Field& kDirectly = FieldOf("Directly");
constexpr const CSwingEffect::Field& kKind = FieldOf("SwingType");
// The mode field of each kind.
constexpr const CSwingEffect::Field* kModes[] = {
    &FieldOf("SwingTypeDoor"), &FieldOf("SwingTypeSide"), &FieldOf("SwingTypeCenter"),
    &FieldOf("SwingTypeStrips")};
constexpr const CSwingEffect::Field& kWidthDivider = FieldOf("CellWidthDivider");
constexpr const CSwingEffect::Field& kHeightDivider = FieldOf("CellHeightDivider");
constexpr const CSwingEffect::Field& kWidth = FieldOf("CellWidth");
constexpr const CSwingEffect::Field& kHeight = FieldOf("CellHeight");

// Text ids and mode values run in step: item i has text firstText + i and value first + i. For
// kind 1 and i = 3 that is text 26836 for mode 1203.
struct ModeItems {
    int firstText;
    std::int32_t first, count;
};
// The mode rows' items by kind: texts 26827.. in value order.
constexpr std::array kModeItems{ModeItems{26827, 1100, 6}, ModeItems{26833, 1200, 8},
                                ModeItems{26841, 1300, 8}, ModeItems{26849, 1400, 2}};

std::string Text(int id, const char* fallback) {
    // With no line break, find gives npos and substr keeps the whole text.
    std::string text = qc::base::CLanguageManager::Instance().GetStringById(id, fallback);
    // Texts with a description keep the caption only.
    return text.substr(0, text.find('\n'));
}

std::string Text(const CSwingEffect::Field& f) {
    return Text(f.param.textId, f.param.caption);
}

// A number row's value within its declared range.
std::int32_t InRange(const CSwingEffect::Field& f, long value) {
    // Clamped before narrowing, so a large entry ends at the limit: a divider of 5000 becomes
    // 2048, a cell width of 3 becomes 8.
    return std::int32_t(std::clamp(value, long(f.param.minimum), long(f.param.maximum)));
}

} // namespace

std::optional<CSwingEffect::Shape> CSwingEffect::ShapeOf(std::int32_t kind, std::int32_t mode) {
    // The hundreds of a mode must belong to its kind: 1302 / 100 = 13 = 11 + 2 fits kind 2, while
    // 1105 with kind 1 gives 11 instead of 12 and is refused.
    if (kind < 0 || kind > 3 || mode / 100 != 11 + kind)
        return std::nullopt;
    for (const ShapeRow& row : kShapes)
        if (row.mode == mode)
            return Shape{row.type, row.kind, row.reversed};
    // A mode such as 1208 passes the hundreds check but has no row.
    return std::nullopt;
}

std::span<const CSwingEffect::Field> CSwingEffect::Declarations() {
    return kFields;
}

const ObjectClass CSwingEffect::kClass{.id = 1504,
                                       .setFlags = 0x8000,
                                       .name = "CSwingEffect",
                                       .kind = {.flags = 0x8000800A,
                                                .command = 35095,
                                                .nameString = 26859,
                                                .name = "Swing",
                                                .icon = 5,
                                                .color1 = 0x9F9EF0,
                                                .order = 129}};

CSwingEffect::CSwingEffect() : CEffectMember(false) {
    qc::params::ResetDeclared(m_Settings, Declarations());
    InitClass(kClass);
}

// Each kind has its own mode field, so returning to a kind finds its earlier mode again. A kind
// outside 0 to 3 must not index kModes; the 0 returned then matches no shape.
std::int32_t CSwingEffect::ModeOfKind() const {
    const std::int32_t kind = m_Settings.kind;
    return kind >= 0 && kind < 4 ? m_Settings.*kModes[kind]->member : 0;
}

// A divider above 0 wins over the stored size and splits the frame: width 1920 with divider 7
// gives 274, and with divider 2048 the quotient 0 is raised to 8. With divider 0 the stored size
// is scaled by the zoom, so 8 at zoom 1.5 gives 12. Width and height are decided separately.
std::pair<std::int32_t, std::int32_t> CSwingEffect::CellSizeFor(std::int32_t width,
                                                                std::int32_t height) const {
    const Settings& s = m_Settings;
    const double zoom = GetZoom();
    auto zoomed = [&](std::int32_t v) {
        const double x = zoom * v;
        // NaN would pass through clamp, so it is tested first; the limit of 1e9 keeps the rounded
        // value within 32 bits.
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
    // A source of another class passes on only what the base copies, and the settings here stay as
    // they were.
    if (const auto* swing = dynamic_cast<const CSwingEffect*>(source);
        swing && swing->IsKindOf(kClassName))
        m_Settings = swing->m_Settings;
}

bool CSwingEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        // The inner scope ends the section writer's life before the base class writes its own
        // part.
        CPropertiesWriter section = writer.CreateProperties(kSection);
        if (!section.IsPropertiesFailed()) {
            ok = true;
            // WriteInt stands left of && so that one failed field does not keep the later ones
            // from being written.
            for (const Field& f : kFields)
                ok = section.WriteInt(f.param.key, m_Settings.*f.member) && ok;
            section.CloseProperties();
        }
    }
    // The base is called first for the same reason: it saves even when this section failed, and
    // the result is true only if both succeeded.
    return CAdjustmentsEffect::Save(writer, context) && ok;
}

bool CSwingEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kSection);
    // Storage without this section still loads, and the settings keep their present values.
    if (section.IsPropertiesFailed())
        return true;
    // Values are taken as stored; kind and mode are checked where they are used, in ModeOfKind and
    // ShapeOf.
    for (const Field& f : kFields)
        (void)section.ReadInt(f.param.key, &(m_Settings.*f.member));
    return true;
}

void CSwingEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly")
        m_Settings.directly = qc::effects::color::IntegerOf(value) != 0 ? 1 : 0;
    // The value is emptied whatever the name was.
    value = std::monostate{};
}

bool CSwingEffect::IsAnimatedAt(int time) const {
    // The picture depends on the relative time, so a visible effect counts as animated at any
    // time.
    return IsVisible() || CAdjustmentsEffect::IsAnimatedAt(time);
}

// OnPropertyChanged takes an empty row reference to mean that the setting has no row and leaves it
// alone.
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
    // Released ahead of the early returns, so that rows of an earlier grid are not read back
    // later.
    ReleaseRows();
    IGridItemFactory* factory = GetGridItemFactory();
    if (!GetContainer() || !context.grid || !factory)
        return;
    IGridItem* category = context.grid->AddGridCategory(Text(26820, "Swing effect settings"));
    if (!category)
        return;
    const Settings& s = m_Settings;
    // The reference is set even when the factory gave no item, which is why the rows are tested
    // again before use.
    auto add = [&](auto& ref, auto* item) {
        ref = std::remove_reference_t<decltype(ref)>::Adopt(item);
        if (item)
            category->AddChildItem(item);
    };
    add(m_DirectlyRow, factory->CreateBoolItem(Text(kDirectly), s.directly != 0, nullptr));
    add(m_WidthDividerRow, factory->CreateNumberItem(Text(kWidthDivider), s.widthDivider));
    add(m_WidthRow, factory->CreateNumberItem(Text(kWidth), s.width));
    add(m_HeightDividerRow, factory->CreateNumberItem(Text(kHeightDivider), s.heightDivider));
    add(m_HeightRow, factory->CreateNumberItem(Text(kHeight), s.height));
    // A size is locked while its divider is above 0, because CellSizeFor ignores it then.
    if (m_WidthRow)
        m_WidthRow->SetReadOnly(s.widthDivider > 0);
    if (m_HeightRow)
        m_HeightRow->SetReadOnly(s.heightDivider > 0);
    add(m_KindRow, factory->CreateEnumItem(Text(kKind), s.kind));
    if (m_KindRow)
        for (int k = 0; k < 4; ++k)
            m_KindRow->AddConstraint(Text(26822 + k, ""), k);
    // A loaded kind may lie outside the tables; the mode row is then left out, while the kind row
    // still lets the user choose a valid one.
    if (s.kind >= 0 && s.kind < 4) {
        const ModeItems& items = kModeItems[std::size_t(s.kind)];
        add(m_ModeRow, factory->CreateEnumItem(Text(*kModes[s.kind]), ModeOfKind()));
        if (m_ModeRow)
            for (int i = 0; i < items.count; ++i)
                m_ModeRow->AddConstraint(Text(items.firstText + i, ""), items.first + i);
    }
    category->Expand();
}

// All existing rows are read on every change, whichever one was edited.
int CSwingEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    Settings& s = m_Settings;
    if (m_DirectlyRow)
        s.directly = m_DirectlyRow->GetBool() ? 1 : 0;
    if (m_WidthDividerRow) {
        s.widthDivider = InRange(kWidthDivider, m_WidthDividerRow->GetNumber());
        if (m_WidthRow)
            m_WidthRow->SetReadOnly(s.widthDivider > 0);
    }
    if (m_HeightDividerRow) {
        s.heightDivider = InRange(kHeightDivider, m_HeightDividerRow->GetNumber());
        if (m_HeightRow)
            m_HeightRow->SetReadOnly(s.heightDivider > 0);
    }
    if (m_WidthRow)
        s.width = InRange(kWidth, m_WidthRow->GetNumber());
    if (m_HeightRow)
        s.height = InRange(kHeight, m_HeightRow->GetNumber());
    // The mode must be read before the kind, because the row still belongs to the old kind. Going
    // from side mode 1203 to centre stores 1203 in the side field; in the other order it would
    // land in the centre field, where ShapeOf refuses it.
    if (m_ModeRow && s.kind >= 0 && s.kind < 4)
        s.*kModes[s.kind]->member = m_ModeRow->GetEnum();
    if (m_KindRow) {
        const std::int32_t kind = m_KindRow->GetEnum();
        if (kind != s.kind) {
            s.kind = kind;
            // The mode row now lists the old kind's items, so FillPropertyGrid has to run again
            // before that row is read.
            return 1;
        }
    }
    return result;
}

void CSwingEffect::DrawAdjustments(CBufferedImage& source) {
    CTransitionEffect::DrawTransition(*this, source, "CSwingEffect", nullptr, [&] {
        CBufferedImage& own = GetBufferedImage();
        const PreparedPicture& result = Result();
        // Sizes are fixed point with 12 fraction bits: 64 * 4096 becomes 64 pixels.
        const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
        const Settings& s = m_Settings;
        const auto [cw, ch] = CellSizeFor(width, height);
        const auto shape = ShapeOf(s.kind, ModeOfKind());
        if (!shape) {
            // A kind or mode from a damaged file: nothing of the object this frame.
            for (int y = 0; y < height; ++y)
                std::fill_n(own.Pixels() + std::ptrdiff_t(y) * own.Stride(), std::size_t(width) * 4,
                            std::uint8_t(0));
            // The cleared frame counts as drawn, not as a failure.
            return true;
        }
        auto& kernel = KernelContext();
        // The inequality acts as an exclusive or: a reversed shape flips the user's direction, so
        // mode 1201 with directly on runs with 0, and with directly off runs with 1.
        const bool directly = (s.directly != 0) != shape->reversed;
        return source.SwingTo(own, directly ? 1 : 0, kernel.relativeTime, cw, ch, shape->type,
                              shape->kind, kernel.opacity8) != 0;
    });
}

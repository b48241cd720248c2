/*
 * Shows the colours of object kinds as rows of a property grid and writes the edited ones back to
 * the shared kinds. InitControls builds the rows category by category, and each row carries a tag
 * that tells a group row from a kind row and a first colour from a second. Editing a group row
 * recolours the kind rows its mask covers; editing a kind row recomputes a group row. Edits,
 * resets and reloads touch the rows only, until ApplyExtra compares them with the kinds and stores
 * the differences. The rows exist only after InitControls has run.
 */
#include "ui/options/ColorsPage.h"

#include <algorithm>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/PropertyGrid.h"
#include "platform/window/core/PropertyGridItems.h"
#include "ui/controls/DialogKit.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

namespace qc::ui {

namespace {

constexpr UINT kColorsGrid = 2347, kColorsReset = 2253;

// The categories in the order of their rows: the first opens the object colours, the groups sit
// inside it, the movements come last as a category of their own.
struct Category {
    std::uint32_t mask;
    const char* key;
    const char* english;
};
constexpr Category kObjects{0x1, "TimeLineSettings.ObjectColors", "Objects"};
// Each mask is a single bit tested against a kind's CategoryFlags, so a kind can be listed more
// than once: flags 0x300 put it under both "Video adjustments" and "Video filters". The order here
// is the order of the rows and also decides which group OnRowChanged recomputes.
constexpr Category kGroups[] = {
    {0x100, "TimeLineSettings.VAdjustmentColors", "Video adjustments"},
    {0x200, "TimeLineSettings.VFiltersColors", "Video filters"},
    {0x400, "TimeLineSettings.VTransformColors", "Transformations"},
    {0x800, "TimeLineSettings.VTransperencyColors", "Transparency"},
    {0x1000, "TimeLineSettings.VSpecialColors", "Special video effects"},
    {0x2000, "TimeLineSettings.V360And3DColors", "360 and 3D"},
    {0x4000, "TimeLineSettings.VNatureColors", "Nature"},
    {0x8000, "TimeLineSettings.VTransitionColors", "Transitions"},
    {0x10000, "TimeLineSettings.AAmplitudeColors", "Audio amplitude"},
    {0x20000, "TimeLineSettings.ADelayColors", "Audio delay"},
    {0x40000, "TimeLineSettings.AFiltersColors", "Audio filters"},
    {0x80000, "TimeLineSettings.ATimeColors", "Audio time"},
    {0x100000, "TimeLineSettings.ASpecialColors", "Special audio effects"},
    {0x20, "TimeLineSettings.TextColors", "Text effects"},
};
constexpr Category kMovements{0x4, "TimeLineSettings.MovementColors", "Movements"};

std::vector<OptionRow> ColorsRows() {
    // The grid takes the room above the button (placed by the page).
    OptionRow reset;
    reset.kind = OptionKind::Button;
    reset.id = kColorsReset;
    reset.caption = "Reset to defaults";
    return {reset};
}

// A group row takes this colour when its kinds have no single colour in common, or when it covers
// no kind.
COLORREF MixedColor() {
    return wk::GetSysColor(wk::COLOR_BTNFACE);
}

// Accepts null, so a result of FindObjectKind can be passed in untested. One shared bit is enough
// for a match.
bool Listed(const base::ObjectKindInfo* kind, std::uint32_t mask) {
    // A kind with the sign bit set is never listed.
    return kind && !(kind->CategoryFlags & 0x80000000u) && (kind->CategoryFlags & mask) != 0;
}

} // namespace

struct CColorsPageDlg::Impl {
    CCustomPropertyGrid grid;
    std::vector<std::int32_t> classIds; // ascending
    // The first category added; the groups are attached below it.
    wk::PGItem* root = nullptr;
    struct Row {
        wk::PGItemColor* item;
        // For a kind row the class id, with kSecondColorBit added for its second colour; for a
        // group row the category mask with kGroupBit.
        std::uint32_t tag;
    };
    std::vector<Row> rows; // every colour row, in grid order
    // The row to select once the grid is filled; null when no kind was asked for or it is not
    // listed.
    wk::PGItem* preselected = nullptr;

    static bool IsGroup(std::uint32_t tag) { return (tag & kGroupBit) != 0; }
    // Gives a class id for kind rows only, as the rest of a group tag is a mask. Both rows of a
    // two-colour kind lead to the same id.
    static std::int32_t KindOf(std::uint32_t tag) {
        return std::int32_t(tag & ~(kGroupBit | kSecondColorBit));
    }
    static bool IsSecond(std::uint32_t tag) { return (tag & kSecondColorBit) != 0; }
    const Row* Find(const wk::PGItem* item) const {
        for (const Row& r : rows)
            if (r.item == item)
                return &r;
        return nullptr;
    }
    // The one colour of every kind row whose kind shares a bit with the mask, or the mixed colour.
    COLORREF GroupColor(std::uint32_t mask) const {
        // A separate flag marks the first match, because 0 is itself a colour (black) and cannot
        // mean "none yet". Two red rows give red; a third in blue gives the mixed colour at once.
        bool any = false;
        COLORREF first = 0;
        for (const Row& r : rows) {
            if (IsGroup(r.tag) || !Listed(base::FindObjectKind(KindOf(r.tag)), mask))
                continue;
            const COLORREF c = r.item->GetColor() & 0xFFFFFF;
            if (!any) {
                any = true;
                first = c;
            } else if (c != first) {
                return MixedColor();
            }
        }
        return any ? first : MixedColor();
    }
    // Adds one category with a row for each colour of its kinds. The objects category has to be
    // added first: it becomes the root, and without a root a group would turn into a category of
    // its own.
    void Add(const Category& category, bool asGroup, bool preselect, std::int32_t preselectedKind) {
        wk::PGItem* parent = nullptr;
        const std::string text = dlg::Key(category.key, category.english);
        wk::PGItemColor* groupRow = nullptr;
        if (asGroup && root) {
            groupRow = new wk::PGItemColor(text, MixedColor());
            groupRow->SetID(category.mask | kGroupBit);
            parent = root->AddChildItem(groupRow);
            rows.push_back({groupRow, category.mask | kGroupBit});
        } else {
            parent = grid.AddCategory(text);
        }
        if (!root)
            root = parent;
        // classIds is ascending, so the rows of a category are ordered by class id and not by
        // name.
        for (std::int32_t id : classIds) {
            base::ObjectKindInfo* kind = base::FindObjectKind(id);
            if (!Listed(kind, category.mask))
                continue;
            const std::string name = base::GetClassDisplayName(id, true);
            const auto addRow = [&](const std::string& caption, COLORREF color, std::uint32_t tag) {
                auto* item = new wk::PGItemColor(caption, color & 0xFFFFFF);
                item->SetID(tag);
                parent->AddChildItem(item);
                rows.push_back({item, tag});
                return item;
            };
            // A kind with two colours gets two rows, named with " 1" and " 2"; a kind with one
            // colour keeps its plain name.
            wk::PGItem* first =
                addRow(kind->HasSecondColor ? name + " 1" : name, kind->Color1, std::uint32_t(id));
            if (kind->HasSecondColor)
                addRow(name + " 2", kind->Color2, std::uint32_t(id) | kSecondColorBit);
            // A kind listed under several categories is preselected at its first place only, and
            // there at its first colour.
            if (preselect && id == preselectedKind && !preselected)
                preselected = first;
        }
        parent->Expand();
        // Has to wait until the kind rows are in the list, since GroupColor reads the colours from
        // them.
        if (groupRow)
            groupRow->SetColor(GroupColor(category.mask));
    }
};

WK_BEGIN_MESSAGE_MAP(CColorsPageDlg, COptionsPage)
WK_ON_BN_CLICKED(kColorsReset, ResetRowsToDefaults)
WK_ON_MESSAGE(wk::XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
WK_END_MESSAGE_MAP()

CColorsPageDlg::CColorsPageDlg(std::function<void()> saveColors)
    : COptionsPage(329, "Timeline colors", ColorsRows()), m_p(std::make_unique<Impl>()),
      m_SaveColors(std::move(saveColors)) {}

// Defined here, where Impl is complete, because destroying the owned Impl needs its full
// definition.
CColorsPageDlg::~CColorsPageDlg() = default;

CCustomPropertyGrid& CColorsPageDlg::GetGrid() {
    return m_p->grid;
}

void CColorsPageDlg::InitControls() {
    m_p->classIds.clear();
    for (const base::ObjectKindInfo* kind : base::GetObjectKinds())
        m_p->classIds.push_back(kind->ClassID);
    // std::unique drops only neighbouring duplicates, so the ids are sorted first. A repeated id
    // would otherwise give a kind its rows twice in one category.
    std::sort(m_p->classIds.begin(), m_p->classIds.end());
    m_p->classIds.erase(std::unique(m_p->classIds.begin(), m_p->classIds.end()),
                        m_p->classIds.end());

    RECT client{};
    GetClientRect(&client);
    RECT button{};
    if (wk::Wnd* b = GetDlgItem(kColorsReset)) {
        const RECT r = b->GetRectInParent();
        const int h = r.bottom - r.top, w = r.right - r.left;
        // The button keeps its size and left edge and moves to 6 above the bottom; the grid ends 6
        // above the button. With a client height of 300 and a button 20 high, the button spans 274
        // to 294 and the grid ends at 268.
        button = RECT{r.left, client.bottom - h - 6, r.left + w, client.bottom - 6};
        b->MoveWindow(button);
    }
    m_p->grid.Create(RECT{4, 4, client.right - 4, button.top - 6}, this, kColorsGrid);
    m_p->grid.ShowToolBar(false);
    m_p->grid.ShowHelp(false);
    m_p->grid.SetViewDivider(0.65);
    m_p->grid.ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);

    // Cleared before the rows are built: a root left from an earlier run would make the groups
    // attach to an old item.
    m_p->root = nullptr;
    m_p->rows.clear();
    m_p->preselected = nullptr;
    m_p->Add(kObjects, false, m_bPreselect, m_nPreselectedKind);
    for (const Category& group : kGroups)
        m_p->Add(group, true, m_bPreselect, m_nPreselectedKind);
    m_p->Add(kMovements, false, m_bPreselect, m_nPreselectedKind);
    if (m_p->preselected)
        m_p->preselected->Select(); // and scrolled into view
}

// Returns the first row with that tag in grid order, or null. A kind listed in several categories
// has several rows with the same tag.
wk::PGItemColor* CColorsPageDlg::FindRow(std::uint32_t tag) const {
    for (const Impl::Row& r : m_p->rows)
        if (r.tag == tag)
            return r.item;
    return nullptr;
}

void CColorsPageDlg::OnRowChanged(wk::PGItem* item) {
    const Impl::Row* row = m_p->Find(item);
    if (!row)
        return; // not a colour row
    // A group's new colour goes to both the first and the second colour rows of its kinds,
    // wherever in the grid they stand.
    if (Impl::IsGroup(row->tag)) {
        const std::uint32_t mask = row->tag & ~kGroupBit;
        const COLORREF color = row->item->GetColor() & 0xFFFFFF;
        for (const Impl::Row& r : m_p->rows)
            if (!Impl::IsGroup(r.tag) && Listed(base::FindObjectKind(Impl::KindOf(r.tag)), mask))
                r.item->SetColor(color);
        return;
    }
    // The first group row sharing a bit with the kind is recomputed.
    const base::ObjectKindInfo* kind = base::FindObjectKind(Impl::KindOf(row->tag));
    // Rows are searched in grid order, so for a kind with flags 0x300 the 0x100 group is
    // recomputed and the loop ends there. A kind in no group changes no other row.
    for (const Impl::Row& r : m_p->rows)
        if (Impl::IsGroup(r.tag) && Listed(kind, r.tag & ~kGroupBit)) {
            r.item->SetColor(m_p->GroupColor(r.tag & ~kGroupBit));
            break;
        }
}

// Only a changed value matters here; for that code the second argument carries the grid item.
LRESULT CColorsPageDlg::OnGridNotify(WPARAM code, LPARAM l) {
    if (int(code) == wk::XTP_PGN_ITEMVALUE_CHANGED)
        OnRowChanged(reinterpret_cast<wk::PGItem*>(l));
    return 0;
}

// Fills the rows with the default colours; the kinds keep their stored ones until ApplyExtra runs.
void CColorsPageDlg::ResetRowsToDefaults() {
    for (const Impl::Row& r : m_p->rows) {
        // The number in a group tag is a mask and must not be looked up as a class id.
        if (Impl::IsGroup(r.tag))
            continue;
        if (const base::ObjectKindInfo* kind = base::FindObjectKind(Impl::KindOf(r.tag)))
            r.item->SetColor((Impl::IsSecond(r.tag) ? kind->DefaultColor2 : kind->DefaultColor1) &
                             0xFFFFFF);
    }
}

// Takes the stored colours into the rows again, dropping edits not yet applied. The options dialog
// passes 1 after a reset or an import; any other reason leaves the rows alone.
void CColorsPageDlg::ReloadFromSettings(int reason) {
    if (reason != 1)
        return;
    for (const Impl::Row& r : m_p->rows) {
        if (Impl::IsGroup(r.tag))
            continue;
        if (const base::ObjectKindInfo* kind = base::FindObjectKind(Impl::KindOf(r.tag)))
            r.item->SetColor((Impl::IsSecond(r.tag) ? kind->Color2 : kind->Color1) & 0xFFFFFF);
    }
}

void CColorsPageDlg::ApplyExtra() {
    // Starts afresh at each call, so the flag tells about the latest apply only.
    m_bColorsChanged = false;
    for (const Impl::Row& r : m_p->rows) {
        if (Impl::IsGroup(r.tag))
            continue;
        base::ObjectKindInfo* kind = base::FindObjectKind(Impl::KindOf(r.tag));
        if (!kind)
            continue;
        // A reference, so that the assignment below changes the kind itself and not a copy.
        base::COLORREF_T& stored = Impl::IsSecond(r.tag) ? kind->Color2 : kind->Color1;
        const base::COLORREF_T color = r.item->GetColor() & 0xFFFFFF;
        // Only real differences are written. Opening the page and pressing OK without an edit
        // therefore leaves the flag false and saves nothing.
        if (stored != color) {
            stored = color;
            m_bColorsChanged = true;
        }
    }
    // Called once after all rows are stored, however many changed, and only if a callback was
    // given.
    if (m_bColorsChanged && m_SaveColors)
        m_SaveColors();
}

} // namespace qc::ui

// The gallery items the templates pane builds from its list's rows.
#include <algorithm>

#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/ReportModel.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {
namespace {

using catalogue::TemplateRef;

// The registered gallery sits in a function-local static that both accessors reach through this
// reference. It is null until one is set, and the pointer is not owned here.
ITemplateGalleryFeed*& EditorGallery() {
    static ITemplateGalleryFeed* gallery = nullptr;
    return gallery;
}

// A short-lived mark on a parent row that was brought in for the sake of a selected child.
// BuildSelectionGalleryItems sets it while sorting rows into groups and clears it while emitting
// them. It shares the name cell's item data with the badge bits, so it has to be masked out before
// those bits become tile flags.
constexpr wk::DWORD_PTR kBadgeSelectedGroup = 0x04;

// Null for a missing row or a row without a record. That makes Badges answer 0, SetBadges do
// nothing and Caption answer an empty text, so the callers need no checks of their own.
wk::ReportItem* NameItem(wk::ReportRow* row) {
    return row && row->GetRecord() ? row->GetRecord()->GetItem(kTemplateColumnName) : nullptr;
}

wk::DWORD_PTR Badges(wk::ReportRow* row) {
    wk::ReportItem* item = NameItem(row);
    return item ? item->GetItemData() : 0;
}

void SetBadges(wk::ReportRow* row, wk::DWORD_PTR bits) {
    if (wk::ReportItem* item = NameItem(row))
        item->SetItemData(bits);
}

std::string Caption(wk::ReportRow* row) {
    auto* text = dynamic_cast<wk::ReportItemText*>(NameItem(row));
    return text ? text->GetValue() : std::string();
}

// "Parent: name", with "..." before it when the parent has a parent of its own.
std::string GroupCaption(wk::ReportRow* row) {
    wk::ReportRow* parent = row->GetParentRow();
    if (!parent)
        return Caption(row);
    return std::string(parent->GetParentRow() ? "..." : "") + Caption(parent) + ": " + Caption(row);
}

std::string Key(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

std::uint8_t Favourite(const TemplateRef& n) {
    return n && IsTemplateFavourite(*n) ? kGalleryFavourite : 0;
}

// Strict: a row does not count as its own ancestor, because the walk starts at the parent.
bool IsAncestor(wk::ReportRow* maybe, wk::ReportRow* row) {
    for (wk::ReportRow* p = row->GetParentRow(); p; p = p->GetParentRow())
        if (p == maybe)
            return true;
    return false;
}

} // namespace

// Only the pointer is stored, so a registered gallery has to be replaced or reset to null before
// it is destroyed.
void SetEditorTemplateGallery(ITemplateGalleryFeed* gallery) {
    EditorGallery() = gallery;
}

ITemplateGalleryFeed* GetEditorTemplateGallery() {
    return EditorGallery();
}

ITemplateGalleryFeed* CTemplatesPane::GetGallery() const {
    return m_nMode == 0 ? GetEditorTemplateGallery() : m_pGallery;
}

// A selection in the list wins over the catalogue. Without one, the catalogue is built only while
// the gallery is still empty; a filled gallery gets an empty list, which
// CTemplateGallery::FillList takes as "leave the contents alone".
std::vector<TGalleryItem> CTemplatesPane::BuildGalleryItems(bool onlyWhenVisible) {
    ITemplateGalleryFeed* gallery = GetGallery();
    wk::ReportControl* list = GetList();
    if (!gallery || !list)
        return {};
    if (onlyWhenVisible && !gallery->IsVisible())
        return {};
    if (list->GetSelectedRows()->GetCount() > 0)
        return BuildSelectionGalleryItems(nullptr, true);
    return gallery->IsEmpty() ? BuildCatalogueGalleryItems() : std::vector<TGalleryItem>{};
}

std::vector<TGalleryItem> CTemplatesPane::BuildSelectionGalleryItems(wk::ReportRow* single,
                                                                     bool openGroups) {
    std::vector<TGalleryItem> items;
    wk::ReportControl* list = GetList();
    if (!list || !m_Templates)
        return items;
    auto nodeOf = [&](wk::ReportRow* row) { return GetRowTemplate(m_Templates.Get(), row); };
    // 1. The rows to show.
    std::vector<wk::ReportRow*> rows;
    const std::vector<wk::ReportRow*> selected = list->GetModel().SelectedRowsInOrder();
    if (single) {
        rows.push_back(single);
    } else if (selected.size() == 1) {
        rows.push_back(selected[0]);
    } else {
        // Keeps only the topmost rows of the selection. A row below one already taken is skipped,
        // and a row above some already taken pushes them out, so a folder and its child give the
        // folder alone in whichever order they come.
        for (wk::ReportRow* row : selected) {
            if (std::any_of(rows.begin(), rows.end(),
                            [&](wk::ReportRow* t) { return IsAncestor(t, row); }))
                continue;
            std::erase_if(rows, [&](wk::ReportRow* t) { return IsAncestor(row, t); });
            rows.push_back(row);
        }
        // List order matters to the next step: it compares each leaf's parent with the last one,
        // so leaves of one parent must stand together to share a single caption.
        std::sort(rows.begin(), rows.end(),
                  [](wk::ReportRow* a, wk::ReportRow* b) { return a->GetIndex() < b->GetIndex(); });
    }
    // 2. Loose rows and group rows.
    std::vector<wk::ReportRow*> loose, groups, pushed;
    wk::ReportRow* lastParent = nullptr;
    for (wk::ReportRow* row : rows) {
        wk::ReportRow* parent = row->GetParentRow();
        if (!parent && !row->HasChildren()) {
            loose.push_back(row);
        } else if (row->HasChildren()) {
            CollectRows(groups, row, false);
        } else {
            // The parent goes in once before its run of leaves. Leaves a and b of folder F give
            // groups F, a, b and pushed F; pushed later tells a parent added for its children from
            // a row that was picked itself.
            if (parent != lastParent) {
                groups.push_back(parent);
                pushed.push_back(parent);
                if (openGroups)
                    SetBadges(parent, Badges(parent) | kBadgeSelectedGroup);
                lastParent = parent;
            }
            groups.push_back(row);
        }
    }
    // 3. The loose rows under the root group.
    if (!loose.empty()) {
        items.push_back({m_Templates, Key("TemplatePreview.RootName", "Templates"), kGalleryGroup});
        for (wk::ReportRow* row : loose)
            if (TemplateRef n = nodeOf(row); n && n->m_Type != catalogue::kTemplateTypeFolder)
                items.push_back({n, Caption(row), std::uint8_t(Badges(row) | Favourite(n))});
        // A caption alone means that no loose row gave a tile, so the group is dropped.
        if (items.size() == 1)
            items.clear();
    }
    // 4. The groups, each with its templates.
    std::size_t nextPushed = 0;
    for (wk::ReportRow* row : groups) {
        TemplateRef n = nodeOf(row);
        bool opened = false;
        if (row->HasChildren()) {
            wk::DWORD_PTR badges = Badges(row);
            // A collapsed group with a selected child is opened, in the node as well as in the
            // row. Masking with ~7 clears bits 0x01, 0x02 and 0x04; 0x02 is kGalleryCollapsed,
            // which would otherwise reach the caption item pushed below and keep the group shut.
            if (openGroups && n && !n->m_PreviewExpanded && (badges & kBadgeSelectedGroup)) {
                n->m_PreviewExpanded = true;
                m_bModified = true;
                badges = (badges & ~wk::DWORD_PTR(7)) | kBadgeHasChildren;
                SetBadges(row, badges);
            }
            items.push_back(
                {n, GroupCaption(row),
                 std::uint8_t(((badges & ~kBadgeSelectedGroup) | kGalleryGroup) | Favourite(n))});
            opened = true;
        }
        // A parent that came in for its children yields its caption but no tile of its own, and
        // loses its mark here. One running index is enough because pushed lists these parents in
        // the same order as groups.
        if (nextPushed < pushed.size() && pushed[nextPushed] == row) {
            SetBadges(row, Badges(row) & ~kBadgeSelectedGroup);
            ++nextPushed;
        } else if (n && n->m_Type != catalogue::kTemplateTypeFolder) {
            // A template that has children of its own appears twice: as the caption of its group
            // and, right after it, as the "Default template" tile.
            items.push_back(
                {n, opened ? Key("TemplatePreview.DefName", "Default template") : Caption(row),
                 std::uint8_t((Badges(row) & ~(kBadgeHasChildren | kBadgeSelectedGroup)) |
                              Favourite(n))});
        }
    }
    return items;
}

std::vector<TGalleryItem> CTemplatesPane::BuildNodeGalleryItems(const TemplateRef& node) {
    wk::ReportControl* list = GetList();
    auto* link = node ? dynamic_cast<CTemplateRowLink*>(node->m_pRecord.Get()) : nullptr;
    if (!list || !link || !link->GetRecord())
        return {};
    wk::ReportRow* row = list->GetRows()->Find(link->GetRecord());
    if (!row) {
        // Its folders are closed: open them so that the row is listed.
        for (TemplateRef p = m_Templates ? m_Templates->FindParent(node.Get()) : TemplateRef();
             p && p != m_Templates; p = m_Templates->FindParent(p.Get()))
            if (auto* up = dynamic_cast<CTemplateRowLink*>(p->m_pRecord.Get());
                up && up->GetRecord())
                up->GetRecord()->SetExpanded(TRUE);
        // The rows are built again after the folders were opened, and the record is looked up a
        // second time; if it is still not listed, the result is empty.
        list->Populate();
        row = list->GetRows()->Find(link->GetRecord());
    }
    return row ? BuildSelectionGalleryItems(row, false) : std::vector<TGalleryItem>{};
}

// Leaves come first and sub-folders after them, depth first. The gallery puts tiles under the
// caption before them, so a leaf written after a sub-folder's caption would land in the wrong
// group. The top flag leaves out the "..." and is false for deeper levels.
void CTemplatesPane::AppendFolderNodes(std::vector<TGalleryItem>& items,
                                       catalogue::CEffectTemplate& folder, bool top) {
    const std::vector<TemplateRef> children = *folder.LockChildren();
    const std::string name = folder.GetLocalizedName(false);
    for (const TemplateRef& c : children)
        if (c->LockChildren()->empty() && c->m_Type != catalogue::kTemplateTypeFolder)
            items.push_back({c, c->GetLocalizedName(false),
                             std::uint8_t((c->m_User ? kGalleryUser : 0) | Favourite(c))});
    for (const TemplateRef& c : children)
        if (!c->LockChildren()->empty()) {
            // "Folder: sub-folder", with "..." when the folder has a parent of its own.
            const std::uint8_t flags = std::uint8_t((c->m_User ? kGalleryUser : 0) |
                                                    (c->m_PreviewExpanded ? 0 : kGalleryCollapsed));
            items.push_back({c, (top ? "" : "...") + name + ": " + c->GetLocalizedName(false),
                             std::uint8_t(flags | kGalleryGroup | Favourite(c))});
            if (c->m_Type != catalogue::kTemplateTypeFolder)
                items.push_back({c, Key("TemplatePreview.DefName", "Default template"),
                                 std::uint8_t((flags & kGalleryUser) | Favourite(c))});
            AppendFolderNodes(items, *c, false);
        }
}

// Walks the top-level rows and lets CollectRows gather what is below them. User templates standing
// loose at the top are held back and follow at the end under the root caption, whereas the
// selection list puts its loose rows first.
std::vector<TGalleryItem> CTemplatesPane::BuildCatalogueGalleryItems() {
    std::vector<TGalleryItem> items;
    wk::ReportControl* list = GetList();
    if (!list || !m_Templates)
        return items;
    std::vector<wk::ReportRow*> loose, groups;
    wk::ReportRows* rows = list->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i) {
        wk::ReportRow* row = rows->GetAt(i);
        // A row with a parent gets an empty reference and is skipped here, as its top-level row
        // accounts for it.
        TemplateRef n =
            row->GetParentRow() ? TemplateRef() : GetRowTemplate(m_Templates.Get(), row);
        if (!n)
            continue;
        // A folder closed in the list has no child rows: it is taken as it stands.
        const bool closed = row->GetChildRows().empty() && !n->LockChildren()->empty();
        if (n->m_User && !row->HasChildren() && !closed)
            loose.push_back(row);
        else if (closed)
            groups.push_back(row);
        else
            CollectRows(groups, row, false);
    }
    for (wk::ReportRow* row : groups) {
        TemplateRef n = GetRowTemplate(m_Templates.Get(), row);
        bool opened = false;
        // The second half of the test catches a folder closed in the list: it has nodes but no
        // child rows, and still needs its caption.
        if (row->HasChildren() ||
            (n && row->GetChildRows().empty() && !n->LockChildren()->empty())) {
            items.push_back(
                {n, GroupCaption(row), std::uint8_t(Badges(row) | kGalleryGroup | Favourite(n))});
            opened = true;
        }
        if (n && n->m_Type != catalogue::kTemplateTypeFolder)
            items.push_back(
                {n, opened ? Key("TemplatePreview.DefName", "Default template") : Caption(row),
                 std::uint8_t((Badges(row) & ~kBadgeHasChildren) | Favourite(n))});
        // A folder closed in the list has no child rows: its tiles come from its nodes.
        if (opened && n && row->GetChildRows().empty())
            AppendFolderNodes(items, *n, row->GetParentRow() == nullptr);
    }
    if (!loose.empty()) {
        items.push_back({m_Templates, Key("TemplatePreview.RootName", "Templates"), kGalleryGroup});
        for (wk::ReportRow* row : loose)
            if (TemplateRef n = GetRowTemplate(m_Templates.Get(), row);
                n && n->m_Type != catalogue::kTemplateTypeFolder)
                items.push_back({n, Caption(row), std::uint8_t(Badges(row) | Favourite(n))});
    }
    return items;
}

} // namespace qc::ui

/*
 * Builds report rows from a tree of CEffectTemplate nodes and finds the way back from a row to its
 * node. The three Add functions go through Fill, which hands each child to a builder; a builder
 * that returns null drops that child and everything below it. A record and its node are tied by a
 * CTemplateRowLink stored in the node's m_pRecord, and that tie is made and undone under the
 * catalogue mutex. The remaining functions update single cells, pick rows, copy filtered trees and
 * load the row icons.
 */
#include "ui/templates/TemplateRows.h"

#include "model/objectbase/ObjectFactory.h"
#include "platform/window/core/ReportModel.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {
namespace {

using catalogue::CEffectTemplate;

// Holds the one override shared by all callers. It is created on the first call and stays empty
// until a test is set.
std::function<bool(const CEffectTemplate&)>& FavouriteTest() {
    static std::function<bool(const CEffectTemplate&)> test;
    return test;
}

std::size_t ChildCount(CEffectTemplate& node) {
    return node.LockChildren()->size();
}

// Returns a copy of the list, so callers can build rows or recurse without keeping the handle from
// LockChildren, and a change to the node's list does not disturb their loop.
std::vector<catalogue::TemplateRef> Children(CEffectTemplate& node) {
    return *node.LockChildren();
}

bool IsTextEffectClass(int classId) {
    return classId >= 4000 && classId <= 4003;
}

// The walk of both subtree predicates: the own test, then every child's, stopping at a failure.
bool HiddenSubtree(CEffectTemplate& node, bool (*own)(const CEffectTemplate&)) {
    // True needs every node of the subtree to pass the own test, so a single visible descendant
    // keeps all its ancestors visible.
    if (!own(node))
        return false;
    auto children = node.LockChildren();
    for (const catalogue::TemplateRef& child : *children)
        if (!HiddenSubtree(*child, own))
            return false;
    return true;
}

// The node passed in gets no row itself; only its descendants do. Position -1 appends, which keeps
// the order of the children.
void Fill(CEffectTemplate& node, wk::ReportRecords* records, TemplateRowBuilder build) {
    for (const catalogue::TemplateRef& child : Children(node))
        if (CTemplateRecord* record = build(*child, records, -1))
            Fill(*child, record->GetChilds(), build);
}

// The order of the AddItem calls fixes the columns: state, name, type, favourite. It must agree
// with the kTemplateColumn constants used to look cells up. With null records the row joins no
// list, and placing it is up to the caller.
CTemplateRecord* MakeRecord(CEffectTemplate& node, wk::ReportRecords* records, int position) {
    auto* record = new CTemplateRecord(catalogue::TemplateRef(&node));
    auto* state = new wk::ReportItemIcon(node.GetStateIcon());
    if (const std::string tip = node.GetStateText(); !tip.empty())
        state->SetTooltip(tip);
    record->AddItem(state);
    auto* name = new wk::ReportItemText(node.GetName());
    // An explicit icon group wins; without one, an empty source uid selects the folder icon.
    name->SetIconIndex(node.m_IconGroup != -1     ? node.m_IconGroup
                       : node.m_SourceUid.empty() ? kTemplateIconFolder
                                                  : kTemplateIconTemplate);
    wk::DWORD_PTR badges = 0;
    if (ChildCount(node) > 0)
        badges |= kBadgeHasChildren;
    if (!node.m_PreviewExpanded)
        badges |= kBadgePreviewCollapsed;
    if (node.m_User)
        badges |= kBadgeUser;
    name->SetItemData(badges);
    record->AddItem(name);
    record->AddItem(new wk::ReportItemText(TemplateTypeText(node.m_ClassId)));
    record->AddItem(new wk::ReportItemText(IsTemplateFavourite(node) ? kFavouriteMarker : ""));
    record->SetExpanded(node.m_Expanded ? TRUE : FALSE);
    if (records) {
        // The new row goes directly after the given position: 4 inserts at index 5.
        if (position != -1)
            records->InsertAt(position + 1, record);
        else
            records->Add(record);
    }
    return record;
}

bool OwnFadeInHidden(const CEffectTemplate& n) {
    return n.m_Type == catalogue::kTemplateTypeTransition ? n.m_FadeIn == 0 : !n.m_Transition;
}

bool OwnTransitionHidden(const CEffectTemplate& n) {
    return n.m_Type != catalogue::kTemplateTypeTransition && !n.m_Transition;
}

} // namespace

// True means the cell was found, not that anything changed. Values are written only when they
// differ, and iconOnly leaves the tooltip as it is.
bool CTemplateRowLink::SetStateItem(std::int32_t icon, const std::string& text, bool iconOnly) {
    auto* cell = m_pRecord
                     ? dynamic_cast<wk::ReportItemIcon*>(m_pRecord->GetItem(kTemplateColumnState))
                     : nullptr;
    if (!cell)
        return false;
    if (cell->GetIconIndex() != icon)
        cell->SetIconIndex(icon);
    if (!iconOnly && cell->GetTooltip() != text)
        cell->SetTooltip(text);
    return true;
}

bool CTemplateRowLink::SetNameItem(const std::string& text) {
    auto* cell = m_pRecord
                     ? dynamic_cast<wk::ReportItemText*>(m_pRecord->GetItem(kTemplateColumnName))
                     : nullptr;
    if (!cell)
        return false;
    if (cell->GetValue() != text)
        cell->SetValue(text);
    return true;
}

// The result holds plain pointers that keep no reference, so use them only while the child rows
// exist. Children that are not template records, or have no link, are skipped.
std::vector<const MyMem::IBaseUnknown*> CTemplateRowLink::ChildRows() const {
    std::vector<const MyMem::IBaseUnknown*> rows;
    if (!m_pRecord || !m_pRecord->HasChildren())
        return rows;
    wk::ReportRecords* children = m_pRecord->GetChilds();
    for (int i = 0; i < children->GetCount(); ++i)
        if (auto* r = dynamic_cast<CTemplateRecord*>(children->GetAt(i)); r && r->GetLink())
            rows.push_back(r->GetLink());
    return rows;
}

CTemplateRecord::CTemplateRecord(catalogue::TemplateRef node) : m_pNode(std::move(node)) {
    catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
    if (m_pNode) {
        // A previous row of the node keeps its link, which no longer finds the node.
        m_pLink = new CTemplateRowLink(this);
        m_pNode->m_pRecord = MyMem::TRefPtr<MyMem::IBaseUnknown>(m_pLink);
    }
}

CTemplateRecord::~CTemplateRecord() {
    // The comparison matters when a newer row has taken over the node: destroying the older row
    // must not cut the newer link.
    catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
    // The node may outlive the row: its link then names nothing.
    if (m_pNode && m_pLink && m_pNode->m_pRecord.Get() == m_pLink) {
        m_pLink->Forget();
        m_pNode->m_pRecord = {};
    }
}

void SetTemplateFavouriteTest(std::function<bool(const CEffectTemplate&)> test) {
    FavouriteTest() = std::move(test);
}

// An override that has been set decides alone; the settings are asked only without one, and with
// neither the answer is false.
bool IsTemplateFavourite(const CEffectTemplate& node) {
    if (FavouriteTest())
        return FavouriteTest()(node);
    if (settings::CAppSettings* s = settings::GetAppSettingsPointer())
        return s->IsFavorite(node);
    return false;
}

// Class id -1 gives an empty text, and an id without a known name is shown as its number.
std::string TemplateTypeText(int classId) {
    if (classId == -1)
        return {};
    const char* name = FindObjectClassName(classId);
    return name ? name : std::to_string(classId);
}

CTemplateRecord* CreateTemplateRecord(CEffectTemplate& node, wk::ReportRecords* records,
                                      int position) {
    return MakeRecord(node, records, position);
}

CTemplateRecord* CreateFadeInTemplateRecord(CEffectTemplate& node, wk::ReportRecords* records,
                                            int position) {
    // A childless node is dropped only if it is a transition with m_FadeIn 0. Any other childless
    // node gets a row even where OwnFadeInHidden holds for it; that test counts only when a parent
    // with children is judged.
    if (ChildCount(node) == 0
            ? (node.m_Type == catalogue::kTemplateTypeTransition && node.m_FadeIn == 0)
            : IsHiddenInFadeInList(node))
        return nullptr;
    return MakeRecord(node, records, position);
}

CTemplateRecord* CreateTransitionTemplateRecord(CEffectTemplate& node, wk::ReportRecords* records,
                                                int position) {
    // Childless nodes are always shown here; only a parent whose whole subtree is hidden is
    // dropped.
    if (ChildCount(node) > 0 && IsHiddenInTransitionList(node))
        return nullptr;
    return MakeRecord(node, records, position);
}

void AddTemplateRecords(CEffectTemplate& node, wk::ReportRecords* records) {
    Fill(node, records, CreateTemplateRecord);
}

void AddFadeInTemplateRecords(CEffectTemplate& node, wk::ReportRecords* records) {
    Fill(node, records, CreateFadeInTemplateRecord);
}

void AddTransitionTemplateRecords(CEffectTemplate& node, wk::ReportRecords* records) {
    Fill(node, records, CreateTransitionTemplateRecord);
}

bool IsHiddenInFadeInList(CEffectTemplate& node) {
    return HiddenSubtree(node, OwnFadeInHidden);
}

bool IsHiddenInTransitionList(CEffectTemplate& node) {
    return HiddenSubtree(node, OwnTransitionHidden);
}

// Gives an empty reference when the root or row is null, or the row's record is no template record
// or has no link.
catalogue::TemplateRef GetRowTemplate(CEffectTemplate* root, const wk::ReportRow* row) {
    const auto* record = row ? dynamic_cast<const CTemplateRecord*>(row->GetRecord()) : nullptr;
    if (!root || !record || !record->GetLink())
        return {};
    return root->FindByRecord(record->GetLink());
}

// Lists a row, then its leaves, then descends into its folders. For R with leaf a, folder F
// holding b, and leaf c, the result is R, a, c, F, b; with noFolders it is a, c. A row without
// child rows adds nothing.
void CollectRows(std::vector<wk::ReportRow*>& out, wk::ReportRow* row, bool noFolders) {
    if (!row || row->GetChildRows().empty())
        return;
    bool leaf = false;
    for (wk::ReportRow* child : row->GetChildRows()) {
        // A child that reports children counts as a folder even while its child row list is empty.
        if (!child->GetChildRows().empty() || child->HasChildren())
            continue;
        if (!leaf && !noFolders)
            out.push_back(row);
        leaf = true;
        out.push_back(child);
    }
    if (!leaf) {
        if (noFolders)
            return;
        out.push_back(row);
    }
    if (noFolders)
        return;
    for (wk::ReportRow* child : row->GetChildRows())
        if (!child->GetChildRows().empty() || child->HasChildren())
            CollectRows(out, child, false);
}

void MarkFavouriteRow(CEffectTemplate& node, bool favourite) {
    auto* link = dynamic_cast<CTemplateRowLink*>(node.m_pRecord.Get());
    CTemplateRecord* record = link ? link->GetRecord() : nullptr;
    auto* cell = record
                     ? dynamic_cast<wk::ReportItemText*>(record->GetItem(kTemplateColumnFavourite))
                     : nullptr;
    if (!cell)
        return;
    std::string text = cell->GetValue();
    const std::string marker = kFavouriteMarker;
    if (favourite) {
        // The marker is added once at most, and other text in the cell is kept.
        if (text.find(marker) == std::string::npos)
            cell->SetValue(text + marker);
        return;
    }
    for (std::size_t at; (at = text.find(marker)) != std::string::npos;)
        text.erase(at, marker.size());
    cell->SetValue(text);
}

// Modes other than 1 and 2 return an empty function, which CopyFilteredTree takes as keeping
// everything.
std::function<bool(const CEffectTemplate&)> WizardCopyKeepTest(int mode) {
    if (mode != 1 && mode != 2)
        return {};
    return [mode](const CEffectTemplate& n) {
        if (mode == 2 && n.m_TextOff)
            return false;
        const bool childless = const_cast<CEffectTemplate&>(n).LockChildren()->empty();
        // Only childless nodes that are not transitions can be dropped here. With m_Transition
        // set, class 4001 is dropped and 4004 is kept.
        const bool dropped = n.m_Type != catalogue::kTemplateTypeTransition && childless &&
                             (!n.m_Transition || IsTextEffectClass(n.m_ClassId));
        return !dropped;
    };
}

void CopyFilteredTree(CEffectTemplate& target, CEffectTemplate& source,
                      const std::function<bool(const CEffectTemplate&)>& keep) {
    // Each level of the recursion takes this lock again, so the mutex must allow re-entry by the
    // same thread.
    catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
    for (const catalogue::TemplateRef& child : Children(source)) {
        catalogue::TemplateRef clone = child->Clone();
        if (!clone)
            continue;
        // Whatever children the clone brought along are removed, so that only those passing the
        // filter are added below.
        clone->LockChildren()->clear();
        clone->m_pRecord = {}; // the copy gets rows of its own
        CopyFilteredTree(*clone, *child, keep);
        // The test runs on the clone after its children were filtered. A folder that lost them all
        // is therefore judged as childless and may be dropped too.
        if (!keep || keep(*clone))
            target.AddChild(clone);
    }
}

// Returns how many pictures were loaded, 17 at most: five fixed ones and twelve busy frames. A
// picture that fails is left out of the count and does not stop the others.
int LoadTemplateRowIcons(wk::ImageManager* images) {
    if (!images)
        return 0;
    std::vector<std::pair<UINT, std::string>> pictures = {
        {UINT(kTemplateIconFolder), "TEMPLATE_ROW_FOLDER"},
        {UINT(kTemplateIconTemplate), "TEMPLATE_ROW_TEMPLATE"},
        {UINT(kTemplateIconTransitionGroup), "TEMPLATE_ROW_TRANSITION"},
        {UINT(kTemplateIconNeedsDownload), "TEMPLATE_STATE_DOWNLOAD"},
        {UINT(kTemplateIconUpdate), "TEMPLATE_STATE_UPDATE"},
    };
    // The busy frames follow the update state: 1102 to 1113.
    for (int frame = 0; frame < 12; ++frame)
        pictures.emplace_back(UINT(kTemplateIconUpdate + 1 + frame),
                              "TEMPLATE_STATE_BUSY_" + std::to_string(frame));
    int loaded = 0;
    for (const auto& [id, name] : pictures)
        if (AddSvgIconToImageManager(images, "SVG", name, id, 16, wk::ImageNormal))
            ++loaded;
    return loaded;
}

} // namespace qc::ui

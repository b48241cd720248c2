#pragma once
// The templates pane's rows: one report record per catalogue node, with the download state icon,
// the name (tree column, badge bits as item data), the object class name and the favourite marker.
// A record keeps a counted reference to its node; the node keeps a link object that names its
// record (what the selection tests and look-ups by record use). The three row builders decide
// which nodes get rows; the wizard copies keep only what their host can use.

#include <functional>
#include <string>
#include <vector>

#include "platform/window/core/ReportRecord.h"
#include "settings/catalogue/EffectTemplate.h"

namespace wk {
class ImageManager;
class ReportRow;
} // namespace wk

namespace qc::ui {

// Column items, in order.
enum TemplateColumn {
    kTemplateColumnState = 0,
    kTemplateColumnName,
    kTemplateColumnType,
    kTemplateColumnFavourite,
    kTemplateColumnCount
};
// The marker a favourite row carries in its last column (a word of its own for the filter).
inline constexpr const char* kFavouriteMarker = "\t__favorite__";
// Icons of the name cell without an icon group: no source uid / with one.
constexpr int kTemplateIconFolder = 1000, kTemplateIconTemplate = 1001;
// A transition whose last object holds objects.
constexpr int kTemplateIconTransitionGroup = 1005;
// Download states of the state cell, then the twelve frames of a busy row.
constexpr int kTemplateIconNeedsDownload = 1100, kTemplateIconUpdate = 1101;
// Badge bits of the name item's data.
constexpr wk::DWORD_PTR kBadgeHasChildren = 0x01, kBadgePreviewCollapsed = 0x02, kBadgeUser = 0x80;

class CTemplateRecord;

// What a node keeps of its row: the record it names (not owned; the record owns the node).
class CTemplateRowLink : public catalogue::ITemplateRow {
public:
    explicit CTemplateRowLink(CTemplateRecord* record) : m_pRecord(record) {}
    CTemplateRecord* GetRecord() const { return m_pRecord; }
    void Forget() { m_pRecord = nullptr; }
    // The node's refreshes of its row (state cell, name cell, child rows).
    bool SetStateItem(std::int32_t icon, const std::string& text, bool iconOnly) override;
    bool SetNameItem(const std::string& text) override;
    std::vector<const MyMem::IBaseUnknown*> ChildRows() const override;

private:
    CTemplateRecord* m_pRecord;
};

class CTemplateRecord : public wk::ReportRecord {
public:
    explicit CTemplateRecord(catalogue::TemplateRef node);
    ~CTemplateRecord() override;
    const char* GetRuntimeClassName() const override { return "CTemplateRecord"; }
    const catalogue::TemplateRef& GetNode() const { return m_pNode; }
    CTemplateRowLink* GetLink() const { return m_pLink; }

private:
    catalogue::TemplateRef m_pNode;
    CTemplateRowLink* m_pLink = nullptr; // owned by the node
};

// Whether a node is a favourite (the settings' list by default; tests give their own).
void SetTemplateFavouriteTest(std::function<bool(const catalogue::CEffectTemplate&)> test);
bool IsTemplateFavourite(const catalogue::CEffectTemplate& node);
// The type cell's text: empty for class -1, else the class name.
std::string TemplateTypeText(int classId);

// The builders: a new record bound to the node (null: the node gets no row), inserted into the
// collection (when given) after `position`, or appended when it is -1.
using TemplateRowBuilder = CTemplateRecord* (*)(catalogue::CEffectTemplate&, wk::ReportRecords*,
                                                int);
CTemplateRecord* CreateTemplateRecord(catalogue::CEffectTemplate& node, wk::ReportRecords* records,
                                      int position);
CTemplateRecord* CreateFadeInTemplateRecord(catalogue::CEffectTemplate& node,
                                            wk::ReportRecords* records, int position);
CTemplateRecord* CreateTransitionTemplateRecord(catalogue::CEffectTemplate& node,
                                                wk::ReportRecords* records, int position);
// The fillers: a row for each child of the node (in order), and below it the child's rows.
void AddTemplateRecords(catalogue::CEffectTemplate& node, wk::ReportRecords* records);
void AddFadeInTemplateRecords(catalogue::CEffectTemplate& node, wk::ReportRecords* records);
void AddTransitionTemplateRecords(catalogue::CEffectTemplate& node, wk::ReportRecords* records);
bool IsHiddenInFadeInList(catalogue::CEffectTemplate& node);
bool IsHiddenInTransitionList(catalogue::CEffectTemplate& node);

// The node of a row, when it belongs to the catalogue under `root`.
catalogue::TemplateRef GetRowTemplate(catalogue::CEffectTemplate* root, const wk::ReportRow* row);
// Appends the rows under a row: each folder before its leaves (unless noFolders), then its
// sub-folders depth first.
void CollectRows(std::vector<wk::ReportRow*>& out, wk::ReportRow* row, bool noFolders);

// Puts the rows' pictures (folder, template, transition, download states, busy frames) into a
// list's image set under their icon ids; the number of pictures found.
int LoadTemplateRowIcons(wk::ImageManager* images);

// Sets or clears the favourite marker in the node's row (when it has one).
void MarkFavouriteRow(catalogue::CEffectTemplate& node, bool favourite);

// The keep test of a wizard copy (mode 1: file wizard, 2: text to movement); null for other modes.
std::function<bool(const catalogue::CEffectTemplate&)> WizardCopyKeepTest(int mode);
// Clones each child of `source` into `target` (with its kept subtree) when `keep` accepts it.
void CopyFilteredTree(catalogue::CEffectTemplate& target, catalogue::CEffectTemplate& source,
                      const std::function<bool(const catalogue::CEffectTemplate&)>& keep);

} // namespace qc::ui

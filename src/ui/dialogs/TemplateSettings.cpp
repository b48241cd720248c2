/*
 * Runs the dialog that chooses which objects of a scene take part in its template and how many of
 * each are allowed. A tree with check boxes lists the objects, and a property grid shows the
 * settings of the selected one. Both edit m_Records, a working copy taken from the scene when the
 * window opens and written back on OK. A tick in either place goes through SetListed, which
 * updates the records first and then the tree and the grid from them.
 */
#include "ui/dialogs/TemplateSettings.h"

#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayersCollection.h"
#include "platform/window/core/PropertyGridItems.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/ReportHelpers.h"

namespace qc::ui {

namespace {
// kGrid names the placeholder label in the template and later the property grid that replaces it.
constexpr UINT kTree = 2002, kGrid = 2347;
constexpr int kSpriteClass = 1, kImageClass = 31, kTextClass = 36;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Template objects";
    t.size = SIZE{320, 200};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    t.items = {
        dlg::Item(kTree, wk::kTreeViewClass, RECT{7, 7, 158, 172},
                  wk::WS_BORDER | wk::TVS_CHECKBOXES),
        dlg::Label(kGrid, "", RECT{162, 7, 313, 172}),
        dlg::Button(wk::IDOK, "OK", RECT{206, 179, 256, 193}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{263, 179, 313, 193}),
    };
    return t;
}

// The caption, description and tooltip of a grid item from a string of three lines, when the
// language has it.
void SetTexts(wk::PGItem* item, UINT id) {
    const std::string text = dlg::Str(id);
    if (text.empty())
        return;
    std::vector<std::string> parts;
    size_t at = 0;
    // The loop stores each piece that ends in a line break and the line after it adds the rest, so
    // parts has at least one element and parts[0] exists even for a single line.
    for (size_t br; (br = text.find('\n', at)) != std::string::npos; at = br + 1)
        parts.push_back(text.substr(at, br - at));
    parts.push_back(text.substr(at));
    // An empty first line keeps the caption the item was created with.
    if (!parts[0].empty())
        item->SetCaption(parts[0]);
    if (parts.size() > 1)
        item->SetDescription(parts[1]);
    if (parts.size() > 2)
        item->SetTooltip(parts[2]);
}
} // namespace

// Answers false for null, so the result of a lookup by id can be passed straight in.
bool CTemplateSettings::TakesPart(const CBaseObject* object) {
    if (!object)
        return false;
    const int id = object->GetClassId();
    return id == kSpriteClass || id == kImageClass || id == kTextClass;
}

WK_BEGIN_MESSAGE_MAP(CTemplateSettings, wk::Dialog)
WK_ON_NOTIFY(wk::TVN_SELCHANGED, kTree, OnTreeSelChanged)
WK_ON_NOTIFY(wk::TVN_ITEMCHECKED, kTree, OnTreeChecked)
WK_ON_MESSAGE(wk::XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
WK_END_MESSAGE_MAP()

CTemplateSettings::CTemplateSettings(wk::Wnd* parent) : wk::Dialog(IDD_TEMPLATE_SETTINGS, parent) {
    // The layout is built in code, so it must be known under its id before the window is created.
    dlg::EnsureTemplate(IDD_TEMPLATE_SETTINGS, MakeTemplate);
}

BOOL CTemplateSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    SetResize(kTree, 0, 0, 0.5, 1);
    SetResize(kGrid, 0.5, 0, 1, 1);
    SetResize(wk::IDOK, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kTree, m_Tree);
    // The placeholder becomes the program's property grid.
    RECT r{};
    // The rectangle has to be read before the label is destroyed, and the label goes first so that
    // the grid can take over its id.
    if (wk::Wnd* placeholder = GetDlgItem(kGrid)) {
        r = placeholder->GetRectInParent();
        placeholder->DestroyWindow();
    }
    m_Grid.Create(r, this, kGrid);
    m_Grid.ShowToolBar(false);
    m_Grid.ShowHelp(false);
    m_Grid.SetViewDivider(0.6);
    ApplyPropertyGridStyle(&m_Grid);

    CObjectsContainer* container = m_pScene ? m_pScene->GetContainer() : nullptr;
    // Records whose object is gone or is of another class are left out, so OK also removes them
    // from the scene. This must come before AddLevel, which sets the ticks from m_Records.
    if (m_pScene && container)
        for (const Record& record : m_pScene->TemplateObjects())
            if (TakesPart(container->GetObjectByID(record.id)))
                m_Records.push_back(record);
    // Keeps OnTreeSelChanged quiet while the tree is filled and the root is selected;
    // ShowObject(-1) then sets up the grid once.
    m_bFilling = true;
    m_Tree.SetRedraw(FALSE);
    const wk::HTREEITEM root = m_Tree.InsertItem(dlg::Str(28200, "Scene"));
    // -1 marks the root as no object; the handlers test for a negative id.
    m_Tree.SetItemData(root, LPARAM(-1));
    if (container)
        AddLevel(container->GetLayersCollection()->GetObjects(), root);
    m_Tree.Expand(root, true);
    m_Tree.SetRedraw(TRUE);
    m_Tree.SelectItem(root);
    m_bFilling = false;
    ShowObject(-1);
    return TRUE;
}

// Adds one level in order of start time and calls itself for the children. An object that takes no
// part is skipped together with everything below it. The stable sort keeps objects with equal
// start times in the order they came in.
void CTemplateSettings::AddLevel(const std::vector<CBaseObject*>& objects, wk::HTREEITEM parent) {
    std::vector<CBaseObject*> listed;
    for (CBaseObject* o : objects)
        if (TakesPart(o))
            listed.push_back(o);
    std::stable_sort(listed.begin(), listed.end(), [](const CBaseObject* a, const CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    for (CBaseObject* o : listed) {
        const wk::HTREEITEM item = m_Tree.InsertItem(o->GetTypeAndName(), parent);
        m_Tree.SetItemData(item, LPARAM(o->GetObjectId()));
        m_Tree.SetCheck(item, Find(o->GetObjectId()) != nullptr);
        AddLevel(o->GetChildren().GetObjects(), item);
        m_Tree.Expand(item, true);
    }
}

// Searches the tree control's nodes for the id. The test for a negative id keeps the root from
// being found as an object; 0 means no item.
wk::HTREEITEM CTemplateSettings::FindItem(int objectId) const {
    auto* s = wk::GetControlState<wk::TreeState>(m_Tree.m_hWnd);
    if (!s)
        return 0;
    for (const auto& [item, node] : s->nodes)
        if (int(node.data) == objectId && objectId >= 0)
            return item;
    return 0;
}

// The pointer goes into m_Records and is valid until a record is added or removed.
CTemplateSettings::Record* CTemplateSettings::Find(int objectId) {
    for (Record& r : m_Records)
        if (r.id == objectId)
            return &r;
    return nullptr;
}

// Calling this again with the same state changes no record, so the tree and the grid may both
// report one change. Removing a record discards its maximum: an object unticked at 5 and ticked
// again starts at 0.
void CTemplateSettings::SetListed(int objectId, bool listed) {
    if (listed && !Find(objectId))
        m_Records.push_back(Record{objectId, 0});
    else if (!listed)
        std::erase_if(m_Records, [&](const Record& r) { return r.id == objectId; });
    if (const wk::HTREEITEM item = FindItem(objectId))
        m_Tree.SetCheck(item, listed);
    // Rebuilds the grid, so a caller must not use its old item pointers afterwards.
    if (m_nShownObject == objectId)
        ShowObject(objectId);
}

void CTemplateSettings::ShowObject(int objectId) {
    m_nShownObject = objectId;
    m_Grid.ResetContent();
    // Cleared together with the grid's content, so OnGridNotify cannot match an item of the object
    // shown before.
    m_pCheckItem = m_pMaxItem = nullptr;
    wk::PGItem* category = m_Grid.AddCategory(dlg::Str(20305, "Settings"));
    CObjectsContainer* container = m_pScene ? m_pScene->GetContainer() : nullptr;
    CBaseObject* object = container && objectId >= 0 ? container->GetObjectByID(objectId) : nullptr;
    if (object) {
        const Record* record = Find(objectId);
        const bool sprite = object->GetClassId() == kSpriteClass;
        m_pCheckItem = category->AddChildItem(new wk::PGItemBool(
            sprite ? "Repeat sprite in wizard" : "Replace object in wizard", record != nullptr));
        SetTexts(m_pCheckItem, sprite ? 28201 : 28202);
        m_pMaxItem = category->AddChildItem(
            new wk::PGItemNumber("Max number of objects", record ? record->max : 0));
        SetTexts(m_pMaxItem, 28203);
        // Without a record there is nowhere to keep a maximum, so the field opens for editing once
        // the object is listed.
        m_pMaxItem->SetReadOnly(record == nullptr);
    }
    category->Expand();
}

void CTemplateSettings::OnTreeSelChanged(wk::NMHDR*, LRESULT*) {
    if (m_bFilling)
        return;
    const wk::HTREEITEM item = m_Tree.GetSelectedItem();
    ShowObject(item ? int(m_Tree.GetItemData(item)) : -1);
}

void CTemplateSettings::OnTreeChecked(wk::NMHDR* hdr, LRESULT*) {
    const auto* nm = reinterpret_cast<const wk::NMTREEVIEW*>(hdr);
    const int objectId = int(m_Tree.GetItemData(nm->itemNew));
    if (objectId < 0) {
        m_Tree.SetCheck(nm->itemNew, FALSE); // the scene's root takes no part
        return;
    }
    SetListed(objectId, nm->action != 0);
}

LRESULT CTemplateSettings::OnGridNotify(WPARAM code, LPARAM l) {
    if (int(code) != wk::XTP_PGN_ITEMVALUE_CHANGED || m_nShownObject < 0)
        return 0;
    auto* item = reinterpret_cast<wk::PGItem*>(l);
    if (item && item == m_pCheckItem) {
        // Switches by whether a record exists, not by the value of the item: a listed object is
        // removed, an unlisted one added.
        SetListed(m_nShownObject, Find(m_nShownObject) == nullptr);
    } else if (item && item == m_pMaxItem) {
        auto* number = static_cast<wk::PGItemNumber*>(item);
        // A number outside 0..kMaxTemplateObjects is pulled to the nearer end and written back, so
        // the grid shows what the record stores.
        const long value = std::clamp<long>(number->GetNumber(), 0, kMaxTemplateObjects);
        if (value != number->GetNumber())
            number->SetNumber(value);
        if (Record* record = Find(m_nShownObject))
            record->max = int(value);
    }
    return 0;
}

// Replaces the scene's whole list, also with an empty one. Until then the scene is untouched, so
// Cancel has nothing to undo.
void CTemplateSettings::OnOK() {
    if (m_pScene)
        m_pScene->TemplateObjects() = m_Records;
    EndDialog(wk::IDOK);
}

} // namespace qc::ui

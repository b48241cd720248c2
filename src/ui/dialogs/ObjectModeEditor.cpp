// Object mode of the object editor: a copy of an image or video object with its effects; the
// explorer lists the copy and its effects, effects are added from the two effect menus, removed,
// removed all (after a question) and moved among their siblings.

#include <algorithm>

#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "platform/win/Text.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/CroppingEditorDlg.h"
#include "ui/dialogs/ObjectEditorEffects.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

constexpr DWORD kModeQuestionYesNo = 0x506;
constexpr UINT kMoveCommands[] = {ID_LAYOUT_UP, ID_LAYOUT_DOWN, ID_LAYOUT_FRONT, ID_LAYOUT_BOTTOM};

std::string RowText(const CBaseObject& o) {
    return text::Format("%s: %s", o.GetType().c_str(), o.GetName().c_str());
}

} // namespace

CBaseObject* CCroppingPane::DetachCopy() {
    if (!m_pCopy)
        return nullptr;
    m_pCopy->AddRef();
    return m_pCopy;
}

CBaseObject* CCroppingEditor::TakeEditedCopy() {
    return m_pPane->m_hWnd || m_pPane->GetEditedCopy() ? m_pPane->DetachCopy() : nullptr;
}

std::vector<CBaseObject*> CCroppingEditor::Effects() const {
    std::vector<CBaseObject*> out;
    CBaseObject* copy = m_pPane->GetEditedCopy();
    if (!copy)
        return out;
    for (CBaseObject* child : copy->GetChildren().GetObjects())
        if (child && child->HasKindFlag(kObjEffect) && !dynamic_cast<CLayerObject*>(child))
            out.push_back(child);
    return out;
}

void CCroppingEditor::InitObjectMode() {
    m_FrameList.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_BORDER | wk::LVS_REPORT |
                           0x4000 /* no header */ | wk::LVS_SINGLESEL,
                       RECT{0, 0, 200, 200}, this, kFrameList);
    m_FrameList.InsertColumn(0, "", wk::LVCFMT_LEFT, 800);
    struct ButtonText {
        UINT id;
        std::string text;
    };
    const ButtonText buttons[] = {
        {kVideoEffects, GetMenuItemCaption(22071, 0, wk::MF_BYPOSITION, "Video effects")},
        {kAudioEffects, GetMenuItemCaption(22072, 0, wk::MF_BYPOSITION, "Audio effects")},
        {kRemoveEffect, GetMenuItemCaption(255, 7152, wk::MF_BYCOMMAND, "Remove effect")},
        {kRemoveAllEffects, GetMenuItemCaption(255, 7153, wk::MF_BYCOMMAND, "Remove all effects")},
        {ID_LAYOUT_UP, dlg::Str(ID_LAYOUT_UP, "Up")},
        {ID_LAYOUT_DOWN, dlg::Str(ID_LAYOUT_DOWN, "Down")},
        {ID_LAYOUT_FRONT, dlg::Str(ID_LAYOUT_FRONT, "To top")},
        {ID_LAYOUT_BOTTOM, dlg::Str(ID_LAYOUT_BOTTOM, "To bottom")},
    };
    for (std::size_t i = 0; i < m_EffectButtons.size(); ++i)
        m_EffectButtons[i].Create(buttons[i].text, wk::WS_CHILD | wk::WS_VISIBLE,
                                  RECT{0, 0, 60, 20}, this, buttons[i].id);
    RefreshObjectList(nullptr);
}

void CCroppingEditor::RefreshObjectList(CBaseObject* select) {
    if (!m_FrameList.m_hWnd)
        return;
    m_FrameList.DeleteAllItems();
    m_RowEffects.clear();
    CBaseObject* copy = m_pPane->GetEditedCopy();
    if (!copy)
        return;
    m_FrameList.InsertItem(0, RowText(*copy));
    m_RowEffects.push_back(nullptr);
    m_FrameList.InsertItem(1, "    " + dlg::Key("FileWizard.AddEffect", "Add effect"));
    m_RowEffects.push_back(nullptr);
    int selectRow = -1;
    for (CBaseObject* e : Effects()) {
        const int row = int(m_RowEffects.size());
        m_FrameList.InsertItem(row, "        " + RowText(*e));
        m_RowEffects.push_back(e);
        if (e == select)
            selectRow = row;
    }
    if (selectRow >= 0)
        SelectObjectRow(selectRow);
    for (UINT id : {kRemoveEffect, ID_LAYOUT_UP, ID_LAYOUT_DOWN, ID_LAYOUT_FRONT, ID_LAYOUT_BOTTOM})
        dlg::Enable(*this, id, IsObjectModeCommandEnabled(id));
}

std::vector<std::string> CCroppingEditor::GetObjectRows() const {
    return GetFrameRows();
}

CBaseObject* CCroppingEditor::GetRowEffect(int row) const {
    return row >= 0 && row < int(m_RowEffects.size()) ? m_RowEffects[std::size_t(row)] : nullptr;
}

void CCroppingEditor::SelectObjectRow(int row) {
    SelectFrameRows({row});
    RefreshPropertyGrid();
    for (UINT id : {kRemoveEffect, ID_LAYOUT_UP, ID_LAYOUT_DOWN, ID_LAYOUT_FRONT, ID_LAYOUT_BOTTOM})
        dlg::Enable(*this, id, IsObjectModeCommandEnabled(id));
}

CBaseObject* CCroppingEditor::SelectedEffect() const {
    return m_FrameList.m_hWnd ? GetRowEffect(m_FrameList.GetNextSelected(-1)) : nullptr;
}

bool CCroppingEditor::IsObjectModeCommandEnabled(UINT command) const {
    if (command == kRemoveAllEffects || IsHandledEffectCommand(command))
        return true;
    if (IsDisabledEffectCommand(command))
        return false;
    return SelectedEffect() != nullptr;
}

bool CCroppingEditor::OnObjectModeCommand(UINT command) {
    CBaseObject* copy = m_pPane->GetEditedCopy();
    CObjectsContainer* container = m_pPane->GetContainer();
    if (m_nMode != 1 || !copy || !container || !IsObjectModeCommandEnabled(command))
        return false;
    if (IsHandledEffectCommand(command)) {
        const std::optional<EffectCommand> row = FindEffectCommand(command);
        if (!row)
            return true; // handled, does nothing (for example "Color grading")
        CBaseObject* effect = CObjectFactory::Instance().Create(row->classId);
        if (!effect)
            return true;
        const EffectTiming t = PlaceNewEffect(row->placement, effect->HasKindFlag(kObjAudioEffect),
                                              copy->GetDuration(), m_pPane->GetFrameRate());
        effect->SetCreationLinks(t.linkStart, t.linkEnd);
        effect->SetStartAndDuration(t.start, t.duration, false);
        if (container->AttachEffect(copy, effect, -1) < 0) {
            effect->Release();
            return false;
        }
        effect->Release();
        copy->InvalidateCache();
        RefreshObjectList(effect);
        RefreshPropertyGrid();
        m_pPane->GetView().GetEditor().Repaint();
        return true;
    }
    CBaseObject* effect = SelectedEffect();
    if (command == kRemoveAllEffects || command == kRemoveEffect) {
        ReleaseGridItems();
        m_pShown = nullptr;
    }
    if (command == kRemoveAllEffects) {
        if (MessageBoxId(24057, kModeQuestionYesNo, this) != wk::IDYES)
            return false;
        const std::vector<CBaseObject*> all = Effects();
        container->RemoveObjects(all);
        effect = nullptr;
    } else if (command == kRemoveEffect) {
        container->RemoveObjects({effect});
        effect = nullptr;
    } else if (command == ID_LAYOUT_UP) {
        container->Up(effect);
    } else if (command == ID_LAYOUT_DOWN) {
        container->Down(effect);
    } else if (command == ID_LAYOUT_FRONT) {
        container->Front(effect);
    } else if (command == ID_LAYOUT_BOTTOM) {
        container->Bottom(effect);
    } else {
        return false;
    }
    // The layer entries stay behind the effects.
    auto& children = copy->GetChildren().GetObjects();
    std::stable_partition(children.begin(), children.end(),
                          [](CBaseObject* c) { return !dynamic_cast<CLayerObject*>(c); });
    container->RebuildFlatList();
    copy->InvalidateCache();
    RefreshObjectList(effect);
    RefreshPropertyGrid();
    m_pPane->GetView().GetEditor().Repaint();
    return true;
}

namespace {

// Removes the item of a command wherever it is in the menu's tree.
void DeleteCommand(wk::Menu& menu, UINT command) {
    menu.DeleteMenu(command, wk::MF_BYCOMMAND);
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        if (wk::Menu* sub = menu.GetSubMenu(i))
            DeleteCommand(*sub, command);
}

// Greys the items of the disabled ranges (the transitions and the like).
void GreyDisabled(wk::Menu& menu) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (wk::Menu* sub = menu.GetSubMenu(i)) {
            GreyDisabled(*sub);
            continue;
        }
        const UINT id = menu.GetMenuItemID(i);
        if (id && IsDisabledEffectCommand(id))
            menu.EnableMenuItem(UINT(i), wk::MF_BYPOSITION | wk::MF_GRAYED);
    }
}

} // namespace

void CCroppingEditor::ShowObjectContextMenu() {
    wk::Menu menu;
    auto addEffects = [&](UINT resource, UINT without, const char* fallback) {
        std::optional<wk::Menu> effects = LoadMenuResource(resource);
        wk::Menu* popup = effects ? effects->GetSubMenu(0) : nullptr;
        if (!popup)
            return;
        DeleteCommand(*popup, without);
        GreyDisabled(*popup);
        menu.AppendPopup(GetMenuItemCaption(resource, 0, wk::MF_BYPOSITION, fallback), *popup);
    };
    addEffects(22071, 35090, "Video effects");
    addEffects(22072, 35504, "Audio effects");
    const UINT effectFlags = SelectedEffect() ? 0u : wk::MF_GRAYED;
    menu.AppendMenu(wk::MF_STRING | effectFlags, kRemoveEffect,
                    GetMenuItemCaption(255, 7152, wk::MF_BYCOMMAND, "Remove effect"));
    menu.AppendMenu(wk::MF_STRING, kRemoveAllEffects,
                    GetMenuItemCaption(255, 7153, wk::MF_BYCOMMAND, "Remove all effects"));
    menu.AppendMenu(wk::MF_SEPARATOR);
    for (UINT id : kMoveCommands)
        menu.AppendMenu(wk::MF_STRING | effectFlags, id, dlg::Str(id));
    POINT at{};
    wk::GetCursorPos(&at);
    const UINT command =
        UINT(menu.TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, at.x, at.y, this));
    if (command)
        OnObjectModeCommand(command);
}

void CCroppingEditor::OnEffectMenuButton(UINT id) {
    const UINT command = dlg::PopupMenuUnder(id == kVideoEffects ? 22071 : 22072, *this, id);
    if (command)
        OnObjectModeCommand(command);
}

} // namespace qc::ui

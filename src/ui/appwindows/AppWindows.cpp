/*
 * Makes the windows and icon lists that the settings object asks for and returns them as interface
 * handles. When such a handle comes back in, a dynamic_cast recovers the concrete class, and a
 * handle of another class gives null or is ignored. The scene and popup slots also register
 * program-wide objects when constructed and withdraw them when destroyed, so the lifetime of the
 * handle governs those objects. The main-window factory has to be installed before
 * CreateMainWindow is called.
 */
#include "ui/appwindows/AppWindows.h"

#include <algorithm>

#include "platform/window/core/App.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/Wnd.h"
#include "ui/scene/SceneDlg.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {

using settings::AppWindowRole;
using settings::IAppWindow;

void CAppImageList::AddStrip(const gfx::Image& strip) {
    // A side of zero or less would keep the loop below from advancing.
    if (m_iconSide <= 0 || strip.Height() < m_iconSide)
        return;
    // With a side of 16, a strip 40 wide and 20 high gives icons at x 0 and 16; the last 8 columns
    // and the bottom 4 rows are left out.
    for (int x = 0; x + m_iconSide <= strip.Width(); x += m_iconSide) {
        gfx::Image icon;
        if (!icon.Create(m_iconSide, m_iconSide))
            return;
        // Pixels take 4 bytes, so column x starts x * 4 bytes into the row.
        for (int y = 0; y < m_iconSide; ++y)
            std::copy_n(strip.Row(y) + std::size_t(x) * 4, std::size_t(m_iconSide) * 4,
                        icon.Row(y));
        m_icons.push_back(std::move(icon));
    }
}

base::IModalWindow* CAppWindows::GetModalWindow(IAppWindow* mainWindow) {
    auto* slot = dynamic_cast<CMainWindowSlot*>(mainWindow);
    return slot ? slot->GetModalWindow() : nullptr;
}

// Uses find rather than the index operator, so asking for an unrecorded role adds no entry.
IAppWindow* CAppWindows::GetRecorded(AppWindowRole role) const {
    auto it = m_editorContext.find(role);
    return it == m_editorContext.end() ? nullptr : it->second;
}

UINT CAppWindows::RegisterClipboardFormat(const std::string& name) {
    return wk::RegisterClipboardFormat(name);
}

COLORREF CAppWindows::GetSystemColor(settings::SystemColor color) {
    switch (color) {
    case settings::SystemColor::ButtonText:
        return wk::GetSysColor(wk::COLOR_BTNTEXT);
    case settings::SystemColor::GrayText:
        return wk::GetSysColor(wk::COLOR_GRAYTEXT);
    case settings::SystemColor::ButtonFace:
        // Leaves the switch for the return below, which also serves any value not listed.
        break;
    }
    return wk::GetSysColor(wk::COLOR_BTNFACE);
}

int CAppWindows::GetScreenDpi() {
    return wk::Dpi().x;
}

std::unique_ptr<settings::IAppImageList>
CAppWindows::CreateImageList(const gfx::Image* strip, int iconSize, int initialCount, int grow) {
    auto list = std::make_unique<CAppImageList>(iconSize, initialCount, grow);
    if (strip)
        list->AddStrip(*strip);
    return list;
}

// Gives null both when no factory is installed and when the factory returns nothing, so a slot
// made here always holds a window.
std::unique_ptr<IAppWindow> CAppWindows::CreateMainWindow() {
    std::unique_ptr<base::IModalWindow> window =
        m_mainWindowFactory ? m_mainWindowFactory() : nullptr;
    if (!window)
        return nullptr;
    return std::make_unique<CMainWindowSlot>(std::move(window));
}

std::unique_ptr<IAppWindow> CAppWindows::CreateEditorPage() {
    auto page = std::make_unique<CPlaceholderWindow>("editor page");
    page->m_Theming = true;
    return page;
}

// The scene window is given pointers to two members of this slot, so it must not outlive the slot;
// the destructor sees to that. Template insertion is installed even when no scene window was made.
CSceneWindowSlot::CSceneWindowSlot() {
    if (CSceneDlg* dlg = CreateSceneDlg(&m_Link))
        dlg->SetAddDialogs(&m_Dialogs);
    InstallTemplateInsertion();
}

// Members are destroyed after this body, so the link and the dialogs still exist while Done and
// the destruction run. The window is looked up again because it may already be gone.
CSceneWindowSlot::~CSceneWindowSlot() {
    if (CSceneDlg* dlg = GetSceneDlg())
        dlg->Done();
    DestroySceneDlg();
}

std::unique_ptr<IAppWindow> CAppWindows::CreateSceneWindow() {
    return std::make_unique<CSceneWindowSlot>();
}

std::unique_ptr<IAppWindow> CAppWindows::CreateTimeLineManager(int index) {
    // Index 0 the timeline, 1 the key editor; each becomes a window when its pane hosts it.
    return std::make_unique<qc::timeline::CTimeLineManager>(index == 0);
}

// The timeline manager is linked to itself and to the key editor, and the key editor back to the
// timeline. Either handle may be null or of another class; the remaining manager then receives
// null for its partner.
void CAppWindows::LinkTimeLineManagers(IAppWindow* timeline, IAppWindow* keyEditor) {
    auto* first = dynamic_cast<qc::timeline::CTimeLineManager*>(timeline);
    auto* second = dynamic_cast<qc::timeline::CTimeLineManager*>(keyEditor);
    if (first) {
        first->SetTimeLineManager(first);
        first->SetKeyEditorManager(second);
    }
    if (second)
        second->SetTimeLineManager(first);
}

std::unique_ptr<IAppWindow> CAppWindows::CreateConverterWindow(IAppWindow* owner,
                                                               profiles::IProfileStore* store) {
    auto converter = std::make_unique<CConverterWindowSlot>();
    converter->m_Owner = owner;
    converter->m_Profiles = store;
    converter->m_Resizable = true;
    return converter;
}

// Looked up on each call instead of being stored, because the export window may be made after this
// slot.
editor::IEditorWindow* CConverterWindowSlot::GetWindow() const {
    return editor::GetEditorContext().Converter;
}

void CAppWindows::SetConverterProfiles(IAppWindow* converter, profiles::IProfileStore* store) {
    if (auto* slot = dynamic_cast<CConverterWindowSlot*>(converter))
        slot->m_Profiles = store;
}

CPopupHandlerSlot::CPopupHandlerSlot() {
    SetPopupHandler(&m_Handler);
    InstallPopupPresenter();
}

// When a new slot is assigned over an old one, the new one is constructed and registered first and
// the old one destroyed afterwards. Clearing without the comparison would remove the new handler.
CPopupHandlerSlot::~CPopupHandlerSlot() {
    // A handler made to replace this one is already the program's.
    if (GetPopupHandler() == &m_Handler)
        SetPopupHandler(nullptr);
}

std::unique_ptr<IAppWindow> CAppWindows::CreatePopupHandler() {
    return std::make_unique<CPopupHandlerSlot>();
}

std::unique_ptr<IAppWindow> CAppWindows::CreateMouseHostWindow() {
    auto host = std::make_unique<CMouseHostSlot>();
    // The window is created before the slot is handed out; on failure the slot is freed and the
    // caller gets null.
    if (!host->GetWindow().Create())
        return nullptr;
    return host;
}

bool CAppWindows::GetFileTypeIcon(const std::string& extension, int side, gfx::Image& icon) {
    wk::App* app = wk::App::Get();
    wk::Backend* backend = app ? app->GetBackend() : nullptr;
    // Without an application or a backend this is false and the icon is left as it was.
    return backend && backend->GetFileTypeIcon(extension, side, icon);
}

// The map holds plain pointers and owns nothing, so a role has to be cleared with null before its
// window is destroyed if it may still be looked up.
void CAppWindows::RecordInEditorContext(AppWindowRole role, IAppWindow* window) {
    if (window)
        m_editorContext[role] = window;
    else
        m_editorContext.erase(role);
}

} // namespace qc::ui

// The properties window's notifications: in-place buttons and value changes of the grid become
// changes of the shown project, scene or object, with the undo snapshot, the synchronise menu, the
// refill of the grid the model asks for and the refresh of everything that shows the data.

#include "base/langstrings/LanguageManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/params/BaseParameter.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "platform/window/core/Menu.h"
#include "ui/editor/QuillcutDlg.h"

namespace qc::ui {

namespace {

// The log lines of the notifications name this source and function.
constexpr const char* kLogSource = "Panels\\QuillcutDlg";
// A fixed string rather than __func__, because LogGridChange logs through the same macro and its
// lines are to carry the handler's name too.
constexpr const char* kLogFunction = "CQuillcutDlg::OnGridNotify";

// A macro so that __LINE__ gives the line of the logging call.
#define QC_GRID_LOG(...)                                                                           \
    ::qc::log::Write(::qc::log::Info, kLogSource, __LINE__, kLogFunction, __VA_ARGS__)

// The format's first "%s" replaced by the text (the format is a translation: it is not given to
// printf).
std::string FormatWithTitle(const std::string& format, const std::string& title) {
    // With "Synchronize with %s" and the title "Clip 1" the result is "Synchronize with Clip 1". A
    // format without "%s" gets a space and the title at its end. A "%s" inside the title stays as
    // it is, since the result is not searched again.
    const std::size_t at = format.find("%s");
    if (at == std::string::npos)
        return format + " " + title;
    return format.substr(0, at) + title + format.substr(at + 2);
}

// Takes the format from the service if there is one, then from the translations, then the English
// text. A translation equal to its own key counts as missing.
std::string SynchWithFormat(const PropertiesServices& s) {
    if (s.synchWithFormat)
        return s.synchWithFormat();
    std::string text = base::CLanguageManager::Instance().GetStringByKey("Parameters.SynchWith");
    if (text.empty() || text == "Parameters.SynchWith")
        text = "Synchronize with %s";
    return text;
}

} // namespace

// Writes which project, scene or object the notification concerns, chosen by the properties mode,
// and for a value change also the item's caption and value. The name stays "?" when nothing is
// shown in that mode.
void CQuillcutDlg::LogGridChange(int code, LPARAM l, bool valueChange, wk::PGItem* item) {
    // Both numbers are turned into pointers because the log formats print them with %p.
    const void* codeAsPointer = reinterpret_cast<const void*>(std::intptr_t(code));
    const void* lAsPointer = reinterpret_cast<const void*>(l);
    std::string name = "?";
    switch (m_PropertiesMode) {
    case 0:
        if (m_ShownProject)
            name = m_ShownProject->GetTitle();
        QC_GRID_LOG("Project property changed (%s): %p, %p", name.c_str(), codeAsPointer,
                    lAsPointer);
        break;
    case 1:
        if (m_ShownScene)
            name = m_ShownScene->GetTitle();
        QC_GRID_LOG("Scene property changed (%s): %p, %p", name.c_str(), codeAsPointer, lAsPointer);
        break;
    case 2:
        if (m_ShownObject)
            name = m_ShownObject->GetTitle();
        QC_GRID_LOG("Object property changed (%s): %p, %p", name.c_str(), codeAsPointer,
                    lAsPointer);
        break;
    default:
        break;
    }
    // Secrets (passwords) never reach the log.
    if (valueChange && item)
        QC_GRID_LOG("\t\tItem value changed (%s): %s", item->GetCaption().c_str(),
                    item->IsSecret() ? "***" : item->GetValue().c_str());
}

// Empties the grid and fills it again for the object, keeping the scroll position and, unless an
// update was already running, the saved item states. While the flag is set, OnGridNotify does not
// save item states, so notifications raised by the refill cannot overwrite them.
void CQuillcutDlg::RefillObjectGrid(CBaseObject* object) {
    const CScopedFlag updating(m_bUpdatingProperties, true);
    const bool wasSet = updating.Old();
    // Read before the reset, which would lose the position.
    const int topIndex = m_wndPropertyGrid.GetTopIndex();
    wk::PGUpdateContext context;
    m_wndPropertyGrid.BeginUpdate(context);
    // These lists describe the grid before the reset. They are emptied so that EndUpdate is handed
    // only the scroll position and nothing about the old items.
    context.expanded.clear();
    context.collapsed.clear();
    context.selected.clear();
    ResetPropertyGrid();
    std::pair<wk::PGItem*, int> restored{nullptr, -1};
    // A handler may have changed the selection by now. If another object is shown, the grid is not
    // filled with this one's items.
    if (object == m_ShownObject.Get()) {
        if (m_Properties.fillObjectGrid)
            m_Properties.fillObjectGrid(object, m_wndPropertyGrid);
        if (!wasSet)
            restored = UpdatePropertiesListItemsStates(true, true);
    }
    context.topIndex = topIndex;
    m_wndPropertyGrid.EndUpdate(context);
    // Selection and scrolling wait until EndUpdate has finished. A restored top index other than
    // -1 takes precedence over the one put in the context above.
    if (restored.first)
        m_wndPropertyGrid.GetGridView().SetCurSel(restored.first, false);
    if (restored.second != -1)
        m_wndPropertyGrid.SetTopIndex(restored.second);
    // Nothing is moved or resized: SWP_FRAMECHANGED only makes the window recalculate its frame
    // before the full redraw.
    m_wndPropertyGrid.SetWindowPos(nullptr, 0, 0, 0, 0,
                                   wk::SWP_NOMOVE | wk::SWP_NOSIZE | wk::SWP_NOZORDER |
                                       wk::SWP_FRAMECHANGED);
    m_wndPropertyGrid.RedrawWindow(nullptr, nullptr,
                                   wk::RDW_INVALIDATE | wk::RDW_ALLCHILDREN | wk::RDW_FRAME);
}

// Handles a grid notification in three stages: it works out which item or button action is meant,
// leaves early if nothing is to change, then applies the change to the shown project, scene or
// object according to the properties mode. The result is 1 when the notice was marked handled and
// 0 otherwise.
LRESULT CQuillcutDlg::OnGridNotify(WPARAM w, LPARAM l) {
    if (MoveMapMode())
        return 0;
    int code = int(w);
    // Done before any handler runs, because a handler may ask for a refill that replaces the items
    // whose states are saved here.
    if (!m_bUpdatingProperties)
        SavePropertiesListItemsStates(code, nullptr, false);

    PropertiesServices& s = m_Properties;
    GridNotifyRecord record;
    PropertyChangeNotice& notice = record.notice;
    notice.grid = &m_wndPropertyGrid;
    // A kind of -1 means that no button action is pending. Together with valueChange it decides
    // below whether the notification goes any further.
    notice.kind = -1;
    notice.menuIndex = 0;
    notice.reapply = 0;
    notice.handled = 0;

    const bool buttonCode =
        code == wk::XTP_PGN_INPLACEBUTTONDOWN || code == wk::XTP_PGN_INPLACEBUTTON_RCLICK;
    // The code decides what l points to: a button for these two codes, an item for the value codes
    // below. Casting it for another code would give a bad pointer.
    wk::PGInplaceButton* button = buttonCode ? reinterpret_cast<wk::PGInplaceButton*>(l) : nullptr;
    // The item a value notification carries.
    wk::PGItem* item = nullptr;
    if (code == wk::XTP_PGN_ITEMVALUE_CHANGED || code == wk::XTP_PGN_PROGRAM_CHANGE)
        item = reinterpret_cast<wk::PGItem*>(l);

    // Held while the notification is handled.
    const ObjectRef object = m_PropertiesMode == 2 ? m_ShownObject : ObjectRef();
    if (button) {
        wk::PGItem* owner = button->GetItem();
        const int id = button->GetID();
        QC_GRID_LOG("\tInplace button down (%s): %u", owner ? owner->GetCaption().c_str() : "?",
                    unsigned(id));
        // Button ids from 100 to 1000 inclusive carry no action here: 99 stays 99, while 100
        // becomes -1 and the handler later returns without changing anything.
        notice.kind = id >= 100 && id <= 1000 ? -1 : id;
        notice.button = dynamic_cast<IGridInplaceButton*>(button);
        // The object is null in the project and scene modes, so the special button handling below
        // applies to objects alone.
        if (object) {
            const int action = notice.kind;
            if (code == wk::XTP_PGN_INPLACEBUTTONDOWN &&
                (action == kButtonPreviousKey || action == kButtonNextKey)) {
                CBaseParameter* parameter = nullptr;
                // The button knows only its grid item, so the parameter is found by asking each
                // one whether it owns that item.
                if (const auto* gridItem = dynamic_cast<const IGridItem*>(owner))
                    for (const auto& p : object->GetParameters())
                        if (p && p->OwnsGridItem(gridItem)) {
                            parameter = p.get();
                            break;
                        }
                if (parameter) {
                    const bool next = action == kButtonNextKey;
                    // The key editor gets the first chance. The timeline command is sent only when
                    // there is no such service or it reports false.
                    if (!s.keyEditorGoToKey || !s.keyEditorGoToKey(parameter, next)) {
                        if (s.timelineCommand)
                            s.timelineCommand(next ? ID_GOTO_NEXT_KEY : ID_GOTO_PREVIOUS_KEY,
                                              object.Get(), parameter);
                    }
                    // Going to another key changes no data. Kind -1 with handled set makes the
                    // check further down return 1 before any logging, undo snapshot or modified
                    // mark.
                    notice.kind = -1;
                    notice.handled = 1;
                }
            } else if (code == wk::XTP_PGN_INPLACEBUTTONDOWN &&
                       (action == kButtonPassItem || action == kButtonSynch)) {
                item = owner;
            } else if (code == wk::XTP_PGN_INPLACEBUTTONDOWN && action == kButtonToggle) {
                // Flipped before the handlers run, so objectPropertyChanged finds the new state in
                // notice.button.
                if (auto* toggle = dynamic_cast<IGridInplaceButton*>(button))
                    toggle->SetCheck(!toggle->GetCheck());
                item = owner;
            } else if (code == wk::XTP_PGN_INPLACEBUTTON_RCLICK && action == kButtonSynch &&
                       !m_LinkedObjects.empty()) {
                const std::string format = SynchWithFormat(s);
                std::vector<std::pair<int, std::string>> items;
                items.emplace_back(1, FormatWithTitle(format, object->GetTitle()));
                items.emplace_back(0, std::string());
                // Id 1 is the shown object and linked objects count from 2. The test in the loop
                // stops after kMaxSynchMenuObjects of them.
                int nextId = 2;
                for (CBaseObject* linked : m_LinkedObjects) {
                    if (nextId > kMaxSynchMenuObjects + 1)
                        break;
                    items.emplace_back(nextId++,
                                       FormatWithTitle(format, linked ? linked->GetTitle() : ""));
                }
                int chosen = 0;
                if (s.popupMenu) {
                    chosen = s.popupMenu(items);
                } else {
                    wk::Menu menu;
                    for (const auto& [menuId, text] : items)
                        menu.AppendMenu(wk::MF_STRING, UINT(menuId), text);
                    POINT pt{};
                    wk::GetCursorPos(&pt);
                    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is
                    // dismissed, and TPM_NONOTIFY keeps command messages from being sent.
                    chosen = int(menu.TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RETURNCMD |
                                                         wk::TPM_NONOTIFY,
                                                     pt.x, pt.y, this));
                }
                // A dismissed menu ends the notification as handled, with nothing changed and no
                // undo step.
                if (chosen < 1) {
                    notice.kind = -1;
                    notice.handled = 1;
                    return 1;
                }
                item = owner;
                // Index 0 is the shown object, as with a plain left click, and 1 is the first
                // linked one: choosing id 3 gives 2, the second linked object. The code is then
                // rewritten so that the rest treats the choice as a button press.
                notice.menuIndex = chosen - 1;
                code = wk::XTP_PGN_INPLACEBUTTONDOWN;
            }
        }
    }
    notice.item = dynamic_cast<IGridItem*>(item);

    bool valueChange;
    // A change made by the program counts only when the shown object has linked objects; without
    // them it ends at the check below. A synchronise press also sets reapply but is no value
    // change, and goes on because its kind is not -1.
    if ((code == wk::XTP_PGN_PROGRAM_CHANGE || notice.kind == kButtonSynch) && object &&
        !m_LinkedObjects.empty()) {
        notice.reapply = 1;
        valueChange = code == wk::XTP_PGN_PROGRAM_CHANGE;
    } else {
        valueChange = code == wk::XTP_PGN_ITEMVALUE_CHANGED;
    }
    // Past this point the data is treated as changed: modified marks are set and handlers run.
    if (!valueChange && notice.kind == -1)
        return notice.handled ? 1 : 0;

    // Logged before the handlers, which may rename the shown data or have the grid refilled, after
    // which the item could be gone.
    LogGridChange(code, l, valueChange, item);

    switch (m_PropertiesMode) {
    case 0:
        if (const project::ProjectRef project = m_ShownProject) {
            project->SetModified(true);
            // Kept to compare with the count after the handler. Going from 2 to 0 or from 0 to 2
            // lays out the volume column again, while 1 to 2 only refreshes the playback position.
            const int channels = project->GetChannels();
            if (s.projectPropertyChanged)
                s.projectPropertyChanged(project.Get(), notice);
            const int now = project->GetChannels();
            if (now != channels && s.timelineExists && s.timelineExists()) {
                if ((channels == 0 || now == 0) && s.relayoutVolumeColumn)
                    s.relayoutVolumeColumn();
                if (s.refreshPlaybackPosition)
                    s.refreshPlaybackPosition();
            }
            // The changed property may be the title, so the tree's text is set again each time.
            if (const HTREEITEM node = m_wndProjectsTree.FindProjectItem(project.Get()))
                m_wndProjectsTree.SetItemText(node, project->GetTitle());
            if (s.sceneSettingsChanged)
                s.sceneSettingsChanged(kSettingsChangedProject);
        }
        break;
    case 1:
        if (const project::SceneRef scene = m_ShownScene) {
            auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
            // The snapshot must come before scenePropertyChanged, or undo would hold the new
            // values instead of the old ones.
            if (settings && settings->GetContainer())
                settings->GetContainer()->Snapshot();
            if (settings)
                settings->SetModified(1);
            if (s.scenePropertyChanged)
                s.scenePropertyChanged(scene.Get(), notice);
            if (s.propagateObjectChange)
                s.propagateObjectChange(PropertiesCurrentProject(), scene.Get(), nullptr);
            const HTREEITEM node = HTREEITEM(scene->GetTreeItem());
            if (node && settings && m_wndProjectsTree.GetSafeHwnd()) {
                m_wndProjectsTree.SetItemText(node, settings->GetDisplayName());
                m_wndProjectsTree.SetItemTextColor(
                    node, settings->IsEnabled() ? CLR_DEFAULT : CProjectsExplorer::GreyText());
            }
            if (s.sceneSettingsChanged)
                s.sceneSettingsChanged(kSettingsChangedScene);
        }
        break;
    case 2:
        if (object) {
            auto* container = dynamic_cast<CObjectsContainer*>(object->GetContainer());
            // Tests the button's own id, not notice.kind, which may have been set to -1 above.
            const bool keyEditorButton = button && button->GetID() == kButtonNoUndo;
            if (!keyEditorButton && container)
                container->Snapshot(CUndoInfo(object->GetName(), 14, object.Get()));
            // The key-editor button only opens the parameter's key editor: looking at the keys
            // leaves a saved scene saved, whatever the handlers below mark on their way.
            project::CSceneSettings* sceneSettings = nullptr;
            // The scene holding this object is found by comparing containers. It is needed because
            // the scene settings keep a modified mark of their own beside the container's.
            if (auto* owner = dynamic_cast<project::CProject*>(object->GetProject());
                owner && container)
                for (const project::SceneRef& ref : owner->GetScenes())
                    if (auto* settings = dynamic_cast<project::CSceneSettings*>(ref.Get());
                        settings && settings->GetContainer() == container)
                        sceneSettings = settings;
            // Must be worked out before the handlers run. It is true only if neither the container
            // nor its scene had unsaved changes, so earlier edits are not marked as saved at the
            // end.
            const bool keepSaved = keyEditorButton && container && !container->IsModified() &&
                                   !container->IsEditedSinceSave() &&
                                   !(sceneSettings && sceneSettings->IsModified());
            if (s.canvasModified)
                s.canvasModified();
            const bool rebuild =
                s.objectPropertyChanged && s.objectPropertyChanged(object.Get(), notice);
            // The refill resets the grid, so item, button and the pointers in the notice must not
            // be used after it.
            if (rebuild && m_wndPropertyGrid.GetSafeHwnd())
                RefillObjectGrid(object.Get());
            // The shown object is passed on first, then the members of its edit group, all with
            // the same project and scene.
            if (project::CProject* project = PropertiesCurrentProject();
                project && s.propagateObjectChange) {
                project::IProjectScene* scene = PropertiesCurrentScene();
                s.propagateObjectChange(project, scene, object.Get());
                // A copy: the handler may change the selection.
                const std::vector<CBaseObject*> linked = object->GetEditGroup();
                for (CBaseObject* other : linked)
                    s.propagateObjectChange(project, scene, other);
            }
            if (s.sceneSettingsChanged)
                s.sceneSettingsChanged(kSettingsChangedObject);
            if (auto* owner = dynamic_cast<project::CProject*>(object->GetProject())) {
                if (s.rememberObjectDefaults)
                    s.rememberObjectDefaults(owner, object.Get());
                else
                    owner->RememberObjectDefaults(object.Get());
            }
            if (s.rebuildObjectsList)
                s.rebuildObjectsList(s.ensureVisibleOnOthers && s.ensureVisibleOnOthers());
            // Comes after all the object handlers, since any of them may set the marks. The
            // container needs no null check because keepSaved is true only with one.
            if (keepSaved) {
                container->SetModified(0);
                if (sceneSettings)
                    sceneSettings->SetModified(0);
            }
        }
        break;
    default:
        break;
    }
    // Reached in every mode once a change has been processed, but not after the early returns
    // above.
    if (m_Services.updateCommandBars)
        m_Services.updateCommandBars();
    return notice.handled ? 1 : 0;
}

} // namespace qc::ui

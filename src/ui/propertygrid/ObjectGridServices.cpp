// The object grid's services on the program's windows: message boxes of the language strings and
// keys, the screen eyedropper over the main window, the object's canvas (its editor) and the
// timeline of the editor window it belongs to. Installed with the grid's row factory; the
// key-editor buttons reach the key editor once the program sets its opener.

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectGrid.h"
#include "platform/window/core/App.h"
#include "ui/propertygrid/PropertyGridEx.h"
#include "ui/uihelpers/Eyedropper.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The hook lives in a function-local static, built on first use, so a setter can run at any point
// of start-up. It is empty until set, and callers test it before calling. The accessors below
// follow the same pattern.
std::function<bool(CBaseObject*, CBaseParameter*)>& KeyEditorOpener() {
    static std::function<bool(CBaseObject*, CBaseParameter*)> opener;
    return opener;
}

std::function<std::unique_ptr<IObjectProgress>()>& ProgressFactory() {
    static std::function<std::unique_ptr<IObjectProgress>()> factory;
    return factory;
}

std::function<void(const std::string&, int)>& PopupPresenter() {
    static std::function<void(const std::string&, int)> show;
    return show;
}

std::function<bool(CBaseObject*, CBaseParameter*, int)>& KeyEditorCommandRunner() {
    static std::function<bool(CBaseObject*, CBaseParameter*, int)> runner;
    return runner;
}

std::function<int(CBaseParameter*, int)>& KeyPointTemplateApplier() {
    static std::function<int(CBaseParameter*, int)> apply;
    return apply;
}

std::function<void(CBaseObject*, int)>& ObjectCommandRunner() {
    static std::function<void(CBaseObject*, int)> runner;
    return runner;
}

// Keeps no state of its own: each call reads the hooks, the main window or the object's editor at
// that moment. A hook set after installation therefore takes effect at once, and an empty one
// gives a neutral result such as 0, false, null or -1.
class CWindowObjectGridServices : public IObjectGridServices {
public:
    int TrackMenuPopup(CBaseObject* /*object*/, int menuId, int subMenu) override {
        std::optional<wk::Menu> menu = LoadMenuResource(UINT(menuId));
        // The popup belongs to the loaded menu, so the menu has to stay in scope until tracking
        // ends.
        wk::Menu* popup = menu ? menu->GetSubMenu(subMenu) : nullptr;
        wk::Wnd* owner = wk::AfxGetMainWnd();
        // The 0 for a menu that cannot be shown is also what a dismissed popup returns, so callers
        // handle both as no choice.
        if (!popup || !owner)
            return 0;
        POINT at{};
        wk::GetCursorPos(&at);
        // TPM_RETURNCMD makes the call return the chosen command's id instead of posting it to the
        // owner; the caller must run the command itself.
        return int(popup->TrackPopupMenu(
            wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, at.x, at.y, owner));
    }
    void RunObjectCommand(CBaseObject* object, int command) override {
        if (ObjectCommandRunner())
            ObjectCommandRunner()(object, command);
    }
    int MessageBoxId(int id, unsigned flags) override {
        // Starting at 0 gives a defined result even if showing the message leaves the answer
        // unwritten.
        INT_PTR answer = 0;
        msg::CMessage(std::uint32_t(id), flags, 0).Show(answer, wk::AfxGetMainWnd());
        return int(answer);
    }
    int MessageBoxIdFormat(int id, unsigned flags, const std::string& arg) override {
        INT_PTR answer = 0;
        msg::CMessage(std::uint32_t(id), flags, 0)
            .ShowFormat(answer, wk::AfxGetMainWnd(), arg.c_str());
        return int(answer);
    }
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string& arg) override {
        INT_PTR answer = 0;
        msg::CMessage(key.c_str(), flags, 0).ShowFormat(answer, wk::AfxGetMainWnd(), arg.c_str());
        return int(answer);
    }
    void ShowPopupKey(const std::string& key, int milliseconds) override {
        if (PopupPresenter())
            PopupPresenter()(key, milliseconds);
    }
    std::unique_ptr<IObjectProgress> OpenProgress() override {
        // Without a factory the result is null, so callers must be ready to work with no progress
        // display.
        return ProgressFactory() ? ProgressFactory()() : nullptr;
    }
    bool IsMessageEnabled(const std::string& key) override {
        return base::CLanguageManager::Instance().IsMessageEnabled(key);
    }
    std::optional<std::uint32_t> PickScreenColor() override {
        const PickResult r = qc::ui::PickScreenColor(wk::AfxGetMainWnd(), true);
        // A cancelled pick must stay distinct from black, whose value is 0, hence the empty
        // optional.
        if (!r.picked)
            return std::nullopt;
        return std::uint32_t(r.color);
    }
    bool PostToCanvas(CBaseObject* object, int message, int code) override {
        IObjectEditor* editor = object ? object->GetEditor() : nullptr;
        // Any message other than the canvas object action is refused with false. The editor is
        // given the object's id, not its pointer.
        return editor && message == kCanvasObjectActionMessage &&
               editor->PostObjectAction(object->GetObjectId(), code);
    }
    bool HasKeyEditorManager(CBaseObject* object) override {
        // Tells whether an opener is installed, without calling it; a null object gives false.
        return object && KeyEditorOpener() != nullptr;
    }
    void ShowKeyEditor(CBaseObject* object, CBaseParameter* parameter) override {
        if (KeyEditorOpener() && object && parameter)
            KeyEditorOpener()(object, parameter);
    }
    bool ExecuteKeyEditorCommand(CBaseObject* object, CBaseParameter* parameter,
                                 int command) override {
        // The tests run left to right, so the runner is not called with a null object or
        // parameter; false covers both that and a command the runner did not carry out.
        return KeyEditorCommandRunner() && object && parameter &&
               KeyEditorCommandRunner()(object, parameter, command);
    }
    bool HasTimeline(CBaseObject* object) override {
        IEditorFrame* frame = object ? object->GetEditorFrame() : nullptr;
        return frame && frame->HasTimelineManager();
    }
    void RefreshTrackBlock(CBaseObject* object) override {
        // An object without an editor frame is skipped silently.
        if (IEditorFrame* frame = object ? object->GetEditorFrame() : nullptr)
            frame->RefreshTrackBlock(object);
    }
    int ApplyKeyPointTemplate(CBaseParameter* parameter, int index) override {
        // -1 means that no applier or no parameter was there; other results come from the applier
        // unchanged.
        return KeyPointTemplateApplier() && parameter ? KeyPointTemplateApplier()(parameter, index)
                                                      : -1;
    }
    // The key button toggles the key at the cursor through the installed key operations.
    int ApplyKeyPointAtCursor(CBaseObject* object, CBaseParameter* parameter, int time,
                              int keyDuration) override {
        IKeyPointOps* ops = GetKeyPointOps();
        // -1 tells the caller that nothing was tried, unlike the 0 returned for a failed removal.
        if (!ops || !object || !parameter)
            return -1;
        // Setting comes first and its result decides the toggle. A negative result ends the call
        // as a success; zero or more is taken as the index of the key to remove. Index 0 is valid,
        // so the test must be for less than zero.
        const int at = ops->SetKeyValueAtFrame(time, keyDuration, parameter, object, nullptr, false,
                                               false, true);
        if (at < 0)
            return 1;
        return ops->RemoveKeyPointAt(at, parameter, object, nullptr, false, true) ? 1 : 0;
    }
};

} // namespace

// Replaces the previous opener. Passing an empty function removes it, and HasKeyEditorManager then
// answers false.
void SetKeyEditorOpener(std::function<bool(CBaseObject*, CBaseParameter*)> opener) {
    KeyEditorOpener() = std::move(opener);
}

void SetKeyEditorCommandRunner(std::function<bool(CBaseObject*, CBaseParameter*, int)> runner) {
    KeyEditorCommandRunner() = std::move(runner);
}

void SetKeyPointTemplateApplier(std::function<int(CBaseParameter*, int)> apply) {
    KeyPointTemplateApplier() = std::move(apply);
}

void SetObjectCommandRunner(std::function<void(CBaseObject*, int)> runner) {
    ObjectCommandRunner() = std::move(runner);
}

// The factory is called once for each progress display, and the caller owns what it returns.
void SetObjectProgressFactory(std::function<std::unique_ptr<IObjectProgress>()> factory) {
    ProgressFactory() = std::move(factory);
}

void SetObjectPopupPresenter(std::function<void(const std::string&, int)> show) {
    PopupPresenter() = std::move(show);
}

void InstallObjectGridServices() {
    // The grid is given a plain pointer, so the object is static to keep that address valid.
    // Calling this again installs the same object.
    static CWindowObjectGridServices services;
    SetObjectGridServices(&services);
}

} // namespace qc::ui

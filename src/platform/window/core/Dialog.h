#pragma once
// Dialogs built from templates (data, per language), the dialog-unit mapping, data exchange and
// modal loops.

#include <functional>
#include <string>
#include <vector>

#include "platform/win/MulDiv.h"
#include "platform/window/core/Wnd.h"

namespace wk {

struct DialogItem {
    UINT id = 0;
    std::string
        className; // "Button", "Edit", "Static", "ComboBox", ... or a registered drawn class
    std::string text;
    RECT rect{}; // dialog units
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    SIZE size{}; // dialog units
    gfx::Font font{"Sans", -12};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    std::vector<DialogItem> items;
};

// Templates by id and language ("" is the fallback language).
void RegisterDialogTemplate(const DialogTemplate& tmpl, const std::string& language = {});
const DialogTemplate* FindDialogTemplate(UINT id, const std::string& language = {});
void SetDialogLanguage(const std::string& language);

using qc::win::MulDiv;
// Dialog units to pixels for given base units (average character width, character height).
RECT MapDialogRect(const RECT& dlu, SIZE baseUnits);

class Dialog;

class DDX {
public:
    DDX(Dialog* dialog, bool save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
    Dialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
    UINT m_idLastControl = 0;
    HWND PrepareCtrl(UINT id);
    void Fail(const std::string& message);
};

// Binds a member control to the template child of that id (the member receives its messages).
void DDX_Control(DDX* dx, UINT id, Wnd& control);
void DDX_Text(DDX* dx, UINT id, std::string& value);
void DDX_Text(DDX* dx, UINT id, int& value);
void DDX_Text(DDX* dx, UINT id, double& value);
void DDX_Check(DDX* dx, UINT id, int& value);
void DDX_CBIndex(DDX* dx, UINT id, int& index);
void DDX_LBIndex(DDX* dx, UINT id, int& index);
void DDX_Radio(DDX* dx, UINT firstId, int& index);
void DDX_Slider(DDX* dx, UINT id, int& value);

class Dialog : public Wnd {
public:
    Dialog() = default;
    explicit Dialog(UINT templateId, Wnd* parent = nullptr)
        : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
    Dialog(const DialogTemplate& tmpl, Wnd* parent = nullptr)
        : m_Template(tmpl), m_HasOwnTemplate(true), m_pParentWnd(parent) {}

    // Modal run: disables the owner, runs a nested loop until EndDialog, returns its code (-1 on
    // failure).
    virtual INT_PTR DoModal();
    // Modeless creation.
    BOOL Create(UINT templateId, Wnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate& tmpl, Wnd* parent = nullptr);
    virtual void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(DDX* dx) { (void)dx; }
    // Values handed to the dialog with a queued answer (JSON text, possibly empty), taken before
    // the answer ends it.
    virtual void OnAutomationAnswer(const std::string& json) { (void)json; }
    BOOL UpdateData(BOOL save = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;

    // Dialog units of this dialog's font to pixels.
    void MapDialogRect(RECT* r) const;
    SIZE GetBaseUnits() const { return m_BaseUnits; }

    void SetDlgItemText(UINT id, const std::string& text);
    std::string GetDlgItemText(UINT id) const;
    void SetDlgItemInt(UINT id, int value);
    int GetDlgItemInt(UINT id, BOOL* ok = nullptr) const;
    void CheckDlgButton(UINT id, UINT check);
    UINT IsDlgButtonChecked(UINT id) const;
    void GotoDlgCtrl(Wnd* control);

    // Resize anchors: each edge of a child follows the dialog's size by a fraction (0 stays, 1
    // moves fully).
    void SetResize(UINT id, double leftTopX, double leftTopY, double rightBottomX,
                   double rightBottomY);
    // Room taken or given back at the edges (command bars): every resize item moves by the
    // offset and the size the anchors follow grows by growth. The next sizing places them.
    void ShiftResizeItems(POINT offset, SIZE growth);

    bool IsModalDone() const { return m_bModalDone; }
    int GetModalResult() const { return m_nModalResult; }
    // The window goes while the modal loop runs (destroyed itself or with its owner): the loop
    // ends and DoModal gives the result set so far (-1 when none was).
    void EndModalLoopOfDestroyedWindow();
    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnInitDialogMessage(WPARAM, LPARAM);
    void OnOkCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnKickIdle(WPARAM, LPARAM) { return 0; }

    UINT m_nIDTemplate = 0;
    DialogTemplate m_Template;
    bool m_HasOwnTemplate = false;
    Wnd* m_pParentWnd = nullptr;

private:
    BOOL CreateFromTemplate(const DialogTemplate& tmpl, Wnd* parent, bool modal);
    struct Anchor {
        UINT id;
        double ltx, lty, rbx, rby;
        RECT original;
    };
    std::vector<Anchor> m_Anchors;
    SIZE m_OriginalSize{};
    SIZE m_BaseUnits{6, 13};
    bool m_bModal = false;
    bool m_bModalDone = false;
    int m_nModalResult = -1;
};

// A property page: a child dialog made from a template.
class Page : public Dialog {
public:
    using Dialog::Dialog;
    BOOL CreatePage(Wnd* parent, const RECT& where);
};

// Drawn window classes that templates and saved layouts can name.
using WindowFactory = std::function<Wnd*()>;
void RegisterWindowClass(const std::string& className, WindowFactory factory);
Wnd* CreateWindowObject(const std::string& className);

} // namespace wk

// Registers a class for re-creation by name (saved layouts, templates).
#define WK_DECLARE_DYNCREATE(theClass)                                                             \
public:                                                                                            \
    static ::wk::Wnd* CreateObject();
#define WK_IMPLEMENT_DYNCREATE(theClass, baseClass)                                                \
    ::wk::Wnd* theClass::CreateObject() {                                                          \
        return new theClass;                                                                       \
    }                                                                                              \
    static const bool theClass##_registered_ =                                                     \
        (::wk::RegisterWindowClass(#theClass, &theClass::CreateObject), true);

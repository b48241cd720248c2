#pragma once
// The editor's main window. It is run modally by the application; at the end of its start it
// publishes the hand-over channel (holding the process id) and listens for projects that a second
// instance hands over. The editor page and the opening of projects join it later; until then every
// handed-over project is logged and answered as not opened.

#include <functional>
#include <string>

#include "base/appbase/ApplicationBase.h"
#include "model/project/ProjectServices.h"
#include "platform/ipc/SharedChannel.h"
#include "platform/window/core/CopyData.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

// The fixed name of the hand-over channel, the same in every instance.
constexpr const char* kHandOverChannelName = "av2816atei5z96tp8w2e3424x7489g8a6";
// The data tag of a hand-over record.
constexpr wk::ULONG_PTR kHandOverDataTag = 0x8D531079;
// Replies to a hand-over record.
constexpr int kHandOverBusy = 1;
constexpr int kHandOverOpened = 2;
constexpr int kHandOverNotOpened = 3;

// The project path of a hand-over record, or false: the record must carry the tag, an even byte
// count and UTF-16 text ending in its (only) terminating zero.
bool DecodeHandOverRecord(const wk::COPYDATASTRUCT& record, std::string& path);

class CQuillcutMainDlg : public wk::Dialog, public project::IProjectWindow {
public:
    // orderlyClose: called once when the window begins its own orderly close. handOver false: the
    // window publishes no hand-over channel and starts no listener (the product lock could not be
    // taken, so this instance cannot tell whether it is the only one).
    explicit CQuillcutMainDlg(std::function<void()> orderlyClose = {}, bool handOver = true);
    ~CQuillcutMainDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;

    // Answers a hand-over record: 1 for a malformed record, an unknown tag or a path without the
    // ".vproj" extension; 3 (not opened) otherwise.
    LRESULT OnCopyData(wk::Wnd* sender, wk::COPYDATASTRUCT* record);
    void OnDestroy();
    void OnClose();

    // Looked at every 100 ms from the end of the start: true begins the orderly close (a request
    // from a signal, which cannot reach the window directly).
    void SetCloseRequestProbe(std::function<bool()> probe) {
        m_closeRequestProbe = std::move(probe);
    }
    void OnTimer(UINT_PTR id);

    bool IsHandOverPublished() const { return m_handOverChannel != nullptr; }

    // The title shows the current project's file name (its title while it has no file), or the
    // bare program title without a current project. The window takes the projects manager's
    // notifications from its start to its end.
    void OnCurrentProjectChanged(project::CProject* project) override;

protected:
    WK_DECLARE_MESSAGE_MAP()

private:
    void BeginOrderlyClose();
    void StartHandOver();
    void StopHandOver();

    std::function<void()> m_orderlyClose;
    std::function<bool()> m_closeRequestProbe;
    bool m_handOver = true;
    bool m_closing = false;
    ipc::SharedChannelPtr m_handOverChannel;
    wk::CopyDataServer m_copyDataServer;
};

// The main window as the application base runs it.
class CMainWindowHost : public base::IModalWindow {
public:
    explicit CMainWindowHost(std::function<void()> orderlyClose, bool handOver = true)
        : m_dialog(std::move(orderlyClose), handOver) {}
    INT_PTR ShowModal() override { return m_dialog.DoModal(); }
    CQuillcutMainDlg& GetDialog() { return m_dialog; }

private:
    CQuillcutMainDlg m_dialog;
};

} // namespace qc::ui

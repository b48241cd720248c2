// The scene window's chart values menu: the commands run on the one selected series with the
// window's undo, file dialogs, messages and the properties window.

#include "base/messages/Message.h"
#include "objects/chart/SeriesProperties.h"
#include "platform/window/core/CommonDialogs.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/PointArgumentsSettings.h"
#include "ui/scene/ChartValues.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {

namespace {

// Serves a single menu command: OnChartValuesCommand makes one on the stack for each call. It
// borrows both pointers, and either may be null, in which case the requests that need it do
// nothing.
class CSceneValuesHost : public IChartValuesHost {
public:
    CSceneValuesHost(ISceneCanvas* canvas, ISceneMainWindow* main)
        : m_Canvas(canvas), m_Main(main) {}
    void RecordUndo() override {
        if (m_Canvas)
            m_Canvas->PushUndo("", nullptr);
    }
    std::string ChooseWorkbook(bool open) override {
        // Opening requires an existing file, while saving asks before it overwrites one.
        const DWORD flags = open ? (wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST)
                                 : (wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST);
        CFileDialogEx dialog(open, "*.xls", "", flags, kWorkbookFilter, wk::AfxGetMainWnd());
        // A cancelled dialog gives an empty string, which is how the caller can tell that no file
        // was chosen.
        return dialog.DoModal() == wk::IDOK ? dialog.GetPathName() : std::string();
    }
    void ShowMessage(int id, const std::string& arg) override {
        INT_PTR answer = 0;
        msg::CMessage(std::uint32_t(id), 0, 0).ShowFormat(answer, wk::AfxGetMainWnd(), arg.c_str());
    }
    void RunArgumentsDialog(qc::chart::CSeriesProperties& series) override {
        // The adapter's callbacks point back to this host, and the dialog holds only the adapter's
        // address. Both live on the stack, which works because DoModal returns only once the
        // dialog has closed.
        CSeriesArguments adapter(
            series, [this] { RecordUndo(); }, [this] { Repaint(); });
        CPointArgumentsSettings dialog(wk::AfxGetMainWnd());
        dialog.m_pSeries = &adapter;
        dialog.DoModal();
    }
    void RefreshProperties() override {
        if (m_Main)
            m_Main->UpdatePropertiesWindow(-2);
    }
    void Repaint() override {
        if (m_Canvas)
            m_Canvas->Repaint();
    }

private:
    ISceneCanvas* m_Canvas;
    ISceneMainWindow* m_Main;
};

} // namespace

void CSceneDlg::OnChartValuesCommand(UINT id) {
    CSceneValuesHost host(m_pEditor, m_Main);
    RunChartValuesCommand(id, SelectedObjects(), host);
}

} // namespace qc::ui

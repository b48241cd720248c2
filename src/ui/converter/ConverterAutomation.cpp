// The converter window as the automation channel describes it.
#include "ui/automation/JsonWriter.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/downloader/Downloader.h"

namespace qc::ui {

namespace {
// The switch has no default, so a compiler that checks enum switches can point out a form added
// later; until it gets a case, such a form is written as an empty string.
const char* FormName(ConverterForm form) {
    switch (form) {
    case ConverterForm::Export:
        return "export";
    case ConverterForm::Converter:
        return "converter";
    case ConverterForm::Stabilization:
        return "stabilization";
    case ConverterForm::Downloader:
        return "downloader";
    case ConverterForm::Burner:
        return "burner";
    }
    return "";
}

// The key is written even for a box whose window does not exist: m_hWnd is tested before each call
// on the box, which gives a selection of -1 and an empty list of items.
void DescribeCombo(CJsonWriter& w, const char* key, const wk::ComboBox& box) {
    w.Object(key, [&] {
        w.Int("selected", box.m_hWnd ? box.GetCurSel() : -1).Array("items", [&] {
            for (int i = 0; box.m_hWnd && i < box.GetCount(); ++i)
                w.String(box.GetLBText(i));
        });
    });
}
} // namespace

// Writes its keys straight into the writer and opens no object around them. Each part tests its
// own pointer or window handle first, so the description also works before the window, its ribbon
// or its panel has been created.
void CMainDlg::Describe(CJsonWriter& w) const {
    w.String("form", FormName(m_Form))
        .Int("window", m_hWnd)
        .Int("panel", m_pConverterPanel ? m_pConverterPanel->m_hWnd : wk::HWND(0))
        .Bool("visible", m_hWnd && IsWindowVisible())
        .Int("active_mode", GetActiveMode())
        .Int("activity", GetActivity())
        .Bool("initialized", m_bInitialized)
        .String("caption", m_hWnd ? GetWindowText() : std::string());
    // A tab's "id" is its command id, while "selected" compares its position in the bar. Without a
    // ribbon the array is still written, empty.
    w.Array("tabs", [&] {
        for (int i = 0; m_pRibbonBar && i < m_pRibbonBar->GetTabCount(); ++i) {
            const wk::RibbonTab* t = m_pRibbonBar->GetTab(i);
            w.BeginObject()
                .Int("id", t->GetID())
                .String("caption", t->GetCaption())
                .Bool("visible", t->IsVisible())
                .Bool("enabled", t->GetEnabled())
                .Bool("selected", m_pRibbonBar->GetSelectedIndex() == i)
                .EndObject();
        }
    });
    // Lists the positions of the visible groups, not the groups themselves: with only slots 0 and
    // 3 shown the result is [0, 3]. Export mode reads the host's groups in place of the window's
    // own, and empty slots are skipped.
    w.Array("format_groups", [&] {
        const auto& groups = m_Flags.exportMode ? m_ExportHost.formatGroups : m_pFormatGroups;
        for (int d = 0; d < int(groups.size()); ++d)
            if (groups[size_t(d)] && groups[size_t(d)]->IsVisible())
                w.Int(d);
    });
    // Without a profile port the five keys stay, with -1 for device, format and current row, 0
    // rows and false for "separate". The "files" array further down uses the same pointer.
    IConverterProfiles* pm = m_pProfileManager;
    w.Int("device", pm ? pm->GetDevice() : -1)
        .Int("format", pm ? pm->GetOutputFormat() : -1)
        .Int("rows", pm ? pm->GetFileCount() : 0)
        .Int("current", pm ? pm->GetSelectedFile() : -1)
        .Bool("separate", pm && pm->IsSeparate());
    // Unlike the keys above, those of this block are left out altogether when there is no panel,
    // so a reader must be ready for them to be absent.
    if (CTessalonPanel* panel = m_pConverterPanel.get()) {
        w.String("output_path", panel->GetOutputPath().GetPath())
            .String("output_cue", panel->GetOutputPath().GetCueText())
            .Bool("info_shown", panel->IsInformationShown());
        DescribeCombo(w, "groups", panel->GetGroupBox());
        DescribeCombo(w, "profiles", panel->GetProfileBox());
        DescribeCombo(w, "title_sets", panel->GetTitleSetBox());
        DescribeCombo(w, "audio_tracks", panel->GetAudioTrackBox());
        // The key goes out only once the page is known to exist, because the page's own Describe
        // has to supply the value that follows it.
        if (CFilePreview* preview = panel->GetPreview()) {
            w.Key("preview");
            preview->Describe(w);
        }
        if (CFileInfoView* info = panel->GetFileInfo()) {
            w.Key("info");
            info->Describe(w);
        }
        if (CAdditionalSettings* additional = panel->GetAdditional()) {
            w.Key("additional");
            additional->Describe(w);
        }
        if (C360VideoSettings* spherical = panel->Get360()) {
            w.Key("spherical");
            spherical->Describe(w);
        }
    }
    // Here the object is opened and closed around the call, so the downloader adds its members to
    // an object that already stands open.
    if (m_pDownloader) {
        w.Key("downloader").BeginObject();
        m_pDownloader->Describe(w);
        w.EndObject();
    }
    if (m_pBurner) {
        w.Key("burner").BeginObject().Bool("visible", m_pBurner->IsWindowVisible());
        m_pBurner->Describe(w);
        w.EndObject();
    }
    // The keys are control ids written as text; 21022, 21023 and 21024 are the ids of kSpeedLabel,
    // kElapsedLabel and kRemainingLabel.
    w.Object("texts", [&] {
        w.String("21015", m_Progress.filesCount)
            .String("21016", m_Progress.totalDuration)
            .String("21017", m_Progress.fileDuration)
            .String("21018", m_Progress.currentFile)
            .String("21022", m_Progress.speed)
            .String("21023", m_Progress.elapsed)
            .String("21024", m_Progress.remaining)
            .Int("21019", m_Progress.totalPercent)
            .Int("21021", m_Progress.filePercent);
    });
    const ExportRunState& run = m_ExportRun.State();
    // The result passes through an unsigned 32-bit value so that a failure code is not written as
    // a negative number: 0x80004005 appears as 2147500037. Adding 0.5 before the cut to int rounds
    // the percentages, so 41.6 becomes 42 and 41.4 stays 41.
    w.Object("run", [&] {
        w.Bool("attached", m_ExportRun.IsAttached())
            .Bool("running", run.running)
            .Bool("paused", run.paused)
            .Bool("finished", run.finished)
            .Int("result", std::int64_t(std::uint32_t(run.result)))
            .Int("files", run.fileCount)
            .Int("file", run.file)
            .Int("total_percent", int(run.totalPercent + 0.5))
            .Int("file_percent", int(run.filePercent + 0.5))
            .Int("reports", run.reports)
            .String("first_error", run.firstError)
            .Int("preview_frames", m_nPreviewFrames)
            .Int("finishing_windows", m_nFinishingWindows);
        w.Array("written", [&] {
            for (const std::string& path : run.written)
                w.String(path);
        });
    });
    // The list's files (the converter tool's sources; in export mode the rows below say more).
    w.Array("files", [&] {
        profiles::CProfileManager* manager = FileManager();
        // The port sets the number of files and gives path and output name; the descriptor is
        // needed only for the track count. A file without one is still listed, with 0 tracks,
        // while one video and two audio streams give 3.
        for (int i = 0; pm && i < pm->GetFileCount(); ++i) {
            const CFileDesc* desc = manager ? manager->GetFile(i) : nullptr;
            w.BeginObject()
                .String("path", pm->GetFilePath(i))
                .Bool("checked", true)
                .Int("tracks", desc ? desc->m_nVideoStreams + desc->m_nAudioStreams : 0)
                .String("output", pm->GetOutputName(i))
                .EndObject();
        }
    });
    // The rows the file list shows: files and, under them, their tracks.
    CReportViewEx* list = m_pConverterPanel && m_pConverterPanel->GetFileList().m_hWnd
                              ? &m_pConverterPanel->GetFileList()
                              : nullptr;
    // The list counts as present only when its window exists as well as the panel. Otherwise these
    // keys read 0 and false, and the row array is empty.
    w.Int("list_window", list ? list->m_hWnd : 0);
    w.Bool("list_enabled", list && list->IsWindowEnabled());
    w.Array("list_rows", [&] {
        for (int i = 0; list && i < list->GetRows()->GetCount(); ++i) {
            wk::ReportRow* row = list->GetRows()->GetAt(i);
            wk::ReportRecord* record = row->GetRecord();
            // The first column's item carries text, icon, tooltip and bold state. A row without a
            // record or item is still written, with empty texts and icon -1, so the array keeps
            // the positions of the list.
            wk::ReportItem* item = record ? record->GetItem(0) : nullptr;
            // Depth 0 marks a file and anything deeper a track; "checked" and "highlighted" are
            // therefore false for tracks. The check state is asked by the record's index and not
            // by i, because track rows take up positions too: with two tracks shown under the
            // first file, the second file stands at i = 3.
            const bool file = row->GetTreeDepth() == 0;
            const RECT r = row->GetRect();
            w.BeginObject()
                .Int("depth", row->GetTreeDepth())
                .String("text", item ? wk::GetReportItemText(item) : std::string())
                .Int("icon", item ? item->GetIconIndex() : -1)
                .Bool("selected", row->IsSelected() != FALSE)
                .Bool("checked", file && record && list->HasCheckBoxes() &&
                                     list->IsFileChecked(record->GetIndex()))
                .String("tip", item ? wk::ToolTips::PlainText(item->GetTooltip()) : std::string())
                .Bool("highlighted", file && item && item->IsBold())
                .Int("top", r.top)
                .Int("bottom", r.bottom)
                .EndObject();
        }
    });
    // Read from the run and not from the list control, so it does not depend on the list's window.
    // The index i serves both the row and its output name.
    w.Array("export_rows", [&] {
        for (std::size_t i = 0; i < m_ExportRun.Rows().size(); ++i) {
            const ExportRow& row = m_ExportRun.Rows()[i];
            w.BeginObject()
                .String("path", row.path)
                .Bool("checked", row.checked)
                .Int("tracks", row.tracks)
                .String("output", m_ExportRun.GetOutputName(i))
                .EndObject();
        }
    });
}

} // namespace qc::ui

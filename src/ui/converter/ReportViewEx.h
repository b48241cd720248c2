#pragma once
// The list of source files on the conversion panel: one tree column with a row per source file of
// the profile manager and, under it, a row per video track and per audio track of that file. The
// track rows show the stream's values as markup (and so do the tooltips); the selected track of
// each kind carries the check mark icon. In the export window with separate outputs every file
// row has a check box: only checked rows are converted.
//
// The control tells its parent (the panel) what the user does through the list control's
// notifications; the panel hands them to the On... handlers here, which call back on the panel.

#include <functional>
#include <string>
#include <vector>

#include "model/filedesc/MediaInfo.h"
#include "platform/window/core/Markup.h"
#include "platform/window/core/ReportControl.h"

class CFileDesc;

namespace qc::ui {

class CTessalonPanel;

// Icons of the list: 0 the check mark of the selected track, 1..3 empty (3: a name without an
// extension); the extensions' icons take 4 and up.
constexpr int kIconSelectedTrack = 0, kIconTrack = 1, kIconNoExtension = 3, kFirstExtensionIcon = 4;

// What a file row shows.
struct FileRowSource {
    std::string path;
    const CFileDesc* desc = nullptr; // its tracks (none without)
    bool checked = true;
};

class CReportViewEx : public wk::ReportControl {
public:
    CReportViewEx();
    ~CReportViewEx() override;

    // Makes the control, its name column (caption, or "File name" when empty), the header and
    // tooltip settings and the four fixed icons.
    BOOL CreateView(wk::Wnd* parent, const RECT& rect, UINT id, const std::string& caption);
    void SetPanel(CTessalonPanel* panel) { m_pPanel = panel; }
    void SetCheckBoxes(bool on) { m_bCheckBoxes = on; }
    bool HasCheckBoxes() const { return m_bCheckBoxes; }
    // Rows of the export window start expanded.
    void SetExpandNewRows(bool on) { m_bExpandNew = on; }

    // The rows of one file (appended, repopulated).
    void AddFileRow(const FileRowSource& source);
    // Every row goes; files then come again by AddFileRow.
    void ClearFiles();
    int GetFileRowCount();
    std::string GetFilePath(int index);

    // 3 for a name without a dot; the icon of the lower-case extension (cached, 4 and up); -1
    // when the desktop knows no icon for it.
    int GetExtensionIcon(std::string path);
    const std::vector<std::string>& GetExtensionCache() const { return m_Extensions; }

    void EnsureFileVisible(int index);
    // The file index of the first selected row (a track row counts as its file), -1 for none.
    int GetSelectedFileIndex();
    // -1 clears the selection; otherwise the file's row becomes the selected row.
    void SelectFileRow(int index);
    // The file being converted: its row in bold, brought into view (-1: none); the row before
    // goes back to normal.
    void HighlightFile(int index);
    int GetHighlightedFile() const { return m_nHighlighted; }

    // Check boxes of the file rows (false for a row without one).
    bool IsFileChecked(int index);
    void SetFileChecked(int index, bool checked);
    // 0 unchecks, 1 checks, 2 inverts every file row that has a check box.
    void ChangeChecks(int how);
    void ExpandAll(bool expand);

    // The track markup (without its page), the plain page and the gradient page around it.
    static std::string VideoTrackMarkup(const TVideoStreamInfo& track, int number,
                                        const std::function<std::string(unsigned)>& text);
    static std::string AudioTrackMarkup(const TAudioStreamInfo& track, int number,
                                        const std::function<std::string(unsigned)>& text);
    static std::string PlainPage(const std::string& body);
    static std::string GradientPage(const std::string& body);

    // ---- what the panel hands on (the list's notifications) ----
    void OnSelChanged();
    void OnDoubleClick();
    void OnRightClick(POINT screen);
    void OnKey(UINT vk);
    void OnRowExpanded();
    // A drag of the name column's edge ended: old and new width.
    void OnColumnWidthChanged(int oldWidth, int newWidth);

    // A check box was clicked: the row and its new state.
    std::function<void(int, bool)> onCheckChanged;
    // The string table (the program's; tests may give their own).
    std::function<std::string(unsigned)> text;

    wk::ReportColumn* GetNameColumn() const { return m_pNameColumn; }

protected:
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;

private:
    wk::ReportRecord* FileRecord(int index);
    CTessalonPanel* m_pPanel = nullptr;
    std::vector<std::string> m_Extensions;
    wk::ReportColumn* m_pNameColumn = nullptr;
    bool m_bCheckBoxes = false;
    int m_nHighlighted = -1;
    bool m_bExpandNew = false;
};

} // namespace qc::ui

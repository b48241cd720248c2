// The file information dialog of the player's descriptor.

#include "model/filedesc/MediaInfoText.h"
#include "ui/player/PlayerWindow.h"

namespace qc::ui {

// Shows read-only text about one media file in a modal dialog; the constructor builds the whole
// text, OnInitDialog just puts it into the edit control, and RunFileInfoDialog ties both together.
const wk::DialogTemplate& CFileInfo2::Template() {
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.caption = "File information";
        t.size = SIZE{300, 220};
        t.items = {
            {IDC_TEXT, wk::kEditClass, "", RECT{7, 7, 293, 190},
             wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_VSCROLL | wk::ES_MULTILINE | wk::ES_READONLY,
             0},
            {wk::IDCANCEL, wk::kButtonClass, "Close", RECT{236, 197, 293, 213},
             wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, 0},
        };
        return t;
    }();
    return t;
}

CFileInfo2::CFileInfo2(CFileDesc2& file, wk::Wnd* parent)
    : wk::Dialog(Template(), parent), m_File(&file) {
    // The stream lists copied below come from the descriptor, so one not opened yet is opened
    // first. A failed open is ignored, and the text is built from what the descriptor holds.
    if (!m_File->m_Opened)
        (void)m_File->OpenFile(m_File->m_Path);
    TMediaStreamsView view;
    view.Path = m_File->m_Path;
    view.Video = m_File->m_VideoStreams;
    view.Audio = m_File->m_AudioStreams;
    // The callback holds its own reference, which keeps the descriptor alive while the view can
    // still ask for tags.
    FileRef keep = m_File;
    view.FindTag = [keep](const std::string& name, std::string* value) {
        return keep->FindTag(name, value);
    };
    m_Text = BuildMediaInfoText(view);
}

BOOL CFileInfo2::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    CenterOnWorkArea(*this);
    SetDlgItemText(IDC_TEXT, m_Text);
    return TRUE;
}

void RunFileInfoDialog(CFileDesc2& file, wk::Wnd* parent) {
    CFileInfo2 dialog(file, parent);
    dialog.DoModal();
}

} // namespace qc::ui

#pragma once
// The system clipboard of the model over the window layer's clipboard. Writes between Open and
// Close are gathered and handed to the desktop in one go on Close, so every format written in one
// call is on the clipboard together. Text formats travel as UTF-8 (what other programs read);
// the model's UTF-16 bytes of CF_UNICODETEXT are converted both ways. File lists arrive as the
// local paths of a text/uri-list; bitmaps as the desktop's images, bounded before they are
// copied.

#include <string>
#include <utility>
#include <vector>

#include "model/entities/SystemClipboard.h"

namespace qc::ui {

class CCanvasClipboard : public IClipboard {
public:
    UINT RegisterFormat(std::string_view name) override;
    bool Open(IHostWindow* owner) override;
    bool Empty() override;
    bool SetData(UINT format, std::string bytes) override;
    bool SetText(UINT format, std::u16string_view text) override;
    bool GetData(UINT format, std::string& bytes) override;
    bool GetText(UINT format, std::u16string& text) override;
    bool IsFormatAvailable(UINT format) override;
    bool GetFiles(std::vector<std::string>& paths) override;
    bool GetBitmap(ClipboardBitmap& bitmap) override;
    void Close() override;

private:
    // Keeps the bytes of a format for Close (the last write of a format wins).
    bool Put(UINT format, std::string bytes);

    bool m_Open = false;
    std::vector<std::pair<UINT, std::string>> m_Pending;
};

// Makes the window layer's clipboard the model's system clipboard.
void InstallCanvasClipboard();

} // namespace qc::ui

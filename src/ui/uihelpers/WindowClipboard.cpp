/*
 * Adapts the model's clipboard interface to the window layer's clipboard. Between Open and Close,
 * SetData collects entries in m_pending, and Close hands them over together. Reads go straight to
 * the window layer, so data set in the current session is not seen by GetData before Close.
 */
#include "ui/uihelpers/WindowClipboard.h"

#include <utility>
#include <vector>

#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/DataExchange.h"

namespace qc::ui {
namespace {

class CWindowClipboard : public IClipboard {
public:
    UINT RegisterFormat(std::string_view name) override {
        return name.empty() ? 0 : wk::RegisterClipboardFormat(std::string(name));
    }
    bool Open(IHostWindow*) override {
        // One session at a time: a second Open fails and leaves the entries collected so far
        // alone.
        if (m_open)
            return false;
        m_open = true;
        m_emptied = false;
        m_pending.clear();
        return true;
    }
    bool Empty() override {
        if (!m_open)
            return false;
        m_emptied = true;
        m_pending.clear();
        return true;
    }
    bool SetData(UINT format, std::string bytes) override {
        if (!m_open || format == 0)
            return false;
        if (format == kUnicodeText)
            bytes = qc::text::Utf16ToUtf8(ClipboardBytesToString(bytes));
        // Setting a format twice replaces the earlier bytes, so m_pending holds at most one entry
        // per format.
        for (auto& entry : m_pending)
            if (entry.first == format) {
                entry.second = std::move(bytes);
                return true;
            }
        m_pending.emplace_back(format, std::move(bytes));
        return true;
    }
    bool GetData(UINT format, std::string& bytes) override {
        if (!m_open)
            return false;
        std::string read;
        if (!wk::Clipboard::GetData(format, read))
            return false;
        // Each UTF-16 unit is written low byte first, then two zero bytes end the text: "A"
        // becomes 41 00 00 00 in hex.
        if (format == kUnicodeText) {
            const std::u16string text = qc::text::Utf8ToUtf16(read);
            bytes.clear();
            for (char16_t c : text) {
                bytes.push_back(char(c & 0xFF));
                bytes.push_back(char(c >> 8));
            }
            bytes.append(2, '\0');
        } else {
            bytes = std::move(read);
        }
        return true;
    }
    bool IsFormatAvailable(UINT format) override {
        return format != 0 && wk::Clipboard::IsFormatAvailable(format);
    }
    bool GetFiles(std::vector<std::string>& paths) override {
        std::string block;
        return m_open && wk::Clipboard::GetData(wk::CF_HDROP, block) &&
               wk::ParseDropFiles(block, paths) && !paths.empty();
    }
    void Close() override {
        if (!m_open)
            return;
        m_open = false;
        // A session that set nothing, such as one opened for reading, hands over nothing and
        // leaves the clipboard's content as it was.
        if (!m_pending.empty() && !wk::Clipboard::SetEntries(m_pending))
            QC_LOG_ERROR("SetClipboardData fail: GetLastError=%i", 0);
        m_pending.clear();
        m_emptied = false;
    }

private:
    bool m_open = false;
    bool m_emptied = false;
    std::vector<std::pair<UINT, std::string>> m_pending;
};

} // namespace

std::shared_ptr<IClipboard> MakeWindowClipboard() {
    return std::make_shared<CWindowClipboard>();
}

} // namespace qc::ui

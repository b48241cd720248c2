/*
 * Builds pages of markup text and hands them to the base view as parsed documents. The start page
 * is a template whose marked block is cut out, repeated per recent file, filled with escaped text
 * and recoloured before parsing; the simple page picks an external file or a resource and applies
 * replacements. Both keep the text of the last build and skip parsing while it is unchanged and a
 * document exists. Text must be loaded before a build, and the rebuild command runs the same build
 * again. The simple page also drags its parent window, and the themed view only updates its
 * drawing context.
 */
#include "ui/controls/MarkupStatic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "base/appbase/ApplicationBase.h"
#include "base/fsutil/Paths.h"
#include "base/log/PlainLog.h"
#include "base/resources/ResourceStore.h"
#include "base/xmp/ProjectMetaTags.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/Theme.h"
#include "platform/window/core/WindowData.h"
#include "settings/appregistry/RecentFileList.h"
#include "settings/params/AppParams.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

namespace {

// Replaces every occurrence from left to right and goes on after the inserted text, so a
// replacement that contains the searched text is not expanded again. An empty search text would
// match everywhere and never end, hence the early return.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// Reads an external page: a regular file only, at most the cap.
bool ReadExternalPage(const std::string& path, std::string& out) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. A file that cannot be opened returns false
    // without a log line, since an external page is optional.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // The check uses the open descriptor, so it describes the very file that is read below, even
    // if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              std::uintmax_t(st.st_size) <= kMaxExternalPageBytes;
    if (ok) {
        out.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        // A read may deliver less than asked for, so the loop continues until the size from fstat
        // is reached. If the file ends sooner, the text is cut to the bytes that arrived.
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        out.resize(got);
    }
    ::close(fd);
    if (!ok)
        QC_LOG_ERROR("external page %s is not a regular file of at most %ju bytes", path.c_str(),
                     kMaxExternalPageBytes);
    return ok;
}

// Pictures of pages come from the picture resources.
void UseResourcePictures(wk::markup::Context& context) {
    context.loadImage = [](const std::string& name) -> std::shared_ptr<const gfx::Image> {
        // A picture that does not load is reported as a null pointer instead of an empty image.
        gfx::Image picture = LoadPictureResource(name);
        if (picture.IsNull())
            return nullptr;
        return std::make_shared<const gfx::Image>(std::move(picture));
    };
}

} // namespace

// ---- helpers ----

std::string LoadLanguageResource(const std::string& baseName, std::string code) {
    const auto& store = resources::ResourceStore::Current();
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // Only the code is upper-cased; the base name is used as given.
    for (char& c : code)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!code.empty())
        if (auto text = store.Load("XML", baseName + "_" + code))
            return *text;
    if (auto text = store.Load("XML", baseName + "_EN"))
        return *text;
    return {};
}

// Tracks two counters outside quotes: depth counts open angle brackets, balance counts open
// elements. The element ends where both are zero. In "<a><b/></a>" balance goes 1, 2, 1 and drops
// to 0 at the '<' of "</a>", but depth is still 1 there, so the end is found only at the last '>'.
// The text must start with '<'; otherwise both counters are zero at the first character and 1 is
// returned.
std::size_t MarkupElementEnd(std::string_view text) {
    bool quoted = false;
    int depth = 0, balance = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '<') {
            ++depth;
            if (i + 1 < text.size() && text[i + 1] == '/')
                --balance;
            else
                ++balance;
        } else if (!quoted && c == '>') {
            --depth;
            if (i > 0 && text[i - 1] == '/')
                --balance;
        }
        if (balance == 0 && depth == 0)
            return i + 1;
    }
    return text.size();
}

// Invalid bytes are replaced before escaping, so the result is valid UTF-8. The escapes are
// numeric: '&' becomes "&#38;".
std::string EscapeMarkupText(std::string_view text) {
    return qc::text::EscapeXml(logging::ToValidUtf8(text), {.numeric = true});
}

// The rules run one after another over the whole page, each on the result of the one before, so
// their order counts. The search is case-sensitive: in style 35613 "#313131" becomes "#ffffff",
// which the later "#FFFFFF" rule leaves alone.
std::string ApplyStyleColors(std::string page, int style) {
    using Rules = std::vector<std::pair<const char*, const char*>>;
    Rules rules;
    switch (style) {
    case 35610:
        break;
    case 35612:
    case 35616:
        rules = {{"#303030", "#dce6f2"}, {"#313131", "#8db5e8"}, {"#535353", "#bfdbff"},
                 {"#FFFFFF", "#3b6eb0"}, {"#E0E0E0", "#3b6eb0"}, {"#D0D0D0", "#2b5ea0"},
                 {"#A0A0A0", "#2b5ea0"}};
        break;
    case 35613:
    case 35617:
        rules = {{"#303030", "#ebeef5"}, {"#313131", "#ffffff"}, {"#535353", "#d0d4dd"},
                 {"#FFFFFF", "#868d9d"}, {"#FEFEFE", "#565d6d"}, {"#E0E0E0", "#565d6d"},
                 {"#D0D0D0", "#565d6d"}, {"#A0A0A0", "#565d6d"}};
        break;
    case 35614:
        rules = {{"#303030", "#c7cddb"}, {"#313131", "#a8b2cb"}, {"#535353", "#d1d2d2"},
                 {"#FFFFFF", "#081f60"}, {"#FEFEFE", "#081f60"}, {"#E0E0E0", "#081f60"},
                 {"#D0D0D0", "#081f60"}, {"#A0A0A0", "#081f60"}};
        break;
    case 35618:
        rules = {{"#303030", "#363636"}, {"#313131", "#404040"}, {"#535353", "#555555"}};
        break;
    case 35619:
        rules = {{"#303030", "#b0b0b0"}, {"#313131", "#e0e0e0"}, {"#535353", "#d0d0d0"},
                 {"#FEFEFE", "#363636"}, {"#E0E0E0", "#363636"}, {"#25c4b6", "#00a090"},
                 {"#D0D0D0", "#363636"}, {"#A0A0A0", "#363636"}};
        break;
    case 35620:
        rules = {{"#303030", "#f5f5f5"}, {"#313131", "#efefef"}, {"#535353", "#d0d0d0"},
                 {"#FEFEFE", "#464646"}, {"#E0E0E0", "#464646"}, {"#25c4b6", "#15b4a6"},
                 {"#FFFFFF", "#868686"}, {"#D0D0D0", "#464646"}, {"#A0A0A0", "#464646"}};
        break;
    default:
        // "#535353" has to go first. If "#303030" were turned into "#535353" before it, that new
        // colour would be changed again to "#858a8d".
        rules = {{"#535353", "#858a8d"}, {"#303030", "#535353"}, {"#313131", "#535353"}};
        break;
    }
    for (const auto& [from, to] : rules)
        ReplaceAll(page, from, to);
    return page;
}

std::string RecentFileDate(const std::string& path) {
    // Cloud paths are answered before the file system is asked.
    if (settings::CRecentFileListEx::IsCloudPath(path))
        return "web cloud";
    // A folder and a modification time of zero also give "-", as does a time that cannot be
    // converted. The day is in local time.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_mtime == 0)
        return "-";
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    if (!::localtime_r(&t, &tm))
        return "-";
    char buf[32];
    // tm_mon counts from 0 and tm_year from 1900, so March 2024 is stored as 2 and 124.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

// Slots take arguments by position; the letter is not checked against the argument. "%i-%s-%%-%d"
// with 1, a, 2 gives "1-a-%-2". Slots beyond the last argument become empty and surplus arguments
// are ignored. Inserted text is not scanned again, so a percent sign in a file name stays as it
// is.
std::string FormatBlock(std::string_view block, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '%' && i + 1 < block.size()) {
            const char k = block[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 'i' || k == 'd' || k == 's') {
                if (next < args.size())
                    out += args[next];
                ++next;
                ++i;
                continue;
            }
        }
        out += block[i];
    }
    return out;
}

// An application whose code is empty also gets "en".
std::string CurrentLanguageCode() {
    if (auto* app = base::CApplicationBase::GetInstance()) {
        std::string code = app->GetLanguageCode();
        if (!code.empty())
            return code;
    }
    return "en";
}

// Weighs red, green and blue by perceived brightness. The weights add up to 1000, so the limit is
// 128 times 1000: RGB(20, 20, 20) gives 20000 and counts as dark.
bool IsDarkTheme() {
    const COLORREF c = wk::Theme::Get().GetColor(wk::ThemeColor::Window);
    return GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 < 128 * 1000;
}

// ---- CMarkupStatic ----

CMarkupStatic::CMarkupStatic() {
    // Set in the constructor so that the picture loader is in place before the first page is
    // built.
    UseResourcePictures(m_Context);
}

void CMarkupStatic::LoadTemplate() {
    SetTemplate(LoadLanguageResource(
        "IDR_XML_SP_BODY", m_strLanguage.empty() ? CurrentLanguageCode() : m_strLanguage));
}

// Finds the tag attribute in either quote style, goes back to the '<' that opens its element and
// cuts out that whole element. "%file_block%" takes its place for BuildPage to fill. Without such
// a tag the whole text is the template and the block stays empty. The page on show does not change
// until BuildPage runs.
void CMarkupStatic::SetTemplate(const std::string& text) {
    m_strFileBlock.clear();
    std::size_t tag = text.find("Tag='file_block'");
    if (tag == std::string::npos)
        tag = text.find("Tag=\"file_block\"");
    if (tag == std::string::npos) {
        m_strPageTemplate = text;
        return;
    }
    const std::size_t start = text.rfind('<', tag);
    if (start == std::string::npos) {
        m_strPageTemplate = text;
        return;
    }
    const std::string head = text.substr(0, start);
    const std::string tail = text.substr(start);
    const std::size_t end = MarkupElementEnd(tail);
    m_strFileBlock = tail.substr(0, end);
    m_strPageTemplate = head + "%file_block%" + tail.substr(end);
}

bool CMarkupStatic::BuildPage() {
    const std::string version = "v" + std::to_string(xmp::kProgramVersionMajor) + "." +
                                std::to_string(xmp::kProgramVersionMinor) + "." +
                                std::to_string(xmp::kProgramVersionRelease) + "." +
                                std::to_string(xmp::kProgramVersionBuild);
    std::string blocks;
    int n = 0;
    for (const std::string& path : m_RecentFiles) {
        ++n;
        std::string name;
        fsutil::SplitPath(path, nullptr, nullptr, &name, nullptr);
        const std::string number = std::to_string(n);
        // The five arguments must match the order of the slots in the block: number, numbered
        // name, number, date, number. Name and date are escaped because they land inside attribute
        // values.
        blocks +=
            FormatBlock(m_strFileBlock, {number, number + ". " + EscapeMarkupText(name), number,
                                         EscapeMarkupText(RecentFileDate(path)), number});
    }
    std::string page = m_strPageTemplate;
    // The version goes in before the blocks, so a file name that contains "%version%" is left as
    // it is.
    ReplaceAll(page, "%version%", version);
    ReplaceAll(page, "%file_block%", blocks);
    // Colours are changed after the blocks are in, so the blocks get the interface style too.
    page = ApplyStyleColors(std::move(page), settings::GetAppParams().RibbonStyle);
    // The finished text is compared, so a change of file list, date or style leads to a new parse.
    // Without a document the parse is repeated even for the same text.
    if (m_Document && page == m_strLastPage)
        return false;
    m_Document.reset();
    ++m_nParses;
    std::string error;
    SetDocument(wk::markup::Document::Parse(page, &error));
    if (!m_Document)
        QC_LOG_ERROR("the start page does not parse: %s", error.c_str());
    m_strLastPage = page;
    return m_Document != nullptr;
}

LRESULT CMarkupStatic::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_COMMAND && LOWORD(w) == ID_MARKUP_REBUILD) {
        BuildPage();
        return 0;
    }
    return wk::MarkupView::WindowProc(msg, w, l);
}

void CMarkupStatic::DrawPage(gfx::Canvas& dc, const RECT& client) {
    // One drawing path exists: the switch stays on and never asks for the fall-back. A drawing
    // context that cannot be had is logged as the switch would be.
    const bool empty = client.right <= client.left || client.bottom <= client.top;
    // With an area to fill but no target image, nothing is drawn. The switch goes off here and is
    // not set again, so the error is logged once per control.
    if (!empty && dc.Target().IsNull()) {
        if (m_bDrawingSwitch)
            QC_LOG_ERROR("DeviceContext switched: %d", 1);
        m_bDrawingSwitch = false;
        return;
    }
    wk::MarkupView::DrawPage(dc, client);
}

// ---- CSimpleMarkupStatic ----

WK_BEGIN_MESSAGE_MAP(CSimpleMarkupStatic, wk::MarkupView)
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONUP()
WK_END_MESSAGE_MAP()

CSimpleMarkupStatic::CSimpleMarkupStatic() {
    UseResourcePictures(m_Context);
    // Without an application the data folder stays empty, and Load then skips external pages
    // unless a caller sets a folder.
    if (auto* app = base::CApplicationBase::GetInstance())
        m_strDataFolder = app->GetAppDataFolder();
}

void CSimpleMarkupStatic::Load() {
    const std::string language = m_strLanguage.empty() ? CurrentLanguageCode() : m_strLanguage;
    m_strResourceText = LoadLanguageResource(m_strBaseName, language);
    // Cleared first so that an external page which has since been removed no longer replaces the
    // resource.
    m_strFileText.clear();
    if (m_strBaseName.empty() || m_strDataFolder.empty())
        return;
    std::string folder = m_strDataFolder;
    if (folder.back() != '/')
        folder += '/';
    std::string text;
    // The file name uses the language code as given, while the resource name is upper-cased:
    // "PAGE_de.xaml" beside "PAGE_DE". There is no English fallback for the file.
    if (ReadExternalPage(folder + m_strBaseName + "_" + language + ".xaml", text))
        m_strFileText = std::move(text);
}

// The external text wins unless it is empty. If it does not parse, the resource text is built
// instead, with the same replacements.
void CSimpleMarkupStatic::BuildPage() {
    const std::string text = m_strFileText.empty() ? m_strResourceText : m_strFileText;
    // The text is compared before replacements, so m_Replacements must be filled before the first
    // build; changing them alone does not rebuild the page.
    if (m_Document && text == m_strLastPage)
        return;
    auto build = [&](const std::string& source) {
        std::string page = source;
        // Replacements run in list order, and later pairs also see text put in by earlier ones.
        for (const auto& [from, to] : m_Replacements)
            ReplaceAll(page, from, to);
        m_Document.reset();
        SetDocument(wk::markup::Document::Parse(page));
        m_strLastPage = source;
    };
    build(text);
    if (!m_Document && &text != &m_strResourceText && text != m_strResourceText)
        build(m_strResourceText);
    if (m_hWnd)
        Invalidate();
}

LRESULT CSimpleMarkupStatic::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_COMMAND && LOWORD(w) == ID_MARKUP_REBUILD) {
        BuildPage();
        return 0;
    }
    return wk::MarkupView::WindowProc(msg, w, l);
}

void CSimpleMarkupStatic::OnLButtonDown(UINT flags, POINT pt) {
    // Cursor and parent rectangle are stored in screen coordinates. The page moves along with its
    // parent, so client coordinates would shift during the drag.
    wk::GetCursorPos(&m_ptAnchor);
    if (wk::Wnd* parent = GetParent())
        parent->GetWindowRect(&m_rcParent);
    // Capture keeps the mouse messages coming when the cursor leaves the control, and it also
    // marks the drag as active for OnMouseMove.
    SetCapture();
    wk::MarkupView::OnLButtonDown(flags, pt);
}

void CSimpleMarkupStatic::OnMouseMove(UINT flags, POINT pt) {
    if (wk::GetCapture() == m_hWnd) {
        POINT now{};
        wk::GetCursorPos(&now);
        if (wk::Wnd* parent = GetParent()) {
            // Each move starts from the rectangle stored at the press, so rounding or lost
            // messages cannot add up. A press at (110, 110) and a cursor at (147, 105) shift the
            // parent by 37 and -5.
            RECT r = m_rcParent;
            OffsetRect(&r, now.x - m_ptAnchor.x, now.y - m_ptAnchor.y);
            // A child window is positioned in its own parent's client coordinates, so the screen
            // rectangle is converted; a popup takes it unchanged.
            if (wk::Wnd* grand = parent->GetParent(); grand && (parent->GetStyle() & wk::WS_CHILD))
                grand->ScreenToClient(&r);
            parent->MoveWindow(r, TRUE);
        }
    }
    wk::MarkupView::OnMouseMove(flags, pt);
}

void CSimpleMarkupStatic::OnLButtonUp(UINT flags, POINT pt) {
    // Giving up the capture ends the drag, since OnMouseMove tests nothing else.
    wk::ReleaseCapture();
    wk::MarkupView::OnLButtonUp(flags, pt);
}

// ---- CThemedMarkupStatic ----

LRESULT CThemedMarkupStatic::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MARKUP_THEME_CHANGED) {
        m_Context.font = GetFont();
        // Only a dark theme sets the foreground; otherwise it keeps its value.
        if (IsDarkTheme()) {
            const COLORREF c = wk::Theme::Get().GetColor(wk::ThemeColor::WindowText);
            // COLORREF holds red in the lowest byte, while the context wants opaque alpha, red,
            // green, blue from the top. RGB(230, 200, 10) becomes 0xFFE6C80A.
            m_Context.foreground =
                0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
        ApplyContext();
        Invalidate();
        return 0;
    }
    return wk::MarkupView::WindowProc(msg, w, l);
}

} // namespace qc::ui

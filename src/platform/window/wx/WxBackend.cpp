/*
 * Carries the program's Win32-style windows, messages, dialogs, clipboard, drags and menus on
 * wxWidgets over GTK and X11. A layer window gets a WxPeer, which builds the widget its style and
 * class call for. State flows out through WxPeer::Sync and comes back as toolkit events turned
 * into messages or user:: calls, often followed by a resync so that the widget shows what the
 * window code decided. Since a message may destroy its window, handlers keep the HWND and look the
 * data up again afterwards. Initialize has to succeed first; Shutdown takes windows, App, backend
 * and toolkit down in that order. File-level flags mark the layer's own focus, minimise and drag
 * actions so that their echoes are told from the user's.
 */
#include "platform/window/wx/WxBackend.h"

#include <gtk/gtk.h>

#include <cstring>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/imagpng.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include <X11/Xlib.h>
#include <cairo.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Cursor.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/OpenModals.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/TrayIcon.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/wx/WxImages.h"
#include "platform/window/wx/WxPeers.h"
#include "platform/window/wx/WxUpDown.h"

namespace wk::wxb {

namespace {

// Layer text is UTF-8. The conversion stops at the first NUL, and bytes that are not valid UTF-8
// give an empty string rather than a partly converted one.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
// The way back to UTF-8. Positions in the result count bytes while the widgets count characters,
// which is why ByteToCharPos and CharToBytePos exist.
std::string U(const wxString& s) {
    return std::string(s.utf8_str());
}

// ---- toolkit ids ----
std::map<UINT, int> g_ToToolkit;
// Mirror of the map above. ToolkitId fills both together and nothing removes entries, so a command
// keeps its toolkit id for as long as the program runs and a menu choice can be mapped back at any
// later time.
std::map<int, UINT> g_FromToolkit;

// A chooser (file, folder, colour, font) as an open modal window: OK and Cancel.
OpenModal ChooserEntry(const char* kind, wxDialog& dlg) {
    // The entry's end function holds the dialog by reference, so the entry has to go before the
    // dialog does. The callers get this by declaring it after the dialog. Any id other than IDOK
    // ends the chooser as cancelled.
    OpenModal open;
    open.kind = open.className = kind;
    open.title = U(dlg.GetTitle());
    open.buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    open.end = [&dlg](INT_PTR id) { dlg.EndModal(id == IDOK ? wxID_OK : wxID_CANCEL); };
    return open;
}

// While it lives, the toolkit runs the window's modal loop: the idle calls queued behind the call
// that opened it run in the loop's idle time (one of them may be the answer that ends it).
class ToolkitModalScope {
public:
    // The predicate tells the App that the dialog's modal state is over. It reads the dialog by
    // reference, so the scope must be declared after the dialog and thus end before it. Without an
    // App both ends do nothing.
    explicit ToolkitModalScope(wxDialog& dlg) {
        if (App* app = App::Get())
            app->EnterToolkitModal([&dlg] { return !dlg.IsModal(); });
    }
    ~ToolkitModalScope() {
        if (App* app = App::Get())
            app->LeaveToolkitModal();
    }
    ToolkitModalScope(const ToolkitModalScope&) = delete;
    ToolkitModalScope& operator=(const ToolkitModalScope&) = delete;
};

// ---- key translation ----
// The X key code of a virtual key: a letter is found by its label in the layout (the key that
// types it unshifted), anything else, and a letter the layout does not hold, by its place on the
// keyboard (the places of the US layout, as the virtual keys name them). 0 when unknown.
int KeycodeOfVirtualKey(GdkKeymap* keymap, UINT vk) {
    // Only entries in group 0 at level 0 count, that is the first layout without Shift. On a
    // French AZERTY layout 'A' therefore gives 24, the place that a US keyboard labels Q, so a
    // shortcut follows the printed letter and not the position.
    if (vk >= 'A' && vk <= 'Z') {
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        int found = 0;
        if (gdk_keymap_get_entries_for_keyval(keymap, gdk_unicode_to_keyval(vk - 'A' + 'a'), &keys,
                                              &n)) {
            for (gint i = 0; i < n && !found; ++i)
                if (keys[i].group == 0 && keys[i].level == 0)
                    found = int(keys[i].keycode);
            // GDK allocates the array when the lookup succeeds and leaves it to the caller to
            // free.
            g_free(keys);
        }
        if (found)
            return found;
        // Fallback for layouts without Latin letters. Each row starts at the X key code in kFirst
        // and runs on without gaps: 'S' is the second letter of the second row, so 38 + 1 = 39.
        // The letter check above keeps vk non-zero, so strchr cannot match a row's terminator.
        static const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        static const int kFirst[] = {24, 38, 52};
        for (int r = 0; r < 3; ++r)
            if (const char* at = std::strchr(kRows[r], int(vk)))
                return kFirst[r] + int(at - kRows[r]);
        return 0;
    }
    // The digit row runs 1 to 9 and then 0 on the keyboard, so '1' to '9' map to 10 to 18 ('3'
    // gives 12) and '0' needs its own case with 19.
    if (vk >= '1' && vk <= '9')
        return 10 + int(vk - '1');
    switch (vk) {
    case '0':
        return 19;
    case VK_SPACE:
        return 65;
    case VK_OEM_MINUS:
        return 20;
    case VK_OEM_PLUS:
        return 21;
    case VK_OEM_4:
        return 34;
    case VK_OEM_6:
        return 35;
    case VK_OEM_1:
        return 47;
    case VK_OEM_7:
        return 48;
    case VK_OEM_3:
        return 49;
    case VK_OEM_5:
        return 51;
    case VK_OEM_COMMA:
        return 59;
    case VK_OEM_PERIOD:
        return 60;
    case VK_OEM_2:
        return 61;
    case VK_OEM_102:
        return 94;
    default:
        return 0;
    }
}

// The spacing accent of a dead key's key value, 0 for any other key.
char32_t DeadKeyAccent(guint keyval) {
    // LayoutCharacter treats a non-zero result as a dead key and answers -1 with this accent, so a
    // key value missing from the list is handled as an ordinary character there.
    switch (keyval) {
    case GDK_KEY_dead_grave:
        return U'`';
    case GDK_KEY_dead_acute:
        return U'\u00B4';
    case GDK_KEY_dead_circumflex:
        return U'^';
    case GDK_KEY_dead_tilde:
        return U'~';
    case GDK_KEY_dead_macron:
        return U'\u00AF';
    case GDK_KEY_dead_breve:
        return U'\u02D8';
    case GDK_KEY_dead_abovedot:
        return U'\u02D9';
    case GDK_KEY_dead_diaeresis:
        return U'\u00A8';
    case GDK_KEY_dead_abovering:
        return U'\u02DA';
    case GDK_KEY_dead_doubleacute:
        return U'\u02DD';
    case GDK_KEY_dead_caron:
        return U'\u02C7';
    case GDK_KEY_dead_cedilla:
        return U'\u00B8';
    case GDK_KEY_dead_ogonek:
        return U'\u02DB';
    default:
        return 0;
    }
}

// The set-1 scan code in bits 16-23 of a key message's lParam: X key codes run 8 above it
// (F1 is 67, scan code 59). Handlers tell function keys from typed characters by it.
LPARAM ScanCodeBits(const wxKeyEvent& e) {
    // A synthetic event without a raw key code has 0 here. The test against 8 keeps the unsigned
    // subtraction from wrapping, and the mask keeps a large code from spilling into the flag bits
    // above bit 23.
    const unsigned x = unsigned(e.GetRawKeyFlags());
    return x >= 8 ? LPARAM((x - 8) & 0xFF) << 16 : 0;
}

// Returns 0 for a key it does not know, which callers take as "no virtual key". The list and tree
// key events use it directly; key events of windows go through VirtualKeyOf, which also tries the
// key's place.
int ToVirtualKey(int wxKey) {
    if (wxKey >= 'a' && wxKey <= 'z')
        return wxKey - 'a' + 'A';
    // The virtual keys of letters and digits are their ASCII capitals and digits, so these pass
    // through unchanged.
    if ((wxKey >= 'A' && wxKey <= 'Z') || (wxKey >= '0' && wxKey <= '9'))
        return wxKey;
    switch (wxKey) {
    case WXK_BACK:
        return VK_BACK;
    case WXK_TAB:
        return VK_TAB;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return VK_RETURN;
    case WXK_ESCAPE:
        return VK_ESCAPE;
    case WXK_SPACE:
        return VK_SPACE;
    case WXK_DELETE:
        return VK_DELETE;
    case WXK_INSERT:
        return VK_INSERT;
    case WXK_LEFT:
        return VK_LEFT;
    case WXK_UP:
        return VK_UP;
    case WXK_RIGHT:
        return VK_RIGHT;
    case WXK_DOWN:
        return VK_DOWN;
    case WXK_HOME:
        return VK_HOME;
    case WXK_END:
        return VK_END;
    case WXK_PAGEUP:
        return VK_PRIOR;
    case WXK_PAGEDOWN:
        return VK_NEXT;
    case WXK_SHIFT:
        return VK_SHIFT;
    case WXK_CONTROL:
        return VK_CONTROL;
    case WXK_ALT:
        return VK_MENU;
    default:
        break;
    }
    // Both sets of function keys are numbered without gaps, so the offset carries over: WXK_F3
    // becomes VK_F1 + 2, which is VK_F3.
    if (wxKey >= WXK_F1 && wxKey <= WXK_F24)
        return VK_F1 + (wxKey - WXK_F1);
    return 0;
}

// A key event's virtual key: the toolkit's key code, else for a key that types a character (a
// punctuation key) the virtual key of its place on the keyboard. Dead keys keep none: the input
// method composes them.
int VirtualKeyOf(const wxKeyEvent& e) {
    if (const int vk = ToVirtualKey(e.GetKeyCode()))
        return vk;
    const guint32 c = gdk_keyval_to_unicode(e.GetRawKeyCode());
    // Keys without a printable character stop here. Space (0x20) may be left out because
    // ToVirtualKey has already handled it.
    if (c < 0x21 || c == 0x7F)
        return 0;
    // The same pairs as the VK_OEM cases of KeycodeOfVirtualKey, read the other way; change both
    // together. The place decides and not the character: on a German layout the key at 47 types an
    // o with diaeresis and still arrives as VK_OEM_1.
    static const std::pair<unsigned, int> kPlaces[] = {
        {20, VK_OEM_MINUS}, {21, VK_OEM_PLUS},   {34, VK_OEM_4}, {35, VK_OEM_6},
        {47, VK_OEM_1},     {48, VK_OEM_7},      {49, VK_OEM_3}, {51, VK_OEM_5},
        {59, VK_OEM_COMMA}, {60, VK_OEM_PERIOD}, {61, VK_OEM_2}, {94, VK_OEM_102}};
    for (const auto& [keycode, vk] : kPlaces)
        if (unsigned(e.GetRawKeyFlags()) == keycode)
            return vk;
    return 0;
}

// Toolkit scroll events and the scroll codes they become.
struct ScrollCode {
    wxEventType type;
    UINT code;
};
// Shared by sliders, scroll bars, the bars of drawn windows and the slider panes of status bars.
// Each binds one handler per row and captures the row's code, so a new row reaches all of them at
// once.
const ScrollCode kScrollCodes[] = {{wxEVT_SCROLL_TOP, SB_TOP},
                                   {wxEVT_SCROLL_BOTTOM, SB_BOTTOM},
                                   {wxEVT_SCROLL_LINEUP, SB_LINEUP},
                                   {wxEVT_SCROLL_LINEDOWN, SB_LINEDOWN},
                                   {wxEVT_SCROLL_PAGEUP, SB_PAGEUP},
                                   {wxEVT_SCROLL_PAGEDOWN, SB_PAGEDOWN},
                                   {wxEVT_SCROLL_THUMBTRACK, SB_THUMBTRACK},
                                   {wxEVT_SCROLL_THUMBRELEASE, SB_THUMBPOSITION},
                                   {wxEVT_SCROLL_CHANGED, SB_ENDSCROLL}};

// Images between our BGRA buffers and the toolkit's RGB plus alpha planes.
wxImage ToWxImage(const gfx::Image& src) {
    // The image is created uncleared because the loop writes each pixel. InitAlpha has to come
    // before GetAlpha, which otherwise has no plane to return. Source bytes 10, 20, 30, 255 (blue,
    // green, red, alpha) become colour 30, 20, 10 and alpha 255; the values are copied without
    // multiplying or dividing by alpha.
    const int w = src.Width(), h = src.Height();
    wxImage out(w, h, false);
    out.InitAlpha();
    unsigned char* rgb = out.GetData();
    unsigned char* alpha = out.GetAlpha();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src.Row(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            rgb[3 * i] = row[4 * x + 2];
            rgb[3 * i + 1] = row[4 * x + 1];
            rgb[3 * i + 2] = row[4 * x];
            alpha[i] = row[4 * x + 3];
        }
    }
    return out;
}

// A menu item's picture: the icon drawn at the size.
wxBitmap MenuPicture(const Icon& icon, int size) {
    // An icon that renders to nothing gives an invalid bitmap, with no attempt to scale it. A
    // picture already at the wanted size is used as it is, which spares it the blur of resampling.
    const gfx::Image image = icon.Render(ImageNormal);
    if (image.Width() <= 0 || image.Height() <= 0)
        return wxBitmap();
    wxImage out = ToWxImage(image);
    if (out.GetWidth() != size || out.GetHeight() != size)
        out.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(out);
}

// A read of the desktop's clipboard waits for the program that owns it. One that owns it but
// does not answer (hung, stopped, busy) would hold us until the toolkit gives up after half a
// minute per request, so a read waits this long and then fails.
constexpr auto kClipboardAnswerTime = std::chrono::seconds(3);

// One request to the clipboard's owner. The toolkit always calls back, also after we stopped
// waiting: the callback then frees the request.
// While a hold is taken (a wait for another program's answer that turns the toolkit's loop),
// nothing of the program's own queue runs: the timers', the wake-ups' and the idle steps'
// dispatching waits, and the hold's end wakes the loop to do it.
int g_DispatchHolds = 0;

// Holds nest by count, and only the end of the outermost one wakes the loop. That wake-up is
// needed: a Wake whose callback ran during the hold has already cleared its pending flag and
// returned without pumping anything.
struct DispatchHold {
    DispatchHold() { ++g_DispatchHolds; }
    ~DispatchHold() {
        if (--g_DispatchHolds == 0)
            if (App* app = App::Get(); app && app->GetBackend())
                app->GetBackend()->Wake();
    }
    DispatchHold(const DispatchHold&) = delete;
    DispatchHold& operator=(const DispatchHold&) = delete;
};

// Allocated by the reader and given to GTK as the callback's user data. One side deletes it:
// Finish when the answer came in time, Answered when Finish had given up. A reader therefore must
// not touch its pointer once Finish has returned.
struct ClipboardRequest {
    bool done = false;
    bool abandoned = false;
    bool ok = false;
    std::string bytes;
    GdkPixbuf* pixbuf = nullptr;
    std::vector<GdkAtom> targets;

    // Called by the callbacks: frees an abandoned request, marks the others answered.
    static void Answered(ClipboardRequest* r) {
        if (!r->abandoned) {
            r->done = true;
            return;
        }
        // OnClipboardImage took a reference for a reader that no longer waits, so it is dropped
        // here.
        if (r->pixbuf)
            g_object_unref(r->pixbuf);
        delete r;
    }

    // Waits for the answer, handling only the clipboard's own events meanwhile (as the toolkit's
    // clipboard does), and hands over what came; false when nothing came in time.
    static bool Finish(ClipboardRequest* r, const char* what, std::string* bytes,
                       GdkPixbuf** pixbuf = nullptr, std::vector<GdkAtom>* targets = nullptr) {
        // The program's own messages wait meanwhile: a key or timer handled inside the wait would
        // find the clipboard held by the reader that waits.
        const DispatchHold hold;
        // A steady clock, so that setting the system time neither cuts the wait short nor
        // stretches it.
        const auto deadline = std::chrono::steady_clock::now() + kClipboardAnswerTime;
        while (!r->done && std::chrono::steady_clock::now() < deadline) {
            // With an active toolkit loop only clipboard events are let through and the rest stays
            // queued. Without one there is nothing to yield, so GTK's events are turned directly,
            // whatever their kind.
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
            else
                while (gtk_events_pending())
                    gtk_main_iteration_do(FALSE);
            // One millisecond between looks keeps the wait from using a whole processor core while
            // the owner prepares its answer.
            if (!r->done)
                g_usleep(1000);
        }
        if (!r->done) {
            // From here the request belongs to the callback, which may still come and will delete
            // it. Nothing after this line may touch r.
            r->abandoned = true;
            QC_LOG_WARNING("clipboard: its owner did not answer a request for %s within %d s", what,
                           int(kClipboardAnswerTime.count()));
            return false;
        }
        const bool ok = r->ok;
        if (bytes)
            *bytes = std::move(r->bytes);
        // The picture's reference passes to a caller who asked for it. Otherwise it is dropped
        // here, because deleting the request does not release it.
        if (pixbuf)
            *pixbuf = r->pixbuf;
        else if (r->pixbuf)
            g_object_unref(r->pixbuf);
        if (targets)
            *targets = std::move(r->targets);
        delete r;
        return ok;
    }
};

void OnClipboardContents(GtkClipboard*, GtkSelectionData* data, gpointer user) {
    auto* r = static_cast<ClipboardRequest*>(user);
    // GTK reports a refused or failed request as a negative length. Zero is a good answer with no
    // bytes, so it counts as success.
    const int length = data ? gtk_selection_data_get_length(data) : -1;
    if (length >= 0) {
        r->ok = true;
        r->bytes.assign(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                        std::size_t(length));
    }
    ClipboardRequest::Answered(r);
}

void OnClipboardText(GtkClipboard*, const gchar* text, gpointer user) {
    auto* r = static_cast<ClipboardRequest*>(user);
    // GTK passes null when the clipboard holds no text. The string belongs to GTK and is gone
    // after the callback, hence the copy.
    if (text) {
        r->ok = true;
        r->bytes = text;
    }
    ClipboardRequest::Answered(r);
}

void OnClipboardImage(GtkClipboard*, GdkPixbuf* pixbuf, gpointer user) {
    auto* r = static_cast<ClipboardRequest*>(user);
    if (pixbuf) {
        r->ok = true;
        // GTK drops its own reference after the callback, so one is added to keep the picture
        // until Finish hands it on.
        r->pixbuf = GDK_PIXBUF(g_object_ref(pixbuf));
    }
    ClipboardRequest::Answered(r);
}

void OnClipboardTargets(GtkClipboard*, GtkSelectionData* data, gpointer user) {
    auto* r = static_cast<ClipboardRequest*>(user);
    GdkAtom* atoms = nullptr;
    gint count = 0;
    // An empty list of targets leaves ok false, so the reader sees the same result as for an owner
    // that did not answer the question.
    if (data && gtk_selection_data_get_targets(data, &atoms, &count) && atoms && count > 0) {
        r->ok = true;
        r->targets.assign(atoms, atoms + count);
    }
    // The array is allocated for the caller. When the call failed the pointer is still null, which
    // g_free accepts.
    g_free(atoms);
    ClipboardRequest::Answered(r);
}

// Reverse of ToWxImage. A bad source or a failed allocation gives a null image, which the caller
// has to test for. A source without an alpha plane becomes fully opaque (255).
gfx::Image FromWxImage(const wxImage& src) {
    gfx::Image out;
    if (!src.IsOk() || !out.Create(src.GetWidth(), src.GetHeight()))
        return out;
    const unsigned char* rgb = src.GetData();
    const unsigned char* alpha = src.HasAlpha() ? src.GetAlpha() : nullptr;
    const int w = src.GetWidth();
    for (int y = 0; y < src.GetHeight(); ++y) {
        std::uint8_t* row = out.Row(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            row[4 * x] = rgb[3 * i + 2];
            row[4 * x + 1] = rgb[3 * i + 1];
            row[4 * x + 2] = rgb[3 * i];
            row[4 * x + 3] = alpha ? alpha[i] : 255;
        }
    }
    return out;
}

class Backend;
Backend* g_Backend = nullptr;
// Set while Sync moves the toolkit's focus. The focus event raised by that call is then not taken
// for the user's and passed to the App a second time.
bool g_SyncingFocus = false;
bool g_SyncingIconize = false; // the layer itself minimises or restores a frame
bool g_DropInput = false;      // native events are processed with the user's input dropped

// Drops mouse and keyboard events while g_DropInput holds, before any window (native or ours)
// sees them.
class InputGate : public wxEventFilter {
public:
    // Installed once by Initialize as an application-wide filter. Event_Processed ends an event
    // before its window sees it, while Event_Skip lets it go its normal way, so paint, size and
    // timer events still work while input is dropped.
    int FilterEvent(wxEvent& e) override {
        if (!g_DropInput)
            return Event_Skip;
        const wxEventType t = e.GetEventType();
        const bool input = t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_UP || t == wxEVT_LEFT_DCLICK ||
                           t == wxEVT_MIDDLE_DOWN || t == wxEVT_MIDDLE_UP ||
                           t == wxEVT_MIDDLE_DCLICK || t == wxEVT_RIGHT_DOWN ||
                           t == wxEVT_RIGHT_UP || t == wxEVT_RIGHT_DCLICK || t == wxEVT_AUX1_DOWN ||
                           t == wxEVT_AUX1_UP || t == wxEVT_AUX2_DOWN || t == wxEVT_AUX2_UP ||
                           t == wxEVT_MOTION || t == wxEVT_MOUSEWHEEL || t == wxEVT_KEY_DOWN ||
                           t == wxEVT_KEY_UP || t == wxEVT_CHAR || t == wxEVT_CHAR_HOOK;
        return input ? Event_Processed : Event_Skip;
    }
};
bool g_PreTranslated =
    false; // the frame's key hook already offered this key to PreTranslateMessage

// Refreshes the App's modifier keys from the state an event carries. The event knows Ctrl but not
// its side, so the sides are cleared when Ctrl is up, and kept when one of them is already known
// to be held. Requires an App.
void UpdateModifiers(const wxKeyboardState& k) {
    App* app = App::Get();
    app->SetKeyDown(VK_SHIFT, k.ShiftDown());
    if (!k.ControlDown()) {
        app->SetKeyDown(VK_LCONTROL, false);
        app->SetKeyDown(VK_RCONTROL, false);
    } else if (!(app->KeyState(VK_LCONTROL) & 0x8000) && !(app->KeyState(VK_RCONTROL) & 0x8000)) {
        app->SetKeyDown(VK_LCONTROL, true); // pressed before we saw it: taken as the left one
    }
    app->SetKeyDown(VK_CONTROL, k.ControlDown());
    app->SetKeyDown(VK_MENU, k.AltDown());
}

// Which Ctrl key an event pressed or released, from its X11 key value (after UpdateModifiers: the
// event's state does not yet count the key it reports).
void UpdateControlSide(const wxKeyEvent& e, bool down) {
    // Key values other than the two Ctrl keys change nothing, so it can be called for each key
    // event.
    const unsigned raw = e.GetRawKeyCode();
    if (raw == GDK_KEY_Control_L)
        App::Get()->SetKeyDown(VK_LCONTROL, down);
    else if (raw == GDK_KEY_Control_R)
        App::Get()->SetKeyDown(VK_RCONTROL, down);
}

// ---- drawn windows ----
// Drawn windows painting now. The toolkit cannot paint a window synchronously while another paint
// is under way (its drawing context is taken): an update asked for then waits for the queued
// repaint.
int g_paintsUnderWay = 0;

// A widget whose pixels come from the window's back buffer: the paint event has the window code
// draw through WM_PAINT and then copies the buffer to the screen. It keeps the HWND and not a
// pointer to the data, since the message may destroy the window.
class DrawnWindow : public wxWindow {
public:
    DrawnWindow(wxWindow* parent, HWND h, const RECT& r)
        : wxWindow(parent, wxID_ANY, wxPoint(r.left, r.top),
                   wxSize(std::max<LONG>(1, r.Width()), std::max<LONG>(1, r.Height())),
                   wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
          m_h(h) {
        // With this style the toolkit erases nothing before the paint event, which avoids flicker
        // but leaves the background to OnPaint.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &DrawnWindow::OnPaint, this);
    }
    // Read by Present: drawing done from within WM_PAINT is about to be copied to the screen
    // anyway, so it must not ask for another repaint.
    bool inPaint = false;
    // Drawing outside WM_PAINT is waiting to be shown: the next paint shows the buffer as it is,
    // unless the window was invalidated meanwhile.
    bool presentOnly = false;

private:
    void OnPaint(wxPaintEvent&) {
        // The paint context has to be created in each paint event, even when the window's data is
        // gone and nothing will be drawn.
        wxPaintDC dc(this);
        WindowData* d = FindWindowData(m_h);
        if (!d)
            return;
        // The buffer is shown as it is only if Present asked for that, nothing was invalidated
        // since and there is a buffer. If one of these fails, the window code paints first.
        const bool keep = presentOnly && !d->needsPaint && !d->backBuffer.IsNull();
        presentOnly = false;
        if (!keep) {
            inPaint = true;
            // The toolkit exposed the widget although the layer had nothing to repaint. The whole
            // client area is marked, so that BeginPaint-style code does not clip its drawing to an
            // empty area: a 200 x 100 window gets {0, 0, 200, 100}.
            if (!d->needsPaint) {
                d->needsPaint = true;
                d->invalid = RECT{0, 0, d->rect.Width(), d->rect.Height()};
            }
            {
                // A guard object, so the count falls again however the dispatch is left. While it
                // is above zero, WxPeer::Update leaves the work to the queued repaint.
                struct Counted {
                    Counted() { ++g_paintsUnderWay; }
                    ~Counted() { --g_paintsUnderWay; }
                } counted;
                App::Get()->Dispatch(m_h, WM_PAINT, 0, 0);
            }
            inPaint = false;
        }
        // The WM_PAINT handler may have destroyed the window, so the data is looked up again. The
        // widget itself still exists at this point, because WxPeer's destructor merely schedules
        // its destruction.
        if (!(d = FindWindowData(m_h)))
            return;
        // Cleared whether or not the handler validated the area. If it stayed set, a later Present
        // could not show the buffer without painting again.
        d->needsPaint = false;
        auto* cr = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
        if (!cr)
            return;
        const wxSize size = GetClientSize();
        // A window that has drawn nothing yet shows the button face colour instead of whatever lay
        // on the screen before.
        if (d->backBuffer.IsNull()) {
            const COLORREF face = GetSysColor(COLOR_BTNFACE);
            cairo_set_source_rgb(cr, GetRValue(face) / 255.0, GetGValue(face) / 255.0,
                                 GetBValue(face) / 255.0);
            cairo_rectangle(cr, 0, 0, size.x, size.y);
            cairo_fill(cr);
            return;
        }
        // One copy of the window's buffer onto the window, as a cairo image surface over our
        // pixels.
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            d->backBuffer.Bits(), CAIRO_FORMAT_ARGB32, d->backBuffer.Width(),
            d->backBuffer.Height(), d->backBuffer.Stride());
        // The surface borrows the buffer's memory and copies nothing when made, so it is created
        // for each paint and released straight after use. Pixels stored as blue, green, red, alpha
        // are what cairo's 32-bit format means on a little-endian machine.
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(s);
    }
    HWND m_h;
};

// A drag this process runs: windows of this process take its data object as it is (every format,
// at every step of the drag); other processes see only its files.
DataObject* g_OwnDrag = nullptr;
// Set and restored together with the pointer above by the OwnDrag guard. A target's answer is
// masked with it, so an effect the drag's source did not allow cannot come back.
DWORD g_OwnDragAllowed = DROPEFFECT_NONE;

// Marks a drag as this program's own, so that the toolkit offers it to WindowDrop even when it
// carries no files. The content travels through g_OwnDrag; the format itself holds a single byte.
const wxDataFormat& OwnDragFormat() {
    static const wxDataFormat format("application/x-quillcut-drag");
    return format;
}

DWORD DragKeys() {
    // Drag events carry no key state, so the keyboard is read directly, and the App is brought up
    // to date so that GetKeyState agrees during the drag. The left button is reported as held
    // throughout; the drop takes it off again.
    DWORD keys = MK_LBUTTON;
    const bool shift = wxGetKeyState(WXK_SHIFT), control = wxGetKeyState(WXK_CONTROL);
    App::Get()->SetKeyDown(VK_SHIFT, shift);
    App::Get()->SetKeyDown(VK_CONTROL, control);
    if (shift)
        keys |= MK_SHIFT;
    if (control)
        keys |= MK_CONTROL;
    return keys;
}

wxDragResult ToDragResult(DWORD effect) {
    // One result must be picked when several effects remain. Move goes before copy and copy before
    // link, so COPY | MOVE gives wxDragMove.
    if (effect & DROPEFFECT_MOVE)
        return wxDragMove;
    if (effect & DROPEFFECT_COPY)
        return wxDragCopy;
    if (effect & DROPEFFECT_LINK)
        return wxDragLink;
    return wxDragNone;
}

// The drop target of a window registered with RegisterDragDrop: drags of this process reach its
// target at every step with their whole data object; files from elsewhere arrive at the drop.
class WindowDrop : public wxDropTarget {
public:
    // The drop target owns the composite and the composite owns its parts, so m_pFiles is a
    // borrowed pointer that lives as long as this object. Files are the preferred format.
    explicit WindowDrop(HWND h) : m_h(h) {
        auto* composite = new wxDataObjectComposite;
        m_pFiles = new wxFileDataObject;
        composite->Add(m_pFiles, true);
        composite->Add(new wxCustomDataObject(OwnDragFormat()));
        SetDataObject(composite);
    }
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
        // Entering only resets the flag. The shared path in OnDragOver then sends DragEnter before
        // the first DragOver, so both entry points keep the same order of calls.
        m_bEntered = false;
        return OnDragOver(x, y, def);
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
        // For a drag from another program the content is not known before the drop, so the
        // toolkit's proposal is accepted as it stands.
        if (!g_OwnDrag)
            return def;
        DropTarget* t = GetDropTarget(m_h);
        if (!t)
            return wxDragNone;
        const DWORD keys = DragKeys();
        const POINT screen = Screen(x, y);
        // Each step starts from all allowed effects and lets the target narrow them. What remains
        // is kept in m_dwEffect, because OnDrop and OnData decide by the last answer given here.
        DWORD effect = g_OwnDragAllowed;
        if (!m_bEntered) {
            m_bEntered = true;
            t->DragEnter(g_OwnDrag, keys, screen, &effect);
        }
        t->DragOver(keys, screen, &effect);
        m_dwEffect = effect & g_OwnDragAllowed;
        return ToDragResult(m_dwEffect);
    }
    void OnLeave() override {
        if (m_bEntered)
            if (DropTarget* t = GetDropTarget(m_h))
                t->DragLeave();
        m_bEntered = false;
    }
    // An own drag may be dropped if the last step left an effect. A foreign one is let through so
    // that OnData can fetch its files and judge them.
    bool OnDrop(wxCoord, wxCoord) override { return !g_OwnDrag || m_dwEffect != DROPEFFECT_NONE; }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
        const POINT screen = Screen(x, y);
        if (g_OwnDrag) {
            DropTarget* t = GetDropTarget(m_h);
            // Drop is delivered only to a target that got DragEnter and has not been left since,
            // so it never sees a drop out of order.
            if (!t || !m_bEntered)
                return wxDragNone;
            // Cleared before the call, so that an OnLeave arriving later does not send DragLeave
            // after Drop. The button bit is removed from the keys because releasing the button is
            // what caused the drop.
            m_bEntered = false;
            DWORD effect = m_dwEffect;
            t->Drop(g_OwnDrag, DragKeys() & ~DWORD(MK_LBUTTON), screen, &effect);
            return ToDragResult(effect & g_OwnDragAllowed);
        }
        // Fetches the dropped content from the other program and fills m_pFiles. It fails when
        // none of the offered formats fits.
        if (!GetData())
            return wxDragNone;
        return DropFiles(x, y, m_pFiles->GetFilenames()) ? def : wxDragNone;
    }
    // Files another program dropped at a client point.
    bool DropFiles(wxCoord x, wxCoord y, const wxArrayString& names) {
        // Packs the names into the block that CF_HDROP stands for, so a target reads files from
        // the desktop the same way as those of a drag inside the program. An empty list is
        // refused. DropFilesOnPeer enters here as well.
        std::vector<std::string> paths;
        for (const wxString& n : names)
            paths.push_back(U(n));
        if (paths.empty())
            return false;
        DataObject data;
        data.SetBytes(CF_HDROP, BuildDropFiles(paths));
        return DeliverDrop(m_h, data, 0, Screen(x, y)) != DROPEFFECT_NONE;
    }

private:
    POINT Screen(wxCoord x, wxCoord y) const {
        POINT screen{x, y};
        ClientToScreen(m_h, &screen);
        return screen;
    }
    HWND m_h;
    wxFileDataObject* m_pFiles;
    bool m_bEntered = false;
    DWORD m_dwEffect = DROPEFFECT_NONE;
};

// For a window that accepts files but registered no target of its own. Sync picks between this and
// WindowDrop, and a registered target takes precedence.
class FileDrop : public wxFileDropTarget {
public:
    explicit FileDrop(HWND h) : m_h(h) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override {
        std::vector<std::string> paths;
        for (const wxString& n : names)
            paths.push_back(U(n));
        DataObject data;
        data.SetBytes(CF_HDROP, BuildDropFiles(paths));
        POINT screen{x, y};
        ClientToScreen(m_h, &screen);
        return DeliverDrop(m_h, data, 0, screen) != DROPEFFECT_NONE;
    }

private:
    HWND m_h;
};

// Leads from a toolkit item back to the layer's item. The tree control owns it and deletes it with
// the item, so the pointer must not be kept across a rebuild.
class TreeData : public wxTreeItemData {
public:
    explicit TreeData(HTREEITEM i) : id(i) {}
    HTREEITEM id;
};

// Settled once by KindOf when the peer is made. Creating, binding and syncing all branch on it, so
// a new kind needs a place in each of those.
enum class Kind {
    TopLevel,
    Drawn,
    Hyperlink,
    Hollow, // a transparent child: no widget, the toolkit shows and clicks what lies below
    Static,
    Edit,
    PushButton,
    CheckBox,
    Radio,
    GroupBox,
    Combo,
    Choice,
    ListBox,
    ListView,
    Tree,
    Spin,
    Slider,
    Progress,
    ScrollBar,
    StatusBar,
    Ribbon
};

// ---- the peer of one window ----
class WxPeer : public Peer {
public:
    WxPeer(HWND h, WindowData* d);
    ~WxPeer() override;
    void Sync(unsigned what) override;
    void Invalidate(const RECT* r) override {
        // A hollow window has no widget and so nothing to repaint; its area is drawn by what lies
        // below it.
        if (!win)
            return;
        if (kind == Kind::ListView)
            ApplyListLooks(); // a repaint asks the rows' custom draw again
        if (!r) {
            win->Refresh(false);
            return;
        }
        // The toolkit copies the area: it does not take the rectangle over.
        const wxRect area(r->left, r->top, r->right - r->left, r->bottom - r->top);
        win->Refresh(false, &area);
    }
    void Update() override {
        if (win && g_paintsUnderWay == 0)
            win->Update();
    }
    void SetRedraw(bool on) override {
        if (!win)
            return;
        // The toolkit counts freezes, and a second Freeze would need a second Thaw. Asking for the
        // current state first keeps this count at one, however often the layer repeats the same
        // request.
        if (!on && !win->IsFrozen())
            win->Freeze();
        else if (on && win->IsFrozen())
            win->Thaw();
    }
    void Present() override {
        // Painting outside WM_PAINT: show the buffer on the next paint, without painting again.
        if (auto* drawn = dynamic_cast<DrawnWindow*>(win); drawn && !drawn->inPaint) {
            drawn->presentOnly = true;
            drawn->Refresh(false);
        }
    }
    bool NativePaint() const override { return true; }
    bool ItemAtPoint(POINT pt, std::uintptr_t* item, UINT* flags) override;
    bool ItemRect(std::uintptr_t item, bool textOnly, RECT* rect) override;
    int GetIdealWidth() override { return kind == Kind::Ribbon ? RibbonWidgetIdealWidth(win) : 0; }

    HWND h;
    Kind kind;
    bool treeRebuilding = false;   // the tree's items are being made again (its edit ends quietly)
    bool listRebuilding = false;   // the list's rows are being made again (their selection is ours)
    wxWindow* frame = nullptr;     // top-level only
    wxWindow* container = nullptr; // a drawn window with scroll bars: holds the client and the bars
    wxWindow* win = nullptr;
    wxScrollBar* bars[2] = {nullptr, nullptr}; // SB_HORZ, SB_VERT
    // The outermost widget, the one that is moved, shown, enabled, stacked and destroyed: the
    // frame of a top-level window, the container of a drawn window with scroll bars, otherwise win
    // itself. Null for a hollow window.
    wxWindow* Outer() const { return frame ? frame : container ? container : win; }
    void LayoutScrollBars(WindowData* d);
    void MakeScrollBars();
    void AddScrollBars(WindowData* d);
    // From the layer's items to the toolkit's. The toolkit ids die when the tree's items are
    // deleted, so the map is cleared and filled again at each rebuild.
    std::map<HTREEITEM, wxTreeItemId> treeItems;
    // Status bar: the widgets of button and slider panes, one entry per pane (null for text).
    std::vector<wxWindow*> paneWidgets;
    // The kinds paneWidgets was built for. Widgets are made again only when this sequence changes;
    // other changes update the existing ones in place.
    std::vector<StatusBarState::Kind> paneKinds;
    std::vector<UINT> paneIcons; // the picture each button pane shows (0: none yet)
    void SyncStatusPanes(StatusBarState& s);
    void ApplyListLooks();
    void PlaceStatusPanes();

private:
    void Create(WindowData* d, wxWindow* parent);
    void BindInput(bool native);
    void BindControl();
    void SyncControlState(WindowData* d);
};

wxWindow* ParentWindow(WindowData* d) {
    if (!d)
        return nullptr;
    // A child lives on its parent and a top-level window on its owner; both may be 0, and then
    // there is no widget to return.
    WindowData* p = FindWindowData(d->parent ? d->parent : d->owner);
    if (!p || !p->peer)
        return nullptr;
    auto* peer = static_cast<WxPeer*>(p->peer.get());
    if (peer->kind == Kind::Hollow)
        return ParentWindow(p); // children of a hollow window sit on its parent's widget
    // Children go onto the client widget, next to the scroll bars' container if there is one. An
    // owned window is attached to the owner's frame, since the toolkit keeps frames and dialogs
    // above another frame.
    return d->parent ? peer->win : (peer->frame ? peer->frame : peer->win);
}

Kind KindOf(WindowData* d) {
    // The order of the tests matters. A window that is not a child becomes a frame whatever its
    // class, and the transparent and drawn flags go before the class names. A class not listed is
    // drawn by the window code.
    if (!(d->style & WS_CHILD))
        return Kind::TopLevel;
    if ((d->exStyle & WS_EX_TRANSPARENT) && !d->isNative)
        return Kind::Hollow;
    if (d->drawnPeer)
        return Kind::Drawn;
    const std::string& c = d->className;
    if (c == kStaticClass)
        return Kind::Static;
    if (c == kHyperLinkClass)
        return Kind::Hyperlink;
    if (c == kEditClass)
        return Kind::Edit;
    if (c == kButtonClass) {
        // The button type is one number in the low bits and not a set of flags, so it is masked
        // and compared whole.
        switch (d->style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return Kind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return Kind::Radio;
        case BS_GROUPBOX:
            return Kind::GroupBox;
        case BS_OWNERDRAW:
            return Kind::Drawn;
        default:
            return Kind::PushButton;
        }
    }
    // CBS_DROPDOWNLIST is 3 and shares its bits with CBS_SIMPLE (1) and CBS_DROPDOWN (2), so the
    // two bits have to be compared together; testing single bits would match all three.
    if (c == kComboBoxClass)
        return (d->style & 0x3) == CBS_DROPDOWNLIST ? Kind::Choice : Kind::Combo;
    if (c == kListBoxClass)
        return Kind::ListBox;
    if (c == kListViewClass)
        return Kind::ListView;
    if (c == kTreeViewClass)
        return Kind::Tree;
    if (c == kUpDownClass)
        return Kind::Spin;
    if (c == kTrackBarClass)
        return Kind::Slider;
    if (c == kProgressClass)
        return Kind::Progress;
    if (c == kScrollBarClass)
        return Kind::ScrollBar;
    if (c == kStatusBarClass)
        return Kind::StatusBar;
    if (c == kRibbonWindowClass)
        return Kind::Ribbon;
    return Kind::Drawn;
}

// A combo box given less height than GTK's theme asks (a row of a drawn list) loses the theme's
// minimum height and vertical padding, so its text is not cut off.
void FitComboToSmallHeight(wxWindow* win, int height) {
    constexpr int kThemeHeight = 30;
    if (!win || height >= kThemeHeight)
        return;
    // Made for the first compact combo and kept from then on. The style sheet is installed for the
    // whole screen but matches only widgets that carry the class, so other combo boxes keep the
    // theme's look.
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        ".qc-compact, .qc-compact * { min-height: 0; "
                                        "padding-top: 0; padding-bottom: 0; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(win->GetHandle()), "qc-compact");
}

// A push button narrower than GTK's theme pads it to (a browse button "..." as wide as its edit
// is high) loses the padding and minimum sizes, so its text still shows.
void FitButtonToSmallSize(wxWindow* win, const wxSize& size) {
    if (!win || size.x <= 0 || size.y <= 0)
        return;
    // A button at least as wide as the toolkit's best size for its text has room for the theme's
    // padding and stays as it is.
    if (size.x >= win->GetBestSize().x)
        return;
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        ".qc-small-button { min-height: 0; min-width: 0; "
                                        "padding: 0 2px; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(win->GetHandle()), "qc-small-button");
}

} // namespace

wxSize ToolkitMinimumSize(wxWindow* widget) {
    GtkWidget* g = widget ? widget->GetHandle() : nullptr;
    if (!g)
        return wxSize(0, 0);
    // Measured without the size request the last SetSize left on the widget: with it GTK answers
    // that size, and a box once laid out wide would never get narrower again.
    gint requestedWidth = -1, requestedHeight = -1;
    // -1 in either direction means that no size was requested. The old request is put back after
    // measuring, because the widget's present layout depends on it.
    gtk_widget_get_size_request(g, &requestedWidth, &requestedHeight);
    if (requestedWidth >= 0 || requestedHeight >= 0)
        gtk_widget_set_size_request(g, -1, -1);
    gint width = 0, height = 0;
    gtk_widget_get_preferred_width(g, &width, nullptr);
    gtk_widget_get_preferred_height(g, &height, nullptr);
    if (requestedWidth >= 0 || requestedHeight >= 0)
        gtk_widget_set_size_request(g, requestedWidth, requestedHeight);
    // A hidden widget measures 0 x 0: the size kept when it was measured shown still holds.
    const wxSize kept = widget->GetMinSize();
    // An unset minimum is -1 and loses each comparison. GTK answering 90 x 34 with nothing kept
    // gives 90 x 34; a hidden widget answering 0 x 0 gives the kept size.
    return wxSize(std::max(width, kept.x), std::max(height, kept.y));
}

void KeepToolkitMinimumSize(wxWindow* widget) {
    if (!widget)
        return;
    // Besides storing the minimum this only enlarges: a widget of 60 x 21 with a minimum of 78 x
    // 21 becomes 78 x 21, while one that is already large enough in both directions is left alone.
    const wxSize least = ToolkitMinimumSize(widget);
    widget->SetMinSize(least);
    const wxSize now = widget->GetSize();
    if (now.x >= least.x && now.y >= least.y)
        return;
    widget->SetSize(wxSize(std::max(now.x, least.x), std::max(now.y, least.y)));
}

namespace {

// GTK's theme pads a scale to 34 pixels high; in a status bar field (18 to 24 pixels) its trough
// gets no height and nothing is drawn. A slider pane drops the vertical padding.
void FitSliderToStatusField(wxWindow* win) {
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            p, ".qc-status-slider { padding-top: 0; padding-bottom: 0; }", -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(win->GetHandle()), "qc-status-slider");
    // The toolkit remembers the best size it measured with the theme's padding. It has to be
    // dropped, or the pane would still be laid out for the old height.
    win->InvalidateBestSize();
}

// A button pane of a status bar is as wide as its picture plus a few pixels (28 at 96 DPI); the
// theme's padding would ask for more than the field and GTK would complain at every layout. The
// pane's button drops its horizontal padding.
void FitButtonToStatusField(wxWindow* win) {
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            p, ".qc-status-button { padding-left: 0; padding-right: 0; min-width: 0; }", -1,
            nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(win->GetHandle()), "qc-status-button");
    win->InvalidateBestSize();
}

// The parent's peer has to exist already, since the widget is created on it. kind is set before
// Create runs, which branches on it, and win stays null if the kind has no widget.
WxPeer::WxPeer(HWND handle, WindowData* d) : h(handle), kind(KindOf(d)) {
    Create(d, ParentWindow(d));
}

bool WxPeer::ItemAtPoint(POINT pt, std::uintptr_t* item, UINT* flags) {
    // A list control: its row plus one (0: none).
    if (auto* list = kind == Kind::ListView ? dynamic_cast<wxListCtrl*>(win) : nullptr) {
        *flags = 0;
        *item = 0;
        if (list->InReportView()) {
            // The rows' rectangles are the control's (below its headers), as the point is; the
            // control's hit test takes points of the rows' area without the headers.
            const long top = std::max(0L, list->GetTopItem());
            // The page count covers whole rows, so two more are tried for rows cut off at the
            // bottom: with row 10 on top and 5 to a page, rows 10 to 16 are tested, as far as they
            // exist.
            const long end =
                std::min(long(list->GetItemCount()), top + long(list->GetCountPerPage()) + 2);
            for (long row = top; row < end; ++row) {
                wxRect r;
                if (list->GetItemRect(row, r) && r.Contains(pt.x, pt.y)) {
                    *item = std::uintptr_t(row + 1);
                    break;
                }
            }
            return true;
        }
        int where = 0;
        // In the icon and list views the toolkit's hit test fits the point. A hit counts only on
        // an item itself; blank space beside it gives 0.
        const long row = list->HitTest(wxPoint(pt.x, pt.y), where);
        *item = row >= 0 && (where & wxLIST_HITTEST_ONITEM) ? std::uintptr_t(row + 1) : 0;
        return true;
    }
    auto* tree = kind == Kind::Tree ? dynamic_cast<wxTreeCtrl*>(win) : nullptr;
    // False means that this peer cannot answer. A list or tree returns true even where no item
    // lies, with the item set to 0.
    if (!tree)
        return false;
    int where = 0;
    const wxTreeItemId id = tree->HitTest(wxPoint(pt.x, pt.y), where);
    auto* data = id.IsOk() ? dynamic_cast<TreeData*>(tree->GetItemData(id)) : nullptr;
    *item = data ? data->id : 0;
    UINT f = 0;
    if (where & wxTREE_HITTEST_ONITEMICON)
        f |= TVHT_ONITEMICON;
    if (where & wxTREE_HITTEST_ONITEMLABEL)
        f |= TVHT_ONITEMLABEL;
    if (where & (wxTREE_HITTEST_ONITEMINDENT | wxTREE_HITTEST_ONITEMBUTTON))
        f |= TVHT_ONITEMINDENT;
    // The flags are gathered bit by bit, since the toolkit may report several at once. A point
    // that matches none of them is reported as TVHT_NOWHERE instead of 0.
    if (where & wxTREE_HITTEST_ONITEMRIGHT)
        f |= TVHT_ONITEMRIGHT;
    *flags = f ? f : TVHT_NOWHERE;
    return true;
}

bool WxPeer::ItemRect(std::uintptr_t item, bool textOnly, RECT* rect) {
    auto* tree = kind == Kind::Tree ? dynamic_cast<wxTreeCtrl*>(win) : nullptr;
    if (!tree)
        return false;
    const auto it = treeItems.find(item);
    wxRect r;
    // An item that is scrolled away or inside a closed branch has no rectangle. The caller then
    // gets an empty one together with true, while an unknown item gives false.
    if (it == treeItems.end() || !tree->GetBoundingRect(it->second, r, textOnly)) {
        *rect = RECT{};
        return it != treeItems.end(); // a known item that is not shown
    }
    *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    return true;
}

WxPeer::~WxPeer() {
    if (frame) {
        frame->Hide();
        frame->Destroy(); // deferred by the toolkit, safe inside its own events
    } else if (wxWindow* outer = Outer()) {
        // Hidden at once so that it leaves the screen now, but destroyed later: the peer may be
        // going away inside an event handler of this very widget.
        outer->Hide();
        wxTheApp->ScheduleForDestruction(outer);
    }
}

void WxPeer::Create(WindowData* d, wxWindow* parent) {
    const RECT& r = d->rect;
    const wxPoint pos(r.left, r.top);
    // An empty or inverted rectangle would give the toolkit a zero or negative size, so each
    // direction is at least 1.
    const wxSize size(std::max<LONG>(1, r.Width()), std::max<LONG>(1, r.Height()));
    const wxString text = W(d->text);
    switch (kind) {
    case Kind::TopLevel: {
        const bool dialog = d->className == kDialogClass;
        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
        if (d->style & WS_THICKFRAME)
            style |= wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX;
        // This replaces the flags gathered so far, since a window without a caption has no title
        // buttons or frame. The tool window flags come after it and are therefore kept.
        if (!(d->style & WS_CAPTION))
            style = wxBORDER_NONE;
        if (d->exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE))
            style |= wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
        if (dialog)
            frame = new wxDialog(parent, wxID_ANY, text, pos, wxDefaultSize, style);
        else
            frame = new wxFrame(parent, wxID_ANY, text, pos, wxDefaultSize,
                                style | (parent ? wxFRAME_FLOAT_ON_PARENT : 0));
        // A frame holds one drawn window that the sizer stretches over its client area. The
        // layer's rectangle of a top-level window has the size of that area and not of the
        // decorated frame, hence SetClientSize.
        win = new DrawnWindow(frame, h, RECT{0, 0, r.Width(), r.Height()});
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(win, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(size);
        frame->Bind(wxEVT_CLOSE_WINDOW, [h = h](wxCloseEvent& e) {
            if (!FindWindowData(h))
                return e.Skip();
            // A close that may be refused is always vetoed and turned into WM_CLOSE, so the window
            // code decides and destroys the window itself if it agrees. A close that cannot be
            // refused destroys it directly.
            if (e.CanVeto()) {
                e.Veto();
                SendMessage(h, WM_CLOSE);
            } else {
                DestroyWindow(h);
            }
        });
        // The hook sees a key before the focused widget does. The key is offered to
        // PreTranslateMessage as WM_KEYDOWN for the window with the layer's focus, or for this
        // frame when there is none. If consumed, it stops here; otherwise it goes on to the
        // widget, whose handler must not offer it a second time.
        frame->Bind(wxEVT_CHAR_HOOK, [h = h](wxKeyEvent& e) {
            const int vk = VirtualKeyOf(e);
            App* app = App::Get();
            const HWND target = app->GetFocus() ? app->GetFocus() : h;
            MSG m;
            m.hwnd = target, m.message = WM_KEYDOWN, m.wParam = WPARAM(vk);
            m.lParam = 1 | ScanCodeBits(e);
            // Modifiers and the key's character are recorded before the offer, so that a shortcut
            // handler asking for the key state already sees this key press.
            UpdateModifiers(e);
            UpdateControlSide(e, true);
            if (vk)
                app->SetKeyChar(vk, char32_t(gdk_keyval_to_unicode(e.GetRawKeyCode())));
            if (vk && FindWindowData(target) && app->PreTranslateMessage(&m))
                return; // consumed
            g_PreTranslated = true;
            e.Skip();
        });
        // Minimised or restored from the desktop: the same state and WM_SIZE as ShowWindow gives.
        frame->Bind(wxEVT_ICONIZE, [h = h](wxIconizeEvent& e) {
            e.Skip();
            WindowData* wd = FindWindowData(h);
            // Leaves out two cases: the layer's own Iconize call in Sync, and an event that
            // reports the state the style already holds. Without this, WM_SIZE would be sent twice
            // for one change.
            if (!wd || g_SyncingIconize || e.IsIconized() == ((wd->style & WS_MINIMIZE) != 0))
                return;
            if (e.IsIconized()) {
                // The rectangle is remembered for a later restore unless the window is maximised,
                // when rect is not its normal place.
                if (!(wd->style & WS_MAXIMIZE))
                    wd->restoreRect = wd->rect;
                wd->style = (wd->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
                SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
            } else {
                wd->style &= ~WS_MINIMIZE;
                SendMessage(h, WM_SIZE, SIZE_RESTORED,
                            MAKELPARAM(wd->rect.Width(), wd->rect.Height()));
            }
        });
        frame->Bind(wxEVT_ACTIVATE, [h = h](wxActivateEvent& e) {
            SendMessage(h, WM_ACTIVATE, e.GetActive() ? 1 : 0, 0);
            e.Skip();
        });
        frame->Bind(wxEVT_DISPLAY_CHANGED, [h = h](wxDisplayChangedEvent& e) {
            SendMessage(h, WM_DISPLAYCHANGE, 0, 0);
            e.Skip();
        });
        win->Bind(wxEVT_SIZE, [h = h](wxSizeEvent& e) {
            e.Skip();
            WindowData* wd = FindWindowData(h);
            if (!wd)
                return;
            const wxSize s = e.GetSize();
            // Sync's own SetClientSize comes back as a size event too. The rectangle already has
            // that size by then, so it ends here and WM_SIZE is sent just for sizes that come from
            // the desktop or the user.
            if (s.x == wd->rect.Width() && s.y == wd->rect.Height())
                return;
            wd->rect.right = wd->rect.left + s.x;
            wd->rect.bottom = wd->rect.top + s.y;
            SendMessage(h, WM_SIZE, 0, MAKELPARAM(s.x, s.y));
        });
        // The frame's input belongs to its drawn client. Leaving here skips the common ending, so
        // a top-level window is not shown by Create; it appears when Sync is asked for visibility.
        BindInput(false);
        return;
    }
    case Kind::Drawn:
        if (d->style & (WS_HSCROLL | WS_VSCROLL)) {
            // Window scroll bars are our own children beside the client area, so the client size is
            // the one the layer computes, whatever the theme's scroll bars would take.
            container = new wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE);
            // Starts at 1 x 1 and gets its real size from LayoutScrollBars, once the bars exist.
            win = new DrawnWindow(container, h, RECT{0, 0, 1, 1});
            MakeScrollBars();
            LayoutScrollBars(d);
        } else {
            win = new DrawnWindow(parent, h, r);
        }
        break;
    case Kind::Hyperlink:
        // The toolkit opens nothing itself: a click goes to the layer, which notifies the parent.
        win = new wxHyperlinkCtrl(parent, wxID_ANY, text.empty() ? wxString(" ") : text,
                                  wxString("about:blank"), pos, size,
                                  wxHL_ALIGN_LEFT | wxBORDER_NONE);
        break;
    case Kind::Static: {
        // The alignment is one value of the style's type field, not a flag.
        const DWORD type = d->style & SS_TYPEMASK;
        win = new wxStaticText(parent, wxID_ANY, text, pos, size,
                               wxST_NO_AUTORESIZE | (type == SS_CENTER  ? wxALIGN_CENTRE_HORIZONTAL
                                                     : type == SS_RIGHT ? wxALIGN_RIGHT
                                                                        : 0));
        break;
    }
    case Kind::Edit: {
        long style = 0;
        if (d->style & ES_MULTILINE)
            style |= wxTE_MULTILINE;
        if (d->style & ES_PASSWORD)
            style |= wxTE_PASSWORD;
        if (d->style & ES_READONLY)
            style |= wxTE_READONLY;
        if (d->style & ES_FRAMELESS)
            style |= wxBORDER_NONE;
        win = new wxTextCtrl(parent, wxID_ANY, text, pos, size, style);
        // A multi-line edit is not a GtkEntry, so the test keeps the call away from it.
        if ((d->style & ES_FRAMELESS) && GTK_IS_ENTRY(win->GetHandle()))
            gtk_entry_set_has_frame(GTK_ENTRY(win->GetHandle()), FALSE);
        break;
    }
    case Kind::PushButton:
        win = new wxButton(parent, wxID_ANY, text, pos, size);
        FitButtonToSmallSize(win, size);
        break;
    case Kind::CheckBox: {
        const DWORD type = d->style & BS_TYPEMASK;
        const long style = (type == BS_3STATE || type == BS_AUTO3STATE)
                               ? (wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER)
                               : 0;
        win = new wxCheckBox(parent, wxID_ANY, text, pos, size, style);
        break;
    }
    // WS_GROUP starts a new group, and the radio buttons created after it without the flag join
    // that group. The order in which the windows are created therefore decides which buttons
    // exclude each other.
    case Kind::Radio:
        win = new wxRadioButton(parent, wxID_ANY, text, pos, size,
                                (d->style & WS_GROUP) ? wxRB_GROUP : 0);
        break;
    case Kind::GroupBox:
        win = new wxStaticBox(parent, wxID_ANY, text, pos, size);
        break;
    case Kind::Combo:
        win = new wxComboBox(parent, wxID_ANY, text, pos, size);
        FitComboToSmallHeight(win, size.y);
        // Has to come after the compact style, so that the minimum kept is the reduced one and not
        // the theme's.
        KeepToolkitMinimumSize(win);
        break;
    case Kind::Choice:
        win = new wxChoice(parent, wxID_ANY, pos, size);
        FitComboToSmallHeight(win, size.y);
        KeepToolkitMinimumSize(win);
        break;
    case Kind::ListBox:
        win = new wxListBox(parent, wxID_ANY, pos, size);
        break;
    case Kind::ListView:
        win = new wxListCtrl(parent, wxID_ANY, pos, size,
                             wxLC_REPORT | ((d->style & LVS_SINGLESEL) ? wxLC_SINGLE_SEL : 0));
        break;
    case Kind::Tree: {
        auto* tree =
            new wxTreeCtrl(parent, wxID_ANY, pos, size, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
        // The toolkit's tree has a single root while the layer's may have several. They all become
        // children of this hidden item.
        tree->AddRoot("root");
        if (d->style & TVS_CHECKBOXES) {
            // Check boxes are the items' state images: 0 clear, 1 ticked.
            const wxSize box = wxRendererNative::Get().GetCheckBoxSize(tree);
            auto* images = new wxImageList(box.x, box.y);
            // The order of this loop fixes the picture numbers that SyncControlState later sets
            // from an item's checked flag.
            for (int flags : {0, int(wxCONTROL_CHECKED)}) {
                wxBitmap bmp(box.x, box.y);
                {
                    wxMemoryDC dc(bmp);
                    dc.SetBackground(*wxWHITE_BRUSH);
                    dc.Clear();
                    wxRendererNative::Get().DrawCheckBox(tree, dc, wxRect(box), flags);
                }
                images->Add(bmp);
            }
            tree->AssignStateImageList(images);
        }
        win = tree;
        break;
    }
    case Kind::Spin: {
        // Drawn arrows fit the narrow place beside an edit; the layer keeps the position.
        win = new UpDownArrows(parent, pos, size, (d->style & UDS_HORZ) != 0);
        break;
    }
    case Kind::Slider:
        win = new wxSlider(parent, wxID_ANY, 0, 0, 100, pos, size,
                           (d->style & TBS_VERT) ? wxSL_VERTICAL : wxSL_HORIZONTAL);
        break;
    case Kind::Progress:
        win = new wxGauge(parent, wxID_ANY, 100, pos, size);
        break;
    case Kind::ScrollBar:
        win = new wxScrollBar(parent, wxID_ANY, pos, size,
                              (d->style & SBS_VERT) ? wxSB_VERTICAL : wxSB_HORIZONTAL);
        break;
    case Kind::StatusBar:
        win = new wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP);
        break;
    case Kind::Ribbon:
        win = CreateRibbonWidget(h, parent, pos, size);
        break;
    case Kind::Hollow:
        break;
    }
    // A hollow window ends here, without a widget and without any handlers.
    if (!win)
        return;
    win->SetName(W(d->className));
    // The status bar's constructor takes neither place nor size, so both are set afterwards.
    if (kind == Kind::StatusBar)
        win->SetSize(pos.x, pos.y, size.x, size.y);
    Outer()->Show((d->style & WS_VISIBLE) != 0);
    Outer()->Enable(!(d->style & WS_DISABLED));
    // A drawn window gets its input from here alone. For a toolkit widget the window code sees
    // each event first, and DispatchInput then decides whether the widget gets it too.
    BindInput(kind != Kind::Drawn);
    BindControl();
}

// Text positions: the toolkit counts characters, the layer counts bytes of UTF-8.
long ByteToCharPos(const std::string& text, int byte) {
    long chars = 0;
    for (int i = 0; i < std::min(byte, int(text.size())); ++i)
        if ((static_cast<unsigned char>(text[size_t(i)]) & 0xC0) != 0x80)
            ++chars;
    return chars;
}

int CharToBytePos(const std::string& text, long chars) {
    // Stops at the lead byte of the wanted character: in the bytes 61 C3 B1 62, character 2 is
    // found at byte 3. A count beyond the text gives its length, so the end of the text maps to
    // the end.
    int i = 0;
    for (long c = 0; i < int(text.size()); ++i) {
        if ((static_cast<unsigned char>(text[size_t(i)]) & 0xC0) != 0x80) {
            if (c == chars)
                return i;
            ++c;
        }
    }
    return i;
}

// The caret and selection the user made in an edit widget, into the layer's state (EM_GETSEL).
void PullEditSelection(HWND h, wxWindow* win) {
    auto* text = dynamic_cast<wxTextCtrl*>(win);
    auto* s = GetControlState<EditState>(h);
    WindowData* d = FindWindowData(h);
    if (!text || !s || !d)
        return;
    // The widget's positions are converted with the layer's copy of the text, so the result is
    // right only while both hold the same text. The wxEVT_TEXT handler compares them before it
    // calls this.
    long from = 0, to = 0;
    text->GetSelection(&from, &to);
    s->selStart = CharToBytePos(d->text, from);
    s->selEnd = CharToBytePos(d->text, to);
}

// A character the toolkit hands a drawn window, as the window's message(s). keyChar is the
// character of the key being pressed, 0 when the character arrives outside a key press. The key's
// own character (and any control character) is typed: WM_CHAR. Anything else was composed or
// committed by an input method (dead-key compositions included): WM_IME_CHAR, one per UTF-16 unit.
void SendTypedCharacter(HWND h, char32_t c, char32_t keyChar) {
    // The e with acute typed by a key of its own equals keyChar and is sent as WM_CHAR. Composed
    // from a dead accent and E it differs from the key's own 'e' and becomes WM_IME_CHAR. U+1F600
    // arrives as two messages, D83D and DE00.
    if (c < 0x20 || c == 0x7F || c == keyChar) {
        SendMessage(h, WM_CHAR, WPARAM(c), 1);
        return;
    }
    for (char16_t unit : qc::text::Utf8ToUtf16(qc::text::Utf32ToUtf8(std::u32string(1, c))))
        SendMessage(h, WM_IME_CHAR, WPARAM(unit), 1);
}

// The common path from a toolkit event to the window code. For a native widget the event is
// skipped, and so reaches the widget, only if the message got as far as the default handling; a
// message the window code kept is thereby withheld from the widget. Events of drawn windows are
// skipped in either case.
void DispatchInput(HWND h, MSG& m, bool native, wxEvent& e) {
    WindowData* d = FindWindowData(h);
    if (!d)
        return e.Skip();
    // Brings the user's caret and selection into the layer first, because the handler may ask for
    // them. For widgets other than edits it does nothing.
    if (native)
        if (auto* w = dynamic_cast<wxWindow*>(e.GetEventObject()))
            PullEditSelection(h, w);
    d->defaultRan = false;
    d->inNativeEvent = native;
    App::Get()->DispatchMessage(m);
    // If the window is gone after the message, nothing is skipped and the widget does no more work
    // on this event.
    if ((d = FindWindowData(h))) {
        d->inNativeEvent = false;
        if (!native || d->defaultRan)
            e.Skip();
    }
}

void WxPeer::BindInput(bool native) {
    struct Map {
        wxEventType type;
        UINT msg;
    };
    static const Map mouse[] = {
        {wxEVT_LEFT_DOWN, WM_LBUTTONDOWN},     {wxEVT_LEFT_UP, WM_LBUTTONUP},
        {wxEVT_LEFT_DCLICK, WM_LBUTTONDBLCLK}, {wxEVT_RIGHT_DOWN, WM_RBUTTONDOWN},
        {wxEVT_RIGHT_UP, WM_RBUTTONUP},        {wxEVT_MIDDLE_DOWN, WM_MBUTTONDOWN},
        {wxEVT_MIDDLE_UP, WM_MBUTTONUP},       {wxEVT_MOTION, WM_MOUSEMOVE},
    };
    for (const Map& m : mouse) {
        const UINT msg = m.msg;
        win->Bind(wxEventTypeTag<wxMouseEvent>(m.type), [h = h, msg, native](wxMouseEvent& e) {
            App* app = App::Get();
            if (!FindWindowData(h))
                return e.Skip();
            // Each mouse event refreshes the modifiers and buttons, so the App's key state is
            // corrected even when a press or release went to another program.
            UpdateModifiers(e);
            app->SetKeyDown(VK_LBUTTON, e.LeftIsDown());
            app->SetKeyDown(VK_RBUTTON, e.RightIsDown());
            app->SetKeyDown(VK_MBUTTON, e.MiddleIsDown());
            WPARAM keys = 0;
            if (e.LeftIsDown())
                keys |= MK_LBUTTON;
            if (e.RightIsDown())
                keys |= MK_RBUTTON;
            if (e.MiddleIsDown())
                keys |= MK_MBUTTON;
            if (e.ShiftDown())
                keys |= MK_SHIFT;
            if (e.ControlDown())
                keys |= MK_CONTROL;
            POINT screen{e.GetX(), e.GetY()};
            ClientToScreen(h, &screen);
            app->m_CursorPos = screen;
            app->MouseMovedOver(h);
            // As in Win32, a moving mouse asks the window for its cursor first, except while the
            // mouse is captured.
            if (msg == WM_MOUSEMOVE && !app->GetCapture())
                SendMessage(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(int(HTCLIENT), int(msg)));
            // A click moves the focus to a drawn window explicitly. Native widgets take it
            // themselves and report it through wxEVT_SET_FOCUS.
            if (msg == WM_LBUTTONDOWN && !native)
                SetFocus(h);
            MSG m;
            m.hwnd = h, m.message = msg, m.wParam = keys, m.lParam = MAKELPARAM(e.GetX(), e.GetY()),
            m.pt = screen;
            DispatchInput(h, m, native, e);
        });
    }
    win->Bind(wxEVT_MOUSEWHEEL, [h = h, native](wxMouseEvent& e) {
        POINT screen{e.GetX(), e.GetY()};
        ClientToScreen(h, &screen);
        // Scales the device's step to WHEEL_DELTA: a rotation of -30 on a device with steps of 30
        // gives -120. The lower bound of 1 guards the division against an event without a step
        // size.
        const int delta = e.GetWheelRotation() * WHEEL_DELTA / std::max(1, e.GetWheelDelta());
        MSG m;
        m.hwnd = h,
        m.message = e.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
        m.wParam = MAKEWPARAM(
            (e.ControlDown() ? int(MK_CONTROL) : 0) | (e.ShiftDown() ? int(MK_SHIFT) : 0), delta);
        // Unlike button and move messages, wheel messages carry screen coordinates.
        m.lParam = MAKELPARAM(screen.x, screen.y);
        DispatchInput(h, m, native, e);
    });
    win->Bind(wxEVT_LEAVE_WINDOW, [](wxMouseEvent& e) {
        App::Get()->MouseMovedOver(0);
        e.Skip();
    });
    // The toolkit demands a handler for this event from a window that captures the mouse. The App
    // is told only if it still regards this window as the holder.
    win->Bind(wxEVT_MOUSE_CAPTURE_LOST, [h = h](wxMouseCaptureLostEvent&) {
        if (App::Get()->GetCapture() == h)
            App::Get()->CaptureLost();
    });
    auto key = [h = h, native](wxKeyEvent& e, UINT msg) {
        const int vk = VirtualKeyOf(e);
        // A key without a virtual key stays with the toolkit, which may compose it into a
        // character that arrives later as wxEVT_CHAR.
        if (!vk || !FindWindowData(h))
            return e.Skip();
        // The order matters. Pressing the right Ctrl key arrives with a state that says Ctrl is
        // up, so UpdateModifiers clears it and both sides; the next two steps then set VK_CONTROL
        // and VK_RCONTROL from the key itself.
        UpdateModifiers(e);
        App::Get()->SetKeyDown(vk, msg == WM_KEYDOWN);
        UpdateControlSide(e, msg == WM_KEYDOWN);
        if (msg ==
            WM_KEYDOWN) // the raw code is the GDK key value: its character follows the layout
            App::Get()->SetKeyChar(vk, char32_t(gdk_keyval_to_unicode(e.GetRawKeyCode())));
        MSG m;
        m.hwnd = h, m.message = msg, m.wParam = WPARAM(vk);
        // Bits as Win32 defines them: a repeat count of 1, and for a release also the
        // previous-state and transition bits (0xC0000000). Pressing F1, with scan code 59, gives
        // 0x003B0001.
        m.lParam = (msg == WM_KEYDOWN ? 1 : LPARAM(0xC0000001u)) | ScanCodeBits(e);
        if (msg == WM_KEYDOWN && g_PreTranslated) {
            // Already offered to PreTranslateMessage by the frame's key hook.
            g_PreTranslated = false;
            WindowData* d = FindWindowData(h);
            d->defaultRan = false;
            d->inNativeEvent = native;
            // Dispatch goes straight to the window and leaves out the offer made by
            // DispatchMessage. The bookkeeping around it is the same as in DispatchInput and has
            // to stay so.
            App::Get()->Dispatch(h, msg, m.wParam, m.lParam);
            if ((d = FindWindowData(h))) {
                d->inNativeEvent = false;
                if (!native || d->defaultRan)
                    e.Skip();
            }
            return;
        }
        DispatchInput(h, m, native, e);
    };
    win->Bind(wxEVT_KEY_DOWN, [key](wxKeyEvent& e) { key(e, WM_KEYDOWN); });
    win->Bind(wxEVT_KEY_UP, [key](wxKeyEvent& e) { key(e, WM_KEYUP); });
    if (!native)
        // Input-method commits come here too, with the key press that caused them (when any).
        win->Bind(wxEVT_CHAR, [h = h](wxKeyEvent& e) {
            const wxChar c = e.GetUnicodeKey();
            if (c == WXK_NONE || !FindWindowData(h))
                return e.Skip();
            SendTypedCharacter(h, char32_t(c), char32_t(gdk_keyval_to_unicode(e.GetRawKeyCode())));
        });
    else if (kind == Kind::Edit)
        // Typed characters reach the edit's window code first (masked edits type over their
        // places themselves); the widget types what the window code lets through.
        win->Bind(wxEVT_CHAR, [h = h](wxKeyEvent& e) {
            const wxChar c = e.GetUnicodeKey();
            // Combinations with Ctrl or Alt stay with the widget, whose own shortcuts such as copy
            // and paste depend on them.
            if (c == WXK_NONE || !FindWindowData(h) || e.ControlDown() || e.AltDown())
                return e.Skip();
            MSG m;
            m.hwnd = h, m.message = WM_CHAR, m.wParam = WPARAM(c), m.lParam = 1;
            DispatchInput(h, m, true, e);
        });
    // The user's click or Tab on a widget moves the layer's focus along. Focus set by the layer
    // itself is filtered out by g_SyncingFocus.
    win->Bind(wxEVT_SET_FOCUS, [h = h](wxFocusEvent& e) {
        e.Skip();
        if (!g_SyncingFocus && FindWindowData(h))
            App::Get()->SetFocus(h);
    });
    win->Bind(wxEVT_KILL_FOCUS, [h = h](wxFocusEvent& e) {
        e.Skip();
        // Focus leaving for something that is not one of ours.
        if (!e.GetWindow() && App::Get()->GetFocus() == h)
            App::Get()->SetFocus(0);
    });
}

void WxPeer::SyncStatusPanes(StatusBarState& s) {
    auto* bar = static_cast<wxStatusBar*>(win);
    std::vector<StatusBarState::Kind> kinds;
    for (const auto& p : s.panes)
        kinds.push_back(p.kind);
    // The widgets are kept while the kinds stay the same. This matters because a pane's click
    // handler syncs from inside that widget's own event, where making the panes anew would destroy
    // the widget being used.
    if (kinds != paneKinds) {
        for (wxWindow* w : paneWidgets)
            if (w)
                w->Destroy();
        // One entry per pane, so an index into these lists is the pane's number. Text panes keep a
        // null widget, as the bar draws their text itself.
        paneWidgets.assign(kinds.size(), nullptr);
        paneIcons.assign(kinds.size(), 0);
        paneKinds = kinds;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const int pane = int(i);
            if (kinds[i] == StatusBarState::Kind::Button) {
                auto* b = new wxToggleButton(bar, wxID_ANY, wxString());
                FitButtonToStatusField(b);
                b->Bind(wxEVT_TOGGLEBUTTON, [h = h, pane](wxCommandEvent&) {
                    user::StatusPaneClick(h, pane);
                    SyncPeer(h, SyncState); // the check is the owner's answer, not the toggle's
                });
                paneWidgets[i] = b;
            } else if (kinds[i] == StatusBarState::Kind::Slider) {
                auto* sl = new wxSlider(bar, wxID_ANY, 0, 0, 1);
                FitSliderToStatusField(sl);
                for (const ScrollCode& c : kScrollCodes) {
                    const UINT code = c.code;
                    sl->Bind(wxEventTypeTag<wxScrollEvent>(c.type),
                             [h = h, pane, code](wxScrollEvent& e) {
                                 user::StatusSliderScroll(h, pane, code, e.GetPosition());
                                 SyncPeer(h, SyncState);
                             });
                }
                paneWidgets[i] = sl;
            }
        }
    }
    for (size_t i = 0; i < s.panes.size(); ++i) {
        const auto& p = s.panes[i];
        if (auto* b = dynamic_cast<wxToggleButton*>(paneWidgets[i])) {
            // The toolkit drops a button's picture when its label is set: only a new text is.
            if (b->GetLabel() != W(p.text))
                b->SetLabel(W(p.text));
            // A picture pane shows the image manager's picture of its id at the menus' size.
            paneIcons.resize(paneWidgets.size(), 0);
            if (p.icon != paneIcons[i]) {
                // The icon is recorded only when a picture was found. A picture registered later
                // is therefore picked up by the next sync.
                if (const Icon* icon = ImageManager::Global().GetNearestImage(p.icon, 16)) {
                    b->SetBitmap(MenuPicture(*icon, ScaleX(16)));
                    paneIcons[i] = p.icon;
                }
            }
            b->SetValue(p.checked != 0);
            b->SetToolTip(W(p.tooltip));
            b->Enable(p.enabled);
        } else if (auto* sl = dynamic_cast<wxSlider*>(paneWidgets[i])) {
            sl->SetRange(p.lo, p.hi);
            sl->SetValue(p.pos);
            sl->SetToolTip(W(p.tooltip));
            sl->Enable(p.enabled);
        }
    }
    PlaceStatusPanes();
}

void WxPeer::PlaceStatusPanes() {
    auto* bar = dynamic_cast<wxStatusBar*>(win);
    if (!bar)
        return;
    // Fits the pane widgets to the fields the bar has laid out. It has to run after a change of
    // the fields and after the bar has handled a new size.
    for (size_t i = 0; i < paneWidgets.size(); ++i) {
        wxRect r;
        if (paneWidgets[i] && bar->GetFieldRect(int(i), r))
            paneWidgets[i]->SetSize(r);
    }
}

void WxPeer::BindControl() {
    const HWND self = h;
    // Writes the layer's state back over what the user just did in the widget. The text is set
    // with ChangeValue, which raises no event, so this does not lead back into the handlers below.
    auto resync = [self] { SyncPeer(self, SyncState | SyncText); };
    switch (kind) {
    case Kind::Edit:
        win->Bind(wxEVT_TEXT, [self, resync, w = win](wxCommandEvent& e) {
            user::TypeText(self, U(e.GetString()));
            // A masked or limited edit may have refused what was typed.
            if (WindowData* d = FindWindowData(self); d && U(e.GetString()) != d->text)
                resync();
            else
                PullEditSelection(self, w);
        });
        break;
    case Kind::PushButton:
        win->Bind(wxEVT_BUTTON, [self](wxCommandEvent&) { user::Click(self); });
        break;
    case Kind::CheckBox:
        win->Bind(wxEVT_CHECKBOX, [self, resync](wxCommandEvent&) {
            // The widget has already ticked itself when this arrives. The layer's click decides
            // the real state, which may differ, and the resync then shows it.
            user::Click(self);
            resync();
        });
        break;
    case Kind::Radio:
        win->Bind(wxEVT_RADIOBUTTON, [self, resync](wxCommandEvent&) {
            user::Click(self);
            resync();
        });
        break;
    case Kind::Combo:
        win->Bind(wxEVT_COMBOBOX,
                  [self](wxCommandEvent& e) { user::Select(self, e.GetSelection()); });
        win->Bind(wxEVT_TEXT,
                  [self](wxCommandEvent& e) { user::TypeText(self, U(e.GetString())); });
        break;
    case Kind::Choice:
        win->Bind(wxEVT_CHOICE,
                  [self](wxCommandEvent& e) { user::Select(self, e.GetSelection()); });
        break;
    case Kind::ListBox:
        win->Bind(wxEVT_LISTBOX,
                  [self](wxCommandEvent& e) { user::Select(self, e.GetSelection()); });
        win->Bind(wxEVT_LISTBOX_DCLICK,
                  [self](wxCommandEvent& e) { user::Activate(self, e.GetSelection()); });
        break;
    case Kind::ListView: {
        // Read once while binding: a later change of LVS_SINGLESEL does not reach these handlers,
        // nor the widget's own selection mode.
        const bool single =
            (FindWindowData(self) && (FindWindowData(self)->style & LVS_SINGLESEL)) != 0;
        // The toolkit tells of the selection it is given while the rows are made again too: that
        // is the window's own, not the user's (taking it would make the rows again meanwhile).
        const auto rebuilding = [self] {
            WindowData* d = FindWindowData(self);
            auto* peer = d ? static_cast<WxPeer*>(d->peer.get()) : nullptr;
            return !peer || peer->listRebuilding;
        };
        win->Bind(wxEVT_LIST_ITEM_SELECTED, [self, single, rebuilding](wxListEvent& e) {
            if (rebuilding())
                return;
            // A single selection list replaces its selection, so one event tells everything. With
            // multiple selection each row reports its own change, hence the second handler for
            // rows being deselected.
            if (single)
                user::Select(self, int(e.GetIndex()));
            else
                user::SetRowSelected(self, int(e.GetIndex()), true);
        });
        if (!single)
            win->Bind(wxEVT_LIST_ITEM_DESELECTED, [self, rebuilding](wxListEvent& e) {
                if (!rebuilding())
                    user::SetRowSelected(self, int(e.GetIndex()), false);
            });
        win->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK,
                  [self](wxListEvent& e) { user::ListRightClick(self, int(e.GetIndex())); });
        win->Bind(wxEVT_LIST_KEY_DOWN, [self](wxListEvent& e) {
            if (const int vk = ToVirtualKey(e.GetKeyCode()))
                user::ListKeyDown(self, vk);
        });
        win->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                  [self](wxListEvent& e) { user::Activate(self, int(e.GetIndex())); });
        win->Bind(wxEVT_LIST_COL_CLICK,
                  [self](wxListEvent& e) { user::ColumnClick(self, e.GetColumn()); });
        // The rows lie in a window of their own: its mouse moves reach the list (in the list's
        // client coordinates), and leaving it ends a tracked hover.
        for (wxWindow* rows : win->GetChildren()) {
            rows->Bind(wxEVT_MOTION, [self, rows, list = win](wxMouseEvent& e) {
                e.Skip();
                // From the rows' window by way of the screen to the list, because the rows begin
                // below the header and their own coordinates would be off by its height.
                const wxPoint p = list->ScreenToClient(rows->ClientToScreen(e.GetPosition()));
                POINT screen{p.x, p.y};
                ClientToScreen(self, &screen);
                App::Get()->m_CursorPos = screen;
                App::Get()->MouseMovedOver(self);
                const WPARAM keys =
                    (e.LeftIsDown() ? MK_LBUTTON : 0) | (e.RightIsDown() ? MK_RBUTTON : 0) |
                    (e.ShiftDown() ? MK_SHIFT : 0) | (e.ControlDown() ? MK_CONTROL : 0);
                PostMessage(self, WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y));
            });
            rows->Bind(wxEVT_LEAVE_WINDOW, [](wxMouseEvent& e) {
                App::Get()->MouseMovedOver(0);
                e.Skip();
            });
        }
        break;
    }
    case Kind::Hyperlink:
        win->Bind(wxEVT_HYPERLINK, [self](wxHyperlinkEvent&) { user::ClickLink(self); });
        break;
    case Kind::Tree:
        win->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [self](wxTreeEvent& e) {
            auto* tree = dynamic_cast<wxTreeCtrl*>(e.GetEventObject());
            auto* data = tree && e.GetItem().IsOk()
                             ? dynamic_cast<TreeData*>(tree->GetItemData(e.GetItem()))
                             : nullptr;
            auto* s = GetControlState<TreeState>(self);
            // The toolkit does not toggle the box itself. The opposite of the stored state is
            // requested, and the picture changes with the next sync.
            if (data && s && s->nodes.count(data->id))
                user::CheckTreeItem(self, data->id, !s->nodes.at(data->id).checked);
        });
        win->Bind(wxEVT_TREE_SEL_CHANGED, [self](wxTreeEvent& e) {
            auto* tree = dynamic_cast<wxTreeCtrl*>(e.GetEventObject());
            auto* data = tree && e.GetItem().IsOk()
                             ? dynamic_cast<TreeData*>(tree->GetItemData(e.GetItem()))
                             : nullptr;
            auto* s = GetControlState<TreeState>(self);
            // Selecting the item again during a rebuild raises this event as well. The layer
            // already holds that selection, so it ends here and is not reported as the user's.
            if (data && s && s->selected != data->id)
                user::SelectTreeItem(self, data->id);
        });
        {
            // Clicks report the item under the pointer (0 for empty space).
            auto itemAt = [](wxTreeCtrl* tree, const wxPoint& pt) -> HTREEITEM {
                int flags = 0;
                const wxTreeItemId id = tree->HitTest(pt, flags);
                // Only the icon, the label and the check box belong to an item. A click on the
                // indent or to the right of the label counts as empty space.
                if (!id.IsOk() ||
                    !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                               wxTREE_HITTEST_ONITEMSTATEICON)))
                    return 0;
                auto* data = dynamic_cast<TreeData*>(tree->GetItemData(id));
                return data ? data->id : 0;
            };
            auto* tree = static_cast<wxTreeCtrl*>(win);
            tree->Bind(wxEVT_LEFT_UP, [self, tree, itemAt](wxMouseEvent& e) {
                e.Skip();
                user::ClickTree(self, itemAt(tree, e.GetPosition()), NM_CLICK);
            });
            tree->Bind(wxEVT_LEFT_DCLICK, [self, tree, itemAt](wxMouseEvent& e) {
                e.Skip();
                user::ClickTree(self, itemAt(tree, e.GetPosition()), NM_DBLCLK);
            });
            tree->Bind(wxEVT_RIGHT_UP, [self, tree, itemAt](wxMouseEvent& e) {
                e.Skip();
                user::ClickTree(self, itemAt(tree, e.GetPosition()), NM_RCLICK);
            });
            tree->Bind(wxEVT_TREE_KEY_DOWN, [self](wxTreeEvent& e) {
                e.Skip();
                user::TreeKeyDown(self, ToVirtualKey(e.GetKeyCode()));
            });
            // The label edit's end reaches the window after the toolkit closed its edit box: the
            // window may rebuild the items then. The toolkit never sets the text itself.
            tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [self, tree](wxTreeEvent& e) {
                e.Veto();
                WindowData* d = FindWindowData(self);
                auto* peer = d ? static_cast<WxPeer*>(d->peer.get()) : nullptr;
                // SyncControlState closes an open edit before it deletes the items, and that end
                // is not the user's answer, so it is not reported.
                if (!peer || peer->treeRebuilding)
                    return;
                // The event is gone by the time the deferred call runs, so the text and the cancel
                // flag are copied now.
                const std::string text = e.GetLabel().utf8_string();
                const bool cancelled = e.IsEditCancelled();
                tree->CallAfter(
                    [self, text, cancelled] { user::EndTreeLabelEdit(self, text, cancelled); });
            });
            tree->Bind(wxEVT_TREE_BEGIN_DRAG, [self, tree](wxTreeEvent& e) {
                auto* data = e.GetItem().IsOk()
                                 ? dynamic_cast<TreeData*>(tree->GetItemData(e.GetItem()))
                                 : nullptr;
                if (data)
                    user::BeginTreeDrag(self, data->id, POINT{e.GetPoint().x, e.GetPoint().y});
            });
        }
        break;
    case Kind::Spin: {
        auto arrow = [self](wxSpinEvent&, int delta) { user::Spin(self, delta); };
        win->Bind(wxEVT_SPIN_UP, [arrow](wxSpinEvent& e) { arrow(e, +1); });
        win->Bind(wxEVT_SPIN_DOWN, [arrow](wxSpinEvent& e) { arrow(e, -1); });
        break;
    }
    case Kind::Slider:
    case Kind::ScrollBar: {
        const bool slider = kind == Kind::Slider;
        for (const ScrollCode& c : kScrollCodes) {
            const UINT code = c.code;
            win->Bind(wxEventTypeTag<wxScrollEvent>(c.type),
                      [self, code, slider, resync](wxScrollEvent& e) {
                          auto* s = GetControlState<RangeState>(self);
                          if (!s)
                              return;
                          // The slider widget is given the real range and reports real positions.
                          // A scroll bar counts from 0, so the lower end is added: with lo = 10 a
                          // thumb at 5 means position 15.
                          const int pos = slider ? e.GetPosition() : s->lo + e.GetPosition();
                          user::Scroll(self, code, pos);
                          if (!slider)
                              resync(); // scroll bars move only when the program says so
                      });
        }
        break;
    }
    case Kind::StatusBar:
        win->Bind(wxEVT_SIZE, [self](wxSizeEvent& e) {
            e.Skip();
            // The bar lays its fields out for the new size first.
            wxTheApp->CallAfter([self] {
                if (WindowData* d = FindWindowData(self); d && d->peer)
                    static_cast<WxPeer*>(d->peer.get())->PlaceStatusPanes();
            });
        });
        break;
    default:
        break;
    }
}

// Brings the widget in line with the layer's data for the parts named in the bit mask. The order
// counts: scroll bars follow the geometry, and control state follows the text, because an edit's
// selection and a combo's value refer to it.
void WxPeer::Sync(unsigned what) {
    WindowData* d = FindWindowData(h);
    if (!d || !win)
        return;
    wxWindow* outer = Outer();
    if ((what & SyncParent) && !frame) {
        if (wxWindow* parent = ParentWindow(d); parent && outer->GetParent() != parent)
            outer->Reparent(parent);
    }
    // Raising each sibling puts it above the ones raised before. Children kept as A, B, C from the
    // top are raised as C, B, A, so A ends up on top.
    if (what & SyncZOrder) {
        if (frame) {
            const long style = frame->GetWindowStyleFlag();
            frame->SetWindowStyleFlag((d->exStyle & WS_EX_TOPMOST) ? (style | wxSTAY_ON_TOP)
                                                                   : (style & ~wxSTAY_ON_TOP));
        } else if (WindowData* p = FindWindowData(d->parent); p && !p->children.empty()) {
            // Siblings are kept top first: raising each from the bottom up gives that order.
            for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
                if (WindowData* c = FindWindowData(*it); c && c->peer)
                    if (wxWindow* w = static_cast<WxPeer*>(c->peer.get())->Outer())
                        w->Raise();
        }
    }
    if (what & SyncGeometry) {
        if (frame) {
            frame->SetPosition(wxPoint(d->rect.left, d->rect.top));
            frame->SetClientSize(
                wxSize(std::max<LONG>(1, d->rect.Width()), std::max<LONG>(1, d->rect.Height())));
        } else {
            // Combo boxes get at least what the toolkit can lay them out in.
            const bool keepsMinimum = kind == Kind::Combo || kind == Kind::Choice;
            // Measured again each time, since font and theme may have changed. The widget can end
            // up larger than the layer's rectangle: a minimum of 78 x 21 turns 60 x 21 into 78 x
            // 21.
            const wxSize least = keepsMinimum ? ToolkitMinimumSize(outer) : wxSize(1, 1);
            outer->SetSize(d->rect.left, d->rect.top,
                           std::max<LONG>(std::max(1, least.x), d->rect.Width()),
                           std::max<LONG>(std::max(1, least.y), d->rect.Height()));
        }
    }
    if (!container && (what & SyncStyle) && (d->style & (WS_HSCROLL | WS_VSCROLL)))
        AddScrollBars(d);
    // Also for a state change alone, because a new scroll range or position must reach the bars.
    if (container && (what & (SyncGeometry | SyncStyle | SyncState)))
        LayoutScrollBars(d);
    if (what & SyncVisible) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(frame);
        // Windows such as tool tips must appear without taking the focus from the window the user
        // is typing in.
        if (top && (d->exStyle & WS_EX_NOACTIVATE) && (d->style & WS_VISIBLE))
            top->ShowWithoutActivating();
        else
            outer->Show((d->style & WS_VISIBLE) != 0);
        // Compared first so that the desktop is asked only for a real change. The flag keeps the
        // resulting event from sending WM_SIZE again.
        if (top && top->IsIconized() != ((d->style & WS_MINIMIZE) != 0)) {
            g_SyncingIconize = true;
            top->Iconize((d->style & WS_MINIMIZE) != 0);
            g_SyncingIconize = false;
        }
    }
    if (what & SyncEnabled)
        outer->Enable(!(d->style & WS_DISABLED));
    if (what & SyncAlpha)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(frame); top && top->CanSetTransparent())
            top->SetTransparent(d->alpha);
    if (what & SyncStyle) {
        outer->SetLayoutDirection((d->exStyle & WS_EX_LAYOUTRTL) ? wxLayout_RightToLeft
                                                                 : wxLayout_LeftToRight);
        if (auto* text = dynamic_cast<wxTextCtrl*>(win))
            text->SetEditable(!(d->style & ES_READONLY));
    }
    if (what & SyncFont) {
        // The layer gives heights in pixels at 96 DPI, the toolkit wants points: 16 pixels x 72 /
        // 96 = 12 points. A negative height means character height in Win32, so the sign is
        // dropped. Weights from 600 up count as bold.
        wxFont font(wxFontInfo(double(std::abs(d->font.height)) * 72.0 / 96.0)
                        .FaceName(W(d->font.face))
                        .Bold(d->font.weight >= 600)
                        .Italic(d->font.italic));
        if (font.IsOk())
            win->SetFont(font);
    }
    if (what & SyncText) {
        if (frame)
            static_cast<wxTopLevelWindow*>(frame)->SetTitle(W(d->text));
        else if (auto* text = dynamic_cast<wxTextCtrl*>(win)) {
            // Setting an equal text again would throw away the user's caret and selection, so it
            // is compared first.
            if (U(text->GetValue()) != d->text)
                text->ChangeValue(W(d->text)); // no toolkit event: the layer notifies
        } else if (auto* combo = dynamic_cast<wxComboBox*>(win)) {
            if (U(combo->GetValue()) != d->text)
                combo->ChangeValue(W(d->text));
        } else if (kind != Kind::Drawn && kind != Kind::Choice && kind != Kind::ListBox) {
            win->SetLabel(W(d->text));
        }
    }
    if (what & SyncState)
        SyncControlState(d);
    if (what & SyncFocus) {
        g_SyncingFocus = true;
        if (!win->HasFocus())
            win->SetFocus();
        g_SyncingFocus = false;
    }
    if (what & SyncDrop) {
        // The widget owns its drop target and deletes the one it had, so a new object is made each
        // time. Null takes the window out of drag and drop.
        if (GetDropTarget(h))
            win->SetDropTarget(new WindowDrop(h));
        else
            win->SetDropTarget(AcceptsFiles(h) ? new FileDrop(h) : nullptr);
    }
}

void WxPeer::MakeScrollBars() {
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        bars[bar] = new wxScrollBar(container, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    bar == SB_HORZ ? wxSB_HORIZONTAL : wxSB_VERTICAL);
        for (const ScrollCode& c : kScrollCodes) {
            const UINT code = c.code;
            bars[bar]->Bind(wxEventTypeTag<wxScrollEvent>(c.type),
                            [h = h, bar, code](wxScrollEvent& e) {
                                WindowData* wd = FindWindowData(h);
                                if (!wd)
                                    return;
                                // The toolkit's bar counts from 0, the window's range from nMin.
                                // The message has room for just 16 bits of the position (70000
                                // arrives as 4464), so the full value is stored in nTrackPos
                                // before the message is sent.
                                const int pos = wd->scroll[bar].nMin + e.GetPosition();
                                wd->scroll[bar].nTrackPos = pos;
                                SendMessage(h, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                                            MAKEWPARAM(int(code), pos), 0);
                                // The window sets the position it wants; the bar shows that
                                // one.
                                SyncPeer(h, SyncState);
                            });
        }
    }
}

// A drawn window made without scroll bars that asks for one later (a list that outgrew its room)
// moves into a container beside its bars, as if it had been made with them.
void WxPeer::AddScrollBars(WindowData* d) {
    if (container || kind != Kind::Drawn || !win || !win->GetParent())
        return;
    // From now on the container carries the visibility and the client inside it stays shown. The
    // widget is moved and not made anew, so its handlers and its identity are kept.
    const bool shown = win->IsShown();
    container =
        new wxWindow(win->GetParent(), wxID_ANY, win->GetPosition(), win->GetSize(), wxBORDER_NONE);
    win->Reparent(container);
    win->Move(0, 0);
    win->Show(true);
    container->Show(shown);
    MakeScrollBars();
    LayoutScrollBars(d);
}

void WxPeer::LayoutScrollBars(WindowData* d) {
    RECT client;
    Wnd::FromHandle(h)->GetClientRect(&client);
    // The layer's client rectangle already leaves out the bars, so they are laid along its edges:
    // with a client of 275 x 120 the vertical bar starts at x = 275 and is 120 high. The corner
    // between two bars stays empty.
    win->SetSize(0, 0, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
    const bool showH = (d->style & WS_HSCROLL) != 0, showV = (d->style & WS_VSCROLL) != 0;
    bars[SB_HORZ]->Show(showH);
    bars[SB_VERT]->Show(showV);
    if (showH)
        bars[SB_HORZ]->SetSize(0, client.bottom, std::max<LONG>(1, client.right), hh);
    if (showV)
        bars[SB_VERT]->SetSize(client.right, 0, vw, std::max<LONG>(1, client.bottom));
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        const SCROLLINFO& s = d->scroll[bar];
        // A Win32 range includes both ends, so its length is nMax - nMin + 1. For rows 0 to 19
        // with a page of 6 the bar gets range 20 and thumb 6, and its last position is 14. Unset
        // values are raised to 1.
        const int page = std::max(1, int(s.nPage));
        bars[bar]->SetScrollbar(s.nPos - s.nMin, page, std::max(1, s.nMax - s.nMin + 1), page);
    }
}

namespace {

// A row's colours and font as the window code gave them (the list's own where it gave none).
void ApplyItemLook(wxListCtrl* list, long i, const ListCtrl::ItemLook& look) {
    auto colour = [](COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); };
    // The list's own colour is set explicitly where the window code gave none, because the row may
    // still wear the colour of an earlier answer. The font below is treated the same way.
    list->SetItemTextColour(i,
                            look.text != CLR_DEFAULT ? colour(look.text) : list->GetTextColour());
    list->SetItemBackgroundColour(i, look.back != CLR_DEFAULT ? colour(look.back)
                                                              : list->GetBackgroundColour());
    wxFont font = list->GetFont();
    if (look.hasFont) {
        wxFont own(wxFontInfo(double(std::abs(look.font.height)) * 72.0 / 96.0)
                       .FaceName(W(look.font.face))
                       .Bold(look.font.weight >= 600)
                       .Italic(look.font.italic));
        if (own.IsOk())
            font = own;
    }
    list->SetItemFont(i, font);
}

} // namespace

void WxPeer::ApplyListLooks() {
    auto* list = dynamic_cast<wxListCtrl*>(win);
    if (!list)
        return;
    const std::vector<ListCtrl::ItemLook> looks = ListCtrl::QueryItemLooks(h);
    // The answers and the widget's rows may differ in number while rows are being added or
    // removed, so only the rows both have are touched.
    const long n = std::min<long>(list->GetItemCount(), long(looks.size()));
    for (long i = 0; i < n; ++i)
        ApplyItemLook(list, i, looks[size_t(i)]);
}

void WxPeer::SyncControlState(WindowData* d) {
    switch (kind) {
    case Kind::Edit:
        // Set after the text, which Sync has already handled. The layer's byte positions become
        // character positions of that same text.
        if (auto* s = dynamic_cast<EditState*>(d->control.get()))
            static_cast<wxTextCtrl*>(win)->SetSelection(ByteToCharPos(d->text, s->selStart),
                                                        ByteToCharPos(d->text, s->selEnd));
        break;
    case Kind::CheckBox:
        if (auto* s = dynamic_cast<ButtonState*>(d->control.get())) {
            auto* box = static_cast<wxCheckBox*>(win);
            if (box->Is3State())
                box->Set3StateValue(s->check == BST_CHECKED         ? wxCHK_CHECKED
                                    : s->check == BST_INDETERMINATE ? wxCHK_UNDETERMINED
                                                                    : wxCHK_UNCHECKED);
            else
                box->SetValue(s->check == BST_CHECKED);
        }
        break;
    case Kind::Radio:
        if (auto* s = dynamic_cast<ButtonState*>(d->control.get()))
            static_cast<wxRadioButton*>(win)->SetValue(s->check == BST_CHECKED);
        break;
    case Kind::Combo:
    case Kind::Choice:
    case Kind::ListBox:
        if (auto* s = dynamic_cast<ListState*>(d->control.get())) {
            auto* items = dynamic_cast<wxItemContainer*>(win);
            // The items are replaced only when one of them differs. Replacing them would drop the
            // selection and, for an open list, the place the user had scrolled to.
            bool same = items->GetCount() == s->items.size();
            for (unsigned i = 0; same && i < items->GetCount(); ++i)
                same = U(items->GetString(i)) == s->items[i];
            if (!same) {
                wxArrayString list;
                for (const auto& item : s->items)
                    list.Add(W(item));
                items->Set(list);
            }
            if (auto* combo = dynamic_cast<wxComboBox*>(win)) {
                if (s->cursel >= 0)
                    combo->SetSelection(s->cursel);
                // Selecting an item also puts its text into the entry. The layer's text is written
                // last because the user may have typed something that is not in the list.
                if (U(combo->GetValue()) != d->text)
                    combo->ChangeValue(W(d->text));
            } else if (auto* choice = dynamic_cast<wxChoice*>(win)) {
                choice->SetSelection(s->cursel);
            } else if (auto* box = dynamic_cast<wxListBox*>(win)) {
                if (s->cursel >= 0)
                    box->SetSelection(s->cursel);
                else
                    box->SetSelection(wxNOT_FOUND);
            }
        }
        break;
    case Kind::ListView:
        if (d->redrawOff)
            break; // made again in one pass when the redraw is turned on
        if (auto* s = dynamic_cast<ListCtrlState*>(d->control.get())) {
            // Rows drawn as the window code answers the custom-draw notification.
            const std::vector<ListCtrl::ItemLook> looks = ListCtrl::QueryItemLooks(h);
            // The query runs window code, which may have replaced the control's state. It is
            // fetched again, and the query comes before the widget is touched.
            if (!(s = dynamic_cast<ListCtrlState*>(d->control.get())))
                break;
            auto* list = static_cast<wxListCtrl*>(win);
            // Inserting and selecting rows raises the same events as the user's clicks. The
            // handlers in BindControl look at this flag and ignore them.
            listRebuilding = true;
            list->Freeze();
            list->ClearAll();
            const long viewStyle = s->view == LV_VIEW_ICON        ? wxLC_ICON
                                   : s->view == LV_VIEW_SMALLICON ? wxLC_SMALL_ICON
                                   : s->view == LV_VIEW_LIST      ? wxLC_LIST
                                                                  : wxLC_REPORT;
            if (!list->HasFlag(viewStyle))
                list->SetSingleStyle(viewStyle);
            // The image lists, made again when their pictures changed (a list given other
            // pictures of the same number too).
            auto images = [&](const std::vector<gfx::Image>& pictures, int which) {
                // Remembers, for each list widget and image list kind, a hash over the sizes and
                // bytes of the pictures it was built from. An entry left by a destroyed widget
                // does no harm when its address is used again, since the new widget has no image
                // list yet and one is built.
                static std::map<std::pair<wxListCtrl*, int>, std::uint64_t> builtFrom;
                std::uint64_t hash = 1469598103934665603ull;
                for (const gfx::Image& picture : pictures) {
                    hash = (hash ^ std::uint64_t(picture.Width()) << 16 ^
                            std::uint64_t(picture.Height())) *
                           1099511628211ull;
                    for (std::size_t i = 0; i < picture.ByteSize(); ++i)
                        hash = (hash ^ picture.Bits()[i]) * 1099511628211ull;
                }
                wxImageList* now = list->GetImageList(which);
                std::uint64_t& was = builtFrom[{list, which}];
                if (pictures.empty() ||
                    (now && now->GetImageCount() == int(pictures.size()) && was == hash))
                    return;
                was = hash;
                // The first picture sets the size of the whole image list, so the pictures of one
                // list are expected to be of equal size. The widget takes the finished list over.
                const gfx::Image& first = pictures.front();
                auto* made =
                    new wxImageList(first.Width(), first.Height(), true, int(pictures.size()));
                for (const gfx::Image& picture : pictures)
                    made->Add(wxBitmap(ToWxImage(picture), 32));
                list->AssignImageList(made, which);
            };
            images(s->normal, wxIMAGE_LIST_NORMAL);
            images(s->small, wxIMAGE_LIST_SMALL);
            for (size_t c = 0; c < s->columns.size() && viewStyle == wxLC_REPORT; ++c) {
                const auto& col = s->columns[c];
                list->InsertColumn(long(c), W(col.text),
                                   col.format == LVCFMT_RIGHT    ? wxLIST_FORMAT_RIGHT
                                   : col.format == LVCFMT_CENTER ? wxLIST_FORMAT_CENTRE
                                                                 : wxLIST_FORMAT_LEFT,
                                   col.width);
            }
            // Bounded by both counts, since window code ran between taking the looks and reading
            // the items.
            for (size_t i = 0; i < s->items.size() && i < looks.size(); ++i) {
                const auto& item = s->items[i];
                // Inserting the row sets its first column. The further texts exist in the report
                // view alone and only for columns that were inserted above.
                list->InsertItem(long(i), W(item.texts.empty() ? std::string() : item.texts[0]),
                                 item.image);
                for (size_t c = 1;
                     c < item.texts.size() && c < s->columns.size() && viewStyle == wxLC_REPORT;
                     ++c)
                    list->SetItem(long(i), int(c), W(item.texts[c]));
                ApplyItemLook(list, long(i), looks[i]);
                if (item.state & LVIS_SELECTED)
                    list->SetItemState(long(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            }
            if (viewStyle == wxLC_REPORT) {
                if (s->sortColumn >= 0 && s->sortColumn < int(s->columns.size()))
                    list->ShowSortIndicator(s->sortColumn, s->sortAscending);
                else
                    list->RemoveSortIndicator();
            }
            // Clearing the rows lost the scroll position. This brings the remembered row back into
            // view, which can be done only after all rows exist.
            if (s->topIndex > 0 && s->topIndex < list->GetItemCount())
                list->EnsureVisible(s->topIndex);
            list->Thaw();
            listRebuilding = false;
        }
        break;
    case Kind::Tree:
        if (auto* s = dynamic_cast<TreeState*>(d->control.get())) {
            auto* tree = static_cast<wxTreeCtrl*>(win);
            // Deleting and selecting items and closing the label edit raise events. While this
            // flag is set, the end of the edit is not reported as the user's.
            treeRebuilding = true;
            if (tree->GetEditControl())
                tree->EndEditLabel(tree->GetFocusedItem(), true);
            // This also deletes the TreeData of each item and makes the toolkit ids useless, so
            // the map is emptied together with it.
            tree->DeleteChildren(tree->GetRootItem());
            treeItems.clear();
            // The image list, made again when the pictures changed in number.
            const int count = tree->GetImageList() ? tree->GetImageList()->GetImageCount() : 0;
            if (!s->images.empty() && count != int(s->images.size())) {
                const gfx::Image& first = s->images.front();
                auto* list =
                    new wxImageList(first.Width(), first.Height(), true, int(s->images.size()));
                for (const gfx::Image& picture : s->images)
                    list->Add(wxBitmap(ToWxImage(picture), 32));
                tree->AssignImageList(list);
            }
            std::function<void(const std::vector<HTREEITEM>&, wxTreeItemId)> add =
                [&](const std::vector<HTREEITEM>& ids, wxTreeItemId parent) {
                    for (HTREEITEM id : ids) {
                        const auto& node = s->nodes.at(id);
                        const wxTreeItemId item = tree->AppendItem(
                            parent, W(node.text), node.image, node.selectedImage, new TreeData(id));
                        treeItems[id] = item;
                        if (node.bold)
                            tree->SetItemBold(item, true);
                        if (node.color != CLR_DEFAULT)
                            tree->SetItemTextColour(item, wxColour(GetRValue(node.color),
                                                                   GetGValue(node.color),
                                                                   GetBValue(node.color)));
                        if (tree->GetStateImageList())
                            tree->SetItemState(item, node.checked ? 1 : 0);
                        // The children are added before the item is expanded, because the toolkit
                        // cannot open an item that has none. Each level calls the same function
                        // with the new item as parent, which keeps the layer's order.
                        add(node.children, item);
                        if (node.expanded)
                            tree->Expand(item);
                    }
                };
            add(s->roots, tree->GetRootItem());
            if (auto it = treeItems.find(s->selected); it != treeItems.end())
                tree->SelectItem(it->second);
            // Cleared before the edit is opened again, so that the end of the new edit counts as
            // the user's and reaches the window.
            treeRebuilding = false;
            if (auto it = treeItems.find(s->editing); s->editing && it != treeItems.end())
                tree->EditLabel(it->second);
        }
        break;
    case Kind::Hyperlink:
        if (auto* s = dynamic_cast<HyperLinkState*>(d->control.get())) {
            auto* link = static_cast<wxHyperlinkCtrl*>(win);
            link->SetURL(W(s->url.empty() ? std::string("about:blank") : s->url));
            link->SetToolTip(W(s->tip));
        }
        break;
    case Kind::Slider:
        if (auto* s = dynamic_cast<RangeState*>(d->control.get())) {
            auto* slider = static_cast<wxSlider*>(win);
            if (slider->GetMin() != s->lo || slider->GetMax() != s->hi)
                slider->SetRange(s->lo, std::max(s->lo, s->hi));
            slider->SetValue(s->pos);
        }
        break;
    case Kind::Progress:
        if (auto* s = dynamic_cast<RangeState*>(d->control.get())) {
            auto* gauge = static_cast<wxGauge*>(win);
            // The gauge counts from 0 and needs a range of at least 1. With lo = 10, hi = 60 and
            // pos = 35 it shows 25 of 50; positions outside the range are clamped to its ends.
            gauge->SetRange(std::max(1, s->hi - s->lo));
            gauge->SetValue(std::clamp(s->pos - s->lo, 0, std::max(1, s->hi - s->lo)));
        }
        break;
    case Kind::ScrollBar:
        if (auto* s = dynamic_cast<RangeState*>(d->control.get())) {
            const int page = std::max(1, int(s->page));
            // Shifted to start at 0; the scroll handler in BindControl adds lo back.
            static_cast<wxScrollBar*>(win)->SetScrollbar(s->pos - s->lo, page,
                                                         std::max(1, s->hi - s->lo + 1), page);
        }
        break;
    case Kind::StatusBar:
        if (auto* s = dynamic_cast<StatusBarState*>(d->control.get())) {
            auto* bar = static_cast<wxStatusBar*>(win);
            std::vector<int> widths;
            for (const auto& p : s->panes)
                widths.push_back(!p.visible ? 0 : (p.style & SBPS_STRETCH) ? -1 : p.width);
            if (!widths.empty())
                bar->SetFieldsCount(int(widths.size()), widths.data());
            for (size_t i = 0; i < s->panes.size(); ++i)
                bar->SetStatusText(s->panes[i].enabled &&
                                           s->panes[i].kind == StatusBarState::Kind::Text
                                       ? W(s->panes[i].text)
                                       : wxString(),
                                   int(i));
            // Comes after the field count and widths are set, because the pane widgets are placed
            // by the fields' rectangles.
            SyncStatusPanes(*s);
        }
        break;
    case Kind::Ribbon:
        SyncRibbonWidget(win);
        break;
    default:
        break;
    }
}

// ---- timers ----
class CoreTimer : public wxTimer {
public:
    void Notify() override {
        App* app = App::Get();
        if (!app || !app->GetBackend())
            return;
        // Due timers are handed to the App even during a hold; pumping the queue is what waits,
        // and the hold's end makes up for it with a Wake.
        app->FireDueTimers(app->GetBackend()->NowMs());
        if (g_DispatchHolds == 0)
            app->PumpAll();
    }
};

// ---- task dialog ----
void AddLinkedText(wxWindow* parent, wxSizer* sizer, const std::string& text, TaskDialog& td,
                   bool links) {
    if (text.empty())
        return;
    // Without the link flag the text is shown literally, markup included. Plain text becomes one
    // label wrapped at 420 pixels.
    if (!links || text.find("<a ") == std::string::npos) {
        auto* label = new wxStaticText(parent, wxID_ANY, W(text));
        label->Wrap(420);
        sizer->Add(label, 0, wxALL, 4);
        return;
    }
    auto* row = new wxWrapSizer(wxHORIZONTAL);
    static const std::regex link(R"re(<a\s+href\s*=\s*"([^"]*)"\s*>(.*?)</a>)re");
    auto begin = std::sregex_iterator(text.begin(), text.end(), link);
    size_t at = 0;
    // Splits the text at the links: See <a href="x">here</a> now gives the label "See ", the link
    // "here" and the label " now". The position at marks the end of the last link, so the tail
    // after the loop is not lost.
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        if (size_t(it->position()) > at)
            row->Add(new wxStaticText(parent, wxID_ANY,
                                      W(text.substr(at, size_t(it->position()) - at))));
        auto* ctrl = new wxHyperlinkCtrl(parent, wxID_ANY, W((*it)[2].str()), W((*it)[1].str()));
        const std::string href = (*it)[1].str();
        // The handler does not skip the event, which keeps the toolkit from opening the address
        // itself. It refers to the task dialog, which therefore has to outlive the widgets.
        ctrl->Bind(wxEVT_HYPERLINK,
                   [&td, href](wxHyperlinkEvent&) { td.OnHyperlinkClicked(href); });
        row->Add(ctrl);
        at = size_t(it->position() + it->length());
    }
    if (at < text.size())
        row->Add(new wxStaticText(parent, wxID_ANY, W(text.substr(at))));
    sizer->Add(row, 0, wxALL, 4);
}

// The caller's check boxes and labelled choice lists inside the toolkit's file dialog; their
// states go back to the caller's dialog when the user accepts.
class FileDialogHook : public wxFileDialogCustomizeHook {
public:
    explicit FileDialogHook(FileDialog& fd) : m_Dialog(fd) {}
    // Called by the toolkit while it sets the dialog up. The controls belong to the toolkit; their
    // pointers are kept beside the caller's ids so that the values can be matched when the dialog
    // is accepted.
    void AddCustomControls(wxFileDialogCustomize& customizer) override {
        for (const auto& c : m_Dialog.GetCustomControls()) {
            if (c.kind == FileDialog::CustomControl::Kind::Check) {
                wxFileDialogCheckBox* box = customizer.AddCheckBox(W(c.text));
                box->SetValue(c.checked);
                m_Checks.push_back({c.id, box});
            } else {
                customizer.AddStaticText(W(c.text));
                wxArrayString items;
                for (const auto& item : c.items)
                    items.Add(W(item));
                std::vector<wxString> list(items.begin(), items.end());
                wxFileDialogChoice* choice =
                    customizer.AddChoice(list.size(), list.empty() ? nullptr : list.data());
                // A remembered selection that no longer fits the list is ignored, and the choice
                // keeps its initial state.
                if (c.selection >= 0 && c.selection < int(list.size()))
                    choice->SetSelection(c.selection);
                m_Choices.push_back({c.id, choice});
            }
        }
    }
    void TransferDataFromCustomControls() override {
        for (auto& c : m_Dialog.CustomControls()) {
            for (const auto& [id, box] : m_Checks)
                if (id == c.id)
                    c.checked = box->GetValue();
            for (const auto& [id, choice] : m_Choices)
                if (id == c.id)
                    c.selection = choice->GetSelection();
        }
    }

private:
    FileDialog& m_Dialog;
    std::vector<std::pair<UINT, wxFileDialogCheckBox*>> m_Checks;
    std::vector<std::pair<UINT, wxFileDialogChoice*>> m_Choices;
};

bool Unattended() {
    const char* v = std::getenv("QUILLCUT_UNATTENDED");
    return v && std::string(v) == "1";
}

class Backend : public wk::Backend {
public:
    std::unique_ptr<Peer> CreatePeer(HWND h) override {
        WindowData* d = FindWindowData(h);
        if (!d)
            return nullptr;
        auto peer = std::make_unique<WxPeer>(h, d);
        return peer;
    }

    void Wake() override {
        // Many calls collapse into one queued callback. The flag is cleared before the messages
        // are pumped, so a Wake made while they run queues a new callback and is not lost.
        if (m_WakePending.exchange(true))
            return;
        wxTheApp->CallAfter([this] {
            m_WakePending = false;
            App* app = App::Get();
            if (!app || g_DispatchHolds > 0)
                return;
            // After real messages the idle counting starts again at 0, so that the next idle time
            // begins a fresh round of idle work.
            if (app->PumpAll() > 0)
                m_IdleCount = 0;
            int code = 0;
            // A quit request ends the loop only while RunMainLoop is running one. Otherwise the
            // request stays with the App.
            if (app->QuitRequested(&code) && m_MainLoopRunning)
                wxTheApp->ExitMainLoop();
        });
        wxWakeUpIdle();
    }

    // Milliseconds since this backend was made, from a clock that does not jump. ScheduleTimers
    // takes its due times on the same scale.
    std::uint64_t NowMs() override {
        return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - m_Start)
                                 .count());
    }

    void ScheduleTimers(std::uint64_t due) override {
        if (due == std::numeric_limits<std::uint64_t>::max()) {
            m_Timer.Stop();
            return;
        }
        // One timer serves all of the layer's timers and is set for the earliest. With due = 5000
        // and now = 4980 it runs 20 ms; an overdue one runs after 1 ms. The cap of 2^30 ms keeps
        // the value within an int.
        const std::uint64_t now = NowMs();
        m_Timer.StartOnce(int(due > now ? std::min<std::uint64_t>(due - now, 1u << 30) : 1));
    }

    void RunModalLoop(Dialog& dialog) override {
        // A dialog can be finished while it is still being set up. Its EndModalLoop then found no
        // loop to stop, so starting one here would leave nothing to end it.
        if (dialog.IsModalDone())
            return;
        wxGUIEventLoop loop;
        m_Loops[&dialog] = &loop;
        loop.Run();
        m_Loops.erase(&dialog);
    }

    void RunLoopUntil(const std::function<bool()>& done) override {
        wxGUIEventLoop loop;
        // Makes this loop the active one for nested waits and puts the former one back at the end.
        wxEventLoopActivator active(&loop);
        while (!done()) {
            // Idle work runs only when nothing is waiting, and may be what makes done() true. That
            // is why it is asked again before Dispatch, which can block until the next event.
            if (!loop.Pending() && !wxTheApp->HasPendingEvents())
                wxTheApp->ProcessIdle();
            if (done())
                break;
            if (wxTheApp->HasPendingEvents())
                wxTheApp->ProcessPendingEvents();
            else
                loop.Dispatch();
        }
    }

    void EndModalLoop(Dialog& dialog) override {
        // Each running dialog has its own loop, so the right one ends even when dialogs are
        // nested. For a dialog without a running loop nothing happens.
        auto it = m_Loops.find(&dialog);
        if (it != m_Loops.end() && it->second->IsRunning())
            it->second->ScheduleExit(0);
    }

    void CaptureMouse(HWND h) override {
        wxWindow* w = PeerWindow(h);
        if (!w || w->HasCapture())
            return;
        // A window the toolkit has not realised yet (a click that came before its mapping) has
        // nothing to grab: the kit's own capture still routes the mouse to it.
        GdkWindow* grabbed =
            w->m_wxwindow ? w->GTKGetDrawingWindow() : gtk_widget_get_window(w->m_widget);
        if (!grabbed)
            return;
        // The toolkit stacks captures and would give the mouse back to the former holder at
        // release. The layer knows a single holder, so the old one is released first.
        if (wxWindow* holder = wxWindow::GetCapture())
            holder->ReleaseMouse();
        w->CaptureMouse();
    }

    void ReleaseMouse(HWND h) override {
        wxWindow* w = PeerWindow(h);
        if (w && w->HasCapture())
            w->ReleaseMouse();
    }

    void SetCursorShape(HCURSOR c) override {
        m_Cursor = c;
        // While the cursor is hidden the shape is merely remembered; SetCursorVisible applies it
        // when the cursor comes back.
        if (m_CursorVisible)
            ApplyCursor();
    }

    void SetCursorVisible(bool visible) override {
        m_CursorVisible = visible;
        if (visible)
            ApplyCursor();
        else
            wxSetCursor(wxCursor(wxCURSOR_BLANK));
    }

    void WarpPointer(POINT screen) override {
        // Moved relative to a window of ours: the capture holder, the focus or the main window.
        App* app = App::Get();
        HWND h = app->GetCapture() ? app->GetCapture() : app->GetFocus();
        if (!h && app->m_pMainWnd)
            h = app->m_pMainWnd->m_hWnd;
        wxWindow* w = PeerWindow(h);
        if (!w)
            return;
        POINT client = screen;
        ScreenToClient(h, &client);
        w->WarpPointer(client.x, client.y);
    }

    bool SupportsWindowAlpha() override {
        GdkScreen* screen = gdk_screen_get_default();
        return screen && gdk_screen_is_composited(screen);
    }
    RECT GetWorkArea(POINT screen) override {
        int index = wxDisplay::GetFromPoint(wxPoint(screen.x, screen.y));
        // A point outside all monitors falls back to the first one, so there is always an area to
        // place a window in. GetMonitorArea answers false in that case.
        if (index == wxNOT_FOUND)
            index = 0;
        const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
        return RECT{area.x, area.y, area.x + area.width, area.y + area.height};
    }
    bool GetMonitorArea(POINT screen, RECT* area) override {
        const int index = wxDisplay::GetFromPoint(wxPoint(screen.x, screen.y));
        if (index == wxNOT_FOUND)
            return false;
        const wxRect r = wxDisplay(unsigned(index)).GetGeometry();
        *area = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
        return true;
    }
    void SetFullScreen(HWND h, bool on) override {
        WindowData* d = FindWindowData(h);
        if (!d || !d->peer)
            return;
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(static_cast<WxPeer*>(d->peer.get())->frame))
            top->ShowFullScreen(on, wxFULLSCREEN_ALL);
    }
    COLORREF ReadScreenPixel(POINT screen) override {
        // The root window of the X display; the program starts on X11 (XWayland on Wayland
        // desktops) because screen reads need it.
        GdkWindow* root = gdk_get_default_root_window();
        // Reading outside the root window would fail in X, so such a point gives the failure
        // value. No colour can equal it, because the top byte of an RGB value is 0.
        if (!root || screen.x < 0 || screen.y < 0 || screen.x >= gdk_window_get_width(root) ||
            screen.y >= gdk_window_get_height(root))
            return 0xFFFFFFFFu;
        GdkPixbuf* pixel = gdk_pixbuf_get_from_window(root, screen.x, screen.y, 1, 1);
        if (!pixel)
            return 0xFFFFFFFFu;
        const guchar* p = gdk_pixbuf_get_pixels(pixel);
        const COLORREF c = RGB(p[0], p[1], p[2]);
        g_object_unref(pixel);
        return c;
    }

    // The icon theme's picture of the file type's content type (by its name only, so the file
    // need not exist).
    bool GetFileTypeIcon(const std::string& extension, int side, gfx::Image& icon) override {
        // The extension includes its dot, so ".png" becomes "any.png" and a lone dot or an empty
        // string is refused.
        if (extension.size() < 2 || side <= 0)
            return false;
        const std::string name = "any" + extension;
        gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
        if (!type)
            return false;
        GIcon* gicon = g_content_type_get_icon(type);
        g_free(type);
        GtkIconTheme* theme = gtk_icon_theme_get_default();
        GtkIconInfo* info =
            gicon && theme
                ? gtk_icon_theme_lookup_by_gicon(theme, gicon, side, GTK_ICON_LOOKUP_FORCE_SIZE)
                : nullptr;
        // Each of these GLib objects came with a reference for the caller. The theme does not: it
        // is shared and must not be released.
        if (gicon)
            g_object_unref(gicon);
        GdkPixbuf* pixels = info ? gtk_icon_info_load_icon(info, nullptr) : nullptr;
        if (info)
            g_object_unref(info);
        if (!pixels)
            return false;
        // The theme may return a picture larger than asked for. It is cropped to the square and
        // not scaled; a smaller one fills the upper left corner.
        const int w = std::min(gdk_pixbuf_get_width(pixels), side);
        const int hgt = std::min(gdk_pixbuf_get_height(pixels), side);
        const int stride = gdk_pixbuf_get_rowstride(pixels);
        const int channels = gdk_pixbuf_get_n_channels(pixels);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixels) && channels == 4;
        const guchar* bytes = gdk_pixbuf_get_pixels(pixels);
        const bool ok = channels >= 3 && icon.Create(side, side);
        for (int y = 0; ok && y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows may be padded, so each starts at a multiple of the stride and not of the
                // width. The bytes are red, green, blue and, with four channels, alpha.
                const guchar* p = bytes + y * stride + x * channels;
                icon.SetPixel(x, y,
                              (std::uint32_t(alpha ? p[3] : 0xFF) << 24) |
                                  (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
            }
        g_object_unref(pixels);
        return ok;
    }

    bool CaptureWindow(HWND h, gfx::Image& out) override {
        WindowData* d = FindWindowData(h);
        GdkWindow* root = gdk_get_default_root_window();
        if (!d || !root)
            return false;
        RECT r{};
        GetWindowRect(h, &r);
        using Side = decltype(r.left);
        // Only what lies on the screen can be read. A window hanging 20 pixels over the left edge
        // is captured from x = 0, so the picture is narrower than the window; one wholly outside
        // gives false.
        r.left = std::max(r.left, Side(0)), r.top = std::max(r.top, Side(0));
        r.right = std::min(r.right, Side(gdk_window_get_width(root)));
        r.bottom = std::min(r.bottom, Side(gdk_window_get_height(root)));
        if (r.right <= r.left || r.bottom <= r.top)
            return false;
        // What the screen shows there: the window as the user sees it.
        gdk_display_sync(gdk_display_get_default());
        GdkPixbuf* pixels =
            gdk_pixbuf_get_from_window(root, r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (!pixels)
            return false;
        const int w = gdk_pixbuf_get_width(pixels), hgt = gdk_pixbuf_get_height(pixels);
        const int stride = gdk_pixbuf_get_rowstride(pixels);
        const int channels = gdk_pixbuf_get_n_channels(pixels);
        const guchar* bytes = gdk_pixbuf_get_pixels(pixels);
        const bool ok = out.Create(w, hgt);
        for (int y = 0; ok && y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                const guchar* p = bytes + y * stride + x * channels;
                // The screen has no alpha, so each pixel is made opaque.
                out.SetPixel(x, y,
                             0xFF000000u | (std::uint32_t(p[0]) << 16) |
                                 (std::uint32_t(p[1]) << 8) | p[2]);
            }
        g_object_unref(pixels);
        return ok;
    }

    // ---- the notification area (the X11 system tray) ----
    bool TrayIconAvailable() override {
        GdkDisplay* display = gdk_display_get_default();
        if (!display || !GDK_IS_X11_DISPLAY(display))
            return false;
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        // By the system tray protocol the program that shows the tray owns this selection for
        // screen 0. No owner means that no tray is running.
        const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
        return XGetSelectionOwner(x, selection) != None;
    }

    bool ShowTrayIcon(TrayIcon& icon, bool show) override {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        auto it = m_TrayIcons.find(&icon);
        // The map holds one reference per icon. Hiding drops both, and showing again makes a new
        // one. The TrayIcon's address is the callbacks' data, so it has to be hidden before it is
        // destroyed.
        if (!show) {
            if (it != m_TrayIcons.end()) {
                gtk_status_icon_set_visible(it->second, FALSE);
                g_object_unref(it->second);
                m_TrayIcons.erase(it);
            }
            return true;
        }
        if (it == m_TrayIcons.end()) {
            GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 22, 22);
            gdk_pixbuf_fill(picture, 0x2F6FBFFFu);
            GtkStatusIcon* status = gtk_status_icon_new_from_pixbuf(picture);
            // The status icon keeps its own reference to the picture.
            g_object_unref(picture);
            gtk_status_icon_set_tooltip_text(status, icon.GetTooltip().c_str());
            gtk_status_icon_set_title(status, icon.GetTooltip().c_str());
            g_signal_connect(status, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer data) {
                                 static_cast<TrayIcon*>(data)->OnActivate();
                             }),
                             &icon);
            g_signal_connect(status, "popup-menu",
                             G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer data) {
                                 POINT pt{};
                                 // The menu opens at the last pointer position that the program's
                                 // own windows reported.
                                 if (App* app = App::Get())
                                     pt = app->m_CursorPos;
                                 static_cast<TrayIcon*>(data)->OnContextMenu(pt);
                             }),
                             &icon);
            it = m_TrayIcons.emplace(&icon, status).first;
        }
        gtk_status_icon_set_visible(it->second, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        return true;
    }

    bool IsTrayIconEmbedded(const TrayIcon& icon) override {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        auto it = m_TrayIcons.find(const_cast<TrayIcon*>(&icon));
        const bool embedded = it != m_TrayIcons.end() && gtk_status_icon_is_embedded(it->second);
        G_GNUC_END_IGNORE_DEPRECATIONS
        return embedded;
    }

    void ProcessNativeEvents() override {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        wxTheApp->ProcessPendingEvents();
    }

    void ProcessNativeEventsWithoutInput() override {
        // InputGate reads this flag for each event handled meanwhile. Waiting clicks and keys are
        // thrown away by this and not kept for later.
        g_DropInput = true;
        ProcessNativeEvents();
        g_DropInput = false;
    }

    INT_PTR RunTaskDialog(TaskDialog& td) override {
        const auto buttons = td.AllButtons();
        // With nobody there to answer, the text goes to the log and the default button is taken,
        // or the first one when no default is set. This needs at least one button in the list.
        if (Unattended()) {
            // One blank between the main instruction and the content; none without an instruction.
            std::string text = td.m_strMainInstruction;
            if (!text.empty() && !td.m_strContent.empty())
                text += ' ';
            text += td.m_strContent;
            QC_LOG_INFO("Message: %s: %s", td.EffectiveTitle().c_str(), text.c_str());
            return td.m_nDefaultButton ? td.m_nDefaultButton : buttons.front().id;
        }
        wxWindow* owner =
            td.m_pOwner ? PeerFrame(td.m_pOwner->GetTopLevelParent()->m_hWnd) : nullptr;
        wxDialog dlg(owner, wxID_ANY, W(td.EffectiveTitle()));
        if (td.m_dwFlags & TDF_RTL_LAYOUT)
            dlg.SetLayoutDirection(wxLayout_RightToLeft);
        auto* top = new wxBoxSizer(wxVERTICAL);
        auto* body = new wxBoxSizer(wxHORIZONTAL);
        const wxArtID art = td.m_nMainIcon == TD_WARNING_ICON ? wxART_WARNING
                            : td.m_nMainIcon == TD_ERROR_ICON ? wxART_ERROR
                            : td.m_nMainIcon == TD_NO_ICON    ? wxArtID()
                                                              : wxART_INFORMATION;
        if (!art.empty())
            body->Add(new wxStaticBitmap(&dlg, wxID_ANY,
                                         wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)),
                      0, wxALL, 8);
        auto* texts = new wxBoxSizer(wxVERTICAL);
        const bool links = (td.m_dwFlags & TDF_ENABLE_HYPERLINKS) != 0;
        if (!td.m_strMainInstruction.empty()) {
            auto* heading = new wxStaticText(&dlg, wxID_ANY, W(td.m_strMainInstruction));
            heading->SetFont(heading->GetFont().Bold().Larger());
            heading->Wrap(420);
            texts->Add(heading, 0, wxALL, 4);
        }
        AddLinkedText(&dlg, texts, td.m_strContent, td, links);
        wxTextCtrl* input = nullptr;
        if (td.HasInputBox()) {
            // Called before the text is read, so that the caller can still prefill the box.
            td.OnInputBoxCreated();
            input = new wxTextCtrl(&dlg, wxID_ANY, W(td.GetInputBoxText()), wxDefaultPosition,
                                   wxSize(300, -1), td.IsInputBoxPassword() ? wxTE_PASSWORD : 0);
            texts->Add(input, 0, wxEXPAND | wxALL, 4);
        }
        body->Add(texts, 1, wxEXPAND);
        top->Add(body, 1, wxEXPAND | wxALL, 4);
        wxCheckBox* verify = nullptr;
        if (!td.m_strVerificationText.empty()) {
            verify = new wxCheckBox(&dlg, wxID_ANY, W(td.m_strVerificationText));
            verify->SetValue(td.IsVerificationChecked());
            top->Add(verify, 0, wxALL, 8);
        }
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->AddStretchSpacer();
        for (const auto& b : buttons) {
            auto* button = new wxButton(&dlg, wxID_ANY, W(b.text));
            const int id = b.id;
            // Buttons end the dialog with the caller's id and bypass the toolkit's handling of its
            // own standard ids.
            button->Bind(wxEVT_BUTTON, [&dlg, id](wxCommandEvent&) { dlg.EndModal(id); });
            if (id == td.m_nDefaultButton)
                button->SetDefault();
            row->Add(button, 0, wxALL, 4);
        }
        top->Add(row, 0, wxEXPAND | wxALL, 4);
        AddLinkedText(&dlg, top, td.m_strFooter, td, links);
        dlg.SetSizerAndFit(top);
        // Escape and the close box give IDCANCEL whether or not a Cancel button is shown.
        dlg.SetEscapeId(wxID_NONE);
        dlg.Bind(wxEVT_CHAR_HOOK, [&dlg](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_ESCAPE)
                dlg.EndModal(IDCANCEL);
            else
                e.Skip();
        });
        dlg.Bind(wxEVT_CLOSE_WINDOW, [&dlg](wxCloseEvent&) { dlg.EndModal(IDCANCEL); });
        dlg.CentreOnParent();
        if (input)
            input->SetFocus();
        OpenModal open;
        open.kind = open.className = "task";
        open.title = td.EffectiveTitle();
        open.text = td.m_strMainInstruction;
        if (!open.text.empty() && !td.m_strContent.empty())
            open.text += ' ';
        open.text += td.m_strContent;
        for (const auto& b : buttons)
            open.buttons.emplace_back(INT_PTR(b.id), b.text);
        open.end = [&dlg](INT_PTR id) { dlg.EndModal(int(id)); };
        open.setCheck = [verify](bool on) {
            if (verify)
                verify->SetValue(on);
        };
        // This and the scope below are declared after the dialog and so are gone before it. Both
        // hold references to it.
        const OpenModals::Entry listed(std::move(open));
        const ToolkitModalScope loop(dlg);
        const int result = dlg.ShowModal();
        td.SetVerificationResult(verify && verify->GetValue());
        if (input) {
            // The former text is wiped before the new one is stored, and the widget's copy is
            // cleared as well, since the box may have held a password.
            td.WipeInputBoxText();
            td.SetInputBoxText(U(input->GetValue()));
            input->SetValue(wxString());
        }
        // Only the id of a button that was offered is returned. Any other way of ending the dialog
        // counts as IDCANCEL.
        for (const auto& b : buttons)
            if (b.id == result)
                return result;
        return IDCANCEL;
    }

    INT_PTR RunFileDialog(FileDialog& fd) override {
        if (Unattended()) {
            QC_LOG_INFO("Message: file dialog not shown in an unattended run");
            return IDCANCEL;
        }
        wxString wildcard;
        // Builds the toolkit's single string of pairs, for example "Images|*.png|All|*".
        for (const auto& f : fd.m_Filters)
            wildcard += (wildcard.empty() ? "" : "|") + W(f.description) + "|" + W(f.patterns);
        long style = fd.m_bOpenFileDialog ? wxFD_OPEN : wxFD_SAVE;
        if (fd.m_dwFlags & OFN_ALLOWMULTISELECT)
            style |= wxFD_MULTIPLE;
        if (fd.m_dwFlags & OFN_OVERWRITEPROMPT)
            style |= wxFD_OVERWRITE_PROMPT;
        if (fd.m_dwFlags & OFN_FILEMUSTEXIST)
            style |= wxFD_FILE_MUST_EXIST;
        wxWindow* owner =
            fd.m_pParent ? PeerFrame(fd.m_pParent->GetTopLevelParent()->m_hWnd) : nullptr;
        FileDialogHook hook(fd); // outlives the dialog that holds it
        wxFileDialog dlg(owner, W(fd.m_strTitle), W(fd.m_strInitialDir), W(fd.m_strFileName),
                         wildcard, style);
        // The caller's index may lie beyond the types (a remembered one): clamped only here.
        const int types = std::max(1, int(fd.m_Filters.size()));
        // The caller counts types from 1, the toolkit from 0. With three types, 0 becomes 0 and 9
        // becomes 2. The way back below adds 1 again.
        dlg.SetFilterIndex(std::clamp(fd.m_nFilterIndex - 1, 0, types - 1));
        if (!fd.GetCustomControls().empty())
            dlg.SetCustomizeHook(hook);
        const OpenModals::Entry listed(ChooserEntry("file", dlg));
        const ToolkitModalScope loop(dlg);
        if (dlg.ShowModal() != wxID_OK)
            return IDCANCEL;
        wxArrayString paths;
        // For a dialog with multiple selection the toolkit supports only GetPaths, so the two
        // cases are read differently.
        if (style & wxFD_MULTIPLE)
            dlg.GetPaths(paths);
        else
            paths.Add(dlg.GetPath());
        std::vector<std::string> out;
        for (const auto& p : paths)
            out.push_back(U(p));
        fd.SetResult(std::move(out), dlg.GetFilterIndex() + 1);
        return IDOK;
    }

    INT_PTR RunFolderDialog(FolderDialog& fd) override {
        wxWindow* owner =
            fd.m_pParent ? PeerFrame(fd.m_pParent->GetTopLevelParent()->m_hWnd) : nullptr;
        wxDirDialog dlg(owner, W(fd.m_strTitle), W(fd.m_strInitialFolder),
                        (fd.m_dwFlags & OFN_PATHMUSTEXIST) ? wxDD_DIR_MUST_EXIST : 0);
        const OpenModals::Entry listed(ChooserEntry("folder", dlg));
        const ToolkitModalScope loop(dlg);
        if (dlg.ShowModal() != wxID_OK)
            return IDCANCEL;
        fd.SetResult(U(dlg.GetPath()));
        return IDOK;
    }

    void Beep() override { wxBell(); }
    void SetDarkWidgets(bool dark) override {
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
                         nullptr);
    }

    // Returns 1 with a character, -1 with the spacing accent of a dead key, and 0 when the key
    // types nothing printable. Asked for 'A' with Shift, it finds the key that types 'a' and
    // translates it again with the Shift state, giving 'A'.
    int LayoutCharacter(UINT vk, bool shift, bool altGr, bool capsLock, char32_t& c) override {
        c = 0;
        GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
        const int keycode = keymap ? KeycodeOfVirtualKey(keymap, vk) : 0;
        if (keycode <= 0)
            return 0;
        int mods = 0;
        if (shift)
            mods |= GDK_SHIFT_MASK;
        if (capsLock)
            mods |= GDK_LOCK_MASK;
        if (altGr)
            mods |= GDK_MOD5_MASK; // the third level's shift
        guint keyval = 0;
        // Uses group 0, the same layout group in which KeycodeOfVirtualKey looked the key up.
        if (!gdk_keymap_translate_keyboard_state(keymap, guint(keycode), GdkModifierType(mods), 0,
                                                 &keyval, nullptr, nullptr, nullptr))
            return 0;
        if (const char32_t accent = DeadKeyAccent(keyval)) {
            c = accent;
            return -1;
        }
        c = char32_t(gdk_keyval_to_unicode(keyval));
        return c >= 0x20 && c != 0x7F ? 1 : 0;
    }

    INT_PTR RunColorDialog(ColorDialog& cd) override {
        if (Unattended())
            return IDCANCEL;
        wxColourData data;
        data.SetChooseFull((cd.m_dwFlags & CC_FULLOPEN) != 0);
        data.SetColour(
            wxColour(GetRValue(cd.m_Color), GetGValue(cd.m_Color), GetBValue(cd.m_Color)));
        for (int i = 0; i < 16; ++i)
            data.SetCustomColour(i, wxColour(GetRValue(cd.m_CustomColors[i]),
                                             GetGValue(cd.m_CustomColors[i]),
                                             GetBValue(cd.m_CustomColors[i])));
        wxWindow* owner =
            cd.m_pParent ? PeerFrame(cd.m_pParent->GetTopLevelParent()->m_hWnd) : nullptr;
        wxColourDialog dlg(owner, &data);
        const OpenModals::Entry listed(ChooserEntry("color", dlg));
        const ToolkitModalScope loop(dlg);
        if (dlg.ShowModal() != wxID_OK)
            return IDCANCEL;
        // Colours are written back only after OK, so cancelling leaves the caller's colour and
        // custom colours as they were.
        const wxColour c = dlg.GetColourData().GetColour();
        cd.SetCurrentColor(RGB(c.Red(), c.Green(), c.Blue()));
        for (int i = 0; i < 16; ++i) {
            const wxColour k = dlg.GetColourData().GetCustomColour(i);
            if (k.IsOk())
                cd.m_CustomColors[i] = RGB(k.Red(), k.Green(), k.Blue());
        }
        return IDOK;
    }

    INT_PTR RunFontDialog(FontDialog& fd) override {
        if (Unattended())
            return IDCANCEL;
        // Sizes travel as pixel heights at 96 DPI (points = pixels x 72 / 96).
        const LOGFONTW& lf = fd.m_lf;
        const int pixels = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        // Both conversions round to the nearest whole number: 13 pixels give (13 x 72 + 48) / 96 =
        // 10 points, and 10 points come back as (10 x 96 + 36) / 72 = 13 pixels. A height of 0
        // starts with 10 points.
        wxFont initial(wxFontInfo(pixels > 0 ? (pixels * 72 + 48) / 96 : 10)
                           .FaceName(wxString::FromUTF8(GetWideField(lf.lfFaceName)))
                           .Italic(lf.lfItalic != 0)
                           .Underlined(lf.lfUnderline != 0)
                           .Strikethrough(lf.lfStrikeOut != 0));
        if (lf.lfWeight > 0)
            initial.SetNumericWeight(lf.lfWeight);
        wxFontData data;
        data.SetInitialFont(initial);
        wxWindow* owner =
            fd.m_pParent ? PeerFrame(fd.m_pParent->GetTopLevelParent()->m_hWnd) : nullptr;
        wxFontDialog dlg(owner, data);
        const OpenModals::Entry listed(ChooserEntry("font", dlg));
        const ToolkitModalScope loop(dlg);
        if (dlg.ShowModal() != wxID_OK)
            return IDCANCEL;
        const wxFont f = dlg.GetFontData().GetChosenFont();
        // Starts from the caller's font, so fields the dialog does not offer keep their values.
        // The height is stored as a negative number, which in Win32 means character height.
        LOGFONTW out = fd.m_lf;
        out.lfHeight = -((f.GetPointSize() * 96 + 36) / 72);
        out.lfWeight = f.GetNumericWeight();
        out.lfItalic = f.GetStyle() == wxFONTSTYLE_ITALIC ? 1 : 0;
        out.lfUnderline = f.GetUnderlined() ? 1 : 0;
        out.lfStrikeOut = f.GetStrikethrough() ? 1 : 0;
        SetWideField(out.lfFaceName, f.GetFaceName().utf8_string());
        fd.SetCurrentFont(out);
        return IDOK;
    }

    bool ClipboardWrite(const std::vector<std::pair<std::string, std::string>>& entries) override {
        wxClipboardLocker lock;
        if (!lock)
            return false;
        // One composite carries all formats, so another program can choose among them. SetData
        // takes it over, together with its parts.
        auto* all = new wxDataObjectComposite;
        for (const auto& [name, bytes] : entries) {
            if (name == GetClipboardFormatName(CF_UNICODETEXT)) {
                all->Add(new wxTextDataObject(W(bytes)));
            } else if (name == GetClipboardFormatName(CF_DIB)) {
                // Bitmaps travel as the desktop's images, so other programs can paste them.
                gfx::Image image;
                // A block that cannot be read is left out while the other formats are still
                // offered. The same holds for file lists.
                if (!ParseDib(bytes, image))
                    continue;
                all->Add(new wxBitmapDataObject(wxBitmap(ToWxImage(image), 32)));
            } else if (name == GetClipboardFormatName(CF_HDROP)) {
                std::vector<std::string> paths;
                if (!ParseDropFiles(bytes, paths))
                    continue;
                auto* files = new wxFileDataObject;
                for (const auto& p : paths)
                    files->AddFile(W(p));
                all->Add(files);
            } else {
                // Any other format travels byte for byte under its own name, which is also the
                // name ClipboardRead asks for.
                auto* custom = new wxCustomDataObject(wxDataFormat(W(name)));
                custom->SetData(bytes.size(), bytes.data());
                all->Add(custom);
            }
        }
        return wxTheClipboard->SetData(all);
    }

    bool ClipboardRead(const std::string& format, std::string& bytes) override {
        wxClipboardLocker lock;
        if (!lock)
            return false;
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (format == GetClipboardFormatName(CF_UNICODETEXT)) {
            // The request belongs to Finish and the callback from here on and is not used again
            // after Finish returns.
            auto* request = new ClipboardRequest;
            gtk_clipboard_request_text(clipboard, OnClipboardText, request);
            return ClipboardRequest::Finish(request, "text", &bytes);
        }
        if (format == GetClipboardFormatName(CF_DIB)) {
            auto* request = new ClipboardRequest;
            gtk_clipboard_request_image(clipboard, OnClipboardImage, request);
            GdkPixbuf* pixbuf = nullptr;
            if (!ClipboardRequest::Finish(request, "image", nullptr, &pixbuf))
                return false;
            // The bitmap takes over the reference.
            const wxBitmap bitmap(pixbuf);
            if (!bitmap.IsOk())
                return false;
            const gfx::Image image = FromWxImage(bitmap.ConvertToImage());
            if (image.IsNull())
                return false;
            bytes = BuildDib(image);
            return true;
        }
        auto* request = new ClipboardRequest;
        gtk_clipboard_request_contents(clipboard, gdk_atom_intern(format.c_str(), FALSE),
                                       OnClipboardContents, request);
        std::string raw;
        if (!ClipboardRequest::Finish(request, format.c_str(), &raw))
            return false;
        if (format == GetClipboardFormatName(CF_HDROP)) {
            // Other programs put file lists as a text/uri-list: only its local files are taken.
            const std::vector<std::string> paths = PathsFromUriList(raw);
            if (paths.empty())
                return false;
            bytes = BuildDropFiles(paths);
            return true;
        }
        bytes = std::move(raw);
        return true;
    }

    bool ClipboardHas(const std::string& format) override {
        wxClipboardLocker lock;
        if (!lock)
            return false;
        // The owner is asked each time: the toolkit's cached list of targets is dropped only
        // when it has handled the desktop's owner change, which may still be queued behind the
        // key that pastes.
        auto* request = new ClipboardRequest;
        gtk_clipboard_request_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                       gdk_atom_intern_static_string("TARGETS"), OnClipboardTargets,
                                       request);
        std::vector<GdkAtom> targets;
        if (!ClipboardRequest::Finish(request, "targets", nullptr, nullptr, &targets))
            return false;
        auto has = [&](const char* name) {
            const GdkAtom atom = gdk_atom_intern(name, FALSE);
            return std::find(targets.begin(), targets.end(), atom) != targets.end();
        };
        // Text and pictures may be offered under many names, so GTK's own tests are used. Other
        // formats have to match by their exact name.
        if (format == GetClipboardFormatName(CF_UNICODETEXT))
            return gtk_targets_include_text(targets.data(), int(targets.size()));
        if (format == GetClipboardFormatName(CF_DIB))
            return gtk_targets_include_image(targets.data(), int(targets.size()), FALSE) ||
                   has("image/png");
        return has(format.c_str());
    }

    HRESULT DoDragDrop(DataObject& data, DropSource& source, DWORD allowed,
                       DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        // Files go to every program as a file list; windows of this process take the data object
        // itself (see WindowDrop).
        wxDataObjectComposite composite;
        std::string block;
        std::vector<std::string> paths;
        const bool hasFiles = data.GetBytes(CF_HDROP, block) && ParseDropFiles(block, paths);
        if (hasFiles) {
            auto* files = new wxFileDataObject;
            for (const auto& p : paths)
                files->AddFile(W(p));
            composite.Add(files, true);
        }
        auto* own = new wxCustomDataObject(OwnDragFormat());
        // The byte is a placeholder: a format without content would not be offered. WindowDrop
        // takes the real data through g_OwnDrag.
        own->SetData(1, "1");
        composite.Add(own, !hasFiles);
        App* app = App::Get();
        wxWindow* from = PeerWindow(app->GetCapture() ? app->GetCapture() : app->GetFocus());
        wxDropSource drag(composite, from);
        // Has to live for the whole of DoDragDrop, which blocks until the drag ends. During that
        // time the drop targets of this process find the data object through it.
        const OwnDrag running(data, allowed);
        const wxDragResult r = drag.DoDragDrop(
            (allowed & DROPEFFECT_MOVE) ? wxDrag_AllowMove | wxDrag_DefaultMove : wxDrag_CopyOnly);
        const DWORD chosen = r == wxDragCopy   ? DROPEFFECT_COPY
                             : r == wxDragMove ? DROPEFFECT_MOVE
                             : r == wxDragLink ? DROPEFFECT_LINK
                                               : DROPEFFECT_NONE;
        // The source is told once, with the final effect. While the drag runs, the toolkit shows
        // its own feedback.
        source.GiveFeedback(chosen);
        *effect = chosen;
        return chosen == DROPEFFECT_NONE ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
    }

    UINT TrackPopupMenu(Menu& menu, POINT screen, HWND owner) override {
        wxWindow* w = PeerWindow(owner);
        if (!w)
            return 0;
        std::function<wxMenu*(const Menu&)> build = [&](const Menu& m) {
            auto* out = new wxMenu;
            for (const auto& item : m.Items()) {
                if (item.flags & MF_SEPARATOR) {
                    out->AppendSeparator();
                } else if (item.sub) {
                    // Submenus are built by the same function, and the parent menu owns them.
                    // Deleting the outermost one therefore frees the whole tree.
                    out->AppendSubMenu(build(*item.sub), W(item.text));
                } else {
                    // The toolkit refuses ids from 0x7FFF up: items get mapped automatic ids.
                    const int id = ToolkitId(item.id);
                    // An item has either a check mark or a picture: checked ones are made as check
                    // items, and a picture is looked up for the others only, by the command's id.
                    wxMenuItem* mi = (item.flags & MF_CHECKED)
                                         ? out->AppendCheckItem(id, W(item.text))
                                         : out->Append(id, W(item.text));
                    if (item.flags & MF_CHECKED)
                        mi->Check(true);
                    else if (m.GetIconSize() > 0)
                        if (const Icon* icon = ImageManager::Global().GetImage(item.id, 32))
                            mi->SetBitmap(MenuPicture(*icon, m.GetIconSize()));
                    if (item.flags & (MF_GRAYED | MF_DISABLED))
                        mi->Enable(false);
                }
            }
            return out;
        };
        std::unique_ptr<wxMenu> popup(build(menu));
        POINT client = screen;
        ScreenToClient(owner, &client);
        const int chosen = w->GetPopupMenuSelectionFromUser(*popup, wxPoint(client.x, client.y));
        // The call above blocks until the menu closes. The toolkit's id is mapped back to the
        // command, and 0 means that nothing was chosen.
        return chosen == wxID_NONE ? 0 : CommandIdFromToolkit(chosen);
    }

    void OnIdle(wxIdleEvent& e) {
        App* app = App::Get();
        if (!app || app->GetBackend() != this)
            return e.Skip();
        if (g_DispatchHolds > 0)
            return e.Skip(); // the hold's end wakes the loop again
        // The count tells the App how many idle rounds have passed since the last messages,
        // starting at 0.
        const LONG count = m_IdleCount++;
        BOOL more = app->OnIdle(count);
        if (Dialog* modal = app->GetModal())
            more = app->ModalIdle(*modal, count) || more;
        // The App may ask for more idle time for up to 1000 rounds in a row. After that the loop
        // sleeps until something happens, so an idle handler that is never finished cannot keep
        // the processor busy.
        if (more && count < 1000)
            e.RequestMore();
        e.Skip();
    }

    bool m_MainLoopRunning = false;

private:
    std::map<TrayIcon*, GtkStatusIcon*> m_TrayIcons;
    void ApplyCursor() {
        wxStockCursor stock = wxCURSOR_ARROW;
        switch (m_Cursor) {
        case IDC_IBEAM:
            stock = wxCURSOR_IBEAM;
            break;
        case IDC_WAIT:
            stock = wxCURSOR_WAIT;
            break;
        case IDC_CROSS:
            stock = wxCURSOR_CROSS;
            break;
        case IDC_SIZENWSE:
            stock = wxCURSOR_SIZENWSE;
            break;
        case IDC_SIZENESW:
            stock = wxCURSOR_SIZENESW;
            break;
        case IDC_SIZEWE:
            stock = wxCURSOR_SIZEWE;
            break;
        case IDC_SIZENS:
            stock = wxCURSOR_SIZENS;
            break;
        case IDC_SIZEALL:
            stock = wxCURSOR_SIZING;
            break;
        case IDC_NO:
            stock = wxCURSOR_NO_ENTRY;
            break;
        case IDC_HAND:
            stock = wxCURSOR_HAND;
            break;
        default:
            // Ids without a stock shape, the arrow among them, are tried here first. If no cursor
            // can be made, the stock arrow set at the top is used.
            if (wxCursor made; MakeToolkitCursor(m_Cursor, made)) {
                wxSetCursor(made);
                return;
            }
            break;
        }
        wxSetCursor(wxCursor(stock));
    }

    std::atomic<bool> m_WakePending{false};
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
    CoreTimer m_Timer;
    // Points to loops on the stack of RunModalLoop, so an entry is valid only while that call runs
    // and is erased when it ends.
    std::map<Dialog*, wxGUIEventLoop*> m_Loops;
    HCURSOR m_Cursor = IDC_ARROW;
    bool m_CursorVisible = true;
    LONG m_IdleCount = 0;
};

class BackendApp : public wxApp {
public:
    // Replaces the toolkit's own start-up, which would read the command line. The program handles
    // its arguments itself.
    bool OnInit() override { return true; }
};

// Set only if no App existed when Initialize ran. Shutdown therefore destroys just the App made
// here, and g_StartedWx does the same for the toolkit.
std::unique_ptr<App> g_OwnApp;
bool g_StartedWx = false;
wxGUIEventLoop* g_TestLoop = nullptr;

// A wx assertion under an unattended display would open a modal dialog and hang the run: log it and
// stop.
void AssertHandler(const wxString& file, int line, const wxString& func, const wxString& cond,
                   const wxString& msg) {
    const std::string text =
        "toolkit assertion failed: " + U(cond) + (msg.empty() ? "" : ": " + U(msg));
    qc::log::WriteText(qc::log::Fatal, U(file).c_str(), line, U(func).c_str(), text);
    std::fprintf(stderr, "%s (%s:%d, %s)\n", text.c_str(), U(file).c_str(), line, U(func).c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace

// Null for an unknown window and for a hollow one, so callers have to test the result. PeerFrame
// is null for child windows too.
wxWindow* PeerWindow(HWND h) {
    WindowData* d = FindWindowData(h);
    return d && d->peer ? static_cast<WxPeer*>(d->peer.get())->win : nullptr;
}

wxWindow* PeerFrame(HWND h) {
    WindowData* d = FindWindowData(h);
    return d && d->peer ? static_cast<WxPeer*>(d->peer.get())->frame : nullptr;
}

bool Initialize() {
    wxSetAssertHandler(AssertHandler);
    if (!wxTheApp) {
        const char* display = std::getenv("DISPLAY");
        // Checked before the toolkit starts, so that a missing display gives a log line and false
        // instead of a failure inside GTK.
        if (!display || !*display) {
            QC_LOG_ERROR("no display: the window backend cannot start");
            return false;
        }
        // Pointer warping and screen reads need X11, also under a Wayland desktop (through
        // XWayland).
        setenv("GDK_BACKEND", "x11", 1);
        wxApp::SetInstance(new BackendApp);
        // Static, because the toolkit keeps pointers to the arguments for as long as it runs.
        static int argc = 1;
        static char name[] = "quillcut";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
            QC_LOG_ERROR("the toolkit did not start");
            return false;
        }
        g_StartedWx = true;
        // Without a running main loop (tests), an active loop object lets nested loops and yields
        // work.
        g_TestLoop = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(g_TestLoop);
    }
    wxSetAssertHandler(AssertHandler);
    // The program's windows come and go, and closing the last one must not end the loop. It ends
    // by a quit request seen in Wake.
    wxTheApp->SetExitOnFrameDelete(false);
    static InputGate* gate = nullptr;
    // The filter list belongs to the whole process, so the gate is added once, however often
    // Initialize and Shutdown are called.
    if (!gate) {
        gate = new InputGate;
        wxEvtHandler::AddFilter(gate);
    }
    // Bitmaps on the desktop's clipboard travel as PNG.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    RegisterControlClasses();
    if (!App::Get())
        g_OwnApp = std::make_unique<App>();
    if (!g_Backend) {
        g_Backend = new Backend;
        wxTheApp->Bind(wxEVT_IDLE, [](wxIdleEvent& e) {
            // The handler reads the global and holds no pointer of its own, because the toolkit's
            // application object can outlive the backend that Shutdown deletes.
            if (g_Backend)
                g_Backend->OnIdle(e);
            else
                e.Skip();
        });
    }
    App::Get()->SetBackend(g_Backend);
    InstallSvgRasterizer();
    if (GdkDisplay* display = gdk_display_get_default())
        SetCursorSize(int(gdk_display_get_default_cursor_size(display)));
    const wxSize ppi = wxGetDisplayPPI();
    if (ppi.x > 0)
        wk::SetDpi(DpiValue{ppi.x, ppi.y});
    const wxSize screen = wxGetDisplaySize();
    if (screen.x > 0 && screen.y > 0)
        SetScreenSize(SIZE{screen.x, screen.y});
    return true;
}

void Shutdown() {
    for (HWND h : WindowRegistry::Get().TopLevel())
        DestroyWindow(h);
    // Destroying a window only schedules its widgets for destruction. The queue is run here, while
    // the backend and the toolkit still exist.
    ProcessPending();
    // An App made elsewhere lives on after this, so it must not keep a pointer to the backend
    // deleted below.
    if (App::Get() && App::Get()->GetBackend() == g_Backend)
        App::Get()->SetBackend(nullptr);
    g_OwnApp.reset();
    if (g_Backend) {
        delete g_Backend;
        g_Backend = nullptr;
    }
    if (g_StartedWx) {
        // The loop object is taken out of service before it is deleted, and both happen before the
        // toolkit's cleanup.
        wxEventLoopBase::SetActive(nullptr);
        delete g_TestLoop;
        g_TestLoop = nullptr;
        wxEntryCleanup();
        g_StartedWx = false;
    }
}

int RunMainLoop() {
    if (!g_Backend)
        return -1;
    g_Backend->m_MainLoopRunning = true;
    // The loop object kept for runs without a main loop steps back, since MainLoop makes and
    // activates its own.
    wxEventLoopBase::SetActive(nullptr);
    const int r = wxTheApp->MainLoop();
    g_Backend->m_MainLoopRunning = false;
    // The loop's own result stands unless a quit request carries an exit code.
    int code = r;
    App::Get()->QuitRequested(&code);
    return code;
}

void ProcessPending() {
    if (!wxTheApp)
        return;
    App* app = App::Get();
    // Handling one queue can fill another, so rounds repeat until one finds all three empty. The
    // limit of 20 ends the call even if messages keep posting new ones.
    for (int round = 0; round < 20; ++round) {
        bool any = false;
        while (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
            any = true;
        }
        if (wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            any = true;
        }
        if (app && app->PumpAll() > 0)
            any = true;
        // Runs in each round, also in the last one: deferred deletions of windows are carried out
        // in the toolkit's idle time.
        wxTheApp->ProcessIdle();
        if (!any)
            break;
    }
}

bool DropFilesOnPeer(HWND h, POINT client, const std::vector<std::string>& paths) {
    wxWindow* win = PeerWindow(h);
    wxArrayString names;
    for (const std::string& p : paths)
        names.Add(W(p));
    // Takes the same way as a drop from the desktop, for either kind of drop target. A window
    // without one gives false.
    if (auto* target = win ? dynamic_cast<WindowDrop*>(win->GetDropTarget()) : nullptr)
        return target->DropFiles(client.x, client.y, names);
    auto* target = win ? dynamic_cast<wxFileDropTarget*>(win->GetDropTarget()) : nullptr;
    if (!target)
        return false;
    return target->OnDropFiles(client.x, client.y, names);
}

bool CaptureWindowPng(HWND h, const std::string& path) {
    wxWindow* frame = PeerFrame(h);
    if (!frame)
        return false;
    // The pixels are read from the screen, so the window has to be on top and its pending repaints
    // done before they are taken.
    frame->Raise();
    frame->Update();
    ProcessPending();
    GdkWindow* gdk = gtk_widget_get_window(frame->GetHandle());
    if (!gdk)
        return false;
    // The picture covers the frame's GDK window, whose origin is its upper left pixel; the title
    // bar that the window manager draws is not in it.
    const int w = gdk_window_get_width(gdk), hgt = gdk_window_get_height(gdk);
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk, 0, 0, w, hgt);
    if (!pixels) {
        QC_LOG_ERROR("window %u could not be read from the screen", h);
        return false;
    }
    GError* error = nullptr;
    const bool ok = gdk_pixbuf_save(pixels, path.c_str(), "png", &error, nullptr);
    if (!ok) {
        QC_LOG_ERROR("\"%s\" not written: %s", path.c_str(),
                     error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
    }
    g_object_unref(pixels);
    return ok;
}

bool PressSpinArrow(HWND upDown, bool up) {
    auto* arrows = dynamic_cast<UpDownArrows*>(PeerWindow(upDown));
    if (!arrows)
        return false;
    arrows->Step(up);
    return true;
}

// What the widget itself holds, which can be compared with the layer's text to see whether a sync
// arrived. Empty for widgets other than edits and labels.
std::string WidgetText(HWND h) {
    wxWindow* w = PeerWindow(h);
    if (auto* text = dynamic_cast<wxTextCtrl*>(w))
        return U(text->GetValue());
    if (auto* label = dynamic_cast<wxStaticText*>(w))
        return U(label->GetLabel());
    return {};
}

bool TypeIntoWidget(HWND h, const std::u32string& chars) {
    wxWindow* w = PeerWindow(h);
    if (!w)
        return false;
    for (char32_t c : chars) {
        // These events carry no raw key code, so for a drawn window the key's own character is 0.
        // Printable characters therefore arrive as an input method's commit, WM_IME_CHAR, and
        // control characters as WM_CHAR.
        wxKeyEvent key(wxEVT_CHAR);
        key.m_uniChar = wxChar(c);
        key.m_keyCode = int(c);
        key.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(key);
    }
    return true;
}

int WidgetCaret(HWND h) {
    auto* text = dynamic_cast<wxTextCtrl*>(PeerWindow(h));
    // Counted in characters as the toolkit does, not in the layer's bytes; -1 for a window that is
    // not an edit.
    return text ? int(text->GetInsertionPoint()) : -1;
}

bool WheelOnWidget(HWND h, int delta) {
    wxWindow* w = PeerWindow(h);
    if (!w)
        return false;
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = delta;
    // With steps of 120 the handler in BindInput passes delta on unchanged as a multiple of
    // WHEEL_DELTA.
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.m_x = 4, wheel.m_y = 4;
    wheel.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(wheel);
    return true;
}

bool WidgetScreenRect(HWND h, RECT* screen, bool* isTextEntry) {
    wxWindow* w = PeerWindow(h);
    if (!w || !screen)
        return false;
    const wxRect r = w->GetScreenRect();
    *screen = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    if (isTextEntry)
        *isTextEntry = dynamic_cast<wxTextCtrl*>(w) != nullptr;
    return true;
}

void* NativeWindow(HWND h) {
    return PeerWindow(h);
}

int ToolkitId(UINT commandId) {
    auto it = g_ToToolkit.find(commandId);
    if (it != g_ToToolkit.end())
        return it->second;
    // Reserved from the toolkit's range for automatic ids, so a command cannot collide with
    // another control. Asking again for the same command gives the id stored here.
    const int id = wxWindow::NewControlId();
    g_ToToolkit[commandId] = id;
    g_FromToolkit[id] = commandId;
    return id;
}

UINT CommandIdFromToolkit(int toolkitId) {
    auto it = g_FromToolkit.find(toolkitId);
    // An id that was not handed out by ToolkitId gives 0, which the popup menu's caller reads as
    // "nothing chosen".
    return it == g_FromToolkit.end() ? 0 : it->second;
}

OwnDrag::OwnDrag(DataObject& data, DWORD allowed)
    : m_pPrevious(g_OwnDrag), m_dwPreviousAllowed(g_OwnDragAllowed) {
    // The object is borrowed, so it has to outlive this guard. The former values are kept in
    // members and put back at the end, which lets one drag be nested in another.
    g_OwnDrag = &data;
    g_OwnDragAllowed = allowed;
}

OwnDrag::~OwnDrag() {
    g_OwnDrag = m_pPrevious;
    g_OwnDragAllowed = m_dwPreviousAllowed;
}

} // namespace wk::wxb

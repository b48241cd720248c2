// The ribbon window in the toolkit: a strip with the application button, the quick-access bar and
// the tab-row controls, above a wxRibbonBar whose pages and panels show the model's tabs and
// groups. Buttons sit in wxRibbonButtonBars; combo boxes, edit boxes,
// labels, check boxes, progress bars, sliders and hyperlinks are native children of their panel.

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/weakref.h>

#include <map>
#include <mutex>
#include <set>

#include "platform/gfx/TextRender.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/Theme.h"
#include "platform/window/wx/WxBackend.h"
#include "platform/window/wx/WxPeers.h"

namespace wk::wxb {
namespace {

// The length is passed along, so the text need not end at the first zero byte. Bytes that are not
// valid UTF-8 give an empty string.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.data(), s.size());
}
// The buffer is held in a local because its bytes must stay alive until they are copied into the
// result.
std::string U(const wxString& s) {
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// A caption without its access-key marks.
wxString Plain(const std::string& caption) {
    return W(gfx::StripPrefix(caption));
}

// A control's tool tip as its command bars compose it.
wxString Tip(const BarControl& c) {
    // A control outside a bar, or in a bar without command bars, falls back to its own tip text.
    const CommandBars* bars = c.GetParent() ? c.GetParent()->GetCommandBars() : nullptr;
    return W(bars ? bars->ToolTipText(c) : c.GetTooltip());
}

// These kinds go into a wxRibbonButtonBar; BuildGroup hands the others to NativeControl. Signature
// uses the same test to decide whose captions count. A kind added here must therefore also suit
// the button kinds chosen in BuildGroup.
bool IsButtonKind(int type) {
    switch (type) {
    case ControlButton:
    case ControlPopup:
    case ControlButtonPopup:
    case ControlSplitButtonPopup:
    case ControlGallery:
    case ControlLogo:
    case ControlCustom:
        return true;
    default:
        return false;
    }
}

// Logs once per command that its button shows the lettered stand-in.
void NoteLetteredTile(const BarControl& c) {
    // Both statics last for the whole run, so rebuilding the ribbon does not repeat a warning. The
    // key is the icon id: two controls that share one get a single line.
    static std::mutex mutex;
    static std::set<UINT> noted;
    {
        // The lock covers only the set and is released before the log is written.
        std::lock_guard lock(mutex);
        if (!noted.insert(c.GetIconId()).second)
            return;
    }
    QC_LOG_WARNING("No picture for command %u (%s): a lettered tile is drawn", c.GetIconId(),
                   gfx::StripPrefix(c.GetCaption()).c_str());
}

wxColour Colour(COLORREF v) {
    return wxColour(GetRValue(v), GetGValue(v), GetBValue(v));
}

// A colour moved towards another by a fraction.
wxColour Mix(const wxColour& a, const wxColour& b, double t) {
    // Adding 0.5 rounds to the nearest step and the clamp keeps the result in a byte. From 0
    // towards 255 by 0.55 gives 140.75, cut to 140.
    auto m = [t](int x, int y) {
        return (unsigned char)std::clamp(int(x + (y - x) * t + 0.5), 0, 255);
    };
    return wxColour(m(a.Red(), b.Red()), m(a.Green(), b.Green()), m(a.Blue(), b.Blue()));
}

bool IsDark(const wxColour& c) {
    // The weights add up to 1000, so the limit is a brightness of 128 out of 255. Pure green
    // scores 149685 and counts as light, pure red scores 76245 and counts as dark.
    return c.Red() * 299 + c.Green() * 587 + c.Blue() * 114 < 128000;
}

// The ribbon's colours: the background and text of the current interface style, the same ones
// the panes take, so that a dark style gives a dark ribbon and a light one a light ribbon.
struct RibbonColours {
    // face fills the strip and the tab row, edge draws borders and hovered tabs, and hover fills
    // the button under the mouse.
    wxColour back, text, disabled, face, edge, hover;
};

// Reads the theme afresh at each call and keeps nothing. Widgets store the colours they were
// given, so a theme change reaches them only through a rebuild, which the theme revision in
// Signature brings about.
RibbonColours CurrentColours() {
    const Theme& theme = Theme::Get();
    RibbonColours c;
    c.back = Colour(theme.GetColor(ThemeColor::Window));
    c.text = Colour(theme.GetColor(ThemeColor::WindowText));
    // A disabled label sits halfway between the text and the background: plainly lighter than
    // the text on a light style and darker on a dark one.
    c.disabled = Mix(c.text, c.back, 0.55);
    // The strip and the borders must stand out from the background, so they move towards white on
    // a dark style and towards black on a light one. A white background gives a face of 240 and an
    // edge of 199 in each channel.
    const wxColour toward = IsDark(c.back) ? *wxWHITE : *wxBLACK;
    c.face = Mix(c.back, toward, 0.06);
    c.edge = Mix(c.back, toward, 0.22);
    c.hover = Mix(c.back, Colour(theme.GetColor(ThemeColor::Highlight)), 0.35);
    return c;
}

void ApplyColours(wxRibbonArtProvider* art, const RibbonColours& c) {
    if (!art)
        return;
    // The scheme recomputes the provider's whole palette from three colours, so it has to come
    // first; after the single settings below it would overwrite them.
    art->SetColourScheme(c.back, Colour(Theme::Get().GetColor(ThemeColor::Highlight)), c.text);
    // Top, bottom and gradient ends all get the same colour, which turns the provider's gradients
    // into flat areas.
    for (int id :
         {wxRIBBON_ART_PAGE_BACKGROUND_TOP_COLOUR, wxRIBBON_ART_PAGE_BACKGROUND_TOP_GRADIENT_COLOUR,
          wxRIBBON_ART_PAGE_BACKGROUND_COLOUR, wxRIBBON_ART_PAGE_BACKGROUND_GRADIENT_COLOUR,
          wxRIBBON_ART_PAGE_HOVER_BACKGROUND_TOP_COLOUR,
          wxRIBBON_ART_PAGE_HOVER_BACKGROUND_TOP_GRADIENT_COLOUR,
          wxRIBBON_ART_PAGE_HOVER_BACKGROUND_COLOUR,
          wxRIBBON_ART_PAGE_HOVER_BACKGROUND_GRADIENT_COLOUR,
          wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_TOP_COLOUR,
          wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_TOP_GRADIENT_COLOUR,
          wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_COLOUR,
          wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_GRADIENT_COLOUR,
          wxRIBBON_ART_PANEL_ACTIVE_BACKGROUND_TOP_COLOUR,
          wxRIBBON_ART_PANEL_ACTIVE_BACKGROUND_TOP_GRADIENT_COLOUR,
          wxRIBBON_ART_PANEL_ACTIVE_BACKGROUND_COLOUR,
          wxRIBBON_ART_PANEL_ACTIVE_BACKGROUND_GRADIENT_COLOUR})
        art->SetColour(id, c.back);
    for (int id :
         {wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR, wxRIBBON_ART_TAB_CTRL_BACKGROUND_GRADIENT_COLOUR,
          wxRIBBON_ART_PANEL_LABEL_BACKGROUND_COLOUR,
          wxRIBBON_ART_PANEL_LABEL_BACKGROUND_GRADIENT_COLOUR})
        art->SetColour(id, c.face);
    // A hovered tab takes the stronger edge colour, so that it differs from both the tab row and
    // the active tab.
    for (int id : {wxRIBBON_ART_TAB_HOVER_BACKGROUND_TOP_COLOUR,
                   wxRIBBON_ART_TAB_HOVER_BACKGROUND_TOP_GRADIENT_COLOUR,
                   wxRIBBON_ART_TAB_HOVER_BACKGROUND_COLOUR,
                   wxRIBBON_ART_TAB_HOVER_BACKGROUND_GRADIENT_COLOUR,
                   wxRIBBON_ART_PANEL_HOVER_LABEL_BACKGROUND_COLOUR,
                   wxRIBBON_ART_PANEL_HOVER_LABEL_BACKGROUND_GRADIENT_COLOUR})
        art->SetColour(id, c.edge);
    for (int id :
         {wxRIBBON_ART_PAGE_BORDER_COLOUR, wxRIBBON_ART_PANEL_BORDER_COLOUR,
          wxRIBBON_ART_PANEL_BORDER_GRADIENT_COLOUR, wxRIBBON_ART_TAB_BORDER_COLOUR,
          wxRIBBON_ART_TAB_SEPARATOR_COLOUR, wxRIBBON_ART_TAB_SEPARATOR_GRADIENT_COLOUR,
          wxRIBBON_ART_PANEL_HOVER_BORDER_COLOUR, wxRIBBON_ART_PANEL_HOVER_BORDER_GRADIENT_COLOUR})
        art->SetColour(id, c.edge);
    // Each label and button face that can lie on the colours set above needs the style's text
    // colour, or it would vanish on a dark style.
    for (int id : {wxRIBBON_ART_TAB_LABEL_COLOUR, wxRIBBON_ART_TAB_ACTIVE_LABEL_COLOUR,
                   wxRIBBON_ART_TAB_HOVER_LABEL_COLOUR, wxRIBBON_ART_PANEL_LABEL_COLOUR,
                   wxRIBBON_ART_PANEL_HOVER_LABEL_COLOUR, wxRIBBON_ART_PANEL_MINIMISED_LABEL_COLOUR,
                   wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR, wxRIBBON_ART_PANEL_BUTTON_FACE_COLOUR,
                   wxRIBBON_ART_PAGE_TOGGLE_FACE_COLOUR})
        art->SetColour(id, c.text);
    art->SetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_DISABLED_COLOUR, c.disabled);
    for (int id : {wxRIBBON_ART_BUTTON_BAR_HOVER_BACKGROUND_TOP_COLOUR,
                   wxRIBBON_ART_BUTTON_BAR_HOVER_BACKGROUND_TOP_GRADIENT_COLOUR,
                   wxRIBBON_ART_BUTTON_BAR_HOVER_BACKGROUND_COLOUR,
                   wxRIBBON_ART_BUTTON_BAR_HOVER_BACKGROUND_GRADIENT_COLOUR})
        art->SetColour(id, c.hover);
}

// A button's picture as a disabled command shows it: grey, and faded towards the background.
wxBitmap DisabledPicture(const wxBitmap& picture) {
    // A bitmap that is not valid cannot be converted to an image, so it goes back unchanged.
    if (!picture.IsOk())
        return picture;
    wxImage image = picture.ConvertToImage();
    // A picture without transparency gets an opaque alpha plane first, because the fading below
    // reads and writes alpha for each pixel.
    if (!image.HasAlpha())
        image.InitAlpha();
    // Taken once before the loops, since each call of CurrentColours works out the whole set
    // again.
    const wxColour back = CurrentColours().back;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // The same brightness weights as in IsDark, divided back to the range 0 to 255.
            const int grey = (image.GetRed(x, y) * 299 + image.GetGreen(x, y) * 587 +
                              image.GetBlue(x, y) * 114) /
                             1000;
            const wxColour g = Mix(wxColour(grey, grey, grey), back, 0.35);
            image.SetRGB(x, y, g.Red(), g.Green(), g.Blue());
            // Transparent pixels stay transparent and opaque ones drop to 45 percent: 255 becomes
            // 114.
            image.SetAlpha(x, y, (unsigned char)(image.GetAlpha(x, y) * 45 / 100));
        }
    return wxBitmap(image);
}

// The picture of a control: the image manager's icon of its id, else a plain tile with the
// caption's first letter (the toolkit draws no button without a picture).
wxBitmap Picture(const BarControl& c, int size) {
    // Tries the wanted size first, then 32. An icon found only at 32 is scaled down further on, so
    // a 16-pixel request still gets its own picture instead of a letter.
    const Icon* icon = ImageManager::Global().GetImage(c.GetIconId(), size);
    if (!icon)
        icon = ImageManager::Global().GetImage(c.GetIconId(), 32); // vector icons come at 32
    if (icon) {
        gfx::Image image = icon->Render(ImageNormal);
        // An icon that renders to nothing falls through to the lettered tile, just like a missing
        // one.
        if (image.Width() > 0 && image.Height() > 0) {
            wxImage out(image.Width(), image.Height());
            out.InitAlpha();
            for (int y = 0; y < image.Height(); ++y) {
                const std::uint8_t* row = image.Row(y);
                for (int x = 0; x < image.Width(); ++x) {
                    // The rendered row holds blue, green, red, alpha; SetRGB wants red first,
                    // hence the falling indexes.
                    out.SetRGB(x, y, row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                    out.SetAlpha(x, y, row[4 * x + 3]);
                }
            }
            if (out.GetWidth() != size)
                out.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
            // A colour button's current colour as a bar along the picture's foot.
            if (const auto* color = dynamic_cast<const PopupColorControl*>(&c);
                color && icon->IsVectorIcon()) {
                // The bar is painted after the scaling, so its rectangle is in pixels of the final
                // size and its edges stay sharp. The colour is part of the picture from here on,
                // which is why Signature includes it.
                const RECT bar = PopupColorControl::ColorBarRect(size >= 32, size);
                const COLORREF v = color->GetColor();
                // The rectangle is cut to the picture, since SetRGB must not be given a point
                // outside the image. Its right and bottom edges are not part of it.
                for (int y = std::max<int>(0, bar.top); y < std::min<int>(size, bar.bottom); ++y)
                    for (int x = std::max<int>(0, bar.left); x < std::min<int>(size, bar.right);
                         ++x) {
                        out.SetRGB(x, y, GetRValue(v), GetGValue(v), GetBValue(v));
                        // The bar is made opaque even where the icon was transparent.
                        out.SetAlpha(x, y, 255);
                    }
            }
            return wxBitmap(out);
        }
    }
    NoteLetteredTile(c);
    wxBitmap bmp(size, size, 32);
    bmp.UseAlpha();
    {
        // The device context lives in its own block: the bitmap stays selected into it until it is
        // destroyed, and must be released before it is returned.
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxTRANSPARENT_BRUSH);
        dc.Clear();
        // The product wraps around as an unsigned number, so a command gets the same colour each
        // time. Three of its bytes give red from 70 to 189, green from 90 to 189 and blue from 120
        // to 219, none so bright that the white letter is lost.
        const unsigned hue = c.GetID() * 2654435761u;
        dc.SetBrush(wxBrush(
            wxColour(70 + (hue >> 24) % 120, 90 + (hue >> 16) % 100, 120 + (hue >> 8) % 100)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 6.0);
        const wxString caption = Plain(c.GetCaption());
        // A control without a caption keeps a plain coloured tile.
        if (!caption.empty()) {
            wxFont font(wxFontInfo(size * 0.42).Bold());
            dc.SetFont(font);
            dc.SetTextForeground(*wxWHITE);
            const wxString letter = caption.Left(1).Upper();
            const wxSize extent = dc.GetTextExtent(letter);
            // Centred by the measured size of the letter: in a 32-pixel tile a letter 12 wide
            // starts at x = 10.
            dc.DrawText(letter, (size - extent.x) / 2, (size - extent.y) / 2);
        }
    }
    return bmp;
}

// Shows the ribbon model of one window and sends what the user does back to it. RequestSync defers
// to Sync, which compares a signature of the model with the last one, rebuilds every child window
// when it differs, and then lets ApplyStates bring over enabled, checked, text and selection
// states. Handlers and maps keep plain BarControl pointers, so the controls must stay alive as
// long as the widgets built for them.
class RibbonWidget : public wxPanel {
public:
    RibbonWidget(HWND h, wxWindow* parent, const wxPoint& pos, const wxSize& size)
        : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE), m_h(h) {
        SetName("QcRibbonBar");
        // The sizer stays for the widget's whole life; Rebuild empties it and adds the strip and
        // the ribbon bar again.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        SetSizer(sizer);
    }

    // Coalesces requests: the toolkit may be inside one of the ribbon's own events.
    void RequestSync() {
        // Ten requests before the toolkit gets round to the callback lead to one Sync.
        if (m_SyncPending)
            return;
        m_SyncPending = true;
        // The widget can be destroyed while the callback waits, and the weak reference then turns
        // null, so nothing is called on it.
        wxWeakRef<RibbonWidget> self(this);
        wxTheApp->CallAfter([self] {
            if (self) {
                // Cleared before Sync runs, so that a request made during Sync queues another pass
                // and is not lost.
                self->m_SyncPending = false;
                self->Sync();
            }
        });
    }

    void Sync() {
        // Without the window's state or its ribbon nothing is built and m_Bar stays as it was,
        // null on a fresh widget; the other methods test for that.
        auto* s = GetControlState<RibbonWindowState>(m_h);
        if (!s || !s->ribbon)
            return;
        // The hook is set only while it is empty. It holds a weak reference because the state may
        // outlive the widget; after that it returns false, as it does for a drop-down that needs
        // no drawn popup.
        if (!s->showDropDown) {
            wxWeakRef<RibbonWidget> self(this);
            s->showDropDown = [self](BarControl* c) {
                return self && self->ShowDrawnDropDown(c, nullptr);
            };
        }
        RibbonBar& ribbon = *s->ribbon;
        // Comparing one string decides between a full rebuild, which destroys each child window,
        // and the cheap state pass alone.
        const std::string signature = Signature(ribbon);
        if (signature != m_Signature || !m_Bar) {
            m_Signature = signature;
            Rebuild(ribbon);
        }
        // Runs after a rebuild too: new buttons start in the toolkit's default state and get the
        // model's state here.
        ApplyStates(ribbon);
    }

    // The width the widest tab's groups need side by side (and the tab row's), built now.
    int IdealWidth() {
        // Calls Sync directly instead of RequestSync, because the caller needs a number now. For
        // that reason it must not be called from within an event of the ribbon's own children.
        Sync();
        if (!m_Bar)
            return 0;
        int widest = m_Strip ? m_Strip->GetBestSize().x : 0;
        for (size_t i = 0; i < m_Bar->GetPageCount(); ++i) {
            wxRibbonPage* page = m_Bar->GetPage(int(i));
            // Adds 4 for each panel and 16 for the page: panels of 100 and 60 give 104 + 64 + 16 =
            // 184. Pages of hidden tabs are measured too, so showing one later does not need more
            // room.
            int width = 0;
            for (wxWindow* child : page->GetChildren())
                if (auto* panel = dynamic_cast<wxRibbonPanel*>(child))
                    width += panel->GetBestSize().x + 4;
            widest = std::max(widest, width + 16);
        }
        return widest;
    }

private:
    // Writes down what the built widgets depend on: order, ids, kinds, visibility, styles and some
    // captions. Enabled and checked states are left out on purpose, because ApplyStates changes
    // them in place and a rebuild for them would be wasteful. Whatever else gets fixed at build
    // time must be added here, or a change of it will not show.
    static std::string Signature(RibbonBar& ribbon) {
        std::string sig;
        auto bar = [&](const CommandBar& b) {
            for (int i = 0; i < b.GetControlCount(); ++i) {
                const BarControl* c = b.GetControl(i);
                // A visible button with id 100, type 1 and style 2, captioned Open, adds
                // "100:1v2Open;".
                sig += std::to_string(c->GetID()) + ":" + std::to_string(c->GetType()) +
                       (c->IsVisible() ? "v" : "h") + std::to_string(c->GetStyle());
                // Label captions are missing here because ApplyStates sets them in place; the
                // captions of these kinds are given to the toolkit only at build time.
                if (IsButtonKind(c->GetType()) || c->GetType() == ControlCheckBox ||
                    c->GetType() == ControlHyperlink)
                    sig += c->GetCaption();
                // The items are copied into the combo box when it is made, so a changed count
                // calls for a new one.
                if (c->GetType() == ControlComboBox)
                    sig += "#" + std::to_string(c->GetCount());
                // The colour bar is painted into the button's picture, so a new colour needs a new
                // picture.
                if (const auto* color = dynamic_cast<const PopupColorControl*>(c))
                    sig += "c" + std::to_string(color->GetColor());
                sig += ";";
            }
            sig += "|";
        };
        // Colours are handed out while building, so a new theme revision must force a rebuild even
        // if the controls are the same.
        sig += "R" + std::to_string(Theme::Get().GetRevision()) + ";";
        bar(ribbon);
        bar(ribbon.GetQuickAccessControls());
        // The application button is not among the bar's controls walked above as far as this code
        // relies on, so its caption and icon are added separately, with a dash when there is none.
        sig += ribbon.GetSystemButton() ? ribbon.GetSystemButton()->GetCaption() + "@" +
                                              std::to_string(ribbon.GetSystemButton()->GetIconId())
                                        : "-";
        for (int t = 0; t < ribbon.GetTabCount(); ++t) {
            const RibbonTab* tab = ribbon.GetTab(t);
            sig += "T" + tab->GetCaption() + (tab->IsVisible() ? "v" : "h");
            // Hidden groups are listed with an h, so that showing one changes the string and gets
            // its panel built.
            for (int g = 0; g < tab->GetGroupCount(); ++g) {
                const RibbonGroup* group = tab->GetGroup(g);
                sig += "G" + group->GetCaption() + (group->IsVisible() ? "v" : "h");
                bar(*group);
            }
        }
        return sig;
    }

    // The common end of button clicks. Null is allowed, because ControlOf may find no control.
    void Command(BarControl* c) {
        if (!c)
            return;
        // The main part of a split button issues its own command and only its arrow opens the
        // list, so that kind is excepted. Other popup kinds and galleries open their drop-down.
        const bool dropsDown =
            (IsPopupType(c->GetType()) && c->GetType() != ControlSplitButtonPopup) ||
            c->GetType() == ControlGallery;
        // A control of a dropping kind without a command bar has nothing to open and is sent as a
        // plain command.
        if (dropsDown && c->GetCommandBar()) {
            ShowDropDown(c, nullptr);
            return;
        }
        user::RibbonCommand(m_h, c);
    }

    // Where a control's drop-down opens on the screen: below the control where it is shown,
    // else below the given window (or the ribbon).
    wxPoint DropDownPoint(BarControl* c, wxWindow* under) {
        // Buttons come first, then native controls, then the strip. A control on a page that is
        // not showing fails the test for being on screen, so its stale position is not used.
        for (const Item& item : m_Items)
            if (item.control == c && item.bar->IsShownOnScreen()) {
                const wxRect r = item.bar->GetItemRect(item.id);
                // An empty rectangle means the bar has no place for the button in its present
                // layout, and the search goes on.
                if (!r.IsEmpty())
                    return item.bar->ClientToScreen(r.GetBottomLeft());
            }
        for (auto* controls : {&m_Natives, &m_StripControls})
            if (auto it = controls->find(c); it != controls->end() && it->second->IsShownOnScreen())
                return it->second->ClientToScreen(wxPoint(0, it->second->GetSize().y));
        // The last resort is the lower left corner of the given window, or of the whole ribbon
        // when none was given.
        wxWindow* anchor = under ? under : static_cast<wxWindow*>(this);
        return anchor->ClientToScreen(wxPoint(0, anchor->GetSize().y));
    }

    // A drop-down holding galleries, sliders or labels, drawn by the window layer.
    bool ShowDrawnDropDown(BarControl* c, wxWindow* under) {
        // Returns false when the list can be an ordinary toolkit menu, which lets ShowDropDown
        // carry on with one. True means that a popup has really been opened.
        CommandBar* popup = c ? c->GetCommandBar() : nullptr;
        if (!popup || !PopupBar::NeedsDrawnPopup(*popup))
            return false;
        const wxPoint at = DropDownPoint(c, under);
        return PopupBar::Open(*c, POINT{at.x, at.y}, NotifyTargetOf(m_h)) != nullptr;
    }

    // Shows a control's drop-down under the window it is drawn in; the chosen command goes to
    // the owner.
    void ShowDropDown(BarControl* c, wxWindow* under) {
        // Tries the drawn popup first and falls back to a toolkit menu. The menu path waits in
        // TrackPopupMenu for the choice, while the drawn popup gets the notify target and reports
        // by itself.
        CommandBar* popup = c ? c->GetCommandBar() : nullptr;
        App* app = App::Get();
        if (!popup || !app || !app->GetBackend())
            return;
        auto* state = GetControlState<RibbonWindowState>(m_h);
        // The application button skips the drawn popup whatever its list holds, because its menu
        // must also carry the bottom buttons added below. Without a state the control cannot be
        // recognised as that button and the drawn popup is tried.
        if ((!state || !state->ribbon || c != state->ribbon->GetSystemButton()) &&
            ShowDrawnDropDown(c, under))
            return;
        Menu menu = popup->ToMenu();
        // The application menu's bottom buttons follow its list (the toolkit's menus have no
        // button row); its items show pictures of the drop-down's icon size.
        auto* s = GetControlState<RibbonWindowState>(m_h);
        if (s && s->ribbon && c == s->ribbon->GetSystemButton()) {
            menu.SetIconSize(c->GetPopupIconSize());
            const CommandBar& buttons = s->ribbon->GetSystemMenuButtons();
            for (int i = 0; i < buttons.GetControlCount(); ++i) {
                // The separator is added with the first button, so an empty row leaves no line at
                // the menu's end.
                if (i == 0)
                    menu.AppendMenu(MF_SEPARATOR);
                // Entries carry the buttons' own ids, so a choice among them comes back from
                // TrackPopupMenu like that of any other item.
                menu.AppendMenu(MF_STRING, buttons.GetControl(i)->GetID(),
                                buttons.GetControl(i)->GetCaption());
            }
        }
        wxWindow* anchor = under ? under : this;
        const wxPoint at = anchor->ClientToScreen(wxPoint(0, anchor->GetSize().y));
        const UINT chosen = app->GetBackend()->TrackPopupMenu(menu, POINT{at.x, at.y}, m_h);
        // Zero means that the menu was closed without a choice. The command is posted, not sent,
        // so that its handler runs after this click handler has returned and may then change the
        // ribbon.
        if (chosen)
            PostMessage(NotifyTargetOf(m_h), WM_COMMAND, MAKEWPARAM(int(chosen), 0), LPARAM(m_h));
    }

    // A button of the tab row: its picture, with its caption where its style shows one (a
    // control without a picture shows its caption), in the ribbon's colours.
    wxButton* StripButton(wxWindow* parent, BarControl* c) {
        // Looks in the same two sizes as Picture does, so a control with no icon shows text here
        // and not a lettered tile.
        const bool hasPicture = ImageManager::Global().GetImage(c->GetIconId(), 16) ||
                                ImageManager::Global().GetImage(c->GetIconId(), 32);
        const bool caption =
            !hasPicture || c->GetStyle() == ButtonCaption || c->GetStyle() == ButtonIconAndCaption;
        auto* b = new wxButton(parent, ToolkitId(c->GetID()),
                               caption ? Plain(c->GetCaption()) : wxString(), wxDefaultPosition,
                               wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
        // A control whose style asks for the caption alone gets no picture even when one exists.
        if (hasPicture && c->GetStyle() != ButtonCaption) {
            const wxBitmap picture = Picture(*c, 16);
            b->SetBitmap(picture);
            b->SetBitmapDisabled(DisabledPicture(picture));
        }
        b->SetBackgroundColour(CurrentColours().face);
        b->SetForegroundColour(CurrentColours().text);
        b->SetToolTip(Tip(*c));
        b->Enable(c->GetEnabled());
        // The handler keeps the control and the button as plain pointers. The button dies with its
        // handler at the next rebuild; the control has to live until then.
        b->Bind(wxEVT_BUTTON, [this, c, b](wxCommandEvent&) {
            // There is no exception for split buttons as in Command: a strip button has no
            // separate arrow, so the whole button opens the list.
            if (c->GetCommandBar() && IsPopupType(c->GetType()))
                ShowDropDown(c, b);
            else
                Command(c);
        });
        return b;
    }

    // Lays out one row: the application button, the quick-access controls, a stretch, then the
    // tab-row controls at the right end. The last two sets are entered in m_StripControls, through
    // which ApplyStates keeps their enabled state current.
    void BuildStrip(RibbonBar& ribbon) {
        m_Strip = new wxPanel(this, wxID_ANY);
        m_Strip->SetBackgroundColour(CurrentColours().face);
        m_Strip->SetForegroundColour(CurrentColours().text);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_Strip->SetSizer(row);
        if (BarControl* app = ribbon.GetSystemButton()) {
            std::string caption = app->GetCaption();
            // Cuts the caption at " menu", so "File menu" becomes "File". If nothing is left,
            // "File" is used.
            if (auto at = caption.find(" menu"); at != std::string::npos)
                caption.erase(at);
            auto* b = new wxButton(m_Strip, wxID_ANY, Plain(caption.empty() ? "File" : caption),
                                   wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            b->SetName("ApplicationButton");
            b->SetBackgroundColour(CurrentColours().face);
            b->SetForegroundColour(CurrentColours().text);
            // Its picture (the application icon once the pictures are loaded) beside the text.
            if (app->GetIconId() != app->GetID() &&
                ImageManager::Global().GetImage(app->GetIconId(), 32))
                b->SetBitmap(Picture(*app, 16));
            // The application button is not in m_StripControls, so it is passed along as the
            // window to open under.
            b->Bind(wxEVT_BUTTON, [this, app, b](wxCommandEvent&) { ShowDropDown(app, b); });
            row->Add(b, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        }
        const CommandBar& quick = ribbon.GetQuickAccessControls();
        for (int i = 0; i < quick.GetControlCount(); ++i) {
            BarControl* c = quick.GetControl(i);
            // Hidden controls get no button at all; their visibility is in the signature, so
            // showing one rebuilds the strip.
            if (!c->IsVisible())
                continue;
            const wxBitmap picture = Picture(*c, 16);
            auto* b = new wxBitmapButton(m_Strip, ToolkitId(c->GetID()), picture, wxDefaultPosition,
                                         wxDefaultSize, wxBORDER_NONE);
            b->SetBitmapDisabled(DisabledPicture(picture));
            b->SetBackgroundColour(CurrentColours().face);
            b->Enable(c->GetEnabled());
            b->SetToolTip(Tip(*c));
            b->Bind(wxEVT_BUTTON, [this, c](wxCommandEvent&) { Command(c); });
            m_StripControls[c] = b;
            row->Add(b, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        }
        // Takes up the spare width, which pushes the controls added after it to the right edge.
        row->AddStretchSpacer();
        for (int i = 0; i < ribbon.GetControlCount(); ++i) {
            BarControl* c = ribbon.GetControl(i);
            if (!c->IsVisible())
                continue;
            wxButton* b = StripButton(m_Strip, c);
            m_StripControls[c] = b;
            row->Add(b, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        }
        GetSizer()->Add(m_Strip, 0, wxEXPAND);
    }

    // Makes the toolkit widget for a control that is not a button and wires its events. Handlers
    // first write the new value into the model and then send the command, so the owner reads the
    // new value. The caller places the widget and records it in m_Natives.
    wxWindow* NativeControl(wxWindow* panel, BarControl* c) {
        // A model width of zero or less becomes -1, which leaves the width to the toolkit; some
        // cases below put in a width of their own.
        const int width = c->GetWidth() > 0 ? c->GetWidth() : -1;
        switch (c->GetType()) {
        case ControlComboBox: {
            if (c->GetCommandBar() && PopupBar::NeedsDrawnPopup(*c->GetCommandBar())) {
                // A combo whose drop-down is a gallery: a text with a button that drops the
                // drawn gallery below them.
                auto* box = new wxPanel(panel, wxID_ANY);
                // The text takes the width less the 20 pixels of the drop button: 120 gives 100 +
                // 20. A control narrower than 44 still gets a text of 24, and one without a width
                // gets 80.
                auto* row = new wxBoxSizer(wxHORIZONTAL);
                auto* text = new wxTextCtrl(
                    box, ToolkitId(c->GetID()), W(c->GetEditText()), wxDefaultPosition,
                    wxSize(width > 0 ? std::max(24, width - 20) : 80, -1), wxTE_PROCESS_ENTER);
                // Wide enough for the longest item of its drop-down with the toolkit's padding.
                int longest = text->GetTextExtent(W(c->GetEditText())).x;
                // Only galleries that have items are measured, and label entries among the items
                // are passed over.
                const CommandBar& popup = *c->GetCommandBar();
                for (int i = 0; i < popup.GetControlCount(); ++i)
                    if (const auto* g = dynamic_cast<const Gallery*>(popup.GetControl(i));
                        g && g->GetItems())
                        for (int k = 0; k < g->GetItems()->GetItemCount(); ++k)
                            if (const GalleryItem* item = g->GetItems()->GetItem(k);
                                item && !item->IsLabel())
                                longest =
                                    std::max(longest, text->GetTextExtent(W(item->caption)).x);
                // The text box only grows: when the longest item with the control's own borders
                // needs more than the present width, that becomes its initial size and minimum.
                if (const int fit = text->GetSizeFromTextSize(longest).x; fit > text->GetSize().x)
                    text->SetInitialSize(wxSize(fit, -1));
                auto* drop = new wxButton(box, wxID_ANY, wxString::FromUTF8("\u25BE"),
                                          wxDefaultPosition, wxSize(20, -1), wxBU_EXACTFIT);
                row->Add(text, 1, wxALIGN_CENTER_VERTICAL);
                row->Add(drop, 0, wxEXPAND);
                box->SetSizer(row);
                // Typing alone changes nothing in the model; pressing Enter stores the text and
                // sends the command.
                text->Bind(wxEVT_TEXT_ENTER, [this, c, text](wxCommandEvent&) {
                    c->SetEditText(U(text->GetValue()));
                    user::RibbonCommand(m_h, c);
                });
                drop->Bind(wxEVT_BUTTON,
                           [this, c, box](wxCommandEvent&) { ShowDrawnDropDown(c, box); });
                text->SetToolTip(Tip(*c));
                // BuildGroup records the surrounding box in m_Natives, so the text inside needs
                // its own entry for ApplyStates to refresh it.
                m_Texts[c] = text;
                return box;
            }
            wxArrayString items;
            for (int i = 0; i < c->GetCount(); ++i)
                items.Add(W(c->GetListText(i)));
            auto* combo = new wxComboBox(panel, ToolkitId(c->GetID()), W(c->GetEditText()),
                                         wxDefaultPosition, wxSize(width, -1), items);
            KeepToolkitMinimumSize(combo);
            // At least wide enough for its longest item with the toolkit's own padding and
            // arrow, so no item shows cut.
            if (width > 0) {
                int longest = 0;
                for (const wxString& item : items)
                    longest = std::max(longest, combo->GetTextExtent(item).x);
                // With a width of 90, a toolkit minimum of 70 and a longest item needing 130, both
                // minimum and size become 130. If the item needs only 85, nothing changes.
                const wxSize least = combo->GetMinSize();
                const int fit = combo->GetSizeFromTextSize(longest).x;
                if (fit > std::max(width, least.x)) {
                    combo->SetMinSize(wxSize(fit, least.y));
                    combo->SetSize(wxSize(fit, combo->GetSize().y));
                }
            }
            // A negative selection means no list item is chosen, and the edit text given at
            // creation stays.
            if (c->GetCurSel() >= 0)
                combo->SetSelection(c->GetCurSel());
            // Index and text are both stored, so the model agrees with itself whichever of them
            // the command's handler reads.
            combo->Bind(wxEVT_COMBOBOX, [this, c, combo](wxCommandEvent&) {
                c->SetCurSel(combo->GetSelection());
                c->SetEditText(U(combo->GetValue()));
                user::RibbonCommand(m_h, c);
            });
            combo->Bind(wxEVT_TEXT_ENTER, [this, c, combo](wxCommandEvent&) {
                c->SetEditText(U(combo->GetValue()));
                user::RibbonCommand(m_h, c);
            });
            return combo;
        }
        case ControlEdit: {
            // A text box (no ribbon edit has spin buttons; a squeezed toolkit spin button drew
            // only a stray "-" and made the toolkit complain).
            auto* text =
                new wxTextCtrl(panel, ToolkitId(c->GetID()), W(c->GetEditText()), wxDefaultPosition,
                               wxSize(width > 0 ? width : 60, -1), wxTE_PROCESS_ENTER);
            KeepToolkitMinimumSize(text);
            text->Bind(wxEVT_TEXT_ENTER, [this, c, text](wxCommandEvent&) {
                c->SetEditText(U(text->GetValue()));
                user::RibbonCommand(m_h, c);
            });
            text->SetToolTip(Tip(*c));
            // Lets ApplyStates put a changed model text into the box while the user is not typing
            // in it.
            m_Texts[c] = text;
            return text;
        }
        case ControlLabel: {
            auto* label = new wxStaticText(panel, wxID_ANY, Plain(c->GetCaption()));
            // The default item among labels is shown in bold, using the label's own font.
            if (c->IsDefaultItem())
                label->SetFont(label->GetFont().Bold());
            return label;
        }
        case ControlCheckBox: {
            auto* check = new wxCheckBox(panel, ToolkitId(c->GetID()), Plain(c->GetCaption()));
            check->SetValue(c->GetChecked());
            // The handler does not store the new check mark in the model. The command decides, and
            // the next ApplyStates sets the box to what the model says.
            check->Bind(wxEVT_CHECKBOX,
                        [this, c](wxCommandEvent&) { user::RibbonCommand(m_h, c); });
            return check;
        }
        case ControlProgress: {
            // The range is kept at 1 or more, because a gauge needs a positive one. With a range
            // of 0 and a position of 5, the value below is clamped to 1.
            auto* gauge = new wxGauge(panel, wxID_ANY, std::max(1, c->GetRangeMax()),
                                      wxDefaultPosition, wxSize(width, 14));
            gauge->SetValue(std::clamp(c->GetPos(), 0, std::max(1, c->GetRangeMax())));
            return gauge;
        }
        case ControlSlider: {
            auto* slider = new wxSlider(panel, ToolkitId(c->GetID()), c->GetPos(), c->GetRangeMin(),
                                        c->GetRangeMax(), wxDefaultPosition,
                                        wxSize(width > 0 ? width : 100, -1));
            // The event comes for each step while the thumb is dragged, so the command is sent
            // repeatedly and has to bear that.
            slider->Bind(wxEVT_SLIDER, [this, c, slider](wxCommandEvent&) {
                c->SetPos(slider->GetValue());
                user::RibbonCommand(m_h, c);
            });
            return slider;
        }
        case ControlHyperlink: {
            // The "#" only fills the address the control wants. The handler does not skip the
            // event, so the toolkit does not go on to open the address in a browser.
            auto* link = new wxHyperlinkCtrl(panel, ToolkitId(c->GetID()), Plain(c->GetCaption()),
                                             "#", wxDefaultPosition, wxDefaultSize,
                                             wxHL_ALIGN_LEFT | wxNO_BORDER);
            link->SetToolTip(Tip(*c));
            link->Bind(wxEVT_HYPERLINK,
                       [this, c](wxHyperlinkEvent&) { user::RibbonCommand(m_h, c); });
            return link;
        }
        default:
            // A kind without a widget of its own gives null, and BuildGroup leaves it out.
            return nullptr;
        }
    }

    // The width a group's caption needs in the panel's label font, with the label's margins.
    int CaptionWidth(wxWindow* panel, const std::string& caption) const {
        wxClientDC dc(panel);
        // The panel draws its caption in the art provider's label font, which can differ from the
        // panel's own, so measuring with the latter could cut the caption.
        wxFont font = m_Bar && m_Bar->GetArtProvider()
                          ? m_Bar->GetArtProvider()->GetFont(wxRIBBON_ART_PANEL_LABEL_FONT)
                          : panel->GetFont();
        dc.SetFont(font.IsOk() ? font : panel->GetFont());
        // A caption 60 pixels wide asks for 76.
        return dc.GetTextExtent(Plain(caption)).x + 16;
    }

    // Builds one panel from left to right. At most one of buttons and column is open at a time: a
    // button closes the stack of small controls and a native control closes the button bar, which
    // keeps the controls in the model's order. The finished row then goes to the panel directly or
    // through a sizer.
    void BuildGroup(wxRibbonPage* page, RibbonGroup& group) {
        auto* panel =
            new wxRibbonPanel(page, wxID_ANY, W(group.GetCaption()), wxNullBitmap,
                              wxDefaultPosition, wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        wxRibbonButtonBar* buttons = nullptr;
        wxBoxSizer* column = nullptr; // stacked small controls
        for (int i = 0; i < group.GetControlCount(); ++i) {
            BarControl* c = group.GetControl(i);
            if (!c->IsVisible())
                continue;
            if (IsButtonKind(c->GetType())) {
                if (c->GetType() == ControlLogo)
                    continue; // the picture comes with the interface pictures
                // A native control after this button must start a new column to its right, not
                // join the one on its left.
                column = nullptr;
                // One bar for a run of buttons: it stacks small ones in columns of three.
                if (!buttons) {
                    buttons = new wxRibbonButtonBar(panel, wxID_ANY);
                    row->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
                }
                const int id = ToolkitId(c->GetID());
                // A split button gets a main part and an arrow, other popups and galleries with a
                // command bar are one dropping button, and the rest can be toggled. A gallery
                // without a command bar falls into the last group.
                const wxRibbonButtonKind kind =
                    c->GetType() == ControlSplitButtonPopup ? wxRIBBON_BUTTON_HYBRID
                    : IsPopupType(c->GetType()) ||
                            (c->GetType() == ControlGallery && c->GetCommandBar())
                        ? wxRIBBON_BUTTON_DROPDOWN
                        : wxRIBBON_BUTTON_TOGGLE; // drawn pressed while the command is checked
                // Both sizes are given at once because the toolkit switches between them as the
                // room changes.
                const wxBitmap large = Picture(*c, 32), small = Picture(*c, 16);
                wxRibbonButtonBarButtonBase* item = buttons->AddButton(
                    id, Plain(c->GetCaption()), large, small, DisabledPicture(large),
                    DisabledPicture(small), kind, Tip(*c));
                if (!item)
                    continue;
                // Events from the bar name only the toolkit's button; this pointer is how
                // ControlOf finds the control again.
                buttons->SetItemClientData(item, c);
                // The size classes are looked up by button id, so the button must have been added
                // first. The minimum class keeps a button large, the maximum class keeps it from
                // growing beyond medium.
                switch (c->GetStyle()) {
                case ButtonIconAndCaptionBelow:
                    buttons->SetButtonMinSizeClass(id, wxRIBBON_BUTTONBAR_BUTTON_LARGE);
                    break;
                case ButtonIconAndCaption:
                case ButtonIcon:
                    // Small buttons stack in columns of three. The toolkit loses the buttons of
                    // a bar whose largest class is icon-only, so icon buttons keep their
                    // captions beside the picture.
                    buttons->SetButtonMaxSizeClass(id, wxRIBBON_BUTTONBAR_BUTTON_MEDIUM);
                    break;
                default:
                    break;
                }
                // ApplyStates, DropDownPoint and the click handler go through this list. Only
                // buttons of the toggle kind are marked for pressed looks.
                m_Items.push_back({buttons, id, c, kind == wxRIBBON_BUTTON_TOGGLE});
                continue;
            }
            // Ends the run, so that a later button opens a new bar to the right of this control.
            buttons = nullptr;
            wxWindow* w = NativeControl(panel, c);
            if (!w)
                continue;
            m_Natives[c] = w;
            // These two draw their text straight on the ribbon's background, so they need its text
            // colour to be readable on a dark style.
            if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w))
                w->SetForegroundColour(CurrentColours().text);
            // Labels, progress bars and small edit boxes stack in columns of three.
            if (!column || c->GetBeginGroup() || column->GetItemCount() >= 3) {
                // A column also ends where the model begins a group: five labels give columns of
                // three and two, but a group begun at the second gives one and four split as three
                // and one.
                column = new wxBoxSizer(wxVERTICAL);
                row->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
            }
            column->Add(w, 0, wxTOP | wxBOTTOM, 2);
        }
        // The group is at least as wide as its caption, so the caption shows whole.
        const int captionWidth = CaptionWidth(panel, group.GetCaption());
        // A panel holding one button bar and nothing else lays it out itself (the bar then picks
        // its layout from the room the panel has), unless the bar is narrower than the caption;
        // a sizer serves mixed panels.
        if (row->GetItemCount() == 1 && buttons &&
            row->GetItem(size_t(0))->GetWindow() == buttons &&
            buttons->GetBestSize().x >= captionWidth) {
            // The bar is taken out first, so it stays a child of the panel without a sizer. The
            // row was never given to the panel, so it has to be deleted here.
            row->Detach(buttons);
            delete row;
        } else {
            if (row->GetItemCount() == 1 && buttons) {
                // A narrow bar stands in the middle of its caption's width.
                row->GetItem(size_t(0))->SetFlag(wxALIGN_CENTER_VERTICAL);
                // Equal stretches on both sides centre the bar. The flag above had to be set
                // before this insertion, while the bar was still item 0.
                row->Insert(0, 0, 0, 1);
                row->Add(0, 0, 1);
            }
            // The toolkit sizes the panel from its sizer's content (not a minimum size set on
            // it): a spacer as wide as the caption below the controls.
            auto* outer = new wxBoxSizer(wxVERTICAL);
            outer->Add(row, 1, wxEXPAND);
            // The spacer has width but no height: with a caption of 76 and controls 50 wide the
            // panel becomes 76 wide and no taller.
            outer->Add(captionWidth, 0, 0);
            panel->SetSizer(outer);
        }
    }

    // Throws away all child windows and builds the strip, the bar and its pages anew, then
    // measures the result. The order matters: the maps are emptied before the builders fill them,
    // and the bar exists before its groups are made. States are not set here; Sync calls
    // ApplyStates afterwards.
    void Rebuild(RibbonBar& ribbon) {
        if (const CommandBars* bars = ribbon.GetCommandBars()) {
            const BarToolTipContext& tips = bars->GetToolTipContext();
            // These two settings hold for the whole toolkit, not only for this ribbon's widgets.
            wxToolTip::Enable(bars->GetCommandBarsOptions().showTips);
            wxToolTip::SetDelay(tips.initialDelay); // GTK sets no width limit of its own
        }
        // No half-built ribbon is painted until the matching Thaw.
        Freeze();
        // Destroys the old strip and bar with all their children. Run inside an event of one of
        // them, this would delete the window still handling it, which is why RequestSync defers.
        // The maps below still point to these windows and must be emptied at once.
        GetSizer()->Clear(true);
        m_Items.clear();
        // Forgetting the last states makes ApplyStates send each one again, since the new buttons
        // do not have them yet.
        m_Enabled.clear();
        m_Checked.clear();
        m_Natives.clear();
        m_Texts.clear();
        m_StripControls.clear();
        m_PageToTab.clear();
        BuildStrip(ribbon);
        // Set before the page loop because CaptionWidth takes the label font from this bar's art
        // provider.
        m_Bar = new wxRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                                    wxRIBBON_BAR_ALWAYS_SHOW_TABS);
        ApplyColours(m_Bar->GetArtProvider(), CurrentColours());
        SetBackgroundColour(CurrentColours().back);
        for (int t = 0; t < ribbon.GetTabCount(); ++t) {
            RibbonTab* tab = ribbon.GetTab(t);
            auto* page = new wxRibbonPage(m_Bar, wxID_ANY, W(tab->GetCaption()));
            // Each tab gets a page, also a hidden one, and the tab's index is stored at the page's
            // position for translating either way.
            m_PageToTab.push_back(t);
            for (int g = 0; g < tab->GetGroupCount(); ++g)
                if (RibbonGroup* group = tab->GetGroup(g); group->IsVisible())
                    BuildGroup(page, *group);
        }
        m_Bar->Realize();
        // Pages are hidden only after the bar knows them. A changed set of visible tabs needs the
        // second Realize to lay out the tab row.
        for (size_t p = 0; p < m_PageToTab.size(); ++p)
            m_Bar->ShowPage(p, ribbon.GetTab(m_PageToTab[p])->IsVisible());
        m_Bar->Realize();
        // The model has the last word: when it refuses the tab, or the page is not in the table,
        // the veto keeps the old page showing.
        m_Bar->Bind(wxEVT_RIBBONBAR_PAGE_CHANGING, [this](wxRibbonBarEvent& e) {
            const int page = m_Bar->GetPageNumber(e.GetPage());
            if (page < 0 || page >= int(m_PageToTab.size()) ||
                !user::RibbonSelectTab(m_h, m_PageToTab[size_t(page)]))
                e.Veto();
        });
        // Button events are command events and rise from the button bars to the ribbon bar, so one
        // handler here serves all groups.
        m_Bar->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, [this](wxRibbonButtonBarEvent& e) {
            BarControl* c = ControlOf(e);
            // The toolkit flipped the button's pressed look itself: it shows the command's own
            // checked state again, which the command's next state pass changes if it will.
            if (c)
                for (const Item& item : m_Items)
                    if (item.control == c && item.toggles)
                        item.bar->ToggleButton(item.id, m_Checked[c] = c->GetChecked());
            // Sent after the pressed look has been put back, so the handler starts from a button
            // that agrees with the model and with m_Checked.
            Command(c);
        });
        // Comes from dropping buttons and from the arrow of a split button. The button bar is
        // passed as the window to open under in case the button itself has no place on the screen.
        m_Bar->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, [this](wxRibbonButtonBarEvent& e) {
            BarControl* c = ControlOf(e);
            if (c && c->GetCommandBar())
                ShowDropDown(c, e.GetBar());
            else
                Command(c);
        });
        // The bar takes all the height the strip leaves.
        GetSizer()->Add(m_Bar, 1, wxEXPAND);
        m_ShownMinimized = !ribbon.IsRibbonMinimized();
        Layout();
        Thaw();
        // Measuring needs the finished pages, so it comes last.
        ReportHeights(ribbon);
    }

    // Gives null when the event names no bar or no button; callers pass that on to Command, which
    // ignores it.
    static BarControl* ControlOf(wxRibbonButtonBarEvent& e) {
        wxRibbonButtonBar* bar = e.GetBar();
        wxRibbonButtonBarButtonBase* button = e.GetButton();
        return bar && button ? static_cast<BarControl*>(bar->GetItemClientData(button)) : nullptr;
    }

    // The heights the toolkit needs, expanded and with the tabs alone, go into the model; the
    // owner lays its window out again when they changed.
    void ReportHeights(RibbonBar& ribbon) {
        // Measures the bar as built and then with its panels folded. A strip of 30 with a bar of
        // 120 that folds to 24 gives 150 expanded and 54 for the tabs, and the tab row lies from
        // 30 to 54.
        const int strip = m_Strip ? m_Strip->GetBestSize().y : 0;
        const int expanded = strip + m_Bar->GetBestSize().y;
        m_Bar->ShowPanels(wxRIBBON_BAR_MINIMIZED);
        const int tabs = strip + m_Bar->GetBestSize().y;
        // The folding was only for measuring, so the bar goes back to the state the model asks
        // for.
        m_Bar->ShowPanels(ribbon.IsRibbonMinimized() ? wxRIBBON_BAR_MINIMIZED
                                                     : wxRIBBON_BAR_PINNED);
        m_ShownMinimized = ribbon.IsRibbonMinimized();
        ribbon.SetTabRowRect(RECT{0, strip, GetClientSize().x, tabs});
        // The owner is told only of a real change, so a rebuild with the same heights causes no
        // further layout.
        if (expanded != ribbon.GetExpandedHeight() || tabs != ribbon.GetTabRowHeight()) {
            ribbon.SetExpandedHeight(expanded);
            ribbon.SetTabRowHeight(tabs);
            NotifyResize();
        }
    }

    void NotifyResize() {
        // Sends the parent its own present client size. Nothing has been resized, but the message
        // makes it lay out its children with the new heights. Without a parent nothing happens.
        const HWND parent = wk::GetParent(m_h);
        RECT client{};
        if (parent && wk::GetClientRect(parent, &client))
            PostMessage(parent, WM_SIZE, SIZE_RESTORED,
                        MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }

    // A plain button is drawn pressed while its command is checked (a format tile, a switch).
    void ApplyStates(RibbonBar& ribbon) {
        if (!m_Bar)
            return;
        // The two maps hold what each button was last told, so an unchanged state costs no toolkit
        // call. A missing entry, as after a rebuild, counts as a change.
        for (const Item& item : m_Items) {
            const bool enabled = item.control->GetEnabled();
            auto it = m_Enabled.find(item.control);
            if (it == m_Enabled.end() || it->second != enabled) {
                item.bar->EnableButton(item.id, enabled);
                m_Enabled[item.control] = enabled;
            }
            const bool checked = item.control->GetChecked();
            auto was = m_Checked.find(item.control);
            if (item.toggles && (was == m_Checked.end() || was->second != checked)) {
                item.bar->ToggleButton(item.id, checked);
                m_Checked[item.control] = checked;
            }
        }
        // Native controls can be asked for their present state, so they are compared directly and
        // need no map of last states.
        for (auto& [c, w] : m_Natives) {
            if (w->IsEnabled() != c->GetEnabled())
                w->Enable(c->GetEnabled());
            if (auto* label = dynamic_cast<wxStaticText*>(w);
                label && U(label->GetLabel()) != c->GetCaption())
                label->SetLabel(Plain(c->GetCaption()));
            // The position is kept within the gauge's range, because the toolkit does not accept a
            // value outside it.
            if (auto* gauge = dynamic_cast<wxGauge*>(w); gauge && gauge->GetValue() != c->GetPos())
                gauge->SetValue(std::clamp(c->GetPos(), 0, gauge->GetRange()));
            // Setting the value from code raises no check-box event, so this does not send the
            // command again.
            if (auto* check = dynamic_cast<wxCheckBox*>(w);
                check && check->GetValue() != c->GetChecked())
                check->SetValue(c->GetChecked());
        }
        // A box with the keyboard focus is left alone, or the pass would overwrite what the user
        // is typing. ChangeValue, unlike SetValue, sends no text event.
        for (auto& [c, text] : m_Texts)
            if (!text->HasFocus() && U(text->GetValue()) != c->GetEditText())
                text->ChangeValue(W(c->GetEditText()));
        for (auto& [c, w] : m_StripControls)
            if (w->IsEnabled() != c->GetEnabled())
                w->Enable(c->GetEnabled());
        // The model counts tabs and the bar counts pages, so the selected tab is looked up in the
        // table, and the page is switched only if another one is active.
        const int selected = ribbon.GetSelectedIndex();
        for (size_t p = 0; p < m_PageToTab.size(); ++p)
            if (m_PageToTab[p] == selected && m_Bar->GetActivePage() != int(p))
                m_Bar->SetActivePage(p);
        // Folding changes the bar's height, hence the new layout. It is done only when the model's
        // state differs from the one last shown.
        if (m_ShownMinimized != ribbon.IsRibbonMinimized()) {
            m_ShownMinimized = ribbon.IsRibbonMinimized();
            m_Bar->ShowPanels(m_ShownMinimized ? wxRIBBON_BAR_MINIMIZED : wxRIBBON_BAR_PINNED);
            Layout();
        }
    }

    // One button in a bar. The id is the toolkit's, not the control's, and toggles says whether a
    // pressed look may be set.
    struct Item {
        wxRibbonButtonBar* bar;
        int id;
        BarControl* control;
        bool toggles;
    };
    // The ribbon window this widget belongs to; the model is fetched through it at each Sync and
    // not kept.
    HWND m_h;
    bool m_SyncPending = false;
    bool m_ShownMinimized = false;
    // Describes the model as it was at the last rebuild; empty until the first one.
    std::string m_Signature;
    // The strip and the bar are child windows, deleted by the toolkit or by Rebuild, never through
    // these pointers.
    wxPanel* m_Strip = nullptr;
    wxRibbonBar* m_Bar = nullptr;
    // Index is the page number, value the tab's index in the model.
    std::vector<int> m_PageToTab;
    std::vector<Item> m_Items;
    // The states last given to the buttons, not the model's own; clearing them forces a resend.
    std::map<BarControl*, bool> m_Enabled;
    std::map<BarControl*, bool> m_Checked;
    // These maps only point to widgets that their parent windows own, and are valid until the next
    // rebuild.
    std::map<BarControl*, wxWindow*> m_Natives;
    std::map<BarControl*, wxTextCtrl*> m_Texts;
    std::map<BarControl*, wxWindow*> m_StripControls;
};

} // namespace

// The parent window owns the new widget and deletes it. It is empty at first: its contents come
// with the first Sync.
wxWindow* CreateRibbonWidget(HWND h, wxWindow* parent, const wxPoint& pos, const wxSize& size) {
    return new RibbonWidget(h, parent, pos, size);
}

void SyncRibbonWidget(wxWindow* widget) {
    // Null or a widget of another class is ignored, so callers need not check which one they hold.
    if (auto* ribbon = dynamic_cast<RibbonWidget*>(widget))
        ribbon->RequestSync();
}

int RibbonWidgetIdealWidth(wxWindow* widget) {
    auto* ribbon = dynamic_cast<RibbonWidget*>(widget);
    // Zero stands for a widget that is no ribbon as well as for one whose model is not there yet.
    return ribbon ? ribbon->IdealWidth() : 0;
}

} // namespace wk::wxb

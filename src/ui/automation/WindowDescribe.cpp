/*
 * Turns the live window system into JSON, from the tree of windows and single controls to the
 * ribbon, popups, property grids, open modals, markup pages and breadcrumb bars. The lookups near
 * the top find a window or status pane by id, for the describing functions to write out. Some of
 * those write one complete value, which fits after a key or in an array; others add bare members
 * to an object the caller has opened, and add nothing for a bad handle. Nested things, such as
 * child windows, grid items and menus, are written by recursion.
 */
#include "ui/automation/WindowDescribe.h"

#include <functional>
#include <vector>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/MarkupView.h"
#include "platform/window/core/OpenModals.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/PropertyGrid.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/WindowData.h"
#include "ui/controls/ShellBreadcrumbCtrl.h"
#include "ui/propertygrid/GridPageRowInfo.h"

namespace qc::ui {

using wk::HWND;

namespace {

// A control type without a case here comes out as "custom", so a new type needs its own line to be
// told apart.
const char* ControlKindName(int type) {
    switch (type) {
    case wk::ControlButton:
        return "button";
    case wk::ControlPopup:
        return "popup";
    case wk::ControlButtonPopup:
        return "button-popup";
    case wk::ControlSplitButtonPopup:
        return "split-button";
    case wk::ControlComboBox:
        return "combo";
    case wk::ControlEdit:
        return "edit";
    case wk::ControlLabel:
        return "label";
    case wk::ControlCheckBox:
        return "check";
    case wk::ControlGallery:
        return "gallery";
    case wk::ControlProgress:
        return "progress";
    case wk::ControlSlider:
        return "slider";
    case wk::ControlHyperlink:
        return "hyperlink";
    case wk::ControlLogo:
        return "logo";
    default:
        return "custom";
    }
}

// Writes the item and, by recursion, everything under it. Buttons and children are written even
// when empty; differs, page, mode, height and choices appear only where they apply, so a missing
// differs means false.
void DescribeGridItem(CJsonWriter& w, const wk::PGItem* item) {
    w.BeginObject()
        .String("caption", item->GetCaption())
        .String("value", item->GetValue())
        .Bool("category", item->IsCategory())
        .Bool("readOnly", item->GetReadOnly())
        .Bool("hidden", item->IsHidden())
        .Bool("expanded", item->IsExpanded());
    if (item->IsValueMarked())
        w.Bool("differs", true);
    if (const auto* page = dynamic_cast<const IGridPageRowInfo*>(item))
        w.Int("page", page->GetPageTemplate())
            .Int("mode", page->GetPageMode())
            .Int("height", page->GetPageWindowHeight());
    if (item->GetConstraintCount() > 0)
        w.Array("choices", [&] {
            for (int i = 0; i < item->GetConstraintCount(); ++i)
                w.String(item->GetConstraint(i)->text);
        });
    w.Array("buttons", [&] {
        for (int i = 0; i < item->GetInplaceButtonCount(); ++i) {
            const wk::PGInplaceButton* b = item->GetInplaceButton(i);
            w.BeginObject()
                .Int("id", b->GetID())
                .Int("icon", b->GetIconIndex())
                .String("caption", b->GetCaption())
                .Bool("enabled", b->GetEnabled())
                .Bool("visible", b->IsVisible())
                .Bool("showAlways", b->GetShowAlways())
                .String("align", b->GetAlignment() == wk::PG_ALIGN_LEFT ? "left" : "right");
            if (b->GetCheckState() >= 0)
                w.Int("checked", b->GetCheckState());
            w.EndObject();
        }
    });
    w.Array("children", [&] {
        for (int i = 0; i < item->GetChildCount(); ++i)
            DescribeGridItem(w, item->GetChild(i));
    });
    w.EndObject();
}

} // namespace

// A window counts as shown only if it and each window above it have WS_VISIBLE: a visible button
// in a hidden panel is not shown. The walk ends where a parent handle has no data.
bool IsWindowShown(HWND h) {
    wk::WindowData* d = wk::FindWindowData(h);
    for (; d; d = wk::FindWindowData(d->parent))
        if (!(d->style & wk::WS_VISIBLE))
            return false;
    // An unknown handle skips the loop, so it is looked up again here to give false.
    return wk::FindWindowData(h) != nullptr;
}

// Finds a control by id, preferring a shown one: the first shown match in search order wins, and
// only if there is none is the first hidden match returned. The result is 0 if nothing has the id.
HWND FindControl(HWND main, UINT id) {
    // Shared by all the searches below, so the fallback is the first hidden match over the whole
    // order, not of the last window tried.
    HWND hidden = 0;
    // Goes depth first through the descendants; the window passed in is not compared with the id
    // itself. A hidden match does not end the search.
    std::function<HWND(HWND)> search = [&](HWND h) -> HWND {
        wk::WindowData* d = wk::FindWindowData(h);
        if (!d)
            return 0;
        const std::vector<HWND> children = d->children;
        for (HWND c : children) {
            wk::WindowData* cd = wk::FindWindowData(c);
            if (!cd)
                continue;
            if (cd->id == id) {
                if (IsWindowShown(c))
                    return c;
                if (!hidden)
                    hidden = c;
            }
            if (HWND found = search(c))
                return found;
        }
        return 0;
    };
    // While a modal window keeps the main window disabled, the shown top-level windows come
    // first, the newest before the others (the dialog's OK before a button 1 of the main window).
    wk::WindowData* md = main ? wk::FindWindowData(main) : nullptr;
    if (md && (md->style & wk::WS_DISABLED)) {
        const auto tops = wk::WindowRegistry::Get().TopLevel();
        // Hidden top-level windows are passed over in this round but not in the last one, which
        // can still take a fallback from them.
        for (auto it = tops.rbegin(); it != tops.rend(); ++it)
            if (*it != main && IsWindowShown(*it))
                if (HWND found = search(*it))
                    return found;
    }
    if (main)
        if (HWND found = search(main))
            return found;
    // Windows already tried in the modal round are searched again here; they gave no shown match
    // then, so the repeat changes nothing.
    for (HWND top : wk::WindowRegistry::Get().TopLevel())
        if (top != main)
            if (HWND found = search(top))
                return found;
    return hidden;
}

// Searches depth first from main itself down; the first pane with the id wins. The two outputs are
// written only on success, so they mean nothing when the result is false. Id 0 never matches, so
// panes without an id are not found by it.
bool FindStatusPane(HWND main, UINT id, HWND& bar, int& index) {
    std::function<bool(HWND)> search = [&](HWND h) {
        wk::WindowData* d = wk::FindWindowData(h);
        if (!d)
            return false;
        if (d->className == wk::kStatusBarClass)
            if (auto* s = wk::GetControlState<wk::StatusBarState>(h))
                for (std::size_t i = 0; i < s->panes.size(); ++i)
                    if (s->panes[i].id == id && id != 0) {
                        bar = h, index = int(i);
                        return true;
                    }
        const std::vector<HWND> children = d->children;
        for (HWND c : children)
            if (search(c))
                return true;
        return false;
    };
    return main && search(main);
}

// The markup page of a window, or of the main window's descendant with that control id:

HWND RibbonWindowOf(HWND main) {
    // Looks only at direct children of main. With several ribbon windows the last one is kept; the
    // result is 0 if there is none or main is unknown.
    HWND window = 0;
    if (wk::WindowData* d = wk::FindWindowData(main))
        for (HWND c : d->children)
            if (wk::WindowData* cd = wk::FindWindowData(c);
                cd && cd->className == wk::kRibbonWindowClass)
                window = c;
    return window;
}

void DescribeBreadcrumbBar(CJsonWriter& w, CShellBreadcrumbCtrl* bar);

// Writes one value for the window and, through its children, the whole tree under it. An unknown
// handle gives null, so a key written before the call still gets its value.
void DescribeWindowTree(CJsonWriter& w, HWND h) {
    wk::WindowData* d = wk::FindWindowData(h);
    if (!d) {
        w.Null();
        return;
    }
    RECT r{};
    wk::GetWindowRect(h, &r);
    w.BeginObject()
        .Int("id", h)
        .String("class", d->className)
        .Int("ctrl", d->id)
        .String("text", d->text)
        .Bool("visible", IsWindowShown(h))
        .Bool("enabled", !(d->style & wk::WS_DISABLED))
        .Rect("rect", r);
    if (auto* bar = dynamic_cast<CShellBreadcrumbCtrl*>(d->object)) {
        w.Key("breadcrumb");
        DescribeBreadcrumbBar(w, bar);
    }
    // A list control's rows (their first column) and its view.
    if (auto* list = wk::GetControlState<wk::ListCtrlState>(h)) {
        // A row with no texts still gets an empty string, so the array index stays the row number.
        w.Int("view", int(list->view)).Array("rows", [&] {
            for (const auto& item : list->items)
                w.String(item.texts.empty() ? std::string() : item.texts[0]);
        });
    }
    // A combo box's rows and the chosen one.
    if (d->className == wk::kComboBoxClass)
        if (auto* combo = wk::GetControlState<wk::ListState>(h))
            w.Int("sel", int(wk::SendMessage(h, wk::CB_GETCURSEL))).Array("rows", [&] {
                for (const std::string& item : combo->items)
                    w.String(item);
            });
    // The window's own scroll bars, where it shows any.
    if (d->style & (wk::WS_HSCROLL | wk::WS_VSCROLL))
        w.Bool("hscroll", d->style & wk::WS_HSCROLL).Bool("vscroll", d->style & wk::WS_VSCROLL);
    const std::vector<HWND> children = d->children;
    if (!children.empty())
        w.Array("children", [&] {
            // A handle without data is skipped here; the recursive call would write a null for it.
            for (HWND c : children)
                if (wk::FindWindowData(c))
                    DescribeWindowTree(w, c);
        });
    w.EndObject();
}

// Adds members to an object the caller has opened, unlike DescribeWindowTree, and leaves it
// unchanged if the handle is unknown. Children are not followed.
void DescribeWindowControl(CJsonWriter& w, HWND h) {
    wk::WindowData* d = wk::FindWindowData(h);
    if (!d)
        return;
    RECT r{};
    wk::GetWindowRect(h, &r);
    w.Int("id", h)
        .String("class", d->className)
        .String("text", wk::GetWindowText(h))
        .Bool("visible", IsWindowShown(h))
        .Bool("enabled", wk::IsWindowEnabled(h))
        .Rect("rect", r);
    // At most one state member follows, chosen by the window class: check for a button, sel for a
    // combo or list box, pos for a track bar. Other classes get none.
    if (d->className == wk::kButtonClass)
        w.Int("check", wk::SendMessage(h, wk::BM_GETCHECK));
    else if (d->className == wk::kComboBoxClass)
        w.Int("sel", int(wk::SendMessage(h, wk::CB_GETCURSEL)));
    else if (d->className == wk::kListBoxClass)
        w.Int("sel", int(wk::SendMessage(h, wk::LB_GETCURSEL)));
    else if (d->className == wk::kTrackBarClass)
        w.Int("pos", int(wk::SendMessage(h, wk::TBM_GETPOS)));
}

// Writes one control as an object. withPopup decides whether its menu is followed:
// DescribeBarControls calls back here for each entry, so with true the whole chain of submenus is
// written.
void DescribeBarControl(CJsonWriter& w, const wk::BarControl& c, bool withPopup) {
    w.BeginObject()
        .Int("id", c.GetID())
        .String("kind", ControlKindName(c.GetType()))
        .Bool("visible", c.IsVisible())
        .Bool("enabled", c.GetEnabled())
        .Bool("checked", c.GetChecked())
        .Int("check", c.GetCheckState())
        .String("caption", c.GetCaption())
        .String("text", c.GetEditText())
        .Int("style", c.GetStyle())
        .Bool("beginGroup", c.GetBeginGroup());
    if (c.GetWidth() > 0)
        w.Int("width", c.GetWidth());
    // Left out when it equals the id, so a reader takes a missing icon to mean the id itself.
    if (c.GetIconId() != c.GetID())
        w.Int("icon", c.GetIconId());
    if (c.GetType() == wk::ControlComboBox) {
        w.Int("sel", c.GetCurSel()).Array("items", [&] {
            for (int i = 0; i < c.GetCount(); ++i)
                w.String(c.GetListText(i));
        });
    }
    if (c.GetType() == wk::ControlProgress || c.GetType() == wk::ControlSlider)
        w.Int("pos", c.GetPos()).Int("min", c.GetRangeMin()).Int("max", c.GetRangeMax());
    if (const auto* gallery = dynamic_cast<const wk::Gallery*>(&c)) {
        const wk::GalleryItems* set = gallery->GetItems();
        w.Int("selected", gallery->GetSelectedItem())
            .Int("lastClicked", gallery->GetLastClicked())
            .Int("set", set ? set->GetID() : 0)
            .Array("items", [&] {
                for (int i = 0; set && i < set->GetItemCount(); ++i) {
                    const wk::GalleryItem* item = set->GetItem(i);
                    // The item's picture: one made for it from pixels, one the set names, none.
                    const auto name = set->Images().find(item->image);
                    // The order of the tests matters: name->second may be read only after the
                    // end() test. An index below 0, or one the set has no picture for, is "none";
                    // a name that FindGalleryPixels knows is "pixels"; the rest are "named".
                    const char* picture = item->image < 0 || name == set->Images().end() ? "none"
                                          : wk::FindGalleryPixels(name->second)          ? "pixels"
                                                                                         : "named";
                    w.BeginObject()
                        .Int("id", item->id)
                        .String("caption", item->caption)
                        .Bool("label", item->IsLabel())
                        .String("picture", picture)
                        .EndObject();
                }
            });
    }
    if (withPopup && c.GetCommandBar()) {
        w.Key("menu");
        DescribeBarControls(w, c.GetCommandBar(), true);
    }
    w.EndObject();
}

// A null bar gives an empty array, so a caller can pass GetCommandBar() on without a test.
void DescribeBarControls(CJsonWriter& w, const wk::CommandBar* bar, bool withPopups) {
    w.Array([&] {
        for (int i = 0; bar && i < bar->GetControlCount(); ++i)
            DescribeBarControl(w, *bar->GetControl(i), withPopups);
    });
}

// Writes the popup and, under child, the submenu opened from it, until a popup is null or has no
// window. One menu with one submenu open nests as {..., "child": {..., "child": null}}.
void DescribeDropDown(CJsonWriter& w, const wk::PopupBar* popup) {
    if (!popup || !popup->m_hWnd) {
        w.Null();
        return;
    }
    RECT r{};
    popup->GetWindowRect(&r);
    // Indexed by the row's kind as a number, so the order must follow that enum, and a kind added
    // there needs a name here.
    static const char* const kKinds[] = {"button", "popup", "label", "slider", "gallery", "other"};
    w.BeginObject()
        .Int("owner", popup->GetOwner() ? popup->GetOwner()->GetID() : 0)
        .Rect("rect", r)
        .Array("rows", [&] {
            for (const auto& row : popup->GetRows()) {
                // Row rectangles are in the popup's client coordinates; the copy is converted to
                // the screen and the row is left as it was.
                RECT at = row.rect;
                popup->ClientToScreen(&at);
                w.BeginObject()
                    .Int("id", row.control->GetID())
                    .String("kind", kKinds[int(row.kind)])
                    .String("caption", row.control->GetCaption())
                    .Bool("bold", row.control->IsDefaultItem())
                    .Rect("rect", at);
                if (const auto* gallery = dynamic_cast<const wk::Gallery*>(row.control))
                    w.Int("selected", gallery->GetSelectedItem());
                w.EndObject();
            }
        });
    w.Key("child");
    DescribeDropDown(w, popup->GetChild());
    w.EndObject();
}

// main serves only to find the window that the tab row's rectangle is relative to.
void DescribeRibbon(CJsonWriter& w, const wk::RibbonBar& ribbon, HWND main) {
    const wk::RibbonTab* selected = ribbon.GetSelectedTab();
    // The tab row on the screen: the ribbon window's client rectangle's part.
    RECT row = ribbon.GetTabRowRect();
    const HWND window = RibbonWindowOf(main);
    // With no ribbon window, or an empty row, the rectangle is written as the ribbon gives it.
    if (window && row.right > row.left) {
        // The two corners are converted as points: with the client area's origin at (100, 50), a
        // row of {0, 24, 800, 48} becomes {100, 74, 900, 98}.
        POINT a{row.left, row.top}, b{row.right, row.bottom};
        wk::ClientToScreen(window, &a);
        wk::ClientToScreen(window, &b);
        row = RECT{a.x, a.y, b.x, b.y};
    }
    w.BeginObject()
        .Bool("minimized", ribbon.IsRibbonMinimized())
        .Bool("rtl", ribbon.IsRightToLeft())
        .Int("height", ribbon.GetThickness())
        .Int("selected", selected ? selected->GetID() : 0)
        .Int("window", window)
        .Rect("tabRowRect", row)
        .Array("tabs", [&] {
            for (int t = 0; t < ribbon.GetTabCount(); ++t) {
                const wk::RibbonTab* tab = ribbon.GetTab(t);
                w.BeginObject()
                    .Int("id", tab->GetID())
                    .String("caption", tab->GetCaption())
                    .Bool("visible", tab->IsVisible())
                    .Bool("selected", tab == selected)
                    .Bool("enabled", tab->GetEnabled())
                    .Int("contextColor", tab->GetContextColor())
                    .String("contextCaption", tab->GetContextCaption())
                    .Array("groups",
                           [&] {
                               for (int g = 0; g < tab->GetGroupCount(); ++g) {
                                   const wk::RibbonGroup* group = tab->GetGroup(g);
                                   w.BeginObject()
                                       .Int("id", group->GetID())
                                       .String("caption", group->GetCaption())
                                       .Bool("visible", group->IsVisible())
                                       .Key("controls");
                                   // Supplies the array that the "controls" key above waits for.
                                   // With false the controls' menus are left out; only the
                                   // application menu's items are written with their submenus.
                                   DescribeBarControls(w, group, false);
                                   w.EndObject();
                               }
                           })
                    .EndObject();
            }
        });
    w.Key("tabRow");
    DescribeBarControls(w, &ribbon, false);
    w.Key("quickAccess");
    DescribeBarControls(w, &ribbon.GetQuickAccessControls(), false);
    w.Key("applicationMenu");
    if (const wk::BarControl* app = ribbon.GetSystemButton()) {
        w.BeginObject().Int("id", app->GetID()).String("caption", app->GetCaption()).Key("items");
        DescribeBarControls(w, app->GetCommandBar(), true);
        w.Key("buttons");
        DescribeBarControls(w, &ribbon.GetSystemMenuButtons(), false);
        w.EndObject();
    } else {
        w.Null();
    }
    w.Key("dropDown");
    // The popup open at this moment, whichever control opened it; its owner member gives that
    // control's id, or 0.
    DescribeDropDown(w, wk::PopupBar::GetOpen());
    w.EndObject();
}

void DescribeStatusPane(CJsonWriter& w, HWND bar, int index) {
    auto* s = wk::GetControlState<wk::StatusBarState>(bar);
    // The index is checked against the panes as they are now; one out of range adds nothing to the
    // caller's open object.
    if (!s || index < 0 || index >= int(s->panes.size()))
        return;
    const auto& p = s->panes[std::size_t(index)];
    w.Int("pane", index)
        .String("text", p.text)
        .Int("checked", p.checked)
        .Int("pos", p.pos)
        .Bool("visible", p.visible);
}

// Rows start at the categories and DescribeGridItem goes down from each, so their nesting follows
// the grid's own tree. No selection is written as an empty path.
void DescribePropertyGrid(CJsonWriter& w, const wk::PropertyGrid& grid) {
    const wk::PGItem* selected = grid.GetSelectedItem();
    w.BeginObject()
        .Int("topIndex", grid.GetTopIndex())
        .String("selected", selected ? selected->GetPath() : std::string())
        .Array("rows",
               [&] {
                   for (int i = 0; i < grid.GetCategoryCount(); ++i)
                       DescribeGridItem(w, grid.GetCategory(i));
               })
        .EndObject();
}

void DescribeOpenModals(CJsonWriter& w) {
    w.Array([&] {
        for (const wk::OpenModal& m : wk::OpenModals::Get().List())
            w.Object([&] {
                w.String("kind", m.kind)
                    .String("class", m.className)
                    .String("title", m.title)
                    .String("text", m.text);
                w.Array("buttons", [&] {
                    for (const auto& [id, caption] : m.buttons)
                        w.Object([&] { w.Int("id", std::int64_t(id)).String("text", caption); });
                });
            });
    });
}

void DescribeMarkupElements(CJsonWriter& w, wk::MarkupView& view) {
    view.LayoutPage(true);
    // Opened before the document is looked up, so a view without one still gives an empty array.
    w.BeginArray();
    if (wk::markup::Document* document = view.GetDocument())
        document->ForEach([&](wk::markup::Element& e, int) {
            std::string text = e.Text();
            // Only a TextBlock with no text of its own is filled in: first from its descendants,
            // then from its Text attribute. Runs "Open " and "file" under one block give "Open
            // file".
            if (e.Type() == "TextBlock" && text.empty()) {
                // A text block shows the text of its runs.
                std::function<void(const wk::markup::Element&)> gather =
                    [&](const wk::markup::Element& x) {
                        for (const auto& c : x.Children()) {
                            text += c->Text();
                            gather(*c);
                        }
                    };
                gather(e);
                if (text.empty())
                    text = e.Get("Text");
            }
            w.BeginObject()
                .String("type", e.Type())
                .String("tag", e.Tag())
                .String("text", text)
                .Rect("rect", e.Rect())
                .Bool("hover", e.IsMouseOver())
                .EndObject();
        });
    w.EndArray();
}

namespace {

// Converts a client rectangle to the screen. An empty one becomes all zeros; shifted like the
// rest, it would look like a real place inside the window.
RECT ScreenRect(const wk::Wnd& wnd, RECT r) {
    if (r.right <= r.left || r.bottom <= r.top)
        return RECT{};
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    wnd.ClientToScreen(&a);
    wnd.ClientToScreen(&b);
    return RECT{a.x, a.y, b.x, b.y};
}

// popup must not be null: both callers test it first. Only this level is written; submenus are the
// caller's work.
void DescribeBreadcrumbRows(CJsonWriter& w, const CShellBreadcrumbCtrl& bar,
                            const wk::PopupBar* popup) {
    w.Array([&] {
        for (const auto& row : popup->GetRows()) {
            RECT at = row.rect;
            popup->ClientToScreen(&at);
            std::int64_t tag = -1;
            bar.GetMenuTag(row.control, tag);
            w.BeginObject()
                .String("text", row.control->GetCaption())
                .Int("tag", tag)
                .Rect("rect", at)
                .Rect("clientRect", row.rect)
                .Bool("enabled", row.control->GetEnabled())
                .Bool("submenu", row.kind == wk::PopupBar::RowKind::Popup)
                .EndObject();
        }
    });
}

} // namespace

void DescribeBreadcrumbBar(CJsonWriter& w, CShellBreadcrumbCtrl* bar) {
    // bar must not be null. The layout is updated before any area is read, so the rectangles match
    // the bar's present contents.
    bar->UpdateLayout();
    // One shape for segments and buttons alike. Each area is written twice, on the screen and in
    // client coordinates; an empty one shows as zeros on the screen side.
    auto element = [&](const CShellBreadcrumbCtrl::Element& e) {
        w.BeginObject()
            .String("text", e.text)
            .String("path", e.path)
            .Rect("rect", ScreenRect(*bar, e.area))
            .Rect("arrowRect", ScreenRect(*bar, e.arrow))
            .Rect("clientRect", e.area)
            .Rect("arrowClient", e.arrow)
            .Bool("hidden", e.hidden)
            .Bool("ellipsis", e.ellipsis)
            .EndObject();
    };
    w.BeginObject()
        .Int("window", bar->m_hWnd)
        .Int("ctrl", bar->GetDlgCtrlID())
        .Bool("visible", IsWindowShown(bar->m_hWnd))
        .Bool("enabled", bar->IsWindowEnabled() != FALSE)
        .Bool("empty", bar->IsEmpty())
        .String("prompt", bar->GetPrompt())
        .String("key", bar->GetInstanceKey())
        .Array("segments",
               [&] {
                   for (const auto& e : bar->GetSegments())
                       element(e);
               })
        .String("folder", bar->GetFolder())
        .String("name", bar->GetName())
        .String("extension", bar->GetExtension())
        .String("fullPath", bar->GetFullPath())
        .Bool("folderMode", bar->IsFolderMode())
        .Bool("compact", bar->IsCompact())
        .Bool("editingFullPath", bar->IsEditingFullPath())
        .Rect("nameRect", ScreenRect(*bar, bar->GetNameBox()))
        .String("editText", bar->GetEdit().m_hWnd ? bar->GetEdit().GetWindowText() : std::string())
        .Array("recentFolders", [&] {
            for (const std::string& f : bar->GetRecentFolders())
                w.String(f);
        });
    w.Object("buttons", [&] {
        w.Key("extension");
        element(bar->GetExtensionButton());
        w.Key("copy");
        element(bar->GetCopyButton());
        w.Key("browse");
        element(bar->GetBrowseButton());
    });
    w.Key("dropDown");
    const wk::PopupBar* open = wk::PopupBar::GetOpen();
    // All three must hold for the popup to count as this bar's: the bar's menu nesting is above 0,
    // a popup is open, and that popup notifies this bar's window. Otherwise dropDown is null, even
    // with some other menu open.
    if (bar->GetMenuNesting() > 0 && open && open->GetNotifyWindow() == bar->m_hWnd) {
        RECT r{};
        open->GetWindowRect(&r);
        w.BeginObject().Int("window", open->m_hWnd).Rect("rect", r).Key("entries");
        DescribeBreadcrumbRows(w, *bar, open);
        w.Key("child");
        // Goes down one submenu and no further, where DescribeDropDown follows the whole chain.
        if (const wk::PopupBar* child = open->GetChild()) {
            RECT cr{};
            child->GetWindowRect(&cr);
            w.BeginObject().Int("window", child->m_hWnd).Rect("rect", cr).Key("entries");
            DescribeBreadcrumbRows(w, *bar, child);
            w.EndObject();
        } else {
            w.Null();
        }
        w.EndObject();
    } else {
        w.Null();
    }
    w.EndObject();
}

void DescribeBreadcrumbBars(CJsonWriter& w) {
    w.Array([&] {
        // A bar in the list without a window is skipped, as it has no place on the screen to
        // describe.
        for (CShellBreadcrumbCtrl* bar : LiveBreadcrumbBars())
            if (bar->m_hWnd)
                DescribeBreadcrumbBar(w, bar);
    });
}

} // namespace qc::ui

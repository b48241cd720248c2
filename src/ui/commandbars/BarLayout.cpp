/*
 * Turns XML layout text into live command bars, and wraps live bars in adapters through which the
 * base library's localiser reads and replaces their texts. Loading goes from the resource store
 * through pugixml to a recursive walk that adds controls bar by bar, while whatever sits on no bar
 * is collected in the caller's BarLayout. Captions go in as written, so localising is a separate
 * call made once the bars exist. The adapters own only each other, not the bars and controls they
 * point to.
 */
#include "ui/commandbars/BarLayout.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <pugixml.hpp>

#include "base/langstrings/CommandBarText.h"
#include "base/resources/ResourceStore.h"
#include "platform/win/Log.h"

namespace qc::ui {
namespace {

struct TypeName {
    const char* name;
    int type;
};
constexpr TypeName kTypes[] = {
    {"Button", wk::ControlButton},
    {"Popup", wk::ControlPopup},
    {"ButtonPopup", wk::ControlButtonPopup},
    {"SplitButtonPopup", wk::ControlSplitButtonPopup},
    {"ComboBox", wk::ControlComboBox},
    {"Edit", wk::ControlEdit},
    {"Label", wk::ControlLabel},
    {"CheckBox", wk::ControlCheckBox},
    {"Gallery", wk::ControlGallery},
    {"Slider", wk::ControlSlider},
};

// Compares the whole name with case, so "button" or a missing attribute, which reads as an empty
// string, gives -1 and the caller skips the control.
int TypeOf(const char* name) {
    for (const auto& t : kTypes)
        if (std::strcmp(t.name, name) == 0)
            return t.type;
    return -1;
}

// Fills one bar level and calls itself for nested pop-ups, so categories from nested levels land
// in the same list.
void AddControls(wk::CommandBar& bar, const pugi::xml_node& parent, BarLayout* layout) {
    bool group = false;
    for (const pugi::xml_node node : parent.children()) {
        if (std::strcmp(node.name(), "Separator") == 0) {
            // Only remembered here: the next control really added starts the group. Separator,
            // unknown control, Button still puts the break before the Button, repeated separators
            // count once and a trailing one has no effect.
            group = true;
            continue;
        }
        if (std::strcmp(node.name(), "Control") != 0)
            continue;
        const int type = TypeOf(node.attribute("Type").as_string());
        const UINT id = node.attribute("Id").as_uint();
        if (type < 0) {
            QC_LOG_WARNING("Bar layout: control %u of unknown type \"%s\" skipped", id,
                           node.attribute("Type").as_string());
            continue;
        }
        wk::BarControl* c = bar.Add(type, id, node.attribute("Caption").as_string());
        if (!c)
            continue;
        c->SetDescription(node.attribute("Description").as_string());
        c->SetBeginGroup(group);
        group = false;
        if (layout && node.attribute("Category"))
            layout->categories.emplace_back(id, node.attribute("Category").as_string());
        // Items listed in the layout fill a drop-down that no menu resource filled.
        if (wk::IsPopupType(type) && node.child("Control")) {
            wk::CommandBar* popup = c->CreatePopupBar();
            // A pop-up that already has controls keeps them, and the items listed under it are
            // then not read, nor are their categories.
            if (popup->GetControlCount() == 0)
                AddControls(*popup, node, layout);
        }
    }
}

// A bar adapter owns a control adapter and the reverse, so one is declared ahead and
// BarAdapter::GetControl is defined once both types are complete.
class ControlAdapter;

class BarAdapter final : public base::ILocalizableBar {
public:
    explicit BarAdapter(wk::CommandBar* bar) : m_Bar(bar) {}
    std::string GetTitle() const override { return m_Bar->GetTitle(); }
    void SetTitle(const std::string& text) override;
    void DelayLayout() override { m_Bar->DelayLayout(); }
    int GetControlCount() const override { return m_Bar->GetControlCount(); }
    base::ILocalizableControl* GetControl(int index) override;

private:
    wk::CommandBar* m_Bar;
    // Holds just the control last asked for. The next GetControl destroys it with its sub-bar
    // adapter, so a caller must finish one control, nested bars included, before fetching another.
    std::unique_ptr<ControlAdapter> m_Current;
};

class ControlAdapter final : public base::ILocalizableControl {
public:
    explicit ControlAdapter(wk::BarControl* c) : m_C(c) {}
    std::string GetCaption() const override { return m_C->GetCaption(); }
    void SetCaption(const std::string& text) override { m_C->SetCaption(text); }
    std::string GetTooltip() const override { return m_C->GetTooltip(); }
    void SetTooltip(const std::string& text) override { m_C->SetTooltip(text); }
    std::string GetDescription() const override { return m_C->GetDescription(); }
    void SetDescription(const std::string& text) override { m_C->SetDescription(text); }
    // Null when the control has no bar of its own. A second call replaces the adapter that the
    // first one returned.
    base::ILocalizableBar* GetSubBar() override {
        if (!m_C->GetCommandBar())
            return nullptr;
        m_Sub = std::make_unique<BarAdapter>(m_C->GetCommandBar());
        return m_Sub.get();
    }

private:
    wk::BarControl* m_C;
    std::unique_ptr<BarAdapter> m_Sub;
};

void BarAdapter::SetTitle(const std::string& text) {
    m_Bar->SetTitle(text);
}

base::ILocalizableControl* BarAdapter::GetControl(int index) {
    wk::BarControl* c = m_Bar->GetControl(index);
    if (!c)
        return nullptr;
    m_Current = std::make_unique<ControlAdapter>(c);
    return m_Current.get();
}

class BarsAdapter final : public base::ILocalizableCommandBars {
public:
    explicit BarsAdapter(wk::CommandBars* bars) : m_Bars(bars) {}
    int GetBarCount() const override { return m_Bars->GetCount(); }
    base::ILocalizableBar* GetBar(int index) override {
        wk::CommandBar* bar = m_Bars->GetAt(index);
        if (!bar)
            return nullptr;
        m_Current = std::make_unique<BarAdapter>(bar);
        return m_Current.get();
    }

private:
    wk::CommandBars* m_Bars;
    std::unique_ptr<BarAdapter> m_Current;
};

} // namespace

// The failure checks all come before the first Add, so false leaves bars and layout untouched; a
// valid root without tool bars still gives true. Results are appended, so loading twice into one
// layout accumulates.
bool LoadBarLayoutText(wk::CommandBars* bars, const std::string& text, BarLayout* layout) {
    if (!bars)
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return false;
    const pugi::xml_node root = doc.child("CommandBars");
    if (!root)
        return false;
    for (const pugi::xml_node node : root.children("ToolBar")) {
        wk::CommandBar* bar =
            bars->Add(node.attribute("Id").as_uint(), node.attribute("Caption").as_string());
        if (bar)
            AddControls(*bar, node, layout);
    }
    // The layout owns the stand-alone pop-ups, so without one they and the texts are not read.
    if (layout) {
        for (const pugi::xml_node node : root.children("Popup")) {
            auto popup = std::make_unique<wk::CommandBar>(bars, node.attribute("Id").as_uint(),
                                                          node.attribute("Caption").as_string());
            AddControls(*popup, node, layout);
            layout->popups.push_back(std::move(popup));
        }
        // A missing Controls node is a null pugixml node without children, so the loop does not
        // run.
        for (const pugi::xml_node node : root.child("Controls").children("Control"))
            layout->texts.push_back({node.attribute("Id").as_uint(),
                                     node.attribute("Caption").as_string(),
                                     node.attribute("Description").as_string()});
    }
    return true;
}

bool LoadBarLayout(wk::CommandBars* bars, const std::string& resourceName, BarLayout* layout) {
    if (!bars)
        return false;
    const auto text = resources::ResourceStore::Current().Load("XCB", resourceName);
    if (!text) {
        QC_LOG_WARNING("Bar layout \"%s\" not found", resourceName.c_str());
        return false;
    }
    return LoadBarLayoutText(bars, *text, layout);
}

void LocalizeBars(wk::CommandBars* bars) {
    if (!bars)
        return;
    BarsAdapter adapter(bars);
    base::LocalizeCommandBar(adapter);
}

void LocalizeBar(wk::CommandBar* bar) {
    if (!bar)
        return;
    BarAdapter adapter(bar);
    base::LocalizeBarControls(adapter);
}

} // namespace qc::ui

#include "platform/window/core/CommandBars.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/window/core/Controls.h"

namespace wk {
namespace {

constexpr char kBarStateMagic[4] = {'Q', 'C', 'B', 'S'};
constexpr char kOptionsMagic[4] = {'Q', 'C', 'B', 'O'};
constexpr BYTE kVersion = 1;
// Bars a stored layout may name.
constexpr std::uint32_t kMaxStoredBars = 4096;

void Put32(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}

struct Reader {
    const std::vector<BYTE>& bytes;
    size_t at = 0;
    bool Has(size_t n) const { return bytes.size() - at >= n; }
    bool Get8(BYTE& v) {
        if (!Has(1))
            return false;
        v = bytes[at++];
        return true;
    }
    bool Get32(std::uint32_t& v) {
        if (!Has(4))
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(bytes[at++]) << (8 * i);
        return true;
    }
    bool Header(const char (&magic)[4]) {
        BYTE version = 0;
        if (!Has(5) || std::memcmp(bytes.data(), magic, 4) != 0)
            return false;
        at = 4;
        return Get8(version) && version == kVersion;
    }
};

} // namespace

BarControl::BarControl(CommandBar* parent, int type, UINT id, std::string caption)
    : m_Parent(parent), m_Type(type), m_Id(id), m_Caption(std::move(caption)) {}

CommandBar* BarControl::CreatePopupBar() {
    if (!m_Popup)
        m_Popup = std::make_unique<CommandBar>(m_Parent->GetCommandBars(), 0, m_Caption);
    return m_Popup.get();
}

void BarControl::RedrawParent() {
    if (m_Parent)
        m_Parent->Redraw();
}

CommandBar::CommandBar(CommandBars* owner, UINT barId, std::string title)
    : m_Owner(owner), m_BarId(barId), m_Title(std::move(title)) {}

BarControl* CommandBar::Add(int type, UINT id, std::string caption) {
    m_Controls.push_back(std::make_unique<BarControl>(this, type, id, std::move(caption)));
    return m_Controls.back().get();
}

namespace {

std::mutex g_ClassesLock;
std::map<std::string, BarControlFactory>& Classes() {
    static std::map<std::string, BarControlFactory> classes;
    return classes;
}

} // namespace

void RegisterBarControlClass(const std::string& className, BarControlFactory factory) {
    std::lock_guard lock(g_ClassesLock);
    Classes()[className] = std::move(factory);
}

bool IsBarControlClassRegistered(const std::string& className) {
    std::lock_guard lock(g_ClassesLock);
    return Classes().count(className) != 0;
}

Edit* BarControl::CreateEditControl() {
    return new Edit();
}

BarControl* CommandBar::AddByClass(const std::string& className, UINT id, std::string caption) {
    BarControlFactory factory;
    {
        std::lock_guard lock(g_ClassesLock);
        auto it = Classes().find(className);
        if (it == Classes().end())
            return nullptr;
        factory = it->second;
    }
    std::unique_ptr<BarControl> control = factory(this, id, std::move(caption));
    if (!control)
        return nullptr;
    control->m_ClassName = className;
    m_Controls.push_back(std::move(control));
    return m_Controls.back().get();
}

BarControl* CommandBar::GetControl(int index) const {
    return index >= 0 && index < int(m_Controls.size()) ? m_Controls[size_t(index)].get() : nullptr;
}

CommandBar* CommandBars::Add(UINT barId, std::string title, BarDock dock, int thickness) {
    m_Bars.push_back(std::make_unique<CommandBar>(this, barId, std::move(title)));
    CommandBar* bar = m_Bars.back().get();
    bar->SetDock(dock);
    bar->SetThickness(thickness);
    bar->SetHasWindow(m_Site != nullptr);
    return bar;
}

CommandBar* CommandBars::GetAt(int index) const {
    return index >= 0 && index < int(m_Bars.size()) ? m_Bars[size_t(index)].get() : nullptr;
}

CommandBar* CommandBars::FindBar(UINT barId) const {
    for (const auto& b : m_Bars) {
        if (b->GetBarID() == barId)
            return b.get();
    }
    return nullptr;
}

void CommandBars::RecalcFrameLayout() {
    ++m_Layouts;
    if (m_Site && m_Site->GetSafeHwnd())
        m_Site->RedrawWindow(nullptr, nullptr,
                             RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN |
                                 RDW_FRAME);
}

void CommandBars::RedrawCommandBars() {
    for (const auto& b : m_Bars) {
        if (b->IsVisible())
            b->Redraw();
    }
}

RECT CommandBars::RepositionBars(const RECT& client) const {
    RECT r = client;
    for (const auto& b : m_Bars) {
        if (!b->IsVisible())
            continue;
        const int t = b->GetThickness();
        switch (b->GetDock()) {
        case BarDock::Top:
            r.top += t;
            break;
        case BarDock::Bottom:
            r.bottom -= t;
            break;
        case BarDock::Left:
            r.left += t;
            break;
        case BarDock::Right:
            r.right -= t;
            break;
        case BarDock::Floating:
            break;
        }
    }
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

std::vector<BYTE> CommandBars::SaveBarState() const {
    std::vector<BYTE> out(kBarStateMagic, kBarStateMagic + 4);
    out.push_back(kVersion);
    Put32(out, std::uint32_t(m_Bars.size()));
    for (const auto& b : m_Bars) {
        Put32(out, b->GetBarID());
        out.push_back(b->IsVisible() ? 1 : 0);
        out.push_back(BYTE(b->GetDock()));
        Put32(out, std::uint32_t(b->GetThickness()));
    }
    return out;
}

bool CommandBars::LoadBarState(const std::vector<BYTE>& bytes) {
    Reader in{bytes};
    std::uint32_t count = 0;
    if (!in.Header(kBarStateMagic) || !in.Get32(count) || count > kMaxStoredBars ||
        !in.Has(size_t(count) * 10))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0, thickness = 0;
        BYTE visible = 0, dock = 0;
        in.Get32(id), in.Get8(visible), in.Get8(dock), in.Get32(thickness);
        if (CommandBar* b = FindBar(id)) {
            b->SetVisible(visible != 0);
            if (dock <= BYTE(BarDock::Floating))
                b->SetDock(BarDock(dock));
            if (thickness <= 0x7FFF)
                b->SetThickness(int(thickness));
        }
    }
    return true;
}

std::vector<BYTE> CommandBars::SaveOptions() const {
    std::vector<BYTE> out(kOptionsMagic, kOptionsMagic + 4);
    out.push_back(kVersion);
    for (bool v : {m_Options.showFullAfterDelay, m_Options.alwaysShowFullMenus, m_Options.showTips,
                   m_Options.largeIcons, m_Options.animation})
        out.push_back(v ? 1 : 0);
    return out;
}

bool CommandBars::LoadOptions(const std::vector<BYTE>& bytes) {
    Reader in{bytes};
    BYTE v[5] = {};
    if (!in.Header(kOptionsMagic) || !in.Has(5))
        return false;
    for (auto& b : v)
        in.Get8(b);
    m_Options = {v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0, v[4] != 0};
    return true;
}

CommandBar* CustomizeCommandsPage::GetControls(const std::string& category, bool create) {
    for (auto& [name, controls] : m_Categories)
        if (name == category)
            return controls.get();
    if (!create)
        return nullptr;
    m_Categories.emplace_back(category, std::make_unique<CommandBar>(nullptr, 0, category));
    return m_Categories.back().second.get();
}

} // namespace wk

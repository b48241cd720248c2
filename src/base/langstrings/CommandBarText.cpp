#include "base/langstrings/CommandBarText.h"

#include "base/langstrings/LanguageManager.h"

namespace qc::base {
namespace {

bool IsKeyText(const std::string& text) {
    return !text.empty() && text[0] == '$';
}

const std::string& KeyText(const std::string& text) {
    return CLanguageManager::Instance().GetStringRef(text.substr(1));
}

} // namespace

void LocalizeCommandBar(ILocalizableCommandBars& commandBars) {
    for (int i = 0; i < commandBars.GetBarCount(); ++i)
        if (ILocalizableBar* bar = commandBars.GetBar(i))
            LocalizeBarControls(*bar);
}

void LocalizeBarControls(ILocalizableBar& bar) {
    const std::string title = bar.GetTitle();
    if (IsKeyText(title)) {
        bar.SetTitle(KeyText(title));
        bar.DelayLayout();
    }
    for (int i = 0; i < bar.GetControlCount(); ++i)
        if (ILocalizableControl* c = bar.GetControl(i))
            LocalizeControl(*c, true);
    for (int i = 0; i < bar.GetOriginalControlCount(); ++i)
        if (ILocalizableControl* c = bar.GetOriginalControl(i))
            LocalizeControl(*c, true);
}

void LocalizeControl(ILocalizableControl& control, bool recursive) {
    const std::string caption = control.GetCaption();
    if (IsKeyText(caption))
        control.SetCaption(KeyText(caption));
    const std::string tooltip = control.GetTooltip();
    if (IsKeyText(tooltip))
        control.SetTooltip(KeyText(tooltip));
    if (control.GetTooltip().empty())
        control.SetTooltip(control.GetCaption());
    const std::string description = control.GetDescription();
    if (IsKeyText(description))
        control.SetDescription(KeyText(description));
    if (recursive)
        if (ILocalizableBar* sub = control.GetSubBar())
            LocalizeBarControls(*sub);
}

} // namespace qc::base

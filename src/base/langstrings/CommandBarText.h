#pragma once
// Texts of command bars and menus: a title, caption, tooltip or description written as "$" and a
// language key is replaced by the key's text (the empty text when no file defines it). The window
// layer adapts its bars and controls to the two interfaces below.

#include <string>

namespace qc::base {

class ILocalizableBar;

class ILocalizableControl {
public:
    virtual ~ILocalizableControl() = default;
    virtual std::string GetCaption() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual std::string GetTooltip() const = 0;
    virtual void SetTooltip(const std::string& text) = 0;
    virtual std::string GetDescription() const = 0;
    virtual void SetDescription(const std::string& text) = 0;
    // The control's own pop-up bar (menu item, split button), or null.
    virtual ILocalizableBar* GetSubBar() = 0;
};

class ILocalizableBar {
public:
    virtual ~ILocalizableBar() = default;
    virtual std::string GetTitle() const = 0;
    virtual void SetTitle(const std::string& text) = 0;
    // The bar lays itself out again after its title changed.
    virtual void DelayLayout() = 0;
    virtual int GetControlCount() const = 0;
    virtual ILocalizableControl* GetControl(int index) = 0;
    // The copy of the bar's first controls kept for resetting a customised bar (may be empty).
    virtual int GetOriginalControlCount() const { return 0; }
    virtual ILocalizableControl* GetOriginalControl(int) { return nullptr; }
};

class ILocalizableCommandBars {
public:
    virtual ~ILocalizableCommandBars() = default;
    virtual int GetBarCount() const = 0;
    virtual ILocalizableBar* GetBar(int index) = 0;
};

void LocalizeCommandBar(ILocalizableCommandBars& commandBars);
void LocalizeBarControls(ILocalizableBar& bar);
void LocalizeControl(ILocalizableControl& control, bool recursive);

} // namespace qc::base

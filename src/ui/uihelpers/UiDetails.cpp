#include "ui/uihelpers/UiDetails.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>

#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "platform/shell/FileManager.h"
#include "platform/win/Log.h"
#include "platform/win/MulDiv.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DataExchange.h"

namespace qc::ui {

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = qc::text::FormatV(format ? format : "", args);
    va_end(args);
    return text;
}

std::string FormatTranslatedString(const std::string& translated,
                                   const std::optional<std::string>& english, ...) {
    const std::string format = base::CheckedTranslatedFormat(translated, english);
    va_list args;
    va_start(args, english);
    std::string text = qc::text::FormatV(format.c_str(), args);
    va_end(args);
    return text;
}

void RgbToHsl(std::uint8_t red, std::uint8_t green, std::uint8_t blue, double& hue,
              double& saturation, double& lightness) {
    hue = 0;
    saturation = 0;
    const int maximum = std::max({red, green, blue}), minimum = std::min({red, green, blue});
    const double maxF = maximum / 255.0, minF = minimum / 255.0, delta = maxF - minF;
    if (delta == 0) {
        lightness = maxF;
        return;
    }
    lightness = (maxF + minF) * 0.5;
    saturation = lightness < 0.5 ? delta / (maxF + minF) : delta / (2 - maxF - minF);
    const double d = delta * 1530;
    double h;
    if (red == maximum)
        h = (green - blue) / d;
    else if (green == maximum)
        h = (blue - red) / d + 1.0 / 3;
    else
        h = (red - green) / d + 2.0 / 3;
    hue = h - std::floor(h);
}

std::string ExtractStringPart(const std::string& text, int part, const char* fallback) {
    std::string found;
    bool exists = false;
    if (part >= 0) {
        size_t start = 0;
        for (int i = 0; i < part && start != std::string::npos; ++i) {
            const size_t newline = text.find('\n', start);
            start = newline == std::string::npos ? newline : newline + 1;
        }
        if (start != std::string::npos) {
            exists = true;
            const size_t end = text.find('\n', start);
            found = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
    }
    if ((!exists || found.empty()) && fallback)
        return fallback;
    return found;
}

std::string LoadStringPart(UINT id, int part, const char* fallback) {
    return ExtractStringPart(resources::ResourceStore::Current().LoadString(id), part, fallback);
}

std::string EscapeMarkup(const std::string& text) {
    return qc::text::EscapeXml(text);
}

std::string MakeTooltipMarkupRaw(const char* text, const char* color) {
    if (!text)
        return "<StackPanel Orientation='Vertical'></StackPanel>";
    if (color)
        return FormatString("<StackPanel Orientation='Vertical'><TextBlock "
                            "HorizontalAlignment='Center' Foreground='#%s' "
                            "FontWeight='Bold'>%s</TextBlock></StackPanel>",
                            color, text);
    return FormatString("<StackPanel Orientation='Vertical'><TextBlock "
                        "HorizontalAlignment='Center'>%s</TextBlock></StackPanel>",
                        text);
}

std::string MakeTooltipMarkup(const char* text, const char* color) {
    if (!text)
        return MakeTooltipMarkupRaw(nullptr, color);
    // The colour goes into an attribute: only its hex digits are kept.
    std::string hex;
    if (color)
        for (const char* p = color; *p && hex.size() < 8; ++p)
            if (std::isxdigit(static_cast<unsigned char>(*p)))
                hex += *p;
    return MakeTooltipMarkupRaw(EscapeMarkup(text).c_str(), color ? hex.c_str() : nullptr);
}

std::string MakeButtonMarkup(const char* text, const char* color) {
    return MakeTooltipMarkup(text, color);
}

bool CopyStringToClipboardFormat(UINT format, const std::string& text) {
    if (wk::Clipboard::SetData(format, text))
        return true;
    QC_LOG_ERROR("SetClipboardData fail: GetLastError=%i", errno);
    return false;
}

bool CopyTextToClipboard(const std::string& text) {
    if (text.empty())
        return false;
    wk::App* app = wk::App::Get();
    if (!app || !app->GetBackend())
        return false; // no clipboard to open
    return CopyStringToClipboardFormat(wk::CF_UNICODETEXT, text);
}

void OpenFolderAndSelectFiles(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    std::string folder;
    fsutil::SplitPath(paths.front(), &folder, &folder, nullptr, nullptr);
    if (folder.empty())
        return;
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        std::string own;
        fsutil::SplitPath(path, &own, &own, nullptr, nullptr);
        if (own == folder)
            uris.push_back(shell::FileUri(path));
    }
    if (!shell::ShowItems(uris))
        wk::ShellOpen(folder);
}

void MoveCaptionToTooltip(wk::ThemedButton* button) {
    if (!button || !button->m_hWnd)
        return;
    button->SetTooltip(button->GetWindowText());
    button->SetWindowText("");
}

int ZoomPercentToSliderPos(int percent) {
    if (percent >= 100)
        return 500 + qc::win::MulDiv(percent - 100, 500, 400);
    return qc::win::MulDiv(percent - 10, 500, 90);
}

int SliderPosToZoomPercent(int position) {
    if (position > 500)
        return 100 + qc::win::MulDiv(position - 500, 400, 500);
    return 10 + qc::win::MulDiv(position, 90, 500);
}

void AddToolbarToCustomizeCategory(wk::CommandBars* bars, wk::CustomizeCommandsPage* page,
                                   const std::string& category, UINT toolbarId) {
    if (!bars || !page)
        return;
    wk::CommandBar* controls = page->GetControls(category, true);
    wk::CommandBar* bar = bars->FindBar(toolbarId);
    if (!controls || !bar)
        return;
    for (int i = 0; i < bar->GetControlCount(); ++i) {
        const wk::BarControl* c = bar->GetControl(i);
        wk::BarControl* copy = controls->Add(c->GetType(), c->GetID(), c->GetCaption());
        copy->SetFlags(c->GetFlags());
    }
}

void SetControlCaption(wk::BarControl* control, const std::string& text) {
    if (!control || !control->GetParent())
        return;
    wk::CommandBar* bar = control->GetParent();
    int index = -1;
    for (int i = 0; i < bar->GetControlCount(); ++i)
        if (bar->GetControl(i) == control)
            index = i;
    if (index <= 0)
        return;
    wk::BarControl* label = bar->GetControl(index - 1);
    if (label->GetCaption() == text)
        return;
    label->SetCaption(text);
    bar->DelayLayout();
}

void SetPercentCaption(wk::BarControl* control, int percent) {
    if (!control)
        return;
    const std::string& caption = control->GetCaption();
    SetControlCaption(control, percent == -1 ? FormatString("%s: -", caption.c_str())
                                             : FormatString("%s: %i%%", caption.c_str(), percent));
}

void SetScrollPosIfChanged(wk::ScrollBar* bar, int position) {
    if (bar && bar->m_hWnd && bar->GetScrollPos() != position)
        bar->SetScrollPos(position, TRUE);
}

namespace {

struct ElapsedState {
    std::function<std::int64_t()> clock;
    std::int64_t stamp = 0; // 100-ns ticks
};

ElapsedState& Elapsed() {
    static ElapsedState state;
    return state;
}

std::int64_t NowTicks() {
    if (Elapsed().clock)
        return Elapsed().clock() * 10000;
    // A steady clock: a clock set back never makes the elapsed time negative.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           100;
}

} // namespace

ElapsedResult MillisecondsSinceLastCall() {
    ElapsedResult result;
    result.elapsed = (NowTicks() - Elapsed().stamp) / 10000;
    result.restamp = [] { Elapsed().stamp = NowTicks(); };
    return result;
}

void SetElapsedClock(std::function<std::int64_t()> clock) {
    Elapsed().clock = std::move(clock);
    Elapsed().stamp = 0;
}

} // namespace qc::ui

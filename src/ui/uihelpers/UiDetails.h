#pragma once
// Free helpers that windows all over the program share: text formatting, colour conversion, string
// parts, tooltip markup, the clipboard, showing files in their folder, the zoom slider's mappings,
// command-bar captions and customisation categories, scroll positions and a time stamp between
// calls. Only MillisecondsSinceLastCall keeps state (one program-wide time stamp). UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ThemedButton.h"

namespace qc::ui {

// ---- text and colour ----
// printf into a new string.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a translated format: used only when it reads the same arguments in the same order
// as the English one (else the English one is).
std::string FormatTranslatedString(const std::string& translated,
                                   const std::optional<std::string>& english, ...);

// Hue in [0, 1), saturation and lightness in [0, 1] of 8-bit components. Red wins a tie for the
// largest component with green or blue, green wins one with blue.
void RgbToHsl(std::uint8_t red, std::uint8_t green, std::uint8_t blue, double& hue,
              double& saturation, double& lightness);

// Part `part` (0-based, parts separated by '\n') of the string-table text of an id in the current
// language; the fallback when that part is missing or empty and a fallback is given, else the
// (empty) part.
std::string LoadStringPart(UINT id, int part, const char* fallback = nullptr);
std::string ExtractStringPart(const std::string& text, int part, const char* fallback = nullptr);

// Tooltip markup for a text, bold in a colour (six hex digits, no '#') when one is given. The text
// is escaped for markup (&, <, >, ' and "); MakeTooltipMarkupRaw inserts it as it stands, for
// callers whose text is markup already.
std::string MakeTooltipMarkup(const char* text, const char* color = nullptr);
std::string MakeTooltipMarkupRaw(const char* text, const char* color = nullptr);
// A button's caption as markup: a vertical stack panel with the text as one centred block, bold in
// the ARGB colour (eight hex digits) when one is given; an empty stack panel without text. The disc
// burner's default buttons use "FF0000A0" while their action is possible.
std::string MakeButtonMarkup(const char* text, const char* color = nullptr);
// A text with &, <, >, ' and " written as markup entities.
std::string EscapeMarkup(const std::string& text);

// ---- clipboard and shell ----
// Puts a text on the clipboard as CF_UNICODETEXT; false for an empty text (the clipboard is not
// touched) or when the clipboard cannot be had or refuses it.
bool CopyTextToClipboard(const std::string& text);
// Hands a text to the clipboard under a format; false, with a log line, when the clipboard refuses
// it.
bool CopyStringToClipboardFormat(UINT format, const std::string& text);
// Opens the folder of the first path in the file manager with those listed files selected that lie
// in the same folder (exact comparison); the others are left out. Without a file manager the
// folder is opened with the desktop's opener. Nothing for an empty list.
void OpenFolderAndSelectFiles(const std::vector<std::string>& paths);
// Moves a picture button's caption into its tooltip (an icon-only button).
void MoveCaptionToTooltip(wk::ThemedButton* button);

// ---- zoom slider (positions 0 to 1000, 500 is 100 %) ----
int ZoomPercentToSliderPos(int percent);
int SliderPosToZoomPercent(int position);

// ---- command bars and sliders ----
// Appends copies of every control of bar toolbarId to the category of that text on the commands
// page (made at the end of the list when missing). Nothing without a page, category or bar.
void AddToolbarToCustomizeCategory(wk::CommandBars* bars, wk::CustomizeCommandsPage* page,
                                   const std::string& category, UINT toolbarId);
// "caption: -" (percent -1) or "caption: N%" into the control in front of this one.
void SetPercentCaption(wk::BarControl* control, int percent);
// Sets the caption of the control in front of this one in its bar (when it differs) and asks the
// bar for a new layout. Nothing without a bar or for the bar's first control.
void SetControlCaption(wk::BarControl* control, const std::string& text);
// Moves a scroll bar to a position only when it is elsewhere.
void SetScrollPosIfChanged(wk::ScrollBar* bar, int position);

// ---- elapsed time ----
struct ElapsedResult {
    std::int64_t elapsed = 0;      // milliseconds since the stamp
    std::function<void()> restamp; // sets the stamp to the time it runs
};
// Milliseconds since the program-wide stamp (0 at start-up) on a steady clock.
ElapsedResult MillisecondsSinceLastCall();
// Tests replace the clock (milliseconds; null: the steady clock) and reset the stamp.
void SetElapsedClock(std::function<std::int64_t()> clock);

} // namespace qc::ui

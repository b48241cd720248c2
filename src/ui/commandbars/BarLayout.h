#pragma once
// Command-bar layouts kept as XML resources of type "XCB": tool bars in order, each holding its
// controls (type, id, caption, description, category; a pop-up control lists its items inside),
// stand-alone pop-ups, and a flat "Controls" list of the English texts the customisation sheet
// shows. Captions written as "$" and a language key are localised after loading.

#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"

namespace qc::ui {

struct BarLayoutText {
    UINT id = 0;
    std::string caption, description;
};

struct BarLayout {
    // The stand-alone pop-ups of the layout (not shown on a bar).
    std::vector<std::unique_ptr<wk::CommandBar>> popups;
    // The English texts of the "Controls" list, in order.
    std::vector<BarLayoutText> texts;
    // The category of every control that names one, by id.
    std::vector<std::pair<UINT, std::string>> categories;
};

// Adds the tool bars of the layout to the bars, in its order. False (nothing added) when the
// resource is missing or is not such a layout; a control of an unknown type is skipped.
bool LoadBarLayout(wk::CommandBars* bars, const std::string& resourceName,
                   BarLayout* layout = nullptr);
// The same from layout text.
bool LoadBarLayoutText(wk::CommandBars* bars, const std::string& text, BarLayout* layout);
// Every bar's title and every control's caption, tooltip and description written as "$" and a
// language key (pop-ups included) become the key's text.
void LocalizeBars(wk::CommandBars* bars);
void LocalizeBar(wk::CommandBar* bar);

} // namespace qc::ui

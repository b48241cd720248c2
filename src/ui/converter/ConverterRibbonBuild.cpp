/*
 * Builds ribbon tabs and controls from their ids, with the words looked up by id, and lets a pane
 * close its tab with the shared run button.
 */
#include "ui/converter/ConverterRibbonBuild.h"

#include "platform/window/core/DpiScale.h"
#include "ui/converter/ConverterIds.h"
#include "ui/converter/ConverterTexts.h"

namespace qc::ui {

using namespace converterids;

wk::BarControl* ConverterRibbonBuild::Add(wk::CommandBar* bar, int kind, UINT id, int style,
                                          bool beginGroup, int width, const char* className) {
    if (!bar)
        return nullptr;
    // A class name asks the bar for a control of that class; without one the kind alone decides.
    wk::BarControl* c = className ? bar->AddOfClass(className, kind, id, CaptionOf(id))
                                  : bar->Add(kind, id, CaptionOf(id));
    if (!c)
        return nullptr;
    c->SetTooltip(TooltipOf(id));
    c->SetDescription(TooltipOf(id));
    c->SetStyle(style);
    c->SetBeginGroup(beginGroup);
    // A width of 64 becomes 96 at 144 dpi; 0 leaves the control's own width.
    if (width > 0)
        c->SetWidth(width * wk::Dpi().x / 96);
    if (kind == wk::ControlGallery || kind == wk::ControlComboBox)
        galleries.OnControlAdded(bar, c);
    return c;
}

wk::RibbonTab* ConverterRibbonBuild::Tab(int slot, UINT id) {
    tabs[size_t(slot)] = ribbon.AddTab(id, Text(id));
    return tabs[size_t(slot)];
}

void ConverterRibbonBuild::RunButton(wk::CommandBar* group) {
    // Add first gives the button the export id's words, so they are replaced afterwards. The fixed
    // width of 64 applies to English; other languages pass 0.
    if (wk::BarControl* c = Add(group, wk::ControlButton, kExportButton,
                                wk::ButtonIconAndCaptionBelow, false, English() ? 64 : 0)) {
        c->SetCaption(CaptionOf(kStartConversion));
        c->SetTooltip(TooltipOf(kStartConversion));
        c->SetDescription(TooltipOf(kStartConversion));
    }
}

void ConverterRibbonBuild::ExportGroup(wk::RibbonTab* tab) {
    wk::RibbonGroup* g = tab->AddGroup(kGroupConversion, Text(kGroupConversion));
    g->SetControlsCentering(true);
    RunButton(g);
}

} // namespace qc::ui

// The stabilisation tool's pane: its ribbon tab of settings (edits and combo boxes over the
// stabilisation settings, the reset button and the run button) and their commands.

#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterWindow.h"

#include <vector>

#include "settings/params/AppParams.h"
#include "ui/converter/ConverterIds.h"
#include "ui/converter/ConverterRibbonBuild.h"
#include "ui/converter/ConverterTables.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::ui {

using namespace converterids;

void CMainDlg::BuildStabilizationTab(ConverterRibbonBuild& b) {
    wk::RibbonTab* t = b.Tab(TabStabilization, kTabStabilization);
    wk::RibbonGroup* g = t->AddGroup(kGroupStabSettings, Text(kGroupStabSettings));
    // Each edit follows a label with its caption: the edits of the ribbon show no label of
    // their own.
    // Three rows a column: a column of three labels, then the column of their edits.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            if (wk::BarControl* label =
                    g->Add(wk::ControlLabel, 0, CaptionOf(kStabEdits[column * 3 + row])))
                label->SetStyle(wk::ButtonCaption);
        for (int row = 0; row < 3; ++row)
            b.Add(g, wk::ControlEdit, kStabEdits[column * 3 + row], wk::ButtonCaption, false, 70);
    }
    bool first = true;
    for (UINT id : kStabCombos) {
        const StabSetting* s = FindStabSetting(id);
        std::vector<unsigned> items(s->items.begin(), s->items.end());
        if (wk::BarControl* combo =
                b.galleries.AddComboGallery(g, id, id + 1000, items, 140, 140)) {
            combo->SetBeginGroup(first);
            combo->SetStyle(wk::ButtonCaption);
            combo->SetCaption(CaptionOf(id));
            combo->SetTooltip(CaptionOf(id));
            combo->SetDescription(DescriptionOf(id).empty() ? TooltipOf(id) : TooltipOf(id));
        }
        first = false;
    }
    wk::RibbonGroup* controls = t->AddGroup(kGroupStabControls, Text(kGroupStabControls));
    b.Button(controls, kResetStab);
    b.RunButton(controls);
    m_nStartSlot = TabStabilization;
}

void CMainDlg::OnStabControl(UINT id) {
    const StabSetting* s = FindStabSetting(id);
    wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(id) : nullptr;
    if (!s || !c)
        return;
    if (s->kind == StabControl::Edit) {
        if (auto text = ApplyStabEdit(id, c->GetEditText()))
            c->SetEditText(*text);
    } else if (s->kind == StabControl::Combo) {
        if (wk::Gallery* g = GetComboGallery(c))
            ApplyStabCombo(id, g->GetSelectedItem());
        else
            ApplyStabCombo(id, c->GetCurSel());
    }
    RefreshCommandBars();
}

void CMainDlg::OnUpdateStabControl(wk::CmdUI* ui) {
    ui->Enable(!Busy());
    const StabSetting* s = FindStabSetting(ui->m_nID);
    wk::BarControl* c = ui->m_pControl;
    if (!s || !c)
        return;
    if (s->kind == StabControl::Edit)
        c->SetEditText(StabEditText(*s));
    else if (s->kind == StabControl::Combo)
        c->SetCurSel(int(GetStabValue(*s)));
}

void CMainDlg::OnResetStab() {
    ResetStabSettings();
    RefreshCommandBars();
}

} // namespace qc::ui

// The main window's drawing-tool colours and styles: the pen, brush and text colours of the
// current colour context (automatic, chosen in a gallery or the colour dialog, the default theme)
// and the stored style presets of the rectangle, ellipse and tooltip galleries.

#include <algorithm>

#include "model/editorcontext/EditorContext.h"
#include "objects/text/AdvTextObject.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Gallery.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/mainwindow/ToolColorCommands.h"

namespace qc::ui {

namespace {

// The one selected object when it is a text object (36, 38, 44).
CAdvTextObject* SingleSelectedText() {
    const auto selection = editor::GetEditorContext().GetSelectedObjectsVector();
    if (selection.size() != 1)
        return nullptr;
    CBaseObject* o = selection.front();
    if (!o || !(o->IsClassId(36) || o->IsClassId(38) || o->IsClassId(44)))
        return nullptr;
    return dynamic_cast<CAdvTextObject*>(o);
}

} // namespace

// ---- colours ---------------------------------------------------------------------------------

int CToolColorCommands::GetToolStyle(int context) const {
    return m_Services.toolStyles && context >= 0 && context < ToolColors::kCategories
               ? m_Services.toolStyles[context]
               : 0;
}

int CToolColorCommands::ColorCategory() const {
    return std::clamp(m_nColorContext, 0, ToolColors::kCategories - 1);
}

void CToolColorCommands::OnUpdateColorPicker(wk::CmdUI* ui) {
    auto* picker = dynamic_cast<wk::PopupColorControl*>(ui->m_pControl);
    if (m_Frame.ReadCommandConditions().busyLight()) {
        ui->Enable(FALSE);
        return;
    }
    // Asked without the control (a command's state alone): as enabled as the picker is drawn.
    if (!picker) {
        ui->Enable(TRUE);
        return;
    }
    const int category = ColorCategory();
    const UINT id = ui->m_nID;
    const int tool = id == 180 || id == 220 ? ToolColors::Pen
                     : id == 182            ? ToolColors::Text
                                            : ToolColors::Brush;
    // The drop-down's "Default style" gallery shows the family's default theme of the context.
    m_Galleries.ShowDefaultTheme(picker, tool, m_ToolColors.defaultTheme[category][tool]);
    COLORREF color = m_ToolColors.color[category][tool];
    if (id == 220 || id == 182 || id == 224)
        if (CAdvTextObject* text = SingleSelectedText()) {
            bool mixed = false;
            const std::uint32_t word = id == 220   ? text->GetSelectionOutlineColor(mixed)
                                       : id == 182 ? text->GetSelectionTextColor(mixed)
                                                   : text->GetSelectionBackColor(mixed);
            // Contour and text colours shown opaque; the text brush keeps its alpha.
            color = id == 224 ? COLORREF(word) : COLORREF(word & 0xFFFFFF);
            m_ToolColors.color[category][tool] = color;
        }
    if (picker->GetColor() != color) {
        picker->SetColor(~color);
        picker->SetColor(color);
    }
    ui->Enable(TRUE);
}

void CToolColorCommands::OnUpdateToolColorSwitch(wk::CmdUI* ui) {
    if (m_Frame.ReadCommandConditions().busyLight()) {
        ui->Enable(FALSE);
        return;
    }
    const int category = ColorCategory();
    const UINT id = ui->m_nID;
    if (id >= ID_AUTO_COLOR_PEN && id <= ID_AUTO_COLOR_TEXT) {
        ui->SetCheck(m_ToolColors.automatic[category][id - ID_AUTO_COLOR_PEN] ? 1 : 0);
    } else {
        const int tool = id >= ID_TEXT_OFFICE_THEME_DEFAULT    ? ToolColors::Text
                         : id >= ID_BRUSH_OFFICE_THEME_DEFAULT ? ToolColors::Brush
                                                               : ToolColors::Pen;
        ui->SetCheck(int(id) == int(ID_DEFAULT_THEME_FIRST) + 10 * tool +
                                    m_ToolColors.defaultTheme[category][tool]
                         ? 1
                         : 0);
    }
    ui->Enable(TRUE);
}

namespace {

// The tool a colour gallery sets: the item sets 183 to 212 by family, and the galleries of the
// colour menus (default style 34890-34892, standard 34893-34895, background 34896-34898, themes
// 34900-34927), which go pen, brush, text in turn.
int ColorGalleryTool(UINT id) {
    if (id >= ID_PEN_DEFAULT_STYLE && id <= ID_TEXT_BACKGROUND_COLORS)
        return int(id - 34890) % 3 == 0   ? ToolColors::Pen
               : int(id - 34890) % 3 == 1 ? ToolColors::Brush
                                          : ToolColors::Text;
    if (id >= ID_PEN_OFFICE_THEME && id <= ID_TEXT_DELUXE_THEME)
        return id < ID_BRUSH_OFFICE_THEME  ? ToolColors::Pen
               : id < ID_TEXT_OFFICE_THEME ? ToolColors::Brush
                                           : ToolColors::Text;
    return id <= 192 ? ToolColors::Pen : id <= 202 ? ToolColors::Brush : ToolColors::Text;
}

} // namespace

void CToolColorCommands::OnColorGallery(UINT id, wk::NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::Gallery* gallery = nm ? wk::AsGallery(nm->control) : nullptr;
    if (!gallery || !gallery->GetItems())
        return;
    if (result)
        *result = 1;
    const wk::GalleryItem* item = gallery->GetItems()->GetItem(gallery->GetSelectedItem());
    if (!item || item->IsLabel())
        return;
    const int tool = ColorGalleryTool(id);
    const int category = ColorCategory();
    m_ToolColors.automatic[category][tool] = false;
    // The gallery's colours are 0xRRGGBB; the tools keep COLORREF.
    const std::uint32_t rgb = item->color;
    m_ToolColors.color[category][tool] =
        COLORREF(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    // The text colour is written with the other settings at shut-down.
    if (tool != ToolColors::Text)
        m_Frame.SaveSettings();
    ShowToolColor(tool);
}

// The tool's new colour reaches the selection's style, the canvas and the ribbon.
void CToolColorCommands::ShowToolColor(int tool) {
    m_Files.Shell().ApplyRibbonStyle(tool == ToolColors::Pen     ? 1
                                     : tool == ToolColors::Brush ? 2
                                                                 : 4);
    editor::CEditorContext::RedrawCanvas(&editor::GetEditorContext());
    m_Frame.UpdateCommandBars();
}

void CToolColorCommands::OnApplyToolColor(UINT id) {
    m_Files.Shell().ApplyRibbonStyle(id == 182 ? 4 : 2);
    editor::CEditorContext::RedrawCanvas(&editor::GetEditorContext());
}

void CToolColorCommands::OnAutomaticColor(UINT id) {
    const int tool = int(id - ID_AUTO_COLOR_PEN);
    const int category = ColorCategory();
    bool& automatic = m_ToolColors.automatic[category][tool];
    automatic = !automatic;
    if (automatic)
        m_ToolColors.color[category][tool] = ToolColors::AutomaticColor(tool);
    ShowToolColor(tool);
    m_Frame.SaveSettings();
}

void CToolColorCommands::OnMoreColors(UINT id) {
    const int tool = int(id - ID_MORE_COLORS_PEN);
    const int category = ColorCategory();
    wk::ColorDialog dialog(m_ToolColors.color[category][tool], 0x700, &m_Frame.Window());
    if (dialog.DoModal() != wk::IDOK)
        return;
    m_ToolColors.automatic[category][tool] = false;
    m_ToolColors.color[category][tool] = dialog.GetColor();
    if (tool != ToolColors::Text)
        m_Frame.SaveSettings();
    ShowToolColor(tool);
}

void CToolColorCommands::OnUseAsDefault(UINT id) {
    const int tool = id >= ID_TEXT_OFFICE_THEME_DEFAULT    ? 2
                     : id >= ID_BRUSH_OFFICE_THEME_DEFAULT ? 1
                                                           : 0;
    const int index = int(id) - (ID_DEFAULT_THEME_FIRST + 10 * tool);
    const int category = ColorCategory();
    if (m_ToolColors.defaultTheme[category][tool] == index)
        return;
    m_ToolColors.defaultTheme[category][tool] = index;
    m_Frame.SaveSettings();
    m_Frame.UpdateCommandBars();
}

void CToolColorCommands::OnStyleGallery(UINT id, wk::NMHDR* header, LRESULT* result) {
    const auto info = StyleGalleryOf(id);
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::Gallery* gallery = nm ? wk::AsGallery(nm->control) : nullptr;
    if (!info || !gallery || !gallery->GetItems())
        return;
    *result = 1;
    const wk::GalleryItem* item = gallery->GetItems()->GetItem(gallery->GetSelectedItem());
    if (!item || item->IsLabel())
        return;
    // A new style is stored at once; the one already marked is applied again all the same.
    const std::int32_t style = item->id - info->firstItemId;
    if (m_Services.toolStyles && m_Services.toolStyles[info->context] != style) {
        m_Services.toolStyles[info->context] = style;
        m_Frame.SaveSettings();
    }
    m_Files.Shell().ApplyRibbonStyle(8);
    m_Frame.UpdateCommandBars();
}

void CToolColorCommands::OnUpdateStyleGallery(wk::CmdUI* ui) {
    ui->Enable(true);
    const auto info = StyleGalleryOf(ui->m_nID);
    wk::Gallery* gallery = wk::AsGallery(ui->m_pControl);
    if (!info || !gallery || !gallery->GetItems() || !m_Services.toolStyles)
        return;
    gallery->SetSelectedItem(
        gallery->GetItems()->FindItem(info->firstItemId + m_Services.toolStyles[info->context]));
}

} // namespace qc::ui

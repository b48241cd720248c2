// The side of every parameter that faces the property grid: texts by string id, the changing-mode
// captions, the in-place buttons the edit flags ask for, the item texts and the re-formatting of
// the bound row's value text.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/langstrings/LanguageManager.h"
#include "model/params/BaseParameter.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/RangeHints.h"

namespace {

// The string ids these texts come from (-1 switches a step off).
constexpr int kChangingModeTextsId = 24551;
constexpr int kTemplateButtonTooltipId = 26700;
// Each text sits at its id plus an offset, so id 24551 would have its caption at 10024551, its
// description at 20024551 and its tooltip at 30024551. Base ids must stay below 10000000, or the
// three ranges run into each other.
constexpr std::uint32_t kCaptionOffset = 10000000;
constexpr std::uint32_t kDescriptionOffset = 20000000;
constexpr std::uint32_t kTooltipOffset = 30000000;

qc::base::CLanguageManager& Strings() {
    return qc::base::CLanguageManager::Instance();
}

// Returns exactly `parts` entries whatever the text holds. Missing lines stay empty and lines
// beyond the last part are dropped, so callers may index the result without a size check. "A\r\nB"
// split into 3 gives "A", "B" and "".
std::vector<std::string> SplitLines(const std::string& text, std::size_t parts) {
    std::vector<std::string> out(parts);
    std::size_t start = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        if (start > text.size())
            break;
        const std::size_t end = text.find('\n', start);
        out[i] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The split is at '\n' only, so text with Windows line ends would otherwise keep a '\r' at
        // the end of each part.
        if (!out[i].empty() && out[i].back() == '\r')
            out[i].pop_back();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// strtod skips leading blanks and stops at the first character that doesn't fit, so "12.5 dB"
// gives 12.5 and "3;7" gives 3. Text without a leading number gives 0, not an error.
double LeadingNumber(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

// An id of -1 keeps the present texts but still registers the mode captions and refreshes the row.
// Returning this allows chained calls.
CBaseParameter* CBaseParameter::SetTextsById(int id) {
    if (id != -1) {
        auto& strings = Strings();
        const auto uid = static_cast<std::uint32_t>(id);
        std::string text;
        // A cached caption id stands for all three texts having been split before. On this path a
        // field whose text can't be fetched keeps its old value.
        if (strings.HasCachedId(uid + kCaptionOffset)) {
            for (auto [offset, field] : {std::pair{kCaptionOffset, &m_Caption},
                                         std::pair{kDescriptionOffset, &m_Description},
                                         std::pair{kTooltipOffset, &m_Tooltip}})
                if (strings.TryGetStringById(uid + offset, text))
                    *field = text;
        } else if (strings.TryGetStringById(uid, text)) {
            // The combined text holds caption, description and tooltip on separate lines. All
            // three fields are overwritten, so a text of one line empties the description and the
            // tooltip. The parts are then stored under the offset ids, which lets later calls take
            // the branch above.
            const std::vector<std::string> parts = SplitLines(text, 3);
            m_Caption = parts[0];
            m_Description = parts[1];
            m_Tooltip = parts[2];
            strings.SetStringById(uid + kCaptionOffset, parts[0]);
            strings.SetStringById(uid + kDescriptionOffset, parts[1]);
            strings.SetStringById(uid + kTooltipOffset, parts[2]);
        }
    }
    RegisterChangingModeTexts();
    UpdateModeTexts();
    return this;
}

void CBaseParameter::RegisterChangingModeTexts() {
    if (kChangingModeTextsId == -1)
        return;
    auto& strings = Strings();
    const auto id = static_cast<std::uint32_t>(kChangingModeTextsId);
    if (strings.HasCachedId(id))
        return;
    std::string text;
    if (!strings.TryGetStringById(id, text))
        return;
    const std::vector<std::string> parts = SplitLines(text, 5);
    // The line number is the mode number. Empty lines are skipped without shifting the rest, so
    // "A\n\nC" registers ChangingMode0 and ChangingMode2 only.
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (!parts[k].empty())
            strings.SetStringByKey("ChangingMode" + std::to_string(k), parts[k]);
}

std::string CBaseParameter::ChangingModeText(int mode) {
    return Strings().GetStringByKey("ChangingMode" + std::to_string(mode));
}

void CBaseParameter::AttachGridItemToParent(CBaseParameter* parent, IGridItem* item) {
    if (parent && item && parent->m_GridItem)
        parent->m_GridItem->AddChildItem(item);
}

// Gives null both without a bound row and for a row that takes no in-place buttons, so callers
// must test the result.
IGridInplaceButton* CBaseParameter::AddInplaceButton(int id) {
    if (!m_GridItem || !m_GridItem->HasInplaceButtons())
        return nullptr;
    return m_GridItem->AddInplaceButton(GridButtonKind::Command, id);
}

// Each edit flag bit asks for one control: 1 the spin, 2 button 1, 4 button 2 and 8 button 3.
// Nothing here looks for controls already on the row, so this is meant to run once per bound row.
void CBaseParameter::CreateInplaceButtons() {
    if (!m_GridItem)
        return;
    if ((m_EditFlags & 1) && m_GridItem->HasInplaceControls())
        m_GridItem->AddSpin(GridSpinKind::Parameter);
    if (m_EditFlags & 2)
        if (IGridInplaceButton* b = AddInplaceButton(1)) {
            // The icon index carries the mode, so mode 2 shows icon 102. RefreshModeButton reads
            // it back to tell which mode the button shows.
            b->SetIconIndex(m_ChangingMode + 100);
            b->SetTooltip(ChangingModeText(m_ChangingMode));
            b->SetShowAlways(true);
        }
    if (m_EditFlags & 4)
        if (IGridInplaceButton* b = AddInplaceButton(2)) {
            b->SetCaption("...");
            b->SetShowAlways(true);
        }
    if (m_EditFlags & 8)
        if (IGridInplaceButton* b = AddInplaceButton(3)) {
            b->SetIconIndex(113);
            if (kTemplateButtonTooltipId != -1)
                b->SetTooltip(Strings().GetStringById(kTemplateButtonTooltipId));
            b->SetShowAlways(true);
        }
}

IGridSpin* CBaseParameter::GetItemSpinButton() const {
    return m_GridItem ? m_GridItem->GetFirstSpin() : nullptr;
}

int CBaseParameter::GetItemConstraintCount() const {
    return m_GridItem ? m_GridItem->GetConstraintCount() : 0;
}

void CBaseParameter::AddParamItemConstraint(const std::string& text, std::int64_t data) {
    if (m_GridItem)
        m_GridItem->AddConstraint(text, data);
}

void CBaseParameter::ClearItemConstraints() {
    if (m_GridItem)
        m_GridItem->ClearConstraints();
}

// -1 means that no row is bound; SetParamItemConstraintIndex likewise does nothing then.
int CBaseParameter::GetSelectedConstraintIndex() const {
    return m_GridItem ? m_GridItem->GetSelectedConstraintIndex() : -1;
}

void CBaseParameter::SetParamItemConstraintIndex(int index) {
    if (m_GridItem)
        m_GridItem->SetConstraintIndex(index);
}

void CBaseParameter::SetParamItemValueText(const std::string& text) {
    if (m_GridItem)
        m_GridItem->SetValue(text);
}

void CBaseParameter::SetItemFlags(unsigned flags) {
    if (m_GridItem)
        m_GridItem->SetFlags(flags);
}

void CBaseParameter::SetItemHidden(bool hidden) {
    if (m_GridItem)
        m_GridItem->SetHidden(hidden);
}

void CBaseParameter::SetItemConstraintEdit(bool on) {
    if (m_GridItem)
        m_GridItem->SetConstraintEdit(on);
}

void CBaseParameter::SetItemReadOnly(bool readOnly) {
    if (m_GridItem)
        m_GridItem->SetReadOnly(readOnly);
}

// A parameter without a row counts as not hidden.
bool CBaseParameter::IsItemHidden() const {
    return m_GridItem && m_GridItem->IsHiddenOrParentHidden();
}

// The mask bit for a code is 1 shifted left by that code. Mask 6 therefore accepts codes 1 and 2
// but not 3, and codes outside 1 to 3 never match.
bool CBaseParameter::MatchesGridNotification(int code, const IGridItem* item, int mask) const {
    if (!m_GridItem || item != m_GridItem.Get())
        return false;
    return (code == 1 && (mask & 2)) || (code == 2 && (mask & 4)) || (code == 3 && (mask & 8));
}

void CBaseParameter::RefreshModeButton() {
    if (!m_GridItem)
        return;
    IGridInplaceButton* b = m_GridItem->FindInplaceButton(1);
    // An icon that already fits the mode means there is nothing to change, which saves the redraw.
    if (!b || b->GetIconIndex() == m_ChangingMode + 100)
        return;
    b->SetIconIndex(m_ChangingMode + 100);
    b->SetTooltip(ChangingModeText(m_ChangingMode));
    m_GridItem->Redraw();
}

// The row must be bound before this call; here it only gets its buttons, texts and state. The
// hidden flag can hide the row but its absence doesn't show it again.
void CBaseParameter::CreateGridItem(const GridRefreshContext&) {
    if (!m_GridItem)
        return;
    CreateInplaceButtons();
    UpdateModeTexts();
    if (HasState(kStateExpanded))
        m_GridItem->Expand();
    if (m_Flags & kParamFlagHiddenInGrid)
        m_GridItem->SetHidden(true);
}

// For the two complex number kinds a range hint takes the place of the stored description. An
// empty hint falls back to m_Description, and an empty description to the caption.
void CBaseParameter::UpdateModeTexts() {
    if (!m_GridItem)
        return;
    std::string description;
    if (m_Kind == kParamComplexLong)
        FormatIntRangeHint(*this, &description);
    else if (m_Kind == kParamComplexDouble)
        FormatDoubleRangeHint(*this, &description);
    if (!m_Caption.empty() && m_Caption != m_GridItem->GetCaption())
        m_GridItem->SetCaption(m_Caption);
    if (description.empty())
        description = m_Description;
    m_GridItem->SetDescription(description.empty() ? m_Caption : description);
    // The first text that isn't empty wins: own tooltip, then the description chosen above, then
    // the caption. If all are empty, the row keeps the tooltip it has.
    for (const std::string* t : {&m_Tooltip, &description, &m_Caption})
        if (!t->empty()) {
            m_GridItem->SetTooltip(*t);
            break;
        }
    if (IGridInplaceButton* b = m_GridItem->FindInplaceButton(1))
        b->SetTooltip(ChangingModeText(m_ChangingMode));
}

// Reads the row's text, parses it and writes it back in standard form. Only the row changes; the
// parameter's own value isn't touched.
void CBaseParameter::UpdateGridItem() {
    if (!m_GridItem)
        return;
    const std::string text = m_GridItem->GetValue();
    if (m_Kind == kParamColor || m_Kind == kParamComplexColor) {
        // The canonical colour text of the row.
        if (auto* row = dynamic_cast<IGridColorItem*>(m_GridItem.Get()))
            row->SetColor(row->GetColor());
        else
            m_GridItem->SetValue(FormatColorText(ParseColorText(text)));
        return;
    }
    const bool doubles = HasState(kStateDoubleValued);
    if (m_ChangingMode == 0 || (m_Flags & kParamFlagConstantOnly)) {
        // Only the leading number counts, so "3;7" shrinks to 3 in constant mode. Integer kinds
        // scale the typed number by the divider before rounding: with a divider of 100, "1.25"
        // becomes 125.
        const double v = LeadingNumber(text);
        m_GridItem->SetValue(doubles ? FormatDoubleValue(v)
                                     : FormatLongValue(RoundHalfAway(v * m_Divider)));
        return;
    }
    // Without a ';' the whole text is the first value. A missing or blank second part repeats the
    // first, so "3" and "3; " both give the pair 3 and 3, while "3;7" gives 3 and 7.
    const std::size_t semi = text.find(';');
    const std::string firstText = text.substr(0, semi);
    std::string secondText = semi == std::string::npos ? std::string() : text.substr(semi + 1);
    if (secondText.find_first_not_of(" \t") == std::string::npos)
        secondText = firstText;
    const double a = LeadingNumber(firstText), b = LeadingNumber(secondText);
    m_GridItem->SetValue(
        doubles ? FormatDoublePair(a, b)
                : FormatLongPair(RoundHalfAway(a * m_Divider), RoundHalfAway(b * m_Divider)));
}

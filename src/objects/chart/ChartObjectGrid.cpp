// The chart object in the property grid: the fill-style rows of its fills and the buttons that
// add, move and remove its titles and palette entries.

#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartGrid.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartObjectRows.h"
#include "objects/chart/ChartParameterGroups.h"

namespace qc::chart {

namespace {

// Builds the chart's property grid and turns changes and button presses in it into changes of the
// parameters. FillPropertyGrid prepares the fill rows and gives each title and palette entry its
// item buttons, whose ids carry the group number. OnPropertyChanged later decodes such an id, lets
// ApplyGroupButton move or remove the group, and then rebuilds the member lists from the keys.
// That last step must follow an edit of the groups, because the next fill takes its loop bounds
// from those lists.
struct FillRows {
    const qc::params::ParamDeclaration *mode, *gradient, *hatch;
};
constexpr FillRows kChartFills[] = {
    {&chartrows::RowOf(chartrows::kTree, "LgndFillStyle"),
     &chartrows::RowOf(chartrows::kTree, "LgndFSGradientDirection"),
     &chartrows::RowOf(chartrows::kTree, "LgndFSHatchStyle")},
    {&chartrows::RowOf(chartrows::kTree, "DgrmBackgroundFillStyle"),
     &chartrows::RowOf(chartrows::kTree, "DgrmBckgrndFSGradientDirection"),
     &chartrows::RowOf(chartrows::kTree, "DgrmBckgrndFSHatchStyle")},
    {&chartrows::RowOf(chartrows::kTree, "DgrmAxsInterlacedFillStyle"),
     &chartrows::RowOf(chartrows::kTree, "DgrmAxsIntrlcdFSGradientDirection"),
     &chartrows::RowOf(chartrows::kTree, "DgrmAxsIntrlcdFSHatchStyle")},
};

// Moves or removes group n of a list; true when a group moved or was removed.
bool ApplyGroupButton(CBaseObject& object, std::string_view prefix, SuffixTable suffixes, int count,
                      const ItemButton& b) {
    const int n = b.item;
    // Looked up before anything is changed, because after a removal the key could no longer tell
    // whether group n had been there.
    const bool exists = object.FindParameter(GroupKey(prefix, n, "Settings")) != nullptr;
    // A move is one exchange named by the lower number of the pair: moving group 3 up and moving
    // group 2 down both pass 2. The first group cannot go up and the last cannot go down.
    if (b.action == kMoveUp)
        return n > 1 && exists && ExchangeIndexedGroups(n - 1, object, prefix, suffixes);
    if (b.action == kMoveDown)
        return n < count && exists && ExchangeIndexedGroups(n, object, prefix, suffixes);
    // Reached for every action other than the two moves.
    RemoveIndexedParameters(n, object, prefix, suffixes);
    return exists;
}

} // namespace

void CChartObject::FillPropertyGrid(const GridRefreshContext& context) {
    CDrawableObject::FillPropertyGrid(context);
    for (const FillRows& f : kChartFills)
        UpdateFillStyleItems(BuiltRow(*this, *f.mode), BuiltRow(*this, *f.gradient),
                             BuiltRow(*this, *f.hatch));
    for (int i = 1; i <= GetTitleCount(); ++i)
        AddItemButtons(FindParameter(GroupKey(kTitlePrefix, i, "Settings")), kTitleButtonBase, i,
                       27593, 27594, 27591);
    for (int i = 1; i <= GetPaletteCount(); ++i)
        AddItemButtons(FindParameter(GroupKey(kEntryPrefix, i, "Settings")), kEntryButtonBase, i,
                       27603, 27604, 27605);
}

int CChartObject::OnPropertyChanged(PropertyChange& change) {
    int rebuild = CDrawableObject::OnPropertyChanged(change);
    // An applied palette preset replaces the entry parameters, so the grid has to be built again
    // when the list changed.
    if (FollowChangedMarks())
        rebuild = 1;
    // Comes after FollowChangedMarks because a colour preset writes fill styles too. Only a mode
    // with the changed mark updates its two dependent rows.
    for (const FillRows& f : kChartFills)
        if (CBaseParameter* mode = BuiltRow(*this, *f.mode); mode && mode->IsChanged())
            UpdateFillStyleItems(mode, BuiltRow(*this, *f.gradient), BuiltRow(*this, *f.hatch));
    const auto setCustomPalette = [&] {
        if (CBaseParameter* presets = BuiltRow(*this, chartrows::kPalettePresetsRow)) {
            // Value 0 is the custom choice; values above 0 name a preset that FollowChangedMarks
            // would apply.
            presets->SetKeyValue(0, std::int32_t(0));
            ShowConstantValue(presets);
        }
    };
    if (WasPressed(BuiltRow(*this, chartrows::kAddTitleRow))) {
        AddTitle();
        rebuild = 1;
    }
    // The press is tested first, so the question is asked only when this button was used.
    if (WasPressed(BuiltRow(*this, chartrows::kRemoveAllTitlesRow)) && ConfirmRemoveAll()) {
        RemoveVariableParameters(chartrows::kTitlesRow.key.data());
        RebuildTitleLists();
        rebuild = 1;
    }
    const int id = change.ButtonId();
    // The gap between the two bases is passed along to keep entry button ids from being read as
    // title buttons.
    if (const auto b =
            DecodeItemButton(id, kTitleButtonBase, kEntryButtonBase - kTitleButtonBase)) {
        ApplyGroupButton(*this, kTitlePrefix, kTitleSuffixes, GetTitleCount(), *b);
        RebuildTitleLists();
        change.notice.handled = 1;
        rebuild = 1;
    }
    // AddPaletteEntry sets the preset to custom by itself, so setCustomPalette is not called here.
    if (WasPressed(BuiltRow(*this, chartrows::kAddEntryRow))) {
        AddPaletteEntry();
        rebuild = 1;
    }
    if (WasPressed(BuiltRow(*this, chartrows::kRemoveAllEntriesRow)) && ConfirmRemoveAll()) {
        RemoveVariableParameters(chartrows::kPaletteRow.key.data());
        setCustomPalette();
        RebuildPaletteLists();
        rebuild = 1;
    }
    if (const auto b = DecodeItemButton(id, kEntryButtonBase, 0)) {
        // A move that could not happen, such as the first entry going up, leaves the chosen preset
        // alone.
        if (ApplyGroupButton(*this, kEntryPrefix, kEntrySuffixes, GetPaletteCount(), *b))
            setCustomPalette();
        RebuildPaletteLists();
        change.notice.handled = 1;
        rebuild = 1;
    }
    // The preset rows show the values the rules left.
    for (const qc::params::ParamDeclaration* row :
         {&chartrows::kColorPresetsRow, &chartrows::kPalettePresetsRow})
        ShowConstantValue(BuiltRow(*this, *row));
    InvalidateCache();
    return rebuild;
}

} // namespace qc::chart

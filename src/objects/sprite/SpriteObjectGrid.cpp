// The sprite's rows in the property grid (container mode, "Show effects", the background brush)
// beside its echo parameters, and their changes applied to the sprite and its edit group.

#include <algorithm>

#include "base/langstrings/LanguageManager.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "objects/sprite/SpriteObject.h"

namespace {

// Each of these numbers goes to AddKeptGridRow together with the English name that the row is
// created under.
constexpr int kContainerText = 26261, kShowEffectsText = 26262, kBrushText = 26080;
constexpr int kColorText = 26083, kOpacityText = 26084;

// Both guards matter: a row the factory did not make is passed over, and without an edit group the
// row's highlight is left as it is. The comparison gets two sprites and returns true when their
// values count as the same.
template <class Equal>
void MarkDiffering(bool group, const CSpriteObject* object, IGridItem* row, const Equal& equal) {
    if (row && group)
        row->SetHighlight(GroupValueDiffers(object, equal));
}

// The lookup's result is not checked, because the text stays empty when nothing is found. A key
// that exists with an empty text therefore falls back to English too.
std::string LanguageText(const char* key, const char* english) {
    std::string text;
    qc::base::CLanguageManager::Instance().TryGetStringByKey(key, text);
    return text.empty() ? english : text;
}

} // namespace

// Dropping the references matters for OnPropertyChanged, which recognises a row by its pointer. An
// empty reference cannot match there, since a null item has already returned.
void CSpriteObject::ReleaseGridItems() {
    CDrawableObject::ReleaseGridItems();
    m_Rows = GridRows{};
}

// Locks rows by the mode passed in, so the caller must have stored or chosen that mode first. The
// container mode row is left out on purpose of the list, otherwise a plain container could not be
// switched back. Echo strength and type need two conditions: in automatic mode with the echo off,
// the echo buffer row is editable while these two are read-only.
void CSpriteObject::ApplyReadOnlyRules(int mode) {
    const bool plain = mode == kSpritePlainContainer;
    for (GridItemRef* row : {&m_Rows.showEffects, &m_Rows.brush, &m_Rows.color, &m_Rows.opacity})
        if (*row)
            (*row)->SetReadOnly(plain);
    SetParameterItemReadOnly(m_EchoBuffer, plain);
    const bool echoEditable = EchoOn() && !plain;
    SetParameterItemReadOnly(m_EchoStrength, !echoEditable);
    SetParameterItemReadOnly(m_EchoType, !echoEditable);
}

void CSpriteObject::FillPropertyGrid(const GridRefreshContext& context) {
    m_Rows = GridRows{};
    // The base fills first, because the sprite's rows hang below the category's grid item, which
    // is looked up further down. Without that item no sprite rows are added.
    CDrawableObject::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    if (context.refresh || !context.grid || !factory || !GetContainer())
        return;
    // One member of another class is enough to leave the sprite's rows out, since the comparisons
    // and the group sync work on CSpriteObject fields. Null members are passed over.
    const std::vector<CBaseObject*>& members = GetEditGroup();
    for (CBaseObject* member : members)
        if (member && member->GetClassId() != kClassSprite)
            return;
    const bool group = !members.empty();
    IGridItem* category = GetParamGridItem(m_Category);
    if (!category)
        return;
    using Self = CSpriteObject;
    const Settings& s = m_Settings;

    auto* mode =
        AddKeptGridRow(category, factory->CreateEnumItem("Use as container", s.UseAsContainer),
                       kContainerText, m_Rows.containerMode);
    if (mode) {
        mode->AddConstraint(LanguageText("Sprite.ContainerMode0", "Image"), kSpriteImageMode);
        mode->AddConstraint(LanguageText("Sprite.ContainerMode1", "Container"),
                            kSpritePlainContainer);
        mode->AddConstraint(LanguageText("Sprite.ContainerMode2", "Automatic"), kSpriteAutomatic);
        // The row was created before it had any choices, so the value is set again once all three
        // exist.
        mode->SetEnum(s.UseAsContainer);
        MarkDiffering(group, this, mode, [](const Self& a, const Self& b) {
            return a.m_Settings.UseAsContainer == b.m_Settings.UseAsContainer;
        });
    }
    auto* show = AddKeptGridRow(
        category,
        factory->CreateBoolCtrlItem("Show effects", s.ShowEffectsInEditMode != 0, nullptr),
        kShowEffectsText, m_Rows.showEffects);
    // Compared as on or off, so stored values 1 and 2 would not be highlighted as different.
    MarkDiffering(group, this, show, [](const Self& a, const Self& b) {
        return (a.m_Settings.ShowEffectsInEditMode != 0) ==
               (b.m_Settings.ShowEffectsInEditMode != 0);
    });
    auto* brush = AddKeptGridRow(category, factory->CreateEnumItem("Brush", s.FillBackground),
                                 kBrushText, m_Rows.brush);
    if (brush) {
        brush->AddConstraint(GridCaptionText(28153, "Transparent"), 0);
        brush->AddConstraint(GridCaptionText(28154, "Solid"), 1);
        brush->SetEnum(s.FillBackground);
        MarkDiffering(group, this, brush, [](const Self& a, const Self& b) {
            return a.m_Settings.FillBackground == b.m_Settings.FillBackground;
        });
        // Colour and opacity are children of the brush row, so they are made only when that row
        // exists.
        auto* color = AddKeptGridRow(brush, factory->CreateKitColorItem("Color", s.BackgroundColor),
                                     kColorText, m_Rows.color);
        MarkDiffering(group, this, color, [](const Self& a, const Self& b) {
            return a.m_Settings.BackgroundColor == b.m_Settings.BackgroundColor;
        });
        auto* opacity =
            AddKeptGridRow(brush, factory->CreateNumberItem("Opacity", s.BackgroundAlfa),
                           kOpacityText, m_Rows.opacity);
        // The same range to which OnPropertyChanged clamps the value.
        SetGridItemSpinRange(opacity, 0, 255);
        MarkDiffering(group, this, opacity, [](const Self& a, const Self& b) {
            return a.m_Settings.BackgroundAlfa == b.m_Settings.BackgroundAlfa;
        });
        // The rows are hidden instead of left out, so that a later change of the brush can show
        // them without filling the grid again.
        for (IGridItem* row : {static_cast<IGridItem*>(color), static_cast<IGridItem*>(opacity)})
            if (row)
                row->SetHidden(s.FillBackground == 0);
        brush->Expand();
    }
    category->Expand();
    // Has to come last: it works on the references in m_Rows, and a row added after it would miss
    // its read-only state.
    ApplyReadOnlyRules(s.UseAsContainer);
}

// The base handles the change first and its result is returned in every case; the branches below
// add the sprite's own effects. Rows are told apart by pointer, so at most one branch runs.
int CSpriteObject::OnPropertyChanged(PropertyChange& change) {
    const int base = CDrawableObject::OnPropertyChanged(change);
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    if (!item)
        return base;
    // True when the value has to be spread over the edit group even though this sprite's own value
    // did not change.
    const bool again = change.ApplyToGroup() || change.ButtonId() == kSynchWithKind;
    const auto invalidate = [](CSpriteObject& o) { o.InvalidateCache(); };
    if (item == m_Rows.containerMode.Get()) {
        int value = m_Settings.UseAsContainer;
        // The read stands before the flag, so the row's value is fetched even when the flag alone
        // would let the change through. The same order is used in the branches below.
        if (ReadChangedEnumItem(item, value, notice) || again) {
            m_Settings.UseAsContainer = value;
            SyncFieldInGroup<CSpriteObject>(
                this, item, [](CSpriteObject & o) -> auto& { return o.m_Settings.UseAsContainer; },
                notice, invalidate);
            // The other rows follow the new mode at once, without a refill of the grid.
            ApplyReadOnlyRules(m_Settings.UseAsContainer);
        }
    } else if (item == m_Rows.showEffects.Get()) {
        int value = m_Settings.ShowEffectsInEditMode;
        if (ReadChangedBoolItem(item, value, notice) || again) {
            m_Settings.ShowEffectsInEditMode = value;
            SyncFieldInGroup<CSpriteObject>(
                this, item,
                [](CSpriteObject & o) -> auto& { return o.m_Settings.ShowEffectsInEditMode; },
                notice, invalidate);
        }
    } else if (item == m_Rows.brush.Get()) {
        int value = m_Settings.FillBackground;
        if (ReadChangedEnumItem(item, value, notice) || again) {
            m_Settings.FillBackground = value;
            SyncFieldInGroup<CSpriteObject>(
                this, item, [](CSpriteObject & o) -> auto& { return o.m_Settings.FillBackground; },
                notice, invalidate);
            // Brush 0 hides both rows and any other value shows them, the same rule as in
            // FillPropertyGrid.
            for (GridItemRef* row : {&m_Rows.color, &m_Rows.opacity})
                if (*row)
                    (*row)->SetHidden(m_Settings.FillBackground == 0);
        }
    } else if (item == m_Rows.color.Get()) {
        std::uint32_t value = m_Settings.BackgroundColor;
        if (ReadChangedIntItem(item, value, notice) || again) {
            m_Settings.BackgroundColor = value;
            SyncFieldInGroup<CSpriteObject>(
                this, item, [](CSpriteObject & o) -> auto& { return o.m_Settings.BackgroundColor; },
                notice, invalidate);
        }
    } else if (item == m_Rows.opacity.Get()) {
        int value = m_Settings.BackgroundAlfa;
        if (ReadChangedEnumItem(item, value, notice) || again) {
            // An entry of 300 is stored as 255 and one of -5 as 0. Clamping comes before the sync,
            // which reads this field.
            m_Settings.BackgroundAlfa = std::clamp(value, 0, 255);
            SyncFieldInGroup<CSpriteObject>(
                this, item, [](CSpriteObject & o) -> auto& { return o.m_Settings.BackgroundAlfa; },
                notice, invalidate);
        }
    } else if (item == GetParamGridItem(m_EchoBuffer)) {
        // With the echo off its buffer is dropped, and strength and type are locked whatever the
        // mode. With the echo on only a plain container locks them. For these two rows this gives
        // the same outcome as ApplyReadOnlyRules.
        if (!EchoOn()) {
            ReleaseEchoBuffer();
            SetParameterItemReadOnly(m_EchoStrength, true);
            SetParameterItemReadOnly(m_EchoType, true);
        } else {
            const bool plain = m_Settings.UseAsContainer == kSpritePlainContainer;
            SetParameterItemReadOnly(m_EchoStrength, plain);
            SetParameterItemReadOnly(m_EchoType, plain);
        }
    }
    return base;
}

// The image object's rows in the property grid ("Image object settings") and their changes applied
// to the object and the image objects of its edit group.

#include <algorithm>

#include "model/library/ResourceLibrary.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "objects/image/ImageObject.h"
#include "platform/win/Text.h"

namespace {

// Program strings of the rows and choices.
constexpr int kCategoryText = 26220, kImageText = 26221, kBrowseText = 20110;
// kOriginalSizeText is used twice, for the small button in the size row and for the button row
// below it.
constexpr int kImageSizeText = 26223, kOriginalSizeText = 26224, kBordersText = 26225;
constexpr int kCropToolsText = 26226, kStretchText = 26070, kResizeModeText = 26071;
constexpr int kFillText = 26082, kColorText = 26083, kOpacityText = 20328;
// Icons of the in-place buttons.
constexpr int kBrowseIcon = 114, kOriginalSizeIcon = 115, kCropToolsIcon = 117;

void AddChoices(IGridItem* row, std::initializer_list<std::tuple<int, const char*, int>> choices) {
    // A null row is accepted, so callers can pass on the result of AddKeptGridRow without testing
    // it.
    if (!row)
        return;
    // The number stored with a choice is the very value the setting takes, so the text can change
    // freely but the value cannot.
    for (const auto& [id, english, value] : choices)
        row->AddConstraint(GridCaptionText(id, english), value);
}

std::string BordersText(const RECT& r) {
    // The order is left, top, right, bottom, so a picture cut by 50 at both sides reads "50; 0;
    // 50; 0". The casts make the arguments match %ld.
    return qc::text::Format("%ld; %ld; %ld; %ld", long(r.left), long(r.top), long(r.right),
                            long(r.bottom));
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Marks the row when an image object of the group holds another value.
template <class Equal>
void MarkDiffering(bool group, const CImageObject* object, IGridItem* row, const Equal& equal) {
    // A single object is never marked, since there is nothing to compare it with.
    if (row && group)
        row->SetHighlight(GroupValueDiffers(object, equal));
}

} // namespace

void CImageObject::ShowBordersRow() {
    // The cropping commands call this whether or not the grid shows the object; the reference is
    // null until FillPropertyGrid has made the row.
    if (m_Rows.borders)
        m_Rows.borders->SetValue(BordersText(m_Settings.CuttedBorders));
}

void CImageObject::FillPropertyGrid(const GridRefreshContext& context) {
    // Old row references are forgotten before anything else. The early returns below then leave
    // them null, and OnPropertyChanged cannot match an item against a row from an earlier fill.
    m_Rows = GridRows{};
    CDrawableObject::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    // The base rows are handled by now; on a refresh, or without a grid, factory or container, no
    // image rows are made.
    if (context.refresh || !context.grid || !factory || !GetContainer())
        return;
    const std::vector<CBaseObject*>& members = GetEditGroup();
    // One member of another class is enough to leave out the whole category, because the rows
    // below compare and change CImageObject settings.
    for (CBaseObject* member : members)
        if (member && member->GetClassId() != GetClassId())
            return;
    const bool group = !members.empty();
    using Self = CImageObject;
    const Settings& s = m_Settings;

    IGridItem* category =
        context.grid->AddGridCategory(GridCaptionText(kCategoryText, "Image object settings"));
    if (!category)
        return;
    m_Rows.category = GridItemRef(category);
    SetGridItemTextsById(category, kCategoryText);

    if (CResourceLibrary* library = ReachableLibrary(*this)) {
        auto* image = AddKeptGridRow(category, factory->CreateEnumItem("Image", GetPictureId()),
                                     kImageText, m_Rows.image);
        if (image) {
            std::vector<CResourceLibrary::Constraint> entries;
            library->AddResourceConstraints(&entries, kResourceImage);
            for (const auto& entry : entries)
                image->AddConstraint(entry.text, entry.data);
            // The current id is selected again now that the entries exist.
            image->SetEnum(GetPictureId());
            AddItemInplaceButtonOn(image, kImageBrowseCommand, kBrowseText, kBrowseIcon);
            // Pictures are compared by id, so two objects without a picture count as equal.
            MarkDiffering(group, this, image, [](const Self& a, const Self& b) {
                return a.GetPictureId() == b.GetPictureId();
            });
        }
    }

    // Without a picture the category holds just the image row. OnPropertyChanged follows the same
    // split and handles nothing but the picture choice in that case.
    if (m_Picture) {
        const std::int32_t w = m_Picture->m_nImageSizeCX, h = m_Picture->m_nImageSizeCY;
        IGridItem* size = AddKeptGridRow(
            category, factory->CreateItem("Image size", qc::text::Format("%d x %d", w, h)),
            kImageSizeText, m_Rows.size);
        if (size) {
            size->SetReadOnly(true);
            // The text cannot be edited, but the original size button in the same row has to keep
            // working.
            size->SetButtonsUsableWhenReadOnly(true);
            AddItemInplaceButtonOn(size, kImageOriginalSizeCommand, kOriginalSizeText,
                                   kOriginalSizeIcon);
            // What counts is the pixel size, not the picture: two different pictures of 640 x 480
            // are equal here. A member without a picture counts as differing.
            MarkDiffering(group, this, size, [](const Self& a, const Self& b) {
                const CResourceImage *pa = a.GetPicture(), *pb = b.GetPicture();
                return pa && pb && pa->m_nImageSizeCX == pb->m_nImageSizeCX &&
                       pa->m_nImageSizeCY == pb->m_nImageSizeCY;
            });
            if (!IsPositionFrozen())
                AddKeptGridRow(
                    size,
                    factory->CreateButtonItem(
                        GridCaptionText(kOriginalSizeText, "Set the original size"), 1, 1),
                    kOriginalSizeText, m_Rows.originalSize);
        }

        IGridItem* borders = AddKeptGridRow(
            category, factory->CreateItem("Cutted borders", BordersText(s.CuttedBorders)),
            kBordersText, m_Rows.borders);
        if (borders) {
            MarkDiffering(group, this, borders, [](const Self& a, const Self& b) {
                return SameRect(a.m_Settings.CuttedBorders, b.m_Settings.CuttedBorders);
            });
            // The cropping editor works on one object and its picture, so its buttons are offered
            // when there is no edit group.
            if (!group) {
                AddItemInplaceButtonOn(borders, kImageCropToolsCommand, kCropToolsText,
                                       kCropToolsIcon);
                AddKeptGridRow(borders,
                               factory->CreateButtonItem(
                                   GridCaptionText(kCropToolsText, "Crop tools..."), 1, 1),
                               kCropToolsText, m_Rows.cropTools);
            }
        }

        auto* stretch = AddKeptGridRow(
            category, factory->CreateBoolCtrlItem("Stretch image", s.StretchImage != 0, nullptr),
            kStretchText, m_Rows.stretch);
        MarkDiffering(group, this, stretch, [](const Self& a, const Self& b) {
            // The flag is compared as true or false, not as a number: a template stores -1 for
            // true, and that must equal any other non-zero value.
            return (a.m_Settings.StretchImage != 0) == (b.m_Settings.StretchImage != 0);
        });

        auto* mode = AddKeptGridRow(category, factory->CreateEnumItem("Resize mode", s.Mode),
                                    kResizeModeText, m_Rows.resizeMode);
        // The listed values go into Settings::Mode as they are. A new object has 4 there and so
        // shows cubic interpolation.
        AddChoices(mode, {{26072, "Nearest neighbor interpolation", 1},
                          {26073, "Linear interpolation", 2},
                          {26074, "Cubic interpolation", 4},
                          {26075, "Supersampling interpolation", 8},
                          {26076, "Lanczos interpolation", 16}});
        if (mode)
            mode->SetEnum(s.Mode);
        MarkDiffering(group, this, mode, [](const Self& a, const Self& b) {
            return a.m_Settings.Mode == b.m_Settings.Mode;
        });

        auto* fill =
            AddKeptGridRow(category, factory->CreateEnumItem("Fill background", s.FillBackground),
                           kFillText, m_Rows.fill);
        AddChoices(fill, {{28153, "Transparent", 0},
                          {28154, "Solid", 1},
                          {28157, "Blur background", kBackgroundBlurredFill}});
        if (fill) {
            fill->SetEnum(s.FillBackground);
            MarkDiffering(group, this, fill, [](const Self& a, const Self& b) {
                return a.m_Settings.FillBackground == b.m_Settings.FillBackground;
            });
            const bool blurred = s.FillBackground == kBackgroundBlurredFill;
            AddBlurredBackgroundItems(this, fill, m_Rows.blur, s.Blur, group);
            auto* color =
                AddKeptGridRow(fill, factory->CreateKitColorItem("Color", s.BackgroundColor),
                               kColorText, m_Rows.color);
            MarkDiffering(group, this, color, [](const Self& a, const Self& b) {
                return a.m_Settings.BackgroundColor == b.m_Settings.BackgroundColor;
            });
            // Opacity is shown beside the colour but belongs to the blur block, so its change is
            // handled in ApplyBlurRowChange and not with the other look rows.
            auto* opacity =
                AddKeptGridRow(fill, factory->CreateNumberItem("Opacity", s.Blur.Opacity),
                               kOpacityText, m_Rows.opacity);
            // The same limits are applied again when the value is read back, so the row and the
            // setting agree.
            SetGridItemSpinRange(opacity, 0, 255);
            MarkDiffering(group, this, opacity, [](const Self& a, const Self& b) {
                return a.m_Settings.Blur.Opacity == b.m_Settings.Blur.Opacity;
            });
            AddBlurFocusOffsetItems(this, fill, m_Rows.blur, s.Blur, group, blurred);
            // For a picture with transparency both rows stay visible but cannot be edited. Rows
            // that were not made are skipped.
            if (PictureHasTransparency())
                for (GridItemRef* row : {&m_Rows.blur.shift, &m_Rows.blur.offset})
                    if (*row)
                        (*row)->SetReadOnly(true);
            fill->Expand();
        }
    }
    category->Expand();
}

// The result tells whether the item was one of the blur rows, not whether a value changed. A
// changed mode is reported through modeChanged.
bool CImageObject::ApplyBlurRowChange(PropertyChange& change, bool& modeChanged) {
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    BlurBackgroundItems& rows = m_Rows.blur;
    if (!item)
        return false;
    // Either request means that the value shown is to be spread over the group even though the row
    // itself was not edited.
    const bool again = change.ApplyToGroup() || change.ButtonId() == kSynchWithKind;
    auto* source = dynamic_cast<CImageObject*>(change.GetSource(this));
    const auto apply = [&](auto place, auto value) {
        // When the request names another object as its source, that object's setting replaces the
        // value read from the row.
        if (source && source != this)
            value = source->m_Settings.Blur.*place;
        // Each object drops its own cache, since the pictures drawn with the old value are no
        // longer right for it.
        ForObjectAndGroup<CImageObject>(this, [&](CImageObject& o) {
            o.m_Settings.Blur.*place = value;
            o.InvalidateCache();
        });
        // After the loop the objects hold the same value, so the mark for differing values is
        // taken off.
        item->SetHighlight(false);
    };
    const auto intRow = [&](std::int32_t BlurBackgroundBlock::*place, int low, int high) {
        // The value starts as the current setting, so a spread without an edit passes on what the
        // object has. The row reader works with unsigned numbers; converting back restores the
        // sign, so a typed -1 is seen as negative and becomes the lower limit, while 300 for the
        // opacity becomes 255.
        std::uint32_t value = std::uint32_t(m_Settings.Blur.*place);
        if (ReadChangedIntItem(item, value, notice) || again)
            apply(place, std::clamp(std::int32_t(value), low, high));
    };
    // Distances and angles are taken as entered, without limits.
    const auto doubleRow = [&](double BlurBackgroundBlock::*place) {
        double value = m_Settings.Blur.*place;
        if (ReadChangedDoubleItem(item, value, notice) || again)
            apply(place, value);
    };
    // The item is known to be set here, so a row that was not made, with its null pointer, cannot
    // match.
    if (item == rows.mode.Get()) {
        int value = m_Settings.Blur.Mode;
        // The mode must really differ from the present one, because a change makes the caller fill
        // the whole grid again.
        if ((ReadChangedEnumItem(item, value, notice) || again) && value != m_Settings.Blur.Mode) {
            apply(&BlurBackgroundBlock::Mode, std::int32_t(value));
            modeChanged = true;
        }
    } else if (item == rows.levels.Get()) {
        intRow(&BlurBackgroundBlock::Level, 0, 100);
    } else if (item == m_Rows.opacity.Get()) {
        intRow(&BlurBackgroundBlock::Opacity, 0, 255);
    } else if (item == rows.shift.Get()) {
        doubleRow(&BlurBackgroundBlock::ShiftX);
    } else if (item == rows.offset.Get()) {
        doubleRow(&BlurBackgroundBlock::ShiftY);
    } else if (item == rows.length.Get()) {
        doubleRow(&BlurBackgroundBlock::Distance);
    } else if (item == rows.angle.Get()) {
        doubleRow(&BlurBackgroundBlock::Angle);
    } else if (item == rows.zoomShift.Get()) {
        doubleRow(&BlurBackgroundBlock::ZoomShiftX);
    } else if (item == rows.zoomOffset.Get()) {
        doubleRow(&BlurBackgroundBlock::ZoomShiftY);
    } else {
        return false;
    }
    return true;
}

int CImageObject::OnPropertyChanged(PropertyChange& change) {
    // The base comes first, and its result matters twice: a non-zero value keeps the picture
    // choice from running and is also reported to the caller.
    const int base = CDrawableObject::OnPropertyChanged(change);
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    const int button = change.ButtonId();

    // The picture choice (also the only step without a container or a picture).
    const auto choose = [&]() -> bool {
        // The choice runs for an edit of the image row or for its "Browse" button; without the row
        // there is nothing to read from.
        if (!m_Rows.image || (item != m_Rows.image.Get() && button != kImageBrowseCommand))
            return false;
        // Starting from the present id means that an unread row looks like an unchanged choice,
        // which ChooseImage turns down unless "Browse" was pressed.
        int chosen = GetPictureId();
        ReadChangedEnumItem(m_Rows.image.Get(), chosen, notice);
        int restore = GetPictureId();
        const bool changed =
            ChooseImage(chosen, button == kImageBrowseCommand ? button : 0, &restore);
        // The row is set in both cases. After a file was chosen it shows the new picture's id,
        // after a cancelled choice the id from before.
        if (auto* row = dynamic_cast<IGridEnumItem*>(m_Rows.image.Get()))
            row->SetEnum(changed ? GetPictureId() : restore);
        return changed;
    };
    // An object without a picture has just the image row, so the steps below, which use m_Picture
    // directly, are not reached.
    if (!GetContainer() || !m_Picture)
        return base ? base : (choose() ? 1 : 0);

    bool refill = false;
    // 1. The original size.
    if ((m_Rows.originalSize && ReadChangedButtonItem(m_Rows.originalSize.Get(), notice)) ||
        button == kImageOriginalSizeCommand) {
        // Every image object of the group takes the size of its own picture around its own centre,
        // so the group may end up with different sizes.
        for (CImageObject* object : WithEditGroup())
            object->SetOriginalSize();
        refill = true;
    } else if (!base && choose()) {
        refill = true;
    }

    // 2. The look.
    const bool again = change.ApplyToGroup() || button == kSynchWithKind;
    auto* source = dynamic_cast<CImageObject*>(change.GetSource(this));
    // This does for the plain settings what the blur rows do for their block: take the source's
    // value if there is one, store it in the object and its group, drop the caches and clear the
    // mark.
    const auto syncLook = [&](auto field, auto value) {
        if (source && source != this)
            value = source->m_Settings.*field;
        ForObjectAndGroup<CImageObject>(this, [&](CImageObject& o) {
            o.m_Settings.*field = value;
            o.InvalidateCache();
        });
        if (item)
            item->SetHighlight(false);
    };
    // The item is tested first because both sides can be null, when the change has no item and the
    // row was not made, and two nulls would compare equal.
    if (item && item == m_Rows.stretch.Get()) {
        int value = m_Settings.StretchImage;
        if (ReadChangedBoolItem(item, value, notice) || again)
            syncLook(&Settings::StretchImage, std::int32_t(value));
    } else if (item && item == m_Rows.resizeMode.Get()) {
        int value = m_Settings.Mode;
        if (ReadChangedEnumItem(item, value, notice) || again)
            syncLook(&Settings::Mode, std::int32_t(value));
    } else if (item && item == m_Rows.fill.Get()) {
        int value = m_Settings.FillBackground;
        if (ReadChangedEnumItem(item, value, notice) || again) {
            syncLook(&Settings::FillBackground, std::int32_t(value));
            ShowBlurredBackgroundItems(m_Rows.blur, m_Settings.Blur,
                                       value != kBackgroundBlurredFill);
        }
    } else if (item && item == m_Rows.color.Get()) {
        std::uint32_t value = m_Settings.BackgroundColor;
        if (ReadChangedIntItem(item, value, notice) || again)
            syncLook(&Settings::BackgroundColor, value);
    }

    // 3. The blurred background.
    bool modeChanged = false;
    // The call is made for any change; it leaves everything alone when the item is not a blur row,
    // so its result is not needed.
    ApplyBlurRowChange(change, modeChanged);

    // 4. The cut borders, kept inside the picture.
    if (item && item == m_Rows.borders.Get()) {
        RECT value = m_Settings.CuttedBorders;
        if (ReadChangedRectItem(item, value, notice) || again) {
            const std::int32_t w = m_Picture->m_nImageSizeCX, h = m_Picture->m_nImageSizeCY;
            // Each border is limited on its own: for a width of 100, 150 becomes 100 and -5
            // becomes 0. Left and right may still exceed the width together, as with 80 and 80;
            // GetSourceSize then uses the full width. The inner max keeps the limits in order.
            value.left = std::clamp<LONG>(value.left, 0, std::max(w, 0));
            value.right = std::clamp<LONG>(value.right, 0, std::max(w, 0));
            value.top = std::clamp<LONG>(value.top, 0, std::max(h, 0));
            value.bottom = std::clamp<LONG>(value.bottom, 0, std::max(h, 0));
            syncLook(&Settings::CuttedBorders, value);
            // The text is written again because the stored values may differ from what was typed.
            ShowBordersRow();
        }
    }

    // 5. The crop tools.
    if ((m_Rows.cropTools && ReadChangedButtonItem(m_Rows.cropTools.Get(), notice)) ||
        button == kImageCropToolsCommand)
        ShowCroppingEditor();

    if (modeChanged)
        change.refillGrid = 1;
    // The condition covers all three terms. Stretch, resize mode, fill, colour and border edits do
    // not ask for a refill by themselves.
    return modeChanged || refill || base ? 1 : 0;
}

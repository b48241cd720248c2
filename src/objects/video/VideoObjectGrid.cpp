// The video object's rows in the property grid ("Video object settings") and the handling of their
// changes: each is applied to the object and to the video objects of its edit group and told at
// once to their open media files.

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/timecode/TimeCode.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "objects/mediaedits/MediaGridRows.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/mediaedits/MediaTrimRows.h"
#include "objects/trimedit/TrimEdits.h"
#include "objects/video/AnimationObject.h"
#include "objects/video/VideoObject.h"
#include "platform/win/Text.h"

using namespace qc::objects;

namespace {

using Self = CVideoObject;
using S = CVideoObject::Settings;

// Program strings of the rows.
constexpr int kCategoryText = 26320, kVideoText = 26321, kNewText = 26322, kBrowseText = 20110;
constexpr int kResolutionText = 26323, kDurationText = 26324, kBordersText = 26225;
constexpr int kOriginalSizeText = 26224;
constexpr int kCropToolsText = 26226, kStretchText = 26079, kResizeModeText = 26071;
constexpr int kFillText = 26082, kColorText = 26083, kOpacityText = 20328;
constexpr int kLoopText = 26328, kBackwardsText = 26327;
constexpr int kSplitText = 26258;
constexpr int kReaspectText = 21106;
// Icons of the in-place buttons.
constexpr int kBrowseIcon = 114, kNewIcon = 120, kSizeIcon = 115, kLutIcon = 116, kCropIcon = 117;
// The toggles inside the HDR value rows (kind 9).
constexpr int kToggleKind = 9;
constexpr unsigned kErrorStyle = 513;
// "Failed to export LUT."
constexpr int kLutExportFailedText = 24119;

// A key without a program string is shown as the key itself, so a choice or button text does not
// come out blank.
std::string KeyText(const char* key) {
    std::string text = LoadStringByKey(key);
    return text.empty() ? std::string(key) : text;
}

// A null row is accepted, so callers can pass on what enumRow returned without a check of their
// own.
void AddKeyChoices(IGridItem* row, std::initializer_list<std::pair<const char*, int>> list) {
    if (!row)
        return;
    for (const auto& [key, value] : list)
        row->AddConstraint(KeyText(key), value);
}

// The order is left, top, right, bottom, as in RECT. The casts to long match the %ld conversions.
std::string BordersText(const RECT& r) {
    return qc::text::Format("%ld; %ld; %ld; %ld", long(r.left), long(r.top), long(r.right),
                            long(r.bottom));
}

// ceil(ms * rate / 1000) as the grid's frame rows show a trim.
long TrimFrames(double ms, double rate) {
    // The speed is passed as 1.0, so the frame rows count frames of source time whatever the
    // object's playback speed is.
    return qc::objects::FramesOfSourceTime(ms, 1.0, rate);
}

// An object without a resource reports -1 x -1, a size no real frame has, so in a group it differs
// from objects that have a source and equals others without one.
SIZE FrameSizeOf(const CVideoObject& object) {
    const CResourceVideo* v = object.GetVideoResource();
    return v ? SIZE{v->m_nImageSizeCX, v->m_nImageSizeCY} : SIZE{-1, -1};
}

} // namespace

// Dropping the kept references first means that a later ShowBordersRow, ShowTrimRows or
// UpdateHDRStates finds empty rows and does nothing, instead of writing into items of a closed
// grid.
void CVideoObject::ReleaseGridItems() {
    m_Rows = GridRows{};
    CDrawableObject::ReleaseGridItems();
}

// The crop commands call this after changing the borders, whether or not the grid is open; without
// a kept row there is nothing to show.
void CVideoObject::ShowBordersRow() {
    if (m_Rows.borders)
        m_Rows.borders->SetValue(BordersText(m_Settings.CuttedBorders));
}

// Derives the HDR rows' read-only flags and the usability of their toggle buttons from the
// settings, so it has to run after the rows exist and again after each change of a setting it
// reads. Example: with HDRUsingMode 2 and HDRToneMappingAlgo 0, the peak luminance and signal peak
// rows are locked together with their toggles, desaturation is locked but its toggle still works,
// and the level row follows its own toggle.
void CVideoObject::UpdateHDRStates() {
    const S& s = m_Settings;
    const bool mode1 = s.HDRUsingMode == 1;
    // HDRUsingMode 1 locks all six rows. HDRToneMappingAlgo 0 on its own locks just the rows that
    // test this flag, and leaves the profile, tone mapping and level rows to their own conditions.
    const bool off = mode1 || s.HDRToneMappingAlgo == 0;
    const auto put = [](GridItemRef& row, bool readOnly, bool buttons) {
        if (!row)
            return;
        row->SetReadOnly(readOnly);
        row->SetButtonsUsableWhenReadOnly(buttons);
    };
    put(m_Rows.colorProfile, mode1, false);
    put(m_Rows.toneMapping, mode1, false);
    put(m_Rows.npl, !s.HDRUseNPL || off, !off);
    put(m_Rows.level, !s.HDRUseTMLevel || mode1, !mode1);
    put(m_Rows.desat, !s.HDRUseTMDesat || off, !mode1);
    put(m_Rows.peak, !s.HDRUseTMPeak || off, !off);
}

// Each trim is shown twice, as a time code and as a frame count, and both are derived from the
// same millisecond value so that the two rows agree. The end comes from GetEndOffset, the value
// FillCategory also puts into the rows.
void CVideoObject::ShowTrimRows() {
    const qc::TimeCodeFormat format = ObjectTimeCodeFormat(*this);
    const double rate = ObjectFrameRate(*this);
    if (m_Rows.startTrim)
        m_Rows.startTrim->SetValue(qc::FormatTimeCodeMs(format, m_CuttedOffset, false));
    // The cast gives null for an empty reference as well as for a row of another kind, so one test
    // covers both.
    if (auto* n = dynamic_cast<IGridNumberItem*>(m_Rows.startFrames.Get()))
        n->SetNumber(TrimFrames(m_CuttedOffset, rate));
    if (m_Rows.endTrim)
        m_Rows.endTrim->SetValue(qc::FormatTimeCodeMs(format, GetEndOffset(), false));
    if (auto* n = dynamic_cast<IGridNumberItem*>(m_Rows.endFrames.Get()))
        n->SetNumber(TrimFrames(GetEndOffset(), rate));
}

// The filling is handed over as two callbacks, one for the base class's rows and one for this
// category, and FillMediaGrid decides when they run. Both capture by reference, so they must not
// be kept beyond this call.
void CVideoObject::FillPropertyGrid(const GridRefreshContext& context) {
    FillMediaGrid(
        *this, context, m_Rows, [&] { CDrawableObject::FillPropertyGrid(context); },
        [&] { FillCategory(context); });
}

// Builds the category from the current settings and keeps each row in m_Rows. Those references are
// what OnPropertyChanged later compares the changed item with, so a row that is not kept here
// cannot be handled there. Rows that make sense for one object alone, such as the trims, the
// cutting button and the crop tools, are left out when the object belongs to an edit group.
void CVideoObject::FillCategory(const GridRefreshContext& context) {
    IGridItemFactory* factory = GetGridItemFactory();
    const bool group = !GetEditGroup().empty();
    const bool single = !group;
    const bool animation = IsClassId(kClassAnimation);
    const S& s = m_Settings;
    GridRows& r = m_Rows;

    IGridItem* category =
        AddMediaCategory(context, kCategoryText, "Video object settings", r.category);
    if (!category)
        return;

    using Enum = IGridEnumItem;
    using Dbl = IGridDoubleItem;
    using Num = IGridNumberItem;
    using Bool = IGridBoolItem;
    // The first argument is an empty tag that carries the row's interface type, since a lambda
    // cannot be given a template argument conveniently. The last one is a function reading the
    // value from an object, which lets the group's objects be compared through the same reader.
    const auto mark = [&](auto rowClass, IGridItem* item, auto value) {
        using Row = typename decltype(rowClass)::type;
        MarkItemIfGroupDiffers<Row>(group, this, item, value);
    };
    // Rows come in two kinds: those with a program string number pass it as id and a null key,
    // while those with text keys pass 0 and the key. The result can be null, and the helpers
    // called on it have to cope with that.
    const auto enumRow = [&](IGridItem* parent, const char* caption, int value, int id,
                             const char* key, GridItemRef& keep) -> IGridItem* {
        IGridItem* row = AddKeptGridRow(parent, factory->CreateEnumItem(caption, value), id, keep);
        if (row && key)
            SetGridItemTextsByKey(row, key);
        return row;
    };
    // Turns a pointer to a settings field into a reader for mark. The pointer is captured by
    // value, so the returned function stays valid after this one has ended.
    const auto intField = [](std::int32_t S::*place) {
        return [place](const Self& o) { return std::int32_t(o.m_Settings.*place); };
    };
    const auto dblField = [](double S::*place) {
        return [place](const Self& o) { return o.m_Settings.*place; };
    };
    // An HDR number with an on/off button inside its row. The button's state is separate from the
    // number: switching it off keeps the value and merely locks the row, which UpdateHDRStates
    // does after the rows are built.
    const auto hdrDouble = [&](IGridItem* parent, const char* caption, const char* key,
                               double value, int high, bool use, const char* toggleKey,
                               double S::*place, GridItemRef& keep) {
        IGridItem* row = AddKeptGridRow(parent, factory->CreateDoubleItem(caption, value), 0, keep);
        if (!row)
            return;
        SetGridItemTextsByKey(row, key);
        SetGridItemSpinRange(row, 0, high);
        AddItemToggleButton(row, use, toggleKey);
        mark(std::type_identity<Dbl>{}, row, dblField(place));
    };

    // A. The source and how it is decoded.
    CResourceLibrary* library = nullptr;
    if (std::shared_ptr<IResourceLibrary> shared = GetResourceLibrary())
        library = shared->GetResourceStore();
    if (library) {
        // The resource's id doubles as the row's enum value, so the entries added below must carry
        // the same ids as their data for the current source to be found in the list.
        const int id = ObjectResourceId(*this);
        IGridItem* video =
            AddKeptGridRow(category, factory->CreateEnumItem("Video", id), kVideoText, r.video);
        if (video) {
            std::vector<CResourceLibrary::Constraint> entries;
            const auto* clip =
                dynamic_cast<const qc::formats::CResourceMulticam*>(m_MulticamResource.Get());
            // The list depends on the object: an animation is offered animation resources, a
            // multicam clip just the videos its own cameras use, and other objects the library's
            // videos.
            if (animation) {
                library->AddResourceConstraints(&entries, kResourceAnimation);
            } else if (clip) {
                library->AddResourceConstraintsIf(
                    &entries, kResourceVideo, [clip](const ResourceObjectRef& resource) {
                        // Cameras are matched by resource identity, so two library entries with
                        // equal names are still told apart.
                        for (const auto& camera : clip->GetCameras())
                            if (camera.resource.Get() == resource.Get())
                                return true;
                        return false;
                    });
            } else {
                library->AddResourceConstraints(&entries, kResourceVideo);
            }
            for (const auto& entry : entries)
                video->AddConstraint(entry.text, entry.data);
            ShowGridEnum(video, id);
            // A multicam clip gets no button, as its choice is limited to its cameras. An
            // animation gets the "new" button only outside a group, while a plain video gets the
            // browse button in both cases.
            if (!clip && (single || !animation)) {
                if (animation)
                    AddItemInplaceButtonOn(video, kVideoBrowseCommand, kNewText, kNewIcon);
                else
                    AddItemInplaceButtonOn(video, kVideoBrowseCommand, kBrowseText, kBrowseIcon);
            }
            mark(std::type_identity<Enum>{}, video,
                 [](const Self& o) { return ObjectResourceId(o); });
        }
        // Decoder, HDR, deinterlacing and audio sync rows hang under the source row, so they need
        // it to exist; animations do without them.
        if (video && !animation) {
            IGridItem* decoder =
                enumRow(video, "Decoder type", s.HWDecoderType, 0, "HWSettings.HWAccel", r.decoder);
            AddKeyChoices(decoder, {{"HWSettings.AppSettings", 256},
                                    {"HWSettings.Software", 0},
                                    {"HWSettings.NVidia", 1},
                                    {"HWSettings.IntelQSV", 3},
                                    {"HWSettings.DXVA", 4},
                                    {"HWSettings.D3D11VA", 5},
                                    {"HWSettings.CudaVA", 6}});
            ShowGridEnum(decoder, s.HWDecoderType);
            mark(std::type_identity<Enum>{}, decoder, intField(&S::HWDecoderType));

            IGridItem* processing = enumRow(video, "Processing mode", s.OpenGLMode, 0,
                                            "EffectHWModes.Name", r.processing);
            AddKeyChoices(processing, {{"EffectHWModes.AutoMode", 0},
                                       {"EffectHWModes.SWMode", 1},
                                       {"EffectHWModes.HWMode", 2}});
            ShowGridEnum(processing, s.OpenGLMode);
            mark(std::type_identity<Enum>{}, processing, intField(&S::OpenGLMode));

            IGridItem* hdr = enumRow(video, "HDR mode", s.HDRUsingMode, 0, "HDR.Mode", r.hdrMode);
            AddKeyChoices(hdr, {{"HDR.Mode0", 0}, {"HDR.Mode1", 1}, {"HDR.Mode2", 2}});
            ShowGridEnum(hdr, s.HDRUsingMode);
            mark(std::type_identity<Enum>{}, hdr, intField(&S::HDRUsingMode));
            // The HDR details are children of the mode row. If that row could not be made, their
            // references are not filled here.
            if (hdr) {
                IGridItem* profile = enumRow(hdr, "Color profile", s.HDRToneMappingAlgo, 0,
                                             "HDR.ToneMappingAlgo", r.colorProfile);
                AddKeyChoices(profile, {{"HDR.ToneMappingAlgo0", 0}, {"HDR.ToneMappingAlgo1", 1}});
                ShowGridEnum(profile, s.HDRToneMappingAlgo);
                mark(std::type_identity<Enum>{}, profile, intField(&S::HDRToneMappingAlgo));
                hdrDouble(hdr, "Nominal peak luminance", "HDR.NPL", s.HDRNPL, 10000, s.HDRUseNPL,
                          "HDR.NPLEnable", &S::HDRNPL, r.npl);
                IGridItem* tone = enumRow(hdr, "Tone mapping", s.HDRToneMapping, 0,
                                          "HDR.ToneMapping", r.toneMapping);
                if (tone) {
                    // The ten choices take their texts from numbered keys, HDR.ToneMapping0 to
                    // HDR.ToneMapping9, and the number is also the stored value, so renumbering
                    // the keys would change what saved settings mean.
                    for (int i = 0; i < 10; ++i)
                        tone->AddConstraint(
                            KeyText(("HDR.ToneMapping" + std::to_string(i)).c_str()), i);
                    ShowGridEnum(tone, s.HDRToneMapping);
                    mark(std::type_identity<Enum>{}, tone, intField(&S::HDRToneMapping));
                    hdrDouble(tone, "Level", "HDR.ToneMappingLevel", s.HDRToneMappingLevel, 1000,
                              s.HDRUseTMLevel, "HDR.TMLevelEnable", &S::HDRToneMappingLevel,
                              r.level);
                    hdrDouble(tone, "Desaturation strength", "HDR.ToneMappingDesat",
                              s.HDRToneMappingDesat, 100, s.HDRUseTMDesat, "HDR.TMDesatEnable",
                              &S::HDRToneMappingDesat, r.desat);
                    hdrDouble(tone, "Signal peak override", "HDR.ToneMappingPeak",
                              s.HDRToneMappingPeak, 20000, s.HDRUseTMPeak, "HDR.TMPeakEnable",
                              &S::HDRToneMappingPeak, r.peak);
                    tone->Expand();
                }
                // Has to come after the rows above, because it works through the kept references
                // and skips the empty ones.
                UpdateHDRStates();
            }

            IGridItem* deinterlacing = enumRow(video, "Use deinterlacing", s.DeinterlacingMode, 0,
                                               "Common.DeinterlacingModes", r.deinterlacing);
            if (deinterlacing) {
                AddKeyChoices(deinterlacing,
                              {{"Common.DeinterlacingMode0", 0}, {"Common.DeinterlacingMode1", 1}});
                AddGridIdChoices(deinterlacing, {{26163, "Top method", 3},
                                                 {26165, "Top linear method", 4},
                                                 {26164, "Bottom method", 5},
                                                 {26166, "Bottom linear method", 6},
                                                 {26161, "Middle method", 2},
                                                 {26162, "Blending method", 1},
                                                 {26167, "Blending top priority method", 7},
                                                 {26168, "Blending bottom priority method", 8}});
                ShowGridEnum(deinterlacing, s.DeinterlacingMode);
                mark(std::type_identity<Enum>{}, deinterlacing, intField(&S::DeinterlacingMode));
            }

            if (const TVideoStreamInfo* info = GetCurrentVideoStreamInfo(m_FileDesc.Get())) {
                const SIZE stored{info->Width, info->Height};
                const SIZE shown = CalcReaspectedSize(stored, SIZE{info->AspectX, info->AspectY});
                // The choice appears only when applying the stream's aspect changes the frame
                // size. If both sizes are equal there is nothing to re-aspect and the row would
                // have no effect.
                if (!SameGroupValue(shown, stored)) {
                    IGridItem* reaspect = enumRow(video, "Reaspect mode", s.ReAspectMode,
                                                  kReaspectText, nullptr, r.reaspect);
                    AddKeyChoices(reaspect, {{"Quality.AppSettings", 2},
                                             {"Quality.Quality", 1},
                                             {"Quality.FastProcessing", 0}});
                    ShowGridEnum(reaspect, s.ReAspectMode);
                    mark(std::type_identity<Enum>{}, reaspect, intField(&S::ReAspectMode));
                }
                // A stream without an embedded table gets no row. The export button is limited to
                // a single object, since it writes out one object's table.
                if (info->MetaInfo.get().LutSize > 0) {
                    IGridItem* lut = AddKeptGridRow(
                        video,
                        factory->CreateKitBoolItem("Apply embedded LUT", s.ApplyEmbeddedLUT != 0),
                        0, r.embeddedLut);
                    if (lut) {
                        SetGridItemTextsByKey(lut, "LUT.ApplyEmbeddedLUT");
                        if (single)
                            AddItemInplaceTextButtonOn(lut, kVideoExportLutCommand, "LUT.ExportLUT",
                                                       kLutIcon);
                        mark(std::type_identity<IGridKitBoolItem>{}, lut,
                             [](const Self& o) { return o.m_Settings.ApplyEmbeddedLUT != 0; });
                    }
                }
            }

            if (IGridItem* sync = AddSyncAudioRow(video, s.ReSynchAudio != 0, r.syncAudio))
                mark(std::type_identity<Bool>{}, sync,
                     [](const Self& o) { return o.m_Settings.ReSynchAudio != 0; });
            video->Expand();
        }
    }

    // B. What the object shows of its source.
    if (!m_VideoResource) {
        // Without a resource the category ends after the source rows, so that a source can still
        // be picked; OnPropertyChanged has a matching short path. Everything below uses the
        // resource through a reference and relies on this return.
        category->Expand();
        return;
    }
    const CResourceVideo& resource = *m_VideoResource;

    IGridItem* resolution =
        AddKeptGridRow(category,
                       factory->CreateSizeItem(
                           "Resolution", SIZE{resource.m_nImageSizeCX, resource.m_nImageSizeCY}),
                       kResolutionText, r.resolution);
    if (resolution) {
        // The size is a fact of the source and cannot be typed in, but the button inside the row
        // has to stay usable, hence the second call.
        resolution->SetReadOnly(true);
        resolution->SetButtonsUsableWhenReadOnly(true);
        AddItemInplaceButtonOn(resolution, kVideoOriginalSizeCommand, kOriginalSizeText, kSizeIcon);
        mark(std::type_identity<IGridItem>{}, resolution,
             [](const Self& o) { return FrameSizeOf(o); });
        if (!IsPositionFrozen())
            AddKeptGridRow(resolution,
                           factory->CreateButtonItem(
                               GridCaptionText(kOriginalSizeText, "Set the original size"), 1, 1),
                           kOriginalSizeText, r.originalSize);
    }

    // The spec takes its times in milliseconds. The start and end trims are requested for a single
    // object only, since the objects of a group can have different ones.
    MediaDurationSpec spec;
    spec.caption = "Video duration";
    spec.textId = kDurationText;
    spec.sourceMs = m_SourceDuration;
    spec.trims = single;
    spec.startMs = m_CuttedOffset;
    spec.endMs = GetEndOffset();
    MediaDurationRows time;
    if (IGridItem* duration = AddMediaDurationRows(category, *this, spec, time))
        mark(std::type_identity<IGridItem>{}, duration,
             [](const Self& o) { return o.m_SourceDuration; });
    // The helper fills a local set of rows, which is copied even when no duration row came back;
    // references left from an earlier filling are then overwritten by empty ones.
    r.duration = time.duration;
    r.startTrim = time.startTrim;
    r.startFrames = time.startFrames;
    r.endTrim = time.endTrim;
    r.endFrames = time.endFrames;
    r.sourceDuration = time.sourceDuration;
    if (single)
        AddCuttingButtonRow(category, r.cutting);

    IGridItem* borders =
        AddKeptGridRow(category, factory->CreateRectItem("Cutted borders", s.CuttedBorders),
                       kBordersText, r.borders);
    if (borders) {
        const int w = std::max(0, resource.m_nImageSizeCX),
                  h = std::max(0, resource.m_nImageSizeCY);
        // The first child gets the larger of the two dimensions and the next four follow RECT's
        // order, left and right limited by the width, top and bottom by the height. For 1920 x
        // 1080 the upper limits are 1920, 1920, 1080, 1920, 1080. The loop's double condition
        // copes with a row that has fewer or more children.
        const int ranges[5][2] = {{0, std::max(w, h)}, {0, w}, {0, h}, {0, w}, {0, h}};
        for (int i = 0; i < borders->GetChildCount() && i < 5; ++i)
            SetGridItemSpinRange(borders->GetChild(i), ranges[i][0], ranges[i][1]);
        mark(std::type_identity<IGridItem>{}, borders,
             [](const Self& o) { return o.m_Settings.CuttedBorders; });
        if (single) {
            AddItemInplaceButtonOn(borders, kVideoCropToolsCommand, kCropToolsText, kCropIcon);
            AddKeptGridRow(
                borders,
                factory->CreateButtonItem(GridCaptionText(kCropToolsText, "Crop tools..."), 1, 1),
                kCropToolsText, r.cropTools);
        }
    }

    IGridItem* stretch = AddKeptGridRow(
        category, factory->CreateBoolCtrlItem("Stretch video", s.StretchImage != 0, nullptr),
        kStretchText, r.stretch);
    mark(std::type_identity<Bool>{}, stretch,
         [](const Self& o) { return o.m_Settings.StretchImage != 0; });

    IGridItem* mode =
        enumRow(category, "Resize mode", s.Mode, kResizeModeText, nullptr, r.resizeMode);
    AddResizeModeChoices(mode);
    ShowGridEnum(mode, s.Mode);
    mark(std::type_identity<Enum>{}, mode, intField(&S::Mode));

    IGridItem* fill =
        enumRow(category, "Fill background", s.FillBackground, kFillText, nullptr, r.fill);
    if (fill) {
        AddGridIdChoices(fill, {{28153, "Transparent", 0},
                                {28154, "Solid", 1},
                                {28157, "Blur background", kBackgroundBlurredFill}});
        ShowGridEnum(fill, s.FillBackground);
        mark(std::type_identity<Enum>{}, fill, intField(&S::FillBackground));
        // The blur rows are added in two parts, with colour and opacity between them, so the order
        // of these calls is the order of the rows. Opacity is stored in the Blur block although
        // its row is shown for the other fills as well.
        AddBlurredBackgroundItems(this, fill, r.blur, s.Blur, group);
        IGridItem* color = AddKeptGridRow(
            fill, factory->CreateKitColorItem("Color", s.BackgroundColor), kColorText, r.color);
        mark(std::type_identity<IGridColorItem>{}, color,
             [](const Self& o) { return o.m_Settings.BackgroundColor; });
        IGridItem* opacity = AddKeptGridRow(
            fill, factory->CreateNumberItem("Opacity", s.Blur.Opacity), kOpacityText, r.opacity);
        SetGridItemSpinRange(opacity, 0, 255);
        mark(std::type_identity<Num>{}, opacity,
             [](const Self& o) { return std::int32_t(o.m_Settings.Blur.Opacity); });
        AddBlurFocusOffsetItems(this, fill, r.blur, s.Blur, group,
                                s.FillBackground == kBackgroundBlurredFill);
        // For a picture with transparency the two offset rows are locked after they are built.
        // Either may be missing, so each reference is tested.
        if (resource.GetImageHasTransparent())
            for (GridItemRef* row : {&r.blur.shift, &r.blur.offset})
                if (*row)
                    (*row)->SetReadOnly(true);
        fill->Expand();
    }

    IGridItem* loop = AddKeptGridRow(category, factory->CreateEnumItem("Loop mode", s.LoopMode),
                                     kLoopText, r.loopMode);
    AddPictureLoopChoices(loop);
    ShowGridEnum(loop, s.LoopMode);
    mark(std::type_identity<Enum>{}, loop, intField(&S::LoopMode));

    IGridItem* backwards = AddKeptGridRow(
        category,
        factory->CreateBoolCtrlItem("Playing backwards", s.PlayingBackwards != 0, nullptr),
        kBackwardsText, r.backwards);
    mark(std::type_identity<Bool>{}, backwards,
         [](const Self& o) { return o.m_Settings.PlayingBackwards != 0; });

    // The reframing rows are children of the speed row, so they are built only when AddSpeedRow
    // returned one.
    if (IGridItem* speed = AddSpeedRow(category, s.Reframing, s.LoopMode, r.speed)) {
        mark(std::type_identity<Num>{}, speed, intField(&S::Reframing));
        IGridItem* rm =
            enumRow(speed, "Reframing mode", s.ReframingMode, 0, "Reframing.Mode", r.reframingMode);
        AddKeyChoices(rm, {{"Reframing.SimpleMode", 0},
                           {"Reframing.BlendingMode", 1},
                           {"Reframing.OpticalFlowMode", 2}});
        ShowGridEnum(rm, s.ReframingMode);
        mark(std::type_identity<Enum>{}, rm, intField(&S::ReframingMode));
        IGridItem* ft = enumRow(speed, "Optical flow type", s.OpticalFlowType, 0,
                                "Reframing.OpticalFlowType", r.flowType);
        AddKeyChoices(ft, {{"Reframing.DISType", 1}, {"Reframing.FarnebackType", 0}});
        ShowGridEnum(ft, s.OpticalFlowType);
        mark(std::type_identity<Enum>{}, ft, intField(&S::OpticalFlowType));
        IGridItem* q =
            enumRow(speed, "Quality", s.OpticalFlowQuality, 0, "Quality.Quality", r.quality);
        AddKeyChoices(q, {{"Quality.FastProcessing", 0},
                          {"Quality.NormalQuality", 1},
                          {"Quality.HighQuality", 2},
                          {"Quality.BestQuality", 3}});
        ShowGridEnum(q, s.OpticalFlowQuality);
        mark(std::type_identity<Enum>{}, q, intField(&S::OpticalFlowQuality));
        IGridItem* bl =
            enumRow(speed, "Blur level", s.OpticalFlowBlur, 0, "Reframing.Blur", r.blurLevel);
        AddKeyChoices(bl, {{"Reframing.Blur1", 1},
                           {"Reframing.Blur3", 3},
                           {"Reframing.Blur5", 5},
                           {"Reframing.Blur7", 7}});
        ShowGridEnum(bl, s.OpticalFlowBlur);
        mark(std::type_identity<Enum>{}, bl, intField(&S::OpticalFlowBlur));
        // The optical flow rows are built in each mode and merely hidden unless the mode is 2. A
        // change of mode can then show them by flipping the flag, without filling the grid again.
        for (GridItemRef* row : {&r.flowType, &r.quality, &r.blurLevel})
            if (*row)
                (*row)->SetHidden(s.ReframingMode != 2);
    }

    AudioStretchSpec sound;
    sound.caption = "Sound stretching mode";
    sound.offChoice = true;
    sound.method = s.UseAudioStretchMode;
    sound.mode = s.AudioStretchingMode;
    sound.antialiasing = s.AudioStretchingAntialiasing;
    AudioStretchRows stretchRows;
    if (IGridItem* method = AddAudioStretchRows(category, sound, stretchRows)) {
        mark(std::type_identity<Enum>{}, method, intField(&S::UseAudioStretchMode));
        mark(std::type_identity<Enum>{}, stretchRows.mode.Get(), intField(&S::AudioStretchingMode));
        mark(std::type_identity<Enum>{}, stretchRows.antialiasing.Get(),
             intField(&S::AudioStretchingAntialiasing));
    }
    // Copied whether or not the rows were made, so that m_Rows does not keep references from an
    // earlier filling.
    r.stretchMode = stretchRows.method;
    r.stretchingMode = stretchRows.mode;
    r.antialiasing = stretchRows.antialiasing;

    // Animations get no volume, track or split rows, so the handlers for these find empty
    // references. An m_AudioTrack of -1 stands for no track: there is then no sound to split off
    // and the split button is hidden.
    if (!animation) {
        mark(std::type_identity<Dbl>{},
             AddAudioVolumeRow(category, s.AudioVolume, m_AudioTrack, r.volume),
             dblField(&S::AudioVolume));
        if (IGridItem* track =
                AddAudioTrackRow(category, m_FileDesc.Get(), m_AudioTrack, r.audioTrack)) {
            mark(std::type_identity<Enum>{}, track,
                 [](const Self& o) { return std::int32_t(o.m_AudioTrack); });
            IGridItem* split =
                AddKeptGridRow(category,
                               factory->CreateButtonItem(
                                   GridCaptionText(kSplitText, "Split to video and audio"), 1, 1),
                               kSplitText, r.split);
            if (split)
                split->SetHidden(m_AudioTrack == -1);
        }
    }
    category->Expand();
}

// Spreads one integer setting over the object and its group, then runs the effect on each object.
// The caller must have stored the new value in m_Settings already: it is read back from there,
// unless the notice names another video object as the source, whose value then wins.
void CVideoObject::SyncSetting(IGridItem* item, std::int32_t S::*place,
                               const PropertyChangeNotice* notice,
                               const std::function<void(CVideoObject&)>& effect) {
    auto* source = dynamic_cast<CVideoObject*>(GetSynchSourceObject(this, notice));
    // Copied before the loop, so that the value stays the same while the objects, the source
    // possibly among them, are being written.
    const std::int32_t value = (source ? source : this)->m_Settings.*place;
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        o.m_Settings.*place = value;
        if (effect)
            effect(o);
    });
    if (!item)
        return;
    item->SetHighlight(false);
    // A check box row still shows the edited object's own value. When the value came from another
    // object the box has to be set to it, or the row and the setting would disagree.
    if (item->GetItemKind() == GridItemKind::BoolCtrl) {
        SetItemKeyButtonsState(item, false);
        if (source && source != this)
            if (auto* box = dynamic_cast<IGridBoolItem*>(item))
                box->SetBool(value != 0);
    }
}

// Unlike SyncSetting this spreads the value it is given, without looking for a source object in
// the notice, and the caller need not store it first.
void CVideoObject::ApplySetting(IGridItem* item, std::int32_t S::*place, std::int32_t value,
                                const std::function<void(CVideoObject&)>& effect) {
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        o.m_Settings.*place = value;
        if (effect)
            effect(o);
    });
    if (item)
        item->SetHighlight(false);
}

// The base class handles the change first, then the steps below run in a fixed order, and each one
// checks whether the change concerns its own row. Most steps therefore do nothing on a given call.
// A nonzero result asks for the grid to be filled again, which steps do when rows other than the
// edited one become out of date.
int CVideoObject::OnPropertyChanged(PropertyChange& change) {
    int result = CDrawableObject::OnPropertyChanged(change);
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    const int kind = change.ButtonId();
    GridRows& r = m_Rows;
    // A forced change is applied even if the row's value equals the setting, because its purpose
    // is to carry that value to the rest of the group.
    const bool forced = change.ApplyToGroup() || kind == kSynchWithKind;
    if (!GetContainer())
        return result;

    // Returns 0 unless the change concerns the source row or its browse button. The button passes
    // its own kind together with the current id, while a pick from the list passes 0 and the id
    // read from the row.
    const auto chooseSource = [&]() -> int {
        if (!r.video || (item != r.video.Get() && kind != kVideoBrowseCommand))
            return 0;
        int chosen = ObjectResourceId(*this);
        if (kind != kVideoBrowseCommand)
            if (auto* list = dynamic_cast<IGridEnumItem*>(r.video.Get()))
                chosen = list->GetEnum();
        return ChangeSourceResource(kind == kVideoBrowseCommand ? kind : 0, chosen);
    };
    // With no resource or no open file the other handlers would have nothing to work on, so
    // picking a source is the one change handled here. The two results are folded into 0 or 1.
    if (!m_VideoResource || !m_FileDesc) {
        const int chosen = chooseSource();
        return result || chosen ? 1 : 0;
    }
    if (m_FileDesc->m_nVideoStreams <= 0 && m_FileDesc->m_MediaInfo.VideoStreams.empty())
        return result;

    // The readers report a change for their row (or any value when the change is forced).
    const MediaChangeReader read(change);
    // Serves enum and check box rows alike by trying one reader and then the other. The value is
    // stored before SyncSetting is called, because SyncSetting reads it back from m_Settings. The
    // return value tells whether the row had changed.
    const auto synchEnum = [&](const GridItemRef& row, std::int32_t S::*place,
                               const std::function<void(CVideoObject&)>& effect = {}) {
        std::int32_t v = 0;
        if (!read.Enum(row, m_Settings.*place, v) && !read.Bool(row, m_Settings.*place, v))
            return false;
        m_Settings.*place = v;
        SyncSetting(row.Get(), place, notice, effect);
        return true;
    };
    const auto releaseRequest = [](CVideoObject& o) {
        SendGroupReleaseRequest(o.m_FileDesc.Get());
    };
    const auto refreshTimeline = [&](bool changed) {
        if (!changed)
            return;
        RefreshSceneTimeline(this);
    };
    // Shared by the readers below. They hold a meaningful value only inside the branch whose
    // reader has just returned true; elsewhere they may be left over from an earlier step.
    std::int32_t v = 0;
    double d = 0;

    // 1-3. Re-aspect, embedded LUT, audio sync.
    synchEnum(r.reaspect, &S::ReAspectMode);
    if (read.Bool(r.embeddedLut, m_Settings.ApplyEmbeddedLUT, v))
        ApplySetting(r.embeddedLut.Get(), &S::ApplyEmbeddedLUT, v, [](CVideoObject& o) {
            PushMediaFileProperty(o.m_FileDesc.Get(), "ApplyEmbeddedLUT",
                                  media::Value(std::int32_t(o.m_Settings.ApplyEmbeddedLUT != 0)),
                                  false);
        });
    synchEnum(r.syncAudio, &S::ReSynchAudio, [](CVideoObject& o) {
        // This flag is sent as a 16-bit -1 or 0, unlike the LUT flag above, which goes as a 32-bit
        // 1 or 0. The waveforms are redrawn because the sound's position may change.
        PushMediaFileProperty(o.m_FileDesc.Get(), "UseAudioResync",
                              media::Value(std::int16_t(o.m_Settings.ReSynchAudio ? -1 : 0)), true);
        o.InvalidateWaveforms(0);
    });

    // 4-14. HDR.
    if (read.Enum(r.hdrMode, m_Settings.HDRUsingMode, v)) {
        ApplyGroupHDRInt(r.hdrMode.Get(), &S::HDRUsingMode, "HDRUsingMode", v);
        // Must follow the assignment, as the states are computed from the settings and not from
        // the row.
        UpdateHDRStates();
    }
    if (read.Enum(r.colorProfile, m_Settings.HDRToneMappingAlgo, v)) {
        // The second argument tells the two callers apart: false for the color profile, true for
        // the tone mapping. The level row is set from the settings afterwards, so that it shows
        // the level that belongs to the new choice.
        ApplyGroupToneMapping(r.colorProfile.Get(), false, v);
        if (auto* level = dynamic_cast<IGridDoubleItem*>(r.level.Get()))
            level->SetDouble(m_Settings.HDRToneMappingLevel);
        UpdateHDRStates();
    }
    const auto toggle = [&](const GridItemRef& row, bool S::*place, const char* key) {
        // The grid names the toggle's row through the button alone.
        if (!row || kind != kToggleKind)
            return;
        // The flag starts from the stored value and is applied only if the button in this very row
        // was clicked. The states are refreshed then, since the flag decides whether the number
        // beside it can be edited.
        bool flag = m_Settings.*place;
        if (ReadClickedBoolButton(row.Get(), flag, notice, nullptr, nullptr)) {
            ApplyGroupHDRBool(place, key, flag);
            UpdateHDRStates();
        }
    };
    toggle(r.npl, &S::HDRUseNPL, "HDRUseNPL");
    // A toggle click arrives for the same row as an edit of its number. Testing the kind keeps the
    // click from being taken for a new number as well; the other three pairs below follow the same
    // pattern.
    if (kind != kToggleKind && read.Double(r.npl, m_Settings.HDRNPL, d))
        ApplyGroupHDRDouble(r.npl.Get(), &S::HDRNPL, "HDRNPL", d);
    if (read.Enum(r.toneMapping, m_Settings.HDRToneMapping, v)) {
        ApplyGroupToneMapping(r.toneMapping.Get(), true, v);
        if (auto* level = dynamic_cast<IGridDoubleItem*>(r.level.Get()))
            level->SetDouble(m_Settings.HDRToneMappingLevel);
    }
    toggle(r.level, &S::HDRUseTMLevel, "HDRUseTMLevel");
    if (kind != kToggleKind && read.Double(r.level, m_Settings.HDRToneMappingLevel, d))
        ApplyGroupHDRDouble(r.level.Get(), &S::HDRToneMappingLevel, "HDRToneMappingLevel", d);
    toggle(r.desat, &S::HDRUseTMDesat, "HDRUseTMDesat");
    if (kind != kToggleKind && read.Double(r.desat, m_Settings.HDRToneMappingDesat, d))
        ApplyGroupHDRDouble(r.desat.Get(), &S::HDRToneMappingDesat, "HDRToneMappingDesat", d);
    toggle(r.peak, &S::HDRUseTMPeak, "HDRUseTMPeak");
    if (kind != kToggleKind && read.Double(r.peak, m_Settings.HDRToneMappingPeak, d))
        ApplyGroupHDRDouble(r.peak.Get(), &S::HDRToneMappingPeak, "HDRToneMappingPeak", d);

    // 15. Deinterlacing.
    if (read.Enum(r.deinterlacing, m_Settings.DeinterlacingMode, v))
        ApplySetting(r.deinterlacing.Get(), &S::DeinterlacingMode, v, [](CVideoObject& o) {
            PushMediaFileProperty(o.m_FileDesc.Get(), "DeinterlacingMode",
                                  media::Value(std::int32_t(o.m_Settings.DeinterlacingMode)),
                                  false);
        });

    // 16. The decoder: a failed hardware choice ends the change here.
    if (read.Enum(r.decoder, m_Settings.HWDecoderType, v)) {
        // The group call reports whether the hardware choice was refused. The setting can have
        // dropped to 0, software, in the process, so the row is set from m_Settings and not from
        // what the user picked. The message comes after that, when row and setting already agree.
        const bool unsupported = ApplyGroupDecoderType(r.decoder.Get(), v);
        if (m_Settings.HWDecoderType == 0)
            ShowGridEnum(r.decoder.Get(), 0);
        if (unsupported)
            GetObjectGridServices().MessageBoxKey("Errors.HWAccelNotSupported", kErrorStyle, "");
        MarkItemIfGroupDiffers<IGridEnumItem>(
            !GetEditGroup().empty(), this, r.decoder.Get(),
            [](const Self& o) { return std::int32_t(o.m_Settings.HWDecoderType); });
        // This return is reached by each decoder change, successful or not, so the steps from 17
        // on do not run for it.
        return result;
    }

    // 17. Processing mode.
    synchEnum(r.processing, &S::OpenGLMode, [](CVideoObject& o) { o.InvalidateCache(); });

    // 18. The source's duration.
    if ((r.sourceDuration && ReadChangedButtonItem(r.sourceDuration.Get(), notice)) ||
        kind == kVideoSourceDurationCommand) {
        // Reached from the button row as well as from the button inside the duration row. New
        // durations affect several time rows at once, so the grid is filled again.
        RetimeGroupFromSource();
        refreshTimeline(true);
        result = 1;
    }

    // 19-20. Trims.
    if (RouteMediaTrimChange(*this, change, r.startTrim, r.startFrames, r.endTrim, r.endFrames))
        refreshTimeline(true);

    // 21. The split markers.
    m_Markers.clear();

    // 22-24. Cutting, the embedded LUT, the original size.
    if (r.cutting && ReadChangedButtonItem(r.cutting.Get(), notice))
        result |= ShowCutAndSplitWizard(false) ? 1 : 0;
    // A negative result means that the export failed, and only then is the message shown.
    if (kind == kVideoExportLutCommand &&
        ExportEmbeddedLUT(GetVideoObjectServices().ChooseLutExportPath) < 0)
        GetObjectGridServices().MessageBoxId(kLutExportFailedText, kErrorStyle);
    if ((r.originalSize && ReadChangedButtonItem(r.originalSize.Get(), notice)) ||
        kind == kVideoOriginalSizeCommand) {
        // Each object is resized from its own stream, less its own cut borders, around its own
        // centre, so a group of different videos does not end up with one common size.
        ForObjectAndGroup<CVideoObject>(this, [](CVideoObject& o) { o.SetOriginalSize(); });
        result = 1;
    } else if (r.video && (item == r.video.Get() || kind == kVideoBrowseCommand)) {
        // This branch is an alternative to the original size, so a single change cannot both
        // resize the object and swap its source. The result is kept, because a new source makes
        // most rows out of date.
        result |= chooseSource();
    }

    // 25-27. Direction, speed and reframing.
    synchEnum(r.backwards, &S::PlayingBackwards, [](CVideoObject& o) {
        // The order of the frames and of the sound is reversed, so both the cached picture and the
        // waveforms have become stale.
        o.InvalidateCache();
        o.InvalidateWaveforms(0);
    });
    if (r.speed && item == r.speed.Get()) {
        const std::int32_t old = m_Settings.Reframing;
        int value = old;
        if (ReadChangedEnumItem(r.speed.Get(), value, notice) || forced) {
            // The new speed stays in a local variable and the setting keeps the old one until
            // ApplyGroupSpeed runs, so that the group call still finds the speed it is changing
            // from.
            m_Settings.Reframing = old;
            std::vector<CBaseObject*> moved;
            // Keeps a typed speed within kMinReframing..kMaxReframing; a value beyond either end
            // becomes that end.
            const std::int32_t speed =
                std::clamp<std::int64_t>(std::int32_t(value), kMinReframing, kMaxReframing);
            const bool changed =
                ApplyGroupSpeed(r.speed.Get(), speed, ObjectTimeCodeFormat(*this), &moved);
            refreshTimeline(changed);
            // The object's duration depends on its speed, so the trim rows are given the new
            // duration after the speed has been applied.
            MediaTrimRows(*this, r.startTrim, r.startFrames, r.endTrim, r.endFrames)
                .SetDurationItems(GetDuration());
        }
    }
    synchEnum(r.reframingMode, &S::ReframingMode, [&](CVideoObject& o) {
        // The interpolator belongs to the old mode, so it is dropped. The rows hidden or shown are
        // those of the visited object; one without an open grid has empty references and is
        // skipped.
        o.m_FrameInterpolator = {};
        releaseRequest(o);
        for (GridItemRef* row : {&o.m_Rows.flowType, &o.m_Rows.quality, &o.m_Rows.blurLevel})
            if (*row)
                (*row)->SetHidden(o.m_Settings.ReframingMode != 2);
    });
    synchEnum(r.flowType, &S::OpticalFlowType, [&](CVideoObject& o) {
        // Another flow type needs another interpolator: the old one is dropped and the flag marks
        // it for renewal.
        o.m_FrameInterpolator = {};
        o.m_InterpolatorDirty = true;
        releaseRequest(o);
    });
    synchEnum(r.quality, &S::OpticalFlowQuality, [&](CVideoObject& o) {
        // Quality can be changed on the living interpolator, so it is kept, unlike for a new mode
        // or flow type. An object that has none yet just keeps the setting.
        if (o.m_FrameInterpolator)
            o.m_FrameInterpolator->SetQuality(o.m_Settings.OpticalFlowQuality);
        releaseRequest(o);
    });
    synchEnum(r.blurLevel, &S::OpticalFlowBlur, releaseRequest);

    // 28. Sound stretching.
    const auto waveformEnum = [&](const GridItemRef& row, std::int32_t S::*place) {
        // The counterpart of synchEnum for settings that alter the sound. The helper is given
        // access to the field by reference, so it can both read and write it in each object it
        // visits.
        std::int32_t value = 0;
        if (!read.Enum(row, m_Settings.*place, value))
            return false;
        m_Settings.*place = value;
        SynchWaveformEnumItemValue<CVideoObject, std::int32_t>(
            this, row.Get(),
            [place](CVideoObject& o) -> std::int32_t& { return o.m_Settings.*place; }, notice);
        return true;
    };
    // The two dependent rows follow the method, so they are refreshed after the group call, from
    // the value that m_Settings holds by then.
    if (waveformEnum(r.stretchMode, &S::UseAudioStretchMode))
        ShowAudioStretchState(r.stretchingMode, r.antialiasing, m_Settings.UseAudioStretchMode);
    waveformEnum(r.stretchingMode, &S::AudioStretchingMode);
    waveformEnum(r.antialiasing, &S::AudioStretchingAntialiasing);

    // 29-33. The look.
    if (read.Bool(r.stretch, m_Settings.StretchImage, v)) {
        // Stored first for the same reason as in synchEnum: SyncSetting takes the value from
        // m_Settings when no other object is the source.
        m_Settings.StretchImage = v;
        SyncSetting(r.stretch.Get(), &S::StretchImage, notice,
                    [](CVideoObject& o) { o.InvalidateCache(); });
    }
    synchEnum(r.resizeMode, &S::Mode, [](CVideoObject& o) { o.InvalidateCache(); });
    if (read.Enum(r.loopMode, m_Settings.LoopMode, v)) {
        m_Settings.LoopMode = v;
        // The waveforms are redrawn for each new mode, while the cached picture is dropped for
        // mode 1 only. Mode 4 also discards the remembered source time, so that the next frame is
        // not judged by the time of the previous mode, and asks for a second redraw with 10.
        SyncSetting(r.loopMode.Get(), &S::LoopMode, notice, [](CVideoObject& o) {
            o.InvalidateWaveforms(0);
            if (o.m_Settings.LoopMode == 1)
                o.InvalidateCache();
            if (o.m_Settings.LoopMode == 4) {
                o.m_LastSourceTimeValid = false;
                o.InvalidateWaveforms(10);
            }
        });
        // Mode 4 locks the speed row. The test comes after SyncSetting, because the mode may have
        // been replaced by the source object's.
        if (r.speed)
            r.speed->SetReadOnly(m_Settings.LoopMode == 4);
    }
    if (read.Enum(r.fill, m_Settings.FillBackground, v)) {
        m_Settings.FillBackground = v;
        SyncSetting(r.fill.Get(), &S::FillBackground, notice,
                    [](CVideoObject& o) { o.InvalidateCache(); });
        // The last argument means "hide": it is true for fills other than the blurred one. It is
        // worked out after the sync, from the fill that was finally stored.
        ShowBlurredBackgroundItems(r.blur, m_Settings.Blur,
                                   m_Settings.FillBackground != kBackgroundBlurredFill);
    }
    if (r.color && item == r.color.Get()) {
        // The colour is carried as an unsigned 32-bit value, which the helpers for signed settings
        // do not take, so the steps of SyncSetting are written out here: store, look for a source
        // object, spread its value or one's own.
        std::uint32_t color = m_Settings.BackgroundColor;
        if (ReadChangedIntItem(r.color.Get(), color, notice) || forced) {
            m_Settings.BackgroundColor = color;
            auto* source = dynamic_cast<CVideoObject*>(GetSynchSourceObject(this, notice));
            const std::uint32_t value = (source ? source : this)->m_Settings.BackgroundColor;
            ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
                o.m_Settings.BackgroundColor = value;
                o.InvalidateCache();
            });
            r.color->SetHighlight(false);
        }
    }

    // 34. The blurred background: each value from the edit, the edited object's rows set.
    if (item) {
        // Reads one whole number of the blur block, clamps it and gives it to the group. An
        // opacity of 300 becomes 255 and one of -5 becomes 0. The value is the edited one; no
        // source object is consulted. Only the mode row passes refill, as a new mode can call for
        // other rows.
        const auto blurInt = [&](const GridItemRef& row, std::int32_t BlurBackgroundBlock::*place,
                                 int low, int high, bool refill) {
            if (!row || item != row.Get())
                return;
            int value = m_Settings.Blur.*place;
            if (!ReadChangedEnumItem(row.Get(), value, notice) && !forced)
                return;
            const std::int32_t clamped = std::clamp(std::int32_t(value), low, high);
            ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
                o.m_Settings.Blur.*place = clamped;
                o.InvalidateCache();
            });
            row->SetHighlight(false);
            if (refill)
                result = 1;
        };
        // The fractional values are not clamped, but an infinite or undefined number is refused
        // before it can reach the settings of the group.
        const auto blurDouble = [&](const GridItemRef& row, double BlurBackgroundBlock::*place) {
            if (!row || item != row.Get())
                return;
            double value = m_Settings.Blur.*place;
            if (!ReadChangedDoubleItem(row.Get(), value, notice) && !forced)
                return;
            if (!std::isfinite(value))
                return;
            ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
                o.m_Settings.Blur.*place = value;
                o.InvalidateCache();
            });
            row->SetHighlight(false);
        };
        blurInt(r.blur.mode, &BlurBackgroundBlock::Mode, 0, 1 << 16, true);
        blurInt(r.blur.levels, &BlurBackgroundBlock::Level, 0, 100, false);
        blurInt(r.opacity, &BlurBackgroundBlock::Opacity, 0, 255, false);
        // The rows named shift and offset hold the horizontal and vertical part of one
        // displacement, ShiftX and ShiftY; the zoom pair below is matched in the same way.
        blurDouble(r.blur.shift, &BlurBackgroundBlock::ShiftX);
        blurDouble(r.blur.offset, &BlurBackgroundBlock::ShiftY);
        blurDouble(r.blur.length, &BlurBackgroundBlock::Distance);
        blurDouble(r.blur.angle, &BlurBackgroundBlock::Angle);
        blurDouble(r.blur.zoomShift, &BlurBackgroundBlock::ZoomShiftX);
        blurDouble(r.blur.zoomOffset, &BlurBackgroundBlock::ZoomShiftY);
    }

    // 35. The audio track, or the sound split off.
    if (read.Enum(r.audioTrack, m_AudioTrack, v)) {
        const std::int32_t track = v;
        // An object with too few audio streams ignores the new track, since force is false, so the
        // group can end up with different tracks. That is why the difference mark is worked out
        // anew afterwards.
        ForObjectAndGroup<CVideoObject>(
            this, [&](CVideoObject& o) { o.SetAudioTrack(track, true, true, false); });
        r.audioTrack->SetHighlight(false);
        MarkItemIfGroupDiffers<IGridEnumItem>(
            !GetEditGroup().empty(), this, r.audioTrack.Get(),
            [](const Self& o) { return std::int32_t(o.m_AudioTrack); });
        // Without a track there is no volume to set and no sound to split off; both rows follow
        // the track the object really has, not the one asked for.
        if (r.volume)
            r.volume->SetReadOnly(m_AudioTrack == -1);
        if (r.split)
            r.split->SetHidden(m_AudioTrack == -1);
    } else if (r.split && ReadChangedButtonItem(r.split.Get(), notice) && m_VideoResource) {
        // The row shows "no track" at once, while the split itself is left to the canvas through a
        // message. The split is tried only when the track was not changed by the same notice.
        ShowGridEnum(r.audioTrack.Get(), -1);
        GetObjectGridServices().PostToCanvas(this, kCanvasObjectActionMessage,
                                             kVideoSplitSoundCode);
    }

    // 36. Volume.
    if (read.Volume(r.volume, m_Settings.AudioVolume)) {
        // The reader has already written the new volume into m_Settings, so that value is spread
        // unless another object is named as the source.
        auto* source = dynamic_cast<CVideoObject*>(GetSynchSourceObject(this, notice));
        const double value = (source ? source : this)->m_Settings.AudioVolume;
        ForObjectAndGroup<CVideoObject>(this,
                                        [&](CVideoObject& o) { o.m_Settings.AudioVolume = value; });
        r.volume->SetHighlight(false);
    }

    // 37. Cut borders, kept inside the frame.
    if (r.borders && item == r.borders.Get()) {
        RECT value = m_Settings.CuttedBorders;
        if (ReadChangedRectItem(r.borders.Get(), value, notice) || forced) {
            // Each side is clamped on its own to the frame: at a width of 1920 a left border of
            // 2500 becomes 1920 and one of -10 becomes 0. A negative size counts as 0, which keeps
            // the clamp's bounds in order.
            const LONG w = std::max(0, m_VideoResource->m_nImageSizeCX);
            const LONG h = std::max(0, m_VideoResource->m_nImageSizeCY);
            value.left = std::clamp<LONG>(value.left, 0, w);
            value.right = std::clamp<LONG>(value.right, 0, w);
            value.top = std::clamp<LONG>(value.top, 0, h);
            value.bottom = std::clamp<LONG>(value.bottom, 0, h);
            auto* source = dynamic_cast<CVideoObject*>(GetSynchSourceObject(this, notice));
            // A value taken from another object replaces the one just clamped and is used as it is
            // stored there.
            if (source && source != this)
                value = source->m_Settings.CuttedBorders;
            ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
                o.m_Settings.CuttedBorders = value;
                o.InvalidateCache();
            });
            r.borders->SetHighlight(false);
            // The typed numbers may have been clamped or replaced, so the row's text is written
            // again from the stored borders.
            ShowBordersRow();
        }
    }

    // 38. The crop tools.
    if ((r.cropTools && ReadChangedButtonItem(r.cropTools.Get(), notice)) ||
        kind == kVideoCropToolsCommand)
        result |= ShowCroppingEditor() ? 1 : 0;

    // 39.
    RefreshGroupWaveforms(this);
    // Results from the base class and from the steps above are gathered here, so one refill serves
    // the whole change.
    if (result)
        change.refillGrid = 1;
    return result;
}

// Selects the audio track in the object, its open file and, on request, the multicam clip. A track
// not below the stream count is ignored unless force is set: with two streams, 2 is refused and 1
// accepted. The value -1 passes the test even without a file, as the count is then 0.
void CVideoObject::SetAudioTrack(int track, bool rebuild, bool toMulticam, bool force) {
    const int count = m_FileDesc ? m_FileDesc->m_nAudioStreams : 0;
    if (force || track < count)
        m_AudioTrack = track;
    // Written even when the track was refused, so that the file's current stream matches
    // m_AudioTrack. It has to happen before the joiner is recreated below, so that the joiner is
    // built with the stream already selected.
    if (m_FileDesc)
        m_FileDesc->m_nCurrentAudioStream = m_AudioTrack;
    if (rebuild) {
        if (m_FileDesc)
            ReCreateFileJoiner();
        InvalidateWaveforms(0);
    }
    // Only an object that plays a multicam clip has a camera to update; the camera is found by the
    // object's own video resource.
    if (toMulticam && m_VideoResource)
        if (auto* clip = dynamic_cast<qc::formats::CResourceMulticam*>(m_MulticamResource.Get()))
            clip->SetCameraAudioTrack(m_VideoResource.Get(), track, 0);
}

// Hands the object's decoder settings to its media files. An object without settings of its own
// sends nothing, which leaves the files as they are.
void CVideoObject::SendDecoderSettings() {
    if (!m_DecoderSettings)
        return;
    SetMediaFilesObjectProperty(m_FileDesc.Get(), "VDecoderSettings", m_DecoderSettings.Get());
}

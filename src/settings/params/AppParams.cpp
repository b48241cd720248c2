#include "settings/params/AppParams.h"

#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace qc::settings {
namespace {

using base::AppParameterEntry;
constexpr int kBoth = base::kAppParamLoad | base::kAppParamSave;

AppParameterEntry I(const char* name, std::int32_t* v, std::int32_t def, int flags = kBoth) {
    return {base::kAppParamInt, name, v, def, "", 0.0, nullptr, -1, flags};
}
AppParameterEntry B(const char* name, std::int32_t* v, std::int32_t def) {
    return {base::kAppParamBool, name, v, def, "", 0.0, nullptr, -1, kBoth};
}
AppParameterEntry U(const char* name, std::uint32_t* v, std::int32_t def) {
    return {base::kAppParamUInt, name, v, def, "", 0.0, nullptr, -1, kBoth};
}
AppParameterEntry C(const char* name, std::uint32_t* v, std::int32_t def) {
    return {base::kAppParamColor, name, v, def, "", 0.0, nullptr, -1, kBoth};
}
AppParameterEntry D(const char* name, double* v, double def) {
    return {base::kAppParamDouble, name, v, 0, "", def, nullptr, -1, kBoth};
}
AppParameterEntry T(const char* name, std::string* v) {
    return {base::kAppParamText, name, v, 0, "", 0.0, nullptr, -1, kBoth};
}
AppParameterEntry P(const char* name, std::string* v) {
    return {base::kAppParamFolder, name, v, 0, "", 0.0, nullptr, -1, kBoth};
}
AppParameterEntry X(const char* name, std::uint64_t* v) {
    return {base::kAppParamInt64, name, v, 0, "", 0.0, nullptr, -1, kBoth};
}

// The text-conversion slots 0..3: one set of rows, the keys numbered by the slot ("...Type0").
// The shape type's default is the slot's number.
void AddTextConvertSlots(std::vector<AppParameterEntry>& table, AppParams& p) {
    constexpr int kSlots = 4;
    constexpr std::int32_t kSlotNumber = INT32_MIN; // default: the slot's number
    struct Row {
        char kind; // 'I' integer, 'B' flag, 'T' text
        const char* key;
        std::int32_t (AppParams::*value)[kSlots];
        std::string (AppParams::*text)[kSlots];
        std::int32_t def;
    };
    static constexpr Row kRows[] = {
        {'I', "TextConvertLineType", &AppParams::TextConvertLineType, nullptr, 0},
        {'I', "TextConvertShapeType", &AppParams::TextConvertShapeType, nullptr, kSlotNumber},
        {'I', "TextConvertSplitMode", &AppParams::TextConvertSplitMode, nullptr, 0},
        {'I', "TextConvertFadein", &AppParams::TextConvertFadein, nullptr, 0},
        {'I', "TextConvertFadeout", &AppParams::TextConvertFadeout, nullptr, 0},
        {'B', "TextConvertHide", &AppParams::TextConvertHide, nullptr, 0},
        {'B', "TextConvertAutopreview", &AppParams::TextConvertAutopreview, nullptr, 1},
        {'I', "TextConvertOverlapFadeinMs", &AppParams::TextConvertOverlapFadeinMs, nullptr, 0},
        {'I', "TextConvertOverlapFadeoutMs", &AppParams::TextConvertOverlapFadeoutMs, nullptr, 0},
        {'I', "TextConvertFadeinMs", &AppParams::TextConvertFadeinMs, nullptr, 0},
        {'B', "TextConvertFadeinForward", &AppParams::TextConvertFadeinForward, nullptr, 1},
        {'I', "TextConvertFadeoutMs", &AppParams::TextConvertFadeoutMs, nullptr, 0},
        {'B', "TextConvertFadeoutForward", &AppParams::TextConvertFadeoutForward, nullptr, 1},
        {'I', "TextConvertFadeinEffectMs", &AppParams::TextConvertFadeinEffectMs, nullptr, 0},
        {'I', "TextConvertFadeoutEffectMs", &AppParams::TextConvertFadeoutEffectMs, nullptr, 0},
        {'I', "TextConvertEffectID", &AppParams::TextConvertEffectID, nullptr, -1},
        {'T', "TextConvertFadeinUID", nullptr, &AppParams::TextConvertFadeinUID, 0},
        {'T', "TextConvertFadeoutUID", nullptr, &AppParams::TextConvertFadeoutUID, 0},
    };
    constexpr size_t kRowCount = std::size(kRows);
    // The table keeps the names' addresses for the life of the program.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int slot = 0; slot < kSlots; ++slot)
            for (const Row& row : kRows)
                out.push_back(row.key + std::to_string(slot));
        return out;
    }();
    for (int slot = 0; slot < kSlots; ++slot)
        for (size_t i = 0; i < kRowCount; ++i) {
            const Row& row = kRows[i];
            const char* name = names[size_t(slot) * kRowCount + i].c_str();
            const std::int32_t def = row.def == kSlotNumber ? slot : row.def;
            switch (row.kind) {
            case 'I':
                table.push_back(I(name, &(p.*row.value)[slot], def));
                break;
            case 'B':
                table.push_back(B(name, &(p.*row.value)[slot], def));
                break;
            default:
                table.push_back(T(name, &(p.*row.text)[slot]));
                break;
            }
        }
}

std::vector<AppParameterEntry> BuildTable(AppParams& p) {
    std::vector<AppParameterEntry> table = {
        // Application and ribbon
        I("RunningCounter", &p.RunningCounter, -1, base::kAppParamLoad),
        I("LangID", &p.LangID, -1),
        T("UsedShortcuts", &p.UsedShortcuts),
        T("UsedSkin", &p.UsedSkin),
        I("AppSkin", &p.AppSkin, 34790),
        I("RibbonStyle", &p.RibbonStyle, 35618),
        I("IconSet", &p.IconSet, 35629),
        B("MinimizeToTray", &p.MinimizeToTray, 0),
        B("MinimizedRibbon", &p.MinimizedRibbon, 0),
        B("EnableRibbonAnimation", &p.EnableRibbonAnimation, 1),
        B("EnableCommandbarAnimation", &p.EnableCommandbarAnimation, 1),
        // Project defaults and views
        I("NameOnStartPage", &p.NameOnStartPage, 0),
        I("DefProjectType", &p.DefProjectType, 1),
        T("DefAuthor", &p.DefAuthor),
        T("DefPublisher", &p.DefPublisher),
        T("DefCopyright", &p.DefCopyright),
        I("DefDevice", &p.DefDevice, 0),
        I("DefWidth", &p.DefWidth, 1920),
        I("DefHeight", &p.DefHeight, 1080),
        I("DefFrameRate", &p.DefFrameRate, 30030),
        I("DefFrequncy", &p.DefFrequncy, 44100),
        I("DefChannels", &p.DefChannels, 2),
        C("DefBackColor", &p.DefBackColor, 0),
        I("DefBackTransperency", &p.DefBackTransperency, 100),
        I("DefTransitionDuration", &p.DefTransitionDuration, 1000),
        I("DefAudioTransitionDuration", &p.DefAudioTransitionDuration, 1500),
        D("MaxTransition", &p.MaxTransition, -1000.0),
        I("DefSceneDuration", &p.DefSceneDuration, 10000),
        I("DefObjectDuration", &p.DefObjectDuration, 5000),
        B("UseAppTemplateDuration", &p.UseAppTemplateDuration, 1),
        B("HistogramSmooth", &p.HistogramSmooth, 1),
        B("HistogramSmoothLUT", &p.HistogramSmoothLUT, 1),
        I("HistogramType", &p.HistogramType, 2),
        I("HistogramTypeLUT", &p.HistogramTypeLUT, 0),
        C("SlideshowBkColor", &p.SlideshowBkColor, std::int32_t(0xFF000000u)),
        I("SlideshowColorTheme", &p.SlideshowColorTheme, 0),
        I("LUTInterop3D", &p.LUTInterop3D, 1),
        I("LUTInterop1D", &p.LUTInterop1D, 1),
        I("ResourcePaneMode", &p.ResourcePaneMode, 0),
        I("LGGTabAndWheel", &p.LGGTabAndWheel, 0),
        I("FormatForSnapshot", &p.FormatForSnapshot, 0),
        // Processing, playback, proxies and storyboard
        B("ThreadsForObjects", &p.ThreadsForObjects, 1),
        B("ThreadsForScenes", &p.ThreadsForScenes, 1),
        B("ThreadsForReadWrite", &p.ThreadsForReadWrite, 1),
        B("ThreadsInDecoder", &p.ThreadsInDecoder, 1),
        B("ThreadsInEncoder", &p.ThreadsInEncoder, 1),
        B("UseHWInEncoder", &p.UseHWInEncoder, 1),
        B("UseHWInDecoder", &p.UseHWInDecoder, 0),
        B("UseHWForStoryboard", &p.UseHWForStoryboard, 0),
        I("HWDecoderType", &p.HWDecoderType, 4),
        I("HWMinResolution", &p.HWMinResolution, 6),
        I("PreReadingMode", &p.PreReadingMode, 2),
        I("CoreResizeMode", &p.CoreResizeMode, 1),
        I("CoreDeinterlacingMode", &p.CoreDeinterlacingMode, 2),
        I("DropFramesInPlayer", &p.DropFramesInPlayer, 0),
        B("OpenMediaForSceneOnly", &p.OpenMediaForSceneOnly, 1),
        B("DisableSubpixelsInPlayer", &p.DisableSubpixelsInPlayer, 0),
        I("ReAspectMode", &p.ReAspectMode, 1),
        B("PrepareForPreview", &p.PrepareForPreview, 1),
        B("PrepareForExport", &p.PrepareForExport, 0),
        B("CloseDecoderDueVideoInactive", &p.CloseDecoderDueVideoInactive, 0),
        B("CloseHWDecoderDueVideoInactive", &p.CloseHWDecoderDueVideoInactive, 1),
        I("PlaybackPriority", &p.PlaybackPriority, 128),
        I("PlaybackBufferSize", &p.PlaybackBufferSize, 4),
        I("PlaybackBufferMinSize", &p.PlaybackBufferMinSize, 2),
        I("DefaultPreviewQuality", &p.DefaultPreviewQuality, 5),
        I("FilesCloseMode", &p.FilesCloseMode, 1),
        B("PartialUndoRedo", &p.PartialUndoRedo, 0),
        I("UndoRedoSize", &p.UndoRedoSize, 100),
        I("TextUndoRedoSize", &p.TextUndoRedoSize, 100),
        B("ResetFontBuffer", &p.ResetFontBuffer, 0),
        B("EditorScrollMode", &p.EditorScrollMode, 0),
        B("AllowMovingSelected", &p.AllowMovingSelected, 1),
        B("ScrollTextBehindCursor", &p.ScrollTextBehindCursor, 1),
        I("MulticamSplittingMode", &p.MulticamSplittingMode, 0),
        I("MulticamPlacement", &p.MulticamPlacement, 0),
        B("ShowMulticamWave", &p.ShowMulticamWave, 1),
        I("MulticamWaveDuration", &p.MulticamWaveDuration, 100),
        B("ShowProxy", &p.ShowProxy, 1),
        I("ProxyHWAccelType", &p.ProxyHWAccelType, 256),
        I("ProxyResizeMode", &p.ProxyResizeMode, 1),
        I("PreviewProxy", &p.PreviewProxy, 4),
        I("ExportProxy", &p.ExportProxy, 0),
        I("ProxyResolution", &p.ProxyResolution, 0),
        I("ProxyMediaFormat", &p.ProxyMediaFormat, 3),
        B("ShowStoryBoardOnAddingVideo", &p.ShowStoryBoardOnAddingVideo, 1),
        B("ShowWaveformOnAddingAudio", &p.ShowWaveformOnAddingAudio, 1),
        B("UseStoryBoard", &p.UseStoryBoard, 1),
        I("StoryboardResourceLimit", &p.StoryboardResourceLimit, 120),
        I("StoryboardFileCacheLimit", &p.StoryboardFileCacheLimit, 200),
        B("UseWaveformThread", &p.UseWaveformThread, 1),
        B("DrawStoryboardInTessalon", &p.DrawStoryboardInTessalon, 1),
        I("WaveformSizeInTessalon", &p.WaveformSizeInTessalon, 500),
        // Beat detection
        I("BeatsDistribution", &p.BeatsDistribution, 0),
        I("BeatsMinSoundValue", &p.BeatsMinSoundValue, 100),
        I("BeatsThreshold", &p.BeatsThreshold, 0),
        I("BeatsInterpolationThreshold", &p.BeatsInterpolationThreshold, 0),
        I("BeatsMinTimeBetweenPointsMS", &p.BeatsMinTimeBetweenPointsMS, 1),
        I("BeatsMaxTimeBetweenPointsMS", &p.BeatsMaxTimeBetweenPointsMS, 10000),
        I("BeatsMinHz", &p.BeatsMinHz, 0),
        I("BeatsMaxHz", &p.BeatsMaxHz, 22050),
        B("BeatsKeepPeaks", &p.BeatsKeepPeaks, 1),
        B("BeatsOverlap", &p.BeatsOverlap, 1),
        B("BeatsSelectedOnly", &p.BeatsSelectedOnly, 1),
        I("BeatsScaleFactor", &p.BeatsScaleFactor, 10),
        // Fade curve generator
        D("FadeSinFreq", &p.FadeSinFreq, 4.0),
        D("FadeStartOffset", &p.FadeStartOffset, 0.0),
        D("FadeEndOffset", &p.FadeEndOffset, 0.0),
        D("FadeFadeCoefs", &p.FadeFadeCoefs, 15.0),
        D("FadeRngFrom", &p.FadeRngFrom, 50.0),
        D("FadeRngTo", &p.FadeRngTo, 100.0),
        D("FadeLeftCP", &p.FadeLeftCP, 0.0),
        D("FadeRightCP", &p.FadeRightCP, 0.0),
        I("FadeAlign", &p.FadeAlign, 2),
        B("FadeLinear", &p.FadeLinear, 1),
        B("FadeRngAmpl", &p.FadeRngAmpl, 0),
        B("FadeRngFreq", &p.FadeRngFreq, 0),
        B("FadeLeftCPIncr", &p.FadeLeftCPIncr, 1),
        B("FadeLeftCPDecr", &p.FadeLeftCPDecr, 1),
        B("FadeRightCPIncr", &p.FadeRightCPIncr, 1),
        B("FadeRightCPDecr", &p.FadeRightCPDecr, 1),
        B("FadeRngCPLeft", &p.FadeRngCPLeft, 0),
        B("FadeRngCPRight", &p.FadeRngCPRight, 0),
        B("FadeFadeout", &p.FadeFadeout, 1),
        U("FadeSeed", &p.FadeSeed, 1337),
    };
    AddTextConvertSlots(table, p);
    const std::vector<AppParameterEntry> rest = {
        // Timeline and templates
        I("SourcePaneForceMode", &p.SourcePaneForceMode, 0),
        C("SourcePaneForceColor", &p.SourcePaneForceColor, std::int32_t(0xFF000000u)),
        I("TimelineStyle", &p.TimelineStyle, 35618),
        B("ShowToolBarAccelTips", &p.ShowToolBarAccelTips, 1),
        B("LayerNameEditOnClick", &p.LayerNameEditOnClick, 0),
        I("TimelineLayerOrder", &p.TimelineLayerOrder, 1),
        B("SetCursorPosition", &p.SetCursorPosition, 1),
        B("EnsureVisibleOnTLSelecting", &p.EnsureVisibleOnTLSelecting, 0),
        B("EnsureVisibleOnSCSelecting", &p.EnsureVisibleOnSCSelecting, 0),
        B("EnsureVisibleOnOTSelecting", &p.EnsureVisibleOnOTSelecting, 1),
        B("EnsureVisibleOnOthers", &p.EnsureVisibleOnOthers, 1),
        I("ShowTimeScale", &p.ShowTimeScale, 1),
        B("TimelineSnapping", &p.TimelineSnapping, 1),
        I("TimelineSnapSize", &p.TimelineSnapSize, 5),
        B("TimelineScaleMode", &p.TimelineScaleMode, 0),
        B("DrawCutFragments", &p.DrawCutFragments, 0),
        I("TimeLineBlockDragMode", &p.TimeLineBlockDragMode, 1),
        I("TimelineScrollingByCursor", &p.TimelineScrollingByCursor, 1),
        B("ShowVolume", &p.ShowVolume, 1),
        B("LargeSizeQAToolbar", &p.LargeSizeQAToolbar, 1),
        B("PasteToCursor", &p.PasteToCursor, 1),
        B("UseShiftForTrimming", &p.UseShiftForTrimming, 1),
        B("UseShiftForSetWorkArea", &p.UseShiftForSetWorkArea, 1),
        B("HideMarkersOutOfDuration", &p.HideMarkersOutOfDuration, 1),
        B("FilterTemplatesByType", &p.FilterTemplatesByType, 1),
        B("FilterAllChildsNodes", &p.FilterAllChildsNodes, 0),
        I("TopTemplateNodeIdx", &p.TopTemplateNodeIdx, -1),
        I("TopTemplateNodeIdxWizardW", &p.TopTemplateNodeIdxWizardW, -1),
        I("TopTemplateNodeIdxWizardT", &p.TopTemplateNodeIdxWizardT, -1),
        // Editing behaviour and confirmations
        B("AddTempLayersWhileDragging", &p.AddTempLayersWhileDragging, 1),
        B("DelLayerIfAllObjectsDeleted", &p.DelLayerIfAllObjectsDeleted, 1),
        B("AddVideoAndImagesToLayerEnd", &p.AddVideoAndImagesToLayerEnd, 1),
        B("AddAudioToLayerEnd", &p.AddAudioToLayerEnd, 1),
        B("AddObjectsToLayerEnd", &p.AddObjectsToLayerEnd, 0),
        B("UseWizardForSeveralObjects", &p.UseWizardForSeveralObjects, 1),
        B("WizardDownloadIfNeeded", &p.WizardDownloadIfNeeded, 1),
        B("UseChangeProjectSettings", &p.UseChangeProjectSettings, 1),
        B("UseCopyPresetResources", &p.UseCopyPresetResources, 1),
        B("SaveSnapshotWithChilds", &p.SaveSnapshotWithChilds, 1),
        I("ImportInSubFolders", &p.ImportInSubFolders, 20017),
        I("CalcDelayDragTMB", &p.CalcDelayDragTMB, 250),
        I("CalcDelayDropTMB", &p.CalcDelayDropTMB, 250),
        I("TimeFormat", &p.TimeFormat, 1),
        B("ShowPropertiesHelp", &p.ShowPropertiesHelp, 0),
        B("ShowTemplatesProperties", &p.ShowTemplatesProperties, 0),
        D("PropertiesViewDivider", &p.PropertiesViewDivider, 0.5),
        B("MsgForOpeningSeveralObjects", &p.MsgForOpeningSeveralObjects, 1),
        B("MsgForHighFrequencyWarning", &p.MsgForHighFrequencyWarning, 1),
        B("MsgPrjResolutionChanging", &p.MsgPrjResolutionChanging, 1),
        B("MsgPrjFramerateChanging", &p.MsgPrjFramerateChanging, 1),
        B("MsgEditQuickStyleProject", &p.MsgEditQuickStyleProject, 1),
        B("MsgSaveSnapshot", &p.MsgSaveSnapshot, 1),
        B("MsgStabilizeWarn", &p.MsgStabilizeWarn, 1),
        B("MsgConvertSubtitle2Text", &p.MsgConvertSubtitle2Text, 1),
        B("MsgRemoveTemplates", &p.MsgRemoveTemplates, 1),
        B("MsgRemoveUnusedResources", &p.MsgRemoveUnusedResources, 1),
        B("MsgRemoveResources", &p.MsgRemoveResources, 1),
        B("MsgRemoveAllResources", &p.MsgRemoveAllResources, 1),
        B("MsgRemoveAllVideos", &p.MsgRemoveAllVideos, 1),
        B("MsgRemoveAllSounds", &p.MsgRemoveAllSounds, 1),
        B("MsgRemoveAllImages", &p.MsgRemoveAllImages, 1),
        B("MsgRemoveAllAnimations", &p.MsgRemoveAllAnimations, 1),
        B("MsgRemoveAllMoveMap", &p.MsgRemoveAllMoveMap, 1),
        B("MsgRemoveAllLuts", &p.MsgRemoveAllLuts, 1),
        B("MsgRemoveAllTelemetry", &p.MsgRemoveAllTelemetry, 1),
        B("MsgRemoveLUTStage", &p.MsgRemoveLUTStage, 1),
        B("MsgChangeProjectSettings", &p.MsgChangeProjectSettings, 1),
        B("MsgImportInSubFolders", &p.MsgImportInSubFolders, 1),
        B("MsgCopyPresetResources", &p.MsgCopyPresetResources, 1),
        B("MsgLowAvailPageFile", &p.MsgLowAvailPageFile, 1),
        B("MsgRemoveShortcutsScheme", &p.MsgRemoveShortcutsScheme, 1),
        B("MsgSaveOnExport", &p.MsgSaveOnExport, 1),
        B("UseSaveOnExport", &p.UseSaveOnExport, 1),
        B("MsgConfirmExit", &p.MsgConfirmExit, 1),
        B("MsgTemplateKeepAspectKey", &p.MsgTemplateKeepAspectKey, 1),
        B("MsgCtrlWithServicePoint", &p.MsgCtrlWithServicePoint, 1),
        // Saving, folders and update times
        B("ShowWindowsShadow", &p.ShowWindowsShadow, 1),
        B("PreloadTemplates", &p.PreloadTemplates, 0),
        B("SetCustomRectForVideos", &p.SetCustomRectForVideos, 0),
        I("AutoSavePeriod", &p.AutoSavePeriod, 0),
        I("AutoSaveFilesCount", &p.AutoSaveFilesCount, 5),
        B("CreateBackup", &p.CreateBackup, 1),
        B("SaveProjectWithOnlyUsedRes", &p.SaveProjectWithOnlyUsedRes, 0),
        B("PackProjectWithOnlyUsedRes", &p.PackProjectWithOnlyUsedRes, 1),
        B("SaveSceneWithOnlyUsedRes", &p.SaveSceneWithOnlyUsedRes, 1),
        B("PackSceneWithOnlyUsedRes", &p.PackSceneWithOnlyUsedRes, 1),
        B("PackFonts", &p.PackFonts, 0),
        B("SaveInUnixCompatibleMode", &p.SaveInUnixCompatibleMode, 0),
        I("DefaultOptionsPage", &p.DefaultOptionsPage, 0),
        X("LastUpdate1", &p.LastUpdate1),
        X("LastUpdate2", &p.LastUpdate2),
        X("TemplatesLastUpdate", &p.TemplatesLastUpdate),
        P("ProjectPath", &p.ProjectPath),
        P("AppDataPath", &p.AppDataPath),
        B("DetectTempPath", &p.DetectTempPath, 1),
        P("TempPath", &p.TempPath),
        P("VideoFolder", &p.VideoFolder),
        P("ScreenShotFolder", &p.ScreenShotFolder),
        P("WebOutputFolder", &p.WebOutputFolder),
        {base::kAppParamText, "Partner", &p.Partner, 0, "", 0.0, nullptr, -1, kBoth},
        P("WebThumbnailFolder", &p.WebThumbnailFolder),
        P("LastFolder", &p.LastFolder),
        {base::kAppParamText, "StartPageRedirectAddress", &p.StartPageRedirectAddress, 0,
         "https://www.example.com/redirect", 0.0, nullptr, -1, kBoth},
        {base::kAppParamText, "CloudServiceHost", &p.CloudServiceHost, 0, "services.tolvane.com",
         0.0, nullptr, -1, kBoth},
        {base::kAppParamText, "CloudServiceAddress", &p.CloudServiceAddress, 0, "", 0.0, nullptr,
         -1, kBoth},
        // Canvas editing
        B("AlignMode", &p.AlignMode, 0),
        B("ZoomFitToScreen", &p.ZoomFitToScreen, 0),
        C("NonClientColor", &p.NonClientColor, std::int32_t(0xFF505050u)),
        B("ShowObjectAligment", &p.ShowObjectAligment, 1),
        B("SnapToObjects", &p.SnapToObjects, 1),
        C("AligmentColor", &p.AligmentColor, std::int32_t(0x8099CC00u)),
        B("AligmentInvColor", &p.AligmentInvColor, 1),
        B("UseMiddleAligment", &p.UseMiddleAligment, 0),
        I("MouseSnapSize", &p.MouseSnapSize, 12),
        I("SnapSize", &p.SnapSize, 12),
        B("ShowGrid", &p.ShowGrid, 0),
        B("SnapToGrid", &p.SnapToGrid, 0),
        B("AllowFreeMoving", &p.AllowFreeMoving, 1),
        B("SnapToSceneMiddle", &p.SnapToSceneMiddle, 1),
        B("ShowMargin", &p.ShowMargin, 1),
        B("SnapToMargin", &p.SnapToMargin, 1),
        B("GridAsDots", &p.GridAsDots, 1),
        B("GridLayer", &p.GridLayer, 1),
        B("DetectGridColor", &p.DetectGridColor, 1),
        B("GridInvColor", &p.GridInvColor, 0),
        C("GridColor", &p.GridColor, std::int32_t(0x3CFFFFFFu)),
        I("GridSizeX", &p.GridSizeX, 16),
        I("GridSizeY", &p.GridSizeY, 16),
        I("MarginsL", &p.MarginsL, 0),
        I("MarginsT", &p.MarginsT, 0),
        I("MarginsR", &p.MarginsR, 0),
        I("MarginsB", &p.MarginsB, 0),
        B("MarginInvColor", &p.MarginInvColor, 0),
        C("MarginColor", &p.MarginColor, std::int32_t(0xFFFF8080u)),
        B("FreeSplineControl", &p.FreeSplineControl, 0),
        B("UseDefaultObjectSettings", &p.UseDefaultObjectSettings, 1),
        I("MarkerSize", &p.MarkerSize, 8),
        I("ExtraMarkerSize", &p.ExtraMarkerSize, 1),
        // Player
        B("StayOnTop", &p.StayOnTop, 0),
        B("Shuffle", &p.Shuffle, 0),
        B("Repeat", &p.Repeat, 1),
        I("PlaybackViewMode", &p.PlaybackViewMode, 0),
        I("PlaybackClipMode", &p.PlaybackClipMode, 0),
        I("SettingsPos", &p.SettingsPos, 0),
        B("AllowMultiplyInstances", &p.AllowMultiplyInstances, 0),
        B("EnqueueAsDefault", &p.EnqueueAsDefault, 0),
        B("ShowNumbersInPlayList", &p.ShowNumbersInPlayList, 1),
        B("OnStartMoveWindowToCenter", &p.OnStartMoveWindowToCenter, 1),
        B("OnStartPlayLastMediaFile", &p.OnStartPlayLastMediaFile, 0),
        B("OnStartSeekToLastPosition", &p.OnStartSeekToLastPosition, 0),
        B("OnLoadResizeToMovieBound", &p.OnLoadResizeToMovieBound, 1),
        B("OnLoadMoveWindowToCenter", &p.OnLoadMoveWindowToCenter, 0),
        B("OnLoadSwitchToFullscreen", &p.OnLoadSwitchToFullscreen, 0),
        B("OnLoadStartPlayback", &p.OnLoadStartPlayback, 1),
        B("OnLoadSeekToLastPosition", &p.OnLoadSeekToLastPosition, 0),
        I("LeftButton", &p.LeftButton, 0),
        I("DLeftButton", &p.DLeftButton, 1),
        I("MiddleButton", &p.MiddleButton, 0),
        I("WheelButton", &p.WheelButton, 0),
        // Screen capture and recording
        I("CapturingMode", &p.CapturingMode, 0),
        B("EnableAutoRecording", &p.EnableAutoRecording, 1),
        B("EnableRecordingKeystrokes", &p.EnableRecordingKeystrokes, 1),
        U("MakeScreenshotVK", &p.MakeScreenshotVK, 123),
        U("MakeScreenshotMod", &p.MakeScreenshotMod, 2),
        B("InsertAudio", &p.InsertAudio, 1),
        B("CaptureAudio", &p.CaptureAudio, 0),
        B("InsertTooltip", &p.InsertTooltip, 1),
        I("TooltipLanguage", &p.TooltipLanguage, 0),
        B("HideTray", &p.HideTray, 0),
        B("InsertCursor", &p.InsertCursor, 1),
        B("JoinScenes", &p.JoinScenes, 1),
        I("MinSceneDuration", &p.MinSceneDuration, 500),
        I("MaxSceneDifference", &p.MaxSceneDifference, 20),
        I("MaxObjectsOnScene", &p.MaxObjectsOnScene, 50),
        I("MaxObjectsForJoining", &p.MaxObjectsForJoining, 10),
        U("PauseResumeVK", &p.PauseResumeVK, 116),
        U("PauseResumeMod", &p.PauseResumeMod, 0),
        U("EndRecordingVK", &p.EndRecordingVK, 116),
        U("EndRecordingMod", &p.EndRecordingMod, 1),
        B("ImageSplit", &p.ImageSplit, 0),
        B("ImageResize", &p.ImageResize, 0),
        I("ImageResizeHAlign", &p.ImageResizeHAlign, 1),
        I("ImageResizeVAlign", &p.ImageResizeVAlign, 1),
        B("VideoSplit", &p.VideoSplit, 0),
        B("VideoResize", &p.VideoResize, 0),
        I("VideoResizeHAlign", &p.VideoResizeHAlign, 1),
        I("VideoResizeVAlign", &p.VideoResizeVAlign, 1),
        I("PointArgumentInitial", &p.PointArgumentInitial, 100),
        I("PointArgumentStep", &p.PointArgumentStep, 100),
        B("SceneMutePlay", &p.SceneMutePlay, 0),
        B("SceneAreaPlay", &p.SceneAreaPlay, 0),
        B("SceneEndToStart", &p.SceneEndToStart, 0),
        B("SceneLoopPlay", &p.SceneLoopPlay, 0),
        B("SourceViewVolumeMute", &p.SourceViewVolumeMute, 0),
        I("SourceViewVolumeLevel", &p.SourceViewVolumeLevel, 100),
        // Audio recorder and audio output
        P("AudioRecorderFolder", &p.AudioRecorderFolder),
        T("AudioRecorderDevice", &p.AudioRecorderDevice),
        T("AudioRecorderLine", &p.AudioRecorderLine),
        I("AudioRecorderVolume", &p.AudioRecorderVolume, 50),
        I("CurrentPirrotFormat", &p.CurrentPirrotFormat, 0),
        B("RecorderMute", &p.RecorderMute, 0),
        I("AudioRender", &p.AudioRender, -1),
        I("AudioPlayerDevice", &p.AudioPlayerDevice, -1),
        I("VolumeBalance", &p.VolumeBalance, 0),
        B("UseDblBuffering", &p.UseDblBuffering, 1),
        I("Volume", &p.Volume, 100),
        I("SceneVolume", &p.SceneVolume, 100),
        B("Mute", &p.Mute, 0),
        // Disc, screenshots and stereo 3D
        T("UsedDrive", &p.UsedDrive),
        I("UsedDevice", &p.UsedDevice, 0),
        B("ShowInfo", &p.ShowInfo, 0),
        I("ColumnWidth", &p.ColumnWidth, 650),
        B("SwicthOff", &p.SwicthOff, 1),
        B("Suspend", &p.Suspend, 0),
        B("Hybernate", &p.Hybernate, 0),
        B("ShowApplyWarning", &p.ShowApplyWarning, 1),
        I("ScreenShotFormat", &p.ScreenShotFormat, 1),
        B("HDQuality", &p.HDQuality, 1),
        B("UseHDRDecoder", &p.UseHDRDecoder, 1),
        I("UsedTransitionCat", &p.UsedTransitionCat, 0),
        I("UsedTransition", &p.UsedTransition, 0),
        I("UsedBackgroundCat", &p.UsedBackgroundCat, 0),
        I("UsedBackground", &p.UsedBackground, 0),
        B("Enable3D", &p.Enable3D, 1),
        I("GlassesType", &p.GlassesType, 4),
        B("Auto3DDeep", &p.Auto3DDeep, 1),
        I("Deep3D", &p.Deep3D, 8),
        B("Enable3DInPlayer", &p.Enable3DInPlayer, 0),
        // Updates, network and maps
        I("UpdatePeriod", &p.UpdatePeriod, 1),
        B("UseProxy", &p.UseProxy, 0),
        B("NeedAuth", &p.NeedAuth, 0),
        I("ProxyPort", &p.ProxyPort, 80),
        T("ProxyIP", &p.ProxyIP),
        T("ProxyLogin", &p.ProxyLogin),
        T("ProxyPassword", &p.ProxyPassword),
        T("CloudUserLogin", &p.CloudUserLogin),
        I("GPXMapProvider", &p.GPXMapProvider, 0),
        I("GPXMapLanguage", &p.GPXMapLanguage, -1),
        B("MapCopyrightDef", &p.MapCopyrightDef, 1),
        T("APIKeyOSM", &p.APIKeyOSM),
        T("APIKeyGoogle", &p.APIKeyGoogle),
        {base::kAppParamText, "GPXViewportHost", &p.GPXViewportHost, 0,
         "https://tile.googleapis.com", 0.0, nullptr, -1, kBoth},
        // Stabilisation
        I("StabShakiness", &p.StabShakiness, 5),
        I("StabAccuracy", &p.StabAccuracy, 15),
        I("StabStepSize", &p.StabStepSize, 6),
        I("StabAlgo", &p.StabAlgo, 1),
        D("StabContrastThreshold", &p.StabContrastThreshold, 0.25),
        I("StabShow", &p.StabShow, 0),
        I("StabVirtualTripod", &p.StabVirtualTripod, 0),
        I("StabSmoothing", &p.StabSmoothing, 15),
        I("StabCamPathAlgo", &p.StabCamPathAlgo, 0),
        I("StabMaxShift", &p.StabMaxShift, -1),
        I("StabMaxAngle", &p.StabMaxAngle, -1),
        I("StabCrop", &p.StabCrop, 0),
        I("StabInvert", &p.StabInvert, 0),
        I("StabRelative", &p.StabRelative, 1),
        I("StabZoom", &p.StabZoom, 0),
        I("StabOptZoom", &p.StabOptZoom, 1),
        D("StabZoomSpeed", &p.StabZoomSpeed, 0.25),
        I("StabSmoothZoom", &p.StabSmoothZoom, 0),
        I("StabInterpolType", &p.StabInterpolType, 2),
        I("StabSimpleMotionCalculation", &p.StabSimpleMotionCalculation, 0),
        D("StabSharpen", &p.StabSharpen, 0.8),
        // GPU and telemetry
        B("UseHWProcessing", &p.UseHWProcessing, 0),
        T("OpenGLDeviceName", &p.OpenGLDeviceName),
        I("UseImperialTelemetry", &p.UseImperialTelemetry, -1),
        // End of the table.
        AppParameterEntry{},
    };
    table.insert(table.end(), rest.begin(), rest.end());
    return table;
}

AppParams& Params() {
    static AppParams params;
    return params;
}

const std::vector<AppParameterEntry>& Table() {
    static const std::vector<AppParameterEntry> table = BuildTable(Params());
    return table;
}

} // namespace

AppParams& GetAppParams() {
    static const bool registered = [] {
        base::SetAppParameterTable(Table().data());
        return true;
    }();
    (void)registered;
    return Params();
}

const base::AppParameterEntry* GetAppParameterEntries() {
    GetAppParams();
    return Table().data();
}

int GetAppParameterEntryCount() {
    return static_cast<int>(Table().size()) - 1;
}

} // namespace qc::settings

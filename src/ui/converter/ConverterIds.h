#pragma once
// The converter window's named ids: its ribbon's tabs, groups and controls, its timers and the
// kinds of its message boxes. The window and its panes name every id through this table or
// CommandIds.h, never as a number.

#include "platform/win/WinTypes.h"
#include "ui/commands/CommandIds.h"
#include "ui/ribbon/RibbonFrame.h"

namespace qc::ui::converterids {

constexpr UINT_PTR kCloseTimer = 2, kPollTimer = 1;
constexpr UINT kDeviceGallery = ID_GALLERY_DEVICES, kExportButton = ID_INFORMATION_CONVERT,
               kStartConversion = ID_START_CONVERSION, kStopConversion = ID_STOP_CONVERSION,
               kContinueConversion = ID_INFORMATION_PAUSECONVERT,
               kPreviewCheck = ID_PREVIEW_WHEN_DONE, kShutdownCheck = ID_SHUTDOWN_WHEN_DONE,
               kResetStab = 20319, kExit = ID_TRAY_EXIT, kAboutCmd = ID_INFORMATION_HELP,
               kUpdates = ID_CHECK_UPDATES, kAddDvd = ID_ADD_DVD;
constexpr DWORD kErrorOk = 0x201, kWarningYesNo = 0x106, kInformationYesNo = 0x306,
                kConfirmYesNo = 0x506, kConfirmYesNoCancel = 0x50E, kWarningOk = 0x101;
constexpr const char* kIdleTitle = "Zarnik Quillcut";

// The ribbon's tabs (the id each tab carries, and its caption's string) and their groups; the
// Editor and Conversion tabs are the main window's (kTabEditor, kTabConversion).
constexpr UINT kTabStabilization = 25070, kGroupStabSettings = 25071, kGroupStabControls = 25072,
               kTabDevices = 25003, kGroupDevices = ID_SELECT_MEDIA_DEVICE, kTabFormats = 25005,
               kGroupFormats = ID_EXPORT_FORMAT, kGroupConversion = ID_EXPORT_EDITING,
               kTabDownloader = 25011, kGroupDownloader = 25012, kTabBurner = 25013,
               kGroupBurnerTypes = 25014, kGroupBurnerFiles = 25015, kGroupBurnerDisc = 25016,
               kTabInformation = kTabExtra, kGroupInformation = ID_INFORMATION;
// The Conversion tab's labels of the run's figures.
constexpr UINT kSpeedLabel = 21022, kElapsedLabel = 21023, kRemainingLabel = 21024;
// The information tab's logo.
constexpr UINT kLogo = 129;
// The stabilisation tab's edits, three rows a column, and its combo boxes.
constexpr UINT kStabEdits[9] = {28431, 28432, 28433, 28440, 28445, 28446, 28434, 28456, 28461};
constexpr UINT kStabCombos[8] = {28457, 28462, 28465, 28441, 28447, 28450, 28453, 28470};

} // namespace qc::ui::converterids

#pragma once
// The converter window's named ids: its ribbon's tabs, groups and controls, its timers and the
// kinds of its message boxes. The window and its panes name every id through this table or
// CommandIds.h, never as a number.

#include "platform/win/WinTypes.h"
#include "ui/commands/CommandIds.h"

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

} // namespace qc::ui::converterids

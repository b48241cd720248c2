#pragma once
// Command-bar layouts and list layouts kept between runs. Command bars keep their options in the
// registry section "<profile>-Options" and their layout in the section "<profile>", each as the
// binary value "State". A list keeps its state as the binary value "State" of its section, or
// (asXml) in the file <AppDataPath>/<name>.xml. Missing or unreadable state is silent: the window
// keeps its default layout.

#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"

namespace qc::ui {

void LoadCommandBarsState(wk::CommandBars* bars, const char* profileName, BOOL silent = FALSE);
void SaveCommandBarsState(wk::CommandBars* bars, const char* profileName);

// A list control whose column layout (widths, order, sorting) is kept as bytes. LoadState may take
// a prefix of what it can read and keep it; it returns false when the bytes were not usable.
class IReportStateHolder {
public:
    virtual ~IReportStateHolder() = default;
    virtual std::vector<BYTE> SaveState() const = 0;
    virtual bool LoadState(const std::vector<BYTE>& bytes) = 0;
};

// Section and file names are plain names (letters, digits, "_", "-", "."); others are refused.
void LoadReportControlState(IReportStateHolder* report, const char* name, BOOL asXml = FALSE);
void SaveReportControlState(IReportStateHolder* report, const char* name, BOOL asXml = FALSE);

} // namespace qc::ui

#pragma once
// What a project or scene hands down the object tree while it reads or writes it: the progress
// dialog (absent for saves and loads that show none) and, on load, the project's resource look-ups.
// The records pass unchanged to every layer, object and marker.

#include <cstdint>

#include "model/objectbase/ModelInterfaces.h"

namespace qc::project {
struct ProjectLoadContext;
struct ProjectSaveContext;
} // namespace qc::project

// Most entries of one list (layers, children, markers, objects) read from a file; a count read
// from a file is also checked against the sub-storages present before anything is reserved.
constexpr int kMaxStoredEntries = 1 << 20;

// The progress dialog as the model sees it; the dialog itself belongs to the UI.
class IProgressDialog {
public:
    virtual ~IProgressDialog() = default;
    // Set while an outer stage holds the bar: every object read then counts one step.
    virtual bool IsHeld() const = 0;
    // The range of the bar that the current stage fills.
    virtual double GetStageBase() const = 0;
    virtual double GetStageSpan() const = 0;
    virtual void StepIt() = 0;
    virtual void SetPos(int position) = 0;
    virtual bool IsCanceled() = 0;
    // Dispatches pending window messages, so that a press of the cancel button is seen.
    virtual void PumpMessages() = 0;
};

struct CLoadContext {
    IProgressDialog* Progress = nullptr;
    IObjectLoadContext* Resources = nullptr;
    // Set when the user cancelled while objects were read: what was read is partial, and the scene
    // and project opens fail on it instead of keeping it.
    bool Cancelled = false;
    // The project open this load belongs to (its font lists), or null.
    qc::project::ProjectLoadContext* Project = nullptr;
    // Bits the opened project brings for effects reading older settings (bit 0: drop the older
    // soft-edge lengths, bit 1: rescale them).
    std::uint32_t Flags = 0;
};

struct CSaveContext {
    IProgressDialog* Progress = nullptr;
    // A successful save leaves the container's modified flag alone instead of clearing it.
    bool KeepModified = false;
    // The project save this belongs to (its list of fonts to pack), or null.
    qc::project::ProjectSaveContext* Project = nullptr;
};

inline bool IsSaveCanceled(CSaveContext* context) {
    return context && context->Progress && context->Progress->IsCanceled();
}
inline void StepSaveProgress(CSaveContext* context) {
    if (context && context->Progress)
        context->Progress->StepIt();
}

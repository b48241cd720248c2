#pragma once
// The ports of the media objects' cutting and splitting: the converter's editor panel, which edits
// a destination descriptor's trims, delete zones and markers in place on a clone of the object,
// and the dialog that asks how a source with markers is split. The window layer installs both;
// without a panel the wizard does nothing.

#include <memory>
#include <optional>

class CBaseObject;
class CDstFileDesc;

namespace qc::objects {

struct CutSplitPanelRequest {
    CDstFileDesc* descriptor = nullptr; // edited in place
    CBaseObject* clone = nullptr;       // the object's clone the panel plays
    double frameRate = 0.0;             // the project's rate (both rate fields of the panel)
    std::optional<double> startSeconds; // where the panel starts, when known
};

struct CutSplitPanelResult {
    bool ok = false;
    std::optional<double> startTrim, endTrim; // ms, when the panel set them
};

class ICutSplitPanel {
public:
    virtual ~ICutSplitPanel() = default;
    virtual CutSplitPanelResult Run(const CutSplitPanelRequest& request) = 0;
    // The split choices: bits 1 split by markers, 2 parts into a sprite, 4 remove the source, 8
    // the duration to the content; nothing when cancelled.
    virtual std::optional<unsigned> AskSplitSettings() = 0;
};

void SetCutSplitPanel(std::shared_ptr<ICutSplitPanel> panel);
std::shared_ptr<ICutSplitPanel> GetCutSplitPanel();

// The split flags and the message the editor window carries them out with (the object as wParam).
constexpr unsigned kSplitByMarkers = 1, kSplitIntoSprite = 2, kSplitRemoveSource = 4,
                   kSplitFitDuration = 8;
constexpr int kCutAndSplitMessage = 1208;

} // namespace qc::objects

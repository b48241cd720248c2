#pragma once
// The ports of the media objects' cutting and splitting: the converter's editor panel, which edits
// a destination descriptor's trims, delete zones and markers in place on a clone of the object,
// and the dialog that asks how a source with markers is split. The window layer installs both;
// without a panel the wizard does nothing.

#include <functional>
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
    bool audioMode = false;             // audio objects and visualisations: no video shown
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

namespace qc::objects {

// What a media object lends the cutting-and-splitting wizard that runs the panel over its
// destination descriptor and takes the result over.
struct CutSplitWizardHost {
    const char* origin = ""; // the class whose wizard runs, for the diagnostic lines
    CDstFileDesc* descriptor = nullptr;
    std::optional<double> startSeconds;
    int durationQuestion = 0;               // asked when a plain trim changed the source's length
    bool snapshot = false;                  // an undo step before an accepted edit
    bool markModified = false;              // the container marked modified on an accepted edit
    bool audioMode = false;                 // the panel without video (audio, visualisation)
    std::function<double()> sourceDuration; // ms
    std::function<int()> sourceFrames;      // frames the new length takes, at least 1
    std::function<void(double, double)> setTrims; // start, end (ms) before the zones are taken
    std::function<void()> takeOverZones;
    std::function<void()> restore; // the descriptor back from the object
};

// How the wizard ended.
enum class CutSplitOutcome {
    NoPanel,        // no panel installed: nothing ran
    Cancelled,      // the panel cancelled (the descriptor restored)
    SplitCancelled, // the split settings cancelled (the descriptor restored)
    Trimmed,        // trims and zones taken over
    Split,          // taken over and the split asked of the editor
};
CutSplitOutcome RunCutSplitWizard(CBaseObject& object, const CutSplitWizardHost& host);

// The panel's start position: speed × (f × 1000 / fps) / 1000 for f frames into the object
// (from its end when it plays backwards), within 0 … limit seconds; none without a rate.
std::optional<double> CutSplitStartSeconds(const CBaseObject& object, bool backwards, double speed,
                                           double limitSeconds);

} // namespace qc::objects

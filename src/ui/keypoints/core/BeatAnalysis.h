#pragma once
// The rhythmic key-point template: the beats of an audio object, found as energy peaks in the
// lowest wavelet band of 4-second blocks, thinned and completed by time and energy rules, become
// key points of a key-framed integer or double. The run is synchronous on the UI thread; it reads
// its settings from the dialog through IBeatRunHost and lets the dialog pump messages.

#include <cstdint>
#include <vector>

class CBaseParameter;
class IAudioReader;

// The settings of one run, in the units the dialog's controls hold them.
struct RhythmicRunSettings {
    int Distribution = 0;     // 0 to 5
    double Silence = 0;       // displayed units of the parameter
    double Amplitude = 0;     // displayed units of the parameter
    int Sensitivity = 100;    // percent
    int MaxDropout = 0;       // percent
    int MaxInterpolation = 0; // percent
    int MinTime = 1;          // hundredths of a second
    int MaxTime = 10000;      // tenths of a second
    int LowHz = 0, HighHz = 22050;
    bool KeepPeaks = true;
    bool OverlappedOnly = true;
    bool SelectedOnly = true;
    int Scale = 10; // tenths
};

// What the run needs of the dialog that starts it.
class IBeatRunHost {
public:
    virtual ~IBeatRunHost() = default;
    virtual RhythmicRunSettings ReadSettings() = 0;
    // The run corrects the controls of an inverted frequency range or time range.
    virtual void CorrectFrequency(int lowHz, int highHz) = 0;
    virtual void CorrectTimes(int minTime, int maxTime) = 0;
    // Progress 0 to 1000 (sent only when it changed), shown during the run.
    virtual void SetProgress(int position) = 0;
    virtual void ShowProgress(bool show) = 0;
    // Dispatches pending messages; true when one of them was a key-down of Escape.
    virtual bool PumpMessagesUntilEscape() = 0;
    // A message box with a string id (24049: the selected range is empty).
    virtual void ShowMessageId(int stringId) = 0;
    // Clears the key editor's point selection and refreshes its toolbar.
    virtual void ClearKeySelection() = 0;
    // The settings of the run start (the dialog's run record) and the focus goes to the dialog.
    virtual void BeginRun(const RhythmicRunSettings& settings) = 0;
    virtual void SetPointsCreated() = 0;
    // A millisecond tick count.
    virtual std::uint64_t TickMs() = 0;
};

// Where the owner and the audio object lie on the time line.
struct BeatTimeline {
    double Fps = 25;
    int OwnerFrames = 0;         // the owner's duration in frames
    double OwnerStartFrames = 0; // start of the owner's parent (if any) + start of the owner
    double AudioStartMs = 0;
    double AudioDurationMs = 0;
    int RangeStart = -1, RangeEnd = -1;   // the key editor's selected frames; -1 without key editor
    double FirstValue = 0, LastValue = 0; // first and last key values at opening, / divider
};

struct BeatMark {
    double Time = 0; // ms from the owner's start
    std::int32_t Energy = 0;
    std::int32_t Kept = 1;
};

// What a run did besides the key points (for the dialog and for checks).
struct BeatRunStats {
    int Blocks = 0;                 // blocks analysed
    int FilteredBlocks = 0;         // blocks that went through the band-pass filter
    int DividedBlocks = 0;          // blocks whose detection signal was divided by the threshold
    std::vector<BeatMark> Detected; // the marks of the peak scan, before the thinning
    bool Stopped = false;           // Escape or a read failure ended the reading
};

struct BeatAnalysisContext {
    IBeatRunHost* Host = nullptr;
    IAudioReader* Reader = nullptr;
    BeatTimeline Timeline;
    // 0 the run finished (also without beats), 1 the reader could not be prepared, 2 the selected
    // range is empty.
    int Status = 0;
    BeatRunStats Stats;
};

constexpr int kMsgWorkAreaNotDefined = 24049;
// At most this many marks in one run; reading stops with the marks found.
constexpr std::size_t kMaxBeatMarks = 1000000;

// Runs the analysis into a key-framed double (kind 7) or integer (kind 6); others are left alone.
void GenerateRhythmicKeyPoints(BeatAnalysisContext& context, CBaseParameter* parameter);

// Asks the reader for ms of audio until that much is buffered or a request adds nothing; the
// buffered milliseconds, or -1 when a request fails. Nothing is asked while enough is buffered.
std::int64_t ReadAudioMs(IAudioReader& reader, std::int64_t ms, std::int64_t bytesPerSecond);

// The thinning stages on a mark list in time order (exposed for checks).
void ApplyDropoutRule(std::vector<BeatMark>& marks, int maxDropout, double minMs,
                      std::int32_t maxE);
void ApplyTimeRules(std::vector<BeatMark>& marks, double minMs, double maxMs, double lastT);
void ApplySmoothing(std::vector<BeatMark>& marks, int threshold, bool keepPeaks, std::int32_t maxE);
// The peak scan of one block's detection signal: marks {a × msPerSample, Z} of the peaks at or
// above the block's cut (times relative to the block).
std::vector<BeatMark> ScanPeaks(const std::int16_t* d, int count, double msPerSample, int half);

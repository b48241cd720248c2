#pragma once
// The arithmetic of the files sequence wizards, apart from their windows: frame lengths from
// milliseconds, which files are tried as pictures first, the order operations on the strip, the
// mixes of neighbouring frames, the transition records of the older wizard (two objects of a
// transition scene with their effects), and the two rebuilds that lay the frames end to end in the
// wizard's scene. Everything works on the objects of one container; no window is involved.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"

class CObjectsContainer;

namespace qc::project {
class CScene;
} // namespace qc::project

namespace qc::ui::sequence {

using Frames = std::vector<CBaseObject*>;

// Milliseconds to whole frames, rounded up (t = ms × rate + 1e-8 truncated, then t / 1000 up),
// computed in 64 bits and kept within [INT32_MIN, INT32_MAX].
int MsToFrames(double ms, double rate);

// The program's picture filter and the filter of the add-files dialog.
const std::string& ImageFilterText();
const std::string& VideoAndImageFilterText();
// The file's extension (with its dot, lower case) occurs in the picture filter (so files without
// an extension and with ".r" count as pictures, as the filter text is searched as a whole).
bool TriedAsImageFirst(const std::string& path);

// ---- order of the strip
enum class Move { ToBegin, Forward, Backward, ToEnd };
// Moves the selected frames (any order; frames not in items are ignored) within items.
void MoveFrames(Frames& items, const Frames& selected, Move how);
// The selected frames dragged onto target: the unselected frames before the target, then the
// dragged frames and the target (the target first when it lies at or after the focused frame),
// then the unselected frames after it.
void DragFrames(Frames& items, const Frames& selected, CBaseObject* focused, CBaseObject* target);

// ---- mixes
// mode 1 keeps the mix-out, 0 the mix-in, when the two exceed the frame's length.
void NormalizeMix(CBaseObject* frame, int mode);
// Clears the mix block: both lengths, names and transitions.
void ClearMix(CBaseObject* frame);
// The frame's outgoing transition: the project (copied) under the name; then the mix-out length
// becomes min(length − 1, current mix-out or else defaultFrames).
void SetOutgoingTransition(CBaseObject* frame, const TransitionRef& transition,
                           const std::string& name, int defaultFrames);

// ---- the older wizard's transition records
struct TransitionRecord {
    int swapped = 0;
    int overlap = 0;
    std::vector<ObjectRef> outgoing;
    std::vector<ObjectRef> incoming;
    std::string title;
    std::string identifier;
    int naturalLength = 0;
    int storedLength = 0;
};
using Records = std::map<const CBaseObject*, std::unique_ptr<TransitionRecord>>;

// A = the longest outgoing effect, B the longest incoming one: A when B − overlap < 0, else
// A + B − overlap (64 bits, clamped); outgoing receives A.
int GetTransitionSpan(const TransitionRecord& record, int* outgoing = nullptr);
// The record of a transition scene's first two objects scaled by ratio (wizard rate / transition
// rate); null when the scene holds fewer than two objects. The stored length is the frame's
// "EffectDuration" when set (not −1), else defaultFrames.
std::unique_ptr<TransitionRecord> BuildTransitionRecord(CBaseObject* frame,
                                                        project::CScene& transitionScene,
                                                        double ratio, int defaultFrames);
// "EffectUID" and "EffectDuration" of a frame.
std::string EffectUid(const CBaseObject* frame);
int EffectDuration(const CBaseObject* frame);
void SetEffectFields(CBaseObject* frame, const std::string& uid, int duration);

// ---- rebuilds
struct NewRebuild {
    // Where an edited object's copy goes (rectangle relative to the target); the others fill it.
    std::function<bool(const CBaseObject* frame, CRectD& rect)> editedRect;
    int frameWidth = 0, frameHeight = 0;
    // The tail rectangle of the previous rebuild (−1 none); updated.
    int tailId = -1;
    // The diagnostic block was written (objects and frames differed).
    bool mismatch = false;
};
// Lays the frames end to end with their mixes and a closing rectangle after a last mix-out;
// returns the total length (0 for no frames).
int RebuildNewStyle(CObjectsContainer& c, const Frames& frames, NewRebuild& state);
// The older wizard's rebuild: overlaps from the records, effect copies made from them with
// creation source 1 (earlier copies removed first). Returns the total length.
int RebuildOldStyle(CObjectsContainer& c, const Frames& frames, const Records& records);

// ---- transitions to many frames
// The i-th target gets the candidate min(i, n − 1).
std::vector<int> SpreadCandidates(std::size_t targets, std::size_t n);
// Random picks for the targets among n candidates (seed NOT(seed × 1664525 + 1013904223), index
// = min(n − 1, round-to-even(seed / 4294967295 × n))).
std::vector<int> RandomCandidates(std::size_t targets, std::size_t n, std::uint32_t seed);
// count × r / 32768 for r drawn in [0, 32767] from the generator.
int RandomPoolIndex(std::mt19937& random, int count);

// ---- editing
// Frames of a length typed in: ceiling of ms × rate / 1000; below 1 frame or above a day → 0
// (refused).
int DurationFromText(const std::string& text, bool timeMode, double rate);
// The splits of a video by its markers: (start, length, cut start ms, cut end ms) per piece.
struct Piece {
    int start = 0, length = 0;
    double cutStart = 0, cutEnd = 0;
    std::vector<double> markers;
};
// length a frames, reverse r, speed v, first cut c0 ms, markers in source ms (sorted and clipped
// to the video here).
std::vector<Piece> SplitPieces(int a, bool reverse, double speed, double c0,
                               std::vector<double> markers, double rate);

} // namespace qc::ui::sequence

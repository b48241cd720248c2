/*
 * Does the arithmetic and the timeline building for a sequence of frames: reordering, mix lengths,
 * transition records, rebuilding a container, choosing transitions for many frames, and cutting a
 * video at markers. Times on the timeline are whole frames, while typed durations, markers and cut
 * positions are milliseconds. There are two ways to rebuild. RebuildNewStyle overlaps neighbours
 * through their left and right mixes, and RebuildOldStyle puts copies of the effects held in
 * transition records into the frames. Sums are formed in 64 bits and go through Clamp32 before
 * they become an int.
 */
#include "ui/wizards/FileSequence.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"

namespace qc::ui::sequence {
namespace {

// Saturates instead of wrapping, so an oversized sum ends at INT_MIN or INT_MAX and keeps its
// sign.
int Clamp32(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

int Contains(const Frames& list, const CBaseObject* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

// Half away from zero / half up, in 64 bits.
int RoundAway(double v) {
    // The two roundings differ on negative halves: -2.5 gives -3 here and -2 in RoundHalfUp. The
    // clamp comes before the conversion, because a double outside the 64-bit range has no defined
    // integer value.
    if (!std::isfinite(v))
        return 0;
    return Clamp32(std::int64_t(std::llround(std::clamp(v, -9e18, 9e18))));
}
int RoundHalfUp(double v) {
    if (!std::isfinite(v))
        return 0;
    return Clamp32(std::int64_t(std::floor(std::clamp(v, -9e18, 9e18) + 0.5)));
}

constexpr int kRectangleClass = 11;
constexpr double kLongestTypedMs = 24.0 * 3600 * 1000;

} // namespace

// The product is in thousandths of a frame and loses its fraction before the rounding up. At rate
// 25, 1000 ms gives 25000 and 25 frames, while 1001 ms gives 25025 and 26 frames. The 1e-8 lifts a
// product that floating point left just under a whole number. A rate that is not positive gives 0.
int MsToFrames(double ms, double rate) {
    if (!std::isfinite(ms) || !std::isfinite(rate) || rate <= 0)
        return 0;
    const double product = std::clamp(ms * rate + 1e-8, -9e18, 9e18);
    const std::int64_t t = std::int64_t(product);
    // Up to the next whole frame (toward +infinity).
    std::int64_t q = t / 1000;
    if (t % 1000 > 0)
        ++q;
    return Clamp32(q);
}

// Labels and patterns alternate, separated by "|", with "||" at the end. The entry for all images
// must stay first, because VideoAndImageFilterText cuts its patterns from there.
const std::string& ImageFilterText() {
    static const std::string text =
        "All Image "
        "Files|*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif;*.gif;*.png;*.ico;*.cur;*.tiff;"
        "*.tif;*.tga;*.pcx;*.wbm;*.wmf;*.emf;*.jp2;*.j2k;*.jpc;*.j2c;*.pgx;*.ras;*.pnm;*.pgm;*.ppm;"
        "*.jbg;*.ska;*.psd;*.svg;*.webp;*.heic;*.heif*.dng;*.crw;*.cr2;*.cr3;*.raf;*.nef;*.nrw;*."
        "orf;"
        "*.raw;*.rw2;*.arw;*.srf;*.sr2;*.dcr;*.kdc;*.raw;*.rwl;*.dng;*.3fr;*.mrw;*.ari;*.dpx;*.bay;"
        "*.erf;*.srw;*.mef;*.ptx;*.pef;*.r3d;*.x3f|"
        "Bitmap files (*.bmp;*.dib)|*.bmp;*.dib|"
        "Jpeg files (*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif|"
        "GIF files (*.gif)|*.gif|PNG files (*.png)|*.png|Icon files (*.ico;*.cur)|*.ico;*.cur|"
        "TIFF files (*.tiff;*.tif)|*.tiff;*.tif|TGA files (*.tga)|*.tga|PCX files (*.pcx)|*.pcx|"
        "WBMP files (*.wbm)|*.wbm|Metafiles (*.wmf;*.emf)|*.wmf;*.emf|"
        "JPEG 2000 files (*.jp2;*.j2k;*.jpc;*.j2c;*.pgx)|*.jp2;*.j2k;*.jpc;*.j2c;*.pgx|"
        "Sun raster files (*.ras)|*.ras|PNM files (*.pnm;*.pgm;*.ppm)|*.pnm;*.pgm;*.ppm|"
        "JBIG files (*.jbg)|*.jbg|SKA files (*.ska)|*.ska|Photoshop files (*.psd)|*.psd|"
        "SVG files (*.svg)|*.svg|WebP files (*.webp)|*.webp|HEIF files "
        "(*.heic;*.heif)|*.heic;*.heif|"
        "RAW files |*.crw;*.cr2;*.cr3;*.raf;*.nef;*.nrw;*.orf;*.raw;*.rw2;*.arw;*.srf;*.sr2;*.dcr;"
        "*.kdc;*.rwl;*.dng;*.3fr;*.mrw;*.ari;*.dpx;*.bay;*.erf;*.srw;*.mef;*.ptx;*.pef;*.r3d;*.x3f|"
        "All Files (*.*)|*.*||";
    return text;
}

const std::string& VideoAndImageFilterText() {
    static const std::string video =
        "*.avi;*.divx;*.xvid;*.div;*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v;*.dat;*."
        "wmv;"
        "*.asf;*.dvr-ms;*.ms-dvr;*.rv;*.rm;*.rmvb;*.ram;*.mov;*.qt;*.m4v;*.mp4;*.3gp2;*.3gpp;*.3gp;"
        "*.3g2;*.gvi;*.mkv;*.flv;*.f4v;*.f4p;*.ogg;*.ogm;*.ogv;*.amv;*.mtv;*.swf;*.dv;*.gif;*.mts;"
        "*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp;*.264;*.webm;*.braw;*.mxf";
    static const std::string text = [] {
        const std::string& images = ImageFilterText();
        // Takes the second field, between the first and second "|", which holds the patterns of
        // the first entry.
        const std::size_t a = images.find('|') + 1;
        const std::string patterns = images.substr(a, images.find('|', a) - a);
        return "All Video and Image Files|" + video + ";" + patterns + "|All Video Files|" + video +
               "|All Image Files|" + patterns + "|All Files (*.*)|*.*||";
    }();
    return text;
}

// The extension is lowered because the patterns are lowercase. ".gif" is in the video patterns
// too, but gives true here since the image filter is the one searched.
bool TriedAsImageFirst(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return ImageFilterText().find(ext) != std::string::npos;
}

// ---- order

void MoveFrames(Frames& items, const Frames& selected, Move how) {
    // The chosen frames are collected in list order, not in the order of selection, so a group
    // keeps its inner order. Selected frames that are not in the list drop out here.
    Frames chosen;
    for (CBaseObject* o : items)
        if (Contains(selected, o))
            chosen.push_back(o);
    if (chosen.empty())
        return;
    switch (how) {
    case Move::ToBegin: {
        std::size_t at = 0;
        // The insert position moves on with each frame: A B C D with B and D chosen becomes B D A
        // C.
        for (CBaseObject* o : chosen) {
            items.erase(std::find(items.begin(), items.end(), o));
            items.insert(items.begin() + std::ptrdiff_t(at++), o);
        }
        break;
    }
    case Move::ToEnd:
        for (CBaseObject* o : chosen) {
            items.erase(std::find(items.begin(), items.end(), o));
            items.push_back(o);
        }
        break;
    case Move::Forward:
        // Works from the front, and a frame does not pass a chosen neighbour, so a block at the
        // start stays put. A B C D with B and D chosen becomes B A D C.
        for (CBaseObject* o : chosen) {
            const auto i = std::size_t(std::find(items.begin(), items.end(), o) - items.begin());
            if (i > 0 && !Contains(chosen, items[i - 1]))
                std::swap(items[i], items[i - 1]);
        }
        break;
    case Move::Backward:
        // Runs from the back so that the rear frame of a block makes room first: with B and C
        // chosen in A B C D, C passes D and then B passes D, giving A D B C.
        for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
            const auto i = std::size_t(std::find(items.begin(), items.end(), *it) - items.begin());
            if (i + 1 < items.size() && !Contains(chosen, items[i + 1]))
                std::swap(items[i], items[i + 1]);
        }
        break;
    }
}

// The drag direction decides the side: a target before the focused frame gets the dragged frames
// in front of it, otherwise they go behind it. In A B C D E with B and D selected, dropping on C
// gives A B D C E if D has the focus and A C B D E if B has it. The target itself is not moved as
// part of the selection. A focused frame missing from the list counts as the target's own place,
// so the frames go behind.
void DragFrames(Frames& items, const Frames& selected, CBaseObject* focused, CBaseObject* target) {
    const auto t = std::find(items.begin(), items.end(), target);
    if (t == items.end())
        return;
    const std::ptrdiff_t T = t - items.begin();
    const auto f = std::find(items.begin(), items.end(), focused);
    const std::ptrdiff_t B = f == items.end() ? T : f - items.begin();
    Frames dragged, before, after;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(items.size()); ++i) {
        CBaseObject* o = items[std::size_t(i)];
        if (o == target)
            continue;
        if (Contains(selected, o))
            dragged.push_back(o);
        else
            (i < T ? before : after).push_back(o);
    }
    if (dragged.empty())
        return;
    Frames out = before;
    if (T < B) {
        out.insert(out.end(), dragged.begin(), dragged.end());
        out.push_back(target);
    } else {
        out.push_back(target);
        out.insert(out.end(), dragged.begin(), dragged.end());
    }
    out.insert(out.end(), after.begin(), after.end());
    items = std::move(out);
}

// ---- mixes

void NormalizeMix(CBaseObject* frame, int mode) {
    if (!frame)
        return;
    // Cuts the mixes so that both fit into the frame. Mode 1 keeps the right mix and shortens the
    // left; other modes do the opposite. With a length of 50, left 30 and right 40, mode 1 gives
    // 10 and 40, mode 0 gives 30 and 20. If the side to keep fills the whole frame, it becomes
    // length - 1 and the other 0.
    const std::int64_t L = frame->GetDuration();
    const std::int64_t in = frame->GetLeftMix(), out = frame->GetRightMix();
    if (in + out <= L)
        return;
    if (mode == 1) {
        if (out < L)
            frame->SetMix(Clamp32(std::max<std::int64_t>(0, L - out)), std::nullopt);
        else
            frame->SetMix(0, Clamp32(std::max<std::int64_t>(0, L - 1)));
    } else {
        if (in < L)
            frame->SetMix(std::nullopt, Clamp32(std::max<std::int64_t>(0, L - in)));
        else
            frame->SetMix(Clamp32(std::max<std::int64_t>(0, L - 1)), 0);
    }
}

void ClearMix(CBaseObject* frame) {
    if (!frame)
        return;
    frame->SetMix(0, 0);
    frame->SetMixTransitions(TransitionRef(), TransitionRef(), std::string(), std::string());
}

// The frame gets its own deep copy, so one template can serve many frames. A right mix already set
// keeps its length, otherwise defaultFrames is used, at most one less than the duration: a frame
// of 10 with a default of 25 gets 9.
void SetOutgoingTransition(CBaseObject* frame, const TransitionRef& transition,
                           const std::string& name, int defaultFrames) {
    if (!frame || !transition)
        return;
    frame->SetMixTransitions(std::nullopt, transition->DeepCopy(), {}, name);
    const MixSettings* mix = frame->GetMixSettings();
    if (!mix || !mix->RightTransition)
        return;
    const int m = frame->GetRightMix() != 0 ? frame->GetRightMix() : defaultFrames;
    frame->SetMix(std::nullopt, std::max(0, std::min(frame->GetDuration() - 1, m)));
}

// ---- records

int GetTransitionSpan(const TransitionRecord& r, int* outgoing) {
    // Adds the longest outgoing and the longest incoming effect and takes off the overlap: 30 and
    // 40 with overlap 20 give 50. If the overlap exceeds the incoming part, the outgoing length
    // alone counts.
    std::int64_t A = 0, B = 0;
    for (const ObjectRef& e : r.outgoing)
        A = std::max<std::int64_t>(A, e->GetDuration());
    for (const ObjectRef& e : r.incoming)
        B = std::max<std::int64_t>(B, e->GetDuration());
    if (outgoing)
        *outgoing = Clamp32(A);
    return B - r.overlap < 0 ? Clamp32(A) : Clamp32(A + B - r.overlap);
}

std::string EffectUid(const CBaseObject* frame) {
    return frame ? frame->GetEffectUID() : std::string();
}
// The -1 for a null frame is also what BuildTransitionRecord reads as no stored length.
int EffectDuration(const CBaseObject* frame) {
    return frame ? frame->GetEffectDuration() : -1;
}
// The filter and style ids are read and passed back, since SetTemplateIds takes all the ids
// together and just the effect is to change.
void SetEffectFields(CBaseObject* frame, const std::string& uid, int duration) {
    if (frame)
        frame->SetTemplateIds(frame->GetFilterUID(), frame->GetStyleUID(), uid, duration);
}

// Reads a transition from the first two top-level objects of a template scene and scales its times
// by ratio. Returns null without a container, with fewer than two objects or with a ratio that is
// not positive. The effects are cloned, so the template is left as it was. A null frame is allowed
// and gives the default length.
std::unique_ptr<TransitionRecord> BuildTransitionRecord(CBaseObject* frame, project::CScene& scene,
                                                        double ratio, int defaultFrames) {
    CObjectsContainer* c = scene.GetContainer();
    if (!c || !std::isfinite(ratio) || ratio <= 0)
        return nullptr;
    const std::vector<CBaseObject*>& top = c->GetLayersCollection()->GetObjects();
    if (top.size() < 2)
        return nullptr;
    CBaseObject* first = top[0];
    CBaseObject* second = top[1];
    // E starts earlier (the second one on equal starts).
    const bool firstEarlier = first->GetStartTime() < second->GetStartTime();
    CBaseObject* E = firstEarlier ? first : second;
    CBaseObject* L = firstEarlier ? second : first;
    auto record = std::make_unique<TransitionRecord>();
    record->swapped = E == first ? 1 : 0;
    // The overlap runs from the start of the later object to the end of the earlier one: an end at
    // 100, a start at 80 and a ratio of 0.5 give 10.
    record->overlap = RoundAway(
        ratio * double(std::int64_t(E->GetStartTime()) + E->GetDuration() - L->GetStartTime()));
    const auto copyEffects = [ratio](CBaseObject* from, std::vector<ObjectRef>& into) {
        for (CBaseObject* effect : from->GetChildren().GetObjects()) {
            ObjectRef clone = ObjectRef::Attach(effect->Clone(0));
            if (!clone)
                continue;
            // Rounded to the nearest frame and at least 1, so a small ratio cannot make an effect
            // vanish: 25 at 0.5 gives 13.
            clone->SetDurationSimple(
                std::max(1, Clamp32(std::int64_t(double(effect->GetDuration()) * ratio + 0.5))),
                true);
            into.push_back(clone);
        }
    };
    copyEffects(E, record->outgoing);
    copyEffects(L, record->incoming);
    record->identifier = scene.GetTitle();
    record->title =
        scene.GetTitleTranslation().empty() ? scene.GetTitle() : scene.GetTitleTranslation();
    record->naturalLength = GetTransitionSpan(*record);
    const int stored = EffectDuration(frame);
    record->storedLength = stored != -1 ? stored : defaultFrames;
    return record;
}

// ---- rebuilds

int RebuildNewStyle(CObjectsContainer& c, const Frames& frames, NewRebuild& state) {
    CLayersCollection& top = *c.GetLayersCollection();
    state.mismatch = false;
    int removedTail = -1;
    // The rectangle added by the last rebuild is a top-level object with no entry in frames, so it
    // must go before the counts are compared. The loop walks a copy because Remove changes the
    // collection.
    if (state.tailId >= 0) {
        for (CBaseObject* o : std::vector<CBaseObject*>(top.GetObjects()))
            if (o->GetObjectId() == state.tailId && o->GetCreationSource() == 1) {
                c.Remove(o);
                removedTail = state.tailId;
            }
    }
    if (top.GetObjects().size() != frames.size()) {
        // Differing counts are flagged and logged, but the rebuild goes on with the given frames.
        state.mismatch = true;
        QC_LOG_ERROR(
            "File Wizard: objects container (%d) and m_FrameLine (%d) sizes are different!",
            int(top.GetObjects().size()), int(frames.size()));
        QC_LOG_ERROR("Objects container:");
        for (CBaseObject* o : top.GetObjects())
            QC_LOG_ERROR("Class: %s, Name: %s, ID: %d", o->GetRuntimeClassName(),
                         o->GetTitle().c_str(), o->GetObjectId());
        QC_LOG_ERROR("m_FrameLine:");
        for (CBaseObject* o : frames)
            QC_LOG_ERROR("Class: %s Name: %s, ID: %d", o->GetRuntimeClassName(),
                         o->GetTitle().c_str(), o->GetObjectId());
        if (removedTail >= 0)
            QC_LOG_ERROR("There was rect with id: %d, deleted", removedTail);
    }
    state.tailId = -1;
    for (CBaseObject* f : frames) {
        CRectD r{0, 0, double(state.frameWidth), double(state.frameHeight)};
        if (state.editedRect)
            state.editedRect(f, r);
        f->SetRect(r.left, r.top, r.right, r.bottom);
    }
    CBaseObject* p = nullptr;
    std::int64_t R = 0;
    int d = 0;
    for (CBaseObject* f : frames) {
        // R is the end of the previous frame and d its right mix: a frame of 100 with a mix of 20
        // puts the next one at 80. This frame's left side then gets the same length and a copy of
        // the same transition.
        f->SetStartTime(Clamp32(R - (p ? d : 0)));
        if (p) {
            const MixSettings* pm = p->GetMixSettings();
            f->SetMixTransitions(pm && pm->RightTransition ? pm->RightTransition->DeepCopy()
                                                           : TransitionRef(),
                                 std::nullopt, pm ? pm->RightName : std::string(), {});
            f->SetMix(d, std::nullopt);
            // The frame may be too short for the mix it was given. With a mix of 20 and a duration
            // of 15 the left mix becomes 14, so the previous frame's right mix is set to 14 too
            // and the start moves from 80 to 86. Both sides of a mix must stay equal.
            NormalizeMix(f, 0);
            if (f->GetLeftMix() != d) {
                p->SetMix(std::nullopt, f->GetLeftMix());
                f->SetStartTime(
                    Clamp32(std::int64_t(p->GetStartTime()) + p->GetDuration() - f->GetLeftMix()));
            }
        } else {
            f->SetMixTransitions(TransitionRef(), std::nullopt, std::string(), {});
            f->SetMix(0, std::nullopt);
        }
        // Matters for a frame with no mix before it, whose right mix may still be longer than the
        // frame.
        NormalizeMix(f, 1);
        d = f->GetRightMix();
        p = d >= 1 ? f : nullptr;
        R = std::int64_t(f->GetStartTime()) + f->GetDuration();
    }
    std::int64_t total = frames.empty() ? 0 : R;
    if (!frames.empty() && frames.back()->GetRightMix() >= 1) {
        CBaseObject* last = frames.back();
        // The last frame's right mix needs something to run into, so a rectangle of h + 1 frames
        // is laid over its end. If the frame ends at 200 and h is 20, the rectangle covers 180 to
        // 201 and the total becomes 201.
        const int h = last->GetRightMix();
        ObjectRef tail = ObjectRef::Attach(CObjectFactory::Instance().Create(kRectangleClass));
        if (tail) {
            const CRectD r = last->GetRectF();
            tail->SetRect(r.left, r.top, r.right, r.bottom);
            tail->SetStartAndDuration(
                Clamp32(std::int64_t(last->GetStartTime()) + last->GetDuration() - h), h + 1,
                false);
            PropertyValue zero = std::int32_t(0);
            tail->SetProperty("LineWidth", zero);
            zero = std::int32_t(0);
            tail->SetProperty("ShapeColor", zero);
            zero = std::int32_t(0);
            tail->SetProperty("BackgroundColor", zero);
            // Together with tailId this mark lets the next rebuild recognize and remove the
            // rectangle.
            tail->SetCreationSource(1);
            const MixSettings* lm = last->GetMixSettings();
            tail->SetMixTransitions(lm && lm->RightTransition ? lm->RightTransition->DeepCopy()
                                                              : TransitionRef(),
                                    TransitionRef(), lm ? lm->RightName : std::string(), {});
            tail->SetMix(h, 0);
            if (c.Add(tail.Get(), -1)) {
                state.tailId = tail->GetObjectId();
                total = std::max<std::int64_t>(total, std::int64_t(tail->GetStartTime()) +
                                                          tail->GetDuration());
            }
        }
    }
    return Clamp32(total);
}

int RebuildOldStyle(CObjectsContainer& c, const Frames& frames, const Records& records) {
    // T is the end of the frames placed so far, b the overlap the previous record asks for, and P
    // that record while it still has incoming effects to place. Two frames of 100 with an overlap
    // of 10 start at 0 and 90 and end at 190.
    std::int64_t T = 0, b = 0;
    const TransitionRecord* P = nullptr;
    const int active = c.GetActiveObjectID();
    for (CBaseObject* s : frames) {
        s->SetStartTime(Clamp32(T - b));
        T = T + s->GetDuration() - b;
        // The frame is made active before its effects are removed and added, and their times count
        // from its start. Effects of an earlier rebuild carry creation source 1 and go first, so
        // they do not pile up.
        c.SetActiveObject(s, false, false);
        for (CBaseObject* child : std::vector<CBaseObject*>(s->GetChildren().GetObjects()))
            if (child->GetCreationSource() == 1)
                c.Remove(child);
        // Stored over natural length; a transition without effects keeps its own overlap.
        const auto factor = [](const TransitionRecord& r) {
            return r.naturalLength > 0 ? double(r.storedLength) / double(r.naturalLength) : 1.0;
        };
        const auto scaled = [&](const ObjectRef& e, const TransitionRecord& r) {
            return RoundHalfUp(double(e->GetDuration()) * factor(r));
        };
        if (P)
            for (const ObjectRef& e : P->incoming) {
                ObjectRef clone = ObjectRef::Attach(e->Clone(0));
                if (!clone)
                    continue;
                // An effect lasts at least one frame and no longer than the frame it sits in.
                // Incoming effects begin at 0, outgoing ones below end with the frame.
                const int length = std::max(1, std::min(scaled(e, *P), s->GetDuration()));
                clone->SetCreationSource(1);
                clone->SetStartAndDuration(0, length, true);
                c.Add(clone.Get(), -1);
            }
        const auto found = records.find(s);
        const TransitionRecord* r = found != records.end() ? found->second.get() : nullptr;
        if (r) {
            for (const ObjectRef& e : r->outgoing) {
                ObjectRef clone = ObjectRef::Attach(e->Clone(0));
                if (!clone)
                    continue;
                const int length = std::max(1, std::min(scaled(e, *r), s->GetDuration()));
                clone->SetCreationSource(1);
                clone->SetStartAndDuration(s->GetDuration() - length, length, true);
                c.Add(clone.Get(), -1);
            }
            P = r->incoming.empty() ? nullptr : r;
            // The overlap shrinks or grows with the effects: 20 with a stored length of 30 over a
            // natural 60 gives 10. It cannot exceed this frame, so the next one does not start
            // before it.
            b = std::clamp<std::int64_t>(RoundHalfUp(double(r->overlap) * factor(*r)), 0,
                                         s->GetDuration());
        } else {
            P = nullptr;
            b = 0;
        }
        c.SetActiveObject(nullptr, false, false);
    }
    c.SetActiveObjectByIDEx(active, false, false);
    return Clamp32(T);
}

// ---- many frames

std::vector<int> SpreadCandidates(std::size_t targets, std::size_t n) {
    std::vector<int> out;
    if (n == 0)
        return out;
    // Takes the candidates in order and repeats the last one when they run out: five targets and
    // three candidates give 0 1 2 2 2.
    for (std::size_t i = 0; i < targets; ++i)
        out.push_back(int(std::min(i, n - 1)));
    return out;
}

std::vector<int> RandomCandidates(std::size_t targets, std::size_t n, std::uint32_t seed) {
    std::vector<int> out;
    if (n == 0)
        return out;
    for (std::size_t i = 0; i < targets; ++i) {
        // Unsigned arithmetic wraps by definition, so the same seed gives the same list. The seed
        // is scaled to 0..n and rounded; n itself can come out, as with 0.9 of 4 = 3.6, which
        // becomes 4, and is cut to n - 1.
        seed = ~(seed * 1664525u + 1013904223u);
        const double v = std::nearbyint(double(seed) / 4294967295.0 * double(n));
        out.push_back(int(std::min<double>(double(n - 1), v)));
    }
    return out;
}

int RandomPoolIndex(std::mt19937& random, int count) {
    if (count <= 0)
        return -1;
    const int r = int(std::uniform_int_distribution<int>(0, 32767)(random));
    // Since r is at most 32767, the result stays below count: 10 * 32767 / 32768 gives 9. The
    // product is formed in 64 bits because a large count would overflow an int.
    return int(std::int64_t(count) * r / 32768);
}

// ---- editing

int DurationFromText(const std::string& text, bool timeMode, double rate) {
    // Returns whole frames, with 0 for text that gives no usable duration. Outside time mode the
    // number is milliseconds, and what follows it is ignored: "40 ms" at rate 25 is 1 frame, and
    // "41" is rounded up to 2.
    double ms = 0;
    if (timeMode) {
        ms = ParseTimeString(MakeTimeCodeFormatForRate(rate), text, false);
    } else {
        char* end = nullptr;
        ms = std::strtod(text.c_str(), &end);
        if (end == text.c_str())
            return 0;
    }
    // Longer than a day cannot be meant (and would overflow the frame arithmetic).
    if (!std::isfinite(ms) || ms > kLongestTypedMs)
        return 0;
    const int a = MsToFrames(ms, rate);
    return a < 1 ? 0 : a;
}

std::vector<Piece> SplitPieces(int a, bool reverse, double speed, double c0,
                               std::vector<double> markers, double rate) {
    // The conditions are written as !(x > 0) so that NaN is refused too. The length a is in
    // timeline frames; c0 and the markers are milliseconds in the source. With a = 100, rate 25,
    // speed 1, c0 = 0 and markers at 1000 and 2500, the pieces cover frames 0 to 25, 25 to 63 and
    // 63 to 100.
    std::vector<Piece> out;
    if (a <= 0 || !(speed > 0) || !(rate > 0) || !std::isfinite(c0))
        return out;
    const double endMs = double(a) * 1000.0 / rate * speed + c0;
    // Sorted, and only markers inside the video (others would make empty or negative pieces).
    markers.erase(
        std::remove_if(markers.begin(), markers.end(),
                       [&](double m) { return !std::isfinite(m) || m <= c0 || m >= endMs; }),
        markers.end());
    std::sort(markers.begin(), markers.end());
    // Ascending also when played backwards: the pieces follow the source, and only their places
    // on the timeline are mirrored.
    std::vector<double> positions = markers;
    positions.push_back(endMs);
    std::int64_t t = 0;
    for (double m : positions) {
        const double w = (m - c0) / speed;
        // A cut goes up to the next whole frame, so 2500 ms at rate 25 is 62.5 and becomes 63. The
        // 1e-9 keeps a rounding error from adding a frame to an exact position.
        const double frames = std::ceil(std::fabs(w) * rate / 1000.0 - 1e-9);
        const std::int64_t A = std::int64_t(std::min(frames, 4e9)) * (w < 0 ? -1 : 1);
        if (A <= 0)
            continue;
        const std::int64_t e = std::min<std::int64_t>(a, A);
        // Two markers that round to the same frame would leave an empty piece, which is skipped.
        if (e - t > 0) {
            Piece p;
            // Played backwards, the piece for frames 0 to 25 of 100 starts at 75. Later pieces
            // start earlier, so they are inserted in front and the result stays in timeline order.
            p.start = int(reverse ? a - e : t);
            p.length = int(e - t);
            p.cutStart = double(t) * 1000.0 / rate * speed + c0;
            p.cutEnd = double(e) * 1000.0 / rate * speed + c0;
            // Markers are stored relative to the piece. In the example the second piece runs from
            // 1000 to 2520 ms, so it carries both markers, as 0 and 1500.
            for (double mk : markers)
                if (mk >= p.cutStart && mk < p.cutEnd)
                    p.markers.push_back(mk - p.cutStart);
            if (reverse)
                out.insert(out.begin(), p);
            else
                out.push_back(p);
        }
        t = std::max(t, e);
    }
    return out;
}

} // namespace qc::ui::sequence

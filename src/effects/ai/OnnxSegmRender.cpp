// The per-frame render of the segmentation effect: prompts from the regions, one mask per region
// from the model, filters, the combination, contours and the three outputs.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/ai/OnnxSegm.h"
#include "effects/ai/SegmentationModels.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/FirstKey.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/blend/InPlaceBlend.h"
#include "pixel/core/StripeExecutor.h"
#include "platform/ipp/IppFilter.h"
#include "platform/media/analysis/SegmentationModel.h"
#include "platform/media/classes/Create.h"
#include "platform/win/Log.h"

namespace {

// Takes no frame, so a setting read this way is the same for the whole effect; values that may
// change over time go through At or SwitchAt.
std::int32_t First(const CBaseParameter* p, std::int32_t fallback = 0) {
    return qc::effects::FirstKey(p, fallback);
}

double At(const CBaseParameter* p, int frame, int duration) {
    // A missing parameter and a non-finite value both read as 0, so neither can spread into the
    // coordinates or the signature.
    if (!p)
        return 0;
    const double v = GetLongParamValueAt(p, frame, duration);
    return std::isfinite(v) ? v : 0;
}

bool SwitchAt(const CBaseParameter* p, int frame, int duration) {
    return p && GetIntParamValueAt(p, frame, duration) != 0;
}

// The clamp comes before the conversion because a 32-bit long could not hold a larger value. With
// the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
long RoundEven(double v) {
    return std::isfinite(v) ? std::lrint(std::clamp(v, -1e9, 1e9)) : 0;
}

// Opaque B, G, R, A bytes of a colour value 0x00BBGGRR.
std::uint32_t Opaque(std::uint32_t c) {
    // Red and blue change places: 0x00112233 becomes 0xFF332211, which lies in memory as 11 22 33
    // FF.
    const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return b | (g << 8) | (r << 16) | 0xFF000000u;
}

// One 8-bit square filter from src into dst (both stride w), striped over the image workers:
// each stripe reads the rows beyond its edges from memory, the picture's top and bottom are
// repeated. When the stripes fail the filter runs once over the whole plane.
void Filter(qc::ipp::RankKind kind, int side, const std::uint8_t* src, std::uint8_t* dst, int w,
            int h) {
    const qc::ipp::Size mask{side, side};
    // Both pointers must be the starts of whole planes, because the stripe's offset is added here
    // from its first row.
    auto once = [&](const std::uint8_t* from, std::uint8_t* to, int first, int rows,
                    std::int32_t border) -> std::int32_t {
        const qc::ipp::Size roi{w, rows};
        std::int32_t bytes = 0;
        if (qc::ipp::FilterGetBufferSize(kind, roi, mask, 1, &bytes) != qc::ipp::kStsNoErr)
            return qc::pixel::kStripeFail;
        // Every call has its own work buffer, so stripes running at the same time share nothing.
        // The size is rounded up to a multiple of 128 and 192 is added: 1000 bytes become 1024 +
        // 192 = 1216.
        std::vector<std::uint8_t> buffer(
            ((std::size_t(std::max(bytes, 0)) + 127) & ~std::size_t(127)) + 192);
        const std::ptrdiff_t offset = std::ptrdiff_t(first) * w;
        return qc::ipp::FilterBorder_C1(kind, from + offset, w, to + offset, w, roi, mask, border,
                                        0, buffer.data()) == qc::ipp::kStsNoErr
                   ? 0
                   : qc::pixel::kStripeFail;
    };
    const qc::pixel::ImageView source{const_cast<std::uint8_t*>(src), w, h, w};
    const qc::pixel::ImageView target{dst, w, h, w};
    const std::int32_t result = qc::pixel::RunStriped(
        source, target,
        [&](const qc::pixel::ImageView& s, const qc::pixel::ImageView& t, std::uint64_t,
            std::int32_t first, std::int32_t rows) {
            return once(s.data, t.data, first, rows,
                        qc::pixel::StripeEdgeFlags(qc::ipp::kBorderRepl, h, first, rows));
        },
        qc::objectbase::ObjectStripeOptions());
    // If the single pass fails too, the input is copied unchanged. Callers swap or copy the result
    // without checking, so dst must hold a usable picture in every case.
    if (result != 0 && once(src, dst, 0, h, qc::ipp::kBorderRepl) != 0)
        std::memcpy(dst, src, std::size_t(w) * std::size_t(h));
}

} // namespace

// What one region asks of the model and how its mask is treated. Points are x, y pairs and the box
// is left, top, right, bottom, all as fractions of the picture. The defaults of blur, median and
// minMax mean no filter, so a region without post-processing needs no special case.
struct COnnxSegm::Job {
    boost::container::small_vector<float, 8> include, exclude;
    boost::container::small_vector<float, 4> box;
    bool exclude_ = false;
    double threshold = 0, delta = 0;
    int blur = 1, contourBlur = 1, minMax = 0, median = 1, contourWidth = 0;
};

// prompts counts boxes and points, skipped the points that could not be used; when both are equal
// there is nothing to ask the model. whole marks a region that needs no prompt and so overrides
// that test.
struct COnnxSegm::Jobs {
    boost::container::small_vector<Job, 4> list;
    int prompts = 0, skipped = 0;
    bool whole = false;
};

// Turns the enabled regions into jobs in list order and appends each animated value it reads to
// sig. Both the render and IsAnimatedAt call it, so the two signatures line up position by
// position. The caller holds the object's lock, since the region list is walked here.
void COnnxSegm::CollectPrompts(Jobs& jobs, int frame,
                               boost::container::small_vector<double, 16>& sig) const {
    const int duration = GetDuration();
    const PreparedPicture& pic = const_cast<COnnxSegm*>(this)->Result();
    // Picture positions and sizes are fixed point with 12 fraction bits: 8192 is 2 pixels.
    const double px = pic.X / 4096.0, py = pic.Y / 4096.0;
    const double pw = std::floor(pic.Width / 4096.0), ph = std::floor(pic.Height / 4096.0);
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    const CRectD R = ObjectRect();
    // The object's rectangle is unscaled, so it is multiplied by the zoom to share the picture's
    // pixels.
    const double ow = (R.right - R.left) * z, oh = (R.bottom - R.top) * z;
    const double ol = R.left * z, ot = R.top * z;
    // An empty picture gives no jobs and no prompts, and the divisions by pw and ph below are
    // never reached.
    if (!(pw > 0) || !(ph > 0))
        return;
    for (const RegionEntry& r : m_Regions) {
        const TSegmRegion& g = *r.region;
        if (!SwitchAt(g.enabled, frame, duration))
            continue;
        Job job;
        const int type = First(g.coordType);
        if (type == 0) {
            // Box edges are in 1/100000 of the object's size: 25000 on an object 800 pixels wide
            // is 200 pixels from its left edge.
            const double l = At(g.left, frame, duration) / 100000 * ow;
            const double rr = At(g.right, frame, duration) / 100000 * ow;
            const double t = At(g.top, frame, duration) / 100000 * oh;
            const double b = At(g.bottom, frame, duration) / 100000 * oh;
            // Pushed before the size tests, so the signature also follows a box that is currently
            // too small to be used.
            sig.push_back(l);
            sig.push_back(rr);
            sig.push_back(t);
            sig.push_back(b);
            // The near edge is held at the picture's start and the far edge can't come before it,
            // so a reversed box gets width 0. A box under one pixel drops the whole region, its
            // points included, and counts no prompt.
            const double x0 = std::max(0.0, ol + l - px), x1 = std::max(x0, ol + rr - px);
            if (x1 - x0 < 1)
                continue;
            const double y0 = std::max(0.0, ot + t - py), y1 = std::max(y0, ot + b - py);
            if (y1 - y0 < 1)
                continue;
            // The far edges are cut at the picture's size. With a picture 800 wide at the object's
            // origin, edges 100 and 1000 become 0.125 and 1.
            job.box = {float(x0 / pw), float(y0 / ph), float(std::min(x1, pw) / pw),
                       float(std::min(y1, ph) / ph)};
        }
        for (const PointEntry& p : r.points) {
            const TSegmPoint& q = *p.point;
            ++jobs.prompts;
            if (!SwitchAt(q.enabled, frame, duration)) {
                ++jobs.skipped;
                continue;
            }
            double u = 0, v = 0;
            // Type 10 follows a tracking point, whose position is already in pixels and needs only
            // the picture's origin taken off. If none is found, the point counts as skipped and
            // adds nothing to the signature.
            if (First(q.coordType) == 10) {
                auto tp = GetBoundTrackingPoint(const_cast<COnnxSegm*>(this), First(q.bind, -1));
                if (!tp) {
                    ++jobs.skipped;
                    continue;
                }
                u = (tp->x - px) / pw;
                v = (tp->y - py) / ph;
                sig.push_back(u);
                sig.push_back(v);
            } else {
                // Points use 1/10000 of the object's size, not the 1/100000 of the box edges: 5000
                // is the middle.
                const double dx = At(q.x, frame, duration) / 10000 * ow;
                const double dy = At(q.y, frame, duration) / 10000 * oh;
                sig.push_back(dx);
                sig.push_back(dy);
                u = (ol - px + dx) / pw;
                v = (ot - py + dy) / ph;
            }
            // A point outside the picture is left out, but its position is already in the
            // signature, so a redraw is asked for as it moves back in.
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
                // x and y are pushed together, so the number of points given to the model is half
                // the list's size.
                auto& list = First(q.include) ? job.include : job.exclude;
                list.push_back(float(u));
                list.push_back(float(v));
            } else {
                ++jobs.skipped;
            }
        }
        job.exclude_ = First(g.include) == 0;
        // The box is a prompt of its own, so a box region still runs when all its points are
        // skipped.
        if (type != 255)
            ++jobs.prompts;
        // A whole-picture region without usable points keeps the default filters: it is queued
        // before its width and post-processing are read, because its mask is one constant value.
        if (type == 255 && job.include.empty() && job.exclude.empty()) {
            jobs.list.push_back(job);
            jobs.whole = true;
            continue;
        }
        // Box regions have their box by now and empty whole-picture ones were queued above, so
        // this concerns just the other coordinate types when no point is left.
        if (job.include.empty() && job.exclude.empty() && job.box.empty())
            continue;
        // The width is in 1/10000 of the object's zoomed width, so contours keep their proportion
        // at any zoom: 50 on 1000 pixels is 5. It is added to the global thickness later and may
        // be negative.
        const double cw = At(g.contourWidth, frame, duration) * ((R.right - R.left) * z) * 0.0001;
        sig.push_back(cw);
        job.contourWidth = int(RoundEven(cw));
        if (SwitchAt(g.postProcess, frame, duration)) {
            // Mode 1 gives a threshold alone, mode 2 a start with a delta; in other modes both
            // stay 0. Stored values are hundredths: 150 is 1.5.
            const int mode = First(g.thresholdMode);
            if (mode == 1) {
                job.threshold = At(g.threshold, frame, duration) * 0.01;
                sig.push_back(job.threshold);
            } else if (mode == 2) {
                job.threshold = At(g.thresholdStart, frame, duration) * 0.01;
                job.delta = At(g.thresholdDelta, frame, duration) * 0.01;
                sig.push_back(job.threshold);
                sig.push_back(job.delta);
            }
            // Filter sizes are scaled by the zoom, so a preview and a full-size render look alike.
            // The unrounded values go into the signature.
            const double blur = At(g.blur, frame, duration) * z;
            const double blurC = At(g.blurContour, frame, duration) * z;
            const double mm = At(g.minMax, frame, duration) * z;
            const double md = At(g.median, frame, duration) * z;
            sig.push_back(blur);
            sig.push_back(blurC);
            sig.push_back(mm);
            sig.push_back(md);
            // Just the upper end is limited for blur and median, as values below 2 mean off.
            // minMax is limited both ways because its sign chooses between shrinking and growing.
            job.blur = int(std::min<long>(254, RoundEven(blur)));
            job.contourBlur = int(std::min<long>(254, RoundEven(blurC)));
            job.minMax = int(std::clamp<long>(RoundEven(mm), -254, 254));
            job.median = int(std::min<long>(254, RoundEven(md)));
        }
        jobs.list.push_back(job);
    }
}

// The signature of a frame after its prompts: the global filters, thickness and colours.
void COnnxSegm::BuildSignature(int frame, Jobs& jobs,
                               boost::container::small_vector<double, 16>& sig) const {
    // These pushes must match those of DrawAdjustments in number and order, including the four
    // that depend on the post-process switch. A value added in one place alone would make
    // IsAnimatedAt report a change every time.
    const int duration = GetDuration();
    CollectPrompts(jobs, frame, sig);
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    if (First(Row(kPostProcessRow))) {
        sig.push_back(At(Row(kMinMaxRow), frame, duration) * z);
        sig.push_back(At(Row(kBlurRow), frame, duration) * z);
        sig.push_back(At(Row(kBlurContourRow), frame, duration) * z);
        sig.push_back(At(Row(kMedianRow), frame, duration) * z);
    }
    const CRectD R = ObjectRect();
    sig.push_back(At(Row(kContourWidthRow), frame, duration) * ((R.right - R.left) * z) * 0.0001);
    sig.push_back(double(First(Row(kMaskColourRow))));
    sig.push_back(double(First(Row(kBackgroundColourRow))));
    // Scaled down, one step of the colour value is still 0.0001, well above the 1e-6 tolerance of
    // the comparison.
    sig.push_back(GetColorParamValueAt(Row(kContourColourRow), frame, duration) * 0.0001);
    sig.push_back(At(Row(kContourOpacityRow), frame, duration) * 0.0001);
}

// Builds the signature for the given time without touching the model and compares it with the one
// the last render stored. At least five values are pushed, so before the first render the sizes
// differ and a draw is asked for.
bool COnnxSegm::IsAnimatedAt(int time) const {
    if (!IsVisible())
        return false;
    std::lock_guard lock(const_cast<COnnxSegm*>(this)->GetObjectLock());
    Jobs jobs;
    boost::container::small_vector<double, 16> sig;
    BuildSignature(time, jobs, sig);
    if (sig.size() != m_Signature.size())
        return true;
    // Written as a negated test so that a NaN on either side counts as a change.
    for (std::size_t i = 0; i < sig.size(); ++i)
        if (!(std::fabs(sig[i] - m_Signature[i]) <= 1e-6))
            return true;
    return false;
}

// Drops the effect's own picture, so that no mask from an earlier frame remains.
void COnnxSegm::PassThrough() {
    GetBufferedImage().Release();
}

// Works in a fixed order: get the model ready, collect the prompts, prepare the picture once, make
// and combine one mask per region, filter the result, then write the chosen output. The own image
// is also the buffer through which the model hands back masks, so its final pixels are written
// last.
void COnnxSegm::DrawAdjustments(CBufferedImage& source) {
    // The grid's structural edits (regions and points added, removed, reordered) take the same
    // lock on the UI thread.
    std::lock_guard lock(GetObjectLock());
    const int modelIndex = First(Row(kModelRow), -1);
    if (!GetContainer() || m_ModelCode.empty() || modelIndex < 0) {
        ReleaseModel();
        PassThrough();
        return;
    }
    const int W = source.Width(), H = source.Height();
    // A drag skips the model but does not release it, so rendering resumes without loading it
    // again.
    if (m_Dragging || W <= 0 || H <= 0 || !source.GetBits()) {
        PassThrough();
        return;
    }
    // The network runs on the GPU where the effect's processing mode resolves to OpenGL.
    const bool onGpu = qc::effects::DrawsOnGL(*this);
    // Compares where the model should run with where it was loaded. If the GPU is selected but not
    // allowed, the wanted value is 0, so a model loaded on the CPU is kept.
    if (((onGpu && m_GpuAllowed) ? 1 : 0) != m_LoadedOnGpu)
        ReleaseModel();
    if (!m_Model) {
        media::Ref<media::ISegmentationModel> model;
        const media::Result hr = media::create(media::CLSID_SegmentationModel, model);
        if (FAILED(hr) || !model) {
            QC_LOG_ERROR("zqmonnx5Lib init fail: 0x%.8X", unsigned(hr));
            PassThrough();
            return;
        }
        // The reference passes from the local holder to the member, so leaving this block does not
        // release the object.
        m_Model = model.Detach();
    }
    if (!m_ModelLoaded && !LoadModel(onGpu, modelIndex))
        return;
    const int o = First(Row(kOutputRow), 1);
    if (o == 255) {
        PassThrough();
        return;
    }
    const int frame = CurrentFrame(), duration = GetDuration();
    // Cleared this late on purpose of order: the earlier returns leave the signature of the last
    // render in place.
    m_Signature.clear();
    Jobs jobs;
    CollectPrompts(jobs, frame, m_Signature);
    // A box with two disabled points counts 3 prompts and 2 skipped and goes on; a single region
    // whose box was dropped counts 0 and the frame passes through.
    if (!jobs.whole && (jobs.prompts == 0 || jobs.prompts == jobs.skipped)) {
        PassThrough();
        return;
    }
    // The prompts were scaled by the result's size while the planes use the source's, so the two
    // must agree for the masks to land in the right place.
    if (W != ResultWidthPx() || H != ResultHeightPx()) {
        QC_LOG_ERROR("OnnxSegm intput and output image sizes are "
                     "different");
        PassThrough();
        return;
    }
    CBufferedImage& own = GetBufferedImage();
    if (!own.CreateIfNeeded(W, H, 32, false) || !own.GetBits()) {
        QC_LOG_ERROR("OnnxSegm Image allocation fail");
        own.Release();
        return;
    }
    const bool r = First(Row(kRegionContoursRow)) != 0;
    // Contour mode 1 puts contours in place of the mask. Outside the mask picture, 2 keeps them in
    // a plane of their own beside the mask, and 3 is handled as 1 but laid over the untouched
    // source.
    int s = First(Row(kContoursRow));
    bool separate = false, overlay = false;
    if (o == 1 || s != 2) {
        if (o != 1 && s == 3) {
            s = 1;
            overlay = true;
        }
    } else {
        separate = true;
    }
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    int mm = 0, gb = 1, gcb = 1, md = 1;
    if (First(Row(kPostProcessRow))) {
        const double vmm = At(Row(kMinMaxRow), frame, duration) * z;
        const double vb = At(Row(kBlurRow), frame, duration) * z;
        const double vbc = At(Row(kBlurContourRow), frame, duration) * z;
        const double vmd = At(Row(kMedianRow), frame, duration) * z;
        mm = int(std::clamp<long>(RoundEven(vmm), -254, 254));
        gb = int(std::min<long>(254, RoundEven(vb)));
        gcb = 0;
        if (s > 0) {
            const int c = int(std::min<long>(254, RoundEven(vbc)));
            // Where the mask plane itself ends up holding the contours, the contour blur replaces
            // the mask blur; otherwise it is kept apart for the contour plane.
            if (o == 1 || s == 1)
                gb = c;
            else
                gcb = c;
        }
        md = int(std::min<long>(254, RoundEven(vmd)));
        m_Signature.push_back(vmm);
        m_Signature.push_back(vb);
        m_Signature.push_back(vbc);
        m_Signature.push_back(vmd);
    }
    const bool blurring = gb > 1 || (separate && gcb > 1);
    for (Job& job : jobs.list) {
        if (s >= 1 && (o == 1 || s == 1)) {
            if (r)
                job.blur = job.contourBlur;
            job.contourBlur = 0;
        }
        // With contours per region, the global filters must act before the contours are drawn, so
        // they are merged into each region and skipped on the combined mask. A region's 3 and a
        // global -5 give -2; medians 3 and 4 give 7, while a median that is off takes the global
        // one.
        if (s >= 1 && r) {
            if (mm != 0)
                job.minMax = std::clamp(job.minMax + mm, -254, 254);
            if (md > 1)
                job.median = job.median < 2 ? md : std::min(254, job.median + md);
        }
    }
    std::uint8_t* target = own.Pixels();
    const std::int32_t S = own.Stride();
    const std::int32_t aspect = First(Row(kAspectRow));
    if (const std::int32_t res = m_Model->PrepareImageSegmentation(
            W, H, source.Stride(), source.Pixels(), S, target, aspect)) {
        static const char* const kPrepare[] = {
            "OnnxSegm general error",
            "OnnxSegm model path is null when PrepareImageSegmentation",
            "OnnxSegm m_pSamModel or m_pSamModel->m_model is null",
            "OnnxSegm  m_pSamModel->m_model is not loaded",
            "OnnxSegm PrepareImage fail",
            "OnnxSegm exception throw when call m_model->PrepareImage"};
        // A code outside the table falls back to the general message.
        QC_LOG_ERROR("%s", kPrepare[res >= 1 && res <= 5 ? res : 0]);
        PassThrough();
        return;
    }
    const std::size_t plane = std::size_t(W) * std::size_t(H);
    std::vector<std::uint8_t> work;
    try {
        // One block holds the combined mask, a scratch plane, the contour plane if separate, and
        // room for a colour row. For 100 x 50 with separate contours the row starts at byte 15000.
        // The zero fill matters: masks are merged into the first and third planes.
        work.assign((separate ? 3 : 2) * plane + 8 * std::size_t(W), 0);
    } catch (const std::bad_alloc&) {
        QC_LOG_ERROR("OnnxSegm error when allocate temp buffer");
        PassThrough();
        return;
    }
    std::uint8_t* A = work.data();
    std::uint8_t* T = A + plane;
    // Without a separate plane C is the mask plane itself, so later steps on C change the mask.
    std::uint8_t* C = separate ? A + 2 * plane : A;
    std::uint8_t* row = A + (separate ? 3 : 2) * plane;
    std::uint32_t fg = 0xFFFFFFFFu, bg = 0xFFFFFFFFu;
    const std::uint32_t cc = Opaque(GetColorParamValueAt(Row(kContourColourRow), frame, duration));
    if (o == 1) {
        fg = Opaque(std::uint32_t(First(Row(kMaskColourRow))));
        bg = Opaque(std::uint32_t(First(Row(kBackgroundColourRow))));
    } else if (s > 0) {
        fg = cc;
    }
    const CRectD R = ObjectRect();
    const double thRaw =
        At(Row(kContourWidthRow), frame, duration) * ((R.right - R.left) * z) * 0.0001;
    m_Signature.push_back(thRaw);
    // The global contour is at least one pixel thick, even if the scaled width rounds to 0.
    const int th = std::max(1, int(RoundEven(thRaw)));
    // Carried as the sign of the width: a negative one asks DrawContours for filled contours.
    const int f = (s == 1 && First(Row(kFillContoursRow))) ? -1 : 1;
    m_Signature.push_back(double(First(Row(kMaskColourRow))));
    m_Signature.push_back(double(First(Row(kBackgroundColourRow))));
    m_Signature.push_back(GetColorParamValueAt(Row(kContourColourRow), frame, duration) * 0.0001);
    m_Signature.push_back(At(Row(kContourOpacityRow), frame, duration) * 0.0001);
    const bool all = s != 0 && First(Row(kAllContoursRow)) != 0;
    // The planes: W bytes of each row of the output image; M is copied out to a packed plane for
    // the filters.
    std::vector<std::uint8_t> Mv(plane), Qv(plane), Kv(separate ? plane : 0);
    // Order counts: an excluded region cuts from the regions before it, and a later included one
    // can add the same area again.
    for (Job& job : jobs.list) {
        std::uint8_t* M = Mv.data();
        std::uint8_t* Q = Qv.data();
        // Nothing to ask the model here, so the mask is filled directly.
        if (job.include.empty() && job.exclude.empty() && job.box.empty()) {
            std::memset(M, job.exclude_ ? 0 : 255, plane);
        } else {
            const std::int32_t res = m_Model->ProcessImageSegmentation(
                W, H, S, target, job.include.data(), std::int32_t(job.include.size() / 2),
                job.exclude.data(), std::int32_t(job.exclude.size() / 2),
                job.box.empty() ? nullptr : job.box.data(), std::int32_t(job.box.size()), aspect,
                &job.threshold, job.delta);
            // One failed region gives up the whole frame rather than showing a partly combined
            // mask.
            if (res != 0) {
                static const char* const kProcess[] = {
                    "OnnxSegm general error",
                    "OnnxSegm model path is null when ProcessImageSegmentation",
                    "OnnxSegm m_pSamModel or m_pSamModel->m_model is null",
                    "OnnxSegm  m_pSamModel->m_model is not loaded",
                    "OnnxSegm PrepareImage fail",
                    "OnnxSegm exception throw when call m_model->PrepareImage",
                    "OnnxSegm exception throw when call m_model->getMask",
                    "OnnxSegm  m_model->GetMask return empty image"};
                QC_LOG_ERROR("%s", kProcess[res >= 1 && res <= 7 ? res : 0]);
                PassThrough();
                return;
            }
            // The model writes with the image's stride; the filters expect rows packed to W bytes.
            // The next region overwrites target, so the copy is needed.
            for (int y = 0; y < H; ++y)
                std::memcpy(M + std::size_t(y) * W, target + std::ptrdiff_t(y) * S, std::size_t(W));
        }
        // A size n means a square of side 2n - 1: 3 gives 5 x 5, and 1 would change nothing.
        if (job.median > 1) {
            Filter(qc::ipp::RankKind::kMedian, 2 * job.median - 1, M, Q, W, H);
            std::swap(M, Q);
        }
        // Negative values take the minimum and shrink the mask, positive ones the maximum and grow
        // it.
        if (job.minMax != 0) {
            Filter(job.minMax < 0 ? qc::ipp::RankKind::kMin : qc::ipp::RankKind::kMax,
                   2 * std::abs(job.minMax) - 1, M, Q, W, H);
            std::swap(M, Q);
        }
        if (r) {
            // The region's width corrects the global one: 4 with -6 is held at 0, which draws no
            // contour for this region.
            const int w = std::max(0, th + job.contourWidth);
            if (separate) {
                // The contour goes to its own plane, so M stays a mask and both are combined below
                // by the same include or exclude rule.
                std::uint8_t* K = Kv.data();
                if (w < 1)
                    std::memset(K, 0, plane);
                else
                    m_Model->DrawContours(W, H, W, M, W, K, f * w, all ? -s : s);
                if (job.contourBlur >= 2) {
                    Filter(qc::ipp::RankKind::kBox, 2 * job.contourBlur - 1, K, Q, W, H);
                    std::memcpy(K, Q, plane);
                }
                for (std::size_t i = 0; i < plane; ++i)
                    C[i] = job.exclude_ ? std::uint8_t(C[i] & ~K[i]) : std::uint8_t(C[i] | K[i]);
            } else if (s == 1) {
                if (w < 1) {
                    std::memset(M, 0, plane);
                } else {
                    m_Model->DrawContours(W, H, W, M, W, Q, f * w, all ? -1 : 1);
                    std::swap(M, Q);
                }
            }
        }
        if (job.blur > 1) {
            Filter(qc::ipp::RankKind::kBox, 2 * job.blur - 1, M, Q, W, H);
            std::swap(M, Q);
        }
        // The operations are bitwise. For pure 0 and 255 they are union and difference; on soft
        // edges they mix bits: 200 | 100 is 236, and 200 & ~100 is 136.
        for (std::size_t i = 0; i < plane; ++i)
            A[i] = job.exclude_ ? std::uint8_t(A[i] & ~M[i]) : std::uint8_t(A[i] | M[i]);
    }
    const bool pr = s != 0 && r;
    // The result is copied back instead of swapping pointers, because C may refer to the same
    // plane as A.
    auto filterA = [&](qc::ipp::RankKind kind, int side) {
        Filter(kind, side, A, T, W, H);
        std::memcpy(A, T, plane);
    };
    if (md > 1 && !pr)
        filterA(qc::ipp::RankKind::kMedian, 2 * md - 1);
    if (mm != 0 && !pr)
        filterA(mm < 0 ? qc::ipp::RankKind::kMin : qc::ipp::RankKind::kMax, 2 * std::abs(mm) - 1);
    // Without per-region contours they are drawn once around the combined mask, after its median
    // and min/max filters and before the blur, so they follow the unblurred edge.
    if (!r && s != 0) {
        std::vector<std::uint8_t> contour(plane);
        m_Model->DrawContours(W, H, W, A, W, contour.data(), f * th, all ? -s : s);
        if (gcb >= 2) {
            Filter(qc::ipp::RankKind::kBox, 2 * gcb - 1, contour.data(), T, W, H);
            std::memcpy(contour.data(), T, plane);
        }
        if (s == 1)
            std::memcpy(A, contour.data(), plane);
        else
            std::memcpy(C, contour.data(), plane);
    }
    if (blurring) {
        if (gb > 1)
            filterA(qc::ipp::RankKind::kBox, 2 * gb - 1);
        if (separate && gcb > 1) {
            Filter(qc::ipp::RankKind::kBox, 2 * gcb - 1, C, T, W, H);
            std::memcpy(C, T, plane);
        }
    }
    if (s == 1 && !separate)
        C = A;
    const qc::pixel::ImageView out{target, W, H, S};
    if (o == 1) {
        // Inverting a mask picture just exchanges its two colours; the mask stays as it is.
        if (First(Row(kInvertRow)))
            std::swap(fg, bg);
        for (int y = 0; y < H; ++y) {
            auto* p = reinterpret_cast<std::uint32_t*>(target + std::ptrdiff_t(y) * S);
            const std::uint8_t* a = A + std::size_t(y) * W;
            for (int x = 0; x < W; ++x)
                p[x] = (fg & 0x00FFFFFFu) | (std::uint32_t(a[x]) << 24);
        }
        // One row of background colour serves the whole picture: the view claims H rows with
        // stride 0, so each row reads the same memory.
        auto* colourRow = reinterpret_cast<std::uint32_t*>(row);
        std::fill(colourRow, colourRow + W, bg);
        const qc::pixel::ImageView rows{row, W, H, 0};
        qc::pixel::BlendInPlace(0, 1, 4, 0, 0, 0, 255, out, rows, 0, 0);
        own.SetOpaque(true);
        return;
    }
    // Runs after the contours were drawn, so a separate contour plane is not inverted, while
    // contours held in the mask plane are.
    if (First(Row(kInvertRow)))
        for (std::size_t i = 0; i < plane; ++i)
            A[i] = std::uint8_t(255 - A[i]);
    const int op = int(RoundEven(At(Row(kContourOpacityRow), frame, duration)));
    if (s != 0 && op != 255) {
        // Opacity 128 turns 255 into (255 * 128 + 128) >> 8 = 128. 255 is skipped above, as it
        // would change nothing.
        for (std::size_t i = 0; i < plane; ++i)
            C[i] = op != 0 ? std::uint8_t((C[i] * op + 128) >> 8) : 0;
    }
    // Contours alone: a single colour with the contour plane as transparency; the source's pixels
    // are not used.
    if (s == 1 && !overlay) {
        for (int y = 0; y < H; ++y) {
            auto* p = reinterpret_cast<std::uint32_t*>(target + std::ptrdiff_t(y) * S);
            const std::uint8_t* c = C + std::size_t(y) * W;
            for (int x = 0; x < W; ++x)
                p[x] = (cc & 0x00FFFFFFu) | (std::uint32_t(c[x]) << 24);
        }
        own.SetOpaque(false);
        return;
    }
    // The source replaces what the model left in the buffer. Its own transparency is overwritten
    // by the mask, except in overlay mode, where it is kept.
    for (int y = 0; y < H; ++y) {
        std::uint8_t* d = target + std::ptrdiff_t(y) * S;
        const std::uint8_t* sp = source.Pixels() + std::ptrdiff_t(y) * source.Stride();
        std::memcpy(d, sp, std::size_t(W) * 4);
        if (!overlay) {
            const std::uint8_t* a = A + std::size_t(y) * W;
            for (int x = 0; x < W; ++x)
                d[4 * x + 3] = a[x];
        }
    }
    // Contours are blended line by line, so the one colour row is refilled for each line and no
    // second full-size picture is needed.
    if (separate || overlay) {
        const int mode = std::clamp(First(Row(kCompositeRow), 3), 0, 32);
        for (int y = 0; y < H; ++y) {
            auto* colourRow = reinterpret_cast<std::uint32_t*>(row);
            const std::uint8_t* c = C + std::size_t(y) * W;
            for (int x = 0; x < W; ++x)
                colourRow[x] = (cc & 0x00FFFFFFu) | (std::uint32_t(c[x]) << 24);
            const qc::pixel::ImageView line{target + std::ptrdiff_t(y) * S, W, 1, S};
            const qc::pixel::ImageView src{row, W, 1, 0};
            qc::pixel::BlendInPlace(0, 0, mode, 0, 0, 0, 255, line, src, 0, 0);
        }
    }
    // Just an overlay on an opaque source stays opaque; in the other cases the mask has become the
    // transparency.
    own.SetOpaque(overlay && source.IsOpaque());
}

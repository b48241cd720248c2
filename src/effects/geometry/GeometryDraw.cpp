/*
 * Shared helpers for effects that show a centre on the canvas: hit tests, centre drags, single
 * value writes, a position menu, and a GL step that frames the source. CursorFrame picks the frame
 * at which DragCentre and SetDoubleAtCursor write. Both writers keep one order: ask the key editor
 * whether a key point is needed, add it, set the value, then refresh curves and grid, tell the
 * container and drop the cache. RelativeCentre turns percent into a position and a relative
 * DragCentre does the inverse, so their scaling must change together.
 */
#include "effects/geometry/GeometryDraw.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <epoxy/gl.h>

#include "base/messages/Message.h"
#include "effects/base/RegionBorders.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::effects::geometry {

int GetEffectHitCode(CBaseVisualEffect& effect, POINT point, const RECT& rect) {
    const CRectD r{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    // Handle codes of 1 and up collapse into 10; both 0 and the -1 of a miss become 0.
    return effect.GetHandleHitCode({double(point.x), double(point.y)}, r) >= 1 ? 10 : 0;
}

int CursorFrame(const CBaseObject& effect) {
    int t = 0;
    effect.GetLocalCursorTime(&t);
    // With a duration of 50, frame 49 stays 49 while 50 and -1 give 0. A duration of 0 counts as
    // 1, which leaves only frame 0.
    return t < 0 || t >= std::max(effect.GetDuration(), 1) ? 0 : t;
}

CPointD RelativeCentre(const CBaseObject& effect, const CBaseParameter* x, const CBaseParameter* y,
                       const CRectD& rect, int frame) {
    const int duration = effect.GetDuration();
    // With left 100, right 300 and x at 25, the result is 100 + 25 * 200 / 100 = 150.
    return {rect.left + GetDoubleParamValueAt(x, frame, duration) * (rect.right - rect.left) / 100,
            rect.top + GetDoubleParamValueAt(y, frame, duration) * (rect.bottom - rect.top) / 100};
}

int CentreHitCode(const CBaseObject& effect, CPointD point, CPointD c) {
    const SIZE marker = effect.GetSelectionMarkerSize();
    // The marker size is an integer, so its half is truncated. A centre at 50 with a marker of 8
    // covers 46 up to but not including 54.
    const double left = std::round(c.x - marker.cx / 2), top = std::round(c.y - marker.cy / 2);
    const double right = std::round(c.x + marker.cx / 2), bottom = std::round(c.y + marker.cy / 2);
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom ? 1 : -1;
}

void DragCentre(CAdjustmentsEffect& effect, CBaseParameter* px, CBaseParameter* py, double startX,
                double startY, bool relative, double x, double y) {
    static bool loggedNoKeyOps = false;
    const int t = CursorFrame(effect);
    const int duration = effect.GetDuration();
    // The last frame index, held at 1 or more: a duration of 50 gives 49, and 0, 1 and 2 all give
    // 1.
    const int last = duration < 2 ? 1 : duration - 1;
    // One flag serves the pair, so key points are requested for both coordinates or for neither.
    bool needed = false;
    IKeyPointOps* ops = GetKeyPointOps();
    if (ops) {
        ops->NeedsKeyPointAtTime(t, last, px, &needed);
        ops->NeedsKeyPointAtTime(t, last, py, &needed);
    } else {
        needed = px->GetChangingMode() != 0 || py->GetChangingMode() != 0;
    }
    if (needed) {
        // Without the key editor no key point can be added, so the move ends before a value
        // changes. The static flag keeps repeated moves from filling the log.
        if (!ops) {
            if (!loggedNoKeyOps)
                QC_LOG_ERROR("%s: no key point operations for a drag at a frame",
                             effect.GetRuntimeClassName());
            loggedNoKeyOps = true;
            return;
        }
        ops->AddKeyPointIfMissing(t, last, px, startX);
        ops->AddKeyPointIfMissing(t, last, py, startY);
    }
    double vx = x, vy = y;
    if (relative) {
        const CRectD r = effect.GetRectF();
        const double w = r.right - r.left, h = r.bottom - r.top;
        // Written as a negated comparison so that a NaN size is turned away along with a zero one,
        // before the divisions below.
        if (!(std::fabs(w) > 0) || !(std::fabs(h) > 0))
            return;
        // The inverse of RelativeCentre: x = 150 in a rectangle from 100 to 300 gives 50 * 100 /
        // 200 = 25.
        vx = (x - r.left) * 100 / w;
        vy = (y - r.top) * 100 / h;
    }
    // Passes the new value, its distance from the drag's start and the start itself: from 50 to 60
    // that is 60, 10, 50.
    SetKeyValueAtTimeDouble(t, last, px, vx, vx - startX, startX);
    SetKeyValueAtTimeDouble(t, last, py, vy, vy - startY, startY);
    for (CBaseParameter* p : {px, py}) {
        p->RecalcCurves();
        p->UpdateGridItem();
    }
    if (IObjectsContainer* container = effect.GetContainer())
        container->OnParametersChanged(&effect, {px, py});
    effect.InvalidateCache();
}

void SetDoubleAtCursor(CAdjustmentsEffect& effect, CBaseParameter* parameter, double value) {
    auto* p = dynamic_cast<CParameterComplexDouble*>(parameter);
    // The cast gives null for a null parameter as well as for one of another type; NaN and
    // infinity are not written either.
    if (!p || !std::isfinite(value))
        return;
    const int t = CursorFrame(effect);
    const int duration = effect.GetDuration();
    const int last = duration < 2 ? 1 : duration - 1;
    // Rounded once, up front, so that the drag origins, an added key point and the value set below
    // all hold the same number.
    const double v = p->RoundValue(value);
    for (auto& key : p->GetPoints())
        key->m_DragOrigin = v;
    if (IKeyPointOps* ops = GetKeyPointOps()) {
        bool needed = false;
        ops->NeedsKeyPointAtTime(t, last, p, &needed);
        if (needed)
            ops->AddKeyPointIfMissing(t, last, p, v);
    }
    SetKeyValueAtTimeDouble(t, last, p, v, 0, v);
    p->RecalcCurves();
    p->UpdateGridItem();
    if (IObjectsContainer* container = effect.GetContainer())
        container->OnParametersChanged(&effect, {p});
    effect.SyncSameTypeParameters(p, -1);
    effect.InvalidateCache();
}

int ChoosePosition(int buttonId) {
    std::vector<MenuItem> items;
    if (buttonId == kHorizontalPositionButton)
        items = {{1, "Left"}, {2, "Center"}, {3, "Right"}};
    else if (buttonId == kVerticalPositionButton)
        items = {{1, "Top"}, {2, "Center"}, {3, "Bottom"}};
    else
        return 0;
    const int chosen = qc::effects::ChooseFromMenu(items);
    return chosen >= 1 && chosen <= 3 ? chosen : 0;
}

void ShowSuperResizeWarning() {
    INT_PTR answer = 0;
    msg::CMessage("Messages.SuperResizeWarning", msg::kPopup, 0).Show(answer, nullptr);
}

std::int32_t PrepareExtendedSource(qc::opengl::QueueItem* job,
                                   qc::opengl::openglFrameBuffer* framebuffer) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    // Leaves before any GL state is touched.
    if (!device || !job || !job->targetImage || !job->shaderEntry)
        return qc::opengl::kGLNoImage;
    const bool linear = job->linearFilter != 0;
    if (linear) {
        // Filter settings belong to the bound texture, so the source must be bound to
        // GL_TEXTURE_2D on entry.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    const GLint mode = glGetUniformLocation(job->shaderEntry->program, "iDrawMode");
    // glUniform1i acts on the program in use, so the job's program must already be active here.
    glUniform1i(mode, 1);
    device->DrawQuad(job->shaderEntry);
    // The bordered copy becomes the target's texture, the source of the second draw.
    const std::int32_t w = job->sizeBWidth + 2, h = job->sizeBHeight + 2;
    CBufferedImage* target = job->targetImage;
    std::uint32_t texture = 0;
    // A result of -1 means the target has no texture yet, so one is created and registered.
    // Otherwise the listed texture keeps its name and gets new storage of the bordered size.
    const std::int32_t listed = device->FindImageTexture(target);
    std::int32_t r = 0;
    if (listed == -1) {
        r = device->CreateTexture(texture, w, h, false, job);
        if (r == 0)
            device->RegisterImageInVideoMemory(target, texture, w, h);
    } else {
        texture = std::uint32_t(listed);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        target->SetTextureInfo(std::int32_t(texture), w, h);
    }
    if (r != 0)
        return r;
    (void)framebuffer;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Copies from the current read frame buffer, so the one that received the first draw must
    // still be bound. A 1920 x 1080 source is copied as 1922 x 1082.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, w, h, 0);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glUniform1i(mode, 2);
    // glGetError reports errors recorded since it was last read, so the result covers the earlier
    // GL calls too, not just the copy.
    return glGetError() == GL_NO_ERROR ? 0 : qc::opengl::kGLCopyFailed;
}

} // namespace qc::effects::geometry

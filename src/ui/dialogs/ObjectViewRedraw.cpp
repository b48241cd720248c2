/*
 * Keeps one replaceable redraw callback; while it is empty, RedrawObjectView ignores its object
 * and redraws the whole context canvas, or does nothing if there is no canvas.
 */
#include "ui/dialogs/ObjectViewRedraw.h"

#include "model/editorcontext/EditorContext.h"

namespace qc::ui {

namespace {
std::function<void(CBaseObject*)>& Installed() {
    static std::function<void(CBaseObject*)> redraw;
    return redraw;
}
} // namespace

void SetObjectViewRedraw(std::function<void(CBaseObject*)> redraw) {
    Installed() = std::move(redraw);
}

void RedrawObjectView(CBaseObject* object) {
    if (Installed()) {
        Installed()(object);
        return;
    }
    if (editor::IContextCanvas* canvas = editor::GetEditorContext().GetCanvas())
        canvas->RedrawCanvas();
}

} // namespace qc::ui

/*
 * Holds one program-wide slot for the cutting panel and one for the cropping editor, and puts crop
 * regions in order. Each getter returns shared ownership, so a caller's copy outlives a later
 * replacement of the slot. Until something is installed, a getter returns null.
 */
#include "objects/mediaedits/CutSplitPanel.h"

#include <utility>

namespace qc::objects {

namespace {
std::shared_ptr<ICutSplitPanel>& Installed() {
    static std::shared_ptr<ICutSplitPanel> panel;
    return panel;
}
} // namespace

void SetCutSplitPanel(std::shared_ptr<ICutSplitPanel> panel) {
    Installed() = std::move(panel);
}

std::shared_ptr<ICutSplitPanel> GetCutSplitPanel() {
    return Installed();
}

} // namespace qc::objects

#include <algorithm>

#include "objects/mediaedits/CroppingEditor.h"

namespace qc::objects {

namespace {
std::shared_ptr<ICroppingEditor>& InstalledCroppingEditor() {
    static std::shared_ptr<ICroppingEditor> editor;
    return editor;
}
} // namespace

void SetCroppingEditor(std::shared_ptr<ICroppingEditor> editor) {
    InstalledCroppingEditor() = std::move(editor);
}

std::shared_ptr<ICroppingEditor> GetCroppingEditor() {
    return InstalledCroppingEditor();
}

RECT NormalizeCropRegion(RECT region, int width, int height) {
    if (region.left > region.right)
        std::swap(region.left, region.right);
    if (region.top > region.bottom)
        std::swap(region.top, region.bottom);
    // Sorting first makes the clamp meaningful: left 700, right -20 in a 640 wide source becomes 0
    // and 640. The inner max keeps the clamp's bounds valid for a negative size.
    const auto within = [](LONG v, int high) { return std::clamp<LONG>(v, 0, std::max(0, high)); };
    return RECT{within(region.left, width), within(region.top, height), within(region.right, width),
                within(region.bottom, height)};
}

} // namespace qc::objects

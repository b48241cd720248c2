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

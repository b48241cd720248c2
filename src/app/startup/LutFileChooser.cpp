#include "app/startup/LutFileChooser.h"

#include <memory>

#include "effects/color/LutEffects.h"
#include "platform/window/core/Messages.h"
#include "ui/controls/PopupHandler.h"
#include "ui/dialogs/FileDialogEx.h"

namespace qc::app {

namespace {

class CDialogLutFileChooser : public effects::color::ILutFileChooser {
public:
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                        std::uint32_t flags) override {
        ui::COpenFileDialog dialog("", "", flags, filter, ui::GetMainWindow());
        if (dialog.DoModal() != wk::IDOK)
            return std::nullopt;
        std::vector<std::string> paths;
        for (auto pos = dialog.GetStartPosition(); pos;) {
            std::string path = ui::GetNextPathNameFixed(dialog, pos);
            if (!path.empty())
                paths.push_back(std::move(path));
        }
        return paths;
    }
};

} // namespace

void InstallLutFileChooser() {
    effects::color::SetLutFileChooser(std::make_shared<CDialogLutFileChooser>());
}

} // namespace qc::app

// The conversion panel's "Export audio" over the export window's project.
#include "ui/converter/ConverterPagesFixture.h"

#include "platform/window/core/ModalAnswers.h"
#include "ui/converter/AudioExport.h"

namespace qc::ui::test {
namespace {

TEST_F(ConverterPagesTest, ExportAudioOpensTheDialogOverAProjectWithSound) {
    Open();
    wk::ModalAnswers::Get().QueueModal("CAudioExport", wk::IDCANCEL, "", false);
    Panel().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(25046, 0), 0);
    h.Pump();
    bool queued = false;
    for (const std::string& line : wk::ModalAnswers::Get().Describe())
        queued = queued || line.find("CAudioExport") != std::string::npos;
    const bool opened = !queued;
    wk::ModalAnswers::Get().Clear();
    // The fixture's project has sound: the dialog ran (and was answered), no error was shown.
    EXPECT_TRUE(opened);
    EXPECT_EQ(h.Unanswered(), 0);
}

} // namespace
} // namespace qc::ui::test

/*
 * Drives the LUT settings dialog for tests on the headless window backend. SetUp points the
 * process-wide language strings and message presenter at the fixture, and TearDown takes them back
 * before the fixture goes away. A test gets a LUT from Empty, or from Write and FromFile, hands it
 * to Open, and works the dialog with Click while ModalAnswers supplies the replies to file and
 * task prompts.
 */
#pragma once
// A LUT settings dialog over a LUT resource of a test library, with the messages it shows kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "formats/lut/ResourceLUT.h"
#include "model/library/LibraryTestSupport.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/luteditor/LUTSettingsDlg.h"

namespace qc::ui::luttest {

using LutRef = MyMem::TRefPtr<formats::CResourceLUT>;

class LutDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        base::CLanguageManager::Instance().SetStringSource(&strings);
        libtest::UseTestDataFolder();
        formats::RegisterLutResourceKind();
        // Keeps "headline|content" and answers OK at once, so a refused input does not wait for a
        // user.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& content,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) -> INT_PTR {
            messages.push_back(headline + "|" + content);
            return msg::kAnswerOk;
        });
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 1200, 800}, nullptr, 0));
        dir = test::TestRoot() / "lutdialog";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The dialog goes first, while its owner, strings and presenter still exist. The presenter
        // captures this fixture and the strings are its member, so neither may stay registered.
        dialog.reset();
        msg::SetTaskMessagePresenter(nullptr);
        wk::ModalAnswers::Get().Clear();
        base::CLanguageManager::Instance().SetStringSource(nullptr);
    }
    LutRef Empty() {
        ResourceObjectRef r = library->CreateEmptyLUT();
        return LutRef(dynamic_cast<formats::CResourceLUT*>(r.Get()));
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        // Binary mode keeps the text's line ends, so a later byte comparison sees what was passed
        // in.
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return path;
    }
    LutRef FromFile(const std::string& path) {
        ResourceObjectRef r = library->GetOrAddLUT(path);
        return LutRef(dynamic_cast<formats::CResourceLUT*>(r.Get()));
    }
    CLUTSettingsDlg& Open(const LutRef& lut) {
        // The new dialog replaces the one of an earlier Open, which is destroyed here, so a
        // reference from that call is no longer valid.
        dialog = std::make_unique<CLUTSettingsDlg>(&owner);
        dialog->SetResource(ResourceObjectRef(lut.Get()));
        EXPECT_TRUE(dialog->Create(IDD_LUT_SETTINGS, &owner));
        dialog->ShowWindow(wk::SW_SHOW);
        h.Pump();
        return *dialog;
    }
    void Click(UINT id) {
        // Sent straight to the dialog, so the command arrives even when the button is disabled.
        dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                            LPARAM(dialog->GetDlgItemHwnd(id)));
        h.Pump();
    }

    wk::test::Harness h;
    base::CProgramStringSource strings;
    wk::Wnd owner;
    std::vector<std::string> messages;
    std::filesystem::path dir;
    libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    std::unique_ptr<CLUTSettingsDlg> dialog;
};

// A small 3-D ".cube" file that is not the identity.
inline std::string BentCube() {
    std::string s = "LUT_3D_SIZE 2\n";
    // Red runs fastest, as the format asks: the first node is 0.1 0 0, the second 0.9 0 0 and the
    // last 0.9 0.8 0.9.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                s += std::to_string(0.1 + 0.8 * r) + " " + std::to_string(0.8 * g) + " " +
                     std::to_string(0.9 * b) + "\n";
    return s;
}

} // namespace qc::ui::luttest

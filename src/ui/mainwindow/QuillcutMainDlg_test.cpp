#include "ui/mainwindow/QuillcutMainDlg.h"

#include <unistd.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "model/project/ProjectsManager.h"
#include "platform/ipc/SharedChannel.h"
#include "platform/win/Text.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/PopupHandler.h"

namespace qc::ui {
namespace {

std::string Record(std::u16string text, bool terminator = true) {
    if (terminator)
        text.push_back(u'\0');
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(QuillcutMainDlg, HandOverRecordRules) {
    struct Case {
        const char* what;
        wk::ULONG_PTR tag;
        std::string bytes;
        LRESULT reply;
    };
    const Case cases[] = {
        {"project", kHandOverDataTag, Record(u"/p/a.vproj"), kHandOverNotOpened},
        {"extension in any case", kHandOverDataTag, Record(u"/p/b.VPROJ"), kHandOverNotOpened},
        {"other extension", kHandOverDataTag, Record(u"/p/a.txt"), kHandOverBusy},
        {"dot in a folder only", kHandOverDataTag, Record(u"/p.vproj/a"), kHandOverBusy},
        {"other tag", 7, Record(u"/p/a.vproj"), kHandOverBusy},
        {"no terminator", kHandOverDataTag, Record(u"/p/a.vproj", false), kHandOverBusy},
        {"odd byte count", kHandOverDataTag, Record(u"/p/a.vproj") + "x", kHandOverBusy},
        {"zero inside", kHandOverDataTag, Record(std::u16string(u"/p/a\0.vproj", 11)),
         kHandOverBusy},
        {"empty", kHandOverDataTag, std::string(), kHandOverBusy},
    };
    CQuillcutMainDlg dialog;
    for (const Case& c : cases) {
        wk::COPYDATASTRUCT record;
        record.dwData = c.tag;
        record.cbData = DWORD(c.bytes.size());
        record.lpData = c.bytes.data();
        EXPECT_EQ(dialog.OnCopyData(nullptr, &record), c.reply) << c.what;
    }
}

TEST(QuillcutMainDlg, PublishesHandOverAndAnswersOverTheSocketUntilItCloses) {
    wk::test::Harness harness;
    int closes = 0;
    CQuillcutMainDlg dialog([&] { ++closes; });
    ASSERT_TRUE(dialog.CreateIndirect(wk::DialogTemplate{}, nullptr) || dialog.m_hWnd);
    ASSERT_TRUE(dialog.IsHandOverPublished());

    ipc::SharedChannelPtr channel(ipc::SharedChannel::Open(kHandOverChannelName));
    ASSERT_TRUE(channel);
    std::uint64_t pid = 0;
    std::memcpy(&pid,
                static_cast<char*>(ipc::SharedChannel::GetFile(channel.get(), 0)->GetView(0)) +
                    ipc::SharedChannel::DataOffset(),
                sizeof pid);
    EXPECT_EQ(pid, std::uint64_t(::getpid()));
    channel.reset();

    // The listener hands the request to the UI thread: pump while the sender waits.
    const std::string socket = wk::CopyDataSocketPath(kHandOverChannelName);
    int reply = -1;
    std::thread sender(
        [&] { reply = wk::SendCopyData(socket, kHandOverDataTag, Record(u"a.vproj")); });
    while (reply == -1)
        harness.Pump();
    sender.join();
    EXPECT_EQ(reply, kHandOverNotOpened);

    dialog.OnCancel();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(dialog.IsHandOverPublished());
    EXPECT_EQ(wk::SendCopyData(socket, kHandOverDataTag, Record(u"a.vproj"), 500), 0);
}

TEST(QuillcutMainDlg, WithoutHandOverPublishesNoChannelAndNoListener) {
    wk::test::Harness harness;
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.CreateIndirect(wk::DialogTemplate{}, nullptr) || dialog.m_hWnd);
    EXPECT_FALSE(dialog.IsHandOverPublished());
    EXPECT_FALSE(ipc::SharedChannelPtr(ipc::SharedChannel::Open(kHandOverChannelName)));
    EXPECT_EQ(wk::SendCopyData(wk::CopyDataSocketPath(kHandOverChannelName), kHandOverDataTag,
                               Record(u"a.vproj"), 500),
              0);
    dialog.OnCancel();
}

TEST(QuillcutMainDlg, TitleFollowsTheCurrentProject) {
    wk::test::Harness harness;
    project::CProjectsManager manager;
    project::SetProjectsManager(&manager);
    {
        CQuillcutMainDlg dialog({}, false);
        ASSERT_TRUE(dialog.CreateIndirect(wk::DialogTemplate{}, nullptr) || dialog.m_hWnd);
        EXPECT_EQ(manager.GetWindow(), &dialog);
        project::ProjectRef p = manager.CreateProject(false);
        p->GetMetaTagsBlock().title = "Holiday";
        manager.AddProject(p.Get());
        manager.SetCurrentProject(p.Get());
        EXPECT_EQ(dialog.GetWindowText(), "Holiday - Quillcut");
        manager.SetCurrentProject(nullptr);
        EXPECT_EQ(dialog.GetWindowText(), "Quillcut");
        dialog.DestroyWindow();
    }
    EXPECT_EQ(manager.GetWindow(), nullptr);
}

TEST(QuillcutMainDlg, PopupsOverItAreDeletedWhenTheyClose) {
    wk::test::Harness harness;
    CPopupHandler handler;
    SetPopupHandler(&handler);
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.CreateIndirect(wk::DialogTemplate{}, nullptr) || dialog.m_hWnd);
    harness.GetApp().m_pMainWnd = &dialog;
    ShowPopupMessage("Saved", "The project was saved.", 1000);
    ASSERT_EQ(handler.GetPopups().size(), 1u);
    harness.Advance(2000);
    EXPECT_TRUE(handler.GetPopups().empty());
    harness.GetApp().m_pMainWnd = nullptr;
    SetPopupHandler(nullptr);
    dialog.DestroyWindow();
}

} // namespace
} // namespace qc::ui

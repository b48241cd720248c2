#include "ui/controls/DragDrop.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// A window's handler that records what reaches it.
struct Handler : CDragDropEventor {
    std::vector<std::string> calls;
    DropInfo last;
    POINT screen{};
    DWORD answer = wk::DROPEFFECT_COPY; // what OnDragOver and OnDropFiles leave in the effect
    bool change = false;
    void OnDragEnter(DropInfo& info, DWORD, DWORD*) override { Note("enter", info); }
    void OnDragOver(DropInfo& info, DWORD, DWORD* effect) override {
        Note("over", info);
        *effect = answer;
    }
    void OnDragLeave(DropInfo& info) override { Note("leave", info); }
    void OnDropData(wk::DataObject*, DWORD, POINT pt, DWORD*) override {
        calls.push_back("data");
        screen = pt;
    }
    void OnDropFiles(DropInfo& info, DWORD, DWORD* effect) override {
        Note("files", info);
        if (change)
            *effect = wk::DROPEFFECT_MOVE;
    }
    void Note(const char* what, const DropInfo& info) {
        calls.push_back(what);
        last = info;
    }
};

struct DragDropTest : ::testing::Test {
    Harness h;
    wk::Wnd frame, pane, other;
    void SetUp() override {
        ASSERT_TRUE(frame.CreateEx(0, "F", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{100, 50, 500, 350}, nullptr, 0));
        ASSERT_TRUE(pane.Create("Pane", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 20, 210, 220},
                                &frame, 1));
        ASSERT_TRUE(other.Create("Pane", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{250, 20, 390, 220},
                                 &frame, 2));
    }
    POINT Screen(wk::HWND w, POINT client) {
        wk::ClientToScreen(w, &client);
        return client;
    }
};

TEST_F(DragDropTest, SourceStoresTheFileBlockAndStartsOnlyWithData) {
    CDragDropSource source;
    source.m_Files = {"/media/a.mp4", "/media/b.mp4"};
    // Nothing stored yet: no drag starts, even with a drop planned.
    Handler handler;
    CDragDropTarget target;
    ASSERT_TRUE(target.Register(pane, &handler));
    h.PlanDrop(pane, POINT{5, 5});
    DWORD effect = 77;
    EXPECT_EQ(source.DoDragDrop(wk::DROPEFFECT_COPY, &effect), E_FAIL);
    EXPECT_TRUE(handler.calls.empty());

    const UINT format = wk::RegisterClipboardFormat("ZarnikQuillcut");
    ASSERT_TRUE(source.SetFilesData(format));
    EXPECT_TRUE(source.HasData());
    std::string block;
    ASSERT_TRUE(source.GetBytes(format, block));
    EXPECT_EQ(block, wk::BuildDropFiles(source.m_Files));
    EXPECT_FALSE(source.GetBytes(wk::CF_HDROP, block)); // only the given format
    ASSERT_TRUE(source.SetHDropData());

    // The planned drop (still queued) now runs: the target gets the files in order.
    EXPECT_EQ(source.DoDragDrop(wk::DROPEFFECT_COPY, &effect), wk::DRAGDROP_S_DROP);
    EXPECT_EQ(effect, wk::DROPEFFECT_COPY);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"enter", "over", "files"}));
    EXPECT_EQ(handler.last.files, source.m_Files);

    // The data object refuses a medium it would not own.
    wk::FORMATETC f;
    f.cfFormat = wk::CF_HDROP;
    EXPECT_EQ(source.SetData(f, wk::STGMEDIUM{}, FALSE), E_NOTIMPL);
}

TEST_F(DragDropTest, QueryContinueDragAndFeedback) {
    constexpr DWORD kLeft = DWORD(wk::MK_LBUTTON), kRight = DWORD(wk::MK_RBUTTON);
    struct Case {
        BOOL escape;
        DWORD keys;
        DWORD lastEffect;
        HRESULT expected;
    };
    // clang-format off
    const Case cases[] = {
        {TRUE,  kLeft,          wk::DROPEFFECT_COPY, wk::DRAGDROP_S_CANCEL}, // Escape
        {TRUE,  0,              wk::DROPEFFECT_COPY, wk::DRAGDROP_S_CANCEL},
        {FALSE, kLeft,          wk::DROPEFFECT_NONE, S_OK},                  // button still down
        {FALSE, kLeft,          wk::DROPEFFECT_COPY, S_OK},
        {FALSE, 0,              wk::DROPEFFECT_NONE, wk::DRAGDROP_S_CANCEL}, // over a refusing target
        {FALSE, 0,              wk::DROPEFFECT_COPY, wk::DRAGDROP_S_DROP},
        {FALSE, kRight,         wk::DROPEFFECT_MOVE, wk::DRAGDROP_S_DROP},
    };
    // clang-format on
    for (const Case& c : cases) {
        CDragDropSource source;
        EXPECT_EQ(source.GiveFeedback(c.lastEffect), wk::DRAGDROP_S_USEDEFAULTCURSORS);
        EXPECT_EQ(source.GetLastEffect(), c.lastEffect);
        EXPECT_EQ(source.QueryContinueDrag(c.escape, c.keys), c.expected)
            << "escape " << c.escape << " keys " << c.keys << " effect " << c.lastEffect;
    }
}

TEST_F(DragDropTest, TargetServesOnlyTheWindowItWasLastRegisteredFor) {
    Handler handler;
    {
        CDragDropTarget target;
        ASSERT_TRUE(target.Register(pane, &handler));
        ASSERT_TRUE(target.Register(other, &handler));
        EXPECT_EQ(wk::GetDropTarget(pane), nullptr);
        EXPECT_EQ(wk::GetDropTarget(other), &target);
        EXPECT_EQ(target.GetWindow(), other.m_hWnd);
        EXPECT_FALSE(target.Register(0, &handler)); // no window: nothing served
        EXPECT_EQ(wk::GetDropTarget(other), nullptr);
        ASSERT_TRUE(target.Register(other, &handler));
    }
    EXPECT_EQ(wk::GetDropTarget(other), nullptr); // revoked with the object
}

TEST_F(DragDropTest, DropsReachTheHandlerWithClientPointsAndEffects) {
    Handler handler;
    CDragDropTarget target;
    ASSERT_TRUE(target.Register(pane, &handler));
    wk::DataObject files;
    files.SetBytes(wk::CF_HDROP, wk::BuildDropFiles({"/b/2.mov", "/a/1.mp4", "/c/3.wav"}));

    const POINT at = Screen(pane, POINT{30, 40});
    EXPECT_EQ(wk::DeliverDrop(pane, files, 0, at), wk::DROPEFFECT_COPY);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"enter", "over", "files"}));
    EXPECT_EQ(handler.last.hWnd, pane.m_hWnd);
    EXPECT_EQ(handler.last.bValid, 1);
    EXPECT_EQ(handler.last.pt.x, 30);
    EXPECT_EQ(handler.last.pt.y, 40);
    EXPECT_EQ(handler.last.files, (std::vector<std::string>{"/b/2.mov", "/a/1.mp4", "/c/3.wav"}));

    // The handler may change the effect the drop reports.
    handler.change = true;
    EXPECT_EQ(wk::DeliverDrop(pane, files, 0, at), wk::DROPEFFECT_MOVE);

    // A target that refuses over the window gets a leave with no point and no drop.
    handler.calls.clear();
    handler.answer = wk::DROPEFFECT_NONE;
    EXPECT_EQ(wk::DeliverDrop(pane, files, 0, at), wk::DROPEFFECT_NONE);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"enter", "over", "leave"}));
    EXPECT_EQ(handler.last.bValid, 0);
    EXPECT_EQ(handler.last.pt.x, 0);
    EXPECT_EQ(handler.last.pt.y, 0);
    EXPECT_EQ(handler.last.hWnd, pane.m_hWnd);
}

TEST_F(DragDropTest, DropsWithoutAReadableFileList) {
    Handler handler;
    CDragDropTarget target;
    ASSERT_TRUE(target.Register(pane, &handler));
    const POINT at = Screen(pane, POINT{7, 9});

    // No file list at all: the data goes to OnDropData with the screen point.
    wk::DataObject text;
    text.SetBytes(wk::CF_UNICODETEXT, "just words");
    wk::DeliverDrop(pane, text, 0, at);
    EXPECT_EQ(handler.calls.back(), "data");
    EXPECT_EQ(handler.screen.x, at.x);
    EXPECT_EQ(handler.screen.y, at.y);

    // An empty list (the program's own drag of resources) reaches the handler with no file.
    {
        handler.calls.clear();
        wk::DataObject data;
        data.SetBytes(wk::CF_HDROP, wk::BuildDropFiles({}));
        wk::DeliverDrop(pane, data, 0, at);
        ASSERT_FALSE(handler.calls.empty());
        EXPECT_EQ(handler.calls.back(), "files");
    }
    // A list cut short or nonsense reaches no handler.
    std::string cut = wk::BuildDropFiles({"/m/a.mp4"});
    cut.resize(cut.size() - 4);
    std::string badOffset = wk::BuildDropFiles({"/m/a.mp4"});
    badOffset[0] = char(0x7F);
    for (const std::string& block : {cut, badOffset, std::string("short"), std::string()}) {
        handler.calls.clear();
        wk::DataObject data;
        data.SetBytes(wk::CF_HDROP, block);
        EXPECT_EQ(wk::DeliverDrop(pane, data, 0, at), wk::DROPEFFECT_NONE);
        EXPECT_EQ(handler.calls, (std::vector<std::string>{"enter", "over"}));
    }

    // A target without a handler (revoked window) answers and does nothing.
    CDragDropTarget idle;
    DWORD effect = 0;
    EXPECT_EQ(idle.Drop(&text, 0, at, &effect), S_OK);
    EXPECT_EQ(idle.DragLeave(), S_OK);
    EXPECT_EQ(effect, wk::DROPEFFECT_COPY);
}

} // namespace
} // namespace qc::ui

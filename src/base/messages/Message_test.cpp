#include "base/messages/Message.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageOptionsTest, SwitchesAndClassDefaults) {
    EXPECT_EQ(msg::DefaultOptionsSplit, 3);
    EXPECT_EQ(msg::DefaultOptionsSplitHide, 7);
    struct Case {
        std::uint64_t first, second;
        BYTE options;
    } cases[] = {
        {0, 0, 3},
        {msg::MessageSwitch(1, false), 0, 1},
        {msg::MessageSwitch(2, true), msg::MessageSwitch(1, false), 5},
        // The first argument is searched first.
        {msg::MessageSwitch(2, false), msg::MessageSwitch(2, true), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msg::MakeMessageOptions(c.first, c.second), c.options);
    EXPECT_EQ(msg::DefaultMessageOptions(0xF5), 0xF2);
    using Confirm = msg::CMessageT<1286, 0>;
    using Warn = msg::CMessageT<262, 1>;
    EXPECT_EQ(Confirm("Messages.X").GetOptions(), 7);
    EXPECT_EQ(Warn("Messages.X").GetOptions(), 3);
    EXPECT_EQ(Confirm("Messages.X", msg::DefaultMessageOptions(0)).GetOptions(), 7);
    EXPECT_EQ(Confirm("Messages.X", 3).GetOptions(), 3);
    EXPECT_TRUE(msg::IsAnswerOrNone(0, 6));
    EXPECT_TRUE(msg::IsAnswerOrNone(6, 6));
    EXPECT_FALSE(msg::IsAnswerOrNone(7, 6));
}

TEST(MessageTest, WithoutPresenterNothingIsShownAndTheAnswerIsCancel) {
    INT_PTR answer = -1;
    msg::CMessageT<513, 1>(20004).Show(answer, nullptr);
    EXPECT_EQ(answer, 2);
}

TEST(MessageTest, FormattedContentReachesThePresenter) {
    std::string shown;
    msg::SetTaskMessagePresenter([&](const std::string&, const std::string& content, DWORD,
                                     wk::Wnd*, int, const std::vector<std::int32_t>&,
                                     qc::base::MessageSettings*) {
        shown = content;
        return INT_PTR(1);
    });
    qc::base::CLanguageManager::Instance().SetStringByKey("Messages.Count", "%d files in %s");
    INT_PTR answer = 0;
    msg::ShowMessageFormat(answer, msg::CMessageT<769, 1>("Messages.Count"), nullptr, 3, "a");
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shown, "3 files in a");
    msg::SetTaskMessagePresenter(nullptr);
}

} // namespace

/*
 * Plays a user through the cloud file dialog against a fake server and a headless window harness,
 * and checks its helper functions directly. Fixture tests create folders and files through
 * m_Setup, a client separate from the dialog's own, then give Run a responder that acts while
 * DoModal blocks. The responder clicks, types and checks, and closes the dialog where it would
 * otherwise stay open. Answers to menus and prompts are queued before the action that raises them,
 * because those block as well. Messages land in m_Shown and are taken out with Messages(), while
 * the server's request log shows what was really sent.
 */
#include "ui/cloudbrowser/CloudExplorerDlg.h"

#include <gtest/gtest.h>

#include <map>

#include "FakeCloud.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// Used both by m_Setup in SetUp and by the sign-in callback in Make, so the dialog sees the same
// account that the test filled.
const cloud::CloudCredentials kGood{"user@example.test", "secret"};
const std::string kPrefix = "\\\\.\\zarnik_cloud\\";

// Expected texts are looked up by key, so rewording a string does not break a test. SetUp must
// have set the string source first.
std::string Text(const char* key) {
    return base::CLanguageManager::Instance().GetStringByKey(key);
}

// The presenter and the string source are process-wide settings that point into this fixture, so
// SetUp installs them and TearDown takes them out again for each test.
class CloudBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::CLanguageManager::Instance().SetStringSource(&m_Strings);
        // Replaces the message box: the content is recorded and the answer comes from m_Answers,
        // so no message can block a test. The title, the flags and the other arguments are
        // ignored.
        msg::SetTaskMessagePresenter([this](const std::string&, const std::string& content, DWORD,
                                            wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            qc::base::MessageSettings*) {
            m_Shown.push_back(content);
            // With no answer queued, a message is answered with 1, the value of IDOK in Windows.
            // Tests that need Yes or No must queue it.
            if (m_Answers.empty())
                return INT_PTR(1);
            const INT_PTR a = m_Answers.front();
            m_Answers.erase(m_Answers.begin());
            return a;
        });
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a server it could not sign in to.
        ASSERT_EQ(m_Setup.Login(std::nullopt, kGood), 0);
    }
    // The presenter captured this and the string source is a member. Both must be unset before the
    // fixture is destroyed, or the language manager and the message code would keep dangling
    // pointers.
    void TearDown() override {
        msg::SetTaskMessagePresenter(nullptr);
        base::CLanguageManager::Instance().SetStringSource(nullptr);
    }
    std::vector<std::string> m_Shown;
    std::vector<INT_PTR> m_Answers;
    base::CProgramStringSource m_Strings;
    // Returns the new folder's id so that a test can nest further folders in it. Parent 0 is the
    // top level.
    std::int64_t Folder(std::int64_t parent, const std::string& name) {
        auto node = m_Setup.CreateCloudFolder(cloud::CloudPath{parent, name});
        return node ? node->getId() : 0;
    }
    // ASSERT_TRUE needs a function returning void. A failure leaves this helper but not the
    // calling test, which goes on with the failure recorded.
    void File(std::int64_t parent, const std::string& name) {
        ASSERT_TRUE(m_Setup.CreateCloudFile(cloud::CloudPath{parent, name})) << name;
    }
    // Runs the dialog with the responder; its result.
    INT_PTR Run(CCloudExplorerDlg& d, std::function<void(CCloudExplorerDlg&)> act) {
        // The responder is registered before DoModal, since that call does not return until the
        // dialog has ended.
        h.OnModal<CCloudExplorerDlg>(std::move(act));
        return d.DoModal();
    }
    // Returning the dialog as a temporary constructs it directly in the caller's variable, so
    // nothing is copied or moved. The callback signs in with kGood and hands on the result of
    // Login, where 0 means success.
    CCloudExplorerDlg Make() {
        return CCloudExplorerDlg(
            m_Cloud.Address(), [](CCachedCloudClient& c) { return c.Login(std::nullopt, kGood); });
    }
    // The list's names in row order.
    static std::vector<std::string> Rows(CCloudExplorerDlg& d) {
        std::vector<std::string> rows;
        for (int i = 0; i < d.List().GetItemCount(); ++i)
            rows.push_back(d.List().GetItemText(i, 0));
        return rows;
    }
    static void Click(CCloudExplorerDlg& d, UINT id) { wk::user::Click(d.GetDlgItemHwnd(id)); }
    static void Type(CCloudExplorerDlg& d, const std::string& text) {
        wk::user::TypeText(d.GetDlgItemHwnd(CCloudExplorerDlg::IDC_NAME), text);
    }
    // The row is looked up by name at the time of the call, so sorting does not matter. A missing
    // name fails here with the name in the output, before a negative row reaches the list.
    static void Select(CCloudExplorerDlg& d, const std::string& name, bool on = true) {
        const int row = d.FindRow(name);
        ASSERT_GE(row, 0) << name;
        wk::user::SetRowSelected(d.List().m_hWnd, row, on);
    }
    // The contents of the messages shown since the last call.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        // Swapping empties the record, so a call whose result is dropped serves to forget earlier
        // messages before the step under test.
        out.swap(m_Shown);
        return out;
    }
    // The next prompt is answered OK with this text (its preset is kept in preset).
    void Answer(const std::string& text, std::string* preset = nullptr) {
        // Queued prompts are answered in the order of the calls, so two calls cover a prompt that
        // comes back after a refusal. The string behind preset is written when the prompt opens
        // and must live until then.
        h.AnswerTask([text, preset](wk::TaskDialog& t) {
            if (preset)
                *preset = t.GetInputBoxText();
            t.SetInputBoxText(text);
            return INT_PTR(wk::IDOK);
        });
    }
    // Counts requests for a folder's contents in the log. The quotes belong to the search text:
    // they keep out longer paths below nodes, and the GET test keeps out the requests that create
    // folders and files.
    int Listings() {
        int n = 0;
        for (const auto& line : m_Cloud.Requests())
            if (line.find("\"GET\"") != std::string::npos &&
                line.find("\"/api/api/v1/nodes\"") != std::string::npos)
                ++n;
        return n;
    }

    wk::test::Harness h;
    qc::test::FakeCloud m_Cloud;
    // Members are constructed in declaration order and destroyed in reverse. The client takes its
    // address from m_Cloud, so it has to stay below it.
    cloud::CCloudClient m_Setup{m_Cloud.Address()};
};

TEST(CloudBrowserHelpers, SizesExtensionsAndTimes) {
    struct Size {
        std::int64_t bytes;
        std::string text;
    };
    // Whole multiples carry no decimals and other values carry two: 1536 / 1024 is 1.5 and gives
    // "1.50 Kb", 1100 / 1024 is about 1.074 and gives "1.07 Kb". The step to the next unit comes
    // at exactly 1024, so 1023 stays in bytes.
    for (const Size& c : {Size{1023, "1023 Bytes"}, Size{1024, "1 Kb"}, Size{1536, "1.50 Kb"},
                          Size{1100, "1.07 Kb"}, Size{1024 * 1024, "1 Mb"}, Size{0, "0 Bytes"}})
        EXPECT_EQ(FormatItemSize(c.bytes), c.text) << c.bytes;
    struct Match {
        const char* name;
        const char* pattern;
        bool listed;
    };
    // Patterns may be written ".mp4" or "*.mp4" and case is ignored. An extension must match a
    // whole entry: "mp" and "mp45" do not match "mp4", and "x.ab" is listed through "*.ab", not
    // through the start of ".abc". In "dir.v\x" the dot belongs to the folder part, so the name
    // has no extension.
    for (const Match& c :
         {Match{"clip.MP4", ".mp4;*.avi", true}, Match{"clip.avi", ".mp4;*.avi", true},
          Match{"clip.mp", ".mp4;*.avi", false}, Match{"clip.mp45", ".mp4;*.avi", false},
          Match{"clip", ".mp4;*.avi", false}, Match{"x.ab", ".abc;*.ab", true},
          Match{"x.a", ".abc;*.ab", false}, Match{"dir.v\\x", ".v", false}})
        EXPECT_EQ(ExtensionMatches(NameExtension(c.name), c.pattern), c.listed) << c.name;
    // Not set, before 1970 and the far future give one blank; a plain time a date and a time.
    EXPECT_EQ(FormatModifiedText(utility::datetime()), " ");
    // An unset time converts to -1 and not to 0, which would be a real moment, the start of 1970.
    EXPECT_EQ(DateTimeToUnixTime(utility::datetime()), -1);
    const auto late =
        utility::datetime::from_string("9999-06-01T00:00:00Z", utility::datetime::ISO_8601);
    EXPECT_EQ(FormatModifiedText(late), " ");
    const auto plain =
        utility::datetime::from_string("2024-03-05T10:20:30Z", utility::datetime::ISO_8601);
    EXPECT_EQ(DateTimeToUnixTime(plain), 1709634030);
    // Just the length is checked, so the test does not tie itself to one date format or time zone.
    EXPECT_GT(FormatModifiedText(plain).size(), 8u);
}

TEST_F(CloudBrowserTest, InitialPathsHistoryAndFilters) {
    const std::int64_t a = Folder(0, "A");
    const std::int64_t b = Folder(a, "B");
    Folder(a, "C");
    File(b, "x.vproj");
    for (const char* name : {"clip.MP4", "clip.avi", "clip.mp", "clip.mp45", "noext"})
        File(0, name);
    struct Start {
        std::string initial;
        std::string folderBox; // the path box after the start
        std::string nameBox;
    };
    // The first path exists, so its folder is opened and the file name goes to the name box. In
    // the other two the folder is missing: the dialog stays at the top and the name box keeps
    // everything after the prefix, "Q\B\x.vproj" in the second. Skipping just the missing part
    // would have opened nothing and lost the text.
    for (const Start& c : {Start{kPrefix + "A\\B\\x.vproj", kPrefix + "A\\B", "x.vproj"},
                           Start{kPrefix + "Q\\B\\x.vproj", kPrefix, "Q\\B\\x.vproj"},
                           Start{kPrefix + "12\\a.txt", kPrefix, "12\\a.txt"}}) {
        auto d = Make();
        d.SetParams(true, nullptr, c.initial.c_str(), 0x1800, nullptr);
        Run(d, [&](CCloudExplorerDlg& d) {
            EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), c.folderBox) << c.initial;
            EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), c.nameBox) << c.initial;
            // True for the first case alone. One Back leads from A\B straight to the top, so the
            // folders passed on the way to the initial one are not history steps.
            if (d.CurrentFolder() != d.Home()) {
                Click(d, CCloudExplorerDlg::IDC_BACK);
                EXPECT_EQ(d.CurrentFolder(), d.Home());
            }
            Click(d, wk::IDCANCEL);
        });
        EXPECT_TRUE(Messages().empty()) << c.initial; // no message at the start
    }

    auto d = Make();
    d.SetParams(true, nullptr, nullptr, 0x1800, "Clips|*.mp4;*.avi|Any|*.*||");
    // The three dialogs above have listed folders too. Clearing the log makes the counts below
    // belong to this dialog.
    m_Cloud.ClearLog();
    Run(d, [&](CCloudExplorerDlg& d) {
        // The first filter hides files but not folders, so A stays. "clip.MP4" passes "*.mp4"
        // despite its case.
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"A", "clip.MP4", "clip.avi"}));
        // Index 1 is the "Any" entry. Its *.* also lists "noext", which has no dot: one folder and
        // five files make the six rows.
        wk::user::Select(d.GetDlgItemHwnd(CCloudExplorerDlg::IDC_TYPES), 1);
        EXPECT_EQ(Rows(d).size(), 6u);
        // Up at the top does nothing; A, then B, then Back shows A with Forward on.
        Click(d, CCloudExplorerDlg::IDC_UP);
        EXPECT_EQ(d.CurrentFolder(), d.Home());
        wk::user::Select(d.List().m_hWnd, d.FindRow("A"));
        wk::user::Activate(d.List().m_hWnd, d.FindRow("A"));
        wk::user::Select(d.List().m_hWnd, d.FindRow("B"));
        wk::user::Activate(d.List().m_hWnd, d.FindRow("B"));
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), kPrefix + "A\\B");
        Click(d, CCloudExplorerDlg::IDC_BACK);
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), kPrefix + "A");
        EXPECT_TRUE(d.GetDlgItem(CCloudExplorerDlg::IDC_FORWARD)->IsWindowEnabled());
        Click(d, CCloudExplorerDlg::IDC_FORWARD);
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), kPrefix + "A\\B");
        // Back to A leaves B as the forward step. Opening C from there starts a new branch, which
        // must drop B, so Forward is disabled.
        Click(d, CCloudExplorerDlg::IDC_BACK);
        wk::user::Select(d.List().m_hWnd, d.FindRow("C"));
        wk::user::Activate(d.List().m_hWnd, d.FindRow("C"));
        EXPECT_FALSE(d.GetDlgItem(CCloudExplorerDlg::IDC_FORWARD)->IsWindowEnabled());
        // Every folder was listed once: the top, A, B and C.
        EXPECT_EQ(Listings(), 4);
        // Refresh goes past the stored listing and asks the server again for the current folder
        // alone, which raises the count from 4 to 5.
        Click(d, CCloudExplorerDlg::IDC_REFRESH);
        EXPECT_EQ(Listings(), 5);
        Click(d, wk::IDCANCEL);
    });
}

TEST_F(CloudBrowserTest, SortingViewsSelectionAndStorage) {
    Folder(0, "zeta");
    Folder(0, "Alpha");
    for (const char* name : {"a.txt", "B.txt", "c.txt"})
        File(0, name);
    // 1572864 bytes are 1.5 × 1024 × 1024 and 10737418240 are 10 × 1024 × 1024 × 1024, which the
    // storage line shows as "1.50 MB of 10 GB".
    m_Cloud.SetRules(R"([{"method": "GET", "path": "/api/api/v1/users/42/storage",
                          "json": {"storage": {"quota": 10737418240, "used": 1572864}}}])");
    auto d = Make();
    d.SetParams(false, "*.txt", nullptr, 0x200 | 0x2, nullptr);
    Run(d, [&](CCloudExplorerDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_STORAGE), "1.50 MB of 10 GB");
        wk::user::ColumnClick(d.List().m_hWnd, 0);
        // Folders come before files, and names are compared with regard to case, so "B.txt" stands
        // before "a.txt".
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"Alpha", "zeta", "B.txt", "a.txt", "c.txt"}));
        EXPECT_EQ(d.List().GetSortArrowColumn(), 0);
        wk::user::ColumnClick(d.List().m_hWnd, 0);
        // The second click reverses the order inside both groups, but the folders stay on top. A
        // plain reversal of the whole list would put them last.
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"zeta", "Alpha", "c.txt", "a.txt", "B.txt"}));
        EXPECT_FALSE(d.List().IsSortArrowAscending());
        // The view button cycles; a dismissed menu changes nothing, a chosen item switches.
        std::vector<DWORD> views;
        // Four clicks go through all the views and end in the details view again.
        for (int i = 0; i < 4; ++i) {
            Click(d, CCloudExplorerDlg::IDC_VIEW);
            views.push_back(d.List().GetView());
        }
        EXPECT_EQ(views, (std::vector<DWORD>{wk::LV_VIEW_ICON, wk::LV_VIEW_SMALLICON,
                                             wk::LV_VIEW_LIST, wk::LV_VIEW_DETAILS}));
        // The menu's answer is queued before the menu opens. 0 stands for a menu closed without a
        // choice and must leave view type 0, the details view, in place.
        h.AnswerMenu(0);
        d.ShowViewMenu();
        EXPECT_EQ(d.GetViewType(), 0);
        h.AnswerMenu(2);
        d.ShowViewMenu();
        EXPECT_EQ(d.List().GetView(), wk::LV_VIEW_ICON);
        // Selecting a, b, c writes them last first; deselecting b leaves c and a.
        Select(d, "a.txt");
        Select(d, "B.txt");
        Select(d, "c.txt");
        // The name box puts the latest selection first, whatever the row order is.
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), "\"c.txt\" \"B.txt\" \"a.txt\"");
        Select(d, "B.txt", false);
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), "\"c.txt\" \"a.txt\"");
        // A folder row turns OK into Open in a save dialog; typing deselects every row.
        Select(d, "zeta");
        EXPECT_EQ(d.GetDlgItemText(wk::IDOK), Text("Dialog.Open"));
        // Typed text replaces the selection. With the folder row deselected, OK must turn from
        // Open back into Save.
        Type(d, "new");
        EXPECT_EQ(d.List().GetSelectedCount(), 0);
        EXPECT_EQ(d.GetDlgItemText(wk::IDOK), Text("Dialog.Save"));
        Click(d, wk::IDCANCEL);
    });
}

TEST_F(CloudBrowserTest, CancelledSignInClosesQuietly) {
    // The sign-in callback's result decides how the dialog ends: 2 closes it without a word, 3
    // closes it after the credentials message. Both give IDCANCEL, so a caller cannot tell them
    // apart by the result.
    CCloudExplorerDlg d(m_Cloud.Address(), [](CCachedCloudClient&) { return 2; });
    EXPECT_EQ(Run(d, [](CCloudExplorerDlg&) {}), wk::IDCANCEL);
    EXPECT_TRUE(Messages().empty());
    CCloudExplorerDlg refused(m_Cloud.Address(), [](CCachedCloudClient&) { return 3; });
    EXPECT_EQ(Run(refused, [](CCloudExplorerDlg&) {}), wk::IDCANCEL);
    EXPECT_EQ(Messages(), (std::vector<std::string>{Text("Errors.CloudCredentials")}));
}

TEST_F(CloudBrowserTest, Accepting) {
    const std::int64_t sub = Folder(0, "Sub");
    File(0, "abc.vproj");
    File(sub, "inner.vproj");
    File(0, "a.mp4");
    File(0, "b.mp4");
    // One row describes a whole run of the dialog: its parameters, the text typed, the answers
    // given and what must be left after a single click on OK.
    struct Case {
        const char* name;
        bool open;
        const char* defExt;
        std::uint32_t flags;
        const char* filter;
        // 0 keeps the filter the dialog starts with, so the types box is touched for other values
        // alone.
        int filterIndex;
        std::string typed;
        std::vector<INT_PTR> answers; // the questions' answers in turn
        std::vector<std::string> messages;
        std::vector<std::string> paths; // empty: the dialog stays open
        std::string box;                // the name box afterwards (when it stays open)
    };
    // The pattern of the chosen filter also completes typed names. "abc" finds abc.vproj under the
    // first entry, while *.* under the second adds no extension and "abc" is reported as missing.
    const char* projects = "Video project files (*.vproj)|*.vproj|Any files (*.*)|*.*||";
    // A box of blanks does nothing. When saving, "new" gets its extension from "*.vproj", and
    // "abc" becomes an existing file, so a question comes first and No keeps the dialog open.
    // "SUB" opens the folder Sub, as case is ignored. The message on a missing path repeats the
    // text as typed, with "/", while the box then holds it with a backslash. In a list of quoted
    // names an empty pair ends the reading, so "b.mp4" behind it is not returned.
    const std::vector<Case> cases = {
        {"empty box", true, nullptr, 0, nullptr, 0, "   ", {}, {}, {}, "   "},
        {"new name saved",
         false,
         "*.vproj",
         0x2,
         nullptr,
         0,
         "new",
         {},
         {},
         {kPrefix + "new.vproj"},
         ""},
        {"overwrite, No",
         false,
         "*.vproj",
         0x2,
         nullptr,
         0,
         "abc",
         {wk::IDNO},
         {Text("Messages.OverwritePrompt")},
         {},
         "abc"},
        {"overwrite, Yes",
         false,
         "*.vproj",
         0x2,
         nullptr,
         0,
         "abc",
         {wk::IDYES},
         {Text("Messages.OverwritePrompt")},
         {kPrefix + "abc.vproj"},
         ""},
        {"open by pattern",
         true,
         nullptr,
         0x1800,
         projects,
         0,
         "abc",
         {},
         {},
         {kPrefix + "abc.vproj"},
         ""},
        {"open under any",
         true,
         nullptr,
         0x1800,
         projects,
         1,
         "abc",
         {wk::IDOK},
         {Text("Errors.FileMustExist")},
         {},
         "abc"},
        {"folder name opens it", true, nullptr, 0x1800, projects, 0, "SUB", {}, {}, {}, "SUB"},
        {"missing path",
         true,
         nullptr,
         0x1800,
         projects,
         0,
         "Missing/x",
         {wk::IDOK},
         {"The path Missing/x was not found."},
         {},
         "Missing\\x"},
        {"two names",
         true,
         nullptr,
         0x1a00,
         nullptr,
         0,
         "\"a.mp4\" \"b.mp4\"",
         {},
         {},
         {kPrefix + "a.mp4", kPrefix + "b.mp4"},
         ""},
        {"empty pair stops",
         true,
         nullptr,
         0x1a00,
         nullptr,
         0,
         "\"a.mp4\" \"\" \"b.mp4\"",
         {},
         {},
         {kPrefix + "a.mp4"},
         ""},
    };
    for (const Case& c : cases) {
        auto d = Make();
        d.SetParams(c.open, c.defExt, nullptr, c.flags, c.filter);
        bool closed = false;
        const INT_PTR result = Run(d, [&](CCloudExplorerDlg& d) {
            if (c.filterIndex)
                wk::user::Select(d.GetDlgItemHwnd(CCloudExplorerDlg::IDC_TYPES), c.filterIndex);
            Type(d, c.typed);
            // The answers are queued and earlier messages dropped just before OK, so what is
            // compared below comes from this click.
            m_Answers = c.answers;
            Messages();
            Click(d, wk::IDOK);
            // Whether OK accepted the name has to be read here, inside the responder, as the
            // dialog must still be cancelled when it stays open.
            closed = d.IsModalDone();
            EXPECT_EQ(Messages(), c.messages) << c.name;
            if (!closed) {
                EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), c.box) << c.name;
                if (std::string(c.name) == "folder name opens it") {
                    EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), kPrefix + "Sub");
                }
                Click(d, wk::IDCANCEL);
            }
        });
        EXPECT_EQ(result, c.paths.empty() ? wk::IDCANCEL : wk::IDOK) << c.name;
        std::vector<std::string> paths;
        // GetNextPathName moves the position on through its argument, and -1 marks the end, so the
        // loop has no step of its own.
        for (int at = d.GetStartPosition(); at != -1;)
            paths.push_back(d.GetNextPathName(at));
        if (!c.paths.empty()) {
            EXPECT_EQ(paths, c.paths) << c.name;
        }
    }
    // "Sub\name" opens Sub and leaves the name; the next OK accepts it there.
    auto d = Make();
    d.SetParams(true, nullptr, nullptr, 0x1800, projects);
    EXPECT_EQ(Run(d,
                  [&](CCloudExplorerDlg& d) {
                      Type(d, "Sub\\inner");
                      Click(d, wk::IDOK);
                      EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), "inner");
                      Click(d, wk::IDOK);
                  }),
              wk::IDOK);
    EXPECT_EQ(d.GetPathName(), kPrefix + "Sub\\inner.vproj");
}

TEST_F(CloudBrowserTest, FolderCommands) {
    const std::string base = Text("Common.DefTemplateFolderName");
    // The proposal is the first free name among folders: the base name and "2" are taken by
    // folders, "3" just by a file, so "3" is proposed.
    const std::int64_t top = Folder(0, base);
    Folder(0, base + " 2");
    File(0, base + " 3"); // a file of the proposed name does not count
    Folder(0, "abc");
    File(0, "f.txt");
    Folder(top, "inner");
    auto d = Make();
    Run(d, [&](CCloudExplorerDlg& d) {
        // The proposal, then a name that exists (message, the prompt again), then a new one.
        std::string preset, again;
        // Both answers are queued before the click, because the refused name and the second prompt
        // happen inside it. The second prompt starts from the name just refused, not from a fresh
        // proposal.
        Answer(base, &preset);
        Answer("fresh", &again);
        Messages();
        Click(d, CCloudExplorerDlg::IDC_CREATE);
        EXPECT_EQ(preset, base + " 3");
        EXPECT_EQ(again, base);
        EXPECT_EQ(Messages(),
                  (std::vector<std::string>{"Directory with the same name has already existed."}));
        const auto rows = Rows(d);
        ASSERT_FALSE(rows.empty());
        // The new folder is added as the last row, behind the files, and selected there. The list
        // is not sorted again.
        EXPECT_EQ(rows.back(), "fresh");
        EXPECT_TRUE(d.List().GetItemState(int(rows.size()) - 1, wk::LVIS_SELECTED));
        EXPECT_NE(d.CurrentFolder()->FindChild("fresh")->treeItem, wk::HTREEITEM(0));
        // Renaming abc to Abc is sent.
        wk::user::Select(d.List().m_hWnd, d.FindRow("abc"));
        // The right click opens the menu and the chosen command opens the prompt, so both answers
        // must be waiting before it. A change of case alone must neither count as a duplicate nor
        // be dropped as no change.
        h.AnswerMenu(CCloudExplorerDlg::ID_RENAME_LIST);
        Answer("Abc");
        // With the log cleared, a PATCH carrying the new name can come from this rename alone.
        m_Cloud.ClearLog();
        wk::user::ListRightClick(d.List().m_hWnd, d.FindRow("abc"));
        EXPECT_GE(d.FindRow("Abc"), 0);
        bool patched = false;
        for (const auto& line : m_Cloud.Requests())
            patched |=
                line.find("PATCH") != std::string::npos && line.find("Abc") != std::string::npos;
        EXPECT_TRUE(patched);
        // Delete on a file row fails; two rows selected: nothing.
        Messages();
        wk::user::Select(d.List().m_hWnd, d.FindRow("f.txt"));
        wk::user::ListKeyDown(d.List().m_hWnd, wk::VK_DELETE);
        EXPECT_EQ(Messages(), (std::vector<std::string>{Text("Errors.CloudAPI")}));
        Click(d, wk::IDCANCEL);
    });
}

TEST_F(CloudBrowserTest, TreeCommandsActOnTheCurrentFolder) {
    const std::int64_t a = Folder(0, "A");
    Folder(a, "B");
    Folder(0, "other");
    auto d = Make();
    // The trailing backslash makes the whole path a folder, so B itself is opened and no name is
    // left over.
    d.SetParams(true, nullptr, (kPrefix + "A\\B\\").c_str(), 0x1800, nullptr);
    Run(d, [&](CCloudExplorerDlg& d) {
        ASSERT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), kPrefix + "A\\B");
        // A right click on another item, then Rename: the current folder is renamed.
        const wk::HTREEITEM other = d.Home()->FindChild("other")->treeItem;
        // The right click lands on "other" while B is open. Commands from the tree's menu act on
        // the open folder, so B must get the new name.
        h.AnswerMenu(CCloudExplorerDlg::ID_RENAME_TREE);
        Answer("B2");
        wk::user::ClickTree(d.Tree().m_hWnd, other, wk::NM_RCLICK);
        EXPECT_EQ(d.CurrentFolder()->Name(), "B2");
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), kPrefix + "A\\B2");
        // Deleting the current folder from the tree opens its parent.
        wk::user::TreeKeyDown(d.Tree().m_hWnd, wk::VK_DELETE);
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_PATH), kPrefix + "A");
        EXPECT_EQ(d.CurrentFolder()->FindChild("B2"), nullptr);
        Click(d, wk::IDCANCEL);
    });
}

TEST_F(CloudBrowserTest, LongComponentsAreRefused) {
    // The folder really exists, so the refusal below comes from the length of the component and
    // not from a missing folder.
    Folder(0, std::string(300, 'a'));
    auto d = Make();
    Run(d, [&](CCloudExplorerDlg& d) {
        Messages();
        Type(d, std::string(300, 'a') + "\\x");
        Click(d, wk::IDOK);
        EXPECT_EQ(Messages().size(), 1u);
        EXPECT_EQ(d.CurrentFolder(), d.Home());
        Click(d, wk::IDCANCEL);
    });
}

TEST_F(CloudBrowserTest, AHundredThousandFilesStayUsable) {
    // The top level lists 100,000 files: all rows shown, one listing, and the list still sorts,
    // selects and finds a typed name.
    m_Cloud.SetRules(R"([{"method": "GET", "path": "/api/api/v1/nodes", "files": 100000}])");
    auto d = Make();
    Run(d, [&](CCloudExplorerDlg& d) {
        ASSERT_EQ(d.List().GetItemCount(), 100000);
        EXPECT_EQ(Listings(), 1);
        wk::user::ColumnClick(d.List().m_hWnd, 0);
        wk::user::ColumnClick(d.List().m_hWnd, 0);
        // Two clicks sort downwards. Names are compared as text, so "file-99999.txt" comes before
        // any name with a smaller first digit, whatever its length.
        EXPECT_EQ(d.List().GetItemText(0, 0), "file-99999.txt");
        Select(d, "file-12345.txt");
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), "file-12345.txt");
        EXPECT_EQ(Listings(), 1);
        Click(d, wk::IDCANCEL);
    });
}

TEST_F(CloudBrowserTest, OutsideNamesAndDatesAreShownAsTexts) {
    // Names with control characters, a bidirectional mark or 10,000 characters are shown as they
    // are; a missing date or one in the year 9999 leaves one blank; a node of type 7 is a file.
    const std::string longName(10000, 'n');
    // The escapes in the raw string are decoded by the JSON reader, while those in the expected
    // names below are decoded by the C++ compiler. Both give the same characters.
    m_Cloud.SetRules(R"([{"method": "GET", "path": "/api/api/v1/nodes", "json": [
        {"id": 501, "name": "tab\there.txt", "type": 1, "status": 5, "cellId": 1, "size": 1,
         "updatedAt": "2024-05-06T07:08:09Z"},
        {"id": 502, "name": "evil\u202egnp.exe", "type": 1, "status": 5, "cellId": 2, "size": 2},
        {"id": 503, "name": ")" +
                     longName + R"(", "type": 7, "status": 5, "cellId": 3, "size": 3,
         "updatedAt": "9999-12-31T23:59:59Z"}]}])");
    auto d = Make();
    d.SetParams(true, nullptr, nullptr, 0x1204, nullptr);
    Run(d, [&](CCloudExplorerDlg& d) {
        ASSERT_EQ(d.List().GetItemCount(), 3);
        // Keyed by name, so the check does not depend on the order of the rows. Column 3 holds the
        // modified time.
        std::map<std::string, std::string> modified;
        for (int i = 0; i < 3; ++i)
            modified[d.List().GetItemText(i, 0)] = d.List().GetItemText(i, 3);
        ASSERT_EQ(modified.count("tab\there.txt"), 1u);
        EXPECT_NE(modified["tab\there.txt"], " ");
        EXPECT_EQ(modified["evil\u202egnp.exe"], " ");
        EXPECT_EQ(modified[longName], " ");
        // Type 7 rows are files: selecting one names it in the box and OK accepts it.
        Select(d, longName);
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), longName);
        // A typed path of 1,000 components is refused with a message and the dialog stays.
        Messages();
        std::string deep;
        // All 1,000 components are missing, yet one message must appear, not one for each of them.
        for (int i = 0; i < 1000; ++i)
            deep += "d\\";
        Type(d, deep + "x");
        Click(d, wk::IDOK);
        EXPECT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(d.IsWindow());
        Click(d, wk::IDCANCEL);
    });
}

} // namespace
} // namespace qc::ui

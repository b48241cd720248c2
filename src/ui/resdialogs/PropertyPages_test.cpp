// The project's and the scene's pages of the property grid on the program's grid rows, with the
// password prompt answered through the headless task dialog and messages recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "model/params/GridItemHelpers.h"
#include "model/project/DeviceTable.h"
#include "model/project/Project.h"
#include "model/project/ProjectPassword.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/Scene.h"
#include "platform/window/core/ModalAnswers.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"
#include "ui/resdialogs/PasswordTaskDialog.h"
#include "ui/resdialogs/PropertyPagePortsUi.h"

namespace qc::ui::test {
namespace {

using project::CProject;

// Drives the project's and a scene's property pages through the rows a user would edit, then
// checks the model, the rows and the recorded messages. A helper sets a row's value and then hands
// the change notice to the project or scene itself, so the handler has finished when the helper
// returns. Replies to questions come from a list the test fills beforehand; password entries are
// queued on the window harness. The rows belong to the latest fill, so tests fetch them again
// through I() or G(). The scene fixture extends the project fixture with two titled scenes.
class PropertyPagesTest : public GridFixture {
protected:
    // The string source goes in before any row is filled, because the tests compare captions and
    // messages with their English text. The scene factory and the resource library are installed
    // before CreateNew, so the project is made with both in place.
    void SetUp() override {
        GridFixture::SetUp();
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        project::InstallProjectResourceLibrary();
        // Headline and content are stored as one string, so a test can search either part. Replies
        // are taken from the front of the list, one for each message. With the list empty the
        // reply is Cancel, so a question no test expected counts as a refusal and cannot hang the
        // run.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& content,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) -> INT_PTR {
            messages.push_back(headline + "|" + content);
            if (answers.empty())
                return msg::kAnswerCancel;
            const INT_PTR a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        ports = &InstallPropertyPagePorts();
        p = CProject::CreateNew(nullptr, false);
        // The tests rely on these starting values: 30 fps and 1280 x 720 decide which entries the
        // rate and size rows select, and "Trip" is the title a refused entry must restore.
        p->GetMetaTagsBlock().frameRate = 30.0;
        p->SetResolution(1280, 720);
        p->SetTitle("Trip");
    }
    // The project lets go of its rows before its reference is dropped and before the grid fixture
    // is torn down. The ports, presenter, queued answers and string source are shared by the whole
    // process. The presenter captures this fixture and the string source is one of its members, so
    // both must be uninstalled before the fixture dies.
    void TearDown() override {
        if (p)
            p->ClearPropertyItems();
        p = nullptr;
        project::SetPropertyPagePorts(nullptr);
        msg::SetTaskMessagePresenter(nullptr);
        wk::ModalAnswers::Get().Clear();
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        GridFixture::TearDown();
    }
    // Emptying the grid first lets a test fill it again after changing the project directly. Rows
    // obtained before a refill should not be reused.
    void Fill() {
        grid.ResetContent();
        p->FillPropertyGrid(&grid);
    }
    // The user's choice of a listed entry, then the notification.
    void Choose(const GridItemRef& item, int data) {
        auto* e = dynamic_cast<IGridEnumItem*>(item.Get());
        // A failed assertion here leaves the helper but not the calling test, which goes on with
        // the failure recorded.
        ASSERT_NE(e, nullptr);
        // The number is the entry's key, not its place in the list: key 9 is Twitter although
        // Twitter stands at index 5, and key 25025 is 25 fps.
        e->SetEnum(data);
        Notify(item);
    }
    // The text goes in as a string, as if typed, so range checks and reformatting happen on the
    // way to the model: "250" typed as a volume ends up as "100.0".
    void Type(const GridItemRef& item, const std::string& text) {
        item->SetValue(text);
        Notify(item);
    }
    void Press(const GridItemRef& item) {
        auto* b = dynamic_cast<IGridButtonItem*>(item.Get());
        ASSERT_NE(b, nullptr);
        // A push button's click arrives as an ordinary change of its row, so the notice carries no
        // in-place button.
        b->SetCheck(0);
        Notify(item);
    }
    // The notice of a row's change, or of a click on its in-place button.
    PropertyChangeNotice NoticeOf(const GridItemRef& item, int button) {
        PropertyChangeNotice n;
        n.grid = &grid;
        n.item = item.Get();
        // A negative id leaves the notice's default kind, which means the value changed. Otherwise
        // the id becomes the kind and the row's matching button is looked up, for example 1002 for
        // the proxy folder's browse button or 9 for the date's toggle.
        if (button >= 0) {
            n.kind = button;
            n.button = item->FindInplaceButton(button);
        }
        return n;
    }
    void Notify(const GridItemRef& item, int button = -1) {
        PropertyChangeNotice n = NoticeOf(item, button);
        p->OnPropertyChanged(n);
    }
    // The texts keep the list's order, so comparing the vectors checks the order as well as the
    // content.
    std::vector<std::string> Texts(const GridItemRef& item) {
        std::vector<std::string> out;
        for (int i = 0; i < item->GetConstraintCount(); ++i)
            out.push_back(item->GetConstraintText(i));
        return out;
    }
    std::string Selected(const GridItemRef& item) {
        const int i = item->GetSelectedConstraintIndex();
        // A negative index means that no entry is selected, which comes back as an empty string.
        // The test with an unlisted frame rate depends on this.
        return i < 0 ? std::string() : item->GetConstraintText(i);
    }
    void QueuePassword(const std::string& text, INT_PTR button = wk::IDOK) {
        // The text and the button are captured by value because the answer runs later, when the
        // prompt appears. One queued answer serves one prompt, so setting a password takes two
        // calls and removing it takes one.
        h.AnswerTask([text, button](wk::TaskDialog& d) {
            d.SetInputBoxText(text);
            return button;
        });
    }
    const CProject::PropertyItems& I() const { return p->GetPropertyItems(); }

    // The language manager is given this object's address, so it must live until TearDown resets
    // the source.
    base::CProgramStringSource strings;
    project::ProjectRef p;
    // Not owned: the address of the object that InstallPropertyPagePorts returns.
    CPropertyPagePortsUi* ports = nullptr;
    std::vector<std::string> messages;
    // Replies for the coming messages, oldest first; the presenter removes each one as it uses it.
    std::vector<INT_PTR> answers;
};

TEST_F(PropertyPagesTest, ItemsComeInOrderWithTheDevicesAndTheirLists) {
    Fill();
    // The checks below dereference the category, so a failed fill has to end the test here.
    ASSERT_TRUE(I().category);
    std::vector<std::string> captions;
    for (int i = 0; i < I().category->GetChildCount(); ++i)
        captions.push_back(I().category->GetChild(i)->GetCaption());
    // Both password buttons are in the list although one of them is hidden, because hidden rows
    // still count as children. Width and Height are missing because they sit one level deeper,
    // under the scene's size.
    const std::vector<std::string> expected = {
        "File path",        "Proxy path",          "Title",
        "Author",           "Publisher",           "Copyright",
        "Creation date",    "Description",         "Save metadata",
        "More metadata...", "Password protection", "Remove password protection",
        "Device",           "Scene's size",        "Frame rate",
        "Background color"};
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(I().audioCategory->GetCaption(), "Audio settings");
    EXPECT_EQ(I().sceneSize->GetChildCount(), 2);
    EXPECT_EQ(I().width->GetCaption(), "Width");
    EXPECT_EQ(I().opacity->GetCaption(), "Opacity level");
    EXPECT_TRUE(I().filePath->GetReadOnly());
    EXPECT_TRUE(I().proxyPath->GetReadOnly());
    // The path itself is read-only, so the row's button 1002 is the way to change it on this page;
    // the proxy folder test presses it.
    EXPECT_NE(I().proxyPath->FindInplaceButton(1002), nullptr);
    EXPECT_EQ(Texts(I().device),
              (std::vector<std::string>{"Free configuration", "YouTube", "Instagram TV (IGTV)",
                                        "Instagram", "Facebook", "Twitter", "Vimeo",
                                        "iPhone / iPad", "Android", "DVD"}));
    EXPECT_EQ(Texts(I().channels), (std::vector<std::string>{"No Audio", "Mono", "Stereo"}));
    const auto rates = Texts(I().frameRate);
    // The count is asserted first so that the indexed reads below stay inside the list. The rates
    // rise with the index: 25, then 29.970, then 30.
    ASSERT_EQ(rates.size(), 25u);
    EXPECT_EQ(rates[10], "29.970 fps");
    EXPECT_EQ(rates[9], "25 fps");
    EXPECT_EQ(rates[11], "30 fps");
    EXPECT_EQ(Selected(I().frameRate), "30 fps");
    EXPECT_EQ(Selected(I().sceneSize), "HD 1280x720 pixels (16:9)");
    EXPECT_EQ(Texts(I().frequency).back(), "96000 Hz");
    EXPECT_FALSE(I().password->IsHidden());
    EXPECT_TRUE(I().removePassword->IsHidden());
}

TEST_F(PropertyPagesTest, TypedSizesPickPresetsOrCustom) {
    Fill();
    // Both numbers are set before a single notice for the width. The height still becomes 1080, so
    // the handler reads the two rows together and not just the one that was changed.
    dynamic_cast<IGridNumberItem*>(I().width.Get())->SetNumber(1919);
    dynamic_cast<IGridNumberItem*>(I().height.Get())->SetNumber(1080);
    Notify(I().width);
    // The odd width goes down to the next even number, 1919 to 1918. The list has no entry for
    // 1918 x 1080, so the size row falls back to the custom one.
    EXPECT_EQ(p->GetWidth(), 1918);
    EXPECT_EQ(p->GetHeight(), 1080);
    EXPECT_EQ(Selected(I().sceneSize), "Custom resolution");
    // Sizes outside 32..8400 are brought into the range.
    dynamic_cast<IGridNumberItem*>(I().width.Get())->SetNumber(20000);
    dynamic_cast<IGridNumberItem*>(I().height.Get())->SetNumber(5);
    Notify(I().height);
    // The checks give bounds and not exact sizes, so they hold whatever further rounding is
    // applied inside the range.
    EXPECT_LE(p->GetWidth(), 8400);
    EXPECT_GE(p->GetHeight(), 32);
    // Typed sizes are applied without a question, unlike an entry chosen in the size list.
    EXPECT_TRUE(messages.empty());
}

TEST_F(PropertyPagesTest, DeviceChangesAskAndFitTheLists) {
    p->SetFrequency(44100);
    p->SetChannels(2);
    // The device is written straight into the project's values, so the following fill shows it
    // without any question being raised.
    p->Values().dstDevice = 2;
    Fill();
    // From device 2 to device 0 nothing is asked.
    Choose(I().device, 0);
    EXPECT_TRUE(messages.empty());
    // The comparison covers the low 24 bits of the stored device, so the content of the top byte
    // has no effect on this test.
    EXPECT_EQ(p->Values().dstDevice & 0xFFFFFF, 0);
    // To another device the question comes; No leaves every setting.
    answers = {msg::kAnswerNo};
    Choose(I().device, 8);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Replace current device?"), std::string::npos);
    EXPECT_EQ(p->Values().dstDevice & 0xFFFFFF, 0);
    // The row already held device 8 when the question came. After the refusal it must be put back
    // to 0, or the grid would show a device the project does not have.
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(I().device.Get())->GetEnum(), 0);
    EXPECT_EQ(p->GetFrequency(), 44100);
    EXPECT_DOUBLE_EQ(p->GetFrameRate(), 30.0);
    // Yes: 30 fps becomes 29.97 (the last key not above 30030), 44100 Hz becomes 48000.
    answers = {msg::kAnswerYes};
    Choose(I().device, 8);
    EXPECT_EQ(p->Values().dstDevice & 0xFFFFFF, 8);
    EXPECT_EQ(Texts(I().frameRate),
              (std::vector<std::string>{"DVD PAL 25 fps", "DVD NTSC 29.970 fps"}));
    // Dividing a rate key by 1001 gives the frame rate. 30030 / 1001 is 30, the old rate; 30000 /
    // 1001 is about 29.970; 25025 / 1001 is 25. The old key is not in the DVD list, and 30000 is
    // the largest one there that does not exceed it.
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(I().frameRate.Get())->GetEnum(), 30000);
    EXPECT_NEAR(p->GetFrameRate(), 30000 / 1001.0, 1e-9);
    EXPECT_EQ(p->GetFrequency(), 48000);
    // The device's list has a single frequency, so the project's 44100 Hz could not be kept.
    EXPECT_EQ(Texts(I().frequency), (std::vector<std::string>{"48000 Hz"}));
    // 1280 x 720 has no DVD preset near it: the first not larger in area.
    EXPECT_EQ(p->GetWidth(), 1024);
    EXPECT_EQ(p->GetHeight(), 576);
    EXPECT_EQ(Selected(I().sceneSize), "DVD PAL p576 pixels (16:9)");
    // A preset chosen changes the size and the width and height items.
    answers = {msg::kAnswerYes};
    // 7 is a key in the DVD size list. The project, the height row and the selected text must all
    // move to 320 x 240 without a refill.
    Choose(I().sceneSize, 7);
    EXPECT_EQ(p->GetWidth(), 320);
    EXPECT_EQ(dynamic_cast<IGridNumberItem*>(I().height.Get())->GetNumber(), 240);
    EXPECT_EQ(Selected(I().sceneSize), "DVD NTSC p240 pixels (4:3)");
}

TEST_F(PropertyPagesTest, StrictDevicesFitTheSizeOthersKeepIt) {
    // The height is two lines short of 720, so the fit shows as a change of the height while the
    // width stays at 1280.
    p->ChangeResolution(nullptr, SIZE{1280, 718}, 0, 0, true);
    Fill();
    answers = {msg::kAnswerYes};
    Choose(I().device, 9); // Twitter
    EXPECT_EQ(p->GetWidth(), 1280);
    EXPECT_EQ(p->GetHeight(), 720);
    // The height row must follow the fitted size at once, since the page is not filled again after
    // the device change.
    EXPECT_EQ(dynamic_cast<IGridNumberItem*>(I().height.Get())->GetNumber(), 720);
    // The size is changed behind the page's back, so the refill brings the rows up to date before
    // the next device is chosen. Device 0 must then leave 1440 x 810 alone.
    p->ChangeResolution(nullptr, SIZE{1440, 810}, 0, 0, true);
    Fill();
    Choose(I().device, 0); // Free configuration
    EXPECT_EQ(p->GetWidth(), 1440);
    EXPECT_EQ(p->GetHeight(), 810);
}

// A change of rate or size asks first, in words; a refusal puts the row back to the project's own
// value, a yes takes the new one.
TEST_F(PropertyPagesTest, RefusedRateOrSizeChangesShowTheProjectsValueAgain) {
    Fill();
    answers = {msg::kAnswerNo};
    Choose(I().frameRate, 25025);
    ASSERT_EQ(messages.size(), 1u);
    // A fragment of the text is enough to tell the rate question from the size question.
    EXPECT_NE(messages[0].find("frame rate"), std::string::npos) << messages[0];
    EXPECT_DOUBLE_EQ(p->GetFrameRate(), 30.0);
    EXPECT_EQ(Selected(I().frameRate), "30 fps");
    answers = {msg::kAnswerYes};
    Choose(I().frameRate, 25025);
    EXPECT_DOUBLE_EQ(p->GetFrameRate(), 25.0);
    EXPECT_EQ(Selected(I().frameRate), "25 fps");
    answers = {msg::kAnswerNo};
    Choose(I().sceneSize, 8); // Full HD
    // The count includes the two earlier rate questions, the refused one and the accepted one, so
    // the size question is at index 2.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[2].find("scene size"), std::string::npos) << messages[2];
    EXPECT_EQ(p->GetWidth(), 1280);
    EXPECT_EQ(Selected(I().sceneSize), "HD 1280x720 pixels (16:9)");
}

TEST_F(PropertyPagesTest, DeviceElevenWithoutMatchAndStoredDevicesOutOfRange) {
    p->Values().dstDevice = 11;
    p->SetResolution(1000, 1000);
    Fill();
    // The square size matches no entry of device 11, and the row selects the 720 x 1280 entry
    // instead of showing a custom size.
    EXPECT_EQ(Selected(I().sceneSize), "IGTV 720x1280 pixels");
    EXPECT_EQ(Texts(I().frameRate), (std::vector<std::string>{"30 fps"}));
    // A stored device outside 0..11 is shown as device 0; a key in no list selects nothing.
    p->Values().dstDevice = 57;
    // Seven frames per second would have the key 7 * 1001 = 7007, which the list does not contain,
    // so the row ends up with no selection.
    p->GetMetaTagsBlock().frameRate = 7.0;
    Fill();
    EXPECT_EQ(Selected(I().device), "Free configuration");
    EXPECT_EQ(Texts(I().sceneSize).size(), 27u);
    EXPECT_EQ(Selected(I().frameRate), "");
}

TEST_F(PropertyPagesTest, TitleAudioAndProxyFolder) {
    Fill();
    // An empty title is refused with a message. The project keeps its title and the row is put
    // back to it, so the two cannot drift apart.
    Type(I().title, "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Title can't be empty!"), std::string::npos);
    EXPECT_EQ(p->GetTitle(), "Trip");
    EXPECT_EQ(I().title->GetValue(), "Trip");
    Type(I().title, "Holiday");
    EXPECT_EQ(p->GetTitle(), "Holiday");

    // Key 0 is "No Audio". It locks the frequency and volume rows, and choosing stereo unlocks the
    // frequency again without a refill.
    Choose(I().channels, 0);
    EXPECT_EQ(p->GetChannels(), 0);
    EXPECT_TRUE(I().frequency->GetReadOnly());
    EXPECT_TRUE(I().audioVolume->GetReadOnly());
    Choose(I().channels, 2);
    EXPECT_FALSE(I().frequency->GetReadOnly());
    Type(I().audioVolume, "250");
    // The volume is limited to 100 in the project, and the row is rewritten from the limited value
    // with one decimal.
    EXPECT_DOUBLE_EQ(p->Values().audioVolume, 100.0);
    EXPECT_EQ(I().audioVolume->GetValue(), "100.0");
    Type(I().audioVolume, "-3.25");
    // -3.25 is exact in binary, so rounding it to one decimal is a tie. The even digit wins,
    // giving -3.2 and not -3.3.
    EXPECT_EQ(I().audioVolume->GetValue(), "-3.2");

    // The creation date's toggle switches "SaveDate"; a typed date is stored.
    const bool saveDate = p->GetMetaTagsBlock().useProjectDate;
    Notify(I().creationDate, 9);
    // The flag is compared with its earlier value, so the test holds whichever way a new project
    // starts.
    EXPECT_NE(p->GetMetaTagsBlock().useProjectDate, saveDate);
    auto* date = dynamic_cast<IGridDateItem*>(I().creationDate.Get());
    ASSERT_NE(date, nullptr);
    GridDate when;
    when.valid = true;
    when.year = 2020, when.month = 5, when.day = 17, when.hour = 12;
    date->SetDate(when);
    Notify(I().creationDate);
    // The expected seconds come from the same date through GridDateSeconds, so no fixed number
    // that could depend on the time zone is written here.
    EXPECT_EQ(*GridDateSeconds(when), p->GetMetaTagsBlock().creationTime);

    // The process id keeps parallel runs apart. The folder is not created by the test; it is just
    // the answer given to the picker.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pp_proxy_" + std::to_string(::getpid()));
    h.AnswerFolder(folder.string());
    Notify(I().proxyPath, 1002);
    // The stored path gets a closing slash that the picker's answer did not have, and the row
    // shows the same text.
    EXPECT_EQ(p->GetProxyPath(), folder.string() + "/");
    EXPECT_EQ(I().proxyPath->GetValue(), folder.string() + "/");
}

TEST_F(PropertyPagesTest, PasswordLocksTheMetadata) {
    Fill();
    // An empty entry sets none and asks no second time.
    QueuePassword("");
    Press(I().password);
    EXPECT_TRUE(p->GetPassword().empty());
    // One prompt was shown, so an empty first entry ends the request before the repeat prompt.
    ASSERT_EQ(h.ShownTasks().size(), 1u);
    EXPECT_TRUE(h.ShownTasks()[0].inputBox);
    EXPECT_TRUE(h.ShownTasks()[0].inputPassword);
    EXPECT_EQ(h.ShownTasks()[0].inputMask, '*');
    EXPECT_EQ(h.ShownTasks()[0].content, "Enter password:");
    // Two different entries: 24073, none set.
    QueuePassword("one");
    QueuePassword("two");
    // The first entry answers the password prompt and the second the repeat prompt. They differ,
    // so the project's password stays empty and a message appears.
    Press(I().password);
    EXPECT_TRUE(p->GetPassword().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Passwords do not match"), std::string::npos);
    EXPECT_EQ(h.ShownTasks().back().content, "Repeat password:");
    // Cancel at the second prompt leaves it too.
    QueuePassword("pw");
    QueuePassword("pw", wk::IDCANCEL);
    // Both entries match, so the Cancel button alone is what keeps the password from being set.
    Press(I().password);
    EXPECT_TRUE(p->GetPassword().empty());
    // " pw " and "pw" give one hash.
    QueuePassword(" pw ");
    QueuePassword("pw");
    Press(I().password);
    // The hash is compared with that of the bare "pw", which shows that blanks around an entry are
    // dropped before it is hashed. The two buttons then swap: the one for setting hides and the
    // one for removing appears.
    EXPECT_EQ(p->GetPassword(), project::HashProjectPassword("pw"));
    EXPECT_TRUE(I().password->IsHidden());
    EXPECT_FALSE(I().removePassword->IsHidden());
    // The loop takes addresses so that the references are not copied into the list. The button for
    // more metadata is left out, as it still has to open the dialog.
    for (const GridItemRef* r : {&I().title, &I().author, &I().publisher, &I().copyright,
                                 &I().creationDate, &I().description, &I().saveMeta})
        EXPECT_TRUE((*r)->GetReadOnly()) << (*r)->GetCaption();
    // The metadata dialog opens read-only.
    wk::ModalAnswers::Get().QueueModal("CProjectSettingsDlg", wk::IDCANCEL, "");
    Press(I().moreMeta);
    EXPECT_TRUE(ports->lastMetadataReadOnly);
    // A refill keeps the lock.
    Fill();
    // The rows are new after the refill, so the lock must come from the project's password and not
    // from the state of the old rows.
    EXPECT_TRUE(I().title->GetReadOnly());
    EXPECT_TRUE(I().password->IsHidden());
    // Removal with a wrong entry: 24072; with the right one: cleared.
    QueuePassword("PW");
    // The case of the letters counts: "PW" does not open what "pw" locked.
    Press(I().removePassword);
    EXPECT_FALSE(p->GetPassword().empty());
    EXPECT_NE(messages.back().find("Invalid password"), std::string::npos);
    QueuePassword("pw\t");
    // A tab after the password is dropped like a blank, so this entry matches. The rows unlock and
    // the buttons swap back without a refill.
    Press(I().removePassword);
    EXPECT_TRUE(p->GetPassword().empty());
    EXPECT_FALSE(I().title->GetReadOnly());
    EXPECT_FALSE(I().password->IsHidden());
    Press(I().moreMeta);
    // The flag was true after the earlier press, so false shows that the request reached the port
    // again and now allows editing.
    EXPECT_FALSE(ports->lastMetadataReadOnly);
    // Closed with OK, the dialog's tags come back into the items.
    ports->metadataDialog = [](CProject* project, bool) {
        project->SetAuthor("Dialog Author");
        project->SetTitle("Dialog Title");
        return true;
    };
    Press(I().moreMeta);
    EXPECT_EQ(I().author->GetValue(), "Dialog Author");
    EXPECT_EQ(I().title->GetValue(), "Dialog Title");
    // The ports object outlives this test, so a hook left here would also run in later ones.
    ports->metadataDialog = nullptr;
}

TEST_F(PropertyPagesTest, LongAndSurrogatePasswordsHashPerCodeUnit) {
    const std::string longEntry(10000, 'x');
    // The emoji tests hashing by UTF-16 unit. The folded values given below fit a sum of each
    // unit's two bytes cut to eight bits: D8 + 3D = 115, kept as 15, and DE + 00 = DE.
    const std::string emoji = "\xF0\x9F\x98\x80"; // one character, two UTF-16 units
    for (const std::string& entry : {longEntry, emoji}) {
        h.AnswerTask([&](wk::TaskDialog& d) {
            d.SetInputBoxText(entry);
            return INT_PTR(wk::IDOK);
        });
        std::string hash;
        // The prompt is called directly with its string id, without a grid. It must return the
        // same hash as the hashing function does for the full entry.
        ASSERT_TRUE(AskProjectPassword(26017, &hash));
        EXPECT_EQ(hash, project::HashProjectPassword(entry));
        // The hash has 32 characters both for 10000 letters and for a single emoji.
        EXPECT_EQ(hash.size(), 32u);
    }
    // U+1F600 is D83D DE00: folded to 0x15 and 0xDE, two bytes.
    EXPECT_NE(project::HashProjectPassword(emoji), project::HashProjectPassword("\xC3\x9E"));
    // Cancel gives nothing.
    h.AnswerTask(wk::IDCANCEL);
    // The marker text shows that a cancelled prompt leaves the caller's string alone and does not
    // clear it.
    std::string hash = "unchanged";
    EXPECT_FALSE(AskProjectPassword(26017, &hash));
    EXPECT_EQ(hash, "unchanged");
}

// ---- the scene's page ----

class ScenePageTest : public PropertyPagesTest {
protected:
    void SetUp() override {
        // The base fixture comes first because it creates the project the scenes are added to. Two
        // scenes are needed so that a typed title can clash with another one.
        PropertyPagesTest::SetUp();
        first = p->AddNewScene();
        second = p->AddNewScene();
        first->SetTitle("Intro");
        second->SetTitle("Main");
        s = dynamic_cast<project::CSceneSettings*>(first.Get());
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override {
        // The scene gives up its rows while the reference in "first" still keeps it alive. The
        // pointer is null if SetUp failed before it was set.
        if (s)
            s->ForgetGridItems();
        first = second = nullptr;
        PropertyPagesTest::TearDown();
    }
    void Build() {
        grid.ResetContent();
        s->BuildPropertyGrid(&grid);
    }
    // The notice goes to the scene's own handler; Notify from the base fixture would send it to
    // the project.
    void SNotify(const GridItemRef& item, int button = -1) {
        PropertyChangeNotice n = NoticeOf(item, button);
        s->OnGridItemChanged(n);
    }
    const project::CSceneSettings::GridItems& G() const { return s->GetGridItems(); }

    project::SceneRef first, second;
    // Points to the object held by "first" and does not own it.
    project::CSceneSettings* s = nullptr;
};

TEST_F(ScenePageTest, TitlesAreCheckedAgainstTheOtherScenes) {
    Build();
    EXPECT_EQ(G().category->GetCaption(), "Scene settings");
    EXPECT_FALSE(G().templateType); // ShowTemplatesProperties is off
    // A title of blanks counts as empty, and "Main" already belongs to the second scene. After
    // either one the scene and its row must both be back at "Intro".
    for (const auto& [typed, message] : std::vector<std::pair<std::string, std::string>>{
             {"   ", "empty name"}, {"Main", "same name"}}) {
        G().title->SetValue(typed);
        SNotify(G().title);
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find(message), std::string::npos) << typed;
        EXPECT_EQ(s->GetTitle(), "Intro");
        EXPECT_EQ(G().title->GetValue(), "Intro");
    }
    G().title->SetValue("  Opening ");
    SNotify(G().title);
    // Blanks at both ends are removed before the title is stored.
    EXPECT_EQ(s->GetTitle(), "Opening");
}

TEST_F(ScenePageTest, DurationItemsFollowTheMode) {
    Build();
    // A new scene works out its length automatically, so both duration rows start locked; turning
    // that off unlocks them.
    EXPECT_TRUE(G().durationMs->GetReadOnly());
    EXPECT_TRUE(G().durationFrames->GetReadOnly());
    dynamic_cast<IGridBoolItem*>(G().automatic.Get())->SetBool(false);
    SNotify(G().automatic);
    EXPECT_FALSE(s->IsAutomatic());
    EXPECT_FALSE(G().durationMs->GetReadOnly());
    // Frames typed: the scene takes them.
    dynamic_cast<IGridNumberItem*>(G().durationFrames.Get())->SetNumber(45);
    SNotify(G().durationFrames);
    EXPECT_EQ(s->GetDuration(), 45);
    // 1 ms and 0 ms at 30 fps give one frame.
    for (const char* ms : {"00:00:00.001", "00:00:00.000"}) {
        // The duration is set back to 45 in each round, so the second round cannot pass on the 1
        // left by the first.
        dynamic_cast<IGridNumberItem*>(G().durationFrames.Get())->SetNumber(45);
        SNotify(G().durationFrames);
        G().durationMs->SetValue(ms);
        SNotify(G().durationMs);
        // One millisecond at 30 fps is 0.03 of a frame and zero is none at all, yet a scene is at
        // least one frame long. The frame row has to show the corrected number.
        EXPECT_EQ(s->GetDuration(), 1) << ms;
        EXPECT_EQ(dynamic_cast<IGridNumberItem*>(G().durationFrames.Get())->GetNumber(), 1);
    }
    // Automatic again: recomputed (an empty scene keeps the default length), items read-only.
    dynamic_cast<IGridBoolItem*>(G().automatic.Get())->SetBool(true);
    SNotify(G().automatic);
    EXPECT_TRUE(G().durationFrames->GetReadOnly());
    EXPECT_EQ(s->GetDuration(), s->ComputeObjectsDuration(nullptr));
}

TEST_F(ScenePageTest, ProjectColourAndVolumeRules) {
    // The project's lack of audio is set before the rows are built, and it is what locks the
    // scene's volume row. The colour and opacity rows are locked for another reason, the use of
    // the project's colour.
    p->SetChannels(0);
    Build();
    EXPECT_TRUE(G().backgroundColor->GetReadOnly());
    EXPECT_TRUE(G().opacity->GetReadOnly());
    EXPECT_TRUE(G().audioVolume->GetReadOnly());
    dynamic_cast<IGridBoolItem*>(G().useParentColor.Get())->SetBool(false);
    SNotify(G().useParentColor);
    EXPECT_FALSE(s->GetUseParentColor());
    EXPECT_FALSE(G().backgroundColor->GetReadOnly());
    EXPECT_FALSE(G().opacity->GetReadOnly());
    dynamic_cast<IGridNumberItem*>(G().opacity.Get())->SetNumber(40);
    SNotify(G().opacity);
    // The number in the opacity row is stored as it stands, without being inverted or scaled.
    EXPECT_EQ(s->GetTransparentLevel(), 40);
}

class TemplatesOnPorts : public CPropertyPagePortsUi {
public:
    // This one answer brings the template rows into the page; the other requests keep the
    // behaviour of the program's ports.
    bool ShowTemplatesProperties() override { return true; }
};

TEST_F(ScenePageTest, TemplateItemsAndAnUnreadableThumbnail) {
    TemplatesOnPorts templates;
    // The ports are replaced before the build because the rows are chosen while the page is being
    // built.
    project::SetPropertyPagePorts(&templates);
    Build();
    ASSERT_TRUE(G().templateType);
    ASSERT_TRUE(G().templateThumbnail);
    EXPECT_FALSE(G().templateLink);
    // With a password the template items stay away.
    p->SetPassword(project::HashProjectPassword("pw"));
    // A password alone removes the template rows at the next build, even though the ports still
    // allow them. It is cleared again below so that the thumbnail row can be tested.
    Build();
    EXPECT_FALSE(G().templateType);
    p->SetPassword({});
    Build();
    // A browse that picks an unreadable file: 24001 with its path, the old value stays.
    const std::filesystem::path bad =
        std::filesystem::temp_directory_path() / ("pp_bad_" + std::to_string(::getpid()) + ".png");
    // The name ends in .png but the content is plain text, so the failure comes from reading the
    // picture. The temporary stream closes at the end of the statement, so the file is complete
    // before it is picked.
    std::ofstream(bad) << "not a picture";
    wk::ModalAnswers::Get().QueueFile({bad.string()});
    SNotify(G().templateThumbnail, 1002);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(bad.string()), std::string::npos);
    EXPECT_EQ(s->GetTemplateThumbnail(), -1);
    std::filesystem::remove(bad);
}

} // namespace
} // namespace qc::ui::test

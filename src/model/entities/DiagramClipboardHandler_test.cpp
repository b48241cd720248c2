/*
 * Runs the clipboard handler through copying and pasting, with a recording clipboard standing in
 * for the system one. Entities go in through Copy, CopyEntity or CopyAppend; the tests then look
 * at the handler's copies, at the data that reached the clipboard, or at what a paste left in a
 * container. The handler is never handed the clipboard: it finds the one set through
 * SetSystemClipboard, so an InstalledClipboard must live as long as the test needs it. Content of
 * other programs is imitated by filling the recording clipboard's data, files and bitmap directly.
 */
#include "model/entities/DiagramClipboardHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/SystemClipboardTestDoubles.h"

namespace {

using Ref = MyMem::TRefPtr<CDiagramEntity>;

// The rectangle starts at the origin and measures 10 by 10, so a paste offset can be read straight
// off the pasted rectangle.
Ref MakeEntity(const std::string& type, const std::string& title) {
    Ref e = Ref::Attach(new CDiagramEntity);
    e->SetType(type);
    e->SetTitle(title);
    e->SetRect(0, 0, 10, 10);
    return e;
}

// A container that orders copies by keys given per title.
class OrderedContainer : public CDiagramEntityContainer {
public:
    std::map<std::string, ClipboardOrder> keys;
    // Overrides the lookup the handler sorts by, so the order in a test depends on the map alone
    // and not on real layers or times.
    ClipboardOrder GetClipboardOrder(const CDiagramEntity* entity,
                                     const std::vector<CDiagramEntity*>&) const override {
        const auto it = keys.find(entity->GetTitle());
        return it == keys.end() ? ClipboardOrder{} : it->second;
    }
};

// Installs a recording clipboard for one test and removes it again.
struct InstalledClipboard {
    // Shared with the installed slot, so a test can inspect and alter the clipboard while the
    // handler uses it.
    std::shared_ptr<CRecordingClipboard> clipboard = std::make_shared<CRecordingClipboard>();
    InstalledClipboard() { SetSystemClipboard(clipboard); }
    ~InstalledClipboard() { SetSystemClipboard(nullptr); }
    // The name is spelled out instead of taken from kObjectFormatName, so changing that constant
    // makes the text checks fail.
    UINT Format() { return clipboard->RegisterFormat("ZarnikQuillcut"); }
    std::string Text(UINT format) {
        const auto it = clipboard->data.find(format);
        if (it == clipboard->data.end())
            return "<none>";
        const std::u16string w = ClipboardBytesToString(it->second);
        return std::string(w.begin(), w.end());
    }
};

// Every title is followed by a space, which is why the expected strings end in one.
std::string Titles(const std::vector<CDiagramEntity*>& entities) {
    std::string s;
    for (const CDiagramEntity* e : entities)
        s += e->GetTitle() + " ";
    return s;
}

} // namespace

TEST(DiagramClipboardHandler, CopyWritesTypeAndNameUnderTheObjectFormatAndAsText) {
    InstalledClipboard installed;
    // A leftover from an earlier owner; it has to be gone after the copy.
    installed.clipboard->data[IClipboard::kBitmap] = "old";
    Ref text = MakeEntity("Text", "Title"), image = MakeEntity("Image", "Logo");
    CDiagramClipboardHandler handler;
    handler.Copy(nullptr, {text.Get(), nullptr, image.Get()});
    // Three pointers were given, but the null one is dropped and leaves no gap in the text either.
    EXPECT_EQ(handler.GetData().size(), 2u);
    EXPECT_EQ(installed.Text(installed.Format()), "Text: Title; Image: Logo");
    EXPECT_EQ(installed.Text(IClipboard::kUnicodeText), "Text: Title; Image: Logo");
    EXPECT_EQ(installed.clipboard->data.count(IClipboard::kBitmap), 0u) << "emptied first";
    EXPECT_FALSE(installed.clipboard->open) << "closed again";

    // A single copy replaces the two earlier ones, in the handler as well as on the clipboard.
    handler.CopyEntity(image.Get(), 0);
    EXPECT_EQ(installed.Text(installed.Format()), "Image: Logo");
    EXPECT_EQ(handler.GetData().size(), 1u);
}

TEST(DiagramClipboardHandler, WithoutTheSystemClipboardOnlyTheCopiesAreKept) {
    Ref e = MakeEntity("Text", "Title");
    {
        InstalledClipboard installed;
        // A clipboard that cannot be opened must not cost the user the copy: the entities are
        // still kept and can be pasted, only the clipboard stays untouched.
        installed.clipboard->refuseOpen = true;
        CDiagramClipboardHandler handler;
        handler.Copy(nullptr, {e.Get()});
        EXPECT_EQ(handler.GetData().size(), 1u);
        EXPECT_TRUE(installed.clipboard->data.empty());
        EXPECT_TRUE(handler.IsPasteAvailable());
    }
    {
        InstalledClipboard installed;
        CDiagramClipboardHandler handler;
        handler.SetUseSystemClipboard(false);
        handler.Copy(nullptr, {e.Get()});
        EXPECT_TRUE(installed.clipboard->data.empty());
    }
    // Both scopes above have ended and taken their clipboards with them.
    CDiagramClipboardHandler handler; // no clipboard installed: format id 0
    EXPECT_EQ(CDiagramClipboardHandler::GetObjectFormat(), 0u);
    EXPECT_FALSE(handler.IsPasteAvailable());
    handler.Copy(nullptr, {e.Get()});
    EXPECT_TRUE(handler.IsPasteAvailable());
}

TEST(DiagramClipboardHandler, CopiesAreOrderedByLayerThenStartThenGivenOrder) {
    OrderedContainer container;
    // Layer 1 holds b (300), c (100) and e (100). c and e tie and keep their given order, so the
    // layer yields c e b; layer 2 follows with d (50) and a (100).
    container.keys = {
        {"a", {2, 100}}, {"b", {1, 300}}, {"c", {1, 100}}, {"d", {2, 50}}, {"e", {1, 100}}};
    std::vector<Ref> refs;
    std::vector<CDiagramEntity*> given;
    for (const char* t : {"a", "b", "c", "d", "e"}) {
        refs.push_back(MakeEntity("Video", t));
        given.push_back(refs.back().Get());
    }
    CDiagramClipboardHandler handler;
    EXPECT_EQ(Titles(handler.OrderForClipboard(&container, given)), "c e b d a ");
    handler.Copy(&container, given);
    EXPECT_EQ(Titles(handler.GetData()), "c e b d a ");
    // Appending an entity that is already among the copies adds a second copy; nothing is merged.
    handler.CopyAppend(&container, {refs[0].Get()});
    EXPECT_EQ(Titles(handler.GetData()), "c e b d a a ");
}

TEST(DiagramClipboardHandler, FilesMatchTheFiltersByExtensionFollowedBySeparator) {
    // "*.*" is compared as plain text like the other patterns, so it does not let every file
    // through: notes.txt stays unmatched.
    const std::vector<std::string> filters = {
        "All Video Files|*.avi;*.mp4;*.mkv|All Files (*.*)|*.*||", "LUT files|*.cube"};
    struct Case {
        const char* path;
        bool match;
    };
    // "*.mp" does occur inside "*.mp4", but a "4" follows it instead of a separator, so clip.mp
    // fails. "*.cube" matches at the very end of its filter. In "/v.mp4/noext" the dot belongs to
    // a directory and gives no extension.
    const Case cases[] = {{"/v/clip.MP4", true}, {"/v/a.mkv", true},     {"/n/notes.txt", false},
                          {"/v/.mp4x", false},   {"/v/clip.mp", false},  {"/l/look.CUBE", true},
                          {"/v/noext", false},   {"/v.mp4/noext", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CDiagramClipboardHandler::FileMatchesFilters(c.path, filters), c.match) << c.path;
}

TEST(DiagramClipboardHandler, PasteIsAvailableFromTheSystemClipboard) {
    InstalledClipboard installed;
    auto& cb = *installed.clipboard;
    CDiagramClipboardHandler handler;
    handler.SetFileFilters({"Video|*.mp4;*.mkv|"});
    EXPECT_FALSE(handler.IsPasteAvailable());
    cb.files = {"/tmp/notes.txt", "/tmp/x.mp4x"};
    EXPECT_FALSE(handler.IsPasteAvailable());
    // One matching file is enough, even beside others that no filter names.
    cb.files.push_back("/tmp/clip.MP4");
    EXPECT_TRUE(handler.IsPasteAvailable());
    cb.files.clear();
    // Two UTF-16 units and a terminator. The length is passed because the zero bytes would
    // otherwise end the string early.
    cb.data[IClipboard::kUnicodeText] = std::string("h\0i\0\0\0", 6);
    EXPECT_TRUE(handler.IsPasteAvailable());
    // Our own format without copies (written by another process): nothing to paste.
    cb.data[installed.Format()] = std::string("T\0\0\0", 4);
    EXPECT_FALSE(handler.IsPasteAvailable());
    // This also removes our own format, which would hide the bitmap just as it hid the text.
    cb.data.clear();
    cb.data[IClipboard::kBitmap] = "dib";
    EXPECT_TRUE(handler.IsPasteAvailable());
    EXPECT_FALSE(cb.open);
}

TEST(DiagramClipboardHandler, EachPasteGetsNewGroupAndLinkNumbersAndUnlockedObjects) {
    CDiagramEntityContainer container;
    Ref a = MakeEntity("Text", "a"), b = MakeEntity("Text", "b"), c = MakeEntity("Text", "c");
    // a and b form a group, b alone has a link, and c has neither, so both the renumbering and the
    // untouched zeros can be seen.
    a->SetGroup(7);
    b->SetGroup(7);
    b->SetLink(3);
    a->SetUserLock(1);
    CDiagramClipboardHandler handler;
    handler.SetSelectPasted(false);
    handler.Copy(nullptr, {a.Get(), b.Get(), c.Get()});
    handler.Paste(&container, std::nullopt);
    // The offset moves a from 0,0,10,10 to 50,20,60,30.
    handler.Paste(&container, CPointD{50, 20});
    ASSERT_EQ(container.GetSize(), 6);
    // Pastes append in copy order: a, b, c of the first paste at 0 to 2, those of the second at 3
    // to 5.
    const CDiagramEntity* first[3] = {container.GetAt(0), container.GetAt(1), container.GetAt(2)};
    const CDiagramEntity* second[3] = {container.GetAt(3), container.GetAt(4), container.GetAt(5)};
    EXPECT_EQ(first[0]->GetGroup(), first[1]->GetGroup());
    EXPECT_EQ(second[0]->GetGroup(), second[1]->GetGroup());
    EXPECT_NE(first[0]->GetGroup(), second[0]->GetGroup());
    EXPECT_NE(first[0]->GetGroup(), 7);
    EXPECT_NE(first[0]->GetGroup(), 0);
    EXPECT_NE(first[1]->GetLink(), second[1]->GetLink());
    EXPECT_NE(first[1]->GetLink(), 0);
    EXPECT_EQ(first[2]->GetGroup(), 0);
    EXPECT_EQ(first[0]->GetLink(), 0);
    EXPECT_EQ(first[0]->GetUserLock(), 0);
    EXPECT_FALSE(first[0]->IsSelected());
    EXPECT_EQ(second[0]->GetRectF(), (CRectD{50, 20, 60, 30}));
    EXPECT_EQ(a->GetGroup(), 7) << "the copied object keeps its number";
}

namespace {

// A container that records what a paste hands it of another program's content.
class ForeignContainer : public CDiagramEntityContainer {
public:
    // The overrides only record and add no entity, so any growth of the container must come from
    // pasted copies.
    std::vector<std::string> calls;
    void PasteFiles(const std::vector<std::string>& paths, std::optional<CPointD> target) override {
        std::string s = "files";
        for (const std::string& p : paths)
            s += " " + p;
        if (target)
            s += " at " + std::to_string(int(target->x)) + "," + std::to_string(int(target->y));
        calls.push_back(s);
    }
    void PasteBitmap(const ClipboardBitmap& bitmap, bool select) override {
        calls.push_back("bitmap " + std::to_string(bitmap.width) + "x" +
                        std::to_string(bitmap.height) + (select ? " selected" : ""));
    }
    void PasteText(bool select) override {
        calls.push_back(std::string("text") + (select ? " selected" : ""));
    }
};

} // namespace

TEST(DiagramClipboardHandler, PasteTakesFilesPicturesAndTextOfOtherProgramsUnlessOurFormatIsOn) {
    InstalledClipboard installed;
    auto& cb = *installed.clipboard;
    Ref e = MakeEntity("Text", "Title");
    CDiagramClipboardHandler handler;
    handler.CopyEntity(e.Get(), 0); // our format and its text on the clipboard
    ForeignContainer container;

    // Our own format wins over the text beside it: the copies are pasted.
    handler.Paste(&container, std::nullopt);
    EXPECT_EQ(container.GetSize(), 1);
    EXPECT_TRUE(container.calls.empty());
    EXPECT_FALSE(cb.open);

    struct Case {
        const char* name;
        std::function<void()> put;
        std::string call;
    };
    // 3 x 2 pixels at 4 bytes each make the 24 bytes.
    ClipboardBitmap small{3, 2, std::vector<std::uint8_t>(24, 0x40)};
    // The first case offers files and a picture together, and the files win. The empty text is a
    // lone terminator. Each lambda fills the clipboard only when the loop calls it.
    const Case cases[] = {
        {"files first",
         [&] {
             cb.files = {"/m/a.mkv", "/m/b.mp4"};
             cb.bitmap = small;
         },
         "files /m/a.mkv /m/b.mp4 at 5,6"},
        {"bitmap", [&] { cb.bitmap = small; }, "bitmap 3x2 selected"},
        {"text", [&] { cb.data[IClipboard::kUnicodeText] = std::string("h\0i\0\0\0", 6); },
         "text selected"},
        {"empty text makes nothing", [&] { cb.data[IClipboard::kUnicodeText] = std::string(2, 0); },
         ""},
        {"a picture above the ceiling is refused",
         [&] {
             cb.bitmap = ClipboardBitmap{16384, 16384, {}};
         },
         ""},
    };
    for (const Case& c : cases) {
        cb.data.clear();
        cb.files.clear();
        cb.bitmap = {};
        c.put();
        container.calls.clear();
        // The handler still holds the copy of "Title", so falling back to the copies would show as
        // growth, also where the foreign content yields nothing.
        const int before = container.GetSize();
        handler.Paste(&container, CPointD{5, 6});
        EXPECT_EQ(container.calls.empty() ? std::string() : container.calls[0], c.call) << c.name;
        EXPECT_EQ(container.GetSize(), before) << c.name << ": no copies pasted";
        EXPECT_FALSE(cb.open) << c.name;
    }
    // Nothing of another program on it: the copies.
    cb.data.clear();
    cb.files.clear();
    cb.bitmap = {};
    const int before = container.GetSize();
    // An empty clipboard does not invalidate the copies, although our format is gone from it.
    handler.Paste(&container, std::nullopt);
    EXPECT_EQ(container.GetSize(), before + 1);
    // Without the system clipboard other programs' content is never read.
    cb.files = {"/m/a.mkv"};
    handler.SetUseSystemClipboard(false);
    container.calls.clear();
    handler.Paste(&container, std::nullopt);
    EXPECT_TRUE(container.calls.empty());
    EXPECT_EQ(container.GetSize(), before + 2);
}

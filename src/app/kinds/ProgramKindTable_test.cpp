// The program's kind table as its classes' registrations fill it: its keys, names, lookups,
// colour groups and documents, and the listing of the developer tool.

#include "base/objectkinds/ObjectKinds.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/KindsCommand.h"
#include "model/objectbase/ObjectFactory.h"
#include "platform/media/core/PropertyBag.h"

using namespace qc::base;

namespace {

// Every kind the program has, as its start-up registers them.
class ObjectKindsTest : public ::testing::Test {
protected:
    // When several tests run in one process this registers the kinds again before each of them, so
    // the fixed count of 166 below also shows that a repeated registration adds no second entry.
    void SetUp() override { qc::app::RegisterProgramKinds(); }
};

// A string table with a few texts of a non-default language.
struct Strings : IStringGetter {
    // Finds nothing by key, so a keyed name in these tests can come only from what SetStringByKey
    // was given.
    bool GetKeyString(const std::string&, std::string&) override { return false; }
    int GetString(std::uint32_t id, std::string& text) override {
        if (id == 26309)
            text = "Texte";
        else if (id == 26559)
            text = "Flamme";
        else
            return 0;
        // The result is the text's length, and 0 stands for an unknown id: "Texte" gives 5.
        return int(text.size());
    }
};

// Walks the whole table once and relies on set insertion, whose second member is false for a value
// already there. The table is shared by the process, so the tests that change colours put them
// back for the ones that follow.
TEST_F(ObjectKindsTest, TableKeysAreUnique) {
    EXPECT_EQ(GetObjectKindCount(), 166);
    std::set<std::int32_t> ids, commands;
    for (const ObjectKindInfo* k : GetObjectKinds()) {
        EXPECT_TRUE(ids.insert(k->ClassID).second) << k->ClassID;
        // Command 0 means that a kind has no command. Many kinds may share it, so it is kept out
        // of the uniqueness check.
        if (k->CommandID) {
            EXPECT_TRUE(commands.insert(k->CommandID).second) << k->CommandID;
        }
        // The test that installs timeline images stands further down, so in the default order this
        // one sees the table before it.
        EXPECT_EQ(k->TimelineImage, -1);
        EXPECT_EQ(k->Color1, k->DefaultColor1);
        // A kind without a second colour still fills both defaults, with the same value, so code
        // that reads the pair needs no special case.
        if (!k->HasSecondColor) {
            EXPECT_EQ(k->DefaultColor1, k->DefaultColor2) << k->ClassID;
        }
    }
}

TEST_F(ObjectKindsTest, DisplayNames) {
    Strings strings;
    auto& lm = CLanguageManager::Instance();
    // The language manager is given the address of a local object. It has to be detached before
    // the test returns, which the last line does.
    lm.SetStringSource(&strings);
    SetObjectKindLanguage(0);
    EXPECT_EQ(GetClassDisplayName(36, true), "Text"); // default language: the internal name
    SetObjectKindLanguage(2);
    EXPECT_EQ(GetClassDisplayName(36, false), "Text");
    EXPECT_EQ(GetClassDisplayName(36, true), "Texte");
    EXPECT_EQ(GetClassDisplayName(1601, false), "Fire");
    EXPECT_EQ(GetClassDisplayName(1601, true), "Flamme");
    // Shows the order of sources for a translated name: with neither a text nor a key found the
    // internal name is used, and once the key has a text that text wins.
    EXPECT_EQ(GetClassDisplayName(4003, true), "TextScroll"); // key missing: the name
    lm.SetStringByKey("Objects.TextScroll", "Lauftext");
    EXPECT_EQ(GetClassDisplayName(4003, true), "Lauftext");
    // Id 30 has an entry in the table and 9999 has none, yet both give an empty string, so an
    // empty name does not prove that a kind is unknown.
    EXPECT_EQ(GetClassDisplayName(30, false), "");
    EXPECT_EQ(GetClassDisplayName(9999, true), "");
    SetObjectKindLanguage(0);
    lm.SetStringSource(nullptr);
}

TEST_F(ObjectKindsTest, LookupsAndFallBacks) {
    const ObjectKindInfo* chart = FindObjectKindByCommand(35300);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->ClassID, 3000);
    // Kinds without a command store 0, as 1403 does below, so a search for 0 must give null and
    // not the first of them.
    EXPECT_EQ(FindObjectKindByCommand(0), nullptr);
    EXPECT_EQ(FindObjectKindByCommand(12345), nullptr);
    EXPECT_EQ(FindObjectKind(1405)->CommandID, 35028);
    EXPECT_EQ(FindObjectKind(1403)->CommandID, 0);
    EXPECT_EQ(GetObjectKindIcon(3001), 9);
    EXPECT_EQ(GetObjectKindIcon(9999), -1);
    EXPECT_EQ(GetObjectKindTimelineImage(9999), -1);
    EXPECT_FALSE(FindObjectKindColors(9999).found);
    // An unknown id has no colours of its own. It gets one of these five, used for both halves of
    // the pair.
    const std::set<std::uint32_t> fallback = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA};
    std::srand(7);
    for (int i = 0; i < 20; ++i) {
        const auto [c1, c2] = GetObjectTimelineColors(9999);
        EXPECT_EQ(c1, c2);
        EXPECT_TRUE(fallback.count(c1));
    }
    // These two kinds have a second colour that differs from the first, so a lookup that swapped
    // or repeated the colours would show here.
    for (std::int32_t id : {101, 1003}) {
        const KindColors c = FindObjectKindColors(id);
        EXPECT_TRUE(c.found);
        EXPECT_EQ(c.color1, 0x5F5F9Fu);
        EXPECT_EQ(c.color2, 0x0FC8FFu);
    }
    // The flag marks a second colour, not a difference between the values: kind 32 has it although
    // the listing shows 0xC0ABD8 twice.
    EXPECT_TRUE(FindObjectKind(32)->HasSecondColor);
    EXPECT_EQ(PathObjectKindIds(), (std::vector<std::int32_t>{13, 41}));
    EXPECT_EQ(TextObjectKindIds(), (std::vector<std::int32_t>{36, 38, 44}));
}

TEST_F(ObjectKindsTest, ColourGroupsFollowTheBits) {
    const std::uint32_t groups[] = {
        kKindObject,      kKindMovement,    kKindTextEffect,   kKindVideoAdjustment,
        kKindVideoFilter, kKindTransform,   kKindTransparency, kKindSpecialVideo,
        kKind360And3D,    kKindNature,      kKindTransition,   kKindAudioAmplitude,
        kKindAudioDelay,  kKindAudioFilter, kKindAudioTime,    kKindSpecialAudio};
    // A kind is in a group when it has the group's bit and its top bit is clear. Base has the
    // flags 0x80000001, which is negative as a signed number, so its low bit puts it in no group.
    for (const ObjectKindInfo* k : GetObjectKinds())
        for (std::uint32_t g : groups)
            EXPECT_EQ(IsInColorGroup(*k, g),
                      (k->CategoryFlags & g) && std::int32_t(k->CategoryFlags) >= 0)
                << k->ClassID;
    for (std::int32_t id : {1504, 30, 0, 1000, 1001})
        for (std::uint32_t g : groups)
            EXPECT_FALSE(IsInColorGroup(*FindObjectKind(id), g)) << id;
    EXPECT_TRUE(IsInColorGroup(*FindObjectKind(1505), kKindTransition));
}

// Sends one changed colour through a file and back, first into the defaults and then into the
// current colours. FindObjectKind returns a pointer into the live table, so each step shows in the
// same entry.
TEST_F(ObjectKindsTest, ColoursTravelThroughDocumentsAndReset) {
    ObjectKindInfo* video = FindObjectKind(33);
    video->Color1 = video->Color2 = 0x123456;
    const std::string path = (qc::test::TestRoot() / "colors.xml").string();
    ASSERT_TRUE(SaveColorsToXML(path));
    ResetObjectKindColors();
    EXPECT_EQ(video->Color1, 0xE4A88Au);

    auto doc = media::CreatePropertyBag();
    ASSERT_GE(doc->LoadFromFile(path), 0);
    EXPECT_EQ(doc->GetRootName(), "Colors");
    EXPECT_EQ(doc->GetCount("Color"), 166);
    // Adds an entry for an id that the table does not have, to show that one foreign entry does
    // not make the whole document fail.
    media::Ref<media::IPropertyBag> unknown;
    ASSERT_GE(doc->AddChild("Color", -1, media::kChildElementList, unknown), 0);
    unknown->PutInt("ClassID", 0, 9999); // skipped
    unknown->PutUInt("Color1", 0, 1);
    ASSERT_GE(doc->SaveToFile(path), 0);

    // With true the file fills the defaults and leaves the current colours alone, so Color1 still
    // has the value of the reset. With false, below, it fills the current colours.
    ASSERT_TRUE(LoadColorsFromXML(path, true));
    EXPECT_EQ(video->DefaultColor1, 0x123456u);
    EXPECT_EQ(video->Color1, 0xE4A88Au);
    ASSERT_TRUE(LoadColorsFromXML(path, false));
    EXPECT_EQ(video->Color2, 0x123456u);
    EXPECT_FALSE(LoadColorsFromXML(path + ".missing", false));
    // The load above changed the defaults themselves, so a reset alone would bring back 0x123456.
    // The defaults are restored first and then copied to the current colours for the tests that
    // follow.
    video->DefaultColor1 = video->DefaultColor2 = 0xE4A88A;
    ResetObjectKindColors();
}

TEST_F(ObjectKindsTest, TimelineImagesAreSharedByIcon) {
    // The callback turns an icon number into an image number. Kinds 20 and 36 both have icon 17
    // and so share 1000 + 17 = 1017, while icon -1 must stay -1 and not become 999.
    SetObjectKindTimelineImages([](std::int32_t icon) { return 1000 + icon; });
    EXPECT_EQ(GetObjectKindTimelineImage(20), 1017);
    EXPECT_EQ(GetObjectKindTimelineImage(36), 1017);
    EXPECT_EQ(GetObjectKindTimelineImage(0), -1); // no icon
}

TEST_F(ObjectKindsTest, CsvListingHasEveryKindOnceWithItsFields) {
    std::ostringstream out, err;
    ASSERT_EQ(RunKindsCommand({"--csv"}, out, err), 0);
    std::istringstream lines(out.str());
    std::set<std::string> rows;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        rows.insert(line);
    // The count finds missing or extra lines, a heading included, and the set finds repeated ones.
    // Both must be 166.
    EXPECT_EQ(count, 166);
    EXPECT_EQ(rows.size(), 166u);
    for (const char* row : {"0,0x80000001,0,26199,Base,-1,0,0xFFFFFF,0xFFFFFF",
                            "101,0x1,0,28499,ShapePoint,30,1,0x5F5F9F,0x0FC8FF",
                            "32,0x1,0,26259,Audio,24,1,0xC0ABD8,0xC0ABD8",
                            "1308,0x200A,35068,28719,360To2D,59,0,0x8C9786,0x8C9786"})
        EXPECT_TRUE(rows.count(row)) << row;
    // Without an argument the command fails and must leave the normal output empty, so that a
    // caller does not take an error for a listing.
    std::ostringstream none;
    EXPECT_NE(RunKindsCommand({}, none, err), 0);
    EXPECT_TRUE(none.str().empty());
}

TEST_F(ObjectKindsTest, KindGroupByClassId) {
    EXPECT_EQ(qc::base::GetObjectKindGroupById(-1), -1);
    EXPECT_EQ(qc::base::GetObjectKindGroupById(3), -1);
    const auto* effect = qc::base::FindObjectKind(1000);
    ASSERT_NE(effect, nullptr);
    // The group is the whole flag word as a signed number, not a single bit, and -1 stands for an
    // id without a kind.
    EXPECT_EQ(qc::base::GetObjectKindGroupById(1000), std::int32_t(effect->CategoryFlags));
}

// Each class declares its kind beside it: a kind with no class behind it, a class registered
// without its kind (unless it says the table leaves it out), two kinds in one place of the table
// or a class whose kind names another fail here.
TEST_F(ObjectKindsTest, EveryKindHasItsClassAndEveryClassItsKind) {
    // Checks in both directions: first from each kind to its class, then from each declaration to
    // its kind. Either loop alone would miss entries that exist on one side only.
    const CObjectFactory& factory = CObjectFactory::Instance();
    for (const ObjectKindInfo* k : GetObjectKinds()) {
        if (IsClasslessObjectKind(k->ClassID))
            continue;
        // Asserts here because the declaration is read through the pointer on the next lines.
        const ObjectClass* declaration = factory.FindDeclaration(k->ClassID);
        ASSERT_NE(declaration, nullptr) << k->ClassID << " " << k->Name;
        EXPECT_FALSE(declaration->noKind) << declaration->name;
        EXPECT_STREQ(declaration->kind.name, k->Name) << declaration->name;
        // Abstract bases are declared, every other class makes objects.
        if (!factory.IsRegistered(k->ClassID)) {
            EXPECT_EQ(int(k->CategoryFlags & kKindNoColorGroup), int(kKindNoColorGroup)) << k->Name;
        }
    }
    std::set<std::int32_t> places;
    for (const ObjectClass* declaration : factory.Declarations()) {
        const ObjectKindInfo* k = FindObjectKind(declaration->id);
        if (declaration->noKind) {
            EXPECT_EQ(k, nullptr) << declaration->name;
            continue;
        }
        ASSERT_NE(k, nullptr) << declaration->name << ": a class without its kind";
        // The place is the order number in the declaration. Declarations marked noKind have left
        // the loop by now, so their numbers cannot collide with real ones.
        EXPECT_TRUE(places.insert(declaration->kind.order).second)
            << declaration->name << " takes place " << declaration->kind.order;
    }
}

// The add-effect menus are resources: every command in them adds a registered effect of the
// menu's kind (or is one of the menu's own commands), and every registered effect of that kind
// with a command is in its menu, but for the few the menus leave out.
TEST_F(ObjectKindsTest, EffectMenusListTheRegisteredEffects) {
    struct Menu {
        const char* resource;
        std::uint32_t kindBit;
        std::set<std::string> ownCommands; // captions of commands that add no effect
        std::set<std::string> leftOut;     // class names of effects the menu does not list
    };
    const Menu menus[] = {
        {"22071", kKindVideoEffect, {"Quick styles"}, {"CColorQuantizationEffect", "CSwingEffect"}},
        {"22072", kKindAudioEffect, {"Normalize audio..."}, {"CEchoEffect"}},
    };
    const CObjectFactory& factory = CObjectFactory::Instance();
    for (const Menu& menu : menus) {
        // Read from the source tree, not from built resources. A file that cannot be opened gives
        // an empty text, which the assertion below reports.
        std::ifstream in(qc::test::SourceDir() / "resources" / "MENU" / menu.resource);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(text.empty()) << menu.resource;
        std::set<std::int32_t> listed;
        // The first group is the command and the second the caption. The pattern itself contains a
        // bracket followed by a quote, which would end a plain raw string early, hence the "re"
        // delimiter.
        const std::regex item(R"re(<Item Id="(\d+)" Text="([^"]*)")re");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), item);
             it != std::sregex_iterator(); ++it) {
            const std::int32_t command = std::stoi((*it)[1]);
            // Recorded before the menu's own commands are skipped, so the set holds what the menu
            // shows and not just its effects.
            listed.insert(command);
            if (menu.ownCommands.count((*it)[2]))
                continue;
            const ObjectKindInfo* k = FindObjectKindByCommand(command);
            ASSERT_NE(k, nullptr) << menu.resource << ": " << (*it)[2] << " adds nothing";
            EXPECT_TRUE(k->CategoryFlags & menu.kindBit) << menu.resource << ": " << k->Name;
            EXPECT_TRUE(factory.IsRegistered(k->ClassID)) << k->Name;
        }
        // The other direction: an effect with a command and the menu's bit has to be listed.
        // Exceptions go by class name here, while the menu's own commands above go by caption.
        for (const ObjectClass* declaration : factory.Declarations()) {
            if (!declaration->noKind && declaration->kind.command &&
                (declaration->kind.flags & menu.kindBit) &&
                !menu.leftOut.count(declaration->name)) {
                EXPECT_TRUE(listed.count(declaration->kind.command))
                    << menu.resource << " lacks " << declaration->name;
            }
        }
    }
}

} // namespace

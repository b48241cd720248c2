/*
 * Exercises CDiagramEntity through its public calls: rectangles under size limits and freezing,
 * hit testing, selection, copying, the text form, drawing, and saving and loading through keyed
 * storage. Entities start with a reference count of one and are either attached to a Ref or passed
 * to a container, after which the test does not release them. Small fakes stand in for the
 * container, editor, settings, menu and property window, and record calls or supply fixed answers.
 * Services installed through global setters are set back to null within the same test, or they
 * would leak into later ones. Storage tests close the writer in an inner block before a reader
 * opens the same path.
 */
#include "model/entities/DiagramEntity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "model/entities/DiagramEntityContainer.h"
#include "platform/gfx/Canvas.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using Ref = MyMem::TRefPtr<CDiagramEntity>;

// The caller takes over the one reference. The rectangle goes through SetRect with the default
// minimum of 1 by 1, so an empty or reversed one would not be kept as given: 10 to 5 would come
// out as 10 to 11.
CDiagramEntity* MakeEntity(double l, double t, double r, double b, int group = 0) {
    auto* e = new CDiagramEntity;
    e->SetRect(l, t, r, b);
    e->SetGroup(group);
    return e;
}

// Records the selection hooks the entities call.
class RecordingContainer : public CDiagramEntityContainer {
public:
    // Neither override calls the base class, so a test with this container sees just the recorded
    // event and none of the base hook's work.
    void OnEntitySelected(CDiagramEntity* e) override { events.push_back({e, 1}); }
    void OnEntityUnselected(CDiagramEntity* e, int) override { events.push_back({e, 0}); }
    // In call order; the number is 1 for selected and 0 for unselected.
    std::vector<std::pair<CDiagramEntity*, int>> events;
};

// An entity that may rotate (as scene objects do).
class RotatableEntity : public CDiagramEntity {
public:
    // Without this the ring around a marker gives no rotation code, as the plain entity in
    // HitCodes shows.
    bool CanRotate() const override { return true; }
};

class SmallObject : public CDiagramEntity {
public:
    // Answers yes to a mask that contains 2, which makes GetSelectionMarkerRect shrink the markers
    // on a small rectangle.
    bool HasKindFlags(std::uint64_t bits) const override { return (bits & 2) != 0; }
};

void ExpectRect(const CDiagramEntity& e, CRectD expected) {
    EXPECT_EQ(e.GetRectF(), expected) << e.GetString();
}

TEST(DiagramEntity, NewEntityDefaults) {
    Ref e = Ref::Attach(new CDiagramEntity);
    // Attach adopts the reference that new created; adding another would give 2 here and leak the
    // entity.
    EXPECT_EQ(e->GetRefCount(), 1);
    EXPECT_EQ(e->GetType(), "basic");
    EXPECT_EQ(e->GetTitle(), "");
    EXPECT_EQ(e->GetName(), "");
    EXPECT_EQ(e->GetGroup(), 0);
    EXPECT_EQ(e->GetLink(), 0);
    ExpectRect(*e, {0, 0, 0, 0});
    EXPECT_EQ(e->GetMinimumSize(), (SIZE{1, 1}));
    // -1 stands for no upper limit on that axis.
    EXPECT_EQ(e->GetMaximumSize(), (SIZE{-1, -1}));
    EXPECT_TRUE(e->IsVisible());
    EXPECT_EQ(e->GetUserLock(), 0);
    EXPECT_EQ(e->GetSystemLock(), 0);
    EXPECT_FALSE(e->IsSelected());
    EXPECT_FALSE(e->IsPositionFrozen());
    EXPECT_TRUE(e->IsGridSnapping());
    EXPECT_EQ(e->GetParent(), nullptr);
    // Without a container there is no position to report, so the answer is -1.
    EXPECT_EQ(e->GetZOrder(), -1);
    EXPECT_TRUE(e->IsKindOf("CDiagramEntity"));
    EXPECT_FALSE(e->IsKindOf("CBaseObject"));
}

// Left and top stay where they are; a limit moves right or bottom.
TEST(DiagramEntity, SetRectAppliesSizeLimits) {
    struct Case {
        SIZE minimum, maximum;
        CRectD in, out;
    };
    // Both axes are limited separately. In the fourth case the width 5 is raised to 20, while the
    // height 100 is cut to 40. In the last one 0.9 and 2.5 truncate to 0 and 2, so the width
    // counts as 2 and meets the minimum, although the real width is 1.6.
    const Case cases[] = {
        {{1, 1}, {-1, -1}, {10, 10, 5, 5}, {10, 10, 11, 11}},
        {{1, 1}, {50, -1}, {0, 0, 80, 80}, {0, 0, 50, 80}},
        {{-1, -1}, {-1, -1}, {10, 10, 5, 5}, {10, 10, 5, 5}},
        {{20, 30}, {-1, 40}, {0, 0, 5, 100}, {0, 0, 20, 40}},
        // The width is taken from the truncated integer coordinates.
        {{2, 2}, {-1, -1}, {0.9, 0, 2.5, 2}, {0.9, 0, 2.5, 2}},
    };
    for (const Case& c : cases) {
        Ref e = Ref::Attach(new CDiagramEntity);
        // The limits must be in place first, because SetRect applies the ones it finds; otherwise
        // the default minimum of 1 by 1 would decide the result.
        e->SetConstraints(c.minimum, c.maximum);
        e->SetRect(c.in.left, c.in.top, c.in.right, c.in.bottom);
        ExpectRect(*e, c.out);
    }
}

TEST(DiagramEntity, FrozenPositionKeepsTheRectangleAndGivesNoMarkers) {
    const std::string path = (qc::test::TestRoot() / "e.stg").string();
    {
        // The stored rectangle differs from the frozen one, so a Load that ignored the freeze
        // would show up below.
        Ref other = Ref::Attach(MakeEntity(100, 100, 200, 200));
        auto w = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(other->Save(w));
    }
    Ref e = Ref::Attach(MakeEntity(0, 0, 100, 100));
    e->Select(1);
    e->SetPositionFrozen(1);
    e->SetRect(5, 5, 50, 50);
    e->MoveRect(3, 3);
    auto r = CStorageReader::OpenFileStorage(path, false);
    // A freeze is not a failure: Load and FromString still report success and just leave the
    // rectangle alone.
    EXPECT_TRUE(e->Load(r));
    EXPECT_TRUE(e->FromString("basic:7,7,70,70,t,n,0;"));
    ExpectRect(*e, {0, 0, 100, 100});
    EXPECT_EQ(e->GetTitle(), "t"); // the rest of the text form still applies

    // The corner would give HitTopLeft on an unfrozen entity. Here no markers are tested, so the
    // body answers. The point (100, 50) lies on the right edge, which does not belong to the body,
    // and so gives nothing at all.
    EXPECT_EQ(e->GetHitCode(POINT{0, 0}, nullptr), HitBody);
    EXPECT_EQ(e->GetHitCode(POINT{100, 50}, nullptr), HitNone);
    EXPECT_EQ(e->GetHitCode(POINT{-2, -2}, nullptr), HitNone);

    // Without normalising, the rectangle is stored directly and the freeze does not hold it back.
    // Code that relies on a frozen position must not take this path.
    e->SetRectFromRect(CRectD{1, 2, 3, 4}, false);
    ExpectRect(*e, {1, 2, 3, 4});
    e->SetRectFromRect(CRectD{9, 9, 1, 1}, true); // through SetRect: still frozen
    ExpectRect(*e, {1, 2, 3, 4});
}

TEST(DiagramEntity, SetRectFromRectWithoutNormalisingSkipsTheLimits) {
    Ref e = Ref::Attach(new CDiagramEntity);
    e->SetRectFromRect(CRectD{10, 10, 5, 5}, false);
    ExpectRect(*e, {10, 10, 5, 5});
    // Normalising swaps the edges before SetRect sees them, so the result is 5 to 10. SetRect
    // alone would have kept left at 10 and widened to 11.
    e->SetRectFromRect(CRectD{10, 10, 5, 5}, true);
    ExpectRect(*e, {5, 5, 10, 10});
    e->SetRectFromCRect(RECT{30, 40, 20, 10});
    ExpectRect(*e, {20, 10, 30, 40});
}

TEST(DiagramEntity, HitCodes) {
    // Markers are 10 px at the default settings and 96 dpi.
    Ref big = Ref::Attach(new RotatableEntity);
    // Markers are centred on the corners and edge midpoints, so the right one covers roughly 295
    // to 305 around (300, 150).
    big->SetRect(100, 100, 300, 200);
    struct Case {
        POINT p;
        bool selected;
        int code;
    };
    // For the top-left corner (100, 100) the marker reaches 5 px each way, the ring starts 8.5 px
    // out and ends 20 px out. So 96 hits the marker, 92 falls in the gap between marker and ring,
    // 85 is in the ring and 70 is beyond it. The gap gives HitNone here because it also lies
    // outside the body.
    const Case cases[] = {
        {{150, 150}, false, HitBody},
        {{300, 150}, false, HitRight}, // right edge: not the body, but marker 9
        {{250, 200}, false, HitNone},  // bottom edge away from markers
        {{99, 99}, false, HitTopLeft},
        {{200, 98}, false, HitTop},
        {{304, 150}, false, HitRight},
        {{101, 101}, false, HitTopLeft}, // a marker wins over the body
        {{96, 204}, false, HitBottomLeft},
        {{200, 204}, false, HitBottom},
        {{304, 204}, false, HitBottomRight},
        {{96, 150}, false, HitLeft},
        {{304, 96}, false, HitTopRight},
        // Rotation ring between 0.85 and 2 marker sizes, only when selected.
        {{85, 85}, false, HitNone},
        {{85, 85}, true, HitRotateTopLeft},
        {{96, 96}, true, HitTopLeft},
        {{70, 70}, true, HitNone},
        {{200, 85}, true, HitRotateTop},
        {{315, 85}, true, HitRotateTopRight},
        {{85, 215}, true, HitRotateBottomLeft},
        {{200, 215}, true, HitRotateBottom},
        {{315, 215}, true, HitRotateBottomRight},
        {{85, 150}, true, HitRotateLeft},
        {{315, 150}, true, HitRotateRight},
        // The inner square (91.5 .. 108.5) rounds away from zero to 92 .. 109.
        {{91, 91}, true, HitRotateTopLeft},
        {{92, 92}, true, HitNone},
    };
    for (const Case& c : cases) {
        // Set afresh for each probe, so no case depends on the one before it.
        big->Select(c.selected);
        EXPECT_EQ(big->GetHitCode(c.p, nullptr), c.code) << c.p.x << "," << c.p.y;
    }

    // Not rotatable: no rotation codes even when selected.
    Ref plain = Ref::Attach(MakeEntity(100, 100, 300, 200));
    plain->Select(1);
    EXPECT_EQ(plain->GetHitCode(POINT{85, 85}, nullptr), HitNone);

    // The editor may hide the rotation markers.
    struct Editor : IDiagramEditor {
        bool show = false;
        bool ShowsRotationMarkers() const override { return show; }
        bool HasSelection() const override { return false; }
        CDiagramEntityContainer* GetDiagramEntityContainer() const override { return nullptr; }
    } editor;
    big->Select(1);
    // An editor that is passed in decides about the ring. With a null editor, as in the cases
    // above, the ring is active.
    EXPECT_EQ(big->GetHitCode(POINT{85, 85}, &editor), HitNone);
    editor.show = true;
    EXPECT_EQ(big->GetHitCode(POINT{85, 85}, &editor), HitRotateTopLeft);
}

TEST(DiagramEntity, LaterMarkersWinOnSmallEntities) {
    // 8 px wide: the markers overlap; a later code overrides an earlier one, and 9 wins over all.
    Ref e = Ref::Attach(MakeEntity(0, 0, 8, 8));
    // The top-left marker spans -5 to 5 on both axes, the top one -1 to 9 across and -5 to 5 down,
    // and the left one -5 to 5 across and -1 to 9 down. (1, -3) is in the first two, so Top wins;
    // (1, -1) is in all three, so Left wins. (4, 4) also falls in the right marker, which starts
    // at x = 3.
    EXPECT_EQ(e->GetHitCode(POINT{1, -3}, nullptr), HitTop);
    EXPECT_EQ(e->GetHitCode(POINT{1, -1}, nullptr), HitLeft);
    EXPECT_EQ(e->GetHitCode(POINT{4, 4}, nullptr), HitRight);
}

TEST(DiagramEntity, SmallObjectsShrinkTheirMarkers) {
    Ref e = Ref::Attach(new SmallObject);
    e->SetRect(0, 0, 6, 8); // diagonal 10 < 2 x 10: half-size max(2, 10/4) = 2.5
    const CRectD r = e->GetSelectionMarkerRect(HitTopLeft, e->GetRect(), 2.0);
    EXPECT_EQ(r, (CRectD{-2.5, -2.5, 2.5, 2.5}));
    // The rotation rectangle reaches two marker sizes each way and uses the shrunken size: 2 x 5 =
    // 10, not 2 x 10.
    const CRectD z = e->GetSelectionMarkerRect(HitRotateTopLeft, e->GetRect(), 2.0);
    EXPECT_EQ(z, (CRectD{-10, -10, 10, 10}));
    // A code that is neither marker nor ring gets the empty rectangle, so callers can ask without
    // checking the code first.
    EXPECT_EQ(e->GetSelectionMarkerRect(11, e->GetRect(), 2.0), CRectD{});
}

// The size is MarkerSize plus twice ExtraMarkerSize, scaled by dpi / 96 on each axis. With 6 and 2
// that is 10, which becomes 15 at 144 dpi and 20 at 192 dpi.
TEST(DiagramEntity, MarkerSizeFollowsSettingsAndDpi) {
    struct Settings : ICanvasSettings {
        int GetInt(std::string_view key, int def) const override {
            if (key == "MarkerSize")
                return 6;
            if (key == "ExtraMarkerSize")
                return 2;
            // Other keys must fall through to the caller's default, or unrelated settings would
            // change with this fake.
            return def;
        }
    };
    struct Dpi : IDpiService {
        int GetDpiX() const override { return 144; }
        int GetDpiY() const override { return 192; }
    };
    Ref e = Ref::Attach(new CDiagramEntity);
    EXPECT_EQ(e->GetSelectionMarkerSize(), (SIZE{10, 10}));
    SetCanvasSettings(std::make_shared<Settings>());
    SetDpiService(std::make_shared<Dpi>());
    EXPECT_EQ(e->GetSelectionMarkerSize(), (SIZE{15, 20}));
    // The settings source has to go before the next part, because the parameter table is asked
    // only when there is no such source.
    SetCanvasSettings(nullptr);
    SetDpiService(nullptr);

    // Without a source of its own the program's parameter table answers.
    std::int32_t markerSize = 4, extra = 1;
    // The size is read through the pointers, giving 4 + 2 x 1 = 6; the 8 in the last column is not
    // used for it. The empty entry ends the table.
    const qc::base::AppParameterEntry table[] = {
        {qc::base::kAppParamInt, "MarkerSize", &markerSize, 8},
        {qc::base::kAppParamInt, "ExtraMarkerSize", &extra, 1},
        {},
    };
    qc::base::SetAppParameterTable(table);
    EXPECT_EQ(e->GetSelectionMarkerSize(), (SIZE{6, 6}));
    // The table points at local variables, so it has to be withdrawn before they go out of scope.
    qc::base::SetAppParameterTable(nullptr);
    EXPECT_EQ(e->GetSelectionMarkerSize(), (SIZE{10, 10}));
}

TEST(DiagramEntity, SelectionReportsToTheContainerAndSelectsTheGroup) {
    RecordingContainer c;
    CDiagramEntity* members[3];
    for (auto& m : members) {
        m = MakeEntity(0, 0, 10, 10, 3);
        c.Add(m);
    }
    // Group 0 means no group, so selecting a member of group 3 must leave this one alone.
    CDiagramEntity* outsider = MakeEntity(0, 0, 10, 10, 0);
    c.Add(outsider);
    // Adding and setting up may leave events and a modified mark behind; clearing both makes the
    // checks below see just what Select does. Selecting must not count as a change to the
    // document.
    c.events.clear();
    c.SetModified(0);

    members[1]->Select(1);
    EXPECT_FALSE(c.IsModified());
    for (auto* m : members)
        EXPECT_TRUE(m->IsSelected());
    EXPECT_FALSE(outsider->IsSelected());
    // Only the entity itself goes through the hook; group members are flagged directly.
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0], std::make_pair(members[1], 1));

    // A locked entity cannot be selected and tells the container it is not.
    c.events.clear();
    outsider->SetUserLock(1);
    c.events.clear();
    outsider->Select(1);
    EXPECT_FALSE(outsider->IsSelected());
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0], std::make_pair(outsider, 0));
    // SetSelected writes the flag without asking about the lock, unlike Select. A caller that must
    // respect locks has to use Select.
    outsider->SetSelected(1); // forced past the lock
    EXPECT_TRUE(outsider->IsSelected());

    // Hiding unselects.
    members[0]->SetVisible(0);
    // It was selected along with its group above, so this shows a real change of state.
    EXPECT_FALSE(members[0]->IsSelected());
}

TEST(DiagramEntity, CopyTakesStateButNotFreezeAndHonoursFlags) {
    RecordingContainer c;
    CDiagramEntity* src = MakeEntity(1, 2, 30, 40, 4);
    c.Add(src);
    src->SetTitle("T");
    src->SetName("N");
    src->SetLink(5);
    src->SetConstraints(SIZE{2, 2}, SIZE{100, 100});
    src->SetGridSnapping(0);
    src->Select(1);
    src->SetPositionFrozen(1);

    Ref other = Ref::Attach(MakeEntity(7, 7, 9, 9));
    // With flag 2 neither the rectangle nor the title comes across; Clone(0) below shows the full
    // copy.
    other->Copy(src, 2);
    ExpectRect(*other, {7, 7, 9, 9});
    EXPECT_EQ(other->GetTitle(), "");

    Ref clone = Ref::Attach(src->Clone(0));
    ExpectRect(*clone, {1, 2, 30, 40});
    EXPECT_EQ(clone->GetTitle(), "T");
    EXPECT_EQ(clone->GetName(), "N");
    EXPECT_EQ(clone->GetGroup(), 4);
    EXPECT_EQ(clone->GetLink(), 5);
    EXPECT_EQ(clone->GetMaximumSize(), (SIZE{100, 100}));
    EXPECT_FALSE(clone->IsGridSnapping());
    EXPECT_TRUE(clone->IsSelected());
    // The source is frozen, yet the clone can be moved at once.
    EXPECT_FALSE(clone->IsPositionFrozen());
    // The clone takes over the parent pointer but is not in the container's list, so having a
    // parent does not prove membership. It is declared after c and therefore destroyed before it,
    // which keeps the pointer valid.
    EXPECT_EQ(clone->GetParent(), &c);
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(c.IndexOf(clone.Get()), -1);
}

TEST(DiagramEntity, TextForm) {
    Ref e = Ref::Attach(MakeEntity(10, 20, 110, 70, 2));
    e->SetTitle("a:b");
    e->SetName("x,y");
    const std::string text = e->GetString();
    // After the type come the rectangle, title, name, group and link. Colons and commas inside a
    // text become \colon and \comma, since the parser splits at those characters: "x,y" is written
    // as x\commay.
    EXPECT_EQ(text, "basic:10.000000,20.000000,110.000000,70.000000,a\\colonb,x\\commay,2,0;");
    // The inner form lacks the closing semicolon, which GetString adds.
    EXPECT_EQ(e->GetDefaultGetString() + ";", text);

    Ref back = Ref::Attach(new CDiagramEntity);
    ASSERT_TRUE(back->FromString(text));
    ExpectRect(*back, {10, 20, 110, 70});
    EXPECT_EQ(back->GetTitle(), "a:b");
    EXPECT_EQ(back->GetName(), "x,y");
    EXPECT_EQ(back->GetGroup(), 2);

    Ref otherType = Ref::Attach(new CDiagramEntity);
    otherType->SetType("box");
    // The type in the text has to match the entity's own. On a mismatch the whole text is refused
    // before a field is applied.
    EXPECT_FALSE(otherType->FromString(text));
    ExpectRect(*otherType, {0, 0, 0, 0});

    // Escapes of every kind survive; a literal "\comma" comes back as a comma; the backslash and a
    // lone line feed are not escaped.
    Ref texts = Ref::Attach(new CDiagramEntity);
    texts->SetTitle("a;b\r\nc\\d\ne");
    texts->SetName("lit\\comma");
    Ref texts2 = Ref::Attach(new CDiagramEntity);
    ASSERT_TRUE(texts2->FromString(texts->GetString()));
    EXPECT_EQ(texts2->GetTitle(), "a;b\r\nc\\d\ne");
    EXPECT_EQ(texts2->GetName(), "lit,");
}

TEST(DiagramEntity, TextFormParsing) {
    struct Case {
        const char* text;
        bool accepted;
        CRectD rect;
        int group, link;
        const char* rest;
    };
    // At least seven fields must follow the type, up to the group; the link is optional and
    // becomes 0. Blanks around the type and the text are dropped, and the type is compared with
    // case. A coordinate that is not a number reads as 0 and is not refused, while a second colon
    // is. Fields after the link are left over for the caller.
    const Case cases[] = {
        {"basic:1,2,3,4,t,n,5;", true, {1, 2, 3, 4}, 5, 0, ""},
        {"basic:1,2,3,4,t,n;", false, {}, 0, 0, ""},
        {" basic : 1,2,3,4,t,n,5,6,e1,e2; ", true, {1, 2, 3, 4}, 5, 6, "e1,e2"},
        {"basic:1,2,3,4,t,n,5,6", true, {1, 2, 3, 4}, 5, 6, ""},
        {"basic:1,2,3,4,t,n,5,6,", true, {1, 2, 3, 4}, 5, 6, ""},
        {"basic:x,2,3,4,t,n,5;", true, {0, 2, 3, 4}, 5, 0, ""},
        {"Basic:1,2,3,4,t,n,5;", false, {}, 0, 0, ""},
        {"basic:1:2,3,4,t,n,5;", false, {}, 0, 0, ""},
        {"basic1,2,3,4,t,n,5;", false, {}, 0, 0, ""},
        {"", false, {}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // The starting values differ from those in the table, so both a refused text that changed
        // something and an accepted one that did not would be noticed.
        Ref e = Ref::Attach(MakeEntity(40, 40, 50, 50, 9));
        const bool ok = e->FromString(c.text);
        EXPECT_EQ(ok, c.accepted) << c.text;
        if (ok) {
            ExpectRect(*e, c.rect);
            EXPECT_EQ(e->GetGroup(), c.group) << c.text;
            EXPECT_EQ(e->GetLink(), c.link) << c.text;
            // Both calls below consume the text in place and must run in this order: the header
            // call removes "basic:", then the default call takes its eight fields. From
            // "1,2,3,4,t,n,5,6,e1,e2;" this leaves "e1,e2".
            std::string text = c.text;
            const std::string header = e->GetHeaderFromString(text);
            EXPECT_EQ(header, "basic");
            ASSERT_TRUE(e->GetDefaultFromString(text));
            EXPECT_EQ(text, c.rest) << c.text;
        } else {
            ExpectRect(*e, {40, 40, 50, 50});
            EXPECT_EQ(e->GetGroup(), 9);
        }
    }
    // A refused header leaves the text alone.
    Ref e = Ref::Attach(new CDiagramEntity);
    std::string text = "a:b:c";
    EXPECT_EQ(e->GetHeaderFromString(text), "");
    EXPECT_EQ(text, "a:b:c");
}

TEST(DiagramEntity, SplitKeepsTheLastPiece) {
    // The number of pieces is the number of separators plus one, so an empty text gives one empty
    // piece and not an empty list.
    EXPECT_EQ(SplitEntityText("a,b,", ','), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(SplitEntityText("", ','), (std::vector<std::string>{""}));
}

TEST(DiagramEntity, MessagesNeedSelectionAndContainer) {
    CDiagramEntityContainer c;
    CDiagramEntity* a = MakeEntity(0, 0, 10, 10);
    CDiagramEntity* b = MakeEntity(0, 0, 10, 10);
    c.Add(a);
    c.Add(b);
    // A return of 0 means not handled, and the order stays as it was.
    EXPECT_EQ(a->HandleMessage(CMD_FRONT, nullptr, nullptr), 0);
    EXPECT_EQ(c.GetAt(0), a);
    a->Select(1);
    // Front moves the entity to the end of the list, index 1 of two, and Bottom moves it to index
    // 0.
    EXPECT_EQ(a->HandleMessage(CMD_FRONT, nullptr, nullptr), 1);
    EXPECT_EQ(c.GetAt(1), a);
    EXPECT_EQ(a->HandleMessage(CMD_BOTTOM, nullptr, nullptr), 1);
    EXPECT_EQ(c.GetAt(0), a);
    EXPECT_EQ(a->HandleMessage(CMD_PROPERTIES, nullptr, nullptr), 1);
    EXPECT_EQ(a->HandleMessage(12345, nullptr, nullptr), 0);
    Ref free = Ref::Attach(MakeEntity(0, 0, 1, 1));
    free->Select(1);
    // The reordering commands work on the container, so without one they go unhandled even for a
    // selected entity.
    EXPECT_EQ(free->HandleMessage(CMD_UP, nullptr, nullptr), 0);
}

TEST(DiagramEntity, PopupMenuAndCursors) {
    struct Menus : IMenuService {
        std::vector<MenuItem> shown;
        void TrackPopup(const std::vector<MenuItem>& items, POINT, IHostWindow*) override {
            shown = items;
        }
    };
    // The test keeps its own shared pointer, so the captured items can still be read after the
    // service is withdrawn.
    auto menus = std::make_shared<Menus>();
    SetMenuService(menus);
    Ref e = Ref::Attach(new CDiagramEntity);
    e->ShowPopup(POINT{1, 1}, nullptr);
    SetMenuService(nullptr);
    std::vector<int> ids;
    for (const auto& item : menus->shown)
        ids.push_back(item.id);
    EXPECT_EQ(ids,
              (std::vector<int>{22062, 22063, 24602, 0, 22078, 22079, 22080, 22081, 0, 22082}));

    EXPECT_EQ(e->GetCursor(HitBody, 0, nullptr).kind, CursorKind::SizeAll);
    EXPECT_EQ(e->GetCursor(HitBottomRight, 0, nullptr).kind, CursorKind::SizeNWSE);
    EXPECT_EQ(e->GetCursor(HitBottomLeft, 0, nullptr).kind, CursorKind::SizeNESW);
    EXPECT_EQ(e->GetCursor(HitBottom, 0, nullptr).kind, CursorKind::SizeNS);
    EXPECT_EQ(e->GetCursor(HitRight, 0, nullptr).kind, CursorKind::SizeWE);
    // Indexed by distance from HitRotateTopLeft. The eight rotation codes are consecutive but the
    // resource ids are not in the same order, so the table cannot be replaced by adding an offset.
    const int resources[8] = {314, 317, 316, 311, 310, 312, 313, 315};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e->GetCursor(HitRotateTopLeft + i, 0, nullptr),
                  (EntityCursor{CursorKind::Resource, resources[i]}));
    EXPECT_EQ(e->GetCursor(11, 0, nullptr).kind, CursorKind::None);
}

TEST(DiagramEntity, DrawsAWhiteBoxAndItsMarkers) {
    gfx::Image image(100, 100);
    gfx::Canvas dc(image);
    // The background differs from both the white fill and the black outline, so a pixel that was
    // not drawn on can be recognised.
    dc.FillSolidRect(RECT{0, 0, 100, 100}, RGB(0, 128, 0));
    Ref e = Ref::Attach(MakeEntity(10, 10, 40, 30));
    e->DrawObject(dc, 2.0); // screen rectangle (20, 20, 80, 60)
    // Drawing stores the zoom it was given.
    EXPECT_EQ(e->GetZoom(), 2.0);
    EXPECT_EQ(dc.GetPixel(50, 40), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(50, 20), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 128, 0));
    e->Select(1);
    e->DrawObject(dc, 2.0);
    // Marker 2 is the 10 px square around (20, 20): black inside with a white outline.
    EXPECT_EQ(dc.GetPixel(17, 17), RGB(0, 0, 0));
    // The marker covers 15 to 25 even at zoom 2: its size is in screen pixels, and just its centre
    // follows the zoom.
    EXPECT_EQ(dc.GetPixel(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(50, 40), RGB(255, 255, 255));
}

TEST(DiagramEntity, StorageRoundTrip) {
    const std::string path = (qc::test::TestRoot() / "e.stg").string();
    // The fractions are exact in binary and short enough for the six decimals of the text form, so
    // comparing the two strings below loses nothing.
    Ref e = Ref::Attach(MakeEntity(1.5, 2.25, 300.5, 400.75, 7));
    e->SetTitle("Title");
    e->SetConstraints(SIZE{3, 4}, SIZE{500, 600});
    e->SetUserLock(1);
    e->SetVisible(0);
    {
        auto w = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(e->Save(w));
    }
    auto r = CStorageReader::OpenFileStorage(path, false);
    Ref back = Ref::Attach(MakeEntity(0, 0, 5, 5));
    // Name and link are filled beforehand. The file holds neither, so Load has to reset them to
    // empty and 0 instead of keeping the old values.
    back->SetName("old");
    back->SetLink(3);
    qc::test::LogCapture log;
    ASSERT_TRUE(back->Load(r));
    EXPECT_EQ(back->GetString(), e->GetString());
    EXPECT_EQ(back->GetName(), "");
    EXPECT_EQ(back->GetLink(), 0);
    EXPECT_EQ(back->GetMinimumSize(), (SIZE{3, 4}));
    EXPECT_EQ(back->GetMaximumSize(), (SIZE{500, 600}));
    EXPECT_EQ(back->GetUserLock(), 1);
    EXPECT_FALSE(back->IsVisible());
    auto props = r.OpenProperties(FMTID_DiagramEntity);
    std::string s;
    std::int32_t i;
    // Looks at the stored section itself: an empty name and a zero link are not written, while the
    // group is.
    EXPECT_FALSE(props.ReadString("Name", &s));
    EXPECT_FALSE(props.ReadInt("Link", &i));
    EXPECT_TRUE(props.ReadInt("Group", &i));
    // Stops the test before the lines are indexed if too few were logged.
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "2 CDiagramEntity::Load Open entity settings: done");
    EXPECT_EQ(log.Lines()[1], "2 CDiagramEntity::Load \tVisible=0, UserLock=1");
}

TEST(DiagramEntity, LoadFallsBackAndRefusesAMissingSection) {
    const std::string path = (qc::test::TestRoot() / "e.stg").string();
    {
        auto w = CStorageWriter::CreateFileStorage(path, false, true);
        auto props = w.CreateProperties(FMTID_DiagramEntity);
        // Just the four coordinates are stored, so the other values read below come from Load's
        // fallbacks.
        props.WriteDouble("Left", 1);
        props.WriteDouble("Top", 2);
        props.WriteDouble("Right", 30);
        props.WriteDouble("Bottom", 40);
        // A storage without the entity section, for the refusal at the end. It and the properties
        // are declared after the writer and so are destroyed before it.
        auto sub = w.CreateStorage("Empty");
    }
    auto r = CStorageReader::OpenFileStorage(path, false);
    Ref e = Ref::Attach(MakeEntity(5, 5, 6, 6, 2));
    e->SetTitle("keep");
    ASSERT_TRUE(e->Load(r));
    ExpectRect(*e, {1, 2, 30, 40});
    // The fallback for a missing minimum is 0 by 0, not the 1 by 1 of a new entity. Likewise a
    // missing type loads as empty and does not stay "basic".
    EXPECT_EQ(e->GetMinimumSize(), (SIZE{0, 0}));
    EXPECT_EQ(e->GetMaximumSize(), (SIZE{-1, -1}));
    EXPECT_TRUE(e->IsVisible());
    EXPECT_EQ(e->GetUserLock(), 0);
    EXPECT_EQ(e->GetType(), "");
    EXPECT_EQ(e->GetTitle(), "");
    EXPECT_EQ(e->GetGroup(), 0);

    auto empty = r.OpenStorage("Empty");
    qc::test::LogCapture log;
    Ref f = Ref::Attach(MakeEntity(5, 5, 6, 6, 2));
    EXPECT_FALSE(f->Load(empty));
    // A failed Load must leave the entity as it was, including type, rectangle and group.
    EXPECT_EQ(f->GetString(), "basic:5.000000,5.000000,6.000000,6.000000,,,2,0;");
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), "3 CDiagramEntity::Load \tOpen entity settings: fail");
}

TEST(DiagramEntity, LoadRecoversInvalidCoordinatesInAContainer) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double left, top, right, bottom;
        bool recovered;
    };
    // The accepted range is -16777216 to 16777216 with both ends included, so 16777216.5 is just
    // outside. One bad coordinate is enough to replace all four, even when the other three are
    // fine.
    const Case cases[] = {
        {nan, 0, 10, 10, true},
        {0, -inf, 10, 10, true},
        {0, 0, 16777216.5, 10, true},
        {-16777216, 0, 16777216, 10, false},
    };
    for (const Case& c : cases) {
        const std::string path = (qc::test::TestRoot() / "bad.stg").string();
        {
            auto w = CStorageWriter::CreateFileStorage(path, false, false);
            auto props = w.CreateProperties(FMTID_DiagramEntity);
            props.WriteDouble("Left", c.left);
            props.WriteDouble("Top", c.top);
            props.WriteDouble("Right", c.right);
            props.WriteDouble("Bottom", c.bottom);
        }
        CDiagramEntityContainer container;
        container.SetVirtualSize(SIZE{640, 480});
        auto* e = new CDiagramEntity;
        // Recovery takes its rectangle from the container's virtual size, so the entity has to be
        // added before it is loaded.
        container.Add(e);
        auto r = CStorageReader::OpenFileStorage(path, false);
        qc::test::LogCapture log;
        ASSERT_TRUE(e->Load(r));
        if (c.recovered) {
            ExpectRect(*e, {0, 0, 640, 480});
            // Bit 1 tells the container's user that a position was replaced; the valid case leaves
            // the flags at 0.
            EXPECT_EQ(container.GetRecoveryFlags() & 1, 1);
            EXPECT_EQ(
                log.Lines().front(),
                "4 RecoverCoordinates Invalid object coordinates, ClassID = 0, bRelative = 0");
        } else {
            ExpectRect(*e, {c.left, c.top, c.right, c.bottom});
            EXPECT_EQ(container.GetRecoveryFlags(), 0);
        }
    }
}

TEST(DiagramEntity, RecoverCoordinatesUsesParentAndPointRules) {
    class Point : public CDiagramEntity {
    public:
        CDiagramEntity* parent = nullptr;
        // The bit 16 marks the entity as a point, which makes recovery collapse the replacement
        // rectangle to its centre.
        bool HasKindFlags(std::uint64_t bits) const override { return (bits & 16) != 0; }
        CDiagramEntity* GetParentEntity() const override { return parent; }
    };
    CDiagramEntityContainer container;
    container.SetVirtualSize(SIZE{100, 50});
    auto* p = new Point;
    container.Add(p);
    double l = NAN, t = 0, r = 0, b = 0;
    RecoverCoordinates(p, &l, &t, &r, &b, true);
    // In relative coordinates the result is the middle of 0 to 1; the virtual size of 100 by 50
    // plays no part.
    EXPECT_EQ((CRectD{l, t, r, b}), (CRectD{0.5, 0.5, 0.5, 0.5}));
    Ref parent = Ref::Attach(MakeEntity(10, 20, 30, 60));
    p->parent = parent.Get();
    // The previous call replaced the bad value, so it is set again to trigger another recovery.
    l = NAN;
    RecoverCoordinates(p, &l, &t, &r, &b, false);
    // The parent's rectangle takes precedence over the container: the centre of (10, 20, 30, 60)
    // is (20, 40), whereas the virtual size would have given (50, 25).
    EXPECT_EQ((CRectD{l, t, r, b}), (CRectD{20, 40, 20, 40}));
    // Without a container nothing is replaced.
    Ref free = Ref::Attach(new CDiagramEntity);
    l = NAN;
    RecoverCoordinates(free.Get(), &l, &t, &r, &b, false);
    // NaN is not equal even to itself, so this needs isnan and not a comparison.
    EXPECT_TRUE(std::isnan(l));
}

// A diamond inside the rectangle, as shapes give their outline.
class DiamondEntity : public CDiagramEntity {
public:
    // Four corners in order around the shape, without repeating the first. The zoom and the last
    // argument do not matter for this shape.
    void GetOutline(double, const CRectD& r, std::vector<CPointD>* points, int) const override {
        const double mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        *points = {{mx, r.top}, {r.right, my}, {mx, r.bottom}, {r.left, my}};
    }
};

TEST(DiagramEntity, BodyFollowsTheOutline) {
    Ref plain = Ref::Attach(MakeEntity(0, 0, 100, 100));
    Ref diamond = Ref::Attach(new DiamondEntity);
    diamond->SetRect(0, 0, 100, 100);
    struct Case {
        RECT band;
        bool plainHit, diamondHit;
    };
    // In the first case the band reaches at most (10, 10), a sum of 20, while the diamond's upper
    // left edge runs along x + y = 50. A band around the whole shape crosses no edge and must
    // still count as a hit. Bands that merely touch from outside do not.
    const Case cases[] = {
        {{1, 1, 10, 10}, true, false},      // corner of the rectangle, outside the diamond
        {{40, 40, 60, 60}, true, true},     // inside both
        {{-50, -50, 150, 150}, true, true}, // around both
        {{60, 10, 40, 30}, true, true},     // reversed band crossing the diamond's top edges
        {{100, 0, 120, 20}, false, false},  // beyond the right edge
        {{-5, 45, 0, 55}, false, false},    // touching only the left corner's edge from outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain->BodyInRect(c.band), c.plainHit) << c.band.left << "," << c.band.top;
        EXPECT_EQ(diamond->BodyInRect(c.band), c.diamondHit) << c.band.left << "," << c.band.top;
    }
    EXPECT_EQ(diamond->GetHitCode(POINT{50, 50}, nullptr), HitBody);
    // Inside the rectangle but outside the outline, since 20 + 20 is less than 50, and too far
    // from the markers to hit one.
    EXPECT_EQ(diamond->GetHitCode(POINT{20, 20}, nullptr), HitNone);
}

TEST(DiagramEntity, PropertyWindowFollowsTheEntity) {
    struct Window : IPropertyWindow {
        std::vector<std::string> calls;
        bool created = false;
        bool IsCreated() const override { return created; }
        bool Create(int id, IHostWindow*) override {
            calls.push_back("create " + std::to_string(id));
            // Has to stick, because a second ShowProperties must reuse the window and not create
            // it again.
            created = true;
            return true;
        }
        void Show(bool show) override { calls.push_back(show ? "show" : "hide"); }
        void RefreshValues() override { calls.push_back("refresh"); }
        void SetFocus() override { calls.push_back("focus"); }
        void SetEntity(CDiagramEntity*) override { calls.push_back("entity"); }
    } window;
    Ref e = Ref::Attach(new CDiagramEntity);
    e->ShowProperties(nullptr, true); // no window: nothing
    e->SetPropertyWindow(&window, 130);
    e->SetRect(1, 1, 5, 5);
    e->ShowProperties(nullptr, true);
    e->ShowProperties(nullptr, true);
    e->ShowProperties(nullptr, false);
    // The first two entries come from attaching the window and changing the rectangle, before the
    // window exists. The first show then creates it with id 130, shows, refreshes and focuses; the
    // second repeats that without creating. Hiding neither refreshes nor focuses.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"entity", "refresh", "create 130", "show", "refresh",
                                        "focus", "show", "refresh", "focus", "hide"}));
    e->SetPropertyWindow(nullptr, 0);
}

TEST(DiagramEntity, ZOrderIsCachedUntilInvalidated) {
    CDiagramEntityContainer c;
    CDiagramEntity* a = MakeEntity(0, 0, 1, 1);
    CDiagramEntity* b = MakeEntity(0, 0, 1, 1);
    c.Add(a);
    c.Add(b);
    // This first call fills the cache; without it the stale answer below could not appear.
    EXPECT_EQ(a->GetZOrder(), 0);
    c.Front(a);
    // The entity is really at index 1 now, but Front does not clear the cached 0. Code that
    // reorders the list has to call InvalidateZOrder before it relies on the number.
    EXPECT_EQ(a->GetZOrder(), 0);
    a->InvalidateZOrder();
    EXPECT_EQ(a->GetZOrder(), 1);
}

} // namespace

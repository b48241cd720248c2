#include "ui/cursors/CursorSet.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// Masks from rows of characters: '.' AND 1 XOR 0 (transparent), 'b' AND 0 XOR 0 (black), 'w' AND 0
// XOR 1 (white), 'i' AND 1 XOR 1 (inverted). Rows are given as stored.
std::pair<MaskBitmap, MaskBitmap> Masks(const std::vector<std::string>& stored, bool bottomUp) {
    const int side = int(stored.size());
    MaskBitmap a = *MaskBitmap::Make(side, side, bottomUp);
    MaskBitmap x = *MaskBitmap::Make(side, side, bottomUp);
    for (int r = 0; r < side; ++r) {
        const int y = bottomUp ? side - 1 - r : r;
        for (int c = 0; c < side; ++c) {
            const char ch = stored[size_t(r)][size_t(c)];
            a.Set(c, y, ch == '.' || ch == 'i');
            x.Set(c, y, ch == 'w' || ch == 'i');
        }
    }
    return {a, x};
}

struct CursorFixture : ::testing::Test {
    wk::test::Harness h;
    void TearDown() override {
        DestroyCursorSet();
        wk::SetCursorSize(0);
    }
};

TEST_F(CursorFixture, MaskCombinationsAndStoredRowOrder) {
    const std::vector<std::string> stored = {".bwi", "bbbb", "wwww", "...."};
    for (bool bottomUp : {false, true}) {
        auto [a, x] = Masks(stored, bottomUp);
        const POINT hot{1, 1};
        HCURSOR c = CreateMaskCursor(a, x, &hot);
        ASSERT_NE(c, 0u);
        const wk::CursorPlanes* p = wk::GetCursorPlanes(c);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->rowBytes, 2);
        EXPECT_EQ(p->width, 4);
        // The hot spot's y counts from the other end for bottom-up masks.
        EXPECT_EQ(p->hotSpot.y, bottomUp ? 3 : 1);
        const gfx::Image picture = wk::CursorToImage(*p);
        // Cursor rows are the stored rows in stored order, whatever the bitmap's order.
        EXPECT_EQ(picture.GetPixel(0, 0), 0x00000000u); // transparent
        EXPECT_EQ(picture.GetPixel(1, 0), 0xFF000000u); // black
        EXPECT_EQ(picture.GetPixel(2, 0), 0xFFFFFFFFu); // white
        EXPECT_EQ(picture.GetPixel(3, 0), 0xFF000000u); // inverted, shown black
        EXPECT_EQ(picture.GetPixel(0, 2), 0xFFFFFFFFu);
        EXPECT_EQ(picture.GetPixel(0, 3), 0x00000000u);
        wk::DestroyCursor(c);
    }
}

TEST_F(CursorFixture, MasksAreStretchedToTheSystemSize) {
    std::vector<std::string> rows(32, std::string(32, '.'));
    rows[0] = std::string(32, 'w');
    auto [a, x] = Masks(rows, true);
    const POINT hot{12, 13};
    struct Case {
        int system;
        POINT hot;
    };
    for (const Case& c : {Case{32, {12, 32 - 13}}, Case{48, {18, 48 - 19}}}) {
        wk::SetCursorSize(c.system);
        bool owned = false;
        HCURSOR made = MakeSizedMaskCursor(wk::IDC_CROSS, &a, &x, owned, &hot);
        ASSERT_TRUE(owned);
        const wk::CursorPlanes* p = wk::GetCursorPlanes(made);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, c.system);
        EXPECT_EQ(p->hotSpot.x, c.hot.x);
        EXPECT_EQ(p->hotSpot.y, c.hot.y);
        const gfx::Image picture = wk::CursorToImage(*p);
        EXPECT_EQ(picture.GetPixel(c.system - 1, 0), 0xFFFFFFFFu);
        EXPECT_EQ(picture.GetPixel(0, 1 + c.system / 32), 0x00000000u);
        wk::DestroyCursor(made);
    }
    bool owned = true;
    EXPECT_EQ(MakeSizedMaskCursor(wk::IDC_SIZENS, &a, nullptr, owned, &hot), wk::IDC_SIZENS);
    EXPECT_FALSE(owned);
}

TEST_F(CursorFixture, TheSetFromTheProgramsResources) {
    EXPECT_EQ(GetCursorSet(), nullptr);
    CreateCursorSet();
    CursorSet* s = GetCursorSet();
    ASSERT_NE(s, nullptr);
    CreateCursorSet(); // made once
    EXPECT_EQ(GetCursorSet(), s);
    // The ring: N-S, NE-SW, E-W, NW-SE, twice.
    const HCURSOR ring[8] = {wk::IDC_SIZENS, wk::IDC_SIZENESW, wk::IDC_SIZEWE, wk::IDC_SIZENWSE,
                             wk::IDC_SIZENS, wk::IDC_SIZENESW, wk::IDC_SIZEWE, wk::IDC_SIZENWSE};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s->m_hResize[i], ring[i]) << i;
    // No cursor resources are shipped: the table's fallbacks stand in.
    EXPECT_EQ(s->m_hCursor558, wk::IDC_SIZEWE);
    EXPECT_EQ(s->m_hCursor559, wk::IDC_SIZENWSE);
    EXPECT_EQ(s->m_hCursor561, wk::IDC_SIZENESW);
    EXPECT_EQ(s->m_hCursor9111, wk::IDC_HAND);
    EXPECT_EQ(s->m_hDirection[0], 0u);
    EXPECT_EQ(s->m_hCursor330, 0u);
    // The four drawn cursors come from the mask bitmaps.
    const std::pair<HCURSOR, bool> drawn[] = {{s->m_hCross, s->m_bOwnCross},
                                              {s->m_hClosedCross, s->m_bOwnClosedCross},
                                              {s->m_hBlade, s->m_bOwnBlade},
                                              {s->m_hAddPoint, s->m_bOwnAddPoint}};
    for (const auto& [c, own] : drawn) {
        EXPECT_TRUE(own);
        EXPECT_NE(wk::GetCursorPlanes(c), nullptr);
    }
    EXPECT_EQ(wk::GetCursorPlanes(s->m_hClosedCross)->hotSpot.y, 32 - 13);
    const HCURSOR cross = s->m_hCross;
    DestroyCursorSet();
    EXPECT_EQ(GetCursorSet(), nullptr);
    EXPECT_EQ(wk::GetCursorPlanes(cross), nullptr);
}

std::string Le16(unsigned v) {
    return {char(v & 0xFF), char(v >> 8)};
}
std::string Le32(unsigned v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

TEST_F(CursorFixture, CursorFiles) {
    // A 2 x 2 cursor file: top row white, bottom row transparent, hot spot (1, 0).
    std::string dib = Le32(40) + Le32(2) + Le32(4) + Le16(1) + Le16(1) + Le32(0) + Le32(16) +
                      Le32(0) + Le32(0) + Le32(2) + Le32(0) + Le32(0) + Le32(0xFFFFFF);
    dib += Le32(0) + Le32(0xC0); // XOR, bottom-up: bottom row 0, top row 11
    dib += Le32(0xC0) + Le32(0); // AND: bottom row transparent, top row drawn
    const std::string file = Le16(0) + Le16(2) + Le16(1) + std::string{2, 2, 0, 0} + Le16(1) +
                             Le16(0) + Le32(unsigned(dib.size())) + Le32(22) + dib;
    HCURSOR c = CreateCursorFromFile(file);
    ASSERT_NE(c, 0u);
    const wk::CursorPlanes* p = wk::GetCursorPlanes(c);
    EXPECT_EQ(p->hotSpot.x, 1);
    const gfx::Image picture = wk::CursorToImage(*p);
    EXPECT_EQ(picture.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(picture.GetPixel(0, 1), 0x00000000u);
    wk::DestroyCursor(c);
    for (size_t cut : {size_t(0), size_t(10), file.size() - 1})
        EXPECT_EQ(CreateCursorFromFile(file.substr(0, cut)), 0u) << cut;
}

} // namespace
} // namespace qc::ui

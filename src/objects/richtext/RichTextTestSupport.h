#pragma once
// Engines for the layout and render tests: a text in one font and paragraph, laid out in a box,
// drawn into a zero-filled image whose pixels the tests read. Used only by tests.

#include <gtest/gtest.h>

#include <string_view>

#include "objects/richtext/EditContainer.h"
#include "platform/text/TextTestFonts.h"

namespace richtext::test {

inline LOGFONTW TestFontOf(const char16_t* face, LONG height) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = 400;
    f.lfCharSet = 1;
    CopyFaceName(face, f);
    return f;
}

// Makes the font the current style's and the paragraph the current one, then types the text in
// black; the box is the edit rectangle and the design size.
inline void SetUpText(CEditContainer& engine, std::u16string_view text, const LOGFONTW& font,
                      const typeParagraph& paragraph, int width, int height) {
    engine.m_curBaseFontKey = engine.AddFont(font);
    engine.m_curStyle.baseFontKey = engine.m_curBaseFontKey;
    engine.UpdateFontKey(engine.m_curStyle);
    engine.m_curFontKey = engine.m_curStyle.fontKey;
    engine.m_curFont = engine.GetFont(engine.m_curFontKey);
    engine.SetParagraphAt(-1, paragraph);
    engine.SetTextColor(0xFF000000);
    engine.m_curStyle.outlineWidth = 0;
    for (char16_t c : text)
        engine.InsertCharWithCurrentStyle(c, -1, -1, false);
    engine.m_rcEdit = RECT{0, 0, width, height};
    engine.m_designWidth = width;
    engine.m_designHeight = height;
}

// A monospaced 40-pixel font: every advance is 24 pixels.
inline LOGFONTW Mono40() {
    return TestFontOf(u"Liberation Mono", -40);
}

#define QC_REQUIRE_LIBERATION()                                                                    \
    if (::text::test::TestFont("LiberationMono-Regular.ttf").empty() ||                            \
        ::text::test::TestFont("LiberationSans-Regular.ttf").empty())                              \
    GTEST_SKIP() << "Liberation fonts not installed"

struct Pixel {
    std::uint8_t b, g, r, a;
};
inline Pixel PixelAt(const CBufferedImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixels() + std::ptrdiff_t(y) * image.Stride() + x * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}
// The box of the pixels with alpha, {0, 0, 0, 0} when there are none (right and bottom exclusive).
inline RECT InkBox(const CBufferedImage& image) {
    RECT box{image.Width(), image.Height(), 0, 0};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (PixelAt(image, x, y).a) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box.right ? box : RECT{0, 0, 0, 0};
}

} // namespace richtext::test

#include <cstring>
#include <map>

#include "objects/richtext/KeyboardLayout.h"

namespace richtext::test {

// A scripted keyboard: the keys held, and per key (with AltGr or not) the characters it gives;
// a negative count makes the key dead.
class FakeKeyboard : public IKeyboardLayout {
public:
    std::uint8_t states[256]{};
    struct Keys {
        std::u16string text;
        bool dead = false;
    };
    std::map<std::pair<unsigned, bool>, Keys> keys; // (virtual key, AltGr) -> characters
    std::uint16_t language = 0x0409;

    void Hold(unsigned vk, bool down) { states[vk] = down ? 0x80 : 0; }
    void GetKeyboardState(std::uint8_t out[256]) const override { std::memcpy(out, states, 256); }
    int ToUnicode(unsigned vk, unsigned, const std::uint8_t s[256], char16_t* out,
                  int size) override {
        const bool altGr = (s[kVkControl] & 0x80) && (s[kVkMenu] & 0x80);
        auto it = keys.find({vk, altGr});
        if (it == keys.end())
            return 0;
        const int n = std::min<int>(size, int(it->second.text.size()));
        std::copy_n(it->second.text.begin(), n, out);
        return it->second.dead ? -n : n;
    }
    std::uint16_t Language() const override { return language; }
};

// Installs a keyboard (and a clock) in the engine's services for one test.
class KeyboardScope {
public:
    explicit KeyboardScope(FakeKeyboard& keyboard, std::int64_t* clock = nullptr)
        : m_saved(GetRichTextServices()) {
        RichTextServices s = m_saved;
        s.Keyboard = [&keyboard] { return static_cast<IKeyboardLayout*>(&keyboard); };
        if (clock)
            s.Clock = [clock] { return *clock; };
        SetRichTextServices(s);
    }
    ~KeyboardScope() { SetRichTextServices(m_saved); }

private:
    RichTextServices m_saved;
};

} // namespace richtext::test

#pragma once
// What the layout asks of a text effect. Effects live above the objects and implement
// ITextEffect; a text object collects the effects shown at a frame into a CTextEffectList and
// passes it with its layout request. Outside editing, before it draws, the layout makes a render
// copy of the character records, builds the range lists the effects ask for, and lets each effect
// change the copy; only when every effect accepts is the copy drawn.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/richtext/RichTextRecords.h"
#include "platform/win/WinTypes.h"

namespace richtext {

// Units an effect works on.
enum TextEffectUnit : int { kUnitNone = 0, kUnitWords = 1, kUnitLines = 2, kUnitParagraphs = 3 };

// An affine transform of one character's glyph: x' = sx x + shx y + tx, y' = shy x + sy y + ty.
struct TextCharTransform {
    double sx = 1, shy = 0, shx = 0, sy = 1, tx = 0, ty = 0;
    bool IsIdentity() const {
        return sx == 1 && shy == 0 && shx == 0 && sy == 1 && tx == 0 && ty == 0;
    }
};

// A range of characters [first, first + count).
struct TextRange {
    int first = 0;
    int count = 0;
    bool paragraphBreak = false; // a word range that is a lone 13
};

// The sizes a scrolling effect works from: the layout box, the laid-out text and the vertical
// alignment of the text in the box (21 bottom, 22 centre, other values top).
struct TextViewSizes {
    std::int32_t boxWidth = 0, boxHeight = 0;
    std::int32_t textHeight = 0, textWidth = 0;
    std::int32_t verticalAlign = 0;
};

struct TextEffectLayoutContext {
    // The render copy: the effect may change positions, colours and effectBits.
    std::vector<typeCharProperties>* chars = nullptr;
    const std::u16string* text = nullptr;
    // The object's size in 1/4096 pixel.
    std::int64_t objectWidth = 0, objectHeight = 0;
    // 0 at the start of a layout; the first effect that runs puts its own seed here.
    std::uint32_t sharedSeed = 0;
    // Only the lists some effect asked for are filled; the counts leave out paragraph breaks.
    std::vector<TextRange> words, lines, paragraphs;
    int wordCount = 0, lineCount = 0, paragraphCount = 0;
    // While the text is bound to a path.
    bool bound = false;
    RECT textExtent{}, editRect{};
    std::int32_t verticalAlign = 0;

    // Set when some effect of the list needs the view sizes.
    const TextViewSizes* viewSizes = nullptr;

    // Results: a transform per character (empty: none yet; the first effect that transforms
    // glyphs fills it with identities), a displacement of the whole text and a scroll offset
    // (null: none; the first scrolling effect points it at its own pair, later ones add to it).
    // The text is drawn moved by minus the scroll offset.
    std::vector<TextCharTransform> transforms;
    double displacementX = 0, displacementY = 0;
    double* scrollOffset = nullptr;
};

class ITextEffect {
public:
    virtual ~ITextEffect() = default;
    // Set while the effect animates the text; read with an atomic load.
    bool IsAnimating() const { return m_animating.load(std::memory_order_acquire) != 0; }
    void SetAnimating(bool on) { m_animating.store(on ? 1 : 0, std::memory_order_release); }
    virtual int TextUnit() const = 0;
    // True when the effect needs the view sizes of the context.
    virtual bool NeedsViewSizes() const { return false; }
    // The effect-local frame the next layout is made for (set by the text object).
    virtual void SetEffectFrame(int /*frame*/) {}
    // True when the effect accepted and changed the render copy.
    virtual bool ApplyToLayout(TextEffectLayoutContext& context) = 0;

private:
    std::atomic<std::uint8_t> m_animating{0};
};

class CTextEffectList {
public:
    std::vector<ITextEffect*> effects;
    bool Empty() const { return effects.empty(); }
};

} // namespace richtext

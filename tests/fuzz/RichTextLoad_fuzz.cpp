// Fuzz target: a stored rich-text form from outside (a project's "Text" value, the clipboard, an
// undo entry), read into a text engine. The first byte picks how: bit 0 replaces the content (else
// pastes at the caret of a small text); the rest is the form as UTF-16LE. What was read is written
// again and read back, and the engine's text and records must stay in step.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objects/richtext/EditContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool reset = data[0] & 1;
    std::u16string form;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        form.push_back(char16_t(data[i] | data[i + 1] << 8));
    richtext::CEditContainer engine;
    for (char16_t c : std::u16string(u"ab\rc"))
        engine.InsertCharWithCurrentStyle(c, -1, -1, false);
    engine.m_caretIndex = 2;
    engine.LoadFromString(form, true, reset);
    auto consistent = [](const richtext::CEditContainer& e) {
        return e.m_text.sourceText.size() == e.m_chars.size() && e.m_caretIndex >= 0 &&
               e.m_caretIndex <= e.GetLength();
    };
    if (!consistent(engine))
        std::abort();
    const std::u16string written = engine.SaveToStringWithStyle();
    richtext::CEditContainer back;
    back.LoadFromString(written, true, true);
    if (!consistent(back) || back.GetSourceText() != engine.GetSourceText())
        std::abort();
    // Nothing that was read can put a separator into the text.
    for (char16_t c : back.GetSourceText())
        if (c >= 2 && c <= 8)
            std::abort();
    return 0;
}

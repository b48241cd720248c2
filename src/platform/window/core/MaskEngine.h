#pragma once
// The typing rules of masked edits: a mask gives every position of the text the characters it
// takes, a literal of the same length marks the editable positions with the prompt character and
// holds the fixed characters elsewhere. Characters are typed over (overwrite mode) or inserted,
// moving later entries on; deleting moves them back. Commits keep one undo step: a run of typed
// characters is one step, every delete, paste, cut or clear one of its own; undo switches between
// the text before and after the last step.
//
// The engine works on a host that holds the shown text and its selection (an edit window, or a
// plain record in tests).

#include <string>

namespace wk {

class MaskEngine {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual std::string GetText() const = 0;
        // Shows a text the engine made (the host tells its parent of the change).
        virtual void ShowText(const std::string& text) = 0;
        virtual void GetSel(int& start, int& end) const = 0;
        virtual void SetSel(int start, int end) = 0;
        // The window exists and is not read only.
        virtual bool IsEditable() const { return true; }
        // The system's simple beep.
        virtual void Beep();
    };

    explicit MaskEngine(Host* host) : m_pHost(host) {}

    // Fails when mask and literal differ in length. A default text of the literal's length is
    // taken as it is, another is laid into the literal; without one the literal is the default.
    bool SetEditMask(const std::string& mask, const std::string& literal,
                     const std::string* defaultText);
    void SetPromptChar(char c) { m_cPrompt = c; }
    char GetPromptChar() const { return m_cPrompt; }
    const std::string& GetMask() const { return m_strMask; }
    const std::string& GetLiteral() const { return m_strLiteral; }
    const std::string& GetDefaultText() const { return m_strDefault; }
    void SetMasking(bool on) { m_bMasking = on; }
    bool IsMaskingActive() const;
    void SetOverwrite(bool on) { m_bOverwrite = on; }
    bool GetOverwrite() const { return m_bOverwrite; }
    void SetCopyEnteredOnly(bool on) { m_bCopyEntered = on; }
    bool GetModified() const { return m_bModified; }

    // A character message; false when the platform should handle it.
    bool OnChar(unsigned c);
    // A key-down; false when the platform should handle it. Caret keys are handled by the platform
    // first, then AfterCaretKey keeps the caret on the editable places.
    bool OnKeyDown(int vk, bool shift, bool ctrl);
    void AfterCaretKey(int vk, bool shift);
    // Keys taken before dispatching: the keypad's "+" and "-", Ctrl+C, V, X and Z. True when the
    // key was consumed.
    bool PreTranslateKey(int vk, bool ctrl, bool keypadMinusDown, bool keypadPlusDown);

    void Copy();
    void Cut();
    void Clear();
    void Paste();
    // Pastes a given text (Paste reads the clipboard).
    void PasteText(const std::string& text);
    void Undo();
    void OnSetFocus();
    void SelectAll();
    // The characters Copy puts on the clipboard.
    std::string CopyText();

    // Mask characters.
    static bool IsMaskChar(char m);
    static bool Accepts(char m, char c);

private:
    bool IsEditablePos(int p) const;
    int FirstEditable() const;
    int LastEditable() const;
    int Forward(int p) const;
    int Backward(int p) const;
    void ReadSel(bool move);
    void FitText(std::string& text) const;
    void Lay(const std::string& input, int p);
    void InsertAt(char c, int p);
    void DeleteSel();
    void TypeChar(char c);
    void Commit(bool newStep);
    void Beep() { m_pHost->Beep(); }

    Host* m_pHost;
    int m_nStart = 0;
    int m_nEnd = 0;
    bool m_bMasking = true;
    bool m_bOverwrite = false;
    bool m_bUndoShown = false;
    bool m_bModified = false;
    char m_cPrompt = '_';
    std::string m_strMask;
    std::string m_strDefault;
    std::string m_strUndo;
    std::string m_strRedo;
    std::string m_strText;
    std::string m_strLiteral;
    bool m_bLastNewStep = true;
    bool m_bCopyEntered = true;
};

} // namespace wk

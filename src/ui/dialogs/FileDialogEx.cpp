/*
 * Gives the toolkit's file dialog a bounded initial name and a file type remembered per filter
 * text. COpenFileDialog hashes the filter into two registry value names, reads both values in its
 * constructor and writes both once DoModal has ended with OK. A zero hash also serves as the
 * switch that keeps DoModal from storing.
 */
#include "ui/dialogs/FileDialogEx.h"

#include "base/langstrings/LanguageManager.h"
#include "base/regkey/RegistryKey.h"
#include "platform/win/Text.h"

namespace qc::ui {

CFileDialogEx::CFileDialogEx(bool open, const std::string& defExt, const std::string& fileName,
                             DWORD flags, const std::string& filter, wk::Wnd* parent)
    : wk::FileDialog(open, defExt, fileName, flags, filter, parent) {
    // The limit counts UTF-16 units, not UTF-8 bytes, so the name is converted before it is cut;
    // 261001 units or more become 261000.
    if (text::Utf16Length(m_strFileName) >= kFileDialogBufferChars) {
        std::u16string units = text::Utf8ToUtf16(m_strFileName);
        units.resize(kFileDialogBufferChars - 1);
        m_strFileName = text::Utf16ToUtf8(units);
    }
}

std::string CFileDialogEx::GetPathName() const {
    return GetPathNames().empty() ? m_strFileName : wk::FileDialog::GetPathName();
}

std::string GetNextPathNameFixed(const wk::FileDialog& dialog, wk::FileDialog::POSITION& pos) {
    std::string path = dialog.GetNextPathName(pos);
    // The size test comes first so that index 3 exists. A network path has no colon at index 1 and
    // keeps its leading slashes.
    if (path.size() > 3 && path[1] == ':' && path[2] == '\\' && path[3] == '\\')
        path.erase(3, 1);
    return path;
}

std::uint64_t FilterHash(std::u16string_view units) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char16_t unit : units) {
        // The exclusive-or has to precede the multiplication. Another order or constant would
        // change the value names, and choices already stored would no longer be found.
        h ^= std::uint64_t(std::uint16_t(unit));
        h *= 0x100000001B3ull;
    }
    return h;
}

std::uint64_t FilterHash(std::string_view utf8) {
    return FilterHash(text::Utf8ToUtf16(utf8));
}

std::string FilterIndexValueName(std::uint64_t hash) {
    return text::Format("FileFilter_%llX", static_cast<unsigned long long>(hash));
}

std::string FilterRememberValueName(std::uint64_t hash) {
    return text::Format("FileFilterR_%llX", static_cast<unsigned long long>(hash));
}

namespace {
std::uint32_t ReadDword(CRegistryKey& key, const std::string& name, std::uint32_t fallback) {
    std::uint32_t value = fallback;
    if (!key.QueryBinaryFixed(name.c_str(), &fallback, sizeof value, &value))
        return fallback;
    return value;
}

void WriteDword(CRegistryKey& key, const std::string& name, std::uint32_t value) {
    RegSetValueEx(key.GetKey(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                  sizeof value);
}
} // namespace

COpenFileDialog::COpenFileDialog(const std::string& defExt, const std::string& fileName,
                                 DWORD flags, const std::string& filter, wk::Wnd* parent)
    : CFileDialogEx(true, defExt, fileName, flags, filter, parent) {
    if (!m_bCustomizable)
        return;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_READ))
        return;
    const std::uint64_t hash = FilterHash(std::string_view(filter));
    m_nFilterHash = hash;
    // Absent values fall back to the first type and a clear box.
    const std::uint32_t index = ReadDword(key, FilterIndexValueName(hash), 1);
    const std::uint32_t remember = ReadDword(key, FilterRememberValueName(hash), 0);
    const std::string label =
        base::CLanguageManager::Instance().GetStringByKey("Dialog.RememberFilter");
    if (!AddCheckBox(kRememberFilterCheckId, label, remember != 0)) {
        // Without the box there is no state to ask for later, so the hash is reset and DoModal
        // stores nothing.
        m_nFilterHash = 0;
        return;
    }
    // Handed on as stored, also beyond the types: the toolkit clamps it when it shows itself.
    if (remember)
        m_nFilterIndex = int(index);
}

INT_PTR COpenFileDialog::DoModal() {
    const INT_PTR result = wk::FileDialog::DoModal();
    if (result != wk::IDOK || m_nFilterHash == 0)
        return result;
    bool checked = false;
    if (!GetCheckState(kRememberFilterCheckId, checked))
        return result;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_WRITE))
        return result;
    // The type is stored even when the box is clear; the second value alone decides whether the
    // next constructor uses it.
    WriteDword(key, FilterIndexValueName(m_nFilterHash), std::uint32_t(m_nFilterIndex));
    WriteDword(key, FilterRememberValueName(m_nFilterHash), checked ? 1 : 0);
    return result;
}

void COpenFileDialog::OnFileNameChange() {
    // The platform's dialog here is the toolkit's own window, not one of ours: the focus nudge
    // through its window is not made.
    m_bFocusNudged = true;
}

} // namespace qc::ui

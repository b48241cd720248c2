/*
 * Checks the filter hash, the remembered file type and the returned paths of the file dialogs with
 * a headless window harness. Each dialog test builds its Harness first, queues an answer with
 * AnswerFile or CancelFile, and only then calls DoModal. Tests about remembering must also create
 * the program's registry key, and they do so before constructing the dialog, which reads the
 * stored values at that point.
 */
#include "ui/dialogs/FileDialogEx.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/regkey/RegistryKey.h"
#include "platform/registry/Registry.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

constexpr const char* kMovies = "Movies (*.mov)|*.mov|Pictures (*.png)|*.png|Sounds (*.wav)|*.wav|"
                                "All (*.*)|*.*||";

// The dialogs open this key but don't create it, so a test that leaves this out runs with
// remembering switched off.
void CreateProgramKey() {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_WRITE));
}

// Reads the registry directly instead of through a dialog. A missing key, a missing value or
// another type gives nullopt, so none of them can pass for a stored 0.
std::optional<std::uint32_t> StoredDword(const std::string& name) {
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_READ))
        return std::nullopt;
    DWORD type = 0, size = 4;
    std::uint32_t v = 0;
    if (RegQueryValueEx(key.GetKey(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v),
                        &size) != 0 ||
        type != REG_DWORD)
        return std::nullopt;
    return v;
}

TEST(FilterHash, IsFnv1a64OverUtf16Units) {
    // Values from a Python FNV-1a-64 over the UTF-16 units.
    EXPECT_EQ(FilterHash(std::string_view("")), 0xCBF29CE484222325ull);
    EXPECT_EQ(FilterHash(std::string_view("abc")), 0xE71FA2190541574Bull);
    EXPECT_EQ(FilterIndexValueName(0xE71FA2190541574Bull), "FileFilter_E71FA2190541574B");
    EXPECT_EQ(FilterRememberValueName(0x1ull), "FileFilterR_1");
    // One step per unit, not per byte: "é" is one unit 0x00E9, "€" one unit 0x20AC.
    EXPECT_EQ(FilterHash(std::string_view("\xC3\xA9")), FilterHash(std::u16string_view(u"\u00E9")));
    EXPECT_NE(FilterHash(std::string_view("\xE2\x82\xAC")), FilterHash(std::string_view("\xAC")));
    // A lone surrogate is a unit like any other; a long filter hashes all its units.
    EXPECT_NE(FilterHash(std::u16string_view(u"\xD800")), FilterHash(std::u16string_view(u"")));
    const std::string big(100000, 'x');
    EXPECT_NE(FilterHash(std::string_view(big)), FilterHash(std::string_view(big.substr(1))));
}

TEST(OpenFileDialog, RemembersTheFileTypePerFilterWhenTicked) {
    wk::test::Harness h;
    CreateProgramKey();
    const std::string hive = regstore::HivePath(HKEY_CURRENT_USER);
    const std::uint64_t hash = FilterHash(std::string_view(kMovies));
    // The rows share one registry and run in order: openedAt and openedTicked describe what the
    // rows before have left behind.
    struct Step {
        INT_PTR answer; // IDOK or IDCANCEL
        int type;
        bool check;
        int openedAt;      // the type the dialog showed first
        bool openedTicked; // the box as the dialog showed it
    };
    // clang-format off
    const Step steps[] = {
        {wk::IDOK,     2, false, 1, false}, // box clear: stored, yet next opens at the caller's
        {wk::IDOK,     3, true,  1, false}, // ticked with type 3
        {wk::IDCANCEL, 1, false, 3, true},  // Cancel stores nothing
        {wk::IDOK,     4, true,  3, true},
        {wk::IDOK,     4, true,  4, true},
    };
    // clang-format on
    for (const Step& s : steps) {
        // Each row needs a new dialog because the stored type and tick are read in the
        // constructor.
        COpenFileDialog dlg("", "", wk::OFN_FILEMUSTEXIST, kMovies);
        if (s.answer == wk::IDOK)
            h.AnswerFile({"/tmp/x.mov"}, s.type, s.check);
        else
            h.CancelFile();
        // Taken after construction and before the dialog runs, so the comparison below covers just
        // what DoModal writes.
        const std::string before = test::ReadFileBytes(hive);
        EXPECT_EQ(dlg.DoModal(), s.answer);
        const auto& shown = h.ShownFileDialogs().back();
        EXPECT_EQ(shown.filterIndex, s.openedAt);
        ASSERT_EQ(shown.controls.size(), 1u);
        EXPECT_EQ(shown.controls[0].id, kRememberFilterCheckId);
        EXPECT_EQ(shown.controls[0].checked, s.openedTicked);
        if (s.answer == wk::IDCANCEL) {
            EXPECT_EQ(test::ReadFileBytes(hive), before);
            continue;
        }
        // This holds for the first row too: type 2 is stored although the box is clear, and the
        // remember value is 0.
        EXPECT_EQ(StoredDword(FilterIndexValueName(hash)), std::uint32_t(s.type));
        EXPECT_EQ(StoredDword(FilterRememberValueName(hash)), s.check ? 1u : 0u);
    }
    // A filter differing by one character has its own pair.
    COpenFileDialog other("", "", 0, std::string(kMovies).replace(0, 1, "m"));
    EXPECT_NE(other.GetFilterHash(), hash);
    // Nothing is stored under this hash, so the type stays at the first one.
    EXPECT_EQ(other.m_nFilterIndex, 1);
    // Identical filters share it.
    COpenFileDialog same("", "", 0, kMovies);
    // The last row stored type 4 with the box ticked, and the constructor alone picks it up.
    EXPECT_EQ(same.m_nFilterIndex, 4);
}

TEST(OpenFileDialog, WithoutTheProgramKeyShowsNoBoxAndWritesNothing) {
    wk::test::Harness h;
    COpenFileDialog dlg("", "", 0, kMovies);
    // The constructor gives up when the key can't be opened, before it sets the hash or adds the
    // box.
    EXPECT_EQ(dlg.GetFilterHash(), 0u);
    EXPECT_TRUE(dlg.GetCustomControls().empty());
    // The answer asks for type 2 and a tick, which would be stored if the dialog had a hash.
    h.AnswerFile({"/tmp/x.mov"}, 2, true);
    EXPECT_EQ(dlg.DoModal(), wk::IDOK);
    CRegistryKey key;
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_READ)); // never created
}

TEST(OpenFileDialog, RememberedIndexBeyondTheTypesIsHandedOnUnchanged) {
    wk::test::Harness h;
    CreateProgramKey();
    const std::uint64_t hash = FilterHash(std::string_view("A|*.a||"));
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_WRITE));
        // The filter has a single type, so 9 lies beyond its range; the tick is needed for the
        // index to be used at all.
        const std::uint32_t nine = 9, one = 1;
        RegSetValueEx(key.GetKey(), FilterIndexValueName(hash).c_str(), 0, REG_DWORD,
                      reinterpret_cast<const BYTE*>(&nine), 4);
        RegSetValueEx(key.GetKey(), FilterRememberValueName(hash).c_str(), 0, REG_DWORD,
                      reinterpret_cast<const BYTE*>(&one), 4);
    }
    COpenFileDialog dlg("", "", 0, "A|*.a||");
    EXPECT_EQ(dlg.m_nFilterIndex, 9);
    h.CancelFile();
    dlg.DoModal();
    // Cancel leaves the stored 9 in place.
    EXPECT_EQ(StoredDword(FilterIndexValueName(hash)), 9u);
}

TEST(FileDialogEx, MultiSelectionPathsAndLongInitialName) {
    wk::test::Harness h;
    CFileDialogEx dlg(true, "", std::string(300000, 'n'), wk::OFN_ALLOWMULTISELECT, "A|*.a||");
    // The name is plain ASCII, so bytes and UTF-16 units agree and size() can be compared with the
    // limit: 300000 is cut to 261000.
    EXPECT_EQ(dlg.m_strFileName.size(), kFileDialogBufferChars - 1);
    h.AnswerFile({"C:\\\\a.a", "/b.a"});
    ASSERT_EQ(dlg.DoModal(), wk::IDOK);
    auto pos = dlg.GetStartPosition();
    // The first path has two backslashes after the drive and loses one; the second has no drive
    // and comes back unchanged.
    EXPECT_EQ(GetNextPathNameFixed(dlg, pos), "C:\\a.a");
    EXPECT_EQ(GetNextPathNameFixed(dlg, pos), "/b.a");
    // A zero position marks the end of the selection.
    EXPECT_EQ(pos, 0u);
}

TEST(FileDialogEx, ResponderFilesComeBackAsPaths) {
    wk::test::Harness h;
    CFileDialogEx dlg(true, "acv", "start.acv", wk::OFN_ALLOWMULTISELECT,
                      "ACV Files (*.acv)|*.acv||");
    EXPECT_EQ(dlg.GetPathName(), "start.acv"); // nothing chosen yet: the buffer's name
    h.AnswerFile({"/t/a.acv", "/t/b.acv", "/t/c d.acv"});
    ASSERT_EQ(dlg.DoModal(), wk::IDOK);
    std::vector<std::string> paths;
    // The loop has no step of its own because GetNextPathNameFixed advances pos.
    for (auto pos = dlg.GetStartPosition(); pos;)
        paths.push_back(GetNextPathNameFixed(dlg, pos));
    EXPECT_EQ(paths, (std::vector<std::string>{"/t/a.acv", "/t/b.acv", "/t/c d.acv"}));
    // With several files chosen, the single path is the first of them.
    EXPECT_EQ(dlg.GetPathName(), "/t/a.acv");
}

} // namespace
} // namespace qc::ui

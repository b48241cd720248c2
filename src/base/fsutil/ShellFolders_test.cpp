#include "base/fsutil/ShellFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace qc::fsutil;

namespace {
std::string Root() {
    return qc::test::TestRoot().string() + "/";
}
} // namespace

TEST(ShellFolders, XdgMapping) {
    EXPECT_EQ(GetShellFolder(CSIDL_APPDATA, false), Root() + "data/");
    EXPECT_EQ(GetShellFolder(QC_FOLDER_TEMP, false), Root() + "tmp/");
    EXPECT_EQ(GetShellFolder(CSIDL_WINDOWS, false), "/");
    EXPECT_EQ(GetShellFolder(CSIDL_PROGRAM_FILES_COMMON, false), GetInstallFolder() + "Common/");
    EXPECT_EQ(GetShellFolder(12345, true), "");
    EXPECT_EQ(GetUserDataFolder(), Root() + "data/Tolvane/Quillcut/");

    // Without user-dirs.dirs the folders are the usual names in the home folder; create makes them.
    EXPECT_EQ(GetShellFolder(CSIDL_MYVIDEO | CSIDL_FLAG_CREATE, false), Root() + "Videos/");
    EXPECT_TRUE(fs::is_directory(Root() + "Videos"));
    EXPECT_EQ(GetShellFolder(CSIDL_PERSONAL, false), Root() + "Documents/");

    // The xdg-user-dirs entries win, with $HOME expanded and quotes removed.
    qc::test::WriteFileBytes(
        qc::test::TestRoot() / "config" / "user-dirs.dirs",
        "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_MUSIC_DIR=\"/srv/music\"\n"
        "XDG_PICTURES_DIR=\"$HOME/\"\n");
    EXPECT_EQ(GetShellFolder(CSIDL_MYVIDEO, false), Root() + "Filme/");
    EXPECT_EQ(GetShellFolder(CSIDL_MYMUSIC, false), "/srv/music/");
    EXPECT_EQ(GetShellFolder(CSIDL_MYPICTURES, false),
              Root() + "Pictures/"); // "$HOME/" means unset

    // XDG_DATA_HOME unset or relative: ~/.local/share.
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(GetShellFolder(CSIDL_APPDATA, false), Root() + ".local/share/");
}

TEST(ShellFolders, NoHomeUsesPasswordEntry) {
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    std::string home = pw->pw_dir;
    if (home.back() != '/')
        home += '/';
    EXPECT_EQ(GetHomeFolder(), home);
    EXPECT_EQ(GetShellFolder(CSIDL_APPDATA, false), home + ".local/share/");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(GetHomeFolder(), home);
}

TEST(ShellFolders, CreateFailsWhenAFileIsInTheWay) {
    qc::test::WriteFileBytes(qc::test::TestRoot() / "datafile", "x");
    ::setenv("XDG_DATA_HOME", (qc::test::TestRoot() / "datafile" / "sub").c_str(), 1);
    EXPECT_EQ(GetShellFolder(CSIDL_APPDATA, true), "");
    EXPECT_EQ(GetShellFolder(CSIDL_APPDATA, false), Root() + "datafile/sub/");
}

TEST(ShellFolders, InstallFolderIsTheExecutablesFolder) {
    std::string exe = GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::is_regular_file(exe));
    EXPECT_EQ(GetInstallFolder(), fs::path(exe).parent_path().string() + "/");
}

TEST(ShellFolders, FindPathNoCase) {
    fs::create_directories(qc::test::TestRoot() / "localizations" / "en");
    qc::test::WriteFileBytes(qc::test::TestRoot() / "localizations" / "en" / "Strings.INI", "x");
    auto found = FindPathNoCase(Root(), "Localizations/EN");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, Root() + "localizations/en");
    found = FindPathNoCase(Root(), "LOCALIZATIONS\\en\\strings.ini");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, Root() + "localizations/en/Strings.INI");
    EXPECT_TRUE(FindPathNoCase(Root(), "Localizations/EN/")); // a trailing separator is allowed
    EXPECT_FALSE(FindPathNoCase(Root(), "Localizations/DE"));
    EXPECT_FALSE(FindPathNoCase(Root(), "Localizations/../localizations"));
    EXPECT_FALSE(FindPathNoCase(Root(), ""));
}

/*
 * Exercises the scan with a fake host that takes filter names from the lines of an ordinary text
 * file. Each test writes such files below the test root, scans them into its own list and checks
 * which entries were added. The factory is mostly passed in directly; one test also installs it
 * globally and clears it again, since that setting is shared by the whole process.
 */
#include "base/vdub/VirtualDubFilters.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "base/digest/Hashes.h"
#include "platform/win/Text.h"

namespace qc {
namespace {

// A host that lists the filters named on the lines of the plug-in file ("fail" refuses to load).
class LineHost : public CVDPlugin {
public:
    // Fails with a non-zero code when the content begins with "fail". Otherwise each line becomes
    // a filter name, its position being the index. The scan must ask for enumeration only, which
    // is checked here.
    int Load(const std::string& path, int* version, bool enumerateOnly, bool) override {
        EXPECT_TRUE(enumerateOnly);
        *version = 14;
        std::string text = test::ReadFileBytes(path);
        if (text.rfind("fail", 0) == 0)
            return 3;
        std::size_t start = 0;
        // A missing final newline still yields the last name, and a present one adds no empty
        // name, because start has then reached the end of the text.
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            m_names.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return 0;
    }
    int GetFilterCount() const override { return static_cast<int>(m_names.size()); }
    std::string GetFilterText(int selector, int index) const override {
        if (selector != 0 || index < 0 || index >= GetFilterCount())
            return {};
        return m_names[index];
    }
    int GetInProcess() const override { return 1; }

private:
    std::vector<std::string> m_names;
};

// Every call makes a new host, so names from one file cannot carry over into the next scan.
VDPluginFactory LineHosts() {
    return [] { return std::make_unique<LineHost>(); };
}

// Writes a plug-in file below the test root, creating its directories, and returns the full path.
std::string Plugin(const std::string& relative, const std::string& content) {
    auto path = test::TestRoot() / relative;
    std::filesystem::create_directories(path.parent_path());
    test::WriteFileBytes(path, content);
    return path.string();
}

TEST(VirtualDubFilters, OneEntryPerFilterOnce) {
    std::vector<VirtualDubFilterEntry> list;
    const std::string path = Plugin("a/three.vdf", "Blur\nSharpen\nLevels");
    AddVirtualDubFilters(path, list, LineHosts());
    ASSERT_EQ(list.size(), 3u);
    const std::string md5 = hashes::GetFileMD5(path, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].index, i);
        EXPECT_EQ(list[i].path, path);
        EXPECT_EQ(list[i].x64Module, 1);
        EXPECT_EQ(list[i].hasConfig, 0);
    }
    EXPECT_EQ(list[1].name, "Sharpen");
    EXPECT_EQ(list[1].key, md5 + "-1-Sharpen");

    AddVirtualDubFilters(path, list, LineHosts()); // the same file again
    // Same bytes under another directory and with an upper-case extension: the file is accepted,
    // but its keys are already in the list.
    AddVirtualDubFilters(Plugin("b/three.VDF", "Blur\nSharpen\nLevels"), list,
                         LineHosts()); // a copy elsewhere
    EXPECT_EQ(list.size(), 3u);
    // Keys compare without regard to case.
    for (auto& entry : list)
        entry.key = text::ToUpper(entry.key);
    AddVirtualDubFilters(path, list, LineHosts());
    EXPECT_EQ(list.size(), 3u);
}

TEST(VirtualDubFilters, OtherFilesAddNothing) {
    std::vector<VirtualDubFilterEntry> list;
    AddVirtualDubFilters(Plugin("c/plugin.dll", "Blur"), list, LineHosts());
    AddVirtualDubFilters(Plugin("c/noext", "Blur"), list, LineHosts());
    AddVirtualDubFilters(Plugin("c/broken.vdf", "fail"), list, LineHosts());
    // This file is never created, so the scan ends where the hash comes back empty.
    AddVirtualDubFilters((test::TestRoot() / "c/missing.vdf").string(), list, LineHosts());
    // Without an installed host nothing loads (a Windows module is not loadable here).
    AddVirtualDubFilters(Plugin("c/real.vdf", "MZ\x90"), list);
    EXPECT_TRUE(list.empty());
    AddVirtualDubFilters(Plugin("d/upper.VDF", "Only"), list, LineHosts());
    ASSERT_EQ(list.size(), 1u);
    // From here a scan without its own factory uses this host. It has to be cleared afterwards, or
    // later tests in the process would no longer get the refusing one.
    SetVDPluginFactory(LineHosts());
    AddVirtualDubFilters(Plugin("d/installed.vdf", "Installed"), list);
    SetVDPluginFactory(nullptr);
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
} // namespace qc

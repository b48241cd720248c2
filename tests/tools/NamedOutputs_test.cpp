// The program's writers of files a user names (or whose names come from outside text: a video's
// title, a template, a model's file name) each meet a folder, a FIFO, a socket, a device node made
// in the test's folder and a link to it. Some used to open the name plainly: a FIFO blocked the
// writer, a device took the bytes and the write was reported done. Each now refuses with a message
// that names the path, and leaves the node (and the link) as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Before the web task's header: the project headers it pulls in name the media layer's types
// as "media::", which the web task's namespace (qc::media) would otherwise take.
#include "ui/wizards/FileWizardBG.h"

#include "LogCapture.h"
#include "OddFiles.h"
#include "TemplateService.h"
#include "TestEnvironment.h"
#include "base/digest/Hashes.h"
#include "base/fsutil/CatalogueFiles.h"
#include "base/streams/MemoryStream.h"
#include "effects/ai/StyleModels.h"
#include "media/webtask/WebTask.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/downloader/WebRequest.h"
#include "ui/templates/TemplatesPane.h"

namespace {

namespace fs = std::filesystem;

struct NamedWriter {
    const char* what;
    const char* name;
    // Writes onto path; true when the writer reported the file written.
    std::function<bool(const std::string& path)> write;
};

TEST(NamedOutputs, EveryWriterRefusesSpecialTargets) {
    const fs::path root = qc::test::TestRoot() / "named-outputs";
    const fs::path in = root / "in";
    fs::create_directories(in);
    qc::test::TemplateService site(root / "site");
    ASSERT_GT(site.Port(), 0);
    site.Put("clip.bin", std::string(5000, 'v'));
    qc::test::WriteFileBytes(in / "tpl.vproj", "project");
    const std::vector<NamedWriter> writers = {
        {"video thumbnail", "thumb.jpg.bmp",
         [](const std::string& path) {
             return qc::ui::downloader::WriteThumbnailBmp(nullptr, 180, path);
         }},
        {"video download", "clip.flv",
         [&](const std::string& path) {
             qc::media::webtask::CWebTask task;
             return task.DownloadUrl(site.Url("/clip.bin"), path, 0, true) !=
                    qc::media::webtask::CWebTask::kFileFailed;
         }},
        {"template copy", "tpl.vproj",
         [&](const std::string& path) {
             qc::catalogue::TemplateRef node = qc::catalogue::CEffectTemplate::Create();
             node->m_NodeUid = "A", node->m_Type = 1, node->m_PathType = 2;
             node->m_Path = (in / "tpl.vproj").string();
             qc::ui::TemplateCopyCounts counts;
             qc::ui::CopyTemplateFiles({node}, fs::path(path).parent_path().string(),
                                       (root / "previews").string(), counts, nullptr, 0);
             return counts.templates > 0;
         }},
        {"template project import", "w.vproj",
         [&](const std::string& path) {
             qc::test::WriteFileBytes(in / "w.vproj", "project");
             return qc::ui::ImportTemplateProjects(
                        {(in / "w.vproj").string()}, fs::path(path).parent_path().string() + "/",
                        [](const std::string&) { return true; }, nullptr) == 1;
         }},
        {"model import", "style.t7",
         [&](const std::string& path) {
             const fs::path model = in / "style.t7";
             qc::test::WriteFileBytes(model, "model");
             const bool moved = qc::effects::ai::MoveFileChecked(
                 model.string(), path, qc::hashes::GetFileMD5(model.string(), true));
             EXPECT_EQ(moved, !fs::exists(model)) << "the chosen file stays when not moved";
             return moved;
         }},
        {"file stream", "s.bin",
         [](const std::string& path) {
             IStreamPtr stream;
             return FileStream::Create(path, &stream) == S_OK;
         }},
        {"durable write", "d.xml",
         [](const std::string& path) { return qc::fsutil::WriteFileDurably(path, "<List/>"); }},
        {"list catalogue", "models.xml",
         [](const std::string& path) {
             return qc::fsutil::ReplaceFileThroughNew(path, "<List/>");
         }},
    };
    for (const NamedWriter& w : writers) {
        SCOPED_TRACE(w.what);
        for (const auto& target :
             qc::test::MakeOddTargets((root / "odd" / w.name).string(), w.name)) {
            SCOPED_TRACE(target.label);
            qc::test::LogCapture log;
            EXPECT_FALSE(w.write(target.path));
            EXPECT_TRUE(log.Has(target.path)) << ::testing::PrintToString(log.Lines());
            EXPECT_TRUE(qc::test::IsOddTargetIntact(target));
        }
        // And a plain new file is written.
        const fs::path plain = root / "plain" / w.what / w.name;
        fs::create_directories(plain.parent_path());
        EXPECT_TRUE(w.write(plain.string()));
        EXPECT_TRUE(fs::is_regular_file(plain));
    }
}

} // namespace

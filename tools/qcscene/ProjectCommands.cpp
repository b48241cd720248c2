// qcscene commands over project files.
//   project-save OUT [--record-streams] [--backup]
//                  saves a new project of one empty scene through the save protocol (twice with
//                  --backup, so that OUT.bak holds the first save); the scene writes only its
//                  settings section
//   project-open IN
//                  opens a project and prints "IsComplete", its root keys and the scene count
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "base/appparams/AppParameters.h"
#include "model/project/Project.h"

namespace {

using Args = std::vector<std::string>;
using namespace qc::project;

// The saving options the application settings hold, given on the command line here.
struct SaveOptions {
    std::int32_t createBackup = 0;
    std::int32_t unixMode = 0;
    // The entries hold the addresses of the two members above, so the parser may set the flags
    // after the table is registered. The table is passed on without a length, and an empty entry
    // closes it.
    qc::base::AppParameterEntry table[3] = {
        {qc::base::kAppParamBool, "CreateBackup", &createBackup, 0},
        {qc::base::kAppParamBool, "SaveInUnixCompatibleMode", &unixMode, 0},
        {},
    };
    // The registered table lies inside this object, so the object must outlive every save that
    // reads the options. The destructor puts null in its place, so that no pointer to a dead stack
    // object stays behind.
    SaveOptions() { qc::base::SetAppParameterTable(table); }
    ~SaveOptions() { qc::base::SetAppParameterTable(nullptr); }
};

// A new, empty scene: the scene-settings section with the values every new scene has, and no
// objects.
class CNewScene : public IProjectScene {
public:
    // Only a reference is kept, so the project must live at least as long as its scene.
    explicit CNewScene(CProjectSettings& project) : m_project(project) {}
    // This scene exists only to be saved; project-open never creates one.
    bool Load(CStorageReader&, ProjectLoadContext&) override { return false; }
    bool Save(CStorageWriter& storage, ProjectSaveContext&) override {
        static constexpr FMTID kSceneSettings{
            0x6558119A, 0x8911, 0x44F0, {0xA4, 0x3F, 0xAA, 0xDE, 0x0A, 0xED, 0xDE, 0x8E}};
        // Cuts the first and last character, the braces around the GUID text: 38 characters become
        // 36.
        std::string uid = GuidToString(NewGuid());
        uid = uid.substr(1, uid.size() - 2);
        auto w = storage.CreateProperties(kSceneSettings);
        // The constant is above the largest int32, so the cast keeps its bits and gives the
        // negative value -195505849. Each write passes its result to UpdateResult and the later
        // writes still run; the outcome is returned once, at the end, so a write added without
        // UpdateResult would lose its failure.
        w.UpdateResult(w.WriteInt("signature", std::int32_t(0xF458D147u)));
        w.UpdateResult(w.WriteString("SceneUID", uid));
        // Only the first element names std::pair. The list takes its element type from it, and the
        // bare brace pairs that follow convert to that type.
        for (const auto& [key, value] : {std::pair{"TemplateType", 0},
                                         {"TemplateThumbnail", -1},
                                         {"TemplatePreview", -1},
                                         {"TemplateObjectsCount", 0}})
            w.UpdateResult(w.WriteInt(key, value));
        w.UpdateResult(w.WriteString("Title", ""));
        for (const auto& [key, value] :
             {std::pair{"Enabled", 1}, {"Automaticaly", 1}, {"Duration", 0}, {"UseParentColor", 1}})
            w.UpdateResult(w.WriteInt(key, value));
        w.UpdateResult(w.WriteUInt("BackgroundColor", 0));
        w.UpdateResult(w.WriteInt("TransparentLevel", 100));
        w.UpdateResult(w.WriteDouble("AudioVolume", 0.0));
        // Read from the project at save time, so a rate changed after the scene was made is still
        // the one written.
        w.UpdateResult(w.WriteDouble("FrameRate", m_project.GetFrameRate()));
        return w.GetResult();
    }
    std::string GetTitle() const override { return {}; }
    bool IsModified() const override { return false; }
    std::uint32_t GetObjectCount() const override { return 0; }
    void SetNotifyChanges(bool) override {}

private:
    CProjectSettings& m_project;
};

// Returns 0 when saved, 1 when a save fails and 2 for wrong arguments. The options may stand
// before or after OUT.
int ProjectSave(const Args& args) {
    // Declared before the project, so it is destroyed after it and the option table stays
    // registered for the project's whole life.
    SaveOptions options;
    std::string out;
    for (const std::string& a : args) {
        if (a == "--record-streams")
            options.unixMode = 1;
        else if (a == "--backup")
            options.createBackup = 1;
        else if (out.empty() && !a.empty() && a[0] != '-')
            out = a;
        else {
            std::fprintf(stderr, "qcscene: project-save OUT [--record-streams] [--backup]\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "qcscene: project-save OUT [--record-streams] [--backup]\n");
        return 2;
    }
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->AddScene(SceneRef::Adopt(new CNewScene(*project)));
    ProjectSaveContext context;
    context.withProjectData = true;
    // A first save to a new path finds no earlier file to keep, hence the second pass with
    // --backup. A failure in either pass ends the command with 1.
    const int saves = options.createBackup ? 2 : 1;
    for (int i = 0; i < saves; ++i) {
        if (!project->SaveProject(out, context)) {
            std::fprintf(stderr, "qcscene: project-save: '%s' not saved\n", out.c_str());
            return 1;
        }
    }
    std::printf("saved %s\n", out.c_str());
    return 0;
}

int ProjectOpen(const Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "qcscene: project-open IN\n");
        return 2;
    }
    ProjectRef project = CProject::CreateNew(nullptr, false);
    ProjectLoadContext context;
    // Kept apart from the return value of OpenProject: a project that opens but is not complete is
    // reported in the output, not refused.
    int complete = 0;
    if (!project->OpenProject(args[0], &complete, context)) {
        std::fprintf(stderr, "qcscene: project-open: '%s' is not a readable project\n",
                     args[0].c_str());
        return 1;
    }
    const auto& m = project->GetMetaTagsBlock();
    const auto& v = project->Values();
    std::printf("IsComplete=%d\n", complete);
    std::printf("InitedAppVersion=%s\n", project->GetInitedAppVersion().c_str());
    std::printf("ProjectUID=%s\n", project->GetProjectUID().c_str());
    std::printf("ObjectIDCounter=%d\n", project->GetObjectIDCounter());
    std::printf("ProjectType=%d\n", v.projectType);
    std::printf("Title=%s\n", m.title.c_str());
    std::printf("Date=%lld\n", static_cast<long long>(m.creationTime));
    // Shows only whether a password is set, so the password itself never reaches the output or a
    // test log.
    std::printf("Password=%s\n", project->GetPassword().empty() ? "" : "<set>");
    std::printf("Width=%d\nHeight=%d\nFrameRate=%g\n", m.width, m.height, m.frameRate);
    std::printf("Frequency=%u\nChannels=%d\n", m.sampleRate, m.channels);
    std::printf("scenes=%zu\n", project->GetScenes().size());
    return 0;
}

} // namespace

// The handlers are local to this file, so the command table reaches them through these
// registrations.
QCSCENE_COMMAND("project-save", "OUT [--record-streams] [--backup]", ProjectSave);
QCSCENE_COMMAND("project-open", "IN", ProjectOpen);

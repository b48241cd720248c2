// quillcut: the editor's entry point. For now the program sets up its application base and logging,
// logs its start and ends; the editor's services and windows join the start-up as they are built.

#include <string>
#include <vector>

#include "base/appbase/ApplicationBase.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "pixel/kernels/KernelInstaller.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace {

constexpr const char* kProductMutexName = "Tolvane-Quillcut-Instance";
constexpr const char* kTraceConfiguration =
    "/P7.Dir=%s P7.On=0 /P7.Sink=FileBin /P7.Pool=32768 /P7.Files=5 /P7.Roll=50mb";

class CQuillcutApp : public qc::base::CApplicationBase {
public:
    CQuillcutApp() : CApplicationBase(kProductMutexName, "Quillcut") {}

    int InitInstance() {
        InitCom(0, TRUE, TRUE);

        // Logs folder: <application data>/Tolvane/Quillcut/Logs/, or Logs/ in the install folder.
        if (GetSpecialFolderPath(qc::fsutil::CSIDL_APPDATA, m_strLogsFolder, TRUE)) {
            qc::fsutil::AppendSubfolder(m_strLogsFolder, "Tolvane", true);
            qc::fsutil::AppendSubfolder(m_strLogsFolder, "Quillcut", true);
        }
        qc::fsutil::AppendSubfolder(m_strLogsFolder, "Logs", true);
        // The trace files that were there before this run (the crash report attaches only newer
        // ones).
        qc::fsutil::FindFilesByMask(m_strLogsFolder, "*.trace", m_arrStartupTraceFiles);

        if (!InitP7Log(qc::text::Format(kTraceConfiguration, m_strLogsFolder.c_str()), FALSE))
            InitLogging("Tolvane\\Quillcut");
        QC_LOG_INFO("Version = %i.%i.%i.%i", QC_VERSION_MAJOR, QC_VERSION_MINOR, QC_VERSION_PATCH,
                    QC_VERSION_BUILD);
        QC_LOG_INFO("InstanceAlreadyExists = %i", InstanceExists());
        qc::pixel::InstallCpuEffectKernels();

        qc::base::CloseLogging(this);
        return 0;
    }

private:
    std::string m_strLogsFolder;
    std::vector<std::string> m_arrStartupTraceFiles;
};

} // namespace

int main() {
    CQuillcutApp app;
    return app.InitInstance();
}

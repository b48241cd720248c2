#pragma once
// The converter window as the downloader's page sees it (kept apart from the page so that the
// window's header needs nothing of the tasks).

#include <string>

namespace qc::ui::downloader {

class CDownloaderDialog;

// What the downloader uses of the converter window that holds it.
class IDownloaderHost {
public:
    virtual ~IDownloaderHost() = default;
    virtual std::string GetRibbonUrl() = 0;
    virtual void SetRibbonUrl(const std::string& text) = 0;
    // The output folder shown in the ribbon changed.
    virtual void OnOutputFolderChanged() = 0;
    virtual bool IsConverting() = 0;
    // The converter panel's AddFile: negative on failure, 1 when the converter has reported it.
    virtual int AddFileToConverter(const std::string& path) = 0;
    virtual void SelectConversionTab() = 0;
    // A downloaded file in the converter's audio export dialog and in its file information
    // dialog (nothing when the file does not open).
    virtual void ExportDownloadedAudio(const std::string& path) = 0;
    virtual void ShowDownloadedFileInfo(const std::string& path) = 0;
};

} // namespace qc::ui::downloader

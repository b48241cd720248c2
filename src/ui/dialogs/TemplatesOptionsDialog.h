#pragma once
// "Template settings": the flags and preview files of the selected catalogue templates. A flag the
// selected templates disagree on is absent: its box is disabled and the flag is left alone.

#include <optional>
#include <string>

#include "platform/window/core/Dialog.h"
#include "ui/controls/MyBrowseEdit.h"

namespace qc::ui {

constexpr UINT IDD_TEMPLATES_OPTIONS = 587;
constexpr INT_PTR kUpdateTemplateFile = 6;

class CTemplatesOptionsDialog : public wk::Dialog {
public:
    explicit CTemplatesOptionsDialog(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    std::optional<bool> m_IncludedInPresets;
    std::optional<bool> m_UseDefaultProperties;
    std::optional<bool> m_UseAsTransition;
    std::optional<bool> m_UseTemplateDuration;
    bool m_bDefaultUseTemplateDuration = false;
    std::optional<bool> m_SyncWithServer;
    std::optional<std::string> m_ThumbnailPath;
    std::optional<std::string> m_PreviewVideoPath;
    std::optional<double> m_FileSizeMb;
    // The program runs with the template publisher's configuration.
    bool m_bPublisherMode = false;

    CMyBrowseEdit& GetThumbnailEdit() { return m_Thumbnail; }
    CMyBrowseEdit& GetPreviewEdit() { return m_Preview; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnUpdateFile();

private:
    void ReadBack();
    void SetUpPath(CMyBrowseEdit& edit, UINT id, const std::optional<std::string>& path,
                   const char* filter);
    CMyBrowseEdit m_Thumbnail, m_Preview;
};

} // namespace qc::ui

#pragma once
// The converter window's profile port over the output profile manager: the device is the
// manager's device group, the output format its format type, the profiles those of the group's
// current format, and the sources the manager's file list with its output paths.

#include "media/profiles/ProfileManager.h"
#include "ui/converter/ConverterProfiles.h"

namespace qc::ui {

class CManagerProfiles final : public IConverterProfiles {
public:
    explicit CManagerProfiles(profiles::CProfileManager& manager) : m_Manager(manager) {}

    profiles::CProfileManager& Manager() const { return m_Manager; }

    bool IsInitialized() const override { return m_Manager.IsReady() != 0; }
    void RestoreChoices(int device) override;
    int GetDevice() const override { return m_Manager.m_nGroup < 0 ? 0 : m_Manager.m_nGroup; }
    void SetDevice(int device) override;
    int GetOutputFormat() const override;
    void SelectOutputFormat(int format) override;
    int GetFormatProfileCount(int format) const override;
    std::string GetFormatFilter(int format) const override;
    std::string GetFormatExtension(int format) const override;
    int GetProfileCount() const override { return m_Manager.GetProfileCount(); }
    int GetCurrentProfile() const override { return m_Manager.GetProfileIndex(); }
    void SetCurrentProfile(int index) override;
    std::string GetProfileValue(int index, const std::string& key) const override;
    int GetFileCount() const override { return m_Manager.GetFileCount(); }
    int GetSelectedFile() const override { return m_Manager.m_nSelectedFile; }
    void SelectFile(int index) override { m_Manager.SelectFile(index); }
    std::string GetFilePath(int index) const override;
    double GetFileDuration(int index) const override;
    void CloseFile(int index) override { m_Manager.RemoveFile(index); }
    void CloseAllFiles(bool reapply) override { m_Manager.CloseAllFiles(reapply); }
    void SwapFiles(int a, int b) override;
    bool IsSeparate() const override { return m_Manager.IsSeparateOutputs(); }
    void SetSeparate(bool separate) override { m_Manager.SetSeparateOutputs(separate); }
    std::string GetOutputName(int index) const override { return m_Manager.GetOutputPath(index); }
    void SetOutputName(int index, const std::string& path) override {
        m_Manager.SetOutputPath(index, path);
    }

private:
    profiles::CProfileManager& m_Manager;
};

} // namespace qc::ui

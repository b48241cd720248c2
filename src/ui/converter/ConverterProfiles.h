#pragma once
// What the converter window and its conversion panel ask of the profile manager: the device and
// output format chosen, the output profiles of that format, the source files with their output
// names and whether each source gets its own output. CConverterProfiles keeps all of it in memory
// over a store's readiness; the full manager of the output profiles implements the same port.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::ui {

class IConverterProfiles {
public:
    virtual ~IConverterProfiles() = default;
    virtual bool IsInitialized() const = 0;

    // The remembered choices: the device, its format and each format's profile; choices past the
    // profile counts go back to 0.
    virtual void RestoreChoices(int device) = 0;
    virtual int GetDevice() const = 0;
    virtual void SetDevice(int device) = 0;
    // The format index of the converter's format table; -1 when none.
    virtual int GetOutputFormat() const = 0;
    virtual void SelectOutputFormat(int format) = 0;
    // Profiles the manager holds for a format (any device).
    virtual int GetFormatProfileCount(int format) const = 0;
    virtual std::string GetFormatFilter(int format) const = 0;
    virtual std::string GetFormatExtension(int format) const = 0;

    // The profiles of the current format: named values "ProfileGroup", "ProfileName",
    // "ProfileDescription".
    virtual int GetProfileCount() const = 0;
    virtual int GetCurrentProfile() const = 0;
    virtual void SetCurrentProfile(int index) = 0;
    virtual std::string GetProfileValue(int index, const std::string& key) const = 0;

    // Sources.
    virtual int GetFileCount() const = 0;
    virtual int GetSelectedFile() const = 0;
    virtual void SelectFile(int index) = 0;
    virtual std::string GetFilePath(int index) const = 0;
    virtual double GetFileDuration(int index) const = 0; // ms
    virtual void CloseFile(int index) = 0;
    virtual void CloseAllFiles(bool reapply) = 0;
    // Swaps two sources and rebuilds the joined output's input list.
    virtual void SwapFiles(int a, int b) = 0;
    virtual bool IsSeparate() const = 0;
    virtual void SetSeparate(bool separate) = 0;
    // -1: the selected file; -2: the name as stored for the selected file.
    virtual std::string GetOutputName(int index) const = 0;
    virtual void SetOutputName(int index, const std::string& path) = 0;
};

// One output profile of the in-memory manager.
struct ConverterProfile {
    int format = 0;
    std::string group, name, description;
};

class CConverterProfiles : public IConverterProfiles {
public:
    explicit CConverterProfiles(bool ready = true) : m_bReady(ready) {}

    void SetProfiles(std::vector<ConverterProfile> profiles);
    // Adds a source; its index.
    int AddFile(const std::string& path, double durationMs);

    bool IsInitialized() const override { return m_bReady; }
    void RestoreChoices(int device) override;
    int GetDevice() const override { return m_nDevice; }
    void SetDevice(int device) override;
    int GetOutputFormat() const override { return m_nFormat; }
    void SelectOutputFormat(int format) override;
    int GetFormatProfileCount(int format) const override;
    std::string GetFormatFilter(int format) const override;
    std::string GetFormatExtension(int format) const override;
    int GetProfileCount() const override { return int(Current().size()); }
    int GetCurrentProfile() const override { return m_nProfile; }
    void SetCurrentProfile(int index) override;
    std::string GetProfileValue(int index, const std::string& key) const override;
    int GetFileCount() const override { return int(m_Files.size()); }
    int GetSelectedFile() const override { return m_nSelected; }
    void SelectFile(int index) override;
    std::string GetFilePath(int index) const override;
    double GetFileDuration(int index) const override;
    void CloseFile(int index) override;
    void CloseAllFiles(bool reapply) override;
    void SwapFiles(int a, int b) override;
    bool IsSeparate() const override { return m_bSeparate; }
    void SetSeparate(bool separate) override { m_bSeparate = separate; }
    std::string GetOutputName(int index) const override;
    void SetOutputName(int index, const std::string& path) override;

    int m_nCloseAllCalls = 0;

private:
    struct File {
        std::string path;
        double duration = 0;
        std::string output;
    };
    std::vector<const ConverterProfile*> Current() const;
    int Resolve(int index) const;
    bool m_bReady;
    std::vector<ConverterProfile> m_Profiles;
    std::vector<File> m_Files;
    int m_nDevice = 0, m_nFormat = 27, m_nProfile = 0, m_nSelected = -1;
    bool m_bSeparate = true;
};

} // namespace qc::ui

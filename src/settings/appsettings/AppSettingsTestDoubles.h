#pragma once
// Test doubles of the settings object's tests: a window side that records what it is asked to do
// (and can refuse a window or the clipboard formats), and profile stores that record their end.
// Every event goes into one shared list, so tests can check the order across them.

#include <memory>
#include <string>
#include <vector>

#include "media/profiles/ProfileStore.h"
#include "platform/gfx/Image.h"
#include "settings/appsettings/AppWindowPorts.h"

namespace qc::settings::test {

using EventLog = std::vector<std::string>;

class RecordingAppWindows : public IAppWindows {
public:
    class Window : public IAppWindow {
    public:
        Window(EventLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
        ~Window() override { m_log.push_back("destroy " + m_name); }
        const std::string& Name() const { return m_name; }

    private:
        EventLog& m_log;
        std::string m_name;
    };
    class ImageList : public IAppImageList {
    public:
        ImageList(const gfx::Image* strip, int side, int count, int grow)
            : hasStrip(strip != nullptr), side(side), count(count), grow(grow) {
            if (strip)
                this->strip = *strip;
        }
        int AddIcon(const gfx::Image&) override { return count + int(added++); }
        bool hasStrip;
        gfx::Image strip;
        int side, count, grow;
        std::size_t added = 0;
    };

    explicit RecordingAppWindows(EventLog& log) : m_log(log) {}

    std::string failWindow;     // the name of a window that cannot be made
    bool failClipboard = false; // every clipboard registration fails
    int dpi = 96;
    std::vector<std::string> iconAsks; // the file types asked for desktop icons
    bool noIcons = false;              // the desktop has no file type icons
    COLORREF colors[3] = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)}; // text, grey, face

    static std::string NameOf(IAppWindow* window) {
        auto* w = dynamic_cast<Window*>(window);
        return w ? w->Name() : "none";
    }

    UINT RegisterClipboardFormat(const std::string& name) override {
        m_log.push_back("clipboard " + name);
        return failClipboard ? 0 : UINT(0xC000 + m_log.size());
    }
    int LastError() const override { return failClipboard ? 1400 : 0; }
    COLORREF GetSystemColor(SystemColor color) override { return colors[int(color)]; }
    int GetScreenDpi() override { return dpi; }
    std::unique_ptr<IAppImageList> CreateImageList(const gfx::Image* strip, int side, int count,
                                                   int grow) override {
        m_log.push_back("image list " + std::to_string(side));
        return std::make_unique<ImageList>(strip, side, count, grow);
    }
    bool GetFileTypeIcon(const std::string& extension, int side, gfx::Image& icon) override {
        iconAsks.push_back(extension);
        return !noIcons && icon.Create(side, side);
    }
    void InitSkin() override { m_log.push_back("init skin"); }
    void InitTheme() override { m_log.push_back("init theme"); }
    void UnloadSkin() override { m_log.push_back("unload skin"); }
    void ResetKitTheme() override { m_log.push_back("reset kit theme"); }

    std::unique_ptr<IAppWindow> CreateMainWindow() override { return Make("main window"); }
    std::unique_ptr<IAppWindow> CreateEditorPage() override { return Make("editor page"); }
    std::unique_ptr<IAppWindow> CreateSceneWindow() override { return Make("scene window"); }
    std::unique_ptr<IAppWindow> CreateTimeLineManager(int index) override {
        return Make(index == 0 ? "timeline" : "key editor");
    }
    void LinkTimeLineManagers(IAppWindow* timeline, IAppWindow* keyEditor) override {
        m_log.push_back("link " + NameOf(timeline) + " / " + NameOf(keyEditor));
    }
    std::unique_ptr<IAppWindow> CreateConverterWindow(IAppWindow* owner,
                                                      profiles::IProfileStore* store) override {
        auto window = Make("converter window");
        if (window)
            m_log.push_back("converter owner " + NameOf(owner) + ", profiles " +
                            (store ? store->GetProductName() : "none"));
        return window;
    }
    void SetConverterProfiles(IAppWindow* converter, profiles::IProfileStore* store) override {
        m_log.push_back("converter " + NameOf(converter) + " gets " +
                        (store ? store->GetProductName() : "none"));
    }
    std::unique_ptr<IAppWindow> CreatePopupHandler() override { return Make("popup handler"); }
    std::unique_ptr<IAppWindow> CreateMouseHostWindow() override { return Make("mouse host"); }
    void RecordInEditorContext(AppWindowRole role, IAppWindow* window) override {
        if (window)
            m_log.push_back("record " + std::to_string(int(role)) + " " + NameOf(window));
    }

private:
    std::unique_ptr<IAppWindow> Make(const std::string& name) {
        if (name == failWindow) {
            m_log.push_back("refuse " + name);
            return nullptr;
        }
        m_log.push_back("make " + name);
        return std::make_unique<Window>(m_log, name);
    }

    EventLog& m_log;
};

class RecordingProfileStore : public profiles::IProfileStore {
public:
    RecordingProfileStore(EventLog& log, std::string product, std::string folder,
                          std::uint64_t flags, std::int32_t ready)
        : m_log(log), m_product(std::move(product)), m_folder(std::move(folder)), m_flags(flags),
          m_ready(ready) {}
    ~RecordingProfileStore() override { m_log.push_back("destroy store " + m_product); }
    std::int32_t IsReady() const override { return m_ready; }
    const std::string& GetProductName() const override { return m_product; }
    const std::string& GetFolderName() const override { return m_folder; }
    std::uint64_t GetDefaultColorSpace() const override { return m_flags; }

private:
    EventLog& m_log;
    std::string m_product, m_folder;
    std::uint64_t m_flags;
    std::int32_t m_ready;
};

} // namespace qc::settings::test

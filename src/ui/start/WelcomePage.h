#pragma once
// The start page shown while no project is open: a markup page that lists the recent projects and
// offers the ways to start. Clicks on tagged elements of the page run the page's actions; project
// files dropped onto the page are opened.

#include <string>
#include <vector>

#include "base/threads/BaseThread.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/MarkupStatic.h"

namespace qc::ui {

constexpr UINT IDD_START_PAGE = 232;
constexpr UINT IDC_START_MARKUP = 2314;
constexpr UINT IDC_START_PICTURE = 2268;
constexpr UINT IDC_START_LIST = 2266;
constexpr UINT IDC_START_LIST_HEADERS = 2267;
constexpr UINT IDC_START_NEW = 2265;
constexpr UINT IDC_START_OPEN = 2259;
// The main window's New project and Open project commands.

// What the page needs of the main window.
class IStartPageOwner {
public:
    virtual ~IStartPageOwner() = default;
    // Opens a project file; true when it opened.
    virtual bool OpenProjectFile(const std::string& path) = 0;
    // The new-project wizard in a mode (1 blank project, 2 import content, 3 slide show).
    virtual void NewProject(int mode) = 0;
    // The new-project settings for capturing (4 video, 5 the screen).
    virtual void ShowProjectSettings(int mode) = 0;
    // The recent-file list, newest first (an empty entry ends it).
    virtual std::vector<std::string> GetRecentFiles() = 0;
};

// The projects the page lists: the recent files (cloud entries unchecked, local ones only when
// they exist), then the folder's "*.vproj" files by last access, newest first; each path once
// (compared without regard to case), at its first place.
std::vector<std::string> BuildRecentProjectList(const std::vector<std::string>& recent,
                                                const std::string& projectsFolder);

// A tag "Name(arguments)" split; false when it has no such form.
bool SplitMarkupTag(const std::string& tag, std::string& name, std::string& arguments);
// The redirect service's address for an id (percent-encoded into the "id" query value).
std::string RedirectAddress(const std::string& base, const std::string& id);

class CWelcomePage : public wk::Dialog {
public:
    CWelcomePage();
    BOOL OnInitDialog() override;

    // Rebuilds the recent project list and the page.
    void Refresh();
    void SetOwner(IStartPageOwner* owner) { m_pOwner = owner; }

    // Tells the page's worker to stop (the close sequence).
    void StopWorker();
    bool IsWorkerStopped() const { return m_Worker.IsStopRequested(); }

    CMarkupStatic& GetMarkup() { return m_wndMarkup; }
    const std::vector<std::string>& GetRecentList() const { return m_wndMarkup.m_RecentFiles; }

    // The action of a tagged element (the page's handler of the element's mouse-up event).
    void OnMarkupAction(wk::markup::Element& sender, wk::markup::RoutedEventArgs& args);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnDropFiles(const std::vector<std::string>& files);
    void OnNewProject();
    void OnOpenProject();
    void OnListDblClk(wk::NMHDR* header, LRESULT* result);
    LRESULT OnReattach(WPARAM w, LPARAM l);
    void AttachHandlers();
    void RunCommand(const std::string& command, const std::string& parameter);

private:
    CMarkupStatic m_wndMarkup;
    wk::Static m_wndPicture;
    wk::ListCtrl m_wndList;
    wk::Static m_wndListHeaders;
    wk::Button m_btnNew, m_btnOpen;
    std::vector<std::string> m_ListPaths;
    CBaseThread<CWelcomePage> m_Worker;
    IStartPageOwner* m_pOwner = nullptr;
};

} // namespace qc::ui

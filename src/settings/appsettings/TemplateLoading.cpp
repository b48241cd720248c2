// The template sets loaded while the main window starts, in their fixed order behind the splash
// window.

#include <algorithm>

#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "platform/win/Log.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/catalogue/TemplateSync.h"
#include "settings/params/AppParams.h"

namespace qc::settings {

// The steps run in a fixed order, and a set that is missing or broken ends in the log at most: the
// loading goes on and the result is true. The splash window and the audio callback may both be
// absent.
bool CAppSettings::InitTemplates(IAppWindow* splash, const std::function<void()>& audioPresets) {
    // Needs both a window and a handler; otherwise the texts are dropped and the loading runs just
    // the same.
    auto text = [&](const char* words) {
        if (splash && m_splashTextHandler)
            m_splashTextHandler(splash, words);
    };
    const std::string& user = m_userTemplateFolder;
    const std::string programTemplates = m_programFolder + "Templates/";
    QC_LOG_INFO("Init templates: start");

    fsutil::FindFileNamesByMask(m_programFolder + "Shortcuts/", "*.xml", m_ShortcutSchemes);

    text("Loading templates list");
    {
        // This environment is shared by the whole process and is filled before LoadCatalogue,
        // which is handed nothing but the root node.
        auto& env = catalogue::Environment();
        env.programFolder = m_programFolder;
        env.userTemplateFolder = user;
        env.userDataFolder = m_params.AppDataPath;
        // "/data/app" becomes "/data/app/". An empty folder stays empty, as a lone slash would
        // name the root of the file system.
        if (!env.userDataFolder.empty() && env.userDataFolder.back() != '/')
            env.userDataFolder += '/';
        // The publisher's addresses replace the service's (the service address itself is set by
        // the application from "TemplateServiceURL").
        env.customTemplateUrl = m_CustomConfig ? m_CustomConfig->templateUrl : std::string();
        env.updateXml = !m_CustomConfig || m_CustomConfig->updateXml;
        catalogue::PreviewBaseOverrides() = {
            m_CustomConfig ? m_CustomConfig->videoUrl : std::string(),
            m_CustomConfig ? m_CustomConfig->imageUrl : std::string()};
        // Catalogue nodes of shipped projects list the projects' template scenes.
        env.expandFromProject = catalogue::ExpandFromProjectFile;
        // Variations of a node's children, soft first, named as the language says.
        env.makeVariations = [](catalogue::CEffectTemplate& node) {
            // Looked up when variations are made, not once here, so the names follow the language
            // in use at that time.
            auto& texts = base::CLanguageManager::Instance();
            catalogue::MakeTemplateVariations(
                node, true, texts.GetStringByKey("Templates.PostfixStronger", "soft"),
                texts.GetStringByKey("Templates.PostfixStrong", "sharp"));
        };
        // The list is searched at the time of the question, so favourites loaded further down or
        // added later count too. The callback holds this object's address and must not be called
        // after the object is gone.
        env.isFavourite = [this](const std::string& uid) {
            return std::find(m_FavoriteTemplates.begin(), m_FavoriteTemplates.end(), uid) !=
                   m_FavoriteTemplates.end();
        };
        m_TemplateCatalogue = catalogue::CEffectTemplate::Create();
        const bool loaded = catalogue::LoadCatalogue(*m_TemplateCatalogue);
        QC_LOG_INFO("Load templates list: %d", int(loaded));
    }

    // Each loader clears its list before reading, so nothing from a failed user file remains when
    // the program's default is tried.
    if (!LoadFavoriteTemplates(user + "favorites.xml"))
        LoadFavoriteTemplates(programTemplates + "favorites.xml");
    if (!LoadQuickAccessTemplates(&m_QuickAccessTemplates, m_QuickAccessMaxId,
                                  user + "quickaccess.xml"))
        LoadQuickAccessTemplates(&m_QuickAccessTemplates, m_QuickAccessMaxId,
                                 programTemplates + "quickaccess.xml");

    if (m_params.PreloadTemplates) {
        text("Loading transitions templates");
        LoadTransitionTemplates();
    }
    text("Loading user templates");
    // The user's folder goes first on purpose of order: LoadProjectsTemplates drops scenes whose
    // uid is already loaded, so the user's copy of a shipped scene is the one that stays.
    LoadProjectsTemplates(user + "Projects/");
    text("Loading Projects templates");
    LoadProjectsTemplates(programTemplates + "Projects/");

    text("Loading Twists presets");
    // Logs 0 for success and 1 for failure, unlike the catalogue's line above, where 1 means
    // loaded.
    QC_LOG_INFO("Init twist templates: %d", LoadTwistTemplates());

    text("Loading LUT presets");
    FindLUTTemplates();
    LoadPresetLists(text);
    text("Loading curves presets");
    LoadCurvesTemplates();
    text("Loading quick style presets");
    // Pairs each holder with its project file. Six come from the program folder and the last from
    // the user's, which LoadUserStyles can read again on its own.
    const struct {
        project::ProjectRef* holder;
        std::string path;
    } styles[] = {{&m_ShapesStyles, programTemplates + "shapes.vproj"},
                  {&m_CurveLinesStyles, programTemplates + "curve_lines.vproj"},
                  {&m_DelogoStyles, programTemplates + "delogo.vproj"},
                  {&m_QuickStyles, programTemplates + "quickstyles.vproj"},
                  {&m_InstagramStyles, programTemplates + "instagramstyles.vproj"},
                  {&m_CurvesStyles, programTemplates + "curves.vproj"},
                  {&m_UserStyles, user + "userstyles.vproj"}};
    for (const auto& style : styles)
        LoadStylesTemplate(*style.holder, style.path);
    text("Loading timeline colors");
    LoadTimelineColors();

    // Runs after all the sets above are in place.
    if (audioPresets)
        audioPresets();
    QC_LOG_INFO("Init templates: done");
    return true;
}

} // namespace qc::settings

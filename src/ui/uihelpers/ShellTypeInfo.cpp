#include "ui/uihelpers/ShellTypeInfo.h"

#include <gio/gio.h>

#include "ui/icons/IconLoader.h"

namespace qc::ui {

ShellTypeInfo GetShellTypeInfo(const std::string& extension) {
    ShellTypeInfo info;
    std::string name = "any";
    if (!extension.empty())
        name += extension.front() == '.' ? extension : "." + extension;
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    if (!type)
        return info;
    gchar* mime = g_content_type_get_mime_type(type);
    info.contentType = mime ? mime : type;
    g_free(mime);
    if (gchar* description = g_content_type_get_description(type)) {
        info.typeName = description;
        g_free(description);
    }
    // The type's own icon names, then its generic icon.
    if (GIcon* icon = g_content_type_get_icon(type)) {
        if (G_IS_THEMED_ICON(icon))
            for (const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
                 names && *names && info.iconSvg.empty(); ++names)
                if (auto svg = FreedesktopPicture(*names)) {
                    info.iconName = *names;
                    info.iconSvg = *svg;
                }
        g_object_unref(icon);
    }
    if (info.iconSvg.empty())
        if (gchar* generic = g_content_type_get_generic_icon_name(type)) {
            if (auto svg = FreedesktopPicture(generic)) {
                info.iconName = generic;
                info.iconSvg = *svg;
            }
            g_free(generic);
        }
    g_free(type);
    return info;
}

} // namespace qc::ui

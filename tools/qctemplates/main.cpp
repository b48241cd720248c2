// qctemplates: the template catalogue as JSON.
//   dump [--folder DIR]   the catalogue ("templates.xml" of DIR, else the user's, else the
//   program's) save IN.json DIR      writes IN.json's tree as DIR's "templates.xml" sync --base URL
//   --mode 0|1 [--full] [--folder DIR] [--data DIR] [--program DIR]
//        [--pending ID]...
//                         synchronises the user catalogue (of DIR; without one, the catalogue
//                         installed in the program folder's "Templates/") with the template
//                         service at URL (mode 0: catalogue and files; 1: only the wanted files)
//                         and saves it in DIR; exit 0 when the run got a catalogue, 1 when not
//   starter DIR           writes the program's starter templates into DIR (effects, transitions,
//                         titles, backgrounds, their catalogue and gallery pictures) and its style
//                         projects (quickstyles, instagramstyles, userstyles, curves, shapes and
//                         curve_lines.vproj) and curves presets, the same on every run
//   make-template SPEC.json OUT.vproj
//                         writes a template project: {"width", "height", "frameRate", "uid",
//                         "type", "title", "objects": [{"class", "rect": [l, t, r, b], "start",
//                         "duration", "effects": [{"class", "start", "duration", "creating",
//                         "removing"}]}]}
// A node is an object of the file's keys ("node", "path", "ptype", "type", ...), "names" (language
// code -> text) and "children"; the root holds "removed" and "children".

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <cpprest/json.h>

#include "StarterSet.h"
#include "StylePresets.h"
#include "ToolArgs.h"
#include "app/kinds/ProgramKinds.h"
#include "base/fsutil/ShellFolders.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/catalogue/TemplateSync.h"
#include "settings/params/AppParams.h"

using namespace qc::catalogue;
using web::json::value;

namespace {

// Walks the tree depth first and copies each node into a JSON object under the same keys FromJson
// reads, so the output of "dump" can be fed back to "save". The root carries only its removed ids
// and its children; its other fields are not written.
value ToJson(const CEffectTemplate& n, bool root) {
    // The JSON library keeps the keys of such an object sorted, so the order of the assignments
    // below does not show in the output.
    value out = value::object();
    if (root) {
        value removed = value::array();
        // Assigning past the end of a JSON array grows it, so counting up from an empty array
        // appends the ids in their order.
        for (std::size_t i = 0; i < n.m_Removed.size(); ++i)
            removed[i] = value::string(n.m_Removed[i]);
        out["removed"] = removed;
    } else {
        value names = value::object();
        // A name whose language index lies outside the code table has no key to go under and is
        // skipped. If two names share an index, the later one wins.
        for (const auto& [index, text] : n.m_Names)
            if (index >= 0 && index < kLanguageCount)
                names[kLanguageCodes[index]] = value::string(text);
        out["names"] = names;
        out["node"] = value::string(n.m_NodeUid);
        out["version"] = n.m_Version;
        out["preview_version"] = n.m_PreviewVersion;
        // Going through an unsigned 32-bit number keeps a state with its top bit set positive in
        // the text: 0x80000000 is written as 2147483648.
        out["state"] = value::number(std::uint32_t(n.m_State));
        out["ptype"] = n.m_PathType;
        out["path"] = value::string(n.m_Path);
        out["uid"] = value::string(n.m_SourceUid);
        out["lut"] = value::string(n.m_LutName);
        out["link"] = value::string(n.m_Link);
        out["user"] = value::boolean(n.m_User);
        out["type"] = n.m_Type;
        out["cid"] = n.m_ClassId;
        out["icon"] = n.m_IconGroup;
        out["default"] = value::boolean(n.m_Default);
        out["transition"] = value::boolean(n.m_Transition);
        out["duration"] = value::boolean(n.m_Duration);
        out["preset"] = value::boolean(n.m_Preset);
        out["app"] = value::boolean(n.m_App);
        // Only the bits of the value mask are written; whatever else the field holds does not
        // reach the JSON.
        out["variated"] = int(n.m_Variation & kVariationValueMask);
        out["expanded"] = value::boolean(n.m_Expanded);
        out["preview_expanded"] = value::boolean(n.m_PreviewExpanded);
        out["sync"] = value::boolean(n.m_Sync);
        out["fout"] = int(n.m_FadeOut);
        out["fin"] = int(n.m_FadeIn);
        out["txtoff"] = value::boolean(n.m_TextOff);
        // Only the lowest bit is written, so flags of 3 come out as 1. FromJson applies the same
        // mask when reading.
        out["flags"] = int(n.m_Flags & 1);
    }
    value children = value::array();
    // The flag is false for every node below the top, so a nested node gets its full set of fields
    // and no "removed" list.
    for (std::size_t i = 0; i < n.m_Children.size(); ++i)
        children[i] = ToJson(*n.m_Children[i], false);
    out["children"] = children;
    return out;
}

// Fills an existing node in place. A key that is absent or holds the wrong kind of value leaves
// the field as CEffectTemplate::Create() made it, so a hand-written file needs to name only what
// differs. The structure is stricter: a node that is not an object throws, and the exception
// passes up through all levels to the caller.
void FromJson(const value& in, CEffectTemplate& n, bool root, int depth) {
    // The root is depth 0, so nodes up to 64 levels below it are accepted and one at level 65
    // throws. The limit bounds the recursion on the input's nesting.
    if (!in.is_object() || depth > 64)
        throw std::runtime_error("a node is not an object, or the tree is over 64 deep");
    auto text = [&](const char* key, std::string& field) {
        if (in.has_string_field(key))
            field = in.at(key).as_string();
    };
    // The mask cuts the number to the field's width before the cast: a "fout" of 70000 & 0xFFFF is
    // stored as 4464. The unary plus in the cast gives the promoted type, so one lambda serves
    // fields of different integer types. A -1 masked to 32 bits is 4294967295 and becomes -1 again
    // in a signed 32-bit field.
    auto number = [&](const char* key, auto& field, auto mask) {
        if (in.has_number_field(key))
            field = decltype(+field)(in.at(key).as_number().to_int64() & mask);
    };
    // Only true and false count; a 0 or 1 written as a number is ignored and the field keeps its
    // value.
    auto flag = [&](const char* key, bool& field) {
        if (in.has_boolean_field(key))
            field = in.at(key).as_bool();
    };
    // The root takes nothing but "removed" here, and entries in it that are not strings are passed
    // over. Node keys on the root, or a "removed" list on a nested node, are not read.
    if (root) {
        if (in.has_array_field("removed"))
            for (const auto& id : in.at("removed").as_array())
                if (id.is_string())
                    n.m_Removed.push_back(id.as_string());
    } else {
        // Looks up each known language code instead of walking the JSON object. Unknown codes are
        // dropped, and the names end up in the order of the language table, whatever their order
        // in the file.
        if (in.has_object_field("names"))
            for (int i = 0; i < kLanguageCount; ++i)
                if (in.at("names").has_string_field(kLanguageCodes[i]))
                    n.m_Names.emplace_back(i, in.at("names").at(kLanguageCodes[i]).as_string());
        text("node", n.m_NodeUid);
        text("path", n.m_Path);
        text("uid", n.m_SourceUid);
        text("lut", n.m_LutName);
        text("link", n.m_Link);
        number("version", n.m_Version, 0xFFFFFFFFll);
        number("preview_version", n.m_PreviewVersion, 0xFFFFFFFFll);
        number("state", n.m_State, 0xFFFFFFFFll);
        number("ptype", n.m_PathType, 0xFFFFFFFFll);
        number("type", n.m_Type, 0xFFFFFFFFll);
        number("cid", n.m_ClassId, 0xFFFFFFFFll);
        number("icon", n.m_IconGroup, 0xFFFFFFFFll);
        // Keeps bits 5 to 7 only: 0xFF is stored as 0xE0, and any value from 0 to 31 as 0.
        number("variated", n.m_Variation, 0xE0ll);
        number("fout", n.m_FadeOut, 0xFFFFll);
        number("fin", n.m_FadeIn, 0xFFFFll);
        number("flags", n.m_Flags, 0x01ll);
        flag("user", n.m_User);
        flag("default", n.m_Default);
        flag("transition", n.m_Transition);
        flag("duration", n.m_Duration);
        flag("preset", n.m_Preset);
        flag("expanded", n.m_Expanded);
        flag("preview_expanded", n.m_PreviewExpanded);
        flag("sync", n.m_Sync);
        flag("txtoff", n.m_TextOff);
        flag("app", n.m_App);
    }
    if (in.has_array_field("children"))
        for (const auto& child : in.at("children").as_array()) {
            // The child is filled completely, with its own subtree, before it is attached, so an
            // error inside it never leaves a half-read node in the parent. Children keep the order
            // of the array.
            TemplateRef node = CEffectTemplate::Create();
            FromJson(child, *node, false, depth + 1);
            n.AddChild(node);
        }
}

const char kUsage[] =
    "usage: qctemplates dump [--folder DIR] | save IN.json DIR |\n"
    "       sync --base URL --mode 0|1 [--full] [--folder DIR] [--data DIR] [--program DIR]\n"
    "            [--pending ID]... |\n"
    "       make-template SPEC.json OUT.vproj | starter DIR |\n"
    "       lists [--program DIR] [--user DIR]\n";

// Returns the exit code for wrong usage, so a command can end with "return Usage()".
int Usage() {
    std::fputs(kUsage, stderr);
    return qctools::kExitUsage;
}

// Overrides nothing. Sync uses it as the record of one run: it sets the mode, the pending ids and
// the catalogue beforehand and reads m_bModified afterwards.
class ToolHost final : public ISyncHost {};

// Parses the options into the shared Environment and the host, loads a starting catalogue, runs
// the download and turns the outcome into an exit code. The options must be complete before
// anything is loaded, because the folders decide which catalogue is opened.
int Sync(int argc, char** argv) {
    auto& env = Environment();
    ToolHost host;
    bool full = false, haveBase = false;
    // Options start at index 2, after the program and the command name. An option that needs a
    // value but stands last matches no branch and ends in Usage().
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--full")
            full = true;
        else if (arg == "--base" && hasValue) {
            env.serviceBase = argv[++i];
            // Strips every trailing slash, so a base ending in "/api//" becomes one ending in
            // "/api".
            while (!env.serviceBase.empty() && env.serviceBase.back() == '/')
                env.serviceBase.pop_back();
            haveBase = true;
        } else if (arg == "--mode" && hasValue) {
            const std::string mode = argv[++i];
            // Only the exact strings "0" and "1" pass, which is what lets the subtraction below
            // turn the single character into the number.
            if (mode != "0" && mode != "1")
                return Usage();
            host.m_Mode = mode[0] - '0';
        } else if (arg == "--folder" && hasValue) {
            env.userTemplateFolder = argv[++i];
            // File names are appended to the folder directly, so it must end in a slash; "out"
            // becomes "out/" and then "out/" plus the catalogue's name.
            if (env.userTemplateFolder.back() != '/')
                env.userTemplateFolder += '/';
        } else if (arg == "--data" && hasValue) {
            env.userDataFolder = argv[++i];
            if (env.userDataFolder.back() != '/')
                env.userDataFolder += '/';
        } else if (arg == "--program" && hasValue) {
            // Replaces the install folder main() put here, and with it the place where the
            // fallback catalogue is looked for.
            env.programFolder = argv[++i];
            if (env.programFolder.back() != '/')
                env.programFolder += '/';
        } else if (arg == "--pending" && hasValue)
            host.m_PendingTemplates.push_back(argv[++i]);
        else
            return Usage();
    }
    // The folder may come from --folder or from main()'s default, but the base has no default.
    // Without --mode the host keeps the mode it was constructed with.
    if (!haveBase || env.userTemplateFolder.empty())
        return Usage();
    std::error_code ec;
    // Creates missing parent folders too. The overload with an error code reports a failure
    // through it instead of throwing.
    std::filesystem::create_directories(env.userTemplateFolder, ec);
    host.m_Templates = CEffectTemplate::Create();
    // The catalogue the program starts from: the user's, else the one installed with the program
    // (its starter set), so what the service adds joins what is installed.
    std::string file = env.userTemplateFolder + kCatalogueFile;
    // Opening the file serves as the test for its existence; the stream is a temporary and is
    // closed again at once.
    if (!std::ifstream(file))
        file = env.programFolder + "Templates/" + kCatalogueFile;
    // Having no file in either place is not an error: the run then starts from the empty catalogue
    // made above. A file that exists but cannot be loaded stops the run before anything is
    // downloaded.
    if (std::ifstream(file) && !LoadCatalogue(*host.m_Templates, nullptr, file)) {
        std::fprintf(stderr, "qctemplates: the catalogue cannot be read\n");
        return 1;
    }
    host.m_Templates->m_PathType = 1;
    SyncWorker worker;
    if (!DownloadTemplates(host, &worker, full)) {
        // One line: where and why, when a download failed; else what is missing.
        const std::string why = LastDownloadError();
        std::fprintf(stderr, "qctemplates: %s\n",
                     why.empty() ? "the template service gave no catalogue" : why.c_str());
        return 1;
    }
    // The flag still being set after a run that got its catalogue is taken to mean that the
    // changes were not saved.
    if (host.m_bModified) {
        std::fprintf(stderr, "qctemplates: the catalogue cannot be saved\n");
        return 1;
    }
    return 0;
}

// Gives the fallback when the key is absent, its value is not a number, or the value passed in is
// not an object at all. A quoted "5" therefore counts as missing.
int IntOf(const value& o, const char* key, int fallback) {
    return o.is_object() && o.has_field(key) && o.at(key).is_number() ? o.at(key).as_integer()
                                                                      : fallback;
}

// Works in two stages: the whole JSON is first turned into plain spec structs, then the project is
// built from them and saved. A mistake in the JSON is thus reported before any project exists.
int MakeTemplate(const std::string& specPath, const std::string& out) {
    std::ifstream in(specPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qctemplates: %s cannot be opened\n", specPath.c_str());
        return 1;
    }
    // The top level describes the project and its first scene; "scenes" adds more scenes
    // (each with its own uid, title, type and objects).
    auto sceneOf = [](const value& v, TemplateProjectSpec& spec) {
        // Strings are stricter than numbers here: a uid or title that is present but not a string
        // throws into the catch below, while a wrong number silently takes its default.
        spec.sceneUid = v.has_field("uid") ? v.at("uid").as_string() : "scene";
        spec.title = v.has_field("title") ? v.at("title").as_string() : std::string();
        spec.templateType = IntOf(v, "type", 3);
        if (v.has_field("objects"))
            for (const value& o : v.at("objects").as_array()) {
                TemplateObjectSpec object;
                // The default class 11 is the one TemplateArt.h calls kRectangle. The default
                // duration of 100 frames lasts 4 seconds at the default rate of 25.
                object.classId = IntOf(o, "class", 11);
                object.start = IntOf(o, "start", 0);
                object.duration = IntOf(o, "duration", 100);
                if (o.has_field("title"))
                    object.title = o.at("title").as_string();
                // The four numbers are edges, not a position and a size: [760, 150, 1000, 390] is
                // a square of 240 by 240. A list of any other length is ignored and the object
                // keeps its initial rectangle.
                if (o.has_field("rect") && o.at("rect").size() == 4) {
                    const value& r = o.at("rect");
                    object.rect = CRectD{r.at(0).as_double(), r.at(1).as_double(),
                                         r.at(2).as_double(), r.at(3).as_double()};
                }
                // The five numbers fill the effect's spec by position, so their order must stay
                // class, start, duration, creating, removing; a swap would still compile.
                if (o.has_field("effects"))
                    for (const value& e : o.at("effects").as_array())
                        object.effects.push_back({IntOf(e, "class", 0), IntOf(e, "start", 0),
                                                  IntOf(e, "duration", 0), IntOf(e, "creating", 0),
                                                  IntOf(e, "removing", 0)});
                spec.objects.push_back(std::move(object));
            }
    };
    TemplateProjectSpec spec;
    std::vector<TemplateProjectSpec> more;
    // Covers both malformed JSON and wrongly typed fields. The specs may be partly filled when
    // something throws, but the function returns before they are used.
    try {
        std::stringstream bytes;
        bytes << in.rdbuf();
        const value v = value::parse(bytes.str());
        // Size and frame rate are read from the top level only; entries of "scenes" have no say in
        // them.
        spec.width = IntOf(v, "width", 1280);
        spec.height = IntOf(v, "height", 720);
        spec.frameRate = v.has_field("frameRate") && v.at("frameRate").is_number()
                             ? v.at("frameRate").as_double()
                             : 25.0;
        sceneOf(v, spec);
        if (v.has_field("scenes"))
            for (const value& sv : v.at("scenes").as_array()) {
                TemplateProjectSpec extra;
                sceneOf(sv, extra);
                more.push_back(std::move(extra));
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qctemplates: %s: %s\n", specPath.c_str(), e.what());
        return 1;
    }
    // Done ahead of the build, whose objects and effects are given only by their class numbers.
    qc::app::RegisterProgramKinds();
    auto project = BuildTemplateProject(spec);
    // The first scene that cannot be added clears the project, and the null test then skips the
    // remaining ones. A project lacking some of its scenes is never saved.
    for (const TemplateProjectSpec& extra : more)
        if (project && !AddTemplateSceneFromSpec(*project, extra))
            project = nullptr;
    if (!project) {
        std::fprintf(stderr, "qctemplates: %s does not describe a template project\n",
                     specPath.c_str());
        return 1;
    }
    if (!SaveTemplateProject(*project, out)) {
        std::fprintf(stderr, "qctemplates: %s cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// An empty list gives an empty JSON array, not null, so readers of the report always find an
// array.
value Strings(const std::vector<std::string>& texts) {
    std::vector<value> out;
    for (const std::string& t : texts)
        out.push_back(value::string(t));
    return value::array(out);
}

// A null project gives an empty array, the same as a project without scenes. Null scenes are
// skipped, so a title's position need not be the scene's index.
value SceneTitles(const qc::project::ProjectRef& project) {
    std::vector<value> out;
    if (project)
        for (const qc::project::SceneRef& scene : project->GetScenes())
            if (scene)
                out.push_back(value::string(scene->GetTitle()));
    return value::array(out);
}

// The template sets the program loads at start from a program folder and a user template folder
// (each ends in "/").
int Lists(const std::string& program, const std::string& user) {
    qc::app::RegisterProgramKinds();
    // The adapters and parameters are declared before the settings that receive them, so they are
    // destroyed after them.
    qc::opengl::AdapterList adapters;
    qc::settings::AppParams params;
    qc::settings::CAppSettings settings(&adapters, params);
    // Both folders have to be set before the Init calls below, which load the sets from them.
    settings.SetProgramFolder(program);
    settings.SetUserTemplateFolder(user);
    (void)settings.InitProjectManager();
    (void)settings.InitTemplates(
        nullptr, [&] { (void)settings.LoadAudioPresets(program + "Templates/AudioVis/"); });
    // Passing true keeps the keys in the order they are added, so the report reads in the order of
    // the code below.
    value out = value::object(true);
    out["shortcutSchemes"] = Strings(settings.m_ShortcutSchemes);
    std::size_t nodes = 0;
    // A lambda cannot name itself through auto, hence the std::function captured by reference. It
    // counts descendants and not the node it is given: a root with two children, one of which has
    // three of its own, gives 5.
    std::function<void(const CEffectTemplate&)> count = [&](const CEffectTemplate& n) {
        for (const TemplateRef& c : n.m_Children)
            if (c) {
                ++nodes;
                count(*c);
            }
    };
    if (settings.m_TemplateCatalogue)
        count(*settings.m_TemplateCatalogue);
    // The cast picks one overload of number(), since size_t is not the same type on every
    // platform.
    out["catalogueNodes"] = value::number(std::uint64_t(nodes));
    out["favorites"] = Strings(settings.m_FavoriteTemplates);
    std::vector<value> quick;
    for (const auto& q : settings.m_QuickAccessTemplates) {
        value v = value::object(true);
        v["id"] = q.id;
        v["node"] = value::string(q.node);
        v["icon"] = q.iconId;
        quick.push_back(v);
    }
    out["quickAccess"] = value::array(quick);
    out["quickAccessMaxId"] = settings.m_QuickAccessMaxId;
    // Each project becomes an inner array of its scene titles, as in [["A", "B"], []]. A null
    // project still takes up its place as an empty array, so positions match the settings' list.
    std::vector<value> projects;
    for (const auto& p : settings.m_ProjectTemplates)
        projects.push_back(SceneTitles(p));
    out["projectTemplates"] = value::array(projects);
    std::vector<value> transitions;
    for (const auto& p : settings.m_TransitionTemplates)
        transitions.push_back(SceneTitles(p));
    out["transitions"] = value::array(transitions);
    std::vector<std::string> twists;
    for (const auto& t : settings.m_TwistTemplates)
        twists.push_back(t.name);
    out["twists"] = Strings(twists);
    std::vector<value> luts;
    for (const auto& l : settings.m_LUTTemplates) {
        value v = value::object(true);
        v["path"] = value::string(l.path);
        v["title"] = value::string(l.title);
        v["MD5"] = value::string(l.MD5);
        luts.push_back(v);
    }
    out["luts"] = value::array(luts);
    std::vector<value> models;
    for (const auto& m : settings.m_AIModels) {
        value v = value::object(true);
        v["MD5"] = value::string(m.md5);
        v["fname"] = value::string(m.fileName);
        models.push_back(v);
    }
    out["aiModels"] = value::array(models);
    std::vector<value> segmentation;
    for (const auto& m : settings.m_SegmentationModels) {
        value v = value::object(true);
        // The report's keys differ from the field names here: "ext" holds the code and "fname" the
        // name.
        v["ext"] = value::string(m.code);
        v["fname"] = value::string(m.name);
        segmentation.push_back(v);
    }
    out["segmentationModels"] = value::array(segmentation);
    // Face models and particles share one struct, so one lambda writes both; the title goes out as
    // "desc".
    auto folderList = [](const std::vector<qc::settings::structFolderTemplate>& list) {
        std::vector<value> items;
        for (const auto& r : list) {
            value v = value::object(true);
            v["MD5"] = value::string(r.md5);
            v["path"] = value::string(r.path);
            v["desc"] = value::string(r.title);
            items.push_back(v);
        }
        return value::array(items);
    };
    out["faceModels"] = folderList(settings.m_FaceModels);
    out["particles"] = folderList(settings.m_ParticleTemplates);
    std::vector<value> vds;
    for (const auto& p : settings.m_VDTemplates) {
        value v = value::object(true);
        v["title"] = value::string(p.name);
        v["path"] = value::string(p.path);
        v["MD5"] = value::string(p.key);
        v["index"] = p.index;
        v["config"] = value::boolean(p.hasConfig != 0);
        vds.push_back(v);
    }
    out["virtualDub"] = value::array(vds);
    // Only names are reported, with a suffix on the presets that are not built in: "Soft" stays
    // "Soft" when built in and becomes "Soft (user)" otherwise.
    auto curves = [](const std::vector<qc::settings::structCurvesTemplate>& list) {
        std::vector<std::string> names;
        for (const auto& c : list)
            names.push_back(c.name + (c.builtIn ? "" : " (user)"));
        return Strings(names);
    };
    out["rgbCurves"] = curves(settings.m_RGBCurvesTemplates);
    out["yuvCurves"] = curves(settings.m_YUVCurvesTemplates);
    // Each style set is a single project, so its entry is a flat list of scene titles, unlike the
    // nested lists of the template projects above.
    value styles = value::object(true);
    styles["shapes"] = SceneTitles(settings.m_ShapesStyles);
    styles["curveLines"] = SceneTitles(settings.m_CurveLinesStyles);
    styles["delogo"] = SceneTitles(settings.m_DelogoStyles);
    styles["quick"] = SceneTitles(settings.m_QuickStyles);
    styles["instagram"] = SceneTitles(settings.m_InstagramStyles);
    styles["curves"] = SceneTitles(settings.m_CurvesStyles);
    styles["user"] = SceneTitles(settings.m_UserStyles);
    out["styles"] = styles;
    out["audioPresets"] = value::boolean(settings.m_HasAudioPresets);
    std::cout << out.serialize() << "\n";
    // Comes last because everything above reads the lists the settings hold.
    settings.Done();
    return 0;
}

// Puts the default folders into the shared Environment, then tries the commands one after another.
// Each branch checks its own argument count and returns, so a known command with the wrong number
// of arguments falls through to the usage text at the end.
int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    if (argc == 2 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    const std::string command = argv[1];
    auto& env = Environment();
    env.programFolder = qc::fsutil::GetInstallFolder();
    // The rest of the path is appended without a separator, so the folder returned must end in a
    // slash. When it is empty the template folder is left alone, and "sync" then insists on
    // --folder.
    if (const std::string data = qc::fsutil::GetShellFolder(qc::fsutil::CSIDL_APPDATA, false);
        !data.empty())
        env.userTemplateFolder = data + "Tolvane/Quillcut/Templates/";
    if (command == "dump" && (argc == 2 || (argc == 4 && std::string(argv[2]) == "--folder"))) {
        TemplateRef root = CEffectTemplate::Create();
        // Stays empty without --folder, which leaves the choice of the catalogue to LoadCatalogue.
        std::string file;
        if (argc == 4)
            file = std::string(argv[3]) + "/" + kCatalogueFile;
        if (!LoadCatalogue(*root, nullptr, file)) {
            std::fprintf(stderr, "qctemplates: the catalogue cannot be read\n");
            return 1;
        }
        std::cout << ToJson(*root, true).serialize() << "\n";
        return 0;
    }
    if (command == "sync")
        return Sync(argc, argv);
    // The style projects are written only after the starter set succeeded, into the same folder. A
    // failure of either gives exit code 1.
    if (command == "starter" && argc == 3)
        return WriteStarterSet(argv[2]) != 0 || WriteStylePresets(argv[2]) != 0 ? 1 : 0;
    if (command == "lists") {
        // Copies of the defaults, which the options replace without touching the Environment. The
        // slash is added because Lists expects folders that end in one.
        std::string program = env.programFolder, user = env.userTemplateFolder;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--program" && i + 1 < argc)
                program = std::string(argv[++i]) + "/";
            else if (arg == "--user" && i + 1 < argc)
                user = std::string(argv[++i]) + "/";
            else
                return Usage();
        }
        return Lists(program, user);
    }
    if (command == "make-template" && argc == 4)
        return MakeTemplate(argv[2], argv[3]);
    if (command == "save" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qctemplates: %s cannot be opened\n", argv[2]);
            return 1;
        }
        // The catalogue in the target folder is not touched until the whole tree has been read:
        // any exception from the parser or from FromJson returns before SaveCatalogue.
        TemplateRef root = CEffectTemplate::Create();
        try {
            std::stringstream bytes;
            bytes << in.rdbuf();
            FromJson(value::parse(bytes.str()), *root, true, 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qctemplates: %s: %s\n", argv[2], e.what());
            return 1;
        }
        if (!SaveCatalogue(*root, argv[3])) {
            std::fprintf(stderr, "qctemplates: %s/%s cannot be written\n", argv[3], kCatalogueFile);
            return 1;
        }
        return 0;
    }
    return Usage();
}

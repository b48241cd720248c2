// qcui: runs one registered dialog of the program and prints what came out of it.
//
//   qcui run <DialogClass> [--args JSON] [--answers JSON] [--dump] [--dump-ui] [--wx]
//   qcui list
//
// The dialog runs on the headless window backend, or on the real toolkit with --wx (under a
// display, for example xvfb-run). --args sets the dialog's inputs (see Dialogs.cpp for each class).
// --answers says how the run ends:
//   "file": [paths], "filter": n, "check": bool, "choice": n   the next file dialog (OK)
//   "cancelFile": true                                          the next file dialog is cancelled
//   "task": n                                                   the next message box's button
//   "texts": {"<id>": "text"}, "clicks": [ids], "links": [ids]  typed, clicked (headless only)
//   "result": n                                                 the button that ends the dialog
// Without an answer a headless dialog is cancelled; under --wx it waits for the user.
// Output (with --dump): {"result": n, "members": {...}, "params": {...}} and, with --dump-ui,
// "ui": the dialog's controls as it ended.
// The program's registry key is made when missing, as the program's start does.
// Exit status: 0 ran, 1 the dialog class is unknown or the toolkit could not start, 2 bad
// arguments.

#include <iostream>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "Dialogs.h"
#include "ToolArgs.h"
#include "app/kinds/ProgramKinds.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/regkey/RegistryKey.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/taskmessage/TaskMessage.h"

namespace {

const char kUsage[] =
    "usage: qcui run <DialogClass> [--args JSON] [--answers JSON] [--dump] [--dump-ui] [--wx]\n"
    "       qcui list\n"
    "  Runs one of the program's dialogs (headless, or on the toolkit with --wx) and prints\n"
    "  {result, members, params} as JSON with --dump; --dump-ui adds the dialog's controls.\n"
    "  --answers keys: file, filter, check, choice, cancelFile, task, texts, clicks, links,\n"
    "  result (see the source's head comment).\n";

web::json::value Parse(const std::string& text, const char* what) {
    try {
        web::json::value v = web::json::value::parse(text);
        if (!v.is_object())
            throw qctools::Usage{std::string(what) + " must be a JSON object"};
        return v;
    } catch (const web::json::json_exception& e) {
        throw qctools::Usage{std::string(what) + " is not JSON: " + e.what()};
    }
}

web::json::value DescribeControls(wk::HWND dialog) {
    web::json::value list = web::json::value::array();
    const wk::WindowData* d = wk::FindWindowData(dialog);
    if (!d)
        return list;
    size_t n = 0;
    for (wk::HWND child : d->children) {
        const wk::WindowData* c = wk::FindWindowData(child);
        if (!c)
            continue;
        web::json::value o = web::json::value::object();
        o["id"] = web::json::value::number(std::int64_t(c->id));
        o["class"] = qcui::J(c->className);
        o["text"] = qcui::J(c->text);
        o["enabled"] = web::json::value::boolean(!(c->style & wk::WS_DISABLED));
        o["visible"] = web::json::value::boolean((c->style & wk::WS_VISIBLE) != 0);
        if (auto* b = dynamic_cast<const wk::ButtonState*>(c->control.get()))
            o["checked"] = web::json::value::boolean(b->check == wk::BST_CHECKED);
        list[n++] = o;
    }
    return list;
}

struct Options {
    std::string name;
    web::json::value args = web::json::value::object();
    web::json::value answers = web::json::value::object();
    bool dump = false, dumpUi = false, wx = false;
};

int Run(const Options& o) {
    const auto& entries = qcui::RegisteredDialogs();
    const qcui::DialogEntry* entry = nullptr;
    for (const auto& e : entries)
        if (o.name == e.name)
            entry = &e;
    if (!entry) {
        std::cerr << "qcui: unknown dialog class \"" << o.name << "\" (qcui list names them)\n";
        return 1;
    }
    {
        CRegistryKey key;
        key.Create(HKEY_CURRENT_USER, qc::ui::kProgramRegistryKey, KEY_WRITE);
    }
    std::unique_ptr<wk::test::Harness> harness;
    if (o.wx) {
        if (!wk::wxb::Initialize()) {
            std::cerr << "qcui: the toolkit could not start (no display?)\n";
            return 1;
        }
    } else {
        harness = std::make_unique<wk::test::Harness>();
    }
    qc::ui::InstallTaskMessagePresenter();
    static qc::base::CProgramStringSource strings;
    qc::base::CLanguageManager::Instance().SetStringSource(&strings);
    const web::json::value& a = o.answers;
    web::json::value ui = web::json::value::array();
    std::optional<bool> check;
    std::optional<int> choice;
    if (a.has_field("check"))
        check = qcui::Bool(a, "check", false);
    if (a.has_field("choice"))
        choice = int(qcui::Int(a, "choice", 0));
    if (a.has_field("file")) {
        std::vector<std::string> paths;
        for (const auto& p : a.at("file").as_array())
            paths.push_back(p.is_string() ? p.as_string() : std::string());
        const int filter = int(qcui::Int(a, "filter", 0));
        if (harness) {
            harness->AnswerFile(paths, filter > 0 ? filter : 1, check, choice);
        } else {
            wk::ModalAnswers::File f{paths, filter, check, choice};
            wk::ModalAnswers::Get().QueueFileAnswer(f);
        }
    } else if (qcui::Bool(a, "cancelFile", false)) {
        if (harness)
            harness->CancelFile();
        else
            wk::ModalAnswers::Get().QueueFile({});
    }
    if (a.has_field("task")) {
        if (harness)
            harness->AnswerTask(INT_PTR(qcui::Int(a, "task", 2)));
        else
            wk::ModalAnswers::Get().QueueTask(INT_PTR(qcui::Int(a, "task", 2)), false);
    }
    if (harness) {
        harness->OnAnyModal([&](wk::Dialog& d) {
            if (a.has_field("texts") && a.at("texts").is_object())
                for (const auto& [id, text] : a.at("texts").as_object())
                    wk::user::TypeText(d.GetDlgItemHwnd(UINT(std::stoul(id))),
                                       text.is_string() ? text.as_string() : std::string());
            for (const char* kind : {"clicks", "links"})
                if (a.has_field(kind) && a.at(kind).is_array())
                    for (const auto& id : a.at(kind).as_array()) {
                        const wk::HWND h = d.GetDlgItemHwnd(UINT(id.as_number().to_int64()));
                        if (std::string(kind) == "clicks")
                            wk::user::Click(h);
                        else
                            wk::user::ClickLink(h);
                        if (d.IsModalDone())
                            return;
                    }
            if (o.dumpUi)
                ui = DescribeControls(d.m_hWnd);
            const int result = int(qcui::Int(a, "result", wk::IDCANCEL));
            if (wk::HWND button = d.GetDlgItemHwnd(UINT(result)))
                wk::user::Click(button);
            if (!d.IsModalDone())
                d.EndDialog(result);
        });
    } else if (a.has_field("result")) {
        wk::ModalAnswers::Get().QueueModal(o.name, INT_PTR(qcui::Int(a, "result", 2)), "");
    }
    qcui::RunResult r = entry->run(o.args);
    if (harness && o.dumpUi && ui.size() == 0)
        for (const auto& shown : harness->ShownFileDialogs())
            for (const auto& c : shown.controls) {
                web::json::value v = web::json::value::object();
                v["id"] = web::json::value::number(std::int64_t(c.id));
                v["text"] = qcui::J(c.text);
                v["checked"] = web::json::value::boolean(c.checked);
                v["selection"] = web::json::value::number(c.selection);
                ui[ui.size()] = v;
            }
    if (o.dump || o.dumpUi) {
        web::json::value out = web::json::value::object();
        out["result"] = web::json::value::number(std::int64_t(r.result));
        out["members"] = r.members;
        out["params"] = r.params;
        if (o.dumpUi)
            out["ui"] = ui;
        std::cout << out.serialize() << "\n";
    }
    harness.reset();
    if (o.wx)
        wk::wxb::Shutdown();
    return 0;
}

} // namespace

static int ToolMain(int argc, char** argv) {
    if (argc < 2 || qctools::IsHelp(argv[1]))
        return argc < 2 ? qctools::Refuse("qcui", "a command is needed")
                        : qctools::PrintHelp(kUsage);
    const std::string command = argv[1];
    if (command == "list") {
        for (const auto& e : qcui::RegisteredDialogs())
            std::cout << e.name << "\n";
        return 0;
    }
    if (command != "run" || argc < 3)
        return qctools::Refuse("qcui", "usage: qcui run <DialogClass> [options]");
    Options o;
    o.name = argv[2];
    try {
        for (int i = 3; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--args")
                o.args = Parse(qctools::ValueAfter(argc, argv, i), "--args");
            else if (arg == "--answers")
                o.answers = Parse(qctools::ValueAfter(argc, argv, i), "--answers");
            else if (arg == "--dump")
                o.dump = true;
            else if (arg == "--dump-ui")
                o.dumpUi = true;
            else if (arg == "--wx")
                o.wx = true;
            else
                throw qctools::Usage{"unknown option \"" + arg + "\""};
        }
    } catch (const qctools::Usage& u) {
        return qctools::Refuse("qcui", u.text);
    }
    // The kinds (names, icons, timeline colours) come with their classes' registration, which
    // the program makes at start-up.
    qc::app::RegisterProgramKinds();
    return Run(o);
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcui", ToolMain, argc, argv);
}

/*
 * Keeps the automation requests as one compile-time table that ties a verb and its word limits to
 * the texts describing the request and its reply. The rows hold only string literals and counts,
 * so a program can include them without linking anything or running set-up code. The counts are
 * just an outer limit: which words are valid, and in what order, is told by the form text. The
 * README test searches for form and reply exactly as written here, so changing either text means
 * changing the README in the same step.
 */
#pragma once
// The requests of the automation channel, each once: its verb, how many words may follow, its
// form and what its reply holds. The parser checks the counts against this table, `qcdrive --help`
// prints it, and a test finds every form and reply in the README's automation section. Every
// reply is one JSON object: {"ok":true,...} with the members named here, or
// {"ok":false,"error":"..."}.
//
// Header only: the drive tool prints it without linking the window layer.

#include <cstddef>

namespace qc::ui {

// A plain aggregate whose rows are filled by position, so the order of the members is part of
// every row in the table. Swapping form and reply, or the two counts, would still compile because
// their types match. The pointers refer to string literals, which live as long as the program, so
// a row can be copied freely and nothing has to be released. None of the four texts and counts may
// be left out: the README test builds strings straight from the pointers.
struct AutomationVerb {
    // May be two words joined by one space: "dump ui" is a verb of its own, and since no row is
    // called just "dump", that word alone is refused. Extra spaces typed between the two words do
    // not matter, as "  dump   ui " still gives the verb "dump ui" with no arguments. The form has
    // to start with exactly this text; where a form lists alternatives, the test looks only at the
    // start of the first one.
    const char* verb;             // "ready", "dump ui", "command", ...
    // Both limits are inclusive and count optional words too. For "drag", the window id and four
    // coordinates make the minimum of 5; "steps <n>" adds 2 and the three modifiers add 3, which
    // gives the maximum of 10. A count within the limits is not enough by itself: "command 1 2"
    // has 2 words, inside 1 to 3, yet is refused because the second word is not "to". For
    // "command", "update" and "key", the "to" and its window id are included in the maximum.
    std::size_t minArgs, maxArgs; // words after the verb; kAnyArgs: any number
    // The README must hold this text between backticks at the start of a list item. Only the
    // README side has its runs of spaces and line breaks folded before the search, so a double
    // space or a line break in this text could never be found there. Square brackets mark optional
    // words, and a bar separates alternatives.
    const char* form;             // the whole request
    // Written without a final full stop, because the README test adds one when it builds the list
    // item it looks for. "nothing more" stands for a reply with no members besides ok, such as the
    // exact {"ok":true} that "time-offset 90" gets. Long texts are split into adjacent literals
    // that the compiler joins with nothing between them, so each piece needs its own space at the
    // seam or two words run together.
    const char* reply;            // what {"ok":true,...} holds
};

// Converting -1 to the unsigned std::size_t gives its largest value, so an ordinary "count greater
// than maxArgs" comparison lets any number of words through without a special case. It is meant
// for maxArgs; minArgs still applies, which is why "select" without an object id is refused
// although its maximum is open. Code that prints the limits has to test for this value first, or
// it would show a huge number.
inline constexpr std::size_t kAnyArgs = std::size_t(-1);

// clang-format off
inline constexpr AutomationVerb kAutomationVerbs[] = {
    {"ready", 0, 0, "ready",
     "ready: whether the main window exists (sent once the program is idle)"},
    {"settle", 0, 0, "settle",
     "ready, as for ready: the reply says everything before it has been handled"},
    {"quit", 0, 0, "quit",
     "nothing more: the orderly close has begun"},
    {"dump ui", 0, 0, "dump ui",
     "title, rect, working, working_id, pages, converter, docking, explorer, play_command, "
     "theme (style, window and text colours), shortcut_tips (whether the main, scene, timeline "
     "and key-editor bars name shortcuts in their tips; null without the bars), in_tray, tray, "
     "status, the shown pieces (popups, meter, search), scene_window, ribbon, windows (each "
     "top-level window's tree: id, class, ctrl, text, visible, enabled, rect, hscroll, vscroll, "
     "children) and modals (the boxes and dialogs open now, innermost last: kind, class, title, "
     "text, buttons with id and text)"},
    {"dump model", 0, 0, "dump model",
     "projects, scenes, objects, resources (id, kind, name, title, proxy), container (current "
     "time, active object, undo count, layers, markers) and explorer"},
    {"dump canvas", 0, 0, "dump canvas",
     "canvas: window, zoom, client, paper, paper_origin, horz, vert, can_undo, can_redo, "
     "selection, mode and objects"},
    {"dump timeline", 0, 0, "dump timeline",
     "timeline: window, track, tabs, rows with their blocks, columns, markers, endMarker, cursor, "
     "range, view, workArea, pixelsPerFrame, trackRect, rulerRect, timeCode, timers, zoomSlider, "
     "barBorders and bars"},
    {"dump grid", 0, 2, "dump grid [in <window>]",
     "grid: topIndex, selected and rows (caption, value, category, readOnly, hidden, expanded, "
     "differs, choices, buttons, children); in <window>: that property grid (a dialog's) instead "
     "of the properties window's"},
    {"dump templates", 0, 0, "dump templates",
     "templates: window, list, search_box, mode, syncFrame, filter, favourites and rows (node, "
     "name, state, icon, depth, expanded, selected, favourite, user, path, rect)"},
    {"dump gallery", 0, 0, "dump gallery",
     "gallery: mode, window and groups (caption, expanded, rect, window, columns, tiles with "
     "node, caption, rect, selected, hover, picture none|thumbnail|default, playing and "
     "favourite; screen pixels) of the template preview pane, with its previewPane (visible, "
     "bar, iconSize, buttons with tag, caption, rect, icon)"},
    {"dump markup", 1, 1, "dump markup <window-id or control id>",
     "window and elements (type, tag, text, rect in client pixels, hover)"},
    {"time-offset", 1, 1, "time-offset <seconds>",
     "nothing more: the program's clock runs that far ahead"},
    {"command", 1, 3, "command <id> [to <window-id>]",
     "nothing more: the command has run (in the main window, or in the window named)"},
    {"update", 1, 3, "update <id> [to <window-id>]",
     "handled, enabled, checked, visible and text of the command's state"},
    {"tab", 1, 2, "tab <ribbon tab id> | tab <tab control id> <index>",
     "nothing more: the tab is selected (an error when it was refused); a tab of an open tool "
     "window's ribbon (the converter tools) comes before the main window's and answers selected "
     "(false when the window kept its tab, as the converter's Editor tab does while it opens "
     "the editor)"},
    {"control", 2, kAnyArgs,
     "control <id> get | set-text <text> | select <index> | set-pos <pos> | execute",
     "a control of an open tool window's ribbon (the converter tools) comes before the main "
     "window's and runs for that window; get: the window's id, class, text, visible, enabled, "
     "rect (check, sel or pos by its kind), a "
     "ribbon control's control, or a status pane's pane, text, checked, pos and visible; execute of "
     "a control that drops down: dropDown"},
    {"key", 1, 6, "key <vk> [ctrl] [shift] [alt] [to <window-id>]",
     "nothing more: the key went down and up (to the focus, or to the window named)"},
    {"click", 3, 7, "click <window-id> <x> <y> [left|right|double] [ctrl] [shift] [alt]",
     "nothing more: the move, press and release have been handled"},
    {"drag", 5, 10, "drag <window-id> <x0> <y0> <x1> <y1> [steps <n>] [ctrl] [shift] [alt]",
     "nothing more: the press, the moves and the release have been handled"},
    {"drag-drop", 6, 9,
     "drag-drop <from-window-id> <x> <y> <to-window-id> <x> <y> [ctrl] [shift] [alt]",
     "effect: the press and moves on the first window start the program's drag, which is dropped "
     "on the second window at its point with the modifiers held (0 when no drag started or the "
     "target refused it)"},
    {"wheel", 4, 7, "wheel <window-id> <x> <y> <delta> [ctrl] [shift] [alt]",
     "nothing more: the wheel turn has been handled"},
    {"drop", 4, kAnyArgs, "drop <window-id> <x> <y> <path or file: URI>... [ctrl] [shift] [alt]",
     "effect and files: the drop's effect and the count of local files dropped (the modifier "
     "words are held over the drop)"},
    {"answer", 1, kAnyArgs,
     "answer task <button> [check|nocheck] [text] | answer file [--type <n>] [--check 0|1] "
     "[--choice <n>] <path>... | answer modal <class> <result> [--standing] [json] | "
     "answer menu <id> | answer color <rrggbb> | answer clear",
     "pressed (true) when a task box or the named dialog was open and took the answer at once; "
     "otherwise nothing more: the answer waits for the next dialog of its kind (a folder picker "
     "takes answer file's first path; no path cancels; --standing: it answers every dialog of "
     "its class after that class's other answers, until answer clear, which drops every queued "
     "answer); CAppSettingsDlg takes {\"page\": <title or index>, \"set\": "
     "{\"<Parameter>\": value, ...}, \"shortcuts\": [{\"group\": \"Main\", \"command\": "
     "<id>, \"keys\": \"Ctrl+Shift+K\"}]}; CFileWizardNew|CFileWizardOld take {\"files\": [...], "
     "\"duration\": <ms>, \"transitions\": 0|1, \"transition\": <catalogue uid> or "
     "[<category>, <scene>]}; CCroppingEditor {\"crop\": [l, t, r, b]}; "
     "CGradientSettings {\"stops\": [[position, 0xBBGGRR], ...], \"alphas\": [[position, "
     "alpha], ...]}; CTwistSettings {\"matrix\": [12 coefficients]}; "
     "CAudioEqualizerSettingsDlg {\"preset\": name, \"gains\": [10 dB]}"},
    {"render", 2, 2, "render <window-id> <png>",
     "width and height of the picture written"},
    {"show", 1, kAnyArgs,
     "show popup <ms> <placement> <template> <caption>|<text> | show message <key> <flags> | "
     "show meter <levels> [<peaks>] | show search [cue text]",
     "popup: popups (the count shown); message: answer and popups; meter: id; search: id, edit, "
     "button and other (the windows made)"},
    {"pane", 2, 2, "pane <id> float|dock|hide|show|autohide",
     "nothing more: the docking pane has done it"},
    {"hit", 3, 3, "hit <window-id> <x> <y>",
     "id, code, cursor, resource and editor_cursor of the canvas object at the point"},
    {"select", 1, kAnyArgs, "select <object-id>...",
     "nothing more: those canvas objects are the selection (objects outside the opened object "
     "open the first one's level first)"},
    {"idle-timers", 1, 1, "idle-timers <window-id>",
     "idle: the window's one-shot timers have run"},
    {"player", 1, 3, "player state | player pause | player wait <ms> [source]",
     "state, positionMs, presentedMs, presented, frames, late and dropped of the player window "
     "while it is open (with its window id), else of the scene preview; with \"source\" the "
     "source viewer's player (state, positionMs, playing and the track cursor); a player shown "
     "inside another window answers embedded and audio_track (the audio stream it plays)"},
    {"converter", 2, 3, "converter wait idle|running [ms]",
     "the converter entry of dump ui, once the export window is idle (or converts); an error "
     "after ms (at most 300000, the default)"},
    {"caching", 1, 1, "caching idle",
     "idle: no caching command is queued or running (at most 10 s)"},
    {"templates", 1, kAnyArgs,
     "templates select <node>... | templates search [text] | templates drag <node>... to "
     "<window-id> <x> <y>",
     "select: selected, the templates pane selects those catalogue nodes' rows (opening their "
     "folders); search: pending, the search box holds the text as typed (its filter runs 600 ms "
     "later); drag: effect (1 only when the drop added something: an effect, a transition or "
     "objects) and dragged, the pane's own drag of those rows delivered at the "
     "window's client point and completed"},
    {"gallery", 2, kAnyArgs,
     "gallery hover <node>|none | gallery drag <node>... to <window-id> <x> <y>",
     "hover: hover and tile, the pointer moved over that template's tile as mouse messages (none: "
     "it left the tiles); drag: effect and dragged, those tiles selected and the gallery's own "
     "drag delivered at the window's client point"},
    {"grid", 3, 4,
     "grid set <caption path> <text> [in <window>] | grid button <caption path> <id> [in <window>]",
     "nothing more: the row took the text or its button was pressed (a caption path joins the "
     "captions from the top category down with /, quoted when it holds spaces; a leading .../ "
     "stands for any ancestors; in <window>: a row of that property grid)"},
};
// clang-format on

} // namespace qc::ui

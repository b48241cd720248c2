/*
 * Turns a request line into a verb with its arguments, or into an error text, without running
 * anything. The line is cut at blanks first; for set-text, task answers, grid texts and popups the
 * free text is then taken again from the raw line, so its inner spacing survives. The argument
 * count is checked after that, and the checks by verb come last. Numbers are tested for their
 * range here but stay strings in args, so the code that runs the request converts them again; just
 * the window of a control request is stored as a number.
 */
#include "ui/automation/AutomationRequest.h"

#include <cerrno>
#include <cstdlib>

#include "platform/win/Text.h"
#include "ui/automation/AutomationVerbs.h"

namespace qc::ui {
namespace {

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t')
            ++j;
        if (j > i)
            words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

} // namespace

bool IsModifierWord(const std::string& word) {
    return word == "ctrl" || word == "shift" || word == "alt";
}

// Base 0 lets the prefix choose the base: 0x10 gives 16, and a leading 0 means octal, so 010 gives
// 8. out is written on success alone, so a caller can put a default in it first.
bool ParseAutomationNumber(const std::string& word, long long lo, long long hi, long long& out) {
    if (word.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it, so an old value would make a good
    // number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    // A character left at end rejects words such as 12px. An overflowing number is refused through
    // errno even where its clamped value would lie within lo and hi.
    if (errno || !end || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool ParseAutomationRequest(const std::string& line, AutomationRequest& out, std::string& error) {
    out = AutomationRequest{};
    std::string text = line;
    // A line ended by CR LF still carries the CR once the LF is cut off. Left in, it would stick
    // to the last word and spoil the number checks.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (!text::IsValidUtf8(text)) {
        error = "the request is not UTF-8";
        return false;
    }
    std::vector<std::string> words = SplitWords(text);
    if (words.empty()) {
        error = "empty request";
        return false;
    }
    std::string verb = words[0];
    // first is the index of the first argument word: 1, or 2 for the dump verbs, whose two words
    // are looked up in the table as one string.
    std::size_t first = 1;
    if (verb == "dump") {
        if (words.size() < 2 ||
            (words[1] != "ui" && words[1] != "model" && words[1] != "canvas" &&
             words[1] != "timeline" && words[1] != "grid" && words[1] != "markup" &&
             words[1] != "templates" && words[1] != "gallery")) {
            error = "dump ui, dump model, dump canvas, dump timeline, dump grid, dump markup, "
                    "dump templates or dump gallery";
            return false;
        }
        verb += " " + words[1];
        first = 2;
    }
    const AutomationVerb* arity = nullptr;
    for (const AutomationVerb& a : kAutomationVerbs)
        if (verb == a.verb)
            arity = &a;
    if (!arity) {
        error = "unknown request \"" + words[0] + "\"";
        return false;
    }
    std::vector<std::string> args(words.begin() + std::ptrdiff_t(first), words.end());
    // set-text keeps its text as written (spaces included).
    if (verb == "control" && args.size() >= 2 && args[1] == "set-text") {
        // 8 is the length of set-text. One space is dropped as the separator, so two spaces before
        // the text leave a leading one. With nothing after the word, the text is empty but still
        // present as args[2].
        const std::size_t at = text.find("set-text");
        std::string rest = text.substr(at + 8);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        args.resize(2);
        args.push_back(rest);
    }
    // "control <id> <action> ... to <window>": the control is looked for in that window.
    out.to = 0;
    if (verb == "control" && args.size() >= 3) {
        std::string& last = args.back();
        // The last " to " counts, and only with a window number behind it: "go to town to 7" gives
        // the text "go to town" and window 7, while "go to town" stays whole.
        const std::size_t at = last.rfind(" to ");
        long long window = 0;
        if (args[1] == "set-text" && at != std::string::npos &&
            ParseAutomationNumber(last.substr(at + 4), 1, UINT32_MAX, window)) {
            out.to = std::uint64_t(window);
            last.erase(at);
        } else if (args[1] != "set-text" && args.size() >= 4 && args[args.size() - 2] == "to" &&
                   ParseAutomationNumber(last, 1, UINT32_MAX, window)) {
            out.to = std::uint64_t(window);
            args.resize(args.size() - 2);
        }
    }
    // answer task <button> [check|nocheck] <text>: the text is kept as written (spaces included),
    // one pair of surrounding double quotes taken off.
    if (verb == "answer" && args.size() >= 3 && args[0] == "task") {
        // keep counts the arguments before the text: task and the button, plus the check word if
        // given. The size test below ensures that one more word follows, which the search for the
        // start of the text relies on.
        const std::size_t keep = args[2] == "check" || args[2] == "nocheck" ? 3 : 2;
        if (args.size() > keep) {
            std::size_t at = 0;
            // Steps over the verb and the kept arguments, one word a turn, leaving at just past
            // the last of them. For "answer task 1 check Hi" that is four words, ending after
            // check.
            for (std::size_t w = 0; w < keep + first; ++w) {
                at = text.find_first_not_of(" \t", at);
                at = text.find_first_of(" \t", at);
            }
            std::string rest = text.substr(text.find_first_not_of(" \t", at));
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                rest = rest.substr(1, rest.size() - 2);
            args.resize(keep);
            args.push_back(rest);
        }
    }
    // grid set|button <caption path> <text>: the path may be quoted (it holds spaces), the text is
    // kept as written ("" stands for an empty text).
    // "... in <window>" at the end of a grid request names another property grid.
    std::string gridWindow;
    if (verb == "grid" || verb == "dump grid") {
        // The tail names a window only if it is a single number with no blank after it: "grid set
        // Width 3 in 5" gives the text 3 and window 5, but "3 in total" stays text. It is cut from
        // text itself because the grid parsing below reads the raw line again.
        const std::size_t in = text.rfind(" in ");
        if (in != std::string::npos) {
            const std::string tail = text.substr(in + 4);
            long long w = 0;
            if (tail.find_first_of(" \t") == std::string::npos &&
                ParseAutomationNumber(tail, 1, UINT32_MAX, w)) {
                gridWindow = tail;
                text.erase(in);
                if (verb == "dump grid")
                    args = {"in", gridWindow};
            }
        }
    }
    // args is rebuilt from the raw line because a quoted path can hold blanks at which SplitWords
    // has cut. A missing piece leaves args short, and the size test at the end turns that into the
    // usage error.
    if (verb == "grid") {
        std::size_t at = text.find("grid") + 4;
        at = text.find_first_not_of(" \t", at);
        const std::size_t subEnd = at == std::string::npos ? at : text.find_first_of(" \t", at);
        args.clear();
        if (at != std::string::npos && subEnd != std::string::npos) {
            args.push_back(text.substr(at, subEnd - at));
            std::size_t p = text.find_first_not_of(" \t", subEnd);
            std::size_t end = std::string::npos;
            // For a quoted path end moves past the closing quote. Without a closing quote it stays
            // npos, and neither path nor text is added.
            if (p != std::string::npos && text[p] == '"') {
                end = text.find('"', p + 1);
                if (end != std::string::npos) {
                    args.push_back(text.substr(p + 1, end - p - 1));
                    ++end;
                }
            } else if (p != std::string::npos) {
                end = text.find_first_of(" \t", p);
                if (end != std::string::npos)
                    args.push_back(text.substr(p, end - p));
            }
            if (end != std::string::npos && end < text.size()) {
                const std::size_t from = text.find_first_not_of(" \t", end);
                if (from != std::string::npos && from > end)
                    args.push_back(text.substr(from));
            }
        }
        if (args.size() != 3 || args[1].empty() || (args[0] != "set" && args[0] != "button"))
            return (error = "grid set|button <caption path> <text>"), false;
        if (args[2] == "\"\"")
            args[2].clear();
        long long id = 0;
        if (args[0] == "button" && !ParseAutomationNumber(args[2], 0, INT32_MAX, id))
            return (error = "bad button id \"" + args[2] + "\""), false;
        // Added after the test for three arguments, so whoever reads args finds the window as a
        // fourth one.
        if (!gridWindow.empty())
            args.push_back(gridWindow);
    }
    // A popup's caption and text are kept as written (spaces included).
    if (verb == "show" && args.size() >= 5 && args[0] == "popup") {
        std::size_t at = text.find("popup") + 5;
        // The three words after popup stay arguments of their own and the rest becomes args[4]:
        // "show popup a b c Hi  you" ends with five arguments, the last holding both spaces.
        for (int word = 0; word < 3; ++word) {
            at = text.find_first_not_of(" \t", at);
            at = text.find_first_of(" \t", at);
        }
        args.resize(4);
        args.push_back(text.substr(text.find_first_not_of(" \t", at)));
    }
    // Counted after the texts have been joined, so a text of many words is one argument. The
    // checks below index args by position and rely on the table's minimum for that.
    if (args.size() < arity->minArgs ||
        (arity->maxArgs != kAnyArgs && args.size() > arity->maxArgs)) {
        error = "wrong number of arguments for \"" + verb + "\"";
        return false;
    }
    long long n = 0;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if ((verb == "command" || verb == "update" || verb == "tab") &&
        !ParseAutomationNumber(args[0], 1, 0xFFFF, n))
        return fail("bad command id \"" + args[0] + "\"");
    // "command <id> to <window>", "update <id> to <window>": that window instead of the main one.
    if ((verb == "command" || verb == "update") && args.size() > 1 &&
        (args.size() != 3 || args[1] != "to" || !ParseAutomationNumber(args[2], 1, UINT32_MAX, n)))
        return fail("expected \"to <window>\" after the command id");
    if (verb == "control") {
        if (!ParseAutomationNumber(args[0], 1, 0xFFFF, n))
            return fail("bad control id \"" + args[0] + "\"");
        static const char* const kActions[] = {"get", "set-text", "select", "set-pos", "execute"};
        bool known = false;
        for (const char* a : kActions)
            known = known || args[1] == a;
        if (!known)
            return fail("unknown control action \"" + args[1] + "\"");
    }
    if (verb == "key") {
        if (!ParseAutomationNumber(args[0], 1, 254, n))
            return fail("bad virtual key \"" + args[0] + "\"");
        // The word "to" takes the next word with it, so the window number is not tested as a
        // modifier.
        for (std::size_t i = 1; i < args.size(); ++i) {
            // "to <window>": that window takes the focus first.
            if (args[i] == "to") {
                if (i + 1 >= args.size() || !ParseAutomationNumber(args[i + 1], 1, UINT32_MAX, n))
                    return fail("bad window id after \"to\"");
                ++i;
                continue;
            }
            if (args[i] != "ctrl" && args[i] != "shift" && args[i] != "alt")
                return fail("unknown modifier \"" + args[i] + "\"");
        }
    }
    if (verb == "click") {
        if (!ParseAutomationNumber(args[0], 1, UINT32_MAX, n))
            return fail("bad window id \"" + args[0] + "\"");
        if (!ParseAutomationNumber(args[1], -100000, 100000, n) ||
            !ParseAutomationNumber(args[2], -100000, 100000, n))
            return fail("bad point");
        // A button word counts just in the fourth place and later words must be modifiers, so
        // "click 1 5 5 ctrl left" is refused.
        for (std::size_t i = 3; i < args.size(); ++i) {
            const bool button =
                i == 3 && (args[i] == "left" || args[i] == "right" || args[i] == "double");
            if (!button && !IsModifierWord(args[i]))
                return fail("unknown button \"" + args[i] + "\"");
        }
    }
    if (verb == "drag" || verb == "wheel") {
        if (!ParseAutomationNumber(args[0], 1, UINT32_MAX, n))
            return fail("bad window id \"" + args[0] + "\"");
        // Both counts include the window id: a drag has two points after it (1 + 4), a wheel a
        // point and a delta (1 + 3).
        const std::size_t numbers = verb == "drag" ? 5 : 4;
        for (std::size_t i = 1; i < numbers; ++i)
            if (!ParseAutomationNumber(args[i], -100000, 100000, n))
                return fail(verb == "drag" ? "bad point" : "bad point or delta");
        for (std::size_t i = numbers; i < args.size(); ++i) {
            if (verb == "drag" && args[i] == "steps") {
                if (i + 1 >= args.size() || !ParseAutomationNumber(args[i + 1], 1, 1000, n))
                    return fail("steps needs a count of 1 to 1000");
                ++i;
            } else if (!IsModifierWord(args[i])) {
                return fail("unknown modifier \"" + args[i] + "\"");
            }
        }
    }
    if (verb == "drag-drop") {
        // Two groups of window, x and y. i % 3 is 0 for the ids at 0 and 3, which must be at least
        // 1; the other places are coordinates and may be negative.
        for (std::size_t i = 0; i < 6; ++i)
            if (!ParseAutomationNumber(args[i], i % 3 == 0 ? 1 : -100000,
                                       i % 3 == 0 ? UINT32_MAX : 100000, n))
                return fail(i % 3 == 0 ? "bad window id \"" + args[i] + "\"" : "bad point");
        for (std::size_t i = 6; i < args.size(); ++i)
            if (!IsModifierWord(args[i]))
                return fail("unknown modifier \"" + args[i] + "\"");
    }
    if (verb == "tab" && args.size() == 2 && !ParseAutomationNumber(args[1], 0, 1000, n))
        return fail("bad tab index \"" + args[1] + "\"");
    if (verb == "idle-timers" && !ParseAutomationNumber(args[0], 1, UINT32_MAX, n))
        return fail("bad window id \"" + args[0] + "\"");
    if (verb == "hit" || verb == "drop") {
        if (!ParseAutomationNumber(args[0], 1, UINT32_MAX, n))
            return fail("bad window id \"" + args[0] + "\"");
        if (!ParseAutomationNumber(args[1], -100000, 100000, n) ||
            !ParseAutomationNumber(args[2], -100000, 100000, n))
            return fail("bad point");
    }
    if (verb == "select")
        for (const std::string& id : args)
            if (!ParseAutomationNumber(id, 0, INT32_MAX, n))
                return fail("bad object id \"" + id + "\"");
    if (verb == "dump markup" && !ParseAutomationNumber(args[0], 1, UINT32_MAX, n))
        return fail("bad window id");
    if (verb == "render" && !ParseAutomationNumber(args[0], 1, UINT32_MAX, n))
        return fail("bad window id \"" + args[0] + "\"");
    if (verb == "time-offset") {
        char* end = nullptr;
        errno = 0;
        std::strtod(args[0].c_str(), &end);
        if (errno || !end || *end)
            return fail("bad time offset \"" + args[0] + "\"");
    }
    if (verb == "player") {
        const bool wait = args[0] == "wait";
        // plain leaves out a trailing source, and a wait must come to exactly two words: "wait 500
        // source" gives 2 and passes, "wait source" gives 1 and fails, as does "state 500" with 2.
        const std::size_t plain =
            args.size() - (args.size() > 1 && args.back() == "source" ? 1 : 0);
        if ((args[0] != "state" && args[0] != "pause" && !wait) || (plain == 2) != wait ||
            plain > 2) {
            error = "player state, player wait <ms> or player pause, each with an optional source";
            return false;
        }
        if (wait && !ParseAutomationNumber(args[1], 0, 86400000, n))
            return fail("bad time");
    }
    if (verb == "converter") {
        if (args[0] != "wait" || args.size() < 2 || (args[1] != "idle" && args[1] != "running"))
            return fail("converter wait idle|running [ms]");
        if (args.size() == 3 && !ParseAutomationNumber(args[2], 0, 300000, n))
            return fail("bad time (at most 300000 ms)");
        // Dropping wait puts the state at args[0] and the optional time at args[1], where
        // RunAutomationRequest reads them.
        args.erase(args.begin());
    }
    if (verb == "answer") {
        static const char* const kKinds[] = {"task", "file", "modal", "menu", "color", "clear"};
        bool known = false;
        for (const char* k : kKinds)
            known = known || args[0] == k;
        if (!known)
            return fail("unknown answer \"" + args[0] + "\"");
    }
    out.verb = verb;
    out.args = std::move(args);
    return true;
}

} // namespace qc::ui

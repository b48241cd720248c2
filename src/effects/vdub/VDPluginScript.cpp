// Restoring a filter's configuration from its script string: "Name(arg, arg, ...)" is matched
// against the filter's script function list and its arguments are handed to the first function as
// script values.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "effects/vdub/VDPlugin.h"

namespace vdPluginsLib {
namespace {

// The longest function list looked at.
constexpr int kMaxFunctions = 256;

struct Argument {
    std::string_view text;
    bool quoted = false;
    std::size_t open = 0, close = 0; // the quotes' positions in text
};

// Splits the argument text at the separator; an argument with a double quote runs to its closing
// quote (a quote followed by the separator, by a space and the separator, or else the last quote).
// False when a quote is never closed.
bool Split(std::string_view args, char sep, std::vector<Argument>* out) {
    std::size_t at = 0;
    while (at <= args.size()) {
        std::size_t end = args.find(sep, at);
        if (end == std::string_view::npos)
            end = args.size();
        const std::size_t quote = args.find('"', at);
        if (quote != std::string_view::npos && quote < end) {
            std::size_t close = std::string_view::npos;
            for (std::size_t q = args.find('"', quote + 1); q != std::string_view::npos;
                 q = args.find('"', q + 1)) {
                if (q + 1 < args.size() && args[q + 1] == sep) {
                    close = q;
                    break;
                }
                if (q + 2 < args.size() && args[q + 1] == ' ' && args[q + 2] == sep) {
                    close = q;
                    break;
                }
            }
            if (close == std::string_view::npos) {
                close = args.rfind('"');
                if (close == quote)
                    return false; // an opening quote only
            }
            out->push_back({args.substr(at, close + 1 - at), true, quote - at, close - at});
            end = args.find(sep, close + 1);
            if (end == std::string_view::npos)
                return true;
            at = end + 1;
            continue;
        }
        out->push_back({args.substr(at, end - at)});
        if (end >= args.size())
            return true;
        at = end + 1;
    }
    return true;
}

// The quoted text with every doubled backslash collapsed.
std::string Unquote(const Argument& a) {
    std::string text;
    const std::string_view inner = a.text.substr(a.open + 1, a.close - a.open - 1);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        text += inner[i];
        if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '\\')
            ++i;
    }
    return text;
}

int32_t ToInt(std::string_view text) {
    const std::string s(text);
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    return int32_t(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, v)));
}

} // namespace

int CVDPlugin::ApplyConfigScript(const char* script) {
    if (!script)
        return 9;
    const std::size_t length = strnlen(script, kScriptBufferSize);
    if (length > kMaxScriptLength)
        return 9;
    char work[kScriptBufferSize] = {};
    std::memcpy(work, script, length);
    if (!m_Current)
        return 4;
    const VDXFilterDefinition& d = *m_Current->definition;
    const VDXScriptObject* object = d.scriptObject;
    if (!object || !object->functions || !object->functions[0].function)
        return 7;
    const VDXScriptFunctionDef* list = object->functions;
    // The entry before the terminator declares the arguments; the first entry is called.
    int chosen = 0;
    for (int i = 1; i < kMaxFunctions && list[i].argumentTypes; ++i)
        chosen = i;
    const char* declared = list[chosen].argumentTypes ? list[chosen].argumentTypes : "";
    const char* name = list[chosen].name ? list[chosen].name : list[0].name;
    if (!name || !*name)
        return 9;
    const std::string_view text(work, length);
    const std::size_t at = text.find(name);
    if (at == std::string_view::npos)
        return 9;
    const std::size_t from = at + std::strlen(name) + 1;
    const std::string_view args =
        from < length ? text.substr(from, length - 1 - std::min(from, length - 1)) : "";
    const std::string types(declared, strnlen(declared, 64));
    const char sep = !types.empty() && args.find(',') == std::string_view::npos ? ' ' : ',';
    std::vector<Argument> arguments;
    if (!args.empty() && !Split(args, sep, &arguments))
        return 9;
    std::string derived;
    for (const Argument& a : arguments)
        derived += a.quoted ? 's' : 'i';
    std::string letters = !types.empty() && types[0] == '0' ? types.substr(1) : types;
    if (letters.size() < derived.size())
        letters = derived;

    std::vector<VDXScriptValue> values(letters.size());
    std::vector<std::string> texts; // the string values' copies, alive until the call returns
    texts.reserve(letters.size());
    const bool newValues = m_NewBitmaps != 0;
    std::size_t next = 0;
    for (std::size_t k = 0; k < letters.size(); ++k) {
        VDXScriptValue& v = values[k];
        v = {};
        const char c = letters[k];
        const bool known = c == 'i' || c == 's' || (newValues && (c == 'l' || c == 'd'));
        if (!known)
            continue; // an empty value; no argument is used
        const Argument* a = next < arguments.size() ? &arguments[next] : nullptr;
        ++next;
        if (c == 's') {
            if (!a || !a->quoted)
                return 9; // a text without its quotes
            texts.push_back(Unquote(*a));
            v.type = kScriptString;
            v.value.s = texts.back().data();
        } else if (a && a->quoted) {
            return 9; // a text where a number belongs
        } else if (c == 'd') {
            v.type = kScriptDouble;
            v.value.d = a ? std::strtod(std::string(a->text).c_str(), nullptr) : 0.0;
            if (!std::isfinite(v.value.d))
                v.value.d = 0;
        } else {
            v.type = kScriptInt;
            v.value.i = a ? ToInt(a->text) : 0;
        }
    }
    if (!values.empty())
        list[0].function(nullptr, m_Current->activation.get(), values.data(),
                         int32_t(values.size()));
    return 0;
}

} // namespace vdPluginsLib

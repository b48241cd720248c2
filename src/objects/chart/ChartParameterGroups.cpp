/*
 * Works on numbered groups inside an object's single parameter list, where a group exists only
 * through its members' keys. Members are found by composing keys, and moving or deleting them goes
 * through TakeOut, which hands over ownership. Giving a group another number means renaming its
 * members, so each renaming pass ends by refreshing the parent keys of the whole list. Removal and
 * exchange leave captions, and removal also the numbers, to a later renumbering. The random
 * helpers share one replaceable generator.
 */
#include "objects/chart/ChartParameterGroups.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "base/langstrings/LanguageManager.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/ParamDeclaration.h"

namespace qc::chart {

double GetHeightScale(const IProject* project, double referenceHeight) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // heights.
    if (!project || !(referenceHeight > 0))
        return 1.0;
    return double(project->GetHeight()) / referenceHeight;
}

CBaseParameter* BuiltRow(const CBaseObject& object, const qc::params::ParamDeclaration& row) {
    return object.FindParameter(row.key);
}

std::string GroupKey(std::string_view prefix, int number, std::string_view suffix) {
    std::string key(prefix);
    key += std::to_string(number);
    key += suffix;
    return key;
}

int GroupNumberOf(std::string_view key, std::string_view prefix) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
        return 0;
    const char* first = key.data() + prefix.size();
    const char* last = key.data() + key.size();
    int number = 0;
    // Parsing stops at the first character that is not a digit, so "Title12Font" yields 12.
    const auto [end, error] = std::from_chars(first, last, number);
    // from_chars accepts a minus sign, hence the test for negative numbers: "Title-3" would
    // otherwise give -3.
    if (error != std::errc() || end == first || number < 0)
        return 0;
    return number;
}

int MatchGroupSuffix(std::string_view key, SuffixTable suffixes) {
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
        // Table order decides when several suffixes fit: for "Entry4Color2Opacity", both "Opacity"
        // and "Color2Opacity" reach the end, and the earlier one in the table is returned.
        const std::size_t at = key.find(suffixes[i]);
        if (at != std::string_view::npos && at + suffixes[i].size() == key.size())
            return int(i);
    }
    return -1;
}

void CollectIndexedParameters(int number, std::vector<CBaseParameter*>& out,
                              const CBaseObject& object, std::string_view prefix,
                              SuffixTable suffixes) {
    // Missing members leave no empty slot, so a position in out need not equal the suffix's index.
    for (std::string_view suffix : suffixes)
        if (CBaseParameter* p = object.FindParameter(GroupKey(prefix, number, suffix)))
            out.push_back(p);
}

namespace {

// Takes the parameters out of the object's list (owned by the result), keeping the others' order.
std::vector<std::unique_ptr<CBaseParameter>> TakeOut(CBaseObject& object,
                                                     const std::vector<CBaseParameter*>& which) {
    // Each parameter goes into the slot of its position in which, so the result follows that
    // order, not the list's. A pointer that is not in the list leaves a null slot.
    std::vector<std::unique_ptr<CBaseParameter>> taken(which.size());
    auto& list = object.GetParameters();
    for (auto it = list.begin(); it != list.end();) {
        const auto found = std::find(which.begin(), which.end(), it->get());
        if (found == which.end()) {
            ++it;
            continue;
        }
        taken[std::size_t(found - which.begin())] = std::move(*it);
        // Erasing invalidates the iterator, so the walk goes on from the one returned.
        it = list.erase(it);
    }
    return taken;
}

int IndexOf(const CBaseObject& object, const CBaseParameter* p) {
    const auto& list = object.GetParameters();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == p)
            return int(i);
    return -1;
}

} // namespace

void RemoveIndexedParameters(int number, CBaseObject& object, std::string_view prefix,
                             SuffixTable suffixes) {
    // These raw pointers do not own anything and dangle once TakeOut's result is destroyed at the
    // end of the last statement.
    std::vector<CBaseParameter*> group;
    CollectIndexedParameters(number, group, object, prefix, suffixes);
    // The children of a removed parameter lose their link before it goes.
    for (const auto& p : object.GetParameters())
        if (std::find(group.begin(), group.end(), p->GetOwner()) != group.end() &&
            std::find(group.begin(), group.end(), p.get()) == group.end())
            p->SetOwner(nullptr);
    (void)TakeOut(object, group);
}

namespace {
// Returned by reference so that SetChartValueGenerator can replace the stored function.
std::function<int()>& ValueGenerator() {
    // Fifteen bits, as the values are scaled from 0..32767 (the C library may give 31).
    static std::function<int()> generator = [] { return std::rand() & 0x7FFF; };
    return generator;
}
} // namespace

void SetChartValueGenerator(std::function<int()> generator) {
    // An empty std::function would throw when called, so null restores the default generator.
    ValueGenerator() = generator ? std::move(generator) : [] { return std::rand() & 0x7FFF; };
}

int RandomChartDraw() {
    // Holds a supplied generator to the range that RandomHundredths divides by.
    return std::clamp(ValueGenerator()(), 0, 32767);
}

std::int32_t RandomHundredths() {
    // The division truncates: a draw of 16384 gives 5000, 32766 gives 9999, and only 32767 reaches
    // 10000.
    const std::int64_t drawn = RandomChartDraw();
    return std::int32_t(drawn * 10000 / 32767);
}

std::string GroupCaption(int captionId, const char* captionFallback, int number) {
    std::string text;
    if (captionId > 0)
        qc::base::CLanguageManager::Instance().TryGetStringById(std::uint32_t(captionId), text);
    // Covers an id of 0 or less as well as a lookup that leaves the text empty.
    if (text.empty())
        text = captionFallback ? captionFallback : "";
    // Plain replacement of the first "%i" rather than formatting, so other percent signs in a
    // translated text do no harm. A text without it stays as it is.
    const std::size_t at = text.find("%i");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

int RenumberIndexedParameters(CBaseObject& object, std::string_view prefix, SuffixTable suffixes,
                              int captionId, const char* captionFallback) {
    // from reads the old numbers and to assigns the new ones. Since to never passes from, a group
    // moves only to a number that is already vacated.
    int from = 1, to = 1;
    bool skipAllowed = true;
    while (true) {
        // Kept by suffix index, with null for a missing member, so that the renaming below pairs
        // each one with its own suffix.
        std::vector<CBaseParameter*> members(suffixes.size(), nullptr);
        bool any = false;
        for (std::size_t i = 0; i < suffixes.size(); ++i) {
            members[i] = object.FindParameter(GroupKey(prefix, from, suffixes[i]));
            any = any || members[i];
        }
        if (!any) {
            if (!skipAllowed)
                break;
            // Never set back, so one gap is allowed for the whole walk. A caller that removes
            // several groups must renumber after each removal.
            skipAllowed = false;
            ++from;
            continue;
        }
        if (!suffixes.empty() && members[0])
            members[0]->SetCaption(GroupCaption(captionId, captionFallback, to));
        for (std::size_t i = 0; i < suffixes.size(); ++i)
            if (members[i])
                members[i]->SetKeyName(GroupKey(prefix, to, suffixes[i]).c_str());
        ++from;
        ++to;
    }
    // Done after all the renames, because children still store their parent's old key until then.
    for (const auto& p : object.GetParameters())
        p->RefreshParentKey();
    return to - 1;
}

void SwapIndexedParameterNames(int from, int to, CBaseObject& object, std::string_view prefix,
                               SuffixTable suffixes) {
    // All members are looked up by their old keys before any is renamed. The target number must be
    // free, or two parameters would share a key.
    std::vector<std::pair<CBaseParameter*, std::string>> renames;
    for (std::string_view suffix : suffixes)
        if (CBaseParameter* p = object.FindParameter(GroupKey(prefix, from, suffix)))
            renames.emplace_back(p, GroupKey(prefix, to, suffix));
    for (auto& [p, key] : renames)
        p->SetKeyName(key.c_str());
    for (const auto& p : object.GetParameters())
        p->RefreshParentKey();
}

bool ExchangeIndexedGroups(int a, CBaseObject& object, std::string_view prefix,
                           SuffixTable suffixes) {
    if (suffixes.empty() || a < 1)
        return false;
    CBaseParameter* headA = object.FindParameter(GroupKey(prefix, a, suffixes[0]));
    CBaseParameter* headB = object.FindParameter(GroupKey(prefix, a + 1, suffixes[0]));
    if (!headA || !headB)
        return false;
    // Read before anything is taken out, because the heading's position is lost afterwards.
    const int q = IndexOf(object, headA);
    std::vector<CBaseParameter*> groupA, groupB;
    CollectIndexedParameters(a, groupA, object, prefix, suffixes);
    CollectIndexedParameters(a + 1, groupB, object, prefix, suffixes);
    auto takenA = TakeOut(object, groupA);
    auto takenB = TakeOut(object, groupB);
    // The list is shorter now, so the position is limited to its end.
    int at = std::min(q, int(object.GetParameters().size()));
    for (auto& p : takenA)
        object.InsertParameter(at++, std::move(p));
    // Group a + 1 goes in at the same position and pushes group a behind it: from X A1 A2 B1 B2
    // with q = 1, the list becomes X A1 A2, then X B1 B2 A1 A2.
    at = std::min(q, int(object.GetParameters().size()));
    for (auto& p : takenB)
        object.InsertParameter(at++, std::move(p));
    // Number 0 serves as a parking place, as groups count from 1. Without it, both groups would
    // briefly have the same keys and the next lookup could not tell them apart.
    SwapIndexedParameterNames(a, 0, object, prefix, suffixes);
    SwapIndexedParameterNames(a + 1, a, object, prefix, suffixes);
    SwapIndexedParameterNames(0, a + 1, object, prefix, suffixes);
    return true;
}

} // namespace qc::chart

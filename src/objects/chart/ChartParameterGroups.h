#pragma once
// Numbered parameter groups: a group is a prefix and a number from 1 ("Title3", "Entry2",
// "Point7"), and its parameters are keyed by the group name followed by one suffix of a table.
// Groups are created, renumbered, exchanged and removed at run time; these operations find them
// by key every time and skip members that are missing.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBaseObject;
class CBaseParameter;
class IProject;

namespace qc::params {
struct ParamDeclaration;
}

namespace qc::chart {

using SuffixTable = std::span<const std::string_view>;

// The project's frame height divided by the reference height; 1 without a project (or with a
// reference that is not positive).
double GetHeightScale(const IProject* project, double referenceHeight);

// The parameter an object built for one of its declared rows, or null. The chart parts build their
// rows themselves (colour partners, prefixed axes, numbered groups), so it is found by the row's
// key.
CBaseParameter* BuiltRow(const CBaseObject& object, const qc::params::ParamDeclaration& row);

// prefix + number + suffix.
std::string GroupKey(std::string_view prefix, int number, std::string_view suffix);
// The group number that follows the prefix in key (its leading decimal digits); 0 when the key
// does not start with the prefix followed by a digit, or the number does not fit.
int GroupNumberOf(std::string_view key, std::string_view prefix);
// The first suffix of the table that key ends with, as "the first occurrence of the suffix
// reaches the key's end"; -1 for none.
int MatchGroupSuffix(std::string_view key, SuffixTable suffixes);

// Appends the existing parameters of the group, in table order.
void CollectIndexedParameters(int number, std::vector<CBaseParameter*>& out,
                              const CBaseObject& object, std::string_view prefix,
                              SuffixTable suffixes);
// Takes every existing parameter of the group out of the object's list and deletes it.
void RemoveIndexedParameters(int number, CBaseObject& object, std::string_view prefix,
                             SuffixTable suffixes);
// Numbers the groups 1, 2, ... in the order of their numbers. The walk skips the first missing
// number and stops at the second one. The first suffix's parameter of each group gets the caption
// text (string id, else the English fallback) with "%i" replaced by its new number. Then every
// parameter's stored parent key is set to its parent's key. Returns the number of groups.
int RenumberIndexedParameters(CBaseObject& object, std::string_view prefix, SuffixTable suffixes,
                              int captionId, const char* captionFallback);
// Gives every existing parameter of group `from` the key of group `to` (same suffix); captions
// stay. Two groups are exchanged with three calls through the number 0.
void SwapIndexedParameterNames(int from, int to, CBaseObject& object, std::string_view prefix,
                               SuffixTable suffixes);
// Exchanges groups a and a + 1: their parameters move so that those of group a + 1 stand first,
// at the place of group a's first parameter, and the keys are swapped. False (nothing done) when
// either group has no parameter of the first suffix.
bool ExchangeIndexedGroups(int a, CBaseObject& object, std::string_view prefix,
                           SuffixTable suffixes);

// The generator of new random values (0 to 32767, as rand(); null: rand()); tests seed their own.
void SetChartValueGenerator(std::function<int()> generator);
// One draw of the generator, 0 to 32767.
int RandomChartDraw();
// A new random value in hundredths, 0 to 10000 (0.00 to 100.00 shown).
std::int32_t RandomHundredths();

// The caption text of a group's heading: the string of the id (else the fallback) with its "%i"
// replaced by the number.
std::string GroupCaption(int captionId, const char* captionFallback, int number);

} // namespace qc::chart

/*
 * Checks the locale functions against the installed ICU data. The first test sets the three locale
 * variables for each case, asks for the user's locale and feeds that name to the id, date format
 * and separator functions, so one row covers the whole chain. The second passes locale names
 * directly and looks at the two parallel lists. The variables belong to the whole process, so each
 * case sets or unsets all three.
 */
#include "settings/appsettings/LocaleData.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace qc::settings {
namespace {

// The locale variables of one case (null: unset).
struct Environment {
    const char* all;
    const char* time;
    const char* lang;
};

// A null removes the variable instead of skipping it; otherwise the value of the case before would
// leak into this one.
void Apply(const Environment& e) {
    for (auto [name, value] :
         {std::pair{"LC_ALL", e.all}, std::pair{"LC_TIME", e.time}, std::pair{"LANG", e.lang}}) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
}

TEST(LocaleData, UserLocaleDecidesDateFormatDecimalPointAndFirstId) {
    struct Case {
        Environment env;
        const char* locale;
        std::uint32_t id;
        const char* dateFormat;
        const char* decimalPoint;
    };
    // clang-format off
    const Case cases[] = {
        {{nullptr, nullptr, "ru_RU.UTF-8"},  "ru_RU", 1049, "%d/%m/%Y", ","},
        {{nullptr, nullptr, "en_GB.UTF-8"},  "en_GB", 2057, "%d/%m/%Y", "."},
        {{nullptr, nullptr, "de_DE.UTF-8"},  "de_DE", 1031, "%d/%m/%Y", ","},
        {{nullptr, nullptr, "en_US.UTF-8"},  "en_US", 1033, "%m/%d/%Y", "."},
        {{nullptr, nullptr, "C"},            "en_US", 1033, "%m/%d/%Y", "."},
        {{nullptr, nullptr, "C.UTF-8"},      "en_US", 1033, "%m/%d/%Y", "."},
        {{nullptr, nullptr, "POSIX"},        "en_US", 1033, "%m/%d/%Y", "."},
        {{nullptr, nullptr, "xx_YY"},        "en_US", 1033, "%m/%d/%Y", "."},
        {{nullptr, nullptr, nullptr},        "en_US", 1033, "%m/%d/%Y", "."},
        {{nullptr, nullptr, "de_DE@euro"},   "de_DE", 1031, "%d/%m/%Y", ","},
        // LC_ALL over LC_TIME over LANG; an empty variable counts as unset.
        {{"ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, "ru_RU", 1049, "%d/%m/%Y", ","},
        {{"", "de_DE.UTF-8", "en_US.UTF-8"},            "de_DE", 1031, "%d/%m/%Y", ","},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the failing row by LANG and LC_ALL, as the checks below are the same lines for all
        // rows.
        SCOPED_TRACE(std::string(c.env.lang ? c.env.lang : "-") + " " +
                     (c.env.all ? c.env.all : "-"));
        Apply(c.env);
        const std::string locale = UserLocaleName();
        EXPECT_EQ(locale, c.locale);
        EXPECT_EQ(LocaleIdOf(locale), c.id);
        EXPECT_EQ(ChooseDateFormat(locale), c.dateFormat);
        EXPECT_EQ(DecimalSeparator(locale), c.decimalPoint);
    }
    // Leaves the variables unset, so that tests run later in this process do not see the last
    // case's German locale.
    Apply({nullptr, nullptr, nullptr});
}

TEST(LocaleData, TheListHoldsTheUserLocaleFirstThenEveryLocaleWithAnId) {
    std::vector<std::uint32_t> ids;
    std::vector<std::string> names;
    EnumerateLocales("ru_RU", "en_US", "System default", ids, names);
    ASSERT_EQ(ids.size(), names.size());
    ASSERT_GT(ids.size(), 100u);
    EXPECT_EQ(ids[0], 1049u);
    EXPECT_EQ(names[0], "System default");
    // The search starts at the second entry, because the user's own 1049 at the front would
    // otherwise satisfy it without the enumeration.
    for (std::uint32_t id : {1049u, 1031u, 2057u, 1033u})
        EXPECT_NE(std::find(ids.begin() + 1, ids.end(), id), ids.end()) << id;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 0u), ids.end());
    // Names are the language's name in the display locale.
    const auto german = std::find(ids.begin() + 1, ids.end(), 1031u) - ids.begin();
    // The position found in ids is used in names, which holds only while both lists grow together.
    EXPECT_EQ(names[std::size_t(german)], "German");
    // The filled vectors are passed again on purpose: without the clearing at the start, the
    // position found would be that of the old English list.
    EnumerateLocales("de_DE", "ru", "", ids, names);
    const auto inRussian = std::find(ids.begin() + 1, ids.end(), 1031u) - ids.begin();
    EXPECT_EQ(names[std::size_t(inRussian)], "немецкий");
    // A locale without an id heads the list with 0 (the caller never passes one).
    EnumerateLocales("xx_YY", "en", "", ids, names);
    EXPECT_EQ(ids[0], 0u);
}

} // namespace
} // namespace qc::settings

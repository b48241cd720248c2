#include "base/appbase/Languages.h"

#include <gtest/gtest.h>

#include "base/appbase/ApplicationBase.h"

using namespace qc::base;

TEST(Languages, TableRowsAndOutOfRangeNumbers) {
    const LanguageInfo& jp = GetLanguageInfo(4);
    EXPECT_STREQ(jp.code, "jp");
    EXPECT_STREQ(jp.culture, "ja-JP");
    EXPECT_STREQ(jp.upperCode, "JA");
    EXPECT_STREQ(jp.library, "japanese.dll");
    EXPECT_STREQ(jp.locale, "ja");
    EXPECT_STREQ(GetLanguageInfo(7).code, "sp");
    EXPECT_STREQ(GetLanguageInfo(9).upperCode, "ZH-CN");
    EXPECT_STREQ(GetLanguageInfo(9).library, "Chinese (Simplified), Simplified.dll");
    EXPECT_STREQ(GetLanguageInfo(10).locale, "fa-IR");
    for (int rtl : {10, 13, 15})
        EXPECT_TRUE(GetLanguageInfo(rtl).rightToLeft) << rtl;
    for (int n : {-1, 0, 16, 1000}) {
        EXPECT_STREQ(GetLanguageInfo(n).code, "en") << n;
        EXPECT_STREQ(GetLanguageInfo(n).library, "") << n;
        EXPECT_FALSE(GetLanguageInfo(n).rightToLeft) << n;
    }
    EXPECT_EQ(CApplicationBase::GetLanguageCount(), 16);
    EXPECT_EQ(CApplicationBase::GetLanguageCulture(14), "bn");
    EXPECT_EQ(CApplicationBase::GetLanguageCulture(-3), "en-US");
}

TEST(Languages, SystemLocaleNames) {
    struct Case {
        int language;
        const char* name;
    } cases[] = {{0, ""},
                 {1, "ru_RU.UTF-8"},
                 {4, "ja_JP.UTF-8"},
                 {7, "es_ES.UTF-8"},
                 {9, "zh_CN.UTF-8"},
                 {10, "fa_IR.UTF-8"},
                 {13, ""},
                 {15, ""},
                 {99, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSystemLocaleName(c.language), c.name) << c.language;
}

TEST(Languages, PickLocalizedText) {
    struct Case {
        const char *code, *text, *expected;
    } cases[] = {
        {"EN", "en=Open; de=Offnen", "Open"},
        {"EN", "de=Offnen", ""},
        {"de", "en=Open; de=Offnen", "Offnen"}, // the last entry needs no ";"
        {"DE", "en=Open;de=Offnen;", "Offnen"},
        {"en", "  EN =Open; en=  Open it  ; ", "Open it"}, // "EN =" is not the key "en="
        {"fr", "en=Open; de=Offnen", ""},
        {"EN", "Open file", ""},
        {"EN", "", ""},
        {"EN", " ; ;en=x", "x"},
        {"ru", "ru=Открыть; en=Open", "Открыть"},
        {"EN", "en=", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CApplicationBase::PickLocalizedText(c.code, c.text), c.expected)
            << c.code << " / " << c.text;
}

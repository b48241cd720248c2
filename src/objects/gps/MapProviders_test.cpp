// The map provider file and the map type list of a GPS path object, with provider files of the
// tests' own (their addresses on 127.0.0.1).
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "model/params/ParameterLong.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/gps/MapProviders.h"

namespace qc::gps {
namespace {

using qc::test::TestRoot;

// The Google and OpenStreetMap addresses differ in port, so a check on a URL shows which list it
// came from. "Plain" has no "apiuid" and "Keyed" has 3, which covers a map type without a key and
// one with a key.
const std::string kGood = R"({
  "GoolgeViewport": "http://127.0.0.1:1/vp?session={session}&key={apikey}",
  "providersGoogle": [
    {"name": "Road", "url": "http://127.0.0.1:1/g/{z}/{x}/{y}?s={session}", "cpy": "http://127.0.0.1:1/session?key={apikey}|roadmap", "apiuid": 1}
  ],
  "providersOSM": [
    {"name": "Plain", "url": "http://127.0.0.1:2/{z}/{x}/{y}.png", "cpy": "(c) Plain"},
    {"name": "Keyed", "url": "http://127.0.0.1:2/k/{z}/{x}/{y}.png?k={apikey}", "cpy": "(c) Keyed", "apiuid": 3}
  ]
})";

// The map settings the objects read.
struct Settings {
    std::int32_t provider = 0;
    std::string osmKey = "OSM-SETTING-KEY";
    std::string googleKey = "GOOGLE-SETTING-KEY";
    std::string viewportHost = "http://127.0.0.1:9";
    std::int32_t copyright = 1;
    // The entries point at the members above, so a test that assigns settings.provider changes
    // what the objects read next, with no further call. The empty last entry ends the table.
    qc::base::AppParameterEntry table[6] = {
        {qc::base::kAppParamInt, "GPXMapProvider", &provider},
        {qc::base::kAppParamText, "APIKeyOSM", &osmKey},
        {qc::base::kAppParamText, "APIKeyGoogle", &googleKey},
        {qc::base::kAppParamText, "GPXViewportHost", &viewportHost},
        {qc::base::kAppParamBool, "MapCopyrightDef", &copyright},
        {}};
    Settings() { qc::base::SetAppParameterTable(table); }
    // The table lies inside this object, so it has to be withdrawn before the object goes away.
    ~Settings() { qc::base::SetAppParameterTable(nullptr); }
};

std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = TestRoot() / name;
    qc::test::WriteFileBytes(path, bytes);
    return path.string();
}

// Works for ASCII alone: each character becomes its own byte followed by a zero high byte. With
// bom false the result is UTF-16 that nothing marks as such.
std::string Utf16(const std::string& ascii, bool bom) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class MapProviders : public ::testing::Test {
protected:
    // The provider path is global to the program; the empty path brings back the default, so no
    // test sees the file of the one before.
    void TearDown() override { SetMapProviderFile({}); }
    // Built anew for each test, so a provider changed in one test is 0 again in the next.
    Settings settings;
};

TEST_F(MapProviders, FilesAndTheirFaults) {
    std::string viewport = "before";
    const std::string good = Write("good.json", kGood);
    const auto osm = LoadProviderList(good, "providersOSM", nullptr);
    ASSERT_EQ(osm.size(), 2u);
    // -1 is the default of ProviderRecord, kept because "Plain" names no "apiuid".
    EXPECT_EQ(osm[0].apiuid, -1);
    EXPECT_EQ(osm[1].apiuid, 3);
    EXPECT_EQ(osm[1].cpy, "(c) Keyed");
    ASSERT_EQ(LoadProviderList(good, "providersGoogle", &viewport).size(), 1u);
    EXPECT_EQ(viewport, "http://127.0.0.1:1/vp?session={session}&key={apikey}");

    // The same file as UTF-16LE with its mark, and with a UTF-8 mark.
    EXPECT_EQ(LoadProviderList(Write("wide.json", Utf16(kGood, true)), "providersOSM", nullptr),
              osm);
    EXPECT_EQ(LoadProviderList(Write("bom.json", "\xEF\xBB\xBF" + kGood), "providersOSM", nullptr),
              osm);

    // One Google record without "cpy": no Google list, the OSM list of the file still loads.
    std::string noCpy = kGood;
    // The search text includes the start of an http address, which only the Google record has
    // after "cpy"; the OpenStreetMap ones begin with "(c)". The six characters replaced are the
    // quoted name and its colon, so the text stays valid JSON and merely lacks the member.
    noCpy.replace(noCpy.find("\"cpy\": \"http"), 6, "\"cpx\":");
    const std::string partial = Write("partial.json", noCpy);
    EXPECT_TRUE(LoadProviderList(partial, "providersGoogle", &viewport).empty());
    EXPECT_EQ(LoadProviderList(partial, "providersOSM", nullptr).size(), 2u);

    // No viewport member: the built-in template from the setting.
    LoadProviderList(Write("nov.json", R"({"providersGoogle": []})"), "providersGoogle", &viewport);
    // The setting supplies scheme, host and port, and the constant the path and query.
    EXPECT_EQ(viewport, "http://127.0.0.1:9" + std::string(kViewportPathTemplate));

    // 100,000 opening brackets that are never closed: the parser has to report an error for
    // nesting this deep.
    std::string deep(100000, '[');
    const std::string big = R"({"providersOSM": [{"name": ")" + std::string(10u << 20, 'n') +
                            R"(", "url": "http://127.0.0.1:2/{z}", "cpy": "\u00e9\u4e2d"}]})";
    EXPECT_EQ(LoadProviderList(Write("big.json", big), "providersOSM", nullptr).at(0).cpy,
              "\xC3\xA9\xE4\xB8\xAD");
    // Each entry fails at a different point: broken syntax, a root that is no object, a number as
    // name, a text as "apiuid", an object in place of the list, nesting without end, UTF-16
    // without its mark, and no text at all. All must come back as an empty list and let no
    // exception out.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"invalid.json", "{\"providersOSM\": [}"},
             {"array.json", "[1, 2]"},
             {"types.json", R"({"providersOSM": [{"name": 5, "url": "u", "cpy": "c"}]})"},
             {"apiuid.json",
              R"({"providersOSM": [{"name": "n", "url": "u", "cpy": "c", "apiuid": "3"}]})"},
             {"notarray.json", R"({"providersOSM": {"name": "n"}})"},
             {"deep.json", R"({"providersOSM": )" + deep},
             {"utf16.json", Utf16(kGood, false)},
             {"empty.json", ""}}) {
        viewport = "kept";
        EXPECT_TRUE(LoadProviderList(Write(name, bytes), "providersOSM", nullptr).empty()) << name;
    }
    // A file that cannot be read makes the loader return before it touches the viewport, so the
    // value set in the loop above survives.
    EXPECT_TRUE(
        LoadProviderList((TestRoot() / "missing.json").string(), "providersGoogle", &viewport)
            .empty());
    EXPECT_EQ(viewport, "kept");
}

// One object is taken through the services in turn, and each step builds on the items and stored
// keys left by the one before, so the order of the blocks matters.
TEST_F(MapProviders, TheMapTypeListFollowsTheService) {
    SetMapProviderFile(Write("osm.json", kGood));
    auto o = MyMem::TRefPtr<CGPSPathObject>::Adopt(new CGPSPathObject());
    auto* type = dynamic_cast<CParameterEnum*>(o->Declared(gpspath::kMapType));
    // The new object already holds the setting's key before any list is filled. It is cleared
    // next, so that the later checks show what filling the list does to an empty item.
    EXPECT_EQ(o->ParamText(gpspath::kAPIKey), "OSM-SETTING-KEY");
    o->SetParamText(gpspath::kAPIKey, "");
    o->FillMapTypeItem();
    // The two records of the file plus "Custom", which comes last and carries kCustomMapType
    // instead of its index.
    ASSERT_EQ(type->GetItemCount(), 3);
    EXPECT_EQ(type->GetItemValue(2), kCustomMapType);
    EXPECT_EQ(type->GetValue(), 0);
    EXPECT_EQ(o->ParamText(gpspath::kMapURL), "http://127.0.0.1:2/{z}/{x}/{y}.png");
    EXPECT_EQ(o->ParamText(gpspath::kCopyright), "(c) Plain");
    EXPECT_EQ(o->ParamText(gpspath::kAPIKey), ""); // the map type needs no key

    // A keyed map type takes the setting's key into an empty item, a typed key afterwards.
    o->UpdateMapProviderItems(1);
    EXPECT_EQ(o->ParamText(gpspath::kAPIKey), "OSM-SETTING-KEY");
    // A typed key is kept under the "apiuid" of the map type, here 3 for index 1, and from then on
    // wins over the setting's key.
    o->StoreTypedApiKey(1, "typed-3");
    o->UpdateMapProviderItems(1);
    EXPECT_EQ(o->ParamText(gpspath::kAPIKey), "typed-3");
    o->StoreTypedApiKey(0, "never"); // id -1: not kept
    EXPECT_EQ(o->GetApiKeys().size(), 1u);
    // Storing an empty text removes the kept key, so the map type goes back to having none of its
    // own.
    o->StoreTypedApiKey(1, "");
    EXPECT_TRUE(o->GetApiKeys().empty());

    // "Custom": no URL or copyright; the settings key stays out of an address not in the file,
    // and the log says why without the key.
    {
        // The capture lives for this block only, so the log checks see just the lines of this one
        // update.
        qc::test::LogCapture log;
        o->SetParamText(gpspath::kAPIKey, "");
        o->UpdateMapProviderItems(kCustomMapType);
        EXPECT_EQ(o->ParamText(gpspath::kMapURL), "");
        EXPECT_EQ(o->ParamText(gpspath::kCopyright), "");
        EXPECT_EQ(o->ParamText(gpspath::kAPIKey), "");
        EXPECT_TRUE(log.Has("APIKeyOSM"));
        EXPECT_FALSE(log.Has("OSM-SETTING-KEY"));
    }
    // "Custom" is not in the file, yet a key typed for it is kept. The "x" put into the item next
    // shows that the kept key replaces text already there.
    o->StoreTypedApiKey(kCustomMapType, "mine");
    o->SetParamText(gpspath::kAPIKey, "x");
    o->UpdateMapProviderItems(kCustomMapType);
    EXPECT_EQ(o->ParamText(gpspath::kAPIKey), "mine");

    // The same service again: nothing rebuilt; Google: its list, no "Custom", its key.
    type->SetKeyValue(0, std::int32_t(kCustomMapType));
    o->FillMapTypeItem();
    EXPECT_EQ(type->GetValue(), kCustomMapType);
    settings.provider = 1;
    o->FillMapTypeItem();
    ASSERT_EQ(type->GetItemCount(), 1);
    EXPECT_EQ(type->GetValue(), 0);
    EXPECT_EQ(o->ParamText(gpspath::kCopyright), "");
    EXPECT_EQ(o->ParamText(gpspath::kAPIKey), "GOOGLE-SETTING-KEY");
    // The file's own viewport is used, not the one built from the setting on port 9.
    EXPECT_EQ(o->GetViewportTemplate(), "http://127.0.0.1:1/vp?session={session}&key={apikey}");
    // Any other service reads the Google list and fills the items by the OpenStreetMap rules.
    settings.provider = 2;
    o->FillMapTypeItem();
    EXPECT_EQ(type->GetItemCount(), 1);
    EXPECT_EQ(o->ParamText(gpspath::kCopyright), "http://127.0.0.1:1/session?key={apikey}|roadmap");
}

TEST_F(MapProviders, AnUnreadableFileLeavesOnlyCustom) {
    SetMapProviderFile((TestRoot() / "none.json").string());
    auto o = MyMem::TRefPtr<CGPSPathObject>::Adopt(new CGPSPathObject());
    o->FillMapTypeItem();
    auto* type = dynamic_cast<CParameterEnum*>(o->Declared(gpspath::kMapType));
    // With no records read, the list still offers "Custom", and the selection moves to it from the
    // default.
    ASSERT_EQ(type->GetItemCount(), 1);
    EXPECT_EQ(type->GetValue(), kCustomMapType);
    EXPECT_EQ(o->ParamText(gpspath::kMapURL), "");
    settings.provider = 1;
    o->FillMapTypeItem();
    // The Google list has no "Custom" to fall back on, so without the file it is empty and the
    // value becomes -1, meaning nothing is selected.
    EXPECT_EQ(type->GetItemCount(), 0);
    EXPECT_EQ(type->GetValue(), -1);
}

TEST_F(MapProviders, OnlyHttpTemplatesOnTheFilesHostsTakeSettingsKeys) {
    SetMapProviderFile(Write("osm.json", kGood));
    // The first two pass because path, port and letter case of the scheme do not matter. The
    // others fail on a host the file does not name, a scheme other than http or https, a
    // placeholder inside the host, and an empty text.
    for (const auto& [url, listed] :
         std::vector<std::pair<std::string, bool>>{{"http://127.0.0.1:2/other/{z}", true},
                                                   {"HTTP://127.0.0.1:7/{z}", true},
                                                   {"http://198.51.100.7/{z}", false},
                                                   {"ftp://127.0.0.1/{z}", false},
                                                   {"file:///etc/passwd", false},
                                                   {"http://{s}.127.0.0.1/{z}", false},
                                                   {"", false}})
        EXPECT_EQ(TemplateHostIsListed(url), listed) << url;
}

} // namespace
} // namespace qc::gps

#include "cloud/model/Records.h"

#include <gtest/gtest.h>

#include <sstream>

namespace org::openapitools::client::model {
namespace {

using web::json::value;

value Parse(const std::string& text) {
    return value::parse(text);
}

std::string Text(const std::shared_ptr<HttpContent>& part) {
    std::string text;
    EXPECT_TRUE(ModelBase::fromHttpContent(part, text));
    return text;
}

TEST(CloudRecords, ScalarReadsStoreFallbacksAndReport) {
    struct Case {
        const char* json;
        bool ok;
        bool idSet;
        int64_t id;
        bool sizeSet;
        int64_t size;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"id": null})",          true,  false, 0,  false, 0},
        {R"({"id": "5"})",           false, true,  0,  false, 0},
        {R"({"id": 12, "size": 2.9})", true, true, 12, true,  2},
        {R"({"size": -2.9})",        true,  false, 0,  true,  -2},
        {R"({"size": 1e400})",       false, false, 0,  true,  0},
        {R"({"size": 18446744073709551615})", false, false, 0, true, 0},
        {R"({"size": true})",        false, false, 0,  true,  0},
        {R"([{"id": 3}])",           true,  false, 0,  false, 0},
        {R"(7)",                     true,  false, 0,  false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        Node node;
        EXPECT_EQ(node.fromJson(Parse(c.json)), c.ok) << c.json;
        EXPECT_EQ(node.idIsSet(), c.idSet) << c.json;
        EXPECT_EQ(node.getId(), c.id) << c.json;
        EXPECT_EQ(node.sizeIsSet(), c.sizeSet) << c.json;
        EXPECT_EQ(node.getSize(), c.size) << c.json;
    }
    Node node;
    EXPECT_FALSE(node.fromJson(Parse(R"({"name": 5, "isDir": 1, "id": 4})")));
    EXPECT_TRUE(node.nameIsSet());
    EXPECT_EQ(node.getName(), "");
    EXPECT_TRUE(node.isDirIsSet());
    EXPECT_FALSE(node.getIsDir());
    EXPECT_EQ(node.getId(), 4); // reading goes on after a bad member
}

TEST(CloudRecords, DateTimes) {
    // A number stops the read with "not a string" after the members before it were stored.
    Email email;
    try {
        (void)email.fromJson(Parse(R"({"id": 3, "value": "a@b", "createdAt": 5})"));
        ADD_FAILURE() << "no exception";
    } catch (const web::json::json_exception& e) {
        EXPECT_STREQ(e.what(), "not a string");
    }
    EXPECT_EQ(email.getId(), 3);
    EXPECT_EQ(email.getValue(), "a@b");
    EXPECT_FALSE(email.createdAtIsSet());

    Email bad;
    EXPECT_FALSE(bad.fromJson(Parse(R"({"createdAt": "yesterday"})")));
    EXPECT_TRUE(bad.createdAtIsSet());
    EXPECT_EQ(bad.getCreatedAt().to_interval(), 0u);
    Email null;
    EXPECT_TRUE(null.fromJson(Parse(R"({"createdAt": null})")));
    EXPECT_FALSE(null.createdAtIsSet());

    for (const char* text : {"2024-05-01T10:20:30Z", "2024-05-01T10:20:30.5Z"}) {
        Node node;
        EXPECT_TRUE(node.fromJson(Parse(std::string(R"({"updatedAt": ")") + text + "\"}")));
        EXPECT_EQ(node.toJson().at("updatedAt").as_string(), text);
    }
    Node zero;
    zero.setCreatedAt(utility::datetime());
    EXPECT_EQ(zero.toJson().serialize(), R"({"createdAt":"1601-01-01T00:00:00Z"})");
}

TEST(CloudRecords, WritingKeepsKeysSortedAndOnlySetMembers) {
    EXPECT_EQ(Node().toJson().serialize(), "{}");
    Node node;
    EXPECT_TRUE(node.fromJson(Parse(
        R"({"id": 12, "name": "clip.mp4", "type": 1, "size": 2048, "isDir": false, "status": 5})")));
    EXPECT_EQ(node.getStatus()->getValue(), 5);
    EXPECT_EQ(node.toJson().serialize(),
              R"({"id":12,"isDir":false,"name":"clip.mp4","size":2048,"status":5,"type":1})");

    FilterNodeList_request filter;
    filter.setName("x");
    filter.setDeleted(false);
    EXPECT_EQ(filter.toJson().serialize(), R"({"deleted":false,"name":"x"})");
    filter.setParent(42);
    filter.setType(1);
    EXPECT_EQ(filter.toJson().serialize(), R"({"deleted":false,"name":"x","parent":42,"type":1})");
    EXPECT_FALSE(filter.isSet()); // the record-level flag is never raised

    AddNodeBody folder;
    folder.setName("Clips");
    folder.setParent(17);
    folder.setType(0);
    EXPECT_EQ(folder.toJson().serialize(), R"({"name":"Clips","parent":17,"type":0})");

    Node emptyStatus;
    emptyStatus.setStatus(nullptr);
    EXPECT_EQ(emptyStatus.toJson().serialize(), R"({"status":null})");

    UpdateNodeBody recycle;
    recycle.setDeleted(true);
    EXPECT_EQ(recycle.toJson().serialize(), R"({"deleted":true})");
}

TEST(CloudRecords, Enumerations) {
    struct Case {
        const char* json;
        int cell, user, email;
    };
    // clang-format off
    const Case cases[] = {
        {"1", 1, 1, 1}, {"2", 2, 2, 0}, {"5", 5, 0, 0}, {"9", 0, 0, 0}, {"-1", 0, 0, 0},
        {"2.9", 2, 2, 0}, {"1.9", 1, 1, 1}, {"4294967296", 0, 0, 0}, {"1e400", 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        CellState cell;
        UserState user;
        EmailState email;
        EXPECT_TRUE(cell.fromJson(Parse(c.json)));
        EXPECT_TRUE(user.fromJson(Parse(c.json)));
        EXPECT_TRUE(email.fromJson(Parse(c.json)));
        EXPECT_EQ(cell.getValue(), c.cell) << c.json;
        EXPECT_EQ(user.getValue(), c.user) << c.json;
        EXPECT_EQ(email.getValue(), c.email) << c.json;
        EXPECT_EQ(cell.toJson().serialize(), std::to_string(c.cell));
    }
    for (const char* json : {"\"5\"", "null", "true", "{}", "[]"}) {
        try {
            CellState().fromJson(Parse(json));
            ADD_FAILURE() << json;
        } catch (const web::json::json_exception& e) {
            EXPECT_STREQ(e.what(), "not a number") << json;
        }
    }
    // Inside a record the exception leaves the record's read.
    Cell cell;
    EXPECT_THROW((void)cell.fromJson(Parse(R"({"id": 7, "status": "5"})")),
                 web::json::json_exception);
    EXPECT_EQ(cell.getId(), 7);
    Cell nullStatus;
    EXPECT_TRUE(nullStatus.fromJson(Parse(R"({"status": null})")));
    EXPECT_FALSE(nullStatus.statusIsSet());

    // The multipart form: one part named by the normalised prefix alone.
    auto form = std::make_shared<MultipartFormData>();
    UserState state;
    state.setValue(2);
    state.toMultipart(form, "status");
    ASSERT_TRUE(form->hasContent("status."));
    EXPECT_EQ(Text(form->getContent("status.")), "2");
    UserState back;
    EXPECT_TRUE(back.fromMultipart(form, "status"));
    EXPECT_EQ(back.getValue(), 2);
    UserState missing;
    missing.setValue(1);
    EXPECT_FALSE(missing.fromMultipart(form, "other"));
    EXPECT_EQ(missing.getValue(), 1);
}

TEST(CloudRecords, NestedRecordsAndLists) {
    UserStorageUsage usage;
    EXPECT_TRUE(usage.fromJson(Parse(R"({"storage": {"quota": 10737418240, "used": 524288000}})")));
    ASSERT_TRUE(usage.storageIsSet());
    EXPECT_EQ(usage.getStorage()->getQuota(), 10737418240);
    EXPECT_EQ(usage.getStorage()->getUsed(), 524288000);
    for (const char* json : {"{}", R"({"storage": null})"}) {
        UserStorageUsage none;
        EXPECT_TRUE(none.fromJson(Parse(json)));
        EXPECT_FALSE(none.storageIsSet()) << json;
    }
    UserStorageUsage number;
    EXPECT_TRUE(number.fromJson(Parse(R"({"storage": 5})")));
    ASSERT_TRUE(number.storageIsSet());
    EXPECT_FALSE(number.getStorage()->quotaIsSet());

    User user;
    EXPECT_TRUE(user.fromJson(Parse(
        R"({"id": 42, "addresses": [{"value": "a@x", "state": 1}, {"value": "b@x"}], "profile": {"name": "N"}, "state": 2})")));
    ASSERT_EQ(user.getAddresses().size(), 2u);
    EXPECT_EQ(user.getAddresses()[0]->getValue(), "a@x");
    EXPECT_EQ(user.getAddresses()[0]->getState()->getValue(), 1);
    EXPECT_EQ(user.getAddresses()[1]->getValue(), "b@x");
    EXPECT_EQ(user.getProfile()->getName(), "N");
    EXPECT_EQ(user.getState()->getValue(), 2);
    User notList;
    EXPECT_FALSE(notList.fromJson(Parse(R"({"addresses": {"value": "a"}})")));
    EXPECT_TRUE(notList.addressesIsSet());
    EXPECT_TRUE(notList.getAddresses().empty());
    EXPECT_THROW((void)User().fromJson(Parse(R"({"state": "1"})")), web::json::json_exception);

    UserSession session;
    EXPECT_TRUE(session.fromJson(Parse(R"({"isLoggedIn": true, "user": null})")));
    EXPECT_TRUE(session.getIsLoggedIn());
    EXPECT_FALSE(session.userIsSet());
    UserSession guest;
    guest.setIsGuest(false);
    EXPECT_EQ(guest.toJson().serialize(), R"({"isGuest":false})");

    CellCompleteMultipartUploadingBody complete;
    complete.setUploadId("u1");
    EXPECT_EQ(complete.toJson().serialize(), R"({"uploadId":"u1"})");
    std::vector<std::shared_ptr<CellCompleteMultipartUploadingBody_parts_inner>> parts;
    for (int i = 1; i <= 2; ++i) {
        auto part = std::make_shared<CellCompleteMultipartUploadingBody_parts_inner>();
        part->setNumber(i);
        part->setEtag("\"e" + std::to_string(i) + "\"");
        parts.push_back(part);
    }
    complete.setParts(parts);
    EXPECT_EQ(
        complete.toJson().serialize(),
        R"({"parts":[{"etag":"\"e1\"","number":1},{"etag":"\"e2\"","number":2}],"uploadId":"u1"})");
}

TEST(CloudRecords, UrlMap) {
    CellUploadingUrlList list;
    EXPECT_TRUE(list.fromJson(Parse(
        R"({"uploadId": "u1", "urls": {"1": "http://a/1", "2": "http://a/2", "10": "http://a/10"}})")));
    std::vector<std::string> keys;
    for (const auto& [key, url] : list.getUrls())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "10", "2"}));
    EXPECT_EQ(list.getUrls().at("2"), "http://a/2");
    for (const char* json : {R"({"urls": []})", R"({"urls": "x"})"}) {
        CellUploadingUrlList bad;
        EXPECT_FALSE(bad.fromJson(Parse(json))) << json;
        EXPECT_TRUE(bad.urlsIsSet());
        EXPECT_TRUE(bad.getUrls().empty());
    }
    CellUploadingUrlList number;
    EXPECT_FALSE(number.fromJson(Parse(R"({"urls": {"1": 5}})")));
    EXPECT_EQ(number.getUrls().at("1"), "");
    CellUploadingUrlList empty;
    empty.setUrls({});
    EXPECT_EQ(empty.toJson().serialize(), R"({"urls":null})");
}

TEST(CloudRecords, MultipartPrefixesAndRoundTrip) {
    struct Case {
        const char* prefix;
        const char* partName;
    };
    for (const Case& c : {Case{"addNodeBody", "addNodeBody.name"},
                          Case{"addNodeBody.", "addNodeBody.name"}, Case{"", "name"}}) {
        auto form = std::make_shared<MultipartFormData>();
        AddNodeBody body;
        body.setName("clip");
        body.toMultipart(form, c.prefix);
        ASSERT_TRUE(form->hasContent(c.partName)) << c.prefix;
        EXPECT_EQ(Text(form->getContent(c.partName)), "clip");
        EXPECT_EQ(form->getContent(c.partName)->getContentType(), "");
        AddNodeBody back;
        EXPECT_TRUE(back.fromMultipart(form, c.prefix));
        EXPECT_EQ(back.getName(), "clip");
        EXPECT_FALSE(back.typeIsSet());
    }

    Node node;
    node.setId(3);
    node.setName("n");
    node.setIsDir(true);
    auto status = std::make_shared<CellState>();
    status->setValue(5);
    node.setStatus(status);
    auto form = std::make_shared<MultipartFormData>();
    node.toMultipart(form, "node");
    EXPECT_EQ(Text(form->getContent("node.isDir")), "1");
    EXPECT_EQ(form->getContent("node.status")->getContentType(), "application/json");
    Node back;
    EXPECT_TRUE(back.fromMultipart(form, "node"));
    EXPECT_EQ(back.getId(), 3);
    EXPECT_EQ(back.getName(), "n");
    EXPECT_TRUE(back.getIsDir());
    EXPECT_EQ(back.getStatus()->getValue(), 5);
    EXPECT_FALSE(back.sizeIsSet());

    // Three parts for a user with addresses, profile and state; two of them JSON.
    User user;
    user.setAddresses({std::make_shared<Email>()});
    user.setProfile(std::make_shared<Profile>());
    user.setState(std::make_shared<UserState>());
    auto userForm = std::make_shared<MultipartFormData>();
    user.toMultipart(userForm, "user");
    EXPECT_EQ(Text(userForm->getContent("user.addresses")), "[{}]");
    EXPECT_EQ(userForm->getContent("user.addresses")->getContentType(), "");
    EXPECT_EQ(userForm->getContent("user.profile")->getContentType(), "application/json");
    EXPECT_EQ(userForm->getContent("user.state")->getContentType(), "application/json");
    User userBack;
    EXPECT_TRUE(userBack.fromMultipart(userForm, "user"));
    EXPECT_TRUE(userBack.addressesIsSet());
    EXPECT_TRUE(userBack.getAddresses().empty()); // lists only note their part

    // Integer parts that hold no number still read; a nested part that is not JSON throws.
    auto odd = std::make_shared<MultipartFormData>();
    odd->add(ModelBase::toHttpContent("size", std::string("many")));
    odd->add(ModelBase::toHttpContent("status", std::string("{"), "application/json"));
    Node oddNode;
    EXPECT_THROW((void)oddNode.fromMultipart(odd, ""), web::json::json_exception);
    EXPECT_TRUE(oddNode.sizeIsSet());
    EXPECT_EQ(oddNode.getSize(), 0);
}

} // namespace
} // namespace org::openapitools::client::model

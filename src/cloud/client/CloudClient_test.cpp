/*
 * Runs CCloudClient against a local FakeCloud and checks four things after each step: the returned
 * value, the IsOk flag, the requests that reached the fake and the captured log lines. Rules given
 * to the fake as a JSON array replace its normal answer for a path, and its request log shows what
 * the client sent. Order matters: rules are set and the log cleared just before the call under
 * test, so that the counts cover that call alone. Later tests move file contents up and down, in
 * parts where needed, and repeat the sign-in over TLS and through a proxy process.
 */
#include "cloud/client/CloudClient.h"

#include <gtest/gtest.h>

#include "FakeCloud.h"
#include "LogCapture.h"
#include "cloud/api/Apis.h"

namespace qc::cloud {
namespace {

using web::json::value;

// The pair the fake accepts. The password is also the text that SignIn searches the captured log
// lines for, so the two have to change together.
const CloudCredentials kGood{"user@example.test", "secret"};

// GoogleTest builds a fresh fixture for each test, so rules, nodes and upload numbers start anew
// every time. Clients are locals of the test body and go before m_Cloud does, which leaves the
// fake able to answer the sign-out that a signed-in client sends on destruction.
class CloudClientTest : public ::testing::Test {
protected:
    // Parses the log as it stands now. A result kept in a variable does not grow with later
    // requests, so tests call this again after each step.
    std::vector<value> Log() const {
        std::vector<value> entries;
        for (const auto& line : m_Cloud.Requests())
            entries.push_back(value::parse(line));
        return entries;
    }
    // Clears the log after signing in, so the two sign-in requests never show up in a test's
    // counts. EXPECT is used because the ASSERT macros return without a value and cannot stand in
    // a function that returns one.
    std::unique_ptr<CCloudClient> SignedIn() {
        auto client = std::make_unique<CCloudClient>(m_Cloud.Address());
        EXPECT_EQ(client->Login(std::nullopt, kGood), 0);
        m_Cloud.ClearLog();
        return client;
    }
    // "METHOD path" of each request since the log was cleared.
    std::vector<std::string> Calls() const {
        // The query is a separate field of the log entry and is left out here, so paths compare
        // without their parameters.
        std::vector<std::string> calls;
        for (const auto& e : Log())
            calls.push_back(e.at("method").as_string() + " " + e.at("path").as_string());
        return calls;
    }
    qc::test::FakeCloud m_Cloud;
};

// Walks the sign-in through its failure stages. Empty credentials give 2 and an unusable address
// 5, both without a request; a failed flow step gives 4 after one request; a refused password or
// an answer without a token gives 3 after two.
TEST_F(CloudClientTest, SignIn) {
    struct Case {
        const char* name;
        std::string address;
        CloudCredentials credentials;
        const char* rules;
        int result;
        size_t requests;
        // An empty string means that one entry is expected but its text is not compared.
        const char* logged; // nullptr: no log line
    };
    const std::string address = m_Cloud.Address();
    const Case cases[] = {
        {"empty password", address, {"user@example.test", ""}, "[]", 2, 0, nullptr},
        {"empty user", address, {"", "secret"}, "[]", 2, 0, nullptr},
        {"flow refused", address, kGood,
         R"([{"path": "/login/self-service/login/api", "status": 500}])", 4, 1, nullptr},
        {"flow not JSON", address, kGood,
         R"([{"path": "/login/self-service/login/api", "content_type": "text/html"}])", 4, 1,
         nullptr},
        {"password refused", address, {"user@example.test", "wrong"}, "[]", 3, 2, "Returned 400"},
        {"no token", address, kGood, R"([{"path": "/login/self-service/login", "json": {}}])", 3, 2,
         ""},
        {"signed in", address, kGood, "[]", 0, 2, nullptr},
        {"no address", "", kGood, "[]", 5, 0, ""},
        {"plain http elsewhere", "http://cloud.example.test", kGood, "[]", 5, 0, ""},
    };
    for (const Case& c : cases) {
        // Set anew for each case, with "[]" for no overrides, so a 500 from one case does not
        // reach the next.
        m_Cloud.SetRules(c.rules);
        m_Cloud.ClearLog();
        qc::test::LogCapture capture;
        {
            // The inner scope ends the client's life before the calls are examined below, so a
            // sign-out sent on destruction is already in the log by then.
            CCloudClient client(c.address);
            EXPECT_EQ(client.Login(std::nullopt, c.credentials), c.result) << c.name;
            EXPECT_EQ(client.IsOk(), c.result == 0) << c.name;
            EXPECT_EQ(client.IsSignedIn(), c.result == 0) << c.name;
            // Counted while the client is still alive: the signed-in case shows 2 here, and its
            // sign-out adds a third request only at the end of the scope.
            EXPECT_EQ(m_Cloud.Requests().size(), c.requests) << c.name;
            if (c.logged) {
                EXPECT_EQ(capture.Entries().size(), 1u) << c.name;
                if (*c.logged) {
                    EXPECT_TRUE(capture.Contains(c.logged, "CCloudClient::Login")) << c.name;
                }
            } else {
                EXPECT_TRUE(capture.Entries().empty()) << c.name;
            }
        }
        // Only a signed-in client signs out when it goes.
        const auto calls = Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DELETE /login/self-service/logout/api"),
                  c.result == 0 ? 1 : 0)
            << c.name;
        if (c.result == 0) {
            // The sign-out is the last request of the case, and its body has to name the token
            // that the sign-in received.
            EXPECT_EQ(
                value::parse(Log().back().at("body").as_string()).at("session_token").as_string(),
                "test-token");
        }
        // The capture outlives the client, so lines written during its destruction are searched
        // for the password as well.
        for (const auto& line : capture.Lines())
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

// Follows one token through its life: obtained by the sign-in, carried by an API call, kept after
// a refused sign-out and dropped after an accepted one.
TEST_F(CloudClientTest, SessionTokenAndSignOut) {
    m_Cloud.ClearLog();
    CCloudClient client(m_Cloud.Address());
    ASSERT_EQ(client.Login(std::nullopt, kGood), 0);
    auto log = Log();
    // ASSERT rather than EXPECT, because the next lines index log[1] and a shorter log would be
    // read out of range.
    ASSERT_EQ(log.size(), 2u);
    // The second sign-in request names its flow in the query and carries the credentials in its
    // JSON body.
    EXPECT_EQ(log[1].at("query").as_string(), "flow=flow-1");
    EXPECT_EQ(value::parse(log[1].at("body").as_string()).at("identifier").as_string(),
              "user@example.test");
    // Signed in already: nothing is sent.
    m_Cloud.ClearLog();
    EXPECT_EQ(client.Login(std::nullopt, kGood), 0);
    EXPECT_TRUE(m_Cloud.Requests().empty());
    // The next API request carries the token.
    EXPECT_TRUE(client.GetNodeChilds(0).empty());
    EXPECT_TRUE(client.IsOk());
    log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("path").as_string(), "/api/api/v1/nodes");
    // Parent id 0 adds no parameter to the request.
    EXPECT_EQ(log[0].at("query").as_string(), "");
    EXPECT_EQ(log[0].at("headers").at("Authorization").as_string(), "Bearer test-token");

    // A refused sign-out keeps the token; an accepted one (204) empties it.
    m_Cloud.SetRules(R"([{"path": "/login/self-service/logout/api", "status": 500}])");
    client.Logout();
    EXPECT_TRUE(client.IsSignedIn());
    m_Cloud.SetRules("[]");
    client.Logout();
    EXPECT_FALSE(client.IsSignedIn());
    // An accepted sign-out leaves IsOk false too, so IsSignedIn is the call that tells a refused
    // sign-out from an accepted one.
    EXPECT_FALSE(client.IsOk());
    // Signed out, a call sends no token and fails with the refusal.
    qc::test::LogCapture capture;
    EXPECT_EQ(client.GetNodeInfo(1), nullptr);
    EXPECT_TRUE(
        capture.Contains("401 - error calling getNode: Unauthorized", "CCloudClient::GetNodeInfo"));
}

// Checks when the prompt is shown and what it is filled with. The stored credentials are two
// callbacks, one for the user name and one for the password, so the test can swap the stored
// password between the two halves.
TEST_F(CloudClientTest, StoredCredentialsAndPrompt) {
    std::vector<CloudCredentials> asked;
    // The empty optional stands for a user name stored without a password.
    CCloudClient::StoredCredentials stored{
        [] { return std::string("user@example.test"); },
        [](const std::string&) { return std::optional<std::string>(); }};
    CCloudClient client(m_Cloud.Address());
    // Without a stored password the prompt comes up once, with the stored name and an empty
    // password. It answers with code 2 and the whole call returns 2.
    EXPECT_EQ(client.LoginWithStoredCredentials(
                  [&](const CloudCredentials& c) {
                      asked.push_back(c);
                      return CredentialsPromptResult{"", "", 2};
                  },
                  stored),
              2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].userName, "user@example.test");
    EXPECT_EQ(asked[0].password, "");
    // A refused password asks again; the prompt's good answer signs in.
    ForgetRememberedCloudPassword();
    stored.password = [](const std::string&) { return std::optional<std::string>("old"); };
    asked.clear();
    // The fake refuses "old", so the prompt gets that password as its starting value. Its answer
    // with code 0 and the good pair is then used to sign in, and one entry in asked shows that a
    // single prompt was enough.
    EXPECT_EQ(client.LoginWithStoredCredentials(
                  [&](const CloudCredentials& c) {
                      asked.push_back(c);
                      return CredentialsPromptResult{kGood.userName, kGood.password, 0};
                  },
                  stored),
              0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].password, "old");
    EXPECT_TRUE(client.IsSignedIn());
    ForgetRememberedCloudPassword();
}

// Checks the HTTP configuration built from proxy settings and token, then the small id setters,
// which need no signed-in client.
TEST_F(CloudClientTest, HttpConfiguration) {
    ProxySettings proxy;
    proxy.useProxy = true;
    proxy.host = "10.0.0.1";
    proxy.port = 8080;
    proxy.needAuth = true;
    proxy.login = "proxyuser";
    proxy.password = "proxypass";
    const auto config = CCloudClient::MakeHttpConfig(proxy, std::string("tok"));
    // 262144 bytes are 256 KiB.
    EXPECT_EQ(config.chunksize(), 262144u);
    EXPECT_TRUE(config.proxy().is_specified());
    // Host and port are joined into an http URI; the trailing slash is the empty path written out.
    EXPECT_EQ(config.proxy().address().to_string(), "http://10.0.0.1:8080/");
    EXPECT_EQ(config.proxy().credentials().username(), "proxyuser");
    ASSERT_TRUE(config.oauth2());
    EXPECT_EQ(config.oauth2()->token().access_token(), "tok");
    // The token type is lower case in the configuration, while the header sent by the library
    // starts with "Bearer", as the session token test shows.
    EXPECT_EQ(config.oauth2()->token().token_type(), "bearer");
    // With neither proxy settings nor a token, both parts of the configuration stay unset.
    const auto plain = CCloudClient::MakeHttpConfig(std::nullopt, std::nullopt);
    EXPECT_FALSE(plain.proxy().is_specified());
    EXPECT_FALSE(plain.oauth2());

    CCloudClient client(m_Cloud.Address());
    // Both results live until the comparison is done, so unequal pointers mean two separate
    // objects and not a reused address.
    EXPECT_NE(client.GetNodeApi(), client.GetNodeApi());
    // The setters return the previous value: 0 at first, then 5 when the null node resets the
    // parent id to 0.
    EXPECT_EQ(client.SetParentNodeId(5), 0);
    EXPECT_EQ(client.SetParentNode(nullptr), 5);
    EXPECT_EQ(client.GetParentNodeId(), 0);
    // Folder ids are kept per key: key 7 held nothing, so 0 comes back, and 9 is read afterwards
    // under the same key.
    EXPECT_EQ(client.SetFolderId(7, 9), 0);
    EXPECT_EQ(client.GetFolderId(7), 9);

    // A proxy address with spaces is no URI: the sign-in reports an unusable address.
    ProxySettings spaces = proxy;
    spaces.host = "a b";
    EXPECT_EQ(client.Login(spaces, kGood), 5);
}

// Separates what the client asks the server to filter from what it filters itself, and tells "not
// found" from "search failed".
TEST_F(CloudClientTest, NodeSearches) {
    auto client = SignedIn();
    // The fake returns these three nodes whatever the request body says, so the id found below
    // shows the client's own choice. Only status 5 counts as ready here, which makes id 2 the
    // first ready file.
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes/filter", "json": [
        {"id": 1, "name": "clip.mp4", "type": 1, "status": 3},
        {"id": 2, "name": "clip.mp4", "type": 1, "status": 5},
        {"id": 3, "name": "clip.mp4", "type": 1, "status": 5}]}])");
    struct Case {
        int kind;
        CloudPath path;
        int64_t found;
        const char* body;
    };
    // A ready-file search skips id 1 (status 3) and takes id 2; the other kinds take the first
    // node, id 1. Even the folder search accepts a node of type 1, so the type is filtered only
    // through the request. Parent 0 is left out of the body, and the unknown kind 9 sends no type.
    const Case cases[] = {
        {kFindReadyFile, {0, "clip.mp4"}, 2, R"({"deleted":false,"name":"clip.mp4","type":1})"},
        {kFindAnyFile,
         {7, "clip.mp4"},
         1,
         R"({"deleted":false,"name":"clip.mp4","parent":7,"type":1})"},
        {kFindFolder,
         {7, "clip.mp4"},
         1,
         R"({"deleted":false,"name":"clip.mp4","parent":7,"type":0})"},
        {9, {0, "clip.mp4"}, 1, R"({"deleted":false,"name":"clip.mp4"})"},
    };
    for (const Case& c : cases) {
        m_Cloud.ClearLog();
        auto found = client->FindNode(c.path, c.kind);
        ASSERT_TRUE(found) << c.kind;
        ASSERT_TRUE(found.value()) << c.kind;
        EXPECT_EQ(found.value()->getId(), c.found) << c.kind;
        const auto log = Log();
        ASSERT_EQ(log.size(), 1u);
        // Compared as exact text, so the order of the keys counts as well as their values.
        EXPECT_EQ(log[0].at("body").as_string(), c.body) << c.kind;
    }
    // No ready file: nothing found, no error.
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes/filter", "json": [{"id": 1, "type": 1}]}])");
    // The one node returned has no status and is passed over; the answer is a null pointer, with
    // the flag still set.
    EXPECT_EQ(client->FindNodes({0, "clip.mp4"}), nullptr);
    EXPECT_TRUE(client->IsOk());
    // A missing folder (flag set) and a failing search (flag clear).
    m_Cloud.SetRules("[]");
    EXPECT_EQ(client->FindFirstNode({0, "Nowhere"}), 0);
    EXPECT_TRUE(client->IsOk());
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes/filter", "status": 500}])");
    qc::test::LogCapture capture;
    // The same 0 as for the missing folder above: callers have to read IsOk to tell the two apart.
    EXPECT_EQ(client->FindFirstNode({0, "Nowhere"}), 0);
    EXPECT_FALSE(client->IsOk());
    // FindNode needs no flag for this: a failed search is an error, while a successful result
    // carries the node.
    auto error = client->FindNode({0, "x"}, kFindFolder);
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error(), make_error_code(NetErrc::CloudAPI));
    EXPECT_TRUE(capture.Has("CCloudClient::FindNode 500 - error calling filterNodeList: "));
}

// Runs on the fake's own node store without rules, so each step relies on the nodes left by the
// ones before it. Reordering steps changes the names and ids that the later ones expect.
TEST_F(CloudClientTest, NodeChanges) {
    auto client = SignedIn();
    auto folder = client->CreateCloudFolder({0, "Clips"});
    ASSERT_TRUE(folder);
    EXPECT_EQ(client->FindFirstNode({0, "Clips"}), folder->getId());
    auto file = client->CreateCloudFile({folder->getId(), "clip.mp4"});
    ASSERT_TRUE(file);
    EXPECT_EQ(client->FindFileId({folder->getId(), "clip.mp4"}), file->getId());

    // Writing a file anew deletes the old node of the name first, whatever its status.
    m_Cloud.ClearLog();
    auto again = client->CreateCloudFile({folder->getId(), "clip.mp4"});
    ASSERT_TRUE(again);
    // The exact order of calls matters: search for the name, delete the node found, then create
    // the new one. The single child checked next shows that no duplicate remains.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"POST /api/api/v1/nodes/filter",
                                        "DELETE /api/api/v1/nodes/" + std::to_string(file->getId()),
                                        "POST /api/api/v1/nodes"}));
    EXPECT_EQ(client->GetNodeChilds(folder->getId()).size(), 1u);

    // Free names.
    ASSERT_TRUE(client->CreateCloudFile({folder->getId(), "clip_2.mp4"}));
    // Both clip.mp4 and clip_2.mp4 are taken, so the result is clip_3.mp4. A name that is not
    // taken, such as new.mp4, comes back unchanged.
    const auto free = client->GetUniqueCloudFileName({folder->getId(), "clip.mp4"});
    ASSERT_TRUE(free);
    EXPECT_EQ(*free, (CloudPath{folder->getId(), "clip_3.mp4"}));
    EXPECT_EQ(*client->GetUniqueCloudFileName({folder->getId(), "new.mp4"}),
              (CloudPath{folder->getId(), "new.mp4"}));

    // Copy by cell: refused over an existing target with fail-if-exists, flag set.
    m_Cloud.ClearLog();
    EXPECT_FALSE(
        client->CopyPhisCloudFile(again->getCellId(), {folder->getId(), "clip_2.mp4"}, true));
    EXPECT_TRUE(client->IsOk());
    const auto copyCalls = Calls();
    // The search is also a POST, but to /nodes/filter; only a POST to /nodes itself would create a
    // node.
    EXPECT_EQ(std::count(copyCalls.begin(), copyCalls.end(), "POST /api/api/v1/nodes"), 0);
    EXPECT_TRUE(client->CopyPhisCloudFile(again->getCellId(), {folder->getId(), "copy.mp4"}, true));
    // Source and copy report the same cell id: the copy is a new node on the existing content, and
    // no bytes are transferred.
    EXPECT_EQ(client->FindNodes({folder->getId(), "copy.mp4"})->getCellId(), again->getCellId());
    {
        qc::test::LogCapture capture;
        // An unknown cell also returns false, but clears the flag and logs the 404, unlike the
        // refusal over an existing target above.
        EXPECT_FALSE(client->CopyPhisCloudFile(999, {folder->getId(), "x.mp4"}, true));
        EXPECT_FALSE(client->IsOk());
        EXPECT_TRUE(capture.Has("CCloudClient::CopyPhisCloudFile 404 - error calling getCell"));
    }
    EXPECT_TRUE(client->HasCellNode(again->getCellId()));
    EXPECT_FALSE(client->HasCellNode(999));
    // HasCellNode returns false for a cell it cannot get, and the flag is cleared as well.
    EXPECT_FALSE(client->IsOk());

    // Renaming, recycling and deleting.
    EXPECT_TRUE(client->RenameCloudFile(again->getId(), "renamed.mp4"));
    EXPECT_EQ(client->GetNodeInfo(again->getId())->getName(), "renamed.mp4");
    m_Cloud.ClearLog();
    // Recycling is a search followed by a PATCH that marks the node as deleted; no DELETE is sent.
    EXPECT_TRUE(client->RecycleCloudFolder({0, "Clips"}));
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].at("method").as_string(), "PATCH");
    EXPECT_EQ(log[1].at("body").as_string(), R"({"deleted":true})");
    m_Cloud.ClearLog();
    // The typed null pointer selects the overload that takes a node. Both calls return false
    // before sending anything.
    EXPECT_FALSE(client->DeleteCloudFile(CCloudClient::NodePtr()));
    EXPECT_FALSE(client->RecycleCloudFile(CCloudClient::NodePtr()));
    EXPECT_TRUE(m_Cloud.Requests().empty());
    // The file is still found by its folder's id although the folder was recycled, so recycling
    // did not remove its contents. The second deletion finds nothing and returns false.
    EXPECT_TRUE(client->DeleteCloudFile(CloudPath{folder->getId(), "renamed.mp4"}));
    EXPECT_FALSE(client->DeleteCloudFile(CloudPath{folder->getId(), "renamed.mp4"}));
}

// The usage takes two requests: whoami supplies the user id, here 42, which becomes part of the
// storage path.
TEST_F(CloudClientTest, StorageUsage) {
    auto client = SignedIn();
    auto usage = client->GetStorageUsage();
    ASSERT_TRUE(usage);
    // 10737418240 bytes are 10 GiB.
    EXPECT_EQ(usage.value()->getStorage()->getQuota(), 10737418240);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GET /api/api/v1/whoami",
                                                 "GET /api/api/v1/users/42/storage"}));
    struct Case {
        const char* rules;
        bool ok;
        size_t requests;
        const char* logged;
    };
    // An identity without a user id ends after one request, with nothing logged. An empty storage
    // answer is a success whose storage is unset. Status 500 is logged with its text, and the
    // broken JSON gives a log entry whose text is not compared.
    const Case cases[] = {
        {R"([{"path": "/api/api/v1/whoami", "json": {"isLoggedIn": true}}])", false, 1, nullptr},
        {R"([{"path": "/api/api/v1/users/42/storage", "json": {}}])", true, 2, nullptr},
        {R"([{"path": "/api/api/v1/users/42/storage", "status": 500}])", false, 2,
         "500 - error calling getUserStorage: Internal Server Error"},
        {R"([{"path": "/api/api/v1/users/42/storage", "body": "{"}])", false, 2, ""},
    };
    for (const Case& c : cases) {
        m_Cloud.SetRules(c.rules);
        m_Cloud.ClearLog();
        qc::test::LogCapture capture;
        auto result = client->GetStorageUsage();
        EXPECT_EQ(bool(result), c.ok) << c.rules;
        if (result) {
            EXPECT_FALSE(result.value()->storageIsSet());
        } else {
            // The logged column also selects the expected error: an empty string, used for the
            // broken JSON, means Memory; nullptr or a text means CloudAPI.
            EXPECT_EQ(result.error(),
                      make_error_code(c.logged && !*c.logged ? NetErrc::Memory : NetErrc::CloudAPI))
                << c.rules;
        }
        EXPECT_EQ(m_Cloud.Requests().size(), c.requests) << c.rules;
        EXPECT_EQ(capture.Entries().size(), c.logged ? 1u : 0u) << c.rules;
        if (c.logged && *c.logged) {
            EXPECT_TRUE(capture.Contains(c.logged, "CCloudClient::GetStorageUsage")) << c.rules;
        }
    }
}

} // namespace
} // namespace qc::cloud

namespace qc::cloud {
namespace {

// Covers two kinds of path text: folder names that have to be looked up one by one, and the
// formatted form that carries a folder id already.
TEST_F(CloudClientTest, PseudoPaths) {
    auto client = SignedIn();
    auto a = client->CreateCloudFolder({0, "A"});
    auto b = client->CreateCloudFolder({a->getId(), "B"});
    ASSERT_TRUE(a && b);
    const std::string prefix(kCloudPathPrefix);
    struct Case {
        std::string path;
        std::optional<CloudPath> resolved;
        // One search per folder name until one is missing; the file name itself is not looked up,
        // so "A/B/c.vproj" costs 2.
        size_t searches;
    };
    // Both separators work and an empty part, as in "A//B", is skipped. A bare name lies in folder
    // 0 and needs no search. "A\Missing" fails on its second search, while "A\B\" finds both
    // folders and fails because no file name follows.
    const Case cases[] = {
        {prefix + "A\\B\\c.vproj", CloudPath{b->getId(), "c.vproj"}, 2},
        {"A/B/c.vproj", CloudPath{b->getId(), "c.vproj"}, 2},
        {"A//B/c.vproj", CloudPath{b->getId(), "c.vproj"}, 2},
        {"c.vproj", CloudPath{0, "c.vproj"}, 0},
        {"A\\Missing\\c.vproj", std::nullopt, 2},
        {"A\\B\\", std::nullopt, 2},
    };
    for (const Case& c : cases) {
        m_Cloud.ClearLog();
        EXPECT_EQ(client->ResolveCloudPath(c.path), c.resolved) << c.path;
        const auto log = Log();
        EXPECT_EQ(log.size(), c.searches) << c.path;
        if (c.searches == 2) {
            // The first search has no parent because it starts at folder 0; the second is limited
            // to the id found by the first.
            EXPECT_EQ(log[0].at("body").as_string(), R"({"deleted":false,"name":"A","type":0})");
            EXPECT_NE(
                log[1].at("body").as_string().find("\"parent\":" + std::to_string(a->getId())),
                std::string::npos);
        }
    }

    // The pseudo-path forms, and the backup rotation the project's cloud save runs on them.
    const std::string project = FormatCloudPath({b->getId(), "movie.vproj"});
    ASSERT_TRUE(client->CreateCloudFile(project));
    EXPECT_NE(client->FindFileId(project), 0);
    // No such backup exists yet, so the deletion returns false, and the rotation simply goes on to
    // the rename.
    EXPECT_FALSE(client->DeleteCloudFile(project + ".bak.bak"));
    EXPECT_TRUE(client->RenameCloudFile(project, project + ".bak"));
    // An id of 0 with the flag set means that the name is free, not that the search failed.
    EXPECT_EQ(client->FindFileId(project), 0);
    EXPECT_TRUE(client->IsOk());
    EXPECT_NE(client->FindFileId(project + ".bak"), 0);
    // Renaming into another folder changes only the name.
    EXPECT_TRUE(
        client->RenameCloudFile(project + ".bak", FormatCloudPath({a->getId(), "moved.vproj"})));
    // The file is looked for under B, where it was, although the target path named folder A.
    EXPECT_NE(client->FindFileId(FormatCloudPath({b->getId(), "moved.vproj"})), 0);

    m_Cloud.ClearLog();
    // The three malformed forms are a missing prefix, a folder id that is no number, and an empty
    // file name. Each call fails with the flag cleared, and the empty log below shows that they
    // are rejected before a request is made.
    for (const std::string& bad : {std::string("local/file"), prefix + "x\\y", prefix + "7\\"}) {
        EXPECT_EQ(client->FindFileId(bad), 0);
        EXPECT_FALSE(client->IsOk());
        EXPECT_EQ(client->CreateCloudFolder(bad), nullptr);
        EXPECT_FALSE(client->RecycleCloudFolder(bad));
        EXPECT_FALSE(client->RenameCloudFile(bad, project));
        EXPECT_FALSE(client->IsOk());
    }
    EXPECT_TRUE(m_Cloud.Requests().empty());
}

} // namespace
} // namespace qc::cloud

#include <filesystem>
#include <fstream>
#include <random>

#include "TestEnvironment.h"

namespace qc::cloud {
namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Varied content
// makes a swapped or repeated part show up in the comparison, which a constant fill would hide.
std::string RandomBytes(size_t size) {
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (auto& c : bytes)
        c = char(random());
    return bytes;
}

// Pins the part size at its limits. Parts are 5242880 bytes (5 MiB) for the smaller totals;
// 52428800000 bytes would need 10000 of those, and there the size is total / 9900 instead, rounded
// down to 5295838.
TEST(CloudTransferPlan, PartSizes) {
    struct Case {
        uint64_t total, partSize, fullParts;
    };
    for (const Case& c : {Case{0, 5242880, 0}, Case{5242879, 5242880, 0}, Case{5242880, 5242880, 1},
                          Case{12000000, 5242880, 2}, Case{52428800000ull, 5295838, 9900},
                          Case{60000000000ull, 6060606, 9900}}) {
        // Receives the number of full parts, without the shorter rest: 12000000 / 5242880 gives 2
        // with 1514240 bytes left over, and 5242879 gives 0.
        uint64_t full = 0;
        EXPECT_EQ(CCloudClient::PlanPartSize(c.total, full), c.partSize) << c.total;
        EXPECT_EQ(full, c.fullParts) << c.total;
    }
    // Accepts a bare extension as well as a file name; an unknown extension falls back to the
    // general binary type.
    EXPECT_EQ(GetMimeType(".mp4"), "video/mp4");
    EXPECT_EQ(GetMimeType("clip.png"), "image/png");
    EXPECT_EQ(GetMimeType(".no-such-kind"), "application/octet-stream");
}

// Sends files of sizes around the part limit, checks the requests of each upload, then downloads
// the content and compares it.
TEST_F(CloudClientTest, UploadsAndDownloads) {
    auto client = SignedIn();
    struct Case {
        size_t size;
        std::vector<int64_t> parts; // body lengths of the PUTs
        // Whether the request that starts the upload names a chunk size; this is so only for
        // uploads of more than one part.
        bool chunkSize;
    };
    // 12000000 bytes split into two parts of 5242880 and a rest of 1514240. An empty file still
    // sends one empty PUT. Nine full parts plus one byte make ten, enough to show whether part
    // numbers are ordered as numbers: sorted as text, "10" would come before "2".
    const Case cases[] = {
        {5242879, {5242879}, false},
        {12000000, {5242880, 5242880, 1514240}, true},
        {0, {0}, false},
        {9 * 5242880 + 1,
         {5242880, 5242880, 5242880, 5242880, 5242880, 5242880, 5242880, 5242880, 5242880, 1},
         true},
    };
    for (const Case& c : cases) {
        const std::string bytes = RandomBytes(c.size);
        const auto local = qc::test::TestRoot() / "up.bin";
        qc::test::WriteFileBytes(local, bytes);
        m_Cloud.ClearLog();
        int calls = 0;
        // The same target name is used in each round, so from the second round on the upload
        // replaces an existing file.
        auto node = client->UploadCloudFile(local.string(), {0, "clip.mp4"}, nullptr,
                                            [&](uint64_t, uint64_t) {
                                                ++calls;
                                                // False lets the transfer go on; true stops it, as
                                                // the cancellation tests below use it.
                                                return false;
                                            });
        ASSERT_TRUE(node) << c.size;
        EXPECT_TRUE(client->IsOk());
        if (c.size == 0) {
            EXPECT_EQ(calls, 0);
        }
        std::vector<int64_t> puts;
        std::vector<std::string> paths;
        std::string request, completion;
        for (const auto& e : Log()) {
            const std::string path = e.at("path").as_string();
            if (e.at("method").as_string() == "PUT") {
                // An entry without a body_length field is measured by the size of its logged body.
                puts.push_back(e.has_field("body_length")
                                   ? e.at("body_length").as_integer()
                                   : int64_t(e.at("body").as_string().size()));
                paths.push_back(path);
                // The type follows the target name clip.mp4, not the local file up.bin.
                EXPECT_EQ(e.at("headers").at("Content-Type").as_string(), "video/mp4");
            } else if (path.size() > 7 && path.substr(path.size() - 7) == "/upload") {
                // The length test before substr keeps the unsigned subtraction from wrapping on
                // paths shorter than "/upload".
                request = e.at("body").as_string();
            } else if (path.find("/upload/complete") != std::string::npos) {
                completion = e.at("body").as_string();
            }
        }
        EXPECT_EQ(puts, c.parts) << c.size;
        EXPECT_EQ(request.find("chunkSize") != std::string::npos, c.chunkSize) << request;
        if (c.parts.size() == 1) {
            // A single-part upload is completed without a list of parts.
            EXPECT_EQ(completion, "{}");
        } else {
            // The last PUT goes to the address with the highest part number: "/3" for three parts,
            // "/10" for ten.
            EXPECT_EQ(paths.back().substr(paths.back().rfind('/')),
                      "/" + std::to_string(c.parts.size()));
            auto json = value::parse(completion);
            ASSERT_EQ(json.at("parts").size(), c.parts.size());
            // With ten parts, index 9 has to hold number 10; otherwise index 0 has to hold number
            // 1. Numbers start at 1, indexes at 0.
            EXPECT_EQ(json.at("parts")[9 < c.parts.size() ? 9 : 0].at("number").as_integer(),
                      9 < c.parts.size() ? 10 : 1);
            // The etag is passed on with its surrounding quotes.
            EXPECT_EQ(json.at("parts")[0].at("etag").as_string().front(), '"');
        }
        // Back down again, byte for byte.
        const auto back = qc::test::TestRoot() / "down.bin";
        EXPECT_TRUE(client->DownloadCloudFile({0, "clip.mp4"}, back.string()));
        EXPECT_EQ(qc::test::ReadFileBytes(back), bytes) << c.size;
    }
    m_Cloud.ClearLog();
    // Cell id 0 is refused up front: no request is sent and the target file is not created.
    EXPECT_FALSE(client->DownloadContent((qc::test::TestRoot() / "none.bin").string(), 0));
    EXPECT_TRUE(m_Cloud.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(qc::test::TestRoot() / "none.bin"));
}

// Breaks an upload in three ways: a refused part, a stop by the caller and an oversized address
// map. Each has to send exactly one abort and must not complete. The fake numbers its uploads
// upload-1, upload-2, and the rules rely on that, so the order of the blocks matters.
TEST_F(CloudClientTest, FailedUploadsAreAbandoned) {
    auto client = SignedIn();
    const auto local = qc::test::TestRoot() / "up.bin";
    qc::test::WriteFileBytes(local, RandomBytes(12000000));
    // Counts the calls since the last ClearLog whose text ends in tail. The cell id in the middle
    // of the path therefore need not be known.
    auto count = [&](const std::string& tail) {
        int n = 0;
        for (const auto& call : Calls())
            if (call.size() >= tail.size() && call.substr(call.size() - tail.size()) == tail)
                ++n;
        return n;
    };
    {
        // 12000000 bytes make three parts, so the refusal hits the upload after its first part has
        // been stored.
        m_Cloud.SetRules(R"([{"path": "/parts/upload-1/2", "status": 403}])");
        qc::test::LogCapture capture;
        EXPECT_FALSE(client->UploadCloudFile(local.string(), {0, "a.mp4"}));
        EXPECT_TRUE(capture.Contains("Returned 403", "CCloudClient::UploadContent"));
        EXPECT_EQ(count("/upload/complete"), 0);
        EXPECT_EQ(count("/upload/abort"), 1);
        EXPECT_FALSE(client->IsOk());
    }
    {
        // Stopped in part 2 of 3: one abort naming the upload.
        m_Cloud.SetRules(R"([{"path": "/parts/upload-2/2", "delay": 3}])");
        m_Cloud.ClearLog();
        qc::test::LogCapture capture;
        std::vector<uint64_t> percents;
        EXPECT_FALSE(client->UploadCloudFile(local.string(), {0, "b.mp4"}, nullptr,
                                             [&](uint64_t done, uint64_t total) {
                                                 // Records the progress in whole percent; the loop
                                                 // below checks that two reports in a row never carry
                                                 // the same percentage.
                                                 percents.push_back(done * 100 / total);
                                                 // Becomes true once more than one full part has been
                                                 // sent, which puts the stop inside part 2.
                                                 return done > 5242880;
                                             }));
        // 125 is ECANCELED on Linux, so the log shows the stop as a cancellation.
        EXPECT_TRUE(capture.Contains("125 - Operation canceled", "CCloudClient::UploadContent"));
        EXPECT_EQ(count("/upload/complete"), 0);
        // ASSERT, because the next line reads the last log entry as the abort request.
        ASSERT_EQ(count("/upload/abort"), 1);
        EXPECT_EQ(value::parse(Log().back().at("body").as_string()).at("uploadId").as_string(),
                  "upload-2");
        for (size_t i = 1; i < percents.size(); ++i)
            EXPECT_NE(percents[i], percents[i - 1]);
    }
    {
        // An address map far beyond any plan is refused before any part, and abandoned.
        std::string urls = "{";
        // Builds a map with the keys "1" to "100000", while the 12000000-byte file needs only
        // three parts.
        for (int i = 1; i <= 100000; ++i)
            urls += (i > 1 ? ",\"" : "\"") + std::to_string(i) + "\": \"http://127.0.0.1:1/\"";
        urls += "}";
        // The node is created first because the rule's path contains its cell id. For the same
        // reason the upload goes through UploadContent with this node: UploadCloudFile would
        // create a node of its own.
        auto node = client->CreateCloudFile({0, "c.mp4"});
        ASSERT_TRUE(node);
        m_Cloud.SetRules(R"([{"path": "/api/api/v1/cells/)" + std::to_string(node->getCellId()) +
                         R"(/upload", "json": {"uploadId": "huge", "urls": )" + urls + "}}]");
        m_Cloud.ClearLog();
        qc::test::LogCapture capture;
        EXPECT_FALSE(client->UploadContent(nullptr, local.string(), "video/mp4", node));
        EXPECT_TRUE(capture.Contains("too many upload addresses", "CCloudClient::UploadContent"));
        const auto calls = Calls();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& c) { return c.rfind("PUT", 0) == 0; }),
                  0);
        EXPECT_EQ(count("/upload/abort"), 1);
    }
    m_Cloud.SetRules("[]");
}

// Shows what is left in the target file after a download fails at different points.
TEST_F(CloudClientTest, CancelledDownloadKeepsItsBytes) {
    auto client = SignedIn();
    const auto local = qc::test::TestRoot() / "up.bin";
    qc::test::WriteFileBytes(local, RandomBytes(3000000));
    auto node = client->UploadCloudFile(local.string(), {0, "c.bin"});
    ASSERT_TRUE(node);
    // Slows the content down, so the stop at the first progress report comes before the whole file
    // has arrived.
    m_Cloud.SetRules(R"([{"path": "/content/)" + std::to_string(node->getCellId()) +
                     R"(", "slow": 100000}])");
    const auto back = qc::test::TestRoot() / "down.bin";
    qc::test::LogCapture capture;
    EXPECT_FALSE(client->DownloadContent(back.string(), node->getCellId(), nullptr,
                                         [](uint64_t, uint64_t) { return true; }));
    EXPECT_TRUE(capture.Contains("125 - Operation canceled", "CCloudClient::DownloadContent"));
    const auto kept = qc::test::ReadFileBytes(back);
    // Some bytes but not all 3000000: a cancelled download leaves the partial file in place.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 3000000u);
    // A download answered with another status writes nothing.
    m_Cloud.SetRules(R"([{"path": "/content/)" + std::to_string(node->getCellId()) +
                     R"(", "status": 410}])");
    EXPECT_FALSE(client->DownloadContent(back.string(), node->getCellId()));
    EXPECT_TRUE(capture.Contains("Returned 410", "CCloudClient::DownloadContent"));
    // The partial content from the cancelled attempt is gone too, so a target file does not keep
    // its old bytes when a later download is refused.
    EXPECT_EQ(qc::test::ReadFileBytes(back), "");
    // A download redirected to another scheme is not followed.
    m_Cloud.SetRules(R"([{"path": "/content/)" + std::to_string(node->getCellId()) +
                     R"(", "redirect": "file:///etc/passwd"}])");
    EXPECT_FALSE(client->DownloadContent(back.string(), node->getCellId()));
    EXPECT_EQ(qc::test::ReadFileBytes(back), "");
}

} // namespace
} // namespace qc::cloud

namespace qc::cloud {
namespace {

using qc::test::TestCertificates;

// Repeats sign-in, upload and download over https, first without and then with the test CA made
// known to the client.
TEST(CloudClientTls, PeersAreChecked) {
    const TestCertificates certificates(qc::test::TestRoot() / "tls");
    qc::test::FakeCloud cloud("test-token", certificates.cert, certificates.key);
    ASSERT_EQ(cloud.Address().rfind("https://", 0), 0u);
    {
        // The system store does not know the test CA: no sign-in.
        CCloudClient client(cloud.Address());
        // A failed certificate check surfaces as CloudNoResponse, since no HTTP answer is ever
        // received.
        EXPECT_EQ(client.Login(std::nullopt, kGood), int(NetErrc::CloudNoResponse));
    }
    CCloudClient client(cloud.Address());
    // Has to come before Login, whose first request already needs the CA to accept the server.
    client.SetCaFile(certificates.ca);
    ASSERT_EQ(client.Login(std::nullopt, kGood), 0);
    // More than one part of 5242880 bytes, so the CA file has to serve a multi-part upload, a
    // content download and ordinary API calls.
    const std::string bytes = RandomBytes(6000000);
    const auto local = qc::test::TestRoot() / "tls.bin";
    qc::test::WriteFileBytes(local, bytes);
    ASSERT_TRUE(client.UploadCloudFile(local.string(), {0, "tls.bin"}));
    const auto back = qc::test::TestRoot() / "tls-back.bin";
    ASSERT_TRUE(client.DownloadCloudFile({0, "tls.bin"}, back.string()));
    EXPECT_EQ(qc::test::ReadFileBytes(back), bytes);
    EXPECT_TRUE(client.GetStorageUsage());
}

} // namespace
} // namespace qc::cloud

#include "TemplateService.h"

namespace qc::cloud {
namespace {

// Runs a proxy process that logs what passes through it, and sends both plain and TLS traffic that
// way.
TEST(CloudClientProxy, RequestsPassTheProxyWithItsCredentials) {
    const auto log = qc::test::TestRoot() / "proxy.jsonl";
    // Filled in by StartPortServer and needed by StopPortServer at the end.
    pid_t pid = -1;
    const int port = qc::test::StartPortServer(
        {"python3", (qc::test::SourceDir() / "tests/fixtures/auth_proxy.py").string(), "--log",
         log.string()},
        pid);
    ASSERT_GT(port, 0);
    const TestCertificates certificates(qc::test::TestRoot() / "tls");
    // Plain requests reach the proxy as ordinary GETs, while https is tunnelled through CONNECT,
    // so the two rounds take different routes through the client's HTTP library.
    for (bool tls : {false, true}) {
        qc::test::FakeCloud cloud("test-token", tls ? certificates.cert : std::string(),
                                  tls ? certificates.key : std::string());
        // Empties the proxy log for each round. The refused client at the end of the first round
        // uses a wrong password, and its entries would otherwise break the second round's search
        // for "right": false.
        qc::test::WriteFileBytes(log, "");
        ProxySettings proxy;
        proxy.useProxy = true;
        proxy.host = "127.0.0.1";
        proxy.port = port;
        proxy.needAuth = true;
        proxy.login = "proxyuser";
        proxy.password = "proxypass";
        CCloudClient client(cloud.Address());
        client.SetCaFile(certificates.ca);
        ASSERT_EQ(client.Login(proxy, kGood), 0) << tls;
        EXPECT_TRUE(client.GetNodeChilds(0).empty());
        EXPECT_TRUE(client.IsOk());
        // Read before the refused client below connects, so the text covers only requests made
        // with the right credentials.
        const std::string text = qc::test::ReadFileBytes(log);
        EXPECT_NE(text.find(tls ? "\"CONNECT\"" : "\"GET\""), std::string::npos) << text;
        EXPECT_EQ(text.find("\"right\": false"), std::string::npos) << text;
        // Wrong proxy credentials: the flow step fails.
        CCloudClient refused(cloud.Address());
        refused.SetCaFile(certificates.ca);
        proxy.password = "wrong";
        EXPECT_EQ(refused.Login(proxy, kGood), int(NetErrc::CloudNoResponse)) << tls;
    }
    // Stopped only after the loop, when the clients of both rounds are gone and the signed-in ones
    // have sent their sign-out.
    qc::test::StopPortServer(pid);
}

} // namespace
} // namespace qc::cloud

// qctemplates against jq and xmllint: a JSON tree saved as "templates.xml" and dumped back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "platform/registry/Profile.h"

namespace fs = std::filesystem;

namespace {

// Runs the built qctemplates program as a child process and judges it by its exit codes, its
// output and the files it leaves, reading those with outside tools such as jq, xmllint and ffmpeg.
// A catalogue starts as JSON, "save" turns it into templates.xml in a folder, and "dump" prints
// that folder as JSON again. The sync tests use the same "save" to build the catalogue of a local
// TemplateService, put the project files beside it, call Pack, and only then sync a user folder
// from it. Each scenario keeps its input and output under the test root.
std::string Qctemplates() {
    return (qc::test::BinaryDir() / "tools" / "qctemplates" / "qctemplates").string();
}

TEST(QctemplatesOracle, SaveThenDumpKeepsTheTree) {
    QC_REQUIRE_TOOL("jq");
    QC_REQUIRE_TOOL("xmllint");
    const fs::path folder = qc::test::TestRoot() / "cat";
    fs::create_directories(folder);
    const fs::path in = qc::test::TestRoot() / "in.json";
    // In the raw string the doubled backslashes stay doubled, and JSON reads each pair as one. The
    // path stored is therefore .\Transitions\Fade.vproj, the same text that the ordinary C++
    // literal with its escapes spells in the xmllint check below.
    qc::test::WriteFileBytes(in, R"({"removed":["OLD"],"children":[
        {"names":{"en":"Fades","de":"Blenden"},"node":"F","type":0,"children":[
          {"names":{"en":"Fade"},"node":"T","type":2,"path":".\\Transitions\\Fade.vproj","ptype":1,
           "transition":true,"fin":70000,"variated":34,"sync":false}]}]})");
    auto saved = qc::test::RunCommand({Qctemplates(), "save", in.string(), folder.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const std::string xml = (folder / "templates.xml").string();
    // The path is read from the XML without help from the program: find the bag whose own "node"
    // value is T, then take its "path" value. This way a mistake that save and dump both make
    // cannot cancel itself out. xmllint ends the string with a newline.
    auto lint = qc::test::RunCommand({qc::test::FindTool("xmllint"), "--xpath",
                                      "string(//bag[v[@n='node']='T']/v[@n='path'])", xml});
    EXPECT_EQ(lint.out, ".\\Transitions\\Fade.vproj\n");

    auto dump = qc::test::RunCommand({Qctemplates(), "dump", "--folder", folder.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The dump is captured once, and each filter runs a new jq with that text as its input. With
    // -c the reply is a single compact line, so it can be compared as an exact string.
    auto jq = [&](const std::string& filter) {
        return qc::test::RunCommand({"jq", "-c", filter}, dump.out).out;
    };
    EXPECT_EQ(jq(".removed"), "[\"OLD\"]\n");
    EXPECT_EQ(jq(".children[0].names | [.en, .de]"), "[\"Fades\",\"Blenden\"]\n");
    // Two numbers do not come back as written. fin keeps only its low 16 bits, 70000 - 65536 =
    // 4464, and variated 34 (32 + 2) loses the bit worth 2 and returns as 32. The explicit false
    // of sync must survive too.
    EXPECT_EQ(jq(".children[0].children[0] | [.node, .type, .transition, .fin, .variated, .sync]"),
              "[\"T\",2,true,4464,32,false]\n");

    // Bad input: not JSON, a missing folder.
    qc::test::WriteFileBytes(in, "{not json");
    EXPECT_EQ(qc::test::RunCommand({Qctemplates(), "save", in.string(), folder.string()}).exitCode,
              1);
    EXPECT_EQ(qc::test::RunCommand({Qctemplates(), "dump", "--folder", (folder / "none").string()})
                  .exitCode,
              1);
}

TEST(QctemplatesOracle, SyncMergesTheServiceCatalogueAndFetchesFiles) {
    QC_REQUIRE_TOOL("xmllint");
    QC_REQUIRE_TOOL("cmp");
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    // The service is started before its content exists. Its root folder is filled below, and Pack
    // is called once the catalogue and the project files are in place.
    qc::test::TemplateService service(qc::test::TestRoot() / "served");
    ASSERT_GT(service.Port(), 0);
    const fs::path served = service.Root() / "v3";
    fs::create_directories(served / "Effects");
    const fs::path in = qc::test::TestRoot() / "svc.json";
    // Four templates under one folder, each for its own case: G1 and G2 share one project file, B1
    // has a file to itself, and X has a path that climbs out of the template folder with two ".."
    // steps.
    qc::test::WriteFileBytes(in, R"({"removed":[],"children":[
        {"names":{"en":"Effects"},"node":"FX","user":false,"children":[
          {"names":{"en":"Glow"},"node":"G1","uid":"glow-1","type":2,"path":".\\Effects\\glow.vproj","version":2,"user":false},
          {"names":{"en":"Soft glow"},"node":"G2","uid":"glow-2","type":2,"path":".\\Effects\\glow.vproj","version":2,"user":false},
          {"names":{"en":"Blur"},"node":"B1","uid":"blur","type":2,"path":".\\Effects\\blur.vproj","version":1,"user":false},
          {"names":{"en":"Bad"},"node":"X","uid":"x","type":2,"path":".\\..\\..\\canary","version":1,"user":false}]}]})");
    // The service's catalogue is made by the program's own save command, so the sync reads a
    // templates.xml of the form the program itself writes.
    ASSERT_EQ(qc::test::RunCommand({Qctemplates(), "save", in.string(), served.string()}).exitCode,
              0);
    qc::test::WriteFileBytes(served / "Effects" / "glow.vproj", "glow project bytes");
    qc::test::WriteFileBytes(served / "Effects" / "blur.vproj", "blur project bytes");
    service.Pack("v3");
    const fs::path canary = qc::test::TestRoot() / "canary";
    qc::test::WriteFileBytes(canary, "alive");

    const fs::path user = qc::test::TestRoot() / "user";
    const std::string base = service.Url("");
    // Mode 1 is a successful run that does no network work: exit code 0 and an empty request log.
    // It has to come before the mode 0 sync, which fills that log.
    auto mode1 = qc::test::RunCommand(
        {Qctemplates(), "sync", "--base", base, "--mode", "1", "--folder", user.string()});
    EXPECT_EQ(mode1.exitCode, 0) << mode1.err;
    EXPECT_TRUE(service.Requests().empty()); // no catalogue in mode 1

    auto sync = qc::test::RunCommand({Qctemplates(), "sync", "--base", base, "--mode", "0",
                                      "--full", "--folder", user.string()});
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    const std::string xml = (user / "templates.xml").string();
    // The count takes bags at any depth, so the folder FX adds one to G1, G2 and B1.
    auto count = qc::test::RunCommand(
        {qc::test::FindTool("xmllint"), "--xpath", "count(//bag[@n='Template'])", xml});
    EXPECT_EQ(count.out, "4\n"); // the folder and three templates; the bad node is dropped
    // cmp exits with 0 only when both files exist and agree byte for byte, which also proves that
    // the files landed in the Effects subfolder named by their paths.
    for (const char* file : {"glow.vproj", "blur.vproj"})
        EXPECT_EQ(qc::test::RunCommand({"cmp", (served / "Effects" / file).string(),
                                        (user / "Effects" / file).string()})
                      .exitCode,
                  0)
            << file;
    // G1 and G2 both name glow.vproj, yet the file may be asked for only once. Each log line that
    // mentions it adds 1, since the comparison converts to 0 or 1.
    int glowRequests = 0;
    for (const auto& line : service.Requests())
        glowRequests += line.find("glow.vproj") != std::string::npos;
    EXPECT_EQ(glowRequests, 1);
    EXPECT_EQ(qc::test::ReadFileBytes(canary), "alive");

    // No service answering: a failed run that leaves the catalogue as it was.
    const std::string before = qc::test::ReadFileBytes(xml);
    // Port 1 on the loopback address is expected to have no listener, so the connection fails at
    // once. The catalogue was read after the good sync, so equal bytes show that the failed run
    // neither emptied nor rewrote it.
    auto offline = qc::test::RunCommand({Qctemplates(), "sync", "--base", "http://127.0.0.1:1",
                                         "--mode", "0", "--folder", user.string()});
    EXPECT_EQ(offline.exitCode, 1);
    EXPECT_EQ(qc::test::ReadFileBytes(xml), before);
}

// A sync that fails on the network says so in one line that names the address it reached for and
// the cause, whichever of the transport's back ends failed last (it used to add a second line, and
// the cpp-httplib back end named no cause). The reply limit is set short, so the stall ends soon.
TEST(QctemplatesOracle, ASyncThatFailsNamesTheAddressAndTheCauseInOneLine) {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    // The limit has to be in the profile before the first sync starts. The same 700 appears in the
    // message expected of the silent server, so the two must be changed together.
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "ReplyTimeout", 700));
    // This socket is bound but never listened on, so a connection to its port is refused. Keeping
    // it open until the end of the test stops another process from taking the port, and
    // SOCK_CLOEXEC keeps the child processes from inheriting it.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    // The braces zero the port, and binding to port 0 lets the system choose a free one.
    // getsockname then reads back which port that was.
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const std::string refusing = "127.0.0.1:" + std::to_string(ntohs(bound.sin_port));
    qc::test::TemplateService service(qc::test::TestRoot() / "empty");
    ASSERT_GT(service.Port(), 0);
    struct Case {
        const char* mode; // of the hostile server; "" for the address given
        // Host and port without a scheme. It stays empty for a case with a mode, whose address is
        // known only once its server has started.
        std::string address;
        // The start of the cause as printed; more text may follow it on the same line.
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"", refusing, "cannot connect: Connection refused"},
        {"silent", "", "no reply within 700 ms"},
        {"close", "", "the connection closed without an answer"},
        {"garbage", "", "the answer is not an HTTP reply"},
        // A service without the catalogue answers, but refuses.
        {"", service.Url("").substr(7), "the service answered 404"},
    };
    const fs::path user = qc::test::TestRoot() / "user";
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.mode ? c.mode : c.address.c_str());
        // It stays -1 in the cases that start no server, and the stop call below is then skipped.
        pid_t pid = -1;
        std::string address = c.address;
        if (*c.mode) {
            const int port = qc::test::StartPortServer(
                {"python3", (qc::test::SourceDir() / "tests/fixtures/hostile_http.py").string(),
                 c.mode},
                pid);
            ASSERT_GT(port, 0);
            address = "127.0.0.1:" + std::to_string(port);
        }
        // The service's URL may end in a slash. Left there, it would double the one before "v3"
        // and the expected message would not match.
        while (!address.empty() && address.back() == '/')
            address.pop_back();
        const auto r = qc::test::RunCommand({Qctemplates(), "sync", "--base", "http://" + address,
                                             "--mode", "0", "--folder", user.string()});
        // The sync has ended and its output is already in r, so the server can go before the
        // checks.
        if (pid > 0)
            qc::test::StopPortServer(pid);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(
            r.err.rfind("qctemplates: http://" + address + "/v3/templates.md5: " + c.cause, 0), 0u)
            << r.err;
        // One newline in the whole error output means one complete line, so a second message from
        // another back end would fail here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    ::close(sock);
}

// A user without a catalogue of their own starts from the one installed with the program: the
// service's templates join the starter set (one into the starter's own Effects folder, one in a
// folder of its own), nothing of the starter set goes, and a second run keeps it all.
TEST(QctemplatesOracle, SyncAddsToTheInstalledStarterSet) {
    QC_REQUIRE_TOOL("jq");
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    const fs::path program = qc::test::TestRoot() / "installed", user = qc::test::TestRoot() / "u";
    ASSERT_EQ(
        qc::test::RunCommand({Qctemplates(), "starter", (program / "Templates").string()}).exitCode,
        0);
    // Gives the node ids at every depth as one sorted JSON array, ready to be passed to jq as an
    // argument. The check inside is an EXPECT because ASSERT returns without a value and does not
    // compile in a lambda that returns one.
    auto ids = [&](const fs::path& folder) {
        auto dump = qc::test::RunCommand({Qctemplates(), "dump", "--folder", folder.string()});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        return qc::test::RunCommand({"jq", "-c", "[.. | objects | select(.node?) | .node] | sort"},
                                    dump.out)
            .out;
    };
    // Taken before any sync, this is the baseline for both set differences below.
    const std::string starter = ids(program / "Templates");

    qc::test::TemplateService service(qc::test::TestRoot() / "served_s");
    ASSERT_GT(service.Port(), 0);
    const fs::path served = service.Root() / "v3";
    fs::create_directories(served / "Effects");
    const fs::path in = qc::test::TestRoot() / "svc_s.json";
    // The first folder carries the id of the starter's own Effects folder, so G1 has to join that
    // folder. SEASONS is an id the starter lacks and becomes a new folder, although the file of
    // its template S1 also lies under Effects.
    qc::test::WriteFileBytes(in, R"({"removed":[],"children":[
        {"names":{"en":"Effects"},"node":"QC-STARTER-EFFECTS","user":false,"type":0,"children":[
          {"names":{"en":"Glow"},"node":"G1","uid":"glow-1","type":3,"cid":1201,"path":".\\Effects\\glow.vproj","version":1,"user":false}]},
        {"names":{"en":"Seasons"},"node":"SEASONS","user":false,"type":0,"children":[
          {"names":{"en":"Snow"},"node":"S1","uid":"snow","type":3,"path":".\\Effects\\snow.vproj","version":1,"user":false}]}]})");
    auto saved = qc::test::RunCommand({Qctemplates(), "save", in.string(), served.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    qc::test::WriteFileBytes(served / "Effects" / "glow.vproj", "glow project bytes");
    qc::test::WriteFileBytes(served / "Effects" / "snow.vproj", "snow project bytes");
    service.Pack("v3");

    // The first run begins with no catalogue in the user folder and takes the starter set from
    // --program. The second finds the catalogue the first one wrote, and the same checks must
    // hold.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto sync = qc::test::RunCommand({Qctemplates(), "sync", "--base", service.Url(""),
                                          "--mode", "0", "--full", "--folder", user.string(),
                                          "--program", program.string()});
        ASSERT_EQ(sync.exitCode, 0) << sync.err;
        auto dump = qc::test::RunCommand({Qctemplates(), "dump", "--folder", user.string()});
        auto jq = [&](const std::string& filter) {
            return qc::test::RunCommand({"jq", "-c", filter}, dump.out).out;
        };
        // Every starter node is still there, with the service's two templates and its folder.
        const std::string all = ids(user);
        // Starter ids minus the user's ids: an empty array means none was lost. Both arrays come
        // in through --argjson, so -n tells jq not to wait for input.
        EXPECT_EQ(qc::test::RunCommand({"jq", "-n", "-c", "--argjson", "a", all, "--argjson", "s",
                                        starter, "$s - $a"})
                      .out,
                  "[]\n");
        // The other way round, only the service's three ids may be new. jq's array difference
        // keeps repeats, so a G1 added again by the second run would show up twice.
        EXPECT_EQ(qc::test::RunCommand({"jq", "-n", "-c", "--argjson", "a", all, "--argjson", "s",
                                        starter, "$a - $s"})
                      .out,
                  "[\"G1\",\"S1\",\"SEASONS\"]\n");
        // index gives a position or null, so this asks whether the service's template and a
        // starter template sit side by side in the same folder.
        EXPECT_EQ(jq("[.children[] | select(.node == \"QC-STARTER-EFFECTS\") | .children[].node] | "
                     "index(\"G1\") != null and index(\"QC-STARTER-WIPE-IN\") != null"),
                  "true\n");
        // The starter's files stay where they were installed; the service's come to the user.
        EXPECT_EQ(jq("[.. | objects | select(.node? == \"QC-STARTER-WIPE-IN\") | .ptype, .path]"),
                  "[0,\".\\\\Effects\\\\Wipe in.vproj\"]\n");
        EXPECT_TRUE(fs::is_regular_file(user / "Effects" / "glow.vproj"));
        EXPECT_TRUE(fs::is_regular_file(program / "Templates" / "Effects" / "Wipe in.vproj"));
    }
}

// The sets the program loads at start, listed from an install folder and a user template folder
// of the test's own.
TEST(QctemplatesOracle, ListsShowTheSetsLoadedAtStart) {
    QC_REQUIRE_TOOL("jq");
    const fs::path program = qc::test::TestRoot() / "lists_p",
                   user = qc::test::TestRoot() / "lists_u";
    for (const char* sub : {"Templates/FaceModels", "Templates/LUTs", "Shortcuts"})
        fs::create_directories(program / sub);
    fs::create_directories(user / "FaceModels");
    const fs::path spec = qc::test::TestRoot() / "curves.json";
    // One project with two titled scenes, the second nested in the first. The style list below
    // must show both titles, the outer one first.
    qc::test::WriteFileBytes(
        spec, R"({"uid": "cv-in", "type": 3, "title": "Ease in", "objects": [{"class": 11}],
        "scenes": [{"uid": "cv-out", "type": 3, "title": "Ease out", "objects": [{"class": 11}]}]})");
    ASSERT_EQ(qc::test::RunCommand({Qctemplates(), "make-template", spec.string(),
                                    (program / "Templates/curves.vproj").string()})
                  .exitCode,
              0);
    // The same bytes go to both FaceModels folders under the same name, so the list must tell the
    // copies apart by path while their MD5 values agree.
    fs::copy_file(program / "Templates/curves.vproj", program / "Templates/FaceModels/mask.vproj");
    fs::copy_file(program / "Templates/curves.vproj", user / "FaceModels/mask.vproj");
    qc::test::WriteFileBytes(program / "Shortcuts/Default.xml", "<x/>");
    auto lists = qc::test::RunCommand(
        {Qctemplates(), "lists", "--program", program.string(), "--user", user.string()});
    ASSERT_EQ(lists.exitCode, 0) << lists.err;
    auto jq = [&](const std::string& filter) {
        return qc::test::RunCommand({"jq", "-c", filter}, lists.out).out;
    };
    EXPECT_EQ(jq(".styles.curves"), "[\"Ease in\",\"Ease out\"]\n");
    EXPECT_EQ(jq(".shortcutSchemes"), "[\"Default.xml\"]\n");
    // A face model in both folders twice, the program's first, described by its title.
    EXPECT_EQ(jq("[.faceModels[].path | split(\"/\")[-3:] | join(\"/\")]"),
              "[\"Templates/FaceModels/mask.vproj\",\"lists_u/FaceModels/mask.vproj\"]\n");
    EXPECT_EQ(jq("[.faceModels[].MD5] | unique | length"), "1\n");
    EXPECT_EQ(jq(".virtualDub | length"), "0\n");
}

} // namespace

// The starter set: each kind's project file and picture, a catalogue xmllint reads (the four
// folders and at least 38 templates), and the same catalogue on a second run.
TEST(Qctemplates, StarterSetIsTheSameOnEveryRun) {
    QC_REQUIRE_TOOL("jq");
    // Two separate folders, so that the second run cannot reuse anything from the first and the
    // dumps compare two full builds.
    const fs::path a = qc::test::TestRoot() / "starter_a", b = qc::test::TestRoot() / "starter_b";
    for (const fs::path& dir : {a, b})
        ASSERT_EQ(qc::test::RunCommand({Qctemplates(), "starter", dir.string()}).exitCode, 0);
    for (const char* file :
         {"Effects/Wipe in.vproj", "Effects/Soft wipe.vproj", "Transitions/Push left.vproj",
          "Titles/Lower third.vproj", "Backgrounds/Sunrise.vproj", "Thumbnails/starter-wipe-in.jpg",
          "Thumbnails/starter-cross-push.jpg"})
        EXPECT_TRUE(fs::is_regular_file(a / file)) << file;
    EXPECT_FALSE(fs::exists(a / ".starter-sample.jpg")); // the effects' picture is packed
    // stoi stops at the newline after the number. If xmllint prints nothing, it throws and the
    // test fails.
    auto count = [&](const std::string& xpath) {
        return std::stoi(qc::test::RunCommand({qc::test::FindTool("xmllint"), "--xpath", xpath,
                                               (a / "templates.xml").string()})
                             .out);
    };
    // The first path counts only the bags directly under the root, the folders. The next one goes
    // exactly one level deeper, to the templates inside them.
    EXPECT_EQ(count("count(/Templates/bag[@n='Template'])"), 4);
    EXPECT_GE(count("count(/Templates/bag/bag[@n='Template'])"), 38);
    auto dumpA = qc::test::RunCommand({Qctemplates(), "dump", "--folder", a.string()});
    auto dumpB = qc::test::RunCommand({Qctemplates(), "dump", "--folder", b.string()});
    ASSERT_EQ(dumpA.exitCode, 0);
    // The dumps are compared as text, so the order of nodes and fields has to repeat as well as
    // the values.
    EXPECT_EQ(dumpA.out, dumpB.out);
    EXPECT_NE(dumpA.out.find("\"type\":2"), std::string::npos);
    EXPECT_NE(dumpA.out.find("\"type\":6"), std::string::npos);

    // The style projects beside it load as the program loads them at start.
    const fs::path program = qc::test::TestRoot() / "starter_program";
    // This time the set is written into a Templates folder below a program folder, because "lists"
    // is given the program folder and looks for the styles from there.
    ASSERT_EQ(
        qc::test::RunCommand({Qctemplates(), "starter", (program / "Templates").string()}).exitCode,
        0);
    auto lists = qc::test::RunCommand({Qctemplates(), "lists", "--program", program.string(),
                                       "--user", (qc::test::TestRoot() / "starter_user").string()});
    ASSERT_EQ(lists.exitCode, 0) << lists.err;
    auto jq = [&](const std::string& filter) {
        return qc::test::RunCommand({"jq", "-c", filter}, lists.out).out;
    };
    EXPECT_EQ(jq(".styles.quick[:3]"), "[\"Black and white\",\"Sepia\",\"Warm\"]\n");
    // Each of the five lists is reduced to "has at least 8 entries", and all joins the answers
    // into one.
    EXPECT_EQ(jq(".styles | [.quick, .instagram, .curves, .shapes, .curveLines] | map(length >= 8) "
                 "| all"),
              "true\n");
    EXPECT_EQ(jq(".styles.curves[:2]"), "[\"Rise\",\"Fall\"]\n");
    // The pictures' working folder must be gone once the starter set is finished.
    EXPECT_FALSE(fs::exists(program / "Templates" / ".style-pictures"));
    EXPECT_EQ(jq("[.rgbCurves, .yuvCurves] | map(length >= 4) | all"), "true\n");

    // The curves presets as ffmpeg's curves filter reads Photoshop curve files: mid grey through
    // each RGB preset; brightening, darkening and inverting ones do what they say.
    if (qc::test::FindTool("ffmpeg").empty())
        return;
    // Sends one 8x8 frame of grey 0x80 (128) through the preset and returns the red byte of the
    // first pixel, 0 to 255. An output shorter than one RGB pixel gives -1, a value no real pixel
    // can have.
    auto grey = [&](const fs::path& acv) {
        auto run = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-f", "lavfi",
                                         "-i", "color=c=0x808080:s=8x8", "-frames:v", "1", "-vf",
                                         "curves=psfile=" + acv.string(), "-f", "rawvideo",
                                         "-pix_fmt", "rgb24", "-"});
        EXPECT_EQ(run.exitCode, 0) << acv << run.err;
        return run.out.size() >= 3 ? int(static_cast<unsigned char>(run.out[0])) : -1;
    };
    int presets = 0;
    // Every file in the folder has to load in ffmpeg, so a stray file that is not a curve would
    // fail here.
    for (const auto& entry : fs::directory_iterator(program / "Templates" / "Curves" / "RGB")) {
        EXPECT_NE(grey(entry.path()), -1) << entry.path();
        ++presets;
    }
    EXPECT_GE(presets, 4);
    const fs::path rgb = program / "Templates" / "Curves" / "RGB";
    // The input is 128, so the limits of 140 and 115 ask for a clear change rather than a rounding
    // step. Inverting gives 255 - 128 = 127, with 2 allowed for colour conversion.
    EXPECT_GT(grey(rgb / "Brighten.acv"), 140);
    EXPECT_LT(grey(rgb / "Darken.acv"), 115);
    EXPECT_NEAR(grey(rgb / "Invert.acv"), 127, 2);
}

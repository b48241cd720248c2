// The proxy list as an independent XML reader sees it.
#include "formats/proxy/ProxyManager.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/library/ResourceVideo.h"

namespace {

// Checks escaping and encoding with a parser other than the one that wrote the file: the proxy
// path holds markup characters and quotes, the project path a non-ASCII letter.
TEST(ProxyManagerOracle, ListReadsAsXmlElsewhere) {
    auto video = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(nullptr));
    video->SetProxyLink("/proxies/<clip> & \"take\".mov", "");
    qc::formats::CProxyManager manager;
    // Passes only if a newly made video already counts as used, as the usage count is not set
    // here.
    ASSERT_TRUE(manager.UpdateProjectProxies("/p/ä.vproj", {ResourceObjectRef(video.Get())}));
    const std::string path = (qc::test::TestRoot() / "Proxies.xml").string();
    ASSERT_TRUE(manager.SaveProxyInfo(path));
    // The script prints the root tag, then one line per project with its children in file order. A
    // parse error ends it with a nonzero exit code, and its message is shown.
    const auto result =
        qc::test::RunCommand({"/usr/bin/python3", "-c",
                              "import sys, xml.etree.ElementTree as E\n"
                              "root = E.parse(sys.argv[1]).getroot()\n"
                              "print(root.tag)\n"
                              "for p in root:\n"
                              "    print(p.tag, '|'.join(c.tag + '=' + c.text for c in p))\n",
                              path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "proxies\nproject path=/p/ä.vproj|proxy=/proxies/<clip> & \"take\".mov\n");
}

} // namespace

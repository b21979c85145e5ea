// The returning network on Linux, in a network namespace of the test's own: an interface pair
// is made, brought up, given an address and a default route, and loses and regains its carrier.
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(NetlinkNetworkWatch, TakesANewCarrierAddressOrDefaultRouteForAReturningNetwork) {
    QProcess probe;
    probe.start("unshare", {"--user", "--map-root-user", "--net", "true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no user and network namespaces of the test's own here (unshare)";
    if (QStandardPaths::findExecutable("ip").isEmpty())
        GTEST_SKIP() << "ip is not installed (iproute2)";

    probe.start("unshare", {"--user", "--map-root-user", "--net", TASKVALE_NETWORK_WATCH_PROBE});
    ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe hung";
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    if (probe.exitCode() == 2 && output.startsWith("pair-made failed"))
        GTEST_SKIP() << "the kernel makes no veth pair in a user namespace here";
    ASSERT_EQ(probe.exitCode(), 0) << output.toStdString() << probe.readAllStandardError().toStdString();
    EXPECT_EQ(output.toStdString(), "loopback-up quiet\n"
                                    "pair-made quiet\n"
                                    "up-without-carrier quiet\n"
                                    "address returned\n"
                                    "carrier returned\n"
                                    "address-gone quiet\n"
                                    "address-back returned\n"
                                    "default-route returned\n"
                                    "carrier-lost quiet\n"
                                    "carrier-back returned\n");
}

} // namespace

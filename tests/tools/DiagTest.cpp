// quorvel-diag, run as a process: each subcommand, the help and the exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/ProxyFixtures.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::ScratchDir;

class DiagTest : public ::testing::Test {
protected:
    // Runs quorvel-diag with `args` (shell words) and `input` on its standard
    // input: its exit status and what it printed.
    std::pair<int, std::string> Diag(const std::string& args, const std::string& input) {
        const std::string out = scratch / "out", in = scratch.Write("in", input);
        const std::string command = QUORVEL_DIAG " " + args + " <" + in + " >" + out + " 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testsupport::ReadFile(out)};
    }

    ScratchDir scratch;
    ScopedEnv tmp{"TMPDIR", scratch.path()};
    testsupport::NoTransferVariables cleared;
};

// The help, then one run of each command, in order (the log tail shows what
// the proxy command logged): what it prints and its exit status. What the
// library answers is tested with the library.
TEST_F(DiagTest, HelpAndEachCommand) {
    ScopedEnv proxy("https_proxy", "http://user:s3cret@secure.example:8443/");
    const std::string doc = scratch.Write("doc.xml", "<a/>");
    struct Case {
        std::string args, input;
        int status;
        std::string contains;
    };
    const Case cases[] = {
        {"--help", "", 0, "usage: quorvel-diag [--json] COMMAND [ARGS]"},
        {"--version", "", 0, "quorvel-diag 0.1.0"},
        {"", "", 2, "quorvel-diag: missing command (see quorvel-diag --help)\n"},
        {"--json sysinfo", "", 0,
         "\"temporary_folder\": \"" + scratch.path() + "/TemporaryItems\""},
        {"log on", "", 0, "logging: yes\n"},
        {"proxy https://127.0.0.1/", "", 0,
         "https_proxy: secure.example:8443\nexceptions: \nproxy_required: yes\n"
         "route: proxy secure.example:8443\n"
         "proxy_credentials: sent in url-loading mode only\ncurl_option: -x secure.example:8443\n"},
        {"log tail 1", "", 0, "Message: CommLib,proxy required for destination URL\n"},
        {"--json reach http://host.invalid/", "", 1,
         "{\"host\": \"host.invalid\", \"reachable\": false}\n"},
        {"--json post http://host.invalid/ " + doc + " --curl", "", 1,
         "{\"mode\": \"curl\", \"result\": 2, \"result_name\": \"PostNoConnection\", "
         "\"reply\": \"\"}\n"},
        {"--json xml attr id", "<a id=\"7\"/><b id=\"8\"/>", 0, "{\"values\": [\"7\", \"8\"]}\n"},
        {"encode form", "a b\n", 0, "encoded: a+b\n"},
    };
    for (const Case& c : cases) {
        const auto [status, out] = Diag(c.args, c.input);
        EXPECT_EQ(status, c.status) << c.args;
        EXPECT_NE(out.find(c.contains), std::string::npos) << c.args << "\n" << out;
        EXPECT_EQ(out.find("s3cret"), std::string::npos) << c.args; // never shown
    }
}

// QUORVEL_KERNEL forces the kernels of every family, and sysinfo says
// which are in use, also when the one asked for cannot run.
TEST_F(DiagTest, SysinfoNamesTheKernelsQuorvelKernelForces) {
    const std::pair<const char*, const char*> cases[] = {
        {"scalar", "kernels: scalar\n"},
        {"vax", " (QUORVEL_KERNEL=vax cannot run here)\n"},
    };
    for (const auto& [value, contains] : cases) {
        ScopedEnv kernel("QUORVEL_KERNEL", value);
        const auto [status, out] = Diag("sysinfo", "");
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find(contains), std::string::npos) << value << "\n" << out;
        EXPECT_NE(out.find("kernels_available: scalar"), std::string::npos) << out;
    }
}

} // namespace

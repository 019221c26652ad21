// quorvel-diag, run as a process: each subcommand, the help and the exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/LoopbackServers.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::ScratchDir;

struct Result {
    int status;
    std::string out;
};

// Runs quorvel-diag with `args` (shell words) and `input` on its standard input.
Result Diag(const std::string& args, const std::string& input = "") {
    ScratchDir io;
    const std::string command =
        std::string(QUORVEL_DIAG) + " " + args + " < " + io.Write("in", input) + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    Result result{-1, ""};
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.out.append(buffer, got);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class DiagTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    ScopedEnv tmp{"TMPDIR", scratch.path()};
    ScopedEnv http{"http_proxy", std::nullopt}, https{"https_proxy", std::nullopt},
        no{"no_proxy", std::nullopt};
};

TEST_F(DiagTest, HelpVersionAndUsageErrors) {
    struct Case {
        std::string args;
        int status;
        std::string contains;
    };
    const Case cases[] = {
        {"--help", 0, "usage: quorvel-diag [--json] COMMAND [ARGS]"},
        {"post --help", 0, "usage: quorvel-diag [--json] post URL FILE [--curl]"},
        {"--version", 0, "quorvel-diag 0.1.0"},
        {"", 2, "quorvel-diag: missing command (see quorvel-diag --help)\n"},
        {"frobnicate", 2, "quorvel-diag: unknown command 'frobnicate'"},
        {"reach", 2, "quorvel-diag: reach: missing URL"},
        {"sysinfo extra", 2, "quorvel-diag: sysinfo: unexpected argument 'extra'"},
        {"log tail 0", 2, "quorvel-diag: log: tail takes a positive number of lines"},
        {"xml frob", 2, "quorvel-diag: xml: unknown xml action 'frob'"},
        {"encode base64", 2, "quorvel-diag: encode: unknown encoding 'base64'"},
        {"post http://127.0.0.1/ /nonexistent", 2,
         "quorvel-diag: post: cannot read '/nonexistent'"},
    };
    for (const Case& c : cases) {
        const Result result = Diag(c.args);
        EXPECT_EQ(result.status, c.status) << c.args;
        EXPECT_NE(result.out.find(c.contains), std::string::npos) << c.args << "\n" << result.out;
    }
}

TEST_F(DiagTest, SysinfoProxyAndReach) {
    Result result = Diag("--json sysinfo");
    EXPECT_EQ(result.status, 0);
    for (const char* key : {"\"processor\": ", "\"os_build_number\": ", "\"temporary_folder\": \"",
                            "\"logging\": false"}) {
        EXPECT_NE(result.out.find(key), std::string::npos) << key << "\n" << result.out;
    }
    EXPECT_NE(result.out.find(scratch.path() + "/TemporaryItems"), std::string::npos);

    ScopedEnv proxy("https_proxy", "http://user:s3cret@secure.example:8443/");
    ScopedEnv exceptions("no_proxy", "other.example, 10.0.0.0/15");
    result = Diag("proxy https://127.0.0.1/");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(
        result.out.find("source: environment\nhttp_proxy: \nhttps_proxy: secure.example:8443\n"
                        "exceptions:\nother.example\n10.0.\n10.1.\nproxy_required: yes\n"
                        "route: proxy secure.example:8443\n"
                        "proxy_credentials: sent in url-loading mode only\ncurl_option: -x "
                        "secure.example:8443\n"),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("s3cret"), std::string::npos);

    EXPECT_EQ(Diag("reach http://127.0.0.1/").status, 0);
    result = Diag("--json reach http://host.invalid/");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "{\"host\": \"host.invalid\", \"reachable\": false}\n");
}

TEST_F(DiagTest, PostInBothModesAndTheLog) {
    testsupport::LoopbackServers servers;
    ASSERT_TRUE(servers.ok());
    EXPECT_EQ(Diag("log path").out,
              "log_file: " + scratch.path() + "/TemporaryItems/quorvel-logs/log.txt\n");
    EXPECT_EQ(Diag("log on").status, 0);
    const std::string file = scratch.Write("doc.xml", "<a>\"1\"</a>");
    for (const char* mode : {"", " --curl"}) {
        const Result result = Diag("--json post " + servers.HttpUrl("/echo") + " " + file + mode);
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_NE(
            result.out.find(
                "\"result\": 0, \"result_name\": \"PostOk\", \"reply\": \"<a>\\\"1\\\"</a>\""),
            std::string::npos)
            << result.out;
    }
    const Result failed = Diag("post " + servers.HttpUrl("/status/404") + " " + file);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find("result_name: PostTransferFailed"), std::string::npos);

    const Result tail = Diag("log tail 2");
    EXPECT_EQ(tail.status, 0);
    EXPECT_NE(tail.out.find("Message: Server response<a>\"1\"</a>"), std::string::npos) << tail.out;
    EXPECT_EQ(Diag("log off").status, 0);
    EXPECT_FALSE(fs::exists(scratch / "TemporaryItems/quorvel-logs"));
}

TEST_F(DiagTest, XmlAndEncodingOverStandardInput) {
    struct Case {
        std::string args, input, out;
    };
    const Case cases[] = {
        {"xml tag i", "<i>1</i><i>2</i>", "values:\n1\n2\n"},
        {"--json xml attr id", "<a id=\"7\"/><b id=\"8\"/>", "{\"values\": [\"7\", \"8\"]}\n"},
        {"xml cdata", "<d><![CDATA[a<b]]></d>", "values: a<b\n"},
        {"xml decode", "&amp;lt;&#65;x", "values: <x\n"},
        {"xml encode", "a<b & c", "values: a&lt;b &amp; c\n"},
        {"encode url", "a b/~\n", "encoded: a%20b/%7E\n"},
        {"encode form", "a b\n", "encoded: a+b\n"},
    };
    for (const Case& c : cases) {
        const Result result = Diag(c.args, c.input);
        EXPECT_EQ(result.status, 0) << c.args;
        EXPECT_EQ(result.out, c.out) << c.args;
    }
    EXPECT_EQ(Diag("xml decode", "").status, 1); // an empty text converts to nothing
}

} // namespace

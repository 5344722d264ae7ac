#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "base/uCriptografia.h"
#include "integration/uFrmConfiguracoes.h"
#include "runtime/inifile.h"

namespace {

namespace fs = std::filesystem;

struct run_result {
    bool exited = false;  // false: ended by a signal (an abort)
    int status = -1;
    std::string output;
};

// The tool run as scripts/demo runs it, its output and standard error together.
run_result run(const std::string& environment, const std::string& arguments)
{
    run_result r;
    FILE* pipe = ::popen((environment + " " VARNEL_DEMO_TOOL " " + arguments + " 2>&1").c_str(), "r");
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe))
        r.output += buffer.data();
    const int status = pipe ? ::pclose(pipe) : -1;
    // The shell reports a child ended by a signal as 128 + the signal.
    r.exited = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) < 128;
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

class VarnelDemoIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("varnel_demo_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    static std::string arguments(const fs::path& app) { return "ini '" + app.string() + "' erp wms 127.0.0.1 5432 integrador 2525"; }
    fs::path folder;
};

}  // namespace

// The role's password comes in the environment, and the settings hold it encrypted.
TEST_F(VarnelDemoIni, WritesTheSettingsWithThePasswordFromTheEnvironment)
{
    const run_result r = run("VARNEL_DEMO_SENHA=s3nh4", arguments(folder));
    ASSERT_TRUE(r.exited) << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    const TIniFile ini(folder / integration::ini::arquivo);
    const char* s = integration::ini::secao_integracao;
    EXPECT_EQ(ini.ReadString(s, "usuarioTorvik", ""), "integrador");
    EXPECT_EQ(DescriptografaSenha(ini.ReadString(s, "senhaTorvik", "")), "s3nh4");
    EXPECT_EQ(DescriptografaSenha(ini.ReadString(s, "senhaWMS", "")), "s3nh4");
    EXPECT_EQ(ini.ReadString(integration::ini::secao_email, "Porta", ""), "2525");
}

// A missing folder or password ends with a message and a failing status, not an abort, and
// makes nothing.
TEST_F(VarnelDemoIni, AMissingFolderOrPasswordIsSaidAndFails)
{
    const fs::path missing = folder / "app";
    struct refused_case {
        const char* name;
        std::string environment;
        fs::path app;
        const char* says;
    };
    const refused_case cases[] = {
        {"a missing folder", "VARNEL_DEMO_SENHA=s3nh4", missing, "does not exist"},
        {"no password", "env -u VARNEL_DEMO_SENHA", folder, "VARNEL_DEMO_SENHA"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path& app = c.app;
        const run_result r = run(c.environment, arguments(app));
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(app / integration::ini::arquivo));
    }
    EXPECT_NE(run("VARNEL_DEMO_SENHA=s3nh4", arguments(missing)).output.find(missing.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(missing));
}

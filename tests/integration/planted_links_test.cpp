// A member of the team that may write the program's folder plants links where the program will
// write its own files: tomorrow's log, the "Log" folder, the library's logs, the next start's
// schema temporaries, an output. Root, the service account and another operator then run the
// program's writes: nothing goes through a link, what the link names stays as it was (or is not
// made), and a refusal says what was refused.
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/logger.h"
#include "integration/uLogs.h"
#include "runtime/datetime.h"
#include "runtime/resources.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/other_process.h"
#include "transport/fiscal/files.h"
#include "transport/fiscal/schema.h"

namespace {

namespace fs = std::filesystem;
namespace logs = integration::logs;

const gid_t team = 6000;
struct person {
    const char* name;
    uid_t user;
};
const person mem{"mem", 5303};
const person runners[] = {{"root", 0}, {"svc", 5301}, {"op", 5302}};

std::string bytes_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void team_folder(const fs::path& folder)
{
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, team), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
}

// The share, the program's folder in it, with its Log and CTe/Schemas as a start made them, and
// the running user's own files a link may name: an existing one and one not yet made.
struct places {
    fs::path share, program, log, schemas, vault, existing, missing, other;
};

const TDateTime tomorrow = EncodeDateTime(2026, 12, 17, 9, 30, 0, 0);
const fiscal::schemas::schema_resource& schema() { return fiscal::schemas::cte()[0]; }

struct planted_case {
    const char* name;
    std::function<void(const places&)> plant;  // as the member
    std::function<void(const places&)> run;    // the program's write, as the runner
    const char* refusal;                       // the text the write is refused with; null: it succeeds
};

void link(const fs::path& to, const fs::path& at) { fs::create_symlink(to, at); }

const std::vector<planted_case>& cases()
{
    static const std::vector<planted_case> c = {
        {"a link under tomorrow's log name, to the runner's file",
         [](const places& p) { link(p.existing, logs::arquivo(p.log, 1, tomorrow)); },
         [](const places& p) { logs::grava_linha(p.log, "Mensagem de erro: x", false, 1); },
         "não é um arquivo regular e foi recusado"},
        {"a link under tomorrow's log name, to a file not yet made",
         [](const places& p) { link(p.missing, logs::arquivo(p.log, 3, tomorrow)); },
         [](const places& p) {
             TStringList l;
             l.Add("Mensagem de erro: x");
             logs::grava_lista(p.log, "Versão: 3", l, true, 3);
         },
         "não é um arquivo regular e foi recusado"},
        {"the Log folder replaced by a link to another folder",
         [](const places& p) {
             fs::remove(p.log);
             link(p.other, p.log);
         },
         [](const places& p) { logs::grava_linha(p.log, "linha", false, 2); }, "não é uma pasta e foi recusado"},
        {"the library's logs folder a link to another folder",
         [](const places& p) { link(p.other, p.share / "logs"); },
         [](const places&) { LogWrite(TLevel::Error, "Teste", "", "linha"); }, "não é uma pasta e foi recusado"},
        {"a link under the library's log name of tomorrow, to a file not yet made",
         [](const places& p) {
             const fs::path file = TLog::Instance().FileName(tomorrow);
             fs::create_directories(file.parent_path());
             link(p.missing, file);
         },
         [](const places&) { LogWrite(TLevel::Error, "Teste", "", "linha"); }, "não é um arquivo regular e foi recusado"},
        {"links where the next starts' schema temporaries go",
         [](const places& p) {
             const fs::path file = p.schemas / schema().file;
             long last = 0;
             std::ifstream("/proc/sys/kernel/ns_last_pid") >> last;
             for (long pid = last + 1; pid <= last + 100; ++pid)
                 for (int n = 0; n < 4; ++n)
                     link(p.existing, file.string() + ".tmp" + std::to_string(pid) + "_" + std::to_string(n));
             for (int n = 0; n < 4; ++n)
                 link(p.existing, p.schemas / ("." + file.filename().string() + "." + std::to_string(n) + ".tmp"));
         },
         [](const places& p) { runtime::save_resource_to_file(schema().resource, "XSD", p.schemas / schema().file); },
         nullptr},
        {"a link under an output's name",
         [](const places& p) { link(p.existing, p.program / "CTe" / "XML" / "CTe123-cte.xml"); },
         [](const places& p) { fiscal::save_xml_file(p.program / "CTe" / "XML" / "CTe123-cte.xml", "<CTe/>", true); },
         "não é um arquivo regular e foi recusado"},
        {"an output's folder replaced by a link to another folder",
         [](const places& p) {
             fs::remove(p.program / "CTe" / "XML");
             link(p.other, p.program / "CTe" / "XML");
         },
         [](const places& p) { fiscal::save_xml_file(p.program / "CTe" / "XML" / "CTe123-cte.xml", "<CTe/>", true); },
         "não pôde ser criada (parte do caminho não é uma pasta)"},
    };
    return c;
}

class PlantedLinks : public ProgramFolderTest {
protected:
    places make(const person& runner)
    {
        places p;
        p.share = folder / "share";
        p.program = p.share / "prog";
        p.log = p.program / "Log";
        p.schemas = p.program / "CTe" / "Schemas";
        for (const fs::path& f : {p.share, p.program, p.log, p.program / "CTe", p.schemas, p.program / "CTe" / "XML"})
            team_folder(f);
        p.vault = folder / (std::string("vault-") + runner.name);
        p.existing = p.vault / ".bashrc";
        p.missing = p.vault / "cron-x";
        p.other = p.vault / "outra";
        fs::create_directories(p.other);
        std::ofstream(p.existing) << "original\n";
        for (const fs::path& f : {p.vault, p.other, p.existing})
            EXPECT_EQ(::chown(f.c_str(), runner.user, runner.user == 0 ? 0 : team), 0);
        runtime::set_program_folder(p.program);
        return p;
    }
};

TEST_F(PlantedLinks, NoRunWritesThroughALinkAMemberPlanted)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    for (const planted_case& c : cases()) {
        for (const person& runner : runners) {
            SCOPED_TRACE(std::string(c.name) + ", run by " + runner.name);
            const places p = make(runner);
            ASSERT_EQ(test_support::as_user(mem.user, team, team, [&] {
                          c.plant(p);
                          return 0;
                      }),
                      0);
            const int outcome = test_support::as_user(runner.user, runner.user == 0 ? 0 : team, team, [&] {
                ::umask(022);
                runtime::set_clock([] { return tomorrow; });
                try {
                    c.run(p);
                    return c.refusal ? 1 : 0;
                } catch (const std::exception& e) {
                    std::cerr << e.what() << '\n';
                    return c.refusal && std::string(e.what()).find(c.refusal) != std::string::npos ? 0 : 2;
                }
            });
            EXPECT_EQ(outcome, 0) << (outcome == 1 ? "not refused" : "refused otherwise, or failed");
            EXPECT_EQ(bytes_of(p.existing), "original\n");
            EXPECT_FALSE(fs::exists(p.missing));
            EXPECT_TRUE(fs::is_empty(p.other));
            if (!c.refusal) {
                EXPECT_EQ(bytes_of(p.schemas / schema().file), runtime::find_resource(schema().resource, "XSD"));
            }
            fs::remove_all(p.share);
            fs::remove_all(p.vault);
        }
    }
}

}  // namespace

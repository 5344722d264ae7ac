// A member of the team that may write the program's folder plants names where the program will
// write its own files: links, dangling links, linked folders, pipes and devices at tomorrow's log,
// the "Log" folder, the library's logs, the schemas and their temporaries, the CT-e XML and its
// folder, the DACTE PDF, Email.log. Root, the service account and another operator then run the
// program's writes in a group folder and in one everyone may write: each ends with the program's
// own file at its name, what a planted name named stays as it was (or is not made), and the
// write goes on.
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <QString>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/logger.h"
#include "integration/uLogs.h"
#include "runtime/datetime.h"
#include "runtime/resources.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "templates/renderer.h"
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

// The shares a program folder lives in: the team's (setgid, the group may write) and one that
// everyone may write.
struct share_kind {
    const char* name;
    mode_t mode;
};
const share_kind shares[] = {{"a root:team 2775 folder", 02775}, {"a 0777 folder", 0777}};

void shared_folder(const fs::path& folder, mode_t mode)
{
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, team), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

// The share, the program's folder in it, with its Log and CTe/Schemas as a start made them, and
// the running user's own files a planted name may name: an existing one and one not yet made.
struct places {
    fs::path share, program, log, schemas, vault, existing, missing, other;
};

const TDateTime tomorrow = EncodeDateTime(2026, 12, 17, 9, 30, 0, 0);
const fiscal::schemas::schema_resource& schema() { return fiscal::schemas::cte()[0]; }

struct planted_case {
    const char* name;
    std::function<void(const places&)> plant;  // as the member (as root where only root could)
    std::function<void(const places&)> run;    // the program's write, as the runner
    std::function<fs::path(const places&)> own;  // where the program's own file stands after
    const char* bytes = nullptr;                // what it holds, where the case knows
    bool planted_by_root = false;
};

void link(const fs::path& to, const fs::path& at) { fs::create_symlink(to, at); }
void fifo(const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }
// The null device, which only root can make; given to the member.
void device(const fs::path& at)
{
    ASSERT_EQ(::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::lchown(at.c_str(), mem.user, team), 0);
}

fs::path log_of(const places& p, int task) { return logs::arquivo(p.log, task, tomorrow); }
void log_line(const places& p, int task) { logs::grava_linha(p.log, "Mensagem de erro: x", false, task); }
fs::path library_log() { return TLog::Instance().FileName(tomorrow); }
void library_line() { LogWrite(TLevel::Error, "Teste", "", "linha"); }
fs::path schema_file(const places& p) { return p.schemas / schema().file; }
void save_schema(const places& p) { runtime::save_resource_to_file(schema().resource, "XSD", schema_file(p)); }
fs::path xml(const places& p) { return p.program / "CTe" / "XML" / "CTe123-cte.xml"; }
void save_xml(const places& p) { fiscal::save_xml_file(xml(p), "<CTe/>", true); }
fs::path pdf(const places& p) { return p.program / "CTe" / "PDF" / "CTe123.pdf"; }
void save_pdf(const places& p) { templates::write_pdf({}, QString::fromStdString(pdf(p).string())); }
fs::path email_log(const places& p) { return p.program / "Email.log"; }
void email_line(const places& p) { runtime::append_text_file_1252(email_log(p), "18/12/2026 - falha\r\n"); }

const std::vector<planted_case>& cases()
{
    static const std::vector<planted_case> c = {
        {"a link under tomorrow's log name, to the runner's file",
         [](const places& p) { link(p.existing, log_of(p, 1)); }, [](const places& p) { log_line(p, 1); },
         [](const places& p) { return log_of(p, 1); }},
        {"a dangling link under tomorrow's log name",
         [](const places& p) { link(p.missing, log_of(p, 3)); },
         [](const places& p) {
             TStringList l;
             l.Add("Mensagem de erro: x");
             logs::grava_lista(p.log, "Versão: 3", l, true, 3);
         },
         [](const places& p) { return log_of(p, 3); }},
        {"a pipe under tomorrow's log name", [](const places& p) { fifo(log_of(p, 2)); },
         [](const places& p) { log_line(p, 2); }, [](const places& p) { return log_of(p, 2); }},
        {"a device under tomorrow's log name", [](const places& p) { device(log_of(p, 4)); },
         [](const places& p) { log_line(p, 4); }, [](const places& p) { return log_of(p, 4); }, nullptr, true},
        {"the Log folder replaced by a link to another folder",
         [](const places& p) {
             fs::remove(p.log);
             link(p.other, p.log);
         },
         [](const places& p) {
             runtime::make_program_folder(p.log);
             log_line(p, 2);
         },
         [](const places& p) { return log_of(p, 2); }},
        {"the library's logs folder a link to another folder", [](const places& p) { link(p.other, p.share / "logs"); },
         [](const places&) { library_line(); }, [](const places&) { return library_log(); }},
        {"a dangling link under the library's log name of tomorrow",
         [](const places& p) {
             // The folder as the member's own run of the program made it.
             runtime::make_program_folder(library_log().parent_path(), p.share);
             link(p.missing, library_log());
         },
         [](const places&) { library_line(); }, [](const places&) { return library_log(); }},
        {"links where the next starts' schema temporaries go",
         [](const places& p) {
             const fs::path file = schema_file(p);
             long last = 0;
             std::ifstream("/proc/sys/kernel/ns_last_pid") >> last;
             for (long pid = last + 1; pid <= last + 100; ++pid)
                 for (int n = 0; n < 4; ++n)
                     link(p.existing, file.string() + ".tmp" + std::to_string(pid) + "_" + std::to_string(n));
             for (int n = 0; n < 4; ++n)
                 link(p.existing, p.schemas / ("." + file.filename().string() + "." + std::to_string(n) + ".tmp"));
         },
         save_schema, schema_file},
        {"a link under a schema's own name", [](const places& p) { link(p.existing, schema_file(p)); }, save_schema,
         schema_file},
        {"a pipe under a schema's own name", [](const places& p) { fifo(schema_file(p)); }, save_schema, schema_file},
        {"a link under the CT-e XML's name", [](const places& p) { link(p.existing, xml(p)); }, save_xml, xml,
         "<CTe/>"},
        {"the CT-e XML's folder replaced by a link to another folder",
         [](const places& p) {
             fs::remove(xml(p).parent_path());
             link(p.other, xml(p).parent_path());
         },
         save_xml, xml, "<CTe/>"},
        {"a link under the DACTE PDF's name",
         [](const places& p) {
             runtime::make_program_folder(pdf(p).parent_path());
             link(p.existing, pdf(p));
         },
         save_pdf, pdf},
        {"a link under Email.log", [](const places& p) { link(p.existing, email_log(p)); }, email_line, email_log,
         "18/12/2026 - falha\r\n"},
        {"a pipe under Email.log", [](const places& p) { fifo(email_log(p)); }, email_line, email_log,
         "18/12/2026 - falha\r\n"},
    };
    return c;
}

class PlantedLinks : public ProgramFolderTest {
protected:
    places make(const person& runner, mode_t mode)
    {
        places p;
        p.share = folder / "share";
        p.program = p.share / "prog";
        p.log = p.program / "Log";
        p.schemas = p.program / "CTe" / "Schemas";
        for (const fs::path& f : {p.share, p.program, p.log, p.program / "CTe", p.schemas, p.program / "CTe" / "XML"})
            shared_folder(f, mode);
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

TEST_F(PlantedLinks, EveryPlantedNameGivesWayToTheProgramsOwnFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    for (const share_kind& share : shares)
        for (const planted_case& c : cases()) {
            for (const person& runner : runners) {
                SCOPED_TRACE(std::string(c.name) + " in " + share.name + ", run by " + runner.name);
                const places p = make(runner, share.mode);
                if (c.planted_by_root)
                    c.plant(p);
                else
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
                        return 0;
                    } catch (const std::exception& e) {
                        std::cerr << e.what() << '\n';
                        return 1;
                    }
                });
                EXPECT_EQ(outcome, 0) << "refused, or failed";
                EXPECT_EQ(bytes_of(p.existing), "original\n");
                EXPECT_FALSE(fs::exists(p.missing));
                EXPECT_TRUE(fs::is_empty(p.other));
                const fs::path own = c.own(p);
                struct stat st{};
                ASSERT_EQ(::lstat(own.c_str(), &st), 0) << own;
                EXPECT_TRUE(S_ISREG(st.st_mode)) << own;
                EXPECT_EQ(st.st_uid, runner.user) << own;
                if (c.bytes) {
                    EXPECT_EQ(bytes_of(own), c.bytes);
                }
                if (own == schema_file(p)) {
                    EXPECT_EQ(bytes_of(own), runtime::find_resource(schema().resource, "XSD"));
                }
                fs::remove_all(p.share);
                fs::remove_all(p.vault);
            }
        }
}

}  // namespace

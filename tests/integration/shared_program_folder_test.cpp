// Operators who share no group start the program from one program folder, one after the other
// in both orders: what the first one's start and logs made, the second may write. A 0777
// program folder gives what is made in it to everyone; a 0755 one with a Log an administrator
// made root:ops 2775 gives the Log's files to ops. Under any umask the bits are 0666 less the
// umask, plus the write bits the folder lets its group or everyone have, and a sticky base keeps
// its sticky bit below.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/logger.h"
#include "integration/uLogs.h"
#include "runtime/files.h"
#include "runtime/resources.h"
#include "runtime/text.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/other_process.h"
#include "transport/fiscal/schema.h"
#include "transport/uInstalaSchemas.h"

namespace {

namespace fs = std::filesystem;
namespace logs = integration::logs;

struct operador {
    const char* name;
    uid_t user;  // its own group has the same number
};
const operador ana{"ana", 5321}, bia{"bia", 5322};
const gid_t ops = 6100;

std::string bytes_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t bits(const fs::path& p)
{
    struct stat st{};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Runs Body as the operator (in ops too where In_ops) under Mask: 0, or 1 with the failure told.
int as(const operador& o, bool in_ops, mode_t mask, const std::function<void()>& body)
{
    return test_support::as_user(o.user, o.user, in_ops ? ops : o.user, [&] {
        ::umask(mask);
        try {
            body();
            return 0;
        } catch (const std::exception& e) {
            std::cerr << o.name << ": " << e.what() << '\n';
            return 1;
        }
    });
}

struct deployment {
    const char* name;
    mode_t program;  // the program folder's bits, root's
    bool admin_log;  // a Log an administrator made root:ops 2775
    mode_t file_extra, folder_extra;  // bits what is made there has besides 0666 / 0777 less the umask
};

class SharedProgramFolder : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
};

}  // namespace

TEST_F(SharedProgramFolder, OperatorsWhoShareNoGroupEachWriteWhatTheOtherMade)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the operators";
    const deployment deployments[] = {
        {"a 0777 program folder", 0777, false, S_IWGRP | S_IWOTH, S_IRWXG | S_IRWXO},
        {"a 0755 program folder and an administrator's root:ops 2775 Log", 0755, true, S_IWGRP, 0},
    };
    const mode_t masks[] = {022, 027, 002};
    for (const deployment& d : deployments)
        for (const mode_t mask : masks)
            for (const bool ana_first : {true, false}) {
                SCOPED_TRACE(std::string(d.name) + ", umask 0" + std::to_string(mask / 8) + std::to_string(mask % 8) +
                             (ana_first ? ", ana first" : ", bia first"));
                const fs::path share = folder / "share", program = share / "prog", log = program / "Log";
                fs::create_directories(program);
                ASSERT_EQ(::chmod(share.c_str(), d.program), 0);
                ASSERT_EQ(::chmod(program.c_str(), d.program), 0);
                if (d.admin_log) {
                    fs::create_directory(log);
                    ASSERT_EQ(::chown(log.c_str(), 0, ops), 0);
                    ASSERT_EQ(::chmod(log.c_str(), 02775), 0);
                }
                runtime::set_program_folder(program);
                const TDateTime dia = EncodeDateTime(2026, 12, 18, 9, 0, 0, 0);
                // The start and a cycle's writes: Log, the schemas, the four task logs, Email.log
                // and the library's log beside the program's folder, where the operator may.
                const auto start_and_cycle = [&](const operador& o) {
                    return as(o, d.admin_log, mask, [&] {
                        runtime::set_clock([dia] { return dia; });
                        runtime::make_program_folder(log);
                        if (!d.admin_log) GravaSchemas(program / "CTe" / "Schemas", fiscal::schemas::cte());
                        for (int tarefa = 1; tarefa <= 4; ++tarefa)
                            logs::grava_linha(log, std::string("linha de ") + o.name, false, tarefa);
                        if (!d.admin_log) {
                            runtime::append_text_file_1252(program / "Email.log", std::string(o.name) + "\r\n");
                            LogWrite(TLevel::Error, "Teste", "", std::string("linha de ") + o.name);
                        }
                    });
                };
                const operador& first = ana_first ? ana : bia;
                const operador& second = ana_first ? bia : ana;
                EXPECT_EQ(start_and_cycle(first), 0);
                EXPECT_EQ(start_and_cycle(second), 0);
                for (int tarefa = 1; tarefa <= 4; ++tarefa) {
                    const fs::path f = logs::arquivo(log, tarefa, dia);
                    const std::string text = bytes_of(f);
                    EXPECT_NE(text.find("linha de ana"), std::string::npos) << f;
                    EXPECT_NE(text.find("linha de bia"), std::string::npos) << f;
                    EXPECT_EQ(bits(f), (0666 & ~mask) | d.file_extra) << f;
                    if (d.admin_log) {
                        struct stat st{};
                        ::stat(f.c_str(), &st);
                        EXPECT_EQ(st.st_gid, ops) << f;
                    }
                }
                if (!d.admin_log) {
                    EXPECT_EQ(bits(log), (0777 & ~mask) | d.folder_extra);
                    for (const fs::path& f : {program / "CTe", program / "CTe" / "Schemas"})
                        EXPECT_EQ(bits(f), (0777 & ~mask) | d.folder_extra) << f;
                    const fs::path schema = program / "CTe" / "Schemas" / fiscal::schemas::cte()[0].file;
                    EXPECT_EQ(bits(schema), (0666 & ~mask) | d.file_extra);
                    EXPECT_EQ(bytes_of(program / "Email.log"), std::string(first.name) + "\r\n" + second.name + "\r\n");
                }
                runtime::set_program_folder(folder);
                fs::remove_all(share);
            }
}

TEST_F(SharedProgramFolder, AnEarlierVersionsFoldersAreSharedAtTheirOwnersNextStart)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the operators";
    // As an earlier version left a 0777 program folder: ana's CTe and CTe/Schemas 2775 in her
    // own group, an earlier schema 0664 in them.
    const fs::path program = folder / "prog", schemas = program / "CTe" / "Schemas";
    const fs::path schema = schemas / fiscal::schemas::cte()[0].file;
    fs::create_directories(schemas);
    ASSERT_EQ(::chmod(program.c_str(), 0777), 0);
    for (const fs::path& f : {program / "CTe", schemas}) {
        ASSERT_EQ(::chown(f.c_str(), ana.user, ana.user), 0);
        ASSERT_EQ(::chmod(f.c_str(), 02775), 0);
    }
    std::ofstream(schema) << "<xs:schema/>";
    ASSERT_EQ(::chown(schema.c_str(), ana.user, ana.user), 0);
    ASSERT_EQ(::chmod(schema.c_str(), 0664), 0);
    runtime::set_program_folder(program);
    const auto start = [&](const operador& o, std::string* said) {
        return test_support::as_user(o.user, o.user, o.user, [&] {
            try {
                GravaSchemas(schemas, fiscal::schemas::cte());
                return 0;
            } catch (const std::exception& e) {
                std::cerr << e.what() << '\n';
                // In Portuguese, naming the user, the folder and whose it is.
                const std::string text = e.what();
                return text.rfind("O schema", 0) == 0 && text.find("\"" + std::to_string(bia.user) + "\"") != std::string::npos &&
                               text.find("\"" + schemas.string() + "\" (do usuário \"" + std::to_string(ana.user)) !=
                                   std::string::npos &&
                               text.find("Cannot") == std::string::npos
                           ? 2
                           : 1;
            }
        });
    };
    // Bia before ana has run the new version: said, in words that name who and where.
    EXPECT_EQ(start(bia, nullptr), 2);
    EXPECT_EQ(bytes_of(schema), "<xs:schema/>");
    // Ana's start shares her folders; bia's start then writes the schemas.
    EXPECT_EQ(start(ana, nullptr), 0);
    EXPECT_EQ(bits(schemas) & 0777, 0777u);
    EXPECT_EQ(start(bia, nullptr), 0);
    EXPECT_EQ(bytes_of(schema), runtime::find_resource(fiscal::schemas::cte()[0].resource, "XSD"));
}

TEST_F(SharedProgramFolder, FoldersMadeInAStickyBaseKeepItsStickyAndGroupBits)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the operators";
    const fs::path program = folder / "prog";
    fs::create_directories(program);
    ASSERT_EQ(::chown(program.c_str(), 0, ops), 0);
    ASSERT_EQ(::chmod(program.c_str(), 03775), 0);
    runtime::set_program_folder(program);
    EXPECT_EQ(as(ana, true, 022, [&] { runtime::make_program_folder(program / "CTe" / "Schemas"); }), 0);
    for (const fs::path& f : {program / "CTe", program / "CTe" / "Schemas"}) {
        EXPECT_EQ(bits(f), 03775u) << f;
        struct stat st{};
        ::stat(f.c_str(), &st);
        EXPECT_EQ(st.st_gid, ops) << f;
    }
}

TEST_F(SharedProgramFolder, AGroupThatCannotBeGivenIsSaidOnceWithTheUserAndTheFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the operators";
    // Ana's Log, ops' to write, not setgid: ana is not in ops and cannot give her files its group.
    const fs::path log = folder / "Log";
    fs::create_directory(log);
    ASSERT_EQ(::chown(log.c_str(), ana.user, ops), 0);
    ASSERT_EQ(::chmod(log.c_str(), 0775), 0);
    const int said = test_support::as_user(ana.user, ana.user, ana.user, [&] {
        int times = 0;
        for (int n = 0; n < 3; ++n) {
            try {
                runtime::append_text_file_1252(log / "x.log", "linha\r\n");
            } catch (const std::exception& e) {
                const std::string text = e.what();
                if (text.find("\"" + std::to_string(ana.user) + "\"") == std::string::npos ||
                    text.find("\"" + log.string() + "\"") == std::string::npos)
                    return 99;
                ++times;
            }
        }
        return times;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(bytes_of(log / "x.log"), "linha\r\nlinha\r\nlinha\r\n");
}

TEST_F(SharedProgramFolder, AnOutsidersOwnFileInAStickyFolderIsNeverAddedTo)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the operators";
    // An outsider's own file, for the outsider alone to write, where the program keeps an
    // appended file of its own, in a sticky folder everyone may write: root replaces it; an
    // operator, who may not remove it, writes nothing into it.
    const fs::path share = folder / "share", file = share / "AcessosFormulario.txt";
    fs::create_directory(share);
    ASSERT_EQ(::chmod(share.c_str(), 01777), 0);
    const auto plant = [&] {
        ASSERT_EQ(test_support::as_user(5331, 5331, 5331, [&] {
                      std::ofstream(file) << "do outro\n";
                      return ::chmod(file.c_str(), 0644);
                  }),
                  0);
    };
    plant();
    ASSERT_EQ(bits(file), 0644u);
    EXPECT_NE(as(ana, false, 022, [&] { runtime::append_text_file_1252(file, "{}\r\n"); }), 0);
    EXPECT_EQ(bytes_of(file), "do outro\n");
    // Not the outsider's to be read as the program's either.
    EXPECT_EQ(as(ana, false, 022, [&] {
                  if (!runtime::read_program_file(file, 100).empty()) throw std::runtime_error("read");
              }),
              0);
    runtime::append_text_file_1252(file, "{}\r\n");
    EXPECT_EQ(bytes_of(file), "{}\r\n");
    struct stat st{};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(SharedProgramFolder, AKilledWritersNewFileGoesAtTheNextWriteAndNoOneElses)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the operators";
    const fs::path schemas = folder / "Schemas";
    fs::create_directory(schemas);
    ASSERT_EQ(::chmod(schemas.c_str(), 0777), 0);
    const auto left = [&](const char* hex) { return schemas / (std::string(".x.xsd.") + hex + ".tmp"); };
    const fs::path dead = left("0123456789abcdef01234567"), held = left("89abcdef0123456789abcdef"),
                   others = left("fedcba9876543210fedcba98");
    // Ana's writer killed mid-write, one of ana's still writing (held), and bia's.
    for (const auto& [f, o] : {std::pair{dead, ana}, std::pair{held, ana}, std::pair{others, bia}}) {
        runtime::write_file_bytes(f, "meio");
        ASSERT_EQ(::chown(f.c_str(), o.user, o.user), 0);
    }
    const int hold = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    ASSERT_EQ(::flock(hold, LOCK_EX), 0);
    EXPECT_EQ(as(ana, false, 022, [&] { runtime::write_program_file(schemas / "x.xsd", "<xs:schema/>", false, folder); }),
              0);
    ::close(hold);
    EXPECT_EQ(bytes_of(schemas / "x.xsd"), "<xs:schema/>");
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(others));
}

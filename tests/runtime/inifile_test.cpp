#include "runtime/inifile.h"

#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniFile : public ::testing::Test {
protected:
    IniFile()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ini_test.XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        file = dir / "Varnel.ini";
    }
    ~IniFile() override { std::filesystem::remove_all(dir); }

    void put(const std::string& bytes) { runtime::write_file_bytes(file, bytes); }
    std::string bytes() const { return runtime::read_file_bytes(file); }

    std::filesystem::path dir, file;
};

}  // namespace

TEST_F(IniFile, MissingFileGivesTheDefaults)
{
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "k", "padr\xC3\xA3o"), "padr\xC3\xA3o");
    EXPECT_EQ(ini.ReadInteger("S", "k", 42), 42);
    EXPECT_TRUE(ini.ReadBool("S", "k", true));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(IniFile, NamesIgnoreCaseAndValuesAreTrimmed)
{
    put("; comment=1\r\n[Torvik_Integracao_WMS]\r\n  AliasTorvik =  erp  \r\nvazio=\r\n"
        "aspas=\"  com brancos  \"\r\nsimples='x'\r\nmeia=\"x\r\n[Outra]\r\nAliasTorvik=outra\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("torvik_integracao_wms", "ALIASTORVIK", "d"), "erp");
    EXPECT_EQ(ini.ReadString("Outra", "aliastorvik", "d"), "outra");
    EXPECT_EQ(ini.ReadString("Torvik_Integracao_WMS", "vazio", "d"), "");  // present: not the default
    EXPECT_EQ(ini.ReadString("Torvik_Integracao_WMS", "aspas", ""), "  com brancos  ");
    EXPECT_EQ(ini.ReadString("Torvik_Integracao_WMS", "simples", ""), "x");
    EXPECT_EQ(ini.ReadString("Torvik_Integracao_WMS", "meia", ""), "\"x");
    EXPECT_EQ(ini.ReadString("Torvik_Integracao_WMS", "comment", "d"), "d");  // other section
    EXPECT_EQ(ini.ReadString("Nenhuma", "AliasTorvik", "d "), "d");  // default loses trailing blanks
}

TEST_F(IniFile, LfOnlyFilesAreReadToo)
{
    put("[A]\nx=1\n[B]\ny=2");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
    EXPECT_EQ(ini.ReadString("A", "y", "none"), "none");
}

TEST_F(IniFile, ReadIntegerAndReadBool)
{
    put("[S]\nd= 12 \nh=0x1A\nneg=-7\nbad=12a\nempty=\nzero=0\none=1\nminus=-1\nword=True\n"
        "big=99999999999\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("S", "d", 0), 12);
    EXPECT_EQ(ini.ReadInteger("S", "h", 0), 26);
    EXPECT_EQ(ini.ReadInteger("S", "neg", 0), -7);
    EXPECT_EQ(ini.ReadInteger("S", "bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "empty", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "big", 5), 5);
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "one", false));
    EXPECT_TRUE(ini.ReadBool("S", "minus", false));
    EXPECT_TRUE(ini.ReadBool("S", "d", false));
    EXPECT_FALSE(ini.ReadBool("S", "word", false));  // not an integer: the default
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_FALSE(ini.ReadBool("S", "empty", false));
}

TEST_F(IniFile, WriteCreatesAWindows1252CrLfFileAndAccentsComeBack)
{
    TIniFile ini(file);
    ini.WriteString("Email_Torvik_Integracao_WMS", "Host", "s\xC3\xA3o.jos\xC3\xA9");  // são.josé
    ini.WriteInteger("Email_Torvik_Integracao_WMS", "Porta", 0);
    ini.WriteBool("Flags", "Ativo", true);
    EXPECT_EQ(bytes(), "[Email_Torvik_Integracao_WMS]\r\nHost=s\xE3o.jos\xE9\r\nPorta=0\r\n"
                       "[Flags]\r\nAtivo=1\r\n");
    EXPECT_EQ(TIniFile(file).ReadString("EMAIL_TORVIK_INTEGRACAO_WMS", "host", ""),
              "s\xC3\xA3o.jos\xC3\xA9");
    EXPECT_TRUE(ini.ReadBool("Flags", "Ativo", false));
}

TEST_F(IniFile, WriteKeepsTheRestOfTheFile)
{
    put("; settings\r\n[A]\r\nx = 1\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    TIniFile ini(file);
    ini.WriteString("a", "X", "10");   // in place, keeping the key as the file spells it
    ini.WriteString("A", "novo", "n"); // after the section's last line, before the blank line
    ini.WriteString("b", "w", "");     // an empty value is written, not a deletion
    ini.WriteString("C", "c", "c");    // a new section at the end
    EXPECT_EQ(bytes(), "; settings\r\n[A]\r\nx=10\r\n; about y\r\ny=2\r\nnovo=n\r\n\r\n"
                       "[B]\r\nz=3\r\nw=\r\n[C]\r\nc=c\r\n");
    EXPECT_EQ(ini.ReadString("B", "w", "d"), "");
}

TEST_F(IniFile, EverySectionHeaderEndsTheSectionBefore)
{
    put("[A]\r\n[B]\r\nk=b\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
    ini.WriteString("A", "k", "a");
    EXPECT_EQ(bytes(), "[A]\r\nk=a\r\n[B]\r\nk=b\r\n");
}

TEST_F(IniFile, ABareNameLivesInTheProgramFolder)
{
    runtime::set_program_folder(dir);
    TIniFile ini("NFeConfig.ini");
    EXPECT_EQ(ini.FileName(), dir / "NFeConfig.ini");
    ini.WriteString("PROXY", "UtilizaProxy", "1");
    EXPECT_TRUE(std::filesystem::exists(dir / "NFeConfig.ini"));
    runtime::set_program_folder({});
}

TEST_F(IniFile, WriteFailureSaysWhichFile)
{
    TIniFile ini(dir / "missing" / "x.ini");
    try {
        ini.WriteString("S", "k", "v");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string x = (dir / "missing" / "x.ini").string();
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + x + ". Cannot open file \"" + x +
                                             "\". The system cannot find the file specified");
    }
}

// A disk that fills during a save leaves the earlier settings whole, and the error names the
// file and the cause. The new file would not fit where the earlier one and the free space are.
TEST_F(IniFile, AFullDiskLeavesTheEarlierSettingsWhole)
{
    const test_support::small_tmpfs mount(dir / "cheio", "size=64k");
    if (!mount.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << mount.error() << "): the full disk is not tried";
    const auto ini_file = dir / "cheio" / "Varnel.ini";
    const std::string earlier = "[Conexao]\r\nAlias=erp\r\nSenha=" + std::string(20000, 'c') + "\r\n";
    runtime::write_file_bytes(ini_file, earlier);
    {
        const int fd = ::open((dir / "cheio" / "enchimento").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    TIniFile ini(ini_file);
    try {
        ini.WriteString("Conexao", "Minutos", std::string(16000, '5'));
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini_file.string() + ". Cannot write file \"" +
                                             ini_file.string() + "\". " + std::strerror(ENOSPC));
    }
    EXPECT_TRUE(runtime::read_file_bytes(ini_file) == earlier) << runtime::read_file_bytes(ini_file).size() << " bytes";
    EXPECT_EQ(test_support::names_in(dir / "cheio"), (std::vector<std::string>{"Varnel.ini", "enchimento"}));
}

// A process killed while it saves leaves the earlier settings or the new ones, never a cut or
// empty file: killed in the middle of writing the file, and killed at whatever moment while it
// saves again and again.
TEST_F(IniFile, AKillDuringASaveLeavesTheEarlierOrTheNewFile)
{
    const auto whole = [](const std::string& value) { return "[Conexao]\r\nAlias=erp\r\nSenha=" + value + "\r\n"; };
    const std::string a(300000, 'a'), b(200000, 'b');
    TIniFile(file).WriteString("Conexao", "Alias", "erp");
    TIniFile(file).WriteString("Conexao", "Senha", "antiga");
    {
        test_support::paused_save writing([&] { TIniFile(file).WriteString("Conexao", "Senha", a); });
        ASSERT_TRUE(writing.paused());
        writing.kill();
    }
    std::string earlier = bytes();
    EXPECT_TRUE(earlier == whole("antiga")) << earlier.size() << " bytes";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const pid_t saver = ::fork();
        if (saver == 0) {
            TIniFile ini(file);
            for (int i = 0;; ++i) ini.WriteString("Conexao", "Senha", i % 2 ? a : b);
        }
        ASSERT_GT(saver, 0);
        ::usleep(static_cast<useconds_t>(1000 + round * 1000));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        const std::string now = bytes();
        ASSERT_TRUE(now == earlier || now == whole(a) || now == whole(b)) << now.size() << " bytes";
        earlier = now;
    }
    // The next save removes what the killed ones left.
    TIniFile(file).WriteString("Conexao", "Alias", "erp");
    EXPECT_EQ(test_support::names_in(dir), std::vector<std::string>{"Varnel.ini"});
}

// Several keys in one save leave the file byte for byte as a save per key does, whatever the
// file held and whatever the values hold (a line break, a letter Windows-1252 lacks).
TEST_F(IniFile, KeysSavedTogetherLeaveWhatASavePerKeyLeaves)
{
    const std::vector<TIniFile::Entry> keys = {
        {"A", "x", "10"},
        {"B", "novo", "n"},
        {"a", "y", "linha\r\nz=injetada"},
        {"A", "z", "segunda"},  // the line the break made, as a save per key finds it
        {"B", "z", "depois"},
        {"C", "c", "\xE2\x82\xAC \xE2\x80\xA2 \xE4\xB8\xAD"},  // € • and one 1252 lacks
        {"c", "C", ""},
        {"Nova", "k", "fim"},
    };
    const char* files[] = {
        nullptr,  // no file yet
        "",
        "; settings\r\n[A]\r\n x = 1\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\n",
        "[b]\nz=1\nz=2\n[A]\n[C]\r\nc=velho\r\n\xE9=\xE9",
    };
    for (const char* earlier : files) {
        SCOPED_TRACE(earlier ? earlier : "(none)");
        const auto other = dir / "per_key.ini";
        std::filesystem::remove(file);
        std::filesystem::remove(other);
        if (earlier) {
            put(earlier);
            runtime::write_file_bytes(other, earlier);
        }
        TIniFile per_key(other);
        for (const auto& k : keys)
            per_key.WriteString(k.section, k.key, k.value);
        TIniFile(file).WriteStrings(keys);
        EXPECT_EQ(bytes(), runtime::read_file_bytes(other));
    }
}

// One save for them all: where it fails none of the keys is in the file, and the error names it.
TEST_F(IniFile, KeysSavedTogetherAreAllSavedOrNone)
{
    const std::string earlier = "[Conexao]\r\nServidor=antigo\r\nSenha=antiga\r\n";
    put(earlier);
    const std::vector<TIniFile::Entry> keys = {{"Conexao", "Servidor", "novo"},
                                               {"Conexao", "Senha", std::string(8000, 'n')}};
    {
        // A kill part-way through the save.
        test_support::paused_save writing([&] { TIniFile(file).WriteStrings(keys); });
        ASSERT_TRUE(writing.paused());
        writing.kill();
    }
    EXPECT_EQ(bytes(), earlier);
    TIniFile(file).WriteStrings({});
    EXPECT_EQ(bytes(), earlier) << "nothing to save writes nothing";
    TIniFile(file).WriteStrings(keys);
    EXPECT_EQ(bytes(), "[Conexao]\r\nServidor=novo\r\nSenha=" + std::string(8000, 'n') + "\r\n");
    EXPECT_EQ(test_support::names_in(dir), std::vector<std::string>{"Varnel.ini"});
}

// Settings hold passwords: a file the program makes is no other user's to read, under any umask;
// one that is there keeps its bits.
TEST_F(IniFile, ASettingsFileItMakesIsNotForOtherUsers)
{
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        std::filesystem::remove(file);
        const mode_t earlier = ::umask(mask);
        TIniFile(file).WriteString("Integracao", "senhaTorvik", "cifrada");
        ::umask(earlier);
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0007, 0u);
        EXPECT_EQ(st.st_mode & 0660, 0660 & ~mask);
        if (::geteuid() == 0) {
            ::chmod(dir.c_str(), 0755);
            EXPECT_EQ(test_support::as_nobody(65534, 65534, [&] {
                          return ::open(file.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1;
                      }),
                      0);
        }
    }
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    TIniFile(file).WriteString("Integracao", "usuarioTorvik", "integrador");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

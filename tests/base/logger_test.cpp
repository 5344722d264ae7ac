/*
 * Checks the line logger through real files: the fixture puts the program folder inside a
 * temporary directory and gives the logger a clock the tests can move, and the tests write lines,
 * then read the day's file back and compare it. TLog is one instance shared by the whole process,
 * so mask, level set and UTC switch outlive a test unless they are put back, which the fixture's
 * destructor does. The cases run from path and mask through text splitting, level filtering and
 * day change to a failed open and parallel writers.
 */
#include "base/logger.h"

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/process.h"
#include "runtime/program.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

class Logger : public ::testing::Test {
protected:
    Logger()
    {
        fs::create_directories(programa);
        runtime::set_program_folder(programa);
        // The lambda reads agora at call time, so a test moves the clock by assigning that member.
        // It also holds this, which is why the destructor takes the clock away again.
        runtime::set_clock([this] { return agora; });
    }
    ~Logger() override
    {
        auto& log = TLog::Instance();
        log.LogLevels(TLevels::All());
        log.UseUTC(false);
        log.LineMask("<ICON> <TIME> | <VERSION> | (<THREAD>) <SENDER>: <INDENT><TEXT>");
        runtime::set_program_folder({});
        runtime::reset_clock();
    }
    // The logs folder is a sibling of the program folder bin, and 5 March 2024 gives a name ending
    // in -2024-03-05.log.
    fs::path arquivo(TDateTime dia) const
    {
        return pasta / "logs" / nome / (nome + "-" + FormatDateTime("yyyy-mm-dd", dia) + ".log");
    }
    std::vector<std::string> linhas(TDateTime dia) const
    {
        TStringList l;
        l.Text(runtime::read_text_file_1252(arquivo(dia)));
        std::vector<std::string> r;
        for (int i = 0; i < l.Count(); ++i)
            r.push_back(l[i]);
        return r;
    }
    // The kernel thread id is padded to six digits, so 4321 reads 004321; a longer id is not cut.
    static std::string thread_atual()
    {
        char b[16];
        std::snprintf(b, sizeof b, "%06d", static_cast<int>(::gettid()));
        return b;
    }

    // Members are initialised in this order, and pasta and then programa build on tmp, so tmp has
    // to stay first.
    QTemporaryDir tmp;
    fs::path pasta = fs::path(tmp.path().toStdString());
    fs::path programa = pasta / "bin";
    std::string nome = runtime::program_name();
    TDateTime agora = EncodeDateTime(2024, 3, 5, 9, 7, 3, 45);
};

}  // namespace

TEST_F(Logger, FileLiesInLogsBesideTheProgramFolderByProductAndDay)
{
    EXPECT_EQ(TLog::Instance().FileName(agora), arquivo(agora).string());
    EXPECT_TRUE(fs::path(TLog::Instance().FileName(agora)).is_absolute());
    EXPECT_EQ(TLog::Instance().FileName(agora).find(".."), std::string::npos);
}

TEST_F(Logger, LinesFollowTheDefaultMask)
{
    // Class and method are joined by a dot; with an empty method or an empty sender the dot goes
    // too.
    LogError(TLogSender::Classe("uAlertas", "TAlertaHelper"), "Dispara", "Falhou o envio");
    LogWrite(TLevel::Success, "Integração", "", "Pronto");
    LogDebug("", "SóMétodo", "x");
    const std::string v = runtime::file_version_text();
    const std::string t = thread_atual();
    EXPECT_EQ(linhas(agora),
              (std::vector<std::string>{
                  "(x) 09:07:03.045 | " + v + " | (" + t + ") uAlertas.TAlertaHelper.Dispara: Falhou o envio",
                  "{s} 09:07:03.045 | " + v + " | (" + t + ") Integração: Pronto",
                  "( ) 09:07:03.045 | " + v + " | (" + t + ") SóMétodo: x",
              }));
    // The file is Windows-1252 with CR LF.
    const std::string bytes = runtime::read_file_bytes(arquivo(agora));
    // 0xE7 and 0xE3 are ç and ã as single bytes; UTF-8 would need two for each.
    EXPECT_NE(bytes.find("Integra\xE7\xE3o: Pronto\r\n"), std::string::npos);
}

TEST_F(Logger, PlaceholdersIgnoreCaseAndTextIsNeverScannedAgain)
{
    TLog::Instance().LineMask("[<level>] <Icon> <INDENT><text> <version>");
    // One space from the mask plus an indent of 2 gives the three blanks before the text.
    LogWrite(TLevel::Warning, "S", "m", "diz <VERSION> e <TEXT>", 2);
    EXPECT_EQ(linhas(agora),
              std::vector<std::string>{"[Aviso  ] (!)   diz <VERSION> e <TEXT> " + runtime::file_version_text()});
}

TEST_F(Logger, TextSplitsAtLineBreaksAndBackslashN)
{
    TLog::Instance().LineMask("<ICON><INDENT><TEXT>|");
    LogWrite(TLevel::Hint, "S", "", "um\\ndois\\Ntres\r\nquatro\rcinco\n");
    // This indent value yields a three-space indent and one blank line before and after the text;
    // the blank lines still go through the mask.
    LogWrite(TLevel::Hint, "S", "", "texto", 0x30003);
    EXPECT_EQ(linhas(agora), (std::vector<std::string>{"(i)um|", "(i)dois|", "(i)tres|", "(i)quatro|",
                                                       "(i)cinco|", "(i)   |", "(i)   texto|", "(i)   |"}));
}

TEST_F(Logger, LevelsOutsideTheSetWriteNothing)
{
    TLevels niveis = TLevels::All();
    niveis.Exclude(TLevel::Debug);
    TLog::Instance().LogLevels(niveis);
    LogDebug("S", "m", "oculto");
    LogDebugFmt("S", "m", "%d", {1});
    // A level with no table entry is dropped like an excluded one, and the file is not even
    // created, so filtering comes before the open.
    LogWrite(static_cast<TLevel>(9), "S", "m", "fora da tabela");
    EXPECT_FALSE(fs::exists(arquivo(agora)));
    LogErrorFmt("S", "m", "Erro %d em %s: %.2f", {42, "tab_alerta", 1.5});
    const auto l = linhas(agora);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].find(": Erro 42 em tab_alerta: 1,50"), std::string::npos) << l[0];
}

TEST_F(Logger, EmptyTextCreatesTheFileWithoutLines)
{
    LogWrite(TLevel::Hint, "S", "m", "");
    ASSERT_TRUE(fs::exists(arquivo(agora)));
    EXPECT_EQ(fs::file_size(arquivo(agora)), 0u);
}

TEST_F(Logger, UtcStampsAndHeaderOnANewFile)
{
    setenv("TZ", "<-03>3", 1);  // three hours behind UTC, no summer time
    tzset();
    auto& log = TLog::Instance();
    log.UseUTC(true);
    log.LineMask("<TIME> <TEXT>");
    agora = EncodeDateTime(2024, 3, 5, 22, 30, 0, 0);  // 01:30 UTC next day
    LogWrite(TLevel::Hint, "S", "m", "primeira");
    // The second write finds the file already there, so the header appears once.
    LogWrite(TLevel::Hint, "S", "m", "segunda");
    unsetenv("TZ");
    tzset();
    const TDateTime dia_utc = EncodeDate(2024, 3, 6);
    EXPECT_EQ(runtime::read_text_file_1252(arquivo(dia_utc)),
              "Arquivo de log de 06/03/2024. Essa data e os horários descritos em cada linha estão "
              "expressos de acordo com o tempo universal coordenado (UTC).\r\n\r\n"
              "01:30:00.000 primeira\r\n01:30:00.000 segunda\r\n");
}

TEST_F(Logger, TheFirstWriteAfterMidnightStartsTheNextDay)
{
    TLog::Instance().LineMask("<TEXT>");
    agora = EncodeDateTime(2024, 3, 5, 23, 59, 59, 999);
    LogWrite(TLevel::Hint, "S", "m", "antes");
    agora = EncodeDateTime(2024, 3, 6, 0, 0, 0, 0);
    LogWrite(TLevel::Hint, "S", "m", "depois");
    EXPECT_EQ(linhas(EncodeDate(2024, 3, 5)), std::vector<std::string>{"antes"});
    EXPECT_EQ(linhas(EncodeDate(2024, 3, 6)), std::vector<std::string>{"depois"});
}

TEST_F(Logger, AnUnwritableFileRaisesAndReleasesTheLock)
{
    fs::create_directories(arquivo(agora));  // a folder where the file should be
    EXPECT_THROW(LogWrite(TLevel::Hint, "S", "m", "x"), std::exception);
    fs::remove(arquivo(agora));
    // The empty folder is gone, so the path is free again; a lock still held after the throw would
    // hang this second write.
    EXPECT_NO_THROW(LogWrite(TLevel::Hint, "S", "m", "x"));
}

TEST_F(Logger, ConcurrentWritersNeverShareALine)
{
    constexpr int threads = 8, por_thread = 200;
    TLog::Instance().LineMask("(<THREAD>) <TEXT>");
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
        ts.emplace_back([t] {
            for (int i = 0; i < por_thread; ++i)
                LogWrite(TLevel::Hint, "S", "m",
                         "t" + std::to_string(t) + " n" + std::to_string(i) + " " + std::string(300, 'a' + t));
        });
    for (auto& t : ts)
        t.join();
    const auto l = linhas(agora);
    ASSERT_EQ(l.size(), static_cast<std::size_t>(threads * por_thread));
    // One letter plus 299 repeats of it makes the full 300, so a line mixed from two threads fails
    // to match.
    const std::regex forma(R"(\(\d{6,}\) t([0-7]) n(\d+) ([a-h])\3{299})");
    std::vector<int> proximo(threads, 0);
    for (const auto& linha : l) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(linha, m, forma)) << linha.substr(0, 80);
        const int t = std::stoi(m[1]);
        EXPECT_EQ(m[3].str()[0], 'a' + t);
        EXPECT_EQ(std::stoi(m[2]), proximo[t]++);  // each thread's lines in its own order
    }
}

/*
 * Checks that saving a document is refused while an office suite's lock file lies beside it, and
 * that the refusal tells who holds the document as far as the lock file can be read. Most tests
 * plant something under the lock's name, turn the outcome of refuse_if_open_in_office into a
 * string and compare it with the full expected message, so any change of wording shows. The last
 * one goes through replace_file under other user ids, because there the owner of the lock decides;
 * it needs root.
 */
#include "runtime/office_lock.h"
#include "runtime/files.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using runtime::file_in_use;
using runtime::refuse_if_open_in_office;

// The fields are the office user name, the system user, the machine, the time and the profile's
// address, closed by a semicolon. The refusal uses the first, or the second when the first gives
// nothing, then the third and the fourth.
const std::string real_line =
    "João Silva,joao,estacao-07,17.12.2026 15:49,file:///home/joao/.config/libreoffice/4;\n";

// Remessa.csv gives .~lock.Remessa.csv# in the same folder.
fs::path lock_of(const fs::path& target)
{
    return target.parent_path() / (".~lock." + target.filename().string() + "#");
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line looks at it.
void write_bytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string bytes_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The refusal's text; "no refusal" when the save may go on.
std::string refusal(const fs::path& target, const fs::path& shown)
{
    // Any other standard exception gets a prefix, so it can never pass for a refusal or for "no
    // refusal".
    try {
        refuse_if_open_in_office(target, shown);
        return "no refusal";
    } catch (const file_in_use& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("another error: ") + e.what();
    }
}

// The refusal of a document Shown whose lock file is Lock, saying Detail of who has it open.
std::string expected(const std::string& shown, const std::string& detail, const fs::path& lock)
{
    // A non-empty detail brings its own leading blank, so an empty one leaves the sentence well
    // spaced.
    return "O arquivo \"" + shown + "\" está aberto em outro programa" + detail +
           " e não foi gravado. Feche-o nesse programa e grave de novo; se ele já não está aberto, "
           "remova o arquivo de bloqueio \"" + lock.string() + "\".";
}

}  // namespace

TEST(OfficeLock, ADocumentOpenInTheSuiteIsRefusedNamingWhoWhereSinceWhenAndTheLockFile)
{
    test_support::scratch_dir dir;
    const fs::path target = dir.path / "Relatório de títulos.ods";
    // Name and message are written out here without lock_of and expected, so a mistake in those
    // helpers cannot hide itself.
    const fs::path lock = dir.path / ".~lock.Relatório de títulos.ods#";
    write_bytes(target, "documento");
    write_bytes(lock, real_line);
    EXPECT_EQ(refusal(target, "Relatório de títulos.ods"),
              "O arquivo \"Relatório de títulos.ods\" está aberto em outro programa por João Silva em "
              "estacao-07 desde 17.12.2026 15:49 e não foi gravado. Feche-o nesse programa e grave de "
              "novo; se ele já não está aberto, remova o arquivo de bloqueio \"" + lock.string() + "\".");
    // Looking changes nothing: the document and the suite's lock stay as they were.
    EXPECT_EQ(bytes_of(target), "documento");
    EXPECT_EQ(bytes_of(lock), real_line);
}

// What a lock file holds and what of it the refusal says; whatever it holds, the save is refused
// and the lock file named.
TEST(OfficeLock, TheRefusalSaysWhatOfTheLockFileCanBeRead)
{
    const std::string t = "17.12.2026 15:49";
    const std::string rest = "," + t + ",file:///home/ana/.config/libreoffice/4;";
    const std::string normal = " em pc1 desde " + t;
    // An array, because the bytes include NULs: its size less the terminator gives the whole
    // content, where a C string would stop at the first one.
    static const char binary[] = "\xFF\xD8\xFF\xE0\0\x10JFIF,\x89PNG\x1a,\0\x10\xFA,\xC3\x28;";
    const struct {
        const char* what;
        // A std::string so that a case can hold a NUL, with its length spelled out: "Ana", the
        // NUL, "Maria" and ",ana,pc1" make 17 bytes. Some literals are split in two because a hex
        // escape would otherwise swallow a following letter such as the c of c1.
        std::string contents;
        // What stands between "outro programa" and " e não foi gravado"; a part that cannot be
        // used is left out with its preposition. The limits by number: 99 letters and a two-byte ç
        // make 101 bytes, over 100, so the ç goes whole and 99 remain. With a machine name of 5000
        // bytes the time lies past the first 4096, so the name is cut to 100 and no "desde"
        // follows.
        std::string detail;
    } cases[] = {
        // As the suite writes them.
        {"with the office user name", real_line, " por João Silva em estacao-07 desde " + t},
        {"without it: the system user", ",joao,estacao-07" + rest, " por joao em estacao-07 desde " + t},
        {"from Windows, CR LF",
         "Maria,maria.souza,DESKTOP-4F2K,03.01.2027 08:05,file:///C:/Users/maria.souza/AppData/Roaming/"
         "LibreOffice/4;\r\n",
         " por Maria em DESKTOP-4F2K desde 03.01.2027 08:05"},
        {"escaped comma, semicolon and backslash", "Souza\\, Ana\\; RH,ana,srv\\\\01" + rest,
         " por Souza, Ana; RH em srv\\01 desde " + t},
        {"blanks around the fields", "  Ana  , ana , pc1 , " + t + " ,x;", " por Ana" + normal},
        {"more fields than five", "Ana,ana,pc1," + t + ",file:///x,extra,mais;", " por Ana" + normal},
        {"a second line is not read", "Ana,ana,pc1" + rest + "\nBeto,beto,pc2" + rest, " por Ana" + normal},
        // Cut short or damaged.
        {"only the user names", "Ana,ana;", " por Ana"},
        {"cut after the machine, no ';'", ",ana,pc1", " por ana em pc1"},
        {"no commas: no record", "Ana ana pc1 " + t + ";", ""},
        {"';' first", ";Ana,ana,pc1" + rest, ""},
        {"only separators", ",,,,;", ""},
        {"blank fields", " , ,\t, ,;", ""},
        {"the record on a second line", "\nAna,ana,pc1" + rest, ""},
        {"empty", "", ""},
        {"control characters dropped", "Jo\x01\x1b[2Jão\x7f,joao,pc\t1,\x07" + t + ",x;",
         " por Jo[2Jão em pc1 desde " + t},
        {"a NUL inside", std::string("Ana\0Maria,ana,pc1", 17) + rest, " por AnaMaria" + normal},
        {"C1 controls, direction marks, line separators, byte order mark",
         "\xEF\xBB\xBF" "A\xC2\x85na\xE2\x80\xAE,ana,p\xE2\x80\xA8" "c1" + rest, " por Ana" + normal},
        {"office user name not UTF-8: the system user", "Jo\xE3o,joao,pc1" + rest, " por joao" + normal},
        {"overlong form and surrogate dropped", "\xC0\xAF,\xED\xA0\x80,pc1" + rest, normal},
        {"past U+10FFFF, cut sequence dropped", "\xF4\x90\x80\x80,ana,pc\xC3" + rest,
         " por ana desde " + t},
        {"binary", std::string(binary, sizeof binary - 1), ""},
        // Long.
        {"a field over 100 bytes", std::string(150, 'a') + ",ana,pc1" + rest,
         " por " + std::string(100, 'a') + normal},
        {"cut between two characters", std::string(99, 'a') + "ção,ana,pc1" + rest,
         " por " + std::string(99, 'a') + normal},
        {"1 MiB: no more than 4 KiB read",
         "Ana,ana," + std::string(5000, 'm') + rest + "\n" + std::string(1 << 20, 'y'),
         " por Ana em " + std::string(100, 'm')},
    };
    test_support::scratch_dir dir;
    const fs::path target = dir.path / "Remessa.csv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The document itself is never created, so the lock file alone brings the refusal. Each
        // write truncates, so nothing of a longer earlier case remains.
        write_bytes(lock_of(target), c.contents);
        EXPECT_EQ(refusal(target, "Remessa.csv"), expected("Remessa.csv", c.detail, lock_of(target)));
    }
}

// Anything of the lock file's name counts, but only a regular file is read: a link is never
// followed (to /etc/passwd, or to a pipe that a read would wait on for good), a pipe never opened.
TEST(OfficeLock, WhatIsNotARegularFileCountsButIsNeverRead)
{
    test_support::scratch_dir dir;
    const fs::path pipe = dir.path / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* what;
        // Gets the lock file's path and creates something there. The link to nothing matters
        // because an existence check that follows links would report no lock at all.
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a link to /etc/passwd", [](const fs::path& l) { fs::create_symlink("/etc/passwd", l); }},
        {"a link to a pipe", [&](const fs::path& l) { fs::create_symlink(pipe, l); }},
        {"a link to nothing", [&](const fs::path& l) { fs::create_symlink(dir.path / "nada", l); }},
        {"a folder", [](const fs::path& l) { fs::create_directory(l); }},
        {"a pipe", [](const fs::path& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name per round, as the folder, links and pipe of earlier rounds stay in place.
        const fs::path target = dir.path / ("Planilha " + std::to_string(n++) + ".ods");
        c.make(lock_of(target));
        EXPECT_EQ(refusal(target, target), expected(target.string(), "", lock_of(target)));
    }
}

// No lock file of the document's own name: the save goes on.
TEST(OfficeLock, WithoutTheDocumentsOwnLockFileTheSaveGoesOn)
{
    test_support::scratch_dir dir;
    const fs::path target = dir.path / "Remessa.csv";
    write_bytes(target, "documento");
    const struct {
        const char* what;
        fs::path target;
        // Near misses of the name: one lacks the closing #, one the leading dot, one differs in
        // case and one has a suffix. They are removed after each round so that no case sees
        // another's files.
        std::vector<std::string> beside;
    } cases[] = {
        {"nothing beside it", target, {}},
        {"another document's lock", target, {".~lock.Outra.csv#"}},
        {"names like it", target, {".~lock.Remessa.csv", "~lock.Remessa.csv#", ".~lock.remessa.csv#", ".~lock.Remessa.csv#.tmp"}},
        {"the document not there yet", dir.path / "Nova.csv", {}},
        {"its folder not there", dir.path / "falta" / "Remessa.csv", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : c.beside) write_bytes(dir.path / name, real_line);
        EXPECT_EQ(refusal(c.target, c.target.filename()), "no refusal");
        for (const auto& name : c.beside) fs::remove(dir.path / name);
    }
}

// In a sticky folder (as /tmp) anyone may make the lock file's name. One made by a user who may
// not write the document is no editor's lock: the owner's save goes on, and the plant stays as it
// is. One of a user who may write it still refuses the save.
TEST(OfficeLock, ALockFileOfSomeoneWhoCannotWriteTheDocumentIsPassedOver)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant as another user";
    test_support::scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    // Mode 01777 lets every user create files here, but the sticky bit keeps user 1000 from
    // removing or renaming what another user planted.
    const fs::path folder = dir.path / "publica";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
    const struct {
        const char* what;
        // With 0644 only the owner, user 1000, can write the document; 0666 lets the planting user
        // write it too, and so makes that user's lock count.
        mode_t document_mode;
        std::function<void(const fs::path&)> plant;
        bool refused;
    } cases[] = {
        {"a lock file", 0644, [](const fs::path& l) { write_bytes(l, real_line); }, false},
        {"a link", 0644, [](const fs::path& l) { fs::create_symlink("/etc/passwd", l); }, false},
        {"a folder", 0644, [](const fs::path& l) { fs::create_directory(l); }, false},
        {"a lock file of someone who may write it", 0666, [](const fs::path& l) { write_bytes(l, real_line); }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = folder / ("Planilha " + std::to_string(n++) + ".ods");
        write_bytes(target, "documento");
        ASSERT_EQ(::chown(target.c_str(), 1000, 1000), 0);
        ::chmod(target.c_str(), c.document_mode);
        // Planted under the other user's id so that the lock belongs to that user, which is what
        // the save has to judge by.
        ASSERT_EQ(test_support::as_nobody(65534, 65534, [&] {
                      c.plant(lock_of(target));
                      return 0;
                  }),
                  0);
        const fs::file_status planted = fs::symlink_status(lock_of(target));
        // Runs as the document's owner and reports by number: 0 saved, 1 refused with the exact
        // message, 2 refused with another text, 3 any other exception. A wrong message thus fails
        // the check below just as a wrong decision does.
        const int saved = test_support::as_user(1000, 1000, 1000, [&] {
            try {
                runtime::replace_file(target, "novo");
                return 0;
            } catch (const file_in_use& e) {
                return e.what() == expected(target.string(), " por João Silva em estacao-07 desde 17.12.2026 15:49",
                                            lock_of(target))
                           ? 1
                           : 2;
            } catch (...) {
                return 3;
            }
        });
        EXPECT_EQ(saved, c.refused ? 1 : 0);
        EXPECT_EQ(bytes_of(target), c.refused ? "documento" : "novo");
        EXPECT_EQ(fs::symlink_status(lock_of(target)).type(), planted.type());
        struct stat st{};
        // lstat looks at the planted link itself; stat would report the owner of /etc/passwd.
        EXPECT_EQ(::lstat(lock_of(target).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, test_support::nobody_uid());
        // Only a regular file has contents of its own to compare; reading through the link would
        // give those of /etc/passwd.
        if (planted.type() == fs::file_type::regular) {
            EXPECT_EQ(bytes_of(lock_of(target)), real_line);
        }
    }
}

// The trailer of a save in place and the mark of earlier releases, as read from a file's bytes.
#include "runtime/file_mark.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace journal = runtime::file_layer::journal;

// Where a save puts its tail and trailer: the tail page-aligned past both sizes, the trailer on
// a 64-byte boundary past the tail, so that it never straddles a sector, and nothing it says
// read back but where it all holds together.
TEST(FileMark, ATrailerReadsBackOnlyWhereItsGeometryHolds)
{
    const struct {
        off_t earlier, fresh, tail, trailer_at;
    } cases[] = {
        {0, 0, 0, 0},           {5, 3, 4096, 4096 + 64},        {4096, 4096, 4096, 8192},
        {4097, 10, 8192, 8192 + 64}, {10, 4097, 8192, 8192 + 4160}, {3 * 4096 + 5, 5 * 4096 + 77, 6 * 4096, 45184},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.earlier) + " to " + std::to_string(c.fresh));
        const auto g = journal::geometry_of(c.earlier, c.fresh);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->tail, c.tail);
        EXPECT_EQ(g->trailer_at, c.trailer_at);
        EXPECT_EQ(g->size, c.trailer_at + 64);
        const std::string t = journal::encode(journal::trailer{c.earlier, g->tail, c.fresh, 42});
        const auto back = journal::decode(t, g->size);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->earlier, c.earlier);
        EXPECT_EQ(back->tail, g->tail);
        EXPECT_EQ(back->size, c.fresh);
        EXPECT_EQ(back->hash, 42u);
        EXPECT_FALSE(journal::decode(t, g->size + 1));
        EXPECT_FALSE(journal::decode(t, g->size - 64));
        for (std::size_t at = 0; at < t.size(); ++at) {
            std::string changed = t;
            changed[at] = static_cast<char>(changed[at] ^ 0x20);
            EXPECT_FALSE(journal::decode(changed, g->size)) << "byte " << at;
        }
    }
    EXPECT_FALSE(journal::geometry_of(-1, 0));
    EXPECT_FALSE(journal::geometry_of(0, std::numeric_limits<off_t>::max()));
}

// The copy an earlier release's mark names is told as text a person reads: no control character
// of it reaches a terminal or a log.
TEST(FileMark, AnEarlierMarksCopyIsToldAsPrintableText)
{
    test_support::scratch_dir dir;
    const auto file = dir.path / "x";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(journal::old_mark_of(fd).present);
    const std::string mark = "varnel-gravando 2\ncaminho /tmp/a\x1b[2Jb\rc\nsoma 0\n";
    if (::fsetxattr(fd, journal::mark_attribute, mark.data(), mark.size(), 0) != 0) {
        ::close(fd);
        GTEST_SKIP() << "this filesystem keeps no extended attributes";
    }
    const journal::old_mark m = journal::old_mark_of(fd);
    EXPECT_TRUE(m.present);
    EXPECT_EQ(m.copy, "/tmp/a?[2Jb?c");
    ::close(fd);
}

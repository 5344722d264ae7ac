// The mark's text as read from a file's attribute: only what a save writes reads as a mark; every
// other text, and every change a damaged disk or a careless hand makes to a real one, is damaged.
#include "runtime/file_mark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace journal = runtime::file_layer::journal;

namespace {

// A mark as a save in the middle of its second step of a file growing from 9000 to 600000 bytes
// sets it.
journal::mark real_mark()
{
    journal::mark m;
    m.copy = "/srv/equipe/Varnel.ini.gravando";
    m.copy_dev = 2049;
    m.copy_ino = 131077;
    m.saver = 5002;
    m.new_size = 600000;
    m.file = {2049, 131072, 9000, {1765432100, 123456789}};
    m.regions = {{'N', 0, 4096, 0, {}},
                 {'P', 4096, 9000, 0, {0x1234abcd, -1}},
                 {'A', 9000, 524288, 0, {}},
                 {'O', 524288, 524288, 0xfedcba9876543210ULL, {}}};
    return m;
}

// The same, of a save that syncs only its first mark.
journal::mark real_mark_synced_once()
{
    journal::mark m = real_mark();
    m.boot = "2f1b6a4e-93c7-4d0a-8e55-6b1f0c3d9a27";
    m.mount = 4417;
    m.earlier = journal::mark::whole{9000, 0x0badc0ffee123456ULL};
    m.fresh = journal::mark::whole{600000, 0x00c0ffee87654321ULL};
    return m;
}

// The text of a mark with Body in place of a save's, under a right checksum: what decode then
// refuses, it refuses for what the text says.
std::string summed(const std::string& body)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(journal::fnv(body)));
    return body + "soma " + hex;
}

const std::string head = "varnel-gravando 2\ncopia 2049 131077 5002 600000\narquivo 2049 131072 9000 1765432100 0\n";
const std::string path = "caminho /srv/equipe/Varnel.ini.gravando\n";
const std::string once = "varnel-gravando 3\ncopia 2049 131077 5002 600000\narquivo 2049 131072 9000 1765432100 0\n";
const std::string boot = "2f1b6a4e-93c7-4d0a-8e55-6b1f0c3d9a27";
const std::string fresh = "nova 600000 00c0ffee87654321\n";

}  // namespace

TEST(FileMark, ASavesMarkReadsAsItWasWritten)
{
    const journal::mark m = real_mark();
    const auto read = journal::decode(journal::encode(m));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->copy, m.copy);
    EXPECT_EQ(read->copy_ino, m.copy_ino);
    EXPECT_EQ(read->saver, m.saver);
    EXPECT_EQ(read->new_size, m.new_size);
    EXPECT_TRUE(journal::same_state(read->file, m.file));
    ASSERT_EQ(read->regions.size(), m.regions.size());
    EXPECT_EQ(read->regions[1].pages, m.regions[1].pages);
    EXPECT_EQ(read->regions[3].hash, m.regions[3].hash);
    EXPECT_TRUE(read->boot.empty());
    EXPECT_FALSE(read->earlier);
    // With the boot it was set in and the earlier file, or none where its saver could not read it.
    journal::mark once = real_mark_synced_once();
    for (int round = 0; round < 2; ++round) {
        const auto again = journal::decode(journal::encode(once));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->boot, once.boot);
        EXPECT_EQ(again->mount, once.mount);
        ASSERT_EQ(again->earlier.has_value(), once.earlier.has_value());
        if (once.earlier) {
            EXPECT_EQ(again->earlier->size, once.earlier->size);
            EXPECT_EQ(again->earlier->hash, once.earlier->hash);
        }
        EXPECT_EQ(again->fresh.size, once.fresh.size);
        EXPECT_EQ(again->fresh.hash, once.fresh.hash);
        EXPECT_EQ(again->regions[1].pages, m.regions[1].pages);
        once.earlier.reset();
    }
}

// A mark's pages are hashed by its version's hash: FNV-1a as ever in version 2, XXH64 in version 3,
// whole or fed in pieces of any size, each kept to 32 bits.
TEST(FileMark, PagesAreHashedByTheMarksVersion)
{
    EXPECT_EQ(journal::xxh64(""), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(journal::xxh64("abc"), 0x44BC2CF5AD770999ULL);
    EXPECT_EQ(journal::xxh64("Nobody inspects the spammish repetition"), 0xFBCEA83C8A378BF1ULL);
    const std::string settings = "[Servidor]\r\nHost=erp.example\r\n";
    EXPECT_EQ(journal::page_hash(settings, journal::hashing::fnv), 0xebe6cc44);
    EXPECT_EQ(journal::page_hash("", journal::hashing::fnv), 0x4fd0bfc1);
    const std::uint64_t x = journal::xxh64(settings);
    EXPECT_EQ(journal::page_hash(settings, journal::hashing::xxh64), static_cast<std::int64_t>((x ^ (x >> 32)) & 0xffffffffU));
    const journal::mark v2 = real_mark(), v3 = real_mark_synced_once();
    EXPECT_EQ(journal::hashing_of(v2), journal::hashing::fnv);
    EXPECT_EQ(journal::hashing_of(v3), journal::hashing::xxh64);
    std::string bytes;
    for (int i = 0; bytes.size() < 3 * 4096 + 77; ++i) bytes += "titulo" + std::to_string(i * 7919) + "\r\n";
    bytes.resize(3 * 4096 + 77);
    for (const journal::hashing kind : {journal::hashing::fnv, journal::hashing::xxh64}) {
        std::vector<std::int64_t> whole;
        for (std::size_t a = 0; a < bytes.size(); a += 4096) whole.push_back(journal::page_hash(bytes.substr(a, 4096), kind));
        journal::page_hasher pieces(0, 5 * 4096, static_cast<off_t>(bytes.size()), kind);
        for (std::size_t a = 0, n = 1; a < bytes.size(); a += n, n = n * 3 + 5)
            pieces.feed(static_cast<off_t>(a), std::string_view(bytes).substr(a, n));
        whole.push_back(-1);
        EXPECT_EQ(pieces.take(), whole);
    }
    EXPECT_NE(journal::page_hash(bytes.substr(0, 4096), journal::hashing::fnv),
              journal::page_hash(bytes.substr(0, 4096), journal::hashing::xxh64));
}

// Texts no save writes, most under a right checksum, each refused.
TEST(FileMark, AHostileMarkIsDamaged)
{
    const std::string llong = std::to_string(LLONG_MAX);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no checksum", head + "N 0 10\n" + path},
        {"a wrong checksum", head + "N 0 10\n" + path + "soma 0000000000000000"},
        {"a checksum in capitals", [] {
             std::string t = summed(head + "N 0 10\n" + path);
             for (std::size_t i = t.size() - 16; i < t.size(); ++i) t[i] = static_cast<char>(std::toupper(t[i]));
             return t;
         }()},
        {"the earlier version", summed("varnel-gravando 1\ncopia 2049 131077 5002 10\nN 0 10\n" + path)},
        {"no record of the file", summed("varnel-gravando 2\ncopia 2049 131077 5002 10\nN 0 10\n" + path)},
        {"nanoseconds past a second", summed("varnel-gravando 2\ncopia 2049 131077 5002 10\n"
                                             "arquivo 2049 131072 0 1 1000000000\nN 0 10\n" + path)},
        {"a negative size", summed("varnel-gravando 2\ncopia 2049 131077 5002 -10\n"
                                   "arquivo 2049 131072 0 1 0\nN 0 10\n" + path)},
        {"a saver past any user", summed("varnel-gravando 2\ncopia 2049 131077 4294967295 10\n"
                                         "arquivo 2049 131072 0 1 0\nN 0 10\n" + path)},
        {"no region", summed(head + path)},
        {"regions with a gap", summed(head + "N 0 10\nN 11 20\n" + path)},
        {"a region not from the start", summed(head + "N 5 10\n" + path)},
        {"a region ending before it starts", summed(head + "N 10 5\n" + path)},
        {"new bytes past the new size", summed(head + "N 0 600001\n" + path)},
        {"an unknown kind", summed(head + "Z 0 10\n" + path)},
        {"a hash too short", summed(head + "O 0 10 123\n" + path)},
        {"pages that do not cover the region", summed(head + "P 0 8192 -\n" + path)},
        {"a page region ending at the largest offset", summed(head + "P 0 " + llong + " -\n" + path)},
        {"a page region starting near the largest offset", summed(head + "N 0 1\nX 1 " + llong + "\nP " + llong +
                                                                  " " + llong + "\n" + path)},
        {"a number too long", summed(head + "N 0 " + llong + "0\n" + path)},
        {"seven regions", summed(head + "X 0 1\nX 1 2\nX 2 3\nX 3 4\nX 4 5\nX 5 6\nX 6 7\n" + path)},
        // A tail written first starts where the file ended: not over an earlier file's bytes.
        {"new bytes past an end the file did not have", summed(head + "A 0 9000\n" + path)},
        {"a relative path", summed(head + "N 0 10\ncaminho Varnel.ini.gravando\n")},
        {"a path with a NUL", summed(head + "N 0 10\ncaminho /srv/a" + std::string(1, '\0') + "b.gravando\n")},
        {"no path", summed(head + "N 0 10\n")},
        {"a boot in a mark of every step synced", summed(head + "boot " + boot + "\nanterior -\n" + fresh + "N 0 10\n" + path)},
        {"no boot", summed(once + "anterior -\n" + fresh + "N 0 10\n" + path)},
        {"a boot that is no boot id", summed(once + "boot 2f1b6a4e-93c7-4d0a-8e55-6b1f0c3d9a2\nanterior -\n" + fresh + "N 0 10\n" + path)},
        {"a boot in capitals", summed(once + "boot 2F1B6A4E-93C7-4D0A-8E55-6B1F0C3D9A27\nanterior -\n" + fresh + "N 0 10\n" + path)},
        {"no earlier file", summed(once + "boot " + boot + "\n" + fresh + "N 0 10\n" + path)},
        {"an earlier file without its hash", summed(once + "boot " + boot + "\nanterior 9000\n" + fresh + "N 0 10\n" + path)},
        {"no new bytes", summed(once + "boot " + boot + "\nanterior -\nN 0 10\n" + path)},
        {"new bytes of a size other than the copy's",
         summed(once + "boot " + boot + "\nanterior -\nnova 599999 0123456789abcdef\nN 0 10\n" + path)},
        {"new bytes without their hash", summed(once + "boot " + boot + "\nanterior -\nnova 600000\nN 0 10\n" + path)},
        {"new bytes in a mark of every step synced", summed(head + fresh + "N 0 10\n" + path)},
        {"a mount that is no number", summed(once + "boot " + boot + " 12a\nanterior -\n" + fresh + "N 0 10\n" + path)},
        {"a mount of 0", summed(once + "boot " + boot + " 0\nanterior -\n" + fresh + "N 0 10\n" + path)},
        {"a boot and mount run together", summed(once + "boot " + boot + "12\nanterior -\n" + fresh + "N 0 10\n" + path)},
        {"an earlier file of a negative size",
         summed(once + "boot " + boot + "\nanterior -1 0123456789abcdef\n" + fresh + "N 0 10\n" + path)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(journal::decode(c.text));
    }
    // The ones that read, for contrast: the cases fail for what they change.
    EXPECT_TRUE(journal::decode(summed(head + "N 0 10\n" + path)));
    EXPECT_TRUE(journal::decode(summed(once + "boot " + boot + "\nanterior -\n" + fresh + "N 0 10\n" + path)));
    EXPECT_TRUE(journal::decode(summed(once + "boot " + boot + " 4417\nanterior -\n" + fresh + "N 0 10\n" + path)));
    EXPECT_TRUE(journal::decode(
        summed(once + "boot " + boot + "\nanterior 9000 0123456789abcdef\n" + fresh + "N 0 10\n" + path)));
}

// Every change of one character of a real mark (a digit, a hash digit, a region bound, the path),
// every line moved or dropped, of a mark of either kind: refused, never read as another save's state.
TEST(FileMark, AMarkChangedAnywhereIsDamaged)
{
    for (const journal::mark& real : {real_mark(), real_mark_synced_once()}) {
        const std::string text = journal::encode(real);
        int mutants = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            for (const char by : {'\x01', '\x07'}) {
                std::string mutant = text;
                char& c = mutant[i];
                if (c >= '0' && c <= '9') c = static_cast<char>('0' + (c - '0' + by) % 10);
                else if (c >= 'a' && c <= 'f') c = static_cast<char>('a' + (c - 'a' + by) % 6);
                else c = static_cast<char>(c ^ by);
                if (mutant == text) continue;
                ++mutants;
                EXPECT_FALSE(journal::decode(mutant)) << "at " << i << ": " << mutant;
            }
        }
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        const auto joined = [](const std::vector<std::string>& ls) {
            std::string out;
            for (std::size_t i = 0; i < ls.size(); ++i) out += (i ? "\n" : "") + ls[i];
            return out;
        };
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            std::vector<std::string> swapped = lines, dropped = lines;
            std::swap(swapped[i], swapped[i + 1]);
            dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_FALSE(journal::decode(joined(swapped))) << "lines " << i << " and " << i + 1 << " swapped";
            EXPECT_FALSE(journal::decode(joined(dropped))) << "line " << i << " dropped";
            mutants += 2;
        }
        EXPECT_GT(mutants, 400);
    }
}

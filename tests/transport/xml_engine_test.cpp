/*
 * Tests the table-driven XML engine on a small invented layout: linked group tables name the tags,
 * and a tree of groups is filled against them, written to text and read back through the same
 * tables. The fixture pins the time zone around each test, because date-times are written with
 * their UTC offset. One sample tree feeds the round trip and is compared with a stored file; the
 * remaining tests cover value formats, the errors for misuse and malformed text, the size limit
 * and the refusal of DOCTYPE.
 */
#include "transport/fiscal/xml_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>

#include "runtime/text.h"
#include "runtime/xml.h"
#include "tests/support/source_path.h"

using namespace fiscal::xml;

namespace {

// A small layout of our own: a list of items, an optional group, values of every format.
const group_table item_table{
    .tag = "det",
    .attributes = {"nItem"},
    .tags = {
        {.tag = "cProd", .type = kind::number, .min = 1, .width = 4},
        {.tag = "xProd", .min = 1},
        {.tag = "vProd", .type = kind::decimal, .min = 1, .places = 2},
        {.tag = "qCom", .type = kind::decimal, .min = 0, .places = 4},
    }};
// xTexto is mandatory inside an optional group. The sample makes the group without filling it and
// expects the writer to leave the whole group out.
const group_table obs_table{
    .tag = "obs",
    .tags = {{.tag = "xTexto", .min = 1}}};
const group_table ide_table{
    .tag = "ide",
    .tags = {
        {.tag = "cUF", .type = kind::number, .min = 1, .width = 2},
        {.tag = "serie", .type = kind::number, .min = 1},
        {.tag = "dhEmi", .type = kind::date_time, .min = 1},
        {.tag = "dPrev", .type = kind::date, .min = 0},
        {.tag = "hPrev", .type = kind::time, .min = 0},
        {.tag = "xNome", .min = 0},
    }};
// The nested tables are held by address, so they are defined first and at namespace scope, where
// they outlive any tree built on them. A max of 0 marks the entries that repeat, det and email.
const group_table inf_table{
    .tag = "infTeste",
    .attributes = {"versao", "Id"},
    .tags = {
        {.tag = "ide", .type = kind::group, .min = 1, .group = &ide_table},
        {.tag = "det", .type = kind::group, .min = 1, .max = 0, .group = &item_table},
        {.tag = "obs", .type = kind::group, .min = 0, .group = &obs_table},
        {.tag = "email", .min = 0, .max = 0},
    }};
const group_table root_table{
    .tag = "Teste",
    .ns = "http://example.com/teste",
    .tags = {{.tag = "infTeste", .type = kind::group, .min = 1, .group = &inf_table}}};

class XmlEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // Copied into a string because setenv below may invalidate the pointer getenv returned.
        saved_tz = tz ? tz : "";
        // An empty TZ and an unset one mean different zones, so TearDown has to know which of the
        // two to restore.
        had_tz = tz != nullptr;
        // POSIX counts the offset westwards, so the positive 3 here comes out as -03:00 in the
        // written text.
        setenv("TZ", "BRT3", 1);  // three hours west of UTC, no summer time
        tzset();
    }
    void TearDown() override
    {
        if (had_tz)
            setenv("TZ", saved_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved_tz;
    bool had_tz = false;
};

// Builds the tree with values chosen to be awkward: outer blanks, markup characters, a half cent,
// a quantity too small for its places, and empty optional entries.
group sample()
{
    group root(root_table);
    group& inf = root.child("infTeste");
    // Set out of the layout's order on purpose: the writer restores it.
    inf.set_attribute("Id", "TST123");
    inf.set_attribute("versao", "4.00");
    group& ide = inf.child("ide");
    ide.set_text("xNome", "  Ação & <Cia>  ");
    ide.set_date_time("dhEmi", EncodeDateTime(2024, 1, 31, 10, 20, 30, 0));
    ide.set_text("cUF", "5");
    ide.set_number("serie", 1);
    ide.set_date("dPrev", EncodeDate(2024, 2, 29));
    ide.set_time("hPrev", EncodeTime(8, 5, 0, 0));
    for (int i = 1; i <= 2; ++i) {
        group& det = inf.add("det");
        det.set_attribute("nItem", std::to_string(i));
        det.set_number("cProd", 7 * i);
        det.set_text("xProd", "Item " + std::to_string(i));
        // The double nearest 1.005 lies slightly below it, so plain binary rounding would give
        // 1.00; ValueFormats expects 1.01 for the same value.
        det.set_decimal("vProd", i == 1 ? 1.005 : 1234.5);
        if (i == 2)
            det.set_decimal("qCom", 0.00004);
    }
    inf.child("obs");  // made and left empty: not written
    inf.set_text("email", "a@example.com", 0);
    // This leaves a gap between two filled entries. Written out, the list closes up, so the
    // address at index 2 here is read back at index 1.
    inf.set_text("email", "", 1);  // empty optional entry: not written
    inf.set_text("email", "b@example.com", 2);
    return root;
}

}  // namespace

TEST_F(XmlEngineTest, WritesTheLayoutOrderAndReadsBackAnEqualTree)
{
    const group root = sample();
    const std::string text = write(root);
    const std::string expected = runtime::read_file_bytes(TEST_DATA_DIR + "/engine_expected.xml");
    // The stored file ends in a line break that write does not add.
    EXPECT_EQ(text + "\n", expected);

    const group back = read(root_table, text);
    // The empty entries were not written, so the tree read back has them not either.
    group trimmed = root;
    // Brings the copy to what a reader can know: no obs group, and the two filled addresses
    // renumbered 0 and 1.
    trimmed.child("infTeste").remove("obs");
    trimmed.child("infTeste").remove("email");
    trimmed.child("infTeste").set_text("email", "a@example.com", 0);
    trimmed.child("infTeste").set_text("email", "b@example.com", 1);
    EXPECT_TRUE(back == trimmed);
    // Writing the tree read back must give the same text, so the format is stable over repeated
    // passes.
    EXPECT_EQ(write(back), text);

    const group* ide = back.find("infTeste")->find("ide");
    ASSERT_NE(ide, nullptr);
    EXPECT_EQ(ide->number("cUF"), 5);
    EXPECT_EQ(ide->date("dhEmi"), EncodeDateTime(2024, 1, 31, 10, 20, 30, 0));
    EXPECT_EQ(ide->date("dPrev"), EncodeDate(2024, 2, 29));
    EXPECT_EQ(ide->text("xNome"), "Ação & <Cia>");
    EXPECT_DOUBLE_EQ(back.find("infTeste")->find("det", 1)->decimal("vProd"), 1234.5);
    EXPECT_EQ(back.find("infTeste")->count("det"), 2);
    // Indices start at 0, so 2 is one past the last det; find answers null there instead of
    // throwing or making an entry.
    EXPECT_EQ(back.find("infTeste")->find("det", 2), nullptr);
}

TEST_F(XmlEngineTest, ValueFormats)
{
    // Halves round away from zero (2.5 gives 3, -12.345 gives -12.35), trailing zeros are kept,
    // and a negative value that rounds to nothing loses its sign (-0.001 gives 0.00).
    struct {
        double value;
        int places;
        const char* text;
    } const decimals[] = {
        {1.005, 2, "1.01"}, {2.5, 0, "3"}, {-0.001, 2, "0.00"}, {1234567.891, 2, "1234567.89"},
        {0.1, 4, "0.1000"}, {-12.345, 2, "-12.35"},
    };
    for (const auto& c : decimals)
        EXPECT_EQ(format_decimal(c.value, c.places), c.text) << c.value;
    EXPECT_EQ(format_date(EncodeDate(2023, 12, 5)), "2023-12-05");
    // Milliseconds are cut off, not rounded: 999 of them do not carry 58 to 59.
    EXPECT_EQ(format_time(EncodeTime(23, 59, 58, 999)), "23:59:58");
    EXPECT_EQ(format_date_time(EncodeDateTime(2024, 1, 31, 10, 20, 30, 0)), "2024-01-31T10:20:30-03:00");
}

// Mistakes of the calling code, such as an unknown tag or text put into a group, raise the
// standard logic errors; bad document text or values raise xml_error.
TEST_F(XmlEngineTest, MisuseAndBadInputRaise)
{
    group root(root_table);
    EXPECT_THROW(root.child("infTeste").set_text("nada", "x"), std::logic_error);
    EXPECT_THROW(root.child("infTeste").set_text("ide", "x"), std::logic_error);
    EXPECT_THROW(root.child("infTeste").set_attribute("outro", "x"), std::logic_error);
    EXPECT_THROW(root.child("infTeste").set_text("email", "x", 3), std::out_of_range);
    EXPECT_THROW(read(root_table, "<Outro/>"), xml_error);
    EXPECT_THROW(read(root_table, "<Teste xmlns=\"http://example.com/outro\"/>"), xml_error);
    EXPECT_THROW(read(root_table, "<Teste><infTeste>"), xml_error);
    group& ide = root.child("infTeste").child("ide");
    // Storing text does not check it against the tag's kind. The error comes when the typed getter
    // converts it: 30 February has the right shape but is no day, and "1a" has a letter after the
    // digit.
    ide.set_text("dPrev", "2024-02-30");
    EXPECT_THROW(ide.date("dPrev"), xml_error);
    ide.set_text("serie", "1a");
    EXPECT_THROW(ide.number("serie"), xml_error);
}

// The general XML reader's limit: a text past 64 MiB is refused with its size before it is
// parsed (the parser would otherwise go through it).
TEST_F(XmlEngineTest, DocumentsPast64MiBAreRefused)
{
    std::string xml = "<Teste>";
    // Each pass adds 1036 bytes of well-formed elements, so the loop ends just past the limit.
    while (xml.size() <= runtime::xml::max_document_size)
        xml += "<infTeste><email>" + std::string(1000, 'a') + "</email></infTeste>";
    xml += "</Teste>";
    try {
        read(root_table, xml);
        ADD_FAILURE() << "accepted";
    } catch (const xml_error& e) {
        EXPECT_EQ(std::string(e.what()), "XML grande demais: " + std::to_string(xml.size()) +
                                             " bytes, o limite é 67108864");
    }
}

TEST_F(XmlEngineTest, DoctypeAndExternalEntitiesAreRefusedWithoutAnyAccess)
{
    // A listener on loopback: the parser must never connect to it.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, which lets the system pick a free one; getsockname below fetches the
    // number for the URL.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

    const std::string secret = ::testing::TempDir() + "/fiscal-secret.txt";
    runtime::write_file_bytes(secret, "SEGREDO");
    // One document for each way in: an external subset, an entity on a local file, an entity on
    // the network, and nested internal entities that multiply when expanded.
    const std::string documents[] = {
        "<!DOCTYPE Teste SYSTEM \"" + url + "\"><Teste/>",
        "<!DOCTYPE Teste [<!ENTITY x SYSTEM \"file://" + secret +
            "\">]><Teste><infTeste><email>&x;</email></infTeste></Teste>",
        "<!DOCTYPE Teste [<!ENTITY x SYSTEM \"" + url +
            "\">]><Teste><infTeste><email>&x;</email></infTeste></Teste>",
        "<!DOCTYPE Teste [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><Teste>&b;</Teste>",
    };
    for (const std::string& doc : documents) {
        try {
            read(root_table, doc);
            ADD_FAILURE() << "accepted: " << doc;
        } catch (const xml_error& e) {
            // The same message for all four shows that the DOCTYPE itself is refused, whatever it
            // declares.
            EXPECT_STREQ(e.what(), "XML com DOCTYPE não é aceito");
        }
    }
    // A connection made by the parser would be waiting in the listen queue and accept would return
    // it. Without O_NONBLOCK the passing case, an empty queue, would block forever.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "the parser connected";
    close(listener);
    std::filesystem::remove(secret);
}

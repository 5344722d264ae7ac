// The marks of the collection returns: the fields a reader compares with the values its layout
// writes to choose what a record or a title is (a record kind, a segment letter, the kind that
// chooses a variant, a wallet that chooses where the our-number is read). One that can only be
// damage refuses the file naming the line; a well-formed value the reader does not know keeps
// the reading its layout gives it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/class_registry.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_marcas.h"

namespace {

using linhas = std::vector<std::string>;

std::string bytes_de(const linhas& l)
{
    std::string b;
    for (const auto& s : l) b += s + "\r\n";
    return b;
}

// A return by name, as Windows-1252 lines: a file of data/; "file@NNN" the same file as bank NNN
// writes it (its code at 77-79 of a CNAB 400 header, at 1-3 of every CNAB 240 line); "net" a
// NETFACTOR return of two titles.
linhas retorno(const std::string& nome)
{
    if (nome == "net") {
        const auto detalhe = [](const char* nosso) {
            return linha(400, {{1, "102"}, {4, "12345678000195"}, {63, nosso}, {109, "06010326"},
                               {117, "SEU 1"}, {153, "0000000010000"}, {241, std::string(26, '0')},
                               {267, std::string(26, '0')}, {293, "0000000000150"}});
        };
        return {linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "FACTORING NET"}, {77, "000"}, {95, "150326"}}),
                detalhe("NOSSO0000000001"), detalhe("NOSSO0000000002"), linha(400, {{1, "9"}})};
    }
    const auto arroba = nome.find('@');
    TStringList l;
    l.Text(runtime::read_file_bytes(dados(nome.substr(0, arroba))));
    linhas r(l.begin(), l.end());
    if (arroba != std::string::npos) {
        const std::string banco = nome.substr(arroba + 1);
        if (r[0].size() == 400)
            r[0].replace(76, 3, banco);
        else
            for (auto& s : r) s.replace(0, 3, banco);
    }
    return r;
}

struct leitura {
    std::string erro;
    std::vector<gb_titulo_fields> titulos;
};

// Reads Bytes with the class's LerRetorno, as the host hands a loaded file over, on a run set for
// Ajuste ("BB": bank 756 for Banco do Brasil; "SIGCB": bank 104's SIGCB; "NETFACTOR": the factoring
// company's layout of bank 999).
leitura ler(const std::string& classe, const std::string& ajuste, const std::string& bytes)
{
    TStringList retorno;
    cnab::linhas_do_retorno(runtime::cp1252_to_utf8(bytes), retorno);
    TgbCobranca run;
    run.NomeArquivo = "retorno.ret";
    if (ajuste == "BB") run.CobrancaBancoVinculado = "BB";
    if (ajuste == "SIGCB") run.CobrancaCaixa = "SIGCB";
    if (ajuste == "NETFACTOR") run.SetNomeFactory("NETFACTOR");
    leitura r;
    try {
        if (!runtime::FindClass(classe)->method<gb_op_ler>("LerRetorno")(run, retorno)) r.erro = "false";
    } catch (const std::exception& e) {
        r.erro = e.what();
        if (r.erro.empty()) r.erro = "(sem mensagem)";
    }
    for (int i = 0; i < run.Titulos.Count(); ++i) r.titulos.push_back(run.Titulos[i]);
    return r;
}

// How a reader takes a mark.
enum class conferida {
    estrutura,  // the host's structure check: "Linha N do retorno: ..." names the record
    campo,      // the reader's own: "Linha N do retorno, posições a-b: ..."
    nenhuma,    // the reader compares nothing there: the damaged file reads the same titles, of
                // the same numbers and occurrences
    sem_leitor, // the class reads no return: every file is refused
};

struct marca {
    const char* leitor;
    const char* ajuste;
    const char* arquivo;
    int linha, de, ate;
    conferida como;
    const char* por_que;  // what the field chooses, or why there is nothing to check
    bool brancos = false;  // the layout may leave the field all blank: no value, read as such
};

const marca marcas[] = {
    // CNAB 400: the kind at 1 of a detail, which the host checks against the kinds the layout
    // reads or passes over (digits), before any title is taken.
    {"TgbBanco001", "", "cob001_400.ret", 2, 1, 1, conferida::estrutura, "detail kind 1"},
    {"TgbBanco001", "", "cob001_400esp.ret", 2, 1, 1, conferida::estrutura, "detail kind 7 and its variant"},
    {"TgbBanco033", "", "cob033_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco237", "", "cob237_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco044", "", "cob237_400.ret@044", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco074", "", "cob237_400.ret@074", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco224", "", "cob224_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco246", "", "cob224_400.ret@246", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco104", "", "cob104_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco341", "", "cob341_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco004", "", "cob004_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco021", "", "cob021_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco320", "", "cob320_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco745", "", "cob745_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco394", "", "cob394_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco353", "", "cob353_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco643", "", "cob643_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco422", "", "cob422_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco389", "", "cob389_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco479", "", "cob479_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco291", "", "cob291_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco748", "", "cob748_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco356", "", "cob356_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco275", "", "cob275_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco637", "", "cob637_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco707", "", "cob707_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco633", "", "cob633_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco653", "", "cob653_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco655", "", "cob655_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco604", "", "cob604_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco739", "", "cob739_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco999", "", "cob999_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco999", "NETFACTOR", "net", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco756", "", "cob756_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    {"TgbBanco409", "", "cob409_400.ret", 2, 1, 1, conferida::estrutura, "detail kind"},
    // Bank 041 reads every line between header and trailer as a detail, whatever its first byte.
    {"TgbBanco041", "", "cob041_400.ret", 2, 1, 1, conferida::nenhuma, "no record kind is compared"},
    // Bank 399 reads every line as a detail of the variant the second line's kind chose.
    {"TgbBanco399", "", "cob399_400.ret", 2, 1, 1, conferida::campo, "the kind that chooses the variant"},
    {"TgbBanco399", "", "cob399_400.ret", 3, 1, 1, conferida::nenhuma, "no kind compared but the variant's"},
    // CNAB 240: the record kind at 8 and the segment letter at 14 of a detail, which the host
    // checks (2, 3 or 4 in a batch; a capital letter).
    {"TgbBanco001", "", "cob001_240.ret", 3, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco001", "", "cob001_240.ret", 3, 14, 14, conferida::estrutura, "segment T"},
    {"TgbBanco001", "", "cob001_240.ret", 4, 14, 14, conferida::estrutura, "segment U"},
    {"TgbBanco033", "", "cob033_240.ret", 3, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco033", "", "cob033_240.ret", 4, 14, 14, conferida::estrutura, "segment U"},
    {"TgbBanco041", "", "cob041_240.ret", 3, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco041", "", "cob041_240.ret", 3, 14, 14, conferida::estrutura, "segment T"},
    {"TgbBanco085", "", "cob085_240.ret", 3, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco085", "", "cob085_240.ret", 3, 14, 14, conferida::estrutura, "segment T"},
    {"TgbBanco104", "", "cob104_240.ret", 3, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco104", "", "cob104_240.ret", 13, 14, 14, conferida::estrutura, "segment W"},
    {"TgbBanco104", "SIGCB", "cob104_240sigcb.ret", 3, 14, 14, conferida::estrutura, "segment T"},
    {"TgbBanco104", "SIGCB", "cob104_240sigcb.ret", 11, 14, 14, conferida::estrutura, "segment W"},
    {"TgbBanco756", "", "cob756_240.ret", 3, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco756", "", "cob756_240.ret", 3, 14, 14, conferida::estrutura, "segment T"},
    {"TgbBanco756", "BB", "cob756_240bb.ret", 2, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco756", "BB", "cob756_240bb.ret", 3, 14, 14, conferida::estrutura, "segment U"},
    {"TgbBanco453", "", "cob453_240.ret", 3, 8, 8, conferida::estrutura, "record kind"},
    {"TgbBanco453", "", "cob453_240.ret", 8, 14, 14, conferida::estrutura, "segment W"},
    // Wallets that choose where a title's numbers are read.
    {"TgbBanco356", "", "cob356_400.ret", 3, 174, 175, conferida::campo, "wallet 57: the our-number at 47-59"},
    {"TgbBanco237", "", "cob237_400.ret", 3, 22, 24, conferida::campo, "wallet 6: SeuNumero from the our-number"},
    {"TgbBanco044", "", "cob237_400.ret@044", 3, 22, 24, conferida::campo, "wallet 6: SeuNumero from the our-number"},
    {"TgbBanco074", "", "cob237_400.ret@074", 3, 22, 24, conferida::nenhuma, "the wallet chooses nothing"},
    // Bank 001's debit or credit of an entry.
    {"TgbBanco001", "", "cob001_400.ret", 2, 319, 319, conferida::campo, "1 a debit, 2 a credit", true},
    // Classes that read no return.
    {"TgbBanco038", "", "cob237_400.ret", 0, 0, 0, conferida::sem_leitor, "no return reader"},
    {"TgbBanco151", "", "cob237_400.ret", 0, 0, 0, conferida::sem_leitor, "no return reader"},
    {"TgbBanco244", "", "cob237_400.ret", 0, 0, 0, conferida::sem_leitor, "no return reader"},
    {"TgbBanco347", "", "cob237_400.ret", 0, 0, 0, conferida::sem_leitor, "no return reader"},
};

}  // namespace

// Every collection reader of the registration list, on its returns, for each mark it compares:
// a blank, a lower-case letter or a stray byte over it refuses the file naming the line (and,
// for a field the reader checks itself, the positions), never another kind of record or another
// title's number. A reader that compares no such field says so in its row.
TEST(DamagedMarks, AMarkWithABlankALowerCaseLetterOrAStrayByteRefusesTheFile)
{
    register_collection_plugins();
    std::set<std::string> cobertos;
    int danificados = 0;
    for (const marca& m : marcas) {
        SCOPED_TRACE(std::string(m.leitor) + " " + m.arquivo + " line " + std::to_string(m.linha) + " " +
                     std::to_string(m.de) + "-" + std::to_string(m.ate) + ": " + m.por_que);
        ASSERT_NE(runtime::FindClass(m.leitor), nullptr);
        const linhas original = retorno(m.arquivo);
        const leitura lida = ler(m.leitor, m.ajuste, bytes_de(original));
        cobertos.insert(m.leitor);
        if (m.como == conferida::sem_leitor) {
            EXPECT_NE(lida.erro, "");
            EXPECT_TRUE(lida.titulos.empty());
            continue;
        }
        ASSERT_EQ(lida.erro, "");
        ASSERT_FALSE(lida.titulos.empty());
        const auto l = static_cast<std::size_t>(m.linha - 1);
        const auto de = static_cast<std::size_t>(m.de - 1);
        const std::string campo = original[l].substr(de, static_cast<std::size_t>(m.ate - m.de + 1));
        const std::string inicio = "Linha " + std::to_string(m.linha) + " do retorno" +
                                   (m.como == conferida::campo ? ", posições " + std::to_string(m.de) + "-" +
                                                                     std::to_string(m.ate) + ": '"
                                                               : std::string(": "));
        for (const std::string& dano : danos_da_marca(campo)) {
            SCOPED_TRACE("'" + dano + "'");
            linhas d = original;
            d[l].replace(de, dano.size(), dano);
            const leitura r = ler(m.leitor, m.ajuste, bytes_de(d));
            if (m.brancos && dano.find_first_not_of(' ') == std::string::npos) {
                EXPECT_EQ(r.erro, "");
                continue;
            }
            if (m.como == conferida::nenhuma) {
                EXPECT_EQ(r.erro, "");
                ASSERT_EQ(r.titulos.size(), lida.titulos.size());
                for (std::size_t i = 0; i < r.titulos.size(); ++i) {
                    EXPECT_EQ(r.titulos[i].NossoNumero, lida.titulos[i].NossoNumero);
                    EXPECT_EQ(r.titulos[i].SeuNumero, lida.titulos[i].SeuNumero);
                    EXPECT_EQ(r.titulos[i].TipoOcorrencia, lida.titulos[i].TipoOcorrencia);
                }
                continue;
            }
            EXPECT_EQ(r.erro.substr(0, inicio.size()), inicio) << r.erro;
            ++danificados;
        }
    }
    // The test plug-ins of test_plugins.h are no members of the registration list.
    const std::set<std::string> de_teste{"TgbBanco901", "TgbBanco902", "TgbBanco903"};
    int leitores = 0;
    for (const auto* c : runtime::class_registry::instance().classes()) {
        if (c->name().rfind("TgbBanco", 0) != 0 || de_teste.count(c->name()) || !c->publishes<gb_op_ler>("LerRetorno"))
            continue;
        ++leitores;
        EXPECT_TRUE(cobertos.count(c->name())) << c->name() << " has no row: which marks does it compare?";
    }
    EXPECT_GE(leitores, 41);
    EXPECT_GT(danificados, 200);
}

// The same fields with a well-formed value the reader does not know keep the reading the layout
// gives any other value: a wallet other than 57 or 6 (or blank) reads the other positions, a
// segment letter no group holds is passed over, a digit kind the layout passes over is passed.
TEST(DamagedMarks, AWellFormedValueTheReaderDoesNotKnowKeepsItsReading)
{
    register_collection_plugins();
    const struct {
        const char* leitor;
        const char* arquivo;
        int linha, de;
        const char* valor;
        int titulo;                       // the title the line reads, -1 when it is passed over
        const char* nosso = nullptr;      // its NossoNumero, where the case names it
        bool seu_numero_lido = false;     // its SeuNumero is 38-62 as read
    } casos[] = {
        {"TgbBanco356", "cob356_400.ret", 3, 174, "58", 1, "0000000"},
        {"TgbBanco356", "cob356_400.ret", 3, 174, "  ", 1, "0000000"},
        {"TgbBanco356", "cob356_400.ret", 3, 174, "57", 1, "123456789"},
        {"TgbBanco237", "cob237_400.ret", 3, 22, "007", 1, nullptr, true},
        {"TgbBanco237", "cob237_400.ret", 3, 22, "   ", 1, nullptr, true},
        {"TgbBanco399", "cob399_400.ret", 2, 1, "X", 0},
        {"TgbBanco001", "cob001_400.ret", 3, 1, "5", -1},
        {"TgbBanco001", "cob001_240.ret", 4, 14, "Q", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.leitor) + " " + c.arquivo + " line " + std::to_string(c.linha) + " '" +
                     c.valor + "'");
        linhas l = retorno(c.arquivo);
        const leitura antes = ler(c.leitor, "", bytes_de(l));
        ASSERT_EQ(antes.erro, "");
        const std::string valor(c.valor);
        l[static_cast<std::size_t>(c.linha - 1)].replace(static_cast<std::size_t>(c.de - 1), valor.size(), valor);
        const leitura r = ler(c.leitor, "", bytes_de(l));
        ASSERT_EQ(r.erro, "");
        if (c.titulo < 0) {
            EXPECT_EQ(r.titulos.size() + 1, antes.titulos.size());
            continue;
        }
        ASSERT_EQ(r.titulos.size(), antes.titulos.size());
        const gb_titulo_fields& t = r.titulos[static_cast<std::size_t>(c.titulo)];
        if (c.nosso) {
            EXPECT_EQ(t.NossoNumero, c.nosso);
        }
        if (c.seu_numero_lido) {
            EXPECT_EQ(t.SeuNumero, l[static_cast<std::size_t>(c.linha - 1)].substr(37, 25));
        }
    }
}

// Bank 356: the wallet at 174-175 is a code. A return whose wallet 57 gives the our-number
// 0000000054321 at 47-59 reads it; the wallet written " 7", "5 " or "5a" refuses the file naming
// the line and positions, never reads 65-71 and settles another title.
TEST(DamagedMarks, Bank356ADamagedWallet57RefusesTheFile)
{
    register_collection_plugins();
    linhas l = retorno("cob356_400.ret");
    ASSERT_EQ(l[2].substr(173, 2), "57");
    l[2].replace(46, 13, "0000000054321");
    const leitura lida = ler("TgbBanco356", "", bytes_de(l));
    ASSERT_EQ(lida.erro, "");
    ASSERT_EQ(lida.titulos.size(), 3u);
    EXPECT_EQ(lida.titulos[1].NossoNumero, "0000000054321");
    for (const char* carteira : {" 7", "5 ", "5a"}) {
        SCOPED_TRACE(carteira);
        linhas d = l;
        d[2].replace(173, 2, carteira);
        const leitura r = ler("TgbBanco356", "", bytes_de(d));
        EXPECT_EQ(r.erro, std::string("Linha 3 do retorno, posições 174-175: '") + carteira +
                              "' is not a valid integer value");
    }
}

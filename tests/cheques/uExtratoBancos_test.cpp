// The eleven bank statement readers, and every registered statement reader under damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cheques/statements/uExtratoBanco000.h"
#include "cheques/statements/uExtratoBancario.h"
#include "collection/host/gbCnab.h"
#include "runtime/datetime.h"
#include "runtime/text.h"
#include "tests/cheques/extrato_teste.h"
#include "tests/support/danos.h"

using namespace uExtratoBancario;
using namespace teste_extrato;

namespace {

const char* const bancos[] = {"001", "033", "041", "104", "237", "241",
                              "341", "356", "389", "399", "756"};

// The generic file as the bank writes it, with the changes of one case, read by the bank's reader.
struct leitura {
    TExtratoBancario extrato;
    const TMovimento& operator[](int i) const { return extrato.Movimentos[i].Movimento; }
    int count() const { return extrato.Movimentos.Count(); }
};

void ler_banco(const std::string& banco, const std::function<void(TStringList&)>& mudar,
               leitura& r)
{
    TStringList l = arquivo_do_banco(banco);
    if (mudar) mudar(l);
    const std::string erro =
        mensagem([&] { EXPECT_TRUE(ler("TExtratoBanco" + banco, r.extrato, l)); });
    ASSERT_EQ(erro, "");
}

using ler_bytes = std::function<danos::leitura<TMovimento>(const std::string& bytes)>;

// The reader of a class as the damaged-file oracle calls it: the file split as the host splits a
// loaded one, what it raised, and the movements it left (none when it raised).
ler_bytes leitor_de(const std::string& classe)
{
    register_statement_readers();
    const runtime::registered_class* c = runtime::FindClass(classe);
    if (!c) return {};
    auto* op = c->method<extrato_op_ler>("LerRetorno");
    return [op](const std::string& bytes) {
        TStringList retorno;
        cnab::linhas_do_retorno(runtime::cp1252_to_utf8(bytes), retorno);
        TExtratoBancario extrato;
        danos::leitura<TMovimento> r;
        try {
            if (!op(extrato, retorno)) r.erro = "false";
        } catch (const std::exception& e) {
            r.erro = std::string("erro: ") + e.what();
            EXPECT_EQ(extrato.Movimentos.Count(), 0) << e.what();
        }
        for (int i = 0; i < extrato.Movimentos.Count(); ++i) r.itens.push_back(extrato.Movimentos[i].Movimento);
        return r;
    };
}

// The generic file in the bank of a reader's class, as Windows-1252 lines that it reads: bank
// 341's reads its branch and account at positions of its own.
std::vector<std::string> arquivo_lido(const std::string& classe, const ler_bytes& ler)
{
    std::vector<std::string> linhas;
    for (const auto& s : arquivo_do_banco(classe.substr(13))) linhas.push_back(runtime::utf8_to_cp1252(s));
    if (!ler(danos::bytes_de(linhas)).erro.empty())
        for (auto& s : linhas)
            if (s[7] == '3') s = com(com(com(s, 48, "CV123"), 54, "0042"), 66, "12345");
    return linhas;
}

}  // namespace

TEST(StatementReaders, RegisteredInTheirUnitsOrder)
{
    register_statement_readers();
    std::vector<std::string> nomes;
    for (const auto* c : runtime::class_registry::instance().classes())
        if (c->name().rfind("TExtratoBanco", 0) == 0 && c->publishes<extrato_op_ler>("LerRetorno"))
            nomes.push_back(c->name().substr(13));
    const std::vector<std::string> ordem = {"000", "356", "241", "237", "389", "033",
                                            "104", "399", "341", "001", "756", "041"};
    ASSERT_GE(nomes.size(), ordem.size());
    EXPECT_EQ(std::vector<std::string>(nomes.begin(), nomes.begin() + 12), ordem);
    EXPECT_NE(runtime::FindClass("textratobanco341"), nullptr);
}

// What all eleven read alike from the generic file: a blank branch check digit stays blank, and
// the balance dates come from 143-150.
TEST(StatementReaders, EveryBankReadsTheGenericFile)
{
    for (const char* banco : bancos) {
        SCOPED_TRACE(banco);
        leitura r;
        // An account written left-aligned has no digits at 66-70 for bank 341.
        ler_banco(banco, [](TStringList& l) { l[3] = com(l[3], 59, "000000012345"); }, r);
        ASSERT_EQ(r.count(), 6);
        EXPECT_EQ(r[0].DvAgencia, " ");
        EXPECT_EQ(r[1].DvAgencia, "X");
        EXPECT_EQ(r[3].DvAgencia, " ");
        EXPECT_EQ(r[3].CategoriaLancamento, clSaldo);
        EXPECT_EQ(r[3].DataLancamento, EncodeDate(2026, 3, 17));
        EXPECT_EQ(r[3].DataConciliacao, EncodeDate(2026, 3, 17));
        EXPECT_EQ(r[0].CodBanco, std::stoi(banco));
        EXPECT_EQ(r.extrato.DataGeracaoArquivo, EncodeDate(2026, 3, 15));
        EXPECT_EQ(r.extrato.HoraGeracaoArquivo,
                  std::string(banco) == "001" ? "00:00:00" : "08:30:15");
    }
}

TEST(StatementReaders, BankDifferences)
{
    const auto detalhe = [](TStringList& l, int linha, int pos, const std::string& t) {
        l[linha] = com(l[linha], pos, t);
    };
    const struct caso {
        const char* banco;
        const char* nome;
        std::function<void(TStringList&)> mudar;
        std::function<void(const leitura&)> conferir;
    } casos[] = {
        {"001", "accounts of 12 digits, balances of 7, short cheque numbers",
         [&](TStringList& l) { detalhe(l, 2, 202, "0007-89   123456"); },
         [](const leitura& r) {
             EXPECT_EQ(r[0].Conta, "000000012345");
             EXPECT_EQ(r[3].Conta, "0012345");
             EXPECT_EQ(r[0].NumeroDocumento, "789");
             EXPECT_EQ(r[0].DataConciliacao, EncodeDate(2026, 3, 16));
         }},
        {"033", "version 040: dates from 135; accounts without fill; transfer history",
         [&](TStringList& l) {
             detalhe(l, 2, 170, "117");
             detalhe(l, 2, 202, "000123FAVORECIDO FULANO        X");
         },
         [](const leitura& r) {
             EXPECT_EQ(r[0].DataLancamento, EncodeDate(2026, 3, 15));
             EXPECT_EQ(r[0].DataConciliacao, EncodeDate(2026, 3, 15));
             EXPECT_EQ(r[3].DataLancamento, EncodeDate(2026, 3, 17));
             EXPECT_EQ(r[0].Conta, "12345");
             EXPECT_EQ(r[3].Conta, "12345");
             EXPECT_EQ(r[0].CategoriaLancamento, cldTransfEntreContas);
             EXPECT_EQ(r[0].NumeroDocumento, "123");
             EXPECT_EQ(r[0].HistoricoLancamento, "CHEQUE COMPENSADO FAVORECIDO FULANO");
             EXPECT_EQ(r[2].NumeroDocumento, "ABC-1");
         }},
        {"033", "version 030: dates from 143",
         [&](TStringList& l) { detalhe(l, 0, 164, "030"); },
         [](const leitura& r) {
             EXPECT_EQ(r[0].DataLancamento, EncodeDate(2026, 3, 16));
             EXPECT_EQ(r[0].DataConciliacao, EncodeDate(2026, 3, 16));
         }},
        {"237", "blank version: dates from 135; marked entry left out, its balance kept",
         [&](TStringList& l) {
             detalhe(l, 0, 164, "   ");
             detalhe(l, 3, 15, "1");
         },
         [](const leitura& r) {
             ASSERT_EQ(r.count(), 5);
             EXPECT_EQ(r[0].DataLancamento, EncodeDate(2026, 3, 15));
             EXPECT_EQ(r[1].CodCategoriaLancamento, "102");
             EXPECT_EQ(r[2].CategoriaLancamento, clSaldo);
             EXPECT_EQ(r[2].ValorMovimento, Currency::from_cents(1000000));
         }},
        {"237", "version 030, second line, document read again when zeros",
         [&](TStringList& l) {
             detalhe(l, 0, 164, "030");
             detalhe(l, 2, 202, "0001234  SEGUNDA LINHA");
             detalhe(l, 3, 202, "000000012345");
             detalhe(l, 4, 202, "0001234");
         },
         [](const leitura& r) {
             EXPECT_EQ(r[0].DataLancamento, EncodeDate(2026, 3, 16));
             EXPECT_EQ(r[0].NumeroDocumento, "1234");  // category 101
             EXPECT_EQ(r[0].SegundaLinhaExtrato, "SEGUNDA LINHA");
             EXPECT_EQ(r[1].NumeroDocumento, "12345");
             EXPECT_EQ(r[1].SegundaLinhaExtrato, "12345");
             EXPECT_EQ(r[2].NumeroDocumento, "0001234");
             EXPECT_EQ(r[0].Conta, "0012345");
         }},
        {"756", "histories 501 and 551 left out, 552 read; document read again when zeros",
         [&](TStringList& l) {
             detalhe(l, 2, 173, "501 ");
             detalhe(l, 3, 173, " 551");
             detalhe(l, 4, 173, "552 ");
             detalhe(l, 4, 202, "000000012345");
             detalhe(l, 7, 202, "0001234");
         },
         [](const leitura& r) {
             ASSERT_EQ(r.count(), 4);
             EXPECT_EQ(r[0].CodigoHistorico, "552 ");
             EXPECT_EQ(r[0].NumeroDocumento, "12345");
             EXPECT_EQ(r[1].CategoriaLancamento, clSaldo);
             EXPECT_EQ(r[2].NumeroDocumento, "0001234");  // category 216
         }},
        {"041", "accounts of 12 digits",
         {},
         [](const leitura& r) {
             ASSERT_EQ(r.count(), 6);
             EXPECT_EQ(r[0].Conta, "000000012345");
             EXPECT_EQ(r[3].Conta, "000000012345");
         }},
        {"104", "the account lies in 62-70 only; short document numbers",
         [&](TStringList& l) {
             detalhe(l, 2, 59, "999000012345");
             detalhe(l, 5, 59, "999000054321");
             detalhe(l, 3, 202, "12345678");
         },
         [](const leitura& r) {
             EXPECT_EQ(r[0].Conta, "0012345");
             EXPECT_EQ(r[3].Conta, "0054321");
             EXPECT_EQ(r[1].NumeroDocumento, "1234567");
         }},
        {"241", "every category keeps the digits of its document",
         [&](TStringList& l) {
             detalhe(l, 2, 202, "000123-4");
             detalhe(l, 4, 202, "000123-4");
         },
         [](const leitura& r) {
             EXPECT_EQ(r[0].NumeroDocumento, "0001234");
             EXPECT_EQ(r[2].NumeroDocumento, "0001234");
         }},
        {"341", "five account digits; agreement and branch of their own; transfer history",
         [&](TStringList& l) {
             detalhe(l, 2, 48, "CV123 0042 000001234567");
             detalhe(l, 3, 59, "000000012345");
             detalhe(l, 2, 122, "123412345678");
             detalhe(l, 2, 170, "213");
             detalhe(l, 2, 177, "TED   RECEBIDA");
             detalhe(l, 2, 235, "000456");
             detalhe(l, 3, 170, "117");
             detalhe(l, 3, 177, " DOC  ");
         },
         [](const leitura& r) {
             EXPECT_EQ(r[0].CodConvenio, "CV123");
             EXPECT_EQ(r[0].Agencia, "0042");
             EXPECT_EQ(r[0].Conta, "34567");
             EXPECT_EQ(r[0].AgenciaContaOrigemLancamento, "123412345678");
             EXPECT_EQ(r[0].HistoricoLancamento, "TEDPARA: 1234.12345678");
             EXPECT_EQ(r[0].NumeroDocumento, "000456");
             // No origin written: its blanks stay.
             EXPECT_EQ(r[1].HistoricoLancamento, "DOCPARA:     .        ");
             EXPECT_EQ(r[2].HistoricoLancamento, "TARIFA BANCARIA");
             EXPECT_EQ(r[3].CodConvenio, "CONVENIO 123");
             EXPECT_EQ(r[3].Agencia, "1234");
             EXPECT_EQ(r[3].Conta, "0012345");
         }},
        {"356", "the reconciliation date is the accounting date",
         nullptr,
         [](const leitura& r) {
             EXPECT_EQ(r[0].DataLancamento, EncodeDate(2026, 3, 16));
             EXPECT_EQ(r[0].DataConciliacao, EncodeDate(2026, 3, 15));
             EXPECT_EQ(r[3].DataConciliacao, EncodeDate(2026, 3, 17));
         }},
        {"389", "accounts of seven digits, documents in 202-221",
         [&](TStringList& l) { detalhe(l, 3, 202, "  DOC 1234567890123 X"); },
         [](const leitura& r) {
             EXPECT_EQ(r[0].Conta, "0012345");
             EXPECT_EQ(r[1].NumeroDocumento, "DOC 1234567890123");
         }},
        {"399", "entry accounts as they read, balances of seven digits",
         nullptr,
         [](const leitura& r) {
             EXPECT_EQ(r[0].Conta, "12345");
             EXPECT_EQ(r[2].Conta, "987654321098");
             EXPECT_EQ(r[3].Conta, "0012345");
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + ": " + c.nome);
        leitura r;
        ler_banco(c.banco, c.mudar, r);
        c.conferir(r);
    }
}

TEST(StatementReaders, Bank356FailsOnAZeroAccountingDate)
{
    TStringList l = arquivo_do_banco("356");
    l[3] = com(l[3], 135, "00000000");
    TExtratoBancario extrato;
    EXPECT_EQ(mensagem([&] { ler("TExtratoBanco356", extrato, l); }),
              "Erro ao processar o arquivo.\r\nLinha 4 do retorno, posições 135-142: '00000000' is not a valid date");
    EXPECT_EQ(extrato.Movimentos.Count(), 0);
}

TEST(StatementReaders, EveryBankRefusesALayoutOtherThanCnab240)
{
    for (const char* banco : bancos) {
        SCOPED_TRACE(banco);
        TExtratoBancario extrato;
        extrato.LayoutArquivo = uExtratoBancario::laCNAB400;
        extrato.CodBanco = 12;
        EXPECT_EQ(mensagem([&] { ler(std::string("TExtratoBanco") + banco, extrato,
                                     arquivo_do_banco(banco)); }),
                  "Layout não implementado para o Banco: 12");
    }
}

// Every registered statement reader gets thousands of damaged files: it returns, or raises a
// clear error and leaves the movements it was handed as they were.
TEST(StatementReaders, DamagedFilesGiveAResultOrAClearError)
{
    register_statement_readers();
    std::vector<std::pair<std::string, extrato_op_ler*>> leitores;
    for (const auto* c : runtime::class_registry::instance().classes())
        if (c->name().rfind("TExtratoBanco", 0) == 0 && c->publishes<extrato_op_ler>("LerRetorno"))
            leitores.emplace_back(c->name(), c->method<extrato_op_ler>("LerRetorno"));
    ASSERT_GE(leitores.size(), 12u);

    std::mt19937 aleatorio(20261216);
    const std::string alfabeto = "0123456789 D135d-\xC7\xE9\t";
    const TStringList generico = arquivo_generico();
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    long arquivos = 0, lidos = 0;
    while (std::chrono::steady_clock::now() < limite && arquivos < 60000) {
        for (const auto& [nome, op] : leitores) {
            std::vector<std::string> l;
            for (const auto& s : generico)
                l.push_back(runtime::utf8_to_cp1252(com(s, 1, nome.substr(13))));
            const int n = 1 + static_cast<int>(aleatorio() % 5);
            for (int k = 0; k < n && !l.empty(); ++k) {
                auto& alvo = l[aleatorio() % l.size()];
                switch (aleatorio() % 5) {
                case 0:
                    for (int j = 0; j < 3 && !alvo.empty(); ++j)
                        alvo[aleatorio() % alvo.size()] = alfabeto[aleatorio() % alfabeto.size()];
                    break;
                case 1:
                    alvo.resize(aleatorio() % (alvo.size() + 1));
                    break;
                case 2:
                    l.erase(l.begin() + aleatorio() % l.size());
                    break;
                case 3:
                    l.insert(l.begin() + aleatorio() % l.size(), alvo);
                    break;
                default:
                    l.resize(aleatorio() % (l.size() + 1));
                    break;
                }
            }
            TStringList retorno;
            for (const auto& s : l) retorno.Add(runtime::cp1252_to_utf8(s));
            TExtratoBancario extrato;
            extrato.Movimentos.Add();
            try {
                op(extrato, retorno);
                ++lidos;
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()), "") << nome;
                EXPECT_EQ(extrato.Movimentos.Count(), 1) << nome;
            }
            ++arquivos;
        }
    }
    EXPECT_GT(arquivos, 1000);
    EXPECT_GT(lidos, 0);
}

// Bank 041's reader leaves its last line unread, but the file is checked whole first: a line after
// the trailer, a file cut to three lines, a file without its trailer are refused, not read short.
TEST(StatementReaders, Bank041RefusesDamagedFilesItsLastLineRuleWouldHide)
{
    const std::function<void(TStringList&)> danos[] = {
        [](TStringList& l) { l.Add(l[2]); },
        [](TStringList& l) {
            while (l.Count() > 3) l.Delete(3);
        },
        [](TStringList& l) { l.Delete(9); },
    };
    for (const auto& mudar : danos) {
        TStringList l = arquivo_do_banco("041");
        mudar(l);
        TExtratoBancario extrato;
        EXPECT_EQ(mensagem([&] { ler("TExtratoBanco041", extrato, l); }).rfind("Linha ", 0), 0u);
        EXPECT_EQ(extrato.Movimentos.Count(), 0);
    }
}

// Every registered statement reader, on the generic file in its own bank, damaged one way at a
// time: refused with no movement kept, or exactly the movements of the file untouched but for
// the damages danos.h accepts.
TEST(StatementReaders, DamagedFilesGiveTheOriginalMovementsOrAreRefused)
{
    std::mt19937 aleatorio(20261218);
    long comparados = 0;
    for (const auto& m : extrato::membros()) {
        SCOPED_TRACE(m.classe);
        const ler_bytes ler = leitor_de(m.classe);
        ASSERT_TRUE(ler);
        const std::vector<std::string> linhas = arquivo_lido(m.classe, ler);
        danos::verificar<TMovimento>({.nome = m.classe, .linhas = linhas, .coluna_tipo = 8, .coluna_segmento = 14},
                                     ler, aleatorio, comparados);
        danos::verificar_brancos<TMovimento>(
            {.nome = m.classe, .linhas = linhas}, ler,
            [](const TMovimento& a, const TMovimento& b) {
                return std::tie(a.DataLancamento, a.DataConciliacao, a.ValorMovimento) ==
                       std::tie(b.DataLancamento, b.DataConciliacao, b.ValorMovimento);
            },
            comparados);
    }
    EXPECT_GE(extrato::membros().size(), 12u);
    EXPECT_GT(comparados, 3000);
}

namespace {

// Where a statement reader compares a mark with the values its layout writes to choose what an
// entry is or where its fields lie (the debit or credit at 169, the category at 170-172, the
// layout version at 164-166, the mark of an entry left out): the field it names when it refuses
// one (line, first and last positions) and the byte damaged in it; Branco where a blank there is
// damage (the layout writes a value), Minuscula where a lower-case letter is (its values are
// capitals or digits). Every mark is damaged with the stray bytes too, and with Outros.
struct marca_do_extrato {
    const char* leitor;
    int linha, de, ate, coluna;
    bool branco, minuscula;
    const char* outros = "";
};

// What every reader compares: a debit or credit is a letter (a lower-case "d" a credit) or a
// blank, in an entry and in a balance; the category is a code of digits.
std::vector<marca_do_extrato> marcas_de_todo_leitor(const char* leitor)
{
    return {{leitor, 3, 169, 169, 169, false, false, "1"},
            {leitor, 6, 169, 169, 169, false, false, "0"},
            {leitor, 3, 170, 172, 170, true, true},
            {leitor, 5, 170, 172, 171, true, true, "A"}};
}

std::vector<marca_do_extrato> marcas_dos_extratos()
{
    std::vector<marca_do_extrato> m;
    for (const auto& membro : extrato::membros())
        for (const auto& r : marcas_de_todo_leitor(membro.classe)) m.push_back(r);
    // The version that chooses where a detail's dates lie: a code whole, or blanks.
    m.push_back({"TExtratoBanco033", 1, 164, 166, 165, true, true});
    m.push_back({"TExtratoBanco237", 1, 164, 166, 164, true, true});
    // The marks of an entry left out: 237's "1" at 15, blank in an entry read; 756's history code,
    // read trimmed.
    m.push_back({"TExtratoBanco237", 4, 15, 15, 15, false, true});
    m.push_back({"TExtratoBanco756", 3, 173, 176, 174, true, true});
    m.push_back({"TExtratoBanco756", 8, 173, 176, 175, true, true});
    return m;
}

}  // namespace

// Every statement reader on the generic file in its own bank: each mark it compares, damaged
// with a blank where the layout writes a value, a lower-case letter where its values are
// capitals and a stray byte, refuses the file naming the line and the positions, never reads a
// debit as a credit, an entry of another category or an entry left out.
TEST(StatementReaders, AMarkWithABlankALowerCaseLetterOrAStrayByteRefusesTheFile)
{
    const std::vector<marca_do_extrato> marcas = marcas_dos_extratos();
    std::set<std::string> cobertos;
    int danificados = 0;
    for (const auto& m : marcas) {
        SCOPED_TRACE(std::string(m.leitor) + " line " + std::to_string(m.linha) + " column " +
                     std::to_string(m.coluna));
        const ler_bytes ler = leitor_de(m.leitor);
        ASSERT_TRUE(ler);
        const std::vector<std::string> original = arquivo_lido(m.leitor, ler);
        ASSERT_EQ(ler(danos::bytes_de(original)).erro, "");
        const char era = original[static_cast<std::size_t>(m.linha - 1)][static_cast<std::size_t>(m.coluna - 1)];
        std::string danos = std::string("\xFF+*") + m.outros;
        if (m.branco) danos += ' ';
        if (m.minuscula) danos += era >= 'A' && era <= 'Z' ? static_cast<char>(era - 'A' + 'a') : 'a';
        const std::string erro = "erro: Erro ao processar o arquivo.\r\nLinha " + std::to_string(m.linha) +
                                 " do retorno, posições " + std::to_string(m.de) + "-" + std::to_string(m.ate) + ": ";
        for (const char dano : danos) {
            ASSERT_NE(dano, era);
            std::vector<std::string> d = original;
            d[static_cast<std::size_t>(m.linha - 1)][static_cast<std::size_t>(m.coluna - 1)] = dano;
            const auto r = ler(danos::bytes_de(d));
            EXPECT_EQ(r.erro.substr(0, erro.size()), erro) << "'" << dano << "' read: " << r.erro;
            ++danificados;
        }
        cobertos.insert(m.leitor);
    }
    for (const auto& m : extrato::membros()) EXPECT_TRUE(cobertos.count(m.classe)) << m.classe << " has no row";
    EXPECT_GT(danificados, 200);
}

// The debit or credit as the layout reads it: "D" a debit, a blank none given, any other letter
// a credit, a lower-case "d" too.
TEST(StatementReaders, DebitOrCreditIsALetterOrABlank)
{
    const struct {
        const char* marca;
        TTipoLancamento tipo;
    } casos[] = {{"D", tlDebito}, {" ", tlNaoInformado}, {"C", tlCredito}, {"d", tlCredito}, {"X", tlCredito}};
    for (const auto& m : extrato::membros()) {
        const ler_bytes ler = leitor_de(m.classe);
        const std::vector<std::string> original = arquivo_lido(m.classe, ler);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(m.classe) + " '" + c.marca + "'");
            std::vector<std::string> l = original;
            l[2] = com(l[2], 169, c.marca);
            l[5] = com(l[5], 169, c.marca);
            const auto r = ler(danos::bytes_de(l));
            ASSERT_EQ(r.erro, "");
            ASSERT_EQ(r.itens.size(), 6u);
            EXPECT_EQ(r.itens[0].TipoLancamento, c.tipo);
            EXPECT_EQ(r.itens[3].TipoLancamento, c.tipo);
        }
    }
}

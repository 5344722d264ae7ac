// What every payment return reader shares: the 400-character returns whose codes no table holds,
// and numeric fields that are no numbers.
#include <gtest/gtest.h>

#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/support/campo_danificado.h"
#include "tests/support/source_path.h"


namespace {

std::string dados(const std::string& nome)
{
    return std::string(TEST_DATA_DIR) + "/" + nome;
}

TStringList carregar(const std::string& arquivo)
{
    TStringList l;
    l.Text(runtime::cp1252_to_utf8(runtime::read_file_bytes(dados(arquivo))));
    return l;
}

gb_op_ler* leitor(const char* classe)
{
    register_payment_plugins();
    const runtime::registered_class* c = runtime::FindClass(classe);
    return c ? c->method<gb_op_ler>("LerRetpagto") : nullptr;
}

}  // namespace

// The three-character occurrence of these returns is looked up in a table of two-character
// codes, which never holds it: the text stays as the layout gives it, and the title is neither
// paid nor refused (a payment the bank made must not read as refused, to be paid twice).
TEST(PaymentReturns, Cnab400CodesOfNoTableGiveTheNeutralStatus)
{
    runtime::set_clock([] { return EncodeDate(2026, 6, 1); });
    const struct {
        const char* classe;
        const char* arquivo;
        const char* banco;  // at 77-79 of the header
        int titulo;
        const char* codigo;
        const char* texto;
    } casos[] = {
        {"Tgbpagto001", "pagto001_400.ret", "001", 0, "BD ", "BD - Outras Ocorrencias nao especificadas"},
        {"Tgbpagto001", "pagto001_400.ret", "001", 1, "00 ", "00 - Outras Ocorrencias nao especificadas"},
        // Only two blanks are no code for bank 001's table.
        {"Tgbpagto001", "pagto001_400.ret", "001", 2, "   ", " - Outras Ocorrencias nao especificadas"},
        {"TgbPagto356", "pagto001_400.ret", "356", 0, "BD ", "BD - Outras Ocorrencias nao especificadas"},
        {"TgbPagto356", "pagto001_400.ret", "356", 2, "   ", " - Outras Ocorrencias nao especificadas"},
        {"TgbPagto479", "pagto001_400.ret", "479", 1, "00 ", "00 - Outras Ocorrencias nao especificadas"},
        {"Tgbpagto341", "ret341_400.ret", "341", 0, "BD ", "BD - Outras Ocorrencias nao especificadas"},
        {"Tgbpagto341", "ret341_400.ret", "341", 1, "ABC", "ABC - Outras Ocorrencias nao especificadas"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.classe) + " " + std::to_string(c.titulo));
        gb_op_ler* op = leitor(c.classe);
        ASSERT_NE(op, nullptr);
        TStringList l = carregar(c.arquivo);
        l[0].replace(76, 3, c.banco);
        TgbCobranca run;
        ASSERT_TRUE(op(run, l));
        ASSERT_GT(run.Titulos.Count(), c.titulo);
        const TgbTitulo& t = run.Titulos[c.titulo];
        EXPECT_EQ(t.CodOcorrenciaPgto1, c.codigo);
        EXPECT_EQ(t.OcorrenciaPgto1, c.texto);
        EXPECT_EQ(t.TipoOcorrencia, toRetornoOutrasOcorrencias);
    }
    runtime::reset_clock();
}

// A sign, a comma or a blank among the digits of an amount, a date or a number refuses the file,
// naming the line and the positions, where a number was once read with its sign.
TEST(PaymentReturns, ANumericFieldThatIsNoNumberRefusesTheFile)
{
    runtime::set_clock([] { return EncodeDate(2026, 6, 1); });
    const char* valor = "is not a valid floating point value";
    const char* data = "is not a valid date";
    const test_support::campo_danificado casos[] = {
        {"Tgbpagto001", "pagto001_240.ret", 3, 120, 15, "-", valor},
        {"Tgbpagto001", "pagto001_240.ret", 3, 120, 15, "000000000010,50", valor},
        {"Tgbpagto001", "pagto001_240.ret", 3, 94, 8, "+", data},
        {"Tgbpagto001", "pagto001_400.ret", 2, 372, 13, "-", valor},
        {"Tgbpagto001", "pagto001_400.ret", 2, 153, 13, "+", valor},
        {"Tgbpagto001", "pagto001_400.ret", 2, 111, 6, "-", data},
        {"Tgbpagto341", "ret341_400.ret", 3, 153, 13, "-", valor},
        {"Tgbpagto341", "ret341_pagamentos.ret", 3, 120, 15, "-", valor},
        {"TgbPagto479", "pagto479_240.ret", 3, 163, 15, "-", valor},
        // A blank after a digit is a digit lost, never a smaller amount.
        {"Tgbpagto001", "pagto001_400.ret", 2, 153, 13, " ", valor, 165},
        {"Tgbpagto634", "ret634_pagamentos.ret", 4, 151, 15, " ", valor, 165},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.arquivo) + " " + std::to_string(c.linha) + ":" + std::to_string(c.de));
        gb_op_ler* op = leitor(c.classe);
        ASSERT_NE(op, nullptr);
        test_support::espera_campo_recusado<TgbCobranca>(op, carregar(c.arquivo), c);
    }
    runtime::reset_clock();
}

// Bank 422's payments: the CNAB 400 remittance compared byte for byte with the file in data/,
// its totals and refusals, and the return read back into titles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto422.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The paying company shared by the three kinds of title below; each calls it first and then sets
// only its own fields.
void empresa(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("422");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "1300012";
    c.ContaBancaria.DigitoConta = "4";
}

// The typed line of a bill with its dots and blanks, and the bar code it stands for.
const char* const linha_digitavel = "34191.23450 67890.123450 67890.123450 7 91070000049885";
// Built from the typed line by dropping the last digit of each of its first three fields and
// moving the rest: 3419, then 7, then 91070000049885, then 12345, 6789012345 and 6789012345, in
// all 4 + 1 + 14 + 5 + 10 + 10 = 44 digits.
const char* const codigo_barras = "34197910700000498851234567890123456789012345";

// A complete bill, with a value in each amount, so that an amount written in another's place shows
// in the file. The code is given as typed, dots and blanks included, which makes the writer
// convert it.
void boleto(TgbTitulo& t)
{
    empresa(t);
    t.FormaLancamento = flBloqueto;
    t.EspecieDocumento = edDuplicata;
    t.SeuNumero = "BOL 1";
    sacado(t, tiPessoaJuridica, "11222333000181", "Fornecedor Alfa Ltda", "", "", "", "", "", "", "");
    t.Sacado.ContaBancaria.CodigoAgencia = "0456";
    t.Sacado.ContaBancaria.NumeroConta = "98765";
    t.NumeroDocumento = "NF123";
    t.NossoNumero = " 0 ";
    t.CodBarraPgto = linha_digitavel;
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(50000);
    t.ValorAbatimento = centavos(200);
    t.ValorDesconto = centavos(50);
    t.ValorMulta = centavos(100);
    t.ValorMoraJuros = centavos(25);
    t.ValorOutrasDespesas = centavos(10);
    // The amounts agree: 500.00 - 2.00 - 0.50 + 1.00 + 0.25 + 0.10 = 498.85, which is also the
    // value at the end of the typed line.
    t.Valorpagamento = centavos(49885);
}

// A credit to a person, identified by account instead of bar code.
void ted(TgbTitulo& t)
{
    empresa(t);
    t.FormaLancamento = flTED;
    t.SeuNumero = "TED 7";
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "", "", "", "", "", "", "");
    t.Sacado.ContaBancaria.CodigoAgencia = "4321";
    t.Sacado.ContaBancaria.NumeroConta = "987651";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.Valorpagamento = centavos(101250);
    // Amounts of a bill that a credit does not write.
    t.ValorMulta = centavos(999);
    t.ValorAbatimento = centavos(999);
}

// A payment by cheque: the payee has neither account nor bar code here, only a document number.
void cheque(TgbTitulo& t)
{
    empresa(t);
    t.FormaLancamento = flchequepagtoadministrativo;
    t.EspecieDocumento = edCobranca;
    t.SeuNumero = "CHQ 9";
    sacado(t, tiPessoaJuridica, "44555666000199", "Imobiliária Gama", "", "", "", "", "", "", "");
    t.NumeroDocumento = "ALUG03";
    t.DataVencimento = EncodeDate(2026, 3, 12);
    t.Valorpagamento = centavos(300000);
}

// Runs are made both through the host, which saves and reads files, and by direct calls to
// gbPagto422 for the tests that look at single lines or messages.
class Pagto422 : public ::testing::Test {
protected:
    Pagto422()
    {
        // The host's GerarPagamento and LerRetPgto depend on the registered payment classes, so
        // this comes before any test uses them.
        register_payment_plugins();
        run.NumeroArquivo = 27;
        // The date and time of the file are fixed here, so the expected bytes do not depend on the
        // day of the run.
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.LayoutArquivo = laCNAB400;
        run.NomeArquivo = pasta / "pagto422.rem";
    }

    // Writes the current titles straight into a list, without a file. It uses EXPECT_TRUE because
    // ASSERT macros cannot be used in a function that returns a value.
    TStringList linhas()
    {
        TStringList l;
        EXPECT_TRUE(gbPagto422::GerarPagtoCNAB400(run, l));
        return l;
    }

    // Declared before run, so it is already built when the constructor forms the file name, and it
    // outlives run.
    pasta_temporaria pasta{"pagto422"};
    TgbCobranca run;
};

TEST(Pagto422Layouts, EveryRecordTableCoversItsRecord)
{
    int tabelas = 0;
    for (const auto* l : cnab::layouts()) {
        // With 0 as its start, rfind can match only at the beginning of the name, so this keeps
        // the tables whose name starts with that text.
        if (l->name.rfind("422 pagamento", 0) != 0) continue;
        ++tabelas;
        EXPECT_EQ(cnab::check_layout(*l), std::vector<std::string>{}) << l->name;
    }
    // Without this count the test would pass with no table checked, for instance after a change of
    // the names.
    EXPECT_EQ(tabelas, 7);
}

TEST_F(Pagto422, BillCreditAndChequeWithTheTrailersTotals)
{
    // One title of each kind, in this order; the records and the sums of the trailer in the data
    // file depend on it.
    adicionar(run, boleto);
    adicionar(run, ted);
    adicionar(run, cheque);
    EXPECT_TRUE(run.GerarPagamento());
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), runtime::read_file_bytes(dados("pag422.rem")));
}

TEST_F(Pagto422, FinesOfTheBillsAloneAddUpInTheTrailer)
{
    adicionar(run, boleto, [](TgbTitulo& t) {
        t.ValorMulta = centavos(100);
        // The interest is set to zero so that the total checked at 346 can come from the fines
        // alone.
        t.ValorMoraJuros = Currency();
    });
    adicionar(run, ted);
    adicionar(run, boleto, [](TgbTitulo& t) {
        t.ValorMulta = centavos(250);
        t.ValorMoraJuros = Currency();
        t.Valorpagamento = centavos(1);
    });
    adicionar(run, cheque);
    const TStringList l = linhas();
    ASSERT_EQ(l.Count(), 6);
    const std::string& trailer = l[5];
    // 100 + 250 = 350: the 999 set as fine in the credit is left out.
    EXPECT_EQ(Copy(trailer, 346, 15), "000000000000350");
    // The same holds for abatements: two bills of 200 give 400, without the credit's 999.
    EXPECT_EQ(Copy(trailer, 249, 15), "000000000000400");
    // The payments of all four titles do add up, whatever their kind: 49885 + 101250 + 1 + 300000
    // = 451136.
    EXPECT_EQ(Copy(trailer, 125, 15), "000000000451136");
    EXPECT_EQ(Copy(trailer, 365, 15), Copy(trailer, 125, 15));
    // Header, four details and trailer: the trailer is record 6.
    EXPECT_EQ(Copy(trailer, 395, 6), "000006");
}

TEST_F(Pagto422, DetailFieldsByFormaAndCedente)
{
    // Each case is a title, a change to it and the texts expected in its record, at positions
    // counted from 1. Only the listed fields are compared, so a case can show one rule at a time.
    const struct {
        preencher f;
        std::function<void(TgbTitulo&)> muda;
        std::vector<std::pair<int, std::string>> campos;  // position, text
    } casos[] = {
        // A 44-digit code is written as it is; its first three digits at 248.
        {boleto, [](TgbTitulo& t) { t.CodBarraPgto = codigo_barras; t.NossoNumero = "N1"; },
         {{304, codigo_barras}, {248, "341"}, {193, "N1              "}}},
        // Fewer than three digits fill like any number instead of shortening the record.
        {boleto, [](TgbTitulo& t) { t.CodBarraPgto = "1-2"; },
         {{248, "012"}, {304, std::string(42, '0') + "12"}}},
        {ted, [](TgbTitulo& t) { t.FormaLancamento = fldocted; }, {{140, "CC "}, {107, "2"}}},
        {ted, [](TgbTitulo& t) { t.FormaLancamento = flDOC; t.Cedente.TipoInscricao = tiPessoaFisica; },
         {{140, "DOC"}, {107, "1"}, {2, "02"}}},
        // A cedente of another kind: "3" at 107 and "03" at 2-3, after a title that set "01".
        {ted, [](TgbTitulo& t) { t.Cedente.TipoInscricao = tiOutro; }, {{107, "3"}, {2, "03"}}},
        {cheque, [](TgbTitulo& t) { t.Cedente.TipoInscricao = tiOutro; }, {{2, "03"}, {140, "CHQ"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campos.front().second);
        run.Titulos.Clear();
        // An ordinary bill always goes first, so the title of the case follows another one and
        // anything carried over from the earlier record would show.
        adicionar(run, boleto);
        adicionar(run, c.f, c.muda);
        const TStringList l = linhas();
        // Header, bill, the title of the case, trailer: index 2 below is the record under test.
        ASSERT_EQ(l.Count(), 4);
        // A field that is too short or too long would shift all that follows it, so the length of
        // each record is checked as well as the listed texts.
        for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(Length(l[i]), 400);
        for (const auto& [pos, texto] : c.campos) EXPECT_EQ(Copy(l[2], pos, Length(texto)), texto) << pos;
    }
}

TEST_F(Pagto422, RefusalsOfTheWriter)
{
    TStringList l;
    // A forma that this bank's writer has no record for; the failure passes through the host
    // unchanged.
    adicionar(run, ted, [](TgbTitulo& t) { t.FormaLancamento = flPIX; });
    EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }), "Forma de pagamento não definida.");
    // The title from the step before is still in the list, so the layout is the reason for this
    // refusal.
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { gbPagto422::GerarPagtoCNAB400(run, l); }),
              "CNAB400 é o único layout disponível para Este banco ");
    // The layout is still the wrong one, yet the message is about the empty list: emptiness is
    // checked before the layout.
    run.Titulos.Clear();
    EXPECT_EQ(mensagem([&] { gbPagto422::GerarPagtoCNAB400(run, l); }), "Não há títulos para gerar pagamento");
}

TEST(Pagto422Linha, TypedLineBecomesTheBarCode)
{
    // Dots and blanks make no difference, so this call and the next give the same code.
    EXPECT_EQ(gbPagto422::ConverterLinhaDigitavelBoleto(linha_digitavel), codigo_barras);
    EXPECT_EQ(gbPagto422::ConverterLinhaDigitavelBoleto(ExtrairDigitos(linha_digitavel)), codigo_barras);
    // A code that already has 44 digits passes through, so converting twice does no harm.
    EXPECT_EQ(gbPagto422::ConverterLinhaDigitavelBoleto(codigo_barras), codigo_barras);
    // A text too short to be a typed line comes back as it was, with its dot.
    EXPECT_EQ(gbPagto422::ConverterLinhaDigitavelBoleto("12.3"), "12.3");
}

// ---- return ----

std::string detalhe(char letra, const char* codigo, std::initializer_list<std::pair<int, std::string>> mais)
{
    // A valid detail with the fields that the tests share; the operation letter, the occurrence
    // code and mais make the difference between lines.
    std::string l = linha(400, {{1, "101"}, {4, "12345678000195"}, {18, "01300012"}, {29, "0001234"},
                                {38, "BOL 1"}, {63, "11222333000181"}, {109, codigo}, {111, "150326"},
                                {153, "0000000050000"}, {296, "Fornecedor Alfa Ltda"}});
    // The index counts from 0, so this is position 108, just before the code at 109.
    l[107] = letra;
    // These texts go over the base record and win over it where they overlap. Each replaces as
    // many characters as it brings, so the line keeps its 400 as long as the text ends inside it.
    for (const auto& [pos, texto] : mais) l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
}

TEST_F(Pagto422, ReturnReadsEachOperationIntoATitleOfItsOwn)
{
    // Six details give five titles: the C line with code 09 and the k line after it account for
    // one between them, which carries the number written only on the k line. The small k is
    // accepted like the capital.
    const TStringList r = lista({
        linha(400, {{1, "02RETORNO"}, {47, "COMERCIO ACAO LTDA"}, {77, "422"}, {95, "090326"}, {389, "000027"}}),
        detalhe('I', "01", {{218, "0000000049885"}, {385, "160326"}}),
        detalhe('C', "09", {}),
        detalhe('k', "11", {{80, "NOSSO12345"}}),
        detalhe('K', "13", {{358, "0000000000100"}}),
        detalhe('C', "12", {}),
        detalhe('X', "99", {}),
        linha(400, {{1, "9"}}),
    });
    // Saved and read back through the host, so the file reading is part of the test.
    r.SaveToFile(run.NomeArquivo);
    EXPECT_TRUE(run.LerRetPgto());
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 5);

    const TgbTitulo& i = run.Titulos[0];
    EXPECT_EQ(i.Cedente.Nome, "COMERCIO ACAO LTDA");
    EXPECT_EQ(i.Cedente.ContaBancaria.Banco.Codigo(), "422");
    EXPECT_EQ(i.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(i.Cedente.CodigoCedente, "01300012");
    // The number keeps the blanks of its 25 columns, 38 to 62, whereas the payee's name below
    // comes back trimmed.
    EXPECT_EQ(i.SeuNumero, "BOL 1                    ");
    EXPECT_EQ(i.Sacado.Nome, "Fornecedor Alfa Ltda");
    EXPECT_EQ(i.DataOcorrencia, EncodeDate(2026, 3, 15));
    EXPECT_EQ(i.ValorDocumento, centavos(50000));
    EXPECT_EQ(i.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(i.Valorpagamento, centavos(49885));
    EXPECT_EQ(i.ValorAbatimento, centavos(49885));
    EXPECT_EQ(i.DataCredito, EncodeDate(2026, 3, 16));
    EXPECT_EQ(i.OcorrenciaPgto1, "LIQUIDACAO");
    EXPECT_EQ(i.CodOcorrenciaPgto1, "01");

    const TgbTitulo& k = run.Titulos[1];
    EXPECT_EQ(k.TipoOcorrencia, toRetornoEntradaTitulo);
    EXPECT_EQ(k.NossoNumero, "NOSSO12345");
    EXPECT_EQ(k.OcorrenciaPgto1, "INCLUSAO (CAPTURA DO TITULO)");
    EXPECT_EQ(k.DataCredito, 0);  // nothing of the line before

    const TgbTitulo& baixa = run.Titulos[2];
    EXPECT_EQ(baixa.TipoOcorrencia, toRetornoBaixado);
    EXPECT_EQ(baixa.Valorpagamento, centavos(100));
    EXPECT_EQ(baixa.OcorrenciaPgto1, "BAIXA (POR COBRANCA)");

    const TgbTitulo& c = run.Titulos[3];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(c.OcorrenciaPgto1, "ALTERACAO REJEITADA");
    EXPECT_EQ(c.CodOcorrenciaPgto1, "12");

    // Another letter sets only the fields of every detail, nothing of the line before.
    const TgbTitulo& x = run.Titulos[4];
    // Compared with a new title and not with a fixed value, so the check means "left untouched"
    // whatever the default is.
    EXPECT_EQ(x.TipoOcorrencia, TgbTitulo().TipoOcorrencia);
    EXPECT_EQ(x.CodOcorrenciaPgto1, "");
    EXPECT_EQ(x.SeuNumero, i.SeuNumero);
    // The description of an unknown code does exist and includes the code, but the X line above
    // did not receive it.
    EXPECT_EQ(gbPagto422::DescricaoOcorrenciaPgto("99"), "INSTRUCAO NAO IDENTIFICADA 99");
}

TEST_F(Pagto422, ReturnHeaderChecks)
{
    // The two beginnings fail in different ways: each changes one of the first two characters of
    // the "02" that a good return starts with.
    const struct {
        const char* inicio;
        std::string mensagem;
    } casos[] = {
        {"01", run.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240"},
        {"12", "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB400"},
    };
    for (const auto& c : casos) {
        // A good detail follows the bad header, so the count of zero titles shows that the refusal
        // comes before any detail is read.
        const TStringList r = lista({linha(400, {{1, c.inicio}}), detalhe('I', "01", {}), linha(400, {{1, "9"}})});
        EXPECT_EQ(mensagem([&] { gbPagto422::LerRetPagtoCNAB400(run, r); }), c.mensagem);
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

}  // namespace

// Bank 399's payments: the CNAB 240 remittance byte for byte with data/, the bank's own bills
// first in a run of bills, failures shown in the dialog, and the return read back into titles.
#include <gtest/gtest.h>

#include "payments/gbPagto399.h"
#include "runtime/class_registry.h"
#include "runtime/dialogs.h"
#include "runtime/strutils.h"
#include "tests/payments/test_pagamentos.h"

namespace {

using namespace pagamentos;

// The two codes differ only in their first three digits, the bank's number, so any difference in
// how the bills are sorted or paid comes from the bank alone.
const char* const barras_237 = "23791234500000150001234567890123456789012345";
const char* const barras_399 = "39991234500000150001234567890123456789012345";

// Adds to the common fixture a fixed clock and scripted dialogs, since this bank's writer uses
// both.
class Pagto399 : public run_pagamento {
protected:
    Pagto399()
    {
        // The clock is pinned because the file header is dated by it; with the real time the byte
        // comparisons would fail on each run.
        runtime::set_clock([] { return EncodeDateTime(2026, 3, 9, 8, 5, 7, 0); });
        // Gives dialogs a default reply, so a failure shown to the user does not wait for one. The
        // member is declared below but is already built when this body runs.
        dialogos.set_default_answer(runtime::scripted_dialogs::answer{});
    }
    void titulo(preencher f, const std::function<void(TgbTitulo&)>& muda = {})
    {
        run_pagamento::titulo("399", f, muda);
    }
    // Returns a change for titulo that turns the common bill into a given one; pago is in cents.
    // It captures by value because it is called after this function has returned, when references
    // to its parameters would dangle.
    static std::function<void(TgbTitulo&)> boleto_de(const char* barras, const char* seu, const char* nosso,
                                                     std::int64_t pago, TFormaLancamento forma)
    {
        return [=](TgbTitulo& t) {
            t.CodBarraPgto = barras;
            t.SeuNumero = seu;
            t.NossoNumero = nosso;
            t.Valorpagamento = centavos(pago);
            t.FormaLancamento = forma;
        };
    }

    runtime::scripted_dialogs dialogos;
};

TEST_F(Pagto399, RegisteredWithItsTwoOperations)
{
    // Searched with other capitals than the registered name, which the next check expects
    // unchanged.
    const auto* c = runtime::FindClass("Tgbpagto399");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "TgbPagto399");
    EXPECT_TRUE(c->publishes<gb_op_gerar>("GerarPagto"));
    EXPECT_TRUE(c->publishes<gb_op_ler>("LerRetpagto"));
    EXPECT_FALSE(c->publishes<gb_op_titulo>("CalcularDigitoNossoNumero"));
}

// A first title flBloqueto: the 399 bills first, then the 237 one, in batches "30" and "31",
// each J numbered by its place in the list; the header dated by the clock.
TEST_F(Pagto399, BillsOfTheBankComeFirst)
{
    // The formas given here do not fit the bar codes on purpose: the writer has to replace them
    // with those that follow from the bank in the code.
    titulo(boleto, boleto_de(barras_237, "NF 1004", "4004", 14600, flBloqueto));
    titulo(boleto, boleto_de(barras_399, "NF 1005", "4005", 15000, fldocted));
    titulo(boleto, boleto_de(barras_399, "NF 1006", "4006", 12000, flpagtotitulosoutrosbancos));
    ASSERT_TRUE(run.GerarPagamento());
    EXPECT_EQ(salvo(), runtime::read_file_bytes(dados("pagto399_boletos.rem")));
    ASSERT_EQ(run.Titulos.Count(), 3);
    // The writer reorders run.Titulos itself, not a copy. The two 399 bills keep their order among
    // themselves, 1005 before 1006, and the 237 bill moves from first to last.
    EXPECT_EQ(run.Titulos[0].SeuNumero, "NF 1005");
    EXPECT_EQ(run.Titulos[1].SeuNumero, "NF 1006");
    EXPECT_EQ(run.Titulos[2].SeuNumero, "NF 1004");
    // The formas are overwritten in the titles as well: fldocted and flpagtotitulosoutrosbancos
    // both become the bank's own settlement, and flBloqueto becomes payment of another bank's
    // bill.
    EXPECT_EQ(run.Titulos[0].FormaLancamento, flliquidacaotitulosdobanco);
    EXPECT_EQ(run.Titulos[1].FormaLancamento, flliquidacaotitulosdobanco);
    EXPECT_EQ(run.Titulos[2].FormaLancamento, flpagtotitulosoutrosbancos);
    // Failures of this writer may end in a dialog instead of an exception, so an empty request
    // list is part of a successful run.
    EXPECT_TRUE(dialogos.requests().empty());
}

// Otherwise list order: two credits counting 6 records (payees of 11 and 14 digits give "1"
// and "2"), then three bills counting 5.
TEST_F(Pagto399, CreditsAndBillsInListOrder)
{
    // The payee with 11 digits is set only here; the second credit keeps the common one with 14.
    // The first batch counts 6 records: header, A and B twice, trailer.
    titulo(credito, [](TgbTitulo& t) {
        sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
               "Centro", "01310100", "São Paulo", "SP");
        t.SeuNumero = "NF 1001";
    });
    titulo(credito);
    titulo(boleto, boleto_de(barras_237, "NF 1004", "4004", 14600, flpagtotitulosoutrosbancos));
    titulo(boleto, boleto_de(barras_237, "NF 1005", "4005", 14600, flpagtotitulosoutrosbancos));
    // A bill of bank 399 left last with the forma of other banks: as the first title is not
    // flBloqueto, it is neither moved nor given another forma. The batch counts 5: header, three
    // J, trailer.
    titulo(boleto, boleto_de(barras_399, "NF 1006", "4006", 14600, flpagtotitulosoutrosbancos));
    ASSERT_TRUE(run.GerarPagamento());
    EXPECT_EQ(salvo(), runtime::read_file_bytes(dados("pagto399_creditos.rem")));
}

TEST_F(Pagto399, OneBatchPerRunOfEqualFormas)
{
    // The fourth title has the forma of the first two but does not join them, since the third
    // stands between: batches hold 2, 1 and 1 titles.
    for (const auto f : {flcreditocontacorrente, flcreditocontacorrente, fldocted, flcreditocontacorrente})
        titulo(credito, [f](TgbTitulo& t) { t.FormaLancamento = f; });
    TStringList l;
    ASSERT_TRUE(TgbPagto399::GerarPagto(run, l));
    // File header, a header and trailer for each of 3 batches, segments A and B for each of 4
    // titles, file trailer: 1 + 6 + 8 + 1 = 16 lines.
    ASSERT_EQ(l.Count(), 1 + 3 * 2 + 4 * 2 + 1);
    EXPECT_EQ(Copy(l[7], 4, 4) + Copy(l[7], 12, 2), "000203");
    // The first two titles used numbers 1 to 4, and the third goes on with 5 and 6: segment
    // numbers do not restart in a new batch.
    EXPECT_EQ(Copy(l[8], 9, 6) + Copy(l[9], 9, 6), "00005A00006B");
    // The file trailer holds 3 batches and 16 records, the same 16 as the line count above.
    EXPECT_EQ(Copy(l[l.Count() - 1], 18, 12), "000003000016");
}

TEST_F(Pagto399, FailuresGoToTheDialog)
{
    // The wrong layout is raised as an exception and never reaches the dialog. The list is empty
    // here too, so the layout is looked at first.
    run.LayoutArquivo = laCNAB400;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbPagto399::GerarPagto(run, l); }),
              "CNAB240 é o único layout disponível para Este banco ");
    EXPECT_TRUE(dialogos.requests().empty());

    run.LayoutArquivo = laCNAB240;
    // Starts as true, so the false expected below must come from the writer.
    bool resultado = true;
    EXPECT_EQ(mensagem([&] { resultado = TgbPagto399::GerarPagto(run, l); }), "");
    EXPECT_FALSE(resultado);
    ASSERT_EQ(dialogos.requests().size(), 1u);
    EXPECT_EQ(dialogos.requests()[0].text, "Não há títulos para gerar pagamento");
    EXPECT_EQ(dialogos.requests()[0].icon, runtime::dialog_icon::error);
    EXPECT_EQ(dialogos.requests()[0].buttons, runtime::dialog_buttons::ok);

    // A forma without a code stops the run at its batch header.
    dialogos.clear();
    titulo(credito);
    titulo(credito, [](TgbTitulo& t) { t.FormaLancamento = flTED; });
    EXPECT_FALSE(TgbPagto399::GerarPagto(run, l));
    ASSERT_EQ(dialogos.requests().size(), 1u);
    EXPECT_EQ(dialogos.requests()[0].text,
              "Ocorrência inválida em remessa - Nosso número: 1002 / Seu número: NF 1002");
    // The five lines are the file header and the whole first batch: header, A, B and trailer.
    // Nothing of the second batch is added, nor is anything left from the calls before.
    EXPECT_EQ(l.Count(), 5);  // kept, and not saved by the host
}

// A, B, three J: a title per A and J, the file header's company and account in each.
TEST_F(Pagto399, Cnab240Return)
{
    // Read from the file in data/; an empty text means that no failure was raised.
    ASSERT_EQ(ler("pagto399_240.ret"), "");
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    EXPECT_EQ(run.NumeroArquivo, 28);
    ASSERT_EQ(run.Titulos.Count(), 4);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "399");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    // The company of the file header is found in Sacado, while the bank and the kind of
    // inscription are checked in Cedente.
    EXPECT_EQ(a.Sacado.Nome, "COMERCIO ACAO LTDA");
    // Text fields come back with the padding of the record, leading blanks here and trailing ones
    // in SeuNumero, so code that compares them must trim.
    EXPECT_EQ(a.Sacado.ContaBancaria.NumeroConta, "       67890");
    EXPECT_EQ(a.SeuNumero, "NF 1001             ");
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.Valorpagamento, centavos(1050));
    EXPECT_EQ(a.MotivoRejeicaoComando, "Crédito efetuado.");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    const TgbTitulo& j = run.Titulos[1];
    EXPECT_EQ(Trim(j.NossoNumero), "4004");
    EXPECT_EQ(j.Valorpagamento, centavos(14600));
    EXPECT_EQ(j.DataCredito, EncodeDate(2026, 3, 19));
    EXPECT_EQ(j.MotivoRejeicaoComando, "Confirmação pagamento agendado.");
    EXPECT_EQ(j.TipoOcorrencia, toRetornoRegistroRecusado);
    // An unknown code does not stop the reading; it is kept inside the text so that the user can
    // look it up.
    EXPECT_EQ(run.Titulos[2].MotivoRejeicaoComando, "Ocorrência não ident. Cód.: 03");
    EXPECT_EQ(run.Titulos[3].MotivoRejeicaoComando, "Parcela \"Cobrança não Registrada HSBC\" já cadastrada.");
}

TEST_F(Pagto399, OccurrenceCodesByNumberOrText)
{
    // "0" and "00" give the same text, so numeric codes match by value, while "O1" starts with the
    // letter O and matches as text. An empty code falls to the unknown text with nothing after the
    // colon.
    const struct { const char* codigo; const char* texto; } casos[] = {
        {"0", "Crédito efetuado."}, {"00", "Crédito efetuado."}, {"95", "Título já baixado."},
        {"O1", "OP´s pedentes."}, {"OH", "Contrato cancelado."}, {"03", "Ocorrência não ident. Cód.: 03"},
        {"ZZ", "Ocorrência não ident. Cód.: ZZ"}, {"", "Ocorrência não ident. Cód.: "}};
    for (const auto& c : casos) EXPECT_EQ(TgbPagto399::DescricaoOcorrencia(c.codigo), c.texto) << c.codigo;
}

TEST_F(Pagto399, ReturnsWithoutDetailsOrRefused)
{
    const std::string header = linha(240, {{1, "399"}, {8, "0"}, {18, "2"}, {143, "2"}, {144, "10032026"}, {158, "28"}});
    // Four well-formed lines without any detail are a valid return: the result is true and no
    // title is made.
    const TStringList quatro = lista({header, linha(240, {{8, "1"}, {9, "C"}}), linha(240, {{8, "5"}}), linha(240, {{8, "9"}})});
    bool resultado = false;
    EXPECT_EQ(mensagem([&] { resultado = TgbPagto399::LerRetpagto(run, quatro); }), "");
    EXPECT_TRUE(resultado);
    EXPECT_EQ(run.Titulos.Count(), 0);
    // One character short of a record. The message carries the length found, and the layout is
    // left as laOutro.
    const TStringList curta = lista({std::string(239, ' ')});
    EXPECT_EQ(mensagem([&] { TgbPagto399::LerRetpagto(run, curta); }), "Tamanho de registro inválido: 239");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    // The layout left by the short file does not matter: the reader gets as far as the batch line
    // and refuses its "D" at position 9.
    const TStringList sem_lote = lista({header, linha(240, {{9, "D"}})});
    EXPECT_EQ(mensagem([&] { TgbPagto399::LerRetpagto(run, sem_lote); }),
              "Este não é um lote de retorno de pagamento");
}

}  // namespace

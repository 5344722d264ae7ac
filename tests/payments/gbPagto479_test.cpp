// Bank 479's payments: the CNAB 240 remittance byte for byte with data/, what it takes from bank
// 001 and what it changes, and its return read back into one title per payment.
#include <gtest/gtest.h>

#include "payments/gbPagto479.h"
#include "runtime/class_registry.h"
#include "runtime/strutils.h"
#include "tests/payments/test_pagamentos.h"

namespace {

using namespace pagamentos;

class Pagto479 : public run_pagamento {
protected:
    void titulo(preencher f, const std::function<void(TgbTitulo&)>& muda = {})
    {
        run_pagamento::titulo("479", f, muda);
    }
    TStringList gerar()
    {
        TStringList l;
        EXPECT_TRUE(TgbPagto479::GerarPagto(run, l));
        return l;
    }
};

TEST_F(Pagto479, RegisteredWithItsOperations)
{
    const auto* c = runtime::FindClass("TGBPAGTO479");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "TgbPagto479");
    EXPECT_TRUE(c->publishes<gb_op_gerar>("GerarPagto"));
    EXPECT_TRUE(c->publishes<gb_op_ler>("LerRetpagto"));
    EXPECT_TRUE(c->publishes<gb_op_titulo>("CalcularDigitoNossoNumero"));
    TgbTitulo t;
    t.NossoNumero = "5";
    EXPECT_EQ(TgbPagto479::CalcularDigitoNossoNumero(t), "X");
}

// Two bills, then a DOC credit: segments J numbered 1 and 3 counting 6 records, the agreement
// code at 33-52, "BANCO DO BRASIL" in the header, "700" from CamaraCentralizadora.
TEST_F(Pagto479, Cnab240FileThroughTheHost)
{
    titulo(boleto);
    titulo(boleto, [](TgbTitulo& t) {
        t.SeuNumero = "NF 1005";
        t.NossoNumero = "4005";
        t.Valorpagamento = centavos(15000);
    });
    titulo(credito, [](TgbTitulo& t) { t.CamaraCentralizadora = ccdoc; });
    ASSERT_TRUE(run.GerarPagamento());
    EXPECT_EQ(salvo(), runtime::read_file_bytes(dados("pagto479_240.rem")));
}

TEST_F(Pagto479, ClearingCodeFollowsCamaraCentralizadora)
{
    const struct { TCamaracentralizadora camara; TFormaLancamento forma; const char* codigo; } casos[] = {
        {ccdoc, fltedoutratitularidade, "700"}, {ccted, fldocted, "018"}, {ccCred, fldocted, "000"}};
    for (const auto& c : casos) {
        run.Titulos.Clear();
        titulo(credito, [&](TgbTitulo& t) {
            t.CamaraCentralizadora = c.camara;
            t.FormaLancamento = c.forma;
        });
        EXPECT_EQ(Copy(gerar()[2], 18, 3), c.codigo);
    }
}

TEST_F(Pagto479, RefusalsStopTheRun)
{
    titulo(boleto, [](TgbTitulo& t) { t.FormaLancamento = flPagTribCodBarra; });
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbPagto479::GerarPagto(run, l); }),
              "Ocorrência inválida em remessa - Nosso número: 4004 / Seu número: NF 1004");
    EXPECT_EQ(l.Count(), 1);  // stopped at its batch header
    run.Titulos.Clear();
    titulo(boleto, [](TgbTitulo& t) { t.NossoNumero.clear(); });
    EXPECT_EQ(mensagem([&] { TgbPagto479::GerarPagto(run, l); }), "Nosso numero nao preenchido");
    run.Titulos.Clear();
    titulo(credito);
    titulo(credito, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("1"); });
    EXPECT_EQ(mensagem([&] { TgbPagto479::GerarPagto(run, l); }),
              "O título (Nosso Número: 1002) não pertence ao banco 479 ");
}

// The 400-character file is bank 001's but for the payment kind of fldocted.
TEST_F(Pagto479, Cnab400PaymentKinds)
{
    run.LayoutArquivo = laCNAB400;
    const struct { TFormaLancamento forma; const char* tipo; } casos[] = {
        {fldocted, "DOC"}, {flDOC, "   "}, {flcreditocontacorrente, "CC "}, {flcobranca, "COB"}};
    for (const auto& c : casos) {
        run.Titulos.Clear();
        titulo(credito, [&](TgbTitulo& t) { t.FormaLancamento = c.forma; });
        const TStringList l = gerar();
        ASSERT_EQ(l.Count(), 3);
        EXPECT_EQ(Copy(l[1], 140, 3), c.tipo);
        EXPECT_EQ(Copy(l[0], 77, 3), "479");
    }
}

// Two batches: A with its B and a J, then a J. One title per payment, none for the batch
// headers and trailers between them; no kind of occurrence is set.
TEST_F(Pagto479, Cnab240ReturnGivesATitlePerPayment)
{
    ASSERT_EQ(ler("pagto479_240.ret"), "");
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 28);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "479");
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");
    EXPECT_EQ(a.Sacado.Nome, "FORNECEDOR BETA SA");
    EXPECT_EQ(a.SeuNumero, "NF 1002             ");
    EXPECT_EQ(a.ValorDocumento, centavos(1050));
    EXPECT_EQ(a.Valorpagamento, Currency());  // not read from a segment A
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.ValorAbatimento, centavos(10));
    EXPECT_EQ(a.ValorMoraJuros, Currency());
    EXPECT_EQ(a.OcorrenciaPgto2, "BD - Confirmação de Pagamento Agendado");
    const TgbTitulo& j = run.Titulos[1];
    EXPECT_EQ(Trim(j.NossoNumero), "4004");
    EXPECT_EQ(j.Valorpagamento, centavos(14600));
    EXPECT_EQ(j.DataVencimento, EncodeDate(2026, 3, 20));
    EXPECT_EQ(j.OcorrenciaPgto1, "00 - Crédito ou Débito Efetuado");
    EXPECT_EQ(j.ValorAbatimento, Currency());
    EXPECT_EQ(run.Titulos[2].CodOcorrenciaPgto1, "ZZ");
    for (int i = 0; i < run.Titulos.Count(); ++i)
        EXPECT_EQ(run.Titulos[i].TipoOcorrencia, toRemessaRegistrar) << i;
}

}  // namespace

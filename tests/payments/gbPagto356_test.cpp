// Bank 356's payments: the CNAB 240 remittance byte for byte with data/, segments chosen by
// forma, its refusals, and its returns, whose dates never stop the reading.
#include <gtest/gtest.h>

#include "payments/gbPagto356.h"
#include "runtime/class_registry.h"
#include "runtime/strutils.h"
#include "tests/payments/test_pagamentos.h"

namespace {

using namespace pagamentos;

// Every test starts from a title of bank 356 whose company has a registration type that is neither
// person nor firm, so the less usual inscription code is what the expected files and messages are
// built on.
class Pagto356 : public run_pagamento {
protected:
    // Hides the base method of the same name and fills in the bank. The type tiOutro is set before
    // muda runs, so a test's own change comes last and may override it; an empty muda is skipped,
    // since calling an empty std::function would throw.
    void titulo(preencher f, const std::function<void(TgbTitulo&)>& muda = {})
    {
        run_pagamento::titulo("356", f, [&](TgbTitulo& t) {
            t.Cedente.TipoInscricao = tiOutro;
            if (muda) muda(t);
        });
    }
    // Calls the writer directly with a throwaway list, leaving out the host and its file, and
    // gives back the message of the failure.
    std::string falha()
    {
        TStringList l;
        return mensagem([&] { TgbPagto356::GerarPagto(run, l); });
    }
};

// Starts from the common bill and changes only its forma, so whatever differs from an ordinary
// bill in the output comes from that one field.
void liquidacao(TgbTitulo& t)
{
    boleto(t);
    t.FormaLancamento = flliquidacaotitulosdobanco;
}

TEST_F(Pagto356, RegisteredWithItsOperations)
{
    // The lookup is written in lower case while the name below is checked in its registered case,
    // so the search must ignore case.
    const auto* c = runtime::FindClass("tgbpagto356");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "TgbPagto356");
    EXPECT_TRUE(c->publishes<gb_op_gerar>("GerarPagto"));
    EXPECT_TRUE(c->publishes<gb_op_ler>("LerRetpagto"));
    EXPECT_TRUE(c->publishes<gb_op_titulo>("GetCampoLivreCodigoBarra"));
}

// A credit, then two bills of the bank: A and B numbered 1 and 2, J numbered 3 and 5 counting
// 4 records; the company of another kind is "3" in the headers up to the first detail, "9" after.
TEST_F(Pagto356, Cnab240FileThroughTheHost)
{
    titulo(credito);
    titulo(liquidacao);
    // The second bill gets its own numbers and amounts, so that swapped or repeated titles would
    // show in the byte comparison.
    titulo(liquidacao, [](TgbTitulo& t) {
        t.SeuNumero = "NF 1005";
        t.NossoNumero = "4005";
        t.Valorpagamento = centavos(15000);
        t.ValMulta = centavos(4);
    });
    ASSERT_TRUE(run.GerarPagamento());
    // The comparison is of raw bytes, so line ends, padding and accents count too; a deliberate
    // change to the writer needs the data file changed with it.
    EXPECT_EQ(salvo(), runtime::read_file_bytes(dados("pagto356_240.rem")));
}

TEST_F(Pagto356, RefusalsStopTheRun)
{
    // nome only labels a failed case; texto is the whole expected message, compared exactly,
    // trailing blanks and line breaks included.
    struct caso {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        std::string texto;
    };
    const std::vector<caso> casos{
        {"forma without code", [](TgbTitulo& t) { t.FormaLancamento = flcreditocontapoupanca; },
         "Forma de pagamento inválida para este banco.\r\n"
         "Ocorrência inválida em remessa - Nosso número: 4004 / Seu número: NF 1004"},
        {"service without code", [](TgbTitulo& t) { t.TipoServico = tscobranca; },
         "Ocorrência inválida em remessa - Nosso número: 4004 / Seu número: NF 1004"},
        {"blank bar code", [](TgbTitulo& t) { t.CodBarraPgto = "   "; },
         "Codigo de barras nao preenchido, Titulo NF 1004"},
        {"blank our number", [](TgbTitulo& t) { t.NossoNumero = " "; },
         "Nosso numero nao preenchido, Titulo NF 1004"},
        {"another bank", [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("479"); },
         "O título (Nosso Número: 4004) não pertence ao banco 356 "},
    };
    for (const auto& c : casos) {
        // Titles pile up in run, so the list is emptied before each case. A valid credit goes
        // first, which puts the refused bill second and shows that the refusal names the failing
        // title and not the first one.
        run.Titulos.Clear();
        titulo(credito);
        titulo(liquidacao, c.muda);
        EXPECT_EQ(falha(), c.texto) << c.nome;
    }
    // The last case left a title of bank 479 in the list, yet the message is about the layout: the
    // layout is checked before the titles are.
    run.LayoutArquivo = laCNAB400;
    EXPECT_EQ(falha(), "Layout indisponivel para o banco 356");
    run.LayoutArquivo = laCNAB240;
    // The layout is put back first, so the empty list is the only thing left to refuse.
    run.Titulos.Clear();
    EXPECT_EQ(falha(), "Não há títulos para gerar pagamento");
}

// A and B, a J whose due date is the 31st of February, a line that is no detail, then two
// segments A: a title for each payment, the company for the credits only.
TEST_F(Pagto356, Cnab240Return)
{
    // An empty text means the reading raised nothing, even with impossible dates in the file.
    ASSERT_EQ(ler("pagto356_240.ret"), "");
    EXPECT_EQ(run.NumeroArquivo, 28);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    // ASSERT and not EXPECT, because the lines below index the list and must not run on a shorter
    // one.
    ASSERT_EQ(run.Titulos.Count(), 4);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "356");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, TDateTime(0));  // 31/02
    EXPECT_EQ(a.ValorDocumento, centavos(1050));
    EXPECT_EQ(a.ValorDesconto, centavos(20));
    EXPECT_EQ(a.ValorMoraJuros, Currency());
    // The text joins the occurrence code and its description with a dash.
    EXPECT_EQ(a.OcorrenciaPgto2, "BD - Confirmação de Pagamento Agendado");
    const TgbTitulo& j = run.Titulos[1];
    EXPECT_EQ(j.DataVencimento, TDateTime(0));
    // The credit date of the same title is still read: a bad due date empties its own field and
    // leaves its neighbours alone.
    EXPECT_EQ(j.DataCredito, EncodeDate(2026, 3, 19));
    EXPECT_EQ(j.Valorpagamento, centavos(14600));
    EXPECT_EQ(j.Cedente.Nome, "");
    EXPECT_EQ(Trim(run.Titulos[2].SeuNumero), "NF 1006");
    // A code such as ZZ also yields a text, so the title still says what the bank answered.
    EXPECT_EQ(run.Titulos[2].OcorrenciaPgto1, "ZZ - Outras Ocorrencias nao especificadas");
    // Compared without Trim, so all twenty characters of the number must match.
    EXPECT_EQ(run.Titulos[3].NossoNumero, "10070000000000000000");
    for (int i = 0; i < run.Titulos.Count(); ++i)
        EXPECT_EQ(run.Titulos[i].TipoOcorrencia, toRemessaRegistrar) << i;
}

TEST_F(Pagto356, ReturnRefusals)
{
    // The name appears only in the third message below; the other two do not mention the file.
    run.NomeArquivo = "ret.txt";
    // Each pair is a position counted from 1 and the text put there. Here the header names bank
    // 001 at position 1, which is refused although 143 marks a return.
    const TStringList outro_banco = lista({linha(240, {{1, "001"}, {8, "0"}, {143, "2"}}), linha(240, {{9, "C"}}),
                                           linha(240, {}), linha(240, {})});
    EXPECT_EQ(mensagem([&] { TgbPagto356::LerRetpagto(run, outro_banco); }),
              "Este não é um retorno de cobrança do banco 356 ");
    // The header is now acceptable, so the reader reaches the second line, where position 9 holds
    // "D" instead of the "C" of a payment batch.
    const TStringList sem_lote = lista({linha(240, {{1, "356"}, {8, "0"}, {18, "2"}, {143, "2"}, {158, "1"}}),
                                        linha(240, {{9, "D"}}), linha(240, {}), linha(240, {})});
    EXPECT_EQ(mensagem([&] { TgbPagto356::LerRetpagto(run, sem_lote); }),
              "Este não é um lote de retorno de pagamento");
    // Position 143 holds "1", a remittance, instead of "2". The list has this single line, so the
    // refusal must come before any later line is needed.
    const TStringList remessa = lista({linha(240, {{1, "356"}, {8, "0"}, {143, "1"}})});
    EXPECT_EQ(mensagem([&] { TgbPagto356::LerRetpagto(run, remessa); }),
              "ret.txt não é um arquivo de retorno de cobrança com layout CNAB240");
}

// The 400-character return is bank 001's, but a date that does not convert is no date.
TEST_F(Pagto356, Cnab400ReturnDatesNeverRaise)
{
    // 310226 is the 31st of February 2026, in the header at 95 and in the detail at 111, while
    // 150326 at 385 is a real date; one record thus shows both outcomes.
    const TStringList r = lista({linha(400, {{1, "02"}, {77, "356"}, {95, "310226"}, {389, "000028"}}),
                                 linha(400, {{1, "102"}, {111, "310226"}, {153, "0000000001050"},
                                             {372, "0000000001050"}, {385, "150326"}}),
                                 linha(400, {{1, "9"}})});
    ASSERT_EQ(mensagem([&] { EXPECT_TRUE(TgbPagto356::LerRetpagto(run, r)); }), "");
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, TDateTime(0));
    // Header and trailer make no title of their own, so three lines give one.
    ASSERT_EQ(run.Titulos.Count(), 1);
    EXPECT_EQ(run.Titulos[0].DataOcorrencia, TDateTime(0));
    EXPECT_EQ(run.Titulos[0].DataCredito, EncodeDate(2026, 3, 15));
    EXPECT_EQ(run.Titulos[0].Valorpagamento, centavos(1050));
}

}  // namespace

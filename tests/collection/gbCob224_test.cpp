// Banks 224 and 246: their CNAB 400 remittances compared byte for byte with the files in data/,
// and their returns read back into titles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob224.h"
#include "collection/banks/gbCob246.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Two fixed slips go through the remittance and return code of banks 224 and 246. The helpers
// build on each other: cedente and the two titulo functions fill a slip, dois_titulos puts both
// into the fixture's run, and detalhe and falha alter the first one and generate. Whole
// remittances are compared as bytes and single rules by column of one detail line. The return test
// goes the other way, reading one stored file with both banks and checking the titles left in run.
// Since run is shared, its list has to be refilled or cleared before each generation.
void cedente(TgbTitulo& t, const char* banco, const char* agencia, const char* conta, const char* digito)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "4567";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.CodigoAgencia = agencia;
    c.ContaBancaria.NumeroConta = conta;
    c.ContaBancaria.DigitoConta = digito;
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// A protest ten days after the due date and instructions that fill their field.
void titulo_um(TgbTitulo& t)
{
    t.Carteira = "109";
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.DataProtesto = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
    // These lines hold 16 and 15 characters, 31 in all, yet the slip is accepted under a limit of
    // 30, so the final space is not counted. Another visible character must tip it over, which the
    // test of the message limit relies on.
    t.Instrucoes.Add("Protestar em dez");
    t.Instrucoes.Add(" dias corridos ");
}

// Another account, no wallet code, no protest, a discount with its date.
void titulo_dois(TgbTitulo& t)
{
    t.Carteira = "110";
    t.VariacaoCarteira = "9";
    // An own number of "0" next to the first slip's "123" puts both cases into one compared file.
    t.NossoNumero = "0";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    t.ValorIOF = centavos(38);
    t.ValorAbatimento = centavos(500);
    sacado(t, tiOutro, "98765432000110", "Padaria Pão Quente Comércio de Alimentos", "Av. Brasil",
           "2000", "", "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank224 : public bank_fixture<TgbBanco224> {
protected:
    // Starts from an empty list, so it may be called again within a test and the changes made to
    // an earlier first title are gone. The bank code goes into both slips, because a title of
    // another bank makes the generation fail.
    void dois_titulos(const char* banco)
    {
        run.Titulos.Clear();
        TgbTitulo a;
        cedente(a, banco, "1234", "67890", "1");
        titulo_um(a);
        run.Titulos.Add(a);
        TgbTitulo b;
        cedente(b, banco, "4321", "11111", "2");
        titulo_dois(b);
        run.Titulos.Add(b);
    }

    // The first title's detail of bank Banco, the first title changed by Muda.
    std::string detalhe(const char* banco, const std::function<void(TgbTitulo&)>& muda)
    {
        dois_titulos(banco);
        muda(run.Titulos[0]);
        TStringList l;
        // The text is compared, not the pointer. A code other than "224" goes to bank 246.
        const bool gerou = std::string(banco) == "224" ? TgbBanco224::GerarRemessa(run, l)
                                                       : TgbBanco246::GerarRemessa(run, l);
        EXPECT_TRUE(gerou);
        // Record 0 is the header, so the first title's detail is record 1.
        return l[1];
    }

    // The message raised by bank 224 for the two slips once Muda has altered the first. The change
    // comes after dois_titulos, so it can also replace the bank code set there.
    std::string falha(const std::function<void(TgbTitulo&)>& muda)
    {
        dois_titulos("224");
        muda(run.Titulos[0]);
        TStringList l;
        return mensagem([&] { TgbBanco224::GerarRemessa(run, l); });
    }
};

}  // namespace

TEST_F(Bank224, RemittancesOfBothBanks)
{
    for (const char* banco : {"224", "246"}) {
        SCOPED_TRACE(banco);
        dois_titulos(banco);
        // Between the two passes only the bank code in the slips differs, so the same data must
        // give each bank's own file.
        EXPECT_EQ(gerar(), runtime::read_file_bytes(dados(std::string("cob") + banco + "_400.rem")));
    }
}

TEST_F(Bank224, WalletProtestAndInstructions)
{
    // Codes are matched as exact text: "101" gives "1", while "0101" with its leading zero and
    // "101 " with its trailing space give a blank. A single character such as "X" is written as it
    // is.
    const struct {
        const char* carteira;
        const char* codigo;
    } carteiras[] = {
        {"6", "6"}, {"109", "6"}, {"110", " "}, {"0101", " "}, {"101 ", " "}, {"101", "1"},
        {"150", "A"}, {"158", "L"}, {"", " "}, {"X", "X"},
    };
    for (const auto& c : carteiras) {
        SCOPED_TRACE(c.carteira);
        // Copy counts from 1, so this is column 108 of the detail.
        EXPECT_EQ(Copy(detalhe("224", [&](TgbTitulo& t) { t.Carteira = c.carteira; }), 108, 1), c.codigo);
    }

    const TDateTime venc = EncodeDate(2026, 3, 10);
    const struct {
        double dias;
        const char* banco;
        const char* instrucao;  // 157-160
        // The protest code stands in the first pair of 157-160 for bank 224 and in the second for
        // bank 246: ten days give "0900" and "0009", both with "10" in 392-393. A protest date
        // before the due date counts as no protest. Fractions are cut, not rounded: 5.5 days write
        // "05" and 99 days 20 hours still write "99".
        const char* campo;      // 392-393
    } protestos[] = {
        {10, "224", "0900", "10"}, {10, "246", "0009", "10"}, {0, "224", "1000", "00"},
        {0, "246", "0000", "00"},  {-2, "224", "1000", "00"}, {99 + 20.0 / 24, "224", "0900", "99"},
        {5.5, "246", "0009", "05"},
    };
    for (const auto& p : protestos) {
        SCOPED_TRACE(std::string(p.banco) + " " + std::to_string(p.dias));
        const std::string l = detalhe(p.banco, [&](TgbTitulo& t) {
            t.DataVencimento = venc;
            // Zero stands for a slip without a protest date; adding zero days would give the due
            // date itself instead.
            t.DataProtesto = p.dias == 0 ? 0 : venc + p.dias;
        });
        EXPECT_EQ(Copy(l, 157, 4), p.instrucao);
        EXPECT_EQ(Copy(l, 392, 2), p.campo);
    }
    // Four days and 20 hours are 4.83 days, which must not be rounded up to the minimum of 5.
    EXPECT_EQ(falha([&](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 4 + 20.0 / 24; }),
              "Quantidade de dias para protesto menor que 5");
    EXPECT_EQ(falha([&](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 100; }),
              "Quantidade de dias para protesto maior que 99");
    EXPECT_EQ(falha([](TgbTitulo& t) { t.Instrucoes.Add("x"); }),
              "Total de caracteres das mensagens superior a 30");
    // Only the first title changes bank, and that is enough to refuse the remittance.
    EXPECT_EQ(falha([](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("246"); }),
              "Titulo não pertence ao banco 224 - BANCO FIBRA S/A");

    // The variation is filled with zeros to three digits in columns 140-142.
    EXPECT_EQ(Copy(detalhe("246", [](TgbTitulo& t) { t.VariacaoCarteira = "12"; }), 140, 3), "012");
}

TEST_F(Bank224, ReturnsOfBothBanks)
{
    const TStringList arquivo = carregar("cob224_400.ret");
    ASSERT_TRUE(TgbBanco224::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    // An ASSERT, because the checks below index the titles and would read past a shorter list.
    ASSERT_EQ(run.Titulos.Count(), 3);
    const struct {
        const char* agencia;
        const char* conta;
        // The account is expected title by title, with its leading zeros kept: eight digits, then
        // seven, then none. Where it is missing, agency and number come out empty but the digit
        // stays one space.
        const char* digito;
    } contas[] = {{"0123", "00045678", "9"}, {"0123", "0045678", "9"}, {"", "", " "}};
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "224");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, contas[i].agencia);
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, contas[i].conta);
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, contas[i].digito);
        EXPECT_EQ(t.ValorOutrasDespesas, Currency());
        EXPECT_EQ(t.Valorpagamento, Currency());  // bank 246 only
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "18-Cobrança Contratual");
    EXPECT_EQ(a.MotivoRejeicaoComando, "03");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "03 - Outros motivos");
    EXPECT_EQ(a.NossoNumero, "00000123");
    EXPECT_EQ(a.Carteira, "6");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.LocalPagamento, "224");
    // A code without a text of its own keeps its number in front of the general text.
    EXPECT_EQ(run.Titulos[1].DescricaoOcorrenciaOriginal, "07-Ocorrência não Prevista");
    EXPECT_EQ(run.Titulos[1].DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(run.Titulos[2].TipoOcorrencia, toRetornoEntradaTitulo);
    EXPECT_EQ(run.Titulos[2].DescricaoMotivoRejeicaoComando, "00 - Ocorrência Aceita");
    EXPECT_EQ(run.Titulos[2].DataCredito, 0);

    // Bank 246: the amount paid, and the credit date from its own positions.
    TStringList l = arquivo;
    // replace counts from 0, so this is columns 77-79 of the header. Nothing else changes, and the
    // differences below come from the bank's reader alone.
    l[0].replace(76, 3, "246");
    ASSERT_TRUE(TgbBanco246::LerRetorno(run, l));
    ASSERT_EQ(run.Titulos.Count(), 3);
    EXPECT_EQ(run.Titulos[0].Valorpagamento, centavos(149850));
    // Bank 224 read 11 March for this same title.
    EXPECT_EQ(run.Titulos[0].DataCredito, EncodeDate(2026, 3, 12));
    EXPECT_EQ(run.Titulos[1].DataCredito, 0);  // a date in 296-301 only
    EXPECT_EQ(run.Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), "246");

    // The list still has 246 in its header, so bank 224 must refuse it.
    EXPECT_EQ(mensagem([&] { TgbBanco224::LerRetorno(run, l); }),
              "Este não é um retorno de cobrança do banco 224 - BANCO FIBRA S/A");
    l = arquivo;
    // Columns 111-116 of the second detail, as day, month and two-digit year.
    l[2].replace(110, 6, "310426");  // 31 April
    EXPECT_THROW(TgbBanco224::LerRetorno(run, l), runtime::EConvertError);
    // The first detail was read before the bad date raised, and its title stays in the list. A
    // caller that catches the error finds a partly filled run.
    EXPECT_EQ(run.Titulos.Count(), 1);
    // A header and a trailer alone are a valid return. The count of zero also shows that reading
    // drops the title left by the failed call.
    EXPECT_TRUE(TgbBanco224::LerRetorno(run, lista({arquivo[0], linha(400, {{1, "9"}, {395, "000002"}})})));
    EXPECT_EQ(run.Titulos.Count(), 0);
}

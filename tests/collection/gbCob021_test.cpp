// Bank 021: its double check digits, the CNAB 400 remittance compared byte for byte with the file
// in data/, and its return read back into titles.
#include <gtest/gtest.h>

#include <string>

#include "collection/banks/gbCob021.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Assignor data shared by both titles. The account and its digit are kept apart here, 56789 and 3;
// the return test sees them joined and zero-filled as 00000567893.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("021");
    c.ContaBancaria.NumeroConta = "56789";
    c.ContaBancaria.DigitoConta = "3";
}

void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.SeuNumero = "NF1001";
    t.NossoNumero = "123";
    t.Carteira = "2";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    // Amounts are given in cents: 150000 stands for 1,500.00.
    t.ValorDocumento = centavos(150000);
    t.DataDocumento = EncodeDate(2026, 3, 1);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12", "Centro",
           "12345", "Vitória", "ES");
    t.Instrucoes.Add("Não receber após");
    t.Instrucoes.Add("o vencimento");
}

void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.SeuNumero = "NF1002";
    t.NossoNumero = "4567";
    t.Carteira = "1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    t.DataDocumento = EncodeDate(2026, 3, 2);
    sacado(t, tiOutro, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "", "Jardim", "29040",
           "Vila Velha", "ES");
}

class Bank021 : public bank_fixture<TgbBanco021> {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so both titles are added again
    // before each test runs.
    Bank021()
    {
        adicionar(run, titulo_um);
        adicionar(run, titulo_dois);
    }
};

}  // namespace

TEST_F(Bank021, RemittanceIsCnab400WhateverTheLayout)
{
    const std::string esperado = runtime::read_file_bytes(dados("cob021_400.rem"));
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(gerar(), esperado);
    run.LayoutArquivo = laCNAB400;
    EXPECT_EQ(gerar(), esperado);

    // Only the second title changes bank, so the ownership check has to look past the first one.
    run.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("001");
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco021::GerarRemessa(run, l); }),
              "Titulo não pertence ao banco 021 - BANESTES");
    // The code goes back to 021 first; otherwise the bank check could raise and hide whether the
    // amount of 100,000,000.00 is refused.
    run.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("021");
    run.Titulos[1].ValorDocumento = centavos(10000000000);
    EXPECT_THROW(TgbBanco021::GerarRemessa(run, l), std::exception);
}

TEST_F(Bank021, DigitsAndSlip)
{
    EXPECT_EQ(TgbBanco021::GetNomeBanco(), "BANESTES");
    // The expected pair agrees with modulo 11 run twice, weights rising from 2 at the right. For
    // 123: 6+6+4=16, remainder 5, first digit 6; then 1236 gives 12+9+8+5=34, remainder 1, second
    // digit 0.
    EXPECT_EQ(run.Titulos[0].DigitoNossoNumero(), "60");
    EXPECT_EQ(run.Titulos[1].DigitoNossoNumero(), "56");

    // A second digit's remainder of 1 raises the first digit, 9 to 0.
    const std::string k = "00000014000000567892021";
    EXPECT_EQ(cob021::CalcularPrimeiroDigito(k), 9);
    int d1 = 9;
    // d1 is read and changed by the call, so it must hold the first digit on entry. The figures
    // agree with modulo 11, weights 2 to 7: with 9 appended the sum is 221, remainder 1; with 0 it
    // is 203, remainder 5, which gives 6.
    EXPECT_EQ(cob021::CalcularSegundoDigito(k, d1), 6);
    EXPECT_EQ(d1, 0);
    EXPECT_EQ(cob021::CalcularDuploDigito(k), "06");
    run.Titulos[0].NossoNumero = "14";
    // The number 14 fills to the eight digits 00000014 that open the key; its 23 digits and the
    // two check digits make the 25 of the free field.
    EXPECT_EQ(TgbBanco021::GetCampoLivreCodigoBarra(run.Titulos[0]), k + "06");

    TgbTitulo& t = run.Titulos[1];
    t.Cedente.ContaBancaria.CodigoAgencia = "12";
    t.Cedente.CodigoCedente = "345";
    t.Cedente.DigitoCodigoCedente = "X";
    // The "?" in especie lets the empty string expected below prove that the call overwrites it.
    std::string agencia, nosso, carteira, especie = "?";
    TgbBanco021::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0012/00000000345-X");
    EXPECT_EQ(nosso, "00004567-56");
    EXPECT_EQ(carteira, "1");
    EXPECT_EQ(especie, "");
}

TEST_F(Bank021, Return)
{
    const TStringList arquivo = carregar("cob021_400.ret");
    ASSERT_TRUE(TgbBanco021::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    // The fixture already held two titles, so the count alone proves little; NF1001 in both, where
    // the second had NF1002, shows that the values come from the file.
    ASSERT_EQ(run.Titulos.Count(), 2);
    const TgbTitulo novo;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "021");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(t.Cedente.CodigoCedente, "00000567893");
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "00000567893");
        EXPECT_EQ(Trim(t.SeuNumero), "NF1001");
        EXPECT_EQ(t.DataOcorrencia, EncodeDate(2026, 3, 11));
        EXPECT_EQ(t.ValorDocumento, centavos(150000));
        EXPECT_EQ(t.ValorDespesaCobranca, centavos(250));
        EXPECT_EQ(t.ValorOutrasDespesas, centavos(100));
        EXPECT_EQ(t.ValorIOF, centavos(38));
        EXPECT_EQ(t.ValorAbatimento, centavos(500));
        EXPECT_EQ(t.ValorDesconto, centavos(1000));
        EXPECT_EQ(t.ValorMoraJuros, centavos(75));
        EXPECT_EQ(t.ValorOutrosCreditos, centavos(1234));
        // The layout has no occurrence: a new title's stays.
        EXPECT_EQ(t.TipoOcorrencia, novo.TipoOcorrencia);
        EXPECT_EQ(t.OcorrenciaOriginal, novo.OcorrenciaOriginal);
    }
    EXPECT_EQ(run.Titulos[1].NossoNumero, "00004567");

    // A blank value fails the read: through the host, the run keeps no title.
    TStringList l = arquivo;
    // The date at position 111 is a valid 11/03/26, which leaves the blank amounts as the cause of
    // the failure.
    l[2] = linha(400, {{1, "1"}, {111, "110326"}, {395, "000003"}});
    run.NomeArquivo = pasta / "retorno.ret";
    l.SaveToFile(run.NomeArquivo);
    EXPECT_THROW(run.LerRetorno(), std::exception);
    EXPECT_EQ(run.Titulos.Count(), 0);

    l = arquivo;
    // Only the bank number at position 77 is foreign here, so the refusal must come from that
    // check.
    l[0] = linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "001"}});
    EXPECT_EQ(mensagem([&] { TgbBanco021::LerRetorno(run, l); }),
              "Este não é um retorno de cobrança do banco 021 - BANESTES");
}

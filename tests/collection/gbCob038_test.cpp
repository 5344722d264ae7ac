// Banks 038, 151 and 244: their digits, free fields and printed texts, and the files they refuse.
#include <gtest/gtest.h>

#include <string>

#include "collection/banks/gbCob038.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The values are shorter than the printed widths, so each bank's zero padding shows in the
// expected strings: agency 12 becomes 012 for bank 038. Three tests share them, so a new value
// here shifts literals in several places.
void titulo(TgbTitulo& t, const char* banco)
{
    // Registered before the title is used, because calls such as t.DigitoNossoNumero() name no
    // bank class and have just the bank code to go by.
    register_collection_plugins();
    auto& c = t.Cedente;
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.CodigoAgencia = "12";
    c.ContaBancaria.NumeroConta = "3456";
    c.ContaBancaria.DigitoConta = "7";
    c.CodigoCedente = "98765";
    c.DigitoCodigoCedente = "4";
    t.NossoNumero = "123";
    t.Carteira = "1";
    t.SeuNumero = "55";
}

struct impresso {
    std::string agencia, nosso, carteira, especie;
};

template <class Banco>
impresso formatar(const TgbTitulo& t)
{
    impresso i;
    // The four outputs are all plain strings, so two swapped arguments would still compile; the
    // order must stay agency, number, wallet, kind.
    Banco::FormatarBoleto(t, i.agencia, i.nosso, i.carteira, i.especie);
    return i;
}

}  // namespace

TEST(BanksWithoutFiles, Bank038)
{
    TgbTitulo t;
    titulo(t, "038");
    const std::string d = TgbBanco038::CalcularDigitoNossoNumero(t);
    EXPECT_EQ(d, CalcularModulo11("00000000123", 9, false));
    EXPECT_EQ(t.DigitoNossoNumero(), d);
    // 25 digits: wallet 1, agency 012, account 003456 with its digit 7, the number in eleven
    // places, its digit d and a closing 00.
    EXPECT_EQ(TgbBanco038::GetCampoLivreCodigoBarra(t), "1012003456700000000123" + d + "00");
    const impresso i = formatar<TgbBanco038>(t);
    EXPECT_EQ(i.agencia, "012/003456-7");
    EXPECT_EQ(i.nosso, "00000000123-" + d);
    EXPECT_EQ(i.carteira, "1  ");
    EXPECT_EQ(i.especie, "");
    EXPECT_EQ(TgbBanco038::GetNomeBanco(), "BANESTADO");
}

TEST(BanksWithoutFiles, Bank151)
{
    TgbTitulo t;
    titulo(t, "151");
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.NumeroConta = "56789";
    t.Cedente.ContaBancaria.DigitoConta = "0";
    t.NossoNumero = "1";
    EXPECT_EQ(TgbBanco151::CalcularDigitoNossoNumero(t), "0");
    t.NossoNumero = "2";
    EXPECT_EQ(TgbBanco151::CalcularDigitoNossoNumero(t), "7");
    EXPECT_EQ(t.DigitoNossoNumero(), "7");
    EXPECT_EQ(mensagem([&] { t.CodigoBarra(); }),
              "Geração de boleto bancário não está disponível para o banco 151 - Nossa Caixa");
    t.EspecieDocumento = edNotaPromissoriaRural;
    const impresso i = formatar<TgbBanco151>(t);
    // The cedent code in eleven places and its digit are printed here, not the account set above.
    EXPECT_EQ(i.agencia, "1234.00000098765.4");
    EXPECT_EQ(i.nosso, "0000000002.7");
    EXPECT_EQ(i.carteira, "1 ");
    EXPECT_EQ(i.especie, "NPR");
    t.EspecieDocumento = edCheque;
    EXPECT_EQ(formatar<TgbBanco151>(t).especie, "");
}

TEST(BanksWithoutFiles, Bank244)
{
    TgbTitulo t;
    titulo(t, "244");
    // The digit is taken over the last six places, 000123; the leading 999 stays out of it, yet
    // appears in the free field.
    t.NossoNumero = "999000123";
    const std::string d = TgbBanco244::CalcularDigitoNossoNumero(t);
    EXPECT_EQ(d, CalcularModulo11("000123", 7, false));
    EXPECT_EQ(TgbBanco244::GetCampoLivreCodigoBarra(t), "012098765401999000123" + d + "000");
    t.Carteira = "80";
    // Wallet 80 replaces the number and its digit with SeuNumero in thirteen places: 012, 0987654,
    // 80, then 55 after eleven zeros.
    EXPECT_EQ(TgbBanco244::GetCampoLivreCodigoBarra(t), "0120987654800000000000055");
    const struct {
        TEspecieDocumento especie;
        const char* codigo;
    } especies[] = {{edDuplicataServicoIndicacao, "01"}, {edNotaPromissoriaRural, "02"},
                    {edNotaSeguro, "03"}, {edRecibo, "05"}, {edFatura, ""}};
    for (const auto& e : especies) {
        t.EspecieDocumento = e.especie;
        EXPECT_EQ(formatar<TgbBanco244>(t).especie, e.codigo);
    }
    // The wallet is still 80, but the printed slip keeps NossoNumero and its digit, in ten places.
    EXPECT_EQ(formatar<TgbBanco244>(t).nosso, "0999000123." + d);
}

// The run has no titles and the list no lines, so the refusal has to come before any complaint
// about missing data.
TEST(BanksWithoutFiles, FilesAreRefused)
{
    TgbCobranca run;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco038::GerarRemessa(run, l); }),
              "Geração de arquivo remessa não está disponível para o banco 038 - BANESTADO");
    EXPECT_EQ(mensagem([&] { TgbBanco151::GerarRemessa(run, l); }),
              "Geração de arquivo remessa não está disponível para o banco 151 - Nossa Caixa");
    EXPECT_EQ(mensagem([&] { TgbBanco244::LerRetorno(run, l); }),
              "Processamento de arquivo retorno não está disponível para o banco 244 - Banco Cidade");
    EXPECT_EQ(mensagem([&] { TgbBanco038::LerRetorno(run, l); }),
              "Processamento de arquivo retorno não está disponível para o banco 038 - BANESTADO");
}

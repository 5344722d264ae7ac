// The text report of a run: its header, a title's block and the banks' answers in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/mask.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Copies the report into a standard vector, so gtest can compare and print it whole and the tests
// can search it or cut a block out of it.
std::vector<std::string> linhas_de(const TStringList& l)
{
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
    return v;
}

// Matches a complete line only, so padding, accents and sign all count and a line with extra text
// is not found.
bool tem(const std::vector<std::string>& v, const std::string& linha)
{
    return std::find(v.begin(), v.end(), linha) != v.end();
}

class Relatorio : public ::testing::Test {
protected:
    Relatorio()
    {
        // Runs again for each test, because gtest builds a new fixture every time. Registration
        // comes first so that a report can reach the operations of a title's bank.
        register_collection_plugins();
        run.NomeArquivo = "cob.rem";
        run.NumeroArquivo = 27;
        run.DataArquivo = EncodeDate(2026, 3, 9);
        run.LayoutArquivo = laCNAB400;
        run.TipoMovimento = tmRemessa;
    }
    std::vector<std::string> relatorio() { return linhas_de(run.Relatorio()); }

    TgbCobranca run;
};

}  // namespace

TEST(EditMask, FillsFromEitherSide)
{
    // A leading ! fills the mask from the right: 11 digits in 14 places leave the first three
    // blank. Without it the digits fill from the left: 123 leaves the last four of seven places
    // blank, and with ten digits the surplus 890 follows the filled mask.
    const struct {
        const char* mascara;
        const char* valor;
        const char* texto;
    } casos[] = {
        {"!###\\.###\\.###\\.###\\-##;0; ", "12345678909", "   .123.456.789-09"},
        {"!##\\.###\\.###\\/####\\-##;0; ", "12345678000195", "12.345.678/0001-95"},
        {"!##\\.###\\.###\\/####\\-##;0; ", "", "  .   .   /    -  "},
        {"#####\\-##;0; ", "12345678", "12345-678"},
        {"#####\\-##;0; ", "123", "123  -  "},
        {"#####\\-##;0; ", "1234567890", "12345-67890"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormatMaskText(c.mascara, c.valor), c.texto) << c.valor;
}

TEST_F(Relatorio, EmptyRunGivesTheHeader)
{
    const std::vector<std::string> esperado{
        std::string(80, '='), "", "Nome do arquivo  : cob.rem", "Número do arquivo: 27",
        "Data do arquivo  : 09/03/2026", "Layout do arquivo: CNAB400", "Tipo de movimento: Remessa", "",
        std::string(80, '=')};
    EXPECT_EQ(relatorio(), esperado);
    // The time is printed only when the date carries one; the fixture's date has none. A layout or
    // movement without a text of its own becomes Outro.
    run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
    run.LayoutArquivo = laCNAB444;
    run.TipoMovimento = TmRetDarf;
    const auto l = relatorio();
    EXPECT_EQ(l[4], "Data do arquivo  : 09/03/2026 14:30:15");
    EXPECT_EQ(l[5], "Layout do arquivo: Outro");
    EXPECT_EQ(l[6], "Tipo de movimento: Outro");
}

TEST_F(Relatorio, TitleWithOnlyAFaceValue)
{
    TgbTitulo t;
    t.TipoServico = tscobranca;
    t.CamaraCentralizadora = ccCred;
    // This type gives the label Inscrição and a number without a mask, while the untouched cedente
    // gets the CPF label and an empty mask.
    t.Sacado.TipoInscricao = tiOutro;
    run.Titulos.Add(t);
    const auto l = relatorio();
    const std::vector<std::string> bloco(l.begin() + 9, l.end());
    const std::vector<std::string> esperado{
        "", "Tipo ocorrência  : Registrar o título no banco", "Tipo serviço  : cobrança",
        "Forma de Lançamento  : Credito em Conta corrente", "Camara centralizadora : CRED",
        "Valor documento  : 0,00", "CEDENTE", " Nome / CPF      :  /    .   .   .   -  ", "SACADO",
        " Nome / Inscrição:  / ", "", std::string(80, '-')};
    EXPECT_EQ(bloco, esperado);
}

TEST_F(Relatorio, ValuesPartiesAndBanks)
{
    TgbTitulo t;
    // The credit is 10,00 - 20,50 - 1,50 = -12,00: the charge and the discount are both taken off,
    // and a negative result is printed as it is.
    t.ValorDocumento = centavos(1000);
    t.ValorDespesaCobranca = centavos(2050);
    t.ValorDesconto = centavos(150);
    t.DataCredito = EncodeDate(2026, 3, 11);
    t.Cedente.TipoInscricao = tiPessoaJuridica;
    t.Cedente.Nome = "Comércio";
    t.Cedente.NumeroCPFCGC = "12345678000195";
    t.Cedente.CodCompromisso = " 77 ";
    t.Sacado.Nome = "José";
    t.Sacado.NumeroCPFCGC = "12345678909";
    t.Sacado.Endereco.Rua = "Rua A";
    t.Sacado.Endereco.SetCEP("12345678");
    run.Titulos.Add(t);
    auto l = relatorio();
    EXPECT_TRUE(tem(l, "Valor desconto   : 1,50"));
    EXPECT_TRUE(tem(l, "Data crédito     : 11/03/2026"));
    EXPECT_TRUE(tem(l, "Valor do crédito : -12,00"));
    EXPECT_TRUE(tem(l, " Nome / CNPJ     : Comércio / 12.345.678/0001-95"));
    EXPECT_TRUE(tem(l, " Nome / CPF      : José / " + std::string("   .123.456.789-09")));
    // Empty address parts keep their separators, so the dashes stay in a row.
    EXPECT_TRUE(tem(l, " Endereço        : Rua A   -  -  -  - 12345-678"));
    EXPECT_FALSE(tem(l, " Código do Compromisso : 77"));

    // A discount date turns the total discount into a limit date and a value per day, replacing
    // the line checked above.
    run.Titulos[0].DataDesconto = EncodeDate(2026, 3, 5);
    // The commitment code, trimmed of its blanks, appears for bank 104 but not without a bank or
    // for 001.
    run.Titulos[0].Cedente.ContaBancaria.Banco.SetCodigo("104");
    l = relatorio();
    EXPECT_TRUE(tem(l, "Desconto até     : 05/03/2026"));
    EXPECT_TRUE(tem(l, "Vr. desconto/dia : 1,50"));
    EXPECT_FALSE(tem(l, "Valor desconto   : 1,50"));
    EXPECT_TRUE(tem(l, " Código do Compromisso : 77"));

    run.Titulos[0].Cedente.ContaBancaria.Banco.SetCodigo("001");
    EXPECT_FALSE(tem(relatorio(), " Código do Compromisso : 77"));

    // A bank whose plug-in has no digit operation fails the whole report.
    run.Titulos[0].Cedente.ContaBancaria.Banco.SetCodigo("041");
    run.Titulos[0].NossoNumero = "123";
    EXPECT_EQ(mensagem([&] { run.Relatorio(); }),
              "O cálculo do dígito do nosso número para o banco 041 não está disponível");
}

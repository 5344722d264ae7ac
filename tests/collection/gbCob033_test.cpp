// Bank 033: the slip, the CNAB 240, 400 and 444 remittances compared byte for byte with the
// files in data/, and the CNAB 240 and 400 returns read back into titles.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "collection/banks/gbCob033.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"

namespace fs = std::filesystem;

namespace {

// 44 digits, exactly the width of positions 401 to 444, which the CNAB 444 detail record has
// beyond the 400 of the header.
const std::string chave_nfe = "35260312345678000195550010000010011000010010";

void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "1234567";
    c.Nome = "Comércio Ação Ltda";
    // Given without its leading zero on purpose: titles built here must still pass as bank 033 and
    // find the bank's name.
    c.ContaBancaria.Banco.SetCodigo("33");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "13000123";
    c.ContaBancaria.DigitoConta = "4";
    // Fixed dates, since the output is compared byte for byte with stored files and can't depend
    // on the day the test runs.
    t.DataProcessamento = EncodeDate(2026, 3, 9);
    t.DataDocumento = EncodeDate(2026, 3, 9);
}

// The first title of every file: interest, a protest ten days after the due date, a fine and a
// PIX key.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Cedente.ContaBancaria.CodTipoChavePIX = "2";
    t.Cedente.ContaBancaria.NumChavePIX = "pix@acao.com.br";
    t.NossoNumero = "1234567";
    t.Carteira = "5";
    t.TipoCobrancaRemessa = tcrCobrancaSimples;
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 4, 10);
    t.ValorDocumento = centavos(150000);
    t.EspecieDocumento = edDuplicataMercantil;
    t.ValorMoraJuros = centavos(75);
    t.DataMoraJuros = EncodeDate(2026, 4, 11);
    t.DataProtesto = EncodeDate(2026, 4, 20);
    t.ValMulta = centavos(200);
    t.TipoMulta = 2;
    // A number of days after the due date, not a date: 1 means 11 April for this title, and the
    // CNAB 400 cases turn 10 into 20 April.
    t.DataMulta = 1;
    t.NumChaveNfe = chave_nfe;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "01310", "São Paulo", "SP");
}

// The second: discounted collection being written off, a discount and a rebate, no fine, no
// PIX key, no protest.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "7654321";
    t.Carteira = "1";
    t.TipoCobrancaRemessa = tcrCobrancaDescontada;
    // A write-off request. The CNAB 240 failure test replaces this occurrence with one that a
    // remittance refuses.
    t.TipoOcorrencia = toRemessaBaixar;
    t.TipoOcorrenciaInt = "02";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 4, 15);
    t.ValorDocumento = centavos(25010);
    t.EspecieDocumento = edCheque;
    t.AceiteDocumento = adSim;
    t.DataMoraJuros = EncodeDate(2026, 4, 16);  // not written without interest
    t.ValorDesconto = centavos(1000);
    t.DataDesconto = EncodeDate(2026, 4, 5);
    t.ValorAbatimento = centavos(500);
    sacado(t, tiOutro, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank033 : public bank_fixture<TgbBanco033> {
protected:
    // Calls the bank class directly, without the host, and gives the text of the exception raised,
    // or an empty string when the call succeeds. The lines produced are thrown away.
    std::string falha()
    {
        TStringList l;
        return mensagem([&] { TgbBanco033::GerarRemessa(run, l); });
    }
};

}  // namespace

// ---- the slip ----

TEST_F(Bank033, RoundingDigitFreeFieldAndPrintedFields)
{
    // Halves go away from zero on both sides: 0.005 gives 0.01 and -2.345 gives -2.35. The value
    // 1.005 is stored in binary slightly below itself, so plain scaling by 100 and rounding would
    // give 1.00 instead of the 1.01 expected. The comparison is exact, so the result must be the
    // very double of the decimal written here.
    const struct {
        double valor, arredondado;
    } valores[] = {
        {0.004, 0}, {0.005, 0.01}, {-0.005, -0.01}, {1500.123, 1500.12}, {1.005, 1.01},
        {0.995, 1}, {-2.345, -2.35}, {7, 7}, {12345.678, 12345.68},
    };
    for (const auto& v : valores) {
        SCOPED_TRACE(v.valor);
        EXPECT_EQ(TgbBanco033::ArredondaValor(v.valor), v.arredondado);
    }

    // The free field is agency (4), account (8), our-number (7), its digit (1) and five zeros, 25
    // in all. The digits agree with modulo 11, weights rising from 2 at the right: 1234567 sums to
    // 112, remainder 2, digit 11-2=9. For 6 the sum is 12 and the remainder 1, which would give
    // 10, so the digit is 0.
    const struct {
        const char* nosso;
        const char* digito;
        const char* livre;
    } casos[] = {
        {"1234567", "9", "1234130001231234567900000"},
        {"12345678", "7", "1234130001232345678700000"},  // the last 7 digits
        {"5", "1", "1234130001230000005100000"},
        {"6", "0", "1234130001230000006000000"},  // remainder 1
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nosso);
        TgbTitulo t;
        cedente(t);
        t.NossoNumero = c.nosso;
        EXPECT_EQ(TgbBanco033::CalcularDigitoNossoNumero(t), c.digito);
        // The host's method must give the same digit as the direct call, since other code may
        // reach it by either way.
        EXPECT_EQ(t.DigitoNossoNumero(), c.digito);  // through the host
        EXPECT_EQ(TgbBanco033::GetCampoLivreCodigoBarra(t), c.livre);
    }

    TgbTitulo t;
    cedente(t);
    t.NossoNumero = "1234567";
    t.Carteira = "101";
    // The species enters as "DM" and must come back empty, which shows that the bank clears it
    // rather than leaving it alone.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco033::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "1234/13000123-4");
    EXPECT_EQ(nosso, "1234567-9");
    EXPECT_EQ(carteira, "101");
    EXPECT_EQ(especie, "");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Banco Santander");
}

TEST_F(Bank033, EntryPointsChooseTheLayout)
{
    adicionar(run, titulo_um);
    // A layout this bank doesn't write returns false instead of raising, and the caller's list
    // keeps the line it had.
    run.LayoutArquivo = laCNAB150;
    TStringList l;
    l.Add("kept");
    EXPECT_FALSE(TgbBanco033::GerarRemessa(run, l));
    EXPECT_EQ(l.Count(), 1);

    EXPECT_EQ(mensagem([&] { TgbBanco033::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    TStringList r;
    // The reader judges a return by its record length. 444 is a length this bank writes but
    // doesn't read back, so the refusal also sets the layout to laOutro and drops the title added
    // above.
    r.Add(std::string(444, '1'));
    r.Add(std::string(444, '9'));
    EXPECT_EQ(mensagem([&] { TgbBanco033::LerRetorno(run, r); }), "Tamanho de registro inválido: 444");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    EXPECT_EQ(run.Titulos.Count(), 0);
}

// ---- remittances ----

TEST_F(Bank033, RemittancesOfTheThreeLayouts)
{
    // The CNAB 240 pass uses both titles unchanged; between them they cover records with and
    // without a fine and a PIX key.
    run.LayoutArquivo = laCNAB240;
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob033_240.rem")));

    // The second title of the CNAB 400 file has an account of ten characters with its digit, a
    // write-off a month after its due date and an our-number of nine digits on the first.
    run.Titulos.Clear();
    // The list is emptied before each layout because adicionar appends; without that the titles of
    // the previous file would be written again.
    run.LayoutArquivo = laCNAB400;
    adicionar(run, titulo_um, [](TgbTitulo& t) {
        t.NossoNumero = "123456789";
        t.DataMulta = 10;
        t.DataBaixa = t.DataVencimento - 20;
    });
    adicionar(run, titulo_dois, [](TgbTitulo& t) {
        t.Cedente.ContaBancaria.NumeroConta = "123456789";
        t.Cedente.ContaBancaria.DigitoConta = "0";
        t.ValorIOF = centavos(38);
        // TDateTime counts in days, so adding 30 to 15 April gives 15 May.
        t.DataBaixa = t.DataVencimento + 30;
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob033_400.rem")));

    run.Titulos.Clear();
    run.LayoutArquivo = laCNAB444;
    adicionar(run, titulo_um, [](TgbTitulo& t) {
        t.Carteira = "101";
        t.ValMulta = centavos(250);  // a half goes to the even whole number
    });
    adicionar(run, titulo_dois, [](TgbTitulo& t) {
        t.Carteira = "101";
        t.ValorIOF = centavos(38);
    });
    adicionar(run, titulo_dois, [](TgbTitulo& t) {
        t.Carteira = "101";
        t.NossoNumero = "7654322";
        t.NumeroDocumento = "1003/1";
        t.DataVencimento = EncodeDate(2026, 4, 20);
        t.ValorDocumento = centavos(999);
        // This title starts as a copy of the second one, so the discount, its date and the rebate
        // have to be cleared for it to go out without them.
        t.ValorDesconto = Currency();
        t.DataDesconto = 0;
        t.ValorAbatimento = Currency();
        t.TipoMulta = 1;
        t.ValMulta = centavos(350);
        // A name of 52 characters and a long street, so that this record also exercises text much
        // longer than the other titles have.
        sacado(t, tiOutro, "1", "Associação de Moradores do Bairro Jardim das Acácias",
               "Rua Doutor Antônio Fagundes de Oliveira", "1234", "bloco B", "Jardim América",
               "20040", "Rio de Janeiro", "RJ");
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob033_444.rem")));
    const TStringList l = linhas();
    // Header, three titles and trailer. Only the details grow to 444; the first and last records
    // stay at 400, so no single record length holds for the whole file.
    ASSERT_EQ(l.Count(), 5);
    EXPECT_EQ(Length(l[0]), 400);
    EXPECT_EQ(Length(l[1]), 444);
    EXPECT_EQ(Length(l[4]), 400);
}

TEST_F(Bank033, Cnab240SegmentsAndCounts)
{
    run.LayoutArquivo = laCNAB240;
    // The second title alone has no fine and no PIX key, so it gives just segments P and Q: two
    // headers, two segments and two trailers make six lines.
    adicionar(run, titulo_dois);
    TStringList l = linhas();
    ASSERT_EQ(l.Count(), 6);
    EXPECT_EQ(Copy(l[2], 9, 6), "00001P");
    EXPECT_EQ(Copy(l[3], 9, 6), "00002Q");
    // The batch trailer counts the batch's own records: its header, P, Q and itself, 4. The file
    // trailer then gives one batch and all six lines.
    EXPECT_EQ(Copy(l[4], 18, 6), "000004");
    EXPECT_EQ(Copy(l[5], 18, 12), "000001000006");

    // linha is the 0-based index of the line, while de is a 1-based position within it, as Copy
    // expects. An empty muda leaves the title as titulo_dois built it.
    struct caso {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        int linha, de, tamanho;
        std::string esperado;
    };
    const TDateTime venc = EncodeDate(2026, 4, 10);
    // Interest takes 24 positions: a code, eight for the date and fifteen for the amount. Raw 40
    // is 0.0040, which rounds to no cents and so gets code 3 and zeros, while one cent gets code
    // 1. Protest is a code and two digits of days: 300 on the due date itself, 199 at the limit of
    // 99, and 105 for 5.75 days, since the time of day is dropped and not rounded up. A short CEP
    // is filled with zeros on the right: 8900 becomes 89000000.
    const caso casos[] = {
        {"juros abaixo de meio centavo", [](TgbTitulo& t) { t.ValorMoraJuros = Currency::from_raw(40); },
         2, 118, 24, "3" + std::string(23, '0')},
        {"juros de um centavo", [](TgbTitulo& t) { t.ValorMoraJuros = centavos(1); t.DataMoraJuros = 0; },
         2, 118, 24, "1" + std::string(22, '0') + "1"},
        {"protesto no vencimento", [&](TgbTitulo& t) { t.DataVencimento = venc; t.DataProtesto = venc; },
         2, 221, 3, "300"},
        {"protesto 99 dias", [&](TgbTitulo& t) { t.DataVencimento = venc; t.DataProtesto = venc + 99; },
         2, 221, 3, "199"},
        {"protesto com hora", [&](TgbTitulo& t) { t.DataVencimento = venc; t.DataProtesto = venc + 5.75; },
         2, 221, 3, "105"},
        {"sacado de outro tipo", {}, 3, 18, 1, "9"},
        {"sacado pessoa física", [](TgbTitulo& t) { t.Sacado.TipoInscricao = tiPessoaFisica; }, 3, 18, 1, "1"},
        {"cedente de outro tipo", [](TgbTitulo& t) { t.Cedente.TipoInscricao = tiOutro; }, 0, 17, 1, "3"},
        {"CEP curto", [](TgbTitulo& t) { t.Sacado.Endereco.SetCEP("8900"); }, 3, 129, 8, "89000000"},
        {"rápida", [](TgbTitulo& t) { t.TipoCobrancaRemessa = tcrCobrancaSimplesRapida; }, 2, 58, 1, "5"},
        {"caucionada rápida", [](TgbTitulo& t) { t.TipoCobrancaRemessa = tcrCobrancaCaucionadaRapida; }, 2, 58, 1, "6"},
        {"sustar protesto", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaCancelarInstrucaoProtesto; }, 3, 16, 2, "18"},
        {"apólice", [](TgbTitulo& t) { t.EspecieDocumento = edApoliceSeguro; }, 2, 107, 2, "20"},
        {"outra espécie", [](TgbTitulo& t) { t.EspecieDocumento = edWarrant; }, 2, 107, 2, "99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // With one title for each case the line indexes stay fixed: 0 is the file header, 2 is
        // segment P and 3 is segment Q.
        run.Titulos.Clear();
        adicionar(run, titulo_dois, c.muda);
        l = linhas();
        EXPECT_EQ(Copy(l[c.linha], c.de, c.tamanho), c.esperado);
    }
}

TEST_F(Bank033, Cnab240RemittanceFailures)
{
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(falha(), "Não há títulos para gerar remessa");

    // The faulty title goes second, so the failure comes once a good one is ahead of it. The run
    // goes through the host, and no remittance file may be left behind by a failed run.
    auto segundo = [&](const std::function<void(TgbTitulo&)>& muda) {
        run.Titulos.Clear();
        adicionar(run, titulo_um);
        adicionar(run, titulo_dois, muda);
        // Removes what an earlier call could have left; otherwise the check below might see an old
        // file.
        fs::remove(run.NomeArquivo);
        const std::string m = mensagem([&] { run.GerarRemessa(); });
        // EXPECT is used because an ASSERT returns without a value and wouldn't compile in a
        // lambda that returns a string.
        EXPECT_FALSE(fs::exists(run.NomeArquivo)) << m;
        return m;
    };
    EXPECT_EQ(segundo([](TgbTitulo& t) { t.TipoOcorrencia = toRemessaConcederDesconto; }),
              "Ocorrência inválida em remessa - Nosso número: 7654321 / Seu número: NF 1002/1");
    EXPECT_EQ(segundo([](TgbTitulo& t) { t.TipoCobrancaRemessa = tcrCobrancaVinculada; }),
              "Tipo de Remessa inválido - Nosso número: 7654321 / Seu número: NF 1002/1");
    // The days to protest have two digits in the record, so 120 can't be written and is refused
    // instead of cut.
    EXPECT_EQ(segundo([](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 120; }),
              "Quantidade de dias para protesto maior que 99");
    // The one-character fields never shift the record.
    EXPECT_NE(segundo([](TgbTitulo& t) {
                  t.Cedente.ContaBancaria.NumChavePIX = "chave";
                  // A key without its type would leave a one-character field empty and move what
                  // follows it. The error has to name segment Y.
                  t.Cedente.ContaBancaria.CodTipoChavePIX = "";
              }).find("segmento Y"),
              std::string::npos);
    EXPECT_NE(segundo([](TgbTitulo& t) {
                  // This title has no fine by default, so an amount is needed before the two-digit
                  // type 10 can matter in segment R.
                  t.ValMulta = centavos(100);
                  t.TipoMulta = 10;
              }).find("segmento R"),
              std::string::npos);
}

TEST_F(Bank033, Cnab400Fields)
{
    run.LayoutArquivo = laCNAB400;
    struct caso {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        int linha, de, tamanho;
        const char* esperado;
    };
    const caso casos[] = {
        {"sem multa", [](TgbTitulo& t) { t.ValMulta = Currency(); t.DataMulta = 0; }, 1, 78, 5, "00000"},
        {"multa 2", {}, 1, 78, 5, "40200"},
        {"sem dias de multa", [](TgbTitulo& t) { t.DataMulta = 0; }, 1, 102, 6, "000000"},
        {"multa dez dias depois", [](TgbTitulo& t) { t.DataMulta = 10; }, 1, 102, 6, "200426"},
        {"baixa 20 dias antes", [](TgbTitulo& t) { t.DataBaixa = t.DataVencimento - 20; }, 1, 159, 2, "03"},
        {"baixa 30 dias depois", [](TgbTitulo& t) { t.DataBaixa = t.DataVencimento + 30; }, 1, 159, 2, "02"},
        {"sem baixa", {}, 1, 159, 2, "00"},
        {"conta de dez", [](TgbTitulo& t) { t.Cedente.ContaBancaria.NumeroConta = "123456789"; t.Cedente.ContaBancaria.DigitoConta = "0"; },
         1, 383, 3, "I90"},
        {"conta de oito", [](TgbTitulo& t) { t.Cedente.ContaBancaria.NumeroConta = "1234567"; t.Cedente.ContaBancaria.DigitoConta = "8"; },
         1, 383, 3, " 00"},
        {"nosso número de nove", [](TgbTitulo& t) { t.NossoNumero = "987654321"; }, 1, 63, 8, "87654321"},
        {"sem protesto", [](TgbTitulo& t) { t.DataProtesto = 0; }, 1, 392, 2, "00"},
        {"espécie serviço", [](TgbTitulo& t) { t.EspecieDocumento = edDuplicataServico; }, 1, 148, 2, "06"},
        {"registro PIX", {}, 2, 1, 6, "803012"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        run.Titulos.Clear();
        adicionar(run, titulo_um, c.muda);
        const TStringList l = linhas();
        EXPECT_EQ(Copy(l[c.linha], c.de, c.tamanho), c.esperado);
    }

    // One title of 7.25 with a PIX key: the trailer counts the titles with the header and itself.
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.ValorDocumento = centavos(725); });
    TStringList l = linhas();
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(Copy(l[2], 395, 6), "000003");
    EXPECT_EQ(Copy(l[3], 1, 20), "9000003" + PreencherCampo("725", 13, false, '0'));
    EXPECT_EQ(Copy(l[3], 395, 6), "000004");

    // A cheque after a receipt has no code of its own.
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.EspecieDocumento = edRecibo; });
    adicionar(run, titulo_dois);
    l = linhas();
    EXPECT_EQ(Copy(l[1], 148, 2), "05");
    // The second title is at index 3, after the PIX record of the first. Its 00 shows that the 05
    // of the receipt isn't carried over to the next title.
    EXPECT_EQ(Copy(l[3], 148, 2), "00");

    // A third title of another bank after two good ones: both the CNAB 400 and the CNAB 444
    // writers must find it.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("237"); });
    EXPECT_EQ(falha(), "Titulo não pertence ao banco 033 - Banco Santander");
    run.LayoutArquivo = laCNAB444;
    EXPECT_EQ(falha(), "Titulo não pertence ao banco 033 - Banco Santander");
    // The foreign title has to go, or its refusal could come before the protest check. 100 days is
    // the first value over the limit.
    run.Titulos.Remove(&run.Titulos[2]);
    run.LayoutArquivo = laCNAB400;
    run.Titulos[0].DataProtesto = run.Titulos[0].DataVencimento + 100;
    EXPECT_EQ(falha(), "Quantidade de dias para protesto maior que 99");
}

TEST_F(Bank033, Cnab444Fields)
{
    run.LayoutArquivo = laCNAB444;
    // Here the fine is the type and four digits of whole units, with no decimals, unlike CNAB 400.
    // Halves go to the even number: 2.50 gives 0002 and 3.50 gives 0004, while 2.49 gives 0002.
    // Without an amount the type is dropped as well: 00000, not 20000.
    const struct {
        Currency multa;
        int tipo;
        const char* campo;
    } multas[] = {
        {centavos(200), 2, "20002"}, {centavos(250), 2, "20002"}, {centavos(350), 1, "10004"},
        {centavos(249), 3, "30002"}, {Currency(), 2, "00000"},
    };
    for (const auto& m : multas) {
        SCOPED_TRACE(m.campo);
        run.Titulos.Clear();
        adicionar(run, titulo_um, [&](TgbTitulo& t) {
            t.ValMulta = m.multa;
            t.TipoMulta = m.tipo;
        });
        EXPECT_EQ(Copy(linhas()[1], 66, 5), m.campo);
    }
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.NumChaveNfe = ""; });
    const TStringList l = linhas();
    // A title without an invoice key still fills the 44 positions, with zeros and not blanks, so
    // the record keeps its length.
    EXPECT_EQ(Copy(l[1], 401, 44), std::string(44, '0'));
    EXPECT_EQ(Copy(l[1], 83, 10), std::string(10, '0'));
    EXPECT_EQ(Copy(l[1], 180, 13), std::string(13, '0'));
    // A fine of more than four whole digits is refused, never cut.
    run.Titulos[0].ValMulta = centavos(1000000);
    // 10,000.00 is the first whole amount of five digits. The message is only searched for 9999,
    // the limit, so the rest of its wording may change.
    EXPECT_NE(falha().find("9999"), std::string::npos);
}

// ---- returns ----

TEST_F(Bank033, Cnab240ReturnReadsPairsAndReasons)
{
    // Goes through the host, which reads the file named here and leaves the recognised layout in
    // the run.
    run.NomeArquivo = dados("cob033_240.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    ASSERT_EQ(run.Titulos.Count(), 3);  // the Y segment between the pairs gives none

    for (int i = 0; i < run.Titulos.Count(); ++i) {
        const TgbCedente& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.TipoInscricao, tiPessoaJuridica);
        // Fields such as this one come back at their full width, leading zeros included: 15 digits
        // for a CNPJ of 14. Names, by contrast, lose their trailing blanks.
        EXPECT_EQ(c.NumeroCPFCGC, "012345678000195");
        EXPECT_EQ(c.CodigoCedente, "001234567");
        EXPECT_EQ(c.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "033");
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(c.ContaBancaria.DigitoAgencia, "5");
        EXPECT_EQ(c.ContaBancaria.NumeroConta, "013000123");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "4");
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.NossoNumero, "0000001234567");
    EXPECT_EQ(a.SeuNumero, "NF 4567        ");
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    // The reasons are kept raw, ten characters holding two-character codes. The description joins
    // the texts of the codes present with " / " and skips the blank ones, so a single reason, as
    // in the next title, has no separator.
    EXPECT_EQ(a.MotivoRejeicaoComando, "0304      ");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando,
              "03 - código do segmento invalido  / 04 - código do movimento não permitido para carteira ");
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.Valorpagamento, centavos(149850));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(100));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "A4 - Sacado DDA ");
    EXPECT_EQ(b.DataOcorrencia, 0);  // zeros
    // A date that can't exist becomes 0 here and the read goes on; the CNAB 400 reader raises on a
    // bad date instead.
    EXPECT_EQ(b.DataCredito, 0);     // 31 February

    // A T without its U has no U values, none of the pair before.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    // A reason code missing from the table is still reported, with the code itself in the text.
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "Retorno não relacionado: 9X");
    EXPECT_EQ(c.ValorDocumento, centavos(999));
    EXPECT_EQ(c.ValorMoraJuros, Currency());
    EXPECT_EQ(c.Valorpagamento, Currency());
}

// The amounts of segment U are read trimmed: among blanks when the field starts with a blank,
// zero-filled when it starts with a digit (a blank after its digits is a digit lost).
TEST_F(Bank033, Cnab240ReturnReadsTheAmountsOfSegmentUTrimmed)
{
    const TStringList bom = carregar("cob033_240.ret");
    // First position of each 15-character amount and the title's field that receives it, so that
    // each amount goes through the same cases.
    const std::pair<int, Currency TgbTitulo::*> campos[] = {
        {18, &TgbTitulo::ValorMoraJuros},       {33, &TgbTitulo::ValorDesconto},
        {48, &TgbTitulo::ValorAbatimento},      {63, &TgbTitulo::ValorIOF},
        {93, &TgbTitulo::Valorpagamento},       {108, &TgbTitulo::ValorOutrasDespesas},
        {123, &TgbTitulo::ValorOutrosCreditos},
    };
    // The digits are cents: 150 among blanks is 1.50. What starts with a digit must be digits to
    // its end, so "150" and twelve blanks is refused although the same digits after a blank are
    // accepted. A blank between digits, a sign and an empty field are refused too.
    const struct {
        const char* campo;
        std::int64_t centavos;  // -1: refused
    } casos[] = {
        {"     150       ", 150},
        {"            150", 150},
        {"150            ", -1},
        {"000000000000150", 150},
        {"000000000010   ", -1},
        {"0000000 0000150", -1},
        {"     1 50      ", -1},
        {"               ", -1},
        {"    -150       ", -1},
    };
    for (const auto& [de, valor] : campos)
        for (const auto& c : casos) {
            SCOPED_TRACE(std::to_string(de) + " '" + c.campo + "'");
            TStringList l = bom;
            // Index 3 is the segment U of the first pair. The text has the field's exact width, so
            // the record keeps its 240 characters and no other check can fail first.
            l[3].replace(static_cast<std::size_t>(de - 1), 15, c.campo);
            const std::string erro = mensagem([&] { TgbBanco033::LerRetornoCNAB240(run, l); });
            if (c.centavos < 0) {
                EXPECT_EQ(erro, "Linha 4 do retorno, posições " + std::to_string(de) + "-" + std::to_string(de + 14) +
                                    ": '" + c.campo + "' is not a valid floating point value");
                continue;
            }
            ASSERT_EQ(erro, "");
            EXPECT_EQ(run.Titulos[0].*valor, centavos(c.centavos));
        }
}

TEST_F(Bank033, Cnab240ReturnChecksItsHeadersInOrder)
{
    // No such file is opened: the lines are passed in directly, and the name is needed only
    // because one of the messages quotes it.
    run.NomeArquivo = "retorno.ret";
    const TStringList bom = carregar("cob033_240.ret");
    const std::string header = bom[0];
    const struct {
        std::string header, lote;
        const char* erro;
        TLayoutArquivo layout;
    } casos[] = {
        {header.substr(0, 239), bom[1], "Tamanho de registro diferente de 240 bytes. Tamanho = 239 bytes", laOutro},
        {linha(240, {{1, "237"}, {8, "1"}, {143, "1"}}), bom[1],
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240", laCNAB240},
        {linha(240, {{1, "237"}, {8, "1"}, {143, "2"}}), bom[1],
         "Este não é um retorno de cobrança do banco 033 - Banco Santander", laCNAB240},
        {linha(240, {{1, "033"}, {8, "1"}, {143, "2"}}), bom[1],
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240", laCNAB240},
        {header, linha(240, {{1, "033"}, {9, "T02"}}), "Este não é um lote de retorno de cobrança", laCNAB240},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        // A title is put in before each read, so that the count of 0 below proves a refused return
        // empties the list.
        run.Titulos.Add(TgbTitulo());
        TStringList l = bom;
        l[0] = c.header;
        l[1] = c.lote;
        EXPECT_EQ(mensagem([&] { TgbBanco033::LerRetornoCNAB240(run, l); }), c.erro);
        EXPECT_EQ(run.LayoutArquivo, c.layout);
        EXPECT_EQ(run.Titulos.Count(), 0);
    }

    // A return with no movement: both headers, the batch trailer and a file trailer blanked after
    // position 17. It must succeed with no titles, so the blank totals can't be an error.
    TStringList vazio;
    vazio.Add(bom[0]);
    vazio.Add(bom[1]);
    vazio.Add(linha(240, {{1, "033"}, {4, "0001"}, {8, "5"}}));
    vazio.Add(bom[bom.Count() - 1].substr(0, 17) + std::string(223, ' '));
    ASSERT_TRUE(TgbBanco033::LerRetorno(run, vazio));
    EXPECT_EQ(run.Titulos.Count(), 0);
}

TEST(Bank033Texts, ReasonAndOccurrenceTexts)
{
    // Three results are possible: the text of a known code, nothing for 65, 00 and blanks, and the
    // "não relacionado" text for 9X. Blanks around a code don't count, as " A4 " shows.
    const struct {
        const char* motivo;
        const char* texto;
    } motivos[] = {
        {"01", "01 - código do banco invalido "},
        {"64", "64 - Número da linha inválido "},
        {"45", "45 - Nome do sacados não informado "},
        {"65", ""}, {"00", ""}, {"  ", ""}, {" A4 ", "A4 - Sacado DDA "},
        {"9X", "Retorno não relacionado: 9X"},
    };
    for (const auto& m : motivos) {
        SCOPED_TRACE(m.motivo);
        EXPECT_EQ(TgbBanco033::VerificaMotivoRejeicaoComando240(m.motivo), m.texto);
    }
    // Unlike the reasons, codes without a text here, such as 05 and 18, give an empty string and
    // no message.
    const struct {
        const char* codigo;
        const char* texto;
    } ocorrencias[] = {
        {"01", "01-TÍTULO NÃO EXISTE"}, {"09", "09-BAIXA AUTOMÁTICA"},
        {"17", "17-LIQUIDADO EM CARTÓRIO"}, {"05", ""}, {"18", ""}, {"  ", ""},
    };
    for (const auto& o : ocorrencias) {
        SCOPED_TRACE(o.codigo);
        EXPECT_EQ(TgbBanco033::VerificaOcorrenciaOriginal(o.codigo), o.texto);
    }
}

TEST_F(Bank033, Cnab400ReturnOfTheOtherBankNumber)
{
    run.NomeArquivo = "retorno.ret";
    const TStringList bom = carregar("cob033_400.ret");
    ASSERT_TRUE(TgbBanco033::LerRetorno(run, bom));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    // Years have two digits in this layout. The dates expected here and below mark the turn: 69 is
    // read as 2069, while 70 and 99 are 1970 and 1999.
    EXPECT_EQ(run.DataArquivo, EncodeDate(1999, 12, 31));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);  // the line beginning "7" gives none
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        const TgbTitulo& t = run.Titulos[i];
        // The title gets 033 whatever number the header has; the reader accepts the number in this
        // file as well as 033.
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "033");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "13000123");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO");
    // Kept at its full 25 characters, blanks included, so whoever compares it with a number of
    // their own has to trim it first.
    EXPECT_EQ(a.NumeroDocumento, PreencherCampo("1001/1", 25, true, ' '));
    EXPECT_EQ(a.NossoNumero, "23456789");
    EXPECT_EQ(a.Carteira, "5");
    EXPECT_EQ(a.SeuNumero, "NF 1001/1 ");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2069, 1, 1));
    EXPECT_EQ(a.DataCredito, a.DataOcorrencia);
    EXPECT_EQ(a.DataVencimento, EncodeDate(2026, 4, 10));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1500));  // the discount with the rebate
    EXPECT_EQ(a.Valorpagamento, centavos(149850));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));

    EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoDadosAlterados);
    EXPECT_EQ(run.Titulos[1].DescricaoOcorrenciaOriginal, "09-BAIXA AUTOMÁTICA");
    EXPECT_EQ(run.Titulos[1].DataOcorrencia, EncodeDate(1970, 1, 1));
    EXPECT_EQ(run.Titulos[2].TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(run.Titulos[2].DescricaoOcorrenciaOriginal, "");

    // Puts a text over line i from the 1-based position de without changing its length, adds a
    // title to show whether the list is cleared, and gives the error text, empty on success.
    auto com = [&](int i, int de, const std::string& texto) {
        TStringList l = bom;
        l[i].replace(static_cast<std::size_t>(de - 1), texto.size(), texto);
        run.Titulos.Add(TgbTitulo());
        return mensagem([&] { TgbBanco033::LerRetornoCNAB400(run, l); });
    };
    EXPECT_EQ(com(0, 1, "02RETORNO04EMPRESTIMO"),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(com(0, 77, "341"), "Este não é um retorno de cobrança do banco 033 - Banco Santander");
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(com(0, 77, "033"), "");
    // Six zeros are no date; through the host the list is emptied again.
    TStringList l = bom;
    // replace counts from 0, so offset 110 is position 111 of the record.
    l[3].replace(110, 6, "000000");
    EXPECT_THROW(TgbBanco033::LerRetornoCNAB400(run, l), runtime::EConvertError);
    EXPECT_EQ(run.Titulos.Count(), 1);  // the title read before the bad line
    l[0].replace(76, 3, "033");
    run.NomeArquivo = pasta / "retorno.ret";
    // The host reads from disk, so the altered lines are saved first. The same error then leaves
    // no title, where the direct call above kept one.
    l.SaveToFile(run.NomeArquivo);
    EXPECT_THROW(run.LerRetorno(), runtime::EConvertError);
    EXPECT_EQ(run.Titulos.Count(), 0);
}

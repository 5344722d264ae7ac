// Bank 001: the slip, the CNAB 240 and CNAB 400 remittances compared byte for byte with the
// files in data/, and the returns read back into titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/source_path.h"

namespace fs = std::filesystem;

namespace {

// Checks one bank's plug-in in both directions: titles go out as slips and remittance files, and
// return files come back as titles. Builder functions fill a base title, and single cases change
// one field of it before a remittance is generated and compared with a stored file or with a few
// columns. Returns are read from stored files or from lines put together by position, then damaged
// in one spot to see which error names it. The fixture's run is shared within a test, so loops
// that build remittances clear its titles before adding new ones.
void cedente(TgbTitulo& t, const std::string& convenio)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = convenio;
    // The accents matter: the return tests expect this same name in plain capitals, COMERCIO ACAO
    // LTDA.
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("1");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    t.DataProcessamento = EncodeDate(2026, 3, 9);
    t.DataDocumento = EncodeDate(2026, 3, 9);
}

// The first title of the CNAB 240 files: interest, a protest ten days after the due date.
void titulo_240_um(TgbTitulo& t)
{
    cedente(t, "1234567");
    // The own number is the seven-digit code given to cedente followed by a ten-digit sequence, 17
    // characters in all. The CNAB 400 titles use a six-digit code and a five-digit sequence, 11
    // characters.
    t.NossoNumero = "12345670000000001";
    t.Carteira = "17";
    t.SeuNumero = "NF 1001/1";
    t.DataVencimento = EncodeDate(2026, 4, 10);
    t.ValorDocumento = centavos(150000);
    t.EspecieDocumento = edDuplicataMercantil;
    t.ValorMoraJuros = centavos(75);
    t.DataMoraJuros = EncodeDate(2026, 4, 11);
    t.DataProtesto = EncodeDate(2026, 4, 20);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "01310", "São Paulo", "SP");
}

// The second: discounted collection reprinted by the bank, no own number, a fine.
void titulo_240_dois(TgbTitulo& t)
{
    // Starts from the first title, so whatever is not assigned below stays as it was there, such
    // as portfolio 17 and the assignor. A field added to titulo_240_um also reaches this title and
    // the stored two-title file.
    titulo_240_um(t);
    t.NossoNumero = "";
    t.TipoCobrancaRemessa = tcrCobrancaDescontada;
    t.EmissaoBoleto = ebBancoReemite;
    t.SeuNumero = "NF 1002/1";
    t.DataVencimento = EncodeDate(2026, 4, 15);
    t.ValorDocumento = centavos(25010);
    t.EspecieDocumento = edWarrant;
    t.AceiteDocumento = adSim;
    // Clears the interest inherited from the first title. Without this line the date below would
    // be written with the old amount.
    t.ValorMoraJuros = Currency();
    t.DataMoraJuros = EncodeDate(2026, 4, 16);  // not written without interest
    t.ValorDesconto = centavos(1000);
    t.DataDesconto = EncodeDate(2026, 4, 5);
    t.ValorAbatimento = centavos(500);
    // Three days after the due date, which the protest columns show as 203; the first title's ten
    // days give 110. The stored file thus holds both forms of the code.
    t.DataProtesto = EncodeDate(2026, 4, 18);
    sacado(t, tiOutro, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
    // An amount here is what adds segment R to the title. The failure test depends on it: an
    // occurrence with no movement code is refused while the fine is set and accepted once it is
    // zero.
    t.ValMulta = centavos(250);
    t.TipoMulta = 2;
    t.DataMulta = 5;
}

// Serves as the first detail of the stored file and as the base of the code table. Rows there that
// change nothing rely on these values and on the fields left unset: the missing variation is
// written as 019 and the ten protest days as 06 with a count of 10. A change here has to be
// carried into that table and into the stored file.
void titulo_400_um(TgbTitulo& t)
{
    cedente(t, "123456");
    t.NossoNumero = "12345600001";
    t.Carteira = "31";
    t.TipoCobrancaRemessa = tcrCobrancaVinculada;
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 4, 10);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    t.DataProtesto = EncodeDate(2026, 4, 20);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua A", "10", "fundos", "Centro",
           "01310", "São Paulo", "SP");
}

// Takes other branches than the first title: portfolio 12 is written with AIU instead of SD, the
// variation is given instead of filled in, and a protest three days after the due date becomes 03
// with the day count left blank.
void titulo_400_dois(TgbTitulo& t)
{
    cedente(t, "123456");
    t.NossoNumero = "12345600002";
    t.Carteira = "12";
    t.VariacaoCarteira = "27";
    t.TipoCobrancaRemessa = tcrCobrancaDescontada;
    t.TipoOcorrencia = toRemessaConcederDesconto;  // no command of its own in this layout
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 4, 15);
    t.ValorDocumento = centavos(25010);
    t.AceiteDocumento = adSim;
    t.DataProtesto = EncodeDate(2026, 4, 18);
    t.DataDesconto = EncodeDate(2026, 4, 5);
    t.ValorDesconto = centavos(1000);
    t.ValorIOF = centavos(38);
    t.ValorAbatimento = centavos(500);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "", "20040", "Rio de Janeiro", "RJ");
    t.OcorrenciaPgto1 = "Não receber após o vencimento";
}

// Belongs to the laCNAB400Esp variant, where the kind of document has a code of its own: a cheque
// gives 10 there, while laCNAB400 writes 01 for the same cheque.
void titulo_400_esp(TgbTitulo& t)
{
    cedente(t, "0012345");
    t.NossoNumero = "1234567000000012";
    t.Carteira = "17";
    t.TipoCobrancaRemessa = tcrCobrancaVendor;
    t.TipoOcorrencia = toRemessaBaixar;
    t.SeuNumero = "NF 2001";
    t.NumeroDocumento = "2001";
    t.DataVencimento = EncodeDate(2026, 5, 20);
    t.ValorDocumento = centavos(9999);
    t.EspecieDocumento = edDuplicataServico;
    sacado(t, tiPessoaFisica, "12345678909", "Maria Conceição", "Rua A", "10", "fundos", "Centro",
           "30130", "Belo Horizonte", "MG");
    t.OcorrenciaPgto1 = "not written in this variant";
}

// Ties the shared fixture to this bank's class. It stays empty because the tests need no set-up of
// their own.
class Bank001 : public bank_fixture<TgbBanco001> {
};

}  // namespace

// ---- the slip ----

TEST_F(Bank001, OwnNumberDigitFreeFieldAndPrintedFields)
{
    // The digit agrees with the remainder of modulo 11 with weights 2 to 9 from the right:
    // 12345678901 sums to 254, which is 23 * 11 + 1, so 1. For 5 the sum is 10, written as X to
    // stay in one position. The free field has 25 characters: 11 of own number, 4 of branch, 8 of
    // assignor code and 2 of portfolio, blank here because none is set.
    const struct {
        const char* nosso;
        const char* digito;
        const char* livre;
    } casos[] = {
        {"12345678901", "1", "12345678901123401234567  "},
        {"5", "X", "00000000005123401234567  "},  // remainder 10
        // The digit is taken from the first 11 characters, the free field from the last 11.
        {"1234567890123", "1", "34567890123123401234567  "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nosso);
        TgbTitulo t;
        cedente(t, "1234567");
        t.NossoNumero = c.nosso;
        EXPECT_EQ(TgbBanco001::CalcularDigitoNossoNumero(t), c.digito);
        // Asks the title itself, which has to find this bank's plug-in by the code set in cedente.
        // A missing registration would show here and not in the direct call above.
        EXPECT_EQ(t.DigitoNossoNumero(), c.digito);  // through the host
        EXPECT_EQ(TgbBanco001::GetCampoLivreCodigoBarra(t), c.livre);
    }

    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("001");
    t.Cedente.ContaBancaria.CodigoAgencia = "123";
    t.Cedente.CodigoCedente = "4567";
    t.Cedente.DigitoCodigoCedente = "8";
    t.NossoNumero = "12345678901";
    t.Carteira = "7";
    // Starts with DM so that the check below can tell a cleared value from one left alone. The
    // other three strings are filled by the call: the branch to four digits, the assignor code to
    // eleven and the portfolio to two characters with a blank on the right.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco001::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0123.00000004567.8");
    EXPECT_EQ(nosso, "12345678901.1");
    EXPECT_EQ(carteira, "7 ");
    EXPECT_EQ(especie, "");

    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "BANCO DO BRASIL");
    // The A lies within the 11 characters the digit is computed from, so the conversion error
    // comes out instead of a digit worked out from the rest.
    t.NossoNumero = "1234A";
    EXPECT_THROW(TgbBanco001::CalcularDigitoNossoNumero(t), runtime::EConvertError);
}

TEST_F(Bank001, BarCodeAndTypedLineOfATitleDueIn2026)
{
    TgbTitulo t;
    cedente(t, "1234567");
    t.NossoNumero = "12345678901";
    t.Carteira = "17";
    t.DataVencimento = EncodeDate(2026, 3, 20);  // factor 1391, counted again from 1000
    t.ValorDocumento = centavos(123456);
    const auto codigo = t.CodigoBarra();
    // Reads as bank 001, currency 9, check digit 9, factor 1391, amount 0000123456 and the 25
    // characters of the free field, 44 in all. The free field now ends in 17, the portfolio.
    EXPECT_EQ(codigo->Codigo, "00199139100001234561234567890112340123456717");
    // The typed line reorders the same digits. The free field is cut into 5, 10 and 10, the first
    // piece following bank and currency, and each of the three fields gains a modulo 10 digit:
    // 001912345 gives 4. The bar code's own digit then stands alone, before factor and amount.
    EXPECT_EQ(codigo->LinhaDigitavel(), "00191.23454 67890.112344 01234.567178 9 13910000123456");
}

// ---- CNAB 240 remittance ----

TEST_F(Bank001, Cnab240RemittanceOfOneTitle)
{
    run.LayoutArquivo = laCNAB240;
    adicionar(run, titulo_240_um);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob001_240_um.rem")));
}

TEST_F(Bank001, Cnab240RemittanceOfTwoTitlesOneWithAFine)
{
    run.LayoutArquivo = laCNAB240;
    adicionar(run, titulo_240_um);
    // A title takes two segment records, and this one a third for its fine. The stored file
    // therefore shows that record numbers follow the lines written and not the number of titles.
    adicionar(run, titulo_240_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob001_240_dois.rem")));
}

TEST_F(Bank001, Cnab240ProtestCodeFollowsTheDaysAfterTheDueDate)
{
    run.LayoutArquivo = laCNAB240;
    const TDateTime vencimento = EncodeDate(2026, 4, 10);
    // The first character is the kind of protest and the next two are the days. Three and five
    // days give kind 2, six and more give kind 1, so 5 and 6 mark the border. A date on or before
    // the due date, or no date, gives 300.
    const struct {
        TDateTime protesto;
        const char* campo;
    } casos[] = {
        {vencimento + 3, "203"}, {vencimento + 5, "205"},  {vencimento + 6, "106"},
        {vencimento + 10, "110"}, {vencimento + 99, "199"}, {vencimento, "300"},
        {vencimento - 2, "300"}, {0, "300"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        run.Titulos.Clear();
        adicionar(run, titulo_240_um, [&](TgbTitulo& t) { t.DataProtesto = c.protesto; });
        // Index 2 is the title's first segment, after the file header and the batch header. Copy
        // counts positions from 1, unlike the index of the list.
        EXPECT_EQ(Copy(linhas()[2], 221, 3), c.campo);
    }
    // Days that do not fit are refused, never cut to their last digits.
    for (int dias : {100, 120}) {
        // 100 is the first count that needs three digits. Cut to two, it would be written as 00
        // and 120 as 20, both of which look like valid days.
        run.Titulos.Clear();
        adicionar(run, titulo_240_um, [&](TgbTitulo& t) { t.DataProtesto = vencimento + dias; });
        TStringList l;
        EXPECT_EQ(mensagem([&] { TgbBanco001::GerarRemessa(run, l); }),
                  "Quantidade de dias para protesto maior que 99");
    }
}

TEST_F(Bank001, Cnab240RemittanceFailures)
{
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco001::GerarRemessaCNAB240(run, l); }),
              "Não há títulos para gerar remessa");

    adicionar(run, titulo_240_um);
    // A title is present by now, so the check for an empty run cannot be what answers. The layout
    // is put back afterwards because the cases below go through the host, which picks the
    // generator by it.
    run.LayoutArquivo = laCNAB400;
    EXPECT_EQ(mensagem([&] { TgbBanco001::GerarRemessaCNAB240(run, l); }),
              "CNAB240 é o único layout disponível para o banco 001 - BANCO DO BRASIL");
    run.LayoutArquivo = laCNAB240;

    // Puts a good title before the one under test, so the failure comes when part of the
    // remittance has already been built. The own number 99 is set before muda runs, which lets the
    // messages be recognised by it. Returns the error text, or an empty string when the remittance
    // went through.
    auto segundo = [&](const std::function<void(TgbTitulo&)>& muda) {
        run.Titulos.Clear();
        adicionar(run, titulo_240_um);
        adicionar(run, titulo_240_dois, [&](TgbTitulo& t) {
            t.NossoNumero = "99";
            muda(t);
        });
        // The file may remain from a call that succeeded, and the existence check below would then
        // report it as left by the failed one.
        fs::remove(run.NomeArquivo);
        const std::string m = mensagem([&] { run.GerarRemessa(); });
        if (!m.empty()) {
            EXPECT_FALSE(fs::exists(run.NomeArquivo)) << m;
        }
        return m;
    };
    EXPECT_EQ(segundo([](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("237"); }),
              "O título (Nosso Número: 99) não pertence ao banco 001 (BANCO DO BRASIL)");
    // The cast puts in a number that the remittance has no code for. It has to be refused with the
    // title's numbers and not written as some default.
    EXPECT_EQ(segundo([](TgbTitulo& t) { t.EmissaoBoleto = static_cast<TEmissaoBoleto>(7); }),
              "Identificação inválida de emissão de boleto em remessa - Nosso número: 99 / Seu "
              "número: NF 1002/1");
    EXPECT_EQ(segundo([](TgbTitulo& t) { t.TipoOcorrencia = toRemessaAlterarNumeroControle; }),
              "Ocorrência inválida em remessa - Nosso número: 99 / Seu número: NF 1002/1");
    // Without a fine there is no segment R, so no movement code is needed.
    EXPECT_EQ(segundo([](TgbTitulo& t) {
                  t.TipoOcorrencia = toRemessaAlterarNumeroControle;
                  t.ValMulta = Currency();
              }),
              "");
    // Works on the two titles left in run by the last call of segundo, which went through without
    // error. The portfolio is therefore the one thing that can raise the conversion error.
    run.Titulos[1].Carteira = "1A";
    EXPECT_THROW(TgbBanco001::GerarRemessa(run, l), runtime::EConvertError);

    // Other layouts: nothing written, nothing saved.
    run.LayoutArquivo = laCNAB150;
    // A fresh list, because l has been passed to the failing calls above. The result false tells
    // the caller that no generator took the layout; no exception is raised for it.
    TStringList vazia;
    EXPECT_FALSE(TgbBanco001::GerarRemessa(run, vazia));
    EXPECT_EQ(vazia.Count(), 0);
}

// ---- CNAB 400 remittance ----

TEST_F(Bank001, Cnab400RemittanceOfBothVariantsEndsWithALineBreak)
{
    run.LayoutArquivo = laCNAB400;
    adicionar(run, titulo_400_um);
    adicionar(run, titulo_400_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob001_400.rem")));
    // Header, two details and trailer are the other four entries.
    EXPECT_EQ(linhas().Count(), 5);  // the empty last entry is what leaves the final CR LF

    // The same run is used for the second variant. Without the clear, the two titles above would
    // be written in front of this one and the file would not match.
    run.Titulos.Clear();
    run.LayoutArquivo = laCNAB400Esp;
    adicionar(run, titulo_400_esp);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob001_400esp.rem")));
}

TEST_F(Bank001, Cnab400CodeTables)
{
    // One row changes a title and looks at one slice of its detail line. de is a position counted
    // from 1, as in the layout, and tamanho the number of characters. muda also receives the run,
    // because the case without registration is a setting of the run and not of the title.
    struct caso {
        const char* nome;
        TLayoutArquivo layout;
        std::function<void(TgbCobranca&, TgbTitulo&)> muda;
        int de, tamanho;
        const char* esperado;
    };
    auto nada = [](TgbCobranca&, TgbTitulo&) {};
    // Has to equal the due date in titulo_400_um. The protest rows count from it, so a change in
    // one place would shift their days without a compile error.
    const TDateTime venc = EncodeDate(2026, 4, 10);
    // The protest rows cover two fields that work together. At 157, ten days give 06 and the count
    // goes to 392; three days give 03 and 392 stays blank. Without a protest date 157 holds 07 for
    // a registered collection and 00 for one without registration. The portfolio rows show the
    // three prefixes: SD for 31 and 51, AIU for 12, AI for 17 and for an empty portfolio, which is
    // itself written as 00.
    const caso casos[] = {
        {"carteira 31", laCNAB400, [](auto&, auto& t) { t.Carteira = "31"; }, 83, 3, "SD "},
        {"carteira 51", laCNAB400, [](auto&, auto& t) { t.Carteira = "51"; }, 83, 3, "SD "},
        {"carteira 12", laCNAB400, [](auto&, auto& t) { t.Carteira = "12"; }, 83, 3, "AIU"},
        {"carteira 17", laCNAB400, [](auto&, auto& t) { t.Carteira = "17"; }, 83, 3, "AI "},
        {"sem carteira", laCNAB400, [](auto&, auto& t) { t.Carteira = ""; }, 83, 3, "AI "},
        {"sem carteira, campo", laCNAB400, [](auto&, auto& t) { t.Carteira = ""; }, 107, 2, "00"},
        {"variação vazia", laCNAB400, nada, 86, 3, "019"},
        {"variação 7", laCNAB400Esp, [](auto&, auto& t) { t.VariacaoCarteira = "7"; }, 92, 3, "007"},
        {"simples", laCNAB400, [](auto&, auto& t) { t.TipoCobrancaRemessa = tcrCobrancaSimples; }, 102, 5, "     "},
        {"vinculada", laCNAB400, nada, 102, 5, "02VIN"},
        {"descontada", laCNAB400Esp, [](auto&, auto& t) { t.TipoCobrancaRemessa = tcrCobrancaDescontada; }, 102, 5, "04DSC"},
        {"vendor", laCNAB400, [](auto&, auto& t) { t.TipoCobrancaRemessa = tcrCobrancaVendor; }, 102, 5, "08VDR"},
        {"protesto 10 dias", laCNAB400, nada, 157, 2, "06"},
        {"dias de protesto 10", laCNAB400, nada, 392, 2, "10"},
        {"protesto 6 dias", laCNAB400Esp, [&](auto&, auto& t) { t.DataProtesto = venc + 6; }, 392, 2, "06"},
        {"protesto 3 dias", laCNAB400, [&](auto&, auto& t) { t.DataProtesto = venc + 3; }, 157, 2, "03"},
        {"sem dias em 3", laCNAB400, [&](auto&, auto& t) { t.DataProtesto = venc + 3; }, 392, 2, "  "},
        // A protest date with a time of day still counts whole days.
        {"protesto com hora", laCNAB400, [&](auto&, auto& t) { t.DataProtesto = venc + 3.5; }, 157, 2, "03"},
        {"sem protesto, registrada", laCNAB400, [](auto&, auto& t) { t.DataProtesto = 0; }, 157, 2, "07"},
        {"sem protesto, sem registro", laCNAB400Esp,
         [](auto& r, auto& t) { t.DataProtesto = 0; r.TipoCobranca = tcSemRegistro; }, 157, 2, "00"},
        {"sem dias sem protesto", laCNAB400, [](auto&, auto& t) { t.DataProtesto = 0; }, 392, 2, "  "},
        {"baixar", laCNAB400, [](auto&, auto& t) { t.TipoOcorrencia = toRemessaBaixar; }, 109, 2, "02"},
        {"dispensar juros", laCNAB400, [](auto&, auto& t) { t.TipoOcorrencia = toRemessaDispensarJuros; }, 109, 2, "11"},
        {"nome e endereço", laCNAB400Esp, [](auto&, auto& t) { t.TipoOcorrencia = toRemessaAlterarNomeEnderecoSacado; }, 109, 2, "12"},
        {"espécie no tipo 1", laCNAB400, [](auto&, auto& t) { t.EspecieDocumento = edCheque; }, 148, 2, "01"},
        {"cheque", laCNAB400Esp, [](auto&, auto& t) { t.EspecieDocumento = edCheque; }, 148, 2, "10"},
        {"warrant", laCNAB400Esp, [](auto&, auto& t) { t.EspecieDocumento = edWarrant; }, 148, 2, "09"},
        {"dívida ativa", laCNAB400Esp, [](auto&, auto& t) { t.EspecieDocumento = edDividaAtivaMunicipio; }, 148, 2, "27"},
        {"outra espécie", laCNAB400Esp, [](auto&, auto& t) { t.EspecieDocumento = edFatura; }, 148, 2, "00"},
        {"sacado outro", laCNAB400, [](auto&, auto& t) { t.Sacado.TipoInscricao = tiOutro; }, 219, 2, "03"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        run.Titulos.Clear();
        // The row without registration changes this on the run, and clearing the titles does not
        // undo it. Without the reset the rows after it would also run as unregistered.
        run.TipoCobranca = tcComRegistro;
        run.LayoutArquivo = c.layout;
        adicionar(run, titulo_400_um, [&](TgbTitulo& t) { c.muda(run, t); });
        // In CNAB 400 the detail follows the header directly, so index 1 is the title; there is no
        // batch header as in CNAB 240.
        EXPECT_EQ(Copy(linhas()[1], c.de, c.tamanho), c.esperado);
    }

    // A portfolio the prefix test cannot read as a number.
    run.Titulos.Clear();
    run.LayoutArquivo = laCNAB400;
    adicionar(run, titulo_400_um, [](TgbTitulo& t) { t.Carteira = "X"; });
    TStringList l;
    EXPECT_THROW(TgbBanco001::GerarRemessa(run, l), runtime::EConvertError);
}

TEST_F(Bank001, Cnab400TitleOfAnotherBankStopsTheRemittance)
{
    run.LayoutArquivo = laCNAB400;
    adicionar(run, titulo_400_um);
    adicionar(run, titulo_400_dois,
              [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("237"); });
    // The first title is good, so a detail has already been built when the second is refused. The
    // host must still leave no file behind. The message names the bank but not the title, unlike
    // the one for CNAB 240.
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }),
              "Titulo não pertence ao banco 001 - BANCO DO BRASIL");
    EXPECT_FALSE(fs::exists(run.NomeArquivo));
}

// ---- returns ----

namespace {

// Each pair is a position counted from 1 and the text placed there. Record type 0 at 8 and the 2
// at 143 are what the reader asks of a return header; the header test swaps them one by one.
const std::string header_240 = linha(240, {{1, "001"}, {8, "0"}, {18, "2"}, {143, "2"}});
// T01 at 9 marks a batch of collection returns; T02 is refused. The date at 192 is written day
// first, so 10032026 is 10 March 2026, and reading fails if it is left out.
const std::string lote_240 =
    linha(240, {{1, "001"}, {8, "1"}, {9, "T01"}, {184, "00000003"}, {192, "10032026"}});
// Carries no record counts. The test with a second batch reads to the end with this trailer, so a
// blank count is not held against the number of lines.
const std::string trailer_240 = linha(240, {{1, "001"}, {8, "9"}});

// Segments with every money column filled, so that only what a test changes can fail.
std::string segmento_t(const std::string& movimento, const std::string& nosso,
                       const std::string& motivo)
{
    // The amount at 82 has 15 digits in cents, so this one is 1.00. The movement at 16 decides the
    // occurrence and also which table explains the reasons at 214.
    return segmento('T', {{16, movimento}, {38, nosso}, {82, "000000000000100"}, {133, "1"},
                          {199, "000000000000000"}, {214, motivo}});
}
std::string segmento_u(const std::string& ocorrencia)
{
    // The 75 zeros cover five amounts of 15 digits, from 18 to 92, the last of them at 78 being
    // the payment. The 30 zeros cover two more, from 108 to 137, and the date follows directly at
    // 138.
    return segmento('U', {{18, std::string(75, '0')}, {108, std::string(30, '0')},
                          {138, ocorrencia}});
}

}  // namespace

TEST_F(Bank001, Cnab240ReturnIsReadGroupByGroup)
{
    run.NomeArquivo = dados("cob001_240.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    // The Y segment and the unknown Z segment give no title.
    ASSERT_EQ(run.Titulos.Count(), 4);

    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    // Own number and SeuNumero keep the blanks of their columns, 20 and 25 wide, while the payer's
    // name comes trimmed. Code that compares the own number with a stored one has to trim it
    // first.
    EXPECT_EQ(a.NossoNumero, "12345670000000001   ");
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.SeuNumero, PreencherCampo("NF 1001/1", 25, true, ' '));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "000012345678909");
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.MotivoRejeicaoComando, "03        ");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "03 = Liquidação no Guichê de Caixa em Dinheiro");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal,
              "06-Liquidação Normal - 03 = Liquidação no Guichê de Caixa em Dinheiro");
    EXPECT_EQ(a.OcorrenciaOriginal, "");
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    // The amount paid is the document's 1500.00 plus 0.75 of interest.
    EXPECT_EQ(a.Valorpagamento, centavos(150075));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 4, 11));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 4, 12));
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "001");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente.NumeroCPFCGC, "12345678000195");
    EXPECT_EQ(a.Cedente.CodigoCedente, "1234567         ");
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "01234");
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoAgencia, "5");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "000000067890");
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoConta, "1");
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.Sacado.TipoInscricao, tiPessoaJuridica);
    // The field is ten characters wide and is read as two-character codes: 08 and 10 are explained
    // and joined with a slash, and the blank rest adds nothing to the text.
    EXPECT_EQ(b.MotivoRejeicaoComando, "0810      ");
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "08-Nosso Numero Inválido / 10-Carteira Inválida");
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal,
              "03-Comando recusado - 08-Nosso Numero Inválido / 10-Carteira Inválida");
    EXPECT_EQ(b.ValorDesconto, centavos(1000));
    EXPECT_EQ(b.ValorAbatimento, centavos(500));
    EXPECT_EQ(b.ValorIOF, centavos(38));
    EXPECT_EQ(b.ValorOutrasDespesas, centavos(120));
    EXPECT_EQ(b.ValorOutrosCreditos, centavos(45));
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(2026, 4, 13));
    EXPECT_EQ(b.DataCredito, 0);  // zeros are no date

    // A T without its U has no U values: none of the group before.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoDebitoTarifas);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal,
              "28-Manutenção de titulo vencido - 03 = Tarifa de Sustação");
    EXPECT_EQ(c.ValorDespesaCobranca, centavos(180));
    EXPECT_EQ(c.ValorDesconto, Currency());
    EXPECT_EQ(c.Valorpagamento, Currency());
    EXPECT_EQ(c.DataOcorrencia, 0);

    const TgbTitulo& d = run.Titulos[3];
    EXPECT_EQ(d.TipoOcorrencia, toRetornoRegistroConfirmado);
    // The separator is written even when there is no reason, so the text ends in a dash and a
    // blank.
    EXPECT_EQ(d.DescricaoOcorrenciaOriginal, "02-Confirmação de Entrada de Título - ");
    EXPECT_EQ(d.ValorDesconto, Currency());
}

TEST_F(Bank001, Cnab240ReturnChecksItsHeadersInOrder)
{
    // The name is used in the messages alone. The lines are passed in directly and no such file is
    // opened.
    run.NomeArquivo = "retorno.ret";
    const std::string t = segmento_t("06", "", "01");
    // Some rows break two rules to show which is tested first. The third is from another bank and
    // has the wrong record type, and the bank's error wins; the order is return mark, bank, header
    // type, batch. The length is tested before the layout is set, so that row leaves laOutro while
    // the others leave laCNAB240.
    const struct {
        std::string header, lote;
        const char* erro;
        TLayoutArquivo layout;
    } casos[] = {
        {header_240.substr(0, 239), lote_240,
         "Tamanho de registro diferente de 240 bytes. Tamanho = 239 bytes", laOutro},
        // Not a return, and of another bank: the return check comes first.
        {linha(240, {{1, "237"}, {8, "0"}, {143, "1"}}), lote_240,
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240", laCNAB240},
        {linha(240, {{1, "237"}, {8, "1"}, {143, "2"}}), lote_240,
         "Este não é um retorno de cobrança do banco 001 - BANCO DO BRASIL", laCNAB240},
        {linha(240, {{1, "001"}, {8, "1"}, {143, "2"}}), lote_240,
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout "
         "CNAB240",
         laCNAB240},
        {header_240, linha(240, {{1, "001"}, {9, "T02"}}),
         "Este não é um lote de retorno de cobrança", laCNAB240},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        // A title from an earlier reading. The count of zero below shows that a refused return
        // also empties the list, so a caller cannot take old titles for new ones.
        run.Titulos.Add(TgbTitulo());
        const TStringList l = lista({c.header, c.lote, t, trailer_240, trailer_240});
        EXPECT_EQ(mensagem([&] { TgbBanco001::LerRetornoCNAB240(run, l); }), c.erro);
        EXPECT_EQ(run.LayoutArquivo, c.layout);
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
    EXPECT_EQ(mensagem([&] { TgbBanco001::LerRetornoCNAB240(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    // The batch date is not guarded.
    EXPECT_THROW(TgbBanco001::LerRetornoCNAB240(
                     run, lista({header_240, linha(240, {{9, "T01"}, {184, "1"}}), t,
                                 trailer_240, trailer_240})),
                 runtime::EConvertError);
}

TEST_F(Bank001, Cnab240ReturnWithASecondBatchIsReadToTheEnd)
{
    // A batch trailer must close the group and not the reading: the second batch starts after it,
    // and the end is the type 9 record. The Y segment after the second U adds no title.
    const TStringList l = lista({
        header_240, lote_240,
        segmento_t("17", "A", "01"),
        segmento_u("01042026"),
        linha(240, {{1, "001"}, {4, "0001"}, {8, "5"}}),
        linha(240, {{1, "001"}, {4, "0002"}, {8, "1"}, {9, "T01"}}),
        segmento_t("09", "B", "  "),
        segmento_u("02042026"),
        segmento('Y', {}),
        linha(240, {{1, "001"}, {4, "0002"}, {8, "5"}}),
        trailer_240,
    });
    ASSERT_TRUE(TgbBanco001::LerRetornoCNAB240(run, l));
    ASSERT_EQ(run.Titulos.Count(), 2);
    EXPECT_EQ(Trim(run.Titulos[0].NossoNumero), "A");
    EXPECT_EQ(run.Titulos[0].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(run.Titulos[0].DescricaoOcorrenciaOriginal, " - 01 = Por Saldo");  // 17 has no text
    EXPECT_EQ(Trim(run.Titulos[1].NossoNumero), "B");
    EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoBaixado);
    EXPECT_EQ(run.Titulos[1].DataOcorrencia, EncodeDate(2026, 4, 2));
    EXPECT_EQ(run.Titulos[1].DescricaoOcorrenciaOriginal, "09-Baixa de Título - ");

    // Bad money in a second group: the first title stays, the error is the conversion's.
    TStringList ruim = l;
    // Index 6 is the T segment of the second batch. The x passes the checks on the file's
    // structure and fails when the amount is converted, after the first title was stored. A caller
    // that catches this error therefore finds a partly filled list.
    ruim[6] = segmento('T', {{16, "09"}, {82, "00000000000x200"}, {133, "1"}});
    EXPECT_THROW(TgbBanco001::LerRetornoCNAB240(run, ruim), runtime::EConvertError);
    EXPECT_EQ(run.Titulos.Count(), 1);
}

TEST(Bank001Texts, Cnab240ReasonTextsDependOnTheMovement)
{
    // The same code means different things by movement: 03 is a payment at the counter under 06, a
    // fee under 28. Settlements and write-offs (06, 09, 17) share one table, fees have their own,
    // and 02, 03 and 26 use the rejection texts. A code missing from its table gives an empty
    // string, as 16 does under 06 and 21 under 28.
    const struct {
        const char* motivo;
        const char* movimento;
        const char* texto;
    } casos[] = {
        {"03", "06", "03 = Liquidação no Guichê de Caixa em Dinheiro"},
        {"01", "17", "01 = Por Saldo"},
        {"37", "09", "37 = Liquidado por meio de Central de Atendimento (Telefone)"},
        {"16", "06", ""},
        {"03", "28", "03 = Tarifa de Sustação"},
        {"20", "28", "20 = Tarifa Sobre Emissão de Bloqueto Pré-Emitido pelo Banco"},
        {"21", "28", ""},
        {"A4", "02", "A4-Sacado DDA"},
        {"B1", "03", "B1-Autorizado recebimento parcial"},
        {"08", "03", "08-Nosso Numero Inválido"},
        {"99", "26", "99-Rejeição da alteração do número do título dado pelo cadente"},
        {"00", "03", ""},
        {"08", "xx", "08-Nosso Numero Inválido"},  // a movement that is no number counts as 0
        {"  ", "06", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.motivo) + "/" + c.movimento);
        EXPECT_EQ(TgbBanco001::VerificaMotivoRejeicaoComando240(c.motivo, c.movimento), c.texto);
    }
    EXPECT_THROW(TgbBanco001::VerificaMotivoRejeicaoComando240("a4", "02"), runtime::EConvertError);
    // Codes with letters are matched as capitals and for rejection movements. a4 fails on its case
    // and A4 under 06 on its table; both then go through a conversion to a number, which raises
    // the error.
    EXPECT_THROW(TgbBanco001::VerificaMotivoRejeicaoComando240("A4", "06"), runtime::EConvertError);
}

TEST(Bank001Texts, Cnab400OccurrenceAndReasonTexts)
{
    // An unknown or blank code gives an empty text and no error, so a new code from the bank does
    // not stop the reading of a return.
    const struct {
        const char* codigo;
        const char* texto;
    } ocorrencias[] = {
        {"02", "02-Confirmação de Entrada de Título"}, {"19", "19-Confirmação de recebimento de instruções para protesto"},
        {"72", "72-Alteração de tipo de cobrança"}, {"98", "98-Débito de Custas Antecipadas"},
        {"17", ""}, {"99", ""}, {"  ", ""},
    };
    for (const auto& c : ocorrencias) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(TgbBanco001::VerificaOcorrenciaOriginal(c.codigo), c.texto);
    }
    // The rows stand on the borders of the known codes: 66 has a text and 67 none, 80 and 84 have
    // one and 85 none. Blanks count as no reason, but letters raise the error checked below, since
    // this layout has no letter codes.
    const struct {
        const char* codigo;
        const char* texto;
    } motivos[] = {
        {"01", "01-Identificação inválida"}, {"22", "22Quantidade de valor variável inválida"},
        {"66", "66-Título/carne rejeitado"}, {"67", ""}, {"80", "80-Nosso número inválido"},
        {"84", "84-Título não localizado na existencia"}, {"85", ""}, {"99", "99-Outros motivos"},
        {"00", ""}, {"  ", ""},
    };
    for (const auto& c : motivos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(TgbBanco001::VerificaMotivoRejeicaoComando(c.codigo), c.texto);
    }
    EXPECT_THROW(TgbBanco001::VerificaMotivoRejeicaoComando("A1"), runtime::EConvertError);
}

TEST_F(Bank001, Cnab400ReturnOfType1Details)
{
    run.NomeArquivo = dados("cob001_400.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    ASSERT_EQ(run.Titulos.Count(), 4);  // the line beginning "5" gives none

    // These values must be the same in every title, whatever its occurrence; the checks after the
    // loop cover what differs.
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.LocalPagamento, "001");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "001");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "00067890");
    }
    // An entry: fee and expense from 182-188, the amount posted and its kind.
    const TgbTitulo& a = run.Titulos[0];
    // Code 02 becomes an entry here, while movement 02 of CNAB 240 becomes
    // toRetornoRegistroConfirmado. Code that branches on the type of occurrence has to handle
    // both.
    EXPECT_EQ(a.TipoOcorrencia, toRetornoEntradaTitulo);
    EXPECT_EQ(a.OcorrenciaOriginal, "02");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "02-Confirmação de Entrada de Título");
    EXPECT_EQ(a.SeuNumero, "NF 1001/1");
    EXPECT_EQ(a.NossoNumero, "12345600001");
    // This field keeps its ten columns and the payer's name its thirty, while SeuNumero comes
    // trimmed. The CNAB 240 reader does the opposite for SeuNumero and the payer's name.
    EXPECT_EQ(a.NumeroDocumento, "1001/1    ");
    EXPECT_EQ(a.Carteira, "31");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.ValorTaxaRegistro, centavos(350));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(350));
    // The document's 1500.00 less the fee of 3.50.
    EXPECT_EQ(a.ValorLancamento, centavos(149650));
    EXPECT_EQ(a.TipoLancamentoCobranca, "D");
    EXPECT_EQ(a.MotivoRejeicaoComando, "  ");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(a.Sacado.Nome, PreencherCampo("JOSE DA SILVA", 30, true, ' '));

    // Any other occurrence: no fee, no posting, the expense from 189-201.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(b.ValorTaxaRegistro, Currency());
    EXPECT_EQ(b.ValorLancamento, Currency());
    EXPECT_EQ(b.TipoLancamentoCobranca, "");
    EXPECT_EQ(b.ValorDespesaCobranca, centavos(425));
    EXPECT_EQ(b.ValorIOF, centavos(38));
    EXPECT_EQ(b.ValorAbatimento, centavos(500));
    EXPECT_EQ(b.ValorDesconto, centavos(1000));
    EXPECT_EQ(b.ValorMoraJuros, centavos(12));
    EXPECT_EQ(b.ValorOutrosCreditos, centavos(100));

    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "22Quantidade de valor variável inválida");

    const TgbTitulo& d = run.Titulos[3];
    // A code the reader does not know still gives a title, with the catch-all type and no text.
    // Its reason is explained all the same.
    EXPECT_EQ(d.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(d.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(d.DescricaoMotivoRejeicaoComando, "66-Título/carne rejeitado");
}

// The kind of an entry's posting (319) is a code: 1 a debit, 2 a credit, another number none,
// and a blank none, as the bank leaves it; a byte that is no digit is damage, never "none".
// Another occurrence has no posting, whatever stands there.
TEST_F(Bank001, Cnab400ReturnPostingKindIsACode)
{
    const TStringList bom = carregar("cob001_400.ret");
    const struct {
        int linha;  // 2: an entry; 3: a settlement
        const char* tipo;
        const char* lido;  // or the error
    } casos[] = {
        {2, "1", "D"}, {2, "2", "C"}, {2, "3", ""}, {2, "0", ""}, {2, " ", ""},
        {2, "X", "Linha 2 do retorno, posições 319-319: 'X' is not a valid integer value"},
        {2, "+", "Linha 2 do retorno, posições 319-319: '+' is not a valid integer value"},
        {3, "X", ""}, {3, "1", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.linha) + " '" + c.tipo + "'");
        TStringList l = bom;
        l[c.linha - 1].replace(318, 1, c.tipo);
        const std::string erro = mensagem([&] { TgbBanco001::LerRetorno(run, l); });
        // lido holds either the expected kind or a whole error message, told apart by the word
        // Linha at its start. Error rows end here, as there is no title to look at.
        if (std::string_view(c.lido).rfind("Linha", 0) == 0) {
            EXPECT_EQ(erro, c.lido);
            continue;
        }
        ASSERT_EQ(erro, "");
        EXPECT_EQ(run.Titulos[c.linha - 2].TipoLancamentoCobranca, c.lido);
    }
}

TEST_F(Bank001, Cnab400ReturnOfType7DetailsAndTwoDigitYears)
{
    run.NomeArquivo = dados("cob001_400esp.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB400Esp);
    EXPECT_EQ(run.DataArquivo, EncodeDate(1999, 12, 31));
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.NossoNumero, "12345670000000001");
    EXPECT_EQ(a.SeuNumero, "NF 2001");
    // Years have two digits in this layout: 69 is read as 2069 and 70 as 1970, so the century
    // changes between them. The 99 in the header gives 1999.
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2069, 1, 1));
    EXPECT_EQ(a.TipoLancamentoCobranca, "");  // an entry with a blank posting kind
    EXPECT_EQ(run.Titulos[1].DataOcorrencia, EncodeDate(1970, 1, 1));
    EXPECT_EQ(run.Titulos[1].ValorDespesaCobranca, centavos(150));
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoLancamentoCobranca, "C");
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "");  // reason 67 has no text

    // The same details read as type 1 when line 2 begins otherwise.
    TStringList l = carregar("cob001_400esp.ret");
    l[1].replace(0, 1, "1");
    // Details of both kinds in one file: refused, naming the first of the other kind.
    EXPECT_EQ(mensagem([&] { TgbBanco001::LerRetorno(run, l); }),
              "Linha 3 do retorno: registro tipo 7 onde o layout lê registros tipo 1");
    EXPECT_EQ(run.Titulos.Count(), 0);
    for (int i = 2; i < l.Count() - 1; ++i)
        if (l[i][0] == '7') l[i].replace(0, 1, "1");
    ASSERT_TRUE(TgbBanco001::LerRetorno(run, l));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    // The bytes have not moved, but type 1 reads them from other columns: the 17-digit own number
    // is cut to 11 characters and SeuNumero picks up a 0 from the field before it. Both look
    // plausible, which is why a file with mixed kinds is refused.
    EXPECT_EQ(run.Titulos[0].NossoNumero, " 1234567000");
    EXPECT_EQ(run.Titulos[0].SeuNumero, "0NF 2001");
}

TEST_F(Bank001, Cnab400ReturnHeaderRule)
{
    run.NomeArquivo = "retorno.ret";
    // The money columns, 182 to 292 and 306 to 318, are filled with zeros, so a failure can come
    // from the header alone.
    const std::string detalhe = linha(400, {{1, "1"}, {2, "02"}, {109, "06"}, {111, "010426"},
                                            {153, "0000000000100"}, {182, std::string(111, '0')},
                                            {306, "0000000000000"}});
    const std::string trailer = linha(400, {{1, "9"}});
    // Wraps a header in an otherwise good return and gives back the error text, or an empty string
    // if it was read. The title added first shows whether the call empties the list.
    auto ler = [&](const std::string& header) {
        run.Titulos.Add(TgbTitulo());
        const TStringList l = lista({header, detalhe, trailer});
        return mensagem([&] { TgbBanco001::LerRetornoCNAB400(run, l); });
    };
    EXPECT_EQ(ler(linha(400, {{1, "02RETORNO04EMPRESTIMO"}, {77, "001"}, {95, "010426"}})),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    EXPECT_EQ(ler(linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "237"}, {95, "010426"}})),
              "Este não é um retorno de cobrança do banco 001 - BANCO DO BRASIL");
    EXPECT_EQ(ler(linha(399, {{1, "02RETORNO01COBRANCA"}})),
              "Tamanho de registro diferente de 400 bytes. Tamanho = 399 bytes");
    // Checks the state left by the length error just above, so it has to stay directly after that
    // call. The layout is not set to CNAB 400 before the length is known to be right.
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    EXPECT_EQ(run.Titulos.Count(), 0);
    // Six zeros are no date.
    EXPECT_THROW(TgbBanco001::LerRetornoCNAB400(
                     run, lista({linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "001"},
                                             {95, "000000"}, {101, "0000001"}}),
                                 detalhe, trailer})),
                 runtime::EConvertError);
    EXPECT_EQ(ler(linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "001"}, {95, "010426"},
                              {101, "0000001"}})),
              "");
    // The one detail of the last call; the titles added by ler before each reading are gone.
    EXPECT_EQ(run.Titulos.Count(), 1);
    EXPECT_EQ(run.NumeroArquivo, 1);
}

TEST_F(Bank001, ReturnIsRoutedByTheFirstLinesLength)
{
    EXPECT_EQ(mensagem([&] { TgbBanco001::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    run.Titulos.Add(TgbTitulo());
    // A first line of 240 or 400 characters picks the reader. Any other length is refused here
    // with the length found, before a record is looked at.
    EXPECT_EQ(mensagem([&] { TgbBanco001::LerRetorno(run, lista({"abc", "d", "e"})); }),
              "Tamanho de registro inválido: 3");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    EXPECT_EQ(run.Titulos.Count(), 0);
}

// A damaged or cut return is refused naming the line, never read as fewer, other or doubled
// payments; a line that lost its trailing blanks lost bytes too. A last line that is only the DOS
// end-of-file byte ends the file.
TEST_F(Bank001, DamagedReturnsAreRefusedNamingTheLine)
{
    run.NomeArquivo = "retorno.ret";
    using muda = std::function<void(TStringList&)>;
    auto apaga = [](int i) { return muda([i](TStringList& l) { l.Delete(i); }); };
    auto repete = [](int i) { return muda([i](TStringList& l) { l.Insert(i, l[i]); }); };
    // i is an index from 0 but pos a position from 1. The text overwrites as many bytes as it has,
    // so the record keeps its length and the length check cannot answer in place of the one under
    // test.
    auto troca = [](int i, int pos, const std::string& texto) {
        return muda([=](TStringList& l) { l[i].replace(static_cast<std::size_t>(pos - 1), texto.size(), texto); });
    };
    const struct {
        const char* arquivo;
        muda mudar;
        const char* erro;  // "" reads the same titles as the file untouched
    } casos[] = {
        {"cob001_240.ret", apaga(12), "Linha 12 do retorno: o retorno termina sem o trailer de arquivo (registro tipo 9)"},
        {"cob001_240.ret", apaga(11), "Linha 11 do retorno: falta o trailer de lote (registro tipo 5) antes do trailer de arquivo"},
        {"cob001_240.ret", repete(3), "Linha 5 do retorno: número sequencial 00002 onde se esperava 00003"},
        {"cob001_240.ret", apaga(5), "Linha 6 do retorno: número sequencial 00005 onde se esperava 00004"},
        {"cob001_240.ret", troca(5, 14, "X"), "Linha 7 do retorno: segmento U sem o segmento T que abre o grupo"},
        {"cob001_240.ret", troca(2, 14, "U"), "Linha 3 do retorno: segmento U sem o segmento T que abre o grupo"},
        {"cob001_240.ret", troca(11, 18, "000012"), "Linha 12 do retorno: o trailer conta 000012 registros, mas o retorno tem 11"},
        {"cob001_240.ret", troca(12, 24, "000012"), "Linha 13 do retorno: o trailer conta 000012 registros, mas o retorno tem 13"},
        {"cob001_240.ret", troca(11, 18, "000011"), ""},
        {"cob001_240.ret", apaga(10), "Linha 11 do retorno: o trailer conta 000011 registros, mas o retorno tem 10"},
        {"cob001_240.ret", troca(5, 14, "5"), "Linha 6 do retorno: segmento \"5\" não é uma letra"},
        {"cob001_240.ret", troca(5, 14, " "), "Linha 6 do retorno: segmento \" \" não é uma letra"},
        {"cob001_240.ret", troca(5, 8, "7"), "Linha 6 do retorno: registro tipo 7 num lote"},
        {"cob001_240.ret", muda([](TStringList& l) { l[4] += "0"; }), "Linha 5 do retorno: o registro tem 241 posições, mais que as 240 do layout"},
        {"cob001_240.ret", troca(2, 100, std::string(1, '\0')), "Linha 3 do retorno: caractere de controle na posição 100"},
        {"cob001_240.ret", muda([](TStringList& l) { l[2] = TrimRight(l[2]); l.Add("   "); }),
         "Linha 3 do retorno: o registro tem 215 posições, menos que as 240 do layout"},
        {"cob001_240.ret", muda([](TStringList& l) { l.Add("\x1A"); }), ""},
        {"cob001_240.ret", muda([](TStringList& l) { l.Add("\x1A"); l.Add(""); }), ""},
        // Several end-of-file bytes, or ones right after the last record without a line break.
        {"cob001_240.ret", muda([](TStringList& l) { l.Add("\x1A\x1A\x1A"); }), ""},
        {"cob001_240.ret", muda([](TStringList& l) { l.Add("\x1A"); l.Add("\x1A"); l.Add(""); }), ""},
        {"cob001_240.ret", muda([](TStringList& l) { l[l.Count() - 1] += "\x1A"; }), ""},
        {"cob001_240.ret", muda([](TStringList& l) { l[l.Count() - 1] += "\x1A\x1A"; l.Add("\x1A"); }), ""},
        {"cob001_240.ret", muda([](TStringList& l) { l[10] += "\x1A"; }),
         "Linha 11 do retorno: o registro tem 241 posições, mais que as 240 do layout"},
        {"cob001_400.ret", apaga(6), "Linha 6 do retorno: o retorno termina sem o trailer (registro tipo 9)"},
        {"cob001_400.ret", repete(2), "Linha 4 do retorno: número sequencial 000003 onde se esperava 000004"},
        {"cob001_400.ret", apaga(1), "Linha 2 do retorno: número sequencial 000003 onde se esperava 000002"},
        {"cob001_400.ret", troca(4, 1, "X"), "Linha 5 do retorno: registro tipo X onde o layout lê registros tipo 1"},
        {"cob001_400esp.ret", muda([](TStringList& l) { l[2] = TrimRight(l[2]); }), ""},
        {"cob001_400.ret", muda([](TStringList& l) { l.Add("\x1A"); }), ""},
        {"cob001_400.ret", muda([](TStringList& l) { l[l.Count() - 1] += "\x1A\x1A"; }), ""},
        {"cob001_400.ret", muda([](TStringList& l) { l.Insert(3, "\x1A"); }),
         "Linha 4 do retorno: o registro tem 1 posições, menos que as 400 do layout"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        const TStringList original = carregar(c.arquivo);
        ASSERT_TRUE(TgbBanco001::LerRetorno(run, original));
        // Copies of the fields, since the next reading empties the list they come from. The file
        // is read untouched first, which also proves that the damage and not the file causes the
        // error.
        std::vector<gb_titulo_fields> antes;
        for (int i = 0; i < run.Titulos.Count(); ++i) antes.push_back(run.Titulos[i]);
        TStringList l = original;
        c.mudar(l);
        EXPECT_EQ(mensagem([&] { TgbBanco001::LerRetorno(run, l); }), c.erro);
        if (*c.erro) {
            // Holds even when the error is on the last line, as with a wrong file trailer. A
            // refused return must not leave titles that a caller could post as payments.
            EXPECT_EQ(run.Titulos.Count(), 0);
            continue;
        }
        ASSERT_EQ(run.Titulos.Count(), static_cast<int>(antes.size()));
        for (int i = 0; i < run.Titulos.Count(); ++i)
            EXPECT_TRUE(static_cast<const gb_titulo_fields&>(run.Titulos[i]) == antes[static_cast<std::size_t>(i)]) << i;
    }

    // The third title is a T without its U: it has no payment, whatever the U before it paid.
    TStringList l = carregar("cob001_240.ret");
    // Index 6 is the U of the second title and offset 77 its payment, position 78. It is given an
    // amount so that a value carried over into the third title would be seen; with zeros there the
    // fault would go unnoticed.
    l[6].replace(77, 15, "000000000025010");
    ASSERT_TRUE(TgbBanco001::LerRetorno(run, l));
    ASSERT_EQ(run.Titulos.Count(), 4);
    EXPECT_EQ(run.Titulos[1].Valorpagamento, centavos(25010));
    EXPECT_EQ(run.Titulos[2].Valorpagamento, Currency());
    EXPECT_EQ(run.Titulos[2].DataOcorrencia, 0);
}

// A batch numbers its segments in five digits: the one that would be 100000 is refused.
TEST_F(Bank001, Cnab240RemittanceRefusesARecordNumberPast99999)
{
    run.LayoutArquivo = laCNAB240;
    TgbTitulo t;
    titulo_240_um(t);
    // Without a fine a title takes two segments, P and Q. 50000 of them need 100000 numbers, and
    // the first that does not fit is the Q of the last title, after 99999 went to its P.
    for (int i = 0; i < 50000; ++i) run.Titulos.Add(t);
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco001::GerarRemessa(run, l); }),
              "O registro 001 CNAB 240 segmento Q: o número 100000 passa do limite de 99999 do "
              "campo das posições 9-13");
    // The lines built before the failure do not reach the caller's list, so a half remittance
    // cannot be saved by mistake.
    EXPECT_EQ(l.Count(), 0);
}

// Bank 004: its CNAB 400 remittance compared byte for byte with the file in data/, and its return
// read back into titles with the clock's year window and the error flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob004.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Fills the issuer part shared by both titles. The bank code must denote 004, since a title from
// another bank makes the whole remittance fail, and DataProcessamento matters because the header
// takes its date from the first title.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.Nome = "Comércio Ação Ltda";
    c.CodigoCedente = "12";
    c.ContaBancaria.Banco.SetCodigo("004");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.NumeroConta = "56789";
    c.ContaBancaria.DigitoConta = "0";
    t.DataProcessamento = EncodeDate(2026, 3, 9);
}

// Wallet 21 printed by the bank, a protest ten days after the due date.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.NumeroDocumento = "1001/1";
    t.NossoNumero = "123";
    t.Carteira = "21";
    t.EmissaoBoleto = ebBancoEmite;
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    t.SeuNumero = "NF1001";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.DataProtesto = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(150000);
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.ValorMoraJuros = centavos(75);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Av. Brasil", "100", "", "Centro", "12345",
           "São Paulo", "SP");
}

// No wallet, a discharge, a discount with its date, no protest.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NumeroDocumento = "1002/1";
    t.NossoNumero = "4567";
    t.VariacaoCarteira = "9";
    t.TipoOcorrencia = toRemessaBaixar;
    t.EspecieDocumento = edOutros;
    t.SeuNumero = "NF1002";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    t.DataDocumento = EncodeDate(2026, 3, 2);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    t.ValorIOF = centavos(38);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", " Rua Sete ", "20", "sala 3",
           "Jardim", "20040", "Rio de Janeiro", "RJ");
}

// GoogleTest builds a new fixture for each test, so a test may freely alter the two titles or the
// layout without touching the next one. Their order counts: title 0 supplies the header date and
// the first detail line.
class Bank004 : public bank_fixture<TgbBanco004> {
protected:
    Bank004()
    {
        run.LayoutArquivo = laCNAB400;
        adicionar(run, titulo_um);
        adicionar(run, titulo_dois);
    }
    // Return replaces the process-wide clock. Restoring it in the destructor works even when an
    // ASSERT leaves the test early, so later tests don't inherit the year 2025.
    ~Bank004() override { runtime::reset_clock(); }

    // Changes title 0, generates the remittance again and returns its detail line, which is index
    // 1 because the header is at 0. The change stays in the title after the call, so a table of
    // cases has to set every field its result depends on.
    std::string detalhe(const std::function<void(TgbTitulo&)>& muda)
    {
        muda(run.Titulos[0]);
        return linhas()[1];
    }
};

}  // namespace

TEST_F(Bank004, RemittanceInBothLayouts)
{
    // The comparison is on raw bytes, so accents, padding and line ends count as well as the
    // values. One expected file serves both layouts: laCNAB400Esp has to give the same output as
    // laCNAB400.
    const std::string esperado = runtime::read_file_bytes(dados("cob004_400.rem"));
    EXPECT_EQ(gerar(), esperado);
    run.LayoutArquivo = laCNAB400Esp;
    EXPECT_EQ(gerar(), esperado);

    // The two other layouts are refused in different ways. laCNAB444 returns false and leaves the
    // caller's list with its single line, while laCNAB240 reports an error text.
    TStringList l = lista({"antes"});
    run.LayoutArquivo = laCNAB444;
    EXPECT_FALSE(TgbBanco004::GerarRemessa(run, l));
    EXPECT_EQ(l.Count(), 1);
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { TgbBanco004::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o B.DO NORDESTE não está está disponível para o "
              "layout laCNAB240");
}

TEST_F(Bank004, DetailCodes)
{
    // Position 108 depends on the wallet together with who issues the slip: wallet 21 gives 1, 4
    // or 2 as the issuer changes. The code can't be turned back into a wallet, since 41 issued by
    // the bank also gives 2. An empty wallet gives E.
    const struct {
        const char* carteira;
        TEmissaoBoleto emissao;
        const char* codigo;
    } carteiras[] = {
        {"21", ebBancoEmite, "1"}, {"41", ebBancoEmite, "2"}, {"31", ebBancoEmite, "3"},
        {"21", ebClienteEmite, "4"}, {"41", ebClienteEmite, "5"}, {"31", ebClienteEmite, "6"},
        {"11", ebBancoReemite, "7"}, {"", ebBancoEmite, "E"}, {"51", ebClienteEmite, "I"},
        {"21", ebBancoReemite, "2"}, {"9", ebBancoEmite, "9"},
    };
    for (const auto& c : carteiras) {
        SCOPED_TRACE(std::string(c.carteira) + " " + std::to_string(c.emissao));
        EXPECT_EQ(Copy(detalhe([&](TgbTitulo& t) {
                      t.Carteira = c.carteira;
                      t.EmissaoBoleto = c.emissao;
                  }), 108, 1),
                  c.codigo);
    }
    // Values with no code of their own still produce a line: the occurrence and the document kind
    // become 00, and the payer's registration type becomes 99.
    const std::string l = detalhe([](TgbTitulo& t) {
        t.TipoOcorrencia = toRemessaDispensarJuros;
        t.EspecieDocumento = edFatura;
        t.Sacado.TipoInscricao = tiOutro;
    });
    EXPECT_EQ(Copy(l, 109, 2), "00");
    EXPECT_EQ(Copy(l, 148, 2), "00");
    EXPECT_EQ(Copy(l, 219, 2), "99");
}

TEST_F(Bank004, ProtestDays)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // The day count is cut to whole days, so 10.5 gives 10 and 99.9 gives 99. No date, a date
    // before the due date and a gap under one day (0.5 becomes 0) all give 99, the same digits as
    // a real 99-day term.
    const struct {
        double dias;  // 0: no protest date
        const char* campo;
    } casos[] = {{0, "99"}, {10, "10"}, {10.5, "10"}, {-3, "99"}, {0.5, "99"}, {99.9, "99"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dias);
        EXPECT_EQ(Copy(detalhe([&](TgbTitulo& t) {
                      t.DataVencimento = venc;
                      // Zero needs its own branch: venc + 0 would be a protest date equal to the
                      // due date, not a missing one.
                      t.DataProtesto = c.dias == 0 ? 0 : venc + c.dias;
                  }), 392, 2),
                  c.campo);
    }
    // 105 days can't fit the two-digit field, and generation stops with an error instead of
    // cutting the number.
    run.Titulos[0].DataProtesto = run.Titulos[0].DataVencimento + 105;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco004::GerarRemessa(run, l); }),
              "Quantidade de dias para protesto maior que 99");
    // Clears the protest date first, or the day-limit error would get in the way of the bank
    // checks below.
    run.Titulos[0].DataProtesto = 0;
    // Code 4 without its zeros is accepted as 004. The wrong bank is put on the second title,
    // which shows that the check goes past the first.
    run.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("4");
    EXPECT_TRUE(TgbBanco004::GerarRemessa(run, l));
    run.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("001");
    EXPECT_EQ(mensagem([&] { TgbBanco004::GerarRemessa(run, l); }),
              "Titulo não pertence ao banco 004 - B.DO NORDESTE");
}

TEST_F(Bank004, HeaderDateIsTheFirstTitlesProcessingDate)
{
    // A zero TDateTime is 30 December 1899, hence 301299. The second title still holds 9 March
    // 2026, so a header built from it would read 090326.
    run.Titulos[0].DataProcessamento = 0;
    EXPECT_EQ(Copy(linhas()[0], 95, 6), "301299");
}

TEST_F(Bank004, Return)
{
    // Must come before LerRetorno, which resolves two-digit years against the clock. With 2025 as
    // the current year, 25 is read as 2025 but 26 as 1926 and 99 as 1999, so the results run from
    // 1926 to 2025.
    runtime::set_clock([] { return EncodeDateTime(2025, 6, 1, 12, 0, 0, 0); });
    TStringList arquivo = carregar("cob004_400.ret");
    run.Titulos.Clear();
    // This title, with NossoNumero 123, is there to be replaced: the four titles found after
    // reading all carry 1234567.
    adicionar(run, titulo_um);
    ASSERT_TRUE(TgbBanco004::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(1999, 12, 31));
    EXPECT_EQ(run.NumeroArquivo, 27);
    // An ASSERT, because the loops below index the titles and the four expected rows directly.
    ASSERT_EQ(run.Titulos.Count(), 4);
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "004");
        EXPECT_EQ(t.LocalPagamento, "004");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "1234");
        // Some fields keep their fixed-width form: the account retains its leading zeros and
        // SeuNumero its trailing blanks up to ten characters, whereas NumeroDocumento comes back
        // without padding.
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "0056789");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "0");
        EXPECT_EQ(t.NumeroDocumento, "1001/1");
        EXPECT_EQ(t.NossoNumero, "1234567");
        EXPECT_EQ(t.SeuNumero, "NF1001    ");
        EXPECT_EQ(t.ValorDocumento, centavos(150000));
        EXPECT_EQ(t.ValorDespesaCobranca, centavos(250));
        EXPECT_EQ(t.ValorAbatimento, centavos(500));
        EXPECT_EQ(t.ValorDesconto, centavos(1000));
        EXPECT_EQ(t.Valorpagamento, centavos(148750));
        EXPECT_EQ(t.ValorMoraJuros, centavos(75));
    }
    const struct {
        const char* ocorrencia;
        TTipoOcorrencia tipo;
        const char* texto;
        const char* motivos;
    } esperado[] = {
        {"06", toRetornoLiquidado, "06-Liquidação Normal", ""},
        {"51", toRetornoRegistroRecusado, "51-Entrada Rejeitada", "Falta Valor do Título; Falta Nome Sacado; "},
        {"20", toRetornoProtestoSustado, "97-Confirmação de Sustar Protesto", ""},
        {"03", toRetornoOutrasOcorrencias, "03-Ocorrência não Prevista", "Falta Valor do IOC; "},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.OcorrenciaOriginal, esperado[i].ocorrencia);
        EXPECT_EQ(t.TipoOcorrencia, esperado[i].tipo);
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, esperado[i].texto);
        EXPECT_EQ(t.DescricaoMotivoRejeicaoComando, esperado[i].motivos);
    }
    EXPECT_EQ(run.Titulos[0].DataCredito, EncodeDate(1926, 3, 11));
    // Zero stands for no credit date.
    EXPECT_EQ(run.Titulos[1].DataCredito, 0);
    EXPECT_EQ(run.Titulos[2].DataCredito, EncodeDate(1926, 12, 31));
    EXPECT_EQ(run.Titulos[3].DataCredito, EncodeDate(2025, 1, 1));

    // Swaps only the header and reads again, so the file date goes through the same year window:
    // 010125 becomes 1 January 2025.
    arquivo[0] = linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "004"}, {95, "010125"}, {395, "000001"}});
    ASSERT_TRUE(TgbBanco004::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2025, 1, 1));
}

TEST_F(Bank004, RefusedReturns)
{
    const TStringList arquivo = carregar("cob004_400.ret");
    run.NomeArquivo = "ret.txt";
    const struct {
        int linha;
        std::string texto;
        std::string erro;
    } casos[] = {
        {0, linha(400, {{1, "02RETORNO01COBRANCX"}, {77, "004"}}),
         "ret.txt não é um arquivo de retorno de cobrança com layout CNAB400"},
        {0, linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "001"}}),
         "Este não é um retorno de cobrança do banco 004 - B.DO NORDESTE"},
        {0, std::string(240, ' '),
         "A leitura de arquivo de retorno para o B.DO NORDESTE não está está disponível para o layout "
         "laCNAB240"},
        {0, std::string(399, 'x'), "Tamanho de registro inválido: 399"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        // Works on a copy, so each case differs from the good file in one line only.
        TStringList l = arquivo;
        l[c.linha] = c.texto;
        run.Titulos.Clear();
        adicionar(run, titulo_um);
        EXPECT_EQ(mensagem([&] { TgbBanco004::LerRetorno(run, l); }), c.erro);
        // A refused return still empties the title list, so the title added above doesn't survive
        // the failure.
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
    EXPECT_EQ(mensagem([&] { TgbBanco004::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    // A blank occurrence code gives an empty text, not the "não Prevista" wording used for an
    // unknown code.
    EXPECT_EQ(TgbBanco004::VerificaOcorrenciaOriginal("  "), "");
}

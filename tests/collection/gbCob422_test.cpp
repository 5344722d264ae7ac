// Bank 422: bank 643's slip rules, the CNAB 400 remittance compared byte for byte with the file
// in data/, its protest, fine and instruction rules, and the return read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "collection/banks/gbCob422.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Both titles start from this company data. Agency and account are given without padding, so the
// zeros in the expected fields come from the bank's code: 12 and 6789 become 00012 and 000006789
// in the header of a company that has no code.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "12345";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("422");
    c.ContaBancaria.CodigoAgencia = "12";
    c.ContaBancaria.NumeroConta = "6789";
    // The dates are fixed because the remittance built from these titles is compared byte for byte
    // with a stored file.
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 8);
}

// Wallet 6, a protest five days on, a fine that drops the rebate, 21 characters of instructions.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "6";
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    // Five days is the shortest term accepted; the protest test below shows four being refused.
    t.DataProtesto = t.DataVencimento + 5;
    t.ValorDocumento = centavos(10050);
    t.ValorMoraJuros = centavos(75);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    t.ValorIOF = centavos(38);
    t.ValMulta = centavos(200);
    // This is a number of days after the due date, not a date: 10 March plus 1 is written as
    // 110326.
    t.DataMulta = 1;
    t.ValorAbatimento = centavos(500);
    t.EspecieDocumento = edRecibo;
    t.AceiteDocumento = adSim;
    t.Instrucoes.Add("Protestar");
    t.Instrucoes.Add(" Não aceitar ");
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// The counterpart of title 1: a cancellation with neither fine nor protest, so its rebate has no
// fine to displace it.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "1";
    t.NossoNumero = "45678";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.TipoOcorrencia = toRemessaBaixar;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.ValorAbatimento = centavos(10);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank422 : public bank_fixture<TgbBanco422> {
protected:
    Bank422() { run.LayoutArquivo = laCNAB400; }

    // The remittance of title 1 changed by Muda, or the text it raised.
    std::string um(const std::function<void(TgbTitulo&)>& muda, TStringList& l)
    {
        // Clearing first leaves one title in the run, so l[0] is the header and l[1] is that
        // title's detail. An empty Muda is allowed and leaves title 1 as it stands. Callers reuse
        // the same list and read l[1] after each call, so they rely on GerarRemessa not keeping
        // the earlier lines in front.
        run.Titulos.Clear();
        adicionar(run, titulo_um, muda);
        return mensagem([&] { TgbBanco422::GerarRemessa(run, l); });
    }
};

}  // namespace

TEST_F(Bank422, SlipRulesAreBank643s)
{
    // The class has to be registered under its own name, or a lookup by name finds nothing.
    EXPECT_NE(runtime::FindClass("TgbBanco422"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Banco Safra");
    EXPECT_EQ(t.DigitoNossoNumero(), "6");
    // The 25 digits hold the agency as 0012, the company code with its digit as 0000123458, and
    // the number in nine digits as 000000123, between a leading 7 and a closing 2. The account
    // 6789 does not appear.
    EXPECT_EQ(TgbBanco422::GetCampoLivreCodigoBarra(t), "7001200001234580000001232");
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    // No title has been added to the run, so the layout alone is enough for the refusal.
    EXPECT_EQ(mensagem([&] { TgbBanco422::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o Banco Safra não está está disponível para o "
              "layout laCNAB240");
}

TEST_F(Bank422, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    // The stored file depends on both titles, so changing a value in titulo_um, titulo_dois or
    // cedente also changes the bytes expected here.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob422_400.rem")));
}

TEST_F(Bank422, CompanyCode)
{
    // A code of zeros or blanks counts as no code, and the header then falls back to agency and
    // account. The detail does not fall back: it pads the code with zeros on the right, 12345
    // giving 12345000000000. An empty detalhe means that the field is not checked for that row.
    const struct {
        const char* codigo;
        const char* header;   // 27-40
        const char* detalhe;  // 18-31
    } casos[] = {
        {"12345", "00000000012345", "12345000000000"},
        {"0", "00012000006789", "00000000000000"},
        {"   ", "00012000006789", ""},
        {"", "00012000006789", "00000000000000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        TStringList l;
        ASSERT_EQ(um([&](TgbTitulo& t) { t.Cedente.CodigoCedente = c.codigo; }, l), "");
        EXPECT_EQ(Copy(l[0], 27, 14), c.header);
        if (*c.detalhe) {
            EXPECT_EQ(Copy(l[1], 18, 14), c.detalhe);
        }
    }
}

TEST_F(Bank422, ProtestFineInstructionsAndWallet)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // Whole days are counted, so 5.9 gives 05. The lower limit applies as soon as the protest is
    // later than the due date: half a day counts as zero days and is still refused. A protest
    // before the due date, or none, is no error and writes zeros.
    const struct {
        TDateTime protesto;
        const char* erro;
        const char* dias;       // 106-107
        const char* instrucao;  // 159-160
    } protestos[] = {
        {venc + 4, "Quantidade de dias para protesto menor que 5", "", ""},
        {venc + 0.5, "Quantidade de dias para protesto menor que 5", "", ""},
        {venc + 5, "", "05", "10"},
        {venc + 5.9, "", "05", "10"},
        {venc + 99, "", "99", "10"},
        {venc + 100, "Quantidade de dias para protesto maior que 99", "", ""},
        {venc - 10, "", "00", "00"},
        {0, "", "00", "00"},
    };
    for (const auto& c : protestos) {
        SCOPED_TRACE(c.protesto);
        TStringList l;
        ASSERT_EQ(um([&](TgbTitulo& t) {
                      t.DataVencimento = venc;
                      t.DataProtesto = c.protesto;
                  }, l), c.erro);
        // Rows with a message have no expected fields, so the detail is not read after a refusal.
        if (*c.erro) continue;
        EXPECT_EQ(Copy(l[1], 106, 2), c.dias);
        EXPECT_EQ(Copy(l[1], 159, 2), c.instrucao);
    }

    TStringList l;
    ASSERT_EQ(um({}, l), "");
    EXPECT_EQ(Copy(l[1], 157, 2), "16");
    // Six digits of date, four of fine and three zeros: 110326, 0200 for 2.00, 000. Without a fine
    // the same 13 positions hold the rebate, 500 cents.
    EXPECT_EQ(Copy(l[1], 206, 13), "1103260200000");
    ASSERT_EQ(um([](TgbTitulo& t) { t.ValMulta = Currency(); }, l), "");
    EXPECT_EQ(Copy(l[1], 157, 2), "01");
    EXPECT_EQ(Copy(l[1], 206, 13), "0000000000500");
    // A fine of 100.00 does not fit its four digits: refused, never cut.
    EXPECT_NE(um([](TgbTitulo& t) { t.ValMulta = centavos(10000); }, l), "");

    // The length is that of the trimmed lines joined by one blank, and 28 is the most allowed. The
    // third row gives 18 + 1 + 10 = 29 and is refused; the fourth gives 18 + 1 + 8 = 27 and
    // passes.
    const struct {
        std::vector<std::string> linhas;
        bool passa;
    } instrucoes[] = {
        {{"Protestar", "Não aceitar"}, true},
        {{"", "", "xxxxxxxxxxxxxxxxxxxxxxxxxxxx"}, true},  // leading empty lines add nothing
        {{"Protestar em cinco", "dias úteis"}, false},   // 29 characters
        {{"  Protestar em cinco  ", " dia útil "}, true},  // 27 characters once trimmed
    };
    for (const auto& c : instrucoes) {
        SCOPED_TRACE(c.linhas.back());
        const std::string erro = um([&](TgbTitulo& t) {
            t.Instrucoes.Clear();
            for (const std::string& s : c.linhas) t.Instrucoes.Add(s);
        }, l);
        EXPECT_EQ(erro, c.passa ? "" : "Total de caracteres das mensagens superior a 28");
        if (c.passa) {
            // The instructions are measured but not printed here: the field stays blank even when
            // they pass.
            EXPECT_EQ(Copy(l[1], 352, 30), std::string(30, ' '));
        }
    }

    for (const auto& [carteira, pos] : {std::pair{"6", "0"}, std::pair{"1", " "}, std::pair{"", " "}}) {
        SCOPED_TRACE(carteira);
        // The init capture is needed because a C++17 lambda cannot capture a structured binding by
        // name.
        ASSERT_EQ(um([c = carteira](TgbTitulo& t) { t.Carteira = c; }, l), "");
        EXPECT_EQ(Copy(l[1], 105, 1), pos);
    }

    // A movement outside the bank's table is written as "00".
    ASSERT_EQ(um([](TgbTitulo& t) { t.TipoOcorrencia = toRemessaConcederDesconto; }, l), "");
    EXPECT_EQ(Copy(l[1], 109, 2), "00");
}

TEST_F(Bank422, ReturnReadBack)
{
    TStringList arquivo = carregar("cob422_400.ret");
    ASSERT_TRUE(TgbBanco422::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "00123456");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "422");
        // The credit date equals the occurrence date in both titles.
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "0012");
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoConta, "7");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "04-TRANSFERÊNCIA DE CARTEIRA (ENTRADA)");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(a.Carteira, "6");
    EXPECT_EQ(a.NossoNumero, "000000123");
    EXPECT_EQ(a.ValorDocumento, centavos(10050));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.Cedente.ContaBancaria.CodigoAgencia, "0034");  // not 643's 169-172
    EXPECT_EQ(b.Cedente.ContaBancaria.DigitoConta, "X");
    // An occurrence without a text still gets a type, and its motive is described all the same.
    EXPECT_EQ(b.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "066-TÍTULO JÁ EXISTE       (TFC)");

    TStringList banco = arquivo;
    // std::string counts from 0 while Copy counts from 1, so this overwrites columns 77-79.
    // Working on a copy leaves the loaded file unchanged.
    banco[0].replace(76, 3, "643");
    EXPECT_EQ(mensagem([&] { TgbBanco422::LerRetorno(run, banco); }),
              "Este não é um retorno de cobrança do banco 422 - Banco Safra");
}

// Banks 637 and 707: the family's digit, their CNAB 400 remittances compared byte for byte with
// the files in data/ (637's fine group and correspondent bank, 707's NF-e record and message
// fallback), and their returns (account split, motives).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob637.h"
#include "collection/banks/gbCob707.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The bank is a parameter because both banks share this company. Neither agency nor account is
// set.
void cedente(TgbTitulo& t, const char* banco)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "SOF123";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.IdentificadorBanco = "DAY9988";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// This sets no company data, so each caller runs cedente for its own bank first.
void titulo_um(TgbTitulo& t)
{
    t.SeuNumero = "NF 1001/1";
    t.NossoNumero = "1234";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12", "Centro",
           "12345", "São Paulo", "SP");
}

void titulo_dois(TgbTitulo& t)
{
    t.SeuNumero = "NF 1002/1";
    // Eight digits against the four of titulo_um, which gives two amounts of padding in the files.
    t.NossoNumero = "87654321";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 25);
    t.ValorDocumento = centavos(25010);
    t.DataDesconto = EncodeDate(2026, 3, 15);
    t.ValorDesconto = centavos(1000);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// A percentage fine of 2.5 % after 3 days, wallet 4 through bank 033, a message.
void um_637(TgbTitulo& t)
{
    cedente(t, "637");
    titulo_um(t);
    t.Carteira = "4";
    // Type 2 is a percentage, so the 250 cents below mean 2.5 %, written with four decimals as
    // 25000. Type 1 is an amount, written in cents.
    t.TipoMulta = 2;
    t.ValMulta = centavos(250);
    t.DataMulta = 3;
    t.ValorIOF = centavos(38);
    t.ValorAbatimento = centavos(500);
    t.Instrucoes.Add("Não receber após vencto");
}

// A fixed fine as large as the title (not taken), protest after 5 days, a payer of another kind.
void dois_637(TgbTitulo& t)
{
    cedente(t, "637");
    titulo_dois(t);
    t.Carteira = "1";
    t.TipoMulta = 1;
    // This copies the value set by titulo_dois, so it must come after that call. The payer's kind
    // below has the same dependence, since the call to sacado sets it too.
    t.ValMulta = t.ValorDocumento;
    t.DataProtesto = EncodeDate(2026, 3, 30);
    t.Sacado.TipoInscricao = tiOutro;
}

void um_707(TgbTitulo& t)
{
    cedente(t, "707");
    titulo_um(t);
}

// Protest after 10 days, the message from OcorrenciaPgto1, an NF-e.
void dois_707(TgbTitulo& t)
{
    cedente(t, "707");
    titulo_dois(t);
    // 25 March plus 10 days.
    t.DataProtesto = EncodeDate(2026, 4, 4);
    // 44 characters, longer than the 30 of the field, so it goes out as far as "apo".
    t.OcorrenciaPgto1 = "Cobrar multa de dois reais apos o vencimento";
    t.NumNfe = "4567";
    t.ValTotalNfe = centavos(25010);
    t.DataEmissaoNfe = EncodeDate(2026, 3, 5);
    // The 44 digits agree with the fields above: 2603 for March 2026, the company's 12345678000195
    // and the invoice number as 000004567. A change to one of them calls for a new key.
    t.NumChaveNfe = "35260312345678000195550010000045671000045679";
}

// One fixture serves both banks. Inside it run and linhas need this->, because the base depends on
// the template parameter and unqualified names are not looked up there.
template <class Banco>
class Familia : public bank_fixture<Banco> {
protected:
    Familia() { this->run.LayoutArquivo = laCNAB400; }
    std::string campo(preencher f, const std::function<void(TgbTitulo&)>& muda, int from, int width)
    {
        // Builds a remittance with one title, filled by f and then changed by muda, and returns a
        // field of its detail; from counts from 1. Only the titles are cleared, so settings such
        // as CobrancaBancoVinculado carry over from call to call. Errors pass through, which lets
        // callers wrap it in mensagem.
        this->run.Titulos.Clear();
        adicionar(this->run, f, muda);
        return Copy(this->linhas()[1], from, width);
    }
};
using Bank637 = Familia<TgbBanco637>;
using Bank707 = Familia<TgbBanco707>;

}  // namespace

TEST_F(Bank637, RemittanceThroughTheHost)
{
    // With this setting the wallet 4 title names bank 033, while the second title, in wallet 1,
    // keeps 637.
    run.CobrancaBancoVinculado = "SA";
    adicionar(run, um_637);
    adicionar(run, dois_637);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob637_400.rem")));

    // Only four operations: no free field of its own.
    TgbTitulo t;
    um_637(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Banco Sofisa");
    EXPECT_EQ(t.DigitoNossoNumero(), TgbBanco637::CalcularDigitoNossoNumero(t));
    // The bank supplies no free field, so asking for a bar code has to raise and not return an
    // incomplete one.
    EXPECT_ANY_THROW(t.CodigoBarra());
}

TEST_F(Bank637, FineGroupBankAndLimits)
{
    // The group is one digit of type, 13 of value, two of days and two blanks. Zero days is raised
    // to 01. A percentage must stay below 100 and an amount below the title's 1500.00: rows that
    // reach the limit, have another type or no value become zeros, and their three days are
    // dropped as well.
    const struct {
        int tipo;
        std::int64_t valor;  // cents
        int dias;
        const char* grupo;  // 90-107
    } multas[] = {
        {2, 250, 3, "20000000025000" "03  "},
        {1, 250, 0, "10000000000250" "01  "},
        {2, 10000, 3, "00000000000000" "00  "},
        {1, 150000, 3, "00000000000000" "00  "},
        {3, 250, 3, "00000000000000" "00  "},
        {1, 0, 3, "00000000000000" "00  "},
    };
    for (const auto& m : multas) {
        SCOPED_TRACE(m.tipo * 100000 + m.valor);
        EXPECT_EQ(campo(um_637, [&](TgbTitulo& t) { t.TipoMulta = m.tipo; t.ValMulta = centavos(m.valor); t.DataMulta = m.dias; }, 90, 18),
                  m.grupo);
    }
    run.CobrancaBancoVinculado = "SA";
    // Bank 033 needs both the setting SA and wallet 4. The next two checks take away one condition
    // at a time and get 637.
    EXPECT_EQ(campo(um_637, {}, 140, 3), "033");
    EXPECT_EQ(campo(um_637, [](TgbTitulo& t) { t.Carteira = "1"; }, 140, 3), "637");
    run.CobrancaBancoVinculado = "BB";
    EXPECT_EQ(campo(um_637, {}, 140, 3), "637");

    // This has to match the due date in titulo_um, since the terms below are counted from it. The
    // field asked for in the first check is irrelevant; only the error counts.
    const TDateTime venc = EncodeDate(2026, 3, 20);
    EXPECT_EQ(mensagem([&] { campo(um_637, [&](TgbTitulo& t) { t.DataProtesto = venc + 4; }, 1, 1); }),
              "Quantidade de dias para protesto menor que 5");
    // Building the line once lets both fields be read from the same remittance.
    const std::string l = [&] {
        run.Titulos.Clear();
        adicionar(run, um_637, [&](TgbTitulo& t) { t.DataProtesto = venc + 5; });
        return linhas()[1];
    }();
    EXPECT_EQ(Copy(l, 159, 2), "09");
    EXPECT_EQ(Copy(l, 392, 2), "05");
    // A protest on the due date counts as none, so it is not caught by the five-day minimum.
    EXPECT_EQ(campo(um_637, [&](TgbTitulo& t) { t.DataProtesto = venc; }, 159, 2), "00");

    const auto instrucoes = [](int total) {
        return [total](TgbTitulo& t) {
            t.Instrucoes.Clear();
            // Three lines of 7, three joining blanks and a last line of total - 24 add up to
            // total: for 30 that is 21 + 3 + 6. The total must be at least 24, or the last length
            // turns negative and its cast becomes huge.
            for (const int n : {7, 7, 7, total - 24}) t.Instrucoes.Add(std::string(static_cast<std::size_t>(n), 'A'));
        };
    };
    // Exactly 30 characters pass and are printed; one more is refused, not cut.
    EXPECT_EQ(campo(um_637, instrucoes(30), 352, 30), "AAAAAAA AAAAAAA AAAAAAA AAAAAA");
    EXPECT_EQ(mensagem([&] { campo(um_637, instrucoes(31), 1, 1); }), "Total de caracteres das mensagens superior a 30");
}

TEST_F(Bank637, ReturnReadBack)
{
    ASSERT_TRUE(TgbBanco637::LerRetorno(run, carregar("cob637_400.ret")));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    EXPECT_EQ(run.NumeroArquivo, 123);
    ASSERT_EQ(run.Titulos.Count(), 6);
    // The account comes back with eight, seven or six characters, and with six its digit is a
    // blank. The text of motive 00 depends on the occurrence: accepted for a refused entry, other
    // motives for a settlement. In the last row the type is recognised although the text says the
    // occurrence is not foreseen.
    const struct {
        const char* agencia;
        const char* conta;
        const char* digito;
        TTipoOcorrencia tipo;
        const char* texto;
        const char* descricao;
        bool credito;
    } esperado[] = {
        {"1234", "00012345", "6", toRetornoLiquidado, "06-Liquidação Normal", "", true},
        {"1234", "0001234", "6", toRetornoRegistroRecusado, "03-Entrada Rejeitada", "00 - Ocorrência Aceita", false},
        {"1234", "000123", " ", toRetornoRegistroRecusado, "03-Entrada Rejeitada", "01 - Nosso Número Inválido", false},
        {"1234", "000123", " ", toRetornoComandoRecusado, "16-Instruções Rejeitadas", "7788 - Outros motivos", false},
        {"1234", "000123", " ", toRetornoLiquidado, "06-Liquidação Normal", "00 - Outros motivos", true},
        {"1234", "000123", " ", toRetornoRecebimentoInstrucaoProtestar, "19-Ocorrência não Prevista", "", true},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "637");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, esperado[i].agencia);
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, esperado[i].conta);
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, esperado[i].digito);
        EXPECT_EQ(t.TipoOcorrencia, esperado[i].tipo);
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, esperado[i].texto);
        EXPECT_EQ(t.DescricaoMotivoRejeicaoComando, esperado[i].descricao);
        // Rows marked false have no credit date and must read as zero.
        EXPECT_EQ(t.DataCredito, esperado[i].credito ? EncodeDate(2026, 3, 12) : 0);
        EXPECT_EQ(t.NossoNumero, "00000001234");
        EXPECT_EQ(t.Carteira, "4");
        EXPECT_EQ(t.LocalPagamento, "341");
        EXPECT_EQ(t.DataOcorrencia, EncodeDate(2026, 3, 11));
        EXPECT_EQ(t.ValorDocumento, centavos(150000));
        // The title's 1500.00 plus the 0.75 of interest.
        EXPECT_EQ(t.Valorpagamento, centavos(150075));
        EXPECT_EQ(t.ValorOutrosCreditos, centavos(12345));
        EXPECT_EQ(t.ValorOutrasDespesas, centavos(0));
    }
    // The motive field keeps its raw characters; the readable text is only in the description.
    EXPECT_EQ(run.Titulos[1].MotivoRejeicaoComando, "99AG0001");

    TStringList l = carregar("cob637_400.ret");
    // Offset 76 is columns 77-79, the bank code. A return of the sister bank must be refused.
    l[0].replace(76, 3, "707");
    EXPECT_EQ(mensagem([&] { TgbBanco637::LerRetorno(run, l); }), "Este não é um retorno de cobrança do banco 637 - Banco Sofisa");
}

TEST_F(Bank707, RemittanceWithItsNfeRecord)
{
    adicionar(run, um_707);
    adicionar(run, dois_707);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob707_400.rem")));

    // The message: instructions first, then OcorrenciaPgto1 cut to 30.
    EXPECT_EQ(campo(um_707, [](TgbTitulo& t) { t.Instrucoes.Add("Juros"); t.OcorrenciaPgto1 = "X"; }, 352, 30),
              "JUROS" + std::string(25, ' '));
    EXPECT_EQ(mensagem([&] {
                  // Instructions that are too long are refused, unlike OcorrenciaPgto1, which is
                  // cut.
                  campo(um_707, [](TgbTitulo& t) { t.Instrucoes.Add(std::string(31, 'A')); }, 1, 1);
              }),
              "Total de caracteres das mensagens superior a 30");
    // The title's own bank is checked, so changing it after um_707 has filled the title stops the
    // remittance.
    EXPECT_EQ(mensagem([&] { campo(um_707, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("637"); }, 1, 1); }),
              "Titulo não pertence ao banco 707 - BANCO DAYCOVAL SA");
}

TEST_F(Bank707, ReturnReadBack)
{
    ASSERT_TRUE(TgbBanco707::LerRetorno(run, carregar("cob707_400.ret")));
    EXPECT_EQ(run.NumeroArquivo, 45);
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo& a = run.Titulos[0];
    // As with 637, the type can be recognised while the text is the one for an occurrence not
    // foreseen.
    EXPECT_EQ(a.TipoOcorrencia, toRetornoEntradaTitulo);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "01-Ocorrência não Prevista");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "AB - Nossa Carteira inválida");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "00012345");
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoConta, "6");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaFisica);
    // Ten digits here, against eleven in the return of 637.
    EXPECT_EQ(a.NossoNumero, "0000001234");
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 12));
    EXPECT_EQ(a.Valorpagamento, centavos(0));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    // Motives are matched by case: AB has a text above, while ab stays as it came, with an empty
    // description.
    EXPECT_EQ(b.MotivoRejeicaoComando, "ab");
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "0001234");
    EXPECT_EQ(b.Cedente.ContaBancaria.DigitoConta, "5");
    EXPECT_EQ(b.DataCredito, 0);

    // A detail without motives leaves both fields empty, so nothing is carried over from the title
    // before.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.MotivoRejeicaoComando, "");
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(c.Cedente.ContaBancaria.CodigoAgencia, "1234");
    EXPECT_EQ(c.Cedente.ContaBancaria.DigitoConta, " ");
}

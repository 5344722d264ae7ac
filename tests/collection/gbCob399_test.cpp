// Bank 399: the slip rules, the CNAB 400 remittance and its special header compared byte for
// byte with the files in data/, the instruction codes and protest days, and the return read back
// in its two detail variants with the current-century years.
#include <gtest/gtest.h>

#include <string>

#include "collection/banks/gbCob399.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The part the three titles below share. Each of them calls it first and then adds its own number,
// dates and payer. SlipRulesThroughTheHost also calls it alone and adds only NossoNumero before
// asking for the check digit.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "1234567";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    // This code ties the title to the bank: DigitoNossoNumero, called on the title, gets the rule
    // of TgbBanco399 through it, and GerarRemessa refuses a title that carries 341 here.
    c.ContaBancaria.Banco.SetCodigo("399");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "3";
    c.ContaBancaria.NumeroConta = "56789";
    c.ContaBancaria.DigitoConta = "5";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 8);
    t.Carteira = "1";
}

// Protested a day after it is due, a fine of 2% from the due date.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    // From 10 to 11 March is one day, which InstructionCodesAndProtestDays expects as instruction
    // 67 with 01 protest days. The five days of titulo_tres give 75 with 05.
    t.DataProtesto = EncodeDate(2026, 3, 11);
    t.ValorDocumento = centavos(15000);
    t.AceiteDocumento = adSim;
    t.ValorMoraJuros = centavos(75);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(500);
    t.TipoMulta = 2;
    // With TipoMulta 2 this is a rate and not money: 2.00 percent of 150.00 is a fine of 3.00,
    // written as 300 cents. With TipoMulta 1 the same value would be a fine of 2.00.
    t.ValMulta = centavos(200);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// No protest, no fine, the bank prints the slip.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "45678";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.EmissaoBoleto = ebBancoEmite;
    // The street has blanks around it, the complement is empty and the postal code has five
    // digits, so the byte comparison also fixes how such input is written.
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", " Av. Brasil ", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// Protested five days after, a fine of 1.50 three days after it is due.
void titulo_tres(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "9";
    t.SeuNumero = "NF 1003/1";
    t.NumeroDocumento = "1003";
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.DataProtesto = EncodeDate(2026, 3, 25);
    t.ValorDocumento = centavos(123456);
    t.ValorIOF = centavos(38);
    t.TipoMulta = 1;
    t.ValMulta = centavos(150);
    // A count of days after the due date, not a date as the name suggests. It is written as 003 in
    // columns 216-218, and because it is above zero the fine instruction is 19 and not 24.
    t.DataMulta = 3;
    sacado(t, tiOutro, "", "Associação Bairro Feliz", "Travessa Um", "", "fundos", "Vila Nova",
           "01310100", "Campinas", "SP");
}

// Each test starts in the CNAB 400 layout. LerRetorno overwrites LayoutArquivo with the layout it
// detects, so after a read the field describes the file and no longer this default.
class Bank399 : public bank_fixture<TgbBanco399> {
protected:
    Bank399() { run.LayoutArquivo = laCNAB400; }
    // The clock is global, so a date set by one return test would leak into the next. Doing the
    // reset here also covers a test that an ASSERT ends early.
    ~Bank399() override { runtime::reset_clock(); }

    // The one detail of a title.
    std::string detalhe(preencher f, const std::function<void(TgbTitulo&)>& muda)
    {
        run.Titulos.Clear();
        adicionar(run, f, muda);
        return runtime::utf8_to_cp1252(linhas()[1]);
    }
};

}  // namespace

TEST_F(Bank399, SlipRulesThroughTheHost)
{
    EXPECT_NE(runtime::FindClass("TgbBanco399"), nullptr);
    // Weights 2 to 9 from the right over 11 digits; the remainder itself is the digit.
    const struct {
        const char* nosso;
        const char* digito;
    } digitos[] = {
        {"5", "X"},           // 5 x 2 = 10
        {"19", "X"},          // 9 x 2 + 1 x 3 = 21, 21 mod 11 = 10
        {"45678", "0"},       // 110
        {"123", "5"},         // 16
        {"12345678901", "1"}, // 254
    };
    // The remainder 10 has no single digit and becomes X. The last row shows the weights starting
    // again at 2 after 9: from the right the products add up to 254, and 254 - 23 x 11 leaves 1.
    for (const auto& d : digitos) {
        SCOPED_TRACE(d.nosso);
        TgbTitulo t;
        cedente(t);
        t.NossoNumero = d.nosso;
        EXPECT_EQ(t.DigitoNossoNumero(), d.digito);  // through the host
    }

    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "HSBC");
    // Always 25 characters: the number padded to 11, the agency 1234, the assignor code padded to
    // 8 and the wallet padded to 2 with a blank. The agency digit 3 and the code digit 8 do not
    // appear.
    EXPECT_EQ(TgbBanco399::GetCampoLivreCodigoBarra(t), "000000001231234012345671 ");
    // especie goes in filled so that the empty result below proves FormatarBoleto overwrites it,
    // and not merely that nobody set it.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco399::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "1234.00001234567.8");
    EXPECT_EQ(nosso, "00000000123.5");
    EXPECT_EQ(carteira, "1 ");
    EXPECT_EQ(especie, "");
}

TEST_F(Bank399, RemittanceAndItsSpecialHeader)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    adicionar(run, titulo_tres);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob399_400.rem")));
    // The special layout has its own header and the same details.
    run.LayoutArquivo = laCNAB400Esp;
    // The titles added above are still in run and only the layout differs, so any difference
    // between the two expected files comes from the layout.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob399_400esp.rem")));

    TStringList l;
    run.LayoutArquivo = laOutro;
    // An unknown layout is reported by the return value and leaves the list untouched, while CNAB
    // 240, which is known but not offered for this bank, raises an exception. A caller has to
    // handle both.
    EXPECT_FALSE(TgbBanco399::GerarRemessa(run, l));
    EXPECT_EQ(l.Count(), 0);
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { TgbBanco399::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o HSBC não está está disponível para o layout laCNAB240");

    run.LayoutArquivo = laCNAB400;
    // The foreign title is the fourth, behind three good ones, so a check of the first title alone
    // would not catch it.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); });
    EXPECT_EQ(mensagem([&] { TgbBanco399::GerarRemessa(run, l); }), "Titulo não pertence ao banco 399 - HSBC");
}

TEST_F(Bank399, InstructionCodesAndProtestDays)
{
    // 157-160 the two instructions, 392-393 the protest days, 206-218 the fine and its days.
    const struct {
        double dias;  // protest date after the due date; -1 none
        int multa;    // ValMulta in cents
        int dias_multa;
        const char* instrucoes;
        const char* protesto;
    } casos[] = {
        {-1, 0, 0, "0000", "00"},   {-1, 200, 0, "2400", "00"}, {-1, 200, 2, "1900", "00"},
        {0, 0, 0, "0000", "00"},    {0, 200, 2, "1900", "00"},  {1, 0, 0, "6700", "01"},
        {1, 200, 0, "6724", "01"},  {1, 200, 4, "6719", "01"},  {5, 0, 0, "7500", "05"},
        {5, 200, 0, "7524", "05"},  {5, 200, 1, "7519", "05"},  {-3, 200, 0, "2400", "00"},
        {1.5, 0, 0, "7500", "01"},  // a time of day: the days stay whole
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.dias) + " " + std::to_string(c.multa) + " " + std::to_string(c.dias_multa));
        const std::string d = detalhe(titulo_dois, [&](TgbTitulo& t) {
            // The -1 rows fall between -2 and 0 and get the date 0, meaning no protest. The -3 row
            // gets a real date three days before the due date, which must count as no protest too,
            // as does the due date itself in the rows with 0. In the 1.5 row the instruction is
            // already 75, not 67, while the written days are cut to 01.
            t.DataProtesto = c.dias < 0 && c.dias > -2 ? 0 : t.DataVencimento + c.dias;
            t.ValMulta = centavos(c.multa);
            t.DataMulta = c.dias_multa;
        });
        EXPECT_EQ(d.substr(156, 4), c.instrucoes);
        EXPECT_EQ(d.substr(391, 2), c.protesto);
        // The field is three digits wide, so this way of building the expected text holds only for
        // the single-digit day counts of the table.
        EXPECT_EQ(d.substr(215, 3), "00" + std::to_string(c.dias_multa));
    }

    // TipoMulta 2 is a percentage of the document; any other the amount.
    auto multa = [&](int tipo, int valor, int documento) {
        // Returns columns 206-215, the fine in cents with leading zeros; the days of the fine
        // follow directly in 216-218. The last argument matters only for the percentage type.
        return detalhe(titulo_dois, [&](TgbTitulo& t) {
                   t.TipoMulta = tipo;
                   t.ValMulta = centavos(valor);
                   t.ValorDocumento = centavos(documento);
               }).substr(205, 10);
    };
    EXPECT_EQ(multa(2, 200, 15000), "0000000300");
    EXPECT_EQ(multa(2, 250, 10001), "0000000250");  // 250.025 cents, rounded
    EXPECT_EQ(multa(1, 150, 15000), "0000000150");
    EXPECT_EQ(multa(0, 999, 15000), "0000000999");

    // Days that do not fit are refused, never cut to an earlier protest.
    EXPECT_EQ(mensagem([&] {
                  // 100 is the first count that does not fit the two protest columns. Keeping the
                  // last two digits would have written 00.
                  detalhe(titulo_dois, [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 100; });
              }),
              "Quantidade de dias para protesto maior que 99");
}

TEST_F(Bank399, ReturnReadBack)
{
    // The file holds two-digit years and the reader completes them from the current year, so the
    // dates expected below hold only with this fixed clock.
    runtime::set_clock([] { return EncodeDateTime(2026, 3, 12, 10, 0, 0, 0); });
    TStringList arquivo = carregar("cob399_400.ret");
    // Set to zero first, so the 27 checked below can only have come from the file.
    run.NumeroArquivo = 0;
    ASSERT_TRUE(TgbBanco399::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);  // the type-2 line is a detail too

    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.LocalPagamento, "399");
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "399");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente.NumeroCPFCGC, "12345678000195");
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "1234");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "56789");
    // The digit comes back two characters wide with its leading zero, unlike the "5" a title is
    // given for the remittance. Code that compares the two has to allow for that.
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoConta, "05");
    EXPECT_EQ(a.SeuNumero, "NF 1001/1");
    EXPECT_EQ(a.NossoNumero, "00000000123");
    EXPECT_EQ(a.Carteira, "1");
    // The trailing blanks of the field stay, here and in Sacado.Nome below, whereas SeuNumero and
    // the assignor's name come back trimmed.
    EXPECT_EQ(a.NumeroDocumento, "1001      ");
    EXPECT_EQ(a.OcorrenciaOriginal, "06");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.ValorDocumento, centavos(15000));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorAbatimento, centavos(100));
    EXPECT_EQ(a.ValorDesconto, centavos(500));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    // The raw code keeps its two blanks; only the description becomes empty.
    EXPECT_EQ(a.MotivoRejeicaoComando, "  ");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA                 ");

    // Blank dates are no dates; the bank's text of "08" is not a liquidation.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "08-Liquidação por Saldo");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(b.DataOcorrencia, 0);
    EXPECT_EQ(b.DataCredito, 0);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "19-Valor do título inválido.");
    EXPECT_EQ(b.ValorDocumento, centavos(25));

    const TgbTitulo& c = run.Titulos[2];
    // The movement type and the text are looked up separately: this code counts as a liquidation
    // although it has no description.
    EXPECT_EQ(c.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "");
    // Year 99 lies above the clock's 26 and is therefore taken as 1999.
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(1999, 12, 31));
    EXPECT_EQ(c.MotivoRejeicaoComando, "46");
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "");
}

TEST_F(Bank399, ReturnYearsVariantAndRefusals)
{
    runtime::set_clock([] { return EncodeDateTime(2026, 3, 12, 10, 0, 0, 0); });
    const TStringList arquivo = carregar("cob399_400.ret");
    // The clock's year and the one after it, on both sides of the century.
    const struct {
        const char* campo;
        TDateTime data;
    } anos[] = {{"010126", EncodeDate(2026, 1, 1)}, {"010127", EncodeDate(1927, 1, 1)},
                {"311200", EncodeDate(2000, 12, 31)}, {"010199", EncodeDate(1999, 1, 1)}};
    // A two-digit year up to the clock's own belongs to 2000, a higher one to 1900: with 26 on the
    // clock, 26 gives 2026 and 27 gives 1927. Each read must also replace the titles of the one
    // before, or Titulos[0] would keep the old date.
    for (const auto& a : anos) {
        SCOPED_TRACE(a.campo);
        TStringList l = arquivo;
        // Offsets count from zero, so these are columns 95-100 of the header and 111-116 of the
        // detail. The new text is as long as the old, because the record length decides the
        // layout.
        l[0].replace(94, 6, a.campo);
        l[1].replace(110, 6, a.campo);
        ASSERT_TRUE(TgbBanco399::LerRetorno(run, l));
        EXPECT_EQ(run.DataArquivo, a.data);
        EXPECT_EQ(run.Titulos[0].DataOcorrencia, a.data);
    }
    // The limit moves with the clock: in 2031 the same 27 that gave 1927 above gives 2027.
    runtime::set_clock([] { return EncodeDate(2031, 1, 1); });
    TStringList l = arquivo;
    l[0].replace(94, 6, "010127");
    ASSERT_TRUE(TgbBanco399::LerRetorno(run, l));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2027, 1, 1));

    // "7" on the second line: the special details, with a seven-digit account and no digit.
    const std::string esp = linha(400, {{1, "702"}, {4, "12345678000195"}, {19, "1234"}, {29, "5678905"},
                                        {38, " SEU NUMERO ESP"}, {63, "00000000123"}, {109, "06100326"},
                                        {153, std::string(13, '0')}, {176, std::string(13, '0')},
                                        {228, std::string(26, '0')}, {267, std::string(13, '0')},
                                        {302, "  "}, {395, "000002"}});
    TStringList e = lista({arquivo[0], esp, linha(400, {{1, "9"}, {395, "000003"}})});
    ASSERT_TRUE(TgbBanco399::LerRetorno(run, e));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400Esp);
    ASSERT_EQ(run.Titulos.Count(), 1);
    EXPECT_EQ(run.Titulos[0].Cedente.ContaBancaria.NumeroConta, "5678905");
    EXPECT_EQ(run.Titulos[0].Cedente.ContaBancaria.DigitoConta, "");
    // The field covers columns 38-63. Its leading blank is trimmed, the 14 characters of text and
    // 10 blanks follow, and the final 0 is column 63, where the record also starts its
    // NossoNumero.
    EXPECT_EQ(run.Titulos[0].SeuNumero, "SEU NUMERO ESP" + std::string(10, ' ') + "0");
    // A detail of the other variant among them is a damaged file.
    TStringList mistura = arquivo;
    // The first detail sets the variant for the whole file, so the altered line itself is accepted
    // and the error names the ordinary detail after it, counting lines from one.
    mistura[1][0] = '7';
    EXPECT_NE(mensagem([&] { TgbBanco399::LerRetorno(run, mistura); }).find("Linha 3"), std::string::npos);

    // A blank header date ends the read.
    TStringList sem_data = arquivo;
    sem_data[0].replace(94, 6, "      ");
    // Only a detail may leave its date blank and get 0; the header date is required.
    EXPECT_THROW(TgbBanco399::LerRetorno(run, sem_data), runtime::EConvertError);
    // Two blanks as the occurrence have no text and no number.
    TStringList sem_ocorrencia = arquivo;
    sem_ocorrencia[1].replace(108, 2, "  ");
    EXPECT_THROW(TgbBanco399::LerRetorno(run, sem_ocorrencia), runtime::EConvertError);
    // The failed read leaves no titles behind, neither its own nor those of the successful reads
    // before it.
    EXPECT_EQ(run.Titulos.Count(), 0);

    run.NomeArquivo = "retorno.ret";
    TStringList outro = arquivo;
    // Exactly 19 characters replace the start of the header, so the record keeps its 400 columns
    // and the refusal is about the kind of file and not its size.
    outro[0].replace(0, 19, "02RETORNO01PAGAMENT");
    EXPECT_EQ(mensagem([&] { TgbBanco399::LerRetorno(run, outro); }),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    TStringList banco = arquivo;
    banco[0].replace(76, 3, "341");
    EXPECT_EQ(mensagem([&] { TgbBanco399::LerRetorno(run, banco); }),
              "Este não é um retorno de cobrança do banco 399 - HSBC");
    // The record length is judged before the content: 240 zeros are reported as an unsupported
    // layout and 399 as a wrong size, and neither gets as far as the header's signature or bank.
    EXPECT_EQ(mensagem([&] { TgbBanco399::LerRetorno(run, lista({std::string(240, '0')})); }),
              "A leitura de arquivo de retorno para o HSBC não está está disponível para o layout laCNAB240");
    EXPECT_EQ(mensagem([&] { TgbBanco399::LerRetorno(run, lista({std::string(399, '0')})); }),
              "Tamanho de registro inválido: 399");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
}

// The lookups are static and need no titles, so these tests run without the fixture. An unlisted
// or blank code gives an empty text here, although LerRetorno throws on a blank occurrence.
TEST(Bank399Texts, OccurrenceAndRejectionTexts)
{
    EXPECT_EQ(TgbBanco399::VerificaOcorrencia("02"), "02-Confirmação de Entrada de Título");
    EXPECT_EQ(TgbBanco399::VerificaOcorrencia("98"), "98-Débito de Custas Antecipadas");
    EXPECT_EQ(TgbBanco399::VerificaOcorrencia("31"), "");
    EXPECT_EQ(TgbBanco399::VerificaOcorrencia("  "), "");
    EXPECT_EQ(TgbBanco399::VerificaRejeicao("45"), "45- Título não aceito para compor a carteira de garantias.");
    EXPECT_EQ(TgbBanco399::VerificaRejeicao("89"), "89-Valor do desconto informado não coincide com o registro do título.");
    EXPECT_EQ(TgbBanco399::VerificaRejeicao("47"), "");
    EXPECT_EQ(TgbBanco399::VerificaRejeicao("  "), "");
}

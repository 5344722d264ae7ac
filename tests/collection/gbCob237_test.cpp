// Banks 237, 044 and 074: the slip rules all five banks of the 237 family share, their CNAB 400
// remittances compared byte for byte with the files in data/, and their returns read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob044.h"
#include "collection/banks/gbCob074.h"
#include "collection/banks/gbCob224.h"
#include "collection/banks/gbCob237.h"
#include "collection/banks/gbCob246.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Slip rules, remittances and returns of the 237 family are checked against fixed slips and one
// stored return file. A slip starts in cedente as bank 237, is filled by a titulo function and is
// then moved to another bank by do_banco, so the changes must run in that order. The tests work on
// the fixture's run, whose title list and layout carry over from call to call, which is why loops
// clear the list before adding. The return file is read by three banks, with only the bank code in
// its header replaced. The last test looks up the texts directly, without a file.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "4567";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("237");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// A payer allowing the debit, a fine, a protest five days after the due date, a discount without
// its date and three instruction lines.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "09";
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.DataProtesto = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(150000);
    t.ValMulta = centavos(250);
    t.ValorMoraJuros = centavos(75);
    t.ValorDesconto = centavos(1234);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
    auto& conta = t.Sacado.ContaBancaria;
    conta.PermiteDebitoConta = true;
    conta.CodigoAgencia = "4321";
    conta.DigitoAgencia = "0";
    conta.NumeroConta = "765432";
    conta.DigitoConta = "9";
    conta.Banco.SetCodigo("237");
    // Leading spaces and an empty line in the middle are part of the compared remittance, so
    // tidying these texts would change the expected bytes.
    t.Instrucoes.Add("  Não receber após vencimento");
    t.Instrucoes.Add("");
    t.Instrucoes.Add("Multa 2%");
}

// Printed by the bank, no own number, nothing else.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "06";
    t.NossoNumero = "0";
    t.EmissaoBoleto = ebBancoEmite;
    t.TipoOcorrenciaInt = "02";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// The lambda keeps the pointer, not the text, so the code must outlive the function returned. The
// callers here pass string literals. It has to run after cedente, which would set the bank back to
// 237.
std::function<void(TgbTitulo&)> do_banco(const char* codigo)
{
    return [codigo](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo(codigo); };
}

class Bank237 : public bank_fixture<TgbBanco237> {
protected:
    // What the remittance of bank Codigo raises for one title changed by Muda.
    std::string falha(gb_op_gerar* gerar, const char* codigo, const std::function<void(TgbTitulo&)>& muda)
    {
        run.Titulos.Clear();
        // Muda runs last and can therefore overrule the bank just set, as the test of a title from
        // another bank does.
        adicionar(run, titulo_um, [&](TgbTitulo& t) {
            do_banco(codigo)(t);
            muda(t);
        });
        TStringList l;
        return mensagem([&] { gerar(run, l); });
    }
};

}  // namespace

// ---- the slip rules of the five banks ----

TEST_F(Bank237, SlipRulesOfTheFiveBanks)
{
    // The digits agree with a modulus 11 sum over wallet and 11-digit number, weights 2 to 7
    // repeating from the right. For 09/2 the sum is 2*2 + 9*7 = 67, remainder 1, written "P"; for
    // 09/7 it is 77, remainder 0, written "0"; for 06/123 it is 58, remainder 3, and 11 - 3 = 8.
    // Other remainders are taken from 11 in the same way.
    const struct {
        const char* carteira;
        const char* nosso;
        const char* digito;
    } digitos[] = {
        {"09", "2", "P"}, {"09", "7", "0"}, {"09", "1", "1"}, {"09", "6", "2"},
        {"06", "1", "0"}, {"06", "10", "P"}, {"06", "123", "8"},
        {"06", "99900000000123", "8"},  // the last 11 digits
    };
    for (const auto& d : digitos) {
        SCOPED_TRACE(std::string(d.carteira) + "/" + d.nosso);
        TgbTitulo t;
        cedente(t);
        t.Carteira = d.carteira;
        t.NossoNumero = d.nosso;
        EXPECT_EQ(TgbBanco237::CalcularDigitoNossoNumero(t), d.digito);
        EXPECT_EQ(TgbBanco246::CalcularDigitoNossoNumero(t), d.digito);
        EXPECT_EQ(t.DigitoNossoNumero(), d.digito);  // through the host
    }

    TgbTitulo t;
    cedente(t);
    t.Carteira = "09";
    t.NossoNumero = "123";
    t.Cedente.ContaBancaria.NumeroConta = "4567";
    // The clock is fixed because the bar code field depends on the current year: 1234, 09, then 31
    // for 2031, 000000123, 0004567 and a closing 0, 25 digits in all. The slip's own dates are in
    // 2026 and do not appear.
    runtime::set_clock([] { return EncodeDateTime(2031, 12, 31, 23, 59, 59, 0); });
    EXPECT_EQ(TgbBanco237::GetCampoLivreCodigoBarra(t), "1234093100000012300045670");
    // One second after the clock above, the year part must turn to 32.
    runtime::set_clock([] { return EncodeDate(2032, 1, 1); });
    EXPECT_EQ(TgbBanco074::GetCampoLivreCodigoBarra(t), "1234093200000012300045670");
    // The replaced clock would otherwise stay in force for later tests. A failed EXPECT does not
    // leave the test, so it still gets here.
    runtime::reset_clock();

    // especie starts as "DM" so that the empty result below proves it was cleared and not just
    // left alone.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco044::FormatarBoleto(t, agencia, nosso, carteira, especie);
    // The 8 is the digit of the assignor's code; the account's own digit in cedente is 1.
    EXPECT_EQ(agencia, "1234/0004567-8");
    // The number is printed with seven digits, but its check digit is that of the full one: 6 + 6
    // + 4 + 63 = 79, remainder 2, and 11 - 2 = 9.
    EXPECT_EQ(nosso, "009/1234/0000123-9");
    EXPECT_EQ(carteira, "009");
    EXPECT_EQ(especie, "");

    EXPECT_EQ(TgbBanco237::GetNomeBanco(), "BRADESCO");
    EXPECT_EQ(TgbBanco044::GetNomeBanco(), "BANCO BVA SA");
    EXPECT_EQ(TgbBanco074::GetNomeBanco(), "BANCO JSAFRA SA");
    EXPECT_EQ(TgbBanco224::GetNomeBanco(), "BANCO FIBRA S/A");
    EXPECT_EQ(TgbBanco246::GetNomeBanco(), "BCO ABC BRASIL");
    t.Cedente.ContaBancaria.Banco.SetCodigo("246");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "BCO ABC BRASIL");  // through the host
}

TEST_F(Bank237, EntryPointsTakeCnab400Only)
{
    adicionar(run, titulo_um, do_banco("044"));
    TStringList l;
    run.LayoutArquivo = laCNAB444;
    EXPECT_EQ(mensagem([&] { TgbBanco044::GerarRemessa(run, l); }),
              "Layout de arquivo inválido. Diferente de laCNAB400");
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { TgbBanco044::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o BANCO BVA SA não está está disponível para o "
              "layout laCNAB240");
    // The title in run belongs to bank 044, yet bank 224 complains of the layout, so the layout is
    // checked before the titles.
    EXPECT_EQ(mensagem([&] { TgbBanco224::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o BANCO FIBRA S/A não está está disponível para o "
              "layout laCNAB240");

    run.LayoutArquivo = laCNAB444;
    // The width of the records decides here, not the layout set in run: 240 characters are
    // reported as laCNAB240 although run says laCNAB444.
    EXPECT_EQ(mensagem([&] { TgbBanco237::LerRetorno(run, lista({std::string(240, '0'), "9"})); }),
              "A leitura de arquivo de retorno para o BRADESCO não está está disponível para o layout "
              "laCNAB240");
    EXPECT_EQ(run.LayoutArquivo, laCNAB444);
    // The title added at the start is gone, so even a refused return empties the list.
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(mensagem([&] { TgbBanco246::LerRetorno(run, lista({std::string(444, '0'), "9"})); }),
              "Tamanho de registro inválido: 444");
    // A width that is not accepted does overwrite the layout, unlike the refusal of 240 above.
    // Code that reuses run after this error must set it again.
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    EXPECT_EQ(mensagem([&] { TgbBanco074::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
}

// ---- remittances ----

TEST_F(Bank237, RemittancesOfTheThreeBanks)
{
    run.LayoutArquivo = laCNAB400;
    for (const char* banco : {"237", "044", "074"}) {
        SCOPED_TRACE(banco);
        run.Titulos.Clear();
        adicionar(run, titulo_um, do_banco(banco));
        adicionar(run, titulo_dois, do_banco(banco));
        // Both slips are in each file, so the optional fields are compared filled in the first
        // detail and bare in the second.
        EXPECT_EQ(gerar(), runtime::read_file_bytes(dados(std::string("cob") + banco + "_400.rem")));
    }

    // The agency that takes the invoice key gets it behind column 400.
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) {
        t.Cedente.ContaBancaria.NomeAgencia = "Gravelin";
        t.NumChaveNfe = "35260312345678000195550010000010011000010010";
    });
    adicionar(run, titulo_dois);
    const TStringList l = linhas();
    // Header, two details and trailer; the details are records 1 and 2.
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(Length(l[1]), 444);
    // Columns 395-400 keep the record number 000002, and the 44 digits of the key follow from
    // column 401, which makes 444.
    EXPECT_EQ(Copy(l[1], 395, 50), "00000235260312345678000195550010000010011000010010");
    // The extra length belongs to the detail that has a key; the other one stays at 400.
    EXPECT_EQ(Length(l[2]), 400);
}

TEST_F(Bank237, ProtestInstructionsAndOwnBank)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // The field is "06" followed by the days in two digits, so five days give "0605". The limits
    // are 5 and 99: 4.9 is not rounded up and 100 is refused. Zero here means a protest date equal
    // to the due date, and like an earlier date it gives "0000", not an error.
    const struct {
        double dias;
        const char* campo;
        const char* erro;
    } casos[] = {
        {5, "0605", ""},
        {4, "", "Quantidade de dias para protesto menor que 5"},
        {4.9, "", "Quantidade de dias para protesto menor que 5"},
        {99.5, "0699", ""},  // counted with its fraction, written truncated
        {100, "", "Quantidade de dias para protesto maior que 99"},
        {0, "0000", ""},
        {-3, "0000", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dias);
        run.Titulos.Clear();
        adicionar(run, titulo_um, [&](TgbTitulo& t) {
            t.DataVencimento = venc;
            t.DataProtesto = venc + c.dias;
        });
        TStringList l;
        EXPECT_EQ(mensagem([&] { TgbBanco237::GerarRemessa(run, l); }), c.erro);
        // A refused slip may leave no detail to look at, so the field is read only where no error
        // is expected.
        if (!*c.erro) {
            EXPECT_EQ(Copy(l[1], 157, 4), c.campo);
        }
    }
    // Bank 074 leaves the field blank without a protest.
    run.Titulos.Clear();
    adicionar(run, titulo_dois, do_banco("074"));
    TStringList l;
    ASSERT_TRUE(TgbBanco074::GerarRemessa(run, l));
    EXPECT_EQ(Copy(l[1], 157, 4), "    ");

    // The slip's own lines come to 37 characters at most, within the 60 allowed; 50 more exceed
    // it.
    EXPECT_EQ(falha(&TgbBanco044::GerarRemessaCNAB400, "044",
                    [](TgbTitulo& t) { t.Instrucoes.Add(std::string(50, 'x')); }),
              "Total de caracteres das mensagens superior a 60");
    EXPECT_EQ(falha(&TgbBanco074::GerarRemessaCNAB400, "074",
                    [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("237"); }),
              "Titulo não pertence ao banco 074 - BANCO JSAFRA SA");
    run.Titulos.Clear();
    // The wallet has to convert to a number, so a letter in it stops the generation with a
    // conversion error.
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.Carteira = "0X"; });
    TStringList e;
    EXPECT_THROW(TgbBanco237::GerarRemessa(run, e), runtime::EConvertError);
}

// ---- returns ----

TEST_F(Bank237, ReturnsOfTheThreeBanks)
{
    const TStringList arquivo = carregar("cob237_400.ret");
    ASSERT_TRUE(TgbBanco237::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);  // the line beginning "7" gives none
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "237");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "01234");
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "0067890");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "1");
        EXPECT_EQ(t.DescricaoMotivoRejeicaoComando, "");  // bank 237 never sets it
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoDebitoTarifas);
    // For bank 237 the reason texts are appended to the occurrence, each after " / ". The texts
    // end in a space of their own, which gives the double spaces here and the one at the end.
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal,
              "28-Débito de tarifas/custas / Tarifa de sustação  / Tarifa de protesto ");
    EXPECT_EQ(a.MotivoRejeicaoComando, "");  // the fifth code
    EXPECT_EQ(a.Carteira, "009");
    EXPECT_EQ(a.NossoNumero, "00000000123P");
    // The number comes out with the padding of its field, hence the Trim.
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.LocalPagamento, "237");
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorOutrasDespesas, centavos(120));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(100));

    // Wallet 6: the own number without its digit is the title's number; a repeated reason is
    // told once; no credit date: the occurrence's, always in the 2000s.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.SeuNumero, "00000000456");
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal,
              "03-Entrada Rejeitada / Nosso número inválido  / Carteira inválida ");
    EXPECT_EQ(b.MotivoRejeicaoComando, "");
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1999, 3, 15));
    // The same two-digit year 99 is read in two ways: 1999 for the occurrence, 2099 for the credit
    // date drawn from it.
    EXPECT_EQ(b.DataCredito, EncodeDate(2099, 3, 15));

    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    // Neither the occurrence nor its reason has a text of its own. The general reason starts with
    // a space and names no code, so two spaces follow the slash.
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "07-Ocorrência não Prevista /  - Outros motivos");
    EXPECT_EQ(c.DataCredito, EncodeDate(2026, 3, 20));

    // The same file from banks 044 and 074: one reason, the carteira-6 rule for 044 only, no
    // credit date of the occurrence.
    auto do_banco_lido = [&](const char* codigo) {
        // Works on a copy, so each bank starts from the stored file and not from the previous
        // bank's header.
        TStringList l = arquivo;
        l[0].replace(76, 3, codigo);
        return l;
    };
    ASSERT_TRUE(TgbBanco044::LerRetorno(run, do_banco_lido("044")));
    ASSERT_EQ(run.Titulos.Count(), 3);
    // Where bank 237 was left with a blank code, bank 044 keeps the reason "03" and puts its text
    // in a field of its own, leaving the occurrence text bare.
    EXPECT_EQ(run.Titulos[0].MotivoRejeicaoComando, "03");
    EXPECT_EQ(run.Titulos[0].DescricaoMotivoRejeicaoComando, "03 - Outros motivos");
    EXPECT_EQ(run.Titulos[0].DescricaoOcorrenciaOriginal, "28-Débito de tarifas/custas");
    EXPECT_EQ(run.Titulos[1].SeuNumero, "00000000456");
    EXPECT_EQ(run.Titulos[1].DescricaoMotivoRejeicaoComando, "08 - Outros motivos");
    EXPECT_EQ(run.Titulos[1].DataCredito, 0);
    // Bank 237 gave this title 20 March, a date taken from its occurrence.
    EXPECT_EQ(run.Titulos[2].DataCredito, 0);
    EXPECT_EQ(run.Titulos[2].DescricaoMotivoRejeicaoComando, "99 - Outros motivos");
    EXPECT_EQ(run.Titulos[2].MotivoRejeicaoComando, "99");
    EXPECT_EQ(run.Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), "044");

    ASSERT_TRUE(TgbBanco074::LerRetorno(run, do_banco_lido("074")));
    // Bank 074 keeps the title's own number where 237 and 044 put the bank's number.
    EXPECT_EQ(Trim(run.Titulos[1].SeuNumero), "NF 1002/1");

    EXPECT_EQ(mensagem([&] { TgbBanco237::LerRetorno(run, do_banco_lido("341")); }),
              "Este não é um retorno de cobrança do banco 237 - BRADESCO");
    run.NomeArquivo = "retorno.ret";
    TStringList outro = arquivo;
    // The first 19 characters identify the kind of file. The bank code is still 237, so the
    // refusal comes from this text, and its message names the file set in run.
    outro[0].replace(0, 19, "02RETORNO01PAGAMENT");
    EXPECT_EQ(mensagem([&] { TgbBanco237::LerRetorno(run, outro); }),
              "retorno.ret não é um arquivo de retorno de cobrança");
    // The three titles read by bank 074 are gone, so a refused file does not leave the previous
    // result behind.
    EXPECT_EQ(run.Titulos.Count(), 0);
}

// A zero field at 111-116 is no occurrence date, and bank 237 draws no credit date from it;
// the same table reads banks 044 and 074. Anything else there that makes no date refuses the
// file, naming the line and positions.
TEST_F(Bank237, ZeroOccurrenceDateIsNoDate)
{
    // Blanks are accepted in front of the zeros but not behind them: "  0000" counts as empty,
    // while "00000 " is an error. "150099" is all digits and still fails, since there is no month
    // 00.
    const struct {
        const char* campo;  // 111-116 of line 3, which has no credit date of its own
        const char* erro;   // "": read, no occurrence and no credit date
    } casos[] = {
        {"000000", ""},
        {"      ", ""},
        {"  0000", ""},
        {"00000 ", "Linha 3 do retorno, posições 111-116: '00000 ' is not a valid date"},
        {"15039 ", "Linha 3 do retorno, posições 111-116: '15039 ' is not a valid date"},
        {"1503x9", "Linha 3 do retorno, posições 111-116: '1503x9' is not a valid date"},
        {"150099", "Linha 3 do retorno, posições 111-116: '150099' is not a valid date"},
    };
    const TStringList arquivo = carregar("cob237_400.ret");
    // Kept in the same order as codigos below, because one index picks both the reader and the
    // code written into the header.
    const std::function<bool(TgbCobranca&, const TStringList&)> leitores[] = {
        &TgbBanco237::LerRetorno, &TgbBanco044::LerRetorno, &TgbBanco074::LerRetorno};
    const char* codigos[] = {"237", "044", "074"};
    for (int b = 0; b < 3; ++b)
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(codigos[b]) + " '" + c.campo + "'");
            TStringList l = arquivo;
            l[0].replace(76, 3, codigos[b]);
            l[2].replace(110, 6, c.campo);
            if (*c.erro) {
                EXPECT_EQ(mensagem([&] { leitores[b](run, l); }), c.erro);
                // After an error there is no complete list of titles to check.
                continue;
            }
            // An empty message means nothing was raised. The inner EXPECT checks the result as
            // well, and the ASSERT stops before titles are indexed that may not be there.
            ASSERT_EQ(mensagem([&] { EXPECT_TRUE(leitores[b](run, l)); }), "");
            ASSERT_EQ(run.Titulos.Count(), 3);
            EXPECT_EQ(run.Titulos[1].DataOcorrencia, 0);
            EXPECT_EQ(run.Titulos[1].DataCredito, 0);
            // Leaving out the date must not cost the rest of the record, so the occurrence is
            // still read.
            EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoRegistroRecusado);
        }
}

TEST(Bank237Texts, OccurrenceAndReasonTexts)
{
    // The text depends on the pair, not on the reason alone. A pair without an entry, such as
    // 28/05, gives the general text, while a blank reason gives none.
    const struct {
        const char* ocorrencia;
        const char* motivo;
        const char* texto;
    } motivos[] = {
        {"02", "00", "Ocorrência aceita "},
        {"03", "75", "Débito não agendado – Tipo de número de inscrição do debitado inválido "},
        {"15", "15", "Título pago com Cheque "},
        {"10", "14", "Título Protesto"},
        {"24", "48", "CEP Inválido"},
        {"35", "82", "Tentativas esgotadas, pendente "},
        {"28", "05", " - Outros motivos"},
        {"11", "01", " - Outros motivos"},
        {"02", "  ", ""},
    };
    for (const auto& m : motivos) {
        SCOPED_TRACE(std::string(m.ocorrencia) + "/" + m.motivo);
        EXPECT_EQ(TgbBanco237::VerificaMotivoRejeicaoComando(m.ocorrencia, m.motivo), m.texto);
    }
    // A single digit is filled to two before the lookup, so "2" finds the text of "02".
    EXPECT_EQ(TgbBanco237::VerificaOcorrenciaOriginal("2"), "02-Entrada Confirmada");
    EXPECT_EQ(TgbBanco074::VerificaOcorrenciaOriginal("69"), "69-Cancelamento dos dados do rateio");
    EXPECT_EQ(TgbBanco044::VerificaOcorrenciaOriginal("07"), "07-Ocorrência não Prevista");
    EXPECT_EQ(TgbBanco044::VerificaOcorrenciaOriginal("  "), "");
    // This table puts the code in front of its text; the texts of bank 237 above come without it.
    EXPECT_EQ(motivo_044("73"), "73 - Débito não agendado -  Data de vencimento inválida");
}

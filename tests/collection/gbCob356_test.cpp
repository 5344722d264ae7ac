// Banks 356 and 275 (Banco Real) and 347 (Sudameris): slip rules, the CNAB 400 remittances
// compared byte for byte with the files in data/, the returns read back, and 347's refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob275.h"
#include "collection/banks/gbCob347.h"
#include "collection/banks/gbCob356.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Takes the bank code as a parameter so that the same titles serve banks 356 and 275. Unlike a
// builder for one bank, it is not called by titulo_um or titulo_dois; the wrappers below join the
// two parts.
void cedente(TgbTitulo& t, const char* banco)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "6789";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.NumeroConta = "12345";
    c.ContaBancaria.DigitoConta = "6";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.Carteira = "9";
    t.VariacaoCarteira = "1";
}

// No protest date, no discount; a person's CPF.
void titulo_um(TgbTitulo& t)
{
    // The occurrence and the acceptance are not set, so this title goes out with the defaults of a
    // new TgbTitulo.
    t.SeuNumero = "NF 1001/1";
    t.NossoNumero = "1234";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    t.ValorIOF = centavos(38);
    t.ValorAbatimento = centavos(500);
    t.EspecieDocumento = edDuplicataMercantil;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12", "Centro",
           "12345", "São Paulo", "SP");
}

// A protest ten days after the due date, a discount, accepted; a company.
void titulo_dois(TgbTitulo& t)
{
    t.SeuNumero = "NF 1002/1";
    t.NossoNumero = "87654321";
    t.NumeroDocumento = "1002/1";
    t.TipoOcorrencia = toRemessaProtestar;
    t.DataVencimento = EncodeDate(2026, 3, 25);
    // March has 31 days: six days from the 25th to its end and four in April make the ten that the
    // remittance has to work out.
    t.DataProtesto = EncodeDate(2026, 4, 4);
    t.ValorDocumento = centavos(25010);
    t.AceiteDocumento = adSim;
    t.EspecieDocumento = edRecibo;
    t.DataDesconto = EncodeDate(2026, 3, 15);
    t.ValorDesconto = centavos(1000);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// adicionar and campo take a builder with the title as its one argument, so the bank code is bound
// here. cedente and the title part set different fields, so neither undoes the other.
void um_356(TgbTitulo& t) { cedente(t, "356"); titulo_um(t); }
void dois_356(TgbTitulo& t) { cedente(t, "356"); titulo_dois(t); }
void um_275(TgbTitulo& t) { cedente(t, "275"); titulo_um(t); }
void dois_275(TgbTitulo& t) { cedente(t, "275"); titulo_dois(t); }

// The tests of both banks share this fixture and differ in the Banco argument. The base class
// depends on that argument, so its members must be reached through this->; a bare run would not be
// found when the template is compiled.
template <class Banco>
class BancoReal : public bank_fixture<Banco> {
protected:
    BancoReal() { this->run.LayoutArquivo = laCNAB400; }
    // Positions From, Width of the detail of one title.
    std::string campo(preencher f, const std::function<void(TgbTitulo&)>& muda, int from, int width)
    {
        this->run.Titulos.Clear();
        adicionar(this->run, f, muda);
        return Copy(this->linhas()[1], from, width);
    }
};
using Bank356 = BancoReal<TgbBanco356>;
using Bank275 = BancoReal<TgbBanco275>;

}  // namespace

TEST(BancoRealSlip, DigitFreeFieldAndSlipTexts)
{
    // A plain TEST has no fixture behind it, so the banks are registered here, before the bank's
    // name is asked for at the end.
    register_collection_plugins();
    TgbTitulo t;
    t.NossoNumero = "1234";
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.NumeroConta = "12345";
    // The account digit is still unset at this point, so the result rests on the number, the
    // agency and the account. Both banks must give the same digit.
    EXPECT_EQ(TgbBanco356::CalcularDigitoNossoNumero(t), "7");
    EXPECT_EQ(TgbBanco275::CalcularDigitoNossoNumero(t), "7");

    t.Cedente.ContaBancaria.CodigoAgencia = "12345";
    t.Cedente.ContaBancaria.NumeroConta = "1234567";
    t.Cedente.ContaBancaria.DigitoConta = "8";
    t.NossoNumero = "42";
    // The agency keeps its last four digits, 12345 becoming 2345; then come 1234567, 8 and the
    // number 42 padded to thirteen digits, 25 characters in all.
    EXPECT_EQ(TgbBanco356::GetCampoLivreCodigoBarra(t), "2345123456780000000000042");

    t.Cedente.ContaBancaria.Banco.SetCodigo("275");
    t.Cedente.ContaBancaria.CodigoAgencia = "12";
    t.Cedente.ContaBancaria.NumeroConta = "345";
    // The account digit is text and may be a letter; the slip shows it unchanged after 0000345.
    t.Cedente.ContaBancaria.DigitoConta = "X";
    t.Carteira = "";
    std::string agencia, nosso, carteira, especie = "x";
    TgbBanco275::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0012/0000345-X");
    // The slip pads the number to fifteen digits, two more than in the free field above. The digit
    // comes from the bank's own function, so this line checks the layout and not the digit's
    // value.
    EXPECT_EQ(nosso, "000000000000042-" + TgbBanco275::CalcularDigitoNossoNumero(t));
    // An empty wallet is shown as "0", not as blanks.
    EXPECT_EQ(carteira, "0");
    EXPECT_EQ(especie, "");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Banco Real S.A.");
}

TEST_F(Bank356, RemittanceThroughTheHost)
{
    adicionar(run, um_356);
    adicionar(run, dois_356);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob356_400.rem")));

    // The other 400 layout is refused as well, so the bank compares with laCNAB400 itself and not
    // with the record length.
    run.LayoutArquivo = laCNAB400Esp;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco356::GerarRemessa(run, l); }),
              "CNAB400 é o único layout de cobrança disponível para o banco 356 - BANCO REAL S.A.");
}

TEST_F(Bank356, DetailRulesAndRefusals)
{
    // Repeats the due date that titulo_um sets. The two must stay equal, since the remittance
    // counts the days from the title's due date while the cases add them to this one.
    const TDateTime venc = EncodeDate(2026, 3, 20);
    const struct {
        double protesto;  // days after the due date; 0 no protest date
        const char* campo;  // 157-158, or the error
    } casos[] = {
        {0, "99"}, {3, "99"}, {4, "04"}, {10, "10"}, {-10, "10"}, {99, "99"},
        {100, "Quantidade de dias para protesto maior que 99"},
    };
    // Below 4 days the field says "99", the same as with no protest date. From 4 on it holds the
    // days in two digits, 4 as "04". The sign is dropped: -10 puts the protest on 10 March and
    // still gives "10". A distance of 99 fits, while 100 needs a third digit and is refused.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.protesto);
        // A TDateTime counts days, so adding the number moves the date by that many; a date of 0
        // means no date, which is why case 0 is not written as the due date itself.
        const auto muda = [&](TgbTitulo& t) { t.DataProtesto = c.protesto == 0 ? 0 : venc + c.protesto; };
        // The table mixes two kinds of expectation: a text of two characters is the field's
        // content, a longer one is an error message.
        if (Length(c.campo) == 2)
            EXPECT_EQ(campo(um_356, muda, 157, 2), c.campo);
        else
            EXPECT_EQ(mensagem([&] { campo(um_356, muda, 157, 2); }), c.campo);
    }
    // A person's CPF keeps its nine digits and check digits around "000"; another length would
    // shift the record and is refused.
    EXPECT_EQ(campo(um_356, {}, 219, 16), "0112345678900009");
    // The sixteen characters checked just above split as 01, 123456789, 000 and 09. A document of
    // three digits cannot fill those parts; here it is enough that some error is raised, and its
    // wording is left free.
    EXPECT_NE(mensagem([&] { campo(um_356, [](TgbTitulo& t) { t.Sacado.NumeroCPFCGC = "123"; }, 219, 16); }), "");
    // An occurrence without a code stops this bank's remittance, whereas bank 353 still writes a
    // record for one.
    EXPECT_EQ(mensagem([&] { campo(um_356, [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDebitarEmConta; }, 109, 2); }),
              "Ocorrência de remessa inválida ou não disponível para o banco 356 - BANCO REAL S.A.");
    // Position and width do not matter in this call, because the error comes before there is a
    // line to cut.
    EXPECT_EQ(mensagem([&] { campo(um_356, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("275"); }, 1, 1); }),
              "Titulo não pertence ao banco 356 - BANCO REAL S.A.");
}

TEST_F(Bank356, ReturnReadBack)
{
    // ASSERT stops the test when the return is not accepted, since the checks below would then
    // look at a run that was not filled.
    ASSERT_TRUE(TgbBanco356::LerRetorno(run, carregar("cob356_400.ret")));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    EXPECT_EQ(run.NumeroArquivo, 123);
    ASSERT_EQ(run.Titulos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "356");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(t.Cedente.CodigoCedente, "0012345");
        EXPECT_EQ(t.Carteira, "9");
        EXPECT_EQ(t.ValorDocumento, centavos(150000));
        EXPECT_EQ(t.ValorOutrasDespesas, centavos(250));
        EXPECT_EQ(t.ValorIOF, centavos(38));
        EXPECT_EQ(t.ValorOutrosCreditos, centavos(12345));
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    // The number has seven digits here and keeps its leading zeros; the next title takes it from
    // another field, without any padding.
    EXPECT_EQ(a.NossoNumero, "0001234");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 12));
    EXPECT_EQ(a.MotivoRejeicaoComando, "");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");

    // Wallet 57: the number is the digits of 47-59; occurrence 3 has no dates.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.NossoNumero, "123456789");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "03-Entrada Rejeitada");
    // A date of 0 stands for no date, so code that shows or compares these dates has to test for 0
    // first.
    EXPECT_EQ(b.DataOcorrencia, 0);
    EXPECT_EQ(b.DataCredito, 0);
    EXPECT_EQ(b.MotivoRejeicaoComando, "AB");
    // The text's field begins at the code's second character, as the layout has it.
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "BMOTIVO DA RECUSA");

    const TgbTitulo& c = run.Titulos[2];
    // A code without an entry of its own is not an error: it gets the general type and the "não
    // Prevista" text, with the code kept in front.
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "07-Ocorrência não Prevista");
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 3, 13));
    // The credit date is independent of the occurrence date: this title has the one and not the
    // other.
    EXPECT_EQ(c.DataCredito, 0);

    TStringList l = carregar("cob356_400.ret");
    // Index 76 is position 77 of the header, where the bank code takes three characters. The rest
    // of the file is still a good return.
    l[0].replace(76, 3, "275");
    EXPECT_EQ(mensagem([&] { TgbBanco356::LerRetorno(run, l); }),
              "Este não é um retorno de cobrança do banco 356 - BANCO REAL S.A.");
    // One line of 240 blanks: the length is reported first, not the missing bank code.
    l = lista({std::string(240, ' ')});
    EXPECT_EQ(mensagem([&] { TgbBanco356::LerRetorno(run, l); }),
              "Tamanho de registro diferente de 400 bytes. Tamanho = 240 bytes");
    // The good read had left laCNAB400, so a refused read does change the run; a caller cannot
    // count on its old layout after an error.
    EXPECT_EQ(run.LayoutArquivo, laOutro);
}

TEST(Bank356Texts, OccurrenceAndRejectionTexts)
{
    // Codes are turned into text in three ways: a listed code gives its own text, an unlisted
    // number the general one, and two blanks an empty string. Anything else that is not two digits
    // raises EConvertError.
    EXPECT_EQ(TgbBanco356::VerificaOcorrenciaOriginal("98"), "98-Amortização");
    EXPECT_EQ(TgbBanco356::VerificaOcorrenciaOriginal("07"), "07-Ocorrência não Prevista");
    // A blank before a code's digit is a digit lost, never another code.
    EXPECT_THROW(TgbBanco356::VerificaOcorrenciaOriginal(" 7"), runtime::EConvertError);
    EXPECT_EQ(TgbBanco356::VerificaOcorrenciaOriginal("  "), "");
    EXPECT_THROW(TgbBanco356::VerificaOcorrenciaOriginal("X1"), runtime::EConvertError);
    EXPECT_EQ(TgbBanco356::VerificaMotivoRejeicaoComando("20"), "19-Valor do Título inválido");
    EXPECT_EQ(TgbBanco356::VerificaMotivoRejeicaoComando("72"), "72-ébito não agendado - Código de moeda diferente de R$");
    EXPECT_EQ(TgbBanco356::VerificaMotivoRejeicaoComando("19"), "");
    // A blank rejection code means no rejection and gives an empty text, as the first title of the
    // return shows.
    EXPECT_EQ(TgbBanco356::VerificaMotivoRejeicaoComando("  "), "");
}

TEST_F(Bank275, RemittanceAndItsOwnRows)
{
    adicionar(run, um_275);
    adicionar(run, dois_275);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob275_400.rem")));

    // No protest date never asks for one; fewer than 4 days neither; the days left-aligned.
    const TDateTime venc = EncodeDate(2026, 3, 20);
    const struct {
        double protesto;
        const char* campo;
    } casos[] = {{0, "00"}, {3, "00"}, {5, "5 "}, {10, "10"}, {-12, "12"}};
    // The days are cut to the same two positions as for bank 356 but written differently: 5 gives
    // "5 " with a blank after it, where 356 writes 4 as "04", and no protest gives "00" instead of
    // "99". A protest 12 days before the due date still counts as 12.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.protesto);
        // The due date is set again next to the protest date, so the distance in each case does
        // not depend on what titulo_um holds.
        EXPECT_EQ(campo(um_275, [&](TgbTitulo& t) { t.DataVencimento = venc; t.DataProtesto = c.protesto == 0 ? 0 : venc + c.protesto; }, 157, 2),
                  c.campo);
    }
    EXPECT_EQ(mensagem([&] { campo(um_275, [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDebitarEmConta; }, 109, 2); }),
              "Ocorrência de remessa inválida ou não disponível para o banco 275 - Banco Real S.A.");
    // The layout is changed last because campo generates through the same run, and the earlier
    // checks would be refused with it.
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco275::GerarRemessa(run, l); }),
              "CNAB400 é o único layout de cobrança disponível para o banco 275 - Banco Real S.A.");
}

TEST_F(Bank275, ReturnWithoutOccurrences)
{
    ASSERT_TRUE(TgbBanco275::LerRetorno(run, carregar("cob275_400.ret")));
    ASSERT_EQ(run.Titulos.Count(), 2);
    const TgbTitulo& a = run.Titulos[0];
    // Fifteen digits, the width this bank's slip also uses, against the seven that bank 356 reads.
    EXPECT_EQ(a.NossoNumero, "000000000001234");
    EXPECT_EQ(a.SeuNumero, "");
    EXPECT_EQ(a.OcorrenciaOriginal, "");
    // The type is compared with that of a new title: reading must leave it alone, and not set it
    // to the general "other occurrences" type as bank 356 does for an unlisted code.
    EXPECT_EQ(a.TipoOcorrencia, TgbTitulo().TipoOcorrencia);
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 12));
    EXPECT_EQ(a.ValorOutrasDespesas, centavos(0));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 3, 11));  // occurrence 3 keeps its dates here
    EXPECT_EQ(b.DataCredito, EncodeDate(2026, 1, 1));
    EXPECT_EQ(b.MotivoRejeicaoComando, "");

    TStringList l = carregar("cob275_400.ret");
    // Index 295 is position 296, the start of the six-digit credit date. Blanks there raise a
    // conversion error here and are not read as "no date".
    l[1].replace(295, 6, "      ");
    EXPECT_THROW(TgbBanco275::LerRetorno(run, l), runtime::EConvertError);
}

TEST(Bank347, SlipOnlyAndRefusals)
{
    register_collection_plugins();
    const struct {
        const char* carteira;
        const char* nosso;
        // With wallet and number both empty, the digit is "0" and not an error.
        const char* digito;
    } digitos[] = {{"1", "123", "9"}, {"9", "1", "3"}, {"", "", "0"}};
    for (const auto& d : digitos) {
        TgbTitulo t;
        t.Carteira = d.carteira;
        t.NossoNumero = d.nosso;
        // The wallet and number are added to the failure message, since the table's rows have no
        // trace of their own.
        EXPECT_EQ(TgbBanco347::CalcularDigitoNossoNumero(t), d.digito) << d.carteira << "/" << d.nosso;
    }

    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("347");
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.CodigoCedente = "12";
    t.NossoNumero = "5";
    // The agency keeps its last three digits, 234. The code 12 ends at position 11, the number 5
    // at position 20, and five zeros complete the 25 characters.
    EXPECT_EQ(TgbBanco347::GetCampoLivreCodigoBarra(t), "2340000001200000000500000");

    t.Cedente.ContaBancaria.CodigoAgencia = "12";
    t.Cedente.CodigoCedente = "345";
    t.Cedente.DigitoCodigoCedente = "6";
    t.Carteira = "1";
    t.NossoNumero = "123";
    std::string agencia, nosso, carteira, especie;
    t.EspecieDocumento = edDuplicataServicoIndicacao;
    TgbBanco347::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0012.00000000345.6");
    // The number is padded to ten digits and followed by 9, the digit the first row of the table
    // gives for wallet 1 and number 123.
    EXPECT_EQ(nosso, "0000000123.9");
    EXPECT_EQ(carteira, "1 ");
    EXPECT_EQ(especie, "08");
    t.EspecieDocumento = edCheque;
    TgbBanco347::FormatarBoleto(t, agencia, nosso, carteira, especie);
    // especie still holds "08" from the call before, so this also shows that a kind without a code
    // clears the old value.
    EXPECT_EQ(especie, "");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "SUDAMERIS");

    TgbCobranca run;
    run.LayoutArquivo = laCNAB400;
    run.Titulos.Add(t);
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco347::GerarRemessa(run, l); }),
              "Geração de arquivo remessa não está disponível para o banco 347 - SUDAMERIS");
    // The refusal comes before any line is added, so a caller never gets a partly written list.
    EXPECT_EQ(l.Count(), 0);
    // A line of the right length is given, so the refusal cannot be about an empty file or a wrong
    // record size.
    l.Add(std::string(400, ' '));
    EXPECT_EQ(mensagem([&] { TgbBanco347::LerRetorno(run, l); }),
              "Processamento de arquivo retorno não está disponível para o banco 347 - SUDAMERIS");
    // The title added above and the layout outlive the refused read, unlike bank 356, whose failed
    // read resets the layout.
    EXPECT_EQ(run.Titulos.Count(), 1);
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
}

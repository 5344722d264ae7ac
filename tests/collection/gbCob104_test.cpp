// Bank 104: the slip, the message lines, the CNAB 240 (standard and SIGCB) and CNAB 400
// remittances compared byte for byte with the files in data/, and the returns read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "collection/banks/gbCob104.h"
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

// Joined, the three messages have 139 characters and just fit into four lines of 40 cut at whole
// words. With " Obrigado." they have 149, still below 160, but the blanks lost at the line ends
// leave no room for that word. A longer text here would make the remittance tests fail.
const char* const m1 = "Sr. Caixa, não receber após 30 dias do vencimento.";
const char* const m2 = "Após o vencimento cobrar multa de 2% e juros de 0,33% ao dia.";
const char* const m3 = "Pagável em qualquer agência.";

// The base of the three titles. Agency, account and cedent code have different digits, so that a
// field taken from the wrong place shows up in the compared files.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.DigitoCodigoCedente = "7";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("104");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    t.DataDocumento = EncodeDate(2026, 3, 9);
}

// Interest from the day after the due date, a protest ten days after it.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    // Eleven digits suit the CNAB 240 record. The CNAB 400 test replaces the number with one of
    // ten digits.
    t.NossoNumero = "12345678901";
    t.Carteira = "CR";
    t.SeuNumero = "1001";
    t.DataVencimento = EncodeDate(2026, 4, 10);
    t.ValorDocumento = centavos(150000);
    t.EspecieDocumento = edDuplicataMercantil;
    t.ValorMoraJuros = centavos(75);
    // Set explicitly to the day after the due date. With DataMoraJuros at 0 the field test expects
    // a date of eight zeros next to the amount.
    t.DataMoraJuros = EncodeDate(2026, 4, 11);
    t.DataProtesto = EncodeDate(2026, 4, 20);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "01310100", "São Paulo", "SP");
}

// Printed by the bank with the run's message, a fine, a discount to the due date, a write-off.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    // The code is given with one digit here, with two in titulo_tres and with three in the field
    // test, where 123 comes out as 23 in the two places of the record.
    t.TipoOcorrenciaInt = "6";
    t.NossoNumero = "22";
    t.Carteira = "14";
    t.SeuNumero = "NF 1002";
    // Printing by the bank is what brings in segment S with the run's messages, and ValMulta below
    // brings in segment R, so this title has four segments where titulo_um has two.
    t.EmissaoBoleto = ebBancoEmite;
    t.DataVencimento = EncodeDate(2026, 4, 15);
    t.ValorDocumento = centavos(25010);
    t.EspecieDocumento = edApoliceSeguro;
    t.AceiteDocumento = adSim;
    t.ValorMoraJuros = centavos(200);
    t.ValorDesconto = centavos(1000);
    t.ValorIOF = centavos(38);
    t.ValorAbatimento = centavos(500);
    t.DataBaixa = EncodeDate(2026, 5, 15);
    t.ValMulta = centavos(250);
    // The type goes unpadded into a field of one place; the failure test sets 10 and expects the
    // record to be refused.
    t.TipoMulta = 2;
    t.DataMulta = 5;
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040002", "Rio de Janeiro", "RJ");
}

// Reprinted by the bank: no message; protest on the due date itself is none.
void titulo_tres(TgbTitulo& t)
{
    cedente(t);
    t.TipoOcorrenciaInt = "02";
    t.NossoNumero = "333";
    t.Carteira = "2";
    t.SeuNumero = "3";
    t.EmissaoBoleto = ebBancoReemite;
    t.DataVencimento = EncodeDate(2026, 5, 20);
    t.ValorDocumento = centavos(9999);
    t.EspecieDocumento = edWarrant;
    t.DataProtesto = t.DataVencimento;
    // A payer of the third kind, without a number and with a postal code of five digits, so empty
    // and short fields are part of the compared file.
    sacado(t, tiOutro, "", "Maria Conceição", "Rua A", "10", "fundos", "Centro", "30130",
           "Belo Horizonte", "MG");
}

// The three messages are set for every test of this class, but they reach a file just where a
// title is printed by the bank. Tests that need other texts overwrite them on run.
class Bank104 : public bank_fixture<TgbBanco104> {
protected:
    Bank104()
    {
        run.Mensagem1 = m1;
        run.Mensagem2 = m2;
        run.Mensagem3 = m3;
    }
};

}  // namespace

// ---- the slip ----

TEST_F(Bank104, NameDigitFreeFieldAndPrintedFields)
{
    EXPECT_EQ(TgbBanco104::GetNomeBanco(), "Caixa Econ. Federal");
    // The digit comes from weights 2, 3, 4 from the right, modulo 11. 333 gives 6 + 9 + 12 = 27,
    // remainder 5, digit 11 - 5 = 6. 14 gives 8 + 3 = 11 and 6 gives 12; both remainders end as
    // digit 0.
    const struct {
        const char* nosso;
        const char* digito;
    } casos[] = {
        {"14", "0"},  // remainder 0
        {"6", "0"},   // remainder 1
        {"5", "1"},   // remainder 10
        {"333", "6"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nosso);
        // Nothing but the number is set, which shows that the digit depends neither on the cedent
        // nor on the bank code of the title.
        TgbTitulo t;
        t.NossoNumero = c.nosso;
        EXPECT_EQ(TgbBanco104::CalcularDigitoNossoNumero(t), c.digito);
    }

    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("104");
    t.NossoNumero = "123";
    t.Cedente.ContaBancaria.CodigoAgencia = "45";
    t.Cedente.CodigoCedente = "6789";
    t.Cedente.DigitoCodigoCedente = "3";
    t.Carteira = "r";
    t.EspecieDocumento = edNotaPromissoriaRural;
    // 25 digits: the number in ten places, the agency as 0045 and the cedent code in eleven.
    // Neither the check digit nor the cedent's digit 3 is part of it.
    EXPECT_EQ(TgbBanco104::GetCampoLivreCodigoBarra(t), "0000000123004500000006789");
    std::string agencia, nosso, carteira, especie;
    TgbBanco104::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0045.00000006789.3");
    EXPECT_EQ(nosso, "0000000123.6");
    // The wallet was given in lower case; it is printed in capitals and filled to two places.
    EXPECT_EQ(carteira, "R ");
    EXPECT_EQ(especie, "NPR");
    t.EspecieDocumento = edWarrant;
    // The same four strings are passed again, so especie still holds NPR when the call starts; a
    // kind without a code has to clear it.
    TgbBanco104::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(especie, "");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Caixa Econ. Federal");
}

// The function cuts one line from the front of the text it is given and removes what it took, so
// repeated calls walk through the message. With width 12, MULTA DE is taken, since adding 2% and
// its blank would reach 12; the next line starts with 2%.
TEST(Bank104Messages, LinesTakeWholeWords)
{
    const struct {
        const char* texto;
        int tamanho;
        const char* linhas[4];
        // What four lines could not hold. A word as long as the line, such as ABCDEFGHIJKL at
        // width 12, blocks the rest: four blank lines come out and the text is unchanged.
        const char* resto;
    } casos[] = {
        {"MULTA DE 2% APOS O VENCIMENTO", 12, {"MULTA DE    ", "2% APOS O   ", "VENCIMENTO  ", "            "}, ""},
        // A word that reaches the width with its blank is never taken.
        {"PAGAR ATE O VENCIMENTO", 10, {"PAGAR     ", "ATE O     ", "          ", "          "}, "VENCIMENTO"},
        {"ABCDEFGHIJKL", 12, {"            ", "            ", "            ", "            "}, "ABCDEFGHIJKL"},
        {"não pague", 12, {"NAO PAGUE   ", "            ", "            ", "            "}, ""},
        {"", 5, {"     ", "     ", "     ", "     "}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // A copy that can be changed, because the function takes the text by reference and
        // shortens it.
        std::string texto = c.texto;
        // The same text is passed four times on purpose: four lines are what the printed message
        // has room for, and once the text is used up the remaining ones are blank.
        for (const char* esperada : c.linhas)
            EXPECT_EQ(TgbBanco104::ExtrairLinhaMensagem(texto, c.tamanho, false), esperada);
        EXPECT_EQ(texto, c.resto);
    }
}

// ---- CNAB 240 remittance ----

TEST_F(Bank104, Cnab240StandardRemittance)
{
    // The three titles give the three shapes a title can have here: P and Q alone, P to S with
    // fine and message, and a reprint without the message.
    run.LayoutArquivo = laCNAB240;
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    adicionar(run, titulo_tres);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob104_240.rem")));
}

TEST_F(Bank104, Cnab240SigcbRemittanceIsChosenByTheFirstTitlesVariation)
{
    run.LayoutArquivo = laCNAB240;
    // Sets the test marker in the file header, REMESSA-TESTE instead of REMESSA-PRODUCAO, so the
    // second file differs in this as well.
    run.TipoMovimento = tmRemessaTeste;
    run.Mensagem3 = "SIGCB";  // names the variant: not part of the message
    adicionar(run, titulo_um, [](TgbTitulo& t) {
        // Wallet and variation are in lower case, and the variant must still be recognised: case
        // does not count when a remittance is written.
        t.Carteira = "cr";
        t.VariacaoCarteira = "sigcb";
    });
    // Has no variation of its own and is still written in SIGCB form, since the first title
    // decides for the whole file.
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob104_240sigcb.rem")));
}

TEST_F(Bank104, Cnab240RecordsAreNumberedAndCountedInBothVariants)
{
    run.LayoutArquivo = laCNAB240;
    for (const char* variacao : {"", "SIGCB"}) {
        SCOPED_TRACE(variacao);
        // The run is shared by the two passes, so the titles of the standard pass must go before
        // those of the SIGCB pass are added.
        run.Titulos.Clear();
        for (int i = 0; i < 3; ++i)
            adicionar(run, titulo_um, [&](TgbTitulo& t) { t.VariacaoCarteira = variacao; });
        TStringList l = linhas();
        // Two headers, a P and a Q for each of the three titles, and two trailers.
        ASSERT_EQ(l.Count(), 10);
        for (int i = 0; i < 6; ++i) {
            // The segments start at index 2 and are numbered from 1 through the whole batch, not
            // again for each title: the second title's P is 00003.
            EXPECT_EQ(Copy(l[i + 2], 9, 5), PreencherCampo(IntToStr(i + 1), 5, false, '0'));
            EXPECT_EQ(Copy(l[i + 2], 14, 1), i % 2 == 0 ? "P" : "Q");
        }
        // The batch trailer counts the six segments and the two records that enclose them.
        EXPECT_EQ(Copy(l[8], 18, 6), "000008");
        EXPECT_EQ(Copy(l[9], 18, 12), "000001000009");

        // A fine and a message printed by the bank: P, Q, R and S, the next title after them.
        run.Titulos[1].ValMulta = centavos(100);
        // The title in the middle is changed, so that the numbers of the title after it show
        // whether R and S were counted.
        run.Titulos[1].EmissaoBoleto = ebBancoEmite;
        l = linhas();
        ASSERT_EQ(l.Count(), 12);
        // The second title takes 3 to 6, and the third goes on at 7 instead of the 5 it had
        // before.
        const char* esperadas[] = {"00001P", "00002Q", "00003P", "00004Q", "00005R",
                                   "00006S", "00007P", "00008Q"};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Copy(l[i + 2], 9, 6), esperadas[i]);
        EXPECT_EQ(Copy(l[10], 18, 6), "000010");
        EXPECT_EQ(Copy(l[11], 24, 6), "000011");
    }
}

TEST_F(Bank104, Cnab240FieldsOfBothVariants)
{
    struct caso {
        const char* nome;
        // Takes the run as well as the title, because the kind of collection, the movement type
        // and the messages belong to the run.
        std::function<void(TgbCobranca&, TgbTitulo&)> muda;
        int linha, de, tamanho;
        // The two expected texts are given side by side. They are equal where the variants agree,
        // so a change meant for one variant shows if it reaches the other.
        const char* padrao;
        const char* sigcb;
    };
    // Must stay equal to the due date in titulo_um, since the protest and write-off cases are
    // counted from it: venc + 99 gives 199, and a day before it counts as no protest and gives
    // 300.
    const TDateTime venc = EncodeDate(2026, 4, 10);
    const caso casos[] = {
        {"carteira cr", [](auto&, auto& t) { t.Carteira = "cr"; }, 2, 58, 1, "1", "R"},
        {"carteira cs", [](auto&, auto& t) { t.Carteira = "Cs"; }, 2, 58, 1, "1", "S"},
        {"carteira 14", [](auto&, auto& t) { t.Carteira = "14"; }, 2, 58, 1, "4", "4"},
        {"cliente emite", [](auto&, auto&) {}, 2, 61, 2, "22", "20"},
        {"banco emite", [](auto&, auto& t) { t.EmissaoBoleto = ebBancoEmite; }, 2, 61, 2, "11", "11"},
        {"banco não reemite", [](auto&, auto& t) { t.EmissaoBoleto = ebBancoNaoReemite; }, 2, 61, 2, "52", "52"},
        {"sem registro", [](auto& r, auto&) { r.TipoCobranca = tcSemRegistro; }, 2, 59, 1, "2", "2"},
        {"juros sem data", [](auto&, auto& t) { t.DataMoraJuros = 0; }, 2, 118, 24,
         "100000000000000000000075", "100000000000000000000075"},
        {"sem juros", [](auto&, auto& t) { t.ValorMoraJuros = Currency(); }, 2, 118, 24,
         "400000000000000000000000", "400000000000000000000000"},
        {"desconto datado", [](auto&, auto& t) {
             t.ValorDesconto = centavos(123);
             // The discount field is built like the interest field: code 1, the date 01042026 and
             // 123 cents in fifteen places.
             t.DataDesconto = EncodeDate(2026, 4, 1);
         }, 2, 142, 24, "101042026000000000000123", "101042026000000000000123"},
        {"protesto 99 dias", [&](auto&, auto& t) { t.DataProtesto = venc + 99; }, 2, 221, 3, "199", "199"},
        {"protesto antes", [&](auto&, auto& t) { t.DataProtesto = venc - 1; }, 2, 221, 3, "300", "300"},
        {"baixa 999 dias", [&](auto&, auto& t) { t.DataBaixa = venc + 999; }, 2, 224, 4, "1999", "1999"},
        {"produção", [](auto& r, auto&) { r.TipoMovimento = tmRemessa; }, 0, 192, 20,
         "REMESSA-PRODUCAO    ", "REMESSA-PRODUCAO    "},
        {"teste", [](auto& r, auto&) { r.TipoMovimento = tmRemessaTeste; }, 0, 192, 20,
         "REMESSA-TESTE       ", "REMESSA-TESTE       "},
        {"cedente", [](auto&, auto&) {}, 0, 33, 40,
         "0000000001234567    01234500000006789011", "0000000000000000000001234501234560000000"},
        {"movimento", [](auto&, auto& t) { t.TipoOcorrenciaInt = "123"; }, 3, 16, 2, "23", "23"},
        // The messages are joined with nothing between them before the lines are cut.
        {"mensagens juntas", [](auto& r, auto& t) {
             // The blanks around the word are dropped before joining, so PAGAR and ATE run
             // together as PAGARATE.
             r.Mensagem1 = " PAGAR ";
             r.Mensagem2 = "ATE O VENCIMENTO";
             r.Mensagem3 = "";
             t.EmissaoBoleto = ebBancoEmite;
         }, 4, 19, 40, "PAGARATE O VENCIMENTO                   ", "PAGARATE O VENCIMENTO                   "},
        {"sigcb na terceira", [](auto& r, auto& t) {
             r.Mensagem1 = "PAGUE";
             r.Mensagem2 = "";
             // The standard variant prints this word as text, joined to PAGUE, while the SIGCB
             // variant takes it as a marker and leaves it out.
             r.Mensagem3 = "SIGCB";
             t.EmissaoBoleto = ebBancoEmite;
         }, 4, 19, 40, "PAGUESIGCB                              ", "PAGUE                                   "},
    };
    for (const auto& c : casos) {
        for (bool sigcb : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (sigcb ? " SIGCB" : ""));
            TgbCobranca r;
            r.LayoutArquivo = laCNAB240;
            // This run is built by hand and has none of the fixture's settings, so the file date
            // is copied over; the messages stay empty unless a case sets them.
            r.DataArquivo = run.DataArquivo;
            TgbTitulo t;
            titulo_um(t);
            if (sigcb) t.VariacaoCarteira = "SIGCB";
            // Called after the title is filled and before it is added, so the case has the last
            // word on both the title and the run.
            c.muda(r, t);
            r.Titulos.Add(t);
            TStringList l;
            ASSERT_TRUE(TgbBanco104::GerarRemessa(r, l));
            ASSERT_GT(l.Count(), c.linha);
            EXPECT_EQ(Copy(l[c.linha], c.de, c.tamanho), sigcb ? c.sigcb : c.padrao);
        }
    }
}

TEST_F(Bank104, Cnab240RemittanceFailures)
{
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    // Has to come first, while the run is still empty.
    EXPECT_EQ(mensagem([&] { TgbBanco104::GerarRemessa(run, l); }), "Não há títulos para gerar remessa");

    struct caso {
        const char* nome;
        // Applied to titulo_dois, the second title, since it has what the cases need: a write-off
        // date, a fine for segment R and a slip printed by the bank for the message.
        std::function<void(TgbCobranca&, TgbTitulo&)> muda;
        const char* erro;
    };
    const caso casos[] = {
        {"outro banco", [](auto&, auto& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("237"); },
         "O título (Nosso Número: 22) não pertence ao banco 104 (Caixa Econ. Federal)"},
        // Days that do not fit are refused, never cut to their last digits.
        {"protesto 100 dias", [&](auto&, auto& t) { t.DataProtesto = t.DataVencimento + 100; },
         "Quantidade de dias para protesto maior que 99"},
        {"baixa 1000 dias", [&](auto&, auto& t) { t.DataBaixa = EncodeDate(2026, 4, 15) + 1000; },
         "O registro 104 CNAB 240 segmento P: o número 1000 passa do limite de 999 do campo das "
         "posições 225-227"},
        {"tipo de multa 10", [](auto&, auto& t) { t.TipoMulta = 10; },
         "O registro 104 CNAB 240 segmento R não pôde ser montado: o campo das posições 66-66 "
         "ficou com 2 caracteres em vez de 1"},
        {"mensagem longa", [](auto& r, auto&) { r.Mensagem3 = std::string(m3) + " Obrigado."; },
         "A quantidade de caractares da mensagem para o boleto ultrapassou o limite de 160 "
         "caracteres.\r\nObservação: São 4 campos de 40 posições para mensagem, caso alguma "
         "mensagem ultrapasse o limite de cada campo, a mensagem é cortada até último espaço e "
         "passado o restante para o próximo campo."},
    };
    for (const auto& c : casos) {
        // Both variants must refuse the same input, so each case is run twice.
        for (const char* variacao : {"", "SIGCB"}) {
            SCOPED_TRACE(std::string(c.nome) + " " + variacao);
            run.Titulos.Clear();
            // Restored on each pass because the long-message case changes the shared run, and that
            // text would otherwise make the following pass fail for the wrong reason.
            run.Mensagem3 = m3;
            // The variation goes on the first title alone, which is enough to switch the whole
            // file.
            adicionar(run, titulo_um, [&](TgbTitulo& t) { t.VariacaoCarteira = variacao; });
            adicionar(run, titulo_dois, [&](TgbTitulo& t) { c.muda(run, t); });
            fs::remove(run.NomeArquivo);
            std::string erro = c.erro;
            // The SIGCB variant names itself in the error of segment P but not in that of segment
            // R. Where the phrase does not occur, the replacement leaves the expected text as it
            // is.
            if (*variacao) erro = StringReplace(erro, "240 segmento P", "240 SIGCB segmento P", rfNone);
            EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), erro);
            // The first title had already passed when the second failed, so this checks that
            // nothing is written before the whole remittance has been built.
            EXPECT_FALSE(fs::exists(run.NomeArquivo));
        }
    }

    // A long message stops nothing where no slip is printed by the bank.
    run.Titulos.Clear();
    run.Mensagem3 = std::string(m3) + " Obrigado.";
    adicionar(run, titulo_tres);
    // Six lines are two headers, P, Q and two trailers: the title has neither a fine nor a slip
    // with the message, so the text is not cut into lines at all.
    EXPECT_EQ(linhas().Count(), 6);

    // Other layouts: nothing written.
    TStringList vazia;
    // A line put in beforehand shows that an unsupported layout neither clears the list nor adds
    // to it.
    vazia.Add("antes");
    for (TLayoutArquivo layout : {laCNAB444, laCNAB400Esp, laCNAB150}) {
        run.LayoutArquivo = layout;
        EXPECT_FALSE(TgbBanco104::GerarRemessa(run, vazia));
        ASSERT_EQ(vazia.Count(), 1);
        EXPECT_EQ(vazia[0], "antes");
    }
}

// ---- CNAB 400 remittance ----

TEST_F(Bank104, Cnab400Remittance)
{
    run.LayoutArquivo = laCNAB400;
    adicionar(run, titulo_um, [](TgbTitulo& t) {
        // Ten digits in place of the eleven that titulo_um sets for the CNAB 240 record; the
        // return file gives the number back with ten places as well.
        t.NossoNumero = "1234567890";
        t.Carteira = "11";
        t.NumeroDocumento = "1001/1";
        t.Instrucoes.Add("NAO ACEITAR");
        t.Instrucoes.Add("CHEQUE");
    });
    adicionar(run, titulo_tres, [](TgbTitulo& t) {
        t.Carteira = "1";
        t.NumeroDocumento = "3";
        t.Instrucoes.Add("PROTESTAR");
        t.Instrucoes.Add("NAO RECEBER APOS VENCIMENTO");
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob104_400.rem")));
    const TStringList l = linhas();
    ASSERT_EQ(l.Count(), 4);
    // The instructions are joined with two blanks and fitted to thirty places. In the next line
    // PROTESTAR and the blanks take eleven, so the second text is cut after nineteen, in the
    // middle of VENCIMENTO.
    EXPECT_EQ(Copy(l[1], 77, 30), "NAO ACEITAR  CHEQUE           ");
    EXPECT_EQ(Copy(l[2], 77, 30), "PROTESTAR  NAO RECEBER APOS VE");

    // The second title is made foreign after a good file was written, so that file is removed
    // first; otherwise the check that none exists would find the old one.
    run.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("1");
    fs::remove(run.NomeArquivo);
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), "Titulo não pertence ao banco 104 - Caixa Econ. Federal");
    EXPECT_FALSE(fs::exists(run.NomeArquivo));
    run.Titulos.Clear();
    TStringList vazia;
    // The CNAB 400 writer is called directly and has its own check for an empty run.
    EXPECT_EQ(mensagem([&] { TgbBanco104::GerarRemessaCNAB400(run, vazia); }),
              "Não há títulos para gerar remessa");
}

// ---- returns ----

TEST_F(Bank104, Cnab240StandardReturn)
{
    run.NomeArquivo = dados("cob104_240.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    // A T that no U follows is a title without payment; a W adds a title of its own.
    ASSERT_EQ(run.Titulos.Count(), 7);
    // The cedent comes from the header records and must be repeated on every title, including the
    // one made from a W, which has no payment data of its own.
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        const TgbCedente& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "104");
        EXPECT_EQ(c.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(c.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(c.CodigoCedente, "123456");  // the header's 33-52 held zeros only
        EXPECT_EQ(c.DigitoCodigoCedente, "0");
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "01234");
        EXPECT_EQ(c.ContaBancaria.DigitoAgencia, "5");
        EXPECT_EQ(c.ContaBancaria.NumeroConta, "");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "0");
        EXPECT_EQ(c.Nome, "COMERCIO ACAO LTDA");
    }

    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.OcorrenciaOriginal, "06");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-Liquidação");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.MotivoRejeicaoComando, "");
    EXPECT_EQ(a.NossoNumero, "12345678901");
    EXPECT_EQ(a.SeuNumero, PreencherCampo("1001", 18, true, ' '));
    EXPECT_EQ(a.DataVencimento, EncodeDate(2026, 4, 10));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    // Kept as the fifteen places of the field, zeros in front, unlike the cedent's number, which
    // comes back with its fourteen digits.
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "000012345678909");
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrasDespesas, centavos(125));
    EXPECT_EQ(a.ValorOutrosCreditos, Currency());  // blank
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 4, 11));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 4, 12));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "03-Entrada Regeitada");
    // A refused title gets the code together with its text in this field, and the description
    // field stays empty. That differs from bank 041, where the text is in the description.
    EXPECT_EQ(b.MotivoRejeicaoComando, "48 - CEP invalido");
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(b.Sacado.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(b.ValorDesconto, centavos(1000));
    EXPECT_EQ(b.ValorOutrosCreditos, centavos(45));
    EXPECT_EQ(b.DataCredito, 0);

    // Confirmed: no rejection text, none of the title before.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(c.MotivoRejeicaoComando, "");
    EXPECT_EQ(c.Sacado.TipoInscricao, tiOutro);
    EXPECT_EQ(c.ValorDespesaCobranca, Currency());
    EXPECT_EQ(c.DataCredito, 0);  // blank

    const TgbTitulo& sem_u = run.Titulos[3];
    EXPECT_EQ(sem_u.TipoOcorrencia, toRetornoBaixado);
    EXPECT_EQ(sem_u.NossoNumero, "00000000444");
    // No U belongs to this T, so amounts and dates must have their empty values rather than those
    // read for the title before.
    EXPECT_EQ(sem_u.ValorMoraJuros, Currency());
    EXPECT_EQ(sem_u.DataOcorrencia, 0);
    EXPECT_EQ(sem_u.DataCredito, 0);

    const TgbTitulo& d = run.Titulos[4];
    EXPECT_EQ(d.TipoOcorrencia, toRetornoDebitoTarifas);
    // The title after the lone T: its date must come from its own U, which shows that the pairing
    // is back in step.
    EXPECT_EQ(d.NossoNumero, "00000000555");
    EXPECT_EQ(d.DataOcorrencia, EncodeDate(2026, 4, 15));

    // W: the remittance was processed; a title of its own, nothing of the title before.
    const TgbTitulo& w = run.Titulos[5];
    EXPECT_EQ(w.OcorrenciaOriginal, "01");
    EXPECT_EQ(w.DescricaoOcorrenciaOriginal, "01-Remessa Processada");
    EXPECT_EQ(w.TipoOcorrencia, toRemessaProcessada);
    EXPECT_EQ(w.NossoNumero, "");
    EXPECT_EQ(w.DataOcorrencia, 0);

    const TgbTitulo& f = run.Titulos[6];
    // A code without an entry keeps its number in front of the general text and is typed as
    // another occurrence, so the title is not dropped.
    EXPECT_EQ(f.DescricaoOcorrenciaOriginal, "99- Ocorrencia não tratada");
    EXPECT_EQ(f.TipoOcorrencia, toRetornoOutrasOcorrencias);

    // A second U after one T is taken for a damaged file, not for a second title.
    TStringList l = carregar("cob104_240.ret");
    // A copy, not a reference, because inserting into the list may move the lines it holds.
    const std::string u = l[10];
    l.Insert(11, u);
    // Asks just for some failure; the wording of the message is left open here.
    EXPECT_NE(mensagem([&] { TgbBanco104::LerRetornoCNAB240(run, l); }), "");
}

TEST_F(Bank104, Cnab240SigcbReturn)
{
    run.NomeArquivo = dados("cob104_240sigcb.ret");
    // Picks the reader for the return. Records do not tell the two variants apart, so this setting
    // has to be made before reading.
    run.CobrancaCaixa = "SIGCB";
    ASSERT_TRUE(run.LerRetorno());
    ASSERT_EQ(run.Titulos.Count(), 6);
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        const TgbCedente& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.CodigoCedente, "123456");
        EXPECT_EQ(c.DigitoCodigoCedente, "0");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "");  // left as it was
    }
    // Seventeen digits for the number and eleven places for SeuNumero, at other positions than in
    // the standard layout. The reason is a text where the occurrence has a table, and otherwise
    // the bare code, as with 01 and XX.
    const struct {
        const char* nosso;
        const char* seu;
        TTipoOcorrencia tipo;
        const char* ocorrencia;
        const char* motivo;
    } casos[] = {
        {"14000000000000022", "NF1002     ", toRetornoRegistroConfirmado, "02-Entrada Confirmada",
         "AK - Número da Parcela Invalida ou Fora de Sequencia "},
        {"14000000000000023", "NF1003     ", toRetornoLiquidado, "06-Liquidação", "01"},
        {"14000000000000024", "NF1004     ", toRetornoOutrasOcorrencias, "17- Ocorrencia não tratada", "XX"},
        {"14000000000000025", "NF1005     ", toRetornoRegistroRecusado, "03-Entrada Rejeitada",
         "49 - CEP sem praca de cobranca (nao localizado)"},
        // W: a confirmed remittance with its reason at 29-30, a title of its own.
        {"", "", toRetornoRegistroConfirmado, "02-Entrada Confirmada",
         "VI - Data Inicial Inválida  "},
        {"14000000000000026", "NF1006     ", toRetornoRegistroRecusado, "30-Alteração de Dados Rejeitada",
         "00 - Outros motivos"},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.NossoNumero, casos[i].nosso);
        EXPECT_EQ(t.SeuNumero, casos[i].seu);
        EXPECT_EQ(t.TipoOcorrencia, casos[i].tipo);
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, casos[i].ocorrencia);
        EXPECT_EQ(t.MotivoRejeicaoComando, casos[i].motivo);
    }

    // The case of the run's setting counts: the standard reader reads the same file.
    run.CobrancaCaixa = "sigcb";
    ASSERT_TRUE(run.LerRetorno());
    // The same record read with the standard positions: no error is raised, but the number is the
    // tail of 14000000000000022 with a blank after it. A wrong setting is therefore seen in the
    // values alone.
    EXPECT_EQ(run.Titulos[0].NossoNumero, "0000000022 ");
    EXPECT_EQ(run.Titulos[0].MotivoRejeicaoComando, "");
    EXPECT_EQ(run.Titulos[0].Cedente.ContaBancaria.DigitoConta, "0");
}

TEST_F(Bank104, Cnab240ReturnCodeTables)
{
    // In these built records the first number of a pair is the position, counted from 1: 8 holds
    // the record type, 0 for a header, and 143 the 2 that marks a return.
    const std::string header = linha(240, {{1, "104"}, {8, "0"}, {18, "2"}, {143, "2"}});
    const std::string lote = linha(240, {{1, "104"}, {8, "1"}, {9, "T01"}});
    // A U without amounts or dates closes the T, so the title is complete while the code texts
    // stay the sole point of interest.
    const std::string u = linha(240, {{8, "3"}, {14, "U"}});
    const std::string trailers[] = {linha(240, {{1, "104"}, {8, "5"}}), linha(240, {{1, "104"}, {8, "9"}})};
    const struct {
        bool sigcb;
        const char* ocorrencia;
        // Placed at 214 of the T. The standard reader gives a text for refusals such as 03, 26 and
        // 30 and nothing for the others; the SIGCB reader hands the bare code on where it has no
        // table, as for 14 and 26.
        const char* motivo;
        const char* descricao;
        const char* texto_motivo;
    } casos[] = {
        {false, "12", "01", "12-Conf. Receb. Instr. de Abtimento", ""},
        {false, "14", "01", "14-Conf. Receb. Instrução de Vencimento", ""},
        {false, "17", "01", "17-Liquidação Após Baixa ou Liquidação Título Não Registrado", ""},
        {false, "24", "01", "24- Retirada de Cartório e Manutenção em Carteira", ""},
        {false, "26", "99", "26-Instrução Rejeitada", "99 - Codigo de DDD Inválido"},
        {false, "30", "AB", "30-Alteração de Dados Rejeitada", "AB - Outros motivos"},
        {false, "03", "00", "03-Entrada Regeitada", "00 - Outros motivos"},
        {true, "14", "01", "14-Conf. Receb. Instrução de Alteração Vencimento", "01"},
        {true, "43", "01", "43- Ocorrencia não tratada", "01"},
        {true, "44", "01", "44-Estorno de Protesto/Sustação", "01"},
        {true, "02", "WE", "02-Entrada Confirmada", "WE - Valor Premios de Seguro Inválido"},
        {true, "02", "AG", "02-Entrada Confirmada", "AG  Título já está Vencido / Vencendo "},
        {true, "02", "XJ", "02-Entrada Confirmada", "XJ - Outros motivos"},
        {true, "03", "  ", "03-Entrada Rejeitada", "   - Outros motivos"},
        {true, "26", "AK", "26-Instrução Rejeitada", "AK"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ocorrencia) + "/" + c.motivo + (c.sigcb ? " SIGCB" : ""));
        TStringList l;
        for (const auto& s : {header, lote,
                              linha(240, {{8, "3"}, {14, "T"}, {16, c.ocorrencia}, {133, "1"}, {214, c.motivo}}),
                              u, trailers[0], trailers[1]})
            l.Add(s);
        TgbCobranca r;
        // The readers are called directly, since the choice through CobrancaCaixa would repeat the
        // reading on failure and hide which of them answered.
        ASSERT_TRUE(c.sigcb ? TgbBanco104::LerRetornoCNAB240SIGCB(r, l) : TgbBanco104::LerRetornoCNAB240(r, l));
        ASSERT_EQ(r.Titulos.Count(), 1);
        EXPECT_EQ(r.Titulos[0].DescricaoOcorrenciaOriginal, c.descricao);
        EXPECT_EQ(r.Titulos[0].MotivoRejeicaoComando, c.texto_motivo);
    }
}

TEST_F(Bank104, Cnab240ReturnChecksAndHeaders)
{
    run.NomeArquivo = "retorno.ret";
    const std::string header = linha(240, {{1, "104"}, {8, "0"}, {18, "2"}, {143, "2"}});
    // The file number is read at 184 and the date at 192, as day, month and year, so the reader
    // should give 3 and 10 March 2026.
    const std::string lote = linha(240, {{1, "104"}, {8, "1"}, {9, "T01"}, {184, "00000003"}, {192, "10032026"}});
    const std::string trailer_lote = linha(240, {{1, "104"}, {8, "5"}});
    const std::string trailer = linha(240, {{1, "104"}, {8, "9"}});
    auto ler = [&](const std::string& h, const std::string& l, bool sigcb = false) {
        // A leftover title is added before each read, so a count of 0 afterwards shows that the
        // list is emptied even when the read fails.
        run.Titulos.Add(TgbTitulo());
        TStringList r;
        for (const auto& s : {h, l, trailer_lote, trailer}) r.Add(s);
        return mensagem([&] {
            sigcb ? TgbBanco104::LerRetornoCNAB240SIGCB(run, r) : TgbBanco104::LerRetornoCNAB240(run, r);
        });
    };
    // Each bad header is also wrong for the checks that follow, which fixes their order: with 143,
    // bank and type all wrong the layout is reported, then the bank, then the record type.
    const struct {
        std::string header, lote;
        const char* erro;
        // A wrong length leaves laOutro, because the layout is not known yet; the later failures
        // come after it was set to laCNAB240.
        TLayoutArquivo layout;
    } casos[] = {
        {header.substr(0, 239), lote, "Tamanho de registro diferente de 240 bytes. Tamanho = 239 bytes", laOutro},
        {linha(240, {{1, "001"}, {8, "1"}, {143, "1"}}), lote,
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240", laCNAB240},
        {linha(240, {{1, "001"}, {8, "1"}, {143, "2"}}), lote,
         "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal", laCNAB240},
        {linha(240, {{1, "104"}, {8, "1"}, {143, "2"}}), lote,
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240",
         laCNAB240},
        {header, linha(240, {{1, "104"}, {8, "1"}, {9, "T02"}}), "Este não é um lote de retorno de cobrança",
         laCNAB240},
    };
    for (const auto& c : casos) {
        for (bool sigcb : {false, true}) {
            SCOPED_TRACE(std::string(c.erro) + (sigcb ? " SIGCB" : ""));
            EXPECT_EQ(ler(c.header, c.lote, sigcb), c.erro);
            EXPECT_EQ(run.LayoutArquivo, c.layout);
            EXPECT_EQ(run.Titulos.Count(), 0);
        }
    }

    // Four lines pass the checks and give no title.
    EXPECT_EQ(ler(header, lote), "");
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(run.NumeroArquivo, 3);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    // The batch header has blanks at 184 and 192. The run still holds 3 and the date from the read
    // above, so the zeros show that blanks overwrite them.
    EXPECT_EQ(ler(header, linha(240, {{1, "104"}, {8, "1"}, {9, "T01"}})), "");
    EXPECT_EQ(run.NumeroArquivo, 0);
    EXPECT_EQ(run.DataArquivo, 0);
    // One line fewer than the two headers and two trailers; this counts as an empty return, not as
    // a damaged one.
    TStringList tres;
    for (const auto& s : {header, lote, trailer}) tres.Add(s);
    EXPECT_EQ(mensagem([&] { TgbBanco104::LerRetornoCNAB240(run, tres); }),
              "O retorno está vazio. Não há dados para processar");

    // The cedent code: the twenty characters of 33-52, unless they hold no digit but zeros.
    const struct {
        const char* campo;
        bool sigcb;
        const char* codigo;
    } codigos[] = {
        {"00000000000000012345", false, "00000000000000012345"},
        {"00000000000000000000", false, "654321"},
        {"                    ", false, "654321"},
        {"00000000000000012345", true, "654321"},
    };
    for (const auto& c : codigos) {
        SCOPED_TRACE(c.campo);
        TStringList r;
        for (const auto& s : {linha(240, {{1, "104"}, {8, "0"}, {18, "2"}, {33, c.campo}, {59, "654321"}, {143, "2"}}),
                              lote, linha(240, {{8, "3"}, {14, "W"}, {16, "02"}}), trailer_lote, trailer})
            r.Add(s);
        // The single W in the batch is enough to produce a title to look at, since a cedent is
        // seen just through its titles.
        ASSERT_TRUE(c.sigcb ? TgbBanco104::LerRetornoCNAB240SIGCB(run, r) : TgbBanco104::LerRetornoCNAB240(run, r));
        ASSERT_EQ(run.Titulos.Count(), 1);
        EXPECT_EQ(run.Titulos[0].Cedente.CodigoCedente, c.codigo);
    }
}

TEST_F(Bank104, ReturnIsRoutedByLengthAndVariantWithOneRetry)
{
    EXPECT_EQ(mensagem([&] { TgbBanco104::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    TStringList l;
    l.Add(std::string(444, '0'));
    l.Add(std::string(444, '0'));
    l.Add(std::string(444, '0'));
    // A leftover title, to show that the list is emptied even when no reader accepts the length.
    run.Titulos.Add(TgbTitulo());
    EXPECT_EQ(mensagem([&] { TgbBanco104::LerRetorno(run, l); }), "Tamanho de registro inválido: 444");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    EXPECT_EQ(run.Titulos.Count(), 0);

    // The SIGCB reader fails on the second group: the outcome is the standard reader's run.
    TStringList ruim = carregar("cob104_240sigcb.ret");
    // The x inside the amount at 82 cannot be converted, while the titles before this line are
    // still readable.
    ruim[4] = linha(240, {{8, "3"}, {9, "00003"}, {14, "T"}, {16, "06"}, {82, "00000000000x200"}});
    run.CobrancaCaixa = "SIGCB";
    // The retry with the standard reader stops at a damaged line too, so there is a message in the
    // end, and it belongs to that second run.
    const std::string erro = mensagem([&] { TgbBanco104::LerRetorno(run, ruim); });
    EXPECT_NE(erro, "");
    // One title, not two: what the SIGCB reader had collected before failing is thrown away before
    // the retry starts.
    ASSERT_EQ(run.Titulos.Count(), 1);
    EXPECT_EQ(run.Titulos[0].NossoNumero, "0000000022 ");  // read where the standard layout has it
    EXPECT_EQ(run.Titulos[0].MotivoRejeicaoComando, "");
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
}

// A W between a T and its U, as the bank may send it (the lines swapped, their numbers kept), is
// a title of its own: the T stays open for its U, so both readers give the titles, values and
// order of the file as written, and no U reads onto a copy of the W's title.
TEST_F(Bank104, Cnab240WBetweenATAndItsUIsATitleOfItsOwn)
{
    const struct {
        const char* arquivo;
        // A pointer to the reader itself, so no choice by setting and no retry can cover up a
        // failure.
        bool (*ler)(TgbCobranca&, const TStringList&);
        int w;  // the W's line, swapped with the T after it
        const char* nosso;
    } casos[] = {
        {"cob104_240.ret", &TgbBanco104::LerRetornoCNAB240, 13, "00000000666"},
        {"cob104_240sigcb.ret", &TgbBanco104::LerRetornoCNAB240SIGCB, 11, "14000000000000026"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const TStringList escrito = carregar(c.arquivo);
        ASSERT_TRUE(c.ler(run, escrito));
        // The plain fields are copied out of the titles because the second read uses the same run
        // and replaces its list. Storing a title in this vector keeps just that base part, which
        // is what the comparison below needs.
        std::vector<gb_titulo_fields> esperados;
        for (int i = 0; i < run.Titulos.Count(); ++i) esperados.push_back(run.Titulos[i]);

        TStringList l = escrito;
        // The number in the table counts lines from 1, so the W is at w - 1 and the T right after
        // it is at index w.
        std::string& w = l[c.w - 1];
        std::string& t = l[c.w];
        ASSERT_EQ(w.substr(13, 1), "W");
        ASSERT_EQ(t.substr(13, 1), "T");
        // The contents change places, not the references: from here on w names the line that now
        // holds the T, and t the one with the W.
        std::swap(w, t);
        // Positions 9-13 hold the sequence number. It is exchanged back so the numbers still rise
        // from line to line; otherwise the reader could stop at the numbering and the case would
        // test something else.
        const std::string numero = w.substr(8, 5);
        w.replace(8, 5, t.substr(8, 5));
        t.replace(8, 5, numero);
        ASSERT_TRUE(c.ler(run, l));
        ASSERT_EQ(run.Titulos.Count(), static_cast<int>(esperados.size()));
        for (int i = 0; i < run.Titulos.Count(); ++i)
            EXPECT_TRUE(static_cast<const gb_titulo_fields&>(run.Titulos[i]) == esperados[static_cast<std::size_t>(i)])
                << "title " << i;
        // The T came before the W in the changed list and is still the last title: a W is added at
        // once, while the T waits for its U.
        const TgbTitulo& aberto = run.Titulos[run.Titulos.Count() - 1];
        EXPECT_EQ(aberto.NossoNumero, c.nosso);
        EXPECT_EQ(aberto.ValorDocumento, centavos(150000));
        EXPECT_EQ(aberto.ValorMoraJuros, centavos(75));
        const TgbTitulo& sozinho = run.Titulos[run.Titulos.Count() - 2];
        EXPECT_EQ(sozinho.NossoNumero, "");
        // The W's title must be empty of amounts. If the U were read onto it, the value and
        // interest checked above would be missing from the T's title.
        EXPECT_EQ(sozinho.ValorDocumento, Currency());
    }
}

// A record that lost its tail is refused through the host, naming the line, never padded and
// read with its amounts zeroed; the list is left empty.
TEST_F(Bank104, Cnab240RecordThatLostBytesIsRefused)
{
    const struct {
        const char* arquivo;
        const char* caixa;
        // Counted from 1, to match the line number in the message, hence the - 1 where the list is
        // used.
        int linha;
        std::size_t bytes;
        const char* erro;
    } casos[] = {
        {"cob104_240sigcb.ret", "SIGCB", 7, 62, "Linha 7 do retorno: o registro tem 62 posições, menos que as 240 do layout"},
        {"cob104_240.ret", "", 15, 100, "Linha 15 do retorno: o registro tem 100 posições, menos que as 240 do layout"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        TStringList l = carregar(c.arquivo);
        // Cuts the record to the given number of bytes and leaves the other lines whole, so the
        // damage can be tied to a single line.
        l[c.linha - 1].resize(c.bytes);
        // The damaged copy goes into the test's own folder under the same file name. It has to be
        // a real file because the length check under test is reached through run.LerRetorno().
        run.NomeArquivo = pasta / c.arquivo;
        l.SaveToFile(run.NomeArquivo);
        // The second case sets an empty text, which also takes back the SIGCB left by the first,
        // as the run is shared.
        run.CobrancaCaixa = c.caixa;
        run.Titulos.Add(TgbTitulo());
        EXPECT_EQ(mensagem([&] { run.LerRetorno(); }), c.erro);
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

// ---- CNAB 400 return ----

TEST_F(Bank104, Cnab400Return)
{
    run.NomeArquivo = dados("cob104_400.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    ASSERT_EQ(run.Titulos.Count(), 4);
    // The four details carry the same amounts and cedent; what differs between them is in the
    // table below.
    for (int i = 0; i < run.Titulos.Count(); ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "104");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "00067890");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "1");
        // The whole field of 25 places is kept, filled with blanks, so a search by document number
        // must allow for them.
        EXPECT_EQ(t.NumeroDocumento, PreencherCampo("NF 1001", 25, true, ' '));
        EXPECT_EQ(t.Carteira, "11");
        EXPECT_EQ(t.ValorDocumento, centavos(150000));
        EXPECT_EQ(t.ValorDespesaCobranca, centavos(250));
        EXPECT_EQ(t.ValorIOF, centavos(38));
        EXPECT_EQ(t.ValorAbatimento, Currency());
        EXPECT_EQ(t.ValorDesconto, centavos(1000));
        EXPECT_EQ(t.ValorMoraJuros, centavos(75));
        EXPECT_EQ(t.ValorOutrosCreditos, centavos(100));
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, "");
    }
    const struct {
        const char* nosso;
        const char* ocorrencia;
        TTipoOcorrencia tipo;
        // 0 stands for a credit date that the record does not give. The occurrence dates again
        // cover both sides of the century change, 70 as 1970 and 69 as 2069.
        TDateTime data, credito;
        // A known reason loses its leading zero, 12 for 012, while an unknown one keeps the three
        // places as read, 030, before the general text.
        const char* motivo;
    } casos[] = {
        {"1234567890", "21", toRetornoLiquidado, EncodeDate(1970, 5, 15), EncodeDate(1970, 5, 16), ""},
        {"0000000333", "99", toRetornoRegistroRecusado, EncodeDate(2069, 5, 15), 0, "12 - Movimento  Duplicado"},
        // Confirmed: no reason, none of the title before.
        {"0000000444", "01", toRetornoRegistroConfirmado, EncodeDate(2026, 4, 1), 0, ""},
        {"0000000555", "99", toRetornoRegistroRecusado, EncodeDate(2026, 4, 2), EncodeDate(2026, 4, 3),
         "030 - Outros motivos"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.NossoNumero, casos[i].nosso);
        EXPECT_EQ(t.OcorrenciaOriginal, casos[i].ocorrencia);
        EXPECT_EQ(t.TipoOcorrencia, casos[i].tipo);
        EXPECT_EQ(t.DataOcorrencia, casos[i].data);
        EXPECT_EQ(t.DataCredito, casos[i].credito);
        EXPECT_EQ(t.MotivoRejeicaoComando, casos[i].motivo);
    }

    // A record "7" between the details is passed over; the numbers and the trailer still count.
    TStringList l = carregar("cob104_400.ret");
    // The expected numbers are taken from the good read, before the run is used again, without
    // index 1: that is the detail in l[2], as the header takes l[0].
    std::vector<std::string> nossos;
    for (int i = 0; i < run.Titulos.Count(); ++i)
        if (i != 1) nossos.push_back(run.Titulos[i].NossoNumero);
    l[2].replace(0, 1, "7");
    ASSERT_EQ(mensagem([&] { TgbBanco104::LerRetorno(run, l); }), "");
    ASSERT_EQ(run.Titulos.Count(), static_cast<int>(nossos.size()));
    for (int i = 0; i < run.Titulos.Count(); ++i) EXPECT_EQ(run.Titulos[i].NossoNumero, nossos[static_cast<std::size_t>(i)]);
    l[3].replace(0, 1, "8");
    EXPECT_EQ(mensagem([&] { TgbBanco104::LerRetorno(run, l); }),
              "Linha 4 do retorno: registro tipo 8 onde o layout lê registros tipo 1");
    TStringList sem_trailer = carregar("cob104_400.ret");
    sem_trailer[1].replace(0, 1, "7");
    sem_trailer.Delete(sem_trailer.Count() - 1);
    // rfind with position 0 tests whether the text starts this way; the rest of the message is
    // left open. Without the trailer the read must fail even though a passed-over record stands
    // among the details.
    EXPECT_EQ(mensagem([&] { TgbBanco104::LerRetorno(run, sem_trailer); }).rfind("Linha ", 0), 0u);
    EXPECT_EQ(run.Titulos.Count(), 0);
    TStringList repetida = carregar("cob104_400.ret");
    repetida[2].replace(0, 1, "7");
    // The same line twice gives the same sequence number twice. The copy is a type 7, so this
    // shows that records which are passed over are still checked for their numbering.
    repetida.Insert(2, repetida[2]);
    EXPECT_EQ(mensagem([&] { TgbBanco104::LerRetorno(run, repetida); }).rfind("Linha 4 do retorno: número sequencial", 0), 0u);
}

TEST_F(Bank104, Cnab400ReturnChecksAndCodes)
{
    run.NomeArquivo = "retorno.ret";
    const std::string header =
        linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "104"}, {95, "000000"}, {390, "00000"}});
    const std::string trailer = linha(400, {{1, "9"}});
    // The smallest useful detail: the reason in three digits at 80, the occurrence at 109 and the
    // date 010426 at 111. Amounts are left blank and must not stop the reader.
    auto detalhe = [](const char* ocorrencia, const char* motivo) {
        return linha(400, {{1, "1"}, {2, "02"}, {80, motivo}, {109, ocorrencia}, {111, "010426"}});
    };
    auto ler = [&](std::initializer_list<std::string> linhas) {
        TStringList l;
        for (const auto& s : linhas) l.Add(s);
        // Added before each read, so that the counts below show the list being emptied on success
        // as well as on failure.
        run.Titulos.Add(TgbTitulo());
        return mensagem([&] { TgbBanco104::LerRetornoCNAB400(run, l); });
    };
    const std::string d = detalhe("02", "000");
    EXPECT_EQ(ler({linha(400, {{1, "02RETORNO04EMPRESTIMO"}, {77, "104"}}), d, trailer}),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(ler({linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "001"}}), d, trailer}),
              "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal");
    EXPECT_EQ(ler({header.substr(0, 399), d, trailer}),
              "Tamanho de registro diferente de 400 bytes. Tamanho = 399 bytes");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    // Header and trailer alone count as an empty return here, so at least three lines are needed.
    EXPECT_EQ(ler({header, trailer}), "O retorno está vazio. Não há dados para processar");
    EXPECT_EQ(run.Titulos.Count(), 0);

    // Zeros are no date and no number.
    EXPECT_EQ(ler({header, d, trailer}), "");
    EXPECT_EQ(run.DataArquivo, 0);
    EXPECT_EQ(run.NumeroArquivo, 0);
    ASSERT_EQ(run.Titulos.Count(), 1);
    // 02 means a write-off in this layout, while in CNAB 240 it is a confirmed entry: the two code
    // tables must not be shared.
    EXPECT_EQ(run.Titulos[0].TipoOcorrencia, toRetornoBaixado);

    // A reason is turned into text for occurrence 99 alone; the others carry 001 and must still
    // give an empty text. 045 has an entry and prints as 45, while 046 has none and keeps its
    // zero.
    const struct {
        const char* ocorrencia;
        const char* motivo;
        TTipoOcorrencia tipo;
        const char* texto;
    } casos[] = {
        {"99", "045", toRetornoRegistroRecusado, "45 - Data de Vencimento com prazo mais de 1 ano"},
        {"99", "046", toRetornoRegistroRecusado, "046 - Outros motivos"},
        {"99", "082", toRetornoRegistroRecusado, "82 - CGC/CPF  do  Sacado  Inválido  (Dígito  não  Confere)"},
        {"07", "001", toRetornoDadosAlterados, ""},
        {"29", "001", toRetornoProtestoOuSustacaoEstornado, ""},
        {"33", "001", toRetornoBaixaOuLiquidacaoEstornada, ""},
        {"13", "001", toRetornoOutrasOcorrencias, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ocorrencia) + "/" + c.motivo);
        EXPECT_EQ(ler({header, detalhe(c.ocorrencia, c.motivo), trailer}), "");
        ASSERT_EQ(run.Titulos.Count(), 1);
        EXPECT_EQ(run.Titulos[0].TipoOcorrencia, c.tipo);
        EXPECT_EQ(run.Titulos[0].MotivoRejeicaoComando, c.texto);
    }
    // The reason is read as a number, so a letter in it makes the whole read fail instead of
    // giving the general text.
    EXPECT_NE(ler({header, detalhe("99", "0A1"), trailer}), "");  // a reason that is no number
}

// The custody files of banks 237, 409, 104, 756 and 041, compared byte for byte with the files in
// data/, their refusals, bank 237's 160-position return read back into cheques and bank 041's
// refused returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cheques/custody/gbConvCheque.h"
#include "cheques/custody/gbConvCheque041.h"
#include "cheques/custody/gbConvCheque237.h"
#include "cheques/custody/gbConvCheque409.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/dialogs.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/cheques/custody_test.h"

using testing::StrEq;
using testing::ThrowsMessage;
using namespace custody_test;

namespace {

// Cheques are queued in run with cheque(), which fills one from a builder, applies the bank and
// the fixture's cedente change, and then the case's own change. gerar() sends the queue through
// the host and hands back the saved bytes to compare with a data file, while recusa() expects the
// whole run to fail and leave no file. Some cases call a bank's writer or reader directly, to see
// its lines or reach a check the host would not. The queue, layout and file name live in run for
// the whole test, so a case that needs a fresh start must clear or set them itself.
class CustodyOutros : public corrida {
protected:
    // These banks' files take the cedente's code as a number.
    CustodyOutros()
    {
        // Runs after the builder has set "CUST01" and before the case's own change, so a single
        // case can still put another code in place, as bank 041's does.
        cedente_do_caso = [](TgbCedente& e) { e.CodigoCedente = "4567"; };
    }

    // The writer fails with that text.
    static void falha(const std::function<void()>& f, const std::string& texto)
    {
        // StrEq compares the whole message, so a changed accent, space or full stop fails the
        // test.
        EXPECT_THAT(f, ThrowsMessage<std::runtime_error>(StrEq(texto)));
    }

    // Receives the lines of writers called directly; runs through the host do not touch it.
    TStringList remessa;
};

// Used inside a case's change, after the builder has set its date. Zero is the date type's unset
// value, and each bank treats it in its own way: the day of the run, the file's date or the day
// zero.
void sem_deposito(TgbCheque& c)
{
    c.DtaDepositoCheque = 0;
}

}  // namespace

// ---- bank 237 ----

TEST_F(CustodyOutros, Bank237Writes250PositionsWithTheBandsTenDigitAccount)
{
    run.LayoutArquivo = laCNAB250;
    cheque("237", cheque_um);        // a custody deposit date, the ten-digit account group
    cheque("237", cheque_a_vista);   // at sight: the day of the run, not its deposit date
    // The change runs last, so these values replace the ones cheque_um set.
    cheque("237", cheque_um, [](TgbCheque& c) {
        sem_deposito(c);  // no deposit date: the day of the run
        c.ValorCheque = centavos(10);
        c.Bordero = 12;
        c.SeuNumero = "CH 0005";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust237.rem")));

    // The same cheques again, straight from the writer, so that single lines can be inspected.
    // Three cheques give five lines: one before them and one after.
    TStringList l;
    ASSERT_TRUE(TgbConvCheque237::GerarDeposito(run, l));
    ASSERT_EQ(l.Count(), 5);
    // The band's last group is 712345678903. Without its first digit 7 and its last digit 3 it
    // leaves the account 1234567890, zero-filled to 12 positions. Copy counts from 1, so this is
    // positions 13-24 of the first cheque's line.
    EXPECT_EQ(Copy(l[1], 13, 12), "001234567890");
    // The last line carries the number of cheques, 3, in nine positions.
    EXPECT_EQ(Copy(l[4], 18, 9), "000000003");

    // A line 1 has 29 digits: no band to cut.
    run.Cheques.Clear();
    cheque("237", cheque_linha1);
    recusa("Erro na leitura.");
    run.Cheques.Clear();
    // 10000000 is the first value of eight digits, one above the limit. The writer must refuse it,
    // since a wider number would push every later field of the line out of place.
    cheque("237", cheque_um, [](TgbCheque& c) { c.Bordero = 10000000; });
    recusa("O número 10000000 não cabe no campo de 7 posições do arquivo (limite 9999999)");
}

TEST_F(CustodyOutros, Bank237Writes120PositionsWithTheHeaderLast)
{
    run.LayoutArquivo = laCNAB120;
    cheque("237", cheque_um);
    cheque("237", cheque_linha1);    // "?" at 61 and its line 1 spread over 18-47
    cheque("237", cheque_a_vista);   // at sight, its deposit date written all the same
    // The same builder without a deposit date, and with 5.00 as the amount.
    cheque("237", cheque_um, [](TgbCheque& c) {
        sem_deposito(c);
        c.ValorCheque = centavos(500);
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust237_120.rem")));
}

TEST_F(CustodyOutros, Bank237Writes46PositionsUnderANameOfTheAccountDigits)
{
    // Must exist before the run: it takes the message about the renamed file, which is checked
    // below.
    runtime::scripted_dialogs dialogos;
    run.LayoutArquivo = laCNAB046;
    run.NumeroArquivo = 42;
    // Builds a change that sets only the account. It keeps the bare pointer, which is fine for the
    // literals passed here but would dangle with the text of a temporary string.
    const auto conta = [](const char* numero) {
        return [numero](TgbCheque& c) { c.Cedente.ContaBancaria.NumeroConta = numero; };
    };
    cheque("237", cheque_um, conta("98-7"));
    cheque("237", cheque_linha1, conta("98-7"));  // its 29 digits behind one zero
    // gerar() reads run.NomeArquivo after the run, so it opens the renamed file and not the one
    // chosen in the fixture.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust237_046.rem")));
    // The digits of "98-7" are 987, zero-filled to seven places; the extension is file number 42
    // in three places.
    EXPECT_EQ(run.NomeArquivo, pasta / "0000987.042");
    const auto pedidos = dialogos.requests();
    // ASSERT rather than EXPECT, because the next check indexes the first request.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].text,
              "Houve alteração no nome do arquivo para atender ao Layout especificado.\r\n"
              "Nome Escolhido : custodia.rem\r\nNome Alterado : 0000987.042");

    // A name built from the account never leaves the folder chosen.
    run.Cheques.Clear();
    // Only the digit of "../5" is kept, giving 0000005, so neither the dots nor the slash reach
    // the path.
    cheque("237", cheque_um, conta("../5"));
    run.NomeArquivo = pasta / "outro.rem";
    EXPECT_TRUE(run.GerarDepCheque());
    EXPECT_EQ(run.NomeArquivo, pasta / "0000005.042");
    EXPECT_TRUE(std::filesystem::exists(run.NomeArquivo));

    // 1000 needs a fourth digit in the three-place extension. The cheque queued above is still
    // there, so it is the number and not an empty list that is refused.
    run.NumeroArquivo = 1000;
    recusa("O número 1000 não cabe no campo de 3 posições do arquivo (limite 999)");
}

TEST_F(CustodyOutros, EveryWriterRefusesAnEmptyList)
{
    using escritor = bool (*)(TgbCobranca&, TStringList&);
    // Each writer is called directly, because each has to make this check on its own, whichever
    // way it is reached.
    for (escritor w : {&TgbConvCheque237::GerarDepositoCNAB250, &TgbConvCheque237::GerarDepositoCNAB120,
                       &TgbConvCheque237::GerarDepositoCNAB046, &TgbConvCheque104::GerarDepositoOutro,
                       &TgbConvCheque409::GerarDepositoOutro, &TgbConvCheque104::GerarDepositoCNAB150,
                       &TgbConvCheque756::GerarDeposito756, &TgbConvCheque041::GerarDepositoCNAB160}) {
        // Bank 104's GerarDepositoOutro refuses other layouts with a message of its own; with
        // laOutro that message cannot come in place of the one expected.
        run.LayoutArquivo = laOutro;
        falha([&] { w(run, remessa); }, "Não há cheques para enviar para custodia.");
    }
    EXPECT_EQ(run.NomeArquivo, pasta / "custodia.rem");  // nothing renamed without a cheque

    // With a cheque in the list the run gets past the empty check, and the layout is what fails.
    cheque("237", cheque_um);
    run.LayoutArquivo = laCNAB240;
    recusa("Layout indisponivel para o banco 237");
}

namespace {

// The return of data/cust237.ret with its header changed. Its second cheque's amount is no
// number, which refuses the file: here it is left blank, which reads 0.
TStringList retorno_237(std::initializer_list<std::pair<int, std::string>> header = {})
{
    // Loaded anew on each call, so one case's change never reaches the next. Header positions
    // count from 1, while the direct replace on the third line uses offset 33, which is position
    // 34. Replacements must be as long as what they cover, or the line loses its 160 positions and
    // fails on its length instead.
    TStringList r;
    r.LoadFromFile(dados("cust237.ret"));
    r[2].replace(33, 17, std::string(17, ' '));
    for (const auto& [pos, texto] : header) r[0].replace(pos - 1, texto.size(), texto);
    return r;
}

}  // namespace

TEST_F(CustodyOutros, Bank237ReadsTheReturnOf160Positions)
{
    // "000" at 1-3: the bank comes from the second line.
    run.NomeArquivo = pasta / "cust237.ret";
    // The host reads from disk, so the amount is blanked in a scratch copy and the shared data
    // file stays as it is. The 17 characters are replaced by 17 blanks to keep the record's
    // length.
    std::string bytes = runtime::read_file_bytes(dados("cust237.ret"));
    const auto amount = bytes.find("0000000000000001X");
    // Stops here if the data file no longer holds that amount; replacing at npos would throw.
    ASSERT_NE(amount, std::string::npos);
    bytes.replace(amount, 17, std::string(17, ' '));
    runtime::write_file_bytes(run.NomeArquivo, bytes);
    ASSERT_TRUE(run.LerRetCheques());
    EXPECT_EQ(run.LayoutArquivo, laCNAB160);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 12));
    EXPECT_EQ(run.NumeroArquivo, 1);
    ASSERT_EQ(run.Cheques.Count(), 2);
    const TgbCheque& a = run.Cheques[0];
    EXPECT_EQ(a.TipoMovRetorno, tmRetChequeDepositado);
    EXPECT_EQ(a.FormaLancamento, flCustodiaSimples);
    EXPECT_EQ(a.FormaEntradaCheque, feCMC7);
    EXPECT_EQ(a.CamaraCompensacao, "001");
    EXPECT_EQ(a.CodigoBanco, "237");
    EXPECT_EQ(a.CodigoAgencia, "9876");
    EXPECT_EQ(a.NumeroConta, "12345678");
    EXPECT_EQ(a.NumeroCheque, "000456");
    EXPECT_EQ(a.ValorCheque, centavos(123450));
    EXPECT_EQ(a.Emitente.NumeroCPFCGC, "123456780000195");
    EXPECT_EQ(a.Emitente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.SeuNumero, "CH 0001");
    // The deposit date is not read from the cheque's line: it is worked out from the header's
    // date, 12/03/2026.
    EXPECT_EQ(a.DtaDepositoCheque, EncodeDate(2026, 3, 13));  // a Thursday's file: the Friday
    EXPECT_EQ(a.DtaCapturaCheque, 0);
    EXPECT_EQ(a.Cedente.CodigoCedente, "00004567");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "237");
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "123");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "56789");
    EXPECT_EQ(a.CodOcorrencia1, "");
    const TgbCheque& b = run.Cheques[1];
    EXPECT_EQ(b.ValorCheque, Currency());  // blank: 0
    // The field is kept at its full 15 characters, trailing blanks included: 11 digits and four
    // blanks.
    EXPECT_EQ(b.Emitente.NumeroCPFCGC, "98765432100    ");
    EXPECT_EQ(b.SeuNumero, "CH 0003");

    // The rule is the next day, except that a Friday moves on to the Monday. 13/03/2026 is a
    // Friday and gives the 16th; the 14th gives the 15th, a Sunday, with no further step.
    const struct {
        const char* data;
        TDateTime deposito;
    } dias[] = {
        {"20260313", EncodeDate(2026, 3, 16)},  // Friday: the Monday
        {"20260314", EncodeDate(2026, 3, 15)},  // Saturday: the Sunday, as the bank's rule has it
        {"20260315", EncodeDate(2026, 3, 16)},
    };
    for (const auto& d : dias) {
        SCOPED_TRACE(d.data);
        // The list already holds two cheques from the previous read. Index 1 shows the new date
        // only if the reader empties the list before filling it.
        ASSERT_TRUE(TgbConvCheque237::LerRetDeposito(run, retorno_237({{70, d.data}})));
        EXPECT_EQ(run.Cheques[1].DtaDepositoCheque, d.deposito);
    }

    // Header and a detail without the trailer: a file cut short, refused (it once read as no
    // cheque, the detail taken for the trailer).
    TStringList cortado = retorno_237();
    cortado.Delete(3);
    cortado.Delete(2);
    EXPECT_EQ(mensagem(&TgbConvCheque237::LerRetDeposito, run, cortado),
              "Linha 2 do retorno: o retorno termina sem o trailer (registro tipo 9)");
    EXPECT_EQ(run.Cheques.Count(), 0);
}

TEST_F(CustodyOutros, Bank237RefusesReturnsItCannotRead)
{
    // One of the messages below quotes the file's name, so it is fixed here.
    run.NomeArquivo = "retorno.ret";
    TStringList segunda = retorno_237();
    // The header has "000" as its bank, so the reader looks at positions 56-58 of the second line;
    // 341 there makes it another bank's return.
    segunda[1].replace(55, 3, "341");
    // The first line has 150 positions and the second 160; the length reported is that of the
    // first.
    const TStringList curto = linhas_de({std::string(150, ' '), std::string(160, ' ')});
    const struct {
        const char* nome;
        TStringList linhas;
        const char* texto;
    } falhas[] = {
        {"vazio", TStringList(), "O retorno está vazio. Não há dados para processar"},
        {"150 posições", curto, "Tamanho de registro inválido: 150"},
        {"outro banco", segunda, "Este não é um retorno de cobrança do banco 237 "},
        {"sem header", retorno_237({{8, "1"}}),
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
        {"sem COMPE", retorno_237({{78, "CNAB "}}),
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB160"},
        {"data", retorno_237({{70, "20261332"}}),
         "Linha 1 do retorno, posições 70-77: '20261332' is not a valid date"},
    };
    for (const auto& f : falhas) {
        SCOPED_TRACE(f.nome);
        EXPECT_EQ(mensagem(&TgbConvCheque237::LerRetDeposito, run, f.linhas), f.texto);
        EXPECT_EQ(run.Cheques.Count(), 0);
    }
    // The layout left by the last case in the table, whose lines have 160 positions.
    EXPECT_EQ(run.LayoutArquivo, laCNAB160);
    // Called only for its effect on the layout, so the message is dropped. The layout is set from
    // the length before the refusal, and inside the loop the later cases had already overwritten
    // it.
    mensagem(&TgbConvCheque237::LerRetDeposito, run, curto);
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    // The reader's own test of the length, which the wrapper never lets it reach.
    EXPECT_EQ(mensagem(&TgbConvCheque237::LerRetDepositoCNAB160, run, curto),
              "Tamanho de registro diferente de 160 bytes. Tamanho = 150 bytes");
}

// ---- banks 409 and 104 ----

TEST_F(CustodyOutros, Banks409And104CutTheBandEachItsOwnWay)
{
    run.LayoutArquivo = laOutro;
    for (const char* banco : {"409", "104"}) {
        SCOPED_TRACE(banco);
        run.Cheques.Clear();
        cheque(banco, cheque_um);
        cheque(banco, cheque_a_vista);
        EXPECT_EQ(gerar(), runtime::read_file_bytes(dados(std::string("cust") + banco + ".rem")));

        // A line 1 would shift the rest of its line.
        cheque(banco, cheque_linha1);
        // The two good cheques are still queued: one unreadable cheque refuses the whole file and
        // is not just left out.
        recusa("Erro na leitura.");
    }
    // The two banks differ in where the second group ends. From the typed 0010004561>7, bank 409
    // keeps nine digits before the ">" and moves the tenth, 1, behind it, giving 001000456>17;
    // bank 104 keeps all ten. Both bands stay 34 characters long.
    EXPECT_EQ(Copy(runtime::read_file_bytes(dados("cust409.rem")), 1, 34),
              "<23798765<001000456>1712345678903:");
    EXPECT_EQ(Copy(runtime::read_file_bytes(dados("cust104.rem")), 1, 34),
              "<23798765<0010004561>712345678903:");

    // Bank 104 does write 150 positions, but with another writer; this one must refuse that layout
    // when called directly.
    run.LayoutArquivo = laCNAB150;
    falha([&] { TgbConvCheque104::GerarDepositoOutro(run, remessa); },
          "CNABOutro é o único layout disponível para este banco.");
    run.LayoutArquivo = laCNAB240;
    recusa("Layout indisponivel para o banco 104");
}

TEST_F(CustodyOutros, Bank104Writes150PositionsNumberedFromTheHeader)
{
    run.LayoutArquivo = laCNAB150;
    cheque("104", cheque_um);
    cheque("104", cheque_a_vista);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust104_150.rem")));

    // Added to the two cheques just written, so the refusal comes from this one alone.
    cheque("104", cheque_linha1);
    recusa("Erro na leitura.");
}

// ---- bank 756 ----

TEST_F(CustodyOutros, Bank756WritesTheBandInItsOrder)
{
    // The layout is the fixture's laCNAB240, the one this bank accepts.
    cheque("756", cheque_um);
    cheque("756", cheque_a_vista, [](TgbCheque& c) {
        // Replaces the builder's at-sight form, which this bank refuses, as the loop below shows.
        c.FormaLancamento = flDepChequeAutomatizado;
        sem_deposito(c);  // written as the day zero, 18991230
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust756.rem")));

    for (const auto forma : {flChequeAVista, flCarteiraDescontada, flCarteiraCaucionada,
                             flCarteiraVinculada, flOutros}) {
        SCOPED_TRACE(forma);
        run.Cheques.Clear();
        cheque("756", cheque_linha1, [&](TgbCheque& c) { c.FormaLancamento = forma; });
        recusa("Forma de Lançamento inválida em remessa - CHEQUE: CH 0003 ");
    }
    run.Cheques.Clear();
    // With an accepted form the same cheque gets as far as the band and fails there.
    cheque("756", cheque_linha1, [](TgbCheque& c) { c.FormaLancamento = flCustodiaSimples; });
    recusa("Erro na leitura.");
    // The unreadable cheque is still queued, but the layout is refused before it is looked at.
    run.LayoutArquivo = laOutro;
    recusa("Layout indisponivel para o banco 756");
}

// ---- bank 041 ----

TEST_F(CustodyOutros, Bank041TakesItsTrailerFromTheLastCheque)
{
    run.LayoutArquivo = laCNAB400;  // any layout
    // Runs after the fixture's change and replaces its "4567", so this file carries a code with
    // letters.
    const auto codigo = [](TgbCheque& c) { c.Cedente.CodigoCedente = "AB123456"; };
    cheque("041", cheque_um, codigo);
    cheque("041", cheque_a_vista, [&](TgbCheque& c) {
        codigo(c);
        sem_deposito(c);  // the file's date at 71-78
    });
    // Its agency, account and name differ from those of the first two cheques, so the file's bytes
    // show which cheque the trailer was taken from.
    cheque("041", cheque_linha1, [&](TgbCheque& c) {
        codigo(c);
        auto& conta = c.Cedente.ContaBancaria;
        conta.CodigoAgencia = "4321";
        conta.NumeroConta = "11111";
        conta.DigitoConta = "2";
        c.Cedente.Nome = "Filial Sul Ltda";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust041.rem")));
}

TEST_F(CustodyOutros, Bank041RefusesEveryReturn)
{
    // The layout is set from the length even though the return is refused: 240 positions leave
    // laCNAB240, while 160 count as laOutro here, unlike in bank 237's reader.
    const struct {
        std::string linha;
        const char* texto;
        TLayoutArquivo layout;
    } casos[] = {
        {std::string(240, '0'),
         "BANCO NAO POSSUI INFORMAÇÕES NECESSÁRIA NO RETORNO PARA PROCESSAMENTO NO SISTEMA", laCNAB240},
        {std::string(160, '0'), "Tamanho de registro inválido: 160", laOutro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        run.Cheques.Clear();
        // Queued so that the count of 0 below proves the reader emptied the list, and not merely
        // that it added nothing.
        cheque("041", cheque_um);
        EXPECT_EQ(mensagem(&TgbConvCheque041::LerRetDeposito, run, linhas_de({c.linha, c.linha, c.linha})),
                  c.texto);
        EXPECT_EQ(run.LayoutArquivo, c.layout);
        EXPECT_EQ(run.Cheques.Count(), 0);
    }
    // An empty return has no line to measure, so it gets its own message before any check of
    // length.
    EXPECT_EQ(mensagem(&TgbConvCheque041::LerRetDeposito, run, TStringList()),
              "O retorno está vazio. Não há dados para processar");
}

// The statement host, its collection and shared routines, and the generic CNAB 240 reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheques/statements/uExtratoBancario.h"
#include "runtime/datetime.h"
#include "runtime/text.h"
#include "tests/cheques/extrato_teste.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/fim_de_arquivo.h"

using namespace uExtratoBancario;
using namespace teste_extrato;

namespace {

// Readers of banks that do not exist: 903 publishes nothing, 904 reads nothing and says so.
struct TExtratoBanco904 : extrato_leitor {
    // Adds a movement before it returns false, so that a test can tell that the reader was really
    // called and that the host keeps what it added.
    static bool LerRetorno(TExtratoBancario& extrato, const TStringList&)
    {
        extrato.Movimentos.Add().Movimento.HistoricoLancamento = "904";
        return false;
    }
};

// Runs before each Host test, so the same names may be registered several times in one process,
// and the registration has to bear that.
void registrar_leitores_de_teste()
{
    register_statement_readers();
    // The empty method list makes 903 a bank whose class is found but which publishes no
    // LerRetorno. That is a different case from bank 999, which has no class at all and is read
    // generically.
    runtime::RegisterClass<extrato_leitor>("TExtratoBanco903", {});
    runtime::RegisterClass<TExtratoBanco904>("TExtratoBanco904",
                                             {{"LerRetorno", &TExtratoBanco904::LerRetorno}});
}

class Host : public ::testing::Test {
protected:
    void SetUp() override { registrar_leitores_de_teste(); }

    // Writes the lines as a Windows-1252 file with CR LF and points the host at it.
    void gravar(const TStringList& linhas)
    {
        // Every call writes the same path in the test's own folder, so a later file replaces the
        // earlier one and one test can read several in turn.
        extrato.Arquivo = pasta / "extrato.ret";
        linhas.SaveToFile(extrato.Arquivo);
    }
    // Gives n equal lines. The tests ask for three, because the host answers files of one or two
    // lines with false before it looks at their length or bank.
    static TStringList linhas(int n, const std::string& linha)
    {
        TStringList l;
        for (int i = 0; i < n; ++i) l.Add(linha);
        return l;
    }

    pasta_temporaria pasta{"extrato"};
    TExtratoBancario extrato;
};

}  // namespace

// ---- the host ----

TEST_F(Host, StartsEmpty)
{
    EXPECT_EQ(extrato.CodBanco, 0);
    EXPECT_EQ(extrato.Movimentos.Count(), 0);
    EXPECT_EQ(extrato.DataGeracaoArquivo, 0);
    EXPECT_EQ(extrato.HoraGeracaoArquivo, "");
    EXPECT_EQ(extrato.LayoutArquivo, laCNAB240);
    EXPECT_EQ(extrato.FiltroCategoriaLancamento, cldCheques);
    EXPECT_FALSE(extrato.LeArquivoGenerico);
    const TMovimento m;
    EXPECT_EQ(m.TipoLancamento, tlCredito);
    EXPECT_EQ(m.CategoriaLancamento, cldCheques);
    EXPECT_EQ(m.ValorMovimento, Currency());
}

TEST_F(Host, MissingFileNamesThePathAndEmptiesTheMovements)
{
    // The movement added here shows that the old ones are dropped even when the file is not there,
    // so a failed read can't pass off the previous statement as its own.
    extrato.Movimentos.Add();
    extrato.Arquivo = pasta / "nao_existe.ret";
    EXPECT_EQ(mensagem([&] { extrato.LerRetorno(); }),
              "O arquivo " + extrato.Arquivo + " não foi localizado.");
    EXPECT_EQ(extrato.Movimentos.Count(), 0);
    EXPECT_EQ(mensagem([&] { extrato.LerRetornoPadraoFebran(); }),
              "O arquivo " + extrato.Arquivo + " não foi localizado.");
}

TEST_F(Host, FilesOfOneOrTwoLinesGiveFalseAndNoMovement)
{
    // The lines are taken from a good file, so it is their number alone that gives false. This is
    // a plain result and not an exception, and the movement added before each read must still be
    // gone.
    const TStringList generico = arquivo_generico();
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        TStringList l;
        for (int i = 0; i < n; ++i) l.Add(generico[i]);
        gravar(l);
        extrato.Movimentos.Add();
        EXPECT_FALSE(extrato.LerRetorno());
        EXPECT_EQ(extrato.Movimentos.Count(), 0);
        extrato.Movimentos.Add();
        EXPECT_FALSE(extrato.LerRetornoPadraoFebran());
        EXPECT_EQ(extrato.Movimentos.Count(), 0);
    }
}

TEST_F(Host, FirstLineNeither240Nor400LongIsRefused)
{
    for (int tamanho : {399, 239, 241, 0}) {
        SCOPED_TRACE(tamanho);
        // Only the first line changes its length; the other two stay at 3 + 237 = 240 positions.
        // The first line alone therefore decides the layout. A size of 0 can't hold the bank code,
        // so that line is cleared afterwards.
        TStringList l = linhas(3, "001" + std::string(237, '0'));
        l[0] = "001" + std::string(static_cast<std::size_t>(std::max(tamanho - 3, 0)), '0');
        if (tamanho == 0) l[0].clear();
        gravar(l);
        // Set again on each pass because a refused read leaves laOutro behind. Without this the
        // check below would pass on the value of the pass before.
        extrato.LayoutArquivo = laCNAB240;
        EXPECT_EQ(mensagem([&] { extrato.LerRetorno(); }),
                  extrato.Arquivo + " não é um arquivo de retorno de extrato bancário válido.");
        EXPECT_EQ(extrato.LayoutArquivo, laOutro);
        EXPECT_EQ(extrato.Movimentos.Count(), 0);
    }
}

TEST_F(Host, LinesOf400OfABankWithoutReaderNameItsThreeCharacters)
{
    // The text is 9 + 391 = 400 characters long and its first three are 02R, which the message
    // repeats as they stand, without turning them into a number. The layout is set before the
    // reader is looked up, so it stays laCNAB400 after the failure.
    gravar(linhas(3, "02RETORNO" + std::string(391, ' ')));
    EXPECT_EQ(mensagem([&] { extrato.LerRetorno(); }),
              "Processamento de arquivos de Extrato Bancário / retorno para o banco 02R não está "
              "disponível");
    EXPECT_EQ(extrato.LayoutArquivo, laCNAB400);
    EXPECT_FALSE(extrato.LeArquivoGenerico);  // only 240 positions fall back
}

TEST_F(Host, LinesOf400ReachTheBankReaderWhichRefusesTheLayout)
{
    gravar(linhas(3, "341" + std::string(397, ' ')));
    // The number in this message is the host's CodBanco, not the code in the file: the file says
    // 341, yet the text says 0 until the caller sets CodBanco. The generic entry point refuses 400
    // positions with the same words.
    EXPECT_EQ(mensagem([&] { extrato.LerRetorno(); }), "Layout não implementado para o Banco: 0");
    extrato.CodBanco = 341;
    EXPECT_EQ(mensagem([&] { extrato.LerRetornoPadraoFebran(); }),
              "Layout não implementado para o Banco: 341");
    EXPECT_EQ(extrato.Movimentos.Count(), 0);
}

TEST_F(Host, BankWithoutReaderFallsBackToTheGenericReaderAndStaysThere)
{
    gravar(arquivo_generico());  // bank 999
    ASSERT_TRUE(extrato.LerRetorno());
    // The fallback sets the flag on the host itself, and no later read clears it. A caller that
    // reuses the host for another bank has to reset it, as is done further down.
    EXPECT_TRUE(extrato.LeArquivoGenerico);
    EXPECT_EQ(extrato.Movimentos.Count(), 6);

    // Bank 001's own reader would give no time; the generic reader reads it.
    gravar(arquivo_do_banco("001"));
    ASSERT_TRUE(extrato.LerRetorno());
    // The time tells the two readers apart: for the same file the generic reader gives 08:30:15
    // and bank 001's own reader gives 00:00:00.
    EXPECT_EQ(extrato.HoraGeracaoArquivo, "08:30:15");
    extrato.LeArquivoGenerico = false;
    ASSERT_TRUE(extrato.LerRetorno());
    EXPECT_EQ(extrato.HoraGeracaoArquivo, "00:00:00");
}

// Only a code of three digits falls back: one with a blank or another byte among them is a
// damaged file (bank 237's "2 7" would be read at the generic reader's positions: other accounts,
// dates a day later), refused naming the line; with the flag set the code is not looked at.
TEST_F(Host, BankCodeThatIsNotThreeDigitsIsRefusedNotReadGenerically)
{
    for (const char* codigo : {"2 7", " 37", "23 ", "   ", "2x7", "-37", "+37"}) {
        SCOPED_TRACE(codigo);
        TStringList l = arquivo_do_banco("237");
        // com writes the text over the line from a position counted from 1, and the length of the
        // line stays the same. The file is otherwise a good one of bank 237, so only the code can
        // be the cause of the refusal.
        l[0] = com(l[0], 1, codigo);
        gravar(l);
        // Needed on each pass, since the second half of the loop leaves the flag set and the code
        // would then not be looked at.
        extrato.LeArquivoGenerico = false;
        extrato.Movimentos.Add();
        EXPECT_EQ(mensagem([&] { extrato.LerRetorno(); }),
                  std::string("Linha 1 do retorno, posições 1-3: '") + codigo +
                      "' is not a valid integer value");
        EXPECT_FALSE(extrato.LeArquivoGenerico);
        EXPECT_EQ(extrato.Movimentos.Count(), 0);

        extrato.LeArquivoGenerico = true;
        // mensagem gives the text of the exception, or an empty text when there is none. Reading
        // inside it makes a failure show its message instead of just ending the test.
        ASSERT_EQ(mensagem([&] { EXPECT_TRUE(extrato.LerRetorno()); }), "");
        EXPECT_EQ(extrato.Movimentos.Count(), 6);
    }
}

TEST_F(Host, ReadsThroughTheBankReaderNamedInTheFile)
{
    gravar(arquivo_do_banco("001"));
    ASSERT_TRUE(extrato.LerRetorno());
    EXPECT_FALSE(extrato.LeArquivoGenerico);
    // This time is the sign that bank 001's own reader did the work; the generic one would give
    // 08:30:15.
    EXPECT_EQ(extrato.HoraGeracaoArquivo, "00:00:00");
    EXPECT_EQ(extrato.DataGeracaoArquivo, EncodeDate(2026, 3, 15));
    EXPECT_EQ(extrato.Movimentos.Count(), 6);
}

TEST_F(Host, PadraoFebranReadsGenericallyAndLeavesTheFlagAlone)
{
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // Bank 001 has a reader of its own, so the time read below shows that this entry point
        // passes it by whatever the flag says. It also leaves the flag as it found it, unlike the
        // fallback in LerRetorno.
        gravar(arquivo_do_banco("001"));
        extrato.LeArquivoGenerico = flag;
        ASSERT_TRUE(extrato.LerRetornoPadraoFebran());
        EXPECT_EQ(extrato.LeArquivoGenerico, flag);
        EXPECT_EQ(extrato.HoraGeracaoArquivo, "08:30:15");
        EXPECT_EQ(extrato.Movimentos.Count(), 6);
    }
}

TEST_F(Host, EachReadStartsFromAnEmptyCollection)
{
    gravar(arquivo_generico());
    ASSERT_TRUE(extrato.LerRetornoPadraoFebran());
    ASSERT_TRUE(extrato.LerRetornoPadraoFebran());
    // Six and not twelve: the host empties the collection before each read, since the reader
    // itself only appends.
    EXPECT_EQ(extrato.Movimentos.Count(), 6);
}

TEST_F(Host, ReaderWithoutLerRetornoIsNotAvailable)
{
    gravar(arquivo_do_banco("903"));
    // The class exists, so the host does not fall back to the generic reader: the flag stays false
    // and the caller gets an error. The fallback is only for banks without a class.
    EXPECT_EQ(mensagem([&] { extrato.LerRetorno(); }),
              "O processamento de arquivo retorno do banco 903 não está disponível");
    EXPECT_FALSE(extrato.LeArquivoGenerico);
}

TEST_F(Host, ReturnsTheReadersResult)
{
    gravar(arquivo_do_banco("904"));
    EXPECT_FALSE(extrato.LerRetorno());
    // A false from the reader is passed on as it is and is no failure: the movement it added
    // stays, whereas an exception leaves the collection empty.
    ASSERT_EQ(extrato.Movimentos.Count(), 1);
    EXPECT_EQ(extrato.Movimentos[0].Movimento.HistoricoLancamento, "904");
}

TEST_F(Host, ReaderFailureReachesTheCallerWithNoMovementLeft)
{
    TStringList l = arquivo_generico();
    l[4] = com(l[4], 170, "   ");
    gravar(l);
    const std::string erro = mensagem([&] { extrato.LerRetorno(); });
    EXPECT_EQ(erro, "Erro ao processar o arquivo.\r\nLinha 5 do retorno, posições 170-172: '   ' is not a "
                    "valid integer value");
    EXPECT_EQ(extrato.Movimentos.Count(), 0);
    // The header's fields are set before the details are read and are not taken back. A date on
    // the host is therefore no sign that the read succeeded; only the result of the call is.
    EXPECT_EQ(extrato.DataGeracaoArquivo, EncodeDate(2026, 3, 15));  // the header was read
}

// A statement with a line lost or cut is refused whole, naming the line: no movement is kept,
// none of the batch before the damage either.
TEST_F(Host, DamagedFileIsRefusedNamingTheLineWithNoMovementKept)
{
    const TStringList original = arquivo_generico();
    TStringList sem = original;
    // Removes the last detail of the first batch. The record numbers before it still run 1, 2
    // without a gap, so only the batch trailer can tell: it counts header, three details and
    // itself, 5 records, and 4 are left.
    sem.Delete(4);
    TStringList cortado = original;
    while (cortado.Count() > 7) cortado.Delete(7);
    cortado[6] = cortado[6].substr(0, 120);
    const struct {
        TStringList linhas;
        const char* erro;
    } casos[] = {
        {sem, "Linha 5 do retorno: o trailer conta 000005 registros, mas o retorno tem 4"},
        {cortado, "Linha 7 do retorno: o registro tem 120 posições, menos que as 240 do layout"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        gravar(c.linhas);
        EXPECT_EQ(mensagem([&] { extrato.LerRetornoPadraoFebran(); }), c.erro);
        EXPECT_EQ(extrato.Movimentos.Count(), 0);
    }
    // The same host reads the good file afterwards, so a refused read leaves nothing behind that
    // would hinder the next one.
    gravar(original);
    EXPECT_TRUE(extrato.LerRetornoPadraoFebran());
    EXPECT_EQ(extrato.Movimentos.Count(), 6);
}

// A statement ending with the DOS end-of-file byte, or breaking its lines with CR CR LF, reads
// the movements of the file written with CR LF.
TEST_F(Host, DosEndOfFileByteAndCrCrLfReadAsTheFileWritten)
{
    gravar(arquivo_generico());
    ASSERT_TRUE(extrato.LerRetornoPadraoFebran());
    std::vector<TMovimento> escritos;
    // The movements are copied out because the next read empties the collection they are in.
    for (int i = 0; i < extrato.Movimentos.Count(); ++i) escritos.push_back(extrato.Movimentos[i].Movimento);
    // The variants are made from raw bytes and written as raw bytes. Going through a string list
    // would write ordinary line ends again and the damage would be lost.
    const std::string bytes = runtime::read_file_bytes(extrato.Arquivo);
    for (const auto& [nome, variante] : danos::quebras_dos(bytes)) {
        SCOPED_TRACE(nome);
        runtime::write_file_bytes(extrato.Arquivo, variante);
        ASSERT_EQ(mensagem([&] { EXPECT_TRUE(extrato.LerRetornoPadraoFebran()); }), "");
        std::vector<TMovimento> lidos;
        for (int i = 0; i < extrato.Movimentos.Count(); ++i) lidos.push_back(extrato.Movimentos[i].Movimento);
        EXPECT_TRUE(lidos == escritos);
    }
}

// A byte-order mark is passed over as every return's, also before Windows-1252 bytes.
TEST_F(Host, ByteOrderMarkIsPassedOverBeforeWindows1252Bytes)
{
    gravar(arquivo_generico());
    std::string bytes = runtime::read_file_bytes(extrato.Arquivo);
    const std::size_t onde = bytes.find("CHEQUE COMPENSADO");
    ASSERT_NE(onde, std::string::npos);
    // The text has 17 characters, so offset 16 is its last letter, O. One byte takes the place of
    // one byte, which keeps the record at 240 positions.
    bytes.replace(onde + 16, 1, "\xC7");  // "Ç" in Windows-1252
    for (const std::string& inicio : {std::string(), std::string("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(inicio.empty() ? "without a mark" : "with a mark");
        // With the mark in front the rest is still not UTF-8, as a lone C7 before a blank is no
        // valid sequence, so the mark must not decide the encoding. Counted as text, it would also
        // make the first line longer than 240 and have the file refused.
        runtime::write_file_bytes(extrato.Arquivo, inicio + bytes);
        ASSERT_EQ(mensagem([&] { EXPECT_TRUE(extrato.LerRetornoPadraoFebran()); }), "");
        ASSERT_EQ(extrato.Movimentos.Count(), 6);
        EXPECT_EQ(extrato.Movimentos[0].Movimento.HistoricoLancamento, "CHEQUE COMPENSADÇ");
        EXPECT_EQ(extrato.Movimentos[0].Movimento.CodBanco, 999);
    }
}

// ---- the collection ----

TEST(TMovimentoCollection, WritingMovimentosCopiesIntoTheHostsOwnCollection)
{
    TMovimentoCollection outra;
    for (int i = 0; i < 3; ++i) {
        TMovimento& m = outra.Add().Movimento;
        m.NumeroDocumento = std::to_string(i);
        m.ValorMovimento = Currency::from_cents(100 + i);
        m.SegundaLinhaExtrato = "linha " + std::to_string(i);
        m.AgenciaContaOrigemLancamento = "0001";
        m.CategoriaLancamento = clcOCT;
        m.DataConciliacao = 46000;
    }
    TExtratoBancario extrato;
    TMovimentoCollection* propria = &extrato.Movimentos;
    // This movement must be gone after the assignment: the count is 3 and not 4, so assigning
    // replaces the content and does not append to it.
    extrato.Movimentos.Add();
    extrato.Movimentos = outra;
    // The collection keeps its address through the assignment, so a pointer or reference to it
    // taken earlier still holds.
    EXPECT_EQ(&extrato.Movimentos, propria);
    ASSERT_EQ(extrato.Movimentos.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(extrato.Movimentos[i].Movimento, outra[i].Movimento);
    // Changing the copy must leave the source alone, which shows that the two collections share no
    // items.
    extrato.Movimentos[0].Movimento.NumeroDocumento = "mudou";
    EXPECT_EQ(outra[0].Movimento.NumeroDocumento, "0");
    // Assigning the collection to itself must keep its items; a copy that emptied the target first
    // would lose all three.
    extrato.Movimentos = extrato.Movimentos;
    EXPECT_EQ(extrato.Movimentos.Count(), 3);
}

TEST(TMovimentoCollection, SetItemCopiesTheMovementAndGetItemChecksTheIndex)
{
    TMovimentoCollection c;
    c.Add();
    TMovimentoCollection outra;
    TMovimentoCollectionItem& fonte = outra.Add();
    fonte.Movimento.HistoricoLancamento = "TED";
    fonte.Movimento.NumRegistroLote = 7;
    c.SetItem(0, fonte);
    // The source is changed after SetItem, so the old text found below proves a copy and not a
    // link to the source's item.
    fonte.Movimento.HistoricoLancamento = "DOC";
    EXPECT_EQ(c.GetItem(0).Movimento.HistoricoLancamento, "TED");
    EXPECT_EQ(c.GetItem(0).Movimento.NumRegistroLote, 7);
    EXPECT_EQ(mensagem([&] { c.GetItem(1); }), "List index out of bounds (1)");
    EXPECT_EQ(mensagem([&] { c.SetItem(-1, fonte); }), "List index out of bounds (-1)");
}

// ---- shared routines ----

TEST(FormatarCampoExtrato, CutsFillsAndMapsCharacters)
{
    // With esquerda the first characters stay and the fill goes on the right; without it the last
    // ones stay and the fill goes on the left. Sizes count characters, not bytes, so the accented
    // rows fit exactly. Trimming comes before the mapping: the Ø of "Øre" becomes a blank that
    // stays, giving " RE". A question mark becomes a blank, unlike the signs in the long row. A
    // size of zero or less gives an empty text.
    const struct {
        const char* texto;
        int tamanho;
        bool esquerda;
        char preenchimento;
        const char* esperado;
    } casos[] = {
        {"123", 5, false, '0', "00123"},
        {"123456", 4, false, '0', "3456"},  // the last digits stay
        {"123456", 4, true, '0', "1234"},
        {"ação", 6, true, '\0', "ACAO  "},   // a null fill is a blank
        {"Øre", 3, false, '0', " RE"},
        {"  x  ", 3, false, '*', "**X"},     // trimmed first
        {"çàéíõü ÀÏÑ", 10, true, ' ', "CAEIOU AIN"},
        {"Æ?Å×Ð", 5, true, ' ', "     "},
        {"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>", 31, true, ' ',
         "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"},
        {"ab", 4, true, 'x', "ABXX"},        // the fill goes upper case too
        {"abc", 0, false, '0', ""},
        {"abc", -2, true, '0', ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(FormatarCampoExtrato(c.texto, c.tamanho, c.esquerda, c.preenchimento),
                  c.esperado);
    }
}

TEST(MapearCategoriaLancamento, CoversTheWholeTable)
{
    // Listed one by one because the codes 101 to 122 do not follow the enumeration throughout: 116
    // gives clcSeguro, which has the prefix of the credits.
    const TCategoriaLancamento debitos[] = {
        cldCheques, cldEncargos, cldEstornos, cldLancamentoAvisado, cldTarifas, cldAplicacao,
        cldEmprestimoFinan, cldCambio, cldCPMF, cldIOF, cldImpostoRenda, cldPagtoFornecedores,
        cldPagtoFuncinarios, cldSaqueEletronico, cldAcoes, clcSeguro, cldTransfEntreContas,
        cldDevolucaoCompensacao, cldDevolucaoChequeDepositado, cldDOCTEDEnviado,
        cldAntecipacaoFornecedores, cldOC_AEROPS};
    for (int i = 0; i < 22; ++i) EXPECT_EQ(MapearCategoriaLancamento(101 + i), debitos[i]) << i;
    // The credits are checked by number, so their order in the enumeration is part of the rule:
    // 201 gives 21 and 216 gives 36. A value inserted among them would break the mapping.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(MapearCategoriaLancamento(201 + i), static_cast<TCategoriaLancamento>(21 + i))
            << i;
    // The codes just outside both ranges, 100, 123, 200 and 217, are unknown, and so is -101: the
    // sign is not dropped.
    for (int codigo : {0, 100, 123, 200, 217, -101, 999})
        EXPECT_EQ(MapearCategoriaLancamento(codigo), clDesconhecido) << codigo;
    EXPECT_EQ(static_cast<int>(cldOC_AEROPS), 20);
    EXPECT_EQ(static_cast<int>(clcOCT), 36);
    EXPECT_EQ(static_cast<int>(clDesconhecido), 38);
}

// ---- the generic reader ----

TEST(TExtratoBanco000, ReadsDetailsAndBatchBalancesInLineOrder)
{
    TExtratoBancario extrato;
    ASSERT_TRUE(ler("TExtratoBanco000", extrato, arquivo_generico()));
    EXPECT_EQ(extrato.DataGeracaoArquivo, EncodeDate(2026, 3, 15));
    EXPECT_EQ(extrato.HoraGeracaoArquivo, "08:30:15");
    // Four details and two batch balances. Each balance comes right after the details of its
    // batch, at index 3 and index 5.
    ASSERT_EQ(extrato.Movimentos.Count(), 6);

    const TMovimento& cheque = extrato.Movimentos[0].Movimento;
    EXPECT_EQ(cheque.CodBanco, 999);
    EXPECT_EQ(cheque.NumRegistroLote, 1);
    EXPECT_EQ(cheque.CodConvenio, "CONVENIO 123");
    EXPECT_EQ(cheque.Agencia, "1234");
    EXPECT_EQ(cheque.DvAgencia, "0");  // blank
    // Accounts are brought to 12 digits with zeros on the left, whether the file has them so or as
    // 12345 followed by blanks.
    EXPECT_EQ(cheque.Conta, "000000012345");
    EXPECT_EQ(cheque.DvConta, "6");
    EXPECT_EQ(cheque.CodigoNaturezaLancamento, "DPV");
    EXPECT_EQ(cheque.DataLancamento, EncodeDate(2026, 3, 16));
    EXPECT_EQ(cheque.DataConciliacao, EncodeDate(2026, 3, 16));
    EXPECT_EQ(cheque.ValorMovimento, Currency::from_cents(12345));
    EXPECT_EQ(cheque.TipoLancamento, tlDebito);
    EXPECT_EQ(cheque.CategoriaLancamento, cldCheques);
    EXPECT_EQ(cheque.CodCategoriaLancamento, "101");
    EXPECT_EQ(cheque.CodigoHistorico, "0001");
    EXPECT_EQ(cheque.HistoricoLancamento, "CHEQUE COMPENSADO");
    EXPECT_EQ(cheque.NumeroDocumento, "789");  // 0007-89
    EXPECT_EQ(cheque.ComplementoLancamento, "");
    EXPECT_EQ(cheque.AgenciaContaOrigemLancamento, "");
    EXPECT_EQ(cheque.SegundaLinhaExtrato, "");

    const TMovimento& deposito = extrato.Movimentos[1].Movimento;
    // An agency of five digits keeps its last four.
    EXPECT_EQ(deposito.Agencia, "2345");              // 12345
    EXPECT_EQ(deposito.DvAgencia, "X");
    EXPECT_EQ(deposito.Conta, "000000012345");        // 12345 and blanks
    EXPECT_EQ(deposito.DvConta, "XY");
    // A raw Currency unit is a ten-thousandth, so 92233720368547758 cents become
    // 9223372036854775800. The largest 64-bit value ends in 807, so one cent more would not fit.
    EXPECT_EQ(deposito.ValorMovimento, Currency::from_raw(9223372036854775800));  // 18 digits
    EXPECT_EQ(deposito.TipoLancamento, tlCredito);    // "d"
    EXPECT_EQ(deposito.CategoriaLancamento, clcDeposito);
    EXPECT_EQ(deposito.NumeroDocumento, "0001");      // not a cheque: trimmed only

    const TMovimento& tarifa = extrato.Movimentos[2].Movimento;
    EXPECT_EQ(tarifa.Conta, "987654321098");          // above 32 bits
    EXPECT_EQ(tarifa.TipoLancamento, tlNaoInformado);
    EXPECT_EQ(tarifa.CategoriaLancamento, cldEncargos);
    EXPECT_EQ(tarifa.NumeroDocumento, "ABC-1");

    const TMovimento& saldo = extrato.Movimentos[3].Movimento;
    EXPECT_EQ(saldo.CodBanco, 999);
    // For a balance this is the record count of the batch trailer, not a sequence number: header,
    // three details and trailer make 5. The second batch has one detail, hence 3 further down.
    EXPECT_EQ(saldo.NumRegistroLote, 5);
    EXPECT_EQ(saldo.CodConvenio, "CONVENIO 123");
    EXPECT_EQ(saldo.Agencia, "1234");
    EXPECT_EQ(saldo.DvAgencia, "0");
    EXPECT_EQ(saldo.Conta, "000000012345");
    EXPECT_EQ(saldo.CodigoNaturezaLancamento, "000");
    EXPECT_EQ(saldo.DataLancamento, EncodeDate(2026, 3, 17));
    EXPECT_EQ(saldo.DataConciliacao, EncodeDate(2026, 3, 17));
    EXPECT_EQ(saldo.ValorMovimento, Currency::from_cents(1000000));
    EXPECT_EQ(saldo.TipoLancamento, tlCredito);
    EXPECT_EQ(saldo.CategoriaLancamento, clSaldo);
    EXPECT_EQ(saldo.CodCategoriaLancamento, "000");
    EXPECT_EQ(saldo.CodigoHistorico, "0000");
    EXPECT_EQ(saldo.HistoricoLancamento, "SALDO");
    // A balance carries this fixed text in place of a document number, together with category 000
    // and the history SALDO, which lets a caller tell it from a real entry.
    EXPECT_EQ(saldo.NumeroDocumento, "SALDO_ARQUIVO");

    const TMovimento& ordem = extrato.Movimentos[4].Movimento;
    EXPECT_EQ(ordem.CategoriaLancamento, clcOCT);
    EXPECT_EQ(ordem.NumeroDocumento, "000456");
    const TMovimento& saldo2 = extrato.Movimentos[5].Movimento;
    EXPECT_EQ(saldo2.CategoriaLancamento, clSaldo);
    EXPECT_EQ(saldo2.TipoLancamento, tlDebito);
    EXPECT_EQ(saldo2.NumRegistroLote, 3);
    EXPECT_EQ(saldo2.ValorMovimento, Currency::from_cents(250000));
}

TEST(TExtratoBanco000, ReadsLineThreeToTheLastAndAppends)
{
    const TStringList generico = arquivo_generico();
    TExtratoBancario extrato;
    extrato.Movimentos.Add();
    ASSERT_TRUE(ler("TExtratoBanco000", extrato, generico));
    // The one added before and the six read. Emptying is the host's task, so whoever calls a
    // reader directly has to do it.
    ASSERT_EQ(extrato.Movimentos.Count(), 7);  // the reader does not empty the collection
    EXPECT_EQ(extrato.Movimentos[1].Movimento.CodCategoriaLancamento, "101");

    // Three lines are a file cut short: refused, and the collection keeps what it held.
    TStringList tres;
    for (int i : {0, 1, 2}) tres.Add(generico[i]);
    TExtratoBancario cortado;
    cortado.Movimentos.Add();
    // Faults in the structure come without the opening "Erro ao processar o arquivo.", which the
    // reader puts before the text of a field it can't convert.
    EXPECT_EQ(mensagem([&] { ler("TExtratoBanco000", cortado, tres); }),
              "Linha 3 do retorno: o retorno termina sem o trailer de arquivo (registro tipo 9)");
    EXPECT_EQ(cortado.Movimentos.Count(), 1);

    // A detail in line 2, the batch header's place, is a damaged file.
    TStringList l = generico;
    l[1] = l[2];
    TExtratoBancario outro;
    EXPECT_EQ(mensagem([&] { ler("TExtratoBanco000", outro, l); }),
              "Linha 2 do retorno: falta o header de lote (registro tipo 1)");
    EXPECT_EQ(outro.Movimentos.Count(), 0);
}

TEST(TExtratoBanco000, DocumentNumbersOfChequesKeepTheirDigits)
{
    // Category 101 is a cheque: only the digits stay and the leading zeros go, so 000012345-A
    // gives 12345 and 0000 gives nothing. Category 102 is none, and its text is only trimmed.
    const struct {
        const char* categoria;
        const char* documento;
        const char* esperado;
    } casos[] = {
        {"101", "000012345-A", "12345"},
        {"101", "0000", ""},
        {"101", "  0007-89  ", "789"},
        {"102", "0001", "0001"},
        {"102", " 000012345-A ", "000012345-A"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.categoria) + " " + c.documento);
        TStringList l = arquivo_generico();
        // The seven blanks wipe what a shorter number would leave of the document already in the
        // line, which is 0007-89, seven characters long.
        l[2] = com(com(l[2], 170, c.categoria), 202, std::string(c.documento) + "       ");
        TExtratoBancario extrato;
        ASSERT_TRUE(ler("TExtratoBanco000", extrato, l));
        EXPECT_EQ(extrato.Movimentos[0].Movimento.NumeroDocumento, c.esperado);
    }
}

// One bad line fails the whole file, with the conversion's text after the reader's own, and
// leaves the movements as the reader got them.
TEST(TExtratoBanco000, BadFieldFailsTheFileAndLeavesTheMovementsAsTheyWere)
{
    const struct {
        int linha, pos;
        const char* texto;
        const char* erro;
    } casos[] = {
        {4, 170, "   ", "Linha 5 do retorno, posições 170-172: '   ' is not a valid integer value"},
        {2, 143, "00000000", "Linha 3 do retorno, posições 143-150: '00000000' is not a valid date"},
        {3, 143, "31022026", "Linha 4 do retorno, posições 143-150: '31022026' is not a valid date"},
        {5, 143, "        ", "Linha 6 do retorno, posições 143-150: '        ' is not a valid date"},
        {8, 151, "092233720368547759",
         "Linha 9 do retorno, posições 151-168: '092233720368547759' is not a valid amount: above "
         "922337203685477,58"},
        {2, 151, "00000000000000012X",
         "Linha 3 do retorno, posições 151-168: '00000000000000012X' is not a valid integer value"},
        {2, 59, "ABC         ", "Linha 3 do retorno, posições 59-70: 'ABC' is not a valid integer value"},
        {0, 144, "15132026", "Linha 1 do retorno, posições 144-151: '15132026' is not a valid date"},
        // A sign, a comma or a blank among the digits is damage, never a number.
        {2, 151, "-00000000000150075",
         "Linha 3 do retorno, posições 151-168: '-00000000000150075' is not a valid integer value"},
        {2, 151, "+00000000000150075",
         "Linha 3 do retorno, posições 151-168: '+00000000000150075' is not a valid integer value"},
        {2, 151, "000000000001500,75",
         "Linha 3 do retorno, posições 151-168: '000000000001500,75' is not a valid integer value"},
        {2, 151, "0000000000 0150075",
         "Linha 3 do retorno, posições 151-168: '0000000000 0150075' is not a valid integer value"},
        {2, 143, "-1032026", "Linha 3 do retorno, posições 143-150: '-1032026' is not a valid date"},
        {2, 53, "-0001", "Linha 3 do retorno, posições 53-57: '-0001' is not a valid integer value"},
        {4, 170, "+01", "Linha 5 do retorno, posições 170-172: '+01' is not a valid integer value"},
        // A blank in a part of a date is a digit lost, never another day or year.
        {8, 143, " ", "Linha 9 do retorno, posições 143-150: ' 8032026' is not a valid date"},
        {8, 147, " ", "Linha 9 do retorno, posições 143-150: '1803 026' is not a valid date"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.linha) + ":" + std::to_string(c.pos));
        TStringList l = arquivo_generico();
        l[c.linha] = com(l[c.linha], c.pos, c.texto);
        TExtratoBancario extrato;
        // An entry from before the call must survive alone. The rows with index 8 fail at the
        // balance of the second batch, when the first batch has already been read, and nothing of
        // it may be left.
        extrato.Movimentos.Add().Movimento.HistoricoLancamento = "antes";
        EXPECT_EQ(mensagem([&] { ler("TExtratoBanco000", extrato, l); }),
                  std::string("Erro ao processar o arquivo.\r\n") + c.erro);
        ASSERT_EQ(extrato.Movimentos.Count(), 1);
        EXPECT_EQ(extrato.Movimentos[0].Movimento.HistoricoLancamento, "antes");
    }
    // A signed record number is already refused by the structure check.
    TStringList l = arquivo_generico();
    // Position 9 starts the five digits of the record number. The structure is checked before the
    // fields are converted, so the message is that of a broken sequence and has no opening line.
    l[2] = com(l[2], 9, "-0001");
    TExtratoBancario extrato;
    EXPECT_EQ(mensagem([&] { ler("TExtratoBanco000", extrato, l); }),
              "Linha 3 do retorno: número sequencial -0001 onde se esperava 00001");
    EXPECT_EQ(extrato.Movimentos.Count(), 0);
}

TEST(TExtratoBanco000, LayoutOtherThanCnab240IsRefusedBeforeReading)
{
    for (auto layout : {laCNAB400, laOutro}) {
        TExtratoBancario extrato;
        extrato.LayoutArquivo = layout;
        extrato.CodBanco = 756;
        EXPECT_EQ(mensagem([&] { ler("TExtratoBanco000", extrato, arquivo_generico()); }),
                  "Layout não implementado para o Banco: 756");
        EXPECT_EQ(extrato.Movimentos.Count(), 0);
        // The date is still 0, so not even the file header was read before the layout was refused.
        EXPECT_EQ(extrato.DataGeracaoArquivo, 0);
    }
}

TEST(TExtratoBanco000, ShortAndBlankLinesAreNoRecords)
{
    // Blank lines after the trailer are no records.
    TStringList l = arquivo_generico();
    l.Add("");
    l.Add("   ");
    TExtratoBancario extrato;
    ASSERT_TRUE(ler("TExtratoBanco000", extrato, l));
    EXPECT_EQ(extrato.Movimentos.Count(), 6);
    // Among the records a short or blank line is damage: the file is refused whole.
    for (const char* linha : {"", "9990001"}) {
        TStringList m = arquivo_generico();
        m.Insert(3, linha);
        TExtratoBancario outro;
        // rfind with start 0 only matches at the beginning, so this checks the line number and
        // leaves the rest of the message open.
        EXPECT_EQ(mensagem([&] { ler("TExtratoBanco000", outro, m); }).rfind("Linha 4 do retorno: ", 0), 0u) << linha;
        EXPECT_EQ(outro.Movimentos.Count(), 0);
    }
}

// Bank 341 custody: the remittance compared byte for byte with the files in data/, its codes and
// refusals, and the CNAB 240 custody return read back into cheques.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>

#include "cheques/custody/gbConvCheque.h"
#include "cheques/custody/gbConvCheque341.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/cheques/custody_test.h"
#include "tests/support/mensagem.h"

using testing::StrEq;
using testing::ThrowsMessage;
using namespace custody_test;

namespace {

class Custody341 : public custody_test::corrida {
protected:
    TStringList linhas()
    {
        TStringList l;
        EXPECT_TRUE(TgbConvCheque341::GerarDeposito(run, l));
        return l;
    }
};

}  // namespace

// ---- remittance ----

TEST_F(Custody341, OneChequeGivesFiveRecords)
{
    adicionar(run, cheque_um);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust341_um.rem")));
}

TEST_F(Custody341, FormsABAGiveThreeBatchesNumberedByListPosition)
{
    adicionar(run, cheque_a_vista);
    adicionar(run, cheque_linha1);
    adicionar(run, cheque_sinistro);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust341_tres.rem")));
}

TEST_F(Custody341, CodesOfTheRecords)
{
    struct caso {
        const char* nome;
        std::function<void(TgbCobranca&, TgbCheque&)> muda;
        int linha, de, tamanho;
        const char* esperado;
    };
    const caso casos[] = {
        {"30 horas", [](auto& r, auto&) { r.Itau30Horas = "S"; }, 0, 158, 6, "000000"},
        {"30 horas em minúscula", [](auto& r, auto&) { r.Itau30Horas = "s"; }, 0, 158, 6, "000027"},
        {"à vista, lote", [](auto&, auto& c) { c.FormaLancamento = flChequeAVista; }, 1, 240, 1, "1"},
        {"à vista, depósito", [](auto&, auto& c) { c.FormaLancamento = flChequeAVista; }, 2, 126, 8, "00000000"},
        {"vinculada, lote", [](auto&, auto& c) { c.FormaLancamento = flCarteiraVinculada; }, 1, 240, 1, "2"},
        {"sem data de depósito", [](auto&, auto& c) { c.DtaDepositoCheque = 0; }, 2, 126, 8, "30121899"},
        {"outro, header", [](auto&, auto& c) { c.Cedente.TipoInscricao = tiOutro; }, 0, 18, 1, "3"},
        {"outro, lote", [](auto&, auto& c) { c.Cedente.TipoInscricao = tiOutro; }, 1, 18, 1, "3"},
        {"outro, detalhe", [](auto&, auto& c) { c.Cedente.TipoInscricao = tiOutro; }, 2, 18, 1, "9"},
        {"outro, trailer", [](auto&, auto& c) { c.Cedente.TipoInscricao = tiOutro; }, 3, 18, 1, "3"},
        {"física", [](auto&, auto& c) { c.Cedente.TipoInscricao = tiPessoaFisica; }, 2, 18, 1, "1"},
        {"valor 1234,5", [](auto&, auto& c) { c.ValorCheque = Currency::from_raw(12345000); }, 2, 164, 18, "000000000000123450"},
        {"meio centavo", [](auto&, auto& c) { c.ValorCheque = Currency::from_raw(12345); }, 2, 164, 18, "000000000000000123"},
        {"cmc7 curto", [](auto&, auto& c) { c.SetCMC7Cheque("12-34"); }, 2, 134, 30, "000000000000000000000000001234"},
        {"cmc7 vazio", [](auto&, auto& c) { c.SetCMC7Cheque(""); }, 2, 134, 30, "000000000000000000000000000000"},
        {"alteração", [](auto&, auto& c) { c.TipoMovimentoRemessa = tmRemAlteracao; }, 2, 15, 3, "001"},
        {"linha 1", [](auto&, auto& c) { c.FormaEntradaCheque = feLinha1; c.UsarCMC7Digitado = false; }, 2, 240, 1, "2"},
        {"nome longo", [](auto&, auto& c) { c.Emitente.Nome = "Ângela Maria da Conceição e Souza Filha"; }, 2, 73, 30, "ANGELA MARIA DA CONCEICAO E SO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TgbCobranca outra;
        run.Cheques.Clear();
        run.Itau30Horas.clear();
        adicionar(run, cheque_um, [&](TgbCheque& ch) { c.muda(run, ch); });
        const TStringList l = linhas();
        ASSERT_EQ(l.Count(), 5);
        for (const auto& linha : l) EXPECT_EQ(Length(linha), 240);
        EXPECT_EQ(Copy(l[c.linha], c.de, c.tamanho), c.esperado);
    }
}

TEST_F(Custody341, RefusalsStopTheRunAndSaveNothing)
{
    struct caso {
        const char* nome;
        std::function<void(TgbCheque&)> muda;
        const char* texto;
    };
    const caso casos[] = {
        {"outro banco", [](TgbCheque& c) { c.Cedente.ContaBancaria.Banco.SetCodigo("237"); },
         "O Cheque (Numero Cheque: CH 0004) não pertence ao banco 341 "},
        {"sem banco", [](TgbCheque& c) { c.Cedente.ContaBancaria.Banco.SetCodigo(""); },
         "O Cheque (Numero Cheque: CH 0004) não pertence ao banco 341 "},
        {"valor negativo", [](TgbCheque& c) { c.ValorCheque = -centavos(1); },
         "Valor negativo do cheque em remessa - CHEQUE: CH 0004 "},
        {"movimento", [](TgbCheque& c) { c.TipoMovimentoRemessa = static_cast<TTipoMovRemessaCheque>(4); },
         "Tipo de Movimento inválido em remessa - CHEQUE: CH 0004 "},
        {"emitente outro", [](TgbCheque& c) { c.Emitente.TipoInscricao = tiOutro; },
         "Tipo de Inscrição de Emitente de Cheque inválido em remessa - CHEQUE: CH 0004 "},
        {"entrada", [](TgbCheque& c) { c.FormaEntradaCheque = static_cast<TFormaEntradaCheque>(2); },
         "Forma de entrada de cheque inválido em remessa - CHEQUE: CH 0004 "},
        // The movement is tested before the emitente, the emitente before the entry form.
        {"movimento e emitente", [](TgbCheque& c) {
             c.TipoMovimentoRemessa = static_cast<TTipoMovRemessaCheque>(9);
             c.Emitente.TipoInscricao = tiOutro;
         }, "Tipo de Movimento inválido em remessa - CHEQUE: CH 0004 "},
        {"emitente e entrada", [](TgbCheque& c) {
             c.Emitente.TipoInscricao = tiOutro;
             c.FormaEntradaCheque = static_cast<TFormaEntradaCheque>(2);
         }, "Tipo de Inscrição de Emitente de Cheque inválido em remessa - CHEQUE: CH 0004 "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        run.Cheques.Clear();
        adicionar(run, cheque_um);
        adicionar(run, cheque_linha1);
        adicionar(run, cheque_sinistro, c.muda);  // the last cheque of the list
        recusa(c.texto);
    }

    run.LayoutArquivo = laCNAB400;
    recusa("Layout indisponivel para o banco 341");
    run.LayoutArquivo = laCNAB240;

    // A count that outgrows its field is refused, never cut.
    run.Cheques.Clear();
    adicionar(run, cheque_um);
    run.NumeroArquivo = 1000000;
    recusa("O número 1000000 não cabe no campo de 6 posições do arquivo (limite 999999)");
    run.NumeroArquivo = 27;

    // The writers' own tests, which the published operation never reaches.
    TgbCobranca vazio;
    vazio.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_THAT([&] { TgbConvCheque341::GerarDepositoCNAB240(vazio, l); },
                ThrowsMessage<std::runtime_error>(StrEq("Não há cheques para enviar para custodia.")));
    run.LayoutArquivo = laCNAB400;
    EXPECT_THAT([&] { TgbConvCheque341::GerarDepositoCNAB240(run, l); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("CNAB240 é o único layout disponível para este banco.")));
}

TEST_F(Custody341, BankName)
{
    EXPECT_EQ(TgbConvCheque341::NomeBanco("341"), "BANCO ITAÚ S.A.");
    EXPECT_EQ(TgbConvCheque341::NomeBanco("0341"), "BANCO ITAÚ S.A.");
    EXPECT_THAT([] { TgbConvCheque341::NomeBanco(""); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Codigo do banco não especificado para cedente.")));
    EXPECT_THAT([] { TgbConvCheque341::NomeBanco("237"); },
                ThrowsMessage<std::runtime_error>(StrEq("O nome do banco 237 não está disponível")));
    // The file header names the bank of the first cheque: one of another bank stops the run.
    adicionar(run, cheque_um, [](TgbCheque& c) { c.Cedente.ContaBancaria.Banco.SetCodigo("237"); });
    TStringList l;
    EXPECT_THAT([&] { TgbConvCheque341::GerarDeposito(run, l); },
                ThrowsMessage<std::runtime_error>(StrEq("O nome do banco 237 não está disponível")));
}

// ---- return ----


// A return cut in transfer, or with a line lost or doubled, is refused whole naming the line,
// never read as fewer cheques.
TEST_F(Custody341, DamagedReturnIsRefusedNamingTheLine)
{
    const TStringList l = retorno_341();
    std::string seis;  // the file cut after 97 bytes of line 6
    for (int i = 0; i < 5; ++i) seis += l[i] + "\r\n";
    seis += l[5].substr(0, 97);
    TStringList sem_d = l;
    sem_d.Delete(4);
    TStringList dobrada = l;
    dobrada.Insert(2, dobrada[2]);
    const struct {
        std::string bytes;
        const char* erro;
    } casos[] = {
        {seis, "Linha 6 do retorno: o registro tem 97 posições, menos que as 240 do layout"},
        {sem_d.Text(), "Linha 5 do retorno: número sequencial 00004 onde se esperava 00003"},
        {dobrada.Text(), "Linha 4 do retorno: número sequencial 00001 onde se esperava 00002"},
    };
    run.NomeArquivo = pasta / "cust341.ret";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        runtime::write_file_bytes(run.NomeArquivo, c.bytes);
        std::string erro;
        try {
            run.LerRetCheques();
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro);
        EXPECT_EQ(run.Cheques.Count(), 0);
    }
}

TEST_F(Custody341, ReturnFileGivesOneChequePerDRecord)
{
    // The file as it is: a devolution agency that is no number refuses it, never reads 0.
    run.NomeArquivo = dados("cust341.ret");
    EXPECT_EQ(test_support::mensagem([&] { run.LerRetCheques(); }),
              "Linha 5 do retorno, posições 144-148: 'ABCDE' is not a valid integer value");
    EXPECT_EQ(run.Cheques.Count(), 0);

    run.NomeArquivo = pasta / "cust341.ret";
    retorno_341().SaveToFile(run.NomeArquivo);
    ASSERT_TRUE(run.LerRetCheques());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.TipoMovimento, tmRetCheque);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    EXPECT_EQ(run.NumeroArquivo, 31);
    // A D, another record, two D records in a row, a stray line, the trailers.
    ASSERT_EQ(run.Cheques.Count(), 3);

    const TgbCheque& a = run.Cheques[0];
    EXPECT_EQ(a.TipoMovRetorno, tmRetChequeDevolvido);
    EXPECT_EQ(a.FormaLancamento, flCustodiaSimples);
    EXPECT_EQ(a.FormaEntradaCheque, feCMC7);
    EXPECT_EQ(a.CodigoBanco, "001");
    EXPECT_EQ(a.CodigoAgencia, "1234");
    EXPECT_EQ(a.CamaraCompensacao, "018");
    EXPECT_EQ(a.NumeroCheque, "123456");
    EXPECT_EQ(a.NumeroConta, "0000123456");
    EXPECT_EQ(a.Emitente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Emitente.NumeroCPFCGC, "98765432000110");
    EXPECT_EQ(a.ValorCheque, centavos(4321));
    EXPECT_EQ(a.DtaCapturaCheque, EncodeDate(2026, 3, 9));
    EXPECT_EQ(a.DtaDepositoCheque, EncodeDate(2026, 4, 10));
    EXPECT_EQ(a.DtaCreditoCheque, EncodeDate(2026, 4, 11));
    EXPECT_EQ(a.SeuNumero, "CH 0001             ");
    EXPECT_EQ(a.AgDevolucao, 321);
    EXPECT_EQ(a.CtDevolucao, 98765);
    EXPECT_EQ(a.ValJuros, centavos(150));
    EXPECT_EQ(a.ValIOF, centavos(38));
    EXPECT_EQ(a.ValOutrosEncargos, centavos(1));
    EXPECT_EQ(a.NumContratoOpEmprestimo, "CONTRATO 77      ");
    EXPECT_EQ(a.ValTxJuros, Currency::from_raw(750));  // 0.075
    EXPECT_EQ(a.CodOcorrencia1, "12");
    EXPECT_EQ(a.DesOcorrencia1, "Cheque devolvido com alínea 12        ");
    EXPECT_EQ(a.CodOcorrencia2, "  ");
    EXPECT_EQ(a.DesOcorrencia2, "");
    EXPECT_EQ(a.DesOcorrencia5, "");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "341");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente.NumeroCPFCGC, "12345678000195");
    EXPECT_EQ(a.Cedente.CodigoCedente, "CUST01              ");
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "01234");
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoAgencia, "5");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "000000056789");
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoConta, "0");
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");

    // A first line, from the field's last 29 positions.
    const TgbCheque& b = run.Cheques[1];
    EXPECT_EQ(b.TipoMovRetorno, tmRetInclusaoConfirmada);
    EXPECT_EQ(b.FormaLancamento, flCarteiraDescontada);
    EXPECT_EQ(b.FormaEntradaCheque, feLinha1);
    EXPECT_EQ(b.CamaraCompensacao, "018");
    EXPECT_EQ(b.CodigoBanco, "104");
    EXPECT_EQ(b.CodigoAgencia, "0456");
    EXPECT_EQ(b.NumeroConta, "0000987654");
    EXPECT_EQ(b.NumeroCheque, "000789");
    EXPECT_EQ(b.Emitente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(b.ValorCheque, centavos(10));
    EXPECT_EQ(b.DtaDepositoCheque, 0);  // zeros
    EXPECT_EQ(b.DtaCreditoCheque, 0);   // 31/02
    EXPECT_EQ(b.AgDevolucao, 0);        // blanks
    EXPECT_EQ(b.CtDevolucao, 0);        // past the integer range
    EXPECT_EQ(b.CodOcorrencia1, "01");
    EXPECT_EQ(b.DesOcorrencia1, "01 - Banco do controle inválido");
    EXPECT_EQ(b.DesOcorrencia2, "22 - Cheque acatado com divergencia de CNPJ/CPF do emitente");
    EXPECT_EQ(b.DesOcorrencia3, "23 - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(b.DesOcorrencia4, "9 - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(b.DesOcorrencia5, "1 - Outras Ocorrencias nao especificadas");

    // Read into a fresh cheque: nothing of the one before it, defaults where the record comes
    // without a band (its field blank) and its codes are of no table.
    const TgbCheque& c = run.Cheques[2];
    EXPECT_EQ(c.TipoMovRetorno, tmRetOutros);
    EXPECT_EQ(c.FormaLancamento, flOutros);
    EXPECT_EQ(c.FormaEntradaCheque, feCMC7);
    EXPECT_EQ(c.CodigoBanco, "");
    EXPECT_EQ(c.NumeroConta, "");
    EXPECT_EQ(c.Emitente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(c.ValorCheque, centavos(99));
    EXPECT_EQ(c.SeuNumero, "CH 0003             ");
    EXPECT_EQ(c.DesOcorrencia1, "");
    EXPECT_EQ(c.Cedente.Nome, "COMERCIO ACAO LTDA");
}

TEST_F(Custody341, ReturnMovementsAndOccurrenceTexts)
{
    const struct {
        const char* movimento;
        TTipoMovRetornoCheque tipo;
    } movimentos[] = {
        {"05", tmRetChequeEmCarteira}, {"06", tmRetChequeDepositado},
        {"07", tmRetChequeDevolvido}, {"08", tmRetChequeLiquidado},
        {"09", tmRetChequeADepositar}, {"10", tmRetOutros},
        {"11", tmRetInclusaoConfirmada}, {"12", tmRetAlteracaoConfirmada},
        {"13", tmRetExclusaoConfirmada}, {"14", tmRetSinistroConfirmado},
        {"21", tmRetInclusaoRejeitada}, {"22", tmRetAlteracaoRejeitada},
        {"23", tmRetExclusaoRejeitada}, {"24", tmRetSinistroRejeitado},
        {"99", tmRetOutros},
    };
    for (const auto& m : movimentos) {
        SCOPED_TRACE(m.movimento);
        TStringList r;
        for (const auto& l : {header_retorno(), lote_retorno(),
                              detalhe_d({{16, m.movimento}, {231, "11        "}}), trailer("5"),
                              trailer("9")})
            r.Add(l);
        ASSERT_TRUE(TgbConvCheque341::LerRetDeposito(run, r));
        ASSERT_EQ(run.Cheques.Count(), 1);
        EXPECT_EQ(run.Cheques[0].TipoMovRetorno, m.tipo);
        EXPECT_EQ(run.Cheques[0].DesOcorrencia1, m.tipo == tmRetChequeDevolvido
                                                     ? "Cheque devolvido com alínea 11        "
                                                     : "11 - Valor do Cheque Inválido");
    }
    // A movement that is no number is a damaged file, not another movement.
    for (const char* movimento : {"AB", "0 ", "x7"}) {
        SCOPED_TRACE(movimento);
        TStringList r;
        for (const auto& l : {header_retorno(), lote_retorno(), detalhe_d({{16, movimento}}),
                              trailer("5"), trailer("9")})
            r.Add(l);
        EXPECT_EQ(test_support::mensagem([&] { TgbConvCheque341::LerRetDeposito(run, r); }),
                  std::string("Linha 3 do retorno, posições 16-17: '") + movimento +
                      "' is not a valid integer value");
        EXPECT_EQ(run.Cheques.Count(), 0);
    }

    const struct {
        const char* codigo;
        const char* texto;
    } textos[] = {
        {"  ", ""},
        {"01", "01 - Banco do controle inválido"},
        {"06", "06 - Código da Finalidade Inválida"},
        {"17", "17 - Conta do Cheque (no mesmo banco) inválido"},
        {"21", "21 - Cheque acatado com divergencia de Data para Deposito"},
        {"1 ", "1 - Outras Ocorrencias nao especificadas"},
        {" 1", "1 - Outras Ocorrencias nao especificadas"},
        {"00", "00 - Outras Ocorrencias nao especificadas"},
        {"AZ", "AZ - Outras Ocorrencias nao especificadas"},
    };
    for (const auto& t : textos) {
        SCOPED_TRACE(t.codigo);
        EXPECT_EQ(TgbConvCheque341::DescricaoOcorrenciaCheque(t.codigo), t.texto);
    }
}

TEST_F(Custody341, ReturnFailuresComeOutAsPlainErrors)
{
    const std::string d = detalhe_d({});
    struct caso {
        const char* nome;
        std::vector<std::string> linhas;
        const char* texto;
        TLayoutArquivo layout;
    };
    const caso casos[] = {
        {"vazio", {}, "O retorno está vazio. Não há dados para processar", laCNAB400},
        {"tamanho", {std::string(239, ' '), d, d}, "Tamanho de registro inválido: 239", laOutro},
        {"header", {linha({{8, "1"}, {143, "2"}}), lote_retorno(), d},
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout "
         "CNAB240", laCNAB240},
        {"retorno", {linha({{8, "0"}, {143, "1"}}), lote_retorno(), d},
         "ret.txt não é um arquivo de retorno de cobrança com layout CNAB240", laCNAB240},
        {"lote", {header_retorno(), linha({{9, "C"}}), d},
         "Este não é um lote de retorno de cheques em custódia", laCNAB240},
        {"sem lote", {header_retorno()}, "Este não é um lote de retorno de cheques em custódia",
         laCNAB240},
        {"data do arquivo", {linha({{8, "0"}, {18, "2"}, {143, "2"}, {144, "31022026"}, {158, "1"}})},
         "Linha 1 do retorno, posições 144-151: '31022026' is not a valid date", laCNAB240},
        {"número do arquivo", {linha({{8, "0"}, {18, "2"}, {143, "2"}, {144, "01032026"}, {158, "12A"}})},
         "Linha 1 do retorno, posições 158-163: '12A   ' is not a valid integer value", laCNAB240},
        {"valor", {header_retorno(), lote_retorno(), d, detalhe_d({{70, "0000000000000X1"}}),
                   trailer("5"), trailer("9")},
         "Linha 4 do retorno, posições 70-84: '0000000000000X1' is not a valid floating point value",
         laCNAB240},
        {"captura", {header_retorno(), lote_retorno(), detalhe_d({{85, "00000000"}}),
                     trailer("5"), trailer("9")},
         "Linha 3 do retorno, posições 85-92: '00000000' is not a valid date", laCNAB240},
        {"juros", {header_retorno(), lote_retorno(), detalhe_d({{161, "          -"}}),
                   trailer("5"), trailer("9")},
         "Linha 3 do retorno, posições 161-171: '          -' is not a valid floating point value",
         laCNAB240},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TgbCobranca outra;
        outra.NomeArquivo = "ret.txt";
        TStringList r;
        for (const auto& l : c.linhas) r.Add(l);
        try {
            TgbConvCheque341::LerRetDeposito(outra, r);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.texto);
            EXPECT_EQ(typeid(e), typeid(std::runtime_error));
        }
        EXPECT_EQ(outra.LayoutArquivo, c.layout);
    }
    // Only the reader's own test of the length, which the wrapper never lets it reach.
    TStringList curto;
    curto.Add("341");
    EXPECT_THAT([&] { TgbConvCheque341::LerRetDepositoCNAB240(run, curto); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Tamanho de registro diferente de 240 bytes. Tamanho = 3 bytes")));
}

TEST_F(Custody341, ReturnThroughTheHost)
{
    // The header and trailers alone: no cheque, and the reader's result.
    TStringList r;
    for (const auto& l : {header_retorno(), lote_retorno(), trailer("5"), trailer("9")}) r.Add(l);
    run.NomeArquivo = pasta / "vazio.ret";
    r.SaveToFile(run.NomeArquivo);
    adicionar(run, cheque_um);
    EXPECT_TRUE(run.LerRetCheques());
    EXPECT_EQ(run.Cheques.Count(), 0);

    // A read that fails after its first cheque leaves the list as the host handed it: empty.
    r.Clear();
    for (const auto& l : {header_retorno(), lote_retorno(), detalhe_d({}),
                          detalhe_d({{85, "32032026"}}), trailer("5"), trailer("9")})
        r.Add(l);
    run.NomeArquivo = pasta / "ruim.ret";
    r.SaveToFile(run.NomeArquivo);
    adicionar(run, cheque_um);
    EXPECT_THROW(run.LerRetCheques(), std::runtime_error);
    EXPECT_EQ(run.Cheques.Count(), 0);
}

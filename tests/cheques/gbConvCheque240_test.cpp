// The CNAB 240 custody files of banks 356, 399, 634, 001 and 033, compared byte for byte with
// the files in data/, their refusals, and their returns read back into cheques.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cheques/custody/gbConvCheque.h"
#include "cheques/custody/gbConvCheque001.h"
#include "cheques/custody/gbConvCheque356.h"
#include "cheques/custody/gbConvCheque634.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/cheques/custody_test.h"
#include "tests/collection/test_marcas.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/danos_cobranca.h"
#include "tests/support/fim_de_arquivo.h"
#include "tests/support/mensagem.h"
#include "tests/support/source_path.h"

using testing::StrEq;
using testing::ThrowsMessage;
using namespace custody_test;

namespace {

using mudanca = std::function<void(TgbCheque&)>;

class Custody240 : public corrida {
protected:
    // The lines a bank's writer gives for the run.
    TStringList linhas()
    {
        TStringList l;
        EXPECT_TRUE(run.Cheques[0].Cedente.ContaBancaria.Banco.Codigo() != "");
        const auto* c = runtime::FindClass("TgbConvCheque" +
                                           run.Cheques[0].Cedente.ContaBancaria.Banco.Codigo());
        EXPECT_TRUE(c->method<gb_op_gerar>("GerarDeposito")(run, l));
        return l;
    }

};

Currency valor(std::int64_t c)
{
    return centavos(c);
}

}  // namespace

// ---- remittances ----

TEST_F(Custody240, Bank356WritesSegmentKWithItsCharges)
{
    cheque("356", cheque_um, [](TgbCheque& c) {
        c.ValJuros = valor(150);
        c.ValIOF = valor(38);
        c.ValOutrosEncargos = valor(1);
        c.AgDevolucao = 321;
        c.CtDevolucao = 98765;
    });
    cheque("356", cheque_a_vista, [](TgbCheque& c) { c.DtaDepositoCheque = 0; });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust356.rem")));
    const TStringList l = linhas();
    EXPECT_EQ(Copy(l[2], 156, 15), "000000000000150");
    EXPECT_EQ(Copy(l[5], 93, 8), "00000000");
}

TEST_F(Custody240, Bank399PacksItsAccountAndWritesTheDayForChequesAtSight)
{
    cedente_do_caso = [](TgbCedente& e) {
        e.ContaBancaria.DigitoConta = "1X";
        e.ContaBancaria.CodigoAgencia = "12345";  // loses its fifth character
        e.ContaBancaria.NumeroConta = "5678901";  // loses its last two
    };
    cheque("399", cheque_a_vista);  // a deposit date, but at sight: the day of the file
    cheque("399", cheque_um, [](TgbCheque& c) {
        c.AgDevolucao = 321;
        c.CtDevolucao = 98765;
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust399.rem")));

    run.Cheques.Clear();
    cedente_do_caso = [](TgbCedente& e) { e.ContaBancaria.DigitoConta = "7"; };
    cheque("399", cheque_um, [](TgbCheque& c) { c.DtaDepositoCheque = 0; });
    TStringList l = linhas();
    EXPECT_EQ(Copy(l[0], 71, 2), "7 ");
    EXPECT_EQ(Copy(l[1], 71, 2), "7 ");
    EXPECT_EQ(Copy(l[0], 172, 20), "CCQ                 ");
    EXPECT_EQ(Copy(l[2], 93, 8), "11032026");  // no deposit date: the day of the file

    // A form the bank does not take: the header is written, the detail stops the run.
    run.Cheques.Clear();
    cheque("399", cheque_um, [](TgbCheque& c) { c.FormaLancamento = flCarteiraDescontada; });
    recusa("Forma de Lançamento inválida em remessa - CHEQUE: CH 0001 ");
}

TEST_F(Custody240, Bank634KeepsARunningSumOfTheFile)
{
    cedente_do_caso = [](TgbCedente& e) { e.CodigoCedente = "C01"; };
    cheque("634", cheque_a_vista, [](TgbCheque& c) {
        c.ValorCheque = valor(1000);
        c.NumContratoOpEmprestimo = "CT77";
        c.ValTxJuros = Currency::from_raw(750);
    });
    cheque("634", cheque_a_vista, [](TgbCheque& c) {
        c.ValorCheque = valor(2000);
        c.DtaDepositoCheque = 0;
        c.SeuNumero = "CH 0005";
    });
    cheque("634", cheque_linha1, [](TgbCheque& c) { c.ValorCheque = valor(3000); });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust634.rem")));

    // The running sum is in whole units, half to even; one that outgrows its six digits is
    // refused with the limit, never cut to its last digits.
    const struct {
        std::int64_t raw;
        const char* soma;
    } casos[] = {{5000, "000000"}, {15000, "000002"}, {25001, "000003"},
                 {Currency::from_raw(9'999'994'999).raw(), "999999"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.raw);
        run.Cheques.Clear();
        cheque("634", cheque_a_vista, [&](TgbCheque& ch) { ch.ValorCheque = Currency::from_raw(c.raw); });
        EXPECT_EQ(Copy(linhas()[3], 42, 6), c.soma);
    }
    run.Cheques.Clear();
    cheque("634", cheque_a_vista, [](TgbCheque& c) { c.ValorCheque = Currency::from_int(1234567); });
    recusa("O número 1234567 não cabe no campo de 6 posições do arquivo (limite 999999)");
    // Cheques whose sum outgrows the field together.
    run.Cheques.Clear();
    cheque("634", cheque_a_vista, [](TgbCheque& c) { c.ValorCheque = Currency::from_int(600000); });
    cheque("634", cheque_linha1, [](TgbCheque& c) { c.ValorCheque = Currency::from_int(400000); });
    recusa("O número 1000000 não cabe no campo de 6 posições do arquivo (limite 999999)");

    run.Cheques.Clear();
    cheque("634", cheque_a_vista, [](TgbCheque& c) { c.FormaLancamento = flOutros; });
    recusa("Forma de Lançamento inválida em remessa - CHEQUE: CH 0002 ");
    run.Cheques.Clear();
    cheque("634", cheque_a_vista, [](TgbCheque& c) {
        c.TipoMovimentoRemessa = static_cast<TTipoMovRemessaCheque>(4);
        c.FormaLancamento = flOutros;
    });
    recusa("Tipo de Movimento inválido em remessa - CHEQUE: CH 0002 ");
}

TEST_F(Custody240, Bank001WritesSegmentNOrOAndBatchesByRunsOfForms)
{
    cedente_do_caso = [](TgbCedente& e) { e.CodigoCedente = "123456"; };
    cheque("001", cheque_a_vista);
    cheque("001", cheque_a_vista, [](TgbCheque& c) {
        c.UsarCMC7Digitado = true;
        c.SetCMC7Cheque("<23798765<0010004561>712345678903:");
        c.TipoMovimentoRemessa = tmRemInclusao;
        c.ValorCheque = valor(5000);
        c.DtaDepositoCheque = 0;
        c.SeuNumero = "CH 0006";
    });
    cheque("001", cheque_linha1);
    cheque("001", cheque_a_vista, [](TgbCheque& c) {
        c.ValorCheque = valor(100);
        c.DtaDepositoCheque = 0;
        c.SeuNumero = "CH 0007";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust001.rem")));
}

TEST_F(Custody240, Bank033WritesSegmentDAndRefusesAClaim)
{
    cedente_do_caso = [](TgbCedente& e) { e.CodigoCedente = "123456"; };
    cheque("033", cheque_a_vista, [](TgbCheque& c) { c.DtaDepositoCheque = 0; });
    cheque("033", cheque_um);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cust033.rem")));

    cheque("033", cheque_sinistro);
    recusa("Tipo de Movimento inválido em remessa - CHEQUE: CH 0004 ");
}

TEST_F(Custody240, EveryMemberRefusesChequesOfAnotherBankAndNamesItself)
{
    const struct {
        const char* banco;
        const char* nome;
    } membros[] = {
        {"356", "BANCO ABN AMRO REAL S.A."}, {"399", "BANCO HSBC"},
        {"634", "BANCO TRIANGULO S.A."},     {"001", "BANCO DO BRASIL S.A."},
        {"033", "BANCO SANTANDER"},
    };
    for (const auto& m : membros) {
        SCOPED_TRACE(m.banco);
        run.Cheques.Clear();
        cheque(m.banco, cheque_um);
        cheque(m.banco, cheque_um, [](TgbCheque& c) {
            c.Cedente.ContaBancaria.Banco.SetCodigo("341");
            c.SeuNumero = "CH 0009";
        });
        recusa(std::string("O Cheque (Numero Cheque: CH 0009) não pertence ao banco ") + m.banco + " ");
        run.Cheques.Clear();
        cheque(m.banco, cheque_um, [](TgbCheque& c) { c.ValorCheque = -valor(1); });
        recusa("Valor negativo do cheque em remessa - CHEQUE: CH 0001 ");
        run.Cheques.Clear();
        cheque(m.banco, cheque_um);
        EXPECT_EQ(Trim(Copy(linhas()[0], 103, 30)), m.nome);
    }
    EXPECT_EQ(TgbConvCheque356::NomeBanco("356"), "BANCO ABN AMRO REAL S.A.");
    EXPECT_THAT([] { TgbConvCheque001::NomeBanco("033"); },
                ThrowsMessage<std::runtime_error>(StrEq("O nome do banco 033 não está disponível")));
}

// ---- returns ----

namespace {

std::string header(const char* banco, std::initializer_list<std::pair<int, std::string>> mais = {})
{
    std::string l = linha({{1, banco}, {4, "0000"}, {8, "0"}, {18, "2"}, {19, "00345678000195"},
                           {33, "CUST01"}, {53, "01234"}, {58, "5"}, {59, "123456789012"},
                           {71, "0"}, {73, "COMERCIO ACAO LTDA"}, {143, "2"}, {144, "10032026"},
                           {158, "000031"}});
    for (const auto& [pos, texto] : mais) l.replace(pos - 1, texto.size(), texto);
    return l;
}

std::string lote(const char* banco, std::initializer_list<std::pair<int, std::string>> mais = {})
{
    std::string l = linha({{1, banco}, {4, "0001"}, {8, "1"}, {9, "T"}, {33, "CODIGO LOTE"}});
    for (const auto& [pos, texto] : mais) l.replace(pos - 1, texto.size(), texto);
    return l;
}

std::string detalhe(const char* banco, char segmento,
                    std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l = linha({{1, banco}, {4, "0001"}, {8, "3"}, {14, std::string(1, segmento)},
                           {16, "11"}, {18, "01"}, {20, "1"},
                           {21, "<23798766<0010004561>212345678903:"}, {55, "1"},
                           {56, "00012345678909"}, {70, "000000000004321"}, {85, "09032026"},
                           {93, "10042026"}, {101, "11042026"}, {109, "CH 0001"},
                           {139, "00000000000000000"}, {156, std::string(45, '0')},
                           {144, "00321000000098765"}, {211, "0000750"}, {231, "01"}});
    for (const auto& [pos, texto] : partes) l.replace(pos - 1, texto.size(), texto);
    return l;
}

std::string fim(const char* banco, const char* tipo)
{
    return linha({{1, banco}, {8, tipo}});
}


}  // namespace

TEST_F(Custody240, Banks356And399ReadTheirDetailsAndNumbersWithoutLeadingZeros)
{
    for (const char* banco : {"356", "399"}) {
        SCOPED_TRACE(banco);
        const char seg = std::string(banco) == "356" ? 'K' : 'D';
        // A line 1 at 26-54 and a stray line, then a second batch.
        const TStringList r = linhas_de(
            {header(banco), lote(banco),
             detalhe(banco, seg, {{16, "07"}, {20, "2"}, {21, "     01810404562000098765450007897"},
                                  {231, "12        "}}),
             linha({{1, banco}, {8, "3"}, {14, "Z"}}), fim(banco, "5"), lote(banco),
             detalhe(banco, seg, {{16, "12"}, {70, "               "}, {85, "32132026"}}),
             fim(banco, "5"), fim(banco, "9")});
        ASSERT_TRUE(runtime::FindClass(std::string("TgbConvCheque") + banco)
                        ->method<gb_op_ler>("LerRetDeposito")(run, r));
        ASSERT_EQ(run.Cheques.Count(), 2);
        const TgbCheque& a = run.Cheques[0];
        EXPECT_EQ(a.FormaEntradaCheque, feLinha1);
        EXPECT_EQ(a.CodigoBanco, "104");
        EXPECT_EQ(a.NumeroConta, "0000987654");
        EXPECT_EQ(a.TipoMovRetorno, tmRetChequeDevolvido);
        EXPECT_EQ(a.DesOcorrencia1, "Cheque devolvido com alínea 12        ");
        EXPECT_EQ(a.Cedente.NumeroCPFCGC, "345678000195");
        EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "123456789012");  // past the int range
        EXPECT_EQ(a.Cedente.CodigoCedente, std::string(banco) == "356" ? "CODIGO LOTE         "
                                                                       : "CODIGO LOTE    ");
        EXPECT_EQ(a.ValorCheque, valor(4321));
        if (std::string(banco) == "356") {
            EXPECT_EQ(a.SeuNumero, "CH 0001        ");
            EXPECT_EQ(a.AgDevolucao, 0);
            EXPECT_EQ(a.CtDevolucao, 0);
        } else {
            EXPECT_EQ(a.SeuNumero, "CH 0001      ");
            EXPECT_EQ(a.AgDevolucao, 321);
            EXPECT_EQ(a.CtDevolucao, 98765);
        }
        // No failure on a blank value or an impossible capture date: they are 0.
        const TgbCheque& b = run.Cheques[1];
        EXPECT_EQ(b.FormaEntradaCheque, feCMC7);
        EXPECT_EQ(b.CodigoBanco, "237");
        EXPECT_EQ(b.NumeroConta, "1234567890");
        EXPECT_EQ(b.ValorCheque, Currency());
        EXPECT_EQ(b.DtaCapturaCheque, 0);
        EXPECT_EQ(b.DesOcorrencia1, "Comandada Banco");

        TgbCobranca outra;
        EXPECT_EQ(mensagem(runtime::FindClass(std::string("TgbConvCheque") + banco)
                               ->method<gb_op_ler>("LerRetDeposito"),
                           outra, linhas_de({header("341"), lote(banco), fim(banco, "9")})),
                  std::string("Este não é um retorno de cobrança do banco ") + banco + " ");
    }

    const struct {
        const char* codigo;
        TTipoMovRetornoCheque movimento;
        const char* texto;
    } textos[] = {
        {"01", tmRetAlteracaoConfirmada, "Comandada Banco"},
        {"01", tmRetExclusaoConfirmada, "Comandada Banco"},
        {"01", tmRetChequeLiquidado, "01 - Outras Ocorrencias nao especificadas"},
        {"02", tmRetAlteracaoConfirmada, "02 - Outras Ocorrencias nao especificadas"},
        {"03", tmRetInclusaoConfirmada, "Entrada Confirmada (Com Divergência de Data Boa)"},
        {"07", tmRetInclusaoRejeitada, "Data da Geração do Arquivo inválido"},
        {"08", tmRetOutros, "Numero sequencial do arquivo inválido"},
        {"87", tmRetInclusaoConfirmada, "Retorno restrição inválido"},
        {"34", tmRetInclusaoConfirmada, "34 - Outras Ocorrencias nao especificadas"},
        {"  ", tmRetInclusaoConfirmada, ""},
    };
    for (const auto& t : textos) {
        SCOPED_TRACE(t.codigo);
        EXPECT_EQ(TgbConvCheque356::DescricaoOcorrenciaCheque(t.codigo, t.movimento), t.texto);
    }
}

TEST_F(Custody240, Bank634ReadsTheBandThroughTheCmc7Reader)
{
    gb_op_ler* ler = &TgbConvCheque634::LerRetDeposito;
    const std::string d = detalhe("634", 'D', {{55, "3"}, {109, "  CH 0001  "}, {231, "0014"}});
    // Two batches: the trailer and header between them give no cheque.
    const TStringList r = linhas_de({header("634"), lote("634"), d, fim("634", "5"), lote("634"),
                                     detalhe("634", 'E', {{16, "07"}}), fim("634", "5"),
                                     fim("634", "9")});
    ASSERT_TRUE(ler(run, r));
    ASSERT_EQ(run.Cheques.Count(), 2);
    const TgbCheque& a = run.Cheques[0];
    EXPECT_EQ(a.CodigoBanco, "237");
    EXPECT_EQ(a.CodigoAgencia, "9876");
    EXPECT_EQ(a.CamaraCompensacao, "001");
    EXPECT_EQ(a.NumeroCheque, "000456");
    EXPECT_EQ(a.NumeroConta, "4567890");
    EXPECT_EQ(a.FormaEntradaCheque, feLinha1);
    EXPECT_EQ(a.Emitente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.SeuNumero, "CH 0001");
    EXPECT_EQ(a.AgDevolucao, 321);
    EXPECT_EQ(a.ValTxJuros, Currency::from_raw(750));
    EXPECT_EQ(a.DesOcorrencia1, "00 - Remessa Aceita");
    EXPECT_EQ(a.DesOcorrencia2, "14 - Nome da empresa não informado");
    EXPECT_EQ(a.Cedente.NumeroCPFCGC, "00345678000195");  // as read
    EXPECT_EQ(run.Cheques[1].DesOcorrencia1, "01 - Banco Inválido");  // no returned-cheque text

    const struct {
        const char* nome;
        std::string detalhe;
        const char* texto;
    } falhas[] = {
        {"banda de 29 dígitos", detalhe("634", 'D', {{21, "23798765001000456171234567890     "}}),
         "Erro na leitura."},
        {"emitente em branco", detalhe("634", 'D', {{55, " "}}),
         "Linha 4 do retorno, posições 55-55: ' ' is not a valid integer value"},
        {"conta de devolução", detalhe("634", 'D', {{149, "999999999999"}}),
         "Linha 4 do retorno, posições 149-160: '999999999999' is not a valid integer value"},
    };
    for (const auto& f : falhas) {
        SCOPED_TRACE(f.nome);
        TgbCobranca outra;
        EXPECT_EQ(mensagem(ler, outra,
                           linhas_de({header("634"), lote("634"), d, f.detalhe, fim("634", "5"),
                                      fim("634", "9")})),
                  f.texto);
    }
    TgbCobranca outra;
    EXPECT_EQ(mensagem(ler, outra, linhas_de({header("356"), lote("634"), fim("634", "9")})),
              "Este não é um retorno do banco 634 ");
}

TEST_F(Custody240, Banks001And033ReadEveryDetailOfEveryBatch)
{
    // Bank 001: segment N through the CMC7 reader, segment O by its positions, deposit mode
    // "RR" from the batch header.
    const std::string n = linha({{1, "001"}, {8, "3"}, {14, "N"}, {16, "01"},
                                 {18, "<23798766<0010004561>212345678903:"},
                                 {52, "12345678909   "}, {66, "000000000004321"},
                                 {81, "15042026"}, {89, "  CH 0001 "},
                                 {137, std::string(45, '0')}, {231, "050708"}});
    const std::string o = linha({{1, "001"}, {8, "3"}, {14, "O"}, {16, "02"},
                                 {18, "01810400456200000098765450007897"},
                                 {52, "98765432000110"}, {66, "000000000000010"},
                                 {81, "16042026"}, {137, std::string(45, '0')}, {231, "01"}});
    const TStringList r001 = linhas_de(
        {header("001", {{181, "  RET  "}}), lote("001", {{115, "01042026"}, {231, "01"}}), n,
         fim("001", "5"), lote("001"), o, fim("001", "5"), fim("001", "9")});
    ASSERT_TRUE(TgbConvCheque001::LerRetDeposito(run, r001));
    ASSERT_EQ(run.Cheques.Count(), 2);
    const TgbCheque& a = run.Cheques[0];
    EXPECT_EQ(a.TipoMovRetorno, tmRetChequeDevolvido);
    EXPECT_EQ(a.FormaLancamento, flCustodiaSimples);
    EXPECT_EQ(a.CodigoBanco, "237");
    EXPECT_EQ(a.NumeroConta, "4567890");
    EXPECT_EQ(a.Emitente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.DtaDepositoCheque, EncodeDate(2026, 4, 15));
    EXPECT_EQ(a.DtaCreditoCheque, EncodeDate(2026, 4, 15));
    EXPECT_EQ(a.SeuNumero, "CH 0001");
    EXPECT_EQ(a.TipoRetornoArquivo, "RET");
    EXPECT_EQ(a.CodOcorrencia1, "07");
    EXPECT_EQ(a.DesOcorrencia1, "07 - Banco nao cadastrado na COMPE");
    EXPECT_EQ(a.DesOcorrencia2, "08 - Agencia nao cadastrada na COMPE");
    EXPECT_EQ(a.CodOcorrencia5, "");
    EXPECT_EQ(a.FormaEntradaCheque, feLinha1);
    EXPECT_EQ(a.Cedente.CodigoCedente, "CUST01   ");
    const TgbCheque& b = run.Cheques[1];
    EXPECT_EQ(b.TipoMovRetorno, tmRetChequeEmCarteira);
    EXPECT_EQ(b.CamaraCompensacao, "018");
    EXPECT_EQ(b.CodigoBanco, "104");
    EXPECT_EQ(b.CodigoAgencia, "00456");
    EXPECT_EQ(b.NumeroConta, "000000987654");
    EXPECT_EQ(b.NumeroCheque, "000789");
    EXPECT_EQ(b.Emitente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(b.DtaDepositoCheque, EncodeDate(2026, 4, 16));

    // Mode "PD": the deposit date is the batch's.
    TStringList pd = r001;
    pd[1] = lote("001", {{115, "01042026"}, {231, "02"}});
    ASSERT_TRUE(TgbConvCheque001::LerRetDeposito(run, pd));
    EXPECT_EQ(run.Cheques[0].DtaDepositoCheque, EncodeDate(2026, 4, 1));

    // Bank 033: the band through the CMC7 reader; movement 09 and form 4 are no codes of it.
    const TStringList r033 = linhas_de(
        {header("033"), lote("033"), detalhe("033", 'D', {{16, "09"}, {18, "04"}, {231, "60  "}}),
         fim("033", "5"), lote("033"), detalhe("033", 'D', {{16, "23"}, {55, "3"}}),
         fim("033", "5"), fim("033", "9")});
    ASSERT_TRUE(TgbConvCheque033::LerRetDeposito(run, r033));
    ASSERT_EQ(run.Cheques.Count(), 2);
    EXPECT_EQ(run.Cheques[0].TipoMovRetorno, tmRetOutros);
    EXPECT_EQ(run.Cheques[0].FormaLancamento, flOutros);
    EXPECT_EQ(run.Cheques[0].NumeroCheque, "000456");
    EXPECT_EQ(run.Cheques[0].DesOcorrencia1, "60 - Excluido pela agência");
    EXPECT_EQ(run.Cheques[0].DesOcorrencia2, "");
    EXPECT_EQ(run.Cheques[1].TipoMovRetorno, tmRetExclusaoRejeitada);
    EXPECT_EQ(run.Cheques[1].Emitente.TipoInscricao, tiPessoaJuridica);

    TgbCobranca outra;
    EXPECT_EQ(mensagem(&TgbConvCheque033::LerRetDeposito, outra,
                       linhas_de({header("001"), lote("033"), fim("033", "9")})),
              "Este não é um retorno de cobrança do banco 033 ");
    EXPECT_EQ(mensagem(&TgbConvCheque001::LerRetDeposito, outra,
                       linhas_de({header("001"), lote("001"), n, fim("001", "9")})),
              "Linha 2 do retorno, posições 231-232: '  ' is not a valid integer value");  // the deposit mode must be a number
    EXPECT_EQ(mensagem(&TgbConvCheque001::LerRetDeposito, outra,
                       linhas_de({header("001", {{143, "1"}}), lote("001"), fim("001", "9")})),
              " não é um arquivo de retorno de conv. cheques com layout CNAB240");
    EXPECT_EQ(TgbConvCheque001::DescricaoOcorrenciaCheque("99"),
              "99 - Outras Ocorrencias nao especificadas");
}

namespace {

// The returns the custody readers take: data/'s, and one of two numbered and counted cheques of
// each detail kind the CNAB 240 readers read.
std::vector<std::pair<std::string, std::vector<std::string>>> modelos(const char* banco)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> m;
    const TStringList l341 = retorno_341();  // its fields that are no numbers mended
    m.emplace_back("cust341.ret", std::vector<std::string>(l341.begin(), l341.end()));
    TStringList l237;
    l237.Text(runtime::read_file_bytes(std::string(TEST_DATA_DIR) + "/cust237.ret"));
    m.emplace_back("cust237.ret", std::vector<std::string>(l237.begin(), l237.end()));
    // cust237.ret's second cheque has an amount that is no number, which refuses the file: the
    // oracle starts from the file with that amount left blank.
    m[1].second[2].replace(33, 17, std::string(17, ' '));
    for (const char segmento : {'D', 'K'})
        m.push_back({std::string("segmento ") + segmento,
                     {header(banco), lote(banco), detalhe(banco, segmento, {{9, "00001"}}),
                      detalhe(banco, segmento, {{9, "00002"}, {70, "000000000001234"}, {109, "CH 0002"}}),
                      linha({{1, banco}, {8, "5"}, {18, "000004"}}),
                      linha({{1, banco}, {8, "9"}, {18, "000001000006"}})}});
    const std::string n = linha({{1, banco}, {4, "0001"}, {8, "3"}, {9, "00001"}, {14, "N"}, {16, "01"},
                                 {18, "<23798766<0010004561>212345678903:"},
                                 {52, "12345678909   "}, {66, "000000000004321"},
                                 {81, "15042026"}, {89, "  CH 0001 "},
                                 {137, std::string(45, '0')}, {231, "050708"}});
    const std::string o = linha({{1, banco}, {4, "0001"}, {8, "3"}, {9, "00002"}, {14, "O"}, {16, "02"},
                                 {18, "01810400456200000098765450007897"},
                                 {52, "98765432000110"}, {66, "000000000000010"},
                                 {81, "16042026"}, {137, std::string(45, '0')}, {231, "01"}});
    m.push_back({"segmentos N e O",
                 {header(banco, {{181, "  RET  "}}), lote(banco, {{115, "01042026"}, {231, "01"}}), n, o,
                  linha({{1, banco}, {8, "5"}, {18, "000004"}}),
                  linha({{1, banco}, {8, "9"}, {18, "000001000006"}})}});
    return m;
}

// The model of that name among the bank's.
TStringList modelo(const char* banco, const std::string& nome)
{
    TStringList l;
    for (const auto& [arquivo, linhas] : modelos(banco))
        if (arquivo == nome)
            for (const auto& linha : linhas) l.Add(linha);
    EXPECT_GT(l.Count(), 0) << nome;
    return l;
}

}  // namespace

// An amount of a custody return is right-aligned digits: blanks before them read the value,
// blanks alone 0; a sign, a comma or a blank after a digit refuses the file, naming the line and
// the positions, as a date the reader takes as none when blank or zeros does for a byte that is no
// digit. So do a movement, form or emitente kind that is no number (never another movement: a
// returned cheque as "another"), an entry form other than 1 and 2 (a cheque with no bank, agency
// or account), and a devolution agency or account, cedente number, agency or account that is no
// number (never 0). Bank 237's 160 positions, 356 and 399 (a K or D segment of their own), 634,
// 033, 001 (segments N and O) and 341.
TEST(CustodyReaders, AmountsDatesCodesAndNumbersAreRightAlignedDigits)
{
    register_custody_plugins();
    const char* valor = "is not a valid floating point value";
    const char* data = "is not a valid date";
    const char* inteiro = "is not a valid integer value";
    const char* entrada = "não é forma de entrada de cheque (1 CMC7, 2 linha 1)";
    const struct {
        const char* banco;
        const char* arquivo;
        int linha, de, tamanho;
        const char* campo;
        std::int64_t centavos;  // of the line's cheque, when read
        const char* erro;       // or "" when read
    } casos[] = {
        {"237", "cust237.ret", 2, 34, 17, "     000000123450", 123450, ""},
        {"237", "cust237.ret", 2, 34, 17, "                 ", 0, ""},
        {"237", "cust237.ret", 2, 34, 17, "-0000000000123450", 0, valor},
        {"237", "cust237.ret", 2, 34, 17, "00000000000123,45", 0, valor},
        {"237", "cust237.ret", 2, 34, 17, "000000000012345 0", 0, valor},
        {"237", "cust237.ret", 3, 34, 17, "0000000000000001X", 0, valor},
        {"356", "segmento K", 3, 70, 15, "   000000150075", 150075, ""},
        {"356", "segmento K", 3, 70, 15, "               ", 0, ""},
        {"356", "segmento K", 3, 70, 15, "-00000000150075", 0, valor},
        {"356", "segmento K", 3, 70, 15, "0000000001500,7", 0, valor},
        {"356", "segmento K", 3, 70, 15, "00000000015007 ", 0, valor},
        {"356", "segmento K", 3, 93, 8, "10+42026", 0, data},
        {"399", "segmento D", 3, 70, 15, "   000000150075", 150075, ""},
        {"399", "segmento D", 3, 70, 15, "               ", 0, ""},
        {"399", "segmento D", 3, 70, 15, "-00000000150075", 0, valor},
        {"399", "segmento D", 3, 70, 15, "0000000001500,7", 0, valor},
        {"341", "cust341.ret", 3, 93, 8, "10+42026", 0, data},
        {"341", "cust341.ret", 3, 93, 8, "1004 026", 0, data},
        {"341", "cust341.ret", 3, 70, 15, "00000000015007 ", 0, valor},
        // Movements and forms: a byte that is no digit, a blank after the digit.
        {"341", "cust341.ret", 3, 16, 2, "x7", 0, inteiro},
        {"341", "cust341.ret", 3, 16, 2, "0 ", 0, inteiro},
        {"341", "cust341.ret", 3, 16, 2, "  ", 0, inteiro},
        {"341", "cust341.ret", 3, 18, 2, "0x", 0, inteiro},
        {"341", "cust341.ret", 3, 18, 2, "1 ", 0, inteiro},
        {"356", "segmento K", 3, 16, 2, "1 ", 0, inteiro},
        {"356", "segmento K", 3, 18, 2, "-1", 0, inteiro},
        {"399", "segmento D", 3, 16, 2, "0 ", 0, inteiro},
        {"399", "segmento D", 3, 18, 2, "x1", 0, inteiro},
        {"634", "segmento D", 3, 16, 2, "1x", 0, inteiro},
        {"634", "segmento D", 3, 18, 2, "0 ", 0, inteiro},
        {"033", "segmento D", 3, 16, 2, "1 ", 0, inteiro},
        {"033", "segmento D", 3, 18, 2, "0-", 0, inteiro},
        {"001", "segmentos N e O", 3, 231, 2, "0 ", 0, inteiro},
        {"001", "segmentos N e O", 4, 231, 2, "X1", 0, inteiro},
        {"001", "segmentos N e O", 4, 16, 2, "0x", 0, inteiro},
        // Entry forms and emitente kinds.
        {"341", "cust341.ret", 5, 20, 1, " ", 0, entrada},
        {"341", "cust341.ret", 3, 20, 1, "3", 0, entrada},
        {"341", "cust341.ret", 3, 20, 1, "0", 0, entrada},
        {"356", "segmento K", 3, 20, 1, " ", 0, entrada},
        {"399", "segmento D", 3, 20, 1, "X", 0, entrada},
        {"341", "cust341.ret", 3, 55, 1, " ", 0, inteiro},
        {"356", "segmento K", 3, 55, 1, "X", 0, inteiro},
        {"399", "segmento D", 3, 55, 1, " ", 0, inteiro},
        {"033", "segmento D", 3, 55, 1, " ", 0, inteiro},
        // Devolution agencies and accounts.
        {"341", "cust341.ret", 3, 144, 5, "003 1", 0, inteiro},
        {"341", "cust341.ret", 3, 144, 5, "0032 ", 0, inteiro},
        {"341", "cust341.ret", 3, 149, 12, "00000009876 ", 0, inteiro},
        {"341", "cust341.ret", 3, 149, 12, "0000000-8765", 0, inteiro},
        {"356", "segmento K", 3, 139, 5, "003 1", 0, inteiro},
        {"356", "segmento K", 3, 144, 12, "0032100 0000", 0, inteiro},
        {"399", "segmento D", 3, 144, 5, "003 1", 0, inteiro},
        {"399", "segmento D", 3, 149, 12, "0000000987 5", 0, inteiro},
        // The cedente's number, agency and account of the header.
        {"356", "segmento K", 1, 19, 14, "00345678 00195", 0, inteiro},
        {"399", "segmento D", 1, 53, 5, "012 4", 0, inteiro},
        {"399", "segmento D", 1, 59, 12, "1234567890 2", 0, inteiro},
        {"237", "cust237.ret", 1, 48, 4, "01 3", 0, inteiro},
        {"237", "cust237.ret", 1, 56, 10, "000005678X", 0, inteiro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + " " + c.arquivo + " " + std::to_string(c.linha) + ":" + c.campo);
        TStringList l = modelo(c.banco, c.arquivo);
        ASSERT_GE(l.Count(), c.linha);
        l[c.linha - 1].replace(static_cast<std::size_t>(c.de - 1), static_cast<std::size_t>(c.tamanho), c.campo);
        TgbCobranca run;
        run.NomeArquivo = "retorno.ret";
        auto* op = runtime::FindClass(std::string("TgbConvCheque") + c.banco)->method<gb_op_ler>("LerRetDeposito");
        if (*c.erro != '\0') {
            EXPECT_EQ(mensagem(op, run, l), "Linha " + std::to_string(c.linha) + " do retorno, posições " +
                                                         std::to_string(c.de) + "-" +
                                                         std::to_string(c.de + c.tamanho - 1) + ": '" +
                                                         c.campo + "' " + c.erro);
            continue;
        }
        ASSERT_TRUE(op(run, l));
        // The line's cheque: the first detail of each file.
        ASSERT_GT(run.Cheques.Count(), 0);
        EXPECT_EQ(run.Cheques[0].ValorCheque, Currency::from_cents(c.centavos));
    }
}

// The cedente's inscription kind of a CNAB 240 custody header is a code: a blank or another
// byte over its digit refuses the file naming the line and position, never "another kind"; 1 is
// a person, 2 a company, another number another kind, given to every cheque.
TEST(CustodyReaders, TheCedentesInscriptionKindIsACode)
{
    register_custody_plugins();
    const struct {
        const char* banco;
        const char* arquivo;
        const char* codigo;
        TTipoInscricao tipo;  // when read
    } casos[] = {
        {"341", "cust341.ret", " ", tiOutro},      {"356", "segmento K", "X", tiOutro},
        {"634", "segmento D", " ", tiOutro},       {"001", "segmentos N e O", "+", tiOutro},
        {"341", "cust341.ret", "1", tiPessoaFisica}, {"341", "cust341.ret", "2", tiPessoaJuridica},
        {"341", "cust341.ret", "3", tiOutro},      {"356", "segmento K", "0", tiOutro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + " '" + c.codigo + "'");
        TStringList l = modelo(c.banco, c.arquivo);
        l[0].replace(17, 1, c.codigo);
        TgbCobranca run;
        auto* ler = runtime::FindClass(std::string("TgbConvCheque") + c.banco)->method<gb_op_ler>("LerRetDeposito");
        if (c.codigo[0] < '0' || c.codigo[0] > '9') {
            EXPECT_EQ(mensagem(ler, run, l), std::string("Linha 1 do retorno, posições 18-18: '") + c.codigo +
                                                 "' is not a valid integer value");
            continue;
        }
        ASSERT_TRUE(ler(run, l));
        ASSERT_GT(run.Cheques.Count(), 0);
        for (int i = 0; i < run.Cheques.Count(); ++i) EXPECT_EQ(run.Cheques[i].Cedente.TipoInscricao, c.tipo);
    }
}

// A movement code with a blank over its first digit is damage, never the code of its last digit
// (033's "11" as " 1", a rejection as "another movement").
TEST(CustodyReaders, AMovementWithABlankBeforeItsDigitIsRefused)
{
    register_custody_plugins();
    const struct {
        const char* banco;
        const char* arquivo;
        int linha, de;
        const char* campo;
    } casos[] = {
        {"033", "segmento D", 3, 16, " 1"},
        {"341", "cust341.ret", 3, 16, " 7"},
        {"356", "segmento K", 3, 18, " 1"},
        {"634", "segmento D", 3, 16, " 1"},
        {"001", "segmentos N e O", 3, 231, " 5"},
        {"001", "segmentos N e O", 2, 231, " 1"},  // the deposit mode, "RR" as " 1"
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + " " + c.campo);
        TStringList l = modelo(c.banco, c.arquivo);
        ASSERT_GE(l.Count(), c.linha);
        l[c.linha - 1].replace(static_cast<std::size_t>(c.de - 1), 2, c.campo);
        TgbCobranca run;
        EXPECT_EQ(mensagem(runtime::FindClass(std::string("TgbConvCheque") + c.banco)->method<gb_op_ler>("LerRetDeposito"), run, l),
                  "Linha " + std::to_string(c.linha) + " do retorno, posições " + std::to_string(c.de) + "-" +
                      std::to_string(c.de + 1) + ": '" + c.campo + "' is not a valid integer value");
    }
}

// Every custody reader of the registration list, on the returns of data/ and those built here
// (the CNAB 240 ones in the member's own bank), damaged one way at a time: refused, or exactly the cheques of the file
// untouched but for the damages danos.h accepts.
TEST(CustodyReaders, DamagedFilesGiveTheOriginalChequesOrAreRefused)
{
    register_custody_plugins();
    std::mt19937 aleatorio(20261217);
    long comparados = 0;
    int leitores = 0;
    for (const auto& m : custodia::membros()) {
        const auto* c = runtime::FindClass(std::string("TgbConvCheque") + m.banco);
        if (!c || !c->publishes<gb_op_ler>("LerRetDeposito")) continue;
        SCOPED_TRACE(m.banco);
        auto* op = c->method<gb_op_ler>("LerRetDeposito");
        const auto ler = danos::leitor<gb_cheque_fields>(op, &TgbCobranca::Cheques);
        bool alcancado = false;
        for (const auto& [arquivo, modelo] : modelos(m.banco)) {
            std::vector<std::string> linhas = modelo;
            const bool cnab240 = linhas[0].size() == 240;
            if (cnab240) {
                for (auto& s : linhas) s.replace(0, 3, m.banco);
            }
            if (const auto r = ler(danos::bytes_de(linhas)); !r.erro.empty() || r.itens.empty()) continue;
            alcancado = true;
            // Bank 237's 160 positions neither number nor count their details.
            danos::verificar<gb_cheque_fields>({.nome = arquivo,
                                                .linhas = linhas,
                                                .coluna_tipo = 8,
                                                .coluna_segmento = cnab240 ? 14 : 0,
                                                .detalhes_com_tipo = cnab240,
                                                .numerada = cnab240},
                                               ler, aleatorio, comparados);
            danos::verificar_brancos<gb_cheque_fields>({.nome = arquivo, .linhas = linhas}, ler,
                                                       danos::mesmos_numeros_do_cheque, comparados);
        }
        // Bank 041's reader refuses every return, as its layout gives it nothing to read.
        if (std::string(m.banco) != "041") {
            EXPECT_TRUE(alcancado) << "no return reaches " << m.banco;
        }
        ++leitores;
    }
    EXPECT_GE(leitores, 7);
    EXPECT_GT(comparados, 1500);
}

// A custody return ending with the DOS end-of-file byte, or breaking its lines with CR CR LF,
// reads through the host the cheques of the file written with CR LF.
TEST(CustodyReturns, DosEndOfFileByteAndCrCrLfReadAsTheFileWritten)
{
    register_custody_plugins();
    pasta_temporaria pasta("custodia_dos");
    for (const char* arquivo : {"cust341.ret", "cust237.ret"}) {
        SCOPED_TRACE(arquivo);
        TgbCobranca run;
        // cust341.ret with its fields that are no numbers mended.
        std::string bytes = std::string(arquivo) == "cust341.ret"
                                ? retorno_341().Text()
                                : runtime::read_file_bytes(std::string(TEST_DATA_DIR) + "/" + arquivo);
        // cust237.ret's cheque amount that is no number refuses the file: left blank here.
        if (const auto x = bytes.find("0000000000000001X"); x != std::string::npos)
            bytes.replace(x, 17, std::string(17, ' '));
        run.NomeArquivo = pasta / arquivo;
        runtime::write_file_bytes(run.NomeArquivo, bytes);
        ASSERT_TRUE(run.LerRetCheques());
        std::vector<gb_cheque_fields> escritos;
        for (int i = 0; i < run.Cheques.Count(); ++i) escritos.push_back(run.Cheques[i]);
        for (const auto& [nome, variante] : danos::quebras_dos(bytes)) {
            SCOPED_TRACE(nome);
            runtime::write_file_bytes(run.NomeArquivo, variante);
            ASSERT_EQ(test_support::mensagem([&] { EXPECT_TRUE(run.LerRetCheques()); }), "");
            std::vector<gb_cheque_fields> lidos;
            for (int i = 0; i < run.Cheques.Count(); ++i) lidos.push_back(run.Cheques[i]);
            EXPECT_TRUE(lidos == escritos);
        }
    }
}

// Every custody reader of the registration list, for each mark it compares to choose what a
// record is (the record kind at 8 that makes a line a detail, the segment letter at 14 that
// chooses a detail's reading, the entry form at 20 that chooses where the band is read): a
// blank, a lower-case letter or a stray byte over it refuses the file naming the line (and, for
// a field the reader checks itself, the positions), never another kind of record. A reader that
// compares no such field says so in its row.
TEST(CustodyReaders, AMarkWithABlankALowerCaseLetterOrAStrayByteRefusesTheFile)
{
    register_custody_plugins();
    enum class conferida { estrutura, campo, nenhuma, sem_leitura };
    const struct {
        const char* banco;
        const char* arquivo;
        int linha, de;
        conferida como;
        const char* por_que;
    } marcas[] = {
        {"341", "cust341.ret", 3, 8, conferida::estrutura, "record kind"},
        {"341", "cust341.ret", 3, 14, conferida::estrutura, "segment D"},
        {"341", "cust341.ret", 3, 20, conferida::campo, "entry form: band or line 1"},
        {"356", "segmento K", 3, 8, conferida::estrutura, "record kind"},
        {"356", "segmento K", 3, 14, conferida::estrutura, "segment K"},
        {"356", "segmento K", 3, 20, conferida::campo, "entry form: band or line 1"},
        {"399", "segmento D", 3, 14, conferida::estrutura, "segment D"},
        {"399", "segmento D", 3, 20, conferida::campo, "entry form: band or line 1"},
        {"001", "segmentos N e O", 3, 8, conferida::estrutura, "record kind 3: a detail"},
        {"001", "segmentos N e O", 3, 14, conferida::estrutura, "segment N: the band"},
        {"001", "segmentos N e O", 4, 14, conferida::estrutura, "segment O: the cheque's parts"},
        {"033", "segmento D", 3, 8, conferida::estrutura, "record kind 3: a detail"},
        {"634", "segmento D", 3, 8, conferida::estrutura, "record kind 3: a detail"},
        // Bank 237's 160 positions: every line between header and trailer is a cheque.
        {"237", "cust237.ret", 2, 8, conferida::nenhuma, "details carry no kind"},
        // Bank 041's layout gives nothing to read: every return is refused.
        {"041", "cust341.ret", 0, 0, conferida::sem_leitura, "reads no return"},
    };
    std::set<std::string> cobertos;
    int danificados = 0;
    for (const auto& m : marcas) {
        SCOPED_TRACE(std::string(m.banco) + " " + m.arquivo + " line " + std::to_string(m.linha) + " column " +
                     std::to_string(m.de) + ": " + m.por_que);
        const auto* c = runtime::FindClass(std::string("TgbConvCheque") + m.banco);
        ASSERT_NE(c, nullptr);
        const auto ler = danos::leitor<gb_cheque_fields>(c->method<gb_op_ler>("LerRetDeposito"), &TgbCobranca::Cheques);
        const TStringList modelado = modelo(m.banco, m.arquivo);
        std::vector<std::string> original(modelado.begin(), modelado.end());
        if (original[0].size() == 240)
            for (auto& s : original) s.replace(0, 3, m.banco);
        const auto lido = ler(danos::bytes_de(original));
        cobertos.insert(m.banco);
        if (m.como == conferida::sem_leitura) {
            EXPECT_NE(lido.erro, "");
            continue;
        }
        ASSERT_EQ(lido.erro, "");
        ASSERT_FALSE(lido.itens.empty());
        const auto l = static_cast<std::size_t>(m.linha - 1);
        const auto de = static_cast<std::size_t>(m.de - 1);
        const std::string inicio = "erro: Linha " + std::to_string(m.linha) + " do retorno" +
                                   (m.como == conferida::campo ? ", posições " + std::to_string(m.de) + "-" +
                                                                     std::to_string(m.de) + ": '"
                                                               : std::string(": "));
        for (const std::string& dano : danos_da_marca(original[l].substr(de, 1))) {
            SCOPED_TRACE("'" + dano + "'");
            std::vector<std::string> d = original;
            d[l].replace(de, 1, dano);
            const auto r = ler(danos::bytes_de(d));
            if (m.como == conferida::nenhuma) {
                EXPECT_EQ(r.erro, "");
                EXPECT_EQ(r.itens.size(), lido.itens.size());
                continue;
            }
            EXPECT_EQ(r.erro.substr(0, inicio.size()), inicio) << r.erro;
            ++danificados;
        }
    }
    for (const auto& m : custodia::membros())
        if (m.publica_retorno) {
            EXPECT_TRUE(cobertos.count(m.banco)) << m.banco << " has no row: which marks does it compare?";
        }
    EXPECT_GE(danificados, 40);
}

// Every custody reader that reads a cheque's identity from its CMC7 band or its first line, on
// its return as it reads today, then with each position of the band or line changed to the next
// digit, a blank, a letter and a stray byte: a change the check digits catch refuses the file
// naming the line and the positions, where the cheque read with no bank, agency or account, or
// another's. Places in a row: c a digit its check digit guards; s a separator, which each capture
// writes its own way (any byte reads the same cheques); d a digit that a changed digit can pass,
// as the check digits cannot see it (a first line's clearing house has none, and its account's
// first digit weighs 11 in a sum taken modulo 11), but that must be a digit. The readers that cut
// a band through TCMC7 keep its digits only: a byte that is no digit leaves fewer than 30 and
// TCMC7's "Erro na leitura." refuses the file.
TEST(CustodyReaders, ABandOrFirstLineThatFailsItsCheckRefusesTheFile)
{
    register_custody_plugins();
    const std::string banda = "s" + std::string(8, 'c') + "s" + std::string(10, 'c') + "s" +
                              std::string(12, 'c') + "s";
    const std::string linha1 = "ddd" + std::string(8, 'c') + "d" + std::string(17, 'c');
    // Segment O's agency and account are wider than the line's: their first places, zero fill,
    // are guarded as damage, and the account's first digit of the line follows them.
    const std::string segmento_o = "ddd" + std::string(11, 'c') + "d" + std::string(17, 'c');
    const std::string na_banda = "não é banda CMC7 válida (dígito verificador não confere)";
    const std::string na_linha = "não é linha 1 de cheque válida (dígito verificador não confere)";
    struct partes {
        std::string banco, agencia, compe, numero, conta;
        bool operator==(const partes&) const = default;
    };
    const partes banda_237{"237", "9876", "001", "000456", "1234567890"};
    const partes tcmc7_237{"237", "9876", "001", "000456", "4567890"};  // TCMC7 keeps 7
    const partes linha_104{"104", "0456", "018", "000789", "0000987654"};
    const std::string linha_1 = "     01810404562000098765450007897";
    const struct {
        const char* banco;
        const char* arquivo;
        int linha;
        std::vector<std::pair<int, std::string>> muda;  // a first line where the return has none
        int de;                 // the band or line checked, as many positions as its places
        const std::string& lugares;
        const std::string& erro;
        bool so_digitos;        // cut through TCMC7
        int cheque;             // the line's cheque in the list
        partes lidas;
    } casos[] = {
        {"341", "cust341.ret", 3, {}, 21, banda, na_banda, false, 0,
         {"001", "1234", "018", "123456", "0000123456"}},
        {"341", "cust341.ret", 5, {}, 26, linha1, na_linha, false, 1, linha_104},
        {"356", "segmento K", 3, {}, 21, banda, na_banda, false, 0, banda_237},
        {"356", "segmento K", 3, {{20, "2"}, {21, linha_1}}, 26, linha1, na_linha, false, 0, linha_104},
        {"399", "segmento D", 3, {}, 21, banda, na_banda, false, 0, banda_237},
        {"399", "segmento D", 3, {{20, "2"}, {21, linha_1}}, 26, linha1, na_linha, false, 0, linha_104},
        {"634", "segmento D", 3, {}, 21, banda, na_banda, true, 0, tcmc7_237},
        {"033", "segmento D", 3, {}, 21, banda, na_banda, true, 0, tcmc7_237},
        {"001", "segmentos N e O", 3, {}, 18, banda, na_banda, true, 0, tcmc7_237},
        {"001", "segmentos N e O", 4, {}, 18, segmento_o, na_linha, false, 1,
         {"104", "00456", "018", "000789", "000000987654"}},
    };
    // The readers that read no band and no first line.
    const std::set<std::string> sem_banda = {
        "237",  // the 160 positions carry the cheque's parts without their check digits
        "041",  // reads no return
    };
    pasta_temporaria pasta("custodia_banda");
    std::set<std::string> cobertos;
    int recusas = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + " " + c.arquivo + " line " + std::to_string(c.linha) +
                     " from " + std::to_string(c.de));
        cobertos.insert(c.banco);
        const TStringList modelado = modelo(c.banco, c.arquivo);
        std::vector<std::string> linhas(modelado.begin(), modelado.end());
        std::string& detalhe = linhas[static_cast<std::size_t>(c.linha - 1)];
        for (const auto& [de, texto] : c.muda) detalhe.replace(static_cast<std::size_t>(de - 1), texto.size(), texto);
        // Through the host, as the user reads a return.
        TgbCobranca run;
        run.NomeArquivo = pasta / "custodia.ret";
        const auto ler = [&](const std::vector<std::string>& l) {
            runtime::write_file_bytes(run.NomeArquivo, danos::bytes_de(l));
            return test_support::mensagem([&] { EXPECT_TRUE(run.LerRetCheques()); });
        };
        const auto partes_lidas = [&] {
            const TgbCheque& ch = run.Cheques[c.cheque];
            return partes{ch.CodigoBanco, ch.CodigoAgencia, ch.CamaraCompensacao, ch.NumeroCheque,
                          ch.NumeroConta};
        };
        const auto cheques = [&] {
            std::vector<gb_cheque_fields> v;
            for (int i = 0; i < run.Cheques.Count(); ++i) v.push_back(run.Cheques[i]);
            return v;
        };
        ASSERT_EQ(ler(linhas), "");
        ASSERT_GT(run.Cheques.Count(), c.cheque);
        EXPECT_TRUE(partes_lidas() == c.lidas);
        const std::vector<gb_cheque_fields> lidos = cheques();

        const auto de = static_cast<std::size_t>(c.de - 1);
        const std::string posicoes = std::to_string(c.de) + "-" + std::to_string(c.de + static_cast<int>(c.lugares.size()) - 1);
        for (std::size_t p = 0; p < c.lugares.size(); ++p) {
            const char era = detalhe[de + p];
            const bool era_digito = era >= '0' && era <= '9';
            ASSERT_EQ(era_digito, c.lugares[p] != 's') << "place " << p + 1;
            const char proximo = era == '9' ? '0' : static_cast<char>(era + 1);
            for (const char novo : {proximo, ' ', 'x', '\xFF'}) {
                if (!era_digito && novo == proximo) continue;  // a separator has no next digit
                std::vector<std::string> d = linhas;
                d[static_cast<std::size_t>(c.linha - 1)][de + p] = novo;
                const std::string parte = runtime::cp1252_to_utf8(d[static_cast<std::size_t>(c.linha - 1)].substr(de, c.lugares.size()));
                SCOPED_TRACE("column " + std::to_string(c.de + static_cast<int>(p)) + " '" + parte + "'");
                const std::string erro = ler(d);
                const bool digito = novo >= '0' && novo <= '9';
                if (c.lugares[p] == 's' || (c.lugares[p] == 'd' && digito)) {
                    EXPECT_EQ(erro, "");
                    if (c.lugares[p] == 's') {
                        EXPECT_TRUE(cheques() == lidos);
                    }
                    continue;
                }
                ++recusas;
                if (c.so_digitos && !digito) {
                    EXPECT_EQ(erro, "Erro na leitura.");
                    continue;
                }
                EXPECT_EQ(erro, "Linha " + std::to_string(c.linha) + " do retorno, posições " + posicoes +
                                    ": '" + parte + "' " + c.erro);
                EXPECT_EQ(run.Cheques.Count(), 0);
            }
        }
    }
    for (const auto& m : custodia::membros())
        if (m.publica_retorno) {
            EXPECT_TRUE(cobertos.count(m.banco) || sem_banda.count(m.banco))
                << m.banco << " has no row: does it read a band or a first line?";
        }
    EXPECT_GE(recusas, 1000);
}

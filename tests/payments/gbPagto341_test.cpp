// Bank 341: the CNAB 240 and 400-character payment remittances compared byte for byte with the
// files in data/, and both returns read back into titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto341.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/payments/test_pagto.h"

namespace {

// Forty-four digits, the length of a bare bar code: four blocks of 11 with no check digits. The
// typed line puts one digit after each block and so has 48.
const char* const conta_luz = "83690000001500000010100012345678901234567890";

// Fixture for the remittance tests. Titles are gathered in run, then either written as a file and
// compared byte for byte through gerar, or turned straight into lines through linhas when a test
// checks single positions.
class Pagto341 : public pagto_run {
protected:
    Pagto341() : pagto_run("pagto341") { banco = "341"; }

    // Hides the base method of the same name, hence the qualified call inside: an unqualified one
    // would call itself. The house number is set before muda runs, so a test can still replace it.
    void titulo(const std::function<void(TgbTitulo&)>& muda)
    {
        pagto_run::titulo([&](TgbTitulo& t) {
            t.Cedente.Endereco.Numero = "1000-A";  // the headers keep its digits
            muda(t);
        });
    }

    // A credit to an account of the bank, a TED and a DOC to other banks' accounts.
    void creditos()
    {
        // The three titles are added in the order in which their segments are expected in the
        // file. This one is the credit inside the bank, the kind that opens the batch.
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flcreditocontacorrente;
            sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
                   "Centro", "04567", "São Paulo", "SP");
            conta(t, "341", "4321", "7", "98765", "1");
            t.SeuNumero = "PG 1001";
            t.NossoNumero = "123";
            t.DataVencimento = EncodeDate(2026, 3, 10);
            // With Currency's four decimals, 101250 is 10.1250 and the 101350 of the next title is
            // 10.1350. Both lie halfway between two cents, one above an even cent and the other
            // above an odd one, so the compared file fixes how such halves are rounded.
            t.Valorpagamento = Currency::from_raw(101250);
        });
        // Branch and account are shorter here than in the first title, the branch has no digit and
        // the account's digit is a letter, so the file also pins how such values are laid out in
        // fixed-width fields.
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = fltedoutratitularidade;
            sacado(t, tiPessoaJuridica, "98765432000110", "Fornecedora Beta S/A", "Av. Brasil", "2500", "",
                   "Jardins", "01430001", "São Paulo", "SP");
            conta(t, "237", "55", "", "1234567", "X");
            t.SeuNumero = "PG 1002";
            t.DataVencimento = EncodeDate(2026, 3, 11);
            t.Valorpagamento = Currency::from_raw(101350);
        });
        // Neither a person nor a company: a three-digit registration number and a house number
        // without digits go through the same fields as the regular ones above.
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flDOCC;
            sacado(t, tiOutro, "123", "Ana Maria", "Rua Um", "s/n", "", "Vila Nova", "12345678", "Campinas", "SP");
            conta(t, "001", "123", "", "45678", "9");
            t.SeuNumero = "PG 1003";
            t.DataVencimento = EncodeDate(2026, 3, 12);
            t.Valorpagamento = centavos(5000);
        });
    }

    // Adds a bill with the address of the payee left empty. The bar code and the payee are filled
    // in before muda, which then sets dates, amounts and the title's own number, or nothing when
    // the test does not care about them.
    void boleto(const char* codigo, const char* nome, TTipoInscricao tipo, const char* cpf,
                const std::function<void(TgbTitulo&)>& muda)
    {
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = flBloqueto;
            t.CodBarraPgto = codigo;
            sacado(t, tipo, cpf, nome, "", "", "", "", "", "", "");
            muda(t);
        });
    }

    // Calls the generator directly, without saving a file, so that tests can index the lines. A
    // false result is reported by EXPECT_TRUE without stopping, and the list is still returned.
    TStringList linhas()
    {
        TStringList l;
        EXPECT_TRUE(gbPagto341::GerarPagtoCNAB240(run, l));
        return l;
    }
};

// Three titles of two segments give six detail lines between the file header, the batch header and
// the two trailers: ten lines.
TEST_F(Pagto341, CreditsShareTheirTitlesNumberAcrossSegmentsAAndB)
{
    // The TED and the DOC after a first credit stay A and B in its batch.
    creditos();
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag341_creditos.rem")));
    const TStringList l = linhas();
    ASSERT_EQ(l.Count(), 10);
    // Details stand at indexes 2 to 7, and integer division pairs them: 2 and 3 give 00001, 4 and
    // 5 give 00002, 6 and 7 give 00003. Offset 8 is position 9 of the record.
    for (int i = 2; i < 8; ++i) EXPECT_EQ(l[i].substr(8, 5), "0000" + std::to_string(i / 2)) << i;
    // The batch trailer counts its own header and itself with the details, 6 + 2 = 8. The file
    // trailer below counts the whole file, 10 lines.
    EXPECT_EQ(l[8].substr(17, 6), "000008");
    EXPECT_EQ(l[9].substr(23, 6), "000010");
}

// The titles are added out of order on purpose: a bill of bank 341, a PIX, a bill of another bank,
// then a second bill of 341. The compared file therefore depends on how the generator groups them
// and not on the order of the list.
TEST_F(Pagto341, BillsOfTheBankFirstThenTheOthersWithAPixPaymentToAKey)
{
    // "3" in the file header and the first batch, then the "9" the first batch's segments left.
    inscricao = tiOutro;
    // The first three digits of the bar code are the issuing bank, 341 here and 033 in the bill
    // further down. The amounts agree: 15000 less 100 and 50, plus 25, 10 and 5, is the 14890
    // paid.
    boleto("34191790010104351004791020150008291070026000", "Distribuidora Um Ltda", tiPessoaJuridica,
           "11222333000181", [](TgbTitulo& t) {
               t.DataVencimento = EncodeDate(2026, 3, 15);
               t.DataBaixa = EncodeDate(2026, 3, 14);
               t.ValorDocumento = centavos(15000);
               t.ValorAbatimento = centavos(100);
               t.ValorDesconto = centavos(50);
               t.ValorMulta = centavos(25);
               t.ValorMoraJuros = centavos(10);
               t.ValorOutrasDespesas = centavos(5);
               t.Valorpagamento = centavos(14890);
               t.SeuNumero = "BL 1";
           });
    // Paid by key, so no bank account is given for the payee. An empty key would stop the run, as
    // the test of refused titles shows.
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flPIX;
        sacado(t, tiPessoaFisica, "12345678909", "Fulano de Tal", "", "", "", "", "", "", "");
        t.Sacado.TipoChavePix = "02";
        t.Sacado.ChavePix = "fulano@exemplo.com.br";
        t.DataVencimento = EncodeDate(2026, 3, 12);
        t.ValorDocumento = t.Valorpagamento = centavos(100);
        t.SeuNumero = "PIX 1";
    });
    // The other bank's bill. Its due date and its payment date differ by a day, so exchanging the
    // two fields would change the file.
    boleto("03399876500000050009123456700000000123450101", "Maria Souza", tiPessoaFisica, "98765432100",
           [](TgbTitulo& t) {
               t.DataVencimento = EncodeDate(2026, 3, 20);
               t.DataBaixa = EncodeDate(2026, 3, 19);
               t.ValorDocumento = t.Valorpagamento = centavos(50000);
               t.SeuNumero = "BL 2";
           });
    // A short bar code: each slice zero-filled on the left.
    boleto("3419123", "Loja Delta Ltda", tiPessoaJuridica, "44555666000199", [](TgbTitulo& t) {
        t.DataVencimento = t.DataBaixa = EncodeDate(2026, 3, 16);
        t.ValorDocumento = t.Valorpagamento = centavos(2000);
        t.SeuNumero = "BL 3";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag341_boletos.rem")));
}

// Both pairs hold two bills of the same kind: two bar codes of bank 341, then two of other banks,
// 033 and 237. Neither pair may be split over several batches.
TEST_F(Pagto341, BillsOfOneKindMakeOneBatch)
{
    const struct {
        const char* primeiro;
        const char* segundo;
        const char* forma;
    } casos[] = {
        {"34191790010104351004791020150008291070026000", "34199999999999999999999999999999999999999999", "30"},
        {"03399876500000050009123456700000000123450101", "23793381286000782713695000063305975520000008", "31"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.forma);
        // The run is shared by the cases. Without clearing it the second case would hold four
        // bills of both kinds.
        run.Titulos.Clear();
        boleto(c.primeiro, "Um", tiPessoaFisica, "1", [](TgbTitulo&) {});
        boleto(c.segundo, "Dois", tiPessoaFisica, "2", [](TgbTitulo&) {});
        const TStringList l = linhas();
        // Two lines for each bill, 4 in all, plus two headers and two trailers make 8.
        ASSERT_EQ(l.Count(), 8);
        // Positions 12 and 13 of the batch header hold the form of payment: 30 for bills of the
        // bank itself, 31 for those of others.
        EXPECT_EQ(l[1].substr(11, 2), c.forma);
        // Index 4 is the first line of the second bill, after two lines of the first. Its number
        // is 2 and not 3, so the number counts bills and not lines.
        EXPECT_EQ(l[4].substr(8, 6), "00002J");
        // The file trailer's count of batches, which is 1 when both bills share one.
        EXPECT_EQ(l[7].substr(17, 6), "000001");
    }
}

TEST_F(Pagto341, UtilityAndTaxBillsGoAsTypedLinesInSegmentO)
{
    // Set before the titles are added, because a title takes the kind of registration in force
    // when it is added; the 400-character test relies on this to change it between two titles.
    inscricao = tiPessoaFisica;
    // This bill brings the 44-digit bar code, which has to be converted to the 48-digit typed
    // line. The next one brings 48 digits already and covers the other accepted length.
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flPagConcessionarias;
        t.CodBarraPgto = conta_luz;
        t.Sacado.Nome = "Companhia de Luz";
        t.DataVencimento = EncodeDate(2026, 3, 25);
        t.DataBaixa = EncodeDate(2026, 3, 24);
        t.Valorpagamento = centavos(15000);
        t.SeuNumero = "CONTA 1";
    });
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flPagTribCodBarra;
        t.CodBarraPgto = "858000000019123456789012345678901234567890123456";
        t.Sacado.Nome = "Prefeitura";
        t.DataVencimento = t.DataBaixa = EncodeDate(2026, 3, 26);
        t.Valorpagamento = centavos(9999);
        t.SeuNumero = "TRIB 1";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag341_tributos.rem")));
}

// Covers the two accepted lengths, 44 and 48 digits, and one that is refused. In the sum below,
// products above 9 count by their digits, and the check digit is what takes the total to the next
// multiple of ten: 24 needs 6.
TEST(Pagto341Linha, TypedLineOfABarCode)
{
    // 83690000001: from the right 1x2, 9x1, 6x2=12 (3), 3x1, 8x2=16 (7): 24, digit 6.
    EXPECT_EQ(gbPagto341::GerarLinhaDigitavel(conta_luz), "836900000016" "500000010107" "001234567897"
                                                          "012345678903");
    // Forty-eight digits come back as they are, with no check digit worked out again. By the rule
    // above eleven sevens would give 5 (6 x 5 + 5 x 7 = 65), yet the 7 in that place is kept.
    const std::string typed(48, '7');
    EXPECT_EQ(gbPagto341::GerarLinhaDigitavel(typed), typed);
    // One digit short of a typed line, so neither accepted length. The error text ends with the
    // code itself, which lets the user find the bill.
    const std::string curto(47, '1');
    EXPECT_EQ(mensagem([&] { gbPagto341::GerarLinhaDigitavel(curto); }), "Código de Barras inválido." + curto);
}

TEST_F(Pagto341, TitlesThatCannotBeWrittenStopTheRunAndNothingIsSaved)
{
    // Declared ahead of the table and kept for the whole test: one case stores curto.c_str(), a
    // pointer into this string that would dangle if it were destroyed or changed first.
    const std::string curto(47, '1');
    // Each row spoils one title in a single way and gives the exact text expected. The last row
    // has a valid form of payment and fails on its type of service instead.
    const struct {
        TFormaLancamento forma;
        const char* codigo;
        const char* chave;
        TTipoServico servico;
        std::string falha;
    } casos[] = {
        {flPIX, "", "", tspagtodiversos, "Chave PIX não preenchida"},
        {flBloqueto, "", "", tspagtodiversos, "Codigo de barras nao preenchido"},
        {flPagTributoFederalDarfGPS, "", "", tspagtodiversos, "Codigo de barras nao preenchido"},
        {flPagTribCodBarraMunic, curto.c_str(), "", tspagtodiversos, "Código de Barras inválido." + curto},
        {flOrdemdePagamento, "", "", tspagtodiversos, "Forma de pagamento inválida para este banco."},
        {flcreditocontacorrente, "", "", tsPagtoCt_Trib_Impostos, "Tipo de Servico Inválido."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falha);
        run.Titulos.Clear();
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = c.forma;
            t.CodBarraPgto = c.codigo;
            t.Sacado.ChavePix = c.chave;
            t.TipoServico = c.servico;
        });
        EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }), c.falha);
        // The failure has to come before the output file is created; a partial remittance must not
        // be left on disk. As no earlier case leaves a file either, the check holds for each row.
        EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    }
    TStringList l;
    // Each generator refuses the layout of the other. The run still holds the last bad title, so
    // getting this text also shows that the layout is checked before the titles.
    run.LayoutArquivo = laCNAB400;
    EXPECT_EQ(mensagem([&] { gbPagto341::GerarPagtoCNAB240(run, l); }),
              "CNAB240 é o único layout disponível para Este banco ");
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { gbPagto341::GerarPagtoCNAB400(run, l); }),
              "CNAB400 é o único layout disponível para Este banco ");
}

// ---- the 400-character file ----

TEST_F(Pagto341, Cnab400FileNumbersItsDetailsAfterTheHeader)
{
    run.LayoutArquivo = laCNAB400;
    // The account and its digit come joined in one string, with the separate digit left empty,
    // unlike in the 240-character tests. The abatement, discount, expenses, interest and fine are
    // all different, so exchanged fields would show in the file.
    titulo([](TgbTitulo& t) {
        t.EspecieDocumento = edNotaFiscal;
        t.FormaLancamento = flcreditocontacorrente;
        t.SeuNumero = "NF 1";
        t.NumeroDocumento = "NF-123";
        sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "", "", "", "", "", "", "");
        conta(t, "341", "4321", "", "98765-1", "");
        t.DataVencimento = EncodeDate(2026, 3, 10);
        t.ValorDocumento = centavos(10000);
        t.ValorAbatimento = centavos(100);
        t.ValorDesconto = centavos(50);
        t.ValorOutrasDespesas = centavos(5);
        t.ValorMoraJuros = centavos(10);
        t.ValorMulta = centavos(25);
    });
    // A transfer that carries a bar code as well as a bank account, and a document kind other than
    // the first title's, so the file shows what one detail writes when both are filled in.
    titulo([](TgbTitulo& t) {
        t.EspecieDocumento = edDuplicata;
        t.FormaLancamento = fldocted;
        t.SeuNumero = "DP 2";
        t.NumeroDocumento = "DUP-9";
        sacado(t, tiPessoaJuridica, "98765432000110", "Fornecedora Beta S/A", "", "", "", "", "", "", "");
        conta(t, "237", "55", "", "1234567", "");
        t.CodBarraPgto = "34191790010104351004791020150008291070026000";
        t.DataVencimento = EncodeDate(2026, 3, 11);
        t.ValorDocumento = centavos(25050);
    });
    // A cedente of another kind writes "03", whatever the title before it left.
    inscricao = tiOutro;
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flPIX;
        t.SeuNumero = "OUT 3";
        sacado(t, tiOutro, "123", "Ana Maria", "", "", "", "", "", "", "");
        conta(t, "001", "123", "", "45678", "");
        t.DataVencimento = EncodeDate(2026, 3, 12);
        t.ValorDocumento = centavos(1);
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag341_400.rem")));
    // Generating the file must leave the caller's titles as they were; the document kind of the
    // first one is read again to check it.
    EXPECT_EQ(run.Titulos[0].EspecieDocumento, edNotaFiscal);
}

// The first title is acceptable and the second is not. The text must name 77, the number of the
// offending title, and no file may remain although the first title could have been written.
TEST_F(Pagto341, Cnab400RefusesATitleOfAnotherBank)
{
    run.LayoutArquivo = laCNAB400;
    titulo([](TgbTitulo& t) { t.NossoNumero = "11"; });
    titulo([](TgbTitulo& t) {
        t.NossoNumero = "77";
        t.Cedente.ContaBancaria.Banco.SetCodigo("237");
    });
    EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }),
              "O título (Nosso Número: 77) não pertence ao banco 341 ");
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
}

// ---- returns ----

std::string cents15(int c)
{
    // Cents as a 15-digit amount field filled with zeros: 1012 becomes 000000000001012. It expects
    // zero or more, since a minus sign would end up behind the zeros.
    std::string s = std::to_string(c);
    return std::string(15 - s.size(), '0') + s;
}

// File header of a 240-character return. The pairs give a position counted from 1 and the text to
// put there. Position 143 tells a return, 2, from other files, and the date at 144 is what the
// reader puts in DataArquivo.
std::string header_240(const char* tipo_retorno = "2")
{
    return linha(240, {{1, "341"}, {4, "0000"}, {8, "0"}, {18, "2"}, {19, "12345678000195"},
                       {33, "CONVENIO 0000016"}, {53, "01234"}, {58, "5"}, {59, "000013000123"},
                       {72, "4"}, {73, "EMPRESA TESTE LTDA"}, {143, tipo_retorno}, {144, "09032026"}});
}

// Segment A of one payment. The document amount at 120 and the paid amount at 163 differ, so that
// a mix-up shows. The credit date at 155 is zeros. From 231 there is room for five occurrence
// codes of two characters.
std::string detalhe_a(const std::string& ocorrencias, const std::string& seu)
{
    return segmento('A', {{1, "3410001"}, {8, "3"}, {44, "JOSE DA SILVA"}, {74, seu}, {94, "10032026"},
                          {120, cents15(1012)}, {135, "NOSSO A"}, {155, "00000000"}, {163, cents15(1000)},
                          {231, ocorrencias}});
}

// Wraps the details in a complete file: file header, batch header, details, batch trailer, file
// trailer. The letter at position 9 of the batch header must be C for the reader to accept it.
TStringList retorno_240(std::initializer_list<std::string> detalhes, const char* lote = "C")
{
    TStringList l;
    l.Add(header_240());
    l.Add(linha(240, {{1, "3410001"}, {8, "1"}, {9, lote}}));
    for (const auto& d : detalhes) l.Add(d);
    l.Add(linha(240, {{1, "3410001"}, {8, "5"}}));
    l.Add(linha(240, {{1, "3419999"}, {8, "9"}}));
    return l;
}

// Fixture for the returns. A return is passed to the reader as lines in memory, and the results
// are looked up in run.
class Retorno341 : public ::testing::Test {
protected:
    Retorno341()
    {
        // Must come before ler, which finds the class by its name in the registry.
        register_payment_plugins();
        // Just a name for the error texts here, as ler hands over the lines itself. The test that
        // reads through the host replaces it with the path of a real file.
        run.NomeArquivo = "retorno.ret";
    }
    bool ler(const TStringList& l)
    {
        // Goes through the class registry and calls the method by name, so a renamed class or
        // method breaks here and not at compile time.
        return runtime::FindClass("Tgbpagto341")->method<gb_op_ler>("LerRetpagto")(run, l);
    }
    TgbCobranca run;
};

// The codes are read in slots of two characters. The first slot alone fills OcorrenciaPgto1, while
// the reason joins the texts of the filled slots with a bar and passes over blank ones. In the
// last row 00 decides the type, although BD and Q9 follow it.
TEST_F(Retorno341, EachPaymentIsATitleOfItsOwnWithTheJoinedOccurrenceTexts)
{
    const struct {
        const char* campo;  // positions 231-240
        const char* primeira;
        const char* motivo;
        TTipoOcorrencia tipo;
    } casos[] = {
        {"00", "00 - Pagamento Efetuado", "00 - Pagamento Efetuado", toRetornoLiquidado},
        // Nothing of the payment before carries over.
        {"  RJ", "", "RJ - REGISTRO REJEITADO", toRetornoRegistroRecusado},
        {"AE", "AE - DATA DE PAGAMENTO ALTERADA", "AE - DATA DE PAGAMENTO ALTERADA", toRetornoDadosAlterados},
        {"BE", "BE - PAGAMENTO AGENDADO COM FORMA ALTERADA PARA OP",
         "BE - PAGAMENTO AGENDADO COM FORMA ALTERADA PARA OP", toRetornoRegistroConfirmado},
        {"  ", "", "", toRetornoRegistroRecusado},
        {"Q9", "Q9 - Outras Ocorrencias nao especificadas", "Q9 - Outras Ocorrencias nao especificadas",
         toRetornoRegistroRecusado},
        {"00BDQ9", "00 - Pagamento Efetuado",
         "00 - Pagamento Efetuado | BD - PAGAMENTO AGENDADO | Q9 - Outras Ocorrencias nao especificadas",
         toRetornoLiquidado},
    };
    // With no details the helper gives two headers and two trailers. The two deletions drop the
    // trailers, which are added again once the details are in place.
    TStringList l = retorno_240({});
    l.Delete(l.Count() - 1);
    l.Delete(l.Count() - 1);
    int n = 0;
    for (const auto& c : casos) {
        // The counter goes up before it is used, so the payments are CASO 1 to CASO 7 and those
        // with odd numbers get a segment B.
        l.Add(detalhe_a(c.campo, "CASO " + std::to_string(++n)));
        // Every other payment with its segment B.
        if (n % 2) l.Add(segmento('B', {{1, "3410001"}, {8, "3"}}));
    }
    l.Add(linha(240, {{1, "3410001"}, {8, "5"}}));
    l.Add(linha(240, {{1, "3419999"}, {8, "9"}}));
    ASSERT_TRUE(ler(l));
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    // Equal to the number of segments A: a segment B completes the payment before it and must not
    // open a title.
    ASSERT_EQ(run.Titulos.Count(), n);
    for (int i = 0; i < n; ++i) {
        const auto& c = casos[i];
        const TgbTitulo& t = run.Titulos[i];
        SCOPED_TRACE(c.campo);
        // The title's own number keeps the padding of its 16-character field: 6 characters and 10
        // spaces. The cedente's name below is expected without padding.
        EXPECT_EQ(t.SeuNumero, "CASO " + std::to_string(i + 1) + std::string(10, ' '));
        EXPECT_EQ(t.OcorrenciaPgto1, c.primeira);
        EXPECT_EQ(t.MotivoRejeicaoComando, c.motivo);
        EXPECT_EQ(t.TipoOcorrencia, c.tipo);
        // The longest row fills three slots, so the fifth comes back as two spaces for all the
        // payments, not as an empty string.
        EXPECT_EQ(t.CodOcorrenciaPgto5, "  ");
        EXPECT_EQ(t.Cedente.Nome, "EMPRESA TESTE LTDA");
        EXPECT_EQ(t.Cedente.CodigoCedente, "CONVENIO 0000016");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "341");
    }
    EXPECT_EQ(run.Titulos[6].CodOcorrenciaPgto3, "Q9");
    EXPECT_EQ(run.Titulos[6].CodOcorrenciaPgto4, "  ");
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
}

// Four detail lines give three titles, as the J with 52 at position 18 is not a payment of its
// own. Amounts and dates differ within a segment so that a field read from the wrong position is
// noticed.
TEST_F(Retorno341, SegmentsJAndOAreReadAndAJ52AddsNothing)
{
    const TStringList l = retorno_240({
        detalhe_a("BD", "PG 1"),
        segmento('J', {{1, "3410001"}, {8, "3"}, {62, "DISTRIBUIDORA UM"}, {92, "15032026"},
                       {100, cents15(15000)}, {115, cents15(150)}, {145, "14032026"}, {153, cents15(14890)},
                       {183, "BL 1"}, {216, "NOSSO J"}, {231, "00"}}),
        segmento('J', {{1, "3410001"}, {8, "3"}, {18, "52"}, {20, "2"}, {36, "EMPRESA TESTE"}, {92, "NOME"}}),
        segmento('O', {{1, "3410001"}, {8, "3"}, {66, "COMPANHIA DE LUZ"}, {96, "25032026"},
                       {122, cents15(15000)}, {137, "24032026"}, {145, cents15(14999)}, {175, "CONTA 1"},
                       {216, "NOSSO O"}, {231, "AE"}}),
    });
    ASSERT_TRUE(ler(l));
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA" + std::string(17, ' '));
    EXPECT_EQ(a.ValorDocumento, centavos(1012));
    EXPECT_EQ(a.Valorpagamento, centavos(1000));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, TDateTime(0));  // a scheduled payment has no credit date yet
    EXPECT_EQ(a.NossoNumero, "NOSSO A" + std::string(8, ' '));
    EXPECT_EQ(a.TipoOcorrencia, toRetornoRegistroConfirmado);
    const TgbTitulo& j = run.Titulos[1];
    EXPECT_EQ(j.DataVencimento, EncodeDate(2026, 3, 15));
    EXPECT_EQ(j.DataCredito, EncodeDate(2026, 3, 14));
    EXPECT_EQ(j.ValorDocumento, centavos(15000));
    EXPECT_EQ(j.ValorAbatimento, centavos(150));
    EXPECT_EQ(j.Valorpagamento, centavos(14890));
    EXPECT_EQ(j.NossoNumero, "NOSSO J" + std::string(8, ' '));
    // Segment J fills the credit date but leaves this one at zero. In segment O, below, one date
    // at position 137 goes to both.
    EXPECT_EQ(j.DataOcorrencia, TDateTime(0));
    EXPECT_EQ(j.TipoOcorrencia, toRetornoLiquidado);
    const TgbTitulo& o = run.Titulos[2];
    EXPECT_EQ(o.DataCredito, EncodeDate(2026, 3, 24));
    EXPECT_EQ(o.DataOcorrencia, EncodeDate(2026, 3, 24));
    EXPECT_EQ(o.ValorDocumento, centavos(15000));
    EXPECT_EQ(o.Valorpagamento, centavos(14999));
    EXPECT_EQ(o.SeuNumero, "CONTA 1" + std::string(13, ' '));
    // The segment J before this one had an abatement of 150, which must not carry over to the next
    // title.
    EXPECT_EQ(o.ValorAbatimento, Currency());
    EXPECT_EQ(o.TipoOcorrencia, toRetornoDadosAlterados);
}

// One flaw at a time: the list is rebuilt or its header restored before the next is introduced, so
// each text can be tied to its cause.
TEST_F(Retorno341, HeadersThatAreNotOfAPaymentReturnAreRefused)
{
    TStringList l = retorno_240({detalhe_a("00", "PG 1")}, "D");
    EXPECT_EQ(mensagem([&] { ler(l); }), "Este não é um lote de retorno de cobrança");
    l = retorno_240({detalhe_a("00", "PG 1")});
    l[0] = header_240("1");
    EXPECT_EQ(mensagem([&] { ler(l); }), "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240");
    l[0] = header_240();
    // Index 7 is position 8, the record type, which is 0 in a file header.
    l[0][7] = '1';
    EXPECT_EQ(mensagem([&] { ler(l); }),
              "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");
    // None of the three refused files may leave a title behind, even though they hold a
    // well-formed payment.
    EXPECT_EQ(run.Titulos.Count(), 0);
    // The record length picks the layout. With 350 characters it is neither 240 nor 400, so the
    // layout is set to laOutro and the error gives the length found.
    const TStringList outro = lista({std::string(350, '0'), std::string(350, '0'), std::string(350, '0')});
    EXPECT_EQ(mensagem([&] { ler(outro); }), "Tamanho de registro inválido: 350");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
}

TEST_F(Retorno341, Cnab400DetailsWithTheirRejectionTexts)
{
    // The detail is marked by the letter at position 14, the eleventh character of the text placed
    // at 4. The list below also has lines with a B there, or with an A but next to the header or
    // the trailer; they yield no title.
    const std::string detalhe = linha(400, {{1, "1"}, {2, "02"}, {4, "1234567890A234"}, {18, "04567890"},
        {29, "0001234"}, {38, "NF 1"}, {63, "00012345678909"}, {108, "BD "}, {111, "150324"},
        {153, "0000000010000"}, {199, "  JOSE DA SILVA  "}, {313, "ABC100999   213"}, {372, "0000000009990"},
        {385, "160324"}});
    // The line after a detail is passed over, whatever it holds.
    std::string seguinte = detalhe;
    seguinte.replace(37, 4, "NF 9");
    const TStringList l = lista({
        linha(400, {{1, "0"}, {2, "2"}, {47, " EMPRESA TESTE"}, {77, "341"}, {95, "150324"}, {389, "000027"}}),
        linha(400, {{1, "1"}, {14, "A"}}),
        detalhe, seguinte,
        linha(400, {{1, "1"}, {14, "B"}}),
        linha(400, {{1, "1"}, {14, "A"}}),
        linha(400, {{1, "9"}}),
    });
    ASSERT_TRUE(ler(l));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    // The file gives the year in two digits, 24. The expected date uses the same window function
    // as the reader, so the test does not fix a century.
    EXPECT_EQ(run.DataArquivo, EncodeDate(cnab::ano_na_janela(24), 3, 15));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 1);
    const TgbTitulo& t = run.Titulos[0];
    EXPECT_EQ(t.Cedente.Nome, "EMPRESA TESTE");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "341");
    EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
    // Here spaces are removed on both sides, whereas the 240-character reader keeps the padding of
    // this name.
    EXPECT_EQ(t.Sacado.Nome, "JOSE DA SILVA");
    // The field at 313 holds five codes of three characters: ABC, 100, 999, a blank one and 213.
    // Four texts are expected, each ended by a carriage return and one of them empty. ABC, not
    // being in the table, comes back as itself.
    EXPECT_EQ(t.MotivoRejeicaoComando, "ABC\rConta-Corrente não Cadastrada.\r\rArquivo já processado.\r");
    // A three-character code never matches the two-character table.
    EXPECT_EQ(t.CodOcorrenciaPgto1, "BD ");
    EXPECT_EQ(t.OcorrenciaPgto1, "BD - Outras Ocorrencias nao especificadas");
    // An unknown code is classed as other occurrences in this layout; in the 240-character return
    // the unknown Q9 counts as a refused record.
    EXPECT_EQ(t.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(t.DataOcorrencia, EncodeDate(cnab::ano_na_janela(24), 3, 15));
    EXPECT_EQ(t.ValorDocumento, centavos(10000));
    EXPECT_EQ(t.Valorpagamento, centavos(9990));
    EXPECT_EQ(gbPagto341::DescricaoRejeicaoCNAB400("   "), "");
    EXPECT_EQ(gbPagto341::DescricaoOcorrenciaPgto("   "), "");

    // Works on a copy so that one header character is wrong at a time. Position 2 must be 2 for a
    // return, and position 1, changed in the second copy, must be 0 for a header.
    TStringList ruim = l;
    ruim[0][1] = '1';
    EXPECT_EQ(mensagem([&] { ler(ruim); }), "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240");
    ruim = l;
    ruim[0][0] = '1';
    EXPECT_EQ(mensagem([&] { ler(ruim); }),
              "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB400");
}

// Unlike the tests above, this one starts from the file name, so opening the file and choosing the
// bank's reader are covered as well.
TEST_F(Retorno341, TheHostReadsBothReturnsOfTheBank)
{
    run.NomeArquivo = dados("ret341_pagamentos.ret");
    ASSERT_TRUE(run.LerRetPgto());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    ASSERT_EQ(run.Titulos.Count(), 3);
    EXPECT_EQ(run.Titulos[0].SeuNumero, "PG 1001" + std::string(9, ' '));
    EXPECT_EQ(run.Titulos[0].TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(run.Titulos[1].Sacado.Nome, "DISTRIBUIDORA UM LTDA" + std::string(9, ' '));
    EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(run.Titulos[2].MotivoRejeicaoComando,
              "RJ - REGISTRO REJEITADO | IK - TRIBUTO NÃO LIQUIDÁVEL VIA SISPAG OU NÃO CONVENIADO COM ITAÚ");
    EXPECT_EQ(run.Titulos[2].Cedente.NumeroCPFCGC, "12345678000195");

    // The same run is used again. Two titles are expected afterwards and not five, so reading a
    // return must discard the titles of the one before and set the layout anew.
    run.NomeArquivo = dados("ret341_400.ret");
    ASSERT_TRUE(run.LerRetPgto());
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    ASSERT_EQ(run.Titulos.Count(), 2);
    EXPECT_EQ(run.Titulos[0].MotivoRejeicaoComando, "Conta-Corrente não Cadastrada.\rArquivo já processado.\r");
    EXPECT_EQ(run.Titulos[1].Cedente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(run.Titulos[1].OcorrenciaPgto1, "ABC - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(run.Titulos[1].MotivoRejeicaoComando, "ABC\r");
    EXPECT_EQ(run.Titulos[1].DataCredito, TDateTime(0));
}

TEST(Pagto341Ocorrencias, TheBanksTableHas109Codes)
{
    // Pins the size of the table: adding or dropping a code has to be matched here.
    EXPECT_EQ(gbPagto341::ocorrencias_341().size(), 109u);
    EXPECT_EQ(gbPagto341::DescricaoOcorrenciaPgto("X4"), "X4 - FORMA 32 INVÁLIDA");
    // The code is trimmed before it is shown, so a space and X gives X alone, followed by the text
    // for codes outside the table.
    EXPECT_EQ(gbPagto341::DescricaoOcorrenciaPgto(" X"), "X - Outras Ocorrencias nao especificadas");
}

}  // namespace

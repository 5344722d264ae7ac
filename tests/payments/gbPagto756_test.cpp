// Banks 756 and 748: the CNAB 240 payment remittances compared byte for byte with the files in
// data/, the failures that stop a run, and the return read back into titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto756.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/payments/test_pagto.h"

namespace {

// A payee with an account at bank 756 itself, so a credit to him stays inside the paying bank in
// the 756 tests. Forma, dates and amounts are left to the caller.
void jose(TgbTitulo& t)
{
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12", "Centro",
           "04567", "São Paulo", "SP");
    conta(t, "756", "4321", "7", "98765", "1");
}

// A payee at another bank, whose code is given as "1" and not "001". The agency has no check digit
// and the account's is the letter X, so the expected files cover short, empty and non-numeric
// values.
void beta(TgbTitulo& t)
{
    sacado(t, tiPessoaJuridica, "98765432000110", "Fornecedora Beta SA", "Av. Brasil", "2500", "", "Jardins",
           "01430001", "Rio de Janeiro", "RJ");
    conta(t, "1", "55", "", "1234567", "X");
}

// A payee at a third bank, with "s/n" where a house number is expected, which puts an address
// without digits into the expected files.
void maria(TgbTitulo& t)
{
    sacado(t, tiPessoaFisica, "98765432100", "Maria Souza", "Rua Sete", "s/n", "", "Vila Nova", "80000000",
           "Curitiba", "PR");
    conta(t, "237", "1234", "0", "55555", "6");
}

// Fixture for the writers of banks 756 and 748. The bank is read from banco when titles are added,
// so a test for 748 has to assign it before it calls either of the two sets below.
class Pagto756 : public pagto_run {
protected:
    Pagto756() : pagto_run("pagto756") { banco = "756"; }

    // The address number is set before muda runs, so a test can still replace it or the rest of
    // the cedente.
    void titulo(const std::function<void(TgbTitulo&)>& muda)
    {
        pagto_run::titulo([&](TgbTitulo& t) {
            t.Cedente.Endereco.Numero = "1000 A";  // the headers write its digits
            muda(t);
        });
    }

    // Two credits, a tax bill by its typed line, a utility bill by its bar code, a credit.
    void creditos_e_tributos()
    {
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flcreditocontacorrente;
            t.TipoServico = tspagamentofornecedor;
            jose(t);
            t.SeuNumero = "PG 1001";
            t.NossoNumero = "123";
            t.DataVencimento = EncodeDate(2026, 3, 10);
            // Deliberately not the net of the amounts below, which would be 10000 - 100 - 50 + 25
            // + 10 + 20 = 9905. Finding 9876 in segment A proves that the writer copies
            // Valorpagamento and doesn't work it out.
            t.Valorpagamento = centavos(9876);
            t.ValorDocumento = centavos(10000);
            t.ValorAbatimento = centavos(100);
            t.ValorDesconto = centavos(50);
            t.ValorMoraJuros = centavos(25);
            t.ValorOutrasDespesas = centavos(10);
            t.ValorMulta = centavos(20);
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flcreditocontacorrente;
            t.TipoServico = tspagamentofornecedor;
            beta(t);
            t.SeuNumero = "PG 1002 COM TEXTO LONGO";
            t.DataVencimento = EncodeDate(2026, 3, 11);
            t.Valorpagamento = t.ValorDocumento = Currency::from_raw(101350);
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flPagTribCodBarra;
            sacado(t, tiPessoaJuridica, "46395000000139", "Prefeitura Municipal", "", "", "", "", "", "", "");
            t.SeuNumero = "IPTU 1";
            t.DataVencimento = EncodeDate(2026, 3, 15);
            t.DataBaixa = EncodeDate(2026, 3, 14);
            t.Valorpagamento = centavos(25000);
            // A typed line of 48 digits, four groups of twelve. In this kind of bill each group
            // ends in a check digit, and dropping the four leaves the 44 digits of the bar code.
            t.CodBarraPgto = "817000000001" "012345678902" "123456789013" "234567890124";
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flPagTribCodBarra;
            sacado(t, tiPessoaJuridica, "43776517000180", "Companhia de Agua", "", "", "", "", "", "", "");
            t.SeuNumero = "AGUA 3";
            t.NossoNumero = "77";
            t.DataVencimento = t.DataBaixa = EncodeDate(2026, 3, 16);
            t.Valorpagamento = centavos(1234);
            t.CodBarraPgto = "85890000001234500100000000000000000000000012";
        });
        // Its forma is that of the first two credits, but the tax bills stand between them, so it
        // can't join their batch and opens a third.
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flcreditocontacorrente;
            maria(t);
            t.SeuNumero = "PG 1003";
            t.DataVencimento = EncodeDate(2026, 3, 17);
            t.Valorpagamento = t.ValorDocumento = centavos(500);
        });
    }

    // A bill of the bank, a DOC, a TED to another holder, a bill of bank 341 with a short code.
    void boletos_doc_e_ted()
    {
        // Taken from the fixture so that the first bill's bar code begins with the paying bank's
        // own code in both tests, 756 or 748.
        const std::string proprio = banco;
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = flBloqueto;
            sacado(t, tiPessoaJuridica, "11222333000181", "Distribuidora Gama Ltda", "", "", "", "", "", "", "");
            // The payee's account is at 237 while the bar code names the paying bank, so the two
            // banks can't be mistaken for each other in the expected file.
            conta(t, "237", "1", "2", "3", "4");
            t.SeuNumero = "BOL 1";
            t.NossoNumero = "000123";
            t.DataVencimento = EncodeDate(2026, 3, 20);
            t.DataBaixa = EncodeDate(2026, 3, 19);
            // The net of the amounts that follow: 15000 - 500 - 200 + 100 + 50 + 25 = 14475 cents.
            t.Valorpagamento = centavos(14475);
            t.ValorDocumento = centavos(15000);
            t.ValorAbatimento = centavos(500);
            t.ValorDesconto = centavos(200);
            t.ValorMulta = centavos(100);
            t.ValorMoraJuros = centavos(50);
            t.ValorOutrasDespesas = centavos(25);
            // Together with the bank's three digits this makes a full bar code of 44. After the
            // bank come the currency 9, the check digit 1, the due date factor 2345 and the amount
            // 0000015000, which agrees with ValorDocumento.
            t.CodBarraPgto = proprio + "91234500000150001234567890123456789012345";
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = fldocted;
            t.TipoServico = tspagamentofornecedor;
            beta(t);
            t.SeuNumero = "DOC 1";
            t.DataVencimento = EncodeDate(2026, 3, 20);
            t.Valorpagamento = t.ValorDocumento = centavos(30000);
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = fltedoutratitularidade;
            t.TipoServico = tspagamentosalarios;
            maria(t);
            t.SeuNumero = "TED 1";
            t.DataVencimento = EncodeDate(2026, 3, 20);
            t.Valorpagamento = t.ValorDocumento = centavos(150000);
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flBloqueto;
            maria(t);
            t.SeuNumero = "BOL 2";
            t.DataVencimento = t.DataBaixa = EncodeDate(2026, 3, 21);
            t.Valorpagamento = t.ValorDocumento = centavos(8000);
            // Only 27 characters, against the 44 of a full bar code, so the expected file also
            // fixes what is written when the code runs out early.
            t.CodBarraPgto = "341912345000008000123456789";
        });
    }
};

TEST(Pagto756Layouts, EveryRecordTableCoversItsRecord)
{
    int tabelas = 0;
    for (const auto* l : cnab::layouts()) {
        // rfind with position 0 can match only at the start of the name, so this keeps the layouts
        // whose names begin with either bank's code and a space.
        if (l->name.rfind("756 ", 0) != 0 && l->name.rfind("748 ", 0) != 0) continue;
        if (l->name.find("pagamento") == std::string::npos) continue;
        ++tabelas;
        EXPECT_EQ(cnab::check_layout(*l), std::vector<std::string>{}) << l->name;
    }
    // Guards the filter above: with names that no longer match, the loop would check nothing and
    // still pass.
    EXPECT_EQ(tabelas, 15);
}

TEST_F(Pagto756, CreditsAndTaxBillsMakeOneBatchPerRunOfAForma)
{
    creditos_e_tributos();
    const std::string arquivo = gerar();
    EXPECT_EQ(arquivo, runtime::read_file_bytes(dados("pag756_creditos_tributos.rem")));

    TStringList linhas;
    linhas.LoadFromFile(run.NomeArquivo);
    // The 16 lines are the file header, a batch of six, one of four, another of four and the file
    // trailer. The checks below depend on this order: index 2 is the first segment A, 6 and 10 are
    // the trailers of the first two batches and 15 closes the file.
    ASSERT_EQ(linhas.Count(), 16);
    // substr counts from 0, so 17 is position 18. The count takes in the batch's header and
    // trailer: 1 + 4 + 1 = 6 here, and 1 + 2 + 1 = 4 for the tax bills, which have a single
    // segment each.
    EXPECT_EQ(linhas[6].substr(17, 6), "000006");   // two credits: details 1 to 4
    EXPECT_EQ(linhas[10].substr(17, 6), "000004");  // two tax bills: details 1 and 2
    EXPECT_EQ(linhas[10].substr(41, 189), std::string(189, ' '));
    EXPECT_EQ(linhas[2].substr(119, 15), "000000000009876");
    // Two counts side by side: 3 batches, then 16 records including the file's own header and
    // trailer.
    EXPECT_EQ(linhas[15].substr(17, 12), "000003000016");
}

TEST_F(Pagto756, BillsOfTheBankAndOfOthersDocAndTed)
{
    boletos_doc_e_ted();
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag756_boletos.rem")));
}

TEST_F(Pagto756, Bank748WritesItsOwnHeaders)
{
    // Set before the titles are made, because the cedente and the first bill's bar code both
    // depend on it.
    banco = "748";
    boletos_doc_e_ted();
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag748_boletos.rem")));
}

TEST_F(Pagto756, FailuresStopTheRunAndNoFileIsSaved)
{
    // Each change falls on the second title, numbered 55, after a credit that the writer accepts.
    // The failure therefore comes with part of the remittance already built, and still no file may
    // appear.
    const struct {
        const char* caso;
        std::function<void(TgbTitulo&)> muda;
        const char* mensagem;
    } casos[] = {
        {"title of another bank", [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("001"); },
         "O título (Nosso Número: 55) não pertence ao banco 756 "},
        {"typed line of 47", [](TgbTitulo& t) {
             t.FormaLancamento = flPagConcessionarias;
             t.CodBarraPgto = std::string(47, '8');
         }, "Código de Barras inválido.88888888888888888888888888888888888888888888888"},
        {"bill without its code", [](TgbTitulo& t) { t.FormaLancamento = flliquidacaotitulosdobanco; },
         "Codigo de barras nao preenchido"},
        {"utility bill without its code", [](TgbTitulo& t) { t.FormaLancamento = flPagConcessionarias; },
         "Codigo de barras nao preenchido"},
        {"service without a code", [](TgbTitulo& t) {
             t.FormaLancamento = fltedmesmatitularidade;  // a batch of its own
             t.TipoServico = tsPagtoCt_Trib_Impostos;
         }, "Tipo de Servico Inválido."},
        {"forma without a code", [](TgbTitulo& t) { t.FormaLancamento = flPIX; },
         "Forma de pagamento inválida para este banco."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The run is shared by the cases, so the titles of the one before are dropped first.
        run.Titulos.Clear();
        titulo([](TgbTitulo& t) {
            jose(t);
            t.Valorpagamento = centavos(100);
        });
        titulo([&](TgbTitulo& t) {
            jose(t);
            t.NossoNumero = "55";
            c.muda(t);
        });
        EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }), c.mensagem);
        EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    }

    TStringList remessa;
    // The last case's titles remain, including the one with the refused forma, yet the layout's
    // message is expected. With the titles cleared and the wrong layout still set, the message
    // changes to the one about having no titles. The writer thus looks first for titles, then at
    // the layout, and only then at each title's forma.
    run.LayoutArquivo = laCNAB500;
    EXPECT_EQ(mensagem([&] { gbPagto756::GerarPagtoCNAB240(run, remessa); }),
              "CNAB240 é o único layout disponível para Este banco ");
    run.Titulos.Clear();
    EXPECT_EQ(mensagem([&] { gbPagto756::GerarPagtoCNAB240(run, remessa); }),
              "Não há títulos para gerar pagamento");
}

// ---- the return ----

class Retorno756 : public ::testing::Test {
protected:
    Retorno756()
    {
        register_payment_plugins();
        linhas.LoadFromFile(dados("ret756_pagamentos.ret"));
        run.NomeArquivo = "retorno.ret";
    }

    // Calls the reader under its registered class name, so the same lines can be given to bank
    // 748's class. A false result is recorded as a failure but doesn't end the test.
    void ler(const char* classe = "Tgbpagto756")
    {
        EXPECT_TRUE(runtime::FindClass(classe)->method<gb_op_ler>("LerRetpagto")(run, linhas));
    }

    TStringList linhas;
    TgbCobranca run;
};

TEST_F(Retorno756, PaymentsOfSegmentsAAndJEachATitleOfItsOwn)
{
    ler();
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    ASSERT_EQ(run.Titulos.Count(), 3);
    // The company comes from the file header and has to be repeated in each title, whichever batch
    // the payment was in.
    for (int i = 0; i < 3; ++i) {
        const TgbCedente& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "756");
        EXPECT_EQ(c.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(c.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(c.CodigoCedente, "4567890         ");
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "03069");
        EXPECT_EQ(c.ContaBancaria.NumeroConta, "000000123456");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "7");
        EXPECT_EQ(c.Nome, "COMERCIO ACAO LTDA");
    }

    const TgbTitulo& j = run.Titulos[0];
    EXPECT_EQ(Trim(j.Sacado.Nome), "DISTRIBUIDORA GAMA LTDA");
    EXPECT_EQ(j.DataVencimento, EncodeDate(2026, 3, 20));
    EXPECT_EQ(j.ValorDocumento, centavos(15000));
    EXPECT_EQ(j.ValorAbatimento, centavos(500));
    // The one payment date of a segment J fills both DataCredito and DataOcorrencia, and is kept
    // apart from the due date read above.
    EXPECT_EQ(j.DataCredito, EncodeDate(2026, 3, 19));
    EXPECT_EQ(j.DataOcorrencia, EncodeDate(2026, 3, 19));
    EXPECT_EQ(j.Valorpagamento, centavos(14475));
    EXPECT_EQ(j.SeuNumero, "BOL 1" + std::string(15, ' '));
    EXPECT_EQ(Trim(j.NossoNumero), "000123");
    EXPECT_EQ(j.OcorrenciaPgto1, "BD - PAGAMENTO AGENDADO");
    // Here the field holds the descriptions and not the raw codes. With more than one code they
    // are joined by " | ", as in the next title.
    EXPECT_EQ(j.MotivoRejeicaoComando, "BD - PAGAMENTO AGENDADO");
    EXPECT_EQ(j.TipoOcorrencia, toRetornoRegistroConfirmado);

    const TgbTitulo& a = run.Titulos[1];
    EXPECT_EQ(Trim(a.Sacado.Nome), "JOSE DA SILVA");
    EXPECT_EQ(Trim(a.SeuNumero), "PG 1001");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.ValorDocumento, centavos(9876));
    EXPECT_EQ(Trim(a.NossoNumero), "123");
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.Valorpagamento, centavos(9876));
    // Nothing of the bill before it.
    EXPECT_EQ(a.DataVencimento, TDateTime());
    EXPECT_EQ(a.ValorAbatimento, Currency());
    EXPECT_EQ(a.CodOcorrenciaPgto1, "00");
    EXPECT_EQ(a.CodOcorrenciaPgto2, "PD");
    // Codes are cut from the field in pairs, so an unused place is two blanks, and its description
    // is empty and left out of the joined text.
    EXPECT_EQ(a.CodOcorrenciaPgto3, "  ");
    EXPECT_EQ(a.OcorrenciaPgto1, "00 - Pagamento Efetuado");
    EXPECT_EQ(a.OcorrenciaPgto2, "PD - TRANSAÇÃO PENDENTE DE ASSINATURA");
    EXPECT_EQ(a.OcorrenciaPgto3, "");
    EXPECT_EQ(a.MotivoRejeicaoComando, "00 - Pagamento Efetuado | PD - TRANSAÇÃO PENDENTE DE ASSINATURA");
    // PD alone counts as refused, as the occurrence table test shows. Next to a leading 00 it
    // doesn't change the outcome, and the title stays paid.
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);

    const TgbTitulo& z = run.Titulos[2];
    EXPECT_EQ(Trim(z.NossoNumero), "BB123");
    EXPECT_EQ(z.ValorDocumento, centavos(1014));
    // A code outside the table still gives a title, with the general text after the code and the
    // kind set to refused.
    EXPECT_EQ(z.OcorrenciaPgto1, "ZZ - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(z.MotivoRejeicaoComando, "ZZ - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(z.TipoOcorrencia, toRetornoRegistroRecusado);
}

TEST_F(Retorno756, Bank748ReadsWithTheSameReader)
{
    // Rewrites the bank's code in the first three characters of each line, so nothing but the bank
    // separates this return from the one of 756.
    for (int i = 0; i < linhas.Count(); ++i) linhas[i].replace(0, 3, "748");
    ler("Tgbpagto748");
    ASSERT_EQ(run.Titulos.Count(), 3);
    EXPECT_EQ(run.Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), "748");
}

TEST_F(Retorno756, AnALineWithoutItsBLeavesTheNextPaymentRead)
{
    // The first A's segment B, in a file numbered and counted without it.
    linhas.Delete(7);
    // Closes the gap so that only the absent B is tested. The two remaining details become 2 and 3
    // in their batch, the batch trailer counts 1 + 3 + 1 = 5 records and the file trailer 11
    // lines.
    for (int i = 7; i <= 8; ++i) linhas[i].replace(8, 5, i == 7 ? "00002" : "00003");
    linhas[9].replace(17, 6, "000005");
    linhas[10].replace(23, 6, "000011");
    ler();
    // Still three titles: the second A must close the first one and not be taken for its missing
    // segment.
    ASSERT_EQ(run.Titulos.Count(), 3);
    EXPECT_EQ(Trim(run.Titulos[2].NossoNumero), "BB123");
}

TEST_F(Retorno756, OccurrenceTable)
{
    // Among these codes only 00 and BD lead to something other than refused. That includes two
    // blanks, which have an empty text but count as refused too. An unlisted code is trimmed
    // before the general text is added, so "Z " gives "Z - ...".
    const struct {
        const char* codigo;
        const char* texto;
        TTipoOcorrencia tipo;
    } casos[] = {
        {"00", "00 - Pagamento Efetuado", toRetornoLiquidado},
        {"AJ", "AJ - TIPO DE MOVIMENTO INVÁLIDO", toRetornoRegistroRecusado},
        {"BD", "BD - PAGAMENTO AGENDADO", toRetornoRegistroConfirmado},
        {"PD", "PD - TRANSAÇÃO PENDENTE DE ASSINATURA", toRetornoRegistroRecusado},
        {"BF", "BF - TRANSAÇÃO REJEITADA", toRetornoRegistroRecusado},
        {"  ", "", toRetornoRegistroRecusado},
        {"Z ", "Z - Outras Ocorrencias nao especificadas", toRetornoRegistroRecusado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(gbPagto756::DescricaoOcorrenciaPgto(c.codigo), c.texto);
        EXPECT_EQ(gbPagto756::ObterTipoOcorrenciaPgto(c.codigo), c.tipo);
    }
}

TEST_F(Retorno756, BrokenHeadersAreRefused)
{
    const struct {
        // posicao counts from 1, as positions in the layout do, and is lowered by one where the
        // character is replaced. linha is an index from 0.
        int linha, posicao;
        char valor;
        const char* mensagem;
    } casos[] = {
        {0, 143, '1', "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240"},
        {0, 8, '1', "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
        {1, 9, 'D', "Este não é um lote de retorno de cobrança"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // A fresh copy for each case, so that one case's broken character doesn't reach the next.
        TStringList l;
        l.LoadFromFile(dados("ret756_pagamentos.ret"));
        l[c.linha][static_cast<std::size_t>(c.posicao - 1)] = c.valor;
        // Puts a title in the run beforehand. The count of 0 afterwards then proves that the
        // reader empties the list even when it goes on to refuse the file, so old titles can't be
        // taken for its result.
        run.Titulos.Add(TgbTitulo());
        EXPECT_EQ(mensagem([&] { gbPagto756::LerRetPagtoCNAB240(run, l); }), c.mensagem);
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

}  // namespace

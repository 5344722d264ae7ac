// The CNAB 240 payment returns of banks 033, 273 and 246 read back into titles, with the
// occurrence table; and bank 246's payment remittance compared byte for byte with data/.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagtoRet240.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/payments/test_pagto.h"

namespace {

// ---- occurrences ----

TEST(OcorrenciasPgto240, HoldsItsCodesInOrderEachTextBeginningWithItsCode)
{
    const auto& t = pagto::ocorrencias_240();
    // The size is asserted first because t[41] below would otherwise be read past the end of a
    // shorter table. C7 stands last although it sorts before CA at index 41, so a lookup may not
    // assume a sorted table.
    ASSERT_EQ(t.size(), 112u);
    EXPECT_STREQ(t.front().codigo, "00");
    EXPECT_STREQ(t[41].codigo, "CA");
    EXPECT_STREQ(t.back().codigo, "C7");
    for (const auto& o : t) {
        SCOPED_TRACE(o.codigo);
        // Two characters of code and three of " - " make the five compared. The lookup on the next
        // line must return the entry's own text, which would fail if an earlier entry had the same
        // code and another text.
        EXPECT_EQ(std::string(o.texto).substr(0, 5), std::string(o.codigo) + " - ");
        EXPECT_EQ(pagto::DescricaoOcorrenciaPgto(o.codigo), o.texto);
    }
}

TEST(OcorrenciasPgto240, TextsBlanksUnknownCodesAndStatus)
{
    // Codes 00 and 03 settle the payment, BD, BE and BF count as an accepted entry, and blanks
    // leave the status a title starts with. The other codes listed, known or not, are refusals. An
    // unknown code is trimmed before it goes into the generic text, so "0 " and " 0" both give "0
    // - ...". Case matters: bd is not BD.
    const struct {
        const char* codigo;
        const char* texto;
        TTipoOcorrencia tipo;
    } casos[] = {
        {"00", "00 - Crédito ou Débito Efetuado", toRetornoLiquidado},
        {"03", "03 - Débito Autorizado pela Agência - Efetuado", toRetornoLiquidado},
        {"BD", "BD - Incusão Efetuada com Sucesso", toRetornoEntradaTitulo},
        {"BE", "BE - Alteração Efetuada com Sucesso", toRetornoEntradaTitulo},
        {"BF", "BF - Exclusão Efetuada com Sucesso", toRetornoEntradaTitulo},
        {"01", "01 - Insuficiência de Fundos - Débito Não Efetuado", toRetornoRegistroRecusado},
        {"AA", "AA - Controle Inválido", toRetornoRegistroRecusado},
        {"AM", "AM - Agência Mantenedora da Conta Conta Corrente do Favorecido Inválida",
         toRetornoRegistroRecusado},
        {"IP", "IP - Numero Notificação Inalido", toRetornoRegistroRecusado},
        {"Z1", "Z1 - Conta Fechada. É nacessário ativar a conta", toRetornoRegistroRecusado},
        {"  ", "", toRemessaRegistrar},
        {"CG", "CG - Outras Ocorrencias nao especificadas", toRetornoRegistroRecusado},
        {"HK", "HK - Outras Ocorrencias nao especificadas", toRetornoRegistroRecusado},
        {"C5", "C5 - Outras Ocorrencias nao especificadas", toRetornoRegistroRecusado},
        {"0 ", "0 - Outras Ocorrencias nao especificadas", toRetornoRegistroRecusado},
        {" 0", "0 - Outras Ocorrencias nao especificadas", toRetornoRegistroRecusado},
        {"bd", "bd - Outras Ocorrencias nao especificadas", toRetornoRegistroRecusado},
    };
    for (const auto& c : casos) {
        // The brackets make blanks visible in a failure message, where "0 " and " 0" would
        // otherwise look alike.
        SCOPED_TRACE(std::string("[") + c.codigo + "]");
        EXPECT_EQ(pagto::DescricaoOcorrenciaPgto(c.codigo), c.texto);
        EXPECT_EQ(pagto::ObterTipoOcorrenciaPgto(c.codigo), c.tipo);
    }
}

TEST(OcorrenciasPgto240, ABankStatesOnlyItsDifferences)
{
    // The second argument replaces or adds texts and the third removes codes. Replacing 00 leaves
    // the size alone, ZZ adds one and AA takes one away: 112 + 1 - 1 = 112.
    const auto t = pagto::ocorrencias_com(pagto::ocorrencias_240(),
                                          {{"00", "00 - Pago"}, {"ZZ", "ZZ - Nova"}}, {"AA"});
    EXPECT_EQ(t.size(), 112u);
    EXPECT_EQ(pagto::descricao_ocorrencia(t, "00"), "00 - Pago");
    EXPECT_EQ(pagto::descricao_ocorrencia(t, "ZZ"), "ZZ - Nova");
    // A removed code is treated like one that never existed and gets the generic text, not an
    // empty one.
    EXPECT_EQ(pagto::descricao_ocorrencia(t, "AA"), "AA - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(pagto::descricao_ocorrencia(t, "BF"), "BF - Exclusão Efetuada com Sucesso");
}

// ---- returns ----

// Lines of a return built from their fields.
std::string header_arquivo(const std::string& banco, char tipo = '2', char registro = '0')
{
    // Position 143 tells a return, '2', from a remittance, '1', and position 8 is the record type.
    // Both are parameters so that the header checks can be broken one at a time. The date is day
    // first and the file number is 27.
    return linha(240, {{1, banco}, {4, "0000"}, {8, std::string(1, registro)}, {143, std::string(1, tipo)},
                       {144, "09032026"}, {158, "000027"}});
}

std::string header_lote(const std::string& banco, const std::string& conta = "000013000123",
                        char operacao = 'C')
{
    // The company name contains the account number, so a title shows by its Cedente.Nome which
    // batch header it was filled from. Position 9 is the operation, which the readers require to
    // be 'C'.
    return linha(240, {{1, banco}, {8, "1"}, {9, std::string(1, operacao)}, {18, "2"},
                       {19, "12345678000195"}, {59, conta}, {73, "EMPRESA " + conta}});
}

// '5' closes a batch and '9' closes the file; the tests fill in nothing but the type.
std::string trailer(char tipo) { return linha(240, {{8, std::string(1, tipo)}}); }

std::string detalhe(char letra, std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l = segmento(letra, partes);
    // Index 7 is position 8 of the record, and '3' marks a detail. It is set after segmento has
    // built the line, so it replaces whatever stood there.
    l[7] = '3';
    return l;
}

std::string a(const std::string& seu, const std::string& valor, const std::string& ocorrencias = "00")
{
    // Two different dates on purpose: the one at 94 becomes DataOcorrencia and the one at 155
    // DataCredito, so a swap of the two fields cannot pass.
    return detalhe('A', {{44, "FAVORECIDO " + seu}, {74, seu}, {94, "10032026"}, {155, "11032026"},
                         {163, valor}, {231, ocorrencias}});
}

std::string j(const std::string& pagamento, const std::string& ocorrencias = "00")
{
    // The bill's face value is 500.00 and the amount paid 490.00, so the two fields cannot be
    // confused. The payment date is a parameter because a zero date there is a failure the tests
    // need.
    return detalhe('J', {{92, "15032026"}, {100, "000000000050000"}, {145, pagamento},
                         {153, "000000000049000"}, {183, "BOL 1"}, {231, ocorrencias}});
}

class RetornoPgto240 : public ::testing::Test {
protected:
    RetornoPgto240()
    {
        register_payment_plugins();
        // Only a name at this point, with no file behind it. Tests that call the reader directly
        // need it for the message that names the file; those that go through the host set a real
        // path.
        run.NomeArquivo = "retorno.ret";
    }

    bool ler(const std::string& classe, const TStringList& linhas)
    {
        // Calls the plugin's reader by name with the lines in memory, going around the host. What
        // the host does before and after reading, such as dropping titles on failure, is not seen
        // this way.
        return runtime::FindClass(classe)->method<gb_op_ler>("LerRetpagto")(run, linhas);
    }

    // Reads the lines with the class and gives the failure, "" when none.
    std::string falha(const std::string& classe, const std::vector<std::string>& linhas)
    {
        // An empty vector gives an empty list, which is how the empty return is tested.
        TStringList l;
        for (const auto& s : linhas) l.Add(s);
        return mensagem([&] { ler(classe, l); });
    }

    pasta_temporaria pasta{"ret240"};
    TgbCobranca run;
};

TEST_F(RetornoPgto240, Bank033ReadsEachPaymentIntoATitleOfItsOwn)
{
    run.NomeArquivo = dados("ret033_pagamentos.ret");
    // Set beforehand so that the check after reading shows that one account in the whole file does
    // not turn it on.
    run.PossuiVariasContas = false;
    ASSERT_TRUE(run.LerRetPgto());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.TipoMovimento, tmRetPagto);
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_FALSE(run.PossuiVariasContas);
    ASSERT_EQ(run.Titulos.Count(), 2);

    // Both payments must have the full company data of the file and batch headers, since each
    // title is filled separately. The company code keeps its padding to 20 characters, while the
    // name comes back trimmed.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "033");
        EXPECT_EQ(c.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(c.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(c.CodigoCedente, "4567890             ");
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "01234");
        EXPECT_EQ(c.ContaBancaria.DigitoAgencia, "5");
        EXPECT_EQ(c.ContaBancaria.NumeroConta, "000013000123");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "4");
        EXPECT_EQ(c.Nome, "COMERCIO ACAO LTDA");
    }

    const TgbTitulo& credito = run.Titulos[0];
    EXPECT_EQ(credito.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(credito.SeuNumero, "PG 1001             ");
    EXPECT_EQ(credito.NossoNumero, "NN123               ");
    EXPECT_EQ(credito.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(credito.DataCredito, EncodeDate(2026, 3, 11));
    // The credit is put together from several lines: names, dates and amount come from its segment
    // A, and the registration, rebate, interest and other charges from the B that follows it.
    EXPECT_EQ(credito.Valorpagamento, centavos(101250));
    EXPECT_EQ(credito.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(credito.Sacado.NumeroCPFCGC, "00012345678909");
    EXPECT_EQ(credito.ValorAbatimento, centavos(100));
    EXPECT_EQ(credito.ValorDesconto, Currency());
    EXPECT_EQ(credito.ValorMoraJuros, centavos(25));
    EXPECT_EQ(credito.ValorOutrasDespesas, centavos(30));
    // The ten characters are five codes of two: 03, BF and three blank pairs. The field is kept
    // whole as well as split, and a blank pair gives an empty text but keeps its two blanks as the
    // code.
    EXPECT_EQ(credito.MotivoRejeicaoComando, "03BF      ");
    EXPECT_EQ(credito.CodOcorrenciaPgto1, "03");
    EXPECT_EQ(credito.OcorrenciaPgto1, "03 - Débito Autorizado pela Agência - Efetuado");
    EXPECT_EQ(credito.CodOcorrenciaPgto2, "BF");
    EXPECT_EQ(credito.OcorrenciaPgto2, "BF - Exclusão Efetuada com Sucesso");
    for (const auto* o : {&credito.OcorrenciaPgto3, &credito.OcorrenciaPgto4, &credito.OcorrenciaPgto5})
        EXPECT_EQ(*o, "");
    EXPECT_EQ(credito.CodOcorrenciaPgto5, "  ");
    // Segment A leaves the status alone, and nothing of the bill below is in the credit.
    EXPECT_EQ(credito.TipoOcorrencia, toRemessaRegistrar);
    EXPECT_EQ(credito.ValorDocumento, Currency());
    EXPECT_EQ(credito.AutenticacaoPagamento, "");

    const TgbTitulo& boleto = run.Titulos[1];
    EXPECT_EQ(boleto.DataVencimento, EncodeDate(2026, 3, 15));
    EXPECT_EQ(boleto.ValorDocumento, centavos(50000));
    EXPECT_EQ(boleto.ValorAbatimento, centavos(1000));
    EXPECT_EQ(boleto.ValorMoraJuros, Currency());
    EXPECT_EQ(boleto.DataCredito, EncodeDate(2026, 3, 16));
    // 500.00 less the rebate of 10.00 gives the 490.00 paid.
    EXPECT_EQ(boleto.Valorpagamento, centavos(49000));
    EXPECT_EQ(boleto.SeuNumero, "BOL 1               ");
    EXPECT_EQ(boleto.NossoNumero, "NN777               ");
    EXPECT_EQ(boleto.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(boleto.OcorrenciaPgto1, "00 - Crédito ou Débito Efetuado");
    // Padding is kept: 24 characters and 40 blanks fill the 64 of the authentication, and 12 and
    // 13 the 25 of the protocol. Code that shows or compares these values has to trim them.
    EXPECT_EQ(boleto.AutenticacaoPagamento, "AUTENTICACAO 0001 ABCDEF" + std::string(40, ' '));
    EXPECT_EQ(boleto.ProtocoloPagamento, "PROTOCOLO 42" + std::string(13, ' '));
    // Nor does the credit above reach the bill.
    EXPECT_EQ(boleto.Sacado.NumeroCPFCGC, "");
    EXPECT_EQ(boleto.Sacado.Nome, "");
    EXPECT_EQ(boleto.DataOcorrencia, 0);
}

TEST_F(RetornoPgto240, HeaderChecksInTheirOrder)
{
    // Each case has the error it is named for and the first has two, so the table also fixes which
    // check comes first: return or remittance, then the header's record type, then the batch
    // operation, then the fields of the details.
    const struct {
        std::vector<std::string> linhas;
        const char* mensagem;
    } casos[] = {
        // Not a return is said first, even of a line that is no file header either.
        {{header_arquivo("033", '1', '1'), header_lote("033"), trailer('5'), trailer('9')},
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240"},
        {{header_arquivo("033", '2', '1'), header_lote("033"), trailer('5'), trailer('9')},
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
        {{header_arquivo("033"), header_lote("033", "000013000123", 'D'), trailer('5'), trailer('9')},
         "Este não é um lote de retorno de cobrança"},
        {{header_arquivo("033"), header_lote("033"), j("00000000"), trailer('5'), trailer('9')},
         "'00000000' is not a valid date"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        for (const char* classe : {"Tgbpagto033", "Tgbpagto273", "Tgbpagto246"}) {
            const std::string m = falha(classe, c.linhas);
            // An expected text that begins with an apostrophe stands for a conversion error, whose
            // wording belongs to the platform; for those only the presence of a failure is
            // required.
            if (std::string(c.mensagem).front() == '\'')
                EXPECT_NE(m, "") << classe;  // the platform's conversion error
            else
                EXPECT_EQ(m, c.mensagem) << classe;
        }
    }
    // A line of 241 characters is refused on its length before any layout is chosen, which is why
    // LayoutArquivo is laOutro afterwards.
    EXPECT_EQ(falha("Tgbpagto033", {std::string(241, ' ')}), "Tamanho de registro inválido: 241");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    // Called directly, bank 033's reader checks the length itself and has its own message, so the
    // check does not depend on the plugin having made one first.
    EXPECT_EQ(mensagem([&] { gbPagto033::LerRetPagtoCNAB240(run, lista({std::string(239, ' ')})); }),
              "Tamanho de registro diferente de 240 bytes. Tamanho = 239 bytes");
    EXPECT_EQ(falha("Tgbpagto246", {}), "O retorno está vazio. Não há dados para processar");
}

TEST_F(RetornoPgto240, AZeroPaymentDateEndsTheReadingAndTheHostKeepsNoTitle)
{
    // A valid credit comes before the bill with the zero date, so there is one complete title when
    // the reading fails.
    TStringList l = lista({header_arquivo("033"), header_lote("033"), a("PG 1", "000000000000100"),
                           j("00000000"), trailer('5'), trailer('9')});
    EXPECT_NE(mensagem([&] { ler("Tgbpagto033", l); }), "");
    EXPECT_EQ(run.Titulos.Count(), 1);  // what was read before stays with the reader

    // The same lines again, now from a file through the host. The reader alone leaves the first
    // title in the list; the host leaves none, so its caller never gets part of a return.
    run.NomeArquivo = pasta / "retorno.ret";
    l.SaveToFile(run.NomeArquivo);
    EXPECT_NE(mensagem([&] { run.LerRetPgto(); }), "");
    EXPECT_EQ(run.Titulos.Count(), 0);
}

TEST_F(RetornoPgto240, PaymentsOneByOneAcrossBatches)
{
    // Three detail lines that depend on what stands before them: B completes an A, Z brings the
    // authentication of the payment above it, and J-52 is told from a plain J by the 52 at
    // position 18.
    const std::string b = detalhe('B', {{18, "2"}, {19, "98765432000110"}, {151, "000000000000700"}});
    const std::string z = detalhe('Z', {{15, "AUT"}});
    const std::string j52 = detalhe('J', {{18, "52"}});
    // Titles and authentications are listed in order. For 246 the lines A, B and Z make one title;
    // for 273 an A and a B make two, the second with no reference. A J-52 never opens a title, but
    // a segment the reader does not know does, and the Z after it still leaves its authentication
    // there.
    const struct {
        const char* caso;
        const char* classe;
        std::vector<std::string> detalhes;
        std::vector<std::string> seus;  // each title's SeuNumero, trimmed
        std::vector<std::string> autenticacoes;
    } casos[] = {
        {"two A in a row", "Tgbpagto033", {a("PG 1", "000000000000100"), a("PG 2", "000000000000200")},
         {"PG 1", "PG 2"}, {"", ""}},
        {"A, B, Z", "Tgbpagto246", {a("PG 1", "000000000000100"), b, z}, {"PG 1"}, {"AUT"}},
        {"J, J-52 without Z, then A", "Tgbpagto033", {j("16032026"), j52, a("PG 2", "000000000000200")},
         {"BOL 1", "PG 2"}, {"", ""}},
        {"a lone J-52 adds nothing", "Tgbpagto033", {j52}, {}, {}},
        {"a Z after a segment of no payment", "Tgbpagto033", {detalhe('C', {}), z}, {""}, {"AUT"}},
        {"273: A, B are two payments", "Tgbpagto273", {a("PG 1", "000000000000100"), b}, {"PG 1", ""},
         {"", ""}},
        {"only headers and trailers", "Tgbpagto033", {}, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TStringList l = lista({header_arquivo("033"), header_lote("033")});
        for (const auto& d : c.detalhes) l.Add(d);
        l.Add(trailer('5'));
        l.Add(trailer('9'));
        ASSERT_TRUE(ler(c.classe, l));
        // The assertion comes before the loop because the expected vectors are indexed by the
        // number of titles read. As the run is shared by the cases, it also shows that a new
        // reading drops the titles of the one before.
        ASSERT_EQ(run.Titulos.Count(), static_cast<int>(c.seus.size()));
        for (int i = 0; i < run.Titulos.Count(); ++i) {
            EXPECT_EQ(Trim(run.Titulos[i].SeuNumero), c.seus[static_cast<std::size_t>(i)]);
            EXPECT_EQ(Trim(run.Titulos[i].AutenticacaoPagamento), c.autenticacoes[static_cast<std::size_t>(i)]);
            EXPECT_EQ(run.Titulos[i].Cedente.Nome, "EMPRESA 000013000123");
        }
    }
}

TEST_F(RetornoPgto240, SeveralAccountsOnlyWhenABatchOfAnotherAccountHasPayments)
{
    const std::string pg = a("PG 1", "000000000000100");
    // Both cases have two batches with one payment each; only the account of the second differs. A
    // second batch alone is therefore not enough to set the flag.
    const struct {
        std::string segunda_conta;
        bool varias;
    } casos[] = {{"000013000123", false}, {"000099999999", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.segunda_conta);
        // Reset for each case so that the flag seen afterwards comes from this reading and not
        // from an earlier one.
        run.PossuiVariasContas = false;
        ASSERT_TRUE(ler("Tgbpagto033", lista({header_arquivo("033"), header_lote("033"), pg, trailer('5'),
                                               header_lote("033", c.segunda_conta), pg, trailer('5'),
                                               trailer('9')})));
        EXPECT_EQ(run.PossuiVariasContas, c.varias);
        ASSERT_EQ(run.Titulos.Count(), 2);
        // The second title must have the account of its own batch header, not that of the first
        // batch.
        EXPECT_EQ(run.Titulos[1].Cedente.ContaBancaria.NumeroConta, c.segunda_conta);
    }
}

TEST_F(RetornoPgto240, OccurrencesOfEachSegmentAndTheStatusOfBillsAnd273Credits)
{
    const std::string o = detalhe('O', {{62, "COMPANHIA DE LUZ"}, {92, "25032026"}, {100, "24032026"},
                                        {108, "000000000015075"}, {231, "BE"}});
    // Only the first code decides the status: 03BF is settled by 03, although BF alone would be an
    // entry. A bill or a utility payment sets the status in the classes shown. A credit refused
    // with AA keeps the initial status in 033 and is marked as refused in 273.
    const struct {
        const char* classe;
        std::string detalhe;
        const char* codigo1;
        TTipoOcorrencia tipo;
    } casos[] = {
        {"Tgbpagto033", j("16032026", "03BF"), "03", toRetornoLiquidado},
        {"Tgbpagto033", j("16032026", "AA"), "AA", toRetornoRegistroRecusado},
        {"Tgbpagto033", j("16032026", "CG"), "CG", toRetornoRegistroRecusado},
        {"Tgbpagto246", o, "BE", toRetornoEntradaTitulo},
        {"Tgbpagto033", a("PG 1", "000000000000100", "AA"), "AA", toRemessaRegistrar},
        {"Tgbpagto273", a("PG 1", "000000000000100", "AA"), "AA", toRetornoRegistroRecusado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.classe + std::string(" ") + c.codigo1);
        // The bank in the headers is 246 for all three classes, so the class named in the case,
        // not the bank code in the line, decides how the segment is read.
        ASSERT_TRUE(ler(c.classe, lista({header_arquivo("246"), header_lote("246"), c.detalhe, trailer('5'),
                                          trailer('9')})));
        ASSERT_EQ(run.Titulos.Count(), 1);
        const TgbTitulo& t = run.Titulos[0];
        EXPECT_EQ(t.CodOcorrenciaPgto1, c.codigo1);
        EXPECT_EQ(t.OcorrenciaPgto1, pagto::DescricaoOcorrenciaPgto(c.codigo1));
        EXPECT_EQ(t.TipoOcorrencia, c.tipo);
    }
    // Segment O gives its amount as both the document's and the payment's.
    ASSERT_TRUE(ler("Tgbpagto246", lista({header_arquivo("246"), header_lote("246"), o, trailer('5'), trailer('9')})));
    EXPECT_EQ(run.Titulos[0].ValorDocumento, centavos(15075));
    EXPECT_EQ(run.Titulos[0].Valorpagamento, centavos(15075));
    // The name of segment O keeps its padding: 16 characters and 14 blanks make the 30 of the
    // field.
    EXPECT_EQ(run.Titulos[0].Sacado.Nome, "COMPANHIA DE LUZ" + std::string(14, ' '));
    EXPECT_EQ(run.Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), "246");
}

TEST_F(RetornoPgto240, PixSegmentBAmountsAreReadBy273And246Only)
{
    // The same segment B is given to three readers. Each takes the registration type from position
    // 18, but only 246 and 273 take the amount at 151, 7.00, as a rebate; in 033 it stays at zero.
    const std::string pix_b =
        detalhe('B', {{15, "02"}, {18, "1"}, {151, "000000000000700"}, {166, "000000000000100"}});
    const struct {
        const char* classe;
        Currency abatimento;
    } casos[] = {{"Tgbpagto033", Currency()}, {"Tgbpagto246", centavos(700)}, {"Tgbpagto273", centavos(700)}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.classe);
        ASSERT_TRUE(ler(c.classe, lista({header_arquivo("033"), header_lote("033"), pix_b, trailer('5'),
                                          trailer('9')})));
        ASSERT_EQ(run.Titulos.Count(), 1);
        EXPECT_EQ(run.Titulos[0].ValorAbatimento, c.abatimento);
        EXPECT_EQ(run.Titulos[0].Sacado.TipoInscricao, tiPessoaFisica);
    }
}

TEST_F(RetornoPgto240, Bank273ReadsTheLineAfterAnAInItsOwnTurn)
{
    run.NomeArquivo = dados("ret273_pagamentos.ret");
    ASSERT_TRUE(run.LerRetPgto());
    ASSERT_EQ(run.Titulos.Count(), 2);
    const TgbTitulo& credito = run.Titulos[0];
    // For this bank the segment A is a title by itself, so the recipient's registration is empty
    // here and appears only in the next title.
    EXPECT_EQ(credito.NossoNumero, "");
    EXPECT_EQ(credito.Valorpagamento, centavos(101250));
    EXPECT_EQ(credito.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(credito.Sacado.NumeroCPFCGC, "");
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.Sacado.NumeroCPFCGC, "00012345678909");
    EXPECT_EQ(b.ValorAbatimento, centavos(100));
    // The B becomes a title with a registration and a rebate but no payment amount. Adding up
    // Valorpagamento over both titles still gives the credit once, 1012.50.
    EXPECT_EQ(b.Valorpagamento, Currency());
    EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo(), "273");
}

// ---- bank 246's remittance ----

class Pagto246 : public pagto_run {
protected:
    // The base fixture is shared by the banks' remittance tests, so the bank has to be named
    // before titles are added and the file is generated.
    Pagto246() : pagto_run("pagto246") { banco = "246"; }

    void boleto(const std::string& barras, TFormaLancamento forma = flpagtotitulosoutrosbancos)
    {
        // A bar code starts with the code of the issuing bank, so its first three digits choose
        // between the two sets of bill data.
        const bool outro_banco = barras.starts_with("237");
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = forma;
            t.CodBarraPgto = barras;
            if (outro_banco) {
                t.Sacado.Nome = "Fornecedora Beta S/A";
                t.DataVencimento = EncodeDate(2026, 3, 15);
                t.ValorDocumento = centavos(50000);
                t.ValorAbatimento = centavos(1000);
                t.ValorDesconto = centavos(500);
                t.ValorMulta = centavos(100);
                t.ValorMoraJuros = centavos(200);
                t.ValorOutrasDespesas = centavos(50);
                t.DataBaixa = EncodeDate(2026, 3, 16);
                // 500.00 - 10.00 - 5.00 + 1.00 + 2.00 + 0.50 = 488.50. The amounts are all
                // different, so one written in another's field changes the file.
                t.Valorpagamento = centavos(48850);
                t.SeuNumero = "BOL 1";
                t.NossoNumero = "NN1";
            } else {
                t.Sacado.Nome = "José da Silva";
                t.DataVencimento = EncodeDate(2026, 3, 20);
                t.ValorDocumento = centavos(10000);
                t.DataBaixa = EncodeDate(2026, 3, 20);
                t.Valorpagamento = centavos(10000);
                t.SeuNumero = "BOL 2";
                t.NossoNumero = "NN2";
            }
        });
    }

};

// Each has 44 digits, and digits 10 to 19 are the amount: 0000050000 here is the 500.00 of the
// bill's ValorDocumento, and 0000010000 in the other is its 100.00. Changing one means changing
// the other.
const char* const barras_237 = "23791123400000500001234567890123456789012345";
const char* const barras_246 = "24699876500000100009876543210987654321098765";

TEST_F(Pagto246, BillsOfTheBankFirstEachBatchOfSegmentsJAlone)
{
    // Both bills are added with the default form, that of other banks, and the one of bank 246
    // comes second. The file must nevertheless begin with the batch of the bank's own bill.
    boleto(barras_237);
    boleto(barras_246);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag246_bloquetos.rem")));
    // Generating changes the title itself: the second bill's form becomes that of the bank's own
    // bills because its bar code starts with 246. The list keeps its order; only the file is
    // regrouped.
    EXPECT_EQ(run.Titulos[0].FormaLancamento, flpagtotitulosoutrosbancos);
    EXPECT_EQ(run.Titulos[1].FormaLancamento, flliquidacaotitulosdobanco);
}

TEST_F(Pagto246, TedToAnotherHolderIsSegmentAAlone)
{
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = fltedoutratitularidade;
        t.ComplTipoServico = cstransferenciainternacional;  // never consulted
        // A full registration and address are given, and the file must still have only a segment A
        // for this payment, so the absence of a B is not due to missing data.
        sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "", "Centro",
               "04567", "São Paulo", "SP");
        auto& c = t.Sacado.ContaBancaria;
        c.Banco.SetCodigo("341");
        c.CodigoAgencia = "4321";
        c.DigitoAgencia = "7";
        c.NumeroConta = "98765";
        c.DigitoConta = "1";
        t.SeuNumero = "PG 1001";
        t.NossoNumero = "123";
        t.DataVencimento = EncodeDate(2026, 3, 10);
        t.DataBaixa = EncodeDate(2026, 3, 10);
        t.Valorpagamento = centavos(101250);
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag246_ted.rem")));
}

TEST_F(Pagto246, UtilityBillsAreSegmentOWithTheBarCodeOfATypedLine)
{
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flPagConcessionarias;
        // The typed line is four blocks of twelve digits, each ending in a check digit. Dropping
        // digits 12, 24, 36 and 48 leaves the 44 of the bar code, and its digits 5 to 15,
        // 00000015075, are the 150.75 paid.
        t.CodBarraPgto = "836200000017" "507500481009" "310000123452" "678901234563";
        t.Sacado.Nome = "Companhia de Luz";
        t.DataVencimento = EncodeDate(2026, 3, 25);
        t.DataBaixa = EncodeDate(2026, 3, 24);
        t.Valorpagamento = centavos(15075);
        t.SeuNumero = "LUZ 03";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag246_concessionarias.rem")));
}

TEST_F(Pagto246, FormasOutsideItsMapStopAtTheBatchHeader)
{
    // The title has a bar code of bank 246 itself, yet flBloqueto is refused like the other two:
    // the bar code does not rescue a form that the bank's map does not have.
    for (const TFormaLancamento f : {flBloqueto, flcreditocontacorrente, flPIX}) {
        SCOPED_TRACE(int(f));
        // The run is shared by the three forms. A title left from the one before would be written
        // first and its form would cause the failure.
        run.Titulos.Clear();
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = f;
            t.CodBarraPgto = barras_246;
            t.NossoNumero = "77";
            t.SeuNumero = "S 1";
        });
        TStringList remessa;
        EXPECT_EQ(mensagem([&] {
                      runtime::FindClass("Tgbpagto246")->method<gb_op_gerar>("GerarPagto")(run, remessa);
                  }),
                  "Ocorrência inválida em remessa - Nosso número: 77 / Seu número: S 1");
        // The lines are collected in the caller's list as they are made, so after the failure it
        // holds the file header and nothing of the batch. A caller must not save the list once an
        // error was raised.
        EXPECT_EQ(remessa.Count(), 1);  // the file header only
    }
}

TEST(Pagto246Layouts, EveryRecordTableCoversItsRecord)
{
    int tabelas = 0;
    for (const auto* l : cnab::layouts()) {
        if (l->name.rfind("246 pagamento", 0) != 0) continue;
        ++tabelas;
        EXPECT_EQ(cnab::check_layout(*l), std::vector<std::string>{}) << l->name;
    }
    // Guards against a loop that matches nothing, and has to change along with the number of
    // record tables for this bank's payments.
    EXPECT_EQ(tabelas, 7);
}

}  // namespace

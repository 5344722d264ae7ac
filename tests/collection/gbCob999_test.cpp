// Code 999, the factoring company: the factoring CNAB 400 remittance with its fine record and the
// NETFACTOR layout compared byte for byte with the files in data/, and both returns read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/banks/gbCob999.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Fills what both titles share, the Cedente and the document date. titulo_um and titulo_dois call
// it first, because whatever they set afterwards has to win over these values.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("999");
    c.ContaBancaria.NumeroConta = "56789";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// The fuller of the two titles: interest counted from the day after the due date, a discount that
// ends five days before it, and an invoice key. It sets no fine, so a remittance with both titles
// holds one with a fine and one without.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(15000);
    t.ValorMoraJuros = centavos(75);
    t.DataMoraJuros = EncodeDate(2026, 3, 11);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(500);
    // A key of 44 digits; digits 7 to 20 are the NumeroCPFCGC that cedente() sets.
    t.NumChaveNfe = "35260312345678000195550010000010011000010010";
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// Another kind of cedente, a fine of 2%, no discount.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    // Has to follow cedente(), which has just set tiPessoaJuridica.
    t.Cedente.TipoInscricao = tiOutro;
    t.NossoNumero = "45678";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002";
    // A new title starts with "01" here, so "06" shows that the writer takes the occurrence from
    // the title.
    t.TipoOcorrenciaInt = "06";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.EmissaoBoleto = ebBancoEmite;
    // ValMulta is a percentage here, not an amount: centavos(200) is 2.00, which stands for 2%.
    // The remittance test uses the same scale when it sets 10000 for 100%.
    t.ValMulta = centavos(200);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// googletest builds a new fixture for each test, so the tests below start on laCNAB400 whatever
// layout another test chose. Those that need a different layout set it themselves.
class Factoring999 : public bank_fixture<TgbBanco999> {
protected:
    Factoring999() { run.LayoutArquivo = laCNAB400; }
};

// A NETFACTOR return line: the occurrence, its date and the amounts.
std::string detalhe_net(const std::string& ocorrencia, const std::string& data)
{
    // The groups written at 241 and 267 begin with thirteen zeros, so the value 9950 lands at
    // 254-266 and 30 at 280-292. A reader that is one field off gets zero instead of the amount.
    const std::string zeros(13, '0');
    // Positions count from 1, as in the layout, while the tests that patch a line with replace()
    // count from 0. The occurrence takes 109-110 and its date 111-116, so the date is patched at
    // offset 110.
    return linha(400, {{1, "102"}, {4, "12345678000195"}, {63, "NOSSO0000000001"}, {109, ocorrencia + data},
                       {117, "SEU 1"}, {153, "0000000010000"}, {241, zeros + "0000000009950"},
                       {267, zeros + "0000000000030"}, {293, "0000000000150"}});
}

}  // namespace

// The class is registered and can be looked up by name, but the bank name and the check digit of
// NossoNumero end in an error for this code.
TEST_F(Factoring999, NoSlipOfItsOwn)
{
    EXPECT_NE(runtime::FindClass("TgbBanco999"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    // mensagem gives back the text of the error the call raises, or an empty text when the call
    // goes through. "Not empty" therefore means that it failed, whatever the wording.
    EXPECT_NE(mensagem([&] { (void)t.Cedente.ContaBancaria.Banco.Nome(); }), "");
    EXPECT_NE(mensagem([&] { (void)t.DigitoNossoNumero(); }), "");
}

// The expected file is compared as bytes, so padding, accents and line ends count as much as the
// fields do.
TEST_F(Factoring999, RemittanceWithItsFineRecord)
{
    // The order matters twice: it is the order of the records in the file, and it makes
    // titulo_dois, the one with a fine, Titulos[1] in the checks below.
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob999_400.rem")));
    // No bank check: the titles are the company's.
    run.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("341");
    TStringList l;
    EXPECT_TRUE(TgbBanco999::GerarRemessa(run, l));
    // laCNAB400Esp is in the list because it is refused too, although it is close to laCNAB400 by
    // name: the writer accepts that one value only.
    for (TLayoutArquivo layout : {laCNAB240, laCNAB400Esp, laOutro}) {
        run.LayoutArquivo = layout;
        EXPECT_EQ(mensagem([&] { TgbBanco999::GerarRemessa(run, l); }),
                  "Layout de arquivo inválido. Diferente de laCNAB400");
    }
    // A fine of 100% or more does not fit its four digits.
    run.LayoutArquivo = laCNAB400;
    // As hundredths of a percent, 100% is 10000, five digits, while 99.99% is 9999 and still fits.
    // The layout is put back first because the loop ended on laOutro, whose own error would come
    // instead of this one.
    run.Titulos[1].ValMulta = centavos(10000);
    // Looks just for the part of the message that names the field, so the rest of its wording may
    // change without breaking the test.
    EXPECT_NE(mensagem([&] { TgbBanco999::GerarRemessa(run, l); }).find("999 CNAB 400 multa"), std::string::npos);
}

// With the factory name NETFACTOR the writer picks its format by that name and ignores
// LayoutArquivo, which the normal remittance checks.
TEST_F(Factoring999, NetFactorRemittanceWhateverTheLayout)
{
    run.SetNomeFactory("NETFACTOR");
    adicionar(run, titulo_um, [](TgbTitulo& t) {
        t.ValorDocumento = centavos(10000);
        t.Cedente.ContaBancaria.Banco.SetCodigo("999");
    });
    adicionar(run, titulo_dois, [](TgbTitulo& t) {
        t.ValorDocumento = centavos(5025);
        t.Sacado.TipoInscricao = tiOutro;
    });
    // One expected file serves the three layouts, two of which the normal writer refuses. If the
    // layout leaked into the output or into a check, one of the passes would fail, and the trace
    // tells which.
    for (TLayoutArquivo layout : {laCNAB240, laCNAB400, laOutro}) {
        SCOPED_TRACE(static_cast<int>(layout));
        run.LayoutArquivo = layout;
        EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob999_net.rem")));
    }
    // 326 is 21 positions ahead of the key, 299 for the key and 6 for the sequence number. It
    // holds for each line of the file, not just for those with a key.
    for (int i = 0; i < linhas().Count(); ++i) EXPECT_EQ(Length(linhas()[i]), 326);

    // The key is cut to its 299 positions.
    run.Titulos[0].NumChaveNfe = std::string(299, '1') + "2345";
    // The key given has 303 characters. The writer has to drop the last four, "2345", or they
    // would push the sequence number out of its place. linhas() already shows the changed key,
    // although gerar() was not called again.
    EXPECT_EQ(linhas()[2].substr(21, 299), std::string(299, '1'));
    // The third line of the file belongs to the first title and carries its key; its own number
    // follows at offset 320, right after the key.
    EXPECT_EQ(linhas()[2].substr(320), "000003");

    // It is the name NETFACTOR that lifts the layout check, not the mere presence of a name: with
    // another one, laCNAB240 is refused again.
    run.SetNomeFactory("OUTRA");
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco999::GerarRemessa(run, l); }),
              "Layout de arquivo inválido. Diferente de laCNAB400");
}

// Reads a whole return first and checks its three titles, then changes copies of the same lines to
// reach the motive texts and the refusals.
TEST_F(Factoring999, ReturnReadBack)
{
    TStringList arquivo = carregar("cob999_400.ret");
    // Cleared beforehand, so that the 27 expected below can only come from the file.
    run.NumeroArquivo = 0;
    ASSERT_TRUE(TgbBanco999::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);  // the fine record is passed over

    // a, b and c refer to titles held by run.Titulos. The checks on them must stay ahead of the
    // loop further down, which reads into the same run again and replaces its titles.
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "999");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente.NumeroCPFCGC, "12345678000195");
    // The account comes back as the six digits of the file, with its leading zero, and not as the
    // "56789" the remittance was given.
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "056789");
    // Text fields keep their trailing blanks: 9 characters and 16 blanks fill a field of 25, and
    // NossoNumero is 3 and 14, making 17. Code that compares these values with stored ones has to
    // allow for the blanks.
    EXPECT_EQ(a.SeuNumero, "NF 1001/1" + std::string(16, ' '));
    EXPECT_EQ(a.NossoNumero, "123" + std::string(14, ' '));
    // LocalPagamento receives a three-digit code on the way back, not the sentence a new title has
    // there.
    EXPECT_EQ(a.LocalPagamento, "341");
    EXPECT_EQ(a.OcorrenciaOriginal, "03");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoRegistroRecusado);
    // "01" twice is one motive; the last group, blank, is the one kept.
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "03-Entrada Rejeitada / CEP Inválido / Estado Inválido");
    EXPECT_EQ(a.MotivoRejeicaoComando, "");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    // The six amounts are all different, so two fields swapped in the reader cannot pass
    // unnoticed.
    EXPECT_EQ(a.ValorDocumento, centavos(15000));
    EXPECT_EQ(a.Valorpagamento, centavos(14750));
    EXPECT_EQ(a.ValorDesconto, centavos(100));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(50));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));

    // No credit date: the occurrence's, in the 2000s, while the occurrence follows the pivot.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "39-Instrução Rejeitada / Código da Instrução/Ocorrência Inválido");
    EXPECT_EQ(b.MotivoRejeicaoComando, "");
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1985, 3, 15));
    EXPECT_EQ(b.DataCredito, EncodeDate(2085, 3, 15));

    const TgbTitulo& c = run.Titulos[2];
    // A code the reader has no text for is still read as a title. It gets a general description
    // and the occurrence kind for other occurrences, instead of stopping the file.
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "99-Ocorrência não Prevista");
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(1970, 1, 1));
    EXPECT_EQ(c.DataCredito, EncodeDate(2070, 1, 1));

    // Motive 12 by the occurrence it belongs to.
    const struct {
        const char* ocorrencia;
        // Two-digit motives written one after the other. The test fills them up with blanks to the
        // ten characters of the field, which holds five.
        const char* motivos;
        const char* descricao;
    } casos[] = {
        {"39", "12", "39-Instrução Rejeitada / Código da Instrução/Ocorrência Inválido"},
        {"03", "12", "03-Entrada Rejeitada / Código de Ocorrência Inválido"},
        {"06", "12", "06-Baixa Rejeitada / "},
        {"39", "2627", "39-Instrução Rejeitada /  - Outros motivos / Instrução não Permitida para a Conta"},
        {"03", "  0101", "03-Entrada Rejeitada / CEP Inválido"},
    };
    // The empty text that occurrence 06 gives leaves its separator behind, hence the ending " / ".
    // In "2627" the first motive's text itself begins with a blank and a dash, hence the double
    // blank. In "  0101" the blank pair adds nothing and the repeated 01 appears once.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.motivos);
        // A new copy for each case, so that the changes of one do not carry over into the next.
        TStringList l = arquivo;
        // Offset 108 is position 109, where the occurrence starts; offset 377 below is position
        // 378, the first of the motives. Padding to ten overwrites whatever motives the line
        // already had.
        l[1].replace(108, 2, k.ocorrencia);
        l[1].replace(377, 10, PreencherCampo(k.motivos, 10, true, ' '));
        ASSERT_TRUE(TgbBanco999::LerRetorno(run, l));
        EXPECT_EQ(run.Titulos[0].DescricaoOcorrenciaOriginal, k.descricao);
    }
    // Motives are converted to numbers before their text is looked up, so letters raise a
    // conversion error and do not pass as an unknown motive.
    TStringList letras = arquivo;
    letras[1].replace(377, 2, "AB");
    EXPECT_THROW(TgbBanco999::LerRetorno(run, letras), runtime::EConvertError);

    // The reader is handed the lines directly and opens no file here; the name matters because the
    // error text quotes it.
    run.NomeArquivo = "retorno.ret";
    TStringList cobranca = arquivo;
    // The heading COBRANCA, which the NETFACTOR reader accepts, is refused by this one. The two
    // kinds of return cannot be read by each other's reader.
    cobranca[0].replace(0, 22, "02RETORNO01COBRANCA   ");
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, cobranca); }),
              "retorno.ret não é um arquivo de retorno de cobrança");
    // The host takes "000" for this code; the factoring reader does not.
    TStringList zeros = arquivo;
    zeros[0].replace(76, 3, "000");
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, zeros); }),
              "Este não é um retorno de cobrança do banco 999 - NAFN");
    // The only line is 240 characters long while run is still set to laCNAB400, so the layout
    // named in the error is worked out from the file and not from run.
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, lista({std::string(240, '0')})); }),
              "A leitura de arquivo de retorno para o NAFN não está está disponível para o layout laCNAB240");
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
}

// Lines are built by hand here because the details vary from test to test; the same list is read
// directly and later through the host.
TEST_F(Factoring999, NetFactorReturnOfAnyLineLength)
{
    run.SetNomeFactory("NETFACTOR");
    // The two-digit year 99 is chosen on purpose: this reader puts it in the 2000s, as the dates
    // checked below show.
    const std::string header = linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "FACTORING NET"}, {77, "000"},
                                           {95, "150399"}});
    const std::string trailer = linha(400, {{1, "9"}});
    // Between the two details stands a record of type 3, which is passed over. The second detail
    // has its date blanked at offset 110, that is, positions 111-116.
    TStringList arquivo = lista({header, detalhe_net("06", "010199"), linha(400, {{1, "3"}}),
                                 detalhe_net("02", "000000").replace(110, 6, "      "), trailer});
    // Not zero beforehand, so that the 0 expected after the read shows that the reader resets it:
    // this header brings no file number.
    run.NumeroArquivo = 5;
    // The layout is left as it was.
    run.LayoutArquivo = laCNAB240;
    // A blank occurrence date is no date, and no credit date either.
    ASSERT_TRUE(TgbBanco999::LerRetorno(run, arquivo));
    ASSERT_EQ(run.Titulos.Count(), 2);
    EXPECT_EQ(run.Titulos[1].DataOcorrencia, 0);
    EXPECT_EQ(run.Titulos[1].DataCredito, 0);
    // Takes out the detail with the blank date. The second read must then give one title, which
    // also shows that a read replaces the titles of the one before and does not add to them.
    arquivo.Delete(3);
    ASSERT_TRUE(TgbBanco999::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    // "150399" becomes 15 March 2099. In the CNAB 400 return, by contrast, an occurrence date with
    // the year 85 is taken as 1985.
    EXPECT_EQ(run.DataArquivo, EncodeDate(2099, 3, 15));
    EXPECT_EQ(run.NumeroArquivo, 0);
    ASSERT_EQ(run.Titulos.Count(), 1);
    const TgbTitulo& t = run.Titulos[0];
    EXPECT_EQ(t.Cedente.Nome, "FACTORING NET");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "999");
    EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
    // No " / " and no motive follow the description, unlike the CNAB 400 return, where motives are
    // appended to it.
    EXPECT_EQ(t.DescricaoOcorrenciaOriginal, "06-Baixa Rejeitada");
    EXPECT_EQ(t.TipoOcorrencia, toRetornoComandoRecusado);
    EXPECT_EQ(t.DataOcorrencia, EncodeDate(2099, 1, 1));
    // The detail carries no credit date of its own, so the title takes over the occurrence date.
    EXPECT_EQ(t.DataCredito, EncodeDate(2099, 1, 1));
    EXPECT_EQ(t.SeuNumero, "SEU 1     ");
    EXPECT_EQ(t.NossoNumero, "NOSSO0000000001");
    EXPECT_EQ(t.ValorDocumento, centavos(10000));
    EXPECT_EQ(t.ValorDesconto, Currency());
    EXPECT_EQ(t.Valorpagamento, centavos(9950));
    EXPECT_EQ(t.ValorMoraJuros, Currency());
    EXPECT_EQ(t.ValorOutrosCreditos, centavos(30));
    EXPECT_EQ(t.ValorDespesaCobranca, centavos(150));

    // Through the host, which takes "000" for this code.
    run.NomeArquivo = pasta / "net.ret";
    // The host reads from disk by NomeArquivo, so the lines have to be saved before
    // run.LerRetorno() is called.
    arquivo.SaveToFile(run.NomeArquivo);
    ASSERT_TRUE(run.LerRetorno());
    ASSERT_EQ(run.Titulos.Count(), 1);
    EXPECT_EQ(run.Titulos[0].NossoNumero, "NOSSO0000000001");

    // Short lines are read as far as they go: a missing amount is a conversion error.
    TStringList curta = lista({header.substr(0, 100), detalhe_net("06", "010199").substr(0, 160), trailer});
    EXPECT_THROW(TgbBanco999::LerRetorno(run, curta), runtime::EConvertError);
    // A header alone is a file cut short.
    TStringList so_o_header = lista({header.substr(0, 100)});
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, so_o_header); }),
              "Linha 1 do retorno: o retorno termina sem o trailer (registro tipo 9)");
    // A refused file leaves no titles behind, neither its own nor those of an earlier read, so a
    // caller cannot mistake old titles for the result.
    EXPECT_EQ(run.Titulos.Count(), 0);

    TStringList banco = arquivo;
    // Offset 76 is position 77, where the header built above has "000". Another bank's code there
    // is refused with this reader's own message.
    banco[0].replace(76, 3, "001");
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, banco); }),
              "Este não é um retorno de cobrança do banco NET FACTOR");
    // Set back to a bare name, since it was last the full path in the test folder and the next
    // message quotes it.
    run.NomeArquivo = "net.ret";
    // The line ends right after the heading, so the heading must be checked before any field
    // further along the header is needed.
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, lista({"02RETORNO01FATURIZACAO"})); }),
              "net.ret não é um arquivo de retorno de cobrança");
    EXPECT_EQ(mensagem([&] { TgbBanco999::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
}

// A NETFACTOR return is checked for its structure as the others are, short lines still read:
// a file cut or with a record of a kind the layout does not know is refused, naming the line,
// and the host's list is left empty.
TEST_F(Factoring999, NetFactorReturnIsCheckedForItsStructure)
{
    run.SetNomeFactory("NETFACTOR");
    const std::string header = linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "FACTORING NET"}, {77, "000"},
                                           {95, "150326"}});
    const std::string d = detalhe_net("06", "010326");
    // Cutting at 320 takes away just what follows the last amount, so the line still counts as a
    // good detail.
    const std::string curto = d.substr(0, 320);  // the last amount ends at 305
    const std::string trailer = linha(400, {{1, "9"}});
    // Differs from a good detail in its first character alone, so nothing but the record type can
    // be the reason for the refusal.
    const std::string tipo_x = "X" + d.substr(1);
    const struct {
        const char* nome;
        // The cut lengths are chosen around the field limits. 300 ends inside 293-305 and 285
        // inside 280-292, and both are reported as cut fields. 292 is the exact end of a field, so
        // the next one is missing as a whole and fails as an empty amount.
        std::vector<std::string> linhas;
        const char* erro;  // "": read, three titles
    } casos[] = {
        {"whole, a detail short", {header, d, curto, d, trailer}, ""},
        {"cut after its third detail", {header, d, d, d}, "Linha 4 do retorno: o retorno termina sem o trailer (registro tipo 9)"},
        {"cut inside its third detail", {header, d, d, d.substr(0, 200)},
         "Linha 4 do retorno: o retorno termina sem o trailer (registro tipo 9)"},
        {"a detail of no kind it knows", {header, d, tipo_x, d, trailer},
         "Linha 3 do retorno: registro tipo X onde o layout lê registros tipo 1"},
        {"the trailer among the details", {header, d, trailer, d, d, trailer},
         "Linha 3 do retorno: registro tipo 9 onde o layout lê registros tipo 1"},
        // Only whole fields may be missing: a field the line ends inside lost its last digits.
        {"a detail that ends inside its last amount", {header, d, d.substr(0, 300), d, trailer},
         "Linha 3 do retorno, posições 293-305: o registro termina no meio do campo"},
        {"a detail that ends inside 280-292", {header, d, d.substr(0, 285), d, trailer},
         "Linha 3 do retorno, posições 280-292: o registro termina no meio do campo"},
        {"a detail that ends inside its occurrence", {header, d, d.substr(0, 109), d, trailer},
         "Linha 3 do retorno, posições 109-110: o registro termina no meio do campo"},
        {"a detail without its last amount", {header, d, d.substr(0, 292), d, trailer},
         "Linha 3 do retorno, posições 293-305: '' is not a valid floating point value"},
    };
    run.NomeArquivo = pasta / "net.ret";
    // Each case goes through a file on disk and the host, because the state of the host's list
    // after a refusal is part of what is checked.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TStringList l;
        for (const auto& s : c.linhas) l.Add(s);
        l.SaveToFile(run.NomeArquivo);
        if (std::string(c.erro).empty()) {
            // The read runs inside mensagem, so an unexpected error is shown with its text and
            // ends the test before the count is looked at.
            ASSERT_EQ(mensagem([&] { EXPECT_TRUE(run.LerRetorno()); }), "");
            EXPECT_EQ(run.Titulos.Count(), 3);
            continue;
        }
        // An old title is put in before the read. Without it the list would be empty anyway, and
        // the count of 0 below would prove nothing.
        run.Titulos.Add(TgbTitulo());
        EXPECT_EQ(mensagem([&] { run.LerRetorno(); }), c.erro);
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

// In both returns a zero field at 111-116 (zeros or blanks, blanks only before the zeros) is
// no occurrence date and gives no credit date; anything else there that makes no date is damage
// that refuses the file, naming the line and positions, never "no date".
TEST_F(Factoring999, ZeroOccurrenceDateIsNoDateAndDamageThereRefusesTheFile)
{
    // Blanks are accepted only ahead of zeros: "  0000" is no date, while "0000 0" and "00000 "
    // are damage. "320126" has a day 32 and "310426" a 31 April, so digits alone are not enough
    // either.
    const struct {
        const char* campo;  // 111-116 of the detail on line 3
        const char* erro;   // "": read, no occurrence and no credit date
    } casos[] = {
        {"000000", ""},
        {"      ", ""},
        {"  0000", ""},
        {"0000 0", "Linha 3 do retorno, posições 111-116: '0000 0' is not a valid date"},
        {"00000 ", "Linha 3 do retorno, posições 111-116: '00000 ' is not a valid date"},
        {"01012 ", "Linha 3 do retorno, posições 111-116: '01012 ' is not a valid date"},
        {"0a0126", "Linha 3 do retorno, posições 111-116: '0a0126' is not a valid date"},
        {"320126", "Linha 3 do retorno, posições 111-116: '320126' is not a valid date"},
        {"310426", "Linha 3 do retorno, posições 111-116: '310426' is not a valid date"},
    };
    // Kept unchanged, and copied for each case that patches a line.
    const TStringList cnab400 = carregar("cob999_400.ret");  // line 3 has no credit date
    const std::string header_net = linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "FACTORING NET"},
                                               {77, "000"}, {95, "150326"}});
    run.NomeArquivo = pasta / "retorno.ret";
    // The same table runs through both readers, so that they cannot drift apart in what they call
    // "no date".
    for (const char* factory : {"", "NETFACTOR"}) {
        run.SetNomeFactory(factory);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(factory) + " '" + c.campo + "'");
            TStringList l = cnab400;
            if (run.NomeFactory() == "NETFACTOR")
                l = lista({header_net, detalhe_net("06", "010326"), detalhe_net("02", c.campo),
                           linha(400, {{1, "9"}})});
            else
                l[2].replace(110, 6, c.campo);
            l.SaveToFile(run.NomeArquivo);
            run.Titulos.Add(TgbTitulo());
            // The first character is enough to tell an expected error from an empty text.
            if (*c.erro) {
                EXPECT_EQ(mensagem([&] { run.LerRetorno(); }), c.erro);
                EXPECT_EQ(run.Titulos.Count(), 0);
                continue;
            }
            ASSERT_EQ(mensagem([&] { EXPECT_TRUE(run.LerRetorno()); }), "");
            // The two returns hold different numbers of titles, three and two, so the test asks
            // for at least the two it needs before it uses index 1.
            ASSERT_GE(run.Titulos.Count(), 2);
            EXPECT_EQ(run.Titulos[1].DataOcorrencia, 0);
            EXPECT_EQ(run.Titulos[1].DataCredito, 0);
            // The amount shows that the rest of the record was read normally and that the title
            // was not skipped or left half filled.
            EXPECT_EQ(run.Titulos[1].ValorDocumento, run.NomeFactory().empty() ? centavos(15000) : centavos(10000));
        }
    }

    // A credit date of its own still stands beside a zero occurrence date.
    run.SetNomeFactory("");
    TStringList l = cnab400;
    l[1].replace(110, 6, "000000");
    ASSERT_TRUE(TgbBanco999::LerRetorno(run, l));
    EXPECT_EQ(run.Titulos[0].DataOcorrencia, 0);
    EXPECT_EQ(run.Titulos[0].DataCredito, EncodeDate(2026, 3, 11));
}

// These functions take just codes and need no run, hence a plain TEST without the fixture.
TEST(Factoring999Texts, OccurrenceAndRejectionTexts)
{
    EXPECT_EQ(TgbBanco999::VerificaOcorrencia("74"), "74-Não Protesto Rejeitado");
    EXPECT_EQ(TgbBanco999::VerificaOcorrencia("99"), "99-Ocorrência não Prevista");
    // A blank code gives an empty text, not the "não Prevista" that an unknown code such as 99
    // gets.
    EXPECT_EQ(TgbBanco999::VerificaOcorrencia("  "), "");
    EXPECT_EQ(TgbBanco999::VerificaRejeicao(3, "36"), "Dados da NFS-e Inválidos");
    // The same motive number reads differently by occurrence: 27 has no text of its own under 03
    // and falls back to the general one, while under 39 it has one, as the return test shows.
    EXPECT_EQ(TgbBanco999::VerificaRejeicao(3, "27"), " - Outros motivos");
    EXPECT_EQ(TgbBanco999::VerificaRejeicao(39, "25"), "Abatimento + Desconto Maior que o Valor do Título");
    EXPECT_EQ(TgbBanco999::VerificaRejeicao(39, "26"), " - Outros motivos");
    EXPECT_EQ(TgbBanco999::VerificaRejeicao(39, "34"), "Instrução não Autorizada pela Agência Bancária");
    // Motives are known only for certain occurrences. For the others the result is empty even when
    // the number, like 01, has a text elsewhere.
    EXPECT_EQ(TgbBanco999::VerificaRejeicao(6, "01"), "");
    EXPECT_EQ(TgbBanco999::VerificaRejeicao(3, " "), "");
}

// Bank 409: the slip rules, the CNAB 240 and CNAB 400 remittances compared byte for byte with the
// files in data/, and the CNAB 400 return read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob409.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The common part of the three titles, called first in each. The agency has three digits and the
// account four, so the writers have to pad both, and the code digit 7 is used in the barcode field
// below.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.DigitoCodigoCedente = "7";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("409");
    c.ContaBancaria.CodigoAgencia = "123";
    c.ContaBancaria.DigitoAgencia = "4";
    c.ContaBancaria.NumeroConta = "1234";
    c.ContaBancaria.DigitoConta = "6";
    t.Carteira = "1";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 8);
}

void titulo_um(TgbTitulo& t)
{
    cedente(t);
    // The short number is padded differently by each user: 15 digits on the slip, 17 at the end of
    // the barcode field, and none at all in the refusal messages, which print it as given.
    t.NossoNumero = "12345";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(10050);
    t.ValorAbatimento = centavos(500);
    sacado(t, tiOutro, "1", "José da Silva", "Rua das Flores", "100", "apto 12", "Centro", "12345",
           "São Paulo", "SP");
}

// A movement and a kind without a code of their own, after a title that has both.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "678";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    // This title follows titulo_um in the CNAB 400 file, so a code left over from the title before
    // it would show up in the byte comparison.
    t.TipoOcorrencia = toRemessaCancelarAbatimento;
    t.EspecieDocumento = edDuplicata;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.ValorMoraJuros = centavos(12);
    // The discount date lies five days after the due date and the discount of 3.00 exceeds the
    // document's 0.25. GerarRemessa writes both without refusing them.
    t.DataDesconto = EncodeDate(2026, 3, 20);
    t.ValorDesconto = centavos(300);
    sacado(t, tiPessoaFisica, "12345678909", "Fulano de Tal", "Rua A", "1", "", "", "", "Campinas", "SP");
}

// Two instruction lines, longer together than their field.
void titulo_tres(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "9";
    t.SeuNumero = "NF 1003/1";
    t.NumeroDocumento = "1003/1";
    // CNAB 400 accepts this movement; Cnab240Refusals shows that CNAB 240 raises an exception for
    // it.
    t.TipoOcorrencia = toRemessaDebitarEmConta;
    t.EspecieDocumento = edCheque;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.Instrucoes.Add("Pagável em qualquer banco");
    t.Instrucoes.Add("Até o vencimento");
    sacado(t, tiPessoaJuridica, "12345678000195", "Empresa X", "Rua B", "2", "", "", "", "Campinas", "SP");
}

// Nothing is preset here, so each test that writes a file chooses its own LayoutArquivo first. The
// clock is not set either, as the dates of this bank's return are expected without it.
class Bank409 : public bank_fixture<TgbBanco409> {};

}  // namespace

TEST_F(Bank409, SlipRules)
{
    EXPECT_NE(runtime::FindClass("TgbBanco409"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "UNIBANCO");
    EXPECT_EQ(t.DigitoNossoNumero(), "5");
    // 25 characters: a leading 5, the assignor code 123456 with its digit 7, and the number padded
    // with zeros to 17. The number's own check digit is left out and appears only on the slip.
    EXPECT_EQ(TgbBanco409::GetCampoLivreCodigoBarra(t), "5123456700000000000012345");
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco409::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "123/123456");
    EXPECT_EQ(nosso, "000000000012345-5");
    EXPECT_EQ(carteira, "1  ");
    // especie entered as DM, so FormatarBoleto must have cleared it.
    EXPECT_EQ(especie, "");
}

TEST_F(Bank409, Cnab240ThroughTheHost)
{
    run.LayoutArquivo = laCNAB240;
    // A test file is marked in the file header; the first row of Cnab240Fields checks that the
    // same columns, 192-211, are blank without this setting.
    run.TipoMovimento = tmRemessaTeste;
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.Cedente.TipoInscricao = tiOutro; });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob409_240.rem")));
}

TEST_F(Bank409, Cnab240Fields)
{
    run.LayoutArquivo = laCNAB240;
    struct caso {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        // linha is an index from zero into the file's lines, while de is a column counted from
        // one, as Copy expects.
        int linha, de;
        std::string esperado;
    };
    // One title gives six lines: file header, batch header, the segments P and Q at 2 and 3, and
    // the two trailers. Interest and discount each take 24 characters: a code, a date of 8 and an
    // amount of 15. Interest without a date has zeros there, a discount without one takes the due
    // date, and a discount date without a value leaves the whole field zero.
    const caso casos[] = {
        {"not a test file", {}, 0, 192, std::string(20, ' ')},
        {"interest with its date", [](TgbTitulo& t) {
             t.ValorMoraJuros = centavos(12);
             t.DataMoraJuros = EncodeDate(2026, 3, 11);
         }, 2, 118, "111032026000000000000012"},
        {"interest without a date", [](TgbTitulo& t) { t.ValorMoraJuros = centavos(12); },
         2, 118, "100000000000000000000012"},
        {"discount on the due date", [](TgbTitulo& t) { t.ValorDesconto = centavos(300); },
         2, 142, "110032026000000000000300"},
        {"discount with its date set but no value", [](TgbTitulo& t) { t.DataDesconto = EncodeDate(2026, 3, 5); },
         2, 142, "000000000000000000000000"},
        {"protest and write-off", [](TgbTitulo& t) {
             // From 10 to 20 March is 10 days, so the field starts with code 1 and 10. A protest
             // on the due date itself counts as none and gives 3 and 00.
             t.DataProtesto = EncodeDate(2026, 3, 20);
             // 30 days after the due date, written as code 1 and 030; without a write-off date the
             // rows below end in 2 and 000.
             t.DataBaixa = EncodeDate(2026, 4, 9);
         }, 2, 221, "1101030"},
        {"protest on the due date", [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento; }, 2, 221, "3002000"},
        {"a long protest keeps its last digits", [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 150; },
         2, 221, "1502000"},
        {"both movements 31", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDispensarJuros; }, 3, 16, "31"},
        {"", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaAlterarNomeEnderecoSacado; }, 2, 16, "31"},
        {"bank issues", [](TgbTitulo& t) { t.EmissaoBoleto = ebBancoEmite; }, 2, 61, "11"},
        {"a person", [](TgbTitulo& t) { t.Sacado.TipoInscricao = tiPessoaFisica; }, 3, 18, "1"},
        {"kind", [](TgbTitulo& t) { t.EspecieDocumento = edCheque; }, 2, 107, "99A"},
    };
    for (const caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each row must start from a single fresh title, since the line numbers in the table hold
        // only for one.
        run.Titulos.Clear();
        adicionar(run, titulo_um, c.muda);
        const TStringList l = linhas();
        // Stops the test before the indexing below could run past the end of a shorter file.
        ASSERT_EQ(l.Count(), 6);
        EXPECT_EQ(Copy(l[c.linha], c.de, static_cast<int>(c.esperado.size())), c.esperado);
    }

    // Three titles: the segments numbered on, the counts of what is written.
    run.Titulos.Clear();
    for (int i = 0; i < 3; ++i) adicionar(run, titulo_um);
    const TStringList l = linhas();
    ASSERT_EQ(l.Count(), 10);
    // The last segment of the third title: two segments for each title make this number 6.
    EXPECT_EQ(Copy(l[7], 9, 6), "00006Q");
    // The batch counts its own header and trailer with the segments: 6 + 2 = 8.
    EXPECT_EQ(Copy(l[8], 18, 6), "000008");
    // One batch and ten lines in the whole file, this trailer included.
    EXPECT_EQ(Copy(l[9], 18, 12), "000001000010");
    for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(Length(l[i]), 240);
}

TEST_F(Bank409, Cnab240Refusals)
{
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco409::GerarRemessa(run, l); }), "Não há títulos para gerar remessa");
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.EmissaoBoleto = ebBancoReemite; });
    EXPECT_EQ(mensagem([&] { TgbBanco409::GerarRemessa(run, l); }),
              "Identificação inválida de emissão de boleto em remessa - Nosso número: 12345 / Seu número: NF 1001/1");
    // The list is emptied between the cases, as the earlier bad title would otherwise still be
    // there to raise its own message first.
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDebitarEmConta; });
    EXPECT_EQ(mensagem([&] { TgbBanco409::GerarRemessa(run, l); }),
              "Ocorrência inválida em remessa - Nosso número: 12345 / Seu número: NF 1001/1");
    run.Titulos.Clear();
    adicionar(run, titulo_um);
    // The first title is valid, so the message has to name the second by its number, 678, and
    // shows that the bank is checked title by title.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); });
    EXPECT_EQ(mensagem([&] { TgbBanco409::GerarRemessa(run, l); }),
              "O título (Nosso Número: 678) não pertence ao banco 409 (UNIBANCO)");
    run.LayoutArquivo = laOutro;
    // Cleared so that the zero count below speaks for this call alone, whatever the refused calls
    // may have added to the list.
    l.Clear();
    EXPECT_FALSE(TgbBanco409::GerarRemessa(run, l));
    EXPECT_EQ(l.Count(), 0);
}

TEST_F(Bank409, Cnab400ThroughTheHost)
{
    run.LayoutArquivo = laCNAB400;
    run.NumeroArquivo = 1234;
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    adicionar(run, titulo_tres);
    // The order of the titles is part of the expected file: the second and third have no codes of
    // their own for some fields and must not inherit any from the first.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob409_400.rem")));
    TStringList l;
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); });
    EXPECT_EQ(mensagem([&] { TgbBanco409::GerarRemessa(run, l); }), "Titulo não pertence ao banco 409 - UNIBANCO");
}

TEST_F(Bank409, ReturnReadBack)
{
    TStringList arquivo = carregar("cob409_400.ret");
    ASSERT_TRUE(TgbBanco409::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);
    // The fields that are the same in all three details. The credit date is expected to equal the
    // occurrence date each time.
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "409");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "123400");
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
        EXPECT_EQ(t.ValorDespesaCobranca, centavos(150));
        EXPECT_EQ(t.ValorDesconto, centavos(1000));
    }
    const TgbTitulo& um = run.Titulos[0];
    EXPECT_EQ(um.TipoOcorrencia, toRetornoDadosAlterados);
    EXPECT_EQ(um.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO NORMAL");
    // Year 99 is read as 1999, while 69 in the second title gives 2069. Bank 399 would take 69 as
    // 1969 with a clock in 2026, so the two readers cannot share one rule for the century.
    EXPECT_EQ(um.DataOcorrencia, EncodeDate(1999, 12, 15));
    EXPECT_EQ(um.NossoNumero, "0000012345");
    // The trailing blanks stay in SeuNumero here, whereas the reader of bank 399 trims them.
    EXPECT_EQ(um.SeuNumero, "NF 1001/1                ");
    EXPECT_EQ(um.ValorDocumento, centavos(10050));
    EXPECT_EQ(um.MotivoRejeicaoComando, "  ");
    EXPECT_EQ(um.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(run.Titulos[1].DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(run.Titulos[1].DataOcorrencia, EncodeDate(2069, 1, 1));
    EXPECT_EQ(run.Titulos[2].DescricaoOcorrenciaOriginal, "03-ENTRADA REJEITADA");
    EXPECT_EQ(run.Titulos[2].TipoOcorrencia, toRetornoAbatimentoConcedido);
    EXPECT_EQ(run.Titulos[2].DescricaoMotivoRejeicaoComando, "08-Nosso número inválido");

    // A CNAB 240 return is not read, and is not taken for an empty one either.
    TStringList cnab240 = lista({std::string(240, ' ')});
    EXPECT_EQ(mensagem([&] { TgbBanco409::LerRetorno(run, cnab240); }),
              "A leitura de arquivo de retorno para o UNIBANCO não está está disponível para o layout laCNAB240");
    // The three titles of the successful read are gone, so a caller cannot mistake them for the
    // content of the refused file.
    EXPECT_EQ(run.Titulos.Count(), 0);
    TStringList outro = arquivo;
    // Columns 77-79 of the header hold the bank code; the record keeps its length, so the layout
    // is still recognised and only the bank is wrong.
    outro[0].replace(76, 3, "341");
    EXPECT_EQ(mensagem([&] { TgbBanco409::LerRetorno(run, outro); }),
              "Este não é um retorno de cobrança do banco 409 - UNIBANCO");
    TStringList letras = arquivo;
    // The occurrence in columns 109-110 has to be a number, so letters end the read with a
    // conversion error and are not treated as an unknown code.
    letras[1].replace(108, 2, "AB");
    EXPECT_THROW(TgbBanco409::LerRetorno(run, letras), runtime::EConvertError);
}

TEST(Bank409Texts, Lookups)
{
    EXPECT_EQ(TgbBanco409::VerificaOcorrenciaOriginal("23"), "23-EMISSÇO DE CARTA DE PROTESTO");
    EXPECT_EQ(TgbBanco409::VerificaOcorrenciaOriginal("30"), "30-BAIXA POR TRANSFERÉNCIA");
    EXPECT_EQ(TgbBanco409::VerificaOcorrenciaOriginal("17"), "");
    EXPECT_EQ(TgbBanco409::VerificaOcorrenciaOriginal("  "), "");
    EXPECT_EQ(TgbBanco409::VerificaMotivoRejeicaoComando("18"), "18-Vencimento fora do prazo de operação");
    EXPECT_EQ(TgbBanco409::VerificaMotivoRejeicaoComando("06"), "");
    // A number missing from the table, such as 06, gives an empty text, but a code that is no
    // number throws. Callers passing raw file content need to expect that.
    EXPECT_THROW(TgbBanco409::VerificaMotivoRejeicaoComando("X1"), runtime::EConvertError);
}

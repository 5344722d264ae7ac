// Bank 748: the CNAB 400 remittance, saved by the host in ASCII, compared byte for byte with the
// file in data/, and the return read back with its occurrence and rejection texts.
#include <gtest/gtest.h>

#include <string>

#include "collection/banks/gbCob748.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Gives both titles their bank code, which the generator checks, and the same two dates. It sets
// no agency or name, so a test that needs either must add it itself.
void cedente(TgbTitulo& t)
{
    t.Cedente.CodigoCedente = "12345";
    t.Cedente.NumeroCPFCGC = "12345678000195";
    t.Cedente.ContaBancaria.Banco.SetCodigo("748");
    t.DataProcessamento = EncodeDate(2026, 3, 9);
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// No protest date, a fine, the payer prints the slip.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "261234567";
    t.SeuNumero = "NF1001";
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(150000);
    t.ValMulta = centavos(200);
    t.ValorMoraJuros = centavos(75);
    t.EspecieDocumento = edDuplicataMercantil;
    // The street has a blank on each side, so the byte comparison fixes how the address is put
    // together from untrimmed parts.
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", " Rua das Flores ", "100", "apto 12", "Centro",
           "12345", "São Paulo", "SP");
}

// A protest ten days after the due date, a rebate of the whole value ("04"), accepted, a
// discount, the bank prints the slip.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "261234568";
    t.SeuNumero = "NF1002";
    t.TipoOcorrenciaInt = "04";
    t.DataVencimento = EncodeDate(2026, 3, 25);
    // The count crosses the end of the month: six days to 31 March and four more make ten.
    t.DataProtesto = EncodeDate(2026, 4, 4);
    t.ValorDocumento = centavos(25010);
    t.AceiteDocumento = adSim;
    t.EspecieDocumento = edRecibo;
    t.EmissaoBoleto = ebBancoEmite;
    t.DataDesconto = EncodeDate(2026, 3, 15);
    t.ValorDesconto = centavos(1000);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank748 : public bank_fixture<TgbBanco748> {
protected:
    Bank748() { run.LayoutArquivo = laCNAB400; }
    // Replaces the titles with a single titulo_um, changed by the given function, and returns the
    // lines, so index 1 is the detail record. The function may be empty, as in um({}), which
    // leaves the title as it is.
    TStringList um(const std::function<void(TgbTitulo&)>& muda)
    {
        run.Titulos.Clear();
        adicionar(run, titulo_um, muda);
        return linhas();
    }
};

}  // namespace

TEST_F(Bank748, RemittanceThroughTheHostInAscii)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob748_400.rem")));

    // The special layout writes the same file; another writes nothing.
    run.LayoutArquivo = laCNAB400Esp;
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob748_400.rem")));
    // Two kinds of refusal: for this layout GerarRemessa returns false and leaves the list empty
    // without an error, while CNAB 240 below raises one. A caller has to handle both.
    run.LayoutArquivo = laCNAB444;
    TStringList l;
    EXPECT_FALSE(TgbBanco748::GerarRemessa(run, l));
    EXPECT_EQ(l.Count(), 0);
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { TgbBanco748::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o Sicredi não está está disponível para o layout CNAB240");

    // What the formatter does not make plain is saved as "?".
    run.LayoutArquivo = laCNAB400;
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.TipoOcorrenciaInt = "0é"; });
    // Copy counts from 1 over the whole file: 400 bytes of header, 2 of line end, then position
    // 109 of the detail, which makes 511.
    EXPECT_EQ(Copy(gerar(), 400 + 2 + 109, 2), "0?");
}

TEST_F(Bank748, DetailRulesAndRefusals)
{
    const TDateTime venc = EncodeDate(2026, 3, 20);
    // Only whole days count: 0.5 becomes none and gives "0000", and 10.75 becomes 10. One day is
    // enough to write the "06" code, and 100 is refused because the count has two digits.
    const struct {
        double protesto;  // days after the due date; 0 no protest date
        const char* campo;  // 157-160, or the error
    } casos[] = {
        {0, "0000"}, {-5, "0000"}, {0.5, "0000"}, {1, "0601"}, {10.75, "0610"}, {99, "0699"},
        {100, "Quantidade de dias para protesto maior que 99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.protesto);
        // Zero is turned into an empty date, since adding it to the due date would mean a protest
        // on that day.
        const auto muda = [&](TgbTitulo& t) { t.DataProtesto = c.protesto == 0 ? 0 : venc + c.protesto; };
        if (Length(c.campo) == 4)
            EXPECT_EQ(Copy(um(muda)[1], 157, 4), c.campo);
        else
            EXPECT_EQ(mensagem([&] { um(muda); }), c.campo);
    }

    run.TipoCobranca = tcSemRegistro;
    EXPECT_EQ(Copy(um({})[1], 2, 2), "C ");
    // Put back because the same run serves the rest of the test.
    run.TipoCobranca = tcComRegistro;

    // An occurrence of another length would shift the record: refused.
    EXPECT_NE(mensagem([&] { um([](TgbTitulo& t) { t.TipoOcorrenciaInt = "4"; }); }), "");
    EXPECT_EQ(mensagem([&] { um([](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); }); }),
              "Titulo não pertence ao banco 748 - Sicredi");

    // No name, digit or free field of its own: the host's lookups fail.
    TgbTitulo t;
    titulo_um(t);
    // The code was set without complaint in cedente; the failure comes later, when a rule is asked
    // for. Code that shows titles of this bank must be ready for it.
    EXPECT_ANY_THROW(t.Cedente.ContaBancaria.Banco.Nome());
    EXPECT_ANY_THROW(t.DigitoNossoNumero());
}

TEST_F(Bank748, ReturnReadBack)
{
    const TStringList arquivo = carregar("cob748_400.ret");
    ASSERT_TRUE(TgbBanco748::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    EXPECT_EQ(run.NumeroArquivo, 31);
    ASSERT_EQ(run.Titulos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.CodigoCedente, "12345");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "748");
        EXPECT_EQ(t.LocalPagamento, "748");
        EXPECT_EQ(t.Cedente.Nome, "");
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(Trim(a.NossoNumero), "261234567");
    EXPECT_EQ(a.SeuNumero, "NF1001");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    // The value paid is the document's 150000 plus 75 of interest, in cents.
    EXPECT_EQ(a.Valorpagamento, centavos(150075));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 12));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "35-Aceite do Pagador");
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(2069, 3, 12));
    EXPECT_EQ(b.ValorDespesaCobranca, centavos(0));
    EXPECT_EQ(b.Valorpagamento, centavos(0));
    // The field has five places of two characters, and each adds a blank followed by its text, so
    // this result starts with a blank. Repeated reasons are kept, not merged.
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando,
              " 01-Código do banco inválido 02-Código do registro detalhe inválido 99-Outros motivos"
              " 99-Outros motivos 99-Outros motivos");
    EXPECT_EQ(b.DataCredito, 0);

    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(1970, 3, 13));
    EXPECT_EQ(c.ValorOutrosCreditos, centavos(12));
    // An impossible credit date gives 0, the same as no date, and the title is still read. The
    // header date is stricter and refuses the whole return.
    EXPECT_EQ(c.DataCredito, 0);  // 31 February

    // A header and a trailer only: no title.
    TStringList vazio = lista({arquivo[0], arquivo[4]});
    vazio[1].replace(394, 6, "000002");
    EXPECT_TRUE(TgbBanco748::LerRetorno(run, vazio));
    // The run still held three titles from the first reading, so this also shows that a new
    // reading discards the old ones.
    EXPECT_EQ(run.Titulos.Count(), 0);
}

TEST_F(Bank748, ReturnRefusals)
{
    const TStringList arquivo = carregar("cob748_400.ret");
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco748::LerRetorno(run, l); }), "O retorno está vazio. Não há dados para processar");
    run.LayoutArquivo = laCNAB400Esp;
    // The length of the records decides the layout, not the one set in the run: lines of 240
    // characters are refused as CNAB 240 although the run asks for the special 400 layout, which
    // is left unchanged.
    l = lista({std::string(240, '0'), std::string(240, '9'), std::string(240, '9')});
    EXPECT_EQ(mensagem([&] { TgbBanco748::LerRetorno(run, l); }),
              "O retorno do arquivo de cobrança para o Sicredi não está está disponível para o layout CNAB240");
    EXPECT_EQ(run.LayoutArquivo, laCNAB400Esp);
    l = lista({std::string(399, '0')});
    EXPECT_EQ(mensagem([&] { TgbBanco748::LerRetorno(run, l); }), "Tamanho de registro inválido: 399");
    // Unlike the refusal above, a length that fits no layout does change the run. Whoever reads
    // another file or writes a remittance with it afterwards has to set the layout again.
    EXPECT_EQ(run.LayoutArquivo, laOutro);

    l = arquivo;
    // "REMESSA" is as long as the "RETORNO" it replaces, so the record keeps its 400 characters
    // and gets past the length check.
    l[0].replace(2, 7, "REMESSA");
    run.NomeArquivo = "cob.ret";
    EXPECT_EQ(mensagem([&] { TgbBanco748::LerRetorno(run, l); }),
              "cob.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    // Starts again from the good file, so that the bank code is the one thing wrong in it.
    l = arquivo;
    l[0].replace(76, 3, "341");
    EXPECT_EQ(mensagem([&] { TgbBanco748::LerRetorno(run, l); }), "Este não é um retorno de cobrança do banco 748 - Sicredi");
}

// The header's date (yyyymmdd, 95-102) is all digits of a real day: a blank or a stray byte in it
// is a digit lost, never another year or day.
TEST_F(Bank748, ADamagedHeaderDateRefusesTheReturn)
{
    const TStringList arquivo = carregar("cob748_400.ret");
    // Makes sure the offset is right before anything is damaged; offset 94 is position 95. If the
    // sample file moved the date, the cases below would be refused for some other reason.
    ASSERT_EQ(arquivo[0].substr(94, 8), "20260310");
    // Each entry has eight characters, so the record length never changes. The blanks and the plus
    // sign matter because a lenient number conversion could skip them and accept a different date.
    // The last three are digits throughout but name no real day, and eight zeros are refused, not
    // taken as "no date".
    for (const char* data : {" 0260310", "2026 310", "20260 10", "202603 1", "2026031 ", "2026031x", "+0260310",
                             "20260231", "20261310", "00000000"}) {
        SCOPED_TRACE(data);
        TStringList l = arquivo;
        l[0].replace(94, 8, data);
        EXPECT_EQ(mensagem([&] { TgbBanco748::LerRetorno(run, l); }),
                  std::string("Linha 1 do retorno, posições 95-102: '") + data + "' is not a valid date");
    }
}

TEST(Bank748Texts, OccurrenceAndRejectionTexts)
{
    EXPECT_EQ(TgbBanco748::VerificaOcorrenciaOriginal("17"), "16-Liquidação após baixa");
    EXPECT_EQ(TgbBanco748::VerificaOcorrenciaOriginal("  "), "");
    EXPECT_EQ(TgbBanco748::VerificaOcorrenciaOriginal("99"), "");
    // With true the text is one code on its own, without a leading blank. Codes may be letters or
    // a single character, so they cannot be converted to numbers as the other two banks do.
    EXPECT_EQ(TgbBanco748::VerificaMotivoRejeicaoComando("XB", true), "XB-Pago com cheque – bloqueado 144 horas");
    EXPECT_EQ(TgbBanco748::VerificaMotivoRejeicaoComando("A", true), "A-Aceito");
    EXPECT_EQ(TgbBanco748::VerificaMotivoRejeicaoComando("48", true), "48-CEP irregular ");
    // A blank or empty code asked for singly gives the catch-all text, whereas a field of ten
    // blanks gives nothing at all.
    EXPECT_EQ(TgbBanco748::VerificaMotivoRejeicaoComando("  ", true), "99-Outros motivos");
    EXPECT_EQ(TgbBanco748::VerificaMotivoRejeicaoComando("", true), "99-Outros motivos");
    EXPECT_EQ(TgbBanco748::VerificaMotivoRejeicaoComando(std::string(10, ' '), false), "");
    // Four codes in a field of five places: they come out in their order and the empty place adds
    // "99-Outros motivos" at the end, even though the blank pair stands first in the input.
    EXPECT_EQ(TgbBanco748::VerificaMotivoRejeicaoComando("  A1C6D1A8", false),
              " A1-Praça do pagador não cadastrada. C6-Título já liquidado"
              " D1-Título dentro do prazo de vencimento (em dia)"
              " A8-Recebimento da liquidação fora da rede Sicredi - via compensação eletrônica 99-Outros motivos");
}

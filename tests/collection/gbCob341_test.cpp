// Bank 341: the slip rules, the entry points by layout, the CNAB 400 remittance compared byte for
// byte with the file in data/ and the return read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/banks/gbCob341.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The agency, the account and the code 6789 all differ, so the expected values show which one a
// field takes. In particular, the return yields the account as the code, while the slip prints the
// code itself.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "6789";
    c.DigitoCodigoCedente = "0";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("341");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.NumeroConta = "56789";
    c.ContaBancaria.DigitoConta = "0";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// A fine of 2%, a protest ten days after the due date, one instruction line printed by the bank.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "109";
    t.NossoNumero = "12345678";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.DataProtesto = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    // Type 2 makes the fine a percentage, with the value 200 read as 2.00%; type 1, used by title
    // 2, makes it an amount of money.
    t.TipoMulta = 2;
    t.ValMulta = centavos(200);
    // Despite its name this holds a number of days after the due date: 1 with a due date of 10
    // March puts 11032026 in the fine record.
    t.DataMulta = 1;
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    t.EmissaoBoleto = ebBancoEmite;
    t.Instrucoes.Add("Não receber após o vencimento");  // 29 characters with blanks
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// Wallet 358, a discount after the due date, a fine as large as the title: no fine record.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "358";
    t.NossoNumero = "7";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.TipoOcorrenciaInt = "02";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    t.DescAposVencimento = true;
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    t.TipoMulta = 1;
    // Must stay equal to the amount of the title, 250.10, because a fine of type 1 is written only
    // when it is smaller than that.
    t.ValMulta = centavos(25010);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank341 : public bank_fixture<TgbBanco341> {
protected:
    Bank341() { run.LayoutArquivo = laCNAB400; }

    // The remittance of one title 1 changed by Muda.
    TStringList um(const std::function<void(TgbTitulo&)>& muda)
    {
        run.Titulos.Clear();
        adicionar(run, titulo_um, muda);
        return linhas();
    }
};

}  // namespace

TEST_F(Bank341, SlipRulesThroughTheHost)
{
    // The two spellings differ only in case, so the registry finds a class whatever the case of
    // the name.
    EXPECT_NE(runtime::FindClass("tgbbanco341"), nullptr);
    EXPECT_NE(runtime::FindClass("TGBBANCO341"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "BANCO ITAU SA");
    EXPECT_EQ(t.DigitoNossoNumero(), "4");  // of 1234 56789 109 12345678
    // From the left: wallet 109, number 12345678 and its digit 4, agency 1234, account 56789, one
    // more digit 7, and three zeros, 25 digits in all.
    EXPECT_EQ(TgbBanco341::GetCampoLivreCodigoBarra(t), "1091234567841234567897000");
    const auto codigo = t.CodigoBarra();
    // The pieces below are cut out by position, which makes sense only if the code has its full 44
    // digits.
    ASSERT_EQ(Length(codigo->Codigo), 44);
    EXPECT_EQ(Copy(codigo->Codigo, 1, 4), "3419");
    // The free field fills positions 20 to 44, the end of the bar code, unchanged.
    EXPECT_EQ(Copy(codigo->Codigo, 20, 25), "1091234567841234567897000");

    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco341::FormatarBoleto(t, agencia, nosso, carteira, especie);
    // The code 6789 is padded to five digits here, whereas the account 56789 goes into the free
    // field above.
    EXPECT_EQ(agencia, "1234/06789-0");
    EXPECT_EQ(nosso, "109/12345678-4");
    EXPECT_EQ(carteira, "109");
    EXPECT_EQ(especie, "");
}

// Shows how the layout steers the two entry points. Writing goes by the layout set in the run.
// Reading goes by the length of the lines, whatever the run says.
TEST_F(Bank341, EntryPointsByLayout)
{
    adicionar(run, titulo_um);
    TStringList l;
    run.LayoutArquivo = laCNAB444;
    // For this layout the call returns False and adds no line, without an exception. A caller that
    // looks only for exceptions would take this for success.
    EXPECT_FALSE(TgbBanco341::GerarRemessa(run, l));
    EXPECT_EQ(l.Count(), 0);
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { TgbBanco341::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o BANCO ITAU SA não está está disponível para o "
              "layout laCNAB240");
    // The shared forms of the other banks of this family.
    run.LayoutArquivo = laCNAB444;
    // The two shared forms differ in the text of the refusal: w2 raises a fixed message, while w3
    // raises the one its caller passes in. Both receive the CNAB 400 writer as a function.
    EXPECT_EQ(mensagem([&] { cob7::remessa_w2(run, l, TgbBanco341::banco, &TgbBanco341::GerarRemessaCNAB400); }),
              "Layout de arquivo inválido. Diferente de laCNAB400");
    EXPECT_EQ(mensagem([&] { cob7::remessa_w3(run, l, "Só CNAB 400", &TgbBanco341::GerarRemessaCNAB400); }),
              "Só CNAB 400");
    run.LayoutArquivo = laCNAB400;
    EXPECT_TRUE(cob7::remessa_w3(run, l, "Só CNAB 400", &TgbBanco341::GerarRemessaCNAB400));
    // The refused calls above left the list empty, so these four lines come from this call alone:
    // header, detail, fine and trailer.
    EXPECT_EQ(l.Count(), 4);

    EXPECT_EQ(mensagem([&] { TgbBanco341::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    run.LayoutArquivo = laCNAB444;
    // The run says 444, but a first line of 240 characters selects CNAB 240, and the message names
    // that one.
    EXPECT_EQ(mensagem([&] { TgbBanco341::LerRetorno(run, lista({std::string(240, '0'), "9"})); }),
              "A leitura de arquivo de retorno para o BANCO ITAU SA não está está disponível para o "
              "layout laCNAB240");
    // Compare the two failures: after a 240-character file the run still has the layout it came
    // with, while after a length that fits no layout it is left at laOutro. Set the layout again
    // before using the run for a remittance.
    EXPECT_EQ(run.LayoutArquivo, laCNAB444);
    EXPECT_EQ(mensagem([&] { TgbBanco341::LerRetorno(run, lista({std::string(399, '0'), "9"})); }),
              "Tamanho de registro inválido: 399");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    EXPECT_EQ(run.Titulos.Count(), 0);
}

// ---- remittance ----

TEST_F(Bank341, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob341_400.rem")));

    // One title with a fine: header, detail, fine, trailer numbered 1 to 4.
    const TStringList l = um({});
    ASSERT_EQ(l.Count(), 4);
    // Positions 395-400 hold the record's number. The fine record takes one of its own, so the
    // trailer is 4 and not 3. The five fixed zeros make this check good for numbers up to 9.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Copy(l[i], 395, 6), "00000" + IntToStr(i + 1));
    EXPECT_EQ(Copy(l[2], 1, 1), "2");
}

TEST_F(Bank341, SecondTitleOfAnotherBankWritesNoFile)
{
    adicionar(run, titulo_um);
    // Applied after titulo_dois, whose call to cedente has already set bank 341.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("237"); });
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), "Titulo não pertence ao banco 341 - BANCO ITAU SA");
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
}

// A fine record is written for a percentage above zero and below 100, or for an amount below that
// of the title, here 1500.00. Other types of fine give none. The rows sit on both sides of these
// limits: 99.99% is written and 100% is not, 1499.99 is written and 1500.00 is not.
TEST_F(Bank341, FineRecordRule)
{
    const struct {
        int tipo;
        std::int64_t multa;  // cents
        bool registro;
        // In 2110320260000000000200 the first digit is the type, 11032026 the date of the fine,
        // and the last 13 digits the value 200.
        const char* campo;   // positions 2-23 of the fine record
    } casos[] = {
        {2, 200, true, "2110320260000000000200"},
        {2, 9999, true, "2110320260000000009999"},
        {2, 10000, false, ""},       // 100% is no fine
        {1, 149999, true, "1110320260000000149999"},
        {1, 150000, false, ""},      // as large as the title
        {2, 0, false, ""},
        {3, 100, false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tipo << " " << c.multa);
        const TStringList l = um([&](TgbTitulo& t) {
            t.TipoMulta = c.tipo;
            t.ValMulta = centavos(c.multa);
        });
        ASSERT_EQ(l.Count(), c.registro ? 4 : 3);
        if (c.registro) {
            EXPECT_EQ(Copy(l[2], 2, 22), c.campo);
        }
    }
    // Without fine days the fine date is the due date.
    const TStringList l = um([](TgbTitulo& t) { t.DataMulta = 0; });
    EXPECT_EQ(Copy(l[2], 3, 8), "10032026");
}

// The three groups cover fields of the same detail that depend on one another: the instruction
// codes at 157 and 159, the message area at 352-391 and the protest days at 392-393 right after
// it.
TEST_F(Bank341, InstructionsProtestAndWallet)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // Instruction 81 goes with the protest days, and 10 stands there when the title has no protest
    // date. The largest number of days written is 98; at 99 both fields turn to 00, unlike bank
    // 320, which still writes 99. A part of a day is dropped.
    const struct {
        double protesto;  // days after the due date; 0 no protest date
        const char* primeira;
        const char* dias;
    } protestos[] = {
        {0, "10", "00"}, {10, "81", "10"}, {98, "81", "98"}, {99, "00", "00"}, {-5, "81", "05"},
        {10.75, "81", "10"},
    };
    for (const auto& c : protestos) {
        SCOPED_TRACE(c.protesto);
        const TStringList l = um([&](TgbTitulo& t) {
            t.DataVencimento = venc;
            // Adding zero to the due date would make a protest on that day, so the title without a
            // protest needs a plain zero.
            t.DataProtesto = c.protesto == 0 ? 0 : venc + c.protesto;
        });
        EXPECT_EQ(Copy(l[1], 157, 2), c.primeira);
        EXPECT_EQ(Copy(l[1], 392, 2), c.dias);
    }

    const struct {
        const char* carteira;
        const char* posicao;
    } carteiras[] = {{"358", "D"}, {"0358", "I"}, {" 358", "I"}, {"109", "I"}};
    for (const auto& c : carteiras) {
        SCOPED_TRACE(c.carteira);
        const TStringList l = um([&](TgbTitulo& t) { t.Carteira = c.carteira; });
        EXPECT_EQ(Copy(l[1], 108, 1), c.posicao);
    }

    // The area has 40 positions. With code 93 or with no message its last six are zeros, so an
    // empty one is 34 blanks and 000000; with code 94 the text may use all 40.
    const std::string vazio = std::string(34, ' ') + "000000";
    const struct {
        TEmissaoBoleto emissao;
        std::string linha;
        // The code follows the length of the text as printed. The line of 29 characters grows to
        // 31 with its quotes and gets 94; Protestar, with 9, gets 93. Lines that contain blanks
        // are quoted, others are not, and 45 characters are cut to 40. When the client prints the
        // slip there is no message and the code is 00.
        const char* segunda;
        std::string area;
    } mensagens[] = {
        {ebBancoEmite, "Não receber após o vencimento", "94",
         "\"NAO RECEBER APOS O VENCIMENTO\"         "},
        {ebBancoEmite, "Protestar", "93", "PROTESTAR" + std::string(25, ' ') + "000000"},
        {ebBancoEmite, "   ", "93", "\"   \"" + std::string(29, ' ') + "000000"},  // quoted, so printed
        {ebClienteEmite, "Protestar", "00", vazio},
        {ebBancoEmite, std::string(45, 'X'), "94", std::string(40, 'X')},
    };
    for (const auto& c : mensagens) {
        SCOPED_TRACE(c.linha);
        const TStringList l = um([&](TgbTitulo& t) {
            t.EmissaoBoleto = c.emissao;
            // Title 1 already has an instruction line; it must go, or the line under test would be
            // the second one.
            t.Instrucoes.Clear();
            t.Instrucoes.Add(c.linha);
        });
        EXPECT_EQ(Copy(l[1], 159, 2), c.segunda);
        EXPECT_EQ(Copy(l[1], 352, 40), c.area);
    }
}

// ---- return ----

TEST_F(Bank341, ReturnReadBack)
{
    TStringList arquivo = carregar("cob341_400.ret");
    ASSERT_TRUE(TgbBanco341::LerRetorno(run, arquivo));
    // Set by the reader from the length of the lines, see EntryPointsByLayout.
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);  // the type-2 line gives none
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "341");
        EXPECT_EQ(t.LocalPagamento, "341");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "56789");
        // The file gives the account here, 56789, and not the 6789 that cedente uses, so a title
        // read back cannot be matched with the one sent by this field.
        EXPECT_EQ(t.Cedente.CodigoCedente, "56789");
        EXPECT_EQ(t.Cedente.DigitoCodigoCedente, "0");
        EXPECT_EQ(t.Sacado.TipoInscricao, tiOutro);
        EXPECT_EQ(t.Carteira, "109");
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.OcorrenciaOriginal, "06");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO NORMAL");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    // Eight characters hold up to four codes of two; here they are 03, 08 and 77, and the last
    // place is blank.
    EXPECT_EQ(a.MotivoRejeicaoComando, "030877  ");
    // Just one text comes back. It belongs to the last code that has one: 77 has none, so 08
    // supplies it and 03 is passed over.
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "NOME DO SACADO - NÃO INFORMADO OU DESLOCADO");
    EXPECT_EQ(a.NossoNumero, "12345678");
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataVencimento, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.EspecieDocumento, edDuplicataMercantil);
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(100));
    EXPECT_EQ(Trim(a.Sacado.Nome), "JOSE DA SILVA");

    // Year 70 is 1970; no due date takes the occurrence's in the 2000s; what only the first
    // detail carried (credit date, rebate, kind) is not here.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 3, 15));
    // The occurrence of 15 March 1970 lends its day, month and two-digit year, and the year is
    // then placed in the 2000s, hence 2070.
    EXPECT_EQ(b.DataVencimento, EncodeDate(2070, 3, 15));
    EXPECT_EQ(b.DataCredito, 0);
    EXPECT_EQ(b.ValorAbatimento, Currency());
    EXPECT_EQ(b.EspecieDocumento, edOutros);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "");

    // Year 69 is 2069; an unknown occurrence.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 1, 1));
    EXPECT_EQ(c.DataVencimento, EncodeDate(2069, 1, 20));
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    // Here an unknown code still gets a general text with the code in front, whereas banks 291 and
    // 320 return an empty one.
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "99- OUTRAS OCORRÊNCIAS");
    EXPECT_EQ(c.EspecieDocumento, edNotaDebito);
    EXPECT_EQ(c.DataCredito, 0);  // a blank credit date
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando,
              "FLASH INVÁLIDO - CONTA DE COBRANÇA COM FLASH CADASTRADO E SEM REGISTRO DE MENSAGEM "
              "CORRESPONDENTE");

    // The loan return is one too; any other literal, or another bank, is not.
    TStringList emprestimo = arquivo;
    emprestimo[0].replace(0, 21, "02RETORNO04EMPRESTIMO");
    ASSERT_TRUE(TgbBanco341::LerRetorno(run, emprestimo));
    // Still three and not six: a read replaces the titles of the read before it.
    EXPECT_EQ(run.Titulos.Count(), 3);
    run.NomeArquivo = "retorno.ret";
    TStringList outro = arquivo;
    // Has the same length as the text it covers, so the line still counts as CNAB 400 and the
    // refusal is about the literal.
    outro[0].replace(0, 19, "02RETORNO01PAGAMENT");
    EXPECT_EQ(mensagem([&] { TgbBanco341::LerRetorno(run, outro); }),
              "retorno.ret não é um arquivo de retorno de cobrança");
    TStringList banco = arquivo;
    // Positions 77-79 of the header hold the bank's number, which must be 341.
    banco[0].replace(76, 3, "237");
    EXPECT_EQ(mensagem([&] { TgbBanco341::LerRetorno(run, banco); }),
              "Este não é um retorno de cobrança do banco 341 - BANCO ITAU SA");
    // The loan return had left three titles in the run, so the zero shows that a refused file also
    // drops what was there before.
    EXPECT_EQ(run.Titulos.Count(), 0);

    // Header and trailer alone: no title, True.
    ASSERT_TRUE(TgbBanco341::LerRetorno(run, lista({arquivo[0], linha(400, {{1, "9"}, {395, "000002"}})})));
    EXPECT_EQ(run.Titulos.Count(), 0);

    // Zeros or blanks are no credit date, and so is a credit in year 00.
    for (const char* credito : {"000000", "      ", "    00", "110300"}) {
        SCOPED_TRACE(credito);
        TStringList l = arquivo;
        // Offset 295 is position 296, where the six characters of the credit date begin in the
        // first detail.
        l[1].replace(295, 6, credito);
        ASSERT_TRUE(TgbBanco341::LerRetorno(run, l));
        ASSERT_EQ(run.Titulos.Count(), 3);
        EXPECT_EQ(run.Titulos[0].DataCredito, 0);
        // A missing credit date leaves the other fields of the title as they were, so the file is
        // read and not refused.
        EXPECT_EQ(run.Titulos[0].ValorDocumento, centavos(150000));
    }

    // Blanks where a due date or other credits must be are refused.
    for (const auto& [pos, largura] : {std::pair{147, 6}, std::pair{280, 13}, std::pair{109, 2}}) {
        SCOPED_TRACE(pos);
        TStringList l = arquivo;
        // Zeros are accepted as a missing due date, as in the second title, but blanks are not.
        // The blanks match the width of the field, so the line keeps its 400 characters.
        l[1].replace(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(largura),
                     std::string(static_cast<std::size_t>(largura), ' '));
        EXPECT_THROW(TgbBanco341::LerRetorno(run, l), runtime::EConvertError);
    }
}

// A zero field at 111-116 is no occurrence date, and no due date drawn from it; anything else
// there that makes no date refuses the file, naming the line and positions.
TEST_F(Bank341, ZeroOccurrenceDateIsNoDate)
{
    // Blanks in front of zeros are let through, but a blank after a digit is not, so the field is
    // not simply trimmed. The value 320370 has digits alone and fails because no month has a day
    // 32.
    const struct {
        const char* campo;  // 111-116 of line 4, whose due date is zeros
        const char* erro;   // "": read, no occurrence and no due date
    } casos[] = {
        {"000000", ""},
        {"      ", ""},
        {"  0000", ""},
        {"00000 ", "Linha 4 do retorno, posições 111-116: '00000 ' is not a valid date"},
        {"15037 ", "Linha 4 do retorno, posições 111-116: '15037 ' is not a valid date"},
        {"15o370", "Linha 4 do retorno, posições 111-116: '15o370' is not a valid date"},
        {"320370", "Linha 4 do retorno, posições 111-116: '320370' is not a valid date"},
    };
    const TStringList arquivo = carregar("cob341_400.ret");
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string("'") + c.campo + "'");
        TStringList l = arquivo;
        l[3].replace(110, 6, c.campo);
        if (*c.erro) {
            EXPECT_EQ(mensagem([&] { TgbBanco341::LerRetorno(run, l); }), c.erro);
            continue;
        }
        // The call is wrapped in mensagem so that an unexpected exception shows its text here; an
        // empty result means that none was raised.
        ASSERT_EQ(mensagem([&] { EXPECT_TRUE(TgbBanco341::LerRetorno(run, l)); }), "");
        ASSERT_EQ(run.Titulos.Count(), 3);
        EXPECT_EQ(run.Titulos[1].DataOcorrencia, 0);
        // The due date is normally taken from the occurrence when the file has none. With no
        // occurrence date either, it has to stay zero and not become a made-up day.
        EXPECT_EQ(run.Titulos[1].DataVencimento, 0);
        // The rest of the title is still read, so a missing date does not cost the occurrence
        // itself.
        EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoRegistroRecusado);
    }
}

TEST(Bank341Texts, OccurrenceAndReasonTexts)
{
    const struct {
        const char* codigo;
        const char* texto;
    } ocorrencias[] = {
        {"02", "02-ENTRADA CONFIRMADA"},
        {"54", "54-TARIFA MENSAL  DE LIQUIDAÇÕES NA CARTEIRA"},
        {"65", "65-PAGAMENTO COM CHEQUE – AGUARDANDO COMPENSAÇÃO"},
        {"93", "93-TARIFA MENSAL DE EXCLUSÃO DE NEGATIVAÇÃO EXPRESSA POR LIQUIDAÇÃO"},
        {"22", "22- OUTRAS OCORRÊNCIAS"},
        {"  ", ""},
    };
    for (const auto& o : ocorrencias) {
        SCOPED_TRACE(o.codigo);
        EXPECT_EQ(TgbBanco341::VerificaOcorrenciaOriginal(o.codigo), o.texto);
    }
    // A code with letters raises an exception, while a number without an entry, such as 22, gets
    // the general text and blanks get an empty one.
    EXPECT_THROW(TgbBanco341::VerificaOcorrenciaOriginal("AB"), runtime::EConvertError);

    // The field is read in pairs, and a later code with a text replaces an earlier one. With 0308
    // the text of 08 wins, and with 0377 that of 03 stays because 77 has none. Blank pairs and 00
    // are passed over, so 53000000 keeps the text of 53.
    const struct {
        const char* motivo;
        const char* texto;
    } motivos[] = {
        {"0308    ", "NOME DO SACADO - NÃO INFORMADO OU DESLOCADO"},
        {"11      ", "CEP\t- CEP NÃO NUMÉRICO"},
        {"  0377  ", "AG. COBRADORA - NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA  PELO CEP OU CEP INVÁLIDO"},
        {"53000000", "AG. COBRADORA - EMPRESA NÃO ACEITA BANCO CORRESPONDENTE  - COBRANÇA MENSAGEM"},
        {"01020406", "ESTADO - SIGLA DO ESTADO INVÁLIDA"},
        {"        ", ""},
    };
    for (const auto& m : motivos) {
        SCOPED_TRACE(m.motivo);
        EXPECT_EQ(TgbBanco341::VerificaMotivoRejeicaoComando(m.motivo), m.texto);
    }
    // The valid codes 03 and 08 in front do not help: the pair XY cannot be converted, and the
    // whole call fails.
    EXPECT_THROW(TgbBanco341::VerificaMotivoRejeicaoComando("0308XY  "), runtime::EConvertError);
}

// Bank 320: the slip rules, the CNAB 400 remittance compared byte for byte with the file in data/
// and the return read back with the header's account and the bank's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/banks/gbCob320.h"
#include "collection/banks/gbCob341.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The beneficiary code 6789 and the account 56789 differ, so an expected value shows which of the
// two a field takes: the slip prints 123/6789, with the code.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "6789";
    c.DigitoCodigoCedente = "0";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("320");
    c.ContaBancaria.CodigoAgencia = "123";
    c.ContaBancaria.NumeroConta = "56789";
    c.ContaBancaria.DigitoConta = "0";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 9);
}

// A seven-digit number, a protest fifteen days after the due date.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "1";
    t.NossoNumero = "1234567";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.DataProtesto = EncodeDate(2026, 3, 25);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    t.ValorAbatimento = centavos(500);
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// An occurrence and a kind the bank has no code for, a discount, a protest on the due date.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "2";
    t.NossoNumero = "87654321";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.TipoOcorrencia = toRemessaConcederDesconto;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    // Copies the due date, so that line must come first; the protest then falls zero days after
    // it.
    t.DataProtesto = t.DataVencimento;
    t.ValorDocumento = centavos(25010);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    t.EspecieDocumento = edNotaSeguro;
    t.AceiteDocumento = adNao;
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// Holds the run that the tests fill and read, with CNAB 400 chosen before each test body; a test
// that needs another layout sets it itself.
class Bank320 : public bank_fixture<TgbBanco320> {
protected:
    Bank320() { run.LayoutArquivo = laCNAB400; }

    TStringList um(const std::function<void(TgbTitulo&)>& muda)
    {
        run.Titulos.Clear();
        adicionar(run, titulo_um, muda);
        return linhas();
    }
};

}  // namespace

TEST_F(Bank320, SlipRules)
{
    EXPECT_NE(runtime::FindClass("TgbBanco320"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "BICBANCO");
    // The number 1234567 is padded to 14 digits before the modulus 11 runs over it. The expected
    // digit comes from the shared routine, so this checks the padding and the arguments, not the
    // arithmetic.
    EXPECT_EQ(TgbBanco320::CalcularDigitoNossoNumero(t),
              CalcularModulo11("00000001234567", 9, false));
    // Read from the left, these 25 digits are 500, the code 6789, and the number 1234567 padded
    // with zeros to the remaining 18.
    EXPECT_EQ(TgbBanco320::GetCampoLivreCodigoBarra(t), "5006789000000000001234567");
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco320::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "123/6789");
    // On the slip the number is padded to 15 digits, one more than the 14 used for the check
    // digit.
    EXPECT_EQ(nosso, "000000001234567-" + t.DigitoNossoNumero());
    // The wallet is filled with blanks to three characters, so a comparison with a plain 1 would
    // fail.
    EXPECT_EQ(carteira, "1  ");
    EXPECT_EQ(especie, "");

    run.LayoutArquivo = laCNAB240;
    TStringList l;
    // An unsupported layout raises an exception that names the bank and the layout, rather than
    // returning False.
    EXPECT_EQ(mensagem([&] { TgbBanco320::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o BICBANCO não está está disponível para o layout "
              "laCNAB240");
}

TEST_F(Bank320, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob320_400.rem")));
}

TEST_F(Bank320, TitleOfAnotherBankWritesNoFile)
{
    adicionar(run, titulo_um);
    // The first title is valid and the second is not, so the refusal must cover the whole run and
    // not just the title at fault.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); });
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), "Titulo não pertence ao banco 320 - BICBANCO");
    // A file left here would hold part of a remittance and could be sent by mistake.
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
}

// The days from the due date to the protest go to positions 392-393, and the instruction 07 at
// 157-158 goes with them. A part of a day is dropped, so 15.75 gives 15. Without a protest date,
// or with one before the due date, both fields are 00. Two positions hold at most 99, hence the
// exception for 100.
TEST_F(Bank320, ProtestFields)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    const struct {
        double protesto;  // days after the due date; 0 no protest date
        const char* instrucao;
        const char* dias;
    } casos[] = {
        {0, "00", "00"}, {15, "07", "15"}, {15.75, "07", "15"}, {99, "07", "99"}, {-3, "00", "00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.protesto);
        const TStringList l = um([&](TgbTitulo& t) {
            t.DataVencimento = venc;
            // Zero has to stay zero, because that is how a title says it has no protest date;
            // adding it to the due date would mean a protest on that very day.
            t.DataProtesto = c.protesto == 0 ? 0 : venc + c.protesto;
        });
        EXPECT_EQ(Copy(l[1], 157, 2), c.instrucao);
        EXPECT_EQ(Copy(l[1], 392, 2), c.dias);
    }
    // A hundred days are refused, never written as an earlier protest.
    EXPECT_EQ(mensagem([&] { um([&](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 100; }); }),
              "Quantidade de dias para protesto maior que 99");
}

TEST_F(Bank320, ReturnReadBack)
{
    const TStringList arquivo = carregar("cob320_400.ret");
    ASSERT_TRUE(TgbBanco320::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        // The header's account, whatever the line names.
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "000056789");
        // Number and digit come back as two fields, the number padded to nine digits and the digit
        // on its own.
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "0");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "12");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "320");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Carteira, "1");
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    EXPECT_EQ(Trim(a.NumeroDocumento), "1001/1");
    EXPECT_EQ(a.NossoNumero, "12345670");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.OcorrenciaOriginal, "06");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO NORMAL");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    // The raw code is kept as two blanks, while its text is empty. A test for a missing reason
    // must therefore not compare the raw code with an empty string.
    EXPECT_EQ(a.MotivoRejeicaoComando, "  ");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(100));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.Cedente.TipoInscricao, tiPessoaFisica);
    // This 1970 and the 2069 of the next title mark the two sides of the split between centuries.
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 3, 15));
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "08-Vencimento não válido");

    // Unknown occurrence and rejection 99: no texts; other credits with blanks around.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.Cedente.TipoInscricao, tiOutro);
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 1, 1));
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(c.ValorOutrosCreditos, centavos(12));

    // Blank other credits or a blank occurrence code are refused.
    for (const auto& [pos, largura] : {std::pair{280, 13}, std::pair{109, 2}}) {
        SCOPED_TRACE(pos);
        // Each case damages a new copy, so the error can come only from the field blanked in this
        // pass.
        TStringList l = arquivo;
        // The pairs give positions counted from one, while replace counts from zero: position 280
        // is offset 279. As many blanks go in as characters come out, so the length of the line
        // stays valid and the conversion is what fails.
        l[1].replace(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(largura),
                     std::string(static_cast<std::size_t>(largura), ' '));
        EXPECT_THROW(TgbBanco320::LerRetorno(run, l), runtime::EConvertError);
    }
}

// A failed read through the host hands back the list as it gave it: no half-read titles.
TEST_F(Bank320, FailedReadThroughTheHostKeepsNoTitle)
{
    TStringList l = carregar("cob320_400.ret");
    // Blanks the occurrence code of the second title, at positions 109-110. The first title before
    // it is sound, so the read breaks off halfway, when a title could already be in the list.
    l[2].replace(108, 2, "  ");
    run.NomeArquivo = pasta / "retorno.ret";
    // The host reads from the file named in the run, so the damaged lines have to be on disk
    // before LerRetorno is called.
    l.SaveToFile(run.NomeArquivo);
    EXPECT_THROW(run.LerRetorno(), runtime::EConvertError);
    EXPECT_EQ(run.Titulos.Count(), 0);
}

// The same code is passed to both lookups, since the two tables are independent: 16 is a return
// from the notary's office as an occurrence but an overdue title as a rejection. Unknown codes and
// blanks give an empty text in both.
TEST(Bank320Texts, OccurrenceAndRejectionTexts)
{
    const struct {
        const char* codigo;
        const char* ocorrencia;
        const char* rejeicao;
    } casos[] = {
        {"02", "02-ENTRADA CONFIRMADA", ""},
        {"16", "16-DEVOLUÇÃO DO CARTÓRIO", "16-Título vencido"},
        {"19", "19-BAIXA POR CRÉDITO MANUAL", ""},
        {"13", "13-ABATIMENTO CANCELADO", "13-Cep não cadastrado - não atendido"},
        {"99", "", ""},
        {"  ", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(TgbBanco320::VeriOcorrencia(c.codigo), c.ocorrencia);
        EXPECT_EQ(TgbBanco320::VeriRejeicao(c.codigo), c.rejeicao);
    }
    // Letters are refused, not treated as an unknown code, so a caller must be ready for the
    // exception as well as for an empty text.
    EXPECT_THROW(TgbBanco320::VeriRejeicao("AB"), runtime::EConvertError);
}

// The banks of the layer from 275 on publish, besides the operations every bank has, their own
// readers, writers and text lookups by name, and nothing more.
TEST(Cob7Members, PublishTheirFurtherOperationsByName)
{
    // This test has no fixture, so it registers the classes itself before looking them up.
    register_collection_plugins();
    using texto = std::string(std::string_view);
    const struct {
        const char* classe;
        // One flag covers both directions, so a bank that published just the writer or just the
        // reader would fail one of the two checks below.
        bool cnab400;  // GerarRemessaCNAB400 and LerRetornoCNAB400
        std::vector<const char*> textos;
    } casos[] = {
        {"TgbBanco320", true, {"VeriOcorrencia", "VeriRejeicao"}},
        {"TgbBanco341", true, {"VerificaOcorrenciaOriginal", "VerificaMotivoRejeicaoComando"}},
        {"TgbBanco353", true, {"VerificaOcorrenciaOriginal"}},
        {"TgbBanco356", false, {"VerificaOcorrenciaOriginal", "VerificaMotivoRejeicaoComando"}},
        {"TgbBanco389", false, {"VerificaOcorrenciaOriginal"}},
        {"TgbBanco479", false, {"VerificaOcorrenciaOriginal"}},
        {"TgbBanco745", true, {"VerificaOcorrenciaOriginal", "VerificaMotivoRejeicaoComando"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.classe);
        const auto* classe = runtime::FindClass(c.classe);
        // Stops the test on a null, because the pointer is dereferenced in the next lines.
        ASSERT_NE(classe, nullptr);
        // An operation is looked up by its name together with its function type, given as the
        // template argument.
        EXPECT_EQ(classe->publishes<gb_op_gerar>("GerarRemessaCNAB400"), c.cnab400);
        EXPECT_EQ(classe->publishes<gb_op_ler>("LerRetornoCNAB400"), c.cnab400);
        // Goes through all four names for each bank, not just those in its row, so a lookup
        // published by mistake fails too.
        for (const char* op : {"VeriOcorrencia", "VeriRejeicao", "VerificaOcorrenciaOriginal",
                               "VerificaMotivoRejeicaoComando"}) {
            // The entries are plain character pointers; without the string_view the comparison
            // would be between addresses and not between texts.
            const bool publicado = std::find_if(c.textos.begin(), c.textos.end(), [&](const char* t) {
                                       return std::string_view(t) == op;
                                   }) != c.textos.end();
            EXPECT_EQ(classe->publishes<texto>(op), publicado) << op;
        }
        EXPECT_TRUE(classe->publishes<gb_op_gerar>("GerarRemessa"));
        EXPECT_TRUE(classe->publishes<gb_op_ler>("LerRetorno"));
    }
    // Found by name, they are the bank's own.
    const auto* itau = runtime::FindClass("TgbBanco341");
    // The pointer needs no check of its own: this class is in the table above, where a null would
    // have ended the test. The call by name must give the same text as the direct call.
    EXPECT_EQ(itau->method<texto>("VerificaOcorrenciaOriginal")("06"),
              TgbBanco341::VerificaOcorrenciaOriginal("06"));
}

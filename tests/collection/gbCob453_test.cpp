// Bank 453: the slip rules, the CNAB 240 remittance compared byte for byte with the file in data/,
// and the CNAB 240 return of segments T, U and W read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob453.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Shared by the three titles. The wallet is set here too, so a title that needs another one must
// set it after this call, as titulo_dois does.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.DigitoCodigoCedente = "7";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("453");
    c.ContaBancaria.CodigoAgencia = "123";
    c.ContaBancaria.NumeroConta = "1234";
    c.ContaBancaria.DigitoConta = "6";
    t.Carteira = "1";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// An eleven-digit number, the bank issuing the slip.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    // One digit longer than the ten that the slip and the bar code keep, so the leading 1 is
    // dropped there.
    t.NossoNumero = "12345678901";
    t.SeuNumero = "1001";
    t.EmissaoBoleto = ebBancoEmite;
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(10050);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// Interest, a discount without its date and a protest ten days after the due date.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    // Twelve digits, longer again than the number of title 1.
    t.NossoNumero = "123456789012";
    t.Carteira = "2";
    t.SeuNumero = "1002";
    t.TipoOcorrencia = toRemessaBaixar;
    t.EmissaoBoleto = ebBancoReemite;
    t.EspecieDocumento = edCheque;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.ValorMoraJuros = centavos(12);
    // The discount of 3.00 is larger than the title's 0.25 and has no date, while titulo_tres has
    // a date and no discount. Between them they cover both halves of an incomplete discount.
    t.ValorDesconto = centavos(300);
    t.DataProtesto = EncodeDate(2026, 3, 25);
    sacado(t, tiPessoaJuridica, "12345678000195", "Empresa X", "Rua B", "2", "", "", "", "Campinas", "SP");
}

// A discount date without a discount, a protest on the due date.
void titulo_tres(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "9";
    t.SeuNumero = "1003";
    t.TipoOcorrencia = toRemessaDispensarJuros;
    t.EmissaoBoleto = ebBancoNaoReemite;
    t.EspecieDocumento = edOutros;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.DataDesconto = EncodeDate(2026, 3, 12);
    // Zero days between due date and protest, against the ten days of titulo_dois.
    t.DataProtesto = t.DataVencimento;
    sacado(t, tiOutro, "1", "Fulano", "Rua A", "1", "", "", "", "Campinas", "SP");
}

class Bank453 : public bank_fixture<TgbBanco453> {
protected:
    Bank453() { run.LayoutArquivo = laCNAB240; }
};

}  // namespace

TEST_F(Bank453, SlipRules)
{
    EXPECT_NE(runtime::FindClass("TgbBanco453"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Rural");
    EXPECT_EQ(t.DigitoNossoNumero(), "3");
    // The last ten digits of the number, the agency in four and the company code in eleven:
    // 2345678901, 0123, 00000123456, which makes 25. The check digit 3 is not part of it.
    EXPECT_EQ(TgbBanco453::GetCampoLivreCodigoBarra(t), "2345678901012300000123456");
    std::string agencia, nosso, carteira, especie;
    TgbBanco453::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0123.00000123456.7");
    EXPECT_EQ(nosso, "2345678901.3");
    // The wallet is padded to two characters, so the trailing blank matters in the comparison.
    EXPECT_EQ(carteira, "1 ");
    EXPECT_EQ(especie, "DM");
    // The same string is passed in on each turn, so the empty result for edOutros shows that the
    // text of the turn before is overwritten, not left standing.
    for (const auto& [e, texto] : {std::pair{edDuplicataMercantialIndicacao, "DMI"}, {edFatura, "FAT"},
                                   {edTriplicataServico, "TS"}, {edOutros, ""}}) {
        t.EspecieDocumento = e;
        TgbBanco453::FormatarBoleto(t, agencia, nosso, carteira, especie);
        EXPECT_EQ(especie, texto);
    }
}

TEST_F(Bank453, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    adicionar(run, titulo_tres);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob453_240.rem")));

    // A single title makes the structure easy to count: file header, batch header, segments P and
    // Q, batch trailer, file trailer. The segments number themselves from 1 within the batch, and
    // the batch trailer counts 4 records, its own and the batch header included.
    run.Titulos.Clear();
    adicionar(run, titulo_um);
    const TStringList l = linhas();
    ASSERT_EQ(l.Count(), 6);
    EXPECT_EQ(Copy(l[2], 9, 6), "00001P");
    EXPECT_EQ(Copy(l[3], 9, 6), "00002Q");
    EXPECT_EQ(Copy(l[4], 18, 6), "000004");
    // One digit of protest code and two of days: without a protest this is 3 and 00.
    EXPECT_EQ(Copy(l[2], 221, 3), "300");

    run.Titulos.Clear();
    // 120 days do not fit the two positions, so the field reads 1 for the code and 20 for the
    // days.
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 120; });
    EXPECT_EQ(Copy(linhas()[2], 221, 3), "120");  // the count keeps its last two digits

    TStringList outra;
    run.Titulos.Clear();
    // A movement that the bank does not accept stops the remittance, and the message names the
    // title by both of its numbers.
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaAlterarNumeroControle; });
    EXPECT_EQ(mensagem([&] { TgbBanco453::GerarRemessa(run, outra); }),
              "Ocorrência inválida em remessa - Nosso número: 12345678901 / Seu número: 1001");
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("409"); });
    EXPECT_EQ(mensagem([&] { TgbBanco453::GerarRemessa(run, outra); }),
              "O título (Nosso Número: 12345678901) não pertence ao banco 453 (Rural)");

    run.LayoutArquivo = laCNAB400;
    // The refused runs above used this list, so it is emptied before the count is checked. The 400
    // layout is turned down by a false result and no lines, not by a raised message.
    outra.Clear();
    EXPECT_FALSE(TgbBanco453::GerarRemessa(run, outra));
    EXPECT_EQ(outra.Count(), 0);
}

TEST_F(Bank453, ReturnReadBack)
{
    const TStringList arquivo = carregar("cob453_240.ret");
    ASSERT_TRUE(TgbBanco453::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    // T U; T (no U follows: a title without payment); T U; its W; T U; an unknown segment; T U.
    ASSERT_EQ(run.Titulos.Count(), 6);
    // These values hold for the titles made from segments T and U and also for the one made from
    // W.
    for (int i = 0; i < 6; ++i) {
        const TgbCedente& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "453");
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "00123");
        EXPECT_EQ(c.ContaBancaria.DigitoAgencia, "4");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "0");
        EXPECT_EQ(c.DigitoCodigoCedente, "0");
        EXPECT_EQ(c.TipoInscricao, tiPessoaJuridica);
    }
    const TgbTitulo& um = run.Titulos[0];
    EXPECT_EQ(um.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(um.DescricaoOcorrenciaOriginal, "02-Entrada Confirmada");
    EXPECT_EQ(um.MotivoRejeicaoComando, "");
    // The return gives eight digits of the number, and SeuNumero keeps its trailing blanks.
    EXPECT_EQ(um.NossoNumero, "12345678");
    EXPECT_EQ(um.SeuNumero, "NF 1001/1      ");
    EXPECT_EQ(um.Cedente.ContaBancaria.NumeroConta, "0000001234");
    EXPECT_EQ(um.DataVencimento, EncodeDate(2026, 3, 10));
    EXPECT_EQ(um.ValorDocumento, centavos(10050));
    EXPECT_EQ(um.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(um.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(um.ValorDespesaCobranca, centavos(150));
    EXPECT_EQ(um.ValorMoraJuros, centavos(25));
    EXPECT_EQ(um.ValorDesconto, centavos(1000));
    EXPECT_EQ(um.ValorAbatimento, centavos(500));
    EXPECT_EQ(um.ValorOutrasDespesas, centavos(1234));
    EXPECT_EQ(um.ValorOutrosCreditos, Currency());
    EXPECT_EQ(um.DataOcorrencia, EncodeDate(2026, 3, 9));
    EXPECT_EQ(um.DataCredito, EncodeDate(2026, 3, 10));

    // A T with no U after it is still stored. The amounts and dates that a U would bring stay at
    // zero.
    const TgbTitulo& sem_u = run.Titulos[1];
    EXPECT_EQ(sem_u.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(sem_u.ValorMoraJuros, Currency());
    EXPECT_EQ(sem_u.DataOcorrencia, 0);
    EXPECT_EQ(sem_u.DataCredito, 0);

    const TgbTitulo& dois = run.Titulos[2];
    EXPECT_EQ(dois.DescricaoOcorrenciaOriginal, "06-Liquidação");
    EXPECT_EQ(dois.NossoNumero, "00000009");
    // A title can come back with no due date and no value; both read as zero instead of raising.
    EXPECT_EQ(dois.DataVencimento, 0);
    EXPECT_EQ(dois.ValorDocumento, Currency());
    EXPECT_EQ(dois.DataOcorrencia, 0);
    EXPECT_EQ(dois.Sacado.TipoInscricao, tiOutro);
    EXPECT_EQ(dois.MotivoRejeicaoComando, "");  // not the T before it, which was refused
    // The W becomes a title of its own. It repeats the number and the occurrence text of title 2,
    // but has its own code 05, and its type is not taken from that text.
    const TgbTitulo& w = run.Titulos[3];
    EXPECT_EQ(w.OcorrenciaOriginal, "05");
    EXPECT_EQ(w.DescricaoOcorrenciaOriginal, "06-Liquidação");
    EXPECT_EQ(w.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(w.NossoNumero, "00000009");
    EXPECT_EQ(w.Cedente.ContaBancaria.NumeroConta, "0000009999");
    EXPECT_EQ(run.Titulos[4].TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(run.Titulos[4].DescricaoOcorrenciaOriginal, "30-Alteração de Dados Rejeitada");
    // For this bank the reason's text goes into MotivoRejeicaoComando, behind its code, and the
    // description field stays empty. Code 00 gets the general text.
    EXPECT_EQ(run.Titulos[4].MotivoRejeicaoComando, "00 - Outros motivos");
    EXPECT_EQ(run.Titulos[4].DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(run.Titulos[5].DescricaoOcorrenciaOriginal, "99- Ocorrencia não tratada");
    EXPECT_EQ(run.Titulos[5].TipoOcorrencia, toRetornoOutrasOcorrencias);
}

TEST_F(Bank453, ReturnVariants)
{
    const TStringList arquivo = carregar("cob453_240.ret");
    // One variation of the good file: muda edits a copy of its lines and confere checks what
    // changed in the titles read. Line indexes follow the file: 2 is the first T, which becomes
    // title 0, 7 is the W, title 3, and 8 is the T of title 4.
    struct caso {
        const char* nome;
        std::function<void(TStringList&)> muda;
        std::function<void(const TgbCobranca&)> confere;
    };
    const caso casos[] = {
        {"a refused entry", [](TStringList& l) {
             // Offsets count from 0, so 15 is columns 16-17, the occurrence, and 213 is columns
             // 214-215, the reason.
             l[2].replace(15, 2, "03");
             l[2].replace(213, 2, "08");
         },
         [](const TgbCobranca& r) {
             EXPECT_EQ(r.Titulos[0].DescricaoOcorrenciaOriginal, "03-Entrada Regeitada");
             EXPECT_EQ(r.Titulos[0].MotivoRejeicaoComando, "08 - Nosso numero invalido");
         }},
        {"a refused instruction without a reason", [](TStringList& l) { l[8].replace(213, 2, "  "); },
         [](const TgbCobranca& r) { EXPECT_EQ(r.Titulos[4].MotivoRejeicaoComando, "   - Outros motivos"); }},
        {"reason 99", [](TStringList& l) { l[8].replace(213, 2, "99"); },
         [](const TgbCobranca& r) { EXPECT_EQ(r.Titulos[4].MotivoRejeicaoComando, "99 - Codigo de DDD Inválido"); }},
        {"remittance processed", [](TStringList& l) { l[7].replace(15, 2, "01"); },
         [](const TgbCobranca& r) {
             // On a W record, codes 01 and 02 speak of a whole remittance and map to types of
             // their own.
             EXPECT_EQ(r.Titulos[3].DescricaoOcorrenciaOriginal, "01-Remessa Processada");
             EXPECT_EQ(r.Titulos[3].TipoOcorrencia, toRemessaProcessada);
         }},
        {"remittance refused", [](TStringList& l) { l[7].replace(15, 2, "02"); },
         [](const TgbCobranca& r) { EXPECT_EQ(r.Titulos[3].TipoOcorrencia, toRemessaRejeitada); }},
        {"no batch date", [](TStringList& l) { l[1].replace(183, 16, std::string(16, ' ')); },
         [](const TgbCobranca& r) {
             // The batch header supplies both the date and the file number, so blanking its
             // columns 184-199 sets the two to zero. The cases before this one left 9 March and 27
             // in the same run, so this also shows that old values do not survive.
             EXPECT_EQ(r.DataArquivo, 0);
             EXPECT_EQ(r.NumeroArquivo, 0);
         }},
    };
    for (const caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TStringList l = arquivo;
        c.muda(l);
        ASSERT_TRUE(TgbBanco453::LerRetorno(run, l));
        // The run is not cleared between cases, so a steady count of 6 shows that LerRetorno drops
        // the titles of the reading before.
        ASSERT_EQ(run.Titulos.Count(), 6);
        c.confere(run);
    }
}

TEST_F(Bank453, ReturnRefusals)
{
    const TStringList arquivo = carregar("cob453_240.ret");
    // The refusal of a file that is not a return quotes this name, so it has to be set before the
    // cases run.
    run.NomeArquivo = "retorno.ret";
    struct caso {
        const char* nome;
        std::function<void(TStringList&)> muda;
        std::string esperado;
    };
    const caso casos[] = {
        {"three lines", [](TStringList& l) {
             // Both headers and the last line, with no detail between them, count as an empty
             // return.
             TStringList tres = lista({l[0], l[1], l[l.Count() - 1]});
             l = tres;
         }, "O retorno está vazio. Não há dados para processar"},
        {"400 characters", [](TStringList& l) { l[0] += std::string(160, ' '); }, "Tamanho de registro inválido: 400"},
        {"a remittance", [](TStringList& l) { l[0][142] = '1'; },
         "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240"},
        {"another bank", [](TStringList& l) { l[0].replace(0, 3, "409"); },
         "Este não é um retorno de cobrança do banco 453 - Rural"},
        {"not a file header", [](TStringList& l) { l[0][7] = '1'; },
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
        {"not a collection batch", [](TStringList& l) { l[1].replace(8, 3, "R01"); },
         "Este não é um lote de retorno de cobrança"},
    };
    for (const caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TStringList l = arquivo;
        c.muda(l);
        EXPECT_EQ(mensagem([&] { TgbBanco453::LerRetorno(run, l); }), c.esperado);
        // A refused file leaves no titles in the run, not even a first few.
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
    TStringList l = arquivo;
    // Columns 74-77 are the day and month of the due date. 31 February is no date, so the reading
    // raises instead of storing zero.
    l[2].replace(73, 4, "3102");
    EXPECT_THROW(TgbBanco453::LerRetorno(run, l), runtime::EConvertError);
    l = arquivo;
    // An occurrence that is not a number raises, whereas an unknown number is merely described as
    // not handled.
    l[5].replace(15, 2, "XX");
    EXPECT_THROW(TgbBanco453::LerRetorno(run, l), runtime::EConvertError);
    TStringList vazio;
    EXPECT_EQ(mensagem([&] { TgbBanco453::LerRetorno(run, vazio); }), "O retorno está vazio. Não há dados para processar");
}

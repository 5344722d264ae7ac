// Banks 633, 653, 655, 604 and 739: the slip rules they share, their CNAB 400 remittances
// compared byte for byte with the files in data/, and their returns read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob604.h"
#include "collection/banks/gbCob633.h"
#include "collection/banks/gbCob653.h"
#include "collection/banks/gbCob655.h"
#include "collection/banks/gbCob739.h"
#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "tests/collection/test_bank_files.h"

namespace {

// One bank's static operations held as plain function pointers, so that one test loop can run the
// same checks on each bank without a template per test. The pointers call the bank class directly,
// past the host's look-up by code.
struct membro {
    const char* codigo;
    gb_op_gerar* gerar;
    gb_op_ler* ler;
    gb_op_titulo* digito;
    gb_op_titulo* campo_livre;
    gb_op_formatar_boleto* formatar;
    gb_op_nome* nome;
};

// Fills the row by position, so the order here has to follow the fields of membro. The compiler
// catches most swaps by type, but digito and campo_livre are both gb_op_titulo and would change
// places unnoticed.
template <class B>
membro de()
{
    return {B::codigo, &B::GerarRemessa, &B::LerRetorno, &B::CalcularDigitoNossoNumero,
            &B::GetCampoLivreCodigoBarra, &B::FormatarBoleto, &B::GetNomeBanco};
}

// The order matters: ProtestDaysAndMessages picks the banks out by index.
const membro membros[] = {de<TgbBanco633>(), de<TgbBanco653>(), de<TgbBanco655>(), de<TgbBanco604>(),
                          de<TgbBanco739>()};

// The beneficiary both titles start from. It sets bank 633, so a test for another bank has to set
// its own code after this has run.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "4567";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("633");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// A protest 30 days after the due date, interest, a discount with its date and one instruction.
void titulo_um(TgbTitulo& t)
{
    // Must come first, since it fills fields that a later call would write over.
    cedente(t);
    t.Carteira = "09";
    t.VariacaoCarteira = "A";
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.AceiteDocumento = adSim;
    t.DataVencimento = EncodeDate(2026, 3, 10);
    // 10 March plus 30 days is 9 April, which the remittance turns back into a count of 30 days.
    t.DataProtesto = EncodeDate(2026, 4, 9);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1234);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
    // The blanks at both ends are deliberate: they let the files in data/ show what becomes of
    // them.
    t.Instrucoes.Add("  Não receber após vencimento ");
}

// Another cedente's code and account, no protest, no interest, no instruction.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    // These four lines replace what cedente has just set, so the two details of one file differ in
    // beneficiary code and account.
    t.Cedente.CodigoCedente = "9999";
    t.Cedente.ContaBancaria.CodigoAgencia = "4321";
    t.Cedente.ContaBancaria.NumeroConta = "11111";
    t.Cedente.ContaBancaria.DigitoConta = "2";
    t.Carteira = "06";
    t.NossoNumero = "4567";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// Gives a change that moves a title to another bank. It has to run after titulo_um or titulo_dois,
// whose call to cedente would put 633 back. The lambda keeps only the pointer, so the text must
// outlive it; literals and the classes' static codes do.
std::function<void(TgbTitulo&)> do_banco(const char* codigo)
{
    return [codigo](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo(codigo); };
}

// The fixture is built on bank 633, but the run it holds serves all five banks: tests clear its
// titles and call the other banks through their pointers.
class Familia633 : public bank_fixture<TgbBanco633> {
protected:
    Familia633() { run.LayoutArquivo = laCNAB400; }
    // The clock is shared by the whole process, so a time set by one test would reach the next.
    // The destructor also runs when an ASSERT ends a test early.
    ~Familia633() override { runtime::reset_clock(); }

    // The remittance of bank M for title one changed by Muda: its detail, or "" after a failure,
    // whose text goes to Erro.
    std::string detalhe(const membro& m, const std::function<void(TgbTitulo&)>& muda, std::string& erro)
    {
        // With the list cleared the file has one title, whose detail is then the line after the
        // header, l[1].
        run.Titulos.Clear();
        adicionar(run, titulo_um, [&](TgbTitulo& t) {
            // The bank is set before muda runs, so muda has the last word on each field.
            do_banco(m.codigo)(t);
            muda(t);
        });
        TStringList l;
        erro = mensagem([&] { m.gerar(run, l); });
        // After a failure l may hold fewer than two lines, so l[1] is read only when there was no
        // message.
        return erro.empty() ? l[1] : std::string();
    }
};

}  // namespace

// ---- the slip rules ----

TEST_F(Familia633, SlipRulesOfTheFamily)
{
    // The expected digits agree with a modulo 11 sum, weights 2 to 7 from the right, over carteira
    // 09 and the number in 11 digits. The 9 of the carteira gives 9 x 7 = 63. Number 7 adds 14: 77
    // leaves 0, digit 0. Number 2 adds 4: 67 leaves 1, and 11 - 1 = 10 is written P. Number 8 adds
    // 16: 79 leaves 2, digit 9.
    const struct {
        const char* nosso;
        const char* digito;
    } digitos[] = {
        {"7", "0"}, {"2", "P"}, {"8", "9"},
        {"500000000123", "9"},  // the last 11 digits
    };
    runtime::set_clock([] { return EncodeDateTime(2026, 12, 31, 23, 59, 59, 0); });
    for (const membro& m : membros) {
        SCOPED_TRACE(m.codigo);
        for (const auto& d : digitos) {
            SCOPED_TRACE(d.nosso);
            TgbTitulo t;
            cedente(t);
            t.Cedente.ContaBancaria.Banco.SetCodigo(m.codigo);
            t.Carteira = "09";
            t.NossoNumero = d.nosso;
            EXPECT_EQ(m.digito(t), d.digito);
            EXPECT_EQ(t.DigitoNossoNumero(), d.digito);  // through the host
        }
        TgbTitulo t;
        cedente(t);
        t.Cedente.ContaBancaria.Banco.SetCodigo(m.codigo);
        t.Carteira = "09";
        t.NossoNumero = "500000000123";
        // The last second of 2026, then the first day of 2027: only the clock moves, while the
        // title's dates stay in 2026. The free field changes from 26 to 27, so its year comes from
        // the clock at the time of the call.
        runtime::set_clock([] { return EncodeDateTime(2026, 12, 31, 23, 59, 59, 0); });
        // Reads as agency 1234, carteira 09, year 26, number 000000123, account 0067890 and a
        // closing 0, 25 digits in all. The leading 5 of the number is gone.
        EXPECT_EQ(m.campo_livre(t), "1234092600000012300678900");
        runtime::set_clock([] { return EncodeDate(2027, 1, 1); });
        EXPECT_EQ(m.campo_livre(t), "1234092700000012300678900");

        // The species goes in as DM because the call is expected to blank it.
        std::string agencia, nosso, carteira, especie = "DM";
        m.formatar(t, agencia, nosso, carteira, especie);
        // The slip shows the beneficiary's code 4567 in seven digits with its digit 8, whereas the
        // free field above carries the account 67890.
        EXPECT_EQ(agencia, "1234/0004567-8");
        // Carteira in three digits, agency, the last seven digits of the number, and the same
        // check digit 9 as in the table above.
        EXPECT_EQ(nosso, "009/1234/0000123-9");
        EXPECT_EQ(carteira, "009");
        EXPECT_EQ(especie, "");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), m.nome());  // through the host
    }
    EXPECT_EQ(TgbBanco633::GetNomeBanco(), "RENDIMENTO S.A");
    EXPECT_EQ(TgbBanco653::GetNomeBanco(), "BANCO INDUSVAL");
    EXPECT_EQ(TgbBanco655::GetNomeBanco(), "BANCO VOTORANTIM S/A");
    EXPECT_EQ(TgbBanco604::GetNomeBanco(), "BANCO INDUSTRIAL DO BRASIL S.A.");
    EXPECT_EQ(TgbBanco739::GetNomeBanco(), "BANCO BGN SA");
}

// Checks what each entry point does with a layout it can't handle. Writers go by the layout set in
// the run, readers by the length of the first line.
TEST_F(Familia633, EntryPointsTakeCnab400)
{
    adicionar(run, titulo_um);
    TStringList l;
    run.LayoutArquivo = laCNAB444;
    EXPECT_EQ(mensagem([&] { TgbBanco633::GerarRemessa(run, l); }),
              "Layout de arquivo inválido. Diferente de laCNAB400");
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { TgbBanco604::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o BANCO INDUSTRIAL DO BRASIL S.A. não está está "
              "disponível para o layout laCNAB240");
    // Lines of 240 characters make this a CNAB 240 return, which the reader refuses by naming the
    // bank and the layout.
    EXPECT_EQ(mensagem([&] { TgbBanco739::LerRetorno(run, lista({std::string(240, '0'), "9"})); }),
              "A leitura de arquivo de retorno para o BANCO BGN SA não está está disponível para o "
              "layout laCNAB240");
    EXPECT_EQ(mensagem([&] { TgbBanco655::LerRetorno(run, lista({std::string(399, '0')})); }),
              "Tamanho de registro inválido: 399");
    // The run was last given laCNAB240 by hand, so laOutro is what reading the line of 399
    // characters left behind.
    EXPECT_EQ(run.LayoutArquivo, laOutro);
}

// ---- remittances ----

TEST_F(Familia633, RemittancesOfTheFiveBanks)
{
    for (const membro& m : membros) {
        SCOPED_TRACE(m.codigo);
        // The run is shared by the loop, and titles left from the bank before would add details to
        // this file.
        run.Titulos.Clear();
        adicionar(run, titulo_um, do_banco(m.codigo));
        adicionar(run, titulo_dois, do_banco(m.codigo));
        // Whole files are compared as bytes, so line breaks, accents and padding count as much as
        // the fields do.
        EXPECT_EQ(gerar(), runtime::read_file_bytes(dados(std::string("cob") + m.codigo + "_400.rem")));
    }
}

TEST_F(Familia633, ProtestDaysAndMessages)
{
    const membro &b633 = membros[0], &b653 = membros[1], &b655 = membros[2], &b604 = membros[3],
                 &b739 = membros[4];
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // Zero days stands for no protest at all and leaves the date at 0, not at the due date.
    auto protesto = [venc](double dias) {
        return [venc, dias](TgbTitulo& t) {
            t.DataVencimento = venc;
            t.DataProtesto = dias == 0 ? 0 : venc + dias;
        };
    };
    // Each row checks one field of the detail, from position de counted from 1, or one error text.
    // Rows with an error leave de and campo unused.
    const struct {
        const membro& m;
        double dias;
        int de;
        const char* campo;
        const char* erro;
    } casos[] = {
        {b633, 30, 159, "09", ""},  {b633, 30, 392, "30", ""},  {b633, 0, 159, "00", ""},
        {b633, 0, 392, "00", ""},   {b655, 30, 126, "09", ""},  {b655, 30, 375, "30", ""},
        {b655, 0, 126, "05", ""},   {b655, 0, 375, "00", ""},   {b653, 99.5, 392, "99", ""},
        {b604, 10, 392, "10", ""},  {b604, 10, 157, "0000", ""}, {b739, 30, 392, "00", ""},
        {b633, 4, 0, "", "Quantidade de dias para protesto menor que 5"},
        {b655, 0.5, 0, "", "Quantidade de dias para protesto menor que 5"},
        {b653, 100, 0, "", "Quantidade de dias para protesto maior que 99"},
        {b604, 100, 0, "", "Quantidade de dias para protesto maior que 99"},
        {b739, 4, 0, "", "Quantidade de dias para protesto menor que 5"},
        {b739, 100, 0, "", "Quantidade de dias para protesto maior que 99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.m.codigo) + " " + std::to_string(c.dias));
        std::string erro;
        const std::string d = detalhe(c.m, protesto(c.dias), erro);
        EXPECT_EQ(erro, c.erro);
        // An empty erro means the title should have been written, so only then is there a detail
        // to look into.
        if (!*c.erro) {
            EXPECT_EQ(Copy(d, c.de, Length(c.campo)), c.campo);
        }
    }

    // The limit is taken on the joined lines, before the field cuts them.
    auto mensagem_de = [](int tamanho) {
        // Builds three instruction lines that come out as tamanho characters. For 30 that is 26
        // x's, a blank line and yy: trimmed and joined by single blanks they give 26 + 1 + 0 + 1 +
        // 2 = 30, hence the two blanks before YY.
        return [tamanho](TgbTitulo& t) {
            t.Instrucoes.Clear();
            t.Instrucoes.Add(std::string(static_cast<std::size_t>(tamanho - 4), 'x'));
            t.Instrucoes.Add("  ");
            t.Instrucoes.Add(" yy ");
        };
    };
    std::string erro;
    // Exactly 30 characters still fit; the text arrives in capitals.
    EXPECT_EQ(Copy(detalhe(b633, mensagem_de(30), erro), 352, 30), std::string(26, 'X') + "  YY");
    EXPECT_EQ(detalhe(b653, mensagem_de(35), erro), "");
    EXPECT_EQ(erro, "Total de caracteres das mensagens superior a 30");
    EXPECT_EQ(Copy(detalhe(b655, mensagem_de(40), erro), 329, 40), std::string(36, 'X') + "  YY");
    EXPECT_EQ(detalhe(b739, mensagem_de(41), erro), "");
    EXPECT_EQ(erro, "Total de caracteres das mensagens superior a 40");
    // Bank 604 sends no instruction, however long.
    EXPECT_EQ(Copy(detalhe(b604, mensagem_de(80), erro), 352, 30), std::string(30, ' '));
    // Interest puts the due date at 369-374 of bank 655.
    EXPECT_EQ(Copy(detalhe(b655, [](TgbTitulo&) {}, erro), 369, 6), "100326");

    // A title of another bank stops the file after the details before it.
    run.Titulos.Clear();
    adicionar(run, titulo_um, do_banco("653"));
    adicionar(run, titulo_dois, do_banco("633"));
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco653::GerarRemessa(run, l); }),
              "Titulo não pertence ao banco 653 - BANCO INDUSVAL");
}

// ---- returns ----

TEST_F(Familia633, ReturnsOfTheFiveBanks)
{
    // Bank 739 needs a fixed clock to place its two-digit years, so the expected dates hold
    // whatever day the test is run.
    runtime::set_clock([] { return EncodeDate(2026, 6, 1); });
    // The arrays hold one value per title, in file order. The banks cut the same kind of data at
    // different places, so agency, account and digit are listed for each.
    const struct {
        const char* codigo;
        gb_op_ler* ler;
        int numero;               // NumeroArquivo read
        TDateTime data;           // DataArquivo read
        const char* agencia[3];
        const char* conta[3];
        const char* digito[3];
        const char* nosso;
        const char* carteira;
        bool pagamento;           // Valorpagamento read
        bool outros;              // ValorOutrosCreditos read
        TDateTime ocorrida[3];
    } bancos[] = {
        {"633", &TgbBanco633::LerRetorno, 27, EncodeDate(2026, 3, 15),
         {"1234", "1234", "1234"}, {"12345678", "1234567", "5"}, {"9", "8", " "},
         "00000123", "9", true, true,
         {EncodeDate(2026, 3, 20), EncodeDate(1970, 1, 1), EncodeDate(2069, 12, 31)}},
        {"653", &TgbBanco653::LerRetorno, 27, EncodeDate(2026, 3, 15),
         {"1234", "", ""}, {"12345678", "3412345678", "345"}, {"9", " ", " "},
         "00000123", "9", false, true,
         {EncodeDate(2026, 3, 20), EncodeDate(1970, 1, 1), EncodeDate(2069, 12, 31)}},
        {"655", &TgbBanco655::LerRetorno, 0, EncodeDate(2026, 3, 15),
         {"12341", "12341", "12345"}, {"2345678", "2345678", ""}, {"9", "8", " "},
         "0000000123", "9  ", false, true,
         {EncodeDate(2026, 3, 20), EncodeDate(1970, 1, 1), EncodeDate(2069, 12, 31)}},
        {"739", &TgbBanco739::LerRetorno, 99, EncodeDate(2026, 1, 15),
         {"12341", "12341", "12345"}, {"2345678", "2345678", ""}, {"9", "8", " "},
         "000000123", "9", false, false,
         {EncodeDate(2026, 3, 20), EncodeDate(1927, 1, 1), EncodeDate(1999, 12, 31)}},
    };
    for (const auto& b : bancos) {
        SCOPED_TRACE(b.codigo);
        // A marker value: bank 739 doesn't read the number and leaves 99, whereas bank 655 writes
        // 0.
        run.NumeroArquivo = 99;
        ASSERT_TRUE(b.ler(run, carregar(std::string("cob") + b.codigo + "_400.ret")));
        EXPECT_EQ(run.LayoutArquivo, laCNAB400);
        EXPECT_EQ(run.NumeroArquivo, b.numero);
        EXPECT_EQ(run.DataArquivo, b.data);
        // Stops here on a wrong count, since the loop and the references below index three titles.
        ASSERT_EQ(run.Titulos.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TgbTitulo& t = run.Titulos[i];
            EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
            EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), b.codigo);
            EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
            EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
            EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, b.agencia[i]);
            EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, b.conta[i]);
            EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, b.digito[i]);
            EXPECT_EQ(t.NossoNumero, b.nosso);
            EXPECT_EQ(t.Carteira, b.carteira);
            EXPECT_EQ(t.DataOcorrencia, b.ocorrida[i]);
            EXPECT_EQ(t.ValorDocumento, centavos(150000));
            EXPECT_EQ(t.LocalPagamento, "341");
            EXPECT_EQ(t.ValorDespesaCobranca, centavos(12345));  // all 13 digits, bank 653 too
            EXPECT_EQ(t.ValorIOF, centavos(10));
            EXPECT_EQ(t.ValorAbatimento, centavos(20));
            EXPECT_EQ(t.ValorDesconto, centavos(1234));
            // A default Currency is zero, the expected value where the bank's reader doesn't fill
            // the field.
            EXPECT_EQ(t.Valorpagamento, b.pagamento ? centavos(150075) : Currency());
            EXPECT_EQ(t.ValorMoraJuros, centavos(75));
            EXPECT_EQ(t.ValorOutrosCreditos, b.outros ? centavos(50) : Currency());
            EXPECT_EQ(t.ValorOutrasDespesas, Currency());
            if (std::string(b.codigo) != "655") {
                // Nine characters and 16 blanks make 25: the reader keeps the field's padding.
                EXPECT_EQ(t.SeuNumero, "NF 1001/1" + std::string(16, ' '));
            }
        }
        const TgbTitulo &um = run.Titulos[0], &dois = run.Titulos[1], &tres = run.Titulos[2];
        EXPECT_EQ(um.OcorrenciaOriginal, "06");
        EXPECT_EQ(um.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
        EXPECT_EQ(um.TipoOcorrencia, toRetornoLiquidado);
        EXPECT_EQ(um.MotivoRejeicaoComando, "00");
        EXPECT_EQ(um.DescricaoMotivoRejeicaoComando, "00 - Ocorrência Aceita");
        EXPECT_EQ(um.DataCredito, EncodeDate(2026, 3, 21));
        // A code without a text after one that had it.
        EXPECT_EQ(dois.TipoOcorrencia, toRetornoRegistroRecusado);
        EXPECT_EQ(dois.MotivoRejeicaoComando, "77 - Outros motivos");
        // Must be empty, or the second title would carry the text found for the first one.
        EXPECT_EQ(dois.DescricaoMotivoRejeicaoComando, "");
        // A return without a credit date gives 0, the value for no date.
        EXPECT_EQ(dois.DataCredito, 0);
        EXPECT_EQ(tres.DescricaoOcorrenciaOriginal, "07-Ocorrência não Prevista");
        EXPECT_EQ(tres.TipoOcorrencia, toRetornoOutrasOcorrencias);
        EXPECT_EQ(tres.MotivoRejeicaoComando, "");
        EXPECT_EQ(tres.DescricaoMotivoRejeicaoComando, "");
        EXPECT_EQ(tres.DataCredito, 0);
    }

    // Bank 655's account text is its SeuNumero.
    ASSERT_TRUE(TgbBanco655::LerRetorno(run, carregar("cob655_400.ret")));
    EXPECT_EQ(run.Titulos[0].SeuNumero, "1234123456789" + std::string(12, ' '));

    // Bank 739 reads its years in the clock's century, the clock read at the call.
    runtime::set_clock([] { return EncodeDate(2027, 2, 1); });
    ASSERT_TRUE(TgbBanco739::LerRetorno(run, carregar("cob739_400.ret")));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 1, 15));
    // The same file gave 1927 under the 2026 clock. Year 27 was then still ahead and went to the
    // century before; in 2027 it is the current year.
    EXPECT_EQ(run.Titulos[1].DataOcorrencia, EncodeDate(2027, 1, 1));

    EXPECT_EQ(TgbBanco633::VerificaOcorrenciaOriginal("24"), "24-Instrução de Protesto Rejeitada/Sustada/Pendente");
    // A blank code gives no text at all, not the text for an unforeseen occurrence.
    EXPECT_EQ(TgbBanco739::VerificaOcorrenciaOriginal("  "), "");
}

// Bank 604 has tables of its own. Reason 24 has a text under occurrence 03 but none for the second
// title, whose occurrence is another, so the occurrence selects the table of reasons.
TEST_F(Familia633, Bank604ReturnWithItsTables)
{
    ASSERT_TRUE(TgbBanco604::LerRetorno(run, carregar("cob604_400.ret")));
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo &um = run.Titulos[0], &dois = run.Titulos[1], &tres = run.Titulos[2];
    EXPECT_EQ(um.Carteira, "109");
    EXPECT_EQ(um.DescricaoOcorrenciaOriginal, "03-Entrada Rejeitada");
    EXPECT_EQ(um.MotivoRejeicaoComando, "24");
    EXPECT_EQ(um.DescricaoMotivoRejeicaoComando, "24 - Tipo de inscrição do sacado inválido (difere de 01 e 02)");
    EXPECT_EQ(dois.TipoOcorrencia, toRetornoComandoRecusado);
    EXPECT_EQ(dois.MotivoRejeicaoComando, "24 - Outros motivos");
    EXPECT_EQ(dois.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(tres.MotivoRejeicaoComando, "00 - Outros motivos");
    // This reader leaves the account and the payment empty on each title, so a caller can't rely
    // on them for this bank.
    for (const TgbTitulo* t : {&um, &dois, &tres}) {
        EXPECT_EQ(t->Cedente.ContaBancaria.CodigoAgencia, "");
        EXPECT_EQ(t->Cedente.ContaBancaria.NumeroConta, "");
        EXPECT_EQ(t->Cedente.ContaBancaria.DigitoConta, "");
        EXPECT_EQ(t->Valorpagamento, Currency());
    }
    // 22 and 11 show a code in this bank's table and one outside it.
    EXPECT_EQ(TgbBanco604::VerificaOcorrenciaOriginal("22"), "22-Seu Número Alterado");
    EXPECT_EQ(TgbBanco604::VerificaOcorrenciaOriginal("11"), "11-Ocorrência não Prevista");
}

TEST_F(Familia633, BlankFileNumberRaisesBeforeAnyTitle)
{
    // numero is the position, counted from 1, of the file number in that bank's header.
    const struct {
        const char* arquivo;
        gb_op_ler* ler;
        int numero;
    } casos[] = {{"cob633_400.ret", &TgbBanco633::LerRetorno, 109},
                 {"cob653_400.ret", &TgbBanco653::LerRetorno, 390}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        TStringList l = carregar(c.arquivo);
        std::string header = l[0];
        // Replaces five characters by five blanks, so the header keeps its 400 characters and
        // isn't refused for its length.
        header.replace(static_cast<std::size_t>(c.numero - 1), 5, "     ");
        l.Strings(0, header);
        EXPECT_NE(mensagem([&] { c.ler(run, l); }), "");
        // The run began without titles, so zero shows that the header is read through before any
        // detail is added.
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
    TStringList l = carregar("cob633_400.ret");
    std::string header = l[0];
    // Offset 76 is position 77, where the header has the bank code. A return of bank 653 given to
    // 633 must be refused.
    header.replace(76, 3, "653");
    l.Strings(0, header);
    EXPECT_EQ(mensagem([&] { TgbBanco633::LerRetorno(run, l); }),
              "Este não é um retorno de cobrança do banco 633 - RENDIMENTO S.A");
    run.NomeArquivo = "ret.txt";
    // The length is right but the header is blank, so the refusal comes from its content and names
    // the run's file.
    EXPECT_EQ(mensagem([&] { TgbBanco655::LerRetorno(run, lista({std::string(400, ' '), "9"})); }),
              "ret.txt não é um arquivo de retorno de cobrança");
}

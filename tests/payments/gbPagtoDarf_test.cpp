// Federal tax guides: the ART300 remittances of one kind and of both kinds compared byte for byte
// with the files in data/, and the ART301, ART390 and ART391 returns read back into titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagtoDarf.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Fills the payer of a title with one fixed company. The fixture calls it before the test's own
// changes, so a test states only what differs, such as a person's registration or a longer name.
void empresa(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "4567";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("001");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "13000123";
    c.ContaBancaria.DigitoConta = "4";
}

class PagtoDarf : public ::testing::Test {
protected:
    PagtoDarf()
    {
        // The tests look plugin classes up by name, so registration has to come before any lookup
        // or host call. gtest builds a new fixture for each test, so this runs once per test in
        // the same process.
        register_payment_plugins();
        // Number and date are fixed because the remittances are compared byte for byte; a value
        // taken from the clock would make the expected files useless.
        run.NumeroArquivo = 27;
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.NomeArquivo = pasta / "darf.rem";
    }

    // Adds one title to the run. The company goes in first and muda runs last, so whatever muda
    // sets wins over the common data.
    void titulo(const std::function<void(TgbTitulo&)>& muda)
    {
        TgbTitulo t;
        empresa(t);
        muda(t);
        run.Titulos.Add(t);
    }

    // Three DARFs: one rounded half to even, one of revenue 6106 by a person, one whose name and
    // reference outgrow their fields.
    void tres_darfs()
    {
        // Raw amounts have four decimals: 15000000 + 300000 + 123450 = 15423450, that is 1500.00 +
        // 30.00 + 12.345 = 1542.345. Both the interest and the total end in half a cent, and
        // rounding to even gives 12.34 and 1542.34 where rounding up would give 12.35 and 1542.35.
        titulo([](TgbTitulo& t) {
            t.DataDocumento = EncodeDate(2026, 2, 28);
            t.codigoReceita = "2089";
            t.DataVencimento = EncodeDate(2026, 3, 31);
            t.ValorDocumento = centavos(150000);
            t.ValorMulta = centavos(3000);
            t.ValorMoraJuros = Currency::from_raw(123450);
            t.Valorpagamento = Currency::from_raw(15423450);
            t.SeuNumero = "101";
            t.DataBaixa = EncodeDate(2026, 3, 30);
        });
        // A person's eleven-digit number replaces the company's fourteen, and DataBaixa stays
        // unset, which the other two titles do not try.
        titulo([](TgbTitulo& t) {
            t.Cedente.TipoInscricao = tiPessoaFisica;
            t.Cedente.NumeroCPFCGC = "12345678909";
            t.DataDocumento = EncodeDate(2026, 3, 1);
            t.codigoReceita = "6106";
            t.DataVencimento = EncodeDate(2026, 4, 30);
            t.ValorDocumento = centavos(25000);
            t.Valorpagamento = centavos(25000);
            t.SeuNumero = "102";
        });
        // The name has 40 characters and the reference ten digits. The expected file fixes what is
        // written of each, so a change in how long values are cut shows up here.
        titulo([](TgbTitulo& t) {
            t.Cedente.Nome = "Distribuidora de Alimentos Nordeste Ltda";
            t.DataDocumento = EncodeDate(2026, 3, 5);
            t.codigoReceita = "5952";
            t.DataVencimento = EncodeDate(2026, 3, 20);
            t.ValorDocumento = centavos(9999);
            t.Valorpagamento = centavos(9999);
            t.SeuNumero = "1234567890";
            t.DataBaixa = EncodeDate(2026, 3, 19);
        });
    }

    std::string gerar()
    {
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns a string. After a failed generation the file is therefore still
        // read and compared.
        EXPECT_TRUE(run.GerarPagtoDarf());
        return runtime::read_file_bytes(run.NomeArquivo);
    }

    pasta_temporaria pasta{"pagtodarf"};
    TgbCobranca run;
};

TEST(PagtoDarfLayouts, EveryRecordTableCoversItsRecord)
{
    int tabelas = 0;
    for (const auto* l : cnab::layouts()) {
        // rfind with start 0 can match only at the beginning, so this keeps the tables whose name
        // starts with the prefix and passes over those of other records.
        if (l->name.rfind("DARF/GPS", 0) != 0) continue;
        ++tabelas;
        EXPECT_EQ(cnab::check_layout(*l), std::vector<std::string>{}) << l->name;
    }
    // Without the count, a renamed prefix would match no table and the loop would pass having
    // checked nothing. Adding or removing a DARF/GPS record table means changing this number.
    EXPECT_EQ(tabelas, 12);
}

TEST_F(PagtoDarf, SingleKindDarfNumbersEveryRecordAndCountsThemInTheTrailer)
{
    run.LayoutArquivo = laART300Darf;
    tres_darfs();
    // The comparison is of raw bytes, so accents, padding and line ends count as much as the
    // values.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("darf_art300.rem")));
}

TEST_F(PagtoDarf, SingleKindGpsWritesEveryTitleAsGpsAndBlanksForNoInstruction)
{
    run.LayoutArquivo = laART300GPS;
    // Through the host the test flag never reaches the file.
    run.TipoMovimento = tmRemessaTeste;
    titulo([](TgbTitulo& t) {
        // The title calls itself a DARF while the run's layout is the GPS one. In a file of a
        // single kind the layout decides, so the expected record is still a GPS.
        t.IdentificadorDocumento = idDarf;
        t.DataVencimento = EncodeDate(2026, 3, 20);
        t.codigoReceita = "2100";
        t.Competencia = "022026";
        t.Valorpagamento = centavos(123456);
        t.SeuNumero = "201";
        // Two instructions are given here and none in the next title, so one file covers both a
        // filled and a blank instruction field.
        t.Instrucoes.Add("Competência 02/2026 - recolhimento normal de contribuição");
        t.Instrucoes.Add("segunda linha");
    });
    titulo([](TgbTitulo& t) {
        t.IdentificadorDocumento = idGps;
        t.DataVencimento = EncodeDate(2026, 3, 15);
        t.codigoReceita = "1007";
        // Five digits, the month without its leading zero, against the six of 022026 in the title
        // above. The expected file holds the form both must take.
        t.Competencia = "22026";
        t.Valorpagamento = centavos(8000);
        t.SeuNumero = "202";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("gps_art300.rem")));
}

TEST_F(PagtoDarf, TestFlagOnlyForADirectRunMarkedAsTest)
{
    tres_darfs();
    // The method is called straight from the registry, not through the host, so TipoMovimento
    // reaches the writer as the test sets it. The class is looked up as TgbpagtoDarf here and as
    // TgbPagtoDarf in the ART301 test, and both spellings must resolve.
    auto* gerar_darf = runtime::FindClass("TgbpagtoDarf")->method<gb_op_gerar>("GerarDarf");
    // Three layouts by two movements give six runs over the same titles, so the flag is shown to
    // depend on the movement and not on the layout.
    for (const auto layout : {laART300Darf, laART300GPS, laCNAB240}) {
        for (const auto movimento : {tmRemessaTeste, tmremPagto}) {
            SCOPED_TRACE(testing::Message() << int(layout) << " " << int(movimento));
            run.LayoutArquivo = layout;
            run.TipoMovimento = movimento;
            TStringList l;
            ASSERT_TRUE(gerar_darf(run, l));
            // File header, three guides and trailer make five lines. The assertion also stops the
            // test before l[0] is read from an empty list.
            ASSERT_EQ(l.Count(), 5);
            // Copy counts from 1, so this is positions 283 to 287 of the header. The other
            // movement must leave five blanks there, not a shorter line.
            EXPECT_EQ(Copy(l[0], 283, 5), movimento == tmRemessaTeste ? "TESTE" : "     ");
        }
    }
}

TEST_F(PagtoDarf, MixedFileTakesItsHeaderFromTheFirstTitleAndEachTitleItsKind)
{
    run.LayoutArquivo = laCNAB240;
    titulo([](TgbTitulo& t) {
        // The first title is a GPS on purpose: the file header follows it, although a DARF comes
        // next. A GPS states its principal in ValorBruto, and 800.00 + 8.50 gives the 808.50 paid.
        t.IdentificadorDocumento = idGps;
        sacado(t, tiPessoaJuridica, "98765432000110", "Contribuinte Beta", "", "", "", "", "", "", "");
        t.DataVencimento = EncodeDate(2026, 3, 20);
        t.codigoReceita = "2100";
        t.DataDocumento = EncodeDate(2026, 2, 15);
        t.ValorBruto = centavos(80000);
        t.ValorMoraJuros = centavos(850);
        t.Valorpagamento = centavos(80850);
        t.NumeroDocumento = "12345";
    });
    // No kind is set here, so the title keeps its default and is written as a DARF between two GPS
    // guides. Its principal is in ValorDocumento: 100.00 + 2.00 + 1.00 = 103.00.
    titulo([](TgbTitulo& t) {
        sacado(t, tiPessoaFisica, "12345678909", "Contribuinte Alfa", "", "", "", "", "", "", "");
        t.DataDocumento = EncodeDate(2026, 2, 28);
        t.codigoReceita = "2089";
        t.SeuNumero = "301";
        t.DataVencimento = EncodeDate(2026, 3, 31);
        t.ValorDocumento = centavos(10000);
        t.ValorMulta = centavos(200);
        t.ValorMoraJuros = centavos(100);
        t.Valorpagamento = centavos(10300);
    });
    titulo([](TgbTitulo& t) {
        t.IdentificadorDocumento = idGps;
        // A registration that is neither a person's nor a company's, with a three-digit number,
        // and no reference or document number at all: the least filled guide the mixed file
        // accepts.
        sacado(t, tiOutro, "123", "João Ninguém", "", "", "", "", "", "", "");
        t.DataVencimento = EncodeDate(2026, 4, 15);
        t.codigoReceita = "2003";
        t.DataDocumento = EncodeDate(2026, 3, 1);
        t.ValorBruto = centavos(5000);
        t.Valorpagamento = centavos(5000);
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("darfgps_misto.rem")));
    // The guides added through the list kept their kind.
    EXPECT_EQ(run.Titulos[0].IdentificadorDocumento, idGps);
    EXPECT_EQ(run.Titulos[2].IdentificadorDocumento, idGps);
}

TEST_F(PagtoDarf, WritersRefuseAnEmptyList)
{
    // Both writers are called directly as static functions, with no host in between that could
    // refuse the empty list first. The loop variable hides the fixture's gerar inside the loop.
    for (auto* gerar : {&gbPagtoDarf::GerarPagtoART300, &gbPagtoDarf::GerarPagtoDarfGps}) {
        TStringList l;
        // A leftover line from an earlier use. The count of 0 below shows that the writer empties
        // the list before it refuses, so a caller never finds old lines after the failure.
        l.Add("sobra");
        EXPECT_EQ(mensagem([&] { gerar(run, l); }), "Não há títulos para gerar pagamento");
        EXPECT_EQ(l.Count(), 0);
    }
}

// ---- returns ----

std::string retorno(std::initializer_list<std::pair<int, std::string>> partes)
{
    // Each pair is a position counted from 1 and the text that starts there, so the numbers in the
    // tests can be compared directly with the field positions of a 350-position record.
    return linha(350, partes);
}

TEST_F(PagtoDarf, Art301AcceptanceAndCodesByTheRecordsKind)
{
    // Seven records give four titles: the header, the X with junk in its reference and the Z add
    // none. The X also shows that the record type is checked before the reference is converted. D
    // dates are written day first at 154, S dates year first at 2.
    const TStringList r = lista({
        retorno({{1, "AART30120260310"}, {87, "27"}}),
        // Accepted in lower case with blanks around: the codes are not read.
        retorno({{1, "D"}, {29, "00000003000000001"}, {105, "00000000000154234"}, {123, "000000101"},
                 {154, "10032026"}, {301, "  aceito"}, {316, "0199"}}),
        retorno({{1, "X"}, {29, "lixo"}}),
        retorno({{1, "D"}, {29, "00000000000000042"}, {105, "00000000000001000"}, {123, "00A1B2C3D"},
                 {154, "11032026"}, {316, "0199"}}),
        retorno({{1, "S"}, {2, "20260312"}, {52, "00000000000000100"}, {69, "00000000000000250"},
                 {102, "000000202"}, {316, "019917"}}),
        retorno({{1, "S"}, {2, "20260313"}, {35, "00000000000008000"}, {102, "000000203"}, {301, "registro aceito"}}),
        retorno({{1, "Z"}}),
    });
    auto* ler = runtime::FindClass("TgbPagtoDarf")->method<gb_op_ler>("LerRetpagto");
    ASSERT_TRUE(ler(run, r));
    // The run still had no return layout set; it is taken from the kind in the header, positions 2
    // to 7, and the date from the eight digits after it.
    EXPECT_EQ(run.LayoutArquivo, laART301);
    EXPECT_EQ(run.TipoMovimento, tmRetorno);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 4);

    const TgbTitulo& a = run.Titulos[0];
    // Leading zeros go because the reference is read as a number. 3000000001 is above 2147483647,
    // so a 32-bit conversion would fail on this record.
    EXPECT_EQ(a.NossoNumero, "3000000001");
    EXPECT_EQ(a.ValorDocumento, centavos(154234));
    EXPECT_EQ(a.SeuNumero, "101");
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.CodOcorrenciaPgto1, "00");
    EXPECT_EQ(a.CodOcorrenciaPgto2, "  ");
    EXPECT_EQ(a.OcorrenciaPgto1, "00 - Registro Aceito");
    EXPECT_EQ(a.OcorrenciaPgto2, "");

    const TgbTitulo& d = run.Titulos[1];
    EXPECT_EQ(d.NossoNumero, "42");
    // 00A1B2C3D is not a number, and here that gives "0" and not a failure. The reference at 29-45
    // is strict in the same record, so the two conversions must not be merged.
    EXPECT_EQ(d.SeuNumero, "0");
    EXPECT_EQ(d.TipoRegistro, "D");
    EXPECT_EQ(d.CodOcorrenciaPgto1, "01");
    EXPECT_EQ(d.OcorrenciaPgto1, "01 - Periodo de Apuração invalido");
    EXPECT_EQ(d.OcorrenciaPgto2, "99 - Debito não autorizado");
    // Only 01 and 99 were placed in the record. The third pair, left unfilled, still yields the
    // accepted text.
    EXPECT_EQ(d.OcorrenciaPgto3, "00 - Registro Aceito");

    const TgbTitulo& s = run.Titulos[2];
    EXPECT_EQ(s.TipoRegistro, "S");
    EXPECT_EQ(s.NossoNumero, "0");
    EXPECT_EQ(s.SeuNumero, "202");
    EXPECT_EQ(s.DataCredito, EncodeDate(2026, 3, 12));
    // Nothing of the D before: an S has no occurrence date.
    EXPECT_EQ(s.DataOcorrencia, 0);
    EXPECT_EQ(s.Valorpagamento, Currency());
    EXPECT_EQ(s.ValorOutrasDespesas, centavos(100));
    EXPECT_EQ(s.ValorMoraJuros, centavos(250));
    // Code 01 means one thing in a D and another in an S, as the two titles show, while 99 reads
    // the same in both. The lookup therefore has to know the record type.
    EXPECT_EQ(s.OcorrenciaPgto1, "01 - Identificação não informada");
    EXPECT_EQ(s.OcorrenciaPgto2, "99 - Debito não autorizado");
    EXPECT_EQ(s.OcorrenciaPgto3, "17 - Periodo de arrecadação inválido");

    const TgbTitulo& s2 = run.Titulos[3];
    EXPECT_EQ(s2.Valorpagamento, centavos(8000));
    // The amount at 35 goes to both the payment and the document. The S before it left that field
    // out and has a payment of zero.
    EXPECT_EQ(s2.ValorDocumento, centavos(8000));
    EXPECT_EQ(s2.OcorrenciaPgto1, "00 - Registro Aceito");
}

TEST_F(PagtoDarf, Art390And391ReadTheDebitAndItsText)
{
    // The same records are read under both headers. Code 01 is kept in either case, but only
    // ART390 gives it a text; under ART391 the text stays empty.
    const struct {
        const char* tipo;
        const char* texto_01;
    } casos[] = {{"ART390", "01 - Insuficiência de fundos"}, {"ART391", ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        // The header number is blank-padded, " 5", and must read as 5. The S has the letters ABC
        // as its reference, which become "0", and a blank code, which counts as accepted. Code 77
        // has no text of its own and tests the fallback of each kind.
        const TStringList r = lista({
            retorno({{1, std::string("A") + c.tipo}, {22, "20260311"}, {32, " 5"}}),
            retorno({{1, "D"}, {105, "00000000000010300"}, {122, "000000301"}, {301, "00000000000000777"},
                     {318, "01"}, {321, "1234"}, {325, "00013000123"}, {336, "20260312"}}),
            retorno({{1, "S"}, {85, "00000000000005000"}, {102, "ABC"}, {301, "NN-S"}, {318, "  "},
                     {321, "0001"}, {325, "00000000002"}, {336, "20260313"}}),
            retorno({{1, "D"}, {105, "00000000000000001"}, {122, "000000302"}, {318, "77"}, {336, "20260314"}}),
            retorno({{1, "Z"}}),
        });
        auto* ler = runtime::FindClass("TgbpagtoDarf")->method<gb_op_ler>("LerRetpagto");
        ASSERT_TRUE(ler(run, r));
        EXPECT_EQ(run.TipoMovimento, TmRetDarf);
        EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 11));
        EXPECT_EQ(run.NumeroArquivo, 5);
        // The run is reused for the second kind, so a count of 3 also shows that reading starts
        // from an empty list; appending would give 6.
        ASSERT_EQ(run.Titulos.Count(), 3);
        const TgbTitulo& d = run.Titulos[0];
        EXPECT_EQ(d.ValorDocumento, centavos(10300));
        EXPECT_EQ(d.SeuNumero, "301");
        // Unlike ART301's reference, this one is kept as text with its leading zeros.
        EXPECT_EQ(d.NossoNumero, "00000000000000777");
        EXPECT_EQ(d.CodOcorrenciaPgto1, "01");
        EXPECT_EQ(d.OcorrenciaPgto1, c.texto_01);
        EXPECT_EQ(d.Sacado.ContaBancaria.Banco.Codigo(), "001");
        EXPECT_EQ(d.Sacado.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(d.Sacado.ContaBancaria.NumeroConta, "00013000123");
        EXPECT_EQ(d.Sacado.ContaBancaria.DigitoConta, "0");
        EXPECT_EQ(d.DataCredito, EncodeDate(2026, 3, 12));
        const TgbTitulo& s = run.Titulos[1];
        EXPECT_EQ(s.ValorDocumento, centavos(5000));
        EXPECT_EQ(s.SeuNumero, "0");
        EXPECT_EQ(s.OcorrenciaPgto1, "00 - Registro Aceito");
        const std::string outras = std::string(c.tipo) == "ART390" ? "77 - Outras Ocorrencias nao especificadas" : "";
        EXPECT_EQ(run.Titulos[2].OcorrenciaPgto1, outras);
    }
}

TEST_F(PagtoDarf, ReturnOfAnotherKindOrWithAnOverlongReferenceStops)
{
    const TStringList outro = lista({retorno({{1, "AART302"}}), retorno({{1, "D"}}), retorno({{1, "Z"}})});
    // The reader is called directly, and a header of kind ART302 is refused before the D below it
    // can become a title.
    EXPECT_EQ(mensagem([&] { gbPagtoDarf::LerRetPagtoDarf(run, outro); }),
              "Este não é um registro HEADER válido para arquivo de retorno de pagto darf/gps");
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(mensagem([&] { gbPagtoDarf::LerRetPagtoDarf(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");

    // A reference that is no number stops the reading; what came before stays.
    const TStringList r = lista({
        retorno({{1, "AART30120260310"}, {87, "27"}}),
        retorno({{1, "D"}, {29, "00000000000000001"}, {105, "00000000000000100"}, {154, "10032026"}}),
        retorno({{1, "D"}, {29, "0000000000000000X"}, {105, "00000000000000100"}, {154, "10032026"}}),
        retorno({{1, "Z"}}),
    });
    // Only the presence of a failure matters here; its exact wording is checked in the test of the
    // right-aligned reference.
    EXPECT_NE(mensagem([&] { gbPagtoDarf::LerRetPagtoDarf(run, r); }), "");
    EXPECT_EQ(run.Titulos.Count(), 1);
}

// ART301's reference (29-45) is a right-aligned number: blanks may stand before its digits, a
// blank after or among them is a digit lost.
TEST_F(PagtoDarf, Art301ReferenceIsARightAlignedNumber)
{
    const struct {
        const char* referencia;
        const char* lida;  // "" when refused
    } casos[] = {
        {"00000003000000001", "3000000001"},
        {"       3000000001", "3000000001"},
        {"                7", "7"},
        {"3000000001       ", ""},
        {"000000 3000000001", ""},
        {"                 ", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.referencia);
        const TStringList r = lista({
            retorno({{1, "AART30120260310"}, {87, "27"}}),
            retorno({{1, "D"}, {29, c.referencia}, {105, "00000000000000100"}, {154, "10032026"}}),
            retorno({{1, "Z"}}),
        });
        // An empty lida marks a reference that must be refused, so one table serves both outcomes.
        // An all-blank field is among the refused: it is not read as zero.
        if (*c.lida) {
            ASSERT_EQ(mensagem([&] { gbPagtoDarf::LerRetPagtoDarf(run, r); }), "");
            ASSERT_EQ(run.Titulos.Count(), 1);
            EXPECT_EQ(run.Titulos[0].NossoNumero, c.lida);
        } else {
            EXPECT_EQ(mensagem([&] { gbPagtoDarf::LerRetPagtoDarf(run, r); }),
                      "Linha 2 do retorno, posições 29-45: '" + std::string(c.referencia) +
                          "' is not a valid integer value");
        }
    }
}

TEST_F(PagtoDarf, HostReadsA350PositionReturnThroughThePlugin)
{
    const TStringList r = lista({
        retorno({{1, "AART390"}, {22, "20260311"}, {32, "09"}}),
        retorno({{1, "D"}, {105, "00000000000010300"}, {122, "000000301"}, {318, "02"}, {336, "20260312"}}),
        retorno({{1, "Z"}}),
    });
    // The return is written to disk so that the host reads the file itself and has to find the
    // layout and the plugin from its content; the tests above hand the lines over directly.
    r.SaveToFile(run.NomeArquivo);
    EXPECT_TRUE(run.LerRetPgto());
    EXPECT_EQ(run.LayoutArquivo, laART390);
    ASSERT_EQ(run.Titulos.Count(), 1);
    EXPECT_EQ(run.Titulos[0].OcorrenciaPgto1, "02 - Conta corrente não autorizada");
}

}  // namespace

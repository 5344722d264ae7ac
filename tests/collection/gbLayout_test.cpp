// The layout toolkit: the one writer, the one reader, the segment loop, the reason splitter, every
// declared layout, and every registered return reader under damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "collection/banks/gbCob341.h"
#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_plugins.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/campo_danificado.h"
#include "tests/support/danos_cobranca.h"

namespace fs = std::filesystem;
using namespace cnab;

namespace {

struct valores {
    std::string texto = "12";
    std::string bruto = "01";
    Currency dinheiro = Currency::from_raw(12345650);  // 1.234,5650: half a cent
    TDateTime data = EncodeDate(2026, 3, 9);
};

const record_layout<valores> formatos{"teste de formatos", 60, {
    {  1, 5, num,        [](const valores& v) { return v.texto; } },
    {  6, 5, alfa,       [](const valores&) { return "ab"; } },
    { 11, 5, alfa_zeros, [](const valores& v) { return v.texto; } },
    { 16, 5, num_blanks, [](const valores& v) { return v.texto; } },
    { 21, 2, raw,        [](const valores& v) { return v.bruto; } },
    { 23, 8, cents,      [](const valores& v) { return v.dinheiro; } },
    { 31, 6, date("ddmmyy"), [](const valores& v) { return v.data; } },
    { 37, 8, date("ddmmyyyy") },
    { 45, 3, fixed("ABC") },
    { 48, 3, zeros },
    { 51, 3, blanks },
    { 54, 7, alfa,       [](const valores&) { return "ação"; } },
}};

}  // namespace

TEST(RecordLayout, OneWriterPlacesEveryFormat)
{
    EXPECT_EQ(formatos.write(valores{}),
              "00012AB   12000   1201"
              "00123456"  // the half cent goes to the even cent
              "090326"
              "00000000"  // no date: zeros
              "ABC000   ACAO   ");
}

TEST(RecordLayout, AValueThatWouldShiftOrSplitTheRecordIsRefused)
{
    const struct {
        valores v;
        std::string erro;
    } casos[] = {
        {{"12", "1"}, "O registro teste de formatos não pôde ser montado: o campo das posições "
                      "21-22 ficou com 1 caracteres em vez de 2"},
        {{"12", "001"}, "O registro teste de formatos não pôde ser montado: o campo das posições "
                        "21-22 ficou com 3 caracteres em vez de 2"},
        {{"12", "0\n"}, "O registro teste de formatos tem uma quebra de linha na posição 22"},
        {{"12", "\r\n"}, "O registro teste de formatos tem uma quebra de linha na posição 21"},
        {{"12", "01", Currency::from_int(1000000)},
         "O registro teste de formatos não pôde ser montado: o campo das posições 23-30 ficou "
         "com 9 caracteres em vez de 8"},
        {{"12", "01", Currency::from_cents(-5)},
         "O registro teste de formatos não pôde ser montado: o campo das posições 23-30 ficou "
         "com 9 caracteres em vez de 8"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.v.bruto);
        EXPECT_EQ(mensagem([&] { formatos.write(c.v); }), c.erro);
    }
    // A table that leaves out positions gives a short record: refused too.
    const record_layout<valores> curto{"teste curto", 10, {{1, 5, zeros}}};
    EXPECT_EQ(mensagem([&] { curto.write(valores{}); }),
              "O registro teste curto ficou com 5 posições em vez de 10");
}

// A record is searched for line breaks a word at a time: a break in any byte of a word, the
// last word and the tail included, is found at its own position.
TEST(RecordLayout, ALineBreakAnywhereInTheRecordIsFoundAtItsPosition)
{
    const layout_view registro{"teste", 237, true, true, {}};
    const std::string limpo(237, 'A');
    EXPECT_EQ(finish_record(registro, limpo), limpo);
    for (const char quebra : {'\r', '\n'})
        for (const int posicao : {1, 2, 8, 9, 16, 17, 100, 232, 233, 236, 237}) {
            SCOPED_TRACE(posicao);
            std::string bytes = limpo;
            bytes[static_cast<std::size_t>(posicao - 1)] = quebra;
            if (posicao < 237) bytes.back() = '\n';  // a later break does not hide the first
            EXPECT_EQ(mensagem([&] { finish_record(registro, bytes); }),
                      "O registro teste tem uma quebra de linha na posição " + std::to_string(posicao));
        }
}

TEST(RecordLayout, CheckFindsOverlapsGapsOverrunsAndBadLiterals)
{
    const struct {
        std::vector<field<valores>> campos;
        const char* falta;
    } casos[] = {
        {{{1, 5, zeros}, {5, 6, zeros}}, "campo 5-10 sobrepõe o anterior"},
        {{{1, 4, zeros}, {6, 5, zeros}}, "posições 5-5 sem campo"},
        {{{1, 5, zeros}}, "posições 6-10 sem campo"},
        {{{1, 5, zeros}, {6, 6, zeros}}, "campo 6-11 passa do fim do registro"},
        {{{1, 5, fixed("0001")}, {6, 5, zeros}}, "literal \"0001\" do campo 1-5 não tem 5 posições"},
        {{{6, 5, zeros}, {1, 5, zeros}}, "campo 1-5 fora de ordem"},
        {{{1, 5, raw}, {6, 5, zeros}}, "campo 1-5 bruto sem valor"},
        {{{0, 5, zeros}, {6, 5, zeros}}, "campo 0-4 sem posição válida"},
    };
    for (const auto& c : casos) {
        const record_layout<valores> ruim{"ruim", 10, c.campos};
        const auto faltas = check_layout(ruim.view());
        ASSERT_FALSE(faltas.empty()) << c.falta;
        EXPECT_EQ(faltas[0], std::string("ruim: ") + c.falta);
    }
    // A return table may leave gaps, never overlaps.
    const return_layout<TgbTitulo> leitura{"leitura", 10, {{1, 2, {}}, {5, 2, {}}}};
    EXPECT_TRUE(check_layout(leitura.view()).empty());
    const return_layout<TgbTitulo> sobreposta{"sobreposta", 10, {{1, 3, {}}, {3, 2, {}}}};
    EXPECT_EQ(check_layout(sobreposta.view()).size(), 1u);
}

TEST(RecordLayout, EveryDeclaredLayoutCoversItsRecord)
{
    register_test_plugins();
    register_collection_plugins();
    const auto todos = layouts();
    EXPECT_GE(todos.size(), 6u);
    for (const layout_view* l : todos) {
        for (const auto& falta : check_layout(*l)) ADD_FAILURE() << falta;
    }
}

TEST(ReturnLayout, FieldsAreCutFromWindows1252Positions)
{
    const record r("AÇÃO  000000000012345010169010170311299");
    EXPECT_EQ(r.length(), 39);
    EXPECT_EQ(r.text(2, 3), "ÇÃO");
    EXPECT_EQ(r.field(5, 3).trimmed(), "0");
    EXPECT_EQ(r.field(7, 15).cents(), Currency::from_cents(12345));
    EXPECT_EQ(r.field(22, 6).date_ddmmyy(), EncodeDate(2069, 1, 1));
    EXPECT_EQ(r.field(28, 6).date_ddmmyy(), EncodeDate(1970, 1, 1));
    EXPECT_EQ(r.field(34, 6).date_ddmmyy(), EncodeDate(1999, 12, 31));
    EXPECT_EQ(r.text(38, 10), "99");  // past the end: shorter
    EXPECT_EQ(r.text(50, 3), "");
    EXPECT_EQ(r.text(0, 3), "");
    EXPECT_THROW(r.field(1, 5).integer(), runtime::EConvertError);
    EXPECT_THROW(record("320126").field(1, 6).date_ddmmyy(), runtime::EConvertError);
    EXPECT_THROW(record("      ").field(1, 6).date_ddmmyy(), runtime::EConvertError);
    EXPECT_EQ(record("31122026").field(1, 8).date_ddmmyyyy(), EncodeDate(2026, 12, 31));
}

// A numeric field is right-aligned digits: blanks before them read as they always have; a sign,
// a comma, an exponent or a blank among or after them is damage and raises the conversion error
// naming the line and the positions, never a number of another sign or size, nor another date.
TEST(ReturnLayout, NumericFieldsAreDigitsOnly)
{
    using leitor = std::string (*)(const cut&);
    const leitor centavos = [](const cut& v) { return std::to_string(v.cents().cents()); };
    const leitor inteiro = [](const cut& v) { return std::to_string(v.integer()); };
    const leitor aparado = [](const cut& v) { return std::to_string(inteiro_aparado(v)); };
    const leitor ou_zero = [](const cut& v) { return std::to_string(inteiro_ou_zero(v)); };
    const leitor valor_ou_nada = [](const cut& v) { return std::to_string(valor_ou_zero(v).cents()); };
    const leitor entre_brancos = [](const cut& v) { return std::to_string(v.cents_trimmed().cents()); };
    const leitor aparado_ou_nada = [](const cut& v) { return std::to_string(valor_aparado_ou_zero(v).cents()); };
    const leitor data_ou_nada_8 = [](const cut& v) { return FormatDateTime("dd/mm/yyyy", data_ddmmyyyy_ou_zero(v)); };
    const leitor ddmmyyyy = [](const cut& v) { return FormatDateTime("dd/mm/yyyy", v.date_ddmmyyyy()); };
    const leitor ddmmyy = [](const cut& v) { return FormatDateTime("dd/mm/yyyy", v.date_ddmmyy()); };
    const leitor yyyymmdd = [](const cut& v) { return FormatDateTime("dd/mm/yyyy", v.date_yyyymmdd()); };
    const leitor na_janela = [](const cut& v) { return FormatDateTime("dd/mm/yyyy", v.date_ddmmyy_in_window()); };
    const leitor data_ou_nada = [](const cut& v) { return FormatDateTime("dd/mm/yyyy", data_ou_zero(v)); };
    const char* numero = "is not a valid integer value";
    const char* valor = "is not a valid floating point value";
    const char* data = "is not a valid date";
    const struct {
        leitor ler;
        const char* campo;
        const char* lido;  // or the end of the error
    } casos[] = {
        {centavos, "000000150075", "150075"},
        {centavos, "  0000150075", "150075"},
        {centavos, "0000150075  ", valor},
        {centavos, "00001500 75", valor},
        {centavos, "-00000150075", valor},
        {centavos, "+00000150075", valor},
        {centavos, "000001500,75", valor},
        {centavos, "00000 150075", valor},
        {centavos, "0000001500E2", valor},
        {centavos, "            ", valor},
        {centavos, "999999999999999999", "is not a valid amount: above 922337203685477,58"},
        {centavos, "  150075    ", valor},
        {centavos, "  -150075   ", valor},
        {valor_ou_nada, "   000000150075", "150075"},
        {valor_ou_nada, "               ", "0"},
        {valor_ou_nada, "   000000000000", "0"},
        {valor_ou_nada, "-00000000150075", valor},
        {valor_ou_nada, "0000000001500,7", valor},
        {valor_ou_nada, "00000000 000000", valor},
        {valor_ou_nada, "000000000000   ", valor},
        // Read trimmed: among blanks when the field starts with a blank, zero-filled otherwise.
        {entre_brancos, "  150075    ", "150075"},
        {entre_brancos, "     150075 ", "150075"},
        {entre_brancos, "000000150075", "150075"},
        {entre_brancos, "  0000150075", "150075"},
        {entre_brancos, "00000015007 ", valor},
        {entre_brancos, "0000150075  ", valor},
        {entre_brancos, "  1500 75   ", valor},
        {entre_brancos, "  -150075   ", valor},
        {entre_brancos, "            ", valor},
        {aparado_ou_nada, "   150075    ", "150075"},
        {aparado_ou_nada, "             ", "0"},
        {aparado_ou_nada, "0000000000000", "0"},
        {aparado_ou_nada, "000000000010 ", valor},
        {aparado_ou_nada, "0000000000 00", valor},
        {inteiro, "0042", "42"},
        {inteiro, "  42", "42"},
        {inteiro, "-042", numero},
        {inteiro, "+042", numero},
        {inteiro, "42  ", numero},
        {inteiro, "4 2 ", numero},
        {aparado, "  42  ", "42"},
        {aparado, " -42  ", numero},
        {aparado, "      ", numero},
        {ou_zero, "      ", "0"},
        {ou_zero, "  -1  ", numero},
        {ddmmyyyy, "10032026", "10/03/2026"},
        {ddmmyyyy, " 1032026", data},
        {ddmmyyyy, "1 032026", data},
        {ddmmyyyy, "1803 026", data},
        {ddmmyyyy, "180320 6", data},
        {ddmmyyyy, "1803202 ", data},
        {ddmmyyyy, "+1032026", data},
        {ddmmyyyy, "-1032026", data},
        {ddmmyyyy, "31022026", data},
        {ddmmyyyy, "1003202", data},
        {ddmmyy, "100326", "10/03/2026"},
        {ddmmyy, "10-326", data},
        {ddmmyy, "1003 6", data},
        {yyyymmdd, "20260310", "10/03/2026"},
        {yyyymmdd, "2026+310", data},
        {na_janela, "100326", "10/03/2026"},
        {na_janela, "10032+", data},
        // Blanks or zeros are no date, and so are digits that make none; anything else is damage.
        {data_ou_nada, "        ", "30/12/1899"},
        {data_ou_nada, "00000000", "30/12/1899"},
        {data_ou_nada, "31022026", "30/12/1899"},
        {data_ou_nada, "18032026", "18/03/2026"},
        {data_ou_nada, "+1032026", data},
        {data_ou_nada, "1803,026", data},
        {data_ou_nada, "1803 026", data},
        {data_ou_nada, "0000 000", data},
        {data_ou_nada_8, "00000000", "30/12/1899"},
        {data_ou_nada_8, "1803 026", data},
    };
    runtime::set_clock([] { return EncodeDate(2026, 6, 1); });
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        const std::string campo = c.campo;
        const record r(std::string(9, 'X') + campo, 7);
        const cut v = r.field(10, static_cast<int>(campo.size()));
        if (std::string_view(c.lido).find(' ') == std::string_view::npos) {
            EXPECT_EQ(c.ler(v), c.lido);
            continue;
        }
        const std::string onde = "posições 10-" + std::to_string(9 + campo.size()) + ": '" + campo + "' " + c.lido;
        try {
            const std::string lido = c.ler(v);
            ADD_FAILURE() << "read as " << lido;
        } catch (const runtime::EConvertError& e) {
            EXPECT_EQ(e.what(), "Linha 7 do retorno, " + onde);
        }
    }
    runtime::reset_clock();
    // Eighteen bytes that are no digit never reach the arithmetic (0x80 is the euro sign).
    for (const char* byte : {"€", "Ç"}) {
        std::string campo;
        for (int i = 0; i < 18; ++i) campo += byte;
        const record r(campo, 3);
        EXPECT_EQ(mensagem([&] { r.field(1, 18).cents(); }),
                  "Linha 3 do retorno, posições 1-18: '" + campo + "' " + valor);
        EXPECT_EQ(mensagem([&] { r.field(1, 18).integer(); }),
                  "Linha 3 do retorno, posições 1-18: '" + campo + "' " + numero);
    }
    // A record that does not know its line names the positions only.
    EXPECT_EQ(mensagem([] { record("XX-1").field(3, 2).integer(); }),
              "Posições 3-4 do retorno: '-1' is not a valid integer value");
}

// A code taken as a number is digits only, as banks write codes zero-filled: "+6" or " 6" is a
// damaged code (a 16 or a 26 that lost a digit), never code 06.
TEST(ReturnLayout, CodesTakenAsNumbersAreDigitsOnly)
{
    const struct {
        const char* codigo;
        int numero;  // -1: no number
    } casos[] = {{"06", 6}, {" 6", -1}, {"253", 253}, {" 53", -1}, {"2 3", -1}, {"+6", -1},
                 {"-6", -1}, {"6 ", -1}, {"  ", -1}, {"A1", -1}, {"", -1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        int n = 0;
        EXPECT_EQ(numero_do_codigo(c.codigo, n), c.numero >= 0);
        EXPECT_EQ(numero_do_codigo_ou(c.codigo, -1), c.numero);
        if (c.numero >= 0)
            EXPECT_EQ(numero_do_codigo(c.codigo), c.numero);
        else
            EXPECT_EQ(mensagem([&] { numero_do_codigo(c.codigo); }),
                      "'" + std::string(c.codigo) + "' is not a valid integer value");
    }
    // A code that may also be letters or blank, in a field that may be wider than it: blanks
    // after it are the field's; digits with a blank before or among them are refused.
    const struct {
        const char* codigo;
        int numero;  // -1: no number; -2: refused
    } numericos[] = {{"06", 6}, {"06        ", 6}, {"6 ", 6}, {"  ", -1}, {"", -1}, {"A4", -1},
                     {" A", -1}, {"+6", -1}, {" 6", -2}, {"0 6", -2}, {" 6        ", -2}};
    for (const auto& c : numericos) {
        SCOPED_TRACE(c.codigo);
        int n = -1;
        if (c.numero == -2) {
            EXPECT_THROW(codigo_numerico(c.codigo, n), code_error);
            continue;
        }
        EXPECT_EQ(codigo_numerico(c.codigo, n), c.numero >= 0);
        if (c.numero >= 0) {
            EXPECT_EQ(n, c.numero);
        }
    }
    // A reason field read trimmed: the text without its blanks, refused naming the field when a
    // blank stands before or among its digits.
    const record motivos("XX06 A4  6 16 ", 9);
    EXPECT_EQ(codigo_aparado(motivos.field(3, 3)), "06");
    EXPECT_EQ(codigo_aparado(motivos.field(6, 3)), "A4");
    EXPECT_EQ(mensagem([&] { codigo_aparado(motivos.field(9, 2)); }),
              "Linha 9 do retorno, posições 9-10: ' 6' is not a valid integer value");
    EXPECT_EQ(mensagem([&] { codigo_aparado(motivos.field(11, 4)); }),
              "Linha 9 do retorno, posições 11-14: ' 16 ' is not a valid integer value");

    // The banks' own lookups alike.
    EXPECT_THROW(TgbBanco341::VerificaOcorrenciaOriginal("+6"), runtime::EConvertError);
    EXPECT_THROW(TgbBanco341::VerificaOcorrenciaOriginal(" 6"), runtime::EConvertError);
    EXPECT_FALSE(TgbBanco341::VerificaOcorrenciaOriginal("06").empty());

    // Read from a record, the code is refused naming the line and the positions: cut directly, or
    // kept as text by a field's setter and converted there or by a later one.
    const record r("XX+6YY 6", 4);
    EXPECT_EQ(mensagem([&] { numero_do_codigo(r.field(3, 2)); }),
              "Linha 4 do retorno, posições 3-4: '+6' is not a valid integer value");
    EXPECT_EQ(mensagem([&] { numero_do_codigo(r.field(7, 2)); }),
              "Linha 4 do retorno, posições 7-8: ' 6' is not a valid integer value");
    const return_layout<TgbTitulo> ocorrencia{"teste código de ocorrência", 8, {
        {3, 2, [](TgbTitulo& t, const cut& v) {
             t.OcorrenciaOriginal = v.text();
             t.DescricaoOcorrenciaOriginal = TgbBanco341::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
         }},
    }};
    const return_layout<TgbTitulo> depois{"teste código convertido depois", 8, {
        {5, 2, [](TgbTitulo& t, const cut&) { numero_do_codigo(t.OcorrenciaOriginal); }},
    }};
    TgbTitulo t;
    EXPECT_EQ(mensagem([&] { ocorrencia.read(r, t); }),
              "Linha 4 do retorno, posições 3-4: '+6' is not a valid integer value");
    EXPECT_EQ(mensagem([&] { depois.read(r, t); }), "Linha 4 do retorno: '+6' is not a valid integer value");
}

// Through the readers of real files: a damaged amount, date or number refuses the file, naming
// the line and the positions.
TEST(ReturnReaders, ANumericFieldThatIsNoNumberRefusesTheFile)
{
    register_collection_plugins();
    const char* valor = "is not a valid floating point value";
    const char* numero = "is not a valid integer value";
    const test_support::campo_danificado casos[] = {
        {"TgbBanco001", "cob001_400.ret", 2, 153, 13, "-", valor},
        {"TgbBanco001", "cob001_400.ret", 3, 153, 13, "0000000250,10", valor},
        {"TgbBanco001", "cob001_400.ret", 2, 111, 6, "+", "is not a valid date"},
        {"TgbBanco001", "cob001_240.ret", 4, 78, 15, "-", valor},
        {"TgbBanco001", "cob001_240.ret", 3, 82, 15, "+", valor},
        {"TgbBanco001", "cob001_240.ret", 3, 16, 2, "-", "is not a valid integer value"},
        {"TgbBanco237", "cob237_400.ret", 2, 153, 13, "-", valor},
        {"TgbBanco341", "cob341_400.ret", 2, 153, 13, "+", valor},
        // A blank after a digit is a digit lost, never a smaller amount or another date; a byte
        // that is no digit in a date the reader takes as none when blank is damage too.
        {"TgbBanco001", "cob001_240.ret", 4, 78, 15, " ", valor, 92},
        {"TgbBanco104", "cob104_400.ret", 4, 111, 6, " ", "is not a valid date", 115},
        {"TgbBanco756", "cob756_240.ret", 4, 138, 8, ",", "is not a valid date", 141},
        // Bank 341's credit date: a year that is no number is damage, never "no credit yet".
        {"TgbBanco341", "cob341_400.ret", 2, 296, 6, "a6", "is not a valid date", 300},
        {"TgbBanco341", "cob341_400.ret", 2, 296, 6, "2 ", "is not a valid date", 300},
        {"TgbBanco341", "cob341_400.ret", 2, 296, 6, "2o", "is not a valid date", 300},
        // Zeros with blanks after them are zeros that lost a digit, never "no credit date".
        {"TgbBanco237", "cob237_400.ret", 5, 296, 6, "  ", "is not a valid date", 300},
        {"TgbBanco224", "cob224_400.ret", 4, 296, 6, "0000", "is not a valid date"},
        {"TgbBanco999", "cob999_400.ret", 3, 296, 6, "  ", "is not a valid date", 300},
        // A blank over a code's first digit is a digit lost, never another code (a refused
        // instruction 16 read as 06, settled).
        {"TgbBanco604", "cob604_400.ret", 3, 109, 2, " ", numero},
        {"TgbBanco001", "cob001_400.ret", 2, 109, 2, " ", numero},
        {"TgbBanco033", "cob033_400.ret", 2, 109, 2, " ", numero},
        {"TgbBanco237", "cob237_400.ret", 2, 109, 2, " ", numero},
        {"TgbBanco341", "cob341_400.ret", 2, 109, 2, " ", numero},
        {"TgbBanco745", "cob745_400.ret", 2, 109, 2, " ", numero},
        {"TgbBanco104", "cob104_240.ret", 3, 16, 2, " ", numero},
        {"TgbBanco453", "cob453_240.ret", 3, 16, 2, " ", numero},
        {"TgbBanco756", "cob756_240.ret", 3, 16, 2, " ", numero},
        {"TgbBanco479", "cob479_400.ret", 2, 369, 3, " ", numero},
        {"TgbBanco104", "cob104_240.ret", 5, 214, 2, " ", numero},
        // An amount read trimmed that starts with a digit is zero-filled: a blank after its
        // digits is a digit lost, never a tenth.
        {"TgbBanco353", "cob353_400.ret", 2, 280, 13, " ", valor, 292},
        {"TgbBanco001", "cob001_240.ret", 4, 108, 15, " ", valor, 122},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.arquivo) + " " + std::to_string(c.linha) + ":" + std::to_string(c.de));
        TStringList retorno;
        retorno.Text(runtime::cp1252_to_utf8(runtime::read_file_bytes(dados(c.arquivo))));
        const runtime::registered_class* classe = runtime::FindClass(c.classe);
        ASSERT_NE(classe, nullptr);
        test_support::espera_campo_recusado<TgbCobranca>(classe->method<gb_op_ler>("LerRetorno"), retorno, c);
    }
}

TEST(ReturnLayout, CurrentCenturyRuleSplitsAtTheYearsLastDigits)
{
    constexpr regra_de_ano r2026 = seculo_corrente(2026);
    EXPECT_EQ(r2026.pivo, 26);
    EXPECT_EQ(r2026.seculo, 2000);
    EXPECT_EQ(ano_de_dois_digitos(26, r2026.pivo, r2026.seculo), 2026);
    EXPECT_EQ(ano_de_dois_digitos(27, r2026.pivo, r2026.seculo), 1927);
    EXPECT_EQ(ano_de_dois_digitos(0, r2026.pivo, r2026.seculo), 2000);
    EXPECT_EQ(ano_de_dois_digitos(99, r2026.pivo, r2026.seculo), 1999);
    // A year ending in 00: only "00" stays in its century.
    constexpr regra_de_ano r2100 = seculo_corrente(2100);
    EXPECT_EQ(ano_de_dois_digitos(0, r2100.pivo, r2100.seculo), 2100);
    EXPECT_EQ(ano_de_dois_digitos(1, r2100.pivo, r2100.seculo), 2001);
}

TEST(SegmentGroups, EachGroupClosesOnceAndUnknownLinesArePassedOver)
{
    auto seg = [](char letra, const std::string& marca) {
        std::string l(20, ' ');
        l[13] = letra;
        return l.replace(0, marca.size(), marca);
    };
    TStringList linhas;
    for (const auto& l : {seg('0', "hdr"), seg('T', "t1"), seg('U', "u1"), seg('Y', "y1"),
                          seg('T', "t2"), seg('T', "t3"), seg('U', "u3"), seg('Q', "q"),
                          seg('U', "u4"), std::string("x"), seg('9', "tr")})
        linhas.Add(l);
    std::string log;
    read_segment_groups(
        linhas, 1, linhas.Count() - 2,
        {{'T', [&](const record& r) { log += r.field(1, 2).trimmed() + " "; }},
         {'U', [&](const record& r) { log += r.field(1, 2).trimmed() + " "; }}},
        [&] { log += "| "; });
    EXPECT_EQ(log, "t1 u1 | t2 | t3 u3 | u4 | ");

    // Bounds past the list are cut to it.
    log.clear();
    read_segment_groups(linhas, -3, 100, {{'T', {}}}, [&] { log += "|"; });
    EXPECT_EQ(log, "|||");

    // A group opened up to Last may be completed from the line after it, never opened there.
    const std::vector<segment> t_u{{'T', [&](const record& r) { log += r.field(1, 2).trimmed() + " "; }},
                                   {'U', [&](const record& r) { log += r.field(1, 2).trimmed() + " "; }}};
    log.clear();
    read_segment_groups(linhas, 4, 5, t_u, [&] { log += "| "; }, 14, 6);
    EXPECT_EQ(log, "t2 | t3 u3 | ");
    log.clear();
    read_segment_groups(linhas, 7, 7, t_u, [&] { log += "| "; }, 14, 8);
    EXPECT_EQ(log, "");

    // Inside a group, a segment of a letter the group does not know is passed over.
    TStringList dentro;
    for (const auto& l : {seg('T', "t5"), seg('Z', "z"), seg('Q', "q"), seg('U', "u5"), seg('T', "t6")})
        dentro.Add(l);
    log.clear();
    read_segment_groups(dentro, 0, dentro.Count() - 1, t_u, [&] { log += "| "; });
    EXPECT_EQ(log, "t5 u5 | t6 | ");
}

TEST(DescribeReasons, PairsAreJoinedInOrder)
{
    auto texto = [](std::string_view c) -> std::string {
        const std::string t = Trim(c);
        return t.empty() ? std::string() : t + "-texto";
    };
    const struct {
        const char* campo;
        const char* esperado;
    } casos[] = {
        {"          ", ""},
        {"01        ", "01-texto"},
        {"1         ", "1-texto"},
        {"0108      ", "01-texto / 08-texto"},
        {"0108A1B2C3", "01-texto / 08-texto / A1-texto / B2-texto / C3-texto"},
        {"010", "01-texto / 0-texto"},
        // A blank pair never hides the codes after it.
        {"01  08    ", "01-texto /  / 08-texto"},
        {"  08      ", "08-texto"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(describe_reasons(c.campo, texto), c.esperado);
    }
}

namespace {

std::string header_240(const std::string& banco)
{
    return linha(240, {{1, banco}, {8, "0"}, {143, "2"}});
}

// A return of bank 901 with these details in one batch, saved as the run's file.
void grava_retorno_901(TgbCobranca& run, const pasta_temporaria& pasta, std::initializer_list<std::string> detalhes)
{
    TStringList linhas;
    linhas.Add(header_240("901"));
    linhas.Add(linha(240, {{1, "901"}, {8, "1"}}));
    for (const std::string& d : detalhes) linhas.Add(d);
    linhas.Add(linha(240, {{1, "901"}, {8, "5"}}));
    linhas.Add(linha(240, {{1, "901"}, {8, "9"}}));
    run.NomeArquivo = pasta / "retorno.ret";
    linhas.SaveToFile(run.NomeArquivo);
}

}  // namespace

TEST(Bank901, RemittanceIsWrittenFromItsTables)
{
    register_test_plugins();
    pasta_temporaria pasta{"gblayout"};
    TgbCobranca run;
    run.NomeArquivo = pasta / "remessa.rem";
    run.DataArquivo = EncodeDate(2026, 5, 4);
    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("901");
    t.Cedente.Nome = "Empresa Ação";
    t.NossoNumero = "123";
    t.ValorDocumento = Currency::from_cents(150);
    t.DataVencimento = EncodeDate(2026, 6, 1);
    t.Sacado.Endereco.SetCEP("905");
    run.Titulos.Add(t);
    t.DataDesconto = EncodeDate(2026, 5, 20);
    run.Titulos.Add(t);
    ASSERT_TRUE(run.GerarRemessa());

    TStringList lido;
    lido.LoadFromFile(run.NomeArquivo);
    ASSERT_EQ(lido.Count(), 4);
    for (const auto& l : lido) EXPECT_EQ(Length(l), 400);
    EXPECT_EQ(Copy(lido[0], 47, 30), PreencherCampo("EMPRESA ACAO", 30, true, ' '));
    EXPECT_EQ(Copy(lido[0], 95, 6), "040526");
    EXPECT_EQ(Copy(lido[1], 1, 21), "100000000000000000123");
    EXPECT_EQ(Copy(lido[1], 32, 21), "010106260000000000150");
    EXPECT_EQ(Copy(lido[1], 53, 8), "00000000");
    EXPECT_EQ(Copy(lido[2], 53, 8), "20052026");
    EXPECT_EQ(Copy(lido[1], 101, 8), "90500000");
    EXPECT_EQ(Copy(lido[3], 395, 6), "000004");

    // An occurrence of one character would shift the detail: refused, nothing saved.
    fs::remove(run.NomeArquivo);
    run.Titulos[1].TipoOcorrenciaInt = "1";
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }),
              "O registro 901 CNAB 400 detalhe não pôde ser montado: o campo das posições 32-33 "
              "ficou com 1 caracteres em vez de 2");
    EXPECT_FALSE(fs::exists(run.NomeArquivo));
}

TEST(Bank901, ReturnIsReadGroupByGroupToTheEnd)
{
    register_test_plugins();
    pasta_temporaria pasta{"gblayout"};
    TgbCobranca run;
    grava_retorno_901(run, pasta,
                      {segmento('T', {{16, "06"}, {38, "NN1"}, {82, "000000000012345"},
                                      {149, "  PAGADOR UM  "}, {214, "0108"}}),
                       segmento('U', {{78, "000000000012000"}, {138, "15032026"}}),
                       segmento('Y', {}),
                       segmento('Q', {}),  // a segment the reader does not know
                       segmento('T', {{16, "02"}, {38, "NN2"}, {82, "000000000000100"}}),
                       segmento('U', {{78, "000000000000000"}, {138, "16032026"}})});
    ASSERT_TRUE(run.LerRetorno());
    ASSERT_EQ(run.Titulos.Count(), 2);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(Trim(a.NossoNumero), "NN1");
    EXPECT_EQ(a.ValorDocumento, Currency::from_cents(12345));
    EXPECT_EQ(a.Valorpagamento, Currency::from_cents(12000));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 15));
    EXPECT_EQ(a.Sacado.Nome, "PAGADOR UM");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando,
              "01-Código do Banco Inválido / 08-Nosso Numero Inválido");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "901");
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.OcorrenciaOriginal, "02");
    EXPECT_EQ(b.Sacado.Nome, "");  // read again for each title
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(2026, 3, 16));
}

TEST(Bank901, UnknownSegmentBetweenTAndUIsPassedOver)
{
    register_test_plugins();
    pasta_temporaria pasta{"gblayout"};
    TgbCobranca run;
    grava_retorno_901(run, pasta,
                      {segmento('T', {{16, "06"}, {38, "NN1"}, {82, "000000000012345"}}),
                       segmento('Q', {}),  // neither T nor U for this reader
                       segmento('U', {{78, "000000000012000"}, {138, "15032026"}}),
                       segmento('T', {{16, "02"}, {38, "NN2"}, {82, "000000000000100"}}),
                       segmento('Y', {}),
                       segmento('U', {{78, "000000000000000"}, {138, "16032026"}})});
    ASSERT_TRUE(run.LerRetorno());
    ASSERT_EQ(run.Titulos.Count(), 2);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(Trim(a.NossoNumero), "NN1");
    EXPECT_EQ(a.Valorpagamento, Currency::from_cents(12000));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 15));
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(Trim(b.NossoNumero), "NN2");
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(2026, 3, 16));
}

// Every registered return reader gets thousands of damaged files and must return or raise, never
// crash or hang. A reader that runs for seconds on one file is taken for a hang.
TEST(ReturnReaders, DamagedFilesGiveAResultOrAClearError)
{
    register_test_plugins();
    register_collection_plugins();

    struct leitor {
        std::string nome;
        gb_op_ler* op;
    };
    std::vector<leitor> leitores;
    for (const auto* c : runtime::class_registry::instance().classes())
        for (const char* op : {"LerRetorno", "LerRetpagto", "LerRetDeposito"})
            if (c->publishes<gb_op_ler>(op))
                leitores.push_back({c->name() + "." + op, c->method<gb_op_ler>(op)});
    ASSERT_FALSE(leitores.empty());

    std::atomic<long> inicio_ms{-1};
    std::atomic<bool> fim{false};
    std::string atual;
    struct parar_vigia {
        std::atomic<bool>& fim;
        std::thread& vigia;
        ~parar_vigia()
        {
            fim = true;
            if (vigia.joinable()) vigia.join();
        }
    };
    std::thread vigia;
    parar_vigia parar{fim, vigia};
    vigia = std::thread([&] {
        while (!fim) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long t0 = inicio_ms;
            const long agora = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
            if (t0 >= 0 && agora - t0 > 10000) {
                std::fprintf(stderr, "reader hangs: %s\n", atual.c_str());
                std::abort();
            }
        }
    });

    std::mt19937 aleatorio(20260321);
    const std::string alfabeto = "0123456789 ABTUYZ\xC7\xE9-/\t";
    auto base = [&](const std::string& banco, int tipo) {
        std::vector<std::string> l;
        if (tipo == 0) {  // CNAB 240
            l.push_back(header_240(banco));
            l.push_back(linha(240, {{1, banco}, {8, "1"}, {9, "T01"}, {184, "00000001"}, {192, "01012026"}}));
            for (int g = 0; g < 3; ++g) {
                l.push_back(segmento('T', {{1, banco}, {16, "06"}, {82, "000000000012345"},
                                           {199, "000000000000150"}, {214, "01"}}));
                l.push_back(segmento('U', {{1, banco}, {18, std::string(75, '0')},
                                           {78, "000000000012345"}, {138, "0101202602012026"}}));
            }
            l.push_back(linha(240, {{1, banco}, {8, "5"}}));
            l.push_back(linha(240, {{1, banco}, {8, "9"}}));
        } else {  // CNAB 400 and the custody and payment lengths
            const int tam = tipo == 1 ? 400 : tipo == 2 ? 160 : tipo == 3 ? 500 : 350;
            l.push_back(linha(tam, {{1, "02RETORNO01COBRANCA"}, {77, banco}, {95, "010126"}}));
            for (int d = 0; d < 3; ++d)
                l.push_back(linha(tam, {{1, "1"}, {109, "06"}, {111, "010126"},
                                        {153, "0000000012345"}, {395, "000002"}}));
            l.push_back(linha(tam, {{1, "9"}}));
        }
        return l;
    };
    auto mutar = [&](std::vector<std::string> l) {
        const int n = 1 + static_cast<int>(aleatorio() % 6);
        for (int k = 0; k < n && !l.empty(); ++k) {
            auto& alvo = l[aleatorio() % l.size()];
            switch (aleatorio() % 6) {
            case 0:  // characters changed
                for (int j = 0; j < 4 && !alvo.empty(); ++j)
                    alvo[aleatorio() % alvo.size()] = alfabeto[aleatorio() % alfabeto.size()];
                break;
            case 1:  // a line cut short
                alvo.resize(aleatorio() % (alvo.size() + 1));
                break;
            case 2:  // a line grown
                alvo += std::string(aleatorio() % 5, '0');
                break;
            case 3:  // a line lost
                l.erase(l.begin() + aleatorio() % l.size());
                break;
            case 4:  // a line repeated
                l.insert(l.begin() + aleatorio() % l.size(), alvo);
                break;
            default:  // the file cut short
                l.resize(aleatorio() % (l.size() + 1));
                break;
            }
        }
        return l;
    };

    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    long arquivos = 0;
    for (int rodada = 0; std::chrono::steady_clock::now() < limite && rodada < 3000; ++rodada) {
        for (const auto& r : leitores) {
            const std::string banco = r.nome.substr(r.nome.find('.') - 3, 3);
            std::vector<std::string> l = mutar(base(banco, rodada % 5));
            TStringList retorno;
            for (auto& s : l) retorno.Add(runtime::cp1252_to_utf8(s));
            TgbCobranca run;
            run.NomeArquivo = "retorno.ret";
            atual = r.nome;
            inicio_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
            try {
                r.op(run, retorno);
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()), "") << r.nome;
            }
            inicio_ms = -1;
            ++arquivos;
        }
    }
    EXPECT_GT(arquivos, 1000);
}

namespace {

std::string numero(int n, int largura)
{
    return PreencherCampo(std::to_string(n), largura, false, '0');
}

// A return that a reader of that bank accepts: CNAB 240 with three groups T and U, or CNAB 400
// with three type-1 details, numbered and counted as the banks write them.
std::vector<std::string> retorno_valido(const std::string& banco, bool cnab240)
{
    std::vector<std::string> l;
    if (cnab240) {
        l.push_back(linha(240, {{1, banco + "00000"}, {18, "212345678000195"}, {143, "2"}}));
        l.push_back(linha(240, {{1, banco + "00011T01"}, {184, "00000001"}, {192, "01012026"}}));
        for (int g = 0; g < 3; ++g) {
            l.push_back(linha(240, {{1, banco + "00013" + numero(2 * g + 1, 5) + "T 06"},
                                    {38, "NN" + std::to_string(g)}, {82, numero(12345 + g, 15)},
                                    {133, "1"}, {149, "PAGADOR " + std::to_string(g)},
                                    {199, "000000000000150"}, {214, "01"}}));
            l.push_back(linha(240, {{1, banco + "00013" + numero(2 * g + 2, 5) + "U 06"},
                                    {18, std::string(60, '0') + numero(12345 + g, 15)},
                                    {108, std::string(30, '0')}, {138, "0101202602012026"}}));
        }
        l.push_back(linha(240, {{1, banco + "00015"}, {18, "000008"}}));
        l.push_back(linha(240, {{1, banco + "99999"}, {18, "000001000010"}}));
    } else {
        l.push_back(linha(400, {{1, "02RETORNO01COBRANCA"}, {77, banco}, {95, "0101260000001"},
                                {395, "000001"}}));
        for (int d = 0; d < 3; ++d)
            l.push_back(linha(400, {{1, "102"}, {38, "SEU" + std::to_string(d)}, {63, "NN" + std::to_string(d)},
                                    {109, "06010126"}, {153, numero(12345 + d, 13)},
                                    {182, std::string(111, '0')}, {306, std::string(13, '0')},
                                    {395, numero(d + 2, 6)}}));
        l.push_back(linha(400, {{1, "9"}, {395, "000005"}}));
    }
    return l;
}

std::string bytes_de(const std::vector<std::string>& linhas)
{
    std::string b;
    for (const auto& l : linhas) b += l + "\r\n";
    return b;
}

// What a reader made of a file: its titles and cheques, or its error.
struct leitura {
    std::string erro;
    std::vector<gb_titulo_fields> titulos;
    int cheques = 0;
};

leitura ler(gb_op_ler* op, const std::string& bytes)
{
    TStringList retorno;
    retorno.Text(runtime::cp1252_to_utf8(bytes));  // split as the host splits a loaded file
    TgbCobranca run;
    run.NomeArquivo = "retorno.ret";
    leitura r;
    try {
        if (!op(run, retorno)) r.erro = "false";
    } catch (const std::exception& e) {
        r.erro = e.what();
        if (r.erro.empty()) r.erro = "(sem mensagem)";
    }
    for (int i = 0; i < run.Titulos.Count(); ++i) r.titulos.push_back(run.Titulos[i]);
    r.cheques = run.Cheques.Count();
    return r;
}

}  // namespace

// Every registered reader, on the files it accepts, cut, doubled or damaged in their structure:
// either a clear error or exactly the titles of the file untouched, never fewer, other or more.
TEST(ReturnReaders, DamagedFilesGiveTheOriginalTitlesOrAClearError)
{
    register_test_plugins();
    register_collection_plugins();
    std::mt19937 aleatorio(20260512);
    long comparados = 0;
    std::set<std::string> aceitos;
    for (const auto* c : runtime::class_registry::instance().classes()) {
        for (const char* nome_op : {"LerRetorno", "LerRetpagto", "LerRetDeposito"}) {
            if (!c->publishes<gb_op_ler>(nome_op)) continue;
            gb_op_ler* op = c->method<gb_op_ler>(nome_op);
            const std::string banco = c->name().substr(c->name().size() - 3);
            for (const bool cnab240 : {true, false}) {
                const std::vector<std::string> base = retorno_valido(banco, cnab240);
                const leitura original = ler(op, bytes_de(base));
                if (!original.erro.empty()) continue;  // not a file this reader takes
                aceitos.insert(c->name() + (cnab240 ? " 240" : " 400"));
                for (int k = 0; k < 300; ++k) {
                    std::vector<std::string> l = base;
                    std::string bytes;
                    const std::size_t alvo = aleatorio() % l.size();
                    int passado = -1;  // the title of a CNAB 400 detail whose kind was damaged
                    switch (k % 6) {
                    case 0:  // a line lost
                        l.erase(l.begin() + static_cast<long>(alvo));
                        bytes = bytes_de(l);
                        break;
                    case 1:  // a line repeated
                        l.insert(l.begin() + static_cast<long>(alvo), l[alvo]);
                        bytes = bytes_de(l);
                        break;
                    case 2:  // the file cut short
                        bytes = bytes_de(l);
                        bytes.resize(aleatorio() % bytes.size());
                        break;
                    case 3: {  // a line break or a NUL put in
                        bytes = bytes_de(l);
                        const std::string que[] = {"\r", "\n", "\r\n", std::string(1, '\0')};
                        bytes.insert(aleatorio() % bytes.size(), que[aleatorio() % 4]);
                        break;
                    }
                    case 4: {  // a structural byte damaged: record kind, number, letter, count
                        const int detalhe240[] = {8, 9, 10, 11, 12, 13, 14};
                        const int trailer240[] = {8, 18, 23, 24, 29};
                        const int colunas400[] = {1, 395, 396, 399, 400};
                        const char tipo = l[alvo][7];
                        const int col = !cnab240 ? colunas400[aleatorio() % 5]
                                        : tipo == '5' || tipo == '9' ? trailer240[aleatorio() % 5]
                                                                     : detalhe240[aleatorio() % 7];
                        char& b = l[alvo][static_cast<std::size_t>(col - 1)];
                        const char novo = "0123456789TUY9 "[aleatorio() % 15];
                        // A completing segment turned into an opening one is a group of its own,
                        // and a detail turned into a kind the reader passes over ("5") is passed:
                        // nothing in the file tells either from a file written so.
                        if (col == 14 && (b == 'U' || novo == 'T')) continue;
                        if (!cnab240 && col == 1 && novo == '5') continue;
                        if (novo == b) continue;
                        if (!cnab240 && col == 1 && alvo > 0 && alvo + 1 < l.size())
                            passado = static_cast<int>(alvo) - 1;
                        b = novo;
                        bytes = bytes_de(l);
                        break;
                    }
                    default:  // trailing blanks lost in transfer
                        l[alvo] = TrimRight(l[alvo]);
                        bytes = bytes_de(l);
                        break;
                    }
                    const leitura r = ler(op, bytes);
                    ++comparados;
                    // A failed read is an error with its text; the host empties the list.
                    if (!r.erro.empty() && r.erro != "false") continue;
                    EXPECT_EQ(r.erro, original.erro) << c->name();
                    EXPECT_EQ(r.cheques, original.cheques) << c->name();
                    // A detail turned into a kind the reader passes over is that title less,
                    // the others untouched.
                    if (passado >= 0 && r.titulos.size() + 1 == original.titulos.size()) {
                        std::vector<gb_titulo_fields> sem = original.titulos;
                        sem.erase(sem.begin() + passado);
                        for (std::size_t i = 0; i < r.titulos.size(); ++i)
                            EXPECT_TRUE(r.titulos[i] == sem[i]) << c->name() << " " << i << " kind damaged";
                        continue;
                    }
                    ASSERT_EQ(r.titulos.size(), original.titulos.size())
                        << c->name() << "." << nome_op << " mutation " << k % 6;
                    for (std::size_t i = 0; i < r.titulos.size(); ++i)
                        EXPECT_TRUE(r.titulos[i] == original.titulos[i]) << c->name() << " " << i << " mutation " << k % 6;
                }
            }
        }
    }
    EXPECT_GT(comparados, 1000);
    for (const char* leitor : {"TgbBanco001 240", "TgbBanco001 400", "TgbBanco901 240"})
        EXPECT_EQ(aceitos.count(leitor), 1u) << leitor;
}

// Every collection return of data/, read by its own bank's reader, with a blank put into each
// digit column in turn: refused, or the same amounts and dates.
TEST(ReturnReaders, ABlankInADigitColumnRefusesTheFileOrReadsTheSameAmountsAndDates)
{
    register_collection_plugins();
    long comparados = 0;
    int arquivos = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(TEST_DATA_DIR))) {
        const std::string nome = e.path().filename().string();
        if (e.path().extension() != ".ret" || nome.rfind("cob", 0) != 0) continue;
        const runtime::registered_class* c = runtime::FindClass("TgbBanco" + nome.substr(3, 3));
        if (c == nullptr || !c->publishes<gb_op_ler>("LerRetorno")) continue;
        TStringList l;
        l.Text(runtime::read_file_bytes(e.path()));  // Windows-1252 lines, as the oracle takes them
        const std::vector<std::string> linhas(l.begin(), l.end());
        const auto ler = danos::leitor<gb_titulo_fields>(c->method<gb_op_ler>("LerRetorno"), &TgbCobranca::Titulos);
        if (const auto r = ler(danos::bytes_de(linhas)); !r.erro.empty() || r.itens.empty()) continue;
        ++arquivos;
        // The amounts the layouts read trimmed (README): one that starts with a blank is written
        // among blanks, and a blank over its last digit reads a smaller amount; one that starts
        // with a digit is zero-filled and checked as any other.
        struct campo {
            std::size_t tamanho;
            char segmento;  // CNAB 240: the segment; 0 for CNAB 400
            std::size_t de, ate;
        };
        const std::string banco = nome.substr(3, 3);
        std::vector<campo> aparados{{400, 0, 280, 292}};
        if (banco == "033") {
            aparados.push_back({400, 0, 254, 266});
            aparados.push_back({240, 'U', 18, 77});
            aparados.push_back({240, 'U', 93, 107});
        }
        if (banco == "001" || banco == "041") aparados.push_back({240, 'U', 78, 92});
        aparados.push_back({240, 'U', 108, 122});
        aparados.push_back({240, 'U', 123, 137});
        const auto entre_brancos = [aparados](const std::string& linha, std::size_t coluna) {
            for (const campo& f : aparados)
                if (linha.size() == f.tamanho && (f.segmento == 0 || linha[13] == f.segmento) &&
                    coluna >= f.de && coluna <= f.ate)
                    return linha[f.de - 1] == ' ';
            return false;
        };
        // A blank in a code refuses the file: never another occurrence.
        const auto mesmos = [](const gb_titulo_fields& a, const gb_titulo_fields& b) {
            return danos::mesmos_numeros_do_titulo(a, b) && a.TipoOcorrencia == b.TipoOcorrencia;
        };
        danos::verificar_brancos<gb_titulo_fields>({.nome = nome, .linhas = linhas}, ler, mesmos,
                                                   comparados, entre_brancos);
    }
    EXPECT_GT(arquivos, 30);
    EXPECT_GT(comparados, 10000);
}

namespace {

std::vector<gb_titulo_fields> titulos_lidos(const TgbCobranca& run)
{
    std::vector<gb_titulo_fields> t;
    for (int i = 0; i < run.Titulos.Count(); ++i) t.push_back(run.Titulos[i]);
    return t;
}

// Every collection reader of the registration list on each of its files in data/ that it reads
// into titles: Ver(reader, the file's lines, the titles read). The number of files.
int cada_retorno_lido(const std::function<void(gb_op_ler*, const TStringList&,
                                               const std::vector<gb_titulo_fields>&)>& ver)
{
    register_collection_plugins();
    int lidos = 0;
    for (const auto& e : fs::directory_iterator(std::string(TEST_DATA_DIR))) {
        const std::string nome = e.path().filename().string();
        if (e.path().extension() != ".ret" || nome.rfind("cob", 0) != 0) continue;
        const runtime::registered_class* c = runtime::FindClass("TgbBanco" + nome.substr(3, 3));
        if (c == nullptr || !c->publishes<gb_op_ler>("LerRetorno")) continue;
        auto* ler = c->method<gb_op_ler>("LerRetorno");
        const TStringList original = carregar(nome);
        TgbCobranca run;
        if (!mensagem([&] { ler(run, original); }).empty() || run.Titulos.Count() == 0) continue;
        SCOPED_TRACE(nome);
        ++lidos;
        ver(ler, original, titulos_lidos(run));
    }
    return lidos;
}

}  // namespace

// Every collection reader on its files: a blank over the first digit of a detail's occurrence
// code (109-110 of CNAB 400, 16-17 of a CNAB 240 segment T) refuses the file, never another
// occurrence (a layout that reads no occurrence there reads the same titles).
TEST(ReturnReaders, ABlankOverAnOccurrencesFirstDigitRefusesTheFile)
{
    const int leitores = cada_retorno_lido([](gb_op_ler* ler, const TStringList& original,
                                              const std::vector<gb_titulo_fields>& lidos) {
        TgbCobranca run;
        for (int i = 1; i + 1 < original.Count(); ++i) {
            const std::string& l = original[i];
            const bool cnab400 = l.size() == 400 && l[0] == '1';
            const bool segmento_t = l.size() == 240 && l[7] == '3' && l[13] == 'T';
            if (!cnab400 && !segmento_t) continue;
            const std::size_t coluna = cnab400 ? 108 : 15;
            if (l[coluna] < '0' || l[coluna] > '9') continue;
            TStringList danificado = original;
            danificado[i][coluna] = ' ';
            if (!mensagem([&] { ler(run, danificado); }).empty()) continue;
            EXPECT_TRUE(titulos_lidos(run) == lidos) << "line " << i + 1 << " read another occurrence";
        }
    });
    EXPECT_GT(leitores, 30);
}

// Every collection reader on its files: the inscription kind of the remitter and of the payer
// is a code, so a blank or a letter over its digit (2-3 of a CNAB 400 detail, 17 or 18 of a
// CNAB 240 file header, 128, 133 or 134 of a segment T, where the layouts keep it) refuses the
// file naming the line, never reads as "another kind" (a layout that keeps no kind there reads
// the same kinds).
TEST(ReturnReaders, ABlankOrALetterOverAnInscriptionKindRefusesTheFile)
{
    const auto tipos = [](const TgbCobranca& run) {
        std::vector<std::pair<TTipoInscricao, TTipoInscricao>> t;
        for (int i = 0; i < run.Titulos.Count(); ++i)
            t.emplace_back(run.Titulos[i].Cedente.TipoInscricao, run.Titulos[i].Sacado.TipoInscricao);
        return t;
    };
    int recusados = 0;
    const int leitores = cada_retorno_lido([&](gb_op_ler* ler, const TStringList& original,
                                               const std::vector<gb_titulo_fields>&) {
        TgbCobranca run;
        ler(run, original);
        const auto lidos = tipos(run);
        for (int i = 0; i + 1 < original.Count(); ++i) {
            const std::string& l = original[i];
            std::vector<std::size_t> colunas;
            if (l.size() == 400 && l[0] == '1') colunas = {2, 3};
            if (l.size() == 240 && i == 0) colunas = {17, 18};
            if (l.size() == 240 && l[7] == '3' && l[13] == 'T') colunas = {128, 133, 134};
            for (const std::size_t coluna : colunas) {
                if (l[coluna - 1] < '0' || l[coluna - 1] > '9') continue;
                for (const char dano : {' ', 'X'}) {
                    SCOPED_TRACE("line " + std::to_string(i + 1) + " column " + std::to_string(coluna) +
                                 " '" + dano + "'");
                    TStringList danificado = original;
                    danificado[i][coluna - 1] = dano;
                    const std::string erro = mensagem([&] { ler(run, danificado); });
                    if (erro.empty()) {
                        EXPECT_TRUE(tipos(run) == lidos) << "read another kind";
                        continue;
                    }
                    EXPECT_NE(erro.find("Linha " + std::to_string(i + 1) + " do retorno"), std::string::npos)
                        << erro;
                    ++recusados;
                }
            }
        }
    });
    EXPECT_GT(leitores, 30);
    EXPECT_GT(recusados, 100);
}

// An inscription kind read as the layouts give it: a blank or another byte over a digit of it
// refuses the file naming the line and positions (bank 394's "02" as "0 " read "another kind");
// a number that is neither the person's nor the company's code is another kind.
TEST(ReturnReaders, AnInscriptionKindIsACodeAndAnotherNumberIsAnotherKind)
{
    register_collection_plugins();
    const char* numero = "is not a valid integer value";
    const test_support::campo_danificado recusados[] = {
        {"TgbBanco394", "cob394_400.ret", 3, 2, 2, " ", numero, 3},
        {"TgbBanco394", "cob394_400.ret", 3, 2, 2, "  ", numero},
        {"TgbBanco001", "cob001_400.ret", 2, 2, 2, "X", numero},
        {"TgbBanco237", "cob237_400.ret", 2, 2, 2, "-", numero, 3},
        {"TgbBanco001", "cob001_240.ret", 1, 18, 1, " ", numero},
        {"TgbBanco001", "cob001_240.ret", 3, 133, 1, "+", numero},
        {"TgbBanco033", "cob033_240.ret", 1, 17, 1, " ", numero},
        {"TgbBanco033", "cob033_240.ret", 3, 128, 1, "A", numero},
        {"TgbBanco104", "cob104_240.ret", 1, 18, 1, " ", numero},
    };
    for (const auto& c : recusados) {
        SCOPED_TRACE(std::string(c.arquivo) + " " + std::to_string(c.linha) + ":" + std::to_string(c.de));
        test_support::espera_campo_recusado<TgbCobranca>(
            runtime::FindClass(c.classe)->method<gb_op_ler>("LerRetorno"), carregar(c.arquivo), c);
    }
    const struct {
        const char* classe;
        const char* arquivo;
        int linha, de;
        const char* codigo;
        int titulo;
        bool do_sacado;  // the payer's kind, or the remitter's
        TTipoInscricao lido;
    } lidos[] = {
        {"TgbBanco394", "cob394_400.ret", 3, 2, "09", 1, false, tiOutro},
        {"TgbBanco394", "cob394_400.ret", 3, 2, "02", 1, false, tiPessoaJuridica},
        {"TgbBanco001", "cob001_240.ret", 1, 18, "3", 0, false, tiOutro},
        {"TgbBanco001", "cob001_240.ret", 3, 133, "9", 0, true, tiOutro},
        {"TgbBanco033", "cob033_240.ret", 1, 17, "7", 2, false, tiOutro},
        {"TgbBanco033", "cob033_240.ret", 3, 128, "0", 0, true, tiOutro},
        {"TgbBanco033", "cob033_240.ret", 3, 128, "2", 0, true, tiPessoaJuridica},
    };
    for (const auto& c : lidos) {
        SCOPED_TRACE(std::string(c.arquivo) + " " + std::to_string(c.linha) + ":" + c.codigo);
        TStringList l = carregar(c.arquivo);
        l[c.linha - 1].replace(static_cast<std::size_t>(c.de - 1), std::strlen(c.codigo), c.codigo);
        TgbCobranca run;
        ASSERT_TRUE(runtime::FindClass(c.classe)->method<gb_op_ler>("LerRetorno")(run, l));
        ASSERT_GT(run.Titulos.Count(), c.titulo);
        const TgbTitulo& t = run.Titulos[c.titulo];
        EXPECT_EQ(c.do_sacado ? t.Sacado.TipoInscricao : t.Cedente.TipoInscricao, c.lido);
    }
}

// One rule for every CNAB 240 collection reader: a T that no U follows is never dropped without
// a word; it is a title of its own, with what its T read and no payment (nothing of a U).
TEST(ReturnReaders, ATThatNoUFollowsIsATitleWithoutPayment)
{
    register_collection_plugins();
    int arquivos = 0;
    const struct {
        const char* nome;
        const char* operacao;
    } arquivos_240[] = {{"cob001_240.ret", "LerRetorno"}, {"cob033_240.ret", "LerRetorno"},
                        {"cob041_240.ret", "LerRetorno"}, {"cob085_240.ret", "LerRetorno"},
                        {"cob104_240.ret", "LerRetorno"}, {"cob453_240.ret", "LerRetorno"},
                        {"cob756_240.ret", "LerRetorno"}, {"cob756_240bb.ret", "LerRetornoCNAB240_BB"}};
    for (const auto& [nome, operacao] : arquivos_240) {
        SCOPED_TRACE(nome);
        const runtime::registered_class* c = runtime::FindClass("TgbBanco" + std::string(nome).substr(3, 3));
        ASSERT_NE(c, nullptr);
        auto* ler = c->method<gb_op_ler>(operacao);
        ASSERT_NE(ler, nullptr);
        const TStringList original = carregar(nome);
        TgbCobranca run;
        ASSERT_TRUE(ler(run, original));
        std::vector<gb_titulo_fields> lidos;
        for (int i = 0; i < run.Titulos.Count(); ++i) lidos.push_back(run.Titulos[i]);
        // The first T followed by its U: that U turned into a segment the readers pass over.
        int u = -1;
        for (int i = 1; i < original.Count() && u < 0; ++i)
            if (original[i - 1].size() == 240 && original[i - 1][13] == 'T' && original[i].size() == 240 &&
                original[i][13] == 'U')
                u = i;
        ASSERT_GE(u, 0);
        TStringList sem_u = original;
        sem_u[u][13] = 'Z';
        ASSERT_EQ(mensagem([&] { EXPECT_TRUE(ler(run, sem_u)); }), "");
        ASSERT_EQ(run.Titulos.Count(), static_cast<int>(lidos.size()));
        // The file's first title is that T's.
        const TgbTitulo& t = run.Titulos[0];
        EXPECT_EQ(t.NossoNumero, lidos[0].NossoNumero);
        EXPECT_EQ(t.TipoOcorrencia, lidos[0].TipoOcorrencia);
        EXPECT_EQ(t.ValorMoraJuros, Currency());
        EXPECT_EQ(t.ValorDesconto, Currency());
        EXPECT_EQ(t.ValorAbatimento, Currency());
        EXPECT_EQ(t.ValorIOF, Currency());
        EXPECT_EQ(t.DataCredito, 0);
        for (std::size_t i = 1; i < lidos.size(); ++i)
            EXPECT_TRUE(static_cast<const gb_titulo_fields&>(run.Titulos[static_cast<int>(i)]) == lidos[i]) << "title " << i;
        ++arquivos;
    }
    EXPECT_EQ(arquivos, 8);
}

// A byte-order mark before a return is skipped by every reader alike, whether the bytes after
// it are UTF-8 or the Windows-1252 the banks write (cob756_400.ret holds a "Ç").
TEST(ReturnReaders, AByteOrderMarkIsSkippedByEveryReader)
{
    register_collection_plugins();
    pasta_temporaria pasta("gbbom");
    int arquivos = 0;
    for (const auto& e : fs::directory_iterator(std::string(TEST_DATA_DIR))) {
        const std::string nome = e.path().filename().string();
        if (e.path().extension() != ".ret" || nome.rfind("cob", 0) != 0) continue;
        SCOPED_TRACE(nome);
        TgbCobranca run;
        run.NomeArquivo = e.path().string();
        if (!mensagem([&] { run.LerRetorno(); }).empty()) continue;  // read only with its own run
        std::vector<gb_titulo_fields> lidos;
        for (int i = 0; i < run.Titulos.Count(); ++i) lidos.push_back(run.Titulos[i]);
        const std::string bytes = runtime::read_file_bytes(e.path());
        run.NomeArquivo = pasta / nome;
        for (const std::string& marcado : {"\xEF\xBB\xBF" + bytes, "\xEF\xBB\xBF" + runtime::cp1252_to_utf8(bytes)}) {
            runtime::write_file_bytes(run.NomeArquivo, marcado);
            ASSERT_EQ(mensagem([&] { EXPECT_TRUE(run.LerRetorno()); }), "");
            ASSERT_EQ(run.Titulos.Count(), static_cast<int>(lidos.size()));
            for (std::size_t i = 0; i < lidos.size(); ++i)
                EXPECT_TRUE(static_cast<const gb_titulo_fields&>(run.Titulos[static_cast<int>(i)]) == lidos[i]);
        }
        ++arquivos;
    }
    EXPECT_GT(arquivos, 30);
}

// ---- the remittance drivers as the payment and custody plug-ins take them ----

namespace {

using PT = position<TgbTitulo>;
using PC = position<TgbCheque>;

const record_layout<PT> teste_header{"teste header", 10, {{1, 1, fixed("0")}, {2, 9, blanks}}};
const record_layout<PT> teste_lote{"teste lote", 10, {
    {1, 1, fixed("1")},
    {2, 2, counter, [](const PT& p) { return IntToStr(p.batch); }},
    {4, 2, num, [](const PT& p) { return IntToStr(p.item.FormaLancamento); }},
    {6, 5, blanks},
}};
std::vector<field<PT>> inicio_teste(const char* letra)
{
    return {{1, 1, fixed(letra)}, {2, 3, counter, [](const PT& p) { return IntToStr(p.sequence); }}};
}
const record_layout<PT> teste_a{"teste segmento A", 10, juntar<PT>({inicio_teste("A"), {
    {5, 6, alfa, [](const PT& p) { return p.item.NossoNumero; }},
}})};
const record_layout<PT> teste_b{"teste segmento B", 10, juntar<PT>({inicio_teste("B"), {{5, 6, blanks}}})};
const record_layout<PT> teste_j{"teste segmento J", 10, juntar<PT>({inicio_teste("J"), {
    {5, 6, alfa, [](const PT& p) { return p.item.CodBarraPgto; }},
}})};
const record_layout<PT> teste_trailer_lote{"teste trailer de lote", 10, {
    {1, 1, fixed("5")},
    {2, 2, counter, [](const PT& p) { return IntToStr(p.batch_records); }},
    {4, 1, counter, [](const PT& p) { return IntToStr(p.batch_items); }},
    {5, 6, cents, [](const PT& p) { return p.batch_total; }},
}};
const record_layout<PT> teste_trailer{"teste trailer de arquivo", 10, {
    {1, 1, fixed("9")},
    {2, 1, counter, [](const PT& p) { return IntToStr(p.batches); }},
    {3, 2, counter, [](const PT& p) { return IntToStr(p.file_records); }},
    {5, 6, cents, [](const PT& p) { return p.file_total; }},
}};

bool com_codigo_de_barras(const TgbTitulo& t)
{
    return !t.CodBarraPgto.empty();
}

const remittance_240<TgbTitulo> pagamentos{
    .file_header = teste_header,
    .batch_header = teste_lote,
    .segments = {{teste_a, [](const TgbTitulo& t) { return !com_codigo_de_barras(t); }},
                 {teste_b, [](const TgbTitulo& t) { return !com_codigo_de_barras(t); }},
                 {teste_j, com_codigo_de_barras}},
    .batch_trailer = teste_trailer_lote,
    .file_trailer = teste_trailer,
    .same_batch = [](const TgbTitulo& a, const TgbTitulo& b) { return a.FormaLancamento == b.FormaLancamento; },
    .amount = [](const TgbTitulo& t) { return t.Valorpagamento; },
};

const record_layout<PC> cheque_header{"teste custódia header", 10, {{1, 1, fixed("0")}, {2, 9, blanks}}};
const record_layout<PC> cheque_lote{"teste custódia lote", 10, {
    {1, 1, fixed("1")},
    {2, 1, raw, [](const PC& p) { return p.item.FormaLancamento == flChequeAVista ? "1" : "2"; }},
    {3, 8, blanks},
}};
const record_layout<PC> cheque_d{"teste custódia segmento D", 10, {
    {1, 1, fixed("D")},
    {2, 2, counter, [](const PC& p) { return IntToStr(p.sequence); }},
    {4, 7, cents, [](const PC& p) { return p.item.ValorCheque; }},
}};
const record_layout<PC> cheque_trailer_lote{"teste custódia trailer de lote", 10, {
    {1, 1, fixed("5")},
    {2, 2, counter, [](const PC& p) { return IntToStr(p.batch_records); }},
    {4, 7, cents, [](const PC& p) { return p.batch_total; }},
}};
const record_layout<PC> cheque_trailer{"teste custódia trailer", 10, {
    {1, 1, fixed("9")},
    {2, 2, counter, [](const PC& p) { return IntToStr(p.file_records); }},
    {4, 7, cents, [](const PC& p) { return p.file_total; }},
}};

}  // namespace

TEST(Remittance240, BatchesByFormSegmentsByRuleAndTheCountsOfWhatWasWritten)
{
    register_collection_plugins();
    TgbCobranca run;
    const struct {
        TFormaLancamento forma;
        const char* nosso;
        const char* barras;
        std::int64_t centavos;
    } titulos[] = {
        {flcreditocontacorrente, "N1", "", 100},
        {flcreditocontacorrente, "N2", "B2", 250},
        {flDOC, "N3", "", 1},
        {flcreditocontacorrente, "N4", "", 1000},  // the form comes back: a batch of its own
    };
    for (const auto& d : titulos) {
        TgbTitulo t;
        t.FormaLancamento = d.forma;
        t.NossoNumero = d.nosso;
        t.CodBarraPgto = d.barras;
        t.Valorpagamento = Currency::from_cents(d.centavos);
        run.Titulos.Add(t);
    }
    TStringList l;
    pagamentos.write(run, l);
    const std::vector<std::string> esperado = {
        "0         ",
        "10100     ", "A001N1    ", "B002      ", "J003B2    ", "5052000350",
        "10203     ", "A001N3    ", "B002      ", "5041000001",
        "10300     ", "A001N4    ", "B002      ", "5041001000",
        "9315001351",
    };
    ASSERT_EQ(l.Count(), static_cast<int>(esperado.size()));
    for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l[i], esperado[static_cast<std::size_t>(i)]) << i;

    // Cheques in custody: the same driver on the run's cheques.
    const remittance_240<TgbCheque> custodia{
        .file_header = cheque_header, .batch_header = cheque_lote, .segments = {{cheque_d}},
        .batch_trailer = cheque_trailer_lote, .file_trailer = cheque_trailer,
        .same_batch = [](const TgbCheque& a, const TgbCheque& b) { return a.FormaLancamento == b.FormaLancamento; },
        .amount = [](const TgbCheque& c) { return c.ValorCheque; },
    };
    for (const auto forma : {flChequeAVista, flChequeAVista, flCustodiaSimples}) {
        TgbCheque c;
        c.FormaLancamento = forma;
        c.ValorCheque = Currency::from_cents(run.Cheques.Count() + 5);
        run.Cheques.Add(c);
    }
    TStringList d;
    custodia.write(run, d);
    EXPECT_EQ(d.Text(), "0         \r\n11        \r\nD010000005\r\nD020000006\r\n5040000011\r\n"
                        "12        \r\nD010000007\r\n5030000007\r\n9090000018\r\n");

    // A count that outgrows its field is refused, naming the limit; nothing is written.
    for (int i = 0; i < 9; ++i) run.Titulos.Add(run.Titulos[0]);
    TStringList muitos;
    EXPECT_EQ(mensagem([&] { pagamentos.write(run, muitos); }),
              "O registro teste trailer de lote: o número 10 passa do limite de 9 do campo das "
              "posições 4-4");
    EXPECT_EQ(muitos.Count(), 0);
}

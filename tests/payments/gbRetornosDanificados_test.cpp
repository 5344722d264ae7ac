// Payment returns damaged as files are in transfer (cut, a line lost or doubled): refused whole
// through the host, naming the line, with no title left in the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "payments/gbPagto.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/danos_cobranca.h"
#include "tests/support/fim_de_arquivo.h"
#include "tests/support/source_path.h"
#include "tests/support/mensagem.h"

namespace {

using linhas = std::vector<std::string>;

std::string numero(int n, int largura)
{
    return PreencherCampo(std::to_string(n), largura, false, '0');
}

std::string bytes_de(const linhas& l)
{
    std::string b;
    for (const auto& s : l) b += s + "\r\n";
    return b;
}

linhas linhas_de(const std::string& bytes)
{
    TStringList l;
    l.Text(bytes);
    return linhas(l.begin(), l.end());
}

// Bank 033's return as bank 237 writes it: the same CNAB 240 records with its code, and the
// company's inscription kind in the file header, which 237 reads there.
linhas retorno_237_240()
{
    linhas l = linhas_de(runtime::read_file_bytes(dados("ret033_pagamentos.ret")));
    for (auto& s : l) s.replace(0, 3, "237");
    l[0][17] = '2';  // bank 237's header gives the company's inscription kind, which 033's leaves blank
    return l;
}

// A 500-position return of bank 237: header, three payments, trailer, numbered at 495-500.
linhas retorno_237_500()
{
    linhas l{linha(500, {{1, "0"}, {2, "04567890"}, {10, "2"}, {11, "123456789000009"}, {26, "EMPRESA 500"},
                         {68, "1"}, {74, "00027"}, {79, "20260309"}, {106, "1"}, {495, "000001"}})};
    for (int i = 0; i < 3; ++i)
        l.push_back(linha(500, {{1, "1"}, {3, "123456789000009"}, {18, "JOSE"}, {139, numero(12345 + i, 12)},
                                {151, "PG " + std::to_string(i)}, {166, "20260310"}, {174, "20260309"},
                                {195, "0000002001"}, {205, "000000000002002"}, {266, "20260311"},
                                {277, "01"}, {279, "BD"}, {480, "1234567"}, {495, numero(i + 2, 6)}}));
    l.push_back(linha(500, {{1, "9"}, {2, "000005"}, {495, "000005"}}));
    return l;
}

// An ART301 return: the remittance's records, numbered at 296-300, with the bank's answer.
linhas retorno_art301()
{
    linhas l{linha(350, {{1, "AART30120260310"}, {87, "27"}, {296, "00001"}})};
    for (int i = 0; i < 3; ++i)
        l.push_back(linha(350, {{1, "D"}, {29, numero(1000 + i, 17)}, {105, numero(154234 + i, 17)},
                                {123, numero(101 + i, 9)}, {154, "10032026"}, {296, numero(i + 2, 5)},
                                {301, "REGISTRO ACEITO"}}));
    l.push_back(linha(350, {{1, "Z"}, {2, "000005"}, {296, "00005"}}));
    return l;
}

// A 400-position return of bank 422: a liquidation and a command result.
linhas retorno_422()
{
    const auto detalhe = [](char letra, const char* codigo, std::initializer_list<std::pair<int, std::string>> mais) {
        std::string l = linha(400, {{1, "102"}, {4, "12345678000195"}, {18, "01300012"}, {29, "0001234"},
                                    {38, "BOL 1"}, {63, "11222333000181"}, {109, codigo}, {111, "150326"},
                                    {153, "0000000050000"}, {296, "Fornecedor Alfa Ltda"}});
        l[107] = letra;
        for (const auto& [pos, texto] : mais) l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
        return l;
    };
    return {linha(400, {{1, "02RETORNO"}, {47, "COMERCIO ACAO LTDA"}, {77, "422"}, {95, "090326"}, {389, "000027"}}),
            detalhe('I', "01", {{218, "0000000049885"}, {385, "160326"}}), detalhe('C', "11", {}),
            linha(400, {{1, "9"}})};
}

std::string cortado(const linhas& l, int linha, int bytes)
{
    std::string b;
    for (int i = 0; i < linha - 1; ++i) b += l[static_cast<std::size_t>(i)] + "\r\n";
    return b + l[static_cast<std::size_t>(linha - 1)].substr(0, static_cast<std::size_t>(bytes));
}

// Line Linha that lost Quantos bytes from Coluna on (all its tail without Quantos), the lines
// after it kept.
std::string sem_bytes(linhas l, int linha, int coluna, std::size_t quantos = std::string::npos)
{
    l[static_cast<std::size_t>(linha - 1)].erase(static_cast<std::size_t>(coluna - 1), quantos);
    return bytes_de(l);
}

std::string sem(linhas l, int linha)
{
    l.erase(l.begin() + (linha - 1));
    return bytes_de(l);
}

std::string dobrada(linhas l, int linha)
{
    l.insert(l.begin() + (linha - 1), l[static_cast<std::size_t>(linha - 1)]);
    return bytes_de(l);
}

}  // namespace

TEST(DamagedPaymentReturns, AreRefusedWholeNamingTheLine)
{
    register_payment_plugins();
    pasta_temporaria pasta("gbpagto_danos");
    const linhas p240 = linhas_de(runtime::read_file_bytes(dados("pagto001_240.ret")));
    const linhas p400 = linhas_de(runtime::read_file_bytes(dados("pagto001_400.ret")));
    const linhas r237 = retorno_237_240();
    const linhas r500 = retorno_237_500();
    const linhas art = retorno_art301();
    const linhas r033 = linhas_de(runtime::read_file_bytes(dados("ret033_pagamentos.ret")));
    const linhas r341 = linhas_de(runtime::read_file_bytes(dados("ret341_pagamentos.ret")));
    const linhas r756 = linhas_de(runtime::read_file_bytes(dados("ret756_pagamentos.ret")));
    const struct {
        const char* nome;
        linhas original;
        int titulos;  // of the file untouched
        std::string danificado;
        const char* erro;
    } casos[] = {
        {"001 CNAB 240 cut in line 6", p240, 3, cortado(p240, 6, 224),
         "Linha 6 do retorno: o registro tem 224 posições, menos que as 240 do layout"},
        {"001 CNAB 240 without line 4", p240, 3, sem(p240, 4),
         "Linha 6 do retorno: o trailer conta 000006 registros, mas o retorno tem 5"},
        {"001 CNAB 400 without line 5", p400, 3, sem(p400, 5),
         "Linha 4 do retorno: o retorno termina sem o trailer (registro tipo 9)"},
        {"001 CNAB 400 without line 3", p400, 3, sem(p400, 3),
         "Linha 3 do retorno: número sequencial 000004 onde se esperava 000003"},
        {"237 CNAB 240 cut in line 5", r237, 2, cortado(r237, 5, 100),
         "Linha 5 do retorno: o registro tem 100 posições, menos que as 240 do layout"},
        {"237 CNAB 240 line 4 doubled", r237, 2, dobrada(r237, 4),
         "Linha 5 do retorno: número sequencial 00002 onde se esperava 00003"},
        {"237 500 without line 3", r500, 3, sem(r500, 3),
         "Linha 3 do retorno: número sequencial 000004 onde se esperava 000003"},
        {"237 500 cut in line 4", r500, 3, cortado(r500, 4, 300),
         "Linha 4 do retorno: o registro tem 300 posições, menos que as 500 do layout"},
        {"DARF ART301 line 2 doubled", art, 3, dobrada(art, 2),
         "Linha 3 do retorno: número sequencial 00002 onde se esperava 00003"},
        {"DARF ART301 cut in line 4", art, 3, cortado(art, 4, 320),
         "Linha 4 do retorno: o registro tem 320 posições, menos que as 350 do layout"},
        // A record that lost bytes is never padded and read with its amounts moved or zeroed.
        {"033 CNAB 240 line 4 cut to 41 bytes", r033, 2, sem_bytes(r033, 4, 42),
         "Linha 4 do retorno: o registro tem 41 posições, menos que as 240 do layout"},
        {"033 CNAB 240 line 4 without 15 bytes at 151", r033, 2, sem_bytes(r033, 4, 151, 15),
         "Linha 4 do retorno: o registro tem 225 posições, menos que as 240 do layout"},
        {"237 500 line 3 cut to 499 bytes", r500, 3, sem_bytes(r500, 3, 500),
         "Linha 3 do retorno: o registro tem 499 posições, menos que as 500 do layout"},
        {"DARF ART301 line 2 without 10 bytes at 29", art, 3, sem_bytes(art, 2, 29, 10),
         "Linha 2 do retorno: o registro tem 340 posições, menos que as 350 do layout"},
        // A record that opens a payment takes a number of its own, even where the trailers count
        // nothing; only its followers share it.
        {"341 CNAB 240 segment A doubled", r341, 3, dobrada(r341, 3),
         "Linha 4 do retorno: número sequencial 00001 onde se esperava 00002"},
        {"756 CNAB 240 segment A doubled", r756, 3, dobrada(r756, 7),
         "Linha 8 do retorno: número sequencial 00001 onde se esperava 00002"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TgbCobranca run;
        run.NomeArquivo = pasta / "retorno.ret";
        runtime::write_file_bytes(run.NomeArquivo, bytes_de(c.original));
        ASSERT_EQ(mensagem([&] { EXPECT_TRUE(run.LerRetPgto()); }), "");
        ASSERT_EQ(run.Titulos.Count(), c.titulos);
        runtime::write_file_bytes(run.NomeArquivo, c.danificado);
        EXPECT_EQ(mensagem([&] { run.LerRetPgto(); }), c.erro);
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

// A payment return ending with the DOS end-of-file byte, or breaking its lines with CR CR LF,
// reads through the host the titles of the file written with CR LF.
TEST(PaymentReturns, DosEndOfFileByteAndCrCrLfReadAsTheFileWritten)
{
    register_payment_plugins();
    pasta_temporaria pasta("gbpagto_dos");
    int arquivos = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(TEST_DATA_DIR))) {
        if (e.path().extension() != ".ret") continue;
        SCOPED_TRACE(e.path().filename().string());
        TgbCobranca run;
        run.NomeArquivo = e.path().string();
        ASSERT_EQ(mensagem([&] { EXPECT_TRUE(run.LerRetPgto()); }), "");
        std::vector<gb_titulo_fields> escritos;
        for (int i = 0; i < run.Titulos.Count(); ++i) escritos.push_back(run.Titulos[i]);
        const std::string bytes = runtime::read_file_bytes(run.NomeArquivo);
        run.NomeArquivo = pasta / e.path().filename();
        auto variantes = danos::quebras_dos(bytes);
        // Several end-of-file bytes, on lines of their own or right after the last record.
        std::string sem_quebra = bytes;
        while (!sem_quebra.empty() && (sem_quebra.back() == '\n' || sem_quebra.back() == '\r')) sem_quebra.pop_back();
        variantes.emplace_back("several DOS end-of-file bytes", bytes + "\x1A\x1A\x1A");
        variantes.emplace_back("DOS end-of-file bytes on lines of their own", bytes + "\x1A\r\n\x1A\r\n");
        variantes.emplace_back("DOS end-of-file bytes right after the last record", sem_quebra + "\x1A\x1A");
        for (const auto& [nome, variante] : variantes) {
            SCOPED_TRACE(nome);
            runtime::write_file_bytes(run.NomeArquivo, variante);
            ASSERT_EQ(mensagem([&] { EXPECT_TRUE(run.LerRetPgto()); }), "");
            std::vector<gb_titulo_fields> lidos;
            for (int i = 0; i < run.Titulos.Count(); ++i) lidos.push_back(run.Titulos[i]);
            EXPECT_TRUE(lidos == escritos);
        }
        ++arquivos;
    }
    EXPECT_GE(arquivos, 8);
}

// Every member of the registration list, on every return it takes (the files of data/ and the
// ones built above, the CNAB 240 ones in the member's own bank), damaged one way at a time:
// refused, or exactly the titles of the file untouched but for the damages danos.h accepts.
TEST(DamagedPaymentReturns, EveryReaderGivesTheOriginalTitlesOrRefuses)
{
    register_payment_plugins();
    std::vector<std::pair<std::string, linhas>> arquivos;
    for (const auto& e : std::filesystem::directory_iterator(std::string(TEST_DATA_DIR)))
        if (e.path().extension() == ".ret")
            arquivos.emplace_back(e.path().filename().string(), linhas_de(runtime::read_file_bytes(e.path())));
    std::sort(arquivos.begin(), arquivos.end());
    arquivos.emplace_back("237 500", retorno_237_500());
    arquivos.emplace_back("ART301", retorno_art301());
    // Bank 422's return numbered at 395-400, so that a line lost or doubled shows.
    linhas r422 = retorno_422();
    for (std::size_t i = 0; i < r422.size(); ++i) r422[i].replace(394, 6, numero(static_cast<int>(i) + 1, 6));
    arquivos.emplace_back("422", r422);

    std::mt19937 aleatorio(20261216);
    long comparados = 0;
    for (const auto& m : pagto::membros()) {
        SCOPED_TRACE(m.classe);
        auto* op = runtime::FindClass(m.classe)->method<gb_op_ler>("LerRetpagto");
        const std::string nome = m.classe;
        const std::string banco = nome.substr(nome.size() - 3);
        const auto ler = danos::leitor<gb_titulo_fields>(op, &TgbCobranca::Titulos);
        int bases = 0;
        for (const auto& [arquivo, original] : arquivos) {
            linhas l = original;
            const bool cnab240 = l[0].size() == 240;
            if (cnab240 && banco != "arf")
                for (auto& s : l) s.replace(0, 3, banco);
            const auto r = ler(danos::bytes_de(l));
            if (!r.erro.empty() || r.itens.empty()) continue;  // not a file this reader takes
            ++bases;
            danos::verificar<gb_titulo_fields>({.nome = arquivo,
                                                .linhas = l,
                                                .coluna_tipo = cnab240 ? 8 : 1,
                                                .coluna_segmento = cnab240 ? 14 : 0,
                                                // ART390 numbers nothing; ART301 and the rest do
                                                .numerada = true},
                                               ler, aleatorio, comparados);
            danos::verificar_brancos<gb_titulo_fields>({.nome = arquivo, .linhas = l}, ler,
                                                       danos::mesmos_numeros_do_titulo, comparados);
        }
        EXPECT_GT(bases, 0) << "no return reaches " << m.classe;
    }
    EXPECT_GT(comparados, 5000);
}

// ---- the codes of the payment returns ----

namespace {

// An ART301 return whose second record the bank refused, with two codes.
linhas retorno_art301_recusado()
{
    linhas l = retorno_art301();
    l[2].replace(300, 25, "RECUSADO       0102      ");
    return l;
}

// An ART390 debit return: two records, the first debited ("00"), the second not ("01").
linhas retorno_art390()
{
    linhas l{linha(350, {{1, "AART390"}, {22, "20260310"}, {32, "01"}})};
    for (int i = 0; i < 2; ++i)
        l.push_back(linha(350, {{1, "D"}, {105, numero(154234 + i, 17)}, {122, numero(101 + i, 9)},
                                {301, "REF" + std::to_string(i)}, {318, i == 0 ? "00" : "01"},
                                {321, "1234"}, {325, "00000012345"}, {336, "20260311"}}));
    l.push_back(linha(350, {{1, "Z"}}));
    return l;
}

// The returns by name: the files of data/, a CNAB 240 one also as written by another bank of
// its layout ("ret033_pagamentos.ret@246"), and the ones built above.
linhas retorno(const std::string& nome)
{
    if (nome == "237 240") return retorno_237_240();
    if (nome == "237 500") return retorno_237_500();
    if (nome == "422") return retorno_422();
    if (nome == "ART301") return retorno_art301_recusado();
    if (nome == "ART390") return retorno_art390();
    const auto arroba = nome.find('@');
    linhas l = linhas_de(runtime::read_file_bytes(dados(nome.substr(0, arroba))));
    if (arroba != std::string::npos)
        for (auto& s : l) s.replace(0, 3, nome.substr(arroba + 1));
    return l;
}

using ler_t = std::function<danos::leitura<gb_titulo_fields>(const std::string&)>;

ler_t leitor_de(const std::string& classe)
{
    const runtime::registered_class* c = runtime::FindClass(classe);
    if (c == nullptr) return {};
    return danos::leitor<gb_titulo_fields>(c->method<gb_op_ler>("LerRetpagto"), &TgbCobranca::Titulos);
}

// A return read by a reader as it is, and with Texto written at Coluna of Linha.
struct antes_e_depois {
    danos::leitura<gb_titulo_fields> antes, depois;
};
antes_e_depois lido_com(const std::string& leitor, const std::string& arquivo, int linha, int coluna,
                        const std::string& texto)
{
    const ler_t ler = leitor_de(leitor);
    if (!ler) return {{"no reader " + leitor, {}}, {}};
    linhas l = retorno(arquivo);
    antes_e_depois r{ler(danos::bytes_de(l)), {}};
    l[static_cast<std::size_t>(linha - 1)].replace(static_cast<std::size_t>(coluna - 1), texto.size(), texto);
    r.depois = ler(danos::bytes_de(l));
    return r;
}

// Original read with each of Danos put at Coluna of Linha, one at a time: each refuses the file
// naming the line and the positions De-Ate.
void danos_recusados(const ler_t& ler, const linhas& original, int linha, int de, int ate, int coluna,
                     const std::vector<std::string>& danos, int& danificados)
{
    const std::string erro = "erro: Linha " + std::to_string(linha) + " do retorno, posições " +
                             std::to_string(de) + "-" + std::to_string(ate) + ": ";
    for (const std::string& dano : danos) {
        linhas d = original;
        d[static_cast<std::size_t>(linha - 1)].replace(static_cast<std::size_t>(coluna - 1), dano.size(), dano);
        const auto r = ler(danos::bytes_de(d));
        EXPECT_EQ(r.erro.substr(0, erro.size()), erro) << "'" << dano << "' read: " << r.erro;
        ++danificados;
    }
}

// Where a reader takes a code: the field it names when it refuses it (line, first and last
// positions) and the code's own columns in it, digits only or letters and digits.
struct codigo_lido {
    const char* leitor;
    const char* arquivo;
    int linha, de, ate;
    int coluna, largura;
    bool letras;
};

const codigo_lido codigos_lidos[] = {
    // occurrences at 231-240 of segments A, J and O, the first and a second one
    {"Tgbpagto001", "pagto001_240.ret", 3, 231, 240, 231, 2, true},
    {"Tgbpagto001", "pagto001_240.ret", 3, 231, 240, 233, 2, true},
    {"Tgbpagto001", "pagto001_240.ret", 9, 231, 240, 231, 2, true},
    {"TgbPagto479", "pagto479_240.ret", 3, 231, 240, 233, 2, true},
    {"TgbPagto479", "pagto479_240.ret", 5, 231, 240, 231, 2, true},
    {"TgbPagto356", "pagto356_240.ret", 3, 231, 240, 231, 2, true},
    {"TgbPagto356", "pagto356_240.ret", 5, 231, 240, 231, 2, true},
    {"TgbPagto399", "pagto399_240.ret", 3, 231, 232, 231, 2, true},
    {"TgbPagto399", "pagto399_240.ret", 6, 231, 232, 231, 2, true},
    {"Tgbpagto033", "ret033_pagamentos.ret", 3, 231, 240, 233, 2, true},
    {"Tgbpagto033", "ret033_pagamentos.ret", 5, 231, 240, 231, 2, true},
    {"Tgbpagto273", "ret273_pagamentos.ret", 3, 231, 240, 231, 2, true},
    {"Tgbpagto246", "ret033_pagamentos.ret@246", 5, 231, 240, 231, 2, true},
    {"TgbPagto237", "237 240", 3, 231, 240, 231, 2, true},
    {"TgbPagto237", "237 240", 5, 231, 240, 231, 2, true},
    {"Tgbpagto341", "ret341_pagamentos.ret", 3, 231, 240, 231, 2, true},
    {"Tgbpagto341", "ret341_pagamentos.ret", 5, 231, 240, 231, 2, true},
    {"Tgbpagto341", "ret341_pagamentos.ret", 7, 231, 240, 233, 2, true},
    {"Tgbpagto756", "ret756_pagamentos.ret", 3, 231, 240, 231, 2, true},
    {"Tgbpagto756", "ret756_pagamentos.ret", 7, 231, 240, 233, 2, true},
    {"Tgbpagto748", "ret756_pagamentos.ret@748", 7, 231, 240, 231, 2, true},
    {"Tgbpagto634", "ret634_pagamentos.ret", 3, 231, 240, 231, 2, true},
    {"Tgbpagto634", "ret634_pagamentos.ret", 5, 231, 240, 235, 2, true},
    {"Tgbpagto104", "ret634_pagamentos.ret@104", 5, 231, 240, 231, 2, true},
    // the 400-position returns: the occurrence at 108-110 and the reasons at 313-354
    {"Tgbpagto001", "pagto001_400.ret", 2, 108, 110, 108, 2, true},
    {"Tgbpagto001", "pagto001_400.ret", 2, 313, 354, 316, 3, true},
    {"TgbPagto479", "pagto001_400.ret", 3, 108, 110, 108, 2, true},
    {"TgbPagto356", "pagto001_400.ret", 2, 313, 354, 313, 3, true},
    {"Tgbpagto341", "ret341_400.ret", 3, 108, 110, 108, 2, true},
    {"Tgbpagto341", "ret341_400.ret", 5, 108, 110, 108, 2, true},
    {"Tgbpagto341", "ret341_400.ret", 3, 313, 354, 313, 3, true},
    {"Tgbpagto422", "422", 2, 109, 110, 109, 2, false},
    {"Tgbpagto422", "422", 3, 109, 110, 109, 2, false},
    // bank 237's 500 positions: the situation and the occurrences
    {"TgbPagto237", "237 500", 2, 277, 278, 277, 2, false},
    {"TgbPagto237", "237 500", 3, 279, 288, 279, 2, true},
    // the tax returns' codes
    {"TgbpagtoDarf", "ART301", 3, 316, 325, 318, 2, false},
    {"TgbpagtoDarf", "ART390", 2, 318, 319, 318, 2, false},
    // inscription kinds: the company's in a header, the payee's in a segment B, the cedente's
    // in a 400-position detail
    {"Tgbpagto001", "pagto001_240.ret", 1, 18, 18, 18, 1, false},
    {"Tgbpagto001", "pagto001_240.ret", 4, 18, 18, 18, 1, false},
    {"Tgbpagto001", "pagto001_400.ret", 3, 2, 3, 2, 2, false},
    {"TgbPagto479", "pagto479_240.ret", 1, 18, 18, 18, 1, false},
    {"TgbPagto356", "pagto356_240.ret", 1, 18, 18, 18, 1, false},
    {"TgbPagto399", "pagto399_240.ret", 1, 18, 18, 18, 1, false},
    {"Tgbpagto033", "ret033_pagamentos.ret", 2, 18, 18, 18, 1, false},
    {"Tgbpagto033", "ret033_pagamentos.ret", 4, 18, 18, 18, 1, false},
    {"Tgbpagto273", "ret273_pagamentos.ret", 2, 18, 18, 18, 1, false},
    {"Tgbpagto246", "ret033_pagamentos.ret@246", 4, 18, 18, 18, 1, false},
    {"TgbPagto237", "237 240", 1, 18, 18, 18, 1, false},
    {"TgbPagto237", "237 500", 1, 10, 10, 10, 1, false},
    {"Tgbpagto341", "ret341_pagamentos.ret", 1, 18, 18, 18, 1, false},
    {"Tgbpagto341", "ret341_400.ret", 3, 2, 3, 2, 2, false},
    {"Tgbpagto756", "ret756_pagamentos.ret", 1, 18, 18, 18, 1, false},
    {"Tgbpagto748", "ret756_pagamentos.ret@748", 1, 18, 18, 18, 1, false},
    {"Tgbpagto634", "ret634_pagamentos.ret", 1, 18, 18, 18, 1, false},
    {"Tgbpagto104", "ret634_pagamentos.ret@104", 4, 18, 18, 18, 1, false},
    {"Tgbpagto422", "422", 2, 2, 3, 2, 2, false},
};

// The code at Coluna of Largura characters damaged each way: a blank, a sign or a byte its
// layout does not allow over each of its characters in turn.
std::vector<std::string> danos_do_codigo(const std::string& codigo, bool letras)
{
    std::vector<std::string> d;
    for (std::size_t k = 0; k < codigo.size(); ++k)
        for (const char c : letras ? std::string(" +-*a") : std::string(" +-A")) {
            std::string x = codigo;
            x[k] = c;
            if (x != codigo) d.push_back(x);
        }
    return d;
}

}  // namespace

// Every payment return reader on its returns: each code it takes (occurrences, situations,
// inscription kinds), with a blank before or after a character, a sign or a byte its layout
// does not allow, refuses the file naming the line and the positions, never reads another
// status (a paid "00" written " 0" read as refused would be paid again).
TEST(DamagedPaymentReturns, ACodeWithABlankASignOrAStrayByteRefusesTheFile)
{
    register_payment_plugins();
    std::set<std::string> cobertos;
    int danificados = 0;
    for (const auto& c : codigos_lidos) {
        SCOPED_TRACE(std::string(c.leitor) + " " + c.arquivo + " line " + std::to_string(c.linha) +
                     " column " + std::to_string(c.coluna));
        const ler_t ler = leitor_de(c.leitor);
        ASSERT_TRUE(ler);
        const linhas original = retorno(c.arquivo);
        const auto lido = ler(danos::bytes_de(original));
        ASSERT_EQ(lido.erro, "");
        ASSERT_FALSE(lido.itens.empty());
        const std::string& l = original[static_cast<std::size_t>(c.linha - 1)];
        const std::string codigo = l.substr(static_cast<std::size_t>(c.coluna - 1), static_cast<std::size_t>(c.largura));
        ASSERT_EQ(codigo.find(' '), std::string::npos) << "'" << codigo << "'";
        danos_recusados(ler, original, c.linha, c.de, c.ate, c.coluna, danos_do_codigo(codigo, c.letras), danificados);
        cobertos.insert(c.leitor);
    }
    for (const auto& m : pagto::membros()) EXPECT_TRUE(cobertos.count(m.classe)) << m.classe << " has no code tested";
    EXPECT_GT(danificados, 400);
}

// A code well formed that the reader's table does not know keeps the status its layout gives any
// other code, and the file is read.
TEST(PaymentReturns, AWellFormedUnknownCodeKeepsTheStatusOfAnyOtherCode)
{
    register_payment_plugins();
    const struct {
        const char* leitor;
        const char* arquivo;
        int linha, coluna;
        const char* codigo;
        int titulo;
        TTipoOcorrencia tipo;
        const char* texto = nullptr;  // OcorrenciaPgto1, where the case names it
    } casos[] = {
        {"Tgbpagto001", "pagto001_240.ret", 3, 231, "QQ", 0, toRetornoRegistroRecusado},
        {"Tgbpagto001", "pagto001_240.ret", 9, 231, "99", 2, toRetornoRegistroRecusado},
        {"Tgbpagto001", "pagto001_400.ret", 3, 108, "QQ ", 1, toRetornoOutrasOcorrencias},
        {"TgbPagto356", "pagto356_240.ret", 3, 231, "QQ", 0, toRemessaRegistrar},
        {"TgbPagto479", "pagto479_240.ret", 5, 231, "Q1", 1, toRemessaRegistrar},
        {"TgbPagto399", "pagto399_240.ret", 6, 231, "QQ", 2, toRetornoRegistroRecusado},
        {"TgbPagto399", "pagto399_240.ret", 3, 231, "99", 0, toRetornoRegistroRecusado},
        {"Tgbpagto033", "ret033_pagamentos.ret", 5, 231, "QQ", 1, toRetornoRegistroRecusado},
        {"Tgbpagto273", "ret273_pagamentos.ret", 3, 231, "Q7", 0, toRetornoRegistroRecusado},
        {"Tgbpagto246", "ret033_pagamentos.ret@246", 5, 231, "HK", 1, toRetornoRegistroRecusado},
        {"TgbPagto237", "237 240", 3, 231, "QQ", 0, toRetornoRegistroRecusado},
        {"TgbPagto237", "237 500", 2, 279, "QQ", 0, toRetornoRegistroConfirmado},
        {"Tgbpagto341", "ret341_pagamentos.ret", 5, 231, "QQ", 1, toRetornoRegistroRecusado},
        {"Tgbpagto341", "ret341_400.ret", 3, 108, "QQQ", 0, toRetornoOutrasOcorrencias},
        {"Tgbpagto756", "ret756_pagamentos.ret", 3, 231, "QQ", 0, toRetornoRegistroRecusado},
        {"Tgbpagto748", "ret756_pagamentos.ret@748", 7, 231, "99", 1, toRetornoRegistroRecusado},
        {"Tgbpagto634", "ret634_pagamentos.ret", 3, 231, "QQ", 0, toRemessaRegistrar,
         "QQ - Outras Ocorrencias nao especificadas"},
        {"Tgbpagto104", "ret634_pagamentos.ret@104", 5, 231, "Q1", 1, toRemessaRegistrar,
         "Q1 - Outras Ocorrencias nao especificadas"},
        {"Tgbpagto422", "422", 2, 109, "99", 0, toRetornoLiquidado, "INSTRUCAO NAO IDENTIFICADA 99"},
        {"TgbpagtoDarf", "ART301", 3, 316, "88", 1, toRemessaRegistrar, "88 - Outras Ocorrencias nao especificadas"},
        {"TgbpagtoDarf", "ART390", 2, 318, "88", 0, toRemessaRegistrar, "88 - Outras Ocorrencias nao especificadas"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.leitor) + " " + c.arquivo + " line " + std::to_string(c.linha));
        const auto [antes, r] = lido_com(c.leitor, c.arquivo, c.linha, c.coluna, c.codigo);
        ASSERT_EQ(antes.erro, "");
        ASSERT_EQ(r.erro, "");
        ASSERT_EQ(r.itens.size(), antes.itens.size());
        const gb_titulo_fields& t = r.itens[static_cast<std::size_t>(c.titulo)];
        EXPECT_EQ(t.TipoOcorrencia, c.tipo);
        if (c.texto) {
            EXPECT_EQ(t.OcorrenciaPgto1, c.texto);
        }
    }
}

// Bank 399: a blank after the first digit of a refused "03" is no code 0: the payment it refused
// never reads as paid.
TEST(PaymentReturns, Bank399ABlankAfterADigitIsNoPaidCode)
{
    register_payment_plugins();
    const ler_t ler = leitor_de("TgbPagto399");
    linhas l = retorno("pagto399_240.ret");
    const auto antes = ler(danos::bytes_de(l));
    ASSERT_EQ(antes.erro, "");
    ASSERT_EQ(antes.itens.size(), 4u);
    EXPECT_EQ(antes.itens[2].TipoOcorrencia, toRetornoRegistroRecusado);
    l[5][231] = ' ';
    const auto r = ler(danos::bytes_de(l));
    EXPECT_EQ(r.erro, "erro: Linha 6 do retorno, posições 231-232: '0 ' is not a valid code");
}

// ---- the marks a payment return reader compares to choose what a line or a payment is ----

namespace {

// Where a reader compares a mark with the values its layout writes (the "A" of bank 341's
// 400-position detail, bank 422's operation letter, the "52" of a segment J-52, the kind of a
// segment B at 15-16): the field it names when it refuses one (line, first and last positions)
// and the byte damaged in it; Branco where a blank there is damage (the layout writes a value),
// Minuscula where a lower-case letter is (its values are capitals or digits). Every mark is
// damaged with the stray bytes too, and with Outros. A reader whose Arquivo is null compares no
// mark of its own: its record kinds and segment letters are the structure check's, which
// EveryReaderGivesTheOriginalTitlesOrRefuses damages.
struct marca_lida {
    const char* leitor;
    const char* arquivo;
    int linha = 0, de = 0, ate = 0, coluna = 0;
    bool branco = false, minuscula = false;
    const char* outros = "";
};

const marca_lida marcas_lidas[] = {
    // the "A" at 14 of bank 341's 400-position detail: another line the bank sends may hold a
    // blank, a capital or a digit there, which is passed over
    {"Tgbpagto341", "ret341_400.ret", 3, 14, 14, 14, false, true},
    {"Tgbpagto341", "ret341_400.ret", 5, 14, 14, 14, false, true},
    // bank 422's operation letter at 108: a capital or the table's "k", never a digit
    {"Tgbpagto422", "422", 2, 108, 108, 108, true, true, "1"},
    {"Tgbpagto422", "422", 3, 108, 108, 108, true, true, "1"},
    // the "52" that tells a segment J-52 from a segment J, whose bar code begins there
    {"Tgbpagto001", "pagto001_240.ret", 10, 18, 19, 18, true, true},
    {"Tgbpagto001", "pagto001_240.ret", 10, 18, 19, 19, true, true, "A"},
    {"Tgbpagto033", "ret033_pagamentos.ret", 6, 18, 19, 18, true, true},
    {"Tgbpagto273", "ret033_pagamentos.ret@273", 6, 18, 19, 19, true, true},
    {"Tgbpagto246", "ret033_pagamentos.ret@246", 6, 18, 19, 18, true, true},
    {"TgbPagto237", "237 240", 6, 18, 19, 19, true, true},
    {"Tgbpagto341", "ret341_pagamentos.ret", 6, 18, 19, 18, true, true},
    {"Tgbpagto756", "ret756_pagamentos.ret", 4, 18, 19, 19, true, true},
    {"Tgbpagto748", "ret756_pagamentos.ret@748", 4, 18, 19, 18, true, true, "A"},
    // bank 033's segment B: blanks at 15-16, or the kind of a PIX B, whose amounts are not read
    {"Tgbpagto033", "ret033_pagamentos.ret", 4, 15, 16, 15, false, true, "1"},
    // letters of segments and kinds of records only
    {"Tgbpagto634", nullptr},
    {"Tgbpagto104", nullptr},
    {"TgbPagto479", nullptr},  // reads a J-52 as a J
    {"TgbPagto356", nullptr},
    {"TgbPagto399", nullptr},
    // ART301's acceptance is read whatever its case, and any other text reads the codes at
    // 316-325, blank in an accepted record, which give the acceptance's text again
    {"TgbpagtoDarf", nullptr},
};

}  // namespace

// Every payment return reader on its returns: each mark it compares to choose what a line or a
// payment is, damaged with a blank where the layout writes a value, a lower-case letter where
// its values are capitals and a stray byte, refuses the file naming the line and the positions,
// never passes a payment over or reads it as another kind.
TEST(DamagedPaymentReturns, AMarkWithABlankALowerCaseLetterOrAStrayByteRefusesTheFile)
{
    register_payment_plugins();
    std::set<std::string> cobertos;
    int danificados = 0;
    for (const auto& m : marcas_lidas) {
        cobertos.insert(m.leitor);
        if (!m.arquivo) continue;
        SCOPED_TRACE(std::string(m.leitor) + " " + m.arquivo + " line " + std::to_string(m.linha) +
                     " column " + std::to_string(m.coluna));
        const ler_t ler = leitor_de(m.leitor);
        ASSERT_TRUE(ler);
        const linhas original = retorno(m.arquivo);
        const auto lido = ler(danos::bytes_de(original));
        ASSERT_EQ(lido.erro, "");
        ASSERT_FALSE(lido.itens.empty());
        const char era = original[static_cast<std::size_t>(m.linha - 1)][static_cast<std::size_t>(m.coluna - 1)];
        std::vector<std::string> danos{"\xFF", "+", "*"};
        for (const char* o = m.outros; *o; ++o) danos.emplace_back(1, *o);
        if (m.branco) danos.emplace_back(" ");
        if (m.minuscula) danos.emplace_back(1, era >= 'A' && era <= 'Z' ? static_cast<char>(era - 'A' + 'a') : 'a');
        for (const auto& d : danos) ASSERT_NE(d[0], era);
        danos_recusados(ler, original, m.linha, m.de, m.ate, m.coluna, danos, danificados);
    }
    for (const auto& m : pagto::membros()) EXPECT_TRUE(cobertos.count(m.classe)) << m.classe << " has no row";
    EXPECT_GT(danificados, 60);
}

// A mark well formed that is none of the values the reader knows reads as its layout reads any
// other value, and the file is read as before.
TEST(PaymentReturns, AWellFormedOtherMarkReadsAsAnyOtherValue)
{
    register_payment_plugins();
    const struct {
        const char* leitor;
        const char* arquivo;
        int linha, coluna;
        const char* marca;
        std::function<void(const std::vector<gb_titulo_fields>& antes, const std::vector<gb_titulo_fields>& lidos)> conferir;
    } casos[] = {
        // bank 341's other lines are passed over: the second payment alone is read
        {"Tgbpagto341", "ret341_400.ret", 3, 14, " ",
         [](const auto& antes, const auto& lidos) {
             ASSERT_EQ(lidos.size(), 1u);
             EXPECT_TRUE(lidos[0] == antes[1]);
         }},
        {"Tgbpagto341", "ret341_400.ret", 3, 14, "Q", [](const auto&, const auto& lidos) { EXPECT_EQ(lidos.size(), 1u); }},
        {"Tgbpagto341", "ret341_400.ret", 5, 14, "7", [](const auto&, const auto& lidos) { EXPECT_EQ(lidos.size(), 1u); }},
        // bank 237's 500 positions: a record of another digit kind is passed over, the other
        // payments read as before
        {"TgbPagto237", "237 500", 3, 1, "5",
         [](const auto& antes, const auto& lidos) {
             ASSERT_EQ(lidos.size(), 2u);
             EXPECT_TRUE(lidos[0] == antes[0]);
             EXPECT_TRUE(lidos[1] == antes[2]);
         }},
        {"TgbPagto237", "237 500", 2, 1, "0",
         [](const auto& antes, const auto& lidos) {
             ASSERT_EQ(lidos.size(), 2u);
             EXPECT_TRUE(lidos[0] == antes[1]);
             EXPECT_TRUE(lidos[1] == antes[2]);
         }},
        // bank 422: "k" is an entry; any other capital sets only the detail's fields
        {"Tgbpagto422", "422", 2, 108, "k",
         [](const auto&, const auto& lidos) {
             ASSERT_EQ(lidos.size(), 2u);
             EXPECT_EQ(lidos[0].TipoOcorrencia, toRetornoEntradaTitulo);
         }},
        {"Tgbpagto422", "422", 2, 108, "Q",
         [](const auto& antes, const auto& lidos) {
             ASSERT_EQ(lidos.size(), 2u);
             EXPECT_EQ(lidos[0].TipoOcorrencia, gb_titulo_fields{}.TipoOcorrencia);
             EXPECT_EQ(lidos[0].Valorpagamento, Currency());
             EXPECT_EQ(lidos[0].ValorDocumento, antes[0].ValorDocumento);
             EXPECT_TRUE(lidos[1] == antes[1]);
         }},
        // bank 033: a PIX segment B leaves its amounts unread
        {"Tgbpagto033", "ret033_pagamentos.ret", 4, 15, "01",
         [](const auto& antes, const auto& lidos) {
             ASSERT_EQ(lidos.size(), antes.size());
             EXPECT_EQ(antes[0].ValorAbatimento, Currency::from_cents(100));
             EXPECT_EQ(lidos[0].ValorAbatimento, Currency());
             EXPECT_EQ(lidos[0].SeuNumero, antes[0].SeuNumero);
             EXPECT_TRUE(lidos[1] == antes[1]);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.leitor) + " " + c.arquivo + " line " + std::to_string(c.linha) + " '" + c.marca + "'");
        const auto [antes, r] = lido_com(c.leitor, c.arquivo, c.linha, c.coluna, c.marca);
        ASSERT_EQ(antes.erro, "");
        ASSERT_EQ(r.erro, "");
        c.conferir(antes.itens, r.itens);
    }
}

// The layout toolkit: the one writer, the one reader, the segment loop, the reason splitter, every
// declared layout, and every registered return reader under damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_plugins.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/mensagem.h"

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

using test_support::mensagem;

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

std::string linha(int tamanho, std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l(tamanho, ' ');
    for (const auto& [pos, texto] : partes)
        if (pos <= tamanho) l.replace(pos - 1, texto.size(), texto.substr(0, tamanho - pos + 1));
    return l;
}

std::string header_240(const std::string& banco)
{
    return linha(240, {{1, banco}, {8, "0"}, {143, "2"}});
}

std::string segmento(char letra, std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l = linha(240, partes);
    l[13] = letra;
    return l;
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
    TStringList linhas;
    linhas.Add(header_240("901"));
    linhas.Add(linha(240, {{1, "901"}}));
    linhas.Add(segmento('T', {{16, "06"}, {38, "NN1"}, {82, "000000000012345"},
                              {149, "  PAGADOR UM  "}, {214, "0108"}}));
    linhas.Add(segmento('U', {{78, "000000000012000"}, {138, "15032026"}}));
    linhas.Add(segmento('Y', {}));
    linhas.Add(segmento('Q', {}));  // a segment the reader does not know
    linhas.Add(segmento('T', {{16, "02"}, {38, "NN2"}, {82, "000000000000100"}}));
    linhas.Add(segmento('U', {{78, "000000000000000"}, {138, "16032026"}}));
    linhas.Add(linha(240, {{1, "901"}}));
    linhas.Add(linha(240, {{1, "901"}}));

    TgbCobranca run;
    run.NomeArquivo = pasta / "retorno.ret";
    linhas.SaveToFile(run.NomeArquivo);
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
            l.push_back(linha(240, {{1, banco}, {9, "T01"}, {184, "00000001"}, {192, "01012026"}}));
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

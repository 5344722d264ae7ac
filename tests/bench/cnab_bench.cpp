// How fast bank 001's files go both ways through the host: GerarRemessa (plug-in and saving) and
// LerRetorno (loading and plug-in), for files of N titles, in MB/s of file and microseconds per
// title, the best of three runs (the machine is shared: the best run is the one least
// disturbed). A CNAB 240 remittance holds one batch, so at most 49,999 titles of two segments;
// its figures stop there.
//   cnab_bench [N ...]      (default: 10000 100000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace {

using relogio = std::chrono::steady_clock;

void titulo(TgbTitulo& t, int n)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("001");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    t.NossoNumero = std::to_string(12345600000LL + n);
    t.Carteira = "17";
    t.SeuNumero = "NF " + std::to_string(n);
    t.NumeroDocumento = std::to_string(n);
    t.DataProcessamento = t.DataDocumento = EncodeDate(2026, 3, 9);
    t.DataVencimento = EncodeDate(2026, 4, 10) + n % 30;
    t.DataProtesto = t.DataVencimento + 10;
    t.ValorDocumento = Currency::from_cents(10000 + n);
    t.ValorMoraJuros = Currency::from_cents(75);
    t.DataMoraJuros = t.DataVencimento + 1;
    t.EspecieDocumento = edDuplicataMercantil;
    auto& s = t.Sacado;
    s.TipoInscricao = tiPessoaFisica;
    s.NumeroCPFCGC = "12345678909";
    s.Nome = "José da Silva " + std::to_string(n);
    s.Endereco.Rua = "Rua das Flores";
    s.Endereco.Numero = "100";
    s.Endereco.Bairro = "Centro";
    s.Endereco.SetCEP("01310100");
    s.Endereco.Cidade = "São Paulo";
    s.Endereco.SetEstado("SP");
}

std::string linha(int tamanho, std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l(static_cast<std::size_t>(tamanho), ' ');
    for (const auto& [pos, texto] : partes) l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
}

std::string numero(long n, int largura)
{
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(largura) - s.size(), '0') + s;
}

// A bank 001 CNAB 240 return of N titles, in batches of 40,000 groups T and U.
std::string retorno_240(int n)
{
    std::string f;
    f.reserve(static_cast<std::size_t>(n) * 2 * 242 + 2000);
    auto add = [&](const std::string& l) { f += l; f += "\r\n"; };
    add(linha(240, {{1, "00100000"}, {18, "212345678000195"}, {73, "COMERCIO ACAO LTDA"}, {143, "2"}}));
    int lotes = 0;
    long linhas = 1;
    for (int i = 0; i < n;) {
        ++lotes;
        add(linha(240, {{1, "001" + numero(lotes, 4) + "1T01"}, {184, "00000027"}, {192, "10032026"}}));
        int seq = 0;
        const int fim = std::min(n, i + 40000);
        for (; i < fim; ++i) {
            add(linha(240, {{1, "001" + numero(lotes, 4) + "3" + numero(++seq, 5) + "T 06"},
                            {38, std::to_string(12345600000LL + i)}, {82, numero(10000 + i, 15)},
                            {106, "NF " + std::to_string(i)}, {133, "1000012345678909"},
                            {149, "JOSE DA SILVA " + std::to_string(i)}, {199, numero(250, 15)},
                            {214, "03"}}));
            add(linha(240, {{1, "001" + numero(lotes, 4) + "3" + numero(++seq, 5) + "U 06"},
                            {18, numero(75, 15) + std::string(60, '0')},
                            {78, numero(10075 + i, 15) + std::string(45, '0')},
                            {138, "1104202612042026"}}));
        }
        add(linha(240, {{1, "001" + numero(lotes, 4) + "5"}, {18, numero(seq + 2, 6)}}));
        linhas += seq + 2;
    }
    add(linha(240, {{1, "00199999"}, {18, numero(lotes, 6) + numero(linhas + 1, 6)}}));
    return f;
}

// A bank 001 CNAB 400 return of N type-1 details.
std::string retorno_400(int n)
{
    std::string f;
    f.reserve(static_cast<std::size_t>(n) * 402 + 1000);
    auto add = [&](const std::string& l) { f += l; f += "\r\n"; };
    add(linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "COMERCIO ACAO LTDA"}, {77, "001"},
                    {95, "0903260000027"}, {395, "000001"}}));
    for (int i = 0; i < n; ++i)
        add(linha(400, {{1, "10212345678000195123450006789010"},
                        {38, "NF " + std::to_string(i)}, {63, std::to_string(12345600000LL + i)},
                        {107, "1706100326" + numero(i, 10)}, {153, numero(10000 + i, 13)},
                        {182, std::string(111, '0')}, {306, numero(10000 + i, 13) + "1"},
                        {347, "JOSE DA SILVA " + std::to_string(i)}, {395, numero(i + 2, 6)}}));
    add(linha(400, {{1, "9"}, {395, numero(n + 2, 6)}}));
    return f;
}

struct medida {
    double segundos;
    std::uintmax_t bytes;
};

template <class F>
medida medir(const fs::path& arquivo, F&& f)
{
    double melhor = 1e9;
    for (int vez = 0; vez < 3; ++vez) {
        const auto t0 = relogio::now();
        [[maybe_unused]] auto resto = f();  // what the run made is freed outside the time
        melhor = std::min(melhor, std::chrono::duration<double>(relogio::now() - t0).count());
    }
    return {melhor, fs::file_size(arquivo)};
}

void mostrar(const char* nome, int n, const medida& m)
{
    std::printf("%-26s %8d titles %8.1f MB %8.3f s %8.1f MB/s %7.2f us/title\n", nome, n,
                static_cast<double>(m.bytes) / 1e6, m.segundos,
                static_cast<double>(m.bytes) / 1e6 / m.segundos, m.segundos * 1e6 / n);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> tamanhos;
    for (int i = 1; i < argc; ++i) tamanhos.push_back(std::atoi(argv[i]));
    if (tamanhos.empty()) tamanhos = {10000, 100000};
    register_collection_plugins();
    const fs::path pasta = fs::temp_directory_path() / ("cnab_bench_" + std::to_string(::getpid()));
    fs::create_directories(pasta);

    for (const int n : tamanhos) {
        for (const TLayoutArquivo layout : {laCNAB240, laCNAB400}) {
            if (layout == laCNAB240 && n > 49999) continue;
            TgbCobranca run;
            run.LayoutArquivo = layout;
            run.NumeroArquivo = 27;
            run.DataArquivo = EncodeDate(2026, 3, 9);
            run.NomeArquivo = (pasta / "remessa.rem").string();
            for (int i = 0; i < n; ++i) {
                TgbTitulo t;
                titulo(t, i);
                run.Titulos.Add(t);
            }
            mostrar(layout == laCNAB240 ? "CNAB 240 remittance" : "CNAB 400 remittance", n,
                    medir(run.NomeArquivo, [&] { return run.GerarRemessa(); }));
        }
        for (const bool cnab240 : {true, false}) {
            const std::string nome = (pasta / "retorno.ret").string();
            runtime::write_file_bytes(nome, cnab240 ? retorno_240(n) : retorno_400(n));
            int lidos = 0;
            const medida m = medir(nome, [&] {
                auto run = std::make_unique<TgbCobranca>();
                run->NomeArquivo = nome;
                run->LerRetorno();
                lidos = run->Titulos.Count();
                return run;
            });
            if (lidos != n) {
                std::fprintf(stderr, "read %d titles of %d\n", lidos, n);
                return 1;
            }
            mostrar(cnab240 ? "CNAB 240 return" : "CNAB 400 return", n, m);
        }
    }
    fs::remove_all(pasta);
}

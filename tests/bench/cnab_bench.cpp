// How fast the bank files go both ways through the host, against a bare C++ loop that formats
// (or reads) and writes the same number of lines of the same width in the same run: collection
// remittances and returns of CNAB 240 and 400 for banks 001, 033, 104, 237, 341, 756 and 999, the
// payment remittance and return of banks 001 and 341, and bank 341's cheque custody. Each case
// runs once cold, then five more times; the table gives the cold run and the median of the five,
// in MB/s of file and titles per second, and the ratio of the host's time to the bare loop's.
// Build it in Release without sanitizers to measure. A CNAB 240 remittance (collection, payment)
// numbers its records in one batch of at most 99,999: beyond 49,999 titles of two segments the
// plug-in refuses the file, and the table says so (run it with 49999 to measure those). Writers
// include the atomic save (fsync and rename); the bare loop writes without syncing.
//   cnab_bench [N ...]      (default: 10000 100000)
//   CNAB_BENCH_ONLY="341 CNAB 400" cnab_bench    only the cases whose name holds the text
//
// A reader's instructions repeat from run to run where its time does not; the custody return's,
// over its six readings of 10,000 cheques ("Collected"):
//   CNAB_BENCH_ONLY="341 custody CNAB 240 return" valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='TgbCobranca::LerRetCheques*' cnab_bench 10000
//
// The returns are the test files of each bank (tests/*/data) grown to N titles: the detail
// lines repeated and renumbered, the batches and trailers counted again.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/cheques/custody_cheques.h"

namespace fs = std::filesystem;

namespace {

using relogio = std::chrono::steady_clock;

// ---- the titles of the remittances ----

void cedente(TgbCedente& c, const std::string& banco)
{
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.DigitoCodigoCedente = "7";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    c.Endereco.Rua = "Av. Paulista";
    c.Endereco.Numero = "1000";
    c.Endereco.Cidade = "São Paulo";
    c.Endereco.SetCEP("01310100");
    c.Endereco.SetEstado("SP");
}

void titulo(TgbTitulo& t, const std::string& banco, int n)
{
    cedente(t.Cedente, banco);
    t.NossoNumero = std::to_string(1000000 + n % 8000000);
    t.Carteira = banco == "237" ? "09" : banco == "341" ? "109" : banco == "756" ? "1" : "17";
    t.VariacaoCarteira = "1";
    t.SeuNumero = "NF " + std::to_string(n);
    t.NumeroDocumento = std::to_string(n);
    t.DataProcessamento = t.DataDocumento = EncodeDate(2026, 3, 9);
    t.DataVencimento = EncodeDate(2026, 4, 10) + n % 30;
    t.DataProtesto = t.DataVencimento + 10;
    t.ValorDocumento = Currency::from_cents(10000 + n);
    t.ValorMoraJuros = Currency::from_cents(75);
    t.DataMoraJuros = t.DataVencimento + 1;
    t.EspecieDocumento = edDuplicataMercantil;
    t.TipoCobrancaRemessa = tcrCobrancaSimples;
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

// A credit to an account of another bank.
void pagamento(TgbTitulo& t, const std::string& banco, int n)
{
    cedente(t.Cedente, banco);
    t.Cedente.TipoInscricao = tiOutro;
    t.TipoServico = tspagamentofornecedor;
    t.FormaLancamento = flcreditocontacorrente;
    t.ComplTipoServico = cspagtofornecedores;
    auto& s = t.Sacado;
    s.TipoInscricao = tiPessoaJuridica;
    s.NumeroCPFCGC = "11222333000181";
    s.Nome = "Fornecedor " + std::to_string(n);
    s.Endereco.Rua = "Av Rio Branco";
    s.Endereco.Numero = "1";
    s.Endereco.Bairro = "Centro";
    s.Endereco.SetCEP("20040002");
    s.Endereco.Cidade = "Rio de Janeiro";
    s.Endereco.SetEstado("RJ");
    s.ContaBancaria.Banco.SetCodigo(banco);
    s.ContaBancaria.CodigoAgencia = "0456";
    s.ContaBancaria.DigitoAgencia = "7";
    s.ContaBancaria.NumeroConta = "1234567";
    s.ContaBancaria.DigitoConta = "8";
    t.SeuNumero = "PG " + std::to_string(n);
    t.NossoNumero = std::to_string(n);
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = t.Valorpagamento = Currency::from_cents(1000 + n);
}

void cheque(TgbCheque& c, int n)
{
    custody_test::cheque_um(c);
    c.ValorCheque = Currency::from_cents(10000 + n);
    c.SeuNumero = "CH " + std::to_string(n);
}

// ---- the returns: a test file grown to N titles ----

std::vector<std::string> linhas_de(const std::string& bytes)
{
    std::vector<std::string> l;
    std::size_t p = 0;
    while (p < bytes.size()) {
        std::size_t fim = bytes.find_first_of("\r\n", p);
        if (fim == std::string::npos) fim = bytes.size();
        l.push_back(bytes.substr(p, fim - p));
        p = fim;
        if (p < bytes.size() && bytes[p] == '\r') ++p;
        if (p < bytes.size() && bytes[p] == '\n') ++p;
    }
    return l;
}

void numero_em(std::string& l, int from, int width, long n)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*ld", width, n);
    l.replace(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(width), buf);
}

// A CNAB 400 file: header, the detail lines repeated (a title begins at each "1" line) and
// numbered in 395-400, the trailer.
std::string crescer_400(const std::string& modelo, int n, int& titulos)
{
    const auto l = linhas_de(modelo);
    std::vector<std::string> bloco(l.begin() + 1, l.end() - 1);
    int por_bloco = 0;
    for (const auto& d : bloco) por_bloco += d[0] == '1';
    std::string f;
    f.reserve(static_cast<std::size_t>(n) * 402 * bloco.size() / static_cast<std::size_t>(por_bloco) + 4000);
    long seq = 0;
    auto add = [&](std::string linha) {
        numero_em(linha, 395, 6, ++seq);
        f += linha;
        f += "\r\n";
    };
    add(l.front());
    titulos = 0;
    while (titulos < n) {
        for (const auto& d : bloco) add(d);
        titulos += por_bloco;
    }
    add(l.back());
    return f;
}

// A CNAB 240 file: the first batch's segments repeated (a title begins at each line of the
// first segment's letter) in batches of at most 99,000 records, numbered and counted again.
std::string crescer_240(const std::string& modelo, int n, int& titulos)
{
    const auto l = linhas_de(modelo);
    std::string header_lote, trailer_lote;
    std::vector<std::string> bloco;
    for (const auto& d : l) {
        const char tipo = d[7];
        if (tipo == '1' && header_lote.empty()) header_lote = d;
        else if (tipo == '3' && trailer_lote.empty()) bloco.push_back(d);
        else if (tipo == '5' && trailer_lote.empty()) trailer_lote = d;
    }
    int por_bloco = 0;
    for (const auto& d : bloco) por_bloco += d[13] == bloco.front()[13];
    std::string f;
    f.reserve(static_cast<std::size_t>(n) * 242 * bloco.size() / static_cast<std::size_t>(por_bloco) + 4000);
    auto add = [&](const std::string& linha) {
        f += linha;
        f += "\r\n";
    };
    add(l.front());
    long registros = 1;
    int lotes = 0;
    titulos = 0;
    while (titulos < n) {
        ++lotes;
        std::string h = header_lote;
        numero_em(h, 4, 4, lotes);
        add(h);
        long seq = 0;
        while (titulos < n && seq + static_cast<long>(bloco.size()) <= 99000) {
            for (std::string d : bloco) {
                numero_em(d, 4, 4, lotes);
                numero_em(d, 9, 5, ++seq);
                add(d);
            }
            titulos += por_bloco;
        }
        std::string t = trailer_lote;
        numero_em(t, 4, 4, lotes);
        numero_em(t, 18, 6, seq + 2);
        add(t);
        registros += seq + 2;
    }
    std::string t = l.back();
    numero_em(t, 18, 6, lotes);
    numero_em(t, 24, 6, registros + 1);
    add(t);
    return f;
}

// ---- the bare loops ----
//
// What a plain C++ program does with the same lines, a field every 12 positions as the records
// have about that many: writing, each field formatted with to_chars (numbers, zeros on the
// left) or copied in upper case and padded (every fourth, a text) into one buffer, written at
// once; reading, the file read at once, split at its line ends, each field cut (numbers with
// from_chars, texts trimmed into strings) into one item per line.

constexpr int largura_campo = 12;

void escrever_nu(const fs::path& arquivo, int linhas, int largura)
{
    std::string f;
    f.reserve(static_cast<std::size_t>(linhas) * static_cast<std::size_t>(largura + 2));
    const int campos = largura / largura_campo;
    char linha[512];
    for (int i = 0; i < linhas; ++i) {
        std::memset(linha, ' ', static_cast<std::size_t>(largura));
        for (int k = 0; k < campos; ++k) {
            char* at = linha + k * largura_campo;
            if (k % 4 == 3) {
                const std::string nome = "Jose da Silva " + std::to_string(i);
                for (std::size_t c = 0; c < nome.size() && c < largura_campo; ++c)
                    at[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(nome[c])));
            } else {
                char buf[32];
                const auto r = std::to_chars(buf, buf + sizeof buf, 1000L * i + k);
                const auto len = static_cast<std::size_t>(r.ptr - buf);
                std::memset(at, '0', largura_campo - len);
                std::memcpy(at + largura_campo - len, buf, len);
            }
        }
        f.append(linha, static_cast<std::size_t>(largura));
        f += "\r\n";
    }
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    out.write(f.data(), static_cast<std::streamsize>(f.size()));
}

struct lido {
    long soma = 0;
    std::vector<std::string> textos;
};

std::vector<lido> ler_nu(const fs::path& arquivo)
{
    std::ifstream in(arquivo, std::ios::binary);
    std::string f(fs::file_size(arquivo), '\0');
    in.read(f.data(), static_cast<std::streamsize>(f.size()));
    std::vector<lido> v;
    const char* p = f.data();
    const char* const fim = p + f.size();
    while (p < fim) {
        const char* q = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(fim - p)));
        if (!q) q = fim;
        std::size_t tamanho = static_cast<std::size_t>(q - p);
        if (tamanho > 0 && p[tamanho - 1] == '\r') --tamanho;
        lido l;
        const int campos = static_cast<int>(tamanho) / largura_campo;
        for (int k = 0; k < campos; ++k) {
            const char* at = p + k * largura_campo;
            if (k % 4 == 3) {
                std::string_view t(at, largura_campo);
                while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
                while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
                l.textos.emplace_back(t);
            } else {
                long n = 0;
                std::from_chars(at, at + largura_campo, n);
                l.soma += n;
            }
        }
        v.push_back(std::move(l));
        p = q + 1;
    }
    return v;
}

// ---- timing ----

struct tempos {
    double frio = 0;     // the first run
    double mediana = 0;  // of the runs after it
};

constexpr int vezes = 5;

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct caso {
    std::string nome;
    int titulos = 0;
    fs::path arquivo;
    std::function<void()> host;  // what is measured
    std::function<void()> nu;    // the bare loop
};

struct resultado {
    tempos host, nu;
    std::uintmax_t bytes = 0;
};

resultado medir(const caso& c)
{
    std::vector<double> h, n;
    resultado r;
    for (int vez = 0; vez <= vezes; ++vez) {
        // Alternated, so that both see the same state of the machine.
        auto t0 = relogio::now();
        c.host();
        const double th = std::chrono::duration<double>(relogio::now() - t0).count();
        r.bytes = fs::file_size(c.arquivo);
        t0 = relogio::now();
        c.nu();
        const double tn = std::chrono::duration<double>(relogio::now() - t0).count();
        if (vez == 0) {
            r.host.frio = th;
            r.nu.frio = tn;
        } else {
            h.push_back(th);
            n.push_back(tn);
        }
    }
    r.host.mediana = mediana(h);
    r.nu.mediana = mediana(n);
    return r;
}

void cabecalho()
{
    std::printf("%-30s %7s %6s | %8s %8s %9s | %8s %8s | %6s %6s\n", "file", "titles", "MB",
                "MB/s", "cold", "titles/s", "bare", "bare", "ratio", "cold");
    std::printf("%-30s %7s %6s | %8s %8s %9s | %8s %8s | %6s %6s\n", "", "", "", "median", "MB/s",
                "median", "MB/s", "cold", "median", "ratio");
}

void mostrar(const caso& c, const resultado& r)
{
    const double mb = static_cast<double>(r.bytes) / 1e6;
    std::printf("%-30s %7d %6.1f | %8.1f %8.1f %9.0f | %8.1f %8.1f | %6.2f %6.2f\n", c.nome.c_str(),
                c.titulos, mb, mb / r.host.mediana, mb / r.host.frio, c.titulos / r.host.mediana,
                mb / r.nu.mediana, mb / r.nu.frio, r.host.mediana / r.nu.mediana,
                r.host.frio / r.nu.frio);
    std::fflush(stdout);
}

std::string dados(const std::string& caminho)
{
    return runtime::read_file_bytes(fs::path(VARNEL_SOURCE_DIR) / caminho);
}

// Bank 341's custody return with the details its damage rows hold mended (a blank devolution
// agency, a movement and an entry form), which the reader refuses as they stand.
std::string custodia_341()
{
    std::string b = dados("tests/cheques/data/cust341.ret");
    std::vector<std::size_t> inicio{0};
    for (std::size_t p = b.find("\r\n"); p != std::string::npos; p = b.find("\r\n", p + 2))
        inicio.push_back(p + 2);
    b.replace(inicio.at(4) + 143, 5, "     ");
    b.replace(inicio.at(5) + 15, 5, "10991");
    b.replace(inicio.at(5) + 54, 1, "1");
    return b;
}

int linhas_do_arquivo(const fs::path& f, int& largura)
{
    const auto l = linhas_de(runtime::read_file_bytes(f));
    largura = l.empty() ? 0 : static_cast<int>(l.front().size());
    return static_cast<int>(l.size());
}

// Runs one case; a case the plug-in refuses is reported and passed over. CNAB_BENCH_ONLY, when
// set, runs only the cases whose name holds it.
void rodar(caso c)
{
    if (const char* so = std::getenv("CNAB_BENCH_ONLY"); so && c.nome.find(so) == std::string::npos)
        return;
    try {
        // The bare loop writes as many lines of the same width as the host's file has.
        c.host();
        int largura = 0;
        const int linhas = linhas_do_arquivo(c.arquivo, largura);
        const fs::path nu = c.arquivo.string() + ".nu";
        if (!c.nu) {
            c.nu = [=] { escrever_nu(nu, linhas, largura); };
        }
        mostrar(c, medir(c));
    } catch (const std::exception& e) {
        std::printf("%-30s %7d   refused: %s\n", c.nome.c_str(), c.titulos, e.what());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> tamanhos;
    for (int i = 1; i < argc; ++i) tamanhos.push_back(std::atoi(argv[i]));
    if (tamanhos.empty()) tamanhos = {10000, 100000};
    register_collection_plugins();
    register_payment_plugins();
    register_custody_plugins();
    const fs::path pasta = fs::temp_directory_path() / ("cnab_bench_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    cabecalho();

    const char* const bancos[] = {"001", "033", "104", "237", "341", "756", "999"};
    for (const int n : tamanhos) {
        // Remittances.
        for (const TLayoutArquivo layout : {laCNAB240, laCNAB400}) {
            for (const std::string banco : bancos) {
                if (layout == laCNAB240 && (banco == "237" || banco == "341" || banco == "999")) continue;
                auto run = std::make_shared<TgbCobranca>();
                run->LayoutArquivo = layout;
                run->NumeroArquivo = 27;
                run->DataArquivo = EncodeDate(2026, 3, 9);
                run->NomeArquivo = (pasta / "remessa.rem").string();
                for (int i = 0; i < n; ++i) {
                    TgbTitulo t;
                    titulo(t, banco, i);
                    run->Titulos.Add(t);
                }
                rodar({banco + (layout == laCNAB240 ? " CNAB 240 remittance" : " CNAB 400 remittance"),
                       n, run->NomeArquivo, [run] { run->GerarRemessa(); }, {}});
            }
        }
        // Returns.
        const fs::path ret = pasta / "retorno.ret";
        auto leitura = [&](const std::string& nome, const std::string& modelo, bool cnab240,
                           std::function<int(const std::string&)> ler) {
            if (const char* so = std::getenv("CNAB_BENCH_ONLY"); so && nome.find(so) == std::string::npos)
                return;
            int titulos = 0, lidos = 0;
            try {
                runtime::write_file_bytes(ret, cnab240 ? crescer_240(modelo, n, titulos)
                                                       : crescer_400(modelo, n, titulos));
                // A reader may make a title of each segment: the first run's count is the file's.
                lidos = ler(ret.string());
            } catch (const std::exception& e) {
                std::printf("%-30s %7d   refused: %s\n", nome.c_str(), n, e.what());
                return;
            }
            if (lidos < titulos) {
                std::printf("%-30s %7d   read only %d titles\n", nome.c_str(), titulos, lidos);
                return;
            }
            rodar({nome, lidos, ret,
                   [=] {
                       if (ler(ret.string()) != lidos) throw std::runtime_error("another count of titles");
                   },
                   [=] { ler_nu(ret); }});
        };
        auto cobranca = [](const std::string& f) {
            auto run = std::make_unique<TgbCobranca>();
            run->NomeArquivo = f;
            run->LerRetorno();
            return run->Titulos.Count();
        };
        for (const std::string banco : {"001", "033", "104", "756"})
            leitura(banco + " CNAB 240 return", dados("tests/collection/data/cob" + banco + "_240.ret"), true,
                    cobranca);
        for (const std::string banco : bancos)
            leitura(banco + " CNAB 400 return", dados("tests/collection/data/cob" + banco + "_400.ret"), false,
                    cobranca);

        // Payments.
        for (const std::string banco : {"001", "341"}) {
            auto run = std::make_shared<TgbCobranca>();
            run->LayoutArquivo = laCNAB240;
            run->NumeroArquivo = 27;
            run->DataArquivo = EncodeDate(2026, 3, 9);
            run->NomeArquivo = (pasta / "pagamento.rem").string();
            for (int i = 0; i < n; ++i) {
                TgbTitulo t;
                pagamento(t, banco, i);
                run->Titulos.Add(t);
            }
            rodar({banco + " payment CNAB 240", n, run->NomeArquivo, [run] { run->GerarPagamento(); }, {}});
        }
        auto pagamentos = [](const std::string& f) {
            auto run = std::make_unique<TgbCobranca>();
            run->NomeArquivo = f;
            run->LerRetPgto();
            return run->Titulos.Count();
        };
        leitura("001 payment CNAB 240 return", dados("tests/payments/data/pagto001_240.ret"), true, pagamentos);
        leitura("341 payment CNAB 240 return", dados("tests/payments/data/ret341_pagamentos.ret"), true, pagamentos);

        // Cheque custody.
        {
            auto run = std::make_shared<TgbCobranca>();
            run->LayoutArquivo = laCNAB240;
            run->NumeroArquivo = 27;
            run->DataArquivo = EncodeDate(2026, 3, 9);
            run->NomeArquivo = (pasta / "custodia.rem").string();
            for (int i = 0; i < n; ++i) {
                TgbCheque c;
                cheque(c, i);
                run->Cheques.Add(c);
            }
            rodar({"341 custody CNAB 240", n, run->NomeArquivo, [run] { run->GerarDepCheque(); }, {}});
        }
        leitura("341 custody CNAB 240 return", custodia_341(), true,
                [](const std::string& f) {
                    auto run = std::make_unique<TgbCobranca>();
                    run->NomeArquivo = f;
                    run->LerRetCheques();
                    return run->Cheques.Count();
                });
    }
    fs::remove_all(pasta);
}

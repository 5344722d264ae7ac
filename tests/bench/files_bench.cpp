// What a read through the file layer costs beside a bare POSIX read of the same 1 KB file, and
// what the settings' read of each of Varnel.ini's 24 keys costs (a TIniFile and a whole read of
// the file per key, as the forms read them), side by side in one run. Files under $TMPDIR.
// Build in Release:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target files_bench
//   build/bench/tests/bench/files_bench [--iterations=N] [--benchmark_filter=REGEX ...]
// --iterations=N runs each benchmark exactly N times and nothing more (its name then ends in
// "/iterations:N"), so that a tool's totals divide by N. System calls of one read: the counts of
// one benchmark's run under strace, less those of a run that only sets the files up, over 1000:
//   strace -c -f -o /tmp/none.strace build/bench/tests/bench/files_bench --iterations=1000 --benchmark_filter=none
//   strace -c -f -o /tmp/bare.strace build/bench/tests/bench/files_bench --iterations=1000 --benchmark_filter=BM_BareRead
//   strace -c -f -o /tmp/layer.strace build/bench/tests/bench/files_bench --iterations=1000 --benchmark_filter=BM_ReadFileBytes
// Where the instructions go (the inclusive Ir of each benchmark's function, over 1000):
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/files.callgrind build/bench/tests/bench/files_bench --iterations=1000 --benchmark_filter=BM_SettingsRead24Keys
//   callgrind_annotate --inclusive=yes /tmp/files.callgrind | head -40
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/files.h"
#include "runtime/inifile.h"

namespace {

namespace fs = std::filesystem;

fs::path g_small;     // 1 KB
fs::path g_settings;  // Varnel.ini

struct key {
    const char* section;
    const char* name;
};

// Varnel.ini as the settings form saves it: the connections, the jobs that are stopped and the
// mail account, 24 keys in two sections.
const char* const integracao = "Torvik_Integracao_WMS";
const char* const email = "Email_Torvik_Integracao_WMS";
const key settings_keys[] = {
    {integracao, "AliasTorvik"}, {integracao, "ServidorTorvik"}, {integracao, "portaTorvik"},
    {integracao, "usuarioTorvik"}, {integracao, "senhaTorvik"}, {integracao, "AliasWMS"},
    {integracao, "ServidorWMS"}, {integracao, "portaWMS"}, {integracao, "usuarioWMS"},
    {integracao, "senhaWMS"}, {integracao, "PararProcessoCadItem"},
    {integracao, "PararProcessoCadTransportadora"}, {integracao, "PararProcessoCodBarra"},
    {integracao, "PararProcessoQtdEstoque"}, {integracao, "PararProcessoPedidos"},
    {integracao, "PararProcessoEntradas"}, {integracao, "PararProcessoTransfAlmoarifado"},
    {integracao, "PararProcessoInventario"}, {email, "Host"}, {email, "Porta"},
    {email, "TipoAutenticacao"}, {email, "Usuario"}, {email, "Senha"}, {email, "Enviar"},
};

const char* const settings_text =
    "[Torvik_Integracao_WMS]\r\n"
    "AliasTorvik=torvik_producao\r\n"
    "ServidorTorvik=erp.matriz.local\r\n"
    "portaTorvik=5432\r\n"
    "usuarioTorvik=integrador\r\n"
    "senhaTorvik=9F3A61C2B07E44D81A6C5F20E93B7D15\r\n"
    "AliasWMS=wms_cd01\r\n"
    "ServidorWMS=10.0.12.40\r\n"
    "portaWMS=5432\r\n"
    "usuarioWMS=wms_integracao\r\n"
    "senhaWMS=4C7D02E9A1B35F68D0E47A9C2B61F803\r\n"
    "PararProcessoCadItem=N\r\n"
    "PararProcessoCadTransportadora=N\r\n"
    "PararProcessoCodBarra=N\r\n"
    "PararProcessoQtdEstoque=S\r\n"
    "PararProcessoPedidos=N\r\n"
    "PararProcessoEntradas=N\r\n"
    "PararProcessoTransfAlmoarifado=S\r\n"
    "PararProcessoInventario=N\r\n"
    "\r\n"
    "[Email_Torvik_Integracao_WMS]\r\n"
    "Host=smtp.empresa.com.br\r\n"
    "Porta=587\r\n"
    "TipoAutenticacao=STARTTLS\r\n"
    "Usuario=integrador@empresa.com.br\r\n"
    "Senha=B2E8174FA09C63D5E1F7280C4A9B3D66\r\n"
    "Enviar=ti@empresa.com.br;logistica@empresa.com.br\r\n";

void write(const fs::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BM_BareRead(benchmark::State& state)
{
    for (auto _ : state) {
        const int fd = ::open(g_small.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            state.SkipWithError(std::strerror(errno));
            break;
        }
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        if (n != st.st_size) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}

void BM_ReadFileBytes(benchmark::State& state)
{
    for (auto _ : state) {
        std::string bytes = runtime::read_file_bytes(g_small);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}

void BM_ReadRegularFile(benchmark::State& state)
{
    for (auto _ : state) {
        std::string bytes = runtime::read_regular_file(g_small);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}

void BM_SettingsRead24Keys(benchmark::State& state)
{
    for (auto _ : state) {
        for (const key& k : settings_keys) {
            std::string value = TIniFile(g_settings).ReadString(k.section, k.name, "");
            benchmark::DoNotOptimize(value.data());
        }
    }
    // Items: keys read.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(settings_keys)));
}

}  // namespace

int main(int argc, char** argv)
{
    long iterations = 0;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--iterations=", 13) == 0)
            iterations = std::atol(argv[i] + 13);
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 1;

    std::string folder = (fs::temp_directory_path() / "files_bench.XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_small = fs::path(folder) / "pequeno.bin";
    g_settings = fs::path(folder) / "Varnel.ini";
    std::string small(1024, '\0');
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<char>('a' + i % 26);
    write(g_small, small);
    write(g_settings, settings_text);
    // Every key is there: a default read back would measure a shorter path.
    for (const key& k : settings_keys)
        if (TIniFile(g_settings).ReadString(k.section, k.name, "\x01") == "\x01") {
            std::fprintf(stderr, "files_bench: %s missing from the settings\n", k.name);
            return 1;
        }

    for (const auto& [name, run] : {std::pair{"BM_BareRead", &BM_BareRead},
                                    std::pair{"BM_ReadFileBytes", &BM_ReadFileBytes},
                                    std::pair{"BM_ReadRegularFile", &BM_ReadRegularFile},
                                    std::pair{"BM_SettingsRead24Keys", &BM_SettingsRead24Keys}}) {
        auto* b = benchmark::RegisterBenchmark(name, run);
        if (iterations > 0) b->Iterations(iterations);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}

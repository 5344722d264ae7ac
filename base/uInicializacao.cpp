#include "base/uInicializacao.h"

#include "base/logger.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/inifile.h"
#include "runtime/program.h"
#include "runtime/strutils.h"

#include <dlfcn.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

TConfiguracaoTEF ConfiguracaoTEF;
TInp32 Inp32 = nullptr;
TOut32 Out32 = nullptr;
TBlockInput BlockInput = nullptr;

namespace {

// The process's own arguments, the program path first, even before any application object.
std::vector<std::string> argumentos_do_processo()
{
    std::vector<std::string> r;
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    const std::string tudo{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    std::size_t inicio = 0;
    while (inicio < tudo.size()) {
        auto fim = tudo.find('\0', inicio);
        if (fim == std::string::npos)
            fim = tudo.size();
        r.push_back(tudo.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return r;
}

}  // namespace

bool ParametroInformado(std::string_view nome, bool exato, const std::vector<std::string>& argumentos)
{
    const std::string procurado = exato ? Trim(nome) : std::string(nome) + "=";
    for (const auto& arg : argumentos) {
        if (exato) {
            if (SameText(arg, procurado))
                return true;
        } else {
            const auto igual = arg.find('=');
            if (igual != std::string::npos && SameText(arg.substr(0, igual + 1), procurado))
                return true;
        }
    }
    return false;
}

bool ParametroInformado(std::string_view nome, bool exato)
{
    return ParametroInformado(nome, exato, argumentos_do_processo());
}

bool DLLDisponivel(const std::string& biblioteca)
{
    void* h = dlopen(biblioteca.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

void RegistraDLL(const std::string&) {}

bool CarregaFuncaoDLL(const std::string& biblioteca, const std::string& funcao, void*& ponteiro)
{
    ponteiro = nullptr;
    void* h = dlopen(biblioteca.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!h)
        return false;
    ponteiro = dlsym(h, funcao.c_str());
    return ponteiro != nullptr;
}

void LeConfiguracaoTEF()
{
    const TIniFile ini("TEFConfig.ini");
    ConfiguracaoTEF.Driver = ini.ReadString("GERAL", "Driver", "");
    ConfiguracaoTEF.Caminho = ini.ReadString("GERAL", "Caminho", "");
    ConfiguracaoTEF.Empresa = ini.ReadString("ADICIONAL", "Empresa", "");
    ConfiguracaoTEF.Filial = ini.ReadString("ADICIONAL", "Filial", "");
    ConfiguracaoTEF.PDV = ini.ReadString("ADICIONAL", "PDV", "");
}

namespace base {

void run_start_up()
{
    // Before anything formats or reads a number or a date.
    runtime::force_brazilian_formats();

    // What the program noticed before its log was there (Qt's set-up runs first) goes in now.
    runtime::set_start_up_log([](const std::string& texto) {
        try {
            LogWrite(TLevel::Warning, "Inicializacao", "", texto);
        } catch (const std::exception&) {
            // A log that cannot be written leaves the note on stderr only.
        }
    });

    // The client data-set engine and the port-I/O library are Windows services with no
    // counterpart: nothing is registered or loaded, and the entry points stay empty.
    Inp32 = nullptr;
    Out32 = nullptr;
    BlockInput = nullptr;

    std::srand(static_cast<unsigned>(std::time(nullptr)));

    try {
        runtime::make_program_folder(runtime::program_path("NFSe\\Schemas"));
    } catch (const std::exception&) {
        // What cannot be made shows when a schema is written there.
    }

    try {
        LeConfiguracaoTEF();
    } catch (...) {
        ConfiguracaoTEF = {};  // an unreadable file is as good as none
    }
}

void run_shut_down()
{
    // No TEF client or driver is ever created in this program; only the settings remain.
    ConfiguracaoTEF = {};
    runtime::set_start_up_log({});
}

}  // namespace base

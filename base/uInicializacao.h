#pragma once
// The start-up modules of the library: regional formats, the Windows-only engine and port-I/O
// steps (kept, doing nothing here), the random seed, the NFS-e schema folder and the TEF
// settings.
#include <string>
#include <string_view>
#include <vector>

struct TConfiguracaoTEF {
    std::string Driver;
    std::string Caminho;
    std::string Empresa;
    std::string Filial;
    std::string PDV;
};

// Filled at start-up from "TEFConfig.ini" in the program's folder; empty values when missing.
extern TConfiguracaoTEF ConfiguracaoTEF;

// Port-I/O entry points for components outside this system; never found on this platform.
using TInp32 = short (*)(short porta);
using TOut32 = void (*)(short porta, short valor);
using TBlockInput = int (*)(int bloquear);
extern TInp32 Inp32;
extern TOut32 Out32;
extern TBlockInput BlockInput;

// With exato the whole argument is the name; otherwise the argument is the name, "=" and a
// value. Letter case is ignored; the program path counts as an argument.
bool ParametroInformado(std::string_view nome, bool exato);
bool ParametroInformado(std::string_view nome, bool exato, const std::vector<std::string>& argumentos);

bool DLLDisponivel(const std::string& biblioteca);
// Registering a COM server has no counterpart here.
void RegistraDLL(const std::string& biblioteca);
// The library stays loaded; on failure the pointer is empty and the result false.
bool CarregaFuncaoDLL(const std::string& biblioteca, const std::string& funcao, void*& ponteiro);

void LeConfiguracaoTEF();

namespace base {
// The start-up work of the modules above, formats first. Nothing here stops the start.
void run_start_up();
// The end-of-program work (the TEF module's finalisation).
void run_shut_down();
}  // namespace base

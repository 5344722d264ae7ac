#pragma once
// The NF-e components' local environment, prepared at start-up: the "NFe" and "SchemasNFe"
// folders, the local settings of "NFeConfig.ini" and the tax authorities' service list
// "ACBrNFeServicos.ini", refreshed from the web API. Every failure is silent.
#include <chrono>
#include <string>

struct TNFeConfiguracoesLocais {
    bool UtilizaProxy = false;
    std::string EnderecoProxy;
    int PortaProxy = 0;
    std::string UsuarioProxy;
    std::string SenhaProxy;  // in clear in memory only; stored encrypted
    std::string DiretorioArquivos;
    bool ValidaSchemaLocal = false;
};

// Kept for NF-e components that read them.
extern TNFeConfiguracoesLocais ConfiguracoesLocaisNFe;
extern std::string DiretorioNFe;
extern std::string DiretorioSchemasNFe;
extern bool NFeLogWS;  // "-nfelogws" on the command line

// The web API's answer waits at most this long, so a dead network cannot hang the start.
constexpr std::chrono::milliseconds TempoLimiteServicosSefaz{5000};

void LeConfiguracoesLocais();
// Replaces "ACBrNFeServicos.ini" only with a good answer; anything else leaves it as it was.
void AtualizaServicosSefaz(std::chrono::milliseconds tempo_limite = TempoLimiteServicosSefaz);

namespace base {
// The folders, the switch, the local settings and the service list, in that order.
void run_nfe_start_up();
}  // namespace base

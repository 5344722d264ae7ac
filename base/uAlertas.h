#pragma once
// TAlertaHelper: the ERP's alerts. An alert event of a company goes to everyone subscribed to it
// in tab_alerta_evento, as a screen alert (tab_alerta), an e-mail or both, and the subscription's
// next run moves on. The alert texts themselves are built here too, one routine per event.
#include <string>
#include <vector>

struct TEvento {
    int Codigo = 0;
    std::string Descricao;
    int Modulo = 0;
    std::string Tipo;  // "DI" once a day, "IM" at once
};
using TEventos = std::vector<TEvento>;

struct TUsuario {
    int Codigo = 0;
    std::string Email;
};
using TUsuarios = std::vector<TUsuario>;

class TAlertaHelper {
public:
    TAlertaHelper() = delete;

    // The process-wide event list: filled at start-up, emptied at the end.
    static void CarregaEventos();
    static void AdicionaEvento(int Codigo, const std::string& Descricao, int Modulo, const std::string& Tipo);
    // The first event with the code; code 0 and empty texts when there is none.
    static TEvento ObtemEvento(int Codigo);
    static TEventos Eventos();
    static void LiberaEventos();

    // Database failures pass to the caller; statements already run stay done. A failed e-mail
    // is logged and the next recipient goes on.
    static void EnviaAlerta(int Evento, int Empresa, const std::string& Descricao);
    static void EnviaAlerta(int Evento, int Empresa, int Alvo, const std::string& TipoAlvo,
                            const std::string& Descricao);

    // The alert's text for the company; empty when the event has none or nothing applies.
    static std::string ObtemAlerta(int Evento, int Empresa);
    static std::string TituloPagarVencer(int Empresa);
    static std::string TituloPagarVencendo(int Empresa);
    static std::string TituloPagarVencido(int Empresa);
    static std::string TituloReceberVencer(int Empresa);
    static std::string TituloReceberVencendo(int Empresa);
    static std::string TituloReceberVencido(int Empresa);
    static std::string VencimentoDocumentoVeiculo(int Empresa);
    static std::string VencimentoDocumentoMotorista(int Empresa);
    static std::string VeiculoParadoManutencao(int Empresa);
    static std::string CotasPendentes(int Empresa);
    // Company 0: every active company.
    static std::string SaldoMenorMinimo(int Empresa);
};

// The module's start-up and end: the event list is loaded, and a log that cannot be written
// does not stop the start.
void AlertasInitialization();
void AlertasFinalization();

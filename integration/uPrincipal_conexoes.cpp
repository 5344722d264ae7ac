// The main window's eight connections: one ERP and one WMS connection per worker task, opened,
// checked, committed and closed per job, and the queries and sequences the jobs take from them.
#include <chrono>
#include <stdexcept>

#include "integration/uPrincipal.h"
#include "runtime/datetime.h"
#include "runtime/resources.h"

using runtime::db::connection;
using runtime::db::query;

namespace {

constexpr const char* aplicacao = "Integrador Torvik com WMS";

struct definicao_conexao {
    connection TfrmPrincipal::*membro;
    bool erp;
    const char* aplicacao;
};

// In the order "Parar" rolls them back. The two exit-order names differ in case on purpose:
// the server lists them as the installations know them.
const definicao_conexao conexoes[] = {
    {&TfrmPrincipal::conTorvik, true, aplicacao},
    {&TfrmPrincipal::conWMS, false, aplicacao},
    {&TfrmPrincipal::conTorvikMov, true, aplicacao},
    {&TfrmPrincipal::conWMSMov, false, aplicacao},
    {&TfrmPrincipal::conTorvikMovSaida, true, "Integrador Torvik com WMS mov saida"},
    {&TfrmPrincipal::conWMSMovSaida, false, "Integrador Torvik com WMS mov Saida"},
    {&TfrmPrincipal::conTorvikMovEntrada, true, "Integrador Torvik com WMS Mov Entrada"},
    {&TfrmPrincipal::conWMSMovEntrada, false, "Integrador Torvik com WMS Mov Entrada"},
};

void verifica_tarefa(int tarefa)
{
    if (tarefa < 1 || tarefa > 4)
        throw std::invalid_argument("Tarefa sem conexões: " + std::to_string(tarefa));
}

std::unique_ptr<query> nova_query(connection& c)
{
    auto q = std::make_unique<query>(c);
    q->UpdateOptions.CheckReadOnly = false;
    q->UpdateOptions.UpdateChangedFields = false;
    return q;
}

std::int32_t proxima_sequencia(connection& c, const std::string& sequencia)
{
    // The name goes as a bound value: whatever it holds, it cannot change the statement.
    const auto q = nova_query(c);
    q->SQL.Add("SELECT NEXTVAL(:sequencia) AS seq");
    q->ParamByName("sequencia").AsString(sequencia);
    q->Open();
    return q->FieldByName("seq").AsInteger();
}

// Closes the connection, sets its parameters afresh from the settings copy and opens it.
void abre_conexao(TfrmPrincipal& w, connection& c)
{
    const definicao_conexao* d = &conexoes[0];
    while (&(w.*d->membro) != &c)
        ++d;
    c.Close();
    runtime::db::connection_settings s;
    if (d->erp) {
        s.server = w.ServidorTorvik;
        s.port = w.portaTorvik;
        s.database = w.AliasTorvik;
        s.user = w.usuarioTorvik;
        s.password = w.senhaTorvik;
        s.client_charset = "LATIN1";
    } else {
        s.server = w.ServidorWMS;
        s.port = w.portaWMS;
        s.database = w.AliasWMS;
        s.user = w.usuarioWMS;
        s.password = w.senhaWMS;
        s.client_charset = "UTF8";
    }
    s.application_name = d->aplicacao;
    c.settings() = s;
    c.Open();
}

}  // namespace

std::string& TfrmPrincipal::MensagemErro(int tarefa)
{
    verifica_tarefa(tarefa);
    switch (tarefa) {
    case 1: return MensagemErroCad;
    case 2: return MensagemErroMov;
    case 3: return MensagemErroMovSaida;
    default: return MensagemErroMovEntrada;
    }
}

void TfrmPrincipal::ConfiguraRegrasMapeamento()
{
    // The exit-order and goods-receipt pairs keep exact decimals and the driver's timestamps.
    for (connection* c : {&conTorvik, &conTorvikMov, &conWMS, &conWMSMov})
        c->type_mapping(true);
}

void TfrmPrincipal::ConectaTorvik(bool bMov)
{
    abre_conexao(*this, bMov ? conTorvikMov : conTorvik);
}
void TfrmPrincipal::ConectaTorvikEntrada() { abre_conexao(*this, conTorvikMovEntrada); }
void TfrmPrincipal::ConectaTorvikSaida() { abre_conexao(*this, conTorvikMovSaida); }

void TfrmPrincipal::ConectaWMS(bool bMov)
{
    abre_conexao(*this, bMov ? conWMSMov : conWMS);
}
void TfrmPrincipal::ConectaWMSEntrada() { abre_conexao(*this, conWMSMovEntrada); }
void TfrmPrincipal::ConectaWMSSaida() { abre_conexao(*this, conWMSMovSaida); }

void TfrmPrincipal::ConectaBancos(bool bMov)
{
    VerificaLibpq();
    ConectaTorvik(bMov);
    ConectaWMS(bMov);
}

void TfrmPrincipal::ConectaBancosEntrada()
{
    VerificaLibpq();
    ConectaTorvikEntrada();
    ConectaWMSEntrada();
}

void TfrmPrincipal::ConectaBancosSaida()
{
    VerificaLibpq();
    ConectaTorvikSaida();
    ConectaWMSSaida();
}

namespace {

// The pair check shared by the three routines: only what is closed is opened.
template <class Bancos, class Torvik, class WMS>
bool verifica_par(const connection& erp, const connection& wms, std::string& mensagem,
                  Bancos bancos, Torvik torvik, WMS wms_abre)
{
    try {
        if (!erp.Connected() && !wms.Connected()) {
            bancos();
            return true;
        }
        if (erp.Connected()) {
            if (!wms.Connected())
                wms_abre();
        } else {
            torvik();
        }
        return true;
    } catch (const std::exception& e) {
        mensagem = std::string("Falha ao conectar ao banco de dados.\r\nMensagem de erro: ") +
                   e.what();
        return false;
    }
}

}  // namespace

bool TfrmPrincipal::VerificaConexoes(bool bMov)
{
    return verifica_par(
        bMov ? conTorvikMov : conTorvik, bMov ? conWMSMov : conWMS,
        bMov ? MensagemErroMov : MensagemErroCad, [&] { ConectaBancos(bMov); },
        [&] { ConectaTorvik(bMov); }, [&] { ConectaWMS(bMov); });
}

bool TfrmPrincipal::VerificaConexoesEntrada()
{
    return verifica_par(
        conTorvikMovEntrada, conWMSMovEntrada, MensagemErroMovEntrada,
        [&] { ConectaBancosEntrada(); }, [&] { ConectaTorvikEntrada(); },
        [&] { ConectaWMSEntrada(); });
}

bool TfrmPrincipal::VerificaConexoesSaida()
{
    return verifica_par(
        conTorvikMovSaida, conWMSMovSaida, MensagemErroMovSaida, [&] { ConectaBancosSaida(); },
        [&] { ConectaTorvikSaida(); }, [&] { ConectaWMSSaida(); });
}

void TfrmPrincipal::FechaConexoes(int tarefa)
{
    if (tarefa >= 1 && tarefa <= 4) {
        const definicao_conexao* erp = &conexoes[2 * (tarefa - 1)];
        for (const definicao_conexao* d : {erp, erp + 1}) {
            connection& c = this->*d->membro;
            if (!c.Connected())
                continue;
            try {
                while (c.InTransaction())
                    c.Commit();
            } catch (...) {
                // A refused commit has ended the transaction, a lost server the session: the
                // next job must open this connection afresh.
                c.Close();
                throw;
            }
            c.Close();
        }
    } else if (tarefa == 5) {
        for (const auto& d : conexoes) {
            connection& c = this->*d.membro;
            try {
                if (c.Connected())
                    while (c.InTransaction())
                        c.Rollback();
            } catch (...) {
                // Gone with its server; closing only frees our side.
            }
            c.Close();
        }
    }
    runtime::pause(std::chrono::seconds(1));
}

std::unique_ptr<query> TfrmPrincipal::NovaQueryTorvik(bool bMov)
{
    return nova_query(bMov ? conTorvikMov : conTorvik);
}
std::unique_ptr<query> TfrmPrincipal::NovaQueryWMS(bool bMov)
{
    return nova_query(bMov ? conWMSMov : conWMS);
}
std::unique_ptr<query> TfrmPrincipal::NovaQueryTorvikEntrada() { return nova_query(conTorvikMovEntrada); }
std::unique_ptr<query> TfrmPrincipal::NovaQueryWMSEntrada() { return nova_query(conWMSMovEntrada); }
std::unique_ptr<query> TfrmPrincipal::NovaQueryTorvikSaida() { return nova_query(conTorvikMovSaida); }
std::unique_ptr<query> TfrmPrincipal::NovaQueryWMSSaida() { return nova_query(conWMSMovSaida); }

std::int32_t TfrmPrincipal::ProximaSequenciaTorvik(const std::string& sequencia, int tarefa)
{
    verifica_tarefa(tarefa);
    return proxima_sequencia(this->*conexoes[2 * (tarefa - 1)].membro, sequencia);
}

std::int32_t TfrmPrincipal::ProximaSequenciaWMS(const std::string& sequencia, int tarefa)
{
    verifica_tarefa(tarefa);
    return proxima_sequencia(this->*conexoes[2 * (tarefa - 1) + 1].membro, sequencia);
}

void TfrmPrincipal::VerificaLibpq()
{
    // The program is linked with the system's libpq: there is no client library to write out.
}

bool TfrmPrincipal::ExtraiRecurso(const std::string& arquivo, const std::string& recurso,
                                  const std::string& tipo)
{
    try {
        runtime::save_resource_to_file(recurso, tipo, arquivo);
        return true;
    } catch (...) {
        return false;
    }
}

// "Iniciar" and "Parar", the four worker tasks and their cycles of jobs.
#include "integration/uPrincipal_tarefas.h"

#include <chrono>
#include <exception>
#include <limits>
#include <stdexcept>

#include <QCoreApplication>

#include "controls/Dbi.h"
#include "runtime/datetime.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/stringlist.h"

using namespace std::chrono_literals;
using integration::lista_apos_job;

namespace integration {

// Runs the integration as four worker tasks, each looping over its own jobs in this table.
// btnIniciarProcessoClick validates the settings, works out the intervals and starts the tasks;
// LoopTarefa then alternates a cycle with a pause until the task is cancelled. ExecutaCiclo walks
// the table in order, so a row's position decides when its job runs and is also its index in Jobs.
// The task handles are shared between the window and the workers, and are read and replaced under
// m_tarefas. btnStopClick cancels, waits for the tasks to leave and then closes the connections.
const std::array<job_ciclo, 8> jobs_ciclo = {{
    {"CAD_ITEM", 1, &TfrmPrincipal::IntegraCadItem, &TConfiguracoesIntegracao::bPararProcessoCadItem,
     "Iniciando processo de integração do cadastro dos itens - ",
     "Iniciando processo de integração do cadastro dos itens desabilitado",
     "Finalizado o processo cadastro dos itens - ", true, lista_apos_job::mantem, false},
    {"CAD_TRANSPORTE", 1, &TfrmPrincipal::IntegraCadTransportadora,
     &TConfiguracoesIntegracao::bPararProcessoCadTransportadora,
     "Iniciando processo de integração do cadastro das transportadoras - ",
     "Iniciando processo de integração do cadastro das transportadoras desabilitado",
     "Finalizando proceso - cadastro das transportadoras", true, lista_apos_job::mantem, false},
    {"CAD_COD_BARRA", 1, &TfrmPrincipal::IntegraCadCodBarra,
     &TConfiguracoesIntegracao::bPararProcessoCodBarra,
     "Iniciando processo de integração do cadastro dos cod. barra - ",
     "Iniciando processo de integração do cadastro dos cód. barra desabilitado",
     "Finalizando proceso - cadastro dos cód. barra", true, lista_apos_job::mantem, false},
    {"MOV_ESTOQUE", 1, &TfrmPrincipal::IntegraMovEstoque,
     &TConfiguracoesIntegracao::bPararProcessoQtdEstoque,
     "Iniciando processo de integração do cadastro da quantidade do estoque - ",
     "Processo de integração do cadastro da quantidade do estoque desabilitado",
     "Finalizando proceso cadastro da quantidade do estoque - ", false, lista_apos_job::estoque,
     false},
    {"MOV_TRANSF_ALMOXARIFADO", 2, &TfrmPrincipal::IntegraTransfAlmoxarifado,
     &TConfiguracoesIntegracao::bPararProcessoTransfAlmoarifado,
     "Iniciando Processo de integração de movimentação de transferência de almoxarifado - ",
     "Processo de integração de movimentação de transferência de almoxarifado desabilitado.",
     "Finalizando processo de integração de movimentação de transferência de almoxarifado - ",
     true, lista_apos_job::mantem, true},
    {"MOV_INVENTARIO", 2, &TfrmPrincipal::IntegraInventario,
     &TConfiguracoesIntegracao::bPararProcessoInventario,
     "Iniciando Processo de integração do Inventário - ",
     "Iniciando Processo de integração do inventário desabilitado",
     "Finalizando Processo do Invetário - ", true, lista_apos_job::esvazia, false},
    {"MOV_SAIDA", 3, &TfrmPrincipal::IntegraMovSaida, &TConfiguracoesIntegracao::bPararProcessoPedidos,
     "Iniciando Processo de integração da Saída - ", "Processo de integração da Saída desabilitado",
     "Finalizando Processo de integração da Saída - ", true, lista_apos_job::esvazia, false},
    {"MOV_ENTRADA", 4, &TfrmPrincipal::IntegraMovEntrada,
     &TConfiguracoesIntegracao::bPararProcessoEntradas,
     "Iniciando Processo de integração da Entrada - ",
     "Processo de integração da Entrada desabilitado",
     "Finalizando Processo de integração da Entrada- ", true, lista_apos_job::esvazia, false},
}};

// Gives the job's position in the table, which is also its index in Jobs. The name must match
// exactly, case included; an unknown one throws.
std::size_t indice_job(std::string_view nome)
{
    for (std::size_t i = 0; i < jobs_ciclo.size(); ++i)
        if (nome == jobs_ciclo[i].nome)
            return i;
    throw std::out_of_range("unknown job " + std::string(nome));
}

// Turns minutes into milliseconds, capped at what 32 signed bits hold: 30 plus 2 gives 1920000,
// 35791 gives 2147460000 and still fits, while 35792 would give 2147520000 and is cut to
// 2147483647. Negative minutes are not handled here; ValidaParametros refuses them beforehand.
std::int32_t intervalo_ms(std::int32_t minutos, std::int32_t acrescimo)
{
    // Widened before the sum and the product, either of which could overflow 32 bits.
    const std::int64_t ms = (static_cast<std::int64_t>(minutos) + acrescimo) * 60000;
    if (ms > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(ms);
}

}  // namespace integration

namespace {

void aviso(const char* texto)
{
    runtime::dialogs().message(
        {"Aviso", texto, runtime::dialog_icon::warning, runtime::dialog_buttons::ok});
}

std::string agora()
{
    return DateTimeToStr(Now());
}

}  // namespace

// Binds the method of each table row to this window, in the table's order. The method pointer is
// captured by value, but the window itself must outlive the returned functions.
std::array<std::function<bool()>, 8> TfrmPrincipal::JobsPadrao()
{
    std::array<std::function<bool()>, 8> jobs;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        jobs[i] = [this, rotina = integration::jobs_ciclo[i].rotina] { return (this->*rotina)(); };
    return jobs;
}

// Returns a reference so that the start can replace the stored handle; hold m_tarefas while using
// it. A number outside 1 to 4 throws.
runtime::task_ptr& TfrmPrincipal::HandleTarefa(int tarefa)
{
    switch (tarefa) {
    case 1: return _TaskCad;
    case 2: return _TaskMov;
    case 3: return _TaskMovSaida;
    case 4: return _TaskMovEntrada;
    default: throw std::out_of_range("task number " + std::to_string(tarefa));
    }
}

runtime::task_ptr TfrmPrincipal::Tarefa(int tarefa) const
{
    std::lock_guard lock(m_tarefas);
    // The handle is copied out under the lock, so callers can wait on the task or cancel it
    // without holding m_tarefas. HandleTarefa is not const, hence the cast; nothing is changed
    // through it.
    return const_cast<TfrmPrincipal*>(this)->HandleTarefa(tarefa);
}

namespace {

bool finalizada(const runtime::task_ptr& t)
{
    // A task that was never started has no handle and counts as finished. ExecutaCiclo makes this
    // test before each job, so a cycle called with no task behind it runs none.
    return !t || t->finished();
}

}  // namespace

bool TfrmPrincipal::TarefaCadFinalizada() const { return finalizada(Tarefa(1)); }
bool TfrmPrincipal::TarefaMovFinalizada() const { return finalizada(Tarefa(2)); }
bool TfrmPrincipal::TarefaSaidaFinalizada() const { return finalizada(Tarefa(3)); }
bool TfrmPrincipal::TarefaEntradaFinalizada() const { return finalizada(Tarefa(4)); }

// Stops at the first check that fails, so the user gets one warning at a time.
bool TfrmPrincipal::ValidaParametros()
{
    // A negative count of minutes would wrap into a pause of weeks: it is refused like 0.
    if (ednTempoView->AsInteger() <= 0) {
        aviso("É necessário preencher o campo: Tempo de Validação Cadastro");
        return false;
    }
    if (ednMovimentacao->AsInteger() <= 0) {
        aviso("É necessário preencher o campo: Tempo de Validação das Movimentações");
        return false;
    }
    if (ednTempoView->AsInteger() == ednMovimentacao->AsInteger()) {
        aviso("O tempo configurado para envio do Cadastro e da Movimentação deverá ser diferente.");
        return false;
    }
    // Both passwords are in the list, so an empty one is refused too.
    for (const std::string* c : {&AliasTorvik, &ServidorTorvik, &portaTorvik, &usuarioTorvik,
                                 &senhaTorvik, &AliasWMS, &ServidorWMS, &portaWMS, &usuarioWMS,
                                 &senhaWMS}) {
        if (c->empty()) {
            aviso("É necessário preencher os dados de configuração de conexão dos Bancos de Dados");
            return false;
        }
    }
    return true;
}

void TfrmPrincipal::btnIniciarProcessoClick()
{
    LerConfiguracoes();
    // A refusal returns before the intervals, buttons and tasks are touched.
    if (!ValidaParametros())
        return;
    const std::int32_t m1 = ednTempoView->AsInteger();
    const std::int32_t m2 = ednMovimentacao->AsInteger();
    TempoEnvioCadastro = integration::intervalo_ms(m1, 0);
    // Three tasks share one setting and are spread by a minute each: with 10 typed, task 4 pauses
    // 10 minutes (600000 ms), task 3 pauses 11 (660000 ms) and task 2 pauses 12 (720000 ms).
    TempoEnvioMov = integration::intervalo_ms(m2, 2);
    TempoEnvioSaida = integration::intervalo_ms(m2, 1);
    TempoEnvioEntrada = integration::intervalo_ms(m2, 0);

    HabilitaBotoesExecutando();
    ApplicationEvents1Minimize();
    // The window keeps painting while it waits.
    runtime::pause(2s, [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return false;
    });

    // Kept in the order of the task numbers, since the loop below picks corpos[n - 1].
    void (TfrmPrincipal::*const corpos[])() = {&TfrmPrincipal::LoopCadastro,
                                               &TfrmPrincipal::LoopMovimentacao,
                                               &TfrmPrincipal::LoopSaida,
                                               &TfrmPrincipal::LoopEntrada};
    for (int n = 1; n <= 4; ++n) {
        runtime::task_ptr nova;
        {
            std::lock_guard lock(m_tarefas);
            runtime::task_ptr& handle = HandleTarefa(n);
            if (!finalizada(handle))
                continue;  // still running from before: it reads the new interval at its pause
            // corpo is captured by value because corpos and n are gone while the task still runs.
            handle = runtime::task::create([this, corpo = corpos[n - 1]] { (this->*corpo)(); });
            nova = handle;
        }
        // Started after the handle is stored and the lock released: LoopTarefa looks up its own
        // handle through Tarefa, which takes m_tarefas, and returns at once if there is none.
        nova->start();
    }
}

// Asks the tasks to stop, in the order given, and does not wait; that is AguardaTarefas's part.
// Tasks never started or already finished are skipped.
void TfrmPrincipal::CancelaTarefas(std::initializer_list<int> ordem)
{
    for (int n : ordem)
        if (auto t = Tarefa(n); !finalizada(t))
            t->cancel();
}

// Waits for one task after another with no time limit, so it lasts as long as the slowest running
// job. With eventos it wakes every 20 ms to let the window paint; without, it just repeats waits
// of a second.
void TfrmPrincipal::AguardaTarefas(bool eventos)
{
    for (int n = 1; n <= 4; ++n) {
        const runtime::task_ptr t = Tarefa(n);
        if (!t)
            continue;
        // The tasks ask nothing of this thread, but the window still paints while a job ends.
        while (!t->wait_for(eventos ? 20ms : 1000ms))
            if (eventos)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TfrmPrincipal::btnStopClick()
{
    // The wait below processes events, so another call could arrive before this one ends;
    // m_parando turns it away.
    if (btnIniciarProcesso->isEnabled() || m_parando)
        return;
    m_parando = true;
    CancelaTarefas({1, 2, 3, 4});
    // A cancelled task ends its running job and leaves at the next job boundary; its pause is
    // cut short. Nobody touches the connections before all four have left.
    AguardaTarefas(true);
    FechaConexoes(5);
    HabilitaBotoesParado();
    m_parando = false;

    const std::string aviso_parada = "A integração foi parada";
    // A mail that went out is enough; the stop is written to the four task logs when it did not.
    if (EnviaEmailErro(aviso_parada, 0))
        return;
    TStringList lista;
    lista.Add(aviso_parada);
    AdicionaFalhaEmail(lista, 0);
    // A log that cannot be written leaves the others written; the stop itself is done.
    for (int n = 1; n <= 4; ++n) {
        runtime::pause(1s);
        GravaLogLista(lista, false, n);
        // Dropped after the write that may have set it, so the next run's first cycle does not
        // report a failure from this stop.
        FalhaLogArquivo[static_cast<std::size_t>(n)].clear();
    }
}

void TfrmPrincipal::LoopCadastro() { LoopTarefa(1); }
void TfrmPrincipal::LoopMovimentacao() { LoopTarefa(2); }
void TfrmPrincipal::LoopSaida() { LoopTarefa(3); }
void TfrmPrincipal::LoopEntrada() { LoopTarefa(4); }

void TfrmPrincipal::LoopTarefa(int tarefa)
{
    // Pointers to the members, not their values: the interval is read again at each pause, so a
    // new start changes it for a task that is still running.
    const std::int32_t TfrmPrincipal::*const intervalos[] = {
        &TfrmPrincipal::TempoEnvioCadastro, &TfrmPrincipal::TempoEnvioMov,
        &TfrmPrincipal::TempoEnvioSaida, &TfrmPrincipal::TempoEnvioEntrada};
    for (;;) {
        const runtime::task_ptr atual = runtime::task::current();
        if (atual && atual->cancel_requested())
            return;
        if (finalizada(Tarefa(tarefa)))
            return;
        try {
            ProcessaCiclo(tarefa);
        } catch (const std::exception& e) {
            // Only the ERP log's connection failing gets here. The task goes on and tries again
            // next cycle; the administrator hears of it meanwhile.
            EnviaEmailErro(std::string("Mensagem de erro: ") + e.what(), tarefa);
        } catch (...) {
            EnviaEmailErro("Mensagem de erro: ", tarefa);
        }
        const auto ms = static_cast<std::uint32_t>(this->*intervalos[tarefa - 1]);
        // The pause counts from the end of the cycle: a cycle of 3 minutes with an interval of 10
        // begins again 13 minutes after it began.
        runtime::task_pause(std::chrono::milliseconds(ms));
    }
}

void TfrmPrincipal::ProcessaCadastros() { ProcessaCiclo(1); }
void TfrmPrincipal::ProcessaMovimentacoes() { ProcessaCiclo(2); }
void TfrmPrincipal::ProcessaSaidas() { ProcessaCiclo(3); }
void TfrmPrincipal::ProcessaEntradas() { ProcessaCiclo(4); }

void TfrmPrincipal::ProcessaCiclo(int tarefa)
{
    // A log that could not be written is said once, however many lines of the cycle it refused.
    try {
        ExecutaCiclo(tarefa);
    } catch (...) {
        AvisaFalhaLog(tarefa);
        // Passed on for LoopTarefa to mail. The log failure is told first because the exception
        // skips the call below.
        throw;
    }
    AvisaFalhaLog(tarefa);
}

void TfrmPrincipal::ExecutaCiclo(int tarefa)
{
    // The list outlives each job; the job's apos value decides whether its lines carry over to the
    // next.
    TStringList L;
    L.Delimiter = ';';
    // A reference to the task's own message: cleared before a job runs and read again when the job
    // returns false.
    std::string& E = MensagemErro(tarefa);
    // When the mail fails, a note of that goes into the list ahead of the error; the error itself
    // is added either way.
    auto falha_email = [&] {
        if (!EnviaEmailErro(E, tarefa))
            AdicionaFalhaEmail(L, tarefa);
        L.Add(E);
    };
    for (std::size_t i = 0; i < integration::jobs_ciclo.size(); ++i) {
        const integration::job_ciclo& job = integration::jobs_ciclo[i];
        if (job.tarefa != tarefa)
            continue;
        // Returning here skips the write at the end, so lines still in L are dropped.
        if (finalizada(Tarefa(tarefa)))
            return;
        std::string falha;
        try {
            if (this->*job.parar) {
                L.Add(job.desligado);
                L.Add("");
                GravaLogLista(L, false, tarefa);
            } else {
                L.Add(job.inicio + agora());
                runtime::pause(1s);
                GravaLogLista(L, false, tarefa);
                L.Clear();

                // Otherwise a message left by an earlier job could be mailed as this one's.
                E.clear();
                // False is a failure the job caught itself: it is mailed and logged at once, and
                // the job still gets its closing line. An exception goes to the code after the try
                // instead.
                if (!Jobs[i]()) {
                    falha_email();
                    GravaLogLista(L, true, tarefa);
                    L.Clear();
                }
                // Comes after the error row, because for tasks 1 and 2 GravaLogBanco opens the
                // connections again to write it. It runs whether the job returned true or false;
                // an exception skips it.
                FechaConexoes(tarefa);

                L.Add(job.fim + agora());
                if (job.linha_vazia_fim)
                    L.Add("");
                GravaLogLista(L, false, tarefa);
            }
            // mantem lets the lines lead the next job's first write. The other two empty the list,
            // estoque after checking that the task has not finished.
            switch (job.apos) {
            case lista_apos_job::mantem:
                break;
            case lista_apos_job::estoque:
                if (finalizada(Tarefa(tarefa)))
                    return;
                L.Clear();
                break;
            case lista_apos_job::esvazia:
                L.Clear();
                break;
            }
            // Jobs that returned, with true or false, leave here; what follows the try is reached
            // by exceptions alone.
            continue;
        } catch (const std::exception& e) {
            falha = e.what();
        } catch (...) {
        }
        // For anything other than a std::exception falha is still empty, and the prefix goes out
        // alone.
        E = "Mensagem de erro: " + falha;
        falha_email();
        // In the table just MOV_TRANSF_ALMOXARIFADO sets this: its exception is written as an
        // error at once. For the others the lines wait in L for the next write.
        if (job.grava_falha_ja) {
            L.Add("");
            GravaLogLista(L, true, tarefa);
        }
    }
    // The last job of each task empties the list when it ends, so lines are left here when that
    // job threw. A new last job has to empty it too, or its ordinary lines would be logged as an
    // error and sent to the ERP table.
    if (L.Count() > 0)
        GravaLogLista(L, true, tarefa);
}

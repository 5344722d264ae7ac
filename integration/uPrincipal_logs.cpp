// The main window's logs: the tasks' daily text files and the ERP's table of failed runs.
#include <chrono>

#include "integration/uLogs.h"
#include "integration/uPrincipal.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"

namespace {

// Stores one row; a refused insert is undone and dropped, so a log write never fails a cycle.
// Inside a job's open transaction the insert is a savepoint that the job's fate decides.
void insere_log(runtime::db::connection& erp, runtime::db::query& q, const std::string& processo,
                const std::string& tipo, const std::string& mensagem)
{
    erp.StartTransaction();
    try {
        // The text is added without a Clear, so q must come in empty; each caller makes a new
        // query for its one insert.
        q.SQL.Add("INSERT INTO tab_wms_log (des_log, dta_log, ind_tipo_log, des_processo_log)");
        q.SQL.Add("VALUES (:des_log, :dta_log, :ind_tipo_log, :des_processo_log)");
        q.ParamByName("des_log").AsString(mensagem);
        q.ParamByName("dta_log").AsDateTime(Now());
        q.ParamByName("ind_tipo_log").AsString(tipo);
        q.ParamByName("des_processo_log").AsString(processo);
        q.ExecSQL();
        erp.Commit();
    } catch (...) {
        try {
            // On a dropped connection the rollback can fail too; that is swallowed and the row is
            // lost.
            erp.Rollback();
        } catch (...) {
        }
    }
}

}  // namespace

void TfrmPrincipal::GravaLogArquivo(const std::string& texto, bool emoldurado, int tarefa)
{
    try {
        integration::logs::grava_linha(DiretorioLog, texto, emoldurado, tarefa);
    } catch (const std::exception& e) {
        // Just the first message is kept until someone clears it, for AvisaFalhaLog to report at
        // the end of the cycle. The slot is the task number itself, and at() throws for a number
        // outside the array.
        if (FalhaLogArquivo.at(static_cast<std::size_t>(tarefa)).empty())
            FalhaLogArquivo[static_cast<std::size_t>(tarefa)] = e.what();
    }
}

void TfrmPrincipal::GravaLogLista(TStringList& lista, bool erro, int tarefa)
{
    try {
        integration::logs::grava_lista(DiretorioLog, Versao, lista, erro, tarefa);
    } catch (const std::exception& e) {
        if (FalhaLogArquivo.at(static_cast<std::size_t>(tarefa)).empty())
            FalhaLogArquivo[static_cast<std::size_t>(tarefa)] = e.what();
    }
    if (!erro)
        return;
    // Reached even when the file write has just failed, so an error list still gets its row in the
    // ERP.
    GravaLogBancoTarefa(tarefa, integration::logs::texto_log_banco(lista));
}

void TfrmPrincipal::GravaLogBancoTarefa(int tarefa, const std::string& mensagem)
{
    // Tasks count from 1 and _sProcesso from 0. Task 0 would turn into a huge index, and at()
    // would throw.
    const std::string& processo = _sProcesso.at(static_cast<std::size_t>(tarefa - 1));
    // Tasks 1 and 2 share GravaLogBanco, whose flag chooses the connection; 3 and 4 have one of
    // their own each.
    switch (tarefa) {
    case 1: GravaLogBanco(processo, "E", false, mensagem); break;
    case 2: GravaLogBanco(processo, "E", true, mensagem); break;
    case 3: GravaLogBancoSaida(processo, "E", mensagem); break;
    case 4: GravaLogBancoEntrada(processo, "E", mensagem); break;
    }
}

void TfrmPrincipal::AvisaFalhaLog(int tarefa)
{
    std::string& falha = FalhaLogArquivo.at(static_cast<std::size_t>(tarefa));
    if (falha.empty())
        return;
    // falha refers to the stored message, so the text has to be built before the clear below.
    const std::string texto = "Mensagem de erro: O log da tarefa não pôde ser gravado; as rotinas do ciclo "
                              "foram executadas mesmo assim. " + falha;
    // Cleared before reporting: if the row or the mail throws, the same failure is not told again
    // next cycle.
    falha.clear();
    GravaLogBancoTarefa(tarefa, texto);
    EnviaEmailErro(texto, tarefa);
}

void TfrmPrincipal::GravaLogBanco(const std::string& processo, const std::string& tipo, bool bMov,
                                  const std::string& mensagem)
{
    // The pair is committed and opened afresh, so the row does not depend on the failed job.
    FechaConexoes(bMov ? 2 : 1);
    runtime::pause(std::chrono::seconds(1));
    // Without a connection the row is not written, and the caller is not told.
    if (!VerificaConexoes(bMov))
        return;
    const auto q = NovaQueryTorvik(bMov);
    insere_log(bMov ? conTorvikMov : conTorvik, *q, processo, tipo, mensagem);
}

void TfrmPrincipal::GravaLogBancoSaida(const std::string& processo, const std::string& tipo,
                                       const std::string& mensagem)
{
    // Unlike GravaLogBanco, this does not close the connections first, so the row can land inside
    // a transaction the job left open and share its outcome. GravaLogBancoEntrada works the same
    // way.
    if (!VerificaConexoesSaida())
        return;
    const auto q = NovaQueryTorvikSaida();
    insere_log(conTorvikMovSaida, *q, processo, tipo, mensagem);
}

void TfrmPrincipal::GravaLogBancoEntrada(const std::string& processo, const std::string& tipo,
                                         const std::string& mensagem)
{
    if (!VerificaConexoesEntrada())
        return;
    const auto q = NovaQueryTorvikEntrada();
    insere_log(conTorvikMovEntrada, *q, processo, tipo, mensagem);
}

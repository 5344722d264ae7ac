#pragma once
// The integrator's main window: two interval fields, the three commands and the version line,
// and the state of the running integration (the settings copy read from "Varnel.ini", the
// intervals, the error texts, the log folder and the version text).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QWidget>

#include "integration/uFrmConfiguracoes.h"
#include "runtime/db/connection.h"
#include "runtime/db/query.h"
#include "runtime/tasks.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TStringList;
class TDBIEditNumber;
class TDBISpeedButton;

// Watches the window for the application being minimised.
class TApplicationEvents : public QObject {
public:
    explicit TApplicationEvents(QWidget* watched);

    std::function<void()> OnMinimize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmPrincipal : public QWidget, public TConfiguracoesIntegracao {
public:
    explicit TfrmPrincipal(QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    void ApplicationEvents1Minimize();
    void TryWMSDblClick();
    void btnConfiguracoesClick();
    void btnIniciarProcessoClick();
    void btnStopClick();
    // Whether the desktop has a notification area to hide the window in; tests put their own in.
    std::function<bool()> BandejaDisponivel;
    // While the window is hidden in the icon: the notification area gone, it shows minimised.
    void tmBandejaTimer();
    void HabilitaBotoesParado();
    void HabilitaBotoesExecutando();
    void tmViewTimer() {}
    void TimerMovimentacaoTimer() {}

    // Reads "Varnel.ini" into the settings copy; throws (and keeps the copy) on a bad password.
    void LerConfiguracoes();
    // "a.b.c.d" of the program's file version; empty when it cannot be read.
    static std::string ObtemVersaoArquivo();

    // Pauses of the four tasks after each cycle, in milliseconds.
    std::int32_t TempoEnvioCadastro = 0;
    std::int32_t TempoEnvioMov = 0;
    std::int32_t TempoEnvioSaida = 0;
    std::int32_t TempoEnvioEntrada = 0;

    // Error text of the job each task runs: master data, stock movements, exit orders, goods
    // receipts.
    std::string MensagemErroCad;
    std::string MensagemErroMov;
    std::string MensagemErroMovSaida;
    std::string MensagemErroMovEntrada;

    // Set at the first show only: the running tasks read them.
    std::string DiretorioLog;
    std::string Versao;  // "Versão: a.b.c.d", as the text logs carry it

    // Database connections (uPrincipal_conexoes.cpp). Task numbers: 1 master data, 2 stock
    // movements, 3 exit orders, 4 goods receipts; the pair flag picks 1 (false) or 2 (true).
    void ConfiguraRegrasMapeamento();
    void ConectaTorvik(bool bMov);
    void ConectaTorvikEntrada();
    void ConectaTorvikSaida();
    void ConectaWMS(bool bMov);
    void ConectaWMSEntrada();
    void ConectaWMSSaida();
    void ConectaBancos(bool bMov);
    void ConectaBancosEntrada();
    void ConectaBancosSaida();
    // Open what is closed in the pair; false, with the task's error text set, on a failure.
    bool VerificaConexoes(bool bMov);
    bool VerificaConexoesEntrada();
    bool VerificaConexoesSaida();
    // 1 to 4: commit and close the task's pair (a failure raises); 5: roll back and close all
    // eight, ignoring failures. Then pauses one second.
    void FechaConexoes(int tarefa);
    // New queries on one connection, for the caller to own; the connection is not checked.
    std::unique_ptr<runtime::db::query> NovaQueryTorvik(bool bMov);
    std::unique_ptr<runtime::db::query> NovaQueryWMS(bool bMov);
    std::unique_ptr<runtime::db::query> NovaQueryTorvikEntrada();
    std::unique_ptr<runtime::db::query> NovaQueryWMSEntrada();
    std::unique_ptr<runtime::db::query> NovaQueryTorvikSaida();
    std::unique_ptr<runtime::db::query> NovaQueryWMSSaida();
    // Next value of a sequence on the ERP or WMS connection of task 1 to 4, as it stands.
    std::int32_t ProximaSequenciaTorvik(const std::string& sequencia, int tarefa);
    std::int32_t ProximaSequenciaWMS(const std::string& sequencia, int tarefa);
    void VerificaLibpq();
    static bool ExtraiRecurso(const std::string& arquivo, const std::string& recurso,
                              const std::string& tipo);

    // Logs (uPrincipal_logs.cpp): the task's daily text file and, for error lists, the ERP's
    // tab_wms_log.
    void GravaLogArquivo(const std::string& texto, bool emoldurado, int tarefa);
    void GravaLogLista(TStringList& lista, bool erro, int tarefa);
    void GravaLogBanco(const std::string& processo, const std::string& tipo, bool bMov,
                       const std::string& mensagem);
    void GravaLogBancoSaida(const std::string& processo, const std::string& tipo,
                            const std::string& mensagem);
    void GravaLogBancoEntrada(const std::string& processo, const std::string& tipo,
                              const std::string& mensagem);
    // A text log that cannot be written stops no job: the first failure of each task's cycle
    // (at task number; 0 unused) is kept here and said once, at the cycle's end, by AvisaFalhaLog
    // in the ERP's log table and the mail.
    std::array<std::string, 5> FalhaLogArquivo;
    void AvisaFalhaLog(int tarefa);

    // The error text of task 1 to 4 (MensagemErroCad .. MensagemErroMovEntrada).
    std::string& MensagemErro(int tarefa);
    // Name of the job each task runs or ran last, at task number - 1.
    std::array<std::string, 4> _sProcesso;

    // Error e-mail (uPrincipal_email.cpp). Caller 0 is "Parar" on the user-interface thread,
    // 1 to 4 the tasks; each caller keeps the outcome of its own last send.
    bool ValidaConfiguracaoEmail(int chamador = 0);
    bool EnviaEmailErro(const std::string& texto, int chamador = 0);
    // "Não foi possível enviar o e-mail: " and the reasons of the caller's last failed send.
    void AdicionaFalhaEmail(TStringList& lista, int chamador) const;
    std::array<std::string, 5> ErroEmail;
    std::array<std::vector<std::string>, 5> ListErroConfiguracaoEmail;

    // Worker tasks and cycles (uPrincipal_tarefas.cpp).
    bool ValidaParametros();
    void LoopCadastro();
    void LoopMovimentacao();
    void LoopSaida();
    void LoopEntrada();
    void ProcessaCadastros();
    void ProcessaMovimentacoes();
    void ProcessaSaidas();
    void ProcessaEntradas();
    bool TarefaCadFinalizada() const;
    bool TarefaMovFinalizada() const;
    bool TarefaSaidaFinalizada() const;
    bool TarefaEntradaFinalizada() const;
    // The handle of task 1 to 4 (_TaskCad .. _TaskMovEntrada), read under the handles' lock.
    runtime::task_ptr Tarefa(int tarefa) const;
    runtime::task_ptr _TaskCad, _TaskMov, _TaskMovSaida, _TaskMovEntrada;

    // The eight jobs (uPrincipal_jobs*.cpp), in the order the cycles run them.
    bool IntegraCadItem();
    bool IntegraCadTransportadora();
    bool IntegraCadCodBarra();
    bool IntegraMovEstoque();
    bool IntegraTransfAlmoxarifado();
    bool IntegraInventario();
    bool IntegraMovSaida();
    bool IntegraMovEntrada();
    // What the cycles call for each job of integration::jobs_ciclo, by its index there: the
    // routines above, unless a test puts its own in.
    std::array<std::function<bool()>, 8> JobsPadrao();
    std::array<std::function<bool()>, 8> Jobs = JobsPadrao();

    runtime::db::connection conTorvik;
    runtime::db::connection conWMS;
    runtime::db::connection conTorvikMov;
    runtime::db::connection conWMSMov;
    runtime::db::connection conTorvikMovSaida;
    runtime::db::connection conWMSMovSaida;
    runtime::db::connection conTorvikMovEntrada;
    runtime::db::connection conWMSMovEntrada;

    QFrame* pnGeral = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblVersao = nullptr;
    QLabel* lblCarregamentoView = nullptr;
    TDBIEditNumber* ednTempoView = nullptr;
    QLabel* Label3 = nullptr;
    TDBIEditNumber* ednMovimentacao = nullptr;
    TDBISpeedButton* btnConfiguracoes = nullptr;
    TDBISpeedButton* btnIniciarProcesso = nullptr;
    TDBISpeedButton* btnStop = nullptr;
    QSystemTrayIcon* TryWMS = nullptr;
    QMenu* pooMenu = nullptr;
    QAction* mmConfiguracoes = nullptr;
    QAction* mmIniciar = nullptr;
    QAction* mmParar = nullptr;
    TApplicationEvents* ApplicationEvents1 = nullptr;
    QTimer* tmView = nullptr;
    QTimer* TimerMovimentacao = nullptr;
    // Asks after the notification area while the window is hidden in it; tests shorten it.
    QTimer* tmBandeja = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoopTarefa(int tarefa);
    void ProcessaCiclo(int tarefa);
    void ExecutaCiclo(int tarefa);
    void GravaLogBancoTarefa(int tarefa, const std::string& mensagem);
    void CancelaTarefas(std::initializer_list<int> ordem);
    // Until every task body has returned; with eventos, the window keeps handling events.
    void AguardaTarefas(bool eventos);
    runtime::task_ptr& HandleTarefa(int tarefa);
    mutable std::mutex m_tarefas;
    bool m_parando = false;
    TDBISpeedButton* CriaBotao(const char* nome, const char* texto, int x,
                               void (TfrmPrincipal::*handler)(), QAction*& item);
    bool m_mostrada = false;
};

extern TfrmPrincipal* frmPrincipal;

namespace integration {

// The program's log notice of a minimise on a desktop without a notification area.
inline constexpr const char* aviso_sem_bandeja =
    "A área de trabalho não tem área de notificação: a janela fica minimizada em vez de "
    "se ocultar no ícone.";

}  // namespace integration

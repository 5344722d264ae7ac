#pragma once
// The integrator's main window: two interval fields, the three commands and the version line,
// and the state of the running integration (the settings copy read from "Varnel.ini", the
// intervals, the error texts, the log folder and the version text).
#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "integration/uFrmConfiguracoes.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TDBISpeedButton* CriaBotao(const char* nome, const char* texto, int x,
                               void (TfrmPrincipal::*handler)(), QAction*& item);
    bool m_mostrada = false;
};

extern TfrmPrincipal* frmPrincipal;

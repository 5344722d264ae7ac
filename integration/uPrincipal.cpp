#include "integration/uPrincipal.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "base/logger.h"
#include "controls/Dbi.h"
#include "integration/application.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/inifile.h"
#include "runtime/program.h"

TfrmPrincipal* frmPrincipal = nullptr;

using integration::guarded;

namespace {

QString qs(const char* s) { return QString::fromUtf8(s); }

void habilita(QWidget* botao, QAction* item, bool ligado)
{
    botao->setEnabled(ligado);
    item->setEnabled(ligado);
}

// Said once per run in the program's log, however often the window is minimised.
void AvisaSemBandeja()
{
    static std::once_flag avisado;
    std::call_once(avisado, [] {
        try {
            LogWrite(TLevel::Warning, TLogSender::Classe("uPrincipal", "TfrmPrincipal"),
                     "ApplicationEvents1Minimize", integration::aviso_sem_bandeja);
        } catch (const std::exception&) {
            // A log that cannot be written does not keep the window from minimising.
        }
    });
}

}  // namespace

TApplicationEvents::TApplicationEvents(QWidget* watched) : QObject(watched)
{
    setObjectName("ApplicationEvents1");
    watched->installEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto* w = static_cast<QWidget*>(watched);
        // Hiding from inside the state change confuses the window manager: do it right after.
        if (w->isVisible() && w->isMinimized() && OnMinimize)
            QMetaObject::invokeMethod(this, [this] { OnMinimize(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmPrincipal");
    setWindowTitle(qs("Integração do Torvik com WMS"));
    setFont(QFont("Tahoma", 8));
    setFixedSize(329, 202);

    pnGeral = new QFrame(this);
    pnGeral->setObjectName("pnGeral");
    pnGeral->setGeometry(0, 0, 329, 202);

    imgLogo = new QLabel(pnGeral);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setGeometry(8, 8, 68, 68);
    imgLogo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(68, 68));

    QFont titulo("Source Code Pro");
    titulo.setBold(true);
    titulo.setPixelSize(20);
    Label1 = new QLabel(qs("INTEGRAÇÃO"), pnGeral);
    Label1->setObjectName("Label1");
    Label1->setGeometry(84, 8, 240, 27);
    Label2 = new QLabel("TORVIK X WMS", pnGeral);
    Label2->setObjectName("Label2");
    Label2->setGeometry(84, 35, 240, 27);
    for (auto* l : {Label1, Label2})
        l->setFont(titulo);

    lblVersao = new QLabel(pnGeral);
    lblVersao->setObjectName("lblVersao");
    lblVersao->setGeometry(84, 62, 240, 14);

    auto numero = [this](const char* nome, int y) {
        auto* e = new TDBIEditNumber(pnGeral);
        e->setObjectName(nome);
        e->setGeometry(240, y, 81, 21);
        e->setToolTip("Tempo em Minuto");
        e->SetMaxLength(10);
        e->SetFormat("0");
        e->SetDecimals(4);
        e->SetAllowNegative(true);
        e->SetCalculatorKey(QKeySequence(Qt::Key_F2));
        return e;
    };
    lblCarregamentoView = new QLabel(qs("Tempo de Validação Cadastro:"), pnGeral);
    lblCarregamentoView->setObjectName("lblCarregamentoView");
    lblCarregamentoView->setGeometry(8, 89, 228, 14);
    ednTempoView = numero("ednTempoView", 86);
    Label3 = new QLabel(qs("Tempo de Validação das Movimentações:"), pnGeral);
    Label3->setObjectName("Label3");
    Label3->setGeometry(8, 116, 228, 14);
    ednMovimentacao = numero("ednMovimentacao", 113);

    pooMenu = new QMenu(this);
    pooMenu->setObjectName("pooMenu");
    btnConfiguracoes = CriaBotao("btnConfiguracoes", "Configurações", 8,
                                 &TfrmPrincipal::btnConfiguracoesClick, mmConfiguracoes);
    btnIniciarProcesso = CriaBotao("btnIniciarProcesso", "Iniciar", 114,
                                   &TfrmPrincipal::btnIniciarProcessoClick, mmIniciar);
    btnStop = CriaBotao("btnStop", "Parar", 220, &TfrmPrincipal::btnStopClick, mmParar);
    mmConfiguracoes->setObjectName("mmConfiguracoes");
    mmIniciar->setObjectName("mmIniciar");
    mmParar->setObjectName("mmParar");
    btnConfiguracoes->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnIniciarProcesso->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));

    TryWMS = new QSystemTrayIcon(this);
    TryWMS->setObjectName("TryWMS");
    TryWMS->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    TryWMS->setToolTip(qs("Integração Torvik X WMS"));
    TryWMS->setContextMenu(pooMenu);
    connect(TryWMS, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::DoubleClick)
                    guarded([this] { TryWMSDblClick(); });
            });

    BandejaDisponivel = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    ApplicationEvents1 = new TApplicationEvents(this);
    ApplicationEvents1->OnMinimize = [this] { guarded([this] { ApplicationEvents1Minimize(); }); };

    // Kept from the first versions; the cycles run on the worker tasks alone.
    tmView = new QTimer(this);
    tmView->setObjectName("tmView");
    connect(tmView, &QTimer::timeout, this, &TfrmPrincipal::tmViewTimer);
    TimerMovimentacao = new QTimer(this);
    TimerMovimentacao->setObjectName("TimerMovimentacao");
    connect(TimerMovimentacao, &QTimer::timeout, this, &TfrmPrincipal::TimerMovimentacaoTimer);
    // Qt tells of no tray program that ends: it is asked after.
    tmBandeja = new QTimer(this);
    tmBandeja->setObjectName("tmBandeja");
    tmBandeja->setInterval(1500);
    connect(tmBandeja, &QTimer::timeout, this, [this] { guarded([this] { tmBandejaTimer(); }); });

    FormCreate();
}

TfrmPrincipal::~TfrmPrincipal()
{
    // The tasks work on this window's state: it goes only after every body has returned.
    CancelaTarefas({2, 1, 3, 4});
    AguardaTarefas(false);
}

TDBISpeedButton* TfrmPrincipal::CriaBotao(const char* nome, const char* texto, int x,
                                          void (TfrmPrincipal::*handler)(), QAction*& item)
{
    auto* b = new TDBISpeedButton(pnGeral);
    b->setObjectName(nome);
    b->setText(qs(texto));
    b->setGeometry(x, 148, 101, 46);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The button runs OnClick from its own click.
    b->OnClick = [this, handler] { guarded([this, handler] { (this->*handler)(); }); };

    item = pooMenu->addAction(qs(texto));
    connect(item, &QAction::triggered, this,
            [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    return b;
}

void TfrmPrincipal::FormCreate()
{
    ConfiguraRegrasMapeamento();
}

void TfrmPrincipal::showEvent(QShowEvent* event)
{
    if (!m_mostrada) {
        if (const QScreen* tela = screen())
            move(tela->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
    guarded([this] { FormShow(); });
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    bool CanClose = true;
    FormCloseQuery(CanClose);
    if (!CanClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

std::string TfrmPrincipal::ObtemVersaoArquivo()
{
    const runtime::file_version_number v = runtime::file_version();
    char texto[64];
    std::snprintf(texto, sizeof texto, "%d.%d.%d.%d", v.major, v.minor, v.release, v.build);
    return texto;
}

void TfrmPrincipal::FormShow()
{
    // Restoring from the icon shows the window again; the tasks read these two meanwhile.
    if (!m_mostrada) {
        m_mostrada = true;
        Versao = "Versão: " + ObtemVersaoArquivo();
        lblVersao->setText(QString::fromStdString(Versao));
        DiretorioLog = runtime::program_path("Log").string();
    }
    // A folder that cannot be made is left for the first log write to report.
    try {
        runtime::make_program_folder(DiretorioLog);
    } catch (const std::exception&) {
    }
}

void TfrmPrincipal::FormCloseQuery(bool& CanClose)
{
    CanClose = runtime::dialogs().message({qs("Confirmação").toStdString(),
                                           "Deseja realmente sair do sistema?",
                                           runtime::dialog_icon::question,
                                           runtime::dialog_buttons::yes_no}) ==
               runtime::dialog_result::yes;
}

void TfrmPrincipal::FormClose()
{
    CancelaTarefas({2, 1, 3, 4});
    QCoreApplication::quit();
}

void TfrmPrincipal::ApplicationEvents1Minimize()
{
    // Hidden on a desktop without a notification area, the window could never come back and
    // only killing the program would end it: there it is only minimised, staying on screen.
    if (!BandejaDisponivel()) {
        AvisaSemBandeja();
        setWindowState(windowState() | Qt::WindowMinimized);
        return;
    }
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    // Without its native window while in the icon: the one made when it shows again starts in
    // the state asked for. X11 maps a withdrawn window again as soon as its state leaves
    // minimised, before it says the new state, and the window manager then maps it minimised.
    if (QWindow* janela = windowHandle())
        janela->destroy();
    TryWMS->setVisible(true);
    tmBandeja->start();
}

void TfrmPrincipal::tmBandejaTimer()
{
    if (isVisible()) {
        tmBandeja->stop();
        return;
    }
    if (BandejaDisponivel())
        return;
    // The tray program ended with the window in it: on screen again, minimised, as where there
    // never was one, however it was hidden or restored before (the native window made for it
    // starts in the window's state).
    tmBandeja->stop();
    TryWMS->setVisible(false);
    AvisaSemBandeja();
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    show();
}

void TfrmPrincipal::TryWMSDblClick()
{
    tmBandeja->stop();
    TryWMS->setVisible(false);
    // The window's own state first: the native window made for it is made in that state.
    if (QWindow* janela = windowHandle())
        janela->setWindowStates(janela->windowStates() & ~Qt::WindowMinimized);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmPrincipal::btnConfiguracoesClick()
{
    // The file is read again however the dialog ended, even when it could not open; but not when
    // it could not be read at all: another program holding it would keep the second read waiting
    // as long as the first, and a save left interrupted would be refused again.
    std::exception_ptr falha;
    try {
        TFrmConfiguracoes dialogo(nullptr);
        dialogo.ShowModal();
    } catch (const runtime::file_in_use&) {
        throw;
    } catch (const runtime::interrupted_save&) {
        throw;
    } catch (...) {
        falha = std::current_exception();
    }
    LerConfiguracoes();
    if (falha)
        std::rethrow_exception(falha);
}

void TfrmPrincipal::HabilitaBotoesParado()
{
    habilita(btnIniciarProcesso, mmIniciar, true);
    habilita(btnConfiguracoes, mmConfiguracoes, true);
    habilita(btnStop, mmParar, false);
}

void TfrmPrincipal::HabilitaBotoesExecutando()
{
    habilita(btnIniciarProcesso, mmIniciar, false);
    habilita(btnConfiguracoes, mmConfiguracoes, false);
    habilita(btnStop, mmParar, true);
}

void TfrmPrincipal::LerConfiguracoes()
{
    integration::le_configuracoes(TIniFile(ArquivoConfiguracoes()), *this);
}

/*
 * Carries the shared life of the ERP's windows, from the connection check on creation to the
 * shortcut cleanup on close. TFrmPattern::Create reaches FormCreate through DoCreate, after the
 * constructors, so queries must be registered by then. The alignment and size recorded there are
 * what a later restore goes back to, through changeEvent, WMSysCommand and RestauraTamanhoPadrao.
 * FormClose and FormDestroy share RemoveAtalho, which copes with being called twice. The main form
 * is one process-wide pointer, the reference for centring.
 */
#include "base/uFrmPadrao3.h"

#include <cstdlib>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QWindowStateChangeEvent>

#include "base/TkBibl.h"
#include "runtime/dialogs.h"
#include "runtime/strutils.h"

namespace {

QPointer<QWidget>& the_main_form()
{
    // The QPointer turns null by itself when the form is deleted, and centring then falls back to
    // the screen.
    static QPointer<QWidget> form;
    return form;
}

// Ends the process there and then, as the platform's process end does: nothing else runs.
[[noreturn]] void encerra_processo()
{
    std::_Exit(1);
}

const char* const sem_verificacao[] = {"frmlogin", "frmloginmodulo", "frmmenuprincipal", "frmprincipal",
                                       "frmerrosistema"};

// Matches a fragment, not the whole name: "TFrmLogin" becomes "tfrmlogin" and contains "frmlogin".
// Entries in the list must therefore be in lower case.
bool dispensa_verificacao(const std::string& classe)
{
    const std::string minusculo = LowerCase(classe);
    for (const char* nome : sem_verificacao)
        if (minusculo.find(nome) != std::string::npos)
            return true;
    return false;
}

TcxStyle estilo(QColor fundo, bool negrito, QColor texto)
{
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    tahoma.setBold(negrito);
    return {fundo, texto, tahoma};
}

}  // namespace

TcxStylesTorvik::TcxStylesTorvik()
    : cxStyle23(estilo(Qt::white, true, Qt::black)),
      cxStyle24(estilo(QColor(247, 247, 247), false, Qt::black)),
      cxStyle25(estilo(Qt::white, false, Qt::black)),
      cxStyle26(estilo(QColor(225, 211, 235), false, {})),
      cxStyle27(estilo(Qt::white, false, Qt::black)),
      cxStyle28(estilo(QColor(225, 211, 235), false, Qt::black)),
      cxStyle29(estilo({}, false, {}))
{
}

QWidget* main_form() { return the_main_form(); }

void set_main_form(QWidget* form) { the_main_form() = form; }

TFrmPadrao3::TFrmPadrao3(QWidget* parent) : TFrmPattern(parent)
{
    setObjectName("FrmPadrao3");
    setWindowTitle("FrmPadrao3");
}

TFrmPadrao3::~TFrmPadrao3()
{
    TFrmPadrao3::FormDestroy();
}

void TFrmPadrao3::FormCreate()
{
    TFrmPattern::FormCreate();
    if (DMBiblioteca && DMBiblioteca->Encerrando)
        encerra_processo();
    // Only an open connection is probed; with a closed one the form is created without the
    // question.
    if (DMBiblioteca && !dispensa_verificacao(ClassName()) && DMBiblioteca->Conexao &&
        DMBiblioteca->Conexao->Connected())
        VerificaConexao();

    // RestauraTamanhoPadrao goes back to these, so a size set after creation is not what a restore
    // returns to.
    AlignDefault = Align;
    HeightDefault = height();
    WidthDefault = width();
    OnErroCreate = false;
    try {
        if (DMBiblioteca)
            for (TFDQuery* q : m_queries)
                TConnectionManager::SetConnection(*q, false);
        // Reset here, so a FreeOnClose set in a constructor is lost; set it after Create returns.
        FreeOnClose = false;
        RestauraPageControls();
    } catch (const std::exception&) {
        // DoCreate catches the rethrown exception, reports it and still hands out the form, so
        // this flag is what tells the caller that creation failed.
        OnErroCreate = true;
        throw;
    }
}

// Loops until the probe works, the error is an aborted transaction, a reconnect succeeds, or the
// user declines and the process ends.
void TFrmPadrao3::VerificaConexao()
{
    std::string falha_reconexao;
    for (;;) {
        std::string erro;
        try {
            ObtemValorCampo("tab_parametro_sistema", "val_parametro", "cod_parametro = 1");
            GravaAcessoFormulario(ClassName(), objectName().toStdString());
            return;
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // The form opens anyway; the transaction's owner sees the failure.
        if (LowerCase(erro).find("current transaction is aborted") != std::string::npos)
            return;
        // The first question shows the probe's error, later ones the error of the last failed
        // reconnect.
        const std::string pergunta =
            "Houve uma perda de conexão com o servidor da base de dados.\r\n"
            "Verifique se a internet ou a rede está funcionando normalmente.\r\n"
            "Erro gerado: " + (falha_reconexao.empty() ? erro : falha_reconexao) +
            "\n\r\r\nDeseja tentar reconectar agora?";
        const auto resposta = runtime::dialogs().message(
            {"Erro", pergunta, runtime::dialog_icon::error, runtime::dialog_buttons::yes_no});
        if (resposta != runtime::dialog_result::yes) {
            runtime::dialogs().error("Erro", "Falha na conexão com o banco de dados.\r\n" + erro +
                                                 "\r\n\r\nA aplicação será encerrada.");
            encerra_processo();
        }
        try {
            DMBiblioteca->Conexao->Close();
            DMBiblioteca->Conexao->Open();
            return;
        } catch (const std::exception& e) {
            falha_reconexao = e.what();
        }
    }
}

void TFrmPadrao3::RemoveAtalho()
{
    if (FAtalhoJanela) {
        QToolButton* botao = FAtalhoJanela;
        FAtalhoJanela = nullptr;
        delete botao;
    }
}

void TFrmPadrao3::FormClose(TCloseAction& Action)
{
    try {
        if (ItemAction)
            ItemAction->setChecked(false);
    } catch (...) {
    }
    try {
        if (ItemBar)
            ItemBar->setChecked(false);
    } catch (...) {
    }
    RemoveAtalho();
    // A window tied to a menu action is freed even without FreeOnClose; otherwise closeEvent's
    // caHide stands.
    if (FreeOnClose || ItemAction)
        Action = caFree;
}

void TFrmPadrao3::FormDestroy()
{
    RemoveAtalho();
}

void TFrmPadrao3::FormKeyDown(int&, Qt::KeyboardModifiers) {}

void TFrmPadrao3::RestauraFormulario()
{
    if (!isVisible()) {
        show();
        return;
    }
    // Drops only the minimised bit, so a maximised window comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TFrmPadrao3::RestauraPageControls()
{
    for (QTabWidget* paginas : findChildren<QTabWidget*>())
        paginas->setCurrentIndex(0);
}

void TFrmPadrao3::OnFormActivateErro()
{
    // Posted, not called, so the running handler finishes first; Qt owns and deletes the event.
    QCoreApplication::postEvent(this, new QCloseEvent);
}

void TFrmPadrao3::WMSysCommand(int command)
{
    if (command == SC_MAXIMIZE) {
        Align = alClient;
        if (!isWindow() && parentWidget())
            setGeometry(parentWidget()->contentsRect());
    } else if (command == SC_RESTORE) {
        RestauraTamanhoPadrao();
    }
}

void TFrmPadrao3::changeEvent(QEvent* event)
{
    TFrmPattern::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates antes = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const Qt::WindowStates agora = windowState();
    // Only changes count: maximised to normal restores, while maximised to minimised does neither.
    if ((agora & Qt::WindowMaximized) && !(antes & Qt::WindowMaximized))
        WMSysCommand(SC_MAXIMIZE);
    else if ((antes & Qt::WindowMaximized) && !(agora & (Qt::WindowMaximized | Qt::WindowMinimized)))
        WMSysCommand(SC_RESTORE);
}

void TFrmPadrao3::RestauraTamanhoPadrao()
{
    // A form designed as alClient gets alNone, since filling the parent would contradict the
    // recorded size.
    Align = AlignDefault == alClient ? alNone : AlignDefault;
    resize(WidthDefault, HeightDefault);
    CentralizaFormulario();
}

void TFrmPadrao3::CentralizaFormulario()
{
    QSize principal;
    if (const QWidget* form = main_form())
        principal = form->size();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        principal = screen->availableGeometry().size();
    // With a 1024 x 768 main form and a 329 x 206 window this gives (347, 281).
    move((principal.width() - width()) / 2, (principal.height() - height()) / 2);
}

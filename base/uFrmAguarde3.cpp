#include "base/uFrmAguarde3.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "base/Gauges.h"
#include "runtime/resources.h"

namespace {

QLabel* icone(QWidget* pai, const char* nome, const char* recurso, int esquerda)
{
    auto* ico = new QLabel(pai);
    ico->setObjectName(nome);
    ico->setGeometry(esquerda, 23, 32, 32);
    ico->setAttribute(Qt::WA_TranslucentBackground);
    QPixmap figura;
    const auto bytes = runtime::find_resource(recurso, "BITMAP");
    figura.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    ico->setPixmap(figura);
    ico->hide();
    return ico;
}

void bombeia_mensagens()
{
    QCoreApplication::processEvents();
}

}  // namespace

TFrmAguarde::TFrmAguarde(QWidget* parent) : TFrmPadrao3(parent)
{
    setObjectName("FrmAguarde");
    setWindowTitle("Aguarde...");
    resize(288, 81);

    pnPrincipal = new QFrame(this);
    pnPrincipal->setObjectName("pnPrincipal");
    pnPrincipal->setGeometry(0, 3, 288, 77);
    pnPrincipal->setFrameShape(QFrame::NoFrame);

    IcoConexao = icone(pnPrincipal, "IcoConexao", "IMG_AGUARDE_CONEXAO", 8);
    IcoProcesso = icone(pnPrincipal, "IcoProcesso", "IMG_AGUARDE_PROCESSO", 8);
    IcoBusca = icone(pnPrincipal, "IcoBusca", "IMG_AGUARDE_BUSCA", 8);
    IcoSalvar = icone(pnPrincipal, "IcoSalvar", "IMG_AGUARDE_SALVAR", 7);

    GroupBox1 = new QGroupBox(pnPrincipal);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(288 - 5 - 236, 5, 236, 67);
    lbMensagem = new QLabel("(MENSAGEM)", GroupBox1);
    lbMensagem->setObjectName("lbMensagem");
    lbMensagem->setAlignment(Qt::AlignCenter);
    lbMensagem->setWordWrap(true);
    QFont negrito("Tahoma");
    negrito.setPixelSize(11);
    negrito.setBold(true);
    lbMensagem->setFont(negrito);
    QPalette preto = lbMensagem->palette();
    preto.setColor(QPalette::WindowText, Qt::black);
    lbMensagem->setPalette(preto);
    auto* caixa = new QVBoxLayout(GroupBox1);
    caixa->setContentsMargins(2, 2, 2, 2);
    caixa->addWidget(lbMensagem);

    pnProgress = new QFrame(this);
    pnProgress->setObjectName("pnProgress");
    pnProgress->setGeometry(0, 82, 288, 30);
    pnProgress->setFrameShape(QFrame::NoFrame);
    BarraProgresso = new TGauge(pnProgress);
    BarraProgresso->setObjectName("BarraProgresso");
    BarraProgresso->setGeometry(8, 0, 288 - 8 - 5, 30 - 5);
    BarraProgresso->SetForeColor(QColor(0, 0, 128));
    BarraProgresso->SetProgress(0);
    BarraProgresso->hide();
}

QPointer<TFrmAguarde> TFrmAguarde::ShowMsg(const std::string& Mensagem, int Tipo, int MaxValue)
{
    QPointer<TFrmAguarde> form = Create<TFrmAguarde>();
    if (Tipo == 999) {
        // The program's own icon in the process position.
        form->IcoProcesso->clear();
        form->IcoProcesso->setPixmap(QApplication::windowIcon().pixmap(32, 32));
        Tipo = 2;
    }
    form->lbMensagem->setText(QString::fromStdString(Mensagem));
    form->IcoConexao->setVisible(Tipo == 0);
    form->IcoBusca->setVisible(Tipo == 1);
    form->IcoProcesso->setVisible(Tipo == 2);
    form->IcoSalvar->setVisible(Tipo == 3);
    if (MaxValue > 0)
        form->InicializaBarraProgresso(MaxValue);
    form->show();
    bombeia_mensagens();
    return form;
}

void TFrmAguarde::SetMsg(const std::string& Mensagem)
{
    lbMensagem->setText(QString::fromStdString(Mensagem));
    bombeia_mensagens();
}

void TFrmAguarde::CloseMsg()
{
    PodeFechar = true;
    QPointer<TFrmAguarde> self(this);
    close();
    bombeia_mensagens();
    // Freed here, so that the caller's guarded pointer is null when this returns.
    if (self)
        QCoreApplication::sendPostedEvents(self, QEvent::DeferredDelete);
}

void TFrmAguarde::Init(const std::string& Mensagem, int ValorMaximo)
{
    SetMsg(Mensagem);
    InicializaBarraProgresso(ValorMaximo);
}

void TFrmAguarde::InicializaBarraProgresso(int ValorMaximo)
{
    BarraProgresso->SetForeColor(QColor(65, 30, 90));
    resize(width(), 150);
    BarraProgresso->SetProgress(0);
    BarraProgresso->SetMaxValue(ValorMaximo == 0 ? 1 : ValorMaximo);
    BarraProgresso->show();
    bombeia_mensagens();
}

void TFrmAguarde::IncrementaBarraProgresso(int Valor)
{
    BarraProgresso->SetProgress(Valor);
    bombeia_mensagens();
}

void TFrmAguarde::AtualizaProgresso()
{
    BarraProgresso->SetProgress(BarraProgresso->Progress() + 1);
    bombeia_mensagens();
}

void TFrmAguarde::FormCreate()
{
    PodeFechar = false;
}

void TFrmAguarde::FormShow()
{
    bombeia_mensagens();
}

void TFrmAguarde::FormCloseQuery(bool& CanClose)
{
    CanClose = PodeFechar;
}

void TFrmAguarde::FormClose(TCloseAction& Action)
{
    Action = caFree;
}

void TFrmAguarde::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (Key == VK_F8 && Shift == Qt::ControlModifier) {
        PodeFechar = true;
        Key = 0;
        close();
    }
}

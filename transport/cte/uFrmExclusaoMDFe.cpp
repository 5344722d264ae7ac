/*
 * Builds a small fixed dialog with a message and three buttons, and records which button was
 * pressed. Each click handler passes its own number to Escolhe, which stores it in Resultado and
 * closes the dialog. The caller can replace the message through SetMsg before showing it.
 */
#include "transport/cte/uFrmExclusaoMDFe.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

TFrmExclusaoMDFe::TFrmExclusaoMDFe(QWidget* parent) : TFrmPadrao3(parent)
{
    setObjectName("FrmExclusaoMDFe");
    setWindowTitle(QString::fromUtf8("Exclusão MDF-e"));
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so there is no close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(314, 68);

    lblMsg = new QLabel(QString::fromUtf8("Existe MDF-e vinculado ao CT-e"), this);
    lblMsg->setObjectName("lblMsg");
    QFont negrito = lblMsg->font();
    negrito.setBold(true);
    lblMsg->setFont(negrito);
    lblMsg->move(8, 5);
    lblMsg->resize(299, 16);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 24, 299, 2);

    const auto botao = [this](const char* nome, const char* texto, int left, int width, void (TFrmExclusaoMDFe::*clique)()) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(nome);
        b->setGeometry(left, 35, width, 25);
        // Without auto-default, Enter does not press whichever button has the focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, clique] { (this->*clique)(); });
        return b;
    };
    btnRemoverCTe = botao("btnRemoverCTe", "Remover CT-e", 8, 110, &TFrmExclusaoMDFe::btnRemoverCTeClick);
    btnExcluirMDFe = botao("btnExcluirMDFe", "Excluir MDF-e", 120, 110, &TFrmExclusaoMDFe::btnExcluirMDFeClick);
    btnCancelar = botao("btnCancelar", "Cancelar", 232, 75, &TFrmExclusaoMDFe::btnCancelarClick);
    setTabOrder(btnRemoverCTe, btnExcluirMDFe);
    setTabOrder(btnExcluirMDFe, btnCancelar);
}

void TFrmExclusaoMDFe::SetMsg(const std::string& Texto) { lblMsg->setText(QString::fromStdString(Texto)); }

// Resultado is set before done() ends the dialog. Cancelling also closes with Accepted, so the
// caller must look at Resultado, not at the dialog's return code.
void TFrmExclusaoMDFe::Escolhe(int resultado)
{
    Resultado = resultado;
    done(QDialog::Accepted);
}

void TFrmExclusaoMDFe::btnCancelarClick() { Escolhe(1); }
void TFrmExclusaoMDFe::btnRemoverCTeClick() { Escolhe(2); }
void TFrmExclusaoMDFe::btnExcluirMDFeClick() { Escolhe(3); }

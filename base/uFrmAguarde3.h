#pragma once
// TFrmAguarde: the small modeless window long operations show while they run: a message, an
// icon for the kind of work (0 connection, 1 search, 2 process, 3 save, 999 the program's own
// icon) and an optional progress bar. Every update pumps the message queue once so that it
// repaints while the caller keeps the main thread busy.
#include <string>

#include <QPointer>
#include <QSize>
#include <QStringList>

#include "base/uFrmPadrao3.h"

class QFrame;
class QGroupBox;
class QLabel;
class TGauge;

class TFrmAguarde : public TFrmPadrao3 {
public:
    explicit TFrmAguarde(QWidget* parent = nullptr);

    // Creates, fills and shows a wait window. The caller ends it either by deleting it or by
    // CloseMsg, never both; after CloseMsg (or Ctrl+F8) the window frees itself and the pointer
    // given here becomes null.
    static QPointer<TFrmAguarde> ShowMsg(const std::string& Mensagem, int Tipo, int MaxValue);

    void SetMsg(const std::string& Mensagem);
    // The message's lines as the window draws them in its label; a word wider than the label
    // breaks where the line ends, and of a message taller than the label show the lines from
    // the top that fit whole, the last cut short with an ellipsis.
    QStringList LinhasDaMensagem() const;
    void CloseMsg();
    void Init(const std::string& Mensagem, int ValorMaximo);
    void InicializaBarraProgresso(int ValorMaximo);
    // Moves the bar to Valor (a position, not a step).
    void IncrementaBarraProgresso(int Valor);
    void AtualizaProgresso();

    // Whether the window may close; the close box and Alt+F4 do nothing while it is false.
    bool PodeFechar = false;

    // Its own handlers in place of the base form's creation and close handling.
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool& CanClose) override;
    void FormClose(TCloseAction& Action) override;
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

    QFrame* pnPrincipal = nullptr;
    QLabel* IcoConexao = nullptr;
    QLabel* IcoProcesso = nullptr;
    QLabel* IcoBusca = nullptr;
    QLabel* IcoSalvar = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* lbMensagem = nullptr;
    QFrame* pnProgress = nullptr;
    TGauge* BarraProgresso = nullptr;

private:
    // Sizes the window to its message: as drawn where the message fits in its box; otherwise
    // the box grows taller and, where the screen has no more height or a word is wider than
    // the box, wider, the whole frame never beyond the available area of the screen (a word
    // wider than that breaks where the line ends). Again once a window manager frames it.
    void AjustaAMensagem();
    // What the box took beyond its drawn size.
    QSize m_excesso;
};

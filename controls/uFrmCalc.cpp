/*
 * Runs an adding-machine calculator in which an operator key acts on the number just entered. Keys
 * and buttons edit the display text in CalcVisor; operators record themselves in CalcOperacao and
 * then call btnIgualClick, which turns the text into a number, folds it into CalcTotal, pushes a
 * tape line and writes the total back as text. One-operand functions and conversions change
 * CalcTotal first and use the same routine for tape and display. The state is global, so windows
 * share it, and Execute hands CalcTotal to its caller once the dialog is accepted.
 */
#include "controls/uFrmCalc.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "controls/editnum.h"
#include "controls/kit.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/qt_forms.h"

std::string CalcVisor;
std::string CalcEstado;
std::string CalcMensagem;
std::string CalcModo;
std::string CalcTipo;
std::string CalcOperador;
std::string CalcAngulo;
// The last number read from the display; btnx2Click computes from it rather than from the total.
double CalcOperando = 0;
double CalcTotal = 0;
double CalcMemoria = 0;
int CalcOperacao = 0;
// True while the display holds a finished result: the next digit then replaces the text, and an
// operator key only changes the pending operation without computing.
bool CalcNovoNumero = false;
// False until a first operand is in. Until then subtract, multiply and divide load the number
// instead of working against a total of 0, so 6 x 7 = gives 42 and not 0.
bool CalcTotalIniciado = false;
std::string CalcCasas;

namespace {

// Up to ten decimals without thousands grouping; trailing zeros are dropped.
const char* const flutuante = "0.##########";
const char* const divisao_por_zero = " DIVISÃO POR ZERO ";
const char* const estouro = "ESTOURO DA CAPACIDADE";
const char* const digitos_errados = "N° DE DÍGITOS ERRADOS";

// The display as a number. Typed numbers carry "."; what the calculator wrote itself carries
// the regional comma (and dots for thousands). Anything else, such as a checked CPF, reads as 0.
double le_visor(const std::string& visor)
{
    // A comma marks text the calculator formatted, so dots are dropped and the comma becomes the
    // decimal point: "1.234,56" turns into "1234.56". Without a comma a dot is the typed decimal
    // point and stays.
    std::string texto;
    if (visor.find(',') != std::string::npos) {
        for (char c : visor)
            if (c == ',')
                texto += '.';
            else if (c != '.')
                texto += c;
    } else {
        texto = visor;
    }
    // Completes partial entries: ".5" becomes "0.5", "0," has become "0." and ends as "0". A lone
    // "." passes both steps in this order and also ends as "0".
    if (!texto.empty() && texto.front() == '.')
        texto.insert(0, "0");
    if (!texto.empty() && texto.back() == '.')
        texto.pop_back();
    // A local copy fixes the separators for the normalized text and leaves the global settings
    // alone. Both are set because a regional dot for thousands would clash with the decimal point.
    TFormatSettings ponto = FormatSettings;
    ponto.DecimalSeparator = '.';
    ponto.ThousandSeparator = ',';
    double valor = 0;
    if (!TryStrToFloat(texto, valor, ponto) || !std::isfinite(valor))
        return 0;
    return valor;
}

// Builds one sunken green label, owned by its parent. The background must be filled explicitly,
// since a label does not paint its palette's window color by itself.
QLabel* painel(QWidget* pai, const char* nome, const char* texto, QRect onde,
               Qt::Alignment alinhamento = Qt::AlignCenter)
{
    auto* p = new QLabel(texto, pai);
    p->setObjectName(nome);
    p->setGeometry(onde);
    p->setAlignment(alinhamento | Qt::AlignVCenter);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    p->setAutoFillBackground(true);
    QPalette verde = p->palette();
    verde.setColor(QPalette::Window, QColor(204, 255, 204));
    verde.setColor(QPalette::WindowText, Qt::black);
    p->setPalette(verde);
    return p;
}

// Creates a titled group with an empty grid. The constructor's button helper casts the group's
// layout to QGridLayout, so a group made another way must carry a grid too.
QGroupBox* grupo(QWidget* pai, const char* nome, const char* titulo, int margem = 4)
{
    auto* g = new QGroupBox(titulo, pai);
    g->setObjectName(nome);
    auto* grade = new QGridLayout(g);
    grade->setContentsMargins(margem, margem, margem, margem);
    grade->setSpacing(2);
    return g;
}

// The width a group needs with every button as wide as its caption, or the width it was drawn
// with when that is more.
int largura(QGroupBox* g, int desenhada)
{
    // The minimum widths come first because the group's size hint is computed from them. They stay
    // on the buttons afterwards, so a later layout cannot squeeze a caption.
    for (QPushButton* b : g->findChildren<QPushButton*>())
        b->setMinimumWidth(runtime::caption_width(*b));
    return std::max(desenhada, g->minimumSizeHint().width());
}

// True for an empty text as well, so callers check the length themselves.
bool digitos(const std::string& texto)
{
    for (char c : texto)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Modulo 11 check digit for a weighted sum. Remainders 0 and 1 give 0, the others 11 minus the
// remainder, which keeps the result within 0 to 9: a sum of 162 leaves 8 and gives 3.
int digito_verificador(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

}  // namespace

TFrmCalc::TFrmCalc(QWidget* parent) : TFrmPadrao3(parent)
{
    setObjectName("FrmCalc");
    setWindowTitle("Calculadora");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(390, 443);

    // Makes a button owned by its group, places it in the grid and connects it to a member
    // function or a lambda. Auto-default is off so that Enter does not click a button of the
    // dialog and can serve as "=".
    auto botao = [this](QGroupBox* g, const char* nome, const QString& texto, int linha, int coluna,
                        auto clique, int colunas = 1) {
        auto* b = new QPushButton(texto, g);
        b->setObjectName(nome);
        // The keys go to the form, never to a focused button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        static_cast<QGridLayout*>(g->layout())->addWidget(b, linha, coluna, 1, colunas);
        connect(b, &QPushButton::clicked, this, clique);
        return b;
    };

    gboxArt = grupo(this, "gboxArt", "Operações Aritméticas");
    for (int d = 0; d < 10; ++d) {
        auto* b = new QPushButton(QString::number(d), gboxArt);
        b->setObjectName("btn" + QString::number(d));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        // Keypad order with 7 8 9 on top: 7 lands in row 0, column 0, and 1 in row 2, column 0.
        // Zero falls outside the pattern and starts row 3.
        const int linha = d == 0 ? 3 : 2 - (d - 1) / 3;
        const int coluna = d == 0 ? 0 : (d - 1) % 3;
        static_cast<QGridLayout*>(gboxArt->layout())->addWidget(b, linha, coluna);
        connect(b, &QPushButton::clicked, this, [this, d] { Digito(char('0' + d)); });
        btnDigito[d] = b;
    }
    btnPonto = botao(gboxArt, "btnPonto", ".", 3, 1, [this] { Digito('.'); });
    btnIgual = botao(gboxArt, "btnIgual", "=", 3, 2, &TFrmCalc::btnIgualClick);
    btnDiv = botao(gboxArt, "btnDiv", "÷", 0, 3, &TFrmCalc::btnDivClick);
    btnMult = botao(gboxArt, "btnMult", "x", 1, 3, &TFrmCalc::btnMultClick);
    btnMenos = botao(gboxArt, "btnMenos", "-", 2, 3, &TFrmCalc::btnMenosClick);
    btnMais = botao(gboxArt, "btnMais", "+", 3, 3, &TFrmCalc::btnMaisClick);

    gboxCf = grupo(this, "gboxCf", "Operações Científicas");
    btnSQR = botao(gboxCf, "btnSQR", "√", 0, 0, &TFrmCalc::btnSQRClick);
    btnx2 = botao(gboxCf, "btnx2", "x²", 0, 1, &TFrmCalc::btnx2Click);
    btnx3 = botao(gboxCf, "btnx3", "x³", 0, 2, &TFrmCalc::btnx3Click);
    btn1x = botao(gboxCf, "btn1x", "1/x", 1, 0, &TFrmCalc::btn1xClick);
    btnFat = botao(gboxCf, "btnFat", "n!", 1, 1, &TFrmCalc::btnFatClick);
    btnPer = botao(gboxCf, "btnPer", "%", 1, 2, &TFrmCalc::btnPerClick);
    btnSIN = botao(gboxCf, "btnSIN", "SIN", 2, 0, &TFrmCalc::btnSINClick);
    btnCOS = botao(gboxCf, "btnCOS", "COS", 2, 1, &TFrmCalc::btnCOSClick);
    btnTAN = botao(gboxCf, "btnTAN", "TAN", 2, 2, &TFrmCalc::btnTANClick);
    btnPI = botao(gboxCf, "btnPI", "PI", 3, 0, &TFrmCalc::btnPIClick);
    btnSinal = botao(gboxCf, "btnSinal", "±", 3, 1, &TFrmCalc::btnSinalClick);
    btnLimpar = botao(gboxCf, "btnLimpar", "&Limpar", 3, 2, &TFrmCalc::btnLimparClick);
    // Two columns: "RADIANOS" is the widest caption of the group.
    btnRadgrau = botao(gboxCf, "btnRadgrau", "Radianos", 4, 0, &TFrmCalc::btnRadgrauClick, 2);
    btnCorrigir = botao(gboxCf, "btnCorrigir", "&Corrigir", 4, 2, &TFrmCalc::btnCorrigirClick);

    gboxMemo = grupo(this, "gboxMemo", "Memo");
    btnMC = botao(gboxMemo, "btnMC", "MC", 0, 0, &TFrmCalc::btnMCClick);
    btnMT = botao(gboxMemo, "btnMT", "M&T", 1, 0, &TFrmCalc::btnMTClick);
    btnMS = botao(gboxMemo, "btnMS", "M&S", 2, 0, &TFrmCalc::btnMSClick);
    btnMMais = botao(gboxMemo, "btnMMais", "M+", 3, 0, &TFrmCalc::btnMMaisClick);

    // These four sit outside the groups at fixed positions. OK and Cancel are hidden from the
    // start and shown by Execute, where accepting or rejecting has a caller to answer.
    btnExpandir = new QPushButton("Expandir Funções", this);
    btnExpandir->setObjectName("btnExpandir");
    btnExpandir->setGeometry(5, 314, 120, 25);
    btnRetrair = new QPushButton("Retrair Funções", this);
    btnRetrair->setObjectName("btnRetrair");
    btnRetrair->setGeometry(130, 314, 120, 25);
    btOk = new QPushButton("&OK", this);
    btOk->setObjectName("btOk");
    btOk->setGeometry(255, 314, 62, 25);
    btCancelar = new QPushButton("&Cancelar", this);
    btCancelar->setObjectName("btCancelar");
    btCancelar->setGeometry(322, 314, 63, 25);
    for (QPushButton* b : {btnExpandir, btnRetrair, btOk, btCancelar}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    btOk->hide();
    btCancelar->hide();
    connect(btnExpandir, &QPushButton::clicked, this, &TFrmCalc::btnExpandirClick);
    connect(btnRetrair, &QPushButton::clicked, this, &TFrmCalc::btnRetrairClick);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Below the fold of the shorter heights: the conversions, and on their right the checks
    // above the display modes.
    gboxCM = grupo(this, "gboxCM", "Conversões de Unidades", 2);
    btnQM = botao(gboxCM, "btnQM", "Quilômetros - &Milhas", 0, 0, &TFrmCalc::btnQMClick);
    btnMQ = botao(gboxCM, "btnMQ", "Milhas - &Quilômetros", 0, 1, &TFrmCalc::btnMQClick);
    btnLG = botao(gboxCM, "btnLG", "Litros - Galões", 1, 0, &TFrmCalc::btnLGClick);
    btnGL = botao(gboxCM, "btnGL", "Galões - Litros", 1, 1, &TFrmCalc::btnGLClick);
    btnCF = botao(gboxCM, "btnCF", "°C - °F", 2, 0, &TFrmCalc::btnCFClick);
    btnFC = botao(gboxCM, "btnFC", "°F - °C", 2, 1, &TFrmCalc::btnFCClick);
    btnQL = botao(gboxCM, "btnQL", "Quilos-Libras", 3, 0, &TFrmCalc::btnQLClick);
    btnLQ = botao(gboxCM, "btnLQ", "Libras-Quilos", 3, 1, &TFrmCalc::btnLQClick);
    gboxCM->hide();
    gboxVr = grupo(this, "gboxVr", "Verificações", 2);
    btnCPF = botao(gboxVr, "btnCPF", "Verificar CPF", 0, 0, &TFrmCalc::btnCPFClick);
    btnCNPJ = botao(gboxVr, "btnCNPJ", "Verificar CNPJ", 0, 1, &TFrmCalc::btnCNPJClick);
    btnDiaSem = botao(gboxVr, "btnDiaSem", "Dia da Semana", 1, 0, &TFrmCalc::btnDiaSemClick, 2);
    gboxModo = grupo(this, "gboxModo", "Modo de Exibição", 2);
    btn2c = botao(gboxModo, "btn2c", ",00", 0, 0, &TFrmCalc::btn2cClick);
    btn4c = botao(gboxModo, "btn4c", ",0000", 0, 1, &TFrmCalc::btn4cClick);
    btnPF = botao(gboxModo, "btnPF", "PF", 0, 2, &TFrmCalc::btnPFClick);
    // Measured as the window shows them: every mode bold (see btnLimparClick).
    for (QPushButton* b : {btn2c, btn4c, btnPF}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }

    // The window is as wide as drawn unless the groups below the fold need more for their
    // captions; a wider window gives the top groups and the display the room over, and the OK
    // and Cancel buttons keep to its right edge. The angle button is measured with the widest
    // caption it takes (see btnRadgrauClick).
    btnRadgrau->setText("RADIANOS");
    const int cm = largura(gboxCM, 230);
    const int vr = std::max(largura(gboxVr, 145), largura(gboxModo, 145));
    const int art = largura(gboxArt, 150);
    const int cf = largura(gboxCf, 150);
    const int memo = largura(gboxMemo, 70);
    btnRadgrau->setText("Radianos");
    // The widest of three needs, each with 5-pixel margins: the drawn 390, the lower groups and
    // the upper groups. With all groups at their drawn widths both sums are exactly 390
    // (5+230+5+145+5 and 5+150+5+150+5+70+5).
    const int janela = std::max({390, 5 + cm + 5 + vr + 5, 5 + art + 5 + cf + 5 + memo + 5});
    const int direita = janela - 5 - cm - 5 - 5;
    // These groups start at 362, below the 351 and 360 pixel heights the window takes when
    // retracted or run as a dialog, so the height alone keeps them out of sight.
    gboxCM->setGeometry(5, 362, cm, 108);
    gboxVr->setGeometry(5 + cm + 5, 362, direita, 62);
    gboxModo->setGeometry(5 + cm + 5, 426, direita, 44);
    // Never negative, because the window width already covers this sum. The second group gets the
    // remainder of the halving, so an odd pixel is not lost.
    const int sobra = janela - (5 + art + 5 + cf + 5 + memo + 5);
    gboxArt->setGeometry(5, 158, art + sobra / 2, 150);
    // QRect's right() is the last pixel inside the rectangle, hence the 1 added before the gap of
    // 5.
    gboxCf->setGeometry(gboxArt->geometry().right() + 1 + 5, 158, cf + sobra - sobra / 2, 150);
    gboxMemo->setGeometry(gboxCf->geometry().right() + 1 + 5, 158, memo, 150);
    btOk->move(janela - 5 - 63 - 5 - 62, 314);
    btCancelar->move(janela - 5 - 63, 314);
    resize(janela, 443);

    // The display with its tape across the window: newest line at the bottom of the right
    // column, older ones up that column and on up the left one.
    const int visor = janela - 10;
    const int meio = visor / 2;
    pnlVisorPrin = new QWidget(this);
    pnlVisorPrin->setObjectName("pnlVisorPrin");
    pnlVisorPrin->setGeometry(5, 5, visor, 150);
    // Index 0 is the newest entry, at y = 75 in the right column; index 5 is at its top and index
    // 6 starts again at the bottom of the left one. Each line is a 40-pixel sign followed by its
    // value.
    for (int i = 0; i < 12; ++i) {
        const int x = i < 6 ? meio : 0;
        const int valor = (i < 6 ? visor - meio : meio) - 40;
        const int linha = 5 - (i % 6);
        const QString n = QString::number(i + 1);
        pnlOperan[i] = painel(pnlVisorPrin, "", "", QRect(x, linha * 15, 40, 15));
        pnlOperan[i]->setObjectName("pnlOperan" + n);
        pnlVal[i] = painel(pnlVisorPrin, "", "", QRect(x + 40, linha * 15, valor, 15), Qt::AlignRight);
        pnlVal[i]->setObjectName("pnlVal" + n);
    }
    pnlErro = painel(pnlVisorPrin, "pnlErro", "ON", QRect(0, 92, 40, 18));
    // The message panel absorbs the variable width: 40 + (visor - 210) + 60 + 70 + 40 adds up to
    // the full display width.
    pnlOper = painel(pnlVisorPrin, "pnlOper", "", QRect(40, 92, visor - 210, 18));
    pnlRadGrau = painel(pnlVisorPrin, "pnlRadGrau", "GRAU", QRect(visor - 170, 92, 60, 18));
    pnlModo = painel(pnlVisorPrin, "pnlModo", "FLUTUANTE", QRect(visor - 110, 92, 70, 18));
    pnlTipOP = painel(pnlVisorPrin, "pnlTipOP", "CALC", QRect(visor - 40, 92, 40, 18));
    pnlVisor = painel(pnlVisorPrin, "pnlVisor", "0,", QRect(0, 112, visor, 36), Qt::AlignRight);
    QFont grande = pnlVisor->font();
    grande.setPixelSize(22);
    grande.setBold(true);
    pnlVisor->setFont(grande);
}

// Resultado is 0 unless the dialog was accepted, so callers tell a cancelled run from a total of 0
// by the return value. The lambda captures locals by reference and therefore relies on the call
// finishing before this function goes on.
bool TFrmCalc::Execute(double& Resultado, bool mVisible, TFormStyle mFormStyle)
{
    Resultado = 0;
    bool ok = false;
    // Built, shown and read where widgets live, also when a worker asks for a total.
    runtime::run_on_gui_thread([&] {
        std::unique_ptr<TFrmCalc> form(Create<TFrmCalc>());
        form->setWindowFlag(Qt::WindowStaysOnTopHint, mFormStyle == fsStayOnTop);
        form->setVisible(mVisible);
        form->resize(form->width(), 360);
        form->btnExpandir->hide();
        form->btOk->show();
        form->btCancelar->show();
        ok = runtime::dialogs().modal(*form) == QDialog::Accepted;
    }, "o formulário FrmCalc");
    if (ok)
        Resultado = CalcTotal;
    return ok;
}

void TFrmCalc::FormCreate()
{
    TFrmPadrao3::FormCreate();
    resize(width(), 351);
}

// The order matters: btnPFClick ends in btnIgualClick, which may compute and write a tape line
// from leftover state, and btnLimparClick then wipes that. CalcMemoria survives both.
void TFrmCalc::FormShow()
{
    btnPFClick();
    btnLimparClick();
}

// Puts the texts and modes back to their starting values, with "0," as a display that the next
// digit replaces. CalcTotal, CalcOperacao and CalcMemoria are not touched here.
void TFrmCalc::FormActivate()
{
    CalcVisor = "0,";
    CalcTipo = "CALC";
    CalcModo = "FLUTUANTE";
    CalcMensagem.clear();
    CalcEstado = "ON";
    CalcOperador.clear();
    CalcAngulo = "GRAU";
    CalcCasas = "F";
    MostraPaineis();
    pnlTipOP->setText(QString::fromStdString(CalcTipo));
    pnlRadGrau->setText("GRAU");
    for (QLabel* p : pnlOperan)
        p->clear();
}

void TFrmCalc::FormClose(TCloseAction& Action)
{
    if (ItemAction)
        ItemAction->setChecked(false);
    Action = caFree;
}

// Virtual key codes of the top-row digits equal their characters, so they pass straight through;
// keypad digits are shifted down to '0'. The operators are recognized by their keypad codes.
void TFrmCalc::FormKeyDown(int& Key, Qt::KeyboardModifiers)
{
    if (Key >= '0' && Key <= '9')
        Digito(char(Key));
    else if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9)
        Digito(char('0' + Key - VK_NUMPAD0));
    else if (Key == VK_DIVIDE)
        btnDivClick();
    else if (Key == VK_MULTIPLY)
        btnMultClick();
    else if (Key == VK_SUBTRACT)
        btnMenosClick();
    else if (Key == VK_ADD)
        btnMaisClick();
    else if (Key == VK_RETURN)
        btnIgualClick();
    else if (Key == VK_ESCAPE) {
        // Clearing comes before a possible reject, so Escape zeroes the running total even when it
        // also closes the dialog.
        btnLimparClick();
        // The key goes on to the Cancel button when the dialog shows one.
        if (btCancelar->isVisible())
            reject();
    } else if (Key == VK_DECIMAL && btnPonto->isEnabled())
        Digito('.');
}

// Appends one character to the entry. A finished result or a bare zero is dropped first, so typing
// "." on "0" leaves "." and then ".5", which le_visor reads as 0.5.
void TFrmCalc::Digito(char digito)
{
    if (digito == '.' && !btnPonto->isEnabled())
        return;
    if (CalcNovoNumero || CalcVisor == "0," || CalcVisor == "0")
        CalcVisor.clear();
    CalcVisor += digito;
    MostraVisor();
    CalcNovoNumero = false;
    // The button's enabled state is the record of a dot already typed, for the keyboard too. It is
    // enabled again by btnIgualClick, btnCorrigirClick and btnLimparClick.
    if (digito == '.')
        btnPonto->setEnabled(false);
}

// Only records the error and beeps; the text appears when MostraPaineis runs next. "ERRO" stays
// through later calculations until btnLimparClick or FormActivate sets "ON" again.
void TFrmCalc::Erro(const std::string& mensagem)
{
    MessageBeep(MB_SIMPLEBEEP);
    CalcEstado = "ERRO";
    CalcMensagem = mensagem;
}

// Replaces the display text with the total in the chosen mode. Rounding affects the text only, as
// CalcTotal keeps its full precision, but functions that read the display work with the rounded
// number.
void TFrmCalc::FormataVisor()
{
    const char* padrao = flutuante;
    if (CalcCasas == "2") {
        padrao = "#,##0.00";
        CalcModo = ",00";
    } else if (CalcCasas == "4") {
        padrao = "#,####0.0000";
        CalcModo = ",0000";
    } else {
        CalcModo = "FLUTUANTE";
    }
    CalcVisor = FormatFloat(padrao, CalcTotal);
}

void TFrmCalc::MostraVisor()
{
    pnlVisor->setText(QString::fromStdString(CalcVisor));
}

// Refreshes the panels that change with a calculation. The angle and type panels are written where
// their values change.
void TFrmCalc::MostraPaineis()
{
    pnlModo->setText(QString::fromStdString(CalcModo));
    MostraVisor();
    pnlErro->setText(QString::fromStdString(CalcEstado));
    pnlOper->setText(QString::fromStdString(CalcMensagem));
}

// The common end of nearly every calculation. It applies the pending operation to an entered
// number, then always reformats the total and marks it finished. As operators act on the number
// before them, 10 + 3 - gives 7, while 6 + x 7 = gives 42: the x only replaces the plus, because
// nothing was typed in between.
void TFrmCalc::btnIgualClick()
{
    CalcOperando = le_visor(CalcVisor);
    if (!CalcNovoNumero) {
        const double t = CalcTotal, o = CalcOperando;
        double novo = t;
        // Operation 0 leaves the total as it is: the one-operand functions have already set it and
        // need only the tape line and the new display.
        switch (CalcOperacao) {
        case 1: novo = t + o; break;
        case 2: novo = CalcTotalIniciado ? t - o : o - t; break;
        case 3: novo = CalcTotalIniciado ? t * o : o; break;
        case 4:
            if (!CalcTotalIniciado)
                novo = o;
            else if (o != 0)
                novo = t / o;
            else {
                // Dividing by zero is reported and also resets the total to 0, unlike an overflow.
                Erro(divisao_por_zero);
                novo = 0;
            }
            break;
        default: break;
        }
        if (CalcOperacao >= 1 && CalcOperacao <= 4) {
            CalcTotalIniciado = true;
            // A result beyond the double range keeps the total it would have replaced.
            if (std::isfinite(novo))
                CalcTotal = novo;
            else
                Erro(estouro);
        }
        // Runs from the oldest line down so that each is copied before it is overwritten; the
        // twelfth entry falls off.
        for (int i = 11; i > 0; --i) {
            pnlVal[i]->setText(pnlVal[i - 1]->text());
            pnlOperan[i]->setText(pnlOperan[i - 1]->text());
        }
        // The tape takes the entry as it stood on the display, so this must come before
        // FormataVisor replaces that text with the total.
        pnlVal[0]->setText(QString::fromStdString(CalcVisor));
        pnlOperan[0]->setText(QString::fromStdString(CalcOperador));
    }
    FormataVisor();
    MostraPaineis();
    btnPonto->setEnabled(true);
    CalcNovoNumero = true;
}

// The sign and the operation are set before the call because btnIgualClick applies and prints them
// at once. Both remain afterwards, so a later "=" uses them for the next number.
void TFrmCalc::btnMaisClick()
{
    CalcOperador.assign(1, '+');
    CalcOperacao = 1;
    btnIgualClick();
}

void TFrmCalc::btnMenosClick()
{
    CalcOperador.assign(1, '-');
    CalcOperacao = 2;
    btnIgualClick();
}

void TFrmCalc::btnMultClick()
{
    CalcOperador.assign(1, 'x');
    CalcOperacao = 3;
    btnIgualClick();
}

void TFrmCalc::btnDivClick()
{
    CalcOperador = "÷";
    CalcOperacao = 4;
    btnIgualClick();
}

// Takes the entry as a percentage of the running total and applies the pending operation: 200 + 10
// % gives 220, and 200 - 10 % gives 180. If no total has been started, subtract, multiply and
// divide just load the entry.
void TFrmCalc::btnPerClick()
{
    CalcOperador = "%";
    const double p = le_visor(CalcVisor);
    CalcOperando = p;
    if (!CalcNovoNumero) {
        const double t = CalcTotal;
        double novo = t;
        switch (CalcOperacao) {
        case 1:
            novo = t + p * t / 100;
            CalcTotalIniciado = true;
            break;
        case 2:
            if (CalcTotalIniciado)
                novo = t - p * t / 100;
            else {
                novo = p - t;
                CalcTotalIniciado = true;
            }
            break;
        case 3:
            if (CalcTotalIniciado)
                novo = t * (p * t / 100);
            else {
                novo = p;
                CalcTotalIniciado = true;
            }
            break;
        case 4:
            if (!CalcTotalIniciado) {
                novo = p;
                CalcTotalIniciado = true;
            } else if (p != 0 && t != 0) {
                novo = t / (p * t / 100);
            } else {
                // The total is kept here, since novo still holds it.
                Erro("DIVISÃO POR ZERO");
            }
            break;
        default: break;
        }
        if (std::isfinite(novo))
            CalcTotal = novo;
        else
            Erro(estouro);
    }
    // Marks the entry as used, so btnIgualClick only displays. Otherwise the 10 in 200 + 10 %
    // would be added once more, making 230. It also means no tape line is written for the
    // percentage itself.
    CalcNovoNumero = true;
    btnIgualClick();
}

// Shared frame of the one-operand functions. The computation receives CalcTotal by reference, and
// the display's number is loaded into it only while the total is 0: 9 and then the root key gives
// 3, with 9 on the tape. A null sign keeps the previous one.
template <class F>
void TFrmCalc::UmOperando(const char* sinal, F calcula)
{
    if (sinal)
        CalcOperador = sinal;
    // False makes btnIgualClick write a tape line even when the display held a result; operation 0
    // keeps it from applying a pending operator on top. That operator is dropped for good.
    CalcNovoNumero = false;
    CalcOperacao = 0;
    CalcOperando = le_visor(CalcVisor);
    CalcTotalIniciado = true;
    if (CalcTotal == 0)
        CalcTotal = CalcOperando;
    calcula(CalcTotal);
    btnIgualClick();
}

namespace {

// A result beyond the double range leaves the total as it was.
void guarda(double& total, double novo, const std::function<void()>& estourou)
{
    if (std::isfinite(novo))
        total = novo;
    else
        estourou();
}

}  // namespace

void TFrmCalc::btnSQRClick()
{
    // A negative total is reported and left unchanged.
    UmOperando("SRQ", [this](double& t) {
        if (t < 0)
            Erro("RAIZ DE NÚMERO NEGATIVO");
        else
            t = std::sqrt(t);
    });
}

void TFrmCalc::btnx2Click()
{
    // The number on the display is squared, and tested.
    UmOperando("x2", [this](double& t) {
        if (std::fabs(CalcOperando) > 1e155)
            Erro(estouro);
        else
            t = CalcOperando * CalcOperando;
    });
}

// Cubes the running total, whereas btnx2Click squares the displayed number; the two differ when a
// new number was typed over a nonzero total.
void TFrmCalc::btnx3Click()
{
    UmOperando("x3", [this](double& t) { guarda(t, t * t * t, [this] { Erro(estouro); }); });
}

void TFrmCalc::btn1xClick()
{
    UmOperando("1/x", [this](double& t) {
        if (t == 0) {
            Erro(divisao_por_zero);
            t = 0;
        } else {
            guarda(t, 1 / t, [this] { Erro(estouro); });
        }
    });
}

// Degrees are converted to radians first, so 30 gives about 0.5. Sine and cosine stay between -1
// and 1 and need no overflow check, unlike the tangent.
void TFrmCalc::btnSINClick()
{
    UmOperando("SIN", [this](double& t) {
        t = std::sin(CalcAngulo == "RAD" ? t : t * 3.141592653589 / 180);
    });
}

void TFrmCalc::btnCOSClick()
{
    UmOperando("COS", [this](double& t) {
        t = std::cos(CalcAngulo == "RAD" ? t : t * 3.141592653589 / 180);
    });
}

void TFrmCalc::btnTANClick()
{
    UmOperando("TAN", [this](double& t) {
        guarda(t, std::tan(CalcAngulo == "RAD" ? t : t * 3.141592653589 / 180),
               [this] { Erro(estouro); });
    });
}

// Multiplies first and adds afterwards: 100 °C becomes 100 * 9 / 5 + 32 = 212. Opposite
// conversions pass the reciprocal factor, so a round trip returns to the start apart from
// rounding.
void TFrmCalc::Conversao(double fator, double soma)
{
    UmOperando(nullptr, [&](double& t) { guarda(t, t * fator + soma, [this] { Erro(estouro); }); });
}

void TFrmCalc::btnQMClick() { Conversao(0.6213711922); }
void TFrmCalc::btnMQClick() { Conversao(1 / 0.6213711922); }
void TFrmCalc::btnLGClick() { Conversao(0.2641720524); }
void TFrmCalc::btnGLClick() { Conversao(1 / 0.2641720524); }
void TFrmCalc::btnCFClick() { Conversao(9.0 / 5.0, 32); }
void TFrmCalc::btnQLClick() { Conversao(2.204622622); }
void TFrmCalc::btnLQClick() { Conversao(1 / 2.204622622); }

void TFrmCalc::btnFCClick()
{
    // The offset comes off before scaling, an order Conversao does not offer: 212 °F gives 180 * 5
    // / 9 = 100.
    UmOperando(nullptr, [&](double& t) { guarda(t, (t - 32) * 5 / 9, [this] { Erro(estouro); }); });
}

// Works on the display, not on the total, and drops decimals: 5.9 counts as 5 and gives 120. Zero
// gives 1, as the loop does not run.
void TFrmCalc::btnFatClick()
{
    CalcOperador = "n!";
    CalcNovoNumero = false;
    CalcOperacao = 0;
    CalcTotalIniciado = true;
    const double n = std::trunc(le_visor(CalcVisor));
    // 170! is the largest factorial a double can hold. Beyond it the total is kept, while a
    // negative number sets it to 0.
    if (n > 170) {
        Erro("ESTOURO DE CAPACIDADE");
    } else if (n < 0) {
        Erro("FUNÇÃO INVÁLIDA");
        CalcTotal = 0;
    } else {
        double fatorial = 1;
        for (int i = 2; i <= int(n); ++i)
            fatorial *= i;
        CalcTotal = fatorial;
    }
    btnIgualClick();
}

// Flips the total, loading the display first while the total is 0, so a fresh 5 becomes -5.
// CalcOperacao and CalcNovoNumero are left as they are, so btnIgualClick can still apply a pending
// operation.
void TFrmCalc::btnSinalClick()
{
    CalcOperando = le_visor(CalcVisor);
    CalcTotalIniciado = true;
    if (CalcTotal == 0)
        CalcTotal = CalcOperando;
    CalcTotal = -CalcTotal;
    btnIgualClick();
}

// Enters the constant as if it had been typed, with a dot, so the next operator takes it as its
// operand. Nothing is computed here.
void TFrmCalc::btnPIClick()
{
    CalcOperador = "PI";
    CalcVisor = "3.1415926535";
    MostraVisor();
    CalcNovoNumero = false;
}

// The panel names the unit in force, the button the one a click would switch to. The number shown
// is not converted; only later trigonometric calls are affected.
void TFrmCalc::btnRadgrauClick()
{
    if (CalcAngulo == "GRAU") {
        CalcAngulo = "RAD";
        btnRadgrau->setText("GRAUS");
        pnlRadGrau->setText("RADIANO");
    } else {
        CalcAngulo = "GRAU";
        btnRadgrau->setText("RADIANOS");
        pnlRadGrau->setText("GRAU");
    }
}

// Drops the current entry only: total, pending operation and tape remain, so a mistyped number can
// be entered again.
void TFrmCalc::btnCorrigirClick()
{
    CalcOperando = 0;
    CalcVisor = "0,";
    MostraVisor();
    btnPonto->setEnabled(true);
}

// Resets the calculation, the tape and the display mode, but neither the memory nor the angle
// unit. All mode buttons return to bold black, so none looks chosen although floating is in force.
void TFrmCalc::btnLimparClick()
{
    for (int i = 0; i < 12; ++i) {
        pnlVal[i]->clear();
        pnlOperan[i]->clear();
    }
    CalcOperando = 0;
    CalcTotal = 0;
    CalcOperacao = 0;
    CalcTotalIniciado = false;
    CalcEstado = "ON";
    CalcMensagem.clear();
    for (QPushButton* b : {btn2c, btn4c, btnPF}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, Qt::black);
        b->setPalette(p);
    }
    CalcCasas.assign(1, 'F');
    CalcModo = "FLUTUANTE";
    CalcVisor = FormatFloat(flutuante, CalcTotal);
    MostraPaineis();
    btnPonto->setEnabled(true);
}

// Overwrites the memory with the total, or with the display while the total is 0; in that case the
// number becomes the total as well.
void TFrmCalc::btnMSClick()
{
    CalcOperando = le_visor(CalcVisor);
    if (CalcTotal == 0)
        CalcTotal = CalcOperando;
    CalcMemoria = CalcTotal;
    CalcMensagem = "MEMO - " + FormatFloat(flutuante, CalcMemoria);
    pnlOper->setText(QString::fromStdString(CalcMensagem));
    CalcNovoNumero = true;
}

// Adds the total, not the display, so a number typed but not yet calculated is not included.
void TFrmCalc::btnMMaisClick()
{
    CalcMemoria = CalcMemoria + CalcTotal;
    CalcMensagem = "MEMO - " + FormatFloat(flutuante, CalcMemoria);
    pnlOper->setText(QString::fromStdString(CalcMensagem));
    CalcNovoNumero = true;
}

// The recalled value counts as an entered number, so the next operator uses it. It appears in the
// floating format whatever the mode is.
void TFrmCalc::btnMTClick()
{
    CalcOperando = CalcMemoria;
    CalcVisor = FormatFloat(flutuante, CalcMemoria);
    MostraVisor();
    CalcNovoNumero = false;
}

void TFrmCalc::btnMCClick()
{
    CalcMemoria = 0;
    CalcMensagem.clear();
    pnlOper->setText("");
}

// Checks the display text itself and replaces it with the formatted number and the verdict.
// CalcTotal is not involved.
void TFrmCalc::btnCPFClick()
{
    std::string cpf = CalcVisor;
    // Digito replaces a lone "0" with the next digit, so a number starting with zero arrives one
    // digit short; the zero is put back here.
    if (cpf.size() == 10)
        cpf.insert(0, "0");
    // Anything but eleven digits is a wrong number of digits.
    if (cpf.size() != 11 || !digitos(cpf)) {
        Erro(digitos_errados);
        MostraPaineis();
    } else {
        int d[11];
        for (int i = 0; i < 11; ++i)
            d[i] = cpf[i] - '0';
        int s1 = 0, s2 = 0;
        // The weights run from 10 to 2 for the first digit and from 11 to 3 for the second. For
        // 111444777 the sums are 162 and 198.
        for (int i = 0; i < 9; ++i) {
            s1 += (10 - i) * d[i];
            s2 += (11 - i) * d[i];
        }
        const int dv1 = digito_verificador(s1);
        // The second sum includes the computed first digit with weight 2, not the typed one: 198 +
        // 2 * 3 = 204 leaves 6 and gives 5, so 111444777 ends in 35.
        const int dv2 = digito_verificador(s2 + 2 * dv1);
        const bool valido = dv1 == d[9] && dv2 == d[10];
        CalcVisor = cpf.substr(0, 3) + "." + cpf.substr(3, 3) + "." + cpf.substr(6, 3) + "-" +
                    cpf.substr(9, 2) + (valido ? " - VERDADEIRO" : " - FALSO");
        MostraVisor();
    }
    CalcNovoNumero = true;
}

void TFrmCalc::btnCNPJClick()
{
    const std::string cnpj = CalcVisor;
    if (cnpj.size() != 14 || !digitos(cnpj)) {
        Erro(digitos_errados);
        MostraPaineis();
    } else {
        // Weights cycle from 2 up to 9 counted from the right; the second table has one more place
        // for the first check digit. For 112223330001 the first sum is 102, giving 8, and the
        // second 104 + 2 * 8 = 120, giving 1.
        static const int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        static const int pesos2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int d[14];
        for (int i = 0; i < 14; ++i)
            d[i] = cnpj[i] - '0';
        int s1 = 0, s2 = 0;
        for (int i = 0; i < 12; ++i) {
            s1 += pesos1[i] * d[i];
            s2 += pesos2[i] * d[i];
        }
        const int dv1 = digito_verificador(s1);
        const int dv2 = digito_verificador(s2 + pesos2[12] * dv1);
        const bool valido = dv1 == d[12] && dv2 == d[13];
        CalcVisor = cnpj.substr(0, 2) + "." + cnpj.substr(2, 3) + "." + cnpj.substr(5, 3) + "/" +
                    cnpj.substr(8, 4) + "-" + cnpj.substr(12, 2) + (valido ? " - VERDADEIRO" : " - FALSO");
        MostraVisor();
    }
    CalcNovoNumero = true;
}

void TFrmCalc::btnDiaSemClick()
{
    static const char* const dias[] = {"Domingo",      "Segunda-Feira", "Terça-Feira", "Quarta-Feira",
                                       "Quinta-Feira", "Sexta-Feira",   "Sábado"};
    // DayOfWeek counts from 1 for Sunday, hence the 1 subtracted for the table.
    runtime::dialogs().information("Informação", std::string("Hoje é \r") + dias[DayOfWeek(Date()) - 1]);
}

// CalcCasas must be set before btnIgualClick, which formats the display by it. If a number has
// just been typed, that call also applies the pending operation to it.
void TFrmCalc::Modo(const std::string& casas, QPushButton* escolhido)
{
    CalcCasas = casas;
    for (QPushButton* b : {btn2c, btn4c, btnPF}) {
        QFont f = b->font();
        f.setBold(b == escolhido);
        b->setFont(f);
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, b == escolhido ? QColor(0, 128, 128) : QColor(128, 128, 128));
        b->setPalette(p);
    }
    btnIgualClick();
}

void TFrmCalc::btn2cClick() { Modo("2", btn2c); }
void TFrmCalc::btn4cClick() { Modo("4", btn4c); }
void TFrmCalc::btnPFClick() { Modo("F", btnPF); }

void TFrmCalc::btnExpandirClick()
{
    // The lower groups end at 470, which leaves a 5-pixel margin.
    resize(width(), 475);
    gboxCM->show();
    // Its last rows within reach on a low screen.
    runtime::keep_on_screen(*this);
}

void TFrmCalc::btnRetrairClick()
{
    resize(width(), 351);
    gboxCM->hide();
}

// The edits get a function that opens the dialog; cancelling sets their total argument to 0 and
// returns false.
void CalcInitialization()
{
    TEditNumber::SetCalculator([](double& total) { return TFrmCalc::Execute(total, false, fsNormal); });
}

void CalcFinalization()
{
    // The calculator is unregistered before its texts are cleared, so the edits no longer hold a
    // function that would use them.
    TEditNumber::SetCalculator(nullptr);
    for (std::string* s : {&CalcVisor, &CalcEstado, &CalcMensagem, &CalcModo, &CalcTipo, &CalcOperador,
                           &CalcAngulo, &CalcCasas})
        s->clear();
}

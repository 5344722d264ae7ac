#pragma once
// TFrmCalc: the library's adding-machine calculator with a twelve-line tape, one memory,
// scientific functions, unit conversions, CPF and CNPJ checks, today's weekday and three
// display modes. Its state lives in the module, beyond each window: a second window goes on
// with the memory of the first.
#include <array>
#include <string>

#include "base/uFrmPadrao3.h"

class QGroupBox;
class QLabel;
class QPushButton;

// The module's calculator state.
extern std::string CalcVisor;     // the display; typed numbers use "." as decimal point
extern std::string CalcEstado;    // "ON", or "ERRO" after an error
extern std::string CalcMensagem;  // an error text or "MEMO - " with the memory
extern std::string CalcModo;      // "FLUTUANTE", ",00" or ",0000"
extern std::string CalcTipo;      // "CALC"
extern std::string CalcOperador;  // the sign written to the tape with the next entry
extern std::string CalcAngulo;    // "GRAU" or "RAD"
extern double CalcOperando;
extern double CalcTotal;
extern double CalcMemoria;
extern int CalcOperacao;  // 0 none, 1 add, 2 subtract, 3 multiply, 4 divide
extern bool CalcNovoNumero;
extern bool CalcTotalIniciado;
extern std::string CalcCasas;  // "F", "2" or "4"

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

class TFrmCalc : public TFrmPadrao3 {
public:
    explicit TFrmCalc(QWidget* parent = nullptr);

    // Shows the calculator modally; true with the total (not the display) when it closed with OK.
    static bool Execute(double& Resultado, bool mVisible, TFormStyle mFormStyle);

    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormClose(TCloseAction& Action) override;
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

    void Digito(char digito);  // "0".."9" and "."
    void btnIgualClick();
    void btnMaisClick();
    void btnMenosClick();
    void btnMultClick();
    void btnDivClick();
    void btnPerClick();
    void btnSQRClick();
    void btnx2Click();
    void btnx3Click();
    void btn1xClick();
    void btnFatClick();
    void btnSINClick();
    void btnCOSClick();
    void btnTANClick();
    void btnPIClick();
    void btnRadgrauClick();
    void btnLimparClick();
    void btnCorrigirClick();
    void btnSinalClick();
    void btnMCClick();
    void btnMTClick();
    void btnMSClick();
    void btnMMaisClick();
    void btnQMClick();
    void btnMQClick();
    void btnLGClick();
    void btnGLClick();
    void btnCFClick();
    void btnFCClick();
    void btnQLClick();
    void btnLQClick();
    void btnCPFClick();
    void btnCNPJClick();
    void btnDiaSemClick();
    void btn2cClick();
    void btn4cClick();
    void btnPFClick();
    void btnExpandirClick();
    void btnRetrairClick();

    QWidget* pnlVisorPrin = nullptr;
    QLabel* pnlVisor = nullptr;
    QLabel* pnlErro = nullptr;
    QLabel* pnlOper = nullptr;
    QLabel* pnlRadGrau = nullptr;
    QLabel* pnlModo = nullptr;
    QLabel* pnlTipOP = nullptr;
    std::array<QLabel*, 12> pnlVal{};     // pnlVal1 .. pnlVal12
    std::array<QLabel*, 12> pnlOperan{};  // pnlOperan1 .. pnlOperan12

    QGroupBox* gboxArt = nullptr;
    std::array<QPushButton*, 10> btnDigito{};  // btn0 .. btn9
    QPushButton *btnPonto, *btnMais, *btnMenos, *btnMult, *btnDiv, *btnIgual;
    QGroupBox* gboxCf = nullptr;
    QPushButton *btnSQR, *btnx2, *btnx3, *btn1x, *btnFat, *btnSIN, *btnCOS, *btnTAN, *btnPI, *btnPer,
        *btnRadgrau, *btnLimpar, *btnCorrigir, *btnSinal;
    QGroupBox* gboxMemo = nullptr;
    QPushButton *btnMC, *btnMT, *btnMS, *btnMMais;
    QGroupBox* gboxCM = nullptr;
    QPushButton *btnQM, *btnMQ, *btnLG, *btnGL, *btnCF, *btnFC, *btnQL, *btnLQ;
    QGroupBox* gboxVr = nullptr;
    QPushButton *btnCPF, *btnCNPJ, *btnDiaSem;
    QGroupBox* gboxModo = nullptr;
    QPushButton *btn2c, *btn4c, *btnPF;
    QPushButton *btnExpandir, *btnRetrair, *btOk, *btCancelar;

private:
    // The one-operand family: sign (empty: kept), then the computation on the total.
    template <class F>
    void UmOperando(const char* sinal, F calcula);
    void Conversao(double fator, double soma = 0);
    void Erro(const std::string& mensagem);
    void FormataVisor();
    void MostraVisor();
    void MostraPaineis();
    void Modo(const std::string& casas, QPushButton* escolhido);
};

// The calculator's unit start-up: the numeric edits open this calculator. Its end clears the
// module's texts.
void CalcInitialization();
void CalcFinalization();

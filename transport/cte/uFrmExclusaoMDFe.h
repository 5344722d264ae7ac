#pragma once
// Asks what to do with the pending manifest that lists a freight bill about to be deleted.
#include <string>

#include "base/uFrmPadrao3.h"

class QFrame;
class QLabel;
class QPushButton;

class TFrmExclusaoMDFe : public TFrmPadrao3 {
public:
    explicit TFrmExclusaoMDFe(QWidget* parent = nullptr);

    // 0 until a button is pressed: 1 cancel, 2 remove the bill from the manifest, 3 delete it.
    int Resultado = 0;

    QLabel* lblMsg = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* btnRemoverCTe = nullptr;
    QPushButton* btnExcluirMDFe = nullptr;
    QPushButton* btnCancelar = nullptr;

    void SetMsg(const std::string& Texto);
    void btnRemoverCTeClick();
    void btnExcluirMDFeClick();
    void btnCancelarClick();

private:
    void Escolhe(int resultado);
};

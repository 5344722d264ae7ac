#pragma once
// TFrmFiltroLog: the filter of the audit-log viewer. A period, a user (typed by code or looked
// up by name), a computer, an address and an operation; the viewer reads the controls after the
// dialog closes with OK.
#include <QDialog>

#include "controls/BuscaGeralSQL.h"
#include "controls/Dbi.h"
#include "controls/DbiEditCode.h"
#include "controls/DbiEditDate.h"

class QLabel;
class QToolButton;

class TFrmFiltroLog : public QDialog {
public:
    explicit TFrmFiltroLog(QWidget* owner = nullptr);

    // Every user, code and name, by name.
    void BGUsuarioPrepareSQL();
    void btnOkClick();
    void btnCancelarClick();

    TDBIEditDate* eddDtaInicio;
    TDBIEditDate* eddDtaFim;
    TDBIEditCode* ednCodUsuario;
    TDBIEditDescription* edsNomUsuario;
    TDBIEditString* edsNomComputador;
    TDBIEditString* edsNumIp;
    TDBIComboBoxValues* cbOperacao;
    QToolButton* btnPesquisaUsuario;
    QToolButton* btnCancelar;
    QToolButton* btnOk;
    TBuscaGeralSQL* BGUsuario;

    QLabel* lblPeriodo;
    QLabel* lblA;
    QLabel* lblUsuario;
    QLabel* lblComputador;
    QLabel* lblEnderecoIp;
    QLabel* lblOperacao;
};

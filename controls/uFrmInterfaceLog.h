#pragma once
// TFrmInterfaceLog: the audit-log viewer. Loads the entries of tab_log_sistema for a data form
// (and a record of it), shows them in a tree of years, months, days and times, and an entry's
// audit document as a tree; the second tab lists every loaded entry field by field, with the
// detail tables of the selected entry beside it.
#include <exception>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>

#include "runtime/datetime.h"
#include "runtime/db/dataset.h"
#include "runtime/db/query.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

// What a grid view is attached to; found again by name when the views are reattached.
class TDataSource : public QObject {
public:
    TDataSource(const char* name, runtime::db::dataset* dataSet, QObject* parent);
    runtime::db::dataset* DataSet() const { return m_dataSet; }

private:
    runtime::db::dataset* m_dataSet;
};

// One column of a grid view.
struct TLogColuna {
    std::string FieldName;
    std::string Caption;
    int Width = 100;
    bool Visible = true;
    bool WhiteOnWhite = false;  // kept in the row but not readable
};

// A grid view: its columns over the visible rows of its data source, read again on each change.
class TLogGridView : public QAbstractTableModel {
public:
    TLogGridView(const char* name, QObject* parent);

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* dataSource);
    void CreateColumn(TLogColuna coluna);
    const std::vector<TLogColuna>& Columns() const { return m_columns; }
    // Shows a code as a caption with a picture, as the operation column does.
    void SetImages(std::string fieldName, std::vector<std::pair<std::string, std::string>> codes,
                   std::vector<QIcon> icons);
    // Reads the rows again; the data set's cursor stays where it was.
    void Refresh();
    // The value of a field in a shown row; empty when out of range.
    std::string Value(int row, const std::string& fieldName) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TDataSource* m_dataSource = nullptr;
    std::vector<TLogColuna> m_columns;
    std::vector<std::string> m_fields;  // every field of the data set, in order
    std::vector<std::vector<std::string>> m_rows;
    std::string m_imageField;
    std::vector<std::pair<std::string, std::string>> m_codes;
    std::vector<QIcon> m_icons;
};

class TFrmInterfaceLog : public QDialog {
public:
    explicit TFrmInterfaceLog(QWidget* owner = nullptr);
    ~TFrmInterfaceLog() override;

    // Set by the caller before the window is shown; empty or 0: not given.
    std::string sNomModulo;
    int nChave = 0;
    std::string sChave;
    bool Carregando = false;

    void FormCreate();
    void btnPesquisaPeriodosClick();
    void tvPeriodoChange();
    // Follows the master grid's row with that seq_log.
    void cxOperatorMasterseq_logGetDataText(const std::string& text);

    void CarregaPeriodos();
    void PopulaClientsGrid(int nSeqLog);
    void LoadXml(int nSeqLog);

    // The list statement for the current narrowing and filter, with its parameters set.
    void MontaSQLPeriodos(runtime::db::query& q) const;
    // The filter as the filter dialog hands it over.
    void DefineFiltro(TDateTime dtaInicio, TDateTime dtaFim, std::string nomUsuario,
                      std::string nomComputador, std::string numIp, std::string operacao);
    // The entry kept by a node of the period tree; 0 on a year, month or day node.
    static int SeqLogDoNo(const QTreeWidgetItem* node);

    QTabWidget* PageControl;
    QWidget* tsPrincipal;
    QWidget* tsDetalhado;
    QTreeWidget* tvPeriodo;
    QTreeWidget* tvLog;
    QPushButton* btnPesquisaPeriodos;
    QCheckBox* cbFiltro;
    QLabel* lbUsuarioSistema;
    QLabel* lbComputador;
    QLabel* lbIPComputador;
    QLabel* lbOperacao;
    QLabel* lblUser;
    QLabel* lblComp;
    QLabel* lblIP;
    QLabel* lblOper;
    std::vector<QIcon> ImgPeriodo;
    std::vector<QIcon> ImgLog;

    runtime::db::query QueryLog;
    runtime::db::mem_table cdsOperatorMaster;
    runtime::db::mem_table cdsClients;
    runtime::db::mem_table cdsItensClients;
    TDataSource* dsOperatorMaster;
    TDataSource* dsClients;
    TDataSource* dsItensClients;
    TLogGridView* cxOperatorMaster;
    TLogGridView* cxClients;
    TLogGridView* cxItensClients;
    QTableView* grdOperatorMaster;
    // The tables of the selected entry, each with its rows' fields nested under it.
    QTreeWidget* grdClients;

private:
    void MostraClientes();
    void MostraErro(const std::exception& e);
    void AnexaVisoes(bool anexar);

    TDateTime fDtaInicio = 0;
    TDateTime fDtaFim = 0;
    std::string fNomUsuario;
    std::string fNomComputador;
    std::string fNumIp;
    std::string fOperacao;
};

#pragma once
// TFrmBuscaGeralDialog: the modal window of the general search. It shows the rows found, moves
// to or filters by a value typed for a chosen column, and closes with OK on the current row.
// It knows nothing of the database: the search fills it and reads its current row afterwards.
#include <array>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>

#include "runtime/db/dataset.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QToolButton;

// One column of the result grid.
struct TBuscaColuna {
    std::string FieldName;
    std::string Caption;
    int Width = 64;
    bool Visible = true;
    runtime::db::TFieldAlignment HeaderAlignment = runtime::db::faLeftJustify;
};

// The grid's table view: its columns and the rows of its data set, read again by Refresh.
class TBuscaGridView : public QAbstractTableModel {
public:
    explicit TBuscaGridView(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    runtime::db::dataset* DataSet() const { return m_dataSet; }
    void SetDataSet(runtime::db::dataset* dataSet);
    void CreateColumn(TBuscaColuna coluna);
    const std::vector<TBuscaColuna>& Columns() const { return m_columns; }
    // Reads the rows again, keeping the data set on its record.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct celula {
        QString text;
        runtime::db::TFieldAlignment alignment;
    };
    runtime::db::dataset* m_dataSet = nullptr;
    std::vector<TBuscaColuna> m_columns;
    std::vector<std::vector<celula>> m_rows;
};

class TFrmBuscaGeralDialog : public QDialog {
public:
    explicit TFrmBuscaGeralDialog(QWidget* parent = nullptr);
    ~TFrmBuscaGeralDialog() override;

    QLabel* Label1 = nullptr;
    QComboBox* cboCampo = nullptr;
    QListWidget* lstCampos = nullptr;
    QLineEdit* edsCorrespondencia = nullptr;
    QToolButton* btLocalizar = nullptr;
    QToolButton* btFiltrar = nullptr;
    std::array<QIcon, 2> imgFiltro;
    QTableView* DBGridResult = nullptr;
    TBuscaGridView* DBGridResultDBTableView1 = nullptr;
    QTableView* DBGridResult_old = nullptr;
    QToolButton* btnIncluir = nullptr;
    QToolButton* btnEditar = nullptr;
    QToolButton* btnExcluir = nullptr;
    QPushButton* btnExportarSQL = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btRetorna = nullptr;

    // The statement to export.
    std::string sSql;

    // The grid's rows; the search sets them.
    runtime::db::dataset* DataSet() const { return DBGridResultDBTableView1->DataSet(); }
    void SetDataSet(runtime::db::dataset* dataSet);
    // The type letter of the column chosen in cboCampo ("S", "I", "F", "D"; empty for none).
    std::string TipoSelecionado() const;
    std::string CampoSelecionado() const;

    void FormShow();
    void cboCampoChange();
    void edsCorrespondenciaExit();
    void btLocalizarClick();
    void btFiltrarClick();
    void btOkClick();
    void btnExportarSQLClick();
    // Ascending by the field, or descending when ascending is the current order already.
    void OrdenaPorColuna(const std::string& campo);
    // The grid follows the data set's rows and record.
    void AtualizaGrade();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AtualizaFiltro();
    void InstalaFiltroTeclas();
    bool TeclaAceita(int c) const;
    void GradeMudouLinha();

    std::string m_filtroTeclas;  // the letter whose key filter is installed
    bool m_sincronizando = false;
};

// The instance while a search shows it.
extern TFrmBuscaGeralDialog* FrmBuscaGeralDialog;

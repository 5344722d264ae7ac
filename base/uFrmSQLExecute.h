#pragma once
// TSQLControl: one editor page of the SQL console. It adds a closable tab to the host's page
// control with an SQL editor, a result line and a result grid, and runs the statement typed (or
// the part selected) on the host's connection inside a transaction, under the user's command
// permissions, writing every outcome into tab_log_admin.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include "base/ConnLibrary.h"
#include "runtime/stringlist.h"

class QTableWidget;

// One statement of the console's text as the permission rules see it, judged by its own
// command word (after comments and blanks), never by words found inside it.
struct TComandoSQL {
    std::string Texto;                  // without the ";" that ends it
    std::vector<std::string> Comandos;  // the permissions it needs, upper case
    bool Altera = false;                // changes data or schema
    bool UpdateSemWhere = false;        // an UPDATE that reaches every row
    bool AlcancaLogAdmin = false;       // names tab_log_admin or takes a whole schema with it
};
// The statements of a text split at the ";" outside quotes, comments and parentheses; blank
// ones are dropped.
std::vector<TComandoSQL> ClassificaSQL(std::string_view sql);

// The host's parameter dialog: entries of a name, a value and a null mark, confirmed with OK.
class TFrmParametrosSQL : public QDialog {
public:
    explicit TFrmParametrosSQL(QWidget* parent = nullptr);

    // Adds an entry for the name, or selects the one there is (case ignored).
    void Adicionar(const std::string& nome);
    void DefinirValor(const std::string& nome, const std::string& valor);
    void DefinirNulo(const std::string& nome, bool nulo);
    // False when no entry has the name; otherwise the value, empty for one marked null.
    bool ObtemValor(const std::string& nome, std::optional<std::string>& valor) const;
    QTableWidget* Entradas() const { return m_entradas; }

private:
    int linha(const std::string& nome) const;
    QTableWidget* m_entradas;
};

class TSQLControl {
public:
    TSQLControl(QTabWidget* AOwner, TFDConnection& Conexao, TFrmParametrosSQL& Parametros);
    // The page stays with the host's page control, which owns it.
    ~TSQLControl();
    TSQLControl(const TSQLControl&) = delete;
    TSQLControl& operator=(const TSQLControl&) = delete;

    void DoSelect();
    // The selection without surrounding blanks, or the whole text when nothing is selected.
    std::string getSQL() const;

    int tag() const { return fTag; }
    void tag(int Value);

    // Command words ("DELETE", "SELECT"...), case ignored.
    TStringList& Permissao() { return FPermissao; }
    void Permissao(const TStringList& Value) { FPermissao = Value; }

    QWidget* Tab() const { return ts; }
    QTabWidget* PageControl() const { return fPageControl; }
    QWidget* TabSQL() const { return ftsSQL; }
    QWidget* TabResultado() const { return ftsResult; }
    QPlainTextEdit* MemoSQL() const { return fMemoSQL; }
    QPlainTextEdit* MemoSQLRes() const { return fMemoSQLRes; }
    QTableView* Grade() const { return fDBGrid; }
    QLineEdit* FiltroGrade() const { return fFiltro; }

private:
    bool TemPermissao(const std::string& comando) const;
    void LimpaGrade();
    void MostraDados(TFDQuery& dados);
    void Resultado(const std::string& texto);
    void Log(const std::string& acao, const std::string& resultado);
    void Desfaz();

    TStringList FPermissao;
    QPointer<QTabWidget> fAOwner;
    TFDConnection& fConexao;
    TFrmParametrosSQL& fParametros;
    // The page is the host's: once its tab is closed, these are gone and the console does nothing.
    QPointer<QWidget> ts;
    QPointer<QPlainTextEdit> fMemoSQL;
    QPointer<QPlainTextEdit> fMemoSQLRes;
    QPointer<QTabWidget> fPageControl;
    QPointer<QWidget> ftsSQL;
    QPointer<QWidget> ftsResult;
    QPointer<QStandardItemModel> fDados;
    QPointer<QSortFilterProxyModel> fDS;
    QPointer<QTableView> fDBGrid;
    QPointer<QLineEdit> fFiltro;
    int fTag = 0;
};

/*
 * Builds the fixed-size dialog in which the user types the criteria for searching the log.
 * Controls are placed by coordinates, without layouts, and the constructor ties the user code
 * field to its name field, its search button and the BGUsuario search. That search gets its
 * statement from BGUsuarioPrepareSQL through a callback. The Ok and Cancelar buttons only end the
 * dialog with a result; no value is checked or copied, so the caller reads the controls while the
 * dialog object still exists.
 */
#include "controls/uFrmFiltroLog.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "controls/BuscaGeralSQL.h"
#include "controls/Dbi.h"
#include "controls/DbiEditCode.h"
#include "controls/DbiEditDate.h"

namespace {

// The label must size itself to its text, because no layout does it. The text goes through
// fromUtf8 since the captions carry accents.
QLabel* Legenda(QWidget* parent, const char* texto, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(texto), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The parent must not be null, as its style supplies the icon. The button takes no focus, so a
// click leaves the focus in the field being edited; the position is left to the caller.
QToolButton* Botao(QWidget* parent, const char* objeto, const char* texto, QStyle::StandardPixmap figura)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objeto);
    b->setText(QString::fromUtf8(texto));
    b->setIcon(parent->style()->standardIcon(figura));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->resize(110, 22);
    return b;
}

// None of the filter's controls is ever written to a record.
template <class C>
C* Controle(QWidget* parent, const char* objeto, int x, int y, int largura)
{
    // Fits a class that takes a parent widget and exposes the three DBI flags as members.
    // ednCodUsuario is set up by hand in the constructor, where its read-only state goes through a
    // setter.
    auto* c = new C(parent);
    c->setObjectName(objeto);
    c->DBIRequest = false;
    c->DBICanChange = false;
    c->DBIReadOnly = false;
    c->setGeometry(x, y, largura, 21);
    return c;
}

}  // namespace

// The pointer members have no default value in the class, so each one must be assigned here. The
// controls are children of the dialog and are deleted with it.
TFrmFiltroLog::TFrmFiltroLog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("FrmFiltroLog");
    setWindowTitle("Filtro");
    setFixedSize(469, 153);

    lblPeriodo = Legenda(this, "Período:", 16, 15);
    eddDtaInicio = Controle<TDBIEditDate>(this, "eddDtaInicio", 96, 12, 90);
    eddDtaInicio->SetDateType(DayMonthYear);
    eddDtaInicio->SetCalendarKey(QKeySequence(Qt::Key_F2));
    lblA = Legenda(this, "a", 194, 15);
    eddDtaFim = Controle<TDBIEditDate>(this, "eddDtaFim", 206, 12, 90);
    eddDtaFim->SetDateType(DayMonthYear);
    eddDtaFim->SetCalendarKey(QKeySequence(Qt::Key_F2));

    lblUsuario = Legenda(this, "Usuário:", 16, 42);
    ednCodUsuario = new TDBIEditCode(this);
    ednCodUsuario->setObjectName("ednCodUsuario");
    ednCodUsuario->DBIRequest = false;
    ednCodUsuario->DBICanChange = false;
    ednCodUsuario->SetDBIReadOnly(false);
    ednCodUsuario->setGeometry(96, 39, 60, 21);
    edsNomUsuario = Controle<TDBIEditDescription>(this, "edsNomUsuario", 158, 39, 270);
    // The name is reached from the code or by the mouse, never by the tab key.
    edsNomUsuario->setFocusPolicy(Qt::ClickFocus);
    btnPesquisaUsuario = new QToolButton(this);
    btnPesquisaUsuario->setObjectName("btnPesquisaUsuario");
    btnPesquisaUsuario->setAutoRaise(true);
    btnPesquisaUsuario->setFocusPolicy(Qt::NoFocus);
    btnPesquisaUsuario->setGeometry(430, 39, 23, 21);

    ednCodUsuario->DataType = detInteger;
    ednCodUsuario->AllowNegative = true;
    ednCodUsuario->EmptyAsNull = false;
    ednCodUsuario->FindKey = QKeySequence(Qt::Key_Return);
    ednCodUsuario->FindDialogKey = QKeySequence(Qt::Key_F2);
    ednCodUsuario->DBIDatabaseField = "cod_usuario";
    // The name field and the button must already exist here, since their pointers are handed over.
    ednCodUsuario->SetEditDescription(edsNomUsuario);
    ednCodUsuario->SetEditButton(btnPesquisaUsuario);
    ednCodUsuario->SetValue(runtime::db::value(0));
    edsNomUsuario->FindKey = QKeySequence(Qt::Key_Return);
    edsNomUsuario->FindDialogKey = QKeySequence(Qt::Key_F2);
    edsNomUsuario->DBIDatabaseField = "nom_usuario";

    lblComputador = Legenda(this, "Computador:", 16, 69);
    edsNomComputador = Controle<TDBIEditString>(this, "edsNomComputador", 96, 66, 200);
    edsNomComputador->SetAlignment(taLeftJustify);
    lblEnderecoIp = Legenda(this, "Endereço IP:", 16, 96);
    edsNumIp = Controle<TDBIEditString>(this, "edsNumIp", 96, 93, 200);
    edsNumIp->SetAlignment(taLeftJustify);
    lblOperacao = Legenda(this, "Operação:", 306, 69);
    cbOperacao = Controle<TDBIComboBoxValues>(this, "cbOperacao", 306, 86, 147);
    cbOperacao->SetStyle(csDropDown);
    // No paired values: the viewer gets the item's text, or what was typed.
    for (const char* item : {"Todas", "Inclusão", "Alteração", "Exclusão"})
        cbOperacao->addItem(QString::fromUtf8(item));
    // Qt makes the first item added to an empty combo box current, so the selection is cleared
    // after the loop; otherwise the filter would open on "Todas".
    cbOperacao->setCurrentIndex(-1);

    btnCancelar = Botao(this, "btnCancelar", "Cancelar", QStyle::SP_DialogCancelButton);
    btnCancelar->move(229, 125);
    btnOk = Botao(this, "btnOk", "Ok", QStyle::SP_DialogOkButton);
    btnOk->move(343, 125);
    connect(btnCancelar, &QToolButton::clicked, this, &TFrmFiltroLog::btnCancelarClick);
    connect(btnOk, &QToolButton::clicked, this, &TFrmFiltroLog::btnOkClick);

    BGUsuario = new TBuscaGeralSQL(this);
    BGUsuario->setObjectName("BGUsuario");
    BGUsuario->TitleDialog = "Usuários";
    BGUsuario->DatabaseName = "DBGenerico";
    BGUsuario->FieldNameCode = "cod_usuario";
    BGUsuario->FieldNameDescription = "nom_usuario";
    // Gives the one-character text "2", the same column number that the prepared statement sorts
    // by: nom_usuario.
    BGUsuario->OrderByDefault.assign(1, '2');
    BGUsuario->IfNotFoundExit = false;
    BGUsuario->IfNotFoundShowMsg = true;
    BGUsuario->IfNotFoundMessage = "Nenhum registro encontrado.";
    BGUsuario->IfNotFoundClear = true;
    BGUsuario->ParamCheck = false;
    BGUsuario->CanInsert = false;
    BGUsuario->CanUpdate = false;
    BGUsuario->CanDelete = false;
    // The callback captures the dialog, which owns BGUsuario as a child, so the search object does
    // not outlive what it points to.
    BGUsuario->OnPrepareSQL = [this] { BGUsuarioPrepareSQL(); };
    ednCodUsuario->SetBuscaGeral(BGUsuario);

    // The chain goes from the user code straight to the computer name, passing over the user's
    // name.
    setTabOrder(eddDtaInicio, eddDtaFim);
    setTabOrder(eddDtaFim, ednCodUsuario);
    setTabOrder(ednCodUsuario, edsNomComputador);
    setTabOrder(edsNomComputador, edsNumIp);
    setTabOrder(edsNumIp, cbOperacao);
}

// Clearing first keeps the statement whole when the callback runs again, as Add only appends
// lines.
void TFrmFiltroLog::BGUsuarioPrepareSQL()
{
    BGUsuario->SQL.Clear();
    BGUsuario->SQL.Add("SELECT cod_usuario, ");
    BGUsuario->SQL.Add("       nom_usuario  ");
    BGUsuario->SQL.Add("FROM tab_usuario    ");
    BGUsuario->SQL.Add("ORDER BY 2          ");
}

// Closing keeps the controls and their contents, which is what lets the caller read them after
// modal returns.
void TFrmFiltroLog::btnOkClick() { done(QDialog::Accepted); }

void TFrmFiltroLog::btnCancelarClick() { done(QDialog::Rejected); }

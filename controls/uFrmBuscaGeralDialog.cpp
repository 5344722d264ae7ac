/*
 * Lets the user search a data set by one column: a combo picks the column, an edit takes the
 * value, and the buttons locate or filter in rows already fetched, which a grid shows as text.
 * Column name and type letter are both looked up by the combo's position, so the combo, the hidden
 * type list and the view's columns must be filled in the same order. Handlers change the data set
 * first and then have the grid read it again and select its current record. In the other
 * direction, a row chosen in the grid moves the data set, and a flag keeps the two directions from
 * triggering each other. The data set is held by bare pointer and is not deleted here.
 */
#include "controls/uFrmBuscaGeralDialog.h"

#include <exception>

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kit.h"
#include "runtime/datetime.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"

using namespace runtime::db;

TFrmBuscaGeralDialog* FrmBuscaGeralDialog = nullptr;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Vertical centring is added in each case because a text alignment role without a vertical flag
// would not centre the text in the row. Unlisted values fall to the left.
Qt::Alignment alinhamento(TFieldAlignment a)
{
    switch (a) {
    case faRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case faCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The funnel of the filter button: outlined while off, filled while on.
QIcon funil(bool ligado)
{
    QPixmap p(24, 24);
    // A new pixmap has undefined contents, so it is cleared before painting; otherwise the area
    // around the funnel could show garbage.
    p.fill(Qt::transparent);
    QPainter pt(&p);
    pt.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(3, 4);
    path.lineTo(21, 4);
    path.lineTo(14, 12);
    path.lineTo(14, 20);
    path.lineTo(10, 18);
    path.lineTo(10, 12);
    path.closeSubpath();
    pt.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    pt.setBrush(ligado ? QBrush(QColor(0x2a, 0x7a, 0xd0)) : QBrush(Qt::NoBrush));
    pt.drawPath(path);
    return QIcon(p);
}

// The edit's text and the date in a filter expression both go through this one format.
std::string data_texto(TDateTime d) { return FormatDateTime("dd/mm/yyyy", d); }

// The text as a date written dd/mm/yyyy, or the given date when it is none.
std::string como_data(const std::string& texto, TDateTime seNao)
{
    // Text that TryStrToDate refuses is replaced, so with today as seNao the word "abc" becomes
    // today's date.
    TDateTime d = 0;
    return data_texto(TryStrToDate(texto, d) ? d : seNao);
}

// An empty result means the text is no integer. The callers choose the substitute: cboCampoChange
// empties the edit, while leaving the edit, locating and filtering take 0.
std::optional<std::int64_t> inteiro(const std::string& texto)
{
    std::int64_t v = 0;
    if (TryStrToInt64(texto, v)) return v;
    return std::nullopt;
}

// Works as inteiro does, for floating-point columns, with the same split between an empty edit and
// 0.
std::optional<double> numero(const std::string& texto)
{
    double v = 0;
    if (TryStrToFloat(texto, v)) return v;
    return std::nullopt;
}

// Keeps OrdenaPorColuna from building an index on large, nested or raw binary content. A type not
// listed here counts as sortable.
bool ordenavel(TFieldType t)
{
    switch (t) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo: case ftStream:
    case ftADT: case ftArray: case ftReference: case ftDataSet: case ftObject:
    case ftVariant: case ftBytes: case ftVarBytes:
        return false;
    default:
        return true;
    }
}

// Takes the sort order off, the current record staying the current one.
void sem_ordem(dataset& ds)
{
    // A closed data set has no record to mark; the empty bookmark makes the last step skip the
    // return.
    const TBookmark atual = ds.Active() ? ds.GetBookmark() : TBookmark{};
    // The order may have been set by field names or by a named index, so both are cleared.
    ds.IndexFieldNames("");
    ds.IndexName("");
    if (!atual.empty() && ds.BookmarkValid(atual)) ds.GotoBookmark(atual);
}

// A failing command shows its reason; nothing may leave a Qt event handler.
template <class F>
void protegido(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        runtime::dialogs().error("Erro", e.what());
    }
}

}  // namespace

// ---- grid view ------------------------------------------------------------------------------

void TBuscaGridView::SetDataSet(dataset* dataSet)
{
    // The pointer is kept as it is, so the data set must outlive its use here or be replaced
    // first. nullptr is allowed and leaves the grid without rows.
    m_dataSet = dataSet;
    Refresh();
}

// Rows read earlier lack a cell for the new column, so the whole data set is read again. Adding
// the columns before setting the data set avoids one full pass per column.
void TBuscaGridView::CreateColumn(TBuscaColuna coluna)
{
    beginResetModel();
    m_columns.push_back(std::move(coluna));
    endResetModel();
    Refresh();
}

// Takes a text snapshot of the rows by walking the data set from first to last. Row n of the
// snapshot is therefore record n + 1, which AtualizaGrade and GradeMudouLinha rely on. Whoever
// changes the order, filter or contents of the data set has to refresh before those two are used
// again.
void TBuscaGridView::Refresh()
{
    beginResetModel();
    m_rows.clear();
    // A data set that is closed, empty or not in browse state is not walked; the grid is then
    // empty.
    if (m_dataSet && m_dataSet->Active() && m_dataSet->State() == dsBrowse && !m_dataSet->IsEmpty()) {
        TBookmark atual = m_dataSet->GetBookmark();
        std::vector<field*> campos;
        // The fields are looked up once, before the loop, instead of once per row. The order
        // matches m_columns, so a cell's position is its column number.
        for (const TBuscaColuna& c : m_columns) campos.push_back(m_dataSet->FindField(c.FieldName));
        // Other controls attached to the data set must not follow the cursor through the whole
        // walk.
        m_dataSet->DisableControls();
        for (m_dataSet->First(); !m_dataSet->Eof(); m_dataSet->Next()) {
            std::vector<celula> linha;
            // A column whose field the data set lacks still gets a blank cell, which keeps the row
            // as long as the column list.
            for (field* f : campos)
                linha.push_back(f ? celula{q(f->DisplayText()), f->Alignment()} : celula{{}, faLeftJustify});
            m_rows.push_back(std::move(linha));
        }
        // The walk ends past the last row, so the record that was current before is restored while
        // the controls are still disabled.
        if (m_dataSet->BookmarkValid(atual)) m_dataSet->GotoBookmark(atual);
        m_dataSet->EnableControls();
    }
    endResetModel();
}

int TBuscaGridView::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gives 0, as Qt expects of a flat model.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TBuscaGridView::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TBuscaGridView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const celula& c = m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    if (role == Qt::DisplayRole) return c.text;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alinhamento(c.alignment));
    return {};
}

QVariant TBuscaGridView::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The row header gets no labels, and a section outside the column list gives an empty value.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const TBuscaColuna& c = m_columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return q(c.Caption);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alinhamento(c.HeaderAlignment));
    return {};
}

// ---- form -----------------------------------------------------------------------------------

TFrmBuscaGeralDialog::TFrmBuscaGeralDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmBuscaGeralDialog");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(584, 277);

    Label1 = new QLabel("Campo:", this);
    Label1->setObjectName("Label1");
    cboCampo = new QComboBox(this);
    cboCampo->setObjectName("cboCampo");
    cboCampo->setEditable(false);
    // Click focus leaves the combo, like the edit below, out of the tab order.
    cboCampo->setFocusPolicy(Qt::ClickFocus);
    cboCampo->setMinimumWidth(160);
    lstCampos = new QListWidget(this);
    lstCampos->setObjectName("lstCampos");
    // Not meant to be seen: item i holds the type letter of combo entry i, and TipoSelecionado
    // reads it from there.
    lstCampos->hide();
    edsCorrespondencia = new QLineEdit(this);
    edsCorrespondencia->setObjectName("edsCorrespondencia");
    edsCorrespondencia->setFocusPolicy(Qt::ClickFocus);
    edsCorrespondencia->setToolTip("Filtra os registros de acordo com a correspondência");
    btLocalizar = new QToolButton(this);
    btLocalizar->setObjectName("btLocalizar");
    btLocalizar->setToolTip("Localiza registros de acordo com a sequência informada");
    btLocalizar->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btLocalizar->setIconSize(QSize(24, 24));
    // Position 0 is the off picture and 1 the on picture, the same numbers the button's Tag takes,
    // so AtualizaFiltro can use one value for both.
    imgFiltro = {funil(false), funil(true)};
    btFiltrar = new QToolButton(this);
    btFiltrar->setObjectName("btFiltrar");
    btFiltrar->setToolTip("Filtra os registros que correspondem a sequência informada");
    btFiltrar->setIconSize(QSize(24, 24));
    btFiltrar->setIcon(imgFiltro[0]);
    controls::SetTag(*btFiltrar, 0);

    DBGridResultDBTableView1 = new TBuscaGridView(this);
    DBGridResultDBTableView1->setObjectName("DBGridResultDBTableView1");
    // Both grids are built alike on the same model, so one refresh serves both.
    auto grade = [this](const char* nome) {
        auto* g = new QTableView(this);
        g->setObjectName(nome);
        g->setModel(DBGridResultDBTableView1);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->verticalHeader()->hide();
        g->verticalHeader()->setDefaultSectionSize(25);
        g->horizontalHeader()->setFixedHeight(25);
        g->horizontalHeader()->setStretchLastSection(true);
        g->setAlternatingRowColors(true);
        g->setStyleSheet("QTableView { alternate-background-color: #eef3fa; background: white; }");
        g->installEventFilter(this);
        // Going through the button applies the check in btOkClick, so a double click cannot accept
        // without a record.
        connect(g, &QTableView::doubleClicked, this, [this] { btOk->click(); });
        return g;
    };
    DBGridResult = grade("DBGridResult");
    DBGridResult_old = grade("DBGridResult_old");
    DBGridResult_old->hide();
    // setModel creates the selection model, so this connection has to come after the grid is
    // built, and would have to be made again if another model were set. The second grid has no
    // such connection and does not move the data set.
    connect(DBGridResult->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { GradeMudouLinha(); });

    auto botao = [this](const char* nome, QStyle::StandardPixmap glifo) {
        auto* b = new QToolButton(this);
        b->setObjectName(nome);
        b->setIcon(style()->standardIcon(glifo));
        b->setIconSize(QSize(24, 24));
        b->hide();
        return b;
    };
    btnIncluir = botao("btnIncluir", QStyle::SP_FileIcon);
    btnEditar = botao("btnEditar", QStyle::SP_FileDialogDetailedView);
    btnExcluir = botao("btnExcluir", QStyle::SP_TrashIcon);
    btnExportarSQL = new QPushButton("Exportar SQL", this);
    btnExportarSQL->setObjectName("btnExportarSQL");
    btnExportarSQL->hide();
    btOk = new QPushButton("&Ok", this);
    btOk->setObjectName("btOk");
    btOk->setToolTip("Confirma a seleção");
    btRetorna = new QPushButton("&Cancelar", this);
    btRetorna->setObjectName("btRetorna");
    btRetorna->setToolTip("Retorna sem selecionar");
    // Enter belongs to the value edit and the grid, never to a default button.
    for (QPushButton* b : {btnExportarSQL, btOk, btRetorna}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, so one of them could
        // react to Enter if this were left out.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // This also fires while the combo is being filled, as the first entry becomes current. The
    // type list may still be empty then; TipoSelecionado returns an empty letter, and FormShow
    // repeats the work once the window is shown.
    connect(cboCampo, &QComboBox::currentIndexChanged, this, [this] { cboCampoChange(); });
    connect(btLocalizar, &QToolButton::clicked, this, [this] { btLocalizarClick(); });
    connect(btFiltrar, &QToolButton::clicked, this, [this] { btFiltrarClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btRetorna, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnExportarSQL, &QPushButton::clicked, this, [this] { btnExportarSQLClick(); });
    // eventFilter sees the keys of these two before they do; the grids were registered when they
    // were built.
    edsCorrespondencia->installEventFilter(this);
    cboCampo->installEventFilter(this);

    auto* topo = new QHBoxLayout;
    topo->addWidget(Label1);
    topo->addWidget(cboCampo);
    topo->addWidget(edsCorrespondencia, 1);
    topo->addWidget(btLocalizar);
    topo->addWidget(btFiltrar);
    // A hidden button takes no room, so the ones shown close the gap from the left.
    auto* base = new QHBoxLayout;
    base->addWidget(btnIncluir);
    base->addWidget(btnEditar);
    base->addWidget(btnExcluir);
    base->addWidget(btnExportarSQL);
    base->addStretch();
    base->addWidget(btOk);
    base->addWidget(btRetorna);
    auto* form = new QVBoxLayout(this);
    form->addLayout(topo);
    form->addWidget(DBGridResult, 1);
    form->addWidget(DBGridResult_old);
    form->addLayout(base);
}

TFrmBuscaGeralDialog::~TFrmBuscaGeralDialog()
{
    // Another instance may have been stored in the global meanwhile; it is cleared just when it
    // still points here.
    if (FrmBuscaGeralDialog == this) FrmBuscaGeralDialog = nullptr;
}

void TFrmBuscaGeralDialog::SetDataSet(dataset* dataSet)
{
    DBGridResultDBTableView1->SetDataSet(dataSet);
    // Setting the data set resets the model, which drops the grid's selection; this selects the
    // current record again.
    AtualizaGrade();
}

std::string TFrmBuscaGeralDialog::TipoSelecionado() const
{
    const int i = cboCampo->currentIndex();
    // The index is -1 when nothing is chosen, and the type list can be shorter than the combo.
    // Both give an empty letter, which the handlers treat as plain text.
    if (i < 0 || i >= lstCampos->count()) return {};
    return lstCampos->item(i)->text().toStdString();
}

std::string TFrmBuscaGeralDialog::CampoSelecionado() const
{
    const int i = cboCampo->currentIndex();
    const auto& colunas = DBGridResultDBTableView1->Columns();
    // The position counts all columns, including those with Visible false, so the combo needs an
    // entry for those too. An empty name makes locating and filtering do nothing.
    if (i < 0 || i >= static_cast<int>(colunas.size())) return {};
    return colunas[static_cast<std::size_t>(i)].FieldName;
}

void TFrmBuscaGeralDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes at each showing, so a dialog that is used again picks up the present
    // column, filter and rows.
    FormShow();
}

void TFrmBuscaGeralDialog::FormShow()
{
    cboCampoChange();
    AtualizaFiltro();
    AtualizaGrade();
    // With the focus on the grid, the arrow keys and Enter work at once, without a click.
    DBGridResult->setFocus();
}

// Fits the text left from the previous column to the type of the new one. With "abc" in the edit,
// a date column gives today, and an integer or float column gives an empty edit.
void TFrmBuscaGeralDialog::cboCampoChange()
{
    const std::string tipo = TipoSelecionado();
    const std::string texto = edsCorrespondencia->text().toStdString();
    std::string novo = texto;
    if (tipo == "S") {
        // Leaving the edit on a numeric column turns unusable text into 0. That 0 would be a
        // pointless search text in a text column, so it is dropped.
        if (texto == "0") novo.clear();
    } else if (tipo == "D") {
        novo = como_data(texto, Date());
    } else if (tipo == "I") {
        const auto v = inteiro(texto);
        novo = v ? IntToStr(*v) : std::string();
    } else if (tipo == "F") {
        const auto v = numero(texto);
        novo = v ? FloatToStr(*v) : std::string();
    }
    // setText moves the cursor and clears the undo history, so it is skipped when nothing changed.
    if (novo != texto) edsCorrespondencia->setText(q(novo));
    InstalaFiltroTeclas();
}

// Runs when the edit loses focus. Unlike cboCampoChange it completes the value instead of emptying
// it: "abc" becomes "0" in an integer column and today's date in a date column.
void TFrmBuscaGeralDialog::edsCorrespondenciaExit()
{
    const std::string tipo = TipoSelecionado();
    const std::string texto = edsCorrespondencia->text().toStdString();
    std::string novo = texto;
    if (tipo == "D") {
        novo = como_data(texto, Date());
    } else if (tipo == "I") {
        novo = IntToStr(inteiro(texto).value_or(0));
    } else if (tipo == "F") {
        novo = FloatToStr(numero(texto).value_or(0));
    }
    if (novo != texto) edsCorrespondencia->setText(q(novo));
    InstalaFiltroTeclas();
}

// The letter is copied, so TeclaAceita goes by the type at the last column change or exit from the
// edit.
void TFrmBuscaGeralDialog::InstalaFiltroTeclas() { m_filtroTeclas = TipoSelecionado(); }

bool TFrmBuscaGeralDialog::TeclaAceita(int c) const
{
    if (c < 0 || c == 8 || c == 13) return true;  // keys that type nothing are not filtered
    const bool digito = c >= '0' && c <= '9';
    if (m_filtroTeclas == "D") return digito || c == FormatSettings.DateSeparator;
    if (m_filtroTeclas == "I") return digito;
    if (m_filtroTeclas == "F")
        return digito || c == '-' || c == FormatSettings.DecimalSeparator ||
               c == FormatSettings.ThousandSeparator;
    return true;
}

// Finds the first record matching the typed value, then sorts by the column with that record still
// current.
void TFrmBuscaGeralDialog::btLocalizarClick()
{
    protegido([this] {
        dataset* ds = DataSet();
        const std::string campo = CampoSelecionado();
        if (!ds || campo.empty()) return;
        // Dropping the order also means OrdenaPorColuna below does not find its ascending index in
        // force, so repeated searches sort ascending instead of flipping direction.
        sem_ordem(*ds);
        if (!ds->Active()) ds->Open();
        const std::string tipo = TipoSelecionado();
        const std::string texto = edsCorrespondencia->text().toStdString();
        // The text itself is the key unless the column is a date or a number; those get a typed
        // value, with 0 for text that does not convert.
        value procurado(texto);
        if (tipo == "D") {
            TDateTime d = 0;
            procurado = value::date_time(TryStrToDate(texto, d) ? d : 0, ftDate);
        } else if (tipo == "I") {
            procurado = value(inteiro(texto).value_or(0));
        } else if (tipo == "F") {
            procurado = value(numero(texto).value_or(0));
        }
        // Partial and case-insensitive matching lets "mar" find "Maria". A hit empties the edit,
        // so the next Enter there confirms the record; after a miss the text stays for correction.
        if (ds->Locate(campo, procurado, loCaseInsensitive | loPartialKey)) edsCorrespondencia->clear();
        OrdenaPorColuna(campo);
    });
    // Outside the guarded part, so the grid matches the data set even when the command failed
    // halfway.
    AtualizaGrade();
}

void TFrmBuscaGeralDialog::btFiltrarClick()
{
    protegido([this] {
        dataset* ds = DataSet();
        if (!ds) return;
        // The button is a toggle: Tag 0 means no filter is on, so this click applies one;
        // otherwise the click takes it off.
        if (controls::Tag(*btFiltrar) == 0) {
            const std::string campo = CampoSelecionado();
            if (campo.empty()) return;
            // The rows already loaded are filtered; the server is never asked again.
            sem_ordem(*ds);
            ds->Filtered(false);
            const std::string tipo = TipoSelecionado();
            const std::string texto = edsCorrespondencia->text().toStdString();
            // The brackets let the expression take field names containing spaces.
            const std::string nome = "[" + campo + "]";
            std::string expressao;
            if (tipo == "D") {
                TDateTime d = 0;
                expressao = nome + " = " + QuotedStr(data_texto(TryStrToDate(texto, d) ? d : 0));
            } else if (tipo == "I") {
                expressao = nome + " = " + IntToStr(inteiro(texto).value_or(0));
            } else if (tipo == "F") {
                expressao = nome + " = " + FloatToStr(numero(texto).value_or(0));
            } else {
                // Text columns match by beginning: "mar" on NOME gives [NOME] LIKE 'mar%'. The
                // other types compare for equality.
                expressao = nome + " LIKE " + QuotedStr(texto + "%");
            }
            ds->Filter(expressao);
            // An empty edit leaves the filter off. The expression built from it, such as [N] = 0
            // for an integer column, is stored but not applied.
            ds->Filtered(!texto.empty());
            if (!ds->Active()) ds->Open();
            OrdenaPorColuna(campo);
        } else {
            sem_ordem(*ds);
            ds->Filtered(false);
        }
    });
    // The button's state is read back from the data set, not assumed from the click, so it stays
    // right after a failure or an empty value.
    AtualizaFiltro();
    AtualizaGrade();
}

void TFrmBuscaGeralDialog::AtualizaFiltro()
{
    const dataset* ds = DataSet();
    // A missing data set counts as unfiltered.
    const int ligado = ds && ds->Filtered() ? 1 : 0;
    controls::SetTag(*btFiltrar, ligado);
    btFiltrar->setIcon(imgFiltro[static_cast<std::size_t>(ligado)]);
}

// Sorts through named indexes, created on first use. The grid is not refreshed here, so a direct
// caller must run AtualizaGrade afterwards.
void TFrmBuscaGeralDialog::OrdenaPorColuna(const std::string& campo)
{
    dataset* ds = DataSet();
    if (!ds) return;
    field* f = ds->FindField(campo);
    if (!f || !ordenavel(f->DataType())) return;
    const int i = ds->FieldDefs().IndexOf(f->FieldName());
    // Fields calculated inside the data set are left unsorted, as are unknown fields and
    // unsortable types.
    if (i >= 0 && ds->FieldDefs()[i].InternalCalcField) return;
    // 25 characters plus the six of the suffix keep the index name within 31. The field NOME gives
    // NOME__IdxA and NOME__IdxD.
    const std::string raiz = Copy(f->FieldName(), 1, 25);
    std::string nome = raiz + "__IdxA";
    TIndexOptions opcoes = 0;
    // With the ascending index in force the descending one is chosen; with the descending one or
    // none, the name stays ascending. Calling twice in a row therefore flips the direction.
    if (ds->IndexName() == nome) {
        nome = raiz + "__IdxD";
        opcoes = ixDescending;
    }
    if (!ds->HasIndex(nome)) ds->AddIndex(nome, f->FieldName(), opcoes);
    // The record found stays the current one in the new order.
    const TBookmark atual = ds->GetBookmark();
    ds->IndexName(nome);
    if (!atual.empty() && ds->BookmarkValid(atual)) ds->GotoBookmark(atual);
}

void TFrmBuscaGeralDialog::btOkClick()
{
    const dataset* ds = DataSet();
    // Without a current record there is nothing to return, so the window stays open, for example
    // after a filter that matches no row.
    if (ds && ds->Active() && ds->RecordCount() > 0) accept();
}

void TFrmBuscaGeralDialog::btnExportarSQLClick()
{
    if (sSql.empty()) return;
    runtime::file_request r;
    r.caption = windowTitle().toStdString();
    r.filter = "Arquivos SQL|*.sql";
    r.default_extension = "sql";
    r.initial_folder = QDir::homePath().toStdString();
    r.overwrite_prompt = true;
    const auto arquivo = runtime::dialogs().save_file(r);
    // No file was chosen, so nothing is written.
    if (!arquivo) return;
    protegido([&] {
        TStringList texto;
        texto.Text(sSql);
        texto.SaveToFile(*arquivo);
    });
}

void TFrmBuscaGeralDialog::AtualizaGrade()
{
    // Selecting the row below emits currentRowChanged; without the flag GradeMudouLinha would
    // write the record number back to the data set.
    m_sincronizando = true;
    DBGridResultDBTableView1->Refresh();
    const dataset* ds = DataSet();
    // RecNo counts from 1 and grid rows from 0, so record 5 is row 4. A closed data set gives -1,
    // which the range check rejects.
    const int linha = ds && ds->Active() ? ds->RecNo() - 1 : -1;
    // The grid can hold fewer rows than the record number suggests, as when Refresh skipped a data
    // set that is not browsing.
    if (linha >= 0 && linha < DBGridResultDBTableView1->rowCount()) {
        const QModelIndex i = DBGridResultDBTableView1->index(linha, 0);
        DBGridResult->selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        DBGridResult->scrollTo(i);
    }
    m_sincronizando = false;
}

void TFrmBuscaGeralDialog::GradeMudouLinha()
{
    if (m_sincronizando) return;
    dataset* ds = DataSet();
    const QModelIndex atual = DBGridResult->selectionModel()->currentIndex();
    if (!ds || !ds->Active() || !atual.isValid()) return;
    // The reverse of AtualizaGrade: row 4 selects record 5.
    protegido([&] { ds->RecNo(atual.row() + 1); });
}

bool TFrmBuscaGeralDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edsCorrespondencia && event->type() == QEvent::FocusOut) {
        // The value is completed first, and the event still goes on, since the edit needs it to
        // finish losing the focus.
        edsCorrespondenciaExit();
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* tecla = static_cast<QKeyEvent*>(event);
    const int key = tecla->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == edsCorrespondencia) {
        if (enter) {
            // An empty edit means there is nothing left to look for, so Enter confirms the current
            // record. Typing a value and pressing Enter twice thus locates and then accepts,
            // because a hit clears the edit.
            if (edsCorrespondencia->text().isEmpty())
                btOk->click();
            else
                btLocalizar->click();
            return true;
        }
        // The arrows move the record while the focus stays in the edit, stopping at the first and
        // last record. The text is cleared so that Enter afterwards confirms the new record
        // instead of searching again.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            dataset* ds = DataSet();
            if (ds && ds->Active() && !ds->IsEmpty()) {
                if (key == Qt::Key_Up && ds->RecNo() > 1) ds->Prior();
                if (key == Qt::Key_Down && ds->RecNo() < ds->RecordCount()) ds->Next();
            }
            edsCorrespondencia->clear();
            AtualizaGrade();
            return true;
        }
        if (key == Qt::Key_F2) {
            btFiltrar->click();
            return true;
        }
        // Returning true swallows a refused key before the edit sees it; false lets the edit
        // handle it.
        return !TeclaAceita(controls::typed_char(*tecla));
    }
    if (watched == cboCampo) {
        // Enter moves on to the edit only if it has text, but is consumed either way, so it does
        // not reach the dialog.
        if (enter) {
            if (!edsCorrespondencia->text().isEmpty()) edsCorrespondencia->setFocus();
            return true;
        }
        if (key == Qt::Key_F2) {
            if (!edsCorrespondencia->text().isEmpty()) btFiltrar->click();
            return true;
        }
    }
    // Enter on a grid takes the same path as a double click and is consumed here.
    if ((watched == DBGridResult || watched == DBGridResult_old) && enter) {
        btOk->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

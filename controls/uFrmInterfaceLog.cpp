/*
 * Lists the entries of tab_log_sistema in a tree of year, month, day and time, and shows what each
 * one changed. A search fills the filter fields, CarregaPeriodos runs the query, and
 * PopulaClientsGrid spreads each entry's XML over three memory tables joined by seq_log. The
 * TLogGridView models hold copies of those tables, so they must be refreshed after a change of
 * data or filter. Selecting a tree entry makes LoadXml show its document on the first tab;
 * selecting a grid row filters the detail tables on the second. Both readers share QueryLog, and
 * Carregando silences the selection handlers during a load.
 */
#include "controls/uFrmInterfaceLog.h"

#include <exception>
#include <functional>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/ConnLibrary.h"
#include "controls/Dbi.h"
#include "controls/DbiEditCode.h"
#include "controls/DbiEditDate.h"
#include "controls/PEditFind.h"
#include "controls/uFrmFiltroLog.h"
#include "controls/uLogTexto.h"
#include "controls/uXMLChanges.h"
#include "controls/uXMLValues.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/xml.h"

using namespace runtime::db;

namespace {

// These texts are compared with des_operacao character by character. They choose the icon and also
// the XML reader: kAlteracao is read as changes, any other text as plain values.
const char* const kInclusao = "Inclusão de Registro";
const char* const kAlteracao = "Alteração de Registro";
const char* const kExclusao = "Exclusão de Registro";

// The time joined with the day; the statement's own shape, kept in both reads.
const char* const kTimestamp =
    "CAST(cast(dta_log as date) ||' '||hra_log as TIMESTAMP) as dta_log";

QIcon figura(QColor cor, char letra)
{
    QPixmap p(16, 16);
    // A new pixmap has undefined contents, so it is made transparent before the rounded square and
    // its letter are drawn.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(cor);
    g.setPen(cor.darker());
    g.drawRoundedRect(1, 1, 14, 14, 3, 3);
    g.setPen(Qt::white);
    g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(letra)));
    return QIcon(p);
}

// Texts wider than their field are cut, counting characters.
void grava(dataset& ds, const char* nome, const std::string& texto)
{
    // A size of zero or less means no limit. Copy counts from 1, so a 300-character text for
    // old_value, which is 255 wide, keeps characters 1 to 255.
    field& f = ds.FieldByName(nome);
    f.AsString(f.Size() > 0 && Length(texto) > f.Size() ? Copy(texto, 1, f.Size()) : texto);
}

// The stored text is cleaned and its special characters replaced before parsing, so both readers
// of des_log work on the same form of the document. An exception from here goes up to them: a load
// reports it per entry, a tree selection shows it as an error.
runtime::xml::document documento(const std::string& desLog)
{
    return runtime::xml::document::parse(TrocaCaracteresEspeciais(LimpaTextoLog(desLog)));
}

// Without a parent node the item becomes a top-level one in the tree; with one, the tree argument
// is not used. Either way the tree ends up owning the item.
QTreeWidgetItem* no(QTreeWidgetItem* pai, QTreeWidget* arvore, const std::string& texto,
                    const QIcon& figura)
{
    auto* item = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(arvore);
    item->setText(0, QString::fromStdString(texto));
    item->setIcon(0, figura);
    return item;
}

// The fields have to be defined before CreateDataSet, which creates the table from them.
void define_tabela(mem_table& t, const std::function<void(field_defs&)>& campos)
{
    campos(t.FieldDefs());
    t.CreateDataSet();
}

// A table keeps its filter and cursor across an append made while it was filtered.
struct sem_filtro {
    // The old state is read in the initialiser list, before the body switches the filter off. The
    // destructor puts it back also when an exception leaves the scope. Only a reference is held,
    // so the table must outlive the guard.
    explicit sem_filtro(dataset& d) : ds(d), filtrado(d.Filtered()) { ds.Filtered(false); }
    ~sem_filtro() { ds.Filtered(filtrado); }
    dataset& ds;
    bool filtrado;
};

}  // namespace

// The dataset is only pointed to, not owned, and must live as long as the source is used. The name
// matters too: AnexaVisoes finds the source by it.
TDataSource::TDataSource(const char* name, dataset* dataSet, QObject* parent)
    : QObject(parent), m_dataSet(dataSet)
{
    setObjectName(name);
}

TLogGridView::TLogGridView(const char* name, QObject* parent) : QAbstractTableModel(parent)
{
    setObjectName(name);
}

// Null is allowed and detaches the view: the refresh that follows then leaves it without rows.
void TLogGridView::SetDataSource(TDataSource* dataSource)
{
    m_dataSource = dataSource;
    Refresh();
}

void TLogGridView::CreateColumn(TLogColuna coluna)
{
    beginResetModel();
    m_columns.push_back(std::move(coluna));
    endResetModel();
}

// Codes and icons pair by position, so both lists need the same order. No model signal is sent, so
// call this before a view displays the model, or refresh afterwards.
void TLogGridView::SetImages(std::string fieldName,
                             std::vector<std::pair<std::string, std::string>> codes,
                             std::vector<QIcon> icons)
{
    m_imageField = std::move(fieldName);
    m_codes = std::move(codes);
    m_icons = std::move(icons);
}

// Takes a snapshot: the records the dataset lets through are copied as text, and the view never
// reads the dataset while painting. A filter change, an append or an edit therefore shows only
// after another call. A missing or closed dataset gives an empty model.
void TLogGridView::Refresh()
{
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    dataset* ds = m_dataSource ? m_dataSource->DataSet() : nullptr;
    if (ds && ds->Active()) {
        for (int i = 0; i < ds->FieldCount(); ++i) m_fields.push_back(ds->Fields(i).FieldName());
        // The walk moves the dataset's cursor, which other code relies on for the current record,
        // so the position is saved here and restored afterwards if it is still valid.
        const TBookmark marca = ds->GetBookmark();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            std::vector<std::string> linha;
            for (int i = 0; i < ds->FieldCount(); ++i) {
                const field& f = ds->Fields(i);
                // Date-times take their display format. Other fields keep the plain value, which
                // data() needs to match the image codes and the row handler needs to turn seq_log
                // back into a number.
                linha.push_back(f.DataType() == ftDateTime ? f.DisplayText() : f.AsString());
            }
            m_rows.push_back(std::move(linha));
        }
        if (!marca.empty() && ds->BookmarkValid(marca)) ds->GotoBookmark(marca);
    }
    endResetModel();
}

// Looks the field up by name, ignoring letter case. A row out of range or an unknown field gives
// an empty text, the same as an empty value. Each row was filled in the order of m_fields, so one
// index serves both.
std::string TLogGridView::Value(int row, const std::string& fieldName) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (SameText(m_fields[i], fieldName)) return m_rows[static_cast<std::size_t>(row)][i];
    return {};
}

int TLogGridView::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent reports zero rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TLogGridView::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TLogGridView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const TLogColuna& c = m_columns.at(static_cast<std::size_t>(index.column()));
    const std::string valor = Value(index.row(), c.FieldName);
    // Code translation applies to one column only, the one whose field was named in SetImages.
    const bool comFigura = !m_imageField.empty() && SameText(c.FieldName, m_imageField);
    switch (role) {
    case Qt::DisplayRole:
        // A known code shows its text: "I" in ind_tipo becomes "Inclusão". A code missing from the
        // list falls through and is shown as stored.
        if (comFigura)
            for (const auto& [codigo, texto] : m_codes)
                if (codigo == valor) return QString::fromStdString(texto);
        return QString::fromStdString(valor);
    case Qt::DecorationRole:
        if (comFigura)
            for (std::size_t i = 0; i < m_codes.size() && i < m_icons.size(); ++i)
                if (m_codes[i].first == valor) return m_icons[i];
        return {};
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        // White for both text and background hides the number on an unselected row, while Value
        // still returns it.
        if (c.WhiteOnWhite) return QColor(Qt::white);
        return {};
    default:
        return {};
    }
}

QVariant TLogGridView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(m_columns.at(static_cast<std::size_t>(section)).Caption);
}

// The order matters: tables before the sources that point to them, sources and columns before the
// grids, and the signals once all of these exist. FormCreate comes last and leaves the form empty;
// nothing is loaded until a search runs.
TFrmInterfaceLog::TFrmInterfaceLog(QWidget* owner) : QDialog(owner)
{
    setObjectName("FrmInterfaceLog");
    setWindowTitle("Visualização de Log's");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(792, 438);

    // Positions count here: 0 to 3 mark an entry as inclusion, alteration, exclusion or anything
    // else, and 4 to 6 mark the year, month and day nodes. CarregaPeriodos and the grid's image
    // list index this vector directly.
    ImgPeriodo = {figura(QColor(0, 128, 0), 'I'),   figura(QColor(0, 0, 192), 'A'),
                  figura(QColor(192, 0, 0), 'E'),   figura(QColor(128, 128, 128), '?'),
                  figura(QColor(128, 64, 0), 'A'),  figura(QColor(160, 96, 0), 'M'),
                  figura(QColor(192, 128, 0), 'D')};
    // Also used by position in LoadXml: 0 for a table, 1 for a changed field, 2 for old or
    // excluded values, 3 for new or included ones, 4 for other operations.
    ImgLog = {figura(QColor(96, 0, 128), 'T'), figura(QColor(0, 0, 192), 'C'),
              figura(QColor(192, 0, 0), '-'), figura(QColor(0, 128, 0), '+'),
              figura(QColor(128, 128, 128), '?')};

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    principal->addWidget(PageControl);

    auto legenda = [](QWidget* pai, const char* texto) {
        auto* l = new QLabel(QString::fromUtf8(texto), pai);
        return l;
    };
    auto rotulo = [](QWidget* pai, const char* nome, const char* texto, bool vermelho) {
        auto* l = new QLabel(QString::fromUtf8(texto), pai);
        l->setObjectName(nome);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        if (vermelho) l->setStyleSheet("color: red");
        return l;
    };

    // First tab: the periods, the entry's who and where, its document.
    tsPrincipal = new QWidget(PageControl);
    PageControl->addTab(tsPrincipal, "    Principal    ");
    auto* h = new QHBoxLayout(tsPrincipal);
    tvPeriodo = new QTreeWidget(tsPrincipal);
    tvPeriodo->setObjectName("tvPeriodo");
    tvPeriodo->setHeaderHidden(true);
    tvPeriodo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPeriodo->setFixedWidth(220);
    h->addWidget(tvPeriodo);
    auto* direita = new QVBoxLayout;
    h->addLayout(direita);
    auto* topo = new QHBoxLayout;
    btnPesquisaPeriodos = new QPushButton(QString::fromUtf8("Pesquisar Períodos"), tsPrincipal);
    btnPesquisaPeriodos->setObjectName("btnPesquisaPeriodos");
    cbFiltro = new QCheckBox("P.E", tsPrincipal);
    cbFiltro->setObjectName("cbFiltro");
    // Starts checked, so a search opens the filter dialog first. MontaSQLPeriodos looks at the
    // same box and leaves the dialog's criteria out when it is clear.
    cbFiltro->setChecked(true);
    topo->addWidget(btnPesquisaPeriodos);
    topo->addWidget(cbFiltro);
    topo->addStretch();
    direita->addLayout(topo);
    auto linha = [&](QVBoxLayout* onde, QWidget* pai, const char* texto, QLabel* l) {
        auto* hl = new QHBoxLayout;
        hl->addWidget(legenda(pai, texto));
        hl->addWidget(l);
        hl->addStretch();
        onde->addLayout(hl);
    };
    lbUsuarioSistema = rotulo(tsPrincipal, "lbUsuarioSistema", "(Usuario)", false);
    lbComputador = rotulo(tsPrincipal, "lbComputador", "(Computador)", false);
    lbIPComputador = rotulo(tsPrincipal, "lbIPComputador", "(IPComputador)", false);
    lbOperacao = rotulo(tsPrincipal, "lbOperacao", "(Operacao)", true);
    linha(direita, tsPrincipal, "Usuário:", lbUsuarioSistema);
    linha(direita, tsPrincipal, "Computador:", lbComputador);
    linha(direita, tsPrincipal, "Endereço IP:", lbIPComputador);
    linha(direita, tsPrincipal, "Operação:", lbOperacao);
    direita->addWidget(legenda(tsPrincipal, "Caracter inválido (*)"));
    tvLog = new QTreeWidget(tsPrincipal);
    tvLog->setObjectName("tvLog");
    tvLog->setHeaderHidden(true);
    tvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    direita->addWidget(tvLog, 1);

    // Second tab: every loaded field, and the detail tables of the selected entry.
    define_tabela(cdsOperatorMaster, [](field_defs& d) {
        d.Add("seq_log", ftInteger);
        d.Add("ind_tipo", ftString, 1);
        d.Add("des_field", ftString, 50);
        d.Add("des_tipo", ftString, 50);
        d.Add("old_value", ftString, 255);
        d.Add("new_value", ftString, 255);
        d.Add("nom_usuario", ftString, 80);
        d.Add("nom_host", ftString, 80);
        d.Add("num_ip", ftString, 20);
        d.Add("dta_log", ftDateTime);
        d.Add("seq_registro", ftString, 100);
    });
    // seq_client numbers the referenced tables from 1 within an entry, so a table is identified by
    // seq_log and seq_client together.
    define_tabela(cdsClients, [](field_defs& d) {
        d.Add("seq_log", ftInteger);
        d.Add("seq_client", ftInteger);
        d.Add("nom_client", ftString, 50);
    });
    // seq_item is the line's position inside its table, from 1. It takes part in pairing a new
    // value with the old one, and so does des_field, whose width of 50 PopulaClientsGrid repeats
    // when it searches.
    define_tabela(cdsItensClients, [](field_defs& d) {
        d.Add("seq_log", ftInteger);
        d.Add("seq_client", ftInteger);
        d.Add("seq_item", ftInteger);
        d.Add("des_field", ftString, 50);
        d.Add("old_value", ftString, 255);
        d.Add("new_value", ftString, 255);
    });
    // Each name must be "ds" plus the rest of the matching view's name after "cx", because
    // AnexaVisoes derives one from the other.
    dsOperatorMaster = new TDataSource("dsOperatorMaster", &cdsOperatorMaster, this);
    dsClients = new TDataSource("dsClients", &cdsClients, this);
    dsItensClients = new TDataSource("dsItensClients", &cdsItensClients, this);

    cxOperatorMaster = new TLogGridView("cxOperatorMaster", this);
    cxOperatorMaster->CreateColumn({"seq_log", "", 20, true, true});
    cxOperatorMaster->CreateColumn({"ind_tipo", "ind_tipo", 90});
    cxOperatorMaster->CreateColumn({"seq_registro", "Seq. Registro"});
    cxOperatorMaster->CreateColumn({"dta_log", "Data", 120});
    cxOperatorMaster->CreateColumn({"des_field", "Campo"});
    cxOperatorMaster->CreateColumn({"des_tipo", "des_tipo", 100, false});
    cxOperatorMaster->CreateColumn({"old_value", "Antigo Valor"});
    cxOperatorMaster->CreateColumn({"new_value", "Novo Valor"});
    cxOperatorMaster->CreateColumn({"nom_usuario", "Usuário"});
    cxOperatorMaster->CreateColumn({"nom_host", "Computador"});
    cxOperatorMaster->CreateColumn({"num_ip", "Endereço IP"});
    // The codes are those PopulaClientsGrid writes to ind_tipo, listed in the order of the first
    // three entry icons.
    cxOperatorMaster->SetImages(
        "ind_tipo", {{"I", "Inclusão"}, {"A", "Alteração"}, {"E", "Exclusão"}},
        {ImgPeriodo[0], ImgPeriodo[1], ImgPeriodo[2]});
    cxClients = new TLogGridView("cxClients", this);
    cxClients->CreateColumn({"seq_log", "", 20, true, true});
    cxClients->CreateColumn({"seq_client", "seq_client", 100, false});
    cxClients->CreateColumn({"nom_client", "Tabelas Referenciadas"});
    cxItensClients = new TLogGridView("cxItensClients", this);
    cxItensClients->CreateColumn({"seq_log", "seq_log", 100, false});
    cxItensClients->CreateColumn({"seq_client", "seq_client", 100, false});
    cxItensClients->CreateColumn({"seq_item", "seq_item", 100, false});
    cxItensClients->CreateColumn({"des_field", "Campo"});
    cxItensClients->CreateColumn({"old_value", "Antigo Valor"});
    cxItensClients->CreateColumn({"new_value", "Novo Valor"});

    tsDetalhado = new QWidget(PageControl);
    PageControl->addTab(tsDetalhado, "    Detalhado    ");
    auto* v = new QVBoxLayout(tsDetalhado);
    lblUser = rotulo(tsDetalhado, "lblUser", "", false);
    lblComp = rotulo(tsDetalhado, "lblComp", "", false);
    lblIP = rotulo(tsDetalhado, "lblIP", "", false);
    lblOper = rotulo(tsDetalhado, "lblOper", "", false);
    linha(v, tsDetalhado, "Usuário:", lblUser);
    linha(v, tsDetalhado, "Computador:", lblComp);
    linha(v, tsDetalhado, "Endereço IP:", lblIP);
    linha(v, tsDetalhado, "Operação:", lblOper);
    auto* grades = new QHBoxLayout;
    v->addLayout(grades, 1);
    grdOperatorMaster = new QTableView(tsDetalhado);
    grdOperatorMaster->setObjectName("grdOperatorMaster");
    grdOperatorMaster->setModel(cxOperatorMaster);
    grdOperatorMaster->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdOperatorMaster->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdOperatorMaster->setSelectionMode(QAbstractItemView::SingleSelection);
    grdOperatorMaster->verticalHeader()->hide();
    // Widths and visibility can be set only after setModel, since the header has no sections
    // before it.
    for (int i = 0; i < static_cast<int>(cxOperatorMaster->Columns().size()); ++i) {
        const TLogColuna& c = cxOperatorMaster->Columns()[static_cast<std::size_t>(i)];
        grdOperatorMaster->setColumnWidth(i, c.Width);
        grdOperatorMaster->setColumnHidden(i, !c.Visible);
    }
    grades->addWidget(grdOperatorMaster, 3);
    // This tree is not bound to a model. MostraClientes rebuilds it from cxClients and
    // cxItensClients, which serve only as its data.
    grdClients = new QTreeWidget(tsDetalhado);
    grdClients->setObjectName("grdClients");
    grdClients->setHeaderLabels({"Tabelas Referenciadas", "Campo", "Antigo Valor", "Novo Valor"});
    grdClients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdClients->setSelectionBehavior(QAbstractItemView::SelectRows);
    grades->addWidget(grdClients, 2);

    connect(btnPesquisaPeriodos, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions passing through a signal's delivery, so they end here and
        // become a message.
        try {
            btnPesquisaPeriodosClick();
        } catch (const std::exception& e) {
            MostraErro(e);
        }
    });
    connect(tvPeriodo, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem*) { tvPeriodoChange(); });
    // The model is reset on every refresh, so the selection model stays the same.
    connect(grdOperatorMaster->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual, const QModelIndex&) {
                // Resets during a load also change the current row; the flag keeps the detail from
                // being rebuilt for each of them.
                if (!atual.isValid() || Carregando) return;
                // Rows count from 0 and records from 1, so row 0 is record 1. The table must be
                // positioned before the call below, which fills the labels from its current
                // record. The numbers agree because the master table is left unfiltered and the
                // view copies it in order.
                cdsOperatorMaster.RecNo(atual.row() + 1);
                cxOperatorMasterseq_logGetDataText(cxOperatorMaster->Value(atual.row(), "seq_log"));
            });

    FormCreate();
}

TFrmInterfaceLog::~TFrmInterfaceLog() = default;

void TFrmInterfaceLog::FormCreate()
{
    // With module and keys blank, MontaSQLPeriodos leaves out the three conditions that depend on
    // them and the search covers the whole log.
    sNomModulo.clear();
    nChave = 0;
    sChave.clear();
    QueryLog.Connection(TConnectionManager::GetDefault());
}

// Only the entry nodes carry a number. A year, month or day node, or no node, gives 0, which
// tvPeriodoChange takes as nothing to load.
int TFrmInterfaceLog::SeqLogDoNo(const QTreeWidgetItem* node)
{
    if (!node) return 0;
    const QVariant v = node->data(0, Qt::UserRole);
    return v.isValid() ? v.toInt() : 0;
}

// Only stores the criteria. A date of zero or a blank text means no condition on that column.
void TFrmInterfaceLog::DefineFiltro(TDateTime dtaInicio, TDateTime dtaFim, std::string nomUsuario,
                                    std::string nomComputador, std::string numIp,
                                    std::string operacao)
{
    fDtaInicio = dtaInicio;
    fDtaFim = dtaFim;
    fNomUsuario = std::move(nomUsuario);
    fNomComputador = std::move(nomComputador);
    fNumIp = std::move(numIp);
    fOperacao = std::move(operacao);
}

void TFrmInterfaceLog::btnPesquisaPeriodosClick()
{
    // Earlier criteria are dropped before anything else, so they cannot leak into a new search.
    // Cancelling the dialog afterwards leaves the loaded tree and grids as they were.
    DefineFiltro(0, 0, {}, {}, {}, {});
    if (!cbFiltro->isChecked()) {
        CarregaPeriodos();
        return;
    }
    TFrmFiltroLog filtro(this);
    if (runtime::dialogs().modal(filtro) != QDialog::Accepted) return;
    // The user is searched by the name in edsNomUsuario; the code field only helps to find that
    // name and is not read here.
    DefineFiltro(filtro.eddDtaInicio->GetValue(), filtro.eddDtaFim->GetValue(),
                 filtro.edsNomUsuario->GetValue(), filtro.edsNomComputador->GetValue(),
                 filtro.edsNumIp->GetValue(), filtro.cbOperacao->GetValue());
    CarregaPeriodos();
}

// Builds the statement in two steps: each condition adds its line and queues a function that sets
// its parameter, and the queue runs once the text is complete. A criterion left blank adds
// neither, so a parameter is never looked up without its line.
void TFrmInterfaceLog::MontaSQLPeriodos(query& q) const
{
    q.SQL.Clear();
    q.SQL.Add("SELECT seq_log, ");
    q.SQL.Add(std::string("       ") + kTimestamp + ", ");
    q.SQL.Add("       des_operacao, des_modulo, nom_usuario, nom_host, hra_log, num_ip ");
    q.SQL.Add("FROM tab_log_sistema ");
    // An always true condition, so that each optional line can start with AND whichever of them
    // comes first.
    q.SQL.Add("WHERE 0 = 0 ");
    // Every value goes as a parameter: dates as dates, whatever the server's DateStyle, and
    // nothing typed by the user ever becomes part of the statement.
    struct valor {
        const char* nome;
        std::function<void(param&)> definir;
    };
    std::vector<valor> valores;
    auto condicao = [&](const char* linha, const char* nome, std::function<void(param&)> definir) {
        q.SQL.Add(linha);
        valores.push_back({nome, std::move(definir)});
    };
    // Matches the text anywhere in the column: "ana" becomes "%ana%".
    auto padrao = [](const std::string& texto) { return "%" + texto + "%"; };
    // Trim only decides whether the text is blank; the value itself goes to the parameter as it
    // was given.
    if (!Trim(sNomModulo).empty())
        condicao("AND nom_modulo = :nom_modulo ", "nom_modulo",
                 [this](param& p) { p.AsString(sNomModulo); });
    if (nChave > 0)
        condicao("AND seq_registro_int = :seq_registro_int ", "seq_registro_int",
                 [this](param& p) { p.AsInteger(nChave); });
    if (!Trim(sChave).empty())
        condicao("AND seq_registro_str = :seq_registro_str ", "seq_registro_str",
                 [this](param& p) { p.AsString(sChave); });
    // The module and key conditions above apply regardless of this box; it governs only what came
    // from the filter dialog.
    if (cbFiltro->isChecked()) {
        if (fDtaInicio > 0)
            condicao("AND dta_log >= :dta_inicio ", "dta_inicio",
                     [this](param& p) { p.AsDate(fDtaInicio); });
        if (fDtaFim > 0)
            condicao("AND dta_log <= :dta_fim ", "dta_fim",
                     [this](param& p) { p.AsDate(fDtaFim); });
        if (!Trim(fNomUsuario).empty())
            condicao("AND nom_usuario LIKE :nom_usuario ", "nom_usuario",
                     [&](param& p) { p.AsString(padrao(fNomUsuario)); });
        if (!Trim(fNomComputador).empty())
            condicao("AND nom_host LIKE :nom_host ", "nom_host",
                     [&](param& p) { p.AsString(padrao(fNomComputador)); });
        if (!Trim(fNumIp).empty())
            condicao("AND num_ip LIKE :num_ip ", "num_ip",
                     [&](param& p) { p.AsString(padrao(fNumIp)); });
        // "Todas" means no condition at all. The other items are shorter than the stored texts,
        // and the pattern bridges that: "Inclusão" finds "Inclusão de Registro".
        if (!Trim(fOperacao).empty() && fOperacao != "Todas")
            condicao("AND des_operacao LIKE :des_operacao ", "des_operacao",
                     [&](param& p) { p.AsString(padrao(fOperacao)); });
    }
    // Column 2 is the joined date and time. CarregaPeriodos depends on this order, as it remembers
    // only the latest year, month and day nodes.
    q.SQL.Add("ORDER BY 2 ");
    // The queued functions refer to locals of this method, so they have to run before it returns.
    for (auto& v : valores) v.definir(q.ParamByName(v.nome));
}

// Detaches the three views or reattaches each to its source, refreshing it both times. The source
// is found by name: "cxClients" loses two characters and becomes "dsClients". The reference tree
// is rebuilt at the end from whatever the views now hold.
void TFrmInterfaceLog::AnexaVisoes(bool anexar)
{
    for (TLogGridView* visao : {cxOperatorMaster, cxClients, cxItensClients}) {
        TDataSource* fonte = nullptr;
        if (anexar)
            fonte = findChild<TDataSource*>("ds" + visao->objectName().mid(2),
                                            Qt::FindDirectChildrenOnly);
        visao->SetDataSource(fonte);
    }
    MostraClientes();
}

void TFrmInterfaceLog::CarregaPeriodos()
{
    // From here on the selection handlers return at once. Every way out of this method must clear
    // the flag, or the form would stop reacting to selections.
    Carregando = true;
    tvLog->clear();
    auto q = TConnectionManager::CreateQuery();
    std::set<std::string> chaves;  // compared without regard to letter case
    auto novaChave = [&](const std::string& chave) {
        // insert reports whether the key is new, so one call both tests and records it.
        return chaves.insert(AnsiUpperCase(chave)).second;
    };
    bool emLote = false;
    try {
        MontaSQLPeriodos(*q);
        // Opened before the tables and the period tree are emptied, so a failing query leaves the
        // previous search in them.
        q->Open();
        for (mem_table* t : {&cdsOperatorMaster, &cdsClients, &cdsItensClients}) {
            // The last selected row left its filter on the detail tables; it goes off so that the
            // new load starts from unfiltered tables.
            t->Filtered(false);
            t->EmptyTable();
        }
        tvPeriodo->setUpdatesEnabled(false);
        // Tells the handler below whether painting and views were already switched off and need
        // restoring.
        emLote = true;
        tvPeriodo->clear();
        // Detached views do not follow the records being appended; they are filled once, after the
        // loop.
        AnexaVisoes(false);

        QTreeWidgetItem* ano = nullptr;
        QTreeWidgetItem* mes = nullptr;
        QTreeWidgetItem* dia = nullptr;
        for (q->First(); !q->Eof(); q->Next()) {
            const int seqLog = q->FieldByName("seq_log").AsInteger();
            try {
                // One bad entry does not stop the load. Its error is shown, records already posted
                // for it stay, and it still gets its node in the tree below.
                PopulaClientsGrid(seqLog);
            } catch (const std::exception& e) {
                runtime::message_request m;
                m.caption = "Erro";
                m.text = "Erro ao carregar log " + std::to_string(seqLog) + "\n\r" + e.what();
                m.icon = runtime::dialog_icon::error;
                m.buttons = runtime::dialog_buttons::ok;
                runtime::dialogs().message(m);
            }
            const TDateTime momento = q->FieldByName("dta_log").AsDateTime();
            // The keys grow from yyyy to yyyymmm to yyyymmmdd, so the same month in another year
            // is a new key. A new year thus always brings a new month and day node, and with the
            // rows in date order the remembered parents are the right ones.
            const std::string chaveAno = FormatDateTime("yyyy", momento);
            if (novaChave(chaveAno)) ano = no(nullptr, tvPeriodo, chaveAno, ImgPeriodo[4]);
            const std::string chaveMes = FormatDateTime("yyyymmm", momento);
            if (novaChave(chaveMes))
                mes = no(ano, tvPeriodo, FormataTitulo(FormatDateTime("mmm", momento)),
                         ImgPeriodo[5]);
            const std::string chaveDia = FormatDateTime("yyyymmmdd", momento);
            if (novaChave(chaveDia)) dia = no(mes, tvPeriodo, FormatDateTime("dd", momento), ImgPeriodo[6]);

            std::string texto = FormatDateTime("hh:nn", momento);
            // The module is named only when the search is not limited to one, as it would
            // otherwise repeat on every entry.
            if (Trim(sNomModulo).empty()) texto += ": " + q->FieldByName("des_modulo").AsString();
            const std::string operacao = q->FieldByName("des_operacao").AsString();
            const int figuraEntrada = operacao == kInclusao    ? 0
                                      : operacao == kAlteracao ? 1
                                      : operacao == kExclusao  ? 2
                                                               : 3;
            QTreeWidgetItem* entrada = no(dia, tvPeriodo, texto, ImgPeriodo[figuraEntrada]);
            // This number is what marks the node as an entry and lets a selection find its record
            // again.
            entrada->setData(0, Qt::UserRole, seqLog);
            novaChave(FormatDateTime("yyyymmmddhhnn", momento));
        }
        tvPeriodo->setUpdatesEnabled(true);
        tvPeriodo->expandAll();
        AnexaVisoes(true);
    } catch (...) {
        // Restores painting and the views with whatever was loaded so far, then passes the error
        // on to the caller.
        if (emLote) {
            tvPeriodo->setUpdatesEnabled(true);
            AnexaVisoes(true);
        }
        Carregando = false;
        throw;
    }
    // Must be cleared before the row is chosen below, or the handler would ignore that selection.
    // Attaching the views reset the model and left no current row, so picking row 0 fires the
    // signal that filters the detail and fills the labels.
    Carregando = false;
    if (cxOperatorMaster->rowCount() > 0) {
        grdOperatorMaster->setCurrentIndex(cxOperatorMaster->index(0, 1));
    }
}

// Reads one entry and appends its contents to the memory tables: a master record per field, a
// record per referenced table and an item record per field of each table line. The master grid
// lists fields, so an entry whose document has none of its own gets no row there. Nothing is
// cleared here; CarregaPeriodos empties the tables once, before its loop.
void TFrmInterfaceLog::PopulaClientsGrid(int nSeqLog)
{
    QueryLog.Close();
    QueryLog.SQL.Clear();
    QueryLog.SQL.Add("SELECT seq_log, des_modulo, des_operacao, nom_usuario, nom_host, ");
    QueryLog.SQL.Add(std::string("       ") + kTimestamp + ", num_ip, ");
    // A record is identified by an integer or a text key; the integer wins when present and is
    // cast so both fit one text column.
    QueryLog.SQL.Add("       case when seq_registro_int is not null then "
                     "cast(seq_registro_int as varchar(100)) else seq_registro_str end as "
                     "seq_registro, ");
    QueryLog.SQL.Add("       des_log ");
    QueryLog.SQL.Add("FROM tab_log_sistema ");
    QueryLog.SQL.Add("WHERE seq_log = :seq_log ");
    QueryLog.ParamByName("seq_log").AsInteger(nSeqLog);
    QueryLog.Open();

    const std::string operacao = QueryLog.FieldByName("des_operacao").AsString();
    const bool inclusao = operacao == kInclusao;
    const TDateTime momento = QueryLog.FieldByName("dta_log").AsDateTime();
    // Parsed before the first append, so a document that cannot be read leaves the three tables
    // untouched.
    const runtime::xml::document doc = documento(QueryLog.FieldByName("des_log").AsString());

    // The guards last until the method ends, so the appends and the search for old values further
    // down both work on unfiltered tables.
    sem_filtro mestre(cdsOperatorMaster), tabelas(cdsClients), itens(cdsItensClients);
    auto linhaMestre = [&](const char* tipo, const std::string& campo, const std::string& antigo,
                           const std::string& novo) {
        cdsOperatorMaster.Append();
        try {
            cdsOperatorMaster.FieldByName("seq_log").AsInteger(nSeqLog);
            grava(cdsOperatorMaster, "ind_tipo", tipo);
            grava(cdsOperatorMaster, "des_tipo", operacao);
            cdsOperatorMaster.FieldByName("dta_log").AsDateTime(momento);
            for (const char* f : {"nom_usuario", "nom_host", "num_ip", "seq_registro"})
                grava(cdsOperatorMaster, f, QueryLog.FieldByName(f).AsString());
            grava(cdsOperatorMaster, "des_field", campo);
            grava(cdsOperatorMaster, "old_value", antigo);
            grava(cdsOperatorMaster, "new_value", novo);
            cdsOperatorMaster.Post();
        } catch (...) {
            // Drops the half-filled record, so the table is not left in the middle of an append
            // when the next entry is loaded.
            cdsOperatorMaster.Cancel();
            throw;
        }
    };
    auto linhaTabela = [&](int c, const std::string& nome) {
        cdsClients.Append();
        cdsClients.FieldByName("seq_log").AsInteger(nSeqLog);
        cdsClients.FieldByName("seq_client").AsInteger(c);
        grava(cdsClients, "nom_client", nome);
        cdsClients.Post();
    };
    // Either value may be empty: an old value is stored first and may receive its new one later,
    // while an included or excluded line has only one side.
    auto linhaItem = [&](int c, int r, const std::string& campo, const std::string& antigo,
                         const std::string& novo) {
        cdsItensClients.Append();
        cdsItensClients.FieldByName("seq_log").AsInteger(nSeqLog);
        cdsItensClients.FieldByName("seq_client").AsInteger(c);
        cdsItensClients.FieldByName("seq_item").AsInteger(r);
        grava(cdsItensClients, "des_field", campo);
        grava(cdsItensClients, "old_value", antigo);
        grava(cdsItensClients, "new_value", novo);
        cdsItensClients.Post();
    };

    // Only an alteration has old and new values, with its own XML shape; the other operations
    // carry a single value per field and take the branch below.
    if (operacao == kAlteracao) {
        auto modulo = uXMLChanges::GetModulo(doc);
        auto& campos = modulo->Field();
        for (int i = 0; i < campos.Count(); ++i)
            linhaMestre("A", campos[i].FieldName(), ValorExibido(campos[i].OldValue()),
                        ValorExibido(campos[i].NewValue()));
        auto& clientes = modulo->Client();
        for (int ci = 0; ci < clientes.Count(); ++ci) {
            const int c = ci + 1;
            linhaTabela(c, clientes[ci].Name());
            auto& antigos = clientes[ci].Old();
            for (int r = 0; r < antigos.Count(); ++r)
                for (int f = 0; f < antigos[r].Count(); ++f)
                    linhaItem(c, r + 1, antigos[r].Field(f).Name(),
                              ValorExibido(antigos[r].Field(f).Value()), "");
            auto& novos = clientes[ci].New();
            for (int r = 0; r < novos.Count(); ++r) {
                for (int f = 0; f < novos[r].Count(); ++f) {
                    auto& campo = novos[r].Field(f);
                    const std::string nome = campo.Name();
                    const std::string valor = ValorExibido(campo.Value());
                    // Cut exactly as grava cut the stored name; otherwise a name longer than 50
                    // characters would never find its old item.
                    const std::string nomeGravado =
                        Length(nome) > 50 ? Copy(nome, 1, 50) : nome;
                    // Old and new fields pair by their exact name; letter case counts.
                    bool achou = false;
                    for (cdsItensClients.First(); !cdsItensClients.Eof();
                             cdsItensClients.Next())
                            if (cdsItensClients.FieldByName("seq_log").AsInteger() == nSeqLog &&
                                cdsItensClients.FieldByName("seq_client").AsInteger() == c &&
                                cdsItensClients.FieldByName("seq_item").AsInteger() == r + 1 &&
                                cdsItensClients.FieldByName("des_field").AsString() ==
                                    nomeGravado) {
                                achou = true;
                                break;
                            }
                    if (achou) {
                        cdsItensClients.Edit();
                        grava(cdsItensClients, "new_value", valor);
                        cdsItensClients.Post();
                    } else {
                        linhaItem(c, r + 1, nome, "", valor);
                    }
                }
            }
        }
    } else {
        auto modulo = uXMLValues::GetModulo(doc);
        auto& campos = modulo->Field();
        for (int i = 0; i < campos.Count(); ++i) {
            const std::string valor = ValorExibido(campos[i].Value());
            // An inclusion puts its value on the new side, anything else on the old side with the
            // code "E".
            linhaMestre(inclusao ? "I" : "E", campos[i].FieldName(), inclusao ? "" : valor,
                        inclusao ? valor : "");
        }
        auto& clientes = modulo->Client();
        for (int ci = 0; ci < clientes.Count(); ++ci) {
            const int c = ci + 1;
            linhaTabela(c, clientes[ci].Name());
            auto& linhas = clientes[ci].Row();
            for (int r = 0; r < linhas.Count(); ++r)
                for (int f = 0; f < linhas[r].Count(); ++f) {
                    const std::string valor = ValorExibido(linhas[r].Field(f).Value());
                    linhaItem(c, r + 1, linhas[r].Field(f).Name(), inclusao ? "" : valor,
                              inclusao ? valor : "");
                }
        }
    }
}

// Fills the first tab from a fresh read of the entry, independently of the memory tables, so
// values appear here without the cut to field width.
void TFrmInterfaceLog::LoadXml(int nSeqLog)
{
    // Cleared first, so an entry that fails to load does not leave the previous document on
    // display.
    tvLog->clear();
    QueryLog.Close();
    QueryLog.SQL.Clear();
    QueryLog.SQL.Add("SELECT seq_log, des_modulo, des_operacao, nom_usuario, nom_host, dta_log, ");
    QueryLog.SQL.Add("       hra_log, num_ip, des_log ");
    QueryLog.SQL.Add("FROM tab_log_sistema ");
    QueryLog.SQL.Add("WHERE seq_log = :seq_log ");
    QueryLog.ParamByName("seq_log").AsInteger(nSeqLog);
    QueryLog.Open();

    lbUsuarioSistema->setText(QString::fromStdString(QueryLog.FieldByName("nom_usuario").AsString()));
    lbComputador->setText(QString::fromStdString(QueryLog.FieldByName("nom_host").AsString()));
    lbIPComputador->setText(QString::fromStdString(QueryLog.FieldByName("num_ip").AsString()));
    const std::string operacao = QueryLog.FieldByName("des_operacao").AsString();
    // The labels are set before the document is parsed, so they name the selected entry even when
    // its XML cannot be read.
    lbOperacao->setText(QString::fromStdString(operacao));

    const runtime::xml::document doc = documento(QueryLog.FieldByName("des_log").AsString());
    auto par = [](const std::string& nome, const std::string& valor) {
        return nome + ": " + ValorExibido(valor);
    };
    if (operacao == kAlteracao) {
        auto modulo = uXMLChanges::GetModulo(doc);
        auto& campos = modulo->Field();
        for (int i = 0; i < campos.Count(); ++i) {
            // A changed field is a node with two children, its old and its new value.
            QTreeWidgetItem* campo = no(nullptr, tvLog, campos[i].FieldName(), ImgLog[1]);
            no(campo, tvLog, "Valor antigo: " + ValorExibido(campos[i].OldValue()), ImgLog[2]);
            no(campo, tvLog, "Novo valor: " + ValorExibido(campos[i].NewValue()), ImgLog[3]);
        }
        auto& clientes = modulo->Client();
        for (int c = 0; c < clientes.Count(); ++c) {
            QTreeWidgetItem* tabela = no(nullptr, tvLog, clientes[c].Name(), ImgLog[0]);
            // Both groups are created even when one has no lines, so a table that only gained
            // lines shows an empty "Antigos".
            QTreeWidgetItem* antigos = no(tabela, tvLog, "Antigos", ImgLog[2]);
            QTreeWidgetItem* atuais = no(tabela, tvLog, "Atuais", ImgLog[3]);
            auto& velhas = clientes[c].Old();
            for (int r = 0; r < velhas.Count(); ++r) {
                QTreeWidgetItem* linha = no(antigos, tvLog, std::to_string(r + 1), ImgLog[2]);
                for (int f = 0; f < velhas[r].Count(); ++f)
                    no(linha, tvLog, par(velhas[r].Field(f).Name(), velhas[r].Field(f).Value()),
                       ImgLog[2]);
            }
            auto& novas = clientes[c].New();
            for (int r = 0; r < novas.Count(); ++r) {
                QTreeWidgetItem* linha = no(atuais, tvLog, std::to_string(r + 1), ImgLog[3]);
                for (int f = 0; f < novas[r].Count(); ++f)
                    no(linha, tvLog, par(novas[r].Field(f).Name(), novas[r].Field(f).Value()),
                       ImgLog[3]);
            }
        }
    } else {
        // One icon serves the whole document, as each value has a single side: 3 for an inclusion,
        // 2 for an exclusion, 4 for an operation with another text.
        const int k = operacao == kInclusao ? 3 : operacao == kExclusao ? 2 : 4;
        auto modulo = uXMLValues::GetModulo(doc);
        auto& campos = modulo->Field();
        for (int i = 0; i < campos.Count(); ++i)
            no(nullptr, tvLog, par(campos[i].FieldName(), campos[i].Value()), ImgLog[k]);
        auto& clientes = modulo->Client();
        for (int c = 0; c < clientes.Count(); ++c) {
            QTreeWidgetItem* tabela = no(nullptr, tvLog, clientes[c].Name(), ImgLog[0]);
            auto& linhas = clientes[c].Row();
            for (int r = 0; r < linhas.Count(); ++r) {
                QTreeWidgetItem* linha = no(tabela, tvLog, std::to_string(r + 1), ImgLog[k]);
                for (int f = 0; f < linhas[r].Count(); ++f)
                    no(linha, tvLog, par(linhas[r].Field(f).Name(), linhas[r].Field(f).Value()),
                       ImgLog[k]);
            }
        }
    }
}

void TFrmInterfaceLog::tvPeriodoChange()
{
    // Rebuilding the tree changes its current item; without this test a load could read documents
    // for nodes about to disappear.
    if (Carregando) return;
    const int seqLog = SeqLogDoNo(tvPeriodo->currentItem());
    // Choosing a year, month or day leaves the document of the last entry on screen.
    if (seqLog <= 0) return;
    try {
        LoadXml(seqLog);
    } catch (const std::exception& e) {
        MostraErro(e);
    }
}

// What the application shows for an error that nothing else handled.
void TFrmInterfaceLog::MostraErro(const std::exception& e)
{
    runtime::dialogs().error(QApplication::applicationDisplayName().toStdString(), e.what());
}

// Brings the second tab to the entry of the chosen row. The order is fixed: filter the tables,
// refresh the views that copy them, then rebuild the tree that reads the views. The labels come
// from the current master record, which the caller has already positioned.
void TFrmInterfaceLog::cxOperatorMasterseq_logGetDataText(const std::string& text)
{
    int seqLog = 0;
    // A text that is not a number, such as the empty one from a row out of range, leaves the
    // detail as it is.
    if (!TryStrToInt(text, seqLog)) return;
    // Built from the parsed number, not from the text; entry 42 gives "seq_log = 42", which fits
    // both detail tables.
    const std::string condicao = "seq_log = " + std::to_string(seqLog);
    for (mem_table* t : {&cdsClients, &cdsItensClients}) {
        t->Filter(condicao);
        t->Filtered(true);
    }
    if (!cdsOperatorMaster.IsEmpty()) {
        lblUser->setText(QString::fromStdString(cdsOperatorMaster.FieldByName("nom_usuario").AsString()));
        lblComp->setText(QString::fromStdString(cdsOperatorMaster.FieldByName("nom_host").AsString()));
        lblIP->setText(QString::fromStdString(cdsOperatorMaster.FieldByName("num_ip").AsString()));
        lblOper->setText(QString::fromStdString(cdsOperatorMaster.FieldByName("des_tipo").AsString()));
    }
    cxClients->Refresh();
    cxItensClients->Refresh();
    MostraClientes();
}

// Joins the two views into a tree, with each referenced table on top and its items below in
// columns 1 to 3. It reads the views and not the tables, so they must be refreshed first.
void TFrmInterfaceLog::MostraClientes()
{
    grdClients->clear();
    for (int i = 0; i < cxClients->rowCount(); ++i) {
        auto* tabela = new QTreeWidgetItem(grdClients);
        tabela->setText(0, QString::fromStdString(cxClients->Value(i, "nom_client")));
        const std::string c = cxClients->Value(i, "seq_client");
        for (int j = 0; j < cxItensClients->rowCount(); ++j) {
            // seq_client alone is enough to match once both views are filtered to one entry;
            // across entries the numbers repeat, as they start again at 1 in each.
            if (cxItensClients->Value(j, "seq_client") != c) continue;
            auto* item = new QTreeWidgetItem(tabela);
            item->setText(1, QString::fromStdString(cxItensClients->Value(j, "des_field")));
            item->setText(2, QString::fromStdString(cxItensClients->Value(j, "old_value")));
            item->setText(3, QString::fromStdString(cxItensClients->Value(j, "new_value")));
        }
    }
}

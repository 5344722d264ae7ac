/*
 * Keeps the program's single e-mail queue window: a grid over an in-memory table with one row per
 * message. Add creates the window if needed, appends a row and returns its key; SetStatus and
 * Remove later find the row by that key. Each change is posted to the table and followed by
 * Atualiza, which makes the grid read it again. The grid's model and delegate hold no copy of the
 * rows and move the table's one cursor as they read, so code that uses a record positions the
 * cursor first. Closing the window only hides it, and it is deleted when the application quits.
 */
#include "base/uFrmFilaEmail.h"

#include <chrono>
#include <stdexcept>

#include <QAbstractTableModel>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

namespace {

// The guarded pointer turns null when the form is deleted, so a status arriving after that finds
// no window instead of a dead one.
QPointer<TFrmFilaEmail>& instancia()
{
    static QPointer<TFrmFilaEmail> form;
    return form;
}

// Grid column order, matched by index with the widths. The count of 3 is repeated in columnCount,
// headerData and the constructor's loop, so a new column must be added in all of them.
const char* const colunas[] = {"des_destinatario", "des_status", "des_assunto"};
const int larguras[] = {134, 80, 240};

// The field's size in characters, as the data set's string fields keep them.
std::string cabe(const std::string& texto, int tamanho)
{
    return Length(texto) > tamanho ? Copy(texto, 1, tamanho) : texto;
}

// Milliseconds since the system started.
long long tick_count()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Date, time and tick alone repeat when two mails start within one millisecond; a repeat gets
// a running number so each sender finds its own row.
std::string nova_chave()
{
    // These statics have no lock; Add calls janela before coming here. Three mails sharing the
    // base K get K, K-1 and K-2.
    static std::string ultima;
    static int repeticoes = 0;
    const std::string base = FormatDateTime("yymmddhhnnss", Now()) + "-" + std::to_string(tick_count());
    if (base != ultima) {
        ultima = base;
        repeticoes = 0;
        return base;
    }
    return base + "-" + std::to_string(++repeticoes);
}

class modelo_fila final : public QAbstractTableModel {
public:
    modelo_fila(runtime::db::mem_table& cds, QObject* parent) : QAbstractTableModel(parent), m_cds(cds) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table has no children, so a valid parent gives 0 rows, as does a closed data set.
        return parent.isValid() || !m_cds.Active() ? 0 : m_cds.RecordCount();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount({}))
            return {};
        // Rows count from 0 and records from 1, so row 0 is record 1. This moves the cursor shared
        // with the rest of the form.
        m_cds.RecNo(index.row() + 1);
        return QString::fromStdString(m_cds.FieldByName(colunas[index.column()]).AsString());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromStdString(m_cds.FieldByName(colunas[section]).DisplayLabel());
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void recarrega()
    {
        // With no cached rows, an empty reset is enough to make the view ask for everything again.
        // It also clears the view's selection and current row.
        beginResetModel();
        endResetModel();
    }

private:
    runtime::db::mem_table& m_cds;
};

class pintura_fila final : public QStyledItemDelegate {
public:
    explicit pintura_fila(TFrmFilaEmail& form) : QStyledItemDelegate(&form), m_form(form) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        QColor texto, fundo;
        m_form.TableViewCustomDrawCell(index.row(), option->state & QStyle::State_Selected, texto, fundo);
        // Normal and highlighted text get the same colour, so a selected row still shows its
        // status by colour and only its background changes.
        option->palette.setColor(QPalette::Text, texto);
        option->palette.setColor(QPalette::HighlightedText, texto);
        option->palette.setColor(QPalette::Highlight, fundo);
        option->backgroundBrush = fundo;
    }

private:
    TFrmFilaEmail& m_form;
};

}  // namespace

TFrmFilaEmail::TFrmFilaEmail(QWidget* parent) : TFrmPadrao3(parent)
{
    setObjectName("FrmFilaEmail");
    setWindowTitle("Fila de E-mail");
    resize(366, 293);

    // Add cuts its texts to these same sizes, so both places must change together. The id and the
    // message are stored but have no grid column.
    auto& defs = CDS.FieldDefs();
    defs.Add("id", runtime::db::ftString, 100);
    defs.Add("des_destinatario", runtime::db::ftString, 200);
    defs.Add("des_status", runtime::db::ftString, 200);
    defs.Add("des_assunto", runtime::db::ftString, 200);
    defs.Add("des_mensagem", runtime::db::ftString, 2000);
    // The fields exist only once the data set is created, so the labels, which headerData shows as
    // column titles, come after it.
    CDS.CreateDataSet();
    CDS.FieldByName("des_destinatario").DisplayLabel("Destinatário");
    CDS.FieldByName("des_status").DisplayLabel("Status");
    CDS.FieldByName("des_assunto").DisplayLabel("Assunto");

    auto* modelo = new modelo_fila(CDS, this);
    m_modelo = modelo;
    TableView = new QTableView(this);
    TableView->setObjectName("TableView");
    TableView->setModel(modelo);
    TableView->setItemDelegate(new pintura_fila(*this));
    TableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model, the colours and the double click all take grid row n as record n + 1; sorting in
    // the view would break that match.
    TableView->setSortingEnabled(false);
    TableView->verticalHeader()->hide();
    for (int i = 0; i < 3; ++i)
        TableView->setColumnWidth(i, larguras[i]);
    connect(TableView, &QTableView::doubleClicked, this, [this] { TableViewCellDblClick(); });

    btnLimpar = new QPushButton("Limpar", this);
    btnLimpar->setObjectName("btnLimpar");
    btnLimpar->setFixedSize(77, 22);
    btnLimpar->setAutoDefault(false);
    connect(btnLimpar, &QPushButton::clicked, this, [this] { btnLimparClick(); });
    btnFechar = new QPushButton("Fechar", this);
    btnFechar->setObjectName("btnFechar");
    btnFechar->setFixedSize(77, 22);
    btnFechar->setAutoDefault(false);
    connect(btnFechar, &QPushButton::clicked, this, [this] { btnFecharClick(); });

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnLimpar);
    botoes->addStretch();
    botoes->addWidget(btnFechar);
    auto* tudo = new QVBoxLayout(this);
    tudo->setContentsMargins(4, 4, 4, 6);
    tudo->addWidget(TableView, 1);
    tudo->addLayout(botoes);
}

TFrmFilaEmail::~TFrmFilaEmail() = default;

TFrmFilaEmail* TFrmFilaEmail::FrmFilaEmail() { return instancia(); }

namespace {

// Creates the form on first use, for Add and ShowForm. The quit connection has the form as its
// context, so it vanishes if the form is deleted earlier and no second delete follows.
TFrmFilaEmail& janela()
{
    if (!instancia()) {
        // A widget needs the application on its thread; the data set has no lock of its own.
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // The cast fails for an application without widgets as well as for none at all, and both
        // end in the exception.
        if (!app || QThread::currentThread() != app->thread())
            throw std::runtime_error("A fila de e-mail só é usada na linha principal do programa.");
        TFrmFilaEmail* form = TFrmPattern::Create<TFrmFilaEmail>();
        instancia() = form;
        // The application owns it: gone with the program.
        QObject::connect(app, &QCoreApplication::aboutToQuit, form, [form] { delete form; });
    }
    return *instancia();
}

}  // namespace

std::string TFrmFilaEmail::Add(const std::string& Destinario, const std::string& Assunto,
                               const std::string& Mensagem)
{
    TFrmFilaEmail& f = janela();
    f.CDS.CheckBrowseMode();
    const std::string chave = nova_chave();
    f.CDS.Append();
    // A key has at most about 43 characters (12 of date and time, the tick, a running number), so
    // it is never cut here and the returned key matches the stored one.
    f.CDS.FieldByName("id").AsString(cabe(chave, 100));
    f.CDS.FieldByName("des_destinatario").AsString(cabe(Destinario, 200));
    f.CDS.FieldByName("des_assunto").AsString(cabe(Assunto, 200));
    f.CDS.FieldByName("des_mensagem").AsString(cabe(Mensagem, 2000));
    // TableViewCustomDrawCell compares with this exact word to paint the row black; any other
    // status is red.
    f.CDS.FieldByName("des_status").AsString("Enviando");
    f.CDS.Post();
    f.Atualiza();
    return chave;
}

void TFrmFilaEmail::SetStatus(const std::string& Id, const std::string& Status)
{
    // Uses instancia, not janela, so a status never creates the window. A row already removed or
    // cleared is ignored; otherwise Locate has put the cursor on the record that Edit changes.
    TFrmFilaEmail* f = instancia();
    if (!f || !f->CDS.Locate("id", Id))
        return;
    f->CDS.Edit();
    f->CDS.FieldByName("des_status").AsString(cabe(Status, 200));
    f->CDS.Post();
    f->Atualiza();
}

void TFrmFilaEmail::Remove(const std::string& Id)
{
    TFrmFilaEmail* f = instancia();
    if (!f || !f->CDS.Locate("id", Id))
        return;
    // Deletes the record on which Locate has just placed the cursor.
    f->CDS.Delete();
    f->Atualiza();
}

void TFrmFilaEmail::ShowForm(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFrmFilaEmail& f = janela();
    f.hide();
    // Reparenting would make it a child inside the main form without Qt::Window, which keeps it a
    // window of its own.
    if (QWidget* principal = main_form(); principal && principal != &f)
        f.setParent(principal, Qt::Window);
    if (QScreen* tela = f.screen() ? f.screen() : QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        // On a 1920 by 1040 area at the origin, a 366 by 293 window goes to 776, 373. This is only
        // where it stands as it shows; the move after show() gives the final place.
        f.move(area.center() - QPoint(f.width() / 2, f.height() / 2));
    }
    f.show();
    f.move(ALeft, ATop);
    // A width or height of zero or less keeps the present one.
    if (AWidth > 0)
        f.resize(AWidth, f.height());
    if (AHeight > 0)
        f.resize(f.width(), AHeight);
}

void TFrmFilaEmail::FormCloseQuery(bool& CanClose)
{
    // Refusing the close and hiding instead keeps the rows, so senders still running can go on
    // updating them.
    CanClose = false;
    btnFecharClick();
}

void TFrmFilaEmail::btnFecharClick()
{
    hide();
}

void TFrmFilaEmail::btnLimparClick()
{
    // Removes every row, even of messages still being sent; their later SetStatus or Remove finds
    // no key and does nothing.
    CDS.EmptyTable();
    Atualiza();
}

void TFrmFilaEmail::TableViewCellDblClick()
{
    const QModelIndex atual = TableView->currentIndex();
    if (!atual.isValid() || atual.row() >= CDS.RecordCount())
        return;
    // Painting may have left the cursor on another record, so it is set again from the clicked
    // row. The dialog gives the whole stored status, which the 80 pixel column may cut short.
    CDS.RecNo(atual.row() + 1);
    runtime::dialogs().message({"Info", CDS.FieldByName("des_status").AsString(),
                                runtime::dialog_icon::information, runtime::dialog_buttons::ok});
}

void TFrmFilaEmail::TableViewCustomDrawCell(int Row, bool Selected, QColor& TextColor, QColor& Background)
{
    // A row outside the table counts as not being sent and gets red text, without touching the
    // cursor.
    bool enviando = false;
    if (Row >= 0 && Row < CDS.RecordCount()) {
        CDS.RecNo(Row + 1);
        enviando = CDS.FieldByName("des_status").AsString() == "Enviando";
    }
    TextColor = enviando ? QColor(Qt::black) : QColor(Qt::red);
    Background = Selected ? QColor(241, 222, 254) : QColor(Qt::white);
}

void TFrmFilaEmail::Atualiza()
{
    // The cast relies on the constructor having stored a modelo_fila in m_modelo.
    static_cast<modelo_fila*>(m_modelo)->recarrega();
}

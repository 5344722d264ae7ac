/*
 * Shows a modal month calendar and hands back the date picked in it. Execute builds the form on
 * the GUI thread, selects today, runs it and copies Data out only when it was accepted. Data and
 * the calendar's selection meet in SincronizaData, which runs on a calendar click and on each key
 * press that the event filter sees. Enter closes the form through FormKeyPress, while the two
 * buttons call accept and reject directly.
 */
#include "controls/uFrmCalend.h"

#include <memory>

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "controls/kit.h"
#include "runtime/dialogs.h"
#include "runtime/qt_forms.h"

namespace {

// Only the day survives the conversion; the time of day in the TDateTime is dropped.
QDate to_qdate(TDateTime d)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(d, year, month, day);
    return QDate(year, month, day);
}

// A negative value when the calendar has no valid date selected.
TDateTime calendar_date(const QCalendarWidget& c)
{
    const QDate d = c.selectedDate();
    TDateTime result = -1;
    // Both checks must pass: the QDate has to be valid and its parts must encode as a TDateTime.
    // Otherwise the caller gets -1, which SincronizaData reads as no selection.
    if (!d.isValid() || !TryEncodeDate(d.year(), d.month(), d.day(), result))
        return -1;
    return result;
}

}  // namespace

TFrmCalend::TFrmCalend(QWidget* parent) : QDialog(parent)
{
    // The calendar takes its month and day names from the locale it is built under: a host that
    // did not set Qt up still gets them in Portuguese.
    runtime::set_up_qt();
    setObjectName("FrmCalend");
    setWindowTitle("Calendário");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(271, 334);

    Calendario = new QCalendarWidget(this);
    Calendario->setObjectName("Calendario");
    Calendario->setGridVisible(false);
    QPalette palette = Calendario->palette();
    palette.setColor(QPalette::Highlight, QColor(0x59, 0x36, 0x72));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
    Calendario->setPalette(palette);
    connect(Calendario, &QCalendarWidget::clicked, this, &TFrmCalend::CalendarioClick);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(41);
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setLineWidth(1);
    Bevel1->setFixedHeight(2);
    btOk = new QPushButton("&OK", Panel1);
    btOk->setObjectName("btOk");
    btCancelar = new QPushButton("&Cancelar", Panel1);
    btCancelar->setObjectName("btCancelar");
    // With autoDefault off, Enter does not press a button, so FormKeyPress alone decides what it
    // does. The buttons start hidden and Execute shows them.
    for (QPushButton* b : {btOk, btCancelar}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
        b->hide();
    }
    Bevel1->hide();
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 6);
    buttons->addWidget(btOk);
    buttons->addStretch();
    buttons->addWidget(btCancelar);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(Bevel1);
    panel->addLayout(buttons);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(Calendario, 1);
    form->addWidget(Panel1);

    // Key preview: the form sees every key before the control that has the focus.
    installEventFilter(this);
    // The search is recursive, so the calendar's inner widgets get the filter too. It must come
    // after the controls are created, because a widget added later would not be covered.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool TFrmCalend::Execute(TDateTime& Resultado)
{
    // Zero is what the caller keeps when the dialog is cancelled.
    Resultado = 0;
    bool ok = false;
    // Built, shown and read where widgets live, also when a worker asks for a date.
    runtime::run_on_gui_thread([&] {
        auto form = std::make_unique<TFrmCalend>();
        form->Bevel1->show();
        form->btOk->show();
        form->btCancelar->show();
        QTextCharFormat today;
        today.setBackground(QColor(0x59, 0x36, 0x72));
        today.setForeground(Qt::white);
        // Now() carries the time of day. The first click or key replaces it with the selected
        // date, which has none.
        form->Data = Now();
        form->Calendario->setSelectedDate(to_qdate(form->Data));
        form->Calendario->setDateTextFormat(to_qdate(form->Data), today);
        runtime::centre_on_screen(*form);
        ok = runtime::dialogs().modal(*form) == QDialog::Accepted;
        if (ok)
            Resultado = form->Data;
    }, "o formulário FrmCalend");
    return ok;
}

// A valid selection overwrites Data; without one, Data is the fallback that restores the
// selection.
void TFrmCalend::SincronizaData()
{
    const TDateTime chosen = calendar_date(*Calendario);
    if (chosen < 0)
        Calendario->setSelectedDate(to_qdate(Data));
    else
        Data = chosen;
}

void TFrmCalend::CalendarioClick() { SincronizaData(); }

void TFrmCalend::FormKeyPress(int key)
{
    // Synchronising comes before the Enter test, so accept() closes with Data already holding the
    // day that earlier arrow keys selected.
    SincronizaData();
    if (key == 13)
        accept();
}

bool TFrmCalend::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int c = controls::typed_char(*static_cast<QKeyEvent*>(event));
        FormKeyPress(c);
        // Enter stops here, so neither the calendar nor the dialog handles it a second time; other
        // keys go on to their control.
        if (c == 13)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

#pragma once
// TFrmCalend: the small modal calendar the date edit opens; its chosen date becomes the edit's.
#include <QDialog>

#include "runtime/datetime.h"

class QCalendarWidget;
class QFrame;
class QPushButton;

class TFrmCalend : public QDialog {
public:
    explicit TFrmCalend(QWidget* parent = nullptr);

    // Shows the calendar on today; true with the chosen date (and time) when it closed with OK.
    static bool Execute(TDateTime& Resultado);

    // The calendar's date into Data, or the calendar back on Data when it has none.
    void SincronizaData();
    void CalendarioClick();
    // Every key of the form passes here first; Enter closes it with OK.
    void FormKeyPress(int key);

    QCalendarWidget* Calendario = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancelar = nullptr;
    TDateTime Data = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#pragma once
// TFrmFilaEmail: the process's one e-mail queue window. Sender threads add a row "Enviando"
// when they start, take it away when the message went out and put their error text in its
// place when it failed, so the window ends up holding the failed messages. Made hidden on first
// use and shown only on request; closing hides it. Main thread only.
#include <string>

#include <QColor>

#include "base/uFrmPadrao3.h"
#include "runtime/db/dataset.h"

class QAbstractTableModel;
class QPushButton;
class QTableView;

class TFrmFilaEmail : public TFrmPadrao3 {
public:
    explicit TFrmFilaEmail(QWidget* parent = nullptr);
    ~TFrmFilaEmail() override;

    // Class-level operations on the single window.
    // Makes the window (hidden) when there is none; returns the new row's key.
    static std::string Add(const std::string& Destinario, const std::string& Assunto,
                           const std::string& Mensagem);
    // Without the window or a row of that key they do nothing.
    static void SetStatus(const std::string& Id, const std::string& Status);
    static void Remove(const std::string& Id);
    // Shows the window centred, then at ALeft, ATop; a width or height above 0 is applied.
    static void ShowForm(int ALeft, int ATop, int AWidth, int AHeight);
    // The single window; null until the first Add or ShowForm (and again once it is deleted).
    static TFrmFilaEmail* FrmFilaEmail();

    // Fields id, des_destinatario, des_status, des_assunto, des_mensagem.
    runtime::db::mem_table CDS;
    QTableView* TableView = nullptr;
    QPushButton* btnLimpar = nullptr;
    QPushButton* btnFechar = nullptr;

    void FormCloseQuery(bool& CanClose) override;
    void btnFecharClick();
    void btnLimparClick();
    // Shows the focused row's status.
    void TableViewCellDblClick();
    // The colours of a row's cells: the text by the row's status, the background by selection.
    void TableViewCustomDrawCell(int Row, bool Selected, QColor& TextColor, QColor& Background);

private:
    // The grid shows the data set as it is now.
    void Atualiza();

    QAbstractTableModel* m_modelo = nullptr;
};

#pragma once
// TFrmPadrao3: what the ERP's windows share. On creation a check of the library connection
// (with the reconnect question), the form-access log and the binding of the form's queries;
// the size at creation is kept for a restore after a maximise; closing unchecks the host's menu
// entries for the window.
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QAction>
#include <QToolButton>

#include "base/ConnLibrary.h"
#include "base/uFrmPattern.h"


// One style of the shared grid look.
struct TcxStyle {
    QColor Color;       // background; invalid: the grid's own
    QColor TextColor;   // invalid: the grid's own
    QFont Font;
};

// The style repository every ERP window carries for its grids.
struct TcxStylesTorvik {
    TcxStyle cxStyle23;  // content
    TcxStyle cxStyle24;  // even rows
    TcxStyle cxStyle25;  // odd rows
    TcxStyle cxStyle26;  // inactive selection
    TcxStyle cxStyle27;  // preview
    TcxStyle cxStyle28;  // selection
    TcxStyle cxStyle29;  // header
    std::string cxGridTableViewStyleSheet3 = "Torvik";  // the style sheet's caption
    TcxStylesTorvik();
};

// The application's main form, against whose size restored forms are centred; none: the screen.
QWidget* main_form();
void set_main_form(QWidget* form);

class TFrmPadrao3 : public TFrmPattern {
public:
    explicit TFrmPadrao3(QWidget* parent = nullptr);
    // Runs this class's FormDestroy. A descendant that replaces FormDestroy calls its own from
    // its destructor.
    ~TFrmPadrao3() override;

    TcxStylesTorvik cxStylesTorvik;

    // Filled by the host after it creates the form.
    QPointer<QAction> ItemAction;
    QPointer<QAction> ItemBar;
    bool FreeOnClose = false;
    bool OnErroCreate = false;
    // The host's shortcut button for the window; the form frees it when it closes or goes.
    QToolButton* AtalhoJanela() const { return FAtalhoJanela; }
    void SetAtalhoJanela(QToolButton* button) { FAtalhoJanela = button; }

    // The form's queries, bound to the library connection on creation; the form does not own them.
    void AddQuery(TFDQuery& query) { m_queries.push_back(&query); }

    void FormCreate() override;
    void FormClose(TCloseAction& Action) override;
    void FormDestroy() override;
    // Replaces the F1 help of TFrmPattern with nothing.
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

    void RestauraFormulario();
    void RestauraPageControls();
    // Asks the form's own window to close.
    void OnFormActivateErro();

    enum : int { SC_MAXIMIZE = 61488, SC_RESTORE = 61728 };
    // Maximise fills the parent's client area; restore brings back the size at creation.
    void WMSysCommand(int command);

    // What FormCreate recorded.
    TAlign GetAlignDefault() const { return AlignDefault; }
    int GetHeightDefault() const { return HeightDefault; }
    int GetWidthDefault() const { return WidthDefault; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void VerificaConexao();
    void RemoveAtalho();
    void RestauraTamanhoPadrao();
    void CentralizaFormulario();

    TAlign AlignDefault = alNone;
    int HeightDefault = 0;
    int WidthDefault = 0;
    QPointer<QToolButton> FAtalhoJanela;
    std::vector<TFDQuery*> m_queries;
};

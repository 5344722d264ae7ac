// The template forms' report object and designer.
#include "transport/forms/uRelatorioTemplate.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include "runtime/dialogs.h"
#include "runtime/qt_forms.h"
#include "templates/renderer_preview.h"
#include "templates/renderer_qt.h"

TRelatorioTemplate::TRelatorioTemplate() = default;
TRelatorioTemplate::~TRelatorioTemplate() = default;

// Resets only the name, the text and the changed flag; the device, the PDF options and any printer
// already made stay as they were.
void TRelatorioTemplate::New()
{
    TemplateName.clear();
    Definicao.clear();
    Modificado = false;
}

QPrinter& TRelatorioTemplate::Printer()
{
    // Made on first use and then kept, so A4 is set once and does not overwrite a page size chosen
    // later in the print dialog.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    }
    return *m_printer;
}

bool TRelatorioTemplate::Print(const templates::pipeline_set& pipes)
{
    // The layout comes before the device is chosen, so all three devices get the same pages and a
    // layout error is raised before any dialog opens.
    templates::page_list pages = templates::lay_out_report_text(Definicao, pipes);
    pages.document_name = TemplateName;
    if (DeviceType == "Printer") {
        QPrinter& printer = Printer();
        printer.setDocName(templates::qs(TemplateName));
        if (ShowPrintDialog) {
            // Filled in by the lambda and read right after it, so this relies on run_on_gui_thread
            // returning only when the dialog has closed.
            bool chosen = false;
            // Built where widgets live; its texts are translated once, as it is built: Qt is
            // set up before.
            runtime::run_on_gui_thread([&] {
                runtime::set_up_qt();
                QPrintDialog dialog(&printer);
                dialog.setObjectName("PrintDialog");
                chosen = runtime::dialogs().modal(dialog) == QDialog::Accepted;
            }, "o formulário PrintDialog");
            if (!chosen)
                return false;
        }
        templates::print_pages(pages, printer);
    } else if (DeviceType == "PDF") {
        if (!AllowPrintToFile)
            throw templates::render_error("Impressão em arquivo não permitida");
        templates::write_pdf(pages, templates::qs(TextFileName), TextFileBase);
    } else {
        // Every device name other than "Printer" and "PDF" ends here, including the default
        // "Screen". The pages are moved into the preview and must not be used afterwards.
        runtime::run_on_gui_thread([&] {
            templates::report_preview preview(std::move(pages));
            preview.setObjectName("ReportPreview");
            // Called before the modal loop starts, so the handler can still change the window
            // before it is shown.
            if (OnPreviewFormCreate)
                OnPreviewFormCreate(preview);
            runtime::dialogs().modal(preview);
        }, "o formulário ReportPreview");
    }
    return true;
}

// Keeps a reference to the report and writes edits straight into it, so the report must outlive
// the designer.
TFrmDesignerTemplate::TFrmDesignerTemplate(TRelatorioTemplate& report, QWidget* parent)
    : QDialog(parent), m_report(report)
{
    setObjectName("ReportDesigner");
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* arquivo = menu->addMenu(QString::fromUtf8("Arquivo"));
    arquivo->addAction(QString::fromUtf8("Salvar"), this, &TFrmDesignerTemplate::Salvar);
    arquivo->addAction(QString::fromUtf8("Fechar"), this, [this] { Fechar(); });
    layout->setMenuBar(menu);
    Editor = new QPlainTextEdit(this);
    Editor->setObjectName("Editor");
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    Editor->setPlainText(templates::qs(report.Definicao));
    layout->addWidget(Editor);
    setWindowState(Qt::WindowMaximized);
}

void TFrmDesignerTemplate::AplicaTexto()
{
    // The editor works in LF; stored definitions keep CR LF.
    std::string texto = Editor->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toStdString();
    // Compared after the line ends are converted back, so a CR LF definition nobody edited is not
    // marked as modified.
    if (texto != m_report.Definicao) {
        m_report.Definicao = std::move(texto);
        m_report.Modificado = true;
    }
}

void TFrmDesignerTemplate::Salvar()
{
    AplicaTexto();
    if (!m_report.TemplateName.empty())
        return;
    // Asked only while the template is unnamed. Cancelling or leaving the name empty keeps the
    // text already taken into the report.
    const auto nome = runtime::dialogs().input({"Salvar", "Nome do template:", ""});
    if (nome && !nome->empty()) {
        m_report.TemplateName = nome->substr(0, 60);
        m_report.Modificado = true;
    }
}

bool TFrmDesignerTemplate::Fechar()
{
    // The text is taken first so that the close query sees the current definition and changed
    // flag.
    AplicaTexto();
    bool podeFechar = true;
    if (OnCloseQuery)
        OnCloseQuery(podeFechar);
    if (podeFechar) {
        // Set before done, so a close event that follows is accepted without asking the query a
        // second time.
        m_closing = true;
        done(QDialog::Accepted);
    }
    return podeFechar;
}

void TFrmDesignerTemplate::closeEvent(QCloseEvent* event)
{
    if (m_closing || Fechar())
        event->accept();
    else
        event->ignore();
}

void TFrmDesignerTemplate::reject()
{
    // QDialog calls reject on Escape; going through Fechar keeps that key from skipping the close
    // query.
    Fechar();
}

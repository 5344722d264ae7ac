#pragma once
// The report object of the template forms and the small designer of ours behind "Editar": the
// definition text with its name, the output device, and the print through the renderer.
#include <functional>
#include <memory>
#include <filesystem>
#include <string>

#include <QDialog>

#include "templates/renderer.h"

class QPlainTextEdit;
class QPrinter;

class TRelatorioTemplate {
public:
    TRelatorioTemplate();
    ~TRelatorioTemplate();

    std::string TemplateName;  // the template's name inside the report engine
    std::string Definicao;     // the report-definition text
    bool Modificado = false;   // the designer changed the definition

    std::string DeviceType = "Screen";  // "Screen", "Printer" or "PDF"
    bool ShowPrintDialog = false;
    bool AllowPrintToFile = false;
    std::string TextFileName;  // the PDF device's file
    // The folder of it followed as given (runtime/files.h): a folder the user chose.
    std::filesystem::path TextFileBase;
    // The preview window, just made: the forms maximise it and set its zoom.
    std::function<void(QDialog&)> OnPreviewFormCreate;

    // An empty, unnamed definition.
    void New();
    // Lays the definition out over the pipelines and sends it to the device. False when the
    // user cancelled the print dialog.
    bool Print(const templates::pipeline_set& pipes);

    // The printer setup chosen in the print dialog, kept for the next prints of this report.
    QPrinter& Printer();

private:
    std::unique_ptr<QPrinter> m_printer;
};

// The designer: the definition text in an editor, "Arquivo/Salvar" names the template, and
// every close attempt goes through OnCloseQuery.
class TFrmDesignerTemplate : public QDialog {
public:
    TFrmDesignerTemplate(TRelatorioTemplate& report, QWidget* parent = nullptr);

    std::function<void(bool& CanClose)> OnCloseQuery;
    QPlainTextEdit* Editor = nullptr;

    // Takes the editor's text into the report (modified when it differs).
    void AplicaTexto();
    // "Arquivo/Salvar": the text into the report, and a name for an unnamed template.
    void Salvar();
    // A close attempt: the close query decides; true when the designer closed.
    bool Fechar();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    TRelatorioTemplate& m_report;
    bool m_closing = false;
};

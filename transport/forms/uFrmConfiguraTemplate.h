#pragma once
// What the DACTE and DAMDFE template forms share: the template of a company and modal kept in
// the database (or the default one), the designer, export and import of template files, the
// print queue and the print of each queued document through the renderer.
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include <QPointer>

#include "base/uFrmPadrao3.h"
#include "controls/DbiMemoryData.h"
#include "transport/forms/uRelatorioTemplate.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDBIComboBoxValues;
class TDBIEditNumber;
class TDBILabel;
class TStringList;

// How the two forms differ.
struct TDocumentoTemplate {
    const char* Documento;          // "DACTE"
    const char* Tabela;             // "tab_template_dacte"
    const char* TabelaPadrao;       // "tab_template_dacte_padrao"
    const char* LabelSequencia;     // "Seq. Conhecimento:"
    const char* NomeEdit;           // "ednSeqConhecimento"
    const char* CaptionEdicao;      // "Edição DACTe"
    int AlturaEdicao;               // 174
    const char* CaptionImpressao;   // "Impressão DACTE 1.00"
    const char* FilaVazia;          // "Nenhum conhecimento informado."
    const char* Extensao;           // "dacte"
};

// A data set the templates read: its in-memory copy, the pipeline's user name and the library
// query it comes from (bound on the first load).
struct TDadosPipeline {
    std::string Nome;       // "CDSCTe"
    std::string NomeUsuario;  // "PipeCTe"
    std::vector<std::string> Excluidos;  // columns of the query the copy does not declare
    TDBIMemoryData CDS;
    TFDQuery* Provider = nullptr;
};

class TFrmConfiguraTemplate : public TFrmPadrao3 {
public:
    // Form caption "Template DACTE", fixed border, system menu only, client 382 x 143.
    TFrmConfiguraTemplate(const TDocumentoTemplate& documento, QWidget* parent);
    ~TFrmConfiguraTemplate() override;

    bool ExisteTemplate = false;
    bool TemplateAlterado = false;
    int CodEmpresa = 0;

    QFrame* pnlEditarRelatorio = nullptr;
    QPushButton* btnEditar = nullptr;
    QPushButton* btnExportar = nullptr;
    QPushButton* btnImportar = nullptr;
    QGroupBox* grpParametros = nullptr;
    TDBILabel* lblSeq = nullptr;
    TDBIEditNumber* ednSeq = nullptr;
    TDBILabel* Label1 = nullptr;
    TDBIComboBoxValues* cbModalidade = nullptr;
    QFrame* pnlGerarRelatorio = nullptr;
    QGroupBox* gbTipoRelatorio = nullptr;
    QRadioButton* rbTela = nullptr;
    QRadioButton* rbImpressora = nullptr;
    QRadioButton* rbPDF = nullptr;
    QPushButton* btnGerar = nullptr;
    QPushButton* btnSair = nullptr;

    TRelatorioTemplate Report;
    // The designer while it is open.
    QPointer<TFrmDesignerTemplate> ReportDesigner;
    std::unique_ptr<TFDQuery> QryTemplate;
    TDBIMemoryData CDSTemplate;

    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    void cbModalidadeChange();
    void btnEditarClick();
    void btnExportarClick();
    void btnImportarClick();
    void btnGerarClick();
    void btnSairClick();
    void ReportDesignerCloseQuery(bool& CanClose);
    void ReportPreviewFormCreate(QDialog& preview);

    // The loaded template is the company's own (not the default).
    bool TemplateProprio() const { return m_proprio; }

protected:
    struct TItemFila {
        int Sequencia = 0;
        std::string Modalidade;
    };
    std::vector<TItemFila> m_fila;
    std::string m_caminhoPDF;
    std::filesystem::path m_basePDF;

    void AddFila(int Sequencia, const std::string& Modal) { m_fila.push_back({Sequencia, Modal}); }
    // The queued modal as it is selected in the combo.
    virtual std::string ModalDaFila(const std::string& Modal) const { return Modal; }
    virtual std::unique_ptr<TStringList> TemplatePadrao() const = 0;
    // Opens the library's queries on the document and reloads the in-memory copies.
    virtual void CarregaDados(int Sequencia) = 0;
    // The unit's print-dialog switch of the form's kind.
    virtual bool& MostraDialogoImpressao() = 0;

    void CarregaTemplate(bool ConsultaPadrao, bool ForcaPadrao);
    void GeraDocumento(int Sequencia);
    void GravaTemplate();
    void ImprimeRelatorio();
    // The template of the current CDSTemplate row into the report.
    void CarregaRelatorio();
    // Modal and company of the loaded template.
    std::string m_modalCarregado;
    int m_empresaCarregada = -1;

    // The eleven (or ten) library data sets, and the flattened ones.
    std::vector<std::unique_ptr<TDadosPipeline>> m_pipelines;
    std::vector<std::pair<std::string, runtime::db::dataset*>> m_unificados;
    TDadosPipeline& AddPipeline(std::string nome, std::string usuario, std::vector<std::string> excluidos = {});
    void LigaProviders(const std::vector<TFDQuery*>& queries);
    void DesligaProviders();
    void ReabreDados();
    TDBIMemoryData& Dados(std::string_view nome);
    // SalvaDACTE and SalvaDAMDFE: the PDF of one document into the folder, its path; empty
    // without a template. Base: the folder followed as given (runtime/files.h); by default the
    // folder itself, which the caller was given.
    std::string SalvaDocumento(int Sequencia, const std::string& Caminho, const std::string& Tabela,
                               const std::string& CampoNumero, const std::string& CampoChave,
                               const std::filesystem::path& Base = {});
    void EditarDocumento();
    void ImprimirDocumento();

private:
    void Mostra(const char* caption, int altura);
    const TDocumentoTemplate& m_doc;
    bool m_proprio = false;
};

// The shared body of the DACTE and DAMDFE template forms.
#include "transport/forms/uFrmConfiguraTemplate.h"

#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "base/ConnLibrary.h"
#include "base/TkBibl.h"
#include "base/uBiblPadrao3.h"
#include "base/uFrmAguarde3.h"
#include "controls/Dbi.h"
#include "runtime/dialogs.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"
#include "templates/renderer_preview.h"

using namespace runtime::db;

namespace {

// The platform's Height counts the title bar and borders; the client area is the rest.
constexpr int MolduraAltura = 31;

}  // namespace

// Builds the widgets first, connects the signals next and prepares the template query and its
// in-memory copy last. What sets the two documents apart, such as captions, table names and the
// file extension, comes from the document descriptor.
TFrmConfiguraTemplate::TFrmConfiguraTemplate(const TDocumentoTemplate& documento, QWidget* parent)
    : TFrmPadrao3(parent), m_doc(documento)
{
    setObjectName(QString("TFrmConfiguraTemplate") + documento.Documento);
    setWindowTitle(QString("Template ") + documento.Documento);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The two panels below take 81 + 56 = 137 of the 143 pixels, and the final stretch takes up
    // the rest.
    setFixedSize(382, 143);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlEditarRelatorio = new QFrame(this);
    pnlEditarRelatorio->setObjectName("pnlEditarRelatorio");
    pnlEditarRelatorio->setFixedHeight(81);
    layout->addWidget(pnlEditarRelatorio);
    const auto botao = [](QWidget* pai, const char* nome, const char* texto, QRect r) {
        auto* b = new QPushButton(QString::fromUtf8(texto), pai);
        b->setObjectName(nome);
        b->setGeometry(r);
        return b;
    };
    btnEditar = botao(pnlEditarRelatorio, "btnEditar", "Editar", {8, 6, 75, 22});
    btnExportar = botao(pnlEditarRelatorio, "btnExportar", "Exportar", {8, 30, 75, 22});
    btnImportar = botao(pnlEditarRelatorio, "btnImportar", "Importar", {8, 54, 75, 22});
    grpParametros = new QGroupBox(QString::fromUtf8("Parametros"), pnlEditarRelatorio);
    grpParametros->setObjectName("grpParametros");
    grpParametros->setGeometry(90, 2, 286, 76);
    lblSeq = new TDBILabel(grpParametros);
    lblSeq->setObjectName("lblSeqNota");
    lblSeq->setText(QString::fromUtf8(documento.LabelSequencia));
    lblSeq->setGeometry(8, 20, 110, 16);
    ednSeq = new TDBIEditNumber(grpParametros);
    ednSeq->setObjectName(documento.NomeEdit);
    ednSeq->setGeometry(120, 17, 80, 21);
    ednSeq->SetValue(0);
    Label1 = new TDBILabel(grpParametros);
    Label1->setObjectName("Label1");
    Label1->setText(QString::fromUtf8("Modalidade:"));
    Label1->setGeometry(8, 47, 110, 16);
    cbModalidade = new TDBIComboBoxValues(grpParametros);
    cbModalidade->setObjectName("cbModalidade");
    cbModalidade->setGeometry(120, 44, 150, 21);
    cbModalidade->SetStyle(csDropDownList);
    cbModalidade->Add("01", "Rodoviário");
    cbModalidade->Add("03", "Aquaviário");
    // Starts with no modality chosen, which the click handlers detect as an index below 0.
    cbModalidade->setCurrentIndex(-1);

    pnlGerarRelatorio = new QFrame(this);
    pnlGerarRelatorio->setObjectName("pnlGerarRelatorio");
    pnlGerarRelatorio->setFixedHeight(56);
    layout->addWidget(pnlGerarRelatorio);
    gbTipoRelatorio = new QGroupBox(QString("Gerar ") + documento.Documento + " em", pnlGerarRelatorio);
    gbTipoRelatorio->setObjectName("gbTipoRelatorio");
    gbTipoRelatorio->setGeometry(8, 2, 200, 50);
    // Each as wide as the gap to the next, the last inside the box.
    const auto radio = [this](const char* nome, const char* texto, int x, int largura) {
        auto* r = new QRadioButton(QString::fromUtf8(texto), gbTipoRelatorio);
        r->setObjectName(nome);
        r->setGeometry(x, 22, largura, 17);
        return r;
    };
    // 8 + 50 = 58 and 58 + 82 = 140 are the next buttons' left edges; the last one ends at 140 +
    // 52 = 192, inside the 200 pixel box.
    rbTela = radio("rbTela", "Tela", 8, 50);
    rbImpressora = radio("rbImpressora", "Impressora", 58, 82);
    rbPDF = radio("rbPDF", "PDF", 140, 52);
    rbTela->setChecked(true);
    btnGerar = botao(pnlGerarRelatorio, "btnGerar", "Gerar", {220, 16, 75, 25});
    btnSair = botao(pnlGerarRelatorio, "btnSair", "Fechar", {300, 16, 75, 25});
    layout->addStretch();

    // An event's exception is shown as the form library does, and the form stays usable.
    const auto evento = [this](void (TFrmConfiguraTemplate::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                MostraErro(e.what());
            }
        };
    };
    connect(btnEditar, &QPushButton::clicked, this, evento(&TFrmConfiguraTemplate::btnEditarClick));
    connect(btnExportar, &QPushButton::clicked, this, evento(&TFrmConfiguraTemplate::btnExportarClick));
    connect(btnImportar, &QPushButton::clicked, this, evento(&TFrmConfiguraTemplate::btnImportarClick));
    connect(btnGerar, &QPushButton::clicked, this, evento(&TFrmConfiguraTemplate::btnGerarClick));
    connect(btnSair, &QPushButton::clicked, this, evento(&TFrmConfiguraTemplate::btnSairClick));
    // Connected only after the combo was filled and cleared; otherwise those steps would call
    // CarregaTemplate before QryTemplate exists.
    connect(cbModalidade, &QComboBox::currentIndexChanged, this,
            evento(&TFrmConfiguraTemplate::cbModalidadeChange));

    QryTemplate = NovaQuery();
    AddQuery(*QryTemplate);
    // The in-memory copy has no cod_empresa field. The company whose template is loaded is
    // remembered in m_empresaCarregada instead.
    CDSTemplate.FieldDefs().Add("seq_template", ftInteger);
    CDSTemplate.FieldDefs().Add("nom_template", ftString, 60);
    CDSTemplate.FieldDefs().Add("def_template", ftMemo);
    CDSTemplate.CreateDataSet();
    Report.OnPreviewFormCreate = [this](QDialog& preview) { ReportPreviewFormCreate(preview); };
}

// The designer works on Report, a member of this form. As a child widget it would be destroyed
// only in the base class destructor, after the members are gone, so it is deleted here while
// Report still exists.
TFrmConfiguraTemplate::~TFrmConfiguraTemplate()
{
    delete ReportDesigner.data();
}

// Each pipeline is allocated on its own, so the returned reference stays valid when later calls
// grow the vector. The order of the calls matters: LigaProviders pairs queries with pipelines by
// position.
TDadosPipeline& TFrmConfiguraTemplate::AddPipeline(std::string nome, std::string usuario,
                                                   std::vector<std::string> excluidos)
{
    auto p = std::make_unique<TDadosPipeline>();
    p->Nome = std::move(nome);
    p->NomeUsuario = std::move(usuario);
    p->Excluidos = std::move(excluidos);
    m_pipelines.push_back(std::move(p));
    return *m_pipelines.back();
}

// Looks up by the internal Nome, not by the NomeUsuario under which the report sees the data. An
// unknown name is a programming error and raises.
TDBIMemoryData& TFrmConfiguraTemplate::Dados(std::string_view nome)
{
    for (auto& p : m_pipelines)
        if (p->Nome == nome)
            return p->CDS;
    throw std::logic_error("no data set " + std::string(nome));
}

// Clearing the PDF path makes ImprimeRelatorio ask for a file name again, until SalvaDocumento
// sets a path.
void TFrmConfiguraTemplate::FormCreate()
{
    TFrmPadrao3::FormCreate();
    m_fila.clear();
    m_caminhoPDF.clear();
    m_basePDF.clear();
}

void TFrmConfiguraTemplate::FormShow()
{
    CarregaTemplate(true, false);
}

void TFrmConfiguraTemplate::cbModalidadeChange()
{
    CarregaTemplate(true, false);
}

// Releasing the providers lets LigaProviders bind new queries the next time, since it does nothing
// while the first pipeline still has one.
void TFrmConfiguraTemplate::FormClose(TCloseAction& Action)
{
    TFrmPadrao3::FormClose(Action);
    m_fila.clear();
    DesligaProviders();
}

// Loads the template for the modality in the combo and the current CodEmpresa. With (true, false)
// the company's own template is used and the standard one is the fallback; with (false, false)
// only the company's own is looked for; with (true, true) the standard one is taken even when the
// company has its own. ForcaPadrao has no effect unless ConsultaPadrao is set.
void TFrmConfiguraTemplate::CarregaTemplate(bool ConsultaPadrao, bool ForcaPadrao)
{
    ExisteTemplate = false;
    m_proprio = false;
    const std::string modal = cbModalidade->GetValue();
    const auto le = [&](const std::string& sql, bool daEmpresa) {
        QryTemplate->Close();
        QryTemplate->SQL.Text(sql);
        // The standard table's query has no company parameter, so it is set only for the company's
        // table.
        if (daEmpresa)
            QryTemplate->ParamByName("cod_empresa").AsInteger(CodEmpresa);
        QryTemplate->ParamByName("ind_modal").AsString(modal);
        QryTemplate->Open();
        CDSTemplate.Close();
        CDSTemplate.Open();
        CDSTemplate.LoadFromDataSet(*QryTemplate, 0, lmAppend);
        CDSTemplate.First();
    };
    le(std::string("SELECT seq_template, nom_template, cod_empresa, def_template FROM ") + m_doc.Tabela +
           " WHERE cod_empresa = :cod_empresa AND ind_modal = :ind_modal ORDER BY seq_template",
       true);
    // Taken between the two reads, because the second one replaces the rows this depends on.
    // GravaTemplate uses the flag to choose between UPDATE and INSERT.
    m_proprio = !CDSTemplate.IsEmpty();
    if (ConsultaPadrao && (CDSTemplate.IsEmpty() || ForcaPadrao)) {
        le(std::string("SELECT seq_template, nom_template, def_template FROM ") + m_doc.TabelaPadrao +
               " WHERE ind_modal = :ind_modal ORDER BY seq_template",
           false);
        m_proprio = false;
    }
    // A row whose definition is blank does not count as a template, so printing is refused for it
    // just as when there is no row.
    ExisteTemplate = !CDSTemplate.IsEmpty() && !Trim(CDSTemplate.FieldByName("def_template").AsString()).empty();
    // Remembers what the loaded rows belong to, so btnGerarClick and SalvaDocumento can tell when
    // the next document needs another template.
    m_modalCarregado = modal;
    m_empresaCarregada = CodEmpresa;
}

// Copies the current template row into the report. The modified flag is cleared last, so that
// filling the report does not count as an edit when the designer closes.
void TFrmConfiguraTemplate::CarregaRelatorio()
{
    Report.TemplateName = CDSTemplate.FieldByName("nom_template").AsString();
    Report.Definicao = CDSTemplate.FieldByName("def_template").AsString();
    Report.Modificado = false;
}

// Runs the designer as a modal window and saves to the database only after it has closed. The
// close handler puts the edited definition into CDSTemplate and sets TemplateAlterado; the rest of
// this method acts on that flag.
void TFrmConfiguraTemplate::btnEditarClick()
{
    if (cbModalidade->currentIndex() < 0) {
        MostraInformacao("Informe a modalidade.");
        cbModalidade->setFocus();
        return;
    }
    // A sequence number above 0 loads that document's data before the designer opens; with 0 this
    // step is passed over.
    if (ednSeq->AsInteger() > 0)
        CarregaDados(ednSeq->AsInteger());
    const bool padrao = MostraConfirmacao("Deseja usar Template Padrão? ");
    if (padrao) {
        const auto lista = TemplatePadrao();
        ExecutaSQL(std::string("DELETE FROM ") + m_doc.TabelaPadrao);
        ParametrosSQL p;
        p.emplace_back("nom_template", cbModalidade->currentText().toStdString());
        p.emplace_back("def_template", value(ftMemo, lista->Text()));
        ExecutaSQL(std::string("INSERT INTO ") + m_doc.TabelaPadrao +
                       " (seq_template, ind_modal, nom_template, def_template) VALUES (1, '01', :nom_template, "
                       ":def_template)",
                   p);
        CarregaTemplate(true, true);
        MostraInformacao("Template Padrão não pode ser alterado.");
    } else {
        // No fallback here: if the company has no template of its own, the designer starts from an
        // empty report and not from the standard one.
        CarregaTemplate(false, false);
    }
    if (ExisteTemplate)
        CarregaRelatorio();
    else
        Report.New();
    TemplateAlterado = false;
    // ReportDesigner becomes null by itself when its window is destroyed, so this deletes a
    // designer left from before or does nothing.
    delete ReportDesigner.data();
    ReportDesigner = new TFrmDesignerTemplate(Report, this);
    ReportDesigner->setWindowTitle(QString("Torvik TR 3.05.021 - ") + m_doc.Documento);
    ReportDesigner->OnCloseQuery = [this](bool& CanClose) { ReportDesignerCloseQuery(CanClose); };
    runtime::dialogs().modal(*ReportDesigner);
    delete ReportDesigner.data();
    // A change to the standard template is not written, even if the user answered yes on closing
    // the designer.
    if (TemplateAlterado && !padrao) {
        QPointer<TFrmAguarde> aguarde = TFrmAguarde::ShowMsg("Gravando Template", 2, 0);
        GravaTemplate();
        // The pointer turns null if the wait window was destroyed in the meantime, hence the test
        // before closing it.
        if (aguarde)
            aguarde->CloseMsg();
    }
}

// Decides whether the designer may close. An unmodified report closes without a question; "no"
// closes and drops the edits; "yes" copies them into CDSTemplate. Nothing reaches the database
// from here: btnEditarClick does that once the window is gone.
void TFrmConfiguraTemplate::ReportDesignerCloseQuery(bool& CanClose)
{
    // Reset on each attempt, so that only the attempt which ends in "yes" with a named template
    // leaves the flag set.
    TemplateAlterado = false;
    CanClose = true;
    if (!Report.Modificado)
        return;
    runtime::message_request pergunta{"Confirmação", "Deseja gravar as alterações ?", runtime::dialog_icon::question,
                                      runtime::dialog_buttons::yes_no_cancel};
    const runtime::dialog_result r = runtime::dialogs().message(pergunta);
    if (r == runtime::dialog_result::no)
        return;
    // Whatever is neither yes nor no, such as cancel, keeps the designer open with the edits in
    // place.
    if (r != runtime::dialog_result::yes) {
        CanClose = false;
        return;
    }
    // A template needs a name before it is stored, so closing is refused until the user gives it
    // one.
    if (Report.TemplateName.empty()) {
        MostraAviso("Utilize o menu Arquivo/Salvar para dar um nome ao template.");
        CanClose = false;
        return;
    }
    // The engine stores the template into the current row, or a new one for a new template.
    if (CDSTemplate.IsEmpty())
        CDSTemplate.Append();
    else
        CDSTemplate.Edit();
    CDSTemplate.FieldByName("nom_template").AsString(Report.TemplateName);
    CDSTemplate.FieldByName("def_template").AsString(Report.Definicao);
    CDSTemplate.Post();
    // The edits are now in the row, so another close attempt would not ask about them again.
    Report.Modificado = false;
    TemplateAlterado = true;
}

// Writes the current CDSTemplate row inside a transaction. An error rolls back and is shown here,
// not passed on, so callers carry on as usual and get no result to test.
void TFrmConfiguraTemplate::GravaTemplate()
{
    const std::string definicao = CDSTemplate.FieldByName("def_template").AsString();
    try {
        IniciaTransacao();
        ParametrosSQL p;
        p.emplace_back("def_template", value(ftMemo, definicao));
        if (m_proprio) {
            p.emplace_back("seq_template", CDSTemplate.FieldByName("seq_template").AsInteger());
            ExecutaSQL(std::string("UPDATE ") + m_doc.Tabela +
                           " SET def_template = :def_template WHERE seq_template = :seq_template",
                       p);
        } else {
            // A template made in the designer from nothing has no key yet.
            int seq = CDSTemplate.FieldByName("seq_template").AsInteger();
            // An imported template arrives with the key that btnImportarClick reserved, and that
            // key is kept. Only a row without one, which reads as 0, takes the next value.
            if (seq <= 0)
                seq = ProximoValorCampo("seq_template", m_doc.Tabela, "");
            p.emplace_back("seq_template", seq);
            p.emplace_back("cod_empresa", CodEmpresa);
            p.emplace_back("ind_modal", cbModalidade->GetValue());
            p.emplace_back("nom_template", CDSTemplate.FieldByName("nom_template").AsString());
            ExecutaSQL(std::string("INSERT INTO ") + m_doc.Tabela +
                           " (seq_template, cod_empresa, ind_modal, nom_template, def_template) VALUES "
                           "(:seq_template, :cod_empresa, :ind_modal, :nom_template, :def_template)",
                       p);
            // The key goes back into the row and m_proprio is set, so the next save updates this
            // same record and does not insert a second one.
            CDSTemplate.Edit();
            CDSTemplate.FieldByName("seq_template").AsInteger(seq);
            CDSTemplate.Post();
            m_proprio = true;
        }
        ConfirmaTransacao();
        ExisteTemplate = true;
    } catch (const std::exception& e) {
        CancelaTransacao();
        MostraErro(std::string("Erro ao gravar template.\r\n") + e.what());
    }
}

// Exports what is loaded. FormShow and cbModalidadeChange fall back to the standard template, so
// that may be the one exported when the company has none of its own.
void TFrmConfiguraTemplate::btnExportarClick()
{
    if (!ExisteTemplate) {
        MostraInformacao("Não há um template configurado.");
        return;
    }
    runtime::file_request f;
    f.caption = "Salvar par arquivo";
    f.default_extension = std::string("*.") + m_doc.Extensao;
    f.filter = std::string("Template ") + m_doc.Documento + " " + m_doc.Extensao + "|*." + m_doc.Extensao;
    const auto arquivo = runtime::dialogs().save_file(f);
    if (!arquivo)
        return;
    TStringList linhas;
    linhas.Text(CDSTemplate.FieldByName("def_template").AsString());
    linhas.SaveToFile(*arquivo);
}

// Replaces the definition with a file's contents and saves it for the company. When the loaded
// template is not the company's own, a new row with a fresh key receives the text, and the
// standard template is not what gets overwritten.
void TFrmConfiguraTemplate::btnImportarClick()
{
    if (cbModalidade->currentIndex() < 0) {
        MostraInformacao("Informe a modalidade.");
        cbModalidade->setFocus();
        return;
    }
    if (ExisteTemplate && !MostraConfirmacao("Esta importação irá substituir o template atual. Deseja continuar?"))
        return;
    if (!m_proprio) {
        const int seq = ProximoValorCampo("seq_template", m_doc.Tabela, "");
        CDSTemplate.Append();
        CDSTemplate.FieldByName("seq_template").AsInteger(seq);
        CDSTemplate.FieldByName("nom_template").AsString(cbModalidade->currentText().toStdString());
        CDSTemplate.Post();
    }
    runtime::file_request f;
    f.caption = std::string("Template ") + m_doc.Documento;
    f.default_extension = m_doc.Extensao;
    f.filter = std::string("Template ") + m_doc.Documento + " (*." + m_doc.Extensao + ")|*." + m_doc.Extensao;
    const auto arquivo = runtime::dialogs().open_file(f);
    if (!arquivo || !std::filesystem::exists(*arquivo))
        return;
    TStringList linhas;
    linhas.LoadFromFile(*arquivo);
    CDSTemplate.Edit();
    CDSTemplate.FieldByName("def_template").AsString(linhas.Text());
    CDSTemplate.Post();
    // Takes the UPDATE path when the company already had a template, the INSERT path otherwise.
    GravaTemplate();
}

// Prints either the one document typed in the number field or the documents queued beforehand. A
// number above 0 wins and discards the queue. Exceptions raised on the way end the run and are
// shown by the wrapper the constructor put around the click.
void TFrmConfiguraTemplate::btnGerarClick()
{
    // Turned on once per run; ImprimeRelatorio turns it off after printing, so with several
    // documents going to the printer the dialog appears for the first one only.
    MostraDialogoImpressao() = true;
    if (ednSeq->AsInteger() > 0) {
        m_fila.clear();
        if (cbModalidade->currentIndex() < 0) {
            MostraInformacao("Informe a modalidade.");
            cbModalidade->setFocus();
            return;
        }
        AddFila(ednSeq->AsInteger(), cbModalidade->GetValue());
    }
    if (m_fila.empty()) {
        MostraInformacao(m_doc.FilaVazia);
        return;
    }
    // Works on a copy, because windows may open while printing and FormClose empties m_fila.
    const std::vector<TItemFila> fila = m_fila;
    for (std::size_t i = 0; i < fila.size(); ++i) {
        const std::string modal = ModalDaFila(fila[i].Modalidade);
        // The template is loaded again only when the modality changes: for a queue of 01, 01, 03
        // it is loaded for the first and the third document. The first always loads, so a template
        // left by an earlier action is not reused.
        if (i == 0 || modal != m_modalCarregado) {
            {
                // Without the blocker, setting the combo would trigger cbModalidadeChange and load
                // the template once more before the call below.
                const QSignalBlocker quieto(cbModalidade);
                cbModalidade->SetValue(modal);
            }
            CarregaTemplate(true, false);
            if (!ExisteTemplate)
                throw std::runtime_error("Template não existe");
            CarregaRelatorio();
        }
        GeraDocumento(fila[i].Sequencia);
    }
}

void TFrmConfiguraTemplate::btnSairClick()
{
    close();
}

// The data must be loaded before printing, because ImprimeRelatorio hands the pipelines over as
// they stand.
void TFrmConfiguraTemplate::GeraDocumento(int Sequencia)
{
    CarregaDados(Sequencia);
    ImprimeRelatorio();
}

// Sets the output from the chosen radio button, then gives the report its data sets and prints.
// Expects the template to have been put into Report already by CarregaRelatorio.
void TFrmConfiguraTemplate::ImprimeRelatorio()
{
    if (rbImpressora->isChecked()) {
        Report.DeviceType = "Printer";
        Report.ShowPrintDialog = MostraDialogoImpressao();
    } else if (rbPDF->isChecked()) {
        Report.AllowPrintToFile = true;
        Report.DeviceType = "PDF";
        Report.ShowPrintDialog = false;
        // A path set by SalvaDocumento makes the output run without a question; otherwise the user
        // picks the file, and cancelling ends this method before anything is printed.
        if (!m_caminhoPDF.empty()) {
            Report.TextFileName = m_caminhoPDF;
            Report.TextFileBase = m_basePDF;
        } else {
            runtime::file_request f;
            f.caption = "Salvar par arquivo";
            f.default_extension = "*.pdf";
            f.filter = "Arquivo em pdf|*.pdf";
            const auto arquivo = runtime::dialogs().save_file(f);
            if (!arquivo)
                return;
            Report.TextFileName = *arquivo;
            Report.TextFileBase.clear();
        }
    } else {
        Report.DeviceType = "Screen";
    }
    // Collected anew for each print. The data sets are registered under their user names, which
    // need not be the names that Dados searches by.
    templates::pipeline_set pipes;
    for (auto& p : m_pipelines)
        pipes.add(p->NomeUsuario, p->CDS);
    for (auto& [nome, dados] : m_unificados)
        pipes.add(nome, *dados);
    Report.Print(pipes);
    MostraDialogoImpressao() = false;
}

void TFrmConfiguraTemplate::ReportPreviewFormCreate(QDialog& preview)
{
    preview.setWindowState(Qt::WindowMaximized);
    // Only the program's own preview window has the zoom; another dialog passed in is just
    // maximised.
    if (auto* p = dynamic_cast<templates::report_preview*>(&preview))
        p->ZoomPageWidth();
}

// Pairs by position and stops at the shorter of the two lists, so pipelines beyond the last query
// stay without a provider. The first pipeline's provider tells whether binding was already done,
// which makes repeated calls do nothing until DesligaProviders runs.
void TFrmConfiguraTemplate::LigaProviders(const std::vector<TFDQuery*>& queries)
{
    if (m_pipelines.empty() || m_pipelines.front()->Provider)
        return;
    for (std::size_t i = 0; i < m_pipelines.size() && i < queries.size(); ++i)
        m_pipelines[i]->Provider = queries[i];
}

void TFrmConfiguraTemplate::DesligaProviders()
{
    for (auto& p : m_pipelines)
        p->Provider = nullptr;
}

// Refills the data sets from their providers. The structure is copied first, unwanted columns are
// taken out of the definitions, and only then are the fields rebuilt from what remains; creating
// them earlier would still include the excluded columns. A pipeline without a provider is just
// left closed.
void TFrmConfiguraTemplate::ReabreDados()
{
    for (auto& p : m_pipelines) {
        p->CDS.Close();
        if (!p->Provider)
            continue;
        p->CDS.CopyStructure(p->Provider);
        auto& defs = p->CDS.FieldDefs();
        // A listed column that the query does not return is ignored, so one exclusion list can
        // serve queries with different columns.
        for (const auto& coluna : p->Excluidos)
            if (const int i = defs.IndexOf(coluna); i >= 0)
                defs.Delete(i);
        p->CDS.ClearFields();
        p->CDS.CreateFields();
        p->CDS.LoadFromDataSet(*p->Provider, 0, lmAppend);
        p->CDS.First();
    }
}

// Produces a PDF without asking for a file name and returns its path, or an empty string when
// there is no template. Choosing the PDF button here matters, because ImprimeRelatorio reads the
// output type from the radio buttons.
std::string TFrmConfiguraTemplate::SalvaDocumento(int Sequencia, const std::string& Caminho, const std::string& Tabela,
                                                  const std::string& CampoNumero, const std::string& CampoChave,
                                                  const std::filesystem::path& Base)
{
    rbPDF->setChecked(true);
    const VariantArray v = ObtemValoresCampos(Tabela, CampoNumero + ", ind_modal, cod_empresa",
                                              CampoChave + " = " + std::to_string(Sequencia));
    // The indexes follow the column list requested above: 0 is the document number, 1 the modality
    // and 2 the company.
    const std::string modal = v[1].AsString();
    const int empresa = v[2].IsNull() ? 0 : v[2].AsInteger();
    // Saving many documents of the same modality and company reuses the loaded template. A change
    // in either one loads it again, after CodEmpresa and the combo are set, since CarregaTemplate
    // takes its search values from those two.
    if (!(ExisteTemplate && modal == m_modalCarregado && empresa == m_empresaCarregada)) {
        CodEmpresa = empresa;
        {
            const QSignalBlocker quieto(cbModalidade);
            cbModalidade->SetValue(modal);
        }
        CarregaTemplate(true, false);
        if (!ExisteTemplate) {
            MostraAviso("Template não existe");
            return "";
        }
        CarregaRelatorio();
    }
    m_caminhoPDF = Caminho + "/" + CompletaTexto(v[0].AsString(), "0", "E", 10) + ".pdf";
    // Without a base folder from the caller, the destination folder serves as the base. Both
    // members must be set before GeraDocumento, which leads to the code that reads them.
    m_basePDF = Base.empty() ? std::filesystem::path(Caminho) : Base;
    GeraDocumento(Sequencia);
    return m_caminhoPDF;
}

// The height given includes the window frame: 90 becomes a client area of 90 - 31 = 59 pixels. A
// form already on screen is only repainted, since running it modally again would nest a second
// loop on the same window.
void TFrmConfiguraTemplate::Mostra(const char* caption, int altura)
{
    setWindowTitle(QString::fromUtf8(caption));
    setFixedSize(382, altura - MolduraAltura);
    if (isVisible())
        update();
    else
        runtime::dialogs().modal(*this);
}

// With the editing panel hidden, the 59 pixels left by a height of 90 hold the 56 pixel print
// panel.
void TFrmConfiguraTemplate::ImprimirDocumento()
{
    pnlEditarRelatorio->hide();
    Mostra(m_doc.CaptionImpressao, 90);
}

void TFrmConfiguraTemplate::EditarDocumento()
{
    Mostra(m_doc.CaptionEdicao, m_doc.AlturaEdicao);
}

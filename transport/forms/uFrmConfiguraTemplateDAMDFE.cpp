// The DAMDFE template form.
#include "transport/forms/uFrmConfiguraTemplateDAMDFE.h"

#include "base/TkBibl.h"
#include "runtime/stringlist.h"
#include "templates/uScriptTemplatePadrao.h"
#include "transport/mdfe/uMDFe.h"

using namespace runtime::db;

namespace {

// Feeds the shared template form with manifest data. The constructor hands this descriptor to the
// base class, registers ten data sets and declares the flattened driver and toll records, whose
// size is fixed. CarregaDados queries MDFeLib for one manifest, reloads the in-memory copies,
// flattens drivers and tolls through Unifica and rebuilds CDSDocUni with as many fields as the
// manifest has documents. Each load replaces the data of the one before.
const TDocumentoTemplate damdfe{"DAMDFE",
                                "tab_template_damdfe",
                                "tab_template_damdfe_padrao",
                                "Seq. Manifesto:",
                                "ednSeqManifesto",
                                "Edição DAMDFE 1.00",
                                173,
                                "Impressão DAMDFE 1.00",
                                "Nenhum manifesto informado.",
                                "damdfe"};

// Largest number of drivers a manifest can print; each takes two fields, and raising this value is
// enough to declare more.
constexpr int Condutores = 8;
constexpr int ValesPedagio = 3;

// The rows of a data set laid side by side in one record; a row beyond the groups declared has
// no field and stops the print.
void Unifica(TDBIMemoryData& destino, dataset& origem,
             const std::vector<std::pair<std::string, std::string>>& campos)
{
    // Clears the record of the previous document first, so the destination holds a single row. A
    // source without rows still gives one posted record with unfilled fields.
    destino.EmptyTable();
    destino.Append();
    int n = 0;
    try {
        for (origem.First(); !origem.Eof(); origem.Next()) {
            // Groups count from 1, as in the constructor: the second driver goes to nom_condutor_2
            // and num_cpf_2.
            const std::string i = std::to_string(++n);
            for (const auto& [prefixo, coluna] : campos)
                destino.FieldByName(prefixo + i).AsString(origem.FieldByName(coluna).AsString());
        }
    } catch (...) {
        // Discards the partly filled record, so a source with too many rows leaves no incomplete
        // one behind, and lets the caller see the original error.
        destino.Cancel();
        throw;
    }
    destino.Post();
    origem.First();
}

}  // namespace

bool TFrmConfiguraTemplateDAMDFE::MostraDialogoImpressao_ = false;

TFrmConfiguraTemplateDAMDFE::TFrmConfiguraTemplateDAMDFE(QWidget* parent) : TFrmConfiguraTemplate(damdfe, parent)
{
    // CarregaDados lists its queries in this order without naming the data sets, so both lists
    // must change together.
    for (const char* nome : {"MDFe", "CT", "NF", "MDFeTransp", "MunC", "MunD", "Percurso", "Condutor", "ValePed",
                             "CIOT"})
        AddPipeline(std::string("CDS") + nome, std::string("Pipe") + nome);
    for (int i = 1; i <= Condutores; ++i) {
        CDSCondutorUni.FieldDefs().Add("nom_condutor_" + std::to_string(i), ftString, 100);
        CDSCondutorUni.FieldDefs().Add("num_cpf_" + std::to_string(i), ftString, 100);
    }
    CDSCondutorUni.CreateDataSet();
    // Three fields for each of three tolls, nine in all; the prefixes must match those
    // CarregaDados gives to Unifica.
    for (int i = 1; i <= ValesPedagio; ++i)
        for (const char* campo : {"num_comprovante_", "num_cnpj_for_", "num_cnpj_sac_"})
            CDSValePedUni.FieldDefs().Add(campo + std::to_string(i), ftString, 100);
    CDSValePedUni.CreateDataSet();
    m_unificados.emplace_back("PipeCondutorUni", &CDSCondutorUni);
    m_unificados.emplace_back("PipeValePedUni", &CDSValePedUni);
    // Registered while it still has no fields; CarregaDados creates them later in this same
    // object, so the address kept here stays valid.
    m_unificados.emplace_back("PipeDocUni", &CDSDocUni);
}

TDAMDFEs TFrmConfiguraTemplateDAMDFE::DAMDFEs() const
{
    TDAMDFEs fila;
    for (const auto& item : m_fila)
        fila.push_back({item.Sequencia, item.Modalidade});
    return fila;
}

std::string TFrmConfiguraTemplateDAMDFE::ModalDaFila(const std::string& Modal) const
{
    // Applies to the combo selection only; DAMDFEs() returns the modal as it was queued.
    return CompletaEsquerda(Modal, "0", 2);
}

std::unique_ptr<TStringList> TFrmConfiguraTemplateDAMDFE::TemplatePadrao() const
{
    return TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDamdfe();
}

void TFrmConfiguraTemplateDAMDFE::CarregaDados(int Sequencia)
{
    // The manifest's queries are the MDF-e library's, opened on the manifest by its Pesquisa.
    if (!MDFeLib)
        throw std::runtime_error("Seq. " + std::to_string(Sequencia) + ": biblioteca do MDF-e não iniciada");
    // Opens the queries that are bound next and then copied by ReabreDados; everything below works
    // on those copies.
    MDFeLib->Pesquisa(Sequencia);
    LigaProviders({MDFeLib->QryMDFe.get(), MDFeLib->QryCT.get(), MDFeLib->QryNF.get(), MDFeLib->QryMDFeTransp.get(),
                   MDFeLib->QryMunC.get(), MDFeLib->QryMunD.get(), MDFeLib->QryPercurso.get(),
                   MDFeLib->QryCondutor.get(), MDFeLib->QryValePed.get(), MDFeLib->QryCIOT.get()});
    ReabreDados();
    Unifica(CDSCondutorUni, Dados("CDSCondutor"), {{"nom_condutor_", "nom_condutor"}, {"num_cpf_", "num_cpf"}});
    Unifica(CDSValePedUni, Dados("CDSValePed"),
            {{"num_comprovante_", "num_comprovante"}, {"num_cnpj_for_", "num_cnpj_for"},
             {"num_cnpj_sac_", "num_cnpj_sac"}});

    // One pair of fields per carried document, made again for each manifest.
    std::vector<std::pair<std::string, std::string>> docs;
    for (auto& ct = Dados("CDSCT"); !ct.Eof(); ct.Next())
        docs.emplace_back("CT-e", ct.FieldByName("num_chave_cte").AsString());
    for (auto& nf = Dados("CDSNF"); !nf.Eof(); nf.Next()) {
        // A note without an access key is listed by its number: an empty key with num_nota 123
        // gives "NF" and "123".
        const std::string chave = nf.FieldByName("num_chave_nfe").AsString();
        docs.emplace_back("NF", chave.empty() ? nf.FieldByName("num_nota").AsString() : chave);
    }
    auto& transp = Dados("CDSMDFeTransp");
    // The column may be absent from the copy; the manifest then simply adds no "MDF-e" entries.
    if (transp.FindField("num_chave_mdfe"))
        for (; !transp.Eof(); transp.Next())
            docs.emplace_back("MDF-e", transp.FieldByName("num_chave_mdfe").AsString());
    for (const char* nome : {"CDSCT", "CDSNF", "CDSMDFeTransp"})
        Dados(nome).First();
    // The field layout depends on the document count, so the old data set is closed and both its
    // definitions and its fields are cleared. Otherwise des_tipo_doc_0 would be declared again on
    // the second manifest.
    CDSDocUni.Close();
    CDSDocUni.FieldDefs().Clear();
    CDSDocUni.ClearFields();
    // Without documents CDSDocUni stays closed and has no fields, unlike the driver and toll
    // records, which always get a row.
    if (docs.empty())
        return;
    // Suffixes start at 0 here, not at 1 as in the other flattened records: two CT-e and one NF
    // give des_tipo_doc_0 to des_tipo_doc_2, in that order. The fill loop below must number them
    // the same way.
    for (std::size_t k = 0; k < docs.size(); ++k) {
        CDSDocUni.FieldDefs().Add("des_tipo_doc_" + std::to_string(k), ftString, 255);
        CDSDocUni.FieldDefs().Add("num_doc_" + std::to_string(k), ftString, 255);
    }
    CDSDocUni.CreateDataSet();
    CDSDocUni.Append();
    for (std::size_t k = 0; k < docs.size(); ++k) {
        CDSDocUni.FieldByName("des_tipo_doc_" + std::to_string(k)).AsString(docs[k].first);
        CDSDocUni.FieldByName("num_doc_" + std::to_string(k)).AsString(docs[k].second);
    }
    CDSDocUni.Post();
}

std::string TFrmConfiguraTemplateDAMDFE::SalvaDAMDFE(int Sequencia, const std::string& Caminho)
{
    return SalvaDocumento(Sequencia, Caminho, "tab_mdfe", "num_mdfe", "seq_mdfe");
}

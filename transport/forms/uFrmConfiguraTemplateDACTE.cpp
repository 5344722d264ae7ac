// The DACTE template form.
#include "transport/forms/uFrmConfiguraTemplateDACTE.h"

#include "runtime/stringlist.h"
#include "templates/uScriptTemplatePadrao.h"
#include "transport/cte/uCTe.h"

using namespace runtime::db;

namespace {

// Feeds the shared template form with freight bill data. The constructor hands this descriptor to
// the base class, registers the data sets and declares the flattened invoice record. CarregaDados
// then queries CTeLib for one document, reloads the in-memory copies and lays the NF-e and NF rows
// side by side in CDSDocUni. Each load overwrites these data sets, so a form holds one freight
// bill at a time.
const TDocumentoTemplate dacte{"DACTE",
                               "tab_template_dacte",
                               "tab_template_dacte_padrao",
                               "Seq. Conhecimento:",
                               "ednSeqConhecimento",
                               "Edição DACTe",
                               174,
                               "Impressão DACTE 1.00",
                               "Nenhum conhecimento informado.",
                               "dacte"};

// Capacity for NF-e and NF together, not for each kind; with four fields per group the record has
// 100 fields.
constexpr int GruposDocUni = 25;

}  // namespace

bool TFrmConfiguraTemplateDACTE::MostraDialogoImpressao_ = false;

TFrmConfiguraTemplateDACTE::TFrmConfiguraTemplateDACTE(QWidget* parent) : TFrmConfiguraTemplate(dacte, parent)
{
    // The order of these calls matters: CarregaDados passes its queries as a bare list in this
    // same order, so a data set added or moved here needs the same change there.
    AddPipeline("CDSCTe", "PipeCTe",
                {"cod_modelo_documento", "ind_alterar_tomador", "cod_uf_ini", "cod_uf_fim", "ind_mdfe_obrigatorio",
                 "cod_estado_tom", "cod_estado_des", "ind_contrib_icms_rem", "ind_contrib_icms_des",
                 "codigo_regime_tributario_emi", "num_taf_emi", "num_nre_emi", "num_taf_prop_veic",
                 "num_nre_prop_veic", "des_cnpj_cpf_aut_xml", "per_icms_partilha", "per_icms_uf_fim",
                 "val_dif_aliquota_icms", "val_icms_uf_ini", "val_icms_uf_fim", "per_icms_fcp", "val_icms_fcp"});
    AddPipeline("CDSCTe2", "PipeValePed1");
    AddPipeline("CDSCarga", "PipeCarga", {"qtd_item_emb"});
    AddPipeline("CDSEquipe", "PipeEquipe");
    AddPipeline("CDSNFe", "PipeNFe");
    AddPipeline("CDSNF", "PipeNF");
    AddPipeline("CDSSeguro", "PipeSeguro");
    AddPipeline("CDSValePed", "PipeValePed");
    AddPipeline("CDSObs", "PipeValePed2");
    AddPipeline("CDSDocOutros", "PipeDocOutros");
    AddPipeline("CDSComponente", "PipeComponente");
    for (int i = 1; i <= GruposDocUni; ++i) {
        const std::string n = std::to_string(i);
        CDSDocUni.FieldDefs().Add("des_tipo_" + n, ftString, 20);
        CDSDocUni.FieldDefs().Add("num_documento_" + n, ftString, 20);
        CDSDocUni.FieldDefs().Add("num_cnpj_cpf_" + n, ftString, 20);
        CDSDocUni.FieldDefs().Add("num_chave_" + n, ftString, 100);
    }
    CDSDocUni.CreateDataSet();
    // Only the address is registered, so the refills made by CarregaDados are seen through this
    // list without registering again.
    m_unificados.emplace_back("PipeDocUni", &CDSDocUni);
}

TDACTEs TFrmConfiguraTemplateDACTE::DACTEs() const
{
    TDACTEs fila;
    for (const auto& item : m_fila)
        fila.push_back({item.Sequencia, item.Modalidade});
    return fila;
}

std::unique_ptr<TStringList> TFrmConfiguraTemplateDACTE::TemplatePadrao() const
{
    return TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDacte();
}

void TFrmConfiguraTemplateDACTE::CarregaDados(int Sequencia)
{
    CTeLib->Pesquisa(Sequencia);
    // Pesquisa has to come first because it opens these queries on the document, and ReabreDados
    // last because it copies their rows. The loops below read the copies, not the queries.
    LigaProviders({CTeLib->QryCTe.get(), CTeLib->QryCTe2.get(), CTeLib->QryCarga.get(), CTeLib->QryEquipe.get(),
                   CTeLib->QryNFe.get(), CTeLib->QryNF.get(), CTeLib->QrySeguro.get(), CTeLib->QryValePed.get(),
                   CTeLib->QryObs.get(), CTeLib->QryDocOutros.get(), CTeLib->QryComponente.get()});
    ReabreDados();

    // The carried invoices side by side; a 26th has no field and stops the print.
    CDSDocUni.EmptyTable();
    // One record is posted even when there are no invoices, and its group fields then stay
    // unfilled.
    CDSDocUni.Append();
    int i = 0;
    const auto grupo = [&](const char* tipo, const std::string& numero, const std::string& cnpj,
                           const std::string& chave) {
        // The counter starts at 1 and runs on through both loops: two NF-e and one NF fill
        // des_tipo_1 and des_tipo_2 with "NF-e" and des_tipo_3 with "NF", whose num_chave_3 is
        // empty.
        const std::string n = std::to_string(++i);
        CDSDocUni.FieldByName("des_tipo_" + n).AsString(tipo);
        CDSDocUni.FieldByName("num_documento_" + n).AsString(numero);
        CDSDocUni.FieldByName("num_cnpj_cpf_" + n).AsString(cnpj);
        CDSDocUni.FieldByName("num_chave_" + n).AsString(chave);
    };
    try {
        for (auto& nfe = Dados("CDSNFe"); !nfe.Eof(); nfe.Next())
            grupo("NF-e", nfe.FieldByName("num_nota").AsString(), nfe.FieldByName("num_cnpj_cpf").AsString(),
                  nfe.FieldByName("num_chave").AsString());
        for (auto& nf = Dados("CDSNF"); !nf.Eof(); nf.Next())
            grupo("NF", nf.FieldByName("num_nota").AsString(), nf.FieldByName("num_cnpj_cpf").AsString(), "");
    } catch (...) {
        // Drops the half-filled record before passing the error on, so the data set is not left in
        // insert state.
        CDSDocUni.Cancel();
        throw;
    }
    CDSDocUni.Post();
    // The loops above ran both copies to the end; without the rewind the next reader would find no
    // rows.
    Dados("CDSNFe").First();
    Dados("CDSNF").First();
}

std::string TFrmConfiguraTemplateDACTE::SalvaDACTE(int Sequencia, const std::string& Caminho,
                                                   const std::filesystem::path& Base)
{
    // The number column goes before the key column; both are plain strings, so the compiler would
    // not notice a swap.
    return SalvaDocumento(Sequencia, Caminho, "tab_tr_conhecimento_frete", "num_conhecimento", "seq_conhecimento",
                          Base);
}

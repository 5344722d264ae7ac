#pragma once
// The MDF-e library object: one per process, made at start-up, which writes the MDF-e schema
// archive beside the program and unpacks it. Issuer, certificate and service status come from
// TBibliotecaFiscal.
#include <memory>
#include <string>
#include <vector>

#include "base/ConnLibrary.h"
#include "runtime/datetime.h"
#include "transport/cte/uBibliotecaFiscal.h"
#include "transport/mdfe/uMDFe_documento.h"

// The stored status of one manifest.
struct TInfoMDFe {
    int Sequencia = 0;
    int CodSituacao = 0;  // the authority's cStat; 0 none
    std::string Status;   // "A", "C", "E", "D", "F", "R", "P"
    std::string DesSituacao;
    std::string Chave;
    std::string Xml;  // the signed document
    std::string ProtAut, ProtEnc, ProtCan;
    std::string QrCodMDFe;
    TDateTime DataAut = 0, DataEnc = 0, DataCan = 0;
    std::string UsuarioAut, UsuarioEnc, UsuarioCan;
    std::string FormaEmissao;  // the layout's code, "1" normal ...
};

class TMDFeLib : public TBibliotecaFiscal {
public:
    // The constructor: configures the component and writes the schemas.
    static std::unique_ptr<TMDFeLib> Configure();

    std::string SoftVersion;
    TDateTime DataMDFe07092020 = 0;
    TACBrMDFe ACBrMDFe;
    // The manifest's queries, made by the first Pesquisa.
    std::unique_ptr<TFDQuery> QryMDFe, QryCT, QryNF, QryMDFeTransp, QryMunC, QryMunD, QryPercurso,
        QryCondutor, QryValePed, QryCIOT, QryContratante, QryPeri, QrySeguro, QryCarga,
        QryPagamento;

    // The layout by the database's version level: 3.00 from level 20 on, 1.00 below.
    void ConfiguraACBrMDFe();
    // Opens the fifteen queries on one manifest (the six of layout 3.00 only in that layout);
    // raises when it does not exist.
    void Pesquisa(int Sequencia);
    // Loads the comma-separated manifests into ACBrMDFe.Manifestos, numbering those without one.
    void Carrega(const std::string& Sequencias);

    // Builds, signs and validates one manifest, sending nothing; the error text, empty when it
    // is fit. A manifest without a number gets one all the same.
    std::string Valida(int Sequencia);
    // Signs, validates and sends the comma-separated manifests and records each answer.
    bool Envia(const std::string& Sequencias);
    // Asks the authority for the manifest's situation and records it.
    TInfoMDFe Consulta(int Sequencia);
    // Writes the record to its manifest's row.
    void SetStatus(const TInfoMDFe& InfoMDFe);

    void Cancela(int Sequencia, TDateTime DtaCancelamento, const std::string& Motivo);
    // CodCidade: the ERP city where the trip ended.
    void Encerra(int Sequencia, int CodCidade, TDateTime DtaEncerramento, const std::string& Motivo);
    // Closes a manifest known only by its XML file; records nothing and never raises for an
    // ordinary failure: the text to show.
    std::string EncerraAvulso(const std::string& Xml, const std::string& Chave, const std::string& Protocolo,
                              int CodCidade, TDateTime DtaEncerramento, const std::string& Motivo);

    // One XML file per manifest found, "MDFe" + key + ".xml" in Pasta: the stored signed text
    // of a transmitted one, the built unsigned document otherwise. The paths, in the database's
    // order.
    std::vector<std::string> GeraXML(const std::string& Sequencias, const std::string& Pasta);

    // The DAMDFE of the manifests through the DAMDFE template form, its print choices first;
    // and that form's template editor for the issuer. They live with the form, in the
    // transport_forms library.
    void Imprime(const std::string& Sequencias);
    void EditarDAMDFe();

private:
    TMDFeLib();
    void PreparaQuerys();
    void CarregaManifesto(TManifesto& mdfe);
    // The manifest's number: the stored one, else the model's next, stored in both tables.
    int NumeraManifesto(int seq_mdfe, int cod_modelo);
    // Carrega, Assinar, Validar, and the check that every document survives the database's
    // character set.
    void PreparaManifestos(const std::string& Sequencias);
    // The closing event of the manifest's key for the ERP city.
    fiscal::event_request EventoEncerramento(const std::string& CNPJ, const std::string& Chave,
                                             const std::string& Protocolo, int CodCidade,
                                             TDateTime DtaEncerramento);
};

// The comma-separated manifests' columns (seq_mdfe first), in sequence order; each piece read
// as a number, those matching no row left out.
std::unique_ptr<TFDQuery> AbreManifestos(const std::string& Colunas, const std::string& Sequencias);

// The single instance; null until the start-up made it.
extern TMDFeLib* MDFeLib;

// The library connection (DMBiblioteca), on which ExecutaSQL runs: the numbering's locks, its
// statements and its transaction (a savepoint inside the caller's) all go there.
TFDConnection& ConexaoBiblioteca();

// Writes the archive into "MDFe\Schemas" as "SchemasMDFe.zip" and unpacks it there.
void ExtraiSchemasMDFe();
// Saves the RCDATA resource to the file; any failure names both.
void ExtraiResource(const std::string& Recurso, const std::string& Destino);

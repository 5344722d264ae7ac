#pragma once
// The MDF-e library object: one per process, made at start-up, which writes the MDF-e schema
// archive beside the program and unpacks it. Issuer, certificate and service status come from
// TBibliotecaFiscal.
#include <memory>
#include <string>

#include "base/ConnLibrary.h"
#include "runtime/datetime.h"
#include "transport/cte/uBibliotecaFiscal.h"
#include "transport/mdfe/uMDFe_documento.h"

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

private:
    TMDFeLib();
    void PreparaQuerys();
    void CarregaManifesto(TManifesto& mdfe);
    // The manifest's number: the stored one, else the model's next, stored in both tables.
    int NumeraManifesto(int seq_mdfe, int cod_modelo);
};

// The single instance; null until the start-up made it.
extern TMDFeLib* MDFeLib;

// The library connection (DMBiblioteca), on which ExecutaSQL runs: the numbering's locks, its
// statements and its transaction (a savepoint inside the caller's) all go there.
TFDConnection& ConexaoBiblioteca();

// Writes the archive into "MDFe\Schemas" as "SchemasMDFe.zip" and unpacks it there.
void ExtraiSchemasMDFe();
// Saves the RCDATA resource to the file; any failure names both.
void ExtraiResource(const std::string& Recurso, const std::string& Destino);

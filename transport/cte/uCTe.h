#pragma once
// The CT-e library object: one per process, made at start-up, which writes the CT-e schemas
// beside the program. Issuer, certificate and service status come from TBibliotecaFiscal.
#include <memory>
#include <string>

#include "base/ConnLibrary.h"
#include "runtime/datetime.h"
#include "transport/cte/uBibliotecaFiscal.h"

struct TContingencia {
    TDateTime Data = 0;
    std::string Motivo;
};

// The stored status of one freight bill.
struct TInfoCTe {
    int Sequencia = 0;
    int CodSituacao = 0;
    std::string Status;
    std::string DesSituacao;
    std::string Chave;
    std::string Xml;
    std::string ProtAut;
    std::string ProtCan;
    std::string QrCodCTe;
    TDateTime DataAut = 0;
    TDateTime DataCan = 0;
    TDateTime DataCol = 0;
    std::string UsuarioAut;
    std::string UsuarioCan;
    std::string HoraCol;
    std::string FormaEmissao;
    int SeqCarregamento = 0;
};

class TCTeLib : public TBibliotecaFiscal {
public:
    // The constructor: configures the component and writes the schemas.
    static std::unique_ptr<TCTeLib> Configure();

    std::string NumNotas;
    std::string SoftVersion;
    bool CamposPartilha = false;
    TComponenteFiscal ACBrCTe{fiscal::document_kind::CTe};
    TContingencia Contingencia;
    // The freight bill's queries, made by the first Pesquisa.
    std::unique_ptr<TFDQuery> QryCTe, QryCTe2, QryCarga, QryEquipe, QryNFe, QryNF, QrySeguro,
        QryValePed, QryDocAnt, QryDocOutros, QryObs, QryComponente;

private:
    TCTeLib();
};

// The single instance; null until the start-up made it.
extern TCTeLib* CTeLib;

// Writes the schemas the build carries into "CTe\Schemas" beside the program.
void ExtraiSchemasCTe();

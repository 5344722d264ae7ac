#pragma once
// The CT-e library object: one per process, made at start-up, which writes the CT-e schemas
// beside the program. Issuer, certificate and service status come from TBibliotecaFiscal.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ConnLibrary.h"
#include "runtime/datetime.h"
#include "runtime/db/dataset.h"
#include "transport/cte/uBibliotecaFiscal.h"
#include "transport/cte/uCTe_documento.h"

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

namespace cte_carga {
struct carga;
}

class TCTeLib : public TBibliotecaFiscal {
    friend struct cte_carga::carga;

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
    // The documents the last Carrega loaded, in the order asked.
    TConhecimentos Conhecimentos;

    // Opens the twelve queries on one freight bill; raises when it does not exist.
    void Pesquisa(int Sequencia);
    // The stored status of one freight bill; zeros and empty texts when there is none.
    TInfoCTe GetInfoCTe(int Sequencia);
    // Loads the comma-separated freight bills into Conhecimentos, numbering those without one.
    void Carrega(const std::string& Sequencias);
    // The same loading into the document of the older layout generation (always model 57, the
    // vehicles in the road group, the authorised list from the bill). Nothing writes that
    // layout: the documents stay in the model.
    void CarregaOld(const std::string& Sequencias);

    // Puts the freight bill on a pending manifest of its company, route and vehicle, or on a new
    // one; the manifest's seq_mdfe, or 0 when the route needs none.
    int GeraMDFe(int Sequencia);

    // The DACTE template form of the issuer, shown to the user (built with the template forms).
    void EditarDACTe();
    // The XML of each freight bill found: the stored one, or one loaded, signed and validated
    // now; one path each. Pasta empty: the component's XML folder.
    TStringArray GeraXML(const std::string& Sequencias, const std::string& Pasta);
    // The DACTE PDF of each element; an empty path where there is no template.
    TStringArray GeraDACTE(const std::string& Sequencias, const std::string& Pasta);
    // The DACTEs queued on the template form, which the user prints.
    void Imprime(const std::string& Sequencias);
    // One e-mail per freight bill with its XML and DACTE to the parties the company chose.
    void EnviaEmail(const std::string& Sequencias);
    // The placeholders of the e-mail texts from the freight bill opened last by Pesquisa.
    std::string AjustaMsg(const std::string& Msg);

    // Signs, validates and sends the comma-separated freight bills, each in its own request, and
    // records each one's status from its own request's answer; false when a request failed or
    // was answered with nothing: the bills answered before it are recorded (and mailed when
    // authorised), the others are left as they were.
    bool Envia(const std::string& Sequencias);
    // The validation error of one freight bill, empty when it is valid; never raises.
    std::string Valida(int Sequencia);
    // The authority's state of one freight bill, recorded and returned.
    TInfoCTe Consulta(int Sequencia);
    void SetStatus(const TInfoCTe& InfoCTe);
    // The cancellation event of an authorised freight bill; raises when it is not registered.
    // xml_cte keeps the authorised document; the event's answer is kept in the XML folder
    // ("CTe\XML") as "<key>-110111-retEventoCTe.xml".
    void Cancela(int Sequencia, const std::string& Just);
    // True when the authority voided the range (and it was recorded).
    bool Inutiliza(int Ano, int Modelo, int Serie, int NumeroIni, int NumeroFim, const std::string& Justificativa);
    // The recorded model-57 voiding covering the number in the series; 0 when none.
    int VerificaNumeracaoInutilizada(const std::string& Numero, const std::string& Serie);
    // The tax number of the party that pays for the document.
    static std::string GetCNPJTomador(const TConhecimento& Cte);
    // Reads a CT-e XML that a carrier issued to the logged company (the taker) into the caller's
    // data sets: one header record appended and posted, the invoice keys and the instalments;
    // offers to register a carrier missing from the register. A file whose signature does not
    // verify is refused. Every refusal is shown as information and gives false.
    bool LerXML(const std::string& ACaminhoXML, runtime::db::dataset& AClientDataSet,
                runtime::db::dataset& AClientDataSetNFe, runtime::db::dataset& AClientDataSetDuplicata,
                int ANaturezaOperacao);
    // Called with the sequence (as text) whenever a freight bill becomes authorised, for the
    // e-mail to its parties. Empty: nothing is sent.
    std::function<void(const std::string&)> AoAutorizar;

private:
    TCTeLib();
    void PreparaQuerys();
    void CarregaConhecimento();
    bool CarregandoOld = false;
    // The next number of the bill's document model, written where the number goes.
    int NumeraConhecimento();
    // The values and taxes, and the body by CT-e type, of the document being loaded.
    void CarregaValores(TConhecimento& cte);
    void CarregaCorpo(TConhecimento& cte);
    // Carrega, then the signed XML of each loaded document after schema validation.
    std::vector<std::string> CarregaAssinados(const std::string& Sequencias);
};

// The single instance; null until the start-up made it.
extern TCTeLib* CTeLib;

// The database keeps text in LATIN1: a character it lacks would come back as "?", so a text
// holding one is refused before it goes anywhere.
void ExigeLatin1(const std::string& texto, const std::string& oque);

// Only the digits 0 to 9 of the text, in their order.
std::string ApenasDigitos(std::string_view texto);

// The CT-e unit code of a unit abbreviation, letter case ignored: "00" m3, "01" kg (also any
// unknown unit), "02" tonnes, "03" units, "04" litres.
std::string UnidadeMedidaCTe(std::string_view sigla);

// Writes the schemas the build carries into "CTe\Schemas" beside the program.
void ExtraiSchemasCTe();

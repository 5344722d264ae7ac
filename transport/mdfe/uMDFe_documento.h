#pragma once
// The MDF-e documents the library loads, on the fiscal XML engine: one table tree per layout
// (1.00 and 3.00), each in the published layout's order. A loaded document holds the root of
// its layout; the loader sets only tags its layout has.
#include <memory>
#include <string>
#include <vector>

#include "transport/cte/uBibliotecaFiscal.h"
#include "transport/cte/uCTe_documento.h"  // CNPJAutorizadoXML, shared with the CT-e
#include "transport/fiscal/services.h"
#include "transport/fiscal/settings.h"
#include "transport/fiscal/xml_engine.h"

inline constexpr const char* NamespaceMDFe = "http://www.portalfiscal.inf.br/mdfe";

// The root table ("MDFe") of a layout; raises std::invalid_argument for a layout other than
// 1.00 and 3.00.
const fiscal::xml::group_table& TabelaLayoutMDFe(fiscal::TVersaoDF versao);

// One loaded manifest.
class TManifesto {
public:
    explicit TManifesto(fiscal::TVersaoDF versao);

    fiscal::TVersaoDF Versao;
    fiscal::xml::group MDFe;  // the layout's root

    fiscal::xml::group& infMDFe() { return MDFe.child("infMDFe"); }
    fiscal::xml::group& ide() { return infMDFe().child("ide"); }
    // The key of the Id; empty before it is given.
    std::string Chave() const;
    // The document as its layout writes it, unsigned.
    std::string XML() const;

    // The signed text: made by Assinar, or the text a document was loaded from.
    std::string XMLAssinado;
    // The authority's protocol of this document, once Enviar had an answer for it.
    bool Respondido = false;
    fiscal::protocol_record Protocolo;
};

// The component's document list.
class TManifestos {
public:
    void Clear() { m_itens.clear(); }
    TManifesto& Add(fiscal::TVersaoDF versao);
    // A document read back from its (signed) text, which it keeps as it was; the layout is the
    // one its infMDFe names. Raises when the text is no MDF-e XML or the file cannot be read.
    TManifesto& LoadFromString(const std::string& xml);
    TManifesto& LoadFromFile(const std::string& arquivo);
    int Count() const { return static_cast<int>(m_itens.size()); }
    TManifesto& Items(int i) { return *m_itens.at(static_cast<std::size_t>(i)); }
    const TManifesto& Items(int i) const { return *m_itens.at(static_cast<std::size_t>(i)); }

private:
    std::vector<std::unique_ptr<TManifesto>> m_itens;
};

// The MDF-e component: the fiscal component with its document list and its event list.
struct TACBrMDFe : TComponenteFiscal {
    TACBrMDFe() : TComponenteFiscal(fiscal::document_kind::MDFe) {}
    TManifestos Manifestos;
    std::vector<fiscal::event_request> Eventos;

    // Signs every document with the configured certificate.
    void Assinar();
    // Checks every document (signed when it was) against its layout's schema in PathSchemas;
    // raises with the validator's messages.
    void Validar();
    // Sends every signed document, one synchronous exchange each, and keeps each one's protocol
    // (the answer's own status when it carries none). False when an answer says nothing at all.
    // A failed exchange raises; the documents answered before it (before a false too) keep
    // their protocols.
    bool Enviar(const std::string& lote);
    // The situation of a document at the authority.
    fiscal::service_answer Consulta(const std::string& chave);
    // Signs and sends each event of the list, each in its own request; the answer to each, in
    // the list's order. An answer to anything but its own request's event raises
    // fiscal::service_error, so that it is never recorded for the event sent.
    std::vector<fiscal::event_record> EnviarEvento(int lote);

    // The batch numbers of the last sending and of the last events; the synchronous services
    // carry none, they are kept for the operator's trace.
    std::string UltimoLote;
    int UltimoLoteEvento = 0;
};

// The base address of the national MDF-e QR-code service; SetStatus stores the QR text of a
// manifest's key under it.
extern std::string URLQRCodeMDFe;

// The QR-code text of infMDFeSupl: the base address of the service, the key and the environment.
std::string TextoQRCodeMDFe(const std::string& base, const std::string& chave, const std::string& tpAmb);

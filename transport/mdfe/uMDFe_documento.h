#pragma once
// The MDF-e documents the library loads, on the fiscal XML engine: one table tree per layout
// (1.00 and 3.00), each in the published layout's order. A loaded document holds the root of
// its layout; the loader sets only tags its layout has.
#include <memory>
#include <string>
#include <vector>

#include "transport/cte/uBibliotecaFiscal.h"
#include "transport/cte/uCTe_documento.h"  // CNPJAutorizadoXML, shared with the CT-e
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
};

// The component's document list.
class TManifestos {
public:
    void Clear() { m_itens.clear(); }
    TManifesto& Add(fiscal::TVersaoDF versao);
    int Count() const { return static_cast<int>(m_itens.size()); }
    TManifesto& Items(int i) { return *m_itens.at(static_cast<std::size_t>(i)); }
    const TManifesto& Items(int i) const { return *m_itens.at(static_cast<std::size_t>(i)); }

private:
    std::vector<std::unique_ptr<TManifesto>> m_itens;
};

// The MDF-e component: the fiscal component with its document list.
struct TACBrMDFe : TComponenteFiscal {
    TACBrMDFe() : TComponenteFiscal(fiscal::document_kind::MDFe) {}
    TManifestos Manifestos;
};

// The QR-code text of infMDFeSupl: the base address of the service, the key and the environment.
std::string TextoQRCodeMDFe(const std::string& base, const std::string& chave, const std::string& tpAmb);

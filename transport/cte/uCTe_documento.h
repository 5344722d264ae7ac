#pragma once
// The CT-e documents the library loads, on the fiscal XML engine. A loaded document is a model
// holding every group the loaders fill, whatever its model; the writer writes of it what the
// layout of its model has (4.00: "CTe" for model 57, "CTeOS" for model 67), in that layout's
// order.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transport/fiscal/certificate.h"
#include "transport/fiscal/soap.h"
#include "transport/fiscal/xml_engine.h"

// The tax number allowed to download every issued CT-e and MDF-e XML (autXML): the key
// "CNPJAutorizadoXML" of section [Geral] of the operator's fiscal settings file. Empty when not
// set; the loaders then add no autXML entry.
std::string CNPJAutorizadoXML(const std::filesystem::path& arquivo_servicos);

inline constexpr const char* NamespaceCTe = "http://www.portalfiscal.inf.br/cte";

// The model's root table ("CTe" with infCte and infCTeSupl).
const fiscal::xml::group_table& TabelaModeloCTe();
// The layout 4.00 of a model (57 or 67); raises std::invalid_argument for any other.
const fiscal::xml::group_table& TabelaLayoutCTe(int modelo);

// One loaded freight bill.
class TConhecimento {
public:
    TConhecimento();

    fiscal::xml::group CTe;  // the model's root

    fiscal::xml::group& infCte() { return CTe.child("infCte"); }
    const fiscal::xml::group& infCte() const;
    fiscal::xml::group& ide() { return infCte().child("ide"); }
    int Modelo() const;                                   // ide/mod
    std::string Chave() const;                            // the key of the Id; empty before it is given
    // The document as its model's layout writes it, unsigned.
    std::string XML() const;

    // For a document read from a text: that text as it was, and the authority's protocol the
    // processed file carried (empty, ComProtocolo false, when the file held the document alone).
    std::string XMLOriginal;
    fiscal::protocol_record Protocolo;
    bool ComProtocolo = false;
};

// The component's document list.
class TConhecimentos {
public:
    void Clear() { m_itens.clear(); }
    TConhecimento& Add();
    // A document read back from a text: the processed file (cteProc) or the document alone
    // (CTe). Raises when the text is no such XML or the file cannot be read.
    TConhecimento& LoadFromString(const std::string& xml);
    TConhecimento& LoadFromFile(const std::string& arquivo);
    int Count() const { return static_cast<int>(m_itens.size()); }
    TConhecimento& Items(int i) { return *m_itens.at(static_cast<std::size_t>(i)); }
    const TConhecimento& Items(int i) const { return *m_itens.at(static_cast<std::size_t>(i)); }

private:
    std::vector<std::unique_ptr<TConhecimento>> m_itens;
};

// A copy of the group holding only what the table names, in the table's order.
fiscal::xml::group ProjetaGrupo(const fiscal::xml::group& origem, const fiscal::xml::group_table& destino);

// An amount, rate or quantity as the model keeps it: four places, first rounded to `casas`,
// halves to the even digit.
std::string TextoDecimal4(double valor, int casas = 4);

// The QR-code text of infCTeSupl: the base address, the key and the environment code.
std::string TextoQRCodeCTe(std::string_view base, std::string_view chave, std::string_view tpAmb);
// What a contingency document (EPEC, FS-DA) adds after "&sign=": the key signed with the
// issuer's certificate (RSA-SHA1), in Base64.
std::string AssinaturaQRCodeCTe(std::string_view chave, const fiscal::certificate& emitente);

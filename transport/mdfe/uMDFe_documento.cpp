/*
 * Describes the two MDF-e layouts as tables and takes manifests from filled groups to the tax
 * authority's answer. Each manifest owns a tree of groups bound to its version's table; the tree
 * is written as XML, signed, checked against the schema and sent. The signed text is kept beside
 * the tree and is preferred by validation and sending, so a tree changed after signing must be
 * signed again. Texts read from outside join the same list and keep their original form. Events
 * travel separately, signed one by one as they are sent.
 */
#include "transport/mdfe/uMDFe_documento.h"

#include <stdexcept>

#include "runtime/text.h"
#include "runtime/xml.h"
#include "transport/fiscal/access_key.h"
#include "transport/fiscal/schema.h"
#include "transport/fiscal/signature.h"

std::string URLQRCodeMDFe = "https://dfe-portal.svrs.rs.gov.br";

namespace {

using fiscal::xml::group_table;
using fiscal::xml::kind;
using fiscal::xml::tag_rule;

// These small builders name only the fields they set; the others keep the defaults of tag_rule. A
// min of 1 marks a required tag.
tag_rule text(const char* tag, int min = 0, int max = 1) { return {.tag = tag, .min = min, .max = max}; }
// The second argument is min and the third the width: number("cUF", 1, 2) is a required tag of
// width 2.
tag_rule number(const char* tag, int min = 0, int width = 0)
{
    return {.tag = tag, .type = kind::number, .min = min, .width = width};
}
// Here the places come before min, the reverse of what number might suggest: decimal("vComp", 2,
// 1) is required with two places, not optional with one.
tag_rule decimal(const char* tag, int places, int min = 0)
{
    return {.tag = tag, .type = kind::decimal, .min = min, .places = places};
}
tag_rule date(const char* tag, int min = 0) { return {.tag = tag, .type = kind::date, .min = min}; }
tag_rule date_time(const char* tag, int min = 0) { return {.tag = tag, .type = kind::date_time, .min = min}; }
// Keeps the address of the inner table, not a copy, so the table must outlive the rule. That is
// why the tables are objects at namespace scope, with inner ones defined before those that use
// them. A max of 0 goes with groups the loader adds without a limit, such as disp with a min of 1,
// and so does not mean none.
tag_rule group(const char* tag, const group_table& g, int min = 0, int max = 1)
{
    return {.tag = tag, .type = kind::group, .min = min, .max = max, .group = &g};
}

// What both layouts share.
const group_table infMunCarrega{.tag = "infMunCarrega",
                                .tags = {number("cMunCarrega", 1, 7), text("xMunCarrega", 1)}};
// From here to the v300 namespace, a change in a table affects both layouts.
const group_table infPercurso{.tag = "infPercurso", .tags = {text("UFPer", 1)}};
const group_table enderEmit{.tag = "enderEmit",
                            .tags = {text("xLgr", 1), text("nro", 1), text("xCpl"), text("xBairro", 1),
                                     number("cMun", 1, 7), text("xMun", 1), number("CEP", 0, 8),
                                     text("UF", 1), text("fone"), text("email")}};
// CNPJ and CPF are both optional because either may identify the issuer. The table alone does not
// demand that one is present.
const group_table emit{.tag = "emit",
                       .tags = {text("CNPJ"), text("CPF"), text("IE", 1), text("xNome", 1), text("xFant"),
                                group("enderEmit", enderEmit, 1)}};
const group_table prop{.tag = "prop",
                       .tags = {text("CPF"), text("CNPJ"), text("RNTRC"), text("xNome", 1), text("IE"),
                                text("UF"), text("tpProp", 1)}};
const group_table condutor{.tag = "condutor", .tags = {text("xNome", 1), text("CPF", 1)}};
// At least one driver and at most ten. prop is optional because the issuer's own vehicles carry no
// owner.
const group_table veicTracao{.tag = "veicTracao",
                             .tags = {text("cInt"), text("placa", 1), text("RENAVAM"), number("tara", 1),
                                      number("capKG"), number("capM3"), group("prop", prop),
                                      group("condutor", condutor, 1, 10), text("tpRod", 1), text("tpCar", 1),
                                      text("UF")}};
// Differs from the tractor in more than the missing drivers: capKG is required here and optional
// there.
const group_table veicReboque{.tag = "veicReboque",
                              .tags = {text("cInt"), text("placa", 1), text("RENAVAM"), number("tara", 1),
                                       number("capKG", 1), number("capM3"), group("prop", prop),
                                       text("tpCar", 1), text("UF")}};
const group_table peri{.tag = "peri",
                       .tags = {text("nONU", 1), text("xNomeAE"), text("xClaRisco"), text("grEmb"),
                                text("qTotProd", 1), text("qVolTipo")}};
// One seal per group; several seals repeat the whole group.
const group_table lacres{.tag = "lacres", .tags = {text("nLacre", 1)}};
const group_table autXML{.tag = "autXML", .tags = {text("CNPJ"), text("CPF")}};
const group_table infAdic{.tag = "infAdic", .tags = {text("infAdFisco"), text("infCpl")}};

// Layout 3.00.
namespace v300 {
// tpTransp stands between tpEmit and mod, although the loader sets it long after them. The table's
// place for a tag and the moment it is filled are separate matters.
const group_table ide{.tag = "ide",
                      .tags = {number("cUF", 1, 2), text("tpAmb", 1), text("tpEmit", 1), text("tpTransp"),
                               text("mod", 1), number("serie", 1), number("nMDF", 1), number("cMDF", 1, 8),
                               number("cDV", 1), text("modal", 1), date_time("dhEmi", 1), text("tpEmis", 1),
                               text("procEmi", 1), text("verProc", 1), text("UFIni", 1), text("UFFim", 1),
                               group("infMunCarrega", infMunCarrega, 1, 50),
                               group("infPercurso", infPercurso, 0, 25), date_time("dhIniViagem"),
                               text("indCanalVerde"), text("indCarregaPosterior")}};
const group_table infCIOT{.tag = "infCIOT", .tags = {text("CIOT", 1), text("CPF"), text("CNPJ")}};
// A voucher's payer may be a CNPJ or a CPF, and its value is required; the 1.00 table has neither
// CPFPg nor the value.
const group_table disp{.tag = "disp",
                       .tags = {text("CNPJForn", 1), text("CNPJPg"), text("CPFPg"), text("nCompra", 1),
                                decimal("vValePed", 2, 1), text("tpValePed")}};
const group_table valePed{.tag = "valePed",
                          .tags = {group("disp", disp, 1, 0), text("categCombVeic")}};
// Both tags are required once the group exists, which is why the loader writes a padded number and
// a value of 0 when there is no payment.
const group_table infContrato{.tag = "infContrato",
                              .tags = {text("NroContrato", 1), decimal("vContratoGlobal", 2, 1)}};
const group_table infContratante{.tag = "infContratante",
                                 .tags = {text("xNome"), text("CPF"), text("CNPJ"),
                                          group("infContrato", infContrato)}};
const group_table Comp{.tag = "Comp", .tags = {text("tpComp", 1), decimal("vComp", 2, 1), text("xComp")}};
const group_table infPrazo{.tag = "infPrazo",
                           .tags = {number("nParcela", 1, 3), date("dVenc", 1), decimal("vParcela", 2, 1)}};
const group_table infBanc{.tag = "infBanc",
                          .tags = {text("codBanco"), text("codAgencia"), text("CNPJIPEF"), text("PIX")}};
// A payment needs at least one component and its bank group, while instalments may be missing or
// repeat.
const group_table infPag{.tag = "infPag",
                         .tags = {text("xNome"), text("CPF"), text("CNPJ"), group("Comp", Comp, 1, 0),
                                  decimal("vContrato", 2, 1), text("indAltoDesemp"), text("indPag", 1),
                                  decimal("vAdiant", 2), group("infPrazo", infPrazo, 0, 0),
                                  group("infBanc", infBanc, 1)}};
// Gathers what 1.00 keeps directly under rodo, the RNTRC, the CIOT and the vouchers, and adds
// contractors and payments.
const group_table infANTT{.tag = "infANTT",
                          .tags = {text("RNTRC"), group("infCIOT", infCIOT, 0, 0), group("valePed", valePed),
                                   group("infContratante", infContratante, 0, 0), group("infPag", infPag, 0, 0)}};
const group_table lacRodo{.tag = "lacRodo", .tags = {text("nLacre", 1)}};
// The modal groups name the namespace themselves, as the root does; the groups between them and
// the root do not.
const group_table rodo{.tag = "rodo",
                       .ns = NamespaceMDFe,
                       .tags = {group("infANTT", infANTT), group("veicTracao", veicTracao, 1),
                                group("veicReboque", veicReboque, 0, 3), text("codAgPorto"),
                                group("lacRodo", lacRodo, 0, 0)}};
// prtTrans may appear up to five times; the loader fills one.
const group_table aquav{.tag = "aquav",
                        .ns = NamespaceMDFe,
                        .tags = {text("irin", 1), text("tpEmb", 1), text("cEmbar", 1), text("xEmbar", 1),
                                 text("nViag", 1), text("cPrtEmb", 1), text("cPrtDest", 1),
                                 text("prtTrans", 0, 5), text("tpNav")}};
// Both modals are optional here, so the table does not force one to be present. Which one is
// filled follows from the modal in ide.
const group_table infModal{.tag = "infModal",
                           .attributes = {"versaoModal"},
                           .tags = {group("rodo", rodo), group("aquav", aquav)}};
const group_table infCTe{.tag = "infCTe",
                         .tags = {text("chCTe", 1), text("SegCodBarra"), text("indReentrega"),
                                  group("peri", peri, 0, 0)}};
const group_table infNFe{.tag = "infNFe",
                         .tags = {text("chNFe", 1), text("SegCodBarra"), text("indReentrega"),
                                  group("peri", peri, 0, 0)}};
const group_table infMDFeTransp{.tag = "infMDFeTransp",
                                .tags = {text("chMDFe", 1), text("indReentrega"), group("peri", peri, 0, 0)}};
// A city may list the three kinds of electronic document in any number, even none. The paper
// groups infCT and infNF are found only in 1.00.
const group_table infMunDescarga{.tag = "infMunDescarga",
                                 .tags = {number("cMunDescarga", 1, 7), text("xMunDescarga", 1),
                                          group("infCTe", infCTe, 0, 0), group("infNFe", infNFe, 0, 0),
                                          group("infMDFeTransp", infMDFeTransp, 0, 0)}};
const group_table infDoc{.tag = "infDoc", .tags = {group("infMunDescarga", infMunDescarga, 1, 0)}};
const group_table infResp{.tag = "infResp", .tags = {text("respSeg", 1), text("CNPJ"), text("CPF")}};
const group_table infSeg{.tag = "infSeg", .tags = {text("xSeg", 1), text("CNPJ", 1)}};
// nAver is a repeated plain tag and not a group, so each further value is set by index.
const group_table seg{.tag = "seg",
                      .tags = {group("infResp", infResp, 1), group("infSeg", infSeg), text("nApol"),
                               text("nAver", 0, 0)}};
const group_table infLocalCarrega{.tag = "infLocalCarrega", .tags = {number("CEP", 1, 8)}};
const group_table infLocalDescarrega{.tag = "infLocalDescarrega", .tags = {number("CEP", 1, 8)}};
// Both places are required, so the group makes sense only when both postcodes are known.
const group_table infLotacao{.tag = "infLotacao",
                             .tags = {group("infLocalCarrega", infLocalCarrega, 1),
                                      group("infLocalDescarrega", infLocalDescarrega, 1)}};
const group_table prodPred{.tag = "prodPred",
                           .tags = {text("tpCarga", 1), text("xProd", 1), text("cEAN"), text("NCM"),
                                    group("infLotacao", infLotacao)}};
// Money has two places, the cargo quantity four: 1500.5 is held as 1500.5000. The counts are
// optional, the value, unit and quantity are not.
const group_table tot{.tag = "tot",
                      .tags = {number("qCTe"), number("qNFe"), number("qMDFe"), decimal("vCarga", 2, 1),
                               text("cUnid", 1), decimal("qCarga", 4, 1)}};
// versao and Id are attributes. Id carries the access key, and LoadFromString reads versao to
// choose the table.
const group_table infMDFe{.tag = "infMDFe",
                          .attributes = {"versao", "Id"},
                          .tags = {group("ide", ide, 1), group("emit", emit, 1), group("infModal", infModal, 1),
                                   group("infDoc", infDoc, 1), group("seg", seg, 0, 0),
                                   group("prodPred", prodPred), group("tot", tot, 1),
                                   group("lacres", lacres, 0, 0), group("autXML", autXML, 0, 10),
                                   group("infAdic", infAdic)}};
const group_table infMDFeSupl{.tag = "infMDFeSupl", .tags = {text("qrCodMDFe", 1)}};
// The supplement stands beside infMDFe. The signature refers to infMDFe, so the QR code text is
// not part of what is signed.
const group_table MDFe{.tag = "MDFe",
                       .ns = NamespaceMDFe,
                       .tags = {group("infMDFe", infMDFe, 1), group("infMDFeSupl", infMDFeSupl)}};
}  // namespace v300

// Layout 1.00: emission times without UTC offset, the older road and waterway groups, the
// paper documents beside the electronic ones, no insurance, product or supplement groups.
namespace v100 {
// dhEmi and dhIniViagem are text here, because the loader formats them itself without an offset.
// There is no tpTransp, which the loader sets only for 3.00.
const group_table ide{.tag = "ide",
                      .tags = {number("cUF", 1, 2), text("tpAmb", 1), text("tpEmit", 1), text("mod", 1),
                               number("serie", 1), number("nMDF", 1), number("cMDF", 1, 8), number("cDV", 1),
                               text("modal", 1), text("dhEmi", 1), text("tpEmis", 1), text("procEmi", 1),
                               text("verProc", 1), text("UFIni", 1), text("UFFim", 1),
                               group("infMunCarrega", infMunCarrega, 1, 50),
                               group("infPercurso", infPercurso, 0, 25), text("dhIniViagem")}};
const group_table disp{.tag = "disp",
                       .tags = {text("CNPJForn", 1), text("CNPJPg"), text("nCompra", 1), text("tpValePed")}};
const group_table valePed{.tag = "valePed",
                          .tags = {group("disp", disp, 1, 0), text("categCombVeic")}};
const group_table rodo{.tag = "rodo",
                       .ns = NamespaceMDFe,
                       .tags = {text("RNTRC"), text("CIOT"), group("veicTracao", veicTracao, 1),
                                group("veicReboque", veicReboque, 0, 3), group("valePed", valePed),
                                text("codAgPorto")}};
// The port agent's CNPJ takes the place of irin, and there are no transhipment ports or navigation
// type.
const group_table aquav{.tag = "aquav",
                        .ns = NamespaceMDFe,
                        .tags = {text("CNPJAgeNav", 1), text("tpEmb", 1), text("cEmbar", 1), text("xEmbar", 1),
                                 text("nViag", 1), text("cPrtEmb", 1), text("cPrtDest", 1)}};
const group_table infModal{.tag = "infModal",
                           .attributes = {"versaoModal"},
                           .tags = {group("rodo", rodo), group("aquav", aquav)}};
const group_table infCTe{.tag = "infCTe", .tags = {text("chCTe", 1)}};
// A paper document has no key, so number, series, date and value identify it. infNF below does the
// same for invoices and adds the issuer and state.
const group_table infCT{.tag = "infCT",
                        .tags = {text("nCT", 1), number("serie", 1), number("subser"), date("dEmi", 1),
                                 decimal("vCarga", 2, 1)}};
const group_table infNFe{.tag = "infNFe", .tags = {text("chNFe", 1)}};
const group_table infNF{.tag = "infNF",
                        .tags = {text("CNPJ", 1), text("UF", 1), number("nNF", 1), number("serie", 1),
                                 date("dEmi", 1), decimal("vNF", 2, 1), number("PIN")}};
const group_table infMDFeTransp{.tag = "infMDFeTransp", .tags = {text("chMDFe", 1)}};
const group_table infMunDescarga{.tag = "infMunDescarga",
                                 .tags = {number("cMunDescarga", 1, 7), text("xMunDescarga", 1),
                                          group("infCTe", infCTe, 0, 0), group("infCT", infCT, 0, 0),
                                          group("infNFe", infNFe, 0, 0), group("infNF", infNF, 0, 0),
                                          group("infMDFeTransp", infMDFeTransp, 0, 0)}};
const group_table infDoc{.tag = "infDoc", .tags = {group("infMunDescarga", infMunDescarga, 1, 0)}};
// Paper and electronic documents are counted apart, hence qCT and qNF beside qCTe and qNFe.
const group_table tot{.tag = "tot",
                      .tags = {number("qCTe"), number("qCT"), number("qNFe"), number("qNF"), number("qMDFe"),
                               decimal("vCarga", 2, 1), text("cUnid", 1), decimal("qCarga", 4, 1)}};
const group_table infMDFe{.tag = "infMDFe",
                          .attributes = {"versao", "Id"},
                          .tags = {group("ide", ide, 1), group("emit", emit, 1), group("infModal", infModal, 1),
                                   group("infDoc", infDoc, 1), group("tot", tot, 1),
                                   group("lacres", lacres, 0, 0), group("autXML", autXML, 0, 10),
                                   group("infAdic", infAdic)}};
const group_table MDFe{.tag = "MDFe", .ns = NamespaceMDFe, .tags = {group("infMDFe", infMDFe, 1)}};
}  // namespace v100

}  // namespace

// Returns a reference to a table that lives as long as the program, so callers may keep it. A
// version without a table is refused by an exception, which also stops such a manifest from being
// constructed.
const group_table& TabelaLayoutMDFe(fiscal::TVersaoDF versao)
{
    if (versao == fiscal::ve300)
        return v300::MDFe;
    if (versao == fiscal::ve100)
        return v100::MDFe;
    throw std::invalid_argument("Versão do MDF-e sem leiaute: " + fiscal::texto_versao(versao));
}

TManifesto::TManifesto(fiscal::TVersaoDF versao) : Versao(versao), MDFe(TabelaLayoutMDFe(versao)) {}

// Takes the key from the Id attribute by dropping its first four characters, the "MDFe" prefix
// that the loader puts before the 44 digits. Without infMDFe, or with an Id of four characters or
// fewer, the key is empty.
std::string TManifesto::Chave() const
{
    const fiscal::xml::group* inf = MDFe.find("infMDFe");
    const std::string id = inf ? inf->attribute("Id") : std::string();
    return id.size() > 4 ? id.substr(4) : std::string();
}

// Writes the tree as it stands now, without a signature. The signed text is in XMLAssinado and is
// not changed by this call.
std::string TManifesto::XML() const
{
    return fiscal::xml::write(MDFe);
}

TManifesto& TManifestos::Add(fiscal::TVersaoDF versao)
{
    // Each manifest is held by its own pointer, so the returned reference stays valid when the
    // vector grows. It ends when the manifest leaves the list.
    m_itens.push_back(std::make_unique<TManifesto>(versao));
    return *m_itens.back();
}

TManifesto& TManifestos::LoadFromString(const std::string& xml)
{
    // The layout first, from the text itself: the two layouts' tables differ.
    const fiscal::xml::group bruto = fiscal::xml::read(TabelaLayoutMDFe(fiscal::ve300), xml);
    const fiscal::xml::group* inf = bruto.find("infMDFe");
    // Only a versao equal to that of 1.00 selects the older table. A text without infMDFe or with
    // another version is read as 3.00.
    const fiscal::TVersaoDF versao =
        inf && inf->attribute("versao") == fiscal::texto_versao(fiscal::ve100) ? fiscal::ve100 : fiscal::ve300;
    auto doc = std::make_unique<TManifesto>(versao);
    doc->MDFe = fiscal::xml::read(TabelaLayoutMDFe(versao), xml);
    // Keeps the text exactly as it came, since writing the tree again could change bytes that a
    // signature covers. Validar and Enviar will use it as it is, whether or not it was signed.
    doc->XMLAssinado = xml;
    // The manifest joins the list only after both readings have succeeded, so a text that raises
    // an exception leaves the list unchanged.
    m_itens.push_back(std::move(doc));
    return *m_itens.back();
}

TManifesto& TManifestos::LoadFromFile(const std::string& arquivo)
{
    // The size limit is given to the reader, so it applies before any XML is parsed.
    return LoadFromString(runtime::read_regular_file(arquivo, runtime::xml::max_document_size));
}

void TACBrMDFe::Assinar()
{
    // The certificate is fetched once and serves all manifests; a failure here leaves each
    // XMLAssinado as it was.
    const fiscal::certificate assinante = fiscal::certificate_of(Configuracoes);
    for (int i = 0; i < Manifestos.Count(); ++i) {
        TManifesto& m = Manifestos.Items(i);
        // Signs a fresh writing of the tree and replaces any earlier signed text, including the
        // original text of a loaded manifest. An exception midway leaves the earlier manifests
        // signed and the later ones untouched.
        m.XMLAssinado = fiscal::sign_xml(m.XML(), "infMDFe", assinante);
    }
}

void TACBrMDFe::Validar()
{
    for (int i = 0; i < Manifestos.Count(); ++i) {
        const TManifesto& m = Manifestos.Items(i);
        // The schema follows each manifest's own version, so a list may mix 1.00 and 3.00.
        const std::filesystem::path schema =
            Configuracoes.PathSchemas / fiscal::schemas::document_schema("MDFe", m.Versao);
        // Checks the text that Enviar would send: the signed one if there is one, otherwise the
        // tree as written now. The first manifest with errors ends the loop, and the ones after it
        // are not checked.
        const std::string erros = fiscal::validate_xml(m.XMLAssinado.empty() ? m.XML() : m.XMLAssinado, schema);
        if (!erros.empty())
            throw std::runtime_error("Falha na validação dos dados do manifesto " + m.Chave() + "\r\n" + erros);
    }
}

// Sends the manifests one at a time and stores each answer with its manifest. The result tells
// whether all were answered, not whether they were authorised; that has to be read from each
// Protocolo.
bool TACBrMDFe::Enviar(const std::string& lote)
{
    UltimoLote = lote;
    if (Manifestos.Count() == 0)
        throw std::runtime_error("Nenhum MDF-e adicionado ao Lote");
    fiscal::authority_client cliente = ClienteAutoridade();
    // All old answers are cleared before the first sending. Clearing them one by one in the loop
    // below would leave stale answers on the manifests that an early return does not reach.
    for (int i = 0; i < Manifestos.Count(); ++i) {
        TManifesto& m = Manifestos.Items(i);
        m.Respondido = false;
        m.Protocolo = {};
    }
    for (int i = 0; i < Manifestos.Count(); ++i) {
        TManifesto& m = Manifestos.Items(i);
        fiscal::protocol_record p = cliente.authorise(m.XMLAssinado.empty() ? m.XML() : m.XMLAssinado, m.Chave());
        // A status of 0 with no key counts as no answer and stops the sending. With three
        // manifests and no answer to the second, the first keeps its protocol, the second and
        // third stay with Respondido false, and the result is false.
        if (p.cStat == 0 && p.chave.empty())
            return false;
        m.Protocolo = std::move(p);
        m.Respondido = true;
    }
    return true;
}

// Needs only the key; the manifest does not have to be in the list.
fiscal::service_answer TACBrMDFe::Consulta(const std::string& chave)
{
    return ClienteAutoridade().situation(chave);
}

// Signs and registers the pending events in order, so the answer at position i belongs to
// Eventos[i]. Eventos is not emptied, and a second call sends the same events again unless the
// caller clears it.
std::vector<fiscal::event_record> TACBrMDFe::EnviarEvento(int lote)
{
    UltimoLoteEvento = lote;
    if (Eventos.empty())
        throw std::runtime_error("Nenhum evento adicionado ao Lote");
    const fiscal::certificate assinante = fiscal::certificate_of(Configuracoes);
    fiscal::authority_client cliente = ClienteAutoridade();
    std::vector<fiscal::event_record> respostas;
    // An exception here leaves without returning the answers already collected, though earlier
    // events may have been registered.
    for (const fiscal::event_request& e : Eventos)
        respostas.push_back(cliente.register_event(e, fiscal::signed_event(e, assinante)));
    return respostas;
}

// The base must come without a query of its own, since the question mark is added here. With base
// "B", key K and environment 2 the text is "B?chMDFe=K&tpAmb=2".
std::string TextoQRCodeMDFe(const std::string& base, const std::string& chave, const std::string& tpAmb)
{
    return base + "?chMDFe=" + chave + "&tpAmb=" + tpAmb;
}

/*
 * Keeps a process-wide catalogue of SOAP interfaces and the types they exchange, and fills it with
 * the descriptions of the services used here. One function per service creates a unidade, which
 * stamps its unit name and namespace on each entry it passes to the registry. Operations,
 * parameters and properties are written as short strings that small parsers turn into records.
 * RegistraInterfacesSOAP runs all those functions once and must finish before lookups are expected
 * to succeed. Entries refer to each other by type name only, so a class may be registered after
 * the array or operation that mentions it.
 */
#include "transport/soap/uRegistroSOAP.h"

#include <mutex>

#include "runtime/inifile.h"

namespace soap {

// Built on first use, so it is ready whichever caller comes first, and the language makes that
// first construction thread-safe. The register and find methods take no lock of their own.
registry& registry::instance()
{
    static registry r;
    return r;
}

// Appends without looking for duplicates. Since lookups return the first match, a second entry
// with the same name and unit would stay hidden behind the first.
void registry::register_interface(invokable_interface i) { m_interfaces.push_back(std::move(i)); }
void registry::register_type(remotable_type t) { m_types.push_back(std::move(t)); }

// An empty unit matches any unit, and the earliest registration wins. The result points at the
// stored entry, or is null when nothing matches, so callers must test it.
const invokable_interface* registry::find_interface(std::string_view name, std::string_view unit) const
{
    for (const auto& i : m_interfaces)
        if (i.name == name && (unit.empty() || i.unit == unit))
            return &i;
    return nullptr;
}

// Names are not unique across units: "input" exists in both municipal invoice units, and without a
// unit the Bocaiuva one is found because it is registered first. The comparison is case-sensitive,
// which keeps tRetWebservicesSefaz and tRetWebServicesSefaz apart.
const remotable_type* registry::find_type(std::string_view name, std::string_view unit) const
{
    for (const auto& t : m_types)
        if (t.name == name && (unit.empty() || t.unit == unit))
            return &t;
    return nullptr;
}

}  // namespace soap

namespace {

using namespace soap;

// The type given to a parameter or property that names none. It is set up with the file's other
// statics, so registration must not be started from the constructor of a static object elsewhere.
const std::string texto = "WideString";

// The namespace of a service, from the operator's settings or its placeholder.
std::string espaco(const char* chave, const std::string& padrao)
{
    return TIniFile("ServicosSOAP.ini").ReadString("Namespaces", chave, padrao);
}

// The "invalid" top-level domain is reserved and never resolves, so a default namespace can't name
// a real host.
std::string marcador(const std::string& nome)
{
    return "http://" + nome + ".servicos.invalid/";
}

// Parameters written "name" (text), "name:Type", "&name" (in-out text) or "&name:Type".
std::vector<parameter> parametros(std::initializer_list<const char*> lista)
{
    std::vector<parameter> ps;
    for (std::string p : lista) {
        parameter r;
        // The mark has to go before the name is cut out: "&MD5Hash" becomes an in-out text
        // parameter called MD5Hash. Erasing is possible because p is a string copied from the
        // literal.
        if (!p.empty() && p[0] == '&') {
            r.in_out = true;
            p.erase(0, 1);
        }
        // Without a colon, find gives npos and substr(0, npos) returns the whole text as the name.
        // "InVeNum:Integer" splits into InVeNum and Integer.
        const auto dois_pontos = p.find(':');
        r.name = p.substr(0, dois_pontos);
        r.type = dois_pontos == std::string::npos ? texto : p.substr(dois_pontos + 1);
        ps.push_back(std::move(r));
    }
    return ps;
}

// The return element is left empty and not optional; unidade::interface fills it in afterwards
// when its result argument is true.
operation op(const char* nome, std::initializer_list<const char*> ps, std::string resultado)
{
    return {nome, parametros(ps), std::move(resultado), "", false};
}

// Every operation's return element is its name followed by "Result", optional.
void com_elemento_result(invokable_interface& i)
{
    for (auto& o : i.operations) {
        o.return_element = o.name + "Result";
        o.return_optional = true;
    }
}

// Properties written "name" (text), "name:Type", "name=xmlname" (its external name), and the
// flags after: "?" opt, "~" nil, "!" unq.
std::vector<remotable_property> propriedades(std::initializer_list<const char*> lista)
{
    std::vector<remotable_property> ps;
    for (std::string p : lista) {
        remotable_property r;
        // The flags are taken off the end first and may be combined in any order. Were "=" handled
        // before them, "message_=message?" would keep the question mark in its external name.
        while (!p.empty() && (p.back() == '?' || p.back() == '~' || p.back() == '!')) {
            r.flags |= p.back() == '?' ? pfOptional : p.back() == '~' ? pfNillable : pfUnqualified;
            p.pop_back();
        }
        // The external name runs to the end of the string, so a type has to stand before it, as in
        // "name:Type=xmlname". Written after it, the type would become part of the external name.
        if (const auto igual = p.find('='); igual != std::string::npos) {
            r.external_name = p.substr(igual + 1);
            p.erase(igual);
        }
        const auto dois_pontos = p.find(':');
        r.name = p.substr(0, dois_pontos);
        r.type = dois_pontos == std::string::npos ? texto : p.substr(dois_pontos + 1);
        ps.push_back(std::move(r));
    }
    return ps;
}

// Holds what the entries of one service have in common, so that the functions below state only
// what differs. It keeps no list itself; each call goes straight to the registry.
class unidade {
public:
    unidade(const char* nome, std::string ns) : m_nome(nome), m_ns(std::move(ns)) {}

    void interface(const char* nome, const char* guid, std::string encoding, std::string acao,
                   int opcoes, std::vector<operation> ops, bool result = false)
    {
        invokable_interface i{m_nome, nome, guid, m_ns, std::move(encoding), std::move(acao), opcoes,
                              std::move(ops)};
        // Must happen before the move into the registry, since i has no usable contents after it.
        if (result)
            com_elemento_result(i);
        registry::instance().register_interface(std::move(i));
    }
    // The class name is also used as its external name. Parent and property types are plain names,
    // with no check that they are registered.
    void classe(const char* nome, std::initializer_list<const char*> props, const char* pai = "",
                int opcoes = xoNone)
    {
        registry::instance().register_type(
            {m_nome, nome, pai, m_ns, nome, "", opcoes, propriedades(props)});
    }
    // An array is a type with an element type and no properties; de is the name of the element's
    // class.
    void vetor(const char* nome, const char* de, int opcoes = xoNone)
    {
        registry::instance().register_type({m_nome, nome, "", m_ns, nome, de, opcoes, {}});
    }
    const std::string& ns() const { return m_ns; }
    // Affects only entries registered from here on; those already in the registry keep the
    // namespace they were given.
    void ns(std::string n) { m_ns = std::move(n); }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_nome;
    std::string m_ns;
};

void solucao_erro()
{
    unidade u("WSServicoSolucaoErro", espaco("ServicoSolucaoErro", marcador("solucaoerro")));
    u.interface("ServicoSolucaoErro", "{9C888CF6-6275-DD0E-792B-B08C4D8C5A48}", "", "", ioDefault,
                {op("obtemSolucaoErro", {"codigoIdentSoftware", "mensagemErro"}, "tRetornoSolucao")});
    // The elements are of class solucoes, registered at the end of this function with no
    // properties of its own: it takes them all from tSolucaoErro.
    u.vetor("tListaSolucaoErro", "solucoes");
    u.classe("tException", {"codigo?", "mensagem?"});
    u.classe("tRetornoSolucao", {"excpetion:tException?", "listaSolucoes:tListaSolucaoErro?",
                                 "parametros?", "sucesso:Boolean"});
    u.classe("tSolucaoErro", {"link?", "mensagemErro?", "observacao?", "rank:Double",
                              "seqSolucao:Integer"});
    u.classe("solucoes", {}, "tSolucaoErro");
}

void servicos_diversos()
{
    unidade u("WSServicosDiversos", espaco("ServicosDiversos", marcador("servicosdiversos")));
    u.interface("ServicosDiversos", "{EF2AF3BD-4F0E-D25C-0492-45459ACC85F8}", "", "", ioDefault,
                {op("getMDM", {"metodo", "token", "dados"}, "tHttpResponse"),
                 op("gravaErroServicePack", {"chave", "host", "database", "erro"}, "tRetErroServicePack"),
                 op("gravaVersaoMonitoradorTAC", {"cnpj", "host", "versao"},
                    "tRetGravaVersaoMonitoradorTAC"),
                 op("obtemDados", {"cmd"}, texto),
                 op("obtemDadosCliente", {"cnpjCPf"}, "tRetObtemDadosCliente"),
                 op("webservicesSefaz", {"data:TXSDateTime", "tipo"}, "tRetWebservicesSefaz")});
    u.classe("tRetGravaVersaoMonitoradorTAC", {"mensagemErro?", "sucesso:Boolean"});
    u.classe("tRetErroServicePack", {"mensagemErro?", "sucesso:Boolean"});
    u.classe("tRetObtemDadosCliente", {"cliente:cliente?", "mensagemErro?", "sucesso:Boolean"});
    u.classe("cliente", {"bairro?", "cep?", "cnpjCpf?", "ieRg?", "logradouro?", "nomCidade?", "nome?", "uf?"});
    // The second property is called message_ in the program and message in the XML.
    u.classe("tHttpResponse", {"code:Integer?", "message_=message?"});
    u.classe("tRetWebservicesSefaz", {"erro?", "sucesso:Boolean", "webservices?"});
}

void bn_conexao()
{
    unidade u("WSBnConexao", espaco("BnConexao", marcador("bnconexao")));
    u.interface("BnConexao", "{14151A0D-8F76-2EED-3504-10134C3D0B00}", "", "", ioDefault,
                {op("bnConexao", {}, texto), op("bnConexaoDS", {"ds"}, texto)});
}

void nfe_recepcao()
{
    unidade u("WSNfeRecepcao2", espaco("NfeRecepcao2", marcador("nferecepcao")));
    u.interface("NfeRecepcao2", "{939396EF-74EB-2E16-5594-B5005DE7CCB9}", "UTF-8", "", ioDefault,
                {op("nfeRecepcaoLote",
                    {"xmlCabecalho", "xmlMensagem", "cUf:Integer", "ambiente:Integer", "scan:Boolean"},
                    "tRetEnviNFe")});
    // Same pattern as the error solutions: the element class mensagens adds nothing to its parent
    // tMensagem.
    u.vetor("tMensagenList", "mensagens");
    u.classe("tRetEnviNFe", {"CStat?", "codigoErro?", "descricaoErro?", "infRec:tInfRec?",
                             "mensagemErro?", "mensagemList:tMensagenList?", "XMotivo?"});
    u.classe("tInfRec", {"dhRecbto:TXSDateTime?", "NRec?", "TMed?"});
    u.classe("tMensagem", {"codigo?", "mensagem?"});
    u.classe("mensagens", {}, "tMensagem");
}

void servicos_sefaz()
{
    unidade u("WSServicos", espaco("Servicos", marcador("servicos")));
    u.interface("Servicos", "{2A7BD3ED-F011-795A-854D-3968DF57C2AA}", "", "", ioDefault,
                {op("webservicesSefaz", {"data:TXSDateTime", "tipo"}, "tRetWebServicesSefaz")});
    u.classe("tRetWebServicesSefaz", {"erro?", "sucesso:Boolean", "webservices?"});
}

void subway()
{
    unidade u("WSServicoSubway", espaco("ServicoSubway", marcador("subway")));
    u.interface("ServicoSubway", "{7B9B8B82-119F-BC55-0A0C-F3627A5F59A4}", "", "", ioDefault,
                {op("notasMartinBrower", {"cnpj", "data"}, texto),
                 op("notasMartinBrower2", {"cnpj", "dataInicio", "dataFinal"}, texto)});
}

void seller()
{
    // The namespace is also the start of the SOAP action, and nothing puts a slash between them.
    // The default ends in one, and a namespace set by the operator must do so too.
    unidade u("uWSIntegracaoSeller", espaco("dgrp_ws_IntegracaoSeller7Soap", "http://tempuri.org/"));
    const char* bytes = "TByteDynArray";
    std::vector<operation> ops;
    // Operations with the same parameters are declared together, one loop per signature. MD5Hash
    // and Erro are in-out in this group and the next; in the sending group only Erro is.
    for (const char* nome : {"XmlIntegracao", "XmlIntegracaoDigital"})
        ops.push_back(op(nome, {"CtrlAcesso", "InTiNom", "InVeNum:Integer", "EstaCod:Integer",
                                "TimeStamp", "&MD5Hash", "&Erro"}, bytes));
    for (const char* nome : {"XmlIntegracaoSoap", "Seller7Receber", "Seller7ReceberCrypto"})
        ops.push_back(op(nome, {"CtrlAcesso", "InTiNom", "InVeNum:Integer", "Parametros", "&MD5Hash",
                                "&Erro"}, bytes));
    for (const char* nome : {"Seller7Importacao", "Seller7Enviar", "Seller7EnviarCryp"})
        ops.push_back(op(nome, {"CtrlAcesso", "Dados:TByteDynArray", "MD5Hash", "&Erro"}, bytes));
    // The only operation of this service that takes its data and returns its answer as text
    // instead of bytes.
    ops.push_back(op("Seller7EnviarString", {"CtrlAcesso", "Dados", "MD5Hash", "&Erro"}, texto));
    ops.push_back(op("Seller7EnviarPart", {"CtrlAcesso", "Parametros:TByteDynArray", "MD5HashParametros",
                                           "Dados:TByteDynArray", "MD5HashDados", "&Erro"}, bytes));
    // The final true gives each operation its return element, for example XmlIntegracaoResult for
    // XmlIntegracao.
    u.interface("dgrp_ws_IntegracaoSeller7Soap", "{54A3D22C-175D-C565-2A48-50CC4766861D}", "utf-8",
                u.ns() + "%operationName%", ioDocument, std::move(ops), true);
}

void degust()
{
    unidade u("uWSIntegracaoDegust", espaco("wsIntegracaoTorvikSoap", "http://tempuri.org/"));
    // The action names the single operation outright, so a second operation added here would need
    // the %operationName% form used for Seller.
    u.interface("wsIntegracaoTorvikSoap", "{201E0146-5823-9994-4C7E-4C208B498475}", "utf-8",
                u.ns() + "F000001", ioDocument,
                {op("F000001", {"p1", "p2:Integer", "p3:Integer", "p4", "p5"}, texto)});
}

void integracao_torvik()
{
    unidade u("uWSIntegracaoTorvik", espaco("WSIntegracaoTorvik", "urn:WSIntegracaoTorvik"));
    u.interface("WSIntegracaoTorvik", "{0FEF17F8-1DE6-886F-D81E-C12F9C3B4C81}", "UTF-8", "", ioDocument,
                {op("obtemTurnos", {"token", "cnpj", "data"}, texto)});
}

void rastreamento()
{
    unidade u("uWSRastreamento", espaco("WSRastreamento", marcador("rastreamento")));
    u.interface("WSRastreamento", "{080186FA-9261-0A1B-E013-23FD00F196BC}", "UTF-8", "", ioDocument,
                {op("getRastreadores", {"key", "cnpj"}, "Integer"),
                 op("getPosicoes", {"key", "cnpj", "placas"}, "Array_Of_Rastreamento")});
    // The position class and its array live in a second namespace with its own setting. The
    // service's namespace is saved here and put back afterwards, so getPosicoesReturn is
    // registered under the service again although its parent belongs to the model.
    const std::string servico = u.ns();
    u.ns(espaco("WSRastreamentoModelo", marcador("rastreamento-modelo")));
    u.classe("Rastreamento", {"data:TXSDateTime~", "placa~", "rastreador:Integer", "lat:Double",
                              "lng:Double", "vel:Double"});
    u.vetor("Array_Of_Rastreamento", "Rastreamento", xoInlineArrays);
    u.ns(servico);
    u.classe("getPosicoesReturn", {}, "Rastreamento");
}

void equals()
{
    // The namespace is fixed here and, unlike in the other services, is not read from the
    // settings.
    unidade u("WSEquals", "RelatoriosConciliacao");
    // With the last argument true, the return element becomes GeraRelatorioConciliacaoResult, the
    // same text as the name of the return type.
    u.interface("IServiceUseCase", "{C81AC9AC-8E17-AC97-29F8-E1FCDFDE9940}", "UTF-8",
                "RelatoriosConciliacao/IServiceUseCase/GeraRelatorioConciliacao", ioDocument,
                {op("GeraRelatorioConciliacao", {"sUsuario", "sSenha", "sParametros"},
                    "GeraRelatorioConciliacaoResult")},
                true);
    u.classe("GeraRelatorioConciliacaoResult", {"RelatorioConciliacaoResult:Integer", "pRelatorio?",
                                                "pNomeRelatorio?", "pCodigoResposta?", "pMensagem?"});
}

// The two municipal invoice units: input and output with literal parameters, and the request
// and answer classes of each operation.
void nfse(const char* unidade_nome, const char* guid, std::string ns, const std::string& provedor,
          const std::vector<std::pair<const char*, std::pair<std::string, std::string>>>& operacoes)
{
    unidade u(unidade_nome, std::move(ns));
    std::vector<operation> ops;
    // Each operation takes one parameter, always called "parameters", whose type is the request
    // class; the answer class is the return type.
    for (const auto& [nome, classes] : operacoes)
        ops.push_back({nome, {{"parameters", classes.first, false}}, classes.second, "", false});
    // The slash is added here, so provedor must come without one at the end.
    u.interface("nfse", guid, "UTF-8", provedor + "/%operationName%", ioDocument | ioLiteral,
                std::move(ops));
    // These two hold the actual fields, unqualified in the XML. The request and answer classes
    // registered below have no properties and inherit them.
    u.classe("input", {"nfseCabecMsg!", "nfseDadosMsg!"}, "", xoLiteralParam);
    u.classe("output", {"outputXML!"}, "", xoLiteralParam);
    for (const auto& [nome, classes] : operacoes) {
        // Lets several operations share a class without registering it twice. The unit is part of
        // the search so that an equal name in another unit doesn't suppress this one.
        if (!registry::instance().find_type(classes.first, unidade_nome))
            u.classe(classes.first.c_str(), {}, "input");
        if (!registry::instance().find_type(classes.second, unidade_nome))
            u.classe(classes.second.c_str(), {}, "output");
    }
}

void nfse_bocaiuva()
{
    std::vector<std::pair<const char*, std::pair<std::string, std::string>>> ops;
    // From "CancelarNfse" this gives CancelarNfseEnvio and CancelarNfseResposta.
    const auto par = [](const std::string& base) {
        return std::pair{base + "Envio", base + "Resposta"};
    };
    for (const char* nome : {"CancelarNfse", "ConsultarLoteRps", "ConsultarNfseServicoPrestado",
                             "ConsultarNfseServicoTomado", "ConsultarNfseFaixa", "ConsultarNfseRps"})
        ops.push_back({nome, par(nome)});
    // The receiving operations don't share their name with their classes: RecepcionarLoteRps uses
    // EnviarLoteRpsEnvio and EnviarLoteRpsResposta, so they can't join the loop above.
    ops.push_back({"RecepcionarLoteRps", par("EnviarLoteRps")});
    ops.push_back({"GerarNfse", par("GerarNfse")});
    ops.push_back({"SubstituirNfse", par("SubstituirNfse")});
    ops.push_back({"RecepcionarLoteRpsSincrono", par("EnviarLoteRpsSincrono")});
    nfse("uSOAPNfseBocaiuva", "{42E830B9-CC1D-EB58-0FB2-163927EA6EB0}",
         espaco("nfseBocaiuva", "http://www.abrasf.org.br/nfse.xsd"),
         espaco("nfseBocaiuvaProvedor", "http://nfse-bocaiuva.servicos.invalid"), ops);
}

void nfse_arrecadanet()
{
    // One setting serves as both the namespace and the start of the action, while Bocaiuva has a
    // separate setting for each.
    const std::string provedor = espaco("nfseArrecadaNet", "http://nfse-arrecadanet.servicos.invalid");
    nfse("uSOAPNfseArrecadaNet", "{DFCCC8BB-9EFE-EAD5-3C3B-D53FC7ADCC59}", provedor, provedor,
         {{"ConsultarNfsePorRps", {"ConsultarNfsePorRpsRequest", "ConsultarNfsePorRpsResponse"}},
          {"GerarNfse", {"GerarNfseRequest", "GerarNfseResponse"}}});
}

void validador_dime()
{
    unidade u("wsValidadorDime",
              espaco("ValidadorDimeSoap", "http://validador.servicos.invalid/Sat.Declaracao.Dime.Validador.WS"));
    // Here the slash belongs to the action text, so the configured namespace must not end in one.
    u.interface("ValidadorDimeSoap", "{394AD3D1-B78C-B027-772A-860A660F8441}", "utf-8",
                u.ns() + "/ValidarDime", ioDocument, {op("ValidarDime", {"pDime", "pUsuario"}, "DtoRetorno")});
    u.vetor("ArrayOfDtoErro", "DtoErro");
    u.classe("DtoRetorno", {"Status?", "Erros:ArrayOfDtoErro?"});
    u.classe("DtoErro", {"Linha:Integer~", "Mensagem?"});
}

void consulta_produtos()
{
    unidade u("WSConsultaProdutoXML", espaco("ConsultaProdutosSoap", "http://tempuri.org/"));
    // The three interfaces offer the same four operations and differ only in the return type:
    // plain text for SOAP, the alias string_ for the GET and POST forms.
    const auto ops = [](const std::string& resultado) {
        return std::vector<operation>{op("MetodoConsultaProduto", {"chave"}, resultado),
                                      op("MetodoConsultaProdutoXML", {"xml"}, resultado),
                                      op("MetodoConsultaNCMXML", {"xml"}, resultado),
                                      op("EnviaRecebeDados", {"nomeServico", "dados"}, resultado)};
    };
    u.interface("ConsultaProdutosSoap", "{F9065FEC-0760-C21D-BE79-AD4C0118F365}", "utf-8",
                u.ns() + "%operationName%", ioDocument, ops(texto), true);
    u.interface("ConsultaProdutosHttpGet", "{3B7499E4-4314-F46B-E2E1-6960CB9A6B7E}", "utf-8", "",
                ioDefault, ops("string_"));
    u.interface("ConsultaProdutosHttpPost", "{07CF767A-519E-525A-EFC7-4F3AE58AE38D}", "utf-8", "",
                ioDefault, ops("string_"));
    // Registered directly because unidade::classe would use string_ as the external name too, and
    // the XML name has to be "string".
    registry::instance().register_type({"WSConsultaProdutoXML", "string_", "", u.ns(), "string", "", xoNone, {}});
}

// The order decides which entry a lookup without a unit finds when a name occurs in more than one
// service.
void registra_todas()
{
    solucao_erro();
    servicos_diversos();
    bn_conexao();
    nfe_recepcao();
    servicos_sefaz();
    subway();
    seller();
    degust();
    integracao_torvik();
    rastreamento();
    equals();
    nfse_bocaiuva();
    nfse_arrecadanet();
    validador_dime();
    consulta_produtos();
}

}  // namespace

void RegistraInterfacesSOAP()
{
    // Further calls do nothing, and a call made while the first is still running waits for it to
    // finish. If registration throws, the flag stays unset and the next call runs it again.
    static std::once_flag feito;
    std::call_once(feito, registra_todas);
}

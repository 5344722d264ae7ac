/*
 * Builds the tag tables that describe a CT-e document and moves documents between XML text and
 * memory. One broad model table takes whatever is loaded or filled in, and two narrower layouts,
 * for models 57 and 67, are cut from it by tag name. Loading reads XML against the model, and
 * writing projects the model group onto the layout chosen by the document's own mod field,
 * rounding decimals on the way. The tables are built once on first use, shared by every document
 * and linked by address. The rest signs and formats the QR Code data and keeps the list of
 * documents.
 */
#include "transport/cte/uCTe_documento.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <map>
#include <stdexcept>

#include <openssl/evp.h>

#include "runtime/base64.h"
#include "runtime/currency.h"
#include "runtime/inifile.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "runtime/xml.h"

// The ini file is opened again on every call, so an edited value is picked up without a restart.
// An absent key yields an empty string through the default argument.
std::string CNPJAutorizadoXML(const std::filesystem::path& arquivo_servicos)
{
    return Trim(TIniFile(arquivo_servicos).ReadString("Geral", "CNPJAutorizadoXML", ""));
}

namespace {

using fiscal::xml::group;
using fiscal::xml::group_table;
using fiscal::xml::kind;
using fiscal::xml::tag_rule;

// These short builders fill tag_rule by position, so the order of its fields matters here: tag,
// type, min, max, width, places, group. A min of 1 marks a tag the table requires.
tag_rule T(const char* tag, int min = 0) { return {tag, kind::text, min}; }
tag_rule N(const char* tag, int width = 0, int min = 0) { return {tag, kind::number, min, 1, width}; }
// Amounts and rates: the model keeps four places, the layout writes its own.
tag_rule D(const char* tag, int places = 2, int min = 0) { return {tag, kind::decimal, min, 1, 0, places}; }
tag_rule DT(const char* tag, kind k) { return {tag, k}; }
// The rule stores the address of g, so the table passed must outlive it; the ones used here all
// live in tabelas::todas. Lists such as Comp and dup pass a max of 0, while bounded ones pass
// their count, as 10 for autXML.
tag_rule G(const char* tag, const group_table& g, int max = 1, int min = 0) { return {tag, kind::group, min, max, 0, 0, &g}; }

// Every table of the model and of both layouts, at fixed addresses.
struct tabelas {
    // A deque because emplace_back leaves references to existing elements valid. The rules point
    // at tables added earlier, and a vector would move those tables as it grew and leave the
    // pointers dangling.
    std::deque<group_table> todas;
    group_table& nova(const char* tag, std::vector<tag_rule> tags, std::vector<std::string> atributos = {})
    {
        // The namespace stays empty here; the roots get theirs by assignment after creation.
        return todas.emplace_back(group_table{tag, {}, std::move(atributos), std::move(tags)});
    }
    // A layout's group: the model's rules of the named tags in the given order; a group named
    // in `outras` takes that table in place of the model's.
    group_table& escolhe(const group_table& modelo, std::initializer_list<const char*> tags,
                         std::map<std::string, const group_table*> outras = {})
    {
        // Rules are gathered in the order of `tags`, not of the model, because the two layouts
        // order some tags differently: model 67 puts indIEToma before cMunIni, model 57 after the
        // xDetRetira tag.
        std::vector<tag_rule> r;
        for (const char* t : tags) {
            bool achou = false;
            for (const tag_rule& m : modelo.tags)
                if (m.tag == t) {
                    r.push_back(m);
                    achou = true;
                }
            // A layout can only name tags its model table has, so a misspelt name stops the
            // construction of the tables at first use instead of silently losing a field.
            if (!achou)
                throw std::logic_error(std::string("Tag ") + t + " fora do modelo " + modelo.tag);
            // After the check above, r.back() is the rule just copied for t. Only its table
            // pointer changes; min, max and the rest stay as in the model. An entry of `outras`
            // whose tag is not in `tags` has no effect.
            if (auto o = outras.find(t); o != outras.end())
                r.back().group = o->second;
        }
        // Namespace and attributes come from the model as they are at this moment, so a model
        // table must be complete before a layout is cut from it.
        return todas.emplace_back(group_table{modelo.tag, modelo.ns, modelo.attributes, std::move(r)});
    }
    // Each call adds a separate table, since the tag name is part of the table; the tag rules are
    // the same for every address built here.
    group_table& endereco(const char* tag)
    {
        return nova(tag, {T("xLgr", 1), T("nro", 1), T("xCpl"), T("xBairro", 1), N("cMun", 7, 1), T("xMun", 1),
                          N("CEP", 8), T("UF", 1), T("cPais"), T("xPais")});
    }
    // Builds a party whose tags keep a fixed order, with xFant and ISUF inserted only for the
    // parties that have them. The address table's own tag doubles as the name of the child rule,
    // so the two cannot disagree, and the address is required whenever the party is present.
    group_table& parte(const char* tag, const group_table& ender, bool fantasia, bool suframa)
    {
        std::vector<tag_rule> r{T("CNPJ"), T("CPF"), T("IE"), T("xNome", 1)};
        if (fantasia)
            r.push_back(T("xFant"));
        r.push_back(T("fone"));
        if (suframa)
            r.push_back(T("ISUF"));
        r.push_back(G(ender.tag.c_str(), ender, 1, 1));
        r.push_back(T("email"));
        return nova(tag, std::move(r));
    }

    // The pointers below refer to elements of `todas` in this same object, so a copy of the struct
    // would still point into the original. Use it only by reference, as tab() hands it out.
    const group_table* raiz_modelo = nullptr;
    // The roots a document is read from, with the child that holds the document (none when the
    // root is the document itself).
    struct raiz_leitura {
        const group_table* tabela;
        const char* documento;
    };
    std::vector<raiz_leitura> raizes_leitura;
    const group_table* raiz_57 = nullptr;
    const group_table* raiz_67 = nullptr;

    // Works from the leaves up, because G needs the address of a table that already exists. The
    // model comes first, then the processed-file wrapper, then the two layouts, which pick their
    // rules from the finished model.
    tabelas()
    {
        // ide
        auto& toma3 = nova("toma3", {T("toma", 1)});
        auto& enderToma = endereco("enderToma");
        auto& toma4 = nova("toma4", {T("toma", 1), T("CNPJ"), T("CPF"), T("IE"), T("xNome", 1), T("xFant"),
                                     T("fone"), G("enderToma", enderToma, 1, 1), T("email")});
        // Holds the union of what the layouts need plus tags neither of them keeps, such as forPag
        // and refCTE. Those can be loaded and read, but the projection drops them when the
        // document is written.
        auto& ide = nova("ide", {
            N("cUF", 2, 1), N("cCT", 8, 1), N("CFOP", 0, 1), T("natOp", 1), T("forPag"), N("mod", 2, 1),
            N("serie", 0, 1), N("nCT", 0, 1), DT("dhEmi", kind::date_time), T("tpImp", 1), T("tpEmis", 1),
            N("cDV", 1, 1), T("tpAmb", 1), T("tpCTe", 1), T("procEmi", 1), T("verProc", 1), T("indGlobalizado"),
            T("refCTE"), N("cMunEnv", 7, 1), T("xMunEnv", 1), T("UFEnv", 1), T("modal", 1), T("tpServ", 1),
            N("cMunIni", 7), T("xMunIni"), T("UFIni"), N("cMunFim", 7), T("xMunFim"), T("UFFim"), T("retira"),
            T("xDetRetira"), T("indIEToma"), G("toma3", toma3), G("toma4", toma4),
            DT("dhCont", kind::date_time), T("xJust")});

        // compl
        auto& semData = nova("semData", {T("tpPer", 1)});
        auto& comData = nova("comData", {T("tpPer", 1), DT("dProg", kind::date)});
        auto& semHora = nova("semHora", {T("tpHor", 1)});
        auto& comHora = nova("comHora", {T("tpHor", 1), DT("hProg", kind::time)});
        auto& entrega = nova("Entrega", {G("semData", semData), G("comData", comData), G("semHora", semHora),
                                         G("comHora", comHora)});
        auto& obsCont = nova("ObsCont", {T("xTexto", 1)}, {"xCampo"});
        auto& obsFisco = nova("ObsFisco", {T("xTexto", 1)}, {"xCampo"});
        auto& compl_ = nova("compl", {T("xCaracAd"), T("xCaracSer"), T("xEmi"), G("Entrega", entrega),
                                      T("origCalc"), T("destCalc"), T("xObs"), G("ObsCont", obsCont, 10),
                                      G("ObsFisco", obsFisco, 10)});

        // parties
        auto& enderEmit = nova("enderEmit", {T("xLgr", 1), T("nro", 1), T("xCpl"), T("xBairro", 1),
                                             N("cMun", 7, 1), T("xMun", 1), N("CEP", 8), T("UF", 1), T("fone")});
        auto& emit = nova("emit", {T("CNPJ"), T("CPF"), T("IE"), T("IEST"), T("xNome", 1), T("xFant"),
                                   G("enderEmit", enderEmit, 1, 1), T("CRT")});
        // Shares the enderToma table with toma4 above, so a change to that address affects both.
        auto& toma = parte("toma", enderToma, true, false);
        auto& rem = parte("rem", endereco("enderReme"), true, false);
        auto& exped = parte("exped", endereco("enderExped"), false, false);
        auto& receb = parte("receb", endereco("enderReceb"), false, false);
        auto& dest = parte("dest", endereco("enderDest"), false, true);

        // values and taxes
        auto& comp = nova("Comp", {T("xNome", 1), D("vComp", 2, 1)});
        auto& vPrest = nova("vPrest", {D("vTPrest", 2, 1), D("vRec", 2, 1), G("Comp", comp, 0)});
        auto& icms00 = nova("ICMS00", {T("CST", 1), D("vBC"), D("pICMS"), D("vICMS")});
        auto& icms20 = nova("ICMS20", {T("CST", 1), D("pRedBC"), D("vBC"), D("pICMS"), D("vICMS")});
        auto& icms45 = nova("ICMS45", {T("CST", 1)});
        auto& icms60 = nova("ICMS60", {T("CST", 1), D("vBCSTRet"), D("vICMSSTRet"), D("pICMSSTRet"), D("vCred")});
        auto& icms90 = nova("ICMS90", {T("CST", 1), D("pRedBC"), D("vBC"), D("pICMS"), D("vICMS"), D("vCred")});
        auto& icmsOutraUF = nova("ICMSOutraUF", {T("CST", 1), D("pRedBCOutraUF"), D("vBCOutraUF"),
                                                 D("pICMSOutraUF"), D("vICMSOutraUF")});
        auto& icmsSN = nova("ICMSSN", {T("CST", 1), T("indSN", 1)});
        // One optional child for each tax situation, while the ICMS group itself is required
        // inside imp. The table does not say which child goes with which CST; that is up to
        // whoever fills the document.
        auto& icms = nova("ICMS", {G("ICMS00", icms00), G("ICMS20", icms20), G("ICMS45", icms45),
                                   G("ICMS60", icms60), G("ICMS90", icms90), G("ICMSOutraUF", icmsOutraUF),
                                   G("ICMSSN", icmsSN)});
        auto& icmsUFFim = nova("ICMSUFFim", {D("vBCUFFim"), D("pFCPUFFim"), D("pICMSUFFim"), D("pICMSInter"),
                                             D("pICMSInterPart"), D("vFCPUFFim"), D("vICMSUFFim"), D("vICMSUFIni")});
        auto& infTribFed = nova("infTribFed", {D("vPIS"), D("vCOFINS"), D("vIR"), D("vINSS"), D("vCSLL")});
        auto& imp = nova("imp", {G("ICMS", icms, 1, 1), D("vTotTrib"), T("infAdFisco"), G("ICMSUFFim", icmsUFFim),
                                 G("infTribFed", infTribFed)});

        // the body; each layout keeps what it has
        auto& infCTeNorm = corpo();
        // The key can arrive under either of two names, chCTe or chave. Both are optional here so
        // that either form loads, and the layouts keep chCTe alone.
        auto& infCteComp = nova("infCteComp", {T("chCTe"), T("chave")});
        auto& infCteAnu = nova("infCteAnu", {T("chCte"), DT("dEmi", kind::date)});
        auto& autXML = nova("autXML", {T("CNPJ"), T("CPF")});
        // Carries the parties of both models: toma is picked only by layout 67, and rem, exped,
        // receb and dest only by layout 57. infCteAnu is picked by neither.
        auto& infCte = nova("infCte", {G("ide", ide, 1, 1), G("compl", compl_), G("emit", emit, 1, 1),
                                       G("toma", toma), G("rem", rem), G("exped", exped), G("receb", receb),
                                       G("dest", dest), G("vPrest", vPrest, 1, 1), G("imp", imp, 1, 1),
                                       G("infCTeNorm", infCTeNorm), G("infCteComp", infCteComp, 10),
                                       G("infCteAnu", infCteAnu), G("autXML", autXML, 10)},
                            {"versao", "Id"});
        auto& infCTeSupl = nova("infCTeSupl", {T("qrCodCTe", 1)});
        auto& raiz = nova("CTe", {G("infCte", infCte, 1, 1), G("infCTeSupl", infCTeSupl)});
        // Must be set before the layouts are cut below, since escolhe copies the namespace along
        // with the tags.
        raiz.ns = NamespaceCTe;
        raiz_modelo = &raiz;

        // The file as the authority's processing leaves it: the document with its protocol.
        auto& infProt = nova("infProt", {T("tpAmb"), T("verAplic"), T("chCTe"), T("dhRecbto"), T("nProt"),
                                         T("digVal"), N("cStat"), T("xMotivo")},
                             {"Id"});
        auto& protCTe = nova("protCTe", {G("infProt", infProt, 1, 1)}, {"versao"});
        // Wraps the same model root used for a bare document, so a document taken out of the
        // wrapper has the same table as one read directly and can be assigned to
        // TConhecimento::CTe either way.
        auto& cteProc = nova("cteProc", {G("CTe", raiz, 1, 1), G("protCTe", protCTe)}, {"versao"});
        cteProc.ns = NamespaceCTe;
        // A null second member means that the root read is itself the document. LoadFromString
        // keeps a pointer to the matching entry, so this vector must not change after
        // construction.
        raizes_leitura = {{&cteProc, "CTe"}, {&raiz, nullptr}};

        // Model 57.
        auto& ide57 = escolhe(ide, {"cUF", "cCT", "CFOP", "natOp", "mod", "serie", "nCT", "dhEmi", "tpImp", "tpEmis",
                                    "cDV", "tpAmb", "tpCTe", "procEmi", "verProc", "indGlobalizado", "cMunEnv",
                                    "xMunEnv", "UFEnv", "modal", "tpServ", "cMunIni", "xMunIni", "UFIni", "cMunFim",
                                    "xMunFim", "UFFim", "retira", "xDetRetira", "indIEToma", "toma3", "toma4",
                                    "dhCont", "xJust"});
        // Leaves out infTribFed, which layout 67 keeps by using the model's imp unchanged.
        auto& imp57 = escolhe(imp, {"ICMS", "vTotTrib", "infAdFisco", "ICMSUFFim"});
        auto& comp4 = escolhe(infCteComp, {"chCTe"});
        auto& infCte57 = escolhe(infCte, {"ide", "compl", "emit", "rem", "exped", "receb", "dest", "vPrest", "imp",
                                          "infCTeNorm", "infCteComp", "autXML"},
                                 {{"ide", &ide57}, {"imp", &imp57}, {"infCTeNorm", &corpo_57(infCTeNorm)},
                                  {"infCteComp", &comp4}});
        raiz_57 = &escolhe(raiz, {"infCte", "infCTeSupl"}, {{"infCte", &infCte57}});

        // Model 67.
        auto& ide67 = escolhe(ide, {"cUF", "cCT", "CFOP", "natOp", "mod", "serie", "nCT", "dhEmi", "tpImp", "tpEmis",
                                    "cDV", "tpAmb", "tpCTe", "procEmi", "verProc", "cMunEnv", "xMunEnv", "UFEnv",
                                    "modal", "tpServ", "indIEToma", "cMunIni", "xMunIni", "UFIni", "cMunFim",
                                    "xMunFim", "UFFim", "dhCont", "xJust"});
        auto& compl67 = escolhe(compl_, {"xCaracAd", "xCaracSer", "xEmi", "xObs", "ObsCont", "ObsFisco"});
        auto& infCte67 = escolhe(infCte, {"ide", "compl", "emit", "toma", "vPrest", "imp", "infCTeNorm",
                                          "infCteComp", "autXML"},
                                 {{"ide", &ide67}, {"compl", &compl67}, {"infCTeNorm", &corpo_67(infCTeNorm)},
                                  {"infCteComp", &comp4}});
        auto& raiz67 = escolhe(raiz, {"infCte", "infCTeSupl"}, {{"infCte", &infCte67}});
        // escolhe copied the tag of the model root, so it is replaced here on the copy; the model
        // root and layout 57 stay "CTe".
        raiz67.tag = "CTeOS";
        raiz_67 = &raiz67;
    }

    // The normal document's body: what both loaders fill, of every layout generation.
    const group_table *m_infModal = nullptr, *m_rodo = nullptr, *m_aquav = nullptr, *m_seg = nullptr,
                      *m_docAnt = nullptr, *m_emiDocAnt = nullptr, *m_idDocAnt = nullptr, *m_idDocAntEle = nullptr,
                      *m_infCteSub = nullptr;
    // Besides returning the body, it records the inner tables that the layouts trim. It therefore
    // has to run before corpo_57, corpo_67 and sub_4, which dereference those pointers.
    group_table& corpo()
    {
        // Not the same table as the infQ of infCarga below, although the tag is equal. Groups are
        // linked by table address, so equal names under different parents do not clash; prop and
        // veic rely on this too.
        auto& qServ = nova("infQ", {D("qCarga", 4, 1)});
        auto& infServico = nova("infServico", {T("xDescServ", 1), G("infQ", qServ)});
        auto& infDocRef = nova("infDocRef", {T("nDoc"), T("serie"), T("subserie"), DT("dEmi", kind::date), D("vDoc")});
        auto& infQ = nova("infQ", {T("cUnid", 1), T("tpMed", 1), D("qCarga", 4, 1)});
        auto& infCarga = nova("infCarga", {D("vCarga"), T("proPred", 1), T("xOutCat"), G("infQ", infQ, 0, 1),
                                           D("vCargaAverb")});
        auto& infNF = nova("infNF", {T("nRoma"), T("nPed"), T("mod", 1), T("serie", 1), T("nDoc", 1),
                                     DT("dEmi", kind::date), D("vBC"), D("vICMS"), D("vBCST"), D("vST"), D("vProd"),
                                     D("vNF"), N("nCFOP"), D("nPeso", 3), T("PIN"), DT("dPrev", kind::date)});
        auto& infNFe = nova("infNFe", {T("chave", 1), T("PIN"), DT("dPrev", kind::date)});
        auto& infOutros = nova("infOutros", {T("tpDoc", 1), T("descOutros"), T("nDoc"), DT("dEmi", kind::date),
                                             D("vDocFisc"), DT("dPrev", kind::date)});
        auto& infDoc = nova("infDoc", {G("infNF", infNF, 0), G("infNFe", infNFe, 0), G("infOutros", infOutros, 0)});
        auto& idDocAntPap = nova("idDocAntPap", {T("tpDoc", 1), T("serie", 1), T("subser"), T("nDoc", 1),
                                                 DT("dEmi", kind::date)});
        auto& idDocAntEle = nova("idDocAntEle", {T("chCTe"), T("chave")});
        auto& idDocAnt = nova("idDocAnt", {G("idDocAntPap", idDocAntPap, 0), G("idDocAntEle", idDocAntEle, 0)});
        auto& emiDocAnt = nova("emiDocAnt", {T("CNPJ"), T("CPF"), T("IE"), T("UF"), T("xNome", 1),
                                             G("idDocAnt", idDocAnt, 2, 1)});
        auto& docAnt = nova("docAnt", {G("emiDocAnt", emiDocAnt, 0, 1)});
        auto& seg = nova("seg", {T("respSeg", 1), T("xSeg"), T("nApol"), T("nAver"), D("vCarga")});
        auto& valePed = nova("valePed", {T("CNPJForn", 1), T("nCompra"), T("CNPJPg"), D("vValePed")});
        auto& propRodo = nova("prop", {T("CPF"), T("CNPJ"), T("RNTRC"), T("xNome"), T("IE"), T("UF"), T("tpProp")});
        auto& veicRodo = nova("veic", {T("cInt"), T("RENAVAM"), T("placa"), N("tara"), N("capKG"), N("capM3"),
                                       T("tpProp"), T("tpVeic"), T("tpRod"), T("tpCar"), T("UF"),
                                       G("prop", propRodo)});
        auto& lacRodo = nova("lacRodo", {T("nLacre", 1)});
        auto& moto = nova("moto", {T("xNome", 1), T("CPF", 1)});
        auto& rodo = nova("rodo", {T("RNTRC", 1), DT("dPrev", kind::date), T("lota"), T("CIOT"),
                                   G("valePed", valePed, 0), G("veic", veicRodo, 0), G("lacRodo", lacRodo, 0),
                                   G("moto", moto, 0)});
        auto& propOS = nova("prop", {T("CPF"), T("CNPJ"), T("TAF"), T("NroRegEstadual"), T("xNome"), T("IE"),
                                     T("UF"), T("tpProp")});
        auto& veicOS = nova("veic", {T("placa", 1), T("RENAVAM"), G("prop", propOS), T("UF")});
        auto& rodoOS = nova("rodoOS", {T("TAF"), T("NroRegEstadual"), G("veic", veicOS)});
        auto& balsa = nova("balsa", {T("xBalsa", 1)});
        auto& aquav = nova("aquav", {D("vPrest"), D("vAFRMM"), T("nBooking"), T("nCtrl"), T("xNavio", 1),
                                     G("balsa", balsa, 3), T("nViag"), T("direc", 1), T("prtEmb"), T("prtTrans"),
                                     T("prtDest"), T("tpNav"), T("irin", 1)});
        // The three modal groups are optional here, and each layout narrows them: 57 keeps rodo
        // and aquav, 67 only rodoOS. The versaoModal attribute passes on to both.
        auto& infModal = nova("infModal", {G("rodo", rodo), G("rodoOS", rodoOS), G("aquav", aquav)}, {"versaoModal"});
        auto& peri = nova("peri", {T("nONU", 1), T("xNomeAE"), T("xClaRisco"), T("grEmb"), T("qTotProd", 1),
                                   T("qVolTipo"), T("qTotEmb"), T("pontoFulgor")});
        auto& refNF = nova("refNF", {T("CNPJ"), T("CPF"), T("mod", 1), N("serie", 0, 1), N("subserie"),
                                     T("nro", 1), D("valor", 2, 1), DT("dEmi", kind::date)});
        auto& tomaICMS = nova("tomaICMS", {T("refNFe"), G("refNF", refNF), T("refCte")});
        auto& tomaNaoICMS = nova("tomaNaoICMS", {T("refCteAnu", 1)});
        auto& infCteSub = nova("infCteSub", {T("chCte", 1), T("refCteAnu"), G("tomaICMS", tomaICMS),
                                             G("tomaNaoICMS", tomaNaoICMS), T("indAlteraToma")});
        auto& infGlobalizado = nova("infGlobalizado", {T("xObs", 1)});
        auto& fat = nova("fat", {T("nFat"), D("vOrig"), D("vDesc"), D("vLiq")});
        auto& dup = nova("dup", {T("nDup"), DT("dVenc", kind::date), D("vDup")});
        auto& cobr = nova("cobr", {G("fat", fat), G("dup", dup, 0)});
        m_infModal = &infModal;
        m_rodo = &rodo;
        m_aquav = &aquav;
        m_seg = &seg;
        m_docAnt = &docAnt;
        m_emiDocAnt = &emiDocAnt;
        m_idDocAnt = &idDocAnt;
        m_idDocAntEle = &idDocAntEle;
        m_infCteSub = &infCteSub;
        // cobr and peri are picked by neither layout, so their content survives loading but is not
        // written by XML().
        return nova("infCTeNorm", {G("infServico", infServico), G("infDocRef", infDocRef, 0), G("infCarga", infCarga),
                                   G("infDoc", infDoc), G("docAnt", docAnt), G("seg", seg, 0),
                                   G("infModal", infModal), G("cobr", cobr), G("peri", peri, 0),
                                   G("infCteSub", infCteSub),
                                   G("infGlobalizado", infGlobalizado)});
    }
    group_table& corpo_57(const group_table& modelo)
    {
        // Dropping a single tag from idDocAntEle takes a new table at every level above it, up to
        // docAnt. Changing the model's table in place would also change what can be loaded.
        auto& idDocAnt = escolhe(*m_idDocAnt, {"idDocAntPap", "idDocAntEle"},
                                 {{"idDocAntEle", &escolhe(*m_idDocAntEle, {"chCTe"})}});
        auto& emiDocAnt = escolhe(*m_emiDocAnt, {"CNPJ", "CPF", "IE", "UF", "xNome", "idDocAnt"},
                                  {{"idDocAnt", &idDocAnt}});
        auto& docAnt = escolhe(*m_docAnt, {"emiDocAnt"}, {{"emiDocAnt", &emiDocAnt}});
        // irin is listed before tpNav, the reverse of the model, and the projection follows this
        // order.
        auto& infModal = escolhe(*m_infModal, {"rodo", "aquav"},
                                 {{"rodo", &escolhe(*m_rodo, {"RNTRC"})},
                                  {"aquav", &escolhe(*m_aquav, {"vPrest", "vAFRMM", "xNavio", "balsa", "nViag",
                                                                "direc", "irin", "tpNav"})}});
        return escolhe(modelo, {"infCarga", "infDoc", "docAnt", "infModal", "infCteSub", "infGlobalizado"},
                       {{"docAnt", &docAnt}, {"infModal", &infModal}, {"infCteSub", &sub_4()}});
    }
    // Of the insurance data, nAver and vCarga are left out. The infCteSub table is the same one
    // layout 57 uses.
    group_table& corpo_67(const group_table& modelo)
    {
        return escolhe(modelo, {"infServico", "infDocRef", "seg", "infModal", "infCteSub"},
                       {{"seg", &escolhe(*m_seg, {"respSeg", "xSeg", "nApol"})},
                        {"infModal", &escolhe(*m_infModal, {"rodoOS"})},
                        {"infCteSub", &sub_4()}});
    }
    // Layout 4.00 keeps of a substitution only the substituted key and the taker change.
    const group_table* m_sub_4 = nullptr;
    const group_table& sub_4()
    {
        // Built on first request rather than at declaration, because m_infCteSub is null until
        // corpo() has run. Both layouts then share the one table.
        if (!m_sub_4)
            m_sub_4 = &escolhe(*m_infCteSub, {"chCte", "indAlteraToma"});
        return *m_sub_4;
    }
};

// The function-local static is built on the first call, and the language makes that initialization
// thread-safe. If the constructor throws, the exception reaches the caller and the next call tries
// again.
const tabelas& tab()
{
    static const tabelas t;
    return t;
}

// "-12.3456" as ten-thousandths; the model writes amounts with four places.
bool le_decimal(const std::string& texto, std::int64_t& valor, int& casas)
{
    // valor receives all the digits as one integer and casas the number of digits after the point:
    // "-12.3456" gives -123456 and 4, "7.5" gives 75 and 1. On a false return both may hold
    // partial results and must be ignored.
    valor = 0;
    casas = -1;
    bool negativo = false;
    std::size_t i = 0;
    if (i < texto.size() && texto[i] == '-') {
        negativo = true;
        ++i;
    }
    // Rejects an empty text and a lone minus sign.
    if (i == texto.size())
        return false;
    for (; i < texto.size(); ++i) {
        const char c = texto[i];
        // casas stays at -1 until the point is seen, so a second point fails this test, is not a
        // digit either, and ends in the false return.
        if (c == '.' && casas < 0)
            casas = 0;
        else if (c >= '0' && c <= '9') {
            valor = valor * 10 + (c - '0');
            if (casas >= 0)
                ++casas;
        } else
            return false;
    }
    if (casas < 0)
        casas = 0;
    if (negativo)
        valor = -valor;
    return true;
}

// A decimal text of the model cut to the layout's places, halves to the even digit.
std::string ajusta_casas(const std::string& texto, int casas)
{
    // Text that is not a plain decimal, or that already has no more places than asked, comes back
    // untouched: "12.5" at two places stays "12.5" and is not padded.
    std::int64_t v = 0;
    int tem = 0;
    if (!le_decimal(texto, v, tem) || tem <= casas)
        return texto;
    // One factor of ten for each place to remove: going from 4 places to 2 gives 100.
    std::int64_t divisor = 1;
    for (int i = casas; i < tem; ++i)
        divisor *= 10;
    // Integer division truncates toward zero and the remainder takes the sign of v, so the size of
    // r is compared and q moves away from zero. At two places, "2.3450" gives q 234 and r 50, a
    // tie on an even digit, and stays "2.34"; "2.3550" gives 235 and becomes "2.36".
    std::int64_t q = v / divisor, r = v % divisor;
    const std::int64_t meio = divisor / 2;
    const std::int64_t ar = std::llabs(r);
    if (ar > meio || (ar == meio && (q % 2 != 0)))
        q += v < 0 ? -1 : 1;
    // The sign is taken after rounding, so "-0.0040" at two places becomes "0.00" and not "-0.00".
    const bool neg = q < 0;
    std::string d = std::to_string(neg ? -q : q);
    if (casas > 0) {
        // Pads until one digit is left before the point: q = 2 at two places becomes "002" and
        // then "0.02".
        if (static_cast<int>(d.size()) <= casas)
            d.insert(0, static_cast<std::size_t>(casas + 1) - d.size(), '0');
        d.insert(d.size() - static_cast<std::size_t>(casas), ".");
    }
    return (neg ? "-" : "") + d;
}

}  // namespace

const group_table& TabelaModeloCTe()
{
    return *tab().raiz_modelo;
}

const group_table& TabelaLayoutCTe(int modelo)
{
    // Any other number throws, including the 0 that Modelo() returns for a document without ide.
    if (modelo == 57)
        return *tab().raiz_57;
    if (modelo == 67)
        return *tab().raiz_67;
    throw std::invalid_argument("Modelo de CT-e sem layout: " + std::to_string(modelo));
}

// Copies a group into a new one bound to the target table, driven by the target's tags. What the
// target does not name is dropped, and a required tag missing from the source is neither created
// nor reported here.
group ProjetaGrupo(const group& origem, const group_table& destino)
{
    group saida(destino);
    // Attributes that are empty in the source are not set, so an absent attribute does not turn
    // into an empty one.
    for (const auto& a : destino.attributes)
        if (const std::string v = origem.attribute(a); !v.empty())
            saida.set_attribute(a, v);
    for (const tag_rule& r : destino.tags) {
        const int n = origem.count(r.tag);
        for (int i = 0; i < n; ++i) {
            // Recurses with the table of the target's rule, not the source's, so trimmed inner
            // tables take effect at every depth. Repeated tags keep their order through the index
            // i.
            if (r.type == kind::group)
                saida.add(r.tag) = ProjetaGrupo(*origem.find(r.tag, i), *r.group);
            else if (r.type == kind::decimal)
                saida.set_text(r.tag, ajusta_casas(origem.text(r.tag, i), r.places), i);
            else
                saida.set_text(r.tag, origem.text(r.tag, i), i);
        }
    }
    return saida;
}

std::string TextoDecimal4(double valor, int casas)
{
    // raw counts ten-thousandths, so 0.125 is 1250. The result always shows four places; casas
    // only sets how many of them may be non-zero.
    std::int64_t raw = Currency::from_double(valor).raw();
    if (casas < 4) {
        std::int64_t passo = 1;
        for (int i = casas; i < 4; ++i)
            passo *= 10;
        std::int64_t q = raw / passo;
        const std::int64_t r = raw % passo, ar = r < 0 ? -r : r;
        // Doubling the remainder tests for the half without a division, and ties go to the even
        // digit as in ajusta_casas. With casas 2, 0.125 gives q 12 and r 50 and becomes "0.1200",
        // while 0.375 gives q 37 and becomes "0.3800".
        if (ar * 2 > passo || (ar * 2 == passo && q % 2 != 0))
            q += raw < 0 ? -1 : 1;
        raw = q * passo;
    }
    std::string d = std::to_string(raw < 0 ? -raw : raw);
    // Five digits guarantee one before the point: raw 5 becomes "00005" and then "0.0005".
    if (d.size() < 5)
        d.insert(0, 5 - d.size(), '0');
    d.insert(d.size() - 4, ".");
    return (raw < 0 ? "-" : "") + d;
}

std::string TextoQRCodeCTe(std::string_view base, std::string_view chave, std::string_view tpAmb)
{
    // The parts are joined as given, without escaping, so base must not already carry a query
    // string.
    return std::string(base) + "?chCTe=" + std::string(chave) + "&tpAmb=" + std::string(tpAmb);
}

// Signs the bytes of the key with SHA-1 and the certificate's private key, and returns the
// signature in base64. Any failure in OpenSSL becomes a certificate_error.
std::string AssinaturaQRCodeCTe(std::string_view chave, const fiscal::certificate& emitente)
{
    // The smart pointer frees the context on every way out, including the throws below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t tamanho = 0;
    const auto* dados = reinterpret_cast<const unsigned char*>(chave.data());
    // The first EVP_DigestSign call has no output buffer and only reports the largest size the
    // signature can take.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, emitente.private_key()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tamanho, dados, chave.size()) != 1)
        throw fiscal::certificate_error("Não foi possível assinar a chave do QR Code");
    std::string assinatura(tamanho, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho, dados,
                       chave.size()) != 1)
        throw fiscal::certificate_error("Não foi possível assinar a chave do QR Code");
    // The second call sets tamanho to the bytes really written, which may be fewer than the size
    // reported before; without the cut, leftover zero bytes would be encoded too.
    assinatura.resize(tamanho);
    return runtime::base64_encode(assinatura);
}

TConhecimento::TConhecimento() : CTe(TabelaModeloCTe())
{
    // Creates infCte at once so that infCte() can dereference its lookup without a check.
    // LoadFromString keeps the same rule by refusing a document that lacks the group.
    CTe.child("infCte");
}

const group& TConhecimento::infCte() const
{
    return *CTe.find("infCte");
}

int TConhecimento::Modelo() const
{
    const group* i = infCte().find("ide");
    return i ? static_cast<int>(i->number("mod")) : 0;
}

std::string TConhecimento::Chave() const
{
    // Skips the three characters in front of the key in Id, so "CTe3525" gives "3525". An Id of
    // three characters or fewer, or none, gives an empty string.
    const std::string id = infCte().attribute("Id");
    return id.size() > 3 ? id.substr(3) : std::string();
}

std::string TConhecimento::XML() const
{
    // Works on a projected copy, so the rounding and the removal below leave the model group as it
    // was. The model must be 57 or 67, otherwise TabelaLayoutCTe throws. Only the document is
    // written, not its protocol.
    group documento = ProjetaGrupo(CTe, TabelaLayoutCTe(Modelo()));
    // The layout knows only the "1" of the global indicator; "0" is written as its absence.
    group& ide = documento.child("infCte").child("ide");
    // Looks the tag up in the layout's table first, because layout 67 does not have it and nothing
    // should be touched there.
    for (const auto& r : ide.table().tags)
        if (r.tag == "indGlobalizado" && ide.text(r.tag) != "1")
            ide.remove(r.tag);
    return fiscal::xml::write(documento);
}

TConhecimento& TConhecimentos::Add()
{
    // Items are held by pointer, so the references returned here and by LoadFromString stay valid
    // when the vector grows.
    m_itens.push_back(std::make_unique<TConhecimento>());
    return *m_itens.back();
}

TConhecimento& TConhecimentos::LoadFromString(const std::string& xml)
{
    const tabelas::raiz_leitura* r = nullptr;
    // The reader passes the root's name to this callback, which picks the table and also leaves
    // the chosen entry in r, used after the read to find the document inside its wrapper.
    const group lido = fiscal::xml::read(xml, [&](const std::string& raiz) -> const group_table& {
        for (const auto& t : tab().raizes_leitura)
            if (t.tabela->tag == raiz)
                r = &t;
        if (!r)
            throw fiscal::xml::xml_error("O XML não é um CT-e: a raiz é " + raiz);
        return *r->tabela;
    });
    // For cteProc the document is the CTe child; for a bare CTe root it is the whole group read.
    const group* documento = r->documento ? lido.find(r->documento) : &lido;
    if (!documento || !documento->find("infCte"))
        throw fiscal::xml::xml_error("O XML não tem o grupo infCte");
    // The item joins the list only at the end, so input that fails any step leaves the list
    // unchanged.
    auto doc = std::make_unique<TConhecimento>();
    doc->CTe = *documento;
    const group* prot = r->documento ? lido.find("protCTe") : nullptr;
    // True as soon as protCTe is present, even if it has no infProt; in that case the fields of
    // Protocolo keep their initial values.
    doc->ComProtocolo = prot != nullptr;
    if (const group* inf = prot ? prot->find("infProt") : nullptr) {
        fiscal::protocol_record& p = doc->Protocolo;
        p.digVal = inf->text("digVal");
        p.chave = inf->text("chCTe");
        p.cStat = static_cast<int>(inf->number("cStat"));
        p.xMotivo = inf->text("xMotivo");
        p.nProt = inf->text("nProt");
        p.dhRecbto = inf->text("dhRecbto");
        // The receipt time is kept both as the text received and as a parsed value.
        p.DataRecbto = fiscal::layout_date_time(p.dhRecbto);
    }
    // The input is stored exactly as received, wrapper included, whereas XML() rebuilds the
    // document from the model and may differ from it.
    doc->XMLOriginal = xml;
    m_itens.push_back(std::move(doc));
    return *m_itens.back();
}

TConhecimento& TConhecimentos::LoadFromFile(const std::string& arquivo)
{
    // The size limit is applied while reading, before any parsing. An exception here or in
    // LoadFromString reaches the caller with no item added.
    return LoadFromString(runtime::read_regular_file(arquivo, runtime::xml::max_document_size));
}

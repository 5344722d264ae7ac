// The service value and the taxes of the document being loaded.
#include "transport/cte/uCTe_carga.h"

using cte_carga::carga;
using fiscal::xml::group;

// Fills the service values (vPrest) and the taxes (imp) of the freight bill, reading columns
// through one carga object and writing them into groups under infCte. The flag c.antigo splits the
// work: an old load takes its components from columns of the bill itself, while a new one walks
// QryComponente and also gets the total tax, the tax office note and the federal taxes. In
// between, the last two characters of cod_cst choose which ICMS group is written, and the same
// code later chooses the columns of ICMSUFFim.
void TCTeLib::CarregaValores(TConhecimento& cte)
{
    carga c{*this, cte, CarregandoOld};
    group& inf = cte.infCte();
    group& vPrest = inf.child("vPrest");
    c.valor(vPrest, "vTPrest", "val_servico");
    c.valor(vPrest, "vRec", "val_receber");
    const auto componente = [&](const std::string& nome, double v) {
        group& comp = vPrest.add("Comp");
        comp.set_text("xNome", nome);
        carga::valor(comp, "vComp", v);
    };
    if (c.antigo) {
        componente("FRETE VALOR", c.f("val_frete").AsFloat());
        // The comparison is made in Currency, not in double, so the component appears only when
        // the amount is above zero as money.
        if (const double ressarcir = c.f("val_icms_ressarcir").AsFloat();
            Currency::from_double(ressarcir) > Currency())
            componente("ICMS RESSARCIR", ressarcir);
    } else {
        for (QryComponente->First(); !QryComponente->Eof(); QryComponente->Next())
            componente(QryComponente->FieldByName("des_componente").AsString(),
                       QryComponente->FieldByName("val_componente").AsFloat());
        // The loop leaves the query at Eof, so the cursor goes back to the first component for
        // whoever reads it next.
        QryComponente->First();
    }

    group& imp = inf.child("imp");
    group& icms = imp.child("ICMS");
    std::string cst = c.s("cod_cst");
    // Only the last two characters count: "090" becomes "90", while "SN" and "00" stay as they
    // are.
    if (cst.size() > 2)
        cst = cst.substr(cst.size() - 2);
    using campos = std::initializer_list<std::pair<const char*, const char*>>;
    const auto grupo = [&](const char* tag, const std::string& codigo, campos lista) {
        group& g = icms.child(tag);
        g.set_text("CST", codigo);
        for (const auto& [campo, coluna] : lista)
            c.valor(g, campo, coluna);
    };
    const campos tributado = {{"pRedBC", "per_reducao_bc"}, {"vBC", "val_base_icms"}, {"pICMS", "per_icms"},
                              {"vICMS", "val_icms"}};
    if (cst == "00") {
        grupo("ICMS00", cst, {{"vBC", "val_base_icms"}, {"pICMS", "per_icms"}, {"vICMS", "val_icms"}});
    } else if (cst == "20") {
        grupo("ICMS20", cst, tributado);
        // Only new loads insist on a reduction above zero; an old document is loaded with whatever
        // was stored.
        if (!c.antigo && Currency::from_double(c.f("per_reducao_bc").AsFloat()) <= Currency())
            throw std::runtime_error("% Reducao BC ICMS nao informado");
    } else if (cst == "40" || cst == "41" || cst == "51") {
        // The three codes share one group that carries just the CST, with no amounts.
        grupo("ICMS45", cst, {});
    } else if (cst == "60") {
        grupo("ICMS60", cst, {{"vBCSTRet", "val_base_icms_st"}, {"vICMSSTRet", "val_icms_st"},
                              {"pICMSSTRet", "per_icms_st"}, {"vCred", "val_credito_icms"}});
    } else if (cst == "90" && c.s("sgl_uf_emi") != c.s("sgl_uf_ini")) {
        // This branch must come before the plain "90" one, which would otherwise also take the
        // bills whose issuing and starting states differ.
        grupo("ICMSOutraUF", cst, {{"pRedBCOutraUF", "per_reducao_bc"}, {"vBCOutraUF", "val_base_icms"},
                                   {"pICMSOutraUF", "per_icms"}, {"vICMSOutraUF", "val_icms"}});
    } else if (cst == "90") {
        grupo("ICMS90", cst, tributado);
        c.valor(icms.child("ICMS90"), "vCred", "val_credito_icms");
    } else if (cst == "SN") {
        group& g = icms.child("ICMSSN");
        // The group gets "90", but cst itself stays "SN" for the test further down.
        g.set_text("CST", "90");
        g.set_text("indSN", "1");
    }

    if (!c.antigo) {
        carga::valor(imp, "vTotTrib", c.f2("val_tributos").AsFloat());
        imp.set_text("infAdFisco", c.f2("des_obs_fisco").AsString());
    }

    if (c.s("ind_contrib_icms_tom") == "N" &&
        Currency::from_double(c.f("per_icms_uf_fim").AsFloat()) > Currency()) {
        // With CST 60 the base and the interstate rate come from the "_st" columns, the same ones
        // ICMS60 reads.
        const bool st = cst == "60";
        group& g = imp.child("ICMSUFFim");
        c.valor(g, "vBCUFFim", st ? "val_base_icms_st" : "val_base_icms");
        c.valor(g, "pFCPUFFim", "per_icms_fcp");
        c.valor(g, "pICMSUFFim", "per_icms_uf_fim");
        c.valor(g, "pICMSInter", st ? "per_icms_st" : "per_icms");
        c.valor(g, "pICMSInterPart", "per_icms_partilha");
        c.valor(g, "vFCPUFFim", "val_icms_fcp");
        c.valor(g, "vICMSUFFim", "val_icms_uf_fim");
        c.valor(g, "vICMSUFIni", "val_icms_uf_ini");
    }

    if (c.antigo)
        return;
    group& fed = imp.child("infTribFed");
    for (const auto& [tag, coluna] : {std::pair{"vPIS", "val_pis"}, {"vCOFINS", "val_cofins"}, {"vIR", "val_ir"},
                                      {"vINSS", "val_inss"}, {"vCSLL", "val_csll"}})
        carga::valor(fed, tag, c.f2(coluna).AsFloat());
}

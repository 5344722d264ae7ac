// The service value and the taxes of the document being loaded.
#include "transport/cte/uCTe_carga.h"

using cte_carga::carga;
using fiscal::xml::group;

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
        if (const double ressarcir = c.f("val_icms_ressarcir").AsFloat();
            Currency::from_double(ressarcir) > Currency())
            componente("ICMS RESSARCIR", ressarcir);
    } else {
        for (QryComponente->First(); !QryComponente->Eof(); QryComponente->Next())
            componente(QryComponente->FieldByName("des_componente").AsString(),
                       QryComponente->FieldByName("val_componente").AsFloat());
        QryComponente->First();
    }

    group& imp = inf.child("imp");
    group& icms = imp.child("ICMS");
    std::string cst = c.s("cod_cst");
    if (cst.size() > 2)
        cst = cst.substr(cst.size() - 2);
    if (cst == "00") {
        group& g = icms.child("ICMS00");
        g.set_text("CST", "00");
        c.valor(g, "vBC", "val_base_icms");
        c.valor(g, "pICMS", "per_icms");
        c.valor(g, "vICMS", "val_icms");
    } else if (cst == "20") {
        group& g = icms.child("ICMS20");
        g.set_text("CST", "20");
        c.valor(g, "pRedBC", "per_reducao_bc");
        c.valor(g, "vBC", "val_base_icms");
        c.valor(g, "pICMS", "per_icms");
        c.valor(g, "vICMS", "val_icms");
        if (!c.antigo && Currency::from_double(c.f("per_reducao_bc").AsFloat()) <= Currency())
            throw std::runtime_error("% Reducao BC ICMS nao informado");
    } else if (cst == "40" || cst == "41" || cst == "51") {
        icms.child("ICMS45").set_text("CST", cst);
    } else if (cst == "60") {
        group& g = icms.child("ICMS60");
        g.set_text("CST", "60");
        c.valor(g, "vBCSTRet", "val_base_icms_st");
        c.valor(g, "vICMSSTRet", "val_icms_st");
        c.valor(g, "pICMSSTRet", "per_icms_st");
        c.valor(g, "vCred", "val_credito_icms");
    } else if (cst == "90" && c.s("sgl_uf_emi") != c.s("sgl_uf_ini")) {
        group& g = icms.child("ICMSOutraUF");
        g.set_text("CST", "90");
        c.valor(g, "pRedBCOutraUF", "per_reducao_bc");
        c.valor(g, "vBCOutraUF", "val_base_icms");
        c.valor(g, "pICMSOutraUF", "per_icms");
        c.valor(g, "vICMSOutraUF", "val_icms");
    } else if (cst == "90") {
        group& g = icms.child("ICMS90");
        g.set_text("CST", "90");
        c.valor(g, "pRedBC", "per_reducao_bc");
        c.valor(g, "vBC", "val_base_icms");
        c.valor(g, "pICMS", "per_icms");
        c.valor(g, "vICMS", "val_icms");
        c.valor(g, "vCred", "val_credito_icms");
    } else if (cst == "SN") {
        group& g = icms.child("ICMSSN");
        g.set_text("CST", "90");
        g.set_text("indSN", "1");
    }

    if (!c.antigo) {
        carga::valor(imp, "vTotTrib", c.f2("val_tributos").AsFloat());
        imp.set_text("infAdFisco", c.f2("des_obs_fisco").AsString());
    }

    if (c.s("ind_contrib_icms_tom") == "N" &&
        Currency::from_double(c.f("per_icms_uf_fim").AsFloat()) > Currency()) {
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

// The document body by CT-e type: cargo, documents, modal, substitution and the other types.
#include "transport/cte/uCTe_carga.h"

using cte_carga::carga;
using fiscal::xml::group;

std::string UnidadeMedidaCTe(std::string_view sigla)
{
    if (ExisteNaLista(sigla, {"MT", "M3"}))
        return "00";
    if (ExisteNaLista(sigla, {"KG"}))
        return "01";
    if (ExisteNaLista(sigla, {"TO", "TON"}))
        return "02";
    if (ExisteNaLista(sigla, {"UN", "VOL"}))
        return "03";
    if (ExisteNaLista(sigla, {"LT", "LI"}))
        return "04";
    return "01";
}

namespace {

// Adds the groups of the document body to the readers of carga. carrega is the entry point and
// calls the other steps. The struct has no fields of its own, so whatever a step needs from an
// earlier one it reads back from the document.
struct corpo : carga {
    const runtime::db::field& q(TFDQuery& qry, const char* nome) const { return qry.FieldByName(nome); }
    // A null date leaves the tag out, while a zero date that is not null is still written; steps
    // that must drop both ask sem_data first.
    static void data(group& g, const char* tag, const runtime::db::field& f)
    {
        if (!f.IsNull())
            g.set_date(tag, f.AsDateTime());
    }
    static bool sem_data(const runtime::db::field& f) { return f.IsNull() || f.AsDateTime() <= 0; }

    void carga_e_quantidades(group& norm) const
    {
        group& ic = norm.child("infCarga");
        valor(ic, "vCarga", "val_total_carga");
        ic.set_text("proPred", s("des_produto"));
        ic.set_text("xOutCat", s("des_carac_carga"));
        TFDQuery& itens = *lib.QryCarga;
        // The unit the freight is priced by decides further down whether gross or net weight is
        // declared.
        const std::string preco = UpperCase(s("ind_unidade_preco"));
        for (itens.First(); !itens.Eof(); itens.Next()) {
            group& infQ = ic.add("infQ");
            const std::string unidade = UnidadeMedidaCTe(q(itens, "sgl_unidade").AsString());
            infQ.set_text("cUnid", unidade);
            infQ.set_text("tpMed", q(itens, "des_unidade").AsString());
            double quantidade = q(itens, "qtd_item").AsFloat();
            // Weight units take their quantity from the weight columns and not from qtd_item. An
            // item in KG with 520 gross and 500 net declares 520 when the price unit is PBNF or
            // PBOC, and 500 otherwise. An unknown unit maps to "01", so it is declared by weight
            // as well.
            if (unidade == "01" || unidade == "02")
                quantidade = q(itens, preco == "PBNF" || preco == "PBOC" ? "qtd_peso_bruto" : "qtd_peso_liquido")
                                 .AsFloat();
            infQ.set_text("qCarga", TextoDecimal4(quantidade, 2));
        }
        itens.First();
        // An empty cargo query adds no infQ, and model 57 is refused without one. Other models and
        // the older layout may go on.
        if (!antigo && lib.QryCTe->FieldByName("num_modelo_doc").AsString() == "57" && ic.count("infQ") == 0)
            throw std::runtime_error("Nenhum volume informado");
    }

    void regras_documentos(const std::string& tpServ) const
    {
        const bool notas = !lib.QryNF->IsEmpty() || !lib.QryNFe->IsEmpty();
        // Types 3 and 4 carry goods between other carriers, so they name a shipper and a receiver
        // and must not list invoices. Every other type needs at least one invoice, on paper or
        // electronic.
        if (tpServ == "3" || tpServ == "4") {
            if (f("cod_expeditor").AsInteger() < 1)
                falha(": É necessário informar o expedidor neste tipo de serviço");
            if (f("cod_recebedor").AsInteger() < 1)
                falha(": É necessário informar o recebedor neste tipo de serviço");
            if (notas)
                falha(": Os documentos de transporte (NF ou NF-e) não devem ser informados neste tipo de serviço");
        } else if (!notas) {
            falha(": Os documentos de transporte (NF ou NF-e) não foram informados");
        }
    }

    void notas_papel(group& doc) const
    {
        TFDQuery& nf = *lib.QryNF;
        // The older layout drops dPrev for a null or a zero date; the other leaves the decision to
        // data, which drops only a null one. notas_eletronicas uses the same rule.
        const bool com_previsao = !antigo || !sem_data(f("dta_entrega_prev"));
        for (nf.First(); !nf.Eof(); nf.Next()) {
            group& n = doc.add("infNF");
            n.set_text("nRoma", q(nf, "num_romaneio").AsString());
            n.set_text("nPed", q(nf, "num_pedido").AsString());
            // The model code has two digits in the document, so "1" becomes "01".
            n.set_text("mod", CompletaEsquerda(q(nf, "cod_modelo_convenio").AsString(), "0", 2));
            n.set_text("serie", q(nf, "num_serie").AsString());
            n.set_text("nDoc", q(nf, "num_nota").AsString());
            data(n, "dEmi", q(nf, "dta_emissao"));
            for (const auto& [tag, coluna] :
                 {std::pair{"vBC", "val_base_icms"}, {"vICMS", "val_icms"}, {"vBCST", "val_base_icms_st"},
                  {"vST", "val_icms_st"}, {"vProd", "val_total_produto"}, {"vNF", "val_total_nota"}})
                valor(n, tag, q(nf, coluna).AsFloat());
            n.set_number("nCFOP", q(nf, "num_cfop").AsInteger());
            valor(n, "nPeso", q(nf, "qtd_peso_liquido").AsFloat());
            n.set_text("PIN", q(nf, "num_pin").AsString());
            if (com_previsao)
                data(n, "dPrev", f("dta_entrega_prev"));
        }
        nf.First();
    }

    void notas_eletronicas(group& doc) const
    {
        TFDQuery& nfe = *lib.QryNFe;
        const bool com_previsao = !antigo || !sem_data(f("dta_entrega_prev"));
        for (nfe.First(); !nfe.Eof(); nfe.Next()) {
            // Paper and electronic invoices exclude each other. The test sits inside the loop, so
            // paper invoices alone, with no electronic rows, pass.
            if (!antigo && doc.count("infNF") > 0)
                throw std::runtime_error("Somente um grupo de documentos fiscais pode ser informado");
            group& n = doc.add("infNFe");
            const std::string chave = q(nfe, "num_chave").AsString();
            const std::string pin = q(nfe, "num_pin").AsString();
            n.set_text("chave", chave);
            n.set_text("PIN", pin);
            if (com_previsao)
                data(n, "dPrev", f("dta_entrega_prev"));
            // The key and PIN checks below belong to the current layout; the older one takes both
            // as stored.
            if (antigo)
                continue;
            if (!ValidaChaveAcesso(chave))
                throw std::runtime_error("Chave da NF-e referenciada invalida");
            // The PIN is optional, so its length is checked only when there is one.
            if (!pin.empty() && (pin.size() < 2 || pin.size() > 9))
                throw std::runtime_error("O PIN da NF-e deve possuir entre 2 e 9 caracteres");
        }
        nfe.First();
    }

    void outros_documentos(group& doc) const
    {
        TFDQuery& o = *lib.QryDocOutros;
        for (o.First(); !o.Eof(); o.Next()) {
            // As with the invoices, one kind of document rules out the others, and a bill without
            // rows in this query never reaches the test.
            if (doc.count("infNF") > 0 || doc.count("infNFe") > 0)
                throw std::runtime_error("Somente um grupo de documentos fiscais pode ser informado");
            group& d = doc.add("infOutros");
            d.set_text("tpDoc", q(o, "ind_tipo").AsString());
            d.set_text("descOutros", q(o, "des_documento").AsString());
            d.set_text("nDoc", q(o, "num_documento").AsString());
            data(d, "dEmi", q(o, "dta_emissao"));
            valor(d, "vDocFisc", q(o, "val_documento").AsFloat());
            data(d, "dPrev", q(o, "dta_entrega_prev"));
        }
        o.First();
    }

    void documentos_anteriores(group& norm, const std::string& tpServ) const
    {
        TFDQuery& da = *lib.QryDocAnt;
        // These service types continue a carriage begun by another carrier, so they cannot go
        // without its documents. For the other types the query may be empty.
        if ((tpServ == "1" || tpServ == "2" || tpServ == "3") && da.IsEmpty())
            falha(": Documentos anteriores não informados");
        group* emitente = nullptr;
        std::string atual;
        int papel = -1, eletronico = -1;
        for (da.First(); !da.Eof(); da.Next()) {
            const std::string doc = q(da, "num_cnpj_cpf").AsString();
            // Rows next to each other with the same tax number share one issuer group. Rows of
            // issuers A, A, B give two groups, but A, B, A would give three, so the query has to
            // deliver each issuer's rows together.
            if (!emitente || doc != atual) {
                emitente = &norm.child("docAnt").add("emiDocAnt");
                atual = doc;
                documento(*emitente, doc);
                emitente->set_text("IE", q(da, "num_ie_rg").AsString());
                emitente->set_text("UF", q(da, "sgl_estado").AsString());
                emitente->set_text("xNome", q(da, "nom_emitente").AsString());
                // A new issuer starts without document groups, so the positions remembered for the
                // previous one must not carry over.
                papel = eletronico = -1;
            }
            // Each issuer has at most one idDocAnt for paper and one for electronic documents,
            // made when first needed. The count taken before the add is the position of the new
            // group: if a paper document comes first it gets 0, the first electronic one gets 1,
            // and a later paper document goes back to 0.
            const auto grupo = [&](int& indice) -> group& {
                if (indice < 0) {
                    indice = emitente->count("idDocAnt");
                    emitente->add("idDocAnt");
                }
                return *emitente->find("idDocAnt", indice);
            };
            // Type "DE" marks an electronic document, known by its key alone. Any other type is
            // paper and is described by series, number and date.
            if (q(da, "ind_tipo").AsString() != "DE") {
                group& p = grupo(papel).add("idDocAntPap");
                p.set_text("tpDoc", q(da, "ind_tipo").AsString());
                p.set_text("serie", q(da, "num_serie").AsString());
                p.set_text("subser", q(da, "num_subserie").AsString());
                p.set_text("nDoc", q(da, "num_documento").AsString());
                data(p, "dEmi", q(da, "dta_emissao"));
            } else {
                group& e = grupo(eletronico);
                const std::string chave = q(da, "num_chave").AsString();
                // The layouts name the key differently, "chave" in the older and "chCTe" in the
                // current one, and only the current one checks the key.
                if (antigo) {
                    e.add("idDocAntEle").set_text("chave", chave);
                    continue;
                }
                if (!ValidaChaveAcesso(chave))
                    throw std::runtime_error("Chave do CT-e referenciado invalida");
                e.add("idDocAntEle").set_text("chCTe", chave);
            }
        }
        da.First();
    }

    void seguros(group& norm) const
    {
        TFDQuery& sg = *lib.QrySeguro;
        for (sg.First(); !sg.Eof(); sg.Next()) {
            group& g = norm.add("seg");
            g.set_text("respSeg", q(sg, "ind_responsavel").AsString());
            // The insurer's name is cut to 30 characters rather than refused.
            g.set_text("xSeg", Copy(q(sg, "nom_seguradora").AsString(), 1, 30));
            const std::string apolice = q(sg, "num_apolice").AsString(), averbacao = q(sg, "num_averbacao").AsString();
            g.set_text("nApol", apolice);
            g.set_text("nAver", averbacao);
            valor(g, "vCarga", q(sg, "val_averbacao").AsFloat());
            // The length rules differ by layout, and an empty number passes in both. A
            // 25-character endorsement is refused by the older layout, which wants exactly 20, and
            // accepted by the current one, which allows up to 40.
            if (antigo) {
                if (!averbacao.empty() && averbacao.size() != 20)
                    falha(": O número da averbação deve possuir 20 dígitos");
                continue;
            }
            if (!apolice.empty() && apolice.size() > 20)
                throw std::runtime_error("O numero da apolice deve possuir entre 1 e 20 digitos");
            if (!averbacao.empty() && averbacao.size() > 40)
                throw std::runtime_error("O numero da averbacao deve possuir entre 1 40 caracteres");
        }
        sg.First();
    }

    void rodoviario(group& modal, int mod) const
    {
        group& rodo = modal.child("rodo");
        rodo.set_text("RNTRC", s("num_rntrc_emi"));
        data(rodo, "dPrev", f("dta_entrega_prev"));
        rodo.set_text("lota", s("ind_lotacao") == "S" ? "1" : "0");
        rodo.set_text("CIOT", s("num_ciot"));
        // The current layout requires a delivery date for road transport, and a zero date counts
        // as missing.
        if (!antigo && sem_data(f("dta_entrega_prev")))
            throw std::runtime_error("Data de entrega prevista nao informada");
        TFDQuery& vp = *lib.QryValePed;
        for (vp.First(); !vp.Eof(); vp.Next()) {
            group& v = rodo.add("valePed");
            const std::string forn = q(vp, "num_cnpj_cpf_for").AsString(), pg = q(vp, "num_cnpj_cpf_sac").AsString();
            v.set_text("CNPJForn", forn);
            v.set_text("nCompra", q(vp, "num_comprovante").AsString());
            v.set_text("CNPJPg", pg);
            valor(v, "vValePed", q(vp, "val_vale").AsFloat());
            if (antigo)
                continue;
            // The length is taken from the stored text, so the column has to hold bare digits:
            // "12.345.678/0001-95" has 18 characters and is refused. The supplier is required,
            // while the payer may be empty.
            if (forn.size() != 14)
                throw std::runtime_error("O CNPJ do fornecedor do vale pedagio deve possuir 14 digitos");
            if (!pg.empty() && pg.size() != 14)
                throw std::runtime_error("O CNPJ do pagador do vale pedagio deve possuir 14 digitos");
        }
        vp.First();
        // In the older layout the vehicles, seals and drivers belong to the rodo group itself, and
        // rodoOS does not exist.
        if (antigo) {
            veiculos_antigos(rodo);
            return;
        }
        // Only model 67 has the rodoOS group; for the other models the road data ends here.
        if (mod != 67)
            return;
        group& os = modal.child("rodoOS");
        os.set_text("TAF", s("num_taf_emi"));
        os.set_text("NroRegEstadual", s("num_nre_emi"));
        // Both state registrations are compared by exact length, so an empty one is refused too.
        if (os.text("TAF").size() != 12)
            throw std::runtime_error("O TAF ( Termo de Autorizacao de Fretamento ) do emitente deve possuir 12 digitos");
        if (os.text("NroRegEstadual").size() != 25)
            throw std::runtime_error("O NRE ( Numero do Registro Estadual ) do emitente deve possuir 25 digitos");
        // The vehicle is optional in rodoOS.
        if (f("cod_veiculo").AsInteger() < 1)
            return;
        group& veic = os.child("veic");
        // Plates go out without the hyphen: "ABC-1234" becomes "ABC1234".
        veic.set_text("placa", StringReplace(s("num_placa_veic"), "-", "", rfReplaceAll));
        veic.set_text("RENAVAM", s("num_ren_veic"));
        // "P" marks the issuer's own vehicle. Any other value needs the owner's data, with the
        // same two registration lengths that are asked of the issuer.
        if (s("ind_prop_veic") != "P") {
            group& p = veic.child("prop");
            documento(p, s("num_cpf_cnpj_prop_veic"));
            p.set_text("TAF", s("num_taf_prop_veic"));
            p.set_text("NroRegEstadual", s("num_nre_prop_veic"));
            p.set_text("xNome", s("nom_prop_veic"));
            p.set_text("IE", s("num_ie_rg_prop_veic"));
            p.set_text("UF", s("sgl_uf_prop_veic"));
            p.set_text("tpProp", s("ind_prop_veic") == "A" ? "0" : "1");
            if (p.text("TAF").size() != 12)
                throw std::runtime_error(
                    "O TAF ( Termo de Autorizacao de Fretamento ) do proprietario do veiculo deve possuir 12 digitos");
            if (p.text("NroRegEstadual").size() != 25)
                throw std::runtime_error(
                    "O NRE ( Numero do Registro Estadual ) do proprietario do veiculo deve possuir 25 digitos");
        }
        veic.set_text("UF", s("sgl_uf_lic_veic"));
    }

    // The older road group: one entry per vehicle slot in use, the seals and the drivers.
    void veiculos_antigos(group& rodo) const
    {
        // The code column and the suffix of a slot are named differently, so they are paired here:
        // cod_reboque_1 goes with qtd_tara_re1, num_placa_re1 and the rest.
        static const std::pair<const char*, const char*> vagas[] = {
            {"cod_veiculo", "veic"}, {"cod_reboque_1", "re1"}, {"cod_reboque_2", "re2"}, {"cod_reboque_3", "re3"}};
        for (const auto& [codigo, sufixo] : vagas) {
            if (f(codigo).AsInteger() <= 0)
                continue;
            const std::string sx = sufixo;
            const auto c = [&](const std::string& base) { return s((base + sx).c_str()); };
            group& v = rodo.add("veic");
            v.set_text("cInt", s(codigo));
            v.set_text("RENAVAM", c("num_ren_"));
            v.set_text("placa", c("num_placa_"));
            // The cast drops the fraction instead of rounding, so a tare of 7500.9 goes out as
            // 7500; the two capacities below work the same way.
            v.set_number("tara", static_cast<long long>(f(("qtd_tara_" + sx).c_str()).AsFloat()));
            v.set_number("capKG", static_cast<long long>(f(("qtd_cap_kg_" + sx).c_str()).AsFloat()));
            v.set_number("capM3", static_cast<long long>(f(("qtd_cap_m3_" + sx).c_str()).AsFloat()));
            const std::string prop = c("ind_prop_");
            // The vehicle knows only own ("P") or third party ("T"); the finer type of the owner
            // goes into the prop group.
            v.set_text("tpProp", prop == "P" ? "P" : "T");
            v.set_text("tpVeic", c("ind_"));
            v.set_text("tpRod", c("ind_rodado_"));
            v.set_text("tpCar", c("ind_carroceria_"));
            v.set_text("UF", c("sgl_uf_lic_"));
            if (prop != "P") {
                group& p = v.child("prop");
                documento(p, c("num_cpf_cnpj_prop_"));
                p.set_text("RNTRC", c("num_rntrc_prop_"));
                p.set_text("xNome", c("nom_prop_"));
                p.set_text("IE", c("num_ie_rg_prop_"));
                p.set_text("UF", c("sgl_uf_prop_"));
                // Only the first letter decides: "A" gives "0", "T" gives "1", and anything else,
                // an empty type included, gives "2".
                const char primeiro = prop.empty() ? '\0' : prop[0];
                p.set_text("tpProp", primeiro == 'A' ? "0" : primeiro == 'T' ? "1" : "2");
            }
        }
        // The seals are stored in one column, parted by semicolons, and each becomes its own
        // entry.
        for (const std::string& lacre : DivideTexto(s("des_lacres"), ';'))
            rodo.add("lacRodo").set_text("nLacre", lacre);
        TFDQuery& eq = *lib.QryEquipe;
        for (eq.First(); !eq.Eof(); eq.Next()) {
            // The crew query also holds people who do not drive; only those of type "MO" are
            // listed as drivers.
            if (q(eq, "ind_tipo").AsString() != "MO")
                continue;
            group& m = rodo.add("moto");
            m.set_text("xNome", q(eq, "nom_pessoa").AsString());
            m.set_text("CPF", q(eq, "num_cnpj_cpf").AsString());
        }
        eq.First();
    }

    void aquaviario(group& modal) const
    {
        group& a = modal.child("aquav");
        valor(a, "vPrest", "val_servico");
        valor(a, "vAFRMM", "val_afrmm");
        a.set_text("nBooking", s("num_reserva"));
        a.set_text("nCtrl", s("num_conhecimento"));
        a.set_text("xNavio", s("des_ident_veic"));
        if (!antigo && a.text("xNavio").empty())
            throw std::runtime_error("Navio nao Informado");
        // The three trailer slots of the bill serve as barges here. The last character of the
        // suffix completes the code column, so "re1" leads to cod_reboque_1, and a slot without a
        // code is skipped.
        for (const char* r : {"re1", "re2", "re3"}) {
            const std::string sx = r;
            if (f(("cod_reboque_" + sx.substr(2)).c_str()).AsInteger() <= 0)
                continue;
            // A barge without an identification is listed by its plate column instead.
            const std::string nome = s(("des_ident_" + sx).c_str());
            a.add("balsa").set_text("xBalsa", nome.empty() ? s(("num_placa_" + sx).c_str()) : nome);
        }
        a.set_text("nViag", s("num_conhecimento"));
        a.set_text("direc", s("ind_direcao"));
        a.set_text("prtEmb", s("des_porto_emb"));
        a.set_text("prtTrans", s("des_porto_tra"));
        a.set_text("prtDest", s("des_porto_des"));
        a.set_text("tpNav", s("ind_navegacao"));
        // For a ship, the plate column of the vehicle register holds the IRIN.
        a.set_text("irin", s("num_placa_veic"));
        // The IRIN and the direction are required only in the current layout, as the ship's name
        // is above.
        if (antigo)
            return;
        if (a.text("irin").empty())
            throw std::runtime_error("IRIN nao Informado");
        if (s("ind_direcao").empty())
            throw std::runtime_error("Direcao da navegacao nao informada");
    }

    void modal(group& norm, const std::string& codigo, int mod) const
    {
        // Only road ("01") and waterway ("03") have a group. In the current layout "04", "05" and
        // "06" stop the load; any remaining code, and every code but the first two in the older
        // layout, adds no infModal.
        if (codigo == "01" || codigo == "03") {
            group& m = norm.child("infModal");
            m.set_attribute("versaoModal", "4.00");
            if (codigo == "01")
                rodoviario(m, mod);
            else
                aquaviario(m);
        } else if (!antigo) {
            if (codigo == "04")
                throw std::runtime_error("Modal Ferroviario nao Implementado");
            if (codigo == "05")
                throw std::runtime_error("Modal Dutoviario nao Implementado");
            if (codigo == "06")
                throw std::runtime_error("Multimodal nao Implementado");
        }
    }

    void perigosos(group& norm) const
    {
        // This is a second pass over the cargo items already read for the quantities, this time
        // only for those marked as dangerous.
        TFDQuery& itens = *lib.QryCarga;
        for (itens.First(); !itens.Eof(); itens.Next()) {
            if (q(itens, "ind_perigoso").AsString() != "S")
                continue;
            group& p = norm.add("peri");
            p.set_text("nONU", q(itens, "num_onu").AsString());
            p.set_text("xNomeAE", q(itens, "nom_embarque").AsString());
            p.set_text("xClaRisco", q(itens, "des_classe_risco").AsString());
            p.set_text("grEmb", q(itens, "des_grupo_embalagem").AsString());
            p.set_text("qTotProd", FloatToStr(q(itens, "qtd_item").AsFloat()));
            if (!antigo)
                p.set_text("qTotEmb", FloatToStr(q(itens, "qtd_item_emb").AsFloat()));
            p.set_text("pontoFulgor", q(itens, "des_ponto_fulgor").AsString());
            // The older layout only wants the UN number filled in, while the current one wants
            // exactly four characters: "1203" passes and "UN1203" is refused.
            if (antigo) {
                if (Trim(p.text("nONU")).empty())
                    falha(": Nº ONU não informado em produto perigoso");
                if (Trim(p.text("qTotProd")).empty())
                    falha(": Quantidade total por produto não informado em produto perigoso");
            } else if (p.text("nONU").size() != 4) {
                throw std::runtime_error("O numero ONU deve possuir 4 digitos");
            }
        }
        itens.First();
    }

    void referencia_nf(group& ti) const
    {
        group& nf = ti.child("refNF");
        documento(nf, s("num_cpf_cnpj_doc_sub"));
        nf.set_text("mod", s("cod_modelo_doc_sub"));
        // An empty series becomes 0, whereas an empty subseries is left out. Text that is not a
        // number makes StrToInt raise in both cases.
        nf.set_number("serie", s("num_serie_doc_sub").empty() ? 0 : StrToInt(s("num_serie_doc_sub")));
        if (!s("num_subserie_doc_sub").empty())
            nf.set_number("subserie", StrToInt(s("num_subserie_doc_sub")));
        nf.set_text("nro", s("num_doc_sub"));
        valor(nf, "valor", "val_doc_sub");
        data(nf, "dEmi", f("dta_emi_doc_sub"));
    }

    void substituicao(group& norm) const
    {
        group& sub = norm.child("infCteSub");
        sub.set_text("chCte", s("num_chave_cte_sub"));
        // In the older layout at most one reference is written. A taker that is not an ICMS
        // contributor gives the annulment document; a contributor gives the first one filled in
        // among CT-e key, NF-e key and paper invoice. With none filled in, only the substituted
        // key goes out.
        if (antigo) {
            if (s("ind_contrib_icms_tom") != "S")
                sub.child("tomaNaoICMS").set_text("refCteAnu", s("num_chave_cte_sub_anul"));
            else if (!s("num_chave_tom_cte_sub").empty())
                sub.child("tomaICMS").set_text("refCte", s("num_chave_tom_cte_sub"));
            else if (!s("num_chave_tom_nfe_sub").empty())
                sub.child("tomaICMS").set_text("refNFe", s("num_chave_tom_nfe_sub"));
            else if (i("num_doc_sub") >= 1)
                referencia_nf(sub.child("tomaICMS"));
            return;
        }
        // A contributor's annulment key sits directly in infCteSub, while a non-contributor's goes
        // inside tomaNaoICMS.
        if (s("ind_contrib_icms_tom") != "S") {
            sub.child("tomaNaoICMS").set_text("refCteAnu", s("num_chave_cte_sub_anul"));
        } else {
            sub.set_text("refCteAnu", s("num_chave_cte_sub_anul"));
            group& ti = sub.child("tomaICMS");
            ti.set_text("refNFe", s("num_chave_tom_nfe_sub"));
            referencia_nf(ti);
            ti.set_text("refCte", s("num_chave_tom_cte_sub"));
        }
        // Only an exact "N" gives "0"; an empty column counts as a change of taker allowed.
        sub.set_text("indAlteraToma", s("ind_alterar_tomador") == "N" ? "0" : "1");
    }

    void servico(group& norm, const group& ide) const
    {
        group& sv = norm.child("infServico");
        const std::string desc = f2("des_servico_os").AsString();
        // A blank description falls back on the nature of the operation already written in ide, so
        // the check below fails only when both are blank.
        sv.set_text("xDescServ", Trim(desc).empty() ? ide.text("natOp") : desc);
        const double quantidade = f2("qtd_carga_os").AsFloat();
        sv.child("infQ").set_text("qCarga", TextoDecimal4(quantidade));
        if (Trim(sv.text("xDescServ")).empty())
            throw std::runtime_error("Descricao do servico nao informada");
        // Currency keeps four decimal places, as the text written above does, so a quantity such
        // as 0.00001 counts as zero and is refused.
        if (Currency::from_double(quantidade) <= Currency())
            throw std::runtime_error("Quantidade nao informada");
        TFDQuery& o = *lib.QryDocOutros;
        for (o.First(); !o.Eof(); o.Next()) {
            group& r = norm.add("infDocRef");
            r.set_text("nDoc", q(o, "num_documento").AsString());
            r.set_text("serie", q(o, "num_serie").AsString());
            r.set_text("subserie", q(o, "num_subserie").AsString());
            data(r, "dEmi", q(o, "dta_emissao"));
            valor(r, "vDoc", q(o, "val_documento").AsFloat());
        }
        o.First();
    }

    void carrega()
    {
        group& inf = cte.infCte();
        const group& ide = inf.child("ide");
        const std::string tpCTe = s("ind_tipo");
        // A complementary CT-e carries only the key of the document it completes, so none of the
        // cargo, document or modal steps run for it.
        if (tpCTe == "1") {
            group& comp = inf.add("infCteComp");
            comp.set_text(antigo ? "chave" : "chCTe", s("num_chave_cte_com"));
            if (Trim(s("num_chave_cte_com")).empty())
                falha(": Chave do CT-e complementado não informada");
            return;
        }
        // An annulment likewise ends with its reference and the date of the declaration.
        if (tpCTe == "2") {
            group& anu = inf.child("infCteAnu");
            anu.set_text("chCte", s("num_chave_cte_anu"));
            data(anu, "dEmi", f("dta_decla_cte_anu"));
            return;
        }
        // Normal ("0") and substitution ("3") share the full body below, and substitution adds its
        // own group near the end. An unlisted type leaves the document without a body.
        if (tpCTe != "0" && tpCTe != "3")
            return;
        group& norm = inf.child("infCTeNorm");
        // The service type, the model and the mode come from ide, so the identification must be
        // complete before this method runs.
        const std::string tpServ = ide.text("tpServ");
        const int mod = static_cast<int>(ide.number("mod"));
        carga_e_quantidades(norm);
        group& doc = norm.child("infDoc");
        regras_documentos(tpServ);
        // The order matters in the current layout: notas_eletronicas and outros_documentos detect
        // a forbidden mix by looking for groups that the earlier calls have added. The older
        // layout makes no such check and puts the electronic invoices first.
        if (antigo) {
            notas_eletronicas(doc);
            notas_papel(doc);
        } else {
            notas_papel(doc);
            notas_eletronicas(doc);
            outros_documentos(doc);
        }
        documentos_anteriores(norm, tpServ);
        seguros(norm);
        modal(norm, ide.text("modal"), mod);
        perigosos(norm);
        if (tpCTe == "3")
            substituicao(norm);
        if (antigo)
            return;
        norm.child("infGlobalizado").set_text("xObs", f2("des_global").AsString());
        // The service description and quantity are required for model 67 alone, so model 57 must
        // not reach that step.
        if (mod == 67)
            servico(norm, ide);
    }
};

}  // namespace

void TCTeLib::CarregaCorpo(TConhecimento& cte)
{
    // The inner braces fill the carga base, in the order library, document, layout flag; a field
    // added to carga has to keep that order or be added here too.
    corpo c{{*this, cte, CarregandoOld}};
    c.carrega();
}

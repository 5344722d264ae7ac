/*
 * Turns the current row of the freight bill queries into the identification, party, issuer and key
 * groups of a CT-e document. The queries must already be open on the bill. identificacao has to
 * run before tipo_servico and chave, because those two read the values back from the ide group and
 * not from the database. The antigo flag switches steps between two layouts, mostly by leaving out
 * groups and checks the older one does not have. A refused bill leaves by exception, so the steps
 * after the failing check do not run.
 */
#pragma once
// The loading of one freight bill over the opened queries: the column readers, the checks and
// the groups that the loading steps share.
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "base/TkBibl.h"
#include "base/uBiblPadrao3.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/access_key.h"
#include "transport/fiscal/services.h"

namespace cte_carga {

using fiscal::xml::group;

// The loading of one bill over the opened queries.
struct carga {
    // Both members are references: the struct is made for one bill and owns neither the library
    // nor the document, so it must not outlive them.
    TCTeLib& lib;
    TConhecimento& cte;
    bool antigo = false;  // the older layout generation's loading (CarregaOld)

    const runtime::db::field& f(const char* nome) const { return lib.QryCTe->FieldByName(nome); }
    std::string s(const char* nome) const { return f(nome).AsString(); }
    // Blank or non-numeric text gives 0, so callers can treat 0 as "not filled in".
    int i(const char* nome) const { return StrToIntDef(Trim(s(nome)), 0); }
    // Reads the second query of the bill. The steps that use it run only outside the older layout.
    const runtime::db::field& f2(const char* nome) const { return lib.QryCTe2->FieldByName(nome); }

    // Amounts, rates and quantities go to the model with four places.
    static void valor(group& g, const char* tag, double v) { g.set_text(tag, TextoDecimal4(v)); }
    void valor(group& g, const char* tag, const char* coluna) const { valor(g, tag, f(coluna).AsFloat()); }

    std::string seq() const { return s("seq_conhecimento"); }
    // The text passed in brings its own punctuation: for bill 120, falha(": Documentos anteriores
    // não informados") raises "Seq. 120: Documentos anteriores não informados".
    [[noreturn]] void falha(const std::string& resto) const { throw std::runtime_error("Seq. " + seq() + resto); }

    // codigo and nome are column names, not values, and are read only to build the message. The
    // suffix picks the address column, so "rem" checks des_logradouro_rem.
    void verifica_endereco(const char* papel, const char* codigo, const char* nome, const std::string& sufixo) const
    {
        if (!EnderecoValido(s(("des_logradouro_" + sufixo).c_str())))
            falha(std::string(": O endereço do ") + papel + " [" + s(codigo) + " - " + s(nome) +
                  "] não está no formato correto (Logradouro, N°)");
    }

    static void documento(group& g, const std::string& numero)
    {
        // The tag follows from the count of digits once punctuation is gone: 11 digits go out as
        // CPF, any other count as CNPJ, an empty number included.
        const std::string d = ApenasDigitos(numero);
        g.set_text(d.size() == 11 ? "CPF" : "CNPJ", d);
    }

    // The suffix completes every column name, so "des" reads nom_bairro_des, sgl_uf_des and so on.
    // pais is true for the parties and false for the issuer, whose address goes out without
    // country.
    void endereco(group& e, const std::string& sufixo, bool pais) const
    {
        const auto c = [&](const char* base) { return s((base + sufixo).c_str()); };
        std::string p1, p2, p3;
        // The street text comes back in three parts: the first two are joined again for xLgr and
        // the third is the house number.
        SeparaEndereco(c("des_logradouro_"), p1, p2, p3);
        e.set_text("xLgr", p1 + " " + p2);
        e.set_text("nro", p3);
        e.set_text("xCpl", c("des_complemento_"));
        e.set_text("xBairro", c("nom_bairro_"));
        e.set_number("cMun", StrToIntDef(Trim(c("cod_cidade_")), 0));
        e.set_text("xMun", c("nom_cidade_"));
        // The postcode is kept as a number after its punctuation is dropped: "88010-400" becomes
        // 88010400, and text without digits becomes 0.
        e.set_number("CEP", StrToIntDef(ApenasDigitos(c("num_cep_")), 0));
        e.set_text("UF", c("sgl_uf_"));
        if (pais) {
            e.set_text("cPais", c("cod_pais_"));
            e.set_text("xPais", c("nom_pais_"));
        }
    }

    // A party group from the party columns of its suffix.
    void parte(group& g, const std::string& sufixo, const char* nome, const char* ender) const
    {
        const auto c = [&](const char* base) { return s((base + sufixo).c_str()); };
        documento(g, c("num_cpf_cnpj_"));
        g.set_text("IE", c("num_ie_rg_"));
        g.set_text("xNome", s(nome));
        // The trade name goes out for the taker and the sender alone, as ISUF further down does
        // for the recipient alone.
        if (sufixo == "tom" || sufixo == "rem")
            g.set_text("xFant", c("nom_fantasia_"));
        g.set_text("fone", c("num_fone_"));
        if (sufixo == "des")
            g.set_text("ISUF", s("num_suframa_des"));
        endereco(g.child(ender), sufixo, true);
        g.set_text("email", c("des_email_"));
    }

    void identificacao(group& ide)
    {
        ide.set_number("cUF", fiscal::uf_code(s("sgl_uf_emi")));
        ide.set_number("cCT", f("seq_conhecimento").AsInteger());
        ide.set_number("CFOP", f("num_cfop").AsInteger());
        ide.set_text("natOp", s("des_cfop"));
        ide.set_text("forPag", s("ind_pagamento"));
        ide.set_number("mod", antigo ? 57 : i("num_modelo_doc"));
        ide.set_number("serie", i("num_serie"));
        // Loading is not a pure read: a bill without a number gets one here, and
        // NumeraConhecimento commits it before returning. The bill therefore keeps that number
        // even when a later check refuses the document.
        if (f("num_conhecimento").AsInteger() > 0)
            ide.set_number("nCT", f("num_conhecimento").AsInteger());
        else
            ide.set_number("nCT", lib.NumeraConhecimento());

        // The emission time is taken as the regional settings read it; an unreadable one leaves the date alone.
        TDateTime dh = f("dta_emissao").AsDateTime();
        // Works on a copy of the global settings, so the 24-hour format set here does not reach
        // other code that parses times.
        TFormatSettings fs = FormatSettings;
        fs.ShortTimeFormat = "HH:mm:ss";
        fs.LongTimeFormat = "HH:mm:ss";
        TDateTime hora = 0;
        if (TryStrToTime(s("hra_emissao"), hora, fs))
            dh += hora;
        // A TDateTime counts days, so an offset in hours is divided by 24. With DifHorario at -1,
        // an emission at 00:30 becomes 23:30 of the day before, and the access key is later built
        // from that shifted date.
        dh += lib.Emitente.DifHorario / 24.0;
        ide.set_date_time("dhEmi", dh);

        const fiscal::settings& conf = lib.ACBrCTe.Configuracoes;
        ide.set_text("tpImp", "1");
        ide.set_text("tpEmis", fiscal::codigo_forma_emissao(conf.FormaEmissao));
        ide.set_text("tpAmb", fiscal::codigo_ambiente(conf.Ambiente));
        ide.set_text("tpCTe", s("ind_tipo"));
        ide.set_text("procEmi", "0");
        ide.set_text("verProc", lib.SoftVersion);
        if (!antigo)
            ide.set_text("indGlobalizado",
                         ObtemValorCorrespondente(f2("ind_global").AsString(), {"S", "N"}, {"1", "0"}));
        ide.set_text("refCTE", s("num_chave_cte_ref"));
        ide.set_number("cMunEnv", i("cod_cidade_emi"));
        ide.set_text("xMunEnv", s("nom_cidade_emi"));
        ide.set_text("UFEnv", s("sgl_uf_emi"));
        // The body step compares the mode with two-digit codes, so a stored "1" has to become "01"
        // here.
        ide.set_text("modal", CompletaEsquerda(s("ind_modal"), "0", 2));
        ide.set_text("tpServ", s("ind_servico"));
        ide.set_number("cMunIni", i("cod_cidade_ini"));
        ide.set_text("xMunIni", s("nom_cidade_ini"));
        ide.set_text("UFIni", s("sgl_uf_ini"));
        ide.set_number("cMunFim", i("cod_cidade_fim"));
        ide.set_text("xMunFim", s("nom_cidade_fim"));
        ide.set_text("UFFim", s("sgl_uf_fim"));
        ide.set_text("retira", s("ind_retira"));
        ide.set_text("xDetRetira", s("des_retirada"));
        // The older layout ends here: it has no indIEToma, and it refuses a document whose number
        // is below 1.
        if (antigo) {
            if (ide.number("nCT") < 1)
                throw std::runtime_error("Conhecimento de Sequência " + seq() + " sem número");
            return;
        }
        ide.set_text("indIEToma", s("ind_contrib_icms_tom") == "S" ? "1" : "9");
    }

    // Each model has its own range of service types: type "6" is refused for model 57 and accepted
    // for 67, type "0" the other way round. The older layout skips the check.
    void tipo_servico(const group& ide) const
    {
        if (antigo)
            return;
        const long long mod = ide.number("mod");
        const std::string tp = ide.text("tpServ");
        const auto um_de = [&](std::initializer_list<const char*> l) {
            for (const char* c : l)
                if (tp == c)
                    return true;
            return false;
        };
        if (mod == 57 && !um_de({"0", "1", "2", "3", "4"}))
            throw std::runtime_error("Tipo de servico invalido para o modelo 57");
        if (mod == 67 && !um_de({"6", "7", "8"}))
            throw std::runtime_error("Tipo de servico invalido para o modelo 67");
    }

    void tomador(group& ide) const
    {
        // Code 4 means a taker that is none of the parties already in the document, so its full
        // data goes into toma4. Another code only points at one of those parties and is written
        // alone in toma3.
        if (i("ind_tomador") == 4) {
            verifica_endereco("tomador", "cod_tomador", "nom_tomador", "tom");
            group& t = ide.child("toma4");
            t.set_text("toma", "4");
            parte(t, "tom", "nom_tomador", "enderToma");
        } else {
            ide.child("toma3").set_text("toma", s("ind_tomador"));
        }
    }

    void complemento(group& c) const
    {
        if (!antigo) {
            c.set_text("xCaracAd", f2("des_cpl_transporte").AsString());
            c.set_text("xCaracSer", f2("des_cpl_servico").AsString());
        }
        c.set_text("xEmi", DadosUsuario.NomUsuario);
        group& e = c.child("Entrega");
        const TDateTime prev = f("dta_entrega_prev").AsDateTime();
        // Zero is the empty TDateTime, so a zero date counts as no promised date, just like a null
        // one.
        if (f("dta_entrega_prev").IsNull() || prev <= 0) {
            e.child("semData").set_text("tpPer", "0");
        } else {
            group& d = e.child("comData");
            d.set_text("tpPer", "1");
            d.set_date("dProg", prev);
        }
        const std::string hora = Trim(s("hra_entrega_prev"));
        // A lone ":" is a time with nothing filled in and counts as no hour.
        if (!hora.empty() && hora != ":") {
            group& h = e.child("comHora");
            h.set_text("tpHor", "1");
            TDateTime t = 0;
            // An hour that cannot be parsed is kept as the stored text instead of being dropped.
            if (TryStrToTime(hora, t))
                h.set_time("hProg", t);
            else
                h.set_text("hProg", hora);
        } else {
            e.child("semHora").set_text("tpHor", "0");
        }
        c.set_text("xObs", s("des_observacao"));
        if (antigo)
            return;
        c.set_text("origCalc", f2("nom_mun_calc_ini").AsString());
        c.set_text("destCalc", f2("nom_mun_calc_fim").AsString());
        TFDQuery& obs = *lib.QryObs;
        for (obs.First(); !obs.Eof(); obs.Next()) {
            // Type "C" goes to the taxpayer's notes; every other type goes to the notes for the
            // tax authority.
            group& o = c.add(obs.FieldByName("ind_tipo").AsString() == "C" ? "ObsCont" : "ObsFisco");
            o.set_attribute("xCampo", obs.FieldByName("des_campo").AsString());
            o.set_text("xTexto", obs.FieldByName("des_texto").AsString());
        }
        // Puts the cursor back on the first row, so a later reader does not find the query at its
        // end.
        obs.First();
    }

    void emitente(group& e) const
    {
        verifica_endereco("emitente", "cod_emitente", "nom_emitente", "emi");
        e.set_text("CNPJ", ApenasDigitos(s("num_cnpj_emi")));
        e.set_text("IE", s("num_ie_emi"));
        // The registration is looked up by issuer and by the taker's state, so one issuer can send
        // a different IEST for a taker in another state.
        if (!antigo)
            // The bill's own issuer, which is the logged company in the ordinary case.
            e.set_text("IEST", ValorLido("SELECT num_inscricao_st FROM tab_inscricao_st_empresa "
                                     "WHERE cod_empresa = :empresa AND cod_estado = :estado",
                                     {{"empresa", Variant(f("cod_emitente").AsInteger())},
                                      {"estado", Variant(f("cod_estado_tom").AsInteger())}})
                                .AsString());
        e.set_text("xNome", s("nom_emitente"));
        e.set_text("xFant", s("nom_fantasia_emi"));
        // A tax regime code outside 1 to 4 leaves the CRT tag out.
        if (const std::string crt = s("codigo_regime_tributario_emi");
            !antigo && (crt == "1" || crt == "2" || crt == "3" || crt == "4"))
            e.set_text("CRT", crt);
        group& en = e.child("enderEmit");
        endereco(en, "emi", false);
        en.set_text("fone", s("num_fone_emi"));
    }

    void partes(group& inf) const
    {
        // Outside the older layout the taker gets this group of its own, besides the toma3 or
        // toma4 entry in ide.
        if (!antigo && f("cod_tomador").AsInteger() > 0) {
            verifica_endereco("tomador", "cod_tomador", "nom_tomador", "tom");
            parte(inf.child("toma"), "tom", "nom_tomador", "enderToma");
        }
        // One row per role. codigo and nome are column names, texto goes into the error message,
        // sufixo completes the other column names, and grupo and ender are the tags. The columns
        // spell "expeditor" where the message spells "expedidor", so one cannot be derived from
        // the other.
        struct papel {
            const char *codigo, *texto, *nome, *sufixo, *grupo, *ender;
        };
        for (const papel& p : {papel{"cod_remetente", "remetente", "nom_remetente", "rem", "rem", "enderReme"},
                               papel{"cod_expeditor", "expedidor", "nom_expeditor", "exp", "exped", "enderExped"},
                               papel{"cod_recebedor", "recebedor", "nom_recebedor", "rec", "receb", "enderReceb"},
                               papel{"cod_destinatario", "destinatario", "nom_destinatario", "des", "dest",
                                     "enderDest"}}) {
            // A role without a code is not part of the bill: it gets no group and its address is
            // not checked.
            if (f(p.codigo).AsInteger() <= 0)
                continue;
            verifica_endereco(p.texto, p.codigo, p.nome, p.sufixo);
            parte(inf.child(p.grupo), p.sufixo, p.nome, p.ender);
        }
    }

    // The key whose numeric code is the bill's sequence, the Id and the QR-code text.
    void chave(group& inf) const
    {
        group& ide = inf.child("ide");
        fiscal::access_key_fields k;
        // The key fields come from ide wherever it holds them, not from the columns, so a number
        // assigned during this load and the shifted emission time are what the key encodes.
        k.cUF = static_cast<int>(ide.number("cUF"));
        k.dhEmi = ide.date("dhEmi");
        k.CNPJ = s("num_cnpj_emi");
        k.mod = static_cast<int>(ide.number("mod"));
        k.serie = static_cast<int>(ide.number("serie"));
        k.numero = ide.number("nCT");
        k.tpEmis = static_cast<int>(ide.number("tpEmis"));
        k.codigo = ide.number("cCT");
        const std::string key = fiscal::build_access_key(k);
        // The key has 44 digits and the last one, at index 43, is the check digit.
        ide.set_text("cDV", key.substr(43));
        inf.set_attribute("versao", "4.00");
        inf.set_attribute("Id", fiscal::document_id("CTe", key));
        const fiscal::settings& conf = lib.ACBrCTe.Configuracoes;
        const std::string tpAmb = fiscal::codigo_ambiente(conf.Ambiente);
        const std::string base = fiscal::service_addresses(lib.ACBrCTe.ArquivoServicos)
                                     .qr_code_base(fiscal::document_kind::CTe, s("sgl_uf_emi"),
                                                   StrToIntDef(tpAmb, 1));
        // Without a QR-code address for the state and environment, the supplement group is left
        // out.
        if (!base.empty())
            cte.CTe.child("infCTeSupl").set_text("qrCodCTe", TextoQRCodeCTe(base, key, tpAmb));
    }

    // Gives the first column of the first row, or an empty Variant when the query finds nothing.
    // The query object lives only for this call.
    static Variant ValorLido(const std::string& sql, const ParametrosSQL& parametros)
    {
        auto q = NovaQuery();
        q->SQL.Text(sql);
        for (const auto& [n, v] : parametros)
            DefineParametroQuery(*q, n, v);
        q->Open();
        return q->IsEmpty() ? Variant() : q->Fields(0).Value();
    }
};

}  // namespace cte_carga

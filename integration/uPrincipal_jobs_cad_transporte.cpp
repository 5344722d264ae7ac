// CAD_TRANSPORTE: every ERP carrier, once per company the WMS serves, inserted into or updated
// in the WMS carrier view. There is no queue: every run sends them all.
#include <exception>
#include <string>

#include "integration/uPrincipal_jobs.h"

namespace {

// Sends the ERP's carriers to v_wms_transportadoras and deletes none there. One query yields a row
// per carrier and company, another loads the keys the view already holds, and
// IntegraCadTransportadora walks the first, updating where the pair is known and inserting where
// it is not. Both write statements take their parameters from the carrier query by column name, so
// its aliases and their parameter names have to agree. Each write is committed alone: a broken run
// leaves the carriers before the failure in place, and the next run starts again from the first.
constexpr const char* cabecalho = "Falha ao atualizar os dados das transportadoras na integração.";

void texto_transportadoras(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("SELECT cast(a.cod_pessoa as varchar(20)) as COD_TRANSP");
    s.Add(", cast(a.nom_pessoa as varchar(100)) as DESCRICAO");
    s.Add(", cast(a.num_cnpj_cpf as varchar(20)) as CNPJ");
    s.Add(", cast(a.num_ie_rg as varchar(20)) as INSCR_EST");
    s.Add(", cast(a.des_logradouro as varchar(100)) as endereco");
    s.Add(", cast(a.nom_bairro as varchar(40)) as bairro");
    s.Add(", CAST(b.nom_cidade as varchar(50)) as cidade");
    s.Add(", cast(c.sgl_estado as varchar(2)) as UF");
    s.Add(", cast(a.num_cep as varchar(10)) as CEP");
    s.Add(", cast(d.cod_empresa as varchar(5)) as empresa");
    s.Add("FROM tab_pessoa a");
    // Inner joins: a carrier without a city row, or whose city has no state row, is not sent.
    s.Add("JOIN tab_cidade b on b.cod_cidade = a.cod_cidade");
    s.Add("JOIN tab_estado c on c.cod_estado = b.cod_estado");
    // The condition does not mention the carrier, so each carrier is paired with each selected
    // company: 3 carriers and 2 companies give 6 rows.
    s.Add("join tab_empresa d on d.cod_empresa in (SELECT aa.cod_empresa");
    s.Add("FROM tab_parametro_Empresa aa");
    s.Add("WHERE aa.cod_parametro = 291");
    // A null value is not equal to 'S', so it leaves the company out without a coalesce.
    s.Add("AND aa.val_parametro = 'S')");
    s.Add("WHERE a.ind_transportadora = 'S'");
    s.Add("ORDER BY a.cod_pessoa asc;");
}

// There is no WHERE: the keys of all companies come at once, and the company column tells apart
// rows with the same carrier code.
void texto_chaves(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("SELECT a.cod_transp");
    s.Add(", a.empresa");
    s.Add("FROM v_wms_transportadoras a");
}

void texto_insercao(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("INSERT INTO v_wms_transportadoras( COD_TRANSP");
    s.Add(", DESCRICAO");
    s.Add(", CNPJ");
    s.Add(", INSCR_EST");
    s.Add(", endereco");
    s.Add(", bairro");
    s.Add(", cidade");
    s.Add(", UF");
    s.Add(", CEP");
    s.Add(", Empresa)");
    s.Add("VALUES( :COD_TRANSP");
    s.Add(", :DESCRICAO");
    s.Add(", :CNPJ");
    s.Add(", :INSCR_EST");
    s.Add(", :endereco");
    s.Add(", :bairro");
    s.Add(", :cidade");
    s.Add(", :UF");
    s.Add(", :CEP");
    s.Add(", :Empresa)");
}

void texto_atualizacao(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("UPDATE v_wms_transportadoras SET");
    s.Add("DESCRICAO = :DESCRICAO");
    s.Add(", CNPJ = :CNPJ");
    s.Add(", INSCR_EST = :INSCR_EST");
    s.Add(", endereco = :endereco");
    s.Add(", bairro = :bairro");
    s.Add(", cidade = :cidade");
    s.Add(", UF = :UF");
    s.Add(", CEP = :CEP");
    s.Add("WHERE COD_TRANSP = :COD_TRANSP");
    s.Add("AND Empresa = :Empresa");
}

}  // namespace

bool TfrmPrincipal::IntegraCadTransportadora()
{
    integration::job_tarefa t{*this, 1};
    if (!t.verifica_conexoes()) return false;

    auto qTransportadoras = t.nova_query_torvik();
    auto qChaves = t.nova_query_wms();
    auto qInsercao = t.nova_query_wms();
    auto qAtualizacao = t.nova_query_wms();
    t.define_processo("CAD_TRANSPORTE");

    try {
        t.inicia_transacoes();
        texto_insercao(*qInsercao);
        texto_atualizacao(*qAtualizacao);
        texto_transportadoras(*qTransportadoras);
        qTransportadoras->Open();
        texto_chaves(*qChaves);
        qChaves->Open();

        // The WMS's keys are read once and matched in memory, one carrier and company at a time.
        integration::filtro_igualdade chaves{*qChaves, "cod_transp;empresa"};
        // Built once the carrier query is open and both write texts are set, since it pairs the
        // columns of the one with the parameters of the other.
        integration::copia_por_nome insere{*qTransportadoras, *qInsercao};
        integration::copia_por_nome atualiza{*qTransportadoras, *qAtualizacao};
        runtime::db::field& fCodigo = qTransportadoras->FieldByName("cod_transp");
        runtime::db::field& fEmpresa = qTransportadoras->FieldByName("empresa");
        for (qTransportadoras->First(); !qTransportadoras->Eof(); qTransportadoras->Next()) {
            const runtime::db::value codigo = fCodigo.Value();
            // The values follow the order of the names in "cod_transp;empresa"; swapped, carrier
            // codes would be compared with companies.
            const bool existe = chaves.Filtra({codigo, fEmpresa.Value()});
            // Logged per row, so a carrier sent for two companies appears twice.
            t.grava_log("Transportadora " + codigo.AsString());
            // Committed, the WMS runs each write as its own transaction: the commit per carrier.
            if (existe)
                atualiza.executa();
            else
                insere.executa();
            t.wms().Commit();
        }
        t.torvik().Commit();
        t.wms().Commit();
        return true;
    } catch (const std::exception& e) {
        t.falha_acrescenta(cabecalho, e.what());
        t.desfaz_torvik();
        // Every carrier written so far is committed already; the commit holds nothing else.
        try {
            // An error in this commit is swallowed: the failure that led here is already recorded,
            // and the job returns false either way.
            t.wms().Commit();
        } catch (...) {
        }
        return false;
    }
}

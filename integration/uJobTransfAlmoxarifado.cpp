// MOV_TRANSF_ALMOXARIFADO: transfers between warehouses made in the WMS become ERP warehouse
// transfers; the WMS movement is then marked integrated.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "integration/uPrincipal.h"
#include "integration/uPrincipal_jobs.h"
#include "runtime/format.h"

namespace {

// Turns pending WMS movements into ERP transfers, one movement at a time. For each, it checks that
// both warehouses are among the company's active ones, looks for a transfer already written by an
// earlier run, checks the balance at the origin, then writes header and item in the ERP and marks
// the movement in the WMS. The ERP commits before the WMS, and the search for an earlier transfer
// covers the gap between the two commits. A movement passed over stays pending and comes up again
// while it is inside the date window.
constexpr std::string_view cabecalho_preparacao = "Falha na integração de movimentação do almoxarifado.";
constexpr std::string_view cabecalho_erro = "Erro na integração da movimentação do almoxarifado.";
constexpr std::string_view saldo_insuficiente =
    "Itens com saldo insuficiente para fazer a tranferência no almoxarifado de origem.";

}  // namespace

// Returns false when the connections, the preparation or at least one movement failed, a short
// balance included. A movement whose warehouse is not found leaves the result as it is. One bad
// movement does not stop those after it.
bool TfrmPrincipal::IntegraTransfAlmoxarifado()
{
    using runtime::db::field;

    integration::job_tarefa t{*this, 2};
    if (!t.verifica_conexoes()) return false;

    auto qTransferencias = t.nova_query_wms();
    auto qAlmoxarifados = t.nova_query_torvik();
    auto qSaldo = t.nova_query_torvik();
    auto qCabecalho = t.nova_query_torvik();
    auto qItem = t.nova_query_torvik();
    auto qIntegrada = t.nova_query_wms();
    auto qJaGravada = t.nova_query_torvik();
    t.define_processo("MOV_TRANSF_ALMOXARIFADO");

    try {
        auto& s1 = qTransferencias->SQL;
        s1.Add("SELECT A.ID AS SEQMOVIMENTO");
        s1.Add(", CAST(A.COD_ITEM  AS INTEGER) AS COD_ITEM");
        s1.Add(", CAST(A.QTDE AS DOUBLE PRECISION) AS QTDE");
        s1.Add(", cast(A.DTHR as Date) AS DTA_TRANSFERENCIA");
        s1.Add(", CAST(A.EMPRESA AS INTEGER) AS COD_EMPRESA");
        s1.Add(", CAST(A.COD_ALMOX_ORIG AS INTEGER) AS COD_ALMOXARIFADO_ORIGEM");
        s1.Add(", CAST(A.COD_ALMOX_DEST AS INTEGER) AS COD_ALMOXARIFADO_DESTINO");
        s1.Add(", CAST(A.USUARIO AS VARCHAR(60)) AS NOM_USUARIO");
        s1.Add("FROM TB_WMS_MOVIMENTACOES A");
        // qIntegrada sets this status to '1', which is what takes a movement out of later runs.
        s1.Add("WHERE A.STATUS = '0'");
        s1.Add("AND A.TIPO = 'TRA'");
        s1.Add("AND a.dthr between current_date - 60 and current_date");
        s1.Add("Order by cast(A.DTHR as Date) desc");

        auto& s2 = qAlmoxarifados->SQL;
        s2.Add("SELECT a.cod_almoxarifado");
        s2.Add("FROM tab_almoxarifado a");
        s2.Add("WHERE a.cod_empresa = :cod_empresa");
        // A null ind_desativado counts as 'S', so a warehouse is accepted only when it is
        // expressly marked 'N'.
        s2.Add("AND coalesce(a.ind_desativado, 'S') = 'N'");

        auto& s3 = qSaldo->SQL;
        s3.Add("SELECT round(cast(coalesce(sum(aa.qtd_movimento_estoque *");
        // Turns the movement type into a sign: with E as its first character POSITION gives 1 and
        // 1 * 2 - 1 = 1; without an E it gives 0 and the factor is -1. An entry of 10 and an exit
        // of 4 sum to 6. An item with no movements gives 0 instead of null.
        s3.Add("(POSITION('E' in bb.ind_tipo_movimento)  * 2 - 1)), 0) as numeric), 5) as Qtd_Atual");
        s3.Add("FROM tab_movimento_estoque aa");
        s3.Add("JOIN tab_tipo_movimento_estoque bb on (bb.cod_tipo_movimento = aa.cod_tipo_movimento)");
        s3.Add("WHERE aa.cod_item = :cod_item");
        s3.Add("AND aa.cod_empresa = :Cod_Empresa");
        s3.Add("AND aa.cod_almoxarifado = :Cod_almoxarifado");
        // The balance is the one on the transfer's own day: stock entered on the 12th does not
        // cover a transfer dated the 10th.
        s3.Add("AND aa.dta_movimento <= :dta_movimento");

        auto& s4 = qCabecalho->SQL;
        s4.Add("INSERT INTO tab_transferencia_almoxarifado ( seq_transferencia");
        s4.Add(", ind_tipo_transferencia");
        s4.Add(", cod_almoxarifado_origem");
        s4.Add(", cod_almoxarifado_destino");
        s4.Add(", dta_transferencia");
        s4.Add(", num_documento");
        s4.Add(", cod_empresa");
        s4.Add(", nom_usuario)");
        s4.Add("VALUES( :seq_transferencia");
        s4.Add(", 'M'");
        s4.Add(", :cod_almoxarifado_origem");
        s4.Add(", :cod_almoxarifado_destino");
        s4.Add(", :dta_transferencia");
        // The number is W/ plus the movement's id. Id 12345678 just fits in ten characters, while
        // 123456781 and 123456789 both end up as W/12345678.
        s4.Add(", cast(:num_documento as varchar(10))");
        s4.Add(", :cod_empresa");
        s4.Add(", :nom_usuario)");

        auto& s5 = qItem->SQL;
        s5.Add("INSERT INTO tab_transf_almox_item ( seq_transferencia");
        s5.Add(", cod_item");
        s5.Add(", qtd_movimento)");
        s5.Add("VALUES ( :seq_transferencia");
        s5.Add(", :cod_item");
        s5.Add(", :qtd_movimento)");

        auto& s6 = qIntegrada->SQL;
        s6.Add("UPDATE TB_WMS_MOVIMENTACOES SET STATUS = '1'");
        s6.Add("WHERE ID = :SEQMOVIMENTO");

        // The transfer an earlier run wrote when the WMS then failed to record it.
        auto& s7 = qJaGravada->SQL;
        s7.Add("SELECT a.seq_transferencia");
        s7.Add("FROM tab_transferencia_almoxarifado a");
        s7.Add("JOIN tab_transf_almox_item i on (i.seq_transferencia = a.seq_transferencia)");
        s7.Add("WHERE a.cod_empresa = :cod_empresa");
        // Uses the same cast as the insert, so a cut number is compared with a cut number. As that
        // is not unique, company, warehouses, day, item and quantity have to match as well.
        s7.Add("AND a.num_documento = cast(:num_documento as varchar(10))");
        s7.Add("AND a.cod_almoxarifado_origem = :cod_almoxarifado_origem");
        s7.Add("AND a.cod_almoxarifado_destino = :cod_almoxarifado_destino");
        s7.Add("AND a.dta_transferencia = :dta_transferencia");
        s7.Add("AND i.cod_item = :cod_item");
        // The quantity arrives as floating point; without rounding on both sides a tiny difference
        // could hide the earlier transfer and a second one would be written.
        s7.Add("AND round(i.qtd_movimento, 5) = round(cast(:qtd_movimento as numeric), 5)");
        // Cut to ten characters, two movements can share a number: this run's own are no match.
        s7.Add("AND NOT (a.seq_transferencia = ANY(cast(:escritas as integer[])))");
        s7.Add("LIMIT 1");
    } catch (const std::exception& e) {
        t.falha_substitui(cabecalho_preparacao, e.what());
        t.desfaz_transacoes();
        return false;
    }

    // Not guarded: a failure to read the pending movements ends the run for the cycle to record.
    t.inicia_transacoes();
    qTransferencias->Open();

    field& fSeq = qTransferencias->FieldByName("SEQMOVIMENTO");
    field& fItem = qTransferencias->FieldByName("COD_ITEM");
    field& fQtde = qTransferencias->FieldByName("QTDE");
    field& fDia = qTransferencias->FieldByName("DTA_TRANSFERENCIA");
    field& fEmpresa = qTransferencias->FieldByName("COD_EMPRESA");
    field& fOrigem = qTransferencias->FieldByName("COD_ALMOXARIFADO_ORIGEM");
    field& fDestino = qTransferencias->FieldByName("COD_ALMOXARIFADO_DESTINO");
    field& fUsuario = qTransferencias->FieldByName("NOM_USUARIO");

    bool resultado = true;
    integration::lista_chaves escritas;
    int empresa_atual = 0;
    // Null means no list is loaded, which forces a read whatever the company code is, 0 included.
    std::unique_ptr<integration::localiza_inteiro> almoxarifados;

    // A warehouse without a code is none of the company's.
    auto LocalizaAlmoxarifado = [&](const field& codigo) {
        if (codigo.IsNull() || !almoxarifados) return false;
        qAlmoxarifados->First();
        return almoxarifados->Locate(codigo.AsLargeInt());
    };

    for (qTransferencias->First(); !qTransferencias->Eof(); qTransferencias->Next()) {
        // Read outside the try so that the catch can name the item in its message.
        const std::string item = fItem.AsString();
        try {
            t.inicia_transacoes();

            const int empresa = fEmpresa.AsInteger();
            // Movements come ordered by date, not by company, so the list is read again at each
            // change: companies 1, 2, 1 cost three reads.
            if (empresa != empresa_atual || !almoxarifados) {
                empresa_atual = empresa;
                // Dropped before the query it was built on is closed and reopened for another
                // company.
                almoxarifados.reset();
                qAlmoxarifados->Close();
                qAlmoxarifados->ParamByName("cod_empresa").AsInteger(empresa);
                qAlmoxarifados->Open();
                almoxarifados = std::make_unique<integration::localiza_inteiro>(*qAlmoxarifados,
                                                                                "cod_almoxarifado");
            }

            t.grava_log("Realizando a trasnferência de almoxarifado do item " + item +
                        " da empresa " + fEmpresa.AsString() + " do almoxarifaod de origem " +
                        fOrigem.AsString() + " para o almoxarifado de destino " +
                        fDestino.AsString());

            // With either warehouse absent, inactive or without a code, nothing is written and no
            // error is recorded; the movement stays at '0'.
            if (!LocalizaAlmoxarifado(fOrigem) || !LocalizaAlmoxarifado(fDestino)) continue;

            // Checked before the balance: the stock has already moved for a transfer written once.
            qJaGravada->Close();
            qJaGravada->ParamByName("cod_empresa").AsInteger(empresa);
            qJaGravada->ParamByName("num_documento").AsString("W/" + fSeq.AsString());
            qJaGravada->ParamByName("cod_almoxarifado_origem").AsInteger(fOrigem.AsInteger());
            qJaGravada->ParamByName("cod_almoxarifado_destino").AsInteger(fDestino.AsInteger());
            qJaGravada->ParamByName("dta_transferencia").AsDate(fDia.AsDateTime());
            qJaGravada->ParamByName("cod_item").AsInteger(fItem.AsInteger());
            qJaGravada->ParamByName("qtd_movimento").AsFloat(fQtde.AsFloat());
            // Gives {} while this run has written nothing, which excludes no row, and {7,9} once
            // it has written transfers 7 and 9.
            qJaGravada->ParamByName("escritas").AsString("{" + escritas.DelimitedText() + "}");
            qJaGravada->Open();
            if (!qJaGravada->IsEmpty()) {
                // The ERP part is already there, so only the mark in the WMS is made up for.
                qIntegrada->ParamByName("SEQMOVIMENTO").AssignField(fSeq);
                qIntegrada->ExecSQL();
                t.torvik().Commit();
                t.wms().Commit();
                continue;
            }

            qSaldo->Close();
            qSaldo->ParamByName("cod_item").AsInteger(fItem.AsInteger());
            qSaldo->ParamByName("Cod_Empresa").AsInteger(empresa);
            qSaldo->ParamByName("Cod_almoxarifado").AsInteger(fOrigem.AsInteger());
            qSaldo->ParamByName("dta_movimento").AsDate(fDia.AsDateTime());
            qSaldo->Open();
            const double estoque = qSaldo->FieldByName("Qtd_Atual").AsFloat();
            const double quantidade = fQtde.AsFloat();

            // Strictly greater: 8 out of a balance of 8 passes, 8 out of 5 is refused. A refusal
            // is no exception, so the catch is not involved; the movement stays pending for the
            // next run.
            if (quantidade > estoque) {
                resultado = false;
                std::string& e = t.erro();
                // The heading goes in only while the text is empty; each further refusal adds its
                // own line below what is there.
                if (e.empty()) {
                    e = cabecalho_erro;
                    e += "\r\n";
                    e += saldo_insuficiente;
                }
                e += "\r\n Dta. Transf. :" + FormatDateTime("dd/mm/yyyy", fDia.AsDateTime()) +
                     " Item: " + item + " Almox. de Origem: " + fOrigem.AsString() +
                     " Qtd. Estoque: " + FloatToStr(estoque) +
                     " Qtd. Transf.: " + FloatToStr(quantidade);
                continue;
            }

            // One number ties the item to its header. It is taken after the checks, so a refused
            // movement uses none.
            const int seq = ProximaSequenciaTorvik("gen_transf_almoxarifado", 2);

            qCabecalho->ParamByName("seq_transferencia").AsInteger(seq);
            qCabecalho->ParamByName("cod_almoxarifado_origem").AsInteger(fOrigem.AsInteger());
            qCabecalho->ParamByName("cod_almoxarifado_destino").AsInteger(fDestino.AsInteger());
            qCabecalho->ParamByName("dta_transferencia").AsDate(fDia.AsDateTime());
            qCabecalho->ParamByName("num_documento").AsString("W/" + fSeq.AsString());
            qCabecalho->ParamByName("cod_empresa").AsInteger(empresa_atual);
            qCabecalho->ParamByName("nom_usuario").AssignField(fUsuario);
            qCabecalho->ExecSQL();

            qItem->ParamByName("seq_transferencia").AsInteger(seq);
            qItem->ParamByName("cod_item").AsInteger(fItem.AsInteger());
            qItem->ParamByName("qtd_movimento").AsFloat(quantidade);
            qItem->ExecSQL();

            qIntegrada->ParamByName("SEQMOVIMENTO").AssignField(fSeq);
            qIntegrada->ExecSQL();

            // The ERP goes first on purpose of order: if the WMS commit then fails, the next run
            // finds the transfer through qJaGravada and just marks the movement. The other way
            // round, a failed ERP commit would leave a movement marked as integrated with no
            // transfer behind it.
            t.torvik().Commit();
            // Noted once the transfer is committed and before the WMS commit, which may throw.
            // Otherwise a later movement of this run with the same cut number and the same data
            // could take this transfer for its own and be marked without one.
            escritas.Add(seq);
            t.wms().Commit();
        } catch (const std::exception& e) {
            t.falha_acrescenta(cabecalho_erro, e.what(), "Item: " + item);
            t.desfaz_transacoes();
            resultado = false;
            // Makes the next movement read the warehouses again, even for the same company,
            // instead of relying on a list from before the rollback.
            empresa_atual = 0;
            almoxarifados.reset();
        }
    }
    return resultado;
}

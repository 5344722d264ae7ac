#pragma once
// The damaged-file oracle (danos.h) on the readers of the collection host's plug-ins.
#include <functional>
#include <string>
#include <tuple>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/text.h"
#include "tests/support/danos.h"

namespace danos {

// A reader of the collection host's plug-ins as the oracle calls it: the file split as the host
// splits a loaded one, what it raised, and the items it left in the run's list Lista (Titulos
// or Cheques).
template <class Item, class Lista>
std::function<leitura<Item>(const std::string&)> leitor(gb_op_ler* op, Lista TgbCobranca::*lista)
{
    return [op, lista](const std::string& bytes) {
        TStringList retorno;
        cnab::linhas_do_retorno(runtime::cp1252_to_utf8(bytes), retorno);
        TgbCobranca run;
        run.NomeArquivo = "retorno.ret";
        leitura<Item> r;
        try {
            if (!op(run, retorno)) r.erro = "false";
        } catch (const std::exception& e) {
            r.erro = std::string("erro: ") + e.what();
        }
        const auto& itens = run.*lista;
        for (int i = 0; i < itens.Count(); ++i) r.itens.push_back(itens[i]);
        return r;
    };
}

// The amounts and dates of a title, and of a cheque, for verificar_brancos.
inline bool mesmos_numeros_do_titulo(const gb_titulo_fields& a, const gb_titulo_fields& b)
{
    const auto numeros = [](const gb_titulo_fields& t) {
        return std::tie(t.DataProcessamento, t.DataDocumento, t.DataVencimento, t.DataOcorrencia,
                        t.DataCredito, t.DataAbatimento, t.DataDesconto, t.DataMoraJuros, t.DataProtesto,
                        t.DataBaixa, t.DataEmissaoNfe, t.ValorDocumento, t.ValorBruto,
                        t.ValorDespesaCobranca, t.ValorAbatimento, t.ValorDesconto, t.ValorMoraJuros,
                        t.ValorMulta, t.ValorIOF, t.ValorOutrasDespesas, t.ValorOutrosCreditos,
                        t.Valorpagamento, t.ValorTaxaRegistro, t.ValorLancamento, t.ValMulta,
                        t.ValTotalNfe);
    };
    return numeros(a) == numeros(b);
}

inline bool mesmos_numeros_do_cheque(const gb_cheque_fields& a, const gb_cheque_fields& b)
{
    const auto numeros = [](const gb_cheque_fields& c) {
        return std::tie(c.ValorCheque, c.DtaCapturaCheque, c.DtaDepositoCheque, c.DtaCreditoCheque,
                        c.ValJuros, c.ValIOF, c.ValOutrosEncargos, c.ValTxJuros);
    };
    return numeros(a) == numeros(b);
}

}  // namespace danos

#pragma once
// The FEBRABAN CNAB 240 statement reader. Every bank reader is this one reader with its own
// profile: the rows of the generic field table that the bank writes elsewhere or otherwise.
#include <string>
#include <utility>
#include <vector>

#include "cheques/statements/uExtratoBancario.h"

namespace extrato {

// Positions of a field, from 1; an empty range is a field the bank does not have.
struct faixa {
    int de = 0;
    int tamanho = 0;
    bool vazia() const { return tamanho == 0; }
};

// An account: where it lies and how many digits it is zero-filled to; 0 is the number as it
// reads, without leading zeros.
struct conta {
    faixa posicoes;
    int largura = 0;
};

// Where the dates of a detail come from.
enum class datas {
    lancamento,  // both from 143-150
    por_versao,  // both from 143-150 in layout version "030", otherwise both from 135-142
    conciliacao  // the entry's from 143-150, the reconciliation's from 135-142
};

// How a document number is read: the cheque rule (leading zeros and non-digits dropped),
// trimmed, or trimmed with only its digits kept.
enum class regra_documento { cheque, aparado, digitos };

struct documento {
    int categoria;  // 0: every category without a row of its own
    faixa posicoes;
    regra_documento regra;
};

// The generic rule on these positions: the cheque rule for category 101, trimmed otherwise.
inline std::vector<documento> como_generico(faixa posicoes)
{
    return {{101, posicoes, regra_documento::cheque}, {0, posicoes, regra_documento::aparado}};
}

struct perfil_extrato {
    bool le_ultima_linha = true;
    bool hora_zerada = false;    // the header's time is not read: "00:00:00"
    bool dv_agencia_zero = true;  // a blank branch check digit reads "0"
    faixa convenio{33, 20};      // of a detail; a balance always reads 33-52
    faixa agencia{53, 5};        // of a detail; a balance always reads 53-57
    conta conta_detalhe{{59, 12}, 12};
    conta conta_saldo{{59, 12}, 12};
    datas datas_detalhe = datas::lancamento;
    // The first row of the entry's category, else the row of category 0.
    std::vector<documento> documentos = como_generico({202, 39});
    // A document number that is only zeros is read again from 202-221.
    bool documento_complementar = false;
    // A detail whose trimmed text here is one of these gives no movement.
    faixa ignorar;
    std::vector<std::string> ignorar_valores;
    faixa origem;  // AgenciaContaOrigemLancamento, as it reads
    // Categories whose history is the short history, "PARA: " and the origin's branch.account.
    std::vector<int> historico_para;
    // The category whose history goes on with the text of historico_extra.
    int categoria_historico_extra = 0;
    faixa historico_extra;
    faixa segunda_linha;  // SegundaLinhaExtrato, trimmed
};

// The generic reader's profile, and the one the banks start from: the branch check digit as it
// reads and accounts of seven digits.
perfil_extrato perfil_generico();
perfil_extrato perfil_banco();

// Reads the lines into the host's movements; a failure leaves them as they were.
bool ler_extrato(const perfil_extrato& perfil, TExtratoBancario& AExtratoBancario,
                 const TStringList& Retorno);

// A reader class on its profile: TExtratoBanco237 is leitor<perfil_237>.
template <perfil_extrato (*Perfil)()>
class leitor : public extrato_leitor {
public:
    static bool LerRetorno(TExtratoBancario& AExtratoBancario, const TStringList& Retorno)
    {
        static const perfil_extrato perfil = Perfil();
        return ler_extrato(perfil, AExtratoBancario, Retorno);
    }
    static void registrar(std::string nome)
    {
        runtime::RegisterClass<leitor>(std::move(nome), {{"LerRetorno", &leitor::LerRetorno}});
    }
};

// The one registration list of the statement readers, in the order they register: each one's
// class as registered and its registration, which register_statement_readers runs.
struct membro {
    const char* classe;
    void (*registrar)(std::string nome);
};
const std::vector<membro>& membros();

// The profile of each bank reader, in its own unit.
perfil_extrato perfil_001();
perfil_extrato perfil_033();
perfil_extrato perfil_041();
perfil_extrato perfil_104();
perfil_extrato perfil_237();
perfil_extrato perfil_241();
perfil_extrato perfil_341();
perfil_extrato perfil_356();
perfil_extrato perfil_389();
perfil_extrato perfil_399();
perfil_extrato perfil_756();

}  // namespace extrato

using TExtratoBanco000 = extrato::leitor<extrato::perfil_generico>;
using TExtratoBanco001 = extrato::leitor<extrato::perfil_001>;
using TExtratoBanco033 = extrato::leitor<extrato::perfil_033>;
using TExtratoBanco041 = extrato::leitor<extrato::perfil_041>;
using TExtratoBanco104 = extrato::leitor<extrato::perfil_104>;
using TExtratoBanco237 = extrato::leitor<extrato::perfil_237>;
using TExtratoBanco241 = extrato::leitor<extrato::perfil_241>;
using TExtratoBanco341 = extrato::leitor<extrato::perfil_341>;
using TExtratoBanco356 = extrato::leitor<extrato::perfil_356>;
using TExtratoBanco389 = extrato::leitor<extrato::perfil_389>;
using TExtratoBanco399 = extrato::leitor<extrato::perfil_399>;
using TExtratoBanco756 = extrato::leitor<extrato::perfil_756>;

/*
 * Writes and reads bank 604's CNAB 400 files with the layouts and routines of bank 633's family,
 * stating just the columns that differ. com_diferencas() takes the family's layout and a list of
 * replacements; in the return, an entry with an empty reader stands for a column that is not kept.
 * When a return line is read, the occurrence at 109 has to reach the title before the reason at
 * 378, because it decides which table explains the reason. A change to bank 633's columns
 * therefore also reaches this bank, except where an entry here replaces it.
 */
#include "collection/banks/gbCob604.h"

#include <array>

#include "runtime/strutils.h"

using namespace cnab;
using familia_633::P;

namespace {

// The header names the bank in its own way.
const record_layout<P> header_604{"604 CNAB 400 header", 400, familia_633::header("604", "INDUSTRIAL S/A")};

// Bank 633's detail with each title's own cedente code and wallet, no protest instruction and no
// message: the instruction lines are not sent.
const record_layout<P> detalhe_604{"604 CNAB 400 detalhe", 400, com_diferencas(familia_633::detalhe("604"), {
    //  from width  format         value
    {  18,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  71,  13, zeros },
    { 108,   1, alfa,  [](const P& p) { return p.item.Carteira; } },
    { 157,   4, fixed("0000") },
    { 352,  30, blanks },
    { 386,   6, zeros },
})};

// Number, text and type share a row, so a new occurrence is added in one place. Types repeat: 15
// and 16 are both toRetornoComandoRecusado, and 5 and 22 are both toRetornoDadosAlterados. Code
// that must tell such occurrences apart has to use the number, as ler_motivo() does. The size must
// equal the count of rows, or empty rows are left at the end.
const std::array<cnab400_237::texto_ocorrencia, 17> ocorrencias{{
    {2, "02-Entrada Confirmada", toRetornoEntradaTitulo},
    {3, "03-Entrada Rejeitada", toRetornoRegistroRecusado},
    {5, "05-Campo Livre Alterado", toRetornoDadosAlterados},
    {6, "06-Liquidação Normal", toRetornoLiquidado},
    {8, "08-Liquidação em Cartório", toRetornoLiquidadoEmCartorio},
    {9, "09-Baixa Automática", toRetornoBaixado},
    {10, "10-Baixa por ter sido Liquidado", toRetornoBaixadoFrancoPagamento},
    {12, "12-Confirma Abatimento", toRetornoAbatimentoConcedido},
    {13, "13-Abatimento Cancelado", toRetornoAbatimentoCancelado},
    {14, "14-Vencimento Alterado", toRetornoVencimentoAlterado},
    {15, "15-Baixa Rejeitada", toRetornoComandoRecusado},
    {16, "16-Instrução Rejeitada", toRetornoComandoRecusado},
    {19, "19-Confirma Recebimento de Ordem de Protesto", toRetornoRecebimentoInstrucaoProtestar},
    {20, "20-Confirma Recebimento de Ordem de Sustação", toRetornoRecebimentoInstrucaoSustarProtesto},
    {22, "22-Seu Número Alterado", toRetornoDadosAlterados},
    {23, "23-Título enviado para cartório", toRetornoEncaminhadoACartorio},
    {24, "24-Confirma recebimento de ordem de não protestar", toRetornoRecebimentoInstrucaoSustarProtesto},
}};

// The reasons of an entry rejected (occurrence 3).
const std::array<const char*, 39> motivos_entrada{
    "00 - Ocorrência aceita",
    "03 - CEP inválido - Não temos cobrador - Cobrador não Localizado",
    "04 - Sigla do Estado inválida",
    "05 - Data de Vencimento inválida ou fora do prazo mínimo",
    "06 - Código do Banco inválido",
    "07 - Valor do Título é menor ou igual a zero",
    "08 - Nome do sacado não informado",
    "10 - Logradouro não informado",
    "14 - Registro em duplicidade",
    "16 - Valor de desconto informado e data não informada",
    "17 - Data de desconto informada e valor não informado",
    "19 - Data de desconto maior que a data de vencimento",
    "20 - Valor de IOF não numérico",
    "22 - Valor de desconto + abatimento maior que o valor do título",
    "24 - Tipo de inscrição do sacado inválido (difere de 01 e 02)",
    "25 - CGC ou CPF do sacado inválido (aceito com restrições)",
    "26 - Espécies de documento inválida (difere de 01...10,13 e 99)",
    "27 - Data de emissão do título inválida",
    "28 - Seu número não informado",
    "29 - CEP é igual a espaço ou zeros; ou não numérico",
    "30 - Valor do título não numérico ",
    "36 - Valor de permanência não numérico",
    "37 - Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título",
    "38 - Valor de desconto não numérico",
    "39 - Valor de abatimento não numérico",
    "41 - Remessa de cobrança expressa sendo que a carteira não é de cobrança simples",
    "42 - Título já existente em nossos registros. Nosso número não aceito",
    "43 - Título enviado em duplicidade nesse movimento",
    "44 - Título zerado ou em branco; ou não numérico em remessa de cobrança expressa",
    "45 - DV do título inválido - Cobrança Expressa",
    "46 - Título enviado fora da faixa de Nosso Número, estipulada para Cobrança Expressa (de 800.000 a 999.999)",
    "53 - Prazo de vencimento do título excede ao da contratação",
    "54 - Banco informado não e nosso correspondente 140-142",
    "55 - Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas",
    "56 - Nosso número no correspondente não foi informado",
    "57 - Remessa contendo duas instruções incompatíveis - não protesta e dias de protesto",
    "58 - Entradas Rejeitadas - Cobrança Caucionada e Vinculada",
    "59 - Título excede Prazo Máximo de Vencimento",
    "60 - CGC/CPF do sacado inválido - título recusado",
};

// The reasons of a write-off rejected (occurrence 15).
const std::array<const char*, 4> motivos_baixa{
    "00 - Ocorrência aceita",
    "05 - Solicitação de baixa para título já baixado ou liquidado",
    "06 - Solicitação de baixa para título não registrado no sistema",
    "08 - Solicitação de baixa para título em float",
};

// The reasons of an instruction rejected (occurrence 16).
const std::array<const char*, 15> motivos_instrucao{
    "00 - Ocorrência aceita",
    "04 - Data de vencimento não numérica ou inválida",
    "14 - Registro em duplicidade",
    "20 - Campo livre não informado",
    "21 - Título não registrado no sistema",
    "22 - Título baixado ou liquidado",
    "27 - Instrução não aceita, por não ter sido emitida ordem de protesto ao cartório",
    "28 - Título tem instrução de cartório ativa",
    "29 - Título não tem instrução de carteira ativa",
    "30 - Existe instrução de não protestar, ativa para o título",
    "37 - Título Descontado - Instrução não permitida para a carteira",
    "38 - Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa",
    "39 - Título em cartório",
    "40 - Instrução recusada - cobrança vinculada / caucionada",
    "99 - Ocorrência desconhecida na remessa",
};

// The occurrence chooses the reasons' table; the other occurrences have none.
void ler_motivo(TgbTitulo& t, const cut& v)
{
    const std::string codigo = cnab::codigo_aparado(v);
    // A blank reason goes straight to the family's general handling, whatever the occurrence, so
    // no table is searched for an empty code.
    if (codigo.empty()) return familia_633::outros_motivos(t, codigo);
    // Reads what the title already holds, not the line, and so depends on the occurrence having
    // been stored first. The choice matters because the tables reuse numbers: reason 05 is an
    // invalid due date after occurrence 3, but a title already written off or settled after
    // occurrence 15.
    switch (cnab::numero_do_codigo(t.OcorrenciaOriginal)) {
    case 3: return familia_633::ler_motivo(motivos_entrada, t, codigo);
    case 15: return familia_633::ler_motivo(motivos_baixa, t, codigo);
    case 16: return familia_633::ler_motivo(motivos_instrucao, t, codigo);
    // A reason that comes with another occurrence, say 05 with a settlement (6), is not looked up,
    // since none of the three tables would give it the right meaning.
    default: return familia_633::outros_motivos(t, codigo);
    }
}

// Bank 633's return without the account, the wallet at 83-85 and the bank's own texts.
const return_layout<TgbTitulo> retorno_604{"604 CNAB 400 retorno detalhe", 400, com_diferencas(
    familia_633::detalhe_retorno(), {
    {  18,  20, {} },
    {  83,   3, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 108,   1, {} },
    { 109,   2, [](TgbTitulo& t, const cut& v) { cnab400_237::ler_ocorrencia(ocorrencias, t, v); } },
    { 378,   2, ler_motivo },
})};

}  // namespace

// True means that gerar() came back; it has no result that is checked here, so a failure can show
// itself only as an exception. The header and detail are handed over, while the trailer is left to
// the family's routine.
bool TgbBanco604::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    familia_633::gerar(ACobranca, Remessa, header_604, detalhe_604, codigo, nome);
    return true;
}

// The result is the shared reader's own, so unlike the remittance this can return False and the
// caller has to look at it.
bool TgbBanco604::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The detail layout is passed by address. That holds because retorno_604 is a constant of the
    // file and outlives the call; a layout built inside this method would need more care.
    return cnab400_224::ler(ACobranca, Retorno,
                            {.codigo = codigo, .nome = nome, .credito = 296, .pagamento = false,
                             .detalhe = &retorno_604});
}

// Uses the same table as column 109 of the return, so a text changed in ocorrencias changes both
// for the reader and for callers who ask by code.
std::string TgbBanco604::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_237::texto_da_ocorrencia(ocorrencias, sOcorrenciaOriginal);
}

void register_TgbBanco604()
{
    // The class is registered under this quoted name, which does not follow a renaming of the
    // class by itself.
    TgbBanco604::registrar("TgbBanco604");
}

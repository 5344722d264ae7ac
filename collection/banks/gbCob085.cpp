/*
 * Writes bank 085's CNAB 240 remittance and reads its CNAB 240 return, and refuses CNAB 400 in
 * both directions with an exception. The remittance lays this bank's fields over bank 041's tables
 * and runs bank 041's driver; the return lays its own over bank 001's tables and runs the shared
 * reader of segments T and U. The layouts are file constants built at start-up in the order they
 * are written, so retorno_001 must stay above the return layouts that read it. Reason codes found
 * in segment T are turned into text by VerificaMotivoRejeicaoComando240.
 */
#include "collection/banks/gbCob085.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collection/banks/gbCob001.h"
#include "collection/banks/gbCob041.h"
#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cob041::P;

namespace {

const char* const codigo_085 = "085";
const char* const nome_085 = "CECRED";

// ---- CNAB 240 remittance: bank 041's records with the fields of this bank ----

value movimento(const P& r)
{
    // Fills columns 16-17 of segments P, Q and R alike, so the records of one title carry the same
    // movement code. A new case here takes effect in all three.
    const TgbTitulo& t = r.item;
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaConcederDesconto: return "07";
    case toRemessaCancelarDesconto: return "08";
    case toRemessaProtestar: return "09";
    case toRemessaAlterarNomeEnderecoSacado: return "31";
    case toRemessaCancelarInstrucaoProtesto: return "41";
    default:
        // An occurrence without a code stops with an error naming the title by its two numbers, so
        // no default movement is sent to the bank for it.
        throw std::runtime_error(Format("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                                        {t.NossoNumero, t.SeuNumero}));
    }
}

value especie(const P& r)
{
    // Unlike movimento, an unlisted kind is no error: it is written as 99.
    switch (r.item.EspecieDocumento) {
    case edDuplicataMercantil: return "02";
    case edDuplicataServico: return "04";
    case edNotaFiscal: return "23";
    default: return "99";
    }
}

// A protest needs five days at least: a shorter one is refused rather than left out.
std::int64_t dias_de_protesto_085(const TgbTitulo& t)
{
    // The result is either 0, meaning no protest, or at least 5. With a due date on the 10th, a
    // protest date on the 10th or earlier gives 0, one on the 14th gives 4 days and throws, and
    // one on the 15th gives 5.
    if (!(t.DataVencimento < t.DataProtesto)) return 0;
    const std::int64_t dias = DaysBetween(t.DataProtesto, t.DataVencimento);
    if (dias < 5) throw std::runtime_error("Quantidade de dias para protesto menor que 5");
    return dias;
}

// The our-number (twenty zeros when blank) and the interest date are written as bank 001 does.
field<P> campo_do_001(int from)
{
    // The loop may walk a member of the temporary because binding the range to a data member keeps
    // the whole returned object alive. Fetching the list through an accessor function would not
    // give that guarantee. The field found is returned by value, so it outlives the table.
    for (auto& f : cob001::remessa_240().segmento_p)
        if (f.from == from) return f;
    // This runs while remessa_240_085 is being built at start-up, where nothing can catch it: if
    // bank 001 no longer had a field starting at 38 or 119, the program would end before doing any
    // work.
    throw std::logic_error("segment P of bank 001 has no field at " + std::to_string(from));
}

cob001::campos_remessa_240 remessa_240()
{
    // A fresh set of bank 041's tables, owned here, so each can be moved into com_diferencas once
    // without touching what bank 041 itself uses.
    auto b = cob041::remessa_240();
    const field<P> banco{1, 3, fixed(codigo_085)};
    // Used by both headers. The payer's field in segment Q has its own mapping, since its third
    // value is 9 where the beneficiary's is 3.
    const field<P> inscricao_cedente{18, 1, raw, [](const P& r) {
        return inscricao(r.item.Cedente.TipoInscricao, "1", "2", "3");
    }};
    // The tables are matched to their records by position: the two headers, segments P, Q and R,
    // then the two trailers. Keep that order, and keep banco in each of the seven, or a record
    // would go out with the bank code of the table it came from.
    return {
        com_diferencas(std::move(b.header_arquivo), {
            banco,
            inscricao_cedente,
            { 103,  30, alfa,  [](const P&) { return nome_085; } },
            { 164,   3, fixed("087") },
        }),
        com_diferencas(std::move(b.header_lote), {
            banco,
            {  14,   3, fixed("045") },
            inscricao_cedente,
            { 200,   8, zeros },
        }),
        com_diferencas(std::move(b.segmento_p), {
            banco,
            {  16,   2, raw,   movimento },
            campo_do_001(38),
            {  58,   1, fixed("1") },
            {  59,   1, fixed("0") },
            {  60,   1, fixed("1") },
            {  61,   2, raw,   [](const P& p) { return emissao_boleto(p.item, "11", "22"); } },
            { 107,   2, raw,   especie },
            campo_do_001(119),
            { 221,   1, raw,   [](const P& r) { return dias_de_protesto_085(r.item) > 0 ? "1" : "3"; } },
            { 222,   2, num,   [](const P& r) -> value {
                  // Column 221 calls the same function, so the flag and the day count agree. A
                  // protest ten days after the due date gives 1 there and passes 10 on here; with
                  // no protest, 221 holds 3 and this field gets an empty value instead of a count.
                  const std::int64_t dias = dias_de_protesto_085(r.item);
                  if (dias == 0) return {};
                  return dias_de_protesto(dias);
              } },
            { 224,   1, fixed("2") },
            { 225,   3, blanks },
            { 228,   2, fixed("09") },
            { 230,  10, zeros },
            { 240,   1, blanks },
        }),
        com_diferencas(std::move(b.segmento_q), {
            banco,
            {  16,   2, raw,   movimento },
            {  18,   1, num,   [](const P& r) { return inscricao(r.item.Sacado.TipoInscricao, "1", "2", "9"); } },
        }),
        com_diferencas(std::move(b.segmento_r), {
            banco,
            {  16,   2, raw,   movimento },
        }),
        com_diferencas(std::move(b.trailer_lote), {banco}),
        com_diferencas(std::move(b.trailer_arquivo), {banco}),
    };
}

// The unqualified call is this file's remessa_240, not bank 041's, of which only P is brought in
// by name. Built once and then only read, the layouts serve every run.
const cob041::layouts_remessa_240 remessa_240_085{codigo_085, remessa_240()};

// ---- CNAB 240 return ----

const auto motivos_letras = std::to_array<const char*>({
    "A1-Rejeição da Alteração do Número Controle do Participante ",
    "A2-Rejeição da Alteração dos dados do sacado ",
    "A3-Rejeição da Alteração dos dados do sacador/avalista ", "A4-Sacado DDA ",
    "A5-Registro Rejeitado - Titulo já Liquidado ", "A6-Código do Convenente Inválido ou Encerrado ",
    "A7-Titulo já se encontra em situação Pretendida ",
    "A8-Valor do Abatimento inválido para cancelamento ", "A9-Não autorizado pagamento parcial ",
    "B1-Autorizado recebimento parcial ",
});

// One entry for each code from 00 to 99, in order and without gaps, each beginning with its two
// digits.
const auto motivos_numeros = std::to_array<const char*>({
    "00-Crédito ou Débito Efetivado ", "01-Código do Banco Inválido ",
    "02-Código do Registro Detalhe Inválido ", "03-Código do Segmento Inválido ",
    "04-Código de Movimento Não Permitido para Carteira ", "05-Código de Movimento Inválido ",
    "06-Tipo/Número de Inscrição do Cedente Inválidos ", "07-Agência/Conta/DV Inválido ",
    "08-Nosso Numero Inválido ", "09-Nosso Numero Duplicado ", "10-Carteira Inválida ",
    "11-Forma de Cadastramento do Titulo Invalido ", "12-Tipo de Documento Inválido ",
    "13-Identificação da Emissão do Bloqueto Inválida ",
    "14-Identificação da Distribuição do Bloqueto Inválida ",
    "15-Características da Cobrança Incompatíveis ", "16-Data de Vencimento Inválida ",
    "17-Data de Vencimento Anterior a Data de Emissão ", "18-Vencimento Fora do Prazo de Operação ",
    "19-Título a Cargo de Bancos Correspondentes com Vencimento Infêrior a XX Dias ",
    "20-Valor do Título Inválido ", "21-Esécie do Titulo Inválida ",
    "22-Espécie do Titulo Não Permitida para a Carteira ", "23-Aceite Inválido ",
    "24-Data da Emissão Inválida ", "25-Data da Emissão Posterior a Data de Entrada ",
    "26-Código de Juros de Mora Inválido ", "27-Valor/Taxa de Juros de Mora Inválido ",
    "28-Código do Desconto Inválido ", "29-Valor do Desconto Maior ou Igual ao Valor do Título ",
    "30-Desconto a Conceder Não Confere ", "31-Concessão de Desconto - Já Existe Desconto Anterior ",
    "32-Valor do IOF Inválido ", "33-Valor do Abatimento Inválido ",
    "34-Valor do Abatimento Maior ou Igual ao Valor do Título ", "35-Valor a Conceder Não Confere ",
    "36-Concessão de Abatimento - Já Existe Abatimento Anterior ",
    "37-Código para Protesto Inválido ", "38-Prazo para Protesto Inválido ",
    "39-Pedido de Protesto Não Permitido para o Título ", "40-Título com Ordem de Protesto Emitida ",
    "41-Pedido de Cancelamento/Sustação para Titulos sem Instrução de Protesto ",
    "42-Código para Baixa/Devolução Inválido ", "43-Prazo para Baixa/Devolução Inválido ",
    "44-Código da Moeda Inválido ", "45-Nome do Sacado Não Informado ",
    "46-Tipo/Número de Inscrição do Sacado Inválidos ", "47-Endereço do Sacado Não Informado ",
    "48-CEP Inválido ", "49-CEP Sem Praça de Cobrança(Não Localizado) ",
    "50-CEP Referente a um Banco Correspondente ", "51-CEP Incompatível com a Unidade da Federação ",
    "52-Unidade da Federação Inválida ",
    "53-Tipo/Número de Inscrição do Sacador/Avalista Inválidos ",
    "54-Sacador/Avaliesta Não Informado ", "55-Nosso Número no Banco Correspondente Não Informado ",
    "56-Código do Banco Correspondente Não Informado ", "57-Código da Multa Inválido ",
    "58-Data da Multa Inválida ", "59-Valor/Percentual da Multa Inválido ",
    "60-Movimento para Título Não Cadastrado ", "61-Alteração da Agência Cobradora/DV Inválida ",
    "62-Tipo de Impressão Inválido ", "63-Entrada para Título já Cadastrado ",
    "64-Número da Linha Inválido ", "65-Código do Banco para Débito Inválido ",
    "66-Agência/Conta/DV para Débito Inválido ",
    "67-Dados para Débito incompatível com a Identificação da Emissão do Bloqueto ",
    "68-Débito Automático Agendado ", "69-Débito Não Agendado - Erro nos Dados da Remessa ",
    "70-Débito Não Agendado - Sacado Não Consta do Cadastro de Autorizante ",
    "71-Débito Não Agendado - Cedente Não Autorizado pelo Sacado ",
    "72-Débito Não Agendado - Cedente Não Participa da Modalidade Débito Automático ",
    "73-Débito Não Agendado - Código de Moeda Diferente de Real(R$) ",
    "74-Débito Não Agendado - Data Vencimento Inválida ",
    "75-Débito Não Agendado, Conforme seu Pedido, Título Não Registrado ",
    "76-Débito Não Agendado, Tipo/Num. Inscrição do Debitado, Inválido ",
    "77-Transferência para Desconto Não Permitida para a Carteira do Título ",
    "78-Data Inferior ou Igual ao Vencimento para Débito Automático ",
    "79-Data Juros de Mora Inválido ", "80-Data do Desconto Inválida ",
    "81-Tentativas de Débito Esgotadas - Baixado ", "82-Tentativas de Débito Esgotadas - Pendente ",
    "83-Limite Excedido ", "84-Número Autorização Inexistente ", "85-Título com Pagamento Vinculado ",
    "86-Seu Número Inválido ", "87-e-mail/SMS enviado ", "88-e-mail Lido ",
    "89-e-mail/SMS devolvido - endereço de e-mail ou número do celular incorreto ",
    "90-e-mail devolvido - caixa postal cheia ", "91-e-mail/número do celular do sacado não informado ",
    "92-Sacado optante por Bloqueto Eletônico - e-mail não enviado ",
    "93-Código para emissao de bloqueto não permite envio de e-mail ",
    "94-Código da Carteira inválido para envio e-mail ", "95-Contrato não permite o envio de e-mail ",
    "96-Número de Contrato inválido ", "97-Rejeição da alteração do prazo limite de recebimento ",
    "98-Rejeição de dispensa de prazo limite de recebimento ",
    "99-Rejeição da alteração do número do título dado pelo cadente ",
});
// Catches a lost comma: two neighbouring string literals would silently join into one entry, and
// the count would drop from 100 to 99.
static_assert(motivos_letras.size() == 10 && motivos_numeros.size() == 100);

// Several codes may share a kind, as 3 and 30 do for a refused registration. A code not listed
// becomes toRetornoOutrasOcorrencias, so an unknown movement does not stop the reading of a
// return.
TTipoOcorrencia ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3:
    case 30: return toRetornoRegistroRecusado;
    case 6: return toRetornoLiquidado;
    case 7: return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 8: return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 9: return toRetornoBaixado;
    case 12: return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13: return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 17: return toRetornoLiquidadoSemRegistro;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20:
    case 45: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoRetiradoDeCartorio;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoComandoRecusado;
    case 27: return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28: return toRetornoDebitoTarifas;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Bank 001's return tables: a longer beneficiary code, the kinds of this bank's movements with no
// text of their own, its reasons, and no paid amount in segment U.
const cob001::campos_retorno_240 retorno_001 = cob001::retorno_240();

// The beneficiary code is taken from columns 33-52, twenty characters wide.
const return_layout<TgbCedente> header_arquivo_retorno{"085 CNAB 240 retorno header de arquivo", 240,
                                                       com_diferencas(retorno_001.header_arquivo, {
    {  33,  20, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
})};

// The fields are bank 001's unchanged; only the layout's name is this bank's.
const return_layout<TgbCobranca> header_lote_retorno{"085 CNAB 240 retorno header de lote", 240,
                                                     retorno_001.header_lote};

const return_layout<TgbTitulo> segmento_t_retorno{"085 CNAB 240 retorno segmento T", 240,
                                                  com_diferencas(retorno_001.segmento_t, {
    {  16,   2, [](TgbTitulo& t, const cut& v) { t.TipoOcorrencia = ocorrencia(cnab::numero_do_codigo(v)); } },
    { 214,  10, [](TgbTitulo& t, const cut& v) {
          // The ten columns have room for five two-character codes. The raw text is kept on the
          // title as well as its description, which is made from it and so must come second.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando =
              describe_reasons(t.MotivoRejeicaoComando, &TgbBanco085::VerificaMotivoRejeicaoComando240);
      } },
})};

std::vector<return_field<TgbTitulo>> sem_valor_pago(std::vector<return_field<TgbTitulo>> campos)
{
    // The field is found by its exact first column, 78. If bank 001's table moved it, nothing
    // would be removed and no error raised, unlike in campo_do_001. The list is a by-value copy,
    // so retorno_001 keeps its field.
    std::erase_if(campos, [](const return_field<TgbTitulo>& f) { return f.from == 78; });
    return campos;
}

const return_layout<TgbTitulo> segmento_u_retorno{"085 CNAB 240 retorno segmento U", 240,
                                                  sem_valor_pago(retorno_001.segmento_u)};

}  // namespace

bool TgbBanco085::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Any layout other than laCNAB240 ends in the exception below, before Remessa is touched.
    if (ACobranca.LayoutArquivo == laCNAB240) return GerarRemessaCNAB240(ACobranca, Remessa);
    throw std::runtime_error(Format(
        "A geração de arquivo de remessa para o %s não está está disponível para o layout CNAB400",
        {nome_085}));
}

bool TgbBanco085::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // One callback per layout. The second only throws, so its bool return type has to be spelled
    // out; it would otherwise be deduced as void and no longer match the first.
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetornoCNAB240(ACobranca, Retorno); },
                            []() -> bool { throw std::runtime_error("O retorno para Layout CNAB400 não disponível."); });
}

bool TgbBanco085::GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return cob041::gerar_remessa_240(ACobranca, Remessa, remessa_240_085, codigo_085, nome_085);
}

bool TgbBanco085::LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler_retorno_240_t_u(ACobranca, Retorno, codigo_085, nome_085, header_arquivo_retorno, header_lote_retorno,
                               segmento_t_retorno, segmento_u_retorno);
}

std::string TgbBanco085::VerificaMotivoRejeicaoComando240(std::string_view sMotivo)
{
    // The letter codes are tried first, then the numbers. "A5" is found among the letters; "08" is
    // not, converts to 8 and gets the text for a bad our-number; "ZZ" is no number and comes back
    // as "ZZ-Retorno não tratado ". A blank reason gives an empty text.
    const std::string motivo = Trim(sMotivo);
    if (motivo.empty()) return {};
    const std::string letras = texto_do_codigo(motivos_letras, motivo);
    if (!letras.empty()) return letras;
    int numero = 0;
    // Success is reported apart from the number because 0 is a real code, "00", and could not also
    // stand for text that is not numeric.
    if (!cnab::codigo_numerico(sMotivo, numero)) return motivo + "-Retorno não tratado ";
    const std::string texto = texto_do_numero(motivos_numeros, numero);
    // Reached with an empty text only when the number has no entry in the table; the message then
    // quotes the code as received, trimmed.
    return texto.empty() ? "Retorno não tratado Código: " + motivo + "; " : texto;
}

void register_TgbBanco085()
{
    // Only the two entry points that check the layout are published, so a caller going by name
    // cannot reach the CNAB 240 methods directly.
    runtime::RegisterClass<TgbBanco085>("TgbBanco085", {{"GerarRemessa", &TgbBanco085::GerarRemessa},
                                                        {"LerRetorno", &TgbBanco085::LerRetorno}});
}

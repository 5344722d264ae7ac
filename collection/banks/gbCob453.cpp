/*
 * Writes the CNAB 240 remittance and reads the CNAB 240 return of bank 453, largely with other
 * banks' records. For the remittance, bank 409's batch header and segments P and Q are taken with
 * this bank's code and, for the first two, a list of replaced positions; the file header and the
 * trailers are set out here. In the return, the two headers fill the run and one remitter, segment
 * T copies that remitter into the title and adds its own fields, and bank 104's segments U and W
 * complete the same title.
 */
#include "collection/banks/gbCob453.h"

#include <array>
#include <stdexcept>
#include <string>

#include "collection/banks/gbCob001.h"
#include "collection/banks/gbCob104.h"
#include "collection/banks/gbCob409.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cob7::P;

// The tenth digit of the number takes no part.
std::string TgbBanco453::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // A shorter number is zero-filled to ten characters before the digit is calculated. A number
    // of exactly ten, 1234567890, stays as it is and leaves 123456789 for the modulo 11.
    const std::string dez = PreencherCampo(Copy(ATitulo.NossoNumero, 1, 11), 10, false, '0');
    return CalcularModulo11(Copy(dez, 1, 9), 9, false);
}

// The bar code and the slip's texts are bank 104's.
std::string TgbBanco453::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return TgbBanco104::GetCampoLivreCodigoBarra(ATitulo);
}

void TgbBanco453::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    TgbBanco104::FormatarBoleto(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento);
}

// ---- remittance ----

namespace {

// The two digits go out together at 61-62 of segment P. A value without a case is sent as 52;
// nothing is raised.
std::string emissao(TEmissaoBoleto e)
{
    switch (e) {
    case ebBancoEmite: return "11";
    case ebClienteEmite: return "22";
    case ebBancoReemite: return "41";
    default: return "52";
    }
}

// Bank 001's codes, and one of this bank's own.
std::string especie(TEspecieDocumento e)
{
    // The insurance policy is tested first, so bank 001's table is not asked about it; a change to
    // the other codes there also changes this bank's segment P.
    return e == edApoliceSeguro ? "20" : cob001::especie_remessa_240(e);
}

// A protest date on or before the due date counts as no protest. Segment P uses this test both for
// the code at 221 and for the days at 222, so the two cannot contradict each other.
bool com_protesto(const TgbTitulo& t)
{
    return t.DataProtesto > t.DataVencimento;
}

// The three codes are one character long because the field at 18 of the file header is one
// position wide.
std::string inscricao_cedente(const P& p)
{
    return inscricao(p.item.Cedente.TipoInscricao, "1", "2", "3");
}

// The remitter comes from a title, the date and time from the run's DataArquivo. Agency and
// account are written twice: the agency at 53 with 5 positions and at 202 with 4, the account at
// 62 and at 192 with 10 each. A change to how either is written has to be made in both places.
const record_layout<P> header_arquivo{"453 CNAB 240 header de arquivo", 240, {
    //  from width  format         value
    {   1,   3, fixed("453") },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    {  18,   1, raw,   inscricao_cedente },
    {  19,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  33,   8, fixed("COBRANCA") },
    {  41,  12, blanks },
    {  53,   5, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    // Blank-filled here, zero-filled in the batch header and segment P.
    {  58,   1, num_blanks, [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,   3, fixed("000") },
    {  62,  10, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  72,   1, fixed("0") },
    {  73,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    { 103,  30, alfa,  [](const P&) { return "RURAL"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const P& p) { return p.run.DataArquivo; } },
    // The bank has always been sent file 1 here.
    { 158,   6, fixed("000001") },
    { 164,   3, fixed("030") },
    { 167,   5, fixed("0    ") },
    { 172,  20, blanks },
    { 192,  10, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    { 202,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    { 206,  35, blanks },
}};

// Only the listed positions differ from bank 409's batch header. The others, such as 1 to 11, 17
// to 33 and 54 to 59, follow cob409::header_lote, so a change there changes this file too. A
// replacement must end where the next field begins: 34 + 8 = 42 and 42 + 12 = 54.
const record_layout<P> header_lote{"453 CNAB 240 header de lote", 240, com_diferencas<P>(cob409::header_lote("453"), {
    {  12,   2, fixed("00") },
    {  14,   3, fixed("020") },
    {  34,   8, fixed("COBRANCA") },
    {  42,  12, blanks },
    {  60,   3, fixed("000") },
    {  63,  10, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  73,   1, fixed("0") },
})};

// Positions not listed stay bank 409's. NossoNumero is expected with 12 characters, counted from
// 1: of 123456789012 the field at 38 takes 5678901 and the one at 45 takes 2, and the first four
// are not sent. A shorter number leaves the field at 45 without a digit. SeuNumero goes out twice,
// as a number at 63 and as text at 206.
const record_layout<P> segmento_p{"453 CNAB 240 segmento P", 240, com_diferencas<P>(cob409::segmento_p("453"), {
    {  24,   3, fixed("000") },
    {  27,  10, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  37,   1, fixed("0") },
    {  38,   7, num,   [](const P& p) { return Copy(p.item.NossoNumero, 5, 7); } },
    {  45,   1, num,   [](const P& p) { return Copy(p.item.NossoNumero, 12, 1); } },
    {  46,  12, blanks },
    {  61,   2, raw,   [](const P& p) { return emissao(p.item.EmissaoBoleto); } },
    {  63,  15, num,   [](const P& p) { return p.item.SeuNumero; } },
    { 101,   5, fixed("00020") },
    { 106,   1, fixed("1") },
    { 107,   2, raw,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
    { 119,   8, fixed("00000000") },
    { 127,  15, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 196,  10, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    { 206,  15, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    { 221,   1, raw,   [](const P& p) { return com_protesto(p.item) ? "1" : "3"; } },
    // Only the last two digits of a longer count, as the bank has always read them.
    { 222,   2, num,   [](const P& p) -> value {
           // Without a protest the days get no value, to go with the 3 at 221. DaysBetween counts
           // whole days without a sign, so the order of the two dates does not matter: a protest
           // 10 days after the due date gives 10, and one 105 days after it is sent as 05.
           if (!com_protesto(p.item)) return {};
           return IntToStr(DaysBetween(p.item.DataProtesto, p.item.DataVencimento));
       } },
    { 224,   1, fixed("0") },
    { 225,   3, fixed("000") },
    { 230,  10, fixed("0000000000") },
    { 240,   1, blanks },
})};

// Bank 409's segment with nothing but the bank code changed; a difference for this bank would need
// com_diferencas, as in segment P.
const record_layout<P> segmento_q{"453 CNAB 240 segmento Q", 240, cob409::segmento_q("453")};

// The batch number and the record count come from the run. Positions 24 to 46 and 68 to 90 are
// zeros whatever the batch holds, so no sum of the titles' values is sent.
const record_layout<P> trailer_lote{"453 CNAB 240 trailer de lote", 240, {
    {   1,   3, fixed("453") },
    {   4,   4, counter, [](const P& p) { return IntToStr(p.batch); } },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const P& p) { return IntToStr(p.batch_records); } },
    {  24,  23, zeros },
    {  47,  21, blanks },
    {  68,  23, zeros },
    {  91, 150, blanks },
}};

// From position 9 to the end the record is blank (9 + 232 = 241), so the file closes without any
// count of its batches or records.
const record_layout<P> trailer_arquivo{"453 CNAB 240 trailer de arquivo", 240, {
    {   1,   3, fixed("453") },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9, 232, blanks },
}};

}  // namespace

// False means a layout other than CNAB 240. A title of another bank raises instead.
bool TgbBanco453::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Tested before the list is cleared, so a refused layout leaves the caller's Remessa as it
    // was.
    if (ACobranca.LayoutArquivo != laCNAB240) return false;
    Remessa.Clear();
    // The first title is checked ahead of the writing because the headers take the remitter's data
    // from a title. The count is tested since an empty list has no title 0. The check below covers
    // the titles again during the writing.
    if (ACobranca.Titulos.Count() > 0) cob409::do_banco_240(ACobranca.Titulos[0], banco);
    // Built at the first call and kept for later ones. That works because it holds no data of a
    // run: the layouts are constants, the check captures nothing, and the run is handed to write.
    // Anything that belongs to one remittance must not be captured here. A title's segment P is
    // listed before its Q.
    static const remittance_240<TgbTitulo> remessa{
        .file_header = header_arquivo,
        .batch_header = header_lote,
        .segments = {{segmento_p}, {segmento_q}},
        .batch_trailer = trailer_lote,
        .file_trailer = trailer_arquivo,
        .check = [](const TgbTitulo& t) { cob409::do_banco_240(t, banco); },
    };
    remessa.write(ACobranca, Remessa);
    return true;
}

// ---- return ----

namespace {

// What a return code stands for: the text shown for it and the type given to the title.
struct ocorrencia {
    // Points to a literal of the table below, so nothing has to be freed.
    const char* texto;
    TTipoOcorrencia tipo;
};

// The size has to match the number of rows: a larger one would add rows with code 0 and a null
// text, which ler_ocorrencia would assign to a string when it meets code 0. The rows may stand in
// any order, but a code must appear once, since the first match wins. Codes 3, 26 and 30 carry the
// two refusal types that make ler_motivo look for a reason.
const std::array<std::pair<int, ocorrencia>, 20> ocorrencias{{
    {2, {"02-Entrada Confirmada", toRetornoRegistroConfirmado}},
    {3, {"03-Entrada Regeitada", toRetornoRegistroRecusado}},
    {6, {"06-Liquidação", toRetornoLiquidado}},
    {9, {"09-Baixa", toRetornoBaixado}},
    {12, {"12-Conf. Receb. Instr. de Abtimento", toRetornoRecebimentoInstrucaoConcederAbatimento}},
    {13, {"13-Conf. Receb. Instr. de Canc. de Abtimento", toRetornoRecebimentoInstrucaoCancelarAbatimento}},
    {14, {"14-Conf. Receb. Instrução de Vencimento", toRetornoRecebimentoInstrucaoAlterarVencimento}},
    {17, {"17-Liquidação Após Baixa ou Liquidação Título Não Registrado", toRetornoLiquidado}},
    {19, {"19-Confirmação Recebimento Instrução de Protesto", toRetornoRecebimentoInstrucaoProtestar}},
    {20, {"20-Confirmação Recebimento Instrução de Sustação/Cancelamento de Protesto",
          toRetornoRecebimentoInstrucaoSustarProtesto}},
    {23, {"23-Remessa a Cartório (Aponte em Cartório)", toRetornoEncaminhadoACartorio}},
    {24, {"24- Retirada de Cartório e Manutenção em Carteira", toRetornoRetiradoDeCartorio}},
    {25, {"25-Protestado e Baixado (Baixa por Ter Sido Protestado)", toRetornoProtestado}},
    {26, {"26-Instrução Rejeitada", toRetornoComandoRecusado}},
    {27, {"27-Confirmação do Pedido de Alteração de Outros Dados", toRetornoRecebimentoInstrucaoAlterarDados}},
    {28, {"28-Débito de Tarifas/Custas", toRetornoDebitoTarifas}},
    {30, {"30-Alteração de Dados Rejeitada", toRetornoRegistroRecusado}},
    {43, {"43-Estorno de Protesto/Sustação", toRetornoProtestoOuSustacaoEstornado}},
    {44, {"44-Estorno de Protesto/Sustação", toRetornoBaixaOuLiquidacaoEstornada}},
    {45, {"45-Alteração de dados", toRetornoDadosAlterados}},
}};

// Each text begins with its code, 01 to 99 in order.
const std::array<const char*, 99> motivos{
    "01 - Codigo do banco invalido",
    "02 - Código do registro invalido",
    "03 - Código do segmento invalido",
    "04 - Código do movimento invalido nao permitido a carteira",
    "05 - Código de movimento invalido",
    "06 - Tipo/numero de inscricao do cedente invalidos",
    "07 - Agência/Conta/DV invalido",
    "08 - Nosso numero invalido",
    "09 - Nosso numero duplicado",
    "10 - Carteira invalida",
    "11 - Data de Geracao Invalida",
    "12 - Tipo de documento invalido",
    "13 - Identificacao da emissao do bloqueto invalida",
    "14 - Identificacao da distribuicao do bloqueto invalida",
    "15 - Caracteristicas da cobrança incompativeis",
    "16 - Data de vencimento invalida",
    "17 - Dt. Vencto anterior a Dt. Emissao",
    "18 - Vencto fora do prazo de operacao",
    "19 - Tit. a cargo de bco corr, vencto inf. a xx",
    "20 - Valor do titulo invalido",
    "21 - Especie do titulo invalida",
    "22 - Especie nao permitida para a carteira",
    "23 - Aceite invalido",
    "24 - Data da emissao invalida",
    "25 - Data da emissao posterior a data de entrada",
    "26 - Codigo de juros de mora invalido",
    "27 - Valor/Taxa de juros de mora invalido",
    "28 - Codigo do desconto invalido",
    "29 - Valor do desconto maior ou igual ao valor do titulo",
    "30 - Desconto a conceder nao confere",
    "31 - Ja existe desconto anterior",
    "32 - Valor do IOF invalido",
    "33 - Valor do abatimento invalido",
    "34 - Valor do abatimento maior ou igual ao valor do titulo",
    "35 - Abatimento a conceder nao confere",
    "36 - Ja existe desconto anterior",
    "37 - Codigo para protesto invalido",
    "38 - Prazo para protesto invalido",
    "39 - Ped. protesto nao permitido para titulo",
    "40 - Titulo com ordem de protesto emitida",
    "41 - Ped Cancel/Sust p/tit s/instr prot",
    "42 - Codigo para baixa/devolucao invalido",
    "43 - Prazo para baixa/devolucao invalido",
    "44 - Codigo da moeda invalido",
    "45 - Nome do sacado nao informado",
    "46 - Tipo/numero de inscricao do sacado invalidos",
    "47 - Endereco do sacado não informado",
    "48 - CEP invalido",
    "49 - CEP sem praca de cobranca (nao localizado)",
    "50 - CEP referente a banco correspondente",
    "51 - CEP incompativel com UF",
    "52 - Unidade da federacao invalida",
    "53 - Tipo/numero de inscricao do sacador/avalista invalidos",
    "54 - Sacador Avalista nao informado",
    "55 - N.Num. no banco corresp. nao informado",
    "56 - Codigo do BCO corresp. nao informado",
    "57 - Codigo da multa invalido",
    "58 - Data da multa invalida",
    "59 - Valor/Percentual da multa invalido",
    "60 - Movimento para titulo nao cadastrado",
    "61 - Agencia cobradora invalida",
    "62 - Tipo de impressao invalido",
    "63 - Entrada para titulo ja cadastrado",
    "64 - Entrada invalida para cobranca caucionda",
    "65 - CEP do sacado nao encontrado",
    "66 - Agencia cobradora nao encontrada",
    "67 - Agencia cedente nao encontrada",
    "68 - Movimentacao invalida para o titulo",
    "69 - Alteracao de dados invalida",
    "70 - Apelido do cliente nao cadastrado",
    "71 - Erro na composição do arquivo",
    "72 - Lote de servico invalido",
    "73 - Codigo do cedente invalido",
    "74 - Cedente nao pertence a cobranca eletronica/apelido nao confere com cedente",
    "75 - Nome da empresa invalido",
    "76 - Nome do banco invalido",
    "77 - Codigo da remessa invalido",
    "78 - Data/Hora de geracao do arquivo invalida",
    "79 - Numero sequencial do arquivo invalido",
    "80 - Numero da versao do Layout do arquivo/lote invalido",
    "81 - Literal 'REMESSA-TESTE' valida somente para fase de testes",
    "82 - Literal 'REMESSA-TESTE' obrigatorio para fase de testes",
    "83 - Tipo/numero de inscricao da empresa invalidos",
    "84 - Tipo de operacao invalido",
    "85 - Tipo de servico invalido",
    "86 - Forma de lancamento invalido",
    "87 - Numero da remessa invalido",
    "88 - Numero da remessa menor/igual que da remessa anterior",
    "89 - Lote de servico divergente",
    "90 - Numero sequencial do registro invalido",
    "91 - Erro na sequência de segmento do registro detalhe",
    "92 - Código de movimento divergente entre grupo de segmentos",
    "93 - Quantidade de registros no lote invalido",
    "94 - Quantidade de registros no lote divergente",
    "95 - Quantidade de lotes do arquivo invalido",
    "96 - Quantidade de lotes no arquivo divergente",
    "97 - Quantidade de registros no arquivo invalido",
    "98 - Quantidade de registros no arquivo divergente",
    "99 - Codigo de DDD Inválido",
};

// Sets the original code, its description and the type together. ler_motivo depends on the type
// set here.
void ler_ocorrencia(TgbTitulo& t, const cut& v)
{
    t.OcorrenciaOriginal = v.text();
    const int codigo = cnab::numero_do_codigo(v);
    // The return inside the loop keeps the fallback below from overwriting a code that was found.
    for (const auto& [c, o] : ocorrencias)
        if (c == codigo) {
            t.DescricaoOcorrenciaOriginal = o.texto;
            t.TipoOcorrencia = o.tipo;
            return;
        }
    // The code stays readable in the text: an unlisted 99 gives "99- Ocorrencia não tratada".
    t.DescricaoOcorrenciaOriginal = t.OcorrenciaOriginal + "- Ocorrencia não tratada";
    t.TipoOcorrencia = toRetornoOutrasOcorrencias;
}

// The text replaces the code; a code without one, or that is no number, keeps it.
void ler_motivo(TgbTitulo& t, const cut& v)
{
    // Reasons are read for refusals only, so the occurrence must have been read first. For other
    // types the field at 214 is ignored and MotivoRejeicaoComando is left as it was.
    if (t.TipoOcorrencia != toRetornoRegistroRecusado && t.TipoOcorrencia != toRetornoComandoRecusado) return;
    const std::string codigo = v.text();
    int numero = 0;  // letters count as 0; a blank before a digit is a digit lost
    // Resetting to 0 sends a code that is no number to the fallback text, whatever the conversion
    // left in numero.
    if (!cnab::codigo_numerico(codigo, numero)) numero = 0;
    // The array starts at 0 and the codes at 1, hence the subtraction: 08 reads motivos[7], which
    // is "08 - Nosso numero invalido". The range test keeps the index within 0 to 98; 00 becomes
    // "00 - Outros motivos".
    t.MotivoRejeicaoComando = numero >= 1 && numero <= 99 ? motivos[static_cast<std::size_t>(numero - 1)]
                                                          : codigo + " - Outros motivos";
}

// The remitter of every title: bank 104's, with this bank's code and account (which segment T
// replaces).
const return_layout<TgbCedente> header_arquivo_retorno{"453 CNAB 240 retorno header de arquivo", 240, {
    {  33,  20, [](TgbCedente& c, const cut& v) {
          c.CodigoCedente = v.text();
          // The digit is not read from the file: it becomes the text "0", replacing what bank
          // 104's header fields may have left.
          c.DigitoCodigoCedente.assign(1, '0');
      } },
    {  59,  12, [](TgbCedente& c, const cut& v) {
          // A starting value for the titles. Segment T puts the number found at 27 over it, but
          // does not touch the digit set here.
          c.ContaBancaria.NumeroConta = v.text();
          c.ContaBancaria.DigitoConta.assign(1, '0');
      } },
}};

// These two go to the run, not to a title: the return's number and date are taken from the batch
// header.
const return_layout<TgbCobranca> header_lote_retorno{"453 CNAB 240 retorno header de lote", 240, {
    { 184,   8, [](TgbCobranca& r, const cut& v) { r.NumeroArquivo = inteiro_ou_zero(v); } },
    { 192,   8, [](TgbCobranca& r, const cut& v) { r.DataArquivo = data_ddmmyyyy_ou_zero(v); } },
}};

// The occurrence at 16 is listed before the reason at 214, out of the order of positions, because
// ler_motivo tests the type that ler_ocorrencia sets. NossoNumero is read from 38 to 45, the
// positions segment P fills with characters 5 to 12 of the number, so it is shorter than the
// 12-character number of the remittance.
const return_layout<TgbTitulo> segmento_t_retorno{"453 CNAB 240 retorno segmento T", 240, {
    {  16,   2, ler_ocorrencia },
    { 214,   2, ler_motivo },
    {  38,   8, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  27,  10, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  59,  15, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  74,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = data_ddmmyyyy_ou_zero(v); } },
    {  82,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = valor_ou_zero(v); } },
    { 133,   1, [](TgbTitulo& t, const cut& v) { t.Sacado.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    { 134,  15, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    { 149,  40, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    { 199,  15, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = valor_ou_zero(v); } },
}};

}  // namespace

// Returns what the shared reader returns once the file has passed the tests on its size; an empty,
// short or wrongly sized file raises.
bool TgbBanco453::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Cleared before any test, so after a refused file the run holds no titles of an earlier
    // return.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    // The first line alone decides the layout; the lengths of the others are not compared at this
    // point.
    const int tamanho = record(Retorno[0]).length();
    if (tamanho != 240) {
        // Set before the exception, so a caller that catches it finds laOutro in the run and not
        // the layout of an earlier file.
        ACobranca.LayoutArquivo = laOutro;
        throw std::runtime_error(Format("Tamanho de registro inválido: %d", {tamanho}));
    }
    // Set before the lines are counted: a 240 file that is too short raises with its layout
    // already recorded.
    ACobranca.LayoutArquivo = laCNAB240;
    // Headers and trailers alone, as the bank has always been read: nothing to process.
    if (Retorno.Count() < 4) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    // The headers lambda fills it and the T lambda copies it, both by reference. That holds
    // because the reading ends within this function, while cedente still exists.
    TgbCedente cedente;
    return return_240<TgbTitulo>{
        .checks = checks_240(ACobranca, banco.codigo, banco.nome),
        .headers = [&](const record& header, const record& lote) {
            // Bank 104's fields first, then this bank's over them; in the other order 104's
            // reading could replace the code and account meant for this bank.
            cob104::header_arquivo().read(header, cedente);
            header_arquivo_retorno.read(header, cedente);
            header_lote_retorno.read(lote, ACobranca);
        },
        // U and W are read as bank 104 reads them; a W follows the T and U of its title, whose
        // remitter it keeps.
        .group = {{'T', [&](const record& r, TgbTitulo& t) {
                       // The copy has to come before the segment is read: done afterwards, it
                       // would put the header's account back over the one segment T gives.
                       t.Cedente.Assign(cedente);
                       segmento_t_retorno.read(r, t);
                   }},
                  {'U', [](const record& r, TgbTitulo& t) { cob104::segmento_u().read(r, t); }, true},
                  {'W', [](const record& r, TgbTitulo& t) { cob104::segmento_w().read(r, t); }, true}},
    }.read(ACobranca, Retorno);
}

// The class can be found under this name once the function has been called.
void register_TgbBanco453()
{
    cob7::registrar<TgbBanco453>("TgbBanco453");
}

/*
 * Writes and reads CNAB 400 files from tables, where each row gives a column, a width and the
 * fixed text or function that fills or stores it. For a remittance, the layouts built from
 * header() and detalhe() go through gerar to the writer of the 237 family, which adds the trailer.
 * For a return, ler keeps the name and bank code of the header record in a local and copies them
 * into each title it reads from a type 1 record. The tables and these two functions also serve
 * other banks, which pass their own codes, layouts and columns, so a change here reaches their
 * files too.
 */
#include "collection/banks/gbCob224.h"

#include <array>
#include <stdexcept>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cnab400_224::P;

namespace cnab400_224 {

namespace {

// Position 108: the one-character code of the wallet; exact texts only.
std::string carteira(const std::string& c)
{
    // A text of one character counts as the code itself and goes through without a look at the
    // table, so a title may carry either "112" or "5".
    if (Length(c) == 1) return c;
    // Several wallets share a code ("208" and "224" both give "4"), so the wallet cannot be
    // recovered from the code. The size must match the number of rows: a row too few would leave
    // null pointers, which the comparison below must not meet.
    static const std::array<std::pair<const char*, const char*>, 29> codigos{{
        {"101", "1"}, {"107", "1"}, {"201", "2"}, {"207", "2"}, {"168", "3"}, {"208", "4"},
        {"224", "4"}, {"108", "5"}, {"112", "5"}, {"109", "6"}, {"117", "7"}, {"118", "8"},
        {"146", "9"}, {"149", "A"}, {"150", "A"}, {"122", "B"}, {"209", "C"}, {"152", "D"},
        {"155", "D"}, {"147", "E"}, {"166", "F"}, {"119", "G"}, {"138", "H"}, {"160", "I"},
        {"260", "I"}, {"153", "J"}, {"154", "J"}, {"143", "K"}, {"158", "L"},
    }};
    for (const auto& [de, para] : codigos)
        if (c == de) return para;
    // A wallet missing from the table raises no error here. "0101" is not "101" and ends up as an
    // empty text.
    return "";
}

// The beneficiary in the header and every detail: agency, account and digit of the first title.
std::string codigo_da_conta(const P& p)
{
    // The account comes from the first title of the run and not from p.item, so the header and all
    // details carry the same code. The list must hold at least one title when this is called.
    const TgbContaBancaria& c = list_of<TgbTitulo>(p.run)[0].Cedente.ContaBancaria;
    // Agency, account and digit make 4 + 8 + 1 = 13 characters: "1234", "00005678" and "9" give
    // "1234000056789". dividir_conta splits a 13-character text at the same places when the return
    // brings it back.
    return PreencherCampo(c.CodigoAgencia, 4, false, '0') + PreencherCampo(c.NumeroConta, 8, false, '0') +
           PreencherCampo(c.DigitoConta, 1, true, ' ');
}

}  // namespace

std::string inscricao(TTipoInscricao t)
{
    return cnab::inscricao(t, "01", "02", "00");
}

std::int64_t dias_de_protesto(const TgbTitulo& t)
{
    // A protest date equal to or before the due date means no protest, and so does a protest date
    // left at zero on a title with a due date.
    if (!(t.DataVencimento < t.DataProtesto)) return 0;
    // Dates are day counts with the time as a fraction, so 10.75 days become 10. A protest later
    // on the due date itself passes the test above, truncates to 0 and is refused below as less
    // than 5.
    const std::int64_t d = Trunc(t.DataProtesto - t.DataVencimento);
    // The result is therefore either 0 or between 5 and 99, which fits the two positions at column
    // 392.
    if (d > 99) throw std::runtime_error("Quantidade de dias para protesto maior que 99");
    if (d < 5) throw std::runtime_error("Quantidade de dias para protesto menor que 5");
    return d;
}

// Bank 224's own code and name stand in the rows at 77 and 80, so a bank that starts from these
// rows has to replace them. As a function it can be called while the constants of another source
// file are still being initialised.
std::vector<field<P>> header()
{
    // Each row starts where the one before ends (12 + 15 = 27, 27 + 20 = 47) and the last ends at
    // 400. Changing a width means moving its neighbours.
    return {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,  20, alfa,  codigo_da_conta },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, fixed("224") },
    {  80,  15, alfa,  [](const P&) { return TgbBanco224::nome; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101, 294, blanks },
    { 395,   6, fixed("000001") },
    };
}

std::vector<field<P>> detalhe()
{
    // Columns 157 and 392 both depend on dias_de_protesto and have to agree: a protest after 10
    // days writes "09" and 10, no protest writes "10" and 0. A term out of range throws while the
    // record is being built.
    return {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,  20, alfa,  codigo_da_conta },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,   8, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  71,  13, zeros },
    {  84,  24, blanks },
    { 108,   1, alfa,  [](const P& p) { return carteira(p.item.Carteira); } },
    { 109,   2, fixed("01") },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, fixed("224") },
    { 143,   5, zeros },
    { 148,   2, fixed("01") },
    { 150,   1, fixed("N") },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return dias_de_protesto(p.item) > 0 ? "09" : "10"; } },
    { 159,   2, fixed("00") },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // Zero stands for no date. The empty value leaves the column without a date instead of
           // formatting day zero.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  30, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 265,  10, blanks },
    { 275,  40, alfa,  [](const P& p) {
           // Only street, number and complement go here, because this layout has separate columns
           // for district, city and state. The detail of bank 237 joins all six into one field.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  30, alfa,  [](const P& p) { return cnab400_237::instrucoes(p.item, 30); } },
    { 382,   4, blanks },
    { 386,   6, zeros },
    { 392,   2, num,   [](const P& p) { return IntToStr(dias_de_protesto(p.item)); } },
    { 394,   1, fixed("R") },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
    };
}

void gerar(TgbCobranca& run, TStringList& lines, const record_layout<P>& header,
           const record_layout<P>& detalhe, const char* codigo, const char* nome)
{
    // The single detail writer has no condition, so it applies to all titles. Clearing the lines,
    // checking the bank of each title and writing the trailer happen in the called function.
    cnab400_237::gerar(run, lines, header, {{detalhe}}, codigo, nome);
}

// Codes 7, 22 and 31 have no row. Different codes can share a type, as 15, 16 and 17 do, so the
// type alone does not tell which code the bank sent. The size is repeated in the header's
// declaration and has to change with it.
const std::array<cnab400_237::texto_ocorrencia, 35> ocorrencias{{
    {2, "02-Entrada Confirmada", toRetornoEntradaTitulo},
    {3, "03-Entrada Rejeitada", toRetornoRegistroRecusado},
    {4, "04-Alteração de Dados - Nova Entrada", toRetornoDadosAlterados},
    {5, "05-Alteração de Dados - Baixa", toRetornoAlteracaoDadosBaixa},
    {6, "06-Liquidação Normal", toRetornoLiquidado},
    {8, "08-Liquidação em Cartório", toRetornoLiquidadoEmCartorio},
    {9, "09-Baixa Simples", toRetornoBaixado},
    {10, "10-Baixa por ter sido Liquidado", toRetornoBaixadoFrancoPagamento},
    {11, "11-Em Ser (só Retorno Mensal)", toRetornoTituloEmSer},
    {12, "12-Abatimento Concedido", toRetornoAbatimentoConcedido},
    {13, "13-Abatimento Cancelado", toRetornoAbatimentoCancelado},
    {14, "14-Vencimento Alterado", toRetornoVencimentoAlterado},
    {15, "15-Baixas Rejeitadas", toRetornoComandoRecusado},
    {16, "16-Instruções Rejeitadas", toRetornoComandoRecusado},
    {17, "17-Alteração de Dados Rejeitados", toRetornoComandoRecusado},
    {18, "18-Cobrança Contratual", toRetornoOutrasOcorrencias},
    {19, "19-Confirma Recebimento de Instrução de Protesto", toRetornoRecebimentoInstrucaoProtestar},
    {20, "20-Confirma Recebimento de Instrução de Sustação de Protesto/Tarifa", toRetornoRecebimentoInstrucaoSustarProtesto},
    {21, "21-Confirma Recebimento de Instrução de não Protestar", toRetornoRecebimentoInstrucaoSustarProtesto},
    {23, "23-Protesto Enviado a Cartório/Tarifa", toRetornoEncaminhadoACartorio},
    {24, "24-Instrução de Protesto Rejeitada/Sustada/Pendente", toRetornoBaixaOuLiquidacaoEstornada},
    {25, "25-Alegações do Sacado", toRetornoOutrasOcorrencias},
    {26, "26-Tarifa de Aviso de Cobrança", toRetornoDebitoTarifas},
    {27, "27-Tarifa de Extrato Posição", toRetornoDebitoTarifas},
    {28, "28-Tarifa de Relação das Liquidações", toRetornoDebitoTarifas},
    {29, "29-Tarifa de Manutenção de Títulos Vencidos", toRetornoDebitoTarifas},
    {30, "30-Débito Mensal de Tarifas (para Entradas e Baixas)", toRetornoDebitoTarifas},
    {32, "32-Baixa por ter sido Protestado", toRetornoBaixaPorProtesto},
    {33, "33-Custas de Protesto", toRetornoCustasCartorioDistribuidor},
    {34, "34-Custas de Sustação", toRetornoCustasCartorioDistribuidor},
    {35, "35-Custas de Cartório Distribuidor", toRetornoCustasCartorioDistribuidor},
    {36, "36-Custas de Edital", toRetornoCustasEdital},
    {37, "37-Tarifa de Emissão de Bloqueto/Tarifa de Envio de Duplicata", toRetornoDebitoTarifas},
    {38, "38-Tarifa de Instrução", toRetornoDebitoTarifas},
    {39, "39-Tarifa de Ocorrências", toRetornoDebitoTarifas},
}};

// The code is found in the two leading digits and not in the position, since the numbering has
// gaps: the entry at index 3 is reason 04. A new text has to begin with its code in the same way.
const std::array<const char*, 21> motivos{
    "00 - Ocorrência Aceita",
    "01 - Nosso Número Inválido",
    "02 - Não foi Possível Atribuir a Agência Cobradora pelo Cep",
    "04 - Sigla do Estado Inválido",
    "08 - Nome do Sacado não Informado ou Deslocado",
    "09 - Agência Encerrada",
    "10 - Logradouro não Informado ou Deslocado",
    "11 - Cep Inválido ou  não Numérico",
    "12 - Nome do Sacador não Informado ou Deslocado (Bancos Correspondentes)",
    "13 - Cep Incompatível com a Sigla do Estado",
    "14 - Nosso Número já Registrado no Cadastro do Banco",
    "15 - Nosso Número em Duplicidade em um mesmo Movimento",
    "29 - Categoria da Conta Inválida",
    "42 - Seu Número Duplicado",
    "52 - A Agência Cobradora Associada ao Cep é Banco Correspondente",
    "56 - Vencimento Superior a 180 dias da Data de Entrada",
    "60 - Valor do Abatimento Inválido",
    "61 - Juros de Mora maior que o Permitido",
    "67 - Valor do Título/Quantidade de Moeda Inválida",
    "70 - Limite de Vencimento Inferior a 10 Dias Corridos",
    "99 - Outros",
};

void dividir_conta(TgbContaBancaria& conta, const std::string& texto, int agencia)
{
    // The length decides the split, so the caller has to remove trailing blanks first; a padded
    // 20-character text would not be recognised as 12 or 13 long.
    const int n = Length(texto);
    conta.CodigoAgencia = Copy(texto, 1, agencia);
    // With a four-digit agency, "1234567890123" gives account "56789012" and digit "3". The
    // shorter "123456789012" gives account "5678901" and digit "2", and "12345678901" gives the
    // same account with a blank digit.
    conta.NumeroConta = Copy(texto, agencia + 1, (n == 13 || agencia > 4 ? 12 : 11) - agencia);
    conta.DigitoConta = n == 13 ? Copy(texto, 13, 1) : n == 12 ? Copy(texto, 12, 1) : " ";
}

std::vector<return_field<TgbTitulo>> detalhe_retorno()
{
    // These positions are those of the return and differ from the remittance: the document value
    // is written at 127 but read at 153. The rows receive just the title and the cut text, so
    // whatever depends on the leitor, such as the year rule, is read in ler.
    return {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    // The account code the remittance writes, or a shorter account without its digit.
    {  18,  20, [](TgbTitulo& t, const cut& v) { dividir_conta(t.Cedente.ContaBancaria, TrimRight(v.text()), 4); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  63,   8, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 108,   1, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) { cnab400_237::ler_ocorrencia(ocorrencias, t, v); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 166,   3, [](TgbTitulo& t, const cut& v) { t.LocalPagamento = v.text(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 378,   2, [](TgbTitulo& t, const cut& v) {
          // The trimmed code is stored first because the next line looks up its description from
          // the title.
          t.MotivoRejeicaoComando = cnab::codigo_aparado(v);
          t.DescricaoMotivoRejeicaoComando = cnab400_237::motivo(motivos, t.MotivoRejeicaoComando);
      } },
    };
}

namespace {

// Used by ler when the leitor brings no layout of its own.
const return_layout<TgbTitulo> detalhe_224{"224 CNAB 400 retorno detalhe", 400, detalhe_retorno()};

}  // namespace

bool ler(TgbCobranca& run, const TStringList& lines, const leitor& l)
{
    // Chosen once per file, so that the file, occurrence and credit dates all resolve their
    // two-digit years by the same rule.
    const regra_de_ano ano = l.seculo_corrente ? seculo_do_relogio() : regra_de_ano{};
    const return_layout<TgbTitulo>& detalhe = l.detalhe ? *l.detalhe : detalhe_224;
    // Filled by the header handler and read by the detail handler, so the header has to be
    // processed before the first detail. Both handlers hold references to locals, which is fine
    // because read finishes before this function returns.
    cnab400_237::cabecalho c;
    return return_400<TgbTitulo>{
        .checks = cnab400_237::checks(run, l.codigo, l.nome),
        .header = [&](const record& header) {
            c = {header.field(47, 30).trimmed(), header.text(77, 3)};
            run.DataArquivo = header.field(l.data_arquivo, 6).date_ddmmyy(ano);
            // With a column of 0 the run keeps the file number it already had.
            if (l.numero_arquivo > 0)
                run.NumeroArquivo = cnab::inteiro_aparado(header.field(l.numero_arquivo, 5));
        },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& t) {
                          // Name and bank code are not among the detail columns, so they are taken
                          // from the file header.
                          t.Cedente.Nome = c.nome;
                          t.Cedente.ContaBancaria.Banco.SetCodigo(c.banco);
                          detalhe.read(r, t);
                          t.DataOcorrencia = r.field(111, 6).date_ddmmyy(ano);
                          // Without the flag the field is left untouched rather than set to zero.
                          if (l.pagamento) t.Valorpagamento = r.field(254, 13).cents();
                          // Set after the layout has run, so a value that a bank's own layout
                          // stored in this field does not survive.
                          t.ValorOutrasDespesas = Currency();
                          const cut credito = r.field(l.credito, 6);
                          // Zeros or blanks mean that nothing was credited yet and give 0; they
                          // are never parsed as a date.
                          t.DataCredito = zeros_ou_brancos(credito) ? 0 : credito.date_ddmmyy(ano);
                      }}},
        .passed_over = "02345678",
    }.read(run, lines);
}

std::string ocorrencia(std::string_view codigo)
{
    return cnab400_237::texto_da_ocorrencia(ocorrencias, codigo);
}

}  // namespace cnab400_224

namespace {

const record_layout<P> header_224{"224 CNAB 400 header", 400, cnab400_224::header()};
// This is the layout for writing; the constant of the same name inside cnab400_224 is the one for
// reading.
const record_layout<P> detalhe_224{"224 CNAB 400 detalhe", 400, cnab400_224::detalhe()};

}  // namespace

bool TgbBanco224::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cnab400_224::gerar(ACobranca, Remessa, header_224, detalhe_224, codigo, nome);
    // There is no false result: a protest term out of range, for instance, is raised as an
    // exception.
    return true;
}

bool TgbBanco224::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Credit date at column 296 and no payment value. The remaining members keep their defaults:
    // bank 224's columns, the file date at 95 and the file number at 109.
    return cnab400_224::ler(ACobranca, Retorno, {codigo, nome, 296, false});
}

std::string TgbBanco224::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_224::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco224()
{
    TgbBanco224::registrar("TgbBanco224");
}

#pragma once
// The payment plug-ins: the state of one remittance run, the CNAB 240 batch driver and the
// driver of the files without batches that the members' record tables are written through, the
// code tables and routines several members share, their layout dispatch and the one
// registration list.
//
//   using pagto::R;
//   const cnab::record_layout<R> segmento_a{"001 pagamento CNAB 240 segmento A", 240, {...}};
//   const pagto::remessa_240 remessa{
//       .header_arquivo = {header_arquivo},
//       .header_lote = {header_lote},
//       .detalhes = {{{{segmento_o}}, pagto::tributo_com_codigo_barras},
//                    {{{segmento_j, marcar_empresa}, {segmento_j52}}, pagto::com_codigo_barras},
//                    {{{segmento_a, marcar_empresa}, {segmento_b}}}},
//       .trailer_lote = {trailer_lote},
//       .trailer_arquivo = {trailer_arquivo},
//       .verificar = pagto::verificar_banco,
//   };
//   return remessa.gerar(ACobranca, Remessa);
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "runtime/class_registry.h"
#include "runtime/currency.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"

namespace pagto {

// ---- the run ----

// Everything one remittance run remembers: a fresh one for each run, so that nothing a run
// leaves (an inscription code above all) ever reaches the next one.
struct estado {
    std::string CodigoBancoRemessa;       // the first title's bank, three digits
    std::string TipoInscricaoEmpresa;     // the company's code as the last writer set it
    std::string TipoInscricaoFavorecido;  // the payee's, likewise
    int IndiceTitulo = 0;                 // the title being written, 0-based in Titulos
    int NumeroLote = 1;                   // the open batch, from 1; batches written: NumeroLote - 1
    int QtdRegistrosLote = 0;             // detail records of the open batch, the one being written included
    int RegistroDoTitulo = 0;             // the record being written among its title's, from 1
    int SequencialTituloLote = 0;         // the title's number in its batch, where all its records share it
    TFormaLancamento FormaLote = flcreditocontacorrente;  // the open batch's first title's
    Currency ValorTotalLote;              // the open batch's titles written so far
    Currency ValorTotalArquivo;           // the closed batches'
    int QtdMoeda = 0;                     // never counted: the trailers write it as 0
    TDateTime momento = Now();            // one clock reading per run, so a header's date and time agree
};

// What a payment record is written from: the first title for the file header, the batch's first
// for its header, the title for its details, the batch's last for its trailer, the file's last
// for the file trailer.
struct registro {
    const TgbCobranca& run;
    const TgbTitulo& titulo;
    const estado& e;
    int linhas;  // lines already in the remittance
};
using R = registro;
using campos = std::vector<cnab::field<registro>>;

// One record: what it sets in the run's state before its line is built (an inscription code,
// checks that stop the run), then its table.
struct escritor {
    const cnab::record_layout<registro>& layout;
    std::function<void(estado&, const registro&)> antes{};
};

// One record of the title appended to Remessa: its antes, then its line.
void escrever(const escritor& w, estado& e, const TgbCobranca& run, const TgbTitulo& t,
              TStringList& Remessa);
// Every writer refuses an empty Titulos with "Não há títulos para gerar pagamento".
void exigir_titulos(const TgbCobranca& ACobranca);

// The records of one kind of title, chosen when the rule holds (always without one).
struct detalhe {
    std::vector<escritor> registros;
    std::function<bool(const TgbTitulo&)> quando{};
    int contados = 0;  // records the batch counts for the title: those written unless given
};

// The rules of bank 001's detail kinds: a bar code with the forma flPagTribCodBarra is a tax
// bill (segment O), any other bar code a bill (segments J and J-52), none a credit (A and B).
bool tributo_com_codigo_barras(const TgbTitulo& t);
bool com_codigo_barras(const TgbTitulo& t);

// A CNAB 240 payment remittance. A batch is a run of consecutive titles that mesmo_lote keeps
// with the batch's first (by default: of its FormaLancamento); titles are never sorted or
// regrouped, so a forma that comes back opens a new batch. Each title writes the records of the
// first detail kind whose rule holds; valor (Valorpagamento by default) joins ValorTotalLote
// before its first record. The lines go to Remessa as they are written; a failure stops the run
// with the lines so far, which the host does not save.
struct remessa_240 {
    escritor header_arquivo;
    escritor header_lote;
    std::vector<detalhe> detalhes;
    escritor trailer_lote;
    escritor trailer_arquivo;
    std::function<void(const registro&)> verificar{};  // each title, before its records
    std::function<Currency(const TgbTitulo&)> valor = [](const TgbTitulo& t) { return t.Valorpagamento; };
    std::function<bool(const TgbTitulo& primeiro, const TgbTitulo& t)> mesmo_lote =
        [](const TgbTitulo& primeiro, const TgbTitulo& t) {
            return t.FormaLancamento == primeiro.FormaLancamento;
        };
    // Each title after the check, before its records: for writers that store derived values
    // back into the titles.
    std::function<void(TgbTitulo&, const estado&)> preparar{};

    // Refuses an empty Titulos with "Não há títulos para gerar pagamento"; true once written.
    bool gerar(const TgbCobranca& ACobranca, TStringList& Remessa) const;
};

// A payment file without batches: a header from the first title, each title's detail records
// (the first kind whose rule holds) in list order, a trailer from the last title. Titles write
// their value into ValorTotalArquivo; QtdRegistrosLote counts the detail records.
struct remessa_arquivo {
    escritor header;
    std::vector<detalhe> detalhes;
    escritor trailer;
    std::function<void(const registro&)> verificar{};
    std::function<Currency(const TgbTitulo&)> valor = [](const TgbTitulo& t) { return t.Valorpagamento; };
    std::function<void(TgbTitulo&, const estado&)> preparar{};

    bool gerar(const TgbCobranca& ACobranca, TStringList& Remessa) const;
};

// ---- checks and codes the members share ----

// The cedente's bank of a title as the files write it: three digits.
std::string banco_do_titulo(const TgbTitulo& t);
// Every title of the file belongs to the first title's bank: otherwise "O título (Nosso Número:
// %s) não pertence ao banco %s " (sic, with its trailing blank).
void verificar_banco(const registro& r);
// Fails with "Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s".
[[noreturn]] void ocorrencia_invalida(const TgbTitulo& t);

// What the records set in the run before their line: the cedente's code of the file header
// ("1", "2", "3") and of the details ("1", "2", "9"), the payee's ("1", "2", "9").
void empresa_do_header(estado& e, const registro& r);
void empresa_do_detalhe(estado& e, const registro& r);
void favorecido(estado& e, const registro& r);

// A code table of an enumeration: each member with a code; a member without one has none.
template <class E>
struct codigo {
    E valor;
    const char* texto;
};
template <class E>
using tabela = std::vector<codigo<E>>;

// The code of Valor in the table, or nullptr.
template <class E>
const char* codigo_de(const tabela<E>& t, E valor)
{
    for (const auto& c : t)
        if (c.valor == valor) return c.texto;
    return nullptr;
}
// The same, refusing a member without a code with ocorrencia_invalida of the title.
template <class E>
std::string codigo_ou_recusa(const tabela<E>& t, E valor, const TgbTitulo& titulo)
{
    const char* c = codigo_de(t, valor);
    if (!c) ocorrencia_invalida(titulo);
    return c;
}

// The service types of the CNAB 240 batch headers: tscobranca "01" to tspagtodiversos "98";
// tsConsultaTributosAPagar and tsPagtoCt_Trib_Impostos have none.
const tabela<TTipoServico>& servicos_240();
// The formas of bank 001's batch headers: flcreditocontacorrente "01" ... fltedmesmatitularidade "43".
const tabela<TFormaLancamento>& formas_001();
// The service complements of bank 001's segment A (positions 218-219).
const tabela<TComplTipoServico>& complementos_001();
// The clearing-house code of a segment A: "700" for flDOC, "018" for the two TEDs, else "000".
std::string camara_compensacao(TFormaLancamento f);

// The clearing-house code of a segment A from CamaraCentralizadora: ccted "018", ccdoc "700",
// ccCred "000".
std::string camara_centralizadora(TCamaracentralizadora c);

// The 44-digit bar code of a tax or utility bill from its typed line: 48 characters lose the
// check digits at 12, 24, 36 and 48; 44 stay as they are; any other length fails with
// "Código de Barras inválido." followed by the text. Nothing is trimmed and no digit checked.
std::string ConverterLinhaDigitavel(std::string_view codigo);

// The bank-slip operations the payment classes publish: bank 001's our-number digit (module 11
// of the number in 11 digits, "X" for 10) and its 25-character free field.
std::string digito_nosso_numero(const TgbTitulo& ATitulo);
std::string campo_livre_codigo_barra(const TgbTitulo& ATitulo);

// ---- returns ----

// A line of the return, or a line of blanks past its end.
cnab::record linha_retorno(const TStringList& Retorno, int i);
// A segment J-52: "J" at 14 and "52" at 18-19, where a segment J begins its bar code (blanks
// where the bank leaves it out). Those two positions are digits or both blanks: any other byte,
// or a blank beside a digit, refuses the file naming the line and positions, never reads a J-52
// as a payment.
bool e_j52(const cnab::record& r);
// What a reader does with one line of a payment return: fills the title from it.
using leitor = std::function<void(const cnab::record& linha, TgbTitulo& titulo)>;
// The payments of a CNAB 240 return, from the third line to the third-last: a new title for each
// segment A (with the segment B right after it, read by b) and for each segment J; every other
// line (further batch headers and trailers, a B on its own) adds nothing, and so does a line
// that detalhe refuses. The file's structure is checked first (cnab::check_structure_240).
void ler_pagamentos_240(TgbCobranca& ACobranca, const TStringList& Retorno, const leitor& a,
                        const leitor& b, const leitor& j,
                        const std::function<bool(const cnab::record&)>& detalhe = {},
                        const cnab::layout_240& estrutura = {});

// ---- layout dispatch ----

// One row of a member's dispatch by LayoutArquivo: its writer, or without one a failure with
// the text, or without both false (nothing is saved).
struct opcao_remessa {
    TLayoutArquivo layout;
    gb_op_gerar* gerar = nullptr;
    const char* recusa = nullptr;
};
struct despacho_remessa {
    std::vector<opcao_remessa> opcoes;
    const char* outro = nullptr;  // any layout without a row: fails with this text, or false
    gb_op_gerar* gerar_outro = nullptr;  // any layout without a row: this writer, before outro
};
bool gerar_por_layout(const despacho_remessa& d, TgbCobranca& ACobranca, TStringList& Remessa);

// One row of a member's dispatch of a return by the length of its first line (0: any length):
// the layout it sets and its reader, or without a reader a failure with the text, leaving the
// layout as it was.
struct opcao_retorno {
    int tamanho;
    TLayoutArquivo layout = laOutro;
    gb_op_ler* ler = nullptr;
    const char* recusa = nullptr;
};
// Titulos emptied first; no lines fail with "O retorno está vazio. Não há dados para processar";
// a length without a row sets laOutro and fails with "Tamanho de registro inválido: %d".
bool ler_por_tamanho(const std::vector<opcao_retorno>& opcoes, TgbCobranca& ACobranca,
                     const TStringList& Retorno);

// ---- registration ----

// Registers a member class with the published operations it declares: GerarPagto or GerarDarf,
// LerRetpagto, and the two bank-slip operations where it has them (and publica_boleto holds).
template <class C>
void registrar(const char* nome, bool publica_boleto = true)
{
    std::vector<runtime::published_operation> ops;
    if constexpr (requires { &C::GerarPagto; }) ops.emplace_back("GerarPagto", &C::GerarPagto);
    if constexpr (requires { &C::GerarDarf; }) ops.emplace_back("GerarDarf", &C::GerarDarf);
    if constexpr (requires { &C::LerRetpagto; }) ops.emplace_back("LerRetpagto", &C::LerRetpagto);
    if constexpr (requires { &C::CalcularDigitoNossoNumero; })
        if (publica_boleto) ops.emplace_back("CalcularDigitoNossoNumero", &C::CalcularDigitoNossoNumero);
    if constexpr (requires { &C::GetCampoLivreCodigoBarra; })
        if (publica_boleto) ops.emplace_back("GetCampoLivreCodigoBarra", &C::GetCampoLivreCodigoBarra);
    runtime::RegisterClass<C>(nome, std::move(ops));
}

// A payment member: its class name as registered and the routine that registers it.
struct membro {
    const char* classe;
    void (*registrar)();
};
// Every payment member, in the order they register (payments/gbRegistroPagto.cpp).
const std::vector<membro>& membros();

}  // namespace pagto

// The one registration list of the payment plug-ins. Runs once, whoever calls it first; the
// program calls it at start-up after the collection host's list, whose bank names the payment
// files write.
void register_payment_plugins();

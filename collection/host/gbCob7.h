#pragma once
// What the bank-slip plug-ins of banks 275 to 999 share, on the file drivers of gbCnab.h: the
// entry points by layout (forms W1, W2, W3 and R1), the CNAB 400 remittance with its bank check,
// and one CNAB 400 return walk. A bank gives its code and name text once:
//
//   class TgbBanco341 : public gb_plugin {
//   public:
//       static constexpr cob7::banco banco{"341", "BANCO ITAU SA"};
//       static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
//       {
//           return cob7::remessa_w1(ACobranca, Remessa, banco, &GerarRemessaCNAB400);
//       }
//       ...
//   };
//
// Writing. Records are field tables on gbLayout.h; the conventions of these banks are its
// formats: amounts are `cnab::cents` (13 digits of cents; an amount that needs more, or a
// negative one, is refused, never cut), dates `cnab::date("ddmmyy")` (a zero date prints
// "301299"), the record number at 395-400 is cob7::sequencial(), the inscription codes
// cob7::inscricao(). cob7::gerar_400 writes header, details and trailer:
//
//   cob7::gerar_400(ACobranca, Remessa, banco, header_341,
//                   {{detalhe_341}, {multa_341, tem_multa}}, trailer_341);
//
// Reading. cob7::leitor_400 checks the header's literal and bank code, reads the file's date,
// and gives the bank's function each detail of type "1" as a new title that already holds the
// header's values (cedente name and bank code); other record types are passed over:
//
//   return cob7::leitor_400{
//       .banco = banco, .literais = {"02RETORNO01COBRANCA", "02RETORNO04EMPRESTIMO"},
//       .nao_e_retorno = " não é um arquivo de retorno de cobrança",
//       .header = [](TgbCobranca& run, const cnab::record& h) { run.NumeroArquivo = ...; },
//       .detalhe = [](const cnab::record& r, TgbTitulo& t, const cob7::cabecalho& c) { ... },
//   }.read(ACobranca, Retorno);
//
// Two-digit years go through cnab::ano_de_dois_digitos (gbLayout.h): cnab::pivo_69 unless the
// bank has its own rule (cnab::sempre_20yy for the 2000s, cnab::seculo_do_relogio() for the
// hundred years that end with the clock's year).
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/class_registry.h"
#include "runtime/stringlist.h"

namespace cob7 {

using P = cnab::position<TgbTitulo>;

// The two constants of a bank that its messages name.
struct banco {
    const char* codigo;  // three digits
    const char* nome;    // the GetNomeBanco text
};

// ---- entry points ----

// W1: laCNAB240 raises "A geração de arquivo de remessa para o <nome> não está está disponível
// para o layout laCNAB240", laCNAB400 runs the CNAB 400 writer, any other layout writes nothing
// and gives False.
bool remessa_w1(TgbCobranca& ACobranca, TStringList& Remessa, const banco& b, gb_op_gerar* cnab400);
// W2: as W1, but any other layout raises "Layout de arquivo inválido. Diferente de laCNAB400".
bool remessa_w2(TgbCobranca& ACobranca, TStringList& Remessa, const banco& b, gb_op_gerar* cnab400);
// W3: laCNAB400 runs the writer, any other layout raises the bank's own Mensagem.
bool remessa_w3(TgbCobranca& ACobranca, TStringList& Remessa, const std::string& mensagem,
                gb_op_gerar* cnab400);
// R1: the titles cleared; an empty return raises "O retorno está vazio. Não há dados para
// processar"; a first line of 240 characters raises "A leitura de arquivo de retorno para o
// <nome> não está está disponível para o layout laCNAB240" (the layout unchanged); 400 sets
// laCNAB400 and runs the reader, whose result is not used: True; any other length sets laOutro
// and raises "Tamanho de registro inválido: <length>".
bool retorno_r1(TgbCobranca& ACobranca, const TStringList& Retorno, const banco& b, gb_op_ler* cnab400);

// The six operations the host looks up, registered under Classe.
template <class Banco>
void registrar(const char* classe, std::vector<runtime::published_operation> outras = {})
{
    std::vector<runtime::published_operation> ops{{"GetNomeBanco", &Banco::GetNomeBanco},
                                                  {"CalcularDigitoNossoNumero", &Banco::CalcularDigitoNossoNumero},
                                                  {"GetCampoLivreCodigoBarra", &Banco::GetCampoLivreCodigoBarra},
                                                  {"FormatarBoleto", &Banco::FormatarBoleto},
                                                  {"GerarRemessa", &Banco::GerarRemessa},
                                                  {"LerRetorno", &Banco::LerRetorno}};
    ops.insert(ops.end(), std::make_move_iterator(outras.begin()), std::make_move_iterator(outras.end()));
    runtime::RegisterClass<Banco>(classe, std::move(ops));
}

// ---- CNAB 400 remittance ----

// "Titulo não pertence ao banco <codigo> - <nome>" unless the title's bank, as three digits, is
// the bank's code.
void do_banco(const TgbTitulo& t, const banco& b);
// The inscription code of the cedente and the sacado: "01" a person, "02" a company, "03" other.
std::string inscricao(TTipoInscricao t);
// Positions 395-400: the record's number in the file, from 000001; never cut.
cnab::field<P> sequencial();
// The payer's name and address at 235-351, as most of these banks write them: name (40),
// street, number and complement (40), district (12), CEP (8, zeros on the right), city (15),
// state (2).
std::vector<cnab::field<P>> endereco_sacado();
// The usual trailer: "9", blanks, the record number.
std::vector<cnab::field<P>> trailer();
// Remessa cleared, the header from the first title, then each title, checked for its bank, with
// its details (each written when its rule holds), then the trailer.
void gerar_400(TgbCobranca& run, TStringList& Remessa, const banco& b, const cnab::record_layout<P>& header,
               std::vector<cnab::segment_writer<TgbTitulo>> detalhes, const cnab::record_layout<P>& trailer);

// ---- CNAB 400 return ----

// What every title takes from the header again.
struct cabecalho {
    std::string nome;   // the company name, 47-76 trimmed: the cedente's Nome
    std::string banco;  // the bank code at 77-79: the cedente's bank
};

// The return walk: the titles cleared, an empty return and a first line that is not 400
// characters long refused (laOutro), the header's first characters checked against Literais
// (any of them, else NomeArquivo followed by Nao_e_retorno), then the bank code at 77-79
// ("Este não é um retorno de cobrança do banco <codigo> - <nome>"), DataArquivo from 95-100
// (Pivo), the bank's Header; then, from the second line to the last but one, each line of type
// "1" becomes a new title with the header's values, filled by Detalhe and added to the run.
// Lines of the types in Passados are passed over; the file's structure (a trailer "9" last,
// record numbers in order) is checked before any title is made (gbCnab.h).
struct leitor_400 {
    cob7::banco banco;
    std::vector<std::string> literais{"02RETORNO01COBRANCA"};
    const char* nao_e_retorno = " não é um arquivo de retorno de cobrança com layout CNAB400";
    bool sem_acentos = false;  // the header's first characters compared after RemoverAcentos
    int pivo = cnab::pivo_69;
    // A bank whose header dates the file otherwise gives its own reading of DataArquivo.
    std::function<TDateTime(const cnab::record&)> data_arquivo{};
    std::function<void(TgbCobranca&, const cnab::record&)> header{};
    std::function<void(const cnab::record&, TgbTitulo&, const cabecalho&)> detalhe{};
    std::string passados = "02345678";

    bool read(TgbCobranca& run, const TStringList& lines) const;
};

}  // namespace cob7

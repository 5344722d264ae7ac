#pragma once
// The family of banks 633, 653 and 655, which banks 604 and 739 join: bank 237's slip rules word
// for word (the digit of Carteira and NossoNumero in Mod 11 base 7 with "P", the free field with
// the clock's year, the printed fields, the entry points W2 and R1: gb_banco_237), bank 633's
// remittance that the others change row by row, and bank 224's return with the family's reasons.
//
//   class TgbBanco633 : public gb_banco_237<TgbBanco633> { ... codigo, nome ... };
//   familia_633::gerar(ACobranca, Remessa, header_633, detalhe_633, codigo, nome);
//   cnab400_224::ler(ACobranca, Retorno, {codigo, nome, 296, true, &familia_633::retorno()});
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "collection/banks/gbCob224.h"
#include "collection/banks/gbCob237.h"
#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "runtime/strutils.h"
#include "runtime/stringlist.h"

namespace familia_633 {

using P = cnab::position<TgbTitulo>;

// ---- remittance ----

// Bank 633's header and detail fields with the bank's Codigo, and the header's bank name
// (Nome), for the members' difference rows. The cedente code of the first title stands in the
// header and in every detail.
std::vector<cnab::field<P>> header(const char* codigo, const char* nome);
std::vector<cnab::field<P>> detalhe(const char* codigo);
// The first title's cedente.
const TgbCedente& cedente_do_primeiro(const P& p);
// Header, one detail per title, trailer; each title is checked for its bank and its protest
// days (5 to 99, cnab400_224::dias_de_protesto) before its detail is built.
void gerar(TgbCobranca& run, TStringList& lines, const cnab::record_layout<P>& header,
           const cnab::record_layout<P>& detalhe, const char* codigo, const char* nome);

// ---- return ----

// The account text is split by cnab400_224::dividir_conta (four-digit agency for 633 and 653,
// five for 655 and 739).

// A reason code that has no text: " - Outros motivos" goes after the code itself and the
// description stays empty. An empty code has neither.
void outros_motivos(TgbTitulo& t, const std::string& codigo);
// The reason of the title, trimmed, with its text from Textos (each beginning with its code).
template <std::size_t N>
void ler_motivo(const std::array<const char*, N>& textos, TgbTitulo& t, const std::string& codigo)
{
    const std::string texto = codigo.empty() ? std::string() : cnab::texto_do_numero(textos, cnab::numero_do_codigo(codigo));
    if (texto.empty()) {
        outros_motivos(t, codigo);
        return;
    }
    t.MotivoRejeicaoComando = codigo;
    t.DescricaoMotivoRejeicaoComando = texto;
}

// Bank 633's detail columns: bank 224's, with the family's reasons at 378-379.
std::vector<cnab::return_field<TgbTitulo>> detalhe_retorno();
// The same as one table.
const cnab::return_layout<TgbTitulo>& retorno();

// The occurrences of the family are bank 224's: cnab400_224::ocorrencias, cnab400_224::ocorrencia.

}  // namespace familia_633

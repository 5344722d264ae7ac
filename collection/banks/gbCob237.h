#pragma once
// Bank 237, Bradesco, and what banks 044, 074, 224 and 246 take from it: the slip rules (digit,
// free field, printed fields, the layout checks of the entry points) and, for 044 and 074, the
// CNAB 400 remittance and return of the 237 family.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCob7.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/class_registry.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/stringlist.h"

namespace slip_237 {

std::string digito(const TgbTitulo& ATitulo);
// Its year is the clock's at the call.
std::string campo_livre(const TgbTitulo& ATitulo);
void formatar(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
              std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento);
// The entry points: CNAB 400 only.
bool gerar_remessa(TgbCobranca& ACobranca, TStringList& Remessa, const std::string& nome,
                   gb_op_gerar* cnab400);
bool ler_retorno(TgbCobranca& ACobranca, const TStringList& Retorno, const std::string& nome,
                 gb_op_ler* cnab400);

}  // namespace slip_237

// The published operations of a bank on the 237 slip rules. Banco gives codigo, nome and its
// GerarRemessaCNAB400 and LerRetornoCNAB400.
template <class Banco>
class gb_banco_237 : public gb_plugin {
public:
    static std::string GetNomeBanco() { return Banco::nome; }
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo) { return slip_237::campo_livre(ATitulo); }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo) { return slip_237::digito(ATitulo); }
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento)
    {
        slip_237::formatar(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento);
    }
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
    {
        return slip_237::ler_retorno(ACobranca, Retorno, Banco::nome, &Banco::LerRetornoCNAB400);
    }
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
    {
        return slip_237::gerar_remessa(ACobranca, Remessa, Banco::nome, &Banco::GerarRemessaCNAB400);
    }

    static void registrar(const char* classe) { cob7::registrar<Banco>(classe); }
};

// The CNAB 400 files of banks 237, 044 and 074, and what banks 224 and 246 share with them.
namespace cnab400_237 {

using P = cnab::position<TgbTitulo>;

// Bank 237's header and detail fields, for the family's difference rows.
std::vector<cnab::field<P>> header();
std::vector<cnab::field<P>> detalhe();
// "9", blanks and the record number: the trailer of the five banks.
extern const cnab::record_layout<P> trailer;

// Positions 157-160: "0000" without protest, else "06" and the days, counted with their
// fractions against the limits of 5 and 99.
std::string protesto(const TgbTitulo& t);
// The trimmed lines of Instrucoes joined by one blank; more than Limite characters are refused.
std::string instrucoes(const TgbTitulo& t, int limite);
// "Titulo não pertence ao banco 237 - BRADESCO" unless num(3) of the title's bank is Codigo.
void do_banco(const TgbTitulo& t, const char* codigo, const char* nome);
// Header, one detail per title (of the bank), trailer.
void gerar(TgbCobranca& run, TStringList& lines, const cnab::record_layout<P>& header,
           std::vector<cnab::segment_writer<TgbTitulo>> detalhes, const char* codigo, const char* nome);

// The return's header checks and values: the bank of every title, its name, the file's date
// and number.
struct cabecalho {
    std::string nome;
    std::string banco;
};
std::vector<cnab::header_check> checks(const TgbCobranca& run, const char* codigo, const char* nome);
cabecalho ler_cabecalho(TgbCobranca& run, const cnab::record& header);

// What differs between the readers of 237, 044 and 074.
struct leitor {
    const char* codigo;
    const char* nome;
    bool carteira_6;                // SeuNumero from the our-number in wallet 6
    bool credito_da_ocorrencia;     // no credit date: the occurrence's, in the 2000s
    std::function<void(const cnab::record&, TgbTitulo&)> motivos;
};
bool ler(TgbCobranca& run, const TStringList& lines, const leitor& l);

// An occurrence of a return: its code, its text and what it means.
struct texto_ocorrencia {
    int codigo;
    const char* texto;
    TTipoOcorrencia tipo;
};

template <std::size_t N>
const texto_ocorrencia* achar(const std::array<texto_ocorrencia, N>& tabela, int codigo)
{
    for (const auto& o : tabela)
        if (o.codigo == codigo) return &o;
    return nullptr;
}

// The text of a code: none for a blank one, the code as read and "-Ocorrência não Prevista" for
// one the table lacks.
template <std::size_t N>
std::string texto_da_ocorrencia(const std::array<texto_ocorrencia, N>& tabela, std::string_view codigo)
{
    if (Trim(codigo).empty()) return {};
    const texto_ocorrencia* o = achar(tabela, cnab::numero_do_codigo(codigo));
    return o ? std::string(o->texto) : std::string(codigo) + "-Ocorrência não Prevista";
}

// Positions 109-110 of a return detail: the code as read, its text and its meaning.
template <std::size_t N>
void ler_ocorrencia(const std::array<texto_ocorrencia, N>& tabela, TgbTitulo& t, const cnab::cut& v)
{
    t.OcorrenciaOriginal = v.text();
    t.DescricaoOcorrenciaOriginal = texto_da_ocorrencia(tabela, t.OcorrenciaOriginal);
    const texto_ocorrencia* o = achar(tabela, cnab::numero_do_codigo(v));
    t.TipoOcorrencia = o ? o->tipo : toRetornoOutrasOcorrencias;
}

// The occurrence texts of the family.
std::string ocorrencia(std::string_view codigo);
// A reason text by its number from a table of texts that begin with their code, or the code
// and " - Outros motivos"; blank codes have none.
template <std::size_t N>
std::string motivo(const std::array<const char*, N>& textos, const std::string& codigo)
{
    if (codigo.empty()) return {};
    const std::string texto = cnab::texto_do_numero(textos, cnab::numero_do_codigo(codigo));
    return texto.empty() ? codigo + " - Outros motivos" : texto;
}

}  // namespace cnab400_237

class TgbBanco237 : public gb_banco_237<TgbBanco237> {
public:
    static constexpr const char* codigo = "237";
    static constexpr const char* nome = "BRADESCO";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    static std::string VerificaMotivoRejeicaoComando(std::string_view sOcorrencia, std::string_view sMotivo);
};

void register_TgbBanco237();

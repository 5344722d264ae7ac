/*
 * Shared steps for writing CNAB 400 remittances and reading CNAB 400 returns, with the bank passed
 * in as data. The remessa_w functions and retorno_r1 check the layout and then hand over to a
 * caller-supplied CNAB 400 operation. gerar_400 and leitor_400::read do the record work by filling
 * in the generic remittance_400 and return_400 with bank checks and layouts. Errors are reported
 * as std::runtime_error.
 */
#include "collection/host/gbCob7.h"

#include <stdexcept>

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;

namespace cob7 {

namespace {

[[noreturn]] void remessa_240(const banco& b)
{
    throw std::runtime_error(Format(
        "A geração de arquivo de remessa para o %s não está está disponível para o layout laCNAB240",
        {b.nome}));
}

}  // namespace

bool remessa_w1(TgbCobranca& ACobranca, TStringList& Remessa, const banco& b, gb_op_gerar* cnab400)
{
    switch (ACobranca.LayoutArquivo) {
    // remessa_240 is [[noreturn]], so control cannot fall through into the CNAB 400 case.
    case laCNAB240: remessa_240(b);
    case laCNAB400: return cnab400(ACobranca, Remessa);
    default: return false;
    }
}

// Rejects other layouts before delegating, so the false result of remessa_w1 cannot occur here.
bool remessa_w2(TgbCobranca& ACobranca, TStringList& Remessa, const banco& b, gb_op_gerar* cnab400)
{
    if (ACobranca.LayoutArquivo != laCNAB240 && ACobranca.LayoutArquivo != laCNAB400)
        throw std::runtime_error("Layout de arquivo inválido. Diferente de laCNAB400");
    return remessa_w1(ACobranca, Remessa, b, cnab400);
}

// Every layout but laCNAB400, including laCNAB240, gets the caller's message.
bool remessa_w3(TgbCobranca& ACobranca, TStringList& Remessa, const std::string& mensagem,
                gb_op_gerar* cnab400)
{
    if (ACobranca.LayoutArquivo != laCNAB400) throw std::runtime_error(mensagem);
    return cnab400(ACobranca, Remessa);
}

// The length of the first line alone decides the layout. Titles are cleared before any check, so a
// rejected file still leaves the list empty.
bool retorno_r1(TgbCobranca& ACobranca, const TStringList& Retorno, const banco& b, gb_op_ler* cnab400)
{
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    const int tamanho = record(Retorno[0]).length();
    if (tamanho == 240)
        throw std::runtime_error(Format(
            "A leitura de arquivo de retorno para o %s não está está disponível para o layout laCNAB240",
            {b.nome}));
    if (tamanho != 400) {
        // An unknown length is recorded as laOutro before throwing; the 240 and empty cases leave
        // LayoutArquivo as it was.
        ACobranca.LayoutArquivo = laOutro;
        throw std::runtime_error(Format("Tamanho de registro inválido: %d", {tamanho}));
    }
    ACobranca.LayoutArquivo = laCNAB400;
    cnab400(ACobranca, Retorno);
    return true;
}

// ---- CNAB 400 remittance ----

void do_banco(const TgbTitulo& t, const banco& b)
{
    // Both codes are filled to three characters with '0', so a difference in zero padding alone
    // does not reject a title.
    if (PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0') !=
        PreencherCampo(b.codigo, 3, false, '0'))
        throw std::runtime_error(Format("Titulo não pertence ao banco %s - %s", {b.codigo, b.nome}));
}

std::string inscricao(TTipoInscricao t)
{
    return cnab::inscricao(t, "01", "02", "03");
}

// Fills columns 395 to 400, the last six of the record.
field<P> sequencial()
{
    return {395, 6, counter, [](const P& p) { return IntToStr(p.sequence); }};
}

// The fields must stay contiguous: 235 + 40 = 275, and so on up to 350 + 2, so the next free
// column is 352.
std::vector<field<P>> endereco_sacado()
{
    return {
        { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
        { 275,  40, alfa,  [](const P& p) {
              const TgbEndereco& e = p.item.Sacado.Endereco;
              return e.Rua + " " + e.Numero + " " + e.Complemento;
          } },
        { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
        { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
        { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
        { 350,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    };
}

std::vector<field<P>> trailer()
{
    // 1 + 393 + 6 columns make up the full 400.
    return {{1, 1, fixed("9")}, {2, 393, blanks}, sequencial()};
}

void gerar_400(TgbCobranca& run, TStringList& Remessa, const banco& b, const record_layout<P>& header,
               std::vector<segment_writer<TgbTitulo>> detalhes, const record_layout<P>& trailer)
{
    Remessa.Clear();
    // The check holds b by reference, which is fine because write runs within this same statement.
    remittance_400<TgbTitulo>{
        .header = header,
        .details = std::move(detalhes),
        .trailer = trailer,
        .check = [&b](const TgbTitulo& t) { do_banco(t, b); },
    }.write(run, Remessa);
}

// ---- CNAB 400 return ----

bool leitor_400::read(TgbCobranca& run, const TStringList& lines) const
{
    // Filled by the header callback and copied into each title, so the header has to be read
    // before the details.
    cabecalho c;
    return return_400<TgbTitulo>{
        .header = [&](const record& h) {
            bool literal = false;
            for (const std::string& l : literais) {
                const std::string inicio = h.text(1, static_cast<int>(l.size()));
                // One matching literal is enough; an empty list rejects every file. With
                // sem_acentos only the file's text loses its accents, so the literals must be
                // given without them.
                literal = literal || (sem_acentos ? RemoverAcentos(inicio) : inicio) == l;
            }
            if (!literal) throw std::runtime_error(run.NomeArquivo + nao_e_retorno);
            if (h.text(77, 3) != banco.codigo)
                throw std::runtime_error(nao_e_retorno_do_banco(banco.codigo, banco.nome));
            c.nome = h.field(47, 30).trimmed();
            c.banco = h.text(77, 3);
            run.DataArquivo = data_arquivo ? data_arquivo(h) : h.field(95, 6).date_ddmmyy(pivo);
            // Runs last, so a bank's own hook can override the DataArquivo set above.
            if (header) header(run, h);
        },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& t) {
                          t.Cedente.Nome = c.nome;
                          t.Cedente.ContaBancaria.Banco.SetCodigo(c.banco);
                          if (detalhe) detalhe(r, t, c);
                      }}},
        .passed_over = passados,
    }.read(run, lines);
}

}  // namespace cob7

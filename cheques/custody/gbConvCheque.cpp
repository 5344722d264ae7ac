#include "cheques/custody/gbConvCheque.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

namespace custodia {

const std::vector<membro>& membros()
{
    static const std::vector<membro> lista = {
        {"341", {laCNAB240}, true},
        {"356", {laCNAB240}, true},
        {"001", {laCNAB240}, true},
        {"237", {laCNAB250, laCNAB120, laCNAB046}, true},
        {"409", {laOutro}, false},
        {"756", {laCNAB240}, false},
        {"634", {laCNAB240}, true},
        {"399", {laCNAB240}, true},
        {"104", {laOutro, laCNAB150}, false},
        {"033", {laCNAB240}, true},
        {"041", {}, true},
    };
    return lista;
}

void exigir_layout(const TgbCobranca& ACobranca, std::string_view banco)
{
    const auto& lista = membros();
    const auto m = std::find_if(lista.begin(), lista.end(),
                                [&](const membro& x) { return banco == x.banco; });
    if (m != lista.end() &&
        (m->layouts.empty() || std::find(m->layouts.begin(), m->layouts.end(),
                                         ACobranca.LayoutArquivo) != m->layouts.end()))
        return;
    throw std::runtime_error("Layout indisponivel para o banco " + SuprimirZerosEsquerda(banco));
}

std::string banco_do_cheque(const TgbCheque& c)
{
    return PreencherCampo(c.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

std::string contador(std::int64_t valor, int largura)
{
    std::string texto = IntToStr(valor);
    if (valor < 0 || Length(texto) > largura)
        throw std::runtime_error(Format("O número %d não cabe no campo de %d posições do arquivo "
                                        "(limite %s)",
                                        {valor, largura, std::string(largura, '9')}));
    return std::string(largura - Length(texto), '0') + texto;
}

bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa,
                          const registros_240& registros)
{
    estado_240 e;
    Remessa.Clear();
    const TgbChequeList& cheques = ACobranca.Cheques;
    if (cheques.Count() == 0) throw std::runtime_error("Não há cheques para enviar para custodia.");
    if (ACobranca.LayoutArquivo != laCNAB240)
        throw std::runtime_error("CNAB240 é o único layout disponível para este banco.");
    // A negative amount would be written with its sign, one position too many: refused before
    // the first line.
    for (int i = 0; i < cheques.Count(); ++i)
        if (cheques[i].ValorCheque < Currency())
            throw std::runtime_error(Format("Valor negativo do cheque em remessa - CHEQUE: %s ",
                                            {cheques[i].SeuNumero}));

    auto escrever_registro = [&](const escritor& w, const TgbCheque& c) {
        Remessa.Add(w({ACobranca, c, e, Remessa.Count()}));
    };

    e.BancoArquivo = banco_do_cheque(cheques[0]);
    escrever_registro(registros.header_arquivo, cheques[0]);
    while (e.IndiceCheque < cheques.Count()) {
        const TgbCheque& primeiro = cheques[e.IndiceCheque];
        escrever_registro(registros.header_lote, primeiro);
        e.QtdeDetalhesLote = 0;
        e.FormaLancamentoLote = primeiro.FormaLancamento;
        while (e.IndiceCheque < cheques.Count() &&
               cheques[e.IndiceCheque].FormaLancamento == e.FormaLancamentoLote) {
            const TgbCheque& c = cheques[e.IndiceCheque];
            if (banco_do_cheque(c) != e.BancoArquivo)
                throw std::runtime_error(
                    Format("O Cheque (Numero Cheque: %s) não pertence ao banco %s ",
                           {c.SeuNumero, e.BancoArquivo}));
            escrever_registro(registros.detalhe, c);
            e.ValorTotalLote += c.ValorCheque;
            e.ValorTotalAcumulado += c.ValorCheque;
            ++e.IndiceCheque;
            ++e.QtdeDetalhesLote;
        }
        const TgbCheque& ultimo = cheques[e.IndiceCheque - 1];
        e.BancoArquivo = banco_do_cheque(ultimo);
        escrever_registro(registros.trailer_lote, ultimo);
        ++e.LoteAtual;
        e.ValorTotalArquivo += e.ValorTotalLote;
        e.ValorTotalLote = Currency();
    }
    escrever_registro(registros.trailer_arquivo, cheques[cheques.Count() - 1]);
    return true;
}

std::string nome_banco(std::string_view Codigo, int banco, const char* nome)
{
    int numero = 0;
    if (!TryStrToInt(Codigo, numero))
        throw std::runtime_error("Codigo do banco não especificado para cedente.");
    if (numero != banco)
        throw std::runtime_error(Format("O nome do banco %s não está disponível", {Codigo}));
    return nome;
}

bool ler_retorno_240(TgbCobranca& ACobranca, const TStringList& Retorno,
                     bool (*leitor)(TgbCobranca&, const TStringList&))
{
    ACobranca.Cheques.Clear();
    try {
        if (Retorno.Count() == 0)
            throw std::runtime_error("O retorno está vazio. Não há dados para processar");
        const int tamanho = cnab::record(Retorno[0]).length();
        if (tamanho != 240) {
            ACobranca.LayoutArquivo = laOutro;
            throw std::runtime_error(Format("Tamanho de registro inválido: %d", {tamanho}));
        }
        ACobranca.LayoutArquivo = laCNAB240;
        leitor(ACobranca, Retorno);
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
    return true;
}

std::string texto_da_ocorrencia(const std::vector<const char*>& textos, std::string_view codigo)
{
    if (codigo == "  ") return {};
    for (const char* t : textos)
        if (std::string_view(t).substr(0, 2) == codigo) return t;
    return Trim(codigo) + " - Outras Ocorrencias nao especificadas";
}

TTipoMovRetornoCheque movimento_retorno(int codigo)
{
    switch (codigo) {
    case 5: return tmRetChequeEmCarteira;
    case 6: return tmRetChequeDepositado;
    case 7: return tmRetChequeDevolvido;
    case 8: return tmRetChequeLiquidado;
    case 9: return tmRetChequeADepositar;
    case 11: return tmRetInclusaoConfirmada;
    case 12: return tmRetAlteracaoConfirmada;
    case 13: return tmRetExclusaoConfirmada;
    case 14: return tmRetSinistroConfirmado;
    case 21: return tmRetInclusaoRejeitada;
    case 22: return tmRetAlteracaoRejeitada;
    case 23: return tmRetExclusaoRejeitada;
    case 24: return tmRetSinistroRejeitado;
    default: return tmRetOutros;
    }
}

TFormaLancamentoCheque forma_retorno(int codigo)
{
    // flDepChequeAutomatizado is never read back.
    return codigo >= 0 && codigo <= 4 ? static_cast<TFormaLancamentoCheque>(codigo) : flOutros;
}

TDateTime data_ou_zero(const cnab::cut& v)
{
    if (v.bytes().size() != 8) return 0;  // a line cut short holds no date there
    try {
        return v.date_ddmmyyyy();
    } catch (const runtime::EConvertError&) {
        return 0;
    }
}

void ler_detalhes(const TStringList& linhas, int primeira, int ultima, char segmento,
                  const std::function<void(const cnab::record&, TgbCheque&)>& ler,
                  TgbChequeList& cheques)
{
    std::unique_ptr<TgbCheque> cheque;
    cnab::read_segment_groups(
        linhas, primeira, ultima,
        {{segmento, [&](const cnab::record& r) {
              cheque = std::make_unique<TgbCheque>();
              ler(r, *cheque);
          }}},
        [&] { cheques.Add(*cheque); });
}

}  // namespace custodia

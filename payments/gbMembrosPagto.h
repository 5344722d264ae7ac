#pragma once
// The payment members that follow bank 001 in the registration list: each one's class as
// registered, what it publishes, and its two dispatch tables (the writer by LayoutArquivo, the
// reader by the length of the return's first line); and the checks and the service-type map
// that their writers share.
#include <cstddef>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "payments/gbPagto.h"

namespace pagto {

// ---- the members ----

struct ficha {
    const char* classe;  // as registered
    const char* banco;   // the three digits of the class name; "" for the tax guides (any bank)
    bool darf;           // publishes GerarDarf in place of GerarPagto
    bool boleto;         // publishes CalcularDigitoNossoNumero and GetCampoLivreCodigoBarra
    despacho_remessa remessa;
    std::vector<opcao_retorno> retorno;
};

enum indice_ficha : std::size_t {
    f237, f033, f341, f422, f634, f104, f748, f756, fDarf, f273, f246, total_fichas
};
// In that order, which is the order they register in.
const std::vector<ficha>& fichas();
// Registers the member at I with what its ficha says it publishes.
template <std::size_t I>
void registrar_ficha();

// What a writer or reader whose unit is not in the program answers: the host's own texts for an
// operation that is not available.
inline constexpr const char* geracao_indisponivel = "A geração de arquivo de pagamentos não está disponível";

// ---- checks the writers share ----

inline constexpr const char* so_cnab240 = "CNAB240 é o único layout disponível para Este banco ";
inline constexpr const char* so_cnab400 = "CNAB400 é o único layout disponível para Este banco ";
// The run's layout must be Layout (laCNAB240 or laCNAB400), else the text of that layout.
void exigir_layout(const TgbCobranca& ACobranca, TLayoutArquivo Layout);

// ---- the service type of the CNAB 240 batch headers ----

// The shared map with a member's rows in place of its own, and what a type without a code
// raises (none: ocorrencia_invalida of the title).
struct mapa_servicos {
    tabela<TTipoServico> codigos;
    const char* recusa = nullptr;
};
const mapa_servicos& servicos_237();
const mapa_servicos& servicos_634();
const mapa_servicos& servicos_748_756();
const mapa_servicos& servicos_341();
std::string codigo_servico(const mapa_servicos& m, const TgbTitulo& t);

}  // namespace pagto

/*
 * Turns the component's settings into the layout's text codes and into an opened certificate. The
 * codes are computed from enumerator positions, so reordering the enums would change the codes.
 * The certificate comes from the PFX bytes when there are any; only without them is the store
 * built and searched by the trimmed serial.
 */
#include "transport/fiscal/settings.h"

#include <stdexcept>

#include "base/uCriptografia.h"
#include "runtime/program.h"
#include "runtime/strutils.h"

namespace fiscal {

std::string codigo_ambiente(TpcnTipoAmbiente ambiente)
{
    return ambiente == taHomologacao ? "2" : "1";
}

std::string codigo_forma_emissao(TpcnTipoEmissao forma)
{
    return std::to_string(static_cast<int>(forma) + 1);
}

TpcnTipoEmissao forma_emissao_do_codigo(std::string_view codigo)
{
    if (codigo.size() != 1 || codigo[0] < '1' || codigo[0] > '9')
        throw std::invalid_argument("Forma de emissão inválida: " + std::string(codigo));
    // The check above keeps the cast inside the enum: '1' gives teNormal and '9' gives teOffLine,
    // the last form.
    return static_cast<TpcnTipoEmissao>(codigo[0] - '1');
}

std::string texto_versao(TVersaoDF versao)
{
    return std::to_string(static_cast<int>(versao) + 1) + ".00";
}

certificate_store store_of(const settings& s)
{
    const std::filesystem::path folder =
        s.PastaCertificados.empty() ? runtime::program_path("Certificados") : s.PastaCertificados;
    // An empty stored password is not deciphered; an empty secret takes its place.
    return certificate_store(folder, s.SenhaCertificados.empty()
                                         ? runtime::secret()
                                         : DescriptografaSenhaSecreta(s.SenhaCertificados));
}

certificate certificate_of(const settings& s)
{
    if (!s.DadosPFX.empty())
        return certificate::from_pfx(s.DadosPFX, s.Senha.view());
    const std::string serial = Trim(s.NumeroSerie);
    if (serial.empty())
        throw certificate_error("Certificado digital não informado");
    if (auto found = store_of(s).find(serial))
        return std::move(*found);
    throw certificate_error("Certificado digital não encontrado: " + serial);
}

}  // namespace fiscal

#pragma once
// What the library objects set on their fiscal-document component: environment, emission form,
// layout version, model, folders, XML saving, state, TLS variant, digest check and the
// certificate (PFX bytes and password, or the serial of a certificate in the store).
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/secret.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/store.h"

namespace fiscal {

enum TpcnTipoAmbiente { taProducao, taHomologacao };
// In the layout's order: the code is the position + 1 ("5" is FS-DA).
enum TpcnTipoEmissao { teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine };
enum TVersaoDF { ve100, ve200, ve300, ve400 };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_SSHv2 };
// libWinCrypt stands for "the certificate comes from the store by serial".
enum TSSLLib { libNone, libWinCrypt };

struct settings {
    TpcnTipoAmbiente Ambiente = taProducao;
    TpcnTipoEmissao FormaEmissao = teNormal;
    TVersaoDF VersaoDF = ve400;
    int Modelo = 57;
    std::filesystem::path PathSalvar;
    std::filesystem::path PathSchemas;
    bool Salvar = false;
    bool Visualizar = false;
    std::string UF;
    TSSLType SSLType = LT_all;
    TSSLLib SSLLib = libNone;
    bool ValidarDigest = false;

    // The certificate: PFX bytes and password when DadosPFX is set, else NumeroSerie in the
    // store. Never written to a file or a log.
    std::string DadosPFX;
    runtime::secret Senha;
    std::string NumeroSerie;

    // The store: the folder of PFX files (empty: "Certificados" beside the program) and their
    // password as the password cipher keeps it.
    std::filesystem::path PastaCertificados;
    std::string SenhaCertificados;
};

// Layout codes: "1" production, "2" homologation; "1".."9" for the emission form.
std::string codigo_ambiente(TpcnTipoAmbiente ambiente);
std::string codigo_forma_emissao(TpcnTipoEmissao forma);
// The form of a layout code; raises std::invalid_argument for any other text.
TpcnTipoEmissao forma_emissao_do_codigo(std::string_view codigo);
// "1.00" .. "4.00".
std::string texto_versao(TVersaoDF versao);

// The store the settings name, its password deciphered.
certificate_store store_of(const settings& s);
// The certificate the settings name: the PFX when DadosPFX is set, otherwise NumeroSerie in the
// store. Raises certificate_error when there is none or it does not open.
certificate certificate_of(const settings& s);

}  // namespace fiscal

#pragma once
// What the CT-e and MDF-e library objects share: the fiscal-document component they configure
// (the fiscal layer's settings with the service addresses and the trusted CAs), the issuing
// company with its certificate, and the authority's service status.
#include <filesystem>
#include <optional>
#include <string>

#include "base/uBiblPadrao3.h"  // TEmitente, TStatusServico
#include "runtime/datetime.h"
#include "runtime/secret.h"
#include "transport/fiscal/services.h"
#include "transport/fiscal/settings.h"
#include "transport/fiscal/store.h"


// The operator's fiscal settings file beside the program: the service addresses (see
// transport/fiscal/services.h) and, in its section [Geral], "ArquivoCA" (the PEM bundle of the
// CAs the authorities' servers are checked against; empty: the system's), "PastaCertificados"
// (the certificate store's folder; empty: "Certificados" beside the program) and
// "SenhaCertificados" (the store's password, kept by the password cipher).
inline constexpr const char* ArquivoServicosFiscais = "ServicosFiscais.ini";

// In place of the platform's fiscal-document component.
struct TComponenteFiscal {
    // Reads the trusted CAs and the store from the operator's settings file.
    explicit TComponenteFiscal(fiscal::document_kind documento);

    fiscal::document_kind Documento;
    fiscal::settings Configuracoes;
    std::string ArquivoCA;
    std::filesystem::path ArquivoServicos = ArquivoServicosFiscais;

    // The store's selection dialog; nothing when the user chose nothing.
    std::optional<fiscal::store_entry> SelecionarCertificado() const;
    // The authority's services with the configured certificate, state, environment, SSL type
    // and trusted CAs. Raises when no certificate opens.
    fiscal::authority_client ClienteAutoridade() const;
    // The service-status request with the configured certificate, state and environment.
    // Raises when no certificate opens, the address is not configured or nothing answers.
    fiscal::service_answer ExecutaStatusServico() const;
    // The status service's address; empty when the operator has not set it.
    std::string EnderecoStatusServico() const;
    // The text the published manuals give for a status code; otherwise the reason answered.
    static std::string MensagemStatus(int cStat, const std::string& xMotivo);
};

// Company parameter 271 to the SSL type; the exact names only, letter case counting.
fiscal::TSSLType TipoSSL(int CodEmpresa);

class TBibliotecaFiscal {
public:
    TBibliotecaFiscal(const TBibliotecaFiscal&) = delete;
    TBibliotecaFiscal& operator=(const TBibliotecaFiscal&) = delete;

    TEmitente Emitente;

    // Makes the company the issuer: its state, XML saving, SSL type and certificate (the one
    // imported into tab_certificado, else the store's by the serial kept in tab_empresa).
    void SetEmitente(int Value);
    // The serial of the company's certificate in the store; asks when none is kept, when Force
    // is set, or when the kept one has expired.
    std::string GetCertificado(int CodEmpresa, bool Force);
    // The PFX bytes (as text) and password imported for the company; false when there is none.
    bool GetCertificadoImportado(int CodEmpresa, std::string& Certificado, runtime::secret& Senha);
    // Never raises: an unreachable service gives -1 "Indisponível".
    TStatusServico StatusServico();

protected:
    // preenche_uf: whether SetEmitente also fills Emitente.UF.
    TBibliotecaFiscal(TComponenteFiscal& componente, bool preenche_uf);
    ~TBibliotecaFiscal() = default;
    // What both constructors set: normal emission, the save and schema folders under the
    // document's folder ("CTe", "MDFe") beside the program, no preview, and the environment:
    // homologation for a company of the test-company list, else production.
    void ConfiguraComponente(const std::string& pasta);

private:
    // Keeps the chosen serial and its expiry (as a date, or with the time) in tab_empresa.
    void GravaCertificado(int CodEmpresa, const std::string& serie, TDateTime vencimento, bool com_hora);

    TComponenteFiscal& m_componente;
    bool m_preenche_uf;
};

#pragma once
// A digital certificate of the A1 kind: a PKCS#12 (PFX) file with the certificate and its
// private key, read from memory. The PFX bytes and the password are never written to a file or
// a log; the copy of the password made for OpenSSL is wiped. The key leaves this class as an
// OpenSSL object (for the signer and the HTTPS client), or as a PEM text only on request.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/datetime.h"
#include "runtime/secret.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace fiscal {

// A PFX that cannot be read (wrong password, damaged file, no key or no certificate). The text
// names the reason, never the password.
class certificate_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class certificate {
public:
    // Parses the PFX bytes with the password. Files exported with the old RC2 / 3DES
    // encryption load too (OpenSSL's legacy provider).
    static certificate from_pfx(std::string_view pfx_bytes, std::string_view password);

    certificate(certificate&&) noexcept;
    certificate& operator=(certificate&&) noexcept;
    ~certificate();
    certificate(const certificate& other);
    certificate& operator=(const certificate& other);

    // The subject as one line, RFC 2253 order ("CN=...,OU=...,O=...,C=BR").
    const std::string& subject() const { return m_subject; }
    // The subject's common name (the holder's name, often "NAME:CNPJ").
    const std::string& common_name() const { return m_commonName; }
    // The serial number as upper-case hexadecimal, two digits per byte, without separators.
    const std::string& serial() const { return m_serial; }
    // The end of validity (notAfter) in the machine's local time.
    TDateTime expiry() const { return m_expiry; }
    // The start of validity (notBefore) in local time.
    TDateTime valid_from() const { return m_validFrom; }

    // The certificate as PEM text; the chain certificates of the PFX follow it.
    std::string certificate_pem() const;
    // The private key as unencrypted PKCS#8 PEM text, for in-memory use only; the caller wipes it.
    std::string private_key_pem() const;
    // The certificate in DER, Base64 on one line (what KeyInfo/X509Certificate carries).
    std::string certificate_base64() const;

    // The OpenSSL objects; the certificate object keeps ownership.
    X509* x509() const { return m_cert.get(); }
    EVP_PKEY* private_key() const { return m_key.get(); }
    std::vector<X509*> chain() const;

private:
    struct x509_free { void operator()(X509* x) const; };
    struct key_free { void operator()(EVP_PKEY* k) const; };
    certificate() = default;
    void fill_from_cert();

    std::unique_ptr<X509, x509_free> m_cert;
    std::unique_ptr<EVP_PKEY, key_free> m_key;
    std::vector<std::unique_ptr<X509, x509_free>> m_chain;
    std::string m_subject;
    std::string m_commonName;
    std::string m_serial;
    TDateTime m_expiry = 0;
    TDateTime m_validFrom = 0;
};

// The subject line and the serial of any certificate, as certificate gives them.
std::string subject_of(X509* x509);
std::string serial_of(X509* x509);
// The CNPJs a certificate names: the 14 digits after the last ':' of the subject's common name
// ("NAME:CNPJ") and the ICP-Brasil subject-alternative-name field of the holder's CNPJ (otherName
// 2.16.76.1.3.3). Each once, in that order.
std::vector<std::string> tax_numbers_of(X509* x509);

// Overwrites a secret text (a password, a key) in its whole buffer and empties it, so that the
// memory it gives back holds nothing of it.
using runtime::wipe;

// Loads OpenSSL's default and legacy providers once; safe to call from any thread.
void load_openssl_providers();

}  // namespace fiscal

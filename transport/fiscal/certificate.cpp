/*
 * Reads a PFX file into a certificate object holding the certificate, its private key and the
 * accompanying chain, and exports them as PEM or base64. from_pfx is the way in: it loads the
 * OpenSSL providers, parses the file, checks that key and certificate match, and only then fills
 * the descriptive fields. The OpenSSL objects are reference counted, so copies of a certificate
 * share them. The free functions that read subject, serial and tax numbers work on a bare X509 and
 * do not take ownership of it.
 */
#include "transport/fiscal/certificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "runtime/base64.h"

namespace fiscal {

namespace {

struct bio_free {
    void operator()(BIO* b) const { BIO_free(b); }
};
using bio_ptr = std::unique_ptr<BIO, bio_free>;

// The bytes belong to the BIO, so they are copied out before it is freed.
std::string bio_text(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// OpenSSL's most recent error, for the message; the queue is left empty.
std::string openssl_reason()
{
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    const char* reason = ERR_reason_error_string(code);
    return reason ? reason : "";
}

// ASN1 time to local TDateTime.
TDateTime local_time(const ASN1_TIME* t)
{
    std::tm utc{};
    // A missing or unreadable time gives 0 instead of an error.
    if (!t || ASN1_TIME_to_tm(t, &utc) != 1)
        return 0;
    // The ASN1 fields are in UTC, hence timegm; mktime would read them as local time and shift the
    // result by the zone's offset.
    const std::time_t seconds = timegm(&utc);
    std::tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, 0);
}

std::string name_text(const X509_NAME* name, unsigned long flags)
{
    bio_ptr bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), name, 0, flags);
    return bio_text(bio.get());
}

std::string utf8_of(const ASN1_STRING* value)
{
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, value);
    // On a negative length OpenSSL has allocated nothing, so there is no buffer to free.
    if (n < 0)
        return {};
    std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return text;
}

}  // namespace

void load_openssl_providers()
{
    // The providers are loaded once per process, even when several threads arrive together; the
    // others wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading "legacy" alone would hide the default algorithms.
        static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        // A legacy provider that is not installed is tolerated: its pointer stays null, and the
        // error it left is dropped so that it is not reported by a later call.
        ERR_clear_error();
        std::atexit([] {
            if (legacy)
                OSSL_PROVIDER_unload(legacy);
            if (standard)
                OSSL_PROVIDER_unload(standard);
        });
    });
}

void certificate::x509_free::operator()(X509* x) const { X509_free(x); }
void certificate::key_free::operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }

certificate::certificate(certificate&&) noexcept = default;
certificate& certificate::operator=(certificate&&) noexcept = default;
certificate::~certificate() = default;

// Copies the text and dates but shares the OpenSSL objects. The reference count goes up before
// each pointer is handed to reset, because every owner's deleter gives one reference back; without
// that the object would be freed twice.
certificate::certificate(const certificate& other)
    : m_subject(other.m_subject),
      m_commonName(other.m_commonName),
      m_serial(other.m_serial),
      m_expiry(other.m_expiry),
      m_validFrom(other.m_validFrom)
{
    if (other.m_cert) {
        X509_up_ref(other.m_cert.get());
        m_cert.reset(other.m_cert.get());
    }
    if (other.m_key) {
        EVP_PKEY_up_ref(other.m_key.get());
        m_key.reset(other.m_key.get());
    }
    for (const auto& c : other.m_chain) {
        X509_up_ref(c.get());
        m_chain.emplace_back(c.get());
    }
}

certificate& certificate::operator=(const certificate& other)
{
    // The copy is finished before the move replaces anything, so a failure while copying leaves
    // this object as it was.
    if (this != &other)
        *this = certificate(other);
    return *this;
}

certificate certificate::from_pfx(std::string_view pfx_bytes, std::string_view password)
{
    load_openssl_providers();
    // Errors left by earlier calls are dropped, so the reason reported below belongs to this file.
    ERR_clear_error();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx_bytes.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx_bytes.size()));
    if (!p12)
        throw certificate_error("Arquivo de certificado PFX inválido: " + openssl_reason());
    runtime::secret pass(password);  // for its terminating zero
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const int ok = PKCS12_parse(p12, pass.c_str(), &key, &cert, &ca);
    // The password copy is wiped as soon as the parse is over, before any of the error exits.
    pass.clear();
    PKCS12_free(p12);
    if (ok != 1) {
        // The code must be read first, since openssl_reason empties the queue. It separates a
        // wrong password from a damaged or unsupported file.
        const unsigned long code = ERR_peek_last_error();
        const std::string reason = openssl_reason();
        if (ERR_GET_REASON(code) == PKCS12_R_MAC_VERIFY_FAILURE)
            throw certificate_error("Senha do certificado inválida");
        throw certificate_error("Erro ao ler o certificado PFX: " + reason);
    }
    certificate result;
    // The result takes ownership before the checks below, so each throw also frees the
    // certificate, key and chain.
    result.m_cert.reset(cert);
    result.m_key.reset(key);
    for (int i = 0; ca && i < sk_X509_num(ca); ++i)
        result.m_chain.emplace_back(sk_X509_value(ca, i));
    // Only the stack itself is freed; its certificates now belong to m_chain, and sk_X509_pop_free
    // here would release them twice.
    sk_X509_free(ca);
    if (!result.m_cert)
        throw certificate_error("O arquivo PFX não contém certificado");
    if (!result.m_key)
        throw certificate_error("O arquivo PFX não contém a chave privada");
    if (X509_check_private_key(result.m_cert.get(), result.m_key.get()) != 1) {
        ERR_clear_error();
        throw certificate_error("A chave privada do arquivo PFX não pertence ao certificado");
    }
    result.fill_from_cert();
    return result;
}

std::string subject_of(X509* x509)
{
    // Removing ESC_MSB keeps accented letters as UTF-8 instead of escaping each byte as a
    // backslash and hex digits.
    return name_text(X509_get_subject_name(x509), XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
}

// Writes two uppercase hex digits per byte, high half first: the byte 0x0A gives "0A", so leading
// zeros within a byte are kept.
std::string serial_of(X509* x509)
{
    const ASN1_INTEGER* serial = X509_get0_serialNumber(x509);
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < ASN1_STRING_length(serial); ++i) {
        const unsigned char b = ASN1_STRING_get0_data(serial)[i];
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Collects candidates from two places, the text after the last colon of each common name and the
// matching otherName entries of the subject alternative name. The add helper keeps only those of
// exactly 14 digits and skips repeats, so common name numbers come first and the list may be
// empty.
std::vector<std::string> tax_numbers_of(X509* x509)
{
    std::vector<std::string> found;
    const auto add = [&](const std::string& number) {
        if (number.size() == 14 && number.find_first_not_of("0123456789") == std::string::npos &&
            std::find(found.begin(), found.end(), number) == found.end())
            found.push_back(number);
    };
    const X509_NAME* name = X509_get_subject_name(x509);
    // The search resumes after the index it is given, so -1 starts at the beginning and passing
    // the last hit moves on to the next.
    for (int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1); at >= 0;
         at = X509_NAME_get_index_by_NID(name, NID_commonName, at)) {
        const std::string cn = utf8_of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
        if (const auto colon = cn.rfind(':'); colon != std::string::npos)
            add(cn.substr(colon + 1));
    }
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x509, NID_subject_alt_name, nullptr, nullptr));
    ASN1_OBJECT* cnpj = OBJ_txt2obj("2.16.76.1.3.3", 1);
    for (int i = 0; names && cnpj && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(names, i);
        if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, cnpj) != 0)
            continue;
        // The CNPJ in the field's first 14 positions; an octet string in most certificates, a
        // character string in some.
        const ASN1_TYPE* value = g->d.otherName->value;
        // An entry without a value maps to -1 and falls to the default, as do types that are not
        // read as strings.
        switch (value ? value->type : -1) {
        case V_ASN1_OCTET_STRING:
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_UTF8STRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_VISIBLESTRING: {
            const ASN1_STRING* text = value->value.asn1_string;
            const std::string bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                                    static_cast<std::size_t>(ASN1_STRING_length(text)));
            // A field shorter than 14 bytes comes back whole and is then refused by add.
            add(bytes.substr(0, 14));
            break;
        }
        default:
            break;
        }
    }
    ASN1_OBJECT_free(cnpj);
    GENERAL_NAMES_free(names);
    // A certificate without the extension is a normal case, so nothing from the lookups stays in
    // the error queue.
    ERR_clear_error();
    return found;
}

// Needs m_cert to be set, which from_pfx has checked by then. Only the first common name is kept,
// unlike tax_numbers_of, which goes through all of them.
void certificate::fill_from_cert()
{
    X509* x = m_cert.get();
    m_subject = subject_of(x);
    m_serial = serial_of(x);
    m_commonName.clear();
    const X509_NAME* name = X509_get_subject_name(x);
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at >= 0)
        m_commonName = utf8_of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    m_expiry = local_time(X509_get0_notAfter(x));
    m_validFrom = local_time(X509_get0_notBefore(x));
    ERR_clear_error();
}

// The pointers are borrowed: they must not be freed by the caller, and they hold only while this
// object or a copy sharing them lives.
std::vector<X509*> certificate::chain() const
{
    std::vector<X509*> out;
    for (const auto& c : m_chain)
        out.push_back(c.get());
    return out;
}

// The object's own certificate is written first and the chain after it, in stored order.
std::string certificate::certificate_pem() const
{
    bio_ptr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), m_cert.get());
    for (const auto& c : m_chain)
        PEM_write_bio_X509(bio.get(), c.get());
    return bio_text(bio.get());
}

std::string certificate::private_key_pem() const
{
    bio_ptr bio(BIO_new(BIO_s_mem()));
    // The null cipher and password arguments mean the PEM text is not encrypted, so the returned
    // string needs the same care as the key.
    if (PEM_write_bio_PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw certificate_error("Erro ao exportar a chave privada: " + openssl_reason());
    std::string pem = bio_text(bio.get());
    // The memory BIO's copy of the key is wiped before it goes.
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    OPENSSL_cleanse(data, static_cast<std::size_t>(n));
    return pem;
}

std::string certificate::certificate_base64() const
{
    // With der null, i2d_X509 allocates the buffer itself, which is why it is released with
    // OPENSSL_free. The result covers the certificate alone, without the chain or PEM header
    // lines.
    unsigned char* der = nullptr;
    const int n = i2d_X509(m_cert.get(), &der);
    if (n <= 0)
        throw certificate_error("Erro ao exportar o certificado: " + openssl_reason());
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return runtime::base64_encode(bytes);
}

}  // namespace fiscal

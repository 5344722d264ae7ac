/*
 * Signs and verifies XML-DSig signatures over the info groups of a document, using libxml2, xmlsec
 * and OpenSSL. Signing and verifying start alike: the library is initialised, the text parsed, the
 * groups found by element name and their Ids registered so that "#Id" resolves. Signing then adds
 * a template and lets xmlsec fill it in; verifying checks what the signature refers to, then the
 * signature itself, then the certificate's chain. Helpers report failure by throwing
 * signature_error, which sign_xml passes on and verify_xml turns into its result. The keys manager
 * and the CA list are shared between threads, each under its own mutex.
 */
#include "transport/fiscal/signature.h"

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "transport/fiscal/xml_engine.h"

namespace fiscal {

namespace {

// The text of xmlsec's latest report on this thread. The library hands its reasons to a callback
// instead of returning them, so they wait here until take_error puts them into an exception; being
// per thread, concurrent calls do not mix their reasons.
thread_local std::string last_xmlsec_error;

// Each report replaces the one before, so after a failure that several levels report, the last one
// remains. The null checks matter because a std::string cannot be built from a null pointer.
void collect_error(const char*, int, const char* func, const char* object, const char* subject,
                   int reason, const char* msg)
{
    last_xmlsec_error = std::string(func ? func : "") + ": " + (msg ? msg : "") +
                        (subject ? std::string(" (") + subject + ")" : std::string());
    (void)object;
    (void)reason;
}

// The keys manager of every verification, made once: its certificate store reads the system's
// whole CA list when it is made, which was most of the time of a verification made per call.
// No certificate is verified through it (the chain is checked against the caller's CAs), so it
// only serves the reading of X509Data; the mutex keeps one verification on it at a time.
std::mutex verify_mutex;
xmlSecKeysMngr* verify_keys = nullptr;

void init_xmlsec()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        load_openssl_providers();
        // The steps run in this order and stop at the first failure. Then ready stays false, and
        // as call_once does not run a completed initialisation again, later calls throw without
        // another try.
        ready = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecOpenSSLAppInit(nullptr) >= 0 &&
                xmlSecOpenSSLInit() >= 0;
        xmlSecErrorsSetCallback(collect_error);
        // The layout wants no line breaks between tags or inside the Base64 values.
        xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar*>(""));
        xmlSecBase64SetDefaultLineSize(1 << 20);
        if (ready)
            std::atexit([] {
                // The keys manager goes first because destroying it still needs the library; the
                // rest is shut down in the reverse of the order it was started.
                if (verify_keys)
                    xmlSecKeysMngrDestroy(verify_keys);
                xmlSecOpenSSLShutdown();
                xmlSecOpenSSLAppShutdown();
                xmlSecShutdown();
            });
    });
    if (!ready)
        throw signature_error("Não foi possível iniciar a biblioteca de assinatura XML");
}

std::string take_error()
{
    // The swap empties the stored text, so a reason is reported once and cannot turn up in a
    // later, unrelated error.
    std::string e;
    e.swap(last_xmlsec_error);
    return e;
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Gathers matching elements in document order by local name, whatever their namespace. It does not
// descend into a match, so an element of the same name nested inside a group is not taken for a
// group of its own.
void collect(xmlNode* node, std::string_view tag, std::vector<xmlNode*>& out)
{
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (tag == reinterpret_cast<const char*>(n->name))
            out.push_back(n);
        else
            collect(n->children, tag, out);
    }
}

std::vector<xmlNode*> info_groups(xmlDoc* doc, std::string_view tag)
{
    std::vector<xmlNode*> out;
    collect(xmlDocGetRootElement(doc), tag, out);
    return out;
}

// The group's Id, registered as an ID so that the reference "#Id" finds it.
std::string register_id(xmlDoc* doc, xmlNode* group)
{
    xmlAttr* attr = xmlHasProp(group, X("Id"));
    // A missing attribute and an empty one both end as an empty id and are refused below, since
    // "#" alone could not refer to the group.
    xmlChar* value = attr ? xmlNodeListGetString(doc, attr->children, 1) : nullptr;
    std::string id = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    if (id.empty())
        throw signature_error(std::string("O grupo ") + reinterpret_cast<const char*>(group->name) +
                              " não tem o atributo Id");
    // A repeated Id must stop here: "#Id" resolves to a single element, which might then not be
    // the group being signed or verified.
    if (xmlGetID(doc, X(id.c_str())) != nullptr)
        throw signature_error("Id repetido no documento: " + id);
    xmlAddID(nullptr, doc, X(id.c_str()), attr);
    return id;
}

// The Signature element right after the group, if any.
xmlNode* signature_after(xmlNode* group)
{
    // Elements of other names between the group and its signature, such as infCTeSupl, are passed
    // over. Only siblings are searched, so a Signature inside the group is not found.
    for (xmlNode* n = group->next; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) {
            if (xmlSecCheckNodeName(n, xmlSecNodeSignature, xmlSecDSigNs))
                return n;
        }
    return nullptr;
}

struct ctx_free {
    void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

// With verify_mutex held.
xmlSecKeysMngr* verify_manager()
{
    // The shared pointer is set only after the manager is fully initialised, so a failure leaves
    // it null and the next verification tries again.
    if (!verify_keys) {
        xmlSecKeysMngr* m = xmlSecKeysMngrCreate();
        if (!m || xmlSecOpenSSLAppDefaultKeysMngrInit(m) < 0) {
            if (m)
                xmlSecKeysMngrDestroy(m);
            throw signature_error("Erro ao preparar a verificação: " + take_error());
        }
        verify_keys = m;
    }
    return verify_keys;
}

// The key only from the certificate in X509Data, no RetrievalMethod, no URI but the document's
// own, and only the transforms the layouts use: nothing outside the document is ever read, and
// no transform that runs code (XSLT, XPath) is run.
void restrict_to_document(xmlSecDSigCtx* ctx)
{
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    xmlSecKeyInfoCtx& keys = ctx->keyInfoReadCtx;
    // xmlsec is told not to judge the certificate because chain_fault does that, against the
    // caller's CAs. The stop flags make unknown content in KeyInfo or X509Data an error rather
    // than something skipped.
    keys.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS | XMLSEC_KEYINFO_FLAGS_STOP_ON_UNKNOWN_CHILD |
                  XMLSEC_KEYINFO_FLAGS_X509DATA_STOP_ON_UNKNOWN_CHILD;
    keys.retrievalMethodCtx.enabledUris = xmlSecTransformUriTypeNone;
    bool ok = xmlSecPtrListAdd(&keys.enabledKeyData, const_cast<void*>(static_cast<const void*>(xmlSecOpenSSLKeyDataX509Id))) >= 0;
    // Canonicalisation is enabled on both sides because it appears in two places: among a
    // reference's transforms and as the method applied to SignedInfo.
    const xmlSecTransformId c14n[] = {
        xmlSecTransformInclC14NId,   xmlSecTransformInclC14NWithCommentsId,   xmlSecTransformInclC14N11Id,
        xmlSecTransformInclC14N11WithCommentsId, xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId,
    };
    for (const xmlSecTransformId id : c14n)
        ok = ok && xmlSecDSigCtxEnableReferenceTransform(ctx, id) >= 0 &&
             xmlSecDSigCtxEnableSignatureTransform(ctx, id) >= 0;
    // Digest methods count as reference transforms and signature methods as signature transforms,
    // hence two lists. Once a list has an entry, what is not in it is refused, so the SHA-1
    // entries must stay for the signatures sign_xml makes to verify.
    for (const xmlSecTransformId id : {xmlSecTransformEnvelopedId, xmlSecTransformSha1Id, xmlSecTransformSha256Id})
        ok = ok && xmlSecDSigCtxEnableReferenceTransform(ctx, id) >= 0;
    for (const xmlSecTransformId id : {xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id})
        ok = ok && xmlSecDSigCtxEnableSignatureTransform(ctx, id) >= 0;
    if (!ok)
        throw signature_error("Erro ao preparar a verificação: " + take_error());
}

struct store_free {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};

// The CAs of a PEM bundle, read once and again when the file changes.
std::shared_ptr<X509_STORE> trusted_cas(const std::string& path)
{
    struct read_list {
        std::string path;
        std::filesystem::file_time_type written{};
        std::uintmax_t size = 0;
        std::shared_ptr<X509_STORE> store;
    };
    static std::mutex mutex;
    static read_list last;
    std::error_code error;
    // Time and size are taken before the file is read. If it changes in between, the older stamp
    // is kept with the list, so the next call sees a difference and reads again.
    const auto written = std::filesystem::last_write_time(path, error);
    const auto size = error ? 0 : std::filesystem::file_size(path, error);
    if (error)
        throw signature_error("Arquivo de autoridades certificadoras não encontrado: " + path);
    const std::lock_guard lock(mutex);
    // The caller gets a shared pointer, so a list in use by one thread survives when another
    // thread replaces the cached one. Only the latest path is kept; alternating between two
    // bundles reads the file each time.
    if (last.store && last.path == path && last.written == written && last.size == size)
        return last.store;
    std::shared_ptr<X509_STORE> store(X509_STORE_new(), store_free{});
    if (!store || X509_STORE_load_file(store.get(), path.c_str()) != 1) {
        ERR_clear_error();
        throw signature_error("Não foi possível ler as autoridades certificadoras de " + path);
    }
    last = {path, written, size, store};
    return store;
}

struct store_ctx_free {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
// Frees the list alone, not the certificates in it, which still belong to the X509Data they were
// taken from.
struct stack_free {
    void operator()(STACK_OF(X509)* s) const { sk_X509_free(s); }
};

// Empty when the certificate chains to the CAs at the instant; otherwise why not. The other
// certificates of X509Data may serve as intermediates.
std::string chain_fault(X509* cert, xmlSecKeyDataPtr x509_data, const verify_options& options)
{
    const std::shared_ptr<X509_STORE> cas = trusted_cas(options.ca_file);
    std::unique_ptr<STACK_OF(X509), stack_free> others(sk_X509_new_null());
    // These certificates are passed as untrusted candidates: they can link the signer to a CA of
    // the bundle but cannot be an anchor themselves.
    for (xmlSecSize i = 0; others && i < xmlSecOpenSSLKeyDataX509GetCertsSize(x509_data); ++i)
        if (X509* c = xmlSecOpenSSLKeyDataX509GetCert(x509_data, i))
            sk_X509_push(others.get(), c);
    std::unique_ptr<X509_STORE_CTX, store_ctx_free> ctx(X509_STORE_CTX_new());
    if (!others || !ctx || X509_STORE_CTX_init(ctx.get(), cas.get(), cert, others.get()) != 1) {
        ERR_clear_error();
        return "erro ao preparar a verificação da cadeia";
    }
    // Any certificate of the list is an anchor, an intermediate CA too, as for the servers.
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
    // With zero the chain is checked at the current time. Another instant lets a signature be
    // judged by the validity dates of that moment, when a since expired certificate was still
    // valid.
    if (options.at != 0)
        X509_VERIFY_PARAM_set_time(param, options.at);
    // Only 1 means success; zero and negative results both count as a fault. The reason is copied
    // before the context that holds the error code is freed.
    const bool trusted = X509_verify_cert(ctx.get()) == 1;
    const std::string reason = X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
    ERR_clear_error();
    return trusted ? std::string() : reason;
}

// A null node gives empty text, and surrounding white space is dropped: "\n  abc=\n" becomes
// "abc=".
std::string node_text(xmlNode* node)
{
    xmlChar* c = node ? xmlNodeGetContent(node) : nullptr;
    std::string text = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

xmlSecKeyPtr signing_key(const certificate& signer)
{
    // The adopting call takes over one reference to the private key. The extra one is for it, so
    // that destroying the xmlsec key leaves the signer's own key usable; if adoption fails, it is
    // given back.
    EVP_PKEY_up_ref(signer.private_key());
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(signer.private_key());
    if (!value) {
        EVP_PKEY_free(signer.private_key());
        throw signature_error("Chave privada do certificado não suportada: " + take_error());
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    // Until this call succeeds the value is still owned here and must be destroyed separately;
    // afterwards it goes with the key.
    if (!key || xmlSecKeySetValue(key, value) < 0) {
        xmlSecKeyDataDestroy(value);
        if (key)
            xmlSecKeyDestroy(key);
        throw signature_error("Erro ao preparar a chave de assinatura: " + take_error());
    }
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
    // Two copies, because each adopting call below takes ownership of what it is given. After the
    // first succeeds, a failure has only the second copy and the key left to free.
    X509* key_cert = X509_dup(signer.x509());
    X509* listed = X509_dup(signer.x509());
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, key_cert) < 0) {
        X509_free(key_cert);
        X509_free(listed);
        xmlSecKeyDestroy(key);
        throw signature_error("Erro ao preparar o certificado da assinatura: " + take_error());
    }
    // The certificate written into KeyInfo is the one of the certificate list.
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, listed) < 0) {
        X509_free(listed);
        xmlSecKeyDestroy(key);
        throw signature_error("Erro ao preparar o certificado da assinatura: " + take_error());
    }
    return key;
}

}  // namespace

std::string sign_xml(std::string_view xml, std::string_view info_tag, const certificate& signer)
{
    init_xmlsec();
    xml::doc_ptr doc = xml::parse_untrusted(xml);
    const std::vector<xmlNode*> groups = info_groups(doc.get(), info_tag);
    if (groups.empty())
        throw signature_error("O grupo " + std::string(info_tag) + " não foi encontrado no XML");
    for (xmlNode* group : groups) {
        // The Id is registered before signing because xmlsec resolves the reference through the
        // document's ID table; an unregistered Id would not be found.
        const std::string uri = std::string("#").append(register_id(doc.get(), group));
        // An earlier signature is removed first, so signing an already signed document replaces
        // the signature instead of leaving a stale one beside the new.
        if (xmlNode* old = signature_after(group)) {
            xmlUnlinkNode(old);
            xmlFreeNode(old);
        }
        // Only a template at this point: the digest, signature value and certificate stay empty
        // until xmlSecDSigCtxSign fills them in.
        xmlNode* sig = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId,
                                                 xmlSecTransformRsaSha1Id, nullptr);
        if (!sig)
            throw signature_error("Erro ao criar a assinatura: " + take_error());
        // The parent's last child: after infCTeSupl too, where the document has one.
        xmlAddChild(group->parent, sig);
        xmlNode* ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                       X(uri.c_str()), nullptr);
        // Transforms run in the order they are added. The enveloped one works on nodes, so it has
        // to come before the canonicalisation that turns them into the bytes to digest.
        if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
            !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
            throw signature_error("Erro ao criar a referência da assinatura: " + take_error());
        xmlNode* key_info = xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr);
        xmlNode* x509_data = key_info ? xmlSecTmplKeyInfoAddX509Data(key_info) : nullptr;
        if (!x509_data || !xmlSecTmplX509DataAddCertificate(x509_data))
            throw signature_error("Erro ao criar o KeyInfo da assinatura: " + take_error());

        std::unique_ptr<xmlSecDSigCtx, ctx_free> ctx(xmlSecDSigCtxCreate(nullptr));
        if (!ctx)
            throw signature_error("Erro ao criar o contexto da assinatura: " + take_error());
        // The context owns this key and destroys it with itself, so every pass of the loop makes a
        // new one.
        ctx->signKey = signing_key(signer);
        if (xmlSecDSigCtxSign(ctx.get(), sig) < 0)
            throw signature_error("Erro ao assinar o XML: " + take_error());
    }
    // Written out only after the last signature is in place. Changing a signed group in the
    // returned text, even its white space, breaks its digest.
    return xml::serialize(doc.get());
}

verification verify_xml(std::string_view xml, std::string_view info_tag, const verify_options& options)
{
    verification result;
    try {
        // The CA list first: a list that cannot be read is the operator's to mend, whatever
        // the document holds.
        if (!options.ca_file.empty()) {
            try {
                // Loaded here for the check alone; chain_fault asks again later and gets the
                // cached list if the file has not changed. A failure at this point is what sets
                // ca_unreadable.
                trusted_cas(options.ca_file);
            } catch (const signature_error&) {
                result.ca_unreadable = true;
                throw;
            }
        }
        init_xmlsec();
        xml::doc_ptr doc = xml::parse_untrusted(xml);
        const std::vector<xmlNode*> groups = info_groups(doc.get(), info_tag);
        if (groups.empty())
            throw signature_error("O grupo " + std::string(info_tag) + " não foi encontrado no XML");
        // Every Id is registered before the first signature is checked, so an Id repeated in a
        // later group fails the document before any group is accepted.
        std::vector<std::string> ids;
        for (xmlNode* group : groups)
            ids.push_back(register_id(doc.get(), group));
        // Held until the loop ends, because each context made in it works with the shared keys
        // manager.
        const std::lock_guard lock(verify_mutex);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            xmlNode* sig = signature_after(groups[i]);
            if (!sig)
                throw signature_error("Assinatura não encontrada para " + ids[i]);
            // The one reference must be the group itself; a signature over something else
            // proves nothing about it.
            xmlNode* signed_info = xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs);
            int references = 0;
            std::string uri;
            xmlNode* reference = nullptr;
            for (xmlNode* n = signed_info ? signed_info->children : nullptr; n; n = n->next)
                if (n->type == XML_ELEMENT_NODE &&
                    xmlSecCheckNodeName(n, xmlSecNodeReference, xmlSecDSigNs)) {
                    ++references;
                    reference = n;
                    xmlChar* u = xmlGetProp(n, X("URI"));
                    uri = u ? reinterpret_cast<const char*>(u) : "";
                    xmlFree(u);
                }
            // For a group with Id "CTe35" the URI must be exactly "#CTe35". No reference, a second
            // one or an empty URI is refused, even if the signature would verify mathematically.
            if (references != 1 || uri != "#" + ids[i])
                throw signature_error("A assinatura não se refere ao Id " + ids[i]);

            std::unique_ptr<xmlSecDSigCtx, ctx_free> ctx(xmlSecDSigCtxCreate(verify_manager()));
            if (!ctx)
                throw signature_error("Erro ao preparar a verificação: " + take_error());
            restrict_to_document(ctx.get());
            // A negative return means the check could not be carried out. A digest or signature
            // that does not match is reported through the status, examined below.
            if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0)
                throw signature_error("Erro ao verificar a assinatura: " + take_error());
            signed_group g;
            g.id = ids[i];
            g.digest = node_text(xmlSecFindChild(reference, xmlSecNodeDigestValue, xmlSecDSigNs));
            xmlSecKeyDataPtr data = ctx->signKey ? xmlSecKeyGetData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id) : nullptr;
            X509* cert = data ? xmlSecOpenSSLKeyDataX509GetKeyCert(data) : nullptr;
            // The signer is recorded before the outcome is examined, so the result can name the
            // certificate even when the signature is then refused.
            if (cert) {
                result.subject = g.subject = subject_of(cert);
                result.serial = g.serial = serial_of(cert);
                g.tax_numbers = tax_numbers_of(cert);
            }
            if (ctx->status != xmlSecDSigStatusSucceeded)
                throw signature_error("Assinatura inválida: o conteúdo ou a assinatura de " +
                                      ids[i] + " foi alterado");
            if (!cert)
                throw signature_error("A assinatura de " + ids[i] + " não traz o certificado do signatário");
            if (!options.ca_file.empty())
                if (const std::string fault = chain_fault(cert, data, options); !fault.empty()) {
                    // Tells a sound signature from an unaccepted signer: this is set only after
                    // the digest and signature have matched.
                    result.untrusted = true;
                    throw signature_error("O certificado da assinatura de " + ids[i] +
                                          " não é de uma autoridade certificadora confiável: " + fault);
                }
            // A group is added only after passing all its checks. If a later group fails, the
            // earlier ones stay in the list, so valid must be read before groups.
            result.groups.push_back(std::move(g));
        }
        result.valid = true;
    } catch (const std::exception& e) {
        result.valid = false;
        result.message = e.what();
    }
    // A mismatch may leave a report that nobody took; it is dropped so that the next call on this
    // thread starts without it.
    take_error();
    return result;
}

}  // namespace fiscal

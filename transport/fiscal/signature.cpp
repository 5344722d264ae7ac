#include "transport/fiscal/signature.h"

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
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
#include <mutex>
#include <vector>

#include "transport/fiscal/xml_engine.h"

namespace fiscal {

namespace {

thread_local std::string last_xmlsec_error;

void collect_error(const char*, int, const char* func, const char* object, const char* subject,
                   int reason, const char* msg)
{
    last_xmlsec_error = std::string(func ? func : "") + ": " + (msg ? msg : "") +
                        (subject ? std::string(" (") + subject + ")" : std::string());
    (void)object;
    (void)reason;
}

void init_xmlsec()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        load_openssl_providers();
        ready = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecOpenSSLAppInit(nullptr) >= 0 &&
                xmlSecOpenSSLInit() >= 0;
        xmlSecErrorsSetCallback(collect_error);
        // The layout wants no line breaks between tags or inside the Base64 values.
        xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar*>(""));
        xmlSecBase64SetDefaultLineSize(1 << 20);
        if (ready)
            std::atexit([] {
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
    std::string e;
    e.swap(last_xmlsec_error);
    return e;
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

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
    xmlChar* value = attr ? xmlNodeListGetString(doc, attr->children, 1) : nullptr;
    std::string id = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    if (id.empty())
        throw signature_error(std::string("O grupo ") + reinterpret_cast<const char*>(group->name) +
                              " não tem o atributo Id");
    if (xmlGetID(doc, X(id.c_str())) != nullptr)
        throw signature_error("Id repetido no documento: " + id);
    xmlAddID(nullptr, doc, X(id.c_str()), attr);
    return id;
}

// The Signature element right after the group, if any.
xmlNode* signature_after(xmlNode* group)
{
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
struct mngr_free {
    void operator()(xmlSecKeysMngr* m) const { xmlSecKeysMngrDestroy(m); }
};

xmlSecKeyPtr signing_key(const certificate& signer)
{
    EVP_PKEY_up_ref(signer.private_key());
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(signer.private_key());
    if (!value) {
        EVP_PKEY_free(signer.private_key());
        throw signature_error("Chave privada do certificado não suportada: " + take_error());
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    if (!key || xmlSecKeySetValue(key, value) < 0) {
        xmlSecKeyDataDestroy(value);
        if (key)
            xmlSecKeyDestroy(key);
        throw signature_error("Erro ao preparar a chave de assinatura: " + take_error());
    }
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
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
        const std::string uri = "#" + register_id(doc.get(), group);
        if (xmlNode* old = signature_after(group)) {
            xmlUnlinkNode(old);
            xmlFreeNode(old);
        }
        xmlNode* sig = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId,
                                                 xmlSecTransformRsaSha1Id, nullptr);
        if (!sig)
            throw signature_error("Erro ao criar a assinatura: " + take_error());
        // The parent's last child: after infCTeSupl too, where the document has one.
        xmlAddChild(group->parent, sig);
        xmlNode* ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                       X(uri.c_str()), nullptr);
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
        ctx->signKey = signing_key(signer);
        if (xmlSecDSigCtxSign(ctx.get(), sig) < 0)
            throw signature_error("Erro ao assinar o XML: " + take_error());
    }
    return xml::serialize(doc.get());
}

verification verify_xml(std::string_view xml, std::string_view info_tag)
{
    verification result;
    try {
        init_xmlsec();
        xml::doc_ptr doc = xml::parse_untrusted(xml);
        const std::vector<xmlNode*> groups = info_groups(doc.get(), info_tag);
        if (groups.empty())
            throw signature_error("O grupo " + std::string(info_tag) + " não foi encontrado no XML");
        std::vector<std::string> ids;
        for (xmlNode* group : groups)
            ids.push_back(register_id(doc.get(), group));
        for (std::size_t i = 0; i < groups.size(); ++i) {
            xmlNode* sig = signature_after(groups[i]);
            if (!sig)
                throw signature_error("Assinatura não encontrada para " + ids[i]);
            // The one reference must be the group itself; a signature over something else
            // proves nothing about it.
            xmlNode* signed_info = xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs);
            int references = 0;
            std::string uri;
            for (xmlNode* n = signed_info ? signed_info->children : nullptr; n; n = n->next)
                if (n->type == XML_ELEMENT_NODE &&
                    xmlSecCheckNodeName(n, xmlSecNodeReference, xmlSecDSigNs)) {
                    ++references;
                    xmlChar* u = xmlGetProp(n, X("URI"));
                    uri = u ? reinterpret_cast<const char*>(u) : "";
                    xmlFree(u);
                }
            if (references != 1 || uri != "#" + ids[i])
                throw signature_error("A assinatura não se refere ao Id " + ids[i]);

            std::unique_ptr<xmlSecKeysMngr, mngr_free> mngr(xmlSecKeysMngrCreate());
            if (!mngr || xmlSecOpenSSLAppDefaultKeysMngrInit(mngr.get()) < 0)
                throw signature_error("Erro ao preparar a verificação: " + take_error());
            std::unique_ptr<xmlSecDSigCtx, ctx_free> ctx(xmlSecDSigCtxCreate(mngr.get()));
            if (!ctx)
                throw signature_error("Erro ao preparar a verificação: " + take_error());
            ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
            ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
            if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0)
                throw signature_error("Erro ao verificar a assinatura: " + take_error());
            if (ctx->signKey) {
                xmlSecKeyDataPtr data = xmlSecKeyGetData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id);
                if (X509* cert = data ? xmlSecOpenSSLKeyDataX509GetKeyCert(data) : nullptr) {
                    result.subject = subject_of(cert);
                    result.serial = serial_of(cert);
                }
            }
            if (ctx->status != xmlSecDSigStatusSucceeded)
                throw signature_error("Assinatura inválida: o conteúdo ou a assinatura de " +
                                      ids[i] + " foi alterado");
        }
        result.valid = true;
    } catch (const std::exception& e) {
        result.valid = false;
        result.message = e.what();
    }
    take_error();
    return result;
}

}  // namespace fiscal

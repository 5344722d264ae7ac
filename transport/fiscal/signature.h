#pragma once
// The enveloped XML signature of the fiscal documents (XMLDSig): the reference is the Id of the
// document's information group, with the enveloped-signature and inclusive C14N transforms,
// SHA-1 digest and RSA-SHA1 signature, and the signer's certificate in KeyInfo. The Signature
// element goes after the information group, as the last child of the group's parent.
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "transport/fiscal/certificate.h"

namespace fiscal {

class signature_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Signs every group with the tag ("infCte", "infMDFe", "infEvento", "infInut" ...); each must
// carry an Id. A Signature already after a group is replaced. Gives the signed text.
std::string sign_xml(std::string_view xml, std::string_view info_tag, const certificate& signer);

// What a verification checks besides the signature itself.
struct verify_options {
    // PEM bundle of the CAs the signer's certificate must chain to (the other certificates of
    // KeyInfo may serve as intermediates); empty: the chain is not checked.
    std::string ca_file;
    // The instant the chain must be valid at (the document's issue, as seconds since the epoch);
    // 0: now.
    std::time_t at = 0;
};

// One signed group as its verified signature shows it.
struct signed_group {
    std::string id;      // the group's Id
    std::string digest;  // the reference's DigestValue, Base64 as written
    std::string subject;  // the signer's certificate
    std::string serial;
    std::vector<std::string> tax_numbers;  // the CNPJs that certificate names
};

struct verification {
    bool valid = false;
    bool untrusted = false;  // the signature holds but its certificate does not chain to the CAs
    bool ca_unreadable = false;  // the CA list of the options is missing or unreadable; nothing else checked
    std::string message;  // why it failed; empty when valid
    std::string subject;  // the signer's certificate, when one was found
    std::string serial;
    std::vector<signed_group> groups;  // in the document's order; all of them when valid
};

// Checks the signature of every group with the tag against the certificate in its KeyInfo: the
// reference must name the group's Id, and digest and signature must match. Nothing outside the
// document is read: the key comes only from X509Data, no RetrievalMethod is followed, and the
// reference may use only the enveloped-signature transform and the C14N forms. The chain is
// checked only against options.ca_file.
verification verify_xml(std::string_view xml, std::string_view info_tag, const verify_options& options = {});

}  // namespace fiscal

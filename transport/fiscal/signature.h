#pragma once
// The enveloped XML signature of the fiscal documents (XMLDSig): the reference is the Id of the
// document's information group, with the enveloped-signature and inclusive C14N transforms,
// SHA-1 digest and RSA-SHA1 signature, and the signer's certificate in KeyInfo. The Signature
// element goes after the information group, as the last child of the group's parent.
#include <stdexcept>
#include <string>
#include <string_view>

#include "transport/fiscal/certificate.h"

namespace fiscal {

class signature_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Signs every group with the tag ("infCte", "infMDFe", "infEvento", "infInut" ...); each must
// carry an Id. A Signature already after a group is replaced. Gives the signed text.
std::string sign_xml(std::string_view xml, std::string_view info_tag, const certificate& signer);

struct verification {
    bool valid = false;
    std::string message;  // why it failed; empty when valid
    std::string subject;  // the signer's certificate, when one was found
    std::string serial;
};

// Checks the signature of every group with the tag against the certificate in its KeyInfo: the
// reference must name the group's Id, and digest and signature must match. The certificate's
// chain is not checked here.
verification verify_xml(std::string_view xml, std::string_view info_tag);

}  // namespace fiscal

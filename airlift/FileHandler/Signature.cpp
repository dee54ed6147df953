#include "airlift/FileHandler/Signature.h"

#include "common/Sources/Log/Log.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <fstream>
#include <vector>

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace

Signature::Signature() {}

Signature::~Signature() {}

void Signature::AddPublicKey(const std::string& type, const std::string& pem) {
    m_keys[type] = pem;
}

Signature::PublicKey Signature::CreatePublicRSA(const std::string& pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.c_str(), -1));
    if (!bio) {
        return PublicKey();
    }
    PublicKey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (key && EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
        key.reset();
    }
    // A text without a key leaves its reason queued; it must not surface in
    // an unrelated later OpenSSL call.
    ERR_clear_error();
    return key;
}

bool Signature::RSAVerifySignature(EVP_PKEY* key, unsigned char* signature,
                                   unsigned int signatureLength, const char* message,
                                   unsigned int messageLength, bool* authentic) {
    *authentic = false;
    DigestContext context(EVP_MD_CTX_new());
    // Without a key (or a context) the verification cannot be set up: the
    // same outcome and line as a failing EVP_DigestVerifyInit.
    if (key == nullptr || !context) {
        XLOG(DBUG, "Function EVP_DigestVerifyInit results in failure.");
        return false;
    }
    bool ran = false;
    if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) <= 0) {
        EVP_MD_CTX_reset(context.get());
        XLOG(DBUG, "Function EVP_DigestVerifyInit results in failure.");
    } else if (EVP_DigestVerifyUpdate(context.get(), message, messageLength) <= 0) {
        EVP_MD_CTX_reset(context.get());
        XLOG(DBUG, "Function EVP_DigestVerifyUpdate results in failure.");
    } else {
        const int status = EVP_DigestVerifyFinal(context.get(), signature, signatureLength);
        XLOG(DBUG, "AuthStatus = %d", status);
        *authentic = (status == 1);
        ran = true;
        EVP_MD_CTX_reset(context.get());
    }
    ERR_clear_error();
    return ran;
}

bool Signature::VerifySignature(const std::string& type, const std::string& path) {
    const auto entry = m_keys.find(type);
    if (entry == m_keys.end()) {
        return false;
    }
    XLOG(CRIT, "Verify RSA");

    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        XLOG(INFO, "FileManager not exist!");
        return false;
    }

    std::vector<unsigned char> signature(kSignatureLength);
    std::vector<char> signedData(kSignedLength);
    bool authentic = false;
    bool ran = false;

    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // A file shorter than the signed block cannot be verified over bytes that
    // were read. From 2048 bytes on the block is read as it stands, even where
    // it overlaps the signature at the end.
    if (size < static_cast<std::streamoff>(kSignedLength)) {
        XLOG(DBUG, "File too short to hold a signature");
    } else {
        file.seekg(size - kSignatureLength, std::ios::beg);
        file.read(reinterpret_cast<char*>(signature.data()), kSignatureLength);
        const bool signatureRead = file.gcount() == static_cast<std::streamsize>(kSignatureLength);
        PublicKey key = CreatePublicRSA(entry->second);
        file.clear();
        file.seekg(0, std::ios::beg);
        file.read(signedData.data(), kSignedLength);
        const bool dataRead = file.gcount() == static_cast<std::streamsize>(kSignedLength);
        if (signatureRead && dataRead) {
            ran = RSAVerifySignature(key.get(), signature.data(), kSignatureLength,
                                     signedData.data(), kSignedLength, &authentic);
        }
    }
    file.close();

    XLOG(CRIT, "Done verify RSA ");
    XLOG(DBUG, "Authentic: %d; RSA Verification Result: %d", authentic ? 1 : 0, ran ? 1 : 0);
    return authentic;
}

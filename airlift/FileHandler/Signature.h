#pragma once

#include <openssl/evp.h>

#include <map>
#include <memory>
#include <string>

// Table of RSA public keys by firmware-type name, and the check whether a
// firmware file carries a valid signature made with one of them. A firmware
// file ends in a 256-byte RSA PKCS#1 v1.5 signature over the SHA-256 digest
// of its first 2048 bytes. Not locked: the daemon uses it from its main
// thread only.
class Signature {
public:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    // An owned public key; null when none could be read.
    using PublicKey = std::unique_ptr<EVP_PKEY, KeyFree>;
    struct DigestContextFree {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    // An owned digest context, for every hash the daemon computes.
    using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

    // Bytes the signature covers, and its own size (RSA-2048).
    static constexpr unsigned int kSignedLength = 2048;
    static constexpr unsigned int kSignatureLength = 256;

    Signature();
    ~Signature();

    // Sets the PEM text (SubjectPublicKeyInfo) of `type`, replacing an earlier one.
    void AddPublicKey(const std::string& type, const std::string& pem);
    // True when the file's signature verifies with the key of `type`. A type
    // not in the table, a key that cannot be read, a file that cannot be read
    // or one shorter than 2048 bytes answer false. In a file of 2048 to 2303
    // bytes the signed block overlaps the signature and is used as read.
    bool VerifySignature(const std::string& type, const std::string& path);

    // The RSA public key in `pem`, or null (no key, or not an RSA key).
    PublicKey CreatePublicRSA(const std::string& pem);
    // Verifies `signature` over `message`. Answers whether the verification
    // ran to its end (false for a null key); `authentic` tells whether the
    // signature matched.
    bool RSAVerifySignature(EVP_PKEY* key, unsigned char* signature, unsigned int signatureLength,
                            const char* message, unsigned int messageLength, bool* authentic);

private:
    std::map<std::string, std::string> m_keys;
};

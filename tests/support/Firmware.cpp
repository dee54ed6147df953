#include "tests/support/Firmware.h"

#include "tests/support/TempDir.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace {

const std::size_t kSignedLength = 2048;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string KeyFile(const std::string& name, const std::string& half) {
    return std::string(TEST_SOURCE_DIR) + "/fixtures/keys/test_" + name + "_" + half + ".pem";
}

}  // namespace

std::string TestPrivateKey(const std::string& name) { return ReadFile(KeyFile(name, "private")); }

std::string TestPublicKey(const std::string& name) { return ReadFile(KeyFile(name, "public")); }

std::string SignFirmware(const std::string& payload, const std::string& privateKeyPem) {
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())));
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context ||
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        throw std::runtime_error("cannot set up signing");
    }
    const std::size_t covered = payload.size() < kSignedLength ? payload.size() : kSignedLength;
    std::string signature(static_cast<std::size_t>(EVP_PKEY_get_size(key.get())), '\0');
    std::size_t length = signature.size();
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(payload.data()), covered) != 1) {
        throw std::runtime_error("signing failed");
    }
    signature.resize(length);
    return payload + signature;
}

std::string Md5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0f];
    }
    return text;
}

std::string IncompressibleBytes(std::size_t count, unsigned int seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

std::string MakeTarGz(const std::map<std::string, std::string>& files) {
    TempDir work;
    const std::filesystem::path root = std::filesystem::path(work.Path()) / "root";
    std::filesystem::create_directories(root);
    for (const auto& file : files) {
        const std::filesystem::path target = root / file.first;
        std::filesystem::create_directories(target.parent_path());
        WriteFile(target.string(), file.second);
    }
    const std::string archive = work.File("archive.tar.gz");
    const std::string command = "tar czf '" + archive + "' -C '" + root.string() + "' .";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("tar failed");
    }
    return ReadFile(archive);
}

}  // namespace testsupport

#include "airlift/FileHandler/Signature.h"

#include "tests/support/Firmware.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <memory>
#include <string>

namespace {

using testsupport::LogCapture;
using testsupport::SignFirmware;
using testsupport::TestPrivateKey;
using testsupport::TestPublicKey;

class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_signature.AddPublicKey("kvos", TestPublicKey("os"));
        m_signature.AddPublicKey("kvapp", TestPublicKey("app"));
    }

    // A signed firmware file of `payloadSize` bytes plus its signature.
    std::string WriteSigned(const std::string& name, const std::string& key,
                            std::size_t payloadSize = 6000) {
        const std::string path = m_dir.File(name);
        testsupport::WriteFile(
            path, SignFirmware(testsupport::IncompressibleBytes(payloadSize), TestPrivateKey(key)));
        return path;
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.File(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }

    testsupport::TempDir m_dir;
    Signature m_signature;
};

TEST_F(SignatureTest, EachKeyVerifiesOnlyItsOwnFirmware) {
    const std::string os = WriteSigned("os", "os");
    const std::string app = WriteSigned("app", "app");
    const std::string stranger = WriteSigned("stranger", "stranger");
    const struct {
        const char* type;
        std::string path;
        bool expected;
    } kCases[] = {
        {"kvos", os, true},   {"kvapp", app, true},      {"kvos", app, false},
        {"kvapp", os, false}, {"kvos", stranger, false}, {"kvapp", stranger, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.type) + " on " + c.path);
        EXPECT_EQ(c.expected, m_signature.VerifySignature(c.type, c.path));
    }
}

TEST_F(SignatureTest, MismatchRunsToTheEndAndLogsEveryStep) {
    const std::string app = WriteSigned("app", "app");
    LogCapture log;
    EXPECT_FALSE(m_signature.VerifySignature("kvos", app));
    EXPECT_TRUE(log.Has("[CRIT]", "Verify RSA"));
    EXPECT_TRUE(log.Has("[DBUG]", "AuthStatus = 0"));
    EXPECT_TRUE(log.Has("[CRIT]", "Done verify RSA "));
    EXPECT_TRUE(log.Has("[DBUG]", "Authentic: 0; RSA Verification Result: 1"));

    log.Clear();
    EXPECT_TRUE(m_signature.VerifySignature("kvapp", app));
    EXPECT_TRUE(log.Has("[DBUG]", "AuthStatus = 1"));
    EXPECT_TRUE(log.Has("[DBUG]", "Authentic: 1; RSA Verification Result: 1"));
}

TEST_F(SignatureTest, OnlyTheFirst2048BytesAndTheSignatureCount) {
    const std::string original =
        SignFirmware(testsupport::IncompressibleBytes(6000), TestPrivateKey("os"));
    const struct {
        const char* name;
        std::size_t offset;
        bool expected;
    } kCases[] = {
        {"first byte", 0, false},
        {"last signed byte", 2047, false},
        {"first unsigned byte", 2048, true},
        {"last payload byte", original.size() - 257, true},
        {"first signature byte", original.size() - 256, false},
        {"last signature byte", original.size() - 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string tampered = original;
        tampered[c.offset] = static_cast<char>(tampered[c.offset] ^ 0x01);
        EXPECT_EQ(c.expected, m_signature.VerifySignature("kvos", WriteBytes("fw", tampered)));
    }
}

TEST_F(SignatureTest, ShortFilesAreRefusedOrVerifiedOverWhatWasRead) {
    // The smallest file that can be valid: 2048 signed bytes, then the signature.
    EXPECT_TRUE(m_signature.VerifySignature("kvos", WriteSigned("exact", "os", 2048)));

    const std::string valid =
        SignFirmware(testsupport::IncompressibleBytes(2048), TestPrivateKey("os"));
    // Below 2048 bytes the signed block cannot be read: refused without a
    // verification. From 2048 bytes on the block is read as it stands, part
    // of the signature included, and the verification runs to a mismatch.
    const struct {
        const char* name;
        std::string bytes;
        bool verified;
    } kCases[] = {
        {"empty", "", false},
        {"shorter than a signature", valid.substr(valid.size() - 100), false},
        {"a signature alone", valid.substr(valid.size() - 256), false},
        {"2047 bytes", valid.substr(0, 2047), false},
        {"2048 bytes", valid.substr(0, 2048), true},
        {"block overlapping the signature", valid.substr(48), true},
        {"one byte short", valid.substr(1), true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(m_signature.VerifySignature("kvos", WriteBytes("short", c.bytes)));
        EXPECT_EQ(c.verified, log.Has("[DBUG]", "AuthStatus = 0"));
        EXPECT_TRUE(log.Has("[DBUG]", c.verified ? "Authentic: 0; RSA Verification Result: 1"
                                                 : "Authentic: 0; RSA Verification Result: 0"));
    }
}

TEST_F(SignatureTest, KeyTextWithoutAnRsaKeyAnswersFalse) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ec(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    ASSERT_TRUE(ec);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    ASSERT_EQ(1, PEM_write_bio_PUBKEY(bio.get(), ec.get()));
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    const std::string ecPem(text, static_cast<std::size_t>(length));

    std::string damaged = TestPublicKey("os");
    damaged[100] = '*';
    const std::string path = WriteSigned("os", "os");
    const struct {
        const char* name;
        std::string pem;
    } kCases[] = {
        {"empty", ""},
        {"not PEM", "not a key"},
        {"damaged PEM", damaged},
        {"private key", TestPrivateKey("os")},
        {"EC key", ecPem},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_signature.CreatePublicRSA(c.pem));
        Signature signature;
        signature.AddPublicKey("kvos", c.pem);
        LogCapture log;
        EXPECT_FALSE(signature.VerifySignature("kvos", path));
        // No key: the verification cannot be set up.
        EXPECT_TRUE(log.Has("[DBUG]", "Function EVP_DigestVerifyInit results in failure."));
        EXPECT_TRUE(log.Find("[DBUG]", "AuthStatus").empty());
        EXPECT_TRUE(log.Has("[DBUG]", "Authentic: 0; RSA Verification Result: 0"));
    }
    EXPECT_TRUE(m_signature.CreatePublicRSA(TestPublicKey("os")));
}

TEST_F(SignatureTest, UnknownTypeAnswersFalseWithoutLogging) {
    const std::string os = WriteSigned("os", "os");
    LogCapture log;
    EXPECT_FALSE(m_signature.VerifySignature("KVOS", os));
    EXPECT_FALSE(m_signature.VerifySignature("", os));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SignatureTest, MissingFileIsReported) {
    LogCapture log;
    EXPECT_FALSE(m_signature.VerifySignature("kvos", m_dir.File("absent")));
    EXPECT_TRUE(log.Has("[CRIT]", "Verify RSA"));
    EXPECT_TRUE(log.Has("[INFO]", "FileManager not exist!"));
    EXPECT_TRUE(log.Find("[CRIT]", "Done verify RSA").empty());
}

TEST_F(SignatureTest, AddingAKeyAgainReplacesTheEarlierOne) {
    const std::string os = WriteSigned("os", "os");
    Signature signature;
    signature.AddPublicKey("kvos", TestPublicKey("stranger"));
    EXPECT_FALSE(signature.VerifySignature("kvos", os));
    signature.AddPublicKey("kvos", TestPublicKey("os"));
    EXPECT_TRUE(signature.VerifySignature("kvos", os));
}

TEST_F(SignatureTest, VerifyInMemoryTellsRunFromMatch) {
    const std::string message = testsupport::IncompressibleBytes(2048);
    const std::string signedMessage = SignFirmware(message, TestPrivateKey("app"));
    std::string signature = signedMessage.substr(message.size());
    auto* bytes = reinterpret_cast<unsigned char*>(signature.data());
    const auto length = static_cast<unsigned int>(message.size());

    Signature::PublicKey app = m_signature.CreatePublicRSA(TestPublicKey("app"));
    Signature::PublicKey os = m_signature.CreatePublicRSA(TestPublicKey("os"));
    bool authentic = true;
    EXPECT_TRUE(
        m_signature.RSAVerifySignature(app.get(), bytes, 256, message.data(), length, &authentic));
    EXPECT_TRUE(authentic);
    EXPECT_TRUE(
        m_signature.RSAVerifySignature(os.get(), bytes, 256, message.data(), length, &authentic));
    EXPECT_FALSE(authentic);
    authentic = true;
    LogCapture log;
    EXPECT_FALSE(
        m_signature.RSAVerifySignature(nullptr, bytes, 256, message.data(), length, &authentic));
    EXPECT_FALSE(authentic);
    EXPECT_TRUE(log.Has("[DBUG]", "Function EVP_DigestVerifyInit results in failure."));
}

}  // namespace

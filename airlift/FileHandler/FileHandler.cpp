#include "airlift/FileHandler/FileHandler.h"

#include "airlift/FileHandler/BuiltinPublicKeys.h"
#include "airlift/FileHandler/Signature.h"
#include "airlift/OtaDefine.h"
#include "common/Sources/Utils/ShellRunner.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/HardwareInfo.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

const std::size_t kHashBlockSize = 16384;

// The built-in public keys, from the PEM files named at configure time.
const std::string OSPublicKey = AIRLIFT_OS_PUBLIC_KEY_PEM;
const std::string APPPublicKey = AIRLIFT_APP_PUBLIC_KEY_PEM;

Signature sigAuth_;

std::string ToLowerHex(const unsigned char* bytes, unsigned int length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}

// MD5 of the whole file in lower-case hex; an unreadable file hashes as empty.
std::string FileMd5(const std::string& path) {
    Signature::DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        return std::string();
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<char> block(kHashBlockSize);
    while (file.is_open() && file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = file.gcount();
        if (got > 0) {
            EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got));
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return std::string();
    }
    return ToLowerHex(digest, length);
}

}  // namespace

FileHandler::FileHandler() : libX::utils::Core(), m_downloadClient(true), m_archivePath() {}

FileHandler::~FileHandler() {}

void FileHandler::SetCaFile(const std::string& path) { m_downloadClient.SetCaFile(path); }

int FileHandler::DownloadFile(std::string& url, std::string& path) {
    FILE* stream = std::fopen(path.c_str(), "w");
    if (stream == nullptr) {
        XLOG(EROR, "Could not open file");
        return ERROR_DOWNLOAD;
    }
    m_downloadClient.ResetHeader();
    if (!m_downloadClient.Download(url, stream)) {
        XLOG(EROR, "Downdload failed!");
        return ERROR_DOWNLOAD;
    }
    return ERROR_NONE;
}

int FileHandler::IsValid(std::string& path, std::string& checksum) {
    const std::string computed = FileMd5(path);
    if (computed == checksum) {
        XLOG(INFO, "Checksum value of file = %s - File complete ", computed.c_str());
        return ERROR_NONE;
    }
    XLOG(EROR, "Wrong Checksum !! Checksum value of file = %s", computed.c_str());
    return ERROR_CHECKSUM;
}

int FileHandler::isType(const std::string& path) {
    sigAuth_.AddPublicKey(KVOS, OSPublicKey);
    sigAuth_.AddPublicKey(KVAPP, APPPublicKey);
    if (sigAuth_.VerifySignature(KVOS, path)) {
        XLOG(INFO, "Verify signature success: FW_OS");
        return FW_OS;
    }
    if (sigAuth_.VerifySignature(KVAPP, path)) {
        XLOG(INFO, "Verify signature success: FW_APP");
        return FW_APP;
    }
    XLOG(EROR, "Verify signature failed: FW_INVALID");
    return FW_INVALID;
}

bool FileHandler::Extract(std::string& file, std::string& suffix) {
    m_archivePath = file + suffix;
    // A failed rename shows up as a failing tar below.
    std::rename(file.c_str(), m_archivePath.c_str());

    const std::string archive = ShellRunner::Quote(m_archivePath);
    const std::string line = "truncate -s -256 " + archive + ";" + "tar xvzf " + archive + " -C " +
                             ShellRunner::Quote(libX::utils::HardwareInfo::GetRunPath()) + ";";
    const int status = ShellRunner::Run(line);
    XLOG(INFO, "%s", line.c_str());
    if (!ShellRunner::EndedNormally(status)) {
        return false;
    }
    if (ShellRunner::Succeeded(status)) {
        XLOG(INFO, "File extract successfully!");
        ShellRunner::Run("rm -rf " + archive);
        XLOG(DBUG, "Remove %s file", suffix.c_str());
        return true;
    }
    ShellRunner::Run("rm -rf " + archive);
    return false;
}

bool FileHandler::ExecutedFile(std::string& dir, std::string& script) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    const std::string quotedDir = ShellRunner::Quote(dir);
    const std::string line =
        "chmod -R 755 " + quotedDir + ";" + "sh " + ShellRunner::Quote(dir + script) + ";";
    const int status = ShellRunner::Run(line);
    XLOG(INFO, "%s", line.c_str());
    if (!ShellRunner::EndedNormally(status)) {
        return false;
    }
    if (ShellRunner::Succeeded(status)) {
        XLOG(INFO, "File executed successfully!");
        return true;
    }
    ShellRunner::Run("rm -rf " + quotedDir);
    if (!m_archivePath.empty()) {
        ShellRunner::Run("rm -rf " + ShellRunner::Quote(m_archivePath));
    }
    return false;
}

#pragma once

#include "airlift/HTTP/HttpClient.h"
#include "common/Sources/Utils/Core.h"

#include <string>

// The file steps of an update, one per call, for the update manager:
// download, MD5 check, firmware type by signature, unpacking of an
// application package into the run path, and its update script. Main thread
// only. Shell lines go through ShellRunner with every path as one quoted word.
class FileHandler : public libX::utils::Core {
public:
    FileHandler();
    ~FileHandler() override;

    // Downloads `url` into `path` (created or truncated). ERROR_NONE (0) or
    // ERROR_DOWNLOAD (3); a partly written file stays.
    int DownloadFile(std::string& url, std::string& path);
    // ERROR_NONE (0) when the file's MD5, as 32 lower-case hex digits, equals
    // `checksum` exactly; else ERROR_CHECKSUM (1). A file that cannot be read
    // hashes as empty.
    static int IsValid(std::string& path, std::string& checksum);
    // FW_OS (2), FW_APP (1) or FW_INVALID (3): which built-in key verifies
    // the file's signature, the OS key tried first.
    static int isType(const std::string& path);
    // Renames the file to file + suffix, cuts off the 256-byte signature and
    // unpacks the archive into the run path; the archive is removed unless
    // the shell did not end normally. True when tar succeeded.
    bool Extract(std::string& file, std::string& suffix);
    // Makes `dir` executable and runs `dir` + `script` with sh; true when it
    // exits with 0. Appends a missing final '/' to the caller's `dir`. A
    // script that fails has `dir` and the last Extract's archive removed.
    bool ExecutedFile(std::string& dir, std::string& script);

    // CA bundle for HTTPS downloads; empty: the system's trust store.
    void SetCaFile(const std::string& path);

private:
    HttpClient m_downloadClient;
    std::string m_archivePath;
};

#pragma once

#include <string>

// Names and numbers shared by the update daemon's sources.

// Firmware type names; each names the public key that verifies that type.
static const std::string KVOS = "kvos";
static const std::string KVAPP = "kvapp";

// The downloaded firmware file lives in its own directory of the run path,
// DOWNLOAD_DIR_NAME/DOWNLOAD_FILE_NAME. The run path is root-owned; a
// world-writable directory such as /tmp would let a planted link redirect the
// daemon's write. Its own directory keeps an unverified download out of reach
// of the restore, which opens the entry of the run path that the installed
// version's name (one path component) names.
static const std::string DOWNLOAD_DIR_NAME = "download";
static const std::string DOWNLOAD_FILE_NAME = "firmware.bin";

// "status" of an update-status report.
enum OtaMessageStatus {
    OTA_STATUS_START = 1,
    OTA_STATUS_SUCCESS = 2,
    OTA_STATUS_FAILED = 3,
};

// "errorCode" of an update-status report; the firmware file steps answer
// with the same numbers.
enum ErrorCode {
    ERROR_NONE = 0,
    ERROR_CHECKSUM = 1,
    ERROR_EXTRACT = 2,
    ERROR_DOWNLOAD = 3,
    ERROR_RESTORE = 4,
    ERROR_UPGRADE = 5,
    ERROR_EXECUTE = 6,
};

// Firmware type codes answered by FileHandler::isType.
enum FirmwareType {
    FW_APP = 1,
    FW_OS = 2,
    FW_INVALID = 3,
};

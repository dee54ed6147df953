#include "airlift/OtaManager/OtaManager.h"

#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "airlift/Libraries/JsonMessage/JsonOTA/JsonOtaSet.h"
#include "common/Libraries/Utils/Slot.h"
#include "common/Sources/JsonCommand/CompactJson.h"
#include "common/Sources/Utils/ShellRunner.h"
#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/HardwareInfo.h"

namespace {

const char* const kHost = "127.0.0.1";
const char* const kRomBackup = "/rom/Backup/.";
const char* const kScriptName = "script_update.sh";
const char* const kArchiveSuffix = ".tar.gz";

const unsigned int kConnectPeriodMs = 10000;
const unsigned int kStatePeriodMs = 5000;
const signed char kForever = -1;
const int kKvr5ModelVersion = 5;

// A member of the daemon's own block: "main_component" -> program name -> key.
// Null when the store, the block or the key is missing.
Json::Value DaemonSetting(JsConfig* config, const std::string& key) {
    if (config == nullptr) {
        return Json::Value();
    }
    const Json::Value block = config->GetValue("main_component");
    const Json::Value& program = block[libX::utils::HardwareInfo::GetProgramName()];
    return program[key];
}

// Local time as the server expects it: 2024-03-07T09:05:02.0
std::string LocalDateTime() {
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    return PrintArgs("%d-%02d-%02dT%02d:%02d:%02d.0", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// True when the name can stand as one path component below the run path.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

OtaManager::OtaManager(const char* urlBase, const int& port, const char* mac, const int& keepalive)
    : m_msgSession(kHost, port, mac, keepalive),
      m_httpClient(true),
      m_networkUpdated(false),
      m_upgraded(false),
      m_upgrading(false),
      m_upgradeFailed(false),
      m_downloading(false),
      m_downloaded(false),
      m_downloadFailed(false),
      m_idle(false),
      m_cmdFunctor(
          CBMemberTranslator1<JsonCommand&, OtaManager, void (OtaManager::*)(JsonCommand&)>(
              *this, &OtaManager::RecvJsonCommand)),
      m_received("", "", "", Json::Value(Json::arrayValue), 1, 4, "", -1),
      m_mac(mac),
      m_urlBase(urlBase),
      m_randomTime(0) {
    m_msgSession.AddFunctor(m_cmdFunctor);

    JsConfig* config = JsConfig::GetInstance();
    const int bound = DaemonSetting(config, "random_time").asInt();
    m_apiKey = DaemonSetting(config, "api_key").asString();
    const std::string caFile = DaemonSetting(config, "ca_file").asString();
    m_httpClient.SetCaFile(caFile);
    m_fileHandler.SetCaFile(caFile);
    if (m_apiKey.empty()) {
        XLOG(WARN, "No api_key configured: requests go out without X-Vora-Api-Key");
    }

    if (bound >= 10) {
        // Drawn once per start; the pid keeps two starts in one second apart.
        srandom(static_cast<unsigned int>(time(nullptr)) ^ static_cast<unsigned int>(getpid()));
        m_randomTime = static_cast<int>(random() % (bound - 9)) + 10;
    } else {
        m_randomTime = bound;
    }
    XLOG(DBUG, "random time: %d", m_randomTime);

    m_runPath = libX::utils::HardwareInfo::GetRunPath();
    m_downloadPath = m_runPath + DOWNLOAD_DIR_NAME + "/" + DOWNLOAD_FILE_NAME;
}

OtaManager::~OtaManager() = default;

void OtaManager::SetVersionInfo(std::string& infoPath) {
    {
        libX::utils::LockGuard guard(m_locker);
        m_infoPath = infoPath;
    }

    // The firmware's own version, from the configuration file.
    int firmwareNumber = 0;
    std::string firmwareName;
    if (JsConfig* config = JsConfig::GetInstance()) {
        firmwareNumber = config->GetValue("version_number").asInt();
        firmwareName = config->GetValue("firmware_version").asString();
    }

    JsConfig::ResetInstance();
    JsConfig::SetFileConfigPath(m_infoPath);
    JsConfig* info = JsConfig::GetInstance();
    if (info == nullptr) {
        // A path of blanks only: there is no file to keep the version in.
        LIBX_THROW(libX::utils::Exception, "No version info file");
    }

    m_installed.version_name = info->GetValue("version_name").asString();
    m_installed.version_number = info->GetValue("version_number").asInt();
    m_installed.updating = info->GetValue("updating").asBool();
    m_installed.updated = info->GetValue("updated").asBool();
    m_upgraded = m_installed.updated;
    m_upgrading = m_installed.updating;

    if (firmwareNumber < m_installed.version_number || m_installed.version_name.empty()) {
        info->SetValue("version_number", firmwareNumber);
        info->SetValue("version_name", firmwareName);
        m_installed.version_number = firmwareNumber;
        m_installed.version_name = firmwareName;
    }

    m_installed.download_id = info->GetValue("download_id").asString();
    // A report sent after the restart names the download that the restart finished.
    m_offered.download_id = m_installed.download_id;
    m_installed.version_min_id = info->GetValue("version_min_id").asInt();
}

void OtaManager::Connect() {
    m_msgSession.Start();
    m_timeTick.Attach<OtaManager>(this, &OtaManager::ConnectState, kConnectPeriodMs, kForever,
                                  nullptr);
}

void OtaManager::Process() {
    m_msgSession.Process();
    m_timeTick.Process();
    try {
        // The popped copy lands in a member built once: a pass with nothing
        // queued builds no command (whose empty id would draw a random one).
        while (m_cmdQueue.TryPop(m_received)) {
            HandleReceived();
        }
        if (m_cmdQueue.Pop(m_received, 10)) {
            HandleReceived();
        }
        usleep(100000);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void OtaManager::HandleReceived() {
    // A command that fails costs itself alone, not the ones queued behind it.
    try {
        Handle(m_received);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void OtaManager::RecvJsonCommand(JsonCommand& command) {
    if (!command.IsJsonAvailable()) {
        XLOG(WARN, "wrong json");
        return;
    }
    m_cmdQueue.Push(command);
}

void OtaManager::Handle(JsonCommand& command) {
    JsonOtaSet otaSet;
    if (!otaSet.Parse(command.GetData())) {
        LIBX_THROW(libX::utils::ExceptionInvalidArg, "$%s(...)$end",
                   command.GetCommandID().c_str());
    }
    if (!m_idle) {
        return;
    }
    XLOG(CRIT, "Received Force OTA!!");
    m_installed.force = otaSet.force;
    IdleState();
}

// ---------------------------------------------------------------- states

void OtaManager::SwitchState(State from, State to, unsigned int periodMs) {
    m_timeTick.Detach(libX::utils::Slot(this, from, -1, -1));
    m_timeTick.Attach<OtaManager>(this, to, periodMs, kForever, nullptr);
}

unsigned int OtaManager::IdlePeriod() const {
    // A negative interval wraps, as unsigned 32-bit milliseconds.
    return static_cast<unsigned int>(m_randomTime) * 60000u;
}

void OtaManager::ConnectState(void*) {
    XLOG(DBUG, "CONNECT STATE");
    if (!m_networkUpdated) {
        if (!m_httpClient.Ping(m_urlBase)) {
            return;
        }
        XLOG(INFO, "Ping to Server successfully!");
        m_networkUpdated = true;
        return;
    }
    SwitchState(&OtaManager::ConnectState, &OtaManager::Initial, kStatePeriodMs);
}

void OtaManager::Initial(void*) {
    XLOG(DBUG, "INITIAL STATE");
    if (m_upgraded) {
        SendUpdateOtaStatus(OTA_STATUS_SUCCESS, ERROR_NONE, "Upgrade successfully");
        WriteInfo("updated", false);
        m_upgraded = false;
        ShellRunner::Run("rm -rf " + ShellRunner::Quote(m_downloadPath));
    } else if (m_upgrading) {
        SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_UPGRADE, "Upgrade FW failed");
        SwitchState(&OtaManager::Initial, &OtaManager::RestoreState, kStatePeriodMs);
        return;
    }

    if (CheckTypeKvr5()) {
        XLOG(CRIT, "Run mode Kvr5");
        if (ShellRunner::Run("/etc/init.d/warderd enable") != 0) {
            XLOG(EROR, "Enable warderd failed");
        }
        if (ShellRunner::Run("/etc/init.d/warderd start") != 0) {
            XLOG(EROR, "Restart warderd failed");
        }
    } else if (!SendRequestConvertKvt3(kKvr5ModelVersion)) {
        XLOG(EROR, "Convert to KVR5 failed");
    } else {
        XLOG(INFO, "Convert to KVR5 successfully");
        if (ShellRunner::Run("/etc/init.d/zelmora disable") != 0) {
            XLOG(EROR, "Disable zelmora failed");
        }
        if (ShellRunner::Run("/etc/init.d/warderd enable") != 0) {
            XLOG(EROR, "Enable warderd failed");
        }
        if (ShellRunner::Run("cp /zelmora/zigbee.db /zigbee/") != 0) {
            XLOG(EROR, "Copy zigbee.db failed");
        }
        if (ShellRunner::Run("/etc/init.d/warderd start") != 0) {
            XLOG(EROR, "Restart warderd failed");
        }
    }

    m_idle = true;
    IdleState();
    SwitchState(&OtaManager::Initial, &OtaManager::IdleState, IdlePeriod());
}

void OtaManager::IdleState(void*) {
    XLOG(DBUG, "IDLE STATE");
    if (!m_idle || !SendCheckOta()) {
        return;
    }
    SendUpdateOtaStatus(OTA_STATUS_START, ERROR_NONE, "Start Download new firmware");
    m_idle = false;
    ShellRunner::Run("sync; echo 1 > /proc/sys/vm/drop_caches");
    SwitchState(&OtaManager::IdleState, &OtaManager::DownloadingState, kStatePeriodMs);
}

void OtaManager::DownloadingState(void*) {
    XLOG(DBUG, "DOWNLOADING STATE");
    if (!m_downloading) {
        m_downloading = true;
        XLOG(INFO, "Download link: %s", m_offered.link.c_str());
        std::string link = m_offered.link;
        std::string path = m_downloadPath;
        // A fresh run path, or one a restore refilled, lacks the directory; a
        // failure shows up as the download's own "Could not open file".
        mkdir((m_runPath + DOWNLOAD_DIR_NAME).c_str(), 0700);
        if (m_fileHandler.DownloadFile(link, path) != ERROR_NONE) {
            SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_DOWNLOAD, "Download failed");
            m_downloadFailed = true;
        } else {
            std::string checksum = m_offered.checksum;
            if (FileHandler::IsValid(path, checksum) == ERROR_NONE) {
                XLOG(INFO, "Download successfully!");
                m_downloaded = true;
            } else {
                SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_CHECKSUM, "File not valid");
                m_downloadFailed = true;
            }
        }
    }

    if (m_downloadFailed) {
        m_idle = true;
        m_downloading = false;
        m_downloadFailed = false;
        IdleState();
        SwitchState(&OtaManager::DownloadingState, &OtaManager::IdleState, IdlePeriod());
        return;
    }
    if (m_downloaded) {
        m_downloading = false;
        m_downloaded = false;
        SwitchState(&OtaManager::DownloadingState, &OtaManager::UpgradeState, kStatePeriodMs);
    }
}

void OtaManager::UpgradeState(void*) {
    XLOG(DBUG, "UPGRADE STATE");
    if (!m_upgrading) {
        XLOG(DBUG, "Check type OTA");
        m_upgrading = true;
        const int type = FileHandler::isType(m_downloadPath);
        WriteInfo("updating", true);
        if (type == FW_OS) {
            XLOG(WARN, "Upgrade Fw - Type : OS");
            WriteInfo("version_name", m_offered.version_name);
            WriteInfo("version_number", m_offered.version_number);
            WriteInfo("version_min_id", m_offered.version_min_id);
            WriteInfo("updating", false);
            WriteInfo("updated", true);
            WriteInfo("download_id", m_offered.download_id);
            sleep(2);
            const std::string image = ShellRunner::Quote(m_downloadPath);
            ShellRunner::Run("truncate -s -256 " + image + ";sysupgrade -o " + image + ";");
            // A sysupgrade that works restarts the device and never comes back
            // here. The device still runs the old firmware: the file goes back
            // to it before the report, so that no restart in between can
            // announce the offer as installed.
            XLOG(EROR, "Upgrade FW failed");
            m_upgradeFailed = true;
            WriteInstalledInfo();
            SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_UPGRADE, "Upgrade FW failed");
        } else if (type == FW_APP) {
            XLOG(WARN, "Upgrade Fw - Type : APP");
            std::string archive = m_downloadPath;
            std::string suffix = kArchiveSuffix;
            if (!m_fileHandler.Extract(archive, suffix)) {
                m_upgradeFailed = true;
                SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_EXTRACT, "Extract file failed");
            } else {
                std::string dir = m_runPath + "update";
                std::string script = kScriptName;
                if (m_fileHandler.ExecutedFile(dir, script)) {
                    m_upgraded = true;
                    WriteInfo("version_name", m_offered.version_name);
                    WriteInfo("version_number", m_offered.version_number);
                    WriteInfo("version_min_id", m_offered.version_min_id);
                    WriteInfo("download_id", m_offered.download_id);
                    WriteInfo("updating", false);
                    WriteInfo("updated", true);
                    sleep(2);
                } else {
                    m_upgradeFailed = true;
                    SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_EXECUTE, "Execute failed");
                }
            }
        } else {
            XLOG(EROR, "Wrong file format");
            m_upgradeFailed = true;
            SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_UPGRADE, "Wrong file format");
        }
    }

    if (m_upgraded) {
        XLOG(DBUG, "Rebooting KV");
        ShellRunner::Run("reboot");
    }
    if (m_upgradeFailed) {
        WriteInfo("updating", false);
        m_upgrading = false;
        m_upgradeFailed = false;
        m_idle = true;
        IdleState();
        SwitchState(&OtaManager::UpgradeState, &OtaManager::IdleState, IdlePeriod());
    }
}

void OtaManager::RestoreState(void*) {
    XLOG(DBUG, "RESTORE STATE");
    ShellRunner::Run("cp -r " + ShellRunner::Quote(kRomBackup) + " " +
                     ShellRunner::Quote(m_runPath));

    // The name came from the update server: it may only name an entry of the run path.
    const std::string& name = m_installed.version_name;
    if (IsPlainName(name)) {
        std::string package = m_runPath + name;
        struct stat entry = {};
        if (stat(package.c_str(), &entry) != 0) {
            XLOG(EROR, "Restore package %s not found", name.c_str());
        } else if (FileHandler::isType(package) != FW_APP) {
            // Whatever lies in the run path under that name, a download
            // included, runs only when the built-in application key vouches for it.
            XLOG(EROR, "Restore package %s not verified: nothing of it runs", name.c_str());
            SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_RESTORE, "Restore failed!");
        } else {
            std::string suffix = kArchiveSuffix;
            if (m_fileHandler.Extract(package, suffix)) {
                std::string dir = m_runPath + name;
                std::string script = kScriptName;
                if (!m_fileHandler.ExecutedFile(dir, script)) {
                    SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_RESTORE, "Restore failed!");
                }
            }
        }
    }

    WriteInfo("updating", false);
    sleep(2);
    ShellRunner::Run("reboot");
}

// ---------------------------------------------------------------- server API

bool OtaManager::PostJson(const char* path, const Json::Value& body, Json::Value& answer) {
    const std::string text = libX::utils::CompactJson(body);
    m_httpClient.ResetHeader();
    m_httpClient.AddHeader("Content-Type", "application/json");
    m_httpClient.AddHeader("Accept", "application/json");
    if (!m_apiKey.empty()) {
        m_httpClient.AddHeader("X-Vora-Api-Key", m_apiKey);
    }
    m_httpClient.AddHeader("X-Vora-Language", "en-us");
    XLOG(CRIT, "-> HTTP: %s%s: %s ", m_urlBase.c_str(), path, text.c_str());

    const std::string reply = m_httpClient.Post(m_urlBase + path, text);
    XLOG(CRIT, "<- HTTP: %s", reply.c_str());

    Json::Reader reader;
    answer = Json::Value();
    try {
        return reader.parse(reply, answer, false) && answer.isObject();
    } catch (const Json::Exception& e) {
        // The reader throws on nesting past its depth limit instead of
        // answering false: such an answer does not parse either.
        XLOG_TEXT(EROR, e.what());
        answer = Json::Value();
        return false;
    }
}

// Each request keeps what is thrown inside it (an answer member that does not
// convert, memory running out on a large answer): the request fails with an
// EROR line and the state that made it carries on.

bool OtaManager::CheckTypeKvr5() {
    try {
        Json::Value body(Json::objectValue);
        body["mac"] = m_mac;
        body["is_new"] = true;
        Json::Value answer;
        if (!PostJson("/mac/get-lrn", body, answer) || !answer.isMember("data") ||
            !answer["data"].isMember("kvs")) {
            return false;
        }
        // An array walks in index order, an object in key order, anything else is empty.
        const Json::Value& kvs = answer["data"]["kvs"];
        for (Json::Value::const_iterator it = kvs.begin(); it != kvs.end(); ++it) {
            const Json::Value& kv = *it;
            XLOG(CRIT, "KV: %s", kv.toStyledString().c_str());
            if (kv.isMember("mac") && kv["mac"].asString() == m_mac && kv.isMember("kv_id")) {
                return true;
            }
        }
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
    return false;
}

bool OtaManager::SendCheckOta() {
    try {
        Json::Value body(Json::objectValue);
        body["mac"] = m_mac;
        body["version_number"] = m_installed.version_number;
        body["version_name"] = m_installed.version_name;
        body["version_min_id"] = m_installed.version_min_id;
        if (m_installed.force != 0) {
            body["force"] = m_installed.force;
        }
        body["info_firmware"] = "";
        Json::Value answer;
        if (!PostJson("/ota/check-update-ota", body, answer)) {
            return false;
        }
        if (!answer.isMember("success") || !answer.isMember("statusCode") ||
            !answer.isMember("data")) {
            return false;
        }
        if (!answer["success"].asBool() || answer["statusCode"].asInt() != 200) {
            return false;
        }
        const Json::Value& data = answer["data"];
        static const char* const kOfferMembers[] = {
            "version_number", "version_name", "version_min_id", "download_id", "link", "checksum"};
        for (const char* member : kOfferMembers) {
            if (!data.isMember(member)) {
                return false;
            }
        }
        // Filled aside so that a member that does not convert leaves no half offer.
        VersionInfo offer = m_offered;
        offer.version_number = data["version_number"].asInt();
        offer.version_name = data["version_name"].asString();
        offer.version_min_id = data["version_min_id"].asInt();
        offer.download_id = data["download_id"].asString();
        offer.link = data["link"].asString();
        offer.checksum = data["checksum"].asString();
        m_offered = offer;
        return true;
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
    return false;
}

bool OtaManager::SendRequestConvertKvt3(const int& newVersion) {
    try {
        Json::Value body(Json::objectValue);
        body["mac"] = m_mac;
        body["new_version"] = newVersion;
        Json::Value answer;
        return PostJson("/mac/convert", body, answer) && answer.isMember("success") &&
               answer.isMember("statusCode") && answer.isMember("data") &&
               answer["success"].asBool() && answer["statusCode"].asInt() == 200;
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
    return false;
}

void OtaManager::SendUpdateOtaStatus(OtaMessageStatus status, ErrorCode error,
                                     const std::string& message) {
    try {
        Json::Value body(Json::objectValue);
        body["mac"] = m_mac;
        body["status"] = static_cast<int>(status);
        body["download_id"] = m_offered.download_id;
        body["errorCode"] = static_cast<int>(error);
        body["errorMessage"] = message;
        body["datetime"] = LocalDateTime();
        Json::Value answer;
        PostJson("/ota/update-ota-status", body, answer);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

// ---------------------------------------------------------------- helpers

void OtaManager::WriteInstalledInfo() {
    m_installed.updating = false;
    m_installed.updated = false;
    // "updated" first: until the rest is back, a restart must not report success.
    WriteInfo("updated", false);
    WriteInfo("version_name", m_installed.version_name);
    WriteInfo("version_number", m_installed.version_number);
    WriteInfo("version_min_id", m_installed.version_min_id);
    WriteInfo("download_id", m_installed.download_id);
    // "updating" is false in the file already; the failure path writes it again.
}

void OtaManager::WriteInfo(const std::string& key, const std::string& value) {
    if (JsConfig* info = JsConfig::GetInstance()) {
        info->SetValue(key, value);
    }
}

void OtaManager::WriteInfo(const std::string& key, int value) {
    if (JsConfig* info = JsConfig::GetInstance()) {
        info->SetValue(key, value);
    }
}

void OtaManager::WriteInfo(const std::string& key, bool value) {
    if (JsConfig* info = JsConfig::GetInstance()) {
        info->SetValue(key, value);
    }
}

bool OtaManager::IsNetworkUpdated() const { return m_networkUpdated; }
bool OtaManager::IsUpgraded() const { return m_upgraded; }
bool OtaManager::IsUpgrading() const { return m_upgrading; }
bool OtaManager::IsUpgradefailed() const { return m_upgradeFailed; }
bool OtaManager::IsDownloading() const { return m_downloading; }
bool OtaManager::IsDownloaded() const { return m_downloaded; }
bool OtaManager::IsDownloadfailed() const { return m_downloadFailed; }
bool OtaManager::IsIdle() const { return m_idle; }

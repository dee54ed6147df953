#pragma once

#include <atomic>
#include <string>

#include "airlift/FileHandler/FileHandler.h"
#include "airlift/HTTP/HttpClient.h"
#include "common/Libraries/Utils/BlockingQueue.h"
#include "common/Libraries/Utils/CBFunctor.h"
#include "airlift/MsgSession/MsgSession.h"
#include "airlift/OtaDefine.h"
#include "common/Sources/JsonCommand/JsonCommand.h"
#include "common/Sources/Timer/TimeTick.h"
#include "common/Sources/Utils/Locker.h"

// The update manager: waits for the update server, reports the previous
// upgrade, keeps the device in KVR5 mode, checks for offered firmware,
// downloads, verifies and installs it and restarts the device.
//
// main builds one on its stack and drives it from its loop. Everything but
// RecvJsonCommand runs on the main thread (Process, the states, every server
// request, download and shell command); RecvJsonCommand runs on the MQTT
// network thread and only queues a copy.
class OtaManager {
public:
    // One version of the firmware. m_installed mirrors the version-info file;
    // m_offered is what the last successful update check found.
    struct VersionInfo {
        int version_number = 0;
        std::string version_name;
        int version_min_id = 0;
        std::string download_id;
        bool updating = false;
        bool updated = false;
        std::string link;      // offered file's URL
        std::string checksum;  // offered file's MD5, 32 lower-case hex digits
        int force = 0;         // sent with every check when not 0
    };

    // Reads "random_time", "api_key" and "ca_file" from the daemon's block of
    // the configuration, which the store must still serve. Neither text may
    // be null. Connects nothing.
    OtaManager(const char* urlBase, const int& port, const char* mac, const int& keepalive);
    virtual ~OtaManager();

    // Loads the installed version: reads the firmware's version from the
    // configuration, then points the configuration store at the version-info
    // file for the rest of the run. Call once, before Connect. Throws what the
    // store and the JSON conversions throw.
    void SetVersionInfo(std::string& infoPath);
    // Starts the bus connection and the state machine. Call once.
    void Connect();
    // One pass of the main loop: one-second timers, states, queued commands,
    // a wait of at most 10 ms for one more, a pause of 100 ms. Exceptions of
    // the states leave it; a command that fails is logged and the next one
    // handled.
    void Process();

    // Receiver of the bus connection (MQTT network thread): queues a copy,
    // waiting while 2048 commands are queued.
    void RecvJsonCommand(JsonCommand& command);
    // Handles one queued command as a force-check command; throws
    // libX::utils::ExceptionInvalidArg for anything else.
    void Handle(JsonCommand& command);

    // The states, run by m_timeTick (data unused). IdleState is also run
    // directly for an immediate update check.
    void ConnectState(void* data);
    void Initial(void* data);
    void IdleState(void* data = nullptr);
    void DownloadingState(void* data);
    void UpgradeState(void* data);
    void RestoreState(void* data);

    // Update-server requests (3-second transfer limit each, answers of at
    // most 1 MiB). A malformed or oversized answer fails the request; nothing
    // thrown inside a request leaves it (logged at EROR).
    bool CheckTypeKvr5();
    bool SendCheckOta();
    bool SendRequestConvertKvt3(const int& newVersion);
    void SendUpdateOtaStatus(OtaMessageStatus status, ErrorCode error, const std::string& message);

    bool IsNetworkUpdated() const;
    bool IsUpgraded() const;
    bool IsUpgrading() const;
    bool IsUpgradefailed() const;
    bool IsDownloading() const;
    bool IsDownloaded() const;
    bool IsDownloadfailed() const;
    bool IsIdle() const;

private:
    OtaManager(const OtaManager&) = delete;
    OtaManager& operator=(const OtaManager&) = delete;

    typedef void (OtaManager::*State)(void*);
    // Handles m_received; logs what it throws.
    void HandleReceived();
    // Queues the switch from one state's timer to the next one's.
    void SwitchState(State from, State to, unsigned int periodMs);
    // Period of IdleState: m_randomTime minutes, as unsigned 32-bit ms.
    unsigned int IdlePeriod() const;
    // Returns to idle after a failed download or install, checking at once.
    void BackToIdle(State from);
    // The four POST requests: body serialised, headers set, both logged;
    // answers the parsed root when it is a JSON object.
    bool PostJson(const char* path, const Json::Value& body, Json::Value& answer);
    // Puts the installed record back into the file after an OS install that
    // returned: name, number, min id, download id, "updated" false.
    void WriteInstalledInfo();
    void WriteInfo(const std::string& key, const std::string& value);
    void WriteInfo(const std::string& key, int value);
    void WriteInfo(const std::string& key, bool value);

    MsgSession m_msgSession;
    HttpClient m_httpClient;
    std::atomic<bool> m_networkUpdated;
    std::atomic<bool> m_upgraded;
    std::atomic<bool> m_upgrading;
    std::atomic<bool> m_upgradeFailed;
    std::atomic<bool> m_downloading;
    std::atomic<bool> m_downloaded;
    std::atomic<bool> m_downloadFailed;
    std::atomic<bool> m_idle;
    CBFunctor1<JsonCommand&> m_cmdFunctor;
    libX::utils::BlockingQueue<JsonCommand, 2048> m_cmdQueue;
    JsonCommand m_received;  // main thread: the command Process is handling
    FileHandler m_fileHandler;
    VersionInfo m_installed;
    VersionInfo m_offered;
    libX::utils::Locker m_locker;
    std::string m_mac;
    std::string m_urlBase;
    std::string m_apiKey;
    std::string m_downloadPath;
    std::string m_runPath;
    std::string m_infoPath;
    int m_randomTime;
    libX::utils::TimeTick m_timeTick;
};

#pragma once

#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Libraries/Utils/SigFunc.h"

#include <atomic>
#include <mutex>
#include <string>

struct mosquitto;
struct mosquitto_message;

// The process's one connection to the local MQTT broker (libmosquitto). The
// handle, the connected flag, the topic filter and the receivers are
// class-wide; construct one client per process.
//
// Threads: receivers and the Handle* callbacks run on the library's network
// thread; Start, Connect and Reconnect run on the owning thread (the one whose
// SysTemTimer table drives the 30-second reconnect check); Publish and
// Disconnect may be called from any thread. Every library call on the handle
// is serialised with its creation and destruction by one class-wide lock,
// which is never held while a receiver runs or while the network thread is
// being stopped, and never taken inside a library callback.
//
// Broker credentials come from the configuration store (top-level
// "mqtt_username" and "mqtt_password") when the client is constructed;
// without a user name the client connects anonymously.
class LocalMqttClient {
public:
    typedef CBFunctor3<std::string, std::string, int> Receiver;

    // Broker at `host`:`port`; MQTT keepalive in seconds.
    LocalMqttClient(std::string host, const int& port, const int& keepalive);
    ~LocalMqttClient();
    LocalMqttClient(const LocalMqttClient&) = delete;
    LocalMqttClient& operator=(const LocalMqttClient&) = delete;

    // Creates the client (clean session), connects it and starts the
    // repeating 30-second reconnect check on the calling thread's timer table.
    // `topics` is subscribed at QoS 0 on every successful connect. False only
    // when the client object cannot be created; an unreachable broker is
    // retried by the check.
    bool Start(std::string clientId, std::string topics);
    // Connects the current client and starts the network thread.
    bool Connect();
    // The 30-second check: rebuilds and reconnects the client while the
    // connected flag is clear. Owning thread (timer callback).
    void Reconnect(void* unused);
    // Disconnects and stops the network thread, waiting for it to finish the
    // message it is handing out; false when the library refuses (the thread
    // keeps running then).
    bool Disconnect();
    static bool IsConnect();
    // QoS 0 subscription; false when not connected or refused.
    static bool Subscribe(std::string& topics);
    // Sends `payload` up to its first zero byte at QoS 0, not retained; true
    // when the library accepts it. Any thread.
    bool Publish(std::string topic, std::string payload);

    // Receivers get (payload up to its first zero byte, topic, payload length
    // in bytes) on the network thread and must not throw; they hand the work
    // on (a queue) rather than call back into the client, since the library
    // holds its own lock around them. One entry per
    // object: adding an object again replaces its entry. Register before Start.
    static void AddFunctor(Receiver receiver);
    static void DelFunctor(Receiver receiver);

    // Library callbacks (network thread).
    static void HandleConnect(struct mosquitto* client, void* userData, int result);
    static void HandleDisconnect(struct mosquitto* client, void* userData, int result);
    static void HandleMessage(struct mosquitto* client, void* userData,
                              const struct mosquitto_message* message);
    static void HandleLog(struct mosquitto* client, void* userData, int level, const char* text);

    // 30 s: period of the reconnect check.
    static constexpr unsigned int ReconnectPeriod = 30;

private:
    // Credentials, reconnect delay and callbacks of a client that nobody
    // else can reach yet.
    void SetUp(struct mosquitto* client);
    // Logs a refused subscription; true when `result` is success.
    static bool Subscribed(int result, const std::string& topics);

    static struct mosquitto* m_client;
    static std::atomic<bool> m_isConnect;
    static std::string topics_;
    static SigFunc3<std::string, std::string, int> m_signalPush;
    static std::mutex m_handleLock;

    std::string m_clientId;
    std::string m_host;
    int m_port;
    int m_keepalive;
    int m_timerId;
    CBFunctor1<void*> m_reconnect;
    std::string m_username;
    std::string m_password;
    // Owner of the timer table that holds the reconnect check.
    unsigned int m_timerThread;
};

#include "common/Mqtt/LocalMqttClient.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "common/Sources/Utils/Waiter.h"

#include <mosquitto.h>
#include <pthread.h>

#include <cstring>
#include <exception>
#include <thread>

struct mosquitto* LocalMqttClient::m_client = nullptr;
std::atomic<bool> LocalMqttClient::m_isConnect(false);
std::string LocalMqttClient::topics_;
SigFunc3<std::string, std::string, int> LocalMqttClient::m_signalPush;
std::mutex LocalMqttClient::m_handleLock;

namespace {

const unsigned int kReconnectDelay = 3;      // seconds
const unsigned int kReconnectDelayMax = 12;  // seconds

// A top-level text setting of the configuration; empty when there is no
// configuration or no such key. Digits-only passwords may be numbers.
std::string Setting(const std::string& key) {
    JsConfig* config = JsConfig::GetInstance();
    if (config == nullptr) {
        return std::string();
    }
    const Json::Value value = config->GetValue(key);
    if (value.isString() || value.isInt() || value.isUInt()) {
        return value.asString();
    }
    return std::string();
}

// Guards topics_ only; nothing else is done while it is held.
std::mutex& TopicsLock() {
    static std::mutex lock;
    return lock;
}

typedef CBMemberTranslator1<void*, LocalMqttClient, void (LocalMqttClient::*)(void*)>
    ReconnectFunctor;

// Ends the library's network thread without cancelling it: a thread cancelled
// inside the library (while it writes a packet, say) leaves the client's own
// mutexes locked. The thread leaves its reconnect loop once it finds the
// client disconnecting; a reconnect under way may overwrite that state, so it
// is set again until the thread is gone, at the latest one reconnect delay on.
void StopNetworkThread(struct mosquitto* client) {
    // The runtime's event, not std::condition_variable: with the device's C
    // library, libstdc++ times that one on the wall clock.
    libX::utils::Waiter stopped(false);
    // Returns at once when no network thread runs.
    std::thread joiner([&] {
        mosquitto_loop_stop(client, false);
        stopped.Set();
    });
    while (!stopped.Wait(0)) {
        mosquitto_disconnect(client);
        stopped.Wait(20);
    }
    joiner.join();
}

}  // namespace

LocalMqttClient::LocalMqttClient(std::string host, const int& port, const int& keepalive)
    : m_host(host),
      m_port(port),
      m_keepalive(keepalive),
      m_timerId(-1),
      m_username(Setting("mqtt_username")),
      m_password(Setting("mqtt_password")),
      m_timerThread(0) {
    mosquitto_lib_init();
}

LocalMqttClient::~LocalMqttClient() {
    if (m_timerId >= 0) {
        // The check lives in the table of the thread that called Start.
        try {
            SysTemTimer::GetInstance(m_timerThread)->CancelTimer(m_timerId);
        } catch (const std::exception&) {
            // That table is gone, and the check with it.
        }
        m_timerId = -1;
    }
    // Connected: a graceful stop (see Disconnect). Otherwise the thread, if
    // any, is in the library's own reconnect loop; it is stopped without
    // cancelling it all the same (see StopNetworkThread).
    if (m_isConnect) {
        Disconnect();
    }
    struct mosquitto* client = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        client = m_client;
    }
    if (client != nullptr) {
        StopNetworkThread(client);
    }
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        mosquitto_destroy(m_client);
        m_client = nullptr;
    }
    m_isConnect = false;
    mosquitto_lib_cleanup();
}

bool LocalMqttClient::Start(std::string clientId, std::string topics) {
    m_clientId = clientId;
    {
        std::lock_guard<std::mutex> guard(TopicsLock());
        topics_ = topics;
    }
    m_reconnect = ReconnectFunctor(*this, &LocalMqttClient::Reconnect);

    // The client is taken out of reach while it is rebuilt, and set up
    // without the handle lock: the library takes its callback lock in the
    // setters, and the network thread holds that one while it calls us.
    struct mosquitto* existing = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        existing = m_client;
        m_client = nullptr;
    }
    struct mosquitto* client = nullptr;
    if (existing != nullptr) {
        // A running network thread must not see its client re-initialised.
        mosquitto_loop_stop(existing, true);
        m_isConnect = false;
        if (mosquitto_reinitialise(existing, m_clientId.c_str(), true, nullptr) ==
            MOSQ_ERR_SUCCESS) {
            client = existing;
        } else {
            mosquitto_destroy(existing);
        }
    } else {
        client = mosquitto_new(m_clientId.c_str(), true, nullptr);
    }
    if (client == nullptr) {
        XLOG(EROR, "Could not create mosquitto client");
        return false;
    }
    SetUp(client);
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        m_client = client;
    }
    Connect();

    SysTemTimer* timer = SysTemTimer::GetInstance();
    if (m_timerId >= 0) {
        // Started again: one check per client, or the old one would outlive it.
        try {
            SysTemTimer::GetInstance(m_timerThread)->CancelTimer(m_timerId);
        } catch (const std::exception&) {
        }
    }
    m_timerThread = static_cast<unsigned int>(pthread_self());
    m_timerId = timer->StartTimer(-1, ReconnectPeriod, &m_reconnect, nullptr);
    return true;
}

bool LocalMqttClient::Connect() {
    XLOG(CRIT, "ConnectState to broker local");
    std::lock_guard<std::mutex> guard(m_handleLock);
    if (mosquitto_connect(m_client, m_host.c_str(), m_port, m_keepalive) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    mosquitto_loop_start(m_client);
    return true;
}

void LocalMqttClient::Reconnect(void*) {
    if (m_isConnect) {
        return;
    }
    XLOG(WARN, "Reconnecting to Broker.....");
    struct mosquitto* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        old = m_client;
    }
    // Only this thread replaces the handle, so `old` stays valid here.
    const int stopped = mosquitto_loop_stop(old, true);
    XLOG(CRIT, "Loop stop: %d", stopped);
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        mosquitto_destroy(m_client);
        m_client = nullptr;
        XLOG(CRIT, "Destroyed");
    }
    // Set up outside the handle lock, as in Start.
    struct mosquitto* client = mosquitto_new(m_clientId.c_str(), true, nullptr);
    if (client == nullptr) {
        XLOG(EROR, "Could not create mosquitto client");
    } else {
        SetUp(client);
    }
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        m_client = client;
    }
    Connect();
}

bool LocalMqttClient::Disconnect() {
    struct mosquitto* client = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        if (mosquitto_disconnect(m_client) != MOSQ_ERR_SUCCESS) {
            return false;
        }
        client = m_client;
    }
    // Not a forced stop: a thread cancelled inside the library (or inside our
    // log callback) can leave the client's own mutexes locked, and the next
    // call on the handle hangs. After the disconnect the thread ends by itself
    // once woken.
    mosquitto_loop_stop(client, false);
    m_isConnect = false;
    return true;
}

bool LocalMqttClient::IsConnect() { return m_isConnect; }

bool LocalMqttClient::Subscribe(std::string& topics) {
    if (!m_isConnect) {
        return false;
    }
    int result = MOSQ_ERR_SUCCESS;
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        result = mosquitto_subscribe(m_client, nullptr, topics.c_str(), 0);
    }
    return Subscribed(result, topics);
}

bool LocalMqttClient::Subscribed(int result, const std::string& topics) {
    if (result != MOSQ_ERR_SUCCESS) {
        XLOG(EROR, "Could not subscribe to topic: %s", topics.c_str());
        return false;
    }
    return true;
}

bool LocalMqttClient::Publish(std::string topic, std::string payload) {
    const int length = static_cast<int>(std::strlen(payload.c_str()));
    std::lock_guard<std::mutex> guard(m_handleLock);
    return mosquitto_publish(m_client, nullptr, topic.c_str(), length, payload.c_str(), 0, false) ==
           MOSQ_ERR_SUCCESS;
}

void LocalMqttClient::AddFunctor(Receiver receiver) { m_signalPush.AddFunctor(receiver); }

void LocalMqttClient::DelFunctor(Receiver receiver) { m_signalPush.DelFunctor(receiver); }

void LocalMqttClient::HandleConnect(struct mosquitto* client, void*, int result) {
    if (result != 0) {
        return;  // refused by the broker; the check rebuilds the client
    }
    XLOG(CRIT, "Connected to localhost");
    m_isConnect = true;
    std::string topics;
    {
        std::lock_guard<std::mutex> guard(TopicsLock());
        topics = topics_;
    }
    // The library holds its callback lock here, and other threads hold the
    // handle lock while they call into the library: taking the handle lock
    // now could deadlock. The handle of this callback cannot go away while
    // its network thread runs, so it is used directly.
    Subscribed(mosquitto_subscribe(client, nullptr, topics.c_str(), 0), topics);
}

void LocalMqttClient::HandleDisconnect(struct mosquitto*, void*, int result) {
    XLOG(EROR, "Lose connect to Broker...error code : %d", result);
    m_isConnect = false;
}

void LocalMqttClient::HandleMessage(struct mosquitto*, void*,
                                    const struct mosquitto_message* message) {
    if (message == nullptr) {
        return;
    }
    const int length = message->payloadlen;
    std::string payload;
    if (message->payload != nullptr && length > 0) {
        const char* bytes = static_cast<const char*>(message->payload);
        payload.assign(bytes, strnlen(bytes, static_cast<size_t>(length)));
    }
    const std::string topic = message->topic != nullptr ? message->topic : "";
    m_signalPush.Raise(payload, topic, length);
}

void LocalMqttClient::HandleLog(struct mosquitto*, void*, int level, const char* text) {
    const char* line = text != nullptr ? text : "";
    switch (level) {
        case MOSQ_LOG_WARNING:
            XLOG(WARN, "%s", line);
            break;
        case MOSQ_LOG_ERR:
            XLOG(EROR, "%s", line);
            break;
        case MOSQ_LOG_DEBUG:
        case MOSQ_LOG_NONE:
            XLOG(DBUG, "%s", line);
            break;
        case MOSQ_LOG_INFO:
        case MOSQ_LOG_NOTICE:
        case MOSQ_LOG_SUBSCRIBE:
        case MOSQ_LOG_UNSUBSCRIBE:
        case MOSQ_LOG_WEBSOCKETS:
        case -1:  // MOSQ_LOG_ALL
            XLOG(INFO, "%s", line);
            break;
        default:
            break;
    }
}

void LocalMqttClient::SetUp(struct mosquitto* client) {
    if (!m_username.empty()) {
        mosquitto_username_pw_set(client, m_username.c_str(),
                                  m_password.empty() ? nullptr : m_password.c_str());
    }
    mosquitto_reconnect_delay_set(client, kReconnectDelay, kReconnectDelayMax, true);
    mosquitto_connect_callback_set(client, &LocalMqttClient::HandleConnect);
    mosquitto_disconnect_callback_set(client, &LocalMqttClient::HandleDisconnect);
    mosquitto_message_callback_set(client, &LocalMqttClient::HandleMessage);
    mosquitto_log_callback_set(client, &LocalMqttClient::HandleLog);
}

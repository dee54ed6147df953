#include "tests/support/MqttProbe.h"

#include "tests/support/TempDir.h"

#include <mosquitto.h>

#include <algorithm>

namespace testsupport {

namespace {

struct LibraryInit {
    LibraryInit() { mosquitto_lib_init(); }
};

}  // namespace

MqttProbe::MqttProbe()
    : m_client(nullptr, &mosquitto_destroy), m_connectResult(-1), m_looping(false) {
    static LibraryInit init;
    m_client.reset(mosquitto_new(nullptr, true, this));
    if (m_client) {
        mosquitto_connect_callback_set(m_client.get(), &MqttProbe::OnConnect);
        mosquitto_subscribe_callback_set(m_client.get(), &MqttProbe::OnSubscribe);
        mosquitto_publish_callback_set(m_client.get(), &MqttProbe::OnPublish);
        mosquitto_message_callback_set(m_client.get(), &MqttProbe::OnMessage);
    }
}

MqttProbe::~MqttProbe() {
    if (m_looping) {
        mosquitto_disconnect(m_client.get());
        mosquitto_loop_stop(m_client.get(), false);
    }
}

bool MqttProbe::Connect(int port, const std::string& user, const std::string& password) {
    if (!m_client) {
        return false;
    }
    if (!user.empty()) {
        mosquitto_username_pw_set(m_client.get(), user.c_str(), password.c_str());
    }
    if (mosquitto_connect(m_client.get(), "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(m_client.get()) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    m_looping = true;
    return WaitFor([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connectResult == 0;
    });
}

bool MqttProbe::Subscribe(const std::string& filter) {
    int mid = 0;
    if (mosquitto_subscribe(m_client.get(), &mid, filter.c_str(), 0) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    return WaitFor([this, mid] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_acked.begin(), m_acked.end(), mid) != m_acked.end();
    });
}

bool MqttProbe::Publish(const std::string& topic, const std::string& payload) {
    int mid = 0;
    if (mosquitto_publish(m_client.get(), &mid, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 0, false) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    return WaitFor([this, mid] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_acked.begin(), m_acked.end(), mid) != m_acked.end();
    });
}

bool MqttProbe::WaitForMessages(size_t count, std::chrono::milliseconds deadline) {
    return WaitFor(
        [this, count] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_messages.size() >= count;
        },
        deadline);
}

std::vector<MqttProbe::Message> MqttProbe::Messages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

void MqttProbe::OnConnect(mosquitto*, void* self, int rc) {
    MqttProbe* probe = static_cast<MqttProbe*>(self);
    std::lock_guard<std::mutex> lock(probe->m_mutex);
    probe->m_connectResult = rc;
}

void MqttProbe::OnSubscribe(mosquitto*, void* self, int mid, int, const int*) {
    MqttProbe* probe = static_cast<MqttProbe*>(self);
    std::lock_guard<std::mutex> lock(probe->m_mutex);
    probe->m_acked.push_back(mid);
}

void MqttProbe::OnPublish(mosquitto*, void* self, int mid) {
    MqttProbe* probe = static_cast<MqttProbe*>(self);
    std::lock_guard<std::mutex> lock(probe->m_mutex);
    probe->m_acked.push_back(mid);
}

void MqttProbe::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    MqttProbe* probe = static_cast<MqttProbe*>(self);
    Message m;
    m.topic = message->topic;
    if (message->payload != nullptr) {
        m.payload.assign(static_cast<const char*>(message->payload),
                         static_cast<size_t>(message->payloadlen));
    }
    m.qos = message->qos;
    m.retain = message->retain;
    std::lock_guard<std::mutex> lock(probe->m_mutex);
    probe->m_messages.push_back(m);
}

}  // namespace testsupport

#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace testsupport {

// A plain libmosquitto client playing the other side of the bus in tests:
// publishes raw payloads and records what arrives on its subscriptions.
class MqttProbe {
public:
    struct Message {
        std::string topic;
        std::string payload;  // every byte, zeros included
        int qos;
        bool retain;
    };

    MqttProbe();
    ~MqttProbe();
    MqttProbe(const MqttProbe&) = delete;
    MqttProbe& operator=(const MqttProbe&) = delete;

    // Connects to 127.0.0.1:`port` and waits for the broker's acknowledgement.
    bool Connect(int port, const std::string& user = "", const std::string& password = "");
    // Subscribes at QoS 0 and waits for the acknowledgement.
    bool Subscribe(const std::string& filter);
    // Publishes `payload` (all its bytes) at QoS 0 and waits until it is sent.
    bool Publish(const std::string& topic, const std::string& payload);
    // Waits until at least `count` messages have arrived.
    bool WaitForMessages(size_t count,
                         std::chrono::milliseconds deadline = std::chrono::seconds(10));
    std::vector<Message> Messages();

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    std::unique_ptr<mosquitto, void (*)(mosquitto*)> m_client;
    std::mutex m_mutex;
    int m_connectResult;
    std::vector<int> m_acked;  // mids of subscribe and publish acknowledgements
    std::vector<Message> m_messages;
    bool m_looping;
};

}  // namespace testsupport

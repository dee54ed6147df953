#pragma once

#include "common/Sources/JsonCommand/JsonCommand.h"
#include "frontpanel/Session/Session.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A Session on a private broker, a probe subscribed to "component/#" on the
// other side, and the log the session writes to (owned by the caller, since
// a program around the IO singleton has one log for its whole life).
class SessionFixture : public ::testing::Test {
protected:
    static constexpr const char* kSetting = "component/io/setting";

    explicit SessionFixture(LogCapture& log) : m_log(log) {}

    void SetUp() override;
    void TearDown() override;

    // Payloads seen on `topic` so far, oldest first.
    std::vector<std::string> Payloads(const std::string& topic);
    // Waits until `payload` was seen on `topic`.
    bool WaitForPayload(const std::string& topic, const std::string& payload);
    // A command as Session::ReceiveMsg builds them; `data` is JSON text.
    static JsonCommand Command(const std::string& topic, const std::string& cmd,
                               const std::string& type, const std::string& data,
                               const std::string& reqid = "r1");

    LogCapture& m_log;
    MosquittoBroker m_broker;
    MqttProbe m_probe;
    std::unique_ptr<Session> m_session;
};

}  // namespace testsupport

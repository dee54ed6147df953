#include "tests/frontpanel/Session/SessionFixture.h"

#include "common/Sources/Timer/SysTemTimer.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "tests/support/TempDir.h"

#include <json/json.h>

#include <algorithm>

namespace testsupport {

void SessionFixture::SetUp() {
    libX::utils::HardwareInfo::SetProgramName("frontpanel");
    ASSERT_TRUE(m_broker.Start()) << m_broker.LogText();
    ASSERT_TRUE(m_probe.Connect(m_broker.Port()));
    ASSERT_TRUE(m_probe.Subscribe("component/#"));
    m_session = std::make_unique<Session>("127.0.0.1", m_broker.Port());
}

void SessionFixture::TearDown() {
    m_session.reset();
    // The client's reconnect check lives in this thread's timer table.
    SysTemTimer::ResetInstance();
}

std::vector<std::string> SessionFixture::Payloads(const std::string& topic) {
    std::vector<std::string> payloads;
    for (const auto& m : m_probe.Messages()) {
        if (m.topic == topic) {
            payloads.push_back(m.payload);
        }
    }
    return payloads;
}

bool SessionFixture::WaitForPayload(const std::string& topic, const std::string& payload) {
    return WaitFor(
        [&] {
            const auto payloads = Payloads(topic);
            return std::find(payloads.begin(), payloads.end(), payload) != payloads.end();
        },
        std::chrono::seconds(20));
}

JsonCommand SessionFixture::Command(const std::string& topic, const std::string& cmd,
                                    const std::string& type, const std::string& data,
                                    const std::string& reqid) {
    Json::Value value;
    Json::Reader().parse(data, value, false);
    return JsonCommand(topic, cmd, type, value, 1, 4, reqid, -1);
}

}  // namespace testsupport

// The update cycle as scenarios: server answers and tool outcomes in; status
// reports, version-file writes and shell lines out. The tick timers run on a
// fake clock, one main-loop pass at a time.
#include <unistd.h>

#include <filesystem>

#include "tests/airlift/OtaManager/OtaManagerFixture.h"

using namespace otatest;
using testsupport::ReadFile;
using testsupport::RecordingShell;
using testsupport::WriteFile;

namespace {

const char* const kWarderdEnable = "/etc/init.d/warderd enable";
const char* const kWarderdStart = "/etc/init.d/warderd start";
const char* const kDropCaches = "sync; echo 1 > /proc/sys/vm/drop_caches";

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> Since(const std::vector<std::string>& all, size_t from) {
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                    all.end());
}

class StateMachineTest : public OtaManagerTest {
protected:
    // The server offers `firmware` once, then nothing.
    void OfferOnce(const std::string& firmware) {
        const std::string md5 = Host("/fw/image.bin", firmware);
        OfferOnce("/fw/image.bin", md5);
    }
    void OfferOnce(const std::string& path, const std::string& checksum) {
        Json::Value answers(Json::arrayValue);
        answers.append(JsonAnswer(Offer(path, checksum)));
        answers.append(JsonAnswer(NoOffer()));
        Json::Value route(Json::objectValue);
        route["POST /ota/check-update-ota"] = answers;
        Serve(route);
    }

    static bool SameReport(const Report& r, int status, int error, const std::string& message) {
        return r.status == status && r.error == error && r.message == message;
    }
    std::vector<std::string> ReportTexts() const {
        std::vector<std::string> texts;
        for (const Report& r : Reports()) {
            texts.push_back(std::to_string(r.status) + "," + std::to_string(r.error) + "," +
                            r.message + "," + r.downloadId);
        }
        return texts;
    }

    // A start after an upgrade of `versionName` was cut off: Initial, then
    // RestoreState's first tick.
    void RunRestore(const std::string& versionName) {
        Json::Value info(Json::objectValue);
        info["version_number"] = 12;
        info["version_name"] = versionName;
        info["updating"] = true;
        WriteFile(InfoPath(), info.toStyledString());
        WriteConfig(12, versionName);
        m_server.ClearRequests();
        m_shell.Clear();
        m_log.Clear();
        auto manager = Make();
        manager->Initial(nullptr);
        Pass(*manager, 0);
        Pass(*manager, 5000);
    }
    // Every restore reports the cut-off upgrade, clears "updating" and reboots.
    void ExpectRestoreEnd(bool restoreFailureReported) {
        std::vector<std::string> expected{"3,5,Upgrade FW failed,"};
        if (restoreFailureReported) {
            expected.push_back("3,4,Restore failed!,");
        }
        EXPECT_EQ(ReportTexts(), expected);
        EXPECT_EQ(InfoFile()["updating"], false);
        ASSERT_FALSE(m_shell.Lines().empty());
        EXPECT_EQ(m_shell.Lines().back(), "reboot");
    }

    // Initial with an offer, then the download tick and the install tick.
    void RunOfferedUpdate(OtaManager& manager) {
        manager.Initial(nullptr);
        Pass(manager, 0);
        Pass(manager, 5000);
        Pass(manager, 5000);
    }
};

// ------------------------------------------------------------ Initial

TEST_F(StateMachineTest, AfterASuccessfulUpgradeInitialReportsItAndChecksForMore) {
    WriteFile(
        InfoPath(),
        R"({"version_number":13,"version_name":"fw-13","download_id":"dl-13","updated":true})");
    WriteConfig(13, "fw-13");
    std::filesystem::create_directory(RunPath() + "download");
    WriteFile(DownloadPath(), "left by the upgrade");
    auto manager = Make();
    ASSERT_TRUE(manager->IsUpgraded());

    manager->Initial(nullptr);

    EXPECT_EQ(ReportTexts(), (std::vector<std::string>{"2,0,Upgrade successfully,dl-13"}));
    EXPECT_EQ(InfoFile()["updated"], false);
    EXPECT_FALSE(manager->IsUpgraded());
    EXPECT_FALSE(Exists(DownloadPath()));
    EXPECT_EQ(ManagerLines(), (std::vector<std::string>{"rm -rf '" + DownloadPath() + "'",
                                                        kWarderdEnable, kWarderdStart}));
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/mac/get-lrn");
    EXPECT_EQ(requests[2].path, "/ota/check-update-ota");
    EXPECT_TRUE(manager->IsIdle());
    EXPECT_EQ(LogCount("[CRIT]", "Run mode Kvr5"), 1);

    // From here IdleState checks once per interval (one minute here).
    Pass(*manager, 0);
    Pass(*manager, 59999);
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 1u);
    Pass(*manager, 1);
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 2u);
    EXPECT_EQ(LogCount("[DBUG]", "IDLE STATE"), 2);
    EXPECT_EQ(LogCount("[DBUG]", "INITIAL STATE"), 1);
}

TEST_F(StateMachineTest, TheIdlePeriodIsRandomTimeMinutesAsUnsignedMilliseconds) {
    const struct {
        int randomTime;
        long long periodMs;  // -3 minutes wraps to 2^32 - 180000 ms
    } kCases[] = {{0, 0}, {2, 120000}, {-3, 4294787296LL}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.randomTime);
        Json::Value block = DefaultBlock();
        block["random_time"] = c.randomTime;
        WriteConfig(12, "fw-12", block);
        m_server.ClearRequests();
        auto manager = Make();
        manager->Initial(nullptr);
        Pass(*manager, 0);  // IdleState's timer becomes active
        ASSERT_EQ(Requests("/ota/check-update-ota").size(), 1u);

        if (c.periodMs > 0) {
            Pass(*manager, c.periodMs - 1);
            EXPECT_EQ(Requests("/ota/check-update-ota").size(), 1u);
            Pass(*manager, 1);
            EXPECT_EQ(Requests("/ota/check-update-ota").size(), 2u);
        } else {
            // A period of 0 asks the server on every pass.
            for (size_t pass = 2; pass <= 4; ++pass) {
                Pass(*manager, 0);
                EXPECT_EQ(Requests("/ota/check-update-ota").size(), pass);
            }
        }
    }
}

TEST_F(StateMachineTest, UpdatedWinsOverUpdating) {
    WriteFile(InfoPath(),
              R"({"version_number":13,"version_name":"fw-13","updated":true,"updating":true})");
    WriteConfig(13, "fw-13");
    auto manager = Make();
    manager->Initial(nullptr);
    ASSERT_FALSE(Reports().empty());
    EXPECT_TRUE(SameReport(Reports()[0], 2, 0, "Upgrade successfully"));
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 1u);
}

TEST_F(StateMachineTest, AnUnfinishedUpgradeIsReportedAndRestoredFromTheRomBackup) {
    const std::string script = "echo restored >> \"$(dirname \"$0\")/../restored\"\n";
    WriteFile(RomPath() + "/fw-12", SignedPackage({{"fw-12/script_update.sh", script}}));
    WriteFile(
        InfoPath(),
        R"({"version_number":12,"version_name":"fw-12","download_id":"dl-13","updating":true})");
    auto manager = Make();

    manager->Initial(nullptr);
    EXPECT_EQ(ReportTexts(), (std::vector<std::string>{"3,5,Upgrade FW failed,dl-13"}));
    EXPECT_TRUE(Requests("/mac/get-lrn").empty());
    EXPECT_TRUE(Requests("/ota/check-update-ota").empty());
    EXPECT_FALSE(manager->IsIdle());

    Pass(*manager, 0);
    Pass(*manager, 4999);
    EXPECT_EQ(LogCount("[DBUG]", "RESTORE STATE"), 0);
    Pass(*manager, 1);
    EXPECT_EQ(LogCount("[DBUG]", "RESTORE STATE"), 1);
    EXPECT_EQ(ReadFile(RunPath() + "restored"), "restored\n");
    EXPECT_EQ(ManagerLines(),
              (std::vector<std::string>{"cp -r '/rom/Backup/.' '" + RunPath() + "'", "reboot"}));
    EXPECT_EQ(InfoFile()["updating"], false);
    EXPECT_EQ(Reports().size(), 1u);

    // The device did not go down: the whole restore runs again.
    Pass(*manager, 5000);
    EXPECT_EQ(LogCount("[DBUG]", "RESTORE STATE"), 2);
    EXPECT_EQ(ManagerLines().back(), "reboot");
    EXPECT_TRUE(Requests("/ota/check-update-ota").empty());
}

TEST_F(StateMachineTest, ARestoreOnlyUnpacksANameThatStaysInsideTheRunPath) {
    const struct {
        const char* name;
        const char* versionName;  // in the version-info file
        int scriptExit;
        bool unpacked;
        bool reported;
    } kCases[] = {
        {"script succeeds", "fw-12", 0, true, false},
        {"script fails", "fw-12", 1, true, true},
        {"no package in the backup", "fw-missing", 0, false, false},
        {"empty name", "", 0, false, false},
        {"name with a slash", "../fw-12", 0, false, false},
        {"dot dot", "..", 0, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string script =
            "echo x > \"$(dirname \"$0\")/../ran\"\nexit " + std::to_string(c.scriptExit) + "\n";
        WriteFile(RomPath() + "/fw-12", SignedPackage({{"fw-12/script_update.sh", script}}));
        // Each case starts from an empty run path.
        std::filesystem::remove_all(RunPath());
        std::filesystem::create_directory(RunPath());

        RunRestore(c.versionName);

        EXPECT_EQ(Exists(RunPath() + "ran"), c.unpacked);
        ExpectRestoreEnd(c.reported);
        for (const std::string& line : m_shell.Lines()) {
            EXPECT_EQ(line.find("'" + RunPath() + "../"), std::string::npos) << line;
        }
    }
}

TEST_F(StateMachineTest, ARestoreRunsOnlyAPackageThatTheApplicationKeyVerifies) {
    const auto package = [](const std::string& top, const std::string& key) {
        std::map<std::string, std::string> files{
            {top + "/script_update.sh", "echo x > \"$(dirname \"$0\")/../ran\"\n"},
            {top + "/filler.bin", testsupport::IncompressibleBytes(4096)}};
        const std::string archive = testsupport::MakeTarGz(files);
        // Unsigned: the archive and 256 bytes where a signature would be.
        return key.empty() ? archive + testsupport::IncompressibleBytes(256, 9)
                           : testsupport::SignFirmware(archive, testsupport::TestPrivateKey(key));
    };
    const struct {
        const char* name;
        const char* versionName;
        std::string romFile;   // the backup's file of that name; empty: none
        std::string download;  // left in the download's place; empty: none
        bool ran;
        const char* error;  // the restore's EROR line
        bool reported;
    } kCases[] = {
        {"application key", "fw-12", package("fw-12", "app"), "", true, nullptr, false},
        {"unsigned", "fw-12", package("fw-12", ""), "", false, "not verified", true},
        {"unknown key", "fw-12", package("fw-12", "stranger"), "", false, "not verified", true},
        {"OS key", "fw-12", package("fw-12", "os"), "", false, "not verified", true},
        // An interrupted upgrade left an unsigned download behind; the
        // installed version once came with the download's name.
        {"the download's file name", "firmware.bin", "", package("firmware.bin", ""), false,
         "not found", false},
        {"the download's directory", "download", "", package("download", ""), false, "not verified",
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(RunPath());
        std::filesystem::create_directory(RunPath());
        std::filesystem::remove_all(RomPath());
        std::filesystem::create_directory(RomPath());
        if (!c.romFile.empty()) {
            WriteFile(RomPath() + "/" + c.versionName, c.romFile);
        }
        if (!c.download.empty()) {
            std::filesystem::create_directory(RunPath() + "download");
            WriteFile(DownloadPath(), c.download);
        }

        RunRestore(c.versionName);

        EXPECT_EQ(Exists(RunPath() + "ran"), c.ran);
        const auto errors = m_log.Find("[EROR]", "Restore package ");
        if (c.error == nullptr) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(std::string(c.versionName) + " " + c.error), std::string::npos)
                << errors[0];
            // Nothing of it was unpacked or run.
            for (const std::string& line : m_shell.Lines()) {
                EXPECT_EQ(line.find("tar xvzf"), std::string::npos) << line;
                EXPECT_EQ(line.find("sh '"), std::string::npos) << line;
            }
        }
        ExpectRestoreEnd(c.reported);
    }
}

TEST_F(StateMachineTest, ADeviceThatIsNotKvr5IsConvertedAndItsServicesSwitched) {
    const char* const kZelmoraDisable = "/etc/init.d/zelmora disable";
    const char* const kCopyDb = "cp /zelmora/zigbee.db /zigbee/";
    const struct {
        const char* name;
        const char* lrn;      // answer of /mac/get-lrn
        const char* convert;  // answer of /mac/convert
        const char* failing;  // shell line that exits 1
        std::vector<std::string> lines;
        std::vector<std::string> errors;
        bool converted;
    } kCases[] = {
        {"listed", nullptr, nullptr, nullptr, {kWarderdEnable, kWarderdStart}, {}, false},
        {"listed, enable fails",
         nullptr,
         nullptr,
         kWarderdEnable,
         {kWarderdEnable, kWarderdStart},
         {"Enable warderd failed"},
         false},
        {"listed, start fails",
         nullptr,
         nullptr,
         kWarderdStart,
         {kWarderdEnable, kWarderdStart},
         {"Restart warderd failed"},
         false},
        {"converted",
         R"({"data":{"kvs":[]}})",
         nullptr,
         nullptr,
         {kZelmoraDisable, kWarderdEnable, kCopyDb, kWarderdStart},
         {},
         true},
        {"converted, copy fails",
         R"({"data":{"kvs":[]}})",
         nullptr,
         kCopyDb,
         {kZelmoraDisable, kWarderdEnable, kCopyDb, kWarderdStart},
         {"Copy zigbee.db failed"},
         true},
        {"converted, disable fails",
         R"({"data":{"kvs":[]}})",
         nullptr,
         kZelmoraDisable,
         {kZelmoraDisable, kWarderdEnable, kCopyDb, kWarderdStart},
         {"Disable zelmora failed"},
         true},
        {"conversion refused",
         R"({"data":{"kvs":[]}})",
         R"({"success":false})",
         nullptr,
         {},
         {"Convert to KVR5 failed"},
         false},
        {"server answers garbage",
         "<html>",
         "<html>",
         nullptr,
         {},
         {"Convert to KVR5 failed"},
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_routes = Json::Value(Json::objectValue);
        Json::Value routes(Json::objectValue);
        if (c.lrn != nullptr) {
            routes["POST /mac/get-lrn"] = TextAnswer(c.lrn);
        }
        if (c.convert != nullptr) {
            routes["POST /mac/convert"] = TextAnswer(c.convert);
        }
        Serve(routes);
        m_shellStatus.clear();
        if (c.failing != nullptr) {
            ShellAnswers(c.failing, RecordingShell::Exited(1));
        }
        m_shell.Clear();
        m_server.ClearRequests();
        auto manager = Make();
        const auto errorsBefore = m_log.Find("[EROR]", "").size();
        const auto convertedBefore = LogCount("[INFO]", "Convert to KVR5 successfully");

        manager->Initial(nullptr);

        std::vector<std::string> lines = c.lines;
        EXPECT_EQ(ManagerLines(), lines);
        std::vector<std::string> errors;
        for (const std::string& line : Since(m_log.Find("[EROR]", ""), errorsBefore)) {
            errors.push_back(line.substr(line.rfind("] ") + 2));
        }
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(LogCount("[INFO]", "Convert to KVR5 successfully") - convertedBefore,
                  c.converted ? 1 : 0);
        const auto converts = Requests("/mac/convert");
        EXPECT_EQ(converts.size(), c.lrn != nullptr ? 1u : 0u);
        // The first update check happens whatever the mode.
        EXPECT_EQ(Requests("/ota/check-update-ota").size(), 1u);
        EXPECT_TRUE(manager->IsIdle());
    }
}

TEST_F(StateMachineTest, MalformedAnswersDuringTheStatesNeverEndTheDaemon) {
    Json::Value routes(Json::objectValue);
    routes["POST /mac/get-lrn"] = TextAnswer(R"({"data":{"kvs":[5]}})");
    routes["POST /mac/convert"] = TextAnswer(R"({"success":"yes","statusCode":200,"data":1})");
    routes["POST /ota/check-update-ota"] =
        TextAnswer(R"({"success":true,"statusCode":200,"data":{"version_number":"13",)"
                   R"("version_name":1,"version_min_id":1,"download_id":"d","link":"l",)"
                   R"("checksum":"c"}})");
    Serve(routes);
    auto manager = Make();

    EXPECT_NO_THROW(manager->Initial(nullptr));
    EXPECT_NO_THROW(Pass(*manager, 0));
    EXPECT_NO_THROW(Pass(*manager, 60000));
    EXPECT_TRUE(manager->IsIdle());
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 2u);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(LogCount("[EROR]", "Convert to KVR5 failed"), 1);
    EXPECT_GE(m_log.Find("[EROR]", "").size(), 4u);
}

// ------------------------------------------------------------ updates

TEST_F(StateMachineTest, AnApplicationPackageIsInstalledRecordedAndTheDeviceRebooted) {
    OfferOnce(AppPackage("script_ran"));
    auto manager = Make();
    const size_t writesBefore = InfoWrites().size();

    manager->Initial(nullptr);
    EXPECT_EQ(ReportTexts(), (std::vector<std::string>{"1,0,Start Download new firmware,dl-13"}));
    EXPECT_FALSE(manager->IsIdle());
    EXPECT_EQ(ManagerLines().back(), kDropCaches);

    Pass(*manager, 0);
    Pass(*manager, 4999);
    EXPECT_EQ(LogCount("[DBUG]", "DOWNLOADING STATE"), 0);
    Pass(*manager, 1);
    EXPECT_EQ(LogCount("[DBUG]", "DOWNLOADING STATE"), 1);
    EXPECT_EQ(Requests("/fw/image.bin").size(), 1u);
    EXPECT_EQ(LogCount("[INFO]", "Download link: " + m_server.Url("/fw/image.bin")), 1);
    EXPECT_EQ(LogCount("[INFO]", "Download successfully!"), 1);

    Pass(*manager, 5000);
    EXPECT_EQ(LogCount("[DBUG]", "UPGRADE STATE"), 1);
    EXPECT_EQ(LogCount("[WARN]", "Upgrade Fw - Type : APP"), 1);
    EXPECT_EQ(ReadFile(RunPath() + "script_ran"), "ran\n");
    EXPECT_EQ(Since(InfoWrites(), writesBefore),
              (std::vector<std::string>{"updating=true", "version_name=fw-13", "version_number=13",
                                        "version_min_id=4", "download_id=dl-13", "updating=false",
                                        "updated=true"}));
    EXPECT_TRUE(manager->IsUpgraded());
    EXPECT_EQ(ManagerLines().back(), "reboot");
    EXPECT_EQ(LogCount("[DBUG]", "Rebooting KV"), 1);

    // Until the device goes down: reboot again every 5 s, and no more checks.
    Pass(*manager, 5000);
    Pass(*manager, 60000);
    EXPECT_EQ(LogCount("[DBUG]", "Rebooting KV"), 3);
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 1u);
    EXPECT_EQ(Reports().size(), 1u);
    for (const std::string& line : m_shell.Lines()) {
        EXPECT_EQ(line.find("sysupgrade"), std::string::npos);
    }
}

TEST_F(StateMachineTest, AnOsImageGoesToSysupgradeAndASysupgradeThatReturnsIsAFailure) {
    OfferOnce(testsupport::SignFirmware(testsupport::IncompressibleBytes(6000),
                                        testsupport::TestPrivateKey("os")));
    auto manager = Make();
    const size_t writesBefore = InfoWrites().size();

    RunOfferedUpdate(*manager);

    EXPECT_EQ(LogCount("[WARN]", "Upgrade Fw - Type : OS"), 1);
    const std::string image = "'" + DownloadPath() + "'";
    const auto lines = ManagerLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], kDropCaches);
    EXPECT_EQ(lines.back(), "truncate -s -256 " + image + ";sysupgrade -o " + image + ";");
    // The image was handed over with the offer recorded; coming back means it
    // was not installed, so the file may not claim it was.
    EXPECT_EQ(Since(InfoWrites(), writesBefore),
              (std::vector<std::string>{"updating=true", "version_name=fw-13", "version_number=13",
                                        "version_min_id=4", "updating=false", "updated=true",
                                        "download_id=dl-13", "updated=false", "updating=false"}));
    EXPECT_EQ(ReportTexts(), (std::vector<std::string>{"1,0,Start Download new firmware,dl-13",
                                                       "3,5,Upgrade FW failed,dl-13"}));
    EXPECT_TRUE(manager->IsIdle());
    EXPECT_FALSE(manager->IsUpgrading());
    EXPECT_FALSE(manager->IsUpgraded());
    // Back to idle with an immediate check.
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 2u);
    EXPECT_EQ(LogCount("[DBUG]", "Rebooting KV"), 0);
}

TEST_F(StateMachineTest, AFailedStepIsReportedAndTheManagerChecksAgainAtOnce) {
    const std::string app = testsupport::TestPrivateKey("app");
    const struct {
        const char* name;
        std::string firmware;  // empty: the link answers 404
        bool wrongChecksum;
        std::string report;
        bool installTried;
    } kCases[] = {
        {"download fails", "", false, "3,3,Download failed,dl-13", false},
        {"checksum differs", AppPackage("ran"), true, "3,1,File not valid,dl-13", false},
        {"unknown signature", SignedPackage({{"update/script_update.sh", "exit 0\n"}}, "stranger"),
         false, "3,5,Wrong file format,dl-13", true},
        {"not an archive", testsupport::SignFirmware(testsupport::IncompressibleBytes(5000), app),
         false, "3,2,Extract file failed,dl-13", true},
        {"script fails", AppPackage("ran", 3), false, "3,6,Execute failed,dl-13", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_routes = Json::Value(Json::objectValue);
        if (c.firmware.empty()) {
            OfferOnce("/fw/missing.bin", std::string(32, '0'));
        } else if (c.wrongChecksum) {
            Host("/fw/image.bin", c.firmware);
            OfferOnce("/fw/image.bin", std::string(32, 'f'));
        } else {
            OfferOnce(c.firmware);
        }
        m_server.ClearRequests();
        m_shell.Clear();
        std::remove(InfoPath().c_str());
        auto manager = Make();
        const size_t writesBefore = InfoWrites().size();

        RunOfferedUpdate(*manager);

        EXPECT_EQ(ReportTexts(),
                  (std::vector<std::string>{"1,0,Start Download new firmware,dl-13", c.report}));
        EXPECT_TRUE(manager->IsIdle());
        EXPECT_FALSE(manager->IsUpgrading());
        EXPECT_FALSE(manager->IsDownloading());
        EXPECT_EQ(Requests("/ota/check-update-ota").size(), 2u);
        EXPECT_EQ(LogCount("[DBUG]", "UPGRADE STATE") > 0, c.installTried);
        if (c.installTried) {
            EXPECT_EQ(Since(InfoWrites(), writesBefore),
                      (std::vector<std::string>{"updating=true", "updating=false"}));
        } else {
            EXPECT_EQ(Since(InfoWrites(), writesBefore), std::vector<std::string>{});
        }
        EXPECT_EQ(InfoFile()["version_name"], "fw-12");
        for (const std::string& line : m_shell.Lines()) {
            EXPECT_NE(line, "reboot");
            EXPECT_EQ(line.find("sysupgrade"), std::string::npos) << line;
        }
        // Later passes stay idle: no second download of the dropped offer.
        Pass(*manager, 5000);
        Pass(*manager, 5000);
        EXPECT_EQ(Reports().size(), 2u);
    }
}

TEST_F(StateMachineTest, AfterAFailedInstallTheNextOneRestartsTheDevice) {
    const std::string bad = testsupport::SignFirmware(testsupport::IncompressibleBytes(3000),
                                                      testsupport::TestPrivateKey("stranger"));
    const std::string good = AppPackage("second_ran");
    const std::string badMd5 = Host("/fw/bad.bin", bad);
    const std::string goodMd5 = Host("/fw/good.bin", good);
    Json::Value answers(Json::arrayValue);
    answers.append(JsonAnswer(Offer("/fw/bad.bin", badMd5)));
    answers.append(JsonAnswer(Offer("/fw/good.bin", goodMd5)));
    answers.append(JsonAnswer(NoOffer()));
    Json::Value route(Json::objectValue);
    route["POST /ota/check-update-ota"] = answers;
    Serve(route);
    auto manager = Make();

    RunOfferedUpdate(*manager);  // the bad file, and at once the good offer
    EXPECT_FALSE(manager->IsIdle());
    Pass(*manager, 5000);  // download
    Pass(*manager, 5000);  // install
    EXPECT_EQ(ReadFile(RunPath() + "second_ran"), "ran\n");
    EXPECT_TRUE(manager->IsUpgraded());
    EXPECT_EQ(ManagerLines().back(), "reboot");
    EXPECT_EQ(ReportTexts(), (std::vector<std::string>{"1,0,Start Download new firmware,dl-13",
                                                       "3,5,Wrong file format,dl-13",
                                                       "1,0,Start Download new firmware,dl-13"}));
    Pass(*manager, 5000);
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 2u);
    EXPECT_EQ(InfoFile()["updated"], true);
}

}  // namespace

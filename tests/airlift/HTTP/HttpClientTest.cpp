#include "airlift/HTTP/HttpClient.h"

#include "tests/support/Firmware.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::HttpTestServer;
using testsupport::LogCapture;
using testsupport::RecordedRequest;

// A FILE stream that keeps what is written and tells whether it was closed.
struct MemoryStream {
    std::string data;
    bool closed = false;

    FILE* Open() {
        cookie_io_functions_t functions{};
        functions.write = [](void* cookie, const char* buffer, size_t size) -> ssize_t {
            static_cast<MemoryStream*>(cookie)->data.append(buffer, size);
            return static_cast<ssize_t>(size);
        };
        functions.close = [](void* cookie) -> int {
            static_cast<MemoryStream*>(cookie)->closed = true;
            return 0;
        };
        return fopencookie(this, "w", functions);
    }
};

HttpTestServer::Options Script(const std::string& json, bool https = false) {
    HttpTestServer::Options options;
    options.script = json;
    options.https = https;
    return options;
}

std::vector<std::pair<std::string, std::string>> Named(const RecordedRequest& request,
                                                       const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> picked;
    for (const auto& header : request.headers) {
        for (const auto& name : names) {
            if (header.first == name) {
                picked.push_back(header);
            }
        }
    }
    return picked;
}

TEST(HttpClientTest, PostSendsHeadersInOrderAndBodyAndReturnsTheAnswer) {
    HttpTestServer server(Script(R"({"routes":{"POST /ota/check":{"body":"{\"ok\":1}"}}})"));
    HttpClient client(true);
    client.AddHeader("Content-Type", "application/json");
    client.AddHeader("Accept", "application/json");
    client.AddHeader("X-Vora-Api-Key", "KEY0123456789ABCDEFG");
    client.AddHeader("X-Vora-Language", "en-us");

    EXPECT_EQ("{\"ok\":1}", client.Post(server.Url("/ota/check"), "{\"mac\":\"AA\"}"));

    const auto requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/ota/check", requests[0].path);
    EXPECT_EQ("{\"mac\":\"AA\"}", requests[0].body);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"X-Vora-Api-Key", "KEY0123456789ABCDEFG"},
        {"X-Vora-Language", "en-us"}};
    EXPECT_EQ(expected,
              Named(requests[0], {"Content-Type", "Accept", "X-Vora-Api-Key", "X-Vora-Language"}));
}

TEST(HttpClientTest, HeaderListGrowsUntilResetAndRemoveHeaderSuppressesOne) {
    HttpTestServer server(Script(R"({"default":{"body":"x"}})"));
    HttpClient client(true);

    client.AddHeader("Accept", "application/json");
    client.AddHeader("Accept", "application/json");
    client.Post(server.Url("/twice"), "a");

    client.ResetHeader();
    client.Post(server.Url("/reset"), "b");

    client.RemoveHeader("Accept");
    client.Post(server.Url("/removed"), "c");

    const auto requests = server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ((std::vector<std::string>{"application/json", "application/json"}),
              requests[0].HeaderValues("Accept"));
    // After the reset only libcurl's own "*/*" is left.
    EXPECT_EQ(std::vector<std::string>{"*/*"}, requests[1].HeaderValues("Accept"));
    EXPECT_TRUE(requests[2].HeaderValues("Accept").empty());
}

TEST(HttpClientTest, PostReturnsAnErrorAnswerLikeAnyOtherWithoutLogging) {
    HttpTestServer server(Script(R"({"default":{"status":500,"body":"{\"error\":true}"}})"));
    LogCapture log;
    HttpClient client(true);
    EXPECT_EQ("{\"error\":true}", client.Post(server.Url("/x"), "{}"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(HttpClientTest, ChunkedAnswerIsReturnedByteForByte) {
    // A later chunk shorter than an earlier one, and one holding a zero byte.
    HttpTestServer server(Script(
        R"({"default":{"chunks":["first chunk","ab","c\u0000d","e"],"chunk_delay_ms":20}})"));
    HttpClient client(true);
    EXPECT_EQ(std::string("first chunkabc\0de", 17), client.Post(server.Url("/x"), "{}"));
}

TEST(HttpClientTest, PostThatTimesOutReturnsWhatArrived) {
    // Takes the client's 3-second time-out.
    HttpTestServer server(
        Script(R"({"default":{"body":"partial and the rest","truncate_at":7,"stall_ms":8000}})"));
    LogCapture log;
    HttpClient client(true);
    EXPECT_EQ("partial", client.Post(server.Url("/slow"), "{}"));
    EXPECT_TRUE(log.Has("[EROR]", "Fail to post"));
}

TEST(HttpClientTest, AnAnswerOverOneMebibyteFailsItsTextTransferOnly) {
    const size_t limit = HttpClient::kMaxAnswerBytes;
    ASSERT_EQ(1048576u, limit);
    Json::Value routes(Json::objectValue);
    routes["/limit"]["body"] = std::string(limit, 'a');
    routes["/over"]["body"] = std::string(limit + 1, 'a');
    // 1 GiB, which the server sends piece by piece and the client never holds.
    routes["/huge"]["body"] = std::string(4096, 'a');
    routes["/huge"]["repeat"] = 262144;
    Json::Value script(Json::objectValue);
    script["routes"] = routes;
    HttpTestServer server(Script(Json::FastWriter().write(script)));
    const std::string overLine =
        "Answer over " + std::to_string(limit) + " bytes: transfer aborted";
    const struct {
        const char* path;
        bool kept;
        bool pinged;  // 1 GiB could outlast the Ping's 3-second limit
    } kCases[] = {{"/limit", true, true}, {"/over", false, true}, {"/huge", false, false}};
    HttpClient client(true);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        const std::string posted = client.Post(server.Url(c.path), "{}");
        const std::string put = client.Put(server.Url(c.path), "{}");
        if (c.kept) {
            EXPECT_EQ(limit, posted.size());
            EXPECT_EQ(limit, put.size());
            EXPECT_TRUE(log.Find("[EROR]", "").empty());
        } else {
            EXPECT_EQ("", posted);
            EXPECT_EQ("", put);
            EXPECT_EQ(2u, log.Find("[EROR]", overLine).size());
            EXPECT_TRUE(log.Has("[EROR]", "Fail to post"));
            EXPECT_TRUE(log.Has("[EROR]", "Fail to put"));
        }
        if (c.pinged) {
            // A Ping keeps no answer, so its size does not matter.
            EXPECT_TRUE(client.Ping(server.Url(c.path)));
        }
    }
    // The client goes on as before.
    EXPECT_EQ(limit, client.Post(server.Url("/limit"), "{}").size());
}

TEST(HttpClientTest, DownloadsAreNotBoundByTheAnswerLimit) {
    const std::string file = testsupport::IncompressibleBytes(HttpClient::kMaxAnswerBytes + 4096);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("served"), file);
    Json::Value script(Json::objectValue);
    script["routes"]["/fw"]["body_file"] = dir.File("served");
    HttpTestServer server(Script(Json::FastWriter().write(script)));
    MemoryStream stream;
    HttpClient client(true);
    EXPECT_TRUE(client.Download(server.Url("/fw"), stream.Open()));
    EXPECT_TRUE(stream.data == file);
}

TEST(HttpClientTest, EachPostSendsItsBodyUpToItsFirstZeroByte) {
    HttpTestServer server(Script(R"({"default":{"body":""}})"));
    HttpClient client(true);
    client.Post(server.Url("/x"), std::string("abc\0def", 7));
    client.Post(server.Url("/x"), "a longer body than the first");
    client.Post(server.Url("/x"), "");
    const auto requests = server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("abc", requests[0].body);
    EXPECT_EQ("a longer body than the first", requests[1].body);
    EXPECT_EQ("", requests[2].body);
}

TEST(HttpClientTest, PutSendsThePutAndLogsItInDebugMode) {
    HttpTestServer server(Script(R"({"routes":{"PUT /item":{"body":"stored"}}})"));
    LogCapture log;
    HttpClient client(true);
    const std::string url = server.Url("/item");
    EXPECT_EQ("stored", client.Put(url, "{\"v\":2}"));
    EXPECT_TRUE(log.Has("[INFO]", "HTTP: Put --> " + url + ": {\"v\":2}"));

    bool quiet = false;
    client.SetDebugMode(quiet);
    log.Clear();
    client.Put(url, "{\"v\":3}");
    EXPECT_TRUE(log.Find("[INFO]", "HTTP: Put").empty());

    const auto requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("PUT", requests[0].method);
    EXPECT_EQ("{\"v\":2}", requests[0].body);
}

TEST(HttpClientTest, PingCountsAnyCompleteAnswerAsReachable) {
    HttpTestServer server(Script(
        R"({"routes":{"/ok":{"body":"up"},"/missing":{"status":404},"/broken":{"status":500}}})"));
    const struct { const char* path; } kCases[] = {{"/ok"}, {"/missing"}, {"/broken"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        HttpClient client(true);
        EXPECT_TRUE(client.Ping(server.Url(c.path)));
        EXPECT_TRUE(log.Find("[EROR]", "Ping Failed!").empty());
    }
    const auto requests = server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
}

TEST(HttpClientTest, PingFailsWhereNothingAnswersOverHttp) {
    testsupport::RefusingPort refused;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("local"), "local file");
    const struct {
        const char* name;
        std::string url;
    } kCases[] = {
        {"refused port", refused.Url("/")},
        {"local file", "file://" + dir.File("local")},
        {"other protocol", "dict://127.0.0.1:" + std::to_string(refused.Port()) + "/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        HttpClient client(true);
        EXPECT_FALSE(client.Ping(c.url));
        EXPECT_TRUE(log.Has("[EROR]", "Ping Failed!"));
    }
}

TEST(HttpClientTest, DownloadWritesTheFileFollowingRedirectsAndClosesTheStream) {
    testsupport::TempDir dir;
    const std::string content = std::string(100000, 'f') + "end";
    testsupport::WriteFile(dir.File("fw"), content);
    HttpTestServer server(Script(R"({"routes":{
        "/fw":{"body_file":")" + dir.File("fw") +
                                 R"("},
        "/hop1":{"redirect":"/hop2"},
        "/hop2":{"status":301,"redirect":"/fw"}}})"));
    for (const char* path : {"/fw", "/hop1"}) {
        SCOPED_TRACE(path);
        HttpClient client(true);
        client.ResetHeader();
        MemoryStream stream;
        EXPECT_TRUE(client.Download(server.Url(path), stream.Open()));
        EXPECT_TRUE(stream.closed);
        EXPECT_EQ(content, stream.data);
    }
}

TEST(HttpClientTest, DownloadFailsAndClosesTheStream) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("secret"), "local secret");
    HttpTestServer server(Script(R"({"routes":{
        "/missing":{"status":404,"body":"no such file"},
        "/error":{"status":500,"body":"oops"},
        "/to-file":{"redirect":"file://)" +
                                 dir.File("secret") + R"("},
        "/cut":{"body":")" + std::string(5000, 'x') +
                                 R"(","truncate_at":1000}}})"));
    const struct {
        const char* name;
        std::string url;
    } kCases[] = {
        {"404", server.Url("/missing")},
        {"500", server.Url("/error")},
        {"redirect to a local file", server.Url("/to-file")},
        {"local file", "file://" + dir.File("secret")},
        {"truncated transfer", server.Url("/cut")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        HttpClient client(true);
        client.ResetHeader();
        MemoryStream stream;
        EXPECT_FALSE(client.Download(c.url, stream.Open()));
        EXPECT_TRUE(stream.closed);
        EXPECT_EQ(std::string::npos, stream.data.find("local secret"));
        EXPECT_TRUE(log.Has("[EROR]", "Fail to download"));
    }
}

TEST(HttpClientTest, HttpsIsAcceptedOnlyWithTheTestCa) {
    HttpTestServer server(Script(R"({"default":{"body":"secure"}})", true));
    {
        SCOPED_TRACE("system trust store only");
        LogCapture log;
        HttpClient client(true);
        EXPECT_EQ("", client.Post(server.Url("/x"), "{}"));
        EXPECT_TRUE(log.Has("[EROR]", "Fail to post"));
        EXPECT_FALSE(client.Ping(server.BaseUrl()));
        client.ResetHeader();
        MemoryStream stream;
        EXPECT_FALSE(client.Download(server.Url("/fw"), stream.Open()));
    }
    {
        SCOPED_TRACE("test CA named");
        HttpClient client(true);
        client.SetCaFile(server.CaFile());
        EXPECT_EQ("secure", client.Post(server.Url("/x"), "{}"));
        EXPECT_TRUE(client.Ping(server.BaseUrl()));
        // The CA survives the reset that starts every download.
        client.ResetHeader();
        MemoryStream stream;
        EXPECT_TRUE(client.Download(server.Url("/fw"), stream.Open()));
        EXPECT_EQ("secure", stream.data);
    }
    // Only the requests of the client that trusted the CA got through.
    EXPECT_EQ(3u, server.Requests().size());
}

TEST(HttpClientTest, ClosedClientFailsEveryTransfer) {
    HttpTestServer server(Script(R"({"default":{"body":"x"}})"));
    LogCapture log;
    HttpClient client(true);
    client.Close();
    client.AddHeader("Accept", "application/json");
    client.ResetHeader();
    EXPECT_EQ("", client.Post(server.Url("/x"), "{}"));
    EXPECT_FALSE(client.Ping(server.Url("/x")));
    MemoryStream stream;
    EXPECT_FALSE(client.Download(server.Url("/x"), stream.Open()));
    EXPECT_TRUE(stream.closed);
    EXPECT_TRUE(log.Has("[EROR]", "Fail to post"));
    EXPECT_TRUE(log.Has("[EROR]", "Ping Failed!"));
    EXPECT_TRUE(log.Has("[EROR]", "Fail to download"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpClientTest, FileCallbackWithoutStreamTakesNothing) {
    LogCapture log;
    char data[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(0u, HttpClient::DownloadFile(data, 1, sizeof(data), nullptr));
    EXPECT_TRUE(log.Has("[EROR]", "No stream"));
}

}  // namespace

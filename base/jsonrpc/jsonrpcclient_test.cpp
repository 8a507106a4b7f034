/*
 * Exercises the client over real loopback TCP against a small server that runs a script per
 * connection on its own thread. Each test fixes what the server does (answer, cut off, stay
 * silent, close) and then checks the return value, the result, the reported errors and often the
 * number of connections. Servers are declared before clients, so a client is destroyed and its
 * socket closed first, which lets a script waiting on that socket finish before the server's
 * thread is joined.
 */
#include "base/jsonrpc/jsonrpcclient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/test/loopback_socket.h"
#include "base/test/wait_until.h"

namespace {

using JsonRpc::JsonRpcClient;

// Collects error texts for as long as it lives. It has to be created before the calls whose errors
// a test checks, and it takes itself out as the handler so that no pointer to a dead object stays
// registered.
class RecordingErrors : public JsonRpc::JsonRpcErrorHandler {
public:
    RecordingErrors() { setErrorHandler(this); }
    ~RecordingErrors() override { setErrorHandler(nullptr); }
    void error(const char* text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

// An HTTP server scripted by the test, on its own thread: for each accepted connection it calls
// the script with the descriptor; helpers read one request and write answers.
class ScriptedHttpServer {
public:
    using Script = std::function<void(ScriptedHttpServer&, int fd, int connection)>;

    // The socket is listening and port is filled in before the constructor returns, so a test can
    // connect at once. The thread starts last, when the members it uses are ready.
    explicit ScriptedHttpServer(Script script) : script_(std::move(script))
    {
        listen_ = ListeningLoopbackSocket(4, &port);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedHttpServer()
    {
        // The loops look at stop_ between polls of 10 ms, so the join is short. The listening
        // socket is closed after the join because run() still polls it until then.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }

    // Reads one request (header block and its Content-length body); empty when the peer closed
    // or nothing came within 30 s.
    std::string readRequest(int fd)
    {
        std::string data;
        const int64_t until = OV_GetMilliseconds() + 30000;
        while (OV_GetMilliseconds() < until && !stop_) {
            const size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t at = data.find("Content-length: ");
                const size_t length = at == std::string::npos ? 0 : std::stoul(data.substr(at + 16));
                // The blank line takes 4 bytes. With it found at offset 120 and a Content-length
                // of 70, the request is complete at 194 bytes.
                if (data.size() >= end + 4 + length) {
                    // Requests are stored on the server thread and copied out on the test's
                    // thread.
                    std::lock_guard<std::mutex> guard(lock_);
                    requests.push_back(data);
                    return data;
                }
            }
            pollfd p{fd, POLLIN, 0};
            // The short poll keeps stop_ and the time limit in view; recv() runs only when there
            // is something to take, so it does not block.
            if (::poll(&p, 1, 10) != 1)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                return "";
            data.append(buf, static_cast<size_t>(n));
        }
        return "";
    }
    // MSG_NOSIGNAL because writing to a connection the client has closed would otherwise raise
    // SIGPIPE and end the test process.
    static void write(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Waits until the client closes its end (true) or 30 s pass.
    bool waitForClose(int fd)
    {
        const int64_t until = OV_GetMilliseconds() + 30000;
        while (OV_GetMilliseconds() < until && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) == 1) {
                char c;
                // Data that still arrives is thrown away; end of stream or an error counts as
                // closed.
                if (::recv(fd, &c, 1, 0) <= 0)
                    return true;
            }
        }
        return false;
    }
    // Returns a copy under the lock; the stored list is not emptied.
    std::vector<std::string> takeRequests()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return requests;
    }

    int32_t port = 0;
    std::atomic<bool> stop_{false};
    // Counted when a connection is accepted, so a reconnect shows up as a second one.
    std::atomic<int> connections{0};
    std::atomic<int> closed{0};  // connections the server has closed

private:
    // Serves one connection at a time: the next is accepted only after the script has returned and
    // the descriptor is closed. Until then it waits in the listen queue.
    void run()
    {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1)
                continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            const int index = connections++;
            script_(*this, fd, index);
            ::close(fd);
            // Raised after close(), so a test that sees the new count knows the server's end is
            // already shut.
            ++closed;
        }
    }

    Script script_;
    int listen_ = -1;
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests;
};

// Builds a complete reply around the body. The default tag is spelled "Content-Length", unlike the
// client's own "Content-length", so ordinary answers also depend on the match ignoring case. A
// body of {} gives "Content-Length: 2", the end text, then {}.
std::string Answer(const std::string& body, const char* lengthHeader = "Content-Length: ", const char* end = "\r\n\r\n")
{
    return std::string("HTTP/1.1 200 OK\r\nServer: test\r\n") + lengthHeader + std::to_string(body.size()) + end + body;
}

TEST(JsonRpcClient, RequestBytesAndResultForEachKindOfParams)
{
    ScriptedHttpServer server([](ScriptedHttpServer& s, int fd, int) {
        // Answers call after call on one connection; readRequest() returns an empty string once
        // the client closes, which ends the loop.
        while (!s.readRequest(fd).empty())
            s.write(fd, Answer("{\"error\": null, \"result\": 7}"));
    });
    RecordingErrors errors;
    JsonRpcClient client("127.0.0.1", server.port);
    Json::Value result;
    ASSERT_TRUE(client.execute("ScreenController.PowerOnAll", Json::Value(), result));
    EXPECT_EQ(result.asInt(), 7);
    EXPECT_FALSE(client.isFault());
    EXPECT_EQ(client.getState(), JsonRpcClient::IDLE);
    ASSERT_TRUE(client.execute("m", Json::Value(5), result));
    Json::Value list(Json::arrayValue);
    list.append("a");
    list.append(2);
    ASSERT_TRUE(client.execute("m", list, result));
    EXPECT_TRUE(errors.errors.empty());

    const std::vector<std::string> requests = server.takeRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(server.connections.load(), 1);  // the connection stays open between calls
    // The writer sorts the keys, indents by three spaces and ends with a newline, and that newline
    // is part of the announced length.
    const std::string body0 =
        "{\n   \"method\" : \"ScreenController.PowerOnAll\",\n   \"params\" : [],\n   \"version\" : \"1.1\"\n}\n";
    const std::string host = "127.0.0.1:" + std::to_string(server.port);
    EXPECT_EQ(requests[0],
              "POST /RPC2 HTTP/1.1\r\n"
              "User-Agent: JSONRPC++ 0.7\r\n"
              "Host: " +
                  host +
                  "\r\n"
                  "Content-Type: text/json\r\n"
                  "Content-length: " +
                  std::to_string(body0.size()) +
                  "\r\n"
                  "\r\n" +
                  body0);
    // A single value must arrive wrapped in an array, while the list in the next check must not be
    // wrapped a second time.
    EXPECT_NE(requests[1].find("\"params\" : [ 5 ],"), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find("\"params\" : [ \"a\", 2 ],"), std::string::npos) << requests[2];
}

TEST(JsonRpcClient, AnswerVariants)
{
    // One row per kind of reply. An "error" member is still a successful call, so ok and fault are
    // both true there. In the level rows the outer object counts as one: 99 arrays inside it make
    // 100 levels and pass, 100 arrays make 101 and fail although the text is well formed. "body
    // cut short" announces 50 bytes but sends 10.
    const struct {
        const char* name;
        std::string answer;
        bool ok;
        const char* error;  // expected error text, or null
        bool fault;
        std::string result;  // compact JSON of the result
    } cases[] = {
        {"error member", Answer("{\"error\": {\"code\": 3}, \"result\": 1}"), true, nullptr, true, "{\"code\":3}"},
        {"bare LF header end, lower-case length", Answer("{\"result\": \"on\"}", "content-length: ", "\n\n"), true,
         nullptr, false, "\"on\""},
        {"missing result", Answer("{}"), true, nullptr, false, "null"},
        {"no Content-length", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n{\"result\":1}", false,
         "Error JsonRpcClient::readHeader: No Content-length specified", false, ""},
        {"Content-length 0", "HTTP/1.1 200 OK\r\nContent-length: 0\r\n\r\nx", false,
         "Error in JsonRpcClient::readHeader: Invalid Content-length specified (0).", false, ""},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-length: 50\r\n\r\n{\"result\":", false,
         "Error in JsonRpcClient::readResponse: EOF while reading response", false, ""},
        {"header cut short", "HTTP/1.1 200 OK\r\nContent-len", false,
         "Error in JsonRpcClient::readHeader: EOF while reading header", false, ""},
        {"not JSON", Answer("<html>"), false, nullptr, false, ""},
        {"nested too deep", Answer(std::string(5000, '[')), false, nullptr, false, ""},
        {"100 levels", Answer("{\"result\": " + std::string(99, '[') + "7" + std::string(99, ']') + "}"), true, nullptr,
         false, std::string(99, '[') + "7" + std::string(99, ']')},
        {"101 levels, well formed", Answer("{\"result\": " + std::string(100, '[') + std::string(100, ']') + "}"),
         false, nullptr, false, ""},
        {"brackets in strings do not nest", Answer("{\"result\": \"" + std::string(500, '[') + "\\\"{\"}"), true,
         nullptr, false, "\"" + std::string(500, '[') + "\\\"{\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = c.answer;
        ScriptedHttpServer server([answer](ScriptedHttpServer& s, int fd, int) {
            if (s.readRequest(fd).empty())
                return;
            // The answer in pieces, then the connection ends. The pauses only make it likely
            // that the client reads the pieces apart; what it must answer is the same either way.
            const size_t half = answer.size() / 2;
            s.write(fd, answer.substr(0, half));
            OV_Sleep(20);
            s.write(fd, answer.substr(half));
            OV_Sleep(20);
        });
        RecordingErrors errors;
        JsonRpcClient client("127.0.0.1", server.port);
        // A failed call must leave the caller's value alone, and this marker shows whether it did.
        Json::Value result("untouched");
        EXPECT_EQ(client.execute("m", Json::Value(), result), c.ok);
        EXPECT_EQ(client.isFault(), c.fault);
        if (c.ok) {
            Json::FastWriter w;
            std::string text = w.write(result);
            // FastWriter ends its text with a newline, which the expected strings do not have.
            text.pop_back();
            EXPECT_EQ(text, c.result);
        } else {
            EXPECT_EQ(result.asString(), "untouched");
        }
        // Rows that fail without an expected text, such as "not JSON", leave the error list
        // unchecked.
        if (c.error != nullptr) {
            EXPECT_EQ(errors.errors, std::vector<std::string>{c.error});
        } else if (c.ok) {
            EXPECT_TRUE(errors.errors.empty());
        }
    }
}

TEST(JsonRpcClient, IdleConnectionClosedByServerCostsOneSilentReconnect)
{
    ScriptedHttpServer server([](ScriptedHttpServer& s, int fd, int) {
        if (!s.readRequest(fd).empty())
            s.write(fd, Answer("{\"result\": 1}"));
        // Every connection ends after one answer.
    });
    RecordingErrors errors;
    JsonRpcClient client("127.0.0.1", server.port);
    Json::Value result;
    ASSERT_TRUE(client.execute("a", Json::Value(), result));
    // Without this wait the second call could start before the server has closed. The client may
    // notice the end while reading the first answer or only in the second call; both ways lead to
    // one new connection and no error.
    ASSERT_TRUE(WaitUntil([&] { return server.closed.load() == 1; }));  // the idle connection ends
    ASSERT_TRUE(client.execute("b", Json::Value(), result));
    EXPECT_EQ(result.asInt(), 1);
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_EQ(server.connections.load(), 2);
}

TEST(JsonRpcClient, SecondFailureInOneCallIsReported)
{
    // Every connection is closed without an answer: the retry fails too.
    ScriptedHttpServer server([](ScriptedHttpServer& s, int fd, int) { s.readRequest(fd); });
    RecordingErrors errors;
    JsonRpcClient client("127.0.0.1", server.port);
    Json::Value result;
    EXPECT_FALSE(client.execute("a", Json::Value(), result));
    // One error for two failed attempts: the first attempt stays silent.
    ASSERT_EQ(errors.errors.size(), 1u);
    // Only the start is compared, because the reason in brackets can differ with how the
    // connection ended.
    EXPECT_EQ(errors.errors[0].rfind("Error in JsonRpcClient::readHeader: error while reading header (", 0), 0u)
        << errors.errors[0];
    EXPECT_EQ(server.connections.load(), 2);
}

TEST(JsonRpcClient, SilentServerEndsTheCallAfterTheTimeout)
{
    ScriptedHttpServer server([](ScriptedHttpServer& s, int fd, int) {
        s.readRequest(fd);
        // Holds the connection open without answering, so that neither an end of stream nor an
        // error can end the call before its time-out.
        s.waitForClose(fd);
    });
    RecordingErrors errors;
    JsonRpcClient client("127.0.0.1", server.port);
    client.setTimeout(0.3);
    Json::Value result;
    const int64_t start = OV_GetMilliseconds();
    EXPECT_FALSE(client.execute("a", Json::Value(), result));
    EXPECT_LT(OV_GetMilliseconds() - start, 30000);  // ended by its time-out, not by the server
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0], "Error in JsonRpcClient::execute: no answer to method a within 0.3 s.");
    // A time-out closes the connection at once, so a late answer cannot be taken for the reply to
    // a later call.
    EXPECT_EQ(client.getState(), JsonRpcClient::NO_CONNECTION);
}

// A head that ends exactly at the end of what came (nothing after the blank line) is read as a
// head: the call ends on its Content-length at once instead of waiting for the time limit.
TEST(JsonRpcClient, HeadEndingAtTheEndOfTheDataIsSeen)
{
    const struct {
        const char* name;
        std::string head;
        const char* error;
    } cases[] = {
        {"Content-length 0, CRLF", "HTTP/1.1 200 OK\r\nContent-length: 0\r\n\r\n",
         "Error in JsonRpcClient::readHeader: Invalid Content-length specified (0)."},
        {"Content-length 0, LF", "HTTP/1.1 200 OK\nContent-length: 0\n\n",
         "Error in JsonRpcClient::readHeader: Invalid Content-length specified (0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the server because the script refers to it until the server's thread is
        // joined.
        std::atomic<bool> headSent{false};
        const std::string head = c.head;
        ScriptedHttpServer server([&headSent, head](ScriptedHttpServer& s, int fd, int) {
            if (s.readRequest(fd).empty())
                return;
            // Set before the write, so it is already true when the client can have seen the head.
            headSent = true;
            s.write(fd, head);
            s.waitForClose(fd);
        });
        RecordingErrors errors;
        JsonRpcClient client("127.0.0.1", server.port);
        client.setTimeout(60.0);  // far beyond the wait of any answer here
        Json::Value result;
        EXPECT_FALSE(client.execute("m", Json::Value(), result));
        EXPECT_TRUE(headSent);
        // The list must hold the length error alone; had the client kept waiting, it would hold
        // the time-out message instead.
        EXPECT_EQ(errors.errors, std::vector<std::string>{c.error});
        // The failed call leaves the socket open, and closing it lets waitForClose() in the script
        // return.
        client.close();
    }
}

TEST(JsonRpcClient, RefusedConnectionFails)
{
    int port = 0;
    {
        // Exists only to obtain a port number; once it is destroyed, nothing of this test listens
        // there.
        ScriptedHttpServer gone([](ScriptedHttpServer&, int, int) {});
        port = gone.port;
    }
    RecordingErrors errors;
    JsonRpcClient client("127.0.0.1", port);
    Json::Value result;
    EXPECT_FALSE(client.execute("a", Json::Value(), result));
    ASSERT_EQ(errors.errors.size(), 1u);
    // 111 is ECONNREFUSED on Linux.
    EXPECT_NE(errors.errors[0].find("(error 111)"), std::string::npos) << errors.errors[0];
}

TEST(JsonRpcClient, DestroyingTheClientClosesItsConnection)
{
    std::atomic<bool> closed{false};
    ScriptedHttpServer server([&closed](ScriptedHttpServer& s, int fd, int) {
        if (!s.readRequest(fd).empty())
            s.write(fd, Answer("{\"result\": 1}"));
        // waitForClose() returns false when the server is being stopped, so true means that the
        // client's end really went away.
        closed = s.waitForClose(fd);
    });
    {
        JsonRpcClient client("127.0.0.1", server.port);
        Json::Value result;
        ASSERT_TRUE(client.execute("a", Json::Value(), result));
    }
    // The server thread notices the close a little later than the client's destructor returns,
    // hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return closed.load(); }));
}

// A log sink that starts a second call on the same client while the first one runs.
class ReenteringLog : public JsonRpc::JsonRpcLogHandler {
public:
    // Acts on the message writeRequest() logs after writing, a point where the outer call is
    // certainly still in progress.
    void log(int, const char* text) override
    {
        if (client == nullptr || std::string(text).find("writeRequest: wrote") == std::string::npos)
            return;
        JsonRpcClient* c = client;
        // Cleared before the inner call, which logs through this same sink and must not start
        // another one.
        client = nullptr;  // once
        Json::Value r;
        // Stays -1 if the message never came, so the test can tell a refused inner call (0) from
        // one that was not made.
        innerResult = c->execute("inner", Json::Value(), r) ? 1 : 0;
    }
    JsonRpcClient* client = nullptr;
    int innerResult = -1;
};

TEST(JsonRpcClient, SecondExecuteFromASinkDuringACallFailsAtOnce)
{
    ScriptedHttpServer server([](ScriptedHttpServer& s, int fd, int) {
        while (!s.readRequest(fd).empty())
            s.write(fd, Answer("{\"result\": 2}"));
    });
    ReenteringLog sink;
    JsonRpc::JsonRpcLogHandler::setLogHandler(&sink);
    // The message the sink waits for is logged at level 3, so a lower setting would keep it away.
    JsonRpc::JsonRpcLogHandler::setVerbosity(3);
    JsonRpcClient client("127.0.0.1", server.port);
    sink.client = &client;
    Json::Value result;
    const bool ok = client.execute("outer", Json::Value(), result);
    JsonRpc::JsonRpcLogHandler::setVerbosity(0);
    // The sink is a local object and has to be taken out before it goes out of scope.
    JsonRpc::JsonRpcLogHandler::setLogHandler(nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(result.asInt(), 2);
    EXPECT_EQ(sink.innerResult, 0);
    // A single request shows that the inner call was turned away before anything was sent, and the
    // outer call still got its own answer.
    EXPECT_EQ(server.takeRequests().size(), 1u);
}

}  // namespace

/*
 * Exercises RemoteConfigClient end to end against documents on disk and a small HTTP server run
 * inside the test program. A fetch brings a document in on the client's worker, an activation
 * makes it readable and saves it in the data folder, and both completions come back through a
 * main-thread queue that the tests drain by hand. So a test can hold a completion back, deliver
 * it, or destroy the client first. The fsync and rename wrappers share one event list guarded by a
 * mutex, and recording must be switched on around the save under test.
 */
#include "services/remote_config_client.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_write.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "support/blocked_writes.h"
#include "support/temp_dir.h"
#include "support/wait_on_state.h"

// fsync and rename stand in for the C library's in this test program and record, while asked to,
// what they were called on; they then do what the C library does.
namespace {

// Guards the flag and the list below: the test switches recording from its own thread, while a
// save may call the wrappers from another.
std::mutex syncMutex;
// Off except inside the durability test, so syncs made by other tests or by its own set-up leave
// no events.
bool syncRecording = false;
std::vector<std::string> syncEvents;

void recordSync(const std::string& event) {
  std::lock_guard lock(syncMutex);
  if (syncRecording) syncEvents.push_back(event);
}

// Linux shows each open descriptor as a link under /proc/self/fd. The link holds the resolved
// path, so a caller comparing it must resolve symbolic links on its side too. readlink adds no
// terminating zero, which is why the string is built from the returned length.
std::string pathOfFd(int fd) {
  char buf[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}

// RTLD_NEXT finds the next definition after this program's own, which is the C library's. Calling
// the function by its plain name would come straight back into the wrapper and recurse without
// end. The cast checks nothing, so Fn must match the real signature exactly.
template <class Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The unmangled name makes the program's calls bind here. The event is recorded before the real
// call, so a sync that fails is listed too.
extern "C" int fsync(int fd) {
  static const auto next = real<int (*)(int)>("fsync");
  recordSync("fsync " + pathOfFd(fd));
  return next(fd);
}

// Both paths are recorded as the caller passed them, unresolved, unlike the descriptor paths that
// fsync records.
extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto next = real<int (*)(const char*, const char*)>("rename");
  recordSync(std::string("rename ") + from + " " + to);
  return next(from, to);
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using eng::RemoteConfigClient;
using eng::TaskResult;
using eng::TaskStatus;

// Runs the main-thread queue the way the engine does, once per "frame", until `done` or the
// stuck deadline.
bool drainUntil(eng::MainThreadQueue& queue, const std::function<bool()>& done) {
  // A false result means the deadline passed first; run() turns that into a readable failure.
  return test::framesUntil(done, [&] { queue.drain(); });
}

// Waits, without running it, until the worker has posted to the main-thread queue.
bool untilPosted(const eng::MainThreadQueue& queue) {
  // The step between checks is empty, so the queue is only watched. That opens the moment between
  // posting and delivery, which a drain would close.
  return test::framesUntil([&] { return !queue.empty(); }, [] {});
}

// Binary mode and the view's own length keep zero bytes and line ends exactly as given, which the
// damaged and binary cases rely on. The stream closes on return, so a client started afterwards
// finds the whole text.
void writeFile(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened reads as empty text rather than as an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Searching backwards from position 0 can match only at the very start, so a line that merely
// mentions the prefix further in is not counted.
int remoteErrors(const eng::LogCapture& log) {
  int n = 0;
  for (auto& e : log.entries())
    n += e.level == eng::LogLevel::Error && e.text.rfind("REMOTE: ", 0) == 0;
  return n;
}

// Fresh data directory and queue per test; the queue outlives every client, as in the engine.
class RemoteConfigTest : public ::testing::Test {
 protected:
  // Only the data folder is made here. Source documents are written beside it, in the parent, so
  // they never mix with the files the client saves.
  void SetUp() override {
    eng::setLogEcho(false);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { eng::setLogEcho(true); }

  fs::path dataDir() const { return dir_ / "data"; }

  // Completion comes back only through drain(), on this thread.
  TaskResult run(std::function<void(eng::RemoteConfig::Done)> start) {
    // Stays empty until the callback runs, which tells "not answered yet" apart from any status
    // the client could report.
    std::optional<TaskResult> got;
    std::thread::id thread;
    start([&](const TaskResult& r) {
      got = r;
      thread = std::this_thread::get_id();
    });
    // Running stands for "never completed": no test expects it, so a lost completion fails the
    // caller's status check with this message instead of hanging.
    if (!drainUntil(queue_, [&] { return got.has_value(); })) {
      return {TaskStatus::Running, "no completion before the deadline"};
    }
    EXPECT_EQ(thread, std::this_thread::get_id());
    return *got;
  }
  // The default age of 0 asks the source on every call; only the cache test passes anything else.
  TaskResult fetch(RemoteConfigClient& c, double maxAge = 0) {
    return run([&](auto done) { c.fetchAsync(maxAge, std::move(done)); });
  }
  TaskResult activate(RemoteConfigClient& c) {
    return run([&](auto done) { c.activateAsync(std::move(done)); });
  }

  test::TempDir dir_{"curbline-remote"};
  eng::MainThreadQueue queue_;
};

// What the loopback server sends for one request.
struct Reply {
  int status = 200;
  std::string body;
  // Sent whatever the status is, so a handler that wants a redirect must set a 3xx status as well.
  std::string location;  // sent as a redirect when set
  bool chunked = false;  // body sent in 4 KiB chunks without a length
};

// A loopback HTTP/1.1 server on an ephemeral port, one connection per request. /doc answers what
// the test set; /hop/N redirects N times before answering; /slow holds its answer until teardown.
// Debian ships cpp-httplib as a compiled library with TLS flags, so the tests carry this one
// instead.
class LoopbackServer {
 public:
  // The zeroed address leaves the port at 0, which lets the kernel pick a free one; getsockname
  // then reads it back. The acceptor starts last, so port_ is settled before another thread can
  // use it. If any step fails the test is marked failed and no thread starts, which the destructor
  // allows for.
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  // The order matters. The flag is set under the mutex so that a /slow handler cannot miss it
  // between its check and its wait. The acceptor is joined next, because until it ends it may
  // still add to connections_. The listener closes last, since the acceptor polls it.
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : connections_) t.join();
    if (listener_ >= 0) ::close(listener_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // May be called while the server runs: the swap happens under the lock, and the next /doc
  // request gets the new handler.
  void answer(std::function<Reply()> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  void answer(int status, std::string body) {
    // Status and body are copied into the handler, so the same answer can be given any number of
    // times.
    answer([status, body] { return Reply{status, body, "", false}; });
  }
  bool slowEntered() {
    std::lock_guard lock(mutex_);
    return slowEntered_;
  }
  int requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void acceptLoop() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
      }
      pollfd p{listener_, POLLIN, 0};
      // The 20 ms limit is what lets the loop notice stop_ when no client connects; a wait without
      // limit would block the destructor's join.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      // Each connection has its own thread, so a request held in /slow does not keep later ones
      // from being answered.
      if (fd >= 0) connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads up to the blank line that ends the request head, and gives up after 2 s of silence or 64
  // KiB. A request body is not read, as no route needs one.
  void serve(int fd) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
    // For "GET /doc HTTP/1.1" from is 4 and the next space is at 8, giving the four characters
    // "/doc". If the client sent nothing, find returns npos, from wraps to 0 and the path is
    // empty, which route() answers with 404. A query string stays part of the path.
    const auto from = head.find(' ') + 1;
    const std::string path = head.substr(from, head.find(' ', from) - from);
    const Reply reply = route(path);
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
    if (!reply.location.empty()) out += "Location: " + reply.location + "\r\n";
    if (reply.chunked) {
      out += "Transfer-Encoding: chunked\r\n\r\n";
      // A body of 70,000 bytes goes out as 17 chunks of 4096 and one of 368, each led by its size
      // in hex ("1000", then "170"). The zero-sized chunk after the loop marks the end.
      for (std::size_t at = 0; at < reply.body.size(); at += 4096) {
        const std::string piece = reply.body.substr(at, 4096);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
      }
      out += "0\r\n\r\n";
    } else {
      out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    }
    // The client may hang up early (size cap, timeout); MSG_NOSIGNAL keeps that from killing us.
    for (std::size_t sent = 0; sent < out.size();) {
      // send may take only part of the buffer, so the loop goes on from what was accepted.
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  Reply route(const std::string& path) {
    if (path.rfind("/hop/", 0) == 0) {
      // The number follows the five characters of "/hop/". A request for /hop/3 is sent on to
      // /hop/2, /hop/1 and /hop/0, so it costs exactly three redirects before the document
      // arrives.
      const int left = std::stoi(path.substr(5));
      if (left == 0) return {200, R"({"banner":"after hops"})", "", false};
      return {302, "", url("/hop/" + std::to_string(left - 1)), false};
    }
    // The hops above touch no shared state and return before this point, without the lock and
    // without being counted.
    std::unique_lock lock(mutex_);
    ++requests_;
    if (path == "/slow") {
      slowEntered_ = true;
      // Waiting releases the mutex, so other connections and slowEntered() carry on meanwhile. The
      // predicate covers both a spurious wake-up and a stop_ set before the wait began.
      wake_.wait(lock, [this] { return stop_; });
      return {200, R"({"banner":"late"})", "", false};
    }
    // The handler runs with mutex_ held, so it must not call answer(), requests() or
    // slowEntered(), which would deadlock; url() takes no lock. Only the exact path matches, so
    // "/doc" with a query falls through to the 404.
    if (path == "/doc") return handler_();
    return {404, "", "", false};
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool slowEntered_ = false;
  int requests_ = 0;  // every request routed, redirect hops included
  // Until a test sets an answer, /doc fails with 500, so a forgotten set-up shows as a faulted
  // fetch.
  std::function<Reply()> handler_ = [] { return Reply{500, "", "", false}; };
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // only the acceptor thread adds; joined after it ends
};

TEST_F(RemoteConfigTest, FetchedValuesBecomeActiveOnlyOnActivateAndSurviveARestart) {
  LoopbackServer server;
  server.answer(200, R"({"banner":"unit-7","banner_ad_gameplay":"Yes","medium_banner":""})");
  {
    // The inner scope ends this client before the second one starts, so the values read after it
    // can have come only from the saved file.
    RemoteConfigClient client(server.url("/doc"), dataDir(), queue_);
    EXPECT_FALSE(client.hasValue("banner"));

    auto fetched = fetch(client);
    EXPECT_EQ(fetched.status, TaskStatus::Completed) << fetched.error;
    EXPECT_FALSE(client.hasValue("banner")) << "fetched values must wait for activation";
    EXPECT_FALSE(client.getBoolean("banner_ad_gameplay"));

    auto activated = activate(client);
    EXPECT_EQ(activated.status, TaskStatus::Completed) << activated.error;
    EXPECT_EQ(client.getText("banner"), "unit-7");
    EXPECT_TRUE(client.getBoolean("banner_ad_gameplay"));
    // An empty text still counts as a value: "medium_banner" exists and reads "", while
    // "interestial" was never sent and reads "" without existing.
    EXPECT_TRUE(client.hasValue("medium_banner"));
    EXPECT_EQ(client.getText("medium_banner"), "");
    EXPECT_FALSE(client.hasValue("interestial"));
    EXPECT_EQ(client.getText("interestial"), "");
  }
  EXPECT_TRUE(fs::exists(dataDir() / "remote-config-active.json"));
  EXPECT_FALSE(fs::exists(dataDir() / "remote-config-active.json.tmp"));

  // Next start, offline: the values activated last time are active before any fetch.
  RemoteConfigClient restarted(server.url("/nothing-here"), dataDir(), queue_);
  EXPECT_EQ(restarted.getText("banner"), "unit-7");
  EXPECT_TRUE(restarted.getBoolean("banner_ad_gameplay"));
  // The server answers this path with 404, which stands in for being offline. The activation after
  // it still completes, having nothing new to apply.
  EXPECT_EQ(fetch(restarted).status, TaskStatus::Faulted);
  EXPECT_EQ(activate(restarted).status, TaskStatus::Completed);
  EXPECT_EQ(restarted.getText("banner"), "unit-7") << "a failed fetch must not clear active values";
}

// A power loss right after activation keeps the values it saved: the file's data reaches the disk
// before it is renamed into place, and the rename before the save is done.
TEST_F(RemoteConfigTest, TheActiveValuesAreSavedDurably) {
  writeFile(dir_ / "doc.json", R"({"banner": "unit-9"})");
  RemoteConfigClient client((dir_ / "doc.json").string(), dataDir(), queue_);
  // Fetched before recording starts, so the events that follow belong to the activation's save
  // alone.
  ASSERT_EQ(fetch(client).status, TaskStatus::Completed);
  {
    std::lock_guard lock(syncMutex);
    syncRecording = true;
  }
  ASSERT_EQ(activate(client).status, TaskStatus::Completed);
  std::vector<std::string> events;
  {
    std::lock_guard lock(syncMutex);
    syncRecording = false;
    events.swap(syncEvents);
  }
  // The expected fsync paths are resolved because the recorded ones come from /proc; the rename
  // paths stay as the client was given them. Without this split the test would fail wherever the
  // temporary folder lies behind a symbolic link.
  const std::string file = fs::canonical(dataDir()).string() + "/remote-config-active.json";
  // The three steps in their required order. Renaming before the data is synced could leave the
  // final name on an incomplete file after a power loss, and without the folder's own sync the
  // rename itself could be lost. The whole list is compared, so an extra or repeated sync fails as
  // well.
  const std::vector<std::string> durable = {"fsync " + file + ".tmp",
                                            "rename " + dataDir().string() +
                                                "/remote-config-active.json.tmp " +
                                                dataDir().string() + "/remote-config-active.json",
                                            "fsync " + fs::canonical(dataDir()).string()};
  EXPECT_EQ(events, durable);
  EXPECT_NE(readFile(dataDir() / "remote-config-active.json").find("unit-9"), std::string::npos);
  EXPECT_FALSE(fs::exists(dataDir() / "remote-config-active.json.tmp"));
}

TEST_F(RemoteConfigTest, CompletionWaitsForTheMainThreadQueue) {
  writeFile(dir_ / "doc.json", R"({"a":"1"})");
  RemoteConfigClient client((dir_ / "doc.json").string(), dataDir(), queue_);
  bool called = false;
  client.fetchAsync(0, [&](const TaskResult&) { called = true; });
  // Once something is posted the worker has finished its part, so a callback still not called
  // proves that delivery waits for drain().
  ASSERT_TRUE(untilPosted(queue_));
  EXPECT_FALSE(called) << "the worker must not call back itself";
  queue_.drain();
  EXPECT_TRUE(called);
}

// The ads object and the scene's controller both fetch at scene start; each hears the answer.
TEST_F(RemoteConfigTest, OutstandingRequestsEachCompleteInOrder) {
  writeFile(dir_ / "doc.json", R"({"a":"1"})");
  RemoteConfigClient client((dir_ / "doc.json").string(), dataDir(), queue_);
  std::vector<std::string> order;
  // The error is empty on success, so the expected entries end in a space; a failed request would
  // show its reason in the order list.
  client.fetchAsync(0, [&](const TaskResult& r) { order.push_back("fetch1 " + r.error); });
  client.fetchAsync(0, [&](const TaskResult& r) { order.push_back("fetch2 " + r.error); });
  client.activateAsync([&](const TaskResult& r) {
    order.push_back("activate " + r.error);
    EXPECT_EQ(client.getText("a"), "1") << "activation is visible to its own completion";
  });
  // Adds no entry to the list, so the wait below is for three completions, not four.
  client.activateAsync();  // no completion wanted
  ASSERT_TRUE(drainUntil(queue_, [&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"fetch1 ", "fetch2 ", "activate "}));
}

// Callers that fetch while a request is under way share it: a server that never answers costs
// them one timeout together, and one line. Once they have heard, the next fetch asks again.
TEST_F(RemoteConfigTest, FetchesInFlightShareOneRequestAndOneTimeout) {
  LoopbackServer server;
  eng::LogCapture log;
  RemoteConfigClient::Limits limits;
  limits.timeout = 300ms;
  RemoteConfigClient client(server.url("/slow"), dataDir(), queue_, limits);
  std::vector<TaskResult> results;
  auto fetch = [&] { client.fetchAsync(0, [&](const TaskResult& r) { results.push_back(r); }); };
  fetch();
  fetch();
  // The third fetch must come while the request is truly under way, so the test first waits until
  // the server has it.
  ASSERT_TRUE(drainUntil(queue_, [&] { return server.slowEntered(); }));
  fetch();  // joins the request under way
  ASSERT_TRUE(drainUntil(queue_, [&] { return !results.empty(); }));
  // The wait above stops at the first result, so finding three here means that a single drain
  // delivered them all.
  EXPECT_EQ(results.size(), 3u) << "one timeout answers every caller";
  for (const TaskResult& r : results) {
    EXPECT_EQ(r.status, TaskStatus::Faulted);
    EXPECT_NE(r.error.find("no answer within 300 ms"), std::string::npos) << r.error;
  }
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(remoteErrors(log), 1);

  fetch();
  // The server still holds the first request, so a second one reaching it shows that the new fetch
  // did not join the finished one.
  EXPECT_TRUE(drainUntil(queue_, [&] { return results.size() == 4 && server.requests() == 2; }));
}

TEST_F(RemoteConfigTest, ARefusedFetchNamesItsSourceWithoutItsCredentials) {
  LoopbackServer server;
  server.answer(404, "");
  eng::LogCapture log;
  std::string url = server.url("/doc?token=T0K3N");
  // Puts a user and password in front of the host, so the address carries a secret in two places:
  // there and in the query.
  url.insert(url.find("127.0.0.1"), "app:s3cret@");
  RemoteConfigClient client(url, dataDir(), queue_);
  const TaskResult r = fetch(client);
  EXPECT_EQ(r.status, TaskStatus::Faulted);
  EXPECT_NE(r.error.find("HTTP status 404"), std::string::npos) << r.error;
  // Exactly one error line must exist, otherwise the search below could pass with no failure line
  // to look at.
  ASSERT_EQ(remoteErrors(log), 1);
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("T0K3N"), std::string::npos) << line;
  }
}

// One way for a fetch to fail. setUp changes the server only after good values are active, and
// reason must appear both in the result's error and in the log.
struct HttpFailure {
  const char* name;
  std::function<void(LoopbackServer&)> setUp;
  const char* reason;
};

TEST_F(RemoteConfigTest, HttpFailuresFaultAndLeaveActiveValuesAlone) {
  const HttpFailure cases[] = {
      {"not found", [](auto& s) { s.answer(404, R"({"banner":"bad"})"); }, "HTTP status 404"},
      {"server error", [](auto& s) { s.answer(503, ""); }, "HTTP status 503"},
      {"malformed json", [](auto& s) { s.answer(200, R"({"banner":"bad")"); }, "not valid JSON"},
      {"non-text value", [](auto& s) { s.answer(200, R"({"banner":"bad","mRec_pause":true})"); },
       "\"mRec_pause\" is not a text"},
      {"binary bytes", [](auto& s) { s.answer(200, std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11)); },
       "not valid JSON"},
      {"invalid utf-8 text", [](auto& s) { s.answer(200, "{\"banner\":\"b\xc0\xaf\"}"); },
       "not valid JSON"},
      {"deep nesting", [](auto& s) { s.answer(200, std::string(60'000, '[')); },
       "nested deeper than 16"},
      {"oversized, with length",
       [](auto& s) { s.answer(200, "{\"banner\":\"" + std::string(70'000, 'x') + "\"}"); },
       "body larger than 65536 bytes"},
      {"oversized, chunked",
       [](auto& s) { s.answer([] {
                       // Chunked, so no length is announced and the limit has to be noticed while
                       // the body arrives, unlike the case above it.
                       return Reply{200, std::string(70'000, ' '), "", true};
                     }); },
       "body larger than 65536 bytes"},
      {"timeout",
       [](auto& s) { s.answer([url = s.url("/slow")] {
                       // The client keeps asking /doc, so the slow path is reached by a redirect;
                       // the time limit therefore covers the hop as well as the final answer.
                       return Reply{302, "", url, false};
                     }); },
       "no answer within 300 ms"},
      {"four redirects",
       [](auto& s) { s.answer([url = s.url("/hop/3")] {
                       // The redirect from /doc to /hop/3 is the first and the hops add three
                       // more, which makes four, one over the limit.
                       return Reply{302, "", url, false};
                     }); },
       "more than 3 redirects"},
      {"redirect to a file",
       [](auto& s) { s.answer([] {
                       // A redirect may not lead from HTTP to a local file, even though a file is
                       // accepted as the configured source.
                       return Reply{302, "", "file:///etc/hostname", false};
                     }); },
       "Protocol"},
  };
  RemoteConfigClient::Limits limits;
  // Keeps the timeout case short, and must agree with the "300 ms" in that case's expected text.
  limits.timeout = 300ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    server.answer(200, R"({"banner":"good","mRec_pause":"on"})");
    RemoteConfigClient client(server.url("/doc"), dataDir(), queue_, limits);
    ASSERT_EQ(fetch(client).status, TaskStatus::Completed);
    ASSERT_EQ(activate(client).status, TaskStatus::Completed);

    c.setUp(server);
    // Starts after the good fetch and activation, so the count of one covers the failing fetch
    // only.
    eng::LogCapture log;
    auto result = fetch(client);
    EXPECT_EQ(result.status, TaskStatus::Faulted);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    // The reason must stay on one line, because it also goes into a single log line.
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
    EXPECT_EQ(remoteErrors(log), 1);
    EXPECT_TRUE(log.contains(c.reason)) << testing::PrintToString(log.lines());

    // Activating after a failed fetch succeeds but changes nothing: the values from the good
    // document are still read.
    EXPECT_EQ(activate(client).status, TaskStatus::Completed);
    EXPECT_EQ(client.getText("banner"), "good");
    EXPECT_TRUE(client.getBoolean("mRec_pause"));
  }
}

// Exactly at the limit: /hop/3 redirects three times and is accepted, where the table above shows
// a fourth refused.
TEST_F(RemoteConfigTest, ThreeRedirectsAreFollowed) {
  LoopbackServer server;
  RemoteConfigClient client(server.url("/hop/3"), dataDir(), queue_);
  auto result = fetch(client);
  ASSERT_EQ(result.status, TaskStatus::Completed) << result.error;
  activate(client);
  EXPECT_EQ(client.getText("banner"), "after hops");
}

struct FileCase {
  const char* name;
  std::string content;  // written to doc.json unless the source points elsewhere
  std::string source;   // "{doc}" stands for the absolute path of doc.json
  std::size_t maxBytes;
  const char* reason;  // empty: the fetch succeeds and "banner" reads "file"
};

TEST_F(RemoteConfigTest, FileSources) {
  const std::string good = R"({"banner":"file"})";
  // The two bracket cases hold the same 1 MiB text. Under the 65536 limit it is refused for its
  // size; with 2 MiB allowed it passes that check and has to be stopped by the nesting limit
  // instead.
  const FileCase cases[] = {
      {"plain path", good, "{doc}", 65536, ""},
      {"file url", good, "file://{doc}", 65536, ""},
      {"file url with host", good, "file://localhost{doc}", 65536, ""},
      {"missing file", good, "{doc}.missing", 65536, "no such file"},
      {"directory", good, dir_.path().string(), 65536, "not a regular file"},
      {"relative file url", good, "file://doc.json", 65536, "absolute path"},
      {"other scheme", good, "ftp://127.0.0.1/doc.json", 65536, "unsupported scheme"},
      {"empty source", good, "", 65536, "no source"},
      {"megabyte of brackets, capped", std::string(1 << 20, '['), "{doc}", 65536,
       "file larger than 65536 bytes"},
      {"megabyte of brackets, uncapped", std::string(1 << 20, '['), "{doc}", 2 << 20,
       "nested deeper than 16"},
      {"binary file",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "{doc}", 65536, "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir_ / "doc.json", c.content);
    std::string source = c.source;
    if (auto at = source.find("{doc}"); at != std::string::npos) {
      source.replace(at, 5, (dir_ / "doc.json").string());
    }
    RemoteConfigClient::Limits limits;
    limits.maxBytes = c.maxBytes;
    // Cases share the data folder. Values saved by an earlier successful case would be active as
    // soon as the next client starts, and the check that "banner" is absent would fail.
    fs::remove(dataDir() / "remote-config-active.json");
    RemoteConfigClient client(source, dataDir(), queue_, limits);
    eng::LogCapture log;
    auto result = fetch(client);
    // Run even after a failed fetch, to show that activation then brings no value into use.
    activate(client);
    if (*c.reason == '\0') {
      EXPECT_EQ(result.status, TaskStatus::Completed) << result.error;
      EXPECT_EQ(client.getText("banner"), "file");
      EXPECT_EQ(remoteErrors(log), 0);
    } else {
      EXPECT_EQ(result.status, TaskStatus::Faulted);
      EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
      EXPECT_EQ(remoteErrors(log), 1);
      EXPECT_FALSE(client.hasValue("banner"));
    }
  }
}

TEST_F(RemoteConfigTest, PositiveCacheAgeReusesTheLastFetchedDocument) {
  const fs::path doc = dir_ / "doc.json";
  RemoteConfigClient client(doc.string(), dataDir(), queue_);
  // Reads through an activation each time, so the returned text shows which document the fetch
  // settled on.
  auto fetchAndRead = [&](double maxAge) {
    EXPECT_EQ(fetch(client, maxAge).status, TaskStatus::Completed);
    EXPECT_EQ(activate(client).status, TaskStatus::Completed);
    return client.getText("v");
  };
  writeFile(doc, R"({"v":"1"})");
  EXPECT_EQ(fetchAndRead(3600), "1") << "nothing cached yet, so the source is asked";
  writeFile(doc, R"({"v":"2"})");
  // The file already says "2"; reading "1" proves that the source was not asked again.
  EXPECT_EQ(fetchAndRead(3600), "1");
  EXPECT_EQ(fetchAndRead(0), "2");
  writeFile(doc, R"({"v":"3"})");
  EXPECT_EQ(fetchAndRead(1e-9), "3") << "an older document than the age allows is fetched again";
  writeFile(doc, "broken");
  EXPECT_EQ(fetch(client, 0).status, TaskStatus::Faulted);
  // The file is still broken, so a completed fetch here can only have come from the cached
  // document.
  EXPECT_EQ(fetchAndRead(3600), "3") << "a failed fetch leaves the cached document in place";
}

TEST_F(RemoteConfigTest, DamagedSavedValuesAreMovedAsideAndNothingIsActive) {
  const std::pair<const char*, std::string> cases[] = {
      {"garbage", "\x01\x02garbage"},   {"empty", ""},
      {"cut short", R"({"banner":"x)"}, {"non-text value", R"({"banner":"x","mRec_pause":1})"},
      {"array", R"(["banner"])"},
  };
  const fs::path saved = dataDir() / "remote-config-active.json";
  const fs::path aside = dataDir() / "remote-config-active.json.damaged";
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    // Clears the previous case's copy, so the file compared below must have been moved there by
    // this case's client.
    fs::remove(aside);
    writeFile(saved, content);
    eng::LogCapture log;
    {
      RemoteConfigClient client((dir_ / "missing.json").string(), dataDir(), queue_);
      // The damage is found while the client is constructed: no fetch or activation has been asked
      // for when these checks run.
      EXPECT_FALSE(client.hasValue("banner"));
      EXPECT_FALSE(client.getBoolean("mRec_pause"));
      EXPECT_EQ(remoteErrors(log), 1);
      EXPECT_TRUE(log.contains("damaged"));
      EXPECT_FALSE(fs::exists(saved));
      // The moved file keeps its exact bytes, so the damaged content can still be examined.
      EXPECT_EQ(readFile(aside), content);
    }
    // The next activation writes a fresh file that the next start reads.
    writeFile(dir_ / "doc.json", R"({"banner":"fresh"})");
    {
      RemoteConfigClient client((dir_ / "doc.json").string(), dataDir(), queue_);
      fetch(client);
      activate(client);
    }
    RemoteConfigClient client((dir_ / "missing.json").string(), dataDir(), queue_);
    EXPECT_EQ(client.getText("banner"), "fresh");
    // The capture spans the whole case, so the count staying at one shows that saving afresh and
    // starting again raised no further error.
    EXPECT_EQ(remoteErrors(log), 1);
  }
}

// A save refused by the data folder names the system's reason, not a generic stream failure.
TEST_F(RemoteConfigTest, ASaveTheFolderRefusesNamesTheRealCause) {
  writeFile(dir_ / "doc.json", R"({"banner": "unit-9"})");
  const struct {
    test::Blocked how;
    int cause;
  } cases[] = {{test::Blocked::FullDisk, EFBIG}, {test::Blocked::ReadOnlyFolder, EACCES}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.cause));
    // The callback returns the line to judge, which comes back as run.output; the checks are made
    // out here, after the blocked run has ended.
    test::BlockedRun run = test::runBlocked(c.how, dataDir(), [&](const auto&) {
      eng::LogCapture log;
      RemoteConfigClient client((dir_ / "doc.json").string(), dataDir(), queue_);
      fetch(client);
      activate(client);
      for (const std::string& line : log.lines())
        if (line.rfind("REMOTE: could not save", 0) == 0) return line;
      // Reached only if the save was not refused aloud. The text then fails the check below and
      // shows what the client held instead.
      return "no save error; banner \"" + client.getText("banner") + "\"";
    });
    // Where the blocked condition cannot be set up the test is skipped with the reason, rather
    // than passing without having tried a save.
    if (!run.ran) GTEST_SKIP() << run.skipReason;
    EXPECT_NE(run.output.find(std::string("(") + std::strerror(c.cause) + ")"), std::string::npos)
        << run.output;
    // A refused save must also clean up its temporary file.
    EXPECT_FALSE(fs::exists(dataDir() / "remote-config-active.json.tmp"));
  }
}

TEST_F(RemoteConfigTest, BooleanReadingOfActiveValues) {
  // One key and how it should read. With error set, the read gives false and logs one line; an
  // empty or undefined value is a quiet false.
  struct Row {
    const char* key;
    const char* text;  // nullptr: key left undefined
    bool value;
    bool error;
  };
  const Row rows[] = {
      {"upper", "TRUE", true, false},   {"mixed", "Yes", true, false},
      {"on", "on", true, false},        {"one", "1", true, false},
      {"t", "T", true, false},          {"y", "y", true, false},
      {"off", "off", false, false},     {"empty", "", false, false},
      {"zero", "0", false, false},      {"no", "NO", false, false},
      {"f", "f", false, false},         {"n", "N", false, false},
      {"false", "False", false, false}, {"undefined", nullptr, false, false},
      {"two", "2", false, true},        {"padded", " true", false, true},
      {"word", "enabled", false, true}, {"newline", "true\n", false, true},
  };
  std::string doc = "{";
  for (const auto& r : rows) {
    if (!r.text) continue;
    // The document is just "{" for the first key, size 1, so only later keys get a comma. A raw
    // line break is not allowed inside JSON text, so that one value is written as an escape and
    // becomes a real line break again when parsed.
    doc += (doc.size() > 1 ? ",\"" : "\"") + std::string(r.key) + "\":\"" +
           (std::string(r.text) == "true\n" ? "true\\n" : r.text) + "\"";
  }
  writeFile(dir_ / "doc.json", doc + "}");
  RemoteConfigClient client((dir_ / "doc.json").string(), dataDir(), queue_);
  ASSERT_EQ(fetch(client).status, TaskStatus::Completed);
  ASSERT_EQ(activate(client).status, TaskStatus::Completed);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    eng::LogCapture log;
    EXPECT_EQ(client.getBoolean(r.key), r.value);
    EXPECT_EQ(remoteErrors(log), r.error ? 1 : 0);
    if (r.error) {
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_NE(log.lines()[0].find(std::string("\"") + r.key + "\""), std::string::npos)
          << log.lines()[0];
      EXPECT_NE(log.lines()[0].find("is not a boolean; reading false"), std::string::npos);
      // The value with a line break must be logged in a form that keeps the message on one line.
      EXPECT_EQ(log.lines()[0].find('\n'), std::string::npos);
    }
  }
  eng::LogCapture log;
  // The loop has already read this key once, so a line here shows that the error is logged on a
  // repeated read as well.
  EXPECT_FALSE(client.getBoolean("two"));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{R"(REMOTE: "two" = "2" is not a boolean; reading false)"});
}

TEST_F(RemoteConfigTest, ClientDestroyedDuringASlowFetchCancelsAndCallsNothing) {
  LoopbackServer server;
  bool called = false;
  // Held by pointer so that the test chooses the moment of destruction. The server holds its
  // answer until its own teardown, which comes later, so only cancellation or the timeout can end
  // this fetch.
  auto client = std::make_unique<RemoteConfigClient>(server.url("/slow"), dataDir(), queue_);
  client->fetchAsync(0, [&](const TaskResult&) { called = true; });
  client->activateAsync([&](const TaskResult&) { called = true; });  // queued behind the fetch
  ASSERT_TRUE(drainUntil(queue_, [&] { return server.slowEntered(); }));

  eng::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  client.reset();
  // The 5 s transfer timeout would end the fetch otherwise; cancellation must not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_TRUE(log.contains("REMOTE: fetch canceled"));
  // Draining several times gives a completion posted late, during destruction, the chance to show
  // itself.
  for (int i = 0; i < 5; ++i) queue_.drain();
  EXPECT_FALSE(called);
  EXPECT_TRUE(queue_.empty());
}

TEST_F(RemoteConfigTest, CompletionLeftInTheQueueIsDroppedWithItsClient) {
  writeFile(dir_ / "doc.json", R"({"a":"1"})");
  bool called = false;
  {
    RemoteConfigClient client((dir_ / "doc.json").string(), dataDir(), queue_);
    client.fetchAsync(0, [&](const TaskResult&) { called = true; });
    // The completion must already be queued when the client goes; otherwise this would only repeat
    // the cancellation test above.
    ASSERT_TRUE(untilPosted(queue_));
  }
  queue_.drain();
  EXPECT_FALSE(called);
}

}  // namespace

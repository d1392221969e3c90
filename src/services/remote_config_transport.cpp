#include <curl/curl.h>

#include <cctype>
#include <fstream>
#include <mutex>

#include "platform/log_text.h"
#include "services/remote_config_internal.h"

namespace eng::remote_config {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

SourceBody failed(const std::string& source, const std::string& reason) {
  SourceBody out;
  out.error = loggedSource(source) + ": " + reason;
  return out;
}

// Decodes in one pass and does not scan its own output again: "%20" becomes a space, and "%2541"
// becomes "%41", not "A". A percent sign without two hex digits after it is kept as it stands.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

SourceBody readFile(const std::string& source, const std::filesystem::path& path,
                    std::size_t maxBytes) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return failed(source, "no such file");
  // Folders, pipes and devices stop here; a pipe could block the read and has no meaningful size.
  if (!std::filesystem::is_regular_file(path, ec)) return failed(source, "not a regular file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return failed(source, "cannot read: " + ec.message());
  if (size > maxBytes) {
    return failed(source, "file larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::ifstream in(path, std::ios::binary);
  SourceBody out;
  // With a limit of 65536 the buffer holds 65537 bytes, so a file that grew shows up as one byte
  // too many instead of being cut silently.
  out.body.resize(maxBytes + 1);  // one more, in case the file grew after the size check
  in.read(out.body.data(), static_cast<std::streamsize>(out.body.size()));
  // A file shorter than the buffer sets the eof and fail bits, which is the normal case, so only
  // the bad bit counts as an error.
  if (in.bad()) return failed(source, "cannot read");
  out.body.resize(static_cast<std::size_t>(in.gcount()));
  if (out.body.size() > maxBytes) {
    return failed(source, "file larger than " + std::to_string(maxBytes) + " bytes");
  }
  out.status = SourceBody::Status::Ok;
  return out;
}

// Lives on the stack of readHttp while curl holds a pointer to it. The oversized flag tells the
// size limit apart from other reasons for a write error.
struct Transfer {
  std::string body;
  std::size_t maxBytes;
  bool oversized = false;
};

// Returning less than was offered makes curl abort the transfer with CURLE_WRITE_ERROR.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Checked before appending, so the body never grows past the limit. With a limit of 65536, 65000
  // bytes held and 1000 offered make 66000, and the transfer ends; a body of exactly 65536 bytes
  // passes.
  if (transfer.body.size() + n > transfer.maxBytes) {
    transfer.oversized = true;
    return 0;
  }
  transfer.body.append(data, n);
  return n;
}

SourceBody readHttp(const std::string& url, const RemoteConfigLimits& limits,
                    const std::atomic<bool>& stop) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
  using Multi = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
  Easy easy(curl_easy_init(), &curl_easy_cleanup);
  Multi multi(curl_multi_init(), &curl_multi_cleanup);
  if (!easy || !multi) return failed(url, "cannot start an HTTP transfer");

  Transfer transfer{{}, limits.maxBytes};
  char errorText[CURL_ERROR_SIZE] = {};
  const long timeoutMs = static_cast<long>(limits.timeout.count());
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // signals would hit whichever thread they like
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "curbline-remote-config");

  // The multi interface lets the worker notice a shutdown within one poll interval even while
  // the server sends nothing.
  curl_multi_add_handle(multi.get(), e);
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      CURLMsg* msg = curl_multi_info_read(multi.get(), &left);
      code = msg && msg->msg == CURLMSG_DONE ? msg->data.result : CURLE_FAILED_INIT;
      break;
    }
    if (stop.load()) {
      curl_multi_remove_handle(multi.get(), e);
      SourceBody out;
      out.status = SourceBody::Status::Canceled;
      out.error = loggedSource(url) + ": canceled";
      return out;
    }
    curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
  }
  curl_multi_remove_handle(multi.get(), e);

  if (transfer.oversized) {
    return failed(url, "body larger than " + std::to_string(limits.maxBytes) + " bytes");
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return failed(url, "no answer within " + std::to_string(timeoutMs) + " ms");
  }
  if (code == CURLE_TOO_MANY_REDIRECTS) {
    return failed(url, "more than " + std::to_string(limits.maxRedirects) + " redirects");
  }
  if (code != CURLE_OK) {
    return failed(url, clipText(errorText[0] ? errorText : curl_easy_strerror(code), 200));
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return failed(url, "HTTP status " + std::to_string(status));
  SourceBody out;
  out.status = SourceBody::Status::Ok;
  out.body = std::move(transfer.body);
  return out;
}

}  // namespace

SourceBody readSource(const std::string& source, const RemoteConfigLimits& limits,
                      const std::atomic<bool>& stop) {
  if (startsWithNoCase(source, "http://") || startsWithNoCase(source, "https://")) {
    return readHttp(source, limits, stop);
  }
  if (startsWithNoCase(source, "file://")) {
    std::string_view rest = std::string_view(source).substr(7);
    if (startsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') {
      return failed(source, "a file URL needs an absolute path (file:///path)");
    }
    // Only URLs are decoded; a plain path is used literally, percent signs included.
    return readFile(source, percentDecoded(rest), limits.maxBytes);
  }
  if (source.find("://") != std::string::npos) {
    return failed(source, "unsupported scheme; use a file path, file://, http:// or https://");
  }
  if (source.empty()) return failed(source, "no source configured");
  return readFile(source, source, limits.maxBytes);
}

}  // namespace eng::remote_config

#include "lua/TinCanClass.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "lua/CurlLibrary.h"
#include "lua/ScormClass.h"
#include "os/Os.h"

namespace {
const std::string kSeparator = ":::";
const char* const kRedacted = "[redacted]";

void Tabs(std::string& out, int n) { out.append(static_cast<size_t>(n > 0 ? n : 0), '\t'); }

void PrintString(std::string& out, const char* s) {
  out += '"';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s ? s : ""); *p; ++p) {
    switch (*p) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (*p < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", *p);
          out += buf;
        } else {
          out += static_cast<char>(*p);
        }
    }
  }
  out += '"';
}

void PrintNumber(std::string& out, double x) {
  char buf[400];
  if (x >= INT_MIN && x <= INT_MAX && std::fabs(x - static_cast<double>(static_cast<int>(x))) <= DBL_EPSILON) {
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(x));
    out += buf;
  } else if (std::fabs(std::floor(x) - x) <= DBL_EPSILON && std::fabs(x) < 1.0e60) {
    std::snprintf(buf, sizeof buf, "%.0f", x);
    out += buf;
  } else if (std::fabs(x) < 1.0e-6 || std::fabs(x) > 1.0e9) {
    std::snprintf(buf, sizeof buf, "%e", x);
    out += PadExponent(buf);
  } else {
    std::snprintf(buf, sizeof buf, "%f", x);
    out += buf;
  }
}

void PrintValue(std::string& out, const cJSON* item, int depth) {
  if (cJSON_IsObject(item)) {
    out += "{\n";
    if (!item->child) {
      Tabs(out, depth - 1);
      out += '}';
      return;
    }
    for (const cJSON* c = item->child; c; c = c->next) {
      Tabs(out, depth + 1);
      PrintString(out, c->string);
      out += ":\t";
      PrintValue(out, c, depth + 1);
      if (c->next) out += ',';
      out += '\n';
    }
    Tabs(out, depth);
    out += '}';
  } else if (cJSON_IsArray(item)) {
    out += '[';
    for (const cJSON* c = item->child; c; c = c->next) {
      PrintValue(out, c, depth + 1);
      if (c->next) out += ", ";
    }
    out += ']';
  } else if (cJSON_IsString(item)) {
    PrintString(out, item->valuestring);
  } else if (cJSON_IsNumber(item)) {
    PrintNumber(out, item->valuedouble);
  } else if (cJSON_IsTrue(item)) {
    out += "true";
  } else if (cJSON_IsFalse(item)) {
    out += "false";
  } else {
    out += "null";
  }
}

constexpr long kConnectTimeoutS = 10;
// The whole post, connection included: a store that takes the connection and never answers
// must not hold the simulation for ever.
constexpr long kTransferTimeoutS = 30;

// The certificate authorities a post trusts; empty: the system's own.
std::string gCertificateAuthorities;

std::string Base64(const std::string& in) {
  static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    const size_t n = std::min<size_t>(3, in.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(in[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Secrets shorter than this are hidden only where credentials stand (the headers, "with user",
// a URL's user information): a short text turns up in trace lines by chance, as "0.1" does in
// an address or ":" in every header.
constexpr size_t kMinSecretLength = 6;
// libcurl cuts each information line at this many bytes, its line end included.
constexpr size_t kTraceLineLimit = 2048;

bool Held(const std::string& secret) { return secret.size() >= kMinSecretLength; }

// A line cut short may end in the first part of a secret: the longest such tail goes.
void HideCutSecret(std::string& line, const std::vector<std::string>& secrets) {
  size_t longest = 0;
  for (const std::string& secret : secrets) {
    if (!Held(secret)) continue;
    for (size_t n = std::min(secret.size(), line.size()); n > longest; --n) {
      if (line.compare(line.size() - n, n, secret, 0, n) == 0) {
        longest = n;
        break;
      }
    }
  }
  if (longest > 0) line.replace(line.size() - longest, longest, kRedacted);
}

// One line without its line end; cut: libcurl cut it short, so what it held may run past it.
void HideInLine(std::string& line, bool cut) {
  // "Authorization: Basic ..." and "Proxy-Authorization: ...", also inside the HTTP/2 info line
  // "h2h3 [authorization: Basic ...]".
  const std::string authorization = "authorization:";
  const size_t header = Lower(line).find(authorization);
  if (header != std::string::npos) {
    const size_t value = header + authorization.size();
    const bool bracketed = !line.empty() && line.back() == ']' && line.rfind('[', header) != std::string::npos;
    line = line.substr(0, value) + " " + kRedacted + (bracketed ? "]" : "");
  }
  // "Server auth using Basic with user 'name'", and the same for the proxy.
  const std::string withUser = "with user '";
  for (size_t at = line.find(withUser); at != std::string::npos; at = line.find(withUser, at + 1)) {
    const size_t from = at + withUser.size();
    const size_t to = line.rfind('\'');
    line.replace(from, to == std::string::npos || to < from ? std::string::npos : to - from, kRedacted);
  }
  // "scheme://user:password@host", as in the proxy taken from the environment. libcurl takes
  // passwords holding blanks, quotes, "/", "#" or a raw "@", and prints such a setting as it
  // stands ("Unsupported proxy syntax in '...'" too), so no character ends the user
  // information but the last "@" of the line; a host or path hidden with it is the lesser harm.
  // In a cut line the user information may run to the cut, past any "@" it holds.
  const size_t scheme = line.find("://");
  if (scheme == std::string::npos) return;
  const size_t at = cut ? line.size() : line.rfind('@');
  if (at != std::string::npos && at > scheme + 3) line.replace(scheme + 3, at - scheme - 3, kRedacted);
}

// The proxy settings libcurl reads from the environment, both spellings of each.
constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

std::vector<std::string> EnvironmentProxySecrets() {
  std::vector<std::string> secrets;
  for (const char* name : kProxyVariables) {
    const char* value = std::getenv(name);
    if (!value) continue;
    for (std::string& s : ProxySecrets(value)) secrets.push_back(std::move(s));
  }
  return secrets;
}

// Prints one trace record in libcurl's own layout, every credential hidden.
int TraceWithoutCredentials(CURL*, curl_infotype type, char* data, size_t size, void* secrets) {
  const char* prefix = type == CURLINFO_TEXT         ? "* "
                       : type == CURLINFO_HEADER_IN  ? "< "
                       : type == CURLINFO_HEADER_OUT ? "> "
                                                     : nullptr;
  if (!prefix) return 0;  // bodies and TLS records are not traced
  const bool cut = type == CURLINFO_TEXT && size + 1 >= kTraceLineLimit;
  const std::string shown =
      HideCredentials(std::string(data, size), *static_cast<const std::vector<std::string>*>(secrets), cut);
  std::fprintf(stderr, "%s%s", prefix, shown.c_str());
  return 0;
}

// "C:\results\run.json": the folders found as content paths are, the file under its own name.
std::string OutputFilePath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos || slash == 0) return path;
  return Platform::ResolveContentPath(path.substr(0, slash)) + "/" + path.substr(slash + 1);
}
}  // namespace

std::vector<std::string> SplitString(const std::string& text, const std::string& separator, bool keepEmpty) {
  std::vector<std::string> parts;
  if (separator.empty()) {
    parts.push_back(text);
    return parts;
  }
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    const std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (keepEmpty || !piece.empty()) parts.push_back(piece);
    if (at == std::string::npos) break;
    start = at + separator.size();
  }
  return parts;
}

std::string HideCredentials(std::string text, const std::vector<std::string>& secrets, bool cut) {
  for (const std::string& secret : secrets)
    if (Held(secret)) ReplaceAll(text, secret, kRedacted);
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    size_t body = line.size();
    while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) --body;
    std::string ending = line.substr(body);
    line.resize(body);
    const bool lastOfCut = cut && end == text.size();
    if (lastOfCut) HideCutSecret(line, secrets);
    HideInLine(line, lastOfCut);
    out += line + ending;
    start = end;
  }
  return out;
}

std::vector<std::string> ProxySecrets(const std::string& setting) {
  const size_t scheme = setting.find("://");
  const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t at = setting.rfind('@');
  if (at == std::string::npos || at <= from) return {};
  const std::string userInformation = setting.substr(from, at - from);
  const size_t colon = userInformation.find(':');
  std::vector<std::string> secrets = {userInformation};
  if (colon != std::string::npos && colon + 1 < userInformation.size())
    secrets.push_back(userInformation.substr(colon + 1));
  return secrets;
}

void TinCanClass::UseCertificateAuthorities(const std::string& file) { gCertificateAuthorities = file; }

std::string PrintStatement(const cJSON* root) {
  std::string out;
  PrintValue(out, root, 0);
  return out;
}

TinCanClass::TinCanClass() : root_(cJSON_CreateObject()) {}

TinCanClass::~TinCanClass() { cJSON_Delete(root_); }

std::string TinCanClass::Text() const { return PrintStatement(root_); }

void TinCanClass::AddRecord(const std::string& path, const std::string& type) {
  const std::vector<std::string> parts = SplitString(path, kSeparator, true);
  const size_t n = parts.size();
  if (n < 2) {
    std::cout << "TinCan warning: record '" << path << "' has no name, nothing added" << std::endl;
    return;
  }
  std::string key = parts[0];
  cJSON* object = nullptr;
  auto found = index_.find(key);
  if (found == index_.end()) {
    object = cJSON_CreateObject();
    cJSON_AddItemToObject(root_, parts[0].c_str(), object);
    index_[key] = object;
  } else {
    object = found->second;
  }
  for (size_t i = 1; i + 2 < n; ++i) {
    key += kSeparator + parts[i];
    found = index_.find(key);
    if (found == index_.end()) {
      cJSON* child = cJSON_CreateObject();
      cJSON_AddItemToObject(object, parts[i].c_str(), child);
      index_[key] = child;
      object = child;
    } else {
      object = found->second;
    }
  }
  const std::string& name = parts[n - 2];
  const std::string& value = parts[n - 1];
  cJSON* leaf = nullptr;
  if (type == "string") {
    leaf = cJSON_CreateString(value.c_str());
  } else if (type == "number") {
    char* end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    // JSON has no text for infinities or NaN, and a word is no number.
    if (end == value.c_str() || !std::isfinite(x)) {
      std::cout << "TinCan warning: '" << value << "' is not a number, " << name << " not added" << std::endl;
      return;
    }
    leaf = cJSON_CreateNumber(x);
  } else if (type == "bool") {
    leaf = (value == "true" || value == "TRUE") ? cJSON_CreateTrue() : cJSON_CreateFalse();
  }
  if (leaf) cJSON_AddItemToObject(object, name.c_str(), leaf);
}

std::string TinCanClass::TakeStatement() {
  std::string text = PrintStatement(root_);
  cJSON_Delete(root_);
  index_.clear();
  root_ = cJSON_CreateObject();
  return text;
}

void TinCanClass::PostToFile(const std::string& path) {
  const std::string text = TakeStatement();
  std::ofstream out(OutputFilePath(path), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return;
  out << text;
}

void TinCanClass::PostToLRS(const std::string& url, const std::string& user, const std::string& password) {
  const std::string text = TakeStatement();
  std::cout << text << std::endl;
  url_ = url;
  user_ = user;
  password_ = password;
  SendToLRS(text);
}

void TinCanClass::SendToLRS(const std::string& json) {
  const CurlLibrary& lib = CurlLibrary::Get();
  if (!lib.Ready()) {
    std::cerr << lib.Error() << std::endl;
    std::cout << "false" << std::endl;
    return;
  }
  curl_slist* headers = nullptr;
  for (const char* h : {"Accept: application/json", "Content-Type: application/json", "X-Experience-API-Version:1.0.0",
                        "charsets: utf-8"})
    headers = lib.slistAppend(headers, h);
  CURL* curl = lib.easyInit();
  if (!curl) {
    std::cout << "false" << std::endl;
    lib.slistFreeAll(headers);
    return;
  }
  lib.easySetopt(curl, CURLOPT_VERBOSE, 1L);
  // libcurl's own trace shows the credentials: the Authorization header (the password in
  // Base64), the HTTP/2 request headers as information lines, and the user name.
  // A proxy setting without a scheme carries no "://" for the line filter to find.
  std::vector<std::string> secrets = EnvironmentProxySecrets();
  for (std::string s : {user_ + ":" + password_, Base64(user_ + ":" + password_), password_, user_})
    secrets.push_back(std::move(s));
  lib.easySetopt(curl, CURLOPT_DEBUGFUNCTION, TraceWithoutCredentials);
  lib.easySetopt(curl, CURLOPT_DEBUGDATA, &secrets);
  lib.easySetopt(curl, CURLOPT_URL, url_.c_str());
  lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
  lib.easySetopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  lib.easySetopt(curl, CURLOPT_USERNAME, user_.c_str());
  lib.easySetopt(curl, CURLOPT_PASSWORD, password_.c_str());
  lib.easySetopt(curl, CURLOPT_POSTFIELDS, json.c_str());
  lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(json.size()));
  lib.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!gCertificateAuthorities.empty()) lib.easySetopt(curl, CURLOPT_CAINFO, gCertificateAuthorities.c_str());
  lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  lib.easySetopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutS);
  // Time limits without SIGALRM: the player has other threads.
  lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);

  std::cout << "..." << std::endl;
  std::fflush(stdout);
  const CURLcode res = lib.easyPerform(curl);
  std::fflush(stdout);
  std::cout << std::endl << "..." << std::endl;
  if (res != CURLE_OK) {
    std::cout << "error:" << std::endl;
    std::cerr << "curl_easy_perform() failed: " << lib.easyStrerror(res) << std::endl;
    std::cout << std::endl;
  }
  lib.easyCleanup(curl);
  lib.slistFreeAll(headers);
}

// xAPI statements: the record paths, the exact printed bytes, the file post and the trace of
// a post, which never shows a credential.
#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "Capture.h"
#include "Files.h"
#include "TempFolder.h"
#include "lua/CurlLibrary.h"
#include "lua/TinCanClass.h"

namespace fs = std::filesystem;

namespace {
struct Record {
  const char* path;
  const char* type;
};

std::string Build(const std::vector<Record>& records) {
  TinCanClass t;
  for (const Record& r : records) t.AddRecord(r.path, r.type);
  return t.Text();
}

using testsupport::ReadFile;
}  // namespace

TEST(TinCanSplit, Pieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitString("a:::b:::c", ":::", true), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitString("a:::", ":::", true), (V{"a", ""}));
  EXPECT_EQ(SplitString("", ":::", true), (V{""}));
  EXPECT_EQ(SplitString("a::::::b", ":::", false), (V{"a", "b"}));
  EXPECT_EQ(SplitString("a:::b", "", true), (V{"a:::b"}));
}

TEST(TinCanPrint, StatementExample) {
  EXPECT_EQ(Build({{"actor:::name:::Trainee", "string"},
                   {"actor:::objectType:::Agent", "string"},
                   {"result:::score:::scaled:::0.85", "number"}}),
            "{\n"
            "\t\"actor\":\t{\n"
            "\t\t\"name\":\t\"Trainee\",\n"
            "\t\t\"objectType\":\t\"Agent\"\n"
            "\t},\n"
            "\t\"result\":\t{\n"
            "\t\t\"score\":\t{\n"
            "\t\t\t\"scaled\":\t0.850000\n"
            "\t\t}\n"
            "\t}\n"
            "}");
}

TEST(TinCanPrint, Numbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"7", "7"},
      {"-3", "-3"},
      {"7.5", "7.500000"},
      {"0.5", "0.500000"},
      {"12.25", "12.250000"},
      {"2147483647", "2147483647"},
      {"2147483648", "2147483648"},
      {"2.5e9", "2500000000"},
      {"1e-7", "1.000000e-007"},
      {"-1e-7", "-1.000000e-007"},
      {"1500000000.5", "1.500000e+009"},
      {"999999999.5", "999999999.500000"},
      {"1e60", "1.000000e+060"},
      {"0", "0"},
      {"1e-300", "0"},
      {"  12abc", "12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Build({{(std::string("o:::n:::") + c.first).c_str(), "number"}}),
              std::string("{\n\t\"o\":\t{\n\t\t\"n\":\t") + c.second + "\n\t}\n}")
        << c.first;
  }
}

TEST(TinCanPrint, RefusedNumbersKeepTheObjects) {
  for (const char* word : {"abc", "inf", "nan", "1e999", ""}) {
    testing::internal::CaptureStdout();
    const std::string text = Build({{(std::string("o:::n:::") + word).c_str(), "number"}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "{\n\t\"o\":\t{\n}\n}") << word;
    EXPECT_NE(out.find("is not a number"), std::string::npos) << word;
  }
}

TEST(TinCanPrint, Leaves) {
  struct Case {
    std::vector<Record> records;
    const char* expected;
  };
  const Case cases[] = {
      // bool: only the two spellings of true are true
      {{{"a:::b:::true", "bool"}, {"a:::c:::TRUE", "bool"}, {"a:::d:::True", "bool"}},
       "{\n\t\"a\":\t{\n\t\t\"b\":\ttrue,\n\t\t\"c\":\ttrue,\n\t\t\"d\":\tfalse\n\t}\n}"},
      // an unknown type at depth 1 and 2 leaves empty objects
      {{{"a:::b:::x", "String"}}, "{\n\t\"a\":\t{\n}\n}"},
      {{{"a:::b:::c:::x", "text"}}, "{\n\t\"a\":\t{\n\t\t\"b\":\t{\n\t}\n\t}\n}"},
      // duplicate leaves stay side by side
      {{{"a:::b:::1", "string"}, {"a:::b:::2", "string"}},
       "{\n\t\"a\":\t{\n\t\t\"b\":\t\"1\",\n\t\t\"b\":\t\"2\"\n\t}\n}"},
      // two parts: the name is both the object and the leaf
      {{{"verb:::x", "string"}}, "{\n\t\"verb\":\t{\n\t\t\"verb\":\t\"x\"\n\t}\n}"},
      // escapes; "/" and UTF-8 unchanged
      {{{"a:::q\"n:::back\\slash\x01/\xc3\xa9\t\n", "string"}},
       "{\n\t\"a\":\t{\n\t\t\"q\\\"n\":\t\"back\\\\slash\\u0001/\xc3\xa9\\t\\n\"\n\t}\n}"},
      // an empty value
      {{{"a:::b:::", "string"}}, "{\n\t\"a\":\t{\n\t\t\"b\":\t\"\"\n\t}\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.records), c.expected);
}

TEST(TinCanPrint, OnePartPathAddsNothing) {
  testing::internal::CaptureStdout();
  const std::string text = Build({{"lonely", "string"}});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text, "{\n}");
  EXPECT_NE(out.find("has no name"), std::string::npos);
}

TEST(TinCanPrint, MatchesTheJsonReader) {
  TinCanClass t;
  t.AddRecord("actor:::name:::A \"quoted\" name", "string");
  t.AddRecord("result:::score:::raw:::12.25", "number");
  t.AddRecord("result:::success:::true", "bool");
  const std::string text = t.Text();
  cJSON* back = cJSON_Parse(text.c_str());
  ASSERT_NE(back, nullptr) << text;
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetObjectItem(back, "actor"), "name")->valuestring, "A \"quoted\" name");
  EXPECT_DOUBLE_EQ(
      cJSON_GetObjectItem(cJSON_GetObjectItem(cJSON_GetObjectItem(back, "result"), "score"), "raw")->valuedouble,
      12.25);
  cJSON_Delete(back);
}

TEST(TinCanFile, PostsExactBytesAndStartsAnew) {
  const testsupport::TempFolder temp("tincan");
  const fs::path& dir = temp.path();
  fs::create_directories(dir / "Results");
  TinCanClass t;
  t.AddRecord("verb:::id:::http://example.com/verbs/completed", "string");
  t.PostToFile((dir / "one.json").string());
  EXPECT_EQ(ReadFile(dir / "one.json"),
            "{\n\t\"verb\":\t{\n\t\t\"id\":\t\"http://example.com/verbs/completed\"\n\t}\n}");
  t.PostToFile((dir / "two.json").string());
  EXPECT_EQ(ReadFile(dir / "two.json"), "{\n}");

  // A folder that does not exist: silently not written, and the statement is gone.
  t.AddRecord("a:::b:::c", "string");
  t.PostToFile((dir / "missing" / "three.json").string());
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(t.Text(), "{\n}");

  // A Windows-style path finds its folder without regard to case.
  t.AddRecord("a:::b:::c", "string");
  t.PostToFile((dir / "results").string() + "\\Four.json");
  EXPECT_EQ(ReadFile(dir / "Results" / "Four.json"), "{\n\t\"a\":\t{\n\t\t\"b\":\t\"c\"\n\t}\n}");
}

TEST(TinCanTrace, EveryFormOfCredentialIsHidden) {
  const std::vector<std::string> secrets = {"YW5uYTpQYTU1", "Pa55-word", "annabel"};
  const std::pair<const char*, const char*> cases[] = {
      {"Authorization: Basic YW5uYTpQYTU1\r\n", "Authorization: [redacted]\r\n"},
      {"token YW5uYTpQYTU1 elsewhere\n", "token [redacted] elsewhere\n"},
      {"proxy-authorization: Basic cHJveHk6c2VjcmV0\r\n", "proxy-authorization: [redacted]\r\n"},
      {"h2h3 [authorization: Basic Zm9vOmJhcg==]\n", "h2h3 [authorization: [redacted]]\n"},
      {"h2h3 [proxy-authorization: Bearer abc]\n", "h2h3 [proxy-authorization: [redacted]]\n"},
      {"Server auth using Basic with user 'someone'\n", "Server auth using Basic with user '[redacted]'\n"},
      {"Proxy auth using Basic with user 'p'\n", "Proxy auth using Basic with user '[redacted]'\n"},
      {"Uses proxy env variable http_proxy == 'http://pu:pp@127.0.0.1:3128'\n",
       "Uses proxy env variable http_proxy == 'http://[redacted]@127.0.0.1:3128'\n"},
      {"POST https://a:b@lrs.example/x HTTP/1.1\r\n", "POST https://[redacted]@lrs.example/x HTTP/1.1\r\n"},
      {"the password is Pa55-word, the user is annabel\n", "the password is [redacted], the user is [redacted]\n"},
      // Lines without credentials pass as they are, and so does a mail address in a path.
      {"Connected to 127.0.0.1 (127.0.0.1) port 80 (#0)\n", "Connected to 127.0.0.1 (127.0.0.1) port 80 (#0)\n"},
      {"GET /a@b HTTP/1.1\r\nHost: x\r\n", "GET /a@b HTTP/1.1\r\nHost: x\r\n"},
      {"Host: x\r\nAuthorization: Basic abc\r\nAccept: */*\r\n",
       "Host: x\r\nAuthorization: [redacted]\r\nAccept: */*\r\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HideCredentials(in, secrets), out) << in;
}

TEST(TinCanTrace, ShortCredentialsAreHiddenWhereTheyStandOnly) {
  // An empty user and password (":", "Og==") and the password "0.1" ("u:0.1", "dTowLjE="): the
  // headers and URLs still hide them, the rest of the trace stays as it is.
  for (const std::vector<std::string>& secrets :
       {std::vector<std::string>{":", "Og==", "", ""}, std::vector<std::string>{"u:0.1", "dTowLjE=", "0.1", "u"}}) {
    const std::pair<const char*, const char*> cases[] = {
        {"Connected to 127.0.0.1 (127.0.0.1) port 33859 (#0)\n",
         "Connected to 127.0.0.1 (127.0.0.1) port 33859 (#0)\n"},
        {"Host: 127.0.0.1:33859\r\nAuthorization: Basic dTowLjE=\r\n",
         "Host: 127.0.0.1:33859\r\nAuthorization: [redacted]\r\n"},
        {"Server auth using Basic with user 'u'\n", "Server auth using Basic with user '[redacted]'\n"},
        {"POST http://u:0.1@127.0.0.1:80/x HTTP/1.1\r\n", "POST http://[redacted]@127.0.0.1:80/x HTTP/1.1\r\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HideCredentials(in, secrets), out) << in;
  }
}

namespace {

// Proxy passwords that libcurl takes from the environment: together they hold every printable
// ASCII character, then a blank, a raw "@" and UTF-8.
std::vector<std::string> ProxyPasswords() {
  std::vector<std::string> passwords;
  std::string chunk;
  for (char c = '!'; c <= '~'; ++c) {
    chunk += c;
    if (chunk.size() == 8 || c == '~') passwords.push_back("Pw" + std::exchange(chunk, ""));
  }
  for (const char* p : {"it's-Pr0xy", "say-\"Pr0xy\"", "two words", "at@sign@twice", "пароль-密码-🔑"})
    passwords.push_back(p);
  return passwords;
}

// The lines libcurl 7.88 prints around a proxy setting, HTTP/1.1 and HTTP/2 alike.
std::vector<std::string> ProxyTraceLines(const std::string& setting) {
  std::vector<std::string> lines;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    lines.push_back(std::string("Uses proxy env variable ") + name + " == '" + setting + "'\n");
  lines.push_back("Unsupported proxy syntax in '" + setting + "'\n");
  lines.push_back("Could not resolve proxy: " + setting + "\n");
  lines.push_back("> POST " + setting + "/xapi/statements HTTP/1.1\r\n");
  lines.push_back("h2h3 [:authority: " + setting + "]\n");
  lines.push_back("[HTTP/2] [1] [:path: " + setting + "/xapi]\n");
  return lines;
}

}  // namespace

TEST(TinCanTrace, NoProxyPasswordInAnyLine) {
  for (const std::string& password : ProxyPasswords()) {
    for (const char* scheme : {"http://", "HTTP://", "socks5h://", ""}) {
      const std::string setting = std::string(scheme) + "puser:" + password + "@127.0.0.1:3128";
      // The line filter alone hides a setting with a scheme; one without is hidden by the
      // secrets that the player takes from the environment.
      const std::vector<std::string> secrets = *scheme ? std::vector<std::string>{} : ProxySecrets(setting);
      for (const std::string& line : ProxyTraceLines(setting)) {
        const std::string shown = HideCredentials(line, secrets);
        EXPECT_EQ(shown.find(password), std::string::npos) << line << " -> " << shown;
        // The host stays readable.
        EXPECT_NE(shown.find("127.0.0.1:3128"), std::string::npos) << shown;
        // Nothing of the password, either: no 4-byte piece of it is left (the scheme-less
        // form is hidden by the secrets alone).
        for (size_t i = 0; i + 4 <= password.size(); ++i)
          EXPECT_EQ(shown.find(password.substr(i, 4)), std::string::npos) << shown;
      }
    }
  }
}

TEST(TinCanTrace, NothingOfASecretInALineCutShort) {
  // libcurl cuts an information line at 2,047 characters and its line end.
  const std::string password = std::string(2100, 'k').replace(0, 8, "Pw@x:y/z");
  for (const char* scheme : {"http://", "socks5h://", ""}) {
    const std::string setting = std::string(scheme) + "puser:" + password + "@127.0.0.1:3128";
    const std::vector<std::string> secrets = ProxySecrets(setting);
    for (std::string line : ProxyTraceLines(setting)) {
      line = line.substr(0, 2047) + "\n";
      const std::string shown = HideCredentials(line, secrets, true);
      for (size_t i = 0; i + 4 <= password.size(); i += 97)
        EXPECT_EQ(shown.find(password.substr(i, 4)), std::string::npos) << shown.substr(0, 120);
      EXPECT_EQ(shown.find("kkkk"), std::string::npos) << shown.substr(0, 120);
    }
  }
  // A line that only ends in a cut text keeps what no secret begins with.
  EXPECT_EQ(HideCredentials("Uses proxy env variable no_proxy == 'local", {"puser:pw-long"}, true),
            "Uses proxy env variable no_proxy == 'local");
}

TEST(TinCanTrace, ProxySecretsOfASetting) {
  using Secrets = std::vector<std::string>;
  EXPECT_EQ(ProxySecrets("http://u:p@w@h:1"), (Secrets{"u:p@w", "p@w"}));
  EXPECT_EQ(ProxySecrets("u:p@h"), (Secrets{"u:p", "p"}));
  EXPECT_EQ(ProxySecrets("http://u@h"), (Secrets{"u"}));
  EXPECT_EQ(ProxySecrets("http://h:3128"), Secrets{});
  EXPECT_EQ(ProxySecrets("http://@h"), Secrets{});
}

namespace {

std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const std::string& dir : SplitString(path + ":/usr/sbin:/sbin", ":", false))
    if (access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), len);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}
}  // namespace

// Stores are HTTPS, and libcurl offers HTTP/2 to them: it then also logs every request header
// as an information line.
TEST(TinCanTrace, NoCredentialsOverHttp2WithTls) {
  const std::string nghttpd = FindProgram("nghttpd");
  const std::string openssl = FindProgram("openssl");
  if (nghttpd.empty() || openssl.empty()) GTEST_SKIP() << "needs nghttpd (nghttp2-server) and openssl";
  const testsupport::TempFolder temp("tincan-h2");
  const fs::path& dir = temp.path();
  fs::create_directories(dir / "htdocs");
  std::ofstream(dir / "htdocs" / "statements") << "[\"stored-1\"]";
  const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
  const std::string make = openssl + " req -x509 -nodes -newkey rsa:2048 -days 1 -subj /CN=127.0.0.1" +
                           " -addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);

  const int port = FreePort();
  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string htdocs = "--htdocs=" + (dir / "htdocs").string(), portText = std::to_string(port);
    execl(nghttpd.c_str(), "nghttpd", "--address=127.0.0.1", htdocs.c_str(), portText.c_str(), key.c_str(),
          cert.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  TinCanClass::UseCertificateAuthorities(cert);
  TinCanClass t;
  t.AddRecord("actor:::name:::Trainee", "string");
  const auto [out, err] = testsupport::CaptureOutput(
      [&] { t.PostToLRS("https://127.0.0.1:" + std::to_string(port) + "/statements", "lrsuser", "lrs-pass-123"); });
  TinCanClass::UseCertificateAuthorities("");
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  EXPECT_NE(out.find("...\n[\"stored-1\"]\n...\n"), std::string::npos) << out << err;
  EXPECT_NE(err.find("* using HTTP/2"), std::string::npos) << err;
  EXPECT_NE(err.find("* h2h3 [authorization: [redacted]]"), std::string::npos) << err;
  EXPECT_NE(err.find("> POST /statements HTTP/2\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nauthorization: [redacted]\r\n"),
            std::string::npos)
      << err;
  for (const char* secret : {"bHJzdXNlcjpscnMtcGFzcy0xMjM=", "lrs-pass-123", "lrsuser"})
    EXPECT_EQ((out + err).find(secret), std::string::npos) << secret << "\n" << err;
}

// libcurl is loaded on demand: a missing library or function is a line for the user, never a
// call through a null pointer.
TEST(TinCanCurl, LoadedOnDemandOrExplained) {
  const CurlLibrary missing("libcurl-not-installed.so.4");
  EXPECT_FALSE(missing.Ready());
  EXPECT_NE(missing.Error().find("libcurl-not-installed.so.4 cannot be loaded ("), std::string::npos)
      << missing.Error();
  EXPECT_NE(missing.Error().find("statements cannot be sent"), std::string::npos) << missing.Error();

  // A library that loads but is not libcurl.
  const CurlLibrary other("libz.so.1");
  EXPECT_FALSE(other.Ready());
  EXPECT_EQ(other.Error(), "libz.so.1 has no function curl_global_init: statements cannot be sent");

  const CurlLibrary& curl = CurlLibrary::Get();
  ASSERT_TRUE(curl.Ready()) << curl.Error();
  EXPECT_EQ(&curl, &CurlLibrary::Get());
  CURL* handle = curl.easyInit();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(curl.easySetopt(handle, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
  EXPECT_STREQ(curl.easyStrerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
  curl.easyCleanup(handle);
}

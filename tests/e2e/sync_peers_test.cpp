// Cards on every device, with the real programs a user has: a CardDAV server (Radicale, on
// 127.0.0.1 at a free port, with a storage folder of its own, stopped at the end), two card files
// standing for two machines, each with its own vdir and vdirsyncer configuration and status, the
// full-screen program in tmux for an edit, a contact put on the server as a phone puts it, and
// khard reading the vdir. Each machine syncs as the README's recipe does:
//   vdirsyncer sync && corvane-cards sync DIR && vdirsyncer sync
// (scripts/setup installs radicale, vdirsyncer and khard.)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cards/commands.h"
#include "cards/sync_vcard.h"
#include "cards/vcard_values.h"
#include "platform/table_store.h"
#include "store/card_store.h"
#include "support/corvane_session.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

bool Installed(const char* program) { return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0; }

std::string CardsCommand() { return std::string(CORVANE_BINARY_DIR) + "/corvane-cards"; }

// A command through /bin/sh with no standard input (vdirsyncer and khard must not wait for a
// terminal); its exit status, and its output and errors in out.
int Shell(const std::string& command, std::string* out = nullptr) {
  TempFolder logs{"corvane-sync-peers-log"};
  const std::string log = logs.File("out");
  const int st = std::system(("(" + command + ") </dev/null >'" + log + "' 2>&1").c_str());
  if (out) *out = FileBytes(log);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// --- the server ------------------------------------------------------------------------------

int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    return -1;
  }
  ::close(s);
  return ntohs(a.sin_port);
}

struct Response {
  int status = -1;
  std::string body;
};

// One HTTP/1.1 request to the server, as a phone's CardDAV client makes it (user "test").
Response Http(int port, const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& type = "text/vcard; charset=utf-8") {
  Response r;
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return r;
  }
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nAuthorization: Basic dGVzdDp0ZXN0\r\nConnection: close\r\n";
  if (!body.empty()) request += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  for (std::size_t done = 0; done < request.size();) {
    const ssize_t n = ::send(s, request.data() + done, request.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::string all;
  char chunk[4096];
  for (ssize_t n; (n = ::recv(s, chunk, sizeof chunk, 0)) > 0;) all.append(chunk, static_cast<std::size_t>(n));
  ::close(s);
  if (all.rfind("HTTP/1.", 0) == 0 && all.size() > 12) r.status = std::atoi(all.c_str() + 9);
  if (const auto end = all.find("\r\n\r\n"); end != std::string::npos) r.body = all.substr(end + 4);
  return r;
}

class Radicale {
 public:
  explicit Radicale(const TempFolder& dir) : port_(FreePort()) {
    const std::string config = dir.File("radicale.conf");
    std::ofstream(config) << "[server]\nhosts = 127.0.0.1:" << port_ << "\n[auth]\ntype = none\n[storage]\nfilesystem_folder = "
                          << dir.File("storage") << "\n[logging]\nlevel = warning\n";
    const std::string log = dir.File("radicale.log");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("sh", "sh", "-c", ("exec radicale --config '" + config + "' >'" + log + "' 2>&1 </dev/null").c_str(), nullptr);
      ::_exit(127);
    }
    // Up once it answers.
    for (int i = 0; i < 400 && !Up(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~Radicale() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
    }
  }
  bool Up() const { return Http(port_, "GET", "/").status > 0; }
  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/test/contacts/"; }

 private:
  int port_;
  pid_t pid_ = -1;
};

// --- a machine -------------------------------------------------------------------------------

// One user's machine: a folder with its card file, its vdir, vdirsyncer's configuration and status.
struct Machine {
  TempFolder dir;
  explicit Machine(const char* name, const Radicale& server) : dir(std::string("corvane-sync-") + name) {
    fs::create_directories(Vdir());
    std::ofstream(Config()) << "[general]\nstatus_path = \"" << dir.File("status") << "/\"\n\n"
                            << "[pair contacts]\na = \"contacts_local\"\nb = \"contacts_server\"\ncollections = null\n"
                            << "conflict_resolution = null\n\n"
                            << "[storage contacts_local]\ntype = \"filesystem\"\npath = \"" << Vdir() << "/\"\nfileext = \".vcf\"\n\n"
                            << "[storage contacts_server]\ntype = \"carddav\"\nurl = \"" << server.Url()
                            << "\"\nusername = \"test\"\npassword = \"test\"\n";
    std::ofstream(dir.File("khard.conf")) << "[addressbooks]\n[[corvane]]\npath = " << Vdir()
                                          << "\n\n[general]\ndefault_action = list\neditor = /bin/false\nmerge_editor = "
                                             "/bin/false\n\n[contact table]\ndisplay = formatted_name\n";
  }
  std::string Vdir() const { return dir.File("contacts"); }
  std::string Config() const { return dir.File("vdirsyncer.conf"); }
  std::string Cards() const { return dir.File(kCardFileName); }

  int Vdirsyncer(const std::string& what, std::string* out = nullptr) {
    return Shell("vdirsyncer -c '" + Config() + "' " + what, out);
  }
  int CorvaneCards(const std::string& args, std::string* out = nullptr) {
    return Shell("cd '" + dir.path().string() + "' && '" + CardsCommand() + "' " + args, out);
  }
  // The recipe: the server's changes in, the cards' changes out. The status of the first step that
  // failed (the sync's own, for a conflict), and everything said.
  int Sync(std::string* said, const std::string& syncOptions = "") {
    std::string out;
    int status = Vdirsyncer("sync", &out);
    *said = out;
    if (status != 0) return 100 + status;
    status = CorvaneCards("sync " + syncOptions + " '" + Vdir() + "'", &out);
    *said += out;
    if (status != 0) return status;
    status = Vdirsyncer("sync", &out);
    *said += out;
    return status == 0 ? 0 : 100 + status;
  }

  std::vector<CardRecord> Stored() {
    TableStore table;
    CardStore store(table);
    std::vector<CardRecord> cards;
    if (OpenCardFile(store, nullptr, Cards()) != StoreResult::Ok) return cards;
    store.WalkCards("Names", "", [&](CardId, const CardRecord& card) {
      cards.push_back(card);
      return true;
    });
    return cards;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const CardRecord& c : Stored()) {
      std::string last = c[HEADING1], first = c[HEADING2];
      last.erase(last.find_last_not_of(' ') + 1);
      first.erase(first.find_last_not_of(' ') + 1);
      names.push_back(last + " " + first);
    }
    return names;
  }
  void Change(const std::string& last, int field, const std::string& value) {
    TableStore table;
    CardStore store(table);
    ASSERT_EQ(OpenCardFile(store, nullptr, Cards()), StoreResult::Ok);
    store.SetIndex("Names");
    store.SeekAtLeast(last);
    CardRecord card;
    ASSERT_EQ(store.Retrieve(card), StoreResult::Ok);
    card.Set(field, value);
    ASSERT_EQ(store.Update(card), StoreResult::Ok);
  }
  std::string Field(const std::string& last, int field) {
    for (const CardRecord& c : Stored()) {
      std::string l = c[HEADING1];
      l.erase(l.find_last_not_of(' ') + 1);
      if (l == last) {
        std::string v = c[field];
        v.erase(v.find_last_not_of(' ') + 1);
        return v;
      }
    }
    return "(no card)";
  }
};

// The full-screen program on the machine: a card looked up by its last name and edited, one
// answer for each of the nine prompts ("" leaves the field as it is), then Quit.
void EditInTheFullScreenProgram(Machine& m, const std::string& last, const std::vector<std::string>& answers) {
  CorvaneSession c(m.dir, {.noModem = true});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  auto menu = [&](int rights, std::string_view item, char letter) {
    for (int i = 0; i < rights; ++i) s.SendKeys({"Right"});
    if (!s.WaitFor(item)) return false;
    s.SendLiteral(std::string(1, letter));
    return true;
  };
  auto answer = [&](const std::string& text) {
    if (!text.empty()) s.SendLiteral(text);
    s.SendKeys({"Enter"});
  };
  ASSERT_TRUE(menu(2, "LAST NAME", 'L') && s.WaitFor("Which Last Name?")) << s.Screen();
  answer(last);
  ASSERT_TRUE(s.WaitFor("Press <Enter> for next match")) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  ASSERT_TRUE(menu(4, "Edit Current Record", 'E') && s.WaitFor("Press <Enter> for NO CHANGE")) << s.Screen();
  for (std::size_t i = 0; i < 9; ++i) answer(i < answers.size() ? answers[i] : "");
  ASSERT_TRUE(s.WaitFor("File Updated")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  s.SendKeys({"Left"});
  ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
  s.SendLiteral("R");
  ASSERT_TRUE(s.WaitUntil([&] { return !s.Alive(); })) << s.Screen();
}

// The values of a vCard's properties of one name, unfolded, in file order.
std::vector<std::string> Values(const std::string& bytes, const std::string& name) {
  VCardDocument d;
  std::vector<std::string> values;
  if (!d.Parse(bytes, nullptr)) return values;
  for (std::size_t i : d.Named(name)) values.push_back(d.Lines()[i].property.value);
  return values;
}

class SyncPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"radicale", "vdirsyncer", "khard"})
      if (!Installed(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
    server.emplace(serverDir);
    ASSERT_TRUE(server->Up()) << FileBytes(serverDir.File("radicale.log"));
    // The address book on the server, as a phone's account would have it.
    const Response made = Http(server->Port(), "MKCOL", "/test/contacts/",
                               "<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" xmlns:CR=\"urn:ietf:params:xml:ns:carddav\">"
                               "<set><prop><resourcetype><collection/><CR:addressbook/></resourcetype></prop></set></mkcol>",
                               "application/xml");
    ASSERT_EQ(made.status, 201) << made.body;
    a.emplace("a", *server);
    b.emplace("b", *server);
    for (Machine* m : {&*a, &*b}) {
      std::string out;
      ASSERT_EQ(m->Vdirsyncer("discover", &out), 0) << out;
    }
  }

  TempFolder serverDir{"corvane-sync-radicale"};
  std::optional<Radicale> server;
  std::optional<Machine> a, b;
};

TEST_F(SyncPeers, CardsGoFromMachineToMachineThroughTheServerAndAPhonesContactLosesNothing) {
  std::string said;
  // A card made on A reaches B.
  {
    std::ofstream(a->dir.File("jones.csv")) << "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,PHONE1\r\n"
                                               "JONES,ANN,1 MAIN ST,SPRINGFIELD,IL,62704,555-0101\r\n"
                                               "SMITH,BOB,2 ELM RD,DOVER,DE,19901,555-0202\r\n";
    ASSERT_EQ(a->CorvaneCards("import jones.csv", &said), kExitOk) << said;
  }
  ASSERT_EQ(a->Sync(&said), 0) << said;
  ASSERT_EQ(b->Sync(&said), 0) << said;
  EXPECT_EQ(b->Names(), (std::vector<std::string>{"JONES ANN", "SMITH BOB"}));

  // An edit on B, in the full-screen program, reaches A.
  EditInTheFullScreenProgram(*b, "jones", {"", "beth"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(b->Names(), (std::vector<std::string>{"JONES BETH", "SMITH BOB"}));
  ASSERT_EQ(b->Sync(&said), 0) << said;
  ASSERT_EQ(a->Sync(&said), 0) << said;
  EXPECT_EQ(a->Names(), (std::vector<std::string>{"JONES BETH", "SMITH BOB"}));

  // A card deleted on A is gone from B.
  ASSERT_EQ(a->CorvaneCards("delete last jones --yes", &said), kExitOk) << said;
  ASSERT_EQ(a->Sync(&said), 0) << said;
  ASSERT_EQ(b->Sync(&said), 0) << said;
  EXPECT_EQ(b->Names(), std::vector<std::string>{"SMITH BOB"});
  EXPECT_EQ(a->Names(), std::vector<std::string>{"SMITH BOB"});

  // A contact put on the server as a phone puts it: e-mail, photo, three numbers.
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  static constexpr char kJfif[] = "\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0";
  jpeg += std::string(kJfif, sizeof kJfif - 1);
  for (int i = 0; i < 300; ++i) jpeg += static_cast<char>(i * 37 % 256);
  jpeg += "\xFF\xD9";
  const std::string photo = Base64(jpeg);
  std::string phone = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//Contacts//EN\r\nUID:phone-contact-1\r\n"
                      "N:Doe;John;;;\r\nFN:John Doe\r\nEMAIL;TYPE=INTERNET,HOME:john.doe@example.org\r\n"
                      "TEL;TYPE=CELL:+1 555 0111\r\nTEL;TYPE=HOME:555-0122\r\nTEL;TYPE=WORK:555-0133\r\n"
                      "PHOTO;ENCODING=b;TYPE=JPEG:";
  std::string line = photo;
  phone += line.substr(0, 48) + "\r\n";
  for (std::size_t at = 48; at < line.size(); at += 74) phone += " " + line.substr(at, 74) + "\r\n";
  phone += "END:VCARD\r\n";
  const Response put = Http(server->Port(), "PUT", "/test/contacts/phone-contact-1.vcf", phone);
  ASSERT_TRUE(put.status == 201 || put.status == 204) << put.status << " " << put.body;
  ASSERT_EQ(a->Sync(&said), 0) << said;
  EXPECT_EQ(a->Names(), (std::vector<std::string>{"DOE JOHN", "SMITH BOB"}));
  EXPECT_EQ(a->Field("DOE", PHONE1), "+1 555 0111");
  EXPECT_EQ(a->Field("DOE", PHONE2), "555-0122");
  // Edited in Corvane: one number.
  EditInTheFullScreenProgram(*a, "doe", {"", "", "", "", "", "", "", "", "555-0199"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(a->Sync(&said), 0) << said;
  const Response now = Http(server->Port(), "GET", "/test/contacts/phone-contact-1.vcf");
  ASSERT_EQ(now.status, 200);
  EXPECT_EQ(Values(now.body, "TEL"), (std::vector<std::string>{"+1 555 0111", "555-0199", "555-0133"})) << now.body;
  EXPECT_EQ(Values(now.body, "EMAIL"), std::vector<std::string>{"john.doe@example.org"}) << now.body;
  EXPECT_EQ(Values(now.body, "PHOTO"), std::vector<std::string>{photo}) << now.body;
  EXPECT_EQ(Values(now.body, "N"), std::vector<std::string>{"Doe;John;;;"}) << now.body;
  EXPECT_EQ(Values(now.body, "FN"), std::vector<std::string>{"John Doe"}) << now.body;
  EXPECT_EQ(Values(now.body, "UID"), std::vector<std::string>{"phone-contact-1"}) << now.body;

  // A conflict: the same number changed on both machines before either synced. A's goes to the
  // server first; B is told, and keeps both until it prefers one.
  ASSERT_EQ(b->Sync(&said), 0) << said;
  a->Change("DOE", PHONE1, "555-0A");
  b->Change("DOE", PHONE1, "555-0B");
  ASSERT_EQ(a->Sync(&said), 0) << said;
  EXPECT_EQ(b->Sync(&said), kExitConflicts) << said;
  EXPECT_NE(said.find("conflict: DOE JOHN"), std::string::npos) << said;
  EXPECT_NE(said.find("PHONE1: the card has \"555-0B\", the file \"555-0A\""), std::string::npos) << said;
  EXPECT_EQ(b->Field("DOE", PHONE1), "555-0B");
  EXPECT_EQ(Values(Http(server->Port(), "GET", "/test/contacts/phone-contact-1.vcf").body, "TEL").front(), "555-0A");
  ASSERT_EQ(b->Sync(&said, "--prefer cards"), 0) << said;
  ASSERT_EQ(a->Sync(&said), 0) << said;
  EXPECT_EQ(a->Field("DOE", PHONE1), "555-0B");
  EXPECT_EQ(Values(Http(server->Port(), "GET", "/test/contacts/phone-contact-1.vcf").body, "PHOTO"),
            std::vector<std::string>{photo});

  // khard reads the vdir.
  std::string listed;
  ASSERT_EQ(Shell("khard -c '" + a->dir.File("khard.conf") + "' list", &listed), 0) << listed;
  EXPECT_NE(listed.find("John Doe"), std::string::npos) << listed;
}

}  // namespace
}  // namespace corvane::testing

// sync: the card file and a vdir kept in step both ways.
//
// Model. Every card has a UID (the card store keeps it beside the card), every file of the folder
// holds one vCard with a UID, and the card file keeps, for the folder, what each UID was at the
// last sync: the file's name and stamp and the card as both sides then held it (the sync records).
// Each run compares both sides with that record:
//
//   card            file             then
//   new             -                a new file, named from the UID
//   -               new              a new card with the file's UID
//   new             new, equal       the two are paired (the card takes the file's UID)
//   changed         as recorded      the card written into the file: only its changed fields
//   as recorded     changed          the card made again from the file
//   changed         changed          equal: recorded; else a conflict, left until --prefer
//   deleted         as recorded      the file removed
//   as recorded     removed          the card deleted
//   deleted         changed (or the other way round): the change wins, and comes back
//
// "Changed" on the file's side means its card is not the recorded one: a file whose stamp is the
// recorded one is not read at all, and one that changed only where no card field looks (an e-mail
// address, a photo) changes no card. A card that did not change is never written back.
//
// Order, and what a kill at any moment leaves. The folder is written first, each file atomically
// (sync_folder.h); then the card file in one transaction: the cards, their UIDs and the records.
// A sync stopped after a file was written and before the transaction was committed leaves a file
// that stands for its card with no record of it; the next run finds both sides changed and equal,
// and records them. So nothing is lost or doubled, and the next run finishes the work.
//
// Both sides may change while the sync runs (the full-screen program, vdirsyncer): a file is
// replaced or removed only if it still has the stamp it was read with, a card only if it still holds
// what was read; whatever changed meanwhile is left for the next sync, which is said.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "cards/commands.h"
#include "cards/field_text.h"
#include "cards/sync_folder.h"
#include "cards/sync_vcard.h"
#include "platform/table_store.h"
#include "platform/types.h"

namespace corvane {

namespace {

// A card as one text, its nine fields side by side (140 characters): cheap to keep and compare.
constexpr std::size_t kPacked = 140;

std::string Pack(const CardRecord& card) {
  std::string packed;
  packed.reserve(kPacked);
  for (const std::string& f : card.fields) packed += f;
  return packed;
}

CardRecord Unpack(std::string_view packed) {
  CardRecord card;
  std::size_t at = 0;
  for (std::size_t i = 0; i < kCardFields.size(); ++i) {
    const auto width = static_cast<std::size_t>(kCardFields[i].width);
    card.Set(static_cast<int>(i), packed.substr(std::min(at, packed.size()), width));
    at += width;
  }
  return card;
}

// --- the records -------------------------------------------------------------------------------

// What the last sync saw of one UID.
struct Kept {
  std::string name;  // the file
  FileStamp stamp;
  std::string card;  // packed: the card both sides stood for
};

// A record's text: fields between tabs, every tab, line break and backslash in them escaped:
//   1 <tab> name <tab> size <tab> modified <tab> inode <tab> card (UTF-8)
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
  }
  return out;
}

std::string RecordText(const Kept& k) {
  return "1\t" + Escape(k.name) + "\t" + std::to_string(k.stamp.size) + "\t" + std::to_string(k.stamp.modified) + "\t" +
         std::to_string(k.stamp.inode) + "\t" + Escape(Cp437ToUtf8(k.card));
}

bool ParseRecord(std::string_view text, Kept& k) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const auto tab = text.find('\t', at);
    parts.push_back(text.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  if (parts.size() != 6 || parts[0] != "1") return false;
  auto number = [](std::string_view text, auto& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
  };
  if (!number(parts[2], k.stamp.size) || !number(parts[3], k.stamp.modified) || !number(parts[4], k.stamp.inode))
    return false;
  k.name = Unescape(parts[1]);
  const std::string_view card = parts[5];
  // Most cards are ASCII, the same bytes in both.
  const bool plain = std::all_of(card.begin(), card.end(), [](char c) { return c != '\\' && static_cast<unsigned char>(c) < 0x80; });
  k.card = plain ? std::string(card) : Utf8ToCp437(Unescape(card));
  k.card.resize(kPacked, ' ');
  return true;
}

// --- the two sides -----------------------------------------------------------------------------

struct CardSide {
  CardId id = 0;
  std::string card;  // packed
};

struct FileSide {
  std::string name;
  FileStamp stamp;
  bool read = false;      // bytes, document and card are there (a file as recorded is not read)
  std::string bytes;
  VCardDocument document;
  std::string card;       // packed: what the file stands for
};

std::string CardName(const CardRecord& card) {
  std::string name = FieldText(card[HEADING1]);
  const std::string first = FieldText(card[HEADING2]);
  if (!first.empty()) {
    if (!name.empty()) name += ' ';
    name += first;
  }
  return name.empty() ? "(no name)" : name;
}

// The fields in which two packed cards differ.
unsigned Differ(std::string_view a, std::string_view b) {
  unsigned fields = 0;
  std::size_t at = 0;
  for (std::size_t f = 0; f < kCardFields.size(); ++f) {
    const auto width = static_cast<std::size_t>(kCardFields[f].width);
    if (a.substr(at, width) != b.substr(at, width)) fields |= 1u << f;
    at += width;
  }
  return fields;
}

std::string FieldNames(unsigned fields) {
  std::string list;
  for (std::size_t f = 0; f < kCardFields.size(); ++f)
    if (fields & (1u << f)) {
      if (!list.empty()) list += ' ';
      list += kCardFields[f].column;
    }
  return list;
}

std::string FieldList(const std::string& a, const std::string& b, unsigned among = kAllFields) {
  return FieldNames(Differ(a, b) & among);
}

std::string Count(long n, const char* one, const char* many) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + " " + (n == 1 ? one : many);
}

class Sync {
 public:
  Sync(const SyncOptions& options, CardsIo& io) : o_(options), io_(io), folder_(options.folder) {}

  int Run() {
    if (int status = Open()) return status;
    if (int status = ReadCards()) return status;
    if (int status = ReadFolder()) return status;
    if (int status = Refusal()) return status;
    Plan();
    if (!o_.dryRun) {
      WriteFolder();
      if (int status = WriteCards()) return status;
    }
    return Finish();
  }

 private:
  // --- reading ---

  int Open() {
    std::error_code ec;
    const bool exists = SyncFolder::Exists(o_.folder);
    std::filesystem::path key = exists ? std::filesystem::canonical(o_.folder, ec)
                                       : std::filesystem::weakly_canonical(std::filesystem::absolute(o_.folder, ec), ec);
    if (ec) key = std::filesystem::absolute(o_.folder).lexically_normal();
    key_ = key.string();
    if (o_.dryRun && ::access(o_.file.c_str(), F_OK) != 0) {
      // Nothing is written: a card file that is not there yet holds no cards and no records.
    } else {
      if (int status = OpenCards(store_, o_.file, !o_.dryRun, io_.err)) return status;
      open_ = true;
      if (store_.ReadOnly() && !o_.dryRun) {
        Say(io_.err, o_.file + " is read-only; nothing was synced");
        return kExitCardFile;
      }
      // Room for every card's entry at once (a count is cheap beside the map growing step by step).
      all_.reserve(static_cast<std::size_t>(store_.CardCount()) * 11 / 10 + 16);
      if (const TableResult r = table_.ReadSyncRecords(key_, [&](std::string_view uid, std::string_view text) {
            Kept k;
            if (ParseRecord(text, k)) {
              all_[std::string(uid)].kept = std::move(k);
              ++keptCount_;
            }
            return true;
          });
          r != TableResult::Ok)
        return StoreFailure(r == TableResult::Busy ? StoreResult::Busy : StoreResult::Failed, store_, o_.file,
                            "nothing was synced", io_.err);
    }
    if (!exists && keptCount_ > 0) {
      Say(io_.err, "the folder " + o_.folder + " is not there, but " + Count(keptCount_, "card was", "cards were") +
                       " synced with it last time (a disk not mounted?); nothing was changed");
      return kExitFolder;
    }
    if (!exists && o_.dryRun) return kExitOk;  // an empty folder, to be made
    std::string error;
    bool busy = false;
    if (!folder_.Open(!exists, error, busy)) {
      Say(io_.err, error + "; nothing was synced");
      return busy ? kExitBusy : kExitFolder;
    }
    folderOpen_ = true;
    if (!o_.dryRun) folder_.RemoveLeftovers();
    return kExitOk;
  }

  int ReadCards() {
    if (!open_) return kExitOk;
    if (!o_.dryRun) {
      if (const StoreResult r = store_.EnsureUids(); r != StoreResult::Ok)
        return StoreFailure(r, store_, o_.file, "the cards could not be given UIDs; nothing was synced", io_.err);
    }
    long provisional = 0;
    const StoreResult r = store_.WalkCardsWithUids("", "", [&](CardId id, std::string_view uid, const CardRecord& card) {
      // Only a dry run meets a card without one: it stands for the UID the run would give it.
      std::string u = uid.empty() ? "(a new UID " + std::to_string(++provisional) + ")" : std::string(uid);
      all_[std::move(u)].card = CardSide{id, Pack(card)};
      ++cardCount_;
      return true;
    });
    if (r != StoreResult::Ok) return StoreFailure(r, store_, o_.file, "the cards could not be read; nothing was synced", io_.err);
    return kExitOk;
  }

  int ReadFolder() {
    if (!folderOpen_) return kExitOk;
    std::vector<FolderFile> listed;
    std::vector<std::string> others;
    std::string error;
    if (!folder_.List(listed, others, error)) {
      Say(io_.err, error + "; nothing was synced");
      return kExitFolder;
    }
    filesListed_ = static_cast<long>(listed.size());
    // The records by file name (the map's nodes stay where they are as it grows).
    std::unordered_map<std::string_view, std::pair<const std::string, Entry>*> keptByName;
    keptByName.reserve(static_cast<std::size_t>(keptCount_));
    for (auto& entry : all_)
      if (entry.second.kept) keptByName.emplace(entry.second.kept->name, &entry);
    std::unordered_map<std::string, std::vector<std::string>> twins;  // a UID more than one file holds
    auto add = [&](const std::string& uid, FileSide side) {
      Entry& e = all_[uid];
      if (!e.file) {
        e.file = std::move(side);
        return;
      }
      auto& names = twins[uid];
      if (names.empty()) names.push_back(e.file->name);
      names.push_back(side.name);
    };
    for (FolderFile& f : listed) {
      const auto known = keptByName.find(f.name);
      if (known != keptByName.end() && known->second->second.kept->stamp == f.stamp) {
        // As the last sync saw it: not read.
        add(known->second->first, FileSide{f.name, f.stamp, false, {}, {}, {}});
        continue;
      }
      FileSide side{f.name, f.stamp, false, {}, {}, {}};
      std::string problem;
      ++filesRead_;
      if (!folder_.Read(f.name, side.bytes, side.stamp, problem) || !side.document.Parse(side.bytes, &problem)) {
        LeftAlone(f.name, "cannot be read as a vCard (" + problem + ")");
        if (known != keptByName.end()) held_.insert(known->second->first);
        continue;
      }
      const auto card = MapCard(side.bytes);
      if (!card) {
        LeftAlone(f.name, "cannot be read as a vCard");
        if (known != keptByName.end()) held_.insert(known->second->first);
        continue;
      }
      side.card = Pack(*card);
      side.read = true;
      // A file without a UID is known by its name; the UID goes into it when it is next written.
      std::string uid = side.document.Uid();
      if (uid.empty()) uid = f.name.substr(0, f.name.size() - 4);
      add(uid, std::move(side));
    }
    for (FolderFile& f : listed) listedNames_.push_back(std::move(f.name));
    for (const std::string& name : others) LeftAlone(name, "is not a plain file");
    for (const auto& [uid, names] : twins) {
      std::string list;
      for (const std::string& n : names) {
        if (!list.empty()) list += ", ";
        list += ShownText(n);
      }
      Problem("the files " + list + " hold the same UID " + ShownText(uid) + "; left alone until one of them is changed");
      filesLeft_ += static_cast<long>(names.size());
      held_.insert(uid);
    }
    return kExitOk;
  }

  // A side that holds nothing but held cards at the last sync is more likely a wrong folder or a
  // disk not mounted than a user who deleted everything.
  int Refusal() {
    if (keptCount_ == 0 || o_.forceDelete) return kExitOk;
    const std::string was = Count(keptCount_, "card was", "cards were");
    if (filesListed_ == 0 && cardCount_ > 0) {
      Say(io_.err, "the folder " + o_.folder + " holds no vCard, but " + was +
                       " synced with it last time (a wrong folder, or a disk not mounted?); nothing was changed. To "
                       "delete those cards from " + o_.file + " too, run again with --force-delete");
      return kExitSyncRefused;
    }
    if (cardCount_ == 0 && filesListed_ > 0) {
      Say(io_.err, o_.file + " holds no card, but " + was + " synced with " + o_.folder +
                       " last time (a wrong card file?); nothing was changed. To delete their files from the folder "
                       "too, run again with --force-delete");
      return kExitSyncRefused;
    }
    return kExitOk;
  }

  // --- deciding ---

  enum class Step { NewFile, ChangeFile, RemoveFile, NewCard, ChangeCard, RemoveCard, Pair, Record, Drop };
  struct Todo {
    Step step;
    std::string uid;
    std::string pairedUid{};       // Pair: the file's UID, which the card takes
    unsigned fields = kAllFields;  // ChangeFile: the card's fields to write into the file
  };

  void Plan() {
    // Most UIDs are in step: counted at once. The rest are taken in the order of their UIDs, so the
    // same run gives the same steps, told in the same order.
    std::vector<std::pair<const std::string, Entry>*> rest;
    for (auto& entry : all_) {
      const Entry& e = entry.second;
      if (e.kept && e.card && e.file && !e.file->read && e.card->card == e.kept->card && e.file->name == e.kept->name) {
        ++inStep_;
        continue;
      }
      if (!held_.count(entry.first)) rest.push_back(&entry);
    }
    std::sort(rest.begin(), rest.end(), [](const auto* x, const auto* y) { return x->first < y->first; });
    std::vector<std::string> newCards, newFiles;
    for (const auto* entry : rest) {
      const std::string& uid = entry->first;
      const Entry& e = entry->second;
      const bool hasK = e.kept.has_value(), hasC = e.card.has_value(), hasF = e.file.has_value();
      if (!hasK) {
        if (hasC && hasF) {
          Both(uid, true);
        } else if (hasC) {
          newCards.push_back(uid);
        } else {
          newFiles.push_back(uid);
        }
        continue;
      }
      const Kept& k = *e.kept;
      const bool cardChanged = hasC && e.card->card != k.card;
      const bool fileChanged = hasF && e.file->read && e.file->card != k.card;
      if (hasC && hasF) {
        if (cardChanged && fileChanged) {
          Both(uid, false);
        } else if (cardChanged) {
          // Only what was changed here: the file's text of every other field stays the truth.
          todo_.push_back({Step::ChangeFile, uid, {}, Differ(e.card->card, k.card)});
        } else if (fileChanged) {
          todo_.push_back({Step::ChangeCard, uid});
        } else if (!(e.file->stamp == k.stamp) || e.file->name != k.name) {
          todo_.push_back({Step::Record, uid});  // the file changed where no card field looks
        } else {
          ++inStep_;
        }
      } else if (hasC) {
        if (cardChanged) {
          Notice(CardName(Unpack(e.card->card)) + ": its file " + Shown(k.name) +
                 " was removed from the folder, but the card was changed since the last sync: it is written again");
          todo_.push_back({Step::NewFile, uid});
        } else {
          todo_.push_back({Step::RemoveCard, uid});
        }
      } else if (hasF) {
        if (fileChanged) {
          Notice(Shown(e.file->name) + ": its card was deleted from " + o_.file +
                 ", but the file was changed since the last sync: the card comes back");
          todo_.push_back({Step::NewCard, uid});
        } else {
          todo_.push_back({Step::RemoveFile, uid});
        }
      } else {
        todo_.push_back({Step::Drop, uid});
      }
    }
    // The first sync of two sides that hold the same people: a new card and a new file that stand
    // for the same card are one.
    std::unordered_map<std::string, std::vector<std::string>> filesByCard;
    for (auto it = newFiles.rbegin(); it != newFiles.rend(); ++it) filesByCard[File(*it).card].push_back(*it);
    std::set<std::string> paired;
    for (const std::string& uid : newCards) {
      auto same = filesByCard.find(Card(uid).card);
      if (same != filesByCard.end() && !same->second.empty()) {
        todo_.push_back({Step::Pair, uid, same->second.back()});
        paired.insert(same->second.back());
        same->second.pop_back();
      } else {
        todo_.push_back({Step::NewFile, uid});
      }
    }
    for (const std::string& uid : newFiles)
      if (!paired.count(uid)) todo_.push_back({Step::NewCard, uid});
  }

  // A UID changed (or new) on both sides.
  void Both(const std::string& uid, bool bothNew) {
    const CardSide& c = Card(uid);
    FileSide& f = File(uid);
    if (c.card == f.card) {
      todo_.push_back({Step::Record, uid});
      return;
    }
    if (o_.prefer == SyncOptions::Prefer::Cards) {
      todo_.push_back({Step::ChangeFile, uid, {}, Differ(c.card, f.card)});
      return;
    }
    if (o_.prefer == SyncOptions::Prefer::Files) {
      todo_.push_back({Step::ChangeCard, uid});
      return;
    }
    ++conflicts_;
    const CardRecord card = Unpack(c.card), file = Unpack(f.card);
    std::string text = "conflict: " + CardName(card) + " (" + Shown(f.name) + ") was " +
                       (bothNew ? "made" : "changed") + " in " + o_.file + " and in the folder since the last sync; both are left as they are (--prefer cards or --prefer files resolves it)";
    for (int field = 0; field < 9; ++field) {
      if (card[field] == file[field]) continue;
      text += "\n  " + std::string(kCardFields[static_cast<std::size_t>(field)].column) + ": the card has \"" +
              FieldText(card[field]) + "\", the file \"" + FieldText(file[field]) + "\"";
    }
    Say(io_.err, text);
  }

  // --- writing the folder ---

  // A file to be written: its bytes staged beside it, put in place once all are on the disk.
  struct Pending {
    std::string uid, name;
    std::optional<FileStamp> expected;  // none: a new file
    SyncFolder::Staged staged;
    std::string card;                   // packed: what the file stands for once written
    std::string told;                   // for --verbose
  };

  void WriteFolder() {
    std::vector<Pending> pending;
    const std::size_t planned = todo_.size();  // a file written may add a change of its card
    folder_.WillStage(static_cast<std::size_t>(std::count_if(todo_.begin(), todo_.end(), [](const Todo& t) {
      return t.step == Step::NewFile || t.step == Step::ChangeFile;
    })));
    for (std::size_t i = 0; i < planned; ++i) {
      const Todo t = todo_[i];
      Pending p;
      if ((t.step == Step::NewFile && NewFile(t, p)) || (t.step == Step::ChangeFile && ChangeFile(t, p)))
        pending.push_back(std::move(p));
    }
    std::string error;
    if (!pending.empty() && !folder_.FlushStaged(error)) {
      Problem(error);
      ++folderFailures_;
      for (const Pending& p : pending) folder_.Discard(p.staged);
      return;
    }
    bool wrote = false;
    for (const Pending& p : pending) {
      if (!Wrote(folder_.Place(p.staged, p.name, p.expected, error), p.name, error)) continue;
      wrote = true;
      Keep(p.uid, p.name, p.staged.stamp, p.card);
      ++(p.expected ? toFolder_.changed : toFolder_.added);
      Verbose(p.told);
      if (p.card != Card(p.uid).card) {
        filesNow_[p.uid] = p.card;
        todo_.push_back({Step::ChangeCard, p.uid});
      }
    }
    for (std::size_t i = 0; i < planned; ++i)
      if (todo_[i].step == Step::RemoveFile) wrote |= RemoveFile(todo_[i]);
    if (wrote && !folder_.Flush(error)) Problem(error);
  }

  bool NewFile(const Todo& t, Pending& p) {
    const CardSide& c = Card(t.uid);
    if (taken_.empty()) taken_.insert(listedNames_.begin(), listedNames_.end());
    if (const auto& k = all_.at(t.uid).kept; k && !taken_.count(k->name)) {
      p.name = k->name;
    } else {
      p.name = SyncFolder::NameFor(t.uid, [&](const std::string& name) { return taken_.count(name) > 0; });
    }
    taken_.insert(p.name);
    std::string error;
    if (!folder_.Stage(NewCardFile(Unpack(c.card), t.uid), "", p.staged, error)) {
      ++folderFailures_;
      Problem(error);
      return false;
    }
    p.uid = t.uid;
    p.card = c.card;
    p.told = Shown(p.name) + ": new, from the card " + CardName(Unpack(c.card));
    return true;
  }

  bool ChangeFile(const Todo& t, Pending& p) {
    const CardSide& c = Card(t.uid);
    FileSide& f = File(t.uid);
    std::string error;
    if (!f.read) {
      FileStamp now;
      ++filesRead_;
      if (!folder_.Read(f.name, f.bytes, now, error) || !(now == f.stamp) || !f.document.Parse(f.bytes, &error)) {
        ++leftForNext_;
        Problem(Shown(f.name) + " changed while the sync ran; it is left for the next sync");
        return false;
      }
      f.card = Pack(MapCard(f.bytes).value_or(CardRecord{}));
      f.read = true;
    }
    const CardRecord card = Unpack(c.card);
    VCardDocument document = f.document;
    if (document.Uid().empty()) document.SetUid(t.uid);
    const std::vector<int> wrong = WriteCardInto(document, card, t.fields);
    const std::string bytes = document.Bytes();
    // What the file holds now is what the card stands for from now on: where it gives a field
    // otherwise (one it cannot hold as the card has it, or one its text gives anew), the card
    // follows it.
    const std::string result = Pack(MapCard(bytes).value_or(card));
    if (!wrong.empty()) {
      std::string fields;
      for (int w : wrong) {
        if (!fields.empty()) fields += ' ';
        fields += kCardFields[static_cast<std::size_t>(w)].column;
      }
      Notice(CardName(card) + ": " + Shown(f.name) + " cannot hold the card exactly; the card takes " + fields +
             " from the file as it now is");
    }
    if (bytes == f.bytes) {
      // Nothing in the file had to change (a field the file gives the same either way).
      Keep(t.uid, f.name, f.stamp, result);
      if (result != c.card) {
        filesNow_[t.uid] = result;
        todo_.push_back({Step::ChangeCard, t.uid});
      }
      return false;
    }
    if (!folder_.Stage(bytes, f.name, p.staged, error)) {
      ++folderFailures_;
      Problem(error);
      return false;
    }
    p.uid = t.uid;
    p.name = f.name;
    p.expected = f.stamp;
    p.card = result;
    p.told = Shown(f.name) + ": changed (" + FieldList(f.card, c.card, t.fields) + "), from the card " + CardName(card);
    return true;
  }

  bool RemoveFile(const Todo& t) {
    const FileSide& f = File(t.uid);
    std::string error;
    const FolderWrite w = folder_.Remove(f.name, f.stamp, error);
    if (!Wrote(w, f.name, error)) return false;
    drops_.push_back(t.uid);
    ++toFolder_.removed;
    Verbose(Shown(f.name) + ": removed, as its card was deleted from " + o_.file);
    return true;
  }

  bool Wrote(FolderWrite w, const std::string& name, const std::string& error) {
    if (w == FolderWrite::Ok) return true;
    if (w == FolderWrite::Changed) {
      ++leftForNext_;
      Problem(Shown(name) + " changed while the sync ran; it is left for the next sync");
    } else {
      ++folderFailures_;
      Problem(error);
    }
    return false;
  }

  void Keep(const std::string& uid, const std::string& name, const FileStamp& stamp, const std::string& card) {
    records_[uid] = Kept{name, stamp, card};
  }

  // --- writing the card file ---

  int WriteCards() {
    bool any = !records_.empty() || !drops_.empty();
    for (const Todo& t : todo_)
      if (t.step != Step::NewFile && t.step != Step::ChangeFile && t.step != Step::RemoveFile) any = true;
    if (!any) return kExitOk;
    if (const StoreResult r = store_.BeginTransaction(); r != StoreResult::Ok)
      return StoreFailure(r, store_, o_.file, "the cards were not changed (the folder's files that were written stand; "
                                              "the next sync finishes the work)", io_.err);
    for (const Todo& t : todo_) {
      const StoreResult r = CardStep(t);
      if (r == StoreResult::Ok || r == StoreResult::NoCurrentCard || r == StoreResult::Exists) continue;
      store_.Rollback();
      return StoreFailure(r, store_, o_.file, "the cards were not changed (the next sync finishes the work)", io_.err);
    }
    for (const std::string& uid : drops_) table_.DropSyncRecord(key_, uid);
    for (const auto& [uid, k] : records_) {
      if (const TableResult r = table_.PutSyncRecord(key_, uid, RecordText(k)); r != TableResult::Ok) {
        store_.Rollback();
        return StoreFailure(r == TableResult::Busy ? StoreResult::Busy : StoreResult::Failed, store_, o_.file,
                            "the cards were not changed (the next sync finishes the work)", io_.err);
      }
    }
    if (const StoreResult r = store_.Commit(); r != StoreResult::Ok)
      return StoreFailure(r, store_, o_.file, "the cards were not changed (the next sync finishes the work)", io_.err);
    return kExitOk;
  }

  StoreResult CardStep(const Todo& t) {
    switch (t.step) {
      case Step::NewCard: {
        const FileSide& f = File(t.uid);
        CardId id = 0;
        const StoreResult r = store_.InsertCard(Unpack(f.card), t.uid, id);
        if (r == StoreResult::Exists) return Meanwhile("a card with the UID of " + Shown(f.name) + " was made");
        if (r != StoreResult::Ok) return r;
        Keep(t.uid, f.name, f.stamp, f.card);
        ++toCards_.added;
        Verbose(o_.file + ": new card " + CardName(Unpack(f.card)) + ", from " + Shown(f.name));
        return r;
      }
      case Step::ChangeCard: {
        const CardSide& c = Card(t.uid);
        const auto now = filesNow_.find(t.uid);
        const FileSide& f = File(t.uid);
        const std::string& card = now != filesNow_.end() ? now->second : f.card;
        const StoreResult r = store_.UpdateCard(c.id, Unpack(c.card), Unpack(card));
        if (r == StoreResult::NoCurrentCard) {
          records_.erase(t.uid);
          return Meanwhile("the card " + CardName(Unpack(c.card)) + " was changed or deleted");
        }
        if (r != StoreResult::Ok) return r;
        if (now == filesNow_.end()) Keep(t.uid, f.name, f.stamp, card);
        ++toCards_.changed;
        Verbose(o_.file + ": card " + CardName(Unpack(card)) + " changed (" + FieldList(c.card, card) + "), from " +
                Shown(f.name));
        return r;
      }
      case Step::RemoveCard: {
        const CardSide& c = Card(t.uid);
        const StoreResult r = store_.DeleteCard(c.id, Unpack(c.card));
        if (r == StoreResult::NoCurrentCard) return Meanwhile("the card " + CardName(Unpack(c.card)) + " was changed");
        if (r != StoreResult::Ok) return r;
        drops_.push_back(t.uid);
        ++toCards_.removed;
        Verbose(o_.file + ": card " + CardName(Unpack(c.card)) + " deleted, as its file " + Shown(Kept_(t.uid).name) +
                " was removed");
        return r;
      }
      case Step::Pair: {
        const CardSide& c = Card(t.uid);
        const FileSide& f = File(t.pairedUid);
        const StoreResult r = store_.SetCardUid(c.id, t.pairedUid);
        if (r == StoreResult::Exists || r == StoreResult::NoCurrentCard)
          return Meanwhile("the card " + CardName(Unpack(c.card)) + " was changed");
        if (r != StoreResult::Ok) return r;
        Keep(t.pairedUid, f.name, f.stamp, c.card);
        ++paired_;
        Verbose(o_.file + ": card " + CardName(Unpack(c.card)) + " is the one in " + Shown(f.name));
        return r;
      }
      case Step::Record: {
        const FileSide& f = File(t.uid);
        Keep(t.uid, f.name, f.stamp, f.card);
        ++inStep_;
        return StoreResult::Ok;
      }
      case Step::Drop: drops_.push_back(t.uid); return StoreResult::Ok;
      default: return StoreResult::Ok;
    }
  }

  StoreResult Meanwhile(const std::string& what) {
    ++leftForNext_;
    Problem(what + " while the sync ran; it is left for the next sync");
    return StoreResult::NoCurrentCard;
  }

  // --- telling ---

  std::string Shown(const std::string& name) const { return ShownText((std::filesystem::path(o_.folder) / name).string()); }

  void LeftAlone(const std::string& name, const std::string& why) {
    ++filesLeft_;
    Problem(Shown(name) + " " + why + "; left alone");
  }
  void Problem(const std::string& text) { Say(io_.err, text); }
  void Notice(const std::string& text) { Say(io_.err, text); }
  void Verbose(const std::string& text) {
    if (o_.verbose) Say(io_.err, text);
  }

  // In a dry run, what would be done.
  void TellPlan() {
    for (const Todo& t : todo_) {
      const Entry& e = all_.at(t.uid);
      const auto& c = e.card;
      const auto& f = e.file;
      switch (t.step) {
        case Step::NewFile: Say(io_.err, "would write a new file for the card " + CardName(Unpack(c->card))); ++toFolder_.added; break;
        case Step::ChangeFile:
          Say(io_.err, "would change " + Shown(f->name) + " (" +
                           (f->read ? FieldList(f->card, c->card, t.fields) : FieldNames(t.fields)) + "), from the card " +
                           CardName(Unpack(c->card)));
          ++toFolder_.changed;
          break;
        case Step::RemoveFile: Say(io_.err, "would remove " + Shown(f->name)); ++toFolder_.removed; break;
        case Step::NewCard: Say(io_.err, "would make the card " + CardName(Unpack(f->card)) + ", from " + Shown(f->name)); ++toCards_.added; break;
        case Step::ChangeCard:
          Say(io_.err, "would change the card " + CardName(Unpack(c->card)) + " (" +
                           FieldList(c->card, f->card) + "), from " + Shown(f->name));
          ++toCards_.changed;
          break;
        case Step::RemoveCard: Say(io_.err, "would delete the card " + CardName(Unpack(c->card))); ++toCards_.removed; break;
        case Step::Pair:
          Say(io_.err, "would pair the card " + CardName(Unpack(c->card)) + " with " + Shown(File(t.pairedUid).name));
          ++paired_;
          break;
        case Step::Record: ++inStep_; break;
        case Step::Drop: break;
      }
    }
  }

  int Finish() {
    if (o_.dryRun) TellPlan();
    auto side = [](const char* to, const Counts& n) {
      return std::string(to) + " " + std::to_string(n.added) + " new, " + std::to_string(n.changed) + " changed, " +
             std::to_string(n.removed) + " deleted";
    };
    std::string text = std::string(o_.dryRun ? "would sync " : "synced ") + o_.file + " with " + o_.folder + ": " +
                       side(("to the folder"), toFolder_) + "; " + side(("to the cards"), toCards_);
    if (paired_ > 0) text += "; " + Count(paired_, "card paired with its file", "cards paired with their files");
    text += "; " + Count(inStep_, "card", "cards") + " in step";
    if (conflicts_ > 0) text += "; " + Count(conflicts_, "conflict", "conflicts") + " left (see above)";
    if (filesLeft_ > 0) text += "; " + Count(filesLeft_, "file", "files") + " left alone (see above)";
    if (leftForNext_ > 0) text += "; " + Count(leftForNext_, "change", "changes") + " left for the next sync (see above)";
    if (o_.verbose) text += "; " + Count(filesRead_, "file", "files") + " read";
    if (o_.dryRun) text += "; nothing was changed (dry run)";
    Say(io_.err, text);
    if (folderFailures_ > 0) return kExitFolder;
    if (leftForNext_ > 0) return kExitBusy;
    if (conflicts_ > 0) return kExitConflicts;
    if (filesLeft_ > 0) return kExitFilesLeft;
    return kExitOk;
  }

  struct Counts {
    long added = 0, changed = 0, removed = 0;
  };

  const SyncOptions& o_;
  CardsIo& io_;
  TableStore table_;
  CardStore store_{table_};
  bool open_ = false;
  SyncFolder folder_;
  bool folderOpen_ = false;
  std::string key_;  // the folder, as its records are kept
  // Each UID with what the last sync saw, its card and its file, those it has.
  struct Entry {
    std::optional<Kept> kept;
    std::optional<CardSide> card;
    std::optional<FileSide> file;
  };
  std::unordered_map<std::string, Entry> all_;
  long keptCount_ = 0, cardCount_ = 0;
  CardSide& Card(const std::string& uid) { return *all_.at(uid).card; }
  FileSide& File(const std::string& uid) { return *all_.at(uid).file; }
  const Kept& Kept_(const std::string& uid) { return *all_.at(uid).kept; }
  std::set<std::string> held_;   // UIDs left alone this time
  std::vector<std::string> listedNames_;        // the folder's files
  std::unordered_set<std::string> taken_;       // their names and those of new files, once one is made
  long filesListed_ = 0;
  std::vector<Todo> todo_;
  std::map<std::string, Kept> records_;  // to be kept, by UID
  std::vector<std::string> drops_;       // records to go
  std::unordered_map<std::string, std::string> filesNow_;  // the card a file written stands for
  Counts toFolder_, toCards_;
  long paired_ = 0, inStep_ = 0, conflicts_ = 0, filesLeft_ = 0, leftForNext_ = 0, folderFailures_ = 0, filesRead_ = 0;
};

}  // namespace

int RunSync(const SyncOptions& options, CardsIo& io) { return Sync(options, io).Run(); }

}  // namespace corvane

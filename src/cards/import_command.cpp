// import: cards from a CSV or vCard file into the card file, all of them or none.
//
// The cards go in inside one transaction, which takes the file's write lock for as long as the
// import runs and is committed once the whole file has been read; an error in the file, a failed
// write or a stop of any kind before the commit (a kill included) leaves the card file as it was.
// Into an empty card file, and into a filled one when the import is large beside it, the nine
// indexes are set aside for the rows and made after them, inside the same transaction (the engine
// builds an index from sorted rows several times faster than it keeps one up to date row by row).
//
// Duplicates: a card whose record is the same as an earlier record of the file (equal as the file
// holds it, whatever cards they came to) is skipped; so is a card whose nine fields equal a card
// stored before the import began. Each skipped card is named, with its line and why. The stored
// cards are looked for in a table of their fields' hashes, made once from one read of the file in
// the order the cards were written, so the cost of a card does not grow with the cards that share
// its name; a hash found is confirmed by reading that one card.
//
// The user is told of every change at its file and line; a kind of note that many cards have is
// shown for the first few and then summed up ("3,412 cards had a third telephone number that was
// not kept"), unless --verbose. With --dry-run nothing is written: the cards that would be stored
// are shown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>

#include "cards/commands.h"
#include "cards/field_text.h"
#include "cards/line_reader.h"
#include "cards/text_decoding.h"
#include "platform/table_store.h"
#include "platform/types.h"

namespace corvane {

namespace {

constexpr long kShownPerKind = 5;  // cards whose notes of one kind are shown before they are summed up

struct FileHandle {
  int fd = -1;
  bool own = false;
  ~FileHandle() {
    if (own && fd >= 0) ::close(fd);
  }
};

std::string Plural(long n, const char* one, const char* many) {
  return Counted(static_cast<std::size_t>(n)) + " " + (n == 1 ? one : many);
}

std::uint64_t CardHash(const CardRecord& card) {
  char all[160];  // the nine fields, each exactly its width: 140 bytes
  std::size_t at = 0;
  for (std::size_t i = 0; i < card.fields.size(); ++i) {
    const std::size_t width = static_cast<std::size_t>(kCardFields[i].width);
    std::memcpy(all + at, card.fields[i].data(), std::min(width, card.fields[i].size()));
    at += width;
  }
  const std::uint64_t h = XXH3_64bits(all, at);
  return h == 0 ? 1 : h;
}

// A record of the file, by 96 bits of its fingerprint, and the line of the card it gave.
struct RecordKey {
  std::uint64_t low = 0;
  std::uint32_t high = 0;
  friend bool operator==(const RecordKey&, const RecordKey&) = default;
};

// Open addressing with linear probing: keys that are never 0, a table at most three quarters full.
template <typename Key, typename Value>
class FlatMap {
 public:
  // The value of key, or nullptr.
  const Value* Find(const Key& key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = Start(key);; i = (i + 1) & mask_) {
      if (slots_[i].key == Key{}) return nullptr;
      if (slots_[i].key == key) return &slots_[i].value;
    }
  }
  // Adds key with value unless it is there.
  void Add(const Key& key, const Value& value) {
    if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
    for (std::size_t i = Start(key);; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return;
      if (slots_[i].key == Key{}) {
        slots_[i] = {key, value};
        ++size_;
        return;
      }
    }
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
  };
  static std::uint64_t HashOf(std::uint64_t k) { return k * 0x9E3779B97F4A7C15ULL; }
  static std::uint64_t HashOf(const RecordKey& f) { return f.low ^ (f.high * 0x9E3779B97F4A7C15ULL); }
  std::size_t Start(const Key& key) const { return static_cast<std::size_t>(HashOf(key) >> 20) & mask_; }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    size_ = 0;
    for (const Slot& s : old)
      if (!(s.key == Key{})) Add(s.key, s.value);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0, size_ = 0;
};

RecordKey KeyOf(const Fingerprint& f) {
  RecordKey key{f.low, static_cast<std::uint32_t>(f.high)};
  if (key == RecordKey{}) key.low = 1;
  return key;
}


class Import {
 public:
  Import(const ImportOptions& options, CardsIo& io) : options_(options), io_(io) {
    name_ = options.input == "-" ? "(standard input)" : options.input;
  }

  int Run() {
    FileHandle input;
    if (options_.input == "-") {
      input.fd = io_.in;
    } else {
      input.fd = ::open(options_.input.c_str(), O_RDONLY | O_CLOEXEC);
      input.own = true;
      if (input.fd < 0) {
        Say(io_.err, "cannot read " + options_.input + ": " + std::strerror(errno) + "; nothing imported");
        return kExitInput;
      }
    }
    LineReader lines(input.fd);
    SourceOptions sourceOptions{{}, options_.separator, options_.map};
    if (!options_.charset.empty()) {
      // A charset that keeps ASCII is read value by value; any other (UTF-16 ...) whole.
      if (KeepsAscii(options_.charset)) {
        sourceOptions.charset = options_.charset;
      } else if (!lines.SetEncoding(options_.charset)) {
        Say(io_.err, "--charset: \"" + ShownText(options_.charset) + "\" is not a charset this system knows");
        return kExitUsage;
      }
    }
    if (int status = OpenStore(input.fd)) return status;
    const InputKind kind = options_.kind ? *options_.kind : DetectKind(lines);
    if (!lines.Encoding().empty()) io_.err.Write(name_ + ": the file is in " + lines.Encoding() + "; read as such\n");
    auto source = MakeCardSource(kind, lines, sourceOptions);
    CardWriter shown(CardFormat::Text, io_.out);
    ImportedCard imported;
    while (source->Next(imported)) {
      Notices(*source);
      ++cards_;
      Tell(imported);
      if (!imported.keep) {
        ++left_;
        continue;
      }
      if (int status = Take(imported, shown)) return status;
    }
    Notices(*source);
    if (!source->Error().empty()) {
      store_.Rollback();
      Warn(source->ErrorLine(), source->Error() + "; nothing imported");
      return kExitInput;
    }
    if (source->CutShort()) {
      store_.Rollback();
      Warn(source->CutShortLine(),
           "the file ends inside a quoted value that begins in this record (a quote is missing or the file is cut "
           "short: every line after it would be one value); nothing imported");
      return kExitInput;
    }
    SumUp();
    if (const std::string summary = source->NotKeptSummary(); !summary.empty())
      io_.err.Write(EscapeControls(name_ + ": not kept, as no field of a card holds them: " + summary) + "\n");
    if (options_.dryRun) {
      if (!shown.Finish()) {
        Say(io_.err, "the cards could not all be written to standard output");
        return kExitOutput;
      }
    } else if (imported_ > 0) {
      if (const StoreResult r = store_.Commit(); r != StoreResult::Ok)
        return StoreFailure(r, store_, options_.file, "nothing imported", io_.err);
    } else {
      store_.Rollback();  // nothing to store: the file stays exactly as it was
    }
    Say(io_.err, Summary(lines.Encoding()));
    // A file of cards none of which could be stored is not an import that worked.
    if (cards_ > 0 && imported_ == 0 && duplicates_ == 0) return kExitInput;
    return kExitOk;
  }

 private:
  int OpenStore(int input) {
    if (options_.dryRun) {
      // Nothing is written: a card file that is not there yet only means no card is a duplicate.
      if (::access(options_.file.c_str(), F_OK) != 0) return kExitOk;
      if (int status = OpenCards(store_, options_.file, false, io_.err)) return status;
      open_ = true;
      return LoadStored();
    }
    if (int status = OpenCards(store_, options_.file, true, io_.err)) return status;
    open_ = true;
    if (const StoreResult r = store_.BeginTransaction(); r != StoreResult::Ok)
      return StoreFailure(r, store_, options_.file, "nothing imported", io_.err);
    bool empty = false;
    if (const StoreResult r = store_.IsEmpty(empty); r != StoreResult::Ok) return Failed(r);
    if (!empty)
      if (int status = LoadStored()) return status;
    // The nine indexes are made after the cards when that is the quicker way: always into an empty
    // file, and into a filled one when the file to import is large beside it (making an index
    // costs about a fifth of keeping it up to date card by card, per card). The cards a file holds
    // are told by its size, at the most a card in 250 bytes (a vCard with all nine fields).
    struct stat st {};
    const long incoming = ::fstat(input, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size / 250) : 0;
    if (empty || incoming * 4 >= storedCards_) {
      if (const StoreResult r = store_.SetAsideIndexes(); r != StoreResult::Ok) return Failed(r);
      indexesAside_ = true;
    }
    return kExitOk;
  }

  // The hashes of the stored cards, each with one card that has it.
  int LoadStored() {
    const StoreResult r = store_.WalkStored([&](CardId id, const CardRecord& card) {
      stored_.Add(CardHash(card), id);
      anyStored_ = true;
      ++storedCards_;
      lastStored_ = std::max(lastStored_, id);
      return true;
    });
    return r == StoreResult::Ok ? kExitOk : Failed(r);
  }

  int Failed(StoreResult r) {
    store_.Rollback();
    return StoreFailure(r, store_, options_.file, "nothing imported", io_.err);
  }

  // Whether a card equal to this one was stored before the import.
  StoreResult StoredBefore(const CardRecord& card, bool& found) {
    found = false;
    if (!anyStored_) return StoreResult::Ok;
    const CardId* id = stored_.Find(CardHash(card));
    if (!id) return StoreResult::Ok;
    if (const StoreResult r = store_.Holds(*id, card, found); r != StoreResult::Ok || found) return r;
    // Another card with the same hash (one in 2^64): ask the file itself, through its indexes, or
    // without them, card by card, while they are set aside.
    if (!indexesAside_) return store_.Contains(card, found);
    return store_.WalkStored([&](CardId other, const CardRecord& stored) {
      found = other <= lastStored_ && stored == card;
      return !found;
    });
  }

  std::string Named(const ImportedCard& c) const {
    std::string last = FieldText(c.card[HEADING1]), first = FieldText(c.card[HEADING2]);
    return "\"" + last + (last.empty() || first.empty() ? "" : ", ") + first + "\"";
  }

  // One card that may be stored: a duplicate is skipped and named, any other card stored (or shown).
  int Take(const ImportedCard& imported, CardWriter& shown) {
    const RecordKey record = KeyOf(imported.record);
    if (const int* earlier = records_.Find(record)) {
      ++duplicates_;
      Warn(imported.line, "card " + std::to_string(imported.number) + ": " + Named(imported) +
                              " skipped: the same record as the card of line " + std::to_string(*earlier));
      return kExitOk;
    }
    records_.Add(record, imported.line);
    bool stored = false;
    if (const StoreResult r = StoredBefore(imported.card, stored); r != StoreResult::Ok) return Failed(r);
    if (stored) {
      ++duplicates_;
      Warn(imported.line, "card " + std::to_string(imported.number) + ": " + Named(imported) +
                              " skipped: equal to a card already in " + options_.file);
      return kExitOk;
    }
    if (options_.dryRun) {
      shown.Write(imported.card);
    } else if (const StoreResult r = Insert(imported); r != StoreResult::Ok) {
      return Failed(r);
    }
    ++imported_;
    cutCards_ += imported.cut ? 1 : 0;
    changedCards_ += !imported.cut && imported.changed ? 1 : 0;
    return kExitOk;
  }

  // The card's notes: each, or, for a kind many cards have, those of the first few cards.
  void Tell(const ImportedCard& imported) {
    std::vector<const char*> counted;
    for (const ReaderNotice& n : imported.notes) {
      if (n.kind) {
        auto [at, fresh] = kindIndex_.emplace(n.kind, kinds_.size());
        if (fresh) kinds_.push_back({n.kind, 0});
        Kind& kind = kinds_[at->second];
        if (std::find(counted.begin(), counted.end(), n.kind) == counted.end()) {
          counted.push_back(n.kind);
          ++kind.cards;
        }
        if (!options_.verbose && kind.cards > kShownPerKind) continue;
      }
      Warn(n.line, "card " + std::to_string(imported.number) + ": " + n.text);
    }
  }

  void SumUp() {
    if (options_.verbose) return;
    for (const Kind& kind : kinds_)
      if (kind.cards > kShownPerKind)
        io_.err.Write(name_ + ": " + Plural(kind.cards, "card", "cards") + " " + kind.text + " (the first " +
                      std::to_string(kShownPerKind) + " are shown above; --verbose shows each)\n");
  }

  // The card keeps the UID it came with, unless another card has it already.
  StoreResult Insert(const ImportedCard& imported) {
    CardId id = 0;
    StoreResult r = store_.InsertCard(imported.card, imported.uid, id);
    if (r != StoreResult::Exists) return r;
    Warn(imported.line, "card " + std::to_string(imported.number) + ": its UID \"" + ShownText(imported.uid) +
                            "\" is another card's; it gets a UID of its own");
    return store_.InsertCard(imported.card, "", id);
  }

  void Notices(CardSource& source) {
    for (const ReaderNotice& n : source.TakeNotices()) Warn(n.line, n.text);
  }

  void Warn(int line, const std::string& text) {
    io_.err.Write(EscapeControls(name_ + ":" + std::to_string(line) + ": " + text) + "\n");
    io_.err.MaybeFlush();
  }

  std::string Summary(const std::string& encoding) const {
    std::string text = options_.dryRun ? "would import " : "imported ";
    text += Plural(imported_, "card", "cards") + " from " + name_;
    if (!encoding.empty()) text += " (" + encoding + ")";
    if (cutCards_ > 0 || changedCards_ > 0) {
      std::string parts;
      if (cutCards_ > 0) parts += Counted(static_cast<std::size_t>(cutCards_)) + " with a value cut";
      if (changedCards_ > 0)
        parts += (parts.empty() ? "" : ", ") + Counted(static_cast<std::size_t>(changedCards_)) + " changed";
      text += " (" + parts + ")";
    }
    if (duplicates_ > 0)
      text += "; " + Plural(duplicates_, "duplicate", "duplicates") + (options_.dryRun ? " would be" : "") + " skipped";
    if (left_ > 0) text += "; " + Plural(left_, "card", "cards") + " not imported (see above)";
    if (options_.dryRun) text += "; nothing was stored (dry run)";
    return text;
  }

  struct Kind {
    const char* text;
    long cards;
  };

  const ImportOptions& options_;
  CardsIo& io_;
  std::string name_;
  TableStore table_;
  CardStore store_{table_};
  bool open_ = false;
  FlatMap<std::uint64_t, CardId> stored_;  // the cards stored before the import, by their hashes
  bool anyStored_ = false;
  long storedCards_ = 0;
  CardId lastStored_ = 0;     // the last card stored before the import (later ones are its own)
  bool indexesAside_ = false;
  FlatMap<RecordKey, int> records_;        // the records of the file kept so far, with their lines
  std::map<std::string, std::size_t> kindIndex_;
  std::vector<Kind> kinds_;  // in the order they first came
  long cards_ = 0, imported_ = 0, duplicates_ = 0, left_ = 0, cutCards_ = 0, changedCards_ = 0;
};

}  // namespace

int RunImport(const ImportOptions& options, CardsIo& io) { return Import(options, io).Run(); }

}  // namespace corvane

// import: cards from a CSV or vCard file into the card file, all of them or none.
//
// The cards go in inside one transaction, which takes the file's write lock for as long as the
// import runs and is committed once the whole file has been read; an error in the file, a failed
// write or a stop of any kind before the commit (a kill included) leaves the card file as it was.
// A card whose nine fields equal a stored card's (or an earlier card's of the same file) is skipped
// and counted. With --dry-run nothing is written: the cards that would be stored are shown.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "cards/commands.h"
#include "cards/field_text.h"
#include "cards/line_reader.h"
#include "platform/table_store.h"
#include "platform/types.h"

namespace corvane {

namespace {

struct FileHandle {
  int fd = -1;
  bool own = false;
  ~FileHandle() {
    if (own && fd >= 0) ::close(fd);
  }
};

std::string Plural(long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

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
    if (int status = OpenStore()) return status;
    LineReader lines(input.fd);
    const InputKind kind = options_.kind ? *options_.kind : DetectKind(lines);
    auto source = MakeCardSource(kind, lines);
    CardWriter shown(CardFormat::Text, io_.out);
    ImportedCard imported;
    while (source->Next(imported)) {
      Notices(*source);
      for (const ReaderNotice& n : imported.notes)
        Warn(n.line, "card " + std::to_string(imported.number) + ": " + n.text);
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
    if (const std::string summary = source->NotKeptSummary(); !summary.empty())
      io_.err.Write(EscapeControls(name_ + ": not kept, as no field of a card holds them: " + summary) + "\n");
    if (options_.dryRun) {
      if (!shown.Finish()) {
        Say(io_.err, "the cards could not all be written to standard output");
        return kExitOutput;
      }
    } else if (const StoreResult r = store_.Commit(); r != StoreResult::Ok) {
      return StoreFailure(r, store_, options_.file, "nothing imported", io_.err);
    }
    Say(io_.err, Summary());
    return kExitOk;
  }

 private:
  int OpenStore() {
    if (options_.dryRun) {
      // Nothing is written: a card file that is not there yet only means no card is a duplicate.
      if (::access(options_.file.c_str(), F_OK) != 0) return kExitOk;
      if (int status = OpenCards(store_, options_.file, false, io_.err)) return status;
      open_ = true;
      return kExitOk;
    }
    if (int status = OpenCards(store_, options_.file, true, io_.err)) return status;
    open_ = true;
    if (const StoreResult r = store_.BeginTransaction(); r != StoreResult::Ok)
      return StoreFailure(r, store_, options_.file, "nothing imported", io_.err);
    return kExitOk;
  }

  // One card that may be stored: a duplicate is counted, any other card stored (or shown).
  int Take(const ImportedCard& imported, CardWriter& shown) {
    const CardRecord& card = imported.card;
    bool stored = false;
    if (const StoreResult r = open_ ? store_.Contains(card, stored) : StoreResult::Ok; r != StoreResult::Ok) {
      store_.Rollback();
      return StoreFailure(r, store_, options_.file, "nothing imported", io_.err);
    }
    if (stored || (options_.dryRun && !seen_.insert(card.fields).second)) {
      ++duplicates_;
      return kExitOk;
    }
    if (options_.dryRun) {
      shown.Write(card);
    } else if (const StoreResult r = Insert(imported); r != StoreResult::Ok) {
      store_.Rollback();
      return StoreFailure(r, store_, options_.file, "nothing imported", io_.err);
    }
    ++imported_;
    return kExitOk;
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

  std::string Summary() const {
    std::string text = options_.dryRun ? "would import " : "imported ";
    text += Plural(imported_, "card", "cards") + " from " + name_;
    if (duplicates_ > 0)
      text += "; " + Plural(duplicates_, "duplicate", "duplicates") + (options_.dryRun ? " would be" : "") + " skipped";
    if (left_ > 0) text += "; " + Plural(left_, "card", "cards") + " not imported (see above)";
    if (options_.dryRun) text += "; nothing was stored (dry run)";
    return text;
  }

  const ImportOptions& options_;
  CardsIo& io_;
  std::string name_;
  TableStore table_;
  CardStore store_{table_};
  bool open_ = false;
  std::set<std::array<std::string, 9>> seen_;  // a dry run's cards, as a real run would have stored them
  long imported_ = 0, duplicates_ = 0, left_ = 0;
};

}  // namespace

int RunImport(const ImportOptions& options, CardsIo& io) { return Import(options, io).Run(); }

}  // namespace corvane

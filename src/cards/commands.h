// The companion command's subcommands, each a function from its options to an exit status. They
// open the card file as the full-screen program does (write-ahead logging, the same busy wait), so
// either may run while the other has the file open, and they write their text through the given
// outputs: cards to out, messages to err, each message beginning "corvane-cards: " or with the place
// in a file it concerns ("cards.vcf:12: card 3: ...").
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cards/card_source.h"
#include "cards/card_writers.h"
#include "cards/output.h"
#include "store/card_store.h"

namespace corvane {

// What scripts can rely on.
enum ExitStatus : int {
  kExitOk = 0,
  kExitNoMatch = 1,       // find, delete, dups: no card matched (nothing was changed)
  kExitUsage = 2,         // the command line is wrong
  kExitInput = 3,         // import: the file cannot be read as cards; nothing was stored
  kExitCardFile = 4,      // the card file cannot be opened, read or written; nothing was changed
  kExitBusy = 5,          // another program held the card file past the wait, or the cards changed
                          // while delete asked; nothing was changed: try again
  kExitNotConfirmed = 6,  // delete without --yes or a typed yes; nothing was deleted
  kExitOutput = 7,        // the cards could not all be written to standard output
  kExitDamaged = 8,       // the card file is damaged: nothing was changed, and the cards shown
                          // stop where the damage begins
  kExitConflicts = 9,     // sync: cards changed on both sides are left as they are (--prefer);
                          // everything else was synced
  kExitFilesLeft = 10,    // sync: files that cannot be read as a vCard (or share a UID) are left
                          // alone; everything else was synced
  kExitSyncRefused = 11,  // sync: one side holds no cards but held some at the last sync; nothing
                          // was changed (--force-delete)
  kExitFolder = 12,       // sync: the folder cannot be read or written
};

struct CardsIo {
  Output& out;
  Output& err;
  int in = 0;  // standard input, for import from "-"
  // Asks the user on the terminal and gives the typed line; empty when there is no terminal.
  std::function<std::optional<std::string>(const std::string& question)> ask{};
};

struct ExportOptions {
  std::string file = kCardFileName;
  CardFormat format = CardFormat::Csv;
  int order = HEADING1;  // the field whose index gives the order
};

// The cards whose field begins with the prefix, as the look-up finds them.
struct Selection {
  std::string file = kCardFileName;
  int field = HEADING1;
  std::string prefix;  // UTF-8, as typed
};

struct ImportOptions {
  std::string file = kCardFileName;
  std::string input;  // a path, or "-" for standard input
  std::optional<InputKind> kind{};  // none: told by the file's first line
  bool dryRun = false;
};

struct SyncOptions {
  std::string file = kCardFileName;
  std::string folder;  // the vdir
  enum class Prefer { None, Cards, Files } prefer = Prefer::None;  // how conflicts are resolved
  bool forceDelete = false;
  bool dryRun = false;
  bool verbose = false;
};

int RunExport(const ExportOptions& options, CardsIo& io);
int RunSync(const SyncOptions& options, CardsIo& io);
int RunFind(const Selection& selection, CardFormat format, CardsIo& io);
int RunDelete(const Selection& selection, bool yes, CardsIo& io);
int RunDups(const std::string& file, CardsIo& io);
int RunCheck(const std::string& file, CardsIo& io);
int RunImport(const ImportOptions& options, CardsIo& io);

// Shared by the subcommands.
// "corvane-cards: " text, and a line end; the text's control characters escaped, as every
// message of the command has them (a name or an engine's message may hold any byte).
void Say(Output& err, const std::string& text);
// Opens the card file; kExitOk, or the status after saying why not. Only import makes a new file.
int OpenCards(CardStore& store, const std::string& file, bool create, Output& err);
// The status of a store operation that gave result, after saying what failed: busy (another program
// held the file past the wait), damaged, read-only, or failed.
int StoreFailure(StoreResult result, CardStore& store, const std::string& file, const std::string& what,
                 Output& err);

}  // namespace corvane

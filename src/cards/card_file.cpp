// Opening the card file for the companion command, and what its failures come to.
#include "platform/table_store.h"
#include "platform/types.h"

#include "cards/commands.h"

namespace corvane {

void Say(Output& err, const std::string& text) {
  err.Write("corvane-cards: ");
  err.Write(EscapeControls(text));
  err.Write("\n");
  err.Flush();
}

int OpenCards(CardStore& store, const std::string& file, bool create, Output& err) {
  // The count is not needed by any subcommand: counting a million cards would cost more than a find.
  TableOpenOptions options;
  options.create = create;
  options.countAtOpen = false;
  // An export walks every page of the file: read into the bounded cache, not mapped, so the command
  // needs no more memory for a million cards than for a thousand.
  options.mapped = false;
  std::string error;
  const StoreResult r = OpenCardFile(store, &error, file, options);
  if (r == StoreResult::Ok) return kExitOk;
  Say(err, error);
  if (r == StoreResult::Busy) return kExitBusy;
  return r == StoreResult::Damaged ? kExitDamaged : kExitCardFile;
}

int StoreFailure(StoreResult result, CardStore& store, const std::string& file, const std::string& what,
                 Output& err) {
  if (result == StoreResult::Busy) {
    Say(err, what + ": another program held " + file + " past the wait; nothing was changed, try again");
    return kExitBusy;
  }
  if (result == StoreResult::Damaged) {
    Say(err, what + ": " + file + " is damaged (" + store.Table().LastError() + "), and nothing was changed; " +
                 DamagedAdvice(file));
    return kExitDamaged;
  }
  if (store.ReadOnly()) {
    Say(err, what + ": " + file + " is read-only; nothing was changed");
    return kExitCardFile;
  }
  Say(err, what + ": " + file + " could not be used (" + store.Table().LastError() +
               "); nothing was changed");
  return kExitCardFile;
}

}  // namespace corvane

// The subcommands that read the card file: export, find, dups and check, and delete, which reads
// before it removes. Each walk goes over one index with one statement from its first card to its
// last, so a million cards go out in constant memory. None of the reads changes a byte of the file
// (OpenCards makes nothing); a walk that meets damage stops there and says so with its status.
#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "cards/commands.h"
#include "cards/field_text.h"
#include "platform/table_store.h"
#include "platform/types.h"

namespace corvane {

namespace {

const char* IndexOf(int field) { return kCardFields[static_cast<std::size_t>(field)].index; }

int Finished(CardWriter& writer, Output& err) {
  if (writer.Finish()) return kExitOk;
  Say(err, "the cards could not all be written to standard output");
  return kExitOutput;
}

// The search text in code page 437; false when it holds a character no card can hold.
bool SearchText(const std::string& utf8, std::string& cp437) {
  cp437.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    const auto u = DecodeUtf8(utf8, i);
    const int code = u ? UnicodeToCp437(*u) : -1;
    if (code < 0) return false;
    cp437 += static_cast<char>(code);
  }
  return true;
}

// Every card whose field begins with the prefix, without regard to the case of a-z, in the order
// of the field's index: the look-up's rule (a prefix longer than the field matches nothing).
int WalkSelection(CardStore& store, const Selection& selection, Output& err,
                  const std::function<void(CardId, std::string_view uid, const CardRecord&)>& visit) {
  std::string search;
  if (!SearchText(selection.prefix, search)) {
    Say(err, "the prefix \"" + ShownText(selection.prefix) + "\" holds a character that no card can hold");
    return kExitUsage;
  }
  const std::string key = AsciiUpper(search);
  const auto field = static_cast<std::size_t>(selection.field);
  const StoreResult r = store.WalkCardsWithUids(IndexOf(selection.field), key, [&](CardId id, std::string_view uid, const CardRecord& card) {
    if (AsciiUpper(std::string_view(card.fields[field]).substr(0, key.size())) != key) return false;
    visit(id, uid, card);
    return true;
  });
  if (r != StoreResult::Ok) return StoreFailure(r, store, selection.file, "the cards could not all be read", err);
  return kExitOk;
}

}  // namespace

int RunExport(const ExportOptions& options, CardsIo& io) {
  TableStore table;
  CardStore store(table);
  if (int status = OpenCards(store, options.file, false, io.err)) return status;
  // Every card goes out with its UID, the same in every export: a file made before cards had them
  // gets them now (a file that cannot be written goes out with the UIDs it has).
  if (const StoreResult r = store.EnsureUids(); r != StoreResult::Ok && r != StoreResult::ReadOnly)
    return StoreFailure(r, store, options.file, "the cards could not be given UIDs; nothing was exported", io.err);
  CardWriter writer(options.format, io.out);
  const StoreResult r = store.WalkCardsWithUids(IndexOf(options.order), "", [&](CardId, std::string_view uid, const CardRecord& card) {
    writer.Write(card, uid);
    return io.out.Ok();
  });
  if (r != StoreResult::Ok) return StoreFailure(r, store, options.file, "the cards could not all be read", io.err);
  return Finished(writer, io.err);
}

int RunFind(const Selection& selection, CardFormat format, CardsIo& io) {
  TableStore table;
  CardStore store(table);
  if (int status = OpenCards(store, selection.file, false, io.err)) return status;
  CardWriter writer(format, io.out);
  if (int status = WalkSelection(store, selection, io.err,
                                 [&](CardId, std::string_view uid, const CardRecord& card) { writer.Write(card, uid); }))
    return status;
  if (int status = Finished(writer, io.err)) return status;
  return writer.Cards() > 0 ? kExitOk : kExitNoMatch;
}

int RunDelete(const Selection& selection, bool yes, CardsIo& io) {
  TableStore table;
  CardStore store(table);
  if (int status = OpenCards(store, selection.file, false, io.err)) return status;
  std::vector<std::pair<CardId, CardRecord>> chosen;
  if (int status = WalkSelection(store, selection, io.err,
                                 [&](CardId id, std::string_view, const CardRecord& card) { chosen.emplace_back(id, card); }))
    return status;
  if (chosen.empty()) {
    Say(io.err, "no card matches; nothing deleted");
    return kExitNoMatch;
  }
  CardWriter writer(CardFormat::Text, io.out);
  for (const auto& [id, card] : chosen) writer.Write(card);
  if (int status = Finished(writer, io.err)) return status;
  const std::string count = std::to_string(chosen.size()) + (chosen.size() == 1 ? " card" : " cards");
  if (!yes) {
    if (!io.ask) {
      Say(io.err, "nothing deleted: give --yes to delete the " + count + " shown");
      return kExitNotConfirmed;
    }
    const auto answer = io.ask("Delete the " + count + " shown? Type yes to delete: ");
    if (!answer || *answer != "yes") {
      Say(io.err, "nothing deleted");
      return kExitNotConfirmed;
    }
  }
  if (const StoreResult r = store.BeginTransaction(); r != StoreResult::Ok)
    return StoreFailure(r, store, selection.file, "nothing deleted", io.err);
  for (const auto& [id, card] : chosen) {
    const StoreResult r = store.DeleteCard(id, card);
    if (r == StoreResult::Ok) continue;
    store.Rollback();
    if (r == StoreResult::NoCurrentCard) {
      Say(io.err, "a card shown was changed or removed meanwhile (" + FieldText(card[HEADING1]) +
                      "); nothing deleted, run the command again");
      return kExitBusy;
    }
    return StoreFailure(r, store, selection.file, "nothing deleted", io.err);
  }
  if (const StoreResult r = store.Commit(); r != StoreResult::Ok)
    return StoreFailure(r, store, selection.file, "nothing deleted", io.err);
  Say(io.err, "deleted " + count);
  return kExitOk;
}

namespace {

// The cards of one last name that share first name and a telephone number, joined into groups: two
// cards are in one group when a chain of shared numbers links them.
std::vector<std::vector<std::size_t>> GroupsOfRun(const std::vector<CardRecord>& run) {
  std::vector<std::size_t> parent(run.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::map<std::pair<std::string, std::string>, std::size_t> firstWith;  // first name and number: a card
  for (std::size_t i = 0; i < run.size(); ++i) {
    for (int phone : {PHONE1, PHONE2}) {
      const std::string& number = run[i][phone];
      if (number.find_first_not_of(' ') == std::string::npos) continue;
      auto [at, fresh] = firstWith.emplace(std::make_pair(run[i][HEADING2], number), i);
      if (!fresh) parent[root(i)] = root(at->second);
    }
  }
  std::map<std::size_t, std::vector<std::size_t>> byRoot;
  for (std::size_t i = 0; i < run.size(); ++i) byRoot[root(i)].push_back(i);
  std::vector<std::vector<std::size_t>> groups;
  for (auto& [r, members] : byRoot)
    if (members.size() > 1) groups.push_back(std::move(members));
  std::sort(groups.begin(), groups.end());  // in the order of their first card
  return groups;
}

}  // namespace

int RunDups(const std::string& file, CardsIo& io) {
  TableStore table;
  CardStore store(table);
  if (int status = OpenCards(store, file, false, io.err)) return status;
  CardWriter writer(CardFormat::Text, io.out);
  std::vector<CardRecord> run;  // the cards of one last name
  long groups = 0, cards = 0;
  auto endRun = [&] {
    for (const auto& group : GroupsOfRun(run)) {
      if (groups++ > 0) io.out.Write("\n");
      for (std::size_t i : group) writer.Write(run[i]);
      cards += static_cast<long>(group.size());
    }
    run.clear();
  };
  const StoreResult r = store.WalkCards(IndexOf(HEADING1), "", [&](CardId, const CardRecord& card) {
    if (!run.empty() && run.front()[HEADING1] != card[HEADING1]) endRun();
    run.push_back(card);
    return io.out.Ok();
  });
  if (r != StoreResult::Ok) return StoreFailure(r, store, file, "the cards could not all be read", io.err);
  endRun();
  if (int status = Finished(writer, io.err)) return status;
  if (groups == 0) {
    Say(io.err, "no cards share last name, first name and a telephone number");
    return kExitNoMatch;
  }
  Say(io.err, std::to_string(groups) + (groups == 1 ? " group of " : " groups of ") + std::to_string(cards) +
                  " cards that share last name, first name and a telephone number");
  return kExitOk;
}

int RunCheck(const std::string& file, CardsIo& io) {
  constexpr int kMostComplaints = 100;
  TableStore table;
  CardStore store(table);
  if (int status = OpenCards(store, file, false, io.err)) return status;
  std::vector<std::string> complaints;
  const TableResult r = table.CheckWhole(complaints, kMostComplaints);
  // What the engine says quotes names from the file: shown escaped, as every message is.
  for (const std::string& complaint : complaints) io.out.Write(EscapeControls(file + ": " + complaint) + "\n");
  if (r == TableResult::Ok) io.out.Write(EscapeControls(file + ": no damage found") + "\n");
  if (!io.out.Flush()) {
    Say(io.err, "the report could not all be written to standard output");
    return kExitOutput;
  }
  if (r == TableResult::Ok) return kExitOk;
  if (r == TableResult::Damaged) {
    const std::string found = complaints.size() >= static_cast<std::size_t>(kMostComplaints)
                                  ? "at least " + std::to_string(complaints.size()) + " problems"
                                  : std::to_string(complaints.size()) + (complaints.size() == 1 ? " problem" : " problems");
    Say(io.err, file + " is damaged (" + found + " found): keep a copy of it and put back your last backup of " + file);
    return kExitDamaged;
  }
  return StoreFailure(r == TableResult::Busy ? StoreResult::Busy : StoreResult::Failed, store, file,
                      "the check could not be made", io.err);
}

}  // namespace corvane

// The card store's named operations over the table store device: the nine card fields as the
// table's columns, the nine index names as the only ones the system may make current, and the
// results of the device in the store's own terms.
#include "store/card_store.h"

#include <climits>
#include <vector>

#include "platform/table_store.h"

namespace corvane {

namespace {

// The columns come out in kCardFields order, which is also the order of CardRecord::fields and of
// the Field enum. Retrieve, Insert, Update and the rest pair values with columns by position
// alone, so the three must be changed together.
std::vector<TableColumn> CardColumns() {
  std::vector<TableColumn> columns;
  for (const CardField& f : kCardFields) columns.push_back({f.column, f.width});
  return columns;
}

// Four device results fold into Failed here, so a caller of the store cannot tell NameTaken from
// an engine failure. OpenCardFile needs that difference and therefore asks the table store
// directly. The switch has no default, which lets a compiler point out an enumerator that was left
// out.
StoreResult FromTable(TableResult r) {
  switch (r) {
    case TableResult::Ok: return StoreResult::Ok;
    case TableResult::NoCurrentRow: return StoreResult::NoCurrentCard;
    case TableResult::Exists: return StoreResult::Exists;
    case TableResult::ReadOnly: return StoreResult::ReadOnly;
    case TableResult::NotOpen: return StoreResult::NotOpen;
    case TableResult::NoSuchIndex:
    case TableResult::NoSuchColumn:
    case TableResult::NameTaken:
    case TableResult::Failed: return StoreResult::Failed;
    case TableResult::Busy: return StoreResult::Busy;
    case TableResult::Damaged: return StoreResult::Damaged;
  }
  return StoreResult::Failed;
}

// The match is exact, case included: "Names" passes, "names" does not.
bool IsCardIndex(std::string_view name) {
  for (const CardField& f : kCardFields)
    if (name == f.index) return true;
  return false;
}

}  // namespace

CardRecord::CardRecord() { Clear(); }

// A field number outside 0 to 8 is ignored. Cutting first and padding after gives exactly the
// field's width for every input: "Ohio" in STATE (2) becomes "Oh", and "123" in ZIP (10) becomes
// the digits and seven blanks.
void CardRecord::Set(int field, std::string_view value) {
  if (field < 0 || field >= static_cast<int>(kCardFields.size())) return;
  auto width = static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(field)].width);
  std::string& f = fields[static_cast<std::size_t>(field)];
  f.assign(value.substr(0, width));
  f.resize(width, ' ');
}

// Blanks rather than empty strings, so that the exact-width rule holds from construction on.
void CardRecord::Clear() {
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i].assign(static_cast<std::size_t>(kCardFields[i].width), ' ');
}

StoreResult CardStore::OpenStore(std::string_view fileName, std::string_view tableName, std::string* error) {
  return OpenStore(fileName, tableName, error, TableOpenOptions{});
}

StoreResult CardStore::OpenStore(std::string_view fileName, std::string_view tableName, std::string* error,
                                 const TableOpenOptions& options) {
  std::string reason;
  TableResult r = table_.Open(std::string(fileName), tableName, CardColumns(), &reason, options);
  // error is written only on a failure and only if the caller passed one; after a successful open
  // it still holds what it held before.
  if (r != TableResult::Ok && error) {
    *error = "cannot open " + std::string(fileName) + ": " + reason;
    if (r == TableResult::Damaged) *error += "; " + DamagedAdvice(fileName);
  }
  return FromTable(r);
}

StoreResult CardStore::CreateIndex(std::string_view indexName, std::string_view columnName, bool unique) {
  return FromTable(table_.CreateIndex(indexName, columnName, unique));
}

StoreResult CardStore::SetIndex(std::string_view indexName) {
  // Asked before the name is checked, so a closed store answers NotOpen even for a name that is
  // not one of the nine.
  if (!table_.IsOpen()) return StoreResult::NotOpen;
  if (!IsCardIndex(indexName)) return StoreResult::Failed;
  return FromTable(table_.SetIndex(indexName));
}

std::string CardStore::CurrentIndex() const { return table_.CurrentIndex(); }
void CardStore::MoveFirst() { table_.MoveFirst(); }
void CardStore::MoveLast() { table_.MoveLast(); }
void CardStore::MoveNext() { table_.MoveNext(); }
void CardStore::MovePrevious() { table_.MovePrevious(); }
void CardStore::SeekAtLeast(std::string_view key) { table_.SeekAtLeast(key); }

// The row is read into values_ first and buffer is touched only after Ok, so a failed read leaves
// the caller's card intact. Going through Set restores the exact widths whatever length the table
// held. It relies on the table giving a value for each of the nine columns.
StoreResult CardStore::Retrieve(CardRecord& buffer) {
  TableResult r = table_.Retrieve(values_);
  if (r != TableResult::Ok) return FromTable(r);
  for (std::size_t i = 0; i < buffer.fields.size(); ++i) buffer.Set(static_cast<int>(i), values_[i]);
  return StoreResult::Ok;
}

StoreResult CardStore::Insert(const CardRecord& buffer) { return FromTable(table_.Insert(buffer.fields)); }
StoreResult CardStore::Update(const CardRecord& buffer) { return FromTable(table_.Update(buffer.fields)); }
bool CardStore::AtEnd() const { return table_.AtEnd(); }

std::int32_t CardStore::CardCount() {
  std::int64_t n = table_.Count();
  // Counts past the 32-bit range are held at the top: 3,000,000,000 rows read as 2,147,483,647.
  return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
}

void CardStore::CloseStore() { table_.Close(); }

StoreResult CardStore::BeginTransaction() { return FromTable(table_.BeginTransaction()); }
StoreResult CardStore::Commit() { return FromTable(table_.Commit()); }
void CardStore::Rollback() { table_.Rollback(); }

StoreResult CardStore::DeleteCard(CardId id, const CardRecord& card) { return FromTable(table_.DeleteRow(id, card.fields)); }

StoreResult CardStore::Contains(const CardRecord& card, bool& found) {
  // Cleared before the look-up, so a false beside a result other than Ok does not mean that the
  // card is absent.
  found = false;
  // Through the last names: the field that most often tells cards apart.
  return FromTable(table_.Contains(kCardFields[HEADING1].index, card.fields, found));
}

// Every visit gets the same walked_ object, so a visitor must copy what it wants to keep, and a
// walk started inside visit would overwrite the card being shown. Unlike Retrieve, this does not
// pass the values through Set: they appear with the lengths the table gave.
StoreResult CardStore::WalkCards(std::string_view indexName, std::string_view key, const CardVisitor& visit) {
  if (!table_.IsOpen()) return StoreResult::NotOpen;
  if (!IsCardIndex(indexName)) return StoreResult::Failed;
  return FromTable(table_.Walk(indexName, key, [&](std::int64_t id, std::span<std::string> values) {
    // The values change hands, not bytes: the card lends its strings to the walk and back.
    for (std::size_t i = 0; i < walked_.fields.size() && i < values.size(); ++i) walked_.fields[i].swap(values[i]);
    // Kept in a variable so that the strings are swapped back even when the visitor ends the walk.
    const bool more = visit(id, walked_);
    for (std::size_t i = 0; i < walked_.fields.size() && i < values.size(); ++i) walked_.fields[i].swap(values[i]);
    return more;
  }));
}
StoreResult CardStore::EnsureUids() { return FromTable(table_.EnsureRowKeys()); }
bool CardStore::HasUids() { return table_.HasRowKeys(); }
StoreResult CardStore::CardUid(CardId id, std::string& uid) { return FromTable(table_.RowKey(id, uid)); }
StoreResult CardStore::CardOfUid(std::string_view uid, CardId& id) { return FromTable(table_.RowOfKey(uid, id)); }
StoreResult CardStore::SetCardUid(CardId id, std::string_view uid) { return FromTable(table_.SetRowKey(id, uid)); }

StoreResult CardStore::InsertCard(const CardRecord& card, std::string_view uid, CardId& id) {
  id = 0;
  if (!uid.empty()) {
    CardId holder = 0;
    // Looked up before anything is written, so a UID already in use adds no card. A holder of 0
    // means that no card has it.
    if (StoreResult r = CardOfUid(uid, holder); r != StoreResult::Ok) return r;
    if (holder != 0) return StoreResult::Exists;
  }
  // The card and its UID reach the disk together: in the caller's transaction, or in one of their own.
  const bool own = !table_.InTransaction() && !uid.empty();
  // Inside a caller's transaction none is started here, and a failure below is not rolled back
  // here either: the caller must do that, or a card inserted before its UID failed stays part of
  // the transaction.
  if (own) {
    if (StoreResult r = BeginTransaction(); r != StoreResult::Ok) return r;
  }
  StoreResult r = Insert(card);
  // Insert has just made the new card current, so the current row id is the new card's; SetCardUid
  // needs it next.
  if (r == StoreResult::Ok) id = table_.CurrentRowid();
  if (r == StoreResult::Ok && !uid.empty()) r = SetCardUid(id, uid);
  // A failed Commit replaces r, and so takes the same path as a failed write: rollback, and id
  // back to 0.
  if (r == StoreResult::Ok && own) r = Commit();
  if (r != StoreResult::Ok) {
    if (own) Rollback();
    id = 0;
  }
  return r;
}

// expected comes before card, as UpdateRow takes them; both have the same type, so the compiler
// would not notice an exchange.
StoreResult CardStore::UpdateCard(CardId id, const CardRecord& expected, const CardRecord& card) {
  return FromTable(table_.UpdateRow(id, expected.fields, card.fields));
}

StoreResult CardStore::WalkCardsWithUids(std::string_view indexName, std::string_view key, const UidCardVisitor& visit) {
  if (!table_.IsOpen()) return StoreResult::NotOpen;
  // Unlike WalkCards, an empty index name is let through, for the walk in stored order.
  if (!indexName.empty() && !IsCardIndex(indexName)) return StoreResult::Failed;
  return FromTable(table_.WalkKeyed(indexName, key, [&](std::int64_t id, std::string_view uid, std::span<std::string> values) {
    for (std::size_t i = 0; i < walked_.fields.size() && i < values.size(); ++i) walked_.fields[i].swap(values[i]);
    const bool more = visit(id, uid, walked_);
    for (std::size_t i = 0; i < walked_.fields.size() && i < values.size(); ++i) walked_.fields[i].swap(values[i]);
    return more;
  }));
}

bool CardStore::ReadOnly() const { return table_.ReadOnly(); }
bool CardStore::IsOpen() const { return table_.IsOpen(); }
bool CardStore::Damaged() const { return table_.Damaged(); }

std::string DamagedAdvice(std::string_view fileName) {
  const std::string file(fileName);
  // The default file needs no option; for another, such as Old.dat, the command reads
  // "corvane-cards --file Old.dat check".
  const std::string check = fileName == kCardFileName ? "corvane-cards check" : "corvane-cards --file " + file + " check";
  return "keep a copy of it and put back your last backup of " + file + " (" + check + " says what is damaged)";
}

StoreResult OpenCardFile(CardStore& store, std::string* error) { return OpenCardFile(store, error, kCardFileName); }

StoreResult OpenCardFile(CardStore& store, std::string* error, std::string_view fileName) {
  return OpenCardFile(store, error, fileName, TableOpenOptions{});
}

StoreResult OpenCardFile(CardStore& store, std::string* error, std::string_view fileName,
                         const TableOpenOptions& options) {
  StoreResult r = store.OpenStore(fileName, kCardTableName, error, options);
  if (r != StoreResult::Ok || !options.create) return r;
  auto refuse = [&](TableResult why) {
    if (error) {
      *error = "cannot open " + std::string(fileName) + ": " +
               (why == TableResult::Damaged ? "the file is damaged; " + DamagedAdvice(fileName)
                                            : store.Table().LastError());
    }
    // The message is built before the close, while the table's last error is still that of the
    // refused index. The caller gets a closed store.
    store.CloseStore();
    return FromTable(why);
  };
  // Every name first, so that a file one of them cannot be used in is left as it was: an index of
  // that name must order that field, or the look-up by the field would go wrong.
  for (const CardField& f : kCardFields) {
    const TableResult found = store.Table().FindIndex(f.index, f.indexColumn);
    // Only these two results refuse the file; an index that is simply not there yet passes and is
    // made below.
    if (found == TableResult::NameTaken || found == TableResult::Damaged) return refuse(found);
  }
  // At every start but the first these fail because the index exists; that is expected.
  bool madeOne = false;
  for (const CardField& f : kCardFields) {
    const TableResult made = store.Table().CreateIndex(f.index, f.indexColumn, false);
    // Other failures, such as Exists or ReadOnly, are passed over, and r keeps the Ok of the open.
    if (made == TableResult::NameTaken || made == TableResult::Damaged) return refuse(made);
    madeOne = madeOne || made == TableResult::Ok;
  }
  // A new file has UIDs from its first card on. (An older file gets them when first synced or exported.)
  if (madeOne) store.EnsureUids();
  return r;
}

}  // namespace corvane

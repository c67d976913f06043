// The card record and the card store: nine fixed-width text fields, one table with an index on
// every field, one position, and the one CardBuffer through which every card screen meets it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TableStore;
struct TableOpenOptions;
enum class TableResult;

struct CardField {
  const char* column;       // "HEADING1"
  int width;                // 20
  const char* index;        // "Names"
  const char* indexColumn;  // "Heading1"
};

inline constexpr std::array<CardField, 9> kCardFields = {{
    {"HEADING1", 20, "Names", "Heading1"},
    {"HEADING2", 20, "Names2", "Heading2"},
    {"ADDRESS", 20, "Street", "Address"},
    {"CITY", 20, "Town", "City"},
    {"STATE", 2, "Area", "State"},
    {"ZIP", 10, "Zipcode", "Zip"},
    {"COMMENTS", 20, "Notes", "Comments"},
    {"PHONE1", 14, "Ph1", "Phone1"},
    {"PHONE2", 14, "Ph2", "Phone2"},
}};

enum Field { HEADING1, HEADING2, ADDRESS, CITY, STATE, ZIP, COMMENTS, PHONE1, PHONE2 };

// Nine code page 437 fields, each exactly its width: left-aligned, blank-padded, cut at the width.
struct CardRecord {
  std::array<std::string, 9> fields;

  CardRecord();  // all blanks
  const std::string& operator[](int field) const { return fields[field]; }
  // Stores value in the field: cut at the width, padded with blanks.
  void Set(int field, std::string_view value);
  void Clear();  // all blanks
  friend bool operator==(const CardRecord&, const CardRecord&) = default;
};

// What a store operation came to. The system may ignore it, except that a write that did not reach
// the disk is never reported to the user as done.
enum class StoreResult {
  Ok,
  NoCurrentCard,  // Retrieve or Update without a current card
  Exists,         // CreateIndex of an index that is there
  ReadOnly,       // the file could be read but not written
  NotOpen,        // no store is open
  Busy,           // another program held the file past the wait: trying again later may succeed
  Damaged,        // the file is damaged: found so now or before, and nothing more is written to it
  Failed,         // the engine failed (disk full, an I/O error)
};

// Where a card is in the file, for the companion command's walks and removals; stays the card's as
// long as the card is there.
using CardId = std::int64_t;

// The position is on a card, past the last card (AtEnd) or before the first, under the current
// index; cards with equal values follow one another in the order they were written, both ways and
// under every index. Before the first SetIndex the cards go in the order they were written and
// CurrentIndex is empty. SetIndex keeps the current card; Insert makes the new card current; a
// failed operation leaves the position and the buffer as they were. In an empty table every move
// and seek ends past the last card.
class CardStore {
 public:
  explicit CardStore(TableStore& table) : table_(table) {}

  // Opens or creates the file and the table. On failure returns the reason in error (one line
  // naming the file: "cannot open Listings.dat: not a database"; for a damaged file it says what
  // to do), and leaves an existing file exactly as it was. A file that can be read but not written
  // opens read-only: every write then gives ReadOnly.
  StoreResult OpenStore(std::string_view fileName, std::string_view tableName, std::string* error = nullptr);
  StoreResult OpenStore(std::string_view fileName, std::string_view tableName, std::string* error,
                        const TableOpenOptions& options);
  StoreResult CreateIndex(std::string_view indexName, std::string_view columnName, bool unique);
  StoreResult SetIndex(std::string_view indexName);  // only the nine names
  std::string CurrentIndex() const;
  void MoveFirst();
  void MoveLast();
  void MoveNext();      // from before the first: the first; from the last: past the last, and stays
  void MovePrevious();  // from past the last: the last; from the first: before the first, and stays
  // The first card whose field, blank-padded, is at least key compared as text: a key that begins a
  // value sorts at or before it ("SMITH " finds SMITH, not SMITHE).
  void SeekAtLeast(std::string_view key);
  StoreResult Retrieve(CardRecord& buffer);
  StoreResult Insert(const CardRecord& buffer);  // Ok only when the card is on disk
  StoreResult Update(const CardRecord& buffer);  // Ok only when the card is on disk
  bool AtEnd() const;
  std::int32_t CardCount();
  void CloseStore();

  // What the companion command adds: the full-screen program never deletes a card, imports nothing,
  // and calls none of these.
  //
  // Many writes as one: after BeginTransaction, Insert and DeleteCard reach the disk only together,
  // when Commit gives Ok; Rollback (or a stop of any kind before Commit returns) leaves the file as
  // it was. Busy when another program holds the file past the wait.
  StoreResult BeginTransaction();
  StoreResult Commit();
  void Rollback();
  // Removes the card with this id if it still holds exactly these fields; NoCurrentCard when it is
  // gone or was changed since it was read.
  StoreResult DeleteCard(CardId id, const CardRecord& card);
  // Whether a stored card has exactly these nine fields.
  StoreResult Contains(const CardRecord& card, bool& found);
  // Visits the cards in the order of one of the nine indexes from the first whose field is at
  // least key, as the file was at one moment, until visit returns false. The position does not
  // move. REQUIRES: visit calls nothing of this store.
  using CardVisitor = std::function<bool(CardId id, const CardRecord& card)>;
  StoreResult WalkCards(std::string_view indexName, std::string_view key, const CardVisitor& visit);
  bool ReadOnly() const;
  bool IsOpen() const;
  // The file was found damaged, at the open or by a read or write since: every write now gives
  // Damaged and the file is left as it is.
  bool Damaged() const;
  TableStore& Table() { return table_; }

  // UIDs: the name each card has on other devices (a vCard's UID), kept in the file beside it
  // (TableStore's row keys): the same from its first day to its last, whatever is changed on it.
  // A new card file has them from the start, and from then on the engine gives every new card one
  // in the same transaction as the card, whichever program writes it (the full-screen program
  // included). A file made before UIDs existed gets them from EnsureUids (the companion command's
  // sync and export call it), which also gives one to each card that has none; it writes nothing
  // when every card has one.
  StoreResult EnsureUids();
  bool HasUids();
  StoreResult CardUid(CardId id, std::string& uid);  // empty when the card has none
  StoreResult CardOfUid(std::string_view uid, CardId& id);  // 0 when no card has it
  // Gives the card this UID in place of its own: Exists when another card has it, NoCurrentCard
  // when the card is gone.
  StoreResult SetCardUid(CardId id, std::string_view uid);
  // Adds a card with this UID (a new one when empty), card and UID together: Exists when another
  // card has it, and then nothing is added. The new card's id goes into id.
  StoreResult InsertCard(const CardRecord& card, std::string_view uid, CardId& id);
  // Replaces the card with this id if it still holds exactly expected; NoCurrentCard when it is gone
  // or was changed since it was read. Its UID stays.
  StoreResult UpdateCard(CardId id, const CardRecord& expected, const CardRecord& card);
  // As WalkCards, with each card's UID (empty when it has none); an empty index name visits the
  // cards in the order they were stored.
  using UidCardVisitor = std::function<bool(CardId id, std::string_view uid, const CardRecord& card)>;
  StoreResult WalkCardsWithUids(std::string_view indexName, std::string_view key, const UidCardVisitor& visit);

 private:
  TableStore& table_;
  std::vector<std::string> values_;  // Retrieve's values, kept so that a walk reuses their storage
  CardRecord walked_;                // WalkCards' card, its storage reused from card to card
};

// The card file in the current directory and its table.
inline constexpr char kCardFileName[] = "Listings.dat";
inline constexpr char kCardTableName[] = "Name";

// What a user is told to do about a damaged card file, after the words that say it is damaged.
std::string DamagedAdvice(std::string_view fileName);

// The start-up requests: OpenStore("Listings.dat", "Name", ...) and the nine CreateIndex calls, whose
// failure because an index exists is the normal case after the first start. Gives the result of
// OpenStore (and its error); fileName is for tests that keep their store elsewhere. An index name
// that another table (or column) has taken refuses the file, with the reason: the look-up by that
// field could not work. Opened without options.create (the companion command's reads), nothing is
// made: not the file, the table nor an index, so a read leaves the file as it was.
StoreResult OpenCardFile(CardStore& store, std::string* error);
StoreResult OpenCardFile(CardStore& store, std::string* error, std::string_view fileName);
StoreResult OpenCardFile(CardStore& store, std::string* error, std::string_view fileName,
                         const TableOpenOptions& options);

}  // namespace corvane

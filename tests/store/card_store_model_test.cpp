// The card store against a reference model of its rules, step by step: random moves, seeks,
// inserts and updates under all nine indexes, on an empty, a one-card and a many-card store with
// many equal values.
//
// The model: cards in insertion order; under an index they are ordered by the field's text as
// stored (UTF-8, compared bytewise, which is Unicode code point order) and equal values by
// insertion order. The position is before the first, on a card, or past the last.
#include <algorithm>
#include <optional>
#include <random>

#include "store/card_store_test_support.h"
#include "platform/types.h"

namespace corvane::testing {
namespace {

class StoreModel {
 public:
  void SetIndex(int field) { field_ = field; }

  void MoveFirst() { Land(Order().empty() ? std::nullopt : std::optional(Order().front())); }
  void MoveLast() { Land(Order().empty() ? std::nullopt : std::optional(Order().back())); }
  void MoveNext() {
    if (state_ == State::After) return;
    if (state_ == State::Before) return MoveFirst();
    auto order = Order();
    auto it = std::find(order.begin(), order.end(), current_);
    Land(it + 1 == order.end() ? std::nullopt : std::optional(*(it + 1)));
  }
  void MovePrevious() {
    auto order = Order();
    if (state_ == State::After) return MoveLast();
    if (state_ == State::Before) {
      if (order.empty()) state_ = State::After;
      return;
    }
    auto it = std::find(order.begin(), order.end(), current_);
    if (it == order.begin()) {
      state_ = State::Before;
    } else {
      current_ = *(it - 1);
    }
  }
  void SeekAtLeast(const std::string& key) {
    std::string k = Cp437ToUtf8(key);
    for (std::size_t id : Order())
      if (Key(id) >= k) return Land(id);
    Land(std::nullopt);
  }
  void Insert(const CardRecord& card) {
    cards_.push_back(card);
    current_ = cards_.size() - 1;
    state_ = State::On;
  }
  bool Update(const CardRecord& card) {
    if (state_ != State::On) return false;
    cards_[current_] = card;
    return true;
  }
  bool AtEnd() const { return state_ == State::After; }
  const CardRecord* Current() const { return state_ == State::On ? &cards_[current_] : nullptr; }
  std::size_t Count() const { return cards_.size(); }
  const std::vector<CardRecord>& Cards() const { return cards_; }

 private:
  enum class State { Before, On, After };
  std::string Key(std::size_t id) const {
    return field_ < 0 ? std::string() : Cp437ToUtf8(cards_[id][field_]);
  }
  std::vector<std::size_t> Order() const {
    std::vector<std::size_t> ids(cards_.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = i;
    std::stable_sort(ids.begin(), ids.end(), [&](std::size_t a, std::size_t b) { return Key(a) < Key(b); });
    return ids;
  }
  void Land(std::optional<std::size_t> id) {
    if (id) {
      current_ = *id;
      state_ = State::On;
    } else {
      state_ = State::After;
    }
  }

  std::vector<CardRecord> cards_;
  int field_ = -1;  // rowid order until an index is set
  State state_ = State::Before;
  std::size_t current_ = 0;
};

// Values from a few pieces, so that equal values and shared prefixes are common; some pieces are
// beyond ASCII (É, ☺, a box corner, the blank 255) to hold the order rule to the whole code page.
std::string RandomText(std::mt19937& rng, int maxPieces) {
  static constexpr const char* kPieces[] = {"A", "AB", "B", " ", "SMITH", "SMITHE", "\x90", "\x01", "\xC9", "\xFF", "Z", "9"};
  std::uniform_int_distribution<int> pieces(0, maxPieces), piece(0, std::size(kPieces) - 1);
  std::string text;
  for (int n = pieces(rng); n > 0; --n) text += kPieces[piece(rng)];
  return text;
}

CardRecord RandomCard(std::mt19937& rng) {
  CardRecord card;
  for (int f = 0; f < 9; ++f) card.Set(f, RandomText(rng, f == STATE ? 1 : 3));
  return card;
}

struct ModelRun {
  const char* name;
  int preloaded;
  unsigned seed;
};

void PrintTo(const ModelRun& run, std::ostream* os) { *os << run.name; }

class CardStoreModelTest : public ::testing::TestWithParam<ModelRun> {};

TEST_P(CardStoreModelTest, EveryStepMatchesTheModel) {
  const ModelRun& param = GetParam();
  TempFolder folder;
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  StoreModel model;
  std::mt19937 rng(param.seed);
  for (int i = 0; i < param.preloaded; ++i) {
    CardRecord card = RandomCard(rng);
    ASSERT_EQ(s.store.Insert(card), StoreResult::Ok);
    model.Insert(card);
  }
  std::uniform_int_distribution<int> op(0, 99), field(0, 8);
  std::string trail;  // the steps so far, for the failure message
  for (int step = 0; step < 1500; ++step) {
    int o = op(rng);
    if (o < 6) {
      int f = field(rng);
      ASSERT_EQ(s.store.SetIndex(kCardFields[static_cast<std::size_t>(f)].index), StoreResult::Ok);
      model.SetIndex(f);
      trail += std::string(" Set") + kCardFields[static_cast<std::size_t>(f)].index;
    } else if (o < 10) {
      s.store.MoveFirst();
      model.MoveFirst();
      trail += " First";
    } else if (o < 13) {
      s.store.MoveLast();
      model.MoveLast();
      trail += " Last";
    } else if (o < 45) {
      s.store.MoveNext();
      model.MoveNext();
      trail += " Next";
    } else if (o < 70) {
      s.store.MovePrevious();
      model.MovePrevious();
      trail += " Prev";
    } else if (o < 85) {
      // A prefix of a stored value, or some text of its own.
      std::string key = RandomText(rng, 2);
      if (model.Count() > 0 && op(rng) < 50) {
        const CardRecord& c = model.Cards()[static_cast<std::size_t>(op(rng)) % model.Count()];
        key = c[field(rng)].substr(0, static_cast<std::size_t>(op(rng) % 6));
      }
      s.store.SeekAtLeast(key);
      model.SeekAtLeast(key);
      trail += " Seek(" + key + ")";
    } else if (o < 93) {
      CardRecord card = RandomCard(rng);
      ASSERT_EQ(s.store.Insert(card), StoreResult::Ok);
      model.Insert(card);
      trail += " Insert";
    } else {
      CardRecord card = RandomCard(rng);
      bool expected = model.Update(card);
      ASSERT_EQ(s.store.Update(card), expected ? StoreResult::Ok : StoreResult::NoCurrentCard);
      trail += " Update";
    }
    SCOPED_TRACE("steps:" + trail.substr(trail.size() > 400 ? trail.size() - 400 : 0));
    ASSERT_EQ(s.store.AtEnd(), model.AtEnd()) << "step " << step;
    CardRecord buffer = Card({"UNTOUCHED"});
    StoreResult got = s.store.Retrieve(buffer);
    if (const CardRecord* expected = model.Current()) {
      ASSERT_EQ(got, StoreResult::Ok) << "step " << step;
      ASSERT_EQ(buffer, *expected) << "step " << step;
    } else {
      ASSERT_EQ(got, StoreResult::NoCurrentCard) << "step " << step;
      ASSERT_EQ(buffer, Card({"UNTOUCHED"}));
    }
    ASSERT_EQ(s.store.CardCount(), static_cast<std::int32_t>(model.Count()));
  }
  // A whole walk under every index gives the model's order.
  for (int f = 0; f < 9; ++f) {
    ASSERT_EQ(s.store.SetIndex(kCardFields[static_cast<std::size_t>(f)].index), StoreResult::Ok);
    model.SetIndex(f);
    s.store.MoveFirst();
    model.MoveFirst();
    while (!model.AtEnd()) {
      CardRecord buffer;
      ASSERT_EQ(s.store.Retrieve(buffer), StoreResult::Ok);
      ASSERT_EQ(buffer, *model.Current());
      s.store.MoveNext();
      model.MoveNext();
    }
    ASSERT_TRUE(s.store.AtEnd());
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, CardStoreModelTest,
                         ::testing::Values(ModelRun{"Empty", 0, 1}, ModelRun{"EmptyAgain", 0, 7},
                                           ModelRun{"OneCard", 1, 2}, ModelRun{"OneCardAgain", 1, 8},
                                           ModelRun{"ManyCards", 150, 3}, ModelRun{"ManyCardsAgain", 150, 4}),
                         [](const ::testing::TestParamInfo<ModelRun>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing

// One run of Corvane: the PC it runs on, its services, the card store, the CardBuffer and what the
// accessories keep between uses. Every command is given the run; nothing is kept in globals or
// function statics.
#pragma once

#include <optional>

#include "accessories/calendar.h"
#include "store/card_store.h"
#include "editor/memo_pad.h"
#include "platform/pc.h"
#include "services/services.h"

namespace corvane {

// Cards the user typed that did not reach the disk for a reason that may pass (another program
// writing the file, a full disk): the next Create offers the new card again, the next Edit of the
// same card the answers typed for it, so that trying again does not mean typing again.
struct UnsavedCards {
  std::optional<CardRecord> created;
  struct Edited {
    CardRecord from;   // the card as it was read, and still is in the file
    CardRecord typed;  // the card as the form left it
  };
  std::optional<Edited> edited;
};

struct Run {
  explicit Run(Pc& pc) : pc(pc), sv(pc), store(pc.store) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Pc& pc;
  Services sv;
  CardStore store;
  CardRecord CardBuffer;
  UnsavedCards unsaved;
  CalendarState calendar;
  MemoPadState memoPad;
  bool damageTold = false;  // the user has been told that the card file is damaged
};

}  // namespace corvane

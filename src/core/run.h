// One run of Corvane: the PC it runs on, its services, the card store, the CardBuffer and what the
// accessories keep between uses. Every command is given the run; nothing is kept in globals or
// function statics.
#pragma once

#include "accessories/calendar.h"
#include "store/card_store.h"
#include "editor/memo_pad.h"
#include "platform/pc.h"
#include "services/services.h"

namespace corvane {

struct Run {
  explicit Run(Pc& pc) : pc(pc), sv(pc), store(pc.store) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Pc& pc;
  Services sv;
  CardStore store;
  CardRecord CardBuffer;
  CalendarState calendar;
  MemoPadState memoPad;
  bool damageTold = false;  // the user has been told that the card file is damaged
};

}  // namespace corvane
